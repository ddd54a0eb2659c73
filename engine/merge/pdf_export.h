#pragma once
// The PDF export component: the caller opens a document, and for every page
// starts a page, paints it on the page's canvas and ends the page; EndDoc
// finishes the file. TWPPDFPrinter is the concrete class the program
// creates.
//
// Every page is recorded on a canvas of the reference device (the screen,
// or the current printer), handed to the PDF engine library as a page
// stream and written there; the document settings, outlines, links, forms,
// watermarks, images, annotations and attachments go to the library through
// its numbered properties and actions. The library writes the file through
// a temporary file, so an aborted or failed export leaves an existing file
// of that name as it was.
#include "engine/layout/edit_control_object.h"
#include "platform/enum_set.h"
#include "platform/pdfengine/wppdf.h"

#include <QByteArray>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class QIODevice;
class QImage;
class QWidget;
namespace kesto::platform {
class Canvas;
class PageStreamCanvas;
class RecordingCanvas;
struct Font;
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

enum TWPPDFCidFontMode : int { wpCIDOff, wpCIDUnicode, wpCIDSymbolOnly };

enum TWPPDFAMode : int { wpPDFAOff, wpPDFALevelA, wpPDFALevelB, wpPDFALevel3B };

enum TWPJPEGQuality : int { wpNoJPEG, wpJPEG_10, wpJPEG_25, wpJPEG_50, wpJPEG_75, wpJPEG_100 };

enum TWPEncodeStreamMethod : int { wpEncodeNone, wpASCII85Encode, wpASCIIHexEncode };

enum TWPCompressStreamMethod : int {
    wpCompressNone,
    wpCompressFlate,
    wpCompressRunlength,
    wpCompressFastFlate,
};

enum TWPPDFPageMode : int { pwUseNone, wpUseOutlines, wpUseThumbs, wpFullScreen };
enum TWPPDFZoomMode : int { pwZoomDefault, pwZoomFitPage, pwZoomFitVertical, pwZoomFitHorizontal };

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

// The further device flags, in bit order.
enum TWPDeviceModeEx : int {
    wpDontRecreateClipLevel,
    wpWriteNeedAppearances,
    wpProhibitStretchDIBitsWithMask,
    wpDontSearchForImageDuplicates,
    wpDontDetectHorizontalDistortion,
    wpPrintTextWordByWord,
    wpThaiAlwaysAsOutline,
    wpMoveTopAlignedTextToBaseline,
    wpDisableRotationAlignCorrection,
    wpRenderTextInPathAsGlyph,
    wpDontWriteOutlineCountProperty,
    wpConvertColorsToGray,
};
using TWPDeviceModesEx = kesto::platform::EnumSet<TWPDeviceModeEx>;

enum TWPPDFOption : int {
    wpCreateAutoLinks,
    wpHideToolbar,
    wpHideMenuBar,
    wpHideWindowUI,
    wpCMYKFontMode,
    wpDisableAutoBoldSimulation,
    wpAllSymbolFontsAsGlyph,
    wpScalingNone,
};
using TWPPDFOptions = kesto::platform::EnumSet<TWPPDFOption>;

enum TWPPDFEncryptionFlag : int {
    wpEncryptFile,
    wpEnablePrinting,
    wpEnableChanging,
    wpEnableCopying,
    wpEnableForms,
    wpLowQualityPrintOnly,
    wpEnableDocAssembly,
    wpEnableFormFieldFillIn,
    wpEnableAccessibilityOp,
};
using TWPPDFEncryption = kesto::platform::EnumSet<TWPPDFEncryptionFlag>;

enum TWPPDFSecurity : int { wpp40bit, wpp128bit };

enum TWPPDFExtraMessage : int { wpOnEmbedFonts };
using TWPPDFExtraMessages = kesto::platform::EnumSet<TWPPDFExtraMessage>;

enum TWPPDFInputfileMode : int {
    pwIgnoreInput,
    pwAppendToInput,
    wpConvertInputToWatermark,
    wpUseInputAsWatermark,
};

enum TWPPDFCanvasReference : int { wprefScreen, wprefPrinter };

// Colours given to the library as page comments.
enum TWPColorSelect : int { wpFontColor, wpPenColor, wpFillColor };
enum TWPColorMode : int { wpStandardColor, wpRGBMode, wpCMYKMode, wpGrayMode };

// Embedded data: the icon shown and how the data is compressed.
enum TWPEmbedIcon : int { wpemNone, wpemGraph, wpemPushPin, wpemPaperclip, wpemTag };
enum TWPEmbedCompress : int { wpemDefault, wpemDontCompress, wpemIsZIP, wpemIsLZW };

// Text alignment of DrawRotatedText.
enum TWPRotatedTextAlign : int { wpraLeft, wpraRight, wpraCenter };

// The document information.
class TWPPDFExportInfo {
public:
    QString Author, Producer, Title, Subject, Keywords;
    QStringList Strings; // additional information lines
    QString CopyrightNotice, CopyrightURL;
    bool CopyrightPublicDomain = false;
    bool IsUTF8 = false;
    QDateTime Date, ModDate;
    // Author, both dates, producer, title, subject, keywords and the
    // additional lines.
    void Assign(const TWPPDFExportInfo& from);
};

// Opens a written PDF in the viewer (AutoLaunch); by default through the
// platform's replaceable URL opener. Tests put a recorder in its place;
// empty: nothing is opened.
using TWPPDFLaunchProc = std::function<void(const QString& fileName)>;
TWPPDFLaunchProc& PDFLaunchHook();

// --- the PDF engine library -----------------------------------------------
// One library for all exporters of the process, loaded by the first exporter
// that binds and freed when the last one unloads.
inline constexpr const char* kPDFDefaultLibraryName = WPPDF_DEFAULT_LIBRARY;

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

class TWPCustomPDFExport;

// A setting that reaches the library at once while a document is open:
// reads as its value, and assigning it runs the exporter's setter.
template <typename T> class TWPPDFSetting {
public:
    using Setter = void (TWPCustomPDFExport::*)(const T&);
    TWPPDFSetting(TWPCustomPDFExport* owner, Setter set, T value)
        : FOwner(owner), FSet(set), FValue(value) {}
    TWPPDFSetting(const TWPPDFSetting&) = delete;
    TWPPDFSetting& operator=(const TWPPDFSetting& o) { return *this = o.FValue; }
    TWPPDFSetting& operator=(const T& v) {
        (FOwner->*FSet)(v);
        return *this;
    }
    TWPPDFSetting& operator|=(const T& v) { return *this = T(FValue | v); }
    TWPPDFSetting& operator-=(const T& v) { return *this = T(FValue - v); }
    operator const T&() const { return FValue; }
    const T& value() const { return FValue; }
    friend bool operator==(const TWPPDFSetting& a, const T& b) { return a.FValue == b; }

private:
    friend class TWPCustomPDFExport;
    TWPCustomPDFExport* FOwner;
    Setter FSet;
    T FValue;
};

class TWPCustomPDFExport {
public:
    TWPCustomPDFExport();
    virtual ~TWPCustomPDFExport();
    TWPCustomPDFExport(const TWPCustomPDFExport&) = delete;
    TWPCustomPDFExport& operator=(const TWPCustomPDFExport&) = delete;

