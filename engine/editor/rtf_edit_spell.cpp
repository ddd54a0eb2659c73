// The interface a spell checker drives the editor through (starting and
// stopping checking as you type, walking and replacing words, the marks of
// accepted words) and undo and redo with the display work after them. The
// editor knows no dictionary: the host's OnStartSpellCheck or the
// environment's spell-check handler does the checking.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_environment.h"
#include "engine/model/paragraph.h"

namespace verbora {

namespace {

// Both spell marks: accepted and misspelled.
constexpr uint32_t kSpellMarkBits = WPCharFlagSpellChecked | WPCharFlagMisspelled;

// The mask limits the change to the two spell bits, so any other bits in the marks stay as they
// are.
void ClearMarks(TParagraph* par) {
    par->SpellMarks.Change(0, par->CharCount, kSpellMarkBits, 0);
}

// Every paragraph with text of a block, in reading order.
template <class F> void ForEachTextPar(TWPRTFDataBlock* block, F&& f) {
    // A null block yields no paragraphs, so callers may pass the result of a failed lookup
    // directly.
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->globalnext())
        f(p);
}

// Visits every block of the collection, not just the one being edited.
template <class F> void ForEachTextPar(TWPRTFDataCollectionBase* doc, F&& f) {
    for (int i = 0; i < doc->Count(); ++i)
        ForEachTextPar(doc->Items(i), f);
}

// A delimiter or the paragraph's end.
bool DelimiterAt(const TParagraph* par, int32_t pos) {
    // The range tests come first, so IsWordDelimiter is asked only about existing characters.
    return pos < 0 || pos >= par->CharCount || par->IsWordDelimiter(pos);
}

} // namespace

// Old marks are cleared first, then the handler is called, then paragraphs are flagged for
// checking as you type. The result says whether a handler was there to call, not whether checking
// found anything.
bool TWPCustomRtfEdit::StartSpellCheck(TWPStartSpellcheckMode Mode) {
    TWPRTFDataCollectionBase* doc = FMemo && FMemo->HasData() ? FMemo->RTFData() : nullptr;
    // Refreshing clears the marks like stopping does, but leaves FSpellAsYouGo alone, so the later
    // part can check everything afresh.
    if (doc && (Mode == wpStopSpellAsYouGo || Mode == wpRefreshSpellAsYouGo)) {
        ForEachTextPar(doc, [](TParagraph* p) {
            ClearMarks(p);
            p->prop.erase(paprNeedSpellCheckBeforePaint);
        });
        if (Mode == wpStopSpellAsYouGo) {
            FSpellAsYouGo = false;
            ReformatAll(false, true);
        }
    }
    if (doc && Mode == wpStartSpellCheck) {
        // Checking starts with the whole word the cursor stands in.
        TWPRTFDataCursor* cur = FMemo->Cursor();
        TParagraph* par = cur ? cur->active_paragraph : nullptr;
        if (par) {
            int32_t p = std::min(cur->active_posinpar, par->CharCount);
            // Walks back while the character before is part of a word. In "one two" a cursor at 6
            // moves to 4, and the first Spell_GetNextWord then returns "two" instead of its tail.
            while (p > 0 && !DelimiterAt(par, p - 1))
                --p;
            cur->MoveTo(par, p);
        }
    }
    bool handled = false;
    // The host's own handler takes precedence; the environment's is called only when the host has
    // set none.
    if (OnStartSpellCheck) {
        OnStartSpellCheck(this, Mode);
        handled = true;
    } else if (TVerboraEnviroment* env = GlobalEditorEnvironment();
               env && env->SpellEngine_OnStartSpellcheck) {
        env->SpellEngine_OnStartSpellcheck(this, Mode);
        handled = true;
    }
    // A refresh does nothing more when checking as you type is off, while a start switches it on.
    if (Mode == wpStartSpellAsYouGo || (Mode == wpRefreshSpellAsYouGo && FSpellAsYouGo)) {
        FSpellAsYouGo = true;
        // The handler has run in between, so the document is fetched again instead of using the
        // earlier pointer.
        doc = FMemo && FMemo->HasData() ? FMemo->RTFData() : nullptr;
        TWPRTFDataBlock* body = doc ? FMemo->Body() : nullptr;
        // A body of one paragraph without characters counts as empty and needs neither flags nor a
        // reformat.
        const bool empty = !body || !body->FirstPar() ||
                           (!body->FirstPar()->globalnext() && body->FirstPar()->CharCount == 0);
        if (!empty) {
            // Unless the strategy leaves checking to painting, paragraphs are checked right here.
            // Those with children are flagged but not checked themselves, as their children get
            // their own turn.
            const bool now = FMemo->SpellCheckStrategie() != wpspCheckInPaint;
            ForEachTextPar(doc, [&](TParagraph* p) {
                p->prop.insert(paprNeedSpellCheckBeforePaint);
                if (now && !p->ChildPar()) FMemo->SpellcheckPar(p, true, false);
            });
            ReformatAll(false, true);
        }
    }
    DoUpdateEditState();
    return handled;
}

