#include "common/jpegfixtures.h"
#include "common/programdir.h"
#include "common/samples.h"
#include "import/duplicates.h"
#include "import/importlist.h"
#include "import/importsave.h"
#include "importlibrary.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/picdigests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

ImportDefaults InAlbum(const char* album) {
    return {{"album", true, QString::fromUtf8(album)}};
}

struct Duplicates : ImportLibraryTest {
    // A photo of its own for each seed; the same seed gives the same bytes.
    QString photo(const QString& name, unsigned seed) const {
        WriteBytes(source(name), MakeJpeg({.width = 48, .height = 32, .seed = seed}));
        return source(name);
    }
    void save(const QStringList& paths, const char* album) const {
        std::vector<ImportEntry> entries;
        for (const QString& p : paths)
            entries.push_back({p, true});
        const ImportOutcome out = SavePictures(library, entries, InAlbum(album), {});
        ASSERT_EQ(out.saved, int(paths.size())) << out.failures.join('\n').toStdString();
    }
    // Lists the files as a load does and marks what repeats.
    int listAndMark(ImportList& list, const QStringList& paths) const {
        return ListFindingDuplicates(list, library, paths, [&] { list.load(paths); });
    }
    // One mark per entry: "+" ticked, "-" unticked, "=" marked as a duplicate.
    static QString marks(const ImportList& list) {
        QString m;
        for (const ImportEntry& e : list.entries())
            m += !e.repeats.isEmpty() ? QLatin1Char('=')
                 : e.ticked           ? QLatin1Char('+')
                                      : QLatin1Char('-');
        return m;
    }
};

TEST_F(Duplicates, FilesTheLibraryHoldsAndRepeatsWithinTheListAreMarked) {
    save({photo("a.jpg", 1), photo("b.jpg", 2)}, "旅行");
    QFile::copy(source("a.jpg"), source("a copy.jpg"));
    photo("c.jpg", 3);
    QFile::copy(source("c.jpg"), source("c copy.jpg"));
    // As long as c.jpg and differing from it only in its last byte.
    QByteArray near = ReadBytes(source("c.jpg"));
    near[near.size() - 1] = char(near[near.size() - 1] ^ 1);
    WriteBytes(source("c near.jpg"), near);

    ImportList list;
    EXPECT_EQ(listAndMark(list, {source("a copy.jpg"), source("c.jpg"), source("c copy.jpg"),
                                 source("b.jpg"), source("c near.jpg")}),
              3);
    EXPECT_EQ(marks(list), QStringLiteral("=+==+"));
    const auto& e = list.entries();
    EXPECT_EQ(e[0].repeats, RepeatsPicture(library.pictures().readAll()[0]));
    EXPECT_TRUE(e[0].repeats.contains(QStringLiteral("旅行"))) << e[0].repeats.toStdString();
    EXPECT_TRUE(e[0].repeats.contains(QStringLiteral("未输入")));
    EXPECT_EQ(e[2].repeats, RepeatsListed(source("c.jpg")));
    EXPECT_EQ(e[3].repeats, RepeatsPicture(library.pictures().readAll()[1]));

    // A duplicate can be ticked by hand; tick all ticks it too.
    list.setTicked(0, true);
    EXPECT_TRUE(list.entries()[0].ticked);
    list.setAllTicked(false);
    list.setAllTicked(true);
    EXPECT_EQ(list.tickedCount(), 5);
}

