#pragma once

#include "editor/editsession.h"
#include "toolkit/workpanel.h"

#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class Anchors;
class FormBinder;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TickedList;

// Where the form puts a field's control: its caption at the left edge of one of
// two columns, the control after the caption, rows one below another.
struct FormGrid {
    int left;
    int right;
    int captionWidth;
    int top;
    int rowHeight;
    // The share of the panel's extra width the form takes in a larger window:
    // its text boxes widen, the right column moving by half of it.
    double widen = 0;
};

// The batch box: a radio button per field, the value's edit after it, and the
// button that gives the value to the ticked rows below them. The first line's
// radio button and value edit are placed in the box; the others follow a row
// height lower each.
struct BatchLayout {
    const char* title;
    QRect where;
    QRect radio;
    QRect value;
    int rowHeight;
    int buttonGap; // between the last line and the button
    const char* button;
    const char* buttonTip = nullptr;
    // Whether a value takes no more than its field holds; otherwise a longer
    // value is cut when it is stored.
    bool limited = false;
};

// How a save ended: the user said No, it failed and changed nothing, or it
// wrote the catalogue with records left or with none.
enum class SaveOutcome { Cancelled, Failed, Kept, Emptied };

// What the two catalogue editors' panels share: the list, the form and the
// batch box, made from the catalogue's field table, and the flow of loading,
// ticking, marking, restoring, re-ordering, saving and leaving.
class EditorPanel : public WorkPanel {
    Q_OBJECT
public:
    void enter() override;
    // With unsaved changes, asks whether to save them: the panel may be left
    // after "不保存", or after "保存" when the save saved.
    bool mayLeave() override;

protected:
    // The messages after a save that kept records and after one that left none.
    struct SaveTexts {
        QString saved;
        QString emptied;
    };
    // What the list's popup menu offers.
    enum class MenuAction { TickAll, UntickAll, RestoreCurrent, RestoreAll, MarkAll, UnmarkAll };
    // An entry of the menu; one without a name is a separator.
    struct MenuItem {
        const char* name;
        const char* caption;
        MenuAction action;
    };

    EditorPanel(AppContext& context, EditCatalogue& catalogue, SaveTexts texts, QWidget* parent);

    TickedList* buildList(const char* name, const QRect& where);
    // Every field's control in the form, in the table's order, bound to the
    // current row.
    void buildForm(const FormGrid& grid);
    // Its value boxes widen with the box, its button keeps to the right.
    QGroupBox* buildBatchBox(const BatchLayout& layout);
    QMenu* buildMenu(const char* name, const std::vector<MenuItem>& items);
    // The save button, then the button that returns to the start panel.
    void buildButtons(const char* saveName, const QString& caption, const QRect& saveAt,
                      const char* exitName, const QRect& exitAt);

    int currentRow() const;
    // The form's controls in the table's order, and the batch box's line by
    // line with its button last.
    QList<QWidget*> formControls() const;
    QList<QWidget*> batchControls() const;

    // Reads the catalogue within the busy state and shows its first row.
    virtual void load();
    // Within the busy state of load(), once the catalogue is read.
    virtual void loaded() {}
    virtual void fillForm(int row);
    virtual void clearForm();
    // Stops whatever plays before the rows change under it.
    virtual void stopPlaying() {}
    // What leaving resets beside the catalogue and the pick lists.
    virtual void left() {}

    // A save asks its question, then saves within the busy state and loads again.
    SaveOutcome save();
    void leave();
    void setAllTicks(bool on);
    void setAllMarks(bool on);
    void restoreCurrent();
    // Every row back as it was loaded.
    virtual void restoreAll() = 0;
    void reorderRows();
    // The first batch line chosen, every value empty.
    void resetBatch();

    // The list's left click: with no row current, the first one becomes current.
    void listClicked();
    // The batch button: the chosen line's value to the ticked rows, to the form
    // when the current row is one of them, and into its pick list.
    void enterBatch();

    EditCatalogue& catalogue_;
    // Where the panel's controls go in a larger window.
    Anchors* anchors_ = nullptr;
    TickedList* list_ = nullptr;
    FormBinder* form_ = nullptr;
    QPushButton* batchButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;

private:
    void bindField(int field, QWidget* control);
    void run(MenuAction action);
    void fillPickLists();

    struct BatchLine {
        int field;
        QRadioButton* radio;
        QLineEdit* value;
        QComboBox* picks;
    };
    SaveTexts texts_;
    std::vector<QWidget*> controls_; // by field, null for a field not in the form
    std::vector<BatchLine> batch_;
};
