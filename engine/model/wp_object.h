#pragma once
// TWPObject: the content a text object of type wpobjImage shows (a picture,
// a shape, a text box, a control wrapper). Text objects refer to it; the
// document or its format tables own it through their referenced-object
// lists. This is the base class with the default behaviour every kind of
// embedded object starts from: it holds no data of its own, so it loads
// nothing, saves nothing and has no content size. The image, shape and
// field classes override what they can do.
#include "platform/enum_set.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class QWidget;

namespace kesto::platform {
class Canvas;
class StringList;
} // namespace kesto::platform

namespace verbora {

class TWPDocumentLink;
class TWPObject;
class TWPTextObj;
class TParagraph;
class TWPVirtPageLines;
class TWPRTFEngineBasis;
class TWPRTFDataBlock;
class TWPCustomTextReader;
class TWPReadOleData;
class TWPReadPictData;
class TWPCustomTextWriter;
class TVerboraInplaceEditorAbstractBase;
enum TWPBackgroundImageMode : int;
using TWPBackgroundImageModeSet = kesto::platform::EnumSet<TWPBackgroundImageMode>;

// Whoever holds an embedded object in a referenced-object list (a document
// or a set of format tables). An object that goes away leaves that list.
class TWPReferencedObjectOwner {
public:
    virtual ~TWPReferencedObjectOwner() = default;
    virtual void RemoveReferencedObject(TWPObject* object) = 0;
};

// An editor engine that keeps a drawing rectangle for an embedded object.
class TWPObjectDrawHost {
public:
    virtual ~TWPObjectDrawHost() = default;
    virtual void RemoveDrawRect(TWPObject* object) = 0;
};

inline constexpr char WPTextBoxClassName[] = "TWPORTFTextBox";

// How the RTF writer stores an object.
enum TWPObjectWriteRTFMode : uint8_t { wobAutomatic, wobOnlyStandard, wobOnlyRTF, wobBoth };

// The class-name header in front of an object stream: tag 3601, the length
// of the name field (1..99) and the zero-terminated ANSI name. Writers cut
// the name to 98 characters; a reader that finds another tag or a longer
// field sees no header and answers an empty name.
inline constexpr uint16_t WPClassNameHeaderTag = 3601;
void WriteClassNameHeader(const QString& name, QIODevice* stream);
QString ReadClassNameHeader(QIODevice* stream);

// What an object can be asked to do beyond drawing itself.
enum TWPObjectState : int { wpobjAdjustToTextHeight, wpobjIsInplaceEditor };
using TWPObjectStates = kesto::platform::EnumSet<TWPObjectState>;
enum TWPTextObjectPaintOption : int { wpPaintObj_AutoScreenOptimation, wpPaintObj_AutoAntialias };
using TWPTextObjectPaintOptions = kesto::platform::EnumSet<TWPTextObjectPaintOption>;
// Where and how an object is painted.
enum TWPTextObjectPaintMode : int {
    wpPaintObjInEditor,
    wpPaintObjInInactiveLayer,
    wpPaintObjDestIsPDF,
    wpPaintObjMetaAsBitmap,
    wpPaintObjDestIsPrinter,
    wpInMakeGraphic,
    wpPaintObjInRTFLabel,
};
using TWPTextObjectPaintModes = kesto::platform::EnumSet<TWPTextObjectPaintMode>;
// How a page is painted: what is left out, what is shown beyond the text
// and where the page goes (screen desktop, printer, PDF output).
enum TWPPaintMode : int {
    wppPaintHGrid,
    wppPaintVGrid,
    wppNoImages,
    wppNoTextAtAll,
    wppNoParShading,
    wppNoParLines,
    wppAllFontsAreBlack,
    wppWhiteIsTransparent,
    wppGrayHeaderFooter,
    wppGrayAll,
    wppNoWatermarks,
    wppNoHeaderFooter,
    wppUsePrintPageNumberFromEnviroment,
    wppShowSelection,
    wppShowTableRowIndicator,
    wppShowHotStyles,
    wppShowGridlines,
    wppTextAsBlocks,
    wppShowMargins,
    wppPrintPageFrame,
    wppShowSpecialTextAreas,
    wppNoPageBackground,
    wppShowFocusOptional,
    wppShowSymbolsOptional,
    wppOutputToPrinter,
    wppInPaintDesktop,
    // Painting for the PDF engine (follows wppInPaintDesktop).
    wppOutputToPDF,
    wppInUseSaveDC,
    wppPaintAllParBackground,
    wppPaintAllCellBackground,
    wppNoSaveDC,
};
using TWPPaintModes = kesto::platform::EnumSet<TWPPaintMode>;

// The engine-wide object painter the layout installs at start-up; PaintEx
// hands the object to it. Empty until then.
using TWPObjectPaintProc =
    std::function<void(TWPObject* obj, kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                       TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                       int32_t yres, TWPRTFEngineBasis* Memo)>;
TWPObjectPaintProc& WPObjectPaintProc();

// The text of a "PAINT_CALC" field on a body page, asked when the engine's
// own paint-calculation event gave none: true when ResultText holds it.
// Nothing in the program installs it; a host may.
class TWPVirtPage;
using TWPTextObjectPaintCalcProc = std::function<bool(
    TWPRTFEngineBasis* Engine, TWPTextObj* pobj, TParagraph* Par, TWPVirtPage* Page, int32_t pagenr,
    TWPRTFDataBlock* textbody, QString& ResultText, kesto::platform::Canvas* PaintCanvas)>;
TWPTextObjectPaintCalcProc& WPTextObjectPaintCalcProc();

// The other painting hooks of the engine, empty until the drawing hooks,
// the text-object painters and the PDF form fields install them; painting
// does its own work where a hook is empty.
struct TWPVirtPageImageLineRef;
class TWPVirtPage;
class TWPDynamicObject;
// Bits of the paragraph-background hook's flags: in, the border pass; out,
// what the hook painted and whether the page stops here.
inline constexpr uint8_t WPParShadeInBorderPass = 8;
inline constexpr uint8_t WPParShadeDoneBorders = 1;
inline constexpr uint8_t WPParShadeDoneShading = 2;
inline constexpr uint8_t WPParShadeStopPage = 4;
using TWPParagraphBackgroundProc = std::function<void(
    TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas, void* Unused, uint8_t& Modes,
    TWPVirtPageImageLineRef& LineData, TWPPaintModes PaintMode, TWPVirtPage* Page)>;
TWPParagraphBackgroundProc& WPParagraphBackgroundProc();
// Writes text in a colour font (emoji); false when it did not.
using TWPColorFontTextProc = std::function<bool(kesto::platform::Canvas* Canvas, int32_t x,
                                                int32_t y, const QRect& R, const QString& Text)>;
TWPColorFontTextProc& WPColorFontTextProc();
using TWPDynamicObjectPaintProc = std::function<void(
    kesto::platform::Canvas* Canvas, int32_t XOffset, int32_t YOffset, TWPDynamicObject* Obj)>;
TWPDynamicObjectPaintProc& WPDynamicObjectPaintProc();
// Called for each text object while a page is painted for the PDF engine;
// Handled reports that the hook wrote the field.
using TWPPDFFormFieldProc = std::function<void(kesto::platform::Canvas* Canvas, TWPTextObj* Obj,
                                               const QRect& R, bool& Handled)>;
TWPPDFFormFieldProc& WPPDFFormFieldProc();
// Fills the rectangle with a gradient between two colours; the drawing
// hooks install it, nothing in the program calls it.
using TWPGradientRectProc = std::function<void(kesto::platform::Canvas* Canvas, const QRect& R,
                                               uint32_t Color1, uint32_t Color2)>;
TWPGradientRectProc& WPGradientRectProc();
// On when the colour-emoji font is installed; the drawing hooks set it.
bool& WPColorEmojiFontAvailable();
// Metafiles drawn by the image hook instead of the plain painter; off.
bool& WPMetafilesThroughImageHook();

// A memory stream whose reserved size callers may set (the picture data
// buffer of the readers keeps its reservation between pictures).
class TWPMemoryStream : public QBuffer {
public:
    TWPMemoryStream() { open(QIODevice::ReadWrite); }
    qsizetype Capacity() const { return data().capacity(); }
    void SetCapacity(qsizetype n) { buffer().reserve(n); }
    // Empties the stream; the reservation stays.
    void Clear() {
        buffer().resize(0);
        seek(0);
    }
};

// The data of one OLE record with the record's format identifier and its
// two further numbers.
class TWPObjectDataStream : public TWPMemoryStream {
public:
    uint32_t val_a = 0;
    uint32_t val_b = 0;
    uint32_t val_c = 0;
};

// The OLE record forms: magic numbers and header sizes.
inline constexpr uint32_t WPOLEMagic = 1281;          // version of an RTF OLE record
inline constexpr uint32_t WPOLEBinaryMagic = 1281445; // binary record
inline constexpr int WPOLEHeaderSize = 24;            // the six numbers of an RTF record
inline constexpr int WPOLEBinaryHeaderSize = 52;
inline constexpr int WPOLEBinaryNameSize = 32;
inline constexpr int WPOLEHexBytesPerLine = 39;

// Writes each of len bytes as two lower-case hex digits into buffer (which
// holds 2 * len characters).
void HexEncodeLower(const uint8_t* data, char* buffer, int64_t len);

// Where OLE records and object data go when they are saved: the writer
// base gives its buffered output (raw or as hex) through this.
class TWPObjectOutput {
public:
    virtual ~TWPObjectOutput() = default;
    // Raw bytes, or two lower-case hex digits per byte with AsHex. Line
    // breaks of the hex form are the caller's.
    virtual void WriteBytes(const char* data, int64_t len, bool AsHex) = 0;
};

// ---- Typed published properties of object classes
// A published property that is not a text, as the component stream keeps
// it: Integer as the smallest integer kind that holds it, Boolean as
// true/false, Color as a colour identifier ("clRed") or else an integer,
// Enumeration as the identifier of its value (an index into Names), Set as
// the identifiers of its members (bit i stands for Names[i]). Get and Set go
// through the class's own accessors, so setters keep their rules. Written
// after the text properties in the order given, each only when Stored
// answers true (always without Stored); read back by name (case ignored),
// where a value of the wrong kind or an unknown identifier is skipped.
// Dotted names ("Brush.Color") stand for a property of an owned part.
// Strings is a string list, kept as a list of texts under the list's
// "<name>.Strings"; it goes through GetStrings and SetStrings instead of Get
// and Set, and an empty list is not written.
enum class TWPObjectPropertyKind { Integer, Boolean, Color, Enumeration, Set, Strings };
struct TWPObjectProperty {
    const char* Name = nullptr;
    TWPObjectPropertyKind Kind = TWPObjectPropertyKind::Integer;
    // Integer: the value (32 bits); Boolean: 0 or 1; Color: the TColor bits;
    // Enumeration: the index; Set: the member bits.
    std::function<int64_t()> Get;
    std::function<void(int64_t)> Set;
    std::vector<const char*> Names = {};
    std::function<bool()> Stored = {};
    std::function<QStringList()> GetStrings = {};
    std::function<void(const QStringList&)> SetStrings = {};
};

class TWPObject {
public:
    explicit TWPObject(TWPDocumentLink* RTFData);
    // An object that shows a graphic from the start.
    TWPObject(TWPDocumentLink* RTFData, const QImage& aGraphic);
    // An object that wraps a window control. The base class keeps nothing
    // of the control (FControl stays empty and the object never owns the
    // widget); a class that shows the control stores it itself.
    TWPObject(TWPDocumentLink* RTFData, QWidget* aControl);
    // Frees the OLE streams, leaves the owner's referenced-object list and
    // drops the picture and the shape parameters.
    virtual ~TWPObject();
    TWPObject(const TWPObject&) = delete;
    TWPObject& operator=(const TWPObject&) = delete;

