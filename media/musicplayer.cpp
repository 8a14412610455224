#include "media/musicplayer.h"

#include "media/readproblem.h"
#include "store/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SDL.h>
#include <SDL_mixer.h>
#include <cmath>

namespace {

QString mixerText() {
    return QString::fromUtf8(Mix_GetError());
}

QString lead(const QString& what, const QString& path) {
    return QStringLiteral("%1\"%2\"：").arg(what, QDir::toNativeSeparators(path));
}

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw AppError(lead(what, path) + mixerText());
}

// The mixer decodes these WAV encodings: integer and float PCM, A-law and μ-law,
// and the extensible header that may stand for any of them. Not ADPCM.
bool MixerDecodesWav(int encoding) {
    return encoding == 1 || encoding == 3 || encoding == 6 || encoding == 7 || encoding == 0xFFFE;
}

// Why the mixer could not open the file, told from the file itself (`head` being
// its first bytes). The mixer goes by the file's extension where it knows it, by
// its first bytes otherwise.
ReadCause WhyNotOpened(const QString& path, const QByteArray& head) {
    const std::optional<FileFormat> found = MusicFormatOf(head);
    const std::optional<FileFormat> named = MusicFormatNamed(path);
    if (!found || (named && named != found))
        return ReadCause::WrongKind;
    const ReadCause cause = FileCause(path, *found, ReadCause::Damaged);
    if (cause == ReadCause::Damaged && found == FileFormat::Wav) {
        const std::optional<int> encoding = WavEncoding(path);
        if (encoding && !MixerDecodesWav(*encoding))
            return ReadCause::Unsupported;
    }
    return cause;
}

bool tryOpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0)
        return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

qint64 toMs(double seconds) {
    return seconds > 0 ? qint64(std::llround(seconds * 1000.0)) : 0;
}

} // namespace

void MusicPlayer::take(const void* holder, std::function<void()> stop) {
    if (holder_ && holder_ != holder) {
        // The stop function may release the player itself; keep it alive until it returns.
        const std::function<void()> stopPrevious = std::move(stopHolder_);
        holder_ = nullptr;
        stopPrevious();
    }
    holder_ = holder;
    stopHolder_ = std::move(stop);
}

void MusicPlayer::release(const void* holder) {
    if (holder_ == holder) {
        holder_ = nullptr;
        stopHolder_ = nullptr;
    }
}

void SdlMusicPlayer::FreeMusic::operator()(_Mix_Music* music) const {
    Mix_FreeMusic(music);
}

SdlMusicPlayer::SdlMusicPlayer() = default;

SdlMusicPlayer::~SdlMusicPlayer() {
    close();
    if (audioOpen_) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlMusicPlayer::openAudio(const QString& path) {
    if (audioOpen_)
        return;
    // Debian's FluidSynth path reports neither position nor length and plays
    // seconds of silence after the last note; the built-in Timidity does neither.
    SDL_SetHint("SDL_MIXER_DISABLE_FLUIDSYNTH", "1");
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads, and the
    // program would no longer end when the system asks it to.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    if (!tryOpenDevice()) {
        // A machine without a sound device still previews silently.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!tryOpenDevice())
            fail(QStringLiteral("无法打开声音设备，不能播放"), path);
    }
    audioOpen_ = true;
}

SdlMusicPlayer::Music SdlMusicPlayer::load(const QString& path) {
    const QString opening = QStringLiteral("无法打开音乐文件");
    if (IsEmptyFile(path))
        throw ReadError(lead(opening, path), ReadCause::Empty, MediaKind::Music);
    openAudio(path);
    Music music(Mix_LoadMUS(QFile::encodeName(path).constData()));
    if (music)
        return music;
    // A file that cannot be read at all keeps the mixer's words.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        fail(opening, path);
    throw ReadError(lead(opening, path), WhyNotOpened(path, file.read(16)), MediaKind::Music,
                    mixerText());
}

void SdlMusicPlayer::open(const QString& path) {
    close();
    path_ = path;
    music_ = load(path);
}

qint64 SdlMusicPlayer::lengthOf(const QString& path) {
    // The mixer holds any number of loaded tracks; only the one played is heard.
    return toMs(Mix_MusicDuration(load(path).get()));
}

void SdlMusicPlayer::play() {
    if (!music_)
        return;
    if (Mix_PlayMusic(music_.get(), 0) != 0)
        fail(QStringLiteral("无法播放音乐文件"), path_);
    started_ = true;
}

void SdlMusicPlayer::close() {
    if (music_)
        Mix_HaltMusic();
    music_.reset();
    started_ = false;
}

qint64 SdlMusicPlayer::length() const {
    return music_ ? toMs(Mix_MusicDuration(music_.get())) : 0;
}

qint64 SdlMusicPlayer::position() const {
    if (!music_ || !started_)
        return 0;
    const qint64 total = length();
    // A track that has stopped is at its end, even where the decoder's length
    // estimate lies a few milliseconds past the last sample played.
    if (!Mix_PlayingMusic())
        return total;
    // The mixer's position is where its decoder has read to, which runs ahead of
    // what is heard (by up to half a second for a low-rate WAV): the track has
    // not ended until the mixer stops playing it.
    return std::max<qint64>(0, std::min(toMs(Mix_GetMusicPosition(music_.get())), total - 1));
}

bool SdlMusicPlayer::finished() const {
    return music_ && started_ && !Mix_PlayingMusic();
}

void SdlMusicPlayer::setPaused(bool paused) {
    if (!music_ || !started_)
        return;
    if (paused)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}
