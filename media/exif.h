#pragma once

#include <QString>
#include <QtGlobal>

// What a camera's Exif block tells: the TIFF structure after "Exif\0\0" in a
// JPEG, or after its offset in a HEIC.
struct ExifFacts {
    int orientation = 1; // tag 0x0112 of the first directory, 1 to 8 (1 when none)
    QString taken;       // DateTimeOriginal as "YYYY年MM月DD日"; empty when none or unset
};

// Reads only the two tags, every offset checked against `size`.
ExifFacts ParseExif(const uchar* tiff, qsizetype size);

// Writes `orientation` into the orientation tag of the first directory, in the
// block's byte order, where the block has that tag as a number; returns whether
// it did. Nothing else of the block moves.
bool SetExifOrientation(uchar* tiff, qsizetype size, int orientation);