    // The class name the registries and the writers know the object by.
    virtual QString ClassName() const { return QStringLiteral("TWPObject"); }
    // A new object of the same class for NewRTFData with this object's
    // properties and data.
    std::unique_ptr<TWPObject> CreateCopy(TWPDocumentLink* NewRTFData) const;
    // Copies the published properties and, when the source can save its
    // data, the data.
    virtual void Assign(const TWPObject* Source);
    // A bitmap goes into the picture holder.
    void Assign(const QImage& Source);

    TWPDocumentLink* ParentDataCollection() const { return FDataCollection; }
    void SetParentDataCollection(TWPDocumentLink* doc) { FDataCollection = doc; }
    TWPReferencedObjectOwner* OwnedBy() const { return FOwnedBy; }
    void SetOwnedBy(TWPReferencedObjectOwner* owner) { FOwnedBy = owner; }
    TWPObjectDrawHost* UsedInMemo() const { return FUsedInMemo; }
    void SetUsedInMemo(TWPObjectDrawHost* host) { FUsedInMemo = host; }

    // The component name (the root name of the property block).
    const QString& ComponentName() const { return FComponentName; }
    void SetComponentName(const QString& value) { FComponentName = value; }
    const QString& CreatedForClassName() const { return FCreatedForClassName; }
    void SetCreatedForClassName(const QString& value) { FCreatedForClassName = value; }
    QString FileExtension() const {
        return FFileExtension.isEmpty() ? CurrentExt() : FFileExtension;
    }
    void SetFileExtension(const QString& value) { FFileExtension = value; }
    // The extension as set, without falling back to CurrentExt.
    const QString& FileExtensionField() const { return FFileExtension; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    const QString& url() const { return FURL; }
    void Seturl(const QString& value) { FURL = value; }
    const QString& LocationURL() const { return FLocationURL; }
    void SetLocationURL(const QString& value) { FLocationURL = value; }
    // Published properties.
    int32_t WidthTW() const { return FWidthTW; }
    void SetWidthTW(int32_t value) { FWidthTW = value; }
    int32_t HeightTW() const { return FHeightTW; }
    void SetHeightTW(int32_t value) { FHeightTW = value; }
    const QString& StreamName() const { return FStreamName; }
    void SetStreamName(const QString& value) { FStreamName = value; }
    const QString& Extra() const { return FExtraString; }
    void SetExtra(const QString& value) { FExtraString = value; }
    const QString& objname() const { return FObjName; }
    void Setobjname(const QString& value) { FObjName = value; }
    int32_t ObjTag() const { return FObjTag; }
    void SetObjTag(int32_t value) { FObjTag = value; }
    const QString& CustomHTMLWriteAttribute() const { return FCustomHTMLWriteAttribute; }
    void SetCustomHTMLWriteAttribute(const QString& value) { FCustomHTMLWriteAttribute = value; }
    TWPObjectWriteRTFMode WriteRTFMode() const { return FWriteRTFMode; }
    void SetWriteRTFMode(TWPObjectWriteRTFMode value) { FWriteRTFMode = value; }
    bool UsePageWidth() const { return FUsePageWidth; }
    void SetUsePageWidth(bool value) { FUsePageWidth = value; }
    // The data has been loaded, or needs no loading.
    bool LoadStreamDone() const { return FLoadStreamDone; }
    void SetLoadStreamDone(bool value) { FLoadStreamDone = value; }
    bool SavingBinary() const { return FSavingBinary; }

    // Rotation in degrees, kept in 0..359; a change repaints (message 1000).
    int32_t Rotation() const { return fRotation; }
    void SetRotation(int32_t value);
    bool Transparent() const { return GetTransparent(); }
    void SetTransparent(bool value) { SetTransparentValue(value); }
    // The graphic the picture holder keeps; nullptr without one.
    const QImage* Graphic() const { return GetGraphic(); }
    // The picture holder, made on first use.
    QImage& Picture();
    bool HasPicture() const { return FPicture != nullptr; }
    // Name=Value shape parameters; reading makes the list.
    kesto::platform::StringList& ShapeParam();
    // Copies the lines; nullptr drops the list.
    void SetShapeParam(const kesto::platform::StringList* value);
    bool HasShapeParam() const { return FShapeParam != nullptr; }
    QString GetShapeParamValue(const QString& aName, const QString& aDef) const;
    void SetShapeParamValue(const QString& aName, const QString& Value);
    int32_t CanvasXRes() const { return FCanvasXRes; }
    int32_t CanvasYRes() const { return FCanvasYRes; }
    TWPRTFEngineBasis* PaintingMemo() const { return FPaintingMemo; }
    TWPTextObjectPaintOptions PaintOptions() const { return FPaintOptions; }
    // The wrapped window control, observed only; empty unless a class set it.
    const QPointer<QWidget>& Control() const { return FControl; }
    bool AllowFrame() const { return _AllowFrame; }
    bool _DisablePDFDirectEmbedding = false;

    // ------------------------------------------------------------------
    // Object streams (wp_object_stream.cpp)

    // The published properties in the binary component stream form
    // ("TPF0", class and component name, the properties, two end marks).
    // Reading skips properties it does not know and ends quietly at the
    // first malformed value; it leaves the stream just after the block.
    virtual bool ReadProperties(QIODevice* stream);
    virtual void WriteProperties(QIODevice* stream) const;
    // Writes an object stream: header, properties, the extension and the
    // data (only a header and the properties for a linked object, unless
    // AlwaysEmbed or the document ignores stream names).
    void SaveVCL(QIODevice* data, bool AlwaysEmbed = false);
    // Reads an object stream into this object: the class-name header and
    // the properties when the header names this object's class (else the
    // whole stream is raw data), the extension, then the data.
    void LoadVCL(QIODevice* data, bool CreateNewName);
    // Gives the object a name no other object of its document uses.
    void MakeUniqueName();

    // ------------------------------------------------------------------
    // OLE data (wp_object_ole.cpp)
    // Reads the OLE records of ReadOleData's data into the OLE streams.
    virtual bool ReadRTFOLE(TWPCustomTextReader* Reader, TWPReadOleData* ReadOleData);
    // The same from a stream of records, from its start.
    bool ReadOLERecords(QIODevice* objdata);
    bool SaveRTFOLE(QIODevice* outs, bool AsHex) const;
    bool LoadOLEBinary(QIODevice* data);
    bool SaveOLEBinary(TWPObjectOutput* Writer, bool AsHex) const;
    // Takes data (set to nullptr): a stream of the same class name is
    // replaced, else the stream is appended.
    void AddOLEStream(const QString& objclassname, std::unique_ptr<TWPMemoryStream>& data);
    // The first stream of that class name, rewound, or nullptr.
    TWPMemoryStream* GetOLEData(const QString& objclassname) const;
    void DeleteOLEData(const QString& objclassname);
    void ClearOLEStreams();
    int32_t OLEStreamCount() const { return int32_t(FOLEStreams.size()); }
    QString OLEStreamName(int32_t i) const;

    // ------------------------------------------------------------------
    // Virtual operations with the base class's behaviour.
    virtual void BeforeLoadVCL() {}
    // The extension of the current data.
    virtual QString CurrentExt() const { return QStringLiteral("???"); }
    virtual void BeforeSaveVCL() {}
    virtual void AfterSaveVCL() {}
    virtual bool IsBitmap() const { return false; }
    // Objects that hold their own text return it.
    virtual TWPRTFDataBlock* GetRTFDataBlock() const { return nullptr; }
    virtual int32_t GetMinHeight(int32_t def) const { return def; }
    virtual int32_t GetMinWidth(int32_t def) const { return def; }
    // Drops the graphic.
    virtual void Clear() { SetGraphic(nullptr); }
    virtual TWPObjectStates GetState() const { return {}; }
    // Scales WidthTW x HeightTW (or the content size) down into w x h,
    // keeping the proportions.
    virtual void ScaleWH(int32_t w, int32_t h, bool UseContentsSize);
    virtual QString WritePlaceHolderStr() const { return QString(); }
    virtual bool NeedTempBitmapStretchDraw() const { return false; }
    virtual void Compress() {}
    virtual void CompressOnTheFly(const QString& Format, bool AlsoWMF) {
        (void)Format, (void)AlsoWMF;
    }
    // 101 = width, 102 = height when the manager passes them.
    virtual void SetObjProp(int32_t id, int32_t Value) { (void)id, (void)Value; }
    virtual int32_t GetObjProp(int32_t id) const {
        (void)id;
        return 0;
    }
    virtual TVerboraInplaceEditorAbstractBase* InplaceEditor(const QString& InplaceClass) {
        (void)InplaceClass;
        return nullptr;
    }
    virtual bool HasGPPImage(TWPObject*& obj) {
        obj = nullptr;
        return false;
    }
    // The decoded image the image hook draws while HasGPPImage answers
    // true; none in the base.
    virtual const QImage* GPPImage() const { return nullptr; }
    virtual bool LoadHTTPFromThread(TWPObject* obj, TWPDocumentLink* RTFData, const QString& url,
                                    bool threaded) {
        (void)obj, (void)RTFData, (void)url, (void)threaded;
        return false;
    }
    virtual bool GetDefaultWH(int32_t& w, int32_t& h) {
        (void)w, (void)h;
        return false;
    }
    virtual bool IsEmpty() const { return false; }
    // Whether the contents the object was last given (a picture's data)
    // were refused as damaged or too costly, so that it shows as missing.
    // Readers report such an object: what the file holds is not shown.
    virtual bool ContentsRefused() const { return false; }
    virtual bool ClearSubImages() { return false; }
    // Takes SubObj; the base class has no sub-images and frees it.
    virtual bool AddSubImage(const QString& Name, std::unique_ptr<TWPObject> SubObj) {
        (void)Name;
        SubObj.reset();
        return false;
    }
    // Lets go of the editor engine's drawing rectangle.
    virtual bool MayFree();
    virtual void AssignBitmap(const QImage& Source) { (void)Source; }
    // The size of the content in twips; 0 x 0 without content. Unless phys,
    // a content larger than the page's text area is shrunk to fit it.
    virtual void GetContentsWH(int32_t& w, int32_t& h, bool phys);
    // The graphic's size in pixels.
    virtual void GetContentsWHPix(int32_t& w, int32_t& h) const;
    int32_t ContentsWidth();
    int32_t ContentsHeight();
    virtual bool Edit() { return false; }
    virtual bool HandleClickEvent(int32_t x, int32_t y, TWPTextObj* parent_txtobj) {
        (void)x, (void)y, (void)parent_txtobj;
        return false;
    }
    virtual bool SelectAll() { return false; }
    virtual bool IsAnimated() const { return false; }
    virtual bool IsTransparent() const { return FTransparent; }

    // ------------------------------------------------------------------
    // Painting (wp_object_paint.cpp)
    // Draws the graphic stretched into BoundCanvas.
    virtual void Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                       TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode);
    // Paints the object as the background of a paragraph or cell.
    virtual void PaintAsBackground(kesto::platform::Canvas* toCanvas, QRect BoundCanvas,
                                   int32_t offx, int32_t offy, TParagraph* ParentPar,
                                   TWPBackgroundImageModeSet BackgroundImageMode,
                                   TWPTextObjectPaintModes PaintMode, int32_t xres, int32_t yres,
                                   const TWPVirtPageLines* RTFpage, int32_t LineNr, bool IsCell);
    virtual bool RefreshPaint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas) {
        (void)toCanvas, (void)BoundCanvas;
        return false;
    }
    // Through the engine-wide painter, remembering the resolution and the
    // engine while it runs.
    virtual void PaintEx(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                         TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                         int32_t yres, TWPRTFEngineBasis* Memo);
    virtual void Select(bool yes) { _AllowFrame = yes; }

