#include "piceditor/piceditpanel.h"

#include "editor/editlist.h"
#include "editor/editsave.h"
#include "editor/edittable.h"
#include "editor/formbinder.h"
#include "media/picture.h"
#include "store/choices.h"
#include "store/description.h"
#include "store/error.h"
#include "toolkit/busy.h"
#include "toolkit/previewloader.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolButton>

namespace {

QLineEdit* makeEdit(QWidget* parent, const char* name, int bytes) {
    return MakeEdit(parent, name, QRect(), bytes);
}

// Date boxes: digits only in eight positions; a blank position shows "_".
QLineEdit* makeDateEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setInputMask(QStringLiteral("0000年00月00日;_"));
    edit->setText(QStringLiteral("0000年00月00日"));
    return edit;
}

QString dateBoxText(const QLineEdit* edit) {
    return NormaliseDateText(MaskedBoxText(edit));
}

QLabel* label(QWidget* parent, const QString& text, const QRect& where) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(where);
    return l;
}

QLabel* captionBar(QWidget* parent, const char* name, const QRect& where) {
    QLabel* bar = MakeCaption(parent, name, QString());
    bar->setGeometry(where);
    bar->setStyleSheet(QStringLiteral(
        "QLabel { background: #3c5a96; color: white; padding-left: 4px; font-weight: bold; }"));
    return bar;
}

QString listCaption(int n) {
    return QStringLiteral("系统图片库全部图片信息列表( 共") + QString::number(n) +
           QStringLiteral("张 )");
}

QString namesOf(const QList<QByteArray>& ids) {
    QStringList names;
    for (const QByteArray& id : ids.mid(0, 20))
        names << FromGbk(id);
    QString text = names.join(QStringLiteral("、"));
    if (ids.size() > 20)
        text += QStringLiteral(" 等%1张").arg(ids.size());
    return text;
}

} // namespace

PicEditPanel::PicEditPanel(AppContext& context, QWidget* parent)
    : WorkPanel(context, parent), model_(context.library) {
    setFixedSize(705, 377);
    buildForm();
    buildSearchBar();
    buildList();
    buildBatchBox();
    buildMenu();

    EPSaveBtn = MakeButton(this, "EPSaveBtn", QStringLiteral("保存图片编辑信息"));
    EPSaveBtn->setGeometry(472, 342, 132, 30);
    connect(EPSaveBtn, &QPushButton::clicked, this, &PicEditPanel::EPSaveBtnClick);
    EPExitBtn = MakeButton(this, "EPExitBtn", QStringLiteral("返回主界面"));
    EPExitBtn->setGeometry(608, 342, 95, 30);
    connect(EPExitBtn, &QPushButton::clicked, this, &PicEditPanel::EPExitBtnClick);
}

// The list's table observes model_, which goes before ~QWidget deletes the children.
PicEditPanel::~PicEditPanel() {
    delete EPLst->model();
}

