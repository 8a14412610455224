#include "media/readproblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

// A file's first bytes enough to tell every format apart.
constexpr int kHeadBytes = 16;
// Chunk walks give up after this many chunks and take the file as whole: a real
// PNG has a few hundred, a HEIF a handful, a MIDI file a few dozen tracks.
constexpr int kMostChunks = 100'000;

quint32 Be32(const QByteArray& b, int at) {
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) |
           (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

quint32 Le32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) |
           (quint32(uchar(b[at + 2])) << 16) | (quint32(uchar(b[at + 3])) << 24);
}

// Whether the bytes agree with the pattern as far as both go; '?' stands for
// any byte.
bool Agrees(const QByteArray& head, const char* pattern, int length) {
    for (int i = 0; i < length && i < head.size(); ++i)
        if (pattern[i] != '?' && head[i] != pattern[i])
            return false;
    return true;
}

bool AgreesWithAny(const QByteArray& head, std::initializer_list<const char*> patterns) {
    for (const char* p : patterns)
        if (Agrees(head, p, int(qstrlen(p))))
            return true;
    return false;
}

// A file read at chosen places.
class Reading {
public:
    explicit Reading(QFile& file) : file_(file), size_(file.size()) {}
    qint64 size() const { return size_; }
    // Up to n bytes from pos; fewer where the file ends.
    QByteArray at(qint64 pos, int n) {
        if (pos >= size_ || !file_.seek(pos))
            return {};
        return file_.read(n);
    }

private:
    QFile& file_;
    qint64 size_;
};

// A RIFF file (WAV, WebP) declares its length after its first four bytes.
bool RiffEndsEarly(Reading& r) {
    const QByteArray h = r.at(0, 12);
    return h.size() < 12 || qint64(Le32(h, 4)) + 8 > r.size();
}

// The file header gives the whole file's length and where the pixels begin.
bool BmpEndsEarly(Reading& r) {
    const QByteArray h = r.at(0, 18);
    return h.size() < 18 || qint64(Le32(h, 2)) > r.size() || qint64(Le32(h, 10)) > r.size();
}

// Chunks of a length, a type and a checksum, up to the end chunk.
bool PngEndsEarly(Reading& r) {
    qint64 pos = 8;
    for (int i = 0; i < kMostChunks; ++i) {
        const QByteArray c = r.at(pos, 8);
        if (c.size() < 8)
            return true;
        const quint32 length = Be32(c, 0);
        if (length > 0x7FFFFFFFu)
            return false; // not a length a PNG may hold: damaged, not cut
        pos += 12 + qint64(length);
        if (pos > r.size())
            return true;
        if (c.mid(4, 4) == "IEND")
            return false;
    }
    return false;
}

// Boxes that give their own length: 32 bits, or 1 and then 64 bits, or 0 for
// a box that runs to the end of the file.
bool HeifEndsEarly(Reading& r) {
    qint64 pos = 0;
    for (int i = 0; i < kMostChunks && pos < r.size(); ++i) {
        const QByteArray b = r.at(pos, 16);
        if (b.size() < 8)
            return true;
        qint64 length = Be32(b, 0);
        if (length == 1) {
            if (b.size() < 16)
                return true;
            length = (qint64(Be32(b, 8)) << 32) | Be32(b, 12);
        }
        if (length == 0)
            return false;
        if (length < 8)
            return false; // damaged, not cut
        pos += length;
        if (pos > r.size())
            return true;
    }
    return false;
}

// The header chunk gives the number of tracks; each chunk gives its length.
bool MidiEndsEarly(Reading& r) {
    const QByteArray h = r.at(0, 14);
    if (h.size() < 14)
        return true;
    const int tracks = (uchar(h[10]) << 8) | uchar(h[11]);
    qint64 pos = 8 + qint64(Be32(h, 4));
    for (int i = 0; i < tracks; ++i) {
        const QByteArray c = r.at(pos, 8);
        if (c.size() < 8)
            return true;
        pos += 8 + qint64(Be32(c, 4));
        if (pos > r.size())
            return true;
    }
    return false;
}

