// The whole program path from a file to a PDF, as one process: loads FILE
// through the document's LoadFromFile with the registered readers, formats
// every page, paints every page with PaintRTFPage through the canvas on a
// PDF writer and finishes the PDF. Prints the page count, the milliseconds
// of load, format, paint and PDF write, the total, pages per second and
// the peak resident memory.
//
//   pdf_driver FILE OUT.pdf
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace verbora;

namespace {

long PeakResidentKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_driver FILE OUT.pdf\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer total;
    total.start();
    VerboraDocumentStartup();
    VerboraFormatsStartup();
    VerboraEditingEngineStartup();
    VerboraLayoutStartup();
    VerboraDrawingHooksStartup();
    int rc = 0;
    {
        constexpr int Res = 600;
        kesto::platform::FontFileMeasureDevice device;
        TWPRTFDataCollection doc;
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = Res;
        props->_SpecialRefCanvas = &device;

        QElapsedTimer t;
        t.start();
        const bool loaded = doc.LoadFromFile(in, QString());
        const qint64 loadMs = t.restart();
        if (!loaded) {
            std::fprintf(stderr, "pdf_driver: cannot load %s\n", qPrintable(in));
            rc = 1;
        } else {
            TWPRTFEnginePaint engine;
            engine.SetRTFDataOrProps(&doc, nullptr);
            TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
            engine.SetDisplayedText(body);
            engine.ReformatAll(true, false);
            engine.InitializePaintPages();
            const int32_t pages = engine.PaintPageCount();
            const qint64 formatMs = t.restart();

            qint64 paintMs = 0, writeMs = 0;
            {
                QPdfWriter writer(out);
                writer.setResolution(Res);
                writer.setPageSize(QPageSize(QPageSize::A4));
                writer.setPageMargins(QMarginsF(0, 0, 0, 0));
                auto canvas = std::make_unique<kesto::platform::PainterCanvas>(
                    writer, kesto::platform::CanvasOutput::Pdf);
                for (int32_t i = 0; i < pages; ++i) {
                    if (i > 0) canvas->newPage();
                    engine.PaintRTFPage(i, 0, 0, 0, 0, canvas.get(), {wppOutputToPDF}, Res, Res,
                                        -1, -1, {}, nullptr);
                }
                paintMs = t.restart();
                canvas.reset(); // ends the painter: the PDF is finished and written
            }
            writeMs = t.restart();
            const qint64 all = total.elapsed();
            std::printf("file %s\npages %d\nload_ms %lld\nformat_ms %lld\npaint_ms %lld\n"
                        "pdf_write_ms %lld\ntotal_ms %lld\npages_per_s %.1f\npeak_rss_kb %ld\n",
                        qPrintable(in), pages, loadMs, formatMs, paintMs, writeMs, all,
                        all > 0 ? pages * 1000.0 / double(all) : 0.0, PeakResidentKB());
            if (pages <= 0) rc = 1;
        }
        props->_SpecialRefCanvas = nullptr;
    }
    VerboraDrawingHooksShutdown();
    VerboraLayoutShutdown();
    VerboraEditingEngineShutdown();
    VerboraFormatsShutdown();
    VerboraDocumentShutdown();
    return rc;
}
