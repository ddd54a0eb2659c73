#pragma once
// The numbering counters of one formatter pass: a count per outline style
// and level 1 to 9, and one for simple lists (level 0 or 10). The formatter asks
// them for every text paragraph it lays out, in document order, and they
// give the paragraph its Number and NumGroup.
#include "engine/document/format_options.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace verbora {

class TParagraph;
class TWPTextStyle;

// Bullet and symbol modes: they count nothing and always show number 1.
constexpr bool WPIsSymbolNumberMode(int32_t mode) {
    return (mode >= 7 && mode <= 19) || mode == 24;
}

class TWPFormatNumbering {
public:
    // Forgets everything seen: the start of a pass.
    void Clear() { *this = TWPFormatNumbering(); }
    // The counters start again; what was seen last stays (a section that
    // restarts its outline numbers).
    void ClearCounters() {
        FOutlineCounts.clear();
        FSimple = 0;
        FSimpleCounts.clear();
        FSimpleSlot = -1;
    }
    bool operator==(const TWPFormatNumbering&) const = default;
    // Numbers `par` when its style numbers it; otherwise lets it end a list.
    void Count(TParagraph* par, const TWPFormatOptionsEx& ex, const TWPFormatOptionsEx2& ex2);

private:
    // The entry of `key` in FSimpleCounts, made at 0 when missing.
    int32_t SimpleSlotOf(const void* key);
    // The counter after the start rules: the paragraph's own start, the
    // style's start for a fresh counter, the stored number, else one more.
    static int32_t NextValue(TParagraph* par, TWPTextStyle* numStyle, int32_t counter,
                             bool ownStart);

    // The count each style reached at each outline level, as for simple
    // lists: a list numbered at a level goes on there after another list.
    // Group is the style's outline group (0 for single styles).
    struct OutlineCount {
        const void* Key = nullptr;
        int32_t Group = 0, Level = 0, Count = 0;
        bool operator==(const OutlineCount&) const = default;
    };
    std::vector<OutlineCount> FOutlineCounts;
    int32_t FSimple = 0;
    // The count each simple list style reached: a list goes on where it
    // stopped when another list came between. Few styles number a text,
    // and the list is asked only when the style changes.
    std::vector<std::pair<const void*, int32_t>> FSimpleCounts;
    // The entry of the last simple style, -1 when none.
    int32_t FSimpleSlot = -1;
    int32_t FLastSimpleMode = 0;
    // A style is known by its numbering element, or by its attribute set
    // when paragraph styles number directly.
    const void* FLastStyle = nullptr;
    const void* FLastSimpleStyle = nullptr;
    bool FLastNumbered = false;
    // The last numbered paragraph was a simple list (level 0 or 10).
    bool FLastWasSimple = false;
};

} // namespace verbora
