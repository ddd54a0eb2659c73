// Editing the text of a paragraph above the character arrays: inserting with
// attribute records, copies and objects, text with carriage returns,
// overwriting, replacing, appending, setting the whole text, and changing
// attribute words and their flags over a range.
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_change_log.h"

#include <algorithm>
#include <utility>

namespace verbora {

namespace {

// Changes a paragraph's text together with the arrays that run parallel to it: characters,
// attribute words, positions and object indexes. Calls that take an attribute record first turn it
// into a cache index and then go the same way as those that take a word. An attribute word holds
// the index in some bits and flags in the others, so the code masks one part to leave the other
// alone. An object is one placeholder character plus a slot number at the same position. Where
// undo is recorded here, it is recorded before the text is touched.
constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

// The mask leaves the flag bits at 0, so the result can serve directly as an attribute word.
// Without properties or a cache the result is 0, the index CharAttrModify treats as an empty
// record.
uint32_t IndexOf(TWPRTFProps* props, const TWPCharAttr& A) {
    if (!props || !props->Attributes()) return 0;
    return uint32_t(props->Attributes()->GetIndex(A)) & WPCharAttrIndexBits;
}

} // namespace

int32_t TParagraph::Insert(int32_t Index, const QString& text, const TWPCharAttr& A) {
    return Insert(Index, text, IndexOf(FRTFProps, A));
}

// Returns the position after the copied characters: with Index 2, MaxCount 10 and a source of 4
// characters, 4 are copied and the result is 6. A paragraph is not copied into itself; that call
// returns the clamped Index and changes nothing.
int32_t TParagraph::Insert(int32_t Index, TParagraph* SourcePar, int32_t MaxCount) {
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    if (!SourcePar || SourcePar == this || MaxCount < 1 || SourcePar->CharCount == 0) return Index;
    const int32_t n = std::min(MaxCount, SourcePar->CharCount);
    RecordParUndo(wpuReplaceParText, wputInput);
    SourcePar->CopyChar(0, n, this, Index);
    return Index + n;
}

int32_t TParagraph::Insert(int32_t Index, TWPTextObj* TxtObject, uint32_t CharAttrIndex) {
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    if (!TxtObject) return Index;
    // The placeholder goes in first because the slot number is stored at its position. A slot of 0
    // or less means the object was not attached; the placeholder is then removed again, so callers
    // can tell failure by an unchanged CharCount. The object is not deleted here in that case.
    const int32_t after = Insert(Index, QString(QChar(WPObjCharSingle)), CharAttrIndex);
    const int32_t slot = TxtObject->Attach(this);
    if (slot > 0)
        SetObjectIndex(Index, uint16_t(slot));
    else
        DeleteChar(Index);
    return slot > 0 ? after : Index;
}

int32_t TParagraph::Insert(int32_t Index, TWPTextObj* TxtObject, const TWPCharAttr& CharAttrRec) {
    return Insert(Index, TxtObject, IndexOf(FRTFProps, CharAttrRec));
}

// Each CR splits the paragraph, and the result is the paragraph that holds the end of the
// insertion, with Index set to the position after it there. Inserting "ab", CR, LF, "cd" at 3 puts
// "ab" at 3, splits at 5 and puts "cd" at the start of the new paragraph, so Index ends as 2.
TParagraph* TParagraph::InsertEx(int32_t& Index, const QString& text, uint32_t CharAttrIndex) {
    TParagraph* par = this;
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    int32_t start = 0;
    const int32_t n = int32_t(text.size());
    for (int32_t i = 0; i < n; ++i) {
        if (text.at(i).unicode() != kCR) continue;
        Index = par->Insert(Index, text.mid(start, i - start), CharAttrIndex);
        par = par->SplitAt(Index, false);
        Index = 0;
        start = i + 1;
        // An LF right after the CR belongs to the same break and is skipped; an LF elsewhere stays
        // in the text.
        if (start < n && text.at(start).unicode() == kLF) {
            ++start;
            ++i;
        }
    }
    // When the text ends with a break nothing is left to insert, and Index stays 0 in the new
    // paragraph.
    if (start < n) Index = par->Insert(Index, text.mid(start), CharAttrIndex);
    return par;
}

int32_t TParagraph::Overwrite(int32_t Index, const QString& text, uint32_t CharAttrIndex) {
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    if (text.isEmpty()) return Index;
    RecordParUndo(wpuReplaceParText, wputInput);
    // Only characters that exist can be overwritten; the rest is inserted behind them. With 5
    // characters, Index 3 and "abcd", "ab" replaces positions 3 and 4 and "cd" is inserted at 5.
    const int32_t inPlace = std::min<int32_t>(int32_t(text.size()), CharCount - Index);
    NeedAttr();
    for (int32_t i = 0; i < inPlace; ++i) {
        const int32_t p = Index + i;
        // An overwritten object character stops being the object.
        if (GetObjectIndex(p)) SetObjectIndex(p, 0);
        CharItem[size_t(p)] = text.at(i).unicode();
        if (p < int32_t(CharAttr.size())) CharAttr.Set(size_t(p), CharAttrIndex);
    }
    if (inPlace > 0) {
        TextChanged();
        NoteTextChangeOf(this);
    }
    // The range reaches one position beyond the new characters on each side, because they can
    // change the words they touch.
    ClearSpellMarks(Index - 1, Index + inPlace);
    OptimizeObjectRefs();
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
    if (inPlace < int32_t(text.size()))
        return Insert(Index + inPlace, text.mid(inPlace), CharAttrIndex);
    NotifyChanged();
    return Index + inPlace;
}

void TParagraph::Replace(int32_t posinpar, int32_t len, const QString& NewText) {
    posinpar = std::clamp<int32_t>(posinpar, 0, CharCount);
    len = std::clamp<int32_t>(len, 0, CharCount - posinpar);
    RecordParUndo(wpuReplaceParText, wputReplace);
    ReplaceText(posinpar, len, NewText, true);
}

// Unlike Replace, this takes no undo record, and it keeps the spell marks when the new text has
// the same length.
void TParagraph::ReplaceW(int32_t posinpar, int32_t len, const QString& NewText) {
    posinpar = std::clamp<int32_t>(posinpar, 0, CharCount);
    len = std::clamp<int32_t>(len, 0, CharCount - posinpar);
    ReplaceText(posinpar, len, NewText, false);
}

// Expects a range already clamped to the text, as both callers do. Text of equal length is written
// over the old characters, which keeps each position's attributes; any other length deletes and
// inserts, and all the new text gets the attributes of the first replaced character.
void TParagraph::ReplaceText(int32_t posinpar, int32_t len, const QString& NewText,
                             bool clearSpellMarks) {
    if (int32_t(NewText.size()) == len) {
        for (int32_t i = 0; i < len; ++i) {
            const int32_t p = posinpar + i;
            if (GetObjectIndex(p)) SetObjectIndex(p, 0);
            CharItem[size_t(p)] = NewText.at(i).unicode();
        }
        if (clearSpellMarks) SpellMarks.Clear(posinpar, posinpar + len);
        // Same length: no count moves, but whatever is kept of the text is stale.
        if (len > 0) {
            TextChanged();
            NoteTextChangeOf(this);
        }
        OptimizeObjectRefs();
    } else {
        // Read before the deletion, which would take this word away. At the end of the text, or
        // where no attributes exist, the paragraph's loaded attribute is used instead.
        const uint32_t word = (posinpar < CharCount && posinpar < int32_t(CharAttr.size())
                                   ? std::as_const(CharAttr)[size_t(posinpar)]
                                   : FLoadedCharAttr) &
                              ~WPCharFlagSpellMarks;
        // One record for the whole replacement: the parts below do not
        // record again.
        TWPBlockLink* block = FBlock;
        const bool was = block && block->ActivateUNDO();
        if (block) block->SetActivateUNDO(false);
        if (len > 0) DeleteChars(posinpar, len);
        Insert(posinpar, NewText, word);
        // The earlier state is put back rather than plain true, so undo stays off for a caller
        // that had switched it off.
        if (block) block->SetActivateUNDO(was);
        prop.insert(paprMustReformat);
    }
    prop.insert(paprMustInit);
    NotifyChanged();
}

void TParagraph::Exchange(int32_t CharPos1, int32_t CharPos2) {
    if (CharPos1 < 0 || CharPos2 < 0 || CharPos1 >= CharCount || CharPos2 >= CharCount) return;
    if (CharPos1 == CharPos2) return;
    const char16_t first = CharItem[size_t(CharPos1)];
    CharItem.Set(size_t(CharPos1), CharItem[size_t(CharPos2)]);
    CharItem.Set(size_t(CharPos2), first);
    // The attribute and position arrays may be shorter than the text; they are swapped only when
    // they cover all of it.
    if (int32_t(CharAttr.size()) >= CharCount)
        std::swap(CharAttr[size_t(CharPos1)], CharAttr[size_t(CharPos2)]);
    // Both words are asked again.
    ClearSpellMarks(CharPos1, CharPos1);
    ClearSpellMarks(CharPos2, CharPos2);
    if (int32_t(CharPos.size()) >= CharCount)
        std::swap(CharPos[size_t(CharPos1)], CharPos[size_t(CharPos2)]);
    // Both indexes are read before either is written, or the first write would lose one of them.
    // With no object at either place nothing is written.
    const uint16_t a = GetObjectIndex(CharPos1), b = GetObjectIndex(CharPos2);
    if (a || b) {
        SetObjectIndex(CharPos1, b);
        SetObjectIndex(CharPos2, a);
    }
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
}

// Continues with the attributes of the last character but without its spell mark flags. An empty
// paragraph, or one without attributes up to its end, uses the loaded attribute.
void TParagraph::Append(const QString& s) {
    uint32_t word = FLoadedCharAttr;
    if (CharCount > 0 && CharCount <= int32_t(CharAttr.size()))
        word = std::as_const(CharAttr)[size_t(CharCount - 1)];
    Insert(CharCount, s, word & ~WPCharFlagSpellMarks);
}

void TParagraph::Append(const QString& s, uint32_t aindex) {
    Insert(CharCount, s, aindex);
}

void TParagraph::Append(TParagraph* SourcePar) {
    if (!SourcePar || SourcePar == this) return;
    Insert(CharCount, SourcePar, SourcePar->CharCount);
}

void TParagraph::AppendChar(char16_t C, uint32_t aindex) {
    RecordParUndo(wpuReplaceParText, wputInput);
    // Asks for room for at least six more characters before the insertion.
    if (CharMax() - CharCount < 6) SetCapacity(CharCount + 6);
    InsertQuickly(CharCount, QString(QChar(C)), aindex);
}

void TParagraph::AppendChar(char16_t C, const TWPCharAttr& A) {
    AppendChar(C, IndexOf(FRTFProps, A));
}

// Replaces the text of this paragraph alone. Undo is recorded first, while the old text is still
// there. CRs are removed and do not split the paragraph, unlike in InsertEx.
void TParagraph::SetText(const QString& text, uint32_t aindex) {
    RecordParUndo(wpuReplaceParText, wputDeleteText);
    ClearText(false);
    QString s = text;
    s.remove(QChar(kCR));
    SetCapacity(int32_t(s.size()) + 1);
    InsertQuickly(0, s, aindex);
    // The stored positions belong to the old text.
    CharPos.clear();
    prop.insert(paprMustInit);
    NotifyChanged();
}

void TParagraph::SetText(const QString& text, const TWPCharAttr& A) {
    SetText(text, IndexOf(FRTFProps, A));
}

// The first line becomes this paragraph's text and each further line a child paragraph. A negative
// aindex selects the loaded attribute. "a", CR LF, "b", CR, "c", CR LF gives the text "a", a child
// "bc" and an empty child, since the final CR LF still ends a line.
void TParagraph::SetAllText(const QString& text, int32_t aindex) {
    ClearText(true);
    const uint32_t word = aindex < 0 ? FLoadedCharAttr : uint32_t(aindex);
    // Lines end at CR LF; a lone CR is dropped.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& l : lines)
        l.remove(QChar(kCR));
    SetText(lines.isEmpty() ? QString() : lines.first(), word);
    for (int i = 1; i < lines.size(); ++i) {
        TParagraph* child = new TParagraph(FRTFProps, FBlock);
        child->FLoadedCharAttr = FLoadedCharAttr;
        child->InsertQuickly(0, lines.at(i), FLoadedCharAttr);
        AppendChild(child);
    }
}

// With no characters the value is kept as the loaded attribute, which a later Append picks up.
// Otherwise the position is clamped, so one past the end changes the last character.
void TParagraph::SetCharAttr(int32_t posinpar, uint32_t Value) {
    if (CharCount == 0) {
        FLoadedCharAttr = Value;
        return;
    }
    if (!NeedAttr()) return;
    posinpar = std::clamp<int32_t>(posinpar, 0, CharCount - 1);
    CharAttr.Set(size_t(posinpar), Value);
    prop.insert(paprMustInit);
}

void TParagraph::ClearCharAttr(bool ClearParAttrToo) {
    (void)ClearParAttrToo;
    // Covers the whole subtree, not just direct children: the walk follows Next() and stops at the
    // first paragraph that is not below this one.
    for (TParagraph* p = this; p; p = p->Next()) {
        if (p != this && !p->HasParent(this)) break;
        p->CharAttr.Fill(0, p->CharAttr.size(), 0u);
        // Reset as well, or text appended to an empty paragraph would bring the old attributes
        // back.
        p->FLoadedCharAttr = 0;
        p->prop.insert(paprMustInit);
    }
}

// The range runs from A up to but not including B and is cut to the characters that have
// attributes: -3 to 100 on 5 characters changes 0 to 4. Masking Flag keeps the cache index in each
// word untouched.
void TParagraph::AddFlagAttr(int32_t A, int32_t B, uint32_t Flag) {
    A = std::max<int32_t>(A, 0);
    B = std::min<int32_t>(B, std::min<int32_t>(CharCount, int32_t(CharAttr.size())));
    for (int32_t i = A; i < B; ++i)
        CharAttr.Set(size_t(i), std::as_const(CharAttr)[size_t(i)] | (Flag & WPCharAttrFlagBits));
}

// Same range rules as AddFlagAttr; only flag bits can be cleared.
void TParagraph::DelFlagAttr(int32_t A, int32_t B, uint32_t Flag) {
    A = std::max<int32_t>(A, 0);
    B = std::min<int32_t>(B, std::min<int32_t>(CharCount, int32_t(CharAttr.size())));
    for (int32_t i = A; i < B; ++i)
        CharAttr.Set(size_t(i), std::as_const(CharAttr)[size_t(i)] & ~(Flag & WPCharAttrFlagBits));
}

// Changes one code for a range of characters. Each word's index is resolved to a local record, the
// record is changed, and the cache is asked for the index of the result, so characters outside the
// range that use the old index keep their look.
void TParagraph::CharAttrModify(int WPAT_Code, int32_t Value, TWPCharAttrModifyMode ModifyMode,
                                int32_t StartPos, int32_t Len) {
    if (WPAT_Code < 1 || WPAT_Code > WPCharAttrCodeCount) return;
    if (!FRTFProps || !FRTFProps->Attributes() || !NeedAttr()) return;
    StartPos = std::max<int32_t>(StartPos, 0);
    // Added in 64 bits, because a very large Len would overflow 32 bits. A negative Len counts as
    // 0.
    const int32_t end = std::min<int64_t>(int64_t(StartPos) + std::max(Len, 0), CharCount);
    if (StartPos >= end) return;
    // Recorded after the early returns, so a call with nothing to change leaves no undo step.
    RecordParUndo(wpuReplaceParText, wputChangeAttributes);
    TWPAttrCache* cache = FRTFProps->Attributes();
    // Converted once before the loop; from here on the value is the number AddColor gave for the
    // colour.
    if (ModifyMode == wpSetColorValue) Value = FRTFProps->AddColor(TColor(Value));
    // One run of equal cache indexes is changed once.
    uint32_t lastIn = 0xFFFFFFFF, lastOut = 0;
    for (int32_t i = StartPos; i < end; ++i) {
        uint32_t& word = CharAttr[size_t(i)];
        const uint32_t index = word & WPCharAttrIndexBits;
        // Only the previous index is remembered: indexes 7 7 7 0 7 are worked out three times, for
        // 7, for 0 and for 7 again.
        if (index != lastIn) {
            TWPCharAttr rec;
            if (index) cache->GetCharAttr(index, rec);
            // A code that is not set counts as 0, so adding 5 to it gives 5.
            const int32_t old = rec.HasCode(WPAT_Code) ? rec.Value(WPAT_Code) : 0;
            switch (ModifyMode) {
            case wpSetValue:
            case wpSetColorValue:
                rec.SetCode(WPAT_Code, Value);
                break;
            case wpDelete:
                rec.RemoveCode(WPAT_Code);
                break;
            case wpAddValue:
                rec.SetCode(WPAT_Code, old + Value);
                break;
            // A value is never negative: the subtraction stops at 0.
            case wpSubtractValue:
                rec.SetCode(WPAT_Code, std::max(old - Value, 0));
                break;
            case wpOrValue:
                rec.SetCode(WPAT_Code, old | Value);
                break;
            case wpAndNotValue:
                rec.SetCode(WPAT_Code, old & ~Value);
                break;
            }
            lastIn = index;
            // A record left without codes maps to index 0 instead of being looked up in the cache.
            lastOut = rec.IsEmpty() ? 0 : uint32_t(cache->GetIndex(rec)) & WPCharAttrIndexBits;
        }
        // The character's own flags stay; only the index part is exchanged.
        word = (word & WPCharAttrFlagBits) | lastOut;
    }
    // Font and font size change character widths, so these two also ask for initialisation; other
    // codes ask for formatting alone.
    if (WPAT_Code == WPAT_CharFont || WPAT_Code == WPAT_CharFontSize) prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
    NotifyChanged();
}

// Removes the characters flagged with WPCharFlagDelete in one pass, moving kept ones from read
// position r to write position w. removedBefore holds how many were removed ahead of each old
// position: for "abcde" with b and d flagged it is 0 0 1 1 2 2, and w ends at 3.
bool TParagraph::DeleteMarkedChar(bool ChildrenToo) {
    bool any = false;
    if (int32_t(CharAttr.size()) >= CharCount) {
        int32_t w = 0;
        std::vector<int32_t> removedBefore(size_t(CharCount) + 1, 0);
        // Written only where the paragraph has indexes (then it has the
        // side record that holds them).
        const int32_t oiSize = int32_t(CharObjectIndex().size());
        for (int32_t r = 0; r < CharCount; ++r) {
            removedBefore[size_t(r)] = r - w;
            if (std::as_const(CharAttr)[size_t(r)] & WPCharFlagDelete) {
                if (GetObjectIndex(r)) WritableCharObjectIndex()[size_t(r)] = 0;
                // The position is given in the closed-up text, as markers have already been moved
                // for the earlier removals.
                if (FBlock && prop.contains(paprHasDroppedMarker))
                    FBlock->MoveMarkers(this, w + 1, -1);
                continue;
            }
            CharItem[size_t(w)] = CharItem[size_t(r)];
            CharAttr.Set(size_t(w), std::as_const(CharAttr)[size_t(r)]);
            if (r < int32_t(CharPos.size())) CharPos[size_t(w)] = CharPos[size_t(r)];
            if (w < oiSize)
                WritableCharObjectIndex()[size_t(w)] =
                    r < oiSize ? CharObjectIndex()[size_t(r)] : 0;
            ++w;
        }
        // The extra entry serves lines that end exactly at the end of the text.
        removedBefore[size_t(CharCount)] = CharCount - w;
        if (w < CharCount) {
            any = true;
            // Start and end of each line are mapped separately. In the "abcde" example a line from
            // 2 with length 3 becomes start 1 and length 2.
            for (TLine& line : Lines) {
                const int32_t s = std::clamp<int32_t>(line.CharStart, 0, CharCount);
                const int32_t e = std::clamp<int32_t>(line.CharStart + line.CharPLen, 0, CharCount);
                line.CharStart = s - removedBefore[size_t(s)];
                line.CharPLen = (e - removedBefore[size_t(e)]) - line.CharStart;
            }
            // Clears the places behind the kept text before CharCount shrinks, so no old character
            // or object index remains there.
            for (int32_t i = w; i < CharCount; ++i) {
                CharItem[size_t(i)] = 0;
                CharAttr.Set(size_t(i), 0);
                if (i < int32_t(CharPos.size())) CharPos[size_t(i)] = TWPCharPos{};
                if (i < oiSize) WritableCharObjectIndex()[size_t(i)] = 0;
            }
            CharCount = w;
            // The words that lost characters are asked again, the others
            // with them.
            SpellMarks.clear();
            TextChanged();
            NoteTextChangeOf(this);
            OptimizeObjectRefs();
            prop.insert(paprMustInit);
            prop.insert(paprMustReformat);
        }
    }
    prop.erase(paprHasMarkedChar);
    // The child call stands before "any" so that it runs even when something has already been
    // removed.
    if (ChildrenToo)
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            any = c->DeleteMarkedChar(true) || any;
    if (any) NotifyChanged();
    return any;
}

// ---------------------------------------------------------------------------
// Objects

TWPTextObj* TParagraph::InsertNewObject(int32_t Index, TWPTextObjType ObjType, bool HasClosing,
                                        bool IsClosing, uint32_t CharAttrIndex) {
    auto obj = std::make_unique<TWPTextObj>();
    obj->SetObjType(ObjType);
    if (HasClosing) {
        TWPTextObjModes mode = obj->Mode();
        mode.insert(wpobjUsedPairwise);
        mode.insert(IsClosing ? wpobjIsClosing : wpobjIsOpening);
        obj->SetMode(mode);
    }
    TWPTextObj* raw = obj.release();
    Index = std::clamp<int32_t>(Index, 0, CharCount);
    const int32_t before = CharCount;
    Insert(Index, raw, CharAttrIndex);
    // An unchanged count means the object was not attached, so it still belongs to this method and
    // is deleted.
    if (CharCount == before) {
        delete raw;
        return nullptr;
    }
    // Insert wrote the character for a single object; halves of a pair get their own character
    // here.
    CharItem[size_t(Index)] =
        HasClosing ? (IsClosing ? WPObjCharClosing : WPObjCharOpening) : WPObjCharSingle;
    return raw;
}

TWPTextObj* TParagraph::AppendNewObject(TWPTextObjType ObjType, bool HasClosing, bool IsClosing,
                                        uint32_t CharAttrIndex) {
    return InsertNewObject(CharCount, ObjType, HasClosing, IsClosing, CharAttrIndex);
}

TWPTextObj* TParagraph::AppendNewObjectPair(TWPTextObjType ObjType, const QString& TextWithin,
                                            uint32_t CharAttrIndex) {
    TWPTextObj* opening = AppendNewObject(ObjType, true, false, CharAttrIndex);
    if (!TextWithin.isEmpty()) Append(TextWithin, CharAttrIndex);
    TWPTextObj* closing = AppendNewObject(ObjType, true, true, CharAttrIndex);
    if (closing) {
        // Both halves carry the same tag, which ties the closing object to its opening one.
        closing->NewTag();
        if (opening) opening->SetTag(closing->Tag());
    }
    return opening;
}

TWPTextObj* TParagraph::Append(TWPTextObjType SingleObjType, const QString& ObjName,
                               uint32_t CharAttrIndex) {
    TWPTextObj* obj = AppendNewObject(SingleObjType, false, false, CharAttrIndex);
    if (obj) obj->SetName(ObjName);
    return obj;
}

TWPTextObj* TParagraph::Append(TWPTextObjType PairObjType, bool IsClosing, const QString& ObjName,
                               const QString& ObjSource, uint32_t CharAttrIndex) {
    TWPTextObj* obj = AppendNewObject(PairObjType, true, IsClosing, CharAttrIndex);
    if (obj) {
        obj->SetName(ObjName);
        obj->SetSource(ObjSource);
    }
    return obj;
}

// Takes a ready-made object and picks the character from its opening or closing state. On a null
// result the object is not deleted, unlike in InsertNewObject, so it stays with the caller.
TWPTextObj* TParagraph::Append(TWPTextObj* obj, uint32_t CharAttrIndex) {
    if (!obj) return nullptr;
    const int32_t before = CharCount;
    Insert(CharCount, obj, CharAttrIndex);
    if (CharCount == before) return nullptr;
    CharItem[size_t(before)] = obj->IsClosing()   ? WPObjCharClosing
                               : obj->IsOpening() ? WPObjCharOpening
                                                  : WPObjCharSingle;
    return obj;
}

} // namespace verbora
