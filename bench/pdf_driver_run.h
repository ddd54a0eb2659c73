#pragma once
// The work of pdf_driver as one call, so that a test can run it on a
// document of its own. It takes the main window's path and no other: the
// file is opened as File > Open opens it (the window's file check and
// LoadDocument, into an editor set up as the window sets up its own), and
// the PDF is written by the code of "Als PDF speichern" (PrepareExportEditor,
// ApplyPdfSettings, PaintPdfPages), only without opening it in a viewer.
// The engines must have been started (document, formats, editing engine,
// layout, drawing hooks), and a QApplication made: the editors are widgets.
#include "app/shell/kt_vuv.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_export.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/spell/spell_engine.h"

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

// What one run measured; Pages is 0 when nothing was written. Load is the
// window's open (reading and the layout the window shows), Format the
// export's copy of the document laid out for the PDF, Paint the pages
// painted through the exporter, Write the exporter finishing the file.
struct TPdfDriverFigures {
    int32_t Pages = 0;
    qint64 LoadMs = 0, FormatMs = 0, PaintMs = 0, WriteMs = 0;
    // The pages painted were the window's own, not those of a copy.
    bool WindowPages = false;
};

inline long PeakResidentKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Which writer makes the PDF: the program's exporter as "Als PDF speichern"
// drives it, or, as the baseline to compare with, Qt's PDF writer painted at
// 600 dpi from the same export editor.
enum class TPdfDriverPath { Exporter, QPdfWriterBaseline };

// Whether the opened document is spell-checked as the main window checks
// it with live spelling on (its default): every paragraph while File > Open
// lays it out, against the system's German dictionary without user files.
enum class TPdfDriverSpelling { Off, Live };

// Called after each stage of a run ("load", "format", "paint", "write")
// with the document laid out last (the window's after loading, the
// export's after that), for a report of the memory it holds then.
using TPdfDriverStageHook = std::function<void(const char* stage, TWPRTFDataCollectionBase& doc)>;

// The pages of the export editor painted straight onto Qt's PDF writer.
inline void PaintWithQPdfWriter(TWPCustomRtfEdit& editor, const QString& out,
                                TPdfDriverFigures& figures) {
    constexpr int Dpi = 600;
    TWPRTFEnginePaint* engine = editor.Memo();
    QPdfWriter writer(out);
    writer.setResolution(Dpi);
    std::unique_ptr<kesto::platform::PainterCanvas> canvas;
    for (int32_t i = 0; i < engine->PaintPageCount(); ++i) {
        TWPRTFEnginePaintPages page;
        if (!engine->GetPaintPage(i, page)) continue;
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
        editor.PaintPageOnCanvas(i, 0, 0, 0, 0, canvas.get(), {wppOutputToPDF}, canvas->dpiX(),
                                 canvas->dpiY());
        canvas->restore();
        ++figures.Pages;
    }
    canvas.reset();
}

