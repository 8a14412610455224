/*
 * Builds the music editor page on EditorPanel: a caption strip, the form and batch box from the
 * model's field table, the list with a playback strip and a re-order button, a context menu, and
 * the save and exit buttons, then the tab order and the anchors. The panel owns a MusicEditorModel
 * and a track-length cache whose lookup asks the player when there is one. MusicPreview plays the
 * current row's file and moves between rows through callbacks. A new current row or a changed tick
 * stops playback and refills the form. The tag fill runs the model's fillFromTags under the busy
 * indicator and shows its report.
 */
#include "musiceditor/musiceditpanel.h"

#include "media/musicplayer.h"
#include "store/error.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/prompts.h"
#include "toolkit/tickedlist.h"
#include "toolkit/widgets.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

QString listCaption(int n) {
    return QStringLiteral("系统音乐库全部曲目列表( 共") + QString::number(n) +
           QStringLiteral("首 )");
}

QString formCaption(int row) {
    return QStringLiteral("编辑当前曲目信息( 第") + QString::number(row + 1) +
           QStringLiteral("首 )");
}

} // namespace

MusicEditPanel::MusicEditPanel(AppContext& context, QWidget* parent)
    : EditorPanel(context, model_,
                  {QStringLiteral("系统音乐库编辑信息已保存完毕！"),
                   QStringLiteral("系统音乐库中的全部曲目已被删除,即将返回主界面！")},
                  parent),
      model_(context.library), lengths_(context.library, [this](const QString& path) {
          // With no player the length lookup returns 0.
          return context_.player ? context_.player->lengthOf(path) : qint64(0);
      }) {
    EMNowTSPnl = MakeListCaption(this, "EMNowTSPnl", QRect(0, 0, 468, 22));
    EMNowTSPnl->setText(QStringLiteral("编辑当前曲目信息"));
    buildForm(
        {.left = 4, .right = 238, .captionWidth = 44, .top = 30, .rowHeight = 27, .widen = 1});
    // The batch box at the form's right.
    QGroupBox* batch = buildBatchBox({"批量编辑列表中的已选曲目", QRect(472, 0, 233, 166),
                                      QRect(8, 22, 62, 22), QRect(72, 22, 150, 22), 27, 2,
                                      "EMInputtyBtn", "把所选一项的值填入列表中所有打勾的曲目"});
    buildList();
    using A = MenuAction;
    QMenu* menu = buildMenu("EMMenu", {{"EMDelAllFile", "准备删除全部曲目", A::MarkAll},
                                       {"EMUnDelAllFile", "取消删除全部曲目", A::UnmarkAll},
                                       {},
                                       {"EMRestoreAllData", "恢复全部曲目信息", A::RestoreAll},
                                       {"EMRestoreNowData", "恢复当前曲目信息", A::RestoreCurrent},
                                       {},
                                       {"EMAllChecked", "全部曲目选择状态", A::TickAll},
                                       {"EMAllUnChecked", "全部曲目非选状态", A::UntickAll}});
    menu->addSeparator();
    connect(MakeMenuItem(menu, "EMFillFromTags", QStringLiteral("用音乐文件的标签填入名称和歌手")),
            &QAction::triggered, this, &MusicEditPanel::EMFillFromTagsClick);

    buildButtons("EMSaveBtn", QStringLiteral("保存全部曲目编辑信息"), QRect(448, 344, 156, 30),
                 "EMExitBtn", QRect(608, 344, 95, 30));

    // The tab order runs through the form, the batch box, the strip's buttons, the list and the
    // two buttons, in that order.
    const QList<QWidget*> order = formControls() + batchControls() +
                                  QList<QWidget*>{EMPrevBtn, EMPlayBtn,   EMNextBtn,  EMShortBtn,
                                                  list_,     saveButton_, exitButton_};
    // Starting at 1 links each widget to the one before it, so n widgets give n-1 links.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A larger window widens the form and the list; the list takes its height.
    anchors_->add({EMNowTSPnl, EMListTSPnl}, kWider);
    // The batch box and the strip's controls follow the right edge, and the two buttons keep to
    // the bottom-right corner.
    anchors_->add({batch, EMPlayTSShape, EMPrevBtn, EMPlayBtn, EMNextBtn, EMShortBtn}, kToRight);
    anchors_->add(list_, kFill);
    anchors_->add({saveButton_, exitButton_}, kToCorner);
}

