#pragma once

#include "media/readproblem.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Library;

// Library ids: hex(yymmdd) + hex(hhmmss) + hex(index), uppercase, no leading zeros.
QString MakeLibraryId(int index);

// The ids a library already uses: those its records hold and those whose files
// lie in its folder. Read once from the catalogue; files are looked for on
// each question.
class UsedIds {
public:
    enum Kind { Pictures, Music };
    UsedIds(const Library& library, Kind kind);
    ~UsedIds();
    UsedIds(const UsedIds&) = delete;
    UsedIds& operator=(const UsedIds&) = delete;

    bool contains(const QString& id) const;
    void add(const QString& id);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// The id of list position `index`, never one in `used`: ids repeat within one
// second and their unseparated parts can coincide for other moments, so a used
// id is passed over for the position advanced by whole list lengths, which no
// other entry of the same list asks for. The id handed out joins `used`.
QString MakeLibraryId(int index, int listLength, UsedIds& used);
// The clock MakeLibraryId reads; tests set a fixed moment. An empty function
// restores the system clock.
void SetLibraryIdClock(std::function<QDateTime()> clock);

// Writes the stored picture of an imported file (size class 0 to 4): a BMP when
// its path holds ".bmp", a HEIC, HEIF, PNG or WebP by its extension, a JPEG
// otherwise. Throws AppError naming the file when the source cannot be read or
// decoded or the target cannot be written.
void StorePicture(const QString& source, const QString& target, int sizeClass);

// Whether a picture's data came out whole or with parts filled in by the decoder
// (a file cut short or corrupt): such a picture is kept, with grey where data was
// missing, and the user is told.
enum class PictureData { Whole, Damaged };

// Writes the 80 x 60 thumbnail of a JPEG file, upright by its orientation mark.
// Throws AppError like StorePicture.
PictureData MakeThumbnail(const QString& source, const QString& target);

// StorePicture at the picture's own size (size class 0), then its thumbnail as
// MakeThumbnail makes it of the stored file. A picture decoded whole to be
// converted gives its thumbnail from the pixels in memory instead of from the
// JPEG just written: the same pixels, but for JPEG's rounding.
PictureData StorePictureAndThumbnail(const QString& source, const QString& stored,
                                     const QString& thumbnail);

// The picture as the camera's orientation mark (1 to 8, as Exif numbers them)
// asks it to be shown: mirrored and flipped first, then turned a quarter
// clockwise where the mark says so. Other values leave it as it is.
QImage Upright(const QImage& image, int orientation);

// The size of a picture of `size` fitted into `box`, proportions kept: the side
// that meets the box's edge takes its length, the other is rounded down. A
// picture smaller than the box grows to meet it; an empty one gives 0 x 0.
QSize FitToBox(const QSize& size, const QSize& box);
// The same, but a picture that fits in the box keeps its size, and one fitted
// keeps at least a pixel each way. An empty size or box gives `size`.
QSize ShrinkToBox(const QSize& size, const QSize& box);

// A picture for a preview box: `image` holds enough pixels to fill the box (a
// JPEG is decoded at the smallest of libjpeg's scales that covers the picture
// fitted into the box), `size` is the picture's own pixel size, on which the
// preview fits it. Both are upright: a JPEG is turned by its orientation mark.
struct PreviewPicture {
    QImage image;
    QSize size;
};

// A picture file for a preview, of the type its extension names: ".bmp" BMP,
// ".jpg" and ".jpeg" JPEG, ".heic", ".heif", ".png" and ".webp" (any letter
// case). Throws AppError for another extension or a file that cannot be loaded.
// (Storing goes by the ".bmp" rule.)
PreviewPicture LoadPicture(const QString& path, QSize box);
// What a picture file's header tells, by the same extension rule; throws
// AppError where LoadPicture would fail on the header.
struct PictureHeader {
    QSize size;    // upright
    QString taken; // the day the photo was taken, from its Exif block, as
                   // "YYYY年MM月DD日"; empty when the file does not tell
};
PictureHeader ReadPictureHeader(const QString& path);
// A picture as the import lists it: its header, and whether its bytes show that
// it is not whole (cut short, or for a JPEG data written over), from a few small
// reads. Throws where ReadPictureHeader does.
struct ListedPicture {
    PictureHeader header;
    std::optional<ReadCause> notWhole;
};
ListedPicture ReadListedPicture(const QString& path);
QSize ReadPictureSize(const QString& path);

class JpegReader;

// Thumbnail geometry: the picture is scaled to width x height and placed at
// (x, y) on a black image of the box's size, 80 x 60 for the library's
// thumbnails. A picture wider than the box's proportion meets its width, any
// other its height; either grows to meet it.
struct ThumbnailPlace {
    int width;
    int height;
    int x;
    int y;
};
ThumbnailPlace PlaceThumbnail(int w, int h, QSize box = QSize(80, 60));

// Nearest-neighbour scaling to a x b: result pixel (x, y) is source pixel
// (x*w/a, y*h/b). ScaleNearest works on a decoded RGB888 image; SampleJpeg
// starts the reader and decodes only the rows it samples.
QImage ScaleNearest(const QImage& rgb888, int a, int b);
QImage SampleJpeg(JpegReader& reader, int a, int b);

// The unencoded 80 x 60 thumbnail, upright, decoding only the sampled rows.
QImage ThumbnailImage(const QByteArray& jpegBytes, const QString& name = QString());
QImage ThumbnailImageOfFile(const QString& path);
// The same thumbnail built from a fully decoded picture.
QImage ThumbnailFromPicture(const QImage& rgb888);

// The size of a JPEG as it is shown: turned by its orientation mark.
QSize UprightSize(const JpegReader& reader);

// A picture made small for a screen, and its thumbnail, from one decode: the
// reader (not yet started) decodes at the smallest of libjpeg's scales that
// covers both. `screen` is the picture upright, fitted into `screenBox` but
// never enlarged; `tile` is a thumbnail of `tileBox`'s size, placed there as
// PlaceThumbnail places it. Both are resampled smoothly, as RGB888. Throws
// AppError where the picture cannot be decoded.
struct ScreenPictures {
    QImage screen;
    QImage tile;
};
ScreenPictures MakeScreenPictures(JpegReader& reader, QSize screenBox, QSize tileBox);
