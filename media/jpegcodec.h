#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

// Reads a JPEG row by row as 24-bit RGB with libjpeg's default decoding (accurate
// integer IDCT, fancy upsampling). Grayscale comes out as grey RGB; CMYK and YCCK
// are decoded as CMYK and converted, see CmykToRgb. Every failure throws AppError
// naming the file and carrying libjpeg's text; libjpeg's warnings (corrupt or
// missing data, filled in by the library) are tolerated.
class JpegReader {
public:
    // Streams the file through a small buffer, so the file's bytes are never
    // held in memory as a whole.
    explicit JpegReader(const QString& path);
    // Reads JPEG bytes already in memory; `bytes` is shared, not copied. `name`
    // names the picture in error messages.
    JpegReader(const QByteArray& bytes, const QString& name);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    int width() const;
    int height() const;

    // Call once before reading rows.
    void start();
    // The row the next readRow() delivers.
    int nextRow() const;
    // Writes one row of width() RGB pixels to rgb.
    void readRow(uchar* rgb);
    // Passes over rows without colour conversion; libjpeg still decodes what
    // the remaining rows depend on.
    void skipRows(int count);
    // Stops decoding early; the reader is not used afterwards.
    void abort();

private:
    struct State;
    [[noreturn]] void fail() const;
    void skipScanlines(unsigned count);
    std::unique_ptr<State> d_;
};

// The conversion for CMYK pictures. With an Adobe marker the samples are stored
// inverted (255 = no ink): R = C*K/255, G = M*K/255,
// B = Y*K/255, integer division. Without the marker they are plain ink amounts
// and are inverted first: R = (255-C)*(255-K)/255 and so on.
void CmykToRgb(const uchar* cmyk, uchar* rgb, int pixels, bool adobeInverted);

// The whole picture as QImage::Format_RGB888.
QImage DecodeJpeg(const QString& path);
QImage DecodeJpeg(const QByteArray& bytes, const QString& name);

// A baseline colour JPEG of an RGB888 image: quality 90, float DCT, every other
// parameter libjpeg's default. `name` names the target in error messages.
QByteArray EncodeJpeg(const QImage& rgb888, const QString& name);

// Writes bytes to path through a temporary file in the same folder, so a
// failure leaves no partial file; an existing (also read-only) file is replaced.
// The new file is readable by all and writable by its owner.
void WriteFileReplacing(const QByteArray& bytes, const QString& path);
