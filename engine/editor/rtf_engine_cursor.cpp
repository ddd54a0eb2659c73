// Cursor movement and caret: moves of the document cursor by mode (keys)
// and by point (clicks), the caret rectangle, the caret drawn or inverted
// on a canvas, scrolling the cursor into view and the hover range. Every
// step is one of the document cursor's own; this file only chooses them.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/flag_scope.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cmath>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

int32_t RoundHalfEven(long double v) {
    return int32_t(std::nearbyint(v));
}

// Both body kinds count the same here. c_pos and MoveCursor use this to let the cursor into a
// read-only body while other read-only blocks refuse it.
bool IsBodyKind(const TWPRTFDataBlock* b) {
    return b && (b->Kind() == wpIsBody || b->Kind() == wpIsLoadedBody);
}

// Gives 0 for a null paragraph or an index outside the text, so callers may look one or two
// characters past either end without a check of their own.
char16_t CharAt(const TParagraph* par, int32_t i) {
    return par && i >= 0 && i < par->CharCount && size_t(i) < par->CharItem.size()
               ? par->CharItem[size_t(i)]
               : char16_t(0);
}

// Descends to the innermost last paragraph (the last cell paragraph of a
// table).
TParagraph* InnerLast(TParagraph* p) {
    // Goes down by the last child at every level, whether or not a paragraph on the way holds text
    // itself.
    while (p && p->ChildPar())
        p = p->LastChild();
    return p;
}

// Unlike InnerLast this stops at the first paragraph that has text of its own, even when it has
// children too. An empty paragraph with children is passed through to its first child.
TParagraph* InnerFirst(TParagraph* p) {
    while (p && p->ChildPar() && p->CharCount == 0)
        p = p->ChildPar();
    return p;
}

// The paragraphs of a container in walk order, first to last.
TParagraph* NextInWalk(TParagraph* p) {
    return p ? p->Next() : nullptr;
}

bool IsMergeFieldObj(const TWPTextObj* o) {
    return o && o->ObjType() == wpobjMergeField;
}

bool OpeningMergeField(const TParagraph* par, int32_t i) {
    const TWPTextObj* o = par ? par->GetObjectRef(i) : nullptr;
    return IsMergeFieldObj(o) && o->IsOpening();
}

bool ClosingMergeField(const TParagraph* par, int32_t i) {
    const TWPTextObj* o = par ? par->GetObjectRef(i) : nullptr;
    return IsMergeFieldObj(o) && o->IsClosing();
}

// An index without an entry in CharPos counts as not zero-width, so the loops that skip zero-width
// characters stop there instead of running on.
bool ZeroWidth(const TParagraph* par, int32_t i) {
    return par && i >= 0 && i < par->CharCount && size_t(i) < par->CharPos.size() &&
           par->CharPos[size_t(i)].Width == 0;
}

// The index of a cell within its row.
int32_t CellIndex(const TParagraph* cell) {
    // Counts the siblings before the cell: the third cell of a row gives 2. A null cell gives 0,
    // which MoveToNeighbourTable uses as the first column when the cursor is in no cell.
    int32_t n = 0;
    for (const TParagraph* p = cell ? cell->PrevPar() : nullptr; p; p = p->PrevPar())
        ++n;
    return n;
}

