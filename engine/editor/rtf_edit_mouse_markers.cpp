// The mouse over the markers painting lays over a page: the drag markers of
// the cursor and of the selection's ends follow the mouse, and the sort and
// collapse symbols of data-table header rows act when they are let go.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_list.h"
#include "engine/model/paragraph_modes.h"

namespace verbora {

namespace {

// The bits of a header cell's user-interface option.
constexpr int32_t kCellUISortReverse = 2;  // the column sorts in reverse order
constexpr int32_t kCellUICollapsed = 64;   // the rows after the header row are hidden
constexpr int32_t kCellUISortAsText = 128; // compare as text, not as numbers
// A dragged marker takes the text this far above the pointer (pixels), so
// the finger or the marker does not cover where it goes.
constexpr int32_t kMarkerDragLift = 10;
// How many data rows are searched for a header cell's column.
constexpr int32_t kHeaderColumnSearchRows = 20;

bool IsHeaderRow(TParagraph* row) {
    if (!row) return false;
    if (row->prop.contains(paprIsHeader)) return true;
    auto* source = dynamic_cast<TParagraph*>(row->SourceTemplate());
    return source && source->prop.contains(paprIsHeader);
}

} // namespace

bool TWPCustomRtfEdit::DynamicObjectMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TWPDynamicObject*& pressed = FMemo->_HoverDynamicObjectPressed;
    // Markers placed by painting carry no free notification: one the last
    // paint dropped is forgotten before it is used.
    if (pressed && !DynamicObjectOnPage(pressed, FMemo->_HoverDynamicObjectPressedPage))
        pressed = nullptr;
    const bool buttonDown = Shift.contains(ssLeft) || FMemo->_FMouseDown;
    TWPDynamicObject* hover = pressed;
    if (hover) {
        if (FMemo->_HoverDynamicObject != hover) {
            FMemo->_HoverDynamicObject = hover;
            FMemo->_DBufferIsValid = false;
            Invalidate();
        }
    } else {
        // With a button down the marker is easier to keep hold of.
        hover = DynamicObjectAtXY(X, Y, buttonDown, FMousePage);
    }
    if (pressed && buttonDown) {
        TParagraph* par = nullptr;
        int32_t pos = 0;
        if (GetLineFromXY(X, Y - kMarkerDragLift, par, pos) && par)
            DynamicObjectAction(pressed, par, pos);
    }
    return hover != nullptr;
}

int32_t TWPCustomRtfEdit::HeaderSortColumn(TParagraph* cell) {
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    if (!row) return 0;
    const int32_t own = cell->SiblingNr();
    if (!IsHeaderRow(row) || cell->Name().isEmpty()) return own;
    // A header cell names the data cell it stands for: the column is where
    // the first data rows hold a cell of that name.
    int32_t searched = 0;
    for (TParagraph* r = row->NextPar(); r && searched < kHeaderColumnSearchRows;
         r = r->NextPar()) {
        if (IsHeaderRow(r)) continue;
        ++searched;
        for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
            if (c->Name() == cell->Name()) return c->SiblingNr();
    }
    return own;
}

bool TWPCustomRtfEdit::HandleHeaderRowClick(TWPDynamicObject* marker) {
    const int32_t page = FMemo->_HoverDynamicObjectPressedPage;
    TParagraph* cell = marker ? marker->Par : nullptr;
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    if (!row || !FMemo->HasData()) return false;
    IWPEditLinkCheck* link = nullptr;
    if (cell->GetEditLink(link) && link) {
        // The host's data decide: the link keeps the sort state.
        if (marker->ObjType == wpObjSort) {
            link->SetSortState(cell, link->SortState(cell) ^ kCellUISortReverse);
        } else {
            FMemo->_HoverDynamicObject = nullptr;
        }
        FMemo->_DBufferIsValid = false;
        Invalidate();
        return true;
    }
    int32_t option = 0;
    if (!cell->AGet(WPAT_CellUIOpt, option)) return false;
    const TWPDynmicObjectType type = marker->ObjType;
    if (type == wpObjCollapse) {
        TParagraph* next = row->NextPar();
        if (!next) return false;
        const bool collapsed = (option & kCellUICollapsed) != 0;
        next->SetHidden(!collapsed);
        option = collapsed ? option & ~kCellUICollapsed : option | kCellUICollapsed;
    } else if (type == wpObjSort) {
        TParagraph* table = row->ParentPar();
        if (!table) return false;
        TWPParagraphCompareModes modes;
        if (option & kCellUISortReverse) modes.insert(wpCompareSortReverse);
        if (!(option & kCellUISortAsText)) modes.insert(wpCompareNumbers);
        const TWPParagraphListCompareObj compare =
            [this](TParagraph* a, TParagraph* b, int32_t param, TWPParagraphCompareModes mode,
                   void* data) { return BasisRowCompare(a, b, param, mode, data); };
        TableFilterSort(table, modes, compare, {}, WPListEditorSortMode, HeaderSortColumn(cell),
                        nullptr, row->TemplatePar());
        // The next click sorts the other way round.
        option ^= kCellUISortReverse;
    } else {
        return false;
    }
    ReformatAll(false, true, nullptr);
    FMemo->Cursor()->SetSelectText(false);
    // The marker stays hovered while the page still holds it (the layout
    // may have made its page anew).
    FMemo->_HoverDynamicObject = DynamicObjectOnPage(marker, page) ? marker : nullptr;
    cell->ASet(WPAT_CellUIOpt, option);
    FMemo->_DBufferIsValid = false;
    Invalidate();
    return true;
}

void TWPCustomRtfEdit::ShowPreviewMark(TParagraph* par, int32_t posinpar) {
    if (!FMemo) return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!par || !FMemo->GetCursorXYWH(x, y, w, h, par, posinpar)) {
        if (FMemo->FHasLastCaret && FMemo->FHasLastCaretMode == wpDottedLine) {
            FMemo->FHasLastCaret = false;
            FMemo->FHasLastCaretMode = wpDontDrawCaret;
            viewport()->update();
        }
        return;
    }
    // The window paint puts the remembered mark on top of every paint; the
    // timer of the hover takes it away again.
    const QRect r(x, y, 1, h);
    if (FMemo->FHasLastCaret && FMemo->FHasLastCaretMode == wpDottedLine &&
        FMemo->FLastCaretRect == r)
        return;
    FMemo->FHasLastCaret = true;
    FMemo->FHasLastCaretMode = wpDottedLine;
    FMemo->FLastCaretRect = r;
    viewport()->update();
}

} // namespace verbora
