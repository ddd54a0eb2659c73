#pragma once
// TWPTextObj: an object standing at one character position of a paragraph
// (field, hyperlink, bookmark, protected range, image ...). The paragraph
// that holds it in one of its 1-based object slots owns it. Most kinds come
// in pairs, an opening and a closing object around the text they bracket.
//
// The definitions are split by concern:
//   text_obj.cpp           lifetime, attaching, properties, codes, copies
//   text_obj_pairs.cpp     partners of a pair and the text between them
//   text_obj_load.cpp      loading embedded objects
//   text_obj_list.h        TWPTextObjList, the list readers and the editor use
#include "engine/model/text_obj_frames.h"
#include "platform/enum_set.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

namespace kesto::platform {
class StringList;
class Canvas;
} // namespace kesto::platform

namespace verbora {

class TParagraph;
class TWPObject;
class TWPTextStyle;
class TWPDocumentLink;
class TVerboraInplaceEditorAbstractBase;
class GuardedTextObj;
enum TWPSpecialCharacterAttrKind : int;
using TWPSpecialCharacterAttrKinds = kesto::platform::EnumSet<TWPSpecialCharacterAttrKind>;

enum TWPTextObjType : uint8_t {
    wpobjCustom = 0,
    wpobjMergeField = 1,
    wpobjHyperlink = 2,
    wpobjBookmark = 3,
    wpobjTextProtection = 4,
    wpobjSPANStyle = 5,
    wpobjCode = 6,
    wpobjTextObject = 7,
    wpobjReference = 8,
    wpobjPageSize = 9,
    wpobjPageProps = 10,
    wpobjFootnote = 11,
    wpobjImage = 12,
    wpobjHorizontalLine = 13,
    wpobjAnnotation = 14,
};
inline constexpr int WPTextObjTypeCount = 15;
// A 16-bit set: a type above 15 is never in it.
using TWPTextObjTypes = kesto::platform::EnumSet<TWPTextObjType>;
inline bool TypeInSet(TWPTextObjTypes set, int type) {
    return type >= 0 && type <= 15 && set.contains(TWPTextObjType(type));
}

enum TWPTextObjMode : int {
    wpobjUsedPairwise,
    wpobjDrawAsRect,
    wpobjDrawAsText,
    wpobjIsOpening,
    wpobjIsClosing,
    wpobjImageNotLoaded,
    wpobjRelativeToParagraph,
    wpobjRelativeToPage,
    wpobjWithinEditable,
    wpobjWithinProtected,
    wpobjPositionAtRight,
    wpobjPositionAtCenter,
    wpobjPositionInMargin,
    wpobjLockedPos,
    wpobjCreateAutoName,
    wpobjSizingDisabled,
    wpobjSizingAspectRatio,
    wpobjObjectUnderText,
    wpobjReadSourceFromEmbeddedText,
    wpobjDisableAutoSize,
    wpobjUseForMailmerge,
    wpobjSizeToContents,
    wpobjPosHRelativeToPChar,
    wpobjIsUsed,
    wpobjIsSelected,
    wpobjUseFixedWidthAndPaintObj,
    wpobjLockEmbeddedText,
    wpobjPosHRelativeToLeftMargin,
    wpobjPosVRelativeToTopMargin,
};
inline constexpr int WPTextObjModeCount = 29;
using TWPTextObjModes = kesto::platform::EnumSet<TWPTextObjMode>;

enum TWPTextObjTextRenderModeItem : int {
    wpPrintAsBitmap,
    wpTextRotate90,
    wpTextRotate180,
    wpTextRotate270,
    wpPrintTextUsingD2D,
};
using TWPTextObjTextRenderMode = kesto::platform::EnumSet<TWPTextObjTextRenderModeItem>;

// Position mode of an object.
enum TTextObjType : uint8_t { wpotChar, wpotPar, wpotPage };
// How text flows round a positioned object; wpwrUnchanged means "keep".
enum TTextObjWrap : uint8_t {
    wpwrAutomatic,
    wpwrLeft,
    wpwrRight,
    wpwrNone,
    wpwrBoth,
    wpwrUnchanged,
    wpwrUseWholeLine,
};
enum TTextObjAlign : uint8_t { wpalUnchanged, wpalLeft, wpalCenter, wpalRight };
enum TWPTextObjPairMode : uint8_t { wpobjSingle, wpobjOpening, wpobjClosing };

// Codes of the mode flags, frames and render modes in the text form and
// the format files (0: the flag is not written).
int32_t WPTextObjModeCode(TWPTextObjMode flag);

// The special names of wpobjTextObject fields, compared without case.
inline constexpr int WPTextFieldNameCount = 8;
extern const char* const WPTextFieldNames[WPTextFieldNameCount];
inline constexpr char WPFieldFORMCHECKBOX[] = "FORMCHECKBOX";
// The extra property of a form field that holds the most characters it
// takes (a number; absent: no limit).
inline constexpr char WPFormFieldMaxLength[] = "MaxLength";
// The built-in fields, in the order of the name table above.
enum TWPTextFieldType : int {
    wpoPageNumber,
    wpoNextPage,
    wpoPriorPage,
    wpoNumPages,
    wpoDate,
    wpoTime,
    wpoSectionNumPages,
    wpFormCheckbox,
};

// Misuse texts.
inline constexpr char WPMsgAttachNil[] = "par=nil in TWPTextObj.Attach()";
inline constexpr char WPMsgStyleNeedsParagraph[] = "Textobject must be attached to paragraph!";
inline constexpr char WPMsgEmbeddedTextLocked[] = "Programming error - text may not be changed!";
inline constexpr char WPMsgLoadNeedsParagraph[] = "TWPTextObj must be embedded in TParagraph!";
inline constexpr char WPMsgTextObjListIndex[] =
    "Index value %1 for this TWPTextObjList is incorrect";

// The decimal separator that EmbeddedTextAsFloat reads. The document unit
// sets it at start-up from the settings of the user's locale.
char16_t WPUserDecimalSeparator();
void SetWPUserDecimalSeparator(char16_t c);

class TWPTextObj;
using TWPTextObjPaintEvent =
    std::function<void(TWPTextObj* Sender, kesto::platform::Canvas* OutCanvas, int32_t xres,
                       int32_t yres, int32_t x, int32_t Y, int32_t w, int32_t h, int32_t BASE)>;
using TWPTextObjNotifyEvent = std::function<void(TWPTextObj* Sender)>;
using TWPTextObjCheckProtectionEvent = std::function<bool(void* Engine, TWPTextObj* Sender)>;

// What a field shows where its stored value is not the shown text (a check
// box keeps its state and shows a mark): given by the program for the files
// other programs read, empty for any other field or without a program.
using TWPFieldResultHook = std::function<QString(const TWPTextObj* field)>;
TWPFieldResultHook& FieldResultHook();

// The IParam of a footnote object whose text belongs at the end of the
// document (an endnote); footnotes keep 0.
inline constexpr int32_t WPNoteIsEndnote = 1;

class TWPTextObj {
public:
    TWPTextObj();
    // Fires OnDestroy, leaves the paragraph, frees the extra lines and the
    // style. The embedded object belongs to the document and stays.
    virtual ~TWPTextObj();
    TWPTextObj(const TWPTextObj&) = delete;
    TWPTextObj& operator=(const TWPTextObj&) = delete;

