// The symbols laid over a page: the drag markers for touch and pen input
// (the cursor's and the selection's ends) and the sort, collapse, filter
// and group symbols of data-table rows, placed while the page's lines are
// painted and drawn once the page is done.
#include "engine/layout/page_paint.h"

#include "engine/document/data_cursor.h"
#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_modes.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <memory>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// TColor keeps red in the low byte, so 0xFF9900 is red 0x00, green 0x99 and blue 0xFF: a light
// blue, not an orange.
constexpr TColor kDragMarkerColor = 0xFF9900;
constexpr TColor kRowSymbolColor = 0x404040;
// In pixels at the screen's resolution; the marker is scaled to the page's resolution when it is
// placed.
constexpr int32_t kDragMarkerScreenSize = 20;

// A colour moved towards white by `amount` per channel.
QColor Lighter(TColor c, int amount) {
    const TColor rgb = ColorToRGB(c);
    // Each channel is capped on its own so that it cannot run over: 64 + 60 gives 124, while 230 +
    // 60 stays at 255.
    auto up = [amount](int v) { return std::min(255, v + amount); };
    return QColor(up(rgb & 0xFF), up((rgb >> 8) & 0xFF), up((rgb >> 16) & 0xFF));
}

// The bits of a row's symbols (CellUIOpt and the edit link's answer).
constexpr int32_t kRowSymbolSort = 0x01;
// Has an effect only together with kRowSymbolSort, where it turns the arrow up.
constexpr int32_t kRowSymbolSortUp = 0x02;
constexpr int32_t kRowSymbolFilter = 0x04;
constexpr int32_t kRowSymbolGroup = 0x08;
constexpr int32_t kRowSymbolCollapse = 0x20;
// Adds no symbol of its own; it only picks the direction of the collapse arrow.
constexpr int32_t kRowSymbolRowsHidden = 0x40;
// CELLFlags bit: the cell shows no symbols.
constexpr int32_t kCellFlagNoSymbols = 0x04;

// An object of the same owner, type and (when given) paragraph is used
// again; a new one tells the engine when it goes, so that the engine's
// hover and pressed references never outlive it.
TWPDynamicObject* FindOrAddDynamicObject(TWPPaintEngineLink& engine, TWPVirtPage* page,
                                         TWPRTFEngineBasis* owner, TWPDynmicObjectType type,
                                         TParagraph* par) {
    // An object found here still has the values of its last placing, so the callers set its place,
    // colour and paint type again each time.
    for (int32_t i = 0; i < page->DynamicObjectCount(); ++i) {
        TWPDynamicObject* o = page->DynamicObject(i);
        if (o && o->Owner == owner && o->ObjType == type && (!par || o->Par == par)) return o;
    }
    auto made =
        std::make_unique<TWPDynamicObject>([alive = engine.AliveToken()](TWPDynamicObject* o) {
            // The token is weak: a page may outlive its engine, and then the lock fails and nobody
            // is told.
            if (auto e = alive.lock()) (*e)->DoFreeNotifyDynamicObject(o);
        });
    made->Owner = owner;
    made->ObjType = type;
    made->Par = par;
    // The page owns the object from here on; callers only borrow the pointer.
    return page->AddDynamicObject(std::move(made));
}

} // namespace

