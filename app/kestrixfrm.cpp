#include "app/kestrixfrm.h"

#include "album/createalbumpanel.h"
#include "import/picmusicaddpanel.h"
#include "media/musicplayer.h"
#include "musiceditor/musiceditpanel.h"
#include "piceditor/piceditpanel.h"
#include "store/error.h"
#include "store/parallel.h"
#include "store/programlock.h"
#include "store/savejournal.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/prompts.h"
#include "toolkit/tickedlist.h"
#include "toolkit/widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <atomic>

namespace {

constexpr int kClientWidth = 705;
constexpr int kTopHeight = 33;
constexpr int kWorkHeight = 377;
constexpr int kBottomHeight = 21;
const char* const kEdition = "1.0";

// The start panel's background: a quiet album page with the program's name.
class StartBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(236, 242, 250));
        sky.setColorAt(1, QColor(200, 214, 236));
        p.fillRect(rect(), sky);
        // Drawn for the first size, centred in a larger one as its buttons are.
        const QRect middle =
            Anchors::placed(QRect(0, 0, kClientWidth, kWorkHeight), {0.5, 0.5, 0.5, 0.5},
                            QSize(kClientWidth, kWorkHeight), size());
        p.translate(middle.topLeft());

        // Three tilted photo frames on the left.
        const QColor frames[] = {QColor(240, 200, 150), QColor(170, 205, 170),
                                 QColor(160, 185, 225)};
        for (int i = 0; i < 3; ++i) {
            p.save();
            p.translate(150 + i * 70, 150 + (i % 2) * 40);
            p.rotate(-12 + i * 12);
            p.setPen(QPen(QColor(120, 120, 130), 1));
            p.setBrush(Qt::white);
            p.drawRect(-62, -48, 124, 104);
            p.setBrush(frames[i]);
            p.setPen(Qt::NoPen);
            p.drawRect(-54, -40, 108, 76);
            p.restore();
        }
        QFont title = font();
        title.setPointSize(20);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(40, 60, 110));
        p.drawText(QRect(20, 270, 440, 40), Qt::AlignCenter,
                   QStringLiteral("家庭电子像册制作系统"));
        QFont sub = font();
        sub.setPointSize(10);
        p.setFont(sub);
        p.setPen(QColor(80, 95, 130));
        p.drawText(QRect(20, 310, 440, 24), Qt::AlignCenter,
                   QStringLiteral("收集图片与音乐 · 编写说明 · 生成像册"));
    }
};

// The top bar's logo: the program's name on a small album mark.
class Logo : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(250, 200, 80));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRect(6, 6, 22, 21), 4, 4);
        p.setBrush(QColor(40, 70, 130));
        p.drawEllipse(QRect(12, 11, 10, 10));
        QFont f = font();
        f.setPointSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(36, 0, width() - 36, height()), Qt::AlignVCenter,
                   QStringLiteral("Zelvora"));
    }
};

} // namespace

TKestrixFrm::TKestrixFrm(const QString& programDir, Prompts& prompts, QWidget* parent)
    : TKestrixFrm(programDir, prompts, std::make_unique<SdlMusicPlayer>(), parent) {}

TKestrixFrm::TKestrixFrm(const QString& programDir, Prompts& prompts,
                         std::unique_ptr<MusicPlayer> player, QWidget* parent)
    : QWidget(parent), player_(std::move(player)), context_{Library(programDir), prompts, *this,
                                                            player_.get(), &desktop_} {
    setObjectName(QStringLiteral("KestrixFrm"));
    setWindowTitle(QStringLiteral("Zelvora   ") + QLatin1String(kEdition));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTopBar());
    work_ = new QStackedWidget(this);
    work_->setMinimumSize(kClientWidth, kWorkHeight);
    work_->addWidget(makeStartPanel());
    layout->addWidget(work_);
    layout->addWidget(makeBottomBar());

    PicMusicAddPnl =
        addWorkPanel(new PicMusicAddPanel(context_, work_), QStringLiteral("PicMusicAddPnl"), true);
    PicEditPnl =
        addWorkPanel(new PicEditPanel(context_, work_), QStringLiteral("PicEditPnl"), true);
    MusicEditPnl =
        addWorkPanel(new MusicEditPanel(context_, work_), QStringLiteral("MusicEditPnl"), true);
    CreateAlbumPnl = addWorkPanel(new CreateAlbumPanel(context_, work_),
                                  QStringLiteral("CreateAlbumPnl"), false);

    FormCreate();
}

