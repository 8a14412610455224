#include "musiceditor/musiceditpanel.h"

#include "editor/editlist.h"
#include "editor/editsave.h"
#include "editor/edittable.h"
#include "editor/formbinder.h"
#include "store/choices.h"
#include "store/error.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

using M = MusicEditorModel;

const QString kNoYear = QStringLiteral("0000年");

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
    : WorkPanel(context, parent), model_(context.library) {
    setFixedSize(705, 377);
    buildForm();
    buildBatchBox();
    buildList();
    buildMenu();

    EMSaveBtn = MakeButton(this, "EMSaveBtn", QStringLiteral("保存全部曲目编辑信息"));
    EMSaveBtn->setGeometry(448, 344, 156, 30);
    connect(EMSaveBtn, &QPushButton::clicked, this, &MusicEditPanel::EMSaveBtnClick);
    EMExitBtn = MakeButton(this, "EMExitBtn", QStringLiteral("返回主界面"));
    EMExitBtn->setGeometry(608, 344, 95, 30);
    connect(EMExitBtn, &QPushButton::clicked, this, &MusicEditPanel::EMExitBtnClick);

    QWidget* order[] = {EMscChk,    EMxhEdt, EMmcEdt,       EMflEdt,   EMycEdt,   EMfgEdt,
                        EMsjEdt,    EMlyEdt, EMSelectFLBtn, EMfltyEdt, EMflCmb,   EMSelectYCBtn,
                        EMyctyEdt,  EMycCmb, EMSelectFGBtn, EMfgtyEdt, EMfgCmb,   EMSelectLYBtn,
                        EMlytyEdt,  EMlyCmb, EMInputtyBtn,  EMPrevBtn, EMPlayBtn, EMNextBtn,
                        EMShortBtn, EMLst,   EMSaveBtn,     EMExitBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The list's table observes model_, which goes before ~QWidget deletes the children.
MusicEditPanel::~MusicEditPanel() {
    delete EMLst->model();
}

void MusicEditPanel::buildForm() {
    EMNowTSPnl = MakeListCaption(this, "EMNowTSPnl", QRect(0, 0, 468, 22));
    EMNowTSPnl->setText(QStringLiteral("编辑当前曲目信息"));

    constexpr int left = 4, right = 238, labelW = 44, editW = 180, top = 30, rowH = 27;
    auto at = [&](int column, int row, int width) {
        return QRect((column == 0 ? left : right) + labelW, top + row * rowH, width, 22);
    };
    auto caption = [&](const char* text, int column, int row) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(column == 0 ? left : right, top + row * rowH, labelW, 22);
    };
    caption("待删：", 0, 0);
    EMscChk = new QCheckBox(this);
    EMscChk->setObjectName(QStringLiteral("EMscChk"));
    EMscChk->setGeometry(at(0, 0, 22));
    EMscChk->setToolTip(QStringLiteral("保存时从系统音乐库中删除这首曲目"));
    caption("顺序：", 1, 0);
    EMxhEdt = new QLineEdit(this);
    EMxhEdt->setObjectName(QStringLiteral("EMxhEdt"));
    EMxhEdt->setGeometry(at(1, 0, 80));
    EMxhEdt->setMaxLength(4);
    EMxhEdt->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-.0-9]*")), EMxhEdt));
    caption("名称：", 0, 1);
    EMmcEdt = MakeEdit(this, "EMmcEdt", at(0, 1, editW + 234), 20);
    caption("类型：", 0, 2);
    EMflEdt = MakeEdit(this, "EMflEdt", at(0, 2, editW), 8);
    caption("演唱：", 1, 2);
    EMycEdt = MakeEdit(this, "EMycEdt", at(1, 2, editW), 20);
    caption("风格：", 0, 3);
    EMfgEdt = MakeEdit(this, "EMfgEdt", at(0, 3, editW), 10);
    caption("年代：", 1, 3);
    EMsjEdt = MakeMaskedBox(this, "EMsjEdt", QStringLiteral("0000年;_"), kNoYear, at(1, 3, 80));
    caption("地区：", 0, 4);
    EMlyEdt = MakeEdit(this, "EMlyEdt", at(0, 4, editW), 12);
}