// The cell that holds a paragraph: the paragraph itself or the nearest one
// above it whose parent is the row (to the model, paragraphs inside a cell
// count as cells too); a text box in between keeps its paragraphs.
TParagraph* CellOf(TParagraph* par) {
    // The row test comes before the text box test, so the nearest cell wins on the way up. A
    // paragraph in a text box meets the box before any cell further out and gets null.
    for (TParagraph* p = par; p; p = p->ParentPar()) {
        if (p->ParentPar() && p->ParentPar()->ParagraphType() == wpIsTableRow) return p;
        if (p->ParagraphType() == wpIsTextBoxPar) return nullptr;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Moves by mode

namespace {

// From the cursor's table (or paragraph) to the nearest table above or
// below: the same column of its last (first) row, else that row's first
// cell.
bool MoveToNeighbourTable(TWPRTFDataCursor* cur, bool below) {
    // Searches only the siblings after or before the current table, or the paragraph itself when
    // it is in none, and skips everything that is not a table. The column is looked up by index:
    // from the third cell the target is index 2, and a shorter row falls back to its first cell.
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return false;
    TParagraph* cell = CellOf(par);
    TParagraph* start = par->ParentTable() ? par->ParentTable() : par;
    TParagraph* t = below ? start->NextPar() : start->PrevPar();
    while (t && t->ParagraphType() != wpIsTable)
        t = below ? t->NextPar() : t->PrevPar();
    TParagraph* row = t ? (below ? t->ChildPar() : t->LastChild()) : nullptr;
    if (!row) return false;
    TParagraph* target = row->Children(CellIndex(cell));
    if (!target) target = row->ChildPar();
    if (!target) return false;
    // The cursor's fields are set directly instead of through MoveTo, and only once a target is
    // certain. Every return of false therefore leaves the cursor where it was.
    cur->active_paragraph = target;
    cur->active_posinpar = 0;
    return true;
}

} // namespace

bool TWPRTFEngineEdit::MoveToTableAbove() {
    return MoveToNeighbourTable(HasData() ? Cursor() : nullptr, false);
}

bool TWPRTFEngineEdit::MoveToTableBelow() {
    return MoveToNeighbourTable(HasData() ? Cursor() : nullptr, true);
}

void TWPRTFEngineEdit::CheckCursor() {
    if (HasData()) RTFData()->BroadcastToEngines(1007, nullptr, this);
}

namespace {

// The end of the cursor's line: after its last character, but before a
// single blank the line wraps at.
int32_t LineEndTarget(const TWPRTFDataCursor* cur, TParagraph* par, int32_t pos) {
    // A position where a line wraps is both the end of one line and the start of the next. With
    // _ShowCAtLineEnd the caret belongs to the earlier line, so the line is looked up one
    // character back.
    const int32_t lin = cur->_ShowCAtLineEnd && pos > 0 ? par->LineOfPos(pos - 1, false)
                                                        : par->LineOfPos(pos, false);
    int32_t np = par->LineCount() > 0 ? par->LineEndOffset(lin) + 1 : par->CharCount;
    np = std::min(np, par->CharCount);
    // Example: "ab cd" wraps after the blank, so the line's last index is 2 and np is 3. Index 2
    // is a blank with 'b' before and 'c' after it, so np becomes 2. At the paragraph's end, or
    // with several blanks, np stays.
    if (np < par->CharCount && CharAt(par, np - 1) == kSpace && CharAt(par, np) != kSpace &&
        CharAt(par, np - 2) != kSpace)
        --np;
    return np;
}

// From a closing merge field on to the start of the next editable field.
void MoveToNextEditableField(TWPRTFDataCursor* cur, TParagraph* par, int32_t pos) {
    // The search starts one past the closing tag and goes on through the following paragraphs.
    // Fields without wpobjWithinEditable are passed over, and the cursor stays put when no
    // editable one follows.
    TParagraph* p = par;
    int32_t i = pos + 1;
    bool done = false;
    while (p && !done) {
        for (; i < p->CharCount; ++i) {
            TWPTextObj* o = p->GetObjectRef(i);
            if (IsMergeFieldObj(o) && o->IsOpening() && o->Mode().contains(wpobjWithinEditable)) {
                cur->MoveTo(p, i);
                done = true;
                break;
            }
        }
        p = NextInWalk(p);
        i = 0;
    }
}

// The start of the word before `pos` (at a field that opens there, before
// the field too unless autoFieldSelection is off); pos > 0.
int32_t WordLeftTarget(TParagraph* par, int32_t pos, bool autoFieldSelection) {
    // Steps back over zero-width characters, then either over one punctuation character or over
    // the delimiters and the word before them. With blanks as delimiters, "one two" takes position
    // 7 to 4, and 4 to 0. An object ends the word as a delimiter does.
    int32_t p = std::min(pos, par->CharCount);
    while (p > 0 && ZeroWidth(par, p - 1) && !par->IsCharObject(p - 1))
        --p;
    if (p > 0 && par->IsPunctation(p - 1)) {
        --p;
    } else {
        while (p > 0 && par->IsWordDelimiter(p - 1) && !par->IsPunctation(p - 1))
            --p;
        while (p > 0 && !par->IsWordDelimiter(p - 1) && !par->IsCharObject(p - 1))
            --p;
    }
    // From the paragraph's end this gives at least one step back even if an object stopped the
    // loops at once: with 5 characters, 5 becomes 4. An empty paragraph gives 0.
    p = std::min(p, std::max(0, par->CharCount - 1));
    if (p > 0 && OpeningMergeField(par, p - 1) && autoFieldSelection) --p;
    // The second pass over zero-width characters is needed because the word's start, or the tag
    // just passed, may have further ones in front of it.
    while (p > 0 && ZeroWidth(par, p - 1) && !par->IsCharObject(p - 1))
        --p;
    return p;
}

// To the start of the word before the cursor; at the start of a text
// box's first paragraph to the end of what precedes the box.
void MoveWordLeft(TWPRTFDataCursor* cur, TParagraph* par, int32_t pos, bool showFieldNames,
                  bool autoFieldSelection) {
    // containerFirst is the first paragraph of the box, or of the whole block outside a box. Only
    // in a box does position 0 of it need the special way out; elsewhere MoveBack crosses to the
    // paragraph before.
    TParagraph* box = par->ParentSubPar();
    TParagraph* containerFirst = InnerFirst(box ? box->ChildPar() : cur->RTFData()->FirstPar());
    if (pos == 0 && par == containerFirst && box) {
        // If another text box comes directly before this one, the cursor goes to the end of that
        // box's last inner paragraph. With nothing before the box it does not move.
        TParagraph* before = box->prev();
        if (before && before->ParagraphType() == wpIsTextBoxPar) before = InnerLast(before);
        if (before) cur->MoveTo(before, before->CharCount);
    } else if (pos == 0) {
        cur->MoveBack(1, showFieldNames);
    } else {
        cur->MoveTo(par, WordLeftTarget(par, pos, autoFieldSelection));
    }
}

// To the start of the next word, or past the whole field a word move enters
// when autoFieldSelection is on; pos < the paragraph's length.
void MoveWordRight(TWPRTFDataCursor* cur, TParagraph* par, int32_t pos, bool autoFieldSelection) {
    // Three cases by the character at the cursor: punctuation is passed together with the blanks
    // after it, delimiters are passed as a run, and a word is passed with the delimiters behind
    // it. "one two" goes from 0 to 4, while "one, two" stops at 3 before the comma and then goes
    // to 5.
    const int32_t n = par->CharCount;
    int32_t p = pos;
    if (par->IsPunctation(p)) {
        ++p;
        while (p < n && par->IsSpace(p))
            ++p;
    } else if (par->IsWordDelimiter(p) || par->IsSpace(p)) {
        while (p < n && (par->IsWordDelimiter(p) || par->IsSpace(p)))
            ++p;
    } else {
        while (p < n && !par->IsWordDelimiter(p))
            ++p;
        // A plain delimiter ends the word; the delimiters after it are
        // passed up to punctuation.
        if (p < n && !par->IsPunctation(p) && !par->IsCharObject(p))
            while (p < n && (par->IsWordDelimiter(p) || par->IsSpace(p)) && !par->IsPunctation(p))
                ++p;
    }
    // Applies when the move ended right behind an opening tag. The closing tag may be in another
    // paragraph, so its own paragraph and index are looked up; if either is not found, the
    // ordinary word move below is used.
    if (p > 0 && OpeningMergeField(par, p - 1) && autoFieldSelection) {
        TWPTextObj* open = par->GetObjectRef(p - 1);
        TWPTextObj* close = open ? open->EndTag() : nullptr;
        TParagraph* cp = close ? close->ParentPar() : nullptr;
        const int32_t ci = cp ? cp->PositionOfObject(close) : -1;
        if (cp && ci >= 0) {
            cur->MoveTo(cp, ci + 1);
            return;
        }
    }
    while (p < n && ZeroWidth(par, p) && !par->IsCharObject(p))
        ++p;
    cur->MoveTo(par, p);
}

// Into the merge field the cursor stands in or after: behind its opening
// (start) or before its closing (end) tag.
void MoveToFieldStart(TWPRTFDataCursor* cur, TParagraph* par, int32_t pos) {
    // Searches backwards from the character before the cursor, so a cursor already right behind an
    // opening tag finds the same tag and stays. Tags are not paired: a field that closed before
    // the cursor counts too.
    TParagraph* p = par;
    int32_t i = pos - 1;
    while (p) {
        for (; i >= 0; --i)
            if (OpeningMergeField(p, i)) {
                cur->MoveTo(p, i + 1);
                return;
            }
        p = p->prev();
        // An empty paragraph gives -1, which skips the inner loop and goes on to the paragraph
        // before.
        i = p ? p->CharCount - 1 : -1;
    }
}

void MoveToFieldEnd(TWPRTFDataCursor* cur, TParagraph* par, int32_t pos) {
    // Starts at the cursor's own position, not behind it, so a cursor already in front of a
    // closing tag stays there when the move is repeated.
    TParagraph* p = par;
    int32_t i = pos;
    while (p) {
        for (; i < p->CharCount; ++i)
            if (ClosingMergeField(p, i)) {
                cur->MoveTo(p, i);
                return;
            }
        p = NextInWalk(p);
        i = 0;
    }
}

// The table moves: to the cell above or below (past the table's edge to
// the nearest table there), to the cell on the left or right, or to the
// nearest table above or below; false when there is none.
bool MoveInTables(TWPRTFDataCursor* cur, TParagraph* par, TWPMoveMode mode) {
    // The result alone does not prove a move: the column moves return true even without a target.
    // c_move therefore combines it with its own comparison of the position before and after.
    TParagraph* cell = CellOf(par);
    switch (mode) {
    case wpmRowUp:
    case wpmRowDown: {
        TParagraph* target = nullptr;
        if (cell) target = mode == wpmRowUp ? cell->RowUp() : cell->RowDown();
        if (target) return cur->MoveTo(target, 0);
        return MoveToNeighbourTable(cur, mode == wpmRowDown);
    }
    case wpmColumnLeft:
    case wpmColumnRight: {
        TParagraph* target =
            cell ? (mode == wpmColumnLeft ? cell->ColLeft() : cell->ColRight()) : nullptr;
        if (target) cur->MoveTo(target, 0);
        return true;
    }
    default:
        return MoveToNeighbourTable(cur, mode == wpmTableDown);
    }
}

// The layered header or footer the layer moves go to from `b`: the
// nearest smaller display order for wpmNextLayer (`next`), the nearest
// larger one for wpmPrevLayer.
TWPRTFDataBlock* NeighbourLayer(TWPRTFDataCollectionBase* doc, TWPRTFDataBlock* b, bool next) {
    // Comparisons are strict, so blocks with the same display order as `b` are not reached, and
    // among equal candidates the first in the collection wins. With orders 1, 3 and 5, going from
    // 3 gives 1 for `next` and 5 otherwise.
    TWPRTFDataBlock* best = nullptr;
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* o = doc->Items(i);
        // Only headers and footers with a display order above 0 take part in the layer moves.
        if (!o || o == b || (o->Kind() != wpIsHeader && o->Kind() != wpIsFooter) ||
            o->DisplayOrder() <= 0)
            continue;
        if (next) {
            if (o->DisplayOrder() < b->DisplayOrder() &&
                (!best || o->DisplayOrder() > best->DisplayOrder()))
                best = o;
        } else if (o->DisplayOrder() > b->DisplayOrder() &&
                   (!best || o->DisplayOrder() < best->DisplayOrder())) {
            best = o;
        }
    }
    return best;
}

} // namespace

// Runs one cursor move and returns whether paragraph or position changed. A change of
// _ShowCAtLineEnd or of the scroll offset alone is no move, so the result can be false although
// the view has scrolled.
bool TWPRTFEngineEdit::c_move(TWPMoveMode mode, bool mark) {
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur || !cur->RTFData()) return false;
    TParagraph* const par0 = cur->active_paragraph;
    const int32_t pos0 = cur->active_posinpar;
    auto movedFromStart = [&] {
        return cur->active_paragraph != par0 || cur->active_posinpar != pos0;
    };
    // These two modes ignore `mark`. They read the selection's bound first and only then switch
    // selecting off, because the bound has to be taken while the selection is still there.
    if (mode == wpmStartOfSelection || mode == wpmEndOfSelection) {
        if (!cur->IsSelected()) return false;
        int32_t p = 0;
        TParagraph* target =
            mode == wpmStartOfSelection ? cur->GetBlockStart(p) : cur->GetBlockEnd(p);
        cur->SetSelectText(false);
        cur->MoveTo(target, p);
        return movedFromStart();
    }
    // Has to come before the move, since the cursor's move functions called below are not told
    // about `mark`.
    cur->SetSelectText(mark);
    TParagraph* par = cur->active_paragraph;
    int32_t pos = cur->active_posinpar;
    if (!par) return false;
    bool keepPaging = false;
    bool moved = false;
    switch (mode) {
    case wpmLStart: {
        const int32_t lin = par->LineOfPos(pos, false);
        int32_t start = par->LineOffset(lin);
        if (cur->_ShowCAtLineEnd && pos == start && lin > 0) start = par->LineOffset(lin - 1);
        cur->_ShowCAtLineEnd = false;
        cur->MoveTo(par, start);
        // Cleared again after MoveTo, so the line's start is shown on its own line whatever the
        // move left in the flag.
        cur->_ShowCAtLineEnd = false;
        moved = movedFromStart();
        ShowCursor();
        break;
    }
    case wpmLEnd: {
        // LineEndTarget reads _ShowCAtLineEnd to find the current line, so the flag may be set
        // only afterwards. Set, it keeps the caret on this line when the target is also the next
        // line's start.
        cur->MoveTo(par, LineEndTarget(cur, par, pos));
        cur->_ShowCAtLineEnd = true;
        moved = movedFromStart();
        ShowCursor();
        break;
    }
    case wpmPagUp:
    case wpmPagDown: {
        // Paging must not clear FPagingOff at the end of c_move, since it holds the distance
        // scrolled without a cursor move.
        keepPaging = true;
        const bool down = mode == wpmPagDown;
        // A page step is four fifths of the window, so a fifth of the old view stays visible: 500
        // high gives 400.
        const int32_t step = MulDiv(WindowHeight(), 4, 5);
        if (EditOptions().contains(wpMoveCPOnPageUpDown)) {
            TParagraph* p = nullptr;
            int32_t pp = 0;
            // FPagingOff adds the steps that found no text. With a step of 400, a first page down
            // that finds nothing leaves 400 there, and the next one aims at FCursorY + 800.
            const int32_t y = down ? step + FCursorY + FPagingOff : FCursorY + FPagingOff - step;
            if (GetParAtXY(down ? FCursorX : 0, y, p, pp, true, true)) {
                // If the point a page away gives the same position again, the cursor moves a
                // single line instead, so that the key does not get stuck.
                if (p == par && pp == pos) {
                    if (down)
                        cur->MoveDownLine();
                    else
                        cur->MoveUpLine();
                } else {
                    cur->MoveTo(p, pp);
                }
                FCursorY += down ? FPagingOff + step : FPagingOff - step;
                FPagingOff = 0;
                moved = movedFromStart();
                ShowCursor();
            } else {
                // No text at the target: the view scrolls anyway and the step is kept for the next
                // page move.
                FPagingOff += down ? step : -step;
                SetTopOffset(TopOffset() + (down ? step : -step));
                // With FScrolledOut set after the scroll, the cursor goes to the very end or start
                // of its block and the collected distance starts again from 0.
                if (FScrolledOut) {
                    TWPRTFDataBlock* b = cur->RTFData();
                    if (down) {
                        TParagraph* last = InnerLast(b->LastPar());
                        if (last) cur->MoveTo(last, last->CharCount);
                    } else if (TParagraph* first = b->FirstPar()) {
                        cur->MoveTo(first, 0);
                    }
                    FPagingOff = 0;
                    moved = movedFromStart();
                }
                Repaint();
            }
        } else {
            // Without wpMoveCPOnPageUpDown only the view scrolls. The cursor stays and c_move
            // returns false.
            SetTopOffset(TopOffset() + (down ? step : -step));
            Repaint();
        }
        break;
    }
    case wpmHome: {
        cur->_ShowCAtLineEnd = false;
        // Inside a text box the start means the start of the box, not of the document block;
        // wpmEnd keeps to the box in the same way.
        TParagraph* box = par->ParentSubPar();
        TParagraph* first = box ? box->ChildPar() : cur->RTFData()->FirstPar();
        first = InnerFirst(first);
        if (first) cur->MoveTo(first, 0);
        moved = movedFromStart();
        break;
    }
    case wpmEnd: {
        TParagraph* box = par->ParentSubPar();
        TParagraph* last = InnerLast(box ? box->LastChild() : cur->RTFData()->LastPar());
        if (last) cur->MoveTo(last, last->CharCount);
        // Set after MoveTo so that the caret is shown at the end of the last line.
        cur->_ShowCAtLineEnd = true;
        moved = movedFromStart();
        break;
    }
    case wpmCLeft:
        cur->MoveBack(1, _sf);
        moved = movedFromStart();
        break;
    case wpmCRight: {
        cur->_ShowCAtLineEnd = false;
        // When only fields may be edited, a step right from a closing tag jumps over the locked
        // text to the next editable field. All other steps are ordinary ones, but with the _sf
        // argument forced to false.
        const bool fieldsOnly = ProtectedProp().contains(ppAllExceptForEditFields);
        if (fieldsOnly && ClosingMergeField(par, pos)) {
            MoveToNextEditableField(cur, par, pos);
        } else {
            cur->MoveNext(1, _sf && !fieldsOnly);
        }
        moved = movedFromStart();
        break;
    }
    case wpmCUp:
        // With no line above, the move goes on into the layer with the next smaller display order.
        // The call does not nest further, as the layer modes never call c_move, and its result is
        // measured from where the cursor stands then.
        if (cur->MoveUpLine())
            moved = movedFromStart();
        else
            moved = c_move(wpmNextLayer, mark);
        break;
    case wpmCDown:
        // The counterpart of wpmCUp: the layer with the next larger order is entered at its start,
        // while going up enters a layer at its end.
        if (cur->MoveDownLine())
            moved = movedFromStart();
        else
            moved = c_move(wpmPrevLayer, mark);
        break;
    case wpmWLeft:
        MoveWordLeft(cur, par, pos, _sf,
                     !EditOptionsEx().contains(wpNoAutoWordStartEndFieldSelection));
        moved = movedFromStart();
        break;
    case wpmWRight:
        // MoveWordRight needs a character at the cursor, so at the paragraph's end a plain step of
        // one position crosses to what follows.
        if (pos >= par->CharCount)
            cur->MoveNext(1, _sf);
        else
            MoveWordRight(cur, par, pos,
                          !EditOptionsEx().contains(wpNoAutoWordStartEndFieldSelection));
        moved = movedFromStart();
        break;
    case wpmFieldStart:
    case wpmFieldEnd:
        if (mode == wpmFieldStart)
            MoveToFieldStart(cur, par, pos);
        else
            MoveToFieldEnd(cur, par, pos);
        moved = movedFromStart();
        ShowCursor();
        break;
    case wpmRowUp:
    case wpmRowDown:
    case wpmColumnLeft:
    case wpmColumnRight:
    case wpmTableUp:
    case wpmTableDown:
        // MoveInTables has to be the left operand: movedFromStart compares the position after the
        // move.
        moved = MoveInTables(cur, par, mode) && movedFromStart();
        if (moved) Repaint();
        break;
    case wpmNextLayer:
    case wpmPrevLayer: {
        TWPRTFDataBlock* b = cur->RTFData();
        // Only a cursor in a header or footer with a display order above 0 changes layers.
        // Elsewhere wpmNextLayer does nothing.
        const bool layered =
            (b->Kind() == wpIsHeader || b->Kind() == wpIsFooter) && b->DisplayOrder() > 0;
        if (layered) {
            if (TWPRTFDataBlock* best = NeighbourLayer(RTFData(), b, mode == wpmNextLayer)) {
                if (mode == wpmNextLayer) {
                    TParagraph* last = InnerLast(best->LastPar());
                    if (last) cur->MoveTo(last, last->CharCount);
                } else if (TParagraph* first = InnerFirst(best->FirstPar())) {
                    cur->MoveTo(first, 0);
                }
            }
            moved = movedFromStart();
        } else if (mode == wpmPrevLayer && FLayoutMode <= wplayShowManualPageBreaks &&
                   !par->Next()) {
            // Reached from wpmCDown as well when no line is below: at the last paragraph the view
            // scrolls on by 100 although the cursor cannot move. `moved` stays false.
            SetTopOffset(TopOffset() + 100);
            Repaint();
        }
        break;
    }
    default:
        break;
    }
    // Any real move apart from paging makes the collected paging distance meaningless, as it was
    // counted from the old cursor place.
    if (moved && !keepPaging) FPagingOff = 0;
    return moved;
}

