#pragma once
// Objects positioned relative to their paragraph or to the page: placed as
// image records of the page before the paragraph's first line, so that the
// line walk finds room beside them.
#include <cstdint>

namespace verbora {

class TParagraph;
class TWPVirtPage;

// Where the paragraph is being laid out (page pixels).
struct TWPParObjectsContext {
    TWPVirtPage* page = nullptr;
    TParagraph* par = nullptr;
    int32_t lineX = 0; // the line start x at the paragraph's start
    int32_t y = 0;     // the paragraph's top
    int32_t areaX = 0; // the level's left offset in its free rectangle
    int32_t areaW = 0; // the level's usable width
    int32_t yoff = 0;  // the cursor's offset below the rectangle's top
    int32_t maxh = 0;  // the rectangle's height
    // The paragraph can go on to another rectangle or page (not so in a
    // block of one page at its last rectangle, where it would be cut off).
    bool mayMove = true;
};

struct TWPParObjectsPlacement {
    // The paragraph has objects beside its text: its lines search room.
    bool positioned = false;
    // What the paragraph's first line needs: the height of its first
    // character that is no object, the width of its first word.
    int32_t firstCharHeight = 0;
    int32_t firstWordWidth = 0;
    // The cursor moves down this far: text starts below whole-line objects.
    int32_t moveDown = 0;
    // A whole-line object does not fit below the cursor: the paragraph goes
    // to the next rectangle or page first and is placed there again (what
    // was placed here is left for the caller to free).
    bool needsNextRect = false;
};

// Places the objects of the paragraph positioned relative to the page or to
// the paragraph as image records of the page; centred, right and margin
// positions rewrite the objects' RelX.
TWPParObjectsPlacement PlaceParagraphObjects(const TWPParObjectsContext& ctx);

// Whether an object positioned relative to the paragraph reaches below
// `bottomLimit` when the paragraph starts at `y`; tested once before a
// paragraph that starts below the top of its rectangle.
bool WPParagraphObjectBelowLimit(TParagraph* par, int32_t y, int32_t bottomLimit, int32_t yres);

} // namespace verbora