void TWPPagePainter::AddRowSymbols(TWPVirtPage* page, const TWPVirtPageImageLineRef& rec,
                                   int32_t bits) {
    const int32_t xres = std::max(1, page->XPixelsPerInch());
    const int32_t unit = std::max(1, xres / 40);
    // The symbol fits the line's height, half of its width and a fifth of an inch, whichever is
    // least, but is never below one pixel.
    const int32_t size = std::max(1, std::min({rec.h, rec.w / 2, xres / 5}));
    int32_t x = rec.x + rec.w;
    auto add = [&](TWPDynmicObjectType type, TWPDynmicObjectPaintType paint) {
        TWPDynamicObject* o = FindOrAddDynamicObject(FEngine, page, FBasis, type, rec.Par);
        o->PaintType = paint;
        o->Color = kRowSymbolColor;
        o->Used = true;
        o->Y = rec.Y + size / 4;
        o->X = x - size - unit;
        o->X1 = o->X + size - 2 * unit;
        o->Y1 = o->Y + size / 2;
        // X and Y stay relative to the page, because painting adds the offset itself; the hot
        // rectangle already includes it. It also covers the full height of the line, so it is
        // taller than the symbol drawn.
        o->HotR.left = o->X + FXOff;
        o->HotR.right = o->X1 + FXOff;
        o->HotR.top = rec.Y + FYOff;
        o->HotR.bottom = rec.Y + rec.h + FYOff;
        x = o->X;
    };
    // The order of these tests is the order of the symbols from right to left. A symbol that is
    // not wanted leaves no gap, as x moves only when one is added.
    if (bits & kRowSymbolSort)
        add(wpObjSort, bits & kRowSymbolSortUp ? wpObjArrowUp : wpObjArrowDown);
    if (bits & kRowSymbolCollapse)
        add(wpObjCollapse, bits & kRowSymbolRowsHidden ? wpObjArrowDown : wpObjArrowUp);
    if (bits & kRowSymbolFilter) add(wpObjFilter, wpObjDrawFilter);
    if (bits & kRowSymbolGroup) add(wpObjGroup, wpObjDrawAddGroup);
}

// Collects the symbol bits of one cell from the edit link, the cell's own attribute and the state
// of the row below, then has them placed.
void TWPPagePainter::PrepareRowSymbols(TWPVirtPage* page, const TWPVirtPageImageLineRef& rec) {
    TParagraph* par = rec.Par;
    // The first line of a cell on its page (not a frame carried over).
    if (rec.LineNr != 0 || (rec.lineflags & kLineFlagMarker) || !par->prop.contains(paprIsTable))
        return;
    TParagraph* row = par->ParentPar();
    if (!row || row->ParagraphType() != wpIsTableRow) return;
    if (par->AGetDef(WPAT_CELLFlags, 0) & kCellFlagNoSymbols) return;
    int32_t bits = 0;
    // Whether the rows are collapsed is read from the row that follows; the last row has none and
    // counts as not hidden.
    TParagraph* next = row->NextPar();
    const bool nextHidden = next && next->prop.contains(paprHidden);
    // A row also counts as a header when the template row it refers to is one.
    const auto* tpl = dynamic_cast<const TParagraph*>(row->SourceTemplate());
    const bool header =
        row->prop.contains(paprIsHeader) || (tpl && tpl->prop.contains(paprIsHeader));
    IWPEditLinkCheck* link = nullptr;
    // Sorting is offered only in header rows without a group level. State 2 points the arrow up;
    // any other state still shows the symbol, pointing down.
    if (!row->AHasAttrib(WPAT_GROUPLEVEL) && header && par->GetEditLink(link) && link)
        bits |= link->SortState(par) == 2 ? kRowSymbolSort | kRowSymbolSortUp : kRowSymbolSort;
    int32_t ui = 0;
    if (par->AGet(WPAT_CellUIOpt, ui)) {
        // The stored bits are taken over whole, but the rows-hidden bit is then set from the real
        // state. A stored 0x60 above a visible row becomes 0x20, and the collapse arrow points up.
        bits |= ui;
        if (nextHidden)
            bits |= kRowSymbolRowsHidden;
        else
            bits &= ~kRowSymbolRowsHidden;
    }
    if (bits) AddRowSymbols(page, rec, bits);
}

