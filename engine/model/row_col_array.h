#pragma once
// TWPRowColArray: a snapshot matrix of the cells of one table, row by row,
// with the column-span flags of horizontally merged cells. It holds no
// reference beyond the table's lifetime and must be rebuilt (Refresh) after
// the table's structure changed.
#include "engine/model/wp_types.h"

#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;

enum TWPRowColArrayFlag : int {
    wpflIsColSpanFirst,
    wpflIsColSpan,
    wpflIsColSpanLast,
    wpflHasName,
    wpflHasFormula,
    wpflIsProtected,
    wpflIsUpdated,
    wpflNeedUpdate,
    wpflFixed,
};
using TWPRowColArrayFlags = EnumSet<TWPRowColArrayFlag>;

struct TWPRowColArrayRec {
    TParagraph* Par = nullptr;
    int32_t A = 0; // free working values of the matrix's user
    int32_t B = 0;
    TWPRowColArrayFlags Flags;
};

inline constexpr char kMsgRowColArrayNeedsTable[] = "TWPRowColArray can only be used with tables.";

class TWPRowColArray {
public:
    // Raises EWPException with kMsgRowColArrayNeedsTable for nullptr or a
    // paragraph that is not a table.
    explicit TWPRowColArray(TParagraph* Table);

    void Refresh();

    TParagraph* ParentTable() const { return FParentTable; }
    int32_t RowCount() const { return FRowCount; }
    int32_t ColCount() const { return FColCount; }
    bool EqualColCount() const { return FEqualColCount; }

    // Outside the matrix readers answer nullptr or 0 and writers do nothing.
    TParagraph* Cells(int32_t row, int32_t col) const;
    TWPRowColArrayFlags Flags(int32_t row, int32_t col) const;
    void SetFlags(int32_t row, int32_t col, TWPRowColArrayFlags value);
    int32_t A(int32_t row, int32_t col) const;
    void SetA(int32_t row, int32_t col, int32_t value);
    int32_t B(int32_t row, int32_t col) const;
    void SetB(int32_t row, int32_t col, int32_t value);

private:
    TWPRowColArrayRec* Entry(int32_t row, int32_t col);
    const TWPRowColArrayRec* Entry(int32_t row, int32_t col) const;

    TParagraph* FParentTable = nullptr;
    std::vector<TWPRowColArrayRec> FAllCells;
    int32_t FAllCellCount = 0;
    int32_t FRowCount = 0;
    int32_t FColCount = 0;
    bool FEqualColCount = true;
};

} // namespace verbora
