/*
 * Measures each library track's playing time once and keeps it by file name, failures included;
 * of() asks the library for the path, runs the injected measure and stores either milliseconds or
 * a reason, tip() shapes that for display, and forgetUnknown() lets the failed entries be measured
 * again.
 */
#include "musiceditor/tracklengths.h"

#include "media/readproblem.h"
#include "store/error.h"

#include <QFileInfo>
#include <algorithm>

TrackLengths::TrackLengths(Library library, Measure measure)
    : library_(std::move(library)), measure_(std::move(measure)) {}

TrackLengths::Length TrackLengths::of(const QByteArray& fileName) {
    const auto known = lengths_.constFind(fileName);
    if (known != lengths_.constEnd())
        return *known;
    Length length;
    QString path;
    try {
        path = library_.musicFilePath(fileName);
    } catch (const AppError&) {
        // A name the library rejects leaves the path empty, so the measure is never run and only
        // this reason is kept.
        length.problem = InvalidFileNameReason();
    }
    if (!path.isEmpty()) {
        try {
            length.ms = measure_(path);
            // A measure of 0 or less counts as unknown and gets a reason of its own.
            if (length.ms <= 0)
                length.problem = QStringLiteral("播放器无法得知这首曲目的时长。");
        } catch (const AppError& e) {
            length.problem = UnplayableReason(path, e);
        }
    }
    return *lengths_.insert(fileName, length);
}

QString TrackLengths::tip(const QByteArray& fileName) {
    const Length length = of(fileName);
    if (length.ms > 0)
        return QStringLiteral("时长：") + LengthText(length.ms);
    return QStringLiteral("时长：不详\n") + length.problem;
}

void TrackLengths::forgetUnknown() {
    lengths_.removeIf([](const auto& entry) { return entry.value().ms <= 0; });
}

QString LengthText(qint64 ms) {
    if (ms <= 0)
        return {};
    // Rounded to the nearest second and at least 1: 204600 ms gives 205 s, "3:25"; 300 ms gives 0,
    // which is raised to 1, "0:01".
    const qint64 seconds = std::max<qint64>(1, (ms + 500) / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString UnplayableReason(const QString& path, const AppError& error) {
    if (!QFileInfo::exists(path))
        return QStringLiteral("找不到音乐文件。");
    if (const auto* read = dynamic_cast<const ReadError*>(&error))
        return read->reason();
    // The player's words begin with the file's path in quotes; what follows
    // them is the cause.
    const QString text = error.text();
    // The quote that closes the path is followed by a full-width colon, and mid(quoted + 2) skips
    // both; without them the whole text is shown.
    const qsizetype quoted = text.indexOf(QStringLiteral("\"："));
    return QStringLiteral("音乐文件无法打开。\n详情：") +
           (quoted >= 0 ? text.mid(quoted + 2) : text);
}

QString InvalidFileNameReason() {
    return QStringLiteral("目录中这首曲目的文件名无效，找不到它的音乐文件。");
}
