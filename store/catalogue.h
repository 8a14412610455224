#pragma once

#include "store/error.h"
#include "store/records.h"
#include "store/safefile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <new>
#include <vector>

// Raw access to a catalogue: a file of fixed-size records without header.
// Every function opens and closes the file within itself and throws AppError
// with the path and the system's text when the file system refuses.
namespace CatalogueFile {
bool exists(const QString& path);
// The most records a catalogue may hold: every one is held in memory, several
// times over in an editor. A family's library is far smaller; a larger file is
// damaged or not a catalogue.
constexpr qint64 kMostRecords = 1'000'000;
// The number of whole records; a partial record at the end is not one, and a
// missing catalogue has none. More than kMostRecords is an AppError.
qint64 countRecords(const QString& path, int recordSize);
// Reads the first `count` records into `into`.
void readRecords(const QString& path, int recordSize, qint64 count, void* into);
// Written whole to a temporary file that then replaces the old one; with no
// records the catalogue is removed instead.
void rewrite(const QString& path, const QByteArray& records);
// Removes the catalogue; a missing file is no error.
void remove(const QString& path);
} // namespace CatalogueFile

template <class Rec> class Catalogue {
public:
    explicit Catalogue(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    bool exists() const { return CatalogueFile::exists(path_); }
    // The number of whole records.
    int count() const { return int(CatalogueFile::countRecords(path_, sizeof(Rec))); }

    // All records; none when the catalogue does not exist.
    std::vector<Rec> readAll() const {
        std::vector<Rec> records;
        try {
            records.resize(size_t(CatalogueFile::countRecords(path_, sizeof(Rec))));
        } catch (const std::bad_alloc&) {
            throw AppError(QStringLiteral("内存不足，无法读入目录文件\"%1\"。").arg(path_));
        }
        if (records.empty())
            return records;
        CatalogueFile::readRecords(path_, sizeof(Rec), records.size(), records.data());
        for (Rec& r : records)
            ClampLengths(r);
        return records;
    }

    void rewrite(const std::vector<Rec>& records) const {
        CatalogueFile::rewrite(
            path_, QByteArray::fromRawData(reinterpret_cast<const char*>(records.data()),
                                           qsizetype(records.size() * sizeof(Rec))));
    }

    void remove() const { CatalogueFile::remove(path_); }

    // The new catalogue written whole beside the old one, for a save to put in
    // its place.
    StagedFile stage(const std::vector<Rec>& records) const {
        return StagedFile(path_,
                          QByteArray::fromRawData(reinterpret_cast<const char*>(records.data()),
                                                  qsizetype(records.size() * sizeof(Rec))),
                          Durability::Synced);
    }

private:
    QString path_;
};
