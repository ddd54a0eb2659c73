#pragma once
// The work of pdf_driver as one call, so that a test can run it on a
// document of its own: loads the file through the document's LoadFromFile
// with the registered readers, formats every page and writes every paint
// page through the program's PDF exporter, each page at its own size and
// orientation. The engines must have been started (document, formats,
// editing engine, layout, drawing hooks).
#include "engine/document/text_block.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>

#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace verbora::bench {

// What one run measured; Pages is 0 when nothing was written.
struct TPdfDriverFigures {
    int32_t Pages = 0;
    qint64 LoadMs = 0, FormatMs = 0, PaintMs = 0, WriteMs = 0;
};

inline long PeakResidentKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Which writer makes the PDF: the program's exporter (the PDF engine
// library), or, as the baseline to compare with, Qt's PDF writer painted at
// 600 dpi.
enum class TPdfDriverPath { Exporter, QPdfWriterBaseline };

// Called after each stage of a run ("load", "format", "paint", "write")
// with the document, for a report of the memory it holds then.
using TPdfDriverStageHook = std::function<void(const char* stage, TWPRTFDataCollection& doc)>;

// The pages painted straight onto Qt's PDF writer.
inline void PaintWithQPdfWriter(TWPRTFEnginePaint& engine, int32_t pages, const QString& out,
                                TPdfDriverFigures& figures) {
    constexpr int Dpi = 600;
    QPdfWriter writer(out);
    writer.setResolution(Dpi);
    std::unique_ptr<kesto::platform::PainterCanvas> canvas;
    for (int32_t i = 0; i < pages; ++i) {
        TWPRTFEnginePaintPages page;
        if (!engine.GetPaintPage(i, page)) continue;
        const QSizeF points(std::max(1, page.WidthTw) / 20.0, std::max(1, page.HeightTw) / 20.0);
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (!canvas)
            canvas = std::make_unique<kesto::platform::PainterCanvas>(
                writer, kesto::platform::CanvasOutput::Pdf);
        else
            canvas->newPage();
        canvas->save();
        engine.PaintRTFPage(i, 0, 0, 0, 0, canvas.get(), {wppOutputToPDF}, canvas->dpiX(),
                            canvas->dpiY(), -1, -1, {}, nullptr);
        canvas->restore();
        ++figures.Pages;
    }
    canvas.reset();
}

