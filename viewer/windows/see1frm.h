#pragma once

#include "viewer/core/thumbnailmodel.h"
#include "viewer/windows/viewerwindow.h"

class NoticeBar;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ViewerButton;

// The standard album: each picture large with its title, date, place, category
// and description, a strip of thumbnails to jump by, a slideshow, full screen and
// the album's music in the background.
class TSee1Frm : public ViewerWindow {
    Q_OBJECT
public:
    TSee1Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent = nullptr);

    const ThumbnailModel& thumbnails() const { return thumbnails_; }

    // Full screen shows the picture alone with its caption below it; moving the
    // mouse brings the controls back for kControlsMs.
    void setFullScreen(bool on);

    static constexpr int kControlsMs = 3000;
    static constexpr QSize kPreferredSize{1180, 760};

protected:
    bool act(ViewerAction action) override;
    void placeOnScreen() override;
    void showCurrentTexts(int index) override;
    void showSlideshowState(bool running) override;
    void showMusic() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildSidePanel();
    QWidget* buildControlBar();
    QRect fittedGeometry() const;
    void keepFrameOnScreen();
    void showFullScreenControls(bool shown);
    void hideFullScreenControls();

    ThumbnailModel thumbnails_;
    QTimer* controlsClock_ = nullptr; // a child, so tests find it by name
    bool maximisedBeforeFullScreen_ = false;

    NoticeBar* noticeBar_ = nullptr;
    QLabel* overlay_ = nullptr;
    QWidget* side_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* place_ = nullptr;
    QLabel* category_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QListView* strip_ = nullptr;
    QStackedWidget* bottom_ = nullptr; // the control bar, or in full screen the caption
    QWidget* controls_ = nullptr;
    ViewerButton* slideshowBtn_ = nullptr;
    ViewerButton* fullScreenBtn_ = nullptr;
    QPushButton* exitFullScreenBtn_ = nullptr;
    ViewerButton* musicPlayBtn_ = nullptr;
    ViewerButton* musicNextBtn_ = nullptr;
    QLabel* musicName_ = nullptr;
};
