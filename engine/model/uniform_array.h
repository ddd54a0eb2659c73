#pragma once
// TWPUniformArray: the attribute words of a paragraph. Nearly every
// paragraph a reader makes has one attribute for all its characters, and
// the room past the text holds zeros; an array of one word per character
// then repeats one value. While its contents have that shape (a run of one
// value followed by default values) the array keeps only the value and the
// run's length, in twelve bytes and no heap block. Anything else lives on
// the heap as the text does (text_array.h), with one difference: the heap block holds
// the first elements only, as many as its capacity, and those past it up
// to the size are default values that take no memory. The room past a
// paragraph's text therefore costs nothing until it is written, and a
// paragraph whose text was written into a block as it grew ends without a
// copy to trim it.
//
// Reads through a const array never allocate. Writes that keep the shape
// (Set, Fill, resize, push_back, appending at the end of the run) do not
// either. Everything that hands out a writable reference, pointer or
// iterator (non-const operator[], data(), begin()) first moves the
// contents to the heap, all of them, so callers keep the vector semantics
// they rely on; DataUpTo hands out the first elements only. shrink_to_fit
// gives the heap block back when the shape allows it.
#include "engine/model/compact_array.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verbora {

template <typename T> class TWPUniformArray : public ArrayAccess<TWPUniformArray<T>, T> {
    using Access = ArrayAccess<TWPUniformArray<T>, T>;

    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 4 && sizeof(T) <= 4,
                  "small plain elements only");
    static constexpr uint32_t kOnHeap = 0x80000000u;
    // Elements on the heap follow their capacity and the count of the
    // block's other holders (compact_array.h).
    static constexpr size_t kHeader = 8;

