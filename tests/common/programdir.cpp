/*
 * Whole-file read and write helpers that throw std::runtime_error naming the path when they fail,
 * and a recursive folder copy built on them.
 */
#include "common/programdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <stdexcept>

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write throws just as a failed open does, so a partial copy is never reported as
    // done.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The part of the path below `from` is kept: with from "a/" and to "b/", "a/x/y.txt"
        // becomes "b/x/y.txt", which is why both must end with a separator.
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            WriteAll(target, ReadAll(path));
    }
}
