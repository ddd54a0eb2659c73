#pragma once
// The start-up that benchmark programs share, as the test programs share
// tests/gui_app_env.h: the application object (fonts, images, painting and
// widgets need one), the engine's units a benchmark runs with, fonts loaded
// from their files, and the main function.
//
//   KESTO_BENCHMARK_MAIN(QGuiApplication)   main with the application object
//   KESTO_WIDGET_BENCHMARK_MAIN()           the same for widgets (QApplication,
//                                           which the program includes)
//   KESTO_PROGRAM_HEAP_WIDGET_BENCHMARK_MAIN() the same with the program's heap
//                                           setting (KeepFreedHeapForReuse)
//   RunBenchmarksWith<App>(argc, argv, run) main that sets up around the run
//   EnsureApplication()                     for BENCHMARK_MAIN() programs whose
//                                           fixtures make it when first needed
//   StartedUnits units{{VerboraDocumentStartup, VerboraDocumentShutdown}, ...};
//   static const ProgramUnits units{VerboraDocumentStartup, ...};
//
// The units are named where they are started, by their own start-up and
// shut-down functions, so that this header needs none of the libraries and a
// program links only those it uses.
#include "platform/heap.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <vector>

// A function kept apart for callgrind's --toggle-collect: never inlined and
// never folded into another function of the same code (GCC's identical code
// folding would count two sizes' steps under one name).
#if defined(__clang__)
#define KESTO_BENCH_KEPT_APART [[gnu::noinline]]
#else
#define KESTO_BENCH_KEPT_APART [[gnu::noipa]]
#endif

namespace verbora::bench {

// Benchmarks draw offscreen unless QT_QPA_PLATFORM names another platform
// (xcb, to watch one run).
inline void ChooseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The application object of a program whose fixtures make it when they
// first need it (a BENCHMARK_MAIN() program): made once, under the
// program's own name, and kept to the end of the program, so that what the
// fixtures keep in statics made after it is gone before it.
template <class App = QGuiApplication> void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    ChooseOffscreenPlatform();
    // Qt keeps the count and the list for the application's life; the name
    // is the one the program was started under (glibc's, as main gets it).
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    static App app(argc, argv);
}

// What fixtures keep for the rest of the program (documents in statics)
// is freed by the main function once the benchmarks are done, while the
// application object and the engine's own statics are still there: a
// static destructor would free it only after the statics made later than
// its own holder, which it still uses. `free` runs then, the last one
// given first.
inline std::vector<std::function<void()>>& FreedAfterRunList() {
    static std::vector<std::function<void()>> list;
    return list;
}
inline void FreeAfterRun(std::function<void()> free) {
    FreedAfterRunList().push_back(std::move(free));
}
inline void FreeWhatRunsKept() {
    auto& list = FreedAfterRunList();
    while (!list.empty()) {
        const std::function<void()> free = std::move(list.back());
        list.pop_back();
        free();
    }
}

// The body of a benchmark program's main: the benchmarks named on the
// command line, run by `run`, which may set up what all of them share
// around them.
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& run = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (run)
        run();
    else
        benchmark::RunSpecifiedBenchmarks();
    FreeWhatRunsKept();
    benchmark::Shutdown();
    return 0;
}

// The same with the application object made first and kept until the
// benchmarks are done. Qt is given the program's name only, so that it
// takes none of the benchmark options.
template <class App>
int RunBenchmarksWith(int argc, char** argv, const std::function<void()>& run = {}) {
    ChooseOffscreenPlatform();
    int qtArgc = 1;
    App app(qtArgc, argv);
    return RunBenchmarks(argc, argv, run);
}

#define KESTO_BENCHMARK_MAIN(App)                                                                  \
    int main(int argc, char** argv) {                                                              \
        return ::verbora::bench::RunBenchmarksWith<App>(argc, argv);                               \
    }
#define KESTO_WIDGET_BENCHMARK_MAIN() KESTO_BENCHMARK_MAIN(QApplication)
// The same with the heap set up as the program's main sets it up (freed
// memory kept for reuse, platform/heap.h), for benchmarks of steps whose
// time depends on whether memory freed before is still at hand: without
// it, what glibc handed back between two sizes is faulted in again by the
// larger one only. The program must link kesto_platform.
#define KESTO_PROGRAM_HEAP_WIDGET_BENCHMARK_MAIN()                                                 \
    int main(int argc, char** argv) {                                                              \
        ::kesto::platform::KeepFreedHeapForReuse();                                                \
        return ::verbora::bench::RunBenchmarksWith<QApplication>(argc, argv);                      \
    }

// One unit of the engine, by its start-up and shut-down functions.
struct Unit {
    void (*Startup)();
    void (*Shutdown)();
};

// The units a benchmark or fixture runs with: started in the order given
// for as long as this object lives, shut down in the reverse order. Start-ups
// are counted, so a unit that is up already stays up.
class StartedUnits {
public:
    StartedUnits(std::initializer_list<Unit> units) : FUnits(units) {
        for (const Unit& unit : FUnits)
            unit.Startup();
    }
    ~StartedUnits() {
        for (auto it = FUnits.rbegin(); it != FUnits.rend(); ++it)
            it->Shutdown();
    }
    StartedUnits(const StartedUnits&) = delete;
    StartedUnits& operator=(const StartedUnits&) = delete;

private:
    std::vector<Unit> FUnits;
};

// Units started for the rest of the program, for benchmarks that keep
// documents in statics: held in a static itself, it starts them (in the
// order given) on its first pass and never shuts them down, because a
// shut-down in the static destructors, after the exit handlers, would free
// what those documents still use.
class ProgramUnits {
public:
    ProgramUnits(std::initializer_list<void (*)()> startups) {
        for (void (*startup)() : startups)
            startup();
    }
};

// The family name of a font loaded from its file under the system's font
// folder ("truetype/dejavu/DejaVuSans.ttf"), so that a figure does not
// depend on what fontconfig picks for a name; empty when the file is
// missing. Needs the application object.
inline QString FontFamilyFromFile(const char* relative) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/") +
                                                     QString::fromUtf8(relative));
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

} // namespace verbora::bench
