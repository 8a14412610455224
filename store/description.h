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

// Reads a whole description file; a missing file is an AppError.
QByteArray ReadDescription(const QString& path);
// The same for a file that is not the program's own: one longer than `maxBytes`
// is refused with an AppError, having read no more than that.
QByteArray ReadDescription(const QString& path, qint64 maxBytes);

// A description file with the bytes as held, written beside the old one and
// put in its place by commit(); a failure leaves the old file whole.
StagedFile StageDescription(const QString& path, const QByteArray& text);
