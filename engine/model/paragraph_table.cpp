// Tables in the paragraph tree: building them node by node, and the table,
// row and cell queries. A table is a node of kind wpIsTable whose children
// are rows; a row's children are cells (standard paragraphs with
// paprIsTable).
#include "engine/model/paragraph.h"
#include "engine/model/table_row_style.h"

#include <cmath>

namespace verbora {

namespace {

// Declared noreturn, so callers go straight on to use the node or type they have just checked.
[[noreturn]] void Raise(const char* text) {
    throw EWPException(QString::fromLatin1(text));
}

// Accepts nullptr and answers false, which lets callers pass the result of LastChild or ParentPar
// without a check of their own.
bool IsRow(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsTableRow;
}

// Both conditions count: the paprIsTable flag and a row as the direct parent. When this returns
// true, ParentPar is known to be non-null, and callers dereference it on that basis.
bool IsRowCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && IsRow(p->ParentPar());
}

// A row is a footer by its own flag or by that of the template row it came from. The source
// template may be absent or of another type, in which case the cast yields nullptr and the row's
// own flag decides. The row itself must not be null.
bool IsFooterRow(const TParagraph* row) {
    if (row->prop.contains(paprIsFooter)) return true;
    auto* src = dynamic_cast<TParagraph*>(row->SourceTemplate());
    return src && src->prop.contains(paprIsFooter);
}

// Steps over siblings that are not rows. A null row gives nullptr, so calls can be chained without
// a test in between.
TParagraph* NextRow(const TParagraph* row) {
    for (TParagraph* r = row ? row->NextPar() : nullptr; r; r = r->NextPar())
        if (IsRow(r)) return r;
    return nullptr;
}

TParagraph* PrevRow(const TParagraph* row) {
    for (TParagraph* r = row ? row->PrevPar() : nullptr; r; r = r->PrevPar())
        if (IsRow(r)) return r;
    return nullptr;
}

// The cell of column `col` in `row`, or nullptr.
TParagraph* CellAt(const TParagraph* row, int32_t col) {
    // A column number here is the plain child index, so cells covered by a merge are counted too.
    // Vertical merges are matched between rows by this index, which means rows must hold covered
    // cells as real nodes for their columns to line up.
    if (!row || col < 0) return nullptr;
    int32_t i = 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        if (i++ == col) return c;
    return nullptr;
}

// The cell of column `col` in `row`, limited to the row's last cell.
TParagraph* CellAtLimited(const TParagraph* row, int32_t col) {
    // A negative column becomes 0 and one past the end becomes the last cell: in a row of 3 cells,
    // column 5 gives the cell with index 2. The result is nullptr if the row is null or has no
    // cells.
    if (!row || !row->ChildPar()) return nullptr;
    if (TParagraph* c = CellAt(row, std::max<int32_t>(col, 0))) return c;
    return row->LastChild();
}

} // namespace

// ---------------------------------------------------------------------------
// Building

TParagraph* TParagraph::CreateTable(TParagraph* AfterPar) {
    if (!AfterPar) Raise(WPMsgCreateTableNil);
    if (AfterPar->FParagraphType == wpIsTableRow) return nullptr;
    auto* table = new TParagraph(AfterPar->FRTFProps, AfterPar->FBlock);
    table->FParagraphType = wpIsTable;
    const TWPParagraphType k = AfterPar->FParagraphType;
    // A cell, an XML level or a report group can hold the table, so it goes in among their
    // children. Next to any other node it becomes the following sibling.
    if (IsRowCell(AfterPar) || k == wpIsXMLTopLevel || k == wpIsXMLSubLevel || k == wpIsReportGroup)
        AfterPar->PrependChildren(table);
    else
        AfterPar->SetNextPar(table);
    return table;
}

