#pragma once

#include "viewer/core/album.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Conditions for choosing tracks on demand: an empty text matches every track.
struct MusicConditions {
    QString type;
    QString style;
    QString region;
    QString year;
    QString singer;
};

enum class MusicField { Type, Style, Region, Year, Singer };

// The album tracks that meet every condition, in album order.
QList<int> FilterTracks(const QList<AlbumTrack>& tracks, const MusicConditions& conditions);

// The different texts of one field, in the order they first appear in the album.
QStringList FieldChoices(const QList<AlbumTrack>& tracks, MusicField field);

// The check list of tracks that meet the conditions. A tick belongs to the track,
// so it stays when the conditions change and the track leaves and rejoins the list.
class OnDemandModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OnDemandModel(const QList<AlbumTrack>& tracks, QObject* parent = nullptr);

    void setConditions(const MusicConditions& conditions);
    const QList<int>& matches() const { return matches_; }
    // The ticked tracks in album order.
    QList<int> chosen() const;
    void clearChosen();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void chosenChanged();

private:
    const QList<AlbumTrack>& tracks_;
    QList<int> matches_;
    QSet<int> chosen_;
};
