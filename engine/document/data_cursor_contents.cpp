// What a selection holds, the selected cells, and cutting the selected
// paragraphs out of the block.
#include "engine/document/data_cursor.h"

#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>

namespace verbora {

namespace {
// A cell is known by the paprIsTable flag in its prop, while rows and tables are known by
// ParagraphType. The two tests can't replace each other.
bool IsCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable);
}

// Flags are only added, so over several cells the result tells whether at least one of them is
// merged.
void AddMergeFlags(const TParagraph* cell, TWPSelectionContents& res) {
    if (cell->prop.contains(paprColMerge)) res.insert(wpMergedColumns);
    if (cell->prop.contains(paprRowMerge)) res.insert(wpMergedRows);
}

// The table node holding a cell: the parent of its row.
TParagraph* TableOfCell(const TParagraph* cell) {
    // A null result means that the cell does not sit directly in a row of a table.
    // SelectionContents then falls back to its scan of the text range.
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    if (!row || row->ParagraphType() != wpIsTableRow) return nullptr;
    TParagraph* table = row->ParentPar();
    return table && table->ParagraphType() == wpIsTable ? table : nullptr;
}
} // namespace

// With a cell block the answer comes from the paprCellIsSelected marks of the start cell's table.
// Otherwise, or when no cell there is marked, it comes from a walk from the block start to the
// block end. An empty set is returned when either end is lacking.
TWPSelectionContents TWPRTFDataCursor::SelectionContents() const {
    TWPSelectionContents res;
    int32_t ss = 0, ee = 0;
    TParagraph* sp = GetBlockStart(ss);
    TParagraph* ep = GetBlockEnd(ee);
    if (!sp || !ep) return res;

    if (parblock_count > 0 && IsCell(sp)) {
        if (TParagraph* table = TableOfCell(sp)) {
            // Both flags are assumed true and struck out by counter-evidence. In a 2x2 table with
            // only the first row marked, the third cell removes wpSelCompleteTable, but no row is
            // mixed, so wpSelCompleteTableRow stays. With a single marked cell both go.
            res = {wpSelCompleteTable, wpSelCompleteTableRow};
            bool any = false;
            for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
                bool sel = false, unsel = false;
                for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
                    if (cell->prop.contains(paprCellIsSelected)) {
                        sel = true;
                        AddMergeFlags(cell, res);
                    } else {
                        unsel = true;
                        res.erase(wpSelCompleteTable);
                    }
                }
                if (sel && unsel) res.erase(wpSelCompleteTableRow);
                any = any || sel;
            }
            if (any) {
                res.insert(wpSelTableCells);
                return res;
            }
            // The two assumed flags must not leak into the text scan below, which builds its own
            // answer.
            res.clear();
        }
    }

    // The kinds of objects inside.
    for (TParagraph* p = sp; p; p = p->Next()) {
        if (p->HasObjects()) {
            // The range is half open and cut to the paragraph, since the block end can lie behind
            // the last character. From 2 to 5 in a paragraph of 10 characters looks at 2, 3 and 4.
            const int32_t from = p == sp ? std::max(ss, 0) : 0;
            const int32_t to = p == ep ? std::min(ee, p->CharCount) : p->CharCount;
            for (int32_t i = from; i < to; ++i) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (!o) continue;
                if (o->ObjType() == wpobjMergeField)
                    res.insert(wpMergeFields);
                else if (o->ObjType() == wpobjHyperlink)
                    res.insert(wpHyperlinks);
                else if (o->ObjType() == wpobjImage)
                    res.insert(wpImages);
            }
        }
        if (p == ep) break;
    }
    // Inside a single paragraph only the object kinds are reported.
    if (sp == ep) return res;

    bool stopped = false;
    // Looks for the first row, or the first cell other than the start, before the end paragraph.
    // If there is none, the flags collected so far are the result.
    for (TParagraph* p = sp; p && p != ep; p = p->Next()) {
        if (p->ParagraphType() == wpIsTable) res.insert(wpSelCompleteTable);
        if (p->ParagraphType() == wpIsTableRow ||
            (p != sp && IsCell(p) && p->ParentPar() &&
             p->ParentPar()->ParagraphType() == wpIsTableRow)) {
            res.insert(wpSelTableCells);
            stopped = true;
            break;
        }
    }
    if (!stopped) return res;

    // With both ends at the top level, a table met on the way lies between them as a whole.
    if (!sp->ParentPar() && !ep->ParentPar()) {
        res.insert(wpSelCompleteTable);
        // All text needs more than the first and last top-level paragraph: the start must be at 0
        // and the end at or behind the last character.
        if (!sp->PrevPar() && !ep->NextPar() && ss == 0 && ee >= ep->CharCount)
            res.insert(wpSelAllText);
    }
    res.insert(wpSelStandardText);
    bool metCell = false;
    for (TParagraph* p = sp; p && p != ep; p = p->Next()) {
        res.insert(wpSelParagraphBreaks);
        if (IsCell(p)) {
            metCell = true;
            AddMergeFlags(p, res);
        }
        if (metCell && !p->NextPar() && !p->HasChildren()) res.insert(wpSelTableCells);
    }
    // Without a cell on the way, the complete table assumed above is withdrawn.
    if (!metCell) res.erase(wpSelCompleteTable);
    return res;
}