// Starts a row and returns the builder that EndRow later takes back. The row is linked into the
// table at once, still empty. AfterRow is ignored when AppendAtEnd is set, and a row that is null
// or belongs to another table falls through to insertion at the front.
std::unique_ptr<TWPTableRowStyle> TParagraph::CreateRow(TParagraph* AfterRow, bool AppendAtEnd) {
    if (FParagraphType != wpIsTable) Raise(WPMsgBeginRow);
    auto builder = std::make_unique<TWPTableRowStyle>(this);
    auto* row = NewNodeLike();
    row->FParagraphType = wpIsTableRow;
    if (AppendAtEnd)
        SetLastChild(row);
    else if (IsRow(AfterRow) && AfterRow->FParentPar == this)
        AfterRow->SetNextPar(row);
    else
        PrependChildren(row);
    builder->FRowBand = row;
    // Read after the new row has been linked, so this is the row directly above its real position,
    // not necessarily the last row of the table. EndRow takes merges and widths from it.
    builder->FLastRow = PrevRow(row);
    return builder;
}

// Finishes a row begun by CreateRow. The builder is taken over and destroyed on return, so the
// caller must keep the returned row instead. An empty band is removed again and the row above it,
// possibly nullptr, is returned in its place.
TParagraph* TParagraph::EndRow(std::unique_ptr<TWPTableRowStyle> row) {
    if (!row) return nullptr;
    TParagraph* band = row->FRowBand;
    TParagraph* last = row->FLastRow;
    if (!band) return last;
    if (!band->FChildPar) {
        band->DeleteParagraph();
        return last;
    }
    bool inserted = false;
    if (last && row->FContinueRowSpan) {
        // Vertical merges of the row above continue into this row.
        TParagraph* paired = band->FChildPar;
        // Walks the cells above while `paired` points at the new cell that belongs under the
        // current one. A merged cell above gets a fresh cell inserted before `paired`, and any
        // other cell moves `paired` on. With A, B (merged), C above and X, Y in the new row, the
        // result is X, a continuation of B, Y.
        for (TParagraph* above = last->FChildPar; above; above = above->FNextPar) {
            if (above->prop.contains(paprRowMerge) || above->prop.contains(paprRowMergeFirst)) {
                auto* c = band->NewNodeLike();
                c->Assign(above, false);
                // Copying the whole set replaces whatever the new node had, so the flags are
                // adjusted afterwards. The new cell continues a merge, so it carries paprRowMerge
                // and must not keep the mark of a first cell.
                c->prop = above->prop;
                c->prop.insert(paprIsTable);
                c->prop.insert(paprRowMerge);
                c->prop.erase(paprRowMergeFirst);
                // With no new cell left to stand before, the continuation goes to the end of the
                // row.
                if (paired)
                    paired->SetPrevPar(c);
                else
                    band->SetLastChild(c);
                inserted = true;
            } else if (paired) {
                paired = paired->FNextPar;
            }
        }
        if (inserted) last->ASet(WPAT_ParKeepN, 1);
    }
    // Widths are taken over cell by cell, which makes sense only if both rows have the same number
    // of cells. The count is made after the continuation cells went in, so a row that was shorter
    // before may match now. Otherwise the row's own percentages are rescaled.
    if (last && last->ColCount() == band->ColCount() && (inserted || row->FRowsUseSameWidthPC)) {
        TParagraph* above = last->FChildPar;
        for (TParagraph* c = band->FChildPar; c && above;
             c = c->FNextPar, above = above->FNextPar) {
            int32_t pc = 0;
            if (above->AGet(WPAT_COLWIDTH_PC, pc))
                c->ASet(WPAT_COLWIDTH_PC, pc);
            else
                c->ADel(WPAT_COLWIDTH_PC);
            // The absolute width has to go, since CorrectColWidthPC and the column grid both let
            // it win over the percentage just copied.
            c->ADel(WPAT_COLWIDTH);
        }
    } else {
        band->CorrectColWidthPC();
    }
    return band;
}

TParagraph* TParagraph::AppendNewTable(bool DontCopyStyle) {
    auto* table = NewNodeLike();
    table->FParagraphType = wpIsTable;
    // A cell takes the new table in as its last child. Called on a row, the table goes after the
    // whole table that holds the row, because a table between rows would break the row chain that
    // CheckTable insists on. Any other node gets it as next sibling.
    if (IsRowCell(this))
        SetLastChild(table);
    else if (FParagraphType == wpIsTableRow && FParentPar &&
             FParentPar->FParagraphType == wpIsTable)
        FParentPar->SetNextPar(table);
    else
        SetNextPar(table);
    if (!DontCopyStyle) table->TWPTextStyle::Assign(this);
    return table;
}

