#pragma once

#include "common/programdir.h"
#include "common/records.h"
#include "store/library.h"
#include "store/records.h"

#include <QString>
#include <vector>

// A program folder with MusicInfo and a file in MusicLib for every item.
struct MusicLibraryDir {
    ProgramDir dir;
    Library library() const { return Library(dir.path()); }
    QString libFile(const QString& name) const { return dir.file("MusicLib/" + name); }
    // Writes the catalogue and, unless told not to, a small WAV per item.
    void write(const std::vector<TestMusic>& items, bool files = true) const;
    std::vector<TMusicInfoRec> catalogue() const { return library().music().readAll(); }
};
