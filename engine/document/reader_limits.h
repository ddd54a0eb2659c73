#pragma once
// Bounds the format readers keep to whatever a file asks for.
#include <cstddef>

namespace verbora {

// Report groups nested deeper than this are not nested further when a
// report template is loaded (TWPCustomTextReader::NestMergeCommandGroups):
// their paragraphs go to the deepest group below the bound, so the tree
// keeps a depth that every walk over it can take. Templates nest groups a
// few levels.
inline constexpr size_t kMaxGroupDepth = 256;

} // namespace verbora
