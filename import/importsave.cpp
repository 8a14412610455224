#include "import/importsave.h"

#include "media/musictags.h"
#include "media/picture.h"
#include "store/catalogfields.h"
#include "store/error.h"
#include "store/library.h"
#include "store/parallel.h"
#include "store/picdigests.h"
#include "store/safefile.h"
#include "store/savejournal.h"
#include "store/textfield.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <optional>

namespace {

QString failureLine(const QString& path, const QString& reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral("：") + reason;
}

// Every text of the field table: the default's when one is switched on and not
// blank, else the field's placeholder.
template <class Record, class Field>
void FillTexts(Record& record, const std::vector<Field>& fields, const ImportDefaults& defaults) {
    for (const Field& field : fields)
        field.field.text.set(record, field.field.placeholder());
    for (const DefaultText& d : defaults) {
        const auto& field = FieldNamed(fields, d.field).field;
        if (d.on)
            field.text.set(record, TextOrPlaceholder(ToGbk(d.text), field.placeholder()));
    }
}

// A default that its field refuses (a date no calendar has) stops the save before
// anything is written.
template <class Field>
void RefuseImpossible(const std::vector<Field>& fields, const ImportDefaults& defaults) {
    for (const DefaultText& d : defaults) {
        if (!d.on)
            continue;
        const auto& field = FieldNamed(fields, d.field).field;
        const QByteArray text = TrimText(ToGbk(d.text));
        if (const QString problem = field.problemOf(FromGbk(text));
            !text.isEmpty() && !problem.isEmpty())
            throw AppError(problem);
    }
}

} // namespace

TPicInfoRec MakePictureRecord(const ImportDefaults& defaults, const QString& fileId,
                              const QString& taken) {
    TPicInfoRec rec;
    FillTexts(rec, PictureFields(), defaults);
    const auto& date = FieldNamed(PictureFields(), "date").field;
    if (!taken.isEmpty() && !date.entered(rec))
        date.text.set(rec, ToGbk(taken));
    rec.hasSm = 0;
    rec.fileId.set(ToGbk(fileId));
    return rec;
}

namespace {

template <int N> QByteArray OwnText(const QString& text) {
    return CutGbk(TrimText(ToGbkDropping(text.trimmed())), N);
}

} // namespace

MusicFileTexts MusicTextsOfFile(const QString& path) {
    const MusicTagsRead read = ReadMusicTags(path);
    MusicFileTexts texts;
    texts.name = OwnText<decltype(TMusicInfoRec::mc)::capacity>(read.tags.title);
    texts.singer = OwnText<decltype(TMusicInfoRec::yc)::capacity>(read.tags.artist);
    if (texts.name.isEmpty())
        texts.name =
            OwnText<decltype(TMusicInfoRec::mc)::capacity>(QFileInfo(path).completeBaseName());
    return texts;
}

TMusicInfoRec MakeMusicRecord(const ImportDefaults& defaults, const QString& fileName,
                              const MusicFileTexts& own) {
    TMusicInfoRec rec;
    FillTexts(rec, MusicFields(), defaults);
    for (const auto& [name, text] : {std::pair{"name", own.name}, {"singer", own.singer}}) {
        const auto& field = FieldNamed(MusicFields(), name).field;
        if (!text.isEmpty() && !field.entered(rec))
            field.text.set(rec, text);
    }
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
    QString stored, thumbnail;        // the staged files
    std::optional<FileDigest> digest; // the source's
};