// Can be called on a table or on one of its rows; any other kind raises. On a row the new one
// follows directly and LastRow is ignored.
TParagraph* TParagraph::AppendNewRow(bool DontCopyStyle, TParagraph* LastRow) {
    if (FParagraphType != wpIsTable && FParagraphType != wpIsTableRow) Raise(WPMsgAppendNewRow);
    auto* row = NewNodeLike();
    row->FParagraphType = wpIsTableRow;
    TParagraph* follows = nullptr;
    if (FParagraphType == wpIsTable) {
        // LastRow is a hint that spares the search for the end. If it is null or lies in another
        // table, the last child is used instead.
        follows = (LastRow && LastRow->FParentPar == this) ? LastRow : LastChild();
        if (follows)
            follows->SetNextPar(row);
        else
            PrependChildren(row);
    } else {
        follows = this;
        SetNextPar(row);
    }
    // The style comes from the row that the new one follows, or from the table itself if it had no
    // children.
    if (!DontCopyStyle) row->TWPTextStyle::Assign(follows ? follows : this);
    return row;
}

// Adds a cell at the end of a row, or after the cell that encloses this node. Here colspan counts
// all cells of the span: 3 creates a first cell with paprColMergeFirst and two covered ones with
// paprColMerge. Values of 1 or less create a single cell. The first cell is returned in each case.
TParagraph* TParagraph::AppendNewCell(bool DontCopyStyle, int32_t colspan) {
    TParagraph* first = NewNodeLike();
    first->prop.insert(paprIsTable);
    TParagraph* styleFrom = nullptr;
    if (FParagraphType == wpIsTableRow) {
        TParagraph* last = LastChild();
        styleFrom = last ? last : this;
        if (last)
            last->SetNextPar(first);
        else
            PrependChildren(first);
    } else {
        TParagraph* cell = this;
        while (cell && !IsRowCell(cell))
            cell = cell->FParentPar;
        if (!cell) {
            // The node is not linked to anything yet and Raise throws, so it must be deleted here
            // or it would leak.
            delete first;
            Raise(WPMsgAppendNewCell);
        }
        TParagraph* after = cell;
        // Without this step the new cell would land inside an existing horizontal span and cut its
        // covered cells off from their first cell. A colspan of 0 skips it and inserts directly
        // after the cell.
        if (colspan > 0 && cell->prop.contains(paprColMergeFirst)) after = cell->EndSpanH();
        styleFrom = after;
        after->SetNextPar(first);
    }
    if (!DontCopyStyle) first->TWPTextStyle::Assign(styleFrom);
    if (colspan > 1) {
        first->prop.insert(paprColMergeFirst);
        TParagraph* prevCell = first;
        for (int32_t i = 1; i < colspan; ++i) {
            TParagraph* c = NewNodeLike();
            c->prop.insert(paprIsTable);
            c->prop.insert(paprColMerge);
            prevCell->SetNextPar(c);
            c->TWPTextStyle::Assign(prevCell);
            prevCell = c;
        }
    }
    return first;
}

