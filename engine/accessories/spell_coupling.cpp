/*
 * Connects the rich text editor to a spell engine and a thesaurus. For a dialog check or lookup,
 * the parser presents the text paragraphs as one run of absolute positions and carries out the
 * engine's replacements and ignores. For live checking, one component keeps an instance per
 * editor; the instance takes over three editor events, answers them with the engine's help and
 * then calls the handler that was there before. Settings reach the instances through
 * UpdateInstances, while the marks themselves lie in the paragraphs. A global component, made at
 * start-up, is registered with the editor environment and gets its start requests through
 * DoSpellCheck.
 */
#include "engine/accessories/spell_coupling.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace verbora {

using namespace kesto::platform;

namespace {

// Both are bits in a paragraph's SpellMarks. Code here that sets the ignored mark clears the
// misspelt one in the same call, so a word does not carry both. SpellCheckWord writes neither bit;
// it answers through its result set.
constexpr uint32_t kIgnoredMark = WPCharFlagSpellChecked;
constexpr uint32_t kMisspeltMark = WPCharFlagMisspelled;
// The state values of IgnoreWord.
constexpr int kIgnoreOnce = 10;

// Every text paragraph (no table, row or cell container) from the first.
template <class F> void ForEachTextPar(TWPCustomRtfEdit* edit, F&& f) {
    // The successor is read after f(p) returns, so f may change marks or layout but must not take
    // the paragraph out of the chain. A null edit gives an empty walk.
    for (TParagraph* p = edit ? edit->FirstPar() : nullptr; p; p = p->globalnext())
        if (!p->ChildPar()) f(p);
}

// Both ends of the paragraph count as delimiters, so a word that starts at 0 or ends at CharCount
// is a whole word. The range tests come first and keep IsWordDelimiter from an index outside the
// text.
bool WordDelimiterAt(const TParagraph* p, int32_t pos) {
    return pos < 0 || pos >= p->CharCount || p->IsWordDelimiter(pos);
}

// Both marks are cleared whatever was there; with `ignored` false the word therefore ends up with
// no mark.
void SetMarks(TParagraph* p, int32_t from, int32_t to, bool ignored) {
    p->SpellMarks.Change(from, std::min(to, p->CharCount), kMisspeltMark | kIgnoredMark,
                         ignored ? kIgnoredMark : 0);
}

// The marks of a word: `clear` goes, `set` comes.
void ChangeMarks(TParagraph* p, int32_t from, int32_t to, uint32_t clear, uint32_t set) {
    // `to` is the index behind the last character: 0 and CharCount cover a whole paragraph. It is
    // cut to CharCount so that a range taken from older text cannot reach past the end.
    p->SpellMarks.Change(from, std::min(to, p->CharCount), clear, set);
}

// Owns the global component between VerboraSpellCouplingStartup and VerboraSpellCouplingShutdown;
// null outside that span.
std::unique_ptr<TWPTAddict> g_coupling;

} // namespace

// ---------------------------------------------------------------------------
// The parser
// ---------------------------------------------------------------------------

TVerboraControlParser::TVerboraControlParser(TWPCustomRtfEdit* edit) {
    if (edit) Initialize(edit);
}

// Starts at the editor's cursor and drops any end limit. A widget of another class leaves FEdit
// null, and Sync then fails for every call that relies on it.
void TVerboraControlParser::Initialize(QWidget* EditControl) {
    FEdit = dynamic_cast<TWPCustomRtfEdit*>(EditControl);
    FUsingEnd = false;
    FEnd = 0;
    FPos = FEdit ? std::max(0, FEdit->CPPosition()) : 0;
    FPar = nullptr;
    Sync();
}

// A null paragraph, or one without the flags attribute, counts as one to check.
bool TVerboraControlParser::SkipsSpelling(const TParagraph* par) {
    int32_t flags = 0;
    return par && const_cast<TParagraph*>(par)->AGet(WPAT_ParFlags, flags) &&
           (flags & kParFlagNoSpellCheck);
}

// Containers are passed over because they take up no positions in the parser's count; Sync leaves
// them out in the same way.
TParagraph* TVerboraControlParser::NextTextPar(TParagraph* par) const {
    TParagraph* p = par ? par->globalnext() : nullptr;
    while (p && p->ChildPar())
        p = p->globalnext();
    return p;
}

// Returns null for the first text paragraph. Each call costs a walk from the start of the text, so
// going backwards over many paragraphs is slow in a long document.
TParagraph* TVerboraControlParser::PrevTextPar(TParagraph* par) const {
    if (!FEdit || !par) return nullptr;
    // Paragraphs know their successor only: walk from the first.
    TParagraph* last = nullptr;
    for (TParagraph* p = FEdit->FirstPar(); p && p != par; p = p->globalnext())
        if (!p->ChildPar()) last = p;
    return last;
}

// Turns FPos into a paragraph and an index, once: while FPar is set the lookup is skipped, so code
// that moves must keep FPos, FPar and FPosInPar in step or set FPar to null. With paragraphs of 5
// and 3 characters, position 7 leaves a rest of 7 - 6 = 1 and so means index 1 of the second one.
bool TVerboraControlParser::Sync() {
    if (!FEdit) return false;
    if (FPar) return true;
    // The place of the absolute position: CharCount + 1 per paragraph.
    int rest = FPos;
    TParagraph* last = nullptr;
    for (TParagraph* p = FEdit->FirstPar(); p; p = p->globalnext()) {
        if (p->ChildPar()) continue;
        last = p;
        // The comparison includes CharCount: the place behind the last character belongs to this
        // paragraph, and only the next position is index 0 of the following one.
        if (rest <= p->CharCount) {
            FPar = p;
            FPosInPar = rest;
            return true;
        }
        rest -= p->CharCount + 1;
    }
    if (!last) return false;
    FPar = last;
    FPosInPar = last->CharCount;
    FPos -= rest;
    return true;
}