// Places the cursor at a point of the view, or with `mark` extends the selection to it. It returns
// true whenever a position was found and accepted, even if the cursor was there already. Unlike
// MoveCursor it raises no OnLeaveRTFDataBlock and stores no undo position.
bool TWPRTFEngineEdit::c_pos(int32_t x, int32_t y, bool mark, bool scroll) {
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur) return false;
    int32_t X = x, Y = y;
    const int32_t k = GetPageAtXY(X, Y, false, false);
    if (k < 0) return false;
    TWPRTFDataBlock* block = nullptr;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    TWPFrameBorder fb;
    TWPTextObj* obj = nullptr;
    TWPPaintSizerRects sizer = wpSizerNone;
    TWPPageHoverRects* link = nullptr;
    GetRTFPositionAtXY(k, X, Y, block, par, pos, fb, obj, sizer, link, true, {});
    if (!par) return false;
    TWPRTFDataBlock* target = BlockOf(par);
    // The block is taken from the paragraph found. Read-only headers, footers and other blocks are
    // refused before the cursor is touched, while a read-only body still takes it.
    if (target && target->Readonly() && !IsBodyKind(target)) return false;
    if (mark)
        cur->SelectToHere(par, pos);
    else
        cur->MoveTo(par, pos);
    if (scroll) ShowCursor();
    return true;
}

