#pragma once
// Option sets and callback types of the paragraph operations that read text,
// edit tables and load content: kept apart from paragraph.h so that the
// class declaration stays readable.
#include "platform/enum_set.h"

#include <cstdint>
#include <functional>

namespace verbora {

class TParagraph;

// What a protection test reports for a position: the edits it forbids.
// An empty set means the position is free.
enum TWPProtectedModes : int {
    wpNoOverwrite,
    wpNoInsertPar,
    wpNoInsertChar,
    wpNoDeletePar,
    wpNoDeleteChar,
};
using TWPProtectedMode = kesto::platform::EnumSet<TWPProtectedModes>;

// The editor's protection test, asked with a paragraph and a position.
using TWPInternalCheckProtect =
    std::function<TWPProtectedMode(TParagraph* Par, int32_t pos, bool CheckClearSelection)>;

// Dividing a cell.
enum TWPSplitCellModeFlag : int {
    wpOnlySplitMergedCells,
    wpSplitDontBreakUpInGroups,
    wpSplitCreateBefore,
};
using TWPSplitCellMode = kesto::platform::EnumSet<TWPSplitCellModeFlag>;

// Moving cells to another row.
enum TWPSplitRowModeFlag : int {
    wpDontCopyIndentCells,
    wpAddIndentCell,
    wpOnlyMoveOneCell,
    wpAppendToNextRow,
    wpPrependToNextRow,
    wpDontModifyTemplate,
    wpDontFreeRows,
};
using TWPSplitRowMode = kesto::platform::EnumSet<TWPSplitRowModeFlag>;

// Loading content into a paragraph.
enum TWPParLoadOption : int {
    wploadpar_ClearIndents,
    wploadpar_ClearShading,
    wploadpar_UseWritingAttr,
    wploadpar_ClearDefaultCharStyles,
    wploadpar_AsChildrenPar,
    wploadpar_MinOneChild,
};
using TWPParLoadOptions = kesto::platform::EnumSet<TWPParLoadOption>;

// Interface of a paragraph object (type 125 of a template cell) that checks
// edit links of data-bound cells.
class IWPEditLinkCheck {
public:
    virtual ~IWPEditLinkCheck() = default;
};

} // namespace verbora
