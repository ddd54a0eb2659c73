// The steps of spell marks of a paragraph: looking a position up, changing
// the marks of a range, and keeping the steps in step with inserted, erased
// and moved characters.
//
// A step is one unsigned number, its end shifted up by three bits and its
// marks (bits 25 to 27 of an attribute word) in the three below, so that
// steps sort by their ends as plain numbers. Steps are held canonically:
// their ends rise, two neighbours have different marks, and the last one
// has marks (what follows it is unmarked). Two-byte steps serve while the
// last end is at most kNarrowEnd, four-byte ones beyond it, and the store's
// word holds them in the smallest of these forms:
//   0                          no marks
//   low bit 1, bits 1-2 = n    n two-byte steps (1 to 3) in bits 16-63
//   low bit 1, bits 1-2 = 0    one four-byte step in bits 32-63
//   low bit 0                  a heap block: the number of steps, then
//                              the steps, each in the step's width; bit 1
//                              of the word is set for two-byte steps.
// The form follows from the steps alone, so equal marks are held alike.
// A block is always exactly as large as its steps need, in the paragraph
// pool's sizes of eight bytes (in steps of a quarter of the next smaller
// power of two beyond them): the number of steps tells its size.
#include "engine/model/spell_marks.h"

#include "engine/model/block_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace verbora {

namespace {

constexpr int32_t kNarrowEnd = TWPSpellMarks::kNarrowEnd;
constexpr uint64_t kInline = 1;
constexpr uint64_t kNarrowBlock = 2;
constexpr uint64_t kTags = 7;
constexpr size_t kInlineNarrow = 3;

uint32_t BitsOf(uint32_t marks) {
    return (marks >> 25) & 7;
}
uint32_t MarksOf(uint32_t bits) {
    return bits << 25;
}

// A step while a change is worked out.
struct TStep {
    int32_t End;
    uint32_t Bits;
};

size_t ClassBytes(size_t bytes) {
    if (bytes <= SmallBlockPool::kMaxBlock)
        return (bytes + SmallBlockPool::kGranule - 1) & ~(SmallBlockPool::kGranule - 1);
    const size_t step = std::bit_floor(bytes) / 4;
    return (bytes + step - 1) / step * step;
}
template <typename T> size_t BlockBytes(size_t count) {
    return ClassBytes(sizeof(T) * (count + 1));
}

bool IsInline(uint64_t w) {
    return (w & kInline) != 0;
}
size_t InlineNarrowCount(uint64_t w) {
    return size_t((w >> 1) & 3);
}
// Four-byte steps (never for no marks).
bool IsWide(uint64_t w) {
    if (w == 0) return false;
    return IsInline(w) ? InlineNarrowCount(w) == 0 : (w & kNarrowBlock) == 0;
}
template <typename T> T* BlockOf(uint64_t w) {
    return reinterpret_cast<T*>(uintptr_t(w & ~kTags));
}
uint16_t InlineNarrowStep(uint64_t w, size_t k) {
    return uint16_t(w >> (16 * (k + 1)));
}
uint32_t InlineWideStep(uint64_t w) {
    return uint32_t(w >> 32);
}
// The number of steps in a block, and the block's size.
size_t BlockCount(uint64_t w) {
    return (w & kNarrowBlock) ? BlockOf<uint16_t>(w)[0] : BlockOf<uint32_t>(w)[0];
}
size_t HeldBlockBytes(uint64_t w) {
    return (w & kNarrowBlock) ? BlockBytes<uint16_t>(BlockCount(w))
                              : BlockBytes<uint32_t>(BlockCount(w));
}

// Calls `use(steps, count)` with the steps of a non-empty word, as an
// array of their own width.
template <typename Use> decltype(auto) WithSteps(uint64_t w, Use&& use) {
    if (IsInline(w)) {
        const size_t n = InlineNarrowCount(w);
        if (n == 0) {
            const uint32_t step = InlineWideStep(w);
            return use(&step, size_t(1));
        }
        uint16_t steps[kInlineNarrow];
        for (size_t k = 0; k < n; ++k)
            steps[k] = InlineNarrowStep(w, k);
        return use(static_cast<const uint16_t*>(steps), n);
    }
    if (w & kNarrowBlock) {
        const uint16_t* block = BlockOf<uint16_t>(w);
        return use(static_cast<const uint16_t*>(block + 1), size_t(block[0]));
    }
    const uint32_t* block = BlockOf<uint32_t>(w);
    return use(static_cast<const uint32_t*>(block + 1), size_t(block[0]));
}

int32_t EndOf(uint32_t step) {
    return int32_t(step >> 3);
}

// The steps of one width while they are changed. They are taken out of
// the store's word and put back by Store; when memory runs out in between,
// the store is left without marks (the checker then asks for the words
// again), and the block goes with this object.
template <typename T> class TSteps {
    static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>);
    static constexpr size_t kLocal = 8;

public:
    // Takes the steps of `word` (two-byte ones are widened for four-byte
    // steps); the word is left empty.
    explicit TSteps(uint64_t& word) {
        const uint64_t w = std::exchange(word, 0);
        if (w == 0) return;
        if (IsInline(w)) {
            const size_t n = InlineNarrowCount(w);
            if constexpr (sizeof(T) == 4) {
                if (n == 0) {
                    FData[FCount++] = InlineWideStep(w);
                    return;
                }
            }
            for (; FCount < n; ++FCount)
                FData[FCount] = InlineNarrowStep(w, FCount);
            return;
        }
        if (IsWide(w) == (sizeof(T) == 4)) {
            // A block of this width: changed where it is.
            FBlock = BlockOf<T>(w);
            FCount = FBlock[0];
            FBlockBytes = BlockBytes<T>(FCount);
            FCapacity = FBlockBytes / sizeof(T) - 1;
            FData = FBlock + 1;
            return;
        }
        // Two-byte steps widen as they are: the same end, the same marks.
        const uint16_t* narrow = BlockOf<uint16_t>(w);
        Reserve(narrow[0]);
        for (; FCount < narrow[0]; ++FCount)
            FData[FCount] = narrow[FCount + 1];
        FreeArrayBlock(BlockOf<void>(w), HeldBlockBytes(w));
    }
    TSteps(const TSteps&) = delete;
    TSteps& operator=(const TSteps&) = delete;
    ~TSteps() {
        if (FBlock) FreeArrayBlock(FBlock, FBlockBytes);
    }