    // --- settings ---------------------------------------------------------
    QString Filename;
    // Written into Stream instead of a file.
    bool InMemoryMode = false;
    QIODevice* Stream = nullptr;
    bool AutoLaunch = false;
    TWPPDFExportInfo Info;
    TWPPDFFontMode FontMode = wpUseTrueTypeFonts;
    TWPPDFCidFontMode CidFontMode = wpCIDOff;
    // Level A turns plain, symbol and base-14 font modes into embedded
    // TrueType fonts.
    TWPPDFSetting<TWPPDFAMode> PDFAMode{this, &TWPCustomPDFExport::SetPDFAMode, wpPDFAOff};
    TWPPDFSetting<int32_t> PreselectedCJK{this, &TWPCustomPDFExport::SetPreselectedCJK, 128};
    TWPPDFSetting<TWPJPEGQuality> JPEGQuality{this, &TWPCustomPDFExport::SetJPEGQuality, wpNoJPEG};
    TWPEncodeStreamMethod EncodeStreamMethod = wpEncodeNone;
    TWPCompressStreamMethod CompressStreamMethod = wpCompressNone;
    TWPPDFPageMode PageMode = pwUseNone;
    TWPPDFZoomMode ZoomMode = pwZoomDefault;
    bool CreateThumbnails = false;
    // Stored and copied only.
    bool CreateOutlines = false;
    bool ConvertJPEGData = false;
    // Setting wpNeverHighResPDF newly drops wpAlwaysHighResPDF; then
    // wpAlwaysHighResPDF drops wpNeverHighResPDF.
    TWPPDFSetting<TWPDevModes> Modes{this, &TWPCustomPDFExport::SetModes,
                                     TWPDevModes{wpClipRectSupport, wpArabicAlwaysAsOutline}};
    TWPPDFSetting<TWPDeviceModesEx> ModesEx{this, &TWPCustomPDFExport::SetModesEx, {}};
    TWPPDFSetting<TWPPDFOptions> Options{this, &TWPCustomPDFExport::SetOptions, {}};
    TWPPDFEncryption Encryption;
    TWPPDFSecurity Security = wpp40bit;
    QByteArray UserPassword, OwnerPassword;
    QStringList ExcludedFonts, Type3Fonts;
    TWPPDFSetting<QByteArray> MergeStart{this, &TWPCustomPDFExport::SetMergeStart, {}};
    TWPPDFExtraMessages ExtraMessages;
    TWPPDFInputfileMode InputfileMode = pwIgnoreInput;
    QString InputFile;
    TWPPDFCanvasReference CanvasReference = wprefScreen;
    // The expected page count (0: not known).
    int32_t PageCount = 0;
    // Each page's stream is also written as "Page<n>.EMF" into
    // DebugMetafilePath (empty: "Debug" in the program's folder).
    bool DebugMode = false;
    QString DebugMetafilePath;
    int32_t PDFReadBitmapRes = 100;
    // The header and footer colour, handed to the library with each page.
    uint32_t HeaderFooterColor = 0xFF000010u;

