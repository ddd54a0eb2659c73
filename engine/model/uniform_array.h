#pragma once
// TWPUniformArray: the attribute words of a paragraph. Nearly every
// paragraph a reader makes has one attribute for all its characters, and
// the room past the text holds zeros; an array of one word per character
// then repeats one value. While its contents have that shape (a run of one
// value followed by default values) the array keeps only the value and the
// run's length, in twelve bytes and no heap block. Anything else lives on
// the heap as in TWPInlineArray.
//
// Reads through a const array never allocate. Writes that keep the shape
// (Set, Fill, resize, push_back, appending at the end of the run) do not
// either. Everything that hands out a writable reference, pointer or
// iterator (non-const operator[], data(), begin()) first moves the
// contents to the heap, so callers keep the vector semantics they rely
// on; shrink_to_fit gives the heap block back when the shape allows it.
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

namespace verbora {

template <typename T> class TWPUniformArray {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 4 && sizeof(T) <= 4,
                  "small plain elements only");
    static constexpr uint32_t kOnHeap = 0x80000000u;
    // Elements on the heap follow their capacity.
    static constexpr size_t kHeader = 4;

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = T;
    using pointer = T*;
    using iterator = T*;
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
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    size_t size() const { return FSize & ~kOnHeap; }
    // Without a heap block the contents need no room beyond their length.
    size_t capacity() const {
        return OnHeap() ? HeapCapacity() : std::max<size_t>(size(), kInline);
    }
    bool empty() const { return size() == 0; }
    // True while the contents are held without a heap block.
    bool IsUniform() const { return !OnHeap(); }

    // Reading.
    T At(size_t i) const {
        if (OnHeap()) return HeapElements()[i];
        return i < FStore.Run.Count ? FStore.Run.Value : T();
    }
    T operator[](size_t i) const { return At(i); }
    T front() const { return At(0); }
    T back() const { return At(size() - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Writable access: the contents move to the heap first.
    T* data() {
        Materialize();
        return OnHeap() ? HeapElements() : nullptr;
    }
    T& operator[](size_t i) { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }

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
            Materialize();
        }
        std::fill(HeapElements() + from, HeapElements() + to, value);
    }

