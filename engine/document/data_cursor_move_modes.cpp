// Select modes: a word (growing to sentence, paragraph and cell), a
// bracketed range, a line, a paragraph, cells, rows, columns, tables,
// fields and a whole block.
#include "engine/document/data_cursor.h"

#include "engine/document/data_cursor_move_p.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>
#include <string_view>

namespace verbora {

using namespace cursor_move;

namespace {
// The character as the word rules see it: codes above 255 count as 255,
// the paragraph end as 13, outside the text 0.
int32_t AnsiCharAt(const TParagraph* p, int32_t i) {
    if (i < 0 || i > p->CharCount) return 0;
    // The index equal to CharCount is a valid caret position and reads as 13, and so does an index
    // past the stored characters when CharItem is shorter than CharCount.
    if (i == p->CharCount || size_t(i) >= p->CharItem.size()) return 13;
    const char16_t c = p->CharItem[size_t(i)];
    return c < 256 ? c : 255;
}

bool IsStartDelimiter(int32_t c) {
    // Codes above 167 never delimit a word.
    static constexpr std::u16string_view kDelimiters = u"\x01\x02\x03\t\n ()*-/[]\u00A0";
    // The test for c > 0 keeps out the 0 that AnsiCharAt gives outside the text. The 13 of the
    // paragraph end is not in the set either, so scans have to stop at CharCount themselves.
    return c > 0 && c <= 167 && kDelimiters.find(char16_t(c)) != std::u16string_view::npos;
}
bool IsEndDelimiter(int32_t c) {
    // Comma, dot and semicolon stop the forward scan but not the backward one: in "ab.cd" position
    // 0 gives the word 0 to 2, position 3 gives 0 to 5.
    return IsStartDelimiter(c) || c == ',' || c == '.' || c == ';';
}
bool IsSentenceEnd(int32_t c) {
    return c == '!' || c == '?' || c == '.';
}
bool IsBlank(int32_t c) {
    return c == 32 || c == 9 || c == 160;
}

// The partner of a bracket, 0 for other characters.
constexpr std::u16string_view kOpening = u"(<[{";
constexpr std::u16string_view kClosing = u")>]}";
int32_t ClosingBracket(int32_t c) {
    const size_t i = c > 0 && c < 256 ? kOpening.find(char16_t(c)) : std::u16string_view::npos;
    return i == std::u16string_view::npos ? 0 : kClosing[i];
}
int32_t OpeningBracket(int32_t c) {
    const size_t i = c > 0 && c < 256 ? kClosing.find(char16_t(c)) : std::u16string_view::npos;
    return i == std::u16string_view::npos ? 0 : kOpening[i];
}

// Sets s and e to the half-open range of the sentence around pos, falling back to the paragraph
// ends when no end mark is found. In "One. Two." position 5 gives 5 to 9 and position 1 gives 0 to
// 5, because the blank after a mark belongs to the sentence before it.
void SentenceAround(const TParagraph* p, int32_t pos, int32_t& s, int32_t& e) {
    s = 0;
    // Starts one before pos, so a mark at pos itself closes this sentence instead of opening the
    // next. A mark right after a numeral is passed over here; the forward scan below passes over
    // one right before a numeral.
    for (int32_t k = std::min(pos, p->CharCount) - 1; k >= 0; --k)
        if (IsSentenceEnd(AnsiCharAt(p, k)) && !(k > 0 && p->IsNum(k - 1))) {
            s = k + 1;
            while (s < p->CharCount && IsBlank(AnsiCharAt(p, s)))
                ++s;
            break;
        }
    e = p->CharCount;
    for (int32_t k = std::max(pos, 0); k < p->CharCount; ++k)
        if (IsSentenceEnd(AnsiCharAt(p, k)) && !(k + 1 < p->CharCount && p->IsNum(k + 1))) {
            e = k + 1;
            while (e < p->CharCount && IsBlank(AnsiCharAt(p, e)))
                ++e;
            break;
        }
}
} // namespace

// Picks the range from the character at the position: a field pair, a bracket pair, or else the
// word. With ExtendSelection a repeated call grows the range already selected. The result tells
// whether a text range was made here.
bool TWPRTFDataCursor::SelectWord(TParagraph* Par, int32_t posinpar, bool ExtendSelection) {
    // Reset ahead of the early returns, so a refused call does not leave the mode of an earlier
    // selection behind.
    FLastSelectMode = wpSelectUnknown;
    if (FLockSelection) return false;
    FSelectText = false;
    if (!Par) return false;
    const int32_t pos = std::clamp(posinpar, 0, Par->CharCount);
    const int32_t c = AnsiCharAt(Par, pos);
    int32_t start = pos, end = pos;
    bool fieldPair = false;
    // Codes 2 and 3 open and close a field in the text. Depth counting finds the matching 3 when
    // fields are nested; without one fieldPair stays false and the word rules below apply.
    if (c == 2) {
        int32_t depth = 0;
        for (int32_t i = pos; i < Par->CharCount; ++i) {
            const int32_t k = AnsiCharAt(Par, i);
            if (k == 2) ++depth;
            if (k == 3 && --depth == 0) {
                end = i + 1;
                fieldPair = true;
                break;
            }
        }
    }
    if (fieldPair) {
        // Marked as a field selection once it is made, below.
    } else if (int32_t close = ClosingBracket(c)) {
        // Preset to the bracket alone, which is what gets selected if no partner turns up in this
        // paragraph. Depth starts at 1 for the bracket itself, so in "(a(b)c)" position 0 runs
        // past the inner pair and ends at 7.
        end = pos + 1;
        for (int32_t i = pos + 1, depth = 1; i < Par->CharCount; ++i) {
            const int32_t k = AnsiCharAt(Par, i);
            if (k == c) ++depth;
            if (k == close && --depth == 0) {
                end = i + 1;
                break;
            }
        }
    } else if (int32_t open = OpeningBracket(c)) {
        end = pos + 1;
        for (int32_t i = pos - 1, depth = 1; i >= 0; --i) {
            const int32_t k = AnsiCharAt(Par, i);
            if (k == c) ++depth;
            if (k == open && --depth == 0) {
                start = i;
                break;
            }
        }
    } else {
        // Tests the character before start, so a position just behind a word still finds it: in
        // "ab cd" position 2 gives 0 to 2.
        while (start > 0 && !IsStartDelimiter(AnsiCharAt(Par, start - 1)))
            --start;
        while (end < Par->CharCount && !IsEndDelimiter(AnsiCharAt(Par, end)))
            ++end;
    }
    // Growth works by comparing the present selection with the ranges computed for this position,
    // not by a stored step. In "One. Two." at position 5 repeated calls give 5 to 8, then 5 to 9,
    // then 0 to 9, and then the cell if the paragraph lies in one.
    if (ExtendSelection && !fieldPair && IsSelected(false)) {
        int32_t ss = 0, ee = 0;
        TParagraph* sp = GetBlockStart(ss);
        TParagraph* ep = GetBlockEnd(ee);
        int32_t sentS = 0, sentE = 0;
        SentenceAround(Par, pos, sentS, sentE);
        if (sp == Par && ep == Par && parblock_count == 0) {
            if (ss == start && ee == end && (sentS != start || sentE != end)) {
                start = sentS;
                end = sentE;
            } else if (ss == sentS && ee == sentE && (ss != 0 || ee != Par->CharCount)) {
                start = 0;
                end = Par->CharCount;
            } else if (ss == 0 && ee == Par->CharCount && CellAround(Par)) {
                // Works from active_paragraph rather than Par. The false that follows means no
                // text range was made, even though the cell may now be selected.
                SelectThisCell(false);
                return false;
            } else if (ss == start && ee == end) {
                // Word and sentence are the paragraph: grow straight to it.
                start = 0;
                end = Par->CharCount;
            }
        }
    }
    FLastSelectMode = wpSelectWord;
    // An empty range, as between two blanks, leaves the present selection as it is.
    if (start >= end) return false;
    // Sets the anchor and FSelectText; without them SelectToHere would start from the caret
    // instead of from start.
    SelectFromHere(Par, start);
    SelectToHere(Par, end, false, false);
    // Has to come after both calls, since each of them clears the flag.
    if (fieldPair) fHasFieldSelection = true;
    if (FRTFEngine) FRTFEngine->Repaint();
    return true;
}

// Writes the block ends directly and leaves the caret where it is. A paragraph without lines is
// taken whole.
void TWPRTFDataCursor::SelectLine() {
    TParagraph* p = active_paragraph;
    if (!p) return;
    HideSelection();
    int32_t from = 0, to = p->CharCount;
    if (p->LineCount() > 0) {
        const TLine& L = p->Lines[size_t(p->LineOfPos(active_posinpar, _ShowCAtLineEnd))];
        from = std::clamp(L.CharStart, 0, p->CharCount);
        // Adds in 64 bits so that a large CharPLen cannot overflow. With CharStart 10, CharPLen 8
        // and CharCount 15 the range is 10 to 15.
        to = int32_t(std::clamp<int64_t>(int64_t(L.CharStart) + L.CharPLen, from, p->CharCount));
    }
    block_s_par = block_e_par = p;
    block_s_posinpar = from;
    block_e_posinpar = to;
    block_reverse = false;
    FLastSelectMode = wpSelectLine;
    Broadcast(WPMSG_SelectionChanged);
}

// A null Par stands for the active paragraph. The caret does not move, so it may lie outside the
// block made here.
void TWPRTFDataCursor::SelectParagraph(TParagraph* Par) {
    if (!Par) Par = active_paragraph;
    if (!Par) return;
    HideSelection();
    block_s_par = block_e_par = Par;
    block_s_posinpar = 0;
    block_e_posinpar = Par->CharCount;
    block_reverse = false;
    FLastSelectMode = wpSelectParagraph;
    Broadcast(WPMSG_SelectionChanged);
}

// ---------------------------------------------------------------------
// Cells, rows, columns, tables

bool TWPRTFDataCursor::SelectThisCell(bool AddToSelection) {
    TParagraph* cell = CellAround(active_paragraph);
    if (!cell || HasOption(FRTFEngine, wpDisableSelection)) {
        // Listeners are told even when the call is refused, as in the row, column, table and field
        // variants.
        Broadcast(WPMSG_SelectionChanged);
        return false;
    }
    if (!(AddToSelection && parblock_count > 0)) HideSelection();
    // When adding, an existing start is kept and the end alone moves to the new cell.
    if (!block_s_par || !AddToSelection) {
        block_s_par = cell;
        block_s_posinpar = 0;
    }
    block_e_par = InnerEnd(cell);
    block_e_posinpar = block_e_par->CharCount;
    block_reverse = false;
    MarkCell(cell);
    Broadcast(WPMSG_SelectionChanged);
    return true;
}

// The cell argument may be any paragraph inside a cell, and null means the active one. The result
// is true once at least one cell is marked.
bool TWPRTFDataCursor::SelectThisRow(bool AddToSelection, TParagraph* cell) {
    cell = CellAround(cell ? cell : active_paragraph);
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    if (!row || row->ParagraphType() != wpIsTableRow || HasOption(FRTFEngine, wpDisableSelection)) {
        Broadcast(WPMSG_SelectionChanged);
        return false;
    }
    // A block that runs backwards is dropped even when adding, because ExtendByCell keeps the
    // start and moves just the end.
    if (!(AddToSelection && parblock_count > 0 && !block_reverse)) HideSelection();
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        ExtendByCell(c);
    }
    block_reverse = false;
    Broadcast(WPMSG_SelectionChanged);
    return parblock_count > 0;
}

