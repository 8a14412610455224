#pragma once

#include "media/musicplayer.h"
#include "store/error.h"

#include <QMap>
#include <QStringList>

// A player whose position and length the test sets, for ticks at exact moments.
class ScriptedPlayer : public MusicPlayer {
public:
    QStringList opened;
    int closes = 0;
    qint64 pos = 0, len = 1000;
    QString failOn;

    void open(const QString& path) override {
        if (path == failOn)
            throw AppError(QStringLiteral("无法打开音乐文件\"%1\"：no such file").arg(path));
        opened << path;
    }
    void play() override { pos = 0; }
    void close() override { ++closes; }
    qint64 position() const override { return pos; }
    qint64 length() const override { return len; }
    // Every file measured, in order; a file named in `lengths` has that length.
    QStringList measured;
    QMap<QString, qint64> lengths;
    qint64 lengthOf(const QString& path) override {
        measured << path;
        if (path == failOn)
            throw AppError(QStringLiteral("无法打开音乐文件\"%1\"：no such file").arg(path));
        return lengths.value(path, len);
    }
};
