/*
 * Gives objects attached to a paragraph their shared behaviour: leaving the chain, asking for a
 * repaint, copying and placing a pop-up. A repaint request climbs from the paragraph through its
 * block to the document, which passes it to the engines, and ends quietly where a link is null.
 * Pop-up placement depends on lines and character positions that formatting has already stored.
 */
#include "engine/model/paragraph_obj.h"

#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/page_lines.h"
#include "engine/model/paragraph.h"

#include <algorithm>

namespace verbora {

TCustomParagraphObj::~TCustomParagraphObj() {
    // The derived part is already destroyed here, so virtual calls on this object reach only the
    // base versions.
    if (FParentPar) FParentPar->ParagraphObjDel(this);
}

void TCustomParagraphObj::RequestRepaint() {
    if (!FParentPar) return;
    TWPBlockLink* block = FParentPar->BlockLink();
    if (!block) return;
    if (TWPDocumentLink* doc = block->DocumentLink()) doc->BroadcastToEngines(WPBROADCAST_REPAINT);
}

std::unique_ptr<TCustomParagraphObj> TCustomParagraphObj::CreateCopy() const {
    // NewInstance must not return null, since the copy is used unchecked.
    std::unique_ptr<TCustomParagraphObj> copy = NewInstance(FParagraphObjTyp);
    copy->Assign(this);
    return copy;
}

bool TCustomParagraphObj::CheckPopup(TWPRTFEngineBasis* Engine, TParagraph* Par,
                                     TWPVirtPageLines* aPage, int32_t LineNr,
                                     TWPPopupParagraphObjRect& r, int32_t posinpar) {
    (void)Engine;
    r.ParagraphObj = this;
    const TWPVirtPageImageLineRef* line = aPage ? aPage->LineAt(LineNr) : nullptr;
    if (!line) return false;
    r.Base = line->tybase;
    r.W = line->w;
    r.H = line->h;
    if (posinpar < 0) {
        const bool right = FPosition == wrmTopRight || FPosition == wrmBottomRight;
        const bool bottom = FPosition == wrmBottomLeft || FPosition == wrmBottomRight;
        r.X = line->x + (right ? line->w : 0);
        r.Y = line->Y + (bottom ? line->h : 0);
        return false;
    }
    if (!Par) Par = line->Par;
    r.X = line->x;
    r.Y = line->Y;
    r.W = 0;
    if (!Par) return false;
    // The character layout may be missing or shorter than the text (not
    // formatted yet): only what exists is read.
    const int32_t laidOut = int32_t(Par->CharPos.size());
    int32_t first = 0;
    if (line->LineNr < Par->Lines.size()) first = std::max(0, Par->Lines[line->LineNr].CharStart);
    // The offset at posinpar itself is included. With line x 100 and offsets 0, 10 and 8, position
    // 2 gives X 118; position 5 also stops at 118, but W stays 0.
    const int32_t last = std::min(posinpar, laidOut - 1);
    for (int32_t i = first; i <= last; ++i)
        r.X += Par->CharPos[size_t(i)].xoff;
    if (posinpar < laidOut) r.W = Par->CharPos[size_t(posinpar)].Width;
    return false;
}

} // namespace verbora
