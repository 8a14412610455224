#include "common/jpegfixtures.h"
#include "import/importsave.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/safefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

// Importing 200 camera-sized JPEGs through the picture save: on one thread and on
// one per core, against the work a save of one picture at a time cannot avoid:
// the same file copies and thumbnails done alone, one after the other. The save
// on one thread may cost at most 1.3 times the bare work; on two cores the save
// should take at most 1 / 1.7 of the save on one thread.
namespace {

constexpr int kPhotos = 200;

struct Sources {
    QTemporaryDir dir;
    std::vector<ImportEntry> entries;

    Sources() {
        std::vector<QByteArray> photos;
        for (unsigned seed = 1; seed <= 4; ++seed)
            photos.push_back(MakeJpeg({.width = 3000, .height = 2000, .seed = seed}));
        for (int i = 0; i < kPhotos; ++i) {
            const QString path =
                dir.path() + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            WriteBytes(path, photos[i % photos.size()]);
            entries.push_back({path, true});
        }
    }
};

const Sources& TheSources() {
    static const Sources sources;
    return sources;
}

// Argument: the number of threads making pictures (0: one per core).
void BM_ImportSave(benchmark::State& state) {
    const int workers = int(state.range(0));
    const Sources& s = TheSources();
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<QTemporaryDir>();
        const Library library(program->path());
        state.ResumeTiming();
        const ImportOutcome out = SavePictures(
            library, s.entries, {}, [](int) {}, workers);
        benchmark::DoNotOptimize(out.saved);
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["pictures"] = kPhotos;
}

void BM_CopiesAndThumbnailsAlone(benchmark::State& state) {
    const Sources& s = TheSources();
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<QTemporaryDir>();
        const QString lib = program->path() + QStringLiteral("/PicLib/");
        QDir().mkpath(lib);
        state.ResumeTiming();
        for (int i = 0; i < kPhotos; ++i) {
            const QString stored = lib + QStringLiteral("p%1.jpg").arg(i);
            CopyFileReplacing(s.entries[i].path, stored);
            MakeThumbnail(stored, lib + QStringLiteral("s%1.jpg").arg(i));
        }
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["pictures"] = kPhotos;
}

} // namespace

BENCHMARK(BM_CopiesAndThumbnailsAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportSave)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_CopiesAndThumbnailsAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
