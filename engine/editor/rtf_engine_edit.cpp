// The editing engine: its defaults, the engine lock, the document it makes
// and what it forgets when a document goes.
#include "engine/editor/rtf_engine_edit.h"

#include "engine/document/custom_syntax.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <algorithm>

namespace verbora {

// Both objects are owned by default; setting a DontFree flag leaves that one to its creator. Null
// pointers need no test, since deleting null does nothing.
TWPRTFExternPageRef::~TWPRTFExternPageRef() {
    if (!DontFreeExternPage) delete ExternPageRef;
    if (!DontFreeWatermark) delete WatermarkRef;
}

TWPRTFEngineEdit::TWPRTFEngineEdit()
    : FEventCharacterAttr(std::make_unique<TCharacterAttr>()),
      InputValue(std::make_unique<TWPFontCacheObject>()), FSpellIgnoredForObj{wpobjMergeField,
                                                                              wpobjHyperlink} {
    pre_codepage = -1;
    FThumbWidth = 1440;
    FThumbHeight = 2000;
    FAutoZoom = wpAutoZoomOff;
    FLayoutMode = wplayFullLayout;
    FPageColumns = FPageRows = 1;
    // Gaps are in twips, 1440 to the inch, so 72 is a twentieth of an inch.
    FXOffset = FYOffset = FYBetween = FXBetween = 72;
    FYPageGapBetween = 200;
    SetZooming(100);
}

// The paint pages go first because their handler receives this engine and should still find its
// other members in place.
TWPRTFEngineEdit::~TWPRTFEngineEdit() {
    ClearPaintPages();
    FExternPageRefs.clear();
    FDesktopImages.clear();
    InputValue.reset();
    FEventCharacterAttr.reset();
}

// The mutex is recursive, so a thread already holding it may lock again, but each _Lock needs its
// own _Unlock.
void TWPRTFEngineEdit::_Lock() {
    if (std::recursive_mutex* lock = WPRTFEngineLock()) lock->lock();
}

void TWPRTFEngineEdit::_Unlock() {
    if (std::recursive_mutex* lock = WPRTFEngineLock()) lock->unlock();
}

TWPRTFDataCollectionBase* TWPRTFEngineEdit::CreateRTFDataObject() {
    return new TWPRTFDataCollection(GlobalRTFDataBlockClass());
}

// The displayed block counts as visible even with an empty paint-page list; other blocks need a
// paint page that frames them.
bool TWPRTFEngineEdit::RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) {
    TWPRTFDataBlock* shown = DisplayedText();
    if (!RTFDataBlock || !shown) return false;
    if (RTFDataBlock == shown) return true;
    // A header, footer or text box is visible when a shown page frames it.
    for (const TWPRTFEnginePaintPages& p : _PaintPages) {
        // RTFPageNr counts from 1 and GetAPage from 0, so page 3 is fetched as 2; zero or less
        // names no document page.
        if (p.RTFPageNr <= 0) continue;
        if (TWPVirtPage* page = shown->GetAPage(p.RTFPageNr - 1))
            if (page->FindRTFData(RTFDataBlock)) return true;
    }
    return false;
}

void TWPRTFEngineEdit::RemoveRTFData() {
    // The base forgets the displayed block with the document.
    ClearPaintPages();
    ClearPopupRects();
    TWPRTFEngineBasis::RemoveRTFData();
}