// An ID3v2 tag gives its length in four bytes of seven bits each; the sound
// follows it. None when the header is no tag's, or its length no tag length.
std::optional<qint64> Id3TagLength(const QByteArray& h) {
    if (!h.startsWith("ID3") || h.size() < 10)
        return std::nullopt;
    qint64 length = 10;
    for (int i = 6; i < 10; ++i) {
        if (uchar(h[i]) & 0x80)
            return std::nullopt;
        length += qint64(uchar(h[i])) << (7 * (9 - i));
    }
    if (uchar(h[5]) & 0x10)
        length += 10; // a footer repeats the header
    return length;
}

// Frames without a tag give no length of the file; a length that is no tag
// length is damage, not a cut.
bool Mp3EndsEarly(Reading& r) {
    const QByteArray h = r.at(0, 10);
    if (!h.startsWith("ID3"))
        return false;
    if (h.size() < 10)
        return true;
    const std::optional<qint64> tag = Id3TagLength(h);
    return tag && *tag > r.size();
}

// The sound of an MP3 gives its own length where its first frame is a Xing or
// Info frame (what LAME writes, also for a constant rate) or a VBRI frame, in
// bytes from that frame to the last. An ID3v1 tag may follow the sound.
std::optional<qint64> Mp3DeclaredBytes(Reading& r, qint64 start) {
    const QByteArray f = r.at(start, 64);
    if (f.size() < 4 || uchar(f[0]) != 0xFF || (uchar(f[1]) & 0xE0) != 0xE0)
        return std::nullopt;
    const bool mpeg1 = (uchar(f[1]) & 0x18) == 0x18;
    const bool mono = (uchar(f[3]) & 0xC0) == 0xC0;
    const int side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const QByteArray tag = f.mid(4 + side, 16);
    if (tag.startsWith("Xing") || tag.startsWith("Info")) {
        if (tag.size() < 16)
            return std::nullopt;
        const quint32 flags = Be32(tag, 4);
        if (!(flags & 2))
            return std::nullopt;
        return Be32(tag, (flags & 1) ? 12 : 8);
    }
    const QByteArray vbri = f.mid(36, 14);
    if (vbri.size() == 14 && vbri.startsWith("VBRI"))
        return Be32(vbri, 10);
    return std::nullopt;
}

// Where the sound begins, after an ID3v2 tag and the zeros that may pad it.
qint64 Mp3SoundStart(Reading& r) {
    const qint64 length = Id3TagLength(r.at(0, 10)).value_or(0);
    const QByteArray after = r.at(length, 4096);
    qint64 skip = 0;
    while (skip < after.size() && after[skip] == '\0')
        ++skip;
    return length + skip;
}

bool Mp3SoundEndsEarly(Reading& r) {
    const qint64 start = Mp3SoundStart(r);
    const std::optional<qint64> declared = Mp3DeclaredBytes(r, start);
    if (!declared)
        return false;
    qint64 sound = r.size() - start;
    if (r.at(r.size() - 128, 3) == "TAG")
        sound -= 128;
    // Encoders count the frames a little differently; a file cut short lacks far more.
    return sound < *declared - std::max<qint64>(8192, *declared / 50);
}

bool EndsEarly(Reading& r, FileFormat format) {
    switch (format) {
    case FileFormat::Bmp:
        return BmpEndsEarly(r);
    case FileFormat::Png:
        return PngEndsEarly(r);
    case FileFormat::Heif:
        return HeifEndsEarly(r);
    case FileFormat::WebP:
    case FileFormat::Wav:
        return RiffEndsEarly(r);
    case FileFormat::Midi:
        return MidiEndsEarly(r);
    case FileFormat::Mp3:
        return Mp3EndsEarly(r);
    case FileFormat::Jpeg:
        break; // the JPEG reader notes when its data ran out
    }
    return false;
}

} // namespace

