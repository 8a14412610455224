#pragma once

#include "store/catalogue.h"
#include "store/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A name read from a catalogue is outside input: it becomes part of a path only
// when it is a plain file name (not empty, no separator, no "..", not absolute).
bool IsPlainFileName(const QByteArray& name);

// Where the libraries lie: every path is the program folder followed by a fixed
// name. Paths use '/' inside the program; the window shows native separators.
class Library {
public:
    explicit Library(const QString& programDir);

    const QString& programDir() const { return dir_; }

    QString picInfoPath() const { return dir_ + QStringLiteral("PicInfo"); }
    QString picLibDir() const { return dir_ + QStringLiteral("PicLib"); }
    QString musicInfoPath() const { return dir_ + QStringLiteral("MusicInfo"); }
    QString musicLibDir() const { return dir_ + QStringLiteral("MusicLib"); }

    Catalogue<TPicInfoRec> pictures() const { return Catalogue<TPicInfoRec>(picInfoPath()); }
    Catalogue<TMusicInfoRec> music() const { return Catalogue<TMusicInfoRec>(musicInfoPath()); }

    // The files of a picture, from its fileId as read (trimmed here). Throw
    // AppError when the id is not a plain file name or does not decode as GBK
    // without loss (two ids would then name one file).
    QString storedPicturePath(const QByteArray& fileId) const;
    QString thumbnailPath(const QByteArray& fileId) const;
    QString descriptionPath(const QByteArray& fileId) const;
    // The library copy of a music item, from its fileName as read.
    QString musicFilePath(const QByteArray& fileName) const;

    // Creates the library folder when it is missing.
    void ensurePicLib() const;
    void ensureMusicLib() const;

private:
    QString inFolder(const QString& folder, const char* prefix, const QByteArray& name,
                     const char* suffix) const;

    QString dir_;
};

// What an editor's save removes: every file of `dropped` that is not also in
// `kept`. Two records can name the same file (a repeated id), and the one kept
// must not lose it with the one dropped.
QStringList FilesNotKept(const QStringList& dropped, const QStringList& kept);
