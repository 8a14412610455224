/*
 * Tests the fixed-size GBK text fields and the catalogue records built from them. TextField<N>
 * keeps at most N bytes with a length byte and zero padding, and ClampLengths caps damaged length
 * bytes at each field's capacity. The GBK helpers convert, cut and trim text, and OneLine makes a
 * single shown line. bytesOf exposes a record's raw memory, so field offsets and sizes are checked
 * byte by byte.
 */
#include "store/albumrecords.h"
#include "store/records.h"
#include "store/textfield.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Converts UTF-8 source literals to GBK, so expectations are byte strings like the stored ones.
QByteArray gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

// Copies the record's raw memory; the asserted sizes of 121 and 113 show the fields are packed
// with no gaps.
template <class Rec> QByteArray bytesOf(const Rec& r) {
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST(TextField, StoresCutsAtCapacityAndPadsWithZeros) {
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray kept;
    };
    const QByteArray tenChinese = gbk("一二三四五六七八九十");
    const Case cases[] = {
        {"empty", "", ""},
        {"exactly 20 bytes", QByteArray(20, 'a'), QByteArray(20, 'a')},
        {"21 bytes lose the last", QByteArray(20, 'a') + 'b', QByteArray(20, 'a')},
        {"cut inside a Chinese character", "A" + tenChinese, "A" + tenChinese.left(19)},
    };
    for (const Case& c : cases) {
        TextField<20> field;
        // Fills the buffer with 0x55 first, so the check below proves that set zeroes every byte
        // after the text.
        std::memset(field.bytes, 0x55, sizeof field.bytes);
        field.set(c.text);
        // "A" plus ten two-byte characters is 21 bytes. The field keeps 20: A, nine characters and
        // the first byte of the tenth, so TextField does not cut at a whole character, unlike
        // CutGbk.
        EXPECT_EQ(field.length, c.kept.size()) << c.name;
        EXPECT_EQ(field.text(), c.kept) << c.name;
        EXPECT_EQ(QByteArray(field.bytes + c.kept.size(), 20 - c.kept.size()),
                  QByteArray(20 - c.kept.size(), '\0'))
            << c.name;
    }
}

TEST(TextField, CutInsideChineseKeepsTheLoneFirstByte) {
    TextField<20> field;
    field.set("A" + gbk("一二三四五六七八九十"));
    EXPECT_EQ(static_cast<unsigned char>(field.bytes[19]),
              static_cast<unsigned char>(gbk("十")[0]));
}

TEST(TextField, DamagedLengthByteReadsAsCapacity) {
    TPicInfoRec rec;
    rec.tm.set("title");
    // A length of 200 cannot fit a 20-byte field. ClampLengths must bring it down to 20, so text()
    // reads the whole buffer, which still starts with "title".
    rec.tm.length = 200;
    ClampLengths(rec);
    EXPECT_EQ(rec.tm.length, 20);
    EXPECT_EQ(rec.tm.text().left(5), QByteArray("title"));
}

// Every length byte of every record, and nothing else, is clamped: a record
// filled with 0xFF keeps every byte but its length bytes, which read as their
// fields' capacities.
template <class Rec> QByteArray clampedFromAllOnes() {
    Rec rec;
    // Every byte becomes 0xFF, so every length byte reads 255 before clamping.
    std::memset(static_cast<void*>(&rec), 0xFF, sizeof rec);
    ClampLengths(rec);
    return bytesOf(rec);
}

TEST(TextField, ClampLengthsReachesEveryTextOfEveryRecord) {
    struct Case {
        const char* record;
        QByteArray clamped;
        std::vector<std::pair<int, int>> lengths; // offset and capacity of each text
    };
    const Case cases[] = {
        {"TPicInfoRec",
         clampedFromAllOnes<TPicInfoRec>(),
         {{0, 20}, {21, 20}, {42, 14}, {57, 20}, {78, 20}, {100, 20}}},
        {"TMusicInfoRec",
         clampedFromAllOnes<TMusicInfoRec>(),
         {{0, 30}, {31, 8}, {40, 20}, {61, 10}, {72, 6}, {79, 12}, {92, 20}}},
        {"TAlbumPicRec",
         clampedFromAllOnes<TAlbumPicRec>(),
         {{0, 20}, {21, 14}, {36, 20}, {57, 20}, {79, 10}}},
        {"TAlbumPicLiteRec", clampedFromAllOnes<TAlbumPicLiteRec>(), {{0, 20}, {21, 10}}},
        {"TAlbumMusicRec",
         clampedFromAllOnes<TAlbumMusicRec>(),
         {{0, 30}, {31, 8}, {40, 20}, {61, 10}, {72, 6}, {79, 12}, {92, 10}}},
    };
    for (const Case& c : cases) {
        // Expected is all 0xFF with each length byte set to its capacity; e.g. byte 42 of
        // TPicInfoRec becomes 14, while byte 99, which is no length, must stay 0xFF.
        QByteArray expected(c.clamped.size(), '\xFF');
        for (const auto& [offset, capacity] : c.lengths)
            expected[offset] = char(capacity);
        // Comparing hex with spaces makes a failure show which byte differs.
        EXPECT_EQ(c.clamped.toHex(' '), expected.toHex(' ')) << c.record;
    }
}

