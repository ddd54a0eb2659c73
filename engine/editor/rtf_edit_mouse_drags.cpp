// Drags that change the document: table borders (row heights, column and
// table widths, the table's left margin) and objects moved or sized through
// the frame, each applied when the mouse is let go.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// Row heights up to this (twips) remove the height attributes.
constexpr int32_t kSmallestRowHeight = 10;

// Uses the current floating-point rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. The pixel and twip conversions below all go through it,
// so they round alike.
int32_t RoundHalfEven(long double v) {
    return int32_t(std::nearbyint(v));
}

// One undo level that is closed on every way out.
class UndoLevelScope {
public:
    // A null document makes the scope do nothing, which lets a caller switch undo off without a
    // second code path.
    explicit UndoLevelScope(TWPRTFDataCollectionBase* doc) : FDoc(doc) {
        if (FDoc) FDoc->StartUndolevel();
    }
    ~UndoLevelScope() {
        if (FDoc) FDoc->EndUndolevel();
    }
    // A copy would end the same undo level a second time, so copying is ruled out.
    UndoLevelScope(const UndoLevelScope&) = delete;
    UndoLevelScope& operator=(const UndoLevelScope&) = delete;

private:
    // Borrowed, not owned; it has to outlive the scope because the destructor still calls it.
    TWPRTFDataCollectionBase* FDoc;
};

} // namespace

// ---------------------------------------------------------------------------
// Table borders
// ---------------------------------------------------------------------------

QRect TWPCustomRtfEdit::WindowRectOfCell(TParagraph* cell) {
    // The frame line of the cell on the page under the mouse, in window
    // pixels.
    TWPRTFDataBlock* shown = FMemo->DisplayedText();
    // FMousePage indexes the painted pages. An empty rectangle is the answer for every failure
    // here, and callers test it with isNull().
    if (!cell || !shown || FMousePage < 0 || FMousePage >= FMemo->PaintPageCount()) return {};
    TWPRTFEnginePaintPages pp;
    if (!FMemo->GetPaintPage(FMousePage, pp) || pp.RTFPageNr <= 0) return {};
    // RTFPageNr counts from 1 while GetAPage is given an index from 0, hence the test for values
    // of 0 or less above.
    TWPVirtPage* page = shown->GetAPage(pp.RTFPageNr - 1);
    if (!page) return {};
    // A zoom or resolution that is not positive falls back to 1.0 and 96, so the scaling neither
    // collapses to nothing nor changes sign.
    const long double z = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
    const long double R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    const long double xr = page->XPixelsPerInch(), yr = page->YPixelsPerInch();
    for (int32_t i = 0; i < page->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = page->LineAt(i);
        // Only a frame line belonging to this very cell counts, and the first one found ends the
        // search. A cell with no frame line on this page gives an empty rectangle.
        if (!l || l->Par != cell || !(l->lineflags & WPLineFlagFrame)) continue;
        int32_t x = l->x, y = l->Y;
        // Where the page is painted without its margins, the line's coordinates still include
        // them, so they are taken off before scaling.
        if (pp.Modes.contains(wpNoXMargins)) x -= page->marginleft();
        if (pp.Modes.contains(wpNoYMargins)) y -= page->margintop();
        // Page units become inches, then zoomed screen pixels, and then the page's place and the
        // scroll offset are applied. With 600 units per inch, 96 pixels per inch and zoom 1, x =
        // 300 gives 48 pixels before the offsets.
        const int32_t wx = RoundHalfEven(x / xr * R * z) + pp.Left - FMemo->LeftOffset();
        const int32_t wy = RoundHalfEven(y / yr * R * z) + pp.Top - FMemo->TopOffset();
        return QRect(wx, wy, RoundHalfEven(l->w / xr * R * z), RoundHalfEven(l->h / yr * R * z));
    }
    return {};
}

