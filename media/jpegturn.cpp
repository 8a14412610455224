#include "media/jpegturn.h"

#include "media/exif.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"

#include <QSize>

#include <algorithm>
#include <cstring>
#include <optional>
#include <turbojpeg.h>
#include <vector>

namespace {

// A mark as a mirror (left to right) followed by quarter turns clockwise,
// the way Upright() applies it.
struct Placement {
    bool mirrored;
    int quarters;
};

constexpr Placement kPlacements[9] = {{false, 0}, {false, 0}, {true, 0}, {false, 2}, {true, 2},
                                      {true, 3},  {false, 1}, {true, 1}, {false, 3}};

// The lossless operation that does what each mark asks.
constexpr int kOperations[9] = {TJXOP_NONE,   TJXOP_NONE,       TJXOP_HFLIP,
                                TJXOP_ROT180, TJXOP_VFLIP,      TJXOP_TRANSPOSE,
                                TJXOP_ROT90,  TJXOP_TRANSVERSE, TJXOP_ROT270};

struct Segment {
    qsizetype start; // of its marker
    qsizetype length;
    uchar marker;
};

// The segments before the first scan, as far as they are whole.
std::vector<Segment> HeaderSegments(const QByteArray& jpeg) {
    std::vector<Segment> segments;
    const auto* b = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return segments;
    qsizetype at = 2;
    while (at + 4 <= n && b[at] == 0xFF) {
        const uchar marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const qsizetype length = 2 + ((b[at + 2] << 8) | b[at + 3]);
        if (length < 4 || at + length > n)
            break;
        segments.push_back({at, length, marker});
        at += length;
    }
    return segments;
}

// The first Exif block's mark set to 1, where the picture has one.
void ClearMark(QByteArray& jpeg) {
    for (const Segment& s : HeaderSegments(jpeg)) {
        constexpr qsizetype kHead = 4 + 6; // marker, length, "Exif\0\0"
        if (s.marker != 0xE1 || s.length < kHead ||
            std::memcmp(jpeg.constData() + s.start + 4, "Exif\0\0", 6) != 0)
            continue;
        auto* tiff = reinterpret_cast<uchar*>(jpeg.data()) + s.start + kHead;
        SetExifOrientation(tiff, s.length - kHead, 1);
        return;
    }
}

bool Progressive(const QByteArray& jpeg) {
    const std::vector<Segment> segments = HeaderSegments(jpeg);
    return std::any_of(segments.begin(), segments.end(), [](const Segment& s) {
        return s.marker == 0xC2 || s.marker == 0xC6 || s.marker == 0xCA || s.marker == 0xCE;
    });
}

// The picture moved block by block; nothing when libjpeg-turbo refuses.
// Warnings (damaged data, passed on as it was read) do not stop it. A
// progressive picture stays progressive, which keeps it smaller.
std::optional<QByteArray> Transform(const QByteArray& jpeg, int operation, int options) {
    tjhandle handle = tjInitTransform();
    if (!handle)
        return std::nullopt;
    tjtransform transform{};
    transform.op = operation;
    // Never TJXOPT_COPYNONE: the Exif block goes along.
    transform.options = options | (Progressive(jpeg) ? TJXOPT_PROGRESSIVE : 0);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int result = tjTransform(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                   static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize,
                                   &transform, TJFLAG_LIMITSCANS);
    std::optional<QByteArray> made;
    if ((result == 0 || tjGetErrorCode(handle) == TJERR_WARNING) && out && outSize > 0)
        made = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    tjFree(out);
    tjDestroy(handle);
    return made;
}

// Whether a trimmed picture lost no more than a fiftieth of either side.
bool SlightlyTrimmed(const QByteArray& trimmed, QSize wanted, const QString& name) {
    try {
        const JpegReader made(trimmed, name);
        const int lostW = wanted.width() - made.width();
        const int lostH = wanted.height() - made.height();
        return made.width() > 0 && made.height() > 0 && lostW >= 0 && lostH >= 0 &&
               50 * lostW <= wanted.width() && 50 * lostH <= wanted.height();
    } catch (const AppError&) {
        return false;
    }
}

// Decoded, turned and encoded again, with the source's application segments
// but its JFIF and Adobe ones, which the encoder writes for what it makes.
QByteArray Reencoded(const QByteArray& jpeg, int orientation, const QString& name) {
    const QImage upright =
        Upright(DecodeJpeg(jpeg, name), orientation).convertToFormat(QImage::Format_RGB888);
    QByteArray kept;
    for (const Segment& s : HeaderSegments(jpeg))
        if ((s.marker >= 0xE1 && s.marker <= 0xEF && s.marker != 0xEE) || s.marker == 0xFE)
            kept += jpeg.mid(s.start, s.length);
    QByteArray encoded = EncodeJpeg(upright, name);
    const std::vector<Segment> own = HeaderSegments(encoded);
    const qsizetype at = !own.empty() && own[0].marker == 0xE0 ? own[0].start + own[0].length : 2;
    encoded.insert(at, kept);
    return encoded;
}

} // namespace

int TurnedOrientation(int orientation, int quarters) {
    const Placement p = kPlacements[orientation >= 1 && orientation <= 8 ? orientation : 1];
    const int turned = ((p.quarters + quarters) % 4 + 4) % 4;
    for (int mark = 1; mark <= 8; ++mark)
        if (kPlacements[mark].mirrored == p.mirrored && kPlacements[mark].quarters == turned)
            return mark;
    return 1;
}

TurnedJpeg TurnJpeg(const QByteArray& jpeg, int quarters, const QString& name) {
    const JpegReader reader(jpeg, name);
    const int mark = reader.orientation();
    const int target = TurnedOrientation(mark, quarters);
    if (target == 1) {
        if (mark == 1)
            return {jpeg, JpegTurn::Unchanged};
        QByteArray bytes = jpeg;
        ClearMark(bytes);
        return {bytes, JpegTurn::MarkOnly};
    }
    const QSize stored(reader.width(), reader.height());
    const QSize wanted = target >= 5 ? stored.transposed() : stored;
    const int operation = kOperations[target];
    if (std::optional<QByteArray> made = Transform(jpeg, operation, TJXOPT_PERFECT)) {
        ClearMark(*made);
        return {*made, JpegTurn::Lossless};
    }
    // Partial blocks cannot move inside the picture: a sliver of edge is cut
    // rather than every pixel coded a second time.
    if (std::optional<QByteArray> made = Transform(jpeg, operation, TJXOPT_TRIM);
        made && SlightlyTrimmed(*made, wanted, name)) {
        ClearMark(*made);
        return {*made, JpegTurn::Trimmed};
    }
    QByteArray bytes = Reencoded(jpeg, target, name);
    ClearMark(bytes);
    return {bytes, JpegTurn::Reencoded};
}
