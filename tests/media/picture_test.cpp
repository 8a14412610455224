/*
 * Tests the picture side of the library: library ids made from a settable clock, the box-fitting
 * rules, and the 80x60 thumbnail with its black bands. The sampling decoder is checked pixel for
 * pixel against a full decode across many JPEG kinds, whole and truncated. The PictureFiles
 * fixture gives each test a temporary folder and writers for generated JPEGs. Later tests cover
 * broken and missing files, which must throw AppError and leave nothing behind. They also cover
 * orientation marks, the Exif date, and how StorePicture scales a picture into a size class or
 * copies a JPEG that fits byte for byte.
 */
#include "common/jpegfixtures.h"
#include "common/samples.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"
#include "store/library.h"
#include "store/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Where two equally sized images first differ, or "" when they are identical.
std::string FirstDifference(const QImage& a, const QImage& b) {
    // A mismatched size or format is reported at once, before any line is read.
    if (a.size() != b.size() || a.format() != b.format())
        return "size or format differs";
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        // Each line is compared up to width times three bytes, which covers every pixel of a
        // three-byte format such as RGB888; padding past that never counts. x / 3 turns the byte
        // offset into a pixel column.
        for (int x = 0; x < a.width() * 3; ++x)
            if (pa[x] != pb[x])
                return "pixel (" + std::to_string(x / 3) + ", " + std::to_string(y) + ")";
    }
    // An empty string means the two images are identical, so callers can compare against "" and
    // still see the first differing pixel when a check fails.
    return "";
}

// Gives the brightest of a pixel's three channels, which tells the grey picture (128 before JPEG)
// apart from the black bands. Like FirstDifference, it reads three bytes per pixel.
int MaxChannel(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + 3 * x;
    return std::max({p[0], p[1], p[2]});
}

class PictureFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A failed write is recorded as a test failure, but the path is still returned.
    QString writeJpeg(const QString& name, const JpegFixture& fixture) const {
        const QString file = path(name);
        EXPECT_TRUE(WriteBytes(file, MakeJpeg(fixture)));
        return file;
    }

    // A plain grey JPEG: after a lossy round trip it still stands far apart from black.
    QString writeGrey(const QString& name, int w, int h) const {
        QImage grey(w, h, QImage::Format_RGB888);
        grey.fill(QColor(128, 128, 128));
        const QString file = path(name);
        // The picture is encoded with the program's own encoder and written with its own file
        // writer, not built by a fixture.
        WriteFileWhole(file, EncodeJpeg(grey, file), Durability::Cached);
        return file;
    }

    // A QTemporaryDir removes itself and its files by default when the fixture is destroyed, so
    // each test starts with a fresh folder.
    QTemporaryDir dir_;
};

} // namespace

// --- Library ids -----------------------------------------------------------

TEST(LibraryId, IsHexOfDateTimeAndIndex) {
    // Index 10 on the same second turns the last hex digit from 0 to A, so the index shows in the
    // low digits of the id.
    struct Case {
        QDateTime now;
        int index;
        const char* id;
    } cases[] = {
        {QDateTime(QDate(2004, 3, 12), QTime(14, 5, 9)), 0, "9D78224DD0"},
        {QDateTime(QDate(2004, 3, 12), QTime(14, 5, 9)), 10, "9D78224DDA"},
        {QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0)), 0, "277500"},
    };
    for (const Case& c : cases) {
        // Swaps in a clock that returns the case's time, so each id depends only on its case.
        SetLibraryIdClock([&c] { return c.now; });
        EXPECT_EQ(MakeLibraryId(c.index), QLatin1String(c.id)) << c.id;
    }
    // Restores the system clock. The lambda installed above refers to a case of this loop, and
    // later tests must not get a fixed time.
    SetLibraryIdClock({});
}

