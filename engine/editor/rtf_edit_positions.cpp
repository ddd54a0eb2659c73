// The editor's programmatic view of the cursor: absolute positions,
// paragraphs, lines, words and characters around it, and single steps.
// Almost everything forwards to the document cursor or the cursor
// paragraph. Nothing here runs in the change frame, and only writing
// CPWord asks for a reformat: character changes made here show after the
// next one.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {
constexpr char16_t kParagraphEnd = 13;

// A paragraph in the answer also proves that the cursor exists. The methods below count on this:
// they test the paragraph alone and then use the cursor without another check.
TParagraph* CursorPar(TWPRTFDataCursor* cur) {
    return cur ? cur->active_paragraph : nullptr;
}

// The position pos + delta, kept inside the integer range.
int32_t Offset(int32_t pos, int32_t delta) {
    // Added in 64 bits, since an overflow of a signed 32-bit sum is undefined: INT_MAX plus 1
    // stays INT_MAX instead of turning negative.
    return int32_t(std::clamp<int64_t>(int64_t(pos) + delta, INT_MIN, INT_MAX));
}
} // namespace

// ---------------------------------------------------------------------------
// State tests
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::IsEmpty() {
    if (!FMemo || !FMemo->HasData()) return true;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // Footnotes and other blocks do not make a document non-empty.
    for (int32_t i = 0; i < doc->Count(); ++i) {
        // All blocks are looked at, not just the one on display: text in a header is enough to
        // make the document non-empty.
        TWPRTFDataBlock* b = doc->Items(i);
        const TWPPagePropertyKind k = b->Kind();
        if ((k == wpIsBody || k == wpIsHeader || k == wpIsFooter) && !b->Empty()) return false;
    }
    return true;
}

// Without a document or a cursor paragraph the answer is true, here and in IsLastLine. Bof and Eof
// answer false in the same situation, so the pairs cannot stand in for each other.
bool TWPCustomRtfEdit::IsFirstLine() {
    if (!FMemo || !FMemo->HasData()) return true;
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) return true;
    return !par->prev() && cur->active_line() == 0;
}

bool TWPCustomRtfEdit::IsLastLine() {
    if (!FMemo || !FMemo->HasData()) return true;
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) return true;
    if (par->Next()) return false;
    // Lines count from zero, so in a paragraph of three lines the last one is 2. Comparing with
    // ">=" also answers true for a paragraph that reports no lines at all.
    return cur->active_line() >= par->GetLineCount(true, false) - 1;
}

bool TWPCustomRtfEdit::Bof() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? TextCursor() : nullptr;
    TParagraph* par = CursorPar(cur);
    return par && cur->active_posinpar <= 0 && !par->prev();
}

bool TWPCustomRtfEdit::Eof() {
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? TextCursor() : nullptr;
    TParagraph* par = CursorPar(cur);
    // The place behind the last character, equal to CharCount, is a proper cursor position: in a
    // last paragraph of 5 characters Eof is true at 5 and false at 4.
    return par && !par->Next() && cur->active_posinpar >= par->CharCount;
}

// ---------------------------------------------------------------------------
// Paragraph access
// ---------------------------------------------------------------------------

TParagraph* TWPCustomRtfEdit::ActiveParagraph() {
    // Gives nullptr where ActivePar would throw; for callers that can do without a paragraph.
    if (!CheckHasBody()) return nullptr;
    return CursorPar(TextCursor());
}

void TWPCustomRtfEdit::SetActiveParagraph(TParagraph* value) {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return;
    // Set directly: no MoveTo, the block stays.
    cur->active_paragraph = value;
    // The old offset may lie beyond the new paragraph: 40 in a paragraph of 12 characters becomes
    // 12. With a null paragraph the offset is left alone.
    if (value) cur->active_posinpar = std::clamp(cur->active_posinpar, 0, value->CharCount);
}

// Does not return null: if the cursor has no paragraph, CheckHasBody gets the chance to provide
// one, the cursor is asked again, and a second failure throws.
TParagraph* TWPCustomRtfEdit::ActivePar() {
    TParagraph* par = CursorPar(TextCursor());
    if (!par) {
        CheckHasBody();
        par = CursorPar(TextCursor());
    }
    if (!par) throw kesto::platform::EWPException(QString::fromLatin1(WPMsgActiveParagraphNotSet));
    return par;
}

