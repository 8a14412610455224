#pragma once

#include "editor/editsession.h"
#include "musiceditor/tagfill.h"
#include "store/library.h"
#include "store/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <unordered_map>

// One music item as the editor holds it: its catalogue record with texts trimmed
// on load, the delete mark and the order number.
struct TMusicEditRec {
    std::uint8_t sc = 0; // delete mark: the item goes at the next save
    std::int32_t xh = 0; // order number; only re-ordering reads it
    TMusicInfoRec info;

    // Whether a save writes the two alike; the order number is not saved.
    bool savedAlike(const TMusicEditRec& other) const {
        return sc == other.sc && info == other.info;
    }
};

// The music catalogue while the editor is open. Nothing here touches the disk
// except load() and save().
class MusicEditorModel : public EditSession<TMusicEditRec> {
public:
    enum Column {
        ColTick,
        ColMark,
        ColOrder,
        ColName,
        ColType,
        ColSinger,
        ColStyle,
        ColYear,
        ColRegion,
        ColumnCount
    };
    // The text fields of the form; the year has its own edit.
    enum class Text { Name, Type, Singer, Style, Region };
    // The fields of batch entry, each with its pick list.
    enum class Batch { Type, Singer, Style, Region };
    using Progress = EditProgress;

    explicit MusicEditorModel(Library library);

    // Reads MusicInfo; the gauge runs to 3 n. Throws AppError when it cannot be
    // read. A partial record at the end is not one: a catalogue with no whole
    // record opens empty.
    void load(const Progress& progress = {});
    int loadSteps() const { return 3 * library_.music().count(); }
    void clear();

    // GBK text of a cell (not the tick column).
    QByteArray cell(int row, int column) const;

    // The user's typing: trimmed, "未输入" when empty, cut to the field's width.
    void editText(int row, Text field, const QByteArray& typed);
    void editYear(int row, const QByteArray& normalisedYear);

    // Gives the value (trimmed, "未输入" when empty) to every ticked row, cut to
    // the field's width; the rows' cells show it uncut until they are written
    // again. The value joins the field's pick list once, even with no row
    // ticked. Returns the value.
    QByteArray batch(Batch field, const QByteArray& typed);
    const QList<QByteArray>& choices(Batch field) const;

    // Gives every ticked row the name, singer, year and style that the tags of its
    // library file hold, each field only while it holds its placeholder: what was
    // entered stays. Working-copy edits like any other. A missing, damaged or
    // untagged file changes nothing and is reported. The gauge runs to the
    // number of ticked rows.
    TagFillReport fillFromTags(const Progress& progress = {});
    int tickedCount() const;

    // Restoring also clears the row's tick.
    void restore(int row);
    void restoreAll(const Progress& progress = {});
    // Stable re-order by number; the ticks stay on their row positions.
    void reorder(const Progress& progress = {});

    // The question before saving; empty when nothing is deleted.
    QString saveQuestion() const;
    // Writes the kept records as the new MusicInfo and removes the library files
    // of the marked items in one step through a save journal, as the picture
    // editor does; a file that a kept record still names stays. With no record
    // kept, MusicInfo is deleted. The error says whether the save stands.
    // Returns whether a record remains.
    bool save(const Progress& progress = {}) const;

    // The library file of a row; throws AppError when its name is no plain file name.
    QString musicPath(int row) const;

private:
    static int fieldColumn(Batch field);

    Library library_;
    PickList choices_[4];
    // Cells that show a batch value longer than their field, by row and column.
    std::unordered_map<qint64, QByteArray> uncut_;
};