// `digest` is the source's when the list made it.
MadePicture MakePictureFiles(const QString& source, const QString& stored, const QString& thumbnail,
                             std::optional<FileDigest> digest) {
    MadePicture made{{}, false, StagedNameFor(stored), StagedNameFor(thumbnail), digest};
    try {
        // A file changed since it was listed is digested again.
        if (!made.digest || made.digest->length != QFileInfo(source).size())
            made.digest = DigestFile(source);
    } catch (const AppError&) {
        // Then the library's own copy is digested when the cache is next made.
    }
    try {
        made.damaged =
            StorePictureAndThumbnail(source, made.stored, made.thumbnail) == PictureData::Damaged;
        // On the disk before the commit names them, and here, on every core,
        // rather than one after the other in the commit, which is told so and
        // syncs only their folder.
        SyncFileToDisk(made.stored);
        SyncFileToDisk(made.thumbnail);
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

// Entries whose files are made, put in the library together by one journal:
// their files take their places and their records are appended. A number of
// entries, or what one second has made, share a commit and its syncs; a stop
// loses at most that much work, and never leaves part of an entry.
// `written` is how the staged files were written: Synced when their maker
// flushed them to the disk.
class Batch {
public:
    Batch(const Library& library, QString catalogue, qint64 offset, int recordSize, int most,
          Durability written, QString finishedLater)
        : library_(library), catalogue_(std::move(catalogue)), offset_(offset),
          recordSize_(recordSize), most_(size_t(std::max(most, 1))), written_(written),
          finishedLater_(std::move(finishedLater)) {}
    ~Batch() {
        for (const Entry& e : entries_)
            for (const auto& file : e.files)
                DeleteFileQuietly(file.first);
    }

    // Told each entry whose commit stands.
    std::function<void(int entry)> onSaved;

    // `files` are (staged, target) pairs; `damaged` a line for the user once the
    // entry is saved.
    void add(int entry, QList<QPair<QString, QString>> files, QByteArray record, QString damaged,
             const ImportOutcome& outcome) {
        if (entries_.empty()) {
            leftMark_ = outcome.left.size();
            since_.start();
        }
        entries_.push_back({entry, std::move(files), std::move(record), std::move(damaged)});
    }
    bool due() const {
        return entries_.size() >= most_ || (!entries_.empty() && since_.hasExpired(1000));
    }

    // Commits what is pending, the list having been gone through up to `last`.
    // Returns -1 when the save goes on, else the list position from which
    // entries stay listed: the first of a batch that is not in the library, or
    // the one after `last` when the commit stands but is unfinished.
    int commit(int last, ImportOutcome& outcome) {
        if (entries_.empty())
            return -1;
        std::vector<Entry> entries;
        entries.swap(entries_);
        SaveJournal journal(library_.programDir());
        QByteArray records;
        for (Entry& e : entries) {
            for (const auto& [staged, target] : e.files)
                journal.replace(staged, target, written_);
            records += e.record;
        }
        journal.writeAt(catalogue_, offset_, records);
        const auto saved = [&] {
            outcome.saved += int(entries.size());
            for (const Entry& e : entries) {
                if (!e.damaged.isEmpty())
                    outcome.damaged << e.damaged;
                if (onSaved)
                    onSaved(e.entry);
            }
        };
        try {
            journal.commit();
        } catch (const UnfinishedSave& e) {
            saved();
            outcome.stopped = e.text() + finishedLater_;
            return last + 1;
        } catch (const AppError& e) {
            outcome.stopped = e.text();
            outcome.left.resize(leftMark_);
            return entries.front().entry;
        }
        saved();
        offset_ += qint64(entries.size()) * recordSize_;
        return -1;
    }

private:
    struct Entry {
        int entry;
        QList<QPair<QString, QString>> files;
        QByteArray record;
        QString damaged;
    };
    const Library& library_;
    QString catalogue_;
    qint64 offset_;
    int recordSize_;
    size_t most_;
    Durability written_;
    QString finishedLater_;
    std::vector<Entry> entries_;
    size_t leftMark_ = 0;
    QElapsedTimer since_;
};

template <class Rec> QByteArray RecordBytes(const Rec& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof(Rec));
}

// Where the next record of a catalogue goes: after its last whole one.
template <class Rec> qint64 NextRecordAt(const Catalogue<Rec>& catalogue) {
    return qint64(catalogue.count()) * qint64(sizeof(Rec));
}

} // namespace

