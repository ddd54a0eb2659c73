#pragma once
// TWPCharPosArray: the measured layout of a paragraph's characters (one
// TWPCharPos of 8 bytes per character). A laid-out document of 100 MB of
// text would hold 800 MB of these, and nearly all of them belong to pages
// nobody looks at. The array therefore has two forms:
//   live    the records in a heap block, as a vector holds them;
//   packed  the same records losslessly coded in a few bits a character
//           (most characters share the height and base line of the one
//           before and stand right after it, and take one of the few
//           widths of their font).
// Every access to the records (operator[], data(), begin(), front(), back()
// and every change) unpacks a packed array first, also through a const
// array, so callers see exactly the values that were measured. size(),
// capacity(), empty() and HasStorage() answer from either form.
//
// Live arrays are listed, newest last. WPCharPosSafePoint packs the oldest
// ones while all live arrays together hold more than WPCharPosLiveBudget()
// bytes; it is called where no reference into any array can be held: at
// the top level of the page formatter between paragraphs and after a page
// is painted. Calls nested inside another TWPCharPosWork do nothing, so an
// outer layout or paint run keeps its references. A document below the
// budget is never packed.
#include "engine/model/array_access.h"
#include "engine/model/block_pool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace verbora {

// Per-character layout, in pixels of the format resolution.
struct TWPCharPos {
    uint16_t Height = 0;
    uint16_t Width = 0;
    uint16_t BASE = 0;
    uint16_t xoff = 0;
    friend bool operator==(const TWPCharPos&, const TWPCharPos&) = default;
};

class TWPCharPosArray;

namespace char_pos_detail {
// The header of a live block; the records follow it.
struct Live {
    uint32_t size;
    uint32_t cap;
    Live* prev;
    Live* next;
    TWPCharPosArray* owner;
};
// The header of a packed block; the coded bytes follow it. A block of
// fewer than 65536 records and code bytes has the short header, one of
// fewer than 256 of each (a paragraph of a few lines) the tiny one; the
// array's pointer tells which.
struct Packed {
    uint32_t size;
    uint32_t bytes;
};
struct PackedShort {
    uint16_t size;
    uint16_t bytes;
};
struct PackedTiny {
    uint8_t size;
    uint8_t bytes;
};
} // namespace char_pos_detail

// The bytes all live arrays may hold before a safe point packs the oldest
// (default 8 MiB, the positions of some million characters: hundreds of
// pages, far more than a window shows or a key lays out again, while each
// further MiB held counts in the memory of every long document).
size_t& WPCharPosLiveBudget();
// The bytes the live arrays hold now, and how many arrays are packed.
size_t WPCharPosLiveBytes();
size_t WPCharPosPackedCount();
// Packs the oldest live arrays down to the budget, except the newest one;
// nothing inside a nested TWPCharPosWork.
void WPCharPosSafePoint();
// How many layout or paint runs are open (TWPCharPosWork): a safe point
// of other records (the page lines) acts at one or none, as this one does.
int WPCharPosWorkDepth();

// Marks a layout or paint run: safe points within a nested run do nothing.
class TWPCharPosWork {
public:
    TWPCharPosWork();
    ~TWPCharPosWork();
    TWPCharPosWork(const TWPCharPosWork&) = delete;
    TWPCharPosWork& operator=(const TWPCharPosWork&) = delete;
};

class TWPCharPosArray : public ArrayAccess<TWPCharPosArray, TWPCharPos> {
    using Live = char_pos_detail::Live;
    using Packed = char_pos_detail::Packed;
    using PackedShort = char_pos_detail::PackedShort;
    using PackedTiny = char_pos_detail::PackedTiny;

public:
    using T = TWPCharPos;

