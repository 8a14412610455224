#pragma once

#include "editor/editsave.h"
#include "musiceditor/musiceditormodel.h"
#include "toolkit/workpanel.h"

class EditList;
class FormBinder;
class IndicatorShape;
class MusicPreview;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class SymbolButton;

// The music catalogue editor: the list of every item, the form of the current
// one, batch entry, the list's popup menu, the preview, re-ordering by number
// and saving.
class MusicEditPanel : public WorkPanel {
    Q_OBJECT
public:
    MusicEditPanel(AppContext& context, QWidget* parent = nullptr);
    ~MusicEditPanel() override;

    void enter() override;
    bool mayLeave() override;

private slots:
    void EMLstChange();
    void EMLstClick();
    void EMscChkClick(bool checked);
    void EMxhEdtChange(const QString& text);
    void EMsjEdtChange();
    void EMInputtyBtnClick();
    void EMDelAllFileClick();
    void EMUnDelAllFileClick();
    void EMRestoreAllDataClick();
    void EMRestoreNowDataClick();
    void EMAllCheckedClick();
    void EMAllUnCheckedClick();
    void EMFillFromTagsClick();
    void EMShortBtnClick();
    void EMSaveBtnClick();
    void EMExitBtnClick();
    void EMPrevBtnClick();
    void EMNextBtnClick();

private:
    void buildForm();
    void buildBatchBox();
    void buildList();
    void buildMenu();

    void load();
    SaveOutcome save();
    void leave();
    int currentRow() const;
    void P_EMListPosition();
    void fillForm(int row);
    void clearForm();
    void refillChoices();
    void setAllMarks(bool on);
    void setAllTicks(bool on);
    QString currentMusicFile();

    MusicEditorModel model_;
    FormBinder* form_ = nullptr;
    MusicPreview* preview_ = nullptr;

    QLabel* EMNowTSPnl = nullptr;
    QLabel* EMListTSPnl = nullptr;
    QCheckBox* EMscChk = nullptr;
    QLineEdit* EMxhEdt = nullptr;
    QLineEdit* EMmcEdt = nullptr;
    QLineEdit* EMflEdt = nullptr;
    QLineEdit* EMycEdt = nullptr;
    QLineEdit* EMfgEdt = nullptr;
    QLineEdit* EMsjEdt = nullptr;
    QLineEdit* EMlyEdt = nullptr;
    EditList* EMLst = nullptr;
    QRadioButton* EMSelectFLBtn = nullptr;
    QRadioButton* EMSelectYCBtn = nullptr;
    QRadioButton* EMSelectFGBtn = nullptr;
    QRadioButton* EMSelectLYBtn = nullptr;
    QComboBox* EMflCmb = nullptr;
    QComboBox* EMycCmb = nullptr;
    QComboBox* EMfgCmb = nullptr;
    QComboBox* EMlyCmb = nullptr;
    QLineEdit* EMfltyEdt = nullptr;
    QLineEdit* EMyctyEdt = nullptr;
    QLineEdit* EMfgtyEdt = nullptr;
    QLineEdit* EMlytyEdt = nullptr;
    QPushButton* EMInputtyBtn = nullptr;
    IndicatorShape* EMPlayTSShape = nullptr;
    SymbolButton* EMPlayBtn = nullptr;
    SymbolButton* EMPrevBtn = nullptr;
    SymbolButton* EMNextBtn = nullptr;
    QPushButton* EMShortBtn = nullptr;
    QPushButton* EMSaveBtn = nullptr;
    QPushButton* EMExitBtn = nullptr;
    QMenu* EMMenu = nullptr;
};
