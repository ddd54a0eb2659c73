// Linking, unlinking and moving nodes of the paragraph tree. Every misuse is
// detected before the first link changes, so a raised exception leaves the
// tree as it was.
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"

namespace verbora {

namespace {

// Every check in this unit ends here. The attribute tells the compiler that control does not come
// back, so CheckLinkable can use c right after its null test.
[[noreturn]] void Raise(const char* text) {
    throw EWPException(QString::fromLatin1(text));
}

// Gives null for null, and the node itself when nothing follows it.
TParagraph* LastOfChain(TParagraph* p) {
    while (p && p->NextPar())
        p = p->NextPar();
    return p;
}

} // namespace

// Does nothing while the block's undo is inactive or the node has no block. RecordParUndoAlways
// skips the UndoActive test but still needs a block with a document link.
void TParagraph::RecordParUndo(TWPUndoType type, TWPUndoKind kind) {
    if (FBlock && FBlock->UndoActive())
        if (TWPDocumentLink* doc = FBlock->DocumentLink()) doc->UndoBufferSaveTo(this, type, kind);
}

void TParagraph::RecordParUndoAlways(TWPUndoType type, TWPUndoKind kind) {
    if (FBlock)
        if (TWPDocumentLink* doc = FBlock->DocumentLink()) doc->UndoBufferSaveTo(this, type, kind);
}

// A following sibling alone does not count as a link. The head of a free chain has FNextPar set
// and still yields false, which is how the linking methods tell "move this whole chain" from "take
// this one node out of its place".
bool TParagraph::IsLinkedSomewhere() const {
    return FPrevPar || FParentPar || (FBlock && FBlock->FirstPar() == this);
}

// Climbs until some level has a following sibling, so the node's own children are passed over. In
// A(B, C(x)), D the call on x finds nothing after x or C and returns D. Null means the subtree
// ends the tree.
TParagraph* TParagraph::NextAfterSubtree() const {
    for (const TParagraph* p = this; p; p = p->FParentPar)
        if (p->FNextPar) return p->FNextPar;
    return nullptr;
}

// Checks that `c` (and, when it heads a free chain, the whole chain) may be
// linked next to or below this node: a node cannot be linked into its own
// subtree, and all nodes of a tree share one set of format tables.
void TParagraph::CheckLinkable(TParagraph* c, const char* nilText, const char* circularText,
                               const char* propsText) const {
    if (!c) Raise(nilText);
    if (c == this || HasParent(c)) Raise(circularText);
    if (c->FRTFProps != FRTFProps) Raise(propsText);
    // A node that is linked elsewhere moves without its siblings, because UnlinkParagraph cuts it
    // out first. A free head brings all its followers along, so each of them has to pass as well.
    if (!c->IsLinkedSomewhere())
        for (TParagraph* m = c; m; m = m->FNextPar) {
            if (m == this || HasParent(m)) Raise(circularText);
            if (m->FRTFProps != FRTFProps) Raise(propsText);
        }
}

// Covers this node and the siblings after it, not those before it.
void TParagraph::SetParentOfChain(TParagraph* parent) {
    for (TParagraph* p = this; p; p = p->FNextPar) {
        p->FParentPar = parent;
    }
}

void TParagraph::SetBlockOfSubtree(TWPBlockLink* block, TWPRTFProps* props) {
    FBlock = block;
    FRTFProps = props;
    // Children and templates hang on separate chains, so both are walked. The siblings of the
    // starting node are left alone, which is why callers loop over a chain and call this per node.
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        c->SetBlockOfSubtree(block, props);
    for (TParagraph* t = TemplatePar(); t; t = t->FNextPar)
        t->SetBlockOfSubtree(block, props);
}

void TParagraph::SetRTFData(TWPBlockLink* NewRTFData, TWPRTFProps* NewRTFProps) {
    SetBlockOfSubtree(NewRTFData, NewRTFProps);
}

TParagraph* TParagraph::NewNodeLike() const {
    return new TParagraph(FRTFProps, FBlock);
}

// ---------------------------------------------------------------------------
// Sibling links

void TParagraph::SetNextPar(TParagraph* c) {
    // A new node placed after this one, as readers append every paragraph
    // they make: linked nowhere, without children or templates, made for
    // this node's block and format tables. It can be no ancestor of this
    // node and its block needs no setting, so none of the checks and walks
    // below can find anything to do.
    if (c && c != this && c != FNextPar && !c->FPrevPar && !c->FNextPar && !c->FParentPar &&
        !c->FChildPar && !c->TemplatePar() && c->FBlock == FBlock && c->FRTFProps == FRTFProps &&
        !(FBlock && FBlock->FirstPar() == c)) {
        // Must be read before FNextPar is overwritten. With A, C and a new node X the result is A,
        // X, C.
        TParagraph* oldNext = FNextPar;
        FNextPar = c;
        c->FPrevPar = this;
        c->FNextPar = oldNext;
        if (oldNext) oldNext->FPrevPar = c;
        c->FParentPar = FParentPar;
        TreeChangedByPlacingAfter(this, c);
        return;
    }
    CheckLinkable(c, WPMsgAssignNil, WPMsgCircular, WPMsgDifferentProps);
    // Stands after the check, so null raises even when nothing follows this node. A node already
    // in place returns without an unlink, and so without an undo record.
    if (c == FNextPar) return;
    // After this c is the head of a free chain in either case: a moved node is alone, since the
    // unlink cleared its FNextPar, while a free head still has its followers.
    if (c->IsLinkedSomewhere()) c->UnlinkParagraph();
    TParagraph* last = LastOfChain(c);
    TParagraph* oldNext = FNextPar;
    FNextPar = c;
    c->FPrevPar = this;
    last->FNextPar = oldNext;
    if (oldNext) oldNext->FPrevPar = last;
    // Ends correctly only because last was joined to oldNext above. Putting the chain X, Y after A
    // in A, C gives A, X, Y, C; the loop visits X and Y and stops at C.
    for (TParagraph* p = c; p != oldNext; p = p->FNextPar) {
        p->FParentPar = FParentPar;
        p->SetBlockOfSubtree(FBlock, FRTFProps);
    }
    TreeChangedByPlacingAfter(this, c);
}

void TParagraph::SetPrevPar(TParagraph* v) {
    CheckLinkable(v, WPMsgPrevPar, WPMsgPrevPar, WPMsgPrevPar);
    if (v == FPrevPar) return;
    if (v->IsLinkedSomewhere()) v->UnlinkParagraph();
    TParagraph* last = LastOfChain(v);
    // One place refers to this node as its successor or head: the previous sibling, the parent's
    // template chain, the parent's child chain or the block. That reference must now lead to v.
    // The template test has to precede the plain parent test, since templates have FParentPar set
    // too and would otherwise be entered as children.
    if (FPrevPar) {
        FPrevPar->FNextPar = v;
        v->FPrevPar = FPrevPar;
    } else if (FParentPar && FParentPar->TemplatePar() == this) {
        FParentPar->RareOrNull()->TemplatePar = v;
    } else if (FParentPar) {
        FParentPar->FChildPar = v;
    } else if (FBlock && FBlock->FirstPar() == this) {
        FBlock->SetFirstPar(v);
    }
    // Closes the chain in front of this node. The loop below depends on it, as it runs from v
    // until it meets this node.
    last->FNextPar = this;
    FPrevPar = last;
    for (TParagraph* p = v; p != this; p = p->FNextPar) {
        p->FParentPar = FParentPar;
        p->SetBlockOfSubtree(FBlock, FRTFProps);
    }
    TreeChanged();
}

// ---------------------------------------------------------------------------
// Children and templates

void TParagraph::SetChildPar(TParagraph* v) {
    // Null means freeing the children, not merely detaching them. The block is told while they
    // still exist.
    if (!v) {
        if (!FChildPar) return;
        if (FBlock) FBlock->ChildrenFreeing(this);
        FreeChildren();
        TreeChanged();
        return;
    }
    // Existing children are kept; v and its followers go in front of them.
    PrependChildren(v);
}

void TParagraph::PrependChildren(TParagraph* Par) {
    CheckLinkable(Par, WPMsgAssignNil, WPMsgCircular, WPMsgDifferentProps);
    // Par already heads the children, so there is nothing to move.
    if (Par == FChildPar) return;
    if (Par->IsLinkedSomewhere()) Par->UnlinkParagraph();
    TParagraph* last = LastOfChain(Par);
    TParagraph* oldFirst = FChildPar;
    last->FNextPar = oldFirst;
    if (oldFirst) oldFirst->FPrevPar = last;
    FChildPar = Par;
    Par->FPrevPar = nullptr;
    // Visits only the nodes that were added. With no former children oldFirst is null and the loop
    // runs to the end of the chain.
    for (TParagraph* p = Par; p != oldFirst; p = p->FNextPar) {
        p->FParentPar = this;
        p->SetBlockOfSubtree(FBlock, FRTFProps);
    }
    TreeChangedByPlacingAfter(this, Par);
}

void TParagraph::SetTemplatePar(TParagraph* v) {
    if (!v) {
        FreeTemplates();
        TreeChanged();
        return;
    }
    CheckLinkable(v, WPMsgAssignNil, WPMsgCircular, WPMsgDifferentProps);
    if (v->IsLinkedSomewhere()) v->UnlinkParagraph();
    TParagraph* last = LastOfChain(v);
    // Read after the unlink because v may be the current first template. With templates v, B the
    // unlink leaves B first, and v is put before it again. Read earlier, oldFirst would be v
    // itself and the chain would close into a ring.
    TParagraph* oldFirst = TemplatePar();
    last->FNextPar = oldFirst;
    if (oldFirst) oldFirst->FPrevPar = last;
    Rare().TemplatePar = v;
    for (TParagraph* p = v; p != oldFirst; p = p->FNextPar) {
        p->FParentPar = this;
        p->SetBlockOfSubtree(FBlock, FRTFProps);
    }
    TreeChanged();
}

void TParagraph::SetLastChild(TParagraph* v) {
    // Without children, prepending and appending give the same result. Passing the present last
    // child raises the circular error, because it would have to follow itself; AppendChild avoids
    // that by unlinking first.
    if (TParagraph* last = LastChild())
        last->SetNextPar(v);
    else
        PrependChildren(v);
    // The next append starts from here.
    Rare().LastChildHint = LastOfChain(v);
    // Taken after the linking, so that the stamp belongs to the tree as it stands with v in it.
    RareOrNull()->LastChildGen = TreeGeneration();
}

TParagraph* TParagraph::AppendChild(TParagraph* Par) {
    if (!Par)
        Par = NewNodeLike();
    else
        CheckLinkable(Par, WPMsgAssignNil, WPMsgCircular, WPMsgDifferentProps);
    // The check above comes first, so a refused node keeps its place. The unlink comes before
    // SetLastChild, so that a node that is already the last child can be appended again.
    if (Par->IsLinkedSomewhere()) Par->UnlinkParagraph();
    SetLastChild(Par);
    return Par;
}

TParagraph* TParagraph::AppendNewPar(bool DontCopyStyle) {
    TParagraph* par = NewNodeLike();
    // The node whose style is copied. It is looked up before par is linked, as LastChild would
    // otherwise find par itself.
    TParagraph* follows = this;
    // A node with the table mark below a table row takes the new paragraph as its last child. In
    // all other cases the new one becomes the next sibling.
    if (prop.contains(paprIsTable) && FParentPar && FParentPar->FParagraphType == wpIsTableRow) {
        if (TParagraph* last = LastChild()) follows = last;
        SetLastChild(par);
    } else {
        SetNextPar(par);
    }
    if (!DontCopyStyle) par->Assign(follows, false);
    return par;
}

TParagraph* TParagraph::PrependNewPar(bool DontCopyStyle) {
    TParagraph* par = NewNodeLike();
    SetPrevPar(par);
    if (prop.contains(paprIsTable)) {
        // The table mark and the border flags are carried over even when DontCopyStyle is set. The
        // flags are written after Assign, so they stand whatever the style copy did.
        par->prop.insert(paprIsTable);
        if (!DontCopyStyle) par->Assign(this, false);
        int32_t flags = 0;
        if (AGet(WPAT_BorderFlags, flags)) par->ASet(WPAT_BorderFlags, flags);
    } else if (!DontCopyStyle) {
        par->Assign(this, false);
    }
    return par;
}

TParagraph* TParagraph::AsChildOfPreviousPar() {
    // Kept in a local, since the unlink clears FPrevPar. The result is the new parent, or this
    // node unchanged when no sibling precedes it.
    TParagraph* prevSibling = FPrevPar;
    if (!prevSibling) return this;
    UnlinkParagraph();
    prevSibling->SetLastChild(this);
    return prevSibling;
}

void TParagraph::AppendTree(TParagraph*& SourceParagraphs) {
    TParagraph* chain = SourceParagraphs;
    if (!chain) return;
    if (chain == this || HasParent(chain)) Raise(WPMsgCircular);
    if (chain->FRTFProps != FRTFProps) Raise(WPMsgDifferentProps);
    // The chain is cut out of its former place as a whole.
    if (chain->IsLinkedSomewhere()) chain->UnlinkParagraphList();
    for (TParagraph* m = chain; m; m = m->FNextPar)
        if (m == this || HasParent(m)) Raise(WPMsgCircular);
    // The caller's pointer is cleared once the checks have passed, as the chain now belongs to
    // this tree.
    SourceParagraphs = nullptr;
    if (prop.contains(paprIsTable) && FParentPar && FParentPar->FParagraphType == wpIsTableRow) {
        // An empty first child is removed, so that it does not remain behind the inserted chain.
        if (FChildPar && FChildPar->IsEmpty()) FChildPar->DeleteParagraph();
        PrependChildren(chain);
    } else {
        SetNextPar(chain);
    }
}

// ---------------------------------------------------------------------------
// Unlinking

TParagraph* TParagraph::UnlinkParagraph() {
    // Must run while the links are intact: NextAfterSubtree reads them, and the undo buffer is
    // handed the node in its old place. A node linked nowhere is neither reported nor recorded.
    if (FBlock && IsLinkedSomewhere()) {
        FBlock->ParagraphLeaving(this, NextAfterSubtree(), TWPParagraphLeave::Unlinked);
        RecordParUndo(wpuInsertPar, wputInput);
    }
    if (FBlock && FBlock->FirstPar() == this) {
        FBlock->SetFirstPar(FNextPar);
    } else if (FPrevPar) {
        FPrevPar->FNextPar = FNextPar;
    } else if (FParentPar && FParentPar->FChildPar == this) {
        FParentPar->FChildPar = FNextPar;
    } else if (FParentPar && FParentPar->TemplatePar() == this) {
        FParentPar->RareOrNull()->TemplatePar = FNextPar;
    }
    if (FNextPar) {
        // The follower takes over this node's predecessor; as a new head it gets null there and
        // keeps the parent.
        FNextPar->FPrevPar = FPrevPar;
        FNextPar->FParentPar = FPrevPar ? FPrevPar->FParentPar : FParentPar;
    }
    // Only the links outwards are cleared. Children, templates, FBlock and FRTFProps stay, so the
    // subtree can be linked again in the same document.
    FNextPar = nullptr;
    FPrevPar = nullptr;
    FParentPar = nullptr;
    TreeChanged();
    return this;
}

TParagraph* TParagraph::UnlinkParagraphList() {
    if (FPrevPar) {
        FPrevPar->FNextPar = nullptr;
    } else if (FParentPar && FParentPar->FChildPar == this) {
        FParentPar->FChildPar = nullptr;
    } else if (FParentPar && FParentPar->TemplatePar() == this) {
        FParentPar->RareOrNull()->TemplatePar = nullptr;
    } else if (FBlock && FBlock->FirstPar() == this) {
        FBlock->SetFirstPar(nullptr);
    }
    // The followers stay attached, so this node becomes the head of a free chain. The linking
    // methods then move that chain as a whole.
    FPrevPar = nullptr;
    SetParentOfChain(nullptr);
    TreeChanged();
    return this;
}

TParagraph* TParagraph::UnlinkParagraphListGetNextPar() {
    // The returned node is still linked behind this one; the cut is made in front of this node,
    // not after it.
    TParagraph* next = FNextPar;
    UnlinkParagraphList();
    return next;
}

TParagraph* TParagraph::DeleteParagraph() {
    // Chosen before the unlink clears the links: next sibling, then previous, then parent, else
    // null. The object is gone afterwards, so callers must go on with the returned node.
    TParagraph* place = FNextPar ? FNextPar : FPrevPar ? FPrevPar : FParentPar;
    UnlinkParagraph();
    delete this;
    return place;
}

TParagraph* TParagraph::SplitParListBefore() {
    TParagraph* start = this;
    // Inside a table the cut is made before the whole row, so no row is divided. A start without a
    // parent already begins a top-level part and is returned with nothing changed.
    if (TParagraph* row = ParentRow()) start = row;
    if (!start->FParentPar) return start;
    // The ancestors from the innermost out, each copied as an empty node of
    // the same kind, attributes and flags.
    std::vector<TParagraph*> ancestors;
    for (TParagraph* a = start->FParentPar; a; a = a->FParentPar)
        ancestors.push_back(a);
    std::vector<TParagraph*> copies;
    for (TParagraph* a : ancestors) {
        TParagraph* c = a->NewNodeLike();
        c->FParagraphType = a->FParagraphType;
        // The qualified call copies the style part only. Type and flags are copied separately, and
        // text and children stay with the original.
        c->TWPTextStyle::Assign(a);
        c->prop = a->prop;
        copies.push_back(c);
    }
    // Nest the copies, carrying what follows each ancestor at its level.
    TParagraph* moving = start->UnlinkParagraphList();
    copies[0]->PrependChildren(moving);
    for (size_t i = 1; i < copies.size(); ++i) {
        copies[i]->PrependChildren(copies[i - 1]);
        if (TParagraph* rest = ancestors[i - 1]->FNextPar) {
            rest->UnlinkParagraphList();
            copies[i - 1]->SetNextPar(rest);
        }
    }
    // Only the outermost copy is linked into the old tree. What followed the outermost ancestor
    // needs no carrying, since SetNextPar inserts the copy before it.
    ancestors.back()->SetNextPar(copies.back());
    return copies.back();
}

} // namespace verbora
