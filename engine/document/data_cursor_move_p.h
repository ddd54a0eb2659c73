#pragma once
// Helpers shared by the movement and selection code of the cursor.
#include "engine/document/engine_basis.h"
#include "engine/model/paragraph.h"

namespace verbora::cursor_move {

inline bool HasOption(const TWPRTFEngineBasis* e, TWPEditOptions o) {
    return e && e->EditOptions().contains(o);
}
inline bool HasOption(const TWPRTFEngineBasis* e, TWPEditOptionsExs o) {
    return e && e->EditOptionsEx().contains(o);
}
inline bool HasOption(const TWPRTFEngineBasis* e, TWPEditOptionsEx2s o) {
    return e && e->EditOptionsEx2().contains(o);
}
inline bool HasOption(const TWPRTFEngineBasis* e, TProtectProps o) {
    return e && e->ProtectedProp().contains(o);
}

// Table and row nodes never hold the caret.
inline bool IsStructure(const TParagraph* p) {
    return p && (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow);
}
inline bool IsBand(const TParagraph* p) {
    return p && p->ParagraphType() >= wpIsReportGroup && p->ParagraphType() <= wpIsReportFooterBand;
}
inline bool IsCellPar(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable);
}
// The cell that holds p (p itself when it is one), or nullptr.
inline TParagraph* CellAround(TParagraph* p) {
    for (; p; p = p->ParentPar())
        if (IsCellPar(p)) return p;
    return nullptr;
}
// Text in a cell covered by a merge: the covering cell shows in its place.
inline bool InCoveredCell(TParagraph* p) {
    TParagraph* cell = CellAround(p);
    return cell && cell->IsCoveredCell();
}
// The innermost last descendant, or the paragraph itself.
inline TParagraph* InnerEnd(TParagraph* p) {
    return p ? p->LastInnerChild() : nullptr;
}
inline char16_t CharAt(const TParagraph* p, int32_t i) {
    return p && i >= 0 && i < p->CharCount && size_t(i) < p->CharItem.size()
               ? p->CharItem[size_t(i)]
               : 0;
}

} // namespace verbora::cursor_move