bool TWPRTFDataCursor::SelectThisColumn(bool AddToSelection, TParagraph* cell) {
    cell = CellAround(cell ? cell : active_paragraph);
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    TParagraph* table = row ? row->ParentPar() : nullptr;
    if (!table || table->ParagraphType() != wpIsTable ||
        HasOption(FRTFEngine, wpDisableSelection)) {
        Broadcast(WPMSG_SelectionChanged);
        return false;
    }
    if (!(AddToSelection && parblock_count > 0 && !block_reverse)) HideSelection();
    // The column is matched by child index, so a row that has no child at that index is skipped
    // below.
    const int32_t col = cell->ColNr();
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
        TParagraph* c = r->ParagraphType() == wpIsTableRow ? r->Children(col) : nullptr;
        if (!c) continue;
        ExtendByCell(c);
    }
    block_reverse = false;
    Broadcast(WPMSG_SelectionChanged);
    return parblock_count > 0;
}

bool TWPRTFDataCursor::SelectThisTable() {
    TParagraph* cell = CellAround(active_paragraph);
    // Climbs from cell to row to table, which makes this the innermost table around the caret.
    TParagraph* table = cell && cell->ParentPar() ? cell->ParentPar()->ParentPar() : nullptr;
    if (!table || table->ParagraphType() != wpIsTable ||
        HasOption(FRTFEngine, wpDisableSelection)) {
        Broadcast(WPMSG_SelectionChanged);
        return false;
    }
    HideSelection();
    // Goes in row and cell order, so the block end comes to rest in the last cell marked.
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
        if (r->ParagraphType() != wpIsTableRow) continue;
        for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) {
            ExtendByCell(c);
        }
    }
    block_reverse = false;
    Broadcast(WPMSG_SelectionChanged);
    return parblock_count > 0;
}

