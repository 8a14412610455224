#pragma once

#include "import/importhalf.h"

class PicturePreview;

// The left half of the import panel: picture files, their preview and the
// catalogue texts every saved picture gets.
class PictureImportHalf : public ImportHalf {
    Q_OBJECT
public:
    PictureImportHalf(AppContext& context, QWidget* parent);

private slots:

private:
    void LoadBtnClick() override;
    void SaveBtnClick() override;
    void readChoices() override;
    void currentPicked() override;
    void listEmptied() override;
    // Shows the current picture. One that cannot be shown is marked in the list;
    // the first time, the reason is returned for an error box, afterwards it
    // only shows in the preview box.
    QString P_ShowCurrentPicture();

    PicturePreview* APPnl = nullptr;
    QLabel* ATSLab = nullptr;
};
