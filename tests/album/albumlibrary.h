#pragma once

#include "album/albumwriter.h"
#include "common/programdir.h"
#include "common/records.h"
#include "store/library.h"
#include "store/records.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A program folder holding a picture and a music library with real files: each
// picture a real JPEG as stored picture and thumbnail, each song a real WAV (a
// real MIDI file where its name ends in .mid), and
// the two viewers as small executable files.
class AlbumLibrary {
public:
    AlbumLibrary();

    // With files = false the records are listed without their library files.
    void addPic(const TestPic& pic, bool files = true);
    void addSong(const TestMusic& song, bool file = true);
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
// The files of an album: those given, and the web album's page beside them, with
// the web copies of every picture given in "Data", under `prefix` (e.g.
// "MyAlbum/"), sorted.
QStringList WithWebAlbum(QStringList files, AlbumType type, const QString& prefix = {});
