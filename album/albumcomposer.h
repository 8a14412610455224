#pragma once

#include "album/albumwriter.h"
#include "store/catalogfields.h"
#include "store/library.h"
#include "store/progress.h"
#include "store/records.h"
#include "store/tickedrows.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <string_view>
#include <vector>

// How completely the chosen album's pictures are catalogued: how many have each
// text field of PicInfo entered, as the field's table tells, and a description.
struct AlbumStats {
    QByteArray name; // trimmed
    int total = 0;
    // Per entry of PictureFields(), in its order.
    std::vector<int> entered = std::vector<int>(PictureFields().size());
    int described = 0;

    // The count of the field with that plain name.
    int enteredIn(std::string_view field) const;
};

// The album composer's state without its widgets: the two catalogues as read on
// entry, the album list, the chosen album with its statistics, the browsing
// position among its pictures, and the music ticks.
class AlbumComposer {
public:
    explicit AlbumComposer(const Library& library) : library_(library) {}

    // The entry's gauge maximum from the catalogue sizes: two steps per record.
    int entryMaximum() const;
    // Reads both catalogues, lists the albums and chooses the first one. Throws
    // AppError when a catalogue cannot be read or PicInfo holds no whole record.
    void load(const Progress& progress = {});
    void clear();

    const std::vector<TPicInfoRec>& pictures() const { return pictures_; }
    const std::vector<TMusicInfoRec>& music() const { return music_; }
    bool hasMusicCatalogue() const { return musicCatalogue_; }

    // Distinct album names as stored, in order of first appearance.
    const QList<QByteArray>& albums() const { return albums_; }
    // Chooses an album and moves to its first picture.
    void choose(int albumIndex);
    const AlbumStats& stats() const { return stats_; }

    // The shown picture: its record (0-based) or -1, and its 1-based ordinal.
    int shown() const { return previewIndex_ - 1; }
    int ordinal() const { return ordinal_; }
    bool canPrevious() const { return ordinal_ > 1; }
    bool canNext() const { return ordinal_ < stats_.total; }
    // Browsing stops at both ends; each returns whether it moved.
    bool next();
    bool previous();

    // The music rows with their ticks, every row ticked on entry.
    TickedRows& musicTicks() { return musicTicks_; }
    bool ticked(int row) const { return musicTicks_.ticked(row); }
    int tickedCount() const { return musicTicks_.tickedCount(); }
    void setTicked(int row, bool on) { musicTicks_.setTicked(row, on); }
    void setAllTicked(bool on) { musicTicks_.setAllTicked(on); }

    // `video`: the frame size of the album's video; empty for none.
    AlbumOrder order(AlbumType type, const QString& outputFolder, QSize video = {}) const;

private:
    bool inChosenAlbum(int record) const;

    const Library& library_;
    std::vector<TPicInfoRec> pictures_;
    std::vector<TMusicInfoRec> music_;
    bool musicCatalogue_ = false;
    QList<QByteArray> albums_;
    QByteArray album_; // as listed
    AlbumStats stats_;
    int previewIndex_ = 0; // 1-based record of the shown picture; 0 = none yet
    int ordinal_ = 0;
    TickedRows musicTicks_;
};
