#include "common/fulldisk.h"
#include "common/programdir.h"
#include "store/error.h"
#include "store/library.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

// A journal as a save would write it, with its closing checksum.
QByteArray Journal(const QByteArray& steps) {
    const QByteArray body = "ZELVORA SAVE JOURNAL 1\n" + steps;
    return body + "END " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() +
           '\n';
}

QStringList Files(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString& lib : {QStringLiteral("PicLib"), QStringLiteral("MusicLib")})
        for (const QString& name : QDir(dir + lib).entryList(QDir::Files, QDir::Name))
            names << lib + QLatin1Char('/') + name;
    return names;
}

// A journal found at start is outside input: one that is not whole, or that
// names anything but the catalogues and the library folders' files, or would
// put a staged file in another file's place, is never carried out. It is kept
// aside for a look, and the staged files go as for a save that never committed.
TEST(SaveJournal, ForeignOrDamagedJournalIsNeverCarriedOut) {
    const char* staged = "PicLib/w1.0123456789abcdef.part";
    const QByteArray cases[] = {
        Journal("R PicLib/w1 PicLib/w1.0123456789abcdef.part\n").replace("END ", "END 0"),
        Journal("R PicLib/w1 PicLib/w1.0123456789abcdef.part\n").left(60),
        Journal("R ../outside PicLib/w1.0123456789abcdef.part\n"),
        Journal("R PicLib/..%2F..%2Foutside PicLib/w1.0123456789abcdef.part\n"),
        Journal("R Other/w1 PicLib/w1.0123456789abcdef.part\n"),
        Journal("R PicLib/w2 PicLib/w1.0123456789abcdef.part\n"),
        Journal("R PicLib/w1 PicLib/w1\n"),
        Journal("X /etc/passwd\n"),
        Journal("D PicLib/sub/w1\n"),
        Journal("W PicInfo -5 AAAA\n"),
        Journal("Q PicInfo\n"),
    };
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.toStdString());
        ProgramDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("PicLib")));
        WriteAll(dir.file(QStringLiteral("outside")), "keep");
        WriteAll(dir.file(QStringLiteral("PicLib/w1")), "old");
        WriteAll(dir.file(QStringLiteral("PicLib/w2")), "other");
        WriteAll(dir.file(QString::fromLatin1(staged)), "new");
        WriteAll(SaveJournalPath(dir.path()), text);

        const SaveRecovery recovery = FinishSaves(dir.path(), true);
        EXPECT_FALSE(recovery.finished);
        EXPECT_EQ(recovery.notes.size(), 1);
        EXPECT_EQ(recovery.stagedRemoved, 1);
        EXPECT_EQ(Files(dir.path()),
                  (QStringList{"SaveJournal.damaged", "outside", "PicLib/w1", "PicLib/w2"}));
        EXPECT_EQ(ReadAll(dir.file(QStringLiteral("PicLib/w1"))), QByteArray("old"));
        EXPECT_EQ(ReadAll(dir.file(QStringLiteral("outside"))), QByteArray("keep"));
    }
}

