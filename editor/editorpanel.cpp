/*
 * Builds an editor panel's list, form, batch box, popup menu and buttons from the catalogue's
 * field table, and runs its loading, batch entry, marking, saving and leaving. A subclass calls
 * the build methods; buildMenu uses list_, so buildList must come first. Each form control is
 * bound through FormBinder to the list's current row and reads and writes the catalogue, and
 * controls_ keeps it by field index so batch entry and marking can reach it. Catalogue work that
 * walks many rows runs inside the busy state, and afterwards the current row and the form are set
 * again.
 */
#include "editor/editorpanel.h"

#include "editor/formbinder.h"
#include "store/textfield.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/prompts.h"
#include "toolkit/tickedlist.h"
#include "toolkit/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace {

// A masked box's value as the field takes it.
QString maskedValue(const FieldLook& look, const QLineEdit* box) {
    // The field's normalise function turns the box's text, as MaskedBoxText gives it, into the
    // value that is stored.
    return look.form.normalise(MaskedBoxText(box));
}

QString blankOf(const EditCatalogue& catalogue, int field) {
    // A masked field's blank is its placeholder, decoded from GBK; any other field's blank is the
    // empty string.
    return catalogue.look(field).form.mask ? FromGbk(catalogue.placeholder(field)) : QString();
}

} // namespace

EditorPanel::EditorPanel(AppContext& context, EditCatalogue& catalogue, SaveTexts texts,
                         QWidget* parent)
    : WorkPanel(context, parent), catalogue_(catalogue), texts_(std::move(texts)) {
    // The catalogue is a member of the panel made after this: not used here.
    setMinimumSize(705, 377);
    // The panel takes its minimum size before the anchors are made, so Anchors records that size
    // as the base that later growth is measured from.
    resize(minimumSize());
    anchors_ = new Anchors(this, size());
    // The binder asks for the row through this lambda each time, so it always acts on whatever row
    // the list has current at that moment.
    form_ = new FormBinder([this] { return currentRow(); }, this);
}

TickedList* EditorPanel::buildList(const char* name, const QRect& where) {
    std::vector<ListColumn> columns;
    for (int field = 0; field < catalogue_.fieldCount(); ++field) {
        const FieldLook& look = catalogue_.look(field);
        // The cell is fetched from the catalogue for each row on demand, with the field index
        // captured per column.
        columns.push_back({look.title, look.width,
                           [this, field](int row) { return catalogue_.cell(row, field); }, look.tip,
                           look.narrowFont});
    }
    list_ = new TickedList(name, new TickedTable(catalogue_, std::move(columns), nullptr), this);
    list_->setGeometry(where);
    list_->widenColumnsPast(where.width());
    connect(list_, &TickedList::clickedAnywhere, this, &EditorPanel::listClicked);
    return list_;
}

