/*
 * The base viewer window. The constructor builds the album from the folder, then the browser and
 * music over it, with both reporting into notices_. start connects the browser, slideshow, music
 * and timer signals to the subclass's show hooks, then shows the first picture or the album's
 * problem and starts the music. It must run after a subclass has set picture_. setVisible places
 * the window once, and keys become ViewerActions through act.
 */
#include "viewer/windows/viewerwindow.h"

#include "viewer/windows/viewerwidgets.h"

#include <QKeyEvent>

// album_ and notices_ are declared before browser_ and music_, so both exist when those two are
// built from them. Reordering the members would break this.
ViewerWindow::ViewerWindow(const QString& albumFolder, AlbumKind kind, const QSize& pictureBox,
                           MusicPlayer& player, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), album_(albumFolder, kind), browser_(album_, pictureBox, notices_),
      music_(album_, player, notices_) {
    // The window takes keyboard focus, so keyPressEvent receives the viewer keys.
    setFocusPolicy(Qt::StrongFocus);
    // Notices that the album gathered while loading are copied in, so a NoticeBar built later
    // shows them.
    for (const QString& notice : album_.notices())
        notices_.add(notice);
}

void ViewerWindow::start() {
    connect(&browser_, &PictureBrowser::currentChanged, this, &ViewerWindow::showCurrent);
    connect(&browser_, &PictureBrowser::pictureChanged, this, &ViewerWindow::showCurrentPicture);
    connect(&browser_.slideshow(), &SlideshowClock::runningChanged, this,
            &ViewerWindow::showSlideshowState);
    connect(&music_, &BackgroundMusic::stateChanged, this, &ViewerWindow::showMusic);
    connect(&music_, &BackgroundMusic::trackStarted, this, &ViewerWindow::showMusic);
    connect(&musicClock_, &QTimer::timeout, this, &ViewerWindow::showMusic);

    // An empty album shows its problem text and reports index -1 in place of a picture.
    if (album_.pictureCount() == 0) {
        picture_->showText(album_.problem());
        showCurrentTexts(-1);
    } else {
        browser_.show(0);
        // The slideshow only starts when there is more than one picture to step through.
        browser_.slideshow().setRunning(album_.pictureCount() > 1);
    }
    showSlideshowState(browser_.slideshow().isRunning());

    // With no tracks the music and the timer stay off, but showMusic still runs so the window
    // shows that there is no music.
    if (!album_.tracks().isEmpty()) {
        music_.setRepeat(Repeat::All);
        music_.playAll();
        musicClock_.start();
    }
    showMusic();
}

void ViewerWindow::setVisible(bool visible) {
    // placed_ makes placeOnScreen run once, before the first QWidget::setVisible(true), so the
    // window appears already placed.
    if (visible && !placed_) {
        placed_ = true;
        placeOnScreen();
    }
    QWidget::setVisible(visible);
}

bool ViewerWindow::act(ViewerAction action) {
    switch (action) {
    case ViewerAction::Previous:
        browser_.previous();
        return true;
    case ViewerAction::Next:
        browser_.next();
        return true;
    case ViewerAction::First:
        browser_.choose(0);
        return true;
    case ViewerAction::Last:
        browser_.choose(browser_.count() - 1);
        return true;
    case ViewerAction::Slideshow:
        toggleSlideshow();
        return true;
    default:
        return false;
    }
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (!act(ViewerKeyAction(event->key())))
        QWidget::keyPressEvent(event);
}

void ViewerWindow::toggleSlideshow() {
    // With no pictures the toggle is skipped, but the state is still reported so the button
    // resyncs.
    if (browser_.count() > 0)
        browser_.slideshow().toggle();
    showSlideshowState(browser_.slideshow().isRunning());
}

void ViewerWindow::toggleMusic() {
    // Pauses while playing and resumes otherwise.
    music_.setPaused(music_.isPlaying());
}

void ViewerWindow::showCurrent(int index) {
    showCurrentTexts(index);
    // Until the browser is ready the loading text stands in, and the pictureChanged signal then
    // replaces it through showCurrentPicture.
    if (!browser_.isReady())
        picture_->showText(QStringLiteral("正在打开图片…"));
}

void ViewerWindow::showCurrentPicture() {
    if (browser_.failed())
        picture_->showText(QStringLiteral("这张图片缺失或已损坏，无法显示"));
    else
        picture_->showPicture(browser_.picture());
}
