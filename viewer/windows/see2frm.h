#pragma once

#include "viewer/core/album.h"
#include "viewer/core/backgroundmusic.h"
#include "viewer/core/browser.h"
#include "viewer/core/notices.h"
#include "viewer/core/ondemand.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

class MusicPlayer;
class NoticeBar;
class PictureView;
class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class ViewerButton;

// The music-collection album: the picture with its title beside the music and
// its controls, and a part for choosing tracks on demand.
class TSee2Frm : public QWidget {
    Q_OBJECT
public:
    TSee2Frm(const QString& albumFolder, MusicPlayer& player, QWidget* parent = nullptr);

    const Album& album() const { return album_; }
    PictureBrowser& pictures() { return browser_; }
    BackgroundMusic& music() { return music_; }
    const Notices& notices() const { return notices_; }

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildFace();
    void buildMusicBar();
    void buildPictureBar();
    void buildSelectPart();
    QComboBox* conditionBox(QWidget* parent, const char* name, const QString& caption, int row,
                            MusicField field);

    void FlatButton1Click();
    void FlatButton6Click();
    void BTPnlMouseDown(const QPoint& global);
    void BTPnlMouseMove(const QPoint& global);
    void BTPnlMouseUp();
    void MPlayBtnClick();
    void MPrevBtnClick();
    void MNextBtnClick();
    void MOneRotateBtnClick();
    void MAllRotateBtnClick();
    void MSelectBtnClick();
    void PPrevBtnClick();
    void PAutoBtnClick();
    void PNextBtnClick();
    void FlatButton2Click();
    void P_MusicSearchClick();
    void MusicLstClickCheck();
    void MPlaySelectBtnClick();
    void MUnSelectBtnClick();
    void MTimerTimer();

    void showSlideshowState(bool running);
    void showCurrentTexts(int index);
    void showCurrentPicture();
    void showMusic();

    Album album_;
    Notices notices_;
    PictureBrowser browser_;
    BackgroundMusic music_;
    OnDemandModel onDemand_;
    QTimer MTimer;

    QLabel* BTPnl = nullptr;
    QFrame* Pnl = nullptr;
    PictureView* PImg = nullptr;
    QLabel* MPosTSPnl = nullptr;
    QLabel* MmcTSPnl = nullptr;
    QLabel* MRotateTSPnl = nullptr;
    ViewerButton* MPlayBtn = nullptr;
    ViewerButton* MPrevBtn = nullptr;
    ViewerButton* MNextBtn = nullptr;
    ViewerButton* MOneRotateBtn = nullptr;
    ViewerButton* MAllRotateBtn = nullptr;
    QPushButton* MSelectBtn = nullptr;
    QLabel* PPosTSPnl = nullptr;
    QLabel* PtmTSPnl = nullptr;
    QPushButton* PPrevBtn = nullptr;
    QPushButton* PAutoBtn = nullptr;
    QPushButton* PNextBtn = nullptr;
    QFrame* SelectPnl = nullptr;
    QComboBox* FLIndexCmb = nullptr;
    QComboBox* FGIndexCmb = nullptr;
    QComboBox* LYIndexCmb = nullptr;
    QComboBox* SJIndexCmb = nullptr;
    QComboBox* YCIndexCmb = nullptr;
    QListView* MusicLst = nullptr;
    QLabel* MSearchCountTSLab = nullptr;
    QLabel* MCheckedCountTSLab = nullptr;
    QPushButton* MPlaySelectBtn = nullptr;
    QPushButton* MUnSelectBtn = nullptr;
    NoticeBar* noticeBar_ = nullptr;

    QPoint dragOffset_;
    bool dragging_ = false;
    bool placed_ = false;
};
