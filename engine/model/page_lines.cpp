// The two forms of a page's line records and the list of live pages.
//
// A packed page holds the code of all `cap` records of its storage, each
// compared with the record before it (a default record, all fields zero,
// before the first). A record starts with a byte of flags:
//   bits 0-1  its paragraph: 0 the one before's; 1 the one before's address
//             plus the step the last paragraph written out took (the
//             paragraphs of a text lie one after another in memory); 2
//             written out; 3 a default record, and nothing else follows;
//   bit 2     LineNr written out, else the one before's + 1 in the same
//             paragraph and 0 in another;
//   bit 3     Y written out, else the one before's Y + h + extrah;
//   bits 4-6  w, h, tybase written out, else the one before's;
//   bit 7     a second byte of flags follows: bits 0-4 lineflags, x,
//             txoff, table_col, extrah written out, else the one before's;
//             bit 5 NextLineNr written out, else the index of the record
//             after this one if the one before linked to this one (the
//             lines of a page are chained one to the next), else 0.
// The values written out follow the flags in the order paragraph, LineNr,
// Y, w, h, tybase, lineflags, x, txoff, table_col, extrah, NextLineNr,
// each as its difference to the value it would otherwise take (lineflags
// as the bits that differ), in a variable-length code of 7 bits a byte,
// the lowest first, the sign of a difference in the lowest bit. A line of
// plain text in the paragraph after the line above it takes the byte of
// flags and its width.
#include "page_lines.h"

#include "engine/model/char_pos_array.h"
#include "engine/model/live_block_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace verbora {

namespace {

using page_lines_detail::Live;
using page_lines_detail::Packed;
using Rec = TWPVirtPageImageLineRef;

static_assert(sizeof(Live) % 8 == 0, "records follow the header aligned");
static_assert(std::is_trivially_copyable_v<Rec>, "records are copied as bytes");
static_assert(std::has_unique_object_representations_v<TWPLineParRef> &&
                  sizeof(Rec) == 6 + 2 + 4 + 5 * 4 + 4 * 2,
              "a record has no padding: its bytes are its fields");

// The first storage of a page, and the least it grows by.
constexpr int32_t kLineCapacityFirst = 8;

// The live pages, used longest ago first.
TWPLiveBlockList<Live> gLive;
size_t gPackedCount = 0;

size_t LiveBytes(uint32_t room) {
    return sizeof(Live) + size_t(room) * sizeof(Rec);
}

Rec* RecordsOf(Live* h) {
    return reinterpret_cast<Rec*>(reinterpret_cast<char*>(h) + sizeof(Live));
}

uint8_t* CodeOf(Packed* p) {
    return reinterpret_cast<uint8_t*>(p) + sizeof(Packed);
}

Live* NewLive(uint32_t cap, uint32_t room, TWPVirtPageLines* owner) {
    auto* h = static_cast<Live*>(std::malloc(LiveBytes(room)));
    if (!h) throw std::bad_alloc();
    h->cap = cap;
    h->room = room;
    h->owner = owner;
    gLive.Link(h, LiveBytes(room));
    return h;
}

void FreeLive(Live* h) {
    gLive.Unlink(h, LiveBytes(h->room));
    std::free(h);
}

// The code.
constexpr uint8_t kParSame = 0, kParStep = 1, kParOwn = 2, kDefault = 3;
constexpr uint8_t kOwnLineNr = 0x4, kOwnY = 0x8, kOwnW = 0x10, kOwnH = 0x20, kOwnBase = 0x40,
                  kMore = 0x80;
constexpr uint8_t kOwnFlags = 0x1, kOwnX = 0x2, kOwnTxoff = 0x4, kOwnCol = 0x8, kOwnExtra = 0x10,
                  kOwnNext = 0x20;
// The most bytes a record takes: two of flags, the paragraph's difference
// in ten, eleven further values in at most five each.
constexpr size_t kMaxRecordBytes = 2 + 10 + 11 * 5;

void PutVar(uint8_t*& out, uint64_t v) {
    while (v >= 0x80) {
        *out++ = uint8_t(v | 0x80);
        v >>= 7;
    }
    *out++ = uint8_t(v);
}

uint64_t GetVar(const uint8_t*& in) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *in++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

void PutDiff(uint8_t*& out, int64_t d) {
    PutVar(out, (uint64_t(d) << 1) ^ uint64_t(d >> 63));
}

int64_t GetDiff(const uint8_t*& in) {
    const uint64_t v = GetVar(in);
    return int64_t(v >> 1) ^ -int64_t(v & 1);
}

int64_t Address(const Rec& r) {
    return int64_t(reinterpret_cast<intptr_t>(static_cast<TParagraph*>(r.Par)));
}

bool IsDefault(const Rec& r) {
    static const Rec none{};
    return std::memcmp(&r, &none, sizeof r) == 0;
}

// The record before, the step of the paragraphs and the index of the
// record coded now.
struct CodeState {
    Rec prev{};
    int64_t parStep = 0;
    int64_t index = 0;