// Does not call Sync, so a parser that has not found its place answers false. So does the
// paragraph end, where there is no character to ask about.
bool TVerboraControlParser::AtHiddenChar() const {
    return FEdit && FPar && FPosInPar < FPar->CharCount &&
           FPar->IsCharStyle(FPosInPar, WPSTY_HIDDEN);
}

// 0 means there is no text at all. 13 stands for the paragraph end, which has a position but no
// entry in CharItem. Hidden characters read as spaces, so a word never runs on into hidden text.
char16_t TVerboraControlParser::GetChar() {
    if (!Sync()) return 0;
    if (FPosInPar < 0) FPosInPar = 0;
    if (FPosInPar >= FPar->CharCount) return 13;
    if (AtHiddenChar()) return u' ';
    return FPar->CharItem[size_t(FPosInPar)];
}

QString TVerboraControlParser::GetLine() {
    if (!Sync()) return {};
    return FPar->Text();
}

// Goes one position forward and returns false at the end of the text or beyond the limit. The
// limit itself still counts: with FEnd 12, the step to 12 returns true and the step to 13 returns
// false, although the parser then already stands on 13.
bool TVerboraControlParser::MoveNext() {
    if (!Sync()) return false;
    if (FEdit) {
        // A word selected by SelectWord would otherwise stay highlighted while the walk goes on.
        if (TWPRTFDataCursor* cur = FEdit->TextCursor(); cur && cur->IsSelected())
            cur->HideSelection();
    }
    for (;;) {
        if (FPosInPar < FPar->CharCount) {
            ++FPosInPar;
            ++FPos;
        } else {
            // Crossing into the next paragraph costs one position, the same one Sync counts for a
            // paragraph end.
            TParagraph* next = NextTextPar(FPar);
            if (!next) return false;
            FPar = next;
            FPosInPar = 0;
            ++FPos;
        }
        // A paragraph that is not to be checked is stepped over whole.
        if (!SkipsSpelling(FPar)) break;
        TParagraph* next = NextTextPar(FPar);
        if (!next) {
            // The last paragraph is one not to check: the parser rests at its end, where further
            // calls find no successor and return false again.
            FPos += FPar->CharCount - FPosInPar;
            FPosInPar = FPar->CharCount;
            return false;
        }
        // Standing at the end makes the next turn of the loop cross over. An excluded paragraph of
        // 4 characters entered at position 6 takes FPos to 10, and the crossing takes it to 11,
        // the start of the next one.
        FPos += FPar->CharCount - FPosInPar;
        FPosInPar = FPar->CharCount;
    }
    return !(FUsingEnd && FPos > FEnd);
}

// From index 0 it lands on the end of the previous text paragraph, where GetChar gives 13. The end
// limit plays no part in this direction.
bool TVerboraControlParser::MovePrevious() {
    if (!Sync()) return false;
    if (FPosInPar > 0) {
        --FPosInPar;
        --FPos;
        return true;
    }
    TParagraph* prev = PrevTextPar(FPar);
    if (!prev) return false;
    FPar = prev;
    FPosInPar = prev->CharCount;
    --FPos;
    return true;
}

// With ptEnd only the limit is set and the parser stays where it is; the limit then holds until
// Initialize. The other position types move the parser.
void TVerboraControlParser::SetPosition(int XPos, int YPos, TPositionType PosType) {
    (void)YPos;
    if (PosType == ptEnd) {
        FEnd = XPos;
        FUsingEnd = true;
        return;
    }
    FPos = std::max(0, XPos);
    // Without this Sync would keep the old paragraph and index beside the new FPos.
    FPar = nullptr;
    Sync();
    // The first paragraph may be one not to check.
    if (FPar && SkipsSpelling(FPar) && FPosInPar == 0) {
        // Jumping to the end leaves the crossing to MoveNext, which also passes any excluded
        // paragraphs that follow directly. This is done from index 0 only; a position further
        // inside such a paragraph is kept.
        FPosInPar = FPar->CharCount;
        FPos += FPar->CharCount;
        MoveNext();
    }
}

// One number describes a place in the text, so YPos stays 0 and SetPosition ignores it.
void TVerboraControlParser::GetPosition(int& XPos, int& YPos) {
    XPos = FPos;
    YPos = 0;
}

void TVerboraControlParser::GetCursorPosition(int& XPos, int& YPos) {
    XPos = FPos;
    YPos = 0;
}

// Expects the parser directly behind the word and leaves it at the word's start, which ReplaceWord
// and IgnoreWord count on. At index 8 and position 20, a Length of 5 selects 3 to 8 and moves the
// parser to index 3, position 15.
void TVerboraControlParser::SelectWord(int Length) {
    if (!Sync() || Length <= 0) return;
    TWPRTFDataCursor* cur = FEdit->TextCursor();
    if (!cur) return;
    const int32_t end = FPosInPar;
    // A Length greater than the index is cut at the paragraph start; the subtraction from FPos
    // below uses the cut length for the same reason.
    const int32_t start = std::max(0, end - Length);
    cur->HideSelection();
    cur->MoveTo(FPar, start);
    cur->SelectFromHere(FPar, start);
    cur->SelectToHere(FPar, end);
    FPos -= end - start;
    FPosInPar = start;
    FEdit->ShowCursor();
    FEdit->Invalidate();
}

