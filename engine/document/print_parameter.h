#pragma once
// Print settings of a document. This holds the choice of where headers and
// footers are printed, which the page preparation of text blocks reads.
#include <cstdint>

namespace verbora {

enum TWPPrintHeaderFooter : uint8_t {
    wprNever,
    wprOnAllPages,
    wprNotOnFirstPage,
    wprOnlyOnFirstPage,
    wprUseOnlyALLPAGEStext,
    wprNotOnFirstAndLastPages,
    wprNotOnLastPage,
    wprOnlyOnOddPages,
    wprOnlyOnEvenPages,
};

class TWPPrintParameter {
public:
    TWPPrintHeaderFooter PrintHeaderFooter() const { return FPrintHeaderFooter; }
    void SetPrintHeaderFooter(TWPPrintHeaderFooter value) { FPrintHeaderFooter = value; }

private:
    TWPPrintHeaderFooter FPrintHeaderFooter = wprOnAllPages;
};

} // namespace verbora
