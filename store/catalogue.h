#pragma once

#include "store/records.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

// Raw access to a catalogue: a file of fixed-size records without header.
// Every function opens and closes the file within itself and throws AppError
// with the path and the system's text when the file system refuses.
namespace CatalogueFile {
bool exists(const QString& path);
// The number of whole records; a partial record at the end is not one, and a
// missing catalogue has none.
qint64 countRecords(const QString& path, int recordSize);
// Reads the first `count` records into `into`.
void readRecords(const QString& path, int recordSize, qint64 count, void* into);
// Written whole to a temporary file that then replaces the old one; with no
// records the catalogue is removed instead.
void rewrite(const QString& path, const QByteArray& records);
// Removes the catalogue; a missing file is no error.
void remove(const QString& path);
} // namespace CatalogueFile

// Appends records after the last whole record of a catalogue. The first append
// creates the library folder and the catalogue as needed, so an appender that
// never appends leaves no empty catalogue behind. Each record is in the file as
// soon as append() returns; a failed append throws and leaves the file as long
// as it was. The file closes with the appender.
class CatalogueAppender {
public:
    CatalogueAppender(const QString& path, const QString& libraryDir, int recordSize);
    void append(const void* record);

private:
    void open();

    QFile file_;
    QString libraryDir_;
    int recordSize_;
    qint64 next_ = 0;
    qint64 length_ = 0; // the file's length before the next append
};

template <class Rec> class Catalogue {
public:
    Catalogue(QString path, QString libraryDir)
        : path_(std::move(path)), libraryDir_(std::move(libraryDir)) {}

    const QString& path() const { return path_; }
    bool exists() const { return CatalogueFile::exists(path_); }
    // The number of whole records.
    int count() const { return int(CatalogueFile::countRecords(path_, sizeof(Rec))); }

    // All records; none when the catalogue does not exist.
    std::vector<Rec> readAll() const {
        std::vector<Rec> records(CatalogueFile::countRecords(path_, sizeof(Rec)));
        if (records.empty())
            return records;
        CatalogueFile::readRecords(path_, sizeof(Rec), records.size(), records.data());
        for (Rec& r : records)
            r.clampLengths();
        return records;
    }

    void rewrite(const std::vector<Rec>& records) const {
        CatalogueFile::rewrite(
            path_, QByteArray::fromRawData(reinterpret_cast<const char*>(records.data()),
                                           qsizetype(records.size() * sizeof(Rec))));
    }

    void remove() const { CatalogueFile::remove(path_); }

    class Appender {
    public:
        explicit Appender(const Catalogue& c) : file_(c.path_, c.libraryDir_, sizeof(Rec)) {}
        void append(const Rec& record) { file_.append(&record); }

    private:
        CatalogueAppender file_;
    };

private:
    QString path_;
    QString libraryDir_;
};
