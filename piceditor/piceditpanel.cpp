/*
 * Runs the picture catalogue editor screen: a form for the current picture with a description box
 * and a turnable preview, a search bar, a ticked list of every picture, a batch box and a popup
 * menu. Choosing a row runs EPLstChange, which starts an asynchronous decode through PreviewLoader
 * and fills the form from PicEditorModel. previewPath_ names the only picture whose decode result
 * is accepted, so late results for other rows are dropped. undecodable_ and undescribed_ make each
 * unreadable picture or description get reported once per visit; loaded() and left() empty them.
 */
#include "piceditor/piceditpanel.h"

#include "media/picture.h"
#include "store/description.h"
#include "store/error.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/previewloader.h"
#include "toolkit/prompts.h"
#include "toolkit/tickedlist.h"
#include "toolkit/widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTransform>

namespace {

// The share of a larger window's extra width that goes to the form and list.
constexpr double kLeftShare = 0.5;

QString listCaption(int n) {
    return QStringLiteral("系统图片库全部图片信息列表( 共") + QString::number(n) +
           QStringLiteral("张 )");
}

} // namespace

PicEditPanel::PicEditPanel(AppContext& context, QWidget* parent)
    : EditorPanel(context, model_,
                  {QStringLiteral("编辑后的系统图片库信息已保存完毕！"),
                   QStringLiteral("已删除系统图片库中全部图片，即将返回主界面！")},
                  parent),
      model_(context.library) {
    // buildList runs before the connects below that use list_, so list_ is set when they run.
    buildForm();
    buildSearchBar();
    buildList();
    // The batch box beside the list, under the preview.
    QGroupBox* batch =
        buildBatchBox({"批量编辑列表中的已选图片", QRect(472, 176, 233, 162), QRect(6, 22, 82, 22),
                       QRect(90, 22, 136, 22), 26, 4, "EPInputtyBtn", nullptr, true});
    // The batch button only brings the current row back into view.
    connect(batchButton_, &QPushButton::clicked, list_, &TickedList::showCurrent);
    using A = MenuAction;
    buildMenu("EPMenu", {{"EPAllChecked", "全部图片选择状态", A::TickAll},
                         {"EPAllUnChecked", "全部图片非选状态", A::UntickAll},
                         {},
                         {"EPRestoreNowData", "恢复当前图片信息", A::RestoreCurrent},
                         {"EPRestoreAllData", "恢复全部图片信息", A::RestoreAll},
                         {},
                         {"EPDelAllFile", "准备删除全部图片", A::MarkAll},
                         {"EPUnDelAllFile", "取消删除全部图片", A::UnmarkAll}});

    buildButtons("EPSaveBtn", QStringLiteral("保存图片编辑信息"), QRect(472, 342, 132, 30),
                 "EPExitBtn", QRect(608, 342, 95, 30));

    // A larger window shares its width between the form and list on the left
    // and the picture on the right; the list and the picture take its height.
    anchors_->add({ENowTSPnl, searchBar_, EPsmEdt, EListTSPnl}, Follow::Across(0, kLeftShare));
    // The list grows in width with the form's share and takes all of the extra height; the preview
    // and the batch box take the rest of the width. For example, 100 extra pixels of width give 50
    // to the left column and 50 to the preview.
    anchors_->add(list_, Follow{0, kLeftShare, 0, 1});
    anchors_->add(EPPnl, Follow{kLeftShare, 1, 0, 1});
    anchors_->add(batch, Follow{kLeftShare, 1, 1, 1});
    anchors_->add({saveButton_, exitButton_}, kToCorner);
    (new Anchors(EListTSPnl, EListTSPnl->size()))->add(EPShortBtn, kToRight);
    auto* corners = new Anchors(EPPnl, EPPnl->size());
    corners->add(EPTurnLeftBtn, kToBottom);
    corners->add(EPTurnRightBtn, kToCorner);
    // A resized preview needs a decode at its new size. With no located picture previewPath_ is
    // empty, so nothing is requested.
    connect(EPPnl, &PicturePreview::resized, this, [this] {
        if (!previewPath_.isEmpty())
            requestPreview();
    });
}