TParagraph* TWPCustomRtfEdit::InsertPar() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) {
        CheckHasBody();
        // The cursor is fetched again after CheckHasBody. A paragraph that turns up now is
        // returned as it is, without a split.
        par = CursorPar(TextCursor());
        if (!par)
            throw kesto::platform::EWPException(QString::fromLatin1(WPMsgActiveParagraphNotSet));
        return par;
    }
    // Split at the cursor; the text after it moves on once more, so that
    // the paragraph between stays empty.
    TParagraph* empty = par->SplitAt(std::clamp(cur->active_posinpar, 0, par->CharCount), false);
    if (empty && empty->CharCount > 0) empty->SplitAt(0, false);
    return empty;
}

TParagraph* TWPCustomRtfEdit::FirstPar() {
    if (!FMemo) return nullptr;
    // CheckHasBody comes first for its effect; its "no" is not final as long as the document has
    // data.
    if (CheckHasBody() || FMemo->HasData()) return FMemo->FirstPar();
    return nullptr;
}

void TWPCustomRtfEdit::SetFirstPar(TParagraph* value) {
    if (FMemo) FMemo->SetFirstPar(value);
}

TParagraph* TWPCustomRtfEdit::LastPar() {
    // The block's own answer is remembered between calls; it would make a
    // paragraph for an empty block, where the editor answers nil.
    if (!FirstPar()) return nullptr;
    return FMemo->DisplayedText()->LastPar();
}

TParagraph* TWPCustomRtfEdit::ActiveFirstPar() {
    // In contrast to FirstPar this looks at the block being edited, and it does not call
    // CheckHasBody itself.
    TWPRTFDataBlock* text = GetActiveText();
    if (!text || text->Empty()) return nullptr;
    return text->_FFirstPar();
}

int32_t TWPCustomRtfEdit::ActivePosInPar() {
    TWPRTFDataCursor* cur = TextCursor();
    return CursorPar(cur) ? cur->active_posinpar : 0;
}

// Goes through the cursor's MoveTo, unlike SetActiveParagraph, which writes the fields directly.
// Nothing happens without a cursor paragraph.
void TWPCustomRtfEdit::SetActivePosInPar(int32_t value) {
    TWPRTFDataCursor* cur = TextCursor();
    if (TParagraph* par = CursorPar(cur)) cur->MoveTo(par, value, true, false);
}

// Counted from the start of the paragraph, not of the document. Together with ActiveLineLen it
// marks out the line that CPLine reads and SetCPLine replaces.
int32_t TWPCustomRtfEdit::ActiveLineStart() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    return par ? par->LineOffset(cur->active_line()) : 0;
}

int32_t TWPCustomRtfEdit::ActiveLineLen() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    return par ? par->LineLength(cur->active_line()) : 0;
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::CPPosition() {
    // -1 means that there is no cursor; 0 is a real position, the start of the text.
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->position() : -1;
}

void TWPCustomRtfEdit::SetCPPosition(int32_t value) {
    TWPRTFDataCursor* cur = TextCursor();
    // A cursor that has a block but no paragraph is first set to the start of that block, before
    // the check for a body.
    if (cur && cur->RTFData() && !cur->active_paragraph) {
        cur->active_paragraph = cur->RTFData()->_FFirstPar();
        cur->active_posinpar = 0;
    }
    if (!CheckHasBody()) return;
    // Fetched again because CheckHasBody may have set things up in between. A cursor without a
    // block is then attached to the text on display.
    cur = TextCursor();
    if (!cur->RTFData()) cur->SetRTFData(FMemo->DisplayedText());
    TWPRTFDataBlock* block = cur->RTFData();
    if (!block) return;
    cur->SetSelectText(false);
    // The block turns the number into paragraph and position through its
    // cache; a block without paragraphs leaves the cursor where it is.
    if (block->_FFirstPar()) {
        int32_t pos = 0;
        if (TParagraph* par = block->SetPosition(value, pos)) cur->MoveTo(par, pos, true, false);
    }
    // Text typed next takes the attributes of the new place.
    cur->GetCharAttr(tsIgnore);
}

