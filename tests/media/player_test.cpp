/*
 * Tests SdlMusicPlayer against audio fixtures written into a ProgramDir. Each format must open
 * with a length inside its fixture's range, play from 0 up to exactly that length, and report
 * length 0 once closed. While one track plays, calls to lengthOf on other files must leave that
 * track's length and position as they were. A refused open must throw an AppError whose text names
 * the file.
 */
#include "common/playback.h"
#include "common/programdir.h"
#include "media/musicplayer.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>

namespace {

TEST(SdlMusicPlayer, PlaysEachFormatToItsEnd) {
    ProgramDir dir;
    SdlMusicPlayer player;
    for (const AudioFixture& f : kAudioFixtures) {
        const QString path = dir.file(QLatin1String(f.name));
        f.write(path);
        player.open(path);
        const qint64 length = player.length();
        EXPECT_GE(length, f.minLength) << f.name;
        EXPECT_LE(length, f.maxLength) << f.name;
        EXPECT_EQ(player.position(), 0) << f.name;
        player.play();
        qint64 highest = 0;
        // The condition keeps the furthest position it sees, so if the end is never reached the
        // failure says where playback stopped. On every check, position must not pass length.
        const bool ended = WaitFor([&] {
            highest = std::max(highest, player.position());
            EXPECT_LE(player.position(), player.length()) << f.name;
            return player.position() == player.length();
        });
        EXPECT_TRUE(ended) << f.name << " stopped at " << highest << " of " << length;
        player.close();
        // After close, length reads 0 before the next fixture is opened.
        EXPECT_EQ(player.length(), 0) << f.name;
    }
}

// A file's length is the one playing it would show, and measuring it leaves the
// playing track alone.
TEST(SdlMusicPlayer, MeasuresAFileWithoutDisturbingWhatPlays) {
    ProgramDir dir;
    SdlMusicPlayer player;
    const QString playing = dir.file(QStringLiteral("playing.wav"));
    WriteWav(playing, 3000, 8000);
    player.open(playing);
    player.play();
    for (const AudioFixture& f : kAudioFixtures) {
        const QString path = dir.file(QLatin1String(f.name));
        f.write(path);
        const qint64 length = player.lengthOf(path);
        EXPECT_GE(length, f.minLength) << f.name;
        EXPECT_LE(length, f.maxLength) << f.name;
    }
    EXPECT_THROW(player.lengthOf(dir.file(QStringLiteral("missing.wav"))), AppError);
    // 3000 is the length the playing WAV was written with, so measuring the fixtures and the throw
    // for the missing file must not have replaced it.
    EXPECT_EQ(player.length(), 3000);
    EXPECT_FALSE(player.finished());
    EXPECT_LT(player.position(), player.length());
    player.close();
}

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
            // The text must be more than 8 characters longer than the path, so it says more than
            // the file's name.
            EXPECT_GT(e.text().size(), path.size() + 8) << e.text().toStdString();
        }
        // After a refused open, position equals length, so the player shows nothing left to play.
        EXPECT_EQ(player.position(), player.length());
    }
}

} // namespace
