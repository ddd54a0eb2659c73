/*
 * Compares two font requests field by field and hashes the same fields, so that requests that
 * match give equal hashes; hashing a field that the comparison ignores would break this.
 */
#include "engine/layout/font_cache.h"

namespace verbora {

bool TWPFontCacheObject::SameFont(const TWPFontCacheInput& a, const TWPFontCacheInput& b) {
    return a.Font == b.Font && a.Size == b.Size && a.DefCharSet == b.DefCharSet &&
           a.Resolution == b.Resolution && a.IsBold == b.IsBold && a.IsItalic == b.IsItalic &&
           a.IsSuperOrSub == b.IsSuperOrSub;
}

bool TWPFontCacheObject::Matches(TWPCacheObject* key) {
    // A null key or one of another class casts to null and simply does not match.
    auto* other = dynamic_cast<TWPFontCacheObject*>(key);
    return other && SameFont(InputValues, other->InputValues);
}

bool TWPFontCacheObject::KeyHash(uint64_t& hash) const {
    // FNV-1a over exactly the fields SameFont compares.
    const TWPFontCacheInput& in = InputValues;
    // The flags take bits 0 to 2 of the last word: bold with super/subscript gives 1 + 4 = 5.
    const uint32_t words[] = {
        uint32_t(in.Font), uint32_t(in.Size), uint32_t(in.DefCharSet), uint32_t(in.Resolution),
        uint32_t(in.IsBold) | uint32_t(in.IsItalic) << 1 | uint32_t(in.IsSuperOrSub) << 2};
    uint64_t h = 14695981039346656037ull;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            // Shifting takes the low byte first whatever the machine's byte order.
            h ^= (w >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    hash = h;
    return true;
}

} // namespace verbora
