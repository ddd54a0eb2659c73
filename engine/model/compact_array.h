#pragma once
// An array for the per-paragraph data, with the operations of a standard
// vector that the engine uses on it. A document holds hundreds of
// thousands of paragraphs, most of them short and never formatted, and
// three words of empty vector per array add up: TWPCompactArray is one
// pointer; length and capacity live in the heap block in front of the
// elements, so an empty array costs eight bytes and no allocation; the
// line records' block of one element has no header at all (TWPCompactForm).
// The text (TWPTextArray, text_array.h) and the attribute words
// (TWPUniformArray, uniform_array.h) keep short contents in the array
// itself and share the heap blocks described below.
// Iterators are plain pointers and, as with a vector, every growth or
// shrink may move the elements. Element access (iterators, indexing,
// comparison) is written once for all the engine's arrays in ArrayAccess
// (array_access.h), from each array's data() and size().
#include "engine/model/array_access.h"
#include "engine/model/block_pool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace verbora {

namespace compact_array_detail {

// The capacity for `need` elements when `cap` is too small: at least
// doubled, so that appending one element at a time stays linear overall.
inline size_t Grown(size_t cap, size_t need) {
    return std::max(need, cap * 2);
}

// A heap block of plain bytes resized from `oldBytes` to `bytes`, keeping
// the first `keep` bytes; nullptr when memory runs out (the old block is
// then still valid). Blocks come from the paragraph pool (block_pool.h).
inline char* ResizeHeapBlock(char* block, size_t oldBytes, size_t bytes, size_t keep) {
    return static_cast<char*>(ResizeArrayBlock(block, oldBytes, bytes, keep));
}

// The heap blocks of TWPTextArray and TWPUniformArray begin with two
// words: the capacity, then how many arrays hold the block besides the
// first. A copy of a document shares its paragraphs' blocks with the
// original (ShareFrom) instead of copying them; whichever array writes
// first takes a copy of its own, so each keeps the contents it had.
inline std::atomic_ref<uint32_t> OtherOwners(char* block) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(block + sizeof(uint32_t)));
}
inline void SetOtherOwners(char* block, uint32_t n) {
    std::memcpy(block + sizeof(uint32_t), &n, sizeof n);
}
inline bool IsSharedBlock(char* block) {
    return OtherOwners(block).load(std::memory_order_acquire) != 0;
}
inline void AddOwner(char* block) {
    OtherOwners(block).fetch_add(1, std::memory_order_relaxed);
}
// One holder gives the block up: true when it was the last, and the block
// must be freed.
inline bool DropOwner(char* block) {
    if (!IsSharedBlock(block)) return true;
    return OtherOwners(block).fetch_sub(1, std::memory_order_acq_rel) == 0;
}

// The heap block whose address an array keeps in its store, and the
// capacity written in the block's first word.
inline char* StoredBlock(const unsigned char (&pointer)[sizeof(char*)]) {
    char* p;
    std::memcpy(&p, pointer, sizeof p);
    return p;
}
inline size_t BlockCapacity(const char* block) {
    uint32_t cap;
    std::memcpy(&cap, block, sizeof cap);
    return cap;
}

} // namespace compact_array_detail

// How an array holds a single element. Headed: every block begins with the
// length and the capacity. OneAlone: a block of capacity 1 is that element's
// room alone, without the header, which every access then has to tell
// apart; that pays only where one element is what most arrays hold.
enum class TWPCompactForm { Headed, OneAlone };

// The form an array of T takes. The line records of a paragraph are held
// one alone: most paragraphs of a long document are one line. Everything
// else (attribute words, object indices and references) keeps the one form
// with the single test on its access paths.
template <typename T> inline constexpr TWPCompactForm WPCompactFormOf = TWPCompactForm::Headed;
struct TLine;
template <> inline constexpr TWPCompactForm WPCompactFormOf<TLine> = TWPCompactForm::OneAlone;

template <typename T, TWPCompactForm Form = WPCompactFormOf<T>>
class TWPCompactArray : public ArrayAccess<TWPCompactArray<T, Form>, T> {
    static_assert(alignof(T) <= 8, "elements follow an eight-byte header");