// The panels and their music previews use the player, the context and this window
// as their busy host, all of which go before ~QWidget deletes the children.
TKestrixFrm::~TKestrixFrm() {
    delete work_;
}

QWidget* TKestrixFrm::makeTopBar() {
    auto* top = new QWidget(this);
    top_ = top;
    top->setObjectName(QStringLiteral("TopPnl"));
    top->setFixedHeight(kTopHeight);
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, QColor(40, 70, 130));
    top->setPalette(pal);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 12, 0);
    auto* logo = new Logo(top);
    logo->setFixedSize(140, kTopHeight);
    row->addWidget(logo);
    row->addStretch();
    NowDoPnl = MakeCaption(top, "NowDoPnl", QString());
    NowDoPnl->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    row->addWidget(NowDoPnl);
    return top;
}

QWidget* TKestrixFrm::makeStartPanel() {
    MainPnl = new StartBackground(work_);
    MainPnl->setObjectName(QStringLiteral("MainPnl"));
    MainPnl->resize(kClientWidth, kWorkHeight);
    // The picture and the buttons stay together in the middle of a larger window.
    auto* anchors = new Anchors(MainPnl, MainPnl->size());

    struct Start {
        QPushButton*& button;
        const char* name;
        const char* caption;
        const char* hint; // the editors' and the album's depend on the libraries
        void (TKestrixFrm::*handler)();
    };
    const Start buttons[] = {
        {IntoAddPMBtn, "IntoAddPMBtn", "加入图片与音乐", "把图片和音乐文件加入系统图片库和音乐库",
         &TKestrixFrm::IntoAddPMBtnClick},
        {IntoPicEditBtn, "IntoPicEditBtn", "编辑图片信息", "", &TKestrixFrm::IntoPicEditBtnClick},
        {IntoMusicEditBtn, "IntoMusicEditBtn", "编辑音乐信息", "",
         &TKestrixFrm::IntoMusicEditBtnClick},
        {IntoCreateAlbumBtn, "IntoCreateAlbumBtn", "生成电脑像册", "",
         &TKestrixFrm::IntoCreateAlbumBtnClick},
        {FlatButton8, "FlatButton8", "退出制作系统", "关闭 Zelvora",
         &TKestrixFrm::FlatButton8Click},
    };
    int top = 62;
    for (const Start& s : buttons) {
        s.button = MakeButton(MainPnl, s.name, QString::fromUtf8(s.caption));
        s.button->setGeometry(495, top, 170, 40);
        anchors->add(s.button, {0.5, 0.5, 0.5, 0.5});
        connect(s.button, &QPushButton::clicked, this, s.handler);
        s.button->setToolTip(QString::fromUtf8(s.hint));
        top += 52;
    }
    return MainPnl;
}

QWidget* TKestrixFrm::makeBottomBar() {
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPnl"));
    bottom->setFixedHeight(kBottomHeight);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral(" Zelvora 家庭电子像册制作系统"), bottom);
    caption->setFixedWidth(345);
    caption->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row->addWidget(caption);
    JDT = new QProgressBar(bottom);
    JDT->setObjectName(QStringLiteral("JDT"));
    JDT->setRange(0, 100);
    JDT->setValue(0);
    JDT->setFormat(QStringLiteral("%p %"));
    JDT->setAlignment(Qt::AlignCenter);
    JDT->setTextVisible(false);
    row->addWidget(JDT);
    cancel_ = new QPushButton(QStringLiteral("取消"), bottom);
    cancel_->setObjectName(QStringLiteral("BusyCancelBtn"));
    cancel_->setToolTip(QStringLiteral("停止这项工作，已做的部分不留下（Esc）"));
    cancel_->setShortcut(Qt::Key_Escape);
    cancel_->hide();
    row->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (cancelling_)
            cancelling_->store(true);
        cancel_->setEnabled(false);
    });
    return bottom;
}

