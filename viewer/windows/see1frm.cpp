/*
 * Builds the standard album's window on ViewerWindow: a notice bar, the picture beside a fixed
 * side panel of its texts, a thumbnail strip, and a bottom stack holding either the control bar
 * or, in full screen, a one-line caption. The overrides of showCurrentTexts, showSlideshowState
 * and showMusic refresh these widgets, and act adds full screen on F11 and leaving it on Escape.
 * Pictures are fitted to the screen's pixel size, and showEvent sets that size again for the
 * screen the window really shows on. A single-shot timer hides the full-screen controls once the
 * mouse has been still for kControlsMs. Window placement fits the preferred size into the screen's
 * free area and maximises when it does not fit.
 */
#include "viewer/windows/see1frm.h"

#include "store/error.h"
#include "store/textfield.h"
#include "viewer/windows/viewerwidgets.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace {

// Labels are plain text, wrapping and selectable with the mouse; field sets a dynamic property
// that marks caption labels apart from value labels.
QLabel* Label(QWidget* parent, const char* name, bool field = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (field)
        label->setProperty("field", true);
    return label;
}

// Pictures are fitted once to the whole screen, so the window's size and full
// screen change nothing but the painting.
QSize ScreenBox(const QScreen* screen) {
    // The device pixel ratio turns logical size into physical pixels: a 1440x900 screen at ratio 2
    // gives 2880x1800. Without a screen, 1920x1200 is used.
    return screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1200);
}

} // namespace

