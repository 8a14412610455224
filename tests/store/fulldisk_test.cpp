#include "common/fulldisk.h"
#include "common/programdir.h"
#include "store/description.h"
#include "store/library.h"
#include "store/safefile.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// `count` records whose ids are their numbers.
std::vector<TPicInfoRec> Pictures(int count) {
    std::vector<TPicInfoRec> records(count);
    for (int i = 0; i < count; ++i) {
        records[i].mc.set(Placeholder::pending());
        records[i].fileId.set(QByteArray::number(i));
    }
    return records;
}

QStringList Names(const FullDisk& disk) {
    return QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Every way a file is replaced keeps the old file whole when the disk is full,
// leaves no temporary behind and says why it failed.
TEST(FullDisk, ReplacingAFileKeepsTheOldOneWhole) {
    struct Case {
        const char* name;
        std::function<void(const Library&, const QString& target)> replace;
    };
    const Case cases[] = {
        {"catalogue rewrite",
         [](const Library& lib, const QString&) {
             lib.pictures().rewrite(Pictures(40));
         }},
        {"description",
         [](const Library&, const QString& target) {
             StageDescription(target, QByteArray(6000, 'x')).commit();
         }},
        {"picture",
         [](const Library&, const QString& target) {
             WriteFileWhole(target, QByteArray(6000, 'j'), Durability::Cached);
         }},
        {"copy",
         [](const Library& lib, const QString& target) {
             CopyFileReplacing(lib.programDir() + QStringLiteral("source"), target);
         }},
    };
    for (const Case& c : cases) {
        FullDisk disk;
        const Library lib(disk.path());
        lib.pictures().rewrite(Pictures(3));
        const QByteArray catalogue = ReadAll(lib.picInfoPath());
        const QString target = disk.file(QStringLiteral("target"));
        WriteAll(target, "old");
        WriteAll(disk.file(QStringLiteral("source")), QByteArray(6000, 's'));
        const QStringList before = Names(disk);

        const QString error = disk.run({0, 4096}, [&] { c.replace(lib, target); });
        EXPECT_TRUE(error.contains(disk.reason())) << c.name << ": " << error.toStdString();
        EXPECT_EQ(ReadAll(lib.picInfoPath()), catalogue) << c.name;
        EXPECT_EQ(ReadAll(target), QByteArray("old")) << c.name;
        EXPECT_EQ(Names(disk), before) << c.name;
    }
}

// An append that meets the full disk either never commits, and leaves the
// catalogue as it was, or commits and is finished whole once there is room.
TEST(FullDisk, FailedAppendIsNothingOrFinishedWhole) {
    FullDisk disk;
    const Library lib(disk.path());
    // 33 records fill one page but for 103 bytes: the next record lands halfway.
    lib.pictures().rewrite(Pictures(33));
    const QByteArray before = ReadAll(lib.picInfoPath());
    const QByteArray record(reinterpret_cast<const char*>(&Pictures(1)[0]), 121);
    const QString error = disk.run({0, 4000}, [&] {
        SaveJournal journal(lib.programDir());
        journal.writeAt(lib.picInfoPath(), 33 * 121, record);
        try {
            journal.commit();
        } catch (const UnfinishedSave& e) {
            throw AppError(QStringLiteral("unfinished ") + e.text());
        }
    });
    EXPECT_TRUE(error.contains(disk.reason())) << error.toStdString();
    const SaveRecovery recovery = FinishSaves(lib.programDir(), true);
    EXPECT_EQ(recovery.finished, error.startsWith(QStringLiteral("unfinished")));
    EXPECT_EQ(ReadAll(lib.picInfoPath()), recovery.finished ? before + record : before);
    EXPECT_EQ(Names(disk), QStringList{QStringLiteral("PicInfo")});
}

} // namespace
