#include "import/importsave.h"

#include "media/picture.h"
#include "store/error.h"
#include "store/library.h"
#include "store/textfield.h"

#include <QDir>
#include <QFileInfo>

namespace {

QByteArray defaultText(bool on, const QString& text, const QByteArray& placeholder) {
    return on ? TextOrPlaceholder(ToGbk(text), placeholder) : placeholder;
}

// MakeLibraryId repeats itself for saves within one second, and its unseparated
// parts can coincide for other moments too. An id whose files exist is passed
// over for the same position advanced by whole list lengths, which no other
// entry of this save uses.
QString UnusedId(int position, int listLength, const std::function<bool(const QString&)>& used) {
    for (int round = 0; round < 100000; ++round) {
        const QString id = MakeLibraryId(position + round * listLength);
        if (!used(id))
            return id;
    }
    throw AppError(QStringLiteral("无法为第 %1 个文件生成新的库编号").arg(position + 1));
}

QString failureLine(const QString& path, const QString& reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral("：") + reason;
}

} // namespace

TPicInfoRec MakePictureRecord(const PictureDefaults& d, const QString& fileId) {
    TPicInfoRec rec;
    rec.mc.set(defaultText(d.mcOn, d.mc, Placeholder::pending()));
    rec.tm.set(Placeholder::notEntered());
    rec.sj.set(d.sjOn ? ToGbk(d.sj) : Placeholder::noDate());
    rec.dd.set(defaultText(d.ddOn, d.dd, Placeholder::notEntered()));
    rec.fl.set(defaultText(d.flOn, d.fl, Placeholder::notEntered()));
    rec.hasSm = 0;
    rec.fileId.set(ToGbk(fileId));
    return rec;
}

TMusicInfoRec MakeMusicRecord(const MusicDefaults& d, const QString& fileName) {
    TMusicInfoRec rec;
    rec.mc.set(Placeholder::notEntered());
    rec.yc.set(Placeholder::notEntered());
    rec.fl.set(defaultText(d.flOn, d.fl, Placeholder::notEntered()));
    rec.fg.set(defaultText(d.fgOn, d.fg, Placeholder::notEntered()));
    rec.ly.set(defaultText(d.lyOn, d.ly, Placeholder::notEntered()));
    rec.sj.set(d.sjOn ? TrimText(ToGbk(d.sj)) : Placeholder::noYear());
    rec.fileName.set(ToGbk(fileName));
    return rec;
}

QString MusicLibraryName(const QString& sourcePath, const QString& id) {
    const QString path = TrimmedPath(sourcePath);
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return QStringLiteral("M") + id + (dot < 0 ? QString() : fileName.mid(dot));
}

ImportOutcome SavePictures(const Library& library, const std::vector<ImportEntry>& entries,
                           const PictureDefaults& defaults,
                           const std::function<void(int)>& progress) {
    ImportOutcome outcome;
    const int n = int(entries.size());
    if (std::none_of(entries.begin(), entries.end(), [](const ImportEntry& e) { return e.ticked; }))
        return {entries, {}, 0};
    // Also when PicInfo exists but its folder was removed outside the program.
    library.ensurePicLib();
    Catalogue<TPicInfoRec>::Appender appender(library.pictures());
    const auto used = [&](const QString& id) {
        const QByteArray bytes = ToGbk(id);
        return QFileInfo::exists(library.storedPicturePath(bytes)) ||
               QFileInfo::exists(library.thumbnailPath(bytes)) ||
               QFileInfo::exists(library.descriptionPath(bytes));
    };
    for (int i = 0; i < n; ++i) {
        const ImportEntry& entry = entries[i];
        if (entry.ticked) {
            const QString id = UnusedId(i, n, used);
            const QString stored = library.storedPicturePath(ToGbk(id));
            const QString thumbnail = library.thumbnailPath(ToGbk(id));
            const auto removeFiles = [&] {
                DeleteLibraryFile(stored);
                DeleteLibraryFile(thumbnail);
            };
            bool made = false;
            try {
                StorePicture(TrimmedPath(entry.path), stored, 0);
                MakeThumbnail(stored, thumbnail);
                made = true;
            } catch (const AppError& e) {
                removeFiles();
                outcome.failures << failureLine(entry.path, e.text());
                outcome.left.push_back(entry);
            }
            if (made) {
                try {
                    appender.append(MakePictureRecord(defaults, id));
                } catch (...) {
                    removeFiles();
                    throw;
                }
                ++outcome.saved;
            }
        } else {
            outcome.left.push_back(entry);
        }
        if (progress)
            progress(i);
    }
    return outcome;
}

ImportOutcome SaveMusic(const Library& library, const std::vector<ImportEntry>& entries,
                        const MusicDefaults& defaults, const std::function<void(int)>& progress) {
    ImportOutcome outcome;
    const int n = int(entries.size());
    if (std::none_of(entries.begin(), entries.end(), [](const ImportEntry& e) { return e.ticked; }))
        return {entries, {}, 0};
    library.ensureMusicLib();
    Catalogue<TMusicInfoRec>::Appender appender(library.music());
    for (int p = 0; p < n; ++p) {
        const ImportEntry& entry = entries[p];
        if (entry.ticked) {
            const QString source = TrimmedPath(entry.path);
            const auto target = [&](const QString& id) {
                return library.musicLibDir() + QLatin1Char('/') + MusicLibraryName(source, id);
            };
            const QString id =
                UnusedId(p, n, [&](const QString& id) { return QFileInfo::exists(target(id)); });
            const QString name = MusicLibraryName(source, id);
            if (CopyReplacing(source, target(id))) {
                try {
                    appender.append(MakeMusicRecord(defaults, name));
                } catch (...) {
                    DeleteLibraryFile(target(id));
                    throw;
                }
                ++outcome.saved;
            } else {
                DeleteLibraryFile(target(id));
                outcome.failures << failureLine(entry.path, QFileInfo::exists(source)
                                                                ? QStringLiteral("无法复制到音乐库")
                                                                : QStringLiteral("文件不存在"));
                outcome.left.push_back(entry);
            }
        } else {
            outcome.left.push_back(entry);
        }
        if (progress)
            progress(p);
    }
    return outcome;
}