// Reading has an effect: the result is kept in FSelStart, which SetSelLength uses as its starting
// point. Without a selection the cursor position counts as the start.
int32_t TWPCustomRtfEdit::SelStart() {
    TWPRTFDataCursor* cur = TextCursor();
    FSelStart = cur && cur->IsSelected(false) ? cur->SelStart() : CPPosition();
    return FSelStart;
}

void TWPCustomRtfEdit::SetSelStart(int32_t value) {
    // Kept just as given, even if the text is shorter; the range is a matter for SetCPPosition and
    // the cursor.
    FSelStart = value;
    SetCPPosition(value);
}

int32_t TWPCustomRtfEdit::SelLength() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->SelLength() : 0;
}

// Starts from FSelStart, so SetSelStart (or a read of SelStart) has to come first. With a start of
// 10 and a length of 5 the cursor ends up at 15, with -3 at 7. A length of 0 with a selection
// present just hides it and leaves the cursor alone.
void TWPCustomRtfEdit::SetSelLength(int32_t value) {
    if (IsSelected() && value == 0) {
        HideSelection();
        return;
    }
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return;
    cur->SetSelPosLen(FSelStart, value);
    SetCPPosition(Offset(FSelStart, value));
}

int32_t TWPCustomRtfEdit::CPParNr() {
    TWPRTFDataCursor* cur = TextCursor();
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (!block) return 0;
    TParagraph* par = cur->active_paragraph;
    // The paragraph numbers are kept per tree generation: no walk per call.
    if (par && BlockOf(par) == block) return par->ParNr();
    // The cursor has no paragraph in this block, so the answer is the number of paragraphs the
    // block has.
    int32_t n = 0;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        ++n;
    return n;
}

void TWPCustomRtfEdit::SetCPParNr(int32_t value) {
    TWPRTFDataCursor* cur = TextCursor();
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    TParagraph* p = block ? block->_FFirstPar() : nullptr;
    if (!p) return;
    // Counts from zero and stops at the last paragraph: 7 in a block of three goes to the third.
    // Zero or a negative number goes to the first.
    for (int32_t i = 0; i < value && p->Next(); ++i)
        p = p->Next();
    cur->MoveTo(p, 0, true, false);
}

// A zero-based line number over the whole text. It is counted afresh from the first paragraph on
// each call, so the cost grows with the distance from the start.
int32_t TWPCustomRtfEdit::CPLineNr() {
    int32_t pos = 0, lin = 0, par = 0, posInPar = 0;
    GetPosition(pos, lin, par, posInPar);
    return lin;
}

void TWPCustomRtfEdit::SetCPLineNr(int32_t value) {
    SetPosition(0, value, 0, 0);
}

int32_t TWPCustomRtfEdit::CPLineNrLog() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    // Takes the paragraph's own starting number and adds the cursor's line within it, without the
    // walk CPLineNr makes.
    return par ? par->LineStartNr() + cur->active_line() : 0;
}

int32_t TWPCustomRtfEdit::CPPosInPar() {
    return ActivePosInPar();
}

void TWPCustomRtfEdit::SetCPPosInPar(int32_t value) {
    SetActivePosInPar(value);
}

int32_t TWPCustomRtfEdit::CPColNr() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->cursor_pos() : 0;
}

void TWPCustomRtfEdit::SetCPColNr(int32_t value) {
    if (TWPRTFDataCursor* cur = TextCursor()) cur->set_cursor_pos(value);
}

int32_t TWPCustomRtfEdit::CPLogicalParagraphEnd() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    TWPRTFDataBlock* text = GetActiveText();
    if (!par || !text) return 0;
    TParagraph* last = par;
    for (TParagraph* p = par->Next(); p; p = p->Next()) {
        last = p;
        TParagraph* before = p->prev();
        // A new logical paragraph: nothing before it, or an empty paragraph
        // before it and white space at its own start.
        if (!before || (before->IsEmpty() && p->IsSpace(0) && p->IsSpace(1)))
            return text->GetPosition(p, p->CharCount);
    }
    // No later paragraph passed the test, so the text ends the logical paragraph: at the end of
    // the last paragraph, which is the cursor's own if none follows.
    return text->GetPosition(last, last->CharCount);
}

