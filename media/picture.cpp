/*
 * Turns the library's pictures into stored JPEGs, 80 x 60 thumbnails, previews and list headers,
 * and makes the ids that name library records. JPEGs go through JpegReader and are usually sampled
 * while decoding, so a whole camera photo is never held. BMPs and phone formats are decoded whole
 * and then scaled. An Exif orientation of 5 to 8 swaps width and height, so sizes are chosen
 * upright and transposed before they reach the reader. Store returns any picture it decoded whole,
 * so StorePictureAndThumbnail can make the thumbnail from memory instead of decoding the stored
 * JPEG again.
 */
#include "media/picture.h"

#include "media/jpegcodec.h"
#include "media/phonepicture.h"
#include "media/readproblem.h"
#include "media/shrink.h"
#include "store/error.h"
#include "store/library.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QTransform>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Empty until SetLibraryIdClock sets it; while empty, MakeLibraryId uses the current time.
std::function<QDateTime()>& IdClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

// Upper-case hex with no padding, for example 130509 gives "1FDCD".
QString Hex(qint64 value) {
    return QString::number(value, 16).toUpper();
}

// Matches ".bmp" anywhere in the lower-cased path, not only at its end. A path such as "x.bmp.jpg"
// is therefore taken for a BMP.
bool IsBmpPath(const QString& path) {
    return path.toLower().contains(QLatin1String(".bmp"));
}

[[noreturn]] void UnknownExtension(const QString& path) {
    throw AppError(QStringLiteral("未知的图片文件扩展名(.%1)：\"%2\"")
                       .arg(QFileInfo(path).suffix(), QDir::toNativeSeparators(path)));
}

void RefuseEmptyBmp(const QString& path) {
    if (IsEmptyFile(path))
        throw ReadError(PictureReadLead(path), ReadCause::Empty, MediaKind::Picture);
}

// Qt reads plain and run-length coded BMPs; one that holds a JPEG or a PNG (as
// printers' drivers write them) it refuses, for any other reason it is damaged.
[[noreturn]] void BmpFailure(const QString& path, const QImageReader& reader) {
    QFile file(path);
    // A file that will not open gives no header bytes, so the compression reads as 0 and the cause
    // is Damaged.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(34) : QByteArray();
    const auto le32 = [&head](int at) {
        return quint32(uchar(head[at])) | (quint32(uchar(head[at + 1])) << 8) |
               (quint32(uchar(head[at + 2])) << 16) | (quint32(uchar(head[at + 3])) << 24);
    };
    // The compression follows the size in every info header but the oldest (12 bytes).
    const quint32 compression = head.size() == 34 && le32(14) >= 40 ? le32(30) : 0;
    // Compression 4 or 5 (a JPEG or PNG inside the BMP) is reported as Unsupported; any other
    // failure is reported as Damaged.
    ThrowQtReadFailure(path, reader, FileFormat::Bmp,
                       compression == 4 || compression == 5 ? ReadCause::Unsupported
                                                            : ReadCause::Damaged);
}

QImage LoadBmp(const QString& path) {
    RefuseEmptyBmp(path);
    // The format is forced: a JPEG whose path says ".bmp" must fail here.
    QImageReader reader(path, "BMP");
    QImage image = reader.read();
    if (image.isNull())
        BmpFailure(path, reader);
    // Every later scaling step reads three bytes per pixel, so everything decoded is made RGB888.
    return image.convertToFormat(QImage::Format_RGB888);
}

// Pixel offsets of the sampled columns in an RGB row.
std::vector<int> SampledColumns(int w, int a) {
    // Column x of the result takes source pixel x*w/a, rounded down. For w=1000 and a=80 that
    // gives pixels 0, 12, 25 and so on; each is stored as a byte offset (times 3). qint64 keeps
    // x*w from overflowing.
    std::vector<int> offsets(static_cast<size_t>(a));
    for (int x = 0; x < a; ++x)
        offsets[size_t(x)] = int(qint64(x) * w / a) * 3;
    return offsets;
}

// `out` must have room for three bytes per sampled column.
void SampleRow(const uchar* row, const std::vector<int>& columns, uchar* out) {
    for (int offset : columns) {
        out[0] = row[offset];
        out[1] = row[offset + 1];
        out[2] = row[offset + 2];
        out += 3;
    }
}

void WriteJpeg(const QImage& image, const QString& target) {
    // Stored pictures and thumbnails can be made again from their sources: no sync.
    WriteFileWhole(target, EncodeJpeg(image, target), Durability::Cached);
}

