#include "viewer/albumfolder.h"
#include "viewer/viewerprobe.h"

#include "common/testscreens.h"
#include "media/musicplayer.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/see2frm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// The viewer tests run on a laptop's screen, a netbook's beside it and a larger
// desktop's: the first is the one windows open on unless told otherwise.
const TestScreens kScreens({{1366, 768}, {1024, 600}, {1600, 1000}});

namespace {

QScreen* ScreenSized(const QSize& size) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->size() == size)
            return screen;
    return nullptr;
}

QRect Global(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QString Described(const QRect& r) {
    return QStringLiteral("%1×%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The offscreen platform's window frames are 2 pixels all round; a window
// manager's has a title bar.
constexpr QMargins kRealFrame(4, 30, 4, 4);

// What a person could not see or use: the window's frame past the free area of
// its screen (all of the screen in full screen), and among the controls (the
// buttons and the named widgets) one outside that area, cut off by a panel it
// lies in, squeezed below its smallest size by a layout, or a button too
// narrow for its caption. One line each; empty when all is well.
std::string OutOfSight(QWidget& window) {
    const QScreen* screen = window.screen();
    const QRect free = window.isFullScreen() ? screen->geometry() : screen->availableGeometry();
    QStringList faults;
    // A maximised window's frame is the window manager's to fit.
    const bool framed = !(window.windowFlags() & Qt::FramelessWindowHint) &&
                        !window.isMaximized() && !window.isFullScreen();
    const QRect frame =
        framed ? window.geometry().marginsAdded(kRealFrame) : window.frameGeometry();
    if (!free.contains(frame))
        faults << QStringLiteral("the window's frame, ") + Described(frame);
    for (QWidget* w : window.findChildren<QWidget*>()) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        const QString name = w->objectName();
        if (!w->isVisible() || name.startsWith(QLatin1String("qt_")) || (name.isEmpty() && !button))
            continue;
        const QRect at = Global(w);
        QString fault;
        if (at.isEmpty() || !free.contains(at))
            fault = QStringLiteral("off the screen");
        for (QWidget* p = w->parentWidget(); fault.isEmpty() && p; p = p->parentWidget()) {
            if (!Global(p).contains(at))
                fault = QStringLiteral("cut off by ") + p->metaObject()->className() +
                        QLatin1Char(' ') + p->objectName();
            if (p->isWindow())
                break;
        }
        const QSize least = w->minimumSizeHint();
        if (fault.isEmpty() && w->parentWidget()->layout() && least.isValid() &&
            (w->width() < least.width() || w->height() < least.height()))
            fault = QStringLiteral("squeezed below ") + QString::number(least.width()) +
                    QLatin1Char('x') + QString::number(least.height());
        // Symbol buttons draw their symbol instead of their caption.
        if (fault.isEmpty() && button && !dynamic_cast<ViewerButton*>(button) &&
            button->fontMetrics().horizontalAdvance(button->text()) > button->width())
            fault = QStringLiteral("too narrow for \"%1\"").arg(button->text());
        if (!fault.isEmpty())
            faults << (name.isEmpty() ? button->text() : name) + QStringLiteral(", ") +
                          Described(at) + QStringLiteral(": ") + fault;
    }
    return faults.join(QLatin1Char('\n')).toStdString();
}

// Geometry, state and screen changes reach the window through the event loop.
bool Settled(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    WaitFor([] { return false; }, 20);
    return true;
}

void MoveMouse(QWidget* over, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), over->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(over, &move);
}

// The controls' timer runs out at once.
void Expire(QTimer* timer) {
    ASSERT_TRUE(timer->isActive());
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

class OnScreen : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override {
        screen = ScreenSized(GetParam());
        if (!screen)
            GTEST_SKIP() << "no screen of this size on the platform "
                         << qPrintable(QGuiApplication::platformName());
        free = screen->availableGeometry();
    }
    QScreen* screen = nullptr;
    QRect free;
};

} // namespace

void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}

void PrintTo(const QRect& r, std::ostream* os) {
    *os << Described(r).toStdString();
}