// Expects the word to be selected, which is how Spell_GetNextWord leaves it.
void TWPCustomRtfEdit::Spell_ReplaceWord(const QString& s) {
    // The word goes first: the selection load keeps a selection it only
    // moves to.
    ClearSelection(false, false);
    SetSelectionAsString(s);
    ChangeApplied();
}

// Selects nothing itself: Spell_GetNextWord has already made the selection, and this only brings
// it into view.
void TWPCustomRtfEdit::Spell_SelectWord() {
    Repaint();
    ShowCursor();
}

void TWPCustomRtfEdit::Spell_SelectWordXY(int32_t& X, int32_t& Y) {
    (void)X, (void)Y;
}

// Selects the next word and leaves the cursor behind it, so repeated calls walk through the text.
// In "a, bc" from position 1 it skips to 3, returns "bc" and ends at 5. A cursor inside a word
// yields only the rest of that word.
QString TWPCustomRtfEdit::Spell_GetNextWord() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return QString();
    int32_t pos = cur->active_posinpar;
    cur->HideSelection();
    // Over delimiters and paragraph ends to the next word's start.
    for (;;) {
        while (pos < par->CharCount && par->IsWordDelimiter(pos))
            ++pos;
        if (pos < par->CharCount) break;
        TParagraph* next = par->globalnext();
        // Paragraphs with children are passed over; globalnext goes on to the paragraphs inside
        // them, where the text is.
        while (next && next->ChildPar())
            next = next->globalnext();
        // The empty result is the sign that the text is finished. The cursor goes to the end of
        // the last paragraph looked at, so another call ends here again.
        if (!next) {
            cur->MoveTo(par, par->CharCount);
            return QString();
        }
        par = next;
        pos = 0;
    }
    const int32_t start = pos;
    QString word;
    while (!DelimiterAt(par, pos)) {
        word.append(QChar(par->CharItem[size_t(pos)]));
        ++pos;
    }
    // The selection is built from the word's start, and the cursor is moved to its end only
    // afterwards, ready for the next call.
    cur->MoveTo(par, start);
    cur->SelectFromHere(par, start);
    cur->SelectToHere(par, pos);
    cur->MoveTo(par, pos);
    return word;
}

void TWPCustomRtfEdit::Spell_FromStart() {
    SetCPPosition(0);
}

// Continues behind the selection: position 10 with length 4 puts the cursor at 14. The range is
// read before HideSelection removes it, and without a selection the cursor stays put.
void TWPCustomRtfEdit::Spell_FromCursorPos() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->IsSelected()) return;
    int32_t pos = 0, len = 0;
    if (!GetSelPosLen(pos, len)) return;
    cur->HideSelection();
    SetCPPosition(pos + len);
}

// ShowCursor comes first because it may scroll, which would change the screen position measured
// below. The result is the top of the selection's start or, without one, of the cursor; 0 also
// stands for failure.
int32_t TWPCustomRtfEdit::Spell_TopPosition() {
    ShowCursor();
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur) return 0;
    if (!GetSelStartEnd(sp, spos, ep, epos)) {
        sp = cur->active_paragraph;
        spos = cur->active_posinpar;
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!sp || !GetTextScreenRect(sp, spos, x, y, w, h, false)) return 0;
    return y;
}

