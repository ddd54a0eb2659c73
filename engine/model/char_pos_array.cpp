// The two forms of TWPCharPosArray and the list of live arrays.
//
// The code of a packed array starts with the byte of its form. Records
// are coded each compared with the one before it (a zero record before
// the first); a record "follows" that one when it has the same height and
// base line and its offset equals that one's width (the character stands
// right after the previous one).
//
// Form 0, a byte code, record by record:
//   one byte below 0x80    the width of a record that follows;
//   0x80 | flags           then, in this order, the height (flag 1), the
//                          base line (flag 2) and the offset (flag 4) as
//                          two bytes each where they differ, and the width
//                          in two bytes (flag 8) or in one.
// Form 1, a width table, for text whose characters take few widths (a run
// of one font: its letters share a handful of advances): the count k of
// widths (1 to 15), the k widths in two bytes each, then a half byte for
// every record (the low half first): 0 to k - 1 for a record that follows
// and has that width, 15 for one coded as in form 0 in the bytes that
// come after the half bytes, in the order of the records.
// Form 2, the same with each width of the table in one byte, for a table
// whose widths are all below 256 (most text at the layout's resolution):
// a paragraph of a few lines spends a fair part of its code on the table.
// Form 3, a shared table: as form 1, but the table is one of the tables
// all arrays share, named by its index in one byte. A shared table also
// holds a height and a base line, and the first record is compared with
// a record of those and of width and offset 0 instead of the zero record:
// a paragraph of one line of plain text then codes its first character in
// half a byte too, and pays nothing for the table. The tables are made
// while packing (at most kMaxSharedTables, each of at most kMaxWidths
// widths, a table gaining widths while it has room) and kept for the
// process's life, so that every code stays readable; they only grow, and
// the indices a table already gave stay valid.
// Forms 4 to 255, a shared prefix code: forms 4 to 127 name codes 0 to
// 123, forms 128 to 255 with the byte after them the further ones (form -
// 128 the high bits, the byte the low bits, counted from 124). The code
// names every record in a string of bits (the low bit of each byte first), its
// most frequent widths in the fewest bits. Like a shared table it belongs
// to a height and base line, and the first record is compared with a
// record of those. Its symbols are
//   a width        a record that follows and has that width;
//   the line start a record of the same height and base line at offset 0
//                  (the first character of a wrapped line), its width
//                  the next symbol, always a width;
//   the zero record (the room past a paragraph's text);
//   the escape     then the record as in form 0, its bytes in eight bits
//                  each.
// The codes are made from what the arrays of their height and base line
// held so far: when the first array of a height and base line is packed,
// and again at its 8th, 64th, 512th, ... packing (an array painted again
// is packed again), a new code is made from all their counts (the older
// codes stay for the arrays that use them). Each
// width and symbol has a code of at most kMaxCodeBits bits, so that one
// look-up in a table of the code reads a symbol.
// Packing writes the shortest of the codes.
#include "engine/model/char_pos_array.h"
#include "engine/model/compact_array.h"
#include "engine/model/live_block_list.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTO_RUNS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_RUNS_ASAN 1
#endif
#endif
#ifdef KESTO_RUNS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace verbora {

namespace {

using char_pos_detail::Live;
using char_pos_detail::Packed;
using char_pos_detail::PackedShort;
using char_pos_detail::PackedTiny;

static_assert(sizeof(Live) % 8 == 0, "records follow the header aligned");
static_assert(sizeof(TWPCharPos) == 8, "four 16-bit values");
// size() reads the count of every block form as the block's first four
// bytes, a short header's in their low half, a tiny one's in the lowest.
static_assert(offsetof(Live, size) == 0 && offsetof(Packed, size) == 0 &&
                  offsetof(PackedShort, size) == 0 && offsetof(PackedTiny, size) == 0 &&
                  sizeof(Live::size) == 4 && sizeof(Packed::size) == 4 &&
                  sizeof(PackedShort::size) == 2 && sizeof(PackedTiny::size) == 1,
              "the count leads every block");
static_assert(std::endian::native == std::endian::little, "the low half comes first");

// The live arrays, oldest first.
TWPLiveBlockList<Live> gLive;
size_t gPackedCount = 0;
int gWorkDepth = 0;

size_t LiveBytes(size_t cap) {
    return sizeof(Live) + cap * sizeof(TWPCharPos);
}

// The first layout of a document makes the positions of every paragraph it
// meets, one block of a few kilobytes each, tens of thousands of them one
// after the other. From the general allocator every fresh page of them
// faults on its first write; here they are carved one after another from
// runs of 2 MiB,
// and a run that falls wholly free is kept for the next layout. Blocks the
// paragraph pool serves (small ones) and large ones go on as before. A run
// is given back when its last block goes; a block freed in the middle of a
// run leaves a hole until then, and the live budget's packing frees the
// oldest blocks first, which lie in the oldest runs.
class PositionRuns {
public:
    static constexpr size_t kRunBytes = size_t(2) << 20;
    static constexpr size_t kLargest = kRunBytes / 16;
    static constexpr size_t kKeptRuns = 4;

    ~PositionRuns() {
        for (const Run& r : FRuns)
            Unmap(r.base);
        for (char* k : FKept)
            Unmap(k);
    }

