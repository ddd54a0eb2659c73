#pragma once
// Measuring a text object: which text it shows (a page number, a date, a
// check-box glyph, a code marker), in which font, and how much room it
// takes, while laying out (no canvas) or while painting (the page's
// canvas). The paint engine implements the object-measuring link and hands
// every call to TWPObjectMeasure; the state a measurement leaves and the
// events it fires live in the link, so every engine that measures has them.
#include "engine/document/engine_basis.h"
#include "engine/document/note_numbering.h"
#include "engine/document/section_props.h"
#include "engine/layout/measure_link.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace kesto::platform {
class Canvas;
class MeasureDevice;
} // namespace kesto::platform

namespace verbora {

class TWPRTFDataBlock;
class TWPVirtPage;

// The code of an object as a character string, on the measuring canvas
// (Sender is the engine's host control).
using TWPMeasureObjectEvent = std::function<void(
    void* Sender, TParagraph* Par, int32_t PosInPar, int32_t PageNumber, int32_t xoff, int32_t maxx,
    int32_t yoff, int32_t maxy, TWPVirtPage* curr_page, int32_t& w, int32_t& h,
    TWPTextObj*& PaintObject, kesto::platform::Canvas* PaintCanvas, int32_t SectionID,
    bool& LockWidth, kesto::platform::MeasureDevice* RefCanvas, QString& NewString, bool& Handled)>;
using TWPOnCalcPageNr = std::function<void(void* Sender, TWPTextObj* TextObject, int32_t RTFPageNr,
                                           int32_t PaintPageNr, int32_t& PrintedPageNr)>;
using TWPTextObjectPaintCalcEvent =
    std::function<void(void* Sender, TWPTextObj* pobj, TParagraph* Par, TWPVirtPage* Page,
                       int32_t pagenr, TWPRTFDataBlock* textbody, QString& ResultText,
                       kesto::platform::Canvas* PaintCanvas, bool& UseIt)>;
using TWPEditFieldGetSize =
    std::function<void(void* Sender, const QString& InspName, int32_t& EndmarkWidthTW,
                       int32_t& Option, int32_t CurrentTextWidthTW, int32_t CurrentTextCharCount,
                       TParagraph* Par, int32_t posinpar, TWPTextObj* FieldObject)>;
using TWPEditFieldGetSizeEx = std::function<void(
    void* Sender, const QString& InspName, int32_t& EndmarkWidthTW, int32_t& Option,
    int32_t CurrentTextWidthTW, int32_t CurrentTextCharCount, TParagraph* Par, int32_t posinpar,
    TWPTextObj* FieldObject, bool& LockWidth, int32_t CharWidthTW, int32_t XOffTW)>;

// The option bit the edit-field size events get for a field holding a
// form check box.
inline constexpr int32_t WPEditFieldHoldsCheckbox = 1 << 2;
// The font of check-box fields and its glyphs.
inline constexpr char WPCheckboxFont[] = "Wingdings";
inline constexpr char16_t WPCheckboxChecked = 253;
inline constexpr char16_t WPCheckboxUnchecked = 112;
inline constexpr char16_t WPCheckboxOn = 164;
inline constexpr char16_t WPCheckboxOff = 161;
// Merge fields of this name mark a table of contents and show nothing.
inline constexpr char WPTocMergeFieldName[] = "__TOC__";

// Whether a footnote object shows its number: it has no mark of its own
// (none, or the "#" of a new note and of a file's automatic mark).
bool WPFootnoteNumbered(const TWPTextObj* obj);
// The number of the numbered footnote at `pos` of `par`: the count of the
// numbered notes of its kind (footnotes, endnotes) in its text block up to
// it (1 at least).
int32_t WPFootnoteNumber(TParagraph* par, int32_t pos);
inline constexpr char WPFormEditFieldHintMark[] = "@@HINT@@";
// A horizontal line: its width in pixels and its default height in twips.
inline constexpr int32_t WPHorizontalLineWidthPx = 36;
inline constexpr int32_t WPHorizontalLineHeightTw = 36;
// The page count shown without a displayed text.
inline constexpr int32_t WPNoTextPageCount = 99;
// The height of a text without a canvas to measure it, in pixels.
inline constexpr int32_t WPTextHeightWithoutCanvas = 10;

class TWPObjectMeasureLink {
public:
    virtual ~TWPObjectMeasureLink() = default;

