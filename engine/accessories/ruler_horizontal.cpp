// The horizontal ruler: what it reads from the cursor's paragraph and
// section, how the mouse drags margins, indents and tab stops and adds tab
// stops, and how it paints.
#include "engine/accessories/image_list.h"
#include "engine/accessories/ruler_p.h"
#include "engine/accessories/rulers.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::Canvas;

namespace {

// In twips, 1440 to the inch, so half an inch. DragTo ignores a margin position that would leave
// 720 twips of text width or less.
constexpr int32_t kMinTextWidth = 720;
// In twips. The right indent marker is kept at least this far to the right of the left indent
// marker while it is dragged.
constexpr int32_t kMinIndentDistance = 140;
// Added to Now() whenever an item or margin is pressed or released. Until that time has passed
// ClickAt adds no tab stop, so the end of a drag is not taken for a click on the scale.
constexpr int64_t kClickLock = 500;

TWPRulerItemType TabItemType(TTabKind k) {
    switch (k) {
    case tkRight:
        return wprulTabRight;
    case tkCenter:
        return wprulTabCenter;
    case tkDecimal:
        return wprulTabDecimal;
    case tkBarTab:
        return wprulTabBar;
    // Left tabs and any kind without a marker of its own share the left marker.
    default:
        return wprulTabLeft;
    }
}

// A cell's laid-out width, or its stored one before the first layout.
int32_t CellWidth(TParagraph* cell) {
    const int32_t w = cell->CellWidthTwips();
    return w > 0 ? w : cell->AGetDef(WPAT_COLWIDTH, 0);
}

// The cell's start in its row: the widths of the cells before it.
int32_t CellStart(TParagraph* cell) {
    // With widths 2000, 3000 and 2500 the third cell starts at 5000, and the first cell gives 0.
    int32_t x = 0;
    for (TParagraph* c = cell->PrevPar(); c; c = c->PrevPar())
        x += CellWidth(c);
    return x;
}

// The cell of the outer table that holds the cell's table.
TParagraph* EnclosingCell(TParagraph* cell) {
    // Null for a cell of an outermost table, which is what ends the walk outwards in UpdateFrom.
    TParagraph* table = cell->ParentTable();
    return table && table->ParentPar() ? table->ParentPar()->Cell() : nullptr;
}

// A null paragraph and an attribute that is not set both give 0, so callers can add the result
// without a test.
int32_t Attr(TParagraph* p, uint8_t code) {
    int32_t v = 0;
    return p && p->AGetInherited(code, v) ? v : 0;
}

} // namespace

TWPRuler::TWPRuler(QWidget* parent) : TWPCustomRuler(parent) {
    setObjectName(QStringLiteral("wpRh"));
    // The pixel at which the page's left edge is drawn, or the text's left edge when the start
    // margin is not shown. The conversions between twips and pixels all start from it.
    FOffsetPx = 30;
    resize(100, 26);
    setFixedHeight(26);
}

void TWPRuler::SetDesign(TWPRulerDesign d) {
    SetValue(FDesign, d);
}

// Item values count from the left edge of the text. This is the distance from the twip position
// drawn at FOffsetPx to that edge: the left margin when the margin is shown, else 0.
int32_t TWPRuler::Origin() const {
    return FMargins.contains(wpStartMargin) ? FLeftMargin : 0;
}

// With a shown margin of 1440, 96 pixels per inch and zoom 1, v = 720 gives 30 + 2160 / 1440 * 96
// = 174.
int32_t TWPRuler::TwipsToX(int32_t v) const {
    return FOffsetPx + RulerRound((Origin() + v) / 1440.0 * PixelsPerInch() * FZoom);
}

// The inverse of TwipsToX: pixel 174 gives 144 / 96 * 1440 = 2160, less the origin 1440 = 720. At
// 96 pixels per inch and zoom 1 a pixel spans 15 twips, so a value that went through pixels can
// come back slightly changed.
int32_t TWPRuler::XToTwips(int32_t x) const {
    return RulerRound((x - FOffsetPx) / double(PixelsPerInch()) / FZoom * 1440.0) - Origin();
}

void TWPRuler::AddItem(const TWPRulerItem& item) {
    // The list grows ten entries at a time, as it always has.
    if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.size() + 10);
    FItems.push_back(item);
}

