#pragma once

#include <QByteArray>
#include <QString>

// The orientation mark (1 to 8, as Exif numbers them) that shows a picture as
// mark `orientation` shows it, then turned `quarters` quarter turns clockwise
// (negative: anticlockwise).
int TurnedOrientation(int orientation, int quarters);

// How TurnJpeg made the picture it returns.
enum class JpegTurn {
    Unchanged, // nothing to turn: the bytes as given
    MarkOnly,  // the coded picture as it was, only its orientation mark set to 1
    Lossless,  // every block moved as it was coded
    Trimmed,   // the same, less the partial blocks at one or two edges
    Reencoded, // decoded, turned and encoded again
};

struct TurnedJpeg {
    QByteArray bytes;
    JpegTurn how;
};

// The JPEG `jpeg`, as its orientation mark shows it, turned `quarters` quarter
// turns clockwise, stored upright: the new picture, its mark 1 where it has
// one, shows as the old one turned. The application segments (Exif, ICC
// profile, XMP) and comments stay. The picture is turned without decoding
// wherever the turn moves whole blocks; where the picture's right or bottom
// edge holds partial blocks that the turn would move inside, those are cut
// off when they are at most a fiftieth of the side, and otherwise the picture
// is encoded again at quality 90. Throws AppError naming `name` when the
// picture cannot be read.
TurnedJpeg TurnJpeg(const QByteArray& jpeg, int quarters, const QString& name);