    // A block of `bytes` (a multiple of 8) from a run, nullptr when it is
    // not one for the runs or no memory is left.
    void* Allocate(size_t bytes) {
        if (bytes <= SmallBlockPool::kMaxBlock || bytes > kLargest) return nullptr;
        Run* run = Find(FCurrent);
        if (!run || run->used + bytes > kRunBytes) {
            char* base = nullptr;
            if (!FKept.empty()) {
                base = FKept.back();
                FKept.pop_back();
            } else {
                base = Map();
            }
            if (!base) return nullptr;
            const auto at = std::upper_bound(FRuns.begin(), FRuns.end(), base,
                                             [](char* b, const Run& r) { return b < r.base; });
            run = &*FRuns.insert(at, Run{base, 0, 0});
            FCurrent = base;
        }
        char* block = run->base + run->used;
        run->used += bytes;
        ++run->live;
#ifdef KESTO_RUNS_ASAN
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
        return block;
    }

    // Frees a block of a run; false when `block` is none.
    bool Free(void* block, size_t bytes) {
        Run* run = Find(static_cast<char*>(block));
        if (!run) return false;
#ifdef KESTO_RUNS_ASAN
        ASAN_POISON_MEMORY_REGION(block, bytes);
#else
        (void)bytes;
#endif
        if (--run->live > 0) return true;
        if (run->base == FCurrent) {
            run->used = 0;
            return true;
        }
        char* base = run->base;
        FRuns.erase(FRuns.begin() + (run - FRuns.data()));
        if (FKept.size() < kKeptRuns)
            FKept.push_back(base);
        else
            Unmap(base);
        return true;
    }

private:
    struct Run {
        char* base;
        size_t used;
        size_t live;
    };

    // The run holding `p`, or nullptr.
    Run* Find(const char* p) {
        if (!p) return nullptr;
        auto it = std::upper_bound(FRuns.begin(), FRuns.end(), p,
                                   [](const char* q, const Run& r) { return q < r.base; });
        if (it == FRuns.begin()) return nullptr;
        --it;
        return p < it->base + kRunBytes ? &*it : nullptr;
    }

    static char* Map() {
#ifdef KESTO_RUNS_ASAN
        // Heap memory, so that the leak checker reads the positions'
        // owners through it; poisoned until carved.
        char* p = static_cast<char*>(std::aligned_alloc(kRunBytes, kRunBytes));
        if (p) ASAN_POISON_MEMORY_REGION(p, kRunBytes);
        return p;
#else
        // Twice the size, then the unaligned ends cut off.
        void* raw = mmap(nullptr, 2 * kRunBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        char* r = static_cast<char*>(raw);
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(r) + kRunBytes - 1) &
                                                ~(kRunBytes - 1));
        if (aligned > r) munmap(r, size_t(aligned - r));
        if (char* tail = aligned + kRunBytes; tail < r + 2 * kRunBytes)
            munmap(tail, size_t(r + 2 * kRunBytes - tail));
        // Small pages: see MapChunk in block_pool.cpp.
        return aligned;
#endif
    }

    static void Unmap(char* p) {
#ifdef KESTO_RUNS_ASAN
        ASAN_UNPOISON_MEMORY_REGION(p, kRunBytes);
        std::free(p);
#else
        munmap(p, kRunBytes);
#endif
    }

    std::vector<Run> FRuns; // by address
    std::vector<char*> FKept;
    char* FCurrent = nullptr;
};

PositionRuns& Runs() {
    // Never destroyed: positions of documents kept in statics are freed
    // after static destruction has begun.
    static PositionRuns* runs = new PositionRuns;
    return *runs;
}

void* AllocateLiveBlock(size_t bytes) {
    if (void* block = Runs().Allocate(bytes)) return block;
    return AllocateArrayBlock(bytes);
}

void FreeLiveBlock(void* block, size_t bytes) {
    if (!Runs().Free(block, bytes)) FreeArrayBlock(block, bytes);
}

// The bytes of the header a packed block of `n` records in `bytes` code
// bytes takes.
size_t HeadBytes(size_t n, size_t bytes) {
    if (n <= UINT8_MAX && bytes <= UINT8_MAX) return sizeof(PackedTiny);
    if (n <= UINT16_MAX && bytes <= UINT16_MAX) return sizeof(PackedShort);
    return sizeof(Packed);
}

Live* NewLive(size_t cap, TWPCharPosArray* owner) {
    if (cap > UINT32_MAX) throw std::bad_alloc();
    auto* h = static_cast<Live*>(AllocateLiveBlock(LiveBytes(cap)));
    if (!h) throw std::bad_alloc();
    h->size = 0;
    h->cap = uint32_t(cap);
    h->owner = owner;
    gLive.Link(h, LiveBytes(h->cap));
    return h;
}

void FreeLive(Live* h) {
    gLive.Unlink(h, LiveBytes(h->cap));
    FreeLiveBlock(h, LiveBytes(h->cap));
}

void Put16(uint8_t*& out, uint16_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out += 2;
}

uint16_t Get16(const uint8_t*& in) {
    const uint16_t v = uint16_t(in[0] | (in[1] << 8));
    in += 2;
    return v;
}

constexpr uint8_t kByteForm = 0;
constexpr uint8_t kWidthForm = 1;
constexpr uint8_t kByteWidthForm = 2;
constexpr uint8_t kSharedForm = 3;
constexpr uint8_t kEscape = 15;
constexpr size_t kMaxWidths = 15;
constexpr size_t kMaxSharedTables = 255;

struct SharedTable {
    uint16_t Height = 0, BASE = 0;
    uint8_t count = 0;
    uint16_t widths[kMaxWidths] = {};

