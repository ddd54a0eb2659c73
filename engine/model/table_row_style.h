#pragma once
// TWPTableRowStyle: the row builder that CreateRow hands out. It is itself an
// attribute set: the attributes set on it go to every cell InputCell makes.
// EndRow finishes the row and frees the builder.
#include "engine/model/text_style.h"

namespace verbora {

class TParagraph;

class TWPTableRowStyle : public TWPTextStyle {
public:
    explicit TWPTableRowStyle(TParagraph* aParentTable);

    // A new cell after the last one made (the first as first child of the
    // row band), with the builder's attributes and paprIsTable.
    TParagraph* InputCell();
    // Removes and frees the cell made last; nothing when none was made.
    void DeleteLastCell();
    TWPTableRowStyle* ThisRowStyle() { return this; }

    TParagraph* FParentTable = nullptr;
    TParagraph* FLastPar = nullptr;
    TParagraph* FRowBand = nullptr;
    TParagraph* FLastRow = nullptr;
    bool FContinueRowSpan = false;
    bool FRowsUseSameWidthPC = false;
};

} // namespace verbora
