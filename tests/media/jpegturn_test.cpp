#include "common/jpegfixtures.h"
#include "media/exif.h"
#include "media/jpegcodec.h"
#include "media/jpegturn.h"
#include "media/picture.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <algorithm>
#include <cstdlib>

namespace {

// How far a picture turned block by block may decode otherwise than the decoded
// picture turned: the decoder rounds along rows before columns, and smooths
// subsampled colour across before down. The blocks themselves are exact (see
// TurnedRoundIsTheOriginalExactly).
constexpr int kRounding = 3;

QImage Turned(const QImage& image, int quarters) {
    return image.transformed(QTransform().rotate(90 * quarters))
        .convertToFormat(QImage::Format_RGB888);
}

// The picture as every viewer of the library shows it: turned by its mark.
QImage Shown(const QByteArray& jpeg) {
    return Upright(DecodeJpeg(jpeg, QStringLiteral("shown")),
                   JpegReader(jpeg, QStringLiteral("shown")).orientation())
        .convertToFormat(QImage::Format_RGB888);
}

// The largest difference of any channel of any pixel; -1 for another size.
int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < 3 * a.width(); ++x)
            largest = std::max(largest, std::abs(p[x] - q[x]));
    }
    return largest;
}

double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < 3 * a.width(); ++x)
            sum += std::abs(p[x] - q[x]);
    }
    return sum / (3.0 * a.width() * a.height());
}

// A mark is written in place, in the block's own byte order, and read back.
TEST(JpegTurn, MarkIsWrittenInTheBlocksByteOrder) {
    for (const bool intel : {false, true}) {
        QByteArray jpeg = WithOrientation(MakeJpeg({}), 6, intel);
        const qsizetype tiff = jpeg.indexOf(QByteArray("Exif\0\0", 6)) + 6;
        ASSERT_GT(tiff, 6);
        auto* bytes = reinterpret_cast<uchar*>(jpeg.data()) + tiff;
        const qsizetype size = jpeg.size() - tiff;
        ASSERT_TRUE(SetExifOrientation(bytes, size, 3));
        EXPECT_EQ(ParseExif(bytes, size).orientation, 3) << intel;
        EXPECT_EQ(JpegReader(jpeg, {}).orientation(), 3) << intel;
    }
    QByteArray plain = MakeJpeg({});
    EXPECT_FALSE(SetExifOrientation(reinterpret_cast<uchar*>(plain.data()), plain.size(), 3));
}

// A turn after a mark shows the picture as the mark shows it, turned: for every
// mark and turn, on a picture whose every pixel differs.
TEST(JpegTurn, TurnedMarkShowsTheMarkedPictureTurned) {
    QImage picture(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgb(40 * x, 100 * y, 7));
    for (int mark = 1; mark <= 8; ++mark)
        for (int quarters : {-1, 1, 2, 3, 4, -6}) {
            SCOPED_TRACE(testing::Message() << "mark " << mark << " turned " << quarters);
            EXPECT_EQ(Upright(picture, TurnedOrientation(mark, quarters)),
                      Turned(Upright(picture, mark), quarters));
        }
}

// Pictures of whole blocks turn without decoding, in every layout and after any
// mark: the new file shows the old one turned, its mark is 1, and the camera's
// Exif block is still there.
TEST(JpegTurn, WholeBlocksTurnLosslessly) {
    const JpegFixture fixtures[] = {
        {.width = 64, .height = 48},
        {.width = 48, .height = 32, .layout = JpegLayout::Yuv422},
        {.width = 40, .height = 24, .layout = JpegLayout::Gray, .progressive = true},
        {.width = 32, .height = 32, .layout = JpegLayout::AdobeCmyk},
    };
    for (const JpegFixture& fixture : fixtures)
        for (int mark : {1, 3, 5, 6, 8})
            for (int quarters : {1, -1, 2}) {
                SCOPED_TRACE(testing::Message()
                             << int(fixture.layout) << " mark " << mark << " turned " << quarters);
                // The later marks in Intel's byte order, the others in Motorola's.
                const QByteArray source =
                    WithExif(MakeJpeg(fixture), quint8(mark), "2019:05:01 09:30:00", mark >= 6);
                const TurnedJpeg turned = TurnJpeg(source, quarters, QStringLiteral("t.jpg"));
                const bool markAlone = TurnedOrientation(mark, quarters) == 1;
                EXPECT_EQ(turned.how, markAlone ? JpegTurn::MarkOnly : JpegTurn::Lossless);
                const JpegReader reader(turned.bytes, QStringLiteral("t.jpg"));
                EXPECT_EQ(reader.orientation(), 1);
                EXPECT_EQ(reader.takenDate(), QStringLiteral("2019年05月01日"));
                EXPECT_EQ(HasMultipleScans(turned.bytes), fixture.progressive);
                const int difference =
                    LargestDifference(Shown(turned.bytes), Turned(Shown(source), quarters));
                EXPECT_GE(difference, 0);
                EXPECT_LE(difference, markAlone ? 0 : kRounding);
            }
}

