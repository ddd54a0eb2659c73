#pragma once
// The merge field-command hook: a handler the merge walk calls for the
// command lines of a field, before (AfterInsert false) and after the value
// is inserted; a true answer counts as a change. It is empty when the
// program starts (the editing-engine unit clears it) and nothing in the
// program assigns it.
#include <functional>

namespace verbora {

class TWPRTFDataBlock;
class TWPMMInsertTextContents;
class TWPRTFDataCursor;

using TWPMergeFieldCommandHook =
    std::function<bool(TWPRTFDataBlock* Block, bool AfterInsert, TWPMMInsertTextContents* Contents,
                       TWPRTFDataCursor* Cursor)>;

TWPMergeFieldCommandHook& MergeFieldCommandHook();

} // namespace verbora
