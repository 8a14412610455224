#pragma once

#include "store/error.h"
#include "store/safefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A save that changes several library files as one step. Every new file is
// written whole and staged beside its target first; then a small journal naming
// every change is written, synced and renamed into place, and that rename is the
// moment the save happens. The journal is then carried out (renames, writes into
// catalogues, then deletions) and removed. Whenever the program stops, the next
// start finds either no journal, and removes the staged files, or a journal, and
// carries it out to the end: the library is always wholly before or wholly after
// the save.
//
// What a power cut keeps is only what was synced: a file's data once the file
// is, a name made, renamed or removed once its folder is. The save keeps four
// rules, each marked where it is kept: (1) every staged file's data and name are
// durable before the journal's rename; (2) the journal's data is durable before
// its rename, and that rename before any step runs; (3) every folder a step
// renames into, writes in or deletes from is synced after its steps and before
// the journal is removed; (4) a new library folder is synced in its parent
// before a journal names anything in it (Library::ensurePicLib).
//
// The journal lies in the program folder beside the catalogues; it names files
// by their place in the program folder, and only the catalogues and the two
// library folders' files are ever named.
class SaveJournal {
public:
    explicit SaveJournal(const QString& programDir);
    // Staged files not yet committed are removed.
    ~SaveJournal();
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // The staged file takes its target's place; one written Durability::Synced
    // is not synced again.
    void replace(StagedFile&& file);
    // A file already written whole at `staged` (a name StagedNameFor gave) takes
    // the place of `target`. The journal removes it unless it is committed.
    // `written` says whether its writer already flushed its data to the disk
    // (Synced), so that the commit does not do it a second time; its name is
    // synced with its folder by the commit either way.
    void replace(const QString& staged, const QString& target,
                 Durability written = Durability::Cached);
    // Writes `bytes` at `offset` into `path`, which is made when missing: a
    // record appended to a catalogue.
    void writeAt(const QString& path, qint64 offset, const QByteArray& bytes);
    // Deletes a catalogue; a missing file is no error.
    void remove(const QString& path);
    // Deletes a library file whatever its permission bits; a missing file is no
    // error.
    void drop(const QString& path);

    bool empty() const;

    // Writes the journal and carries it out. Before the commit every failure
    // throws AppError and leaves every file as it was. A failure after it throws
    // UnfinishedSave: the save stands and is finished by FinishSaves.
    void commit();

    struct Step;

private:
    QString relative(const QString& path) const;

    QString dir_;
    std::vector<Step> steps_;
    bool committed_ = false;
};

// A save whose journal was committed but not carried out to the end: the files
// are not yet all as the save left them, and the next FinishSaves finishes it.
class UnfinishedSave : public AppError {
public:
    using AppError::AppError;
};

// What FinishSaves did.
struct SaveRecovery {
    bool finished = false; // a committed save was carried out to its end
    QStringList notes;     // files a finished save could not delete, and why
    int stagedRemoved = 0; // files of saves that never committed
};

// Carries out a journal that a save left behind. With `sweep`, also removes
// staged files that no journal names, from the program folder and both library
// folders. Throws AppError, leaving the journal for the next try, when a file
// cannot be renamed or written; a file that cannot be deleted is named in the
// notes and left.
SaveRecovery FinishSaves(const QString& programDir, bool sweep);

// The journal's name in the program folder.
QString SaveJournalPath(const QString& programDir);