int32_t TWPRuler::IndexOf(TWPRulerItemType typ) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].FTyp == typ) return int32_t(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Reading the document
// ---------------------------------------------------------------------------

void TWPRuler::UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                          TParagraph* Par) {
    // A drag in progress keeps what the user sees.
    if (FMouseDown) return;
    // Runs before the null test, so the base class also learns that the document is gone. The
    // items and margins read earlier stay in place in that case, because the list is cleared only
    // further down.
    TWPCustomRuler::UpdateFrom(Document, Editor, Par);
    if (!Document) {
        Invalidate();
        return;
    }
    FItems.clear();
    TWPRTFSectionProps* sect = RulerSection(Document);
    FLeftMargin = sect->LeftMargin();
    FRightMargin = sect->RightMargin();
    FPageWidth = sect->PageWidth();
    // Outside a table the cell edges must be 0, since the indent and tab positions below add
    // FCellLeft without testing FTable.
    FTable = false;
    FCellLeft = FCellRight = 0;

    TWPRTFDataCursor* cur = Document->Cursor();
    TParagraph* par = Par ? Par : (cur ? cur->active_paragraph : nullptr);
    // A row is no cell, so the row's last child stands in for it. A row without children is kept
    // as it is.
    if (par && par->ParagraphType() == wpIsTableRow) {
        TParagraph* last = par->ChildPar();
        while (last && last->NextPar())
            last = last->NextPar();
        if (last) par = last;
    }
    int32_t textWidth = FPageWidth - FLeftMargin - FRightMargin;
    // Counted from the text's left edge: a marker may go left as far as the page edge and right as
    // far as the right margin.
    int32_t minIndent = -FLeftMargin, maxIndent = textWidth;

    TParagraph* cell = par ? par->Cell() : nullptr;
    if (cell && cell->ParentRow() && cell->ParentTable()) {
        // The enclosing cells from the outermost inwards.
        std::vector<TParagraph*> cells;
        // Inserting at the front turns the inside-out walk into an outermost-first list. The
        // cursor's own cell ends up last.
        for (TParagraph* c = cell; c; c = EnclosingCell(c))
            cells.insert(cells.begin(), c);
        int32_t left = FLeftMargin;
        int32_t right = FRightMargin;
        // The last entry, the cursor's cell, is left out because its table is handled after the
        // loop. On a page of 12240 with left at 1440, an outer cell starting at 3000 and 4000 wide
        // gives left = 4440 and right = 12240 - 8440 = 3800.
        for (size_t i = 0; i + 1 < cells.size(); ++i) {
            TParagraph* table = cells[i]->ParentTable();
            left += Attr(table, WPAT_BoxMarginLeft) + CellStart(cells[i]);
            // An inner table ends at its cell's right edge.
            right = FPageWidth - (left + CellWidth(cells[i]));
        }
        TParagraph* table = cell->ParentTable();
        left += Attr(table, WPAT_BoxMarginLeft);
        int32_t boxWidth = 0;
        // A table with a width of its own sets the right edge from that width. Otherwise the edge
        // comes from the surrounding margin plus the table's right margin.
        if (table->AGetInherited(WPAT_BoxWidth, boxWidth) && boxWidth > 0)
            right = FPageWidth - left - boxWidth;
        else
            right += Attr(table, WPAT_BoxMarginRight);
        // From here on the two margins describe the table's box and no longer the section, so
        // value 0 is the table's left edge. ApplyMargin must therefore not write them to the
        // section while FTable is set.
        FLeftMargin = left;
        FRightMargin = std::max(0, right);
        textWidth = FPageWidth - FLeftMargin - FRightMargin;
        FTable = true;
        TWPRulerItem border;
        border.FTyp = wprulTableBorder;
        // The borders are painted, but the hit tests of ItemAt and of the double click pass over
        // them.
        border.FMode.insert(wprulNotMouseActive);
        border.FValue = 0;
        AddItem(border);
        border.FValue = textWidth;
        AddItem(border);
        // x runs along the row as the left edge of each cell. Each cell with a right neighbour
        // gives a column marker that ranges over both cells: widths 2000 and 3000 give value 2000,
        // minimum 0, maximum 5000. The last cell's right edge is already shown by the border item.
        int32_t x = 0, column = 0;
        for (TParagraph* c = cell->ParentRow()->ChildPar(); c; c = c->NextPar(), ++column) {
            const int32_t w = CellWidth(c);
            if (c == cell) {
                FCellLeft = x;
                FCellRight = x + w;
            }
            if (TParagraph* next = c->NextPar()) {
                TWPRulerItem col;
                col.FTyp = wprulTableColumn;
                col.FValue = x + w;
                col.FMin = x;
                col.FMax = x + w + CellWidth(next);
                col.FId = column;
                AddItem(col);
            }
            x += w;
        }
        // In a table, indents and tab stops are held within the cursor's cell and not the whole
        // box.
        minIndent = FCellLeft;
        maxIndent = FCellRight;
    }
    if (!par) {
        Invalidate();
        return;
    }
    // The cursor's own attributes (the selection's common values) for its
    // paragraph, else the paragraph's.
    TWPSelectedTextAttrInterface* attr =
        cur && cur->active_paragraph == par ? cur->SelectedTextAttr() : nullptr;
    if (attr) attr->ReadAttributes(true);
    // v is 0 when the attribute is missing, so its marker still gets a position. The returned bool
    // decides whether that marker has the disabled look.
    auto get = [&](uint8_t code, int32_t& v) {
        v = 0;
        return attr ? attr->AGetInherited(code, v) : par->AGetInherited(code, v);
    };
    if (FOptions.contains(wrShowIndents)) {
        int32_t left = 0, first = 0, right = 0;
        const bool hasLeft = get(WPAT_IndentLeft, left);
        const bool hasFirst = get(WPAT_IndentFirst, first);
        const bool hasRight = get(WPAT_IndentRight, right);
        const int32_t rightEdge = FTable ? FCellRight : textWidth;
        // One item is reused for the three markers, which is why its mode is emptied between them.
        // The first line counts from the left indent: left 720 and first -360 put its marker at
        // 360. The right indent counts inwards from the right edge.
        TWPRulerItem item;
        item.FMin = minIndent;
        item.FMax = maxIndent;
        item.FTyp = FDesign == wpRulerSimple ? wprulLeftIndentSimple : wprulLeftIndent;
        item.FValue = left + FCellLeft;
        if (!hasLeft) item.FMode.insert(wprulDisabled);
        AddItem(item);
        item.FMode = {};
        item.FTyp = wprulFirstIndent;
        item.FValue = left + first + FCellLeft;
        if (!hasFirst) item.FMode.insert(wprulDisabled);
        AddItem(item);
        item.FMode = {};
        item.FTyp = wprulRightIndent;
        item.FValue = rightEdge - right;
        if (!hasRight) item.FMode.insert(wprulDisabled);
        AddItem(item);
    }
    if (FOptions.contains(wrShowTabStops)) {
        auto addTab = [&](int32_t pos, TTabKind kind, bool disabled) {
            TWPRulerItem tab;
            tab.FTyp = TabItemType(kind);
            // FId keeps the stored tab position while FValue moves with the mouse. ApplyItem needs
            // the old position to name the tab stop it moves or deletes.
            tab.FId = pos;
            tab.FValue = pos + FCellLeft;
            tab.FMin = minIndent;
            tab.FMax = maxIndent;
            if (disabled) tab.FMode.insert(wprulDisabled);
            AddItem(tab);
        };
        int32_t pos = 0, color = 0;
        TTabKind kind = tkLeft;
        TTabFill fill = tkNoFill;
        // The cursor offers two lists: the tab stops of the first are shown normally, those of the
        // second in the disabled look. A paragraph read directly has just one list.
        if (attr) {
            for (int i = 0, n = attr->TabstopCount(); i < n; ++i)
                if (attr->TabstopGet(i, pos, kind, fill, color)) addTab(pos, kind, false);
            for (int i = 0, n = attr->TabstopDiffCount(); i < n; ++i)
                if (attr->TabstopDiffGet(i, pos, kind, fill, color)) addTab(pos, kind, true);
        } else {
            // This TabstopGet takes the color before the kind, the cursor's version the other way
            // round.
            for (int i = 0, n = par->TabstopCount(); i < n; ++i)
                if (par->TabstopGet(i, pos, color, fill, kind)) addTab(pos, kind, false);
        }
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// The change protocol
// ---------------------------------------------------------------------------

bool TWPRuler::Changing(TWPRulerElement Element) {
    // With this option the base class is not asked at all, so none of its reasons to refuse a
    // change apply.
    if (FOptions.contains(wpIgnoreROReriRoruReadonly)) return true;
    return TWPCustomRuler::Changing(Element);
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

int32_t TWPRuler::ItemAt(QPoint p, Qt::KeyboardModifiers mods) const {
    const int h = height();
    // The same height at which PaintTo draws the scale, 13 - 2 = 11 for a ruler 26 high. Both
    // places must keep the same formula.
    const int lineY = h / 2 - h / 10;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TWPRulerItem& it = FItems[i];
        // The rectangle is the one PaintMarker stored, so callers lay the ruler out first. The
        // first match in list order wins. As indents come before tab stops in the list, holding
        // Ctrl is the way to reach a tab stop lying under an indent marker.
        if (it.FMode.contains(wprulNotMouseActive) || !it.r.contains(p)) continue;
        if (it.IsIndent()) {
            if (mods & Qt::ControlModifier) continue;
            // The scale line belongs to the click that adds a tab stop.
            if (std::abs(p.y() - lineY) < h / 10) continue;
        }
        return int32_t(i);
    }
    return -1;
}

void TWPRuler::Hover(QPoint p, Qt::KeyboardModifiers mods) {
    // Leaves before anything is marked as current, so a press that follows finds nothing to drag.
    if (FOptions.contains(wpRulerReadOnly)) return;
    const int32_t hit = ItemAt(p, mods);
    if (hit < 0) {
        FCurrentItem = -1;
        FCurrentMargin = wprulMarginNone;
        // In a table the margins are those of the table's box, so they cannot be grabbed.
        if (!FOptions.contains(wpPageMarginsReadOnly) && !FTable) {
            // The grab zone is three pixels wide and lies outside the text: with the edge at pixel
            // 126 it covers 124 to 126. The right margin has the same zone on its other side. The
            // edges are those of the last paint.
            if (FMargins.contains(wpStartMargin) && p.x() <= FLeftMarginX &&
                p.x() >= FLeftMarginX - 2)
                FCurrentMargin = wprulMarginLeft;
            else if (FMargins.contains(wpEndMargin) && p.x() >= FRightMarginX &&
                     p.x() <= FRightMarginX + 2)
                FCurrentMargin = wprulMarginRight;
        }
        if (FCurrentMargin != wprulMarginNone) {
            setCursor(Qt::SizeHorCursor);
            Capture();
        } else {
            unsetCursor();
            ReleaseCapture();
        }
        return;
    }
    FCurrentMargin = wprulMarginNone;
    FCurrentItem = hit;
    setCursor(FItems[size_t(hit)].IsTab() ? Qt::DragMoveCursor : Qt::SizeHorCursor);
    Capture();
}

// Moves only the ruler's own margins and markers. The document is written once, on release, by
// ApplyMargin or ApplyItem.
void TWPRuler::DragTo(QPoint p, Qt::KeyboardModifiers mods) {
    if (FCurrentMargin == wprulMarginLeft || FCurrentMargin == wprulMarginRight) {
        // Margins count from the page edge, so Origin is not subtracted here as XToTwips would do.
        const int32_t t =
            std::max(0, RulerRound((p.x() - FOffsetPx) / double(PixelsPerInch()) / FZoom * 1440.0));
        if (FCurrentMargin == wprulMarginLeft) {
            // A position beyond the limit leaves the margin where it was; it is not clamped. On a
            // page of 12240 with a right margin of 1440, the left margin must stay below 10080.
            if (t < FPageWidth - FRightMargin - kMinTextWidth) FLeftMargin = t;
        } else if (t > FLeftMargin + kMinTextWidth) {
            FRightMargin = std::max(0, FPageWidth - t);
        }
        ShowGuideLine(QPoint(p.x(), 0), true);
        Invalidate();
        return;
    }
    if (FCurrentItem < 0 || FCurrentItem >= int32_t(FItems.size())) return;
    TWPRulerItem& item = FItems[size_t(FCurrentItem)];
    int32_t t = XToTwips(p.x());
    // 566.929 twips are one centimetre. With four steps per centimetre a step is 141.73, so 500
    // becomes 4 steps = 567. Holding Alt gives free movement, and inches do not snap.
    if (FOptions.contains(wpUseIntervalls) && FUnits == wrCentimeter && !(mods & Qt::AltModifier)) {
        const double step = 566.929 / FIntervallStepsCM;
        t = RulerRound(RulerRound(t / step) * step);
    }
    // std::clamp needs a minimum not above the maximum, so an item with an empty or reversed range
    // skips it and has only the page limits below.
    if (item.FMax > item.FMin) t = std::clamp(t, item.FMin, item.FMax);
    const int32_t origin = Origin();
    // The page's right edge as seen from value 0. When the start margin is hidden, both margins
    // are taken off and the limit is the width of the text.
    int32_t upper = FPageWidth - origin;
    if (!FMargins.contains(wpStartMargin)) upper -= FLeftMargin + FRightMargin;
    t = std::max(t, -origin);
    t = std::min(t, upper);
    if (item.IsTab()) {
        // More than three pixels below the ruler the tab stop is only hidden. Dragging it back
        // shows it again, while releasing it there makes ApplyItem delete it.
        if (p.y() > height() + 3) {
            item.FMode.insert(wprulTempHidden);
            setCursor(Qt::DragMoveCursor);
        } else {
            item.FMode.erase(wprulTempHidden);
        }
        // Must come before the comparison below: moving straight down hides the marker without
        // changing its value, and that needs a repaint too.
        Invalidate();
    }
    if (t == item.FValue) return;
    if (item.FTyp == wprulRightIndent) {
        const int32_t l =
            IndexOf(FDesign == wpRulerSimple ? wprulLeftIndentSimple : wprulLeftIndent);
        if (l >= 0) t = std::max(t, FItems[size_t(l)].FValue + kMinIndentDistance);
    } else if (item.FTyp == wprulLeftIndent || item.FTyp == wprulLeftIndentSimple) {
        const int32_t r = IndexOf(wprulRightIndent);
        // The left marker may meet the right one but not pass it.
        if (r >= 0) t = std::min(t, FItems[size_t(r)].FValue);
        const int32_t f = IndexOf(wprulFirstIndent);
        // Below pixel 16 in a ruler 26 high, moving left from 720 to 1000 also takes the
        // first-line marker from 360 to 640, so the stored difference of -360 still holds. Higher
        // up, or with Shift held at the press, that marker stays and FShiftMode tells ApplyItem to
        // write a new difference. Each move that changes the value decides this again, so the last
        // one counts.
        if (p.y() > height() / 2 + 3 && !FShiftAtDown) {
            // The lower half keeps the hanging indent: the first line moves along.
            if (f >= 0) FItems[size_t(f)].FValue += t - item.FValue;
            FShiftMode = false;
        } else {
            FShiftMode = true;
        }
    }
    // Writing the first line may have moved the list: take the item again.
    TWPRulerItem& moved = FItems[size_t(FCurrentItem)];
    moved.FValue = t;
    ShowGuideLine(QPoint(TwipsToX(t), 0), true);
    Invalidate();
}

void TWPRuler::mouseMoveEvent(QMouseEvent* e) {
    // The hit tests use the markers' painted rectangles, so these must be up to date first.
    EnsureLaidOut();
    const QPoint p = e->position().toPoint();
    FMouseX = p.x();
    FMouseY = p.y();
    // No hover test while the button is down, so a drag keeps its item even when the pointer
    // crosses another one.
    if (FMouseDown) {
        if (FCurrentMargin != wprulMarginNone || FCurrentItem >= 0) DragTo(p, e->modifiers());
        return;
    }
    Hover(p, e->modifiers());
}

void TWPRuler::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Presses shortly after a double click are dropped whole. FMouseDown stays false, so the
    // matching release does nothing either.
    if (TimeLocked(FDblClickLockUntil)) return;
    EnsureLaidOut();
    const QPoint p = e->position().toPoint();
    // A press without a move before it still finds what lies under it.
    if (FCurrentItem < 0 && FCurrentMargin == wprulMarginNone) Hover(p, e->modifiers());
    FMouseDown = true;
    // Shift counts as it was at the press; pressing or releasing it during the drag changes
    // nothing.
    FShiftAtDown = e->modifiers() & Qt::ShiftModifier;
    FShiftMode = false;
    FPressAt = p;
    if (FCurrentItem >= 0 || FCurrentMargin != wprulMarginNone)
        FClickLockUntil = Now() + kClickLock;
}

void TWPRuler::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !FMouseDown) return;
    // Must be cleared before the change is applied, because UpdateFrom returns at once while it is
    // set and a new tab stop would not show.
    FMouseDown = false;
    const QPoint p = e->position().toPoint();
    if (FCurrentMargin != wprulMarginNone) {
        FClickLockUntil = Now() + kClickLock;
        ApplyMargin();
        return;
    }
    if (FCurrentItem >= 0) {
        FClickLockUntil = Now() + kClickLock;
        ApplyItem();
        return;
    }
    EnsureLaidOut();
    // A click steps the kind for new tab stops from left to right, center, decimal and back to
    // left. Any other kind stays as it is.
    if (FOptions.contains(wrShowTabSelector) && FTabSelector.contains(p)) {
        switch (FTabKind) {
        case tkLeft:
            FTabKind = tkRight;
            break;
        case tkRight:
            FTabKind = tkCenter;
            break;
        case tkCenter:
            FTabKind = tkDecimal;
            break;
        case tkDecimal:
            FTabKind = tkLeft;
            break;
        default:
            break;
        }
        Invalidate();
        return;
    }
    // A press moved away before its release was no click.
    if ((p - FPressAt).manhattanLength() > QApplication::startDragDistance()) return;
    ClickAt(p);
}