    // ------------------------------------------------------------------
    // Attaching (text_obj.cpp)

    // The 1-based slot of this object in Par's slots, taking the first empty
    // slot or a new one; 0 when the object belongs to another paragraph (or
    // the 16-bit slot numbers are used up). An attached object is owned by
    // the paragraph. The caller stores the slot in the character's entry.
    int32_t Attach(TParagraph* Par);
    // Takes the object out of its paragraph; characters that referred to it
    // lose the reference and, when they are object characters, get the
    // deletion mark. The caller owns the object afterwards.
    TWPTextObj* Unlink();

    TParagraph* ParentPar() const { return FParentParObj; }
    int32_t ParentPosInPar() const;
    int32_t ParentRTFPage() const { return FParentRTFPage; }
    void SetParentRTFPage(int32_t value) { FParentRTFPage = value; }
    // The document of a temporary object that is not in a paragraph.
    TWPDocumentLink* DataCollection() const { return FDataCollection; }
    void SetDataCollection(TWPDocumentLink* value) { FDataCollection = value; }
    // The document of the object: that of its paragraph's block, else the
    // one set for a temporary object.
    TWPDocumentLink* Document() const;
    int32_t RunningNr() const { return FRunningNr; }

    // ------------------------------------------------------------------
    // Virtual operations
    virtual void SetWidth(int32_t value);
    virtual void SetHeight(int32_t value);
    virtual int32_t GetWidth() const { return FWidth; }
    virtual int32_t GetHeight() const { return FHeight; }
    virtual void Initialize() {}
    // Copies the properties; see the definition for what stays.
    virtual void Assign(TWPTextObj* Source);
    virtual bool BeforeFormat() { return false; }
    virtual bool BeforeFree() { return true; }
    virtual QString GetText() { return QString(); }
    int32_t Width() const { return GetWidth(); }
    int32_t Height() const { return GetHeight(); }