namespace {

// The save; `digests` gets the source's digest of each picture saved, by id.
ImportOutcome SaveNotingDigests(const Library& library, const std::vector<ImportEntry>& entries,
                                const ImportDefaults& defaults,
                                const std::function<void(int)>& progress, int workers,
                                int batchEntries,
                                std::vector<std::pair<QByteArray, FileDigest>>& digests) {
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
        MadePicture made;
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

    // The pictures are made on up to `workers` threads and records are appended
    // here, in list order. Photos differ in size several times over, so a thread
    // that finished a small one goes on with later ones while an earlier, large
    // one is still being made or committed: up to kAheadPerThread pictures per
    // thread beyond the one awaited, which bounds what a stop makes for nothing.
    constexpr int kAheadPerThread = 4;
    const int threads = workers > 0 ? workers : QThread::idealThreadCount();
    ParallelItems making(int(jobs.size()), workers, kAheadPerThread * threads, [&](int j) {
        Job& job = jobs[size_t(j)];
        job.made = MakePictureFiles(TrimmedPath(entries[job.entry].path), job.stored, job.thumbnail,
                                    entries[job.entry].digest);
    });
    // On a stop, the pictures already made for later entries go again.
    const auto dropLaterJobs = [&](size_t from) {
        for (size_t j = from; j < size_t(making.stop()); ++j) {
            DeleteFileQuietly(jobs[j].made.stored);
            DeleteFileQuietly(jobs[j].made.thumbnail);
        }
    };

    Batch batch(library, library.picInfoPath(), NextRecordAt(library.pictures()),
                sizeof(TPicInfoRec), batchEntries, Durability::Synced,
                QStringLiteral("\n这些图片已经保存，但还没有全部写进图片库；"
                               "下次启动程序时会自动完成。"));
    std::vector<std::optional<std::pair<QByteArray, FileDigest>>> madeDigests(
        static_cast<size_t>(n));
    batch.onSaved = [&](int entry) {
        if (madeDigests[size_t(entry)])
            digests.push_back(*madeDigests[size_t(entry)]);
    };
    size_t next = 0;
    const auto stop = [&](int from) {
        dropLaterJobs(next);
        outcome.left.insert(outcome.left.end(), entries.begin() + from, entries.end());
        return std::move(outcome);
    };
    for (int i = 0; i < stopAt; ++i) {
        const ImportEntry& entry = entries[i];
        if (!entry.ticked) {
            outcome.left.push_back(entry);
        } else {
            Job& job = jobs[next];
            making.await(int(next));
            const MadePicture& made = job.made;
            ++next;
            if (!made.error.isEmpty()) {
                outcome.failures << failureLine(entry.path, made.error);
                outcome.left.push_back(entry);
            } else {
                if (made.digest)
                    madeDigests[size_t(i)] = {ToGbk(job.id), *made.digest};
                batch.add(i, {{made.stored, job.stored}, {made.thumbnail, job.thumbnail}},
                          RecordBytes(MakePictureRecord(defaults, job.id, entry.taken)),
                          made.damaged
                              ? failureLine(entry.path, QStringLiteral("图片数据不完整或已损坏，"
                                                                       "缺少的部分显示为灰色"))
                              : QString(),
                          outcome);
            }
        }
        if (batch.due())
            if (const int from = batch.commit(i, outcome); from >= 0)
                return stop(from);
        if (progress)
            progress(i);
    }
    if (const int from = batch.commit(stopAt - 1, outcome); from >= 0)
        return stop(from);
    if (stopAt < n)
        outcome.left.insert(outcome.left.end(), entries.begin() + stopAt, entries.end());
    return outcome;
}

} // namespace

ImportOutcome SavePictures(const Library& library, const std::vector<ImportEntry>& entries,
                           const ImportDefaults& defaults, const std::function<void(int)>& progress,
                           int workers, int batchEntries) {
    RefuseImpossible(PictureFields(), defaults);
    std::vector<std::pair<QByteArray, FileDigest>> digests;
    ImportOutcome outcome =
        SaveNotingDigests(library, entries, defaults, progress, workers, batchEntries, digests);
    // Once the pictures are in the library: a picture stored re-encoded is then
    // known by its source, as the same source listed again will be.
    RecordPictureDigests(library, digests);
    return outcome;
}

ImportOutcome SaveMusic(const Library& library, const std::vector<ImportEntry>& entries,
                        const ImportDefaults& defaults, TrackNames names,
                        const std::function<void(int)>& progress, int batchEntries) {
    RefuseImpossible(MusicFields(), defaults);
    ImportOutcome outcome;
    const int n = int(entries.size());
    if (std::none_of(entries.begin(), entries.end(), [](const ImportEntry& e) { return e.ticked; }))
        return {entries, {}, {}, 0, {}};
    FinishSaves(library.programDir(), false);
    library.ensureMusicLib();
    UsedIds used(library, UsedIds::Music);
    Batch batch(library, library.musicInfoPath(), NextRecordAt(library.music()),
                sizeof(TMusicInfoRec), batchEntries, Durability::Cached,
                QStringLiteral("\n这些曲目已经保存，但还没有全部写进音乐库；"
                               "下次启动程序时会自动完成。"));
    const auto stop = [&](int from) {
        outcome.left.insert(outcome.left.end(), entries.begin() + from, entries.end());
        return std::move(outcome);
    };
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
                const int from = batch.commit(p - 1, outcome);
                if (from < 0)
                    outcome.stopped = e.text();
                return stop(from >= 0 ? from : p);
            }
            const QString staged = StagedNameFor(target);
            const QString source = TrimmedPath(entry.path);
            const MusicFileTexts own =
                names == TrackNames::FromFile ? MusicTextsOfFile(source) : MusicFileTexts();
            try {
                CopyFileReplacing(source, staged);
                batch.add(p, {{staged, target}}, RecordBytes(MakeMusicRecord(defaults, name, own)),
                          {}, outcome);
            } catch (const AppError& e) {
                outcome.failures << failureLine(entry.path, e.text());
                outcome.left.push_back(entry);
            }
        }
        if (batch.due())
            if (const int from = batch.commit(p, outcome); from >= 0)
                return stop(from);
        if (progress)
            progress(p);
    }
    if (const int from = batch.commit(n - 1, outcome); from >= 0)
        return stop(from);
    return outcome;
}
