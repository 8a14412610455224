#include "common/fulldisk.h"
#include "common/programdir.h"
#include "store/description.h"
#include "store/library.h"
#include "store/safefile.h"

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

// A record that cannot be written leaves the catalogue as long as it was, also
// once the appender has closed the file.
TEST(FullDisk, FailedAppendLeavesTheCatalogueAsItWas) {
    FullDisk disk;
    const Library lib(disk.path());
    // 33 records fill one page but for 103 bytes: the next record lands halfway.
    lib.pictures().rewrite(Pictures(33));
    const QByteArray before = ReadAll(lib.picInfoPath());
    const QString error = disk.run({0, 4000}, [&] {
        Catalogue<TPicInfoRec>::Appender appender(lib.pictures());
        appender.append(Pictures(1)[0]);
    });
    EXPECT_TRUE(error.contains(disk.reason())) << error.toStdString();
    EXPECT_EQ(ReadAll(lib.picInfoPath()), before);

    // With room again the same appender shape works and lands whole.
    Catalogue<TPicInfoRec>::Appender(lib.pictures()).append(Pictures(1)[0]);
    EXPECT_EQ(QFileInfo(lib.picInfoPath()).size(), 34 * 121);
}

} // namespace
