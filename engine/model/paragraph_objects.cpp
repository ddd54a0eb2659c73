// Object slots of a paragraph and copying and moving characters together
// with their attribute words and text objects.
#include "engine/model/paragraph.h"

#include <algorithm>
#include <utility>

namespace verbora {

constinit const TParagraph::TObjectRefs TParagraph::sNoObjectRefs;
constinit const TWPCompactArray<uint16_t> TParagraph::sNoObjectIndex;

uint16_t TParagraph::GetObjectIndex(int32_t p) const {
    const TWPCompactArray<uint16_t>& indexes = CharObjectIndex();
    if (p < 0 || p >= int32_t(indexes.size())) return 0;
    return indexes[size_t(p)];
}

void TParagraph::SetObjectIndex(int32_t p, uint16_t index) {
    if (p < 0) return;
    if (index == 0 && CharObjectIndex().empty()) return;
    TWPCompactArray<uint16_t>& indexes = WritableCharObjectIndex();
    if (int32_t(indexes.size()) <= CharMax()) {
        indexes.resize(size_t(CharMax()) + 1, 0);
        prop.insert(paprMustInit);
    }
    if (p < CharMax()) {
        indexes[size_t(p)] = index;
        prop.insert(paprMustInit);
    }
}

TWPTextObj* TParagraph::ObjectSlot(int32_t slot) const {
    if (slot < 1 || !FSide) return nullptr;
    const TObjectRefs& refs = FSide->TextObjectRefs;
    return slot <= int32_t(refs.size()) ? refs[size_t(slot - 1)].get() : nullptr;
}

TWPTextObj* TParagraph::GetObjectRef(int32_t p) const {
    return ObjectSlot(GetObjectIndex(p));
}

void TParagraph::SetObjectRef(int32_t p, TWPTextObj* obj) {
    const int32_t slot = obj ? obj->Attach(this) : 0;
    SetObjectIndex(p, uint16_t(slot));
}

bool TParagraph::IsCharObject(int32_t p) const {
    if (!HasObjects()) return false;
    if (p < 0 || p >= CharCount) return false;
    return ObjectSlot(GetObjectIndex(p)) != nullptr;
}

TWPTextObj* TParagraph::OpenObjectAt(int32_t p, TWPTextObjType ObjType) const {
    if (!HasObjects()) return nullptr;
    for (int32_t i = std::min<int32_t>(p, CharCount - 1); i >= 0; --i) {
        TWPTextObj* obj = GetObjectRef(i);
        if (obj && obj->ObjType() == ObjType && obj->IsOpening()) return obj;
    }
    return nullptr;
}

int32_t TParagraph::PositionOfObject(const TWPTextObj* obj) const {
    if (!obj || !HasObjects()) return -1;
    const int32_t n = std::min<int32_t>(CharCount, int32_t(CharObjectIndex().size()));
    for (int32_t i = 0; i < n; ++i)
        if (GetObjectRef(i) == obj) return i;
    return -1;
}

void TParagraph::FreeObjectRefs() {
    if (FSide) {
        for (auto& slot : FSide->TextObjectRefs) {
            if (!slot) continue;
            slot->FParentParObj = nullptr;
            slot.reset();
        }
        FSide->TextObjectRefs.clear();
        FSide->ObjectIndex.clear();
    }
    FFreeSlotHint = 0;
}

// ---------------------------------------------------------------------------
// Copying

namespace {
// A copy of `source` for the object character at `at` of `Dest`; dropped
// when `Dest` has no free slot.
void CopyObjectTo(TWPTextObj* source, TParagraph* Dest, int32_t at) {
    auto* copy = new TWPTextObj();
    const int32_t slot = copy->Attach(Dest);
    if (slot == 0) {
        delete copy;
        return;
    }
    Dest->SetObjectIndex(at, uint16_t(slot));
    copy->Assign(source);
}
} // namespace

void TParagraph::CopyCharTo(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex) {
    if (!Dest || SourceIndex < 0 || SourceIndex >= CharCount) return;
    DestIndex = std::clamp<int32_t>(DestIndex, 0, Dest->CharCount);
    const uint32_t word =
        SourceIndex < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(SourceIndex)] : 0;
    TWPTextObj* source = GetObjectRef(SourceIndex);
    Dest->Insert(DestIndex, QString(QChar(CharItem[size_t(SourceIndex)])), word);
    if (source) CopyObjectTo(source, Dest, DestIndex);
}

