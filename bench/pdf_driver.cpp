// The whole program path from a file to a PDF, as one process: loads FILE
// through the document's LoadFromFile with the registered readers, formats
// every page, paints every page with PaintRTFPage through the program's PDF
// exporter, each page at its own size, and finishes the PDF. Prints the
// page count, the milliseconds of load, format, paint and PDF write, the
// total, pages per second and the peak resident memory. An error is
// printed and ends the program with exit code 1.
//
//   pdf_driver FILE OUT.pdf
#include "bench/pdf_driver_run.h"

#include "engine/document/document_startup.h"
#include "engine/editor/editor_startup.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/layout/page_formatter.h"

#include <QGuiApplication>

#include <cstdio>

using namespace verbora;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_driver FILE OUT.pdf\n");
        return 2;
    }
    VerboraDocumentStartup();
    VerboraFormatsStartup();
    VerboraEditingEngineStartup();
    VerboraLayoutStartup();
    VerboraDrawingHooksStartup();
    const int rc = bench::RunPdfDriver(QString::fromLocal8Bit(argv[1]),
                                       QString::fromLocal8Bit(argv[2]), stdout, stderr);
    VerboraDrawingHooksShutdown();
    VerboraLayoutShutdown();
    VerboraEditingEngineShutdown();
    VerboraFormatsShutdown();
    VerboraDocumentShutdown();
    return rc;
}
