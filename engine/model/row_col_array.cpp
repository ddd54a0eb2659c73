// The cell matrix of a table.
#include "engine/model/row_col_array.h"

#include "engine/model/paragraph.h"
#include "platform/wp_exception.h"

#include <algorithm>

namespace verbora {

TWPRowColArray::TWPRowColArray(TParagraph* Table) {
    if (!Table || Table->ParagraphType() != wpIsTable)
        throw EWPException(QString::fromLatin1(kMsgRowColArrayNeedsTable));
    FParentTable = Table;
    Refresh();
}

void TWPRowColArray::Refresh() {
    FAllCells.clear();
    FAllCellCount = 0;
    FRowCount = 0;
    FColCount = 0;
    FEqualColCount = true;
    bool first = true;
    int32_t reference = 0;
    for (TParagraph* r = FParentTable->ChildPar(); r; r = r->NextPar()) {
        ++FRowCount;
        if (r->ParagraphType() != wpIsTableRow) continue;
        const int32_t n = r->ChildrenCount();
        FColCount = std::max(FColCount, n);
        if (first) {
            reference = n;
            first = false;
        } else if (n != reference) {
            FEqualColCount = false;
        }
    }
    if (FRowCount <= 0 || FColCount <= 0) return;
    FAllCellCount = FRowCount * FColCount + 1;
    FAllCells.assign(size_t(FAllCellCount), TWPRowColArrayRec{});

    // Matrix lines are counted over the rows only; lines of other children
    // stay empty.
    int32_t k = 0;
    for (TParagraph* r = FParentTable->ChildPar(); r; r = r->NextPar()) {
        if (r->ParagraphType() != wpIsTableRow) continue;
        int32_t spanStart = -1, pendingEnd = -1;
        int32_t c = 0;
        for (TParagraph* cell = r->ChildPar(); cell && c < FColCount; cell = cell->NextPar(), ++c) {
            const int32_t e = k * FColCount + c;
            TWPRowColArrayRec& rec = FAllCells[size_t(e)];
            rec.Par = cell;
            if (cell->prop.contains(paprColMerge)) {
                if (spanStart >= 0) {
                    FAllCells[size_t(spanStart)].Flags.insert(wpflIsColSpanFirst);
                    rec.Flags.insert(wpflIsColSpan);
                    if (!cell->NextPar())
                        rec.Flags.insert(wpflIsColSpanLast);
                    else
                        pendingEnd = e;
                } else {
                    // A merged cell at the start of a row has nothing to
                    // continue: it starts its own span.
                    cell->prop.erase(paprColMerge);
                    spanStart = e;
                }
            } else {
                if (pendingEnd >= 0) {
                    FAllCells[size_t(pendingEnd)].Flags.insert(wpflIsColSpanLast);
                    pendingEnd = -1;
                }
                spanStart = e;
            }
        }
        ++k;
    }
}

TWPRowColArrayRec* TWPRowColArray::Entry(int32_t row, int32_t col) {
    if (row < 0 || row >= FRowCount || col < 0 || col >= FColCount) return nullptr;
    const int64_t e = int64_t(row) * FColCount + col;
    return e < int64_t(FAllCells.size()) ? &FAllCells[size_t(e)] : nullptr;
}

const TWPRowColArrayRec* TWPRowColArray::Entry(int32_t row, int32_t col) const {
    return const_cast<TWPRowColArray*>(this)->Entry(row, col);
}

TParagraph* TWPRowColArray::Cells(int32_t row, int32_t col) const {
    const auto* e = Entry(row, col);
    return e ? e->Par : nullptr;
}

TWPRowColArrayFlags TWPRowColArray::Flags(int32_t row, int32_t col) const {
    const auto* e = Entry(row, col);
    return e ? e->Flags : TWPRowColArrayFlags{};
}

void TWPRowColArray::SetFlags(int32_t row, int32_t col, TWPRowColArrayFlags value) {
    if (auto* e = Entry(row, col)) e->Flags = value;
}

int32_t TWPRowColArray::A(int32_t row, int32_t col) const {
    const auto* e = Entry(row, col);
    return e ? e->A : 0;
}

void TWPRowColArray::SetA(int32_t row, int32_t col, int32_t value) {
    if (auto* e = Entry(row, col)) e->A = value;
}

int32_t TWPRowColArray::B(int32_t row, int32_t col) const {
    const auto* e = Entry(row, col);
    return e ? e->B : 0;
}

void TWPRowColArray::SetB(int32_t row, int32_t col, int32_t value) {
    if (auto* e = Entry(row, col)) e->B = value;
}

} // namespace verbora