// Works on one painted line: places the row symbols of its cell, then either the selection's
// markers or the cursor's marker if their positions fall on this line.
void TWPPagePainter::PrepareDynamicObjects(TWPVirtPage* page, int32_t lineIndex) {
    const TWPVirtPageImageLineRef* rec = page ? page->LineAt(lineIndex) : nullptr;
    if (!rec || !rec->Par || !FBasis || !FCursor) return;
    TParagraph* par = rec->Par;
    // A record left from before the paragraph was re-broken may name a line
    // the paragraph no longer has.
    if (size_t(rec->LineNr) >= par->Lines.size()) return;
    PrepareRowSymbols(page, *rec);
    const TWPViewOptionsEx ex = FBasis->ViewOptionsEx();
    const int32_t start = par->LineOffset(rec->LineNr);
    const int32_t end = par->LineEndOffset(rec->LineNr);
    // A position belongs to the line that holds it; the paragraph's end to
    // its last line.
    auto onLine = [&](int32_t pos) {
        // With ten characters and a last line covering 5 to 9, position 10 passes only through the
        // second test; without it the marker would vanish at the paragraph's end.
        const bool last = rec->LineNr + 1 >= int32_t(par->Lines.size());
        return pos >= start && (pos <= end || (last && pos >= par->CharCount));
    };
    auto place = [&](TWPDynmicObjectType type, int32_t pos) {
        const int32_t screen = FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
        // At 96 screen pixels per inch and a page of 144, the size is 20 * 144 / 96 = 30.
        const int32_t size =
            MulDiv(kDragMarkerScreenSize, std::max(1, page->XPixelsPerInch()), screen);
        int32_t x = rec->x + rec->txoff;
        // The sum includes the xoff of the character at pos, as xoff is the step that leads to a
        // character: steps of 0, 7 and 7 put the third one at 14.
        for (int32_t i = start; i <= pos && i < par->CharCount && size_t(i) < par->CharPos.size();
             ++i)
            x += par->CharPos[size_t(i)].xoff;
        // Behind the last character there is no further step to add, so its width is used. An
        // empty paragraph keeps the start of the line.
        if (pos >= par->CharCount && par->CharCount > 0 &&
            size_t(par->CharCount - 1) < par->CharPos.size())
            x += par->CharPos[size_t(par->CharCount - 1)].Width;
        TWPDynamicObject* obj = FindOrAddDynamicObject(FEngine, page, FBasis, type, par);
        // The marker being dragged is this one now, also when the paint made
        // it anew.
        if (const TWPDynamicObject* pressed = F._HoverDynamicObjectPressed;
            pressed && pressed->ObjType == type && pressed != obj) {
            // The engine and the painter's own references change together; otherwise the drawing
            // later in this paint would still compare with the old object and show the new one
            // unpressed.
            FEngine.SetPressedDynamicObject(obj);
            F._HoverDynamicObject = F._HoverDynamicObjectPressed = obj;
        }
        obj->PaintType = wpObjDragMarker;
        obj->Color = kDragMarkerColor;
        obj->PosInPar = pos;
        obj->Used = true;
        obj->relX = size / 2;
        // Read back as the diameter of the ball when the marker is drawn.
        obj->relY = size;
        obj->X = x - size / 2;
        obj->X1 = x + size / 2;
        obj->Y = rec->Y;
        // The marker reaches below the line by the size of the ball, so the ball hangs under the
        // text instead of covering it.
        obj->Y1 = rec->Y + rec->h + size;
        obj->HotR.left = obj->X + FXOff;
        obj->HotR.right = obj->X1 + FXOff;
        obj->HotR.top = obj->Y + FYOff;
        obj->HotR.bottom = obj->Y1 + FYOff;
    };
    int32_t s = 0, e = 0;
    TParagraph* sp = FCursor->block_s_par ? FCursor->GetBlockStart(s) : nullptr;
    TParagraph* ep = FCursor->block_s_par ? FCursor->GetBlockEnd(e) : nullptr;
    // One object selected by itself gets no selection markers; the cursor's marker may still be
    // placed for it.
    const bool selection = sp && ep && !(sp == ep && e - s == 1 && FCursor->SelectedObject());
    if (ex.contains(wppInteractiveSelectionMarker) && selection) {
        // Both ends are tested separately, since they may lie in different paragraphs or both on
        // this line.
        if (sp == par && onLine(s)) place(wpObjSelStart, s);
        if (ep == par && onLine(e)) place(wpObjSelEnd, e);
        return;
    }
    if (ex.contains(wppInteractiveCursor) && FCursor->active_paragraph == par &&
        onLine(FCursor->active_posinpar))
        place(wpObjCPPos, FCursor->active_posinpar);
}