// Records the starting point and the horizontal limits that FinishBorderDrag works from. If there
// is no cell, or its rectangle can't be found, it returns with neither sizing flag set, so no drag
// begins.
void TWPCustomRtfEdit::StartBorderDrag(int32_t X, int32_t Y) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* cell = cur->_FMouseSizePar;
    if (!cell) return;
    const QRect r = WindowRectOfCell(cell);
    if (r.isNull()) return;
    FMouseSizeCellRect = r;
    FMouseSizeStartX = X;
    FMouseSizeStartY = Y;
    osize_x = X;
    const int32_t w = viewport()->width();
    if (FMouseSizeLine.contains(wpLineLeft) && FMouseSizeLine.contains(wpIsTableBorder)) {
        // The table's left edge: from the page's text edge to near its right.
        FTableSizing = true;
        FMouseSizeMinX = 0;
        // QRect::right() is left + width - 1. A cell at 100 that is 200 wide has its right at 299,
        // so the edge can go no further than 295.
        FMouseSizeMaxX = r.right() - 4;
    } else {
        FMouseSizeing = true;
        // Keeps at least 4 pixels between the dragged line and the cell's left side, so a column
        // can't be turned inside out.
        FMouseSizeMinX = r.left() + 4;
        QRect next;
        if (FMouseSizeLine.contains(wpLineRight) && !FMouseSizeLine.contains(wpIsTableBorder))
            next = WindowRectOfCell(cell->NextPar());
        // An inner line stops short of the right side of the following cell. The table's outer
        // border, a bottom line or a cell without a visible neighbour gets the viewport width
        // instead.
        FMouseSizeMaxX = next.isNull() ? w : next.right() - 4;
    }
}