    // Settings and information of another exporter.
    void Assign(const TWPCustomPDFExport& from);

    // Events around the document's start and end.
    std::function<void(TWPCustomPDFExport*Sender)> BeforeBeginDoc, AfterBeginDoc, BeforeEndDoc,
        AfterEndDoc;
    std::function<void(TWPCustomPDFExport* Sender, int32_t position)> OnUpdateGauge;
    // Asked at every page start: a recorded page to use as the page's
    // watermark (MetaHandle), or the name of a metafile (MetaFile).
    std::function<void(TWPCustomPDFExport* Sender, int32_t PageNumber,
                       const kesto::platform::RecordingCanvas*& MetaHandle, QString& MetaFile)>
        OnReadWatermarkMeta;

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
    // Action 4548 with a UTF-16 command; -1 without a document.
    int32_t InternEngineCommand(int32_t id, const QString& command);
    // The free command (action 4548), only while printing.
    int32_t Command(const QString& s, int32_t val);
    // Reinitialises the library's drawing context (action 4551).
    void InitDC();
    // Font widths enlarged by percent (property 22).
    void EnlargeFontWidth(int32_t percent);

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
    // A document is in progress (between BeginDoc and EndDoc). Setting it
    // starts or ends the document.
    bool Printing() const { return FPrinting; }
    void SetPrinting(bool value);
    bool Aborted() const { return FAborted; }
    // 1 after a document that could not be started, 2 after one that could
    // not be saved.
    int32_t LastError() const { return FLastError; }
    // Pages started in this document.
    int32_t PageNumber() const { return FPageNumber; }
    int32_t XPixelsPerInch() const { return FXRes; }
    int32_t YPixelsPerInch() const { return FYRes; }
    int32_t PageRotation() const { return FRotation; }
    // The size of the open page's recording in hundredths of a millimetre.
    QSize MetafileSize() const { return FMetaSize; }
    // The reference device's resolution while a document is open (the
    // screen's 96 dpi, or the current printer's).
    int32_t ReferenceDpiX() const { return FRefDpiX; }
    int32_t ReferenceDpiY() const { return FRefDpiY; }
    // A page's recording could not be turned into PDF.
    bool EMFErrorDuringCreation() const;