// ---------------------------------------------------------------------------
// Moving to a point of a page (painting engine)

bool TWPRTFEnginePaint::MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y,
                                   bool DontLeaveDataBlock) {
    // A call that comes back in while one is running, for instance from the OnLeaveRTFDataBlock
    // handler, returns false at once instead of moving the cursor under the outer call.
    if (FInMoveCursor) return false;
    FlagScope guard(FInMoveCursor);
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur) return false;
    // 1.
    FLastBodyPaintPage = std::max(0, PaintPageNr);
    // A point to the right of the page counts as one on its right edge. The page number is checked
    // first because it is used as an index.
    if (PaintPageNr >= 0 && PaintPageNr < PaintPageCount())
        X = std::min(X, _PaintPages[size_t(PaintPageNr)].WidthTw);
    // 2.
    TWPRTFDataBlock* block = nullptr;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    TWPFrameBorder fb;
    TWPTextObj* obj = nullptr;
    TWPPaintSizerRects sizer = wpSizerNone;
    TWPPageHoverRects* link = nullptr;
    GetRTFPositionAtXY(PaintPageNr, X, Y, block, par, pos, fb, obj, sizer, link, true, {});
    // Both are reset before the checks below, so this happens even when the click is refused
    // later.
    cur->SetMoved(false);
    FPagingOff = 0;
    // 3. Nothing under the point of a valid page.
    bool belowText = false;
    TWPRTFDataBlock* shown = DisplayedText();
    if (!par && shown && PaintPageNr >= 0 && PaintPageNr < PaintPageCount()) {
        const TWPRTFEnginePaintPages& pp = _PaintPages[size_t(PaintPageNr)];
        // RTFPageNr counts from 1 and GetAPage from 0; a paint page whose number is 0 or less has
        // no text page to search.
        TWPVirtPage* page = pp.RTFPageNr > 0 ? shown->GetAPage(pp.RTFPageNr - 1) : nullptr;
        if (page) {
            // Y is in twips, 1440 to the inch, while the page's margins and height are in its own
            // pixels: Y = 720 at 600 pixels per inch gives 300.
            const int32_t ypx = MulDiv(Y, page->YPixelsPerInch(), 1440);
            if (ypx < page->margintop()) {
                TWPVirtPageRTFDataFrame* f = page->FindRTFData(wpIsHeader);
                // A point in the top margin leads into the page's header, if it has one and clicks
                // may enter it. Otherwise `par` stays null and the search goes on in the page's
                // text.
                if (f && f->RTFData && !EditOptionsEx2().contains(wpDontEnterHeaderOnClick)) {
                    par = InnerFirst(f->RTFData->FirstPar());
                    pos = 0;
                }
            } else if (ypx > page->Height() - page->marginbottom()) {
                TWPVirtPageRTFDataFrame* f = page->FindRTFData(wpIsFooter);
                if (f && f->RTFData && !EditOptionsEx2().contains(wpDontEnterFooterOnClick)) {
                    par = InnerFirst(f->RTFData->FirstPar());
                    pos = 0;
                }
            }
            if (!par) {
                // _FindLineXYBelowText chooses the end of the page's text and remembers in
                // belowText that the point was under it. Without it the page's first paragraph is
                // taken.
                if (_FindLineXYBelowText) {
                    if (GetLastParOnPage(pp.RTFPageNr - 1, par, pos)) belowText = true;
                } else {
                    GetFirstParOnPage(pp.RTFPageNr - 1, par, pos);
                }
            }
            // A table or row is no place for the caret here, so the position goes down into its
            // first cell paragraph.
            if (par && (par->ParagraphType() == wpIsTable || par->ParagraphType() == wpIsTableRow))
                par = InnerFirst(par);
        }
    }
    // From here on nothing is searched any more; the steps below only decide whether the cursor
    // may go there.
    if (!par) return false;
    block = BlockOf(par);
    // 4. Leaving the cursor's block.
    TWPRTFDataBlock* from = cur->RTFData();
    const bool changes = block && block != from;
    // The decision is made in layers: first the caller's DontLeaveDataBlock, then the options that
    // keep clicks out of header and footer, and last the event handler. It counts only when the
    // block changes; within the same block `allowed` has no effect.
    bool allowed = !DontLeaveDataBlock;
    if (block && block->Kind() == wpIsHeader && EditOptionsEx2().contains(wpDontEnterHeaderOnClick))
        allowed = false;
    if (block && block->Kind() == wpIsFooter && EditOptionsEx2().contains(wpDontEnterFooterOnClick))
        allowed = false;
    if (changes && OnLeaveRTFDataBlock) OnLeaveRTFDataBlock(this, from, block, allowed);
    if (changes && !allowed) return false;
    if (block && block->Readonly() && !IsBodyKind(block)) return false;
    // A selection being dragged with the mouse stays within its block.
    if (_FMouseDown && changes) return false;
    // 5.
    if (fb.contains(wpClickLeftMargin)) FXAtLineEnd = false;
    // Keyboard modifiers exist only with a GUI application. With a plain core application or none
    // at all, Alt counts as not pressed.
    bool alt = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        alt = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    // Kept from before the move for the result. The undo entry for the cursor position also has to
    // be stored before MoveTo, while the cursor is still in the old block.
    TParagraph* const oldPar = cur->active_paragraph;
    const int32_t oldPos = cur->active_posinpar;
    // Undo brings the cursor back into the block it left.
    if (changes && EditOptions().contains(wpActivateUndo) && oldPar)
        RTFData()->UndoBufferSaveTo(nullptr, wpuStoreCursorPos, wputAny);
    cur->MoveTo(par, pos, !alt);
    cur->_ShowCAtLineEnd = FXAtLineEnd;
    // Checked after MoveTo, because the paragraph is recorded only if the cursor really arrived at
    // its end. Alt suppresses it.
    if (!alt && belowText && cur->active_paragraph == par && pos == par->CharCount)
        cur->block_complete_par = par;
    cur->GetCharAttr();
    if (changes) Repaint();
    // A change of block counts as a move too, not only a new paragraph or position.
    return cur->active_paragraph != oldPar || cur->active_posinpar != oldPos ||
           cur->RTFData() != from;
}