    // The standard RTF picture of the object: reading answers false and
    // writing writes nothing until a class knows its picture data.
    virtual bool ReadRTFData(TWPCustomTextReader* Reader, TWPReadPictData* ReadPicData) {
        (void)Reader, (void)ReadPicData;
        return false;
    }
    virtual void WriteRTFData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                              bool AllowBinary, const QString& LinkedToFile) {
        (void)Writer, (void)AliasTextObj, (void)AllowBinary, (void)LinkedToFile;
    }
    virtual void WriteRTFDataEnd(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                                 bool AllowBinary) {
        (void)Writer, (void)AliasTextObj, (void)AllowBinary;
    }
    virtual bool CanSaveAsRTF(TWPTextObj* Ref, bool& AllowBinary) {
        (void)Ref, (void)AllowBinary;
        return false;
    }
    virtual bool SelectEditMode(void* ParentWindow, int32_t X, int32_t Y, int32_t W, int32_t H,
                                void*& EditControl) {
        (void)ParentWindow, (void)X, (void)Y, (void)W, (void)H;
        EditControl = nullptr;
        return false;
    }
    virtual bool CloseEditMode(bool DontSave, void*& EditControl) {
        (void)DontSave, (void)EditControl;
        return false;
    }

    // ------------------------------------------------------------------
    // Loading and saving the data
    virtual bool LoadFromStream(QIODevice* Source) {
        (void)Source;
        return false;
    }
    // The 8-bit string as a stream.
    virtual bool LoadFromString(const QByteArray& Source);
    // Takes the extension from the name; a missing file gives false. A
    // zero size becomes the content size.
    virtual bool LoadFromFile(const QString& FileName);
    virtual bool SaveToStream(QIODevice* Dest) const {
        (void)Dest;
        return false;
    }
    // The name of the file written, empty when nothing was saved.
    virtual QString SaveToFile(const QString& path, const QString& FileName,
                               const QString& RenameFormatString, bool Compress,
                               QIODevice* DestStream) {
        (void)path, (void)FileName, (void)RenameFormatString, (void)Compress, (void)DestStream;
        return QString();
    }
    QString SaveToFile(const QString& FileName);
    bool LoadFromHTML() { return false; }
    bool SaveToHTML() { return false; }
    // Whether Ext (any case) occurs in the object's file extension.
    virtual bool DataIs(const QString& Ext) const;
    virtual const uint8_t* DataPtr() const { return nullptr; }
    virtual int64_t DataLen() const { return 0; }
    // Called when the object's data and properties have been read.
    virtual void Loaded() {}

