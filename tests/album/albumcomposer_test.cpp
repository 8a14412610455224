/*
 * Checks AlbumComposer against catalogues holding records only, with no library files. The tests
 * cover how albums are listed and chosen, what its statistics count as entered, how browsing steps
 * through the pictures of one album, how music rows are ticked and handed on in an order, and that
 * a catalogue holding no whole record is refused.
 */
#include "albumlibrary.h"

#include "album/albumcomposer.h"
#include "store/error.h"

#include <gtest/gtest.h>

namespace {

TEST(AlbumComposer, ListsAlbumsByBytesAndMatchesThemTrimmed) {
    AlbumLibrary lib;
    lib.addPic({"1", "家庭"}, false);
    lib.addPic({"2", "同学"}, false);
    lib.addPic({"3", " 家庭 "}, false);
    lib.addPic({"4", "家庭"}, false);
    lib.addPic({"5", "家庭 "}, false);
    lib.writeCatalogues();
    const Library library = lib.library();
    AlbumComposer composer(library);
    composer.load();

    // Albums are listed once per distinct byte text, in first-seen order: pictures 1 and 4 share
    // one entry, while the two padded variants each get their own.
    EXPECT_EQ(composer.albums(),
              (QList<QByteArray>{Gbk("家庭"), Gbk("同学"), Gbk(" 家庭 "), Gbk("家庭 ")}));
    // Index 2 is the padded " 家庭 " entry, yet its name comes out trimmed and its total is 4:
    // pictures 1, 3, 4 and 5 all match once trimmed.
    composer.choose(2);
    EXPECT_EQ(composer.stats().name, Gbk("家庭"));
    EXPECT_EQ(composer.stats().total, 4);
}

TEST(AlbumComposer, StatisticsCountOnlyPlaceholdersAsNotEntered) {
    AlbumLibrary lib;
    lib.addPic({"1", "家庭", "海边", "旅游", "北戴河", "2003年07月14日", "说明"}, false);
    lib.addPic({"2", "家庭"}, false); // every placeholder
    // Empty texts are not placeholders, so this picture counts as entered in every field, which
    // makes each enteredIn count 2 together with picture 1.
    lib.addPic({"3", "家庭", "", "", "", ""}, false);
    // Placeholders padded with blanks or a tab are trimmed before the comparison, so they still
    // count as not entered.
    lib.addPic({"4", "家庭", " 未输入 ", "\t未输入", "未输入 ", "0000年00月00日 "}, false);
    lib.addPic({"5", "同学", "毕业", "同学", "学校", "2001年06月30日", "说明"}, false);
    lib.writeCatalogues();
    const Library library = lib.library();
    AlbumComposer composer(library);
    composer.load();
    // Before any choose(), the statistics are those of the first album listed, so picture 5 is not
    // counted.
    const AlbumStats& s = composer.stats();
    EXPECT_EQ(s.total, 4);
    EXPECT_EQ(s.enteredIn("title"), 2);
    EXPECT_EQ(s.enteredIn("date"), 2);
    EXPECT_EQ(s.enteredIn("place"), 2);
    EXPECT_EQ(s.enteredIn("category"), 2);
    EXPECT_EQ(s.described, 1);
}

TEST(AlbumComposer, BrowsingWalksTheAlbumAndStopsAtBothEnds) {
    AlbumLibrary lib;
    for (const char* id : {"1", "2", "3", "4", "5"})
        lib.addPic({id, id[0] == '2' || id[0] == '4' ? "同学" : "家庭"}, false);
    lib.addPic({"6", "独张"}, false);
    lib.writeCatalogues();
    const Library library = lib.library();
    AlbumComposer composer(library);
    composer.load();

    // Pictures 1, 3 and 5 share an album, so browsing visits catalogue rows 0, 2 and 4, while
    // ordinal() counts their place within the album from 1.
    EXPECT_EQ(composer.shown(), 0);
    EXPECT_EQ(composer.ordinal(), 1);
    EXPECT_FALSE(composer.canPrevious());
    EXPECT_FALSE(composer.previous());
    EXPECT_TRUE(composer.next());
    EXPECT_EQ(composer.shown(), 2);
    EXPECT_TRUE(composer.next());
    EXPECT_EQ(composer.shown(), 4);
    EXPECT_EQ(composer.ordinal(), 3);
    EXPECT_FALSE(composer.canNext());
    EXPECT_FALSE(composer.next());
    EXPECT_EQ(composer.shown(), 4) << "no wrap";
    EXPECT_TRUE(composer.previous());
    EXPECT_EQ(composer.shown(), 2);
    EXPECT_EQ(composer.ordinal(), 2);

    composer.choose(2); // the album of one picture
    EXPECT_EQ(composer.shown(), 5);
    EXPECT_EQ(composer.ordinal(), 1);
    EXPECT_FALSE(composer.canPrevious());
    EXPECT_FALSE(composer.canNext());
}

TEST(AlbumComposer, MusicStartsAllTickedAndOrdersTheTickedRows) {
    AlbumLibrary lib;
    lib.addPic({"1", "家庭"}, false);
    for (const char* f : {"a.mp3", "b.mp3", "c.mp3"})
        lib.addSong(TestMusic{f, f}, false);
    lib.writeCatalogues();
    const Library library = lib.library();
    AlbumComposer composer(library);
    // Two steps per picture and two per song: 2 × 1 + 2 × 3 = 8, and the last progress value
    // reported by load() reaches that maximum.
    EXPECT_EQ(composer.entryMaximum(), 2 * 1 + 2 * 3);
    std::vector<int> seen;
    composer.load([&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen.back(), 8);
    EXPECT_TRUE(composer.hasMusicCatalogue());
    EXPECT_EQ(composer.tickedCount(), 3);
    composer.setTicked(1, false);
    // Unticking a row that is already unticked changes nothing, so the count stays at 2.
    composer.setTicked(1, false);
    EXPECT_EQ(composer.tickedCount(), 2);
    const AlbumOrder order = composer.order(AlbumType::MusicCollection, "/x");
    // The order carries one tick byte per song, in catalogue order.
    EXPECT_EQ(order.ticked, (std::vector<char>{1, 0, 1}));
    EXPECT_EQ(order.album, Gbk("家庭"));
    composer.setAllTicked(false);
    EXPECT_EQ(composer.tickedCount(), 0);
}

TEST(AlbumComposer, CatalogueWithoutAWholeRecordIsRefused) {
    // An empty PicInfo and one of 120 bytes are both refused: load() throws AppError and leaves no
    // album listed.
    for (const int bytes : {0, 120}) {
        AlbumLibrary lib;
        WriteAll(lib.dir.file("PicInfo"), QByteArray(bytes, 'x'));
        const Library library = lib.library();
        AlbumComposer composer(library);
        EXPECT_THROW(composer.load(), AppError) << bytes;
        EXPECT_TRUE(composer.albums().isEmpty());
    }
}

} // namespace
