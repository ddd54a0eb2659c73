// Find and replace through the editor, driving the document's text
// finder: the next or previous occurrence selected, the last search
// repeated, and one or every occurrence replaced, optionally turned into a
// hyperlink, merge field or bookmark, given a paragraph style or the stored
// character attributes. Outcomes are told through OnSearchReplaceMessage,
// else through the message route.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_finder.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_messages.h"
#include "platform/widgets/message_box.h"

namespace verbora {

namespace {

// Selects part of one paragraph, the caret at its end.
void SelectInPar(TWPRTFDataCursor* cur, TParagraph* par, int32_t s, int32_t e) {
    cur->HideSelection();
    cur->SelectFromHere(par, s);
    cur->SelectToHere(par, e, false, true);
}

} // namespace

// ---------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::FindTextMethod(const QString& FindText, TWPFindTextMethodOptions Options,
                                      QChar WildCard, QWidget* ShowMessageBox) {
    FFindTextMethod_FindText = FindText;
    FFindTextMethod_FindOptions = Options;
    FFindTextMethod_WildCard = WildCard;
    FFindTextMethod_ShowMessageBox = ShowMessageBox;
    TWPRTFDataCursor* cur = TextCursor();
    TWPTextFinder* finder = cur ? cur->Finder() : nullptr;
    if (!finder || !CheckHasBody()) return false;
    finder->WildCard = WildCard.unicode();
    finder->WholeWord = Options.contains(wpedFindWholeWord);
    finder->CaseSensitive = Options.contains(wpedFindMatchCase);
    finder->SetEnd(nullptr, 0);
    const bool backwards = Options.contains(wpedFindBackwards);
    if (Options.contains(wpedFindFromStart)) {
        finder->ToStart();
    } else if (!cur->IsSelected()) {
        finder->ContinueAt(cur->active_paragraph, cur->active_posinpar);
    } else {
        int32_t pos = 0;
        TParagraph* par = backwards ? cur->GetBlockStart(pos) : cur->GetBlockEnd(pos);
        finder->ContinueAt(par, pos);
    }
    finder->EndAtWord = false;
    finder->EndAtSpace = false;
    const QString message = GetEngineMessage(meTextNotFound);
    bool result = false;
    bool restarted = false;
    for (;;) {
        const bool found = backwards ? finder->prev(FindText) : finder->Next(FindText);
        if (found && finder->FoundParagraph()) {
            TParagraph* par = finder->FoundParagraph();
            const int32_t s = finder->FoundPosInPar();
            const int32_t e = finder->FoundEndPosInPar();
            HideSelection();
            SelectInPar(cur, par, s, e);
            cur->active_paragraph = par;
            cur->active_posinpar = backwards ? e : s;
            ShowCursor();
            result = true;
            break;
        }
        if (OnSearchReplaceMessage) {
            bool again = false;
            OnSearchReplaceMessage(this, message, 0, again);
            // One new start per call: a search from the start that finds
            // nothing finds nothing the next time either.
            if (!again || restarted) break;
            restarted = true;
            if (backwards)
                finder->ToEnd();
            else
                finder->ToStart();
            continue;
        }
        kesto::platform::ShowPlainMessage(message);
        break;
    }
    IgnoreMouse();
    return result;
}

bool TWPCustomRtfEdit::FindNext() {
    return FindTextMethod(FFindTextMethod_FindText, FFindTextMethod_FindOptions,
                          FFindTextMethod_WildCard, FFindTextMethod_ShowMessageBox);
}

// ---------------------------------------------------------------------------
// Replace
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::ReplaceOneOccurrence(TWPTextFinder* finder, const QString& ReplaceText,
                                               TWPReplaceTextMethodOptions Options,
                                               const QString& StyleName, int32_t& L,
                                               bool& needReformat, int32_t& replacedLen) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* par = finder->FoundParagraph();
    const int32_t s = finder->FoundPosInPar();
    const int32_t F = finder->FoundEndPosInPar() - s;
    const QString found = finder->FoundText();
    int32_t e = s + F;
    int32_t N = F;
    if (!Options.contains(wpedDontReplaceText)) {
        // Pair objects inside the occurrence stay; the replacement takes
        // the attributes of its first character.
        const int32_t before = par->CharCount;
        // Recorded here: the finder records only for a cursor bound to an
        // engine, and the editor's document cursor is not.
        if (EditOptions().contains(wpActivateUndo) && FMemo->HasData())
            FMemo->RTFData()->UndoBufferSaveTo(par, wpuReplaceParText, wputReplace);
        finder->SetFoundText(ReplaceText);
        if (finder->WasProtected()) return -1;
        e = finder->FoundEndPosInPar();
        N = F + par->CharCount - before;
        L += N - F;
    }
    const bool converting =
        Options.contains(wpedConvertToLink) || Options.contains(wpedConvertToField) ||
        Options.contains(wpedConvertToBookmark) || Options.contains(wpedSetParStyle) ||
        Options.contains(wpedPasteAttributes);
    if (!Options.contains(wpedReplaceAll) || converting)
        SelectInPar(cur, par, s, e);
    else
        needReformat = true;
    FReplaceDialog_last_was_search = true;
    replacedLen = N;
    auto wrap = [&](TWPReplaceTextMethodOption option, TWPTextObjType type) {
        if (!Options.contains(option) || OpenCodesAtCP(nullptr, TWPTextObjTypes{type})) return;
        InputCode(type, QString(), found, TWPInputCodeOptions{wpinpWrapSelectedText});
        N += 2;
        L += 2;
        e += 2;
    };
    wrap(wpedConvertToLink, wpobjHyperlink);
    wrap(wpedConvertToField, wpobjMergeField);
    wrap(wpedConvertToBookmark, wpobjBookmark);
    if (Options.contains(wpedSetParStyle)) SetActiveStyleName(StyleName);
    if (Options.contains(wpedPasteAttributes)) PasteAttr(QString());
    // The search goes on behind the replacement and its objects.
    finder->ContinueAt(par, e);
    return N;
}