// ---------------------------------------------------------------------------
// Text and objects at the cursor
// ---------------------------------------------------------------------------

QString TWPCustomRtfEdit::CPPar() {
    TParagraph* par = CursorPar(TextCursor());
    return par ? par->GetText(false, false, false) : QString();
}

void TWPCustomRtfEdit::SetCPPar(const QString& value) {
    if (TParagraph* par = CursorPar(TextCursor())) par->SetText(value);
}

QString TWPCustomRtfEdit::CPLine() {
    TParagraph* par = CursorPar(TextCursor());
    return par ? par->GetSubText(ActiveLineStart(), ActiveLineLen(), false) : QString();
}

void TWPCustomRtfEdit::SetCPLine(const QString& value) {
    TParagraph* par = CursorPar(TextCursor());
    if (!par) return;
    // Start and length are both read before the text is touched, since they come from the
    // paragraph's current lines. A line at 20 with 15 characters is deleted as 20 to 34, and the
    // new text goes in at 20 with the attribute the first character had.
    const int32_t s = ActiveLineStart(), n = ActiveLineLen();
    // An empty paragraph has no first character: its own loaded attribute
    // stands in for it.
    const uint32_t attr = par->GetCharAttr(s);
    par->DeleteChars(s, n);
    par->Insert(s, value, attr);
}

// Finds the word at the cursor and leaves its place in FGetCPWordFoundPos and FGetCPWordFoundLen,
// which SetCPWord uses. In "one two" with the cursor at 7, p steps back to 6 and on to the space
// at 3, then forward to 4, and the count gives 3: "two". With the cursor at 3, on the space, the
// same steps give "one".
QString TWPCustomRtfEdit::CPWord() {
    TWPRTFDataCursor* cur = TextCursor();
    FSpaceAtGetCPWordFoundPos = false;
    FGetCPWordFoundPos = cur ? cur->active_posinpar : 0;
    FGetCPWordFoundLen = 0;
    TParagraph* par = CursorPar(cur);
    if (!par) return QString();
    const int32_t cursorPos = cur->active_posinpar;
    int32_t p = cursorPos;
    // Just behind a word: the word before.
    if (par->IsWordDelimiter(p) && p > 0) --p;
    while (p > 0 && !par->IsWordDelimiter(p))
        --p;
    // False if the walk back reached the start of the paragraph without meeting a delimiter; then
    // the word starts at 0 and there is nothing to step over.
    if (par->IsWordDelimiter(p)) {
        FSpaceAtGetCPWordFoundPos = true;
        ++p;
    }
    // One object character at the start of the word is not part of it.
    if (par->IsCharObject(p)) ++p;
    FGetCPWordFoundPos = p;
    // With the cursor behind "he" in "hello" the count stops at 2 during the completion hooks and
    // at 5 otherwise. The loop has no limit of its own: it counts on IsWordDelimiter answering
    // true at the end of the paragraph.
    int32_t n = 0;
    // While the completion hooks run only the part before the cursor
    // counts: that is what was typed.
    while (!par->IsWordDelimiter(p + n) && (!FInAfterCompleteWordEvent || p + n < cursorPos))
        ++n;
    FGetCPWordFoundLen = n;
    return par->GetSubText(p, n, false);
}

void TWPCustomRtfEdit::SetCPWord(const QString& value) {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) return;
    // Called for the position and length it stores, not for the text it returns.
    CPWord();
    par->Replace(FGetCPWordFoundPos, FGetCPWordFoundLen, value);
    // Behind the new word: one that starts at 4 and gets 5 characters puts the cursor at 9. This
    // has to follow Replace, because the limit is the length of the changed paragraph.
    const int32_t target =
        std::clamp(Offset(FGetCPWordFoundPos, int32_t(value.size())), 0, par->CharCount);
    // If the cursor refuses the move, the offset is written directly, so that it cannot stay
    // behind at a place counted in the old text.
    if (!cur->MoveTo(par, target, true, false)) cur->active_posinpar = target;
    FMemo->InitializePar(GetActiveText(), par, 0, INT_MAX);
    FCPWordModified = true;
    StartUpdate(WPUPD_Reformat, 0);
}

TWPTextObj* TWPCustomRtfEdit::CPObj() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->ObjAtCP() : nullptr;
}

