// Walks path and transform texts the way the SVG icon renderer does: an
// identifier, then its parameter list, then loose numbers, until the text
// ends. Every reader must either advance or report failure.
#include "engine/model/svg_readers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    int pos = 1;
    int rounds = 0;
    while (pos <= text.size()) {
        if (++rounds > text.size() + 1) __builtin_trap();
        const int before = pos;
        QString ident;
        verbora::SvgReadIdent(text, pos, ident);
        verbora::TWPSvgFunctParams params;
        verbora::SvgReadFunctParams(text, pos, 6, params);
        if (params.size() < 6) __builtin_trap();
        double v = 0;
        while (verbora::SvgReadFloat(text, pos, v)) {
        }
        int i = 0;
        verbora::SvgReadInt(text, pos, i);
        if (pos == before) ++pos; // nothing readable here: skip the unit
    }
    if (size >= 9) {
        auto val = [&](int k) { return double(int8_t(data[k])); };
        const verbora::WPSvgArc arc = verbora::SvgArcToCenter(
            data[0] & 1, data[0] & 2, val(1), val(2), val(3), val(4), val(5) * 3, val(6), val(7));
        if (std::isnan(arc.sweepAngle) || std::isnan(arc.startAngle)) __builtin_trap();
    }
    return 0;
}
