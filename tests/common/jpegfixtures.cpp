/*
 * Generates JPEG test data with libjpeg and by byte-level editing. FixturePicture draws a
 * repeatable RGB picture, and MakeJpeg and QuartersJpeg encode it through Compressor, Setup and
 * InputRow. A libjpeg error jumps back to Compress, which returns false, and the caller then
 * throws. The other functions edit encoded bytes: cutting the file short, filling the scan with
 * noise, rewriting the declared size, padding with APP15 segments, adding Exif, or building
 * progressive scans that carry no data.
 */
#include "common/jpegfixtures.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// pub must come first, so the cinfo->err pointer can be cast back to the Jump holding it.
struct Jump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's exiting error handler with a jump to the setjmp in Compress or ReadHeader; it
// must not return.
void JumpOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Jump*>(cinfo->err)->jump, 1);
}

void Quiet(j_common_ptr) {}

struct Compressor {
    jpeg_compress_struct cinfo{};
    Jump err;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Runs on every path, including after a longjmp, and frees the memory destination buffer
    // libjpeg allocated.
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
};

void Setup(Compressor& c, const JpegFixture& f) {
    c.cinfo.image_width = JDIMENSION(f.width);
    c.cinfo.image_height = JDIMENSION(f.height);
    // Gray takes one component, the Adobe layouts four CMYK ones, every other layout three RGB;
    // InputRow must fill rows in the same shape.
    switch (f.layout) {
    case JpegLayout::Gray:
        c.cinfo.input_components = 1;
        c.cinfo.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegLayout::AdobeCmyk:
    case JpegLayout::AdobeYcck:
        c.cinfo.input_components = 4;
        c.cinfo.in_color_space = JCS_CMYK;
        break;
    default:
        c.cinfo.input_components = 3;
        c.cinfo.in_color_space = JCS_RGB;
    }
    // Defaults must follow the colour space, from which libjpeg picks components and sampling; the
    // settings below override them.
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, f.quality, TRUE);
    if (f.layout == JpegLayout::AdobeYcck)
        jpeg_set_colorspace(&c.cinfo, JCS_YCCK);
    // libjpeg samples luma 2×2 by default (4:2:0); a vertical factor of 1 gives 4:2:2, and both at
    // 1 give 4:4:4.
    if (f.layout == JpegLayout::Yuv422)
        c.cinfo.comp_info[0].v_samp_factor = 1;
    if (f.layout == JpegLayout::Yuv444) {
        c.cinfo.comp_info[0].h_samp_factor = 1;
        c.cinfo.comp_info[0].v_samp_factor = 1;
    }
    if (f.progressive)
        jpeg_simple_progression(&c.cinfo);
    c.cinfo.restart_in_rows = f.restartRows;
    c.cinfo.arith_code = f.arithmetic;
}

// Samples of one row in the layout's input colour space.
void InputRow(const QImage& picture, int y, JpegLayout layout, std::vector<unsigned char>& row) {
    // The picture must be RGB888, three bytes a pixel.
    const uchar* rgb = picture.constScanLine(y);
    const int w = picture.width();
    switch (layout) {
    case JpegLayout::Gray:
        // The weights sum to 77 + 150 + 29 = 256, so >> 8 divides by their sum: white stays 255.
        for (int x = 0; x < w; ++x)
            row[size_t(x)] =
                uchar((rgb[3 * x] * 77 + rgb[3 * x + 1] * 150 + rgb[3 * x + 2] * 29) >> 8);
        break;
    case JpegLayout::AdobeCmyk:
    case JpegLayout::AdobeYcck:
        for (int x = 0; x < w; ++x) {
            row[size_t(4 * x)] = rgb[3 * x];
            row[size_t(4 * x + 1)] = rgb[3 * x + 1];
            row[size_t(4 * x + 2)] = rgb[3 * x + 2];
            // The fourth channel is a position pattern from 128 to 255: x = 1, y = 0 gives 248.
            row[size_t(4 * x + 3)] = uchar(255 - ((x * 7 + y * 3) & 127));
        }
        break;
    default:
        std::copy(rgb, rgb + 3 * w, row.begin());
    }
}

