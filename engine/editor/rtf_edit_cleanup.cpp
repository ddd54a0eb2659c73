// Clean-up commands of the editor window.
#include "engine/editor/rtf_edit.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

namespace verbora {

void TWPCustomRtfEdit::CleanTemporaryCharAttr() {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? FMemo->RTFData() : nullptr;
    if (!doc) return;
    // The high byte of an attribute word holds marks the engine sets while
    // it works (spelling, hyphenation, links, highlight); a new syntax or
    // checker computes them anew.
    constexpr uint32_t kept = 0x00FFFFFFu;
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* block = doc->Items(i);
        if (!block) continue;
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next()) {
            for (uint32_t& a : p->CharAttr)
                a &= kept;
            p->prop.insert(paprMustInit);
        }
    }
}

} // namespace verbora