// With the system clock, indices 1 and 2 must still give different ids, made only of upper-case
// hex digits.
TEST(LibraryId, SystemClockGivesDistinctIdsPerIndex) {
    SetLibraryIdClock({});
    const QString first = MakeLibraryId(1);
    const QString second = MakeLibraryId(2);
    EXPECT_NE(first, second);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(first).hasMatch());
}

// --- Fitting into a box ----------------------------------------------------

// One rule for the previews and the viewers: the viewers never enlarge a
// picture and keep a pixel of the thinnest.
TEST(FitBox, KeepsProportions) {
    // FitToBox scales the size to meet the box, rounding down. ShrinkToBox never enlarges and
    // keeps at least one pixel. For example, 1024x768 into 231x173 is bound by the height:
    // 1024·173/768 ≈ 230.7, which gives 230. For 40000x10 into 400x300 the height comes to 0.1: 0
    // when fitted, 1 when shrunk. A 0x0 box fits every size to nothing but shrinks none.
    struct Case {
        QSize size, box, fitted, shrunk;
    } cases[] = {
        {{800, 600}, {164, 123}, {164, 123}, {164, 123}},
        {{600, 800}, {164, 123}, {92, 123}, {92, 123}},
        {{3000, 1000}, {164, 123}, {164, 54}, {164, 54}},
        {{1024, 768}, {231, 173}, {230, 173}, {230, 173}},
        {{40000, 30000}, {60000, 45000}, {60000, 45000}, {40000, 30000}}, // beyond 32 bits
        {{4001, 3000}, {400, 300}, {400, 299}, {400, 299}},               // the height rounded down
        {{100, 50}, {400, 300}, {400, 200}, {100, 50}},
        {{40000, 10}, {400, 300}, {400, 0}, {400, 1}},
        {{0, 0}, {400, 300}, {0, 0}, {0, 0}},
        {{800, 600}, {0, 0}, {0, 0}, {800, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitToBox(c.size, c.box), c.fitted) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(ShrinkToBox(c.size, c.box), c.shrunk) << c.size.width() << "x" << c.size.height();
    }
}

// --- Thumbnail geometry and files -----------------------------------------

TEST(ThumbnailGeometry, PlacesScaledPictureInTheMiddle) {
    // PlaceThumbnail fits the picture into an 80x60 box, enlarging it if needed, and centres it
    // with the spare space halved and rounded down. So 600x800 becomes 45x60 at x = (80 − 45) / 2
    // = 17, and 1000x5 becomes 80x1 at y = 29, with no side reaching 0.
    struct Case {
        int w, h, width, height, x, y;
    } cases[] = {
        {800, 600, 80, 60, 0, 0},  {600, 800, 45, 60, 17, 0}, {1000, 300, 80, 24, 0, 18},
        {100, 100, 60, 60, 10, 0}, {1000, 5, 80, 1, 0, 29},   {5, 1000, 1, 60, 39, 0},
    };
    for (const Case& c : cases) {
        const ThumbnailPlace p = PlaceThumbnail(c.w, c.h);
        EXPECT_EQ(p.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.height) << c.w << "x" << c.h;
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
    }
}

TEST_F(PictureFiles, ThumbnailHasBlackBandsAroundThePicture) {
    struct Case {
        int w, h, ox, oy, a, b;
    } cases[] = {
        {800, 600, 0, 0, 80, 60},
        {600, 800, 17, 0, 45, 60},
        {1000, 300, 0, 18, 80, 24},
        {100, 100, 10, 0, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const QString source = writeGrey(QStringLiteral("grey.jpg"), c.w, c.h);
        const QString target = path(QStringLiteral("s.jpg"));
        MakeThumbnail(source, target);
        const QImage thumb = DecodeJpeg(target);
        ASSERT_EQ(thumb.size(), QSize(80, 60));
        // Pixels on the picture's own edges must stay grey (above 100) and those just outside it
        // black (below 40). So the picture fills exactly the place PlaceThumbnail gives, with no
        // gap or overlap at the bands.
        const int midX = c.ox + c.a / 2, midY = c.oy + c.b / 2;
        EXPECT_GT(MaxChannel(thumb, c.ox, midY), 100);
        EXPECT_GT(MaxChannel(thumb, c.ox + c.a - 1, midY), 100);
        EXPECT_GT(MaxChannel(thumb, midX, c.oy), 100);
        EXPECT_GT(MaxChannel(thumb, midX, c.oy + c.b - 1), 100);
        if (c.ox > 0) {
            EXPECT_LT(MaxChannel(thumb, c.ox - 1, midY), 40);
            EXPECT_LT(MaxChannel(thumb, 0, midY), 40);
            EXPECT_LT(MaxChannel(thumb, c.ox + c.a, midY), 40);
        }
        if (c.oy > 0) {
            EXPECT_LT(MaxChannel(thumb, midX, c.oy - 1), 40);
            EXPECT_LT(MaxChannel(thumb, midX, c.oy + c.b), 40);
        }
    }
}

// Sources of 1000x5, 5x1000 and 1x1, which become one pixel thin or are enlarged, must still give
// a full 80x60 thumbnail stored in a single scan.
TEST_F(PictureFiles, ExtremeProportionsStillGiveAValidThumbnail) {
    for (const QSize size : {QSize(1000, 5), QSize(5, 1000), QSize(1, 1)}) {
        const QString source =
            writeJpeg(QStringLiteral("thin.jpg"), {.width = size.width(), .height = size.height()});
        const QString target = path(QStringLiteral("s.jpg"));
        MakeThumbnail(source, target);
        EXPECT_EQ(DecodeJpeg(target).size(), QSize(80, 60)) << size.width() << "x" << size.height();
        EXPECT_FALSE(HasMultipleScans(ReadBytes(target)));
    }
}

// --- The sampling thumbnail equals the one from a full decode ---------------

namespace {

struct KindCase {
    const char* name;
    JpegFixture fixture;
    // keep below 1 cuts the generated bytes to that share, giving a file whose data stop partway
    // through.
    double keep = 1.0; // share of the file kept; below 1 it is truncated
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray Bytes(const KindCase& c) {
    const QByteArray whole = MakeJpeg(c.fixture);
    return c.keep < 1.0 ? Truncated(whole, c.keep) : whole;
}

using L = JpegLayout;

// Covers each subsampling layout, grey, Adobe CMYK and YCCK, progressive scans, restart markers,
// extreme proportions, and truncation at several points. Every decoding path that the fixtures can
// produce is checked by both sampling tests.
const KindCase kKinds[] = {
    {"420 baseline", {.width = 640, .height = 480}},
    {"420 tall odd", {.width = 333, .height = 1001, .seed = 2}},
    {"420 wide", {.width = 1200, .height = 90}},
    {"420 17x9", {.width = 17, .height = 9}},
    {"420 3x5", {.width = 3, .height = 5}},
    {"420 1x1", {.width = 1, .height = 1}},
    {"420 1x300", {.width = 1, .height = 300}},
    {"420 300x1", {.width = 300, .height = 1}},
    {"420 high", {.width = 40, .height = 3001, .noise = 20}},
    // Too narrow for fancy upsampling: libjpeg upsamples without context rows.
    {"420 4x300", {.width = 4, .height = 300}},
    {"420 2x333 restart", {.width = 2, .height = 333, .restartRows = 1}},
    {"progressive 420 3x400", {.width = 3, .height = 400, .progressive = true}},
    {"422", {.width = 641, .height = 479, .layout = L::Yuv422}},
    {"422 tall", {.width = 100, .height = 700, .layout = L::Yuv422}},
    {"444", {.width = 500, .height = 375, .layout = L::Yuv444}},
    {"444 tall", {.width = 64, .height = 900, .layout = L::Yuv444}},
    {"gray", {.width = 640, .height = 480, .layout = L::Gray}},
    {"gray tall", {.width = 7, .height = 1000, .layout = L::Gray}},
    {"cmyk", {.width = 320, .height = 240, .layout = L::AdobeCmyk}},
    {"cmyk tall", {.width = 50, .height = 600, .layout = L::AdobeCmyk}},
    {"ycck", {.width = 321, .height = 241, .layout = L::AdobeYcck}},
    {"progressive 420", {.width = 640, .height = 480, .progressive = true}},
    {"progressive 420 tall", {.width = 150, .height = 1300, .progressive = true}},
    {"progressive 422", {.width = 211, .height = 650, .layout = L::Yuv422, .progressive = true}},
    {"progressive gray", {.width = 90, .height = 500, .layout = L::Gray, .progressive = true}},
    {"progressive ycck",
     {.width = 128, .height = 512, .layout = L::AdobeYcck, .progressive = true}},
    {"restart 420 every row", {.width = 640, .height = 480, .restartRows = 1}},
    {"restart 422 tall", {.width = 300, .height = 900, .layout = L::Yuv422, .restartRows = 2}},
    {"restart progressive", {.width = 400, .height = 700, .progressive = true, .restartRows = 1}},
    {"truncated 420", {.width = 640, .height = 480}, 0.5},
    {"truncated 420 tall", {.width = 300, .height = 1000}, 0.3},
    {"truncated progressive", {.width = 640, .height = 480, .progressive = true}, 0.6},
    {"truncated progressive early", {.width = 640, .height = 480, .progressive = true}, 0.1},
    {"truncated cmyk", {.width = 320, .height = 480, .layout = L::AdobeCmyk}, 0.5},
    {"truncated restart", {.width = 500, .height = 800, .restartRows = 1}, 0.4},
};

} // namespace

class ThumbnailKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ThumbnailKinds, SamplingDecodeEqualsFullDecode) {
    const KindCase& c = GetParam();
    const QByteArray bytes = Bytes(c);
    const QImage full = DecodeJpeg(bytes, QString::fromLatin1(c.name));
    // Even truncated cases must decode to their declared size, so both comparisons below cover
    // whole pictures.
    ASSERT_EQ(full.size(), QSize(c.fixture.width, c.fixture.height));

    // The thumbnail sampled straight from the bytes must equal, byte for byte, the one built from
    // the full decode.
    EXPECT_EQ(FirstDifference(ThumbnailImage(bytes), ThumbnailFromPicture(full)), "");

    // Denser sampling, as stored pictures use, skips a few rows at a time.
    const int w = full.width(), h = full.height();
    for (int step : {2, 3, 5, 9, 16, 17, 33}) {
        // a keeps a third of the width and b is the height divided by step, neither below 1. So
        // 640x480 at step 16 samples 213x30, and a 1x1 picture samples 1x1.
        const int a = std::max(1, w / 3), b = std::max(1, h / step);
        // Each step gets a fresh reader, and its name is left empty because no file is involved.
        JpegReader reader(bytes, QString());
        EXPECT_EQ(FirstDifference(SampleJpeg(reader, a, b), ScaleNearest(full, a, b)), "")
            << "every " << step << " rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThumbnailKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& test) {
                             // gtest test names may hold only letters, digits and underscores, so
                             // every other character becomes an underscore: "420 17x9" is reported
                             // as 420_17x9. The cast to unsigned char keeps isalnum from ever
                             // seeing a negative value.
                             std::string name = test.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(PictureFiles, StreamedFileDecodesLikeBytesInMemory) {
    for (const char* kind :
         {"420 tall odd", "progressive 420 tall", "truncated 420 tall", "truncated progressive"}) {
        // Each name listed must match an entry in kKinds exactly, because the result of find_if is
        // dereferenced directly.
        const KindCase& c = *std::find_if(std::begin(kKinds), std::end(kKinds),
                                          [&](const KindCase& k) { return !strcmp(k.name, kind); });
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Bytes(c);
        const QString file = path(QStringLiteral("k.jpg"));
        ASSERT_TRUE(WriteBytes(file, bytes));
        // Reading from a file, whole or truncated, must give the same thumbnail and the same full
        // decode as the bytes held in memory.
        EXPECT_EQ(FirstDifference(ThumbnailImageOfFile(file), ThumbnailImage(bytes)), "");
        EXPECT_EQ(FirstDifference(DecodeJpeg(file), DecodeJpeg(bytes, file)), "");
    }
}

TEST_F(PictureFiles, BrokenInputFailsCleanlyAndWritesNothing) {
    const QByteArray jpeg = MakeJpeg({.width = 320, .height = 240});
    // The broken inputs are plain text, nothing at all, a JPEG cut inside its header, and JPEG
    // markers followed by filler bytes.
    const QByteArray inputs[] = {
        QByteArray("this is a text file, not a picture"),
        QByteArray(),
        jpeg.left(300), // cut inside the header
        QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, '\x7F'),
    };
    for (const QByteArray& input : inputs) {
        const QString source = path(QStringLiteral("broken.jpg"));
        ASSERT_TRUE(WriteBytes(source, input));
        // Size classes 0 and 2 must both throw and leave no target file.
        for (int sizeClass : {0, 2}) {
            const QString target = path(QStringLiteral("p.jpg"));
            EXPECT_THROW(StorePicture(source, target, sizeClass), AppError);
            EXPECT_FALSE(QFile::exists(target));
        }
        EXPECT_THROW(MakeThumbnail(source, path(QStringLiteral("s.jpg"))), AppError);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("s.jpg"))));
        EXPECT_THROW(ThumbnailImage(input), AppError);
        EXPECT_THROW(LoadPicture(source, {164, 123}), AppError);
    }
    // Only the source remains, so no temporary file from a failed store or thumbnail is left in
    // the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"broken.jpg"});
}