void EditorPanel::buildForm(const FormGrid& grid) {
    // One slot per field, all null at first, so controls_ can be indexed by field; a field without
    // a form name keeps its null.
    controls_.assign(catalogue_.fieldCount(), nullptr);
    for (int field = 0; field < catalogue_.fieldCount(); ++field) {
        const FieldLook& look = catalogue_.look(field);
        const FieldForm& form = look.form;
        if (!form.name)
            continue;
        // Column 0 is the left column; any other value places the control in the right one.
        const int x = form.column == 0 ? grid.left : grid.right;
        const int y = grid.top + form.row * grid.rowHeight;
        const QString caption = QString::fromUtf8(form.caption);
        // The control starts captionWidth past the column's edge, the caption label filling that
        // gap, at a fixed height of 22.
        const QRect place(x + grid.captionWidth, y, form.width, 22);
        // Each column takes half the form's extra width.
        const double start = form.column == 0 ? 0 : grid.widen / 2;
        const Follow stays = Follow::Across(start, start);
        QWidget* control = nullptr;
        // A right-to-left check box shows its caption first and the box after it, so no separate
        // label is made.
        if (look.kind == FieldKind::Mark && form.captionOnBox) {
            auto* box = new QCheckBox(caption, this);
            box->setLayoutDirection(Qt::RightToLeft);
            box->setGeometry(x, y, form.width, 22);
            control = box;
        } else {
            anchors_->add(MakeLabel(this, caption, QRect(x, y, grid.captionWidth, 22)), stays);
            if (look.kind == FieldKind::Mark) {
                control = new QCheckBox(this);
                control->setGeometry(place);
            } else if (look.kind == FieldKind::Order) {
                auto* edit = new QLineEdit(this);
                edit->setGeometry(place);
                // The order number's edit takes only digits, the minus sign and the decimal point,
                // up to form.bytes.
                edit->setValidator(new GbkLimit(form.bytes, edit, QStringLiteral("-.0123456789")));
                control = edit;
            } else if (form.mask) {
                control = MakeMaskedBox(this, form.name, QString::fromUtf8(form.mask),
                                        blankOf(catalogue_, field), place, form.normalise,
                                        catalogue_.problem(field));
            } else {
                // A bytes value of 0 falls back to the catalogue's capacity for the field.
                control = MakeEdit(this, form.name, place,
                                   form.bytes ? form.bytes : catalogue_.capacity(field));
            }
        }
        control->setObjectName(QLatin1String(form.name));
        // Free text widens; numbers, dates and marks keep their size.
        const bool text =
            look.kind != FieldKind::Mark && look.kind != FieldKind::Order && !form.mask;
        anchors_->add(control, text ? Follow::Across(start, start + grid.widen / 2) : stays);
        if (form.tip)
            control->setToolTip(QString::fromUtf8(form.tip));
        bindField(field, control);
    }
}

void EditorPanel::bindField(int field, QWidget* control) {
    controls_[field] = control;
    const FieldLook& look = catalogue_.look(field);
    // Every check box in the form is bound to the row's delete mark.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        form_->bind(
            box, [this](int row) { return catalogue_.marked(row); },
            [this](int row, bool on) { catalogue_.setMark(row, on); });
        return;
    }
    // buildForm makes only check boxes and line edits, so every control that reaches this point is
    // a line edit.
    auto* edit = static_cast<QLineEdit*>(control);
    if (look.kind == FieldKind::Order) {
        form_->bind(
            edit, [this](int row) { return QString::number(catalogue_.orderNumber(row)); },
            [this, edit](int row, const QString& typed) {
                // A rejected order number leaves the row unchanged and shows a message; an
                // accepted one, when the order cell is shown as a decimal, rewrites the box with
                // the number the catalogue now holds, keeping the cursor.
                if (!catalogue_.editOrderNumber(row, ToGbk(typed)))
                    context_.prompts.message(QStringLiteral("\"%1\"不是有效的整数！").arg(typed));
                else if (catalogue_.orderShown() == OrderCell::Decimal)
                    ReplaceKeepingCursor(edit, QString::number(catalogue_.orderNumber(row)));
            });
        return;
    }
    // What the list shows: a value longer than its field shows whole in both.
    const auto show = [this, field](int row) {
        return FromGbk(catalogue_.cell(row, field));
    };
    if (look.form.mask) {
        form_->bind(
            edit, show,
            [this, field, edit](int row, const QString&) {
                const FieldLook& fieldLook = catalogue_.look(field);
                const QString value = maskedValue(fieldLook, edit);
                if (fieldLook.form.refill)
                    ReplaceKeepingCursor(edit, value);
                catalogue_.edit(row, field, ToGbk(value));
            },
            blankOf(catalogue_, field));
        return;
    }
    form_->bind(edit, show, [this, field](int row, const QString& typed) {
        catalogue_.edit(row, field, ToGbk(typed));
    });
}

