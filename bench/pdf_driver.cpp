// The whole program path from a file to a PDF, as one process: opens FILE
// as the main window's File > Open does, into an editor with the window's
// settings, and writes it as "Als PDF speichern" does (the export's copy
// laid out, every page painted through the program's PDF exporter, each at
// its own size), only without opening a viewer. Prints the page count, the
// milliseconds of opening, of the export's layout, of painting and of the
// PDF write, the total, pages per second and the peak resident memory. An
// error is printed and ends the program with exit code 1. With --qpdfwriter
// the export's pages are painted on Qt's PDF writer instead: the baseline
// to compare with. With --memory it prints after each stage where the
// memory goes (bench/memory_census.h); in a build with the address
// sanitizer also the heap's largest owners by allocation stack, after
// formatting and painting. The opened document is spell-checked as the main
// window checks it with live spelling on (its default), while File > Open
// lays it out; --no-spelling leaves that out, for comparing with figures
// taken without it.
//
//   pdf_driver [--qpdfwriter] [--memory] [--no-spelling] FILE OUT.pdf
#include "bench/bench_app.h"
#include "bench/memory_census.h"
#include "bench/pdf_driver_run.h"

#include "app/shell/main_program.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace verbora;

int main(int argc, char** argv) {
    // The process as the program sets it up (its heap), before Qt.
    kesto::KtProcessStartup();
    bench::ChooseOffscreenPlatform();
    // The editors are widgets.
    QApplication app(argc, argv);
    bench::TPdfDriverPath path = bench::TPdfDriverPath::Exporter;
    bool memory = false;
    bench::TPdfDriverSpelling spelling = bench::TPdfDriverSpelling::Live;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--qpdfwriter") == 0) {
            path = bench::TPdfDriverPath::QPdfWriterBaseline;
        } else if (std::strcmp(argv[first], "--memory") == 0) {
            memory = true;
        } else if (std::strcmp(argv[first], "--no-spelling") == 0) {
            spelling = bench::TPdfDriverSpelling::Off;
        } else {
            std::fprintf(stderr, "pdf_driver: unknown option %s\n", argv[first]);
            return 2;
        }
    }
    if (argc < first + 2) {
        std::fprintf(stderr,
                     "usage: pdf_driver [--qpdfwriter] [--memory] [--no-spelling] FILE OUT.pdf\n");
        return 2;
    }
    bench::TPdfDriverStageHook onStage;
    if (memory)
        onStage = [](const char* stage, TWPRTFDataCollectionBase& doc) {
            bench::PrintMemoryStage(stdout, stage, &doc);
            if (std::strcmp(stage, "format") == 0 || std::strcmp(stage, "paint") == 0)
                bench::PrintHeapProfile();
            std::fflush(stdout);
        };
    // The engine's units as the program starts them.
    const bench::StartedUnits units{{kesto::KtEngineStartup, kesto::KtEngineShutdown}};
    return bench::RunPdfDriver(QString::fromLocal8Bit(argv[first]),
                               QString::fromLocal8Bit(argv[first + 1]), stdout, stderr, path,
                               onStage, spelling);
}