void MusicEditPanel::buildBatchBox() {
    auto* box = new QGroupBox(QStringLiteral("批量编辑列表中的已选曲目"), this);
    box->setGeometry(472, 0, 233, 166);
    auto* group = new QButtonGroup(box);
    const int radioX = 8, valueX = 72, valueW = 150, top = 22, rowH = 27;
    auto row = [&](QRadioButton*& radio, const char* radioName, const char* caption,
                   QLineEdit*& edit, const char* editName, QComboBox*& combo, const char* comboName,
                   int r) {
        radio = new QRadioButton(QString::fromUtf8(caption), box);
        radio->setObjectName(QLatin1String(radioName));
        radio->setGeometry(radioX, top + r * rowH, 62, 22);
        group->addButton(radio);
        // No limit here: a longer value is cut when it is stored.
        edit = new QLineEdit(box);
        edit->setObjectName(QLatin1String(editName));
        edit->setGeometry(valueX, top + r * rowH, valueW - 18, 22);
        combo = MakeDropDown(box, comboName, edit, false);
        connect(combo, &QComboBox::activated, edit,
                [combo, edit](int index) { edit->setText(combo->itemText(index)); });
    };
    row(EMSelectFLBtn, "EMSelectFLBtn", "分类：", EMfltyEdt, "EMfltyEdt", EMflCmb, "EMflCmb", 0);
    row(EMSelectYCBtn, "EMSelectYCBtn", "演唱：", EMyctyEdt, "EMyctyEdt", EMycCmb, "EMycCmb", 1);
    row(EMSelectFGBtn, "EMSelectFGBtn", "风格：", EMfgtyEdt, "EMfgtyEdt", EMfgCmb, "EMfgCmb", 2);
    row(EMSelectLYBtn, "EMSelectLYBtn", "地区：", EMlytyEdt, "EMlytyEdt", EMlyCmb, "EMlyCmb", 3);
    EMSelectFLBtn->setChecked(true);
    EMInputtyBtn = MakeButton(box, "EMInputtyBtn", QStringLiteral("确定"));
    EMInputtyBtn->setGeometry(valueX + valueW - 80, top + 4 * rowH + 2, 80, 26);
    EMInputtyBtn->setToolTip(QStringLiteral("把所选一项的值填入列表中所有打勾的曲目"));
    connect(EMInputtyBtn, &QPushButton::clicked, this, &MusicEditPanel::EMInputtyBtnClick);
}

