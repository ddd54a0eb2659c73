#pragma once
// Values of the table attributes that more than one source writes or reads.
#include <cstdint>

namespace verbora {

// CELLFlags (code 174) bit of a row's indent cell.
inline constexpr int32_t kIndentCellFlag = 4;
// COLWIDTH_PC (code 175) of the whole width: 100 % in hundredths.
inline constexpr int32_t kFullWidthPC = 10000;

} // namespace verbora