    // Index of width `w`, kEscape when the table has none.
    uint8_t Find(uint16_t w) const {
        for (uint8_t i = 0; i < count; ++i)
            if (widths[i] == w) return i;
        return kEscape;
    }
};

std::vector<SharedTable>& SharedTables() {
    // Never destroyed, as the runs: packed arrays of documents kept in
    // statics are read until the end.
    static auto* tables = [] {
        auto* t = new std::vector<SharedTable>;
        t->reserve(kMaxSharedTables);
        return t;
    }();
    return *tables;
}

bool Follows(const TWPCharPos& e, const TWPCharPos& prev) {
    return e.Height == prev.Height && e.BASE == prev.BASE && e.xoff == prev.Width;
}

// One record in the byte code, at most nine bytes.
uint8_t* PutRecord(const TWPCharPos& e, const TWPCharPos& prev, uint8_t* out) {
    const bool h = e.Height != prev.Height, b = e.BASE != prev.BASE, x = e.xoff != prev.Width;
    if (!h && !b && !x && e.Width < 0x80) {
        *out++ = uint8_t(e.Width);
        return out;
    }
    const bool wide = e.Width > 0xFF;
    *out++ = uint8_t(0x80 | (h ? 1 : 0) | (b ? 2 : 0) | (x ? 4 : 0) | (wide ? 8 : 0));
    if (h) Put16(out, e.Height);
    if (b) Put16(out, e.BASE);
    if (x) Put16(out, e.xoff);
    if (wide)
        Put16(out, e.Width);
    else
        *out++ = uint8_t(e.Width);
    return out;
}

TWPCharPos GetRecord(const uint8_t*& in, const TWPCharPos& prev) {
    const uint8_t c = *in++;
    TWPCharPos e = prev;
    e.xoff = prev.Width;
    if (c < 0x80) {
        e.Width = c;
    } else {
        if (c & 1) e.Height = Get16(in);
        if (c & 2) e.BASE = Get16(in);
        if (c & 4) e.xoff = Get16(in);
        e.Width = (c & 8) ? Get16(in) : *in++;
    }
    return e;
}

// The byte code: at most 1 + 9 n bytes.
size_t EncodeBytes(const TWPCharPos* r, size_t n, uint8_t* out) {
    uint8_t* const start = out;
    *out++ = kByteForm;
    TWPCharPos prev{};
    for (size_t i = 0; i < n; ++i) {
        out = PutRecord(r[i], prev, out);
        prev = r[i];
    }
    return size_t(out - start);
}

// The widths of the records that follow (the first one compared with
// `start`), the most frequent first, at most kMaxWidths of them; their
// number is returned. A text of many widths is coded well enough by its
// most frequent ones.
size_t FrequentWidths(const TWPCharPos* r, size_t n, const TWPCharPos& start,
                      uint16_t (&table)[kMaxWidths]) {
    constexpr size_t kCounted = 64;
    uint16_t widths[kCounted];
    uint32_t counts[kCounted];
    size_t distinct = 0;
    TWPCharPos prev = start;
    for (size_t i = 0; i < n; ++i) {
        if (Follows(r[i], prev)) {
            size_t w = 0;
            while (w < distinct && widths[w] != r[i].Width)
                ++w;
            if (w < distinct) {
                ++counts[w];
            } else if (distinct < kCounted) {
                widths[distinct] = r[i].Width;
                counts[distinct++] = 1;
            }
        }
        prev = r[i];
    }
    if (distinct == 0) return 0;
    // The most frequent first (a stable order: the same records always
    // give the same code).
    size_t order[kCounted];
    for (size_t w = 0; w < distinct; ++w)
        order[w] = w;
    std::stable_sort(order, order + distinct,
                     [&](size_t a, size_t b) { return counts[a] > counts[b]; });
    const size_t k = std::min(distinct, kMaxWidths);
    for (size_t w = 0; w < k; ++w)
        table[w] = widths[order[w]];
    return k;
}

// The half bytes of the records, each the index its width has in `table`
// (kEscape when it has none), and after them the escaped records in the
// byte code; returns the end of the code.
uint8_t* PutHalves(const TWPCharPos* r, size_t n, const TWPCharPos& start, const uint16_t* table,
                   size_t k, uint8_t* out) {
    uint8_t* const halves = out;
    uint8_t* escapes = halves + (n + 1) / 2;
    std::memset(halves, 0, (n + 1) / 2);
    TWPCharPos prev = start;
    for (size_t i = 0; i < n; ++i) {
        const TWPCharPos& e = r[i];
        size_t w = k;
        if (Follows(e, prev)) {
            w = 0;
            while (w < k && table[w] != e.Width)
                ++w;
        }
        uint8_t half = kEscape;
        if (w < k)
            half = uint8_t(w);
        else
            escapes = PutRecord(e, prev, escapes);
        halves[i / 2] |= uint8_t(half << ((i & 1) * 4));
        prev = e;
    }
    return escapes;
}

// The width table, or 0 when no record that follows is there to use one:
// at most 2 + 2 kMaxWidths + (n + 1) / 2 + 9 n bytes.
size_t EncodeWidths(const TWPCharPos* r, size_t n, uint8_t* out) {
    uint16_t table[kMaxWidths];
    const size_t k = FrequentWidths(r, n, TWPCharPos{}, table);
    if (k == 0) return 0;
    bool small = true;
    for (size_t w = 0; w < k; ++w)
        small = small && table[w] <= 0xFF;
    uint8_t* const start = out;
    *out++ = small ? kByteWidthForm : kWidthForm;
    *out++ = uint8_t(k);
    for (size_t w = 0; w < k; ++w) {
        if (small)
            *out++ = uint8_t(table[w]);
        else
            Put16(out, table[w]);
    }
    return size_t(PutHalves(r, n, TWPCharPos{}, table, k, out) - start);
}

