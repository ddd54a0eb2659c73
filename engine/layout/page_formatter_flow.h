#pragma once
// The heights the keep rules of the formatter weigh before a paragraph is
// laid out: they come from the paragraphs' lines of the last layout.
#include <cstdint>

namespace verbora {

class TParagraph;

// A keep-with-next chain starting at `par`, summed over the heights its
// paragraphs had in the first pass (FormattedHeight): `par`, then each
// following paragraph while the one before it was keep-with-next, so the
// paragraph after the chain counts too. Stops once the sum reaches `limit`.
int32_t WPKeepNChainHeight(TParagraph* par, int32_t limit);

// What an outline paragraph must keep with it: its own height (with
// spacing) and that of the paragraphs after it up to and including the
// first one with visible text, of which only the first `lineCount` lines
// count; of a table only its first row (two when the first is a header).
int32_t WPKeepOutlineHeight(TParagraph* par, int32_t lineCount);

// Whether a paragraph shows a character (code above 31, not hidden).
bool WPHasVisibleText(TParagraph* par);

} // namespace verbora