// Texts from outside (a music file's tags) lose only the characters GBK has no
// code for; the rest, "€" and "é" included, keep their GBK bytes.
TEST(ToGbkDropping, LeavesOutOnlyWhatGbkCannotHold) {
    struct Case {
        QString text;
        QByteArray gbk;
        bool dropped;
    };
    const Case cases[] = {
        {"plain ASCII ?", "plain ASCII ?", false},
        {QString::fromUtf8("春天来了"), gbk("春天来了"), false},
        {QString::fromUtf8("Café €5"), gbk("Café €5"), false},
        {QString::fromUtf8("春😀天"), gbk("春天"), true},      // outside the BMP
        {QString::fromUtf8("한국 歌手"), gbk(" 歌手"), true}, // Hangul
        {QString::fromUtf8("ก"), "", true},                   // Thai
        {QString(QChar(0xD800)) + "x", "x", true},            // a lone surrogate
    };
    for (const Case& c : cases) {
        // The flag starts opposite to the expected value, so the call must set it either way
        // rather than leave it alone.
        bool dropped = !c.dropped;
        EXPECT_EQ(ToGbkDropping(c.text, &dropped), c.gbk) << c.text.toStdString();
        EXPECT_EQ(dropped, c.dropped) << c.text.toStdString();
    }
}