    int64_t LineNrAfter(bool samePar) const { return samePar ? (prev.LineNr + 1) & 0xFFFF : 0; }
    int64_t YAfter() const { return int64_t(prev.Y) + prev.h + prev.extrah; }
    int64_t NextAfter() const { return prev.NextLineNr == index ? index + 1 : 0; }
    // The record is coded: the one before the next.
    void Done(const Rec& r) {
        prev = r;
        ++index;
    }
};

void Encode(const Rec& r, CodeState& s, uint8_t*& out) {
    if (IsDefault(r)) {
        *out++ = kDefault;
        s.Done(r);
        return;
    }
    const Rec& p = s.prev;
    const int64_t pa = Address(p), ra = Address(r);
    const bool samePar = ra == pa;
    const int64_t lineNr = s.LineNrAfter(samePar), y = s.YAfter(), next = s.NextAfter();
    uint8_t f0 = samePar ? kParSame : ra == pa + s.parStep ? kParStep : kParOwn;
    if (r.LineNr != lineNr) f0 |= kOwnLineNr;
    if (r.Y != y) f0 |= kOwnY;
    if (r.w != p.w) f0 |= kOwnW;
    if (r.h != p.h) f0 |= kOwnH;
    if (r.tybase != p.tybase) f0 |= kOwnBase;
    uint8_t f1 = 0;
    if (r.lineflags != p.lineflags) f1 |= kOwnFlags;
    if (r.x != p.x) f1 |= kOwnX;
    if (r.txoff != p.txoff) f1 |= kOwnTxoff;
    if (r.table_col != p.table_col) f1 |= kOwnCol;
    if (r.extrah != p.extrah) f1 |= kOwnExtra;
    if (r.NextLineNr != next) f1 |= kOwnNext;
    if (f1) f0 |= kMore;
    *out++ = f0;
    if (f1) *out++ = f1;
    if ((f0 & 3) == kParOwn) {
        PutDiff(out, ra - pa);
        s.parStep = ra - pa;
    }
    if (f0 & kOwnLineNr) PutDiff(out, r.LineNr - lineNr);
    if (f0 & kOwnY) PutDiff(out, r.Y - y);
    if (f0 & kOwnW) PutDiff(out, int64_t(r.w) - p.w);
    if (f0 & kOwnH) PutDiff(out, int64_t(r.h) - p.h);
    if (f0 & kOwnBase) PutDiff(out, int64_t(r.tybase) - p.tybase);
    if (f1 & kOwnFlags) PutVar(out, r.lineflags ^ p.lineflags);
    if (f1 & kOwnX) PutDiff(out, int64_t(r.x) - p.x);
    if (f1 & kOwnTxoff) PutDiff(out, int64_t(r.txoff) - p.txoff);
    if (f1 & kOwnCol) PutDiff(out, int64_t(r.table_col) - p.table_col);
    if (f1 & kOwnExtra) PutDiff(out, int64_t(r.extrah) - p.extrah);
    if (f1 & kOwnNext) PutDiff(out, r.NextLineNr - next);
    s.Done(r);
}

Rec Decode(CodeState& s, const uint8_t*& in) {
    const uint8_t f0 = *in++;
    if ((f0 & 3) == kDefault) {
        s.Done(Rec{});
        return Rec{};
    }
    const uint8_t f1 = (f0 & kMore) ? *in++ : 0;
    const Rec& p = s.prev;
    Rec r = p;
    const int64_t pa = Address(p);
    int64_t ra = pa;
    if ((f0 & 3) == kParStep) {
        ra = pa + s.parStep;
    } else if ((f0 & 3) == kParOwn) {
        s.parStep = GetDiff(in);
        ra = pa + s.parStep;
    }
    r.Par = reinterpret_cast<TParagraph*>(intptr_t(ra));
    const int64_t lineNr = s.LineNrAfter(ra == pa), y = s.YAfter(), next = s.NextAfter();
    r.LineNr = uint16_t((f0 & kOwnLineNr) ? lineNr + GetDiff(in) : lineNr);
    r.Y = int32_t((f0 & kOwnY) ? y + GetDiff(in) : y);
    if (f0 & kOwnW) r.w = int32_t(p.w + GetDiff(in));
    if (f0 & kOwnH) r.h = int32_t(p.h + GetDiff(in));
    if (f0 & kOwnBase) r.tybase = uint16_t(p.tybase + GetDiff(in));
    if (f1 & kOwnFlags) r.lineflags = uint32_t(p.lineflags ^ GetVar(in));
    if (f1 & kOwnX) r.x = int32_t(p.x + GetDiff(in));
    if (f1 & kOwnTxoff) r.txoff = int32_t(p.txoff + GetDiff(in));
    if (f1 & kOwnCol) r.table_col = uint16_t(p.table_col + GetDiff(in));
    if (f1 & kOwnExtra) r.extrah = uint16_t(p.extrah + GetDiff(in));
    r.NextLineNr = uint16_t((f1 & kOwnNext) ? next + GetDiff(in) : next);
    s.Done(r);
    return r;
}

} // namespace

