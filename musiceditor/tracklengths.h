#pragma once

#include "store/library.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

class AppError;

// How long each track of the library plays, as the player finds it: measured
// the first time it is asked for, then kept by the item's library file name,
// wherever its row moves. Opening a library measures nothing.
class TrackLengths {
public:
    // The player's length of a file in milliseconds, 0 when it cannot tell;
    // throws AppError when it cannot open the file.
    using Measure = std::function<qint64(const QString& path)>;

    TrackLengths(Library library, Measure measure);

    struct Length {
        qint64 ms = 0;   // 0: not known
        QString problem; // why not, in words that name no file
    };
    Length of(const QByteArray& fileName);
    // "时长：3:25", or "时长：不详" with the reason on the lines after it.
    QString tip(const QByteArray& fileName);

    // Lengths that could not be found are measured again when next asked for:
    // the file may be there now.
    void forgetUnknown();
    void clear() { lengths_.clear(); }

private:
    Library library_;
    Measure measure_;
    QHash<QByteArray, Length> lengths_;
};

// Minutes and seconds, "3:25", rounded to the second; a sound shorter than a
// second shows "0:01"; no sound at all, nothing.
QString LengthText(qint64 ms);

// Why the player could not open a library file at `path`, in words that name no
// file: it is missing, the reader's reason, or the player's own words.
QString UnplayableReason(const QString& path, const AppError& error);
// A name in MusicInfo that is no file name of the library.
QString InvalidFileNameReason();
