// Spell-check marking of a paragraph: the engine knows no dictionary; it
// hands words to the spell checker's handlers and keeps the answers in the
// paragraph's spell marks (spell_marks.h).
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace verbora {

bool TWPRTFEngineEdit::SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify) {
    if (!OnSpellCheckWord && !_3RDPartyOnSpellCheckWord) return false;
    if (!Par || Par->CharCount <= 0) return false;
    int32_t parFlags = 0;
    if (Par->AGet(WPAT_ParFlags, parFlags) && (parFlags & kParFlagNoSpellCheck)) return false;

    Par->prop.erase(paprNeedSpellCheckBeforePaint);
    Par->NeedAttr();
    TWPSpellHyphenPositions hyphen{};
    int32_t depth = 0;
    bool unmatched = false;
    const bool ignored = Par->HasObjects(false, FSpellIgnoredForObj);
    auto ignoredObjectAt = [&](int32_t pos) -> TWPTextObj* {
        if (!ignored || !Par->IsCharObject(pos)) return nullptr;
        TWPTextObj* obj = Par->GetObjectRef(pos);
        return obj && FSpellIgnoredForObj.contains(obj->ObjType()) ? obj : nullptr;
    };
    // Neighbouring characters mostly share one attribute record: whether it
    // hides its text is asked once per record, not for every character.
    uint32_t hiddenRecord = UINT32_MAX;
    bool hiddenRecordHides = false;
    auto hidden = [&](int32_t pos) {
        if (pos < 0 || pos >= int32_t(Par->CharAttr.size()))
            return Par->IsCharStyle(pos, WPSTY_HIDDEN);
        const uint32_t record = std::as_const(Par->CharAttr)[size_t(pos)] & WPCharAttrIndexBits;
        if (record != hiddenRecord) {
            hiddenRecord = record;
            hiddenRecordHides = Par->IsCharStyle(pos, WPSTY_HIDDEN);
        }
        return hiddenRecordHides;
    };

    // The word at the cursor of the paragraph typed last is still being typed.
    TWPRTFDataCursor* cursor = HasData() ? RTFData()->Cursor() : nullptr;
    int32_t typingAt = -1;
    if (Par == FLastTypedPar && cursor && cursor->active_paragraph == Par) {
        typingAt = cursor->active_posinpar;
        FHasSkippedSpellchecks = false;
    }
    void* sender = GetHostControl();
    bool replaced = false;
    QString original, word;
    TWPSpellMarks& marks = Par->SpellMarks;
    // Every character of [from, to) is marked checked.
    auto allChecked = [&marks](int32_t from, int32_t to) {
        for (int32_t p = from, until = 0; p < to; p = until)
            if (!(marks.At(p, until) & WPCharFlagSpellChecked)) return false;
        return true;
    };
    // The delimiters after a checked word take the marks of a correct word
    // when the next word is checked too: no one reads them there, and a
    // paragraph checked as a whole is then one run of marks from its
    // start, broken only by its misspelt words.
    auto onlyDelimiters = [Par](int32_t from, int32_t to) {
        for (int32_t p = from; p < to; ++p)
            if (!Par->IsWordDelimiter(p)) return false;
        return true;
    };
    int32_t f = 0;
    int32_t checkedEnd = 0; // the end of the word before when it is checked, else -1
    while (f < Par->CharCount) {
        // To the start of the next word.
        while (f < Par->CharCount) {
            if ((!ignored || unmatched) && depth == 0) {
                if (!Par->IsWordDelimiter(f) && !hidden(f)) break;
            } else {
                if (!Par->IsWordDelimiter(f)) break;
                if (TWPTextObj* obj = ignoredObjectAt(f)) {
                    if (obj->IsOpening())
                        ++depth;
                    else if (obj->IsClosing()) {
                        if (depth == 0)
                            unmatched = true;
                        else
                            --depth;
                    }
                }
            }
            ++f;
        }
        if (f >= Par->CharCount) break;
        const int32_t start = f;
        const int32_t gapFrom =
            checkedEnd >= 0 && onlyDelimiters(checkedEnd, start) ? checkedEnd : start;
        while (f < Par->CharCount && !Par->IsWordDelimiter(f) && !hidden(f))
            ++f;
        const int32_t len = f - start;
        const bool wasChecked = depth == 0 && allChecked(start, f);
        checkedEnd = wasChecked ? f : -1;
        bool check = unmatched || (depth == 0 && !wasChecked);
        if (check && !CheckAll && typingAt >= 0 && f == typingAt) {
            const bool marked = (marks.At(start) & WPCharFlagMisspelled) ||
                                (len >= 2 && (marks.At(f - 2) & WPCharFlagMisspelled));
            if (!marked && len >= 2) {
                check = false;
                FHasSkippedSpellchecks = true;
            }
        }
        if (!check) {
            if (depth > 0) marks.Change(start, f, WPCharFlagMisspelled, 0);
            continue;
        }
        // The word's characters as they stand (GetSubText without leaving
        // out object codes), written over the last word's: a handler that
        // keeps the word (a cache of answers) makes the next one take a
        // buffer of its own, else one buffer serves the paragraph.
        original.resize(len);
        Par->CharItem.CopyTo(size_t(start), size_t(len),
                             reinterpret_cast<char16_t*>(original.data()));
        word.resize(len);
        std::copy(original.cbegin(), original.cend(), word.data());
        TSpellCheckResult result;
        if (OnSpellCheckWord) OnSpellCheckWord(sender, word, result, hyphen, Par, start);
        if (_3RDPartyOnSpellCheckWord)
            _3RDPartyOnSpellCheckWord(sender, word, result, hyphen, Par, start);
        int32_t end = f;
        if (!DontModify && result.contains(spReplaceWord) && word != original) {
            Par->Replace(start, len, word);
            Par->NeedAttr();
            const int32_t diff = int32_t(word.size()) - len;
            if (cursor && cursor->active_paragraph == Par && cursor->active_posinpar > start)
                cursor->active_posinpar = std::max(0, cursor->active_posinpar + diff);
            end = start + int32_t(word.size());
            f = end;
            replaced = true;
        }
        if (!result.contains(spIgnored)) {
            end = std::min(end, Par->CharCount);
            if (result.contains(spMisSpelled)) {
                marks.Change(gapFrom, start, WPCharFlagMisspelled, WPCharFlagSpellChecked);
                marks.Change(start, end, 0, WPCharFlagSpellChecked | WPCharFlagMisspelled);
            } else {
                marks.Change(gapFrom, end, WPCharFlagMisspelled, WPCharFlagSpellChecked);
            }
            checkedEnd = end;
            if (result.contains(spHyphenate)) {
                // Written only where it changes: a read keeps the words of
                // a paragraph in their compact form.
                const auto listEnd = std::find(hyphen.begin(), hyphen.end(), uint8_t(0));
                for (int32_t i = start; i < end && size_t(i) < Par->CharAttr.size(); ++i) {
                    const int32_t n = i - start + 1;
                    const bool point =
                        n <= 255 && std::find(hyphen.begin(), listEnd, uint8_t(n)) != listEnd;
                    const uint32_t w = std::as_const(Par->CharAttr)[size_t(i)];
                    const uint32_t now =
                        point ? w | WPCharFlagHyphenPoint : w & ~WPCharFlagHyphenPoint;
                    if (now != w) Par->CharAttr.Set(size_t(i), now);
                }
                hyphen.fill(0);
            }
        }
    }
    return replaced;
}

void TWPRTFEngineEdit::CompleteSpellCheck() {
    FLastTypedPar = nullptr;
    TWPRTFDataCursor* cursor = HasData() ? RTFData()->Cursor() : nullptr;
    // The word typed last was left unchecked while it was being typed.
    if (FHasSkippedSpellchecks && cursor && cursor->active_paragraph)
        SpellcheckPar(cursor->active_paragraph, true, false);
    FHasSkippedSpellchecks = false;
}

} // namespace verbora
