#pragma once

#include "album/albumwriter.h"
#include "store/library.h"
#include "store/records.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <functional>
#include <vector>

// How completely the chosen album's pictures are catalogued: a text counts as
// entered unless it is the placeholder (an empty text counts as entered).
struct AlbumStats {
    QByteArray name; // trimmed
    int total = 0;
    int titled = 0;
    int categorised = 0;
    int dated = 0;
    int placed = 0;
    int described = 0;
};

// The album composer's state without its widgets: the two catalogues as read on
// entry, the album list, the chosen album with its statistics, the browsing
// position among its pictures, and the music ticks.
class AlbumComposer {
public:
    using Progress = std::function<void(int)>;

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

    bool ticked(int row) const { return ticked_[size_t(row)] != 0; }
    int tickedCount() const { return tickedCount_; }
    void setTicked(int row, bool on);
    void setAllTicked(bool on);

    AlbumOrder order(AlbumType type, const QString& outputFolder) const;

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
    std::vector<char> ticked_;
    int tickedCount_ = 0;
};

// CMLst's rows: record r+1 of the music catalogue in row r, the tick in column 0.
class AlbumMusicTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColTick,
        ColNumber,
        ColName,
        ColType,
        ColSinger,
        ColStyle,
        ColYear,
        ColRegion,
        ColumnCount
    };

    AlbumMusicTable(AlbumComposer& composer, QObject* parent)
        : QAbstractTableModel(parent), composer_(composer) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void reload();
    void setAllTicked(bool on);

private:
    AlbumComposer& composer_;
};
