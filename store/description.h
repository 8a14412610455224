#pragma once

#include "store/safefile.h"

#include <QByteArray>
#include <QString>

// Description files hold GBK text with CR LF line breaks, nothing else.

// The most the picture editor lets a description grow to, in bytes of the file.
constexpr int kDescriptionBytes = 300;

// Every lone CR and lone LF becomes CR LF; a CR LF pair stays. The second byte of
// a two-byte character is stepped over with its first.
QByteArray NormaliseLineBreaks(const QByteArray& text);

// A description as a text box holds it, a "\n" ending each line, and back.
// Shown for reading, a byte that is no GBK character shows as the decoder shows
// it; kept for editing, it becomes a character of its own that turns back into
// the same byte (see FromGbkKeepingBytes).
enum class OddBytes { Shown, Kept };
QString DescriptionText(const QByteArray& bytes, OddBytes odd);
// The bytes of a text that was kept for editing, with CR LF line breaks.
QByteArray DescriptionBytes(const QString& text);

// Reads a whole description file; a missing file is an AppError.
QByteArray ReadDescription(const QString& path);
// The same for a file that is not the program's own: one longer than `maxBytes`
// is refused with an AppError, having read no more than that.
QByteArray ReadDescription(const QString& path, qint64 maxBytes);

// A description file with the bytes as held, written beside the old one and
// put in its place by commit(); a failure leaves the old file whole.
StagedFile StageDescription(const QString& path, const QByteArray& text);
