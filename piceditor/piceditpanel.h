#pragma once

#include "editor/editorpanel.h"
#include "piceditor/piceditormodel.h"

#include <QImage>
#include <QSet>
#include <QSize>

class PicturePreview;
class PreviewLoader;
struct PreviewPicture;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SymbolButton;

// The picture catalogue editor: the list of every picture, the form of the
// current one with its description and preview, search, batch entry, the list's
// popup menu, re-ordering and saving.
class PicEditPanel : public EditorPanel {
    Q_OBJECT
public:
    PicEditPanel(AppContext& context, QWidget* parent = nullptr);

private slots:
    void EPLstChange();
    void EPsmEdtChange();
    void EPSearchUpBtnClick();
    void EPSearchDownBtnClick();

private:
    void buildForm();
    void buildSearchBar();
    void buildList();

    void loaded() override;
    void fillForm(int row) override;
    void clearForm() override;
    void left() override;
    void restoreAll() override;

    void showPreview(int row);
    // The current picture decoded for the preview's size.
    void requestPreview();
    // The current picture turned a quarter further, in the preview at once.
    void turn(bool clockwise);
    // The loaded preview as the current row's turn shows it.
    void showTurned();
    void previewLoaded(const QString& path, const PreviewPicture& picture);
    void previewFailed(const QString& path, const QString& reason);
    void tellUndecodable(const QByteArray& id, const QString& reason);
    void search(bool upward);

    PicEditorModel model_;
    PreviewLoader* loader_ = nullptr;
    QString previewPath_;          // of the current row's picture
    QImage previewImage_;          // as loaded, upright by its mark; null before
    QSize previewSize_;            // its picture's own size, upright
    QSet<QByteArray> undecodable_; // pictures already reported this visit
    QSet<QByteArray> undescribed_; // unreadable descriptions reported this visit
    QString memoText_;             // the memo's last text within its limit
    QWidget* searchBar_ = nullptr;

    QLabel* ENowTSPnl = nullptr;
    QLabel* EListTSPnl = nullptr;
    QPlainTextEdit* EPsmEdt = nullptr;
    PicturePreview* EPPnl = nullptr;
    SymbolButton* EPTurnLeftBtn = nullptr;
    SymbolButton* EPTurnRightBtn = nullptr;
    QComboBox* EPSearchMCCmb = nullptr;
    QComboBox* EPSearchKeyCmb = nullptr;
    QToolButton* EPSearchUpBtn = nullptr;
    QToolButton* EPSearchDownBtn = nullptr;
    QPushButton* EPShortBtn = nullptr;
};