    struct Header {
        uint32_t size;
        uint32_t cap;
    };
    static constexpr bool kOneAlone = Form == TWPCompactForm::OneAlone;
    // A block of one element alone is tagged in the array's word (kSingle),
    // with whether the element is there (kFull); blocks are aligned to
    // eight bytes, so the low bits are free.
    static constexpr uintptr_t kSingle = 1, kFull = 2, kTags = 7;

public:
    TWPCompactArray() noexcept = default;
    explicit TWPCompactArray(size_t n) { resize(n); }
    TWPCompactArray(size_t n, const T& value) { assign(n, value); }
    TWPCompactArray(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    template <std::input_iterator It> TWPCompactArray(It first, It last) { assign(first, last); }
    TWPCompactArray(const TWPCompactArray& other) { assign(other.begin(), other.end()); }
    TWPCompactArray(TWPCompactArray&& other) noexcept : FBits(std::exchange(other.FBits, 0)) {}
    ~TWPCompactArray() { Release(); }

    TWPCompactArray& operator=(const TWPCompactArray& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    TWPCompactArray& operator=(TWPCompactArray&& other) noexcept {
        if (this != &other) {
            Release();
            FBits = std::exchange(other.FBits, 0);
        }
        return *this;
    }
    TWPCompactArray& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    // Code that builds its elements in a vector hands them over as it is.
    TWPCompactArray(const std::vector<T>& values) { assign(values.begin(), values.end()); }
    TWPCompactArray& operator=(const std::vector<T>& values) {
        assign(values.begin(), values.end());
        return *this;
    }

    size_t size() const {
        if constexpr (kOneAlone)
            if (FBits & kSingle) return (FBits & kFull) ? 1 : 0;
        return FBits ? Head()->size : 0;
    }
    size_t capacity() const {
        if constexpr (kOneAlone)
            if (FBits & kSingle) return 1;
        return FBits ? Head()->cap : 0;
    }
    // A heap block is held (perhaps with no element in it).
    bool HasStorage() const { return FBits != 0; }
    // The bytes of that block, as it was allocated; 0 without one.
    size_t HeapBytes() const { return FBits ? BlockBytes(capacity()) : 0; }
    T* data() { return Elements(); }
    const T* data() const { return Elements(); }

    void reserve(size_t n) {
        if (n > capacity()) Reallocate(n);
    }
    void shrink_to_fit() {
        const size_t n = size();
        if (!FBits || n == capacity()) return;
        if (n == 0)
            Release();
        else if ((!kOneAlone || n > 1) &&
                 SameArrayBlockClass(BlockBytes(n), BlockBytes(capacity())))
            Head()->cap = uint32_t(n); // the block already is the smallest that fits
        else
            Reallocate(n);
    }
    // Drops the elements and keeps the storage, as a vector does.
    void clear() {
        if (!FBits) return;
        std::destroy_n(Elements(), size());
        SetSize(0);
    }
    void resize(size_t n) {
        ResizeWith(n, [](T* p) { ::new (static_cast<void*>(p)) T(); });
    }
    void resize(size_t n, const T& value) {
        ResizeWith(n, [&value](T* p) { ::new (static_cast<void*>(p)) T(value); });
    }
    void assign(size_t n, const T& value) {
        clear();
        resize(n, value);
    }
    template <std::input_iterator It> void assign(It first, It last) {
        clear();
        if constexpr (std::forward_iterator<It>) reserve(size_t(std::distance(first, last)));
        for (; first != last; ++first)
            emplace_back(*first);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <typename... Args> T& emplace_back(Args&&... args) {
        const size_t n = size();
        if (n == capacity()) {
            // The value may come from this array: build it before moving.
            T value(std::forward<Args>(args)...);
            Reallocate(compact_array_detail::Grown(n, n + 1));
            ::new (static_cast<void*>(Elements() + n)) T(std::move(value));
        } else {
            ::new (static_cast<void*>(Elements() + n)) T(std::forward<Args>(args)...);
        }
        SetSize(n + 1);
        return Elements()[n];
    }
    void pop_back() {
        const size_t n = size();
        std::destroy_at(Elements() + n - 1);
        SetSize(n - 1);
    }
    T* erase(const T* first, const T* last) {
        T* f = this->begin() + (first - this->begin());
        T* l = this->begin() + (last - this->begin());
        if (f == l) return f;
        T* newEnd = std::move(l, this->end(), f);
        std::destroy(newEnd, this->end());
        SetSize(size_t(newEnd - this->begin()));
        return f;
    }
    T* erase(const T* pos) { return erase(pos, pos + 1); }
    T* insert(const T* pos, T value) {
        const size_t at = size_t(pos - this->begin());
        emplace_back(std::move(value));
        std::rotate(this->begin() + at, this->end() - 1, this->end());
        return this->begin() + at;
    }

    void swap(TWPCompactArray& other) noexcept { std::swap(FBits, other.FBits); }

private:
    static bool Alone(size_t cap) { return kOneAlone && cap == 1; }
    char* Block() const {
        if constexpr (kOneAlone) return reinterpret_cast<char*>(FBits & ~kTags);
        return reinterpret_cast<char*>(FBits);
    }
    Header* Head() const { return reinterpret_cast<Header*>(FBits); }
    T* Elements() const {
        if constexpr (kOneAlone)
            if (FBits & kSingle) return reinterpret_cast<T*>(Block());
        return FBits ? reinterpret_cast<T*>(Block() + sizeof(Header)) : nullptr;
    }
    void SetSize(size_t n) {
        if constexpr (kOneAlone) {
            if (FBits & kSingle) {
                FBits = n ? (FBits | kFull) : (FBits & ~kFull);
                return;
            }
        }
        Head()->size = uint32_t(n);
    }

    // The block for `cap` elements: one element's room alone, or the
    // elements behind the header.
    static size_t BlockBytes(size_t cap) {
        return Alone(cap) ? sizeof(T) : sizeof(Header) + cap * sizeof(T);
    }

    void Release() noexcept {
        if (!FBits) return;
        std::destroy_n(Elements(), size());
        FreeArrayBlock(Block(), BlockBytes(capacity()));
        FBits = 0;
    }

    // New storage for `cap` elements (at least the present ones).
    void Reallocate(size_t cap) {
        if (cap > UINT32_MAX) throw std::bad_alloc();
        const size_t n = size();
        cap = std::max(cap, n);
        auto* block = static_cast<char*>(AllocateArrayBlock(BlockBytes(cap)));
        if (!block) throw std::bad_alloc();
        T* to = reinterpret_cast<T*>(Alone(cap) ? block : block + sizeof(Header));
        if (FBits) {
            std::uninitialized_move_n(Elements(), n, to);
            std::destroy_n(Elements(), n);
            FreeArrayBlock(Block(), BlockBytes(capacity()));
        }
        if (Alone(cap)) {
            FBits = reinterpret_cast<uintptr_t>(block) | kSingle | (n ? kFull : 0);
        } else {
            auto* h = reinterpret_cast<Header*>(block);
            h->size = uint32_t(n);
            h->cap = uint32_t(cap);
            FBits = reinterpret_cast<uintptr_t>(h);
        }
    }

    template <typename Make> void ResizeWith(size_t n, Make make) {
        const size_t old = size();
        if (n < old) {
            std::destroy(Elements() + n, Elements() + old);
            SetSize(n);
            return;
        }
        if (n == old) return;
        if (n > capacity()) Reallocate(compact_array_detail::Grown(capacity(), n));
        for (size_t i = old; i < n; ++i) {
            make(Elements() + i);
            SetSize(i + 1); // a throwing constructor leaves a valid array
        }
    }

    // 0, a Header block, or (OneAlone) a single element's block tagged
    // kSingle.
    uintptr_t FBits = 0;
};

template <typename T, TWPCompactForm Form, typename Pred>
size_t erase_if(TWPCompactArray<T, Form>& array, Pred pred) {
    T* newEnd = std::remove_if(array.begin(), array.end(), pred);
    const size_t removed = size_t(array.end() - newEnd);
    array.erase(newEnd, array.end());
    return removed;
}

} // namespace verbora
