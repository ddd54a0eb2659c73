// Walks of the document over all of its text: every paragraph, every text
// object.
#include "engine/document/document_collection.h"

#include <algorithm>

namespace verbora {

namespace {
// The blocks a walk visits: all of them from the last to the first, or only
// the given one (when it belongs to the document).
std::vector<TWPRTFDataBlock*> WalkBlocks(const TWPRTFDataCollectionBase* doc,
                                         TWPRTFDataBlock* only) {
    std::vector<TWPRTFDataBlock*> blocks;
    if (only) {
        if (doc->Verify(only)) blocks.push_back(only);
        return blocks;
    }
    for (int i = doc->Count() - 1; i >= 0; --i)
        blocks.push_back(doc->Items(i));
    return blocks;
}
} // namespace

int32_t TWPRTFDataCollectionBase::LoopAllPar(void* param, const TWPOnLoopAllParCallback& CallBack,
                                             TWPRTFDataBlock* OnlyFromDataBlock) {
    RTFEngineParams.AbortLoop = false;
    if (!CallBack) return 0;
    for (TWPRTFDataBlock* block : WalkBlocks(this, OnlyFromDataBlock)) {
        for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
            CallBack(this, block, par, param);
            if (RTFEngineParams.AbortLoop) return 0;
        }
    }
    return 0;
}

int32_t TWPRTFDataCollectionBase::LoopAllObj(void* param, const TWPOnLoopAllObjCallback& CallBack,
                                             TWPRTFDataBlock* OnlyFromDataBlock) {
    RTFEngineParams.AbortLoop = false;
    int32_t count = 0;
    if (!CallBack) return 0;
    for (TWPRTFDataBlock* block : WalkBlocks(this, OnlyFromDataBlock)) {
        for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
            if (!par->HasObjects()) continue;
            const int32_t n = std::min<int32_t>(int32_t(par->CharItem.size()), par->CharCount);
            for (int32_t i = 0; i < n; ++i) {
                if (par->GetObjectIndex(i) == 0) continue;
                TWPTextObj* obj = par->GetObjectRef(i);
                if (!obj) continue;
                CallBack(this, block, par, obj, param);
                ++count;
                if (RTFEngineParams.AbortLoop) return count;
            }
        }
    }
    return count;
}

} // namespace verbora