void PicEditPanel::buildForm() {
    ENowTSPnl = MakeListCaption(this, "ENowTSPnl", QRect(0, 0, 468, 20));

    const FormGrid grid{.left = 2,
                        .right = 236,
                        .captionWidth = 92,
                        .top = 50,
                        .rowHeight = 24,
                        .widen = kLeftShare};
    EditorPanel::buildForm(grid);

    // With top 50 and rows of 24, the description caption sits at 122 and the box at 146. At 50
    // high, the box ends at 196, above the list caption at 204.
    const int descriptionTop = grid.top + 3 * grid.rowHeight;
    anchors_->add(MakeLabel(this, QStringLiteral("输入图片详细说明(限150字)："),
                            QRect(grid.right, descriptionTop, 230, 22)),
                  Follow::Across(kLeftShare / 2, kLeftShare / 2));
    EPsmEdt = new QPlainTextEdit(this);
    EPsmEdt->setObjectName(QStringLiteral("EPsmEdt"));
    EPsmEdt->setGeometry(grid.left, descriptionTop + grid.rowHeight, 464, 50);
    EPsmEdt->setToolTip(LimitText(kDescriptionBytes));
    connect(EPsmEdt, &QPlainTextEdit::textChanged, this, &PicEditPanel::EPsmEdtChange);

    EPPnl = new PicturePreview(this, "EPPnl", "EPImg", QRect(473, 0, 231, 173), QColor(48, 52, 60));
    // Over the preview's lower corners, on top of the picture.
    EPTurnLeftBtn = MakeSymbolButton(EPPnl, "EPTurnLeftBtn", SymbolShape::TurnLeft,
                                     QStringLiteral("向左转90度"), QRect(3, 148, 22, 22));
    EPTurnRightBtn = MakeSymbolButton(EPPnl, "EPTurnRightBtn", SymbolShape::TurnRight,
                                      QStringLiteral("向右转90度"), QRect(206, 148, 22, 22));
    EPTurnLeftBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    EPTurnRightBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(EPTurnLeftBtn, &QPushButton::clicked, this, [this] { turn(false); });
    connect(EPTurnRightBtn, &QPushButton::clicked, this, [this] { turn(true); });
    // Decoding runs off the panel. Results come back through loaded and failed, tagged with the
    // path they were asked for.
    loader_ = new PreviewLoader(this);
    connect(loader_, &PreviewLoader::loaded, this, &PicEditPanel::previewLoaded);
    connect(loader_, &PreviewLoader::failed, this, &PicEditPanel::previewFailed);
}

void PicEditPanel::buildSearchBar() {
    auto* bar = new QFrame(this);
    searchBar_ = bar;
    bar->setGeometry(0, 22, 468, 25);
    bar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    MakeLabel(bar, QStringLiteral(" 搜索："), QRect(2, 2, 42, 21));
    MakeLabel(bar, QStringLiteral("像册"), QRect(44, 2, 26, 21));
    EPSearchMCCmb = new QComboBox(bar);
    EPSearchMCCmb->setObjectName(QStringLiteral("EPSearchMCCmb"));
    EPSearchMCCmb->setGeometry(70, 2, 110, 21);
    MakeLabel(bar, QStringLiteral("+ 条件"), QRect(184, 2, 40, 21));
    EPSearchKeyCmb = new QComboBox(bar);
    EPSearchKeyCmb->setObjectName(QStringLiteral("EPSearchKeyCmb"));
    EPSearchKeyCmb->setGeometry(224, 2, 156, 21);
    // The conditions are added in model order, so search() can use the combo's index directly as
    // an index into searchConditions().
    for (const SearchCondition& condition : model_.searchConditions())
        EPSearchKeyCmb->addItem(QString::fromUtf8(condition.caption));
    MakeLabel(bar, QStringLiteral("→"), QRect(384, 2, 16, 21));
    EPSearchUpBtn = new QToolButton(bar);
    EPSearchUpBtn->setObjectName(QStringLiteral("EPSearchUpBtn"));
    EPSearchUpBtn->setArrowType(Qt::UpArrow);
    EPSearchUpBtn->setToolTip(QStringLiteral("按指定条件向上搜索图片"));
    EPSearchUpBtn->setGeometry(404, 2, 28, 21);
    EPSearchDownBtn = new QToolButton(bar);
    EPSearchDownBtn->setObjectName(QStringLiteral("EPSearchDownBtn"));
    EPSearchDownBtn->setArrowType(Qt::DownArrow);
    EPSearchDownBtn->setToolTip(QStringLiteral("按指定条件往下搜索图片"));
    EPSearchDownBtn->setGeometry(434, 2, 28, 21);
    connect(EPSearchUpBtn, &QToolButton::clicked, this, &PicEditPanel::EPSearchUpBtnClick);
    connect(EPSearchDownBtn, &QToolButton::clicked, this, &PicEditPanel::EPSearchDownBtnClick);
}