    size_t size() const { return FCount; }
    int32_t End(size_t k) const { return EndOf(FData[k]); }
    uint32_t Bits(size_t k) const { return FData[k] & 7u; }
    int32_t Start(size_t k) const { return k ? End(k - 1) : 0; }
    int32_t LastEnd() const { return FCount ? End(FCount - 1) : 0; }
    void Set(size_t k, int32_t end, uint32_t bits) { FData[k] = T((uint32_t(end) << 3) | bits); }
    void Push(int32_t end, uint32_t bits) {
        Reserve(FCount + 1);
        Set(FCount++, end, bits);
    }
    void Truncate(size_t n) { FCount = std::min(FCount, n); }
    // What follows the last marked step is unmarked anyway.
    void DropTrailingGap() {
        while (FCount && Bits(FCount - 1) == 0)
            --FCount;
    }
    // The first step that ends after `pos`.
    size_t FirstEndingAfter(int32_t pos) const {
        if (pos < 0) return 0;
        if (pos >= LastEnd()) return FCount;
        const uint32_t key = (uint32_t(pos) << 3) | 7u;
        return size_t(
            std::partition_point(FData, FData + FCount, [key](T s) { return uint32_t(s) <= key; }) -
            FData);
    }

    // Steps [first, last) become the `count` steps at `p` (their ends
    // rising, the last one at the end of step last - 1 or beyond the last
    // step), joined with their neighbours where the marks are the same. The
    // pieces may be changed.
    void Splice(size_t first, size_t last, TStep* p, size_t count) {
        size_t k = 0;
        for (size_t i = 0; i < count; ++i) {
            if (k > 0 && p[k - 1].Bits == p[i].Bits)
                p[k - 1].End = p[i].End;
            else
                p[k++] = p[i];
        }
        if (k > 0 && first > 0 && Bits(first - 1) == p[0].Bits) --first; // reaches on
        if (k > 0 && last < FCount && Bits(last) == p[k - 1].Bits) --k;  // reaches back
        if (last == FCount)
            while (k > 0 && p[k - 1].Bits == 0)
                --k;
        if (k == 0 && first > 0 && last < FCount && Bits(first - 1) == Bits(last)) --first;
        const size_t n = first + k + (FCount - last);
        Reserve(n);
        std::memmove(FData + first + k, FData + last, (FCount - last) * sizeof(T));
        for (size_t i = 0; i < k; ++i)
            Set(first + i, p[i].End, p[i].Bits);
        FCount = n;
        DropTrailingGap();
    }

