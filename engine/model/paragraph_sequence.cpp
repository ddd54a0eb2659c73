// Whole paragraphs and sibling chains: deleting with or without children,
// reordering, detaching, handing children out as a list and taking them
// back, copies for other blocks, and the template lists of data-bound
// tables.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_list.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

namespace verbora {

// Exchanges this paragraph with its next sibling by rewiring links only, so text, children and
// attributes stay with their own objects. The last paragraph of a chain has nothing to swap with
// and is left as it is, without an undo record.
void TParagraph::SwapWithNextPar() {
    TParagraph* N = FNextPar;
    if (!N) return;
    // The undo record has to be taken while the old order still stands.
    RecordParUndo(wpuSwapWithNext, wputAny);
    // Both outer neighbours are read before any link changes. Without a previous sibling, this
    // paragraph may head a child list, a template list or the block, and that head pointer must
    // then name N, or N would be unreachable from there.
    TParagraph* before = FPrevPar;
    TParagraph* after = N->FNextPar;
    // before <-> N <-> this <-> after
    if (before)
        before->FNextPar = N;
    else if (FParentPar && FParentPar->FChildPar == this)
        FParentPar->FChildPar = N;
    else if (FParentPar && FParentPar->TemplatePar() == this)
        FParentPar->RareOrNull()->TemplatePar = N;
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
    // The previous paragraph does the swap, so the undo record is made on it and not on this one.
    if (FPrevPar) FPrevPar->SwapWithNextPar();
}

// Empties the child list and returns the former children in order as separate paragraphs without
// sibling or parent links, the state SetChildrenFromList expects. Their block is not changed here.
// Without children the list comes back empty, not null.
std::unique_ptr<TWPParagraphList> TParagraph::GetChildrenAsList() {
    auto list = std::make_unique<TWPParagraphList>();
    TParagraph* p = FChildPar;
    FChildPar = nullptr;
    while (p) {
        // The successor must be read first, since the next lines clear the link the loop walks
        // along.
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
        // The first accepted entry has no previous sibling to give it away, hence the test against
        // first; later ones show up through FPrevPar. With A, B, A, B the second A meets the first
        // test, the second B the other, and both go to rest.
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
    // Only the refused entries go back into the list. Null entries are dropped on the way.
    list->Clear();
    for (int32_t i = 0; i < rest.Count(); ++i)
        list->Add(rest.Items(i));
    if (first) SetLastChild(first);
}

// ---------------------------------------------------------------------------
// Deleting

TParagraph* TParagraph::DeleteParagraphWithUndo() {
    // Undo is recorded only for a paragraph that belongs to a block, and before the deletion,
    // while its content still exists.
    if (FBlock) RecordParUndo(wpuReplaceParTotal, wputDeleteText);
    return DeleteParagraph();
}

TParagraph* TParagraph::DeleteParagraphKeepChildren() {
    if (!FChildPar) return DeleteParagraph();
    // The children are taken out first, so that the deletion at the end no longer finds them below
    // this paragraph.
    TParagraph* kids = FChildPar->UnlinkParagraphList();
    kids->prop.erase(paprIsTable);
    if (kids->FParagraphType == wpIsTableRow) kids->SetParagraphType(wpIsSTDPar);
    // The children take the paragraph's place, in order: before it, which
    // also makes them the block's first paragraphs when it was the first.
    SetPrevPar(kids);
    return DeleteParagraph();
}

void TParagraph::FreeNextPar() {
    // The cursor has to leave the following paragraphs before they are deleted.
    if (FNextPar && FBlock) FBlock->CursorToEndWhenAtOrAfter(this, FNextPar);
    // FNextPar is read anew in each round: the loop ends because DeleteParagraph unlinks the
    // paragraph and the one behind it moves up.
    while (TParagraph* n = FNextPar)
        n->DeleteParagraph();
}

// ---------------------------------------------------------------------------
// Detaching and children

TParagraph* TParagraph::DetatchNextPar(TWPBlockLink* NewRTFData) {
    // Cuts off the whole rest of the chain, not just one paragraph. The links between the detached
    // siblings stay, so the returned head still leads to all of them.
    TParagraph* first = FNextPar;
    if (!first) return nullptr;
    FNextPar = nullptr;
    first->FPrevPar = nullptr;
    for (TParagraph* p = first; p; p = p->FNextPar) {
        p->FParentPar = nullptr;
        p->SetBlockOfSubtree(NewRTFData, FRTFProps);
    }
    TreeChanged();
    return first;
}

// Asking a childless paragraph for its child changes the tree, as one is appended on demand.
TParagraph* TParagraph::ChildParagraph() {
    if (!FChildPar) AppendChild();
    return FChildPar;
}

// ---------------------------------------------------------------------------
// Copies for another block

TParagraph* TParagraph::CreateCopy(TWPBlockLink* NewRTFDataBlock, TWPTextObjTypes SkipObjects,
                                   bool AssignTemplate) {
    // Without a target block the copy is made for the block of the original.
    TWPBlockLink* block = NewRTFDataBlock ? NewRTFDataBlock : FBlock;
    TWPRTFProps* props = block ? block->RTFProps() : FRTFProps;
    auto* copy = new TParagraph(props, block);
    copy->FParagraphType = FParagraphType;
    copy->prop = prop;
    copy->Assign(this, true, SkipObjects);
    copy->SetMinWidth(MinWidth());
    copy->SetMaxWidth(MaxWidth());
    copy->SetIsWidth(IsWidth());
    copy->SetName(Name());
    if (AssignTemplate) {
        copy->SetSourceTemplate(SourceTemplate());
        copy->SetSourceTemplateIndex(SourceTemplateIndex());
    }
    // A style number has meaning only within its own format tables, so it is taken over directly
    // only when both paragraphs share them.
    if (props == FRTFProps) {
        copy->FStyle = FStyle;
    } else if (FStyle && FRTFProps && props && FRTFProps->ParStyles() && props->ParStyles()) {
        // Other format tables: the style of the same name, copied over
        // when the new tables lack it.
        if (TWPRTFStyleElement* e = FRTFProps->ParStyles()->GetStyle(FStyle))
            copy->FStyle = props->ParStyles()->AddCopy(e);
    }
    // The copied children are linked by hand in their old order. The copy itself gets no siblings
    // or parent here; placing it is left to the caller.
    TParagraph* last = nullptr;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        TParagraph* cc = c->CreateCopy(block, SkipObjects, AssignTemplate);
        cc->FParentPar = copy;
        if (last) {
            last->FNextPar = cc;
            cc->FPrevPar = last;
        } else {
            copy->FChildPar = cc;
        }
        last = cc;
    }
    TreeChanged();
    return copy;
}

// ---------------------------------------------------------------------------
// Template lists

namespace {

TParagraph* LastInChain(TParagraph* p) {
    while (p && p->NextPar())
        p = p->NextPar();
    return p;
}

} // namespace

// Moves the children of Source to the end of this paragraph's template list. A new row group goes
// in ahead of them as a sibling, not as their parent: with template T and children A and B the
// list becomes T, group, A, B. Returns the group if one was made, otherwise the first moved child
// or null. A negative GroupLevel leaves the level unset.
TParagraph* TParagraph::MoveChildrenToTemplate(TParagraph* Source, bool CreateRowGroup,
                                               int32_t GroupLevel) {
    auto appendToTemplates = [this](TParagraph* chain) {
        if (TParagraph* last = LastInChain(TemplatePar()))
            last->SetNextPar(chain);
        else
            SetTemplatePar(chain);
    };
    TParagraph* group = nullptr;
    if (CreateRowGroup) {
        group = new TParagraph(FRTFProps, FBlock);
        group->FParagraphType = wpIsTableRowGroup;
        if (GroupLevel >= 0) group->ASet(WPAT_GROUPLEVEL, GroupLevel);
        appendToTemplates(group);
    }
    TParagraph* first = Source ? Source->FChildPar : nullptr;
    // Children that include this paragraph or lead down to it cannot become its templates, as the
    // tree would then contain itself.
    if (first && (first == this || HasParent(first))) return group;
    if (first) appendToTemplates(first->UnlinkParagraphList());
    return group ? group : first;
}

TParagraph* TParagraph::MoveChildrenToTemplate() {
    TParagraph* first = MoveChildrenToTemplate(this, false, -1);
    // With its children gone, the paragraph is filled again with copies of the whole template
    // list. This also happens when there were no children to move but templates exist; the result
    // is then null.
    if (TemplatePar() && !FChildPar) {
        TParagraph* copies =
            TemplatePar()->CreateCopyList(true, nullptr, {wpParCopyName, wpParCopyStyles});
        if (copies) PrependChildren(copies);
    }
    return first;
}

void TParagraph::MoveTemplateToChildren() {
    SetChildPar(nullptr);
    // The template pointer is cleared before the chain becomes the child list, so the same
    // paragraphs never hang in both places. Without templates the paragraph ends up with no
    // children.
    TParagraph* t = TemplatePar();
    if (RareOrNull()) RareOrNull()->TemplatePar = nullptr;
    FChildPar = t;
    for (TParagraph* p = t; p; p = p->FNextPar)
        p->FParentPar = this;
    prop.insert(paprMustInit);
    TreeChanged();
}

} // namespace verbora
