/*
 * Declares the standard album's viewer as a plain QWidget that owns its album, notices, picture
 * browser, background music and thumbnail model, and builds its side panel and control bar in
 * private helpers. The accessors hand out these owned objects by reference for callers to read or
 * drive. The show helpers refresh texts, picture, music and slideshow state, and placeOverlay
 * positions the caption label.
 */
#pragma once

#include "viewer/album.h"
#include "viewer/backgroundmusic.h"
#include "viewer/browser.h"
#include "viewer/notices.h"
#include "viewer/thumbnailmodel.h"

#include <QTimer>
#include <QWidget>

class MusicPlayer;
class NoticeBar;
class PictureView;
class QLabel;
class QListView;
class QPlainTextEdit;
class ViewerButton;

// The standard album: each picture large with its title, date, place, category
// and description, a strip of thumbnails to jump by, a slideshow, full screen and
// the album's music in the background.
class TSee1Frm : public QWidget {
    Q_OBJECT
public:
    TSee1Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent = nullptr);

    const Album& album() const { return album_; }
    PictureBrowser& pictures() { return browser_; }
    BackgroundMusic& music() { return music_; }
    const Notices& notices() const { return notices_; }
    const ThumbnailModel& thumbnails() const { return thumbnails_; }

    void setFullScreen(bool on);

    // Five seconds per picture in the slideshow.
    static constexpr int kSlideshowMs = 5000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidePanel();
    QWidget* buildControlBar();
    void showCurrentTexts(int index);
    void showCurrentPicture();
    void showMusic();
    void showSlideshowState(bool running);
    void placeOverlay();

    // Members are built in declaration order, so album_ exists before thumbnails_, whose model
    // keeps a reference to an album.
    Album album_;
    Notices notices_;
    PictureBrowser browser_;
    BackgroundMusic music_;
    ThumbnailModel thumbnails_;
    QTimer musicClock_;

    // Widget pointers stay null until the window's widgets are built.
    NoticeBar* noticeBar_ = nullptr;
    PictureView* picture_ = nullptr;
    QLabel* overlay_ = nullptr;
    QWidget* side_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* place_ = nullptr;
    QLabel* category_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QListView* strip_ = nullptr;
    QWidget* controls_ = nullptr;
    ViewerButton* slideshowBtn_ = nullptr;
    ViewerButton* musicPlayBtn_ = nullptr;
    ViewerButton* musicNextBtn_ = nullptr;
    QLabel* musicName_ = nullptr;
};
