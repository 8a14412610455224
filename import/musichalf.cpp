#include "import/musichalf.h"

#include "import/importlist.h"
#include "import/importsave.h"
#include "media/musicplayer.h"
#include "media/readproblem.h"
#include "store/choices.h"
#include "store/textfield.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kNoYear = QStringLiteral("0000年");

} // namespace

MusicImportHalf::MusicImportHalf(AppContext& context, QWidget* parent)
    : ImportHalf(context,
                 {"AM", QStringLiteral("音乐"), QRect(6, 47, 333, 150), QRect(6, 282, 164, 28),
                  QRect(175, 282, 164, 28), QStringLiteral("调入音乐文件到列表"),
                  QStringLiteral("保存列表文件到音乐库")},
                 parent) {
    const int x = 6;
    MakeTitle(this, QStringLiteral("② 为系统音乐库加入音乐"), QRect(x, 4, 330, 20));
    AMPlayTSShape = new IndicatorShape(this);
    AMPlayTSShape->setObjectName(QStringLiteral("AMPlayTSShape"));
    AMPlayTSShape->move(x + 242, 33);
    AMPlayBtn = new SymbolButton(QStringLiteral("4"), this);
    AMPlayBtn->setObjectName(QStringLiteral("AMPlayBtn"));
    AMPlayBtn->setGeometry(x + 259, 27, 28, 18);
    listButtons_ << AMPlayBtn;

    MakeTitle(this, QStringLiteral("保存音乐同时按以下设置保存文字信息"), QRect(x, 203, 333, 20));
    const int right = x + 170, boxWidth = 69;
    AMflChk = MakeSwitch(this, "AMflChk", QStringLiteral("类型相同："), QRect(x, 226, 76, 20));
    AMflEdt = MakeEdit(this, "AMflEdt", QRect(x + 76, 226, boxWidth, 20));
    AMflCmb = MakeDropDown(this, "AMflCmb", AMflEdt, false);
    AMfgChk = MakeSwitch(this, "AMfgChk", QStringLiteral("风格相同："), QRect(right, 226, 76, 20));
    AMfgEdt = MakeEdit(this, "AMfgEdt", QRect(right + 76, 226, boxWidth, 20));
    AMfgCmb = MakeDropDown(this, "AMfgCmb", AMfgEdt, false);
    AMlyChk = MakeSwitch(this, "AMlyChk", QStringLiteral("地区相同："), QRect(x, 252, 76, 20));
    AMlyEdt = MakeEdit(this, "AMlyEdt", QRect(x + 76, 252, boxWidth, 20));
    AMlyCmb = MakeDropDown(this, "AMlyCmb", AMlyEdt, false);
    AMsjChk = MakeSwitch(this, "AMsjChk", QStringLiteral("年代相同："), QRect(right, 252, 76, 20));
    AMsjEdt = MakeMaskedBox(this, "AMsjEdt", QStringLiteral("0000年;_"), kNoYear,
                            QRect(right + 76, 252, boxWidth + 18, 20));

    // A file marked as unusable is not played: its reason is in the list already.
    preview_ = new MusicPreview(
        *context_.player, context_.prompts, AMPlayBtn, AMPlayTSShape,
        {QStringLiteral("播放列表中的当前音乐"), QStringLiteral("停止播放"), {}},
        [this] {
            const int row = list_->current();
            return row >= 0 && list_->problem(row).isEmpty() ? list_->currentPath() : QString();
        },
        this);
    preview_->timer()->setObjectName(QStringLiteral("AMTimer"));

    QWidget* order[] = {view_,   AMPlayBtn, upButton_, downButton_, AMflChk,    AMflEdt,
                        AMflCmb, AMfgChk,   AMfgEdt,   AMfgCmb,     AMlyChk,    AMlyEdt,
                        AMlyCmb, AMsjChk,   AMsjEdt,   loadButton_, saveButton_};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(loadButton_, &QPushButton::clicked, this, &MusicImportHalf::AMLoadBtnClick);
    connect(saveButton_, &QPushButton::clicked, this, &MusicImportHalf::AMSaveBtnClick);
    connect(upButton_, &QPushButton::clicked, this, &MusicImportHalf::AMFileUpBtnClick);
    connect(downButton_, &QPushButton::clicked, this, &MusicImportHalf::AMFileDownBtnClick);
    connect(allTicked_, &QAction::triggered, this, &MusicImportHalf::AMAllCheckedClick);
    connect(allUnticked_, &QAction::triggered, this, &MusicImportHalf::AMAllUnCheckedClick);
    connect(removeCurrent_, &QAction::triggered, this, &MusicImportHalf::AMDelNowFileClick);
    connect(removeAll_, &QAction::triggered, this, &MusicImportHalf::AMDelAllFileClick);
    connect(AMflCmb, &QComboBox::activated, this, &MusicImportHalf::AMflCmbChange);
    connect(AMfgCmb, &QComboBox::activated, this, &MusicImportHalf::AMfgCmbChange);
    connect(AMlyCmb, &QComboBox::activated, this, &MusicImportHalf::AMlyCmbChange);
    connect(AMsjEdt, &QLineEdit::textEdited, this, &MusicImportHalf::AMsjEdtChange);

    P_MusicListEmpty();
}

void MusicImportHalf::enter() {
    const MusicChoices choices = MusicChoicesOf(context_.library.music().readAll());
    FillChoices(AMflCmb, choices.types.items());
    FillChoices(AMfgCmb, choices.styles.items());
    FillChoices(AMlyCmb, choices.regions.items());
    P_MusicListEmpty();
}

