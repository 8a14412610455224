#pragma once

#include "album/albumcomposer.h"
#include "toolkit/workpanel.h"

#include <QSet>
#include <utility>
#include <vector>

class Anchors;
class IndicatorShape;
class MusicPreview;
class PicturePreview;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class SymbolButton;
class TickedList;

// The album composer: choose an album and browse it, tick its background music
// with a preview, choose the type and the output folder, and generate.
class CreateAlbumPanel : public WorkPanel {
    Q_OBJECT
public:
    CreateAlbumPanel(AppContext& context, QWidget* parent = nullptr);

    void enter() override;

private slots:
    void CPmcCmbChange(int index);
    void CPSeeNextBtnClick();
    void CPSeePrevBtnClick();
    void CMLstChange();
    void CMLstClick();
    void CMAllCheckedClick();
    void CMAllUnCheckedClick();
    void CMPrevBtnClick();
    void CMNextBtnClick();
    void CSelectPathBtnClick();
    void CCreateBtnClick();
    void CExitBtnClick();

private:
    void buildAlbumStep();
    void buildMusicStep();
    void buildTypeAndFolderSteps();

    void P_CPSelectShow();
    void P_ShowPicture();
    void P_BrowseButtons();
    void P_CMListPosition();
    void P_MusicCaption();
    int currentMusicRow() const;
    void makeMusicCurrent(int row);
    QString currentMusicFile();
    void reportPictureFailures();
    void offerToOpen(const AlbumResult& album);

    AlbumComposer composer_;
    Anchors* anchors_ = nullptr; // where the controls go in a larger window
    MusicPreview* preview_ = nullptr;
    bool deferReports_ = false;         // inside the busy state of the entry
    QStringList pictureFailures_;       // waiting for the busy state to end
    QSet<QByteArray> reportedPictures_; // told once per visit

    QLabel* Pnl_ListTS = nullptr;
    QComboBox* CPmcCmb = nullptr;
    QLabel* CMCLab = nullptr;
    QLabel* CZSLab = nullptr;
    // How many pictures have a text field entered: the label of each field shown.
    std::vector<std::pair<const char*, QLabel*>> enteredLabels_;
    QLabel* CSMLab = nullptr;
    QLabel* CYYLab = nullptr;
    PicturePreview* CPPnl = nullptr;
    QPushButton* CPSeePrevBtn = nullptr;
    QPushButton* CPSeeNextBtn = nullptr;
    QLabel* CNowPicTSPnl = nullptr;
    QLabel* CMListTSPnl = nullptr;
    SymbolButton* CMPlayBtn = nullptr;
    SymbolButton* CMPrevBtn = nullptr;
    SymbolButton* CMNextBtn = nullptr;
    IndicatorShape* CMPlayTSShape = nullptr;
    TickedList* CMLst = nullptr;
    QMenu* CMMenu = nullptr;
    QRadioButton* CBZRadio = nullptr;
    QRadioButton* CYHRadio = nullptr;
    QCheckBox* CVideoChk = nullptr;     // the album also as a video
    QComboBox* CVideoSizeCmb = nullptr; // its frame size
    QLabel* CAlbumPathPnl = nullptr;
    QPushButton* CSelectPathBtn = nullptr;
    QPushButton* CCreateBtn = nullptr;
    QPushButton* CExitBtn = nullptr;
};
