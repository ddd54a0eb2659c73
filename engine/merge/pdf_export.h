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
#include "platform/pdfengine/wppdf.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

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

// --- the PDF engine library -----------------------------------------------
// One library for all exporters of the process, loaded by the first exporter
// that binds and freed when the last one unloads.
inline constexpr const char* WPPDFDefaultLibraryName = WPPDF_DEFAULT_LIBRARY;

// The guard of the library handle and use count, and the canvas lock of the
// page drawing; made by VerboraMergeStartup, nullptr outside it.
std::recursive_mutex* PDFEngineLock();
std::recursive_mutex* PDFCanvasLock();
// Whether a library is loaded and how many exporters are bound to it.
bool PDFEngineLoaded();
int32_t PDFEngineUseCount();

// The entry points looked up at the last binding.
struct TWPPDFEntryPoints {
    WPPDF_InitializeProc Initialize = nullptr;
    WPPDF_FinalizeProc Finalize = nullptr;
    WPPDF_SetIPropProc SetIProp = nullptr;
    WPPDF_SetSPropProc SetSProp = nullptr;
    WPPDF_SetSPropWProc SetSPropW = nullptr;
    WPPDF_ActionProc Action = nullptr;
    WPPDF_InitializePageProc InitializePage = nullptr;
    void* ProcessPDF = nullptr;
    void* VRBEXEC = nullptr;
};

// The read modes of an input PDF.
enum TWPPDFReadMode : int { wpReadNone, wpReadText, wpReadMetafile, wpReadBitmap };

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

    // --- the engine library -------------------------------------------------
    // The library's name, shared by all exporters: a file name (searched as
    // the system searches libraries, then in the program's folder) or a
    // registry reference "{hkcu}Key\Value" / "{hklm}Key\Value". The same
    // name changes nothing; another one raises "DLL is in use. Cannot unload
    // it" while this exporter has a document in the library, else this
    // exporter unloads and the name is replaced.
    static QString DLLName();
    void SetDLLName(const QString& name);
    // Binds this exporter to the library, loading it when no exporter has;
    // raises "DLL \"name\" was not found. PDF Export is not possible." or
    // "... is not compatible. ...". True when bound.
    bool LoadPDFEngine();
    void UnloadPDFEngine();
    bool DLLOK() const { return FDLLOK; }
    int32_t DLLInUse() const { return FDLLInUSE; }
    const QString& LoadedDLLName() const { return fLoadedDLLName; }
    // 0 (no probe), 3, or 4 to 7.
    int32_t EngineVersion() const { return FVersion; }
    bool UniCodeMode() const { return FUniCodeMode; }
    const TWPPDFEntryPoints& EntryPoints() const;
    // The library's document environment while a document is in it.
    void* dll_pdf_env() const { return pdf_env; }
    // Sets an integer property of the document; raises "Please call
    // SetIProp after BeginDoc" without one.
    bool PDFEngineSetIProp(int32_t id, int32_t value);

    // The library's reports.
    std::function<void(TWPCustomPDFExport* Sender)> OnInternStartPage;
    std::function<void(TWPCustomPDFExport* Sender, int32_t number, const QString& text)> OnError;
    std::function<void(TWPCustomPDFExport* Sender, void* data)> OnExtraInfo;
    std::function<void(TWPCustomPDFExport* Sender, QString& text)> OnMergeText;
    std::function<void(TWPCustomPDFExport* Sender)> OnReadInputPDF;
    TWPPDFReadMode PDFReadMode = wpReadNone;
    int32_t InputPageCount = 0;
    // The library calls back with the exporter as its user datum.
    static void PDFEngineCallback(void* user, int32_t kind, int32_t number, void* data);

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

protected:
    // The document in the library: binds, decides the Unicode mode, makes
    // the environment (raising "Initialization of PDF Engine failed"), sends
    // the settings and starts the document on Filename (memory when empty).
    // The start's result: 0 is success.
    int32_t StartEngineDocument();
    // Ends the document's content, saves it to Filename (when it has one)
    // and closes it; the save's result (0 success). The environment goes.
    int32_t EndEngineDocument();
    // The bytes of a document kept in memory (between the end of its
    // content and its close).
    QByteArray EngineMemoryOutput();
    void EngineSetSProp(int32_t id, const QString& value);

private:
    void Discard();
    void FinalizeEngineDocument();

    bool FDLLOK = false;
    int32_t FDLLInUSE = 0;
    QString fLoadedDLLName;
    int32_t FVersion = 0;
    bool FUniCodeMode = false;
    void* pdf_env = nullptr;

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
