/*
 * Tests the order in which an album's tracks are played and the background music that plays them.
 * Playlist is tested alone: the track after each end under each repeat mode, the user's next and
 * previous steps, and PlaceToTry against cases shared with the web album. The BackgroundMusic
 * tests write a small music album to disk with MusicAlbum. They play it either through the real
 * player, counting opens and waiting for tracks to end, or through HeldPlayer, where a track ends
 * only when the test says so and every state change can be stepped through. Files that cannot play
 * are expected to be told through Notices, once per file.
 */
#include "viewer/albumfolder.h"

#include "common/playback.h"
#include "media/musicplayer.h"
#include "store/error.h"
#include "viewer/core/album.h"
#include "viewer/core/backgroundmusic.h"
#include "viewer/core/notices.h"
#include "viewer/core/playlist.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

struct PlaylistCase {
    const char* name;
    Repeat repeat;
    QList<int> tracks;
    // -1 means no track is current, so the list has stopped.
    QList<int> afterEnds; // current() after each track end, from the first track
};

// Lets gtest print a case by its name.
void PrintTo(const PlaylistCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaylistOrder : public ::testing::TestWithParam<PlaylistCase> {};

TEST_P(PlaylistOrder, FollowsTheRepeatMode) {
    const PlaylistCase& c = GetParam();
    Playlist list;
    list.setRepeat(c.repeat);
    list.setTracks(c.tracks);
    // Before any end, the first track is current, or -1 when the list is empty.
    ASSERT_EQ(list.current(), c.tracks.value(0, -1));
    QList<int> seen;
    // One advance per expected value. In InOrderStopsAtTheEnd, {0, 1, 2} gives 1, then 2, then -1,
    // and -1 stays.
    for (int i = 0; i < c.afterEnds.size(); ++i)
        seen << list.advanceAfterEnd();
    EXPECT_EQ(seen, c.afterEnds);
}

// ChosenTracks shows that the values are track numbers rather than places: with {4, 2} and repeat
// all, the ends give 2, 4, 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistOrder,
    ::testing::Values(PlaylistCase{"InOrderStopsAtTheEnd", Repeat::None, {0, 1, 2}, {1, 2, -1, -1}},
                      PlaylistCase{"RepeatOne", Repeat::One, {0, 1, 2}, {0, 0, 0}},
                      PlaylistCase{"RepeatAll", Repeat::All, {0, 1, 2}, {1, 2, 0, 1}},
                      PlaylistCase{"ChosenTracks", Repeat::All, {4, 2}, {2, 4, 2}},
                      PlaylistCase{"Empty", Repeat::All, {}, {-1}}),
    [](const auto& test) { return std::string(test.param.name); });

