#include "import/picmusicaddpanel.h"

#include "toolkit/busy.h"
#include "media/musicplayer.h"
#include "media/picture.h"
#include "toolkit/preview.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"
#include "import/importlist.h"
#include "import/importsave.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/textfield.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <functional>

namespace {

const QString kNoDate = QStringLiteral("0000年00月00日");
const QString kNoYear = QStringLiteral("0000年");

// Date and year boxes take only digits, "-", "." and the editing keys.
class NumberKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            const bool character =
                !text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() != 127;
            if (character && !QStringLiteral("0123456789-.").contains(text[0]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QLabel* Caption(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    QLabel* label = MakeCaption(parent, name, text);
    label->setGeometry(where);
    return label;
}

QLabel* Title(QWidget* parent, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(40, 70, 130);"));
    return label;
}

QLabel* ListCaption(QWidget* parent, const char* name, const QRect& where) {
    QLabel* label = Caption(parent, name, QString(), where);
    label->setIndent(4);
    label->setStyleSheet(
        QStringLiteral("background: rgb(40, 70, 130); color: white; border-radius: 2px;"));
    return label;
}

QCheckBox* Switch(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(where);
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QRect& where) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(where);
    edit->setValidator(new GbkLimit(20, edit));
    return edit;
}

QLineEdit* MaskedBox(QWidget* parent, const char* name, const QString& mask, const QString& text,
                     const QRect& where) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(where);
    edit->setInputMask(mask);
    edit->setTextMargins(-2, 0, -2, 0);
    // The whole date must fit the narrow box beside the preview.
    QFont font = edit->font();
    font.setPixelSize(11);
    edit->setFont(font);
    edit->setText(text);
    edit->installEventFilter(new NumberKeys(edit));
    return edit;
}

// A drop-down whose own text part lies under an edit: only its arrow shows.
QComboBox* DropDown(QWidget* parent, const char* name, QLineEdit* over, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    combo->setGeometry(over->geometry().adjusted(0, 0, 18, 0));
    over->raise();
    return combo;
}

SymbolButton* Symbol(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                     const QRect& where) {
    auto* button = new SymbolButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setGeometry(where);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The current entry stays marked; a click beside the entries or a Ctrl-click on
// the marked one would otherwise unmark it.
class FileListView : public QListView {
public:
    using QListView::QListView;
    std::function<void()> leftClicked; // anywhere in the list, on an entry or not

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (!index.isValid() || selectionModel()->isSelected(index))
            return QItemSelectionModel::NoUpdate;
        return QListView::selectionCommand(index, event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QListView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && leftClicked)
            leftClicked();
    }
};

FileListView* FileList(QWidget* parent, const char* name, ImportList* model, const QRect& where) {
    auto* view = new FileListView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setGeometry(where);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformItemSizes(true);
    view->setTextElideMode(Qt::ElideMiddle);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

void FillChoices(QComboBox* combo, const ChoiceList& choices) {
    combo->clear();
    for (const QByteArray& item : choices.items())
        combo->addItem(FromGbk(item));
}

// Keeps the user's cursor where it was while the box's text is replaced.
void Normalise(QLineEdit* box, const QString& text) {
    const int cursor = box->cursorPosition();
    box->setText(text);
    box->setCursorPosition(cursor);
}

QString FailureMessage(const QString& head, const ImportOutcome& outcome) {
    return head.arg(outcome.saved) + QLatin1Char('\n') + outcome.failures.join(QLatin1Char('\n'));
}

} // namespace

PicMusicAddPanel::PicMusicAddPanel(AppContext& context, QWidget* parent)
    : WorkPanel(context, parent) {
    buildPictureHalf();
    buildMusicHalf();

    auto* note = new QLabel(QStringLiteral("说明：两列表中[√]标记文件为有效保存文件"), this);
    note->setGeometry(10, 348, 400, 20);
    note->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));

    auto* exitBtn = MakeButton(this, "APMExitBtn", QStringLiteral("返回主界面"));
    exitBtn->setGeometry(600, 343, 95, 27);
    connect(exitBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APMExitBtnClick);

    P_PictureListEmpty();
    P_MusicListEmpty();
}

