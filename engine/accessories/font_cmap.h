#pragma once
// The characters a font covers, read from its character map ("cmap"
// table): the ranges of (first code point, count) that the symbol dialog
// lists. Formats 12 (full Unicode) and 4 (the basic plane) are read; no
// offset, count or length of the table is trusted beyond its bytes.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace verbora {

struct TWPUnicodeRange {
    uint32_t First = 0;
    uint32_t Count = 0;
    bool operator==(const TWPUnicodeRange&) const = default;
};

// The ranges of a "cmap" table's best Unicode subtable, in table order;
// empty when none can be read. Every range lies within U+0000..U+10FFFF.
std::vector<TWPUnicodeRange> ReadCmapRanges(const QByteArray& table);

// The covered ranges of a font family: its character map, else the code
// points 0 to 65535 the font says it supports, else 0 to 1024. Computed
// once per family and kept for the program run.
const std::vector<TWPUnicodeRange>& FontUnicodeRanges(const QString& family);
// Forgets the kept ranges (tests; fonts added at run time).
void ClearFontUnicodeRanges();

} // namespace verbora
