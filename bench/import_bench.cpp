#include "common/jpegfixtures.h"
#include "import/importsave.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

// Importing 200 camera-sized JPEGs through the picture save: on one thread and on
// one per core, against the work a save of one picture at a time cannot avoid:
// the same file copies and thumbnails done alone, one after the other. The save
// on one thread may cost at most 1.3 times the bare work; on two cores the save
// should take at most 1 / 1.7 of the save on one thread.
//
//   import_bench alternate [rounds] [photos]
// instead times the save on every core against the same copies and thumbnails
// made on as many plain threads with each file synced, alternating in every
// round, over photos of camera sizes from about 2.5 to 9 MB; the figure is the
// median of the per-round ratios, which should be at most 1.1.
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

namespace {

// Photos of a camera's mix: small and large ones in turn, so that a picture
// that takes long is followed by short ones.
std::vector<ImportEntry> CameraPhotos(const QString& dir, int count) {
    const JpegFixture kinds[] = {{.width = 3000, .height = 2000, .seed = 1, .noise = 24},
                                 {.width = 4000, .height = 3000, .seed = 2, .noise = 40},
                                 {.width = 3264, .height = 2448, .seed = 3, .noise = 32},
                                 {.width = 4608, .height = 3456, .seed = 4, .noise = 48}};
    std::vector<QByteArray> photos;
    for (const JpegFixture& k : kinds) {
        photos.push_back(MakeJpeg(k));
        std::printf("photo %dx%d: %.1f MB\n", k.width, k.height, photos.back().size() / 1e6);
    }
    std::vector<ImportEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        WriteBytes(path, photos[size_t(i) % photos.size()]);
        entries.push_back({path, true});
    }
    return entries;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Timed {
    double wall = 0, cpu = 0;
};

// Times `work` on a fresh program folder, which goes afterwards, untimed.
Timed Time(const std::function<void(const QString& program)>& work) {
    QTemporaryDir program;
    QElapsedTimer timer;
    const double cpu = CpuSeconds();
    timer.start();
    work(program.path());
    return {double(timer.nsecsElapsed()) / 1e9, CpuSeconds() - cpu};
}

// The least the save does on every core: each copy and thumbnail made and
// synced, by plain threads taking the next photo as they finish one.
void CopiesAndThumbnailsSynced(const std::vector<ImportEntry>& entries, const QString& program) {
    const QString lib = program + QStringLiteral("/PicLib/");
    QDir().mkpath(lib);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next++) < entries.size();) {
            const QString stored = lib + QStringLiteral("p%1.jpg").arg(i);
            const QString thumbnail = lib + QStringLiteral("s%1.jpg").arg(i);
            CopyFileReplacing(entries[i].path, stored);
            MakeThumbnail(stored, thumbnail);
            SyncFileToDisk(stored);
            SyncFileToDisk(thumbnail);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < QThread::idealThreadCount(); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Alternate(int rounds, int count) {
    QTemporaryDir sources;
    const std::vector<ImportEntry> entries = CameraPhotos(sources.path(), count);
    std::printf("%d photos, %d threads\n", count, QThread::idealThreadCount());
    const auto save = [&] {
        return Time([&](const QString& program) {
            const ImportOutcome out = SavePictures(Library(program), entries, {}, {}, 0);
            if (out.saved != count)
                std::fprintf(stderr, "saved %d of %d\n", out.saved, count);
        });
    };
    const auto bare = [&] {
        return Time([&](const QString& program) { CopiesAndThumbnailsSynced(entries, program); });
    };
    std::vector<double> ratios, cpuRatios;
    for (int round = 0; round <= rounds; ++round) {
        Timed a, b;
        if (round % 2 == 0) {
            a = bare();
            b = save();
        } else {
            b = save();
            a = bare();
        }
        std::printf("%s %d  synced copies+thumbnails %.2f s (cpu %.2f)  import %.2f s (cpu %.2f)  "
                    "ratio %.3f  cpu ratio %.3f\n",
                    round == 0 ? "warm-up" : "round  ", round, a.wall, a.cpu, b.wall, b.cpu,
                    b.wall / a.wall, b.cpu / a.cpu);
        if (round > 0) {
            ratios.push_back(b.wall / a.wall);
            cpuRatios.push_back(b.cpu / a.cpu);
        }
    }
    std::printf("import / synced copies+thumbnails over %d rounds: median %.3f (min %.3f, max "
                "%.3f), cpu median %.3f (goal <= 1.10)\n",
                rounds, Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), Median(cpuRatios));
    return Median(ratios) <= 1.1 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "alternate") == 0) {
        QCoreApplication app(argc, argv);
        return Alternate(argc > 2 ? std::max(1, std::atoi(argv[2])) : 7,
                         argc > 3 ? std::max(1, std::atoi(argv[3])) : kPhotos);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
