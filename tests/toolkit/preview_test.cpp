/*
 * Tests the music preview that plays a list's current row from one button and colours an indicator
 * shape while it plays. Two kinds of test share the Preview fixture. Some use the SDL-backed
 * player and real audio fixtures, and check that playback ends by itself and lasts as long as the
 * sound the mixer hands on, which HeardSound measures. Others use a scripted player and drive
 * Start, Tick, Next, Previous and button clicks by hand, checking the symbol, timer, colour, tool
 * tip and which files were opened.
 */
#include "common/playback.h"
#include "common/programdir.h"
#include "common/scriptedplayer.h"
#include "common/scriptedprompts.h"
#include "toolkit/preview.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <SDL_mixer.h>
#include <atomic>

namespace {

// The fixture holds three row names and a current index, and the preview reads both through
// lambdas, so a test changes what plays by assigning rows or current directly.
struct Preview {
    ScriptedPrompts prompts;
    QWidget host;
    SymbolButton* button = new SymbolButton(SymbolShape::Play, &host);
    IndicatorShape* shape = new IndicatorShape(&host);
    QStringList rows{QStringLiteral("a.mp3"), QStringLiteral("b.mid"), QStringLiteral("c.wav")};
    int current = 0;
    // Declared last, so it is destroyed first, while the host still owns the button and shape it
    // was given.
    std::unique_ptr<MusicPreview> preview;

    // The hints are the idle tip, the playing tip and an optional first tip;
    // InitialHintUntilTheFirstStop shows the third one lasts until the first stop.
    Preview(MusicPlayer& player, MusicPreview::Hints hints = {QStringLiteral("播放当前曲目"),
                                                              QStringLiteral("停止播放"),
                                                              {}}) {
        // A current of -1 yields an empty file name, which NoCurrentEntryPlaysNothing relies on to
        // open nothing.
        preview = std::make_unique<MusicPreview>(
            player, prompts, button, shape, hints,
            [this] { return current < 0 ? QString() : rows[current]; }, nullptr);
        // The track callbacks report the current row and the row count, and set a row; the setter
        // stops any playback before moving current, so Next and Previous never leave an old track
        // playing.
        preview->setTracks({[this] { return current; }, [this] { return int(rows.size()); },
                            [this](int row) {
                                preview->StopIfPlaying();
                                current = row;
                            }});
    }
    // All three must hold: the button shows "4", the timer is stopped and the shape has the idle
    // colour.
    bool idle() const {
        return button->text() == QLatin1String("4") && !preview->timer()->isActive() &&
               shape->brushColor() == MusicPreview::kIdle;
    }
    // The colour is not checked here because it alternates on each tick while a track plays.
    bool playing() const {
        return button->text() == QLatin1String("<") && preview->timer()->isActive();
    }
};

// Each fixture is written into row 0 and played until the preview stops by itself; a length of 0
// afterwards shows the player closed the track, and no error may be prompted.
TEST(MusicPreview, RealPlayerReturnsToIdleAtTheEndOfEachFormat) {
    ProgramDir dir;
    SdlMusicPlayer player;
    Preview p(player);
    for (const AudioFixture& f : kAudioFixtures) {
        p.rows[0] = dir.file(QLatin1String(f.name));
        f.write(p.rows[0]);
        p.current = 0;
        p.button->click();
        EXPECT_TRUE(p.playing()) << f.name;
        EXPECT_EQ(p.button->toolTip(), QStringLiteral("停止播放"));
        EXPECT_TRUE(WaitFor([&] { return p.idle(); })) << f.name;
        EXPECT_EQ(p.button->toolTip(), QStringLiteral("播放当前曲目"));
        EXPECT_EQ(player.length(), 0) << "closed at the end";
    }
    EXPECT_TRUE(p.prompts.errors.isEmpty());
}

// The sound the mixer has handed the device since restart(), in milliseconds:
// what has been heard, counted in sound rather than on a clock, so that a busy
// machine, which only delays the device, cannot change it.
class HeardSound {
public:
    // The mixer must be open.
    HeardSound() {
        // ms() divides by these values, so they must describe the opened device; the mixer must be
        // open before construction.
        Mix_QuerySpec(&rate_, &format_, &channels_);
        // The post-mix callback runs on the audio thread, which is why bytes_ is atomic while the
        // test thread reads ms().
        Mix_SetPostMix(&HeardSound::mixed, this);
    }
    // Unregisters the callback so the mixer never calls into a destroyed object.
    ~HeardSound() { Mix_SetPostMix(nullptr, nullptr); }
    HeardSound(const HeardSound&) = delete;
    HeardSound& operator=(const HeardSound&) = delete;