void PicMusicAddPanel::buildPictureHalf() {
    Title(this, QStringLiteral("① 为系统图片库加入图片"), QRect(10, 4, 330, 20));

    APListTSPnl = ListCaption(this, "APListTSPnl", QRect(10, 26, 340, 20));
    APFileUpBtn = Symbol(this, "APFileUpBtn", QStringLiteral("5"),
                         QStringLiteral("当前文件调整到前面"), QRect(307, 27, 20, 18));
    APFileDownBtn = Symbol(this, "APFileDownBtn", QStringLiteral("6"),
                           QStringLiteral("当前文件调整到后面"), QRect(328, 27, 20, 18));

    picList_ = new ImportList(this);
    APLst = FileList(this, "APLst", picList_, QRect(10, 47, 340, 112));

    APPnl =
        new PicturePreview(this, "APPnl", "APImg", QRect(10, 165, 164, 123), QColor(128, 128, 128));

    ATSLab = Caption(this, "ATSLab", QString(), QRect(10, 290, 340, 18));

    QLabel* header =
        Title(this, QStringLiteral("保存图片同时按以下设置保存文字信息"), QRect(178, 163, 172, 34));
    header->setWordWrap(true);
    header->setStyleSheet(QStringLiteral("color: rgb(40, 70, 130);"));
    const int left = 178, boxLeft = 253, boxWidth = 79;
    int top = 198;
    APmcChk = Switch(this, "APmcChk", QStringLiteral("像册相同："), QRect(left, top, 75, 20));
    APmcEdt = Edit(this, "APmcEdt", QRect(boxLeft, top, boxWidth, 20));
    APmcCmb = DropDown(this, "APmcCmb", APmcEdt, false);
    top += 23;
    APflChk = Switch(this, "APflChk", QStringLiteral("分类相同："), QRect(left, top, 75, 20));
    APflEdt = Edit(this, "APflEdt", QRect(boxLeft, top, boxWidth, 20));
    APflCmb = DropDown(this, "APflCmb", APflEdt, true);
    top += 23;
    APsjChk = Switch(this, "APsjChk", QStringLiteral("时间相同："), QRect(left, top, 75, 20));
    APsjEdt = MaskedBox(this, "APsjEdt", QStringLiteral("0000年00月00日;_"), kNoDate,
                        QRect(boxLeft, top, boxWidth + 18, 20));
    top += 23;
    APddChk = Switch(this, "APddChk", QStringLiteral("地点相同："), QRect(left, top, 75, 20));
    APddEdt = Edit(this, "APddEdt", QRect(boxLeft, top, boxWidth + 18, 20));

    APLoadBtn = MakeButton(this, "APLoadBtn", QStringLiteral("调入图片文件到列表"));
    APLoadBtn->setGeometry(10, 312, 164, 28);
    APSaveBtn = MakeButton(this, "APSaveBtn", QStringLiteral("保存列表文件到图片库"));
    APSaveBtn->setGeometry(186, 312, 164, 28);

    APMenu = new QMenu(this);
    APMenu->setObjectName(QStringLiteral("APMenu"));
    APAllChecked = MenuItem(APMenu, "APAllChecked", QStringLiteral("全部图片文件选择状态"));
    APAllUnChecked = MenuItem(APMenu, "APAllUnChecked", QStringLiteral("全部图片文件非选状态"));
    APMenu->addSeparator();
    APDelNowFile = MenuItem(APMenu, "APDelNowFile", QStringLiteral("撤出列表当前图片文件"));
    APDelAllFile = MenuItem(APMenu, "APDelAllFile", QStringLiteral("撤出列表全部图片文件"));

    connect(APLst, &QListView::customContextMenuRequested, this,
            [this](const QPoint& at) { APMenu->popup(APLst->viewport()->mapToGlobal(at)); });
    connect(APLst->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (syncing_)
                    return;
                picList_->setCurrent(index.isValid() ? index.row() : -1);
                P_ShowCurrentPicture();
            });
    connect(picList_, &ImportList::currentChanged, this, [this] { P_SyncView(APLst, picList_); });
    connect(APLoadBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APLoadBtnClick);
    connect(APSaveBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APSaveBtnClick);
    connect(APFileUpBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APFileUpBtnClick);
    connect(APFileDownBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APFileDownBtnClick);
    connect(APAllChecked, &QAction::triggered, this, &PicMusicAddPanel::APAllCheckedClick);
    connect(APAllUnChecked, &QAction::triggered, this, &PicMusicAddPanel::APAllUnCheckedClick);
    connect(APDelNowFile, &QAction::triggered, this, &PicMusicAddPanel::APDelNowFileClick);
    connect(APDelAllFile, &QAction::triggered, this, &PicMusicAddPanel::APDelAllFileClick);
    connect(APmcCmb, &QComboBox::activated, this, &PicMusicAddPanel::APmcCmbChange);
    connect(APflCmb, &QComboBox::activated, this, &PicMusicAddPanel::APflCmbChange);
    connect(APsjEdt, &QLineEdit::textEdited, this, &PicMusicAddPanel::APsjEdtChange);
}