bool TWPRTFDataCursor::SelectThisField() {
    TWPTextObj* open =
        FRTFEngine && active_paragraph
            ? FRTFEngine->OpenCodeAt(active_paragraph, active_posinpar, {wpobjMergeField})
            : nullptr;
    // A field without a closing partner is refused, since its contents would have no end.
    TWPTextObj* close = open ? open->EndTag() : nullptr;
    if (!close || !open->ParentPar() || HasOption(FRTFEngine, wpDisableSelection)) {
        Broadcast(WPMSG_SelectionChanged);
        return false;
    }
    HideSelection();
    TParagraph* op = open->ParentPar();
    // Placing the caret behind the opening object lets SelectToHere see that partner and leave the
    // closing object out. With the objects at 4 and 9 the range is 5 to 9.
    if (!MoveTo(op, op->PositionOfObject(open) + 1, false)) return false;
    // The caret stands right after the opening object, so the selection
    // ends before the closing one: the field's contents.
    return SelectToHere(close, false);
}

// Rebuilds the ends of a cell selection from the marks of the block.
bool TWPRTFDataCursor::RebuildCellSelection(bool cellsOnly) {
    // The paragraph marks decide here; the block ends and parblock_count are derived from them.
    // Callers can therefore change marks freely and need not keep the count.
    TParagraph* first = nullptr;
    TParagraph* last = nullptr;
    parblock_count = 0;
    if (FCursorRTFData)
        for (TParagraph* p = FCursorRTFData->_FFirstPar(); p; p = p->Next())
            if (p->prop.contains(paprCellIsSelected)) {
                if (!first) first = p;
                last = p;
                ++parblock_count;
            }
    if (!first) {
        block_s_par = block_e_par = nullptr;
        block_s_posinpar = block_e_posinpar = 0;
        return false;
    }
    // Cells from different rows widen the ends to whole rows, while the marks stay as they are.
    // With a cell of row 1 and one of row 3 the block runs from the first cell of row 1 to the
    // last cell of row 3.
    if (cellsOnly && first->ParentPar() != last->ParentPar()) {
        first = first->FirstSibling();
        last = last->LastSibling();
    }
    block_s_par = first;
    block_s_posinpar = 0;
    block_e_par = InnerEnd(last);
    block_e_posinpar = block_e_par->CharCount;
    block_reverse = false;
    return true;
}

