#pragma once
// Option sets and callback types of the paragraph operations that read text,
// edit tables and load content: kept apart from paragraph.h so that the
// class declaration stays readable.
#include "platform/enum_set.h"

#include <cstdint>
#include <functional>

class QObject;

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
// edit links of data-bound cells. No class of the engine implements it; a
// host that binds cells to its data does. Every check answers true unless
// the host overrides it, so a link vetoes only what it knows about. The
// sender is the editor window that asks.
class IWPEditLinkCheck {
public:
    virtual ~IWPEditLinkCheck() = default;
    // Whether `Key` (a virtual key code or a character) may act at
    // `posinpar` of `par`; false drops the key.
    virtual bool KeyCheck(QObject* Sender, TParagraph* par, int32_t Key, int32_t posinpar) {
        (void)Sender, (void)par, (void)Key, (void)posinpar;
        return true;
    }
    // Whether dragged text may be dropped at `posinpar` of `par`.
    virtual bool DropCheck(QObject* Sender, TParagraph* par, int32_t posinpar) {
        (void)Sender, (void)par, (void)posinpar;
        return true;
    }
    // The sort state of the header column `par` stands in (2: reverse order).
    virtual int32_t SortState(TParagraph* par) {
        (void)par;
        return 0;
    }
    virtual void SetSortState(TParagraph* par, int32_t value) { (void)par, (void)value; }
    // Whether the document may change at `posinpar` of `par`.
    virtual bool AllowChange(QObject* Sender, TParagraph* par, int32_t posinpar) {
        (void)Sender, (void)par, (void)posinpar;
        return true;
    }
    // Told after a change at `posinpar` of `par`.
    virtual void ChangeApplied(QObject* Sender, TParagraph* par, int32_t posinpar) {
        (void)Sender, (void)par, (void)posinpar;
    }
};

} // namespace verbora