// `scaled` must have at least place.width x place.height pixels, and the place must lie inside the
// box. Only the rows inside the place are copied; the border stays black.
QImage PlaceOnBlack(const QImage& scaled, const ThumbnailPlace& place, QSize box = QSize(80, 60)) {
    QImage thumb(box, QImage::Format_RGB888);
    thumb.fill(Qt::black);
    for (int y = 0; y < place.height; ++y)
        std::memcpy(thumb.scanLine(place.y + y) + place.x * 3, scaled.constScanLine(y),
                    size_t(place.width) * 3);
    return thumb;
}

// Exif orientations 5 to 8 include a quarter turn, so the stored width is the shown height.
bool Turned(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Samples the picture to a x b as it is shown, turning only the small result.
QImage SampleUpright(JpegReader& reader, int a, int b) {
    // For a turned picture it samples b x a as stored, so the quarter turn yields a x b.
    const int orientation = reader.orientation();
    const QImage sampled =
        Turned(orientation) ? SampleJpeg(reader, b, a) : SampleJpeg(reader, a, b);
    return Upright(sampled, orientation).convertToFormat(QImage::Format_RGB888);
}

QImage ThumbnailOf(JpegReader& reader) {
    const QSize upright = UprightSize(reader);
    const ThumbnailPlace place = PlaceThumbnail(upright.width(), upright.height());
    return PlaceOnBlack(SampleUpright(reader, place.width, place.height), place);
}

} // namespace

QSize UprightSize(const JpegReader& reader) {
    const QSize stored(reader.width(), reader.height());
    return Turned(reader.orientation()) ? stored.transposed() : stored;
}