    // ------------------------------------------------------------------
    // Properties
    TWPTextObjType ObjType() const { return FObjType; }
    void SetObjType(TWPTextObjType value) { _SetObjType(value); }
    void _SetObjType(TWPTextObjType value);
    TWPTextObjModes Mode() const { return FObjMode; }
    void SetMode(TWPTextObjModes value);
    bool IsClosing() const { return FObjMode.contains(wpobjIsClosing); }
    bool IsOpening() const { return FObjMode.contains(wpobjIsOpening); }
    TWPTextObjFrames Frame() const { return FObjFrame; }
    void SetFrame(TWPTextObjFrames value);
    TTextObjWrap Wrap() const { return FWrap; }
    void SetWrap(TTextObjWrap value);
    TWPTextObjTextRenderMode RenderMode() const { return FRenderMode; }
    void SetRenderMode(TWPTextObjTextRenderMode value) { FRenderMode = value; }

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    QString Name_Spaces() const;
    void SetName_Spaces(const QString& value);
    bool NameIs(const QString& aName) const;
    // The source; with wpobjReadSourceFromEmbeddedText the text between the
    // pair (an e-mail address gets "mailto:" in front).
    QString Source() const;
    void SetSource(const QString& value);
    // The stored source, whatever the mode says.
    const QString& StoredSource() const { return FSource; }
    const QString& Params() const { return FParams; }
    void SetParams(const QString& value) { FParams = value; }
    const QString& StyleName() const { return FStyleName; }
    void SetStyleName(const QString& value) { FStyleName = value; }
    const QString& ObjClass() const { return FObjClass; }
    void SetObjClass(const QString& value) { FObjClass = value; }
    int32_t IParam() const { return FIParam; }
    void SetIParam(int32_t value) { FIParam = value; }
    int32_t CParam() const { return FCParam; }
    void SetCParam(int32_t value) { FCParam = value; }

    TWPObject* ObjRef() const { return FObjRef; }
    static TWPObject* ObjRef(const TWPTextObj* obj) { return obj ? obj->FObjRef : nullptr; }
    // Stores the embedded object and registers it with the document.
    void SetObjRef(TWPObject* value);
    TVerboraInplaceEditorAbstractBase* InplaceEditor() const;

    TTextObjType PositionMode() const;
    void SetPositionMode(TTextObjType value);
    int32_t RelX() const;
    void SetRelX(int32_t value);
    int32_t RelY() const;
    void SetRelY(int32_t value);
    void _SetRelXUntranslated(int32_t value) { FRelX = value; }
    void _SetRelYUntranslated(int32_t value) { FRelY = value; }
    TTextObjAlign Align() const;
    void SetAlign(TTextObjAlign value);