void MusicEditPanel::buildList() {
    EMListTSPnl = MakeListCaption(this, "EMListTSPnl", QRect(0, 170, 705, 24));
    // The strip over the list: the preview and re-ordering at its right end.
    EMPlayTSShape = new IndicatorShape(this);
    EMPlayTSShape->setObjectName(QStringLiteral("EMPlayTSShape"));
    // The indicator sits just left of the three playback buttons.
    EMPlayTSShape->move(480, 180);
    EMPrevBtn = MakeSymbolButton(this, "EMPrevBtn", SymbolShape::Previous,
                                 QStringLiteral("播放上首曲目"), QRect(498, 172, 26, 20));
    EMPlayBtn =
        MakeSymbolButton(this, "EMPlayBtn", SymbolShape::Play, QString(), QRect(526, 172, 26, 20));
    EMNextBtn = MakeSymbolButton(this, "EMNextBtn", SymbolShape::Next,
                                 QStringLiteral("播放下首曲目"), QRect(554, 172, 26, 20));
    EMShortBtn = MakeButton(this, "EMShortBtn", QStringLiteral("按序号重新排序"));
    EMShortBtn->setGeometry(588, 172, 114, 20);
    EMShortBtn->setToolTip(QStringLiteral("按每首曲目的序号从小到大重新排列"));
    connect(EMShortBtn, &QPushButton::clicked, this, [this] { reorderRows(); });

    EditorPanel::buildList("EMLst", QRect(0, 194, 705, 146));
    // The columns fill the list's width, each as wide as its field needs: a
    // track's length goes in its row's tool tip, measured when first shown.
    static_cast<TickedTable*>(list_->model())->setRowTip([this](int row) {
        return lengths_.tip(LibraryKey(model_.work(row).info));
    });
    connect(list_, &TickedList::currentChanged, this, &MusicEditPanel::EMLstChange);
    // A tick switched on or off is a change of the list like a new current row.
    connect(list_->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Changes reported for other roles are ignored; only a tick switched on or off
                // refills the form.
                if (roles.contains(Qt::CheckStateRole))
                    EMLstChange();
            });

    // The preview plays whatever currentMusicFile() returns, which is empty when there is no
    // current row or the name is unusable.
    preview_ = new MusicPreview(
        *context_.player, context_.prompts, EMPlayBtn, EMPlayTSShape,
        {QStringLiteral("播放当前曲目"), QStringLiteral("停止曲目播放"), {}},
        [this] { return currentMusicFile(); }, this);
    preview_->timer()->setObjectName(QStringLiteral("EMTimer"));
    preview_->setProblemText([this](const AppError& e) {
        QString path;
        try {
            // When the name is no plain file name, path stays empty and UnplayableReason gets it
            // empty.
            path = model_.musicPath(currentRow());
        } catch (const AppError&) {
        }
        return unplayable(currentRow(), UnplayableReason(path, e));
    });
    // The preview learns the current row and the row count, and moves by making a row current and
    // scrolling it into view; the Previous and Next buttons go through it.
    preview_->setTracks({[this] { return currentRow(); }, [this] { return model_.count(); },
                         [this](int row) {
                             list_->makeCurrent(row);
                             list_->showCurrent();
                         }});
    connect(EMPrevBtn, &QPushButton::clicked, preview_, &MusicPreview::Previous);
    connect(EMNextBtn, &QPushButton::clicked, preview_, &MusicPreview::Next);
}

void MusicEditPanel::enter() {
    EditorPanel::enter();
    // The batch box is reset after the base panel has entered.
    resetBatch();
}

void MusicEditPanel::loaded() {
    EMListTSPnl->setText(listCaption(model_.count()));
    // After each load, unknown lengths are forgotten so that they are measured again.
    lengths_.forgetUnknown();
}

QString MusicEditPanel::unplayable(int row, const QString& reason) const {
    return model_.rowTitle(row) + QStringLiteral("不能播放：") + reason;
}

QString MusicEditPanel::currentMusicFile() {
    const int row = currentRow();
    if (row < 0)
        return {};
    try {
        return model_.musicPath(row);
    } catch (const AppError&) {
        context_.prompts.error(unplayable(row, InvalidFileNameReason()));
        return {};
    }
}

void MusicEditPanel::fillForm(int row) {
    EditorPanel::fillForm(row);
    EMNowTSPnl->setText(formCaption(row));
}

void MusicEditPanel::clearForm() {
    EditorPanel::clearForm();
    EMNowTSPnl->setText(QStringLiteral("编辑当前曲目信息"));
}

void MusicEditPanel::stopPlaying() {
    preview_->StopIfPlaying();
}

void MusicEditPanel::EMLstChange() {
    const int row = currentRow();
    // With no current row nothing happens; otherwise playback stops before the form shows the new
    // row.
    if (row < 0)
        return;
    preview_->StopIfPlaying();
    fillForm(row);
    list_->showCurrent();
}

void MusicEditPanel::EMFillFromTagsClick() {
    TagFillReport report;
    // The busy gauge is sized by the ticked count, which matches the gauge that fillFromTags
    // drives; a failed run leaves the form and messages untouched.
    if (!RunGuarded(context_.prompts, [&] {
            RunBusy(context_.busy, model_.tickedCount(),
                    [&](const Progress& progress) { report = model_.fillFromTags(progress); });
        }))
        return;
    const int row = currentRow();
    // Only ticked rows can change, so the form is refilled only when the current row is one of
    // them.
    if (row >= 0 && model_.ticked(row))
        fillForm(row);
    const QString message = TagFillMessage(report);
    if (!message.isEmpty())
        context_.prompts.message(message);
}

// Every item as it was loaded, in its place in the list.
void MusicEditPanel::restoreAll() {
    // The current position is remembered, the restore runs under a gauge of 2 n, and the same row
    // number is made current again.
    const int row = currentRow();
    {
        RunBusy(context_.busy, 2 * model_.count(),
                [&](const Progress& progress) { model_.restoreAll(progress); });
    }
    if (row >= 0)
        list_->makeCurrent(row);
}

void MusicEditPanel::left() {
    // Leaving clears the form and drops the cached track lengths.
    clearForm();
    lengths_.clear();
}
