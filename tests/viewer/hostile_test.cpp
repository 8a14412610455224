#include "viewer/albumfolder.h"
#include "viewer/decodewatch.h"
#include "viewer/viewerprobe.h"

#include "common/childcost.h"
#include "common/jpegfixtures.h"
#include "media/musicplayer.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/see2frm.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>

// Albums are outside input: one unpacked from an archive or sent by someone else
// may hold anything. Each case opens the real viewer window in a child process
// of its own, which the test measures and stops should it run away.

namespace {

const QString kDamaged = QStringLiteral("缺失或已损坏");

std::unique_ptr<QWidget> OpenViewer(AlbumKind kind, const QString& folder, MusicPlayer& player) {
    std::unique_ptr<QWidget> window;
    if (kind == AlbumKind::Standard)
        window = std::make_unique<TSee1Frm>(folder, player);
    else
        window = std::make_unique<TSee2Frm>(folder, player);
    return window;
}

// What the window shows once `settled` holds (or after ten seconds), and where
// its pictures were decoded meanwhile (see DecodeWatch). The thread waits in its
// event loop, so that the child's time is the viewer's own.
struct Seen {
    bool settled = false;
    int decodesOnWindowThread = 0;
    int decodesBeside = 0;
    int decodesHoldingTheWindow = 0;
    QString pictureText;
    bool pictureShown = false;
    QString notices;
    QString description;
    bool musicPlaying = false;

    QString encode() const {
        return QStringList{QString::number(settled),
                           QString::number(decodesOnWindowThread),
                           QString::number(decodesBeside),
                           QString::number(decodesHoldingTheWindow),
                           pictureText,
                           QString::number(pictureShown),
                           notices,
                           description,
                           QString::number(musicPlaying)}
            .join(QChar(0x1F));
    }
    static Seen decode(const QString& text) {
        const QStringList p = text.split(QChar(0x1F));
        if (p.size() != 9) {
            Seen broken;
            broken.pictureText = text;
            return broken;
        }
        return {p[0] == QLatin1String("1"),
                p[1].toInt(),
                p[2].toInt(),
                p[3].toInt(),
                p[4],
                p[5] == QLatin1String("1"),
                p[6],
                p[7],
                p[8] == QLatin1String("1")};
    }
    // The window neither decoded a picture itself nor waited for one.
    void expectTheWindowNeverHeld() const {
        EXPECT_EQ(decodesOnWindowThread, 0) << "pictures decoded on the window's thread";
        EXPECT_EQ(decodesHoldingTheWindow, 0) << "decodes the window waited for";
        EXPECT_GT(decodesBeside, 0) << "no decode was seen at all";
    }
};

Seen Watch(AlbumKind kind, const QString& folder, const std::function<bool(QWidget&)>& settled) {
    SdlMusicPlayer player;
    std::optional<DecodeWatch> decodes;
    decodes.emplace();
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { decodes->turned(); });
    heartbeat.start();
    const std::unique_ptr<QWidget> window = OpenViewer(kind, folder, player);
    window->show();
    Seen seen;
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        seen.settled = settled(*window);
        if (seen.settled)
            loop.quit();
    });
    look.start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    heartbeat.stop();
    seen.decodesOnWindowThread = decodes->onWindowThread();
    seen.decodesBeside = decodes->beside();
    seen.decodesHoldingTheWindow = decodes->holdingTheWindow();
    // The window waits for the reads still under way as it closes.
    decodes.reset();
    seen.pictureText = Picture(*window).text();
    seen.pictureShown = !Picture(*window).picture().isNull();
    seen.notices = Notice(*window);
    if (auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("PsmMemo")))
        seen.description = memo->toPlainText();
    if (auto* see1 = dynamic_cast<TSee1Frm*>(window.get()))
        seen.musicPlaying = see1->music().isPlaying();
    return seen;
}

struct HostilePicture {
    const char* name;
    QByteArray bytes;
};

} // namespace