// Forgets the current item and margin, so ApplyMargin and ApplyItem copy theirs before calling it.
void TWPRuler::EndDrag() {
    HideGuideLine();
    FCurrentItem = -1;
    FCurrentMargin = wprulMarginNone;
    FMouseDown = false;
    ReleaseCapture();
    unsetCursor();
}

void TWPRuler::EditorGone() {
    TWPCustomRuler::EditorGone();
    FCurrentItem = -1;
}

void TWPRuler::ApplyMargin() {
    const TWPRulerMargin m = FCurrentMargin;
    const TWPRulerElement element = m == wprulMarginLeft ? wprulerMarginLeft : wprulerMarginRight;
    EndDrag();
    // Without a document the dragged margin simply stays in the ruler.
    if (!FDocument) return;
    if (!FTable && Changing(element)) {
        TWPRTFSectionProps* sect = RulerSection(FDocument);
        if (m == wprulMarginLeft)
            sect->SetLeftMargin(FLeftMargin);
        else
            sect->SetRightMargin(FRightMargin);
        Changed(element);
    }
    // Reads everything again in any case, so a margin that was refused returns to its stored
    // place.
    UpdateFrom(FDocument, FEditBox, nullptr);
}

void TWPRuler::ApplyItem() {
    const int32_t index = FCurrentItem;
    EndDrag();
    if (index < 0 || index >= int32_t(FItems.size())) return;
    // A copy, so the values stay valid when the list is changed or rebuilt.
    const TWPRulerItem item = FItems[size_t(index)];
    if (!FDocument) {
        // Without a document the ruler keeps its own list.
        if (item.IsTab()) {
            if (item.FMode.contains(wprulTempHidden)) {
                FItems.erase(FItems.begin() + index);
                Changed(wprulerTab);
            } else {
                FItems[size_t(index)].FMode.erase(wprulTempHidden);
            }
        }
        Invalidate();
        return;
    }
    TWPCustomRtfEdit* editor = FEditBox;
    auto findValue = [&](TWPRulerItemType typ) {
        const int32_t i = IndexOf(typ);
        return i >= 0 ? FItems[size_t(i)].FValue : 0;
    };
    // UpdateFrom added FCellLeft to both marker positions, so it cancels out when one is
    // subtracted from the other.
    const int32_t leftMarker =
        findValue(FDesign == wpRulerSimple ? wprulLeftIndentSimple : wprulLeftIndent);
    const int32_t firstMarker = findValue(wprulFirstIndent);
    if (item.IsTab()) {
        if (Changing(wprulerTab)) {
            if (editor) editor->NewUndolevel();
            RulerAttrTarget target(FDocument, editor);
            if (item.FMode.contains(wprulTempHidden)) {
                target.TabstopDelete(item.FId);
            } else {
                // Back from the table's edge to the cell's: with the cell at 2000, a tab stop
                // dropped at 3500 is stored as 1500.
                target.TabstopMove(item.FId, item.FValue - FCellLeft);
            }
            Changed(wprulerTab);
        }
    } else if (item.FTyp == wprulFirstIndent) {
        if (Changing(wprulerFirstIndent)) {
            RulerAttrTarget(FDocument, editor).ASet(WPAT_IndentFirst, item.FValue - leftMarker);
            Changed(wprulerFirstIndent);
        }
    } else if (item.FTyp == wprulRightIndent) {
        if (Changing(wprulerRightIndent)) {
            // Has to be the same edge UpdateFrom placed the marker from, or the indent would
            // change on every release.
            const int32_t edge = FTable ? FCellRight : FPageWidth - FLeftMargin - FRightMargin;
            RulerAttrTarget(FDocument, editor).ASet(WPAT_IndentRight, edge - item.FValue);
            Changed(wprulerRightIndent);
        }
    } else if (item.FTyp == wprulLeftIndent || item.FTyp == wprulLeftIndentSimple) {
        if (Changing(wprulerLeftIndent)) {
            RulerAttrTarget target(FDocument, editor);
            // The first-line marker stayed in place while the left one moved, so the difference is
            // new: 360 - 1000 = -640. In the other mode both moved together and the stored value
            // is still right.
            if (FShiftMode) target.ASet(WPAT_IndentFirst, firstMarker - item.FValue);
            target.ASet(WPAT_IndentLeft, item.FValue - FCellLeft);
            Changed(wprulerLeftIndent);
        }
    }
    // Table columns show their range only: no column change is written.
    UpdateFrom(FDocument, editor, nullptr);
}