void PicEditPanel::buildList() {
    EListTSPnl = MakeListCaption(this, "EListTSPnl", QRect(0, 204, 468, 24));
    EPShortBtn = MakeButton(EListTSPnl, "EPShortBtn", QStringLiteral("整理顺序"));
    EPShortBtn->setGeometry(384, 1, 82, 22);
    connect(EPShortBtn, &QPushButton::clicked, this, [this] { reorderRows(); });

    EditorPanel::buildList("EPLst", QRect(0, 228, 468, 149));
    connect(list_, &TickedList::currentChanged, this, &PicEditPanel::EPLstChange);
    connect(list_, &TickedList::clickedAnywhere, list_, &TickedList::showCurrent);
}

// A fresh load reports unreadable pictures and descriptions again. It also rebuilds the count
// caption and the album choices that left() cleared.
void PicEditPanel::loaded() {
    undecodable_.clear();
    undescribed_.clear();
    EListTSPnl->setText(listCaption(model_.count()));
    FillChoices(EPSearchMCCmb, model_.searchAlbums());
}

void PicEditPanel::EPLstChange() {
    const int row = currentRow();
    if (row < 0)
        return;
    // The preview first: the form then shows no other row's picture turned.
    showPreview(row);
    fillForm(row);
    // The position shown counts from 1, so row 0 shows as the first picture.
    ENowTSPnl->setText(QStringLiteral("编辑当前显示图片的相关信息( 正在第") +
                       QString::number(row + 1) + QStringLiteral("张位置 )"));
}

// memoText_ is set before the box text, because EPsmEdtChange compares new text against it. The
// blocker keeps the programmatic setPlainText from counting as an edit.
void PicEditPanel::fillForm(int row) {
    EditorPanel::fillForm(row);
    // A byte of the file that is no GBK character survives an edit of the rest.
    memoText_ = DescriptionText(model_.workDesc(row), OddBytes::Kept);
    {
        const QSignalBlocker quiet(EPsmEdt);
        EPsmEdt->setPlainText(memoText_);
    }
    // Restoring the row undoes its turn too.
    showTurned();
    // A description file is read when its picture is first shown: one that
    // cannot be read is told then, once per picture and visit.
    const QString problem = model_.descriptionProblem(row);
    const QByteArray id = model_.work(row).info.fileId.text();
    if (!problem.isEmpty() && !undescribed_.contains(id)) {
        undescribed_.insert(id);
        context_.prompts.message(
            QStringLiteral("图片\"%1\"的说明文件无法读取，说明暂按空白显示；只要不编辑说明，"
                           "保存时不会用空白覆盖它：\n%2")
                .arg(FromGbk(TrimText(id)), problem));
    }
}

void PicEditPanel::clearForm() {
    EditorPanel::clearForm();
    memoText_.clear();
    const QSignalBlocker quiet(EPsmEdt);
    EPsmEdt->clear();
    // Cancelling and clearing previewPath_ together make any decode still in flight land in
    // previewLoaded with a path that no longer matches, so it is dropped.
    loader_->cancel();
    previewPath_.clear();
    previewImage_ = QImage();
    EPPnl->clearPicture();
    ENowTSPnl->clear();
}

// The old picture is cleared first, so a slow decode never leaves another row's picture on screen.
void PicEditPanel::showPreview(int row) {
    EPPnl->clearPicture();
    previewImage_ = QImage();
    const QByteArray id = model_.work(row).info.fileId.text();
    try {
        // storedPicturePath can throw AppError. The path is then emptied, so neither a resize nor
        // a late result brings a picture back, and the problem is reported once.
        previewPath_ = context_.library.storedPicturePath(id);
    } catch (const AppError& e) {
        previewPath_.clear();
        loader_->cancel();
        tellUndecodable(id, e.text());
        return;
    }
    requestPreview();
}

void PicEditPanel::requestPreview() {
    // Decoded for a square box, it fills the preview however it is turned.
    const int side = std::max(EPPnl->width(), EPPnl->height());
    loader_->request(previewPath_, QSize(side, side));
}

void PicEditPanel::previewLoaded(const QString& path, const PreviewPicture& picture) {
    // Results for a row that is no longer current, or for a cleared panel, fail this test.
    if (path != previewPath_)
        return;
    previewImage_ = picture.image;
    previewSize_ = picture.size;
    showTurned();
}

