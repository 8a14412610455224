#pragma once

#include "common/programdir.h"
#include "store/library.h"
#include "store/records.h"

#include <QString>
#include <vector>

// One music item for a test catalogue; texts are written as given (blanks too).
struct TestMusic {
    const char* fileName;
    const char* name = "未输入";
    const char* singer = "未输入";
    const char* type = "歌曲";
    const char* style = "通俗";
    const char* year = "0000年";
    const char* region = "中国内地";
};

QByteArray Gbk(const char* utf8);
TMusicInfoRec MusicRecord(const TestMusic& m);

// A program folder with MusicInfo and a file in MusicLib for every item.
struct MusicLibraryDir {
    ProgramDir dir;
    Library library() const { return Library(dir.path()); }
    QString libFile(const QString& name) const { return dir.file("MusicLib/" + name); }
    // Writes the catalogue and, unless told not to, a small WAV per item.
    void write(const std::vector<TestMusic>& items, bool files = true) const;
    std::vector<TMusicInfoRec> catalogue() const { return library().music().readAll(); }
};
