#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages, say whether they
// show a block, and prepare paragraphs for formatting. The engine classes
// derive from this.
#include <cstdint>
#include <functional>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;
class TParagraph;
class TWPRTFEngineBasis;

// Called before a paragraph is initialised: sender (the engine's host, may
// be nullptr), the engine, the block and the paragraph.
using TWPInitializeParEvent = std::function<void(void* Sender, TWPRTFEngineBasis* RTFEngine,
                                                 TWPRTFDataBlock* RTFDataBlock, TParagraph* par)>;

class TWPRTFEngineBasis {
public:
    virtual ~TWPRTFEngineBasis() = default;
    virtual bool RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) {
        (void)RTFDataBlock;
        return false;
    }
    virtual void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) = 0;

    // Prepares characters from_pos to to_pos of `par` for formatting. The
    // base runs the before-initialise events and clears paprMustInit; the
    // painting engine overrides it to measure the characters first (the
    // per-character widths and the paragraph's smallest and natural width).
    virtual void InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                               int32_t to_pos);

    // The internal twin runs first.
    TWPInitializeParEvent _InternBeforeInitializePar;
    TWPInitializeParEvent FBeforeInitializePar;
    // The control that hosts the engine; the sender of its events.
    void* FHostControl = nullptr;
};

} // namespace verbora
