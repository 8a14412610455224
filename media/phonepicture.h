#pragma once

#include "media/jpegcodec.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

// The picture files phones save besides JPEG: HEIC/HEIF (a camera's photos),
// PNG (screenshots) and WebP (pictures passed on by messaging apps). They are
// never kept as they are: the library stores each as a JPEG, like a BMP.
enum class PhoneFormat { None, Heif, Png, WebP };

// The format a file's extension names, in any letter case.
PhoneFormat PhoneFormatOf(const QString& path);

struct PhonePictureHeader {
    QSize size;    // upright: a HEIC's rotation and mirror applied
    QString taken; // a HEIC's Exif DateTimeOriginal as "YYYY年MM月DD日"; empty when none
};

// What the file's header tells. Throws AppError naming the file when it cannot
// be read, is not of its format, or declares a picture it cannot hold or too
// large to decode.
PhonePictureHeader ReadPhonePictureHeader(const QString& path, PhoneFormat format);

// What the transparent parts of a picture lie on once it has no alpha: a
// middle grey, as far from white as from black, so that a white sticker and a
// black line drawing both stand out from it; the preview boxes are of it too.
inline constexpr QRgb kSeeThroughGround = 0xFF808080;

// The whole picture, upright, as RGB888; transparent parts lie on
// kSeeThroughGround.
// Throws AppError like ReadPhonePictureSize, and when the data do not decode.
QImage DecodePhonePicture(const QString& path, PhoneFormat format);

// A phone picture decoded to be stored as a JPEG. A HEIC whose colours a JPEG
// holds as they are (8-bit 4:2:0 YCbCr of BT.601, full range, opaque, as
// phones save their photos) keeps its planes, which go into the JPEG without
// a turn through RGB and back; any other picture is `rgb`, as
// DecodePhonePicture gives it.
struct PictureToStore {
    QImage rgb;
    std::optional<YCbCr420> planes;
    std::shared_ptr<const void> owner; // the planes' memory
    QSize size() const;
};
// Throws like DecodePhonePicture.
PictureToStore DecodePhonePictureToStore(const QString& path, PhoneFormat format);
