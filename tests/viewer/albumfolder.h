#pragma once

#include "common/programdir.h"

#include <QByteArray>
#include <QString>

// Album folders written byte for byte as the album program lays them out: index
// records with a length byte before each GBK text, numbered files in "Data".

// One text field of `capacity` bytes: the length byte, the GBK bytes, zero fill.
QByteArray Field(const QString& text, int capacity);
QByteArray RawField(const QByteArray& bytes, int capacity);

// A 90-byte "pic" record of a standard album.
QByteArray PicRecord(const QString& title, const QString& date, const QString& place,
                     const QString& category, bool hasDescription, const QByteArray& no);
// A 32-byte "pic" record of a music collection.
QByteArray LiteRecord(const QString& title, const QByteArray& no);
// A 103-byte "music" record.
QByteArray MusicRecord(const QString& name, const QString& type, const QString& singer,
                       const QString& style, const QString& year, const QString& region,
                       const QByteArray& fileName);

class AlbumFolder {
public:
    // A fresh folder, or with a name a folder of that name inside a fresh one.
    explicit AlbumFolder(const QString& name = {});
    // With a trailing separator.
    QString path() const { return path_; }
    QString data(const QString& name) const { return path_ + QStringLiteral("Data/") + name; }

    void writePic(const QByteArray& records) const;
    void writeMusic(const QByteArray& records) const;
    void writeData(const QString& name, const QByteArray& bytes) const;
    // A photo-like JPEG "Data/p<n>.jpg" (and for standard albums "Data/s<n>.jpg").
    void writePicture(int n, int width = 320, int height = 240) const;
    void writeThumbnail(int n) const;
    // A GBK description "Data/w<n>".
    void writeDescription(int n, const QString& text) const;
    // A short WAV "Data/m<n>.wav".
    void writeTrack(int n, int milliseconds = 300) const;

private:
    ProgramDir dir_;
    QString path_;
};

// The small albums the window tests open. Standard: three 960 × 720 pictures
// with their texts and thumbnails, a description for the first, one track.
// Music collection: three 800 × 600 pictures and four tracks with their fields.
void WriteStandardAlbum(const AlbumFolder& folder);
void WriteMusicCollection(const AlbumFolder& folder);
