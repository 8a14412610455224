/*
 * Opens the two viewer windows on offscreen screens of three fixed sizes, lets each settle for a
 * set time, and saves grabs of them as PNG files. main sets the screens through the platform
 * environment before QApplication exists, links the sample's standard and music folders under
 * family album names, then for each shot opens a window on the screen picked by size, drives it
 * through named child widgets and timers, and saves the grab. A failed save is reported but the
 * run goes on.
 */
#include "common/testscreens.h"
#include "media/musicplayer.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/see2frm.h"
#include "viewer/windows/viewerwidgets.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>

// Pictures of both viewers on the sample album (see sample_album), for the README:
//   viewer_shots <sample folder> <output folder>
// On the offscreen platform they are taken on a desktop screen (1600 × 1000), a
// laptop's (1366 × 768) and a netbook's (1024 × 600).
namespace {

// These sizes both define the offscreen screens and find them again, since Screen matches on exact
// size.
const QSize kDesktop(1600, 1000), kLaptop(1366, 768), kNetbook(1024, 600);

// Spins the event loop for about ms milliseconds, at most 10 ms per pass, so layout, image loading
// and timers run before a grab; it always waits the full time.
void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The screens side by side, without window frames: a maximised window then
// fills its screen, as one under a window manager does less its title bar.
void UseScreens(QTemporaryFile& config) {
    // If the file can't be opened, the platform is left as it was and the shots use its default
    // screens.
    if (!config.open())
        return;
    config.write(OffscreenScreensConfig({kDesktop, kLaptop, kNetbook}, false));
    // Flushed so the platform reads the whole configuration when QApplication starts.
    config.flush();
    // Takes effect only because main calls this before QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

QScreen* Screen(const QSize& size) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->size() == size)
            return screen;
    // With no screen of that size, for example when the configuration wasn't used, the primary
    // screen is taken.
    return QGuiApplication::primaryScreen();
}

template <class Window> void Open(Window& window, const QSize& screen) {
    // Set before show so the window appears on that screen.
    window.setScreen(Screen(screen));
    window.show();
    Settle(800);
}

void Save(const QPixmap& shot, const QString& file) {
    if (!shot.save(file))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryFile screens;
    // Any platform other than plain offscreen is left as given.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        UseScreens(screens);
    QApplication app(argc, argv);
    UseChineseFont();
    if (argc != 3) {
        std::fprintf(stderr, "usage: viewer_shots <sample folder> <output folder>\n");
        return 2;
    }
    // The albums open under the names a family gives them, which the titles show.
    QTemporaryDir named;
    const QString standard = named.filePath(QStringLiteral("外婆家"));
    const QString music = named.filePath(QStringLiteral("老歌"));
    const QString sample = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Symbolic links give each album the family name its folder path ends in, without copying the
    // sample.
    QFile::link(sample + QStringLiteral("/standard"), standard);
    QFile::link(sample + QStringLiteral("/music"), music);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    SdlMusicPlayer player;
    {
        TSee1Frm window(standard, player);
        Open(window, kDesktop);
        Save(window.grab(), out + QStringLiteral("viewer-standard.png"));
    }
    for (const QSize& size : {kLaptop, kNetbook}) {
        TSee1Frm window(standard, player);
        Open(window, size);
        Save(window.grab(),
             out + QStringLiteral("viewer-%1.png").arg(size == kLaptop ? 1366 : 1024));
        // Only the laptop size goes on to the full-screen shots.
        if (size != kLaptop)
            continue;
        window.setFullScreen(true);
        Settle(800);
        Save(window.grab(), out + QStringLiteral("viewer-fullscreen.png"));
        // Interval 0 makes the controls timer fire on the next pass of the event loop, so its
        // effect is in the grab after Settle(200).
        window.findChild<QTimer*>(QStringLiteral("ControlsTimer"))->setInterval(0);
        window.findChild<QTimer*>(QStringLiteral("ControlsTimer"))->start();
        Settle(200);
        Save(window.grab(), out + QStringLiteral("viewer-fullscreen-caption.png"));
    }
    {
        TSee2Frm window(music, player);
        Open(window, kDesktop);
        Save(window.grab(), out + QStringLiteral("viewer-music.png"));
        window.findChild<QPushButton*>(QStringLiteral("MSelectBtn"))->click();
        window.findChild<QComboBox*>(QStringLiteral("FLIndexCmb"))
            ->setCurrentText(QStringLiteral("流行"));
        QAbstractItemModel* list =
            window.findChild<QListView*>(QStringLiteral("MusicLst"))->model();
        list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        list->setData(list->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        Settle(200);
        Save(window.grab(), out + QStringLiteral("viewer-music-ondemand.png"));
    }
    {
        // The whole small screen, to show where the window lies on it.
        TSee2Frm window(music, player);
        Open(window, kNetbook);
        // The window's position is made relative to its screen, which sits beside the others, so
        // the grab lands at its place within a screen-sized backdrop.
        const QRect screen = Screen(kNetbook)->geometry();
        QPixmap desktop(screen.size());
        desktop.fill(QColor(0x3b, 0x4a, 0x5a));
        QPainter(&desktop).drawPixmap(window.geometry().topLeft() - screen.topLeft(),
                                      window.grab());
        Save(desktop, out + QStringLiteral("viewer-music-1024.png"));
    }
    return 0;
}