QGroupBox* EditorPanel::buildBatchBox(const BatchLayout& layout) {
    auto* box = new QGroupBox(QString::fromUtf8(layout.title), this);
    box->setGeometry(layout.where);
    auto* anchors = new Anchors(box, box->size());
    // Only fields with a batch radio get a line; sorting by batch.row orders the lines by their
    // row, so rows 2, 0 and 1 come out in the order 0, 1, 2.
    for (int field = 0; field < catalogue_.fieldCount(); ++field)
        if (catalogue_.look(field).batch.radio)
            batch_.push_back({field, nullptr, nullptr, nullptr});
    std::sort(batch_.begin(), batch_.end(), [this](const BatchLine& a, const BatchLine& b) {
        return catalogue_.look(a.field).batch.row < catalogue_.look(b.field).batch.row;
    });
    auto lineOf = [&](const QRect& first, const FieldBatch& batch) {
        // A line's rectangle is the first line's moved down by row times rowHeight: row 2 with a
        // rowHeight of 30 lies 60 pixels lower.
        return first.translated(0, batch.row * layout.rowHeight);
    };
    for (BatchLine& line : batch_) {
        const FieldBatch& batch = catalogue_.look(line.field).batch;
        line.radio = new QRadioButton(QString::fromUtf8(batch.caption), box);
        line.radio->setObjectName(QLatin1String(batch.radio));
        line.radio->setGeometry(lineOf(layout.radio, batch));
    }
    // The radio buttons share the box as their parent, so Qt keeps them exclusive; the first line
    // starts as the chosen one.
    if (!batch_.empty())
        batch_.front().radio->setChecked(true);
    // A value's edit lies over the text area of its pick list: type a new value
    // or pick one the catalogue holds.
    for (BatchLine& line : batch_) {
        const FieldLook& look = catalogue_.look(line.field);
        const FieldBatch& batch = look.batch;
        // With a pick list the edit is 18 pixels narrower, leaving the combo's arrow uncovered.
        const QRect place = lineOf(layout.value, batch).adjusted(0, 0, batch.list ? -18 : 0, 0);
        if (look.form.mask) {
            QLineEdit* edit = MakeMaskedBox(box, batch.edit, QString::fromUtf8(look.form.mask),
                                            blankOf(catalogue_, line.field), place,
                                            look.form.normalise, catalogue_.problem(line.field));
            // The box is rewritten only when its text differs from the normalised value, so the
            // textChanged that the rewrite causes finds them equal and goes no further.
            connect(edit, &QLineEdit::textChanged, edit, [this, edit, field = line.field] {
                const QString value = maskedValue(catalogue_.look(field), edit);
                if (edit->displayText() != value)
                    ReplaceKeepingCursor(edit, value);
            });
            line.value = edit;
        } else if (layout.limited) {
            line.value = MakeEdit(box, batch.edit, place, catalogue_.capacity(line.field));
        } else {
            line.value = new QLineEdit(box);
            line.value->setObjectName(QLatin1String(batch.edit));
            line.value->setGeometry(place);
        }
        if (batch.list) {
            QComboBox* combo = MakeDropDown(box, batch.list, line.value, false);
            QLineEdit* edit = line.value;
            connect(combo, &QComboBox::activated, edit,
                    [combo, edit](int index) { ShowWhole(edit, combo->itemText(index)); });
            line.picks = combo;
            anchors->add(combo, kWider);
        }
        anchors->add(line.value, kWider);
    }
    batchButton_ = MakeButton(box, layout.button, QStringLiteral("确定"));
    batchButton_->setGeometry(
        layout.value.right() + 1 - 80,
        layout.value.top() + int(batch_.size()) * layout.rowHeight + layout.buttonGap, 80, 26);
    if (layout.buttonTip)
        batchButton_->setToolTip(QString::fromUtf8(layout.buttonTip));
    connect(batchButton_, &QPushButton::clicked, this, &EditorPanel::enterBatch);
    anchors->add(batchButton_, kToRight);
    return box;
}

