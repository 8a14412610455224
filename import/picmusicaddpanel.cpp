/*
 * Builds the import workbench from a picture half on the left and a music half on the right,
 * placed in a 705×377 frame whose anchors share any extra size between them. Entering the panel
 * enters both halves. Leaving goes through mayLeave, which may offer to save ticked files; only
 * after it agrees are both halves reset and finished emitted.
 */
#include "import/picmusicaddpanel.h"

#include "import/musichalf.h"
#include "import/picturehalf.h"
#include "toolkit/anchors.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

PicMusicAddPanel::PicMusicAddPanel(AppContext& context, QWidget* parent)
    : WorkPanel(context, parent), pictures_(new PictureImportHalf(context, this)),
      music_(new MusicImportHalf(context, this)) {
    resize(705, 377);
    // The designed size is also the smallest, so the anchored layout only ever grows from the
    // geometry set here.
    setMinimumSize(size());
    auto* anchors = new Anchors(this, size());
    pictures_->setGeometry(0, 0, 356, 342);
    music_->setGeometry(356, 0, 349, 342);
    anchors->add(pictures_, Follow{0, 0.5, 0, 1});
    anchors->add(music_, Follow{0.5, 1, 0, 1});

    auto* note = new QLabel(QStringLiteral("说明：两列表中[√]标记文件为有效保存文件"), this);
    note->setGeometry(10, 348, 400, 20);
    note->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));

    auto* exitBtn = MakeButton(this, "APMExitBtn", QStringLiteral("返回主界面"));
    exitBtn->setGeometry(600, 343, 95, 27);
    anchors->add(note, kToBottom);
    anchors->add(exitBtn, kToCorner);
    connect(exitBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APMExitBtnClick);
    // Left half before right, the way the panel reads.
    setTabOrder(pictures_, music_);
    setTabOrder(music_, exitBtn);
}

void PicMusicAddPanel::enter() {
    pictures_->enter();
    music_->enter();
}

bool PicMusicAddPanel::mayLeave() {
    QList<ImportHalf*> ticked;
    // Only halves holding ticked entries are kept, so the question comes only when something is
    // unsaved, and save is called only on those halves.
    for (ImportHalf* half : std::initializer_list<ImportHalf*>{pictures_, music_})
        if (half->hasTicked())
            ticked << half;
    if (ticked.isEmpty())
        return true;
    switch (
        context_.prompts.askSave(QStringLiteral("列表中标记为 √ 的文件还没有保存，要保存吗？"))) {
    case SaveChoice::Save:
        // A half that did not save all leaves its list and messages on show,
        // and the other half waits.
        return std::all_of(ticked.begin(), ticked.end(),
                           [](ImportHalf* half) { return half->save(); });
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    // Cancel falls through to here and keeps the panel open with both lists untouched.
    return false;
}

void PicMusicAddPanel::APMExitBtnClick() {
    if (!mayLeave())
        return;
    // Both lists are cleared whether the user saved or discarded, so the next entry starts empty.
    pictures_->reset();
    music_->reset();
    emit finished();
}