bool Compress(Compressor& c, const JpegFixture& f, const QImage& picture,
              std::vector<unsigned char>& row) {
    jpeg_std_error(&c.err.pub);
    c.err.pub.error_exit = JumpOnError;
    c.err.pub.output_message = Quiet;
    c.cinfo.err = &c.err.pub;
    // setjmp returns 0 at first and 1 when JumpOnError comes back, so any libjpeg error below
    // returns false here.
    if (setjmp(c.err.jump))
        return false;
    jpeg_create_compress(&c.cinfo);
    jpeg_mem_dest(&c.cinfo, &c.out, &c.size);
    Setup(c, f);
    jpeg_start_compress(&c.cinfo, TRUE);
    // next_scanline grows by one with each write, which drives the loop.
    JSAMPROW pointer = row.data();
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        InputRow(picture, int(c.cinfo.next_scanline), f.layout, row);
        jpeg_write_scanlines(&c.cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    Jump err;
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// Same error setup as Compress; only the header is parsed, which is enough for
// jpeg_has_multiple_scans.
bool ReadHeader(Decompressor& d, const QByteArray& jpeg) {
    jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = JumpOnError;
    d.err.pub.output_message = Quiet;
    d.cinfo.err = &d.err.pub;
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

} // namespace

QImage FixturePicture(int width, int height, unsigned seed, int noise) {
    QImage image(width, height, QImage::Format_RGB888);
    // A xorshift state advanced once per pixel, so equal arguments give equal pictures.
    unsigned state = seed * 2654435761u + 1;
    const int cx = width / 3, cy = height / 2, r2 = (width * width + height * height) / 40;
    const int bandW = qMax(1, width / 7), bandH = qMax(1, height / 5);
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // noise is a half-range: noise 3 adds −3 to 3 to red and green, half of that to blue.
            const int n = noise ? int(state % unsigned(2 * noise + 1)) - noise : 0;
            int r = 40 + x * 170 / width;
            int g = 30 + y * 190 / height;
            int b = 60 + (x + y) * 150 / (width + height);
            if ((x / bandW + y / bandH) % 3 == 0) // blocks with hard edges
                r = 255 - r, b = b / 2;
            const int dx = x - cx, dy = y - cy;
            // r2 is a fortieth of the squared diagonal: 400×300 gives 250000 / 40 = 6250, a radius
            // of about 79.
            if (dx * dx + dy * dy < r2) // a bright disc
                g = 230, r = r / 3 + 150;
            p[3 * x] = uchar(qBound(0, r + n, 255));
            p[3 * x + 1] = uchar(qBound(0, g + n, 255));
            p[3 * x + 2] = uchar(qBound(0, b + n / 2, 255));
        }
    }
    return image;
}

QByteArray MakeJpeg(const JpegFixture& fixture) {
    const QImage picture =
        FixturePicture(fixture.width, fixture.height, fixture.seed, fixture.noise);
    // Four bytes a pixel fits every layout.
    std::vector<unsigned char> row(size_t(fixture.width) * 4);
    Compressor c;
    if (!Compress(c, fixture, picture, row))
        throw std::runtime_error("libjpeg could not encode the fixture");
    return QByteArray(reinterpret_cast<const char*>(c.out), qsizetype(c.size));
}

QByteArray Truncated(const QByteArray& jpeg, double keep) {
    // Keeps the fraction `keep` of the file but never less than 20 bytes past the start-of-scan
    // marker: 0.5 of 10000 bytes keeps 5000.
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    return jpeg.left(qMax<qsizetype>(qsizetype(double(jpeg.size()) * keep), scan + 20));
}