size_t& WPPageLinesLiveBudget() {
    static size_t budget = size_t(2) << 20;
    return budget;
}

size_t WPPageLinesLiveBytes() {
    return gLive.Bytes();
}

size_t WPPageLinesPackedCount() {
    return gPackedCount;
}

void WPPageLinesSafePoint() {
    if (WPCharPosWorkDepth() > 1) return;
    gLive.PackDownTo(WPPageLinesLiveBudget(), [](Live* oldest) { oldest->owner->PackLines(); });
}

TWPVirtPageLines::TWPVirtPageLines(const TWPVirtPageLines& other) {
    CopyLinesFrom(other);
}

TWPVirtPageLines::TWPVirtPageLines(TWPVirtPageLines&& other) noexcept {
    TakeLines(other);
}

TWPVirtPageLines& TWPVirtPageLines::operator=(const TWPVirtPageLines& other) {
    if (this != &other) {
        ReleaseLines();
        CopyLinesFrom(other);
    }
    return *this;
}

TWPVirtPageLines& TWPVirtPageLines::operator=(TWPVirtPageLines&& other) noexcept {
    if (this != &other) {
        ReleaseLines();
        TakeLines(other);
    }
    return *this;
}

void TWPVirtPageLines::ReleaseLines() noexcept {
    if (LinesPacked()) {
        std::free(PackedHead());
        --gPackedCount;
    } else if (FBits) {
        FreeLive(LiveHead());
    }
    FBits = 0;
    iLineResCount = 0;
}

