/*
 * Builds the music-collection album's window: a fixed 625x384 frameless face with its own drawn
 * title bar, a 400x300 picture frame, a music bar and a picture bar on the right, and an on-demand
 * part that covers everything below the title bar to pick tracks by type, style, region, year and
 * singer. Every widget is placed at an absolute position. An event filter on the drawn title bar
 * drags the window, keeping a grip of it on the screen. While the on-demand part is open, only
 * Escape acts. The show overrides refresh labels and button states from the picture browser and
 * the background music.
 */
#include "viewer/windows/see2frm.h"

#include "viewer/windows/viewerwidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

namespace {

// The window's fixed size, and the picture box that is handed to ViewerWindow so that pictures are
// fitted to it.
constexpr QSize kFace(625, 384);
constexpr QSize kFrame(400, 300);
// The first item of every condition box; index 0 stands for no condition.
const QString kAll = QStringLiteral("全部");

QLabel* Caption(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    // A null name leaves the label unnamed, as for the captions of the condition boxes.
    if (name)
        label->setObjectName(QLatin1String(name));
    label->setGeometry(where);
    return label;
}

QLabel* BarHeading(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    QLabel* label = Caption(parent, name, text, where);
    // A dynamic property that marks the bar headings.
    label->setProperty("bar", true);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(where);
    // Buttons never take focus, so the window keeps its keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Minutes and seconds, zero padded, with minutes never wrapped into hours: 125000 ms gives "02:05"
// and 3725000 ms gives "62:05".
QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TSee2Frm::TSee2Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent)
    : ViewerWindow(albumFolder, AlbumKind::MusicCollection, kFrame, player, parent,
                   Qt::FramelessWindowHint | Qt::Window),
      onDemand_(album_.tracks()) {
    setObjectName(QStringLiteral("See2Frm"));
    // The title is set before buildFace, whose drawn title bar copies it only once.
    setWindowTitle(AlbumWindowTitle(QStringLiteral("我的音乐像册"), album_.name(), albumFolder));
    setFixedSize(kFace);
    setStyleSheet(ViewerStyleSheet(QStringLiteral("see2frm")));
    // The on-demand part is built last, over the widgets built before it.
    buildFace();
    buildMusicBar();
    buildPictureBar();
    buildOnDemandPart();
    musicClock_.setObjectName(QStringLiteral("MTimer"));
    musicClock_.setInterval(250);
    start();
}

void TSee2Frm::buildFace() {
    // The window draws its own title bar, which shows the window title.
    titleBar_ = Caption(this, "BTPnl", windowTitle(), QRect(0, 0, kFace.width(), 28));
    titleBar_->installEventFilter(this);
    auto* minimise = new ViewerButton(this, "FlatButton6", QStringLiteral("0"), Symbol::Minimise,
                                      QStringLiteral("最小化"));
    // Minimise at x 567 and close at x 595, each 26 pixels wide, leave 4 pixels at the right edge.
    minimise->setGeometry(kFace.width() - 58, 2, 26, 24);
    connect(minimise, &QPushButton::clicked, this, &TSee2Frm::showMinimized);
    auto* close = new ViewerButton(this, "FlatButton1", QStringLiteral("r"), Symbol::Close,
                                   QStringLiteral("关闭"));
    close->setGeometry(kFace.width() - 30, 2, 26, 24);
    connect(close, &QPushButton::clicked, this, &TSee2Frm::close);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("Pnl"));
    // The picture frame covers x 10 to 410 and y 38 to 338.
    frame_->setGeometry(QRect(QPoint(10, 38), kFrame));
    picture_ = new PictureView(frame_, "PImg", Qt::black);
    picture_->setGeometry(QRect(QPoint(0, 0), kFrame));
    auto* paintBox = new QWidget(frame_);
    paintBox->setObjectName(QStringLiteral("DPaint"));
    paintBox->hide();

    Caption(this, "HintLab",
            QStringLiteral("← → 换图片　空格键 开始或停止自动播放　拖动标题栏可移动窗口"),
            QRect(12, 346, kFace.width() - 24, 26));
    noticeBar_ = new NoticeBar(this, notices_);
    // The notice bar is created after the hint and takes the same strip, so it is drawn over the
    // hint when shown.
    noticeBar_->setGeometry(10, 346, kFace.width() - 20, 26);
}

