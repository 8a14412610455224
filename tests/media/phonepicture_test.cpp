#include "common/childcost.h"
#include "common/jpegfixtures.h"
#include "common/samples.h"
#include "media/jpegcodec.h"
#include "media/phonepicture.h"
#include "media/picture.h"
#include "store/error.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <webp/encode.h>

namespace {

QString Sample(const char* name) {
    return SamplePicture(name);
}

bool Red(QRgb c) {
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}
bool White(QRgb c) {
    return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
}
// The grey that see-through parts lie on, give or take what JPEG makes of it.
bool Ground(QRgb c) {
    const QRgb g = kSeeThroughGround;
    return std::abs(qRed(c) - qRed(g)) < 8 && std::abs(qGreen(c) - qGreen(g)) < 8 &&
           std::abs(qBlue(c) - qBlue(g)) < 8;
}

// Where the red mark lies in a picture as shown: 0 top left, 1 top right,
// 2 bottom left, 3 bottom right; -1 when in none of the corners.
int RedCorner(const QImage& image) {
    const int w = image.width(), h = image.height();
    const QPoint corners[] = {{5, 5}, {w - 6, 5}, {5, h - 6}, {w - 6, h - 6}};
    for (int i = 0; i < 4; ++i)
        if (Red(image.pixel(corners[i])))
            return i;
    return -1;
}

TEST(PhonePictures, EachIsStoredAsABaselineJpegAsShown) {
    struct Case {
        const char* sample;
        const char* name; // as the family's file is called
        QSize size;
        int redCorner;
    } cases[] = {
        {"phone.heic", "IMG_0001.HEIC", {160, 120}, 0},
        {"turned.heic", "IMG_0002.heic", {120, 160}, 1}, // held on its side
        {"screenshot.png", "Screenshot.PNG", {160, 120}, 0},
        {"message.webp", "received.webp", {160, 120}, 0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QLatin1String(c.name));
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(Sample(c.sample), source));

        EXPECT_EQ(ReadPictureSize(source), c.size);
        const PreviewPicture preview = LoadPicture(source, {80, 80});
        EXPECT_EQ(preview.size, c.size);
        EXPECT_EQ(RedCorner(preview.image), c.redCorner);

        const QString stored = dir.filePath(QStringLiteral("p.jpg"));
        StorePicture(source, stored, 0);
        const QByteArray bytes = ReadBytes(stored);
        EXPECT_TRUE(bytes.startsWith("\xFF\xD8")) << "a JPEG";
        EXPECT_FALSE(HasMultipleScans(bytes));
        const QImage picture = DecodeJpeg(stored);
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(RedCorner(picture), c.redCorner);

        const QString thumb = dir.filePath(QStringLiteral("s.jpg"));
        MakeThumbnail(stored, thumb);
        EXPECT_EQ(DecodeJpeg(thumb).size(), QSize(80, 60));

        StorePicture(source, stored, 1);
        EXPECT_EQ(DecodeJpeg(stored).size(), c.size) << "smaller than the box: kept at its size";
    }
}

// A painted picture of odd sides, saved as a phone saves its photos.
bool WriteOddHeic(const QString& path) {
    QImage rgb(401, 301, QImage::Format_RGB888);
    rgb.fill(QColor(40, 90, 200));
    QPainter painter(&rgb);
    painter.fillRect(0, 0, 24, 24, Qt::red);
    painter.fillRect(200, 100, 201, 201, QColor(250, 220, 30));
    painter.end();
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
              heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                 heif_error_Ok &&
             heif_context_write_to_file(context, QFile::encodeName(path).constData()).code ==
                 heif_error_Ok;
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    heif_image_release(image);
    return ok;
}

// The mean difference of a channel between two pictures of one size: a few
// levels where JPEG's rounding is all, tens where a picture is turned or its
// colours are wrong.
double Difference(const QImage& a, const QImage& b) {
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * a.width() * a.height());
}

