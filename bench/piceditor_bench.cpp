// Picture editor: opening the catalogue, re-ordering it and opening the list, on
// catalogues of 10 to 100 000 pictures (one in ten with a description).
#include "piceditor/piceditormodel.h"
#include "store/records.h"
#include "toolkit/tickedlist.h"

#include "guibenchmain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>

namespace {

struct Catalogue {
    QTemporaryDir dir;
    QString programDir() const { return dir.path() + QLatin1Char('/'); }
};

// A catalogue of n pictures in the program folder, one in ten described.
void WriteCatalogue(const QString& programDir, int n) {
    QDir().mkpath(programDir + "PicLib");
    std::mt19937 random(n);
    QByteArray bytes;
    bytes.reserve(qsizetype(n) * sizeof(TPicInfoRec));
    for (int i = 0; i < n; ++i) {
        TPicInfoRec rec;
        rec.mc.set(ToGbk(QStringLiteral("像册%1").arg(random() % 40)));
        rec.tm.set(ToGbk(QStringLiteral("题目%1").arg(i)));
        rec.sj.set(Placeholder::noDate());
        rec.dd.set(Placeholder::notEntered());
        rec.fl.set(ToGbk(QStringLiteral("分类%1").arg(random() % 12)));
        const QByteArray id = QByteArray::number(0x5A0000 + i, 16).toUpper();
        rec.fileId.set(id);
        if (i % 10 == 0) {
            rec.hasSm = 1;
            QFile f(programDir + "PicLib/w" + QString::fromLatin1(id));
            f.open(QIODevice::WriteOnly);
            f.write(ToGbk(QStringLiteral("这是第%1张图片的说明。\r\n第二行。").arg(i)));
        }
        bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    QFile f(programDir + "PicInfo");
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// One catalogue per size, made once for the whole run.
const Catalogue& catalogue(int n) {
    static std::map<int, std::unique_ptr<Catalogue>> made;
    auto& c = made[n];
    if (!c) {
        c = std::make_unique<Catalogue>();
        WriteCatalogue(c->programDir(), n);
    }
    return *c;
}

// What opening the editor asks of its model: the catalogue loaded and the
// first picture's form, description included.
void OpenEditorModel(PicEditorModel& model) {
    model.load();
    if (model.count() > 0)
        benchmark::DoNotOptimize(model.workDesc(0).size());
}

PicEditorModel loadedModel(int n) {
    PicEditorModel model{Library(catalogue(n).programDir())};
    model.load();
    std::mt19937 random(1);
    for (int row = 0; row < model.count(); ++row)
        model.editOrderNumber(row, QByteArray::number(int(random() % 2000) - 100));
    return model;
}

void BM_OpenEditorModel(benchmark::State& state) {
    const int n = int(state.range(0));
    PicEditorModel model{Library(catalogue(n).programDir())};
    for (auto _ : state) {
        OpenEditorModel(model);
        benchmark::DoNotOptimize(model.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OpenEditorModel)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Reorder(benchmark::State& state) {
    const int n = int(state.range(0));
    const PicEditorModel original = loadedModel(n);
    for (auto _ : state) {
        state.PauseTiming();
        PicEditorModel model = original;
        state.ResumeTiming();
        model.reorder();
        benchmark::DoNotOptimize(model.work(0).xh);
    }
}
BENCHMARK(BM_Reorder)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same keys, already built, sorted by std::stable_sort alone.
void BM_BareStableSortOfKeys(benchmark::State& state) {
    const int n = int(state.range(0));
    const PicEditorModel model = loadedModel(n);
    std::vector<std::string> keys;
    for (int row = 0; row < n; ++row) {
        const QByteArray key = PicEditorModel::SortKey(model.work(row));
        keys.emplace_back(key.constData(), key.size());
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> sorted = keys;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_BareStableSortOfKeys)->Arg(100000)->Unit(benchmark::kMillisecond);

// A loaded model in a list of the editor's size.
struct ShownList {
    explicit ShownList(int n) : model(loadedModel(n)), table(model, columns(), &view) {
        view.resize(468, 149);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(19);
        view.setModel(&table);
    }
    PicEditorModel model;
    QTableView view;
    TickedTable table;

    std::vector<ListColumn> columns() {
        std::vector<ListColumn> out;
        for (int field = 0; field < model.fieldCount(); ++field)
            out.push_back({"", 50, [this, field](int row) {
                               return model.cell(row, field);
                           }});
        return out;
    }
};

// The list: re-ordered, which resets it, laid out and painted once.
void BM_OpenList(benchmark::State& state) {
    ShownList list(int(state.range(0)));
    QTableView& view = list.view;
    PicEditorModel& model = list.model;
    for (auto _ : state) {
        model.reorder();
        view.scrollToBottom();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_OpenList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Tick all and untick all on a shown list: the list must hear of it once, not
// once per row.
void BM_TickAllShown(benchmark::State& state) {
    ShownList list(int(state.range(0)));
    PicEditorModel& model = list.model;
    QTableView& view = list.view;
    view.show();
    bool on = true;
    for (auto _ : state) {
        model.setAllTicked(on);
        benchmark::DoNotOptimize(view.grab());
        on = !on;
    }
}
BENCHMARK(BM_TickAllShown)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// One opening in a process of its own, to be timed against another build:
//   piceditor_bench --make DIR N   writes a catalogue of N pictures into DIR
//   piceditor_bench --open DIR     opens it once and prints the milliseconds,
//                                  the processor seconds and the peak memory
int main(int argc, char** argv) {
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--make") && argc > 3) {
        WriteCatalogue(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'), std::atoi(argv[3]));
        return 0;
    }
    if (mode == QLatin1String("--open")) {
        PicEditorModel model{Library(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'))};
        QElapsedTimer clock;
        clock.start();
        OpenEditorModel(model);
        const qint64 ms = clock.elapsed();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("open %d pictures: %lld ms, cpu %.3f s, peak %.1f MB\n", model.count(),
                    static_cast<long long>(ms),
                    double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                    double(usage.ru_maxrss) / 1024);
        return 0;
    }
    return RunWidgetBenchmarks(argc, argv);
}