// The shared table for widths `want` (the most frequent first) under a
// first record of height `height` and base line `base`: the first of that
// height and base line that holds them all or has room for the missing
// ones (which it then gains), else a new one while there is room for it,
// else the one that holds the most of them. nullptr when none holds any.
const SharedTable* SharedTableFor(uint16_t height, uint16_t base, const uint16_t* want, size_t k) {
    std::vector<SharedTable>& tables = SharedTables();
    for (SharedTable& t : tables) {
        if (t.Height != height || t.BASE != base) continue;
        size_t missing = 0;
        for (size_t i = 0; i < k; ++i)
            missing += t.Find(want[i]) == kEscape ? 1 : 0;
        if (t.count + missing > kMaxWidths) continue;
        for (size_t i = 0; i < k; ++i)
            if (t.Find(want[i]) == kEscape) t.widths[t.count++] = want[i];
        return &t;
    }
    if (tables.size() < kMaxSharedTables) {
        SharedTable& t = tables.emplace_back();
        t.Height = height;
        t.BASE = base;
        t.count = uint8_t(k);
        std::copy(want, want + k, t.widths);
        return &t;
    }
    const SharedTable* best = nullptr;
    size_t bestHeld = 0;
    for (const SharedTable& t : tables) {
        if (t.Height != height || t.BASE != base) continue;
        size_t held = 0;
        for (size_t i = 0; i < k; ++i)
            held += t.Find(want[i]) == kEscape ? 0 : 1;
        if (held > bestHeld) {
            best = &t;
            bestHeld = held;
        }
    }
    return best;
}

// The record the first one is compared with under a shared table.
TWPCharPos SharedStart(const SharedTable& table) {
    TWPCharPos start{};
    start.Height = table.Height;
    start.BASE = table.BASE;
    return start;
}

// The shared table's code, or 0 when no table serves: at most
// 2 + (n + 1) / 2 + 9 n bytes. `holdsAll` tells whether the table holds
// every width of the records that follow: a width table of their own then
// cannot code them shorter.
size_t EncodeShared(const TWPCharPos* r, size_t n, uint8_t* out, bool& holdsAll) {
    holdsAll = false;
    TWPCharPos start{};
    start.Height = r[0].Height;
    start.BASE = r[0].BASE;
    uint16_t want[kMaxWidths];
    const size_t k = FrequentWidths(r, n, start, want);
    if (k == 0) return 0;
    const SharedTable* table = SharedTableFor(start.Height, start.BASE, want, k);
    if (!table) return 0;
    holdsAll = k < kMaxWidths;
    for (size_t i = 0; i < k && holdsAll; ++i)
        holdsAll = table->Find(want[i]) != kEscape;
    uint8_t* const begin = out;
    *out++ = kSharedForm;
    *out++ = uint8_t(table - SharedTables().data());
    return size_t(PutHalves(r, n, start, table->widths, table->count, out) - begin);
}

// The shared prefix codes: the first 124 named by the form byte, further
// ones (a long session of many documents and fonts) with a byte after it,
// up to a number that bounds their memory (about 2 KiB each).
constexpr uint8_t kPrefixForm = 4;
constexpr uint8_t kPrefixFormFar = 128;
constexpr size_t kNearPrefixCodes = kPrefixFormFar - kPrefixForm;
constexpr size_t kMaxPrefixCodes = 4096;
static_assert(kMaxPrefixCodes <= kNearPrefixCodes + ((256 - kPrefixFormFar) << 8));
constexpr size_t kCodeWidths = 28;
constexpr int kMaxCodeBits = 10;
// The symbols: these three, then the widths.
constexpr uint8_t kSymEscape = 0, kSymZero = 1, kSymLineStart = 2, kSymWidths = 3;
constexpr size_t kSymbols = kSymWidths + kCodeWidths;
constexpr uint8_t kNoSymbol = 0xFF;

struct PrefixCode {
    uint16_t Height = 0, BASE = 0;
    uint8_t widthCount = 0;
    uint16_t widths[kCodeWidths] = {};
    // Per symbol its bits (the first one lowest) and their number.
    uint16_t bits[kSymbols] = {};
    uint8_t lengths[kSymbols] = {};
    // By the next kMaxCodeBits bits of the code: the symbol << 4 | its length.
    uint16_t lookup[1u << kMaxCodeBits] = {};

    // By the low bits of a width, the symbol of the most frequent width
    // of the code with those bits (kNoSymbol for none).
    static constexpr size_t kHashed = 64;
    uint8_t hashed[kHashed] = {};

    // The symbol of width `w`, kNoSymbol when the code has none.
    uint8_t Find(uint16_t w) const {
        const uint8_t s = hashed[w % kHashed];
        if (s != kNoSymbol && widths[s - kSymWidths] == w) return s;
        for (uint8_t i = 0; i < widthCount; ++i)
            if (widths[i] == w) return uint8_t(kSymWidths + i);
        return kNoSymbol;
    }
};

