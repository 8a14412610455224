#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// The one hidden player behind the music previews. Times are in milliseconds.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    // Closes any open file, then opens this one; throws AppError naming the file
    // and carrying the media layer's text (a ReadError, its cause first, for a
    // file the media layer refuses).
    virtual void open(const QString& path) = 0;
    // Plays the open file from its start without waiting; throws AppError.
    virtual void play() = 0;
    virtual void close() = 0;
    // Below length() while the track is still heard; equal to it once it has ended.
    virtual qint64 position() const = 0;
    virtual qint64 length() const = 0;
    // Whether the played file has come to its end; unlike position() it can
    // tell for a file whose length the media layer does not know.
    virtual bool finished() const { return length() > 0 && position() >= length(); }
    // Holds the playing file and goes on from where it was held.
    virtual void setPaused(bool paused) { Q_UNUSED(paused); }
    // The length of a file as open() would find it, without closing the open
    // file or disturbing what plays; 0 when the player cannot tell. Throws as
    // open() does.
    virtual qint64 lengthOf(const QString& path) {
        Q_UNUSED(path);
        return 0;
    }

    // One user plays at a time: taking the player stops the one that holds it.
    void take(const void* holder, std::function<void()> stop);
    void release(const void* holder);

private:
    const void* holder_ = nullptr;
    std::function<void()> stopHolder_;
};

struct _Mix_Music;

// SDL2_mixer: MP3, MIDI (built-in Timidity) and WAV. The audio device opens at
// the first open(); without a device the player falls back to SDL's dummy driver.
class SdlMusicPlayer : public MusicPlayer {
public:
    SdlMusicPlayer();
    ~SdlMusicPlayer() override;
    SdlMusicPlayer(const SdlMusicPlayer&) = delete;
    SdlMusicPlayer& operator=(const SdlMusicPlayer&) = delete;

    void open(const QString& path) override;
    void play() override;
    void close() override;
    qint64 position() const override;
    qint64 length() const override;
    bool finished() const override;
    void setPaused(bool paused) override;
    qint64 lengthOf(const QString& path) override;

private:
    struct FreeMusic {
        void operator()(_Mix_Music* music) const;
    };
    using Music = std::unique_ptr<_Mix_Music, FreeMusic>;

    void openAudio(const QString& path);
    // The mixer's music of the file; throws as open() does.
    Music load(const QString& path);

    bool audioOpen_ = false;
    bool started_ = false;
    QString path_;
    Music music_;
};
