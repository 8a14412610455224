#pragma once

#include "viewer/core/album.h"
#include "viewer/core/backgroundmusic.h"
#include "viewer/core/browser.h"
#include "viewer/core/notices.h"
#include "viewer/core/viewerkeys.h"

#include <QTimer>
#include <QWidget>

class MusicPlayer;
class PictureView;

// What both album viewers share: the album with its notices, the picture
// browser and the background music, the current picture in the window's
// picture view, the slideshow and the music started with the window, and the
// keys of viewer/core/viewerkeys.h.
class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    const Album& album() const { return album_; }
    PictureBrowser& pictures() { return browser_; }
    BackgroundMusic& music() { return music_; }
    const Notices& notices() const { return notices_; }

    void setVisible(bool visible) override;

protected:
    // `pictureBox` is the size pictures are fitted to.
    ViewerWindow(const QString& albumFolder, AlbumKind kind, const QSize& pictureBox,
                 MusicPlayer& player, QWidget* parent, Qt::WindowFlags flags = {});

    // Once the window's controls are built, picture_ among them: shows the
    // first picture, starts the slideshow and the music and keeps the window told.
    void start();

    // The window's own part of showing the album: the current picture's texts,
    // or with -1 that the album has no picture; the slideshow; the music, or
    // that the album has none.
    virtual void showCurrentTexts(int index) = 0;
    virtual void showSlideshowState(bool running) = 0;
    virtual void showMusic() = 0;
    // Once, before the window is first shown.
    virtual void placeOnScreen() = 0;
    // Does what a key asks; false for an action the window has no part for.
    virtual bool act(ViewerAction action);

    void keyPressEvent(QKeyEvent* event) override;
    void toggleSlideshow();
    void toggleMusic();

    Album album_;
    Notices notices_;
    PictureBrowser browser_;
    BackgroundMusic music_;
    QTimer musicClock_; // keeps the music's place and time shown
    PictureView* picture_ = nullptr;

private:
    void showCurrent(int index);
    void showCurrentPicture();

    bool placed_ = false;
};
