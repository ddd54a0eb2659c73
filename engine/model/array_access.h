#pragma once
// ArrayAccess: the element access that the engine's own arrays
// (TWPCompactArray, TWPUniformArray, TWPCharPosArray) offer
// as a standard vector does. Each array keeps its elements its own way and
// answers data() and size(); this base turns those two into iterators,
// indexing, front() and back(), the conversion to a vector, comparison and
// swap, so that the arrays do not each repeat them. It is an empty base of
// the array (the array passes itself as Derived), so it adds no bytes, and
// every accessor is an inline call of the array's own data() and size(),
// exactly the code each array wrote out before.
//
// Reads through a const array go through its const data(). An array that
// reads without a pointer (TWPUniformArray reads its run form in place)
// declares its own const readers, brings in the writable ones with
// using-declarations, and still gets cbegin(), cend(), empty(), the
// conversion, comparison and swap from here: those call whatever begin(),
// end(), size() and swap() the array has.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace verbora {

template <typename Derived, typename T> class ArrayAccess {
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    bool empty() const { return Self().size() == 0; }

    T* begin() { return Self().data(); }
    T* end() { return Self().data() + Self().size(); }
    T& operator[](size_t i) { return Self().data()[i]; }
    T& front() { return Self().data()[0]; }
    T& back() { return Self().data()[Self().size() - 1]; }

    const T* begin() const { return Self().data(); }
    const T* end() const { return Self().data() + Self().size(); }
    const T& operator[](size_t i) const { return Self().data()[i]; }
    const T& front() const { return Self().data()[0]; }
    const T& back() const { return Self().data()[Self().size() - 1]; }

    auto cbegin() const { return Self().begin(); }
    auto cend() const { return Self().end(); }

    operator std::vector<T>() const { return std::vector<T>(Self().begin(), Self().end()); }

    friend bool operator==(const Derived& a, const Derived& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const Derived& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend void swap(Derived& a, Derived& b) noexcept { a.swap(b); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

} // namespace verbora
