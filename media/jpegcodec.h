#pragma once

#include "media/readproblem.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

// Reads a JPEG row by row as 24-bit RGB with libjpeg's default decoding (accurate
// integer IDCT, fancy upsampling). Grayscale comes out as grey RGB; CMYK and YCCK
// are decoded as CMYK and converted, see CmykToRgb. Every failure throws AppError
// naming the file: a ReadError with its cause and libjpeg's text where libjpeg
// refuses the file (or it is empty); libjpeg's warnings (corrupt or missing
// data, filled in by the library) are tolerated. No file may cost more
// than a bounded memory and time: a header declaring more pixels than the file's
// length can hold, or more than the reader decodes in time, and a picture of more
// scans than any encoder writes, or of scans that ask for too much work, are
// refused when the reader is made; libjpeg's own memory is capped, and the scans
// are counted again as they are decoded.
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

    // The file's path, or the name given with the bytes.
    const QString& name() const;
    // The picture's own size, as its header declares it.
    int width() const;
    int height() const;
    // The camera's orientation mark from the first Exif block, 1 to 8 as Exif
    // numbers them (6: to be shown turned a quarter clockwise); 1 when there is
    // none or it cannot be read.
    int orientation() const;
    // The day the photo was taken, from the same Exif block, as "YYYY年MM月DD日";
    // empty when it has none.
    QString takenDate() const;
    // Whether the rows read so far had missing or corrupt data filled in.
    bool damaged() const;
    // For a reader of a file, before start(): whether its bytes show that it is
    // not whole, without decoding it. Cut short when no end marker follows the
    // coded data; damaged when the coded data read with the header hold markers
    // no encoder writes. A file that ends with its end marker costs one read of
    // two bytes; one with data after it (a phone's trailer or video) is searched.
    std::optional<ReadCause> notWhole() const;
    // Decodes at eighths/8 of the size (1 to 8, libjpeg's DCT scaling); call
    // before start(). Rows are then outputWidth() pixels wide.
    void setScale(int eighths);
    int outputWidth() const;
    int outputHeight() const;

    // Call once before reading rows.
    void start();
    // The row the next readRow() delivers.
    int nextRow() const;
    // Writes one row of outputWidth() RGB pixels to rgb. Once the file's data
    // has run out the rows are grey, without decoding further.
    void readRow(uchar* rgb);
    // Passes over rows without colour conversion; libjpeg still decodes what
    // the remaining rows depend on.
    void skipRows(int count);
    // Stops decoding early; the reader is not used afterwards.
    void abort();

private:
    struct State;
    [[noreturn]] void fail() const;
    [[noreturn]] void scanFailure(int refusal) const;
    void checkLimits(qint64 fileLength);
    void tallyScans();
    bool pastDataEnd();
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
// The picture at the reader's scale; the reader is not yet started.
QImage DecodeJpeg(JpegReader& reader, const QString& name);

// The smallest of libjpeg's scales n/8 at which a w x h picture is at least
// minWidth x minHeight (8 when none smaller is).
int CoveringScale(int w, int h, int minWidth, int minHeight);

// A picture held as JPEG's own colours: 8-bit YCbCr of BT.601, full range, the
// chroma halved both ways (sides rounded up), as a phone's HEIC decodes.
struct YCbCr420 {
    const uchar* y;
    const uchar* cb;
    const uchar* cr;
    int yStride, cStride;
    int width, height;
};

// The RGB888 picture of a x b whose pixel (x, y) is the planes' pixel
// (x*w/a, y*h/b), as ScaleNearest samples, in JPEG's conversion.
QImage SampleYCbCr420(const YCbCr420& planes, int a, int b);

// A baseline colour JPEG of an RGB888 image: quality 90 unless told, float DCT,
// every other parameter libjpeg's default. `name` names the target in error
// messages.
QByteArray EncodeJpeg(const QImage& rgb888, const QString& name, int quality = 90);
// The same JPEG of the planes, their samples taken as they are.
QByteArray EncodeJpeg(const YCbCr420& planes, const QString& name, int quality = 90);
