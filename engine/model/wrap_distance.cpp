/*
 * Stores and reads an object's four text distances as decimal EMU text among its extra properties.
 * Lookup by name and access by side both go through WPWrapDistanceName, so the spelling of a
 * property stands in one place. Getter and setter share ParseEmu, so a stored text that fails its
 * range check reads as -1, just like a missing one.
 */
#include "engine/model/wrap_distance.h"

#include "engine/model/text_obj.h"
#include "platform/string_list.h"

namespace verbora {

namespace {

constexpr TWPWrapSide kSides[] = {TWPWrapSide::Left, TWPWrapSide::Right, TWPWrapSide::Top,
                                  TWPWrapSide::Bottom};

// Both limits are included, so "0" is a real distance and differs from none. On failure emu keeps
// its value.
bool ParseEmu(const QString& text, int64_t& emu) {
    bool number = false;
    const qlonglong v = text.trimmed().toLongLong(&number);
    if (!number || v < 0 || v > WPMaxWrapDistanceEmu) return false;
    emu = v;
    return true;
}

} // namespace

const char* WPWrapDistanceName(TWPWrapSide side) {
    switch (side) {
    case TWPWrapSide::Left:
        return "dxWrapDistLeft";
    case TWPWrapSide::Right:
        return "dxWrapDistRight";
    case TWPWrapSide::Top:
        return "dyWrapDistTop";
    case TWPWrapSide::Bottom:
        return "dyWrapDistBottom";
    }
    return "";
}

bool WPWrapDistanceSide(const QString& name, TWPWrapSide& side) {
    for (TWPWrapSide s : kSides) {
        if (name.compare(QLatin1String(WPWrapDistanceName(s)), Qt::CaseInsensitive) == 0) {
            side = s;
            return true;
        }
    }
    return false;
}

int64_t WPWrapDistanceEmu(const TWPTextObj* obj, TWPWrapSide side) {
    if (!obj || !obj->Extra()) return -1;
    int64_t emu = 0;
    return ParseEmu(obj->GetExtraProp(QLatin1String(WPWrapDistanceName(side))), emu) ? emu : -1;
}

int32_t WPWrapDistanceTwips(const TWPTextObj* obj, TWPWrapSide side) {
    const int64_t emu = WPWrapDistanceEmu(obj, side);
    // The division drops the remainder: 114300 / 635 gives 180. The sign is tested first because
    // -1 / 635 would become 0, a real distance.
    return emu < 0 ? -1 : int32_t(emu / WPEmuPerTwip);
}

bool WPSetWrapDistance(TWPTextObj* obj, TWPWrapSide side, const QString& emu) {
    int64_t v = 0;
    if (!obj || !ParseEmu(emu, v)) return false;
    // Writes the parsed number, not the given text, so blanks and leading zeros are gone.
    obj->SetExtraProp(QLatin1String(WPWrapDistanceName(side)), QString::number(v));
    return true;
}

} // namespace verbora
