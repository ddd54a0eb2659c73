// The painting engine's side of measuring: it hands its own fields and
// operations to the measuring code of the layout layer.
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/editor/text_object_classes.h"
#include "engine/model/rtf_props.h"

namespace verbora {

namespace {
// The call mode the class's text event gets while measuring.
constexpr int32_t kObjectClassCallMeasure = 0;
} // namespace

// InputValue is dereferenced without a test, so it must point to a valid object before this is
// called. The constructor takes what measuring needs from the start; the other settings are filled
// in one by one below, so a new field that measuring should see has to be added here as well.
TWPMeasureFields TWPRTFEnginePaint::MeasureFields() {
    TWPMeasureFields f(*InputValue, AttrIndex, AttrProps, FCurrentXPixelsPerInch,
                       FCurrentYPixelsPerInch, FCurrentResizing, FCurrentHiddenAtttrFlags);
    f.FSpecialTextFlagsForAllText = FSpecialTextFlagsForAllText;
    f._MaxFontHeight = _MaxFontHeight;
    f._OverrideCharset = _OverrideCharset;
    f._DontDetectSymbolFonts = _DontDetectSymbolFonts;
    f._FixAttrInRTLMode = _FixAttrInRTLMode;
    f._VRB5TextOutMethod = _VRB5TextOutMethod;
    f.FWin98 = FWin98;
    f.FPaintSinglePar = FPaintSinglePar;
    f.FInPaintRTFPage = FInPaintRTFPage;
    f.FUseANSITextAttr = FUseANSITextAttr;
    f.FStdTextColor = FStdTextColor;
    f._sf = _sf;
    f._sfw = _sfw;
    f._AbstractCustomSyntax = _AbstractCustomSyntax;
    // The engine keeps ownership of this object and hands out a plain pointer, which is null while
    // none is held and must not be used after the engine replaces or frees it.
    f.FEventCharacterAttr = FEventCharacterAttr.get();
    // These three are the addresses of the engine's event members, not the handlers. They are
    // non-null even when no handler is assigned, so a reader has to test the handler behind the
    // pointer too, and they are valid only as long as the engine lives.
    f.FOnGetAttrColor = &OnGetAttributeColor;
    f.FOnGetAttrHiddenEvent = &FOnGetAttrHiddenEvent;
    f.FOnTextObjGetText = &FOnTextObjGetText;
    return f;
}

// The measuring object is a temporary built around this engine and gone when the call returns.
// Whatever must survive until the next call has to be kept in the engine, the paragraph or the
// block, not in the measuring object.
void TWPRTFEnginePaint::InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par,
                                      int32_t from_pos, int32_t to_pos) {
    TWPTextMeasure(*this).InitializePar(RTFDataBlock, par, from_pos, to_pos);
}

// The returned string is only part of the result: w, h, PaintObject and LockWidth are references
// and can be changed by the call, so the caller passes variables of its own for them.
QString TWPRTFEnginePaint::MeasureObject(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par,
                                         int32_t posinpar, int32_t PageNumber, int32_t xoff,
                                         int32_t maxx, int32_t YOff, int32_t maxy,
                                         TWPVirtPage* curr_page, int32_t& w, int32_t& h,
                                         TWPTextObj*& PaintObject,
                                         kesto::platform::Canvas* PaintCanvas, int32_t SectionID,
                                         bool& LockWidth) {
    return TWPObjectMeasure(*this).MeasureObject(MeasureObjectMode, Par, posinpar, PageNumber, xoff,
                                                 maxx, YOff, maxy, curr_page, w, h, PaintObject,
                                                 PaintCanvas, SectionID, LockWidth);
}

// Reports which handlers the object's class has without calling them. Both flags are cleared
// first, so they are also defined when false is returned. True means only that a class was found:
// a class with a size handler but no text handler gives true, hasText false, hasSize true.
bool TWPRTFEnginePaint::ObjectClassEvents(TWPTextObj* obj, bool& hasText, bool& hasSize) {
    hasText = hasSize = false;
    if (!FWPTextObjectClasses || !obj) return false;
    TWPTextObjectClass* cls = FWPTextObjectClasses->Find(FHostControl, this, obj);
    if (!cls) return false;
    hasText = bool(cls->OnObjectClassGetText);
    hasSize = bool(cls->OnObjectClassCalcSize);
    return true;
}

// The handler writes directly into the caller's text and must set handled for the answer to count.
// When it leaves handled false, the result is false, but changes it made to text are not undone.
bool TWPRTFEnginePaint::ObjectClassText(TWPTextObj* obj, QString& text, int32_t PaintingPage) {
    if (!FWPTextObjectClasses || !obj) return false;
    TWPTextObjectClass* cls = FWPTextObjectClasses->Find(FHostControl, this, obj);
    if (!cls || !cls->OnObjectClassGetText) return false;
    bool handled = false;
    cls->OnObjectClassGetText(FHostControl, this, kObjectClassCallMeasure, cls, obj, text,
                              PaintingPage, handled);
    return handled;
}

