#pragma once

#include "store/filedigest.h"
#include "store/records.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Library;

// The digests of the library's pictures are kept in a cache file beside PicInfo,
// "PicDigests", so that listing files for an import need not read the whole
// library each time. The cache is never needed for the library to be right: a
// missing, stale or damaged cache is made again from the stored pictures, and
// one that cannot be written is simply not kept.
//
// The file, all numbers little-endian:
//   header   "ZPDG", version (u32, 1), entry count (u32), entry size (u32, 61)
//   entries  fileId as a text field of 20 bytes (length byte, 20 bytes),
//            the stored picture's size in bytes (u64) and modification time
//            in nanoseconds (i64), the length of the file digested (u64) and
//            its hash (16 bytes)
//   trailer  the XXH3 64-bit hash of everything before it (u64)

// The stored picture's size and modification time, which tell whether the
// digest kept for it still holds.
struct StoredStamp {
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds

    friend bool operator==(const StoredStamp&, const StoredStamp&) = default;
};
// Nothing when the file cannot be looked at.
std::optional<StoredStamp> StampOf(const QString& path);

// One picture as the cache knows it. The digest is that of the file the picture
// was imported from: a JPEG is stored byte for byte and has its own, a picture
// stored re-encoded keeps its source's when the import recorded it.
struct PicDigestEntry {
    QByteArray fileId; // trimmed, as in PicInfo
    StoredStamp stamp;
    FileDigest digest;

    friend bool operator==(const PicDigestEntry&, const PicDigestEntry&) = default;
};

namespace PicDigestFile {
QString path(const Library& library);
QByteArray encode(const std::vector<PicDigestEntry>& entries);
// Nothing when the bytes are not a whole cache of this version.
std::optional<std::vector<PicDigestEntry>> decode(const QByteArray& bytes);
// Nothing when the file is missing, cannot be read or is damaged.
std::optional<std::vector<PicDigestEntry>> read(const Library& library);
// Replaces the file whole; throws AppError when it cannot.
void write(const Library& library, const std::vector<PicDigestEntry>& entries);
} // namespace PicDigestFile

// The digests of every picture PicInfo names, from the cache where it still
// holds and from the stored pictures where it does not.
class LibraryDigests {
public:
    // Reads PicInfo and the cache and finds the pictures whose digest is
    // missing or stale. Throws AppError only when PicInfo cannot be read.
    explicit LibraryDigests(const Library& library);

    // How many stored pictures refresh() reads.
    int staleCount() const { return int(stale_.size()); }
    // Digests the stale pictures on a thread per core, progress(i) as the i-th
    // is done, and rewrites the cache when it differs from what it should
    // hold. A stored picture that cannot be read has no digest; a cache that
    // cannot be written is left as it was.
    void refresh(const std::function<void(int)>& progress = {});

    // The first record, in catalogue order, of a picture with this digest.
    const TPicInfoRec* find(const FileDigest& digest) const;
    // Whether a picture was made from a file of this length: a file of
    // another length is none of them, and need not be digested to know it.
    bool holdsLength(qint64 length) const { return lengths_.contains(length); }

private:
    struct Picture {
        int record;
        QByteArray fileId;
        QString stored;
        StoredStamp stamp;
    };
    void add(const Picture& picture, const FileDigest& digest);

    const Library& library_;
    std::vector<TPicInfoRec> records_;
    std::vector<PicDigestEntry> entries_; // one per file id
    std::vector<Picture> stale_;
    bool rewrite_ = false;
    QHash<FileDigest, int> first_; // digest -> record
    QSet<qint64> lengths_;
};

// After an import: the digests of the files that the pictures `fileId` were
// made from go into the cache, stamped with their stored pictures. Anything
// that fails here is passed over: the cache is made again when next needed.
void RecordPictureDigests(const Library& library,
                          const std::vector<std::pair<QByteArray, FileDigest>>& added);