// Works on the editor's selection, not on the parser's own place. Without a selection, or with one
// across paragraphs, neither the text nor the position changes.
void TVerboraControlParser::ReplaceWord(const QString& Replacement, int State) {
    (void)State;
    if (!Sync()) return;
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FEdit->GetSelStartEnd(sp, spos, ep, epos) || sp != ep || epos < spos) return;
    const int32_t oldLen = epos - spos;
    // The old word's marks go first; while an undo runs only the misspelt one.
    ChangeMarks(sp, spos, epos, kMisspeltMark, FPerformingUndo ? 0 : kIgnoredMark);
    // The limit moves with the text behind the word. Replacing 3 characters by 5 gives a diff of
    // 2, so a limit of 40 becomes 42 and still marks the same place.
    const int diff = int(Replacement.size()) - oldLen;
    // An open walk has the largest position as its limit: a longer word must
    // not carry it past the end of the number range, where it would turn
    // into a limit before the position and end the check at once.
    if (FUsingEnd) FEnd = int(std::clamp<int64_t>(int64_t(FEnd) + diff, 0, INT_MAX));
    // A word never leaves its paragraph: the paragraph's text is kept for
    // undo and the word replaced in place, one undo step.
    TWPRTFDataCollectionBase* doc = FEdit->GetRTData();
    if (doc && FEdit->EditOptions().contains(wpActivateUndo)) {
        // Has to come before sp->Replace, since the saved text is the one an undo brings back.
        doc->NewUndolevel();
        doc->UndoBufferSaveTo(sp, wpuReplaceParText, wputReplace);
    }
    TWPRTFDataCursor* cur = FEdit->TextCursor();
    // The selection was read above and must go before the text changes; its end would no longer
    // fit a word of another length.
    if (cur) cur->HideSelection();
    sp->Replace(spos, oldLen, Replacement);
    sp->NeedAttr();
    sp->prop.insert(paprMustInit);
    FPar = sp;
    FPosInPar = spos + int32_t(Replacement.size());
    // oldLen + diff is the new length. FPos was at the word's start, so 3 characters at position
    // 10 replaced by 5 leave the parser at 15, directly behind the new word.
    FPos += oldLen + diff;
    if (cur) cur->MoveTo(sp, FPosInPar);
    if (doc) doc->NeedReformat(true);
    FEdit->SetModified(true);
    FEdit->ReformatAll(false, true);
}

// Like ReplaceWord this needs a selection inside one paragraph. The state kIgnoreOnce marks just
// the selected word, any other state every whole-word occurrence in the text. While an undo runs
// the marks are cleared instead of set.
void TVerboraControlParser::IgnoreWord(int State) {
    if (!Sync()) return;
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FEdit->GetSelStartEnd(sp, spos, ep, epos) || sp != ep) return;
    if (State == kIgnoreOnce) {
        ChangeMarks(sp, spos, epos, kMisspeltMark, FPerformingUndo ? 0 : kIgnoredMark);
    } else {
        MarkWordInText(FEdit, sp->GetSubText(spos, epos - spos, false), !FPerformingUndo);
    }
    // FPosInPar still holds the old index here, so FPos has to be moved before the index is set to
    // the word's end.
    FPos += epos - FPosInPar;
    FPar = sp;
    FPosInPar = epos;
    if (TWPRTFDataCursor* cur = FEdit->TextCursor()) {
        cur->HideSelection();
        cur->MoveTo(sp, epos);
    }
    FEdit->Invalidate();
}

// Without a selection both ends are the parser's own position.
void TVerboraControlParser::GetSelectionPosition(int& XPosStart, int& YPosStart, int& XPosEnd,
                                                 int& YPosEnd) {
    YPosStart = YPosEnd = 0;
    XPosStart = XPosEnd = FPos;
    if (!FEdit) return;
    TWPRTFDataCursor* cur = FEdit->TextCursor();
    if (cur && cur->IsSelected()) {
        XPosStart = FEdit->SelStart();
        XPosEnd = XPosStart + FEdit->SelLength();
    }
}

QRect TVerboraControlParser::GetControlScreenPosition() {
    if (!FEdit) return {};
    return QRect(FEdit->mapToGlobal(QPoint(0, 0)), FEdit->size());
}

// Gives the rectangle of the selection or, without one, of the parser's place; it is empty when
// the editor cannot supply a screen place.
QRect TVerboraControlParser::GetSelectionScreenPosition() {
    if (!Sync()) return {};
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!FEdit->GetSelStartEnd(sp, spos, ep, epos)) {
        sp = ep = FPar;
        spos = epos = FPosInPar;
    }
    // The width reaches to the selection's end only if both ends have the same y: with x 40 and x2
    // 100 it is 60. For a selection over several lines the start's own width stays. The result is
    // at least 1 by 1.
    int32_t x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0, w2 = 0, h2 = 0;
    if (!FEdit->GetTextScreenRect(sp, spos, x, y, w, h, false)) return {};
    if (ep && FEdit->GetTextScreenRect(ep, epos, x2, y2, w2, h2, false) && y2 == y)
        w = std::max(w, x2 - x);
    const QPoint topLeft = FEdit->viewport()->mapToGlobal(QPoint(x, y));
    return QRect(topLeft, QSize(std::max(1, w), std::max(1, h)));
}

