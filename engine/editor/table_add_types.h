#pragma once
// The choices of table creation and of the clean-up commands: the options
// of TableAdd, its cell callback and the row callback of data-bound grid
// templates; the paragraph test of the clean-up commands, how paragraph
// breaks are removed, and how a font list is filled.
#include "platform/enum_set.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace verbora {

class TParagraph;
class TWPCustomRtfEdit;
class TCurrAddDynamicGridProcess;
class TWPDataSetAbstractAdapter;

// The options of TableAdd, in this bit order.
enum TWPTableAddOption : int {
    wptblActivateBorders,
    wptblCreateHeaderRow,
    wptblCreateFooterRow,
    wptblAllowNestedTables,
    wptblPlaceCursorInLastCell,
    wptblAppendTableAtEnd,
    wptblDontApplyWritingAttr,
    wptblRowsUseSameWidthPC,
    wptblContinueRowSpan,
    wptblReuseCurrentParIfEmpty,
    wptblCreateDynamicGrid,
    wptblPutCursorAfterTable,
    wptblCreateCollapsibleRows,
    wptblCreateTableAsFreeParagraph,
    wptblCreateIndentColumn,
    wptblActivateBordersInIndentCol,
    wptblCreateSubHeader,
    wptblCreateSubHeader2,
    wptblCreateSummaryFooter,
    wptblCreateSummaryFooter2,
    wptblReturnCreatedTableObject,
};
using TWPTableAddOptions = kesto::platform::EnumSet<TWPTableAddOption>;

// Called for every new cell: RowNr -1 for a header row, -2 for a footer
// row, else the data row from 1; ColNr from 1. The cell's state answers:
// wpstParError removes the cell, wpstLevelEnd ends the row after it.
using TWPTableAddCellEvent = std::function<void(int32_t RowNr, int32_t ColNr, TParagraph* par)>;

// Called for every row of a new grid template (row index from 0).
using TWPPrepareTemplateRow =
    std::function<void(TWPCustomRtfEdit* Sender, TParagraph* grid, int32_t RowNr, TParagraph* row)>;

// Raised by TableAdd and AddDynamicGrid.
inline constexpr char WPMsgUndefinedActiveText[] =
    "Undefined ActiveText - please use CheckHasBody()";
inline constexpr char WPMsgDataSetAdapterRequired[] = "TWPDataSetAdapter is required";
inline constexpr char WPMsgSubgridNeedsTable[] = "Subgrid can only be appended to a table";
inline constexpr char WPMsgNoColumnsInDataset[] = "No columns defined in dataset.";

// Whether a paragraph matches, for the clean-up commands.
using TWPCheckParagraph = std::function<bool(void* Sender, TParagraph* par)>;

enum TWPDeleteParagraphBreakMode : int {
    wpWorkWithSelection,
    wpReplaceWithNL,
    wpReplaceWithSPC,
    wpKeepLogicalPar,
    wpKeepIfStartWith3SPC,
    wpDeleteTrailingSpaces,
    wpDeleteDoubleSpaceBetweenWord,
};
using TWPDeleteParagraphBreakModes = kesto::platform::EnumSet<TWPDeleteParagraphBreakMode>;

enum TWPFontListAssignModeItem : int {
    wpfla_Clear,
    wpfla_Screen,
    wpfla_Favorites,
    wpfla_InsertAtStart,
    wpfla_Seperator,
    wpfla_No_AT_Fonts,
    wpfla_OnlyPDFFonts,
};
using TWPFontListAssignMode = kesto::platform::EnumSet<TWPFontListAssignModeItem>;

// The entry that separates the favourite fonts from the others in a font
// list: six no-break spaces, public so that lists can recognise it.
inline QString WPFontListSeparator() {
    return QString(6, QChar(0x00A0));
}

// The screen's font families for FontListAssign: the platform's unless a
// source is set (tests set their own list).
using TWPScreenFontSource = std::function<QStringList()>;
TWPScreenFontSource& WPScreenFontSource();

} // namespace verbora
