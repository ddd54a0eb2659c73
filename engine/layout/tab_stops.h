#pragma once
// Tab characters in the formatter's line walk: the width a tab takes to
// reach its stop, and the automatic decimal alignment of a cell paragraph's
// first line. Positions are page pixels; tab stops are twips from the
// level's left edge.
#include <cstdint>

namespace verbora {

class TParagraph;
class TWPRTFDataCollectionBase;

// The engine's decimal character for decimal stops of documents that set
// none of their own (32 or below). It starts as the system's decimal
// separator.
char16_t& DefaultDecimalTabChar();
// The decimal character of `doc`: its own when above 32, else the engine's.
char16_t WPDecimalTabChar(TWPRTFDataCollectionBase* doc);

// What the walk knows of the line a tab stands in.
struct TWPTabContext {
    TWPRTFDataCollectionBase* doc = nullptr;
    TParagraph* par = nullptr;
    int32_t levelX = 0;       // the level's left edge (free rectangle x + area_x)
    int32_t levelWidth = 0;   // the level's usable width (area_w)
    int32_t textRight = 0;    // level's right end less right indent and padding
    int32_t indentX = 0;      // where lines after the first start (left indent)
    int32_t indentLeftTw = 0; // the left indent, twips
    int32_t paddingLeft = 0;
    bool inCell = false;
    bool firstLine = false;
    int32_t xres = 96;
    int32_t screenPixel = 1;
    int32_t defaultTab = 0; // twips; 0: no default stops
};

struct TWPTabResult {
    // The line must break before the tab.
    bool breakBefore = false;
    // The text after a right stop at the right edge may run on up to this
    // character (exclusive) without a break; -1: none.
    int32_t runOnUntil = -1;
};

// The tab at `pos`, reached at pen position `x`, is given the width that
// takes it to its stop (stored in its layout record). `firstTabOfLine` tells
// whether no tab came before it in the line.
TWPTabResult AdvanceToTabStop(const TWPTabContext& ctx, int32_t pos, int32_t x,
                              bool firstTabOfLine);

// The shift to the right that puts the decimal point of a cell paragraph's
// first line at the paragraph's only (decimal) stop, for a line starting at
// `lineX`; 0 when the paragraph does not qualify or the text does not fit.
int32_t WPAutoDecimalTabShift(const TWPTabContext& ctx, int32_t lineX);

} // namespace verbora