// Exif orientation values: 2 to 4 only mirror, and 5 to 8 add a quarter turn after any mirror.
// Orientation 1 and any unknown value leave the picture unchanged.
QImage Upright(const QImage& image, int orientation) {
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(quarter);
    case 6:
        return image.transformed(quarter);
    case 7:
        return image.mirrored(true, false).transformed(quarter);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

void SetLibraryIdClock(std::function<QDateTime()> clock) {
    IdClock() = std::move(clock);
}

// Joins three hex numbers with no separator or padding: the date as YYMMDD, the time as HHMMSS and
// the index. At 13:05:09 with index 10, the last two parts are "1FDCD" and "A".
QString MakeLibraryId(int index) {
    const QDateTime now = IdClock() ? IdClock()() : QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const qint64 day = (date.year() % 100) * 10000 + date.month() * 100 + date.day();
    const qint64 clock = time.hour() * 10000 + time.minute() * 100 + time.second();
    return Hex(day) + Hex(clock) + Hex(index);
}

// Only a reference to `library` is kept, so the Library must outlive this UsedIds.
struct UsedIds::State {
    const Library& library;
    Kind kind;
    QSet<QByteArray> held; // ids of records, GBK
};

// All record ids are read once, as GBK bytes, so later lookups need not scan the tables again.
UsedIds::UsedIds(const Library& library, Kind kind) : d_(new State{library, kind, {}}) {
    if (kind == Pictures) {
        for (const TPicInfoRec& r : library.pictures().readAll())
            d_->held.insert(TrimText(r.fileId.text()));
    } else {
        // A music record holds "M" + id + extension.
        for (const TMusicInfoRec& r : library.music().readAll()) {
            // For a name such as "M1FDCD.mp3" the text before the last dot, minus its first
            // character, is "1FDCD". A name with no dot loses only its first character.
            QByteArray name = TrimText(r.fileName.text());
            const qsizetype dot = name.lastIndexOf('.');
            d_->held.insert(name.left(dot < 0 ? name.size() : dot).mid(1));
        }
    }
}

UsedIds::~UsedIds() = default;

// An id counts as used when a record holds it or when any file already carries it. Such files
// include a stored picture, thumbnail or description, or a music file named "M"+id with or without
// an extension, hidden and system files included.
bool UsedIds::contains(const QString& id) const {
    const QByteArray bytes = ToGbk(id);
    if (d_->held.contains(bytes))
        return true;
    const Library& lib = d_->library;
    if (d_->kind == Pictures)
        return QFileInfo::exists(lib.storedPicturePath(bytes)) ||
               QFileInfo::exists(lib.thumbnailPath(bytes)) ||
               QFileInfo::exists(lib.descriptionPath(bytes));
    const QString stem = QStringLiteral("M") + id;
    return !QDir(lib.musicLibDir())
                .entryList({stem, stem + QStringLiteral(".*")},
                           QDir::Files | QDir::System | QDir::Hidden)
                .isEmpty();
}

// Only the in-memory set is updated, so ids handed out earlier in the same batch are refused even
// before their files exist.
void UsedIds::add(const QString& id) {
    d_->held.insert(ToGbk(id));
}

// Tries index, index+stride, index+2*stride and so on, so each position keeps its remainder modulo
// the list length. Two files of one list therefore never try the same number. For example, a list
// of 3 at index 1 tries 1, 4, 7 and so on. The search stops after 100000 rounds or at the int
// limit, then throws with the 1-based file number.
QString MakeLibraryId(int index, int listLength, UsedIds& used) {
    const qint64 stride = qMax(listLength, 1);
    for (qint64 round = 0; round < 100000; ++round) {
        const qint64 position = index + round * stride;
        if (position > std::numeric_limits<int>::max())
            break;
        const QString id = MakeLibraryId(int(position));
        if (!used.contains(id)) {
            used.add(id);
            return id;
        }
    }
    throw AppError(QStringLiteral("无法为第 %1 个文件生成新的库编号").arg(index + 1));
}

// Scales up or down to the largest size of the same shape inside the box. For example, 4000 x 3000
// in 800 x 600 gives 800 x 600, and 1000 x 2000 gives 300 x 600. A size with no area gives 0 x 0.
QSize FitToBox(const QSize& size, const QSize& box) {
    const qint64 w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    // The box is the wider of the two: the heights meet.
    if (box.width() * h >= w * box.height())
        return QSize(int(w * box.height() / h), box.height());
    return QSize(box.width(), int(h * box.width() / w));
}

// Never enlarges. An empty size or box returns the size unchanged, and a shrunk side is at least
// 1.
QSize ShrinkToBox(const QSize& size, const QSize& box) {
    if (size.isEmpty() || box.isEmpty())
        return size;
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    return FitToBox(size, box).expandedTo(QSize(1, 1));
}

// Fits the picture inside the box and centres it. For example, 1000 x 2000 in 80 x 60 has a=30 and
// b=60, placed at x=(80-30)/2=25, y=0. Each side is at least 1; w and h must be positive.
ThumbnailPlace PlaceThumbnail(int w, int h, QSize box) {
    int a = box.width();
    int b = box.height();
    if (qint64(b) * w < qint64(a) * h)
        a = int(qint64(w) * b / h);
    else
        b = int(qint64(h) * a / w);
    a = qMax(a, 1);
    b = qMax(b, 1);
    return {a, b, (box.width() - a) / 2, (box.height() - b) / 2};
}

// Nearest-neighbour scaling that can shrink or enlarge. Row y takes source row y*h/b. The input
// must be RGB888.
QImage ScaleNearest(const QImage& rgb888, int a, int b) {
    const int w = rgb888.width();
    const int h = rgb888.height();
    const std::vector<int> columns = SampledColumns(w, a);
    QImage out(a, b, QImage::Format_RGB888);
    for (int y = 0; y < b; ++y)
        SampleRow(rgb888.constScanLine(int(qint64(y) * h / b)), columns, out.scanLine(y));
    return out;
}

// a and b are in stored orientation. Source rows are read in increasing order and unneeded ones
// are skipped. When enlarging maps two output rows to one source row, the previous output row is
// copied. Decoding stops after the last needed row.
QImage SampleJpeg(JpegReader& reader, int a, int b) {
    const int w = reader.width();
    const int h = reader.height();
    const std::vector<int> columns = SampledColumns(w, a);
    std::vector<uchar> row(size_t(w) * 3);
    QImage out(a, b, QImage::Format_RGB888);
    reader.start();
    int held = -1;
    for (int y = 0; y < b; ++y) {
        const int sy = int(qint64(y) * h / b);
        if (sy == held) {
            std::memcpy(out.scanLine(y), out.constScanLine(y - 1), size_t(a) * 3);
            continue;
        }
        reader.skipRows(sy - reader.nextRow());
        reader.readRow(row.data());
        held = sy;
        SampleRow(row.data(), columns, out.scanLine(y));
    }
    reader.abort();
    return out;
}

QImage ThumbnailImage(const QByteArray& jpegBytes, const QString& name) {
    JpegReader reader(jpegBytes, name);
    return ThumbnailOf(reader);
}

QImage ThumbnailImageOfFile(const QString& path) {
    JpegReader reader(path);
    return ThumbnailOf(reader);
}

QImage ThumbnailFromPicture(const QImage& rgb888) {
    const ThumbnailPlace place = PlaceThumbnail(rgb888.width(), rgb888.height());
    return PlaceOnBlack(ScaleNearest(rgb888, place.width, place.height), place);
}

// One decode, at a single reader scale picked from the screen size and the tile size, yields both
// the screen picture and the tile.
ScreenPictures MakeScreenPictures(JpegReader& reader, QSize screenBox, QSize tileBox) {
    const QSize upright = UprightSize(reader);
    const QSize screen = ShrinkToBox(upright, screenBox);
    const ThumbnailPlace place = PlaceThumbnail(upright.width(), upright.height(), tileBox);
    const QSize tile(place.width, place.height);
    // The scale is chosen as shown and applied as stored.
    const int orientation = reader.orientation();
    const auto stored = [&](QSize size) {
        return Turned(orientation) ? size.transposed() : size;
    };
    const QSize screenStored = stored(screen);
    const QSize tileStored = stored(tile);
    const int w = reader.width();
    const int h = reader.height();
    reader.setScale(qMax(CoveringScale(w, h, screenStored.width(), screenStored.height()),
                         CoveringScale(w, h, tileStored.width(), tileStored.height())));
    const QSize decoded(reader.outputWidth(), reader.outputHeight());
    QImage shown;
    // When the decoded size is already the screen size, it is decoded directly. Otherwise each row
    // is area-shrunk as it arrives, so the full decoded picture is never held.
    if (decoded == screenStored) {
        shown = DecodeJpeg(reader, reader.name());
    } else {
        // The rows are shrunk as they are decoded.
        AreaShrinker shrinker(decoded, screenStored);
        std::vector<uchar> row(size_t(decoded.width()) * 3);
        reader.start();
        for (int y = 0; y < decoded.height(); ++y) {
            reader.readRow(row.data());
            shrinker.addRow(row.data());
        }
        reader.abort();
        shown = shrinker.result();
    }
    shown = Upright(shown, orientation).convertToFormat(QImage::Format_RGB888);
    // A picture smaller than the tile grows to meet it, like a library thumbnail.
    const QImage small = tile.width() <= screen.width() && tile.height() <= screen.height()
                             ? ShrinkByArea(shown, tile)
                             : shown.scaled(tile, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_RGB888);
    return {std::move(shown), PlaceOnBlack(small, place, tileBox)};
}

// The thumbnail is written even from damaged data; damage the reader met while sampling is
// reported as Damaged.
PictureData MakeThumbnail(const QString& source, const QString& target) {
    JpegReader reader(source);
    WriteJpeg(ThumbnailOf(reader), target);
    return reader.damaged() ? PictureData::Damaged : PictureData::Whole;
}

namespace {

// StorePicture's work. A picture decoded whole to be converted and kept at its
// own size is returned, else nothing.
std::optional<PictureToStore> Store(const QString& source, const QString& target, int sizeClass) {
    // Row 0 is unused: size class 0 keeps the picture's own size.
    static constexpr int kBoxes[5][2] = {{0, 0}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    if (sizeClass < 0 || sizeClass > 4)
        throw AppError(QStringLiteral("图片尺寸等级%1无效").arg(sizeClass));

    const bool bmp = IsBmpPath(source);
    const PhoneFormat phone = bmp ? PhoneFormat::None : PhoneFormatOf(source);
    // A BMP or a phone's HEIC, PNG or WebP is stored as a JPEG.
    const bool converted = bmp || phone != PhoneFormat::None;
    PictureToStore picture;
    std::unique_ptr<JpegReader> reader;
    int w, h;
    if (converted) {
        if (bmp)
            picture.rgb = LoadBmp(source);
        else
            picture = DecodePhonePictureToStore(source, phone);
        w = picture.size().width();
        h = picture.size().height();
    } else {
        reader = std::make_unique<JpegReader>(source);
        // A scaled copy loses the camera's Exif block, so it is stored upright.
        const QSize upright = UprightSize(*reader);
        w = upright.width();
        h = upright.height();
    }

    // A picture narrower than 4:3 fills the box's height, and a wider one fills its width. For
    // example, class 2 with 3000 x 4000 gives a=480*3000/4000=360, so 360 x 480. With class 0 the
    // result is exactly w x h, so the picture is never scaled.
    qint64 a = sizeClass == 0 ? w : kBoxes[sizeClass][0];
    qint64 b = sizeClass == 0 ? h : kBoxes[sizeClass][1];
    if (3 * qint64(w) < 4 * qint64(h))
        a = b * w / h;
    else
        b = a * h / w;

    // A picture that fits the box is kept at its own size. Converted pictures are encoded (HEIC
    // planes directly) and returned for the thumbnail; JPEGs are copied byte for byte.
    if (w <= a && h <= b) {
        if (converted) {
            if (picture.planes)
                WriteFileWhole(target, EncodeJpeg(*picture.planes, target), Durability::Cached);
            else
                WriteJpeg(picture.rgb, target);
            return picture;
        }
        // The copy keeps the camera's file as it is. Its header has been read,
        // so it is a JPEG; damage in its data shows when the thumbnail is made.
        CopyFileReplacing(source, target);
        return std::nullopt;
    }
    // Each side is at least 1. The picture is sampled from the JPEG as it decodes, from HEIC
    // planes, or from the decoded RGB.
    const int sa = int(qMax<qint64>(a, 1));
    const int sb = int(qMax<qint64>(b, 1));
    WriteJpeg(!converted       ? SampleUpright(*reader, sa, sb)
              : picture.planes ? SampleYCbCr420(*picture.planes, sa, sb)
                               : ScaleNearest(picture.rgb, sa, sb),
              target);
    return std::nullopt;
}

} // namespace

void StorePicture(const QString& source, const QString& target, int sizeClass) {
    Store(source, target, sizeClass);
}

// Class 0 always fits, so nothing is returned only when a JPEG was copied. Its thumbnail then
// comes from the copy, which also reports damage. Otherwise the thumbnail comes from the decoded
// picture in memory.
PictureData StorePictureAndThumbnail(const QString& source, const QString& stored,
                                     const QString& thumbnail) {
    const std::optional<PictureToStore> picture = Store(source, stored, 0);
    if (!picture)
        return MakeThumbnail(stored, thumbnail);
    // Sampled where the stored JPEG's decode would be: its own encoding is whole
    // and carries no orientation mark.
    if (!picture->planes) {
        WriteJpeg(ThumbnailFromPicture(picture->rgb), thumbnail);
    } else {
        const QSize size = picture->size();
        const ThumbnailPlace place = PlaceThumbnail(size.width(), size.height());
        WriteJpeg(PlaceOnBlack(SampleYCbCr420(*picture->planes, place.width, place.height), place),
                  thumbnail);
    }
    return PictureData::Whole;
}

namespace {

// Decided by extension alone, in any letter case.
bool NamedJpeg(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
}

PictureHeader JpegHeader(const JpegReader& reader) {
    return {UprightSize(reader), reader.takenDate()};
}

} // namespace

// BMPs and phone pictures are decoded at full size. A JPEG is decoded at a reduced scale chosen
// from its upright fit to the box, then turned upright. The second value returned is always the
// full upright size.
PreviewPicture LoadPicture(const QString& path, QSize box) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("bmp")) {
        QImage image = LoadBmp(path);
        const QSize size = image.size();
        return {std::move(image), size};
    }
    if (NamedJpeg(path)) {
        JpegReader reader(path);
        const QSize upright = UprightSize(reader);
        // The scale is chosen as shown and applied as stored.
        QSize fitted = FitToBox(upright, box.expandedTo(QSize(1, 1)));
        const int orientation = reader.orientation();
        if (Turned(orientation))
            fitted.transpose();
        reader.setScale(
            CoveringScale(reader.width(), reader.height(), fitted.width(), fitted.height()));
        return {Upright(DecodeJpeg(reader, path), orientation), upright};
    }
    if (const PhoneFormat phone = PhoneFormatOf(path); phone != PhoneFormat::None) {
        QImage image = DecodePhonePicture(path, phone);
        const QSize size = image.size();
        return {std::move(image), size};
    }
    UnknownExtension(path);
}