// Opens the file as the window does, prepares the export editor and writes
// the PDF; raises what the engine raises. Returns false, with the window's
// reason in `failure`, when the file cannot be opened.
inline bool WritePdfOfFile(const QString& in, const QString& out, TPdfDriverFigures& figures,
                           QString& failure, TPdfDriverPath path = TPdfDriverPath::Exporter,
                           const TPdfDriverStageHook& onStage = {},
                           TPdfDriverSpelling spelling = TPdfDriverSpelling::Off) {
    const auto stage = [&](const char* name, TWPCustomRtfEdit& editor) {
        if (onStage && editor.GetRTData()) onStage(name, *editor.GetRTData());
    };
    QElapsedTimer t;
    t.start();
    // File > Open: the file refused before any reading, else loaded and
    // laid out in an editor with the window's settings.
    // The program starts reading the window's dictionary before it makes
    // the window (TKtMainBlock::Start).
    if (spelling == TPdfDriverSpelling::Live)
        kesto::platform::TAddictSpell::ReadAhead(kesto::platform::TAddictSpell::SystemConfig());
    failure = kesto::DocumentFileRefusal(in);
    if (!failure.isEmpty()) return false;
    // The spell engine outlives the editor it checks.
    std::unique_ptr<kesto::platform::TAddictSpell> spell;
    ROZUrarEziz source;
    kesto::SetupTextEditor(&source);
    if (spelling == TPdfDriverSpelling::Live) {
        spell = std::make_unique<kesto::platform::TAddictSpell>();
        kesto::CoupleLiveSpelling(&source, spell.get());
    }
    QStringList messages;
    if (!kesto::LoadDocument(&source, in, messages)) {
        failure = messages.isEmpty() ? QStringLiteral("nothing was read")
                                     : messages.join(QStringLiteral("; "));
        return false;
    }
    figures.LoadMs = t.restart();
    stage("load", source);

    // "Als PDF speichern": the export editor, the exporter's settings, the
    // pages. Not opened in a viewer afterwards.
    std::unique_ptr<TWPCustomRtfEdit> copy;
    TWPCustomRtfEdit* editor = &kesto::ExportEditor(source, kesto::TPdfExportKind::View, copy);
    figures.FormatMs = t.restart();
    figures.WindowPages = !copy;
    stage("format", *editor);
    t.restart();

    if (path == TPdfDriverPath::QPdfWriterBaseline) {
        PaintWithQPdfWriter(*editor, out, figures);
        figures.PaintMs = t.restart();
        stage("paint", *editor);
        return true;
    }
    std::unique_ptr<TWPCustomPDFExport> pdf = kesto::PdfExporterFactory()();
    kesto::ApplyPdfSettings(*pdf, out, kesto::TPdfExportKind::View);
    pdf->AutoLaunch = false;
    // SOURCE_DATE_EPOCH, as reproducible builds read it, fixes the file's
    // dates: two runs over one document then give the same bytes, so a
    // change can be shown to leave the PDF as it was.
    bool epochOk = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&epochOk);
    if (epochOk) pdf->Info.Date = pdf->Info.ModDate = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
    kesto::PaintPdfPages(*editor, *pdf, [&] {
        // The library turns the last pages into content on a thread of its
        // own: painting ends when they are done (the question whether a
        // page failed waits for them).
        pdf->EMFErrorDuringCreation();
        figures.Pages = editor->Memo()->PaintPageCount();
        figures.PaintMs = t.restart();
        stage("paint", *editor);
        t.restart();
    });
    figures.WriteMs = t.restart();
    stage("write", *editor);
    return true;
}

// The whole run with its report: the figures on `report`, any error on
// `errors`. Returns the exit code: 0 after a PDF with pages, 1 otherwise.
inline int RunPdfDriver(const QString& in, const QString& out, std::FILE* report, std::FILE* errors,
                        TPdfDriverPath path = TPdfDriverPath::Exporter,
                        const TPdfDriverStageHook& onStage = {},
                        TPdfDriverSpelling spelling = TPdfDriverSpelling::Off) {
    QElapsedTimer total;
    total.start();
    TPdfDriverFigures f;
    try {
        QString failure;
        if (!WritePdfOfFile(in, out, f, failure, path, onStage, spelling)) {
            std::fprintf(errors, "pdf_driver: cannot load %s: %s\n", qPrintable(in),
                         qPrintable(failure));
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
                 "file %s\nwriter %s\nexport_pages %s\npages %d\nload_ms %lld\nformat_ms "
                 "%lld\npaint_ms %lld\n"
                 "pdf_write_ms %lld\ntotal_ms %lld\npages_per_s %.1f\npeak_rss_kb %ld\n",
                 qPrintable(in),
                 path == TPdfDriverPath::Exporter ? "exporter" : "qpdfwriter-baseline",
                 f.WindowPages ? "window" : "copy", f.Pages, f.LoadMs, f.FormatMs, f.PaintMs,
                 f.WriteMs, all, all > 0 ? f.Pages * 1000.0 / double(all) : 0.0, PeakResidentKB());
    return f.Pages > 0 ? 0 : 1;
}

} // namespace verbora::bench
