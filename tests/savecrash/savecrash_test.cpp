// Saves stopped for real: a child process runs one save under strace, which
// kills it or makes one system call fail at a chosen invocation. Every
// rename, unlink, write, fsync and kernel copy the save makes is tried in turn.
// Afterwards the program folder, with the recovery of the next start run on
// it, must hold the library wholly as before the save or wholly as after, and
// what the save told the user must match what is on disk.

#include "common/programdir.h"
#include "savecrash/crashsupport.h"
#include "store/filedigest.h"
#include "store/picdigests.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

namespace {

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

// Runs the save once for every call, invocation and fault, on a fresh copy of
// the library each time, and hands each outcome with the folder before and
// after the next start's recovery to `check`. Returns the number of runs.
int EveryFault(const SaveChild& child, const QString& fixture,
               const std::function<void(const QString& point, const Outcome&, const Files& left,
                                        const SaveRecovery&, const Files& recovered)>& check) {
    Folder counting;
    CopyTree(fixture, counting.path());
    const QMap<QString, int> calls = child.calls(counting.path(), kCalls);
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

using SaveCrash = TracedSaves;

// The editors' saves, each with some items marked and with all of them, and
// the picture editor's with two pictures turned.
TEST_F(SaveCrash, EditorSaveIsWhollyBeforeOrWhollyAfter) {
    for (const char* kind : {"pictures", "pictures-all", "pictures-turned", "music", "music-all"}) {
        SCOPED_TRACE(kind);
        const SaveChild child(QString::fromLatin1(kind));
        const SaveEnds ends(child);
        const Folder& fixture = ends.fixture;
        const Files before = WithoutCache(ends.before), after = WithoutCache(ends.after);
        ASSERT_EQ(ends.whole.code, 0);
        ASSERT_NE(after, before);
        // The turned pictures are still known by the files they were made from.
        if (child.kind() == QLatin1String("pictures-turned")) {
            const auto digests =
                PicDigestFile::decode(ends.after.value(QStringLiteral("PicDigests")));
            ASSERT_TRUE(digests);
            ASSERT_EQ(digests->size(), 2u);
            for (const PicDigestEntry& entry : *digests)
                EXPECT_EQ(
                    entry.digest,
                    DigestBytes(before.value(
                        QStringLiteral("PicLib/p%1.jpg").arg(QString::fromLatin1(entry.fileId)))));
        }

        int checked = 0;
        const int runs = EveryFault(
            child, fixture.path(),
            [&](const QString& point, const Outcome& o, const Files& leftWhole,
                const SaveRecovery& r, const Files& recoveredWhole) {
                SCOPED_TRACE(point.toStdString() + " " + o.text.toStdString());
                if (const QByteArray cache = recoveredWhole.value(QStringLiteral("PicDigests"));
                    !cache.isEmpty()) {
                    EXPECT_TRUE(PicDigestFile::decode(cache)) << "a cache is whole or missing";
                }
                const Files left = WithoutCache(leftWhole),
                            recovered = WithoutCache(recoveredWhole);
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
    for (const char* kind : {"import-pictures", "import-music"}) {
        SCOPED_TRACE(kind);
        const SaveChild child(QString::fromLatin1(kind));
        const SaveEnds ends(child);
        const Folder& fixture = ends.fixture;
        const Files &before = ends.before, &after = ends.after;
        ASSERT_EQ(ends.whole.code, 0) << ends.whole.text.toStdString();
        ASSERT_EQ(ends.whole.saved, 4);
        // The digests of the pictures' sources are kept beside the library, in a
        // cache that is no part of it: written after the save, whatever becomes
        // of that write.
        if (child.kind() == QLatin1String("import-pictures")) {
            const auto digests = PicDigestFile::decode(after.value(QStringLiteral("PicDigests")));
            ASSERT_TRUE(digests);
            EXPECT_EQ(digests->size(), 4u);
        }
        const ImportShape shape(child.kind(), before, after);
        ASSERT_EQ(shape.added(), 4);

        int partly = 0;
        const int runs = EveryFault(
            child, fixture.path(),
            [&](const QString& point, const Outcome& o, const Files&, const SaveRecovery& r,
                const Files& recovered) {
                SCOPED_TRACE(point.toStdString() + " " + o.text.toStdString());
                if (const QByteArray cache = recovered.value(QStringLiteral("PicDigests"));
                    !cache.isEmpty()) {
                    EXPECT_TRUE(PicDigestFile::decode(cache)) << "a cache is whole or missing";
                }
                int saved = 0;
                const QString wrong = shape.check(recovered, saved);
                EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString();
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
        std::printf("%s: %d stops tried, %d left part of the import saved\n", kind, runs, partly);
    }
}

// A staged file's data is synced once, by its writer or else by the commit:
// a commit told that the import's workers or a StagedFile synced it does not
// sync it again. What else is synced is the journal, the catalogue it writes
// in and folders: a few calls a commit, whatever its number of files.
TEST_F(TracedSaves, EveryStagedFileIsSyncedOnce) {
    const struct {
        const char* kind;
        int staged; // 0: any number
    } cases[] = {{"import-pictures", 8}, {"import-music", 4}, {"pictures-turned", 0}, {"music", 0}};
    const QRegularExpression sync(QStringLiteral("^\\d+\\s+f(?:data)?sync\\(\\d+<([^>]*)>"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const SaveChild child(QString::fromLatin1(c.kind));
        Folder dir;
        child.fixture(dir.path());
        Folder traces;
        const QString log = traces.path() + QStringLiteral("strace.log");
        const Outcome o =
            child.run(dir.path(), {QStringLiteral("-f"), QStringLiteral("-qq"),
                                   QStringLiteral("-y"), QStringLiteral("-o"), log,
                                   QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync")});
        ASSERT_EQ(o.code, 0) << o.text.toStdString();
        QMap<QString, int> stagedSyncs;
        int syncs = 0;
        for (const QByteArray& line : ReadAll(log).split('\n')) {
            const QRegularExpressionMatch m = sync.match(QString::fromUtf8(line));
            if (!m.hasMatch())
                continue;
            ++syncs;
            // The journal is staged too, and synced as rule 2 asks.
            if (IsStagedName(m.captured(1)) &&
                !m.captured(1).contains(QStringLiteral("/SaveJournal.")))
                ++stagedSyncs[m.captured(1)];
        }
        if (c.staged > 0) {
            EXPECT_EQ(stagedSyncs.size(), c.staged);
        } else {
            EXPECT_FALSE(stagedSyncs.isEmpty());
        }
        for (auto it = stagedSyncs.begin(); it != stagedSyncs.end(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        std::printf("%s: %d staged files synced, %d other syncs\n", c.kind, int(stagedSyncs.size()),
                    syncs - int(stagedSyncs.size()));
    }
}

} // namespace
