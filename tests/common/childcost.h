#pragma once

#include <QString>
#include <functional>

// What an action costs, measured in a child process of its own: the CPU time of
// all its threads and its peak resident memory. The parent watches the child and
// stops it once it goes past a bound, so a fault shows as a figure over the
// limit instead of a machine out of memory or a test that never ends.
struct ChildCost {
    QString report;     // what the action returned, or the text of the AppError it threw
    double seconds = 0; // user and system time
    long megabytes = 0; // peak resident memory
    QString stopped;    // why the child did not end by itself; empty when it did
};

struct ChildBounds {
    long megabytes = 3072;
    int milliseconds = 30000;
};

// The action must not expect anything of the test framework in the child; what
// it finds is returned as its report.
ChildCost RunInChild(const std::function<QString()>& action, ChildBounds bounds = {});

// The action run in a child that must end by itself within what one step of the
// program may cost on a hostile file: two seconds of CPU and a gigabyte. A cost
// past them fails the calling test, naming `what`. Returns the child's report:
// the text of the AppError it threw, or nothing.
QString ReportWithinStepBounds(const std::function<void()>& action, const char* what);
