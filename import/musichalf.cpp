#include "import/musichalf.h"

#include "import/importlist.h"
#include "import/importsave.h"
#include "media/musicplayer.h"
#include "media/readproblem.h"
#include "store/catalogfields.h"
#include "store/library.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

MusicImportHalf::MusicImportHalf(AppContext& context, QWidget* parent)
    : ImportHalf(context, MusicHalfLayout(), parent) {
    const int x = 6;
    AMPlayTSShape = new IndicatorShape(this);
    AMPlayTSShape->setObjectName(QStringLiteral("AMPlayTSShape"));
    AMPlayTSShape->move(x + 242, 33);
    AMPlayBtn = new SymbolButton(SymbolShape::Play, this);
    AMPlayBtn->setObjectName(QStringLiteral("AMPlayBtn"));
    AMPlayBtn->setGeometry(x + 259, 27, 28, 18);
    listButtons_ << AMPlayBtn;

    anchors_->add({AMPlayTSShape, AMPlayBtn}, kToRight);
    anchors_->add(MakeTitle(this, QStringLiteral("保存音乐同时按以下设置保存文字信息"),
                            QRect(x, 203, 333, 20)),
                  kToBottom);
    buildDefaults(MusicFields());
    // Below the buttons, the one place the half has left. Off, a track's name
    // and singer are saved unentered.
    AMNameFromFileChk =
        MakeSwitch(this, "AMNameFromFileChk", QStringLiteral("名称取自文件标签或文件名"),
                   QRect(x, 314, 333, 20));
    anchors_->add(AMNameFromFileChk, kWider.andDown(1, 1));
    AMNameFromFileChk->setToolTip(
        QStringLiteral("勾选后，保存的每首曲目以音乐文件标签中的曲名和歌手作名称和演唱；"
                       "标签中没有曲名的，以文件名（不含扩展名）作名称"));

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

    orderTabs({AMPlayBtn, upButton_, downButton_});
    setTabOrder(saveButton_, AMNameFromFileChk);

    emptyList();
}

void MusicImportHalf::reset() {
    ImportHalf::reset();
    AMNameFromFileChk->setChecked(false);
}

void MusicImportHalf::readChoices() {
    fillPickLists(MusicFields(), context_.library.music().readAll());
}

void MusicImportHalf::stopPlaying() {
    preview_->StopIfPlaying();
}

void MusicImportHalf::currentPicked() {
    // A move with the keyboard counts as a click on the list.
    preview_->StopIfPlaying();
}

void MusicImportHalf::listClicked() {
    AMLstClick();
}

void MusicImportHalf::LoadBtnClick() {
    const QStringList paths = context_.prompts.openFiles(
        QStringLiteral("调入音乐文件"),
        {QStringLiteral("全部 (*.mp3;*.mid;*.wav)"), QStringLiteral("Mp3 File (*.mp3)"),
         QStringLiteral("Midi File (*.mid)"), QStringLiteral("Wave File (*.wav)")},
        UserFolder(QStandardPaths::MusicLocation));
    if (paths.isEmpty())
        return;
    preview_->StopIfPlaying();
    QString failure;
    {
        BusyScope busy(context_.busy, int(paths.size()));
        // Opening a file is how the player tells a damaged or empty one; it
        // opens one at a time.
        MusicPlayer& player = *context_.player;
        failure = loadPaths(
            paths,
            [&player](const QString& path) {
                player.open(path);
                player.close();
                const std::optional<ReadCause> damage = SniffedFileDamage(path, MediaKind::Music);
                return Probed{{}, damage ? CauseSentence(*damage, MediaKind::Music) : QString()};
            },
            MusicProblem, 1, busy);
    }
    // Like the picture list after its load. Without a current entry the focus
    // would make the first one current, which a load must not do.
    if (list_->current() >= 0)
        view_->setFocus();
    if (!failure.isEmpty())
        context_.prompts.error(failure);
}

bool MusicImportHalf::save() {
    preview_->StopIfPlaying();
    if (list_->tickedCount() == 0) {
        context_.prompts.message(QStringLiteral("根据你的设置，列表中没有标记为√的音乐可供保存！"));
        return false;
    }
    const ImportDefaults defaults = defaultTexts();
    const TrackNames names =
        AMNameFromFileChk->isChecked() ? TrackNames::FromFile : TrackNames::Unentered;
    ImportOutcome outcome;
    const bool ran = RunGuarded(context_.prompts, [&] {
        const int n = list_->count();
        BusyScope busy(context_.busy, n);
        busy.run([&](const Progress& progress) {
            outcome = SaveMusic(context_.library, list_->entries(), defaults, names,
                                [&](int p) { progress(p + 1); });
        });
        busy.progress(n);
    });
    // The list and its heading first, then the message, out of the busy state.
    if (ran && outcome.left.empty()) {
        emptyList();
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
    return ran && list_->tickedCount() == 0;
}

void MusicImportHalf::AMLstClick() {
    if (list_->count() > 0)
        preview_->StopIfPlaying();
}