void PicEditPanel::buildForm() {
    ENowTSPnl = captionBar(this, "ENowTSPnl", QRect(0, 0, 468, 20));

    const int left = 2, right = 236, labelWidth = 92, rowHeight = 24, top = 50;
    auto row = [&](int r) {
        return top + r * rowHeight;
    };

    EPscChk = new QCheckBox(QStringLiteral("图片准备删除："), this);
    EPscChk->setObjectName(QStringLiteral("EPscChk"));
    EPscChk->setLayoutDirection(Qt::RightToLeft);
    EPscChk->setGeometry(left, row(0), 112, 22);

    struct Field {
        QLineEdit*& edit;
        const char* name;
        const char* caption;
        int column, row;
    };
    EPxhEdt = new QLineEdit(this);
    EPxhEdt->setObjectName(QStringLiteral("EPxhEdt"));
    EPxhEdt->setMaxLength(6);
    EPxhEdt->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-.0-9]*")), EPxhEdt));
    EPmcEdt = makeEdit(this, "EPmcEdt", 20);
    EPtmEdt = makeEdit(this, "EPtmEdt", 20);
    EPsjEdt = makeDateEdit(this, "EPsjEdt");
    EPddEdt = makeEdit(this, "EPddEdt", 20);
    EPflEdt = makeEdit(this, "EPflEdt", 20);
    const Field fields[] = {
        {EPxhEdt, "EPxhEdt", "改变图片序号：", 1, 0}, {EPmcEdt, "EPmcEdt", "图片所属像册：", 0, 1},
        {EPtmEdt, "EPtmEdt", "输入图片题目：", 1, 1}, {EPsjEdt, "EPsjEdt", "拍摄收集时间：", 0, 2},
        {EPddEdt, "EPddEdt", "编辑输入地点：", 1, 2}, {EPflEdt, "EPflEdt", "输入图片分类：", 0, 3},
    };
    for (const Field& f : fields) {
        const int x = f.column == 0 ? left : right;
        label(this, QString::fromUtf8(f.caption), QRect(x, row(f.row), labelWidth, 22));
        f.edit->setGeometry(x + labelWidth, row(f.row), f.column == 0 ? 136 : 138, 22);
    }

    label(this, QStringLiteral("输入图片详细说明(限150字)："), QRect(right, row(3), 230, 22));
    EPsmEdt = new QPlainTextEdit(this);
    EPsmEdt->setObjectName(QStringLiteral("EPsmEdt"));
    EPsmEdt->setGeometry(left, row(4), 464, 50);
    EPsmEdt->setToolTip(LimitText(kDescriptionBytes));
    connect(EPsmEdt, &QPlainTextEdit::textChanged, this, &PicEditPanel::EPsmEdtChange);

    EPPnl = new PicturePreview(this, "EPPnl", "EPImg", QRect(473, 0, 231, 173), QColor(48, 52, 60));
    loader_ = new PreviewLoader(this);
    connect(loader_, &PreviewLoader::loaded, this, &PicEditPanel::previewLoaded);
    connect(loader_, &PreviewLoader::failed, this, &PicEditPanel::previewFailed);
}

void PicEditPanel::buildSearchBar() {
    auto* bar = new QFrame(this);
    bar->setGeometry(0, 22, 468, 25);
    bar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    label(bar, QStringLiteral(" 搜索："), QRect(2, 2, 42, 21));
    label(bar, QStringLiteral("像册"), QRect(44, 2, 26, 21));
    EPSearchMCCmb = new QComboBox(bar);
    EPSearchMCCmb->setObjectName(QStringLiteral("EPSearchMCCmb"));
    EPSearchMCCmb->setGeometry(70, 2, 110, 21);
    label(bar, QStringLiteral("+ 条件"), QRect(184, 2, 40, 21));
    EPSearchKeyCmb = new QComboBox(bar);
    EPSearchKeyCmb->setObjectName(QStringLiteral("EPSearchKeyCmb"));
    EPSearchKeyCmb->setGeometry(224, 2, 156, 21);
    for (const char* entry :
         {"全部图片", "有选择标记的图片", "无选择标记的图片", "有删除标记的图片",
          "无删除标记的图片", "未输入题目的图片", "未输入时间的图片", "未输入地点的图片",
          "未输入分类的图片", "未输入说明的图片"})
        EPSearchKeyCmb->addItem(QString::fromUtf8(entry));
    label(bar, QStringLiteral("→"), QRect(384, 2, 16, 21));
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
    EListTSPnl = captionBar(this, "EListTSPnl", QRect(0, 204, 468, 24));
    EPShortBtn = MakeButton(EListTSPnl, "EPShortBtn", QStringLiteral("整理顺序"));
    EPShortBtn->setGeometry(384, 1, 82, 22);
    connect(EPShortBtn, &QPushButton::clicked, this, &PicEditPanel::EPShortBtnClick);

    using M = PicEditorModel;
    auto cell = [this](int column) {
        return [this, column](int row) {
            return model_.cell(row, column);
        };
    };
    // The date column also takes the list's spare width, so that a whole date
    // shows beside the scroll bar; the other columns keep their widths.
    auto* table = new EditTable(model_,
                                {{"待删", 36, cell(M::ColMark), false},
                                 {"序号", 36, cell(M::ColOrder)},
                                 {"所属像册", 60, cell(M::ColAlbum)},
                                 {"题目", 58, cell(M::ColTitle)},
                                 {"时间", 84, cell(M::ColDate), true, true},
                                 {"地点", 58, cell(M::ColPlace)},
                                 {"分类", 58, cell(M::ColCategory)},
                                 {"说明", 36, cell(M::ColDesc), false}},
                                this);
    EPLst = new EditList("EPLst", table, this);
    EPLst->setGeometry(0, 228, 468, 149);
    connect(EPLst, &EditList::currentChanged, this, &PicEditPanel::EPLstChange);
    connect(EPLst, &EditList::clickedAnywhere, this, &PicEditPanel::EPLstClick);

    form_ = new FormBinder([this] { return currentRow(); }, this);
    auto text = [this](auto field) {
        return [this, field](int row) {
            return FromGbk((model_.work(row).info.*field).text());
        };
    };
    form_->bind(
        EPscChk, [this](int row) { return model_.work(row).sc != 0; },
        [this](int, bool on) { EPscChkClick(on); });
    form_->bind(
        EPxhEdt, [this](int row) { return QString::number(model_.work(row).xh); },
        [this](int, const QString& typed) { EPxhEdtChange(typed); });
    form_->bind(EPmcEdt, text(&TPicInfoRec::mc),
                [this](int, const QString& typed) { EPmcEdtChange(typed); });
    form_->bind(EPtmEdt, text(&TPicInfoRec::tm),
                [this](int, const QString& typed) { EPtmEdtChange(typed); });
    form_->bind(EPsjEdt, text(&TPicInfoRec::sj), [this](int, const QString&) { EPsjEdtChange(); });
    form_->bind(EPddEdt, text(&TPicInfoRec::dd),
                [this](int, const QString& typed) { EPddEdtChange(typed); });
    form_->bind(EPflEdt, text(&TPicInfoRec::fl),
                [this](int, const QString& typed) { EPflEdtChange(typed); });
}

