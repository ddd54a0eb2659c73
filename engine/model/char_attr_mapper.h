#pragma once
// Carries character attribute words from one set of format tables to
// another.
#include <cstdint>

namespace verbora {

class TWPRTFProps;

// The record's font and colours are entered in the target tables under
// their names and values, the record is looked up in the target cache, and
// the flag byte travels unchanged. A zero word stays zero; between the same
// tables a word is kept as it is.
class CharAttrMapper {
public:
    CharAttrMapper(TWPRTFProps* from, TWPRTFProps* to) : FFrom(from), FTo(to) {}

    uint32_t Map(uint32_t word);

private:
    TWPRTFProps* FFrom;
    TWPRTFProps* FTo;
    uint32_t FLastIndex = 0;
    uint32_t FLastResult = 0;
};

} // namespace verbora