// The arrays of one height and base line packed so far: how often each
// width followed (the most frequent of them make the next code), and the
// code they are coded with now.
struct CodeFamily {
    uint16_t Height = 0, BASE = 0;
    uint32_t arrays = 0, nextCode = 1;
    int code = -1;
    uint64_t special[kSymWidths] = {};
    std::vector<std::pair<uint16_t, uint64_t>> widths;
    // Where each width symbol of the present code counts in `widths`.
    uint16_t slot[kCodeWidths] = {};

    void CountWidth(uint16_t w, uint64_t times) {
        for (auto& [width, count] : widths)
            if (width == w) {
                count += times;
                return;
            }
        // A text of hundreds of widths is coded by its most frequent ones.
        if (widths.size() < 256) widths.emplace_back(w, times);
    }
};

struct PrefixCodes {
    // Never freed, as the tables above; by number.
    std::vector<PrefixCode*> codes;
    std::vector<CodeFamily> families;
    CodeFamily* last = nullptr;

    CodeFamily& Family(uint16_t height, uint16_t base) {
        if (last && last->Height == height && last->BASE == base) return *last;
        for (CodeFamily& f : families)
            if (f.Height == height && f.BASE == base) return *(last = &f);
        families.emplace_back();
        families.back().Height = height;
        families.back().BASE = base;
        return *(last = &families.back());
    }
};

PrefixCodes& Codes() {
    static auto* codes = new PrefixCodes;
    return *codes;
}

// Code lengths of at most kMaxCodeBits for the symbols of these counts (all
// above 0): Huffman's, the counts flattened until the longest fits.
void CodeLengths(std::vector<uint64_t> counts, uint8_t* lengths) {
    const size_t k = counts.size();
    for (;;) {
        // Nodes: the k leaves, then the merged ones; the parent of each.
        std::vector<uint64_t> weight(counts);
        std::vector<int> parent(2 * k, -1);
        std::vector<bool> merged(2 * k, false);
        for (size_t made = 0; made + 1 < k; ++made) {
            int a = -1, b = -1;
            for (size_t i = 0; i < weight.size(); ++i) {
                if (merged[i]) continue;
                if (a < 0 || weight[i] < weight[size_t(a)]) {
                    b = a;
                    a = int(i);
                } else if (b < 0 || weight[i] < weight[size_t(b)]) {
                    b = int(i);
                }
            }
            merged[size_t(a)] = merged[size_t(b)] = true;
            parent[size_t(a)] = parent[size_t(b)] = int(weight.size());
            weight.push_back(weight[size_t(a)] + weight[size_t(b)]);
        }
        int longest = 0;
        for (size_t i = 0; i < k; ++i) {
            int depth = 0;
            for (int p = parent[i]; p >= 0; p = parent[size_t(p)])
                ++depth;
            lengths[i] = uint8_t(depth);
            longest = std::max(longest, depth);
        }
        if (longest <= kMaxCodeBits) return;
        for (uint64_t& c : counts)
            c = c / 2 + 1;
    }
}

// A new code for the arrays of family `f` from its counts, its number
// returned; -1 when no more codes can be made.
int MakeCode(CodeFamily& f) {
    PrefixCodes& all = Codes();
    if (all.codes.size() >= kMaxPrefixCodes) return -1;
    auto* code = new PrefixCode;
    code->Height = f.Height;
    code->BASE = f.BASE;
    // The most frequent widths (a stable order: the same counts always make
    // the same code).
    std::vector<size_t> order(f.widths.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return f.widths[a].second > f.widths[b].second; });
    code->widthCount = uint8_t(std::min(order.size(), kCodeWidths));
    // Every symbol counts once more than seen, so that each has bits.
    std::vector<uint64_t> counts(kSymWidths + code->widthCount);
    for (size_t s = 0; s < kSymWidths; ++s)
        counts[s] = f.special[s] + 1;
    std::fill(std::begin(code->hashed), std::end(code->hashed), kNoSymbol);
    for (size_t w = 0; w < code->widthCount; ++w) {
        code->widths[w] = f.widths[order[w]].first;
        if (uint8_t& h = code->hashed[code->widths[w] % PrefixCode::kHashed]; h == kNoSymbol)
            h = uint8_t(kSymWidths + w);
        f.slot[w] = uint16_t(order[w]);
        counts[kSymWidths + w] = f.widths[order[w]].second + 1;
    }
    const size_t k = counts.size();
    CodeLengths(counts, code->lengths);
    // Canonical bits: by length, then by symbol, each code one more than
    // the one before; stored reversed, the first bit lowest.
    std::vector<size_t> bySize(k);
    for (size_t i = 0; i < k; ++i)
        bySize[i] = i;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](size_t a, size_t b) { return code->lengths[a] < code->lengths[b]; });
    uint32_t next = 0;
    int length = code->lengths[bySize[0]];
    for (size_t s : bySize) {
        next <<= code->lengths[s] - length;
        length = code->lengths[s];
        uint16_t reversed = 0;
        for (int b = 0; b < length; ++b)
            reversed = uint16_t(reversed | (((next >> b) & 1u) << (length - 1 - b)));
        code->bits[s] = reversed;
        for (uint32_t fill = reversed; fill < (1u << kMaxCodeBits); fill += 1u << length)
            code->lookup[fill] = uint16_t(s << 4 | unsigned(length));
        ++next;
    }
    all.codes.push_back(code);
    return int(all.codes.size() - 1);
}

// Bits written from the lowest up.
struct BitWriter {
    uint8_t* out;
    uint64_t held = 0;
    int count = 0;

