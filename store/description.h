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

// The largest description file that is read: more than ten times what the
// editor lets one grow to. A longer file is no description of ours.
constexpr qint64 kLargestDescriptionFile = 4096;

// Reads a description file. A missing file, and one longer than `maxBytes`
// (refused having read no more than that), are an AppError.
QByteArray ReadDescription(const QString& path, qint64 maxBytes = kLargestDescriptionFile);

// A description file with the bytes as held, written beside the old one and
// put in its place by commit(); a failure leaves the old file whole.
StagedFile StageDescription(const QString& path, const QByteArray& text);