// Only sets the flag: with state 1, ReplaceWord and IgnoreWord that follow take marks away without
// leaving the ignored one.
void TVerboraControlParser::UndoLast(int State, int UndoAction, int& UndoData) {
    (void)UndoAction, (void)UndoData;
    FPerformingUndo = State == 1;
}

QWidget* TVerboraControlParser::GetControl() {
    return FEdit;
}

// Steps over one hidden character per call. It returns false if the character is not hidden, if
// the parser belongs to another kind of control, or if MoveNext has reached the end.
bool TVerboraHiddenTextIgnore::ExecuteIgnore(char16_t CurrentChar, TControlParser2& Parser) {
    (void)CurrentChar;
    auto* parser = dynamic_cast<TVerboraControlParser*>(&Parser);
    if (!parser || !parser->AtHiddenChar()) return false;
    return parser->MoveNext();
}

// ---------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------

void CheckEditorSpelling(TAddictSpell* Spell, TWPCustomRtfEdit* Edit, TCheckType CheckType) {
    if (!Spell || !Edit) return;
    // What is typed but not yet in the text belongs to the check.
    Edit->FlushInputBuffer();
    // The parser takes its start from the cursor, so it is made after the flush, which can still
    // add text and move the cursor.
    TVerboraControlParser parser(Edit);
    Spell->CheckParser(parser, CheckType);
}

void LookupEditorThesaurus(TAddictThesaurus* Thesaurus, TWPCustomRtfEdit* Edit) {
    if (!Thesaurus || !Edit) return;
    Edit->FlushInputBuffer();
    TVerboraControlParser parser(Edit);
    Thesaurus->LookupParser(parser);
}

// Finds whole words whatever their case, and with Ignored false removes both marks from them. For
// "cat" in "Cat concat" the match at 0 counts; the one at 7 does not, as the "n" before it is no
// delimiter.
void MarkWordInText(TWPCustomRtfEdit* Edit, const QString& Text, bool Ignored) {
    if (!Edit || Text.isEmpty()) return;
    const int32_t n = int32_t(Text.size());
    ForEachTextPar(Edit, [&](TParagraph* p) {
        if (p->CharCount < n) return;
        const QString text = p->Text();
        qsizetype i = 0;
        while ((i = text.indexOf(Text, i, Qt::CaseInsensitive)) >= 0) {
            const int32_t at = int32_t(i);
            if (WordDelimiterAt(p, at - 1) && WordDelimiterAt(p, at + n)) {
                SetMarks(p, at, at + n, Ignored);
                i += n;
            } else {
                // A rejected match moves the search on by one character only, because a whole word
                // may begin inside it.
                ++i;
            }
        }
    });
    Edit->Invalidate();
}

// ---------------------------------------------------------------------------
// The instance of one editor
// ---------------------------------------------------------------------------

TWPTAddictInstance::TWPTAddictInstance(TWPTAddict* owner)
    : FOwner(owner), FLiveMenuOptions(TWPTAddict::DefaultMenuOptions()) {}

// Gives the editor its earlier handlers back, unless SetDestroying was called before.
TWPTAddictInstance::~TWPTAddictInstance() {
    SetLiveControl(nullptr);
}

// Once FDestroying is set the editor is no longer touched; the saved handlers are just dropped.
void TWPTAddictInstance::Unhook() {
    TWPCustomRtfEdit* edit = FLiveControl;
    if (edit && !FDestroying) {
        edit->Memo()->_3RDPartyOnSpellCheckWord = std::move(FOldSpellCheckWord);
        edit->_3RDParty_OnMouseDownWord = std::move(FOldMouseDownWord);
        edit->_3RDParty_AfterCompleteWord = std::move(FOldAfterCompleteWord);
    }
    // A moved-from std::function has no defined content, so the saved handlers are emptied
    // explicitly. Otherwise a later event could call a stale one.
    FOldSpellCheckWord = nullptr;
    FOldMouseDownWord = nullptr;
    FOldAfterCompleteWord = nullptr;
    FLiveControl = nullptr;
}

// Must follow Unhook, as it overwrites the saved handlers. The new handlers hold `this`, so the
// instance has to stay at its address while hooked; the component keeps instances by unique_ptr,
// so growth of its list does not move them.
void TWPTAddictInstance::Hook(TWPCustomRtfEdit* edit) {
    FLiveControl = edit;
    FOldSpellCheckWord = std::move(edit->Memo()->_3RDPartyOnSpellCheckWord);
    FOldMouseDownWord = std::move(edit->_3RDParty_OnMouseDownWord);
    FOldAfterCompleteWord = std::move(edit->_3RDParty_AfterCompleteWord);
    edit->Memo()->_3RDPartyOnSpellCheckWord =
        [this](void* Sender, QString& word, TSpellCheckResult& result,
               TWPSpellHyphenPositions& hyphen, TParagraph* par,
               int32_t posinpar) { SpellCheckWord(Sender, word, result, hyphen, par, posinpar); };
    edit->_3RDParty_OnMouseDownWord =
        [this](TWPCustomRtfEdit* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
               int32_t Y, TParagraph* par, int32_t posinpar, int32_t CPPos, int32_t len,
               QString& text, uint32_t& CharAttr, bool& Abort) {
            MouseDownWord(Sender, Button, Shift, X, Y, par, posinpar, CPPos, len, text, CharAttr,
                          Abort);
        };
    edit->_3RDParty_AfterCompleteWord = [this](TWPCustomRtfEdit* Sender, char16_t& lastchar,
                                               bool& ignoreextern) {
        AfterCompleteWord(Sender, lastchar, ignoreextern);
    };
}

