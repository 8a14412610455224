/*
 * Keeps a list of album tracks and a place in it, with -1 meaning none. PlaceToTry searches the
 * list for a track not yet failed.
 */
#include "viewer/core/playlist.h"

void Playlist::setTracks(const QList<int>& tracks) {
    tracks_ = tracks;
    place_ = tracks_.isEmpty() ? -1 : 0;
}

int Playlist::current() const {
    return place_ >= 0 && place_ < tracks_.size() ? tracks_.at(place_) : -1;
}

void Playlist::moveTo(int place) {
    place_ = place >= 0 && place < tracks_.size() ? place : -1;
}

int Playlist::advanceAfterEnd() {
    if (place_ < 0)
        return -1;
    // Repeat::One keeps the place, so the same track plays again.
    if (repeat_ == Repeat::One)
        return current();
    ++place_;
    if (place_ >= tracks_.size())
        place_ = repeat_ == Repeat::All ? 0 : -1;
    return current();
}

int Playlist::next() {
    if (tracks_.isEmpty())
        return -1;
    // From place -1 this goes to 0.
    place_ = (place_ + 1) % tracks_.size();
    return current();
}

int Playlist::previous() {
    if (tracks_.isEmpty())
        return -1;
    // From 0 or -1 this wraps to the last place.
    place_ = place_ <= 0 ? tracks_.size() - 1 : place_ - 1;
    return current();
}

int PlaceToTry(const QList<int>& tracks, int from, const QSet<int>& failed, int step) {
    const int length = int(tracks.size());
    if (from < 0 || from >= length)
        return -1;
    // At most length tries, so each place is looked at once.
    for (int tries = 0; tries < length; ++tries) {
        // Example: length 3, from 0, step -1, tries 1: (-1 % 3 + 3) % 3 = 2, the last place.
        const int place = ((from + tries * step) % length + length) % length;
        if (!failed.contains(tracks.at(place)))
            return place;
    }
    return -1;
}