    // The measuring side of the same engine (document, fields, lock,
    // reference device, paint attributes).
    virtual TWPMeasureEngineLink& ObjectMeasureEngine() = 0;
    // The text of page number Number as obj shows it in section SectionID.
    virtual void GetPageNumberText(int32_t Number, TWPTextObj* obj, QString& Result,
                                   int32_t SectionID) = 0;
    // The modes of the page paint running (empty between paints).
    virtual TWPPaintModes ObjectMeasurePaintModes() { return {}; }
    virtual int32_t OverridePageCount() { return 0; }
    virtual int32_t OverridePageOffset() { return 0; }
    // The registered text-object class of an object: whether there is one
    // and which of its events are set.
    virtual bool ObjectClassEvents(TWPTextObj* obj, bool& hasText, bool& hasSize) {
        (void)obj;
        hasText = hasSize = false;
        return false;
    }
    // The class's text event; true when it handled the text.
    virtual bool ObjectClassText(TWPTextObj* obj, QString& text, int32_t PaintingPage) {
        (void)obj, (void)text, (void)PaintingPage;
        return false;
    }
    // The class's size event may add room (all values in pixels); RefCanvas
    // is the paint canvas, nullptr while laying out.
    virtual void ObjectClassCalcSize(TWPTextObj* obj, kesto::platform::Canvas* RefCanvas,
                                     int32_t XOff, int32_t XRes, int32_t YRes, int32_t& Distance,
                                     int32_t& Width, int32_t& ExtraWidth, int32_t& Height,
                                     int32_t& ExtraHeight) {
        (void)obj, (void)RefCanvas, (void)XOff, (void)XRes, (void)YRes, (void)Distance;
        (void)Width, (void)ExtraWidth, (void)Height, (void)ExtraHeight;
    }

    // --- state a measurement leaves in the engine ----------------------------
    // The page being measured, during the call only.
    TWPVirtPage* _MeasureObjectCurrPage = nullptr;
    int32_t _CurrPaintedObjPageNumber = 0;
    // "PAGE" measured without canvas shows this page's number, not the
    // width-keeping last page count.
    bool _MeasureCurrentPageNumber = false;
    bool _EnableEmojiMapping = false;
    int32_t _CurrEditFieldGetSizeCharWidth = 0;
    int32_t _CurrEditFieldGetSizeCharHeight = 0;
    int32_t _CurrEditFieldGetSizeTextXOFF = 0;

    // --- events --------------------------------------------------------------
    TWPMeasureObjectEvent FOnMeasureObjectEvent;
    TWPOnCalcPageNr FOnCalcPageNr;
    TWPTextObjectPaintCalcEvent FOnTextObjectPaintCalc;
    TWPOnTextObjGetTextEvent FOnHyperlinkObjGetText;
    TWPEditFieldGetSize FOnEditFieldGetSize;
    TWPEditFieldGetSizeEx _InternalOnEditFieldGetSize;
};

class TWPObjectMeasure {
public:
    explicit TWPObjectMeasure(TWPObjectMeasureLink& engine);

    // The text the object at posinpar shows; w and h its size in pixels of
    // the page (or of the engine's current resolution without a page). The
    // entry values of w and h are the fallbacks of a few kinds.
    QString MeasureObject(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par, int32_t posinpar,
                          int32_t PageNumber, int32_t xoff, int32_t maxx, int32_t YOff,
                          int32_t maxy, TWPVirtPage* curr_page, int32_t& w, int32_t& h,
                          TWPTextObj*& PaintObject, kesto::platform::Canvas* PaintCanvas,
                          int32_t SectionID, bool& LockWidth);

private:
    TWPObjectMeasureLink& FLink;
};

} // namespace verbora
