#pragma once

#include "editor/editsession.h"
#include "musiceditor/tagfill.h"
#include "store/library.h"
#include "store/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <unordered_map>
#include <vector>

// One music item as the editor holds it: the marks and its catalogue record
// with texts trimmed on load.
struct TMusicEditRec : EditMarks {
    TMusicInfoRec info;

    // Whether a save writes the two alike; the order number is not saved.
    bool savedAlike(const TMusicEditRec& other) const {
        return sc == other.sc && info == other.info;
    }
};

// The music catalogue while the editor is open. Nothing here touches the disk
// except load() and save().
//
// A batch value longer than its field is cut in the record, and its cells show
// it whole until the row is written again.
class MusicEditorModel : public EditSession<TMusicEditRec> {
public:
    // The editor's fields: the list's columns after the tick, in order.
    static const std::vector<Field>& Fields();

    explicit MusicEditorModel(Library library);

    // Reads MusicInfo; the gauge runs to 3 n. Throws AppError when it cannot be
    // read. A partial record at the end is not one: a catalogue with no whole
    // record opens empty.
    void load(const Progress& progress = {}) override;
    int loadSteps() const override { return 3 * library_.music().count(); }
    void clear() override;

    QByteArray cell(int row, int field) const override;

    // Gives every ticked row the name, singer, year and style that the tags of its
    // library file hold, each field only while it holds its placeholder: what was
    // entered stays. Working-copy edits like any other. A missing, damaged or
    // untagged file changes nothing and is reported. The gauge runs to the
    // number of ticked rows.
    TagFillReport fillFromTags(const Progress& progress = {});

    // Stable re-order by number; the ticks stay on their row positions.
    void reorder(const Progress& progress = {}) override;

    // The question before saving; empty when nothing is deleted.
    QString saveQuestion() const override;
    // Writes the kept records as the new MusicInfo and removes the library files
    // of the marked items in one step through a save journal, as the picture
    // editor does; a file that a kept record still names stays. With no record
    // kept, MusicInfo is deleted. The error says whether the save stands.
    // Returns whether a record remains.
    bool save(const Progress& progress = {}) const override;

    // The library file of a row; throws AppError when its name is no plain file name.
    QString musicPath(int row) const;
    // How messages name the row: RowTitle with the name its list cell shows.
    QString rowTitle(int row) const;

private:
    // The uncut cells follow the rows: a cell written again shows what was
    // written, and a restored row also loses its tick.
    void written(int row, int field, const QByteArray& value) override;
    void batchWritten(int field, const QByteArray& value) override;
    void restored(int row) override;
    void renewed() override;
    qint64 cellKey(int row, int field) const;
    int nameField() const;
    // The field keeps what fits; the cell shows the whole value.
    void showUncut(int row, int field, const QByteArray& value);

    Library library_;
    // Cells that show a value longer than their field, by row and field: a
    // batch value, or such a value shortened in the form but still too long.
    std::unordered_map<qint64, QByteArray> uncut_;
};
