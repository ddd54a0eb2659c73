// Selections by unit: everything, a word, a line, pages and table cells;
// the selection's ends, and scrolling a position to a window point.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "platform/codepage.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace verbora {

// An editor that only allows edit fields never reaches the full selection: it selects the current
// field and returns.
void TWPCustomRtfEdit::SelectAll() {
    if (!FMemo || FMemo->EditOptionsEx2().contains(wpDisableSelectAll)) return;
    if (!CheckHasBody()) return;
    if (FMemo->ProtectedProp().contains(ppAllExceptForEditFields)) {
        // In form completion only the field being filled in.
        FMemo->Cursor()->SelectThisField();
        Invalidate();
        return;
    }
    // INT_MAX as the length reaches the end of any text without measuring it. The last argument is
    // false, so this path does not call Repaint.
    SetSelPosLen(0, INT_MAX, false);
}

// In "ab cd", position 4 walks back to the space at 2, steps to 3 and selects 3 to 5. Position 2,
// on the space itself, first steps back to 1 and selects 0 to 2. Between two delimiters the word
// that starts right after the cursor is taken, if there is one.
void TWPCustomRtfEdit::SelectWord() {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return;
    int32_t pos = std::clamp(cur->active_posinpar, 0, par->CharCount);
    // The paragraph's end counts as a delimiter, so neither scan asks IsWordDelimiter about a
    // position behind the last character.
    const auto delimiter = [par](int32_t i) {
        return i >= par->CharCount || par->IsWordDelimiter(i);
    };
    // A cursor just behind a word (on the delimiter after it) takes that word.
    if (pos > 0 && delimiter(pos) && !delimiter(pos - 1)) --pos;
    while (pos > 0 && !delimiter(pos))
        --pos;
    // The backward scan stops on the delimiter before the word, so the start is one further. At
    // position 0 on a letter there is nothing to step over.
    if (delimiter(pos) && pos < par->CharCount) ++pos;
    int32_t end = pos;
    while (end < par->CharCount && !delimiter(end))
        ++end;
    // The old selection goes before the cursor moves, and the start must be set before
    // SelectToHere extends from it.
    cur->HideSelection();
    cur->MoveTo(par, pos, false);
    cur->SelectFromHere(par, pos);
    cur->SelectToHere(par, end, false, true);
    FMemo->_DBufferIsValid = false;
    Invalidate();
}

void TWPCustomRtfEdit::SelectLine() {
    if (TWPRTFDataCursor* cur = TextCursor(); cur && cur->active_paragraph) {
        cur->SelectLine();
        FMemo->_DBufferIsValid = false;
        Invalidate();
    }
}

// Pages count from 0 and endpage is included. For pages 1 to 2 of five, the selection runs from
// the first position on page 1 to the first position on page 3.
bool TWPCustomRtfEdit::SelectPages(int32_t startpage, int32_t endpage) {
    TWPRTFDataCursor* cur = TextCursor();
    TWPRTFDataBlock* shown = FMemo ? FMemo->DisplayedText() : nullptr;
    if (!cur || !shown || startpage < 0) return false;
    const int32_t pages = shown->PageCount();
    if (startpage >= pages) return false;
    TParagraph* startPar = nullptr;
    int32_t startPos = 0;
    if (!FMemo->GetFirstParOnPage(startpage, startPar, startPos) || !startPar) return false;
    cur->HideSelection();
    cur->MoveTo(startPar, startPos, false);
    cur->SelectFromHere(startPar, startPos);
    TParagraph* endPar = nullptr;
    int32_t endPos = 0;
    // The addition is done in 64 bits because endpage may be INT_MAX. An endpage at or beyond the
    // last page selects to the end of the last paragraph, as no following page exists to mark the
    // end.
    if (int64_t(endpage) + 1 >= pages) {
        endPar = cur->LastPar();
        endPos = endPar ? endPar->CharCount : 0;
    } else if (!FMemo->GetFirstParOnPage(endpage + 1, endPar, endPos) || !endPar) {
        // The start was already set, so a failed lookup of the end removes the selection begun
        // above.
        cur->HideSelection();
        return false;
    }
    if (!endPar) return false;
    const bool result = cur->SelectToHere(endPar, endPos, false, true);
    FMemo->_DBufferIsValid = false;
    Invalidate();
    return result;
}