QByteArray NoiseAfterHeader(const QByteArray& jpeg) {
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    // The SOS length counts itself, so scan + 2 + length is the first byte of entropy-coded data.
    const qsizetype data = scan + 2 + ((uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]));
    QByteArray bytes = jpeg;
    std::mt19937 random(7);
    // The last two bytes, the end-of-image marker, survive; seed 7 makes the noise the same on
    // every run.
    for (qsizetype i = data; i < bytes.size() - 2; ++i)
        bytes[i] = char(random() & 0xFF);
    return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool HasMultipleScans(const QByteArray& jpeg) {
    Decompressor d;
    if (!ReadHeader(d, jpeg))
        throw std::runtime_error("not a JPEG");
    return jpeg_has_multiple_scans(&d.cinfo);
}

QByteArray Declaring(QByteArray jpeg, int width, int height) {
    // Searches from after SOI for 0xFF followed by a start-of-frame marker (C0 to CF except C4, C8
    // and CC, which are other segments); returns an empty array when none is found.
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && frame) {
            // After the marker come two length bytes and one precision byte, so height lies at i+5
            // and width at i+7, both big-endian.
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    return {};
}

QByteArray Padded(const QByteArray& jpeg, qint64 length) {
    // APP15 segments go right after SOI, each adding 4 bytes plus a body of at most 65533, since
    // the length field (body + 2) tops out at 65535. A shortfall of 1 to 4 bytes can't be filled,
    // and a length below the input's changes nothing.
    QByteArray out = jpeg.left(2);
    qint64 missing = length - jpeg.size();
    while (missing > 4) {
        const int body = int(std::min<qint64>(missing - 4, 65533));
        out += QByteArray("\xFF\xEF", 2);
        out += char((body + 2) >> 8);
        out += char((body + 2) & 0xFF);
        out += QByteArray(body, 'P');
        missing -= body + 4;
    }
    return out + jpeg.mid(2);
}

namespace {

// The length counts itself and the body, not the marker.
void Segment(QByteArray& out, int marker, const QByteArray& body) {
    out += char(0xFF);
    out += char(marker);
    out += char((body.size() + 2) >> 8);
    out += char((body.size() + 2) & 0xFF);
    out += body;
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}

} // namespace

QByteArray MakeEmptyScans(const EmptyScans& r) {
    QByteArray file("\xFF\xD8", 2);
    // Table id 0, 8-bit precision, all 64 values 1.
    Segment(file, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame(1, char(8));
    frame += char(r.height >> 8);
    frame += char(r.height & 0xFF);
    frame += char(r.width >> 8);
    frame += char(r.width & 0xFF);
    frame += char(r.components);
    for (int c = 1; c <= r.components; ++c)
        frame += Bytes({c, 0x11, 0});
    // SOF10 for arithmetic coding, SOF2 for progressive Huffman.
    Segment(file, r.arithmetic ? 0xCA : 0xC2, frame);
    if (!r.arithmetic) {
        // One code of one bit in each table: what the scans would use, had they data.
        QByteArray tables;
        // DC and AC table 0: the 16 counts declare one code of length 1, then its one symbol, 0.
        for (const char klass : {char(0x00), char(0x10)})
            tables += QByteArray(1, klass) + QByteArray(1, '\1') + QByteArray(15, '\0') +
                      QByteArray(1, '\0');
        Segment(file, 0xC4, tables);
    }
    // The first scan covers every component's DC band (the three zero bytes give spectral 0 to 0
    // and no approximation) and carries no entropy data.
    QByteArray dc(1, char(r.components));
    for (int c = 1; c <= r.components; ++c)
        dc += Bytes({c, 0});
    dc += QByteArray(3, '\0');
    QByteArray scans;
    Segment(scans, 0xDA, dc);
    // COM segments push the next scan firstScanGap bytes away, split as in Padded; up to 4 bytes
    // may remain unfilled.
    for (qint64 gap = r.firstScanGap; gap > 4;) {
        const int body = int(std::min<qint64>(gap - 4, 65533));
        Segment(scans, 0xFE, QByteArray(body, 'C'));
        gap -= body + 4;
    }
    // AC scans of the whole band, again and again: libjpeg takes a band sent
    // twice without a word.
    for (int s = 1; s < r.scans; ++s)
        Segment(scans, 0xDA, Bytes({1, 1 + s % r.components, 0, 1, 63, 0}));
    scans += QByteArray("\xFF\xD9", 2);
    // Padded inserts after SOI, so the padding lands before the tables.
    if (r.length > 0)
        return Padded(file + scans, r.length);
    return file + scans;
}

QByteArray WithExif(const QByteArray& jpeg, quint8 orientation, const char* taken, bool intel) {
    QByteArray tiff;
    // II writes little-endian, MM big-endian.
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = intel ? 8 * i : 8 * (bytes - 1 - i);
            tiff += char((value >> shift) & 0xFF);
        }
    };
    const auto entry = [&](unsigned tag, unsigned type, quint32 count, quint32 value) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        if (type == 3) { // a SHORT lies in the first two bytes of the value
            put(value, 2);
            put(0, 2);
        } else {
            put(value, 4);
        }
    };
    tiff += intel ? QByteArray("II", 2) : QByteArray("MM", 2);
    put(42, 2);
    put(8, 4);
    const quint32 first = 8;
    const int entries = taken ? 2 : 1;
    // The sub-directory follows the first one: 2 bytes of count, 12 per entry and 4 of next
    // offset, so 8 + 2 + 24 + 4 = 38.
    const quint32 exifDirectory = first + 2 + 12 * entries + 4;
    put(entries, 2);
    entry(0x0112, 3, 1, orientation);
    if (taken)
        entry(0x8769, 4, 1, exifDirectory);
    put(0, 4);
    if (taken) {
        const QByteArray text = QByteArray(taken) + '\0';
        put(1, 2);
        // The date text follows the one-entry sub-directory, at 38 + 2 + 12 + 4 = 56; type 2 is
        // ASCII, its count including the NUL.
        entry(0x9003, 2, quint32(text.size()), exifDirectory + 2 + 12 + 4);
        put(0, 4);
        tiff += text;
    }
    // Offsets count from the TIFF header, which starts after the six-byte Exif prefix.
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xff);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

