// The font lists' reader of a font's "OS/2" table over any bytes: the
// table is handed over as an exact-size copy, so that reading one byte
// beyond it is caught; a table too short for the fields its version
// promises must read as damaged and qualify nothing.
#include "engine/accessories/font_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // An exact heap block: the sanitizer sees any read past its end.
    std::vector<char> bytes(data, data + size);
    const QByteArray table = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    const verbora::TWPFontOS2Facts facts = verbora::ReadFontOS2Table(table);
    const uint16_t version = size >= 2 ? uint16_t((data[0] << 8) | data[1]) : 0;
    const bool shortTable = size < 68 || (version >= 1 && size < 86);
    if (shortTable && facts.Valid) __builtin_trap();
    if (facts.HasCodePages && (!facts.Valid || version == 0)) __builtin_trap();
    for (int same = 0; same < 2; ++same)
        for (int outline = 0; outline < 2; ++outline) {
            const int32_t flags = verbora::FontQualificationFlags(same, outline, table);
            if ((shortTable || !outline) && flags != 0) __builtin_trap();
            if (flags & ~verbora::WPFontQualified) __builtin_trap();
            if (flags != 0 && !(flags & verbora::WPFontFlagChecked)) __builtin_trap();
            if (!same && (flags & verbora::WPFontFlagMapped)) __builtin_trap();
        }
    return 0;
}
