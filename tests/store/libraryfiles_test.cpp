/*
 * Tests the small file and text rules of the store: line-break normalisation of GBK text,
 * description files and their conversion to and from editable text, which names may become library
 * paths and how, copying and deleting files, choice lists, the masked year and date boxes, and
 * date checking. Most tests run a table of input and expected output through one function,
 * printing the input on failure.
 */
#include "common/programdir.h"
#include "store/choices.h"
#include "store/description.h"
#include "store/error.h"
#include "store/library.h"
#include "store/safefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

// Encodes a UTF-8 literal as GBK bytes, the encoding the description and name tests work in.
QByteArray gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

TEST(LineBreaks, EveryBreakBecomesCrLf) {
    struct Case {
        QByteArray in, out;
    };
    // Each lone CR and each lone LF becomes CRLF, and an existing CRLF is kept. For \n\r\r\n, the
    // LF, then the first CR (followed by CR, not LF), then the CRLF give three CRLF pairs.
    const Case cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n\r\r\n", "\r\n\r\n\r\n"},
        {"a\r", "a\r\n"},
        {gbk("第一行\n第二行"), gbk("第一行\r\n第二行")},
        // a lone lead byte before a break does not swallow it
        {QByteArray("\xB5\n", 2), QByteArray("\xB5\r\n", 3)},
        // a trail byte in the ASCII range is part of its character
        {gbk("乐") + "\n", gbk("乐") + "\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseLineBreaks(c.in), c.out) << c.in.toHex().toStdString();
}

TEST(DescriptionFile, RoundTripAndLoneLineFeed) {
    ProgramDir dir;
    const QString path = dir.file("w1");
    const QByteArray text = gbk("我们的家\r\n二〇〇四年");
    // Committing a staged description writes its bytes unchanged, so text already in CRLF form
    // comes back byte for byte.
    StageDescription(path, text).commit();
    EXPECT_EQ(ReadAll(path), text);
    EXPECT_EQ(ReadDescription(path), text);

    // ReadDescription normalises breaks as it reads, so a lone LF in the file comes back as CRLF.
    // A missing file is an AppError.
    WriteAll(path, "a\nb");
    EXPECT_EQ(ReadDescription(path), QByteArray("a\r\nb"));
    EXPECT_THROW(ReadDescription(dir.file("missing")), AppError);
}

// A text box holds a description with "\n" line ends. Kept for editing, a byte
// that is no GBK character comes back as the same byte; shown for reading, it
// is what the decoder makes of it.
TEST(DescriptionText, LinesEndInNewlinesAndOddBytesSurviveEditing) {
    const QByteArray file = gbk("第一行\r\n第二行");
    // Shown turns each CRLF into a single LF. Kept text converts back through DescriptionBytes to
    // the same bytes, CRLF included.
    EXPECT_EQ(DescriptionText(file, OddBytes::Shown), QString::fromUtf8("第一行\n第二行"));
    EXPECT_EQ(DescriptionBytes(DescriptionText(file, OddBytes::Kept)), file);
    const QByteArray odd = gbk("海边") + QByteArray("\x81\r\n\xFF", 4) + gbk("说明");
    EXPECT_EQ(DescriptionBytes(DescriptionText(odd, OddBytes::Kept)), odd);
    // Only the CRLF in the middle becomes a line end; the odd bytes around it add no break, and no
    // CR survives.
    EXPECT_EQ(DescriptionText(odd, OddBytes::Shown).count(QLatin1Char('\n')), 1);
    EXPECT_FALSE(DescriptionText(odd, OddBytes::Shown).contains(QLatin1Char('\r')));
}

TEST(LibraryNames, OnlyPlainFileNamesBecomePaths) {
    struct Case {
        QByteArray name;
        bool plain;
    };
    // The rejected names are the empty name, . and .., anything with / or \, a colon, and two dots
    // in a row even inside a longer name.
    const Case cases[] = {
        {"9D78224DD0", true}, {"M9D78224DD0.mp3", true},
        {"", false},          {".", false},
        {"..", false},        {"../PicInfo", false},
        {"a/b", false},       {"a\\b", false},
        {"/etc", false},      {"C:x", false},
        {"a..b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name.toStdString();

    Library lib(QStringLiteral("/x/prog"));
    // Picture names are trimmed and mapped into PicLib with prefix p and extension .jpg.
    // Thumbnails take prefix s, and descriptions take prefix w with no extension.
    EXPECT_EQ(lib.storedPicturePath(" 9D7 \0"), QStringLiteral("/x/prog/PicLib/p9D7.jpg"));
    EXPECT_EQ(lib.thumbnailPath("9D7"), QStringLiteral("/x/prog/PicLib/s9D7.jpg"));
    EXPECT_EQ(lib.descriptionPath("9D7"), QStringLiteral("/x/prog/PicLib/w9D7"));
    // Music names keep their own case and extension and lose the trailing space.
    EXPECT_EQ(lib.musicFilePath("M1.MP3 "), QStringLiteral("/x/prog/MusicLib/M1.MP3"));
    // A name that is not plain after trimming, including one that is all spaces, throws instead of
    // giving a path.
    EXPECT_THROW(lib.storedPicturePath("/../../etc/passwd"), AppError);
    EXPECT_THROW(lib.musicFilePath("../PicInfo"), AppError);
    EXPECT_THROW(lib.descriptionPath("   "), AppError);
    // Names GBK cannot decode without loss: both would name PicLib/pAB.jpg.
    EXPECT_EQ(lib.storedPicturePath("AB"), QStringLiteral("/x/prog/PicLib/pAB.jpg"));
    for (const QByteArray& twin : {QByteArray("AB\x81"), QByteArray("AB\xFE")})
        EXPECT_THROW(lib.storedPicturePath(twin), AppError) << twin.toHex().toStdString();
    // A GBK name that decodes cleanly becomes the same characters in the path.
    EXPECT_EQ(lib.storedPicturePath(ToGbk(QStringLiteral("春游"))),
              QStringLiteral("/x/prog/PicLib/p春游.jpg"));
}

TEST(LibraryFiles, CopyReplacesAndDeleteClearsReadOnly) {
    ProgramDir dir;
    WriteAll(dir.file("src"), "new");
    WriteAll(dir.file("dst"), "old content");
    // The destination is read-only, yet CopyFileReplacing still replaces it.
    QFile::setPermissions(dir.file("dst"), QFile::ReadOwner);
    CopyFileReplacing(dir.file("src"), dir.file("dst"));
    EXPECT_EQ(ReadAll(dir.file("dst")), QByteArray("new"));
    try {
        CopyFileReplacing(dir.file("absent"), dir.file("dst2"));
        ADD_FAILURE() << "copied a missing file";
    } catch (const AppError& e) {
        // The failure text includes the system's own message for a missing file, and no
        // destination is created.
        EXPECT_TRUE(e.text().contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
            << e.text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.file("dst2")));

    // DeleteFileQuietly removes a read-only file, and it does nothing when the file is already
    // gone.
    QFile::setPermissions(dir.file("dst"), QFile::ReadOwner | QFile::ReadUser);
    DeleteFileQuietly(dir.file("dst"));
    EXPECT_FALSE(QFile::exists(dir.file("dst")));
    DeleteFileQuietly(dir.file("dst")); // already gone: nothing happens
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"src"}); // no temporaries
}

TEST(ChoiceList, FixedEntriesThenDistinctTrimmedValues) {
    // The fixed entry comes first. Added values are trimmed, and duplicates are dropped, including
    // one equal to the fixed entry, with first-seen order kept. The comparison is case-sensitive,
    // so a and A both stay.
    ChoiceList list({gbk("待定")});
    for (const QByteArray& v :
         {gbk("家庭 "), gbk("待定"), gbk("家庭"), gbk(" 旅游"), QByteArray("a"), QByteArray("A")})
        list.add(v);
    EXPECT_EQ(list.items(), (QList<QByteArray>{gbk("待定"), gbk("家庭"), gbk("旅游"), "a", "A"}));
}

TEST(MaskedBoxes, BlankDigitPositionsReadAsZero) {
    // Each blank digit position reads as 0, so "  9 " becomes 0090, and an empty box gives all
    // zeros.
    EXPECT_EQ(NormaliseYearText(QStringLiteral("  9 年")), QStringLiteral("0090年"));
    EXPECT_EQ(NormaliseYearText(QStringLiteral("1998年")), QStringLiteral("1998年"));
    EXPECT_EQ(NormaliseYearText(QString()), QStringLiteral("0000年"));
    EXPECT_EQ(NormaliseDateText(QStringLiteral("2004年  月  日")),
              QStringLiteral("2004年00月00日"));
    // The blank after 4 is a position of its own, so "4 " reads 40. An out-of-range month such as
    // 13 is kept as typed.
    EXPECT_EQ(NormaliseDateText(QStringLiteral("2004年13月4 日")),
              QStringLiteral("2004年13月40日"));
}

// 00 is a part not known; every other month and day must be on the calendar.
TEST(DateProblem, OnlyDaysTheCalendarHasPass) {
    // An empty problem means the text is accepted as a date; otherwise the whole message is
    // compared. Year 0000 allows 29 February and month 00 allows day 31. 1900 fails and 2000
    // passes, following the century rule of leap years. Text not exactly in the masked form is a
    // format problem, including a one-digit month or full-width digits.
    const struct {
        const char* date;
        const char* problem; // empty: a date
    } cases[] = {
        {"0000年00月00日", ""},
        {"2024年12月31日", ""},
        {"2024年02月29日", ""},
        {"2000年02月29日", ""},
        {"2024年00月31日", ""},
        {"0000年02月29日", ""},
        {"0000年00月31日", ""},
        {"2024年12月00日", ""},
        {"2023年02月29日", "没有“2023年02月29日”这一天：2023年02月只有 28 天。"},
        {"1900年02月29日", "没有“1900年02月29日”这一天：1900年02月只有 28 天。"},
        {"2024年04月31日", "没有“2024年04月31日”这一天：2024年04月只有 30 天。"},
        {"2024年13月45日", "没有“2024年13月45日”这一天：月份是 01 到 12，不知道时写 00。"},
        {"0000年13月00日", "没有“0000年13月00日”这一天：月份是 01 到 12，不知道时写 00。"},
        {"2024年00月32日", "没有“2024年00月32日”这一天：日是 01 到 31，不知道时写 00。"},
        {"0000年02月30日", "没有“0000年02月30日”这一天：02月最多 29 天。"},
        {"0000年04月31日", "没有“0000年04月31日”这一天：04月最多 30 天。"},
        {"2024-01-01", "“2024-01-01”不是日期：日期写作“0000年00月00日”，不知道的部分写 00。"},
        {"2024年1月01日", "“2024年1月01日”不是日期：日期写作“0000年00月00日”，不知道的部分写 00。"},
        {"２０２４年01月01日",
         "“２０２４年01月01日”不是日期：日期写作“0000年00月00日”，不知道的部分写 00。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateProblem(QString::fromUtf8(c.date)), QString::fromUtf8(c.problem)) << c.date;
}

} // namespace
