#pragma once

#include "store/filedigest.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class ImportList;
class Library;
class LibraryDigests;
struct TPicInfoRec;

// The digests of files, made on `workers` threads (0: one per core) while the
// calling thread waits; progress(done) follows there. A file that cannot be
// read has none.
std::vector<std::optional<FileDigest>> DigestFiles(const QStringList& paths, int workers = 0,
                                                   const std::function<void(int)>& progress = {});

// Finds the files among the entries from `firstNew` on that the library already
// holds (`library`, null when its catalogue cannot be read) or that repeat an
// entry listed before them, and marks each: unticked, with what it repeats. A
// file is digested only when a picture or another usable entry has its length;
// entries with a problem are passed over. progress(done, total) follows the
// digests. Returns how many entries were marked.
int MarkDuplicates(ImportList& list, int firstNew, const LibraryDigests* library,
                   const std::function<void(int, int)>& progress = {}, int workers = 0);

// A load of picture files with the duplicates found: `listing` appends the
// files to the list and probes them while the library's digests are read on
// another thread; then the digests the cache lacks are made and the new
// entries marked, progress(done, total) following each of the two. A catalogue
// that cannot be read leaves the files compared with one another only.
// Returns how many entries were marked.
int ListFindingDuplicates(ImportList& list, const Library& library,
                          const std::function<void()>& listing,
                          const std::function<void(int, int)>& progress = {});

// The tool tip's line for a file the library already holds, and for one that
// repeats a listed file.
QString RepeatsPicture(const TPicInfoRec& record);
QString RepeatsListed(const QString& path);
// The note after a load that found `count` duplicates.
QString DuplicatesNote(int count);