// Cached state is dropped before the base lays out again, and the engines are told only
// afterwards, when the new layout exists.
void TWPRTFEngineEdit::ReformatAll(bool InitializeAll, bool SpellcheckAll,
                                   TWPAbstractRTFDataBlockFormatter* ReformatProcedure) {
    FDesktopImages.clear();
    AttrIndex = -1;
    // No older cache entry can match the next request.
    InputValue->InputValues.Resolution = 0;
    if (_AbstractCustomSyntax) _AbstractCustomSyntax->Reformat(this, nullptr);
    TWPRTFEngineBasis::ReformatAll(InitializeAll, SpellcheckAll, ReformatProcedure);
    if (!HasData()) return;
    TWPRTFDataCollectionBase* doc = RTFData();
    // The page lists must be rebuilt before they are reordered, since placing works on the records
    // of the list.
    doc->BroadcastToEngines(WPMSG_InitializePaintPages, nullptr, nullptr);
    doc->BroadcastToEngines(WPMSG_ReorderPaintPages, nullptr, nullptr);
}

// Code is this call's own copy: a handler may change it, but the caller doesn't see the change.
void TWPRTFEngineEdit::BroadcastEvent(int32_t Code, void* Param) {
    if (_OnBroadcastMsg) _OnBroadcastMsg(this, Code, Param);
}

void TWPRTFEngineEdit::ClearPaintPages() {
    FDesktopImages.clear();
    for (TWPRTFEnginePaintPages& page : _PaintPages) {
        if (!page.ExternPageRef && !page.WatermarkRef) continue;
        // The handler gets both pointers by reference, so it can keep an object by setting its
        // pointer to null; the deletes below then skip it.
        if (BeforeDestroyPaintPage)
            BeforeDestroyPaintPage(FHostControl, this, page.ExternPageRef, page.WatermarkRef);
        if (!page.DontFreeExternPageRef) delete page.ExternPageRef;
        if (!page.DontFreeWatermarkRef) delete page.WatermarkRef;
        page.ExternPageRef = nullptr;
        page.WatermarkRef = nullptr;
    }
    _PaintPages.clear();
}

// Out of range returns false and leaves PaintPageRec untouched. The copy carries the same object
// pointers, which stay the list's to free.
bool TWPRTFEngineEdit::GetPaintPage(int32_t index, TWPRTFEnginePaintPages& PaintPageRec) const {
    if (index < 0 || index >= PaintPageCount()) return false;
    PaintPageRec = _PaintPages[size_t(index)];
    return true;
}

void TWPRTFEngineEdit::ClearPopupRects() {
    FPopupRect.clear();
    FPopupRectCount = 0;
}

int32_t TWPRTFEngineEdit::Resizing() {
    // Kept with the document when there is one, so that every engine of
    // the document scales the same.
    if (HasData()) return RTFData()->RTFEngineParams.Resizing;
    return FOwnResizing;
}

TWPRTFProps* TWPRTFEngineEdit::LayoutProps() {
    if (HasData() && RTFData()->RTFProps()) return RTFData()->RTFProps();
    return FForeignRTFEngineProps;
}

// A nonzero field wins, then the format tables' value, then 96 when there are no tables.
int32_t TWPRTFEngineEdit::CurrentXPixelsPerInch() {
    if (FCurrentXPixelsPerInch != 0) return FCurrentXPixelsPerInch;
    TWPRTFProps* props = LayoutProps();
    return props ? props->FXPixelsPerInchCache : 96;
}

int32_t TWPRTFEngineEdit::CurrentYPixelsPerInch() {
    if (FCurrentYPixelsPerInch != 0) return FCurrentYPixelsPerInch;
    TWPRTFProps* props = LayoutProps();
    return props ? props->FYPixelsPerInchCache : 96;
}

// The flag is stored before the reformat so that the new layout already sees it; an unchanged
// value costs no reformat.
void TWPRTFEngineEdit::SetUseANSITextAttr(bool v) {
    if (v == FUseANSITextAttr) return;
    FUseANSITextAttr = v;
    ReformatAll(true, false);
}

// The style is cleared first, so a null paragraph yields an empty text and no leftover style.
QString TWPRTFEngineEdit::GetNumberText(TParagraph* par, TWPTextStyle*& NumberStyle) {
    NumberStyle = nullptr;
    return par ? par->GetNumberText(NumberStyle) : QString();
}

} // namespace verbora
