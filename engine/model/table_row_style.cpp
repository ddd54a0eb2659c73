// The row builder: makes the cells of one new row with the attributes set on
// the builder.
#include "engine/model/table_row_style.h"

#include "engine/model/paragraph.h"

namespace verbora {

TWPTableRowStyle::TWPTableRowStyle(TParagraph* aParentTable)
    : TWPTextStyle(aParentTable ? aParentTable->RTFProps() : nullptr), FParentTable(aParentTable) {
    if (!aParentTable) return;
    // A table that gets new rows is laid out again from its contents.
    aParentTable->prop.erase(paprDisableAutoFit);
    if (TParagraph* outer = aParentTable->ParentParentTable())
        outer->prop.erase(paprDisableAutoFit);
}

TParagraph* TWPTableRowStyle::InputCell() {
    if (!FParentTable) return nullptr;
    auto* cell = new TParagraph(FParentTable->RTFProps(), FParentTable->BlockLink());
    cell->TWPTextStyle::Assign(this);
    if (FLastPar)
        FLastPar->SetNextPar(cell);
    else
        (FRowBand ? FRowBand : FParentTable)->PrependChildren(cell);
    FLastPar = cell;
    cell->prop.insert(paprIsTable);
    return cell;
}

void TWPTableRowStyle::DeleteLastCell() {
    TParagraph* cell = FLastPar;
    if (!cell) return;
    FLastPar = cell->PrevPar();
    cell->DeleteParagraph();
}

} // namespace verbora
