// Moving the paragraphs of a loaded block into another block at an
// insertion point: one paragraph goes into the text, several are spliced
// in with their first and last paragraph joined to the text around them,
// a single table is put before the rest of the paragraph.
//
// This is the plain insertion. Undo records, attribute adoption and the
// rules for tables pasted into tables belong to the complete insertion of
// loaded text and are not done here.
#include "engine/document/document_collection.h"

#include <algorithm>

namespace verbora {

namespace {

bool IsContainer(const TParagraph* par) {
    return par && (par->prop.contains(paprIsTable) || par->ParagraphType() == wpIsTextBoxPar);
}

bool IsPlainPar(const TParagraph* par) {
    return par && par->ParagraphType() == wpIsSTDPar && !par->HasChildren() &&
           !par->prop.contains(paprIsTable);
}

} // namespace

TParagraph* TWPRTFDataCollectionBase::InsertRTFData(TWPRTFDataBlock* Source, TWPRTFDataBlock* Dest,
                                                    TParagraph* DestPar, int32_t DestPosInPar,
                                                    int32_t& LastPosInPar, bool SplitDestPar,
                                                    bool UseFirstLoadedParProps) {
    (void)UseFirstLoadedParProps;
    LastPosInPar = 0;
    FBody = nullptr;
    // The loaded block goes in every outcome.
    struct DropSource {
        TWPRTFDataCollectionBase* doc;
        TWPRTFDataBlock* block;
        ~DropSource() {
            if (doc->Verify(block)) doc->DeleteRTFData(block);
        }
    } drop{this, Source};

    if (!Dest || !Source || !Verify(Dest) || Source == Dest) return nullptr;
    if (!DestPar) {
        DestPar = Dest->LastPar();
        DestPosInPar = DestPar->CharCount;
    }
    DestPosInPar = std::clamp(DestPosInPar, 0, DestPar->CharCount);
    TParagraph* first = Source->_FFirstPar();
    if (!first) {
        LastPosInPar = DestPosInPar;
        return DestPar;
    }
    const bool single = !first->NextPar() && !first->HasChildren();

    if (SplitDestPar && single) {
        TParagraph* chain = first->UnlinkParagraphList();
        if (DestPosInPar < DestPar->CharCount) {
            TParagraph* second = DestPar->SplitAt(DestPosInPar, false);
            DestPar->SetNextPar(chain);
            return second;
        }
        DestPar->SetNextPar(chain);
        return DestPar->NextPar();
    }

    // The whole content of an empty cell or text box: the loaded
    // paragraphs take the place of its only paragraph.
    if (DestPar->IsEmpty() && !DestPar->PrevPar() && !DestPar->NextPar() &&
        IsContainer(DestPar->ParentPar())) {
        TParagraph* chain = first->UnlinkParagraphList();
        DestPar->SetNextPar(chain);
        DestPar->DeleteParagraph();
        return nullptr;
    }

    if (first->ParagraphType() == wpIsTable && !first->NextPar()) {
        TParagraph* after = DestPosInPar > 0 ? DestPar->SplitAt(DestPosInPar, false) : DestPar;
        TParagraph* chain = first->UnlinkParagraphList();
        after->SetPrevPar(chain);
        return nullptr;
    }

    if (single) {
        DestPar->Insert(DestPosInPar, first, first->CharCount);
        LastPosInPar = DestPosInPar + first->CharCount;
        return DestPar;
    }

    // Several paragraphs: DestPar is split, the loaded paragraphs go
    // between the halves, and the ends are joined to the text around them.
    TParagraph* second = DestPar->SplitAt(DestPosInPar, false);
    TParagraph* chain = first->UnlinkParagraphList();
    TParagraph* last = chain;
    while (last->NextPar())
        last = last->NextPar();
    DestPar->SetNextPar(chain);
    if (IsPlainPar(DestPar) && IsPlainPar(chain)) {
        if (last == chain) last = DestPar;
        DestPar->DeleteParagraphEnd();
    }
    LastPosInPar = last->CharCount;
    if (second && last->NextPar() == second && IsPlainPar(last) && IsPlainPar(second))
        last->DeleteParagraphEnd();
    return last;
}

} // namespace verbora