// The import stores a picture and makes its thumbnail in one go, a HEIC from
// its planes as decoded: both show the picture libheif decodes, upright, but
// for what JPEG makes of it, and the thumbnail is the one the stored file gives.
// The HEIC made here is of odd sides and larger than a size class's box.
TEST(PhonePictures, TheImportStoresAPictureAndItsThumbnailAsDecoded) {
    QTemporaryDir dir;
    const QString odd = dir.filePath(QStringLiteral("odd.heic"));
    ASSERT_TRUE(WriteOddHeic(odd));
    for (const QString& source : {Sample("phone.heic"), Sample("turned.heic"), odd,
                                  Sample("screenshot.png"), Sample("message.webp")}) {
        SCOPED_TRACE(source.toStdString());
        const QImage decoded = DecodePhonePicture(source, PhoneFormatOf(source));
        const QString stored = dir.filePath(QStringLiteral("p.jpg"));
        const QString thumb = dir.filePath(QStringLiteral("s.jpg"));
        EXPECT_EQ(StorePictureAndThumbnail(source, stored, thumb), PictureData::Whole);
        const QImage picture = DecodeJpeg(stored);
        ASSERT_EQ(picture.size(), decoded.size());
        EXPECT_LT(Difference(picture, decoded), 2.5);
        const QImage thumbnail = DecodeJpeg(thumb);
        ASSERT_EQ(thumbnail.size(), QSize(80, 60));
        EXPECT_LT(Difference(thumbnail, ThumbnailImageOfFile(stored)), 3.0);
        EXPECT_LT(Difference(thumbnail, ThumbnailFromPicture(decoded)), 3.0);

        // Larger than the size class's box, sampled as the pixels are.
        StorePicture(source, stored, 1);
        const QImage small = DecodeJpeg(stored);
        if (small.size() != decoded.size()) {
            EXPECT_LT(Difference(small, ScaleNearest(decoded, small.width(), small.height())), 3.0);
        }
    }
}

TEST(PhonePictures, SeeThroughPartsOfAScreenshotAreStoredOnGrey) {
    QTemporaryDir dir;
    const QString stored = dir.filePath(QStringLiteral("p.jpg"));
    StorePicture(Sample("screenshot.png"), stored, 0);
    const QImage picture = DecodeJpeg(stored);
    EXPECT_TRUE(Ground(picture.pixel(120, 60))) << "the see-through right half";
    EXPECT_FALSE(Ground(picture.pixel(40, 60)));
}

// A white sticker on a see-through ground, as chat apps save them: stored and
// previewed, the shape stands out from the ground around it.
TEST(PhonePictures, WhiteStickersStayVisible) {
    QImage sticker(160, 120, QImage::Format_ARGB32);
    sticker.fill(Qt::transparent);
    QPainter painter(&sticker);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(40, 20, 80, 80));
    painter.end();

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("sticker.png"));
    ASSERT_TRUE(sticker.save(png, "PNG"));
    const QImage rgba = sticker.convertToFormat(QImage::Format_RGBA8888);
    uint8_t* encoded = nullptr;
    const size_t length = WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                                                 int(rgba.bytesPerLine()), &encoded);
    ASSERT_GT(length, 0u);
    const QString webp = dir.filePath(QStringLiteral("sticker.webp"));
    QFile out(webp);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(encoded), qint64(length));
    out.close();
    WebPFree(encoded);

    for (const QString& source : {png, webp}) {
        SCOPED_TRACE(source.toStdString());
        const QString stored = dir.filePath(QStringLiteral("p.jpg"));
        StorePicture(source, stored, 0);
        const QImage picture = DecodeJpeg(stored);
        EXPECT_TRUE(White(picture.pixel(80, 60))) << "the shape";
        EXPECT_TRUE(Ground(picture.pixel(10, 60))) << "the ground beside it";
        EXPECT_TRUE(Ground(picture.pixel(80, 110))) << "the ground below it";

        const PreviewPicture preview = LoadPicture(source, QSize(80, 60));
        const QImage& shown = preview.image;
        EXPECT_TRUE(White(shown.pixel(shown.width() / 2, shown.height() / 2)));
        EXPECT_TRUE(Ground(shown.pixel(2, shown.height() / 2)));
    }
}