QMenu* EditorPanel::buildMenu(const char* name, const std::vector<MenuItem>& items) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QLatin1String(name));
    for (const MenuItem& item : items) {
        if (!item.name) {
            menu->addSeparator();
            continue;
        }
        connect(MakeMenuItem(menu, item.name, QString::fromUtf8(item.caption)), &QAction::triggered,
                this, [this, action = item.action] { run(action); });
    }
    // The menu pops up at the clicked point, mapped from the list's viewport to screen
    // coordinates.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(list_->viewport()->mapToGlobal(at)); });
    return menu;
}

void EditorPanel::run(MenuAction action) {
    switch (action) {
    case MenuAction::TickAll:
    case MenuAction::UntickAll:
        setAllTicks(action == MenuAction::TickAll);
        break;
    case MenuAction::MarkAll:
    case MenuAction::UnmarkAll:
        setAllMarks(action == MenuAction::MarkAll);
        break;
    case MenuAction::RestoreCurrent:
        restoreCurrent();
        break;
    case MenuAction::RestoreAll:
        restoreAll();
        break;
    }
}

void EditorPanel::buildButtons(const char* saveName, const QString& caption, const QRect& saveAt,
                               const char* exitName, const QRect& exitAt) {
    saveButton_ = MakeButton(this, saveName, caption);
    saveButton_->setGeometry(saveAt);
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        // A save that leaves no records ends the editing; after any other outcome the panel stays.
        if (save() == SaveOutcome::Emptied)
            leave();
    });
    exitButton_ = MakeButton(this, exitName, QStringLiteral("返回主界面"));
    exitButton_->setGeometry(exitAt);
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        if (mayLeave())
            leave();
    });
}

int EditorPanel::currentRow() const {
    return list_->currentRow();
}

QList<QWidget*> EditorPanel::formControls() const {
    // Null slots for fields without a form control are skipped.
    QList<QWidget*> out;
    for (QWidget* control : controls_)
        if (control)
            out << control;
    return out;
}

QList<QWidget*> EditorPanel::batchControls() const {
    QList<QWidget*> out;
    for (const BatchLine& line : batch_) {
        out << line.radio << line.value;
        if (line.picks)
            out << line.picks;
    }
    out << batchButton_;
    return out;
}

void EditorPanel::enter() {
    load();
}

void EditorPanel::load() {
    {
        // The inner block ends the busy state before the first row is made current and the form is
        // filled.
        BusyScope busy(context_.busy, catalogue_.loadSteps());
        busy.run([&](const Progress& progress) { catalogue_.load(progress); });
        fillPickLists();
        loaded();
    }
    if (catalogue_.count() > 0)
        list_->makeCurrent(0);
    else
        clearForm();
}

void EditorPanel::fillPickLists() {
    for (const BatchLine& line : batch_)
        if (line.picks)
            FillChoices(line.picks, catalogue_.choices(line.field), -1);
}

void EditorPanel::fillForm(int row) {
    form_->fill(row);
}

void EditorPanel::clearForm() {
    form_->clear();
}

void EditorPanel::listClicked() {
    if (currentRow() < 0 && catalogue_.count() > 0)
        list_->makeCurrent(0);
}

void EditorPanel::enterBatch() {
    for (const BatchLine& line : batch_) {
        if (!line.radio->isChecked())
            continue;
        const FieldLook& look = catalogue_.look(line.field);
        // A masked value is first normalised as in the form; the catalogue returns the value as
        // stored, which is then decoded for display.
        const QString typed = look.form.mask ? maskedValue(look, line.value) : line.value->text();
        const QString value = FromGbk(catalogue_.batch(line.field, ToGbk(typed)));
        const int row = currentRow();
        // The form's edit is updated only when the current row is ticked, since only ticked rows
        // receive the value; the size check keeps the index inside controls_.
        if (auto* formEdit = qobject_cast<QLineEdit*>(
                line.field < int(controls_.size()) ? controls_[line.field] : nullptr);
            formEdit && row >= 0 && catalogue_.ticked(row))
            ShowWhole(formEdit, value);
        if (line.picks &&
            line.picks->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            // With an empty list currentIndex is -1 and addItem would make the new item current;
            // restoring the old index keeps the pick list's selection as it was.
            const int selected = line.picks->currentIndex();
            line.picks->addItem(value);
            line.picks->setCurrentIndex(selected);
        }
    }
}