void TWPTAddictInstance::SetLiveControl(TWPCustomRtfEdit* editor) {
    if (FLiveControl == editor && editor) return;
    Unhook();
    if (!editor) return;
    FDestroying = false;
    Hook(editor);
    // A newly attached editor has no answers from this instance yet. CheckAgain itself returns
    // early while the engine is missing.
    if (FLiveSpell) CheckAgain();
}

// Switching on checks the whole text, switching off removes both marks from it.
void TWPTAddictInstance::SetLiveSpell(bool value) {
    if (FLiveSpell == value) return;
    FLiveSpell = value;
    if (value)
        CheckAgain();
    else if (!FDestroying)
        ClearMarks();
}

void TWPTAddictInstance::SetAddictSpell(TAddictSpell* engine) {
    if (FAddictSpell == engine) return;
    FAddictSpell = engine;
    if (engine) CheckAgain();
}

void TWPTAddictInstance::ClearMarks() {
    TWPCustomRtfEdit* edit = FLiveControl;
    if (!edit || FDestroying) return;
    ForEachTextPar(edit, [](TParagraph* p) {
        ChangeMarks(p, 0, p->CharCount, kIgnoredMark | kMisspeltMark, 0);
    });
    edit->Invalidate();
}

// Does nothing until live checking, an editor and an engine are all there, so the setters can call
// it in whatever order these arrive.
void TWPTAddictInstance::CheckAgain() {
    TWPCustomRtfEdit* edit = FLiveControl;
    if (!FLiveSpell || !edit || FDestroying || !FAddictSpell) return;
    TWPRTFEnginePaint* memo = edit->Memo();
    if (!memo) return;
    // The answers may have changed (options, lists): every word is asked
    // again, the marks of the last answers go first.
    ForEachTextPar(edit, [&](TParagraph* p) {
        ChangeMarks(p, 0, p->CharCount, kIgnoredMark | kMisspeltMark, 0);
        memo->SpellcheckPar(p, true, false);
    });
    edit->Invalidate();
}

// Answers the editor's question about one word. An accepted word has neither spMisSpelled nor
// spIgnored in the result, a rejected one has spMisSpelled.
void TWPTAddictInstance::SpellCheckWord(void* Sender, QString& word, TSpellCheckResult& result,
                                        TWPSpellHyphenPositions& hyphen, TParagraph* par,
                                        int32_t posinpar) {
    if (FAddictSpell && FLiveSpell) {
        bool acceptable = FAddictSpell->WordAcceptable(word);
        // Quoted lines are known only here, where the paragraph is.
        if (!acceptable && par &&
            FAddictSpell->ConfigurationOptions().contains(kesto::platform::soQuoted)) {
            // The paragraph counts as quoted if its first character other than a space or tab is
            // the quote character. A paragraph of blanks only is not quoted.
            int32_t i = 0;
            while (i < par->CharCount &&
                   (par->CharItem[size_t(i)] == u' ' || par->CharItem[size_t(i)] == u'\t'))
                ++i;
            acceptable =
                i < par->CharCount && QChar(par->CharItem[size_t(i)]) == FAddictSpell->QuoteChar();
        }
        // An abbreviation the dictionary lists with its full stop ("Nr.")
        // reaches here without it.
        if (!acceptable && par && posinpar >= 0) {
            // Index of the character directly behind the word: for "Nr" at 4 this is 6, where the
            // full stop must stand. The 64-bit sum cannot overflow before it is compared with
            // CharCount.
            const int64_t after = int64_t(posinpar) + word.size();
            acceptable = after < par->CharCount && par->CharItem[size_t(after)] == u'.' &&
                         FAddictSpell->KnownWithFullStop(word);
        }
        result.erase(spMisSpelled);
        result.erase(spIgnored);
        if (!acceptable) result.insert(spMisSpelled);
    } else {
        // Switched off: the word keeps no mark at all, not even "checked".
        result.insert(spIgnored);
    }
    // The earlier handler comes last and gets the result by reference, so it can overrule the
    // engine's answer.
    if (FOldSpellCheckWord) FOldSpellCheckWord(Sender, word, result, hyphen, par, posinpar);
}

