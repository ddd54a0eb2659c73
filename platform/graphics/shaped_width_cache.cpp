/*
 * Hash table with open addressing that finds the widths of a run by font number and text. Slots
 * hold only an offset and a length; texts and widths are appended to two arrays that stay in step,
 * so one offset serves both. Entries go only all at once, in clear(), so a probe may stop at the
 * first free slot. A span from find() is valid only until the next insert() or clear().
 */
#include "platform/graphics/shaped_width_cache.h"

#include <algorithm>
#include <cstring>

namespace kesto::platform {

ShapedWidthCache::ShapedWidthCache(size_t limit, size_t maxRuns)
    : FLimit(limit), FMaxRuns(std::max<size_t>(1, maxRuns)) {}

uint32_t ShapedWidthCache::Hash(uint32_t font, QStringView text) {
    // FNV-1a over the font number and the code units: words are short, and
    // the table's probe compares the text itself.
    uint64_t h = 0xcbf29ce484222325ull ^ font;
    h *= 0x100000001b3ull;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 0x100000001b3ull;
    }
    const auto folded = uint32_t(h ^ (h >> 32));
    return folded ? folded : 1; // 0 marks a free slot
}

// Ends because insert() keeps at least half the slots free; the mask needs a power-of-two size.
size_t ShapedWidthCache::Probe(uint32_t hash, uint32_t font, QStringView text) const {
    const size_t mask = FSlots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& s = FSlots[i];
        if (s.hash == 0) return i;
        if (s.hash == hash && s.font == font && s.length == size_t(text.size()) &&
            std::memcmp(FText.data() + s.at, text.utf16(), s.length * sizeof(char16_t)) == 0)
            return i;
    }
}

std::span<const int> ShapedWidthCache::find(uint32_t font, QStringView text) const {
    // The count test also covers a table not yet allocated, which Probe could not index.
    if (FCount == 0 || text.isEmpty() || size_t(text.size()) > kMaxRun) return {};
    const Slot& s = FSlots[Probe(Hash(font, text), font, text)];
    if (s.hash == 0) return {};
    return {FWidths.data() + s.at, s.length};
}

void ShapedWidthCache::Grow() {
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
    const size_t mask = FSlots.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        size_t i = size_t(s.hash) & mask;
        while (FSlots[i].hash != 0)
            i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

void ShapedWidthCache::insert(uint32_t font, QStringView text, std::span<const int> widths) {
    const size_t n = size_t(text.size());
    if (n == 0 || n > kMaxRun || widths.size() != n || n > FLimit) return;
    if (FText.size() + n > FLimit || FCount >= FMaxRuns) clear();
    // Grow before probing, since growing moves the slots. With 1024 slots, 512 runs fit; the next
    // gives 513 * 2 = 1026 and doubles the table.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const uint32_t hash = Hash(font, text);
    Slot& s = FSlots[Probe(hash, font, text)];
    if (s.hash != 0) return;
    s = Slot{hash, font, uint32_t(FText.size()), uint32_t(n)};
    FText.insert(FText.end(), text.utf16(), text.utf16() + n);
    FWidths.insert(FWidths.end(), widths.begin(), widths.end());
    ++FCount;
}

void ShapedWidthCache::clear() {
    FCount = 0;
    std::fill(FSlots.begin(), FSlots.end(), Slot{});
    FText.clear();
    FWidths.clear();
}

} // namespace kesto::platform