TWPTextObj* TWPCustomRtfEdit::SelectedObject() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->SelectedObject() : nullptr;
}

void TWPCustomRtfEdit::SetSelectedObject(TWPTextObj* value) {
    if (TWPRTFDataCursor* cur = TextCursor()) cur->SetSelectedObject(value);
}

// ---------------------------------------------------------------------------
// Characters at the cursor
// ---------------------------------------------------------------------------

char16_t TWPCustomRtfEdit::GetCPCharPlusIndex(int32_t index) {
    // Gives 0 without a paragraph, and the paragraph end for an index that leads outside it on
    // either side: the neighbouring paragraphs are not looked at. The offset is also checked
    // against the size of the array, so CharCount alone is not relied on.
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) return 0;
    const int32_t p = Offset(cur->active_posinpar, index);
    // The paragraph end (and anything beyond) reads as a carriage return.
    if (p < 0 || p >= par->CharCount || size_t(p) >= par->CharItem.size()) return kParagraphEnd;
    return par->CharItem[size_t(p)];
}

// Overwrites a character in place; the length of the text and the character's attribute stay as
// they are. An index outside the paragraph is ignored, so the paragraph end that reading reports
// there cannot be replaced.
void TWPCustomRtfEdit::SetCPCharPlusIndex(int32_t index, char16_t C) {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) return;
    const int32_t p = Offset(cur->active_posinpar, index);
    if (p < 0 || p >= par->CharCount || size_t(p) >= par->CharItem.size()) return;
    par->CharItem[size_t(p)] = C;
    // The array was written past the paragraph's own editing methods, so what depends on the text
    // has to be told by hand: the general change mark, the log entry for this paragraph, and the
    // flag that has it initialized again.
    TParagraph::TextChanged();
    NoteTextChangeOf(par);
    par->prop.insert(paprMustInit);
}

char16_t TWPCustomRtfEdit::CPWideChar() {
    return GetCPCharPlusIndex(0);
}
void TWPCustomRtfEdit::SetCPWideChar(char16_t value) {
    SetCPCharPlusIndex(0, value);
}
// The same 16-bit character as CPWideChar; nothing is narrowed to 8 bits.
char16_t TWPCustomRtfEdit::CPChar() {
    return CPWideChar();
}
void TWPCustomRtfEdit::SetCPChar(char16_t value) {
    SetCPWideChar(value);
}
// At the start of a paragraph this reads 13, not the last character of the paragraph before.
char16_t TWPCustomRtfEdit::CPPrevWideChar() {
    return GetCPCharPlusIndex(-1);
}
void TWPCustomRtfEdit::SetCPPrevWideChar(char16_t value) {
    SetCPCharPlusIndex(-1, value);
}
char16_t TWPCustomRtfEdit::CPPrevChar() {
    return CPPrevWideChar();
}
void TWPCustomRtfEdit::SetCPPrevChar(char16_t value) {
    SetCPPrevWideChar(value);
}

uint32_t TWPCustomRtfEdit::CPCharAttr() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    if (!par) return 0;
    int32_t pos = cur->active_posinpar;
    // The end of a paragraph reads the first character of the next
    // paragraph that has one.
    while (par && pos >= par->CharCount) {
        par = par->Next();
        pos = 0;
    }
    // No character follows anywhere, so the answer is 0, as it is without a cursor. Since 0 can be
    // a stored value too, it does not prove a failure.
    if (!par) return 0;
    return pos >= 0 && size_t(pos) < par->CharAttr.size() ? par->CharAttr[size_t(pos)] : 0;
}

void TWPCustomRtfEdit::SetCPCharAttr(uint32_t value) {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = CursorPar(cur);
    // Writing is stricter than reading: at the end of a paragraph CPCharAttr looks ahead to the
    // next character, while nothing is written here.
    if (!par || cur->active_posinpar < 0 || cur->active_posinpar >= par->CharCount) return;
    // Any value is stored; an index the attribute table does not hold reads
    // as the first entry.
    par->SetCharAttr(cur->active_posinpar, value);
}

