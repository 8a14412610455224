/*
 * Keeps a cache file of picture digests so that a library's pictures need not all be read again
 * each time their digests are wanted. encode and decode turn entries into one checksummed block of
 * bytes and back, and read and write go through the library's program folder. LibraryDigests takes
 * PicInfo's records and the cache, keeps each cached digest whose stored picture still has the
 * same size and modification time, and queues the rest. refresh then digests the queued pictures
 * and writes the cache again when it changed. RecordPictureDigests merges digests known right
 * after an import into the cache file without digesting anything.
 */
#include "store/picdigests.h"

#include "store/error.h"
#include "store/library.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <xxhash.h>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

constexpr char kMagic[4] = {'Z', 'P', 'D', 'G'};
constexpr quint32 kVersion = 1;
// Four bytes of magic followed by three u32 fields.
constexpr int kHeaderSize = 16;
constexpr int kIdCapacity = 20;
// 1 + 20 + 8 + 8 + 8 + 16 = 61 bytes per entry; decode refuses a file whose stored entry size
// differs.
constexpr int kEntrySize = 1 + kIdCapacity + 8 + 8 + 8 + 16;
constexpr int kTrailerSize = 8;

// Writes value as little-endian bytes, so the file reads the same on any host.
template <class T> void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Reads a little-endian T at `at` and moves `at` past it; the caller must already have checked
// that the bytes are there.
template <class T> T take(const char*& at) {
    const T value = qFromLittleEndian<T>(at);
    at += sizeof(T);
    return value;
}

quint64 checksum(const char* bytes, qsizetype length) {
    return XXH3_64bits(bytes, size_t(length));
}

} // namespace

// The modification time is in nanoseconds, so a rewrite within the same second still changes the
// stamp. For example, 10 seconds and 5 nanoseconds give 10,000,000,005. A missing path or a folder
// gives nothing.
std::optional<StoredStamp> StampOf(const QString& path) {
#ifdef Q_OS_LINUX
    // One call: a library of many pictures is looked at on every load.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StoredStamp{qint64(st.st_size),
                       qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec)};
#else
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file(path.toStdU16String());
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    const auto size = fs::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto time = fs::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return StoredStamp{
        qint64(size),
        qint64(
            std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count())};
#endif
}

QString PicDigestFile::path(const Library& library) {
    return library.programDir() + QStringLiteral("PicDigests");
}

QByteArray PicDigestFile::encode(const std::vector<PicDigestEntry>& entries) {
    QByteArray out;
    // For 3 entries this is 16 + 3 × 61 + 8 = 207 bytes.
    out.reserve(kHeaderSize + qsizetype(entries.size()) * kEntrySize + kTrailerSize);
    out.append(kMagic, sizeof kMagic);
    put<quint32>(out, kVersion);
    put<quint32>(out, quint32(entries.size()));
    put<quint32>(out, kEntrySize);
    for (const PicDigestEntry& e : entries) {
        // An id longer than 20 bytes is cut to 20. A shorter one is zero-padded, so "AB" becomes
        // the length byte 2, then 'A', 'B' and 18 zero bytes.
        const QByteArray id = e.fileId.left(kIdCapacity);
        put<quint8>(out, quint8(id.size()));
        out.append(id);
        out.append(kIdCapacity - id.size(), '\0');
        put<quint64>(out, quint64(e.stamp.size));
        put<qint64>(out, e.stamp.modified);
        put<quint64>(out, quint64(e.digest.length));
        out.append(reinterpret_cast<const char*>(e.digest.hash.data()),
                   qsizetype(e.digest.hash.size()));
    }
    // The checksum covers the header and every entry, and decode recomputes it over the same span.
    put<quint64>(out, checksum(out.constData(), out.size()));
    return out;
}

std::optional<std::vector<PicDigestEntry>> PicDigestFile::decode(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize + kTrailerSize ||
        std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const char* at = bytes.constData() + sizeof kMagic;
    const quint32 version = take<quint32>(at);
    const quint32 count = take<quint32>(at);
    const quint32 entrySize = take<quint32>(at);
    // The size must match the count exactly. With count 2 the file is 16 + 122 + 8 = 146 bytes.
    // The count is widened first so that a large count cannot overflow the product.
    if (version != kVersion || entrySize != kEntrySize ||
        bytes.size() != kHeaderSize + qint64(count) * kEntrySize + kTrailerSize)
        return std::nullopt;
    const qsizetype body = bytes.size() - kTrailerSize;
    const char* trailer = bytes.constData() + body;
    // The checksum is checked before any entry is parsed, so the length bytes read below come from
    // bytes that match their checksum.
    if (take<quint64>(trailer) != checksum(bytes.constData(), body))
        return std::nullopt;
    std::vector<PicDigestEntry> entries(count);
    for (PicDigestEntry& e : entries) {
        const int length = take<quint8>(at);
        // One bad length byte rejects the whole cache, not only that entry.
        if (length == 0 || length > kIdCapacity)
            return std::nullopt;
        e.fileId = QByteArray(at, length);
        // Skips the whole 20-byte field, not only the id's length, to reach the next field.
        at += kIdCapacity;
        e.stamp.size = qint64(take<quint64>(at));
        e.stamp.modified = take<qint64>(at);
        e.digest.length = qint64(take<quint64>(at));
        std::memcpy(e.digest.hash.data(), at, e.digest.hash.size());
        at += e.digest.hash.size();
    }
    return entries;
}

