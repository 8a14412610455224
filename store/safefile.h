#pragma once

#include <QByteArray>
#include <QString>

// The one way files are replaced. Both routines write a temporary file beside the
// target and rename it over the target only when every byte is known to be on
// disk, so a full disk or a crash midway leaves the old file whole and no half
// file behind. Both throw AppError naming the target with the system's reason.

enum class Durability {
    Synced, // flushed to the disk before the rename: catalogues and descriptions
    Cached, // left to the system's cache: files that can be made again
};

// Replaces `path` with `bytes`. The new file keeps the old one's permission bits
// (made writable by its owner); a new file is readable by all.
void WriteFileWhole(const QString& path, const QByteArray& bytes,
                    Durability durability = Durability::Synced);

// A file written whole beside its target and put in place by commit(). A save
// that replaces several files prepares them all before it commits any, so that
// running out of room midway leaves every old file whole. Dropped before
// commit(), it leaves nothing behind.
class StagedFile {
public:
    StagedFile(const QString& path, const QByteArray& bytes,
               Durability durability = Durability::Synced);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();
    void commit();

    const QString& target() const { return path_; }
    // Synced: the written file's data is already on the disk.
    Durability durability() const { return durability_; }
    // Hands the written file over to the caller, who renames or removes it.
    QString release();

private:
    QString path_;
    QString temporary_;
    Durability durability_;
};

// A name beside `target` for a file that is written whole before it takes the
// target's place: the target's name, a random part and ".part".
QString StagedNameFor(const QString& target);
// Whether a file name is one that StagedNameFor gives.
bool IsStagedName(const QString& fileName);

// Flushes a written file to the disk.
void SyncFileToDisk(const QString& path);
// Makes the names in `folder` durable: a new, renamed or removed name is only
// sure to survive a power cut once the folder that holds it is synced (the
// folder's own descriptor, not its parent's).
void SyncFolder(const QString& folder);
// The same for the folder that holds `path`.
void SyncFolderOf(const QString& path);

// Copies `source` to `target`, replacing a file of that name (a read-only one
// too). The copy keeps the source's permission bits.
void CopyFileReplacing(const QString& source, const QString& target);

// Makes a file writable and deletes it. A missing file or a refusal is not reported.
void DeleteFileQuietly(const QString& path);

// A file made to be written by another library, by a path, that takes its name
// only once it is whole. On Linux it has no name at all while it is written
// (O_TMPFILE), so that even a kill leaves nothing; where the file system cannot
// do that it is a staged ".part" file beside the target. Dropped before
// publish(), it leaves nothing behind (but for a kill in the second case).
class UnnamedFile {
public:
    explicit UnnamedFile(const QString& target);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // The path to write it by, opened for writing and reading by name.
    const QString& path() const { return path_; }
    // Flushes it to the disk and gives it the target's name, replacing a file
    // of that name, and makes the name durable.
    void publish();

private:
    QString target_;
    QString path_;
    QString staged_; // the ".part" name when the file has one
    int fd_ = -1;
};
