#pragma once
// The choices of the editor's table commands: where borders and shading go,
// which border properties are written, and how a table becomes text.
#include "platform/enum_set.h"

namespace verbora {

// The target of a border command.
enum TWPParagraphBordApply : int {
    wpapSelection = 0,
    wpapParagraph = 1,
    wpapCell = 2,
    wpapColumn = 3,
    wpapRow = 4,
    wpapTable = 5,
    wpapRowFirst = 6,
    wpapRowLast = 7,
    wpapRowOdd = 8,
    wpapRowEven = 9,
};

// The properties a border command writes.
enum TWPUpdateBorderProperty : int {
    wpSetBorderFlags = 0,
    wpSetBorderType = 1,
    wpSetBorderWidth = 2,
    wpSetBorderColor = 3,
    wpSetBorderSpacing = 4,
    wpSetParColor = 5,
    wpSetParShading = 6,
    wpSetInnerBorderFlags = 7,
    wpSetOuterBorderFlags = 8,
};
using TWPUpdateBorderProperties = kesto::platform::EnumSet<TWPUpdateBorderProperty>;

// How the cells of a table are written as text.
enum TWPConversionMode : int {
    wpconTabsMultiline,
    wpconTabs,
    wpconDotComa,
    wpconOther,
    wpconParagraphs,
    wpconTabsMultilineEx,
};

} // namespace verbora