// Turned round and back, a picture of whole blocks decodes to the very pixels it
// had: nothing was coded again.
TEST(JpegTurn, TurnedRoundIsTheOriginalExactly) {
    for (const JpegLayout layout : {JpegLayout::Yuv420, JpegLayout::Yuv422, JpegLayout::Gray}) {
        const QByteArray source = MakeJpeg({.width = 96, .height = 64, .layout = layout});
        const QImage original = DecodeJpeg(source, QStringLiteral("o"));
        QByteArray bytes = TurnJpeg(source, 1, QStringLiteral("r")).bytes;
        EXPECT_EQ(LargestDifference(DecodeJpeg(TurnJpeg(bytes, -1, {}).bytes, {}), original), 0);
        for (int turn = 1; turn < 4; ++turn)
            bytes = TurnJpeg(bytes, 1, QStringLiteral("r")).bytes;
        EXPECT_EQ(LargestDifference(DecodeJpeg(bytes, {}), original), 0) << int(layout);
    }
}

// Partial blocks at the edges the turn moves inside: a sliver of at most a
// fiftieth of the side is cut, a larger share makes the picture encoded again,
// whole and turned. Either way the Exif block stays and the mark is 1.
TEST(JpegTurn, PartialBlocksAreTrimmedOrEncodedAgain) {
    struct Case {
        int width, height, quarters;
        JpegTurn how;
    } cases[] = {
        {800, 610, 2, JpegTurn::Trimmed},  // 2 of 610 rows
        {810, 608, -1, JpegTurn::Trimmed}, // 10 of 810 columns
        {64, 50, 2, JpegTurn::Reencoded},  // 2 of 50 rows
        {72, 48, -1, JpegTurn::Reencoded}, // 8 of 72 columns
        {64, 50, -1, JpegTurn::Lossless},  // the partial rows stay at an edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " turned " << c.quarters);
        const QByteArray source =
            WithExif(MakeJpeg({.width = c.width, .height = c.height}), 1, "2020:02:29 12:00:00");
        const TurnedJpeg turned = TurnJpeg(source, c.quarters, QStringLiteral("p.jpg"));
        EXPECT_EQ(turned.how, c.how);
        const JpegReader reader(turned.bytes, QStringLiteral("p.jpg"));
        EXPECT_EQ(reader.orientation(), 1);
        EXPECT_EQ(reader.takenDate(), QStringLiteral("2020年02月29日"));
        const QImage shown = Shown(turned.bytes);
        const bool across = c.quarters % 2 != 0;
        const QSize kept = across ? shown.size().transposed() : shown.size();
        if (c.how == JpegTurn::Reencoded) {
            EXPECT_EQ(kept, QSize(c.width, c.height));
            // Coded again at quality 90: near, where a wrong turn is far off.
            EXPECT_LT(MeanDifference(shown, Turned(Shown(source), c.quarters)), 6.0);
            continue;
        }
        // What is kept is the picture less its right or bottom edge, turned.
        EXPECT_LE(c.width - kept.width(), 15);
        EXPECT_LE(c.height - kept.height(), 15);
        const int difference = LargestDifference(
            shown, Turned(Shown(source).copy(QRect(QPoint(0, 0), kept)), c.quarters));
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, kRounding);
    }
}

} // namespace