    // Extra Name=Value lines and the attribute set of the object.
    kesto::platform::StringList* Extra() const { return FExtra.get(); }
    QString GetExtraProp(const QString& Name) const;
    void SetExtraProp(const QString& Name, const QString& Value);
    void MakeExtra(bool create);
    TWPTextStyle* Style() const { return FStyle.get(); }
    // Creating a style needs the paragraph's format tables.
    void MakeStyle(bool create);

    TWPTextObjPaintEvent OnPaint;
    TWPTextObjNotifyEvent OnDestroy;
    TWPTextObjCheckProtectionEvent OnCheckProtection;

    // The paint engine calls it before it draws the object.
    void BeforeDisplay(kesto::platform::Canvas* DestCanvas, const QRect& r) {
        (void)DestCanvas, (void)r;
    }

    // ------------------------------------------------------------------
    // Tags and pairs (text_obj_pairs.cpp)
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t value) { FTag = value; }
    // A new engine-wide unique tag, stored and returned.
    int32_t NewTag();
    bool IsStartTag() const;
    bool IsEndTag() const;
    static bool IsStartTag(const TWPTextObj* obj) { return obj && obj->IsStartTag(); }
    static bool IsEndTag(const TWPTextObj* obj) { return obj && obj->IsEndTag(); }
    // The paragraph of the partner and its position in Index, or nullptr.
    // HostPar and Index give where the search starts (nullptr: the object's
    // own place).
    TParagraph* GetEndTag(TParagraph* HostPar, int32_t& Index) const;
    TParagraph* GetStartTag(TParagraph* HostPar, int32_t& Index) const;
    // One step of the partner search: whether obj is this object's partner;
    // `nests` opens a deeper level in the search direction, `ends` closes one.
    bool IsPartner(const TWPTextObj* obj, TWPTextObjMode nests, TWPTextObjMode ends,
                   int32_t& depth) const;
    // The paragraph a partner search starts in; pos becomes the object's own
    // position when no host paragraph is given.
    TParagraph* SearchStart(TParagraph* HostPar, int32_t& pos) const;
    TWPTextObj* EndTag() const;
    TWPTextObj* StartTag() const;
    void UpdateSpecialTextFlags(TWPSpecialCharacterAttrKinds& InheritedParFlags, bool UseOpening,
                                bool UseClosing) const;

    // The text between the opening and the closing object, paragraphs
    // joined by a line feed; empty without both halves.
    QString EmbeddedText() const;
    void SetEmbeddedText(const QString& value);
    void EmbeddedTextWidthAndLength(int32_t& width, int32_t& len) const;
    int32_t EmbeddedTextLength() const;
    long double EmbeddedTextAsFloat() const;
    TWPTextObj* GetContainedObject(TWPTextObjTypes OfTypes) const;
    bool SelectEmbeddedText(bool AlsoSelectTags) const;
    void DataWasChanged(void* Sender, const QString& UpdatedText) {
        (void)Sender;
        SetEmbeddedText(UpdatedText);
    }
    bool SaveEmbeddedTextToStream(QIODevice* stream, const QString& FormatString,
                                  const QString& FFileExtension) const;

    // ------------------------------------------------------------------
    // Queries
    bool IsImage(bool OrTextBox = false) const;
    bool IsBitmap() const;
    bool IsSelected() const;
    bool IsFORMCHECKBOX() const;
    bool CompareName(const QString& aText) const;
    bool CompareSource(const QString& aText) const;

    // ------------------------------------------------------------------
    // Sizes
    bool GetWHFromContents(float factor);
    bool ScaleWH(int32_t dw, int32_t dh);
    bool ScaleWHScreen(int32_t dw, int32_t dh, int32_t res);

    // ------------------------------------------------------------------
    // Copies
    // A copy for ForParentParagraph (not yet in its slots; the paragraph's
    // copy operation attaches it), owned by the caller.
    TWPTextObj* CreateCopy(TParagraph* ForParentParagraph = nullptr) const;