void PicEditPanel::buildBatchBox() {
    auto* box = new QGroupBox(QStringLiteral("批量编辑列表中的已选图片"), this);
    box->setGeometry(472, 176, 233, 162);
    const int radioX = 6, radioW = 82, valueX = 90, valueW = 136, rowH = 26, top = 22;
    auto radio = [&](const char* name, const char* caption, int r) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), box);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(radioX, top + r * rowH, radioW, 22);
        return b;
    };
    EPSelectMCBtn = radio("EPSelectMCBtn", "像册相同", 0);
    EPSelectFLBtn = radio("EPSelectFLBtn", "分类相同", 1);
    EPSelectSJBtn = radio("EPSelectSJBtn", "时间相同", 2);
    EPSelectDDBtn = radio("EPSelectDDBtn", "地点相同", 3);
    EPSelectMCBtn->setChecked(true);

    // Each batch edit lies over the text area of its pick list: type a new value
    // or pick one already in the catalogue.
    auto comboWithEdit = [&](QComboBox*& combo, const char* comboName, QLineEdit*& edit,
                             const char* editName, int r) {
        combo = new QComboBox(box);
        combo->setObjectName(QLatin1String(comboName));
        combo->setGeometry(valueX, top + r * rowH, valueW, 22);
        edit = makeEdit(box, editName, 20);
        edit->setGeometry(valueX + 1, top + r * rowH + 1, valueW - 22, 20);
        edit->setFrame(false);
        edit->raise();
    };
    comboWithEdit(EPmcCmb, "EPmcCmb", EPmctyEdt, "EPmctyEdt", 0);
    comboWithEdit(EPflCmb, "EPflCmb", EPfltyEdt, "EPfltyEdt", 1);
    connect(EPmcCmb, &QComboBox::activated, this, &PicEditPanel::EPmcCmbChange);
    connect(EPflCmb, &QComboBox::activated, this, &PicEditPanel::EPflCmbChange);

    EPsjtyEdt = makeDateEdit(box, "EPsjtyEdt");
    EPsjtyEdt->setGeometry(valueX, top + 2 * rowH, valueW, 22);
    connect(EPsjtyEdt, &QLineEdit::textChanged, this, &PicEditPanel::EPsjtyEdtChange);
    EPddtyEdt = makeEdit(box, "EPddtyEdt", 20);
    EPddtyEdt->setGeometry(valueX, top + 3 * rowH, valueW, 22);

    EPInputtyBtn = MakeButton(box, "EPInputtyBtn", QStringLiteral("确定"));
    EPInputtyBtn->setGeometry(valueX + valueW - 80, top + 4 * rowH + 4, 80, 26);
    connect(EPInputtyBtn, &QPushButton::clicked, this, &PicEditPanel::EPInputtyBtnClick);
}

