#include "app/kestrixfrm.h"
#include "benchsupport.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/records.h"
#include "store/safefile.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include "guibenchmain.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <benchmark/benchmark.h>

// The picture editor's preview of a 12-megapixel photo in its 231 x 173 box: the
// scaled decode the editor does may cost at most a quarter of a full decode with
// smooth scaling. Moving through 100 rows of such photos with the list's own
// Down key must keep every step on the window's thread under 16 ms.
namespace {

const QSize kBox(231, 173);

const QString& Photo() {
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/photo.jpg");
    if (!QFile::exists(path))
        WriteBenchPhoto(path, false);
    return path;
}

QPixmap Shown(const QImage& image, QSize size) {
    return QPixmap::fromImage(
        image.scaled(FitToBox(size, kBox), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void BM_ScaledPreview(benchmark::State& state) {
    for (auto _ : state) {
        const PreviewPicture picture = LoadPicture(Photo(), kBox);
        benchmark::DoNotOptimize(Shown(picture.image, picture.size));
    }
}
BENCHMARK(BM_ScaledPreview)->Unit(benchmark::kMillisecond);

void BM_FullDecodePreview(benchmark::State& state) {
    for (auto _ : state) {
        const QImage image(Photo());
        benchmark::DoNotOptimize(Shown(image, image.size()));
    }
}
BENCHMARK(BM_FullDecodePreview)->Unit(benchmark::kMillisecond);

// The editor on 100 such photos: the time each Down key spends on the window's
// thread, with the previews loading meanwhile. Reports the longest step, which
// one it was, and the median step.
void BM_EditorKeyStepsOverPhotos(benchmark::State& state) {
    QTemporaryDir dir;
    const Library lib(dir.path());
    lib.ensurePicLib();
    QByteArray catalogue;
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = "1B4E" + QByteArray::number(1000 + i);
        QFile::link(Photo(), lib.storedPicturePath(id));
        TPicInfoRec r;
        r.mc.set("album");
        r.tm.set("title");
        r.sj.set(Placeholder::noDate());
        r.dd.set(Placeholder::notEntered());
        r.fl.set(Placeholder::notEntered());
        r.fileId.set(id);
        catalogue.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    WriteFileWhole(lib.picInfoPath(), catalogue, Durability::Cached);
    DialogPrompts prompts;
    TKestrixFrm frm(dir.path(), prompts);
    frm.show();
    frm.findChild<QPushButton*>(QStringLiteral("IntoPicEditBtn"))->click();
    auto* list = frm.findChild<QAbstractItemView*>(QStringLiteral("EPLst"));
    list->setFocus();
    std::vector<double> steps;
    for (auto _ : state) {
        list->setCurrentIndex(list->model()->index(0, 3));
        QApplication::processEvents(); // the start's own repaint is no step
        for (int row = 1; row < 100; ++row) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(list, Qt::Key_Down);
            QApplication::processEvents();
            steps.push_back(clock.nsecsElapsed() / 1e6);
            QTest::qWait(2); // a held key repeats about every 30 ms
        }
    }
    state.counters["longest_step"] =
        double(std::max_element(steps.begin(), steps.end()) - steps.begin() + 1);
    std::sort(steps.begin(), steps.end());
    state.counters["longest_ms"] = steps.back();
    state.counters["median_ms"] = steps[steps.size() / 2];
}
BENCHMARK(BM_EditorKeyStepsOverPhotos)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