void PicMusicAddPanel::buildMusicHalf() {
    const int x = 362;
    Title(this, QStringLiteral("② 为系统音乐库加入音乐"), QRect(x, 4, 330, 20));

    AMListTSPnl = ListCaption(this, "AMListTSPnl", QRect(x, 26, 333, 20));
    AMPlayTSShape = new IndicatorShape(this);
    AMPlayTSShape->setObjectName(QStringLiteral("AMPlayTSShape"));
    AMPlayTSShape->move(x + 242, 33);
    AMPlayBtn =
        Symbol(this, "AMPlayBtn", QStringLiteral("4"), QString(), QRect(x + 259, 27, 28, 18));
    AMFileUpBtn = Symbol(this, "AMFileUpBtn", QStringLiteral("5"),
                         QStringLiteral("当前文件调整到前面"), QRect(x + 292, 27, 20, 18));
    AMFileDownBtn = Symbol(this, "AMFileDownBtn", QStringLiteral("6"),
                           QStringLiteral("当前文件调整到后面"), QRect(x + 313, 27, 20, 18));

    musicList_ = new ImportList(this);
    FileListView* musicView = FileList(this, "AMLst", musicList_, QRect(x, 47, 333, 150));
    musicView->leftClicked = std::bind(&PicMusicAddPanel::AMLstClick, this);
    AMLst = musicView;

    Title(this, QStringLiteral("保存音乐同时按以下设置保存文字信息"), QRect(x, 203, 333, 20));
    const int right = x + 170, boxWidth = 69;
    AMflChk = Switch(this, "AMflChk", QStringLiteral("类型相同："), QRect(x, 226, 76, 20));
    AMflEdt = Edit(this, "AMflEdt", QRect(x + 76, 226, boxWidth, 20));
    AMflCmb = DropDown(this, "AMflCmb", AMflEdt, false);
    AMfgChk = Switch(this, "AMfgChk", QStringLiteral("风格相同："), QRect(right, 226, 76, 20));
    AMfgEdt = Edit(this, "AMfgEdt", QRect(right + 76, 226, boxWidth, 20));
    AMfgCmb = DropDown(this, "AMfgCmb", AMfgEdt, false);
    AMlyChk = Switch(this, "AMlyChk", QStringLiteral("地区相同："), QRect(x, 252, 76, 20));
    AMlyEdt = Edit(this, "AMlyEdt", QRect(x + 76, 252, boxWidth, 20));
    AMlyCmb = DropDown(this, "AMlyCmb", AMlyEdt, false);
    AMsjChk = Switch(this, "AMsjChk", QStringLiteral("年代相同："), QRect(right, 252, 76, 20));
    AMsjEdt = MaskedBox(this, "AMsjEdt", QStringLiteral("0000年;_"), kNoYear,
                        QRect(right + 76, 252, boxWidth + 18, 20));

    AMLoadBtn = MakeButton(this, "AMLoadBtn", QStringLiteral("调入音乐文件到列表"));
    AMLoadBtn->setGeometry(x, 282, 164, 28);
    AMSaveBtn = MakeButton(this, "AMSaveBtn", QStringLiteral("保存列表文件到音乐库"));
    AMSaveBtn->setGeometry(x + 169, 282, 164, 28);

    AMMenu = new QMenu(this);
    AMMenu->setObjectName(QStringLiteral("AMMenu"));
    AMAllChecked = MenuItem(AMMenu, "AMAllChecked", QStringLiteral("全部音乐文件选择状态"));
    AMAllUnChecked = MenuItem(AMMenu, "AMAllUnChecked", QStringLiteral("全部音乐文件非选状态"));
    AMMenu->addSeparator();
    AMDelNowFile = MenuItem(AMMenu, "AMDelNowFile", QStringLiteral("撤出列表当前音乐文件"));
    AMDelAllFile = MenuItem(AMMenu, "AMDelAllFile", QStringLiteral("撤出列表全部音乐文件"));

    preview_ = new MusicPreview(
        *context_.player, context_.prompts, AMPlayBtn, AMPlayTSShape,
        {QStringLiteral("播放列表中的当前音乐"), QStringLiteral("停止播放"), {}},
        [this] { return musicList_->currentPath(); }, this);
    preview_->timer()->setObjectName(QStringLiteral("AMTimer"));

    connect(AMLst, &QListView::customContextMenuRequested, this,
            [this](const QPoint& at) { AMMenu->popup(AMLst->viewport()->mapToGlobal(at)); });
    connect(AMLst->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (syncing_)
                    return;
                musicList_->setCurrent(index.isValid() ? index.row() : -1);
                // A move with the keyboard counts as a click on the list.
                preview_->StopIfPlaying();
            });
    connect(musicList_, &ImportList::currentChanged, this,
            [this] { P_SyncView(AMLst, musicList_); });
    connect(AMLoadBtn, &QPushButton::clicked, this, &PicMusicAddPanel::AMLoadBtnClick);
    connect(AMSaveBtn, &QPushButton::clicked, this, &PicMusicAddPanel::AMSaveBtnClick);
    connect(AMFileUpBtn, &QPushButton::clicked, this, &PicMusicAddPanel::AMFileUpBtnClick);
    connect(AMFileDownBtn, &QPushButton::clicked, this, &PicMusicAddPanel::AMFileDownBtnClick);
    connect(AMAllChecked, &QAction::triggered, this, &PicMusicAddPanel::AMAllCheckedClick);
    connect(AMAllUnChecked, &QAction::triggered, this, &PicMusicAddPanel::AMAllUnCheckedClick);
    connect(AMDelNowFile, &QAction::triggered, this, &PicMusicAddPanel::AMDelNowFileClick);
    connect(AMDelAllFile, &QAction::triggered, this, &PicMusicAddPanel::AMDelAllFileClick);
    connect(AMflCmb, &QComboBox::activated, this, &PicMusicAddPanel::AMflCmbChange);
    connect(AMfgCmb, &QComboBox::activated, this, &PicMusicAddPanel::AMfgCmbChange);
    connect(AMlyCmb, &QComboBox::activated, this, &PicMusicAddPanel::AMlyCmbChange);
    connect(AMsjEdt, &QLineEdit::textEdited, this, &PicMusicAddPanel::AMsjEdtChange);
}

