#pragma once
// TWPTextArray: the characters of a paragraph. Nearly every character of a
// school document lies below U+0100 (Latin-1, the German letters among
// them), so the array holds one byte a character while all of them do, and
// turns into UTF-16 (two bytes a character, the whole paragraph at once)
// when the first character beyond U+00FF is written. It never turns back:
// a paragraph that once held such a character stays wide.
//
// Twelve bytes: up to eight bytes of
// characters live in the array itself (eight narrow or four wide ones),
// longer contents in a heap block from the paragraph pool that begins with
// the capacity and the count of the block's other holders. A copy of a
// document shares its paragraphs' blocks with the original (ShareFrom);
// whichever array writes first takes a copy of its own.
//
// There is no pointer to the characters, since they may be bytes: read
// them by index, write them with Set, Fill, Write, Move and CopyFrom (or
// assign through the index of a writable array), and take a UTF-16 view
// (View, Mid) where a string is needed.
#include "engine/model/block_pool.h"
#include "engine/model/compact_array.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace verbora {

class TWPTextArray {
    static constexpr uint32_t kOnHeap = 0x80000000u;
    static constexpr uint32_t kWide = 0x40000000u;
    static constexpr uint32_t kSizeMask = 0x3FFFFFFFu;
    // Characters on the heap follow their capacity and the count of the
    // block's other holders.
    static constexpr size_t kHeader = 8;

public:
    // Characters held in the array itself: eight narrow or four wide.
    static constexpr uint32_t kInlineNarrow = 8;
    static constexpr uint32_t kInlineWide = 4;

