#include "import/importsave.h"

#include "media/picture.h"
#include "store/error.h"
#include "store/library.h"
#include "store/safefile.h"
#include "store/savejournal.h"
#include "store/textfield.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <future>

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

namespace {

// What a worker made of one picture: its stored copy and thumbnail, staged
// beside their places, or the reason it could not (and then no file of it is
// left).
struct MadePicture {
    QString error;
    bool damaged = false;
    QString stored, thumbnail; // the staged files
};

MadePicture MakePictureFiles(const QString& source, const QString& stored,
                             const QString& thumbnail) {
    MadePicture made{{}, false, StagedNameFor(stored), StagedNameFor(thumbnail)};
    try {
        StorePicture(source, made.stored, 0);
        made.damaged = MakeThumbnail(made.stored, made.thumbnail) == PictureData::Damaged;
        return made;
    } catch (const AppError& e) {
        made.error = e.text();
    } catch (const std::exception& e) {
        made.error = QString::fromLocal8Bit(e.what());
    }
    DeleteFileQuietly(made.stored);
    DeleteFileQuietly(made.thumbnail);
    return made;
}

enum class Committed { No, Yes, Unfinished };

// Puts one entry in the library: its files take their places and its record
// is appended, all in one journal. When the commit fails, nothing of the entry
// is in the library; an unfinished commit stands and is finished at the next
// start. Either way the save stops, with `stopped` saying why.
template <class Rec>
Committed CommitEntry(const Library& library, const QString& catalogue, qint64& offset,
                      const QList<QPair<QString, QString>>& files, const Rec& record,
                      const QString& finishedLater, ImportOutcome& outcome) {
    SaveJournal journal(library.programDir());
    for (const auto& [staged, target] : files)
        journal.replace(staged, target);
    journal.writeAt(catalogue, offset,
                    QByteArray(reinterpret_cast<const char*>(&record), sizeof(Rec)));
    try {
        journal.commit();
    } catch (const UnfinishedSave& e) {
        outcome.stopped = e.text() + finishedLater;
        ++outcome.saved;
        return Committed::Unfinished;
    } catch (const AppError& e) {
        outcome.stopped = e.text();
        return Committed::No;
    }
    offset += sizeof(Rec);
    ++outcome.saved;
    return Committed::Yes;
}

// Where the next record of a catalogue goes: after its last whole one.
template <class Rec> qint64 NextRecordAt(const Catalogue<Rec>& catalogue) {
    return qint64(catalogue.count()) * qint64(sizeof(Rec));
}

} // namespace

