#pragma once
// What a text object's character parameter holds, where the readers, the
// writers and the painters must agree on it: the joined emoji sequence of a
// symbol object, and the switch of a link field.

#include <cstdint>

namespace verbora {

// A symbol object keeps a joined emoji sequence as: a skin tone (1 to 5) in
// the low byte of its character parameter, a gender sign after a joiner as
// a bit above it, every further code point as a number in its extra list.
inline constexpr int32_t kSkinToneBase = 0x1F3FA; // + 1..5 gives the five tones
inline constexpr int32_t kFirstSkinTone = 0x1F3FB;
inline constexpr int32_t kLastSkinTone = 0x1F3FF;
inline constexpr int32_t kSkinToneMask = 0xFF;
inline constexpr int32_t kFemaleBit = 0x100;
inline constexpr int32_t kMaleBit = 0x200;
inline constexpr int32_t kFemaleSign = 0x2640;
inline constexpr int32_t kMaleSign = 0x2642;
inline constexpr int32_t kZeroWidthJoiner = 0x200D;
// The emoji presentation selector that ends a joined sequence.
inline constexpr int32_t kVariationSelector16 = 0xFE0F;

// A link field's switch ("\l" for a bookmark of the document, ...) is kept
// as this base plus the switch's letter.
inline constexpr int32_t kLinkSwitchBase = 1000;
inline constexpr int32_t kLocalLinkParam = kLinkSwitchBase + 'l';

} // namespace verbora
