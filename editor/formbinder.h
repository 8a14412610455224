#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;

// The current-record form of an editor: one entry per control, saying what it
// shows of a row and what the user's own change writes back. Filling the form
// writes nothing back: only typing and clicking by the user commit.
class FormBinder : public QObject {
    Q_OBJECT
public:
    using CurrentRow = std::function<int()>;
    FormBinder(CurrentRow currentRow, QObject* parent);

    void bind(QLineEdit* edit, std::function<QString(int row)> show,
              std::function<void(int row, const QString& typed)> commit);
    void bind(QCheckBox* box, std::function<bool(int row)> show,
              std::function<void(int row, bool on)> commit);

    // Shows the row in every bound control.
    void fill(int row);
    // Shows the row in one control only, as after a batch entry into it.
    void fill(QLineEdit* edit, int row);

private:
    struct Text {
        QLineEdit* edit;
        std::function<QString(int)> show;
    };
    struct Tick {
        QCheckBox* box;
        std::function<bool(int)> show;
    };
    CurrentRow currentRow_;
    std::vector<Text> texts_;
    std::vector<Tick> ticks_;
};