void TParagraph::CopyCharsTo(int32_t SourceIndex, int32_t Count, TParagraph* Dest,
                             int32_t DestIndex) {
    DestIndex = std::clamp<int32_t>(DestIndex, 0, Dest->CharCount);
    // One insertion makes room (and records undo, moves the destination's
    // markers) once; then every character gets its own word and object.
    Dest->Insert(DestIndex, CharItem.Mid(size_t(SourceIndex), size_t(Count)), 0);
    // Words only where the insertion wrote them too.
    const bool words = int32_t(Dest->CharAttr.size()) == Dest->CharMax();
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t from = SourceIndex + i, to = DestIndex + i;
        if (words)
            Dest->CharAttr.Set(size_t(to), from < int32_t(CharAttr.size())
                                               ? std::as_const(CharAttr)[size_t(from)]
                                               : 0);
        if (TWPTextObj* source = GetObjectRef(from)) CopyObjectTo(source, Dest, to);
    }
    // The spell checker looks at the new text and its neighbours again.
    Dest->ClearSpellMarks(DestIndex - 1, DestIndex + Count);
}

void TParagraph::CopyChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex) {
    CopyCharTo(SourceIndex, Dest, DestIndex);
}

void TParagraph::CopyChar(int32_t SourceIndex, int32_t Count, TParagraph* Dest, int32_t DestIndex) {
    if (!Dest || SourceIndex < 0 || SourceIndex >= CharCount || Count < 1) return;
    Count = std::min<int32_t>(Count, CharCount - SourceIndex);
    if (Dest == this) {
        // Inserting into the paragraph being read would shift the source
        // range under the copy: copy through a scratch paragraph.
        TParagraph scratch(FRTFProps, nullptr);
        CopyChar(SourceIndex, Count, &scratch, 0);
        scratch.CopyChar(0, Count, this, DestIndex);
        return;
    }
    CopyCharsTo(SourceIndex, Count, Dest, DestIndex);
}

void TParagraph::CopyText(TParagraph* Dest, int32_t DestIndex) {
    if (!Dest || CharCount == 0) return;
    CopyChar(0, CharCount, Dest, DestIndex);
}

// ---------------------------------------------------------------------------
// Moving

void TParagraph::MoveChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex) {
    if (!Dest || SourceIndex < 0 || SourceIndex >= CharCount) return;
    if (Dest != this) {
        CopyCharTo(SourceIndex, Dest, DestIndex);
        DeleteChar(SourceIndex);
        return;
    }
    const QString c{QChar(CharItem[size_t(SourceIndex)])};
    const uint32_t word =
        SourceIndex < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(SourceIndex)] : 0;
    const uint16_t objIndex = GetObjectIndex(SourceIndex);
    // Cleared first so that the deletion does not free the object.
    if (objIndex) WritableCharObjectIndex()[size_t(SourceIndex)] = 0;
    DeleteChar(SourceIndex);
    if (DestIndex > SourceIndex) --DestIndex;
    DestIndex = std::clamp<int32_t>(DestIndex, 0, CharCount);
    Insert(DestIndex, c, word);
    if (objIndex) SetObjectIndex(DestIndex, objIndex);
}

void TParagraph::MoveChar(int32_t SourceIndex, int32_t Count, TParagraph* Dest, int32_t DestIndex) {
    if (!Dest || SourceIndex < 0 || SourceIndex >= CharCount || Count < 1) return;
    Count = std::min<int32_t>(Count, CharCount - SourceIndex);
    if (Dest != this) {
        // In one pass each way: character by character, every step would
        // shift the text already moved, which grows with the square of
        // the length.
        CopyCharsTo(SourceIndex, Count, Dest, DestIndex);
        DeleteChars(SourceIndex, Count);
        return;
    }
    // Within one paragraph every single move shifts the rest of the range;
    // pick the end of the range that stays put so the order is kept.
    if (DestIndex >= SourceIndex && DestIndex <= SourceIndex + Count) return;
    if (DestIndex > SourceIndex) {
        for (int32_t i = 0; i < Count; ++i)
            MoveChar(SourceIndex, this, DestIndex);
    } else {
        for (int32_t i = 0; i < Count; ++i)
            MoveChar(SourceIndex + Count - 1, this, DestIndex);
    }
}

} // namespace verbora
