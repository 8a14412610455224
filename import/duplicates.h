#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ImportList;
class Library;
struct TPicInfoRec;

// A load of picture files with the duplicates found: `listing` appends the
// chosen `paths` to the list and probes them while, on another thread, the
// library's digests are read and the files' lengths looked at. Then the digests
// the cache lacks are made, and each new entry that the library already holds
// (a catalogue that cannot be read holds none) or that repeats an entry listed
// before it is marked: unticked, with what it repeats. A file is digested only
// when a picture or another usable entry has its length, and entries with a
// problem are passed over. progress(done, total) follows the digests made.
// Returns how many entries were marked.
int ListFindingDuplicates(ImportList& list, const Library& library, const QStringList& paths,
                          const std::function<void()>& listing,
                          const std::function<void(int, int)>& progress = {});

// The tool tip's line for a file the library already holds, and for one that
// repeats a listed file.
QString RepeatsPicture(const TPicInfoRec& record);
QString RepeatsListed(const QString& path);
// The note after a load that found `count` duplicates.
QString DuplicatesNote(int count);
