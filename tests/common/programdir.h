#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test, removed afterwards.
class ProgramDir {
public:
    ProgramDir() = default;
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir dir_;
};

// Whole-file helpers for checking what the program wrote.
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// Copies a folder's files and folders into `to`, made when missing; both end
// with a separator.
void CopyTree(const QString& from, const QString& to);