QByteArray WithOrientation(const QByteArray& jpeg, quint8 orientation, bool intel) {
    return WithExif(jpeg, orientation, nullptr, intel);
}

QByteArray QuartersJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    const int w = width / 2, h = height / 2;
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            static constexpr uchar colours[4][3] = {
                {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
            // Top left red, top right green, bottom left blue, bottom right yellow; an odd size
            // gives its extra row or column to the bottom or right quarter.
            const uchar* c = colours[(y >= h ? 2 : 0) + (x >= w ? 1 : 0)];
            std::copy(c, c + 3, p);
        }
    }
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    // 4:4:4 keeps chroma sharp at the quarter edges; the other fields keep JpegFixture's defaults.
    fixture.layout = JpegLayout::Yuv444;
    std::vector<unsigned char> row(size_t(width) * 4);
    Compressor c;
    if (!Compress(c, fixture, image, row))
        throw std::runtime_error("libjpeg could not encode the quarters");
    return QByteArray(reinterpret_cast<const char*>(c.out), qsizetype(c.size));
}

QString Quarters(const QImage& image) {
    QString seen;
    // Samples each quarter's centre in QuartersJpeg's painting order, so a faithful decode reads
    // "RGBY" and a rotation or flip reorders the letters.
    for (const QPoint& at : {QPoint(image.width() / 4, image.height() / 4),
                             QPoint(3 * image.width() / 4, image.height() / 4),
                             QPoint(image.width() / 4, 3 * image.height() / 4),
                             QPoint(3 * image.width() / 4, 3 * image.height() / 4)}) {
        const QRgb c = image.pixel(at);
        const bool r = qRed(c) > 128, g = qGreen(c) > 128, b = qBlue(c) > 128;
        // Red and green both above 128 read as yellow; a pixel with no channel above 128 reads as
        // '?'.
        seen += r && g ? QLatin1Char('Y')
                : r    ? QLatin1Char('R')
                : g    ? QLatin1Char('G')
                : b    ? QLatin1Char('B')
                       : QLatin1Char('?');
    }
    return seen;
}
