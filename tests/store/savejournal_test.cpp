#include "common/programdir.h"
#include "store/library.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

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
    WriteAll(lib.picInfoPath(), "old catalogue");
    WriteAll(lib.storedPicturePath("A1"), "dropped");
    const QString staged = lib.descriptionPath("A2") + QStringLiteral(".0123456789abcdef.part");
    WriteAll(staged, "new description");
    // A folder in the description's place: the rename fails after the commit.
    ASSERT_TRUE(QDir().mkpath(lib.descriptionPath("A2") + QStringLiteral("/in-the-way")));

    SaveJournal journal(lib.programDir());
    journal.replace(staged, lib.descriptionPath("A2"));
    journal.writeAt(lib.picInfoPath(), 4, "NEW");
    journal.drop(lib.storedPicturePath("A1"));
    EXPECT_THROW(journal.commit(), UnfinishedSave);
    EXPECT_TRUE(QFile::exists(SaveJournalPath(lib.programDir())));
    EXPECT_TRUE(QFile::exists(staged)) << "a committed save keeps its staged files";

    ASSERT_TRUE(QDir(lib.descriptionPath("A2")).removeRecursively());
    const QByteArray kept = ReadAll(SaveJournalPath(lib.programDir()));
    for (int run = 0; run < 2; ++run) {
        const SaveRecovery recovery = FinishSaves(lib.programDir(), true);
        EXPECT_TRUE(recovery.finished);
        EXPECT_EQ(ReadAll(lib.descriptionPath("A2")), QByteArray("new description"));
        EXPECT_EQ(ReadAll(lib.picInfoPath()), QByteArray("old NEWalogue"));
        EXPECT_FALSE(QFile::exists(lib.storedPicturePath("A1")));
        EXPECT_EQ(Files(lib.programDir()), (QStringList{"PicInfo", "PicLib/wA2"}));
        // As if a power cut had brought the removed journal back.
        if (run == 0)
            WriteAll(SaveJournalPath(lib.programDir()), kept);
    }
}

} // namespace