// Works through the real selection: the user's earlier selection is lost and the cursor has moved
// afterwards. If the pages can't be selected the result is an empty string.
QString TWPCustomRtfEdit::GetPagesAsString(int32_t FromPage, int32_t ToPage,
                                           const QString& format) {
    if (!SelectPages(FromPage, ToPage)) return QString();
    const QByteArray bytes = AsANSIString(format, true, false);
    HideSelection();
    return kesto::platform::FromCp1252(bytes);
}

// A null par means the cell TableCell() returns. Paragraphs that are not cells of a table are
// ignored.
void TWPCustomRtfEdit::SelectCell(TParagraph* par, bool Add) {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return;
    if (!par) par = TableCell();
    if (!par || !par->IsCell() || !par->ParentTable()) return;
    TParagraph* table = par->ParentTable();
    TParagraph *spar = nullptr, *epar = nullptr;
    int32_t spos = 0, epos = 0;
    const bool selected = GetSelStartEnd(spar, spos, epar, epos);
    // Adding works only within one table. If the present selection starts elsewhere, or there is
    // none, Add is ignored and the cell replaces the selection.
    const bool sameTable = selected && spar && spar->ParentTable() == table;
    if (!Add || !sameTable) {
        HideSelection();
        cur->SelectCell(par, false, false);
    } else {
        cur->SelectCell(par, true, true);
    }
    // The selection from the marks: from the first marked cell in row order
    // to the end of the last one (its innermost last paragraph when it holds
    // a table), not to the end of that cell's row.
    std::vector<TParagraph*> marked;
    // Walking rows, then cells, gives the marked cells in reading order, so the last entry is the
    // one where the selection has to end.
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            if (c->prop.contains(paprCellIsSelected)) marked.push_back(c);
    if (!marked.empty() && cur->SelectCells(marked)) {
        TParagraph* end = marked.back();
        // Goes to the last child at each level until a paragraph has no children. For a cell that
        // ends in a nested table this leads to the last paragraph of that table's last cell.
        while (end->ChildPar()) {
            TParagraph* last = end->ChildPar();
            while (last->NextPar())
                last = last->NextPar();
            end = last;
        }
        cur->block_e_par = end;
        cur->block_e_posinpar = end->CharCount;
    }
    FMemo->_DBufferIsValid = false;
    Repaint();
}

// The outputs are cleared first, so without a selection they come back as null and 0. Use the
// paragraphs only after a true result, which guarantees that both are set.
bool TWPCustomRtfEdit::GetSelStartEnd(TParagraph*& startpar, int32_t& startpos, TParagraph*& endpar,
                                      int32_t& endpos) {
    startpar = endpar = nullptr;
    startpos = endpos = 0;
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !cur->IsSelected()) return false;
    startpar = cur->block_s_par;
    startpos = cur->block_s_posinpar;
    endpar = cur->block_e_par;
    endpos = cur->block_e_posinpar;
    return startpar && endpar;
}

// Places the text position RelX, RelY from the window's corner. A point at x 500 with RelX 100
// needs a left offset of 400.
void TWPCustomRtfEdit::ScrollToPosition(int32_t Pos, int32_t RelX, int32_t RelY) {
    TWPRTFDataBlock* block = FMemo && FMemo->HasData() ? GetActiveText() : nullptr;
    if (!block) return;
    int32_t posinpar = 0;
    TParagraph* par = block->SetPosition(Pos, posinpar);
    if (!par) return;
    int32_t page = -1, x = 0, y = 0;
    // The page starts at -1, so a position the engine assigns to no page leaves the view where it
    // is.
    if (!FMemo->GetXYPositionAtRTF(block, par, posinpar, page, x, y, {}) || page < 0) return;
    // The engine's point is on the desktop already: the page's place is in.
    FMemo->SetLeftOffset(x - RelX);
    FMemo->SetTopOffset(y - RelY);
    FMemo->_DBufferIsValid = false;
    Repaint();
}

} // namespace verbora
