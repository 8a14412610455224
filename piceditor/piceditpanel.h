#pragma once

#include "editor/editsave.h"
#include "piceditor/piceditormodel.h"
#include "toolkit/workpanel.h"

#include <QSet>

class EditList;
class FormBinder;
class QCheckBox;
class QComboBox;
class PicturePreview;
class PreviewLoader;
struct PreviewPicture;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The picture catalogue editor: the list of every picture, the form of the
// current one with its preview, search, batch entry, the list's popup menu,
// re-ordering and saving.
class PicEditPanel : public WorkPanel {
    Q_OBJECT
public:
    PicEditPanel(AppContext& context, QWidget* parent = nullptr);
    ~PicEditPanel() override;

    void enter() override;
    bool mayLeave() override;

private slots:
    void EPLstChange();
    void EPLstClick();
    void EPscChkClick(bool checked);
    void EPxhEdtChange(const QString& text);
    void EPmcEdtChange(const QString& text);
    void EPtmEdtChange(const QString& text);
    void EPsjEdtChange();
    void EPddEdtChange(const QString& text);
    void EPflEdtChange(const QString& text);
    void EPsmEdtChange();
    void EPSearchUpBtnClick();
    void EPSearchDownBtnClick();
    void EPmcCmbChange(int index);
    void EPflCmbChange(int index);
    void EPsjtyEdtChange();
    void EPInputtyBtnClick();
    void EPAllCheckedClick();
    void EPAllUnCheckedClick();
    void EPDelAllFileClick();
    void EPUnDelAllFileClick();
    void EPRestoreNowDataClick();
    void EPRestoreAllDataClick();
    void EPShortBtnClick();
    void EPSaveBtnClick();
    void EPExitBtnClick();

private:
    void buildForm();
    void buildSearchBar();
    void buildList();
    void buildBatchBox();
    void buildMenu();

    void load();
    SaveOutcome save();
    void leave();
    int currentRow() const;
    void makeCurrent(int row);
    void P_EPListPosition();
    void fillEdits(int row);
    void clearForm();
    void showPreview(int row);
    void previewLoaded(const QString& path, const PreviewPicture& picture);
    void previewFailed(const QString& path, const QString& reason);
    void tellUndecodable(const QByteArray& id, const QString& reason);
    void search(bool upward);
    void setAllTicks(bool on);
    void setAllMarks(bool on);

    PicEditorModel model_;
    FormBinder* form_ = nullptr;
    PreviewLoader* loader_ = nullptr;
    QString previewPath_;          // of the current row's picture
    QSet<QByteArray> undecodable_; // pictures already reported this visit
    QString memoText_;             // the memo's last text within its limit

    QLabel* ENowTSPnl = nullptr;
    QLabel* EListTSPnl = nullptr;
    QCheckBox* EPscChk = nullptr;
    QLineEdit* EPxhEdt = nullptr;
    QLineEdit* EPmcEdt = nullptr;
    QLineEdit* EPtmEdt = nullptr;
    QLineEdit* EPsjEdt = nullptr;
    QLineEdit* EPddEdt = nullptr;
    QLineEdit* EPflEdt = nullptr;
    QPlainTextEdit* EPsmEdt = nullptr;
    PicturePreview* EPPnl = nullptr;
    EditList* EPLst = nullptr;
    QComboBox* EPSearchMCCmb = nullptr;
    QComboBox* EPSearchKeyCmb = nullptr;
    QToolButton* EPSearchUpBtn = nullptr;
    QToolButton* EPSearchDownBtn = nullptr;
    QRadioButton* EPSelectMCBtn = nullptr;
    QRadioButton* EPSelectFLBtn = nullptr;
    QRadioButton* EPSelectSJBtn = nullptr;
    QRadioButton* EPSelectDDBtn = nullptr;
    QLineEdit* EPmctyEdt = nullptr;
    QComboBox* EPmcCmb = nullptr;
    QLineEdit* EPfltyEdt = nullptr;
    QComboBox* EPflCmb = nullptr;
    QLineEdit* EPsjtyEdt = nullptr;
    QLineEdit* EPddtyEdt = nullptr;
    QPushButton* EPInputtyBtn = nullptr;
    QPushButton* EPShortBtn = nullptr;
    QPushButton* EPSaveBtn = nullptr;
    QPushButton* EPExitBtn = nullptr;
    QMenu* EPMenu = nullptr;
};
