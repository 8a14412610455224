/*
 * Tests the SDL-backed music player on written WAV, MIDI and MP3 files, and the MusicPreview
 * control that drives a player through a button, an indicator shape and a timer. The tests with
 * the real player run the event loop through WaitFor until playback reaches its length. The others
 * use ScriptedPlayer, whose position and length the test sets by hand, and call Tick directly, so
 * each blink and stop happens at a known moment. Preview wires one MusicPreview to a host widget
 * and a three-row track list whose current row the test moves.
 */
#include "app/musicplayer.h"
#include "app/preview.h"
#include "common/audiofixtures.h"
#include "common/programdir.h"
#include "common/scriptedprompts.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace {

// One fixture file to write, and the range in milliseconds that the player's reported length must
// fall in.
struct Fixture {
    const char* name;
    std::function<void(const QString&)> write;
    qint64 minLength, maxLength; // ms
};

const Fixture kFixtures[] = {
    {"tone.wav", [](const QString& p) { WriteWav(p, 300); }, 290, 310},
    {"note.mid", [](const QString& p) { WriteMidi(p, 300); }, 250, 1500},
    {"silence.mp3", [](const QString& p) { WriteMp3(p, 12); }, 250, 400},
};

// Runs the event loop until done() holds or the deadline passes.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    // Events are processed in slices of at most 10 ms so the timers driving playback fire. The
    // final done() call decides the result, so a condition met right at the deadline still counts.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// For each format: open, check the length range and a start position of 0, play, and wait until
// position equals length; highest keeps how far it got for the failure message.
TEST(SdlMusicPlayer, PlaysEachFormatToItsEnd) {
    ProgramDir dir;
    SdlMusicPlayer player;
    for (const Fixture& f : kFixtures) {
        const QString path = dir.file(QLatin1String(f.name));
        f.write(path);
        player.open(path);
        const qint64 length = player.length();
        EXPECT_GE(length, f.minLength) << f.name;
        EXPECT_LE(length, f.maxLength) << f.name;
        EXPECT_EQ(player.position(), 0) << f.name;
        player.play();
        qint64 highest = 0;
        const bool ended = WaitFor([&] {
            highest = std::max(highest, player.position());
            // Checked at every poll, so a position that ever passes the length fails even if it
            // ends equal.
            EXPECT_LE(player.position(), player.length()) << f.name;
            return player.position() == player.length();
        });
        EXPECT_TRUE(ended) << f.name << " stopped at " << highest << " of " << length;
        player.close();
        EXPECT_EQ(player.length(), 0) << f.name;
    }
}

// Both a missing file and a file of junk bytes must throw an AppError whose text names the file.
// After each failure the player's position must equal its length.
TEST(SdlMusicPlayer, OpenErrorNamesTheFileAndTheMediaLayer) {
    ProgramDir dir;
    SdlMusicPlayer player;
    const QString junk = dir.file(QStringLiteral("junk.mp3"));
    WriteAll(junk, QByteArray("not music at all"));
    for (const QString& path : {dir.file(QStringLiteral("missing.wav")), junk}) {
        try {
            player.open(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QFileInfo(path).fileName())) << e.text().toStdString();
            // Longer than the path plus 8 characters, so the text carries more than the file name
            // alone.
            EXPECT_GT(e.text().size(), path.size() + 8) << e.text().toStdString();
        }
        EXPECT_EQ(player.position(), player.length());
    }
}

// A player whose position and length the test sets, for ticks at exact moments.
class ScriptedPlayer : public MusicPlayer {
public:
    // Paths passed to open, in order; open for failOn throws instead and is not recorded.
    QStringList opened;
    // Counts close calls, so a test can see that reaching the end closed the player once.
    int closes = 0;
    qint64 pos = 0, len = 1000;
    QString failOn;

    void open(const QString& path) override {
        if (path == failOn)
            throw AppError(QStringLiteral("无法打开音乐文件\"%1\"：no such file").arg(path));
        opened << path;
    }
    // play rewinds to 0 without touching len, so the test moves pos to reach the end.
    void play() override { pos = 0; }
    void close() override { ++closes; }
    qint64 position() const override { return pos; }
    qint64 length() const override { return len; }
};

