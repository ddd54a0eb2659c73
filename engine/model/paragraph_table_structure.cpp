// The structure of a table: repairing empty rows and cell marks, aligning
// the cell boundaries of all rows to one grid, the column grid itself,
// addressing cells by row and column, appending a copy of a row, and the
// cell selection.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace verbora {

namespace {

bool IsRowNode(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsTableRow;
}

// Falls back to 96 when there are no properties or the cached value is not positive, so pixel
// widths do not collapse to 0.
int32_t Ppi(const TWPRTFProps* props) {
    return props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
}

// A cell's width for the column grid: its own COLWIDTH, else what the
// layout computed.
int32_t GridWidthTw(TParagraph* cell) {
    int32_t w = 0;
    if (cell->AGet(WPAT_COLWIDTH, w)) return w;
    return cell->_IsWidthTw();
}

} // namespace

// Removes rows without cells, and the table itself if no row remains. Callers must not count on
// the table still being in the tree afterwards. Children that are not rows stay, but they do not
// keep the table alive.
void TParagraph::ValidateTable() {
    if (FParagraphType != wpIsTable) return;
    int32_t kept = 0;
    TParagraph* r = LastChild();
    while (r) {
        // Read before the row may be deleted, since its links cannot be relied on after that.
        TParagraph* prev = r->FPrevPar;
        if (IsRowNode(r)) {
            if (!r->FChildPar)
                r->DeleteParagraph();
            else
                ++kept;
        }
        r = prev;
    }
    if (kept == 0) DeleteParagraph();
}

// Restores the paprIsTable mark without which the cell queries do not recognise a row's children.
// Returns false for a row without cells.
bool TParagraph::AdjustTableRow() {
    if (FParagraphType != wpIsTableRow || !FChildPar) return false;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        c->prop.insert(paprIsTable);
    return true;
}

// Splits cells that reach across several columns of other rows into a cell plus covered cells, so
// that the rows share column numbers. Returns true if any cell was added.
bool TParagraph::CreateMergedCells() {
    if (FParagraphType != wpIsTable) return false;
    int32_t m = 0;
    for (TParagraph* r = FChildPar; r; r = r->FNextPar)
        if (IsRowNode(r)) m = std::max(m, r->ChildrenCount());
    if (m <= 0) return false;
    std::vector<int32_t> boundary(size_t(m), INT32_MAX);

    // The widths are read before anything changes: inserted cells must not
    // alter the edges of the rows still to come.
    std::vector<std::vector<int32_t>> widths;
    for (TParagraph* r = FChildPar; r; r = r->FNextPar) {
        if (!IsRowNode(r)) continue;
        std::vector<int32_t>& w = widths.emplace_back();
        int64_t sum = 0;
        int32_t j = 0;
        for (TParagraph* c = r->FChildPar; c; c = c->FNextPar, ++j) {
            w.push_back(c->_IsWidthTw());
            sum += w.back();
            const int32_t edge =
                int32_t(std::clamp<int64_t>((sum + 10) / 20, INT32_MIN, INT32_MAX));
            // Holds, per column index, the leftmost right edge found in any row, in points rounded
            // to the nearest. Rows of 2000, 2000 and 1000, 1000, 2000 twips have edges 100, 200
            // and 50, 100, 200, which gives 50, 100, 200.
            boundary[size_t(j)] = std::min(boundary[size_t(j)], edge);
        }
    }

    bool inserted = false;
    size_t rowIndex = 0;
    for (TParagraph* r = FChildPar; r; r = r->FNextPar) {
        if (!IsRowNode(r)) continue;
        const std::vector<int32_t>& w = widths[rowIndex++];
        int64_t sum = 0;
        int32_t j = 0;
        size_t i = 0;
        for (TParagraph* c = r->FChildPar; c && i < w.size(); c = c->FNextPar, ++i, ++j) {
            sum += w[i];
            const int32_t a = int32_t(std::clamp<int64_t>((sum + 10) / 20, INT32_MIN, INT32_MAX));
            const bool lastOfRow = i + 1 == w.size();
            int32_t k = 0;
            if (!lastOfRow) {
                // Counts the boundaries that lie inside this cell. In the example above, the first
                // cell of the short row ends at 100 and has 50 inside it, so k is 1.
                for (int32_t x = j; x < m && boundary[size_t(x)] < a; ++x)
                    ++k;
            } else {
                // The last cell of a row is stretched over all columns that remain.
                k = std::max(0, m - j - 1);
            }
            // Splits only where the cell's edge then falls exactly on a boundary; a cell that ends
            // between two boundaries is left whole.
            if (k <= 0 || !(j + k == m || (j + k < m && boundary[size_t(j + k)] == a))) continue;
            int32_t cw = 0;
            const int32_t total = c->AGet(WPAT_COLWIDTH, cw) ? cw : w[i];
            const int32_t part = total / (k + 1);
            c->ADel(WPAT_COLWIDTH_PC);
            c->ASet(WPAT_COLWIDTH, part);
            c->prop.insert(paprMustInit);
            TParagraph* after = c;
            for (int32_t n = 1; n <= k; ++n) {
                TParagraph* add = NewNodeLike();
                add->prop.insert(paprColMerge);
                add->prop.insert(paprIsTable);
                // The last added cell takes the remainder of the division, so the total width is
                // kept: 1000 over three cells becomes 333, 333 and 334.
                add->ASet(WPAT_COLWIDTH, n == k ? total - part * k : part);
                after->SetNextPar(add);
                after = add;
            }
            // Continues after the inserted cells, which have no entry in `w`, and moves the grid
            // column on by the same number.
            c = after;
            j += k;
            inserted = true;
        }
    }
    return inserted;
}

