#pragma once
#include <cstdint>

namespace verbora {

// The 16-bit hash kept beside character attribute records and borders:
// rotate left by 5 within 16 bits, then xor the byte into the low 8 bits.
uint16_t AttrValuesHash(const void* bytes, int count);

} // namespace verbora