    // ------------------------------------------------------------------
    // Loading embedded objects (text_obj_load.cpp)
    bool LoadObjFromFile(const QString& FileName, TWPDocumentLink* DataCollection);
    bool LoadObjFromStream(const QString& FileExt, QIODevice* Stream,
                           TWPDocumentLink* DataCollection);
    bool LoadObjFromGraphic(const QImage& Graphic, TWPDocumentLink* DataCollection);
    // An embedded object of the class registered for objclassname, read
    // from an object stream (Base64 text in Source, or the stream itself),
    // which becomes ObjRef; nullptr without paragraph, document or class.
    TWPObject* LoadVCLBase64(const QString& objclassname, QIODevice* Source);
    TWPObject* LoadVCLBinary(const QString& objclassname, QIODevice* Source);

    // ------------------------------------------------------------------
    // Codes of the sets (a conversion from a code replaces the whole set;
    // flags without a code are dropped)
    static int32_t _ModeToInt(TWPTextObjModes mode);
    static TWPTextObjModes _IntToMode(int32_t code);
    static int32_t _FrameToInt(TWPTextObjFrames frame);
    static TWPTextObjFrames _IntToFrame(int32_t code);
    static int32_t _RenderModeToInt(TWPTextObjTextRenderMode mode);
    static TWPTextObjTextRenderMode _IntToRenderMode(int32_t code);

    // ------------------------------------------------------------------
    // Text form (text_obj_text_form.cpp): one line of "Key:value;" entries
    // that the native and RTF formats embed and undo stores. UTF-8 while
    // the text forms use UTF-8, else ANSI. NoClassAndStyle leaves out the
    // style name and the style's attributes.
    QByteArray AGetWPSS(bool NoClassAndStyle) const;
    // Applies a text form; entries that are absent leave fields unchanged.
    // A "Style" entry needs the paragraph (for the format tables).
    void ASetWPSS(const QByteArray& aWPCSSString);

protected:
    // An object of this object's class for CreateCopy.
    virtual TWPTextObj* NewInstance() const { return new TWPTextObj(); }

private:
    friend class TParagraph;
    friend class GuardedTextObj;
    void MarkParentMustInit();
    void ReformatDocument();
    // Registers an embedded object with doc (format tables or document).
    // False when no list took it.
    static bool RegisterObject(TWPDocumentLink* doc, TWPObject* object);
    // The embedded object of Source for this object's document: shared in
    // the same document, else a copy registered here.
    void TakeObjectOf(const TWPTextObj* Source, TParagraph* ForParagraph);
    // The opening and the closing object with their places, from either half.
    enum class VCLSource { Base64, Binary };
    TWPObject* LoadVCL(const QString& objclassname, QIODevice* Source, VCLSource kind);
    bool FindPair(TParagraph*& openPar, int32_t& openPos, TParagraph*& closePar,
                  int32_t& closePos) const;

    int32_t FRunningNr = 0;
    TWPTextObjType FObjType = wpobjCustom;
    TWPObject* FObjRef = nullptr;
    TWPTextObjModes FObjMode;
    TWPTextObjFrames FObjFrame;
    TParagraph* FParentParObj = nullptr;
    int32_t FParentRTFPage = -1;
    QString FName;
    QString FSource;
    QString FStyleName;
    QString FObjClass;
    std::unique_ptr<kesto::platform::StringList> FExtra;
    std::unique_ptr<TWPTextStyle> FStyle;
    QString FParams;
    int32_t FIParam = 0;
    int32_t FCParam = 0;
    int32_t FTag = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FRelX = 0;
    int32_t FRelY = 0;
    TTextObjWrap FWrap = wpwrAutomatic;
    TWPDocumentLink* FDataCollection = nullptr;
    TWPTextObjTextRenderMode FRenderMode;
    // The observers that must forget this object when it goes
    // (guarded_text_obj.h).
    GuardedTextObj* FGuards = nullptr;
};

// The file extension of picture data stored under a kind name: "JPG" for
// "JPEG", the name itself for "GIF", "PNG" and "BMP" (any case), else empty.
QString WPPictureKindExtension(const QString& kind);

} // namespace verbora
