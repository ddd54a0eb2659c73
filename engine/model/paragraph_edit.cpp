// The basic edits of the character arrays: capacity, inserting and deleting
// characters, clearing the text, dropping unused object slots and joining a
// paragraph with the next one. Every edit keeps the parallel arrays in step.
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_change_log.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verbora {

namespace {

// A paragraph of a web page that the reader left empty is not shown (it
// stands for the blank lines of the page's source); one whose text the user
// took away is the user's empty line and is shown and saved.
void TextTakenAway(TParagraph* par) {
    if (par->CharCount != 0) return;
    TParOneParStateSet state = par->State();
    if (!state.contains(wpstLoadedFromHTML)) return;
    state.erase(wpstLoadedFromHTML);
    par->SetState(state);
}

bool NoAttrUse(const TWPRTFProps* props) {
    return props && props->NoAttrUse;
}

// True when the attribute words on the heap cannot take the one-value
// form: the last word that is not 0 differs from the first. The words past
// the heap block are 0; those in it are read in place, four at a time
// where they are 0 (the text's default format often ends a paragraph).
bool NotUniform(const TWPUniformArray<uint32_t>& words) {
    const uint32_t* e = words.HeapData();
    size_t last = words.HeapLength();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (last >= 4 &&
           _mm_movemask_epi8(_mm_cmpeq_epi32(
               _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + last - 4)), zero)) == 0xFFFF)
        last -= 4;
#endif
    while (last > 0 && e[last - 1] == 0)
        --last;
    return last > 0 && e[last - 1] != e[0];
}

// Optimize would change nothing: exactly the room the text needs, each
// array trimmed, the attribute words as compact as they can be and no
// measured positions to clear.
[[gnu::noinline]] bool IsTrimmed(const TParagraph& par) {
    const size_t max = size_t(par.CharMax());
    if (par.CharMax() != par.CharCount + 1 || !par.CharPos.empty()) return false;
    if (par.CharItem.size() != max || par.CharItem.capacity() != max) return false;
    if (!par.CharAttr.empty() || !NoAttrUse(par.RTFProps())) {
        if (par.CharAttr.size() != max) return false;
        if (!par.CharAttr.IsUniform() &&
            (par.CharAttr.capacity() != max || !NotUniform(par.CharAttr)))
            return false;
    }
    const TWPCompactArray<uint16_t>& indexes = par.CharObjectIndex();
    return indexes.size() <= max && indexes.capacity() <= max + 1;
}

// Room for n characters in the text: the first block a text takes beyond
// the array's own eight bytes is exactly as large as asked (the array
// would double those eight bytes), as every line a reader appends gets the
// room of its characters; later growth doubles from there.
void MakeTextRoom(TWPTextArray& text, size_t n) {
    if (text.HeapBytes() == 0 && n > text.capacity()) text.reserve(n);
}

} // namespace

void TParagraph::ClearSpellMarks(int32_t from, int32_t to) {
    SpellMarks.Clear(from, to + 1);
}

void TParagraph::SetCapacity(int32_t max) {
    if (max < 0 || CharMax() >= max + 1) return;
    const size_t room = size_t(max) + 1;
    MakeTextRoom(CharItem, room);
    CharItem.resize(room, 0);
    if (!NoAttrUse(FRTFProps) || !CharAttr.empty()) CharAttr.resize(room, 0);
    if (!CharPos.empty()) {
        CharPos.resize(room);
        ClearRTLCursorPos();
    }
}

void TParagraph::Optimize() {
    // Exactly the room the text needs: shrinking a vector's length keeps its
    // storage, so each array is also trimmed to its length. A paragraph that
    // never had room gets none.
    if (CharMax() == 0 && CharCount == 0) return;
    // Called out of line: the paragraph that still has room to give back
    // pays one comparison for it.
    if (CharMax() == CharCount + 1 && IsTrimmed(*this)) return;
    CharItem.resize(size_t(CharCount) + 1, 0);
    CharItem.shrink_to_fit();
    if (!CharAttr.empty() || !NoAttrUse(FRTFProps)) {
        CharAttr.resize(size_t(CharMax()), 0);
        CharAttr.shrink_to_fit();
    }
    if (!CharPos.empty()) {
        CharPos.resize(size_t(CharMax()));
        CharPos.shrink_to_fit();
        ClearRTLCursorPos();
    }
    // Object slots are sized one past CharMax when an object is set: that
    // one element is left where it is rather than copying the array for it.
    if (!FSide) return;
    TWPCompactArray<uint16_t>& indexes = FSide->ObjectIndex;
    if (int32_t(indexes.size()) > CharMax()) indexes.resize(size_t(CharMax()));
    if (indexes.capacity() > size_t(CharMax()) + 1) indexes.shrink_to_fit();
}

