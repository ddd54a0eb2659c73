// What the tables of a block ask of the document: the editing engine
// measures paragraphs, the document's formatter measures minimum widths and
// the cursor keeps the cell selection.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"

#include <algorithm>
#include <climits>

namespace verbora {

// Covers the whole paragraph, from 0 to INT32_MAX; without a collection or an engine the call does
// nothing.
void TWPRTFDataBlock::InitializePar(TParagraph* par) {
    if (!par || !FDataCollection) return;
    if (TWPRTFEngineBasis* engine = FDataCollection->RTFEngine())
        engine->InitializePar(this, par, 0, INT32_MAX);
}

// On false neither minimum nor maximum was touched, so the caller must have its own values ready.
bool TWPRTFDataBlock::FormatterMinimumWidth(TParagraph* par, int32_t& minimum, int32_t& maximum) {
    TWPAbstractRTFDataBlockFormatter* f = FDataCollection ? FDataCollection->Formatter() : nullptr;
    if (!f || !par) return false;
    minimum = f->CalcMinimumWidth(par, maximum);
    return true;
}

// Adding cells A, B, C in turn gives a count of 3 with A as start and C as end. Taking a cell away
// lowers only the count, never below 0; the start and end pointers stay as they are.
void TWPRTFDataBlock::CellSelectionChanged(TParagraph* cell, bool Added) {
    TWPRTFDataCursor* cursor = FDataCollection ? FDataCollection->Cursor() : nullptr;
    if (!cursor || !cell) return;
    if (Added) {
        ++cursor->parblock_count;
        if (!cursor->block_s_par) cursor->block_s_par = cell;
        cursor->block_e_par = cell;
    } else if (cursor->parblock_count > 0) {
        --cursor->parblock_count;
    }
}

// The count changes even when from is not the current end. It is held at 0 or above: 2 with a
// delta of -3 gives 0.
void TWPRTFDataBlock::MoveCellSelectionEnd(TParagraph* from, TParagraph* to, int32_t countDelta) {
    TWPRTFDataCursor* cursor = FDataCollection ? FDataCollection->Cursor() : nullptr;
    if (!cursor) return;
    cursor->parblock_count = std::max(0, cursor->parblock_count + countDelta);
    if (from && cursor->block_e_par == from) cursor->block_e_par = to;
}

// Walks forward from `from`, itself included, so a cursor in an earlier paragraph stays put. One
// that is found goes behind the last character of par. A cursor working on another block is left
// alone.
void TWPRTFDataBlock::CursorToEndWhenAtOrAfter(TParagraph* par, TParagraph* from) {
    TWPRTFDataCursor* cursor = FDataCollection ? FDataCollection->Cursor() : nullptr;
    if (!cursor || !par || !from || cursor->RTFData() != this || !cursor->active_paragraph) return;
    for (TParagraph* p = from; p; p = p->Next())
        if (p == cursor->active_paragraph) {
            cursor->MoveTo(par, par->CharCount);
            return;
        }
}

} // namespace verbora
