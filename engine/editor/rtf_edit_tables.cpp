// Table commands of the editor window that work on every table of the
// document.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <cmath>

namespace verbora {

void TWPCustomRtfEdit::TableMakeCellWidthPC(bool AlsoSetTableWidthPC) {
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (!doc) return;
    bool anyTable = false;
    // One walk over all blocks: globalnext crosses from block to block.
    for (TParagraph* p = doc->FirstPar(); p; p = p->globalnext()) {
        if (p->ParagraphType() != wpIsTable) continue;
        anyTable = true;
        p->FixAllRightCellWidths(true, 0, true);
        int32_t w = 0;
        if (!AlsoSetTableWidthPC || !p->AGet(WPAT_BoxWidth, w)) continue;
        p->ADel(WPAT_BoxWidth);
        // The width the share refers to: the parent cell of a nested table,
        // the window of word-wrapped text, else the page's text width.
        double x = 0;
        if (TParagraph* cell = p->ParentCell()) {
            x = cell->_IsWidthTw();
        } else if (FMemo->FEditBoxModes.contains(wpemLimitTextWidth)) {
            const double zoom = double(FMemo->CurrentZooming()) * 100.0;
            const int32_t ppi = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
            if (zoom > 0)
                x = (FMemo->WindowWidth() / zoom * 100.0 * 1440.0 - FMemo->XOffset()) / ppi;
        } else if (TTextHeader* h = doc->Header()) {
            x = h->PageWidth() - h->LeftMargin() - h->RightMargin();
        }
        if (x <= 0) continue;
        const int32_t pc = int32_t(std::nearbyint(double(w) / x * 10000.0));
        p->ASet(WPAT_BoxWidth_PC, std::min(pc, 10000));
    }
    if (anyTable) DelayedReformat();
}

bool TWPCustomRtfEdit::InsertRow() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* row = nullptr;
    for (TParagraph* p = cur ? cur->active_paragraph : nullptr; p && !row; p = p->ParentPar())
        if (p->ParagraphType() == wpIsTableRow) row = p;
    if (!row || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    doc->NewUndolevel();
    // A copy of the row's cells without their text, linked after it.
    TParagraph* made = row->Duplicate(false, true, false);
    if (!made) return false;
    if (TWPBlockLink* block = made->BlockLink(); block && block->UndoActive())
        doc->UndoBufferSaveTo(made, wpuDeletePar, wputInput);
    DelayedReformat();
    ChangeApplied();
    return true;
}

} // namespace verbora
