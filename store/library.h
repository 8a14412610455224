#pragma once

#include "store/catalogue.h"
#include "store/records.h"

#include <QByteArray>
#include <QString>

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

    Catalogue<TPicInfoRec> pictures() const { return {picInfoPath(), picLibDir()}; }
    Catalogue<TMusicInfoRec> music() const { return {musicInfoPath(), musicLibDir()}; }

    // The files of a picture, from its fileId as read (trimmed here). Throw
    // AppError when the id is not a plain file name.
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

// Copies a file into a library, replacing a file of the same name; the copy keeps
// the source's permissions. Returns whether the copy is complete.
bool CopyReplacing(const QString& source, const QString& target);

// Makes a library file writable and deletes it. A missing file or a refusal
// changes nothing and is not reported.
void DeleteLibraryFile(const QString& path);
