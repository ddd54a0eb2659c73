// Deleting through the engine: one character, paragraph end or selection at
// the cursor (DeleteOne), the character before the cursor without undo
// (DeleteLast) and the text of a whole page (DeletePage).
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_edit_typing_p.h"
#include "engine/model/paragraph.h"

#include <QChar>

#include <algorithm>

namespace verbora {

using namespace typing;

namespace {

// Clears LockGUI, ends an open undo stream and finds the cursor a
// paragraph again, on every way out of DeleteOne.
class DeleteFrame {
public:
    DeleteFrame(TWPRTFEngineEdit& engine, TWPRTFDataCollectionBase* doc, TWPRTFDataCursor* cur)
        : FEngine(engine), FDoc(doc), FCur(cur) {
        FEngine.LockGUI = true;
    }
    ~DeleteFrame() {
        if (!FCur->active_paragraph)
            if (TWPRTFDataBlock* block = FCur->RTFData()) {
                FCur->active_paragraph = block->_FFirstPar();
                FCur->active_posinpar = 0;
            }
        if (FStream) FDoc->UndoStreamEnd();
        FEngine.LockGUI = false;
    }
    DeleteFrame(const DeleteFrame&) = delete;
    DeleteFrame& operator=(const DeleteFrame&) = delete;
    void OpenStream() {
        FDoc->UndoStreamStart(wputDeleteText);
        FStream = true;
    }

private:
    TWPRTFEngineEdit& FEngine;
    TWPRTFDataCollectionBase* FDoc;
    TWPRTFDataCursor* FCur;
    bool FStream = false;
};

} // namespace

bool TWPRTFEngineEdit::DeleteOne(bool& NeedFullReformat) {
    TWPRTFDataCursor* cur = Cursor();
    TWPRTFDataCollectionBase* doc = RTFData();
    TParagraph* par = cur->active_paragraph;
    DeleteFrame frame(*this, doc, cur);
    if (par && par->ParentGroup() && UndoRecording(par)) frame.OpenStream();
    doc->_TextWasManuallyEdited = true;
    if (cur->IsSelected(true)) {
        if (cur->ClearSelection(false, false, true)) {
            NeedFullReformat = true;
            return true;
        }
        return false;
    }
    if (!par || IsStructurePar(par)) return false;
    int32_t pos = std::clamp<int32_t>(cur->active_posinpar, 0, par->CharCount);
    // A character outside the basic plane (an emoji as text) is two code
    // units and goes as a whole, also from between its halves.
    const auto pairAt = [par](int32_t i) {
        return BetweenSurrogateHalves(par, i + 1) && !par->GetObjectRef(i);
    };
    if (pairAt(pos - 1)) {
        pos -= 1;
        cur->active_posinpar = pos;
    }
    const bool pair = pairAt(pos);

    // An empty paragraph goes as a whole; the one after it takes over its
    // page and section start.
    TParagraph* next = par->NextPar();
    if (par->CharCount == 0 && !par->ChildPar() && !par->prop.contains(paprIsTable) && next &&
        !next->IsTable() && !IsProtected(par, 0, false).contains(wpNoDeletePar) &&
        doc->MayDeletePar(par, par->ParagraphType())) {
        if (IsBandPar(par) && IsBandPar(next) && next->CharCount == 0 && !next->ChildPar()) {
            next->DeleteParagraph();
        } else {
            const bool page = par->prop.contains(paprNewPage);
            const bool section = par->prop.contains(paprNewSection);
            if (page || section) {
                RecordUndo(next, wpuUpdatePROP, wputDeleteText);
                if (page) next->prop.insert(paprNewPage);
                if (section) {
                    next->prop.insert(paprNewSection);
                    next->SectionID = par->SectionID;
                }
            }
            cur->active_paragraph = next;
            cur->active_posinpar = 0;
            par->DeleteParagraph();
            if (!cur->MoveTo(next, 0, false)) {
                cur->active_paragraph = next;
                cur->active_posinpar = 0;
            }
        }
        NeedFullReformat = true;
        return true;
    }
    if (pos >= par->CharCount) {
        if (!next || next->IsTable()) return false;
        // A cell's end is no paragraph end: the next cell of the row keeps
        // its place (taken in, the row would lose a column and the cells
        // after it would move left).
        if (par->prop.contains(paprIsTable) && next->prop.contains(paprIsTable)) return false;
        TWPProtectedMode prot = IsProtected(next, 0, false);
        if (ProtectedProp().contains(ppNoEditAfterProtection) && par->CharCount > 0) {
            const TWPProtectedMode last = IsProtected(par, par->CharCount - 1, false);
            if (last.contains(wpNoOverwrite)) prot.insert(wpNoDeletePar);
        }
        if (prot.contains(wpNoDeletePar) || !doc->MayDeletePar(next, next->ParagraphType()))
            return false;
        if (!par->DeleteParagraphEnd()) return false;
        NeedFullReformat = true;
        return true;
    }
    if (IsProtected(par, pos, false).contains(wpNoDeleteChar)) return false;
    if (TWPTextObj* obj = par->GetObjectRef(pos)) {
        bool MayDelete = EditOptions().contains(wpObjectDeletion) || !obj->ObjRef();
        if (OnTextObjectDelete) OnTextObjectDelete(FHostControl, obj, MayDelete);
        if (!MayDelete) return false;
        // The cursor's range delete takes a paired object's partner along.
        const bool done = cur->ClearTextInbetween(par, pos, par, pos + 1, UndoRecording(par), true);
        if (done) NeedFullReformat = true;
        return done;
    }
    if (!par->DeleteChar(pos)) return false;
    if (pair && pos < par->CharCount && QChar::isLowSurrogate(par->CharItem[size_t(pos)]))
        par->DeleteChar(pos);
    SpellcheckPar(par, false, false);
    if (FBeforeInitializePar)
        FBeforeInitializePar(FHostControl, this, dynamic_cast<TWPRTFDataBlock*>(par->BlockLink()),
                             par);
    return true;
}

bool TWPRTFEngineEdit::DeleteLast() {
    TWPRTFDataCursor* cur = Cursor();
    TParagraph* par = cur->active_paragraph;
    if (!par || IsStructurePar(par)) return false;
    const int32_t pos = std::min(cur->active_posinpar, par->CharCount);
    if (pos <= 0) return false;
    const TWPProtectedMode prot = IsProtected(par, pos - 1, false);
    if (prot.contains(wpNoOverwrite) || prot.contains(wpNoDeleteChar)) return false;
    TWPRTFDataCollectionBase* doc = RTFData();
    doc->UndoDisable();
    try {
        par->DeleteChar(pos - 1);
    } catch (...) {
        doc->UndoEnable();
        throw;
    }
    doc->UndoEnable();
    cur->active_posinpar = pos - 1;
    return true;
}

namespace {

// Deletes, from the last paragraph backwards and children first, the
// paragraphs marked as selected and those that the removal of their marked
// characters left empty; a cell only loses its text. True when a paragraph
// or character went.
bool DeleteMarkedParagraphs(TParagraph* first) {
    // Walk order, then reversed: every child comes after its parent, so
    // reversed the children are handled first.
    std::vector<TParagraph*> walk;
    for (TParagraph* p = first; p; p = p->Next())
        walk.push_back(p);
    bool changed = false;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        TParagraph* p = *it;
        const bool selected = p->prop.contains(paprIsSelected);
        bool hadMarks = false;
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharAttr.size(); ++i)
            if (p->CharAttr[size_t(i)] & WPCharFlagDelete) {
                hadMarks = true;
                break;
            }
        if (hadMarks) {
            p->DeleteMarkedChar(false);
            changed = true;
        }
        if (!selected && !(hadMarks && p->CharCount == 0)) continue;
        if (p->ChildPar() || IsStructurePar(p)) continue;
        if (p->prop.contains(paprIsTable)) {
            p->ClearText(false);
            changed = true;
            continue;
        }
        p->DeleteParagraph();
        changed = true;
    }
    return changed;
}