bool TParagraph::NeedAttr() {
    if (NoAttrUse(FRTFProps)) return false;
    if (int32_t(CharAttr.size()) != CharMax()) CharAttr.resize(size_t(CharMax()), 0);
    return true;
}

void TParagraph::NeedCharPos() {
    if (int32_t(CharPos.size()) == CharMax()) return;
    CharPos.resize(size_t(CharMax()));
    ClearRTLCursorPos();
}

// ---------------------------------------------------------------------------
// Inserting

int32_t TParagraph::InsertQuickly(int32_t Index, const QString& text, uint32_t CharAttrIndex) {
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    const int32_t n = int32_t(text.size());
    if (n == 0) return Index;
    if (CharMax() < CharCount + n + 1) {
        if (CharCount > INT32_MAX - 1 - n) throw std::bad_alloc();
        const bool useAttr = !NoAttrUse(FRTFProps) || !CharAttr.empty();
        if (!CharPos.empty() || (useAttr && CharAttr.size() < size_t(CharCount))) {
            SetCapacity(CharCount + n);
        } else {
            // SetCapacity(CharCount + n), except that the room the text
            // takes is written below and not cleared first: only the one
            // slot past it must read 0. Readers append their runs here.
            const size_t room = size_t(CharCount) + size_t(n) + 1;
            MakeTextRoom(CharItem, room);
            CharItem.ResizeForOverwrite(room);
            CharItem[room - 1] = 0;
            if (useAttr) {
                CharAttr.ResizeForOverwrite(room);
                CharAttr.Set(room - 1, 0);
            }
        }
    }
    SpellMarks.Insert(Index, n);
    const bool withAttr = int32_t(CharAttr.size()) == CharMax();
    // Attribute words already on the heap grow their block in few steps
    // when text is appended part by part (at least fourfold, within the
    // room), not once per part.
    if (withAttr && !CharAttr.IsUniform()) {
        const size_t need = size_t(CharCount) + size_t(n), held = CharAttr.HeapLength();
        if (need > held) CharAttr.DataUpTo(std::max(need, std::min(size_t(CharMax()), 4 * held)));
    } else if (withAttr && Index == CharCount && CharCount > 0 && CharAttrIndex != 0 &&
               CharAttr.At(size_t(CharCount - 1)) != CharAttrIndex) {
        // Another format after the text's one takes the words to the heap.
        const size_t need = size_t(CharCount) + size_t(n);
        CharAttr.DataUpTo(std::max(need, std::min(size_t(CharMax()), 4 * size_t(CharCount))));
    }
    // Shift the tail up; all arrays move together.
    CharItem.Move(size_t(Index) + size_t(n), size_t(Index), size_t(CharCount - Index));
    if (withAttr) CharAttr.InsertShift(size_t(Index), size_t(n), size_t(CharCount), CharAttrIndex);
    if (!CharPos.empty())
        std::copy_backward(CharPos.begin() + Index, CharPos.begin() + CharCount,
                           CharPos.begin() + CharCount + n);
    if (int32_t(CharObjectIndex().size()) > Index) {
        TWPCompactArray<uint16_t>& indexes = WritableCharObjectIndex();
        const int32_t oldSize = int32_t(indexes.size());
        const int32_t newSize = std::min<int32_t>(oldSize + n, CharMax() + 1);
        indexes.resize(size_t(newSize), 0);
        // Indexes beyond the text are 0: only the text's own move, so that
        // appending to a paragraph with spare room costs nothing per
        // character.
        const int32_t moveEnd = std::min({oldSize, newSize - n, CharCount});
        if (moveEnd > Index)
            std::copy_backward(indexes.begin() + Index, indexes.begin() + moveEnd,
                               indexes.begin() + moveEnd + n);
        std::fill(indexes.begin() + Index, indexes.begin() + std::min<int32_t>(Index + n, newSize),
                  uint16_t(0));
    }
    // constData, not utf16: utf16 must end in a 0, so it copies a string
    // made with fromRawData, which is how readers hand in their runs.
    CharItem.Write(size_t(Index), reinterpret_cast<const char16_t*>(text.constData()), size_t(n));
    if (!CharPos.empty())
        std::fill(CharPos.begin() + Index, CharPos.begin() + Index + n, TWPCharPos{});
    CharCount += n;
    TextChanged();
    NoteTextChangeOf(this);
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
    return Index + n;
}