    // Puts the steps back into `word` (left empty by the constructor) in
    // their form.
    void Store(uint64_t& word) {
        if (FCount == 0) return;
        const bool narrow = LastEnd() <= kNarrowEnd;
        if (narrow && FCount <= kInlineNarrow) {
            uint64_t w = kInline | (uint64_t(FCount) << 1);
            for (size_t k = 0; k < FCount; ++k)
                w |= uint64_t(uint16_t(FData[k])) << (16 * (k + 1));
            word = w;
            return;
        }
        if (!narrow && FCount == 1) {
            word = kInline | (uint64_t(FData[0]) << 32);
            return;
        }
        if (narrow && sizeof(T) == 4) {
            // Back to two-byte steps in a block of their own.
            const size_t bytes = BlockBytes<uint16_t>(FCount);
            auto* block = static_cast<uint16_t*>(AllocateArrayBlock(bytes));
            if (!block) throw std::bad_alloc();
            block[0] = uint16_t(FCount);
            for (size_t k = 0; k < FCount; ++k)
                block[k + 1] = uint16_t(FData[k]);
            word = uint64_t(uintptr_t(block)) | kNarrowBlock;
            return;
        }
        const size_t bytes = BlockBytes<T>(FCount);
        if (!FBlock) {
            FBlock = static_cast<T*>(AllocateArrayBlock(bytes));
            if (!FBlock) throw std::bad_alloc();
            std::memcpy(FBlock + 1, FData, FCount * sizeof(T));
        } else if (bytes != FBlockBytes) {
            // Only ever smaller here: Reserve grew it.
            void* block = ResizeArrayBlock(FBlock, FBlockBytes, bytes, (FCount + 1) * sizeof(T));
            if (!block) throw std::bad_alloc();
            FBlock = static_cast<T*>(block);
        }
        FBlock[0] = T(FCount);
        word = uint64_t(uintptr_t(std::exchange(FBlock, nullptr))) | (narrow ? kNarrowBlock : 0);
    }

private:
    void Reserve(size_t n) {
        if (n > FCapacity) Grow(n);
    }
    [[gnu::noinline]] void Grow(size_t n) {
        const size_t bytes = BlockBytes<T>(n);
        void* block;
        if (FBlock) {
            block = ResizeArrayBlock(FBlock, FBlockBytes, bytes, (FCount + 1) * sizeof(T));
        } else {
            block = AllocateArrayBlock(bytes);
            if (block) std::memcpy(static_cast<T*>(block) + 1, FData, FCount * sizeof(T));
        }
        if (!block) throw std::bad_alloc();
        FBlock = static_cast<T*>(block);
        FBlockBytes = bytes;
        FCapacity = bytes / sizeof(T) - 1;
        FData = FBlock + 1;
    }

    T FLocal[kLocal]; // written before it is read
    T* FData = FLocal;
    size_t FCount = 0;
    size_t FCapacity = kLocal;
    T* FBlock = nullptr; // the count, then the steps
    size_t FBlockBytes = 0;
};

