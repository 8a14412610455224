#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What the program hands to the desktop: a file or folder to open with the
// application the desktop chooses, a program to start on its own. The window
// gets the real one; tests record what was asked.
class Opener {
public:
    virtual ~Opener() = default;
    // false when the desktop has nothing to open it with
    virtual bool openUrl(const QUrl& url) = 0;
    // Started apart from the program, in `workingDirectory`, and left running
    // when the program ends; false when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory) = 0;
};

class DesktopOpener : public Opener {
public:
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory) override;
};
