#pragma once
// The attribute values paragraphs inherit, remembered while a document is
// written. A paragraph inherits what neither it nor its style sets from
// the paragraphs above it (a cell from its row, table and the cell around
// that table), so asking each paragraph of tables nested N deep walks up
// to N levels for every attribute the writer states in full. Here the
// answers of the paragraphs above are remembered: where no paragraph
// above holds a value, a paragraph that holds none itself inherits none
// either, which one step tells. Where one above holds a value the
// paragraph's own answer is asked for, which stops at that paragraph.
#include <bitset>
#include <cstdint>
#include <unordered_map>

namespace verbora {

class TParagraph;

class TWPInheritedValues {
public:
    // The same as par->AGetInherited(code, value).
    bool Get(TParagraph* par, uint8_t code, int32_t& value);
    // To be called when the paragraphs or their attributes may have changed.
    void Clear() {
        FKnown.clear();
        FLast = nullptr;
        FLastKnown = nullptr;
    }

private:
    // For paragraphs that others inherit from: per code whether it was
    // asked and whether the paragraph inherits a value at all.
    struct Known {
        std::bitset<256> asked, found;
    };
    std::unordered_map<const TParagraph*, Known> FKnown;
    // The paragraph asked last, mostly the row of the cells written.
    const TParagraph* FLast = nullptr;
    Known* FLastKnown = nullptr;
    bool Found(TParagraph* parent, uint8_t code);
    bool Ask(TParagraph* par, uint8_t code, int32_t& value);
};

} // namespace verbora