void TSee2Frm::buildMusicBar() {
    // The bar starts 12 pixels right of the picture frame and is 625 - 422 - 10 = 193 pixels wide.
    const int x = 422, w = kFace.width() - x - 10;
    BarHeading(this, "MusicBarLab", QStringLiteral(" 音乐"), QRect(x, 38, w, 22));
    musicName_ = Caption(this, "MmcTSPnl", QString(), QRect(x + 6, 64, w - 12, 22));
    musicPosition_ = Caption(this, "MPosTSPnl", QString(), QRect(x + 6, 88, 110, 18));
    repeatOneNote_ =
        Caption(this, "MRotateTSPnl", QStringLiteral("单曲循环"), QRect(x + w - 70, 88, 64, 18));
    repeatOneNote_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    repeatOneNote_->setToolTip(QStringLiteral("正在单曲循环模式"));

    // Five 32-pixel buttons share 193 - 12 = 181 pixels: gap = (181 - 160) / 4 = 5, so they start
    // at x 428, 465, 502, 539 and 576, and the last ends at 608.
    const int bw = 32, gap = (w - 12 - 5 * bw) / 4, by = 112;
    int bx = x + 6;
    const auto button = [&](const char* name, const QString& caption, Symbol symbol,
                            const QString& hint) {
        auto* b = new ViewerButton(this, name, caption, symbol, hint);
        b->setGeometry(bx, by, bw, 30);
        bx += bw + gap;
        return b;
    };
    musicPrevBtn_ =
        button("MPrevBtn", QStringLiteral("9"), Symbol::Previous, QStringLiteral("上一首"));
    musicPlayBtn_ = button("MPlayBtn", QStringLiteral("4"), Symbol::Play, QStringLiteral("播放"));
    musicNextBtn_ = button("MNextBtn", QStringLiteral(":"), Symbol::Next, QStringLiteral("下一首"));
    repeatOneBtn_ =
        button("MOneRotateBtn", QStringLiteral("q"), Symbol::RepeatOne, QStringLiteral("单曲循环"));
    repeatAllBtn_ =
        button("MAllRotateBtn", QStringLiteral("q"), Symbol::RepeatAll, QStringLiteral("全部循环"));
    // Their checked state is set again from the playlist's repeat mode in showMusic.
    repeatOneBtn_->setCheckable(true);
    repeatAllBtn_->setCheckable(true);
    onDemandBtn_ =
        Button(this, "MSelectBtn", QStringLiteral("点播"), QRect(x + 6, 148, w - 12, 28));
    onDemandBtn_->setToolTip(QStringLiteral("按类型、风格、地区、年代和演唱者挑选曲目"));

    connect(musicPlayBtn_, &QPushButton::clicked, this, &TSee2Frm::toggleMusic);
    connect(musicPrevBtn_, &QPushButton::clicked, &music_, &BackgroundMusic::previous);
    connect(musicNextBtn_, &QPushButton::clicked, &music_, &BackgroundMusic::next);
    connect(repeatOneBtn_, &QPushButton::clicked, this, [this] { toggleRepeat(Repeat::One); });
    connect(repeatAllBtn_, &QPushButton::clicked, this, [this] { toggleRepeat(Repeat::All); });
    connect(onDemandBtn_, &QPushButton::clicked, this, &TSee2Frm::openOnDemand);
}

