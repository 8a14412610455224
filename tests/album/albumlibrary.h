#pragma once

#include "album/albumwriter.h"
#include "common/programdir.h"
#include "store/library.h"
#include "store/records.h"

#include <QByteArray>
#include <QString>
#include <vector>

QByteArray Gbk(const char* utf8);

// One picture of a test library; texts in UTF-8, stored as GBK. A null
// description means hasSm 0 and no description file.
struct AlbumPic {
    const char* id;
    const char* album;
    const char* title = "未输入";
    const char* date = "0000年00月00日";
    const char* place = "未输入";
    const char* category = "未输入";
    const char* description = nullptr;
};

// One music item; `file` is its name in MusicLib.
struct AlbumSong {
    const char* file;
    const char* name;
    const char* type = "歌曲";
    const char* singer = "未输入";
    const char* style = "通俗";
    const char* year = "0000年";
    const char* region = "中国内地";
};

// A program folder holding a picture and a music library with real files: each
// picture a real JPEG as stored picture and thumbnail, each song a real WAV (a
// real MIDI file where its name ends in .mid), and
// the two viewers as small executable files.
class AlbumLibrary {
public:
    AlbumLibrary();

    // With files = false the records are listed without their library files.
    void addPic(const AlbumPic& pic, bool files = true);
    void addSong(const AlbumSong& song, bool file = true);
    // PicInfo and MusicInfo from the records added so far.
    void writeCatalogues() const;

    Library library() const { return Library(dir.path()); }
    QString picLib(const QString& name) const { return dir.file(QStringLiteral("PicLib/") + name); }
    QString musicLib(const QString& name) const {
        return dir.file(QStringLiteral("MusicLib/") + name);
    }

    ProgramDir dir;
    std::vector<TPicInfoRec> pictures;
    std::vector<TMusicInfoRec> music;
};

// Every file under a folder, as paths relative to it with '/' separators, sorted.
QStringList FilesUnder(const QString& folder);
// The files of an album: those given, and the web album's page beside them, under
// `prefix` (e.g. "MyAlbum/"), sorted.
QStringList WithWebAlbum(QStringList files, AlbumType type, const QString& prefix = {});
