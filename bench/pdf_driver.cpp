// The whole program path from a file to a PDF, as one process: loads FILE
// through the document's LoadFromFile with the registered readers, formats
// every page, paints every page with PaintRTFPage through the program's PDF
// exporter, each page at its own size, and finishes the PDF. Prints the
// page count, the milliseconds of load, format, paint and PDF write, the
// total, pages per second and the peak resident memory. An error is
// printed and ends the program with exit code 1. With --qpdfwriter the pages
// are painted on Qt's PDF writer instead: the baseline to compare with.
//
//   pdf_driver [--qpdfwriter] FILE OUT.pdf
#include "bench/bench_app.h"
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
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--qpdfwriter") == 0) {
        path = bench::TPdfDriverPath::QPdfWriterBaseline;
        first = 2;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: pdf_driver [--qpdfwriter] FILE OUT.pdf\n");
        return 2;
    }
    const bench::StartedUnits units{{VerboraDocumentStartup, VerboraDocumentShutdown},
                                    {VerboraFormatsStartup, VerboraFormatsShutdown},
                                    {VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown},
                                    {VerboraDrawingHooksStartup, VerboraDrawingHooksShutdown}};
    return bench::RunPdfDriver(QString::fromLocal8Bit(argv[first]),
                               QString::fromLocal8Bit(argv[first + 1]), stdout, stderr, path);
}
