/*
 * Turns a font's character map into ranges of code points and keeps the result for each family.
 * FontUnicodeRanges looks the lower-cased family up in a shared cache; on a miss ComputeRanges
 * loads the font and passes its raw table to ReadCmapRanges, which picks a subtable and hands it
 * to the decoder for its format. When the table yields nothing, the font is asked character by
 * character, and a fixed range is the last resort.
 */
#include "engine/accessories/font_cmap.h"

#include <QFont>
#include <QHash>
#include <QRawFont>

#include <algorithm>

namespace verbora {

namespace {

constexpr uint32_t kLastCodePoint = 0x10FFFF;
// A real font has some thousands of segments at most; more is damage.
constexpr size_t kMaxRanges = 1u << 16;

struct Reader {
    const uint8_t* data;
    size_t size;
    // Subtracting from size, rather than adding n to offset, keeps a huge offset from wrapping
    // round and passing. U16 and U32 check nothing themselves, so a bound must be tested before
    // they are called.
    bool Has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    uint16_t U16(size_t o) const { return uint16_t(data[o] << 8 | data[o + 1]); }
    uint32_t U32(size_t o) const {
        return uint32_t(data[o]) << 24 | uint32_t(data[o + 1]) << 16 | uint32_t(data[o + 2]) << 8 |
               uint32_t(data[o + 3]);
    }
};

void AddRange(std::vector<TWPUnicodeRange>& out, uint32_t first, uint32_t last) {
    if (first > last || first > kLastCodePoint || out.size() >= kMaxRanges) return;
    // Clamped before the count is taken, since 0 to 0xFFFFFFFF would wrap to a count of 0. The
    // range 0x20 to 0x7E is stored as {0x20, 95}.
    last = std::min(last, kLastCodePoint);
    out.push_back({first, last - first + 1});
}

std::vector<TWPUnicodeRange> Format12(const Reader& r, size_t at) {
    std::vector<TWPUnicodeRange> out;
    if (!r.Has(at, 16)) return out;
    const uint32_t length = r.U32(at + 4);
    const size_t end = at + std::min<size_t>(length, r.size - at);
    const uint32_t groups = r.U32(at + 12);
    size_t o = at + 16;
    // The group count alone does not bound the loop: with a length of 40 two 12-byte groups fit
    // after the 16-byte header, however many are claimed.
    for (uint32_t i = 0; i < groups && o + 12 <= end; ++i, o += 12)
        AddRange(out, r.U32(o), r.U32(o + 4));
    return out;
}

std::vector<TWPUnicodeRange> Format4(const Reader& r, size_t at) {
    std::vector<TWPUnicodeRange> out;
    if (!r.Has(at, 14)) return out;
    const size_t length = r.U16(at + 2);
    const size_t end = at + std::min<size_t>(length, r.size - at);
    const size_t segCount = r.U16(at + 6) / 2;
    const size_t ends = at + 14;
    // The start codes follow the end codes and two bytes of padding. With two segments the ends
    // lie at 14 and the starts at 20, so the subtable must reach 24.
    const size_t starts = ends + 2 * segCount + 2;
    if (starts + 2 * segCount > end) return out;
    for (size_t i = 0; i < segCount; ++i) {
        const uint16_t first = r.U16(starts + 2 * i);
        const uint16_t last = r.U16(ends + 2 * i);
        // The closing segment at U+FFFF maps nothing.
        if (first == 0xFFFF) continue;
        AddRange(out, first, last);
    }
    return out;
}

} // namespace

std::vector<TWPUnicodeRange> ReadCmapRanges(const QByteArray& table) {
    const Reader r{reinterpret_cast<const uint8_t*>(table.constData()), size_t(table.size())};
    if (!r.Has(0, 4)) return {};
    const size_t count = r.U16(2);
    // The best subtable: full Unicode (format 12) before the basic plane.
    size_t best12 = 0, best4 = 0;
    // The first usable subtable of each format wins; later ones are ignored.
    bool has12 = false, has4 = false;
    for (size_t i = 0; i < count && r.Has(4 + 8 * i, 8); ++i) {
        const size_t rec = 4 + 8 * i;
        const uint16_t platform = r.U16(rec);
        const uint16_t encoding = r.U16(rec + 2);
        const size_t offset = r.U32(rec + 4);
        if (!r.Has(offset, 2)) continue;
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        const uint16_t format = r.U16(offset);
        if (format == 12 && !has12) {
            best12 = offset;
            has12 = true;
        } else if (format == 4 && !has4) {
            best4 = offset;
            has4 = true;
        }
    }
    if (has12) {
        std::vector<TWPUnicodeRange> ranges = Format12(r, best12);
        // A format 12 subtable that gives no range falls through to format 4.
        if (!ranges.empty()) return ranges;
    }
    if (has4) return Format4(r, best4);
    return {};
}

namespace {

QHash<QString, std::vector<TWPUnicodeRange>>& Cache() {
    static QHash<QString, std::vector<TWPUnicodeRange>> cache;
    return cache;
}

std::vector<TWPUnicodeRange> ComputeRanges(const QString& family) {
    QFont font(family);
    font.setPixelSize(16);
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        std::vector<TWPUnicodeRange> ranges = ReadCmapRanges(raw.fontTable("cmap"));
        if (!ranges.empty()) return ranges;
        // No readable map: ask the font character by character.
        std::vector<TWPUnicodeRange> asked;
        for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
            if (!raw.supportsCharacter(QChar(char16_t(cp)))) continue;
            // A code point right after the last range extends it: 65, 66 and 70 give {65, 2} and
            // {70, 1}.
            if (!asked.empty() && asked.back().First + asked.back().Count == cp)
                ++asked.back().Count;
            else
                asked.push_back({cp, 1});
        }
        if (!asked.empty()) return asked;
    }
    return {{0, 1025}};
}

} // namespace

// The reference points into the cache, so use it before asking for another family or clearing the
// cache.
const std::vector<TWPUnicodeRange>& FontUnicodeRanges(const QString& family) {
    const QString key = family.toLower();
    auto it = Cache().find(key);
    if (it == Cache().end()) it = Cache().insert(key, ComputeRanges(family));
    return it.value();
}

void ClearFontUnicodeRanges() {
    Cache().clear();
}

} // namespace verbora