void PicMusicAddPanel::enter() {
    ChoiceList albums({Placeholder::pending()});
    ChoiceList categories({Placeholder::notEntered()});
    for (const TPicInfoRec& rec : context_.library.pictures().readAll()) {
        albums.add(rec.mc.text());
        categories.add(rec.fl.text());
    }
    ChoiceList types({ToGbk(QStringLiteral("歌曲")), ToGbk(QStringLiteral("音乐")),
                      ToGbk(QStringLiteral("戏剧"))});
    ChoiceList styles({ToGbk(QStringLiteral("美声")), ToGbk(QStringLiteral("民族")),
                       ToGbk(QStringLiteral("通俗")), ToGbk(QStringLiteral("交响乐")),
                       ToGbk(QStringLiteral("轻音乐")), ToGbk(QStringLiteral("京剧"))});
    ChoiceList regions({ToGbk(QStringLiteral("中国内地")), ToGbk(QStringLiteral("港澳台地区")),
                        ToGbk(QStringLiteral("国外"))});
    for (const TMusicInfoRec& rec : context_.library.music().readAll()) {
        types.add(rec.fl.text());
        styles.add(rec.fg.text());
        regions.add(rec.ly.text());
    }
    FillChoices(APmcCmb, albums);
    FillChoices(APflCmb, categories);
    FillChoices(AMflCmb, types);
    FillChoices(AMfgCmb, styles);
    FillChoices(AMlyCmb, regions);
    P_PictureListEmpty();
    P_MusicListEmpty();
}

void PicMusicAddPanel::P_SyncView(QListView* view, const ImportList* list) {
    QScopedValueRollback guard(syncing_, true);
    const int row = list->current();
    if (row < 0) {
        view->selectionModel()->clear();
        return;
    }
    view->setCurrentIndex(list->index(row));
    view->scrollTo(list->index(row));
}