// Only a right click on a word with the misspelt mark, while live checking is on, opens the menu.
// The earlier handler is called in every case, after Abort has been set.
void TWPTAddictInstance::MouseDownWord(TWPCustomRtfEdit* Sender, TMouseButton Button,
                                       TShiftState Shift, int32_t X, int32_t Y, TParagraph* par,
                                       int32_t posinpar, int32_t CPPos, int32_t len, QString& text,
                                       uint32_t& CharAttr, bool& Abort) {
    TWPCustomRtfEdit* edit = FLiveControl;
    if (Button == mbRight && edit && FAddictSpell && FLiveSpell && !FMenuShowing &&
        (CharAttr & kMisspeltMark)) {
        // Set now and not when the menu opens, so that a second click before the timer fires does
        // not queue another menu.
        FMenuShowing = true;
        Abort = true;
        edit->SetSelPosLen(CPPos, len, true);
        // The menu opens once the editor is through with the click: whatever
        // the user does in it (closing the window included) then finds no
        // editor code half way on the stack.
        QPointer<TWPTAddict> owner(FOwner);
        const QString word = text;
        // With `edit` as the timer's context Qt drops the call if the editor is destroyed first.
        // The instance is looked up anew because it may have been removed meanwhile;
        // IndexOfControl then gives -1 and Instance turns that into null.
        QTimer::singleShot(0, edit, [owner, edit, CPPos, len, word] {
            if (!owner) return;
            const int i = owner->IndexOfControl(edit);
            if (TWPTAddictInstance* instance = owner->Instance(i))
                instance->ShowSuggestions(CPPos, len, word);
        });
    }
    if (FOldMouseDownWord)
        FOldMouseDownWord(Sender, Button, Shift, X, Y, par, posinpar, CPPos, len, text, CharAttr,
                          Abort);
}

void TWPTAddictInstance::ShowSuggestions(int32_t CPPos, int32_t len, const QString& word) {
    TWPCustomRtfEdit* edit = FLiveControl;
    // Reset before the checks, so that each early return below leaves the next right click able to
    // open a menu.
    FMenuShowing = false;
    if (!edit || !FAddictSpell || !FLiveSpell || FDestroying) return;
    WatchedEditor alive(edit);
    QPointer<TAddictSpell> spell(FAddictSpell);
    // The word may have changed since the click.
    edit->SetSelPosLen(CPPos, len, true);
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = 0, epos = 0;
    if (!edit->GetSelStartEnd(sp, spos, ep, epos) || sp != ep ||
        sp->GetSubText(spos, epos - spos, false) != word)
        return;
    // Stays set while the menu is open, as the menu can let further mouse events through to the
    // editor.
    FMenuShowing = true;
    edit->IgnoreMouse();
    TVerboraControlParser parser(edit);
    parser.SetPosition(CPPos, 0, kesto::platform::ptCurrent);
    const QRect r = parser.GetSelectionScreenPosition();
    const TSpellPopupOption choice =
        spell->ShowPopupMenu(parser, FLiveMenuOptions, r.left(), r.bottom(), word);
    // The editor (and with it this instance) may have gone meanwhile.
    if (!alive) return;
    FMenuShowing = false;
    if (!spell) return;
    // The word's own characters, as long as they are what was clicked.
    auto marks = [&](uint32_t clear, uint32_t set) {
        // The menu may have changed or removed the selection, so the clicked range is selected
        // again when there is none. If the text there is no longer the clicked word, no mark is
        // touched.
        if (!edit->GetSelStartEnd(sp, spos, ep, epos)) {
            edit->SetSelPosLen(CPPos, len, false);
            if (!edit->GetSelStartEnd(sp, spos, ep, epos)) return;
        }
        if (sp != ep || sp->GetSubText(spos, epos - spos, false) != word) return;
        ChangeMarks(sp, spos, epos, clear, set);
    };
    switch (choice) {
    case spDialog: {
        // These settings belong to the engine and hold for other checks too, so they are changed
        // for this one call and then put back. The engine may go while the dialog is open, hence
        // the test before restoring.
        const auto endMessage = spell->EndMessage;
        const auto initialPos = spell->DialogInitialPos;
        const bool freeParser = spell->FreeParser;
        spell->EndMessage = emNever;
        spell->DialogInitialPos = ipUnderSelection;
        spell->FreeParser = false;
        spell->CheckParser(parser, kesto::platform::ctSelected);
        if (spell) {
            spell->EndMessage = endMessage;
            spell->DialogInitialPos = initialPos;
            spell->FreeParser = freeParser;
        }
        if (!alive) return;
        break;
    }
    case spAutoCorrect:
    case spReplace:
        break; // the new word is checked when it is laid out
    case spAdd:
        marks(kMisspeltMark, kIgnoredMark);
        // Other occurrences lose their marks too, so the word does not stay underlined elsewhere
        // in the text.
        MarkWordInText(edit, word, false);
        break;
    case spIgnoreAll:
        marks(kMisspeltMark, 0);
        MarkWordInText(edit, word, false);
        break;
    case spIgnore:
        marks(kMisspeltMark, kIgnoredMark);
        break;
    case spCancel:
    case spChangeAll:
        break;
    }
    if (choice != spCancel && choice != spDialog) {
        int x = 0, y = 0;
        // A word of 5 characters clicked at 20 puts the cursor at 25 when it is ignored. Replaced
        // by one of 7 characters, the parser stands at 27, and CPPos + len would fall inside the
        // new word.
        parser.GetPosition(x, y);
        // A replacement leaves the parser behind the new word.
        const int behind = (choice == spReplace || choice == spAutoCorrect) ? x : CPPos + len;
        edit->HideSelection();
        edit->SetCPPosition(behind);
    }
    edit->Invalidate();
}

