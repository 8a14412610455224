#pragma once

#include "album/albumwriter.h"

#include <QString>
#include <vector>

class Opener;

// What the offer after an album is written may open: its viewer, its web page,
// its folder and its video. Only what the writer made is offered, and only
// while it is there inside the album folder once links are resolved.
struct AlbumOpening {
    enum class Kind { Viewer, Page, Folder, Video };
    Kind kind;
    QString text; // the choice as offered
    QString path;
};

std::vector<AlbumOpening> AlbumOpenings(const AlbumResult& album);

// Starts the viewer as a program of its own in the album folder, or hands the
// page, the folder or the video to the desktop. false when the path is no
// longer there inside the album folder or it could not be opened.
bool OpenAlbum(const AlbumOpening& opening, const QString& albumFolder, Opener& opener);