WorkPanel* TKestrixFrm::addWorkPanel(WorkPanel* panel, const QString& objectName,
                                     bool refreshOnReturn) {
    panel->setObjectName(objectName);
    work_->addWidget(panel);
    connect(panel, &WorkPanel::finished, this, [this, refreshOnReturn] {
        if (refreshOnReturn)
            RefreshStartButtons();
        showStartPanel();
    });
    return panel;
}

// A panel with unsaved work may ask first, and keep the window open.
void TKestrixFrm::closeEvent(QCloseEvent* event) {
    // The window manager's close button still works while input is blocked.
    if (busyDepth_ > 0) {
        event->ignore();
        return;
    }
    auto* panel = qobject_cast<WorkPanel*>(work_->currentWidget());
    if (panel && !panel->mayLeave()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TKestrixFrm::FormCreate() {
    // The first size is the smallest: every control has its place there.
    setMinimumSize(kClientWidth, kTopHeight + kWorkHeight + kBottomHeight);
    resize(minimumSize());
    work_->setCurrentWidget(MainPnl);
    finishInterruptedSave();
    RefreshStartButtons();
    NowDoPnl->clear();
}

// A save that the last run committed but could not finish is finished before
// anything reads the libraries, and the files of saves that never committed go.
void TKestrixFrm::finishInterruptedSave() {
    RunGuarded(context_.prompts, [this] {
        SaveRecovery recovery;
        try {
            recovery = FinishSaves(context_.library.programDir(), true);
        } catch (const AppError& e) {
            throw AppError(e.text() + QStringLiteral("\n上次没有完成的保存仍然没有完成，"
                                                     "下次启动程序时会再试。"));
        }
        QStringList lines = recovery.notes;
        if (recovery.finished)
            lines.prepend(QStringLiteral("上次没有完成的保存已经完成。"));
        if (!lines.isEmpty())
            context_.prompts.message(lines.join(QLatin1Char('\n')));
    });
}

void TKestrixFrm::RefreshStartButtons() {
    const bool pictures = context_.library.pictures().exists();
    const bool music = context_.library.music().exists();
    const auto enable = [](QPushButton* button, bool on, const char* what, const char* why) {
        button->setEnabled(on);
        button->setToolTip(QString::fromUtf8(on ? what : why));
    };
    enable(IntoPicEditBtn, pictures, "编辑图片库中每张图片的像册、标题、日期、地点、类别和说明",
           "系统图片库还是空的：请先用“加入图片与音乐”加入图片");
    enable(IntoCreateAlbumBtn, pictures, "选择一个像册和背景音乐，生成可以直接观看的电脑像册",
           "系统图片库还是空的：请先用“加入图片与音乐”加入图片，才能生成像册");
    enable(IntoMusicEditBtn, music, "编辑音乐库中每首曲目的名称、类型、演唱者、风格、年代和地区",
           "系统音乐库还是空的：请先用“加入图片与音乐”加入音乐");
}

void TKestrixFrm::enterPanel(WorkPanel* panel, const QString& caption) {
    RunGuarded(context_.prompts, [&] {
        panel->enter();
        NowDoPnl->setText(caption);
        work_->setCurrentWidget(panel);
    });
}

void TKestrixFrm::showStartPanel() {
    NowDoPnl->clear();
    work_->setCurrentWidget(MainPnl);
}

void TKestrixFrm::IntoAddPMBtnClick() {
    enterPanel(PicMusicAddPnl, QStringLiteral("加入新的图片和音乐"));
}

void TKestrixFrm::IntoPicEditBtnClick() {
    enterPanel(PicEditPnl, QStringLiteral("编辑图片信息"));
}

void TKestrixFrm::IntoMusicEditBtnClick() {
    enterPanel(MusicEditPnl, QStringLiteral("编辑音乐信息"));
}

void TKestrixFrm::IntoCreateAlbumBtnClick() {
    enterPanel(CreateAlbumPnl, QStringLiteral("生成电脑像册"));
}

void TKestrixFrm::FlatButton8Click() {
    close();
}

void TKestrixFrm::beginBusy(int maximum) {
    if (busyDepth_++ > 0)
        return;
    focusBeforeBusy_ = QApplication::focusWidget();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    JDT->setTextVisible(true);
    JDT->setRange(0, std::max(1, maximum));
    JDT->setValue(0);
    JDT->repaint();
}

void TKestrixFrm::setProgress(int position) {
    JDT->setValue(std::clamp(position, 0, JDT->maximum()));
    JDT->repaint();
}

void TKestrixFrm::endBusy() {
    if (--busyDepth_ > 0)
        return;
    JDT->setTextVisible(false);
    JDT->setValue(0);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (focusBeforeBusy_ && focusBeforeBusy_->isEnabled() && focusBeforeBusy_->isVisible()) {
        // A list that gets the focus makes its first row current when it has no
        // current row; such a list is left without the focus rather than changed.
        auto* list = qobject_cast<QAbstractItemView*>(focusBeforeBusy_.data());
        if (!list || list->currentIndex().isValid())
            focusBeforeBusy_->setFocus();
    }
}

void TKestrixFrm::runAside(const std::function<void(const Progress&)>& work) {
    // The window paints while the work changes models on the worker, so no view
    // may read a model meanwhile: the lists keep what they showed (their tables
    // answer nothing and note the changes instead of telling them), and learn of
    // every change at once when the work is done, here on the window's thread.
    const QList<TickedTable*> tables = findChildren<TickedTable*>();
    const QList<QAbstractItemView*> views = findChildren<QAbstractItemView*>();
    for (TickedTable* table : tables)
        table->hold();
    for (QAbstractItemView* view : views)
        view->viewport()->setUpdatesEnabled(false);
    const auto release = qScopeGuard([&] {
        for (TickedTable* table : tables)
            table->release();
        for (QAbstractItemView* view : views)
            view->viewport()->setUpdatesEnabled(true);
    });

    // What the worker posts lands here; what is left goes with it.
    QObject relay;
    // The newest position not yet shown; -1 when none waits.
    std::atomic<int> position = -1;
    const Progress progress = [&](int p) {
        if (position.exchange(p) < 0)
            QMetaObject::invokeMethod(
                &relay, [&] { setProgress(position.exchange(-1)); }, Qt::QueuedConnection);
    };
    bool done = false;
    std::exception_ptr error;
    // `done` is set by the worker's last post, so nothing of this frame is left
    // to the worker once the loop below ends.
    StartOnWorker([&] { work(progress); },
                  [&](std::exception_ptr thrown) {
                      QMetaObject::invokeMethod(
                          &relay,
                          [&, thrown] {
                              error = thrown;
                              done = true;
                          },
                          Qt::QueuedConnection);
                  });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
}

void TKestrixFrm::runCancellable(const std::function<void(const Progress&)>& work,
                                 std::atomic<bool>& cancel) {
    // Only the cancel button takes input: the window is enabled again with
    // everything else in it still disabled.
    setEnabled(true);
    top_->setEnabled(false);
    work_->setEnabled(false);
    cancelling_ = &cancel;
    cancel_->setEnabled(true);
    cancel_->show();
    cancel_->setFocus();
    const auto restore = qScopeGuard([&] {
        cancel_->hide();
        cancelling_ = nullptr;
        top_->setEnabled(true);
        work_->setEnabled(true);
        setEnabled(false);
    });
    runAside(work);
}

std::unique_ptr<ProgramLock> ClaimProgramFolder(const QString& programDir, Prompts& prompts) {
    auto lock = std::make_unique<ProgramLock>(programDir);
    if (!lock->heldElsewhere())
        return lock;
    prompts.error(QStringLiteral("Zelvora 已经打开了，正在使用这个文件夹中的图片库和音乐库：\n%1\n"
                                 "请回到已经打开的 Zelvora 窗口。同时开两个窗口，"
                                 "一个窗口保存的内容会被另一个窗口覆盖。")
                      .arg(QDir::toNativeSeparators(programDir)));
    return nullptr;
}