// ---------------------------------------------------------------------------
// Caret

bool TWPRTFEnginePaint::GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                                      TParagraph* par, int32_t posinpar) {
    // Set while GetTextScreenRect runs below, so a call that comes back in ends here. It returns
    // before the outputs are cleared, so they keep the caller's values.
    if (FSwitchPathFocusIfNeeded) return false;
    X = Y = W = H = 0;
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    // A null `par` asks for the cursor itself. Only then is the place adjusted below, the line-end
    // flag used and the active page set.
    const bool isCursor = par == nullptr;
    if (isCursor) {
        if (!cur || !cur->active_paragraph) return false;
        par = cur->active_paragraph;
        posinpar = cur->active_posinpar;
        // A cursor on a container is measured at a paragraph inside it: the first one of a text
        // box, or the first inner one of a table or row. With wpAllowCursorInRow the row itself
        // stays and is handled as a row further down.
        if (par->ParagraphType() == wpIsTextBoxPar && par->ChildPar()) {
            par = par->ChildPar();
            posinpar = 0;
        } else if (par->ParagraphType() == wpIsTableRow &&
                   EditOptionsEx().contains(wpAllowCursorInRow)) {
            posinpar = 0;
        } else if (par->ParagraphType() == wpIsTable || par->ParagraphType() == wpIsTableRow) {
            par = InnerFirst(par);
            posinpar = 0;
        }
    }
    if (!par) return false;
    const bool row = par->ParagraphType() == wpIsTableRow;
    bool ok = false;
    bool retriedElsewhere = false; // the rectangle of another paragraph, 4 wide
    {
        FlagScope guard(FSwitchPathFocusIfNeeded);
        const bool atEnd = isCursor && cur && cur->_ShowCAtLineEnd;
        ok = GetTextScreenRect(par, posinpar, X, Y, W, H, true, -1, -1, atEnd);
        TParagraph* cell = CellOf(par);
        if (!ok && cell) {
            // Inside a cell: one position back, then the paragraphs before
            // it in the cell, finally the cell itself.
            if (posinpar > 0)
                ok = GetTextScreenRect(par, posinpar - 1, X, Y, W, H, true, -1, -1, atEnd);
            // A cell holding its text itself has no paragraphs before it
            // inside; its previous sibling is the cell to the left.
            for (TParagraph* p = par != cell ? par->PrevPar() : nullptr; !ok && p && p != cell;
                 p = p->PrevPar()) {
                // Measures at the end of the earlier paragraph, the place nearest to the one that
                // gave no rectangle. `ok` ends the loop, so the nearest paragraph with a rectangle
                // wins.
                ok = GetTextScreenRect(p, p->CharCount, X, Y, W, H, true, -1, -1, atEnd);
                retriedElsewhere = ok;
            }
            if (!ok && cell != par) {
                ok = GetTextScreenRect(cell, 0, X, Y, W, H, true, -1, -1, atEnd);
                retriedElsewhere = ok;
            }
            // The width found belongs to other text and would say nothing about the cursor's
            // character, so a fixed one replaces it. The later width rules skip this case.
            if (retriedElsewhere) W = 4;
        }
    }
    if (ok && isCursor && cur) cur->set_active_page(FThisRTFPage);
    if (ok && row) {
        // Right of the row's last cell.
        int32_t rx = 0, ry = 0, rw = 0, rh = 0;
        TParagraph* lastCell = par->LastChild();
        if (lastCell && GetTextScreenRect(lastCell, 0, rx, ry, rw, rh, false, -1, -1, false))
            X = rx + rw;
        // CurrentZooming is a factor, not a percentage: at 1.5 the row's caret is 15 wide.
        W = RoundHalfEven(CurrentZooming() * 10);
    } else if (ok && !retriedElsewhere) {
        // When inserting, the caret is a thin bar: 2 wide, or 1 when it is at most 7 high. When
        // overwriting or with BlockCursor it keeps the character's width, except at the
        // paragraph's end, where there is no character to cover.
        const bool insert = !cur || cur->Inserting();
        const bool beforeChar = posinpar < par->CharCount;
        if (insert && !BlockCursor)
            W = H > 7 ? 2 : 1;
        else if (!beforeChar)
            W = H > 7 ? 2 : 1;
    }
    if (!ok && X == 0) {
        // No rectangle: the default section's margins.
        TTextHeader* header = HasData() ? RTFData()->Header() : nullptr;
        const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
        const int32_t R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
        if (header) {
            X = RoundHalfEven(MulDiv(header->LeftMargin(), R, 1440) * z) - LeftOffset();
            Y = RoundHalfEven(MulDiv(header->TopMargin(), R, 1440) * z) - TopOffset();
        }
    }
    // The page moves of c_move start from these values. They are written on every full run, also
    // when another paragraph was asked for or no rectangle was found.
    FCursorX = X;
    FCursorY = Y;
    return ok;
}

