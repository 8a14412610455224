#include "benchsupport.h"
#include "common/jpegfixtures.h"
#include "media/musicplayer.h"
#include "viewer/core/pictures.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/viewerwidgets.h"

#include "guibenchmain.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Opening an album of 1 000 pictures may take at most 1.5 times as long as one of
// 10 until the first picture shows; fitting a 12-megapixel photo to a 1280 x 800
// screen may cost at most half of a full decode with smooth scaling.
namespace {

QByteArray Field(const QByteArray& text, int capacity) {
    QByteArray field(capacity + 1, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    return field;
}

// A standard album of `count` pictures: camera-sized photos (links to one file,
// to spare the disk) and their thumbnails.
struct BenchAlbum {
    QTemporaryDir dir;
    explicit BenchAlbum(int count) {
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        const QString photo = dir.path() + QStringLiteral("/photo.jpg");
        WriteBytes(photo, MakeJpeg({.width = 3000, .height = 2000}));
        const QByteArray thumb = MakeJpeg({.width = 80, .height = 60});
        QByteArray records;
        for (int n = 1; n <= count; ++n) {
            const QByteArray no = QByteArray::number(n);
            records += Field("Photo " + no, 20) + Field("2020", 14) + Field("Home", 20) +
                       Field("Family", 20) + QByteArray(1, '\0') + Field(no, 10);
            QFile::link(photo, dir.path() + QStringLiteral("/Data/p%1.jpg").arg(n));
            WriteBytes(dir.path() + QStringLiteral("/Data/s%1.jpg").arg(n), thumb);
        }
        WriteBytes(dir.path() + QStringLiteral("/pic"), records);
    }
};

void BM_OpenAlbum(benchmark::State& state) {
    const BenchAlbum album(int(state.range(0)));
    SdlMusicPlayer player; // the album has no music: the device is never opened
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TSee1Frm window(album.dir.path(), player);
        window.show();
        auto* view = static_cast<PictureView*>(window.findChild<QWidget*>(QStringLiteral("PImg")));
        while (view->picture().isNull())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents(); // the first paint, thumbnails included
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_OpenAlbum)->Arg(10)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

const QString& Photo12MP() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/photo.jpg");
        WriteBenchPhoto(p, false);
        return p;
    }();
    return path;
}

void BM_FitToScreen(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFitted(Photo12MP(), {1280, 800}));
}
BENCHMARK(BM_FitToScreen)->Unit(benchmark::kMillisecond);

void BM_FullDecodeAndSmoothScale(benchmark::State& state) {
    for (auto _ : state) {
        QImageReader reader(Photo12MP());
        const QImage full = reader.read();
        benchmark::DoNotOptimize(
            full.scaled(QSize(1280, 800), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}
BENCHMARK(BM_FullDecodeAndSmoothScale)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