// Members are destroyed in reverse order, so preview goes first, before host deletes the button
// and shape it refers to.
struct Preview {
    ScriptedPrompts prompts;
    QWidget host;
    SymbolButton* button = new SymbolButton(QStringLiteral("4"), &host);
    IndicatorShape* shape = new IndicatorShape(&host);
    QStringList rows{QStringLiteral("a.mp3"), QStringLiteral("b.mid"), QStringLiteral("c.wav")};
    int current = 0;
    std::unique_ptr<MusicPreview> preview;

    Preview(MusicPlayer& player, MusicPreview::Hints hints = {QStringLiteral("播放当前曲目"),
                                                              QStringLiteral("停止播放"),
                                                              {}}) {
        // The name callback gives an empty string when current is -1, which
        // NoCurrentEntryPlaysNothing relies on.
        preview = std::make_unique<MusicPreview>(
            player, prompts, button, shape, hints,
            [this] { return current < 0 ? QString() : rows[current]; }, nullptr);
        // The three callbacks give the current row, the row count and a row setter; the setter
        // stops any playback before it moves current.
        preview->setTracks({[this] { return current; }, [this] { return int(rows.size()); },
                            [this](int row) {
                                preview->StopIfPlaying();
                                current = row;
                            }});
    }
    // Idle needs the "4" caption, a stopped timer and the idle colour; playing checks no colour,
    // since it blinks.
    bool idle() const {
        return button->text() == QLatin1String("4") && !preview->timer()->isActive() &&
               shape->brushColor() == MusicPreview::kIdle;
    }
    bool playing() const {
        return button->text() == QLatin1String("<") && preview->timer()->isActive();
    }
};

// Each click starts the real player on a new fixture. The preview must go back to idle on its own
// at the end, swapping the tooltip back and closing the player, which shows as length 0.
TEST(MusicPreview, RealPlayerReturnsToIdleAtTheEndOfEachFormat) {
    ProgramDir dir;
    SdlMusicPlayer player;
    Preview p(player);
    for (const Fixture& f : kFixtures) {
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

// Opening a missing file leaves the preview idle and gives exactly one error, which names the
// file.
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

// Start shows the playing colour, and each tick before the end flips it, giving idle, playing,
// idle for three ticks. At 999 of 1000 it still plays. At 1000 it stops and closes once. A later
// tick changes nothing.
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

// With length 0, the first tick already finds position equal to length and stops. A second click
// while playing stops too; each start opened once, two in all.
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

TEST(MusicPreview, NoCurrentEntryPlaysNothing) {
    ScriptedPlayer player;
    Preview p(player);
    p.current = -1;
    p.button->click();
    EXPECT_TRUE(p.idle());
    EXPECT_TRUE(player.opened.isEmpty());
    EXPECT_TRUE(p.prompts.errors.isEmpty());
}

// Previous on row 0 does nothing and stays idle; Next moves one row and plays it; Next on the last
// row keeps current at 2. So only b, c and b are opened.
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

// The third hint shows until the first stop; after one start and stop the usual idle hint replaces
// it.
TEST(MusicPreview, InitialHintUntilTheFirstStop) {
    ScriptedPlayer player;
    Preview p(player, {QStringLiteral("播放当前曲目"), QStringLiteral("停止播放"),
                       QStringLiteral("播放列表中的当前音乐")});
    EXPECT_EQ(p.button->toolTip(), QStringLiteral("播放列表中的当前音乐"));
    p.button->click();
    p.button->click();
    EXPECT_EQ(p.button->toolTip(), QStringLiteral("播放当前曲目"));
}

// Two previews share one player, and starting the second stops the first.
TEST(MusicPreview, StartingOnePreviewStopsTheOther) {
    ScriptedPlayer player;
    Preview first(player), second(player);
    first.button->click();
    second.button->click();
    EXPECT_TRUE(first.idle());
    EXPECT_TRUE(second.playing());
}

} // namespace