    void Put(uint32_t bits, int n) {
        held |= uint64_t(bits) << count;
        count += n;
        while (count >= 8) {
            *out++ = uint8_t(held);
            held >>= 8;
            count -= 8;
        }
    }
    uint8_t* Finish() {
        if (count > 0) *out++ = uint8_t(held);
        return out;
    }
};

struct BitReader {
    const uint8_t* in;
    const uint8_t* end;
    uint64_t held = 0;
    int count = 0;

    // Takes whole bytes while they fit: eight at once away from the end.
    void Fill() {
        if (end - in >= 8) {
            uint64_t next;
            std::memcpy(&next, in, sizeof next);
            held |= next << count;
            in += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 56 && in < end) {
            held |= uint64_t(*in++) << count;
            count += 8;
        }
    }
    uint8_t Symbol(const PrefixCode& code) {
        if (count < kMaxCodeBits) Fill();
        const uint16_t e = code.lookup[held & ((1u << kMaxCodeBits) - 1)];
        const int n = e & 0xF;
        held >>= n;
        count -= n;
        return uint8_t(e >> 4);
    }
    uint8_t Byte() {
        if (count < 8) Fill();
        const uint8_t b = uint8_t(held);
        held >>= 8;
        count -= 8;
        return b;
    }
};

// Puts the symbol `s` of `code`.
void PutSymbol(BitWriter& w, const PrefixCode& code, uint8_t s) {
    w.Put(code.bits[s], code.lengths[s]);
}

// The record the first one is compared with under a prefix code.
TWPCharPos CodeStart(uint16_t height, uint16_t base) {
    TWPCharPos start{};
    start.Height = height;
    start.BASE = base;
    return start;
}

bool IsLineStart(const TWPCharPos& e, const TWPCharPos& prev) {
    return e.Height == prev.Height && e.BASE == prev.BASE && e.xoff == 0;
}

// Counts the records into the family, as the code to be made sees them.
void CountRecords(CodeFamily& f, const TWPCharPos* r, size_t n) {
    TWPCharPos prev = CodeStart(f.Height, f.BASE);
    for (size_t i = 0; i < n; ++i) {
        const TWPCharPos& e = r[i];
        if (Follows(e, prev)) {
            f.CountWidth(e.Width, 1);
        } else if (IsLineStart(e, prev)) {
            ++f.special[kSymLineStart];
            f.CountWidth(e.Width, 1);
        } else if (e == TWPCharPos{}) {
            ++f.special[kSymZero];
        } else {
            ++f.special[kSymEscape];
        }
        prev = e;
    }
}

// The prefix code of the records, or 0 when no code serves: at most
// 2 + 11 n + 1 bytes. The family's counts take in the records.
size_t EncodePrefix(const TWPCharPos* r, size_t n, uint8_t* out) {
    PrefixCodes& all = Codes();
    CodeFamily& f = all.Family(r[0].Height, r[0].BASE);
    ++f.arrays;
    // Each code is made from all records counted so far; between codes
    // the encoding counts the symbols it writes.
    const bool counted = f.arrays >= f.nextCode;
    if (counted) {
        CountRecords(f, r, n);
        const int made = MakeCode(f);
        if (made >= 0) f.code = made;
        f.nextCode = made >= 0 && f.arrays <= UINT32_MAX / 8 ? f.arrays * 8 : UINT32_MAX;
    }
    if (f.code < 0) return 0;
    const PrefixCode& code = *all.codes[size_t(f.code)];
    uint64_t seen[kSymbols] = {};
    const size_t number = size_t(f.code);
    BitWriter w{out + 1};
    if (number < kNearPrefixCodes) {
        out[0] = uint8_t(kPrefixForm + number);
    } else {
        const size_t far = number - kNearPrefixCodes;
        out[0] = uint8_t(kPrefixFormFar + (far >> 8));
        out[1] = uint8_t(far);
        w.out = out + 2;
    }
    TWPCharPos prev = CodeStart(code.Height, code.BASE);
    for (size_t i = 0; i < n; ++i) {
        const TWPCharPos& e = r[i];
        // A width the code lacks is escaped but counts as the width it is
        // (the next code may have it), as the line start it may be.
        uint8_t s = kNoSymbol;
        bool counts = true;
        if (Follows(e, prev)) {
            s = code.Find(e.Width);
            if (s == kNoSymbol && !counted) f.CountWidth(e.Width, 1);
            counts = s != kNoSymbol;
        } else if (IsLineStart(e, prev)) {
            if (const uint8_t ws = code.Find(e.Width); ws != kNoSymbol) {
                PutSymbol(w, code, kSymLineStart);
                s = ws;
            } else if (!counted) {
                f.CountWidth(e.Width, 1);
                counts = false;
            }
            ++seen[kSymLineStart];
        } else if (e == TWPCharPos{}) {
            s = kSymZero;
        }
        if (s == kNoSymbol) {
            PutSymbol(w, code, kSymEscape);
            seen[kSymEscape] += counts ? 1 : 0;
            uint8_t bytes[9];
            const uint8_t* end = PutRecord(e, prev, bytes);
            for (const uint8_t* b = bytes; b < end; ++b)
                w.Put(*b, 8);
        } else {
            PutSymbol(w, code, s);
            ++seen[s];
        }
        prev = e;
    }
    if (!counted) {
        for (size_t s = 0; s < kSymWidths; ++s)
            f.special[s] += seen[s];
        for (size_t s = 0; s < code.widthCount; ++s)
            f.widths[f.slot[s]].second += seen[kSymWidths + s];
    }
    return size_t(w.Finish() - out);
}