// ---- Picture half ----

void PicMusicAddPanel::P_SetPictureListActive(bool active) {
    for (QAction* a : {APAllChecked, APAllUnChecked, APDelNowFile, APDelAllFile})
        a->setEnabled(active);
    for (QPushButton* b :
         {static_cast<QPushButton*>(APSaveBtn), static_cast<QPushButton*>(APFileUpBtn),
          static_cast<QPushButton*>(APFileDownBtn)})
        b->setEnabled(active);
}

void PicMusicAddPanel::P_PictureCaption() {
    APListTSPnl->setText(QStringLiteral("图片文件列表(共%1个)").arg(picList_->count()));
}

void PicMusicAddPanel::P_PictureListEmpty() {
    {
        QScopedValueRollback guard(syncing_, true);
        picList_->clear();
    }
    APmcEdt->clear();
    APflEdt->clear();
    APddEdt->clear();
    APsjEdt->setText(kNoDate);
    APPnl->clearPicture();
    P_SetPictureListActive(false);
    APListTSPnl->setText(QStringLiteral("图片文件列表(暂无)"));
    ATSLab->setText(QStringLiteral("请调入图片文件到列表！"));
}

QString PicMusicAddPanel::P_TryShowCurrentPicture() {
    APPnl->clearPicture();
    const QString path = picList_->currentPath();
    if (path.isEmpty())
        return {};
    QImage image;
    try {
        image = LoadPicture(path);
    } catch (const AppError& e) {
        return e.text();
    }
    APPnl->showPicture(image);
    ATSLab->setText(
        QStringLiteral("当前图片分辨率：%1×%2 dpi").arg(image.width()).arg(image.height()));
    return {};
}

void PicMusicAddPanel::P_ShowCurrentPicture() {
    const QString failure = P_TryShowCurrentPicture();
    if (!failure.isEmpty())
        context_.prompts.error(failure);
}

void PicMusicAddPanel::APLoadBtnClick() {
    const QStringList paths = context_.prompts.openFiles(
        QStringLiteral("调入图片文件"),
        {QStringLiteral("All (*.jpg;*.jpeg;*.bmp)"), QStringLiteral("JPEG Image File (*.jpg)"),
         QStringLiteral("JPEG Image File (*.jpeg)"), QStringLiteral("Bitmaps (*.bmp)")});
    if (paths.isEmpty())
        return;
    QString failure;
    {
        BusyScope busy(context_.busy, int(paths.size()));
        {
            QScopedValueRollback guard(syncing_, true);
            picList_->load(paths, [&](int i) { busy.progress(i); });
        }
        P_SyncView(APLst, picList_);
        failure = P_TryShowCurrentPicture();
        P_SetPictureListActive(true);
        P_PictureCaption();
    }
    // The busy state took the focus away; the arrow keys now walk the new entries.
    APLst->setFocus();
    // Shown once the window is enabled again and the hourglass is gone.
    if (!failure.isEmpty())
        context_.prompts.error(failure);
}

void PicMusicAddPanel::APSaveBtnClick() {
    if (picList_->tickedCount() == 0) {
        context_.prompts.message(
            QStringLiteral("根据你的设置，列表中没有标记为 √ 的图片可供保存！"));
        return;
    }
    const PictureDefaults defaults{
        APmcChk->isChecked(), APmcEdt->text(),        APflChk->isChecked(), APflEdt->text(),
        APsjChk->isChecked(), MaskedBoxText(APsjEdt), APddChk->isChecked(), APddEdt->text()};
    ImportOutcome outcome;
    RunGuarded(context_.prompts, [&] {
        BusyScope busy(context_.busy, picList_->count() + 5);
        busy.progress(5);
        outcome = SavePictures(context_.library, picList_->entries(), defaults,
                               [&](int i) { busy.progress(i + 5); });
        QScopedValueRollback guard(syncing_, true);
        picList_->clear();
    });
    if (picList_->count() > 0) {
        // The catalogue failed; the error is shown and the list is as it was.
        APSaveBtn->setFocus();
        return;
    }
    if (outcome.left.empty()) {
        context_.prompts.message(QStringLiteral("列表中的图片已全部保存到系统图片库！"));
        P_PictureListEmpty();
        // The save button is disabled now; loading is what is left to do.
        APLoadBtn->setFocus();
        return;
    }
    {
        QScopedValueRollback guard(syncing_, true);
        picList_->replace(outcome.left, 0);
    }
    P_SyncView(APLst, picList_);
    P_ShowCurrentPicture();
    P_PictureCaption();
    context_.prompts.message(
        outcome.failures.isEmpty()
            ? QStringLiteral("你选择的图片已经保存完毕！")
            : FailureMessage(QStringLiteral("已保存 %1 个图片。以下图片未能保存，仍留在列表中："),
                             outcome));
    APLst->setFocus();
}

