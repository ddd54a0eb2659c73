// Reordering paragraphs among their siblings.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_list.h"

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

std::unique_ptr<TWPParagraphList> TParagraph::GetChildrenAsList() {
    auto list = std::make_unique<TWPParagraphList>();
    TParagraph* p = FChildPar;
    FChildPar = nullptr;
    while (p) {
        TParagraph* next = p->FNextPar;
        p->FNextPar = nullptr;
        p->FPrevPar = nullptr;
        p->FParentPar = nullptr;
        list->Add(p);
        p = next;
    }
    TreeChanged();
    return list;
}

void TParagraph::SetChildrenFromList(TWPParagraphList* list) {
    if (!list || list->Count() == 0) return;
    // The entries become one free chain, linked below this node at once.
    // Entries that cannot go there (already linked, listed twice, an
    // ancestor of this node, other format tables) stay in the list, so the
    // caller still knows them.
    TParagraph* first = nullptr;
    TParagraph* last = nullptr;
    TWPParagraphList rest;
    for (int32_t i = 0; i < list->Count(); ++i) {
        TParagraph* p = list->Items(i);
        if (!p) continue;
        if (p == this || p == first || p->FPrevPar || p->IsLinkedSomewhere() || HasParent(p) ||
            p->RTFProps() != RTFProps()) {
            rest.Add(p);
            continue;
        }
        p->FPrevPar = last;
        p->FNextPar = nullptr;
        if (last)
            last->FNextPar = p;
        else
            first = p;
        last = p;
    }
    list->Clear();
    for (int32_t i = 0; i < rest.Count(); ++i)
        list->Add(rest.Items(i));
    if (first) SetLastChild(first);
}

} // namespace verbora