    // --- document and page cycle ------------------------------------------
    // Starts the document in the library. Raises "No filename or
    // InMemoryMode was specified!" without a target; when the document
    // cannot be started there (LastError 1) a German message that names the
    // file and the reason (a missing folder, a file where a folder belongs,
    // a target that is a folder, a folder without write permission), or
    // "Cannot start PDF Document!" when the library refuses for a reason of
    // its own. A failed start leaves no environment.
    virtual void BeginDoc();
    // A page of pagew x pageh pixels at xres x yres pixels per inch (0: 72).
    // Raises "StartPage is only allowed within StartDoc and EndDoc!" outside
    // a document.
    virtual void StartPage(int32_t pagew, int32_t pageh, int32_t xres, int32_t yres,
                           int32_t rotation);
    // The canvas of the open page, made on first use: the reference device
    // (its dpiX / dpiY), with the page resolution mapped onto it. Raises
    // "StartPage() is required!" without an open page.
    virtual kesto::platform::Canvas* Canvas();
    // Closes the open page (nothing without one).
    virtual void EndPage();
    // Marks the document as aborted: its EndDoc ends it in the library but
    // saves nothing and opens nothing, and a file of that name stays as it
    // was.
    virtual void Abort();
    // Finishes the document: saves it (into Stream, or as Filename) and
    // opens the file when AutoLaunch is set; nothing outside a document. A
    // document without a page, or one the library could not save (LastError
    // 2), raises a German message naming the file, and the target stays as
    // it was.
    virtual void EndDoc();
    // The form's image as one page: in screenshot mode the whole window,
    // else its frame above the client area and the client area in the
    // form's colour.
    void PrintForm(QWidget* form, bool screenshotmode);

    // --- watermarks and forms ----------------------------------------------
    void StartWatermark(const QString& Name, int32_t pagew, int32_t pageh, int32_t xres,
                        int32_t yres);
    void EndWatermark();
    void UseWatermark(const QString& Name);
    void UseWatermarkEx(const QString& Name, int32_t Width, int32_t Height, int32_t Angle);
    void UsePDFWatermark(int32_t InputPageNo);
    void UseXForm(const QString& Name, int32_t x, int32_t y, int32_t w, int32_t h);
    void UseXFormEx(const QString& Name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle);

    // --- drawing -------------------------------------------------------------
    // A recorded page drawn at x, y (its own size), or into w x h.
    void DrawMetafile(int32_t x, int32_t y, const kesto::platform::RecordingCanvas* meta);
    void DrawMetafileEx(int32_t x, int32_t y, int32_t w, int32_t h,
                        const kesto::platform::RecordingCanvas* meta, int32_t DrawCanvasMetaXRes,
                        int32_t DrawCanvasMetaYRes);
    // A page stream from memory (action 4558).
    void DrawMetafileFromMemory(int32_t x, int32_t y, int32_t w, int32_t h, const void* emfdata,
                                int32_t emfdatalen);
    // A Windows metafile: no player here; drawn as the picture placeholder.
    void DrawWMFFile(int32_t x, int32_t y, int32_t w, int32_t h, const QString& WMFImageFile);
    int32_t DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h, const QImage& handle);
    int32_t DrawBitmapClone(int32_t x, int32_t y, int32_t w, int32_t h, int32_t LastBitmapID);
    // ColorMode 0 colour, 1 grey, 2 CMYK.
    int32_t DrawJPEG(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceW, int32_t SourceH,
                     const void* Buffer, int32_t BufLen, int32_t ColorMode);
    int32_t DrawJPG(int32_t x, int32_t y, int32_t w, int32_t h, const void* JPGImage,
                    int32_t JPGImageSize, bool OnCanvasMode);
    int32_t DrawPNG(int32_t x, int32_t y, int32_t w, int32_t h, const void* PNGImage,
                    int32_t PNGImageSize, bool OnCanvasMode);
    int32_t DrawPNGFile(int32_t x, int32_t y, int32_t w, int32_t h, const QString& PNGImageFile,
                        bool OnCanvasMode);
    int32_t DrawCCITT(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceColumns,
                      int32_t SourceRows, int32_t mode, const void* Buffer, int32_t BufLen);
    // A graphic of the program's picture kinds: a recorded page
    // ("TMetafile"), a bitmap ("TBitmap"), JPEG bytes ("TJPEGImage"); any
    // other class raises "Cannot convert " and its class name.
    struct TGraphic {
        QString ClassName;
        const kesto::platform::RecordingCanvas* Meta = nullptr;
        QImage* Bitmap = nullptr;
        QByteArray Jpeg;
        int32_t Width = 0, Height = 0;
    };
    int32_t DrawTGraphic(int32_t x, int32_t y, int32_t w, int32_t h, const TGraphic* Graphic);
    int32_t DrawGraphicFile(int32_t x, int32_t y, int32_t w, int32_t h, const QString& FileName);
    void DrawRotatedText(const QString& Text, int32_t Angle, int32_t Left, int32_t Top,
                         int32_t Width, int32_t Height, TWPRotatedTextAlign Alignment,
                         const kesto::platform::Font& Font);

