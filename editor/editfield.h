#pragma once

#include "store/catalogfields.h"
#include "store/choices.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QString>

// An editor's fields are described once, in its field table: one entry per
// column of its list, in the list's order. The list, the form, batch entry and
// the search all go by the table.

// What a field holds: the row's delete mark, its order number, a text of the
// record, or a cell the editor works out of the record itself.
enum class FieldKind { Mark, Order, Text, Own };

// The field's control in the form: an edit (a masked box where there is a
// mask), or a check box for the mark. Its caption stands before it; the
// form's grid gives the place of its column and row. No name: no control.
struct FieldForm {
    const char* name = nullptr;
    const char* caption = nullptr;
    int column = 0;
    int row = 0;
    int width = 0;
    // The most the edit takes: GBK bytes of a text (0: what its field holds),
    // characters of the order number.
    int bytes = 0;
    // A masked box: its mask, and how its text becomes the field's value.
    const char* mask = nullptr;
    QString (*normalise)(const QString& boxText) = nullptr;
    // The box shows the value as stored once the user changed it.
    bool refill = false;
    // The check box carries the caption itself, at its left.
    bool captionOnBox = false;
    const char* tip = nullptr;
};

// The field's line in the batch box: a radio button choosing it and the edit of
// the value, with a pick list when `choices` gives one (the entries it always
// offers; the values the catalogue holds follow). No radio: no batch entry.
struct FieldBatch {
    const char* radio = nullptr;
    const char* caption = nullptr;
    const char* edit = nullptr;
    int row = 0;
    const char* list = nullptr;
    ChoiceList (*choices)() = nullptr;
};

// The field's entries in the search drop-down: rows with it (only the mark has
// one) and rows without it: unmarked, or a text never entered.
struct FieldSearch {
    const char* with = nullptr;
    const char* without = nullptr;
};

// All of a field but its place in the record.
struct FieldLook {
    FieldKind kind = FieldKind::Text;
    // The list column: its title and width; a tip repeats a text its cell cuts;
    // a narrow font fits a long text of fixed length.
    const char* title = "";
    int width = 0;
    bool tip = true;
    bool narrowFont = false;
    FieldForm form = {};
    FieldBatch batch = {};
    FieldSearch search = {};
};

// One entry of an editor's field table. A Text field names its entry of the
// catalogue's table, whose placeholder is what a text emptied by the user
// becomes (a masked box's value is stored as it is, and the placeholder is its
// blank); an Own field gives its cell and tells when it counts as unentered.
template <class Record> struct EditField {
    const RecordField<Record>* field = nullptr;
    FieldLook look = {};
    QByteArray (*cell)(const Record&) = nullptr;
    bool (*unentered)(const Record&) = nullptr;
};