// Turns the finished drag into attributes: a bottom line sets the row's height, the table's left
// edge its margin, its right edge its width, and any other line a column width. The mouse position
// is converted to twips only here, so rounding doesn't build up during the drag.
void TWPCustomRtfEdit::FinishBorderDrag(TShiftState Shift, int32_t X, int32_t Y) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* cell = cur->_FMouseSizePar;
    const bool table = FTableSizing;
    // Cleared before the tests below, so the drag is over even when nothing can be applied. That
    // is why the table flag is copied first.
    FMouseSizeing = FTableSizing = false;
    if (!Editable() || !cell) return;
    DrawFrameLine(wpNoFrameLine, 0);
    const long double z = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
    const long double R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    // Undoes resolution and zoom: 96 pixels at 96 per inch are 1440 twips at zoom 1, but 720 at
    // zoom 2.
    auto twips = [&](int32_t px) { return RoundHalfEven(px / R / z * 1440); };
    TParagraph* row = cell->ParentPar();
    TParagraph* tablePar = row ? row->ParentPar() : nullptr;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // Lives to the end of the method, so the early returns below also close the level.
    UndoLevelScope undo(EditOptions().contains(wpActivateUndo) ? doc : nullptr);
    bool changed = false;
    if (FMouseSizeLine.contains(wpLineBottom)) {
        if (!row || Y == FMouseSizeStartY || !SaveChanging()) return;
        // The height runs from the cell's top to the mouse, not from the old line. A top of 100
        // and Y of 148 give 48 pixels, or 720 twips at 96 per inch and zoom 1.
        const int32_t h = twips(Y - FMouseSizeCellRect.top());
        const TWPFormatOptions fo = doc->FormatOptions();
        // The undo copy has to be taken before the attributes change, or it would hold the new
        // values.
        if (EditOptions().contains(wpActivateUndo))
            doc->UndoBufferSaveTo(row, wpuUpdateAttr, wputChangeTable);
        // A mouse at or above the cell's top gives zero or a negative height, which also ends here
        // and leaves the row without a set height.
        if (h <= kSmallestRowHeight) {
            row->ADel(WPAT_BoxMinHeight);
            row->ADel(WPAT_BoxMaxHeight);
        } else if (fo.contains(wpfIgnoreMinimumRowheight) &&
                   !fo.contains(wpfIgnoreMaximumRowheight)) {
            // When the format options ignore only minimum heights, the value is stored as the
            // maximum, since a minimum would have no effect. The next branch is the mirror case.
            row->ADel(WPAT_BoxMinHeight);
            row->ASet(WPAT_BoxMaxHeight, h);
        } else if (!fo.contains(wpfIgnoreMinimumRowheight) &&
                   fo.contains(wpfIgnoreMaximumRowheight)) {
            row->ASet(WPAT_BoxMinHeight, h);
            row->ADel(WPAT_BoxMaxHeight);
        } else {
            // Reached when both options are set or neither is. The row may still grow with its
            // content unless Ctrl is held, which makes minimum and maximum equal and so fixes the
            // height.
            row->ASet(WPAT_BoxMinHeight, h);
            if (Shift.contains(ssCtrl))
                row->ASet(WPAT_BoxMaxHeight, h);
            else
                row->ADel(WPAT_BoxMaxHeight);
        }
        changed = true;
    } else {
        // std::clamp needs its lower limit not to exceed the upper one. In a very narrow cell the
        // maximum can fall below the minimum, so it is raised to the minimum first.
        const int32_t x = std::clamp(X, FMouseSizeMinX, std::max(FMouseSizeMinX, FMouseSizeMaxX));
        if (x == FMouseSizeStartX || !SaveChanging()) return;
        const int32_t delta = twips(x - FMouseSizeStartX);
        const bool ctrl = Shift.contains(ssCtrl);
        // The cells of the table are recorded too when their widths are
        // fixed.
        auto saveCells = [&] {
            if (!EditOptions().contains(wpActivateUndo)) return;
            for (TParagraph* r2 = tablePar->ChildPar(); r2; r2 = r2->NextPar())
                for (TParagraph* c = r2->ChildPar(); c; c = c->NextPar())
                    doc->UndoBufferSaveTo(c, wpuUpdateAttr, wputChangeTable);
        };
        if (table || FMouseSizeLine.contains(wpIsTableOuterLeftBorder)) {
            if (!tablePar) return;
            if (EditOptions().contains(wpActivateUndo))
                doc->UndoBufferSaveTo(tablePar, wpuUpdateAttr, wputChangeTable);
            // Starts at 0 so that a table without this attribute is moved from a zero margin.
            int32_t left = 0;
            tablePar->AGet(WPAT_BoxMarginLeft, left);
            // The margin never goes below zero: 200 twips with a delta of -500 ends at 0.
            tablePar->ASet(WPAT_BoxMarginLeft, std::max(0, left + delta));
            if (ctrl) {
                // The cells keep their widths as they are now.
                saveCells();
                tablePar->FixAllRightCellWidths(false, 0, false);
            }
            changed = true;
        } else if (FMouseSizeLine.contains(wpIsTableBorder)) {
            // The right edge: the table's width, and the cells fixed to it.
            if (!tablePar) return;
            if (EditOptions().contains(wpActivateUndo))
                doc->UndoBufferSaveTo(tablePar, wpuUpdateAttr, wputChangeTable);
            // Measured from the left side of the row's first cell, because the dragged cell is
            // usually the last one and its own left side would give only one column.
            const int32_t width =
                std::max(1, twips(x - WindowRectOfCell(row ? row->ChildPar() : cell).left()));
            tablePar->ASet(WPAT_BoxWidth, width);
            saveCells();
            tablePar->FixAllRightCellWidths(
                ctrl || FMemo->EditOptionsEx().contains(wpAlwaysColWidthPC), width, false);
            changed = true;
        } else {
            // An inner column line: the width of this cell (and of the cells
            // below it, unless only this one is to change).
            const bool oneCell =
                EditOptions().contains(wpTableOneCellResizing) != Shift.contains(ssCtrl);
            // At least one twip, measured from the left side the cell had when the drag began.
            const int32_t width = std::max(1, twips(x - FMouseSizeCellRect.left()));
            auto setWidth = [&](TParagraph* c) {
                if (EditOptions().contains(wpActivateUndo))
                    doc->UndoBufferSaveTo(c, wpuUpdateAttr, wputChangeTable);
                c->ASet(WPAT_COLWIDTH, width);
            };
            // oneCell is true when exactly one of the option and Ctrl is set, so Ctrl reverses
            // whatever the option says. Option on with Ctrl held changes the whole column.
            if (oneCell || !tablePar) {
                setWidth(cell);
            } else {
                // The column is found by counting cells from the row's start, not by position on
                // the page.
                int32_t index = 0;
                for (TParagraph* c = row->ChildPar(); c && c != cell; c = c->NextPar())
                    ++index;
                for (TParagraph* r2 = tablePar->ChildPar(); r2; r2 = r2->NextPar()) {
                    TParagraph* c = r2->ChildPar();
                    for (int32_t k = 0; c && k < index; ++k)
                        c = c->NextPar();
                    // Rows with fewer cells than the index are left as they are.
                    if (c) setWidth(c);
                }
            }
            if (FMemo->EditOptionsEx().contains(wpAlwaysColWidthPC)) TableMakeCellWidthPC(false);
            changed = true;
        }
    }
    if (changed) {
        ChangeApplied();
        ReformatAndRepaint();
    }
}