// CRC-32 of a PNG chunk's type and data, which libpng checks.
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void PutBe32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

QByteArray PngDeclaring(int width, int height) {
    QByteArray png = ReadBytes(Sample("screenshot.png"));
    PutBe32(png, 16, quint32(width)); // IHDR data begins after the signature and its header
    PutBe32(png, 20, quint32(height));
    PutBe32(png, 29, Crc32(png.mid(12, 17)));
    return png;
}

QByteArray HeifDeclaring(int width, int height) {
    QByteArray heif = ReadBytes(Sample("phone.heic"));
    const qsizetype ispe = heif.indexOf("ispe");
    PutBe32(heif, ispe + 8, quint32(width)); // after the box type, its version and flags
    PutBe32(heif, ispe + 12, quint32(height));
    return heif;
}

QByteArray WebPDeclaring(int width, int height) {
    QByteArray webp = ReadBytes(Sample("message.webp"));
    // A lossy frame: 14-bit width and height after the frame tag and start code.
    const qsizetype frame = webp.indexOf("VP8 ") + 8;
    webp[frame + 6] = char(width & 0xFF);
    webp[frame + 7] = char((width >> 8) & 0x3F);
    webp[frame + 8] = char(height & 0xFF);
    webp[frame + 9] = char((height >> 8) & 0x3F);
    return webp;
}

// Headers that declare more than the file holds or more than may be decoded,
// and data cut short: each is refused naming the file, within a second or two
// and a gigabyte, in the import's list, the import and the preview.
TEST(PhonePictures, HostileOrDamagedFilesAreRefusedCheaply) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"declared.png", PngDeclaring(6000, 6000)},
        // Long enough for their size: the first over the pixel limit, the second
        // within it, with data that run out at once.
        {"over.png", PngDeclaring(8000, 8000) + QByteArray(70'000, '\0')},
        {"within.png", PngDeclaring(7000, 7000) + QByteArray(50'000, '\0')},
        {"huge.png", PngDeclaring(100000, 100000)},
        {"cut.png", ReadBytes(Sample("screenshot.png")).left(2000)},
        {"declared.heic", HeifDeclaring(8000, 6000)},
        {"huge.heic", HeifDeclaring(60000, 60000)},
        {"within.heic", HeifDeclaring(7000, 7000) + QByteArray(50'000, '\0')},
        {"cut.heic", ReadBytes(Sample("phone.heic")).left(900)},
        {"declared.webp", WebPDeclaring(16383, 16383)},
        {"within.webp", WebPDeclaring(7000, 7000) + QByteArray(50'000, '\0')},
        {"cut.webp", ReadBytes(Sample("message.webp")).left(400)},
        {"empty.webp", QByteArray("")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        const QString stored = dir.filePath(QStringLiteral("p.jpg"));
        QFile::remove(stored);
        const std::pair<const char*, std::function<void()>> actions[] = {
            {"list",
             [&] {
                 ReadPictureSize(file);
             }},
            {"import",
             [&] {
                 StorePicture(file, stored, 0);
             }},
            {"preview",
             [&] {
                 LoadPicture(file, {164, 123});
             }},
        };
        for (const auto& [what, action] : actions) {
            const QString report = ReportWithinStepBounds(action, what);
            // A file cut short may still give its size: the list reads no more.
            const bool sizeKnown =
                (QByteArray(c.name).startsWith("cut") || QByteArray(c.name).startsWith("within")) &&
                std::string(what) == "list";
            if (!sizeKnown) {
                EXPECT_TRUE(report.contains(QLatin1String(c.name)))
                    << what << ": " << report.toStdString();
            }
        }
        EXPECT_FALSE(QFile::exists(stored));
    }
}

} // namespace
