// Borders and shading of paragraphs, cells, rows, columns and tables. Two
// appliers write them: the plain one copies the chosen properties of the
// outer set onto one paragraph; the cell one knows where the cell lies in
// the area (first or last row and column) and takes the edges from the
// outer set and the lines inside from the inner set. A missing set leaves
// those sides as they are, which is how the outer frame of a table changes
// without touching its inner lines and the other way round.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_table_commands_p.h"

#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/border_flags.h"
#include "engine/model/rtf_props.h"

#include <memory>
#include <vector>

namespace verbora {

using table_commands::UndoLevelGuard;

namespace {

// Marks the last paragraph of a group that shares one border.
constexpr int32_t kLastOfBorderGroup = 1024;

// All four true describes an area of a single cell: each of its sides is an edge, so each takes
// the outer set.
struct Position {
    bool firstRow = true, lastRow = true, firstCol = true, lastCol = true;
};

// A missing set and a set without border flags both give 0. ApplyCell also calls this with the
// cell itself to read its present flags.
int32_t Flags(TWPTextStyle* style) {
    return style ? style->AGetDef(WPAT_BorderFlags, 0) : 0;
}

// Deletes `code` and, when `from` has it, takes its value.
void Replace(TParagraph* par, uint8_t code, TWPTextStyle* from) {
    par->ADel(code);
    int32_t v = 0;
    if (from && from->AGet(code, v)) par->ASet(code, v);
}

void ApplyPlain(TParagraph* par, TWPTextStyle* Outer, TWPUpdateBorderProperties Mode) {
    if (!par || !Outer) return;
    // Flags of 0 mean that the border is to go. The whole run of codes from WPAT_BorderTypeL to
    // WPAT_BorderFlags is then deleted, and requests for type, width or colour in Mode are not
    // looked at. The loop relies on the numbering of these codes, with the flags as the last one.
    if (Mode.contains(wpSetBorderFlags) && Flags(Outer) == 0) {
        for (int code = WPAT_BorderTypeL; code <= WPAT_BorderFlags; ++code)
            par->ADel(uint8_t(code));
    } else {
        if (Mode.contains(wpSetBorderFlags)) par->ASet(WPAT_BorderFlags, Flags(Outer));
        // Goes through the codes of the single sides, diagonals included, and then the one code
        // for all sides. A value that Outer lacks is deleted from the paragraph, so the paragraph
        // ends up matching Outer for the chosen group.
        auto replaceRange = [&](uint8_t from, uint8_t to, uint8_t all) {
            for (int code = from; code <= to; ++code)
                Replace(par, uint8_t(code), Outer);
            Replace(par, all, Outer);
        };
        if (Mode.contains(wpSetBorderType))
            replaceRange(WPAT_BorderTypeL, WPAT_BorderTypeDiaTRBL, WPAT_BorderType);
        if (Mode.contains(wpSetBorderWidth))
            replaceRange(WPAT_BorderWidthL, WPAT_BorderWidthDiaTRBL, WPAT_BorderWidth);
        if (Mode.contains(wpSetBorderColor))
            replaceRange(WPAT_BorderColorL, WPAT_BorderColorDiaTRBL, WPAT_BorderColor);
    }
    if (Mode.contains(wpSetParColor)) {
        Replace(par, WPAT_BGColor, Outer);
        Replace(par, WPAT_FGColor, Outer);
    }
    if (Mode.contains(wpSetParShading)) {
        Replace(par, WPAT_ShadingValue, Outer);
        Replace(par, WPAT_ShadingType, Outer);
    }
    par->prop.insert(paprMustInit);
}

// A row's cells are not its paragraphs: they get their own sides.
void RemoveFromTree(TParagraph* par, uint8_t code) {
    par->ADel(code);
    // A row loses its own value but the walk ends there, so the cells of a nested table keep
    // theirs. In other paragraphs the value is removed all the way down, so that no inner one
    // holds on to an old side.
    if (par->ParagraphType() == wpIsTableRow) return;
    for (TParagraph* c = par->ChildPar(); c; c = c->NextPar())
        RemoveFromTree(c, code);
}

// Each side is taken from Outer when it lies on the edge of the area and from Inner when it lies
// within. The three flag steps run one after the other, and each reads the flags afresh, so a
// later step builds on the result of an earlier one.
void ApplyCell(TParagraph* cell, TWPTextStyle* Inner, TWPTextStyle* Outer,
               TWPUpdateBorderProperties Mode, Position at) {
    if (!cell) return;
    if (Mode.contains(wpSetParColor)) {
        cell->ADel(WPAT_BGColor);
        cell->ADel(WPAT_FGColor);
        int32_t v = 0;
        if (Outer && Outer->AGet(WPAT_BGColor, v)) cell->ASet(WPAT_BGColor, v);
        // When only the colour is set, the shading type is written as 0 explicitly, so that an
        // earlier type does not stay with the new colour.
        if (!Mode.contains(wpSetParShading)) cell->ASet(WPAT_ShadingType, 0);
    }
    if (Mode.contains(wpSetParShading)) {
        cell->ADel(WPAT_ShadingValue);
        cell->ADel(WPAT_ShadingType);
        int32_t v = 0;
        if (Outer && Outer->AGet(WPAT_ShadingValue, v)) cell->ASet(WPAT_ShadingValue, v);
        if (Outer && Outer->AGet(WPAT_ShadingType, v)) cell->ASet(WPAT_ShadingType, v);
    }
    // One side bit: from `from` when that set is given, else the cell's own.
    auto bit = [](int32_t own, TWPTextStyle* from, int32_t mask) {
        return (from ? Flags(from) : own) & mask;
    };
    if (Mode.contains(wpSetBorderFlags)) {
        const int32_t own = Flags(cell);
        // Flag bits outside kBordersAll are carried over unchanged; only the side bits are built
        // anew.
        int32_t f = own & ~kBordersAll;
        // In an area of two by two cells with both sets given, the top left cell takes top and
        // left from Outer and gets no right or bottom. The line to its right is the left side of
        // the neighbour, which comes from Inner, so a shared line is flagged on one cell only.
        f |= bit(own, at.firstRow ? Outer : Inner, kBorderTop);
        f |= bit(own, at.firstCol ? Outer : Inner, kBorderLeft);
        // Inside the area right and bottom go; without an inner set the
        // lines inside stay.
        if (at.lastCol || !Inner) f |= bit(own, at.lastCol ? Outer : nullptr, kBorderRight);
        // Passing null to bit returns the cell's own bit. A cell above the last row therefore
        // keeps its bottom line when there is no inner set, and loses it when there is one.
        if (at.lastRow || !Inner) f |= bit(own, at.lastRow ? Outer : nullptr, kBorderBottom);
        cell->ASet(WPAT_BorderFlags, f);
    }
    // Here top and left change only on the edge of the area. With no inner set, a cell in the
    // middle of the area keeps all four of its bits.
    if (Mode.contains(wpSetOuterBorderFlags)) {
        const int32_t own = Flags(cell);
        int32_t f = own & ~kBordersAll;
        f |= at.firstRow ? bit(own, Outer, kBorderTop) : own & kBorderTop;
        f |= at.firstCol ? bit(own, Outer, kBorderLeft) : own & kBorderLeft;
        if (at.lastCol || !Inner) f |= bit(own, at.lastCol ? Outer : nullptr, kBorderRight);
        if (at.lastRow || !Inner) f |= bit(own, at.lastRow ? Outer : nullptr, kBorderBottom);
        cell->ASet(WPAT_BorderFlags, f);
    }
    // The reverse of the step before: top and left change only within the area. Right and bottom
    // are kept on the edge and dropped elsewhere, as the next cell's left and the lower cell's top
    // carry those lines.
    if (Mode.contains(wpSetInnerBorderFlags)) {
        const int32_t own = Flags(cell);
        int32_t f = own & ~kBordersAll;
        f |= !at.firstRow ? bit(own, Inner, kBorderTop) : own & kBorderTop;
        f |= !at.firstCol ? bit(own, Inner, kBorderLeft) : own & kBorderLeft;
        if (at.lastCol) f |= own & kBorderRight;
        if (at.lastRow) f |= own & kBorderBottom;
        cell->ASet(WPAT_BorderFlags, f);
    }
    // Offsets from the left code of a group: left 0, top 1, right 2, bottom 3.
    auto sides = [&](uint8_t base, uint8_t all) {
        // The value for all sides goes first, so that only the values of the single sides count
        // afterwards.
        cell->ADel(all);
        struct Side {
            int offset;
            TWPTextStyle* from;
            // Which side of the set is read, which can differ from the side written. Within the
            // area the right side takes Inner's left value (2 reads 0) and the bottom takes its
            // top value (3 reads 1), so an inner set needs only left and top.
            int fromOffset;
        } const list[] = {
            {0, at.firstCol ? Outer : Inner, 0},
            {1, at.firstRow ? Outer : Inner, 1},
            {2, at.lastCol ? Outer : Inner, at.lastCol ? 2 : 0},
            {3, at.lastRow ? Outer : Inner, at.lastRow ? 3 : 1},
        };
        for (const Side& s : list) {
            if (!s.from) continue; // that part of the area stays as it is
            const uint8_t code = uint8_t(base + s.offset);
            RemoveFromTree(cell, code);
            int32_t v = 0;
            // A value of 0 counts as not given: the code has just been removed and then stays
            // away.
            if (s.from->AGet(uint8_t(base + s.fromOffset), v) && v > 0) cell->ASet(code, v);
        }
    };
    if (Mode.contains(wpSetBorderType)) sides(WPAT_BorderTypeL, WPAT_BorderType);
    if (Mode.contains(wpSetBorderColor)) sides(WPAT_BorderColorL, WPAT_BorderColor);
    if (Mode.contains(wpSetBorderWidth)) sides(WPAT_BorderWidthL, WPAT_BorderWidth);
    cell->prop.insert(paprMustInit);
}

void RemoveParColor(TParagraph* par, TWPUpdateBorderProperties Mode) {
    if (!Mode.contains(wpSetParColor)) return;
    par->ADel(WPAT_BGColor);
    par->ADel(WPAT_FGColor);
}

// Each cell of `row` with the row's position and the columns by position.
void ApplyRowCells(TParagraph* row, TWPTextStyle* Inner, TWPTextStyle* Outer,
                   TWPUpdateBorderProperties Mode, bool firstRow, bool lastRow) {
    // The outermost columns are recognised by a missing neighbour, so the whole row is the area
    // here, whatever is selected.
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        ApplyCell(c, Inner, Outer, Mode, {firstRow, lastRow, !c->PrevPar(), !c->NextPar()});
}

bool AnySelectedCell(TParagraph* row) {
    for (TParagraph* c = row ? row->ChildPar() : nullptr; c; c = c->NextPar())
        if (c->prop.contains(paprCellIsSelected)) return true;
    return false;
}

// The cell applier on the selected cells of every top-level table; the
// area's edges follow the selected rows and the runs of selected cells.
bool ApplySelectedCells(TWPRTFDataBlock* block, TWPTextStyle* Inner, TWPTextStyle* Outer,
                        TWPUpdateBorderProperties Mode) {
    bool any = false;
    for (TParagraph* t = block ? block->_FFirstPar() : nullptr; t; t = t->NextPar()) {
        if (t->ParagraphType() != wpIsTable) continue;
        bool seenRow = false;
        for (TParagraph* r = t->ChildPar(); r; r = r->NextPar()) {
            if (!AnySelectedCell(r)) continue;
            bool lastRow = true;
            // Looks ahead for a later row with a selected cell. Unselected rows between do not end
            // the area: with rows 1 and 3 selected, row 1 is the first and row 3 the last.
            for (TParagraph* n = r->NextPar(); n && lastRow; n = n->NextPar())
                lastRow = !AnySelectedCell(n);
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) {
                if (!c->prop.contains(paprCellIsSelected)) continue;
                // Columns are judged by the direct neighbours instead. With cells 1, 2 and 4 of a
                // row selected, 1 is a first column, 2 a last column, and 4 is both.
                const bool firstCol =
                    !c->PrevPar() || !c->PrevPar()->prop.contains(paprCellIsSelected);
                const bool lastCol =
                    !c->NextPar() || !c->NextPar()->prop.contains(paprCellIsSelected);
                ApplyCell(c, Inner, Outer, Mode, {!seenRow, lastRow, firstCol, lastCol});
                any = true;
            }
            // Set only after all cells of the row are done, so that each of them is treated as
            // lying in the first row. The flag starts anew for each table.
            seenRow = true;
        }
    }
    // False tells SetBorderProperties that no selected cell was found, and it then treats the
    // selection as a run of paragraphs.
    return any;
}

// Attribute changes of the format tables are recorded for this document
// while the object lives.
class AttrUndoOwner {
public:
    // The former value is remembered and put back by the destructor, so these objects can be
    // nested. With null props the object does nothing, which is how undo is switched off for it.
    AttrUndoOwner(TWPRTFProps* props, TWPDocumentLink* doc) : FProps(props) {
        if (FProps) {
            FWas = FProps->_UNDO_RTF_DATA;
            FProps->_UNDO_RTF_DATA = doc;
        }
    }
    ~AttrUndoOwner() {
        if (FProps) FProps->_UNDO_RTF_DATA = FWas;
    }
    // A copy would put the old value back a second time, possibly after another owner has been
    // set.
    AttrUndoOwner(const AttrUndoOwner&) = delete;
    AttrUndoOwner& operator=(const AttrUndoOwner&) = delete;

private:
    TWPRTFProps* FProps;
    TWPDocumentLink* FWas = nullptr;
};

} // namespace