// thumbnails_ is built after the ViewerWindow base, so album_ already exists when the model takes
// it, and failed thumbnails go into notices_.
TSee1Frm::TSee1Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent)
    : ViewerWindow(albumFolder, AlbumKind::Standard, ScreenBox(QGuiApplication::primaryScreen()),
                   player, parent),
      thumbnails_(album_, [this](const QString& text) { notices_.add(text); }) {
    setObjectName(QStringLiteral("See1Frm"));
    setWindowTitle(AlbumWindowTitle(QStringLiteral("我的像册"), album_.name(), albumFolder));
    setStyleSheet(ViewerStyleSheet(QStringLiteral("see1frm")));

    auto* root = new QVBoxLayout(this);
    // No margins, so the picture reaches the window's edges.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    noticeBar_ = new NoticeBar(this, notices_);
    root->addWidget(noticeBar_);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    picture_ = new PictureView(this, "PImg", QColor(0x14, 0x18, 0x1d));
    picture_->setMinimumSize(320, 240);
    // Stretch 1 gives the picture all the width that the fixed 320-pixel side panel leaves.
    middle->addWidget(picture_, 1);
    side_ = buildSidePanel();
    middle->addWidget(side_);
    root->addLayout(middle, 1);

    strip_ = new QListView(this);
    strip_->setObjectName(QStringLiteral("ThumbLst"));
    strip_->setViewMode(QListView::IconMode);
    strip_->setFlow(QListView::LeftToRight);
    strip_->setWrapping(false);
    strip_->setMovement(QListView::Static);
    strip_->setUniformItemSizes(true);
    strip_->setIconSize(ThumbnailModel::kSize);
    // Each cell is the 80x60 thumbnail plus 12 pixels, that is 92x72.
    strip_->setGridSize(ThumbnailModel::kSize + QSize(12, 12));
    strip_->setSpacing(0);
    // 60 + 24 = 84 pixels high leaves room around one row of cells and the horizontal scroll bar.
    strip_->setFixedHeight(ThumbnailModel::kSize.height() + 24);
    strip_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list never takes focus, so arrow keys and Page Up/Down reach the window's key handling
    // instead of moving the list's selection.
    strip_->setFocusPolicy(Qt::NoFocus);
    strip_->setMouseTracking(true);
    strip_->setItemDelegate(new ThumbnailDelegate(strip_->gridSize(), strip_));
    strip_->setModel(&thumbnails_);
    root->addWidget(strip_);

    // In full screen the caption takes the control bar's place below the
    // picture, so that it hides none of it, and the picture keeps its size
    // when the controls come and go.
    bottom_ = new QStackedWidget(this);
    controls_ = buildControlBar();
    bottom_->addWidget(controls_);
    overlay_ = Label(bottom_, "OverlayLab");
    overlay_->setWordWrap(false);
    overlay_->setAlignment(Qt::AlignCenter);
    bottom_->addWidget(overlay_);
    root->addWidget(bottom_);
    // Mouse tracking delivers moves without a button held, and the filter sees them on both
    // widgets that fill the full-screen view.
    for (QWidget* w : {static_cast<QWidget*>(picture_), static_cast<QWidget*>(overlay_)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // Single shot and restarted on each mouse move, so it fires kControlsMs after the last move.
    controlsClock_ = new QTimer(this);
    controlsClock_->setObjectName(QStringLiteral("ControlsTimer"));
    controlsClock_->setSingleShot(true);
    controlsClock_->setInterval(kControlsMs);
    connect(controlsClock_, &QTimer::timeout, this, &TSee1Frm::hideFullScreenControls);

    connect(strip_, &QListView::clicked, this,
            [this](const QModelIndex& index) { browser_.choose(index.row()); });
    musicClock_.setInterval(500);
    start();
}

QWidget* TSee1Frm::buildSidePanel() {
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("SidePnl"));
    // Lets the style sheet paint the background of a plain QWidget.
    side->setAttribute(Qt::WA_StyledBackground);
    side->setFixedWidth(320);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(8);
    position_ = Label(side, "PPosLab");
    title_ = Label(side, "PtmLab");
    column->addWidget(position_);
    column->addWidget(title_);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(6);
    // Adds a caption in column 0, top aligned for wrapped values, and its value in column 1, which
    // column stretch 1 widens.
    const auto row = [&](int r, const QString& caption, const char* name) {
        QLabel* label = Label(side, "", true);
        label->setText(caption);
        fields->addWidget(label, r, 0, Qt::AlignTop);
        QLabel* value = Label(side, name);
        fields->addWidget(value, r, 1);
        return value;
    };
    date_ = row(0, QStringLiteral("日期"), "PsjLab");
    place_ = row(1, QStringLiteral("地点"), "PddLab");
    category_ = row(2, QStringLiteral("类别"), "PflLab");
    fields->setColumnStretch(1, 1);
    column->addSpacing(6);
    column->addLayout(fields);
    column->addSpacing(10);

    QLabel* caption = Label(side, "", true);
    caption->setText(QStringLiteral("说明"));
    column->addWidget(caption);
    description_ = new QPlainTextEdit(side);
    description_->setObjectName(QStringLiteral("PsmMemo"));
    description_->setReadOnly(true);
    description_->setFocusPolicy(Qt::NoFocus);
    // The placeholder shows whenever the text is empty, which is the case for a picture without a
    // description.
    description_->setPlaceholderText(QStringLiteral("这张图片没有文字说明"));
    // Stretch 1 gives the description all the height left in the column.
    column->addWidget(description_, 1);
    return side;
}

QWidget* TSee1Frm::buildControlBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ControlPnl"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);

    const auto button = [&](const char* name, const QString& caption, Symbol symbol,
                            const QString& hint) {
        auto* b = new ViewerButton(bar, name, caption, symbol, hint);
        b->setFixedSize(40, 32);
        row->addWidget(b);
        return b;
    };
    auto* prev =
        button("PPrevBtn", QStringLiteral("9"), Symbol::Previous, QStringLiteral("上一张（←）"));
    slideshowBtn_ =
        button("PAutoBtn", QStringLiteral("4"), Symbol::Play, QStringLiteral("自动播放（空格）"));
    auto* next =
        button("PNextBtn", QStringLiteral(":"), Symbol::Next, QStringLiteral("下一张（→）"));
    row->addSpacing(8);
    fullScreenBtn_ = button("FullScreenBtn", QStringLiteral("1"), Symbol::FullScreen,
                            QStringLiteral("全屏（F11，Esc 退出）"));
    // Hidden until full screen, where setFullScreen swaps it in for the full-screen button.
    exitFullScreenBtn_ = new QPushButton(QStringLiteral("退出全屏"), bar);
    exitFullScreenBtn_->setObjectName(QStringLiteral("ExitFullScreenBtn"));
    exitFullScreenBtn_->setToolTip(QStringLiteral("回到窗口（Esc）"));
    exitFullScreenBtn_->setFocusPolicy(Qt::NoFocus);
    exitFullScreenBtn_->setCursor(Qt::PointingHandCursor);
    exitFullScreenBtn_->setFixedHeight(32);
    exitFullScreenBtn_->hide();
    row->addWidget(exitFullScreenBtn_);
    // The stretch pushes the music name and buttons to the right end of the bar.
    row->addStretch(1);

    musicName_ = Label(bar, "MmcLab");
    musicName_->setWordWrap(false);
    musicName_->setMinimumWidth(220);
    musicName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(musicName_);
    musicPlayBtn_ =
        button("MPlayBtn", QStringLiteral("4"), Symbol::Play, QStringLiteral("播放音乐"));
    musicNextBtn_ = button("MNextBtn", QStringLiteral(":"), Symbol::Next, QStringLiteral("下一首"));

    // The picture buttons drive the browser directly, and music next goes to BackgroundMusic.
    connect(prev, &QPushButton::clicked, &browser_, &PictureBrowser::previous);
    connect(next, &QPushButton::clicked, &browser_, &PictureBrowser::next);
    connect(slideshowBtn_, &QPushButton::clicked, this, &TSee1Frm::toggleSlideshow);
    connect(fullScreenBtn_, &QPushButton::clicked, this, [this] { setFullScreen(true); });
    connect(exitFullScreenBtn_, &QPushButton::clicked, this, [this] { setFullScreen(false); });
    connect(musicPlayBtn_, &QPushButton::clicked, this, &TSee1Frm::toggleMusic);
    connect(musicNextBtn_, &QPushButton::clicked, &music_, &BackgroundMusic::next);
    return bar;
}

