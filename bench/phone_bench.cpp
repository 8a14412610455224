// Phone photos at import, each measured side by side with what it cannot do
// without, alternating in every round; the figure is the median of the
// per-round ratios.
//  1. The thumbnail of a 12-megapixel photo marked to be turned (Exif
//     orientation 6) against the Huffman floor of the same file: the least any
//     decoder does. Also the same photo without the mark, to show the turn
//     costs nothing that counts.
//  2. Importing a 12-megapixel HEIC (its stored JPEG and thumbnail) against
//     libheif's decode of it alone.
//  3. Storing the same HEIC as a JPEG, each in a process of its own, against
//     `heif-convert -q 90` writing a JPEG of it (Debian's libheif-examples):
//     wall time and peak memory. Once the stored JPEG alone, like for like,
//     once with the thumbnail as the import makes it, which heif-convert
//     does not make at all. Skipped when heif-convert is not installed.
//
//   phone_bench [rounds]
// Part 3 runs in a process of its own that stays small: a child started from
// it carries the larger peak of the process that started it, as its own.
//   phone_bench --against-heif-convert HEIC FOLDER ROUNDS
//   phone_bench --store HEIC STORED [THUMBNAIL]
#include "benchsupport.h"
#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QStandardPaths>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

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

// A finished child's wall time and peak memory.
struct ChildCost {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

ChildCost RunChild(const QStringList& command) {
    std::vector<QByteArray> bytes;
    for (const QString& word : command)
        bytes.push_back(QFile::encodeName(word));
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    ChildCost cost;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.seconds = double(timer.nsecsElapsed()) / 1e9;
    cost.peakMb = double(usage.ru_maxrss) / 1024;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void Summary(const char* what, const std::vector<double>& v) {
    std::printf("%s: median %.3f (min %.3f, max %.3f, %zu rounds)\n", what, median(v), Min(v),
                Max(v), v.size());
}

void AgainstHeifConvert(const QString& self, const QString& heic, const QString& dirPath,
                        int rounds) {
    const QString heifConvert = QStandardPaths::findExecutable(QStringLiteral("heif-convert"));
    if (heifConvert.isEmpty()) {
        std::printf("heif-convert is not installed: part 3 skipped\n");
        return;
    }
    const QString theirs = dirPath + QStringLiteral("/theirs.jpg");
    const QString stored = dirPath + QStringLiteral("/stored.jpg");
    const QString thumb = dirPath + QStringLiteral("/thumb.jpg");
    const QStringList convert = {heifConvert, QStringLiteral("-q"), QStringLiteral("90"), heic,
                                 theirs};
    const QStringList store = {self, QStringLiteral("--store"), heic, stored};
    const QStringList storeThumb = {self, QStringLiteral("--store"), heic, stored, thumb};
    // One unmeasured run of each, so that every measured one finds the files cached.
    for (const QStringList& c : {convert, store, storeThumb})
        if (!RunChild(c).ok) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(c.join(QLatin1Char(' '))));
            return;
        }
    // Its own high-water mark, not the peak it carries from the process that
    // started it: what a child of it reads at least.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("peak memory of the process that starts them: %s\n",
                            line.mid(6).trimmed().constData());
    std::vector<double> storeTime, storeMemory, bothTime, bothMemory, theirMemory;
    for (int round = 1; round <= rounds; ++round) {
        const ChildCost a = RunChild(convert);
        const ChildCost b = RunChild(store);
        const ChildCost c = RunChild(convert);
        const ChildCost d = RunChild(storeThumb);
        if (!a.ok || !b.ok || !c.ok || !d.ok) {
            std::fprintf(stderr, "a child failed in round %d\n", round);
            return;
        }
        storeTime.push_back(b.seconds / a.seconds);
        storeMemory.push_back(b.peakMb / a.peakMb);
        bothTime.push_back(d.seconds / c.seconds);
        bothMemory.push_back(d.peakMb / c.peakMb);
        theirMemory.push_back(a.peakMb);
        std::printf("round %d: heif-convert %.0f ms %.1f MB; stored JPEG %.0f ms %.1f MB; "
                    "heif-convert %.0f ms %.1f MB; stored JPEG and thumbnail %.0f ms %.1f MB\n",
                    round, a.seconds * 1e3, a.peakMb, b.seconds * 1e3, b.peakMb, c.seconds * 1e3,
                    c.peakMb, d.seconds * 1e3, d.peakMb);
    }
    std::printf("heif-convert -q 90 JPEG of %lld bytes; stored JPEG of %lld bytes\n",
                QFile(theirs).size(), QFile(stored).size());
    Summary("stored JPEG / heif-convert, time", storeTime);
    Summary("stored JPEG / heif-convert, peak memory", storeMemory);
    Summary("stored JPEG and thumbnail / heif-convert, time", bothTime);
    Summary("stored JPEG and thumbnail / heif-convert, peak memory", bothMemory);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 5 && std::string(argv[1]) == "--against-heif-convert") {
        AgainstHeifConvert(QCoreApplication::applicationFilePath(), QFile::decodeName(argv[2]),
                           QFile::decodeName(argv[3]), std::max(1, std::atoi(argv[4])));
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "--store") {
        const QString heic = QFile::decodeName(argv[2]);
        const QString stored = QFile::decodeName(argv[3]);
        if (argc >= 5)
            StorePictureAndThumbnail(heic, stored, QFile::decodeName(argv[4]));
        else
            StorePicture(heic, stored, 0);
        return 0;
    }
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
        const double import = seconds([&] { StorePictureAndThumbnail(heic, stored, thumb); }, 2);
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
    std::fflush(stdout);
    RunChild({QCoreApplication::applicationFilePath(), QStringLiteral("--against-heif-convert"),
              heic, dir.path(), QString::number(rounds)});
}