// Pictures whose header asks for gigabytes or for endless scans, as the large
// picture and as the thumbnail: each viewer shows its line for a damaged picture
// and tells which file, within a gigabyte and two seconds of processor time,
// and its window never holds for a decode.
TEST(HostileAlbums, HugePicturesCostLittleInBothViewers) {
    const HostilePicture cases[] = {
        {"baseline 30000x20000", Declaring(MakeJpeg({.width = 16, .height = 16}), 30000, 20000)},
        {"progressive 30000x20000",
         MakeEmptyScans({.width = 30000, .height = 20000, .components = 3, .length = 2300})},
        {"200 scans 30000x20000",
         MakeEmptyScans(
             {.width = 30000, .height = 20000, .components = 3, .scans = 200, .length = 2300})},
        {"18000 scans 14000x14000 grey",
         MakeEmptyScans({.width = 14000, .height = 14000, .scans = 18000, .length = 203'000})},
    };
    for (const HostilePicture& c : cases) {
        for (const AlbumKind kind : {AlbumKind::Standard, AlbumKind::MusicCollection}) {
            const bool standard = kind == AlbumKind::Standard;
            SCOPED_TRACE(testing::Message() << c.name << (standard ? ", data1" : ", data2"));
            AlbumFolder folder;
            folder.writePic(standard ? PicRecord(QStringLiteral("大"), {}, {}, {}, false, "1")
                                     : LiteRecord(QStringLiteral("大"), "1"));
            folder.writeData(QStringLiteral("p1.jpg"), c.bytes);
            if (standard)
                folder.writeData(QStringLiteral("s1.jpg"), c.bytes);
            const ChildCost cost = RunInChild([&] {
                return Watch(kind, folder.path(),
                             [&](QWidget& window) {
                                 return Picture(window).text().contains(kDamaged) &&
                                        (!standard ||
                                         Notice(window).contains(QStringLiteral("s1.jpg")));
                             })
                    .encode();
            });
            const Seen seen = Seen::decode(cost.report);
            EXPECT_TRUE(cost.stopped.isEmpty()) << cost.stopped.toStdString();
            EXPECT_LT(cost.seconds, 2.0);
            EXPECT_LT(cost.megabytes, 1024);
            EXPECT_TRUE(seen.settled)
                << seen.pictureText.toStdString() << " / " << seen.notices.toStdString();
            EXPECT_TRUE(seen.notices.contains(QStringLiteral("p1.jpg")))
                << seen.notices.toStdString();
            seen.expectTheWindowNeverHeld();
            std::cout << c.name << (standard ? " data1: " : " data2: ") << cost.megabytes << " MB, "
                      << cost.seconds << " s" << std::endl;
        }
    }
}

// A thumbnail within the reader's bounds that still takes a good while to decode
// (its coefficients fill a third of a gigabyte) is read beside the window, which
// never waits for it and shows the thumbnail once it is there.
TEST(HostileAlbums, ASlowThumbnailNeverHoldsTheWindow) {
    AlbumFolder folder;
    folder.writePic(PicRecord(QStringLiteral("慢"), {}, {}, {}, false, "1"));
    folder.writePicture(1);
    folder.writeData(
        QStringLiteral("s1.jpg"),
        MakeEmptyScans({.width = 12000, .height = 12000, .scans = 6, .length = 150'000}));
    const ChildCost cost = RunInChild([&] {
        return Watch(AlbumKind::Standard, folder.path(),
                     [](QWidget& window) {
                         return static_cast<TSee1Frm&>(window).thumbnails().reads() > 0;
                     })
            .encode();
    });
    const Seen seen = Seen::decode(cost.report);
    EXPECT_TRUE(cost.stopped.isEmpty()) << cost.stopped.toStdString();
    EXPECT_TRUE(seen.settled);
    EXPECT_TRUE(seen.notices.isEmpty()) << seen.notices.toStdString();
    seen.expectTheWindowNeverHeld();
    std::cout << "slow thumbnail: " << cost.megabytes << " MB, " << cost.seconds << " s"
              << std::endl;
}

namespace {

struct Pointing {
    const char* name;
    const char* file; // in the album folder
    const char*
        target; // a path, "photo": a real JPEG outside the album, "fifo": no link but a pipe
    bool pictureShown = false;
};

const QString kRefused = QStringLiteral("已拒绝打开");

void PrintTo(const Pointing& c, std::ostream* os) {
    *os << c.name;
}

class AlbumLinks : public ::testing::TestWithParam<Pointing> {};

} // namespace

// An album unpacked from an archive may hold links. The viewer opens only regular
// files that lie inside the album folder once links are resolved: a link to a
// device, to the user's own files or to a photo elsewhere is refused and told, a
// pipe is never waited on, and a link that stays inside the album still works.
TEST_P(AlbumLinks, AreFollowedOnlyInsideTheAlbum) {
    const Pointing& c = GetParam();
    QTemporaryDir elsewhere;
    const QString photo = elsewhere.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(WriteBytes(photo, MakeJpeg({.width = 320, .height = 240})));

    AlbumFolder folder;
    folder.writePic(PicRecord(QStringLiteral("一"), {}, {}, {}, true, "1") +
                    PicRecord(QStringLiteral("二"), {}, {}, {}, false, "2"));
    for (int n = 1; n <= 2; ++n) {
        folder.writePicture(n);
        folder.writeThumbnail(n);
    }
    folder.writeDescription(1, QStringLiteral("海边。"));
    folder.writeMusic(MusicRecord(QStringLiteral("曲"), {}, {}, {}, {}, {}, "m1.wav"));
    folder.writeTrack(1, 2000);

    const QString name = QString::fromUtf8(c.file);
    const QString path = name == QLatin1String("pic") || name == QLatin1String("music")
                             ? folder.path() + name
                             : folder.data(name);
    ASSERT_TRUE(QFile::remove(path));
    const QString target = QString::fromUtf8(c.target);
    if (target == QLatin1String("fifo"))
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        ASSERT_TRUE(QFile::link(target == QLatin1String("photo") ? photo : target, path));

    // Everything but the link inside the album is refused, and the viewer says which.
    const bool inside = target == QLatin1String("p2.jpg");
    const ChildCost cost = RunInChild(
        [&] {
            return Watch(AlbumKind::Standard, folder.path(),
                         [&](QWidget& window) {
                             const QString text = Picture(window).text();
                             const bool pictureSettled =
                                 !Picture(window).picture().isNull() ||
                                 (!text.isEmpty() && !text.contains(QStringLiteral("正在打开")));
                             const QString told = Notice(window) + Picture(window).text();
                             return pictureSettled &&
                                    (inside || (told.contains(name) && told.contains(kRefused)));
                         })
                .encode();
        },
        {.megabytes = 2048, .milliseconds = 20000});
    const Seen seen = Seen::decode(cost.report);
    EXPECT_TRUE(cost.stopped.isEmpty()) << cost.stopped.toStdString();
    EXPECT_LT(cost.megabytes, 1024);
    EXPECT_TRUE(seen.settled) << "told: " << seen.notices.toStdString() << " / "
                              << seen.pictureText.toStdString();
    EXPECT_EQ(seen.pictureShown, c.pictureShown) << seen.pictureText.toStdString();
    EXPECT_FALSE(seen.description.contains(QStringLiteral("root:")));
    if (name == QLatin1String("w1")) {
        EXPECT_TRUE(seen.description.contains(kDamaged)) << seen.description.toStdString();
    }
    if (name == QLatin1String("m1.wav") || name == QLatin1String("music")) {
        EXPECT_FALSE(seen.musicPlaying);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumLinks,
    ::testing::Values(Pointing{"PictureToZero", "p1.jpg", "/dev/zero"},
                      Pointing{"PictureToAPhotoElsewhere", "p1.jpg", "photo"},
                      Pointing{"PictureToPasswords", "p1.jpg", "/etc/passwd"},
                      Pointing{"ThumbnailToRandom", "s1.jpg", "/dev/urandom", true},
                      Pointing{"ThumbnailToAPhotoElsewhere", "s1.jpg", "photo", true},
                      Pointing{"DescriptionToPasswords", "w1", "/etc/passwd", true},
                      Pointing{"DescriptionToZero", "w1", "/dev/zero", true},
                      Pointing{"DescriptionIsAPipe", "w1", "fifo", true},
                      Pointing{"IndexToZero", "pic", "/dev/zero"},
                      Pointing{"IndexToRandom", "pic", "/dev/urandom"},
                      Pointing{"MusicIndexToZero", "music", "/dev/zero", true},
                      Pointing{"MusicToZero", "m1.wav", "/dev/zero", true},
                      Pointing{"MusicToPasswords", "m1.wav", "/etc/passwd", true},
                      Pointing{"PictureInsideTheAlbum", "p1.jpg", "p2.jpg", true}),
    [](const auto& test) { return std::string(test.param.name); });