// The window opens inside the free area of its screen, frame and taskbar
// included: at its preferred size where that fits, else maximised, which leaves
// the title bar and the taskbar to the window manager. Leaving maximised then
// gives the largest window that fits.
void TSee1Frm::placeOnScreen() {
    // Without a screen nothing is placed.
    if (!screen())
        return;
    const QRect fitted = fittedGeometry();
    setGeometry(fitted);
    // Any size other than kPreferredSize (1180x760) means the preferred size did not fit, so the
    // window is maximised.
    if (fitted.size() != kPreferredSize)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// The frame is known once the window is shown, and then only under some window
// managers: the room left for it is the larger of the frame and the allowance.
QRect TSee1Frm::fittedGeometry() const {
    // Before the window is shown both rectangles are equal and every measured side is 0, so the
    // allowance wins on every side. Once a window manager reports a frame, a wider side, such as a
    // 30-pixel title bar, replaces the allowance on that side only.
    const QRect inside = geometry(), outside = frameGeometry();
    const QMargins frame(std::max(inside.left() - outside.left(), kFrameAllowance.left()),
                         std::max(inside.top() - outside.top(), kFrameAllowance.top()),
                         std::max(outside.right() - inside.right(), kFrameAllowance.right()),
                         std::max(outside.bottom() - inside.bottom(), kFrameAllowance.bottom()));
    return FittedGeometry(screen()->availableGeometry(), kPreferredSize, minimumSizeHint(), frame);
}

void TSee1Frm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only state changes matter here; every other change event is just passed to QWidget.
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Only a step from maximised to plain normal is checked, deferred to the event loop so the
    // restored geometry is in place before keepFrameOnScreen reads it.
    if ((before & Qt::WindowMaximized) && windowState() == Qt::WindowNoState)
        QTimer::singleShot(0, this, &TSee1Frm::keepFrameOnScreen);
}

// Some window managers restore a window that opened maximised at the size it
// had maximised, its frame past the free area of the screen: it then gets the
// size it would have opened with.
void TSee1Frm::keepFrameOnScreen() {
    // Leaves the window alone while it is not in the normal state, when it has no screen, or when
    // its frame already fits the free area.
    if (windowState() != Qt::WindowNoState || !screen() ||
        screen()->availableGeometry().contains(frameGeometry()))
        return;
    setGeometry(fittedGeometry());
}

void TSee1Frm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window may open on a screen other than the primary one used in the constructor, so the
    // box is matched to the screen it actually shows on.
    browser_.setBox(ScreenBox(screen()));
}

