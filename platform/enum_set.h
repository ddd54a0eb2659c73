#pragma once
// A set of enumeration values (enumerators 0..63), the one set type of the
// code base. A set whose enumeration has fewer values may be held in a
// narrower word (`Bits`), where many records carry one: the paragraph's.
#include <cstdint>
#include <initializer_list>

namespace kesto::platform {

template <typename E, typename Bits = uint64_t> class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> values) {
        for (E v : values)
            insert(v);
    }
    static constexpr EnumSet fromBits(uint64_t bits) {
        EnumSet s;
        s.FBits = Bits(bits);
        return s;
    }
    constexpr bool contains(E v) const { return (FBits & bit(v)) != 0; }
    constexpr void insert(E v) { FBits |= bit(v); }
    constexpr void erase(E v) { FBits &= Bits(~bit(v)); }
    constexpr void clear() { FBits = 0; }
    constexpr bool empty() const { return FBits == 0; }
    constexpr uint64_t bits() const { return FBits; }
    constexpr EnumSet operator|(EnumSet o) const { return fromBits(FBits | o.FBits); }
    constexpr EnumSet operator&(EnumSet o) const { return fromBits(FBits & o.FBits); }
    constexpr EnumSet operator-(EnumSet o) const { return fromBits(FBits & Bits(~o.FBits)); }
    constexpr EnumSet& operator|=(EnumSet o) {
        FBits |= o.FBits;
        return *this;
    }
    constexpr EnumSet& operator&=(EnumSet o) {
        FBits &= o.FBits;
        return *this;
    }
    constexpr EnumSet& operator-=(EnumSet o) {
        FBits &= Bits(~o.FBits);
        return *this;
    }
    constexpr bool operator==(const EnumSet&) const = default;

private:
    static constexpr Bits bit(E v) { return Bits(Bits(1) << static_cast<unsigned>(v)); }
    Bits FBits = 0;
};

} // namespace kesto::platform
