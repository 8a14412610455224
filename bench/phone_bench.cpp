// Phone photos at import, each measured side by side with what it cannot do
// without, alternating in every round; the figure is the median of the
// per-round ratios.
//  1. The thumbnail of a 12-megapixel photo marked to be turned (Exif
//     orientation 6) against the Huffman floor of the same file: the least any
//     decoder does. Also the same photo without the mark, to show the turn
//     costs nothing that counts.
//  2. Importing a 12-megapixel HEIC (its stored JPEG and thumbnail) against
//     libheif's decode of it alone.
//
//   phone_bench [rounds]
#include "benchsupport.h"
#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(const std::function<void()>& action, int times) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        action();
    return double(timer.nsecsElapsed()) / 1e9 / times;
}

bool check(heif_error e) {
    if (e.code != heif_error_Ok)
        std::fprintf(stderr, "libheif: %s\n", e.message);
    return e.code == heif_error_Ok;
}

// The photo encoded as a phone does, with libheif's HEVC encoder.
bool WriteHeic(const QString& jpeg, const QString& heic) {
    const QImage rgb = DecodeJpeg(jpeg);
    heif_image* image = nullptr;
    if (!check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                                 heif_chroma_interleaved_RGB, &image)))
        return false;
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), rgb.width() * 3, plane + qint64(y) * stride);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 50);
        ok = check(heif_context_encode_image(context, image, encoder, nullptr, nullptr)) &&
             check(heif_context_write_to_file(context, QFile::encodeName(heic).constData()));
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    heif_image_release(image);
    return ok;
}

void DecodeHeicAlone(const QString& heic) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (check(heif_context_read_from_file(context, QFile::encodeName(heic).constData(), nullptr)) &&
        check(heif_context_get_primary_image_handle(context, &handle)))
        check(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                nullptr));
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("photo.jpg"));
    const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    const QString stored = dir.filePath(QStringLiteral("p.jpg"));
    const QString thumb = dir.filePath(QStringLiteral("s.jpg"));
    WriteBenchPhoto(plain, false);
    WriteBytes(turned, WithOrientation(ReadBytes(plain), 6));
    std::printf("encoding the HEIC...\n");
    if (!WriteHeic(plain, heic))
        return 1;
    std::printf("photo: 4000 x 3000 JPEG of %lld bytes; HEIC of %lld bytes\n", QFile(plain).size(),
                QFile(heic).size());

    std::vector<double> turnedRatios, plainRatios, heicRatios;
    for (int round = 1; round <= rounds; ++round) {
        const double floor = seconds([&] { HuffmanFloor(turned); }, 5);
        const double turnedThumb = seconds([&] { MakeThumbnail(turned, thumb); }, 5);
        const double plainThumb = seconds([&] { MakeThumbnail(plain, thumb); }, 5);
        const double alone = seconds([&] { DecodeHeicAlone(heic); }, 2);
        const double import = seconds(
            [&] {
                StorePicture(heic, stored, 0);
                MakeThumbnail(stored, thumb);
            },
            2);
        turnedRatios.push_back(turnedThumb / floor);
        plainRatios.push_back(plainThumb / floor);
        heicRatios.push_back(import / alone);
        std::printf("round %d: floor %.1f ms, turned thumbnail %.1f ms, plain %.1f ms; "
                    "HEIC decode %.1f ms, import %.1f ms\n",
                    round, floor * 1e3, turnedThumb * 1e3, plainThumb * 1e3, alone * 1e3,
                    import * 1e3);
    }
    std::printf("turned thumbnail / Huffman floor: median %.2f\n", median(turnedRatios));
    std::printf("plain thumbnail / Huffman floor: median %.2f\n", median(plainRatios));
    std::printf("HEIC import / libheif decode alone: median %.2f\n", median(heicRatios));
}