// A journal whose checksum holds may still have been made to reach outside the
// library: through a library folder or a catalogue that is a link, a staged
// file that is a link, a write far past a catalogue's end, a deletion of a
// folder, or sheer size. Such a journal is set aside with a note, touches
// nothing, and the next recovery finds nothing left to do.
TEST(SaveJournal, JournalThatWouldReachOutsideIsSetAside) {
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& outside)> setUp;
        QByteArray steps;
    };
    const QByteArray record = QByteArray(124, 'r').toBase64();
    const Case cases[] = {
        {"library folder a link",
         [](const QString& dir, const QString& outside) {
             QDir(dir).rmdir(QStringLiteral("PicLib"));
             QFile::link(outside, dir + QStringLiteral("PicLib"));
             WriteAll(outside + QStringLiteral("/pA1.jpg.0123456789abcdef.part"), "planted");
         },
         "R PicLib/pA1.jpg PicLib/pA1.jpg.0123456789abcdef.part\nX PicLib/victim\n"},
        {"staged file a link",
         [](const QString& dir, const QString& outside) {
             QFile::link(outside + QStringLiteral("/victim"),
                         dir + QStringLiteral("PicLib/pA1.jpg.0123456789abcdef.part"));
         },
         "R PicLib/pA1.jpg PicLib/pA1.jpg.0123456789abcdef.part\n"},
        {"catalogue a link",
         [](const QString& dir, const QString& outside) {
             QFile::link(outside + QStringLiteral("/victim"), dir + QStringLiteral("MusicInfo"));
         },
         "W MusicInfo 0 " + record + "\n"},
        {"library file a link",
         [](const QString& dir, const QString& outside) {
             QFile::link(outside + QStringLiteral("/victim"),
                         dir + QStringLiteral("PicLib/pA2.jpg"));
         },
         "X PicLib/pA2.jpg\n"},
        {"write a terabyte past the end", [](const QString&, const QString&) {},
         "W PicInfo 1099511627776 " + record + "\n"},
        {"write past the end of a missing catalogue", [](const QString&, const QString&) {},
         "W MusicInfo 124 " + record + "\n"},
        {"a library folder deleted", [](const QString&, const QString&) {}, "D PicLib\n"},
        {"a folder dropped",
         [](const QString& dir, const QString&) { QDir(dir).mkpath(QStringLiteral("PicLib/sub")); },
         "X PicLib/sub\n"},
        {"a line of 40 MB", [](const QString&, const QString&) {},
         "W PicInfo 0 " + QByteArray(40 << 20, 'A') + "\n"},
        {"a folder where a journal set aside goes",
         [](const QString& dir, const QString&) {
             QDir(dir).mkpath(QStringLiteral("SaveJournal.damaged/in-the-way"));
         },
         "D PicLib\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramDir dir;
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim"));
        WriteAll(victim, "not the library's");
        QFile::setPermissions(victim, QFileDevice::ReadOwner);
        const auto permissions = QFile::permissions(victim);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("PicLib")));
        WriteAll(dir.file(QStringLiteral("PicInfo")), QByteArray(124, 'p'));
        c.setUp(dir.path(), outside.path());
        WriteAll(SaveJournalPath(dir.path()), Journal(c.steps));

        SaveRecovery recovery;
        ASSERT_NO_THROW(recovery = FinishSaves(dir.path(), true));
        EXPECT_FALSE(recovery.finished);
        ASSERT_EQ(recovery.notes.size(), 1);
        EXPECT_TRUE(recovery.notes[0].contains(QStringLiteral("没有用它")))
            << recovery.notes[0].toStdString();
        EXPECT_TRUE(QFile::exists(SaveJournalPath(dir.path()) + QStringLiteral(".damaged")));
        EXPECT_FALSE(QFile::exists(SaveJournalPath(dir.path())));
        EXPECT_EQ(ReadAll(victim), QByteArray("not the library's"));
        EXPECT_EQ(QFile::permissions(victim), permissions);
        EXPECT_EQ(ReadAll(dir.file(QStringLiteral("PicInfo"))), QByteArray(124, 'p'));
        EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("PicLib"))).isDir());
        EXPECT_FALSE(QFileInfo(dir.file(QStringLiteral("PicLib/pA1.jpg"))).exists());
        EXPECT_FALSE(QFileInfo(dir.file(QStringLiteral("PicLib/pA1.jpg"))).isSymLink());
        const QStringList planted = QDir(outside.path()).entryList(QDir::Files);
        EXPECT_TRUE(planted.size() == 1 || planted.contains(QStringLiteral("victim")));
        // Nothing is left to hold the next start or panel.
        const SaveRecovery again = FinishSaves(dir.path(), false);
        EXPECT_FALSE(again.finished);
        EXPECT_TRUE(again.notes.isEmpty());
    }
}

