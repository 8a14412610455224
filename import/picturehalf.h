#pragma once

#include "import/importhalf.h"

class PicturePreview;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The left half of the import panel: picture files, their preview and the
// catalogue texts every saved picture gets.
class PictureImportHalf : public ImportHalf {
    Q_OBJECT
public:
    PictureImportHalf(AppContext& context, QWidget* parent);

    // Fresh choice lists from the catalogue and an empty list.
    void enter();
    // Everything back as on entry, the choice lists emptied.
    void reset();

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

private:
    void currentPicked() override;
    void P_PictureListEmpty();
    // Shows the current picture. One that cannot be shown is marked in the list;
    // the first time, the reason is returned for an error box, afterwards it
    // only shows in the preview box.
    QString P_ShowCurrentPicture();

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
};
