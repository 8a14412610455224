#pragma once

#include "import/importhalf.h"

class IndicatorShape;
class MusicPreview;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The right half of the import panel: music files, their preview and the
// catalogue texts every saved item gets.
class MusicImportHalf : public ImportHalf {
    Q_OBJECT
public:
    MusicImportHalf(AppContext& context, QWidget* parent);

    void enter();
    void reset();

private slots:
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

private:
    void currentPicked() override;
    void listClicked() override;
    void P_MusicListEmpty();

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
};
