// Reordering paragraphs among their siblings.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"

namespace verbora {

void TParagraph::SwapWithNextPar() {
    TParagraph* N = FNextPar;
    if (!N) return;
    RecordParUndo(wpuSwapWithNext, wputAny);
    TParagraph* before = FPrevPar;
    TParagraph* after = N->FNextPar;
    // before <-> N <-> this <-> after
    if (before)
        before->FNextPar = N;
    else if (FParentPar && FParentPar->FChildPar == this)
        FParentPar->FChildPar = N;
    else if (FParentPar && FParentPar->FTemplatePar == this)
        FParentPar->FTemplatePar = N;
    else if (FBlock && FBlock->FirstPar() == this)
        FBlock->SetFirstPar(N);
    N->FPrevPar = before;
    N->FNextPar = this;
    FPrevPar = N;
    FNextPar = after;
    if (after) after->FPrevPar = this;
    prop.insert(paprMustReformat);
    N->prop.insert(paprMustReformat);
    TreeChanged();
}

void TParagraph::SwapWithPrevPar() {
    if (FPrevPar) FPrevPar->SwapWithNextPar();
}

} // namespace verbora
