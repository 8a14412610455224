#pragma once

#include "editor/editsession.h"
#include "store/library.h"
#include "store/records.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// One picture as the editor holds it: the marks, its catalogue record with
// texts trimmed on load, the user's description, and how far the user turned it.
struct TPicEditRec : EditMarks {
    TPicInfoRec info;
    // GBK with CR LF line breaks; none while it is the one in its file, which
    // the model reads only when it is first needed.
    std::optional<QByteArray> desc;
    std::uint8_t turn = 0; // quarter turns clockwise from how it is shown, 0 to 3

    // Whether a save writes the two alike; the order number is not saved.
    bool savedAlike(const TPicEditRec& other) const {
        return sc == other.sc && info == other.info && desc == other.desc && turn == other.turn;
    }
};

// The picture catalogue while the editor is open. Nothing here touches the disk
// except load() and save().
class PicEditorModel : public EditSession<TPicEditRec> {
public:
    // The editor's fields: the list's columns after the tick, in order.
    static const std::vector<Field>& Fields();

    explicit PicEditorModel(Library library);

    // Reads PicInfo; the description files it points to are read when first
    // needed. Throws AppError when PicInfo cannot be read. The gauge runs to 3 n
    // and n more for each pick list.
    void load(const Progress& progress = {}) override;
    int loadSteps() const override;
    void clear() override;

    // The row's description: the user's, or the one in its file, read now if it
    // has not been. A file that cannot be read gives an empty description, and
    // descriptionProblem() says why.
    const QByteArray& workDesc(int row) const;
    // Why the row's file holds no description that could be read; empty when
    // it could, or when the picture had none.
    QString descriptionProblem(int row) const;
    // The pictures whose description files were found unreadable so far, in
    // the order they were read.
    const QList<QByteArray>& unreadableDescriptions() const { return unreadable_; }
    // The user's typing in the description's box; blanks at its end are dropped.
    void editDescription(int row, const QByteArray& typed);

    // The user turns the picture as it is shown, a quarter clockwise or
    // anticlockwise. Only the working copy turns; the save writes the stored
    // picture and its thumbnail turned.
    void turn(int row, bool clockwise);
    int turned(int row) const { return work(row).turn; }

    // The search drop-down's entries: every picture, the ticks, then what the
    // fields offer.
    std::vector<SearchCondition> searchConditions() const;
    // The nearest row above or below `from` meeting the condition within the album
    // filter (entry of searchAlbums(), 0 = every album); -1 when none.
    int search(int from, bool upward, int albumEntry, const SearchCondition& condition) const;
    const QList<QByteArray>& searchAlbums() const { return searchAlbums_; }

    // By album, category and order number; the ticks are cleared.
    void reorder(const Progress& progress = {}) override;

    QString saveQuestion() const override;
    // Writes the working copy to the library in one step: the descriptions the
    // user changed, the turned pictures' stored files and thumbnails (TurnJpeg)
    // and PicInfo are staged, and one journal puts them in place and deletes
    // what the save drops, so a save interrupted at any moment leaves the
    // library wholly as before or, once the journal is committed, wholly as
    // after. A description the user left alone stays as its file holds it, read
    // or not; a kept picture's missing description file is written empty. A
    // turned picture that cannot be read stops the save before anything is
    // written. Once the save stands, the digests' cache keeps each turned
    // picture known by the file it was made from. A file that a kept record
    // still names is never deleted. Memory is not changed; on success the
    // caller reloads. Returns false when no picture remains. The error says
    // whether the save stands.
    bool save(const Progress& progress = {}) const override;

    // 46-byte key of re-ordering: album and category right-aligned in 20 bytes,
    // order number zero-padded to 6 characters.
    static QByteArray SortKey(const TPicEditRec& rec);

private:
    struct StoredDescription {
        QByteArray text;
        QString problem; // why it could not be read
    };
    // The description in the row's file as loaded, read on first need.
    const StoredDescription& stored(int row) const;

    Library library_;
    QList<QByteArray> searchAlbums_;
    // By picture id: two records naming one picture share its file.
    mutable std::unordered_map<QByteArray, StoredDescription> descriptions_;
    mutable QList<QByteArray> unreadable_;
};