void TWPPagePainter::PrintDynamicObjects(TWPVirtPage* page) {
    if (!page || !OnDesktop()) return;
    for (int32_t i = 0; i < page->DynamicObjectCount(); ++i) {
        TWPDynamicObject* o = page->DynamicObject(i);
        // Objects without an owner are drawn too; those of another text on the same page are left
        // to that text's painter.
        if (!o || (o->Owner && o->Owner != FBasis)) continue;
        o->OffX = FXOff;
        o->OffY = FYOff;
        // An installed hook replaces the built-in drawing completely, hover and pressed colours
        // included.
        if (const TWPDynamicObjectPaintProc& hook = WPDynamicObjectPaintProc()) {
            hook(FCanvas, FXOff, FYOff, o);
            continue;
        }
        // A QRect made from two points includes both corners, so X 90 and X1 110 give a width of
        // 21, and cx is 90 + 10 = 100, the position the marker was placed at.
        const QRect r(QPoint(FXOff + o->X, FYOff + o->Y), QPoint(FXOff + o->X1, FYOff + o->Y1));
        const int32_t cx = r.left() + r.width() / 2;
        // The symbol under the mouse lighter; the pressed one inverted and
        // lighter.
        TColor base = o->Color;
        // The row symbols' 0x404040 becomes 0xBFBFBF, and the lightening below raises each channel
        // from 191 to 251.
        if (o == F._HoverDynamicObjectPressed)
            base = TColor(~uint32_t(ColorToRGB(base)) & 0xFFFFFF);
        const QColor color = o == F._HoverDynamicObject || o == F._HoverDynamicObjectPressed
                                 ? Lighter(base, 60)
                                 : ColorToQColor(base);
        switch (o->PaintType) {
        case wpObjDragMarker: {
            const int32_t size = std::max(1, o->relY);
            const QRect ball(cx - size / 2, r.bottom() - size, size, size);
            // The stick keeps the proportion of 4 to 20: a ball of 30 gets a stick 6 wide.
            const int32_t stick = std::max(1, MulDiv(4, size, kDragMarkerScreenSize));
            FCanvas->fillRect(QRect(cx - stick / 2, r.top(), stick, ball.top() - r.top()), color);
            // The outline starts from the object's own colour, so it is not inverted while the
            // marker is pressed.
            FCanvas->setPen(Pen{Lighter(o->Color, 50), size > 30 ? 2 : 1, PenStyle::Solid});
            FCanvas->setBrush(Brush{color, BrushStyle::Solid});
            FCanvas->ellipse(ball);
            break;
        }
        case wpObjRectangle:
            FCanvas->setPen(Pen{color, 1, PenStyle::Solid});
            FCanvas->setBrush(Brush{color, BrushStyle::Clear});
            FCanvas->line(QPoint(cx, r.top()), QPoint(cx, r.bottom()));
            FCanvas->rectangle(r);
            break;
        case wpObjArrowLeft:
        case wpObjArrowRight: {
            FCanvas->setPen(Pen{color, 1, PenStyle::Solid});
            FCanvas->setBrush(Brush{color, BrushStyle::Solid});
            const int32_t tip = o->PaintType == wpObjArrowLeft ? r.left() : r.right();
            const int32_t back = o->PaintType == wpObjArrowLeft ? r.right() : r.left();
            FCanvas->polygon(
                {{back, r.top()}, {tip, r.top() + r.height() / 2}, {back, r.bottom()}});
            break;
        }
        case wpObjArrowDown:
        case wpObjArrowUp: {
            FCanvas->setPen(Pen{color, 2, PenStyle::Solid});
            const int32_t half = r.height() / 2;
            const int32_t mid = r.top() + half;
            // The sign of d turns the chevron. With a height of 9, half is 4 and d is 2: for the
            // down arrow the ends lie 2 above the middle and the point 2 below it.
            const int32_t d = o->PaintType == wpObjArrowDown ? half / 2 : -half / 2;
            FCanvas->polyline({{r.left(), mid - d}, {cx, mid + d}, {r.right(), mid - d}});
            break;
        }
        case wpObjDrawFilter:
            FCanvas->setPen(Pen{color, 1, PenStyle::Solid});
            FCanvas->setBrush(Brush{color, BrushStyle::Solid});
            // A funnel: full width at the top, narrowing to a neck about a quarter as wide that
            // starts at half height.
            FCanvas->polygon({{r.left(), r.top()},
                              {r.right(), r.top()},
                              {cx + r.width() / 8, r.top() + r.height() / 2},
                              {cx + r.width() / 8, r.bottom()},
                              {cx - r.width() / 8, r.bottom()},
                              {cx - r.width() / 8, r.top() + r.height() / 2}});
            break;
        case wpObjDrawAddGroup:
            FCanvas->setPen(Pen{color, 1, PenStyle::Solid});
            FCanvas->line(r.topLeft(), r.bottomRight());
            break;
        case wpObjDrawDelGroup:
            break;
        }
    }
}

} // namespace verbora