void ClearMarks(TParagraph* first) {
    for (TParagraph* p = first; p; p = p->Next()) {
        p->prop.erase(paprIsSelected);
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharAttr.size(); ++i)
            p->CharAttr[size_t(i)] &= ~WPCharFlagDelete;
    }
}

} // namespace

void TWPRTFEngineEdit::DeletePage(int32_t index) {
    TWPRTFEnginePaintPages rec;
    if (!GetPaintPage(index, rec) || rec.RTFPageNr <= 0) return;
    TWPRTFDataBlock* block = DisplayedText();
    if (!block || !block->_FFirstPar()) return;
    TWPVirtPage* page = block->GetAPage(rec.RTFPageNr - 1);
    if (!page) return;
    TWPRTFDataCursor* cur = Cursor();
    cur->HideSelection();
    ClearMarks(block->_FFirstPar());
    for (int32_t n = 0; n < page->LineCount(); ++n) {
        const TWPVirtPageImageLineRef* line = page->LineAt(n);
        if (!line || !line->Par) continue;
        TParagraph* p = line->Par;
        if (p->CharCount == 0) {
            if (p->ParagraphType() == wpIsSTDPar) p->prop.insert(paprIsSelected);
            continue;
        }
        if (line->LineNr >= p->Lines.size()) continue;
        const TLine& L = p->Lines[line->LineNr];
        p->NeedAttr();
        const int32_t end = std::min(p->CharCount, L.CharStart + L.CharPLen);
        for (int32_t i = std::max(0, L.CharStart); i < end; ++i)
            p->CharAttr[size_t(i)] |= WPCharFlagDelete;
    }
    cur->active_paragraph = nullptr;
    DeleteMarkedParagraphs(block->_FFirstPar());
    if (!block->_FFirstPar())
        block->Clear(false);
    else
        ClearMarks(block->_FFirstPar());
    cur->SetRTFData(block);
    if (TParagraph* first = block->FirstPar()) {
        cur->active_paragraph = first;
        cur->active_posinpar = 0;
    }
    ReformatAll(false, false);
}

} // namespace verbora
