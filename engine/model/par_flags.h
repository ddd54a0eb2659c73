#pragma once
// Bits of a paragraph's ParFlags (attribute code 127, WPAT_ParFlags) that
// more than one layer reads or writes.
#include <cstdint>

namespace verbora {

// The paragraph is not spell-checked.
inline constexpr int32_t kParFlagNoSpellCheck = 4;
// Widow control switched on ("widctlpar") or off ("nowidctlpar") for the
// paragraph, as the file gave it.
inline constexpr int32_t kParFlagWidowControl = 32;
inline constexpr int32_t kParFlagNoWidowControl = 64;
inline constexpr int32_t kParFlagsWidow = kParFlagWidowControl | kParFlagNoWidowControl;
// The paragraph carries an in-place editor.
inline constexpr int32_t kParFlagInplaceEditor = 0x20000;

} // namespace verbora