    void restart() { bytes_ = 0; }
    qint64 ms() const {
        // Bytes become milliseconds through bytes per second: 44100 Hz, 2 channels and 16 bits
        // give 176400 bytes a second, so 88200 bytes read as 500 ms.
        return bytes_ * 1000 / (qint64(rate_) * channels_ * SDL_AUDIO_BITSIZE(format_) / 8);
    }

private:
    // The static trampoline receives this object as self and adds each mixed buffer's length.
    static void mixed(void* self, Uint8*, int length) {
        static_cast<HeardSound*>(self)->bytes_ += length;
    }
    std::atomic<qint64> bytes_{0};
    int rate_ = 0;
    Uint16 format_ = 0;
    int channels_ = 0;
};

// The mixer's decoder reaches the end of a track well before the sound does (by
// about half a second for a low-rate WAV); the preview must play to what is heard.
TEST(MusicPreview, RealPlayerDoesNotStopBeforeTheTrackIsHeard) {
    // Each case has a writer for its file and the milliseconds of sound it must be heard for.
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
        qint64 heardMs;
    };
    const Case cases[] = {
        {"low.wav", [](const QString& p) { WriteWav(p, 1000, 8000); }, 1000},
        {"song.mid", [](const QString& p) { WriteMidi(p, 1500); }, 1500},
    };
    ProgramDir dir;
    for (const Case& c : cases)
        c.write(dir.file(QString::fromLatin1(c.name)));
    SdlMusicPlayer player;
    // Opening and closing a track comes before HeardSound is built, whose constructor requires an
    // open mixer.
    player.open(dir.file(QString::fromLatin1(cases[0].name)));
    player.close();
    HeardSound heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh Preview on the shared player, with its one file as row 0.
        Preview p(player);
        p.rows = {dir.file(QString::fromLatin1(c.name))};
        // The counter is reset just before Start so only this case's sound is counted.
        heard.restart();
        p.preview->Start();
        ASSERT_TRUE(p.playing());
        ASSERT_TRUE(WaitFor([&] { return p.idle(); }, 8000));
        // The end may be seen before the device's last buffer (46 ms) is
        // counted; stopping at the decoder's end would come some 500 ms early.
        EXPECT_GE(heard.ms(), c.heardMs - 120);
    }
}

// A missing file leaves the preview idle with exactly one error naming the file, and the tool tip
// stays the idle hint.
TEST(MusicPreview, FailedOpenLeavesItIdleAndShowsTheMediaText) {
    ProgramDir dir;
    SdlMusicPlayer player;
    Preview p(player);
    p.rows[0] = dir.file(QStringLiteral("gone.wav"));
    p.button->click();
    EXPECT_TRUE(p.idle());
    ASSERT_EQ(p.prompts.errors.size(), 1);
    EXPECT_TRUE(p.prompts.errors[0].contains(QStringLiteral("gone.wav")));
    EXPECT_EQ(p.button->toolTip(), QStringLiteral("播放当前曲目"));
}

