#pragma once
// A text block without a document, owning its format tables and its
// paragraphs: enough for benchmarks of the paragraph model.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <memory>

namespace verbora {

class BenchBlock : public TWPBlockLink {
public:
    BenchBlock() : FProps(std::make_unique<TWPRTFProps>()) {}
    ~BenchBlock() override {
        TParagraph* first = FFirstPar;
        FFirstPar = nullptr;
        TParagraph::FreeChain(first);
    }
    TWPRTFProps* RTFProps() const override { return FProps.get(); }

private:
    std::unique_ptr<TWPRTFProps> FProps;
};

} // namespace verbora
