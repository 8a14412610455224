#include "album/albumwriter.h"
#include "benchsupport.h"
#include "common/jpegfixtures.h"
#include "store/library.h"
#include "store/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Generating a standard album of 1 000 camera-sized photos (one 4000 x 3000
// JPEG of about 4 MB stored 1 000 times, with thumbnails and every other one
// described) and 20 music files of 4 MB against `cp -r` of the same library
// files. Both write into the same file system; dirty pages are flushed before
// each run, a first round warms the file system up uncounted, and the runs
// alternate. The disk is shared and its speed drifts, so each round's two runs
// are compared with each other and the median of those ratios is the figure.
// Goal: the album costs at most 1.2 times the plain copy.
//
//   album_bench [photos] [rounds]

namespace {

void flushCache() {
    QProcess::execute(QStringLiteral("sync"), {});
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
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
    std::vector<double> albumTimes, copyTimes, ratios;
    for (int round = 0; round <= rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const bool albumFirst = round % 2 == 0;
            const bool album = (which == 0) == albumFirst;
            const QString target = out.filePath(QStringLiteral("MyAlbum"));
            QDir(target).removeRecursively();
            flushCache();
            QElapsedTimer clock;
            clock.start();
            if (album) {
                writer.write();
            } else {
                QDir().mkpath(target);
                QProcess::execute(QStringLiteral("cp"),
                                  {QStringLiteral("-r"), library.picLibDir(), library.musicLibDir(),
                                   program.filePath(QStringLiteral("data1")), target});
            }
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            std::printf("%s %d  %-6s %.3f s\n", round == 0 ? "warm-up" : "round  ", round,
                        album ? "album" : "cp -r", seconds);
            std::fflush(stdout);
            if (round > 0)
                (album ? albumTimes : copyTimes).push_back(seconds);
        }
        if (round > 0)
            ratios.push_back(albumTimes.back() / copyTimes.back());
    }
    QDir(out.filePath(QStringLiteral("MyAlbum"))).removeRecursively();
    const double ratio = median(ratios);
    const double bytes = double(photos) * double(photoBytes.size() + thumbnail.size()) +
                         double(photos / 2 + photos % 2) * description.size() +
                         double(kSongs) * song.size();
    std::printf("%d photos of %.1f MB, %d songs of 4 MB: %.2f GB\n", photos,
                photoBytes.size() / 1048576.0, kSongs, bytes / 1e9);
    std::printf("album: median %.3f s, best %.3f s; cp -r: median %.3f s, best %.3f s\n",
                median(albumTimes), *std::min_element(albumTimes.begin(), albumTimes.end()),
                median(copyTimes), *std::min_element(copyTimes.begin(), copyTimes.end()));
    std::printf("album / cp -r per round: median %.2f (goal <= 1.20)\n", ratio);
    return ratio <= 1.2 ? 0 : 1;
}
