#pragma once

// What the tests of stopped saves share: a child process that makes a small
// library and runs one save on it, folders in memory, and whole-folder
// snapshots to compare.

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

using Files = QMap<QString, QByteArray>;

// A folder for one library, in memory where the system offers it: the saves
// sync often, and what is tried here is the order of their steps, which a
// stopped process leaves the same on any file system.
class Folder {
public:
    Folder();
    QString path() const { return dir_.path() + QLatin1Char('/'); }

private:
    QTemporaryDir dir_;
};

// Every file under the folder, by its place in it.
Files Snapshot(const QString& dir);
// What differs, for a failure message.
QString Describe(const Files& got, const Files& want);
// The files without the digests' cache beside the library, which is no part of
// it: a save that turns pictures writes it after its commit, whatever becomes
// of that write.
Files WithoutCache(Files files);

struct Outcome {
    bool killed = false;
    int code = -1;
    int saved = -1; // an import's saved entries
    QString text;
};

// One kind of save (see child/savechild.cpp), with its own source folder.
class SaveChild {
public:
    explicit SaveChild(QString kind) : kind_(std::move(kind)) {}

    // Runs the save on the library in `dir`, under strace with `strace`'s
    // options when they are given.
    Outcome run(const QString& dir, const QStringList& strace = {}) const;
    // Makes the library the save starts from (and the files an import lists).
    void fixture(const QString& dir) const;
    // How often the save makes each of `calls`, in its busiest thread.
    QMap<QString, int> calls(const QString& dir, const QStringList& calls) const;

    const QString& kind() const { return kind_; }
    QString sources() const { return sources_.path(); }

    static QString Strace();

private:
    QString kind_;
    Folder sources_;
};

// What an import may leave: some of its entries, in its order, each with its
// record and all its files, and nothing else changed. The digests' cache beside
// the library is no part of it and is left out.
class ImportShape {
public:
    // `kind` names the catalogue: pictures or music. `before` and `after` are
    // the folder before the import and after a whole one.
    ImportShape(const QString& kind, Files before, Files after);

    // What is wrong with `folder`, or an empty text; `saved` gets the number of
    // entries it holds.
    QString check(Files folder, int& saved) const;
    // The records a whole import adds.
    int added() const { return int(added_.size() / recordSize_); }

private:
    QStringList filesOf(const QByteArray& record) const;

    bool pictures_;
    QString catalogue_;
    int recordSize_;
    Files before_, after_;
    QByteArray added_;
};

// A library to save, as it is before the save and after a whole one.
struct SaveEnds {
    explicit SaveEnds(const SaveChild& child);
    Folder fixture;
    Files before, after;
    Outcome whole; // how the whole save ended
};

// Tests that run saves under strace.
class TracedSaves : public ::testing::Test {
protected:
    void SetUp() override {
        if (SaveChild::Strace().isEmpty())
            GTEST_FAIL() << "strace is needed (tools/debian-packages.sh installs it)";
    }
};