void PicMusicAddPanel::APFileUpBtnClick() {
    picList_->moveUp();
}

void PicMusicAddPanel::APFileDownBtnClick() {
    picList_->moveDown();
}

void PicMusicAddPanel::APAllCheckedClick() {
    picList_->setAllTicked(true);
}

void PicMusicAddPanel::APAllUnCheckedClick() {
    picList_->setAllTicked(false);
}

void PicMusicAddPanel::APDelNowFileClick() {
    {
        QScopedValueRollback guard(syncing_, true);
        if (!picList_->removeCurrent())
            return;
    }
    if (picList_->count() == 0) {
        P_PictureListEmpty();
        return;
    }
    P_SyncView(APLst, picList_);
    P_PictureCaption();
    P_ShowCurrentPicture();
}

void PicMusicAddPanel::APDelAllFileClick() {
    P_PictureListEmpty();
}

void PicMusicAddPanel::APmcCmbChange(int index) {
    APmcEdt->setText(APmcCmb->itemText(index));
}

void PicMusicAddPanel::APflCmbChange(int index) {
    APflEdt->setText(APflCmb->itemText(index));
}

void PicMusicAddPanel::APsjEdtChange() {
    Normalise(APsjEdt, NormaliseDateText(MaskedBoxText(APsjEdt)));
}

// ---- Music half ----

void PicMusicAddPanel::P_SetMusicListActive(bool active) {
    for (QAction* a : {AMAllChecked, AMAllUnChecked, AMDelNowFile, AMDelAllFile})
        a->setEnabled(active);
    for (QPushButton* b :
         {static_cast<QPushButton*>(AMFileUpBtn), static_cast<QPushButton*>(AMFileDownBtn),
          static_cast<QPushButton*>(AMPlayBtn), AMSaveBtn})
        b->setEnabled(active);
}

void PicMusicAddPanel::P_MusicCaption() {
    AMListTSPnl->setText(QStringLiteral("音乐文件列表(共%1个)").arg(musicList_->count()));
}

void PicMusicAddPanel::P_MusicListEmpty() {
    preview_->StopIfPlaying();
    {
        QScopedValueRollback guard(syncing_, true);
        musicList_->clear();
    }
    for (QCheckBox* c : {AMflChk, AMfgChk, AMlyChk})
        c->setChecked(false);
    for (QLineEdit* e : {AMflEdt, AMfgEdt, AMlyEdt})
        e->clear();
    AMsjEdt->setText(kNoYear);
    P_SetMusicListActive(false);
    AMListTSPnl->setText(QStringLiteral("音乐文件列表(暂无)"));
}

void PicMusicAddPanel::AMLoadBtnClick() {
    const QStringList paths = context_.prompts.openFiles(
        QStringLiteral("调入音乐文件"),
        {QStringLiteral("All (*.mp3;*.mid;*.wav)"), QStringLiteral("Mp3 File (*.mp3)"),
         QStringLiteral("Midi File (*.mid)"), QStringLiteral("Wave File (*.wav)")});
    if (paths.isEmpty())
        return;
    preview_->StopIfPlaying();
    {
        QScopedValueRollback guard(syncing_, true);
        musicList_->load(paths);
    }
    P_SyncView(AMLst, musicList_);
    P_SetMusicListActive(true);
    P_MusicCaption();
    // Like the picture list after its load. Without a current entry the focus
    // would make the first one current, which a load must not do.
    if (musicList_->current() >= 0)
        AMLst->setFocus();
}

