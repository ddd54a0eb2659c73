#include "engine/layout/page_formatter_numbering.h"

#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"

#include <algorithm>

namespace verbora {

namespace {

constexpr int32_t kMaxOutlineLevel = 9;
// Simple lists are numbered at level 0, or at level 10 where a reader kept
// a list outside the outline.
constexpr int32_t kSimpleListLevel = 10;

} // namespace

int32_t TWPFormatNumbering::NextValue(TParagraph* par, TWPTextStyle* numStyle, int32_t counter,
                                      bool ownStart) {
    int32_t v = 0;
    if (ownStart && par->AGet(WPAT_NumberStart, v)) return v;
    if (counter == 0 && numStyle->AGet(WPAT_Number_STARTAT, v) && v >= 1) return v;
    if (par->Number() >= 1) return par->Number();
    return counter + 1;
}

void TWPFormatNumbering::Count(TParagraph* par, const TWPFormatOptionsEx& ex,
                               const TWPFormatOptionsEx2& ex2) {
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* element = nullptr;
    TWPTextStyle* numStyle = par->GetNumberStyleEx(level, skip, element);
    const int32_t mode = numStyle ? numStyle->AGetDef(WPAT_NumberMode, 0) : 0;
    if (!numStyle || mode == 0) {
        // Regular text ends a list.
        if (FLastNumbered && ex2.contains(wpfRestartOutlineNumbersAfterRegularText))
            FOutlineCounts.clear();
        if (FLastNumbered && FLastWasSimple && ex.contains(wpfAutoRestartSimpleNumbering)) {
            FSimple = 0;
            FSimpleCounts.clear();
            FSimpleSlot = -1;
        }
        FLastNumbered = false;
        return;
    }
    // A level of an outline group asked without a level is its first level,
    // as the number text reads it.
    if (element && element->Group() > 0 && level == 0)
        level = element->LevelInGroup() > 0 ? element->LevelInGroup() : 1;
    const void* key = element ? static_cast<const void*>(element) : numStyle;
    const bool ownStart = !ex2.contains(wpfIgnorePropertyNumberStart);
    const int32_t group = element ? element->Group() : 0;
    par->SetNumGroup(group);

    if (level >= 1 && level <= kMaxOutlineLevel) {
        // A higher level starts the deeper levels of its own outline again:
        // bullets nested under numbered headings leave the headings' counts.
        std::erase_if(FOutlineCounts, [level, group](const OutlineCount& c) {
            return c.Level > level && c.Group == group;
        });
        // The style goes on from the count it reached at this level, also
        // after another style here; a style new here starts.
        auto known = std::find_if(
            FOutlineCounts.begin(), FOutlineCounts.end(),
            [key, level](const OutlineCount& c) { return c.Key == key && c.Level == level; });
        if (known == FOutlineCounts.end())
            known = FOutlineCounts.insert(FOutlineCounts.end(), {key, group, level, 0});
        known->Count = NextValue(par, numStyle, known->Count, ownStart);
        par->SetNumber(known->Count);
        FLastStyle = key;
        FLastNumbered = true;
        FLastWasSimple = false;
        return;
    }
    if (level != 0 && level != kSimpleListLevel) {
        // A level beyond the outline has no counter of its own.
        FLastNumbered = true;
        FLastWasSimple = false;
        return;
    }
    FLastNumbered = true;
    FLastWasSimple = true;
    // Bullets stand between the items of a list without ending it.
    if (WPIsSymbolNumberMode(mode)) {
        par->SetNumber(1);
        return;
    }
    if (key != FLastSimpleStyle) {
        // Another list's item, or the first: this list goes on from where
        // it stopped, a new one starts.
        FSimpleSlot = SimpleSlotOf(key);
        FSimple = FSimpleCounts[size_t(FSimpleSlot)].second;
    } else if ((ex.contains(wpfSimpleNumberingPriorityOverOutlines) && key != FLastStyle) ||
               (FLastSimpleMode != 0 && mode != FLastSimpleMode)) {
        // An outline between with simple lists taking priority over
        // outlines, or the list's mode changed: it starts again.
        FSimple = 0;
    }
    if (FSimpleSlot < 0) FSimpleSlot = SimpleSlotOf(key);
    FLastStyle = key;
    FLastSimpleStyle = key;
    FLastSimpleMode = mode;
    FSimple = NextValue(par, numStyle, FSimple, ownStart);
    par->SetNumber(FSimple);
    FSimpleCounts[size_t(FSimpleSlot)].second = FSimple;
}

int32_t TWPFormatNumbering::SimpleSlotOf(const void* key) {
    for (size_t i = 0; i < FSimpleCounts.size(); ++i)
        if (FSimpleCounts[i].first == key) return int32_t(i);
    FSimpleCounts.emplace_back(key, 0);
    return int32_t(FSimpleCounts.size()) - 1;
}

} // namespace verbora
