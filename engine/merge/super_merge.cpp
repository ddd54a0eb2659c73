#include "engine/merge/super_merge.h"

namespace verbora {

void TWPSuperMerge::SetSourceDest(TWPRTFDataCollectionBase* source,
                                  TWPRTFDataCollectionBase* destination) {
    SetSource(source);
    SetDestination(destination);
}

} // namespace verbora
