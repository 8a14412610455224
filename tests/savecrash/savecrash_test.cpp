// Saves stopped for real: a child process runs one save under strace, which
// kills it or makes one system call fail at a chosen invocation. Every
// rename, unlink, write, fsync and kernel copy the save makes is tried in turn.
// Afterwards the program folder, with the recovery of the next start run on
// it, must hold the library wholly as before the save or wholly as after, and
// what the save told the user must match what is on disk.

#include "common/programdir.h"
#include "store/library.h"
#include "store/picdigests.h"
#include "store/records.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

namespace {

using Files = QMap<QString, QByteArray>;

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's runtime probes memory with write calls of its own and
// stops the program when one fails: write faults are tried in the plain build.
const QStringList kCalls = {QStringLiteral("rename"), QStringLiteral("unlink"),
                            QStringLiteral("fsync"), QStringLiteral("copy_file_range")};
#else
const QStringList kCalls = {QStringLiteral("rename"), QStringLiteral("unlink"),
                            QStringLiteral("write"), QStringLiteral("fsync"),
                            QStringLiteral("copy_file_range")};
#endif
const QStringList kFaults = {QStringLiteral("signal=SIGKILL"), QStringLiteral("error=EIO"),
                             QStringLiteral("error=ENOSPC")};

// A folder for one library, in memory where the system offers it: the saves
// sync often, and what is tried here is the order of their steps, which a
// stopped process leaves the same on any file system.
class Folder {
public:
    Folder() : dir_(Base() + QStringLiteral("/zelvora-save-XXXXXX")) {}
    QString path() const { return dir_.path() + QLatin1Char('/'); }

private:
    static QString Base() {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    }
    QTemporaryDir dir_;
};

// Every file under the folder, by its place in it.
Files Snapshot(const QString& dir) {
    Files files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(dir.size()), ReadAll(path));
    }
    return files;
}

QString Describe(const Files& got, const Files& want) {
    QStringList lines;
    for (auto it = want.begin(); it != want.end(); ++it)
        if (!got.contains(it.key()))
            lines << QStringLiteral("missing ") + it.key();
        else if (got[it.key()] != it.value())
            lines << QStringLiteral("differs ") + it.key();
    for (auto it = got.begin(); it != got.end(); ++it)
        if (!want.contains(it.key()))
            lines << QStringLiteral("extra ") + it.key();
    return lines.join(QStringLiteral(", "));
}

struct Outcome {
    bool killed = false;
    int code = -1;
    int saved = -1; // an import's saved entries
    QString text;
};

class SaveChild {
public:
    SaveChild(QString kind) : kind_(std::move(kind)) {}

    Outcome run(const QString& dir, const QStringList& strace = {}) const {
        QProcess p;
        QStringList args = strace;
        args << QStringLiteral(SAVE_CHILD) << QStringLiteral("save") << kind_ << dir
             << sources_.path();
        p.setProgram(strace.isEmpty() ? args.takeFirst() : Strace());
        p.setArguments(args);
        if (!strace.isEmpty()) {
            // In a sanitized build the leak check cannot run under a tracer;
            // the untraced runs still have it.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                           QStringLiteral("detect_leaks=0"));
            p.setProcessEnvironment(env);
        }
        p.start();
        EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
        Outcome o;
        o.text = QString::fromUtf8(p.readAllStandardError());
        o.killed = p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9;
        o.code = o.killed ? -1 : p.exitCode();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("saved (\\d+)")).match(o.text);
        if (m.hasMatch())
            o.saved = m.captured(1).toInt();
        return o;
    }

    void fixture(const QString& dir) const {
        const int code = QProcess::execute(
            QStringLiteral(SAVE_CHILD), {QStringLiteral("fixture"), kind_, dir, sources_.path()});
        ASSERT_EQ(code, 0);
    }

    // How often the save makes each call, in its busiest thread.
    QMap<QString, int> calls(const QString& dir) const {
        const QString log = dir + QStringLiteral("strace.log");
        run(dir, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("--seccomp-bpf"),
                  QStringLiteral("-o"), log, QStringLiteral("-e"),
                  QStringLiteral("trace=") + kCalls.join(',')});
        QMap<QString, QMap<QString, int>> perThread;
        const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+)\\("));
        for (const QByteArray& l : ReadAll(log).split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
            if (m.hasMatch())
                ++perThread[m.captured(2)][m.captured(1)];
        }
        QFile::remove(log);
        QMap<QString, int> most;
        for (auto it = perThread.begin(); it != perThread.end(); ++it)
            for (int n : it.value())
                most[it.key()] = std::max(most[it.key()], n);
        return most;
    }

    static QString Strace() { return QStandardPaths::findExecutable(QStringLiteral("strace")); }