// Collects the distinct right edges of all cells, then sets each cell's span by the number of
// edges it covers. The grid holds positions if needxpos is set, otherwise column widths.
bool TParagraph::CalculateTableGrid(bool needxpos, std::vector<int32_t>& grid) {
    grid.clear();
    if (FParagraphType != wpIsTable) return false;
    const int32_t ppi = Ppi(FRTFProps);
    for (TParagraph* r = FChildPar; r; r = r->FNextPar) {
        if (!IsRowNode(r)) continue;
        int64_t s = 0;
        int32_t prevX = 0;
        for (TParagraph* c = r->FChildPar; c; c = c->FNextPar) {
            s += GridWidthTw(c);
            // Edges are cut to whole points, so 1439 becomes 1420 and tiny differences between
            // rows do not open extra columns. Y1 keeps the edge for the second pass.
            const int32_t x = int32_t(std::clamp<int64_t>((s / 20) * 20, INT32_MIN, INT32_MAX));
            c->SetY1(x);
            // Converts twips to pixels at 1440 per inch: 1440 twips at 96 ppi are 96 pixels.
            c->SetIsWidth(int32_t(
                std::clamp<int64_t>((int64_t(x) - prevX) * ppi / 1440, INT32_MIN, INT32_MAX)));
            prevX = x;
            if (std::find(grid.begin(), grid.end(), x) == grid.end()) grid.push_back(x);
        }
    }
    std::sort(grid.begin(), grid.end());
    for (TParagraph* r = FChildPar; r; r = r->FNextPar) {
        if (!IsRowNode(r)) continue;
        size_t i = 0;
        for (TParagraph* c = r->FChildPar; c; c = c->FNextPar) {
            int32_t count = 0;
            if (c->FNextPar) {
                // With a grid of 1000, 2000, 4000, a cell ending at 2000 passes two edges and gets
                // a span of 2. The last cell takes the edges left over, even beyond its own end.
                while (i < grid.size() && grid[i] <= c->Y1()) {
                    ++i;
                    ++count;
                }
            } else {
                count = int32_t(grid.size() - i);
            }
            if (count > 1)
                c->ASet(WPAT_CELL_SPAN, count);
            else
                c->ADel(WPAT_CELL_SPAN);
        }
    }
    if (!needxpos)
        for (size_t i = grid.size(); i-- > 1;)
            grid[i] -= grid[i - 1];
    return true;
}

// Both numbers start at 0 and are child indexes, so covered cells count. A child at that row index
// that is not a row gives nullptr.
TParagraph* TParagraph::GetCell(int32_t rownr, int32_t colnr) const {
    const TParagraph* table = FParagraphType == wpIsTable ? this : ParentTable();
    if (!table || rownr < 0 || colnr < 0) return nullptr;
    TParagraph* row = table->Children(rownr);
    return IsRowNode(row) ? row->Children(colnr) : nullptr;
}

// Copies this row, the last row if called on a table, or otherwise the nearest row around the
// node.
TParagraph* TParagraph::RowAppend() {
    TParagraph* row = nullptr;
    if (FParagraphType == wpIsTableRow)
        row = this;
    else if (FParagraphType == wpIsTable)
        row = RowLast();
    else
        row = ParentRow();
    if (!row) return nullptr;
    return row->Duplicate(false, true, false);
}

// Passes down from table to rows to cells and stops there, so tables nested inside a cell are not
// entered. A cell already selected is skipped, which keeps the block from being notified twice.
void TParagraph::CellSelectionAdd() {
    if (FParagraphType == wpIsTable || FParagraphType == wpIsTableRow) {
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            c->CellSelectionAdd();
        return;
    }
    if (FParagraphType != wpIsSTDPar || prop.contains(paprCellIsSelected)) return;
    prop.insert(paprIsSelected);
    prop.insert(paprCellIsSelected);
    if (FBlock) FBlock->CellSelectionChanged(this, true);
}

void TParagraph::CellSelectionRemove() {
    if (FParagraphType == wpIsTable || FParagraphType == wpIsTableRow) {
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            c->CellSelectionRemove();
        return;
    }
    if (FParagraphType != wpIsSTDPar || !prop.contains(paprCellIsSelected)) return;
    prop.erase(paprIsSelected);
    prop.erase(paprCellIsSelected);
    // The flags are cleared before the block is told, so it sees the cell in its new state.
    if (FBlock) FBlock->CellSelectionChanged(this, false);
}

} // namespace verbora