// Nothing is returned, and without a class or a size handler the five measures keep the values
// they came in with. The caller therefore sets them beforehand, or asks ObjectClassEvents for
// hasSize first.
void TWPRTFEnginePaint::ObjectClassCalcSize(TWPTextObj* obj, kesto::platform::Canvas* RefCanvas,
                                            int32_t XOff, int32_t XRes, int32_t YRes,
                                            int32_t& Distance, int32_t& Width, int32_t& ExtraWidth,
                                            int32_t& Height, int32_t& ExtraHeight) {
    if (!FWPTextObjectClasses || !obj) return;
    TWPTextObjectClass* cls = FWPTextObjectClasses->Find(FHostControl, this, obj);
    if (!cls || !cls->OnObjectClassCalcSize) return;
    cls->OnObjectClassCalcSize(FHostControl, this, RefCanvas, kObjectClassCallMeasure, cls, obj,
                               XOff, XRes, YRes, Distance, Width, ExtraWidth, Height, ExtraHeight);
}

// RTFData is asked only after HasData has confirmed there is data. The result is null without data
// and without properties, so callers need to test it.
kesto::platform::MeasureDevice* TWPRTFEnginePaint::GetRefCanvas() {
    TWPRTFProps* props = HasData() ? RTFData()->RTFProps() : nullptr;
    return props ? props->RefCanvas() : nullptr;
}

// Works like ObjectClassText for callers that have no page at hand: the handler gets -1 as the
// page and the same measuring call mode.
bool TWPRTFEnginePaint::ObjectClassGetText(TWPTextObj* obj, QString& text) {
    if (!FWPTextObjectClasses || !obj) return false;
    TWPTextObjectClass* cls = FWPTextObjectClasses->Find(FHostControl, this, obj);
    if (!cls || !cls->OnObjectClassGetText) return false;
    bool handled = false;
    cls->OnObjectClassGetText(FHostControl, this, kObjectClassCallMeasure, cls, obj, text, -1,
                              handled);
    return handled;
}

// The result is the handler's own handled flag, and false when no class or no background handler
// exists. dontFill is not reset here, so the caller must initialize it; the handler can set it
// independently of handled.
bool TWPRTFEnginePaint::ObjectClassPaintBefore(TWPTextObj* obj, kesto::platform::Canvas* canvas,
                                               const QRect& r, int32_t baseLine, int32_t xres,
                                               int32_t yres, bool& dontFill) {
    if (!FWPTextObjectClasses || !obj) return false;
    TWPTextObjectClass* cls = FWPTextObjectClasses->Find(FHostControl, this, obj);
    if (!cls || !cls->OnObjectClassPaintBackground) return false;
    bool handled = false;
    cls->OnObjectClassPaintBackground(FHostControl, this, canvas, cls, obj, r, baseLine, xres, yres,
                                      handled, dontFill);
    return handled;
}

// Unlike the background event this one has no handled flag, so the caller cannot learn whether
// anything was drawn.
void TWPRTFEnginePaint::ObjectClassPaintAfter(TWPTextObj* obj, kesto::platform::Canvas* canvas,
                                              const QRect& r, int32_t baseLine, int32_t xres,
                                              int32_t yres) {
    if (!FWPTextObjectClasses || !obj) return;
    TWPTextObjectClass* cls = FWPTextObjectClasses->Find(FHostControl, this, obj);
    if (cls && cls->OnObjectClassPaint)
        cls->OnObjectClassPaint(FHostControl, this, canvas, cls, obj, r, baseLine, xres, yres);
}

// The mapping depends on the name alone; no field of the engine takes part.
QString TWPRTFEnginePaint::MapFontName(const QString& FontName) {
    return WPMapFontNameDefault(FontName);
}

// The outcome is delivered through InputValues, which the caller owns.
void TWPRTFEnginePaint::PropsToFontValues(const TWPCharAttr& Props,
                                          TWPSpecialCharacterAttrKinds SpecialTextFlags,
                                          TWPFontCacheInput& InputValues) {
    TWPTextMeasure(*this).PropsToFontValues(Props, SpecialTextFlags, InputValues);
}

// Besides the canvas, CanvasExtraParams is passed by reference and carries results back to the
// caller.
void TWPRTFEnginePaint::SetCanvasAttr(TParagraph* par, int32_t pos_in_par,
                                      kesto::platform::Canvas* aCanvas, bool ChooseHotStyle,
                                      bool Printing, TWPPaintExtraParams& CanvasExtraParams,
                                      TWPCharAttrStack* BaseCA, bool DontCheckObjects,
                                      bool CheckOnlyThisObject, char16_t cw) {
    TWPTextMeasure(*this).SetCanvasAttr(par, pos_in_par, aCanvas, ChooseHotStyle, Printing,
                                        CanvasExtraParams, BaseCA, DontCheckObjects,
                                        CheckOnlyThisObject, cw);
}

// The measuring object no longer exists when the caller gets the pointer, so the returned
// attribute must never be a member of that temporary.
TCharacterAttr* TWPRTFEnginePaint::GetSpecialTextStyle(TCharacterAttr* Input, bool Printing,
                                                       TParagraph* par, int32_t posinpar) {
    return TWPTextMeasure(*this).GetSpecialTextStyle(Input, Printing, par, posinpar);
}

} // namespace verbora
