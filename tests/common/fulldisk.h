#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>

// A program folder whose disk a test can fill. Run as root, the folder is a small
// tmpfs of its own and a full disk is the real thing: writes fail with "no space"
// and deleting files frees room again. Elsewhere (or with ZELVORA_FULLDISK=fsize)
// the action runs in a child process under RLIMIT_FSIZE: no file may grow past a
// limit, and writes beyond it fail with "file too large".
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }
    bool isTmpfs() const { return mounted_; }
    // The system's text for what a write on the filled disk meets.
    QString reason() const;

    // What the action may still write: on tmpfs `freeBytes` (whole pages) are left
    // free; under the file size limit no file may grow past `largestFile` bytes.
    struct Room {
        qint64 freeBytes = 0;
        qint64 largestFile = 0;
    };
    // Runs the action on the filled disk and returns the text of the AppError it
    // threw, or an empty text when it ran through. The room is given back after.
    // Under the limit the action runs in a child process, so it must not expect
    // anything of the test framework there; its other failures come back as a
    // text starting with "!".
    QString run(Room room, const std::function<void()>& action);

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// While it lives, no file this process writes may grow past `bytes`: a write
// beyond fails with "file too large", as on a full disk, in the test's own
// process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 old_ = 0;
};
