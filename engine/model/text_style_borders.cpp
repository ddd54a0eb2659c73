// Borders of an attribute set: per line a type, colour and width code, one
// code each that gives a value to all lines, and the line flags of code 90.
#include "engine/model/text_style.h"

#include "engine/model/rtf_props.h"
#include "engine/model/text_style_p.h"

#include <algorithm>

namespace verbora {

// Indexed by TWPBrdLine, with the all-lines code in the slot that WPBrdAllLinesEntry selects. A 0
// marks a slot without a code, which ADelAttr has to pass over.
const uint8_t WPBrdLineTypeCodes[12] = {WPAT_BorderTypeL,
                                        WPAT_BorderTypeT,
                                        WPAT_BorderTypeR,
                                        WPAT_BorderTypeB,
                                        WPAT_BorderTypeV,
                                        WPAT_BorderTypeH,
                                        WPAT_BorderTypeDiaTLBR,
                                        WPAT_BorderTypeDiaTRBL,
                                        WPAT_BorderTypeBar,
                                        0,
                                        0,
                                        WPAT_BorderType};
// Must keep the slot order of the type table, because the helpers receive any of the three tables
// and index it with the same line number.
const uint8_t WPBrdLineColorCodes[12] = {WPAT_BorderColorL,
                                         WPAT_BorderColorT,
                                         WPAT_BorderColorR,
                                         WPAT_BorderColorB,
                                         WPAT_BorderColorV,
                                         WPAT_BorderColorH,
                                         WPAT_BorderColorDiaTLBR,
                                         WPAT_BorderColorDiaTRBL,
                                         WPAT_BorderColorBar,
                                         0,
                                         0,
                                         WPAT_BorderColor};
const uint8_t WPBrdLineWidthCodes[12] = {WPAT_BorderWidthL,
                                         WPAT_BorderWidthT,
                                         WPAT_BorderWidthR,
                                         WPAT_BorderWidthB,
                                         WPAT_BorderWidthV,
                                         WPAT_BorderWidthH,
                                         WPAT_BorderWidthDiaTLBR,
                                         WPAT_BorderWidthDiaTRBL,
                                         WPAT_BorderWidthBar,
                                         0,
                                         0,
                                         WPAT_BorderWidth};
// The bits do not follow the line order: index 4 has 0x080 and index 6 has 0x010. A flag must
// therefore be looked up here and cannot be computed by shifting 1 by the line number.
const int32_t WPBrdLineFlags[WPBrdLineCount] = {0x001, 0x002, 0x004, 0x008, 0x080,
                                                0x100, 0x010, 0x020, 0x040};

namespace {
// Widths up to this are hairlines that count as no width.
constexpr int32_t kMinBorderWidth = 10;
// ABorderEqual compares just these codes besides the flags, so differing line types or left and
// right widths do not make two borders unequal.
constexpr uint8_t kBorderEqualCodes[] = {WPAT_BorderWidthT, WPAT_BorderWidthB, WPAT_BorderWidth,
                                         WPAT_BorderColor,  WPAT_BorderColorT, WPAT_BorderColorB};

// Bit value 512 of code 90 ("box") means all four lines.
constexpr int32_t kBoxFlag = 0x200;
constexpr int32_t kFourLines = 0x00F;
// Expands the box bit and keeps it: 0x200 becomes 0x20F. Tests for a single line need this, as a
// box alone has none of the four line bits.
int32_t LineFlags(int32_t flags) {
    return (flags & kBoxFlag) ? flags | kFourLines : flags;
}

// Guards the table lookups, since an index outside the range would read past the flag table.
bool ValidLine(TWPBrdLine line) {
    return int(line) >= 0 && int(line) < WPBrdLineCount;
}

// The set that decides a line: the first of the set and its base styles
// whose code 90 has the line's flag; nullptr when none does.
TWPTextStyle* LineStyle(TWPTextStyle* style, TWPBrdLine line) {
    for (int depth = 0; style && depth < kMaxBaseStyleDepth; ++depth) {
        int32_t flags = 0;
        // A set that has code 90 but not this line's flag does not end the search. Left can thus
        // be decided by the set and top by a base style, whereas AGetBorder takes its lines from
        // the first set with any flag.
        if (style->AGet(WPAT_BorderFlags, flags) && (LineFlags(flags) & WPBrdLineFlags[line]))
            return style;
        style = style->ABaseStyle();
    }
    return nullptr;
}

// The line's own code, else the all-lines code of the deciding set.
bool LineCodeValue(TWPTextStyle* style, TWPBrdLine line, const uint8_t* codes, int32_t& value) {
    // Both codes are asked of the same set, so a line is not put together from the flag of one
    // style and the width of another.
    return style->AGet(codes[line], value) || style->AGet(codes[WPBrdAllLinesEntry], value);
}
} // namespace

int32_t TWPTextStyle::AGetBorderType(TWPBrdLine line) {
    TWPTextStyle* style = ValidLine(line) ? LineStyle(this, line) : nullptr;
    if (!style) return -1;
    int32_t v = 0;
    // Returns 0 for a line that is switched on without a type, as distinct from -1 for a line that
    // no set switches on.
    return LineCodeValue(style, line, WPBrdLineTypeCodes, v) ? v : 0;
}

int32_t TWPTextStyle::AGetBorderWidth(TWPBrdLine line) {
    TWPTextStyle* style = ValidLine(line) ? LineStyle(this, line) : nullptr;
    if (!style) return -1;
    int32_t v = 0;
    LineCodeValue(style, line, WPBrdLineWidthCodes, v);
    // A stored width of 10 is returned as 0 and 11 as 11. A line without any width code also gives
    // 0.
    return v <= kMinBorderWidth ? 0 : v;
}

TColor TWPTextStyle::AGetBorderColor(TWPBrdLine line) {
    TWPTextStyle* style = ValidLine(line) ? LineStyle(this, line) : nullptr;
    int32_t index = 0;
    if (!style || !LineCodeValue(style, line, WPBrdLineColorCodes, index)) return clNoColor;
    // Index 0 gives colour 0 directly, without needing properties. Other indexes need the colour
    // table, and without it the answer is clNoColor.
    if (index == 0) return 0;
    return style->RTFProps() ? style->RTFProps()->GetColorTable(index) : clNoColor;
}

// Fills border from this set and turns to the base style only when no line is enabled. With clear
// false, lines and values already in border stay and take part.
bool TWPTextStyle::AGetBorder(TBorder& border, bool tableMode, bool clear, bool overwrite) {
    if (clear) border = TBorder();
    int32_t flags = 0;
    if (AGet(WPAT_BorderFlags, flags) && flags != 0) {
        flags = LineFlags(flags);
        for (int l = 0; l < WPBrdLineCount; ++l)
            if (flags & WPBrdLineFlags[l]) border.LineType.insert(WPBrdLineElement(TWPBrdLine(l)));
        border.LineType.insert(BlEnabled);
    }
    auto enabled = [&](int l) { return border.LineType.contains(WPBrdLineElement(TWPBrdLine(l))); };
    // Without overwrite only entries that are still 0 are filled, so values gathered earlier win.
    auto put = [&](int32_t& entry, int32_t value) {
        if (overwrite || entry == 0) entry = value;
    };

    int32_t all = 0;
    // An all-lines type goes into each entry, even for lines that are not enabled, and the lines'
    // own type codes are then not read. For colours and widths the precedence is the other way
    // round.
    if (AGet(WPAT_BorderType, all)) {
        border.AllBorderType = all;
        for (int l = 0; l < WPBrdLineCount; ++l)
            put(border.BorderType[l], all);
    } else {
        for (int l = 0; l < WPBrdLineCount; ++l) {
            int32_t v = 0;
            if (enabled(l) && AGet(WPBrdLineTypeCodes[l], v)) put(border.BorderType[l], v);
        }
    }
    // Colours and widths: a line's own code wins over the all-lines code.
    auto readGroup = [&](const uint8_t* codes, int32_t* entries, int32_t& allValue) {
        int32_t allv = 0;
        const bool hasAll = AGet(codes[WPBrdAllLinesEntry], allv);
        if (hasAll) allValue = allv;
        for (int l = 0; l < WPBrdLineCount; ++l) {
            if (!enabled(l)) continue;
            int32_t v = allv;
            if (AGet(codes[l], v) || hasAll) put(entries[l], v);
        }
        return hasAll;
    };
    const bool hasAllColor =
        readGroup(WPBrdLineColorCodes, border.BorderColor, border.AllBorderColor);
    const bool hasAllWidth =
        readGroup(WPBrdLineWidthCodes, border.BorderWidth, border.AllBorderWidth);
    // Set only when type, colour and width all have an all-lines code; one missing group is enough
    // to leave it alone.
    if (AHasAttrib(WPAT_BorderType) && hasAllColor && hasAllWidth) border.UseAllBorder = true;

    if (!border.LineType.contains(BlEnabled)) {
        TWPTextStyle* base = ABaseStyle();
        // A loop of base styles ends after a bounded number of steps.
        static thread_local int depth = 0;
        if (base && depth < kMaxBaseStyleDepth) {
            // The counter is shared by the nested calls on this thread, so it must go down again
            // after each one, or later queries would find the limit already used up.
            ++depth;
            const bool fromStyle = base->AGetBorder(border, tableMode, clear, overwrite);
            --depth;
            // Marked after the call because, with clear set, the base style's call resets border
            // and would wipe the mark.
            if (fromStyle) border.ComesFromStyle = true;
        }
    }
    return border.LineType.contains(BlEnabled);
}

void TWPTextStyle::ASetBorder(const TBorder& border) {
    int32_t flags = 0;
    // Line bits count only together with BlEnabled. Without it flags stays 0 and the border codes
    // are removed below.
    if (border.LineType.contains(BlEnabled))
        for (int l = 0; l < WPBrdLineCount; ++l)
            if (border.LineType.contains(WPBrdLineElement(TWPBrdLine(l))))
                flags |= WPBrdLineFlags[l];
    ASetNeutral(WPAT_BorderFlags, flags);
    if (flags == 0) {
        for (const uint8_t* codes : {WPBrdLineTypeCodes, WPBrdLineColorCodes, WPBrdLineWidthCodes})
            for (int l = 0; l < WPBrdLineCount; ++l)
                ADel(codes[l]);
        ADel(WPAT_BorderType);
        ADel(WPAT_BorderColor);
        ADel(WPAT_BorderWidth);
        return;
    }
    auto writeGroup = [&](const uint8_t* codes, const int32_t* entries, int32_t allValue) {
        // Compares all the entries, also those of lines that are off. If only the left line has 15
        // and the rest 0, the values differ and each enabled line gets its own code.
        const bool allEqual = std::all_of(entries, entries + WPBrdLineCount,
                                          [&](int32_t v) { return v == entries[0]; });
        if (border.UseAllBorder || allEqual) {
            // The lines' own codes have to go, because for colours and widths they would win over
            // the all-lines code when read back.
            for (int l = 0; l < WPBrdLineCount; ++l)
                ADel(codes[l]);
            ASetNeutral(codes[WPBrdAllLinesEntry], border.UseAllBorder ? allValue : entries[0]);
            return;
        }
        // Lines with values of their own: an all-lines code left behind would
        // override their types when the border is read back.
        ADel(codes[WPBrdAllLinesEntry]);
        for (int l = 0; l < WPBrdLineCount; ++l) {
            if (border.LineType.contains(WPBrdLineElement(TWPBrdLine(l))))
                ASetNeutral(codes[l], entries[l]);
            else
                ADel(codes[l]);
        }
    };
    // Each group chooses its form by itself unless UseAllBorder is set, so one all-lines type can
    // stand beside separate colours.
    writeGroup(WPBrdLineTypeCodes, border.BorderType, border.AllBorderType);
    writeGroup(WPBrdLineColorCodes, border.BorderColor, border.AllBorderColor);
    writeGroup(WPBrdLineWidthCodes, border.BorderWidth, border.AllBorderWidth);
}

bool TWPTextStyle::ABorderEqual(TWPTextStyle* other, int32_t minimumFlags) {
    if (!other) return false;
    const int32_t flags = AGetDef(WPAT_BorderFlags, 0);
    // All bits of minimumFlags must be present: 0x003 asks for left and top. The flags are
    // compared as stored, so 0x200 and 0x20F count as different.
    if ((flags & minimumFlags) != minimumFlags || flags != other->AGetDef(WPAT_BorderFlags, 0))
        return false;
    for (uint8_t code : kBorderEqualCodes)
        if (AGetDef(code, 0) != other->AGetDef(code, 0)) return false;
    return true;
}

void TWPTextStyle::ADelAttr(bool parAttr, bool charAttr, bool borderAttr) {
    // Recorded before anything is erased, since the old values cannot be recovered afterwards.
    RecordUndo();
    auto isBorderCode = [](uint8_t c) {
        for (const uint8_t* codes : {WPBrdLineTypeCodes, WPBrdLineColorCodes, WPBrdLineWidthCodes})
            for (int l = 0; l < 12; ++l)
                if (codes[l] != 0 && codes[l] == c) return true;
        return c == WPAT_BorderFlags;
    };
    const size_t before = FParAttrVal.size();
    // Each stored word carries its code, so entries are picked by code range without looking at
    // their values. The three switches are independent, and an entry goes if one of them matches.
    erase_if(FParAttrVal, [&](uint32_t w) {
        const uint8_t c = WPAttrCode(w);
        return (parAttr && c >= WPAT_IndentLeft && c <= WPAT_ParKeepN) ||
               (charAttr && c >= WPAT_CharFont && c <= WPAT_CharStyleSheet) ||
               (borderAttr && isBorderCode(c));
    });
    // The size alone shows whether something was removed. If not, no update is requested.
    if (FParAttrVal.size() == before) return;
    if (FParAttrVal.empty()) TWPCompactArray<uint32_t>().swap(FParAttrVal);
    ANeedUpdateProps();
}

} // namespace verbora