// The inverted and dotted carets are drawn by inverting pixels and are remembered so that
// HideLastCaret can take them back. Returns false when there is no canvas or no rectangle.
bool TWPRTFEnginePaint::PaintCursor(TWPPaintCursorMode Mode, TParagraph* par, int32_t posinpar,
                                    kesto::platform::Canvas* aCanvas, int32_t xoff, int32_t yoff) {
    if (!aCanvas) aCanvas = FLastScreenCanvas;
    if (!aCanvas) return false;
    if (Mode == wpDontDrawCaret || (!par && !(HasData() && Cursor()->active_paragraph))) {
        HideLastCaret(aCanvas);
        return true;
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!GetCursorXYWH(x, y, w, h, par, posinpar)) return false;
    if (Mode == wpInvertedLine || Mode == wpDottedLine) w = 1;
    const QRect r(x + xoff, y + yoff, w, h);
    // The solid caret is filled, not inverted, and is not remembered. HideLastCaret cannot remove
    // it; only painting over it can.
    if (Mode == wpSolidCaret) {
        HideLastCaret(aCanvas);
        aCanvas->fillRect(r, QColor(0, 0, 0));
        return true;
    }
    // The same caret is already on the canvas, and inverting it a second time would erase it.
    if (FHasLastCaret && FLastCaretRect == r && FHasLastCaretMode == Mode) return true;
    // The old caret has to go before the new rectangle is stored, since HideLastCaret works from
    // the stored rectangle and mode.
    HideLastCaret(aCanvas);
    FLastCaretRect = r;
    FHasLastCaret = true;
    FHasLastCaretMode = Mode;
    if (Mode == wpDottedLine) {
        // One pixel in three along the left edge: a height of 10 inverts the rows 0, 3, 6 and 9.
        // HideLastCaret has to repeat exactly this pattern, or single dots stay behind.
        for (int32_t i = 0; i < r.height(); i += 3)
            aCanvas->invertRect(QRect(r.left(), r.top() + i, 1, 1));
    } else {
        aCanvas->invertRect(r);
    }
    return true;
}

