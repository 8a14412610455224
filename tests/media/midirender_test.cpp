/*
 * Renders MIDI songs to MP3 and checks the result by decoding it back through SDL_mixer, comparing
 * the decoded length with the milliseconds the render reports and requiring an audible peak. The
 * failure tests expect an AppError whose text names the file, and for each case a fragment of the
 * reason. A pre-existing MP3 must survive every failed render unchanged. A missing sound font must
 * be named in the error and leave no output file. Decode opens the mixer only when it is not
 * already open, so the tests run in any order.
 */
#include "common/audiofixtures.h"
#include "common/programdir.h"
#include "media/midirender.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <memory>

namespace {

// Length in milliseconds and the largest absolute 16-bit sample of a decoded MP3.
struct Decoded {
    qint64 ms = 0;
    int peak = 0;
};

// The MP3 decoded by the mixer, as a browser would decode it.
Decoded Decode(const QString& mp3) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Mix_QuerySpec returns 0 while no audio device is open; the device is then opened at 44100
    // Hz, 16-bit, stereo, and queried again for the real spec.
    if (!Mix_QuerySpec(&rate, &format, &channels)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0)
            ADD_FAILURE() << Mix_GetError();
        Mix_QuerySpec(&rate, &format, &channels);
    }
    // The samples below are read as Sint16, so any other format would make peak and length
    // meaningless.
    EXPECT_EQ(format, AUDIO_S16SYS);
    std::unique_ptr<Mix_Chunk, void (*)(Mix_Chunk*)> chunk(
        Mix_LoadWAV(mp3.toLocal8Bit().constData()), Mix_FreeChunk);
    if (!chunk) {
        ADD_FAILURE() << Mix_GetError();
        return {};
    }
    Decoded d;
    const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
    const size_t count = chunk->alen / sizeof(Sint16);
    for (size_t i = 0; i < count; ++i)
        d.peak = std::max(d.peak, std::abs(int(samples[i])));
    // Samples are interleaved, so frames are count / channels; for example 176400 stereo samples
    // at 44100 Hz are 88200 frames, which is 2000 ms.
    d.ms = qint64(count / size_t(channels)) * 1000 / rate;
    return d;
}

TEST(MidiRender, ASongBecomesAnMp3OfItsLengthThatSounds) {
    ASSERT_FALSE(GeneralMidiSoundFont().isEmpty()) << "no General MIDI sound font installed";
    ProgramDir dir;
    const QString midi = dir.file(QStringLiteral("m1.mid"));
    WriteMidi(midi, 2000);
    struct Case {
        int longestSeconds;
        qint64 least, most; // milliseconds heard: the note, then its release dying away
    } cases[] = {{1800, 2000, 5200}, {1, 1000, 4200}};
    for (const Case& c : cases) {
        const QString mp3 = dir.file(QStringLiteral("m1.mid.mp3"));
        const qint64 ms =
            RenderMidiToMp3(midi, mp3, {.soundFont = {}, .longestSeconds = c.longestSeconds});
        EXPECT_GE(ms, c.least) << c.longestSeconds;
        EXPECT_LE(ms, c.most) << c.longestSeconds;
        const Decoded d = Decode(mp3);
        EXPECT_NEAR(double(d.ms), double(ms), 100.0) << c.longestSeconds;
        EXPECT_GT(d.peak, 1000) << "the note is not heard";
    }
}

TEST(MidiRender, ASongThatCannotBeRenderedNamesItselfAndLeavesTheOldMp3) {
    ProgramDir dir;
    const QString good = dir.file(QStringLiteral("good.mid"));
    WriteMidi(good, 500);
    QByteArray truncated = ReadAll(good);
    truncated.truncate(20);
    const QString wav = dir.file(QStringLiteral("wav.mid"));
    WriteWav(wav, 200);
    struct Case {
        const char* name;
        QByteArray bytes; // null: no file
        const char* why = "";
    } cases[] = {
        {"missing.mid", {}},
        {"wav.mid", ReadAll(wav), "这个文件不是音乐文件，或者它的内容与扩展名不符。"},
        {"truncated.mid", truncated, "文件不完整，可能没有复制或下载完。"},
        {"empty.mid", QByteArray(""), "这是一个空文件（0 字节）。"},
        // Past what any song needs: refused before it is read into memory.
        {"huge.mid", QByteArray("MThd") + QByteArray(17 << 20, '\0'), "文件太大"},
    };
    const QString mp3 = dir.file(QStringLiteral("out.mp3"));
    // Written before the loop so that each failed case can be checked for leaving it untouched.
    WriteAll(mp3, "earlier rendering");
    for (const Case& c : cases) {
        const QString midi = dir.file(QString::fromLatin1(c.name));
        // A null byte array is the missing-file case, so nothing is written for it.
        if (!c.bytes.isNull())
            WriteAll(midi, c.bytes);
        try {
            RenderMidiToMp3(midi, mp3);
            ADD_FAILURE() << c.name << " was rendered";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.name))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.why))) << e.text().toStdString();
        }
        EXPECT_EQ(ReadAll(mp3), "earlier rendering") << c.name;
    }
}

TEST(MidiRender, WithoutASoundFontTheMessageSaysSo) {
    ProgramDir dir;
    const QString midi = dir.file(QStringLiteral("m.mid"));
    WriteMidi(midi, 200);
    try {
        RenderMidiToMp3(midi, dir.file(QStringLiteral("m.mp3")),
                        {.soundFont = dir.file(QStringLiteral("none.sf2"))});
        ADD_FAILURE() << "rendered without a sound font";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("none.sf2"))) << e.text().toStdString();
    }
    // A failed render must not create the output MP3.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("m.mp3"))));
}

} // namespace