void TSee1Frm::setFullScreen(bool on) {
    // A request for the current state changes nothing.
    if (on == isFullScreen())
        return;
    side_->setVisible(!on);
    strip_->setVisible(!on);
    // Out of full screen, the notice bar comes back only when there is a notice to show.
    noticeBar_->setVisible(!on && !notices_.all().isEmpty());
    fullScreenBtn_->setVisible(!on);
    exitFullScreenBtn_->setVisible(on);
    if (on) {
        // Remembered so that leaving full screen restores a maximised window rather than a normal
        // one.
        maximisedBeforeFullScreen_ = isMaximized();
        showFullScreen();
    } else if (maximisedBeforeFullScreen_) {
        showMaximized();
    } else {
        showNormal();
    }
    // Entering, the controls show the way out before they give way to the caption.
    showFullScreenControls(true);
    if (!on)
        strip_->scrollTo(strip_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

// In full screen: shown, the controls stay for kControlsMs after the last move
// of the mouse; hidden, the caption and the picture are all there is, without
// the mouse pointer. Out of full screen the controls are always there.
void TSee1Frm::showFullScreenControls(bool shown) {
    // Out of full screen the controls always show and the cursor is restored, whatever shown is.
    bottom_->setCurrentWidget(shown || !isFullScreen() ? controls_ : overlay_);
    for (QWidget* w : {static_cast<QWidget*>(picture_), static_cast<QWidget*>(overlay_)}) {
        if (shown || !isFullScreen())
            w->unsetCursor();
        else
            w->setCursor(Qt::BlankCursor);
    }
    // The timer runs only while the controls show in full screen, so it never hides them in a
    // window.
    if (shown && isFullScreen())
        controlsClock_->start();
    else
        controlsClock_->stop();
}

// The timer's slot; each restart gives another kControlsMs, so controls under a resting mouse only
// go once the mouse leaves them and the time runs out.
void TSee1Frm::hideFullScreenControls() {
    // Controls with the mouse on them stay.
    if (bottom_->currentWidget() == controls_ && controls_->underMouse() && isFullScreen())
        controlsClock_->start();
    else
        showFullScreenControls(false);
}

bool TSee1Frm::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse moves over the picture or the caption in full screen bring the controls back; the
    // event is still passed on, not consumed.
    if ((watched == picture_ || watched == overlay_) && event->type() == QEvent::MouseMove &&
        isFullScreen())
        showFullScreenControls(true);
    return QWidget::eventFilter(watched, event);
}

bool TSee1Frm::act(ViewerAction action) {
    switch (action) {
    // F11 toggles full screen; Escape only leaves it, but is taken either way, so it never reaches
    // the base class. Every other action goes to ViewerWindow.
    case ViewerAction::FullScreen:
        setFullScreen(!isFullScreen());
        return true;
    case ViewerAction::Leave:
        if (isFullScreen())
            setFullScreen(false);
        return true;
    default:
        return ViewerWindow::act(action);
    }
}

void TSee1Frm::showCurrentTexts(int index) {
    // A negative index means no picture: the position says so and the slideshow is disabled, while
    // the other labels keep whatever they held.
    if (index < 0) {
        position_->setText(QStringLiteral("没有图片"));
        slideshowBtn_->setEnabled(false);
        return;
    }
    const AlbumPicture picture = album_.picture(index);
    // Example: index 0 of 12 pictures reads as picture 1 of 12.
    position_->setText(QStringLiteral("第 %1 张，共 %2 张").arg(index + 1).arg(browser_.count()));
    title_->setText(Shown(picture.title));
    date_->setText(Shown(picture.date));
    place_->setText(Shown(picture.place));
    category_->setText(Shown(picture.category));
    QString description;
    // The description file is read only for a picture that has one; a failure adds a notice and
    // shows a note in place of the text.
    if (picture.hasDescription) {
        try {
            description = album_.description(index);
        } catch (const AppError& e) {
            notices_.add(e.text());
            description = QStringLiteral("（这张图片的说明文件缺失或已损坏，无法显示）");
        }
    }
    description_->setPlainText(description);

    // The one-line caption that replaces the controls in full screen, for example "title    1 /
    // 12".
    overlay_->setText(QStringLiteral("%1    %2 / %3")
                          .arg(Shown(picture.title))
                          .arg(index + 1)
                          .arg(browser_.count()));

    // The strip's selection follows the current picture and keeps it centred.
    const QModelIndex item = thumbnails_.index(index);
    strip_->setCurrentIndex(item);
    strip_->scrollTo(item, QAbstractItemView::PositionAtCenter);
}

void TSee1Frm::showSlideshowState(bool running) {
    slideshowBtn_->showRunning(running);
    // The tooltip offers pause while the slideshow runs and play while it is stopped.
    slideshowBtn_->setToolTip(running ? QStringLiteral("暂停自动播放（空格）")
                                      : QStringLiteral("自动播放（空格）"));
}

void TSee1Frm::showMusic() {
    // The play button follows the playing state first, so it is right even when one of the early
    // returns below is taken.
    const bool playing = music_.isPlaying();
    musicPlayBtn_->showRunning(playing);
    musicPlayBtn_->setToolTip(playing ? QStringLiteral("暂停音乐") : QStringLiteral("播放音乐"));
    // An album without tracks disables both music buttons for good.
    if (album_.tracks().isEmpty()) {
        musicName_->setText(QStringLiteral("这本像册没有背景音乐"));
        musicPlayBtn_->setEnabled(false);
        musicNextBtn_->setEnabled(false);
        return;
    }
    const int track = music_.currentTrack();
    // A negative track means the music has stopped.
    if (track < 0) {
        musicName_->setText(QStringLiteral("音乐已停止"));
        return;
    }
    // The track is an index into the album's track list, and a paused track gets a note after its
    // name.
    QString text = QStringLiteral("♪  ") + album_.tracks().at(track).name;
    if (music_.isPaused())
        text += QStringLiteral("（已暂停）");
    musicName_->setText(text);
}
