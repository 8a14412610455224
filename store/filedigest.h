#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// What a file holds: its length and the XXH3 128-bit hash of its bytes, the
// hash in its canonical (big-endian) byte order so that a digest written to a
// file reads back the same on any machine. Files with equal digests are taken
// to be the same file.
struct FileDigest {
    qint64 length = 0;
    std::array<unsigned char, 16> hash{};

    friend bool operator==(const FileDigest&, const FileDigest&) = default;
    QString hex() const; // the hash
};

size_t qHash(const FileDigest& digest, size_t seed = 0) noexcept;

// The digest of a whole file, read in large blocks. Throws AppError naming the
// file with the system's reason when it cannot be opened or read.
FileDigest DigestFile(const QString& path);
FileDigest DigestBytes(QByteArrayView bytes);

// The digests of files, made on `workers` threads (0: one per core) while the
// calling thread takes part; progress(done) follows there, in order. A file
// that cannot be read has none.
std::vector<std::optional<FileDigest>> DigestFiles(const QStringList& paths, int workers = 0,
                                                   const std::function<void(int)>& progress = {});
