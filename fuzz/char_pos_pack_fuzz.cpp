// Packs character positions made from the input and reads them back: each
// array must keep every record, also after later arrays made the shared
// codes and tables grow. The input is read as arrays of records, each
// record led by a byte that tells how it stands to the one before: right
// after it with one of a font's few widths, at the start of a line, the
// zero record, or any values at all.
#include "engine/model/char_pos_array.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace verbora;

namespace {

struct Input {
    const uint8_t* at;
    const uint8_t* end;

    bool Empty() const { return at >= end; }
    uint8_t Byte() { return at < end ? *at++ : 0; }
    uint16_t Word() {
        const uint16_t lo = Byte();
        return uint16_t(lo | Byte() << 8);
    }
};

std::vector<TWPCharPos> Records(Input& in) {
    // The count: mostly a paragraph's, now and then past the short header.
    const uint8_t lead = in.Byte();
    size_t n = lead;
    if (lead == 0xFF) n = 60000 + in.Word();
    // The font of the array: its height, base line and few widths.
    const uint16_t height = uint16_t(40 + (in.Byte() & 3));
    const uint16_t base = uint16_t(30 + (in.Byte() & 1));
    const uint16_t widths[8] = {20, 26, 31, 46, 51, 61, 66, uint16_t(in.Byte() * 3)};
    std::vector<TWPCharPos> r;
    TWPCharPos prev{height, 0, base, 0};
    for (size_t i = 0; i < n; ++i) {
        // Past the input's end the records follow with the first width.
        const uint8_t c = in.Byte();
        TWPCharPos e = prev;
        e.xoff = prev.Width;
        e.Width = widths[(c >> 2) & 7];
        switch (c & 3) {
        case 0:
            break;
        case 1:
            e.xoff = 0;
            break;
        case 2:
            e = TWPCharPos{};
            break;
        default:
            e = TWPCharPos{in.Word(), in.Word(), in.Word(), in.Word()};
            break;
        }
        r.push_back(e);
        prev = e;
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, data + size};
    std::vector<std::vector<TWPCharPos>> wanted;
    std::vector<TWPCharPosArray> arrays;
    while (!in.Empty() && wanted.size() < 64) {
        wanted.push_back(Records(in));
        arrays.emplace_back(wanted.back());
        arrays.back().Pack();
        if (arrays.back().size() != wanted.back().size()) std::abort();
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        const TWPCharPosArray copy(arrays[i]);
        if (copy.size() != wanted[i].size()) std::abort();
        const std::vector<TWPCharPos> got(arrays[i].begin(), arrays[i].end());
        const std::vector<TWPCharPos> copied(copy.begin(), copy.end());
        if (got != wanted[i] || copied != wanted[i]) std::abort();
    }
    return 0;
}
