#pragma once

#include "viewer/core/album.h"
#include "viewer/core/playlist.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

class MusicPlayer;
class Notices;

// Plays the album's music through the player, track after track by the playlist.
// A track that cannot be opened or played, or that stops as soon as it starts,
// fails: it is told once and skipped (PlaceToTry) for the rest of this pass
// through the list. A pass begins again with a new list, the user's next or
// previous, or a track played through; the web album's page.js keeps the same
// passes. When every track of the list has failed in a pass, the music stops
// until the user asks for it again.
class BackgroundMusic : public QObject {
    Q_OBJECT
public:
    enum class State {
        Stopped, // nothing plays: not started, the list ended, stopped, or no track would play
        Playing,
        Paused, // a track is held where it was
    };

    BackgroundMusic(const Album& album, MusicPlayer& player, Notices& notices,
                    QObject* parent = nullptr);
    ~BackgroundMusic() override;

    Playlist& playlist() { return playlist_; }
    const Playlist& playlist() const { return playlist_; }

    // Plays these album tracks from the first.
    void playTracks(const QList<int>& tracks);
    // Plays the album's music index in order.
    void playAll();
    void next();
    void previous();
    void setRepeat(Repeat repeat) { playlist_.setRepeat(repeat); }
    // Holds or resumes the music; after the end of the list it starts over.
    void setPaused(bool paused);
    void stop();

    State state() const { return state_; }
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    int currentTrack() const { return state_ == State::Stopped ? -1 : playlist_.current(); }
    // Milliseconds into the current track.
    qint64 position() const;

    // How often the end of a track is looked for.
    static constexpr int kTickMs = 100;
    // A track that stops before it has been heard this long, or half its length
    // when it is shorter, has not played: its file holds far less sound than its
    // header claims.
    static constexpr qint64 kHeardMs = 2000;

signals:
    // Told once for each change of state, after it.
    void stateChanged(BackgroundMusic::State state);
    // A track began to play from its start (the state already Playing).
    void trackStarted(int track);

private:
    void setState(State state);
    void tick();
    // Plays the playlist's current track, or the first one PlaceToTry finds in
    // the direction `step` that opens.
    void startCurrent(int step);
    // A new pass: every track may be tried again.
    void restartPass() { failed_.clear(); }
    bool stoppedAtOnce() const;
    qint64 heard() const;

    const Album& album_;
    MusicPlayer& player_;
    Notices& notices_;
    Playlist playlist_;
    QTimer timer_;
    QSet<int> failed_; // album tracks that failed since a track last played through
    QString playingPath_;
    QElapsedTimer playClock_;
    qint64 heardBeforePause_ = 0;
    State state_ = State::Stopped;
};
