#pragma once
// Text columns: the free rectangles a page's text area is divided into
// where paragraphs ask for columns (attributes COLUMNS, COLUMN_X and
// COLFLAGS), and the line painted between two columns.
#include "engine/document/column_widths.h"
#include "engine/model/column_values.h"

#include <cstdint>

#include <QPoint>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TParagraph;
class TWPVirtPage;

// The space between columns when COLUMN_X is not set (twips).
inline constexpr int32_t kDefaultColumnSpaceTw = 720;

struct TWPColumnSetting {
    int32_t count = 1;   // 1: the text runs across the text area
    int32_t spaceTw = 0; // between two columns
    bool line = false;   // a line between two columns
    // Columns of their own widths (one entry a column), else equal ones.
    TWPColumnWidths widths;
    bool operator==(const TWPColumnSetting&) const = default;
};

// The columns a paragraph asks for (one column when it asks for none),
// with the widths it keeps for them.
TWPColumnSetting WPColumnsOf(TParagraph* par);

// Whether the rectangle `rectnr` of the page belongs to columns made for
// `setting` (one rectangle not made for columns matches one column).
bool WPColumnsMatch(const TWPVirtPage* page, int32_t rectnr, const TWPColumnSetting& setting);

// Divides the page's text area from `top` down into the columns of
// `setting`: the rectangles of the group `rectnr` belongs to end at `top`
// and the rectangles after them go (when that group holds nothing yet, it
// is replaced). Answers the index of the first new rectangle.
int32_t WPStartColumns(TWPVirtPage* page, int32_t rectnr, int32_t top,
                       const TWPColumnSetting& setting);

// A page laid out again from its top: the rectangles columns made go and
// the text area is one rectangle again. Pages whose rectangles come from
// the label sheet or the page-measure hook are left alone.
void WPResetColumns(TWPVirtPage* page);

// The lowest line bottom on the page, at least `y`.
int32_t WPLowestLineOnPage(const TWPVirtPage* page, int32_t y);

// The lines between columns that ask for them, from the top of their
// columns down to the lowest line in them; `offset` moves the page.
void WPPaintColumnLines(const TWPVirtPage* page, kesto::platform::Canvas& canvas, QPoint offset,
                        bool gray);

} // namespace verbora