void PicEditPanel::turn(bool clockwise) {
    const int row = currentRow();
    if (row < 0)
        return;
    // The turn is stored in the model per row, and the cached decode is redrawn rotated. The file
    // is not decoded again.
    model_.turn(row, clockwise);
    showTurned();
}

void PicEditPanel::showTurned() {
    const int row = currentRow();
    if (previewImage_.isNull() || row < 0)
        return;
    // The model's count of quarter turns selects the rotation. An odd count swaps the size, so a
    // 4000x3000 picture turned once is reported as 3000x4000.
    const int quarters = model_.turned(row);
    if (quarters == 0) {
        EPPnl->showPicture({previewImage_, previewSize_});
        return;
    }
    EPPnl->showPicture({previewImage_.transformed(QTransform().rotate(90 * quarters)),
                        quarters % 2 ? previewSize_.transposed() : previewSize_});
}

void PicEditPanel::previewFailed(const QString& path, const QString& reason) {
    const int row = currentRow();
    // Only failures for the picture still shown are reported. A failure for a row already left is
    // ignored.
    if (path == previewPath_ && row >= 0)
        tellUndecodable(model_.work(row).info.fileId.text(), reason);
}

void PicEditPanel::tellUndecodable(const QByteArray& id, const QString& reason) {
    // Told once per picture and visit: stepping through the list must not
    // bring the same box up again and again.
    if (undecodable_.contains(id))
        return;
    undecodable_.insert(id);
    context_.prompts.message(
        QStringLiteral("图片\"%1\"无法显示：\n%2").arg(FromGbk(TrimText(id)), reason));
}

void PicEditPanel::EPsmEdtChange() {
    const int row = currentRow();
    // Only typing by the user passes. Programmatic changes arrive without focus or are blocked.
    if (!EPsmEdt->hasFocus() || row < 0)
        return;
    QString text = EPsmEdt->toPlainText();
    const auto bytes = [](const QString& t) {
        return DescriptionBytes(t).size();
    };
    // Text is trimmed only when it is over the limit and longer than before. For example, a
    // description read 20 bytes over the limit can be edited down to 5 bytes over, because that is
    // not longer than memoText_.
    if (bytes(text) > kDescriptionBytes && bytes(text) > bytes(memoText_)) {
        // What goes past the limit is left out of the insertion. A longer
        // description read from its file can still be shortened, not lengthened.
        int position = 0;
        // FitInsertion keeps memoText_ plus as much of the inserted text as fits, and returns
        // through position where the caret belongs after the cut.
        text = FitInsertion(memoText_, text, kDescriptionBytes, bytes, &position);
        {
            const QSignalBlocker quiet(EPsmEdt);
            EPsmEdt->setPlainText(text);
            QTextCursor cursor = EPsmEdt->textCursor();
            cursor.setPosition(position);
            EPsmEdt->setTextCursor(cursor);
        }
        TellLimit(EPsmEdt, kDescriptionBytes);
    }
    memoText_ = text;
    // The model stores the encoded bytes, not the displayed text, so what is saved matches the
    // byte count checked above.
    model_.editDescription(row, DescriptionBytes(text));
}

void PicEditPanel::search(bool upward) {
    // The search starts from the current row in the given direction, limited to the chosen album
    // and condition. A negative result means nothing matched before or after.
    const int found =
        model_.search(currentRow(), upward, EPSearchMCCmb->currentIndex(),
                      model_.searchConditions()[size_t(EPSearchKeyCmb->currentIndex())]);
    if (found < 0) {
        context_.prompts.message(upward ? QStringLiteral("前面已没有符合搜索条件的图片了！")
                                        : QStringLiteral("后面已没有符合搜索条件的图片了！"));
        return;
    }
    // The found row becomes current, which runs EPLstChange, and is then scrolled into view.
    list_->makeCurrent(found);
    list_->showCurrent();
}

void PicEditPanel::EPSearchUpBtnClick() {
    search(true);
}

void PicEditPanel::EPSearchDownBtnClick() {
    search(false);
}

// Every picture as the library holds it: read again.
void PicEditPanel::restoreAll() {
    // load() runs inside RunGuarded, which is handed context_.prompts.
    RunGuarded(context_.prompts, [this] { load(); });
}

// Leaving drops all per-visit state: report sets, the decode in flight, and the preview. The album
// combo is refilled by loaded().
void PicEditPanel::left() {
    undecodable_.clear();
    undescribed_.clear();
    loader_->cancel();
    previewPath_.clear();
    previewImage_ = QImage();
    EPPnl->clearPicture();
    EPSearchMCCmb->clear();
}
