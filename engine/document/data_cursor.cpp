/*
 * Keeps the caret of a document as a paragraph and an offset in it, together with the block and
 * engine it currently works in. Line numbers, columns and x offsets are not stored but computed
 * from the paragraph's laid-out lines on each call, with _ShowCAtLineEnd telling on which side of
 * a line wrap the caret stands. Some setters write the caret fields directly, while those that go
 * to a document position or an object pass through MoveTo. Object searches step the caret itself
 * and put it back when they find nothing. Attributes at the caret are read into the owner's
 * default attributes, and the attribute interfaces are flagged to read again.
 */
#include "engine/document/data_cursor.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/model/attr_cache.h"
#include "engine/model/rtf_props.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/document/text_finder.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <utility>

namespace verbora {

namespace {
// The caret never stands on a table or row node: it takes the first cell.
TParagraph* FirstTextPar(TParagraph* p) {
    // The guard ends the descent after 10000 levels, so a child chain that loops cannot hang the
    // caret. A table or row without children is returned as it is, and null gives null.
    for (int guard = 0; p && p->ChildPar() && guard < 10000; ++guard) {
        if (p->ParagraphType() != wpIsTable && p->ParagraphType() != wpIsTableRow) break;
        p = p->ChildPar();
    }
    return p;
}
} // namespace

TWPRTFDataCursor::TWPRTFDataCursor(TWPRTFDataCollectionBase* Owner)
    : FOwner(Owner), FCurrentPar(std::make_unique<TWPCursorCharAttrInterface>(this)),
      FSelectedText(std::make_unique<TWPSelectedTextAttrInterface>(this)),
      FWritingTextAttr(std::make_unique<TWPCurrentWritingmodeAttrInterface>(this)),
      FFinder(std::make_unique<TWPTextFinder>(this)) {}

TWPRTFDataCursor::~TWPRTFDataCursor() {
    FCursorRTFData = nullptr;
    NeedRepaintParLin.clear();
}

void TWPRTFDataCursor::Broadcast(int32_t Code, void* param) {
    // The flag is set before the engines are told, so a handler that asks for the selection's
    // attributes does not get stale ones. It is set even without an owner.
    if (Code == WPMSG_SelectionChanged) FSelectedText->FNeedReadCA = true;
    if (FOwner) FOwner->BroadcastToEngines(Code, param, nullptr);
}

// ---------------------------------------------------------------------
// Block and engine

void TWPRTFDataCursor::SetRTFData(TWPRTFDataBlock* Value) {
    if (Value == FCursorRTFData) return;
    if (!Value) {
        // The selection is hidden while FCursorRTFData still names the old block. active_paragraph
        // is left alone here, so code must test the block first, as position() does.
        HideSelection();
        FCursorRTFData = nullptr;
        Broadcast(WPMSG_CursorBlockChanged, nullptr);
        return;
    }
    if (!FOwner) return;
    // The handler can refuse the change by setting abort. Nothing has been altered yet, so block,
    // selection and caret stay as they were. Detaching with nullptr does not ask it.
    if (FOwner->BeforeEditRTFBlock) {
        bool abort = false;
        FOwner->BeforeEditRTFBlock(FOwner, Value, abort);
        if (abort) return;
    }
    if (!FOwner->Verify(Value)) return;
    HideSelection();
    FCursorRTFData = Value;
    // A caret already inside the new block keeps its place. Otherwise it goes to the first text
    // paragraph, which is null when the block has no paragraph.
    if (!active_paragraph || active_paragraph->RTFDataBlock() != Value) {
        active_paragraph = FirstTextPar(Value->FirstPar());
        active_posinpar = 0;
        _ShowCAtLineEnd = false;
    }
    Broadcast(WPMSG_CursorBlockChanged, Value);
}

void TWPRTFDataCursor::SetRTFEngine(TWPRTFEngineBasis* engine) {
    if (engine == FRTFEngine) return;
    // The old engine is told first, while it is still the current one; the new one is told once
    // FRTFEngine already points to it.
    if (FRTFEngine) FRTFEngine->HasCursorOff();
    FRTFEngine = engine;
    if (FRTFEngine) FRTFEngine->HasCursorOn();
}

TParagraph* TWPRTFDataCursor::FirstPar() const {
    return TWPRTFDataBlock::_FirstPar(FCursorRTFData);
}

void TWPRTFDataCursor::SetFirstPar(TParagraph* par) {
    if (!par) {
        SetRTFData(nullptr);
        return;
    }
    if (!FOwner) return;
    // Only the first paragraph of a block is matched. Any other paragraph leaves the cursor where
    // it is.
    for (int i = 0; i < FOwner->Count(); ++i)
        if (FOwner->Items(i)->_FFirstPar() == par) {
            SetRTFData(FOwner->Items(i));
            return;
        }
}

TParagraph* TWPRTFDataCursor::LastPar() const {
    TParagraph* p = FirstPar();
    if (!p) return nullptr;
    while (p->NextPar())
        p = p->NextPar();
    // The loop walks top-level siblings only, so when the last one has children the end of the
    // text lies inside it.
    return p->HasChildren() ? p->LastInnerChild() : p;
}

void TWPRTFDataCursor::SetSelectText(bool value) {
    // The anchor is set only when the mode goes from off to on; setting true again keeps the
    // running selection. The moving end stays null until the selection is extended.
    if (value && !FSelectText) {
        block_s_par = active_paragraph;
        block_s_posinpar = active_posinpar;
        block_e_par = nullptr;
        block_e_posinpar = 0;
        block_reverse = false;
    }
    FSelectText = value;
    ResetWordLock();
}

void TWPRTFDataCursor::SetLockSelection(bool value) {
    FLockSelection = value;
    // Locking also ends selection mode, and unlocking does not turn it back on.
    if (value) FSelectText = false;
}

void TWPRTFDataCursor::ResetWordLock() {
    block_e_lock_pos = block_s_lock_pos = block_s_lock_storedpos = 0;
    block_e_lock_par = block_s_lock_par = nullptr;
    block_s_lock = false;
}

// Moving the caret: data_cursor_move.cpp.

// ---------------------------------------------------------------------
// Position properties

int32_t TWPRTFDataCursor::active_line() const {
    if (!active_paragraph) return 0;
    return active_paragraph->LineOfPos(active_posinpar, _ShowCAtLineEnd);
}

void TWPRTFDataCursor::set_active_line(int32_t lin) {
    TParagraph* p = active_paragraph;
    if (!p || p->LineCount() == 0) return;
    lin = std::clamp(lin, 0, p->LineCount() - 1);
    active_posinpar = std::clamp(p->Lines[size_t(lin)].CharStart, 0, p->CharCount);
    _ShowCAtLineEnd = false;
}

int32_t TWPRTFDataCursor::cursor_pos() const {
    return active_paragraph ? active_paragraph->CPOfPos(active_posinpar) : 0;
}

void TWPRTFDataCursor::set_cursor_pos(int32_t Value) {
    TParagraph* p = active_paragraph;
    if (!p) return;
    if (p->LineCount() == 0) {
        active_posinpar = std::clamp(Value, 0, p->CharCount);
        return;
    }
    const TLine& L = p->Lines[size_t(p->LineOfPos(active_posinpar, false))];
    // The sum is kept in 64 bits so that line start plus column cannot overflow before the final
    // clamp. For a line starting at 20 with length 10, Value -1 gives 20, 4 gives 24, and 15 gives
    // 30 with the caret shown at the line end.
    int64_t target;
    if (Value < 0) {
        target = L.CharStart;
    } else if (Value > L.CharPLen) {
        target = int64_t(L.CharStart) + L.CharPLen;
        _ShowCAtLineEnd = true;
    } else {
        target = int64_t(L.CharStart) + Value;
    }
    // A forward move must not land behind the line feed that ends a line, since that offset
    // belongs to the next line. If offset 29 holds the line feed, a target of 30 becomes 29, and
    // the line-end flag is no longer needed.
    if (target > active_posinpar && target - 1 >= 0 && target - 1 < p->CharCount &&
        p->CharItem[size_t(target - 1)] == 10) {
        --target;
        _ShowCAtLineEnd = false;
    }
    active_posinpar = int32_t(std::clamp<int64_t>(target, 0, p->CharCount));
}

int32_t TWPRTFDataCursor::cursor_pos_x() const {
    const TParagraph* p = active_paragraph;
    if (!p) return 0;
    for (const TLine& L : p->Lines) {
        if (int64_t(L.CharStart) + L.CharPLen <= active_posinpar) continue;
        int32_t sum = 0;
        const int32_t to = std::min<int32_t>(active_posinpar, int32_t(p->CharPos.size()));
        for (int32_t i = std::max(L.CharStart, 0); i < to; ++i)
            sum += p->CharPos[size_t(i)].xoff;
        return sum;
    }
    return 0;
}

void TWPRTFDataCursor::set_cursor_pos_x(int32_t Value) {
    TParagraph* p = active_paragraph;
    if (!p || p->LineCount() == 0) return;
    const TLine& L = p->Lines[size_t(p->LineOfPos(active_posinpar, _ShowCAtLineEnd))];
    // The scan is bounded by the line, the text and the number of measured characters, as CharPos
    // may be shorter than the text. In an empty paragraph this is -1 and the loop does not run.
    const int64_t last =
        std::min<int64_t>({int64_t(L.CharStart) + L.CharPLen, int64_t(p->CharCount) - 1,
                           int64_t(p->CharPos.size()) - 1});
    int64_t sum = 0;
    for (int64_t i = std::max(L.CharStart, 0); i <= last; ++i) {
        const TWPCharPos& cp = p->CharPos[size_t(i)];
        sum += cp.xoff;
        // Takes the first character whose running sum plus a third of its width reaches Value.
        // With xoff 100 and Width 90 throughout, 130 still picks the first character and 131 the
        // second.
        if (sum + cp.Width / 3 >= Value) {
            active_posinpar = int32_t(i);
            _ShowCAtLineEnd = false;
            return;
        }
    }
    // No character reached Value, so the caret goes to the line end. The flag keeps it on this
    // line, because the same offset also starts the next one.
    active_posinpar =
        int32_t(std::clamp<int64_t>(int64_t(L.CharStart) + L.CharPLen, 0, p->CharCount));
    _ShowCAtLineEnd = true;
}

int32_t TWPRTFDataCursor::block_s_lin() const {
    return block_s_par ? block_s_par->LineOfPos(block_s_posinpar, false) : 0;
}
int32_t TWPRTFDataCursor::block_e_lin() const {
    return block_e_par ? block_e_par->LineOfPos(block_e_posinpar, false) : 0;
}
int32_t TWPRTFDataCursor::block_s_cp() const {
    return block_s_par ? block_s_par->CPOfPos(block_s_posinpar) : 0;
}
int32_t TWPRTFDataCursor::block_e_cp() const {
    return block_e_par ? block_e_par->CPOfPos(block_e_posinpar) : 0;
}

int32_t TWPRTFDataCursor::position() const {
    // -1 means no block, while 0 is also returned for a block without a caret.
    if (!FCursorRTFData) return -1;
    if (!active_paragraph) return 0;
    return FCursorRTFData->GetPosition(active_paragraph, active_posinpar);
}

void TWPRTFDataCursor::set_position(int32_t Value) {
    if (!FCursorRTFData) return;
    int32_t pos = 0;
    if (TParagraph* par = FCursorRTFData->SetPosition(Value, pos)) MoveTo(par, pos, true);
}

char16_t TWPRTFDataCursor::Char() const {
    const TParagraph* p = active_paragraph;
    if (!p) return 0;
    // The paragraph end reads as a carriage return although none is stored there; 0 means there is
    // no caret.
    if (active_posinpar < 0 || active_posinpar >= p->CharCount ||
        size_t(active_posinpar) >= p->CharItem.size())
        return 13;
    return p->CharItem[size_t(active_posinpar)];
}

void TWPRTFDataCursor::SetChar(char16_t c) {
    TParagraph* p = active_paragraph;
    if (!p || active_posinpar < 0 || active_posinpar >= p->CharCount ||
        size_t(active_posinpar) >= p->CharItem.size())
        return;
    // Replacing in place keeps CharCount and every offset valid, so markers and selection ends
    // need no shift. The change still has to be reported and the paragraph marked, which the next
    // lines do.
    p->CharItem[size_t(active_posinpar)] = c;
    TParagraph::TextChanged();
    NoteTextChangeOf(p);
    p->prop.insert(paprMustInit);
}

bool TWPRTFDataCursor::IsSpace() const {
    // Without a caret the answer is true, here and in IsWordDelimiter.
    return !active_paragraph || active_paragraph->IsSpace(active_posinpar);
}

bool TWPRTFDataCursor::IsWordDelimiter() const {
    return !active_paragraph || active_paragraph->IsWordDelimiter(active_posinpar);
}

TWPTextObj* TWPRTFDataCursor::ObjAtCP() const {
    return active_paragraph ? active_paragraph->GetObjectRef(active_posinpar) : nullptr;
}

void TWPRTFDataCursor::SetObjAtCP(TWPTextObj* obj) {
    if (!obj || !obj->ParentPar()) return;
    const int32_t pos = obj->ParentPar()->PositionOfObject(obj);
    if (pos >= 0) MoveTo(obj->ParentPar(), pos, true);
}

TWPTextObj* TWPRTFDataCursor::ObjBeforeCP() const {
    if (!active_paragraph || active_posinpar <= 0) return nullptr;
    return active_paragraph->GetObjectRef(active_posinpar - 1);
}

void TWPRTFDataCursor::SetObjBeforeCP(TWPTextObj* obj) {
    if (!obj || !obj->ParentPar()) return;
    const int32_t pos = obj->ParentPar()->PositionOfObject(obj);
    // One behind the object, so that ObjBeforeCP then finds it: for an object at 5 the caret goes
    // to 6, whereas SetObjAtCP puts it at 5.
    if (pos >= 0) MoveTo(obj->ParentPar(), pos + 1, true);
}

bool TWPRTFDataCursor::StepCaret(bool forward) {
    TParagraph* p = active_paragraph;
    if (!p) return false;
    if (forward) {
        // The paragraph end is a position of its own. With CharCount 3 the caret goes from 2 to 3,
        // and only the next step enters offset 0 of the following text paragraph. Table and row
        // nodes are skipped, and the caret is unchanged when false is returned.
        if (active_posinpar < p->CharCount) {
            ++active_posinpar;
            return true;
        }
        for (TParagraph* n = p->Next(); n; n = n->Next())
            if (n->ParagraphType() != wpIsTable && n->ParagraphType() != wpIsTableRow) {
                active_paragraph = n;
                active_posinpar = 0;
                return true;
            }
        return false;
    }
    if (active_posinpar > 0) {
        // The minimum pulls an offset that lies beyond the text back to its end: 9 with CharCount
        // 5 becomes 5.
        active_posinpar = std::min(active_posinpar - 1, p->CharCount);
        return true;
    }
    for (TParagraph* n = p->prev(); n; n = n->prev())
        if (n->ParagraphType() != wpIsTable && n->ParagraphType() != wpIsTableRow) {
            active_paragraph = n;
            active_posinpar = n->CharCount;
            return true;
        }
    return false;
}

TWPTextObj* TWPRTFDataCursor::StepToObject(bool forward) {
    TParagraph* const par = active_paragraph;
    const int32_t pos = active_posinpar;
    // A step comes before the first test, so an object already at the caret is not reported and
    // repeated calls move on through the text.
    while (StepCaret(forward))
        if (TWPTextObj* obj = ObjAtCP()) return obj;
    active_paragraph = par;
    active_posinpar = pos;
    return nullptr;
}

TWPTextObj* TWPRTFDataCursor::NextObjAtCP() {
    return StepToObject(true);
}

TWPTextObj* TWPRTFDataCursor::PrevObjAtCP() {
    return StepToObject(false);
}

TWPTextObj* TWPRTFDataCursor::EndTagOfObjAtCP() {
    // Saved here as well because NextObjAtCP and PrevObjAtCP restore only the place where their
    // own search began, which may already be another object.
    TParagraph* const par = active_paragraph;
    const int32_t pos = active_posinpar;
    TWPTextObj* obj = ObjAtCP();
    // Without an object at the caret, the nearest one before it is used. If that one is not an
    // opening object, the search ends with nullptr and the caret goes back.
    if (!obj) obj = PrevObjAtCP();
    if (obj && obj->IsOpening()) {
        // The closing object of the pair: the next closing one with its tag.
        while (TWPTextObj* next = NextObjAtCP())
            if (next->IsClosing() && next->Tag() == obj->Tag()) return next;
    }
    active_paragraph = par;
    active_posinpar = pos;
    return nullptr;
}

// ---------------------------------------------------------------------
// Attributes at the caret

TWPAbstractCharParAttrInterface* TWPRTFDataCursor::CurrAttribute() const {
    if (IsSelected(false)) return FSelectedText.get();
    return FWritingTextAttr.get();
}

void TWPRTFDataCursor::LockGetCharAttr(bool LockAtCurrPos) {
    // A null paragraph switches this off, since GetCharAttr compares it only with a paragraph that
    // is not null.
    FLockedGetCharAttrPar = LockAtCurrPos ? active_paragraph : nullptr;
    FLockedGetCharAttrPos = LockAtCurrPos ? active_posinpar : 0;
}

void TWPRTFDataCursor::GetCharAttr(TThreeState Lock) {
    // tsFALSE only releases the lock and reads nothing; the next call does the reading.
    if (Lock == tsFALSE) {
        FGetCharAttrLock = false;
        return;
    }
    if (FGetCharAttrLock || _UseStoredAttr || !active_paragraph) return;
    TParagraph* par = active_paragraph;
    int32_t pos = active_posinpar;
    // With the caret at the end of a forward selection, the anchor is read instead, so the
    // attributes are those of the first selected character and not of the one behind the
    // selection.
    if (block_s_par && block_e_par && !block_reverse && active_posinpar == block_e_posinpar) {
        par = block_s_par;
        pos = block_s_posinpar;
    }
    // At the paragraph end the last character is read: offset 5 with CharCount 5 becomes 4. An
    // empty paragraph gives 0.
    pos = std::clamp(pos, 0, std::max(par->CharCount - 1, 0));
    if (par == FLockedGetCharAttrPar && pos == FLockedGetCharAttrPos) return;
    TWPRTFProps* props = FOwner ? FOwner->RTFProps() : nullptr;
    if (!props || !props->Attributes() || !FOwner->DefaultAttr()) return;
    uint32_t word = 0;
    auto wordAt = [&](int32_t i) {
        // Read through a const array: a writable reference would move the
        // paragraph's attribute words to the heap.
        return i >= 0 && size_t(i) < par->CharAttr.size() ? std::as_const(par->CharAttr)[size_t(i)]
                                                          : 0u;
    };
    TWPTextObj* obj = par->CharCount > 0 ? par->GetObjectRef(pos) : nullptr;
    TWPTextObj* before = pos > 0 ? par->GetObjectRef(pos - 1) : nullptr;
    if (obj && before && obj->IsClosing() && before->IsOpening() && obj->Tag() == before->Tag()) {
        // An empty pair: the opening object carries the attributes.
        word = wordAt(pos - 1);
    } else if (par->CharCount > 0 || !par->LoadedCharAttr()) {
        word = wordAt(pos);
    } else {
        // A paragraph without characters has no attribute word to read, so the one kept on the
        // paragraph is used when it is not zero.
        word = par->LoadedCharAttr();
    }
    // Only the index bits select the attribute entry; the other bits of the word belong to the
    // single character and must not reach the default attributes.
    FOwner->DefaultAttr()->SetCharAttr(word & WPCharAttrIndexBits);
    FSelectedText->FNeedReadCA = true;
    FWritingTextAttr->FNeedReadCA = true;
    // The lock is taken only after a completed read. A call that returned early above leaves it
    // open, so a later call can still read.
    FGetCharAttrLock = Lock == tsTRUE;
}

// ---------------------------------------------------------------------
// Various

int32_t TWPRTFDataCursor::NextHotId() {
    // The hot range is cleared along with the new id, so the old range is not taken for the new
    // one.
    ++FHot_ParID;
    Hot_s_par = Hot_e_par = nullptr;
    Hot_s_posinpar = Hot_e_posinpar = 0;
    return FHot_ParID;
}

void TWPRTFDataCursor::EnableForms() {
    // Tested before the decrement, so an unmatched call throws and the count never drops below
    // zero here.
    if (FFormsLock <= 0) throw EWPException(QString::fromLatin1(WPMsgFormsLockMismatch));
    --FFormsLock;
}

} // namespace verbora
