#pragma once

#include "toolkit/workpanel.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class AppError;
class BusyScope;
class ImportList;
class QAction;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class SymbolButton;
struct ImportOutcome;

// What the two halves of the import panel share: the check list of files with
// its caption bar, up and down buttons and popup menu, the load and save buttons,
// and the rules that keep list, view and buttons in step. A half lays out its
// controls in its own coordinates.
class ImportHalf : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        const char* prefix; // "AP" or "AM", the object names' first letters
        QString kind;       // "图片" or "音乐", as the captions and the menu say it
        QRect list;         // the caption bar lies above it
        QRect loadButton, saveButton;
        QString loadText, saveText;
    };

    ImportHalf(AppContext& context, const Layout& layout, QWidget* parent);

    ImportList* list() const { return list_; }
    QListView* view() const { return view_; }
    QPushButton* loadButton() const { return loadButton_; }
    QPushButton* saveButton() const { return saveButton_; }

protected:
    // What listing learns of a file that can be used.
    struct Probed {
        QString taken;  // the day a photo was taken, or nothing
        QString damage; // why the file seems not whole, or nothing
    };
    // Lists the chosen files and probes each new one: `probe` throws AppError for
    // a file that cannot be used. An unusable entry is marked with the reason
    // that `reason` gives for the error, one that seems not whole with its
    // damage. Returns one message naming every such file, or nothing.
    QString loadPaths(const QStringList& paths, const std::function<Probed(const QString&)>& probe,
                      const std::function<QString(const AppError&)>& reason, BusyScope& busy);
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

    AppContext& context_;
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
    bool syncing_ = false;
    QString kind_;
};

// The user's reason first, then the technical one. A file refused for a common
// cause (not a picture, cut short…) already tells it so: its reason stands as it
// is; for any other error a general sentence leads and the error's text follows.
QString PictureProblem(const AppError& error);
QString MusicProblem(const AppError& error);
