/*
 * Passes URLs and programs to Qt's desktop services and to QProcess, returning Qt's own success
 * flag.
 */
#include "toolkit/opener.h"

#include <QDesktopServices>
#include <QProcess>

bool DesktopOpener::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopOpener::startProgram(const QString& program, const QStringList& arguments,
                                 const QString& workingDirectory) {
    return QProcess::startDetached(program, arguments, workingDirectory);
}
