/*
 * Drives the album's music through the player. playTracks, next, previous and setPaused set the
 * playlist's place, and where a new pass begins they clear the failed set. Each then calls
 * startCurrent, which walks PlaceToTry from that place until a track opens. While a track plays,
 * the 100 ms timer runs tick. Once the player reports the track finished, tick uses heard() to
 * judge whether it really played, marks it failed if not, and asks the playlist where to go next.
 * Time heard is the banked heardBeforePause_ plus the running playClock_, so paused time is not
 * counted.
 */
#include "viewer/core/backgroundmusic.h"

#include "media/musicplayer.h"
#include "store/error.h"
#include "viewer/core/notices.h"

#include <QDir>
#include <algorithm>

BackgroundMusic::BackgroundMusic(const Album& album, MusicPlayer& player, Notices& notices,
                                 QObject* parent)
    : QObject(parent), album_(album), player_(player), notices_(notices) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &BackgroundMusic::tick);
}

// Closes the player when the music object goes, as stop does.
BackgroundMusic::~BackgroundMusic() {
    player_.close();
}

void BackgroundMusic::playTracks(const QList<int>& tracks) {
    playlist_.setTracks(tracks);
    restartPass();
    startCurrent(1);
}

void BackgroundMusic::playAll() {
    QList<int> tracks;
    for (int i = 0; i < album_.tracks().size(); ++i)
        tracks << i;
    playTracks(tracks);
}

void BackgroundMusic::next() {
    playlist_.next();
    // A new pass, so tracks that failed before get another try; step 1 keeps any skipping in the
    // direction the user moved.
    restartPass();
    startCurrent(1);
}

void BackgroundMusic::previous() {
    playlist_.previous();
    restartPass();
    // Step -1, so a failed track is skipped backwards, the way the user is going.
    startCurrent(-1);
}

void BackgroundMusic::setPaused(bool paused) {
    // A stopped list with tracks resumes from place 0, for instance after a Repeat::None list
    // ended with place -1; a pause while stopped does nothing.
    if (state_ == State::Stopped) {
        if (!paused && !playlist_.tracks().isEmpty()) {
            playlist_.moveTo(0);
            restartPass();
            startCurrent(1);
        }
        return;
    }
    // Asking for the state already held returns here, so the time heard is not banked twice.
    if (paused == (state_ == State::Paused))
        return;
    // Pausing banks the time heard so far; resuming restarts the clock, so heard() = banked + time
    // since resume.
    if (paused)
        heardBeforePause_ += playClock_.elapsed();
    else
        playClock_.restart();
    player_.setPaused(paused);
    setState(paused ? State::Paused : State::Playing);
}

void BackgroundMusic::stop() {
    timer_.stop();
    player_.close();
    setState(State::Stopped);
}

void BackgroundMusic::setState(State state) {
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state_);
}

qint64 BackgroundMusic::position() const {
    return state_ == State::Stopped ? 0 : player_.position();
}

// Held or not before, the track found plays; with none, the music stops.
void BackgroundMusic::startCurrent(int step) {
    player_.close();
    bool started = false;
    // The first try is the current place itself (tries 0). After a failure the track is in
    // failed_, so the next PlaceToTry from that place moves on; -1 ends the loop. Example: list
    // [3,5,7] at place 0, track 3 fails, failed {3}, the next place is 1.
    for (int place = PlaceToTry(playlist_.tracks(), playlist_.place(), failed_, step); place >= 0;
         place = PlaceToTry(playlist_.tracks(), place, failed_, step)) {
        playlist_.moveTo(place);
        const int track = playlist_.current();
        try {
            playingPath_ = album_.trackPath(track);
            player_.open(playingPath_);
            player_.play();
            started = true;
            break;
        } catch (const AppError& e) {
            // Marked failed for this pass; Notices shows each text only once.
            failed_.insert(track);
            notices_.add(e.text());
        }
    }
    if (started) {
        // A fresh start counts heard time from zero.
        heardBeforePause_ = 0;
        playClock_.start();
        timer_.start();
        setState(State::Playing);
        emit trackStarted(playlist_.current());
    } else {
        timer_.stop();
        player_.close();
        setState(State::Stopped);
    }
}

qint64 BackgroundMusic::heard() const {
    return heardBeforePause_ + (state_ == State::Paused ? 0 : playClock_.elapsed());
}

bool BackgroundMusic::stoppedAtOnce() const {
    const qint64 length = player_.length();
    // A track of unknown length has played once it lasted past the first look.
    const qint64 moment = length > 0 ? std::min(kHeardMs, length / 2) : kTickMs;
    return heard() < moment;
}

void BackgroundMusic::tick() {
    if (state_ != State::Playing || !player_.finished())
        return;
    const int track = playlist_.current();
    // A track that stopped at once joins failed_ without ending the pass. A track played through
    // clears failed_ and starts a new pass.
    if (stoppedAtOnce()) {
        failed_.insert(track);
        notices_.add(
            QStringLiteral("乐曲\"%1\"刚开始播放就停止了，它的文件\"%2\"可能已损坏。")
                .arg(album_.tracks().at(track).name, QDir::toNativeSeparators(playingPath_)));
    } else {
        restartPass();
    }
    // -1 means the list is done, as with Repeat::None after its last track. With Repeat::One and a
    // failed track, the place stays, and startCurrent's PlaceToTry skips on to the next track not
    // failed.
    if (playlist_.advanceAfterEnd() < 0) {
        stop();
        return;
    }
    startCurrent(1);
}