// A copy of a packed page stays packed; a live one gets storage of its
// records' count.
void TWPVirtPageLines::CopyLinesFrom(const TWPVirtPageLines& other) {
    if (other.LinesPacked()) {
        const Packed* from = other.PackedHead();
        const size_t bytes = sizeof(Packed) + from->bytes;
        void* block = std::malloc(bytes);
        if (!block) throw std::bad_alloc();
        std::memcpy(block, from, bytes);
        FBits = reinterpret_cast<uintptr_t>(block) | kPackedBit;
        ++gPackedCount;
    } else if (other.FBits) {
        const Live* from = other.LiveHead();
        Live* h = NewLive(from->cap, from->cap, this);
        std::memcpy(RecordsOf(h), RecordsOf(const_cast<Live*>(from)),
                    size_t(from->cap) * sizeof(Rec));
        FBits = reinterpret_cast<uintptr_t>(h);
    }
    iLineResCount = other.iLineResCount;
}

void TWPVirtPageLines::TakeLines(TWPVirtPageLines& other) noexcept {
    FBits = other.FBits;
    iLineResCount = other.iLineResCount;
    if (FBits && !LinesPacked()) LiveHead()->owner = this;
    other.FBits = 0;
    other.iLineResCount = 0;
}

TWPVirtPageImageLineRef* TWPVirtPageLines::Records() const {
    if (!FBits) return nullptr;
    if (LinesPacked()) {
        UnpackLines();
    } else if (Live* h = LiveHead(); h != gLive.Newest()) {
        // Used now: last in line for packing.
        gLive.MoveTo(h, TWPLiveBlockList<Live>::End::Newest);
    }
    return RecordsOf(LiveHead());
}

void TWPVirtPageLines::UnpackLines() const {
    Packed* p = PackedHead();
    Live* h = NewLive(p->cap, p->cap, const_cast<TWPVirtPageLines*>(this));
    Rec* r = RecordsOf(h);
    const uint8_t* in = CodeOf(p);
    CodeState s;
    for (uint32_t i = 0; i < p->cap; ++i)
        new (&r[i]) Rec(Decode(s, in));
    std::free(p);
    --gPackedCount;
    FBits = reinterpret_cast<uintptr_t>(h);
}

void TWPVirtPageLines::PackLines() {
    if (!FBits || LinesPacked()) return;
    Live* h = LiveHead();
    static std::vector<uint8_t> code;
    code.clear();
    CodeState s;
    const Rec* r = RecordsOf(h);
    uint32_t flags = 0;
    for (uint32_t i = 0; i < h->cap; ++i) {
        flags |= r[i].lineflags;
        uint8_t one[kMaxRecordBytes];
        uint8_t* out = one;
        Encode(r[i], s, out);
        code.insert(code.end(), one, out);
    }
    auto* p = static_cast<Packed*>(std::malloc(sizeof(Packed) + code.size()));
    if (p) {
        p->cap = h->cap;
        p->bytes = uint32_t(code.size());
        p->flags = flags;
        if (!code.empty()) std::memcpy(CodeOf(p), code.data(), code.size());
        FreeLive(h);
        FBits = reinterpret_cast<uintptr_t>(p) | kPackedBit;
        ++gPackedCount;
    }
    // The code of a page of thousands of lines is not kept for the next.
    if (code.capacity() > (size_t(1) << 20)) std::vector<uint8_t>().swap(code);
}

size_t TWPVirtPageLines::LineHeapBytes() const {
    if (!FBits) return 0;
    return LinesPacked() ? sizeof(Packed) + PackedHead()->bytes : LiveBytes(LiveHead()->room);
}

void TWPVirtPageLines::Reallocate(uint32_t cap, uint32_t room) {
    const Rec* from = Records();
    const uint32_t had = FBits ? LiveHead()->cap : 0;
    if (FBits && room == LiveHead()->room) {
        std::uninitialized_fill(RecordsOf(LiveHead()) + had, RecordsOf(LiveHead()) + cap, Rec{});
        LiveHead()->cap = cap;
        return;
    }
    Live* h = NewLive(cap, room, this);
    if (had) std::memcpy(RecordsOf(h), from, size_t(had) * sizeof(Rec));
    std::uninitialized_fill(RecordsOf(h) + had, RecordsOf(h) + cap, Rec{});
    if (FBits) FreeLive(LiveHead());
    FBits = reinterpret_cast<uintptr_t>(h);
}

