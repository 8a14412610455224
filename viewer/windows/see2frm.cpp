#include "viewer/windows/see2frm.h"

#include "viewer/windows/viewerwidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

namespace {

constexpr QSize kFace(625, 384);
constexpr QSize kFrame(400, 300);
const QString kAll = QStringLiteral("全部");

QLabel* Caption(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->setGeometry(where);
    return label;
}

QLabel* BarHeading(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    QLabel* label = Caption(parent, name, text, where);
    label->setProperty("bar", true);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(where);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TSee2Frm::TSee2Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window),
      album_(albumFolder, AlbumKind::MusicCollection), browser_(album_, kFrame, notices_),
      music_(album_, player, notices_), onDemand_(album_.tracks()) {
    setObjectName(QStringLiteral("See2Frm"));
    setWindowTitle(AlbumWindowTitle(QStringLiteral("我的音乐像册"), albumFolder));
    setFixedSize(kFace);
    setStyleSheet(ViewerStyleSheet(QStringLiteral("see2frm")));
    setFocusPolicy(Qt::StrongFocus);
    buildFace();
    buildMusicBar();
    buildPictureBar();
    buildSelectPart();

    for (const QString& notice : album_.notices())
        notices_.add(notice);

    connect(&browser_, &PictureBrowser::currentChanged, this, &TSee2Frm::showCurrentTexts);
    connect(&browser_, &PictureBrowser::pictureChanged, this, &TSee2Frm::showCurrentPicture);
    connect(&browser_.slideshow(), &SlideshowClock::runningChanged, this,
            &TSee2Frm::showSlideshowState);
    connect(&music_, &BackgroundMusic::stateChanged, this, &TSee2Frm::showMusic);
    connect(&music_, &BackgroundMusic::trackStarted, this, &TSee2Frm::showMusic);
    MTimer.setObjectName(QStringLiteral("MTimer"));
    MTimer.setInterval(250);
    connect(&MTimer, &QTimer::timeout, this, &TSee2Frm::MTimerTimer);

    if (album_.pictureCount() == 0) {
        PImg->showText(album_.problem());
        PPosTSPnl->setText(QStringLiteral("0 / 0"));
        PtmTSPnl->clear();
        for (QPushButton* b : {PPrevBtn, PAutoBtn, PNextBtn})
            b->setEnabled(false);
    } else {
        browser_.show(0);
        browser_.slideshow().setRunning(album_.pictureCount() > 1);
    }

    if (album_.tracks().isEmpty()) {
        MmcTSPnl->setText(QStringLiteral("这本像册没有音乐"));
        for (QPushButton* b : std::initializer_list<QPushButton*>{
                 MPlayBtn, MPrevBtn, MNextBtn, MOneRotateBtn, MAllRotateBtn, MSelectBtn})
            b->setEnabled(false);
    } else {
        music_.setRepeat(Repeat::All);
        music_.playAll();
        MTimer.start();
    }
    showMusic();
}

void TSee2Frm::buildFace() {
    // The window draws its own title bar, which shows the window title.
    BTPnl = Caption(this, "BTPnl", windowTitle(), QRect(0, 0, kFace.width(), 28));
    BTPnl->installEventFilter(this);
    auto* minimise = new ViewerButton(this, "FlatButton6", QStringLiteral("0"), Symbol::Minimise,
                                      QStringLiteral("最小化"));
    minimise->setGeometry(kFace.width() - 58, 2, 26, 24);
    connect(minimise, &QPushButton::clicked, this, &TSee2Frm::FlatButton6Click);
    auto* close = new ViewerButton(this, "FlatButton1", QStringLiteral("r"), Symbol::Close,
                                   QStringLiteral("关闭"));
    close->setGeometry(kFace.width() - 30, 2, 26, 24);
    connect(close, &QPushButton::clicked, this, &TSee2Frm::FlatButton1Click);

    Pnl = new QFrame(this);
    Pnl->setObjectName(QStringLiteral("Pnl"));
    Pnl->setGeometry(QRect(QPoint(10, 38), kFrame));
    PImg = new PictureView(Pnl, "PImg", Qt::black);
    PImg->setGeometry(QRect(QPoint(0, 0), kFrame));
    auto* paintBox = new QWidget(Pnl);
    paintBox->setObjectName(QStringLiteral("DPaint"));
    paintBox->hide();

    Caption(this, "HintLab",
            QStringLiteral("← → 换图片　空格键 开始或停止自动播放　拖动标题栏可移动窗口"),
            QRect(12, 346, kFace.width() - 24, 26));
    noticeBar_ = new NoticeBar(this, notices_);
    noticeBar_->setGeometry(10, 346, kFace.width() - 20, 26);
}

void TSee2Frm::buildMusicBar() {
    const int x = 422, w = kFace.width() - x - 10;
    BarHeading(this, "MusicBarLab", QStringLiteral(" 音乐"), QRect(x, 38, w, 22));
    MmcTSPnl = Caption(this, "MmcTSPnl", QString(), QRect(x + 6, 64, w - 12, 22));
    MPosTSPnl = Caption(this, "MPosTSPnl", QString(), QRect(x + 6, 88, 110, 18));
    MRotateTSPnl =
        Caption(this, "MRotateTSPnl", QStringLiteral("单曲循环"), QRect(x + w - 70, 88, 64, 18));
    MRotateTSPnl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MRotateTSPnl->setToolTip(QStringLiteral("正在单曲循环模式"));

    const int bw = 32, gap = (w - 12 - 5 * bw) / 4, by = 112;
    int bx = x + 6;
    const auto place = [&](ViewerButton* b) {
        b->setGeometry(bx, by, bw, 30);
        bx += bw + gap;
    };
    MPrevBtn = new ViewerButton(this, "MPrevBtn", QStringLiteral("9"), Symbol::Previous,
                                QStringLiteral("上一首"));
    place(MPrevBtn);
    MPlayBtn = new ViewerButton(this, "MPlayBtn", QStringLiteral("4"), Symbol::Play,
                                QStringLiteral("播放"));
    place(MPlayBtn);
    MNextBtn = new ViewerButton(this, "MNextBtn", QStringLiteral(":"), Symbol::Next,
                                QStringLiteral("下一首"));
    place(MNextBtn);
    MOneRotateBtn = new ViewerButton(this, "MOneRotateBtn", QStringLiteral("q"), Symbol::RepeatOne,
                                     QStringLiteral("单曲循环"));
    place(MOneRotateBtn);
    MAllRotateBtn = new ViewerButton(this, "MAllRotateBtn", QStringLiteral("q"), Symbol::RepeatAll,
                                     QStringLiteral("全部循环"));
    place(MAllRotateBtn);
    MOneRotateBtn->setCheckable(true);
    MAllRotateBtn->setCheckable(true);
    MSelectBtn = Button(this, "MSelectBtn", QStringLiteral("点播"), QRect(x + 6, 148, w - 12, 28));
    MSelectBtn->setToolTip(QStringLiteral("按类型、风格、地区、年代和演唱者挑选曲目"));

    connect(MPlayBtn, &QPushButton::clicked, this, &TSee2Frm::MPlayBtnClick);
    connect(MPrevBtn, &QPushButton::clicked, this, &TSee2Frm::MPrevBtnClick);
    connect(MNextBtn, &QPushButton::clicked, this, &TSee2Frm::MNextBtnClick);
    connect(MOneRotateBtn, &QPushButton::clicked, this, &TSee2Frm::MOneRotateBtnClick);
    connect(MAllRotateBtn, &QPushButton::clicked, this, &TSee2Frm::MAllRotateBtnClick);
    connect(MSelectBtn, &QPushButton::clicked, this, &TSee2Frm::MSelectBtnClick);
}

void TSee2Frm::buildPictureBar() {
    const int x = 422, w = kFace.width() - x - 10;
    BarHeading(this, "PictureBarLab", QStringLiteral(" 图片"), QRect(x, 190, w, 22));
    PPosTSPnl = Caption(this, "PPosTSPnl", QString(), QRect(x + 6, 216, w - 12, 18));
    PtmTSPnl = Caption(this, "PtmTSPnl", QString(), QRect(x + 6, 236, w - 12, 58));
    PtmTSPnl->setWordWrap(true);
    PtmTSPnl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int bw = (w - 12 - 8) / 3;
    PPrevBtn = Button(this, "PPrevBtn", QStringLiteral("上一张"), QRect(x + 6, 304, bw, 30));
    PAutoBtn =
        Button(this, "PAutoBtn", QStringLiteral("进入自动"), QRect(x + 6 + bw + 4, 304, bw, 30));
    PAutoBtn->setCheckable(true);
    PAutoBtn->setToolTip(QStringLiteral("图片每 %1 秒自动换一张").arg(kSlideshowMs / 1000));
    PNextBtn = Button(this, "PNextBtn", QStringLiteral("下一张"),
                      QRect(x + 6 + 2 * (bw + 4), 304, bw, 30));
    connect(PPrevBtn, &QPushButton::clicked, this, &TSee2Frm::PPrevBtnClick);
    connect(PAutoBtn, &QPushButton::clicked, this, &TSee2Frm::PAutoBtnClick);
    connect(PNextBtn, &QPushButton::clicked, this, &TSee2Frm::PNextBtnClick);
}

QComboBox* TSee2Frm::conditionBox(QWidget* parent, const char* name, const QString& caption,
                                  int row, MusicField field) {
    const int y = 30 + row * 40;
    Caption(parent, nullptr, caption, QRect(12, y, 64, 24));
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(76, y, 132, 24);
    box->addItem(kAll);
    box->addItems(FieldChoices(album_.tracks(), field));
    connect(box, &QComboBox::currentIndexChanged, this, &TSee2Frm::P_MusicSearchClick);
    return box;
}

void TSee2Frm::buildSelectPart() {
    SelectPnl = new QFrame(this);
    SelectPnl->setObjectName(QStringLiteral("SelectPnl"));
    SelectPnl->setGeometry(0, 28, kFace.width(), kFace.height() - 28);
    Caption(SelectPnl, "SelectTitleLab", QStringLiteral("点播放自己喜欢的曲目"),
            QRect(12, 6, 400, 24));
    auto* close = new ViewerButton(SelectPnl, "FlatButton2", QStringLiteral("r"), Symbol::Close,
                                   QStringLiteral("关闭点播"));
    close->setGeometry(kFace.width() - 34, 6, 24, 24);
    connect(close, &QPushButton::clicked, this, &TSee2Frm::FlatButton2Click);

    auto* conditions = new QGroupBox(QStringLiteral("选择曲目点播条件"), SelectPnl);
    conditions->setObjectName(QStringLiteral("ConditionGrp"));
    conditions->setGeometry(10, 34, 222, 236);
    FLIndexCmb =
        conditionBox(conditions, "FLIndexCmb", QStringLiteral("类  型："), 0, MusicField::Type);
    FGIndexCmb =
        conditionBox(conditions, "FGIndexCmb", QStringLiteral("风  格："), 1, MusicField::Style);
    LYIndexCmb =
        conditionBox(conditions, "LYIndexCmb", QStringLiteral("地  区："), 2, MusicField::Region);
    SJIndexCmb =
        conditionBox(conditions, "SJIndexCmb", QStringLiteral("年  代："), 3, MusicField::Year);
    YCIndexCmb =
        conditionBox(conditions, "YCIndexCmb", QStringLiteral("演唱者："), 4, MusicField::Singer);

    auto* found = new QGroupBox(QStringLiteral("符合点播条件的曲目名称列表"), SelectPnl);
    found->setObjectName(QStringLiteral("MatchGrp"));
    found->setGeometry(242, 34, kFace.width() - 252, 236);
    MusicLst = new QListView(found);
    MusicLst->setObjectName(QStringLiteral("MusicLst"));
    MusicLst->setGeometry(10, 24, found->width() - 20, 176);
    MusicLst->setModel(&onDemand_);
    MusicLst->setUniformItemSizes(true);
    MusicLst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSearchCountTSLab = Caption(found, "MSearchCountTSLab", QString(), QRect(10, 206, 170, 22));
    MCheckedCountTSLab =
        Caption(found, "MCheckedCountTSLab", QString(), QRect(found->width() - 190, 206, 180, 22));
    MCheckedCountTSLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(&onDemand_, &OnDemandModel::chosenChanged, this, &TSee2Frm::MusicLstClickCheck);
    connect(&onDemand_, &QAbstractItemModel::modelReset, this, &TSee2Frm::MusicLstClickCheck);

    MPlaySelectBtn = Button(SelectPnl, "MPlaySelectBtn", QStringLiteral("播放已点播的曲目"),
                            QRect(kFace.width() - 300, 284, 170, 32));
    MUnSelectBtn = Button(SelectPnl, "MUnSelectBtn", QStringLiteral("放 弃"),
                          QRect(kFace.width() - 120, 284, 110, 32));
    connect(MPlaySelectBtn, &QPushButton::clicked, this, &TSee2Frm::MPlaySelectBtnClick);
    connect(MUnSelectBtn, &QPushButton::clicked, this, &TSee2Frm::MUnSelectBtnClick);
    MusicLstClickCheck();
    SelectPnl->hide();
}

bool TSee2Frm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BTPnl) {
        // The title bar gets every kind of event; only the mouse ones are QMouseEvents.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                BTPnlMouseDown(mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            BTPnlMouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            BTPnlMouseUp();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSee2Frm::keyPressEvent(QKeyEvent* event) {
    if (SelectPnl->isVisible()) {
        if (event->key() == Qt::Key_Escape)
            FlatButton2Click();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        PPrevBtnClick();
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        PNextBtnClick();
        break;
    case Qt::Key_Home:
        browser_.show(0);
        break;
    case Qt::Key_End:
        browser_.show(browser_.count() - 1);
        break;
    case Qt::Key_Space:
        PAutoBtnClick();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The window opens in the middle of the free area of its screen; on a screen
// too small for it, its title bar stays in the free area's top left.
void TSee2Frm::setVisible(bool visible) {
    if (visible && !placed_) {
        placed_ = true;
        if (const QScreen* on = screen())
            move(FittedGeometry(on->availableGeometry(), size(), size(), QMargins()).topLeft());
    }
    QWidget::setVisible(visible);
}

void TSee2Frm::FlatButton1Click() {
    close();
}

void TSee2Frm::FlatButton6Click() {
    showMinimized();
}

void TSee2Frm::BTPnlMouseDown(const QPoint& global) {
    dragging_ = true;
    dragOffset_ = global - frameGeometry().topLeft();
}

// The window has no frame from the window manager: however far it is dragged,
// its title bar stays on the free area of the screen under the mouse, where it
// can be taken again.
void TSee2Frm::BTPnlMouseMove(const QPoint& global) {
    if (!dragging_)
        return;
    QPoint to = global - dragOffset_;
    if (const QScreen* under = QGuiApplication::screenAt(global)) {
        const QRect free = under->availableGeometry();
        const int grip = 80; // of the title bar's width, always on the screen
        to.setX(std::clamp(to.x(), free.left() + grip - width(), free.right() + 1 - grip));
        to.setY(std::clamp(to.y(), free.top(), free.bottom() + 1 - BTPnl->height()));
    }
    move(to);
}

void TSee2Frm::BTPnlMouseUp() {
    dragging_ = false;
}

void TSee2Frm::MPlayBtnClick() {
    music_.setPaused(music_.isPlaying());
}

void TSee2Frm::MPrevBtnClick() {
    music_.previous();
}

void TSee2Frm::MNextBtnClick() {
    music_.next();
}

void TSee2Frm::MOneRotateBtnClick() {
    music_.setRepeat(music_.playlist().repeat() == Repeat::One ? Repeat::None : Repeat::One);
    showMusic();
}

void TSee2Frm::MAllRotateBtnClick() {
    music_.setRepeat(music_.playlist().repeat() == Repeat::All ? Repeat::None : Repeat::All);
    showMusic();
}

void TSee2Frm::MSelectBtnClick() {
    SelectPnl->show();
    SelectPnl->raise();
    MusicLst->setFocus();
}

void TSee2Frm::PPrevBtnClick() {
    browser_.previous();
}

void TSee2Frm::PAutoBtnClick() {
    if (browser_.count() > 0)
        browser_.slideshow().toggle();
    showSlideshowState(browser_.slideshow().isRunning());
}

void TSee2Frm::showSlideshowState(bool running) {
    PAutoBtn->setChecked(running);
    PAutoBtn->setText(running ? QStringLiteral("停止自动") : QStringLiteral("进入自动"));
}

void TSee2Frm::PNextBtnClick() {
    browser_.next();
}

void TSee2Frm::FlatButton2Click() {
    SelectPnl->hide();
    setFocus();
}

void TSee2Frm::P_MusicSearchClick() {
    const auto condition = [](const QComboBox* box) {
        return box->currentIndex() <= 0 ? QString() : box->currentText();
    };
    onDemand_.setConditions({condition(FLIndexCmb), condition(FGIndexCmb), condition(LYIndexCmb),
                             condition(SJIndexCmb), condition(YCIndexCmb)});
}

void TSee2Frm::MusicLstClickCheck() {
    const int chosen = int(onDemand_.chosen().size());
    MSearchCountTSLab->setText(
        QStringLiteral("符合点播条件的曲目：%1首").arg(onDemand_.matches().size()));
    MCheckedCountTSLab->setText(QStringLiteral("已选择将播放的曲目：%1首").arg(chosen));
    MPlaySelectBtn->setEnabled(chosen > 0);
}

void TSee2Frm::MPlaySelectBtnClick() {
    const QList<int> chosen = onDemand_.chosen();
    if (chosen.isEmpty())
        return;
    music_.playTracks(chosen);
    FlatButton2Click();
}

void TSee2Frm::MUnSelectBtnClick() {
    onDemand_.clearChosen();
    FlatButton2Click();
}

void TSee2Frm::MTimerTimer() {
    showMusic();
}

void TSee2Frm::showCurrentTexts(int index) {
    PPosTSPnl->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(browser_.count()));
    PtmTSPnl->setText(Shown(album_.picture(index).title));
    if (!browser_.isReady())
        PImg->showText(QStringLiteral("正在打开图片…"));
}

void TSee2Frm::showCurrentPicture() {
    if (browser_.failed())
        PImg->showText(QStringLiteral("这张图片缺失或已损坏，无法显示"));
    else
        PImg->showPicture(browser_.picture());
}

void TSee2Frm::showMusic() {
    const Repeat repeat = music_.playlist().repeat();
    MOneRotateBtn->setChecked(repeat == Repeat::One);
    MAllRotateBtn->setChecked(repeat == Repeat::All);
    MRotateTSPnl->setVisible(repeat == Repeat::One);
    const bool playing = music_.isPlaying();
    MPlayBtn->setText(playing ? QStringLiteral(";") : QStringLiteral("4"));
    MPlayBtn->setSymbol(playing ? Symbol::Pause : Symbol::Play);
    MPlayBtn->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    if (album_.tracks().isEmpty())
        return;
    const int track = music_.currentTrack();
    const Playlist& list = music_.playlist();
    if (track < 0) {
        MmcTSPnl->setText(QStringLiteral("音乐已停止"));
        MPosTSPnl->setText(QStringLiteral("0 / %1").arg(list.tracks().size()));
        return;
    }
    MmcTSPnl->setText(album_.tracks().at(track).name);
    MmcTSPnl->setToolTip(album_.tracks().at(track).name);
    MPosTSPnl->setText(QStringLiteral("%1 / %2   %3")
                           .arg(list.place() + 1)
                           .arg(list.tracks().size())
                           .arg(Clock(music_.position())));
}
