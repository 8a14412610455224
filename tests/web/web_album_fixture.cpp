// Writes albums for the browser tests with the program's own album writer, from a
// small library of real JPEG, WAV and MIDI files, and prints as JSON what it
// wrote and what a person should see on each page.
//
//   web_album_fixture OUT             a standard album in OUT/standard and a music
//                                     collection in OUT/collection
//   web_album_fixture --pictures N [--photo WxH] OUT
//                                     a standard album of N plain pictures in OUT,
//                                     each a camera-like photo of W x H pixels
//                                     when --photo is given
//   web_album_fixture --video OUT     a standard album of two pictures and a song
//                                     in OUT, with its video
#include "album/albumlibrary.h"
#include "album/albumwriter.h"
#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"
#include "store/error.h"
#include "store/textfield.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

// Texts written to break out of an HTML attribute, a script or a JSON string.
// Each field holds at most 20 GBK bytes (a track's name 30), descriptions 4 KB.
const char* const kScriptTitle = "</script><b>&\"'";
const char* const kHostileDescription = "<img src=x onerror=\"window.__hostile=1\">\n"
                                        "<script>window.__hostile=2</script></script>\n"
                                        "&amp; &lt; \"quoted\" 'single' \\u003c \\\" ${1} `tick`";
const char* const kHostilePlace = "<svg onload=x>";
const char* const kHostileTrack = "<img src=x onerror=alert(1)>";

// A title with GBK lead bytes that have no trail byte, one before a quote: each
// shows as a replacement mark and takes nothing after it along.
const QByteArray kBrokenTitle = QByteArray("\xB0\xA1") + "\x81" + "\"<i>\x81'";
const char* const kBrokenTitleShown = "啊\uFFFD\"<i>\uFFFD'";

QJsonValue Text(const char* text) {
    return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue();
}

struct Picture {
    TestPic pic;
    bool present = true;
    const char* shownTitle = nullptr; // when the title is set as bytes
    QByteArray titleBytes = {};
};

struct Song {
    TestMusic song;
    int milliseconds = 1200;
    bool midi = false;
    bool present = true;
};

// A file the album writer made in the album folder, or null.
QJsonValue Written(const QString& folder, const QString& file) {
    return QFileInfo::exists(folder + '/' + file) ? QJsonValue(file) : QJsonValue();
}

QJsonObject Describe(const Picture& p, int n, const QString& folder) {
    return QJsonObject{
        {"photo", QStringLiteral("Data/p%1.jpg").arg(n)},
        {"thumb", QStringLiteral("Data/s%1.jpg").arg(n)},
        {"screen", Written(folder, QStringLiteral("Web/p%1.jpg").arg(n))},
        {"tile", Written(folder, QStringLiteral("Web/s%1.jpg").arg(n))},
        {"title", Text(p.shownTitle ? p.shownTitle : p.pic.title)},
        {"date", Text(p.pic.date)},
        {"place", Text(p.pic.place)},
        {"category", Text(p.pic.category)},
        {"description", Text(p.pic.description)},
        {"present", p.present},
    };
}

QJsonObject Describe(const Song& s, const QString& file) {
    return QJsonObject{
        {"name", Text(s.song.name)},     {"type", Text(s.song.type)},
        {"singer", Text(s.song.singer)}, {"style", Text(s.song.style)},
        {"year", Text(s.song.year)},     {"region", Text(s.song.region)},
        {"file", "Data/" + file},        {"midi", s.midi},
        {"present", s.present},          {"milliseconds", s.milliseconds},
    };
}

// Writes one album of the library's pictures in `album` and all its songs.
QJsonObject WriteAlbum(const std::vector<Picture>& pictures, const std::vector<Song>& songs,
                       AlbumType type, const QString& folder, QSize photo = {}, QSize video = {}) {
    AlbumLibrary lib;
    // Every picture the same photo: its content does not matter, its size does.
    const QByteArray photoBytes =
        photo.isEmpty() ? QByteArray()
                        : MakeJpeg({.width = photo.width(), .height = photo.height()});
    for (const Picture& p : pictures) {
        lib.addPic(p.pic, p.present);
        if (!p.titleBytes.isEmpty())
            lib.pictures.back().tm.set(p.titleBytes);
        if (p.present && !photoBytes.isEmpty())
            WriteBytes(lib.picLib(QStringLiteral("p%1.jpg").arg(QLatin1String(p.pic.id))),
                       photoBytes);
    }
    for (const Song& s : songs) {
        lib.addSong(s.song, false);
        if (!s.present)
            continue;
        const QString path = lib.musicLib(QString::fromUtf8(s.song.fileName));
        if (s.midi)
            WriteMidi(path, s.milliseconds);
        else
            WriteWav(path, s.milliseconds);
    }
    lib.writeCatalogues();

    if (!QDir().mkpath(folder))
        throw AppError("cannot make " + folder);
    const std::vector<char> ticked(songs.size(), 1);
    const QByteArray albumName = pictures.empty() ? QByteArray() : Gbk(pictures.front().pic.album);
    const Library library = lib.library();
    const AlbumOrder order{lib.pictures, lib.music, ticked, albumName, type, folder, video};
    const AlbumResult result = AlbumWriter(library, order).write();

    QJsonArray pictureList;
    for (size_t i = 0; i < pictures.size(); ++i)
        pictureList.append(Describe(pictures[i], int(i + 1), result.folder));
    QJsonArray trackList;
    for (size_t i = 0; i < songs.size(); ++i)
        trackList.append(Describe(
            songs[i], QString::fromLatin1(AlbumMusicName(int(i + 1), songs[i].song.fileName))));
    QJsonArray gaps;
    for (const AlbumGap& gap : result.gaps)
        gaps.append(gap.file);
    return QJsonObject{
        {"folder", QDir(result.folder).absolutePath()},
        {"name", FromGbk(TrimText(albumName))},
        {"pictures", pictureList},
        {"tracks", trackList},
        {"missing", gaps},
        {"video", result.video ? result.video->file : QString()},
    };
}