// A page of text holds some fifty lines, and a long document has tens of
// thousands of pages: storage that grew in whole steps of LineCapacityStep
// left about half of each page's records unused. Growing by a quarter
// leaves at most a quarter, and the few copies a page makes on the way
// are small. The storage is reserved exactly; only a page of hundreds of
// lines, whose steps are cut to LineCapacityStep, doubles its block, so
// that its growth still costs linear time.
int32_t TWPVirtPageLines::AppendLine(const TWPVirtPageImageLineRef& lineData) {
    if (iLineResCount >= LineCapacity()) {
        const int32_t cap = LineCapacity();
        const int32_t step = std::clamp(cap / 4, kLineCapacityFirst, LineCapacityStep);
        const auto grown = uint32_t(cap + step);
        uint32_t room = grown;
        if (step >= LineCapacityStep) {
            const uint32_t had = FBits && !LinesPacked() ? LiveHead()->room : uint32_t(cap);
            room = grown <= had ? had : std::max(grown, 2 * had);
        }
        Reallocate(grown, room);
    }
    Records()[iLineResCount] = lineData;
    return iLineResCount++;
}

void TWPVirtPageLines::ReserveLines(int32_t n) {
    if (n <= LineCapacity()) return;
    const uint32_t had = FBits && !LinesPacked() ? LiveHead()->room : 0;
    Reallocate(uint32_t(n), std::max(uint32_t(n), had));
}

bool TWPVirtPageLines::GetLine(int32_t nr, TWPVirtPageImageLineRef& lineData) {
    if (iLineResCount > LineCapacity()) {
        iLineResCount = LineCapacity();
        return false;
    }
    const TWPVirtPageImageLineRef* line = LineAt(nr);
    if (!line) return false;
    lineData = *line;
    return true;
}

// The count is within the storage (a page without one counts 0), and the
// page read last, mostly in a loop over its lines, is live: its records are
// read at once.
const TWPVirtPageImageLineRef* TWPVirtPageLines::LineAt(int32_t nr) const {
    if (nr < 0 || nr >= iLineResCount) return nullptr;
    if (Live* newest = gLive.Newest(); FBits == reinterpret_cast<uintptr_t>(newest))
        return RecordsOf(newest) + nr;
    if (nr >= LineCapacity()) return nullptr;
    return Records() + nr;
}

// The header's flags cover all records of the storage, also those beyond
// the count (SetLineCount takes them in without unpacking): none flagged
// there, none is in use.
bool TWPVirtPageLines::AnyLineFlagged(uint32_t flags) const {
    if (!FBits) return false;
    if (LinesPacked() && !(PackedHead()->flags & flags)) return false;
    const Rec* r = LinesPacked() ? Records() : RecordsOf(LiveHead());
    const int32_t n = std::min(iLineResCount, LineCapacity());
    return std::any_of(r, r + n, [flags](const Rec& l) { return (l.lineflags & flags) != 0; });
}

int32_t TWPVirtPageLines::GetLineTotalHeight(int32_t nr) const {
    int32_t total = 0;
    // Continuation links come from the formatter; a record met a second
    // time ends the walk, so a cycle cannot loop or count twice.
    std::vector<bool> seen(size_t(std::max(iLineResCount, 0)), false);
    while (const TWPVirtPageImageLineRef* line = LineAt(nr)) {
        if (seen[size_t(nr)]) break;
        seen[size_t(nr)] = true;
        total += line->h + line->extrah;
        if (line->NextLineNr == 0) break;
        nr = line->NextLineNr;
    }
    return total;
}

} // namespace verbora