void MusicEditPanel::buildList() {
    EMListTSPnl = MakeListCaption(this, "EMListTSPnl", QRect(0, 170, 705, 24));
    // The strip over the list: the preview and re-ordering at its right end.
    EMPlayTSShape = new IndicatorShape(this);
    EMPlayTSShape->setObjectName(QStringLiteral("EMPlayTSShape"));
    EMPlayTSShape->move(480, 180);
    EMPrevBtn = MakeSymbolButton(this, "EMPrevBtn", QStringLiteral("9"),
                                 QStringLiteral("播放上首曲目"), QRect(498, 172, 26, 20));
    EMPlayBtn = MakeSymbolButton(this, "EMPlayBtn", QStringLiteral("4"), QString(),
                                 QRect(526, 172, 26, 20));
    EMNextBtn = MakeSymbolButton(this, "EMNextBtn", QStringLiteral(":"),
                                 QStringLiteral("播放下首曲目"), QRect(554, 172, 26, 20));
    EMShortBtn = MakeButton(this, "EMShortBtn", QStringLiteral("按序号重新排序"));
    EMShortBtn->setGeometry(588, 172, 114, 20);
    EMShortBtn->setToolTip(QStringLiteral("按每首曲目的序号从小到大重新排列"));
    connect(EMShortBtn, &QPushButton::clicked, this, &MusicEditPanel::EMShortBtnClick);

    auto cell = [this](int column) {
        return [this, column](int row) {
            return model_.cell(row, column);
        };
    };
    // The name column takes the list's spare width.
    auto* table = new EditTable(model_,
                                {{"待删", 36, cell(M::ColMark), false},
                                 {"序号", 40, cell(M::ColOrder)},
                                 {"曲目名称", 190, cell(M::ColName)},
                                 {"曲目类型", 64, cell(M::ColType)},
                                 {"曲目演唱", 110, cell(M::ColSinger)},
                                 {"曲目风格", 64, cell(M::ColStyle)},
                                 {"曲目年代", 60, cell(M::ColYear)},
                                 {"来源地区", 94, cell(M::ColRegion)}},
                                this);
    EMLst = new EditList("EMLst", table, this);
    EMLst->setGeometry(0, 194, 705, 146);
    connect(EMLst, &EditList::currentChanged, this, &MusicEditPanel::EMLstChange);
    connect(EMLst, &EditList::clickedAnywhere, this, &MusicEditPanel::EMLstClick);
    // A tick switched on or off is a change of the list like a new current row.
    connect(table, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    EMLstChange();
            });

    form_ = new FormBinder([this] { return currentRow(); }, this);
    auto text = [this](auto field) {
        return [this, field](int row) {
            return FromGbk((model_.work(row).info.*field).text());
        };
    };
    auto commit = [this](M::Text field) {
        return [this, field](int row, const QString& typed) {
            model_.editText(row, field, ToGbk(typed));
        };
    };
    form_->bind(
        EMscChk, [this](int row) { return model_.work(row).sc != 0; },
        [this](int, bool on) { EMscChkClick(on); });
    form_->bind(
        EMxhEdt, [this](int row) { return QString::number(model_.work(row).xh); },
        [this](int, const QString& typed) { EMxhEdtChange(typed); });
    form_->bind(EMmcEdt, text(&TMusicInfoRec::mc), commit(M::Text::Name));
    form_->bind(EMflEdt, text(&TMusicInfoRec::fl), commit(M::Text::Type));
    form_->bind(EMycEdt, text(&TMusicInfoRec::yc), commit(M::Text::Singer));
    form_->bind(EMfgEdt, text(&TMusicInfoRec::fg), commit(M::Text::Style));
    form_->bind(EMsjEdt, text(&TMusicInfoRec::sj),
                [this](int, const QString&) { EMsjEdtChange(); });
    form_->bind(EMlyEdt, text(&TMusicInfoRec::ly), commit(M::Text::Region));

    preview_ = new MusicPreview(
        *context_.player, context_.prompts, EMPlayBtn, EMPlayTSShape,
        {QStringLiteral("播放当前曲目"), QStringLiteral("停止曲目播放"), {}},
        [this] { return currentMusicFile(); }, this);
    preview_->timer()->setObjectName(QStringLiteral("EMTimer"));
    preview_->setTracks({[this] { return currentRow(); }, [this] { return model_.count(); },
                         [this](int row) {
                             EMLst->makeCurrent(row);
                             P_EMListPosition();
                         }});
    connect(EMPrevBtn, &QPushButton::clicked, this, &MusicEditPanel::EMPrevBtnClick);
    connect(EMNextBtn, &QPushButton::clicked, this, &MusicEditPanel::EMNextBtnClick);
}

void MusicEditPanel::buildMenu() {
    EMMenu = new QMenu(this);
    EMMenu->setObjectName(QStringLiteral("EMMenu"));
    auto item = [&](const char* name, const char* caption, void (MusicEditPanel::*handler)()) {
        connect(MakeMenuItem(EMMenu, name, QString::fromUtf8(caption)), &QAction::triggered, this,
                handler);
    };
    item("EMDelAllFile", "准备删除全部曲目", &MusicEditPanel::EMDelAllFileClick);
    item("EMUnDelAllFile", "取消删除全部曲目", &MusicEditPanel::EMUnDelAllFileClick);
    EMMenu->addSeparator();
    item("EMRestoreAllData", "恢复全部曲目信息", &MusicEditPanel::EMRestoreAllDataClick);
    item("EMRestoreNowData", "恢复当前曲目信息", &MusicEditPanel::EMRestoreNowDataClick);
    EMMenu->addSeparator();
    item("EMAllChecked", "全部曲目选择状态", &MusicEditPanel::EMAllCheckedClick);
    item("EMAllUnChecked", "全部曲目非选状态", &MusicEditPanel::EMAllUnCheckedClick);
    EMMenu->addSeparator();
    item("EMFillFromTags", "用音乐文件的标签填入名称和歌手", &MusicEditPanel::EMFillFromTagsClick);
    EMLst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EMLst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { EMMenu->popup(EMLst->viewport()->mapToGlobal(at)); });
}