public:
    // Reads hand out values, not references: most elements have no place
    // in memory.
    using const_reference = T;
    // Contents of any value held without a heap block (a single element
    // always fits the run).
    static constexpr uint32_t kInline = 1;

    // Reads the elements by index, whatever their storage.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = ptrdiff_t;
        using pointer = void;
        using reference = T;

        const_iterator() = default;
        const_iterator(const TWPUniformArray* a, size_t i) : FArray(a), FIndex(i) {}
        T operator*() const { return FArray->At(FIndex); }
        T operator[](difference_type d) const {
            return FArray->At(size_t(difference_type(FIndex) + d));
        }
        const_iterator& operator++() { return ++FIndex, *this; }
        const_iterator operator++(int) {
            const_iterator t = *this;
            ++FIndex;
            return t;
        }
        const_iterator& operator--() { return --FIndex, *this; }
        const_iterator operator--(int) {
            const_iterator t = *this;
            --FIndex;
            return t;
        }
        const_iterator& operator+=(difference_type d) {
            FIndex = size_t(difference_type(FIndex) + d);
            return *this;
        }
        const_iterator& operator-=(difference_type d) { return *this += -d; }
        friend const_iterator operator+(const_iterator i, difference_type d) { return i += d; }
        friend const_iterator operator+(difference_type d, const_iterator i) { return i += d; }
        friend const_iterator operator-(const_iterator i, difference_type d) { return i -= d; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.FIndex) - difference_type(b.FIndex);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.FIndex == b.FIndex;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.FIndex <=> b.FIndex;
        }

    private:
        const TWPUniformArray* FArray = nullptr;
        size_t FIndex = 0;
    };

    TWPUniformArray() noexcept = default;
    explicit TWPUniformArray(size_t n) { resize(n); }
    TWPUniformArray(size_t n, const T& value) { assign(n, value); }
    TWPUniformArray(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    TWPUniformArray(const TWPUniformArray& other) { CopyFrom(other); }
    TWPUniformArray(TWPUniformArray&& other) noexcept { Take(other); }
    ~TWPUniformArray() { Release(); }

    TWPUniformArray& operator=(const TWPUniformArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    TWPUniformArray& operator=(TWPUniformArray&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    TWPUniformArray& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    // Code that builds its elements in a vector hands them over as it is.
    TWPUniformArray(const std::vector<T>& values) { assign(values.begin(), values.end()); }
    TWPUniformArray& operator=(const std::vector<T>& values) {
        assign(values.begin(), values.end());
        return *this;
    }

    size_t size() const { return FSize & ~kOnHeap; }
    // Without a heap block the contents need no room beyond their length,
    // nor do the default values past the block.
    size_t capacity() const {
        return OnHeap() ? std::max(HeapCapacity(), size()) : std::max<size_t>(size(), kInline);
    }
    // True while the contents are held without a heap block.
    bool IsUniform() const { return !OnHeap(); }
    // The elements the heap block holds (none without one), for reading
    // them in place; those past them up to the size are default values.
    size_t HeapLength() const { return OnHeap() ? std::min(HeapCapacity(), size()) : 0; }
    const T* HeapData() const { return OnHeap() ? HeapElements() : nullptr; }

    // This array holds the other one's elements in the other one's heap
    // block, until either of them writes (every write below takes a copy
    // of a shared block first): a copy that costs no memory while it is
    // only read. The run form is copied.
    void ShareFrom(const TWPUniformArray& other) {
        if (this == &other) return;
        if (!other.OnHeap()) return CopyFrom(other);
        char* block = other.HeapBlock();
        compact_array_detail::AddOwner(block);
        Release();
        std::memcpy(FStore.Pointer, &block, sizeof block);
        FSize = other.FSize;
    }
    // True while the heap block is held by another array too.
    bool IsShared() const { return OnHeap() && compact_array_detail::IsSharedBlock(HeapBlock()); }

    // Reading.
    T At(size_t i) const {
        if (OnHeap()) return i < HeapCapacity() ? HeapElements()[i] : T();
        return i < FStore.Run.Count ? FStore.Run.Value : T();
    }
    T operator[](size_t i) const { return At(i); }
    T front() const { return At(0); }
    T back() const { return At(size() - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Writable access: the contents move to the heap first.
    T* data() { return DataUpTo(size()); }
    // data() for a caller that reads and writes only the first `n` elements
    // (at most the size) through the pointer: those past them may stay
    // where they take no memory. Other writes go on as before.
    T* DataUpTo(size_t n) {
        n = std::min(n, size());
        OwnBlock();
        if (!OnHeap())
            Materialize(n, n);
        else if (n > HeapCapacity())
            Grow(n, n, std::max(n, std::min(2 * HeapCapacity(), size())));
        return HeapElements();
    }
    // operator[], front(), back(), begin() and end() on a non-const array
    // hand out references into data().
    using Access::operator[];
    using Access::back;
    using Access::begin;
    using Access::end;
    using Access::front;

    // Writing without handing out references.
    void Set(size_t i, const T& value) { Fill(i, i + 1, value); }
    // Elements [from, to) (clamped to the size) become `value`.
    void Fill(size_t from, size_t to, const T& value) {
        to = std::min(to, size());
        if (from >= to) return;
        if (!OnHeap()) {
            uint32_t& run = FStore.Run.Count;
            const bool isDefault = Same(value, T());
            if (from >= run && isDefault) return; // already default there
            if (to <= run && Same(value, FStore.Run.Value)) return;
            // Extends or starts the run: the run must reach `from` and the
            // new elements must end up contiguous with it.
            if (from <= run && (run == 0 || Same(value, FStore.Run.Value)) && to >= run) {
                FStore.Run.Value = value;
                run = uint32_t(to);
                return;
            }
            // The whole run replaced by default values at its end.
            if (isDefault && from > 0 && to >= run && from < run) {
                run = uint32_t(from);
                return;
            }
            if (isDefault && from == 0 && to >= run) {
                run = 0;
                FStore.Run.Value = T();
                return;
            }
            // Only the elements written here are not filled from the run.
            Materialize(to, from);
        } else {
            if (from >= HeapCapacity() && Same(value, T())) return; // zeros past the block
            OwnBlock();
            if (to > HeapCapacity())
                Grow(to, from, std::max(to, std::min(2 * HeapCapacity(), size())));
        }
        std::fill(HeapElements() + from, HeapElements() + to, value);
    }

    // InsertShift(at, 1, at, value) for `at` inside the array and at the
    // end of the text it stands beside: in the run form without a call,
    // on the heap as one store.
    void AppendInside(size_t at, const T& value) {
        if (OnHeap() || !AppendToRunForm(at, value)) InsertShift(at, 1, at, value);
    }
    // Within the present size, as the parallel arrays of a paragraph are
    // edited: elements [from, end) move up by `count` (those pushed past
    // the size fall off) and [from, from + count) become `value`.
    void InsertShift(size_t from, size_t count, size_t end, const T& value) {
        const size_t n = size();
        if (count == 0 || from >= n) return;
        count = std::min(count, n - from);
        end = std::clamp(end, from, n - count);
        // Elements from `stored` on are default values, so that only those
        // before it move: [from, moved) goes up by `count`, and the
        // elements past moved + count stay or become default values.
        size_t stored;
        if (!OnHeap()) {
            uint32_t& run = FStore.Run.Count;
            if (end >= run) {
                if (from >= run && Same(value, T())) return; // zeros into zeros
                if (from <= run && (run == 0 || Same(value, FStore.Run.Value))) {
                    if (run == 0 && Same(value, T())) return;
                    FStore.Run.Value = value;
                    run = uint32_t(std::min(n, size_t(run) + count));
                    return;
                }
            }
            stored = run;
        } else {
            stored = HeapCapacity();
            if (from >= stored && Same(value, T())) return; // zeros into zeros
            OwnBlock();
            stored = HeapCapacity();
        }
        const size_t moved = std::max(from, std::min(end, stored));
        // [moved, moved + count) is written below without being read.
        if (!OnHeap())
            Materialize(moved + count, moved);
        else if (moved + count > stored)
            Grow(moved + count, moved, std::max(moved + count, std::min(2 * stored, n)));
        T* e = HeapElements();
        std::copy_backward(e + from, e + moved, e + moved + count);
        std::fill(e + from, e + from + count, value);
    }
    // The reverse: elements [from + count, end) move down to `from` and the
    // `count` elements before `end` become default values.
    void EraseShift(size_t from, size_t count, size_t end) {
        end = std::min(end, size());
        if (from >= end || count == 0) return;
        count = std::min(count, end - from);
        if (!OnHeap()) {
            uint32_t& run = FStore.Run.Count;
            if (end >= run) {
                if (from >= run) return;
                run = from + count >= run ? uint32_t(from) : uint32_t(run - count);
                return;
            }
            Materialize(end, end);
        }
        // Elements past the block are default values and stay so.
        if (std::min(end, HeapCapacity()) <= from) return;
        OwnBlock();
        const size_t stored = std::min(end, HeapCapacity());
        if (from >= stored) return;
        T* e = HeapElements();
        T* out = std::copy(e + std::min(from + count, stored), e + stored, e + from);
        std::fill(out, e + stored, T());
    }

    void reserve(size_t n) {
        if (OnHeap() && n > HeapCapacity()) {
            OwnBlock();
            Grow(std::min(n, size()), size(), n);
        }
    }
    // Trimmed to the length (a block that ends before it is trimmed
    // already); without a heap block when the shape allows. A shared block
    // is not copied to trim it.
    void shrink_to_fit() {
        if (!OnHeap()) return;
        if (TryUniform()) return;
        if (HeapCapacity() > size() && !IsShared()) MoveTo(size());
    }
    void clear() {
        if (!OnHeap()) FStore.Run = {};
        SetSize(0);
    }
    void resize(size_t n) { resize(n, T()); }
    // Inline for the case of every paragraph's sizing and trim: default
    // values in the run form only move the size.
    void resize(size_t n, const T& value) {
        if (!OnHeap() && n < kOnHeap && Same(value, T())) {
            FStore.Run.Count = std::min<uint32_t>(FStore.Run.Count, uint32_t(n));
            FSize = uint32_t(n);
            return;
        }
        ResizeSlow(n, value);
    }

private:
    void ResizeSlow(size_t n, const T& value) {
        const size_t old = size();
        if (n <= old) {
            SetSize(n);
            if (!OnHeap()) FStore.Run.Count = std::min<uint32_t>(FStore.Run.Count, uint32_t(n));
            return;
        }
        if (n >= kOnHeap) throw std::bad_alloc();
        OwnBlock();
        if (!OnHeap()) {
            // Default values extend the tail, the run's value extends a
            // run that covers everything (or starts one in an empty array).
            if (Same(value, T())) return SetSize(n);
            if (FStore.Run.Count == old && (old == 0 || Same(value, FStore.Run.Value))) {
                FStore.Run.Value = value;
                FStore.Run.Count = uint32_t(n);
                return SetSize(n);
            }
            Materialize(old, old);
        }
        const size_t cap = HeapCapacity();
        if (Same(value, T())) {
            // Past the block they are default values already.
            if (old < cap) std::fill(HeapElements() + old, HeapElements() + std::min(n, cap), T());
            return SetSize(n);
        }
        if (n > cap) Grow(old, old, compact_array_detail::Grown(cap, n));
        std::fill(HeapElements() + old, HeapElements() + n, value);
        SetSize(n);
    }

public:
    // resize for a caller that writes every new element itself: on the
    // heap they are left as the storage has them (past the block default
    // values); the run form holds default values there, which costs
    // nothing.
    void ResizeForOverwrite(size_t n) {
        if (!OnHeap() || n <= size()) return resize(n);
        if (n >= kOnHeap) throw std::bad_alloc();
        SetSize(n);
    }
    void assign(size_t n, const T& value) {
        clear();
        resize(n, value);
    }
    template <std::input_iterator It> void assign(It first, It last) {
        clear();
        for (; first != last; ++first)
            push_back(*first);
    }
    void push_back(T value) { resize(size() + 1, value); }
    void pop_back() { resize(size() - 1); }

    void swap(TWPUniformArray& other) noexcept {
        TWPUniformArray t(std::move(*this));
        *this = std::move(other);
        other = std::move(t);
    }

private:
    struct RunForm {
        T Value{};
        uint32_t Count = 0; // elements [0, Count) are Value, the rest T()
    };

    static bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
    // AppendInside in the run form (`at` inside the array): a default value
    // past the run needs nothing, the run's value (or any value in an empty
    // run) right at its end lengthens it. False when the run form cannot
    // take it.
    bool AppendToRunForm(size_t at, const T& value) {
        uint32_t& run = FStore.Run.Count;
        if (Same(value, T())) return at >= run; // zeros into zeros
        if (at != run || (at != 0 && !Same(value, FStore.Run.Value))) return false;
        FStore.Run.Value = value;
        run = uint32_t(at + 1);
        return true;
    }
    bool OnHeap() const { return (FSize & kOnHeap) != 0; }
    // Before a write into the heap block: a shared one is replaced by a
    // copy of its stored elements that this array holds alone.
    void OwnBlock() {
        if (!OnHeap() || !IsShared()) return;
        char* shared = HeapBlock();
        const size_t sharedBytes = HeapBytes();
        const size_t stored = std::min(HeapCapacity(), size());
        char* block = NewBlock(std::max<size_t>(stored, 1));
        std::memcpy(block + kHeader, shared + kHeader, stored * sizeof(T));
        std::memcpy(FStore.Pointer, &block, sizeof block);
        // Its other holders may have let it go meanwhile.
        if (compact_array_detail::DropOwner(shared)) FreeArrayBlock(shared, sharedBytes);
    }
    char* HeapBlock() const { return compact_array_detail::StoredBlock(FStore.Pointer); }
    size_t HeapCapacity() const { return compact_array_detail::BlockCapacity(HeapBlock()); }
    T* HeapElements() const { return reinterpret_cast<T*>(HeapBlock() + kHeader); }
    void SetSize(size_t n) { FSize = uint32_t(n) | (FSize & kOnHeap); }

    size_t HeapBytes() const { return kHeader + HeapCapacity() * sizeof(T); }

    void Release() noexcept {
        if (OnHeap() && compact_array_detail::DropOwner(HeapBlock()))
            FreeArrayBlock(HeapBlock(), HeapBytes());
        FStore.Run = {};
        FSize = 0;
    }
    void Take(TWPUniformArray& other) noexcept {
        std::memcpy(&FStore, &other.FStore, sizeof FStore);
        FSize = other.FSize;
        other.FStore.Run = {};
        other.FSize = 0;
    }
    void CopyFrom(const TWPUniformArray& other) {
        if (!other.OnHeap()) {
            Release();
            FStore.Run = other.FStore.Run;
            FSize = other.FSize;
            return;
        }
        const size_t n = other.size();
        const size_t stored = std::min(other.HeapCapacity(), n);
        if (!OnHeap() || HeapCapacity() < stored || IsShared()) {
            char* block = NewBlock(std::max<size_t>(stored, 1));
            Release();
            std::memcpy(FStore.Pointer, &block, sizeof block);
        }
        std::memcpy(HeapElements(), other.HeapElements(), stored * sizeof(T));
        // This block may reach further than the other one.
        std::fill(HeapElements() + stored, HeapElements() + std::min(HeapCapacity(), n), T());
        FSize = uint32_t(n) | kOnHeap;
    }

    // The run form's contents on the heap, in a block that holds the run
    // and the first `need` elements (at least one element, so that an
    // empty array has somewhere to point); the default values past it take
    // no room. Elements [skipFrom, need) are left unwritten: the caller
    // writes them.
    void Materialize(size_t need, size_t skipFrom) {
        const size_t n = size();
        const auto run = FStore.Run;
        const size_t cap = std::max<size_t>({need, run.Count, 1});
        char* block = NewBlock(cap);
        T* e = reinterpret_cast<T*>(block + kHeader);
        skipFrom = std::min(skipFrom, need);
        FillFromRun(e, 0, skipFrom, run);
        FillFromRun(e, need, std::min(cap, n), run);
        std::memcpy(FStore.Pointer, &block, sizeof block);
        FSize = uint32_t(n) | kOnHeap;
    }
    static void FillFromRun(T* e, size_t from, size_t to, const RunForm& run) {
        if (from >= to) return;
        const size_t runEnd = std::clamp<size_t>(run.Count, from, to);
        std::fill(e + from, e + runEnd, run.Value);
        std::fill(e + runEnd, e + to, T());
    }
    // The heap block grown to hold at least `need` elements (`cap` of them
    // when that is more): the elements from the old block's end up to the
    // size are default values, written as such except for [skipFrom,
    // need), which the caller writes.
    void Grow(size_t need, size_t skipFrom, size_t cap) {
        const size_t n = size(), oldCap = HeapCapacity();
        const size_t keep = std::min(oldCap, n);
        cap = std::max<size_t>({cap, need, 1});
        if (cap >= kOnHeap) throw std::bad_alloc();
        char* block = compact_array_detail::ResizeHeapBlock(
            HeapBlock(), kHeader + oldCap * sizeof(T), kHeader + cap * sizeof(T),
            kHeader + keep * sizeof(T));
        if (!block) throw std::bad_alloc();
        const uint32_t cap32 = uint32_t(cap);
        std::memcpy(block, &cap32, sizeof cap32);
        std::memcpy(FStore.Pointer, &block, sizeof block);
        T* e = HeapElements();
        need = std::max(need, keep);
        skipFrom = std::clamp(skipFrom, keep, need);
        std::fill(e + keep, e + skipFrom, T());
        std::fill(e + need, e + std::max(need, std::min(cap, n)), T());
    }
    // Back to the run form when the heap contents have its shape.
    bool TryUniform() {
        const size_t n = std::min(size(), HeapCapacity());
        const T* e = HeapElements();
        const T value = n > 0 ? e[0] : T();
        // The first value's run, then nothing but default values.
        size_t run = RunEnd(e, 1, n, value);
        if (run < n && (Same(value, T()) || !Same(e[run], T()) || RunEnd(e, run, n, T()) < n))
            return false;
        if (Same(value, T())) run = 0;
        if (compact_array_detail::DropOwner(HeapBlock())) FreeArrayBlock(HeapBlock(), HeapBytes());
        FStore.Run.Value = value;
        FStore.Run.Count = uint32_t(run);
        FSize = uint32_t(size());
        return true;
    }
    // The first index from `from` on (at most `n`) whose element is not
    // `value`; words four at a time.
    static size_t RunEnd(const T* e, size_t from, size_t n, const T& value) {
        size_t i = from;
#if defined(__SSE2__)
        if constexpr (sizeof(T) == 4) {
            uint32_t word;
            std::memcpy(&word, &value, sizeof word);
            const __m128i v = _mm_set1_epi32(int32_t(word));
            for (; i + 4 <= n; i += 4) {
                const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(at, v)) != 0xFFFF) break;
            }
        }
#endif
        while (i < n && Same(e[i], value))
            ++i;
        return i;
    }
    static char* NewBlock(size_t cap) {
        if (cap >= kOnHeap) throw std::bad_alloc();
        char* block = static_cast<char*>(AllocateArrayBlock(kHeader + cap * sizeof(T)));
        if (!block) throw std::bad_alloc();
        const uint32_t cap32 = uint32_t(cap);
        std::memcpy(block, &cap32, sizeof cap32);
        compact_array_detail::SetOtherOwners(block, 0);
        return block;
    }
    // The heap block shrunk to `cap` elements (at least the present ones)
    // by an exact copy (ResizeHeapBlock).
    void MoveTo(size_t cap) {
        const size_t n = size();
        cap = std::max<size_t>({cap, n, 1});
        if (cap >= kOnHeap) throw std::bad_alloc();
        char* block = compact_array_detail::ResizeHeapBlock(
            HeapBlock(), kHeader + HeapCapacity() * sizeof(T), kHeader + cap * sizeof(T),
            kHeader + n * sizeof(T));
        if (!block) throw std::bad_alloc();
        const uint32_t cap32 = uint32_t(cap);
        std::memcpy(block, &cap32, sizeof cap32);
        std::memcpy(FStore.Pointer, &block, sizeof block);
        FSize = uint32_t(n) | kOnHeap;
    }

    // The run, or the heap block's address.
    union Store {
        RunForm Run;
        unsigned char Pointer[8];
    } FStore{RunForm{}};
    uint32_t FSize = 0; // the top bit tells that the elements are on the heap

public:
    // ---- The quick append of a paragraph's text ------------------------
    // AppendInside(at, value) when the array holds `n` elements, nothing
    // when it holds another number (a paragraph without attribute words):
    // the step a paragraph's quick append takes for every character. Each
    // form is recognised by one compare of the size word: the run form
    // with `n` elements is extended without a call, and on the heap the
    // insert at the end of the text is one store (the text ends at `at`,
    // so nothing moves; past the heap block it grows). `n` must be below
    // the heap mark.
    void AppendInsideIfSized(size_t at, uint32_t n, const T& value) {
        if (FSize == n) {
            uint32_t& run = FStore.Run.Count;
            if (Same(value, T())) {
                if (at >= run) return; // zeros into zeros
            } else if (at == run && (at == 0 || Same(value, FStore.Run.Value))) {
                FStore.Run.Value = value;
                run = uint32_t(at + 1);
                return;
            }
            InsertShift(at, 1, at, value);
        } else if (FSize == (n | kOnHeap) && at < n) {
            OwnBlock();
            // The block may end before the size (the words past it read
            // as 0): beyond it the insert grows it.
            if (at < HeapCapacity())
                HeapElements()[at] = value;
            else
                InsertShift(at, 1, at, value);
        }
    }
};

} // namespace verbora