void TWPRuler::ClickAt(QPoint p) {
    if (!FDocument) return;
    // Set by the press or release of an item or margin, so a click right after a drag adds
    // nothing.
    if (TimeLocked(FClickLockUntil)) return;
    // The rows next to the upper and lower edge take no tab stops; at a height of 26, rows 5 to 22
    // do.
    if (p.y() < 5 || p.y() > height() - 4) return;
    const int32_t t = XToTwips(p.x()) - FCellLeft;
    if (t <= 0 || t >= FPageWidth - FRightMargin) return;
    if (!Changing(wprulerTab)) return;
    TWPCustomRtfEdit* editor = FEditBox;
    // Starts the undo level before the write, so that the new tab stop belongs to it.
    if (editor) editor->NewUndolevel();
    RulerAttrTarget(FDocument, editor).TabstopAdd(t, FTabKind);
    // The list already holds the new tab stop when Changed reports it.
    UpdateFrom(FDocument, editor, nullptr);
    Changed(wprulerTab);
    Invalidate();
}

void TWPRuler::mouseDoubleClickEvent(QMouseEvent* e) {
    EnsureLaidOut();
    const QPoint p = e->position().toPoint();
    // A plain search in place of ItemAt, without its exceptions for Ctrl and the scale line: a
    // double click on an indent marker counts anywhere in its rectangle.
    const int32_t hit = [&] {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (!FItems[i].FMode.contains(wprulNotMouseActive) && FItems[i].r.contains(p))
                return int32_t(i);
        return -1;
    }();
    // Also clears FMouseDown, so the release that ends the double click applies nothing.
    EndDrag();
    // Set here so that presses arriving while the dialog opens are dropped, and again at the end
    // because the dialog may have outlasted the first lock.
    FDblClickLockUntil = Now() + kDblClickLock;
    TWPCustomRtfEditDialog kind = wpdiaTabstops;
    if (hit >= 0) {
        kind = FItems[size_t(hit)].IsTab() ? wpdiaTabstops : wpdiaParagraphProp;
    } else if (p.y() < 6) {
        const int32_t end =
            FMargins.contains(wpStartMargin) ? FPageWidth : FPageWidth - FLeftMargin - FRightMargin;
        const int32_t endX = FOffsetPx + RulerRound(end / 1440.0 * PixelsPerInch() * FZoom);
        const int32_t originX = FOffsetPx + RulerRound(Origin() / 1440.0 * PixelsPerInch() * FZoom);
        // -1 lies left of every pixel of the ruler, so without a selector the whole strip before
        // the page counts.
        const int32_t selectorRight =
            FOptions.contains(wrShowTabSelector) ? FTabSelector.right() : -1;
        // In the top strip, a double click beyond the page's end, or between the selector and the
        // start of the text, asks for the page setup.
        if (p.x() >= endX || (p.x() < originX && p.x() > selectorRight)) kind = wpdiaPageSetup;
    }
    TWPCustomRtfEdit* editor = FEditBox;
    const bool opened = editor && editor->OpenDialog(kind);
    // The event is the fallback, fired when there is no editor or it opened no dialog.
    if (!opened && OnDblClick) OnDblClick(this);
    FDblClickLockUntil = Now() + kDblClickLock;
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

void TWPRuler::PaintTo(Canvas& c) {
    const int w = width(), h = height();
    const QColor back = ColorBack();
    const bool shaded = FDrawOptions.contains(wrShadedBackground);
    // Background: the corner over the vertical ruler, then the rest.
    if (FDrawOptions.contains(wpDrawPageShade)) {
        c.fillRect(QRect(0, 0, w, h), back);
    } else if (FDrawOptions.contains(wpDrawThemedBackground)) {
        c.drawImage(QRect(0, 0, w, h), ThemedBackground());
    } else {
        int x0 = 0;
        if (!FOptions.contains(wpNoVertRulerAttached)) {
            x0 = VertRulerWidth - 2;
            c.fillRect(QRect(0, 0, x0, h), shaded ? QColor(0xBA, 0xBA, 0xBA) : back);
        }
        if (shaded)
            c.gradientFill(QRect(x0, 0, w - x0, h), QColor(0xBA, 0xBA, 0xBA),
                           QColor(0xEC, 0xF0, 0xF0), 0);
        else
            c.fillRect(QRect(x0, 0, w - x0, h), back);
    }
    c.fillRect(QRect(0, h - 2, w, 2), FColorBorder);

    // The text area.
    const int top = 4, bottom = h - 7;
    const int32_t textWidth = FPageWidth - FLeftMargin - FRightMargin;
    const int32_t origin = Origin();
    // Measures from the position at FOffsetPx, while TwipsToX measures from the text's left edge.
    // The two must not be mixed up.
    auto pageX = [&](int32_t tw) {
        return FOffsetPx + RulerRound(tw / 1440.0 * PixelsPerInch() * FZoom);
    };
    // Positions from the page edge when the margins show, else from the text.
    const int32_t leftEdge = FMargins.contains(wpStartMargin) ? FLeftMargin : 0;
    // Both edges are kept as members because Hover finds the margins by them.
    FLeftMarginX = pageX(leftEdge);
    FRightMarginX = pageX(leftEdge + textWidth);
    c.fillRect(QRect(FLeftMarginX, top, FRightMarginX - FLeftMarginX, bottom - top), FColorPaper);
    // In a table only the cursor's cell keeps the paper color; the box to its left and right is
    // painted like a margin.
    if (FTable) {
        c.fillRect(QRect(FLeftMarginX, top, TwipsToX(FCellLeft) - FLeftMarginX, bottom - top),
                   FColorMargin);
        c.fillRect(
            QRect(TwipsToX(FCellRight), top, FRightMarginX - TwipsToX(FCellRight), bottom - top),
            FColorMargin);
    }
    if (FDrawOptions.contains(wpDrawFramelines)) {
        c.setPen({FColorFrame});
        c.setBrush({Qt::white, kesto::platform::BrushStyle::Clear});
        c.rectangle(QRect(FOffsetPx, top, pageX(FPageWidth) - FOffsetPx, bottom - top));
    } else {
        if (FMargins.contains(wpStartMargin)) {
            c.fillRect(QRect(FOffsetPx, top, FLeftMarginX - FOffsetPx, bottom - top), FColorMargin);
            c.fillRect(QRect(FLeftMarginX - 2, top, 2, bottom - top), FColorBorder);
        }
        if (FMargins.contains(wpEndMargin)) {
            const int pageRight = pageX(FPageWidth);
            c.fillRect(QRect(FRightMarginX, top, pageRight - FRightMarginX, bottom - top),
                       FColorMargin);
            c.fillRect(QRect(FRightMarginX, top, 2, bottom - top), FColorBorder);
        }
    }
    // Comes after the background and before the scale and markers, so those are drawn over
    // whatever the handler paints.
    if (OnPaint) OnPaint(this, c, rect());

    PaintScale(c, h / 2 - h / 10);
    if (FOptions.contains(wrShowTabSelector)) PaintTabSelector(c);
    // Markers are painted in layers: table markers first, under the 3D lines, then tab stops, and
    // indents on top. The items are taken by reference because PaintMarker stores their
    // rectangles.
    for (TWPRulerItem& it : FItems)
        if (it.FTyp == wprulTableBorder || it.FTyp == wprulTableColumn) PaintMarker(c, it);
    if (FDrawOptions.contains(wrShow3DLines)) {
        const QColor rows[3] = {Qt::white, FColorBack, FColorBorder};
        for (int i = 0; i < 3; ++i) {
            c.fillRect(QRect(0, i, w, 1), rows[i]);
            c.fillRect(QRect(0, h - 5 + i, w, 1), rows[i]);
        }
    }
    for (TWPRulerItem& it : FItems)
        if (it.IsTab()) PaintMarker(c, it);
    for (TWPRulerItem& it : FItems)
        if (it.IsIndent()) PaintMarker(c, it);
    (void)origin;
}

void TWPRuler::PaintScale(Canvas& c, int32_t lineY) {
    double unitTw = 0;
    // step is the distance between marks in units, and unitTw receives the twips of one unit.
    const double step = ScaleStep(FUnits == wrInch ? 1.0 / 8 : 1.0 / 4, unitTw);
    kesto::platform::Font font;
    font.name = QStringLiteral("Tahoma");
    const int pt = FDrawOptions.contains(wrUseSmallNumbers) ? 9 : 11;
    // Never taller than a third of the ruler: 11 points at 96 pixels per inch would be 15 pixels,
    // but a height of 26 allows 8.
    font.height = std::min(RulerRound(pt * PixelsPerInch() / 72.0), height() / 3);
    font.color = FColorLines;
    c.setFont(font);
    c.setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    c.setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    const kesto::platform::Pen pen{FColorLines};
    const int32_t origin = Origin();
    auto mark = [&](double units, int sign) {
        const int32_t tw = RulerRound(units * unitTw) * sign;
        const int x = TwipsToX(tw);
        const double whole = std::round(units);
        // Steps such as i * step are floating-point values, so whole units are recognised with a
        // small tolerance.
        if (std::abs(units - whole) < 1e-6) {
            // Zero never gets a number, and at a zoom of 0.3 or less no unit does, as the numbers
            // would crowd each other.
            if (FZoom > 0.3 && whole > 0) {
                const QString text = QString::number(int(whole));
                const int tw2 = c.textWidth(text);
                c.drawText(x - tw2 / 2, lineY - font.height / 2, text);
                return;
            }
            // Without a number the whole unit gets the long tick.
            c.line(QPoint(x, lineY - 3), QPoint(x, lineY + 4));
            return;
        }
        // Half units get a longer tick than the remaining steps.
        const double half = std::round(units * 2) / 2;
        const int d = std::abs(units - half) < 1e-6 ? 3 : 2;
        c.line(QPoint(x, lineY - d), QPoint(x, lineY + d + 1));
    };
    c.setPen(pen);
    const double right = (FPageWidth - origin) / unitTw;
    // A page of 12240 with its origin at 1440 leaves 7.5 inches, which at 1/8 inch makes 60 steps.
    // The small addend keeps floor from losing the last mark to a rounding error.
    const int n = int(std::floor(right / step + 1e-9));
    for (int i = 0; i <= n; ++i)
        mark(i * step, 1);
    if (FMargins.contains(wpStartMargin)) {
        // The marks left of zero, numbered upwards towards the page edge. They start at 1 because
        // the loop above has drawn zero.
        const int m = int(std::floor(origin / unitTw / step + 1e-9));
        for (int i = 1; i <= m; ++i)
            mark(i * step, -1);
    }
}

void TWPRuler::PaintTabSelector(Canvas& c) {
    const int h = height();
    int s = h * 4 / 5;
    // 15 points at the screen's resolution.
    if (s > 15 * PixelsPerInch() / 72) s = h * 3 / 5;
    // Kept for mouseReleaseEvent and mouseDoubleClickEvent, which test clicks against it.
    FTabSelector = QRect(2, (h - s) / 2, s, s);
    c.fillRect(FTabSelector, FColorBack);
    c.frame3D(FTabSelector, Qt::white, FColorBorder, 1);
    c.setPen({Qt::black, 2});
    const QPoint m = FTabSelector.center();
    const int a = s / 4;
    switch (FTabKind) {
    case tkLeft:
        c.line(QPoint(m.x() - a / 2, m.y() - a), QPoint(m.x() - a / 2, m.y() + a / 2));
        c.line(QPoint(m.x() - a / 2, m.y() + a / 2), QPoint(m.x() + a, m.y() + a / 2));
        break;
    case tkRight:
        c.line(QPoint(m.x() + a / 2, m.y() - a), QPoint(m.x() + a / 2, m.y() + a / 2));
        c.line(QPoint(m.x() - a, m.y() + a / 2), QPoint(m.x() + a / 2, m.y() + a / 2));
        break;
    case tkCenter:
    case tkDecimal:
        c.line(QPoint(m.x(), m.y() - a), QPoint(m.x(), m.y() + a / 2));
        c.line(QPoint(m.x() - a, m.y() + a / 2), QPoint(m.x() + a, m.y() + a / 2));
        if (FTabKind == tkDecimal) c.fillRect(QRect(m.x() + a / 2, m.y() - 1, 2, 2), Qt::black);
        break;
    default:
        c.line(QPoint(m.x(), m.y() - a), QPoint(m.x(), m.y() + a));
        break;
    }
}

void TWPRuler::PaintMarker(Canvas& c, TWPRulerItem& item) {
    // An empty rectangle contains no point, so a hidden tab stop cannot be hit.
    if (item.FMode.contains(wprulTempHidden)) {
        item.r = QRect();
        return;
    }
    const int h = height();
    int x = TwipsToX(item.FValue);
    // A marker outside the text area sits on its edge, in the disabled look.
    bool outside = false;
    const int32_t textRight = FPageWidth - FLeftMargin - FRightMargin;
    if (item.IsIndent() && (item.FValue < -Origin() || item.FValue > FPageWidth - Origin()))
        outside = true;
    (void)textRight;
    // This changes the look alone. ItemAt does not test wprulDisabled, so such a marker can still
    // be dragged.
    const bool disabled = item.FMode.contains(wprulDisabled) || outside;
    QImage glyph;
    TWPImageList* list = RulerImageList();
    if (list) {
        PrepareRulerImages(FDesign);
        // At the usual height of 26 this is 17, which gives cells of exactly 12 x 17 pixels.
        const int size = h * 2 / 3;
        int index = int(item.FTyp);
        // The item type's value picks the glyph and the offset picks the set: a type of value 3 is
        // glyph 14 when disabled and 25 otherwise. The simple design has no separate disabled
        // glyphs here.
        if (FDesign != wpRulerSimple) index += disabled ? 11 : 22;
        // The sheet's cells are 12 x 17 units: asked in that ratio, the set
        // is cut into whole pixels.
        if (TWPImageListItem* set =
                list->GetImage(size * 12 / 17, size, false, false, false, false)) {
            glyph = QImage(set->Width(), set->Height(), QImage::Format_ARGB32_Premultiplied);
            glyph.fill(Qt::transparent);
            set->Draw(glyph, index);
        }
    }
    // Used when there is no image list or it has no set of that size.
    if (glyph.isNull()) glyph = RulerBitmapCell(FSymbolSelection, FDesign, item.FTyp, disabled);
    if (glyph.isNull()) return;
    const int gw = glyph.width(), gh = glyph.height();
    int y = 0;
    switch (item.FTyp) {
    case wprulLeftIndent:
    case wprulLeftIndentSimple:
        y = FDesign == wpRulerSimple ? h / 2 + 1 : h - gh;
        break;
    case wprulFirstIndent:
    case wprulRightIndent:
        y = FDesign == wpRulerSimple ? h / 20 : 0;
        break;
    default:
        y = h - gh + h / 10;
        break;
    }
    // Glyphs are centred on their position, except for indents of the simple design up to
    // wprulLeftIndentSimple, whose left edge marks it. The test relies on the order of the enum's
    // values.
    if (!(item.IsIndent() && item.FTyp <= wprulLeftIndentSimple && FDesign == wpRulerSimple))
        x -= gw / 2;
    if (!list && item.FTyp == wprulTableColumn) c.fillRect(QRect(x, y, gw, gh), FColorTableMarker);
    // The painted place is also the one the mouse finds, so hit tests follow the last paint.
    item.r = QRect(x, y, gw, gh);
    c.drawImage(item.r, glyph);
}

} // namespace verbora