    TWPCharPosArray() noexcept = default;
    explicit TWPCharPosArray(size_t n) { resize(n); }
    TWPCharPosArray(size_t n, const T& value) { assign(n, value); }
    TWPCharPosArray(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    TWPCharPosArray(const std::vector<T>& values) { assign(values.begin(), values.end()); }
    TWPCharPosArray(const TWPCharPosArray& other) { CopyFrom(other); }
    TWPCharPosArray(TWPCharPosArray&& other) noexcept { Take(other); }
    ~TWPCharPosArray() { Release(); }

    TWPCharPosArray& operator=(const TWPCharPosArray& other) {
        if (this != &other) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    TWPCharPosArray& operator=(TWPCharPosArray&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    TWPCharPosArray& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    TWPCharPosArray& operator=(const std::vector<T>& values) {
        assign(values.begin(), values.end());
        return *this;
    }

    // The count leads every block, four bytes long in a live block and a
    // long packed header, two in a short one and one in a tiny one, so that
    // it is read without telling the forms apart: the size is asked for per
    // character. Every block holds at least four bytes.
    size_t size() const {
        if (!FBits) return 0;
        uint32_t n;
        std::memcpy(&n, reinterpret_cast<const void*>(FBits & ~kTagBits), sizeof n);
        return n & kCountMask[FBits & kTagBits];
    }
    size_t capacity() const {
        if (!FBits) return 0;
        return IsPacked() ? PackedSize() : LiveHead()->cap;
    }
    // A heap block is held (perhaps with no record in it).
    bool HasStorage() const { return FBits != 0; }
    // The records are held coded; the next access unpacks them.
    bool IsPacked() const { return (FBits & 1u) != 0; }
    // The bytes of the heap block held (header included), 0 without one.
    size_t HeapBytes() const;

    T* data() { return Unpacked(); }
    const T* data() const { return Unpacked(); }

    void reserve(size_t n);
    void shrink_to_fit();
    // Drops the records; a live block stays for reuse, a packed one goes.
    void clear();
    void resize(size_t n) { resize(n, T{}); }
    void resize(size_t n, const T& value);
    void assign(size_t n, const T& value) {
        clear();
        resize(n, value);
    }
    template <std::input_iterator It> void assign(It first, It last) {
        clear();
        if constexpr (std::forward_iterator<It>) reserve(size_t(std::distance(first, last)));
        for (; first != last; ++first)
            push_back(*first);
    }
    void push_back(const T& value);

    // Codes the records now (nothing when empty or packed already).
    void Pack();
    // Puts live records first in line for the next safe point, as the
    // oldest: their owner will not read them again soon (a page painted
    // for print or PDF is not painted again). Nothing when packed.
    void PackFirst();

    void swap(TWPCharPosArray& other) noexcept {
        TWPCharPosArray t(std::move(other));
        other = std::move(*this);
        *this = std::move(t);
    }

private:
    Live* LiveHead() const { return reinterpret_cast<Live*>(FBits); }
    // The packed block, its header long, short or tiny.
    static constexpr uintptr_t kPackedBit = 1, kShortHeadBit = 2, kTinyHeadBit = 4, kTagBits = 7;
    // The bits of the first four bytes of a block that hold its count, by
    // the tag bits (a live block has none).
    static constexpr uint32_t kCountMask[8] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFu,
                                               0,           0xFFu,       0, 0};
    void* PackedBlock() const { return reinterpret_cast<void*>(FBits & ~kTagBits); }
    size_t PackedHeadBytes() const {
        return (FBits & kTinyHeadBit)    ? sizeof(PackedTiny)
               : (FBits & kShortHeadBit) ? sizeof(PackedShort)
                                         : sizeof(Packed);
    }
    size_t PackedSize() const { return size(); }
    size_t PackedCodeBytes() const {
        const void* b = PackedBlock();
        if (FBits & kTinyHeadBit) return static_cast<const PackedTiny*>(b)->bytes;
        if (FBits & kShortHeadBit) return static_cast<const PackedShort*>(b)->bytes;
        return static_cast<const Packed*>(b)->bytes;
    }
    // The header and the code.
    size_t PackedBlockBytes() const { return PackedHeadBytes() + PackedCodeBytes(); }
    const uint8_t* PackedCode() const {
        return static_cast<const uint8_t*>(PackedBlock()) + PackedHeadBytes();
    }
    static T* Records(Live* h) {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(h) + sizeof(Live));
    }
    T* Unpacked() const {
        if (FBits & 1u) Unpack();
        return FBits ? Records(LiveHead()) : nullptr;
    }
    void Unpack() const;
    void Release() noexcept;
    void CopyFrom(const TWPCharPosArray& other);
    void Take(TWPCharPosArray& other) noexcept;
    // A live block for `cap` records holding the present ones.
    void Reallocate(size_t cap);

    // nullptr, a Live block, or a packed block with kPackedBit set (and
    // kShortHeadBit for a short header, kTinyHeadBit for a tiny one).
    mutable uintptr_t FBits = 0;
};

} // namespace verbora
