#include "import/picturehalf.h"

#include "import/duplicates.h"
#include "import/importlist.h"
#include "import/importsave.h"
#include "media/picture.h"
#include "media/readproblem.h"
#include "store/catalogfields.h"
#include "store/error.h"
#include "store/library.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/previewloader.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

PictureImportHalf::PictureImportHalf(AppContext& context, QWidget* parent)
    : ImportHalf(context, PictureHalfLayout(), parent) {
    APPnl =
        new PicturePreview(this, "APPnl", "APImg", QRect(10, 165, 164, 123), QColor(128, 128, 128));
    ATSLab = MakeCaption(this, "ATSLab", QString(), QRect(10, 290, 340, 18));

    QLabel* header = MakeTitle(this, QStringLiteral("保存图片同时按以下设置保存文字信息"),
                               QRect(178, 163, 172, 34));
    header->setWordWrap(true);
    header->setStyleSheet(QStringLiteral("color: rgb(40, 70, 130);"));
    // Under the list, the picture takes the height the list leaves and half the
    // extra width; the default box beside it the other half.
    anchors_->add(APPnl, Follow{0, 0.5, 0.5, 1});
    anchors_->add(ATSLab, kWider.andDown(1, 1));
    anchors_->add(header, Follow{0.5, 1, 0.5, 0.5});
    connect(APPnl, &PicturePreview::resized, this, [this] {
        if (!previewPath_.isEmpty())
            loader_->request(previewPath_, APPnl->size());
    });
    loader_ = new PreviewLoader(this, PictureProblem);
    connect(loader_, &PreviewLoader::loaded, this, &PictureImportHalf::previewLoaded);
    connect(loader_, &PreviewLoader::failed, this, &PictureImportHalf::previewFailed);
    buildDefaults(PictureFields());
    orderTabs({upButton_, downButton_});

    emptyList();
}

void PictureImportHalf::readChoices() {
    fillPickLists(PictureFields(), context_.library.pictures().readAll());
}

void PictureImportHalf::listEmptied() {
    loader_->cancel();
    previewPath_.clear();
    APPnl->clearPicture();
    ATSLab->setText(QStringLiteral("请调入图片文件到列表！"));
}

void PictureImportHalf::P_ShowCurrentPicture(bool tell) {
    tellFailure_ = tell;
    APPnl->clearPicture();
    loader_->cancel();
    previewPath_.clear();
    const int row = list_->current();
    if (row < 0)
        return;
    if (!list_->problem(row).isEmpty()) {
        showProblem(row);
        return;
    }
    // Until the picture comes, neither it nor the size of the one before shows.
    ATSLab->clear();
    previewPath_ = list_->currentPath();
    loader_->request(previewPath_, APPnl->size());
}

void PictureImportHalf::showProblem(int row) {
    APPnl->showText(list_->problem(row).section(QLatin1Char('\n'), 0, 0));
    ATSLab->setText(QStringLiteral("当前图片分辨率：未知"));
}

void PictureImportHalf::previewLoaded(const QString& path, const PreviewPicture& picture) {
    if (path != previewPath_)
        return;
    APPnl->showPicture(picture);
    ATSLab->setText(QStringLiteral("当前图片分辨率：%1×%2 像素")
                        .arg(picture.size.width())
                        .arg(picture.size.height()));
}

void PictureImportHalf::previewFailed(const QString& path, const QString& reason) {
    const int row = list_->current();
    if (path != previewPath_ || row < 0 || list_->currentPath() != path)
        return;
    previewPath_.clear();
    // Marked in the list, the picture is told once: from now on its reason
    // shows in the preview box alone.
    list_->setProblem(row, reason);
    showProblem(row);
    if (tellFailure_)
        context_.prompts.error(list_->problem(row));
}

void PictureImportHalf::currentPicked() {
    P_ShowCurrentPicture();
}

void PictureImportHalf::LoadBtnClick() {
    const QStringList paths = context_.prompts.openFiles(
        QStringLiteral("调入图片文件"),
        {QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.heic *.heif *.png *.webp)"),
         QStringLiteral("全部 (*.jpg;*.jpeg;*.bmp)"), QStringLiteral("JPEG Image File (*.jpg)"),
         QStringLiteral("JPEG Image File (*.jpeg)"), QStringLiteral("Bitmaps (*.bmp)")},
        UserFolder(QStandardPaths::PicturesLocation));
    if (paths.isEmpty())
        return;
    QString failure;
    int duplicates = 0;
    {
        const int k = int(paths.size());
        BusyScope busy(context_.busy, k);
        duplicates = ListFindingDuplicates(
            *list_, context_.library, paths,
            [&] {
                failure = loadPaths(
                    paths,
                    [](const QString& path) {
                        const ListedPicture listed = ReadListedPicture(path);
                        return Probed{listed.header.taken,
                                      listed.notWhole
                                          ? CauseSentence(*listed.notWhole, MediaKind::Picture)
                                          : QString()};
                    },
                    PictureProblem, 0, busy);
            },
            [&](int done, int total) { busy.progress(done * k / total); });
    }
    P_ShowCurrentPicture();
    // The busy state took the focus away; the arrow keys now walk the new entries.
    view_->setFocus();
    // Shown once the window is enabled again and the hourglass is gone: one box
    // for the whole load.
    const QString note = duplicates > 0 ? DuplicatesNote(duplicates) : QString();
    if (!failure.isEmpty())
        context_.prompts.error(note.isEmpty() ? failure : failure + QStringLiteral("\n\n") + note);
    else if (!note.isEmpty())
        context_.prompts.message(note);
}

bool PictureImportHalf::save() {
    if (list_->tickedCount() == 0) {
        context_.prompts.message(
            QStringLiteral("根据你的设置，列表中没有标记为 √ 的图片可供保存！"));
        return false;
    }
    const ImportDefaults defaults = defaultTexts();
    ImportOutcome outcome;
    const bool saved = RunGuarded(context_.prompts, [&] {
        BusyScope busy(context_.busy, list_->count() + 5);
        busy.progress(5);
        busy.run([&](const Progress& progress) {
            outcome = SavePictures(context_.library, list_->entries(), defaults,
                                   [&](int i) { progress(i + 5); });
        });
    });
    if (!saved) {
        // Nothing was saved; the error is shown and the list is as it was.
        saveButton_->setFocus();
        return false;
    }
    if (outcome.left.empty()) {
        emptyList();
        context_.prompts.message(QStringLiteral("列表中的图片已全部保存到系统图片库！") +
                                 damagedNote(outcome));
        // The save button is disabled now; loading is what is left to do.
        loadButton_->setFocus();
        return true;
    }
    showLeft(outcome, 0);
    // The summary names the files that failed; the preview box says it again.
    P_ShowCurrentPicture(false);
    if (!outcome.stopped.isEmpty())
        context_.prompts.error(stoppedMessage(outcome) + damagedNote(outcome));
    else
        context_.prompts.message(
            (outcome.failures.isEmpty()
                 ? QStringLiteral("你选择的图片已经保存完毕！")
                 : failureMessage(
                       QStringLiteral("已保存 %1 个图片。以下图片未能保存，仍留在列表中："),
                       outcome)) +
            damagedNote(outcome));
    view_->setFocus();
    // Failed entries stay ticked; those left unticked were never to be saved.
    return list_->tickedCount() == 0;
}