private:
    QString kind_;
    Folder sources_;
};

// Runs the save once for every call, invocation and fault, on a fresh copy of
// the library each time, and hands each outcome with the folder before and
// after the next start's recovery to `check`. Returns the number of runs.
int EveryFault(const SaveChild& child, const QString& fixture,
               const std::function<void(const QString& point, const Outcome&, const Files& left,
                                        const SaveRecovery&, const Files& recovered)>& check) {
    Folder counting;
    CopyTree(fixture, counting.path());
    const QMap<QString, int> calls = child.calls(counting.path());
    int runs = 0;
    for (const QString& fault : kFaults)
        for (auto it = calls.begin(); it != calls.end(); ++it)
            for (int when = 1; when <= it.value(); ++when) {
                Folder dir;
                CopyTree(fixture, dir.path());
                const QString inject =
                    QStringLiteral("inject=%1:%2:when=%3").arg(it.key(), fault).arg(when);
                // Only the call tried is traced; the rest run at full speed.
                const Outcome o = child.run(
                    dir.path(),
                    {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("--seccomp-bpf"),
                     QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                     QStringLiteral("trace=") + it.key(), QStringLiteral("-e"), inject});
                const Files left = Snapshot(dir.path());
                SaveRecovery recovery;
                try {
                    recovery = FinishSaves(dir.path(), true);
                } catch (const AppError& e) {
                    ADD_FAILURE() << inject.toStdString() << ": recovery failed: " << e.what();
                }
                check(inject, o, left, recovery, Snapshot(dir.path()));
                ++runs;
            }
    return runs;
}

class SaveCrash : public ::testing::Test {
protected:
    void SetUp() override {
        if (SaveChild::Strace().isEmpty())
            GTEST_FAIL() << "strace is needed (tools/debian-packages.sh installs it)";
    }
};

// The editors' saves, each with some items marked and with all of them.
TEST_F(SaveCrash, EditorSaveIsWhollyBeforeOrWhollyAfter) {
    for (const char* kind : {"pictures", "pictures-all", "music", "music-all"}) {
        SCOPED_TRACE(kind);
        const SaveChild child(QString::fromLatin1(kind));
        Folder fixture;
        child.fixture(fixture.path());
        const Files before = Snapshot(fixture.path());

        Folder reference;
        CopyTree(fixture.path(), reference.path());
        ASSERT_EQ(child.run(reference.path()).code, 0);
        const Files after = Snapshot(reference.path());
        ASSERT_NE(after, before);

        int checked = 0;
        const int runs = EveryFault(
            child, fixture.path(),
            [&](const QString& point, const Outcome& o, const Files& left, const SaveRecovery& r,
                const Files& recovered) {
                SCOPED_TRACE(point.toStdString() + " " + o.text.toStdString());
                if (o.killed) {
                    EXPECT_TRUE(recovered == before || recovered == after)
                        << "as before: " << Describe(recovered, before).toStdString()
                        << "\nas after: " << Describe(recovered, after).toStdString();
                } else if (o.code == 0) {
                    EXPECT_EQ(left, after) << Describe(left, after).toStdString();
                } else if (o.code == 10) {
                    // "Nothing was saved": a staged file that could not be
                    // removed is all the next start finds to do.
                    EXPECT_FALSE(r.finished);
                    EXPECT_EQ(recovered, before) << Describe(recovered, before).toStdString();
                } else if (o.code == 11) {
                    EXPECT_TRUE(r.finished);
                    EXPECT_EQ(recovered, after) << Describe(recovered, after).toStdString();
                } else {
                    ADD_FAILURE() << "unexpected outcome " << o.code;
                }
                ++checked;
            });
        EXPECT_EQ(checked, runs);
        EXPECT_GT(runs, 30);
        std::printf("%s: %d stops tried\n", kind, runs);
    }
}

