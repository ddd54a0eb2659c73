/*
 * Folds bytes in order into 16 bits: 01 02 gives 0x0022, 02 01 gives 0x0041.
 */
#include "engine/model/attr_hash.h"

namespace verbora {

uint16_t AttrValuesHash(const void* bytes, int count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint16_t h = 0;
    for (int i = 0; i < count; ++i) {
        h = uint16_t((h << 5) | (h >> 11));
        h ^= p[i];
    }
    return h;
}

} // namespace verbora
