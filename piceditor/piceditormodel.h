#pragma once

#include "editor/editsession.h"
#include "store/library.h"
#include "store/records.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One picture as the editor holds it: its catalogue record with texts trimmed on
// load, its description, the delete mark and the order number.
struct TPicEditRec {
    std::uint8_t sc = 0; // delete mark: the picture goes at the next save
    std::int32_t xh = 0; // order number; only re-ordering reads it
    TPicInfoRec info;
    QByteArray desc; // GBK, as in its file

    // Whether a save writes the two alike; the order number is not saved.
    bool savedAlike(const TPicEditRec& other) const {
        return sc == other.sc && info == other.info && desc == other.desc;
    }
};

// The picture catalogue while the editor is open. Nothing here touches the disk
// except load() and save().
class PicEditorModel : public EditSession<TPicEditRec> {
public:
    enum Column {
        ColTick,
        ColMark,
        ColOrder,
        ColAlbum,
        ColTitle,
        ColDate,
        ColPlace,
        ColCategory,
        ColDesc,
        ColumnCount
    };
    enum class TextKind { Album, Title, Place, Category };
    enum class BatchField { Album, Category, Date, Place };
    enum Condition {
        AllPictures,
        Ticked,
        Unticked,
        Marked,
        Unmarked,
        NoTitle,
        NoDate,
        NoPlace,
        NoCategory,
        NoDescription
    };
    // Progress of load() and reorder(): position within a maximum of 5 n and 3 n.
    using Progress = EditProgress;

    explicit PicEditorModel(Library library);

    // Reads PicInfo and the description files it points to. Throws AppError when
    // PicInfo cannot be read. A description that cannot be read loads as empty;
    // unreadableDescriptions() then names the pictures.
    void load(const Progress& progress = {});
    int loadSteps() const { return 5 * library_.pictures().count(); }
    void clear();
    const QList<QByteArray>& unreadableDescriptions() const { return unreadable_; }

    const QByteArray& workDesc(int row) const { return work(row).desc; }
    const QByteArray& loadedDesc(int row) const { return loaded(row).desc; }

    // GBK text of a cell (not the tick column).
    QByteArray cell(int row, int column) const;

    // The user's typing in the form.
    void editText(int row, TextKind kind, const QByteArray& typed);
    void editDate(int row, const QByteArray& normalisedDate);
    void editDescription(int row, const QByteArray& typed);

    // The nearest row above or below `from` meeting the condition within the album
    // filter (entry of searchAlbums(), 0 = every album); -1 when none.
    int search(int from, bool upward, int albumEntry, int condition) const;
    // Gives the value to every ticked row and returns what was stored. A new album
    // or category joins its pick list even when no row is ticked.
    QByteArray batch(BatchField field, const QByteArray& typed);

    void reorder(const Progress& progress = {});

    const QList<QByteArray>& searchAlbums() const { return searchAlbums_; }
    const QList<QByteArray>& albums() const { return albums_.items(); }
    const QList<QByteArray>& categories() const { return categories_.items(); }

    QString saveQuestion() const;
    // Writes the working copy to the library in one step: the kept pictures'
    // descriptions and PicInfo are staged, and one journal puts them in place and
    // deletes what the save drops, so a save interrupted at any moment leaves the
    // library wholly as before or, once the journal is committed, wholly as
    // after. A file that a kept record still names is never deleted. Memory is
    // not changed; on success the caller reloads. Returns false when no picture
    // remains. The error says whether the save stands.
    bool save(const Progress& progress = {}) const;

    // 46-byte key of re-ordering: album and category right-aligned in 20 bytes,
    // order number zero-padded to 6 characters.
    static QByteArray SortKey(const TPicEditRec& rec);

private:
    bool qualifies(int row, int condition) const;

    Library library_;
    QList<QByteArray> searchAlbums_;
    PickList albums_, categories_;
    QList<QByteArray> unreadable_;
};
