/*
 * Copies paragraph trees into a block and finds paragraphs by name and type. CopyTree builds a
 * copy that belongs to the destination block but is linked nowhere; AppendParCopy and AppendText
 * then link such copies into the text. Assign clears the block and refills it through AppendText.
 * No layout is run directly; FNeedReformat is set for a later one.
 */
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"

#include <algorithm>

namespace verbora {

TParagraph* TWPRTFDataBlock::CopyTree(TParagraph* src, TWPTextObjTypes SkipObjects) {
    auto* copy = new TParagraph(FRTFProps, this);
    copy->Assign(src, true, SkipObjects);
    copy->SetParagraphType(src->ParagraphType());
    copy->SetName(src->Name());
    // The style is carried over only when both sides share one FRTFProps; otherwise the copy keeps
    // what Assign gave it.
    if (src->RTFProps() == FRTFProps && src->Style() != copy->Style()) copy->SetStyle(src->Style());
    copy->prop = src->prop;
    // prop was copied whole, so the selection marks have to come off afterwards.
    copy->prop.erase(paprIsSelected);
    copy->prop.erase(paprCellIsSelected);
    copy->SectionID = src->SectionID;
    TWPChildAppender append(copy);
    for (TParagraph* c = src->ChildPar(); c; c = c->NextPar())
        append.Append(CopyTree(c, SkipObjects));
    return copy;
}

TParagraph* TWPRTFDataBlock::AppendParCopy(TParagraph*& SourcePar, TWPTextObjTypes SkipObjects,
                                           TParagraph* AfterPar) {
    if (!SourcePar) return nullptr;
    TParagraph* src = SourcePar;
    // Step on before the copy is linked: when it lands right behind src, NextPar would return the
    // copy and a caller's loop would not end.
    SourcePar = src->NextPar();
    FNeedReformat = true;
    TParagraph* copy = CopyTree(src, SkipObjects);
    if (src->ParagraphType() == wpIsTableRow) {
        // Rows copied one after another share a table: the first makes it, the next finds it as
        // the last paragraph.
        TParagraph* anchor = AfterPar ? AfterPar : (FFirstPar ? LastPar() : nullptr);
        TParagraph* table = anchor;
        if (!table || table->ParagraphType() != wpIsTable) {
            table = new TParagraph(FRTFProps, this);
            table->SetParagraphType(wpIsTable);
            if (TParagraph* srcTable = src->ParentPar()) table->Assign(srcTable, false);
            AppendPar(table, anchor);
        }
        table->AppendChild(copy);
        return copy;
    }
    return AppendPar(copy, AfterPar);
}

TParagraph* TWPRTFDataBlock::AppendText(const TWPRTFDataBlock* SourceRTFBlock) {
    // Appending a block to itself would make the loop run after its own copies.
    if (!SourceRTFBlock || SourceRTFBlock == this || SourceRTFBlock->Empty()) return nullptr;
    TParagraph* last = nullptr;
    for (TParagraph* p = SourceRTFBlock->_FFirstPar(); p; p = p->NextPar()) {
        TParagraph* copy = CopyTree(p, {});
        // The base class call only links; this class's SetFirstPar would clear the block first.
        if (FFirstPar)
            LastPar()->SetNextPar(copy);
        else
            TWPBlockLink::SetFirstPar(copy);
        last = copy;
    }
    FNeedReformat = true;
    FModified = true;
    return last;
}

void TWPRTFDataBlock::Assign(const TWPRTFDataBlock* Source) {
    if (Source == this) return;
    Clear(true);
    if (Source) AppendText(Source);
    if (FDataCollection) {
        FDataCollection->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        FDataCollection->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
    }
    // Set again here because AppendText returns early for an empty source.
    FModified = true;
    FNeedReformat = true;
}

TParagraph* TWPRTFDataBlock::FindParByNameEx(const QString& Name,
                                             std::initializer_list<TWPParagraphType> AndTypeIn,
                                             TParagraph* StartWith, bool use_wpat_parname) {
    // StartWith itself is tested too, and an empty type list matches nothing.
    for (TParagraph* p = StartWith ? StartWith : FFirstPar; p; p = p->Next()) {
        if (std::find(AndTypeIn.begin(), AndTypeIn.end(), p->ParagraphType()) == AndTypeIn.end())
            continue;
        QString name;
        if (use_wpat_parname)
            p->AGetStringProp(WPAT_PAR_NAME, name);
        else
            name = p->Name();
        if (name.compare(Name, Qt::CaseInsensitive) == 0) return p;
    }
    return nullptr;
}

} // namespace verbora