TEST_F(PictureFiles, ErrorsNameTheFileAndLibjpegsReason) {
    const QString source = path(QStringLiteral("notjpeg.jpg"));
    ASSERT_TRUE(WriteBytes(source, "plain text"));
    try {
        MakeThumbnail(source, path(QStringLiteral("s.jpg")));
        FAIL() << "no error";
    } catch (const AppError& e) {
        // The message must hold the path with native separators, as the user sees it, along with
        // libjpeg's own reason.
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(source))) << e.what();
        EXPECT_TRUE(e.text().contains(QLatin1String("Not a JPEG file"))) << e.what();
    }
}

// --- Orientation marks -----------------------------------------------------

// Qt's own reader turning the file by its mark: what the viewers show.
QImage AsQtShowsIt(const QString& path) {
    // Auto-transform applies the file's orientation mark, so the result is the reference picture
    // the way the viewers show it.
    QImageReader qt(path);
    qt.setAutoTransform(true);
    return qt.read();
}

// Every mark, in both byte orders: the thumbnail, the preview and the size
// caption show the picture as the viewers do.
TEST_F(PictureFiles, ThumbnailPreviewAndSizeAreUprightByEveryOrientationMark) {
    const QString source = path(QStringLiteral("phone.jpg"));
    const QString thumbFile = path(QStringLiteral("s.jpg"));
    for (const bool intel : {false, true}) {
        // Marks 1 to 8 are each tried in Motorola and Intel byte order. Every view is compared
        // through Quarters against what Qt shows.
        for (quint8 orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << "orientation " << int(orientation)
                                            << (intel ? ", Intel" : ", Motorola"));
            ASSERT_TRUE(WriteBytes(source, WithOrientation(QuartersJpeg(), orientation, intel)));
            const QImage shown = AsQtShowsIt(source);
            const std::string quarters = Quarters(shown).toStdString();

            MakeThumbnail(source, thumbFile);
            const QImage thumb = DecodeJpeg(thumbFile);
            // The thumbnail is cropped to where PlaceThumbnail puts the upright picture. For marks
            // that turn the picture on its side, the shown width and height are swapped.
            const ThumbnailPlace place = PlaceThumbnail(shown.width(), shown.height());
            EXPECT_EQ(
                Quarters(thumb.copy(place.x, place.y, place.width, place.height)).toStdString(),
                quarters);
            if (place.x > 0) {
                EXPECT_LT(MaxChannel(thumb, place.x - 2, 30), 40) << "a black band";
            }

            // A 48x48 preview must still report the full upright size, and ReadPictureSize must
            // agree with it.
            const PreviewPicture preview = LoadPicture(source, {48, 48});
            EXPECT_EQ(preview.size, shown.size());
            EXPECT_EQ(Quarters(preview.image).toStdString(), quarters);
            EXPECT_EQ(ReadPictureSize(source), shown.size());
        }
    }
}

