#include "engine/merge/field_merge_block.h"

namespace verbora {

TWPFieldMergeBlockTest& FieldMergeBlockClass() {
    static TWPFieldMergeBlockTest test = nullptr;
    return test;
}

bool IsFieldMergeBlock(const TWPRTFDataBlock* Block) {
    const TWPFieldMergeBlockTest test = FieldMergeBlockClass();
    return Block && test && test(Block);
}

} // namespace verbora
