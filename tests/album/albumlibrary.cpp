/*
 * Builds a throwaway program folder for album tests. Picture and music records are collected in
 * memory, real library files are optionally written beside them, and the catalogues are written as
 * the raw bytes of those records. Two helpers turn a folder into a sorted list of relative paths
 * and extend a list with the files a written web album adds, so tests can compare folder contents
 * as plain lists.
 */
#include "albumlibrary.h"

#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

AlbumLibrary::AlbumLibrary() {
    QDir().mkpath(dir.file("PicLib"));
    QDir().mkpath(dir.file("MusicLib"));
    // Both viewer files are given execute permission, so code that checks whether a viewer can be
    // run treats them as runnable.
    for (const char* viewer : {"data1", "data2"}) {
        const QString path = dir.file(QLatin1String(viewer));
        WriteAll(path, QByteArray("viewer program ") + viewer);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
    }
}

void AlbumLibrary::addPic(const TestPic& p, bool files) {
    const TPicInfoRec rec = PicRecord(p);
    pictures.push_back(rec);
    if (!files)
        return;
    // The seed is the picture's place in the list, so each picture's JPEGs differ from the
    // others', while its stored picture (320×240) and thumbnail (80×60) share one seed.
    const unsigned seed = unsigned(pictures.size());
    WriteBytes(picLib(QStringLiteral("p%1.jpg").arg(QLatin1String(p.id))),
               MakeJpeg({.width = 320, .height = 240, .seed = seed}));
    WriteBytes(picLib(QStringLiteral("s%1.jpg").arg(QLatin1String(p.id))),
               MakeJpeg({.width = 80, .height = 60, .seed = seed}));
    // The description file w<id> is written only when the record has a description, and its text
    // is written as GBK bytes.
    if (p.description)
        WriteAll(picLib(QStringLiteral("w%1").arg(QLatin1String(p.id))), Gbk(p.description));
}

void AlbumLibrary::addSong(const TestMusic& s, bool file) {
    const TMusicInfoRec rec = MusicRecord(s);
    music.push_back(rec);
    if (!file)
        return;
    const QString path = musicLib(QLatin1String(s.fileName));
    // The suffix is compared without case. The length argument grows by 10 with each song so that
    // songs differ: the second song, as a WAV, gets 220.
    if (path.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive))
        WriteMidi(path, 300 + 10 * int(music.size()));
    else
        WriteWav(path, 200 + 10 * int(music.size()));
}

void AlbumLibrary::writeCatalogues() const {
    // The records are written as their in-memory bytes, one after another, so the catalogue layout
    // is exactly the struct layout. PicInfo is written even when no picture was added.
    WriteAll(dir.file("PicInfo"), QByteArray(reinterpret_cast<const char*>(pictures.data()),
                                             qsizetype(pictures.size() * sizeof(TPicInfoRec))));
    // MusicInfo is written only when songs were added, so a library without music has no music
    // catalogue at all.
    if (!music.empty())
        WriteAll(dir.file("MusicInfo"),
                 QByteArray(reinterpret_cast<const char*>(music.data()),
                            qsizetype(music.size() * sizeof(TMusicInfoRec))));
}

QStringList FilesUnder(const QString& folder) {
    QStringList files;
    // Hidden files are listed too, so a leftover hidden file shows up in a comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList WithWebAlbum(QStringList files, AlbumType type, const QString& prefix) {
    const QString page = type == AlbumType::Standard ? "standard" : "collection";
    // Every picture in "Data" is a readable one: it has its web copies.
    const QRegularExpression picture("^" + QRegularExpression::escape(prefix) +
                                     "Data/p(\\d+)\\.jpg$");
    // The loop walks a copy, because it appends to files as it goes.
    for (const QString& file : QStringList(files)) {
        const QRegularExpressionMatch match = picture.match(file);
        // For example, "MyAlbum/Data/p12.jpg" adds "MyAlbum/Web/p12.jpg" and
        // "MyAlbum/Web/s12.jpg".
        if (match.hasMatch())
            files << prefix + "Web/p" + match.captured(1) + ".jpg"
                  << prefix + "Web/s" + match.captured(1) + ".jpg";
    }
    // The fixed page files, plus standard.js or collection.js depending on the album type.
    for (const QString& file : {QStringLiteral("index.html"), QStringLiteral("Web/album.css"),
                                QStringLiteral("Web/album.js"), QStringLiteral("Web/page.js"),
                                QStringLiteral("Web/touch.js"), "Web/" + page + ".js"})
        files << prefix + file;
    files.sort();
    return files;
}