// A scaled copy loses the Exif block, so its pixels are turned; a copy kept
// byte for byte keeps its mark.
TEST_F(PictureFiles, TurnedPhotoIsStoredUprightWhenScaled) {
    const QString source = path(QStringLiteral("phone.jpg"));
    // A 960x640 picture with mark 6 is shown as 640x960. Class 1 fits that into 240 rows as
    // 160x240 with its pixels turned upright, while class 0 copies the file with its mark.
    ASSERT_TRUE(WriteBytes(source, WithOrientation(QuartersJpeg(960, 640), 6)));
    const std::string quarters = Quarters(AsQtShowsIt(source)).toStdString();
    ASSERT_EQ(quarters, "BRYG");
    const QString target = path(QStringLiteral("p.jpg"));
    StorePicture(source, target, 1);
    const QImage stored = DecodeJpeg(target);
    EXPECT_EQ(stored.size(), QSize(160, 240));
    EXPECT_EQ(Quarters(stored).toStdString(), quarters);
    StorePicture(source, target, 0);
    EXPECT_EQ(ReadBytes(target), ReadBytes(source));
}

// The day a photo was taken, in both byte orders, and what cameras with an
// unset clock or a damaged block write.
TEST_F(PictureFiles, HeaderTellsTheDayThePhotoWasTaken) {
    const QByteArray jpeg = MakeJpeg({.width = 48, .height = 32});
    QByteArray pointsAway = WithExif(jpeg, 6, "2019:05:01 09:30:00");
    // The date's offset (Motorola order, after "Exif\0\0") sent past the block.
    const qsizetype dateEntry = pointsAway.indexOf(QByteArray("\x90\x03\0\x02", 4));
    ASSERT_GT(dateEntry, 0);
    // Overwrites the entry's value offset, eight bytes into the entry, with one far beyond the
    // block; this must read as no date, not as a failure.
    pointsAway.replace(dateEntry + 8, 4, QByteArray("\x7f\xff\xff\xf0", 4));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* taken;
    } cases[] = {
        {"motorola", WithExif(jpeg, 1, "2019:05:01 09:30:00"), "2019年05月01日"},
        {"intel", WithExif(jpeg, 6, "2003:12:31 23:59:59", true), "2003年12月31日"},
        {"clock never set", WithExif(jpeg, 1, "0000:00:00 00:00:00"), ""},
        {"blanks", WithExif(jpeg, 1, "    :  :     :  :  "), ""},
        {"no such day", WithExif(jpeg, 1, "2019:02:30 10:00:00"), ""},
        {"no date", WithOrientation(jpeg, 6), ""},
        {"offset past the block", pointsAway, ""},
        {"no Exif", jpeg, ""},
    };
    // A valid date becomes year, month and day joined by 年, 月 and 日. Zeros, blanks, an impossible
    // day, a missing date or a bad offset each give an empty string.
    for (const auto& c : cases) {
        const QString file = path(QStringLiteral("dated.jpg"));
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        const PictureHeader header = ReadPictureHeader(file);
        EXPECT_EQ(header.taken.toStdString(), c.taken) << c.name;
        // The product of the sides is checked, so mark 6 passes whichever way round the size is
        // reported.
        EXPECT_EQ(header.size.width() * header.size.height(), 48 * 32) << c.name;
    }
    // HEIC files are read for the date as well: dated.heic has one and phone.heic has none.
    EXPECT_EQ(ReadPictureHeader(SamplePicture("dated.heic")).taken.toStdString(), "2019年05月01日");
    EXPECT_EQ(ReadPictureHeader(SamplePicture("phone.heic")).taken.toStdString(), "");
}

