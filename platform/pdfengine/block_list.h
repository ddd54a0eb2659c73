#pragma once
// An append-only list in blocks of a fixed count. The records a long
// document makes for every paragraph and every object (structure elements,
// their kids, the object table) run into millions and are held until the
// file is written: a vector would double its storage as it grows, hold up
// to half of it unused, and hold the old and the new copy at once while it
// moves. Here an element never moves, and at most one block is partly
// unused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kesto::pdfengine {

template <typename T> class BlockList {
public:
    static constexpr size_t kBlock = 4096;
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    T& operator[](size_t i) { return FBlocks[i / kBlock][i % kBlock]; }
    const T& operator[](size_t i) const { return FBlocks[i / kBlock][i % kBlock]; }
    T& push_back(const T& value) {
        if (FSize == FBlocks.size() * kBlock) FBlocks.push_back(std::make_unique<T[]>(kBlock));
        T& slot = (*this)[FSize++];
        slot = value;
        return slot;
    }

private:
    std::vector<std::unique_ptr<T[]>> FBlocks;
    size_t FSize = 0;
};

// The last of `count` runs whose start (startOf(r), ascending) is at most
// `at`: the run `hint` or the one after it when `at` lies there (a list
// read in order stays in a run or moves to the next), else found by a
// binary search; `hint` is set to it. At least one run, the first
// starting at or before `at`.
template <typename StartOf> size_t RunOf(size_t count, StartOf startOf, uint64_t at, size_t& hint) {
    auto holds = [&](size_t r) {
        return startOf(r) <= at && (r + 1 == count || at < startOf(r + 1));
    };
    if (hint < count && holds(hint)) return hint;
    if (hint + 1 < count && holds(hint + 1)) return ++hint;
    size_t lo = 0, hi = count;
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (startOf(mid) <= at)
            lo = mid;
        else
            hi = mid;
    }
    return hint = lo;
}

} // namespace kesto::pdfengine
