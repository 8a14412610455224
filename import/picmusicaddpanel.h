#pragma once

#include "toolkit/workpanel.h"

class ImportList;
class IndicatorShape;
class MusicPreview;
class QAction;
class QCheckBox;
class QComboBox;
class PicturePreview;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class SymbolButton;
struct ImportOutcome;

// The import workbench: picture files on the left, music files on the right, each
// listed, given default catalogue texts and saved into its library.
class PicMusicAddPanel : public WorkPanel {
    Q_OBJECT
public:
    PicMusicAddPanel(AppContext& context, QWidget* parent = nullptr);

    void enter() override;

private slots:
    void APLoadBtnClick();
    void APSaveBtnClick();
    void APFileUpBtnClick();
    void APFileDownBtnClick();
    void APAllCheckedClick();
    void APAllUnCheckedClick();
    void APDelNowFileClick();
    void APDelAllFileClick();
    void APmcCmbChange(int index);
    void APflCmbChange(int index);
    void APsjEdtChange();

    void AMLoadBtnClick();
    void AMSaveBtnClick();
    void AMFileUpBtnClick();
    void AMFileDownBtnClick();
    void AMAllCheckedClick();
    void AMAllUnCheckedClick();
    void AMDelNowFileClick();
    void AMDelAllFileClick();
    void AMLstClick();
    void AMflCmbChange(int index);
    void AMfgCmbChange(int index);
    void AMlyCmbChange(int index);
    void AMsjEdtChange();

    void APMExitBtnClick();

private:
    void buildPictureHalf();
    void buildMusicHalf();
    // Returns the loading error, if any, for the caller to show.
    QString P_TryShowCurrentPicture();
    void P_ShowCurrentPicture();
    void P_PictureListEmpty();
    void P_MusicListEmpty();
    void P_SetPictureListActive(bool active);
    void P_SetMusicListActive(bool active);
    void P_PictureCaption();
    void P_MusicCaption();
    void P_SyncView(QListView* view, const ImportList* list);

    // Picture half.
    ImportList* picList_ = nullptr;
    QListView* APLst = nullptr;
    QLabel* APListTSPnl = nullptr;
    SymbolButton* APFileUpBtn = nullptr;
    SymbolButton* APFileDownBtn = nullptr;
    PicturePreview* APPnl = nullptr;
    QLabel* ATSLab = nullptr;
    QCheckBox* APmcChk = nullptr;
    QCheckBox* APflChk = nullptr;
    QCheckBox* APsjChk = nullptr;
    QCheckBox* APddChk = nullptr;
    QLineEdit* APmcEdt = nullptr;
    QLineEdit* APflEdt = nullptr;
    QLineEdit* APsjEdt = nullptr;
    QLineEdit* APddEdt = nullptr;
    QComboBox* APmcCmb = nullptr;
    QComboBox* APflCmb = nullptr;
    QPushButton* APLoadBtn = nullptr;
    QPushButton* APSaveBtn = nullptr;
    QMenu* APMenu = nullptr;
    QAction* APAllChecked = nullptr;
    QAction* APAllUnChecked = nullptr;
    QAction* APDelNowFile = nullptr;
    QAction* APDelAllFile = nullptr;

    // Music half.
    ImportList* musicList_ = nullptr;
    QListView* AMLst = nullptr;
    QLabel* AMListTSPnl = nullptr;
    SymbolButton* AMFileUpBtn = nullptr;
    SymbolButton* AMFileDownBtn = nullptr;
    SymbolButton* AMPlayBtn = nullptr;
    IndicatorShape* AMPlayTSShape = nullptr;
    MusicPreview* preview_ = nullptr;
    QCheckBox* AMflChk = nullptr;
    QCheckBox* AMfgChk = nullptr;
    QCheckBox* AMlyChk = nullptr;
    QCheckBox* AMsjChk = nullptr;
    QLineEdit* AMflEdt = nullptr;
    QLineEdit* AMfgEdt = nullptr;
    QLineEdit* AMlyEdt = nullptr;
    QLineEdit* AMsjEdt = nullptr;
    QComboBox* AMflCmb = nullptr;
    QComboBox* AMfgCmb = nullptr;
    QComboBox* AMlyCmb = nullptr;
    QPushButton* AMLoadBtn = nullptr;
    QPushButton* AMSaveBtn = nullptr;
    QMenu* AMMenu = nullptr;
    QAction* AMAllChecked = nullptr;
    QAction* AMAllUnChecked = nullptr;
    QAction* AMDelNowFile = nullptr;
    QAction* AMDelAllFile = nullptr;

    bool syncing_ = false;
};
