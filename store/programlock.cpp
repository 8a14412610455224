#include "store/programlock.h"

#include "store/library.h"

QString ProgramLock::PathIn(const QString& programDir) {
    return Library(programDir).programDir() + QStringLiteral("Zelvora.lock");
}

ProgramLock::ProgramLock(const QString& programDir) : file_(PathIn(programDir)) {
    // A window stays open for days: the lock is never old enough to be taken
    // from a running process, only from one that is gone.
    file_.setStaleLockTime(0);
    file_.tryLock(0);
}
