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
// Packing writes the shortest of the codes.
#include "engine/model/char_pos_array.h"
#include "engine/model/compact_array.h"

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

static_assert(sizeof(Live) % 8 == 0, "records follow the header aligned");
static_assert(sizeof(TWPCharPos) == 8, "four 16-bit values");
// size() reads the count of every block form as the block's first four
// bytes, a short header's in their low half.
static_assert(offsetof(Live, size) == 0 && offsetof(Packed, size) == 0 &&
                  offsetof(PackedShort, size) == 0 && sizeof(Live::size) == 4 &&
                  sizeof(Packed::size) == 4 && sizeof(PackedShort::size) == 2,
              "the count leads every block");
static_assert(std::endian::native == std::endian::little, "the low half comes first");

// The live arrays, oldest first.
Live* gOldest = nullptr;
Live* gNewest = nullptr;
size_t gLiveBytes = 0;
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
size_t PackedBytes(size_t bytes, bool shortHead) {
    return (shortHead ? sizeof(PackedShort) : sizeof(Packed)) + bytes;
}

// Which end of the list an array joins: the newest (made or unpacked) or
// the oldest (first in line for packing).
enum class ListEnd { Newest, Oldest };

void Link(Live* h, ListEnd end = ListEnd::Newest) {
    const bool newest = end == ListEnd::Newest;
    Live*& edge = newest ? gNewest : gOldest;
    Live* Live::*inward = newest ? &Live::prev : &Live::next;
    Live* Live::*outward = newest ? &Live::next : &Live::prev;
    h->*inward = edge;
    h->*outward = nullptr;
    if (edge)
        edge->*outward = h;
    else
        (newest ? gOldest : gNewest) = h;
    edge = h;
    gLiveBytes += LiveBytes(h->cap);
}

void Unlink(Live* h) {
    if (h->prev)
        h->prev->next = h->next;
    else
        gOldest = h->next;
    if (h->next)
        h->next->prev = h->prev;
    else
        gNewest = h->prev;
    gLiveBytes -= LiveBytes(h->cap);
}

Live* NewLive(size_t cap, TWPCharPosArray* owner) {
    if (cap > UINT32_MAX) throw std::bad_alloc();
    auto* h = static_cast<Live*>(AllocateLiveBlock(LiveBytes(cap)));
    if (!h) throw std::bad_alloc();
    h->size = 0;
    h->cap = uint32_t(cap);
    h->owner = owner;
    Link(h);
    return h;
}

void FreeLive(Live* h) {
    Unlink(h);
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

void Decode(const uint8_t* in, TWPCharPos* r, size_t n) {
    TWPCharPos prev{};
    const uint8_t form = *in++;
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
    return gLiveBytes;
}

size_t WPCharPosPackedCount() {
    return gPackedCount;
}

void WPCharPosSafePoint() {
    if (gWorkDepth > 1) return;
    const size_t budget = WPCharPosLiveBudget();
    while (gLiveBytes > budget && gOldest && gOldest != gNewest) {
        Live* oldest = gOldest;
        oldest->owner->Pack();
        // Out of memory for the code: the array stays as it is.
        if (gOldest == oldest) break;
    }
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
    const size_t room = 2 + 2 * kMaxWidths + (n + 1) / 2 + 9 * n;
    static std::vector<uint8_t> scratch;
    if (scratch.size() < 3 * room) scratch.resize(3 * room);
    bool sharedHoldsAll = false;
    size_t codes[3] = {0, 0, 0};
    codes[2] = EncodeShared(Records(h), n, scratch.data() + 2 * room, sharedHoldsAll);
    if (!sharedHoldsAll) codes[1] = EncodeWidths(Records(h), n, scratch.data() + room);
    size_t best = 0;
    for (size_t c = 1; c < std::size(codes); ++c)
        if (codes[c] > 0 && (best == 0 || codes[c] < codes[best])) best = c;
    if (best == 0 || codes[best] > 1 + n) {
        codes[0] = EncodeBytes(Records(h), n, scratch.data());
        if (best == 0 || codes[0] <= codes[best]) best = 0;
    }
    const size_t bytes = codes[best];
    const bool shortHead = n <= UINT16_MAX && bytes <= UINT16_MAX;
    void* p = AllocateArrayBlock(PackedBytes(bytes, shortHead));
    if (!p) return;
    assert((reinterpret_cast<uintptr_t>(p) & 7u) == 0);
    if (shortHead)
        *static_cast<PackedShort*>(p) = PackedShort{uint16_t(n), uint16_t(bytes)};
    else
        *static_cast<Packed*>(p) = Packed{uint32_t(n), uint32_t(bytes)};
    std::memcpy(static_cast<char*>(p) + PackedBytes(0, shortHead), scratch.data() + best * room,
                bytes);
    FreeLive(h);
    FBits = reinterpret_cast<uintptr_t>(p) | kPackedBit | (shortHead ? kShortHeadBit : 0);
    ++gPackedCount;
    // A scratch block of a long paragraph is not kept for ever.
    if (scratch.size() > (size_t(1) << 21)) std::vector<uint8_t>().swap(scratch);
}

size_t TWPCharPosArray::HeapBytes() const {
    if (!FBits) return 0;
    return IsPacked() ? PackedBlockBytes() : LiveBytes(LiveHead()->cap);
}

void TWPCharPosArray::PackFirst() {
    if (!FBits || IsPacked() || LiveHead() == gOldest) return;
    Unlink(LiveHead());
    Link(LiveHead(), ListEnd::Oldest);
}

void TWPCharPosArray::Unpack() const {
    const size_t n = PackedSize();
    Live* h = NewLive(n, const_cast<TWPCharPosArray*>(this));
    Decode(PackedCode(), Records(h), n);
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
        FBits = reinterpret_cast<uintptr_t>(p) | (other.FBits & (kPackedBit | kShortHeadBit));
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
        gLiveBytes -= LiveBytes(h->cap) - LiveBytes(h->size);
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