std::vector<TParagraph*> TWPRTFDataCursor::GetSelectedCells(bool NoNestedCells,
                                                            bool NoMergedCols) const {
    std::vector<TParagraph*> out;
    if (parblock_count <= 0) return out;
    int32_t ss = 0, ee = 0;
    TParagraph* sp = GetBlockStart(ss);
    TParagraph* ep = GetBlockEnd(ee);
    if (!sp || !ep) return out;
    auto take = [&](TParagraph* c) {
        if (c->prop.contains(paprCellIsSelected) &&
            !(NoMergedCols && c->prop.contains(paprColMerge)))
            out.push_back(c);
    };
    if (NoNestedCells) {
        // The climb goes on to the top, so the outermost marked cell wins. If marked cell B lies
        // in a table inside marked cell A, the rows of A's table are scanned and B is not listed.
        TParagraph* outer = sp;
        for (TParagraph* a = sp->ParentPar(); a; a = a->ParentPar())
            if (IsCell(a) && a->prop.contains(paprCellIsSelected)) outer = a;
        TParagraph* row = outer->ParentPar();
        if (!row || row->ParagraphType() != wpIsTableRow) {
            take(outer);
            return out;
        }
        // Starts at the row of the outer cell, not at the first row of the table, so it relies on
        // the block start lying in the topmost selected row.
        for (TParagraph* r = row; r; r = r->NextPar())
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
                take(c);
        return out;
    }
    for (TParagraph* p = sp; p; p = p->Next()) {
        take(p);
        if (p == ep) break;
    }
    return out;
}

// Takes whole paragraphs out of the tree; the character offsets of the selection are not used. The
// caller gets the first of the linked siblings, or a new table around them, and must keep or
// delete them. On null nothing has been changed.
TParagraph* TWPRTFDataCursor::GetSelectedParTree() {
    int32_t ss = 0, ee = 0;
    TParagraph* sp = GetBlockStart(ss);
    TParagraph* ep = GetBlockEnd(ee);
    if (!sp || !ep || !FCursorRTFData) return nullptr;
    // An end inside a table is widened to its row, so a row is cut as a whole.
    if (TParagraph* row = sp->ParentRow()) sp = row;
    if (TParagraph* row = ep->ParentRow()) ep = row;
    if (sp->ParentPar() != ep->ParentPar()) return nullptr;
    // The end must follow the start among the siblings.
    std::vector<TParagraph*> chain;
    for (TParagraph* p = sp; p; p = p->NextPar()) {
        chain.push_back(p);
        if (p == ep) break;
    }
    // The loop ran to the last sibling without meeting the end, so the end lies before the start.
    if (chain.back() != ep) return nullptr;

    TParagraph* parent = sp->ParentPar();
    // The neighbours are read now because unlinking takes the chain away from them.
    TParagraph* pred = sp->PrevPar();
    TParagraph* follow = ep->NextPar();
    bool caretInside = false;
    for (TParagraph* p : chain)
        if (active_paragraph && (active_paragraph == p || active_paragraph->HasParent(p)))
            caretInside = true;
    int32_t caretPos = active_posinpar;

    DropSelectionQuietly();
    for (TParagraph* p : chain)
        p->UnlinkParagraph();
    // Unlinking separated the siblings; this joins them again in their old order.
    for (size_t i = 1; i < chain.size(); ++i)
        chain[i - 1]->SetNextPar(chain[i]);

    if (caretInside) {
        // Previous sibling first, then the parent, then the following one. If the first two of
        // three top-level paragraphs are cut, only the third is left to take the caret. A caret at
        // 40 moved into a paragraph of 12 characters ends at 12.
        TParagraph* to = pred ? pred : (parent ? parent : follow);
        active_paragraph = to;
        // The position belonged to another paragraph; it must fit the new one.
        active_posinpar = to ? std::clamp(caretPos, 0, to->CharCount) : 0;
        _ShowCAtLineEnd = false;
    }
    Broadcast(WPMSG_SelectionChanged);

    TParagraph* first = chain.front();
    // Rows need a table around them, so they get a new one with the properties of the table they
    // came from.
    if (first->ParagraphType() == wpIsTableRow) {
        auto* table = new TParagraph(FCursorRTFData);
        table->SetParagraphType(wpIsTable);
        if (parent && parent->ParagraphType() == wpIsTable) table->Assign(parent, false);
        table->SetParagraphType(wpIsTable);
        table->PrependChildren(first);
        return table;
    }
    return first;
}

} // namespace verbora