// Formats are tried in order: JPEG, phone formats, then BMP; any other extension throws. A BMP's
// size comes from Qt's header reading without decoding its pixels.
PictureHeader ReadPictureHeader(const QString& path) {
    if (NamedJpeg(path))
        return JpegHeader(JpegReader(path));
    if (const PhoneFormat phone = PhoneFormatOf(path); phone != PhoneFormat::None) {
        PhonePictureHeader header = ReadPhonePictureHeader(path, phone);
        return {header.size, std::move(header.taken)};
    }
    if (QFileInfo(path).suffix().toLower() != QLatin1String("bmp"))
        UnknownExtension(path);
    RefuseEmptyBmp(path);
    QImageReader reader(path, "BMP");
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        BmpFailure(path, reader);
    return {size, {}};
}

// A JPEG's damage is reported by its reader; for the other formats it is sniffed from the file.
ListedPicture ReadListedPicture(const QString& path) {
    if (NamedJpeg(path)) {
        const JpegReader reader(path);
        return {JpegHeader(reader), reader.notWhole()};
    }
    PictureHeader header = ReadPictureHeader(path);
    return {std::move(header), SniffedFileDamage(path, MediaKind::Picture)};
}

QSize ReadPictureSize(const QString& path) {
    return ReadPictureHeader(path).size;
}