bool TWPRTFDataCursor::SelectRow(TParagraph* Par, bool ContinueSelection, bool ToggleSelection) {
    if (!Par) return false;
    if (!ContinueSelection) ClearSelectionFlags();
    TParagraph* row = Par->ParagraphType() == wpIsTableRow ? Par : Par->ParentRow();
    // Still rebuilds, because ClearSelectionFlags may just have removed the marks the old ends
    // relied on.
    if (!row) return RebuildCellSelection(false);
    bool marked = false;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        marked = marked || c->prop.contains(paprCellIsSelected);
    // One marked cell is enough for a toggle to clear the whole row.
    const bool unmark = ToggleSelection && marked;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        if (unmark) {
            c->prop.erase(paprIsSelected);
            c->prop.erase(paprCellIsSelected);
        } else {
            c->prop.insert(paprIsSelected);
            c->prop.insert(paprCellIsSelected);
        }
    return RebuildCellSelection(false);
}

// Both marks are set and erased as a pair. The result tells whether a marked cell is left
// anywhere, so toggling off the last one gives false.
bool TWPRTFDataCursor::SelectCell(TParagraph* Par, bool ContinueSelection, bool ToggleSelection) {
    if (!Par) return false;
    if (!ContinueSelection) ClearSelectionFlags();
    TParagraph* cell = CellAround(Par);
    if (!cell) return RebuildCellSelection(true);
    if (ToggleSelection && cell->prop.contains(paprCellIsSelected)) {
        cell->prop.erase(paprIsSelected);
        cell->prop.erase(paprCellIsSelected);
    } else {
        cell->prop.insert(paprIsSelected);
        cell->prop.insert(paprCellIsSelected);
    }
    return RebuildCellSelection(true);
}

void TWPRTFDataCursor::SelectAll(TWPRTFDataBlock* aRTFData) {
    if (aRTFData) SetRTFData(aRTFData);
    if (!FCursorRTFData || !FCursorRTFData->_FFirstPar()) return;
    TParagraph* first = FCursorRTFData->_FFirstPar();
    // Table and row nodes cannot hold the caret, so the start goes down to the first paragraph
    // inside them. The guard bounds the descent.
    for (int guard = 0; IsStructure(first) && first->ChildPar() && guard < 10000; ++guard)
        first = first->ChildPar();
    TParagraph* last = LastPar();
    if (!last) return;
    if (!active_paragraph) MoveTo(first, 0, false);
    SelectFromHere(first, 0);
    // NoAutoSelExtension is true, as there is nothing beyond these ends for a field to be extended
    // into.
    SelectToHere(last, last->CharCount, false, true);
}

} // namespace verbora
