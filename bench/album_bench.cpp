#include "album/albumwriter.h"
#include "benchsupport.h"
#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/parallel.h"
#include "store/records.h"
#include "store/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>

// Generating a standard album of camera-sized photos (one 4000 x 3000 JPEG of
// about 4 MB stored `photos` times, with thumbnails and every other one
// described) and 20 music files of 4 MB, against two others in the same round:
//
// - the floor of its web copies: each stored photo decoded once at the DCT
//   scale the writer decodes it at and as many pixels as the screen copy and the
//   tile hold encoded, with libjpeg-turbo alone, on every core the same way; no
//   resampling, no copies in Data. Goal: the album costs at most 1.2 times this.
// - `cp -r` of the same library files.
//
// Everything writes into the same file system; dirty pages are flushed before
// each run, a first round warms up uncounted, and the order of the three turns
// each round. The machine is shared and its speed drifts, so each round's runs
// are compared with each other and the median of those ratios is the figure.
//
//   album_bench [photos] [rounds]

namespace {

void flushCache() {
    QProcess::execute(QStringLiteral("sync"), {});
}

// The CPU time of this process's threads so far, in seconds.
double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What the writer makes of a photo of that size: the sizes it decodes at, and
// of its screen copy and tile.
struct WebSizes {
    int scale;
    QSize screen;
    QSize tile;
};

WebSizes SizesFor(QSize photo) {
    const QSize screen = ShrinkToBox(photo, QSize(2048, 2048));
    const ThumbnailPlace place = PlaceThumbnail(photo.width(), photo.height(), QSize(160, 120));
    const int w = photo.width(), h = photo.height();
    return {qMax(CoveringScale(w, h, screen.width(), screen.height()),
                 CoveringScale(w, h, place.width, place.height)),
            screen, QSize(160, 120)};
}

struct Compression {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    unsigned char* out = nullptr;
    unsigned long length = 0;