    TWPTextArray() noexcept = default;
    TWPTextArray(const TWPTextArray& other) { *this = other; }
    TWPTextArray(TWPTextArray&& other) noexcept {
        std::memcpy(&FStore, &other.FStore, sizeof FStore);
        FSize = std::exchange(other.FSize, 0);
    }
    ~TWPTextArray() { Release(); }
    TWPTextArray& operator=(const TWPTextArray& other) {
        if (this == &other) return *this;
        clear();
        if (other.IsWide() && !IsWide()) Widen();
        const size_t n = other.size();
        if (n > capacity()) MoveTo(n);
        SetSize(n);
        CopyFrom(0, other, 0, n);
        return *this;
    }
    TWPTextArray& operator=(TWPTextArray&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(&FStore, &other.FStore, sizeof FStore);
            FSize = std::exchange(other.FSize, 0);
        }
        return *this;
    }

    size_t size() const { return FSize & kSizeMask; }
    bool empty() const { return size() == 0; }
    // Two bytes a character (some character lies beyond U+00FF, or did).
    bool IsWide() const { return (FSize & kWide) != 0; }
    // A shared block has no room for this array beyond its characters: the
    // first write past them takes a block of its own.
    size_t capacity() const {
        if (!OnHeap()) return InlineCapacity();
        return IsShared() ? std::max<size_t>(size(), InlineCapacity()) : HeapCapacity();
    }
    // The characters the array holds in itself, as it holds them now.
    size_t InlineCapacity() const { return IsWide() ? kInlineWide : kInlineNarrow; }
    // The bytes of the heap block (0 while the characters live in the array).
    size_t HeapBytes() const { return OnHeap() ? BlockBytes(HeapCapacity()) : 0; }
    // Where the characters are: the same address for two arrays that share
    // a block.
    const void* StorageAddress() const { return Chars(); }

    // The characters themselves, one kind or the other: nullptr for the
    // kind the array does not hold. For loops that read many characters.
    const uint8_t* NarrowData() const {
        return IsWide() ? nullptr : reinterpret_cast<const uint8_t*>(Chars());
    }
    const char16_t* WideData() const {
        return IsWide() ? reinterpret_cast<const char16_t*>(Chars()) : nullptr;
    }

    char16_t operator[](size_t i) const { return At(i); }
    char16_t At(size_t i) const {
        const char* p = Chars();
        return IsWide() ? reinterpret_cast<const char16_t*>(p)[i] : char16_t(uint8_t(p[i]));
    }
    char16_t front() const { return At(0); }
    char16_t back() const { return At(size() - 1); }

    // A character of a writable array: reading it keeps a shared block
    // shared, only assigning to it writes (through Set).
    class reference {
    public:
        reference(TWPTextArray& array, size_t index) : FArray(array), FIndex(index) {}
        operator char16_t() const { return std::as_const(FArray).At(FIndex); }
        reference& operator=(char16_t value) {
            FArray.Set(FIndex, value);
            return *this;
        }
        reference& operator=(const reference& other) { return *this = char16_t(other); }

    private:
        TWPTextArray& FArray;
        size_t FIndex;
    };
    reference operator[](size_t i) { return reference(*this, i); }

    void Set(size_t i, char16_t c) {
        if (c > 0xFF && !IsWide()) Widen();
        char* p = WritableChars();
        if (IsWide())
            reinterpret_cast<char16_t*>(p)[i] = c;
        else
            p[i] = char(uint8_t(c));
    }
    // The characters [from, to) set to c.
    void Fill(size_t from, size_t to, char16_t c) {
        if (to <= from) return;
        if (c > 0xFF && !IsWide()) Widen();
        char* p = WritableChars();
        if (IsWide())
            std::fill(reinterpret_cast<char16_t*>(p) + from, reinterpret_cast<char16_t*>(p) + to,
                      c);
        else
            std::memset(p + from, int(uint8_t(c)), to - from);
    }
    // n characters moved from `from` to `to` (the ranges may overlap).
    void Move(size_t to, size_t from, size_t n) {
        if (n == 0 || to == from) return;
        const size_t es = ElementSize();
        char* p = WritableChars();
        std::memmove(p + to * es, p + from * es, n * es);
    }
    // The n characters at `src` written from `at` on.
    void Write(size_t at, const char16_t* src, size_t n) {
        if (n == 0) return;
        if (!IsWide() && !FitsNarrow(src, n)) Widen();
        char* p = WritableChars();
        if (IsWide()) {
            std::memmove(p + at * 2, src, n * 2);
        } else {
            for (size_t k = 0; k < n; ++k)
                p[at + k] = char(uint8_t(src[k]));
        }
    }
    // The n characters of `src` from `from` on written from `at` on.
    void CopyFrom(size_t at, const TWPTextArray& src, size_t from, size_t n) {
        if (n == 0) return;
        if (src.IsWide()) return Write(at, src.WideData() + from, n);
        const uint8_t* s = src.NarrowData() + from;
        if (IsWide()) {
            char16_t* p = reinterpret_cast<char16_t*>(WritableChars()) + at;
            for (size_t k = 0; k < n; ++k)
                p[k] = s[k];
        } else {
            std::memmove(WritableChars() + at, s, n);
        }
    }
    // The n characters from `from` on in UTF-16 at `out`.
    void CopyTo(size_t from, size_t n, char16_t* out) const {
        if (IsWide()) {
            std::memcpy(out, WideData() + from, n * 2);
        } else {
            const uint8_t* s = NarrowData() + from;
            for (size_t k = 0; k < n; ++k)
                out[k] = s[k];
        }
    }
    // The n characters from `from` on as a string.
    QString Mid(size_t from, size_t n) const {
        if (n == 0) return QString();
        if (IsWide()) return QString::fromUtf16(WideData() + from, qsizetype(n));
        return QString::fromLatin1(reinterpret_cast<const char*>(NarrowData() + from),
                                   qsizetype(n));
    }
    // The n characters from `from` on as UTF-16: the array's own while it
    // is wide, else widened into `scratch` (whose room is kept for the next
    // call). Valid until the array or `scratch` changes.
    QStringView View(size_t from, size_t n, QString& scratch) const {
        if (IsWide()) return QStringView(WideData() + from, qsizetype(n));
        scratch.resize(qsizetype(n));
        CopyTo(from, n, reinterpret_cast<char16_t*>(scratch.data()));
        return QStringView(scratch);
    }

    // This array holds the other one's characters in the other one's heap
    // block, until either of them writes: a copy that costs no memory
    // while it is only read. Characters held in the array itself are copied.
    void ShareFrom(const TWPTextArray& other) {
        if (this == &other) return;
        if (!other.OnHeap()) {
            Release();
            std::memcpy(&FStore, &other.FStore, sizeof FStore);
            FSize = other.FSize;
            return;
        }
        char* block = other.HeapBlock();
        compact_array_detail::AddOwner(block);
        Release();
        std::memcpy(FStore.Pointer, &block, sizeof block);
        FSize = other.FSize;
    }
    // True while the heap block is held by another array too.
    bool IsShared() const { return OnHeap() && compact_array_detail::IsSharedBlock(HeapBlock()); }

    void reserve(size_t n) {
        if (n > capacity()) MoveTo(n);
    }
    // Trimmed to the length: back into the array itself when it fits. A
    // shared block stays as it is: trimming it would copy it.
    void shrink_to_fit() {
        if (OnHeap() && !IsShared() && HeapCapacity() != size()) MoveTo(size());
    }
    void clear() { SetSize(0); }
    void resize(size_t n, char16_t value = 0) {
        const size_t old = size();
        if (n > old) {
            if (n > capacity()) MoveTo(compact_array_detail::Grown(capacity(), n));
            SetSize(n);
            Fill(old, n, value);
        }
        SetSize(n);
    }
    // resize for a caller that writes every new character itself: they are
    // left as the storage has them.
    void ResizeForOverwrite(size_t n) {
        if (n > capacity()) MoveTo(compact_array_detail::Grown(capacity(), n));
        SetSize(n);
    }
    void push_back(char16_t c) {
        const size_t n = size();
        if (n == capacity()) MoveTo(compact_array_detail::Grown(n, n + 1));
        SetSize(n + 1);
        Set(n, c);
    }
    void pop_back() { SetSize(size() - 1); }
    void swap(TWPTextArray& other) noexcept {
        TWPTextArray t(std::move(*this));
        *this = std::move(other);
        other = std::move(t);
    }

    friend bool operator==(const TWPTextArray& a, const TWPTextArray& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a.At(i) != b.At(i)) return false;
        return true;
    }

