#pragma once

#include <QString>

// A 4000 x 3000 camera-like 4:2:0 JPEG at quality 90 (about 4 MB), baseline or
// progressive.
void WriteBenchPhoto(const QString& path, bool progressive);

// The thumbnail the plain way: decode every row, sample, encode, write.
void FullDecodeThumbnail(const QString& source, const QString& target);

// The same thumbnail with the file's bytes read into memory first.
void InMemoryThumbnail(const QString& source, const QString& target);

// The least a decoder must do: all entropy decoding, one row of pixels.
void HuffmanFloor(const QString& source);
