#pragma once

#include "import/importhalf.h"

class PicturePreview;
class PreviewLoader;
struct PreviewPicture;

// The left half of the import panel: picture files, their preview and the
// catalogue texts every saved picture gets.
class PictureImportHalf : public ImportHalf {
    Q_OBJECT
public:
    PictureImportHalf(AppContext& context, QWidget* parent);

    bool save() override;

private slots:
    void previewLoaded(const QString& path, const PreviewPicture& picture);
    void previewFailed(const QString& path, const QString& reason);

private:
    void LoadBtnClick() override;
    void readChoices() override;
    void currentPicked() override;
    void listEmptied() override;
    // Shows the current picture, decoded off the window's thread. One that cannot
    // be shown is marked in the list; the first time, the reason comes in an
    // error box unless `tell` is false (a message names it already), afterwards
    // it only shows in the preview box.
    void P_ShowCurrentPicture(bool tell = true);
    void showProblem(int row);

    PicturePreview* APPnl = nullptr;
    QLabel* ATSLab = nullptr;
    PreviewLoader* loader_ = nullptr;
    QString previewPath_;
    bool tellFailure_ = true;
};
