#include "common/programdir.h"
#include "store/error.h"
#include "store/library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TPicInfoRec picture(const char* id) {
    TPicInfoRec r;
    r.mc.set(Placeholder::pending());
    r.tm.set(Placeholder::notEntered());
    r.sj.set(Placeholder::noDate());
    r.dd.set(Placeholder::notEntered());
    r.fl.set(Placeholder::notEntered());
    r.fileId.set(id);
    return r;
}

TMusicInfoRec music(const char* name) {
    TMusicInfoRec r;
    r.mc.set(Placeholder::notEntered());
    r.fileName.set(name);
    return r;
}

QByteArray bytesOf(const TPicInfoRec& r) {
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST(PictureCatalogue, MissingCatalogueIsAnEmptyLibrary) {
    ProgramDir dir;
    Library lib(dir.path());
    EXPECT_FALSE(lib.pictures().exists());
    EXPECT_TRUE(lib.pictures().readAll().empty());
}

TEST(PictureCatalogue, FirstAppendCreatesLibraryFolderAndCatalogue) {
    ProgramDir dir;
    Library lib(dir.path());
    { Catalogue<TPicInfoRec>::Appender unused(lib.pictures()); }
    EXPECT_FALSE(QFile::exists(lib.picInfoPath()))
        << "an appender that wrote nothing leaves no file";

    {
        Catalogue<TPicInfoRec>::Appender appender(lib.pictures());
        appender.append(picture("A1"));
        EXPECT_EQ(QFile(lib.picInfoPath()).size(), 121) << "a record is in the file once written";
        appender.append(picture("A2"));
    }
    EXPECT_TRUE(QDir(lib.picLibDir()).exists());
    const auto records = lib.pictures().readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fileId.text(), QByteArray("A1"));
    EXPECT_EQ(records[1].fileId.text(), QByteArray("A2"));
}

TEST(PictureCatalogue, PartialLastRecordIsIgnoredAndOverwrittenByAppend) {
    ProgramDir dir;
    Library lib(dir.path());
    WriteAll(lib.picInfoPath(), bytesOf(picture("A1")) + bytesOf(picture("A2")) + "damaged!");
    ASSERT_EQ(QFile(lib.picInfoPath()).size(), 250);
    EXPECT_EQ(lib.pictures().readAll().size(), 2u);

    Catalogue<TPicInfoRec>::Appender(lib.pictures()).append(picture("A3"));
    const QByteArray file = ReadAll(lib.picInfoPath());
    EXPECT_EQ(file.size(), 363);
    EXPECT_EQ(file.mid(242), bytesOf(picture("A3")));
}

TEST(MusicCatalogue, RecordCountFollowsWholeRecords) {
    ProgramDir dir;
    Library lib(dir.path());
    WriteAll(lib.musicInfoPath(), QByteArray(113, '\0') + "1234567");
    ASSERT_EQ(lib.music().readAll().size(), 1u);
    {
        Catalogue<TMusicInfoRec>::Appender appender(lib.music());
        appender.append(music("M1.mp3"));
        appender.append(music("M2.wav"));
    }
    EXPECT_EQ(QFile(lib.musicInfoPath()).size(), 339);
    const auto records = lib.music().readAll();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].fileName.text(), QByteArray("M2.wav"));
    EXPECT_TRUE(QDir(lib.musicLibDir()).exists());
}

TEST(PictureCatalogue, RewriteReplacesWholeAndEmptyRewriteRemoves) {
    ProgramDir dir;
    Library lib(dir.path());
    {
        Catalogue<TPicInfoRec>::Appender appender(lib.pictures());
        for (const char* id : {"A1", "A2", "A3"})
            appender.append(picture(id));
    }
    lib.pictures().rewrite({picture("A3"), picture("A1")});
    EXPECT_EQ(ReadAll(lib.picInfoPath()), bytesOf(picture("A3")) + bytesOf(picture("A1")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"PicInfo"})
        << "no temporary file is left beside the catalogue";

    lib.pictures().rewrite({});
    EXPECT_FALSE(QFile::exists(lib.picInfoPath()));
    EXPECT_NO_THROW(lib.music().remove()) << "removing a missing catalogue is no error";
}

TEST(PictureCatalogue, UnreadableCatalogueIsAnErrorNamingTheFile) {
    ProgramDir dir;
    Library lib(dir.path());
    ASSERT_TRUE(QDir().mkdir(lib.picInfoPath())); // a folder where the file should be
    try {
        Catalogue<TPicInfoRec>::Appender(lib.pictures()).append(picture("A1"));
        FAIL() << "append into a folder succeeded";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PicInfo"))) << e.text().toStdString();
    }
}

} // namespace