// Finds the paragraphs that ApplyMode names and hands them to one of the two appliers. The sets
// are only read. Table modes do nothing when the cursor is not in a table cell.
void TWPCustomRtfEdit::SetBorderProperties(TWPTextStyle* Inner, TWPTextStyle* Outer,
                                           TWPParagraphBordApply ApplyMode,
                                           TWPUpdateBorderProperties Mode) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    // Changing() is asked before anything is touched, and only when there is a cursor. If it
    // refuses, the closing steps do not run either.
    if (!cur || !Changing()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // The closing steps run however the change ends.
    struct Close {
        TWPCustomRtfEdit* e;
        ~Close() {
            e->DelayedReformat();
            e->ChangeApplied();
        }
    } close{this};
    const bool undo = EditOptions().contains(wpActivateUndo);
    AttrUndoOwner owner(undo ? doc->RTFProps() : nullptr, doc);
    // Locals are destroyed in reverse order: the undo level ends first, then the undo owner is put
    // back, and only then does close request the reformat and report the change. Keep the three
    // declarations in this order.
    UndoLevelGuard level(doc, true);

    TParagraph* par = cur->active_paragraph;
    TParagraph* cell = TableCell();
    TParagraph* row = cell ? cell->ParentPar() : nullptr;
    TParagraph* table = row ? row->ParentPar() : nullptr;
    auto applyParagraph = [&] {
        ApplyPlain(par, Outer, Mode);
        // A single paragraph forms a border group of its own, so it gets the mark of the last one.
        if (par && Mode.contains(wpSetBorderFlags))
            par->ASetAdd(WPAT_BorderFlags, kLastOfBorderGroup);
    };
    switch (ApplyMode) {
    case wpapParagraph:
        applyParagraph();
        break;
    case wpapCell:
        ApplyPlain(cell, Outer, Mode);
        break;
    case wpapColumn:
        if (table) {
            // Counts the cells before the current one: in the third cell col is 2, and two steps
            // from the first cell of each row lead to the same position.
            int32_t col = 0;
            for (TParagraph* c = cell->PrevPar(); c; c = c->PrevPar())
                ++col;
            for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
                TParagraph* c = r->ChildPar();
                for (int32_t i = 0; c && i < col; ++i)
                    c = c->NextPar();
                // A column is one cell wide, so left and right both come from Outer, and Inner
                // serves only the lines between rows. In a row with too few cells c is null, and
                // ApplyCell returns at once.
                ApplyCell(c, Inner, Outer, Mode, {!r->PrevPar(), !r->NextPar(), true, true});
            }
        }
        break;
    case wpapRow:
        if (row) ApplyRowCells(row, Inner, Outer, Mode, true, true);
        break;
    case wpapTable:
        if (table) {
            RemoveParColor(table, Mode);
            for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
                const bool first = !r->PrevPar(), last = !r->NextPar();
                // The row itself is treated like one cell as wide as the table, before its real
                // cells get their turn.
                ApplyCell(r, Inner, Outer, Mode, {first, last, true, true});
                // ApplyCell may just have given the row a colour. It is taken off again, so that
                // the colour sits on the cells alone.
                RemoveParColor(r, Mode);
                ApplyRowCells(r, Inner, Outer, Mode, first, last);
            }
        }
        break;
    case wpapRowFirst:
    case wpapRowLast:
    case wpapRowOdd:
    case wpapRowEven:
        if (table) {
            int32_t nr = 0;
            for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
                // Counting starts at 1, so the first row of the table is an odd one.
                ++nr;
                const bool take = (ApplyMode == wpapRowFirst && !r->PrevPar()) ||
                                  (ApplyMode == wpapRowLast && !r->NextPar()) ||
                                  (ApplyMode == wpapRowOdd && nr % 2 == 1) ||
                                  (ApplyMode == wpapRowEven && nr % 2 == 0);
                if (!take) continue;
                RemoveParColor(r, Mode);
                // Each chosen row is an area of its own: top and bottom come from Outer even when
                // the row lies in the middle of the table.
                ApplyRowCells(r, Inner, Outer, Mode, true, true);
            }
        }
        break;
    default: {
        int32_t spos = 0, epos = 0;
        TParagraph* sp = cur->GetBlockStart(spos);
        TParagraph* ep = cur->GetBlockEnd(epos);
        // Without a usable selection the change falls back to the paragraph of the cursor.
        if (!cur->IsSelected() || !sp || !ep) {
            applyParagraph();
        } else if (!ApplySelectedCells(cur->RTFData(), Inner, Outer, Mode)) {
            TParagraph* last = nullptr;
            for (TParagraph* p = sp; p; p = p->Next()) {
                if (p->ParagraphType() != wpIsTable && p->ParagraphType() != wpIsTableRow) {
                    ApplyPlain(p, Outer, Mode);
                    // The mark is taken from each paragraph of the run and given to the last one
                    // after the loop. With three paragraphs selected only the third carries it, so
                    // the three form one group.
                    if (Mode.contains(wpSetBorderFlags))
                        p->ASetDel(WPAT_BorderFlags, kLastOfBorderGroup);
                    last = p;
                }
                // Tested after the paragraph was handled, so the one at the end of the selection
                // is included.
                if (p == ep) break;
            }
            if (last && Mode.contains(wpSetBorderFlags))
                last->ASetAdd(WPAT_BorderFlags, kLastOfBorderGroup);
        }
        break;
    }
    }
}

