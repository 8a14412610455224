#pragma once

#include "store/albumrecords.h"
#include "store/records.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

// A text of a record, a TextField member of any size, and the size.
template <class Record> class RecordText {
public:
    // Written out: a defaulted one trips GCC 12 where a table leaves it out.
    RecordText() {}
    template <int N>
    RecordText(TextField<N> Record::*member)
        : capacity_(N), get_([member](const Record& r) { return (r.*member).text(); }),
          set_([member](Record& r, const QByteArray& value) { (r.*member).set(value); }) {}

    explicit operator bool() const { return capacity_ > 0; }
    int capacity() const { return capacity_; }
    QByteArray get(const Record& record) const { return get_(record); }
    void set(Record& record, const QByteArray& value) const { set_(record, value); }

private:
    int capacity_ = 0;
    std::function<QByteArray(const Record&)> get_;
    std::function<void(Record&, const QByteArray&)> set_;
};

// A text field of a record with its plain name and what it holds while nobody
// entered it: all an editor needs of it beside its controls.
template <class Record> struct RecordField {
    RecordText<Record> text;
    const char* name = "";
    QByteArray (*placeholder)() = nullptr;
    // Why a value cannot go into the field (a date no calendar has), or
    // nothing; none: every value can.
    QString (*problem)(const QString& value) = nullptr;

    QString problemOf(const QString& value) const { return problem ? problem(value) : QString(); }

    // A trimmed text counts as entered unless it is the placeholder; an empty
    // text counts as entered.
    bool entered(const QByteArray& trimmed) const { return trimmed != placeholder(); }
    bool entered(const Record& record) const { return entered(TrimText(text.get(record))); }
};

// What a text field of a catalogue is, whatever shows it: the field of the
// catalogue's record, its member in an album's index record, and the key the
// web album gives it. Every place that goes through a catalogue's fields goes
// by its table, so a field's rules are written once.
template <class Record, class AlbumRecord> struct CatalogueField {
    RecordField<Record> field;
    // None: an album's index does not hold the field.
    RecordText<AlbumRecord> inAlbum = {};
    // None: the web album leaves the field out.
    const char* key = nullptr;

    const char* name() const { return field.name; }
};

using PictureField = CatalogueField<TPicInfoRec, TAlbumPicRec>;
using MusicField = CatalogueField<TMusicInfoRec, TAlbumMusicRec>;

// The text fields of PicInfo and of MusicInfo, in their records' order.
const std::vector<PictureField>& PictureFields();
const std::vector<MusicField>& MusicFields();

// The entry of a table with that plain name; a name no entry has is a fault of
// the program and ends it.
template <class Field>
const Field& FieldNamed(const std::vector<Field>& fields, std::string_view name) {
    for (const Field& field : fields)
        if (name == field.name())
            return field;
    std::abort();
}
