#pragma once

#include "viewer/album.h"
#include "viewer/playlist.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

class MusicPlayer;
class Notices;

// Plays the album's music through the player, track after track by the playlist.
// A track that cannot be opened or played, or that stops as soon as it starts,
// fails: it is told once and skipped for the rest of this pass through the list,
// which begins again once a track has played through. When every track of the
// list has failed in a pass, the music stops until the user asks for it again.
class BackgroundMusic : public QObject {
    Q_OBJECT
public:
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

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    int currentTrack() const { return playing_ ? playlist_.current() : -1; }
    // Milliseconds into the current track.
    qint64 position() const;

    // How often the end of a track is looked for.
    static constexpr int kTickMs = 100;
    // A track that stops before it has been heard this long, or half its length
    // when it is shorter, has not played: its file holds far less sound than its
    // header claims.
    static constexpr qint64 kHeardMs = 2000;

signals:
    // The track shown changed (-1: nothing plays), or playing and holding changed.
    void changed();
    // A track began to play from its start.
    void trackStarted(int track);

private:
    void tick();
    // Plays the playlist's current track, or the first one after it that has not
    // failed in this pass and opens.
    void startCurrent(bool forward);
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
    bool playing_ = false;
    bool paused_ = false;
};
