#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Library ids: hex(yymmdd) + hex(hhmmss) + hex(index), uppercase, no leading zeros.
QString MakeLibraryId(int index);
// The clock MakeLibraryId reads; tests set a fixed moment. An empty function
// restores the system clock.
void SetLibraryIdClock(std::function<QDateTime()> clock);

// Writes the stored picture of an imported JPEG or BMP file (size class 0 to 4).
// Throws AppError naming the file when the source cannot be read or decoded or
// the target cannot be written.
void StorePicture(const QString& source, const QString& target, int sizeClass);

// Writes the 80 x 60 thumbnail of a JPEG file. Throws AppError like StorePicture.
void MakeThumbnail(const QString& source, const QString& target);

// Size of a w x h picture fitted into a boxW x boxH box, proportions kept.
int FitWidth(int w, int h, int boxW, int boxH);
int FitHeight(int w, int h, int boxW, int boxH);

// A picture file for a preview: BMP when the lower-cased path contains ".bmp",
// JPEG otherwise. Throws AppError when it cannot be loaded.
QImage LoadPicture(const QString& path);
