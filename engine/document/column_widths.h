#pragma once
// The widths of a section's text columns when they differ: each column's
// width and the space to its right, in twips (the last column's space is
// not used).
#include <cstdint>
#include <vector>

namespace verbora {

struct TWPColumnWidth {
    int32_t Width = 0;
    int32_t SpaceAfter = 0;
    bool operator==(const TWPColumnWidth&) const = default;
};
using TWPColumnWidths = std::vector<TWPColumnWidth>;

} // namespace verbora
