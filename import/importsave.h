#pragma once

#include "import/importlist.h"
#include "store/records.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Library;

// A default text of the import as the user set it: the field it fills, by its
// name in the catalogue's field table (store/catalogfields.h), whether its
// switch is on, and the text in its box.
struct DefaultText {
    const char* field;
    bool on = false;
    QString text;
};

// A half's default texts. A field with none, or with its switch off or its text
// blank, gets its placeholder; a text is trimmed and cut to what its field holds.
using ImportDefaults = std::vector<DefaultText>;

// A date left at its placeholder gives way to the day the photo was taken,
// `taken`, when its file tells it; a typed date always wins.
TPicInfoRec MakePictureRecord(const ImportDefaults& defaults, const QString& fileId,
                              const QString& taken = {});
// What a music file tells of itself for its record: its name and its singer,
// GBK, trimmed and cut to their fields on a whole character; empty where it
// tells nothing the field can hold.
struct MusicFileTexts {
    QByteArray name, singer;
};
// The title and the artist of the file's tags; without a title (a MIDI track's
// generic name is none), the file's name without its extension.
MusicFileTexts MusicTextsOfFile(const QString& path);

// Where a saved track's name and singer come from when no default gives them:
// their placeholders, or the track's own file (MusicTextsOfFile).
enum class TrackNames { Unentered, FromFile };

// A default switched on with a text wins over the file's texts, `own`.
TMusicInfoRec MakeMusicRecord(const ImportDefaults& defaults, const QString& fileName,
                              const MusicFileTexts& own = {});

// "M" + id + the source's extension as written (dot included, case kept).
QString MusicLibraryName(const QString& sourcePath, const QString& id);

// What a save leaves behind: the entries that stay listed, in list order (the
// unticked ones unticked, the failed ones still ticked), and one line per failed
// entry naming its file and the reason. Saved entries never stay listed, also
// when the save stops: `stopped` then holds the error on the catalogue, and the
// entry it stopped at and every later one are in `left` as they were.
struct ImportOutcome {
    std::vector<ImportEntry> left;
    QStringList failures;
    QStringList damaged; // saved all the same, one line per picture
    int saved = 0;
    QString stopped;
};

// Stores every ticked entry: its stored picture and thumbnail are staged, then
// a journal puts them in place and appends its record to PicInfo, so that a
// stop at any moment leaves no file without its record and no record without
// its files. Entries made one after another share a journal, up to
// `batchEntries` of them or a second's work. An entry whose files cannot be made gets no record and
// leaves no files. A failed commit stops the save after removing the files of
// its entries and those made ahead for later entries, which all stay listed;
// a commit that stands but is unfinished stops it too, with its entries saved.
// progress(i) follows each list position. The pictures are made on `workers`
// threads (0: one per core); records, ids, files and failures are those of a
// save of one picture at a time. Once the save is over, the digest of each saved
// picture's source (the entry's own, or made with the picture) goes into the
// library's digest cache. Throws AppError only when nothing was saved.
ImportOutcome SavePictures(const Library& library, const std::vector<ImportEntry>& entries,
                           const ImportDefaults& defaults, const std::function<void(int)>& progress,
                           int workers = 0, int batchEntries = 32);

// Copies every ticked entry into MusicLib and appends its record through the
// journal as SavePictures does; an entry whose copy fails gets no record.
// Stops like SavePictures.
ImportOutcome SaveMusic(const Library& library, const std::vector<ImportEntry>& entries,
                        const ImportDefaults& defaults, TrackNames names,
                        const std::function<void(int)>& progress, int batchEntries = 32);