// Each tick after the position moves flips the colour, giving idle, playing, idle; the preview
// stops only when the position reaches the length.
TEST(MusicPreview, TicksBlinkUntilPositionEqualsLength) {
    ScriptedPlayer player;
    Preview p(player);
    p.preview->Start();
    EXPECT_EQ(p.shape->brushColor(), MusicPreview::kPlaying);
    EXPECT_EQ(player.opened, QStringList{QStringLiteral("a.mp3")});
    const QColor expected[] = {MusicPreview::kIdle, MusicPreview::kPlaying, MusicPreview::kIdle};
    for (const QColor& c : expected) {
        player.pos += 50;
        p.preview->Tick();
        EXPECT_EQ(p.shape->brushColor(), c);
    }
    // One short of the stopping position keeps it playing; at 1000 it stops and closes the player
    // exactly once.
    player.pos = 999;
    p.preview->Tick();
    EXPECT_TRUE(p.playing());
    const int closes = player.closes;
    player.pos = 1000;
    p.preview->Tick();
    EXPECT_TRUE(p.idle());
    EXPECT_EQ(player.closes, closes + 1);
    p.preview->Tick();
    EXPECT_TRUE(p.idle()) << "an idle preview ignores ticks";
}

// A zero length stops playback at the first tick. A click while playing stops it, and each start
// opens the file, so there are two opens.
TEST(MusicPreview, ZeroLengthStopsAtFirstTickAndToggleTwiceStops) {
    ScriptedPlayer player;
    Preview p(player);
    player.len = 0;
    p.button->click();
    p.preview->Tick();
    EXPECT_TRUE(p.idle());

    player.len = 1000;
    p.button->click();
    EXPECT_TRUE(p.playing());
    p.button->click();
    EXPECT_TRUE(p.idle());
    EXPECT_EQ(player.opened.size(), 2);
}

// With no current row, a click opens nothing, prompts no error and stays idle.
TEST(MusicPreview, NoCurrentEntryPlaysNothing) {
    ScriptedPlayer player;
    Preview p(player);
    p.current = -1;
    p.button->click();
    EXPECT_TRUE(p.idle());
    EXPECT_TRUE(player.opened.isEmpty());
    EXPECT_TRUE(p.prompts.errors.isEmpty());
}

// Previous on the first row and Next on the last neither move nor open anything, so the opened
// list holds only the real moves: b, c, b.
TEST(MusicPreview, NextAndPreviousPlayTheNewRowAndStopAtTheEnds) {
    ScriptedPlayer player;
    Preview p(player);
    p.current = 0;
    p.preview->Previous();
    EXPECT_TRUE(p.idle()) << "previous on the first row";
    p.preview->Next();
    EXPECT_EQ(p.current, 1);
    EXPECT_TRUE(p.playing());
    p.preview->Next();
    EXPECT_EQ(p.current, 2);
    EXPECT_TRUE(p.playing());
    EXPECT_EQ(p.shape->brushColor(), MusicPreview::kPlaying);
    p.preview->Next();
    EXPECT_EQ(p.current, 2) << "next on the last row";
    p.preview->Previous();
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(player.opened, (QStringList{QStringLiteral("b.mid"), QStringLiteral("c.wav"),
                                          QStringLiteral("b.mid")}));
}

// Two clicks start and stop playback; after the first stop, the initial hint gives way to the idle
// tip.
TEST(MusicPreview, InitialHintUntilTheFirstStop) {
    ScriptedPlayer player;
    Preview p(player, {QStringLiteral("播放当前曲目"), QStringLiteral("停止播放"),
                       QStringLiteral("播放列表中的当前音乐")});
    EXPECT_EQ(p.button->toolTip(), QStringLiteral("播放列表中的当前音乐"));
    p.button->click();
    p.button->click();
    EXPECT_EQ(p.button->toolTip(), QStringLiteral("播放当前曲目"));
}

// Two previews share one player, and starting the second leaves the first idle.
TEST(MusicPreview, StartingOnePreviewStopsTheOther) {
    ScriptedPlayer player;
    Preview first(player), second(player);
    first.button->click();
    second.button->click();
    EXPECT_TRUE(first.idle());
    EXPECT_TRUE(second.playing());
}

} // namespace
