#pragma once

#include <QLockFile>
#include <QString>

// One running Zelvora per program folder: two windows on one library would each
// save over what the other saved. The lock is a file in the program folder that
// names the process holding it; the lock of a process that is no longer running
// (killed, or the machine restarted) is taken over.
class ProgramLock {
public:
    explicit ProgramLock(const QString& programDir);
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    // Whether this process now holds the program folder.
    bool held() const { return file_.isLocked(); }
    // Whether another running Zelvora holds it. When the lock cannot be taken
    // for any other reason (a folder that cannot be written), neither holds it.
    bool heldElsewhere() const { return file_.error() == QLockFile::LockFailedError; }

    static QString PathIn(const QString& programDir);

private:
    QLockFile file_;
};
