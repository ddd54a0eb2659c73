#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages and say whether
// they show a block. The engine classes derive from this.
#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;

class TWPRTFEngineBasis {
public:
    virtual ~TWPRTFEngineBasis() = default;
    virtual bool RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) {
        (void)RTFDataBlock;
        return false;
    }
    virtual void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) = 0;
    // The document's cursor starts or stops serving this engine.
    virtual void HasCursorOn() {}
    virtual void HasCursorOff() {}
};

} // namespace verbora
