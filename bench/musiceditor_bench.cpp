// Music editor: opening the catalogue and re-ordering it by number, on catalogues
// of 10 000 and 100 000 items, against a bare stable sort of the numbers.
#include "musiceditor/musiceditormodel.h"
#include "store/records.h"
#include "store/safefile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace {

// One catalogue per size, made once for the whole run.
QString catalogue(int n) {
    // Static so the temporary folders live for the whole run and are not deleted; keyed by size,
    // so each size is written only once.
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[n];
    if (dir)
        return dir->path() + QLatin1Char('/');
    dir = std::make_unique<QTemporaryDir>();
    const QString programDir = dir->path() + QLatin1Char('/');
    // Seeded with the size, so a catalogue of a given size always holds the same records.
    std::mt19937 random(n);
    QByteArray bytes;
    bytes.reserve(qsizetype(n) * sizeof(TMusicInfoRec));
    for (int i = 0; i < n; ++i) {
        TMusicInfoRec rec;
        rec.mc.set(ToGbk(QStringLiteral(" 曲目%1 ").arg(i)));
        rec.fl.set(ToGbk(QStringLiteral("歌曲")));
        rec.yc.set(ToGbk(QStringLiteral("歌手%1").arg(random() % 300)));
        rec.fg.set(ToGbk(QStringLiteral("风格%1").arg(random() % 12)));
        rec.sj.set(Placeholder::noYear());
        rec.ly.set(ToGbk(QStringLiteral("地区%1").arg(random() % 8)));
        // A distinct name per record: i = 0 gives 1B5A0000.mp3.
        rec.fileName.set("1B" + QByteArray::number(0x5A0000 + i, 16).toUpper() + ".mp3");
        // Records are stored back to back as raw struct bytes, so the file is exactly n times the
        // record size.
        bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    QDir().mkpath(programDir + "MusicLib");
    WriteFileWhole(programDir + "MusicInfo", bytes, Durability::Cached);
    return programDir;
}

// Loads the catalogue and gives every row a pseudo-random order number from -100 to 1899, seeded
// with 1 so each call yields the same numbers; with 10 000 or 100 000 rows, many rows share a
// number.
MusicEditorModel numberedModel(int n) {
    MusicEditorModel model{Library(catalogue(n))};
    model.load();
    std::mt19937 random(1);
    for (int row = 0; row < model.count(); ++row)
        model.editOrderNumber(row, QByteArray::number(int(random() % 2000) - 100));
    return model;
}

void BM_OpenMusicEditor(benchmark::State& state) {
    const int n = int(state.range(0));
    MusicEditorModel model{Library(catalogue(n))};
    for (auto _ : state) {
        model.load();
        benchmark::DoNotOptimize(model.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OpenMusicEditor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReorderMusic(benchmark::State& state) {
    const int n = int(state.range(0));
    // Built once outside the loop; each iteration copies it untimed, so every timed reorder starts
    // from the same unsorted rows.
    const MusicEditorModel original = numberedModel(n);
    for (auto _ : state) {
        state.PauseTiming();
        MusicEditorModel model = original;
        state.ResumeTiming();
        model.reorder();
        // Using the first row's value keeps the reorder from being optimised away.
        benchmark::DoNotOptimize(model.work(0).xh);
    }
}
BENCHMARK(BM_ReorderMusic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same from a cold cache, as a click finds the catalogue after other work:
// a larger buffer is walked through before each run.
void BM_ReorderMusicCold(benchmark::State& state) {
    const int n = int(state.range(0));
    const MusicEditorModel original = numberedModel(n);
    // A 64 MB buffer, larger than common processor caches, to push the catalogue out before each
    // run.
    std::vector<char> other(64 << 20, 1);
    for (auto _ : state) {
        state.PauseTiming();
        MusicEditorModel model = original;
        // Writing one byte in every 64 touches each cache line of the buffer.
        for (size_t i = 0; i < other.size(); i += 64)
            other[i] = char(other[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        model.reorder();
        benchmark::DoNotOptimize(model.work(0).xh);
    }
}
BENCHMARK(BM_ReorderMusicCold)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same numbers, sorted by std::stable_sort alone.
void BM_BareStableSortOfNumbers(benchmark::State& state) {
    const int n = int(state.range(0));
    const MusicEditorModel model = numberedModel(n);
    std::vector<int> numbers;
    for (int row = 0; row < n; ++row)
        numbers.push_back(model.work(row).xh);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> sorted = numbers;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
// Only the larger size is timed as the floor.
BENCHMARK(BM_BareStableSortOfNumbers)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which parses the benchmark flags and runs every benchmark registered above.
BENCHMARK_MAIN();
