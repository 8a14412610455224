/*
 * Tests the record catalogues kept by Library. Each catalogue is a flat file of fixed-size
 * records: readAll and count read it, an append writes raw record bytes through a SaveJournal just
 * past the last whole record, and rewrite replaces the whole file. The helpers build records with
 * placeholder fields and take their raw bytes, so an expected file is the records' bytes laid end
 * to end. A trailing partial record is ignored when counting and is overwritten by the next
 * append, and a file too large to hold raises an AppError that names the file.
 */
#include "common/programdir.h"
#include "store/error.h"
#include "store/library.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Sets every field shown here to a placeholder, so fileId is the only value that tells two test
// records apart.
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

// Gives the record's in-memory bytes, which the tests treat as its layout in the catalogue file;
// for a picture record that is 121 bytes, as the size check after the first append shows.
QByteArray bytesOf(const TPicInfoRec& r) {
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// Appends records after the last whole record, as an import does, each in a
// journal of its own.
template <class Rec> void Append(const Catalogue<Rec>& catalogue, const std::vector<Rec>& records) {
    for (const Rec& r : records) {
        SaveJournal journal(QFileInfo(catalogue.path()).path());
        // The offset drops any partial tail because count() counts whole records: a 250-byte
        // picture catalogue gives count 2, so the write lands at 2 * 121 = 242. The qint64 product
        // keeps a large count from overflowing int.
        journal.writeAt(catalogue.path(), qint64(catalogue.count()) * qint64(sizeof(Rec)),
                        QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
        journal.commit();
    }
}

// Reading an absent catalogue gives no records and does not create the file.
TEST(PictureCatalogue, MissingCatalogueIsAnEmptyLibrary) {
    ProgramDir dir;
    Library lib(dir.path());
    EXPECT_FALSE(lib.pictures().exists());
    EXPECT_TRUE(lib.pictures().readAll().empty());
}

TEST(PictureCatalogue, FirstAppendCreatesTheCatalogue) {
    ProgramDir dir;
    Library lib(dir.path());
    Append(lib.pictures(), {});
    EXPECT_FALSE(QFile::exists(lib.picInfoPath())) << "appending nothing leaves no file";

    Append(lib.pictures(), {picture("A1")});
    // One record makes a file of exactly sizeof(TPicInfoRec), which is 121 bytes.
    EXPECT_EQ(QFile(lib.picInfoPath()).size(), 121);
    Append(lib.pictures(), {picture("A2")});
    const auto records = lib.pictures().readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fileId.text(), QByteArray("A1"));
    EXPECT_EQ(records[1].fileId.text(), QByteArray("A2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"PicInfo"})
        << "no journal is left once the append is done";
}

TEST(PictureCatalogue, PartialLastRecordIsIgnoredAndOverwrittenByAppend) {
    ProgramDir dir;
    Library lib(dir.path());
    // Two whole records (242 bytes) plus the 8 bytes of damaged! make 250 bytes, and readAll
    // ignores the 8-byte tail.
    WriteAll(lib.picInfoPath(), bytesOf(picture("A1")) + bytesOf(picture("A2")) + "damaged!");
    ASSERT_EQ(QFile(lib.picInfoPath()).size(), 250);
    EXPECT_EQ(lib.pictures().readAll().size(), 2u);

    Append(lib.pictures(), {picture("A3")});
    const QByteArray file = ReadAll(lib.picInfoPath());
    // The append starts at 242 and covers the damaged tail, so the file becomes three whole
    // records: 3 * 121 = 363.
    EXPECT_EQ(file.size(), 363);
    EXPECT_EQ(file.mid(242), bytesOf(picture("A3")));
}

TEST(MusicCatalogue, RecordCountFollowsWholeRecords) {
    ProgramDir dir;
    Library lib(dir.path());
    // 113 zero bytes plus 7 more make 120 bytes, which readAll counts as one record, so a music
    // record is 113 bytes. The two appends then start at 113 and end at 3 * 113 = 339.
    WriteAll(lib.musicInfoPath(), QByteArray(113, '\0') + "1234567");
    ASSERT_EQ(lib.music().readAll().size(), 1u);
    Append(lib.music(), {music("M1.mp3"), music("M2.wav")});
    EXPECT_EQ(QFile(lib.musicInfoPath()).size(), 339);
    const auto records = lib.music().readAll();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].fileName.text(), QByteArray("M2.wav"));
}

TEST(PictureCatalogue, RewriteReplacesWholeAndEmptyRewriteRemoves) {
    ProgramDir dir;
    Library lib(dir.path());
    Append(lib.pictures(), {picture("A1"), picture("A2"), picture("A3")});
    // rewrite stores exactly the given records in the given order, and A2 is gone.
    lib.pictures().rewrite({picture("A3"), picture("A1")});
    EXPECT_EQ(ReadAll(lib.picInfoPath()), bytesOf(picture("A3")) + bytesOf(picture("A1")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"PicInfo"})
        << "no temporary file is left beside the catalogue";

    // Rewriting with no records deletes the file instead of leaving it empty.
    lib.pictures().rewrite({});
    EXPECT_FALSE(QFile::exists(lib.picInfoPath()));
    EXPECT_NO_THROW(lib.music().remove()) << "removing a missing catalogue is no error";
}

TEST(PictureCatalogue, UnreadableCatalogueIsAnErrorNamingTheFile) {
    ProgramDir dir;
    Library lib(dir.path());
    ASSERT_TRUE(QDir().mkdir(lib.picInfoPath())); // a folder where the file should be
    try {
        // The journal commit fails because the path is a folder, and the error text must carry the
        // catalogue's file name.
        Append(lib.pictures(), {picture("A1")});
        FAIL() << "append into a folder succeeded";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PicInfo"))) << e.text().toStdString();
    }
}

// A catalogue past what the program can hold (a sparse file that claims a
// terabyte, say) is a clear error, never a count cut to an int or an abort.
TEST(PictureCatalogue, CatalogueTooLargeToHoldIsAnError) {
    ProgramDir dir;
    const Library lib(dir.path());
    for (const qint64 size :
         {(CatalogueFile::kMostRecords + 1) * qint64(sizeof(TPicInfoRec)), qint64(1) << 40}) {
        SCOPED_TRACE(size);
        QFile file(lib.picInfoPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        file.close();
        for (const auto& read :
             std::initializer_list<std::function<void()>>{[&] { lib.pictures().count(); },
                                                          [&] {
                                                              lib.pictures().readAll();
                                                          }}) {
            try {
                read();
                ADD_FAILURE() << "no error";
            } catch (const AppError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("超过了本程序能处理的")));
                EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(lib.picInfoPath())));
            }
        }
    }
}

} // namespace
