/*
 * Reads and patches a TIFF-structured Exif block. Tiff checks the "II"/"MM" byte-order mark and
 * the magic 42, then reads 16- and 32-bit values in that order. ParseExif looks up the orientation
 * tag in the first directory, then follows tag 0x8769 to the Exif directory for tag 0x9003, which
 * RecordDate turns into date text. SetExifOrientation finds the same orientation entry and
 * overwrites its inline value in place.
 */
#include "media/exif.h"

#include <QDate>

namespace {

class Tiff {
public:
    Tiff(const uchar* bytes, qsizetype size) : b_(bytes), size_(size) {
        motorola_ = size >= 8 && b_[0] == 'M' && b_[1] == 'M';
        // u16(2) is evaluated only once size is at least 8, so the header and the first offset at
        // byte 4 are always readable.
        valid_ = size >= 8 && (motorola_ || (b_[0] == 'I' && b_[1] == 'I')) && u16(2) == 42;
    }
    bool valid() const { return valid_; }
    bool holds(qint64 at, qint64 length) const {
        return at >= 0 && length >= 0 && at + length <= size_;
    }
    // No range check here; each caller checks with holds or reads inside an entry that find
    // already checked. Bytes 01 02 read as 258 in "MM" order and 513 in "II" order.
    unsigned u16(qint64 at) const {
        return motorola_ ? (b_[at] << 8) | b_[at + 1] : b_[at] | (b_[at + 1] << 8);
    }
    quint32 u32(qint64 at) const {
        return motorola_ ? (quint32(u16(at)) << 16) | u16(at + 2)
                         : u16(at) | (quint32(u16(at + 2)) << 16);
    }
    const uchar* at(qint64 offset) const { return b_ + offset; }
    bool motorola() const { return motorola_; }

    // The 12-byte entry of `tag` in the directory at `directory`; -1 when none.
    qint64 find(qint64 directory, unsigned tag) const {
        if (!holds(directory, 2))
            return -1;
        const unsigned entries = u16(directory);
        for (unsigned i = 0; i < entries; ++i) {
            // After the 2-byte count, each entry takes 12 bytes: a directory at 8 has entry 1 at
            // 22.
            const qint64 entry = directory + 2 + 12 * qint64(i);
            if (!holds(entry, 12))
                return -1;
            if (u16(entry) == tag)
                return entry;
        }
        return -1;
    }
    // A SHORT or LONG entry's first value.
    quint32 number(qint64 entry) const {
        const unsigned type = u16(entry + 2);
        // Other types give 0, which ParseExif turns into orientation 1.
        return type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
    }

private:
    const uchar* b_;
    qsizetype size_;
    bool motorola_ = false;
    bool valid_ = false;
};

// "YYYY:MM:DD HH:MM:SS"; a camera whose clock was never set writes zeros or blanks.
QString RecordDate(const uchar* text, qsizetype length) {
    // The three parts reach byte index 9; the separators at 4 and 7 are not checked.
    if (length < 10)
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, widths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < widths[p]; ++i) {
            const uchar c = text[starts[p] + i];
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    // An all-zero date fails on the year; month or day 0 fails QDate.
    if (parts[0] < 1800 || !QDate(parts[0], parts[1], parts[2]).isValid())
        return {};
    return QStringLiteral("%1年%2月%3日")
        .arg(parts[0], 4, 10, QLatin1Char('0'))
        .arg(parts[1], 2, 10, QLatin1Char('0'))
        .arg(parts[2], 2, 10, QLatin1Char('0'));
}

} // namespace

ExifFacts ParseExif(const uchar* bytes, qsizetype size) {
    ExifFacts facts;
    const Tiff tiff(bytes, size);
    if (!tiff.valid())
        return facts;
    const qint64 first = tiff.u32(4);
    if (const qint64 entry = tiff.find(first, 0x0112); entry >= 0) {
        const quint32 value = tiff.number(entry);
        facts.orientation = value >= 1 && value <= 8 ? int(value) : 1;
    }
    const qint64 pointer = tiff.find(first, 0x8769); // the Exif directory
    if (pointer < 0)
        return facts;
    const qint64 entry = tiff.find(tiff.number(pointer), 0x9003);
    if (entry < 0 || tiff.u16(entry + 2) != 2) // ASCII
        return facts;
    const qint64 count = tiff.u32(entry + 4);
    // Up to 4 ASCII bytes sit in the entry's own value field; longer text lies at an offset from
    // the start of the block.
    const qint64 offset = count <= 4 ? entry + 8 : qint64(tiff.u32(entry + 8));
    if (tiff.holds(offset, count))
        facts.taken = RecordDate(tiff.at(offset), qsizetype(count));
    return facts;
}

bool SetExifOrientation(uchar* bytes, qsizetype size, int orientation) {
    const Tiff tiff(bytes, size);
    if (!tiff.valid())
        return false;
    const qint64 entry = tiff.find(tiff.u32(4), 0x0112);
    if (entry < 0)
        return false;
    const unsigned type = tiff.u16(entry + 2);
    if (type != 3 && type != 4)
        return false;
    // The value lies in the entry itself, a SHORT in its first two bytes and a
    // LONG in all four.
    const int width = type == 3 ? 2 : 4;
    uchar* value = bytes + entry + 8;
    for (int i = 0; i < width; ++i) {
        // For orientation 6 as a SHORT, "MM" order writes 00 06 and "II" order writes 06 00; the
        // entry's type and count are left as they were.
        const int shift = 8 * (tiff.motorola() ? width - 1 - i : i);
        value[i] = uchar((quint32(orientation) >> shift) & 0xFF);
    }
    return true;
}
