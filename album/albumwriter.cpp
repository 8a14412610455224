#include "album/albumwriter.h"

#include "album/albumvideo.h"
#include "album/web/webalbum.h"
#include "media/jpegcodec.h"
#include "media/midirender.h"
#include "media/picture.h"
#include "store/albumrecords.h"
#include "store/catalogfields.h"
#include "store/description.h"
#include "store/error.h"
#include "store/parallel.h"
#include "store/progress.h"
#include "store/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void makeFolder(const QString& path) {
    std::error_code error;
    if (fs::create_directory(fs::path(path.toStdU16String()), error))
        return;
    // A file of that name makes create_directory answer "no" without an error.
    const QString why =
        error ? QString::fromStdString(error.message()) : QStringLiteral("已有同名的文件");
    throw AppError(
        QStringLiteral("无法建立像册文件夹\"%1\"：%2").arg(QDir::toNativeSeparators(path), why));
}

QString numbered(const char* prefix, int n, const char* suffix) {
    return QLatin1String(prefix) + QString::number(n) + QLatin1String(suffix);
}

std::optional<QString> DescriptionText(const QString& path) {
    try {
        QString text = FromGbk(ReadDescription(path));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// The texts of a catalogue record that an album's index record holds.
template <class Field, class Record, class AlbumRecord>
void copyTexts(const std::vector<Field>& fields, const Record& from, AlbumRecord& to) {
    for (const Field& field : fields)
        if (field.inAlbum)
            field.inAlbum.set(to, field.field.text.get(from));
}

template <class Rec> void appendRecord(QByteArray& index, const Rec& rec) {
    index.append(reinterpret_cast<const char*>(&rec), sizeof rec);
}

// Copies one file into the album; what cannot be copied, or has no safe library
// name, becomes a gap.
class AlbumCopier {
public:
    AlbumCopier(QString album, std::vector<AlbumGap>& gaps)
        : album_(std::move(album)), gaps_(gaps) {}

    template <class Source> bool copy(Source source, const QString& file) {
        try {
            CopyFileReplacing(source(), album_ + QLatin1Char('/') + file);
            return true;
        } catch (const AppError& e) {
            gaps_.push_back({file, e.text()});
            return false;
        }
    }

private:
    QString album_;
    std::vector<AlbumGap>& gaps_;
};

// A MIDI track rendered to MP3 for the web page: browsers play MP3 but not MIDI.
struct Rendering {
    QString midi; // both inside "Data"
    QString mp3;
    QString error; // empty once rendered
};

// A song takes seconds to render, so every core takes one at a time; once
// `stopped` says so, no further one starts.
void RenderAll(const QString& data, std::vector<Rendering>& renderings,
               const std::function<bool()>& stopped) {
    RunParallel({int(renderings.size()),
                 0,
                 0,
                 [&](int i) {
                     Rendering& r = renderings[size_t(i)];
                     if (stopped())
                         return;
                     try {
                         RenderMidiToMp3(data + r.midi, data + r.mp3);
                     } catch (const AppError& e) {
                         r.error = e.text();
                     } catch (const std::exception& e) {
                         r.error = QString::fromLocal8Bit(e.what());
                     }
                 },
                 {},
                 {}});
}

// The web album's copies: a phone loads a picture of its screen's size, not the
// camera's, and thumbnails twice the viewers' for its sharper screen. At
// quality 85 a 2048-pixel copy of a 4 MB camera photo takes about 350 KB and
// shows no loss at that size.
constexpr QSize kScreenBox(2048, 2048);
constexpr QSize kTileBox(160, 120);
constexpr int kWebQuality = 85;

// Writes "Web/p<n>.jpg" and "Web/s<n>.jpg" from one decode of the stored
// picture. One that cannot be read gets none: the page shows the copy in
// "Data" instead, so this is no gap. A copy that was made but cannot be
// written (a full disk) is a gap, named in the closing message; the page still
// falls back to "Data".
ScreenCopy MakeScreenCopy(const Library& library, const QByteArray& id, const QString& album, int n,
                          std::optional<AlbumGap>& gap) {
    ScreenCopy copy;
    ScreenPictures made;
    try {
        JpegReader reader(library.storedPicturePath(id));
        copy.picture = UprightSize(reader);
        made = MakeScreenPictures(reader, kScreenBox, kTileBox);
    } catch (const AppError&) {
        return copy;
    }
    QString file = numbered("Web/p", n, ".jpg");
    try {
        const QString screen = album + QLatin1Char('/') + file;
        WriteFileWhole(screen, EncodeJpeg(made.screen, screen, kWebQuality), Durability::Cached);
        copy.screen = made.screen.size();
        file = numbered("Web/s", n, ".jpg");
        const QString tile = album + QLatin1Char('/') + file;
        WriteFileWhole(tile, EncodeJpeg(made.tile, tile, kWebQuality), Durability::Cached);
        copy.tile = true;
    } catch (const AppError& e) {
        gap = AlbumGap{file, e.text()};
    }
    return copy;
}

} // namespace

QByteArray AlbumMusicName(int n, const QByteArray& libraryName) {
    const QByteArray name = TrimText(libraryName);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray plain = "m" + QByteArray::number(n);
    if (dot < 0)
        return plain;
    const QByteArray withExtension = plain + name.mid(dot);
    return IsPlainFileName(withExtension) ? withExtension : plain;
}

int AlbumWriter::chosenPictures() const {
    const QByteArray chosen = TrimText(order_.album);
    return int(
        std::count_if(order_.pictures.begin(), order_.pictures.end(),
                      [&](const TPicInfoRec& r) { return TrimText(r.mc.text()) == chosen; }));
}

QString VideoFileName(const QString& album) {
    QString name = album;
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // A leading dot hides the file; a trailing one or a space is dropped by
    // some file systems.
    static const QRegularExpression ends(QStringLiteral("^[.\\s]+|[.\\s]+$"));
    name.remove(ends);
    if (name.isEmpty())
        name = QStringLiteral("像册");
    return name.left(100) + QStringLiteral(".mp4");
}

int AlbumWriter::maximum() const {
    const int chosen = chosenPictures();
    const int video = order_.video.isEmpty() ? 0 : VideoTiming{}.total(chosen);
    return int(2 * order_.pictures.size() + 2 * order_.music.size()) + chosen + video;
}

AlbumResult AlbumWriter::write(const Progress& progress, const std::atomic<bool>* cancel) const {
    const int p = int(order_.pictures.size());
    const int m = int(order_.music.size());
    ProgressGauge gauge(progress, maximum());

    QString base = QDir::fromNativeSeparators(order_.outputFolder.trimmed());
    if (!QFileInfo(base).isDir())
        throw AppError(QStringLiteral("像册生成路径\"%1\"不存在或不是文件夹")
                           .arg(QDir::toNativeSeparators(base)));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString name = QStringLiteral("MyAlbum");
    for (int k = 1; QFileInfo(base + name).isDir(); ++k)
        name = QStringLiteral("MyAlbum(%1)").arg(k);
    AlbumResult result;
    result.folder = base + name;
    const QString& album = result.folder;
    const auto stopped = [cancel] {
        return cancel && cancel->load();
    };
    // The folder is new (makeFolder refuses one that is there), so all of it goes.
    const auto cancelled = [&] {
        QDir(album).removeRecursively();
        AlbumResult none;
        none.folder = album;
        none.cancelled = true;
        return none;
    };
    makeFolder(album);
    makeFolder(album + QStringLiteral("/Data"));
    makeFolder(album + QStringLiteral("/Web"));

    const QByteArray chosen = TrimText(order_.album);
    std::vector<const TPicInfoRec*> pictures;
    for (int i = 0; i < p; ++i) {
        if (TrimText(order_.pictures[size_t(i)].mc.text()) == chosen)
            pictures.push_back(&order_.pictures[size_t(i)]);
        gauge.at(i + 1);
    }
    gauge.done(p);
    std::vector<const TMusicInfoRec*> music;
    for (int i = 0; i < m; ++i) {
        if (size_t(i) < order_.ticked.size() && order_.ticked[size_t(i)])
            music.push_back(&order_.music[size_t(i)]);
        gauge.at(p + i + 1);
    }
    gauge.done(p + m);

    AlbumCopier copier(album, result.gaps);
    const bool standard = order_.type == AlbumType::Standard;
    WebAlbum web(order_.type, FromGbk(chosen));
    QByteArray index;
    index.reserve(
        qsizetype(pictures.size() * (standard ? sizeof(TAlbumPicRec) : sizeof(TAlbumPicLiteRec))));
    // The web copies are made on every core while this thread copies the
    // pictures' files in order and writes their index.
    std::vector<ScreenCopy> copies(pictures.size());
    std::vector<std::optional<AlbumGap>> webGaps(pictures.size());
    int n = 0;
    RunParallel({int(pictures.size()),
                 0,
                 0,
                 [&](int i) {
                     copies[size_t(i)] =
                         MakeScreenCopy(library_, pictures[size_t(i)]->fileId.text(), album, i + 1,
                                        webGaps[size_t(i)]);
                 },
                 [&](int i) {
                     const TPicInfoRec* r = pictures[size_t(i)];
                     n = i + 1;
                     const QByteArray id = r->fileId.text();
                     copier.copy([&] { return library_.storedPicturePath(id); },
                                 numbered("Data/p", n, ".jpg"));
                     const QByteArray no = QByteArray::number(n);
                     const ScreenCopy& copy = copies[size_t(i)];
                     if (webGaps[size_t(i)])
                         result.gaps.push_back(*webGaps[size_t(i)]);
                     if (standard) {
                         copier.copy([&] { return library_.thumbnailPath(id); },
                                     numbered("Data/s", n, ".jpg"));
                         std::optional<QString> description;
                         if (r->hasSm != 0) {
                             copier.copy([&] { return library_.descriptionPath(id); },
                                         numbered("Data/w", n, ""));
                             description = DescriptionText(album + QLatin1Char('/') +
                                                           numbered("Data/w", n, ""));
                         }
                         web.addPicture(*r, n, description, copy);
                         TAlbumPicRec rec;
                         copyTexts(PictureFields(), *r, rec);
                         rec.hasSm = r->hasSm;
                         rec.no.set(no);
                         appendRecord(index, rec);
                     } else {
                         web.addPicture(*r, n, std::nullopt, copy);
                         TAlbumPicLiteRec rec;
                         rec.tm.set(r->tm.text());
                         rec.no.set(no);
                         appendRecord(index, rec);
                     }
                     // Its copies in "Data" and in "Web": two steps.
                     gauge.at(p + m + 2 * n);
                     return !stopped();
                 },
                 {}});
    if (stopped())
        return cancelled();
    // The album's files can be made again, so the index is left to the cache
    // like the copies; a short write is still an error.
    WriteFileWhole(album + QStringLiteral("/pic"), index, Durability::Cached);
    gauge.done(p + m + 2 * n);

    const int picturesDone = p + m + 2 * n;
    index.clear();
    n = 0;
    std::vector<QString> files;
    std::vector<Rendering> renderings;
    std::vector<int> renderingOf; // per track, -1 for none
    for (const TMusicInfoRec* r : music) {
        ++n;
        const QByteArray fileName = AlbumMusicName(n, r->fileName.text());
        const QString file = FromGbk(fileName);
        files.push_back(file);
        renderingOf.push_back(-1);
        if (copier.copy([&] { return library_.musicFilePath(r->fileName.text()); },
                        QStringLiteral("Data/") + file) &&
            IsMidiName(file)) {
            renderingOf.back() = int(renderings.size());
            renderings.push_back({file, file + QStringLiteral(".mp3"), {}});
        }
        TAlbumMusicRec rec;
        copyTexts(MusicFields(), *r, rec);
        rec.fileName.set(fileName);
        appendRecord(index, rec);
        gauge.at(picturesDone + n);
    }
    if (n > 0)
        WriteFileWhole(album + QStringLiteral("/music"), index, Durability::Cached);
    gauge.done(picturesDone + n);

    RenderAll(album + QStringLiteral("/Data/"), renderings, stopped);
    if (stopped())
        return cancelled();
    QStringList soundFiles; // what the video plays, in order
    for (size_t i = 0; i < music.size(); ++i) {
        const QString& file = files[i];
        QString playable = IsMidiName(file) ? QString() : file;
        if (renderingOf[i] >= 0) {
            const Rendering& r = renderings[size_t(renderingOf[i])];
            if (r.error.isEmpty())
                playable = r.mp3;
            else
                result.gaps.push_back({QStringLiteral("Data/") + r.mp3, r.error});
        }
        web.addTrack(*music[i], file, playable);
        if (!playable.isEmpty())
            soundFiles << album + QStringLiteral("/Data/") + playable;
    }
    const QLatin1String data("Data/");
    for (const AlbumGap& gap : result.gaps)
        if (gap.file.startsWith(data))
            web.addMissing(gap.file);
    web.write(album);
    result.page = album + QStringLiteral("/index.html");

    const QString viewer = QLatin1String(standard ? "data1" : "data2");
    const QString viewerName = QStringLiteral("See.exe");
    if (copier.copy([&] { return library_.programDir() + viewer; }, viewerName))
        result.viewer = album + QLatin1Char('/') + viewerName;
    if (stopped())
        return cancelled();
    const int albumDone =
        maximum() - (order_.video.isEmpty() ? 0 : VideoTiming{}.total(int(pictures.size())));
    gauge.done(albumDone);

    if (!order_.video.isEmpty()) {
        // Made from the album's own copies, so that it shows what the album holds.
        VideoPlan plan = PlanVideo(FromGbk(chosen), pictures, [&](int i) {
            return album + QLatin1Char('/') + numbered("Data/p", i + 1, ".jpg");
        });
        plan.music = soundFiles;
        AlbumVideoResult& video = result.video.emplace();
        const QString target = album + QLatin1Char('/') + VideoFileName(plan.name);
        try {
            const VideoOutcome outcome =
                AlbumVideo(std::move(plan), VideoFormatFor(order_.video))
                    .write(
                        target, [&](int frame) { gauge.at(albumDone + frame); }, cancel);
            video.cancelled = outcome.cancelled;
            if (!outcome.cancelled)
                video.file = target;
            video.unreadablePictures = outcome.unreadablePictures;
            video.unreadableMusic = outcome.unreadableMusic;
        } catch (const AppError& e) {
            video.error = e.text();
        }
    }
    gauge.done(maximum());
    return result;
}
