/*
 * Holds one registered test function and asks it whether a block belongs to the field-merging
 * class.
 */
#include "engine/merge/field_merge_block.h"

namespace verbora {

FieldMergeBlockTest& FieldMergeBlockClass() {
    static FieldMergeBlockTest test = nullptr;
    return test;
}

bool IsFieldMergeBlock(const TWPRTFDataBlock* Block) {
    const FieldMergeBlockTest test = FieldMergeBlockClass();
    return Block && test && test(Block);
}

} // namespace verbora