void TWPRTFEnginePaint::HideLastCaret(kesto::platform::Canvas* aCanvas) {
    // A second inversion restores the pixels only if the caret is still on the canvas, so without
    // a remembered caret nothing may be drawn.
    if (!FHasLastCaret) return;
    // Cleared before the canvas is looked for, so the caret is forgotten even if there is none to
    // draw on.
    FHasLastCaret = false;
    if (!aCanvas) aCanvas = FLastScreenCanvas;
    if (!aCanvas) return;
    // Inverting back may meet a canvas that is going away; the caret is
    // forgotten in any case.
    try {
        const QRect r = FLastCaretRect;
        if (FHasLastCaretMode == wpDottedLine) {
            for (int32_t i = 0; i < r.height(); i += 3)
                aCanvas->invertRect(QRect(r.left(), r.top() + i, 1, 1));
        } else {
            aCanvas->invertRect(r);
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Scrolling the cursor into view

bool TWPRTFEnginePaint::ShowCursor() {
    // Returns whether the view scrolled, not whether the cursor is visible. If the cursor lies
    // below the view, its line comes to two thirds of the window height: 400 from the top of 600.
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) return false;
    return ScrollLinePos(cur->active_paragraph, cur->active_posinpar, cur->SelectedObject(),
                         MulDiv(WindowHeight(), 2, 3), false);
}

bool TWPRTFEnginePaint::ScrollLinePos(TParagraph* par, int32_t posinpar, TWPTextObj* Obj,
                                      int32_t YOffset, bool Forced) {
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    // Only positions in the cursor's own block are scrolled to.
    if (!cur || !par || BlockOf(par) != cur->RTFData()) return false;
    int32_t k = -1, x = 0, y = 0;
    if (!GetXYPositionAtRTF(nullptr, par, posinpar, k, x, y, {})) return false;
    const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
    const int32_t R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    bool placedByImage = false;
    // An object placed relative to its paragraph or page can be far from the character that
    // anchors it, so the view goes to its image on the page instead. If the page has no such
    // image, the anchor's position is used.
    if (Obj && BlockOf(par) == DisplayedText() &&
        (Obj->Mode().contains(wpobjRelativeToParagraph) ||
         Obj->Mode().contains(wpobjRelativeToPage))) {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
        TWPVirtPage* page = p.RTFPageNr > 0 ? DisplayedText()->GetAPage(p.RTFPageNr - 1) : nullptr;
        if (TWPVirtPageImage* vi = page ? page->FindImage(Obj) : nullptr) {
            // From the page's pixels to the screen's: x = 300 at 600 per inch, on a 96 per inch
            // screen at zoom 1, gives 48, plus the page's place in the view.
            x = RoundHalfEven(vi->x / (long double)page->XPixelsPerInch() * R * z) + p.Left +
                p.RTFXOff;
            y = RoundHalfEven(vi->y / (long double)page->YPixelsPerInch() * R * z) + p.Top +
                p.RTFYOff;
            placedByImage = true;
        }
    }
    // The space before the paragraph is in twips: 240 gives 16 pixels at 96 per inch and zoom 1.
    // An image's position is its own and gets no such addition.
    if (!placedByImage) y += RoundHalfEven(par->AGetDef(WPAT_SpaceBefore, 0) / 1440.0L * R * z);
    const int32_t oldTop = TopOffset(), oldLeft = LeftOffset();
    if (Forced) {
        SetTopOffset(y - YOffset);
    } else if (y < TopOffset()) {
        // A place above the view comes to 10 pixels below the top edge, not to YOffset.
        SetTopOffset(y - 10);
    } else if (EditOptionsEx().contains(wpScrollLineWise)) {
        int32_t lineH = 0;
        // A paragraph that still has to be formatted has no line heights to rely on, and at its
        // end there is no character to look up. lineH then stays 0 and the minimum margin of 16
        // applies.
        if (!par->prop.contains(paprMustInit) && posinpar < par->CharCount) {
            const int32_t yres = CurrentYPixelsPerInch() > 0 ? CurrentYPixelsPerInch() : 600;
            lineH = RoundHalfEven(par->LineHeight(par->LineOfPos(posinpar, false)) /
                                  (long double)yres * R * z);
        }
        const int32_t margin = RoundHalfEven(std::max(16, lineH + 2) * z);
        // Scrolls only as far as needed to get the line in at the bottom. At zoom 1, with a line
        // height of 18, the margin is 20; y = 1000 in a window 600 high gives a top offset of 420.
        if (y > TopOffset() + WindowHeight() - margin) SetTopOffset(y + margin - WindowHeight());
    } else if (y > TopOffset() + WindowHeight() -
                       RoundHalfEven(z * (FLayoutMode <= wplayShowManualPageBreaks ? 32 : 16))) {
        SetTopOffset(y - YOffset);
    }
    if (x < LeftOffset())
        SetLeftOffset(x - std::min(10, WindowWidth() / 5));
    else if (x > LeftOffset() + WindowWidth() - 32)
        SetLeftOffset(x - MulDiv(WindowWidth(), 2, 3));
    // Compares the offsets read back, not the ones asked for, so a setter call that changed
    // nothing causes no repaint.
    const bool changed = TopOffset() != oldTop || LeftOffset() != oldLeft;
    if (changed) Repaint();
    return changed;
}

// ---------------------------------------------------------------------------
// Hover range

bool TWPRTFEnginePaint::SetHOTStyle(TParagraph* start_par, TParagraph* end_par,
                                    int32_t start_posinpar, int32_t end_posinpar, int32_t HotMode) {
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur) return false;
    // The handlers get the host control as sender if there is one, otherwise the engine itself.
    void* sender = FHostControl ? FHostControl : static_cast<void*>(this);
    const bool has = cur->Hot_s_par != nullptr;
    // Two null paragraphs clear the hover range. The result is then true only if there was one to
    // clear.
    if (!start_par && !end_par) {
        if (!has) return false;
        TParagraph* oldPar = cur->Hot_s_par;
        const int32_t oldPos = cur->Hot_s_posinpar;
        for (TParagraph* p = cur->Hot_s_par; p; p = p->Next()) {
            p->SetHotParID(0);
            if (p == cur->Hot_e_par) break;
        }
        // The cursor's fields are cleared before the event, so a handler that asks for the hover
        // range finds none. The old start was saved above to be passed to it.
        cur->Hot_s_par = cur->Hot_e_par = nullptr;
        cur->Hot_s_posinpar = cur->Hot_e_posinpar = 0;
        cur->Hot_ParMode = 0;
        if (OnDeactivateHotStyle) OnDeactivateHotStyle(sender, oldPar, oldPos);
        _DBufferIsValid = false;
        return true;
    }
    // A start alone means the range runs to the end of that same paragraph; the end position
    // passed in is replaced.
    if (start_par && !end_par) {
        end_par = start_par;
        end_posinpar = start_par->CharCount;
    }
    // An end without a start changes nothing; the result only tells whether a range is active.
    if (!start_par) return has;
    // The same range with the same mode takes no new id and raises no event, so repeated calls
    // while the mouse rests on it cost nothing.
    if (has && cur->Hot_s_par == start_par && cur->Hot_e_par == end_par &&
        cur->Hot_s_posinpar == start_posinpar && cur->Hot_e_posinpar == end_posinpar &&
        cur->Hot_ParMode == HotMode)
        return true;
    const int32_t id = cur->NextHotId();
    cur->Hot_s_par = start_par;
    cur->Hot_e_par = end_par;
    cur->Hot_s_posinpar = start_posinpar;
    cur->Hot_e_posinpar = end_posinpar;
    cur->Hot_ParMode = HotMode;
    // Gives the new id to the start, the end and all paragraphs between them. If end_par does not
    // follow start_par, the walk goes on to the last paragraph.
    for (TParagraph* p = start_par; p; p = p->Next()) {
        p->SetHotParID(id);
        if (p == end_par) break;
    }
    if (OnActivatingHotStyle) OnActivatingHotStyle(sender, start_par, start_posinpar);
    _DBufferIsValid = false;
    return true;
}

} // namespace verbora