protected:
    // The wrapped window control (see the wrapping constructor).
    QPointer<QWidget> FControl;
    // A new, empty object of this object's class (for CreateCopy); every
    // class of embedded object overrides it.
    virtual std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const {
        return std::make_unique<TWPObject>(RTFData);
    }
    virtual const QImage* GetGraphic() const;
    // nullptr drops the graphic (and makes no holder).
    virtual void SetGraphic(const QImage* value);
    // Text properties a class publishes beyond the base's, in their stream
    // order: written when not empty, read back by name.
    virtual std::vector<std::pair<const char*, QString*>> MoreTextProperties() { return {}; }
    // Typed published properties (numbers, colours, enumerations, sets and
    // booleans) a class adds beyond the base's; see TWPObjectProperty.
    virtual std::vector<TWPObjectProperty> MoreProperties() { return {}; }
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparentValue(bool value) { FTransparent = value; }
    // The published FileName and url as fields, for the text properties a
    // class publishes; the paint options a class's painting sets.
    QString* FileNameField() { return &FFileName; }
    QString* urlField() { return &FURL; }
    void SetPaintOptions(TWPTextObjectPaintOptions value) { FPaintOptions = value; }
    // The object data of an object stream after its four-byte extension:
    // loads it or, for a linked object, asks the document (shared by
    // LoadVCL and ReadObjectStream).
    void LoadStreamData(QIODevice* data);

