#pragma once
// A document read from RTF or HTML by the real readers, laid out with the
// font files and painted page by page onto a recording canvas: what the
// page shows of a file, as the screen, the printer and the PDF export draw
// it. KESTO_LOOKS_PNG=<folder> also writes each painted page there as a
// PNG and the document as a PDF (painted for PDF output) to look at.
#include "rtf_edit_fixture.h"
#include "table_commands_fixture.h"

#include "engine/editor/rtf_engine_paint.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <memory>
#include <vector>

namespace verbora::testing {

class LoadedDocument {
public:
    // Reads `data` in the given format ("RTF", "HTML") and lays it out.
    LoadedDocument(const QByteArray& data, const QString& format,
                   TWPFormatOptionsEx2 options = {}) {
        FEdit = TWPCustomRtfEdit::CreateDynamic();
        if (!options.empty()) FEdit->SetFormatOptionsEx2(options);
        FLoaded = FEdit->LoadFromString(data, format, true);
        if (!options.empty()) FEdit->SetFormatOptionsEx2(options);
        FEdit->ReformatAll(true, false);
        FEdit->Memo()->InitializePaintPages();
    }
    // Reads a file of the source tree (a path below the checkout).
    static QByteArray SourceFile(const QString& relative) {
        QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
        if (root.isEmpty()) root = QStringLiteral(".");
        QFile f(root + u'/' + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool loaded() const { return FLoaded; }
    // The resolution the document is laid out at: what a page records
    // (positions, font heights) is in its pixels, whatever the canvas.
    int32_t LayoutDpi() const { return FEdit->GetRTData()->RTFProps()->FYPixelsPerInchCache; }
    // `points` in the layout's pixels.
    int Px(double points) const { return int(std::lround(points * LayoutDpi() / 72.0)); }
    TWPCustomRtfEdit& edit() { return *FEdit; }
    int32_t pages() const { return FEdit->Memo()->PaintPageCount(); }

    // Page `page` painted at 96 dpi onto a recording canvas (as the screen
    // draws it, or `modes` as the printer does).
    std::unique_ptr<kesto::platform::RecordingCanvas>
    Paint(int32_t page = 0, TWPPaintModes modes = {}, const QString& pngName = QString()) {
        auto canvas = std::make_unique<kesto::platform::RecordingCanvas>(QSize(794, 1123), 96, 96);
        FEdit->PaintPageOnCanvas(page, 0, 0, 0, 0, canvas.get(), modes, 96, 96);
        const QString dir = qEnvironmentVariable("KESTO_LOOKS_PNG");
        if (!dir.isEmpty() && !pngName.isEmpty()) {
            QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                kesto::platform::PainterCanvas painter(image, 96, 96);
                FEdit->PaintPageOnCanvas(page, 0, 0, 0, 0, &painter, modes, 96, 96);
            }
            QDir().mkpath(dir);
            image.save(dir + u'/' + pngName + QStringLiteral(".png"));
            // The top of the page three times as large, to see single pixels.
            QImage zoom(816 * 3, 300 * 3, QImage::Format_ARGB32_Premultiplied);
            zoom.fill(Qt::white);
            {
                kesto::platform::PainterCanvas painter(zoom, 288, 288);
                FEdit->PaintPageOnCanvas(page, 0, 0, 0, 0, &painter, modes, 288, 288);
            }
            zoom.copy(240, 180, 1500, 700).save(dir + u'/' + pngName + QStringLiteral("-zoom.png"));
            QPdfWriter writer(dir + u'/' + pngName + QStringLiteral(".pdf"));
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            kesto::platform::PainterCanvas pdf(writer, kesto::platform::CanvasOutput::Pdf);
            for (int32_t i = 0; i < pages(); ++i) {
                if (i > 0) pdf.newPage();
                FEdit->PaintPageOnCanvas(i, 0, 0, 0, 0, &pdf, TWPPaintModes{wppOutputToPDF}, 600,
                                         600);
            }
        }
        return canvas;
    }

    static std::vector<const kesto::platform::CanvasRecord*>
    Records(const kesto::platform::RecordingCanvas& c, kesto::platform::CanvasOp op) {
        std::vector<const kesto::platform::CanvasRecord*> out;
        for (const kesto::platform::CanvasRecord& r : c.records())
            if (r.op == op) out.push_back(&r);
        return out;
    }

private:
    EditingEngineUnit FEngineUnit;
    LayoutUnit FLayout;
    FormatsUnit FFormats;
    std::unique_ptr<TWPCustomRtfEdit> FEdit;
    bool FLoaded = false;
};

} // namespace verbora::testing