QString CauseSentence(ReadCause cause, MediaKind kind) {
    const bool picture = kind == MediaKind::Picture;
    switch (cause) {
    case ReadCause::WrongKind:
        return picture ? QStringLiteral("这个文件不是图片，或者它的内容与扩展名不符。")
                       : QStringLiteral("这个文件不是音乐文件，或者它的内容与扩展名不符。");
    case ReadCause::CutShort:
        return QStringLiteral("文件不完整，可能没有复制或下载完。");
    case ReadCause::Damaged:
        return QStringLiteral("文件内容已经损坏。");
    case ReadCause::Unsupported:
        return picture ? QStringLiteral("这种图片格式本程序不支持。")
                       : QStringLiteral("这种音乐格式本程序不支持。");
    case ReadCause::Empty:
        return QStringLiteral("这是一个空文件（0 字节）。");
    }
    return {};
}

QString ReasonText(ReadCause cause, MediaKind kind, const QString& detail) {
    const QString line = detail.simplified();
    const QString sentence = CauseSentence(cause, kind);
    return line.isEmpty() ? sentence : sentence + QStringLiteral("\n详情：") + line;
}

ReadError::ReadError(const QString& lead, ReadCause cause, MediaKind kind, const QString& detail)
    : ReadError(lead, ReasonText(cause, kind, detail)) {}

ReadError::ReadError(const QString& lead, const QString& reason)
    : AppError(lead + reason), reason_(reason) {}

QString PictureReadLead(const QString& path) {
    return QStringLiteral("无法读取图片文件\"%1\": ").arg(QDir::toNativeSeparators(path));
}

bool BeginsAs(const QByteArray& head, FileFormat format) {
    switch (format) {
    case FileFormat::Jpeg:
        return Agrees(head, "\xFF\xD8\xFF", 3);
    case FileFormat::Bmp:
        return Agrees(head, "BM", 2);
    case FileFormat::Png:
        return Agrees(head, "\x89PNG\r\n\x1A\n", 8);
    case FileFormat::Heif:
        // The file-type box and a brand of the HEIF family (AVIF is one).
        return AgreesWithAny(head, {"????ftypheic", "????ftypheix", "????ftypheim", "????ftypheis",
                                    "????ftyphevc", "????ftyphevx", "????ftypmif1", "????ftypmsf1",
                                    "????ftypavif", "????ftypavis"});
    case FileFormat::WebP:
        return Agrees(head, "RIFF????WEBP", 12);
    case FileFormat::Wav:
        return Agrees(head, "RIFF????WAVE", 12);
    case FileFormat::Midi:
        return Agrees(head, "MThd", 4);
    case FileFormat::Mp3:
        // A tag, or straight away the sync bits of an MPEG audio frame.
        return Agrees(head, "ID3", 3) || (!head.isEmpty() && uchar(head[0]) == 0xFF &&
                                          (head.size() < 2 || (uchar(head[1]) & 0xE0) == 0xE0));
    }
    return false;
}

std::optional<FileFormat> MusicFormatOf(const QByteArray& head) {
    if (head.isEmpty())
        return std::nullopt;
    for (FileFormat f : {FileFormat::Mp3, FileFormat::Wav, FileFormat::Midi})
        if (BeginsAs(head, f))
            return f;
    return std::nullopt;
}

std::optional<FileFormat> MusicFormatNamed(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const char* e : {"mp3", "mpg", "mpeg", "mad"})
        if (extension == QLatin1String(e))
            return FileFormat::Mp3;
    for (const char* e : {"mid", "midi", "kar"})
        if (extension == QLatin1String(e))
            return FileFormat::Midi;
    if (extension == QLatin1String("wav"))
        return FileFormat::Wav;
    return std::nullopt;
}

bool IsEmptyFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() == 0;
}