TEST(CutGbk, NeverEndsInsideATwoByteCharacter) {
    const QByteArray chinese = gbk("一二三");
    struct Case {
        QByteArray text;
        int bytes;
        QByteArray kept;
    };
    // GBK Chinese characters take two bytes. For "A" plus three characters, a cut at 6 keeps A and
    // two characters (5 bytes), because byte 6 would be the first half of the third.
    const Case cases[] = {
        {chinese, 6, chinese},
        {chinese, 5, gbk("一二")},
        {"A" + chinese, 6, "A" + gbk("一二")},
        {"A" + chinese, 7, "A" + chinese},
        {"AB", 1, "A"},
        {chinese, 1, ""},
        {"", 4, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutGbk(c.text, c.bytes), c.kept) << c.bytes;
}

// A name read from a file that anyone may have written, shown as a title.
TEST(OneLine, LeavesOutControlsKeepsOneBlankAndCutsAtAWholeCharacter) {
    // A character outside the BMP takes two UTF-16 units; the cut case with a count of 2 shows
    // OneLine counts characters and keeps the pair whole.
    const QString face = QString::fromUcs4(U"\U0001F600", 1); // two UTF-16 units
    struct Case {
        const char* name;
        QString text;
        int characters;
        QString line;
    };
    // Controls, line and paragraph separators, direction overrides, zero-width space and lone
    // surrogates are left out. Runs of blanks become one and ends are trimmed, so a cut of 3 on
    // "ab cd" leaves "ab" with no trailing blank. ESC is dropped but the "[2J" after it stays.
    const Case cases[] = {
        {"plain", QStringLiteral("外婆家"), 40, QStringLiteral("外婆家")},
        {"controls", QStringLiteral("外\x01婆\x1b[2J家\x7f"), 40, QStringLiteral("外婆[2J家")},
        {"breaks and tabs", QStringLiteral("\n 外婆\r\n\t 家 \u2028"), 40,
         QStringLiteral("外婆 家")},
        {"direction overrides", QStringLiteral("外婆\u202e家\u200b"), 40, QStringLiteral("外婆家")},
        {"lone surrogate", QStringLiteral("外") + QChar(0xD800) + QStringLiteral("婆"), 40,
         QStringLiteral("外婆")},
        {"cut", QStringLiteral("一二三四五"), 3, QStringLiteral("一二三")},
        {"cut keeps a pair whole", QStringLiteral("一") + face + face, 2,
         QStringLiteral("一") + face},
        {"no blank at the cut", QStringLiteral("ab cd"), 3, QStringLiteral("ab")},
        {"nothing left", QStringLiteral("\x01 \t"), 40, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneLine(c.text, c.characters), c.line) << c.name;
}

TEST(TrimText, RemovesCodesUpTo32AtBothEndsOnly) {
    // The length is given, so all 12 bytes are kept; the blank inside "a b" survives because only
    // the ends are trimmed.
    EXPECT_EQ(TrimText(QByteArray("\x01 \t a b \r\n\x1f ", 12)), QByteArray("a b"));
    // Zero bytes are codes up to 32, so two of them trim to nothing.
    EXPECT_EQ(TrimText(QByteArray("\0\0", 2)), QByteArray());
    const QByteArray chinese = gbk(" 像册 ");
    EXPECT_EQ(TrimText(chinese), gbk("像册"));
    // A text that trims to nothing gives the placeholder instead.
    EXPECT_EQ(TextOrPlaceholder("   ", Placeholder::pending()), gbk("待定"));
    EXPECT_EQ(TextOrPlaceholder(" x ", Placeholder::pending()), QByteArray("x"));
}

TEST(PicInfoRecord, FieldsLieAtTheirOffsets) {
    TPicInfoRec rec;
    rec.mc.set(gbk("家庭"));
    rec.tm.set(Placeholder::notEntered());
    rec.sj.set(gbk("2004年13月45日"));
    rec.dd.set("Beijing");
    rec.fl.set(QByteArray(21, 'c'));
    rec.hasSm = 1;
    rec.fileId.set("9D78224DD0");
    const QByteArray b = bytesOf(rec);
    ASSERT_EQ(b.size(), 121);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b.mid(1, 4), gbk("家庭"));
    EXPECT_EQ(b[21], 6);
    EXPECT_EQ(b.mid(22, 6), gbk("未输入"));
    EXPECT_EQ(b[42], 14); // unchecked date of 14 bytes
    EXPECT_EQ(b.mid(43, 14), gbk("2004年13月45日"));
    EXPECT_EQ(b[57], 7);
    EXPECT_EQ(b.mid(58, 7), QByteArray("Beijing"));
    // The 21-byte text set at offset 78 keeps 20, its capacity.
    EXPECT_EQ(b[78], 20);
    EXPECT_EQ(b[99], 1);
    EXPECT_EQ(b[100], 10);
    EXPECT_EQ(b.mid(101, 10), QByteArray("9D78224DD0"));
    // The ten-byte id leaves the other ten bytes of its 20-byte field zero.
    EXPECT_EQ(b.mid(111), QByteArray(10, '\0'));
}

TEST(MusicInfoRecord, FieldsLieAtTheirOffsetsAndCutAtTheirWidths) {
    TMusicInfoRec rec;
    rec.mc.set(Placeholder::notEntered());
    rec.fl.set(gbk("流行歌曲专辑"));
    rec.yc.set("singer");
    rec.fg.set(gbk("轻音乐"));
    rec.sj.set(Placeholder::noYear());
    rec.ly.set(gbk("港澳台地区"));
    rec.fileName.set("M9D78224DD0.mp3");
    const QByteArray b = bytesOf(rec);
    ASSERT_EQ(b.size(), 113);
    EXPECT_EQ(b[0], 6);
    EXPECT_EQ(b[31], 8);
    // The 8-byte field at 31 keeps the first four characters of a six-character GBK text, cutting
    // 12 bytes to 8.
    EXPECT_EQ(b.mid(32, 8), gbk("流行歌曲"));
    EXPECT_EQ(b[40], 6);
    EXPECT_EQ(b[61], 6);
    EXPECT_EQ(b[72], 6);
    EXPECT_EQ(b.mid(73, 6), gbk("0000年"));
    EXPECT_EQ(b[79], 10);
    EXPECT_EQ(b.mid(80, 10), gbk("港澳台地区"));
    // The last field is 20 bytes, but the name is 15, so its length byte is 15.
    EXPECT_EQ(b[92], 15);
    EXPECT_EQ(b.mid(93, 15), QByteArray("M9D78224DD0.mp3"));
}

} // namespace