// A save whose steps would reach through a link is refused before it commits,
// with every file as it was.
TEST(SaveJournal, SaveThroughALinkIsRefusedBeforeItCommits) {
    ProgramDir dir;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    WriteAll(victim, "not the library's");
    ASSERT_TRUE(QFile::link(victim, dir.file(QStringLiteral("PicInfo"))));
    SaveJournal journal(dir.path());
    journal.writeAt(dir.file(QStringLiteral("PicInfo")), 0, QByteArray(124, 'r'));
    EXPECT_THROW(journal.commit(), AppError);
    EXPECT_FALSE(QFile::exists(SaveJournalPath(dir.path())));
    EXPECT_EQ(ReadAll(victim), QByteArray("not the library's"));
}

// Without a journal only files by the staged pattern go, in the program folder
// and the two library folders.
TEST(SaveJournal, StartRemovesOnlyStagedFiles) {
    ProgramDir dir;
    const Library lib(dir.path());
    lib.ensurePicLib();
    lib.ensureMusicLib();
    const QStringList kept = {"PicInfo", "notes.part", "MusicLib/M1.mp3", "PicLib/p1.jpg",
                              "PicLib/w1.part"};
    const QStringList staged = {"PicInfo.00000000deadbeef.part",
                                "PicLib/p1.jpg.0123456789abcdef.part",
                                "MusicLib/M2.mp3.fedcba9876543210.part"};
    for (const QString& name : kept + staged)
        WriteAll(dir.file(name), "x");
    EXPECT_EQ(FinishSaves(dir.path(), false).stagedRemoved, 0) << "only at start";
    const SaveRecovery recovery = FinishSaves(dir.path(), true);
    EXPECT_FALSE(recovery.finished);
    EXPECT_EQ(recovery.stagedRemoved, 3);
    QStringList want = kept;
    want.sort();
    QStringList got = Files(dir.path());
    got.sort();
    EXPECT_EQ(got, want);
}

// A save whose journal is committed stands even when carrying it out fails:
// the next start finishes it, and a second run of the journal changes nothing.
TEST(SaveJournal, CommittedSaveIsFinishedLater) {
    ProgramDir dir;
    const Library lib(dir.path());
    lib.ensurePicLib();
    const QByteArray old(1000, 'o');
    WriteAll(lib.picInfoPath(), old);
    WriteAll(lib.storedPicturePath("A1"), "dropped");
    const QString staged = lib.descriptionPath("A2") + QStringLiteral(".0123456789abcdef.part");
    WriteAll(staged, "new description");
    // The records appended grow the catalogue past what may be written, after
    // the journal, which is smaller, has committed.
    const QByteArray records(100, 'n');

    SaveJournal journal(lib.programDir());
    journal.replace(staged, lib.descriptionPath("A2"));
    journal.writeAt(lib.picInfoPath(), 990, records);
    journal.drop(lib.storedPicturePath("A1"));
    {
        const FileSizeLimit limit(1050);
        EXPECT_THROW(journal.commit(), UnfinishedSave);
    }
    EXPECT_TRUE(QFile::exists(SaveJournalPath(lib.programDir())));
    EXPECT_TRUE(QFile::exists(lib.storedPicturePath("A1"))) << "deletions come last";

    const QByteArray kept = ReadAll(SaveJournalPath(lib.programDir()));
    for (int run = 0; run < 2; ++run) {
        const SaveRecovery recovery = FinishSaves(lib.programDir(), true);
        EXPECT_TRUE(recovery.finished);
        EXPECT_EQ(ReadAll(lib.descriptionPath("A2")), QByteArray("new description"));
        EXPECT_EQ(ReadAll(lib.picInfoPath()), old.left(990) + records);
        EXPECT_FALSE(QFile::exists(lib.storedPicturePath("A1")));
        EXPECT_EQ(Files(lib.programDir()), (QStringList{"PicInfo", "PicLib/wA2"}));
        // As if a power cut had brought the removed journal back.
        if (run == 0)
            WriteAll(SaveJournalPath(lib.programDir()), kept);
    }
}

} // namespace