// --- Stored pictures --------------------------------------------------------

TEST_F(PictureFiles, StoredJpegIsScaledIntoItsSizeClass) {
    // The cases give the size-class boxes: 1 is 320x240, 2 is 640x480, 3 is 800x600 and 4 is
    // 1024x768. In class 2, 1200x1600 becomes 360x480 and 3000x1000 becomes 640x213. In class 1,
    // 3000x2 would scale to 0.2 rows and is kept at 1.
    struct Case {
        int w, h, sizeClass, width, height;
    } cases[] = {
        {1600, 1200, 2, 640, 480}, {1200, 1600, 2, 360, 480}, {3000, 1000, 2, 640, 213},
        {1600, 1200, 1, 320, 240}, {1600, 1200, 3, 800, 600}, {1600, 1200, 4, 1024, 768},
        {3000, 2, 1, 320, 1},      {2, 3000, 1, 1, 240}, // would scale to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " class " +
                     std::to_string(c.sizeClass));
        const QString source =
            writeJpeg(QStringLiteral("in.jpg"), {.width = c.w, .height = c.h, .noise = 2});
        const QString target = path(QStringLiteral("p.jpg"));
        StorePicture(source, target, c.sizeClass);
        EXPECT_EQ(DecodeJpeg(target).size(), QSize(c.width, c.height));
        EXPECT_FALSE(HasMultipleScans(ReadBytes(target)));
    }
}