    // InsertShift(at, 1, at, value) where `at` lies inside the array and
    // not before the run: the append at the end of a paragraph's text, in
    // the run form and without a call. False when it would need more (the
    // caller then calls InsertShift).
    bool TryAppendToRun(size_t at, const T& value) {
        if (!OnHeap() && at < size()) return AppendToRunForm(at, value);
        return false;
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
            Materialize();
        }
        T* e = HeapElements();
        std::copy_backward(e + from, e + end, e + end + count);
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
            Materialize();
        }
        T* e = HeapElements();
        std::copy(e + from + count, e + end, e + from);
        std::fill(e + end - count, e + end, T());
    }

    void reserve(size_t n) {
        if (OnHeap() && n > HeapCapacity()) MoveTo(n);
    }
    // Trimmed to the length; without a heap block when the shape allows.
    void shrink_to_fit() {
        if (!OnHeap()) return;
        if (TryUniform()) return;
        if (HeapCapacity() != size()) MoveTo(size());
    }
    void clear() {
        if (!OnHeap()) FStore.Run = {};
        SetSize(0);
    }
    void resize(size_t n) { resize(n, T()); }
    void resize(size_t n, const T& value) {
        const size_t old = size();
        if (n <= old) {
            SetSize(n);
            if (!OnHeap()) FStore.Run.Count = std::min<uint32_t>(FStore.Run.Count, uint32_t(n));
            return;
        }
        if (n >= kOnHeap) throw std::bad_alloc();
        if (!OnHeap()) {
            // Default values extend the tail, the run's value extends a
            // run that covers everything (or starts one in an empty array).
            if (Same(value, T())) return SetSize(n);
            if (FStore.Run.Count == old && (old == 0 || Same(value, FStore.Run.Value))) {
                FStore.Run.Value = value;
                FStore.Run.Count = uint32_t(n);
                return SetSize(n);
            }
            Materialize();
        }
        if (n > HeapCapacity()) MoveTo(compact_array_detail::Grown(HeapCapacity(), n));
        std::fill(HeapElements() + old, HeapElements() + n, value);
        SetSize(n);
    }
    // resize for a caller that writes every new element itself: on the
    // heap they are left as the storage has them; the run form holds
    // default values there, which costs nothing.
    void ResizeForOverwrite(size_t n) {
        if (!OnHeap() || n <= size()) return resize(n);
        if (n >= kOnHeap) throw std::bad_alloc();
        if (n > HeapCapacity()) MoveTo(compact_array_detail::Grown(HeapCapacity(), n));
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
    friend void swap(TWPUniformArray& a, TWPUniformArray& b) noexcept { a.swap(b); }
    friend bool operator==(const TWPUniformArray& a, const TWPUniformArray& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TWPUniformArray& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
    // The run-form part of TryAppendToRun (not on the heap, `at` inside):
    // a default value past the run needs nothing, the run's value (or any
    // value in an empty run) right at its end lengthens it.
    bool AppendToRunForm(size_t at, const T& value) {
        uint32_t& run = FStore.Run.Count;
        if (Same(value, T())) return at >= run; // zeros into zeros
        if (at != run || (at != 0 && !Same(value, FStore.Run.Value))) return false;
        FStore.Run.Value = value;
        run = uint32_t(at + 1);
        return true;
    }
    bool OnHeap() const { return (FSize & kOnHeap) != 0; }
    char* HeapBlock() const {
        char* p;
        std::memcpy(&p, FStore.Pointer, sizeof p);
        return p;
    }
    size_t HeapCapacity() const {
        uint32_t cap;
        std::memcpy(&cap, HeapBlock(), sizeof cap);
        return cap;
    }
    T* HeapElements() const { return reinterpret_cast<T*>(HeapBlock() + kHeader); }
    void SetSize(size_t n) { FSize = uint32_t(n) | (FSize & kOnHeap); }

    size_t HeapBytes() const { return kHeader + HeapCapacity() * sizeof(T); }

    void Release() noexcept {
        if (OnHeap()) FreeArrayBlock(HeapBlock(), HeapBytes());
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
        if (!OnHeap() || HeapCapacity() < n) {
            char* block = NewBlock(std::max<size_t>(n, 1));
            Release();
            std::memcpy(FStore.Pointer, &block, sizeof block);
        }
        std::memcpy(HeapElements(), other.HeapElements(), n * sizeof(T));
        FSize = uint32_t(n) | kOnHeap;
    }

    // The contents on the heap in a block of exactly their length (at
    // least one element, so that an empty array has somewhere to point).
    void Materialize() {
        if (OnHeap()) return;
        const size_t n = size();
        const auto run = FStore.Run;
        char* block = NewBlock(std::max<size_t>(n, 1));
        T* e = reinterpret_cast<T*>(block + kHeader);
        std::fill(e, e + run.Count, run.Value);
        std::fill(e + run.Count, e + n, T());
        std::memcpy(FStore.Pointer, &block, sizeof block);
        FSize = uint32_t(n) | kOnHeap;
    }
    // Back to the run form when the heap contents have its shape.
    bool TryUniform() {
        const size_t n = size();
        const T* e = HeapElements();
        size_t run = n;
        while (run > 0 && Same(e[run - 1], T()))
            --run;
        const T value = run > 0 ? e[0] : T();
        for (size_t i = 1; i < run; ++i)
            if (!Same(e[i], value)) return false;
        FreeArrayBlock(HeapBlock(), HeapBytes());
        FStore.Run.Value = value;
        FStore.Run.Count = uint32_t(run);
        FSize = uint32_t(n);
        return true;
    }
    static char* NewBlock(size_t cap) {
        if (cap >= kOnHeap) throw std::bad_alloc();
        char* block = static_cast<char*>(AllocateArrayBlock(kHeader + cap * sizeof(T)));
        if (!block) throw std::bad_alloc();
        const uint32_t cap32 = uint32_t(cap);
        std::memcpy(block, &cap32, sizeof cap32);
        return block;
    }
    // The heap block resized for `cap` elements (at least the present
    // ones): grown in place where the allocator can, shrunk by an exact
    // copy (ResizeHeapBlock).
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

    struct RunForm {
        T Value{};
        uint32_t Count = 0; // elements [0, Count) are Value, the rest T()
    };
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
    // so nothing moves). `n` must be below the heap mark.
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
            HeapElements()[at] = value;
        }
    }
};

} // namespace verbora
