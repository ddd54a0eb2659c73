#include "engine/merge/pdf_export.h"
#include "platform/streams.h"

#include "platform/graphics/painter_canvas.h"
#include "platform/widgets/url_opener.h"
#include "platform/wp_exception.h"

#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace verbora {

using kesto::platform::EWPException;

namespace {
const QString kNoFilename = QStringLiteral("No filename or InMemoryMode was specified!");
const QString kCannotStart = QStringLiteral("Cannot start PDF Document!");
const QString kCannotSave = QStringLiteral("Cannot save PDF Document!");
const QString kStartPageOutside =
    QStringLiteral("StartPage is only allowed within StartDoc and EndDoc!");
const QString kStartPageRequired = QStringLiteral("StartPage() is required!");
const QString kDefaultProducer = QStringLiteral("Verbora PDF");

// The resolution the writer is painted at: fine enough that the per-
// character positions of the layout survive, as on a printer.
constexpr int kWriterDpi = 600;
constexpr int32_t kDefaultRes = 72;

QPageLayout PageLayoutOf(int32_t w, int32_t h, int32_t xres, int32_t yres) {
    const QSizeF points(std::max(1, w) * 72.0 / xres, std::max(1, h) * 72.0 / yres);
    return QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
} // namespace

TWPPDFLaunchProc& PDFLaunchHook() {
    // The viewer is started through the program's one replaceable opener.
    static TWPPDFLaunchProc hook = [](const QString& fileName) {
        kesto::platform::OpenUrl(QUrl::fromLocalFile(fileName));
    };
    return hook;
}

TWPCustomPDFExport::TWPCustomPDFExport() {
    Info.Producer = kDefaultProducer;
    Info.Date = Info.ModDate = QDateTime::currentDateTime();
}

TWPCustomPDFExport::~TWPCustomPDFExport() {
    // A document still open is given up, never saved half-way.
    Discard();
}

void TWPCustomPDFExport::Discard() {
    FCanvas.reset();
    FWriter.reset();
    if (FFile) FFile->cancelWriting();
    FFile.reset(); // removes the temporary file
    FPrinting = false;
    FPageOpen = false;
}

void TWPCustomPDFExport::BeginDoc() {
    FLastError = 0;
    FXRes = FYRes = kDefaultRes;
    if (Filename.isEmpty()) throw EWPException(kNoFilename);
    if (FPrinting) return; // a document is already in progress
    FPageNumber = 0;
    kesto::platform::RemoveSaveLeftovers(Filename);
    auto file = std::make_unique<QSaveFile>(Filename);
    // Written beside the target and renamed over it at the end; never
    // written into the target directly, so a failure cannot spoil it.
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly)) {
        FLastError = 1;
        throw EWPException(kCannotStart);
    }
    FFile = std::move(file);
    FWriter = std::make_unique<QPdfWriter>(FFile.get());
    FWriter->setResolution(kWriterDpi);
    FWriter->setTitle(Info.Title);
    FWriter->setCreator(Info.Producer);
    FAborted = false;
    FPrinting = true;
}

void TWPCustomPDFExport::StartPage(int32_t pagew, int32_t pageh, int32_t xres, int32_t yres,
                                   int32_t rotation) {
    if (!FPrinting) throw EWPException(kStartPageOutside);
    if (FPageOpen) EndPage();
    FXRes = xres > 0 ? xres : kDefaultRes;
    FYRes = yres > 0 ? yres : kDefaultRes;
    FRotation = rotation;
    FWriter->setPageLayout(PageLayoutOf(pagew, pageh, FXRes, FYRes));
    // The painter begins the first page; every later page is a new one of
    // the layout just set.
    if (!FCanvas)
        FCanvas = std::make_unique<kesto::platform::PainterCanvas>(
            *FWriter, kesto::platform::CanvasOutput::Pdf);
    else
        FCanvas->newPage();
    // Each page starts from a clean device state; EndPage drops what the
    // page's painting left.
    FStateDepth = FCanvas->saveDepth();
    FCanvas->save();
    ++FPageNumber;
    FPageOpen = true;
}

kesto::platform::Canvas* TWPCustomPDFExport::Canvas() {
    if (!FPageOpen) throw EWPException(kStartPageRequired);
    return FCanvas.get();
}

void TWPCustomPDFExport::EndPage() {
    if (!FPageOpen) return;
    while (FCanvas->saveDepth() > FStateDepth && FCanvas->restore()) {
    }
    FPageOpen = false;
}

void TWPCustomPDFExport::Abort() {
    FAborted = true;
}

void TWPCustomPDFExport::EndDoc() {
    if (!FPrinting) return;
    EndPage();
    if (FAborted || FPageNumber == 0) {
        const bool empty = !FAborted;
        Discard();
        FXRes = FYRes = kDefaultRes;
        if (empty) throw EWPException(kCannotSave);
        return;
    }
    FCanvas.reset(); // ends the painter: the writer finishes the file
    FWriter.reset();
    const bool saved = FFile->commit();
    FFile.reset();
    FPrinting = false;
    FXRes = FYRes = kDefaultRes;
    if (!saved) throw EWPException(kCannotSave);
    if (AutoLaunch && PDFLaunchHook()) PDFLaunchHook()(QFileInfo(Filename).absoluteFilePath());
}

} // namespace verbora