// ---------------------------------------------------------------------------
// Objects through the frame
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::StartObjectFrame(TWPTextObj* obj, bool sizing) {
    // Finds the object's rectangle in the window and starts the frame on it. An object that can't
    // be placed returns before any state is touched.
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!obj) return;
    if (!FMemo->ObjectWindowRect(obj, x, y, w, h, FMousePage)) {
        // An object of the text without a picture of its own (a text
        // object) is framed where its character stands.
        TParagraph* par = obj->ParentPar();
        const int32_t pos = par ? par->PositionOfObject(obj) : -1;
        if (pos < 0 || obj->PositionMode() != wpotChar ||
            !FMemo->GetTextScreenRect(par, pos, x, y, w, h, true, -1, -1, false) || w <= 0 ||
            h <= 0)
            return;
    }
    // ApplyObjectFrame compares the final frame with this rectangle, both to notice a drag that
    // went nowhere and to work out how far the object moved.
    FFrameStartRect = QRect(x, y, w, h);
    FFrameVar->Start(nullptr, obj, x, y, w, h);
    FDragingObject = !sizing;
    PushOverrideCursor(sizing ? crSizeAll : crMultiDrag);
    viewport()->update();
}

// Ends the frame and writes its result to the object. Sizing, moving a positioned object and
// moving an object within the text are handled separately, but share one undo level and one
// reformat.
void TWPCustomRtfEdit::ApplyObjectFrame() {
    TWPTextObj* obj = FFrameVar->WorkObj();
    const QRect now(FFrameVar->X(), FFrameVar->Y(), FFrameVar->W(), FFrameVar->H());
    // Read before the flags are cleared two lines on, since the choice between sizing and moving
    // depends on it.
    const bool sizing = FTextObjectSizing;
    FFrameVar->SetActive(false);
    FDragingObject = FTextObjectSizing = false;
    viewport()->update();
    if (!obj || now == FFrameStartRect || !Editable() || !SaveChanging()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    const long double z = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
    const long double R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    auto twips = [&](int32_t px) { return RoundHalfEven(px / R / z * 1440); };
    TParagraph* par = obj->ParentPar();
    const int32_t pos = par ? par->PositionOfObject(obj) : -1;
    TWPTextObj* moved = nullptr;
    // The dotted mark of the target goes with the frame.
    ShowPreviewMark(nullptr, 0);
    {
        // One undo level, closed on every way out.
        UndoLevelScope undo(doc);
        // Moving an object in the text is left out here because MoveCharObjectToMouse records the
        // affected paragraphs itself.
        if (par && pos >= 0 && (sizing || obj->PositionMode() != wpotChar))
            doc->UndoBufferSaveTo(par, wpuSetObjectData, wputChangeObject, pos);
        if (sizing) {
            int32_t w = std::max(1, twips(now.width()));
            int32_t h = std::max(1, twips(now.height()));
            const bool corner = FTextObjectSizingMode == wpSizerTopLeft ||
                                FTextObjectSizingMode == wpSizerTopRight ||
                                FTextObjectSizingMode == wpSizerBottomRight ||
                                FTextObjectSizingMode == wpSizerBottomLeft;
            // On a corner the width leads and the dragged height is dropped. An object of 2880 by
            // 1440 pulled to a width of 1440 gets 1440 * 1440 / 2880 = 720. This must come before
            // SetWidth, as it needs the old size.
            if (corner && obj->Width() > 0 && obj->Height() > 0 &&
                EditOptions().contains(wpObjectResizingKeepRatio))
                h = std::max(1, MulDiv(w, obj->Height(), obj->Width()));
            obj->SetWidth(w);
            obj->SetHeight(h);
            if (OnTextObjectMove) OnTextObjectMove(this, obj);
        } else if (obj->PositionMode() != wpotChar) {
            // A locked object keeps its position; the scope still closes the undo level on this
            // return.
            if (obj->Mode().contains(wpobjLockedPos)) return;
            // Adds only the distance the frame travelled, so it doesn't matter what the object's
            // position is relative to. 48 pixels at 96 per inch and zoom 1 add 720 twips.
            obj->SetRelX(obj->RelX() + twips(now.x() - FFrameStartRect.x()));
            obj->SetRelY(obj->RelY() + twips(now.y() - FFrameStartRect.y()));
            TWPTextObjModes m = obj->Mode();
            m.erase(wpobjPositionAtRight);
            m.erase(wpobjPositionAtCenter);
            obj->SetMode(m);
            if (OnTextObjectMovePosition) OnTextObjectMovePosition(this, obj);
        } else {
            // An object in the text moves to the text position under the
            // mouse, as a character.
            moved = MoveCharObjectToMouse(obj);
            if (!moved) return;
            obj = moved;
            // The move has already marked both paragraphs for reformatting, so the block below is
            // skipped.
            par = nullptr;
        }
        if (par) {
            par->prop.insert(paprMustReformat);
            par->prop.insert(paprMustInit);
        }
        ChangeApplied();
    }
    FLastMovedObject = obj;
    // Runs after the inner block has closed the undo level, so reformatting is not part of it.
    ReformatAndRepaint();
}

// Returns the object once it stands in its new place, or null if it wasn't moved. Every refusal
// that can be known beforehand comes before the first undo record.
TWPTextObj* TWPCustomRtfEdit::MoveCharObjectToMouse(TWPTextObj* obj) {
    TParagraph* from = obj ? obj->ParentPar() : nullptr;
    const int32_t pos = from ? from->PositionOfObject(obj) : -1;
    // A tag of a pair would leave its partner behind.
    if (pos < 0 || obj->EndTag() || obj->StartTag()) return nullptr;
    const MouseHit at = HitAtMouse();
    TParagraph* to = at.par;
    const int32_t dest = at.pos;
    // A paragraph with children is not a target. A position equal to CharCount is allowed and
    // means the end of the text.
    if (!to || to->ChildPar() || dest < 0 || dest > to->CharCount) return nullptr;
    // Both sides of the object's own character are the place it already has: at position 5,
    // dropping at 5 or 6 changes nothing.
    if (to == from && (dest == pos || dest == pos + 1)) return nullptr;
    if (FMemo->IsProtected(to, dest, true).contains(wpNoInsertChar)) return nullptr;
    TWPObjectEnv* objects = TextObjects();
    if (!objects) return nullptr;
    // Both paragraphs as they were, in the frame's undo level.
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // The whole paragraph text is saved, since the move takes a character out of one place and
    // puts it in another. Within a single paragraph one copy covers both.
    doc->UndoBufferSaveTo(from, wpuReplaceParText, wputChangeObject);
    if (to != from) doc->UndoBufferSaveTo(to, wpuReplaceParText, wputChangeObject);
    // Success is also checked by the object's parent, because the code after this relies on it
    // being in the target paragraph.
    if (!objects->MoveCharObjectTo(obj, to, dest) || obj->ParentPar() != to) return nullptr;
    for (TParagraph* p : {from, to}) {
        p->prop.insert(paprMustReformat);
        p->prop.insert(paprMustInit);
    }
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // The cursor and the selection follow the object, so it stays selected after the drop.
    cur->MoveTo(obj, true, false);
    cur->SetSelectedObject(obj);
    FLastSelectedObject = obj;
    return obj;
}

} // namespace verbora
