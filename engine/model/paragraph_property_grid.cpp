// Property sheets: tables whose rows show a caption and one or more value
// cells, optionally nested and collapsible. Built from the table operations.
#include "engine/model/block_link.h"
#include "engine/model/border_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/table_values.h"

#include <cmath>

namespace verbora {

namespace {

// Values of the cell and paragraph flags the sheets use.
constexpr int32_t kCaptionFlags = 0;
constexpr int32_t kValueCellFlags = 0x10000;
constexpr int32_t kNestedSheetFlag = 0x8000;
constexpr int32_t kCollapsibleOpen = 32;
constexpr int32_t kCollapsibleClosed = 96;
constexpr TColor kWhite = 16777215;
constexpr TColor kSilver = 12632256;

bool IsRowCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

// Starts with p itself, so a cell gives itself. Reaching the top without finding a cell throws, so
// callers need no null check and can rely on the result having a row as its parent.
TParagraph* EnclosingCell(TParagraph* p) {
    while (p && !IsRowCell(p))
        p = p->ParentPar();
    if (!p) throw EWPException(QString::fromLatin1(WPMsgNeedCell));
    return p;
}

enum class SheetKind { PropertyRow, Grid };

// Borders of every cell; the first cell of a row also gets the row's look.
void Decorate(TParagraph* row, TAppendPropertyGridOptions Options, SheetKind kind) {
    // A full border wins over the line option. With neither, 0 is still written to the cells.
    const int32_t borders = Options.contains(wpapBorder) ? kBordersAll
                            : Options.contains(wpapLine) ? kBorderBottom
                                                         : 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        c->ASet(WPAT_BorderFlags, borders);
    TParagraph* first = row->ChildPar();
    if (!first) return;
    if (Options.contains(wpapLine)) first->ASet(WPAT_BorderFlags, borders | kBorderRight);
    if (Options.contains(wpapInverse)) {
        first->ASetColor(WPAT_BGColor, 0);
        first->ASetColor(WPAT_FGColor, 0);
        first->ASetColor(WPAT_CharColor, kWhite);
        first->ASet(WPAT_ShadingValue, 100);
    } else if (Options.contains(wpapShaded)) {
        first->ASetColor(WPAT_BGColor, kind == SheetKind::PropertyRow ? kSilver : 0);
        first->ASet(WPAT_ShadingValue, kind == SheetKind::PropertyRow ? 50 : 10);
    }
}

// Columns count from 0, so the caption or label is column 0. The next sibling is read after the
// callback returns, so a callback has to leave the cell it was given in its row.
void Report(TParagraph* row, const TWPAppendGridCallback& callback) {
    if (!callback) return;
    int32_t col = 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        callback(c, col++, row->rownr());
}

// The fixed width goes to the caption cell (or to the value cells), the
// other cells take the full width.
void Widths(TParagraph* caption, TParagraph* row, TAppendPropertyGridOptions Options,
            int32_t ColumnWidth) {
    const bool toData = Options.contains(wpapColumnWidthForDataColumn);
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        // With toData false the test holds for the caption alone, which then gets ColumnWidth;
        // with toData true it holds for the other cells and the caption takes the percentage.
        if ((c == caption) != toData)
            c->ASet(WPAT_COLWIDTH, ColumnWidth);
        else
            c->ASet(WPAT_COLWIDTH_PC, kFullWidthPC);
    }
}

} // namespace