int32_t TParagraph::Insert(int32_t Index, const QString& text, uint32_t CharAttrIndex) {
    RecordParUndo(wpuReplaceParText, wputInput);
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    if (text.isEmpty()) return Index;
    // The characters before, at and after the insertion point are checked
    // again by the spell checker.
    ClearSpellMarks(Index - 1, Index + 1);
    if (FBlock && prop.contains(paprHasDroppedMarker))
        FBlock->MoveMarkers(this, Index, int32_t(text.size()));
    const int32_t result = InsertQuickly(Index, text, CharAttrIndex);
    NotifyChanged();
    return result;
}

// ---------------------------------------------------------------------------
// Deleting

bool TParagraph::DeleteChar(int32_t Index) {
    if (Index < 0 || Index >= CharCount) return false;
    try {
        RecordParUndo(wpuReplaceParText, wputDeleteText);
    } catch (...) {
        // A failing undo record must not stop the edit.
    }
    ClearSpellMarks(Index - 1, Index - 1);
    ClearSpellMarks(Index + 1, Index + 1);
    if (FBlock && prop.contains(paprHasDroppedMarker)) FBlock->MoveMarkers(this, Index + 1, -1);
    const uint16_t objIndex = GetObjectIndex(Index);
    const int32_t last = CharCount - 1;
    CharItem.Move(size_t(Index), size_t(Index) + 1, size_t(last - Index));
    CharItem.Set(size_t(last), 0);
    if (int32_t(CharAttr.size()) > last) {
        CharAttr.EraseShift(size_t(Index), 1, size_t(CharCount));
    }
    SpellMarks.Erase(Index, 1);
    if (int32_t(CharPos.size()) > last) {
        std::copy(CharPos.begin() + Index + 1, CharPos.begin() + CharCount,
                  CharPos.begin() + Index);
        CharPos[last] = TWPCharPos{};
    }
    const int32_t oiSize = int32_t(CharObjectIndex().size());
    if (oiSize > Index) {
        TWPCompactArray<uint16_t>& indexes = WritableCharObjectIndex();
        const int32_t end = std::min<int32_t>(CharCount, oiSize);
        std::copy(indexes.begin() + Index + 1, indexes.begin() + end, indexes.begin() + Index);
        indexes[end - 1] = 0;
    }
    --CharCount;
    TextTakenAway(this);
    TextChanged();
    NoteTextChangeOf(this);
    if (objIndex) {
        bool stillUsed = false;
        const TWPCompactArray<uint16_t>& indexes = CharObjectIndex();
        for (int32_t i = 0; i < std::min<int32_t>(CharCount, int32_t(indexes.size())); ++i)
            if (indexes[i] == objIndex) {
                stillUsed = true;
                break;
            }
        if (!stillUsed) DeleteWPTextObj(objIndex);
    }
    for (TLine& line : Lines) {
        if (line.CharStart > Index)
            --line.CharStart;
        else if (line.CharStart + line.CharPLen > Index)
            --line.CharPLen;
    }
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
    NotifyChanged();
    return true;
}

