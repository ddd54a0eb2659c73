// The two forms of TWPCharPosArray and the list of live arrays.
//
// The code of a packed array, record by record, each compared with the one
// before it (a zero record before the first):
//   one byte below 0x80    the width; height and base line as before, the
//                          offset equal to the width before (the character
//                          stands right after the previous one);
//   0x80 | flags           then, in this order, the height (flag 1), the
//                          base line (flag 2) and the offset (flag 4) as
//                          two bytes each where they differ, and the width
//                          in two bytes (flag 8) or in one.
#include "engine/model/char_pos_array.h"
#include "engine/model/compact_array.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace verbora {

namespace {

using char_pos_detail::Live;
using char_pos_detail::Packed;

static_assert(sizeof(Live) % 8 == 0, "records follow the header aligned");
static_assert(sizeof(TWPCharPos) == 8, "four 16-bit values");

// The live arrays, oldest first.
Live* gOldest = nullptr;
Live* gNewest = nullptr;
size_t gLiveBytes = 0;
size_t gPackedCount = 0;
int gWorkDepth = 0;

size_t LiveBytes(size_t cap) {
    return sizeof(Live) + cap * sizeof(TWPCharPos);
}
size_t PackedBytes(size_t bytes) {
    return sizeof(Packed) + bytes;
}

void Link(Live* h) {
    h->prev = gNewest;
    h->next = nullptr;
    if (gNewest)
        gNewest->next = h;
    else
        gOldest = h;
    gNewest = h;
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
    auto* h = static_cast<Live*>(AllocateArrayBlock(LiveBytes(cap)));
    if (!h) throw std::bad_alloc();
    h->size = 0;
    h->cap = uint32_t(cap);
    h->owner = owner;
    Link(h);
    return h;
}

void FreeLive(Live* h) {
    Unlink(h);
    FreeArrayBlock(h, LiveBytes(h->cap));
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

// At most nine bytes per record.
size_t Encode(const TWPCharPos* r, size_t n, uint8_t* out) {
    uint8_t* const start = out;
    TWPCharPos prev{};
    for (size_t i = 0; i < n; ++i) {
        const TWPCharPos& e = r[i];
        const bool h = e.Height != prev.Height, b = e.BASE != prev.BASE, x = e.xoff != prev.Width;
        if (!h && !b && !x && e.Width < 0x80) {
            *out++ = uint8_t(e.Width);
        } else {
            const bool wide = e.Width > 0xFF;
            *out++ = uint8_t(0x80 | (h ? 1 : 0) | (b ? 2 : 0) | (x ? 4 : 0) | (wide ? 8 : 0));
            if (h) Put16(out, e.Height);
            if (b) Put16(out, e.BASE);
            if (x) Put16(out, e.xoff);
            if (wide)
                Put16(out, e.Width);
            else
                *out++ = uint8_t(e.Width);
        }
        prev = e;
    }
    return size_t(out - start);
}

void Decode(const uint8_t* in, TWPCharPos* r, size_t n) {
    TWPCharPos prev{};
    for (size_t i = 0; i < n; ++i) {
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
        r[i] = e;
        prev = e;
    }
}

} // namespace

size_t& WPCharPosLiveBudget() {
    static size_t budget = size_t(32) << 20;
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
    static std::vector<uint8_t> scratch;
    if (scratch.size() < n * 9) scratch.resize(n * 9);
    const size_t bytes = Encode(Records(h), n, scratch.data());
    auto* p = static_cast<Packed*>(AllocateArrayBlock(PackedBytes(bytes)));
    if (!p) return;
    assert((reinterpret_cast<uintptr_t>(p) & 1u) == 0);
    p->size = uint32_t(n);
    p->bytes = uint32_t(bytes);
    std::memcpy(p + 1, scratch.data(), bytes);
    FreeLive(h);
    FBits = reinterpret_cast<uintptr_t>(p) | 1u;
    ++gPackedCount;
    // A scratch block of a long paragraph is not kept for ever.
    if (scratch.size() > (size_t(1) << 20)) std::vector<uint8_t>().swap(scratch);
}

void TWPCharPosArray::Unpack() const {
    Packed* p = PackedHead();
    const size_t n = p->size;
    Live* h = NewLive(n, const_cast<TWPCharPosArray*>(this));
    Decode(reinterpret_cast<const uint8_t*>(p + 1), Records(h), n);
    h->size = uint32_t(n);
    FreeArrayBlock(p, PackedBytes(p->bytes));
    --gPackedCount;
    FBits = reinterpret_cast<uintptr_t>(h);
}

void TWPCharPosArray::Release() noexcept {
    if (!FBits) return;
    if (IsPacked()) {
        Packed* p = PackedHead();
        FreeArrayBlock(p, PackedBytes(p->bytes));
        --gPackedCount;
    } else {
        FreeLive(LiveHead());
    }
    FBits = 0;
}

void TWPCharPosArray::CopyFrom(const TWPCharPosArray& other) {
    if (!other.FBits) return;
    if (other.IsPacked()) {
        const Packed* from = other.PackedHead();
        auto* p = static_cast<Packed*>(AllocateArrayBlock(PackedBytes(from->bytes)));
        if (!p) throw std::bad_alloc();
        std::memcpy(p, from, PackedBytes(from->bytes));
        FBits = reinterpret_cast<uintptr_t>(p) | 1u;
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
