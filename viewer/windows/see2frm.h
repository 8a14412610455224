/*
 * A window type built on ViewerWindow that adds its own title bar, frame, notice bar, music
 * controls, picture controls and a part for choosing tracks, backed by an OnDemandModel and
 * filtered by five condition boxes. It fills in the hooks that ViewerWindow calls from start, from
 * setVisible and from keyPressEvent. It also watches other objects through eventFilter.
 * dragOffset_ and dragging_ are the state that startDrag and drag share.
 */
#pragma once

#include "viewer/core/ondemand.h"
#include "viewer/windows/viewerwindow.h"

#include <QPoint>

class NoticeBar;
class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class ViewerButton;

// The music-collection album: the picture with its title beside the music and
// its controls, and a part for choosing tracks on demand.
class TSee2Frm : public ViewerWindow {
    Q_OBJECT
public:
    TSee2Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent = nullptr);

protected:
    // By Qt's rule, returning true here stops the event from reaching `watched`.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Returning false passes the key back to ViewerWindow::keyPressEvent, which then hands it to
    // QWidget.
    bool act(ViewerAction action) override;
    // ViewerWindow::setVisible calls this once, just before the window is first shown.
    void placeOnScreen() override;
    // ViewerWindow::start calls this with -1 when the album has no picture.
    void showCurrentTexts(int index) override;
    void showSlideshowState(bool running) override;
    void showMusic() override;

private:
    void buildFace();
    void buildMusicBar();
    void buildPictureBar();
    void buildOnDemandPart();
    QComboBox* conditionBox(QWidget* parent, const char* name, const QString& caption, int row,
                            MusicField field);

    void startDrag(const QPoint& global);
    void drag(const QPoint& global);
    void toggleRepeat(Repeat repeat);
    void openOnDemand();
    void closeOnDemand();
    void searchOnDemand();
    void showOnDemandCounts();
    void playChosen();
    void dropChosen();

    OnDemandModel onDemand_;

    QLabel* titleBar_ = nullptr;
    QFrame* frame_ = nullptr;
    NoticeBar* noticeBar_ = nullptr;
    QLabel* musicName_ = nullptr;
    QLabel* musicPosition_ = nullptr;
    QLabel* repeatOneNote_ = nullptr;
    ViewerButton* musicPlayBtn_ = nullptr;
    ViewerButton* musicPrevBtn_ = nullptr;
    ViewerButton* musicNextBtn_ = nullptr;
    ViewerButton* repeatOneBtn_ = nullptr;
    ViewerButton* repeatAllBtn_ = nullptr;
    QPushButton* onDemandBtn_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* prevBtn_ = nullptr;
    QPushButton* slideshowBtn_ = nullptr;
    QPushButton* nextBtn_ = nullptr;
    QFrame* onDemandPart_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QComboBox* styleBox_ = nullptr;
    QComboBox* regionBox_ = nullptr;
    QComboBox* yearBox_ = nullptr;
    QComboBox* singerBox_ = nullptr;
    QListView* onDemandList_ = nullptr;
    QLabel* matchCount_ = nullptr;
    QLabel* chosenCount_ = nullptr;
    QPushButton* playChosenBtn_ = nullptr;
    QPushButton* dropChosenBtn_ = nullptr;

    QPoint dragOffset_;
    bool dragging_ = false;
};