int32_t TWPCustomRtfEdit::ReplaceTextMethod(const QString& FindText, const QString& ReplaceText,
                                            TWPReplaceTextMethodOptions Options, QChar WildCard,
                                            const QString& StyleName, QWidget* ShowMessageBox) {
    TWPRTFDataCursor* cur = TextCursor();
    TWPTextFinder* finder = cur ? cur->Finder() : nullptr;
    if (!finder || !CheckHasBody() || FindText.isEmpty()) return 0;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPRTFDataBlock* block = cur->RTFData();
    finder->WildCard = WildCard.unicode();
    finder->WholeWord = Options.contains(wpedWholeWord);
    finder->CaseSensitive = Options.contains(wpedMatchCase);
    finder->SetEnd(nullptr, 0);
    finder->ContinueAt(cur->active_paragraph, cur->active_posinpar);
    int32_t count = 0;
    bool restricted = false;
    int32_t S = 0, L = 0;
    TParagraph* endPar = nullptr;
    int32_t endPos = 0;
    const bool undo = EditOptions().contains(wpActivateUndo);
    if (undo) {
        doc->UndoBufferSaveTo(cur->active_paragraph, wpuStoreCursorPos, wputInput);
        doc->StartUndolevel();
    }
    // The last replaced text, turned into a position once at the end.
    TParagraph* lastPar = nullptr;
    int32_t lastPos = 0, lastLen = 0;

    if (Changing()) {
        if (Options.contains(wpedFromStart)) {
            finder->ToStart();
        } else if (cur->IsSelected()) {
            S = SelStart();
            L = SelLength();
            int32_t spos = 0, epos = 0;
            TParagraph* spar = cur->GetBlockStart(spos);
            TParagraph* epar = cur->GetBlockEnd(epos);
            if (FReplaceDialog_last_was_search && S == FReplaceDialog_last_sel_start &&
                L == FReplaceDialog_last_sel_length) {
                // The selection is the text replaced last: on behind it,
                // where an occurrence may start at once.
                FReplaceDialog_last_was_search = false;
                HideSelection();
                finder->ContinueAt(epar, epos);
            } else {
                FReplaceDialog_last_was_search = false;
                finder->ContinueAt(spar, spos);
                restricted = true;
                endPar = epar;
                endPos = epos;
                finder->SetEnd(endPar, endPos);
            }
        }
        bool needReformat = false;
        bool restarted = false;
        for (;;) {
            bool found = finder->Next(FindText);
            while (found && finder->FoundParagraph() && !FMemo->ProtectedProp().empty() &&
                   FMemo->IsProtected(finder->FoundParagraph(), finder->FoundPosInPar(), false)
                       .contains(wpNoDeleteChar))
                found = finder->Next(FindText);
            if (found && finder->FoundParagraph()) {
                TParagraph* par = finder->FoundParagraph();
                const int32_t before = par->CharCount;
                const int32_t s = finder->FoundPosInPar();
                int32_t replacedLen = 0;
                const int32_t N = ReplaceOneOccurrence(finder, ReplaceText, Options, StyleName, L,
                                                       needReformat, replacedLen);
                if (N < 0) continue; // protected: passed over, not counted
                lastPar = par;
                lastPos = s;
                lastLen = replacedLen;
                if (restricted && par == endPar) {
                    endPos += par->CharCount - before;
                    finder->SetEnd(endPar, endPos);
                }
                ++count;
                if (!Options.contains(wpedReplaceAll)) break;
                continue;
            }
            if (needReformat) {
                DelayedReformat();
                needReformat = false;
            }
            const QString message =
                count == 0 ? GetEngineMessage(meTextNotFound)
                           : WPFormatOneInteger(GetEngineMessage(meTextFoundAndReplaced), count);
            if (OnSearchReplaceMessage) {
                bool again = false;
                OnSearchReplaceMessage(this, message, count, again);
                // One new start per call, so that a replacement holding the
                // searched text cannot make it run for ever.
                if (!again || restarted) break;
                restarted = true;
                finder->ToStart();
                finder->SetEnd(nullptr, 0);
                restricted = false;
                continue;
            }
            if (ShowMessageBox) kesto::platform::ShowPlainMessage(message);
            break;
        }
    }
    finder->SetEnd(nullptr, 0);
    if (lastPar && block) {
        FReplaceDialog_last_sel_start = block->GetPosition(lastPar, lastPos);
        FReplaceDialog_last_sel_length = lastLen;
    }
    // The searched range is selected again, unless a single replacement
    // selected its new text for the next call to go on behind.
    if (restricted && (Options.contains(wpedReplaceAll) || count == 0)) SetSelPosLen(S, L, false);
    if (undo) doc->EndUndolevel();
    if (count > 0) DelayedReformat();
    return count;
}

} // namespace verbora