void DecodePrefix(const PrefixCode& code, const uint8_t* in, const uint8_t* end, TWPCharPos* r,
                  size_t n) {
    BitReader bits{in, end};
    TWPCharPos prev = CodeStart(code.Height, code.BASE);
    for (size_t i = 0; i < n; ++i) {
        uint8_t s = bits.Symbol(code);
        TWPCharPos e = prev;
        e.xoff = prev.Width;
        if (s == kSymLineStart) {
            e.xoff = 0;
            s = bits.Symbol(code);
        }
        if (s >= kSymWidths) {
            e.Width = code.widths[s - kSymWidths];
        } else if (s == kSymZero) {
            e = TWPCharPos{};
        } else {
            // The flag byte tells how many bytes follow it.
            uint8_t bytes[9];
            bytes[0] = bits.Byte();
            size_t more = 0;
            if (bytes[0] >= 0x80)
                more =
                    size_t(std::popcount(unsigned(bytes[0] & 7u))) * 2 + ((bytes[0] & 8) ? 2 : 1);
            for (size_t b = 1; b <= more; ++b)
                bytes[b] = bits.Byte();
            const uint8_t* at = bytes;
            e = GetRecord(at, prev);
        }
        prev = r[i] = e;
    }
}

void Decode(const uint8_t* in, size_t bytes, TWPCharPos* r, size_t n) {
    TWPCharPos prev{};
    const uint8_t* const end = in + bytes;
    const uint8_t form = *in++;
    if (form >= kPrefixForm) {
        size_t number = size_t(form - kPrefixForm);
        if (form >= kPrefixFormFar)
            number = kNearPrefixCodes + (size_t(form - kPrefixFormFar) << 8 | *in++);
        DecodePrefix(*Codes().codes[number], in, end, r, n);
        return;
    }
    if (form == kByteForm) {
        for (size_t i = 0; i < n; ++i)
            prev = r[i] = GetRecord(in, prev);
        return;
    }
    uint16_t own[kMaxWidths];
    const uint16_t* table = own;
    if (form == kSharedForm) {
        const SharedTable& shared = SharedTables()[*in++];
        table = shared.widths;
        prev = SharedStart(shared);
    } else {
        const size_t k = *in++;
        for (size_t w = 0; w < k; ++w)
            own[w] = form == kByteWidthForm ? *in++ : Get16(in);
    }
    const uint8_t* halves = in;
    const uint8_t* escapes = halves + (n + 1) / 2;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t half = uint8_t((halves[i / 2] >> ((i & 1) * 4)) & 0xF);
        if (half == kEscape) {
            prev = r[i] = GetRecord(escapes, prev);
        } else {
            TWPCharPos e = prev;
            e.xoff = prev.Width;
            e.Width = table[half];
            prev = r[i] = e;
        }
    }
}

} // namespace

size_t& WPCharPosLiveBudget() {
    static size_t budget = size_t(8) << 20;
    return budget;
}

size_t WPCharPosLiveBytes() {
    return gLive.Bytes();
}

size_t WPCharPosPackedCount() {
    return gPackedCount;
}

void WPCharPosSafePoint() {
    if (gWorkDepth > 1) return;
    gLive.PackDownTo(WPCharPosLiveBudget(), [](Live* oldest) { oldest->owner->Pack(); });
}

int WPCharPosWorkDepth() {
    return gWorkDepth;
}

TWPCharPosWork::TWPCharPosWork() {
    ++gWorkDepth;
}

TWPCharPosWork::~TWPCharPosWork() {
    --gWorkDepth;
}

void TWPCharPosArray::Pack() {
    if (!FBits || IsPacked()) return;
    Live* h = LiveHead();
    const size_t n = h->size;
    if (n == 0) {
        FreeLive(h);
        FBits = 0;
        return;
    }
    // The codes side by side, the shortest kept. A code that cannot be
    // shorter than one at hand is not made: a width table of the array's
    // own when the shared one holds all its widths (it codes each record
    // alike and adds its table), the byte code when one at hand takes at
    // most a byte a record (the least the byte code takes).
    // A prefix code shorter than the half bytes of the records is shorter
    // than any table's code and the byte code.
    const size_t room = 4 + 2 * kMaxWidths + (n + 1) / 2 + 11 * n;
    static std::vector<uint8_t> scratch;
    if (scratch.size() < 4 * room) scratch.resize(4 * room);
    const TWPCharPos* r = Records(h);
    size_t codes[4] = {0, 0, 0, 0};
    size_t best = 0;
    codes[3] = EncodePrefix(r, n, scratch.data() + 3 * room);
    if (codes[3] > 0) best = 3;
    if (best == 0 || codes[3] > 1 + (n + 1) / 2) {
        bool sharedHoldsAll = false;
        codes[2] = EncodeShared(r, n, scratch.data() + 2 * room, sharedHoldsAll);
        if (!sharedHoldsAll) codes[1] = EncodeWidths(r, n, scratch.data() + room);
        for (size_t c = 1; c < std::size(codes); ++c)
            if (codes[c] > 0 && (best == 0 || codes[c] < codes[best])) best = c;
        if (best == 0 || codes[best] > 1 + n) {
            codes[0] = EncodeBytes(r, n, scratch.data());
            if (best == 0 || codes[0] <= codes[best]) best = 0;
        }
    }
    const size_t bytes = codes[best];
    // A tiny header leaves at least two code bytes in the block, so that
    // size() reads its four bytes within it.
    assert(bytes >= 2);
    const size_t head = HeadBytes(n, bytes);
    void* p = AllocateArrayBlock(head + bytes);
    if (!p) return;
    assert((reinterpret_cast<uintptr_t>(p) & kTagBits) == 0);
    uintptr_t tag = kPackedBit;
    if (head == sizeof(PackedTiny)) {
        *static_cast<PackedTiny*>(p) = PackedTiny{uint8_t(n), uint8_t(bytes)};
        tag |= kTinyHeadBit;
    } else if (head == sizeof(PackedShort)) {
        *static_cast<PackedShort*>(p) = PackedShort{uint16_t(n), uint16_t(bytes)};
        tag |= kShortHeadBit;
    } else {
        *static_cast<Packed*>(p) = Packed{uint32_t(n), uint32_t(bytes)};
    }
    std::memcpy(static_cast<char*>(p) + head, scratch.data() + best * room, bytes);
    FreeLive(h);
    FBits = reinterpret_cast<uintptr_t>(p) | tag;
    ++gPackedCount;
    // A scratch block of a long paragraph is not kept for ever.
    if (scratch.size() > (size_t(1) << 21)) std::vector<uint8_t>().swap(scratch);
}