// The web album's page.js passes over failed tracks by the same rule, tested
// on the same cases in tests/web.
TEST(Playlist, PlaceToTryPassesOverFailedTracks) {
    // ZELVORA_SOURCE_DIR is a string literal that joins with the path next to it.
    QFile file(QStringLiteral(ZELVORA_SOURCE_DIR "/tests/data/placetotry.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An unreadable or invalid file gives an empty array, which fails the check below instead of
    // passing with no cases.
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_FALSE(cases.isEmpty());
    // Turns a JSON array into numbers; anything that is not a number becomes 0.
    const auto numbers = [](const QJsonValue& array) {
        QList<int> list;
        for (const QJsonValue& n : array.toArray())
            list << n.toInt();
        return list;
    };
    // Each case gives the tracks, the place to start from, the failed tracks, the step and the
    // expected place, and its "case" name is printed when it fails.
    for (const QJsonValue& value : cases) {
        const QJsonObject c = value.toObject();
        const QList<int> failed = numbers(c["failed"]);
        EXPECT_EQ(PlaceToTry(numbers(c["tracks"]), c["from"].toInt(),
                             QSet<int>(failed.begin(), failed.end()), c["step"].toInt()),
                  c["place"].toInt())
            << c["case"].toString().toStdString();
    }
}

TEST(Playlist, UserStepsGoRoundTheList) {
    Playlist list;
    list.setRepeat(Repeat::None);
    list.setTracks({5, 6, 7});
    // Previous from the first track goes round to the last, even with Repeat::None: from 5 to 7,
    // then next from 7 to 5.
    EXPECT_EQ(list.previous(), 7);
    EXPECT_EQ(list.next(), 5);
    EXPECT_EQ(list.next(), 6);
    list.setRepeat(Repeat::One);
    EXPECT_EQ(list.next(), 7) << "repeat one holds a track only at its end";
}

namespace {

// The real player, counting the files it was asked to open.
class CountingPlayer : public SdlMusicPlayer {
public:
    // Counts by the bare file name, such as "m1.wav".
    QMap<QString, int> opens;
    void open(const QString& path) override {
        ++opens[QFileInfo(path).fileName()];
        // Counted before the real open, so every attempt is counted, whatever the open does.
        SdlMusicPlayer::open(path);
    }
};

// An album of WAV tracks "m1.wav".."m<n>.wav" and a recorder of what was played.
struct MusicAlbum {
    AlbumFolder folder;
    std::unique_ptr<Album> album;
    Notices notices;
    CountingPlayer player;
    // Declared after album, notices and player, so it is destroyed before any of them.
    std::unique_ptr<BackgroundMusic> music;
    // Filled through trackStarted, which is connected in the constructor.
    QList<int> started; // every track the music started, in order

    // `missing` tracks have no file, `cut` ones claim an hour and hold 20 ms.
    MusicAlbum(int tracks, const QSet<int>& missing = {}, const QSet<int>& cut = {}) {
        folder.writePic(LiteRecord(QStringLiteral("图"), "1"));
        QByteArray records;
        // File names count from 1, but missing and cut hold track numbers from 0, hence n - 1:
        // MusicAlbum(3, {1}) leaves m2.wav unwritten. A track in both sets is written as cut.
        for (int n = 1; n <= tracks; ++n) {
            records += MusicRecord(QStringLiteral("曲%1").arg(n), {}, {}, {}, {}, {},
                                   QStringLiteral("m%1.wav").arg(n).toLatin1());
            if (cut.contains(n - 1))
                WriteShortWav(folder.data(QStringLiteral("m%1.wav").arg(n)), 20, 3600);
            else if (!missing.contains(n - 1))
                folder.writeTrack(n, 250);
        }
        folder.writeMusic(records);
        // The album is read only after every file is written.
        album = std::make_unique<Album>(folder.path(), AlbumKind::MusicCollection);
        music = std::make_unique<BackgroundMusic>(*album, player, notices);
        QObject::connect(music.get(), &BackgroundMusic::trackStarted,
                         [this](int track) { started << track; });
    }
};

} // namespace

TEST(BackgroundMusic, PlaysTheListInOrderThroughTheRealPlayerAndStops) {
    MusicAlbum a(3);
    a.music->setRepeat(Repeat::None);
    a.music->playAll();
    EXPECT_TRUE(a.music->isPlaying());
    // A negative current track means the list has run out.
    ASSERT_TRUE(WaitFor([&] { return a.music->currentTrack() < 0; }, 8000));
    EXPECT_EQ(a.started, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(a.notices.all().isEmpty());
}

// Each block has its own album and player, destroyed before the next block starts.
TEST(BackgroundMusic, RepeatOneAndRepeatAll) {
    {
        MusicAlbum a(2);
        a.music->setRepeat(Repeat::One);
        a.music->playAll();
        ASSERT_TRUE(WaitFor([&] { return a.started.size() >= 3; }, 8000));
        // Only the first starts are compared, since more may come before the check.
        EXPECT_EQ(a.started.mid(0, 3), (QList<int>{0, 0, 0}));
    }
    {
        MusicAlbum a(2);
        a.music->setRepeat(Repeat::All);
        a.music->playAll();
        ASSERT_TRUE(WaitFor([&] { return a.started.size() >= 4; }, 8000));
        EXPECT_EQ(a.started.mid(0, 4), (QList<int>{0, 1, 0, 1}));
    }
}

TEST(BackgroundMusic, ChosenTracksBecomeThePlaylist) {
    MusicAlbum a(4);
    a.music->setRepeat(Repeat::None);
    a.music->playTracks({3, 1});
    ASSERT_TRUE(WaitFor([&] { return a.music->currentTrack() < 0; }, 8000));
    EXPECT_EQ(a.started, (QList<int>{3, 1}));
}

TEST(BackgroundMusic, MissingTrackIsSkippedAndToldOnce) {
    MusicAlbum a(3, {1});
    a.music->setRepeat(Repeat::All);
    a.music->playAll();
    ASSERT_TRUE(WaitFor([&] { return a.started.size() >= 4; }, 8000));
    // Track 1 has no file, so each pass goes 0, 2; its notice names m2.wav and comes once over two
    // passes.
    EXPECT_EQ(a.started.mid(0, 4), (QList<int>{0, 2, 0, 2}));
    ASSERT_EQ(a.notices.all().size(), 1);
    EXPECT_TRUE(a.notices.all().at(0).contains(QStringLiteral("m2.wav")));
}

TEST(BackgroundMusic, NoTrackThatPlaysStopsTheMusicWithoutHanging) {
    MusicAlbum a(2, {0, 1});
    // No waiting: playAll itself gives up once both files fail, with one notice per file.
    a.music->playAll();
    EXPECT_FALSE(a.music->isPlaying());
    EXPECT_EQ(a.music->currentTrack(), -1);
    EXPECT_EQ(a.notices.all().size(), 2);
}

// A track whose header claims an hour and whose sound ends at once opens and
// stops again: it is taken as failed, told once and tried once a pass of the
// list. When every track of the list has failed in this pass the music stops
// until the user asks for it again, instead of opening the files again and again.
TEST(BackgroundMusic, ATrackThatStopsAtOnceIsTriedOncePerPass) {
    {
        MusicAlbum a(1, {}, {0});
        a.music->setRepeat(Repeat::All);
        a.music->playAll();
        ASSERT_TRUE(WaitFor([&] { return a.music->currentTrack() < 0; }, 3000));
        // A condition that is never true just lets events run for 1500 ms, so any further opens
        // would show in the count.
        WaitFor([] { return false; }, 1500);
        EXPECT_EQ(a.player.opens.value(QStringLiteral("m1.wav")), 1);
        EXPECT_FALSE(a.music->isPlaying());
        ASSERT_EQ(a.notices.all().size(), 1);
        EXPECT_TRUE(a.notices.all().at(0).contains(QStringLiteral("m1.wav")));

        // Next counts as the user asking again: the failed file is opened once more but not told
        // again.
        a.music->next();
        WaitFor([] { return false; }, 1000);
        EXPECT_EQ(a.player.opens.value(QStringLiteral("m1.wav")), 2) << "the user asked again";
        EXPECT_EQ(a.notices.all().size(), 1);
    }
    {
        // Track 0 plays, track 1 is cut and track 2 is missing. The starts of track 0 count the
        // passes, and the last pass may not have reached the failing files yet when the wait ends,
        // hence the range below.
        MusicAlbum a(3, {2}, {1});
        a.music->setRepeat(Repeat::All);
        a.music->playAll();
        ASSERT_TRUE(WaitFor([&] { return a.started.count(0) >= 4; }, 8000));
        const int passes = int(a.started.count(0));
        for (const char* name : {"m2.wav", "m3.wav"}) {
            const int opens = a.player.opens.value(QString::fromLatin1(name));
            EXPECT_GE(opens, passes - 1) << name;
            EXPECT_LE(opens, passes) << name;
        }
        // Two notices, one for each failing file, however many passes ran.
        EXPECT_EQ(a.notices.all().size(), 2);
    }
}

TEST(BackgroundMusic, PauseHoldsTheTrackPastItsLength) {
    MusicAlbum a(2);
    a.music->setRepeat(Repeat::None);
    a.music->playAll();
    // Paused straight after playAll, before the first track can end.
    a.music->setPaused(true);
    EXPECT_TRUE(a.music->isPaused());
    WaitFor([] { return false; }, 600);
    EXPECT_EQ(a.music->currentTrack(), 0) << "a held track does not end";
    a.music->setPaused(false);
    ASSERT_TRUE(WaitFor([&] { return a.music->currentTrack() < 0; }, 8000));
    EXPECT_EQ(a.started, (QList<int>{0, 1}));
}

namespace {

// A player that plays nothing: a track ends when the test says so, and the
// files named broken do not open.
class HeldPlayer : public MusicPlayer {
public:
    QSet<QString> broken;
    bool ended = false;
    // Throws for a broken name; otherwise clears ended, so a newly opened track has not finished.
    void open(const QString& path) override {
        if (broken.contains(QFileInfo(path).fileName()))
            throw AppError(QStringLiteral("打不开 ") + path);
        ended = false;
    }
    void play() override {}
    void close() override {}
    qint64 position() const override { return 0; }
    // Position and length stay 0, so only finished tells the music that a track ended.
    qint64 length() const override { return 0; }
    bool finished() const override { return ended; }
};

enum class Step { PlayAll, PlaySecond, Pause, Resume, Next, Stop, TrackEnds };

struct StateCase {
    const char* name;
    QSet<QString> broken;
    QList<Step> steps;
    // Every state told through stateChanged, in order.
    QList<BackgroundMusic::State> told; // every stateChanged, in order
};

} // namespace

// Indexes the names by the enum's value, so it relies on State's values being 0, 1 and 2 in this
// order.
void PrintTo(BackgroundMusic::State state, std::ostream* os) {
    constexpr const char* names[] = {"Stopped", "Playing", "Paused"};
    *os << names[int(state)];
}

// The state is told once a change, and nothing is ever held while nothing
// plays: a held track given up for a list that cannot play, or stopped, leaves
// the music stopped, not paused.
TEST(BackgroundMusic, StateFollowsWhatIsHeard) {
    using S = BackgroundMusic::State;
    const StateCase cases[] = {
        {"PauseThenStop",
         {},
         {Step::PlayAll, Step::Pause, Step::Stop},
         {S::Playing, S::Paused, S::Stopped}},
        {"PauseThenNext",
         {},
         {Step::PlayAll, Step::Pause, Step::Next},
         {S::Playing, S::Paused, S::Playing}},
        {"PausedThenAListThatCannotPlay",
         {QStringLiteral("m2.wav")},
         {Step::PlayAll, Step::Pause, Step::PlaySecond},
         {S::Playing, S::Paused, S::Stopped}},
        {"PauseAndResumeTwice",
         {},
         {Step::PlayAll, Step::Pause, Step::Pause, Step::Resume, Step::Resume},
         {S::Playing, S::Paused, S::Playing}},
        {"PauseWhileStoppedThenResumeStartsOver", {}, {Step::Pause, Step::Resume}, {S::Playing}},
        {"TheListEndsThenResumeStartsOver",
         {},
         {Step::PlayAll, Step::TrackEnds, Step::TrackEnds, Step::Resume},
         {S::Playing, S::Stopped, S::Playing}},
        {"NoTrackOpens", {QStringLiteral("m1.wav"), QStringLiteral("m2.wav")}, {Step::PlayAll}, {}},
    };
    // Every case has its own folder, album, player and music, so no state passes between cases.
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlbumFolder folder;
        folder.writePic(LiteRecord(QStringLiteral("图"), "1"));
        // The two records name m1.wav and m2.wav, and no files are written; HeldPlayer never reads
        // them.
        folder.writeMusic(MusicRecord(QStringLiteral("曲1"), {}, {}, {}, {}, {}, "m1.wav") +
                          MusicRecord(QStringLiteral("曲2"), {}, {}, {}, {}, {}, "m2.wav"));
        const Album album(folder.path(), AlbumKind::MusicCollection);
        Notices notices;
        HeldPlayer player;
        player.broken = c.broken;
        BackgroundMusic music(album, player, notices);
        music.setRepeat(Repeat::None);
        // The list holds both tracks, so a resume from stopped has something to start over with.
        music.playlist().setTracks({0, 1});
        QList<S> told;
        // Connected after setup, so only the changes caused by the steps are recorded.
        QObject::connect(&music, &BackgroundMusic::stateChanged, [&](S state) { told << state; });
        int started = 0;
        QObject::connect(&music, &BackgroundMusic::trackStarted, [&] { ++started; });

        for (const Step step : c.steps) {
            switch (step) {
            case Step::PlayAll:
                music.playAll();
                break;
            case Step::PlaySecond:
                music.playTracks({1});
                break;
            case Step::Pause:
                music.setPaused(true);
                break;
            case Step::Resume:
                music.setPaused(false);
                break;
            case Step::Next:
                music.next();
                break;
            case Step::Stop:
                music.stop();
                break;
            // Marks the track as ended, then waits until the music has either started another
            // track or stopped.
            case Step::TrackEnds: {
                const int before = started;
                player.ended = true;
                ASSERT_TRUE(WaitFor([&] { return started > before || !music.isPlaying(); }));
                break;
            }
            }
            // After every step the music is stopped exactly when no track is current.
            EXPECT_EQ(music.state() == S::Stopped, music.currentTrack() < 0)
                << "after step " << int(step);
        }
        EXPECT_EQ(told, c.told);
    }
}

TEST(BackgroundMusic, TheProgramStillEndsWhenTheSystemAsks) {
    MusicAlbum a(1);
    a.music->playAll();
    ASSERT_TRUE(a.music->isPlaying());
    // Playing must leave SIGTERM and SIGINT with their default handling.
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction action = {};
        // With a null new action, sigaction only reads the current one.
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}
