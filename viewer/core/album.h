#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the album program wrote into the album folder, read once at start. The
// records stay as read and are turned into Unicode only when one is shown, so a
// thousand pictures open as fast as ten.
enum class AlbumKind {
    Standard,        // "pic" holds 90-byte records; thumbnails and descriptions
    MusicCollection, // "pic" holds 32-byte records with the title only
};

struct AlbumPicture {
    QString title;
    QString date;
    QString place;
    QString category;
    bool hasDescription = false;
};

struct AlbumTrack {
    QString name;
    QString type;
    QString singer;
    QString style;
    QString year;
    QString region;
    QByteArray fileName; // trimmed, as read
};

class Album {
public:
    // Never throws: an album that cannot be read, or only in part, says so in
    // problem() and notices().
    Album(const QString& folder, AlbumKind kind);

    // The album's own name as the album writer gave it to the web album
    // ("Web/album.js"), made one plain line; empty when the folder holds none.
    const QString& name() const { return name_; }

    int pictureCount() const { return pictureCount_; }
    AlbumPicture picture(int index) const;

    // The files of a picture inside "Data". Throw AppError when the number read
    // from the index is not a plain file name, or when the file is a link that
    // leads out of the album folder or is no regular file (a device, a pipe):
    // nothing outside the album is opened, and nothing that reads without end.
    QString picturePath(int index) const;
    QString thumbnailPath(int index) const;
    QString descriptionPath(int index) const;
    // The description as text with '\n' line breaks; throws AppError, also for a
    // file far longer than any description.
    QString description(int index) const;

    const QList<AlbumTrack>& tracks() const { return tracks_; }
    // Throws AppError like picturePath.
    QString trackPath(int index) const;

    // Set when there is nothing to show: no picture index, or an empty one.
    const QString& problem() const { return problem_; }
    // Damaged or unreadable index files; the whole records are still used.
    const QStringList& notices() const { return notices_; }

private:
    QByteArray pictureNumber(int index) const;
    // Throws AppError unless what lies at `path` is missing or a regular file
    // inside the album folder once links are resolved.
    void checkInside(const QString& path, const QString& what) const;
    // The index file, at most `maxBytes` + 1 bytes of it, or a null array when it
    // is missing; throws AppError.
    QByteArray readIndex(const QString& path, qint64 maxBytes, const QString& what) const;
    QString dataPath(const char* prefix, const QByteArray& name, const char* suffix,
                     const QString& what) const;
    void readPictures();
    void readMusic();
    void readName();

    AlbumKind kind_;
    QString folder_;
    QString root_; // the folder once links are resolved, with a trailing '/'
    int recordSize_;
    QByteArray pictureBytes_;
    int pictureCount_ = 0;
    QList<AlbumTrack> tracks_;
    QString name_;
    QString problem_;
    QStringList notices_;
};
