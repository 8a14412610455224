/*
 * Drives the player through the playlist. Every start goes through startCurrent, which closes the
 * player and tries tracks in one direction until one opens. A timer then polls every kTickMs for
 * the track's end. Time heard is counted apart from the player's position, by a clock plus the
 * time banked at each pause, so that a track that stops almost at once can be told from one that
 * played. Failed tracks stay in failed_ until restartPass, which each user command and each track
 * that played through calls.
 */
#include "viewer/backgroundmusic.h"

#include "media/musicplayer.h"
#include "store/error.h"
#include "viewer/notices.h"

#include <QDir>
#include <algorithm>

BackgroundMusic::BackgroundMusic(const Album& album, MusicPlayer& player, Notices& notices,
                                 QObject* parent)
    : QObject(parent), album_(album), player_(player), notices_(notices) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &BackgroundMusic::tick);
}

BackgroundMusic::~BackgroundMusic() {
    // The player is held by reference, not owned; closing it here stops the sound when this object
    // goes.
    player_.close();
}

void BackgroundMusic::playTracks(const QList<int>& tracks) {
    playlist_.setTracks(tracks);
    paused_ = false;
    // A new list starts a fresh pass, so tracks that failed before are tried again.
    restartPass();
    startCurrent(true);
}

void BackgroundMusic::playAll() {
    QList<int> tracks;
    for (int i = 0; i < album_.tracks().size(); ++i)
        tracks << i;
    playTracks(tracks);
}

void BackgroundMusic::next() {
    playlist_.next();
    paused_ = false;
    restartPass();
    startCurrent(true);
}

void BackgroundMusic::previous() {
    playlist_.previous();
    paused_ = false;
    restartPass();
    // Skipping failed tracks backwards lands the user on the nearest earlier track that opens.
    startCurrent(false);
}

void BackgroundMusic::setPaused(bool paused) {
    if (!playing_) {
        // Resuming with nothing playing, after the list ended or every track failed, starts over
        // from the first entry. Pausing in that state does nothing.
        if (!paused && !playlist_.tracks().isEmpty()) {
            playlist_.moveTo(0);
            restartPass();
            startCurrent(true);
        }
        return;
    }
    if (paused == paused_)
        return;
    // Pausing banks the time heard so far and resuming restarts the clock, so 1.5 s, a pause, then
    // 0.3 s gives heard() 1800 ms.
    if (paused)
        heardBeforePause_ += playClock_.elapsed();
    else
        playClock_.restart();
    paused_ = paused;
    player_.setPaused(paused);
    emit changed();
}

void BackgroundMusic::stop() {
    timer_.stop();
    player_.close();
    playing_ = false;
    paused_ = false;
    emit changed();
}

qint64 BackgroundMusic::position() const {
    return playing_ ? player_.position() : 0;
}

void BackgroundMusic::startCurrent(bool forward) {
    player_.close();
    playing_ = false;
    // Each track of the list is tried at most once before the music gives up.
    for (int tries = 0; tries < playlist_.tracks().size() && playlist_.current() >= 0; ++tries) {
        const int track = playlist_.current();
        if (!failed_.contains(track)) {
            try {
                playingPath_ = album_.trackPath(track);
                player_.open(playingPath_);
                player_.play();
                playing_ = true;
                break;
            } catch (const AppError& e) {
                failed_.insert(track);
                notices_.add(e.text());
            }
        }
        // Whether the track failed now or earlier, the search moves on in the same direction.
        if (forward)
            playlist_.next();
        else
            playlist_.previous();
    }
    if (playing_) {
        heardBeforePause_ = 0;
        playClock_.start();
        timer_.start();
        emit trackStarted(playlist_.current());
    } else {
        timer_.stop();
        player_.close();
        paused_ = false;
    }
    emit changed();
}

qint64 BackgroundMusic::heard() const {
    return heardBeforePause_ + (paused_ ? 0 : playClock_.elapsed());
}

bool BackgroundMusic::stoppedAtOnce() const {
    const qint64 length = player_.length();
    // A track of unknown length has played once it lasted past the first look.
    const qint64 moment = length > 0 ? std::min(kHeardMs, length / 2) : kTickMs;
    return heard() < moment;
}

void BackgroundMusic::tick() {
    // Acts only once the player reports the end of an unpaused track.
    if (!playing_ || paused_ || !player_.finished())
        return;
    const int track = playlist_.current();
    if (stoppedAtOnce()) {
        failed_.insert(track);
        notices_.add(
            QStringLiteral("乐曲\"%1\"刚开始播放就停止了，它的文件\"%2\"可能已损坏。")
                .arg(album_.tracks().at(track).name, QDir::toNativeSeparators(playingPath_)));
    } else {
        // A track that played through starts a new pass.
        restartPass();
    }
    // A negative result means the list is over under the current repeat setting.
    if (playlist_.advanceAfterEnd() < 0) {
        stop();
        return;
    }
    startCurrent(true);
}
