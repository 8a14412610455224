#pragma once

#include "import/halflayout.h"
#include "import/importsave.h"
#include "store/catalogfields.h"
#include "toolkit/workpanel.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class Anchors;
class AppError;
class BusyScope;
class ImportList;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class SymbolButton;

// What the two halves of the import panel share: the check list of files with
// its caption bar, up and down buttons and popup menu, the load and save buttons,
// the default box made from the half's table, and the rules that keep list,
// view and buttons in step. A half lays out its controls in its own coordinates.
class ImportHalf : public QWidget {
    Q_OBJECT
public:
    ImportHalf(AppContext& context, const HalfLayout& layout, QWidget* parent);

    // Fresh pick lists from the catalogue and an empty list.
    void enter();
    // Everything back as on entry, the switches off and the pick lists emptied.
    virtual void reset();

    // Whether a save would store anything: an entry is listed and ticked.
    bool hasTicked() const;
    // Stores the ticked entries as the save button does, with its messages;
    // returns whether every one of them was stored.
    virtual bool save() = 0;

    ImportList* list() const { return list_; }
    QListView* view() const { return view_; }
    QPushButton* loadButton() const { return loadButton_; }
    QPushButton* saveButton() const { return saveButton_; }

private slots:
    // The load button: a half's own.
    virtual void LoadBtnClick() = 0;
    void SaveBtnClick();
    void FileUpBtnClick();
    void FileDownBtnClick();
    void AllCheckedClick();
    void AllUnCheckedClick();
    void DelNowFileClick();
    void DelAllFileClick();

protected:
    // The default box: a line per entry of the layout's table, each with the
    // blank of its field in `fields`, the catalogue's field table.
    template <class Field> void buildDefaults(const std::vector<Field>& fields) {
        for (const DefaultField& entry : layout_.defaults) {
            const auto& field = FieldNamed(fields, entry.field).field;
            addDefault(entry, entry.mask ? FromGbk(field.placeholder()) : QString(), field.problem);
        }
    }
    // Each pick list: its fixed entries, then its field's values in `records`.
    template <class Field, class Record>
    void fillPickLists(const std::vector<Field>& fields, const std::vector<Record>& records) {
        for (const DefaultLine& line : defaults_) {
            if (!line.picks)
                continue;
            const auto& text = FieldNamed(fields, line.entry->field).field.text;
            ChoiceList choices = line.entry->choices();
            for (const Record& record : records)
                choices.add(text.get(record));
            showChoices(line.picks, choices);
        }
    }
    // The default texts as the box holds them.
    ImportDefaults defaultTexts() const;
    // Every box blank; `all`: every switch off and every pick list emptied too,
    // else only the switches the table turns off with the list.
    void clearDefaults(bool all);
    // Tab walks the half as it reads: the list, `listControls`, the default
    // box, then load and save.
    void orderTabs(const QList<QWidget*>& listControls);
    // An empty list, its buttons disabled, the default boxes blank.
    void emptyList();

    // What listing learns of a file that can be used.
    struct Probed {
        QString taken;  // the day a photo was taken, or nothing
        QString damage; // why the file seems not whole, or nothing
    };
    // Lists the chosen files and probes each new one on `threads` workers (0: one
    // per core): `probe` throws AppError for a file that cannot be used. An unusable entry is
    // marked with the reason that `reason` gives for the error, one that seems not whole with its
    // damage. Returns one message naming every such file, or nothing.
    QString loadPaths(const QStringList& paths, const std::function<Probed(const QString&)>& probe,
                      const std::function<QString(const AppError&)>& reason, int threads,
                      BusyScope& busy);
    // The entries a save left, with `current` current (-1: none).
    void showLeft(const ImportOutcome& outcome, int current);
    void syncView();
    void setActive(bool active);
    void showCount();
    // An empty list, the list's buttons disabled and the caption saying so.
    void showEmpty();
    // Removes the current entry; returns whether one was removed.
    bool removeCurrentEntry();
    void clearList();
    // The pictures saved with parts of their data missing, after a blank line.
    static QString damagedNote(const ImportOutcome& outcome);
    static QString failureMessage(const QString& head, const ImportOutcome& outcome);
    // A save that stopped on its catalogue: what was saved has left the list.
    static QString stoppedMessage(const ImportOutcome& outcome);

    // The view's current entry changed by a click or a key.
    virtual void currentPicked() {}
    // A left click anywhere in the list, on an entry or beside them.
    virtual void listClicked() {}
    // Fills the pick lists (fillPickLists) from the half's catalogue.
    virtual void readChoices() = 0;
    // Before entries leave the list.
    virtual void stopPlaying() {}
    // What the half shows beside the list once it is empty.
    virtual void listEmptied() {}

    AppContext& context_;
    // Where the half's controls go in a larger window.
    Anchors* anchors_;
    ImportList* list_;
    QListView* view_;
    QLabel* caption_;
    SymbolButton* upButton_;
    SymbolButton* downButton_;
    QPushButton* loadButton_;
    QPushButton* saveButton_;
    QMenu* menu_;
    QAction* allTicked_;
    QAction* allUnticked_;
    QAction* removeCurrent_;
    QAction* removeAll_;
    QList<QWidget*> listButtons_; // enabled with the list: up, down, save, a half's own

private:
    struct DefaultLine {
        const DefaultField* entry;
        QString blank;
        QCheckBox* on;
        QLineEdit* edit;
        QComboBox* picks;
    };
    // `problem`: why the field cannot take a value, as its table says.
    void addDefault(const DefaultField& entry, const QString& blank,
                    QString (*problem)(const QString& value));
    static void showChoices(QComboBox* picks, const ChoiceList& choices);

    const HalfLayout& layout_;
    std::vector<DefaultLine> defaults_;
    bool syncing_ = false;
    QString kind_;
};

// The user's reason first, then the technical one. A file refused for a common
// cause (not a picture, cut short…) already tells it so: its reason stands as it
// is; for any other error a general sentence leads and the error's text follows.
QString PictureProblem(const AppError& error);
QString MusicProblem(const AppError& error);