void PicEditPanel::buildMenu() {
    EPMenu = new QMenu(this);
    EPMenu->setObjectName(QStringLiteral("EPMenu"));
    auto item = [&](const char* name, const char* caption, void (PicEditPanel::*handler)()) {
        QAction* a = EPMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
    };
    item("EPAllChecked", "全部图片选择状态", &PicEditPanel::EPAllCheckedClick);
    item("EPAllUnChecked", "全部图片非选状态", &PicEditPanel::EPAllUnCheckedClick);
    EPMenu->addSeparator();
    item("EPRestoreNowData", "恢复当前图片信息", &PicEditPanel::EPRestoreNowDataClick);
    item("EPRestoreAllData", "恢复全部图片信息", &PicEditPanel::EPRestoreAllDataClick);
    EPMenu->addSeparator();
    item("EPDelAllFile", "准备删除全部图片", &PicEditPanel::EPDelAllFileClick);
    item("EPUnDelAllFile", "取消删除全部图片", &PicEditPanel::EPUnDelAllFileClick);
    EPLst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EPLst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { EPMenu->popup(EPLst->viewport()->mapToGlobal(at)); });
}

void PicEditPanel::enter() {
    load();
}

void PicEditPanel::load() {
    {
        BusyScope busy(context_.busy, model_.loadSteps());
        model_.load([&](int p) { busy.progress(p); });
        undecodable_.clear();
        EListTSPnl->setText(listCaption(model_.count()));
        FillChoices(EPSearchMCCmb, model_.searchAlbums());
        FillChoices(EPmcCmb, model_.albums(), -1);
        FillChoices(EPflCmb, model_.categories(), -1);
    }
    // Out of the busy state: a picture that cannot be shown is told in a box the
    // user can answer.
    if (model_.count() > 0)
        makeCurrent(0);
    else
        clearForm();
    if (!model_.unreadableDescriptions().isEmpty())
        context_.prompts.message(
            QStringLiteral("以下图片的说明文件无法读取，说明暂按空白显示，保存时会重新写入：\n") +
            namesOf(model_.unreadableDescriptions()));
}

int PicEditPanel::currentRow() const {
    return EPLst->currentRow();
}

void PicEditPanel::makeCurrent(int row) {
    EPLst->makeCurrent(row);
}

void PicEditPanel::P_EPListPosition() {
    EPLst->showCurrent();
}

void PicEditPanel::EPLstChange() {
    const int row = currentRow();
    if (row < 0)
        return;
    fillEdits(row);
    showPreview(row);
    ENowTSPnl->setText(QStringLiteral("编辑当前显示图片的相关信息( 正在第") +
                       QString::number(row + 1) + QStringLiteral("张位置 )"));
}

void PicEditPanel::fillEdits(int row) {
    form_->fill(row);
    // A byte of the file that is no GBK character survives an edit of the rest.
    memoText_ = DescriptionText(model_.workDesc(row), OddBytes::Kept);
    const QSignalBlocker quiet(EPsmEdt);
    EPsmEdt->setPlainText(memoText_);
}

void PicEditPanel::clearForm() {
    EPscChk->setChecked(false);
    for (QLineEdit* edit : {EPxhEdt, EPmcEdt, EPtmEdt, EPddEdt, EPflEdt})
        edit->clear();
    EPsjEdt->setText(FromGbk(Placeholder::noDate()));
    memoText_.clear();
    const QSignalBlocker quiet(EPsmEdt);
    EPsmEdt->clear();
    loader_->cancel();
    previewPath_.clear();
    EPPnl->clearPicture();
    ENowTSPnl->clear();
}

