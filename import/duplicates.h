#pragma once

#include "store/filedigest.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class ImportList;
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

// The tool tip's line for a file the library already holds, and for one that
// repeats a listed file.
QString RepeatsPicture(const TPicInfoRec& record);
QString RepeatsListed(const QString& path);
// The note after a load that found `count` duplicates.
QString DuplicatesNote(int count);
