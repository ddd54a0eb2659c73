#include "engine/merge/super_merge_abstract.h"

namespace verbora {

// Defined here so that the class's virtual table lives in this library.
TWPAbstractSuperMerge::~TWPAbstractSuperMerge() = default;

} // namespace verbora