void PicEditPanel::showPreview(int row) {
    EPPnl->clearPicture();
    const QByteArray id = model_.work(row).info.fileId.text();
    try {
        previewPath_ = context_.library.storedPicturePath(id);
    } catch (const AppError& e) {
        previewPath_.clear();
        loader_->cancel();
        tellUndecodable(id, e.text());
        return;
    }
    loader_->request(previewPath_, EPPnl->size());
}

void PicEditPanel::previewLoaded(const QString& path, const PreviewPicture& picture) {
    if (path == previewPath_)
        EPPnl->showPicture(picture);
}

void PicEditPanel::previewFailed(const QString& path, const QString& reason) {
    const int row = currentRow();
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

void PicEditPanel::EPLstClick() {
    if (currentRow() < 0 && model_.count() > 0)
        makeCurrent(0);
    P_EPListPosition();
}

void PicEditPanel::EPscChkClick(bool checked) {
    const int row = currentRow();
    if (row < 0)
        return;
    model_.setMark(row, checked);
}

void PicEditPanel::EPxhEdtChange(const QString& text) {
    const int row = currentRow();
    if (row < 0)
        return;
    if (!model_.editOrderNumber(row, ToGbk(text)))
        context_.prompts.message(QStringLiteral("\"%1\"不是有效的整数！").arg(text));
}

void PicEditPanel::EPmcEdtChange(const QString& text) {
    if (currentRow() < 0)
        return;
    model_.editText(currentRow(), PicEditorModel::TextKind::Album, ToGbk(text));
}

void PicEditPanel::EPtmEdtChange(const QString& text) {
    if (currentRow() < 0)
        return;
    model_.editText(currentRow(), PicEditorModel::TextKind::Title, ToGbk(text));
}

void PicEditPanel::EPsjEdtChange() {
    if (currentRow() < 0)
        return;
    model_.editDate(currentRow(), ToGbk(dateBoxText(EPsjEdt)));
}

void PicEditPanel::EPddEdtChange(const QString& text) {
    if (currentRow() < 0)
        return;
    model_.editText(currentRow(), PicEditorModel::TextKind::Place, ToGbk(text));
}

void PicEditPanel::EPflEdtChange(const QString& text) {
    if (currentRow() < 0)
        return;
    model_.editText(currentRow(), PicEditorModel::TextKind::Category, ToGbk(text));
}

void PicEditPanel::EPsmEdtChange() {
    if (!EPsmEdt->hasFocus() || currentRow() < 0)
        return;
    QString text = EPsmEdt->toPlainText();
    const auto bytes = [](const QString& t) {
        return DescriptionBytes(t).size();
    };
    if (bytes(text) > kDescriptionBytes && bytes(text) > bytes(memoText_)) {
        // What goes past the limit is left out of the insertion. A longer
        // description read from its file can still be shortened, not lengthened.
        int position = 0;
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
    model_.editDescription(currentRow(), DescriptionBytes(text));
}

void PicEditPanel::search(bool upward) {
    const int found = model_.search(currentRow(), upward, EPSearchMCCmb->currentIndex(),
                                    EPSearchKeyCmb->currentIndex());
    if (found < 0) {
        context_.prompts.message(upward ? QStringLiteral("前面已没有符合搜索条件的图片了！")
                                        : QStringLiteral("后面已没有符合搜索条件的图片了！"));
        return;
    }
    makeCurrent(found);
    P_EPListPosition();
}

void PicEditPanel::EPSearchUpBtnClick() {
    search(true);
}

void PicEditPanel::EPSearchDownBtnClick() {
    search(false);
}

void PicEditPanel::EPmcCmbChange(int index) {
    EPmctyEdt->setText(EPmcCmb->itemText(index));
}

void PicEditPanel::EPflCmbChange(int index) {
    EPfltyEdt->setText(EPflCmb->itemText(index));
}

void PicEditPanel::EPsjtyEdtChange() {
    const QString normalised = dateBoxText(EPsjtyEdt);
    if (EPsjtyEdt->displayText() == normalised)
        return;
    const int cursor = EPsjtyEdt->cursorPosition();
    EPsjtyEdt->setText(normalised);
    EPsjtyEdt->setCursorPosition(cursor);
}

void PicEditPanel::EPInputtyBtnClick() {
    using Field = PicEditorModel::BatchField;
    Field field = Field::Place;
    QLineEdit* source = EPddtyEdt;
    QLineEdit* formEdit = EPddEdt;
    QComboBox* pickList = nullptr;
    if (EPSelectMCBtn->isChecked()) {
        field = Field::Album, source = EPmctyEdt, formEdit = EPmcEdt, pickList = EPmcCmb;
    } else if (EPSelectFLBtn->isChecked()) {
        field = Field::Category, source = EPfltyEdt, formEdit = EPflEdt, pickList = EPflCmb;
    } else if (EPSelectSJBtn->isChecked()) {
        field = Field::Date, source = EPsjtyEdt, formEdit = EPsjEdt;
    }
    const QString typed = field == Field::Date ? dateBoxText(source) : source->text();
    const QString value = FromGbk(model_.batch(field, ToGbk(typed)));
    const int row = currentRow();
    if (row >= 0 && model_.ticked(row))
        formEdit->setText(value);
    if (pickList && pickList->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const int selected = pickList->currentIndex();
        pickList->addItem(value);
        pickList->setCurrentIndex(selected);
    }
    P_EPListPosition();
}

void PicEditPanel::setAllTicks(bool on) {
    BusyScope busy(context_.busy, model_.count());
    model_.setAllTicked(on, [&](int p) { busy.progress(p); });
}

void PicEditPanel::EPAllCheckedClick() {
    setAllTicks(true);
}

void PicEditPanel::EPAllUnCheckedClick() {
    setAllTicks(false);
}

void PicEditPanel::setAllMarks(bool on) {
    BusyScope busy(context_.busy, model_.count());
    model_.setAllMarked(on, [&](int p) { busy.progress(p); });
    EPscChk->setChecked(on);
}

void PicEditPanel::EPDelAllFileClick() {
    setAllMarks(true);
}

void PicEditPanel::EPUnDelAllFileClick() {
    setAllMarks(false);
}

void PicEditPanel::EPRestoreNowDataClick() {
    const int row = currentRow();
    if (row < 0)
        return;
    model_.restore(row);
    fillEdits(row);
}

void PicEditPanel::EPRestoreAllDataClick() {
    RunGuarded(context_.prompts, [this] { load(); });
}

void PicEditPanel::EPShortBtnClick() {
    {
        BusyScope busy(context_.busy, 3 * model_.count());
        model_.reorder([&](int p) { busy.progress(p); });
    }
    if (model_.count() > 0) {
        makeCurrent(0);
        P_EPListPosition();
    }
}

void PicEditPanel::EPSaveBtnClick() {
    if (save() == SaveOutcome::Emptied)
        leave();
}

SaveOutcome PicEditPanel::save() {
    const SaveOutcome outcome =
        RunEditorSave(context_, model_.saveQuestion(), model_.count(),
                      [this](const EditProgress& progress) { return model_.save(progress); });
    switch (outcome) {
    case SaveOutcome::Emptied:
        context_.prompts.message(QStringLiteral("已删除系统图片库中全部图片，即将返回主界面！"));
        break;
    case SaveOutcome::Kept:
        if (RunGuarded(context_.prompts, [this] { load(); }))
            context_.prompts.message(QStringLiteral("编辑后的系统图片库信息已保存完毕！"));
        break;
    case SaveOutcome::Cancelled:
    case SaveOutcome::Failed:
        break;
    }
    return outcome;
}

bool PicEditPanel::mayLeave() {
    return MayLeaveEditor(context_, model_.modified(), [this] {
        const SaveOutcome outcome = save();
        return outcome == SaveOutcome::Kept || outcome == SaveOutcome::Emptied;
    });
}

void PicEditPanel::EPExitBtnClick() {
    if (mayLeave())
        leave();
}

void PicEditPanel::leave() {
    model_.clear();
    undecodable_.clear();
    loader_->cancel();
    previewPath_.clear();
    EPPnl->clearPicture();
    EPSearchMCCmb->clear();
    EPmcCmb->clear();
    EPflCmb->clear();
    emit finished();
}