// Where the preferred size and the frame do not fit the window opens maximised,
// and leaving that gives the largest window that fits; on a large screen it
// opens at the preferred size in the middle.
TEST_P(OnScreen, StandardViewerShowsAllItsControls) {
    AlbumFolder folder;
    WriteStandardAlbum(folder);
    SdlMusicPlayer player;
    TSee1Frm window(folder.path(), player);
    window.setScreen(screen);
    window.show();
    ASSERT_TRUE(Settled(window));
    ASSERT_EQ(window.screen(), screen);
    const bool small = GetParam().height() < 800;
    EXPECT_EQ(window.isMaximized(), small);
    EXPECT_EQ(OutOfSight(window), "");

    window.showNormal();
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(OutOfSight(window), "");
    if (small)
        EXPECT_LT(window.height(), TSee1Frm::kPreferredSize.height());
    else
        EXPECT_EQ(window.size(), TSee1Frm::kPreferredSize);
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - free.center().x()), 1);

    // Restored at its maximised size, as some window managers do with a window
    // that opened maximised, it takes the size it would have opened with.
    const QRect opened = window.geometry();
    window.setGeometry(free);
    window.showMaximized();
    window.showNormal();
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(window.geometry(), opened);

    // Any window the user makes as small as it goes still fits the smallest
    // screen, with room for a title bar and a taskbar.
    const QSize smallest = window.minimumSizeHint().grownBy(kFrameAllowance);
    EXPECT_LE(smallest.width(), 1024);
    EXPECT_LE(smallest.height(), 600 - 40) << "a taskbar's height less";
    window.resize(window.minimumSizeHint());
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(OutOfSight(window), "");
}