QJsonObject StandardAlbum(const QString& folder) {
    const std::vector<Picture> pictures = {
        {{"A00001", "家庭", "海边", "旅游", "北戴河", "2003年07月14日", "第一天的海。\n浪很大。"}},
        {{"A00002", "家庭", kScriptTitle, "未输入", kHostilePlace, "2001年06月30日",
          kHostileDescription}},
        {{"A00003", "家庭", "丢失的照片", "生活", "家里", "2002年01月01日", "这段说明也丢了"},
         false},
        {{"A00004", "家庭", "", "未输入", "未输入", "0000年00月00日"},
         true,
         kBrokenTitleShown,
         kBrokenTitle},
        {{"A00005", "家庭", "生日", "生活", "家里", "2004年05月06日", "蛋糕和蜡烛"}},
    };
    const std::vector<Song> songs = {
        {{"first.wav", "晨曲"}, 1500},
        {{"second.wav", "晚歌"}, 1500},
    };
    return WriteAlbum(pictures, songs, AlbumType::Standard, folder);
}

QJsonObject CollectionAlbum(const QString& folder) {
    const std::vector<Picture> pictures = {
        {{"B00001", "音乐", "春游"}},
        {{"B00002", "音乐", "秋收"}},
        {{"B00003", "音乐", "冬至"}},
    };
    // Type, singer, style, year and region vary so that each condition, and
    // each pair of them, leaves a different set of tracks.
    const std::vector<Song> songs = {
        {{"t1.wav", "春天", "甲", "歌曲", "通俗", "1998年", "中国内地"}},
        {{"t2.wav", kHostileTrack, "乙", "音乐", "轻音乐", "1998年", "港澳台地区"}},
        {{"t3.wav", "秋风", "乙", "歌曲", "通俗", "1998年", "港澳台地区"}},
        {{"t4.mid", "冬雪", "乙", "歌曲", "民族", "2005年", "港澳台地区"}, 1000, true},
        {{"t5.wav", "未输入", "乙", "歌曲", "通俗", "1998年", "港澳台地区"}},
        {{"t6.wav", "缺席", "甲", "歌曲", "通俗", "2005年", "中国内地"}, 1200, false, false},
        {{"t7.wav", "夏夜", "甲", "音乐", "轻音乐", "2005年", "中国内地"}},
    };
    return WriteAlbum(pictures, songs, AlbumType::MusicCollection, folder);
}

// Two pictures and a song, with the album's video at 720p.
QJsonObject VideoAlbum(const QString& folder) {
    const std::vector<Picture> pictures = {
        {{"C00001", "家庭", "海边", "旅游", "北戴河", "2003年07月14日"}},
        {{"C00002", "家庭", "生日", "生活", "家里", "2004年05月06日"}},
    };
    return WriteAlbum(pictures, {{{"song.wav", "晨曲"}, 4000}}, AlbumType::Standard, folder, {},
                      QSize(1280, 720));
}

QJsonObject PlainAlbum(int count, const QString& folder, QSize photo) {
    std::vector<QByteArray> ids;
    std::vector<Picture> pictures;
    for (int i = 0; i < count; ++i)
        ids.push_back(QByteArray::number(900000 + i));
    for (const QByteArray& id : ids)
        pictures.push_back({{id.constData(), "家庭", "照片", "生活", "家里", "2010年01月01日"}});
    return WriteAlbum(pictures, {}, AlbumType::Standard, folder, photo);
}

// "4000x3000" as a size; empty when it is not one.
QSize SizeOf(const char* text) {
    const QList<QByteArray> parts = QByteArray(text).split('x');
    bool wide = false;
    bool high = false;
    const QSize size =
        parts.size() == 2 ? QSize(parts[0].toInt(&wide), parts[1].toInt(&high)) : QSize();
    return wide && high && size.width() > 0 && size.height() > 0 ? size : QSize();
}

std::optional<int> Count(const char* text) {
    bool ok = false;
    const int n = QByteArray(text).toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // The video's captions need a font, and so a GUI application; it shows nothing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        QJsonObject written;
        if (argc == 2) {
            const QString out = QString::fromLocal8Bit(argv[1]);
            written = {
                {"standard", StandardAlbum(out + "/standard")},
                {"collection", CollectionAlbum(out + "/collection")},
            };
        } else if (argc == 3 && QByteArray(argv[1]) == "--video") {
            written = VideoAlbum(QString::fromLocal8Bit(argv[2]));
        } else if (argc == 4 && QByteArray(argv[1]) == "--pictures" && Count(argv[2])) {
            written = PlainAlbum(*Count(argv[2]), QString::fromLocal8Bit(argv[3]), {});
        } else if (argc == 6 && QByteArray(argv[1]) == "--pictures" && Count(argv[2]) &&
                   QByteArray(argv[3]) == "--photo" && !SizeOf(argv[4]).isEmpty()) {
            written = PlainAlbum(*Count(argv[2]), QString::fromLocal8Bit(argv[5]), SizeOf(argv[4]));
        } else {
            std::fprintf(stderr, "usage: %s OUT | --pictures N [--photo WxH] OUT\n", argv[0]);
            return 2;
        }
        std::fputs(QJsonDocument(written).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
