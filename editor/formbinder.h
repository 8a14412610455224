#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;

// The current-record form of an editor: one entry per control, saying what it
// shows of a row and what the user's own change writes back. Filling the form
// writes nothing back: only typing and clicking by the user commit, and only
// while a row is current, which the commit is handed. An edit shows its text
// whole, past its typing limit too, so that a keystroke commits no more change
// than the user made.
class FormBinder : public QObject {
    Q_OBJECT
public:
    using CurrentRow = std::function<int()>;
    FormBinder(CurrentRow currentRow, QObject* parent);

    // `blank` is what the edit shows while no row is.
    void bind(QLineEdit* edit, std::function<QString(int row)> show,
              std::function<void(int row, const QString& typed)> commit, const QString& blank = {});
    void bind(QCheckBox* box, std::function<bool(int row)> show,
              std::function<void(int row, bool on)> commit);

    // Shows the row in every bound control.
    void fill(int row);
    // Shows no row.
    void clear();

private:
    struct Text {
        QLineEdit* edit;
        std::function<QString(int)> show;
        QString blank;
    };
    struct Tick {
        QCheckBox* box;
        std::function<bool(int)> show;
    };
    CurrentRow currentRow_;
    std::vector<Text> texts_;
    std::vector<Tick> ticks_;
};