void EditorPanel::resetBatch() {
    if (!batch_.empty())
        batch_.front().radio->setChecked(true);
    for (const BatchLine& line : batch_)
        ShowWhole(line.value, blankOf(catalogue_, line.field));
}

void EditorPanel::setAllTicks(bool on) {
    RunBusy(context_.busy, catalogue_.count(),
            [&](const Progress& progress) { catalogue_.setAllTicked(on, progress); });
}

void EditorPanel::setAllMarks(bool on) {
    BusyScope busy(context_.busy, catalogue_.count());
    busy.run([&](const Progress& progress) { catalogue_.setAllMarked(on, progress); });
    // The form's mark check box is set directly, since the form is not filled again here.
    for (QWidget* control : controls_)
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->setChecked(on);
}

void EditorPanel::restoreCurrent() {
    const int row = currentRow();
    if (row < 0)
        return;
    catalogue_.restore(row);
    // The form is filled again so it shows the restored values.
    fillForm(row);
}

void EditorPanel::reorderRows() {
    stopPlaying();
    {
        // The busy state's total is three steps per row.
        RunBusy(context_.busy, 3 * catalogue_.count(),
                [&](const Progress& progress) { catalogue_.reorder(progress); });
    }
    if (catalogue_.count() > 0) {
        list_->makeCurrent(0);
        list_->showCurrent();
    }
}

SaveOutcome EditorPanel::save() {
    stopPlaying();
    // The question when there is one (No cancels), then the save within the
    // busy state. An error is shown and nothing in the editor changes.
    const QString question = catalogue_.saveQuestion();
    if (!question.isEmpty() && !context_.prompts.confirm(question))
        return SaveOutcome::Cancelled;
    // The item the user was on stays current after the reload, wherever the
    // save moved it, while it is still there.
    const QByteArray item = catalogue_.itemOf(currentRow());
    bool remains = false;
    if (!RunGuarded(context_.prompts, [&] {
            RunBusy(context_.busy, catalogue_.count(),
                    [&](const Progress& progress) { remains = catalogue_.save(progress); });
        }))
        return SaveOutcome::Failed;
    if (!remains) {
        context_.prompts.message(texts_.emptied);
        return SaveOutcome::Emptied;
    }
    // Loaded again from what was written: an item whose files are gone can no
    // longer be unmarked or restored and written back.
    if (RunGuarded(context_.prompts, [this] { load(); })) {
        // Only rows past 0 are made current here: load() has already made row 0 current, which
        // also covers an item that is no longer found.
        if (const int row = catalogue_.rowOfItem(item); row > 0) {
            list_->makeCurrent(row);
            list_->showCurrent();
        }
        // The saved message appears only when the reload succeeded; the outcome is Kept either
        // way.
        context_.prompts.message(texts_.saved);
    }
    return SaveOutcome::Kept;
}

bool EditorPanel::mayLeave() {
    if (!catalogue_.modified())
        return true;
    switch (context_.prompts.askSave(QStringLiteral("编辑的内容还没有保存，要保存吗？"))) {
    case SaveChoice::Save: {
        const SaveOutcome outcome = save();
        // A save that is cancelled or fails keeps the panel open; one that kept records or emptied
        // the catalogue lets it be left.
        return outcome == SaveOutcome::Kept || outcome == SaveOutcome::Emptied;
    }
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void EditorPanel::leave() {
    stopPlaying();
    // The catalogue and the pick lists are emptied, so the next entry starts from a fresh load;
    // the subclass resets its own state in left() before finished is emitted.
    catalogue_.clear();
    for (const BatchLine& line : batch_)
        if (line.picks)
            line.picks->clear();
    left();
    emit finished();
}