// Checks that the children are all rows and rebuilds the paprRowMergeFirst flags from the
// paprRowMerge flags, reporting the header and footer row on the way. It changes cells as it goes:
// if a child that is not a row turns up, it returns false, but the rows below have already been
// updated.
bool TParagraph::CheckTable(TParagraph*& HeaderRow, TParagraph*& FooterRow, bool AddRowSpanProp) {
    HeaderRow = nullptr;
    FooterRow = nullptr;
    if (FParagraphType != wpIsTable) return false;
    TParagraph* row = LastChild();
    if (!IsRow(row)) return false;
    // Per column: how many cells below have been merged into the one above.
    std::vector<int32_t> merged(500, 0);
    // The walk runs from the bottom up, so that the number of covered cells is known when the
    // first cell of a merge is reached. It also means that HeaderRow ends as the topmost header
    // row, while FooterRow keeps the first hit, the bottommost footer.
    for (; row; row = row->FPrevPar) {
        if (!IsRow(row)) return false;
        if (row->IsHeaderRow()) HeaderRow = row;
        if (!FooterRow && IsFooterRow(row)) FooterRow = row;
        int32_t col = 0;
        for (TParagraph* c = row->FChildPar; c; c = c->FNextPar, ++col) {
            // The column rises by one at a time, so a single enlargement is enough to make the
            // index valid.
            if (col >= int32_t(merged.size())) merged.resize(merged.size() + 200, 0);
            int32_t span = 0;
            if (c->prop.contains(paprRowMerge)) {
                // Three cells in a column, the lower two with paprRowMerge, count 1 and then 2.
                // The top cell then gets paprRowMergeFirst and a span of 2 + 1 = 3, and the
                // counter returns to 0 for the next merge further up.
                ++merged[size_t(col)];
                c->prop.erase(paprRowMergeFirst);
            } else if (merged[size_t(col)] > 0) {
                c->prop.insert(paprRowMergeFirst);
                span = merged[size_t(col)] + 1;
                merged[size_t(col)] = 0;
            } else {
                c->prop.erase(paprRowMergeFirst);
            }
            // Covered cells and unmerged cells pass a span of 0 here; a first cell passes the
            // total number of rows, itself included.
            if (AddRowSpanProp) c->ASetNeutral(WPAT_ROW_SPAN, span);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Finding the table parts around a node

TParagraph* TParagraph::Cell() {
    // The nearest node with the flag, starting at this one, decides the result. If its table depth
    // is 0 the search ends with nullptr and does not go on to outer nodes.
    for (TParagraph* p = this; p; p = p->FParentPar)
        if (p->prop.contains(paprIsTable)) return p->TableDepth() > 0 ? p : nullptr;
    return nullptr;
}

// Climbs through nested tables until it meets the cell that belongs to exactly the given table.
// For a paragraph in an inner table, passing the outer table gives the outer cell.
TParagraph* TParagraph::ParentCellFromTable(const TParagraph* Table) {
    if (!Table) return nullptr;
    for (TParagraph* p = this; p; p = p->FParentPar)
        if (IsRowCell(p) && p->FParentPar->FParentPar == Table) return p;
    return nullptr;
}

// Starts at the parent, so a table does not find itself but the table around it. A text box ends
// the search: its content does not count as part of a table that the box lies in.
TParagraph* TParagraph::ParentTable() const {
    for (TParagraph* p = FParentPar; p; p = p->FParentPar) {
        if (p->FParagraphType == wpIsTextBoxPar) return nullptr;
        if (p->FParagraphType == wpIsTable) return p;
    }
    return nullptr;
}

TParagraph* TParagraph::ParentRow() const {
    for (TParagraph* p = FParentPar; p; p = p->FParentPar) {
        if (p->FParagraphType == wpIsTextBoxPar) return nullptr;
        if (p->FParagraphType == wpIsTableRow) return p;
    }
    return nullptr;
}

bool TParagraph::GetParentRow(TParagraph*& row) const {
    row = ParentRow();
    return row != nullptr;
}

// Finds the cell that holds the enclosing table, not the cell this node lies in. It therefore has
// a result for nodes in nested tables, while for an outermost table with no flagged ancestor it is
// nullptr.
TParagraph* TParagraph::ParentCell() const {
    TParagraph* table = ParentTable();
    for (TParagraph* p = table ? table->FParentPar : nullptr; p; p = p->FParentPar)
        if (p->prop.contains(paprIsTable)) return p;
    return nullptr;
}

// Keeps overwriting the hit on the way to the root, so the outermost table remains. Unlike
// ParentTable, this walk passes through text boxes.
TParagraph* TParagraph::ParentParentTable() const {
    TParagraph* found = nullptr;
    for (TParagraph* p = FParentPar; p; p = p->FParentPar)
        if (p->FParagraphType == wpIsTable) found = p;
    return found;
}

TParagraph* TParagraph::ParentParentRow() const {
    TParagraph* found = nullptr;
    for (TParagraph* p = FParentPar; p; p = p->FParentPar)
        if (p->FParagraphType == wpIsTableRow) found = p;
    return found;
}

bool TParagraph::IsNestedTable() const {
    return TableDepth() > 1;
}

TParagraph* TParagraph::ParentGroup() {
    for (TParagraph* p = this; p; p = p->FParentPar)
        if (p->FParagraphType == wpIsReportGroup) return p;
    return nullptr;
}

// Wider than IsRowCell: a standard paragraph lying directly inside a flagged cell also counts.
bool TParagraph::IsCell() const {
    if (IsRowCell(this)) return true;
    return FParagraphType == wpIsSTDPar && FParentPar && FParentPar->prop.contains(paprIsTable);
}

// ---------------------------------------------------------------------------
// Rows

namespace {

// The table a row or cell query works on.
TParagraph* TableOf(const TParagraph* p) {
    // A table stands for itself, even when nested in a cell of another table. The cast is there
    // because const queries hand out nodes that callers may change.
    if (p->ParagraphType() == wpIsTable) return const_cast<TParagraph*>(p);
    return p->ParentTable();
}

// The row of a row or cell, else nullptr.
TParagraph* RowOf(const TParagraph* p) {
    // Looks at the node itself without climbing, so a paragraph deeper inside a cell yields
    // nullptr. GetRowNext and GetRowPrior go through CellOf first for that reason.
    if (IsRow(p)) return const_cast<TParagraph*>(p);
    if (IsRowCell(p)) return p->ParentPar();
    return nullptr;
}

// The cell a cell query starts from: the node itself or the cell it lies in.
TParagraph* CellOf(const TParagraph* p) {
    for (TParagraph* c = const_cast<TParagraph*>(p); c; c = c->ParentPar())
        if (IsRowCell(c)) return c;
    return nullptr;
}

} // namespace

int32_t TParagraph::RowCount() const {
    TParagraph* table = TableOf(this);
    int32_t n = 0;
    for (TParagraph* r = table ? table->FChildPar : nullptr; r; r = r->FNextPar)
        if (IsRow(r)) ++n;
    return n;
}

TParagraph* TParagraph::rows(int32_t i) const {
    TParagraph* table = TableOf(this);
    return table ? table->Children(i) : nullptr;
}

// Reads the rows of the template: -1 asks for the first header, -2 for the first footer, and 0
// upwards is a position in the template's sibling chain. Other negative values give nullptr, as
// does a position past the end.
TParagraph* TParagraph::template_rows(int32_t i) const {
    if (FParagraphType != wpIsTable) return nullptr;
    if (i == -1 || i == -2) {
        const TParOneProp flag = i == -1 ? paprIsHeader : paprIsFooter;
        for (TParagraph* r = TemplatePar(); r; r = r->FNextPar)
            if (r->prop.contains(flag)) return r;
        return nullptr;
    }
    if (i < 0) return nullptr;
    TParagraph* r = TemplatePar();
    while (r && i-- > 0)
        r = r->FNextPar;
    return r;
}

TParagraph* TParagraph::RowFirst() const {
    TParagraph* table = TableOf(this);
    for (TParagraph* r = table ? table->FChildPar : nullptr; r; r = r->FNextPar)
        if (IsRow(r)) return r;
    return nullptr;
}

// Has to run through all children, because the last one need not be a row.
TParagraph* TParagraph::RowLast() const {
    TParagraph* table = TableOf(this);
    TParagraph* found = nullptr;
    for (TParagraph* r = table ? table->FChildPar : nullptr; r; r = r->FNextPar)
        if (IsRow(r)) found = r;
    return found;
}

int32_t TParagraph::rownr() const {
    TParagraph* row = RowOf(this);
    return row ? row->SiblingNr() : -1;
}

// Numbers body rows 0, 1, 2 and so on, header rows -1, -3, -5 and footer rows -2, -4, -6, so the
// sign and parity tell the kind. Two headers, two body rows and a footer give -1, -3, 0, 1, -2. A
// row that is both header and footer counts as a header, and -1000 means that no row was found.
int32_t TParagraph::RowLogNr() const {
    TParagraph* row = RowOf(this);
    if (!row) return -1000;
    int32_t headers = 0, footers = 0, body = 0;
    for (TParagraph* r = row->FParentPar ? row->FParentPar->FChildPar : row; r; r = r->FNextPar) {
        if (!IsRow(r)) continue;
        int32_t nr;
        if (r->IsHeaderRow())
            nr = -1 - 2 * headers++;
        else if (IsFooterRow(r))
            nr = -2 - 2 * footers++;
        else
            nr = body++;
        if (r == row) return nr;
    }
    return -1000;
}

TParagraph* TParagraph::RowNext() const {
    // Rows are tested before CellOf, since a row in a nested table would otherwise resolve to the
    // outer cell around it.
    if (IsRow(this)) {
        TParagraph* next = NextRow(this);
        return next ? next->FChildPar : nullptr;
    }
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    TParagraph* next = NextRow(cell->FParentPar);
    if (!next) return nullptr;
    // The last cell leads to the last cell, even if the next row is longer: from the second of two
    // cells to the fourth of four. Other cells keep their column, limited to the length of the
    // row.
    if (!cell->FNextPar) return next->LastChild();
    return CellAtLimited(next, cell->ColNr());
}

TParagraph* TParagraph::RowPrior() const {
    if (IsRow(this)) {
        TParagraph* prev = PrevRow(this);
        return prev ? prev->FChildPar : nullptr;
    }
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    TParagraph* prev = PrevRow(cell->FParentPar);
    if (!prev) return nullptr;
    if (!cell->FNextPar) return prev->LastChild();
    return CellAtLimited(prev, cell->ColNr());
}

// Lets the caller name the column to aim for, so that it can be kept while moving over shorter
// rows. Works from a row, a cell or content inside a cell, and a null row passes through both
// helpers as nullptr.
TParagraph* TParagraph::GetRowNext(int32_t BestColNr) const {
    TParagraph* row = RowOf(CellOf(this) ? CellOf(this) : this);
    return CellAtLimited(NextRow(row), BestColNr);
}

TParagraph* TParagraph::GetRowPrior(int32_t BestColNr) const {
    TParagraph* row = RowOf(CellOf(this) ? CellOf(this) : this);
    return CellAtLimited(PrevRow(row), BestColNr);
}

// ---------------------------------------------------------------------------
// Columns

TParagraph* TParagraph::ColFirst() const {
    // For a table the first row stands in for all rows. Content inside a cell gives nullptr here,
    // as there is no climb to the cell.
    if (IsRow(this)) return FChildPar;
    if (FParagraphType == wpIsTable) {
        TParagraph* row = RowFirst();
        return row ? row->FChildPar : nullptr;
    }
    if (IsRowCell(this)) return FParentPar->FChildPar;
    return nullptr;
}

TParagraph* TParagraph::ColLast() const {
    if (IsRow(this)) return LastChild();
    if (FParagraphType == wpIsTable) {
        TParagraph* row = RowFirst();
        return row ? row->LastChild() : nullptr;
    }
    if (IsRowCell(this)) return FParentPar->LastChild();
    return nullptr;
}

TParagraph* TParagraph::cols(int32_t i) const {
    if (i < 0) return nullptr;
    TParagraph* c = ColFirst();
    while (c && i-- > 0)
        c = c->FNextPar;
    return c;
}

TParagraph* TParagraph::ColsByXOff(int32_t x) const {
    int32_t acc = 0;
    TParagraph* last = nullptr;
    for (TParagraph* c = ColFirst(); c; c = c->FNextPar) {
        acc += c->_IsWidthTw();
        // A right edge belongs to the next cell. With widths of 1000 and 2000 twips, 999 gives the
        // first cell and 1000 the second. Offsets beyond the row give the last cell.
        if (acc > x) return c;
        last = c;
    }
    return last;
}

TParagraph* TParagraph::ColsByName(const QString& name) const {
    for (TParagraph* c = ColFirst(); c; c = c->FNextPar)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

int32_t TParagraph::ColCount() const {
    // A row still waiting for its data reports 0 columns whatever children it has, so it adds
    // nothing to the table's maximum below.
    if (IsRow(this)) return prop.contains(paprGridDataRowNeedData) ? 0 : ChildrenCount();
    if (IsRowCell(this)) return FParentPar->ColCount();
    if (FParagraphType == wpIsTable) {
        int32_t best = 0;
        for (TParagraph* r = FChildPar; r; r = r->FNextPar)
            if (IsRow(r)) best = std::max(best, r->ColCount());
        return best;
    }
    return 0;
}

int32_t TParagraph::ColNr() const {
    return IsRowCell(this) ? SiblingNr() : -1;
}

// Sums the widths of the cells to the left, in twips. The first cell gives 0, and -1 marks a node
// that is not a cell.
int32_t TParagraph::ColXOffTw() const {
    if (!IsRowCell(this)) return -1;
    int32_t x = 0;
    for (TParagraph* c = FPrevPar; c; c = c->FPrevPar)
        x += c->_IsWidthTw();
    return x;
}

TParagraph* TParagraph::ColPrior() const {
    return IsRowCell(this) ? FPrevPar : nullptr;
}
TParagraph* TParagraph::ColNext() const {
    return IsRowCell(this) ? FNextPar : nullptr;
}

TParagraph* TParagraph::ColLeft() const {
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    // Goes back to the start of its own span first, then steps left, then to the start of that
    // span. With cells 0, 1 (start), 2 (covered) and 3, both 1 and 2 lead to 0, and 3 leads to 1.
    while (cell && cell->prop.contains(paprColMerge))
        cell = cell->FPrevPar;
    TParagraph* left = cell ? cell->FPrevPar : nullptr;
    while (left && left->prop.contains(paprColMerge))
        left = left->FPrevPar;
    return left;
}

TParagraph* TParagraph::ColRight() const {
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    TParagraph* right = cell->FNextPar;
    while (right && right->prop.contains(paprColMerge))
        right = right->FNextPar;
    return right;
}

// ---------------------------------------------------------------------------
// Spans

TParagraph* TParagraph::StartSpan() const {
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    // Left first, then up: the upward walk then follows the first column of the span, where the
    // cell that starts the whole block stands. A covered mark on the first cell of a row has
    // nothing to its left, so the walk stops there.
    while (cell->prop.contains(paprColMerge) && cell->FPrevPar)
        cell = cell->FPrevPar;
    while (cell->prop.contains(paprRowMerge)) {
        TParagraph* above = CellAt(PrevRow(cell->FParentPar), cell->ColNr());
        // There is no row above, or it is too short for this column, so the current cell is taken
        // as the start.
        if (!above) break;
        cell = above;
    }
    return cell;
}

// A merge flag is not enough. A flagged cell that has no neighbour to merge into is its own start
// and therefore counts as visible.
bool TParagraph::IsCoveredCell() const {
    if (!IsRowCell(this) || !(prop.contains(paprColMerge) || prop.contains(paprRowMerge)))
        return false;
    const TParagraph* start = StartSpan();
    return start && start != this;
}

TParagraph* TParagraph::EndSpanV() const {
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    for (;;) {
        TParagraph* below = CellAt(NextRow(cell->FParentPar), cell->ColNr());
        if (!below || !below->prop.contains(paprRowMerge)) return cell;
        cell = below;
    }
}

TParagraph* TParagraph::EndSpanH() const {
    TParagraph* cell = CellOf(this);
    if (!cell) return nullptr;
    while (cell->FNextPar && cell->FNextPar->prop.contains(paprColMerge))
        cell = cell->FNextPar;
    return cell;
}

// Counts the covered cells after this one, not the whole span: 0 for a plain cell, 2 for a span
// three cells wide. Covered cells and other nodes give -1. This differs by one from the colspan
// passed to AppendNewCell.
int32_t TParagraph::ColSpan() const {
    if (!IsRowCell(this) || prop.contains(paprColMerge)) return -1;
    int32_t n = 0;
    for (TParagraph* c = FNextPar; c && c->prop.contains(paprColMerge); c = c->FNextPar)
        ++n;
    return n;
}

// Like ColSpan, this leaves out the cell itself. A merge over three rows gives 2 here, whereas
// CheckTable writes 3 to WPAT_ROW_SPAN.
int32_t TParagraph::RowSpan() const {
    if (!IsRowCell(this) || prop.contains(paprRowMerge)) return -1;
    int32_t n = 0;
    const int32_t col = ColNr();
    for (TParagraph* r = NextRow(FParentPar); r; r = NextRow(r)) {
        TParagraph* c = CellAt(r, col);
        if (!c || !c->prop.contains(paprRowMerge)) break;
        ++n;
    }
    return n;
}

// Depends on paprRowMergeFirst, which CheckTable derives. While the flag is not set the answer is
// 0, even if the cells below carry paprRowMerge.
int32_t TParagraph::RowMerge() const {
    if (!IsRowCell(this) || !prop.contains(paprRowMergeFirst)) return 0;
    return RowSpan();
}

// Starts from the top of the span, so any cell in a merged block gives the same answer. The cell
// returned may itself be covered, as no second StartSpan follows.
TParagraph* TParagraph::RowUp() const {
    TParagraph* start = StartSpan();
    if (!start) return nullptr;
    return CellAt(PrevRow(start->FParentPar), start->ColNr());
}

TParagraph* TParagraph::RowDown() const {
    TParagraph* start = StartSpan();
    if (!start) return nullptr;
    const int32_t col = start->ColNr();
    for (TParagraph* r = NextRow(start->FParentPar); r; r = NextRow(r)) {
        TParagraph* c = CellAt(r, col);
        // Skips the cells that continue a merge, so the result lies below the block. A row too
        // short for the column ends the search with nullptr.
        if (c && c->prop.contains(paprRowMerge)) continue;
        return c;
    }
    return nullptr;
}

namespace {

// Start of each cell in points (twips / 20, rounded down, summed per cell).
int32_t StartInPoints(const TParagraph* cell) {
    int32_t x = 0;
    // BestByPosition rounds each cell in the same way, so rows with equal widths get equal
    // positions. Two cells of 1019 twips add up to 50 + 50 = 100 points, while rounding the sum
    // would give 101.
    for (TParagraph* c = cell->PrevPar(); c; c = c->PrevPar())
        x += c->_IsWidthTw() / 20;
    return x;
}

// The cell of `row` whose start lies closest to `x`; the first on a tie.
TParagraph* BestByPosition(const TParagraph* row, int32_t x) {
    TParagraph* best = nullptr;
    int32_t bestDistance = 0;
    int32_t pos = 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        const int32_t d = std::abs(pos - x);
        // The strict comparison keeps the earlier cell. With starts at 0, 100 and 200 and x = 150,
        // the second and third are both 50 away and the second wins.
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
        pos += c->_IsWidthTw() / 20;
    }
    return best;
}

} // namespace

// Chooses the cell above by horizontal position instead of column index, which suits rows whose
// cells are divided differently.
TParagraph* TParagraph::RowUpXLog() const {
    TParagraph* start = StartSpan();
    if (!start) return nullptr;
    TParagraph* row = PrevRow(start->FParentPar);
    return row ? BestByPosition(row, StartInPoints(start)) : nullptr;
}

TParagraph* TParagraph::RowDownXLog() const {
    TParagraph* start = StartSpan();
    if (!start) return nullptr;
    // Taken once from the start of the span, so the target position does not drift while rows with
    // merged cells are skipped.
    const int32_t x = StartInPoints(start);
    for (TParagraph* r = NextRow(start->FParentPar); r; r = NextRow(r)) {
        TParagraph* c = BestByPosition(r, x);
        if (c && c->prop.contains(paprRowMerge)) continue;
        return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Widths

void TParagraph::CorrectColWidthPC() {
    if (FParagraphType != wpIsTableRow || !FChildPar) return;
    int64_t s = 0;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        // A cell with an absolute width takes no part in the percentages; a percentage left on it
        // would spoil the total.
        if (c->AHasAttrib(WPAT_COLWIDTH))
            c->ADel(WPAT_COLWIDTH_PC);
        else
            s += c->AGetDef(WPAT_COLWIDTH_PC, 0);
    }
    // Without a positive sum there is nothing to scale, and the division by s below would fail.
    if (s <= 0) return;
    // The row's percentages add up to exactly 100 % (10000).
    int64_t r = s, t = 10000;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        int32_t v = 0;
        if (!c->AGet(WPAT_COLWIDTH_PC, v)) continue;
        // Here r is what remains of the old sum and t what remains of 10000. The cell that uses up
        // r receives all of t, which absorbs the rounding errors. Three cells of 1000 become 3333,
        // 3333 and 3334.
        if (v == r) {
            c->ASet(WPAT_COLWIDTH_PC, int32_t(t));
        } else {
            const int64_t nv = int64_t(std::nearbyint(10000.0 / double(s) * double(v)));
            c->ASet(WPAT_COLWIDTH_PC, int32_t(nv));
            r -= v;
            t -= nv;
        }
    }
}

} // namespace verbora
