/*
 * Checks that LengthText formats lengths as minutes and seconds. Checks that TrackLengths measures
 * each file through its callback once and keeps the result by file. A file whose length is unknown
 * gets a tip with its reason but never its name, and forgetUnknown makes only those files be
 * measured again. The second test uses the real SdlMusicPlayer and counts the calls through the
 * file names the callback records.
 */
#include "common/audiofixtures.h"
#include "media/musicplayer.h"
#include "media/readproblem.h"
#include "musiceditor/tracklengths.h"
#include "musiclibrary.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Rounds to the nearest second, half up, yet any positive length shows at least 0:01; zero and
// negative lengths give no text, and minutes never roll over into hours.
TEST(TrackLengths, LengthTextIsMinutesAndSeconds) {
    const std::pair<qint64, const char*> cases[] = {
        {0, ""},          {-5, ""},           {1, "0:01"},          {499, "0:01"},
        {1499, "0:01"},   {1500, "0:02"},     {59'499, "0:59"},     {59'500, "1:00"},
        {61'000, "1:01"}, {754'000, "12:34"}, {3'600'000, "60:00"},
    };
    for (const auto& [ms, shown] : cases)
        EXPECT_EQ(LengthText(ms), QString::fromUtf8(shown)) << ms;
}

// The real player measures each kind of file once, when it is first asked for;
// a file it cannot open gives its reason, never its library name, and is
// measured again once forgotten.
TEST(TrackLengths, MeasuredByThePlayerOnceAndKeptByFile) {
    MusicLibraryDir lib;
    lib.write({}, false);
    WriteWav(lib.libFile("M1.wav"), 3000, 8000);
    WriteMp3(lib.libFile("M2.mp3"), 115); // 115 frames of 26.1 ms
    WriteMidi(lib.libFile("M3.mid"), 2000);
    WriteAll(lib.libFile("M4.mp3"), QByteArray("not music\n").repeated(90));
    WriteAll(lib.libFile("M5.wav"), QByteArray());
    SdlMusicPlayer player;
    QStringList measured;
    // Each call appends the file name, so measured tells how often, and for which files, the
    // player was asked.
    TrackLengths lengths(lib.library(), [&](const QString& path) {
        measured << QFileInfo(path).fileName();
        return player.lengthOf(path);
    });

    EXPECT_EQ(lengths.tip("M1.wav"), "时长：0:03");
    EXPECT_EQ(lengths.tip("M2.mp3"), "时长：0:03");
    // A MIDI length is allowed a range of seconds rather than one exact value.
    EXPECT_TRUE(QRegularExpression("^时长：0:0[2-5]$").match(lengths.tip("M3.mid")).hasMatch())
        << lengths.tip("M3.mid").toStdString();
    const struct {
        const char* file;
        QString reason;
    } unknown[] = {
        {"M4.mp3", {}}, // the reader's own words
        {"M5.wav", CauseSentence(ReadCause::Empty, MediaKind::Music)},
        {"M6.wav", "找不到音乐文件。"},
        {"../M1.wav", InvalidFileNameReason()},
    };
    // Each unknown file has length 0 and a tip that starts with 不详 and a line break before its
    // reason.
    for (const auto& u : unknown) {
        const QString tip = lengths.tip(u.file);
        EXPECT_EQ(lengths.of(u.file).ms, 0) << u.file;
        EXPECT_TRUE(tip.startsWith("时长：不详\n")) << tip.toStdString();
        if (!u.reason.isEmpty()) {
            EXPECT_TRUE(tip.endsWith(u.reason)) << tip.toStdString();
        }
        // Only the last path part is checked, so "../M1.wav" is checked as "M1.wav".
        EXPECT_FALSE(tip.contains(QString::fromUtf8(u.file).section('/', -1))) << tip.toStdString();
    }
    EXPECT_TRUE(lengths.of("M4.mp3").problem.startsWith(
        CauseSentence(ReadCause::WrongKind, MediaKind::Music)))
        << lengths.of("M4.mp3").problem.toStdString();
    // "../M1.wav" is absent: an invalid file name is rejected without asking the player.
    EXPECT_EQ(measured, QStringList({"M1.wav", "M2.mp3", "M3.mid", "M4.mp3", "M5.wav", "M6.wav"}));

    // Asked again, nothing is measured; once forgotten, only what was unknown is.
    lengths.tip("M1.wav");
    lengths.tip("M6.wav");
    // Both the known result and the unknown one were kept, so neither is measured again.
    EXPECT_EQ(measured.size(), 6);
    // M6 now exists, but its "not found" result stays kept until forgetUnknown drops it.
    WriteWav(lib.libFile("M6.wav"), 2000, 8000);
    lengths.forgetUnknown();
    EXPECT_EQ(lengths.tip("M6.wav"), "时长：0:02");
    EXPECT_EQ(lengths.tip("M1.wav"), "时长：0:03");
    EXPECT_EQ(measured.size(), 7);
}

} // namespace
