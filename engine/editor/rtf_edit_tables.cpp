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
    for (int b = 0; b < doc->Count(); ++b) {
        TWPRTFDataBlock* block = doc->Items(b);
        for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->globalnext()) {
            if (p->ParagraphType() != wpIsTable) continue;
            anyTable = true;
            p->FixAllRightCellWidths(true, 0, true);
            int32_t w = 0;
            if (!AlsoSetTableWidthPC || !p->AGet(WPAT_BoxWidth, w)) continue;
            p->ADel(WPAT_BoxWidth);
            int32_t x = 0;
            if (TParagraph* cell = p->ParentCell()) {
                x = cell->_IsWidthTw();
            } else if (TTextHeader* h = doc->Header()) {
                x = h->PageWidth() - h->LeftMargin() - h->RightMargin();
            }
            if (x <= 0) continue;
            const int32_t pc = int32_t(std::lround(double(w) / double(x) * 10000.0));
            p->ASet(WPAT_BoxWidth_PC, std::min(pc, 10000));
        }
    }
    if (anyTable) DelayedReformat();
}

bool TWPCustomRtfEdit::InsertRow() {
    // Shared with InsertRowAbove (rtf_edit_table_commands.cpp).
    return InsertRowAt(false);
}

} // namespace verbora