private:
    static bool FitsNarrow(const char16_t* s, size_t n) {
        char16_t any = 0;
        for (size_t k = 0; k < n; ++k)
            any |= s[k];
        return any <= 0xFF;
    }
    bool OnHeap() const { return (FSize & kOnHeap) != 0; }
    size_t ElementSize() const { return IsWide() ? 2 : 1; }
    size_t BlockBytes(size_t cap) const { return kHeader + cap * ElementSize(); }
    char* HeapBlock() const { return compact_array_detail::StoredBlock(FStore.Pointer); }
    size_t HeapCapacity() const { return compact_array_detail::BlockCapacity(HeapBlock()); }
    const char* Chars() const {
        return OnHeap() ? HeapBlock() + kHeader : reinterpret_cast<const char*>(FStore.Narrow);
    }
    // Writable characters: a shared block is copied first.
    char* WritableChars() {
        if (OnHeap() && IsShared()) MoveTo(size());
        return OnHeap() ? HeapBlock() + kHeader : reinterpret_cast<char*>(FStore.Narrow);
    }
    void SetSize(size_t n) { FSize = uint32_t(n) | (FSize & (kOnHeap | kWide)); }

    void Release() noexcept {
        if (OnHeap() && compact_array_detail::DropOwner(HeapBlock()))
            FreeArrayBlock(HeapBlock(), BlockBytes(HeapCapacity()));
        FSize = 0;
    }
    void SetBlock(char* block, size_t cap, size_t n, uint32_t wide) {
        const uint32_t cap32 = uint32_t(cap);
        std::memcpy(block, &cap32, sizeof cap32);
        std::memcpy(FStore.Pointer, &block, sizeof block);
        FSize = uint32_t(n) | kOnHeap | wide;
    }

    // Storage for `cap` characters (at least the present ones): the array
    // itself when they fit, else a heap block of exactly that capacity.
    // Blocks grow in place where the allocator can and shrink by an exact
    // copy, so that growing a long paragraph and trimming it afterwards
    // does not leave holes behind.
    void MoveTo(size_t cap) {
        const size_t n = size();
        if (OnHeap() && IsShared()) return MoveOutOfShared(std::max(cap, n));
        const size_t es = ElementSize();
        const uint32_t wide = FSize & kWide;
        if (cap <= InlineCapacity()) {
            if (!OnHeap()) return;
            char* block = HeapBlock();
            const size_t bytes = BlockBytes(HeapCapacity());
            std::memcpy(FStore.Narrow, block + kHeader, n * es);
            FreeArrayBlock(block, bytes);
            FSize = uint32_t(n) | wide;
            return;
        }
        if (cap > kSizeMask) throw std::bad_alloc();
        char* block;
        if (OnHeap()) {
            block = compact_array_detail::ResizeHeapBlock(HeapBlock(), BlockBytes(HeapCapacity()),
                                                          BlockBytes(cap), kHeader + n * es);
            if (!block) throw std::bad_alloc();
        } else {
            block = NewBlock(BlockBytes(cap));
            // All the inline bytes, a fixed-size copy: the block holds more
            // than they fill (cap exceeds the inline room).
            std::memcpy(block + kHeader, FStore.Narrow, sizeof FStore.Narrow);
        }
        SetBlock(block, cap, n, wide);
    }
    // MoveTo for a shared block: the characters are copied into storage of
    // this array's own, and the block is left to its other holders.
    void MoveOutOfShared(size_t cap) {
        const size_t n = size(), es = ElementSize();
        const uint32_t wide = FSize & kWide;
        char* shared = HeapBlock();
        const size_t sharedBytes = BlockBytes(HeapCapacity());
        if (cap <= InlineCapacity()) {
            std::memcpy(FStore.Narrow, shared + kHeader, n * es);
            FSize = uint32_t(n) | wide;
        } else {
            if (cap > kSizeMask) throw std::bad_alloc();
            char* block = NewBlock(BlockBytes(cap));
            std::memcpy(block + kHeader, shared + kHeader, n * es);
            SetBlock(block, cap, n, wide);
        }
        // Its other holders may have let it go meanwhile.
        if (compact_array_detail::DropOwner(shared)) FreeArrayBlock(shared, sharedBytes);
    }
    // From one byte a character to two, keeping the capacity (at least the
    // inline room): a shared block is left to its other holders.
    void Widen() {
        const size_t n = size();
        const uint8_t* from = reinterpret_cast<const uint8_t*>(Chars());
        if (!OnHeap() && n <= kInlineWide) {
            for (size_t k = n; k-- > 0;)
                FStore.Wide[k] = FStore.Narrow[k];
            FSize |= kWide;
            return;
        }
        const size_t cap = std::max<size_t>(capacity(), n);
        char* block = NewBlock(kHeader + cap * 2);
        char16_t* to = reinterpret_cast<char16_t*>(block + kHeader);
        for (size_t k = 0; k < n; ++k)
            to[k] = from[k];
        Release();
        SetBlock(block, cap, n, kWide);
    }
    // A block held by this array alone.
    static char* NewBlock(size_t bytes) {
        char* block = static_cast<char*>(AllocateArrayBlock(bytes));
        if (!block) throw std::bad_alloc();
        compact_array_detail::SetOtherOwners(block, 0);
        return block;
    }

    // The characters themselves, or the heap block's address.
    union Store {
        unsigned char Narrow[8];
        char16_t Wide[4];
        unsigned char Pointer[8];
    } FStore{};
    uint32_t FSize = 0; // on the heap, wide, and the length
};

static_assert(sizeof(TWPTextArray) == 12, "as small as the array it replaced");

inline void swap(TWPTextArray& a, TWPTextArray& b) noexcept {
    a.swap(b);
}

} // namespace verbora
