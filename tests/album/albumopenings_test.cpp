#include "albumlibrary.h"

#include "album/albumopenings.h"
#include "common/recordingopener.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

namespace {

// An album the writer really made, with the video it might have had.
struct WrittenAlbum {
    AlbumLibrary lib;
    QTemporaryDir out, elsewhere;
    AlbumResult result;

    WrittenAlbum() {
        lib.addPic({"1A01", "家庭", "海边"});
        const std::vector<char> ticked;
        const Library library = lib.library();
        const AlbumOrder order{lib.pictures, lib.music,           ticked,
                               Gbk("家庭"),  AlbumType::Standard, out.path()};
        result = AlbumWriter(library, order).write();
        AlbumVideoResult& video = result.video.emplace();
        video.file = result.folder + QStringLiteral("/家庭.mp4");
        WriteAll(video.file, "a video");
    }
    QString outside(const QString& name) const {
        const QString path = elsewhere.filePath(name);
        WriteAll(path, "not the album's");
        QFile::setPermissions(path, QFile::permissions(lib.dir.file("data1")));
        return path;
    }
    // The file replaced by a link that leads out of the album folder.
    void linkOut(const QString& path) const {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(outside(QFileInfo(path).fileName()), path));
    }
};

QStringList Texts(const std::vector<AlbumOpening>& openings) {
    QStringList texts;
    for (const AlbumOpening& opening : openings)
        texts << opening.text;
    return texts;
}

const QStringList kAll = {QStringLiteral("观看像册"), QStringLiteral("用浏览器观看"),
                          QStringLiteral("打开像册文件夹"), QStringLiteral("播放视频")};

// Only what the writer made is offered, and only while it is the album's own:
// a file gone, a link out of the folder, a viewer that cannot be run or a path
// outside the folder is left out.
TEST(AlbumOpenings, OfferOnlyWhatTheWriterMadeInsideTheAlbum) {
    struct Case {
        const char* name;
        std::function<void(WrittenAlbum&)> change;
        QStringList offered;
    };
    const Case cases[] = {
        {"all there", [](WrittenAlbum&) {}, kAll},
        {"no viewer copied", [](WrittenAlbum& a) { a.result.viewer.clear(); }, kAll.mid(1)},
        {"no video", [](WrittenAlbum& a) { a.result.video.reset(); }, kAll.mid(0, 3)},
        {"video not written", [](WrittenAlbum& a) { a.result.video->file.clear(); },
         kAll.mid(0, 3)},
        {"viewer removed since", [](WrittenAlbum& a) { QFile::remove(a.result.viewer); },
         kAll.mid(1)},
        {"viewer cannot be run",
         [](WrittenAlbum& a) {
             QFile::setPermissions(a.result.viewer, QFile::ReadOwner | QFile::WriteOwner);
         },
         kAll.mid(1)},
        {"viewer links out", [](WrittenAlbum& a) { a.linkOut(a.result.viewer); }, kAll.mid(1)},
        {"page links out", [](WrittenAlbum& a) { a.linkOut(a.result.page); },
         QStringList{kAll[0], kAll[2], kAll[3]}},
        {"video outside",
         [](WrittenAlbum& a) { a.result.video->file = a.outside(QStringLiteral("家庭.mp4")); },
         kAll.mid(0, 3)},
        {"page is a folder",
         [](WrittenAlbum& a) {
             QFile::remove(a.result.page);
             QDir().mkdir(a.result.page);
         },
         QStringList{kAll[0], kAll[2], kAll[3]}},
        {"cancelled", [](WrittenAlbum& a) { a.result.cancelled = true; }, QStringList()},
    };
    for (const Case& c : cases) {
        WrittenAlbum album;
        c.change(album);
        EXPECT_EQ(Texts(AlbumOpenings(album.result)), c.offered) << c.name;
    }
}

// The viewer is started on its own in the album folder and given it; the page,
// the folder and the video go to the desktop as local files. What has gone
// since it was offered is not opened.
TEST(AlbumOpenings, OpenTheViewerInItsFolderAndTheRestThroughTheDesktop) {
    WrittenAlbum album;
    const std::vector<AlbumOpening> openings = AlbumOpenings(album.result);
    ASSERT_EQ(Texts(openings), kAll);
    RecordingOpener opener;
    for (const AlbumOpening& opening : openings)
        EXPECT_TRUE(OpenAlbum(opening, album.result.folder, opener)) << opening.text.toStdString();
    const QString folder = album.result.folder;
    ASSERT_EQ(opener.starts.size(), 1);
    EXPECT_EQ(opener.starts[0].program, folder + QStringLiteral("/See.exe"));
    EXPECT_EQ(opener.starts[0].arguments, QStringList{QDir::toNativeSeparators(folder)});
    EXPECT_EQ(opener.starts[0].workingDirectory, folder);
    EXPECT_EQ(opener.urls,
              (QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/index.html")),
                           QUrl::fromLocalFile(folder),
                           QUrl::fromLocalFile(folder + QStringLiteral("/家庭.mp4"))}));

    RecordingOpener late;
    album.linkOut(album.result.viewer);
    QFile::remove(album.result.video->file);
    EXPECT_FALSE(OpenAlbum(openings[0], folder, late));
    EXPECT_FALSE(OpenAlbum(openings[3], folder, late));
    EXPECT_TRUE(late.starts.isEmpty());
    EXPECT_TRUE(late.urls.isEmpty());
}

} // namespace