ImportOutcome SavePictures(const Library& library, const std::vector<ImportEntry>& entries,
                           const PictureDefaults& defaults,
                           const std::function<void(int)>& progress, int workers) {
    ImportOutcome outcome;
    const int n = int(entries.size());
    if (std::none_of(entries.begin(), entries.end(), [](const ImportEntry& e) { return e.ticked; }))
        return {entries, {}, {}, 0, {}};
    FinishSaves(library.programDir(), false);
    // Also when PicInfo exists but its folder was removed outside the program.
    library.ensurePicLib();

    // Ids are given in list order before any work starts, so that they are the
    // ones a save of one picture at a time gives for the same clock. An id that
    // cannot be given stops the save at its entry.
    struct Job {
        int entry;
        QString id, stored, thumbnail;
        std::future<MadePicture> made;
    };
    std::vector<Job> jobs;
    int stopAt = n;
    {
        UsedIds used(library, UsedIds::Pictures);
        for (int i = 0; i < n; ++i) {
            if (!entries[i].ticked)
                continue;
            try {
                const QString id = MakeLibraryId(i, n, used);
                jobs.push_back({i,
                                id,
                                library.storedPicturePath(ToGbk(id)),
                                library.thumbnailPath(ToGbk(id)),
                                {}});
            } catch (const AppError& e) {
                outcome.stopped = e.text();
                stopAt = i;
                break;
            }
        }
    }

    // The pictures are made on up to `workers` threads, a few entries ahead of
    // the catalogue; records are appended here, in list order.
    if (workers <= 0)
        workers = std::max(1, QThread::idealThreadCount());
    size_t launched = 0;
    const auto launch = [&](size_t upTo) {
        for (; launched < jobs.size() && launched <= upTo; ++launched) {
            Job& job = jobs[launched];
            job.made = std::async(std::launch::async, MakePictureFiles,
                                  TrimmedPath(entries[job.entry].path), job.stored, job.thumbnail);
        }
    };
    // On a stop, the pictures already made for later entries go again.
    const auto dropLaterJobs = [&](size_t from) {
        for (size_t j = from; j < launched; ++j) {
            const MadePicture made = jobs[j].made.get();
            DeleteFileQuietly(made.stored);
            DeleteFileQuietly(made.thumbnail);
        }
    };

    qint64 offset = NextRecordAt(library.pictures());
    size_t next = 0;
    for (int i = 0; i < stopAt; ++i) {
        const ImportEntry& entry = entries[i];
        if (!entry.ticked) {
            outcome.left.push_back(entry);
        } else {
            Job& job = jobs[next];
            launch(next + size_t(workers) - 1);
            const MadePicture made = job.made.get();
            ++next;
            if (!made.error.isEmpty()) {
                outcome.failures << failureLine(entry.path, made.error);
                outcome.left.push_back(entry);
            } else {
                const Committed committed =
                    CommitEntry(library, library.picInfoPath(), offset,
                                {{made.stored, job.stored}, {made.thumbnail, job.thumbnail}},
                                MakePictureRecord(defaults, job.id),
                                QStringLiteral("\n这张图片已经保存，但还没有全部写进图片库；"
                                               "下次启动程序时会自动完成。"),
                                outcome);
                if (committed != Committed::No && made.damaged)
                    outcome.damaged << failureLine(
                        entry.path, QStringLiteral("图片数据不完整或已损坏，缺少的部分显示为灰色"));
                if (committed != Committed::Yes) {
                    dropLaterJobs(next);
                    const int from = committed == Committed::Unfinished ? i + 1 : i;
                    outcome.left.insert(outcome.left.end(), entries.begin() + from, entries.end());
                    return outcome;
                }
            }
        }
        if (progress)
            progress(i);
    }
    if (stopAt < n)
        outcome.left.insert(outcome.left.end(), entries.begin() + stopAt, entries.end());
    return outcome;
}

ImportOutcome SaveMusic(const Library& library, const std::vector<ImportEntry>& entries,
                        const MusicDefaults& defaults, const std::function<void(int)>& progress) {
    ImportOutcome outcome;
    const int n = int(entries.size());
    if (std::none_of(entries.begin(), entries.end(), [](const ImportEntry& e) { return e.ticked; }))
        return {entries, {}, {}, 0, {}};
    FinishSaves(library.programDir(), false);
    library.ensureMusicLib();
    UsedIds used(library, UsedIds::Music);
    qint64 offset = NextRecordAt(library.music());
    for (int p = 0; p < n; ++p) {
        const ImportEntry& entry = entries[p];
        if (!entry.ticked) {
            outcome.left.push_back(entry);
        } else {
            QString name, target;
            try {
                name = MusicLibraryName(TrimmedPath(entry.path), MakeLibraryId(p, n, used));
                target = library.musicLibDir() + QLatin1Char('/') + name;
            } catch (const AppError& e) {
                outcome.stopped = e.text();
                outcome.left.insert(outcome.left.end(), entries.begin() + p, entries.end());
                return outcome;
            }
            const QString staged = StagedNameFor(target);
            try {
                CopyFileReplacing(TrimmedPath(entry.path), staged);
            } catch (const AppError& e) {
                outcome.failures << failureLine(entry.path, e.text());
                outcome.left.push_back(entry);
                if (progress)
                    progress(p);
                continue;
            }
            const Committed committed =
                CommitEntry(library, library.musicInfoPath(), offset, {{staged, target}},
                            MakeMusicRecord(defaults, name),
                            QStringLiteral("\n这首曲目已经保存，但还没有全部写进音乐库；"
                                           "下次启动程序时会自动完成。"),
                            outcome);
            if (committed != Committed::Yes) {
                const int from = committed == Committed::Unfinished ? p + 1 : p;
                outcome.left.insert(outcome.left.end(), entries.begin() + from, entries.end());
                return outcome;
            }
        }
        if (progress)
            progress(p);
    }
    return outcome;
}
