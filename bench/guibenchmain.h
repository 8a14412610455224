#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// The main of a benchmark that draws widgets: Qt's offscreen platform unless
// another is asked for, and an application object for the whole run.
inline int RunWidgetBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
