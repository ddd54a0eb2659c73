#pragma once
// A document kept across the inputs of a fuzz target. Making a document and
// its format tables costs far more than reading a small input, so every
// input gets the same document, cleared back to the state of a new one when
// the input is done. Clearing at the end, not at the start, frees within the
// input what the input made: the fuzzer's leak check compares allocations
// and frees of each input and runs again whatever left more behind.
// The format tables' string store only grows, so the document is made anew
// once it holds many texts or served many inputs: memory stays bounded over
// a long run.
#include "engine/document/document_collection.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/rtf_props.h"

#include <memory>

namespace kesto::fuzz {

class ReusedDocument {
public:
    struct Clearer {
        ReusedDocument* owner;
        void operator()(verbora::TWPRTFDataCollectionBase*) const { owner->Clear(); }
    };
    using Lease = std::unique_ptr<verbora::TWPRTFDataCollectionBase, Clearer>;

    // The document for one input, as new; cleared when the lease ends.
    Lease Take() {
        if (!FDoc || FUses > kMaxUses || FDoc->RTFProps()->StringCount() > kMaxStrings) {
            FDoc.reset();
            FDoc = std::make_unique<verbora::TWPRTFDataCollectionBase>();
            FDoc->MakeRTFProps();
            FUses = 0;
        }
        ++FUses;
        return Lease(FDoc.get(), Clearer{this});
    }

private:
    void Clear() {
        FDoc->Clear(true, true);
        FDoc->ClearSectionProps();
        verbora::TWPRTFProps* props = FDoc->RTFProps();
        props->ClearAllWPObjects();
        props->Init();
        FDoc->DefaultAttr()->Clear();
        FDoc->ANSITextAttr()->Clear();
    }

    static constexpr int kMaxUses = 20000;
    static constexpr int kMaxStrings = 5000;
    std::unique_ptr<verbora::TWPRTFDataCollectionBase> FDoc;
    int FUses = 0;
};

} // namespace kesto::fuzz