// ---------------------------------------------------------------------------
// Cursor steps
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::CPMoveNext() {
    // This step and the five below answer false without a cursor, and otherwise pass on what the
    // cursor reports.
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->CPMoveNext();
}
bool TWPCustomRtfEdit::CPMoveBack() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->CPMoveBack();
}
bool TWPCustomRtfEdit::CPMoveDownLine() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->MoveDownLine();
}
bool TWPCustomRtfEdit::CPMoveDownPar() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->MoveDownPar();
}
bool TWPCustomRtfEdit::CPMoveUpLine() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->MoveUpLine();
}
bool TWPCustomRtfEdit::CPMoveUpPar() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->MoveUpPar();
}

// ---------------------------------------------------------------------------
// Line-based positions and the selection
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::GetPosition(int32_t& Pos, int32_t& lin, int32_t& par, int32_t& pos_in_par) {
    Pos = lin = par = pos_in_par = 0;
    TWPRTFDataCursor* cur = TextCursor();
    TWPRTFDataBlock* text = GetActiveText();
    TParagraph* cpar = CursorPar(cur);
    auto walk = [&](TWPRTFDataBlock* block) {
        for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->Next()) {
            if (p == cpar) {
                pos_in_par = cur->active_posinpar;
                Pos += pos_in_par;
                lin += cur->active_line();
                return true;
            }
            Pos += p->CharCount;
            lin += p->GetLineCount(true, false);
            ++par;
        }
        return false;
    };
    if (text) {
        walk(text);
    } else if (FMemo && FMemo->HasData()) {
        // Without an active text the blocks are searched in order. The counters are not reset in
        // between, so the result includes all blocks before the one that holds the cursor.
        TWPRTFDataCollectionBase* doc = FMemo->RTFData();
        for (int32_t i = 0; i < doc->Count(); ++i)
            if (walk(doc->Items(i))) break;
    }
}

void TWPCustomRtfEdit::SetPosition(int32_t topos, int32_t tolin, int32_t topar,
                                   int32_t topos_in_par) {
    // One target is used, by rank: a position other than zero, then a line, then a paragraph with
    // its offset. Four zeros mean the start of the text.
    if (topos != 0 || (tolin == 0 && topar == 0 && topos_in_par == 0)) {
        SetCPPosition(topos);
        return;
    }
    TWPRTFDataCursor* cur = TextCursor();
    TWPRTFDataBlock* text = GetActiveText();
    if (!cur || !text) return;
    // Paragraph 0 is asked for by giving an offset above zero, since 0 alone counts as "not
    // given". A negative paragraph with an offset still counts as a request, but no number matches
    // it and the walk runs to the end.
    const bool byPar = topar != 0 || (topos_in_par > 0 && topar >= 0);
    int32_t linesBefore = 0, nr = 0;
    for (TParagraph* p = text->_FFirstPar(); p; p = p->Next(), ++nr) {
        const int32_t lines = p->GetLineCount(true, false);
        if (tolin != 0 && int64_t(linesBefore) + lines > tolin) {
            cur->MoveTo(p, p->LineOffset(tolin - linesBefore), true, false);
            return;
        }
        if (tolin == 0 && byPar && nr == topar) {
            cur->MoveTo(p, topos_in_par, true, false);
            return;
        }
        // A line or paragraph beyond the text ends up here: the cursor goes behind the last
        // character.
        if (!p->Next()) {
            cur->MoveTo(p, p->CharCount, true, false);
            return;
        }
        linesBefore += lines;
    }
}

// Clears the selection and reports whether there was one. The two-finger mark and an idle sizing
// line are cleared in any case, even if nothing was selected.
bool TWPCustomRtfEdit::HideSelection() {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return false;
    // A selection made by a two-finger tap ends here too.
    FMemo->_SelectionBy2FingerTab = false;
    // A border line shown for sizing goes unless a drag is running.
    if (cur->_FMouseSizePar && !FMouseSizeing) {
        FMemo->FShowFrameLine = wpNoFrameLine;
        FMemo->FShowFrameLinePos = 0;
        cur->_FMouseSizePar = nullptr;
    }
    const bool had = cur->HideSelection();
    if (had) {
        // The buffer still holds the highlighted text, so it is declared outdated before the new
        // paint is asked for; otherwise that paint could show the old selection again.
        FMemo->_DBufferIsValid = false;
        Invalidate();
    }
    return had;
}

} // namespace verbora