// Depends on FLiveCorrect alone, so words are corrected even while live checking is off. A
// correction equal to the word is left out, which saves a rewrite and a reformat.
void TWPTAddictInstance::AfterCompleteWord(TWPCustomRtfEdit* Sender, char16_t& lastchar,
                                           bool& ignoreextern) {
    TWPCustomRtfEdit* edit = FLiveControl;
    if (edit && FAddictSpell && FLiveCorrect) {
        QString correction;
        const QString word = edit->CPWord();
        if (!word.isEmpty() && FAddictSpell->WordHasCorrection(word, correction) &&
            correction != word) {
            edit->SetCPWord(correction);
            edit->DelayedReformat();
            edit->ReformatAll(false, true);
        }
    }
    if (FOldAfterCompleteWord) FOldAfterCompleteWord(Sender, lastchar, ignoreextern);
}

// ---------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------

TSpellPopupOptions TWPTAddict::DefaultMenuOptions() {
    return {spDialog, spAutoCorrect, spAdd, spIgnoreAll, spIgnore, spReplace};
}

TWPTAddict::TWPTAddict(QObject* AOwner) : QObject(AOwner), FLiveMenuOptions(DefaultMenuOptions()) {}

TWPTAddict::~TWPTAddict() {
    FDeleting = true;
    // Editors that outlive the component get their events back: no
    // handler may reach an instance that is gone.
    FInstances.clear();
    if (FAddictSpell) {
        FAddictSpell->RemoveConfigurationChanged(this);
        FAddictSpell->RemoveCustomIgnore(this);
    }
    FAddictSpell = nullptr;
    FAddictThesaurus = nullptr;
}

// An index out of range, -1 from IndexOfControl included, gives null.
TWPTAddictInstance* TWPTAddict::Instance(int i) const {
    return i >= 0 && size_t(i) < FInstances.size() ? FInstances[size_t(i)].get() : nullptr;
}

// Returns -1 for a null control as well as for an unknown one.
int TWPTAddict::IndexOfControl(TWPCustomRtfEdit* Control) const {
    for (size_t i = 0; i < FInstances.size(); ++i)
        if (Control && FInstances[i]->LiveControlRaw() == static_cast<const QObject*>(Control))
            return int(i);
    return -1;
}

// Adding an editor twice has no effect; a second instance would save the first one's handlers as
// the earlier ones.
void TWPTAddict::AddLiveControl(TWPCustomRtfEdit* LiveControl) {
    if (!LiveControl || IndexOfControl(LiveControl) >= 0) return;
    auto instance = std::make_unique<TWPTAddictInstance>(this);
    // Marks come with ApplyToInstance, once the engine is known.
    instance->SetLiveSpell(false);
    instance->SetLiveControl(LiveControl);
    connect(LiveControl, &QObject::destroyed, this,
            [this](QObject* gone) { EditorDestroyed(gone); });
    ApplyToInstance(instance.get(), false);
    FInstances.push_back(std::move(instance));
}

void TWPTAddict::RemoveLiveControl(TWPCustomRtfEdit* LiveControl) {
    const int i = IndexOfControl(LiveControl);
    if (i < 0) return;
    disconnect(LiveControl, &QObject::destroyed, this, nullptr);
    // Erasing destroys the instance, whose destructor gives the editor its handlers back.
    FInstances.erase(FInstances.begin() + i);
}

// SetDestroying has to come before the erase: the instance's destructor runs Unhook, which would
// otherwise write to the editor. The loop ends right after the erase because the iterator is no
// longer valid.
void TWPTAddict::EditorDestroyed(QObject* editor) {
    for (auto it = FInstances.begin(); it != FInstances.end(); ++it) {
        // Compared by address only: the editor is half destroyed.
        if ((*it)->LiveControlRaw() == editor) {
            (*it)->SetDestroying();
            FInstances.erase(it);
            return;
        }
    }
}

void TWPTAddict::Check(TWPCustomRtfEdit* Control, TCheckType CheckType) {
    CheckEditorSpelling(FAddictSpell, Control, CheckType);
}

void TWPTAddict::CheckWinControl(QWidget* Control, TCheckType CheckType) {
    if (!FAddictSpell) return;
    if (auto* edit = dynamic_cast<TWPCustomRtfEdit*>(Control)) Check(edit, CheckType);
}

void TWPTAddict::Lookup(TWPCustomRtfEdit* Control) {
    LookupEditorThesaurus(FAddictThesaurus, Control);
}

void TWPTAddict::LookupWinControl(QWidget* Control) {
    if (!FAddictThesaurus) return;
    if (auto* edit = dynamic_cast<TWPCustomRtfEdit*>(Control)) Lookup(edit);
}

// Entry for the editor's start requests. An engine or thesaurus that is missing is made on first
// use and then serves the other editors too.
void TWPTAddict::DoSpellCheck(TWPCustomRtfEdit* Sender, TWPStartSpellcheckMode Mode) {
    if (!Sender) return;
    auto ensureSpell = [&] {
        if (!FAddictSpell) SetAddictSpell(new TAddictSpell(Sender));
    };
    switch (Mode) {
    case wpStartSpellCheck:
        ensureSpell();
        Check(Sender, kesto::platform::ctAll);
        break;
    case wpStartThesuarus:
        if (!FAddictThesaurus) SetAddictThesaurus(new TAddictThesaurus(Sender));
        Lookup(Sender);
        break;
    case wpStartSpellAsYouGo:
        ensureSpell();
        AddLiveControl(Sender);
        break;
    case wpStopSpellAsYouGo:
        ensureSpell();
        RemoveLiveControl(Sender);
        break;
    case wpShowSpellCheckSetup:
    case wpRefreshSpellAsYouGo:
        break;
    }
}

