#pragma once
// The pieces of the main window's PDF export, printing and mail commands
// that stand on their own: the exporter the export writes through, the
// hidden editor it paints from and the way its pages reach the exporter.
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace verbora {
class TWPCustomRtfEdit;
class TWPCustomPDFExport;
} // namespace verbora

namespace kesto {

// The PDF of the export command opens in the viewer and shows hyperlinks
// without underline; the PDF of a mail keeps the underline, asks for exact
// text positions and high-resolution output and is not opened.
enum class TPdfExportKind : int { View, Mail };

// Makes the exporter of every PDF the window writes (a TWPPDFPrinter).
// Tests put a recording exporter in its place.
using TPdfExporterFactory = std::function<std::unique_ptr<verbora::TWPCustomPDFExport>()>;
TPdfExporterFactory& PdfExporterFactory();

// The dialog of "Als PDF speichern...": the chosen file, empty when
// cancelled. Tests answer in its place.
using TPdfSaveDialog =
    std::function<QString(QWidget* owner, const QString& folder, const QString& fileName)>;
TPdfSaveDialog& PdfSaveDialog();

// The hidden editor a PDF is painted from: a copy in memory of the source's
// document on the source's format tables (the last save format does not
// matter), its handlers for painting before a line, the page background
// and the text of text objects, its print-relevant display settings, and
// then insertion-point marks hidden and (View) hyperlinks not underlined;
// laid out at the source's layout resolution, so that lines break as on
// screen. The source's document and its layout stay as they were.
void PrepareExportEditor(verbora::TWPCustomRtfEdit& hidden, verbora::TWPCustomRtfEdit& source,
                         TPdfExportKind kind);
// The exporter's settings for a PDF of that kind written to fileName.
void ApplyPdfSettings(verbora::TWPCustomPDFExport& pdf, const QString& fileName,
                      TPdfExportKind kind);
// Every page of the editor through the exporter, one page each, on a new
// structure-tagging run of its paint engine. When a page fails, the
// document is aborted (nothing is saved), the open page and the document
// are ended, and the error travels on. `pagesPainted`, when given, is
// called after the last page, before the document is ended and written
// (the benchmark driver times the two apart).
void PaintPdfPages(verbora::TWPCustomRtfEdit& editor, verbora::TWPCustomPDFExport& pdf,
                   const std::function<void()>& pagesPainted = {});
// All three for the source's document.
void WritePdf(verbora::TWPCustomRtfEdit& source, const QString& fileName, TPdfExportKind kind);

} // namespace kesto
