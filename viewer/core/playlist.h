#pragma once

#include <QList>
#include <QSet>

enum class Repeat {
    None, // the list once, in order
    One,  // the current track again and again
    All,  // the list in order, then from its start again
};

// The order in which album tracks play. Tracks are album track numbers from 0.
class Playlist {
public:
    // Starts the list over at its first track.
    void setTracks(const QList<int>& tracks);
    const QList<int>& tracks() const { return tracks_; }

    void setRepeat(Repeat repeat) { repeat_ = repeat; }
    Repeat repeat() const { return repeat_; }

    // The album track at the current place, -1 when the list is empty or done.
    int current() const;
    // The current place in the list from 0, -1 when there is none.
    int place() const { return place_; }
    void moveTo(int place);

    // After the current track has ended by itself; returns the new current().
    int advanceAfterEnd();
    // The user's next and previous, which go round the list in every mode.
    int next();
    int previous();

private:
    QList<int> tracks_;
    Repeat repeat_ = Repeat::All;
    int place_ = -1;
};

// Skipping failed tracks, the rule placeToTry in album/web/page.js is for the web
// album: from place `from` of `tracks`, in the direction `step` (1 or -1) and
// round the list, the first place whose track is not in `failed`; -1 when every
// one is, or `from` is no place of the list.
int PlaceToTry(const QList<int>& tracks, int from, const QSet<int>& failed, int step);
