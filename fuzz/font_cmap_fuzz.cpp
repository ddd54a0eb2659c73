// Reads the character map of a font from any bytes: offsets, counts and
// segment lengths from the table are never trusted. Every range lies in the
// code-point space, and there are never more ranges than the bytes could
// describe.
#include "engine/accessories/font_cmap.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray table(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<verbora::TWPUnicodeRange> ranges = verbora::ReadCmapRanges(table);
    // A format 4 segment takes 8 bytes, a format 12 group 12.
    if (ranges.size() > size / 8 + 1) std::abort();
    for (const verbora::TWPUnicodeRange& r : ranges) {
        if (r.Count == 0) std::abort();
        if (uint64_t(r.First) + r.Count - 1 > 0x10FFFF) std::abort();
    }
    return 0;
}
