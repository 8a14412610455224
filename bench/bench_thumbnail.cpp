/*
 * Benchmarks MakeThumbnail against FullDecodeThumbnail, InMemoryThumbnail and HuffmanFloor on a
 * baseline and a progressive photo, all reading from one shared Photos folder.
 */
#include "benchsupport.h"
#include "media/picture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// The photos come from ZELVORA_BENCH_DIR (photo.jpg, progressive.jpg, as the
// comparison script leaves them) or are made once in a temporary folder.
namespace {

struct Photos {
    QString dir;
    std::unique_ptr<QTemporaryDir> temporary;

    // Without ZELVORA_BENCH_DIR both photos are written into a temporary folder that temporary
    // keeps alive as long as the Photos object.
    Photos() {
        dir = qEnvironmentVariable("ZELVORA_BENCH_DIR");
        if (dir.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            dir = temporary->path();
            WriteBenchPhoto(dir + QStringLiteral("/photo.jpg"), false);
            WriteBenchPhoto(dir + QStringLiteral("/progressive.jpg"), true);
        }
    }
    // Any nonzero argument picks the progressive photo.
    QString photo(int progressive) const {
        return dir +
               (progressive ? QStringLiteral("/progressive.jpg") : QStringLiteral("/photo.jpg"));
    }
    // Every thumbnail-writing run overwrites this one file.
    QString thumb() const { return dir + QStringLiteral("/bench_thumb.jpg"); }
};

// A function-local static, so the photos are found or written once, on first use, and shared by
// all benchmarks.
const Photos& ThePhotos() {
    static const Photos photos;
    return photos;
}

void BM_MakeThumbnail(benchmark::State& state) {
    const Photos& p = ThePhotos();
    for (auto _ : state)
        MakeThumbnail(p.photo(int(state.range(0))), p.thumb());
}

void BM_FullDecodeThumbnail(benchmark::State& state) {
    const Photos& p = ThePhotos();
    for (auto _ : state)
        FullDecodeThumbnail(p.photo(int(state.range(0))), p.thumb());
}

void BM_InMemoryThumbnail(benchmark::State& state) {
    const Photos& p = ThePhotos();
    for (auto _ : state)
        InMemoryThumbnail(p.photo(int(state.range(0))), p.thumb());
}

void BM_HuffmanFloor(benchmark::State& state) {
    const Photos& p = ThePhotos();
    for (auto _ : state)
        HuffmanFloor(p.photo(int(state.range(0))));
}

} // namespace

// Argument 0: baseline 4:2:0 photo; 1: its progressive variant.
BENCHMARK(BM_MakeThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullDecodeThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Run on the baseline photo only.
BENCHMARK(BM_InMemoryThumbnail)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HuffmanFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
