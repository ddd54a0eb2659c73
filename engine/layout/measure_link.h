#pragma once
// What measuring needs of the editing engine that measures. The layout
// layer sits below the editor, so the paint engine implements this link
// and hands measuring a view of its own fields; measuring never sees the
// editor classes themselves.
#include "engine/layout/font_cache.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_types.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace kesto::platform {
class MeasureDevice;
}

namespace verbora {

class TCharacterAttr;
class TWPAbstractCustomSyntax;
class TWPRTFEngineBasis;
class TWPTextStyle;
class TWPTextObj;

// Events measuring fires through the engine (Sender is the engine's host).
using TWPGetAttrColorEvent = std::function<void(void* Sender, TCharacterAttr*& CharStyle,
                                                TParagraph* par, int32_t posinpar)>;
using TWPGetAttrHiddenEvent = std::function<void(void* Sender, TWPSpecialCharacterAttrKind AttrKind,
                                                 bool& Hidden, TParagraph* par, int32_t posinpar)>;
using TWPOnTextObjGetTextEvent =
    std::function<void(kesto::platform::MeasureDevice* RefCanvas, TWPTextObj* TXTObject,
                       QString& PrintString, int32_t& WidthInPix, int32_t& HeightInPix,
                       TWPTextObj*& PaintObject, int32_t Xres, int32_t YRes)>;

// The engine's fields measuring reads and writes, bound to the engine that
// measures. Written fields are references; switches are read when a
// measurement starts.
struct TWPMeasureFields {
    TWPMeasureFields(TWPFontCacheObject& inputValue, int32_t& attrIndex, TWPCharAttr& attrProps,
                     int32_t& xPixelsPerInch, int32_t& yPixelsPerInch, long double& resizing,
                     TWPSpecialCharacterAttrKinds& hiddenAttrFlags)
        : InputValue(inputValue), AttrIndex(attrIndex), AttrProps(attrProps),
          FCurrentXPixelsPerInch(xPixelsPerInch), FCurrentYPixelsPerInch(yPixelsPerInch),
          FCurrentResizing(resizing), FCurrentHiddenAtttrFlags(hiddenAttrFlags) {}

    TWPFontCacheObject& InputValue;
    int32_t& AttrIndex;
    TWPCharAttr& AttrProps;
    int32_t& FCurrentXPixelsPerInch;
    int32_t& FCurrentYPixelsPerInch;
    long double& FCurrentResizing;
    TWPSpecialCharacterAttrKinds& FCurrentHiddenAtttrFlags;
    TWPSpecialCharacterAttrKinds FSpecialTextFlagsForAllText;
    int32_t _MaxFontHeight = 0;
    int32_t _OverrideCharset = -1;
    bool _DontDetectSymbolFonts = false;
    bool _FixAttrInRTLMode = false;
    bool _VRB5TextOutMethod = false;
    bool FWin98 = false;
    bool FPaintSinglePar = false;
    int32_t FInPaintRTFPage = 0;
    bool FUseANSITextAttr = false;
    TColor FStdTextColor = 0;
    bool _sf = false;
    int32_t _sfw = 0;
    TWPAbstractCustomSyntax* _AbstractCustomSyntax = nullptr;
    TCharacterAttr* FEventCharacterAttr = nullptr;
    const TWPGetAttrColorEvent* FOnGetAttrColor = nullptr;
    const TWPGetAttrHiddenEvent* FOnGetAttrHiddenEvent = nullptr;
    const TWPOnTextObjGetTextEvent* FOnTextObjGetText = nullptr;
};

class TWPMeasureEngineLink {
public:
    virtual ~TWPMeasureEngineLink() = default;

    // The engine as the document layer knows it: its document, view
    // options, spell-check strategy and the virtuals MeasureObject and
    // SpellcheckPar; its own InitializePar is the base's preparation.
    virtual TWPRTFEngineBasis* MeasuringEngine() = 0;
    virtual TWPMeasureFields MeasureFields() = 0;
    // The shared reference device of the engine's format tables; nullptr
    // when there is none (paragraphs then stay unmeasured).
    virtual kesto::platform::MeasureDevice* GetRefCanvas() = 0;
    // The font name to give the device for a stored font name.
    virtual QString MapFontName(const QString& FontName) = 0;
    // The engine lock, shared by every engine of the process.
    virtual void _Lock() = 0;
    virtual void _Unlock() = 0;
    // Marks the web links of a paragraph (bit 30 of the attribute words).
    virtual void MarkWebLinks(TParagraph* par) = 0;
    // The numbering text of a paragraph and its numbering style (nullptr
    // for none); empty when the paragraph has no number.
    virtual QString GetNumberText(TParagraph* par, TWPTextStyle*& NumberStyle) = 0;
    // The registry of text-object classes of the engine may change the text
    // shown for an object; false when no class matches or none answered.
    virtual bool ObjectClassGetText(TWPTextObj* obj, QString& text) {
        (void)obj, (void)text;
        return false;
    }
};

// The default font-name mapping: "MS Sans Serif" (any case) is "Arial".
QString WPMapFontNameDefault(const QString& FontName);

} // namespace verbora