// Loads, lays out and writes the PDF; raises what the engine raises.
// Returns false when the file cannot be loaded.
inline bool WritePdfOfFile(const QString& in, const QString& out, TPdfDriverFigures& figures,
                           TPdfDriverPath path = TPdfDriverPath::Exporter,
                           const TPdfDriverStageHook& onStage = {}) {
    const auto stage = [&](const char* name, TWPRTFDataCollection& d) {
        if (onStage) onStage(name, d);
    };
    // Laid out at a printer's resolution, measured from the font files.
    constexpr int Res = 600;
    kesto::platform::FontFileMeasureDevice device;
    TWPRTFDataCollection doc;
    doc.MakeRTFProps();
    TWPRTFProps* props = doc.RTFProps();
    props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = Res;
    props->_SpecialRefCanvas = &device;
    // The document must not keep a pointer to the device when an error
    // leaves this scope.
    struct TRefReset {
        TWPRTFProps* Props;
        ~TRefReset() { Props->_SpecialRefCanvas = nullptr; }
    } reset{props};

    QElapsedTimer t;
    t.start();
    const bool loaded = doc.LoadFromFile(in, QString());
    figures.LoadMs = t.restart();
    if (!loaded) return false;
    stage("load", doc);
    t.restart();
    TWPRTFEnginePaint engine;
    engine.SetRTFDataOrProps(&doc, nullptr);
    // Showing the body formats the whole text once; a second ReformatAll
    // here would lay every page out again for nothing.
    engine.SetDisplayedText(doc.Get(wpIsBody, wpraOnAllPages, QString()));
    engine.InitializePaintPages();
    const int32_t pages = engine.PaintPageCount();
    figures.FormatMs = t.restart();
    stage("format", doc);
    t.restart();

    if (path == TPdfDriverPath::QPdfWriterBaseline) {
        PaintWithQPdfWriter(engine, pages, out, figures);
        figures.PaintMs = t.restart();
        stage("paint", doc);
        return true;
    }
    // A new export run, as the main window's export starts one: the
    // structure is written once, each JPEG picture embedded once.
    ++engine.FPDFTaggedRun;
    ++doc._WPPDFRun;
    TWPPDFPrinter pdf;
    pdf.Filename = out;
    // The settings of the program's own export.
    pdf.FontMode = wpEmbedCIDFonts;
    pdf.JPEGQuality = wpJPEG_75;
    pdf.CompressStreamMethod = wpCompressFastFlate;
    pdf.PDFAMode = wpPDFALevelA;
    // SOURCE_DATE_EPOCH, as reproducible builds read it, fixes the file's
    // dates: two runs over one document then give the same bytes, so a
    // change can be shown to leave the PDF as it was.
    bool epochOk = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&epochOk);
    if (epochOk) pdf.Info.Date = pdf.Info.ModDate = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
    pdf.BeginDoc();
    try {
        for (int32_t i = 0; i < pages; ++i) {
            TWPRTFEnginePaintPages page;
            if (!engine.GetPaintPage(i, page)) continue;
            // Each page at its own size: a landscape section's pages are
            // written landscape, not cut to the first page's sheet. The
            // size in twips is the page's exact size.
            pdf.StartPage(page.WidthTw, page.HeightTw, 1440, 1440, 0);
            kesto::platform::Canvas* canvas = pdf.Canvas();
            engine.PaintRTFPage(i, 0, 0, 0, 0, canvas, {wppOutputToPDF}, canvas->dpiX(),
                                canvas->dpiY(), -1, -1, {}, nullptr);
            pdf.EndPage();
            ++figures.Pages;
        }
        figures.PaintMs = t.restart();
        stage("paint", doc);
        t.restart();
        pdf.EndDoc();
    } catch (...) {
        // A failed run leaves no half-written file under the target's name.
        pdf.Abort();
        pdf.EndDoc();
        figures.Pages = 0;
        throw;
    }
    figures.WriteMs = t.restart();
    stage("write", doc);
    return true;
}

// The whole run with its report: the figures on `report`, any error on
// `errors`. Returns the exit code: 0 after a PDF with pages, 1 otherwise.
inline int RunPdfDriver(const QString& in, const QString& out, std::FILE* report, std::FILE* errors,
                        TPdfDriverPath path = TPdfDriverPath::Exporter,
                        const TPdfDriverStageHook& onStage = {}) {
    QElapsedTimer total;
    total.start();
    TPdfDriverFigures f;
    try {
        if (!WritePdfOfFile(in, out, f, path, onStage)) {
            std::fprintf(errors, "pdf_driver: cannot load %s\n", qPrintable(in));
            return 1;
        }
    } catch (const kesto::platform::EWPException& e) {
        std::fprintf(errors, "pdf_driver: %s: %s\n", qPrintable(in), qPrintable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(errors, "pdf_driver: %s: %s\n", qPrintable(in), e.what());
        return 1;
    } catch (...) {
        std::fprintf(errors, "pdf_driver: %s: unknown error\n", qPrintable(in));
        return 1;
    }
    const qint64 all = total.elapsed();
    std::fprintf(report,
                 "file %s\nwriter %s\npages %d\nload_ms %lld\nformat_ms %lld\npaint_ms %lld\n"
                 "pdf_write_ms %lld\ntotal_ms %lld\npages_per_s %.1f\npeak_rss_kb %ld\n",
                 qPrintable(in),
                 path == TPdfDriverPath::Exporter ? "exporter" : "qpdfwriter-baseline", f.Pages,
                 f.LoadMs, f.FormatMs, f.PaintMs, f.WriteMs, all,
                 all > 0 ? f.Pages * 1000.0 / double(all) : 0.0, PeakResidentKB());
    return f.Pages > 0 ? 0 : 1;
}

} // namespace verbora::bench
