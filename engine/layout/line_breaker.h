#pragma once
// The in-place line breaker behind TParagraph::Reformat (the paragraph's
// ReformatParagraphHook). Typing asks it to re-break the one changed
// paragraph within the lines the formatter laid out last time; an answer
// above 0 asks for a full reformat instead.
#include <cstdint>

namespace verbora {

class TParagraph;
class TWPRTFDataCollectionBase;

// Option bits of the breaker.
inline constexpr int32_t kBreakFixedWidth = 1; // lines re-broken to maxw, records grown here
inline constexpr int32_t kBreakLenient = 2;    // taller characters go on, justify as left
inline constexpr int32_t kBreakMeasureObjects = 16;
// Records added at a time in fixed-width mode.
inline constexpr int32_t kBreakLineGrowth = 20;

// Re-breaks the lines of `par` in place: 0 when done, 1 when declined (the
// paragraph needs more lines than it has, ends with fewer, holds a character
// taller than its line, or cannot be re-broken here). A declined call may
// have rewritten some line records and offsets already: the full reformat
// that must follow replaces them, so nothing may paint in between.
int32_t WPLineBreakerReformat(TParagraph* par, bool Always, int32_t maxw, int32_t Options);

// Installs the breaker in the paragraph hook, and removes it again when the
// hook still holds it.
void InstallLineBreaker();
void RemoveLineBreaker();

// The rules of where a line may end, shared by the page formatter and the
// in-place breaker so that both break a paragraph alike.
// The width character `k` takes on its line: hidden characters take none.
int32_t WPLineCharWidth(const TParagraph* par, int32_t k);
// Blanks (space, tab, no-break space) may hang over the right edge.
bool WPIsLineBlank(char16_t c);
// Whether a line may end after character `i`: after a blank other than the
// no-break space, or after a break character that ends a word and is not
// followed by another break character, a digit or a blank.
bool WPLineMayBreakAfter(const TParagraph* par, int32_t i);
// Whether character `i` would make the line from `lineStart` longer than the
// paragraph's maximum line length `maxLen` (0: none); spaces and hyphens
// may still follow.
bool WPLineTooLong(const TParagraph* par, int32_t i, int32_t lineStart, int32_t maxLen);
// The most characters a line of the paragraph holds: its own limit, else
// the document's when it is at least 1, else 0 (none).
int32_t WPParMaxLength(TParagraph* par, const TWPRTFDataCollectionBase* doc);

} // namespace verbora