// Builds one row with a caption cell and PropertyColCount value cells, so a count of 2 gives three
// cells. The row goes to the table around the enclosing cell, or into a table inside that cell.
TParagraph* TParagraph::AppendPropertyRow(const QString& aCaption, const QString& aName,
                                          TAppendPropertyGridOptions Options,
                                          const QString& InplaceClass, const QString& FieldCommand,
                                          int32_t ColumnWidth,
                                          const TWPAppendGridCallback& ModifyCellCallback,
                                          int32_t PropertyColCount) {
    TParagraph* cell = EnclosingCell(this);
    TParagraph* table = cell->FParentPar->FParentPar;
    if (Options.contains(wpapAppendInThisCell) ||
        (cell->AGetDef(WPAT_ParFlags, 0) & kNestedSheetFlag)) {
        // A table that is the cell's sole child is taken again, so repeated calls add their rows
        // to one table; a cell that is empty or holds anything else gets a new table.
        TParagraph* only = cell->FChildPar;
        table = (only && only->FParagraphType == wpIsTable && !only->FNextPar)
                    ? only
                    : cell->AppendNewTable(true);
    }
    TParagraph* row = table->AppendNewRow(true);
    row->SetName(aName);
    TParagraph* caption = row->AppendNewCell(true);
    caption->InsertQuickly(0, aCaption, 0);
    caption->ASet(WPAT_ParFlags, kCaptionFlags);
    if (!Options.contains(wpapDontProtectName)) caption->ASet(WPAT_ParProtected, 1);
    for (int32_t i = 0; i < std::max<int32_t>(PropertyColCount, 0); ++i) {
        TParagraph* value = row->AppendNewCell(true);
        value->ASet(WPAT_ParFlags, kValueCellFlags);
        value->ASetStringProp(WPAT_ParInplace, InplaceClass);
        if (FieldCommand.isEmpty())
            value->ADel(WPAT_PAR_COMMAND);
        else
            value->ASetStringProp(WPAT_PAR_COMMAND, FieldCommand);
        // TParagraph::CreateInplaceEditor adds its own bit to WPAT_ParFlags and reads
        // WPAT_ParInplace when the class name is empty, so both attributes have to be written
        // before this point.
        if (Options.contains(wpapCreateInplaceEditor) && FBlock)
            FBlock->CreateInplaceEditor(value, InplaceClass);
    }
    Widths(caption, row, Options, ColumnWidth);
    Decorate(row, Options, SheetKind::PropertyRow);
    // Comes last so that the callback sees finished cells and its changes are not overwritten by
    // the widths and decoration.
    Report(row, ModifyCellCallback);
    return row;
}

// Appends two rows, a title row and a value row, and returns the value cell. That cell carries
// kNestedSheetFlag, so AppendPropertyRow called on it puts its rows into a table inside the cell.
TParagraph* TParagraph::AppendPropertyGrid(TAppendPropertyGridMode Level, const QString& aTitle,
                                           const QString& aName, TAppendPropertyGridOptions Options,
                                           int32_t ColumnWidth, const QString& InplaceClass,
                                           const TWPAppendGridCallback& ModifyCellCallback) {
    TParagraph* cell = EnclosingCell(this);
    TParagraph* table = cell->FParentPar->FParentPar;
    if (Level == wpNested) {
        table = cell->AppendNewTable(true);
    } else if (Level >= wpLevelUp) {
        // One to three row levels out; the outermost table ends the climb.
        for (int up = Level - wpLevelUp + 1; up > 0; --up) {
            // Each pass climbs from the current table to the row cell around it and takes that
            // cell's table; a Level equal to wpLevelUp makes one pass.
            TParagraph* outer = table->FParentPar;
            while (outer && !IsRowCell(outer))
                outer = outer->FParentPar;
            if (!outer) break;
            table = outer->FParentPar->FParentPar;
        }
    }
    // A negative width asks for one derived from the font size: 11 gives 11 * 20 + 60 = 280.
    if (ColumnWidth < 0) {
        const double size = FBlock ? FBlock->DefaultFontSize() : 11.0;
        ColumnWidth = int32_t(std::nearbyint(size * 20.0 + 60.0));
        // The derived width belongs to the label column, so the option that would give it to the
        // value cells is dropped for both rows.
        Options.erase(wpapColumnWidthForDataColumn);
    }
    TParagraph* titleRow = table->AppendNewRow(true);
    titleRow->SetName(aName);
    TParagraph* label = titleRow->AppendNewCell(true);
    titleRow->AppendNewCell(true)->InsertQuickly(0, aTitle, 0);
    if (!Options.contains(wpapNotCollapsable))
        label->ASet(WPAT_CellUIOpt,
                    Options.contains(wpapCollapsed) ? kCollapsibleClosed : kCollapsibleOpen);
    Widths(label, titleRow, Options, ColumnWidth);
    Decorate(titleRow, Options, SheetKind::Grid);
    Report(titleRow, ModifyCellCallback);

    TParagraph* valueRow = table->AppendNewRow(true);
    // On a collapsible sheet the label's closed state and this hidden flag both follow
    // wpapCollapsed; changing one without the other would make them disagree.
    if (Options.contains(wpapCollapsed)) valueRow->prop.insert(paprHidden);
    TParagraph* spacer = valueRow->AppendNewCell(true);
    TParagraph* value = valueRow->AppendNewCell(true);
    value->ASet(WPAT_ParFlags, kNestedSheetFlag);
    value->ASetStringProp(WPAT_ParInplace, InplaceClass);
    Widths(spacer, valueRow, Options, ColumnWidth);
    Decorate(valueRow, Options, SheetKind::Grid);
    Report(valueRow, ModifyCellCallback);
    return value;
}

} // namespace verbora