// Runs `edit` on the steps of `word`, as four-byte steps when `wide` or
// when they are held so, and puts them back.
template <typename Edit> void EditSteps(uint64_t& word, bool wide, Edit&& edit) {
    if (wide || IsWide(word)) {
        TSteps<uint32_t> steps(word);
        edit(steps);
        steps.Store(word);
    } else {
        TSteps<uint16_t> steps(word);
        edit(steps);
        steps.Store(word);
    }
}

int32_t LastEndOf(uint64_t w) {
    if (w == 0) return 0;
    return WithSteps(w, [](const auto* steps, size_t n) { return EndOf(steps[n - 1]); });
}

} // namespace

TWPSpellMarks& TWPSpellMarks::operator=(const TWPSpellMarks& other) {
    if (this == &other) return *this;
    clear();
    if (other.FWord == 0 || IsInline(other.FWord)) {
        FWord = other.FWord;
        return *this;
    }
    const size_t bytes = HeldBlockBytes(other.FWord);
    void* block = AllocateArrayBlock(bytes);
    if (!block) throw std::bad_alloc();
    std::memcpy(block, BlockOf<void>(other.FWord), bytes);
    FWord = uint64_t(uintptr_t(block)) | (other.FWord & kNarrowBlock);
    return *this;
}

void TWPSpellMarks::clear() noexcept {
    const uint64_t w = std::exchange(FWord, 0);
    if (w == 0 || IsInline(w)) return;
    FreeArrayBlock(BlockOf<void>(w), HeldBlockBytes(w));
}

size_t TWPSpellMarks::RunCount() const {
    if (FWord == 0) return 0;
    return WithSteps(FWord, [](const auto* steps, size_t n) {
        return size_t(std::count_if(steps, steps + n, [](auto s) { return (s & 7u) != 0; }));
    });
}

size_t TWPSpellMarks::HeapBytes() const {
    if (FWord == 0 || IsInline(FWord)) return 0;
    return HeldBlockBytes(FWord);
}

uint32_t TWPSpellMarks::At(int32_t pos, int32_t& until) const {
    if (FWord == 0) {
        until = INT32_MAX;
        return 0;
    }
    return WithSteps(FWord, [pos, &until](const auto* steps, size_t n) -> uint32_t {
        if (pos < 0) {
            // Before the first character: unmarked up to the first marks.
            until = (steps[0] & 7u) ? 0 : EndOf(steps[0]);
            return 0;
        }
        if (pos >= EndOf(steps[n - 1])) {
            until = INT32_MAX;
            return 0;
        }
        const uint32_t key = (uint32_t(pos) << 3) | 7u;
        const auto* s = std::partition_point(steps, steps + n,
                                             [key](auto step) { return uint32_t(step) <= key; });
        until = EndOf(*s);
        return MarksOf(*s & 7u);
    });
}

void TWPSpellMarks::Change(int32_t from, int32_t to, uint32_t clear, uint32_t set) {
    from = std::max(from, 0);
    to = std::min(to, kEnd);
    const uint32_t clearBits = BitsOf(clear), setBits = BitsOf(set);
    if (to <= from || (empty() && setBits == 0)) return;
    EditSteps(FWord, setBits != 0 && to > kNarrowEnd, [=](auto& s) {
        const size_t n = s.size();
        const size_t first = s.FirstEndingAfter(from);
        if (first == n && setBits == 0) return;         // nothing marked there, nothing to mark
        const size_t last = s.FirstEndingAfter(to - 1); // the step of the last character, or n
        // A piece for each step met and one for each end: for a word or
        // two (marking as the checker goes, the common case) they fit on
        // the stack.
        const size_t most = std::min(last + 1, n) - first + 3;
        TStep local[8];
        std::vector<TStep> heap;
        TStep* pieces = local;
        if (most > std::size(local)) {
            heap.resize(most);
            pieces = heap.data();
        }
        size_t count = 0;
        if (first < n) {
            if (s.Start(first) < from) pieces[count++] = {from, s.Bits(first)};
        } else if (s.LastEnd() < from) {
            pieces[count++] = {from, 0};
        }
        for (size_t k = first; k < std::min(last + 1, n); ++k)
            pieces[count++] = {std::min(s.End(k), to), (s.Bits(k) & ~clearBits) | setBits};
        if (last == n)
            pieces[count++] = {to, setBits};
        else if (s.End(last) > to)
            pieces[count++] = {s.End(last), s.Bits(last)};
        s.Splice(first, std::min(last + 1, n), pieces, count);
    });
}

