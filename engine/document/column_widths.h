#pragma once
// Text columns of their own widths: each column's width and the space to
// its right, in twips (the last column's space is not used). A paragraph
// that asks for columns (COLUMNS) keeps the widths of up to three of them
// beside the count, one column in each of COLRES1 to COLRES3 (attribute
// values hold 24 bits: the width in the low 14, up to 16383 twips, the
// space in the high 10, up to 1023 twips); more columns, or none given, are
// equal.
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace verbora {

struct TWPColumnWidth {
    int32_t Width = 0;
    int32_t SpaceAfter = 0;
    bool operator==(const TWPColumnWidth&) const = default;
};
using TWPColumnWidths = std::vector<TWPColumnWidth>;

// The most columns that keep widths of their own.
inline constexpr int32_t kMaxColumnsOfOwnWidth = 3;

// Sets the widths of `par`'s columns (removes them when `widths` is empty
// or names more columns than can be kept).
inline void WPSetColumnWidths(TParagraph* par, const TWPColumnWidths& widths) {
    const uint8_t codes[] = {WPAT_COLRES1, WPAT_COLRES2, WPAT_COLRES3};
    const bool keep = !widths.empty() && int32_t(widths.size()) <= kMaxColumnsOfOwnWidth;
    for (int32_t i = 0; i < kMaxColumnsOfOwnWidth; ++i) {
        if (keep && i < int32_t(widths.size())) {
            const int32_t w = std::clamp(widths[size_t(i)].Width, 0, 0x3FFF);
            const int32_t s = std::clamp(widths[size_t(i)].SpaceAfter, 0, 0x3FF);
            par->ASet(codes[i], w | (s << 14));
        } else {
            par->ADel(codes[i]);
        }
    }
}

// The widths `par` keeps for its `count` columns; empty when it keeps
// none for as many.
inline TWPColumnWidths WPColumnWidthsOf(TParagraph* par, int32_t count) {
    const uint8_t codes[] = {WPAT_COLRES1, WPAT_COLRES2, WPAT_COLRES3};
    TWPColumnWidths out;
    if (!par || count < 2 || count > kMaxColumnsOfOwnWidth) return out;
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        if (!par->AGet(codes[i], v)) return {};
        out.push_back({v & 0x3FFF, (v >> 14) & 0x3FF});
    }
    return out;
}

} // namespace verbora
