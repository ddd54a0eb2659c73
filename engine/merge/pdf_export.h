#pragma once
// The PDF export component: the caller opens a document, and for every page
// starts a page, paints it on the page's canvas and ends the page; EndDoc
// finishes the file. TWPPDFPrinter is the concrete class the program
// creates.
//
// This exporter writes through Qt's PDF writer with the platform's painter
// canvas. The file is written into a temporary file in the target's folder
// and renamed over the target only by an EndDoc that was not aborted, so an
// aborted or failed export leaves an existing file of that name as it was.
// The settings the PDF engine library understands (font embedding, JPEG
// quality, compression, device modes, PDF/A) are kept for it; Qt's writer
// has no say in them. Of the document information Qt writes the title, and
// the producer as the creating program.
#include "platform/enum_set.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QPdfWriter;
namespace kesto::platform {
class SaveFile;
class Canvas;
class PainterCanvas;
} // namespace kesto::platform

namespace verbora {

enum TWPPDFFontMode : int {
    wpUseTrueTypeFonts,
    wpEmbedTrueTypeFonts,
    wpEmbedSymbolTrueTypeFonts,
    wpUseBase14Type1Fonts,
    wpEmbedSubsetTrueType_Charsets,
    wpEmbedSubsetTrueType_UsedChar,
    wpEmbedType3,
    wpEmbedCIDFonts,
};

enum TWPPDFAMode : int { wpPDFAOff, wpPDFALevelA, wpPDFALevelB, wpPDFALevel3B };

enum TWPJPEGQuality : int { wpNoJPEG, wpJPEG_10, wpJPEG_25, wpJPEG_50, wpJPEG_75, wpJPEG_100 };

enum TWPCompressStreamMethod : int {
    wpCompressNone,
    wpCompressFlate,
    wpCompressRunlength,
    wpCompressFastFlate,
};

// The device flags, in bit order.
enum TWPDevMode : int {
    wpNoBITBLTFillRect,
    wpNeverFill,
    wpWhiteBrushIsTransparent,
    wpExactTextPositioning,
    wpNoTextRectClipping,
    wpClipRectSupport,
    wpDontStackWorldModifications,
    wpDontAdjustTextSpacing,
    wpDontCropBitmaps,
    wpAllowTransparentBit,
    wpAlwaysHighResPDF,
    wpNeverHighResPDF,
    wpUseFontWidthArgument,
    wpNoTextScaling,
    wpMetaIsDOTNETEMF,
    wpInputIsWMFData,
    wpHatchBrushIsSolid,
    wpTestIfWeHaveCID,
    wpTextAsGlyphs,
    wpDisableAutoGlyphs,
    wpUseOldFontSubsetting,
    wpSimulateBoldFonts,
    wpConvertColorsToCMYK,
    wpWriteToUnicodeCMAP,
    wpDetailedGradients,
    wpOutlineNumberDetection,
    wpNoAutoTagsForPDFA,
    wpArabicAlwaysAsOutline,
    wpHebrewAlwaysAsOutline,
    wpNoOutlinesForASIANInPDFA,
    wpDontSimulateItalicFonts,
    wpPreserveBookmarkNames,
};
using TWPDevModes = kesto::platform::EnumSet<TWPDevMode>;

// The document information.
class TWPPDFExportInfo {
public:
    QString Author, Producer, Title, Subject, Keywords;
    QDateTime Date, ModDate;
};

// Opens a written PDF in the viewer (AutoLaunch); by default through the
// platform's replaceable URL opener. Tests put a recorder in its place;
// empty: nothing is opened.
using TWPPDFLaunchProc = std::function<void(const QString& fileName)>;
TWPPDFLaunchProc& PDFLaunchHook();

class TWPCustomPDFExport {
public:
    TWPCustomPDFExport();
    virtual ~TWPCustomPDFExport();
    TWPCustomPDFExport(const TWPCustomPDFExport&) = delete;
    TWPCustomPDFExport& operator=(const TWPCustomPDFExport&) = delete;

    // --- settings ---------------------------------------------------------
    QString Filename;
    bool AutoLaunch = false;
    TWPPDFExportInfo Info;
    TWPPDFFontMode FontMode = wpUseTrueTypeFonts;
    TWPPDFAMode PDFAMode = wpPDFAOff;
    TWPJPEGQuality JPEGQuality = wpNoJPEG;
    TWPCompressStreamMethod CompressStreamMethod = wpCompressNone;
    bool CreateThumbnails = false;
    bool ConvertJPEGData = false;
    TWPDevModes Modes{wpClipRectSupport, wpArabicAlwaysAsOutline};

    // --- state ------------------------------------------------------------
    // A document is in progress (between BeginDoc and EndDoc).
    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    // 1 after a document that could not be started.
    int32_t LastError() const { return FLastError; }
    // Pages started in this document.
    int32_t PageNumber() const { return FPageNumber; }
    int32_t XPixelsPerInch() const { return FXRes; }
    int32_t YPixelsPerInch() const { return FYRes; }
    int32_t PageRotation() const { return FRotation; }

    // --- document and page cycle ------------------------------------------
    // Starts the document. Raises "No filename or InMemoryMode was
    // specified!" without a file name; when the file cannot be written
    // there (LastError 1) a German message that names the file and the
    // reason (a missing folder, a file where a folder belongs, a target
    // that is a folder, a folder without write permission).
    virtual void BeginDoc();
    // A page of pagew x pageh pixels at xres x yres pixels per inch (0: 72).
    // The rotation is kept; the page is written upright. Raises "StartPage
    // is only allowed within StartDoc and EndDoc!" outside a document.
    virtual void StartPage(int32_t pagew, int32_t pageh, int32_t xres, int32_t yres,
                           int32_t rotation);
    // The canvas of the open page, at the writer's own resolution: painters
    // paint at its dpiX / dpiY. Raises "StartPage() is required!" without an
    // open page.
    virtual kesto::platform::Canvas* Canvas();
    // Closes the open page (nothing without one).
    virtual void EndPage();
    // Marks the document as aborted: its EndDoc saves nothing and opens
    // nothing, and a file of that name stays as it was.
    virtual void Abort();
    // Finishes the document: renames the written file over the target and
    // opens it when AutoLaunch is set; an aborted document is discarded.
    // Nothing outside a document. Raises a German message naming the file when
    // the file could not be written (the target then stays as it was).
    virtual void EndDoc();

private:
    void Discard();

    bool FPrinting = false;
    bool FAborted = false;
    bool FPageOpen = false;
    int32_t FLastError = 0;
    int32_t FPageNumber = 0;
    int32_t FXRes = 72, FYRes = 72, FRotation = 0;
    int FStateDepth = 0; // the canvas's saved-state depth at the page start
    std::unique_ptr<kesto::platform::SaveFile> FFile;
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<kesto::platform::PainterCanvas> FCanvas;
};

// The exporter the program creates; it adds nothing.
class TWPPDFPrinter : public TWPCustomPDFExport {};

} // namespace verbora
