// Moving the cursor to the next (or previous) item of a kind: marked text,
// tables, bookmarks, images, links, annotations, breaks, headers and
// footers.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

namespace verbora {

namespace {

// Bit 30 of a character's attribute word marks highlighted text.
constexpr uint32_t kHighlightMark = 1u << 30;

// A walk over the characters of a block in document order, one position
// at a time, forwards or backwards, from (par, pos) exclusive.
struct CharWalk {
    TParagraph* par;
    int32_t pos;
    bool back;

    // The next character position; false at the end of the text.
    bool Step() {
        if (!back) {
            ++pos;
            while (par && pos >= par->CharCount) {
                par = par->Next();
                pos = 0;
                if (par && par->CharCount > 0) return true;
            }
            return par != nullptr;
        }
        --pos;
        while (par && pos < 0) {
            par = par->prev();
            pos = par ? par->CharCount - 1 : 0;
        }
        return par != nullptr;
    }
};

bool IsObjectOf(TParagraph* par, int32_t pos, TWPTextObjType type) {
    TWPTextObj* obj = par->GetObjectRef(pos);
    if (!obj || obj->ObjType() != type || obj->IsClosing()) return false;
    // An image object must hold a picture.
    return type != wpobjImage || obj->ObjRef() != nullptr;
}

// The table paragraph a paragraph lies in (any depth), or nullptr.
TParagraph* TableOf(TParagraph* par) {
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (p->ParagraphType() == wpIsTable) return p;
    return nullptr;
}

} // namespace

bool TWPCustomRtfEdit::CPMoveToItem(TWPMoveItemMode Mode, bool Previous) {
    if (Mode == wpMoveNextItem) {
        if (FLastMoveToItem == wpMoveNextItem) return false;
        Mode = FLastMoveToItem;
    } else {
        FLastMoveToItem = Mode;
    }
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return false;
    TParagraph* par = cur->active_paragraph;
    const int32_t pos = cur->active_posinpar;
    TParagraph* foundPar = nullptr;
    int32_t foundPos = 0;

    auto walkChars = [&](auto&& matches) {
        // The item at the cursor is the one it stands on: the search starts
        // beside it, so that repeated calls move on.
        CharWalk w{par, pos, Previous};
        while (w.Step()) {
            if (w.pos < w.par->CharCount && matches(w.par, w.pos)) {
                foundPar = w.par;
                foundPos = w.pos;
                return;
            }
        }
    };

    switch (Mode) {
    case wpMoveHighlight:
        walkChars([](TParagraph* p, int32_t i) {
            return size_t(i) < p->CharAttr.size() && (p->CharAttr[size_t(i)] & kHighlightMark) != 0;
        });
        break;
    case wpMoveBookmark:
    case wpMoveImage:
    case wpMoveHyperlink:
    case wpMoveAnnotation: {
        const TWPTextObjType type = Mode == wpMoveBookmark    ? wpobjBookmark
                                    : Mode == wpMoveImage     ? wpobjImage
                                    : Mode == wpMoveHyperlink ? wpobjHyperlink
                                                              : wpobjAnnotation;
        walkChars([type](TParagraph* p, int32_t i) { return IsObjectOf(p, i, type); });
        break;
    }
    case wpMoveTable: {
        // From the table the cursor is in (or its paragraph) on.
        TParagraph* from = TableOf(par);
        TParagraph* p = from ? from : par;
        if (!Previous && from) {
            // Past the last paragraph of this table.
            p = from->LastInnerChild();
        }
        for (p = Previous ? p->prev() : p->Next(); p; p = Previous ? p->prev() : p->Next()) {
            TParagraph* t = TableOf(p);
            if (t && t != from) {
                // The table's first text paragraph takes the cursor.
                foundPar = t;
                while (foundPar->ChildPar())
                    foundPar = foundPar->ChildPar();
                foundPos = 0;
                break;
            }
        }
        break;
    }
    case wpMovePagebreak:
    case wpMoveSectionBreak: {
        const TParOneProp flag = Mode == wpMovePagebreak ? paprNewPage : paprNewSection;
        for (TParagraph* p = Previous ? par->prev() : par->Next(); p;
             p = Previous ? p->prev() : p->Next())
            if (p->prop.contains(flag)) {
                foundPar = p;
                foundPos = 0;
                break;
            }
        break;
    }
    case wpMoveHeader:
    case wpMoveFooter: {
        const TWPPagePropertyKind kind = Mode == wpMoveHeader ? wpIsHeader : wpIsFooter;
        TWPRTFDataBlock* active = cur->RTFData();
        if (active && active->Kind() == kind) return MovePosition(wpmNextLayer, false);
        TWPRTFDataCollectionBase* doc = GetRTData();
        for (int i = 0; doc && i < doc->Count(); ++i) {
            TWPRTFDataBlock* block = doc->Items(i);
            if (!block || block->Kind() != kind) continue;
            SetActiveText(block);
            return true;
        }
        return false;
    }
    case wpMoveField:
    case wpMoveFootnote:
    case wpMoveNextItem:
        return false;
    }
    if (!foundPar) return false;
    cur->MoveTo(foundPar, foundPos, false, false);
    StartUpdate(WPUPD_Cursor, 0);
    return true;
}

} // namespace verbora
