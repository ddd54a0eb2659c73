#pragma once
// The widths of runs shaped before, so that a run of text is shaped once per
// font: a document repeats its words, and shaping every word of every
// paragraph again was most of a layout. An entry is found by the font it
// was shaped with (a number the device gives each font at one size) and
// the run's exact code units; what it holds is exactly what shaping gave,
// so a layout is the same whether or not a run was found here.
//
// The cache is bounded: once its texts would pass the limit of code units,
// or its runs the limit of runs, it is emptied and fills again. Runs longer than kMaxRun are not
// kept (a word is short; a long run without a space is rare and shaped each time).
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kesto::platform {

class ShapedWidthCache {
public:
    // Runs of more code units are not kept.
    static constexpr size_t kMaxRun = 64;
    // The code units all kept runs may hold together, and how many runs:
    // texts, widths and table together stay below 2 MB, room for tens of
    // thousands of words.
    static constexpr size_t kDefaultLimit = size_t(1) << 17;
    static constexpr size_t kDefaultMaxRuns = size_t(1) << 15;

    explicit ShapedWidthCache(size_t limit = kDefaultLimit, size_t maxRuns = kDefaultMaxRuns);

    // The widths kept for a run shaped with font `font`, one per code unit;
    // empty when the run is not kept.
    std::span<const int> find(uint32_t font, QStringView text) const;
    // Keeps the widths of a run (one per code unit); nothing for a run
    // longer than kMaxRun or one kept already.
    void insert(uint32_t font, QStringView text, std::span<const int> widths);
    void clear();

    // The code units the kept runs hold, and how many runs are kept.
    size_t units() const { return FText.size(); }
    size_t runs() const { return FCount; }

private:
    struct Slot {
        uint32_t hash = 0; // 0: free
        uint32_t font = 0;
        uint32_t at = 0; // the run's first code unit in FText and FWidths
        uint32_t length = 0;
    };
    static uint32_t Hash(uint32_t font, QStringView text);
    // The slot holding the run, or the free slot where it would go.
    size_t Probe(uint32_t hash, uint32_t font, QStringView text) const;
    void Grow();

    size_t FLimit;
    size_t FMaxRuns;
    size_t FCount = 0;
    std::vector<Slot> FSlots; // a power of two long, at most half full
    std::vector<char16_t> FText;
    std::vector<int> FWidths;
};

} // namespace kesto::platform