    // --- navigation and extras ------------------------------------------------
    void SetBookmark(const QString& BookMarkName, int32_t x, int32_t y);
    void SetLinkArea(const QString& BookMarkName, const QRect& r);
    void SetOutlineCharset(int32_t CharSet);
    int32_t SetOutline(const QString& Caption, const QString& BookMarkName, int32_t aPrevious,
                       int32_t aParent);
    int32_t SetOutlineXY(const QString& Caption, int32_t X, int32_t Y, int32_t aPrevious,
                         int32_t aParent);
    int32_t SetOutlineW(const QString& Caption, const QString& BookMarkName, int32_t aPrevious,
                        int32_t aParent);
    int32_t SetOutlineXYW(const QString& Caption, int32_t X, int32_t Y, int32_t aPrevious,
                          int32_t aParent);
    int32_t DrawAnnotation(int32_t mode, const QByteArray& type, const QStringList& params,
                           const std::vector<QPoint>& points, int32_t popup = 0,
                           const void* AnnotData = nullptr, int32_t AnnotDataLen = 0);
    int32_t DrawAnnotation(int32_t mode, const QByteArray& type, const QStringList& params,
                           const QStringList& appearance, const std::vector<QPoint>& points,
                           int32_t popup = 0, const void* AnnotData = nullptr,
                           int32_t AnnotDataLen = 0);
    bool AddFileAttachment(const QString& Name, const QString& Description,
                           const QDateTime& ModDate, const QString& FileName, const QString& Type);
    bool AddFileAttachment(const QString& Name, const QString& Description,
                           const QDateTime& ModDate, const QByteArray& Data, const QString& Type);
    // The file under its own name, with its date and the media type of its
    // extension (AttachmentType).
    bool AddFileAttachment(const QString& FileName);
    static QString AttachmentType(const QString& FileName);
    void AddXMPExtra(const QString& SchemaPartXML, const QString& InfoPartXML);
    void EmbedData(const QString& aName, const QRect& r, TWPEmbedIcon Icon, QIODevice* data,
                   TWPEmbedCompress compressmode, const QString& FileExtension = QString());
    // The sub type of embedded data by its extension.
    static QByteArray EmbedSubType(const QString& extension);

    // --- page comments and colours --------------------------------------------
    void WriteGDIComment(int32_t Comm, const QRect& r, const void* data, int32_t datalen);
    void WriteGDICommentStr(int32_t Comm, const QRect& r, const QByteArray& text);
    void WriteGDICommentStr(int32_t Comm, const QRect& r, const QString& text);
    void DrawTextField(const QString& Text, const QRect& R, const QString& FieldName,
                       const QString& Hint, int32_t FontSize, TWPOEditControlPDF Options,
                       TWPOEditControlPDFFont Font, uint32_t BGColor, const QString& Items);
    void DrawCheckbox(const QRect& R, bool Value, const QString& FieldName, const QString& Hint);
    void SetColorEx(TWPColorSelect Select, TWPColorMode Mode, double RC, double GM, double BY,
                    double K);
    void SelectColorMode(TWPColorSelect Select, TWPColorMode Mode);

protected:
    // Virtual steps around the page cycle.
    virtual void EnterCanvasLock();
    virtual void LeaveCanvasLock();
    virtual void PrepareFirstPage(int32_t pageNumber, TWPPDF_InitRec& rec, int32_t xres,
                                  int32_t yres);
    virtual void PageClosing(int32_t pageCount);
    virtual void CloseCanvas();

