#pragma once
// The main function of a benchmark program that makes editor widgets: a
// widget needs a widget application (offscreen is enough).

#include <QApplication>
#include <QByteArray>
#include <benchmark/benchmark.h>

inline int RunWidgetBenchmarks(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#define KESTO_WIDGET_BENCHMARK_MAIN()                                                              \
    int main(int argc, char** argv) {                                                              \
        return RunWidgetBenchmarks(argc, argv);                                                    \
    }
