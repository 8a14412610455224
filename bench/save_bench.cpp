#include "common/editorfields.h"
#include "common/programdir.h"
#include "piceditor/piceditormodel.h"
#include "store/description.h"
#include "store/library.h"
#include "store/records.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The picture editor's journalled save against the save it replaced, which put
// PicInfo in place and then each description by a rename of its own, with a
// folder sync after each. A library of 2 000 pictures, 1 000 of them described;
// the save changes every title and description and marks every tenth picture.
// Each run saves a fresh copy of the same library from the same edits, on the
// disk that holds the temporary folder; dirty pages are flushed before each
// run, a first round warms up uncounted, and the two saves alternate. Each
// round's two runs are compared with each other and the median of those ratios
// is the figure. Goal: the journalled save costs at most 1.3 times the old one.
//
//   save_bench [pictures] [rounds]

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void makeLibrary(const Library& lib, int n) {
    lib.ensurePicLib();
    std::vector<TPicInfoRec> records(n);
    for (int i = 0; i < n; ++i) {
        TPicInfoRec& r = records[i];
        const QByteArray id = "1A" + QByteArray::number(0x40000 + i, 16).toUpper();
        r.mc.set(ToGbk(QStringLiteral("像册%1").arg(i % 20)));
        r.tm.set(ToGbk(QStringLiteral("标题%1").arg(i)));
        r.sj.set(Placeholder::noDate());
        r.dd.set(Placeholder::notEntered());
        r.fl.set(Placeholder::notEntered());
        r.fileId.set(id);
        r.hasSm = i % 2;
        WriteFileWhole(lib.storedPicturePath(id), QByteArray(20000, 'p'), Durability::Cached);
        WriteFileWhole(lib.thumbnailPath(id), QByteArray(2000, 's'), Durability::Cached);
        if (r.hasSm)
            WriteFileWhole(lib.descriptionPath(id),
                           ToGbk(QStringLiteral("第%1张照片的说明，写了两行。\r\n第二行").arg(i)),
                           Durability::Cached);
    }
    lib.pictures().rewrite(records);
}

void edit(PicEditorModel& model) {
    for (int row = 0; row < model.count(); ++row) {
        model.edit(row, FieldTitled(model, "题目"), ToGbk(QStringLiteral("新标题%1").arg(row)));
        model.editDescription(row, ToGbk(QStringLiteral("新的说明%1").arg(row)));
        model.setMark(row, row % 10 == 0);
    }
}

// The old save: every description staged, PicInfo replaced, then each
// description renamed into place and its folder synced, then the dropped files
// deleted.
void oldSave(const PicEditorModel& model, const Library& lib) {
    std::vector<TPicInfoRec> kept;
    std::vector<StagedFile> staged;
    QStringList dropped, keptFiles;
    for (int i = 0; i < model.count(); ++i) {
        const TPicEditRec& rec = model.work(i);
        const QByteArray id = rec.info.fileId.text();
        if (rec.sc) {
            dropped << lib.storedPicturePath(id) << lib.thumbnailPath(id);
            if (model.loaded(i).info.hasSm)
                dropped << lib.descriptionPath(id);
            continue;
        }
        kept.push_back(rec.info);
        keptFiles << lib.storedPicturePath(id) << lib.thumbnailPath(id);
        if (rec.info.hasSm)
            staged.push_back(StageDescription(lib.descriptionPath(id), model.workDesc(i)));
    }
    lib.pictures().rewrite(kept);
    for (StagedFile& file : staged)
        file.commit();
    for (const QString& path : FilesNotKept(dropped, keptFiles))
        DeleteFileQuietly(path);
}

} // namespace

int main(int argc, char* argv[]) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir work;
    const QString fixture = work.path() + QStringLiteral("/fixture/");
    makeLibrary(Library(fixture), n);

    std::vector<double> journalTimes, oldTimes, ratios;
    for (int round = 0; round <= rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool journalled = (k == 0) == (round % 2 == 0);
            const QString dir = work.path() + QStringLiteral("/run/");
            QDir(dir).removeRecursively();
            CopyTree(fixture, dir);
            const Library lib(dir);
            PicEditorModel model(lib);
            model.load();
            edit(model);
            ::sync();
            QElapsedTimer timer;
            timer.start();
            if (journalled)
                model.save();
            else
                oldSave(model, lib);
            const double seconds = timer.nsecsElapsed() / 1e9;
            std::printf("%s %d  %-9s %.3f s\n", round == 0 ? "warm-up" : "round  ", round,
                        journalled ? "journal" : "old", seconds);
            if (round > 0)
                (journalled ? journalTimes : oldTimes).push_back(seconds);
        }
        if (round > 0)
            ratios.push_back(journalTimes.back() / oldTimes.back());
    }
    const double ratio = median(ratios);
    std::printf("journal: median %.3f s; old: median %.3f s\n", median(journalTimes),
                median(oldTimes));
    std::printf("journal / old per round: median %.2f (goal <= 1.30)\n", ratio);
    return ratio <= 1.3 ? 0 : 1;
}
