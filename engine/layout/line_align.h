#pragma once
// The horizontal alignment of a line the formatter has just broken: centred
// and right-aligned lines move their text by the first character's xoff
// (after a tab only the text after the last tab), justified lines spread
// the room left over their blanks.
#include <cstdint>

namespace verbora {

class TParagraph;
class TWPRTFDataCollectionBase;

// Alignments of a line.
inline constexpr int32_t kAlignLeft = 0;
inline constexpr int32_t kAlignCenter = 1;
inline constexpr int32_t kAlignRight = 2;
inline constexpr int32_t kAlignJustify = 3;

// The alignment the lines of `par` get: its Alignment attribute (inherited);
// right for a right-to-left paragraph when the document says so; justified
// text counts as left when the document disables it.
int32_t WPLineAlignment(TWPRTFDataCollectionBase* doc, TParagraph* par);

// The line broken from `start` (`count` characters) of `par`, starting at
// `lineX` in a band whose right end is `right`. Rewrites the xoff of its
// characters for `alignment`. `lastLine`: the paragraph's last line;
// `endsWithLineFeed`: the line ends at a line feed. Nothing is aligned in the
// document's XML outline mode.
void AlignLineOnPage(TWPRTFDataCollectionBase* doc, TParagraph* par, int32_t start, int32_t count,
                     int32_t lineX, int32_t right, int32_t alignment, bool lastLine,
                     bool endsWithLineFeed);

} // namespace verbora