void PicMusicAddPanel::AMSaveBtnClick() {
    preview_->StopIfPlaying();
    if (musicList_->tickedCount() == 0) {
        context_.prompts.message(QStringLiteral("根据你的设置，列表中没有标记为√的音乐可供保存！"));
        return;
    }
    const MusicDefaults defaults{AMflChk->isChecked(), AMflEdt->text(),       AMfgChk->isChecked(),
                                 AMfgEdt->text(),      AMlyChk->isChecked(),  AMlyEdt->text(),
                                 AMsjChk->isChecked(), MaskedBoxText(AMsjEdt)};
    RunGuarded(context_.prompts, [&] {
        const int n = musicList_->count();
        BusyScope busy(context_.busy, n);
        const ImportOutcome outcome = SaveMusic(context_.library, musicList_->entries(), defaults,
                                                [&](int p) { busy.progress(p + 1); });
        busy.progress(n);
        if (outcome.left.empty()) {
            P_MusicListEmpty();
            context_.prompts.message(QStringLiteral("列表中的曲目已全部保存到系统音乐库！"));
            return;
        }
        {
            QScopedValueRollback guard(syncing_, true);
            musicList_->replace(outcome.left, -1);
        }
        P_SyncView(AMLst, musicList_);
        P_MusicCaption();
        context_.prompts.message(
            outcome.failures.isEmpty()
                ? QStringLiteral("你选择的音乐已保存到系统音乐库！")
                : FailureMessage(
                      QStringLiteral("已保存 %1 个音乐文件。以下音乐未能保存，仍留在列表中："),
                      outcome));
    });
    // The busy state took the focus away from the save button, which a complete
    // save has disabled.
    (AMSaveBtn->isEnabled() ? AMSaveBtn : AMLoadBtn)->setFocus();
}

void PicMusicAddPanel::AMFileUpBtnClick() {
    musicList_->moveUp();
}

void PicMusicAddPanel::AMFileDownBtnClick() {
    musicList_->moveDown();
}

void PicMusicAddPanel::AMAllCheckedClick() {
    musicList_->setAllTicked(true);
}

void PicMusicAddPanel::AMAllUnCheckedClick() {
    musicList_->setAllTicked(false);
}

void PicMusicAddPanel::AMDelNowFileClick() {
    if (musicList_->current() < 0)
        return;
    preview_->StopIfPlaying();
    {
        QScopedValueRollback guard(syncing_, true);
        musicList_->removeCurrent();
    }
    if (musicList_->count() == 0) {
        P_MusicListEmpty();
        return;
    }
    P_SyncView(AMLst, musicList_);
    P_MusicCaption();
}

void PicMusicAddPanel::AMDelAllFileClick() {
    P_MusicListEmpty();
}

void PicMusicAddPanel::AMLstClick() {
    if (musicList_->count() > 0)
        preview_->StopIfPlaying();
}

void PicMusicAddPanel::AMflCmbChange(int index) {
    AMflEdt->setText(AMflCmb->itemText(index));
}

void PicMusicAddPanel::AMfgCmbChange(int index) {
    AMfgEdt->setText(AMfgCmb->itemText(index));
}

void PicMusicAddPanel::AMlyCmbChange(int index) {
    AMlyEdt->setText(AMlyCmb->itemText(index));
}

void PicMusicAddPanel::AMsjEdtChange() {
    Normalise(AMsjEdt, NormaliseYearText(MaskedBoxText(AMsjEdt)));
}

// ---- Leaving ----

void PicMusicAddPanel::APMExitBtnClick() {
    for (QLineEdit* e : {APmcEdt, APflEdt, APddEdt})
        e->clear();
    APsjEdt->setText(kNoDate);
    for (QCheckBox* c : {APmcChk, APflChk, APsjChk, APddChk})
        c->setChecked(false);
    APmcCmb->clear();
    APflCmb->clear();
    {
        QScopedValueRollback guard(syncing_, true);
        picList_->clear();
    }
    APPnl->clearPicture();

    preview_->StopIfPlaying();
    for (QLineEdit* e : {AMflEdt, AMfgEdt, AMlyEdt})
        e->clear();
    AMsjEdt->setText(kNoYear);
    for (QCheckBox* c : {AMflChk, AMfgChk, AMlyChk, AMsjChk})
        c->setChecked(false);
    for (QComboBox* c : {AMflCmb, AMfgCmb, AMlyCmb})
        c->clear();
    {
        QScopedValueRollback guard(syncing_, true);
        musicList_->clear();
    }
    emit finished();
}
