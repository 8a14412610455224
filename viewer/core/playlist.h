#pragma once

#include <QList>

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