bool TParagraph::DeleteChars(int32_t Index, int32_t Count) {
    Index = std::max<int32_t>(Index, 0);
    if (Index >= CharCount || Count < 1) return false;
    Count = std::min<int32_t>(Count, CharCount - Index);
    RecordParUndo(wpuReplaceParText, wputDeleteText);
    const int32_t end = Index + Count;
    CharItem.Move(size_t(Index), size_t(end), size_t(CharCount - end));
    CharItem.Fill(size_t(CharCount - Count), size_t(CharCount), 0);
    if (int32_t(CharAttr.size()) >= CharCount) {
        CharAttr.EraseShift(size_t(Index), size_t(Count), size_t(CharCount));
    }
    SpellMarks.Erase(Index, Count);
    if (int32_t(CharPos.size()) >= CharCount) {
        std::copy(CharPos.begin() + end, CharPos.begin() + CharCount, CharPos.begin() + Index);
        std::fill(CharPos.begin() + CharCount - Count, CharPos.begin() + CharCount, TWPCharPos{});
    }
    const int32_t oiSize = int32_t(CharObjectIndex().size());
    if (oiSize > Index) {
        TWPCompactArray<uint16_t>& indexes = WritableCharObjectIndex();
        for (int32_t i = Index; i < oiSize; ++i) {
            const int32_t from = i + Count;
            indexes[i] = (from < std::min(oiSize, CharCount)) ? indexes[from] : uint16_t(0);
        }
    }
    CharCount -= Count;
    TextTakenAway(this);
    TextChanged();
    NoteTextChangeOf(this);
    if (FBlock && prop.contains(paprHasDroppedMarker)) {
        // Markers inside the range end at its start, those after it move back.
        FBlock->MoveMarkers(this, end, -Count);
    }
    OptimizeObjectRefs();
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
    NotifyChanged();
    return true;
}

void TParagraph::ClearText(bool ChildrenToo) {
    CharItem.Fill(0, CharItem.size(), 0);
    CharAttr.Fill(0, CharAttr.size(), 0u);
    SpellMarks.clear();
    CharCount = 0;
    TextChanged();
    NoteTextChangeOf(this);
    FreeObjectRefs();
    CharPos.clear();
    ClearRTLCursorPos();
    if (ChildrenToo) {
        if (prop.contains(paprIsTable) && FChildPar) {
            int32_t own = 0, childValue = 0;
            if (AGet(WPAT_SpaceBetween, own) && FChildPar->AGet(WPAT_SpaceBetween, childValue))
                ASet(WPAT_SpaceBetween, childValue);
        }
        FreeTemplates();
        if (FChildPar) {
            if (FBlock) FBlock->ChildrenFreeing(this);
            FreeChildren();
            TreeChanged();
        }
        DropSourceTemplate();
        WPAttrGenerationBump();
    }
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
}

void TParagraph::DeleteWPTextObj(int32_t Index) {
    if (Index < 1) return;
    RecordParUndo(wpuReplaceParText, wputDeleteText);
    if (Index <= ObjectSlotCount() && ObjectRefs()[Index - 1]) {
        auto& slot = FSide->TextObjectRefs[Index - 1];
        slot->FParentParObj = nullptr;
        slot.reset();
        ObjectSlotFreed(size_t(Index - 1));
        prop.insert(paprMustInit);
    }
    bool anyLive = false;
    if (FSide) {
        TWPCompactArray<uint16_t>& indexes = FSide->ObjectIndex;
        for (size_t i = 0; i < indexes.size(); ++i) {
            if (indexes[i] == Index) indexes[i] = 0;
            const uint16_t k = indexes[i];
            if (k && k <= ObjectRefs().size() && ObjectRefs()[k - 1]) anyLive = true;
        }
    }
    if (!anyLive) FreeObjectRefs();
}

void TParagraph::OptimizeObjectRefs() {
    if (!HasObjects()) return;
    TObjectRefs& refs = FSide->TextObjectRefs;
    std::vector<bool> used(refs.size(), false);
    bool any = false;
    TWPCompactArray<uint16_t>& indexes = FSide->ObjectIndex;
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (int32_t(i) >= CharCount) {
            indexes[i] = 0;
            continue;
        }
        const uint16_t k = indexes[i];
        if (k && k <= refs.size() && refs[k - 1]) {
            used[k - 1] = true;
            any = true;
        }
    }
    if (!any) {
        FreeObjectRefs();
        return;
    }
    for (size_t i = 0; i < refs.size(); ++i)
        if (!used[i] && refs[i]) {
            refs[i]->FParentParObj = nullptr;
            refs[i].reset();
            ObjectSlotFreed(i);
        }
}

