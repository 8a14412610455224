#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG files made at run time with libjpeg, in the layouts cameras and editors
// write. No test framework here: the benchmarks build their photos with it too.

enum class JpegLayout {
    Yuv420, // what cameras write
    Yuv422,
    Yuv444,
    Gray,
    AdobeCmyk, // inverted CMYK with an Adobe marker, as Photoshop writes it
    AdobeYcck,
};

struct JpegFixture {
    int width = 64;
    int height = 48;
    JpegLayout layout = JpegLayout::Yuv420;
    bool progressive = false;
    bool arithmetic = false; // arithmetic instead of Huffman coding
    int restartRows = 0;     // restart marker after every n MCU rows; 0 for none
    int quality = 90;
    unsigned seed = 1;
    int noise = 8; // amplitude of the per-pixel noise
};

// Photo-like RGB888 content: smooth gradients, hard-edged shapes and noise.
QImage FixturePicture(int width, int height, unsigned seed = 1, int noise = 8);

// The JPEG of FixturePicture in the given layout. CMYK layouts store the RGB
// channels as C, M, Y and a varying K.
QByteArray MakeJpeg(const JpegFixture& fixture);

// Cuts the file after the given share of its bytes; the header and the
// start of the first scan survive.
QByteArray Truncated(const QByteArray& jpeg, double keep);
// The coded data after the first scan header written over with random bytes,
// the end marker kept: the header reads, the picture is noise.
QByteArray NoiseAfterHeader(const QByteArray& jpeg);

bool WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// Whether the JPEG has more than one scan (progressive) according to libjpeg.
bool HasMultipleScans(const QByteArray& jpeg);

// Hostile files: headers that ask for far more work than their data holds.

// A small real JPEG whose frame header is made to declare another size: what
// little scan data it has runs out at once.
QByteArray Declaring(QByteArray jpeg, int width, int height);
// The same file grown to `length` bytes by application segments after the start
// marker, so that its length no longer gives it away.
QByteArray Padded(const QByteArray& jpeg, qint64 length);

struct EmptyScans {
    int width;
    int height;
    int components = 1; // 1 (grey) or 3, none of them subsampled
    int scans = 2;      // a DC scan of every component, then AC scans, none with data
    bool arithmetic = false;
    qint64 length = 0;       // padded to this many bytes
    qint64 firstScanGap = 0; // comment segments of this many bytes after the first scan
};
// A progressive JPEG whose scans hold no data at all: libjpeg passes over every
// block of a scan's components all the same. Ten bytes a scan.
QByteArray MakeEmptyScans(const EmptyScans& recipe);

// The JPEG with an Exif block whose orientation mark is `orientation` (6: the
// camera was turned right, the picture is shown turned a quarter clockwise), in
// Motorola byte order or, `intel`, in Intel's.
QByteArray WithOrientation(const QByteArray& jpeg, quint8 orientation, bool intel = false);
// The same with the day the photo was taken, `taken` as Exif writes it
// ("2019:05:01 09:30:00"), in the Exif directory the first one points to.
QByteArray WithExif(const QByteArray& jpeg, quint8 orientation, const char* taken,
                    bool intel = false);
// Four quarters of four colours, red, green / blue, yellow: any turn or mirror
// moves them apart.
QByteArray QuartersJpeg(int width = 96, int height = 64);
// The colour of each quarter's middle, left to right and top to bottom, as one
// of "R", "G", "B", "Y" or "?".
QString Quarters(const QImage& image);