void TSee2Frm::buildPictureBar() {
    const int x = 422, w = kFace.width() - x - 10;
    BarHeading(this, "PictureBarLab", QStringLiteral(" 图片"), QRect(x, 190, w, 22));
    position_ = Caption(this, "PPosTSPnl", QString(), QRect(x + 6, 216, w - 12, 18));
    title_ = Caption(this, "PtmTSPnl", QString(), QRect(x + 6, 236, w - 12, 58));
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three buttons with 4-pixel gaps: (193 - 12 - 8) / 3 = 57 pixels each, starting at x 428, 489
    // and 550.
    const int bw = (w - 12 - 8) / 3;
    prevBtn_ = Button(this, "PPrevBtn", QStringLiteral("上一张"), QRect(x + 6, 304, bw, 30));
    slideshowBtn_ =
        Button(this, "PAutoBtn", QStringLiteral("进入自动"), QRect(x + 6 + bw + 4, 304, bw, 30));
    // Checked and text follow the slideshow through showSlideshowState.
    slideshowBtn_->setCheckable(true);
    slideshowBtn_->setToolTip(QStringLiteral("图片每 %1 秒自动换一张").arg(kSlideshowMs / 1000));
    nextBtn_ = Button(this, "PNextBtn", QStringLiteral("下一张"),
                      QRect(x + 6 + 2 * (bw + 4), 304, bw, 30));
    connect(prevBtn_, &QPushButton::clicked, &browser_, &PictureBrowser::previous);
    connect(slideshowBtn_, &QPushButton::clicked, this, &TSee2Frm::toggleSlideshow);
    connect(nextBtn_, &QPushButton::clicked, &browser_, &PictureBrowser::next);
}

QComboBox* TSee2Frm::conditionBox(QWidget* parent, const char* name, const QString& caption,
                                  int row, MusicField field) {
    // Rows are 40 pixels apart from y 30, so the fifth box sits at y 190, inside the 236-pixel
    // group.
    const int y = 30 + row * 40;
    Caption(parent, nullptr, caption, QRect(12, y, 64, 24));
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(76, y, 132, 24);
    box->addItem(kAll);
    box->addItems(FieldChoices(album_.tracks(), field));
    // Connected only after the items are added: adding the first item changes the current index,
    // and searchOnDemand would then read condition boxes not yet built.
    connect(box, &QComboBox::currentIndexChanged, this, &TSee2Frm::searchOnDemand);
    return box;
}

void TSee2Frm::buildOnDemandPart() {
    onDemandPart_ = new QFrame(this);
    onDemandPart_->setObjectName(QStringLiteral("SelectPnl"));
    // Covers everything below the 28-pixel title bar, so the title bar stays usable while the part
    // is open.
    onDemandPart_->setGeometry(0, 28, kFace.width(), kFace.height() - 28);
    Caption(onDemandPart_, "SelectTitleLab", QStringLiteral("点播放自己喜欢的曲目"),
            QRect(12, 6, 400, 24));
    auto* close = new ViewerButton(onDemandPart_, "FlatButton2", QStringLiteral("r"), Symbol::Close,
                                   QStringLiteral("关闭点播"));
    close->setGeometry(kFace.width() - 34, 6, 24, 24);
    connect(close, &QPushButton::clicked, this, &TSee2Frm::closeOnDemand);

    auto* conditions = new QGroupBox(QStringLiteral("选择曲目点播条件"), onDemandPart_);
    conditions->setObjectName(QStringLiteral("ConditionGrp"));
    conditions->setGeometry(10, 34, 222, 236);
    typeBox_ =
        conditionBox(conditions, "FLIndexCmb", QStringLiteral("类  型："), 0, MusicField::Type);
    styleBox_ =
        conditionBox(conditions, "FGIndexCmb", QStringLiteral("风  格："), 1, MusicField::Style);
    regionBox_ =
        conditionBox(conditions, "LYIndexCmb", QStringLiteral("地  区："), 2, MusicField::Region);
    yearBox_ =
        conditionBox(conditions, "SJIndexCmb", QStringLiteral("年  代："), 3, MusicField::Year);
    singerBox_ =
        conditionBox(conditions, "YCIndexCmb", QStringLiteral("演唱者："), 4, MusicField::Singer);

    auto* found = new QGroupBox(QStringLiteral("符合点播条件的曲目名称列表"), onDemandPart_);
    found->setObjectName(QStringLiteral("MatchGrp"));
    found->setGeometry(242, 34, kFace.width() - 252, 236);
    onDemandList_ = new QListView(found);
    onDemandList_->setObjectName(QStringLiteral("MusicLst"));
    onDemandList_->setGeometry(10, 24, found->width() - 20, 176);
    onDemandList_->setModel(&onDemand_);
    onDemandList_->setUniformItemSizes(true);
    onDemandList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    matchCount_ = Caption(found, "MSearchCountTSLab", QString(), QRect(10, 206, 170, 22));
    chosenCount_ =
        Caption(found, "MCheckedCountTSLab", QString(), QRect(found->width() - 190, 206, 180, 22));
    chosenCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The counts follow both a change of chosen tracks and a new list of matches.
    connect(&onDemand_, &OnDemandModel::chosenChanged, this, &TSee2Frm::showOnDemandCounts);
    connect(&onDemand_, &QAbstractItemModel::modelReset, this, &TSee2Frm::showOnDemandCounts);

    playChosenBtn_ = Button(onDemandPart_, "MPlaySelectBtn", QStringLiteral("播放已点播的曲目"),
                            QRect(kFace.width() - 300, 284, 170, 32));
    dropChosenBtn_ = Button(onDemandPart_, "MUnSelectBtn", QStringLiteral("放 弃"),
                            QRect(kFace.width() - 120, 284, 110, 32));
    connect(playChosenBtn_, &QPushButton::clicked, this, &TSee2Frm::playChosen);
    connect(dropChosenBtn_, &QPushButton::clicked, this, &TSee2Frm::dropChosen);
    // Counts are filled in once before the part is first hidden.
    showOnDemandCounts();
    onDemandPart_->hide();
}

