#pragma once
// Helpers shared by the typing and deleting code of the editing engine.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/undo_types.h"

namespace verbora::typing {

// Records the state of `par` for undo when its block records undo.
inline void RecordUndo(TParagraph* par, TWPUndoType type, TWPUndoKind kind) {
    if (!par) return;
    TWPBlockLink* block = par->BlockLink();
    if (!block || !block->UndoActive()) return;
    if (TWPDocumentLink* doc = block->DocumentLink()) doc->UndoBufferSaveTo(par, type, kind);
}

inline bool UndoRecording(TParagraph* par) {
    return par && par->BlockLink() && par->BlockLink()->UndoActive();
}

// The table cell that holds `par` (the paragraph itself when it is one).
inline TParagraph* CellOf(TParagraph* par) {
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (p->prop.contains(paprIsTable)) return p;
    return nullptr;
}

inline bool IsStructurePar(const TParagraph* par) {
    return par && (par->ParagraphType() == wpIsTable || par->ParagraphType() == wpIsTableRow);
}

inline bool IsBandPar(const TParagraph* par) {
    return par && (par->ParagraphType() == wpIsReportHeaderBand ||
                   par->ParagraphType() == wpIsReportDataBand ||
                   par->ParagraphType() == wpIsReportFooterBand);
}

} // namespace verbora::typing
