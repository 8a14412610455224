#include "store/library.h"
#include "store/records.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <vector>

// A PicInfo catalogue of 100 000 records of 121 bytes, read whole through the
// library and, for comparison, as plain bytes.
namespace {

constexpr int kRecords = 100000;

struct Catalogue100k {
    QTemporaryDir dir;
    Catalogue100k() {
        std::vector<TPicInfoRec> records(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            TPicInfoRec& r = records[size_t(i)];
            r.mc.set("album");
            r.tm.set("title " + QByteArray::number(i));
            r.sj.set("2004-03-12");
            r.dd.set("place");
            r.fl.set("family");
            r.hasSm = i % 2;
            r.fileId.set(QByteArray::number(0x9D78224DD0LL + i, 16).toUpper());
        }
        Library(dir.path()).pictures().rewrite(records);
    }
    QString path() const { return Library(dir.path()).picInfoPath(); }
};

// With argument 1 the allocator hands back its free memory between runs, so
// every run pays for fresh pages as the first read after opening a library
// does; with 0 the runs reuse warm memory.
void Cool(benchmark::State& state) {
    if (state.range(0) == 0)
        return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

const Catalogue100k& TheCatalogue() {
    static const Catalogue100k catalogue;
    return catalogue;
}

void BM_CatalogueReadAll(benchmark::State& state) {
    const Library library(TheCatalogue().dir.path());
    for (auto _ : state) {
        std::vector<TPicInfoRec> records = library.pictures().readAll();
        if (records.size() != size_t(kRecords))
            state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(records.data());
        records = {};
        Cool(state);
    }
}

void BM_CatalogueFileBytes(benchmark::State& state) {
    const QString path = TheCatalogue().path();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.data());
        bytes = {};
        Cool(state);
    }
}

} // namespace

BENCHMARK(BM_CatalogueReadAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CatalogueFileBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
