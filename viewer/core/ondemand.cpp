/*
 * Filters album tracks by exact field text and serves them as a checkable list. Rows are positions
 * in matches_, which maps each row to an album track index. chosen_ holds album track indices, so
 * a tick survives setConditions. The model keeps a reference to the track list, so that list must
 * outlive it.
 */
#include "viewer/core/ondemand.h"

#include <algorithm>

namespace {

const QString& FieldOf(const AlbumTrack& track, MusicField field) {
    switch (field) {
    case MusicField::Type:
        return track.type;
    case MusicField::Style:
        return track.style;
    case MusicField::Region:
        return track.region;
    case MusicField::Year:
        return track.year;
    case MusicField::Singer:
        // Singer is returned after the switch, so any value not listed also yields the singer.
        break;
    }
    return track.singer;
}

bool Meets(const QString& text, const QString& condition) {
    // An empty condition matches anything; otherwise the text must be equal, so a track with an
    // empty field fails any non-empty condition.
    return condition.isEmpty() || text == condition;
}

} // namespace

QList<int> FilterTracks(const QList<AlbumTrack>& tracks, const MusicConditions& conditions) {
    QList<int> found;
    for (int i = 0; i < tracks.size(); ++i) {
        const AlbumTrack& t = tracks.at(i);
        // Example: type "A" with the other conditions empty keeps exactly the tracks whose type is
        // "A", in album order.
        if (Meets(t.type, conditions.type) && Meets(t.style, conditions.style) &&
            Meets(t.region, conditions.region) && Meets(t.year, conditions.year) &&
            Meets(t.singer, conditions.singer))
            found << i;
    }
    return found;
}

QStringList FieldChoices(const QList<AlbumTrack>& tracks, MusicField field) {
    QStringList choices;
    for (const AlbumTrack& track : tracks) {
        const QString& text = FieldOf(track, field);
        // Empty texts are no choice; the first appearance fixes each text's place.
        if (!text.isEmpty() && !choices.contains(text))
            choices << text;
    }
    return choices;
}

OnDemandModel::OnDemandModel(const QList<AlbumTrack>& tracks, QObject* parent)
    : QAbstractListModel(parent), tracks_(tracks) {
    // Empty conditions match every track, so the list starts as the whole album.
    setConditions({});
}

void OnDemandModel::setConditions(const MusicConditions& conditions) {
    // A reset, since any rows may come or go when the conditions change.
    beginResetModel();
    matches_ = FilterTracks(tracks_, conditions);
    endResetModel();
}

QList<int> OnDemandModel::chosen() const {
    // QSet has no order; sorting gives album order.
    QList<int> tracks(chosen_.begin(), chosen_.end());
    std::sort(tracks.begin(), tracks.end());
    return tracks;
}

void OnDemandModel::clearChosen() {
    if (chosen_.isEmpty())
        return;
    chosen_.clear();
    // All visible rows are refreshed, and only when there are rows, since index(-1) is no row.
    // Ticks of hidden tracks have no row to refresh.
    if (!matches_.isEmpty())
        emit dataChanged(index(0), index(int(matches_.size()) - 1), {Qt::CheckStateRole});
    emit chosenChanged();
}

int OnDemandModel::rowCount(const QModelIndex& parent) const {
    // A flat list: valid parents have no children.
    return parent.isValid() ? 0 : int(matches_.size());
}

QVariant OnDemandModel::data(const QModelIndex& index, int role) const {
    // Rows past matches_ give an empty value.
    if (!index.isValid() || index.row() >= matches_.size())
        return {};
    const int track = matches_.at(index.row());
    const AlbumTrack& t = tracks_.at(track);
    switch (role) {
    case Qt::DisplayRole:
        return t.name;
    case Qt::ToolTipRole:
        return QStringLiteral("%1 · %2 · %3 · %4 · %5")
            .arg(t.singer, t.type, t.style, t.region, t.year);
    case Qt::CheckStateRole:
        return chosen_.contains(track) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool OnDemandModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= matches_.size())
        return false;
    const int track = matches_.at(index.row());
    // Any value but Checked, PartiallyChecked included, removes the tick.
    if (value.toInt() == Qt::Checked)
        chosen_.insert(track);
    else
        chosen_.remove(track);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit chosenChanged();
    return true;
}

Qt::ItemFlags OnDemandModel::flags(const QModelIndex& index) const {
    // Every row is checkable on top of the base flags.
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}