void TWPSpellMarks::Insert(int32_t at, int32_t count) {
    if (count <= 0 || empty()) return;
    at = std::max(at, 0);
    if (at >= LastEndOf(FWord)) return; // after the last marks
    // Marks pushed past the last position that can be marked end there.
    if (int64_t(LastEndOf(FWord)) + count > kEnd) {
        Clear(std::max<int64_t>(at, int64_t(kEnd) - count), kEnd);
        if (at >= LastEndOf(FWord)) return;
    }
    EditSteps(FWord, LastEndOf(FWord) + count > kNarrowEnd, [at, count](auto& s) {
        const size_t i = s.FirstEndingAfter(at);
        const int32_t start = s.Start(i);
        const uint32_t bits = s.Bits(i);
        for (size_t k = i; k < s.size(); ++k)
            s.Set(k, s.End(k) + count, s.Bits(k));
        if (bits == 0) return; // an unmarked stretch only grows
        TStep pieces[3];
        size_t n = 0;
        if (start < at) pieces[n++] = {at, bits}; // the step is cut in two around them
        pieces[n++] = {at + count, 0};
        pieces[n++] = {s.End(i), bits};
        s.Splice(i, i + 1, pieces, n);
    });
}

void TWPSpellMarks::Erase(int32_t at, int32_t count) {
    if (count <= 0 || empty()) return;
    at = std::max(at, 0);
    if (at >= LastEndOf(FWord)) return;
    const int64_t end = int64_t(at) + count;
    EditSteps(FWord, false, [at, end, count](auto& s) {
        const auto map = [at, end, count](int32_t p) {
            return p < at ? p : p < end ? at : int32_t(p - count);
        };
        size_t out = s.FirstEndingAfter(at);
        for (size_t k = out; k < s.size(); ++k) {
            const int32_t e = map(s.End(k));
            const uint32_t bits = s.Bits(k);
            if (e <= s.Start(out)) continue; // erased whole
            if (out > 0 && s.Bits(out - 1) == bits)
                s.Set(out - 1, e, bits);
            else
                s.Set(out++, e, bits);
        }
        s.Truncate(out);
        s.DropTrailingGap();
    });
}

void TWPSpellMarks::MoveTail(int32_t at, TWPSpellMarks& to) {
    to.clear();
    at = std::max(at, 0);
    if (at >= LastEndOf(FWord)) return;
    EditSteps(FWord, false, [at, &to](auto& s) {
        const size_t i = s.FirstEndingAfter(at);
        {
            std::remove_reference_t<decltype(s)> tail(to.FWord);
            for (size_t k = i; k < s.size(); ++k)
                tail.Push(s.End(k) - at, s.Bits(k));
            tail.Store(to.FWord);
        }
        if (s.Start(i) < at) {
            s.Set(i, at, s.Bits(i));
            s.Truncate(i + 1);
        } else {
            s.Truncate(i);
        }
        s.DropTrailingGap();
    });
}

bool TWPSpellMarks::operator==(const TWPSpellMarks& other) const {
    // Equal marks are held in the same form.
    if (FWord == other.FWord) return true;
    if (FWord == 0 || other.FWord == 0 || IsInline(FWord) || IsInline(other.FWord) ||
        (FWord & kNarrowBlock) != (other.FWord & kNarrowBlock) ||
        BlockCount(FWord) != BlockCount(other.FWord))
        return false;
    const size_t width = (FWord & kNarrowBlock) ? sizeof(uint16_t) : sizeof(uint32_t);
    return std::memcmp(BlockOf<void>(FWord), BlockOf<void>(other.FWord),
                       (BlockCount(FWord) + 1) * width) == 0;
}

} // namespace verbora
