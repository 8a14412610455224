#pragma once

#include "album/albumwriter.h"
#include "store/records.h"

#include <QJsonArray>
#include <QSize>
#include <QString>
#include <optional>

// The album as a web page that any browser opens from the folder itself:
// "index.html" at the album's root and its styles, scripts and texts in "Web".
// Browsers refuse to read local files from a page's script, so the album's texts
// go into "Web/album.js" as data; the pictures and music are the files in "Data".
// What the album writer made of a picture for the page alone: its copies in
// "Web", made from the stored picture.
struct ScreenCopy {
    QSize picture;     // the stored picture's upright size; empty when unknown
    QSize screen;      // the size of "Web/p<n>.jpg"; empty when it was not made
    bool tile = false; // whether "Web/s<n>.jpg" was made
};

class WebAlbum {
public:
    // `name` is the album's own name, shown by the page and in its title as
    // one plain line.
    WebAlbum(AlbumType type, const QString& name)
        : type_(type), name_(OneLine(name, kTitleCharacters)) {}

    // Picture n as its index record lists it. `description` is the text of
    // "Data/w<n>", or nothing when the record has one that could not be read.
    void addPicture(const TPicInfoRec& record, int n, const std::optional<QString>& description,
                    const ScreenCopy& copy);
    // A track as the music index lists it: `file` is its name in "Data", and
    // `playable` the file a browser plays for it (itself, or a rendering of a
    // MIDI file), empty when there is none.
    void addTrack(const TMusicInfoRec& record, const QString& file, const QString& playable);
    // A file of "Data" the album lists but lacks.
    void addMissing(const QString& file) { missing_.append(file); }

    // What "Web/album.js" holds: one assignment of the texts as JSON, with every
    // character that could end a script or a line of one escaped.
    QByteArray script() const;

    // Writes "index.html", its title led by the album's name, and "Web" into the
    // album folder; throws AppError.
    void write(const QString& albumFolder) const;

private:
    AlbumType type_;
    QString name_;
    QJsonArray pictures_;
    QJsonArray tracks_;
    QJsonArray missing_;
};

// A MIDI file, by its name: browsers play MP3 and WAV but not MIDI.
bool IsMidiName(const QString& name);