bool TSee2Frm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleBar_) {
        // The title bar gets every kind of event; only the mouse ones are QMouseEvents.
        switch (event->type()) {
        // A press of any button is consumed, but only the left one starts a drag.
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                startDrag(mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            // drag itself ignores moves made while no drag is running.
            drag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// While the on-demand part is open, Escape closes it and no other key acts.
bool TSee2Frm::act(ViewerAction action) {
    if (onDemandPart_->isVisible()) {
        if (action == ViewerAction::Leave)
            closeOnDemand();
        return true;
    }
    return ViewerWindow::act(action);
}

// The window opens in the middle of the free area of its screen; on a screen
// too small for it, its title bar stays in the free area's top left.
void TSee2Frm::placeOnScreen() {
    if (const QScreen* on = screen())
        move(FittedGeometry(on->availableGeometry(), size(), size(), QMargins()).topLeft());
}

void TSee2Frm::startDrag(const QPoint& global) {
    dragging_ = true;
    // The grip point inside the window: a press at 500,300 on a window at 400,250 gives 100,50,
    // which drag keeps under the mouse.
    dragOffset_ = global - frameGeometry().topLeft();
}

// The window has no frame from the window manager: however far it is dragged,
// its title bar stays on the free area of the screen under the mouse, where it
// can be taken again.
void TSee2Frm::drag(const QPoint& global) {
    if (!dragging_)
        return;
    QPoint to = global - dragOffset_;
    // Off every screen the position is not limited.
    if (const QScreen* under = QGuiApplication::screenAt(global)) {
        const QRect free = under->availableGeometry();
        const int grip = 80; // of the title bar's width, always on the screen
        // At least 80 pixels of the window stay across: with a free area from x 0 to 1919 and a
        // width of 625, x stays between -545 and 1840.
        to.setX(std::clamp(to.x(), free.left() + grip - width(), free.right() + 1 - grip));
        // The whole title bar stays between the free area's top and bottom: with a free bottom of
        // 1039, y goes up to 1040 - 28 = 1012.
        to.setY(std::clamp(to.y(), free.top(), free.bottom() + 1 - titleBar_->height()));
    }
    move(to);
}

// A repeat button turns its mode on, or off again to play the list once.
void TSee2Frm::toggleRepeat(Repeat repeat) {
    // Example: with All on, clicking All gives None and clicking One gives One.
    music_.setRepeat(music_.playlist().repeat() == repeat ? Repeat::None : repeat);
    showMusic();
}

void TSee2Frm::openOnDemand() {
    onDemandPart_->show();
    // Raised over every face widget, with the list focused to take the keyboard.
    onDemandPart_->raise();
    onDemandList_->setFocus();
}

void TSee2Frm::closeOnDemand() {
    onDemandPart_->hide();
    // Focus returns to the window so its keys act again.
    setFocus();
}

void TSee2Frm::showSlideshowState(bool running) {
    // Both the checked state and the text follow the running state, whichever way the slideshow
    // was started or stopped.
    slideshowBtn_->setChecked(running);
    slideshowBtn_->setText(running ? QStringLiteral("停止自动") : QStringLiteral("进入自动"));
}

void TSee2Frm::searchOnDemand() {
    const auto condition = [](const QComboBox* box) {
        // Index 0 (全部), or -1 for an empty box, gives an empty string instead of the text.
        return box->currentIndex() <= 0 ? QString() : box->currentText();
    };
    // The order is type, style, region, year, singer.
    onDemand_.setConditions({condition(typeBox_), condition(styleBox_), condition(regionBox_),
                             condition(yearBox_), condition(singerBox_)});
}

void TSee2Frm::showOnDemandCounts() {
    const int chosen = int(onDemand_.chosen().size());
    matchCount_->setText(
        QStringLiteral("符合点播条件的曲目：%1首").arg(onDemand_.matches().size()));
    chosenCount_->setText(QStringLiteral("已选择将播放的曲目：%1首").arg(chosen));
    // Nothing can be played while no track is chosen.
    playChosenBtn_->setEnabled(chosen > 0);
}

void TSee2Frm::playChosen() {
    const QList<int> chosen = onDemand_.chosen();
    // With nothing chosen the part stays open.
    if (chosen.isEmpty())
        return;
    music_.playTracks(chosen);
    closeOnDemand();
}

void TSee2Frm::dropChosen() {
    // The choice is dropped as well as the part closed.
    onDemand_.clearChosen();
    closeOnDemand();
}

void TSee2Frm::showCurrentTexts(int index) {
    // With no picture the position reads "0 / 0" and all three picture buttons are disabled.
    if (index < 0) {
        position_->setText(QStringLiteral("0 / 0"));
        title_->clear();
        for (QPushButton* b : {prevBtn_, slideshowBtn_, nextBtn_})
            b->setEnabled(false);
        return;
    }
    // Example: index 2 of 9 pictures reads "3 / 9".
    position_->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(browser_.count()));
    title_->setText(Shown(album_.picture(index).title));
}

void TSee2Frm::showMusic() {
    const Repeat repeat = music_.playlist().repeat();
    // The repeat buttons and the repeat-one note are set before the early returns, so they are
    // right in every case.
    repeatOneBtn_->setChecked(repeat == Repeat::One);
    repeatAllBtn_->setChecked(repeat == Repeat::All);
    repeatOneNote_->setVisible(repeat == Repeat::One);
    const bool playing = music_.isPlaying();
    musicPlayBtn_->showRunning(playing);
    musicPlayBtn_->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    // An album without tracks disables all six music buttons.
    if (album_.tracks().isEmpty()) {
        musicName_->setText(QStringLiteral("这本像册没有音乐"));
        for (QPushButton* b :
             std::initializer_list<QPushButton*>{musicPlayBtn_, musicPrevBtn_, musicNextBtn_,
                                                 repeatOneBtn_, repeatAllBtn_, onDemandBtn_})
            b->setEnabled(false);
        return;
    }
    const int track = music_.currentTrack();
    const Playlist& list = music_.playlist();
    if (track < 0) {
        musicName_->setText(QStringLiteral("音乐已停止"));
        // Stopped, the position shows 0 of the playlist's track count.
        musicPosition_->setText(QStringLiteral("0 / %1").arg(list.tracks().size()));
        return;
    }
    // track indexes the album's track list, while place is the position in the playlist: place 0
    // of 7 at 125000 ms reads "1 / 7   02:05".
    musicName_->setText(album_.tracks().at(track).name);
    musicName_->setToolTip(album_.tracks().at(track).name);
    musicPosition_->setText(QStringLiteral("%1 / %2   %3")
                                .arg(list.place() + 1)
                                .arg(list.tracks().size())
                                .arg(Clock(music_.position())));
}
