#pragma once

#include "store/library.h"
#include "store/records.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

enum class AlbumType {
    Standard,        // every picture with thumbnail and description; viewer data1
    MusicCollection, // pictures with their titles only; viewer data2
};

// What one generation is made of: the composer's catalogue copies and choices.
// The vectors are borrowed for the length of the write.
struct AlbumOrder {
    const std::vector<TPicInfoRec>& pictures; // the whole picture catalogue
    const std::vector<TMusicInfoRec>& music;  // the whole music catalogue
    const std::vector<char>& ticked;          // one per music record
    QByteArray album;                         // the chosen album's name, as listed
    AlbumType type = AlbumType::Standard;
    QString outputFolder; // with or without a trailing separator
    // The album also as a video of this frame size; none when empty.
    QSize video = {};
};

// A file the album lists but could not be given.
struct AlbumGap {
    QString file;   // inside the album folder, e.g. "Data/p3.jpg"
    QString reason; // the system's or the library's text
};

// What became of the album's video.
struct AlbumVideoResult {
    QString file; // its path once written; empty when it was not
    bool cancelled = false;
    QString error;                  // why it could not be written
    QStringList unreadablePictures; // shown as a card instead, with why
    QStringList unreadableMusic;
};

struct AlbumResult {
    QString folder; // the album folder, without a trailing separator
    std::vector<AlbumGap> gaps;
    std::optional<AlbumVideoResult> video; // when one was asked for
    // Cancelled before the album was whole: its folder was removed again.
    bool cancelled = false;
    QString viewer; // the viewer program in the album folder; empty when not copied
    QString page;   // the web album's "index.html"
};

// The video's file name in the album folder: the album's name made a plain
// file name (no separator, nothing a file system refuses, no leading dot),
// "像册" when nothing of it is left, and ".mp4".
QString VideoFileName(const QString& album);

// Writes an album folder: "MyAlbum" or the first free "MyAlbum(n)" in the output
// folder, holding "See.exe", "pic", "music" when music is chosen, "Data" with
// the numbered copies, and the web album: "index.html" and "Web", with a copy of
// each picture for a screen ("Web/p<n>.jpg", its long side at most 2048 pixels)
// and a 160 x 120 thumbnail ("Web/s<n>.jpg"), and, when asked, the album as a
// video (VideoFileName) made from the album's own copies. A copy that fails
// leaves a gap and the album is written all the same; a folder or index file
// that cannot be written throws AppError. A video that is cancelled or cannot
// be written is left out whole and told in the result, the album kept; an
// album cancelled before it is whole leaves no folder.
class AlbumWriter {
public:
    using Progress = std::function<void(int)>;

    AlbumWriter(const Library& library, const AlbumOrder& order)
        : library_(library), order_(order) {}

    // The gauge's maximum: two steps per catalogue record and one more per
    // picture of the album, for its web copies, and one per frame of a video.
    int maximum() const;
    // `cancel`, when given, is read between the album's files and the video's
    // frames. Before the album is whole a cancel removes its folder; once it is,
    // the album stays and only its video is left out.
    AlbumResult write(const Progress& progress = {},
                      const std::atomic<bool>* cancel = nullptr) const;

private:
    int chosenPictures() const;

    const Library& library_;
    const AlbumOrder& order_;
};

// The numbered name a music file takes in "Data": "m" + n + the library name's
// extension from its last dot, letter case kept; no extension when it would not
// make a plain file name.
QByteArray AlbumMusicName(int n, const QByteArray& libraryName);
