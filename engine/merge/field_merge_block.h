#pragma once
// The text-block class whose blocks fill their merge fields. The field
// merge is an operation of the editing engine's block class; the report
// engine fills the fields of what it copies only into blocks of that class.
// The editing engine's start-up registers the test for its class; without
// a registered test no block is of that class.
namespace verbora {

class TWPRTFDataBlock;

using FieldMergeBlockTest = bool (*)(const TWPRTFDataBlock* Block);

// The registered test (nullptr: none).
FieldMergeBlockTest& FieldMergeBlockClass();
// Block is of the field-merging class (false for nullptr).
bool IsFieldMergeBlock(const TWPRTFDataBlock* Block);

} // namespace verbora
