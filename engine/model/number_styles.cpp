#include "engine/model/style_sheet.h"

#include "engine/model/attr_codes.h"

namespace verbora {

namespace {
constexpr int32_t kNumberFlagSkipNumber = 0x800;
constexpr int32_t kNumberFlagIsAbstract = 0x1000;
constexpr int kMaxLevel = 9;
} // namespace

bool TWPRTFNumberStyleCollection::IsAbstract(TWPRTFStyleElement* style) {
    TWPTextStyle* ts = style ? style->TextStyle() : nullptr;
    return ts && (ts->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagIsAbstract) != 0;
}

TWPRTFStyleElement* TWPRTFNumberStyleCollection::FindParNumberStyle(TWPTextStyle* Par,
                                                                    int32_t& numlevel,
                                                                    bool& SkipNumber) {
    SkipNumber = false;
    numlevel = 0;
    if (!Par) return nullptr;
    int32_t id = 0;
    int32_t v = 0;
    TWPTextStyle* style = Par->ABaseStyle();
    if (style && style->AGet(WPAT_NumberStyle, v)) {
        // The paragraph style decides the numbering; the paragraph may only
        // choose the level.
        id = v;
        numlevel = Par->AGet(WPAT_NumberLevel, v) ? v : style->AGetDef(WPAT_NumberLevel, 0);
    } else if (Par->AGet(WPAT_NumberStyle, v)) {
        id = v;
        numlevel = Par->AGetDefInherited(WPAT_NumberLevel, 0);
    }
    TWPRTFStyleElement* result = id > 0 ? FindNumberStyle(id, numlevel) : nullptr;
    SkipNumber = (Par->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagSkipNumber) != 0;
    return result;
}

TWPRTFStyleElement* TWPRTFNumberStyleCollection::FindNumberStyle(int32_t number_id,
                                                                 int32_t numlevel) {
    int32_t group = 0;
    if (numlevel > 0) {
        for (int i = 0; i < Count(); ++i) {
            TWPRTFStyleElement* e = Items(i);
            if (number_id < 0) {
                if (e->Group() == 1) {
                    group = 1;
                    break;
                }
            } else if (e->id() == number_id) {
                group = e->Group();
                break;
            }
        }
    }
    // One restart at most: the id of a group level asked with level 0 means
    // level 1 of that group.
    bool restarted = false;
    for (int i = 0; i < Count(); ++i) {
        TWPRTFStyleElement* e = Items(i);
        if (e->id() == number_id && numlevel == 0 && !restarted) {
            restarted = true;
            numlevel = 1;
            group = e->Group();
            i = -1;
            continue;
        }
        if (((group != 0 && e->Group() == group) || e->id() == number_id) &&
            (e->LevelInGroup() == numlevel || group == 0))
            return e;
    }
    return nullptr;
}

int TWPRTFNumberStyleCollection::InitGroupArray(int32_t GroupNr) {
    for (auto& slot : FGroupItems)
        slot = nullptr;
    if (GroupNr == -1) GroupNr = _DefaultGroupNr > 0 ? _DefaultGroupNr : 1;
    int filled = 0;
    for (int i = 0; i < Count(); ++i) {
        TWPRTFStyleElement* e = Items(i);
        const int level = e->LevelInGroup();
        if (e->Group() != GroupNr || level < 1 || level > kMaxLevel || FGroupItems[level]) continue;
        FGroupItems[level] = e;
        ++filled;
    }
    return filled;
}

TWPRTFStyleElement* TWPRTFNumberStyleCollection::GetGroupItem(int Index) const {
    return (Index >= 1 && Index <= kMaxLevel) ? FGroupItems[Index] : nullptr;
}

bool TWPRTFNumberStyleCollection::ApplyIndents(TWPRTFStyleElement* style, TWPTextStyle* DestStyle) {
    if (!DestStyle) return false;
    TWPTextStyle* ts = style ? style->TextStyle() : nullptr;
    if (!ts) {
        DestStyle->ADel(WPAT_IndentLeft);
        DestStyle->ADel(WPAT_IndentFirst);
        return true;
    }
    const int32_t own = ts->AGetDef(WPAT_NumberINDENT, 0);
    int32_t left = own;
    if (style->Group() > 0 && style->LevelInGroup() >= 2) {
        // An outline level is indented by its own step and those of the
        // levels above it.
        for (int i = 0; i < Count(); ++i) {
            TWPRTFStyleElement* e = Items(i);
            if (e == style || e->Group() != style->Group() ||
                e->LevelInGroup() >= style->LevelInGroup() || IsAbstract(e))
                continue;
            left += e->TextStyle()->AGetDef(WPAT_NumberINDENT, 0);
        }
    }
    DestStyle->ASet(WPAT_IndentLeft, left);
    DestStyle->ASet(WPAT_IndentFirst, -own);
    return true;
}

} // namespace verbora
