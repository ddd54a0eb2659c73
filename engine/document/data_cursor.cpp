#include "engine/document/data_cursor.h"

#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

namespace verbora {

void TWPRTFDataCursor::SetRTFData(TWPRTFDataBlock* block) {
    FCursorRTFData = block;
    active_paragraph = block ? block->FirstPar() : nullptr;
    active_posinpar = 0;
    block_s_par = block_e_par = nullptr;
    block_s_posinpar = block_e_posinpar = 0;
    parblock_count = 0;
}

void TWPRTFDataCursor::ForgetParagraphs() {
    active_paragraph = nullptr;
    active_posinpar = 0;
    block_s_par = block_e_par = nullptr;
    block_s_posinpar = block_e_posinpar = 0;
    parblock_count = 0;
    _FMouseSizePar = nullptr;
    FTextMarkers.clear();
    FClearedParList.clear();
}

void TWPRTFDataCursor::ParagraphLeaving(TParagraph* par, TParagraph* to) {
    if (!par) return;
    auto move = [&](TParagraph*& p, int32_t& pos) {
        if (p == par) {
            p = to;
            pos = 0;
        }
    };
    move(active_paragraph, active_posinpar);
    move(block_s_par, block_s_posinpar);
    move(block_e_par, block_e_posinpar);
    if (_FMouseSizePar == par) _FMouseSizePar = nullptr;
    for (TWPDroppedTextMarkers& m : FTextMarkers)
        move(m.par, m.posinpar);
    std::erase(FClearedParList, par);
    if (to)
        for (const TWPDroppedTextMarkers& m : FTextMarkers)
            if (m.par == to) to->prop.insert(paprHasDroppedMarker);
}

void TWPRTFDataCursor::HideSelection() {
    block_s_par = block_e_par = nullptr;
    block_s_posinpar = block_e_posinpar = 0;
    parblock_count = 0;
}

TWPDroppedTextMarkers TWPRTFDataCursor::Marker(int32_t i) const {
    if (i < 0 || i >= MarkerCount()) return {};
    return FTextMarkers[size_t(i)];
}

} // namespace verbora
