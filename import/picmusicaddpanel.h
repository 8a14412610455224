#pragma once

#include "toolkit/workpanel.h"

class MusicImportHalf;
class PictureImportHalf;

// The import workbench: picture files on the left, music files on the right, each
// listed, given default catalogue texts and saved into its library.
class PicMusicAddPanel : public WorkPanel {
    Q_OBJECT
public:
    PicMusicAddPanel(AppContext& context, QWidget* parent = nullptr);

    void enter() override;
    // With ticked files listed, asks whether to save them: the panel may be
    // left after "不保存", or after "保存" when every ticked file was saved.
    bool mayLeave() override;

private slots:
    void APMExitBtnClick();

private:
    PictureImportHalf* pictures_;
    MusicImportHalf* music_;
};
