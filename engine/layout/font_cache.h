#pragma once
// One entry of the format tables' font cache: a font request (font, size,
// style, resolution) and what measuring found for it (height, base line and
// the advance widths of the first 256 character codes).
#include "engine/model/rtf_props.h"

#include <array>
#include <cstdint>

namespace verbora {

struct TWPFontCacheInput {
    int32_t Resolution = 0;     // vertical pixels per inch measured for
    int32_t Font = 0;           // index into the font table, -1 none
    int32_t DefCharSet = 0;     // character set; 2 for symbol fonts
    int32_t AFontSize = 0;      // 1/100 pt as the attributes give it
    int32_t Size = 0;           // 1/100 pt used for the height
    int32_t CurrFontHeight = 0; // negative pixel height last selected
    bool IsBold = false;
    bool IsItalic = false;
    bool IsSuperOrSub = false;
    bool IsHidden = false;
    int32_t Capitalisation = 0; // 0 none, 1 upper, 2 small capitals, 3 lower
    int32_t Spacing = 0;        // CharSpacing value
};

// Slots 0..255 hold the advances of codes 0..255; 0 means "measure the
// character on its own".
inline constexpr int WPFontCacheWidthSlots = 257;

struct TWPFontCacheOutput {
    int32_t Height = 0;
    int32_t Base = 0;
    std::array<int32_t, WPFontCacheWidthSlots> Width{};
};

class TWPFontCacheObject : public TWPCacheObject {
public:
    // The same font: font, size, character set, resolution, bold, italic
    // and the super/subscript reduction. Capitalisation, hidden state,
    // spacing and the sizes that only describe the request do not count.
    bool Matches(TWPCacheObject* key) override;
    bool KeyHash(uint64_t& hash) const override;
    static bool SameFont(const TWPFontCacheInput& a, const TWPFontCacheInput& b);

    TWPFontCacheInput InputValues;
    TWPFontCacheOutput OutputValues;
};

} // namespace verbora