void MusicImportHalf::reset() {
    preview_->StopIfPlaying();
    for (QLineEdit* e : {AMflEdt, AMfgEdt, AMlyEdt})
        e->clear();
    AMsjEdt->setText(kNoYear);
    for (QCheckBox* c : {AMflChk, AMfgChk, AMlyChk, AMsjChk})
        c->setChecked(false);
    for (QComboBox* c : {AMflCmb, AMfgCmb, AMlyCmb})
        c->clear();
    clearList();
}

void MusicImportHalf::P_MusicListEmpty() {
    preview_->StopIfPlaying();
    showEmpty();
    for (QCheckBox* c : {AMflChk, AMfgChk, AMlyChk})
        c->setChecked(false);
    for (QLineEdit* e : {AMflEdt, AMfgEdt, AMlyEdt})
        e->clear();
    AMsjEdt->setText(kNoYear);
}

void MusicImportHalf::currentPicked() {
    // A move with the keyboard counts as a click on the list.
    preview_->StopIfPlaying();
}

void MusicImportHalf::listClicked() {
    AMLstClick();
}

void MusicImportHalf::AMLoadBtnClick() {
    const QStringList paths = context_.prompts.openFiles(
        QStringLiteral("调入音乐文件"),
        {QStringLiteral("All (*.mp3;*.mid;*.wav)"), QStringLiteral("Mp3 File (*.mp3)"),
         QStringLiteral("Midi File (*.mid)"), QStringLiteral("Wave File (*.wav)")});
    if (paths.isEmpty())
        return;
    preview_->StopIfPlaying();
    QString failure;
    {
        BusyScope busy(context_.busy, int(paths.size()));
        // Opening a file is how the player tells a damaged or empty one.
        MusicPlayer& player = *context_.player;
        failure = loadPaths(
            paths,
            [&player](const QString& path) {
                player.open(path);
                player.close();
                const std::optional<ReadCause> damage = SniffedFileDamage(path, MediaKind::Music);
                return Probed{{}, damage ? CauseSentence(*damage, MediaKind::Music) : QString()};
            },
            MusicProblem, busy);
    }
    // Like the picture list after its load. Without a current entry the focus
    // would make the first one current, which a load must not do.
    if (list_->current() >= 0)
        view_->setFocus();
    if (!failure.isEmpty())
        context_.prompts.error(failure);
}

void MusicImportHalf::AMSaveBtnClick() {
    preview_->StopIfPlaying();
    if (list_->tickedCount() == 0) {
        context_.prompts.message(QStringLiteral("根据你的设置，列表中没有标记为√的音乐可供保存！"));
        return;
    }
    const MusicDefaults defaults{AMflChk->isChecked(), AMflEdt->text(),       AMfgChk->isChecked(),
                                 AMfgEdt->text(),      AMlyChk->isChecked(),  AMlyEdt->text(),
                                 AMsjChk->isChecked(), MaskedBoxText(AMsjEdt)};
    ImportOutcome outcome;
    const bool ran = RunGuarded(context_.prompts, [&] {
        const int n = list_->count();
        BusyScope busy(context_.busy, n);
        busy.run([&](const Progress& progress) {
            outcome = SaveMusic(context_.library, list_->entries(), defaults,
                                [&](int p) { progress(p + 1); });
        });
        busy.progress(n);
    });
    // The list and its heading first, then the message, out of the busy state.
    if (ran && outcome.left.empty()) {
        P_MusicListEmpty();
        context_.prompts.message(QStringLiteral("列表中的曲目已全部保存到系统音乐库！"));
    } else if (ran) {
        showLeft(outcome, -1);
        if (!outcome.stopped.isEmpty())
            context_.prompts.error(stoppedMessage(outcome));
        else
            context_.prompts.message(
                outcome.failures.isEmpty()
                    ? QStringLiteral("你选择的音乐已保存到系统音乐库！")
                    : failureMessage(
                          QStringLiteral("已保存 %1 个音乐文件。以下音乐未能保存，仍留在列表中："),
                          outcome));
    }
    // The busy state took the focus away from the save button, which a complete
    // save has disabled.
    (saveButton_->isEnabled() ? saveButton_ : loadButton_)->setFocus();
}

void MusicImportHalf::AMFileUpBtnClick() {
    list_->moveUp();
}

void MusicImportHalf::AMFileDownBtnClick() {
    list_->moveDown();
}

void MusicImportHalf::AMAllCheckedClick() {
    list_->setAllTicked(true);
}

void MusicImportHalf::AMAllUnCheckedClick() {
    list_->setAllTicked(false);
}

void MusicImportHalf::AMDelNowFileClick() {
    if (list_->current() < 0)
        return;
    preview_->StopIfPlaying();
    removeCurrentEntry();
    if (list_->count() == 0)
        P_MusicListEmpty();
}

void MusicImportHalf::AMDelAllFileClick() {
    P_MusicListEmpty();
}

void MusicImportHalf::AMLstClick() {
    if (list_->count() > 0)
        preview_->StopIfPlaying();
}

void MusicImportHalf::AMflCmbChange(int index) {
    AMflEdt->setText(AMflCmb->itemText(index));
}

void MusicImportHalf::AMfgCmbChange(int index) {
    AMfgEdt->setText(AMfgCmb->itemText(index));
}

void MusicImportHalf::AMlyCmbChange(int index) {
    AMlyEdt->setText(AMlyCmb->itemText(index));
}

void MusicImportHalf::AMsjEdtChange() {
    ReplaceKeepingCursor(AMsjEdt, NormaliseYearText(MaskedBoxText(AMsjEdt)));
}