// Covers the active text only, whereas StartSpellCheck clears the marks in all blocks.
void TWPCustomRtfEdit::Spell_RemoveMarkers() {
    TWPRTFDataBlock* block = GetActiveText();
    ForEachTextPar(block, [](TParagraph* p) { ClearMarks(p); });
    Repaint();
}

void TWPCustomRtfEdit::Spell_IgnoreWord(const QString& AWord, bool MarkCorrect) {
    const int32_t n = int32_t(AWord.size());
    // An empty word must not enter the search: it would match everywhere with length 0, and the
    // index might never advance.
    if (n > 0) {
        ForEachTextPar(GetActiveText(), [&](TParagraph* p) {
            const QString text = p->Text();
            int32_t i = 0;
            // Only whole words count, and the comparison is case sensitive. For "the" in "then
            // the", the hit at 0 fails as "n" follows, the search resumes at 1, and the hit at 5
            // is marked from 5 to 8.
            while ((i = int32_t(text.indexOf(AWord, i))) >= 0) {
                const bool before = i == 0 || p->IsWordDelimiter(i - 1);
                if (before && DelimiterAt(p, i + n)) {
                    // Both bits are replaced together, so an accepted word loses its misspelled
                    // mark. With MarkCorrect false the word ends up with neither.
                    p->SpellMarks.Change(i, i + n, kSpellMarkBits,
                                         MarkCorrect ? WPCharFlagSpellChecked : 0);
                    i += n;
                } else {
                    ++i;
                }
            }
        });
    }
    Repaint();
}

// ---------------------------------------------------------------------------
// Undo
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::Undo() {
    if (!FMemo || !FMemo->HasData()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // Redo has something to bring back only when undo recorded it.
    doc->_ActivateRedo = EditOptions().contains(wpActivateRedo);
    // Kept because the undo step may leave the cursor at 0; in that case the old position is set
    // again.
    const int32_t before = CPPosition();
    // The document answers whether the step needs a reformat, not whether
    // there was one: nothing to undo is what ends here.
    if (!doc->CanUndo()) return false;
    doc->Undo();
    if (CPPosition() == 0) SetCPPosition(before);
    CheckHasBody();
    FinishUndoStep();
    return true;
}

// Unlike Undo, this neither puts an old cursor position back nor checks for a body.
bool TWPCustomRtfEdit::Redo() {
    if (!FMemo || !FMemo->HasData()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    if (!doc->CanRedo()) return false;
    doc->Redo();
    FinishUndoStep();
    return true;
}

// Shared end of Undo and Redo. The character attributes at the cursor are read again first, so the
// updates after it show the restored text, and the full reformat is requested last.
void TWPCustomRtfEdit::FinishUndoStep() {
    if (TWPRTFDataCursor* cur = FMemo->Cursor()) cur->GetCharAttr(tsIgnore);
    DoUpdateParAttr();
    DoUpdateCharAttr();
    ChangeApplied();
    StartUpdate(WPUPD_UndoState, 0);
    // The caret update is left out while the editor is locked.
    if (FLocked <= 0) StartUpdate(WPUPD_Caret, 0);
    DoChangeCursorPos();
    StartUpdate(WPUPD_FullReformat, 0);
}

bool TWPCustomRtfEdit::CanUndo() {
    return FMemo && FMemo->HasData() && FMemo->RTFData()->CanUndo();
}

bool TWPCustomRtfEdit::CanRedo() {
    return FMemo && FMemo->HasData() && FMemo->RTFData()->CanRedo();
}

void TWPCustomRtfEdit::UndoClear() {
    if (FMemo && FMemo->HasData()) FMemo->RTFData()->UndoClear();
}

void TWPCustomRtfEdit::NewUndolevel() {
    if (FMemo && FMemo->HasData()) FMemo->RTFData()->NewUndolevel();
}

// A null style is ignored, as is a call before the editor has data.
void TWPCustomRtfEdit::UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind) {
    if (FMemo && FMemo->HasData() && aStyle) FMemo->RTFData()->UndoBufferSaveTo(aStyle, Typ, Kind);
}

} // namespace verbora
