#pragma once

#include "import/importhalf.h"

class IndicatorShape;
class MusicPreview;
class QCheckBox;

// The right half of the import panel: music files, their preview and the
// catalogue texts every saved item gets.
class MusicImportHalf : public ImportHalf {
    Q_OBJECT
public:
    MusicImportHalf(AppContext& context, QWidget* parent);

    bool save() override;
    void reset() override;

private slots:
    void AMLstClick();

private:
    void LoadBtnClick() override;
    void readChoices() override;
    void currentPicked() override;
    void listClicked() override;
    void stopPlaying() override;

    SymbolButton* AMPlayBtn = nullptr;
    QCheckBox* AMNameFromFileChk = nullptr;
    IndicatorShape* AMPlayTSShape = nullptr;
    MusicPreview* preview_ = nullptr;
};
