// Moving the caret a line down or up over the formatted lines of the
// paragraphs, into and out of tables and text boxes, keeping the widest
// column (or x offset) of consecutive vertical moves.
#include "engine/document/data_cursor.h"

#include "engine/document/data_cursor_move_p.h"
#include "engine/document/engine_basis.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"

#include <algorithm>

namespace verbora {

using namespace cursor_move;

namespace {

// A paragraph without formatted lines counts as one line starting at 0. The clamp covers lines
// whose start lies beyond the present text.
int32_t LastLineStart(const TParagraph* p) {
    return p->LineCount() > 0 ? std::clamp(p->Lines.back().CharStart, 0, p->CharCount) : 0;
}

// Walks over table and row nodes to the next paragraph that holds text.
TParagraph* NextTextPar(TWPRTFDataCursor* cur, TParagraph* p) {
    // p is a copy, so this only looks ahead: the cursor is used for its stepping rule and its
    // caret does not move.
    int32_t pos = 0;
    bool ok = cur->MoveDownPar(p, pos);
    for (int guard = 0; ok && IsStructure(p) && guard < 100000; ++guard)
        ok = cur->MoveDownPar(p, pos);
    return ok ? p : nullptr;
}

// Starts at the parent, so p itself is not considered even if it has the type.
TParagraph* EnclosingOfType(TParagraph* p, TWPParagraphType type) {
    for (p = p ? p->ParentPar() : nullptr; p; p = p->ParentPar())
        if (p->ParagraphType() == type) return p;
    return nullptr;
}

// The cell below (or above) in the same column, passing cells covered by a
// vertical merge.
TParagraph* CellInNextRow(TParagraph* cell, bool down) {
    // Column numbers are looked up in the neighbouring row. Null means the table has no further
    // row with that column, or that the merged cells reach its edge.
    const int32_t col = cell->ColNr();
    TParagraph* c = down ? cell->GetRowNext(col) : cell->GetRowPrior(col);
    for (int guard = 0; c && c->prop.contains(paprRowMerge) && guard < 100000; ++guard)
        c = down ? c->GetRowNext(col) : c->GetRowPrior(col);
    return c;
}
} // namespace

bool TWPRTFDataCursor::MoveDownLine() {
    if (FNoManualChange || !active_paragraph) return false;
    const bool useX = FRTFEngine && !HasOption(FRTFEngine, wpDisableXPosLineUpDown);
    TParagraph* p = active_paragraph;
    // At a wrap position the flag decides whether the caret counts as on the line that ends there
    // or on the one that begins.
    const int32_t lin = p->LineCount() > 0 ? p->LineOfPos(active_posinpar, _ShowCAtLineEnd) : 0;
    const bool validLine = lin < p->LineCount();
    const int32_t start = validLine ? p->Lines[size_t(lin)].CharStart : 0;
    const bool atEnd =
        validLine && p->Lines[size_t(lin)].CharPLen <= int64_t(FMaxPosInLine) - start + 1;
    // Both values are taken now because every MoveTo below resets the remembered ones. The maximum
    // keeps the widest column across short lines: from column 30 over a line of 5, the next step
    // still uses max(30, 5) = 30.
    const int32_t savedX = useX ? std::max(FMaxPosInLineX, cursor_pos_x()) : 0;
    const int32_t savedCol = std::max(FMaxPosInLine, active_posinpar - start);

    // Puts the caret on the first line of `par` at the remembered column.
    auto placeAtColumn = [&](TParagraph* par) {
        MoveTo(par, 0, false);
        // The caret was redirected into an edit field; setting the column could move it out again.
        if (_PositionedAtField) return;
        if (savedX > 0)
            set_cursor_pos_x(savedX);
        else
            set_cursor_pos(savedCol);
    };

    bool result = false;
    if (validLine && lin < p->LineCount() - 1) {
        const TLine& next = p->Lines[size_t(lin) + 1];
        const int32_t target = next.CharStart;
        int32_t column = savedCol;
        // For a line starting at 20 with 8 characters and column 30, the column becomes 8 and the
        // position 28, where the following line also begins. The flag shows it at the end of the
        // wanted line and is set before MoveTo, which only keeps a flag already set. If the line
        // ends in a line feed, the caret stops before it at 27.
        if (column >= next.CharPLen) {
            column = next.CharPLen;
            _ShowCAtLineEnd = true;
            if (CharAt(p, next.CharStart + next.CharPLen - 1) == kLineFeed) {
                column = std::max(next.CharPLen - 1, 0);
                _ShowCAtLineEnd = false;
            }
        }
        const int32_t before = active_posinpar;
        // Goes to the last character of the next line, such as 27 for a line starting at 20 with 8
        // characters. A line that begins with a line feed has nothing before it to stand on, so
        // its start is taken.
        if (atEnd) {
            if (target > 1 && CharAt(p, target) == kLineFeed)
                MoveTo(p, target, false);
            else
                MoveTo(p, next.CharPLen > 0 ? target + next.CharPLen - 1 : target, false);
        } else {
            MoveTo(p, target + column, false);
            if (useX && savedX > 0) set_cursor_pos_x(savedX);
        }
        // The placing above can end where it began. The caret is then pushed on to the next
        // paragraph, or by one character if there is none, so repeated calls do not hang on a
        // line.
        if (active_paragraph == p && active_posinpar == before) {
            if (TParagraph* n = NextTextPar(this, p))
                MoveTo(n, 0, false);
            else
                MoveTo(p, before + 1, false);
        }
        result = true;
    } else if (TParagraph* cell = CellAround(p)) {
        // As long as the cell has more content, through a sibling or a nested child, the move
        // stays in document order and does not look at the row below.
        if ((p != cell && p->NextPar()) || p->ChildPar()) {
            if (TParagraph* n = NextTextPar(this, p)) {
                placeAtColumn(n);
                result = true;
            }
        } else {
            // The cell below; at the last row the paragraph after the table.
            for (int guard = 0; cell && guard < 1000; ++guard) {
                if (TParagraph* below = CellInNextRow(cell, true)) {
                    // The column is passed as a position; MoveTo clamps it if the cell has less
                    // text.
                    result = MoveTo(below, savedCol, false);
                    break;
                }
                TParagraph* table = cell->ParentTable();
                if (!table) break;
                if (TParagraph* after = table->NextPar()) {
                    result = MoveTo(after, savedCol, false);
                    break;
                }
                if (EnclosingOfType(table, wpIsReportGroup)) {
                    // Nothing follows the table itself in a report group, so the nearest ancestor
                    // with a next sibling gives the place to go on.
                    TParagraph* q = table->ParentPar();
                    while (q && !q->NextPar())
                        q = q->ParentPar();
                    if (q) result = MoveTo(q->NextPar(), 0, false);
                    break;
                }
                TParagraph* parent = table->ParentPar();
                if (parent && parent->ParagraphType() == wpIsTextBoxPar) {
                    if (TParagraph* n = parent->Next()) result = MoveTo(n, 0, false);
                    break;
                }
                // For a nested table the loop repeats with the outer cell, looking for the row
                // below that one. Any other parent ends the search and the caret stays.
                cell = IsCellPar(parent) ? parent : nullptr; // a nested table
            }
        }
    } else if (TParagraph* n = NextTextPar(this, p)) {
        if (FSelectText && n->ParagraphType() == wpIsTextBoxPar && n->prev()) {
            // While selecting, a text box is not entered; the selection is taken to the end of the
            // content before it.
            TParagraph* end = InnerEnd(n->prev());
            result = MoveTo(end, end->CharCount, false);
        } else {
            placeAtColumn(n);
            result = true;
        }
    }
    if (active_paragraph && active_paragraph->ParagraphType() == wpIsTextBoxPar) {
        if (!active_paragraph->ChildPar())
            result = false;
        else
            MoveTo(active_paragraph->ChildPar(), 0, false);
    }
    // Put back last, since the calls of MoveTo above cleared both. The next vertical move relies
    // on them.
    FMaxPosInLine = savedCol;
    FMaxPosInLineX = savedX;
    // The column is adjusted after MoveTo has extended the selection, so its end is brought to the
    // final caret place here.
    if (FSelectText && result) SelectToHere(active_paragraph, active_posinpar);
    Broadcast(WPMSG_CaretMoved, active_paragraph);
    return result;
}

bool TWPRTFDataCursor::MoveUpLine() {
    if (FNoManualChange || !active_paragraph) return false;
    const bool useX = FRTFEngine && !HasOption(FRTFEngine, wpDisableXPosLineUpDown);
    TParagraph* p = active_paragraph;
    int32_t lin = p->LineCount() > 0 ? p->LineOfPos(active_posinpar, false) : 0;
    // The line was looked up without the flag, so a wrap position gives the lower line. With lines
    // starting at 0 and 10 and the caret at 10 shown at a line end, the line is corrected from 1
    // to 0.
    if (lin >= 1 && lin < p->LineCount() && _ShowCAtLineEnd &&
        active_posinpar == p->Lines[size_t(lin)].CharStart)
        --lin;
    const int32_t start =
        lin < p->LineCount() ? std::clamp(p->Lines[size_t(lin)].CharStart, 0, p->CharCount) : 0;
    const int32_t savedX = useX ? std::max(FMaxPosInLineX, cursor_pos_x()) : 0;
    const int32_t savedCol = std::max(FMaxPosInLine, active_posinpar - start);

    // Puts the caret on the last line of `par` at the remembered column.
    auto placeOnLastLine = [&](TParagraph* par) {
        // The start of the last line is the base from which the column or x offset is then
        // applied. A refused MoveTo makes the whole line move fail.
        if (!MoveTo(par, LastLineStart(par), false)) return false;
        if (_PositionedAtField) return true;
        if (savedX > 0)
            set_cursor_pos_x(savedX);
        else
            set_cursor_pos(savedCol);
        return true;
    };

    bool result = false;
    TParagraph* cell = CellAround(p);
    if (lin > 0 && lin < p->LineCount()) {
        const TLine& above = p->Lines[size_t(lin) - 1];
        int32_t target = above.CharStart;
        if (active_posinpar == target && target > 0 &&
            (target == p->CharCount || CharAt(p, target) == kLineFeed))
            --target;
        const int32_t before = active_posinpar;
        MoveTo(p, target, false);
        if (savedX <= 0) {
            // Limited to the last character of the line above. With 10 characters and column 14
            // this gives 9, because 10 would already be the start of the line being left.
            const int32_t column = std::min(savedCol, above.CharPLen - 1);
            if (!_PositionedAtField) set_cursor_pos(std::max(column, 0));
        } else {
            set_cursor_pos_x(savedX);
        }
        // If the caret did not move, it goes back one character so that the key still has an
        // effect.
        if (active_paragraph == p && active_posinpar == before && before > 0)
            MoveTo(p, before - 1, false);
        result = true;
    } else if (!cell) {
        TParagraph* q = p->prev();
        while (q && IsStructure(q))
            q = q->prev();
        if (TParagraph* c = CellAround(q)) {
            // Coming up into a table: the first cell of the row met.
            TParagraph* first = c->ParentPar() ? c->ParentPar()->ChildPar() : c;
            for (int guard = 0; first && first->prop.contains(paprRowMerge) && guard < 100000;
                 ++guard)
                first = first->GetRowPrior(first->ColNr());
            q = first;
        }
        // Text boxes standing before the paragraph are passed over to the content in front of
        // them. If there is none, q becomes null and the caret stays.
        for (int guard = 0; q && q->ParagraphType() == wpIsTextBoxPar && guard < 100000; ++guard)
            q = q->PrevPar() ? InnerEnd(q->PrevPar()) : nullptr;
        if (q)
            result = placeOnLastLine(q);
        else
            FMaxPosInLine = 0;
    } else if (p == cell || (!p->PrevPar() && p->ParentPar() == cell)) {
        // From the first paragraph of a cell the move goes up the same column and enters the cell
        // above at its last paragraph.
        if (TParagraph* up = CellInNextRow(cell, false)) {
            result = placeOnLastLine(InnerEnd(up));
        } else if (TParagraph* table = cell->ParentTable()) {
            TParagraph* before = table->PrevPar();
            if (before && before->ParagraphType() != wpIsTable) {
                result = placeOnLastLine(InnerEnd(before));
            } else if (before) {
                // Two tables directly after each other: the last row of the upper one is entered
                // in the same column. If it has fewer cells its last one is taken, so from column
                // 3 above a row of two cells the second is used.
                TParagraph* lastRow = before->RowLast();
                TParagraph* c = lastRow ? lastRow->ChildPar() : nullptr;
                for (int32_t i = 0; c && c->NextPar() && i < cell->ColNr(); ++i)
                    c = c->NextPar();
                if (c) result = placeOnLastLine(InnerEnd(c));
            } else if (TParagraph* parent = table->ParentPar()) {
                // The table is the first child of its parent, for example of an outer cell, so the
                // text of the parent itself is the next place up.
                result = placeOnLastLine(parent);
            }
        }
    } else if (TParagraph* q = p->prev()) {
        result = placeOnLastLine(q);
    }
    // Without a result the old column is not put back, so the reset to 0 at the top of the
    // document remains in force.
    FMaxPosInLine = result ? savedCol : FMaxPosInLine;
    FMaxPosInLineX = savedX;
    if (FSelectText && result) SelectToHere(active_paragraph, active_posinpar);
    Broadcast(WPMSG_CaretMoved, active_paragraph);
    return result;
}

} // namespace verbora
