#pragma once

#include "store/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

class QImageReader;

// Why a picture or music file could not be read, in the words a family member
// understands: one plain sentence for each common cause, the decoding
// library's own text kept as a last line "详情：…" for whoever helps them.

enum class ReadCause {
    WrongKind,   // not a picture (a music file), or of another kind than its name says
    CutShort,    // ends before its own header says it does
    Damaged,     // of its kind and whole, but its data make no sense to the decoder
    Unsupported, // a variant of its kind the decoder does not handle
    Empty,       // 0 bytes
};

enum class MediaKind { Picture, Music };

// The cause's sentence, ending with its full stop.
QString CauseSentence(ReadCause cause, MediaKind kind);
// The sentence, then "\n详情：" and the library's text on one line; the sentence
// alone when there is no such text.
QString ReasonText(ReadCause cause, MediaKind kind, const QString& detail);

// A file that could not be read for one of the causes. text() is the whole
// message: `lead` (which names the file) followed by the reason; a list that
// names the file itself shows reason() alone.
class ReadError : public AppError {
public:
    ReadError(const QString& lead, ReadCause cause, MediaKind kind, const QString& detail = {});
    const QString& reason() const { return reason_; }

private:
    ReadError(const QString& lead, const QString& reason);
    QString reason_;
};

// How the picture readers' messages begin: "无法读取图片文件"<path>": ".
QString PictureReadLead(const QString& path);

// The formats the readers take, as their files begin.
enum class FileFormat { Jpeg, Bmp, Png, Heif, WebP, Mp3, Wav, Midi };

// Whether the bytes begin as a file of the format does. Bytes too few to tell
// count as such a beginning: they may be what is left of one.
bool BeginsAs(const QByteArray& head, FileFormat format);
// The music format a file's first bytes show, if any.
std::optional<FileFormat> MusicFormatOf(const QByteArray& head);
// The music format a name's extension gives the player to try (.mp3, .mid,
// .midi, .kar, .wav and the like), if any.
std::optional<FileFormat> MusicFormatNamed(const QString& path);

// Whether the path is a file of 0 bytes; the readers refuse such a file before
// any library sees it.
bool IsEmptyFile(const QString& path);

// Why a file its library refused as a `format` file cannot be read, from the
// file itself: empty; of the wrong kind when it does not begin as such a file;
// cut short when it ends before a length its header or one of its chunks gives
// (or, for a PNG, before its end chunk); otherwise `libraryCause`. A file that
// cannot be opened is taken as it is: the cause is `libraryCause`.
ReadCause FileCause(const QString& path, FileFormat format, ReadCause libraryCause);

// Throws for a picture Qt's reader gave up on: the reader's text alone when the
// file could not be opened, otherwise a ReadError with FileCause's cause and
// Qt's text as the detail (none where Qt knows no more than "Unknown error").
[[noreturn]] void ThrowQtReadFailure(const QString& path, const QImageReader& reader,
                                     FileFormat format, ReadCause libraryCause);

// The encoding a WAV file's format chunk gives (1 for plain PCM); none when the
// file has no such chunk in its first chunks.
std::optional<int> WavEncoding(const QString& path);

// Signs, read at a few places of a file that its reader opens, that the file is
// not whole: it ends before a length its header or one of its chunks gives (an
// MP3 also before the length its Xing, Info or VBRI frame gives). None when
// nothing is seen, and for a JPEG, whose reader tells (JpegReader::notWhole).
std::optional<ReadCause> FileDamage(const QString& path, FileFormat format);
// The picture format a file's first bytes show, if any.
std::optional<FileFormat> PictureFormatOf(const QByteArray& head);
// FileDamage for a picture or music file of the format its first bytes show.
std::optional<ReadCause> SniffedFileDamage(const QString& path, MediaKind kind);

// How many markers that no encoder writes into a JPEG's coded data stand in a
// stretch of them. Random bytes hold one every few hundred bytes.
int StrayJpegMarkers(QByteArrayView coded);
// Whether a JPEG's end marker stands anywhere from `from` on in the file open
// as `fd` of `size` bytes; read in blocks, the file's position left alone.
bool JpegEndMarkerFollows(int fd, qint64 from, qint64 size);
