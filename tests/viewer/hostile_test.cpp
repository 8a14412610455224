#include "viewer/albumfolder.h"
#include "viewer/viewerprobe.h"

#include "common/childcost.h"
#include "common/jpegfixtures.h"
#include "media/musicplayer.h"
#include "viewer/see1frm.h"
#include "viewer/see2frm.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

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

// What the window shows once `settled` holds (or after ten seconds), and the
// longest time its thread went without turning to its events meanwhile. The
// thread waits in its event loop, so that the child's time is the viewer's own.
struct Seen {
    bool settled = false;
    qint64 longestStallMs = 0;
    QString pictureText;
    bool pictureShown = false;
    QString notices;
    QString description;
    bool musicPlaying = false;

    QString encode() const {
        return QStringList{QString::number(settled),
                           QString::number(longestStallMs),
                           pictureText,
                           QString::number(pictureShown),
                           notices,
                           description,
                           QString::number(musicPlaying)}
            .join(QChar(0x1F));
    }
    static Seen decode(const QString& text) {
        const QStringList p = text.split(QChar(0x1F));
        if (p.size() != 7) {
            Seen broken;
            broken.pictureText = text;
            return broken;
        }
        return {p[0] == QLatin1String("1"),
                p[1].toLongLong(),
                p[2],
                p[3] == QLatin1String("1"),
                p[4],
                p[5],
                p[6] == QLatin1String("1")};
    }
};

Seen Watch(AlbumKind kind, const QString& folder, const std::function<bool(QWidget&)>& settled) {
    SdlMusicPlayer player;
    QElapsedTimer beat;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longest = std::max(longest, beat.restart()); });
    beat.start();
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
    seen.longestStallMs = longest;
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
// and tells which file, within a gigabyte and two seconds, and its window never
// stops answering for long.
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
            EXPECT_LT(seen.longestStallMs, 500);
            std::cout << c.name << (standard ? " data1: " : " data2: ") << cost.megabytes << " MB, "
                      << cost.seconds << " s, longest stall " << seen.longestStallMs << " ms"
                      << std::endl;
        }
    }
}

// A thumbnail within the reader's bounds that still takes a good while to decode
// (its coefficients fill a third of a gigabyte) is read beside the window, which
// goes on answering and shows the thumbnail once it is there.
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
    EXPECT_LT(seen.longestStallMs, 500);
    std::cout << "slow thumbnail: " << cost.megabytes << " MB, " << cost.seconds
              << " s, longest stall " << seen.longestStallMs << " ms" << std::endl;
}