private:
    friend std::unique_ptr<TWPObject> ReadObjectStream(TWPDocumentLink*, QIODevice*, int32_t&,
                                                       QString&, int32_t&, int32_t&);
    TWPDocumentLink* FDataCollection = nullptr;
    TWPReferencedObjectOwner* FOwnedBy = nullptr;
    TWPObjectDrawHost* FUsedInMemo = nullptr;
    TWPRTFEngineBasis* FPaintingMemo = nullptr;
    std::vector<std::pair<QString, std::unique_ptr<TWPMemoryStream>>> FOLEStreams;
    std::unique_ptr<QImage> FPicture;
    std::unique_ptr<kesto::platform::StringList> FShapeParam;
    QString FComponentName;
    QString FStreamName;
    QString FCreatedForClassName;
    QString FFileExtension;
    QString FFileName;
    QString FURL;
    QString FLocationURL;
    QString FExtraString;
    QString FObjName;
    int32_t FObjTag = 0;
    int32_t FWidthTW = 0;
    int32_t FHeightTW = 0;
    int32_t FCanvasXRes = 96;
    int32_t FCanvasYRes = 96;
    int32_t fRotation = 0;
    QString FCustomHTMLWriteAttribute;
    TWPObjectWriteRTFMode FWriteRTFMode = wobAutomatic;
    TWPTextObjectPaintOptions FPaintOptions;
    bool FUsePageWidth = false;
    bool FTransparent = false;
    bool FLoadStreamDone = false;
    bool FOnLoadStreamActive = false;
    bool FSavingBinary = false;
    bool _AllowFrame = false;
};

// Re-creates an object from an object stream (the class named in its
// header, with the published properties and the data); tag, name and size
// come back through the outputs. nullptr for a stream without header, a
// class nobody registers, or any failure.
std::unique_ptr<TWPObject> ReadObjectStream(TWPDocumentLink* RTFData, QIODevice* stream,
                                            int32_t& ObjTag, QString& objname, int32_t& w,
                                            int32_t& h);

} // namespace verbora
