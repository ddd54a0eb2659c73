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
// Whether the window's own pages are the pages of the export: its layout
// is what PrepareExportEditor's copy would be laid out into (the marks of
// insertion points and bookmarks the copy hides are hidden in the window
// too or stand nowhere in the document; hyperlinks print as the copy prints
// them), and is made complete first when the last reformat after an edit
// laid out only the pages that changed. Then nothing of the document is
// copied: the export holds the window's document as it is while it
// paints, the way printing does. False when a copy must be made.
bool WindowPagesServeExport(verbora::TWPCustomRtfEdit& source, TPdfExportKind kind);
// The editor the PDF of the source's document is painted from: the source
// itself when its pages serve, else a hidden copy made and prepared in
// `copy`.
verbora::TWPCustomRtfEdit& ExportEditor(verbora::TWPCustomRtfEdit& source, TPdfExportKind kind,
                                        std::unique_ptr<verbora::TWPCustomRtfEdit>& copy);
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
// All of it for the source's document.
void WritePdf(verbora::TWPCustomRtfEdit& source, const QString& fileName, TPdfExportKind kind);

} // namespace kesto