    // The document in the library: binds, makes the environment (raising
    // "Initialization of PDF Engine failed"), runs the start events, sends
    // the settings in their order and starts the document on Filename (in
    // memory without one). The start's result: 0 is success.
    int32_t StartEngineDocument();
    // Ends the document's content, saves it to Stream and Filename unless
    // aborted, and closes it; the save's result (0 success). The
    // environment goes.
    int32_t EndEngineDocument();
    void EngineSetSProp(int32_t id, const QString& value);
    void EngineSetSProp8(int32_t id, const QByteArray& value);

private:
    void SetPDFAMode(const TWPPDFAMode& v);
    void SetPreselectedCJK(const int32_t& v);
    void SetJPEGQuality(const TWPJPEGQuality& v);
    void SetModes(const TWPDevModes& v);
    void SetModesEx(const TWPDeviceModesEx& v);
    void SetOptions(const TWPPDFOptions& v);
    void SetMergeStart(const QByteArray& v);
    void InitEngineEnvironment();
    void SendEngineSettings();
    void FinalizeEngineDocument();
    int32_t Action(int32_t id, intptr_t value, void* data);
    void InternStartPage(bool asPage, const QString& formName);
    void FreeCanvas();
    void ReadPageWatermark(QString& watermark);
    void UpdateReferenceDC(bool starting);
    void DebugWrite(const QByteArray& stream);
    int32_t DrawImage(PDFImageRecord& rec);
    // A PNG or JPEG file's bytes: as a page comment of the canvas, or to
    // the library as an image of that kind.
    int32_t DrawEncodedImage(int32_t x, int32_t y, int32_t w, int32_t h, const void* data,
                             int32_t size, bool OnCanvasMode, int32_t comment, int32_t kind);
    int32_t OutlineAction(const QString& caption, const QString& bookmark, int32_t x, int32_t y,
                          int32_t relation, int32_t reference);
    bool Attach(const QString& Name, const QString& Description, const QDateTime& ModDate,
                const QString& FileName, const QByteArray* Data, const QString& Type);
    void DrawPlaceholder(int32_t x, int32_t y, int32_t w, int32_t h);

    bool FDLLOK = false;
    int32_t FDLLInUSE = 0;
    QString fLoadedDLLName;
    int32_t FVersion = 0;
    bool FUniCodeMode = false;
    void* pdf_env = nullptr;

    bool FPrinting = false;
    bool FAborted = false;
    bool FPageOpen = false;
    bool FEMFError = false;
    int32_t FLastError = 0;
    int32_t FPageNumber = 0;
    int32_t FInternPageCount = 0;
    int32_t FXRes = 72, FYRes = 72, FRotation = 0;
    int32_t FPageW = 0, FPageH = 0;
    int32_t FLastPageW = 0, FLastPageH = 0;
    int32_t FRefDpiX = 96, FRefDpiY = 96;
    int32_t FNextFieldNumber = 1;
    bool FReusePageRecord = false;
    bool FStartFirstPage = false;
    TWPPDF_InitRec FPageRec{};
    QSize FMetaSize;
    QString FEngineMessage; // the library's last error report
    QString FXMPSchema, FXMPInfo;
    QStringList FWatermarks;
    // The open page's canvas: what is drawn goes into its page stream as
    // it comes.
    std::unique_ptr<kesto::platform::PageStreamCanvas> FCanvas;
    // A page stream drawn at x, y (its own size), or into w x h.
    void DrawPageStream(int32_t x, int32_t y, int32_t w, int32_t h, std::string_view stream,
                        int32_t xres, int32_t yres);
};

// The exporter the program creates; it adds nothing.
class TWPPDFPrinter : public TWPCustomPDFExport {};

} // namespace verbora
