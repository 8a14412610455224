#include "media/midirender.h"

#include "media/readproblem.h"
#include "store/error.h"
#include "store/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>
#include <lame/lame.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Block = 4096;              // frames rendered and encoded at a time
constexpr qint64 LargestMidi = 16 << 20; // a song is a few hundred kilobytes
constexpr int LongestRingMs = 3000;      // notes and reverb dying away after the last event

// The synthesiser's complaints go to the render that caused them, not to stderr.
thread_local QString synthComplaint;

void keepComplaint(int level, const char* message, void*) {
    if (level <= FLUID_ERR && synthComplaint.isEmpty())
        synthComplaint = QString::fromUtf8(message);
}

void quietSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, keepComplaint, nullptr);
        fluid_set_log_function(FLUID_ERR, keepComplaint, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString renderLead(const QString& midi) {
    return QStringLiteral("无法把MIDI乐曲\"%1\"转换成MP3：").arg(Native(midi));
}

[[noreturn]] void failRender(const QString& midi, const QString& why) {
    throw AppError(renderLead(midi) + why);
}

// The synthesiser could not read the song: the file is cut short or damaged,
// the synthesiser's complaint its detail.
[[noreturn]] void failSong(const QString& midi, const QString& complaint) {
    throw ReadError(renderLead(midi), FileCause(midi, FileFormat::Midi, ReadCause::Damaged),
                    MediaKind::Music, complaint);
}

QByteArray readMidi(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("无法读取乐曲文件\"%1\"：%2").arg(Native(path), file.errorString()));
    if (file.size() == 0)
        throw ReadError(renderLead(path), ReadCause::Empty, MediaKind::Music);
    if (file.size() > LargestMidi)
        failRender(path, QStringLiteral("文件太大（%1 字节）").arg(file.size()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(
            QStringLiteral("无法读取乐曲文件\"%1\"：%2").arg(Native(path), file.errorString()));
    if (!bytes.startsWith("MThd"))
        throw ReadError(renderLead(path), ReadCause::WrongKind, MediaKind::Music);
    return bytes;
}

struct SynthParts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~SynthParts() {
        if (player)
            delete_fluid_player(player);
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// Below -60 dB.
bool Silent(const std::vector<short>& pcm) {
    for (short s : pcm)
        if (s > 32 || s < -32)
            return false;
    return true;
}

} // namespace

QString GeneralMidiSoundFont() {
    // Debian's choice of General MIDI font first, then the fonts it may point at.
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        const QString font = QString::fromLatin1(path);
        if (QFileInfo(font).isFile())
            return font;
    }
    return {};
}

qint64 RenderMidiToMp3(const QString& midi, const QString& mp3, const MidiRenderOptions& options) {
    const QByteArray song = readMidi(midi);
    const QString font = options.soundFont.isEmpty() ? GeneralMidiSoundFont() : options.soundFont;
    if (font.isEmpty())
        failRender(midi, QStringLiteral("系统中没有General MIDI音色库"));

    quietSynth();
    synthComplaint.clear();
    SynthParts parts;
    parts.settings = new_fluid_settings();
    if (!parts.settings)
        failRender(midi, QStringLiteral("内存不足"));
    fluid_settings_setnum(parts.settings, "synth.sample-rate", Rate);
    fluid_settings_setint(parts.settings, "synth.cpu-cores", 1);
    // The default gain leaves a lone instrument far below a recording's level.
    fluid_settings_setnum(parts.settings, "synth.gain", 0.5);
    fluid_settings_setint(parts.settings, "synth.threadsafe-api", 0);
    // The player's clock is the count of frames rendered, not the wall clock.
    fluid_settings_setstr(parts.settings, "player.timing-source", "sample");
    parts.synth = new_fluid_synth(parts.settings);
    if (!parts.synth)
        failRender(midi, synthComplaint);
    if (fluid_synth_sfload(parts.synth, QFile::encodeName(font).constData(), 1) == FLUID_FAILED)
        failRender(midi, QStringLiteral("无法读取音色库\"%1\"").arg(Native(font)));
    parts.player = new_fluid_player(parts.synth);
    if (!parts.player ||
        fluid_player_add_mem(parts.player, song.constData(), size_t(song.size())) != FLUID_OK ||
        fluid_player_play(parts.player) != FLUID_OK)
        failSong(midi, synthComplaint);

    std::unique_ptr<lame_global_flags, LameCloser> lame(lame_init());
    if (!lame)
        failRender(midi, QStringLiteral("内存不足"));
    lame_set_in_samplerate(lame.get(), Rate);
    lame_set_out_samplerate(lame.get(), Rate);
    lame_set_num_channels(lame.get(), 2);
    lame_set_brate(lame.get(), 128);
    lame_set_quality(lame.get(), 5);
    if (lame_init_params(lame.get()) < 0)
        failRender(midi, QStringLiteral("MP3编码器无法启动"));

    std::vector<short> pcm(size_t(Block) * 2);
    std::vector<unsigned char> chunk(size_t(Block) * 5 / 4 + 7200);
    QByteArray out;
    const auto encode = [&](int frames) {
        const int n = lame_encode_buffer_interleaved(lame.get(), pcm.data(), frames, chunk.data(),
                                                     int(chunk.size()));
        if (n < 0)
            failRender(midi, QStringLiteral("MP3编码出错（%1）").arg(n));
        out.append(reinterpret_cast<const char*>(chunk.data()), n);
    };
    const qint64 longestFrames = qint64(options.longestSeconds) * Rate;
    qint64 frames = 0;
    bool heard = false;
    while (fluid_player_get_status(parts.player) == FLUID_PLAYER_PLAYING &&
           frames < longestFrames) {
        if (fluid_synth_write_s16(parts.synth, Block, pcm.data(), 0, 2, pcm.data(), 1, 2) !=
            FLUID_OK)
            failRender(midi, synthComplaint);
        heard = heard || !Silent(pcm);
        encode(Block);
        frames += Block;
    }
    if (fluid_player_get_status(parts.player) == FLUID_PLAYER_PLAYING)
        fluid_player_stop(parts.player);
    // The last notes' release and the reverb go on after the last event.
    for (qint64 ring = 0; ring < qint64(LongestRingMs) * Rate / 1000; ring += Block) {
        fluid_synth_write_s16(parts.synth, Block, pcm.data(), 0, 2, pcm.data(), 1, 2);
        if (Silent(pcm))
            break;
        encode(Block);
        frames += Block;
    }
    // A file the player could not read plays as silence. Without a complaint it
    // may simply hold no notes, unless it is shorter than its header says.
    if (!heard && (!synthComplaint.isEmpty() ||
                   FileCause(midi, FileFormat::Midi, ReadCause::Damaged) == ReadCause::CutShort))
        failSong(midi, synthComplaint);
    if (!heard)
        failRender(midi, QStringLiteral("文件中没有可播放的音符"));
    const int tail = lame_encode_flush(lame.get(), chunk.data(), int(chunk.size()));
    if (tail < 0)
        failRender(midi, QStringLiteral("MP3编码出错（%1）").arg(tail));
    out.append(reinterpret_cast<const char*>(chunk.data()), tail);
    // The first frame was kept free for the tag that gives players the exact length.
    unsigned char tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    if (tagSize > 0 && tagSize <= size_t(out.size()))
        std::copy(tag, tag + tagSize, out.begin());

    WriteFileWhole(mp3, out, Durability::Cached);
    return frames * 1000 / Rate;
}
