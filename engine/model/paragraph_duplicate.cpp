// Copying a node in place: the copy takes the node's kind, marks and
// attributes, its text when asked, its name only with wpParCopyName and its
// style only with wpParCopyStyles.
#include "engine/model/paragraph.h"

#include <functional>

namespace verbora {

namespace {

// A free copy of `src` (not linked), with children as asked.
TParagraph* CopyNode(const TParagraph* src, TParagraph* like, bool CopyText, bool CopyChildren,
                     TWPParCopyModes modes) {
    auto* copy = new TParagraph(src->RTFProps(), like->BlockLink());
    copy->SetParagraphType(src->ParagraphType());
    copy->TWPTextStyle::Assign(const_cast<TParagraph*>(src));
    if (modes.contains(wpParCopyStyles) && src->Style() != 0) copy->SetStyle(src->Style());
    copy->prop = src->prop;
    copy->prop.insert(paprMustInit);
    copy->prop.insert(paprMustReformat);
    copy->SetMinWidth(src->MinWidth());
    copy->SetMaxWidth(src->MaxWidth());
    copy->SetIsWidth(src->IsWidth());
    if (modes.contains(wpParCopyName)) copy->SetName(src->Name());
    if (CopyText && src->CharCount > 0)
        const_cast<TParagraph*>(src)->CopyChar(0, src->CharCount, copy, 0);
    const bool isRow = src->ParagraphType() == wpIsTableRow;
    // A row always brings its cells; the paragraphs inside the cells come
    // along with CopyChildren.
    const bool children = isRow || CopyChildren;
    if (children) {
        const bool grandChildren = CopyChildren && !modes.contains(wpDontCopyCellSubParagaraphs);
        TWPChildAppender append(copy);
        for (TParagraph* c = src->ChildPar(); c; c = c->NextPar())
            append.Append(CopyNode(c, like, CopyText, isRow ? grandChildren : CopyChildren, modes));
    }
    return copy;
}

} // namespace

TParagraph* TParagraph::Duplicate(bool CopyText, bool CopyChildren, bool LinkBefore,
                                  TWPParCopyModes modes) {
    TParagraph* copy = CopyNode(this, this, CopyText, CopyChildren, modes);
    if (FParentPar) FParentPar->prop.insert(paprMustInit);
    if (LinkBefore)
        SetPrevPar(copy);
    else
        SetNextPar(copy);
    return copy;
}

TParagraph* TParagraph::CreateCopyList(bool CopyText, TParagraph* UntilSibling,
                                       TWPCopyParModes modes) {
    // One node with its subtree; a lambda so that it reaches the style
    // number of the nodes.
    std::function<TParagraph*(TParagraph*)> copyNode = [&](TParagraph* src) {
        auto* copy = new TParagraph(src->RTFProps(), src->BlockLink());
        copy->SetParagraphType(src->ParagraphType());
        copy->prop = src->prop;
        copy->Assign(src, CopyText, {}, modes.contains(wpNoParagraphObjects));
        if (modes.contains(wpNoParagraphObjects)) copy->ParagraphObjClear();
        copy->SetMinWidth(src->MinWidth());
        copy->SetMaxWidth(src->MaxWidth());
        copy->SetIsWidth(src->IsWidth());
        copy->SetSourceTemplateIndex(src->SourceTemplateIndex());
        if (modes.contains(wpParCopyName)) copy->SetName(src->Name());
        if (modes.contains(wpParCopyStyles)) copy->FStyle = src->FStyle;
        if (modes.contains(wpAssignCopyToSourceTemplateRef)) src->SetSourceTemplate(copy);
        TParagraph* last = nullptr;
        for (TParagraph* c = src->FChildPar; c; c = c->FNextPar) {
            TParagraph* cc = copyNode(c);
            cc->FParentPar = copy;
            if (last) {
                last->FNextPar = cc;
                cc->FPrevPar = last;
            } else {
                copy->FChildPar = cc;
            }
            last = cc;
        }
        return copy;
    };
    TParagraph* first = nullptr;
    TParagraph* last = nullptr;
    for (TParagraph* p = this; p; p = p->FNextPar) {
        if (p != this && p == UntilSibling) break;
        TParagraph* copy = copyNode(p);
        if (last) {
            last->FNextPar = copy;
            copy->FPrevPar = last;
        } else {
            first = copy;
        }
        last = copy;
        if (UntilSibling == this) break;
    }
    TreeChanged();
    return first;
}

} // namespace verbora
