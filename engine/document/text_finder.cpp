/*
 * Searches a text block for a pattern and replaces what it finds, keeping the match as a start and
 * an end, each a paragraph and an offset in it. Next and prev choose the direction and call
 * FindAgain, which tries MatchForward or MatchBackward position by position and stores the range
 * of the first success. SetFoundText hands that range to ReplaceInParagraph and then moves it so
 * that the following search goes on beside the new text. The paragraph pointers are not owned, so
 * ParagraphLeaving has to be called before a paragraph goes away. A limit given to SetEnd must be
 * set after ToStart, which drops it.
 */
#include "engine/document/text_finder.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <QChar>
#include <algorithm>
#include <climits>

namespace verbora {

namespace {
bool InSubtree(const TParagraph* p, const TParagraph* root) {
    return p && (p == root || p->HasParent(root));
}
// The paragraph is linked in the block. Found positions are cleared when
// their paragraph leaves the tree, so the block and the top of the tree
// tell it without walking the whole block.
bool InBlock(const TWPRTFDataBlock* block, const TParagraph* p) {
    // A null block or paragraph counts as not in the block, so callers need no check of their own.
    if (!block || !p || p->RTFDataBlock() != block) return false;
    const TParagraph* root = p;
    for (int guard = 0; root->ParentPar() && guard < 100000; ++guard)
        root = root->ParentPar();
    return root == block->_FFirstPar() || root->PrevPar() != nullptr;
}
// The walk backwards: the previous sibling's last inner child, else the parent.
TParagraph* WalkBack(TParagraph* p) {
    return p ? p->prev() : nullptr;
}
} // namespace

TWPTextFinder::TWPTextFinder(TWPRTFDataCursor* Owner)
    : FCursor(Owner),
      FCharAttr(std::make_unique<TWPOwnedCharAttrInterface>(
          Owner ? static_cast<TWPDocumentLink*>(Owner->RTFDataCollection()) : nullptr)),
      FFoundCharAttr(std::make_unique<TWPFoundTextAttrInterface>(Owner)) {}

// Defined here because the header forward-declares TWPOwnedCharAttrInterface, and unique_ptr needs
// the complete type to delete it.
TWPTextFinder::~TWPTextFinder() = default;

// The search text, the wanted attributes and the limit from SetEnd survive this. ToStart differs
// in both directions: it drops the limit but leaves DontIgnoreObjects as it is.
void TWPTextFinder::Clear() {
    FFindPar = FEndFindPar = nullptr;
    FFindPosInPar = FEndFindPosInPar = 0;
    FBackwards = false;
    FFoundCharAttr->Clear();
    FDidFind = false;
    DontIgnoreObjects = false;
}

void TWPTextFinder::ToStart() {
    // A cursor that has no block yet is given the body, as FindAgain has nothing to search without
    // one.
    if (FCursor && !FCursor->RTFData() && FCursor->RTFDataCollection())
        FCursor->SetRTFData(
            FCursor->RTFDataCollection()->Find(wpIsBody, wpraOnAllPages, QString()));
    // A null start makes FindAgain begin at the edge of the block that fits the direction.
    FFindPar = FEndFindPar = nullptr;
    FFindPosInPar = FEndFindPosInPar = 0;
    FBackwards = false;
    _EndPar = nullptr;
    _EndPosInPar = 0;
    FDidFind = false;
}

void TWPTextFinder::ToEnd() {
    ToStart();
    SetFoundPosition(INT_MAX);
    // Set after ToStart, which resets the direction to forward.
    FBackwards = true;
}

void TWPTextFinder::ParagraphLeaving(const TParagraph* par) {
    // Both ends go together even if one of them lies in the subtree, so no half range with a stale
    // pointer remains.
    if (InSubtree(FFindPar, par) || InSubtree(FEndFindPar, par)) {
        FFindPar = FEndFindPar = nullptr;
        FFindPosInPar = FEndFindPosInPar = 0;
        FDidFind = false;
    }
    // The offset can stay, because _EndPosInPar is read just where _EndPar is the paragraph at
    // hand. Without _EndPar the search has no limit.
    if (InSubtree(_EndPar, par)) _EndPar = nullptr;
}

bool TWPTextFinder::SameChar(char16_t a, char16_t b) const {
    if (a == b) return true;
    if (CaseSensitive) return false;
    // Compares single UTF-16 units after a one-to-one upper-casing, so a letter whose capital form
    // takes two letters does not match those two.
    return QChar(a).toUpper() == QChar(b).toUpper();
}

bool TWPTextFinder::Skipped(char16_t c) const {
    return !DontIgnoreObjects && (c == WPObjCharOpening || c == WPObjCharClosing);
}

bool TWPTextFinder::Delimiter(const TParagraph* p, int32_t i) const {
    // The paragraph's edges count as delimiters: a word at offset 0 or ending at CharCount can be
    // a whole word. The range tests come first, so IsWordDelimiter gets valid indexes.
    return i < 0 || i >= p->CharCount || p->IsWordDelimiter(i);
}

bool TWPTextFinder::StopsWildcard(const TParagraph* p, int32_t i) const {
    // The caller guarantees that i lies inside the paragraph; nothing is checked here.
    const char16_t c = p->CharItem[size_t(i)];
    if (EndAtWord && p->IsWordDelimiter(i)) return true;
    if (endChar != 0 && c == endChar) return true;
    return EndAtSpace &&
           (c == u' ' || c == WPObjCharSingle || c == WPObjCharOpening || c == WPObjCharClosing);
}

bool TWPTextFinder::AttributesMatch(const TParagraph* p, int32_t from, int32_t to) const {
    TWPOwnedCharAttrInterface* want = FCharAttr.get();
    // Without wanted attributes any range passes, an empty one too. With them an empty range
    // fails, since there is no character to carry them.
    if (!want || want->CA().IsEmpty()) return true;
    if (from >= to) return false;
    TWPRTFProps* props = p->RTFProps();
    if (!props || !props->Attributes()) return false;
    // Neighbouring characters mostly share their word: read each record once.
    uint32_t lastWord = 0;
    bool haveLast = false, lastOk = false;
    for (int32_t i = from; i < to; ++i) {
        // A character without an entry in CharAttr is treated as attribute index 0. The mask
        // leaves the index alone, so characters that differ just in the other bits share one
        // lookup.
        const uint32_t word =
            size_t(i) < p->CharAttr.size() ? p->CharAttr[size_t(i)] & WPCharAttrIndexBits : 0;
        if (!haveLast || word != lastWord) {
            TWPCharAttr rec;
            props->Attributes()->GetCharAttr(word, rec);
            lastOk = want->ContainedIn(rec);
            lastWord = word;
            haveLast = true;
        }
        if (!lastOk) return false;
    }
    return true;
}

// Pair objects between the characters are stepped over without using up the pattern. With "ab" and
// the text a, opening object, b, a call with i = 0 and k = 0 returns 3. A wildcard character in
// this part of the pattern is compared as an ordinary character.
int32_t TWPTextFinder::MatchLiteral(const TParagraph* p, int32_t i, int32_t k) const {
    const int32_t n = int32_t(FindString.size());
    while (k < n) {
        if (i >= p->CharCount || (_EndPar == p && i >= _EndPosInPar)) return -1;
        const char16_t c = p->CharItem[size_t(i)];
        if (SameChar(c, FindString[k].unicode()))
            ++k;
        else if (!Skipped(c))
            return -1;
        ++i;
    }
    return i;
}

// Skipped objects before the first matched character stay out of the match: for "ab" and the text
// opening object, a, b, an attempt at i = 0 sets start to 1 and returns 3. FindString must not be
// empty; FindAgain deals with that case before calling.
int32_t TWPTextFinder::MatchForward(const TParagraph* p, int32_t i, int32_t& start) const {
    const int32_t n = int32_t(FindString.size());
    start = -1;
    int32_t k = 0;
    for (;;) {
        // Tested before the limit, so a match that ends exactly at _EndPosInPar is still accepted:
        // "abc" at offset 0 with a limit of 3 succeeds.
        if (k == n) break;
        // Characters at or behind the end of the search are not compared.
        if (_EndPar == p && i >= _EndPosInPar) return -1;
        const char16_t pc = FindString[k].unicode();
        if (pc == WildCard) {
            if (start < 0) start = i;
            if (k == n - 1) {
                // The run ends at the first stop character or the paragraph end.
                const int32_t limit =
                    _EndPar == p ? std::min(p->CharCount, _EndPosInPar) : p->CharCount;
                int32_t end = i;
                while (end < limit && !StopsWildcard(p, end))
                    ++end;
                // A wildcard at the end of the pattern needs at least one character: "ab*" does
                // not match a paragraph that ends after "ab".
                if (end <= i) return -1;
                return AttributesMatch(p, start, end) ? end : -1;
            }
            // Inside the pattern the run may be empty, as j begins at i: "a*c" matches "ac" as
            // well as "abbc". The shortest run whose remainder fits wins.
            for (int32_t j = i; j < p->CharCount; ++j) {
                if (_EndPar == p && j >= _EndPosInPar) return -1;
                // The next pattern character is tried before the stop test, so a stop character
                // can itself end the run: "a* b" still matches "axx b" with EndAtSpace set.
                if (SameChar(p->CharItem[size_t(j)], FindString[k + 1].unicode())) {
                    const int32_t end = MatchLiteral(p, j, k + 1);
                    if (end >= 0 && (!WholeWord || Delimiter(p, end)) &&
                        AttributesMatch(p, start, end))
                        return end;
                }
                if (StopsWildcard(p, j)) return -1;
            }
            return -1;
        }
        if (i >= p->CharCount) return -1;
        const char16_t c = p->CharItem[size_t(i)];
        if (SameChar(c, pc)) {
            if (k == 0) {
                if (WholeWord && !Delimiter(p, i - 1)) return -1;
                start = i;
            }
            ++k;
        } else if (!Skipped(c)) {
            return -1;
        }
        ++i;
    }
    // Only a pattern without a wildcard gets here, since the wildcard branch always returns.
    if (WholeWord && (!Delimiter(p, start - 1) || !Delimiter(p, i))) return -1;
    return AttributesMatch(p, start, i) ? i : -1;
}

// e is the index of the last character of the match, and the result is its start: "ab" in "xab"
// with e = 2 gives 1. The caller forms the exclusive end as e + 1.
int32_t TWPTextFinder::MatchBackward(const TParagraph* p, int32_t e) const {
    const int32_t n = int32_t(FindString.size());
    if (WholeWord && !Delimiter(p, e + 1)) return -1;
    int32_t k = n - 1;
    int32_t i = e;
    while (k >= 0) {
        if (i < 0) return -1;
        const char16_t c = p->CharItem[size_t(i)];
        if (SameChar(c, FindString[k].unicode())) {
            // The last pattern character has to stand at e itself; objects are passed over only
            // after it has matched. A match therefore never ends in a skipped object, and the
            // caller tries the smaller values of e anyway.
            --k;
        } else if (k == n - 1 || !Skipped(c)) {
            return -1;
        }
        --i;
    }
    if (WholeWord && !Delimiter(p, i)) return -1;
    return AttributesMatch(p, i + 1, e + 1) ? i + 1 : -1;
}

bool TWPTextFinder::FindAgain() {
    FDidFind = false;
    // A failed search loses its end but keeps its start, so a repeated call looks again from the
    // same place and does not wrap around.
    FEndFindPar = nullptr;
    FEndFindPosInPar = 0;
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    TParagraph* p = FFindPar;
    int32_t pos = FFindPosInPar;
    // A start that is no longer linked in the block is dropped, and the search begins anew from
    // the block's edge.
    if (p && block && !InBlock(block, p)) p = nullptr; // left the block
    if (!p) {
        if (!block || !block->_FFirstPar()) return false;
        if (FBackwards) {
            p = FCursor->LastPar();
            pos = p ? p->CharCount - 1 : 0;
        } else {
            p = block->_FFirstPar();
            pos = 0;
        }
    } else if (FBackwards) {
        // The next match must end before the previous start: after a match from 5 to 8 the first e
        // tried is 4. An empty paragraph gives pos = -1, which the loop below passes over.
        if (--pos < 0) {
            p = WalkBack(p);
            pos = p ? p->CharCount - 1 : 0;
        }
    }
    if (!p) return false;

    auto found = [&](TParagraph* par, int32_t s, int32_t e) {
        FFindPar = FEndFindPar = par;
        FFindPosInPar = s;
        FEndFindPosInPar = e;
        FFoundCharAttr->FNeedReadCA = true;
        return FDidFind = true;
    };
    // An empty pattern succeeds at the current place with an empty range, unless attributes are
    // wanted. The clamp turns the -1 of an empty paragraph into 0.
    if (FindString.isEmpty()) {
        if (!FCharAttr->CA().IsEmpty()) return false;
        const int32_t at = std::clamp(pos, 0, p->CharCount);
        return found(p, at, at);
    }
    if (!FBackwards) {
        for (int32_t from = std::max(pos, 0); p; p = p->Next(), from = 0) {
            for (int32_t i = from; i < p->CharCount; ++i) {
                if (_EndPar == p && i >= _EndPosInPar) return false;
                int32_t start = -1;
                const int32_t end = MatchForward(p, i, start);
                if (end >= 0) return found(p, start, end);
            }
            // Also stops at an end paragraph that is empty or shorter than the limit, where the
            // test inside the loop never fires.
            if (p == _EndPar) return false;
        }
        return false;
    }
    for (int32_t from = pos; p; p = WalkBack(p), from = p ? p->CharCount - 1 : 0) {
        for (int32_t e = std::min(from, p->CharCount - 1); e >= 0; --e) {
            const int32_t s = MatchBackward(p, e);
            if (s >= 0) return found(p, s, std::min(e + 1, p->CharCount));
        }
    }
    return false;
}

// Both ends are set because Next goes on from the end and prev from the start. A null par makes
// the next search begin at the block's edge.
void TWPTextFinder::ContinueAt(TParagraph* par, int32_t posinpar) {
    FFindPar = FEndFindPar = par;
    FFindPosInPar = FEndFindPosInPar = par ? std::clamp(posinpar, 0, par->CharCount) : 0;
    FBackwards = false;
    FDidFind = false;
}

bool TWPTextFinder::Next(const QString& s) {
    if (!s.isEmpty()) FindString = s;
    // Going on from the end keeps matches from overlapping: "aa" in "aaaa" is found at 0 and at 2,
    // not at 1.
    if (FEndFindPar) {
        FFindPar = FEndFindPar;
        FFindPosInPar = FEndFindPosInPar;
    }
    FBackwards = false;
    return FDidFind = FindAgain();
}

bool TWPTextFinder::prev(const QString& s) {
    if (!s.isEmpty()) FindString = s;
    FBackwards = true;
    return FDidFind = FindAgain();
}

bool TWPTextFinder::MoveToFoundPositionStart() {
    return FFindPar && FCursor && FCursor->MoveTo(FFindPar, FFindPosInPar, true);
}

bool TWPTextFinder::MoveToFoundPositionEnd() {
    return FEndFindPar && FCursor && FCursor->MoveTo(FEndFindPar, FEndFindPosInPar, true);
}

bool TWPTextFinder::SelectText() {
    // Takes a range within one paragraph only. An empty range gets no selection, just the caret.
    if (!FCursor || !FFindPar || FFindPar != FEndFindPar) return false;
    FCursor->HideSelection();
    if (FFindPosInPar == FEndFindPosInPar) return FCursor->MoveTo(FFindPar, FFindPosInPar, true);
    FCursor->SelectFromHere(FFindPar, FFindPosInPar);
    return FCursor->SelectToHere(FEndFindPar, FEndFindPosInPar, false, true);
}

int32_t TWPTextFinder::DropMarkerAtFoundPosition(int32_t Offset) {
    if (!FCursor || !FFindPar) return -1;
    // Added in 64 bits, so a large Offset cannot overflow before the clamp to the paragraph.
    const int64_t pos =
        std::clamp<int64_t>(int64_t(FFindPosInPar) + Offset, 0, FFindPar->CharCount);
    return FCursor->DropMarkerAt(FFindPar, int32_t(pos));
}

// Returns -1 without a block, but 0 when there is a block and no found start.
int32_t TWPTextFinder::FoundPosition() const {
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    if (!block) return -1;
    if (!FFindPar) return 0;
    return block->GetPosition(FFindPar, FFindPosInPar);
}

// Moves the start only. Next prefers an existing end, so use set_position to move the place from
// which Next goes on.
void TWPTextFinder::SetFoundPosition(int32_t value) {
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    if (value == 0 || !block) {
        FFindPar = nullptr;
        FFindPosInPar = 0;
        return;
    }
    FFindPar = block->SetPosition(value, FFindPosInPar);
}

TParagraph* TWPTextFinder::FoundParagraph() const {
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    return InBlock(block, FFindPar) ? FFindPar : nullptr;
}

void TWPTextFinder::SetFoundParagraph(TParagraph* par) {
    FFindPar = par;
    FFindPosInPar = 0;
}

// A paragraph end counts as one character. From offset 3 in a paragraph of 10 to offset 2 in the
// next one the length is 10 - 3 + 1 + 2 = 10. If the end does not follow the start, the result is
// 0.
int32_t TWPTextFinder::FoundLength() const {
    if (!FFindPar || !FEndFindPar) return 0;
    if (FFindPar == FEndFindPar) return std::max(FEndFindPosInPar - FFindPosInPar, 0);
    int64_t len = 0;
    int32_t from = FFindPosInPar;
    const TParagraph* p = FFindPar;
    for (; p && p != FEndFindPar; p = p->Next(), from = 0)
        len += int64_t(p->CharCount) - from + 1;
    if (!p) return 0;
    len += FEndFindPosInPar - from;
    return int32_t(std::clamp<int64_t>(len, 0, INT_MAX));
}

QString TWPTextFinder::FoundText() const {
    QString out;
    if (!FFindPar || !FEndFindPar) return out;
    int32_t from = FFindPosInPar;
    for (const TParagraph* p = FFindPar; p; p = p->Next(), from = 0) {
        const int32_t to =
            p == FEndFindPar ? std::min(FEndFindPosInPar, p->CharCount) : p->CharCount;
        // Pair objects are left out here but counted by FoundLength, so the text can be shorter
        // than that length.
        for (int32_t i = std::max(from, 0); i < to; ++i)
            if (!Skipped(p->CharItem[size_t(i)])) out += QChar(p->CharItem[size_t(i)]);
        if (p == FEndFindPar) break;
        out += QChar(13);
    }
    return out;
}

void TWPTextFinder::set_position(int32_t value) {
    SetFoundPosition(value);
    FEndFindPar = FFindPar;
    FEndFindPosInPar = FFindPosInPar;
}

// ---------------------------------------------------------------------
// Replacing

bool TWPTextFinder::ProtectedRange(TParagraph* p, int32_t from, int32_t to) const {
    // One protected character is enough to refuse the range. An empty range is never protected, as
    // the loop has nothing to test.
    TWPRTFEngineBasis* engine = FCursor ? FCursor->RTFEngine() : nullptr;
    if (!engine || engine->ProtectedProp().empty() || engine->NotingIsProtectedCount() > 0)
        return false;
    for (int32_t i = from; i < to; ++i)
        if (engine->IsProtected(p, i, false).contains(wpNoDeleteChar)) return true;
    return false;
}

int32_t TWPTextFinder::ReplaceInParagraph(TParagraph* par, int32_t s, int32_t e,
                                          const QString& text) {
    TWPRTFEngineBasis* engine = FCursor ? FCursor->RTFEngine() : nullptr;
    // The undo copy has to be taken before the first character is deleted.
    if (engine && engine->EditOptions().contains(wpActivateUndo) && par->BlockLink() &&
        par->BlockLink()->DocumentLink())
        par->BlockLink()->DocumentLink()->UndoBufferSaveTo(par, wpuReplaceParText, wputReplace);
    // The replacement takes the attributes of the first replaced character.
    uint32_t word = 0;
    // At the paragraph end there is no character at s, so the one before it lends its attributes;
    // an empty paragraph leaves index 0.
    if (s < par->CharCount && size_t(s) < par->CharAttr.size())
        word = par->CharAttr[size_t(s)];
    else if (s > 0 && size_t(s - 1) < par->CharAttr.size())
        word = par->CharAttr[size_t(s - 1)];
    word &= WPCharAttrIndexBits;
    const int32_t oldCount = par->CharCount;
    int32_t insertAt = s;
    if (DontIgnoreObjects) {
        par->DeleteChars(s, e - s);
    } else {
        // Pair objects stay where they are; the text goes after the last
        // opening one that stayed, so a match that reaches into a field or
        // bookmark leaves its replacement inside it rather than in front.
        int32_t cur = s;
        // k counts the original characters, while cur moves only past those that stay, because a
        // deletion shifts the rest down. For a, opening object, b, c with s = 0 and e = 4, the
        // object is left at 0 and insertAt becomes 1.
        for (int32_t k = s; k < e; ++k) {
            const char16_t c = par->CharItem[size_t(cur)];
            if (c == WPObjCharOpening || c == WPObjCharClosing) {
                if (c == WPObjCharOpening) insertAt = cur + 1;
                ++cur;
            } else {
                par->DeleteChar(cur);
            }
        }
    }
    // Marked here and not left to Insert, which is not called when the replacement is empty.
    par->prop.insert(paprMustInit);
    par->prop.insert(paprMustReformat);
    if (!text.isEmpty()) par->Insert(insertAt, text, word);
    const int32_t delta = par->CharCount - oldCount;
    // The search limit follows the text behind it: replacing 3 characters by 5 moves a limit of 20
    // to 22. It never falls below s, even if it lay inside the removed text.
    if (_EndPar == par && s < _EndPosInPar) _EndPosInPar = std::max(_EndPosInPar + delta, s);
    // The later end of the cursor's selection follows the text behind it.
    if (FCursor && FCursor->block_s_par && FCursor->block_e_par) {
        TParagraph*& lp = FCursor->block_reverse ? FCursor->block_s_par : FCursor->block_e_par;
        int32_t& lpos =
            FCursor->block_reverse ? FCursor->block_s_posinpar : FCursor->block_e_posinpar;
        // An end inside the removed text could land before s; the clamp keeps it at the
        // replacement and inside the paragraph.
        if (lp == par && lpos >= s) lpos = std::clamp(lpos + delta, s, par->CharCount);
    }
    return insertAt;
}

void TWPTextFinder::SetFoundText(const QString& text) {
    // Reset first, so WasProtected tells about the latest call alone.
    FWasProtected = false;
    if (!FFindPar || !FEndFindPar) return;
    TWPRTFDataBlock* block = FCursor ? FCursor->RTFData() : nullptr;
    if (!InBlock(block, FFindPar) || !InBlock(block, FEndFindPar)) return;
    // A match found by the search always lies in one paragraph; ranges set
    // from outside across paragraphs are not replaced here.
    if (FFindPar != FEndFindPar) return;
    TParagraph* par = FFindPar;
    // Ends set from outside may be reversed or past the text, so they are ordered and clamped
    // first.
    const int32_t s = std::clamp(std::min(FFindPosInPar, FEndFindPosInPar), 0, par->CharCount);
    const int32_t e = std::clamp(std::max(FFindPosInPar, FEndFindPosInPar), 0, par->CharCount);
    if (ProtectedRange(par, s, e)) {
        FWasProtected = true;
        return;
    }
    const int32_t at = ReplaceInParagraph(par, s, e, text);
    FFindPosInPar = s;
    // Going forward, the end lies behind the inserted text, so Next does not search it again.
    // Going backward, the range collapses to s, so prev goes on before it. at can be larger than s
    // when an opening object stayed in front of the text.
    FEndFindPosInPar = FBackwards ? s : std::min(at + int32_t(text.size()), par->CharCount);
    FFoundCharAttr->FNeedReadCA = true;
    par->NotifyChanged();
}

TWPTextObj* TWPTextFinder::SetFoundImage(TWPObject* imageobj) {
    if (!FDidFind || !FFindPar || FFindPar != FEndFindPar) return nullptr;
    TParagraph* par = FFindPar;
    const bool backwards = FBackwards;
    // Forward for the moment, so that SetFoundText leaves the end behind the placeholder; backward
    // it would collapse to the start and the placeholder could not be located at end - 1.
    FBackwards = false;
    SetFoundText(QString(QChar(WPObjCharSingle)));
    FBackwards = backwards;
    if (FWasProtected || FEndFindPosInPar < 1) return nullptr;
    const int32_t pos = FEndFindPosInPar - 1;
    // SetFoundText can return without replacing anything, so the placeholder is checked before an
    // object is tied to it.
    if (pos >= par->CharCount || par->CharItem[size_t(pos)] != WPObjCharSingle) return nullptr;
    auto* obj = new TWPTextObj();
    obj->SetObjType(wpobjImage);
    par->SetObjectRef(pos, obj);
    // The paragraph holds the object once it is its parent; otherwise it is still ours and must be
    // deleted.
    if (obj->ParentPar() != par) {
        delete obj;
        return nullptr;
    }
    if (imageobj) {
        obj->SetObjRef(imageobj);
        obj->SetWidth(imageobj->WidthTW());
        obj->SetHeight(imageobj->HeightTW());
    }
    return obj;
}

int32_t TWPTextFinder::ReplaceAll(const QString& Source, const QString& Dest) {
    const bool didFind = FDidFind;
    int32_t count = 0;
    if (!Source.isEmpty()) FindString = Source;
    // An empty pattern would succeed again and again at the same place, and the loop below would
    // not end.
    if (FindString.isEmpty()) return 0;
    while (Next(FindString)) {
        SetFoundText(Dest);
        // A protected match is not counted, but its end stays behind it, so the next search passes
        // it by.
        if (!FWasProtected) ++count;
    }
    // The last Next has failed by now; Found() gets back its earlier answer, while the found range
    // is not restored.
    FDidFind = didFind;
    return count;
}

int32_t TWPTextFinder::ReplaceAllW(const QString& Source, const QString& Dest) {
    const bool didFind = FDidFind;
    int32_t count = 0;
    if (!Source.isEmpty()) FindString = Source;
    if (FindString.isEmpty()) return 0;
    // Starts from the block's beginning and also drops a limit set with SetEnd, so the whole block
    // is covered.
    ToStart();
    while (Next(FindString)) {
        SetFoundText(Dest);
        ++count;
    }
    FDidFind = didFind;
    return count;
}

// ---------------------------------------------------------------------
// The attributes of the found text

} // namespace verbora