void TWPTAddict::SetAddictSpell(TAddictSpell* engine) {
    if (FAddictSpell == engine) return;
    // The callbacks registered with the old engine hold `this` and are removed first, so only the
    // current engine reports to this component.
    if (FAddictSpell) {
        FAddictSpell->RemoveConfigurationChanged(this);
        FAddictSpell->RemoveCustomIgnore(this);
    }
    // The engine is the owner's (the editor's for one made by the start
    // hook); a QPointer lets go of it when it is destroyed.
    FAddictSpell = engine;
    if (engine) {
        engine->AddConfigurationChanged(this, [this](TAddictSpell* s) { ConfigurationChanged(s); });
        engine->AddCustomIgnore(this, [this](TAddictSpell* s) { CustomIgnore(s); });
    }
    UpdateInstances(false);
}

void TWPTAddict::SetAddictThesaurus(TAddictThesaurus* thesaurus) {
    FAddictThesaurus = thesaurus;
}

// A value set by hand ends the coupling to the engine's options; with FLiveOptions still on,
// UpdateInstances would overwrite it at once.
void TWPTAddict::SetLiveSpelling(bool value) {
    FLiveOptions = false;
    FLiveSpell = value;
    UpdateInstances(false);
}

void TWPTAddict::SetLiveCorrect(bool value) {
    FLiveOptions = false;
    FLiveCorrect = value;
    UpdateInstances(false);
}

void TWPTAddict::SetLiveSpellingOptions(bool value) {
    FLiveOptions = value;
    UpdateInstances(false);
}

void TWPTAddict::SetLiveMenuOptions(TSpellPopupOptions value) {
    FLiveMenuOptions = value;
    UpdateInstances(false);
}

void TWPTAddict::ApplyToInstance(TWPTAddictInstance* Instance, bool Recheck) {
    if (!Instance) return;
    Instance->SetLiveMenuOptions(FLiveMenuOptions);
    Instance->SetLiveCorrect(FLiveCorrect);
    // Read before the setters below change them; afterwards it could not be told whether those
    // setters have already checked the text.
    const bool wasLive = Instance->LiveSpell();
    const bool hadEngine = Instance->AddictSpell() != nullptr;
    Instance->SetAddictSpell(FAddictSpell);
    Instance->SetLiveSpell(FLiveSpell);
    // The setters above marked anew when they changed something.
    const bool marked = (FLiveSpell && !wasLive) || (FAddictSpell && !hadEngine && wasLive);
    // Avoids a second pass over the whole text: if live checking was just switched on,
    // SetLiveSpell has already called CheckAgain.
    if (Recheck && !marked) Instance->CheckAgain();
}

// With FLiveOptions on, the live settings are taken from the engine and are both off without one.
// Options that differ from those seen last force a new check even if the caller did not ask for
// it.
void TWPTAddict::UpdateInstances(bool Recheck) {
    if (FLiveOptions) {
        const kesto::platform::TSpellOptions options =
            FAddictSpell ? FAddictSpell->ConfigurationOptions() : kesto::platform::TSpellOptions{};
        FLiveSpell = FAddictSpell && options.contains(kesto::platform::soLiveSpelling);
        FLiveCorrect = FAddictSpell && options.contains(kesto::platform::soLiveCorrect);
        if (FAddictSpell && options != FOldOptions) {
            FOldOptions = options;
            Recheck = true;
        }
    }
    for (auto& instance : FInstances)
        ApplyToInstance(instance.get(), Recheck);
}

void TWPTAddict::ConfigurationChanged(TAddictSpell* Sender) {
    (void)Sender;
    // A recheck is asked for even if the options are equal, since other parts of the configuration
    // can change a word's answer. With live settings made by hand the notice is passed over.
    if (FAddictSpell && FLiveOptions) UpdateInstances(true);
}

// Gives the engine a fresh ignore object on each call and hands over its ownership.
void TWPTAddict::CustomIgnore(TAddictSpell* Sender) {
    if (Sender) Sender->AddIgnore(std::make_unique<TVerboraHiddenTextIgnore>());
}

// ---------------------------------------------------------------------------
// Unit start-up
// ---------------------------------------------------------------------------

void VerboraSpellCouplingStartup() {
    // A second call changes nothing. Without an editor environment the component still exists, but
    // no start requests reach it.
    if (g_coupling) return;
    g_coupling = std::make_unique<TWPTAddict>();
    if (TVerboraEnviroment* env = GlobalEditorEnvironment()) {
        env->SpellEngine = g_coupling.get();
        TWPTAddict* coupling = g_coupling.get();
        env->SpellEngine_OnStartSpellcheck = [coupling](TWPCustomRtfEdit* e,
                                                        TWPStartSpellcheckMode m) {
            coupling->DoSpellCheck(e, m);
        };
    }
}

void VerboraSpellCouplingShutdown() {
    if (!g_coupling) return;
    if (TVerboraEnviroment* env = GlobalEditorEnvironment();
        env && env->SpellEngine == g_coupling.get()) {
        // The hook holds a plain pointer to the component, so it is removed before the reset. The
        // test above leaves the environment alone if another engine has been entered there.
        env->SpellEngine = nullptr;
        env->SpellEngine_OnStartSpellcheck = nullptr;
    }
    g_coupling.reset();
}

// Null before start-up and after shutdown; the caller does not own the result.
TWPTAddict* GlobalSpellCoupling() {
    return g_coupling.get();
}

} // namespace verbora