ReadCause FileCause(const QString& path, FileFormat format, ReadCause libraryCause) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return libraryCause;
    Reading reading(file);
    if (reading.size() == 0)
        return ReadCause::Empty;
    if (!BeginsAs(reading.at(0, kHeadBytes), format))
        return ReadCause::WrongKind;
    if (EndsEarly(reading, format))
        return ReadCause::CutShort;
    return libraryCause;
}

void ThrowQtReadFailure(const QString& path, const QImageReader& reader, FileFormat format,
                        ReadCause libraryCause) {
    const QImageReader::ImageReaderError error = reader.error();
    if (error == QImageReader::FileNotFoundError || error == QImageReader::DeviceError)
        throw AppError(PictureReadLead(path) + reader.errorString());
    throw ReadError(PictureReadLead(path), FileCause(path, format, libraryCause),
                    MediaKind::Picture,
                    error == QImageReader::UnknownError ? QString() : reader.errorString());
}

std::optional<int> WavEncoding(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Reading r(file);
    qint64 pos = 12;
    for (int i = 0; i < 64; ++i) {
        const QByteArray c = r.at(pos, 10);
        if (c.size() < 8)
            return std::nullopt;
        if (c.startsWith("fmt ")) {
            if (c.size() < 10)
                return std::nullopt;
            return uchar(c[8]) | (uchar(c[9]) << 8);
        }
        const quint32 length = Le32(c, 4);
        pos += 8 + qint64(length) + (length & 1); // chunks are padded to even lengths
    }
    return std::nullopt;
}

std::optional<ReadCause> FileDamage(const QString& path, FileFormat format) {
    if (format == FileFormat::Jpeg)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    Reading r(file);
    if (EndsEarly(r, format) || (format == FileFormat::Mp3 && Mp3SoundEndsEarly(r)))
        return ReadCause::CutShort;
    return std::nullopt;
}

std::optional<FileFormat> PictureFormatOf(const QByteArray& head) {
    if (head.isEmpty())
        return std::nullopt;
    for (FileFormat f :
         {FileFormat::Jpeg, FileFormat::Png, FileFormat::Heif, FileFormat::WebP, FileFormat::Bmp})
        if (BeginsAs(head, f))
            return f;
    return std::nullopt;
}

std::optional<ReadCause> SniffedFileDamage(const QString& path, MediaKind kind) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kHeadBytes);
    file.close();
    const std::optional<FileFormat> format =
        kind == MediaKind::Picture ? PictureFormatOf(head) : MusicFormatOf(head);
    return format ? FileDamage(path, *format) : std::nullopt;
}

namespace {

// JPEG markers: FF and a code. Coded data hold FF only as FF 00, a restart
// marker or the fill before a marker; between the scans of a progressive
// picture come tables and scan headers, and at the end the end marker.
bool ValidInCodedData(uchar code) {
    return code == 0x00 || code == 0xFF || (code >= 0xD0 && code <= 0xD7) || code == 0xD9 ||
           code == 0xC4 || code == 0xCC || code == 0xDA || code == 0xDB || code == 0xDD ||
           code == 0xFE;
}

} // namespace

int StrayJpegMarkers(QByteArrayView coded) {
    int stray = 0;
    const char* end = coded.data() + coded.size();
    for (const char* p = coded.data(); p + 1 < end;) {
        const auto* ff = static_cast<const char*>(std::memchr(p, 0xFF, size_t(end - p - 1)));
        if (!ff)
            break;
        if (!ValidInCodedData(uchar(ff[1])))
            ++stray;
        p = ff + 1;
    }
    return stray;
}

bool JpegEndMarkerFollows(int fd, qint64 from, qint64 size) {
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block(kBlock, Qt::Uninitialized);
    for (qint64 pos = from; pos < size; pos += kBlock - 1) {
        ssize_t n;
        do
            n = ::pread(fd, block.data(), size_t(kBlock), pos);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        if (QByteArrayView(block.constData(), n).contains("\xFF\xD9"))
            return true;
    }
    return false;
}
