#include "common/childcost.h"
#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

namespace {

struct Hostile {
    const char* name;
    QByteArray bytes;
    bool refused;
};

// A tiny real JPEG that declares width x height, padded to `length` bytes (0: as
// small as it is).
QByteArray Huge(const JpegFixture& tiny, int width, int height, qint64 length = 0) {
    const QByteArray bytes = Declaring(MakeJpeg(tiny), width, height);
    return length > 0 ? Padded(bytes, length) : bytes;
}

// Files whose header declares a huge picture or endless scans: tiny ones are
// refused for their length, padded ones for their size, their scans or the work
// their scans ask for, and those within bounds decode grey past their data
// without decoding on. None may take more than a second or two or a gigabyte, in
// the import's list, the import, the thumbnail or a preview.
TEST(JpegLimits, HostileHeadersCostLittle) {
    const JpegFixture baseline{.width = 16, .height = 16};
    const JpegFixture progressive{.width = 16, .height = 16, .progressive = true};
    const JpegFixture arithmetic{.width = 16, .height = 16, .arithmetic = true};
    const Hostile cases[] = {
        {"baseline 30000x20000", Huge(baseline, 30000, 20000), true},
        {"baseline 65000x65000", Huge(baseline, 65000, 65000), true},
        {"progressive 30000x20000", Huge(progressive, 30000, 20000), true},
        {"progressive 65000x65000", Huge(progressive, 65000, 65000), true},
        {"arithmetic 65000x65000", Huge(arithmetic, 65000, 65000), true},
        {"padded baseline 65000x65000", Huge(baseline, 65000, 65000, 4'200'000), true},
        {"padded baseline 30000x20000", Huge(baseline, 30000, 20000, 600'000), false},
        {"padded progressive 10000x10000", Huge(progressive, 10000, 10000, 100'000), false},
        {"padded progressive 15000x15000", Huge(progressive, 15000, 15000, 230'000), true},
        {"padded arithmetic 12000x10000", Huge(arithmetic, 12000, 10000, 1'900'000), false},
        {"padded arithmetic 15000x15000", Huge(arithmetic, 15000, 15000, 3'600'000), true},
        {"200 scans 30000x20000",
         MakeEmptyScans({.width = 30000, .height = 20000, .components = 3, .scans = 200}), true},
        // Its coefficients fit in the decoder's memory and its length holds its
        // pixels: only its scans give it away.
        {"18000 scans 14000x14000 grey",
         MakeEmptyScans({.width = 14000, .height = 14000, .scans = 18000, .length = 203'000}),
         true},
        {"40 arithmetic scans 14000x14000 grey",
         MakeEmptyScans({.width = 14000,
                         .height = 14000,
                         .scans = 40,
                         .arithmetic = true,
                         .length = 3'100'000}),
         true},
    };
    QTemporaryDir dir;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString file = dir.filePath(QStringLiteral("hostile.jpg"));
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        const std::pair<const char*, std::function<void()>> actions[] = {
            {"list",
             [&] {
                 ReadPictureSize(file);
             }},
            {"import",
             [&] {
                 StorePicture(file, dir.filePath(QStringLiteral("p.jpg")), 0);
                 MakeThumbnail(dir.filePath(QStringLiteral("p.jpg")),
                               dir.filePath(QStringLiteral("s.jpg")));
             }},
            {"scaled store",
             [&] {
                 StorePicture(file, dir.filePath(QStringLiteral("q.jpg")), 4);
             }},
            {"preview",
             [&] {
                 LoadPicture(file, {164, 123});
             }},
            {"thumbnail of bytes",
             [&] {
                 ThumbnailImage(c.bytes, QStringLiteral("hostile.jpg"));
             }},
        };
        for (const auto& [what, action] : actions) {
            const QString report = ReportWithinStepBounds(action, what);
            if (c.refused) {
                EXPECT_TRUE(report.contains(QStringLiteral("hostile.jpg")))
                    << what << ": " << report.toStdString();
            } else {
                EXPECT_EQ(report, QString()) << what;
            }
        }
    }
}

// Scans cost time even when they hold nothing: a picture may have a few hundred,
// and all its scans together may pass over a bounded number of blocks. Within
// both it decodes; past either it is refused, with a reason naming the file.
TEST(JpegLimits, ScansAreBoundedInNumberAndWork) {
    struct Case {
        EmptyScans recipe;
        bool refused;
    };
    const Case cases[] = {
        {{.width = 64, .height = 64, .scans = 256}, false},
        {{.width = 64, .height = 64, .scans = 257}, true},
        {{.width = 48, .height = 32, .components = 3, .scans = 300}, true},
        {{.width = 8000, .height = 8000, .scans = 60, .length = 70'000}, false},
        {{.width = 8000, .height = 8000, .scans = 70, .length = 70'000}, true},
        {{.width = 4000, .height = 4000, .scans = 60, .arithmetic = true, .length = 260'000},
         false},
        {{.width = 4000, .height = 4000, .scans = 70, .arithmetic = true, .length = 260'000}, true},
        // Scans far into a long file are counted as they are decoded.
        {{.width = 8000, .height = 8000, .scans = 70, .firstScanGap = 80'000'000}, true},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scans.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.recipe.width << "x" << c.recipe.height << ", " << c.recipe.scans
                     << " scans" << (c.recipe.arithmetic ? ", arithmetic" : ""));
        const QByteArray bytes = MakeEmptyScans(c.recipe);
        ASSERT_TRUE(WriteBytes(file, bytes));
        for (const bool fromFile : {true, false}) {
            try {
                if (fromFile) {
                    LoadPicture(file, {100, 100});
                } else {
                    JpegReader reader(bytes, file);
                    reader.setScale(1);
                    DecodeJpeg(reader, file);
                }
                EXPECT_FALSE(c.refused) << "decoded";
            } catch (const AppError& e) {
                EXPECT_TRUE(c.refused) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(QStringLiteral("scans.jpg")));
            }
        }
    }
}

// A preview decodes only as many pixels as its box shows, and fits the picture
// by its own size.
TEST(JpegLimits, PreviewsDecodeAtTheSmallestScaleThatCoversTheBox) {
    struct Case {
        int w, h;
        QSize box, decoded;
    };
    const Case cases[] = {
        {1600, 1200, {164, 123}, {200, 150}}, // 1/8 covers 164 x 123
        {1600, 1200, {231, 173}, {400, 300}}, // 1/8 does not: 2/8
        {300, 200, {164, 123}, {188, 125}},   // 5/8
        {100, 80, {164, 123}, {100, 80}},     // smaller than the box: whole
        {4000, 500, {164, 123}, {500, 63}},   // wide: 1/8 still covers the width
        {500, 4000, {164, 123}, {63, 500}},   // tall
        {8, 6, {231, 173}, {8, 6}},           // tiny
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("p.jpg"));
        ASSERT_TRUE(WriteBytes(file, MakeJpeg({.width = c.w, .height = c.h})));
        const PreviewPicture picture = LoadPicture(file, c.box);
        EXPECT_EQ(picture.size, QSize(c.w, c.h));
        EXPECT_EQ(picture.image.size(), c.decoded) << c.w << "x" << c.h;
    }
}

} // namespace