// A later load compares its files with the entries listed before it, and a
// file that cannot be used is never taken for a duplicate.
TEST_F(Duplicates, ALaterLoadIsComparedWithTheEntriesListedBefore) {
    photo("x.jpg", 4);
    QFile::copy(source("x.jpg"), source("x again.jpg"));
    QFile::copy(source("x.jpg"), source("x third.jpg"));
    ImportList list;
    EXPECT_EQ(listAndMark(list, {source("x.jpg")}), 0);
    EXPECT_FALSE(list.entries()[0].digest) << "no other file of its length to compare with";
    list.setProblem(0, QStringLiteral("无法使用"));
    EXPECT_EQ(listAndMark(list, {source("x again.jpg")}), 0) << "an unusable entry repeats nothing";
    EXPECT_EQ(listAndMark(list, {source("x third.jpg")}), 1);
    EXPECT_EQ(marks(list), QStringLiteral("-+="));
    EXPECT_EQ(list.entries()[2].repeats, RepeatsListed(source("x again.jpg")));
    ASSERT_TRUE(list.entries()[1].digest) << "digested once it could match";
    EXPECT_EQ(*list.entries()[1].digest, DigestFile(source("x.jpg")));
}

// A screenshot is stored as a JPEG, so its stored picture has other bytes; the
// save keeps the screenshot's own digest, and the same file listed again is
// found.
TEST_F(Duplicates, APictureStoredAsJpegIsKnownByTheFileItWasMadeFrom) {
    ASSERT_TRUE(QFile::copy(SamplePicture("screenshot.png"), source("Screenshot.png")));
    save({source("Screenshot.png")}, "手机");
    const QByteArray stored = ReadBytes(library.storedPicturePath("9D78224DD0"));
    ASSERT_NE(stored, ReadBytes(source("Screenshot.png")));

    QDir(sources.path()).mkdir("again");
    ASSERT_TRUE(QFile::copy(SamplePicture("screenshot.png"), source("again/Screenshot.png")));
    ImportList list;
    EXPECT_EQ(listAndMark(list, {source("again/Screenshot.png")}), 1);
    EXPECT_TRUE(list.entries()[0].repeats.contains(QStringLiteral("手机")));

    // With the cache lost only the stored JPEG's own bytes are known.
    QFile::remove(PicDigestFile::path(library));
    ImportList fresh;
    EXPECT_EQ(listAndMark(fresh, {source("again/Screenshot.png")}), 0);
    WriteBytes(source("stored.jpg"), stored);
    EXPECT_EQ(listAndMark(fresh, {source("stored.jpg")}), 1);
}

// Ticked by hand, a duplicate is saved as a picture of its own; the library
// then holds both, and the first is the one a third copy is said to repeat.
TEST_F(Duplicates, ADuplicateTickedByHandIsSavedLikeAnyOther) {
    save({photo("a.jpg", 5)}, "春游");
    QFile::copy(source("a.jpg"), source("a copy.jpg"));
    ImportList list;
    ASSERT_EQ(listAndMark(list, {source("a copy.jpg")}), 1);
    ASSERT_EQ(SavePictures(library, list.entries(), {}, {}).saved, 0) << "unticked: not saved";
    list.setTicked(0, true);
    const ImportOutcome out = SavePictures(library, list.entries(), InAlbum("秋游"), {});
    EXPECT_EQ(out.saved, 1);
    EXPECT_TRUE(out.failures.isEmpty());
    const std::vector<TPicInfoRec> records = library.pictures().readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ReadBytes(library.storedPicturePath(records[1].fileId.text())),
              ReadBytes(source("a.jpg")));

    LibraryDigests digests(library);
    EXPECT_EQ(digests.staleCount(), 0) << "the save recorded what it stored";
    ImportList third;
    QFile::copy(source("a.jpg"), source("a third.jpg"));
    ASSERT_EQ(listAndMark(third, {source("a third.jpg")}), 1);
    EXPECT_EQ(third.entries()[0].repeats, RepeatsPicture(records[0]));
}

// The cache is beside the library, never part of it: a save that cannot write
// it stores its pictures all the same.
TEST_F(Duplicates, ACacheThatCannotBeWrittenStopsNoSave) {
    QDir().mkpath(PicDigestFile::path(library));
    save({photo("a.jpg", 6), photo("b.jpg", 7)}, "家");
    EXPECT_EQ(library.pictures().count(), 2);
    ImportList list;
    QFile::copy(source("b.jpg"), source("b copy.jpg"));
    EXPECT_EQ(listAndMark(list, {source("b copy.jpg")}), 1);
}

} // namespace