// An import may be stopped with some entries saved and others not, but it never
// leaves a file without its record or a record without its files, and it never
// touches what the library held before.
TEST_F(SaveCrash, ImportLeavesNoFileWithoutItsRecord) {
    struct Case {
        const char* kind;
        QString catalogue;
        int recordSize;
        // The files a new record names, by their place in the program folder.
        std::function<QStringList(const QByteArray& record)> files;
    };
    const Library places(QStringLiteral("/"));
    const Case cases[] = {
        {"import-pictures", QStringLiteral("PicInfo"), int(sizeof(TPicInfoRec)),
         [&](const QByteArray& record) {
             TPicInfoRec r;
             std::memcpy(&r, record.constData(), sizeof r);
             return QStringList{places.storedPicturePath(r.fileId.text()).mid(1),
                                places.thumbnailPath(r.fileId.text()).mid(1)};
         }},
        {"import-music", QStringLiteral("MusicInfo"), int(sizeof(TMusicInfoRec)),
         [&](const QByteArray& record) {
             TMusicInfoRec r;
             std::memcpy(&r, record.constData(), sizeof r);
             return QStringList{places.musicFilePath(r.fileName.text()).mid(1)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const SaveChild child(QString::fromLatin1(c.kind));
        Folder fixture;
        child.fixture(fixture.path());
        const Files before = Snapshot(fixture.path());

        Folder reference;
        CopyTree(fixture.path(), reference.path());
        const Outcome whole = child.run(reference.path());
        ASSERT_EQ(whole.code, 0) << whole.text.toStdString();
        ASSERT_EQ(whole.saved, 4);
        Files after = Snapshot(reference.path());
        // The digests of the pictures' sources are kept beside the library, in a
        // cache that is no part of it: written after the save, whatever becomes
        // of that write.
        const QByteArray cache = after.take(QStringLiteral("PicDigests"));
        if (c.recordSize == int(sizeof(TPicInfoRec))) {
            const auto digests = PicDigestFile::decode(cache);
            ASSERT_TRUE(digests);
            EXPECT_EQ(digests->size(), 4u);
        }
        const QByteArray added = after[c.catalogue].mid(before[c.catalogue].size());
        ASSERT_EQ(added.size(), 4 * c.recordSize);

        int partly = 0;
        const int runs = EveryFault(
            child, fixture.path(),
            [&](const QString& point, const Outcome& o, const Files&, const SaveRecovery& r,
                Files recovered) {
                SCOPED_TRACE(point.toStdString() + " " + o.text.toStdString());
                if (const QByteArray cache = recovered.take(QStringLiteral("PicDigests"));
                    !cache.isEmpty()) {
                    EXPECT_TRUE(PicDigestFile::decode(cache)) << "a cache is whole or missing";
                }
                const QByteArray catalogue = recovered.value(c.catalogue);
                ASSERT_TRUE(catalogue.startsWith(before[c.catalogue]));
                const QByteArray mine = catalogue.mid(before[c.catalogue].size());
                ASSERT_EQ(mine.size() % c.recordSize, 0) << "a part of a record";
                // The new records are some of the whole import's, in its order.
                QStringList files;
                int from = 0;
                for (int at = 0; at < mine.size(); at += c.recordSize) {
                    const QByteArray record = mine.mid(at, c.recordSize);
                    while (from < added.size() && added.mid(from, c.recordSize) != record)
                        from += c.recordSize;
                    ASSERT_LT(from, added.size()) << "a record the import does not make";
                    from += c.recordSize;
                    files << c.files(record);
                }
                Files expected = before;
                expected[c.catalogue] = catalogue;
                for (const QString& f : files)
                    expected[f] = after.value(f);
                EXPECT_EQ(recovered, expected) << Describe(recovered, expected).toStdString();
                const int saved = int(mine.size() / c.recordSize);
                if (!o.killed) {
                    EXPECT_EQ(saved, o.saved);
                }
                if (o.code == 11) {
                    EXPECT_TRUE(r.finished);
                }
                if (saved > 0 && saved < 4)
                    ++partly;
            });
        EXPECT_GT(partly, 0);
        std::printf("%s: %d stops tried, %d left part of the import saved\n", c.kind, runs, partly);
    }
}

} // namespace