void MusicEditPanel::enter() {
    load();
    EMSelectFLBtn->setChecked(true);
    for (QLineEdit* edit : {EMfltyEdt, EMyctyEdt, EMfgtyEdt, EMlytyEdt})
        edit->clear();
}

void MusicEditPanel::load() {
    {
        BusyScope busy(context_.busy, model_.loadSteps());
        model_.load([&](int p) { busy.progress(p); });
        refillChoices();
        EMListTSPnl->setText(listCaption(model_.count()));
    }
    if (model_.count() > 0)
        EMLst->makeCurrent(0);
    else
        clearForm();
}

void MusicEditPanel::refillChoices() {
    FillChoices(EMflCmb, model_.choices(M::Batch::Type), -1);
    FillChoices(EMycCmb, model_.choices(M::Batch::Singer), -1);
    FillChoices(EMfgCmb, model_.choices(M::Batch::Style), -1);
    FillChoices(EMlyCmb, model_.choices(M::Batch::Region), -1);
}

int MusicEditPanel::currentRow() const {
    return EMLst->currentRow();
}

void MusicEditPanel::P_EMListPosition() {
    EMLst->showCurrent();
}

QString MusicEditPanel::currentMusicFile() {
    const int row = currentRow();
    if (row < 0)
        return {};
    try {
        return model_.musicPath(row);
    } catch (const AppError& e) {
        context_.prompts.error(e.text());
        return {};
    }
}

void MusicEditPanel::fillForm(int row) {
    form_->fill(row);
    EMNowTSPnl->setText(formCaption(row));
}

void MusicEditPanel::clearForm() {
    EMscChk->setChecked(false);
    for (QLineEdit* edit : {EMxhEdt, EMmcEdt, EMflEdt, EMycEdt, EMfgEdt, EMlyEdt})
        edit->clear();
    EMsjEdt->setText(kNoYear);
    EMNowTSPnl->setText(QStringLiteral("编辑当前曲目信息"));
}

void MusicEditPanel::EMLstChange() {
    const int row = currentRow();
    if (row < 0)
        return;
    preview_->StopIfPlaying();
    fillForm(row);
    P_EMListPosition();
}

void MusicEditPanel::EMLstClick() {
    if (currentRow() < 0 && model_.count() > 0)
        EMLst->makeCurrent(0);
}

void MusicEditPanel::EMscChkClick(bool checked) {
    model_.setMark(currentRow(), checked);
}

void MusicEditPanel::EMxhEdtChange(const QString& text) {
    const int row = currentRow();
    if (!model_.editOrderNumber(row, ToGbk(text))) {
        context_.prompts.message(QStringLiteral("\"%1\"不是有效的整数！").arg(text));
        return;
    }
    ReplaceKeepingCursor(EMxhEdt, QString::number(model_.work(row).xh));
}

void MusicEditPanel::EMsjEdtChange() {
    const QString year = NormaliseYearText(MaskedBoxText(EMsjEdt));
    ReplaceKeepingCursor(EMsjEdt, year);
    model_.editYear(currentRow(), ToGbk(year));
}

void MusicEditPanel::EMInputtyBtnClick() {
    struct Choice {
        QRadioButton* radio;
        M::Batch field;
        QLineEdit* value;
        QComboBox* list;
        QLineEdit* formEdit;
    };
    const Choice choices[] = {{EMSelectFLBtn, M::Batch::Type, EMfltyEdt, EMflCmb, EMflEdt},
                              {EMSelectYCBtn, M::Batch::Singer, EMyctyEdt, EMycCmb, EMycEdt},
                              {EMSelectFGBtn, M::Batch::Style, EMfgtyEdt, EMfgCmb, EMfgEdt},
                              {EMSelectLYBtn, M::Batch::Region, EMlytyEdt, EMlyCmb, EMlyEdt}};
    for (const Choice& c : choices) {
        if (!c.radio->isChecked())
            continue;
        const QString value = FromGbk(model_.batch(c.field, ToGbk(c.value->text())));
        const int row = currentRow();
        if (row >= 0 && model_.ticked(row))
            c.formEdit->setText(value);
        if (c.list->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            const int selected = c.list->currentIndex();
            c.list->addItem(value);
            c.list->setCurrentIndex(selected);
        }
    }
}