std::optional<std::vector<PicDigestEntry>> PicDigestFile::read(const Library& library) {
    QFile file(path(library));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

void PicDigestFile::write(const Library& library, const std::vector<PicDigestEntry>& entries) {
    // A cache is made again when lost: no sync.
    WriteFileWhole(path(library), encode(entries), Durability::Cached);
}

LibraryDigests::LibraryDigests(const Library& library)
    : library_(library), records_(library.pictures().readAll()) {
    const std::optional<std::vector<PicDigestEntry>> cache = PicDigestFile::read(library);
    // Pointers into *cache stay valid because cache is a const local that outlives this map.
    QHash<QByteArray, const PicDigestEntry*> cached;
    if (cache) {
        for (const PicDigestEntry& e : *cache)
            cached.insert(e.fileId, &e);
    } else {
        // An empty library needs no cache, and a listing then leaves no file.
        rewrite_ = !records_.empty() || QFile::exists(PicDigestFile::path(library));
    }
    QSet<QByteArray> seen;
    for (int i = 0; i < int(records_.size()); ++i) {
        // Ids are trimmed the same way as in RecordPictureDigests, so both match the cache's keys.
        const QByteArray id = TrimText(records_[i].fileId.text());
        if (seen.contains(id))
            continue; // a repeated id names the same stored picture
        seen.insert(id);
        QString stored;
        // A record whose stored path cannot be formed, or whose file cannot be stamped, is neither
        // cached nor stale. It simply has no digest.
        try {
            stored = library.storedPicturePath(id);
        } catch (const AppError&) {
            continue;
        }
        const std::optional<StoredStamp> stamp = StampOf(stored);
        if (!stamp)
            continue;
        const Picture picture{i, id, stored, *stamp};
        const PicDigestEntry* known = cached.value(id);
        // A cached digest is trusted only when both size and modification time still match.
        if (known && known->stamp == *stamp)
            add(picture, known->digest);
        else
            stale_.push_back(picture);
    }
    // Entries of pictures that are gone, or whose files are.
    if (cache && entries_.size() != cache->size())
        rewrite_ = true;
}

// first_ keeps the lowest record index for each digest. Stale pictures are added after the cached
// ones, so a stale record 3 still replaces a cached record 7 that has the same digest.
void LibraryDigests::add(const Picture& picture, const FileDigest& digest) {
    entries_.push_back({picture.fileId, picture.stamp, digest});
    lengths_.insert(digest.length);
    const auto first = first_.constFind(digest);
    if (first == first_.cend() || picture.record < *first)
        first_.insert(digest, picture.record);
}

void LibraryDigests::refresh(const std::function<void(int)>& progress) {
    if (!stale_.empty()) {
        QStringList paths;
        for (const Picture& picture : stale_)
            paths << picture.stored;
        // The digests come back in the same order as paths, which lets index i below match
        // stale_[i].
        const std::vector<std::optional<FileDigest>> digests = DigestFiles(paths, 0, [&](int done) {
            if (progress)
                progress(done - 1);
        });
        // One that cannot be read now has no digest, and is tried again next time.
        for (size_t i = 0; i < stale_.size(); ++i)
            if (digests[i])
                add(stale_[i], *digests[i]);
        stale_.clear();
        // Set even when no stale picture could be digested.
        rewrite_ = true;
    }
    if (!rewrite_)
        return;
    try {
        PicDigestFile::write(library_, entries_);
        // Only cleared on success, so a failed write is tried again by the next refresh.
        rewrite_ = false;
    } catch (const AppError&) {
        // Without a cache the digests are made again next time.
    }
}

const TPicInfoRec* LibraryDigests::find(const FileDigest& digest) const {
    const auto first = first_.constFind(digest);
    // The pointer is into records_ and is valid only while this object lives.
    return first == first_.cend() ? nullptr : &records_[size_t(*first)];
}

void RecordPictureDigests(const Library& library,
                          const std::vector<std::pair<QByteArray, FileDigest>>& added) {
    if (added.empty())
        return;
    // A missing or damaged cache starts the merge from empty.
    std::vector<PicDigestEntry> entries =
        PicDigestFile::read(library).value_or(std::vector<PicDigestEntry>());
    QHash<QByteArray, size_t> at;
    for (size_t i = 0; i < entries.size(); ++i)
        at.insert(entries[i].fileId, i);
    for (const auto& [fileId, digest] : added) {
        const QByteArray id = TrimText(fileId);
        std::optional<StoredStamp> stamp;
        try {
            stamp = StampOf(library.storedPicturePath(id));
        } catch (const AppError&) {
        }
        if (!stamp)
            continue;
        const PicDigestEntry entry{id, *stamp, digest};
        // A known id has its entry replaced in place. A new id is appended and indexed, so an id
        // repeated within `added` keeps only its last digest.
        if (const auto known = at.constFind(id); known != at.cend()) {
            entries[*known] = entry;
        } else {
            at.insert(id, entries.size());
            entries.push_back(entry);
        }
    }
    try {
        PicDigestFile::write(library, entries);
    } catch (const AppError&) {
        // The cache is made again from the stored pictures when next needed.
    }
}