void TWPCustomRtfEdit::SetOuterCellBorders(bool Activate, int32_t BorderWidth,
                                           TWPParagraphBordApply Mode) {
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (!doc) return;
    auto outer = std::make_unique<TWPTextStyle>(doc->RTFProps());
    outer->ASet(WPAT_BorderFlags, Activate ? kBordersAll : 0);
    std::vector<TParagraph*> cells;
    GetSelectedCells(&cells, nullptr);
    // With selected cells only the edge of the area is to change. Otherwise wpSetBorderFlags is
    // needed, because ApplyPlain does not look at the outer flag mode. With Activate false it then
    // removes the paragraph's border settings altogether.
    TWPUpdateBorderProperties what{cells.empty() ? wpSetBorderFlags : wpSetOuterBorderFlags};
    // A negative width leaves the widths as they are. A width of 0 is passed on, and for cells it
    // removes the width from the sides concerned.
    if (BorderWidth >= 0) {
        for (uint8_t code :
             {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR, WPAT_BorderWidthB})
            outer->ASet(code, BorderWidth);
        what.insert(wpSetBorderWidth);
    }
    // No inner set: the lines inside the area stay as they are.
    SetBorderProperties(nullptr, outer.get(), Mode, what);
}

void TWPCustomRtfEdit::SetInnerCellBorders(bool Activate, int32_t BorderWidth,
                                           TWPParagraphBordApply Mode) {
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (!doc) return;
    auto inner = std::make_unique<TWPTextStyle>(doc->RTFProps());
    inner->ASet(WPAT_BorderFlags, Activate ? kBordersAll : 0);
    TWPUpdateBorderProperties what{wpSetInnerBorderFlags};
    if (BorderWidth >= 0) {
        // Left and top are enough, since ApplyCell reads the right and bottom sides within the
        // area from these two. Plain paragraphs are not changed by this call, because ApplyPlain
        // returns when there is no outer set.
        inner->ASet(WPAT_BorderWidthL, BorderWidth);
        inner->ASet(WPAT_BorderWidthT, BorderWidth);
        what.insert(wpSetBorderWidth);
    }
    // No outer set: the edges of the area stay as they are.
    SetBorderProperties(inner.get(), nullptr, Mode, what);
}

} // namespace verbora