size_t TWPCharPosArray::HeapBytes() const {
    if (!FBits) return 0;
    return IsPacked() ? PackedBlockBytes() : LiveBytes(LiveHead()->cap);
}

void TWPCharPosArray::PackFirst() {
    if (!FBits || IsPacked() || LiveHead() == gLive.Oldest()) return;
    gLive.MoveTo(LiveHead(), TWPLiveBlockList<Live>::End::Oldest);
}

void TWPCharPosArray::Unpack() const {
    const size_t n = PackedSize();
    Live* h = NewLive(n, const_cast<TWPCharPosArray*>(this));
    Decode(PackedCode(), PackedCodeBytes(), Records(h), n);
    h->size = uint32_t(n);
    FreeArrayBlock(PackedBlock(), PackedBlockBytes());
    --gPackedCount;
    FBits = reinterpret_cast<uintptr_t>(h);
}

void TWPCharPosArray::Release() noexcept {
    if (!FBits) return;
    if (IsPacked()) {
        FreeArrayBlock(PackedBlock(), PackedBlockBytes());
        --gPackedCount;
    } else {
        FreeLive(LiveHead());
    }
    FBits = 0;
}

void TWPCharPosArray::CopyFrom(const TWPCharPosArray& other) {
    if (!other.FBits) return;
    if (other.IsPacked()) {
        const size_t bytes = other.PackedBlockBytes();
        void* p = AllocateArrayBlock(bytes);
        if (!p) throw std::bad_alloc();
        std::memcpy(p, other.PackedBlock(), bytes);
        FBits = reinterpret_cast<uintptr_t>(p) | (other.FBits & kTagBits);
        ++gPackedCount;
        return;
    }
    const Live* from = other.LiveHead();
    Live* h = NewLive(from->size, this);
    std::memcpy(Records(h), Records(const_cast<Live*>(from)), from->size * sizeof(TWPCharPos));
    h->size = from->size;
    FBits = reinterpret_cast<uintptr_t>(h);
}

void TWPCharPosArray::Take(TWPCharPosArray& other) noexcept {
    FBits = std::exchange(other.FBits, 0);
    if (FBits && !IsPacked()) LiveHead()->owner = this;
}

void TWPCharPosArray::Reallocate(size_t cap) {
    Live* old = FBits ? LiveHead() : nullptr;
    const uint32_t n = old ? old->size : 0;
    Live* h = NewLive(std::max<size_t>(cap, n), this);
    if (old) {
        std::memcpy(Records(h), Records(old), n * sizeof(TWPCharPos));
        FreeLive(old);
    }
    h->size = n;
    FBits = reinterpret_cast<uintptr_t>(h);
}

void TWPCharPosArray::reserve(size_t n) {
    if (IsPacked()) Unpack();
    if (n > capacity()) Reallocate(n);
}

void TWPCharPosArray::shrink_to_fit() {
    if (!FBits || IsPacked()) return;
    Live* h = LiveHead();
    if (h->size == h->cap) return;
    if (h->size == 0) {
        Release();
    } else if (SameArrayBlockClass(LiveBytes(h->size), LiveBytes(h->cap))) {
        // The block already is the smallest that fits.
        gLive.Shrunk(LiveBytes(h->cap) - LiveBytes(h->size));
        h->cap = h->size;
    } else {
        Reallocate(h->size);
    }
}

void TWPCharPosArray::clear() {
    if (IsPacked())
        Release();
    else if (FBits)
        LiveHead()->size = 0;
}

void TWPCharPosArray::resize(size_t n, const T& value) {
    if (IsPacked()) Unpack();
    const size_t old = size();
    if (n <= old) {
        if (FBits) LiveHead()->size = uint32_t(n);
        return;
    }
    if (n > capacity()) Reallocate(compact_array_detail::Grown(capacity(), n));
    T* r = Records(LiveHead());
    std::fill(r + old, r + n, value);
    LiveHead()->size = uint32_t(n);
}

void TWPCharPosArray::push_back(const T& value) {
    const T v = value;
    if (IsPacked()) Unpack();
    const size_t n = size();
    if (n == capacity()) Reallocate(compact_array_detail::Grown(n, n + 1));
    Records(LiveHead())[n] = v;
    LiveHead()->size = uint32_t(n + 1);
}

} // namespace verbora
