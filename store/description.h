#pragma once

#include "store/safefile.h"

#include <QByteArray>
#include <QString>

// Description files hold GBK text with CR LF line breaks, nothing else.

// Every lone CR and lone LF becomes CR LF; a CR LF pair stays. The second byte of
// a two-byte character is stepped over with its first.
QByteArray NormaliseLineBreaks(const QByteArray& text);

// Reads a whole description file; a missing file is an AppError.
QByteArray ReadDescription(const QString& path);

// A description file with the bytes as held, written beside the old one and
// put in its place by commit(); a failure leaves the old file whole.
StagedFile StageDescription(const QString& path, const QByteArray& text);
