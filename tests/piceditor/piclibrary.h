#pragma once

#include "common/programdir.h"
#include "common/records.h"
#include "store/library.h"

#include <QString>
#include <vector>

// A program folder with PicInfo and, per picture, a real JPEG as stored picture
// and thumbnail and its description file.
class PicLibraryDir {
public:
    PicLibraryDir();
    void write(const std::vector<TestPic>& pics);
    // Same, without any picture files, for large catalogues.
    void writeRecordsOnly(const std::vector<TestPic>& pics);

    Library library() const { return Library(dir.path()); }
    QString stored(const char* id) const;
    QString thumbnail(const char* id) const;
    QString description(const char* id) const;
    bool hasFiles(const char* id) const; // stored picture and thumbnail
    // The catalogue on disk as (fileId, title) pairs, titles in UTF-8.
    std::vector<std::pair<QString, QString>> catalogue() const;

    ProgramDir dir;
};