// ---------------------------------------------------------------------------
// Joining a paragraph with the next one

namespace {

bool DocOption(TWPBlockLink* block, TWPDocFormatOption option) {
    TWPDocumentLink* doc = block ? block->DocumentLink() : nullptr;
    return doc && doc->HasFormatOption(option);
}

// Turns the block's undo switch off for the scope and remembers whether it
// was on.
struct UndoSwitchOff {
    explicit UndoSwitchOff(TWPBlockLink* b) : block(b), was(b && b->UndoActive()) {
        if (block) {
            old = block->ActivateUNDO();
            block->SetActivateUNDO(false);
        }
    }
    ~UndoSwitchOff() {
        if (block) block->SetActivateUNDO(old);
    }
    UndoSwitchOff(const UndoSwitchOff&) = delete;
    UndoSwitchOff& operator=(const UndoSwitchOff&) = delete;
    TWPBlockLink* block;
    bool was;
    bool old = false;
};

// Appends Q's characters to P; Q's objects move into new slots of P.
void AppendParText(TParagraph* P, TParagraph* Q) {
    if (P->CharCount == 0) P->SetLoadedCharAttr(Q->LoadedCharAttr());
    if (Q->CharCount == 0) return;
    const int32_t start = P->CharCount;
    QString text;
    text.reserve(Q->CharCount);
    for (int32_t i = 0; i < Q->CharCount; ++i)
        text.append(QChar(Q->CharItem[i]));
    P->CharPos.clear();
    P->InsertQuickly(start, text, 0);
    const bool bothAttr =
        int32_t(P->CharAttr.size()) == P->CharMax() && int32_t(Q->CharAttr.size()) >= Q->CharCount;
    for (int32_t i = 0; i < Q->CharCount; ++i) {
        if (bothAttr) P->CharAttr.Set(size_t(start + i), std::as_const(Q->CharAttr)[size_t(i)]);
        if (TWPTextObj* obj = Q->GetObjectRef(i)) {
            obj->Unlink();
            const int32_t slot = obj->Attach(P);
            if (slot > 0)
                P->SetObjectIndex(start + i, uint16_t(slot));
            else
                delete obj;
        }
    }
}

} // namespace

bool TParagraph::DeleteParagraphEnd() {
    const bool isCell = prop.contains(paprIsTable);
    if ((isCell || (FParagraphType == wpIsSTDPar && FChildPar)) && FChildPar &&
        !FChildPar->IsTable()) {
        TParagraph* C = FChildPar;
        UndoSwitchOff off(FBlock);
        if (off.was) {
            RecordParUndoAlways(wpuReplaceParText, wputDeleteText);
            C->RecordParUndoAlways(wpuInsertPar, wputInput);
        }
        AppendParText(this, C);
        // C's children take its place among this node's children.
        if (TParagraph* grand = C->FChildPar) {
            grand->UnlinkParagraphList();
            C->SetNextPar(grand);
        }
        C->DeleteParagraph();
        NotifyChanged();
        return true;
    }
    TParagraph* N = FNextPar;
    int32_t flags = 0;
    if (!N || N->IsTable() || !FBlock || (AGetInherited(WPAT_ParFlags, flags) && (flags & 16))) {
        NotifyChanged();
        return false;
    }
    if (DocOption(FBlock, TWPDocFormatOption::DontCombineDifferentStylePars) &&
        Style() != N->Style()) {
        NotifyChanged();
        return false;
    }
    // The paragraph operations below must not record again: one record of
    // each paragraph restores the state before the join.
    UndoSwitchOff off(FBlock);
    if (off.was) {
        RecordParUndoAlways(wpuReplaceParText, wputDeleteText);
        N->RecordParUndoAlways(wpuInsertPar, wputInput);
    }
    if (N->prop.contains(paprHasDroppedMarker)) {
        FBlock->MoveMarkersTo(N, this, CharCount);
        prop.insert(paprHasDroppedMarker);
    }
    AppendParText(this, N);
    N->DeleteParagraph();
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
    NotifyChanged();
    return true;
}

} // namespace verbora
