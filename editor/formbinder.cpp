/*
 * Ties the controls of a record form to rows. fill() and clear() push values into the bound edits
 * and boxes. The user's own typing and clicking hand the current row to each control's commit
 * callback.
 */
#include "editor/formbinder.h"

#include "toolkit/widgets.h"

#include <QCheckBox>
#include <QLineEdit>

FormBinder::FormBinder(CurrentRow currentRow, QObject* parent)
    : QObject(parent), currentRow_(std::move(currentRow)) {}

void FormBinder::bind(QLineEdit* edit, std::function<QString(int row)> show,
                      std::function<void(int row, const QString& typed)> commit,
                      const QString& blank) {
    texts_.push_back({edit, std::move(show), blank});
    // textEdited and clicked fire only on user action, not on setText or setChecked, so fill() and
    // clear() commit nothing. `commit` is captured by value because the lambda outlives the call.
    connect(edit, &QLineEdit::textEdited, this, [this, commit](const QString& typed) {
        // The row is asked for at signal time. A negative row means none is current, and the
        // change is dropped.
        const int row = currentRow_();
        if (row >= 0)
            commit(row, typed);
    });
}

void FormBinder::bind(QCheckBox* box, std::function<bool(int row)> show,
                      std::function<void(int row, bool on)> commit) {
    ticks_.push_back({box, std::move(show)});
    connect(box, &QCheckBox::clicked, this, [this, commit](bool on) {
        const int row = currentRow_();
        if (row >= 0)
            commit(row, on);
    });
}

void FormBinder::fill(int row) {
    for (const Text& t : texts_)
        ShowWhole(t.edit, t.show(row));
    for (const Tick& t : ticks_)
        t.box->setChecked(t.show(row));
}

void FormBinder::clear() {
    for (const Text& t : texts_)
        ShowWhole(t.edit, t.blank);
    for (const Tick& t : ticks_)
        t.box->setChecked(false);
}
