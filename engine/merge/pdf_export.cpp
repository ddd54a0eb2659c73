#include "engine/merge/pdf_export.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include "platform/graphics/painter_canvas.h"
#include "platform/widgets/url_opener.h"
#include "platform/wp_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QUrl>

#include <algorithm>

namespace verbora {

using kesto::platform::EWPException;

namespace {
const QString kNoFilename = QStringLiteral("No filename or InMemoryMode was specified!");
// The export's user sees why a PDF could not be started, in German, with
// the file and the reason.
const QString kCannotStart = QStringLiteral("Die PDF-Datei \"%1\" kann nicht angelegt werden: %2");
const QString kNoFolder = QStringLiteral("Der Ordner \"%1\" existiert nicht.");
const QString kNotAFolder = QStringLiteral("\"%1\" ist kein Ordner.");
const QString kTargetIsFolder = QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.");
const QString kFolderReadOnly = QStringLiteral("Im Ordner \"%1\" darf nicht geschrieben werden.");
const QString kOtherReason = QStringLiteral("Die Datei lässt sich nicht schreiben (%1).");
// What went wrong at the end of an export, in German, with the file.
const QString kNoPages =
    QStringLiteral("Die PDF-Datei \"%1\" wurde nicht gespeichert: das Dokument hat keine Seite.");
const QString kCannotSave = QStringLiteral("Die PDF-Datei \"%1\" konnte nicht gespeichert werden: %2");
const QString kStartPageOutside =
    QStringLiteral("StartPage is only allowed within StartDoc and EndDoc!");
const QString kStartPageRequired = QStringLiteral("StartPage() is required!");
const QString kDefaultProducer = QStringLiteral("Verbora PDF");

// The resolution the writer is painted at: fine enough that the per-
// character positions of the layout survive, as on a printer.
constexpr int kWriterDpi = 600;
constexpr int32_t kDefaultRes = 72;

// Why a file of that name cannot be written; the writer's own answer when
// the folder looks writable.
QString WhyNotWritable(const QString& fileName, const QString& writerError) {
    const QFileInfo target(fileName);
    const QFileInfo folder(target.absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (target.isDir()) return kTargetIsFolder;
    if (!folder.exists()) {
        // A file where the path expects a folder is a different mistake
        // from a folder that is missing.
        for (QFileInfo up(folder.absolutePath()); !up.isRoot(); up = QFileInfo(up.absolutePath())) {
            if (up.exists()) {
                if (!up.isDir())
                    return kNotAFolder.arg(QDir::toNativeSeparators(up.absoluteFilePath()));
                break;
            }
        }
        return kNoFolder.arg(folderName);
    }
    if (!folder.isDir()) return kNotAFolder.arg(folderName);
    if (!folder.isWritable()) return kFolderReadOnly.arg(folderName);
    return kOtherReason.arg(writerError);
}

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
    // A document still open is given up, never saved half-way; the engine
    // library is let go.
    Discard();
    UnloadPDFEngine();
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
    auto file = std::make_unique<kesto::platform::SaveFile>(Filename);
    // Written beside the target and renamed over it at the end; never
    // written into the target directly, so a failure cannot spoil it.
    if (!file->open(QIODevice::WriteOnly)) {
        FLastError = 1;
        throw EWPException(kCannotStart.arg(QDir::toNativeSeparators(Filename),
                                            WhyNotWritable(Filename, file->errorString())));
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
        if (empty) throw EWPException(kNoPages.arg(QDir::toNativeSeparators(Filename)));
        return;
    }
    FCanvas.reset(); // ends the painter: the writer finishes the file
    FWriter.reset();
    const bool saved = FFile->commit();
    const QString why = saved ? QString() : FFile->errorString();
    FFile.reset();
    FPrinting = false;
    FXRes = FYRes = kDefaultRes;
    if (!saved) throw EWPException(kCannotSave.arg(QDir::toNativeSeparators(Filename), why));
    if (AutoLaunch && PDFLaunchHook()) PDFLaunchHook()(QFileInfo(Filename).absoluteFilePath());
}

} // namespace verbora