void MusicEditPanel::setAllMarks(bool on) {
    BusyScope busy(context_.busy, model_.count());
    model_.setAllMarked(on, [&](int p) { busy.progress(p); });
    EMscChk->setChecked(on);
}

void MusicEditPanel::EMDelAllFileClick() {
    setAllMarks(true);
}

void MusicEditPanel::EMUnDelAllFileClick() {
    setAllMarks(false);
}

void MusicEditPanel::setAllTicks(bool on) {
    BusyScope busy(context_.busy, model_.count());
    model_.setAllTicked(on, [&](int p) { busy.progress(p); });
}

void MusicEditPanel::EMAllCheckedClick() {
    setAllTicks(true);
}

void MusicEditPanel::EMAllUnCheckedClick() {
    setAllTicks(false);
}

void MusicEditPanel::EMFillFromTagsClick() {
    TagFillReport report;
    if (!RunGuarded(context_.prompts, [&] {
            BusyScope busy(context_.busy, model_.tickedCount());
            report = model_.fillFromTags([&](int p) { busy.progress(p); });
        }))
        return;
    const int row = currentRow();
    if (row >= 0 && model_.ticked(row))
        fillForm(row);
    const QString message = TagFillMessage(report);
    if (!message.isEmpty())
        context_.prompts.message(message);
}

void MusicEditPanel::EMRestoreNowDataClick() {
    const int row = currentRow();
    if (row < 0)
        return;
    model_.restore(row);
    fillForm(row);
}

void MusicEditPanel::EMRestoreAllDataClick() {
    const int row = currentRow();
    {
        BusyScope busy(context_.busy, 2 * model_.count());
        model_.restoreAll([&](int p) { busy.progress(p); });
    }
    if (row >= 0)
        EMLst->makeCurrent(row);
}

void MusicEditPanel::EMShortBtnClick() {
    preview_->StopIfPlaying();
    {
        BusyScope busy(context_.busy, 3 * model_.count());
        model_.reorder([&](int p) { busy.progress(p); });
    }
    if (model_.count() > 0) {
        EMLst->makeCurrent(0);
        P_EMListPosition();
    }
}

void MusicEditPanel::EMSaveBtnClick() {
    if (save() == SaveOutcome::Emptied)
        leave();
}

SaveOutcome MusicEditPanel::save() {
    preview_->StopIfPlaying();
    const SaveOutcome outcome =
        RunEditorSave(context_, model_.saveQuestion(), model_.count(),
                      [this](const EditProgress& progress) { return model_.save(progress); });
    switch (outcome) {
    case SaveOutcome::Emptied:
        context_.prompts.message(QStringLiteral("系统音乐库中的全部曲目已被删除,即将返回主界面！"));
        break;
    case SaveOutcome::Kept:
        // Reloaded from what was written: an item whose file is gone can no
        // longer be unmarked or restored and written back.
        if (RunGuarded(context_.prompts, [this] { load(); }))
            context_.prompts.message(QStringLiteral("系统音乐库编辑信息已保存完毕！"));
        break;
    case SaveOutcome::Cancelled:
    case SaveOutcome::Failed:
        break;
    }
    return outcome;
}

bool MusicEditPanel::mayLeave() {
    return MayLeaveEditor(context_, model_.modified(), [this] {
        const SaveOutcome outcome = save();
        return outcome == SaveOutcome::Kept || outcome == SaveOutcome::Emptied;
    });
}

void MusicEditPanel::EMExitBtnClick() {
    if (mayLeave())
        leave();
}

void MusicEditPanel::leave() {
    preview_->StopIfPlaying();
    model_.clear();
    for (QComboBox* combo : {EMflCmb, EMycCmb, EMfgCmb, EMlyCmb})
        combo->clear();
    clearForm();
    emit finished();
}

void MusicEditPanel::EMPrevBtnClick() {
    preview_->Previous();
}

void MusicEditPanel::EMNextBtnClick() {
    preview_->Next();
}