    explicit Compression(QSize size) {
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &out, &length);
        cinfo.image_width = JDIMENSION(size.width());
        cinfo.image_height = JDIMENSION(size.height());
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        jpeg_start_compress(&cinfo, TRUE);
    }
    ~Compression() {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
    void row(uchar* rgb) { jpeg_write_scanlines(&cinfo, &rgb, 1); }
    void write(const QString& path) {
        jpeg_finish_compress(&cinfo);
        WriteFileWhole(path, QByteArray(reinterpret_cast<const char*>(out), qsizetype(length)),
                       Durability::Cached);
    }
};

// The floor of one photo's web copies: its rows, streamed from the file through
// libjpeg's own source and decoded at the writer's scale,
// go straight into the screen copy's encoder, cut to its size, and the tile's
// corner into the tile's.
void FloorCopies(const QString& source, const WebSizes& sizes, const QString& screenTarget,
                 const QString& tileTarget) {
    FILE* file = std::fopen(QFile::encodeName(source).constData(), "rb");
    if (!file)
        std::abort();
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = unsigned(sizes.scale);
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    std::vector<uchar> row(size_t(cinfo.output_width) * 3);
    QImage tile(sizes.tile, QImage::Format_RGB888);
    Compression screen(sizes.screen);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW into = row.data();
        jpeg_read_scanlines(&cinfo, &into, 1);
        if (y < sizes.screen.height())
            screen.row(row.data());
        if (y < sizes.tile.height())
            std::copy_n(row.data(), sizes.tile.width() * 3, tile.scanLine(y));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    screen.write(screenTarget);
    Compression small(sizes.tile);
    for (int y = 0; y < sizes.tile.height(); ++y)
        small.row(tile.scanLine(y));
    small.write(tileTarget);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    constexpr int kSongs = 20;

    QTemporaryDir program;
    QDir(program.path()).mkpath(QStringLiteral("PicLib"));
    QDir(program.path()).mkpath(QStringLiteral("MusicLib"));
    const Library library(program.path());
    const QString photo = program.filePath(QStringLiteral("photo.jpg"));
    WriteBenchPhoto(photo, false);
    const QByteArray photoBytes = ReadBytes(photo);
    QFile::remove(photo);
    const QByteArray thumbnail = MakeJpeg({.width = 80, .height = 60});
    const QByteArray description = QByteArray(280, 'x');

    std::vector<TPicInfoRec> pictures(static_cast<size_t>(photos));
    for (int i = 0; i < photos; ++i) {
        TPicInfoRec& r = pictures[size_t(i)];
        const QByteArray id = QByteArray::number(0x51A000 + i, 16).toUpper();
        r.mc.set("album");
        r.tm.set("title " + QByteArray::number(i));
        r.fileId.set(id);
        r.hasSm = i % 2 == 0;
        WriteBytes(library.storedPicturePath(id), photoBytes);
        WriteBytes(library.thumbnailPath(id), thumbnail);
        if (r.hasSm)
            WriteBytes(library.descriptionPath(id), description);
    }
    std::vector<TMusicInfoRec> music(kSongs);
    QByteArray song(4 << 20, '\0');
    for (int i = 0; i < kSongs; ++i) {
        QRandomGenerator(unsigned(i))
            .fillRange(reinterpret_cast<quint32*>(song.data()), song.size() / 4);
        const QByteArray name = "S" + QByteArray::number(i) + ".mp3";
        music[size_t(i)].mc.set("song");
        music[size_t(i)].fileName.set(name);
        WriteBytes(library.musicFilePath(name), song);
    }
    WriteBytes(program.filePath(QStringLiteral("data1")), QByteArray(2 << 20, 'v'));
    const std::vector<char> ticked(kSongs, 1);

    QTemporaryDir out;
    const AlbumOrder order{pictures, music, ticked, "album", AlbumType::Standard, out.path()};
    const AlbumWriter writer(library, order);
    const WebSizes sizes =
        SizesFor(ReadPictureSize(library.storedPicturePath(pictures[0].fileId.text())));
    enum Run { Album, Floor, Copy };
    const char* const names[] = {"album", "floor", "cp -r"};
    std::vector<double> times[3], cpuTimes[3], toFloor, toFloorCpu, toCopy;
    for (int round = 0; round <= rounds; ++round) {
        for (int which = 0; which < 3; ++which) {
            const Run run = Run((which + round) % 3);
            const QString target = out.filePath(QStringLiteral("MyAlbum"));
            QDir(target).removeRecursively();
            flushCache();
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = ProcessSeconds();
            if (run == Album) {
                writer.write();
            } else if (run == Floor) {
                QDir().mkpath(target);
                RunParallel({photos,
                             0,
                             0,
                             [&](int i) {
                                 const QByteArray id = pictures[size_t(i)].fileId.text();
                                 const QString n = QString::number(i + 1);
                                 FloorCopies(library.storedPicturePath(id), sizes,
                                             target + "/p" + n + ".jpg",
                                             target + "/s" + n + ".jpg");
                             },
                             {},
                             {}});
            } else {
                QDir().mkpath(target);
                QProcess::execute(QStringLiteral("cp"),
                                  {QStringLiteral("-r"), library.picLibDir(), library.musicLibDir(),
                                   program.filePath(QStringLiteral("data1")), target});
            }
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            const double cpu = ProcessSeconds() - cpuBefore;
            std::printf("%s %d  %-6s %.3f s (CPU of this process %.3f s)\n",
                        round == 0 ? "warm-up" : "round  ", round, names[run], seconds, cpu);
            std::fflush(stdout);
            if (round > 0) {
                times[run].push_back(seconds);
                cpuTimes[run].push_back(cpu);
            }
        }
        if (round > 0) {
            toFloor.push_back(times[Album].back() / times[Floor].back());
            toFloorCpu.push_back(cpuTimes[Album].back() / cpuTimes[Floor].back());
            toCopy.push_back(times[Album].back() / times[Copy].back());
        }
    }
    QDir(out.filePath(QStringLiteral("MyAlbum"))).removeRecursively();
    const double bytes = double(photos) * double(photoBytes.size() + thumbnail.size()) +
                         double(photos / 2 + photos % 2) * description.size() +
                         double(kSongs) * song.size();
    std::printf("%d photos of %.1f MB (web copies %dx%d decoded at %d/8), %d songs of 4 MB: "
                "%.2f GB\n",
                photos, photoBytes.size() / 1048576.0, sizes.screen.width(), sizes.screen.height(),
                sizes.scale, kSongs, bytes / 1e9);
    for (const Run run : {Album, Floor, Copy})
        std::printf("%-6s median %.3f s, best %.3f s\n", names[run], median(times[run]),
                    *std::min_element(times[run].begin(), times[run].end()));
    const double ratio = median(toFloor);
    std::printf("album / floor per round: median %.2f (goal <= 1.20)\n", ratio);
    std::printf("album / floor in CPU time per round: median %.2f\n", median(toFloorCpu));
    std::printf("album / cp -r per round: median %.2f\n", median(toCopy));
    return ratio <= 1.2 ? 0 : 1;
}