// In full screen the caption lies below the picture, and moving the mouse brings
// the controls with a way out for a while.
TEST_P(OnScreen, FullScreenControlsComeWithTheMouseAndGo) {
    AlbumFolder folder;
    WriteStandardAlbum(folder);
    SdlMusicPlayer player;
    TSee1Frm window(folder.path(), player);
    window.setScreen(screen);
    window.show();
    ASSERT_TRUE(Settled(window));
    const bool maximised = window.isMaximized();
    QWidget* picture = Find(window, "PImg");
    QWidget* caption = Find(window, "OverlayLab");
    QWidget* controls = Find(window, "ControlPnl");
    QWidget* exit = Find(window, "ExitFullScreenBtn");
    auto* clock = window.findChild<QTimer*>(QStringLiteral("ControlsTimer"));
    ASSERT_TRUE(picture && caption && controls && exit && clock);
    EXPECT_TRUE(exit->isHidden()) << "out of full screen";

    QTest::keyClick(&window, Qt::Key_F11);
    ASSERT_TRUE(Settled(window));
    ASSERT_TRUE(window.isFullScreen());
    EXPECT_EQ(window.geometry(), screen->geometry());
    EXPECT_TRUE(Find(window, "SidePnl")->isHidden());
    EXPECT_TRUE(Find(window, "ThumbLst")->isHidden());
    EXPECT_TRUE(exit->isVisible()) << "entering shows the way out";
    EXPECT_EQ(OutOfSight(window), "");
    EXPECT_GE(clock->interval(), 2000);

    Expire(clock);
    EXPECT_FALSE(controls->isVisible());
    ASSERT_TRUE(caption->isVisible());
    EXPECT_EQ(Text(window, "OverlayLab"), QStringLiteral("外婆的生日    1 / 3"));
    EXPECT_FALSE(Global(caption).intersects(Global(picture))) << "the caption hides no picture";
    EXPECT_EQ(picture->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(OutOfSight(window), "");

    MoveMouse(picture, QPoint(40, 40));
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(exit->isVisible());
    EXPECT_TRUE(clock->isActive());
    EXPECT_NE(picture->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(OutOfSight(window), "");
    const QRect pictureWithControls = Global(picture);
    Expire(clock);
    EXPECT_FALSE(controls->isVisible());
    EXPECT_EQ(Global(picture), pictureWithControls) << "the picture stays where it is";

    MoveMouse(caption, QPoint(10, 10));
    EXPECT_TRUE(controls->isVisible());
    QTest::mouseClick(exit, Qt::LeftButton);
    ASSERT_TRUE(Settled(window));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.isMaximized(), maximised) << "back as it was";
    EXPECT_FALSE(clock->isActive());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(exit->isHidden());
    EXPECT_FALSE(Find(window, "SidePnl")->isHidden());
    MoveMouse(picture, QPoint(50, 50));
    EXPECT_FALSE(clock->isActive()) << "out of full screen the controls stay";
    EXPECT_EQ(OutOfSight(window), "");
}

// The borderless window opens in the middle of the free area, with its
// on-demand part too.
TEST_P(OnScreen, MusicViewerShowsAllItsControls) {
    AlbumFolder folder;
    WriteMusicCollection(folder);
    SdlMusicPlayer player;
    TSee2Frm window(folder.path(), player);
    window.setScreen(screen);
    window.show();
    ASSERT_TRUE(Settled(window));
    ASSERT_EQ(window.screen(), screen);
    EXPECT_LE((window.frameGeometry().center() - free.center()).manhattanLength(), 2);
    EXPECT_EQ(OutOfSight(window), "");
    Find<QAbstractButton>(window, "MSelectBtn")->click();
    ASSERT_TRUE(Find(window, "SelectPnl")->isVisible());
    EXPECT_EQ(OutOfSight(window), "");
}

// Dragged against the edges of the screen, the borderless window keeps its
// title bar where the mouse can take it again.
TEST_P(OnScreen, MusicViewerTitleBarStaysOnTheScreen) {
    AlbumFolder folder;
    WriteMusicCollection(folder);
    SdlMusicPlayer player;
    TSee2Frm window(folder.path(), player);
    window.setScreen(screen);
    window.show();
    ASSERT_TRUE(Settled(window));
    QWidget* bar = Find(window, "BTPnl");
    const QPoint grip = bar->mapToGlobal(QPoint(300, 14));
    const auto mouse = [bar](QEvent::Type type, QPoint global) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, bar->mapFromGlobal(QPointF(global)), QPointF(global),
                          Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    for (const QPoint corner : {free.bottomRight(), free.topLeft(), free.bottomLeft()}) {
        mouse(QEvent::MouseButtonPress, grip);
        mouse(QEvent::MouseMove, corner);
        mouse(QEvent::MouseButtonRelease, corner);
        const QRect title = Global(bar);
        EXPECT_GE(title.top(), free.top());
        EXPECT_LE(title.bottom(), free.bottom());
        EXPECT_GE(title.intersected(free).width(), 80) << Described(title).toStdString();
        mouse(QEvent::MouseButtonPress, bar->mapToGlobal(QPoint(300, 14)));
        mouse(QEvent::MouseMove, grip);
        mouse(QEvent::MouseButtonRelease, grip);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnScreen,
                         ::testing::Values(QSize(1366, 768), QSize(1024, 600), QSize(1600, 1000)),
                         [](const auto& test) {
                             return std::to_string(test.param.width()) + "x" +
                                    std::to_string(test.param.height());
                         });

struct TitleCase {
    const char* name;
    AlbumKind kind;
    bool trailingSeparator;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class ViewerTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ViewerTitles, CarryTheAlbumFolderName) {
    const TitleCase& c = GetParam();
    AlbumFolder folder(QStringLiteral("外婆家"));
    const QString path = c.trailingSeparator ? folder.path() : folder.path().chopped(1);
    SdlMusicPlayer player;
    std::unique_ptr<QWidget> window;
    if (c.kind == AlbumKind::Standard)
        window = std::make_unique<TSee1Frm>(path, player);
    else
        window = std::make_unique<TSee2Frm>(path, player);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
    if (c.kind == AlbumKind::MusicCollection) {
        EXPECT_EQ(Text(*window, "BTPnl"), QString::fromUtf8(c.title));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerTitles,
    ::testing::Values(
        TitleCase{"Standard", AlbumKind::Standard, false, "我的像册 — 外婆家"},
        TitleCase{"StandardSlash", AlbumKind::Standard, true, "我的像册 — 外婆家"},
        TitleCase{"Music", AlbumKind::MusicCollection, false, "我的音乐像册 — 外婆家"},
        TitleCase{"MusicSlash", AlbumKind::MusicCollection, true, "我的音乐像册 — 外婆家"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ViewerTitles, FolderGivenRelativelyIsNamedAsWell) {
    AlbumFolder folder(QStringLiteral("外婆家"));
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    SdlMusicPlayer player;
    const TSee1Frm window(QStringLiteral("."), player);
    QDir::setCurrent(current);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("我的像册 — 外婆家"));
}