TEST_F(PictureFiles, JpegThatFitsIsCopiedByteForByte) {
    struct Case {
        int w, h, sizeClass;
    } cases[] = {{500, 400, 2}, {1600, 1200, 0}, {320, 240, 1}};
    // A progressive JPEG within its class is copied byte for byte over the existing target. A
    // 320x240 picture equals the class 1 box and still counts as fitting, and class 0 takes
    // 1600x1200 as it is.
    for (const Case& c : cases) {
        const QString source =
            writeJpeg(QStringLiteral("in.jpg"), {.width = c.w, .height = c.h, .progressive = true});
        const QString target = path(QStringLiteral("p.jpg"));
        ASSERT_TRUE(WriteBytes(target, "an older picture"));
        StorePicture(source, target, c.sizeClass);
        EXPECT_EQ(ReadBytes(target), ReadBytes(source)) << c.w << "x" << c.h;
    }
}

TEST_F(PictureFiles, ReadOnlySourceGivesReadOnlyCopyTheLibraryCanDelete) {
    const QString source = writeJpeg(QStringLiteral("ro.jpg"), {.width = 200, .height = 150});
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadUser);
    const QString target = path(QStringLiteral("p.jpg"));
    StorePicture(source, target, 0);
    // The copy keeps the source's missing write permission, yet storing again must replace it and
    // DeleteFileQuietly must remove it.
    EXPECT_FALSE(QFileInfo(target).permissions() & QFile::WriteOwner);
    // Storing again replaces the read-only copy.
    StorePicture(source, target, 0);
    EXPECT_EQ(ReadBytes(target), ReadBytes(source));
    DeleteFileQuietly(target);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(PictureFiles, BmpIsStoredAsBaselineJpeg) {
    struct Case {
        const char* name;
        QSize size;
        int sizeClass;
        QSize stored;
    } cases[] = {
        {"small.bmp", {200, 150}, 2, {200, 150}},
        {"BIG.BMP", {1600, 1200}, 1, {320, 240}},
    };
    // A BMP is re-encoded even when it fits: small.bmp keeps 200x150 in class 2, and BIG.BMP
    // shrinks to 320x240 in class 1. The preview reports the BMP's own size in both cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QLatin1String(c.name));
        ASSERT_TRUE(FixturePicture(c.size.width(), c.size.height()).save(source, "BMP"));
        const QString target = path(QStringLiteral("p.jpg"));
        StorePicture(source, target, c.sizeClass);
        const QByteArray stored = ReadBytes(target);
        EXPECT_TRUE(stored.contains(QByteArray("\xFF\xC0", 2))); // SOF0: baseline
        EXPECT_FALSE(HasMultipleScans(stored));
        const QImage decoded = DecodeJpeg(target);
        EXPECT_EQ(decoded.size(), c.stored);
        EXPECT_EQ(LoadPicture(source, {164, 123}).size, c.size);
    }
}

