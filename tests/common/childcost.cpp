/*
 * Runs an action in a forked child and measures what it costs while the parent watches. The child
 * writes its result, or the text of what it threw, as UTF-8 down a pipe. The parent reads the pipe
 * in 20 ms polls. Whenever a poll finds nothing, it checks the child's peak memory and the time
 * passed against the bounds and kills the child once it has gone past one. After reaping, wait4's
 * usage gives CPU seconds and peak memory.
 */
#include "common/childcost.h"

#include "store/error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Loops because write may take fewer bytes than asked; on an error or zero it stops, leaving the
// report short.
void WriteAllTo(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// The child's peak resident memory so far, from the kernel's own count.
long PeakMegabytes(pid_t pid) {
    // VmHWM is given in kB, hence / 1024; an unreadable file or a missing line counts as 0, which
    // never trips the memory bound.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return 0;
}

} // namespace

ChildCost RunInChild(const std::function<QString()>& action, ChildBounds bounds) {
    // Only the forking thread goes on in the child: Qt's shared pool, which
    // scales and converts large pictures, would wait there for ever for workers
    // it left behind. Its workers end here first.
    QThreadPool::globalInstance()->waitForDone();
    int ends[2];
    if (::pipe(ends) != 0)
        return {{}, 0, 0, QStringLiteral("no pipe")};
    // Only this thread exists in the child after fork, which is why the pool was drained first.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        QByteArray report;
        try {
            report = action().toUtf8();
        } catch (const AppError& e) {
            report = e.text().toUtf8();
        } catch (const std::exception& e) {
            report = QByteArray("exception: ") + e.what();
        }
        // The report goes out in full before _exit, which ends the child without running inherited
        // destructors or atexit handlers.
        WriteAllTo(ends[1], report);
        ::_exit(0);
    }
    ::close(ends[1]);
    ChildCost cost;
    QByteArray report;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd watched{ends[0], POLLIN, 0};
        // Data, or end of file once the child's end closes, wakes poll; a read of 0 then ends the
        // loop. The bounds are checked only after 20 ms with nothing to read.
        if (::poll(&watched, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            report.append(buffer, n);
            continue;
        }
        // Memory is checked first, so a child over both bounds is reported as over memory.
        if (PeakMegabytes(child) > bounds.megabytes)
            cost.stopped = QStringLiteral("over %1 MB").arg(bounds.megabytes);
        else if (clock.elapsed() > bounds.milliseconds)
            cost.stopped = QStringLiteral("over %1 ms").arg(bounds.milliseconds);
        if (!cost.stopped.isEmpty()) {
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    cost.report = QString::fromUtf8(report);
    // Seconds and microseconds are summed apart: 1 s 600000 µs user plus 500000 µs system gives 1
    // + 1.1 = 2.1.
    cost.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.megabytes = usage.ru_maxrss / 1024;
    // A bound that was hit keeps its own reason; otherwise a nonzero exit or a death by signal is
    // reported.
    if (cost.stopped.isEmpty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        cost.stopped = QStringLiteral("the child process died");
    return cost;
}

QString ReportWithinStepBounds(const std::function<void()>& action, const char* what) {
    // Runs with the default bounds of 3072 MB and 30 s. The action's own result is dropped, so the
    // report is empty unless the child caught an exception and sent its text.
    const ChildCost cost = RunInChild([&] {
        action();
        return QString();
    });
    EXPECT_TRUE(cost.stopped.isEmpty()) << what << ": " << cost.stopped.toStdString();
    EXPECT_LT(cost.seconds, 2.0) << what;
    EXPECT_LT(cost.megabytes, 1024) << what;
    return cost.report;
}
