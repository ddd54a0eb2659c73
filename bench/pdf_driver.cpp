// The whole program path from a file to a PDF, as one process: loads FILE
// through the document's LoadFromFile with the registered readers, formats
// every page, paints every page with PaintRTFPage through the program's PDF
// exporter, each page at its own size, and finishes the PDF. Prints the
// page count, the milliseconds of load, format, paint and PDF write, the
// total, pages per second and the peak resident memory. An error is
// printed and ends the program with exit code 1. With --qpdfwriter the pages
// are painted on Qt's PDF writer instead: the baseline to compare with.
// With --memory it prints after each stage where the memory goes
// (bench/memory_census.h); in a build with the address sanitizer also the
// heap's largest owners by allocation stack, after formatting and painting.
//
//   pdf_driver [--qpdfwriter] [--memory] FILE OUT.pdf
#include "bench/bench_app.h"
#include "bench/memory_census.h"
#include "bench/pdf_driver_run.h"

#include "engine/document/document_startup.h"
#include "engine/editor/editor_startup.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/layout/page_formatter.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

using namespace verbora;

int main(int argc, char** argv) {
    bench::ChooseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    bench::TPdfDriverPath path = bench::TPdfDriverPath::Exporter;
    bool memory = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--qpdfwriter") == 0) {
            path = bench::TPdfDriverPath::QPdfWriterBaseline;
        } else if (std::strcmp(argv[first], "--memory") == 0) {
            memory = true;
        } else {
            std::fprintf(stderr, "pdf_driver: unknown option %s\n", argv[first]);
            return 2;
        }
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: pdf_driver [--qpdfwriter] [--memory] FILE OUT.pdf\n");
        return 2;
    }
    bench::TPdfDriverStageHook onStage;
    if (memory)
        onStage = [](const char* stage, TWPRTFDataCollection& doc) {
            bench::PrintMemoryStage(stdout, stage, &doc);
            if (std::strcmp(stage, "format") == 0 || std::strcmp(stage, "paint") == 0)
                bench::PrintHeapProfile();
            std::fflush(stdout);
        };
    const bench::StartedUnits units{{VerboraDocumentStartup, VerboraDocumentShutdown},
                                    {VerboraFormatsStartup, VerboraFormatsShutdown},
                                    {VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown},
                                    {VerboraDrawingHooksStartup, VerboraDrawingHooksShutdown}};
    return bench::RunPdfDriver(QString::fromLocal8Bit(argv[first]),
                               QString::fromLocal8Bit(argv[first + 1]), stdout, stderr, path,
                               onStage);
}
