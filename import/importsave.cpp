#include "import/importsave.h"

#include "media/picture.h"
#include "store/error.h"
#include "store/library.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>

namespace {

QByteArray defaultText(bool on, const QString& text, const QByteArray& placeholder) {
    return on ? TextOrPlaceholder(ToGbk(text), placeholder) : placeholder;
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
        return {entries, {}, {}, 0, {}};
    // Also when PicInfo exists but its folder was removed outside the program.
    library.ensurePicLib();
    UsedIds used(library, UsedIds::Pictures);
    Catalogue<TPicInfoRec>::Appender appender(library.pictures());
    for (int i = 0; i < n; ++i) {
        const ImportEntry& entry = entries[i];
        if (!entry.ticked) {
            outcome.left.push_back(entry);
        } else {
            try {
                const QString id = MakeLibraryId(i, n, used);
                const QString stored = library.storedPicturePath(ToGbk(id));
                const QString thumbnail = library.thumbnailPath(ToGbk(id));
                const auto removeFiles = [&] {
                    DeleteFileQuietly(stored);
                    DeleteFileQuietly(thumbnail);
                };
                bool made = false;
                try {
                    StorePicture(TrimmedPath(entry.path), stored, 0);
                    if (MakeThumbnail(stored, thumbnail) == PictureData::Damaged)
                        outcome.damaged << failureLine(
                            entry.path,
                            QStringLiteral("图片数据不完整或已损坏，缺少的部分显示为灰色"));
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
            } catch (const AppError& e) {
                outcome.stopped = e.text();
                outcome.left.insert(outcome.left.end(), entries.begin() + i, entries.end());
                return outcome;
            }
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
        return {entries, {}, {}, 0, {}};
    library.ensureMusicLib();
    UsedIds used(library, UsedIds::Music);
    Catalogue<TMusicInfoRec>::Appender appender(library.music());
    for (int p = 0; p < n; ++p) {
        const ImportEntry& entry = entries[p];
        if (!entry.ticked) {
            outcome.left.push_back(entry);
        } else {
            try {
                const QString source = TrimmedPath(entry.path);
                const QString name = MusicLibraryName(source, MakeLibraryId(p, n, used));
                const QString target = library.musicLibDir() + QLatin1Char('/') + name;
                bool copied = false;
                try {
                    CopyFileReplacing(source, target);
                    copied = true;
                } catch (const AppError& e) {
                    outcome.failures << failureLine(entry.path, e.text());
                    outcome.left.push_back(entry);
                }
                if (copied) {
                    try {
                        appender.append(MakeMusicRecord(defaults, name));
                    } catch (...) {
                        DeleteFileQuietly(target);
                        throw;
                    }
                    ++outcome.saved;
                }
            } catch (const AppError& e) {
                outcome.stopped = e.text();
                outcome.left.insert(outcome.left.end(), entries.begin() + p, entries.end());
                return outcome;
            }
        }
        if (progress)
            progress(p);
    }
    return outcome;
}
