#pragma once

#include "editor/editorpanel.h"
#include "musiceditor/musiceditormodel.h"
#include "musiceditor/tracklengths.h"

class IndicatorShape;
class MusicPreview;
class QLabel;
class QPushButton;
class SymbolButton;

// The music catalogue editor: the list of every item, the form of the current
// one, batch entry, the list's popup menu, the preview, re-ordering by number
// and saving.
class MusicEditPanel : public EditorPanel {
    Q_OBJECT
public:
    MusicEditPanel(AppContext& context, QWidget* parent = nullptr);

    void enter() override;

private slots:
    void EMLstChange();
    void EMFillFromTagsClick();

private:
    void buildList();

    void loaded() override;
    void fillForm(int row) override;
    void clearForm() override;
    void stopPlaying() override;
    void left() override;
    void restoreAll() override;
    QString currentMusicFile();
    // The error box's words for a row that cannot be played.
    QString unplayable(int row, const QString& reason) const;

    MusicEditorModel model_;
    TrackLengths lengths_;
    MusicPreview* preview_ = nullptr;

    QLabel* EMNowTSPnl = nullptr;
    QLabel* EMListTSPnl = nullptr;
    IndicatorShape* EMPlayTSShape = nullptr;
    SymbolButton* EMPlayBtn = nullptr;
    SymbolButton* EMPrevBtn = nullptr;
    SymbolButton* EMNextBtn = nullptr;
    QPushButton* EMShortBtn = nullptr;
};