TEST_F(PictureFiles, JpegInFolderNamedBmpFailsAndWritesNothing) {
    // A folder whose name ends in .bmp holds a real JPEG. Storing it must throw and write nothing,
    // while the preview still reads it at 64x48.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("holiday.bmp.d")));
    const QString source =
        writeJpeg(QStringLiteral("holiday.bmp.d/photo.jpg"), {.width = 64, .height = 48});
    const QString target = path(QStringLiteral("p.jpg"));
    EXPECT_THROW(StorePicture(source, target, 0), AppError);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(LoadPicture(source, {164, 123}).size, QSize(64, 48))
        << "a preview goes by the extension";
}

TEST_F(PictureFiles, MissingSourceOrTargetFolderIsAnError) {
    const QString missing = path(QStringLiteral("gone.jpg"));
    const QString target = path(QStringLiteral("p.jpg"));
    // A missing source must throw in class 0 and in class 2, and so must one named .bmp; no target
    // may appear.
    for (int sizeClass : {0, 2})
        EXPECT_THROW(StorePicture(missing, target, sizeClass), AppError);
    EXPECT_THROW(StorePicture(path(QStringLiteral("gone.bmp")), target, 0), AppError);
    EXPECT_THROW(MakeThumbnail(missing, target), AppError);
    EXPECT_FALSE(QFile::exists(target));

    // A copy or a write that cannot be made is reported, naming the files.
    const QString source = writeJpeg(QStringLiteral("in.jpg"), {.width = 900, .height = 600});
    const QString nowhere = path(QStringLiteral("no/such/folder/p.jpg"));
    // 900x600 fits class 0 and is copied there, but must be scaled for class 2, so both routes run
    // against a folder that doesn't exist.
    for (int sizeClass : {0, 2}) {
        try {
            StorePicture(source, nowhere, sizeClass);
            ADD_FAILURE() << "class " << sizeClass << " reported success";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(nowhere))) << e.what();
        }
    }
    EXPECT_THROW(MakeThumbnail(source, nowhere), AppError);
}

TEST(CmykConversion, AdobeSamplesAreInverted) {
    const uchar cmyk[] = {255, 128, 0, 255, 200, 100, 50, 128};
    uchar rgb[6];
    // With inverted Adobe samples, each channel is c·k/255, rounded: 200·128/255 ≈ 100.4 gives
    // 100. Without inversion it is (255 − c)(255 − k)/255, so k = 255 gives black, and (255 −
    // 200)(255 − 128)/255 ≈ 27.4 gives 27.
    CmykToRgb(cmyk, rgb, 2, true);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{255, 128, 0, 100, 50, 25}));
    CmykToRgb(cmyk, rgb, 2, false);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{0, 0, 0, 27, 77, 102}));
}
