#pragma once
// One distinct set of character attributes (codes 1..16), as stored in the
// attribute cache. Characters refer to such records by cache index only.
#include <array>
#include <cstdint>
#include <cstring>

namespace verbora {

// Number of character attribute codes (1..16) a record can hold.
inline constexpr int WPCharAttrCodeCount = 16;

// Mask bit of each character attribute code: entry c - 1 belongs to code c.
inline constexpr std::array<uint16_t, WPCharAttrCodeCount> WPCharAttrMaskBits = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};

// The style bits live in two codes that are combined rather than replaced:
// code 6 says which style bits are decided, code 7 which of those are on.
inline constexpr int WPCharAttrStyleMaskCode = 6;
inline constexpr int WPCharAttrStyleOnCode = 7;

// Bits 0..15 of MaskHash are the mask, bits 16..31 a hash of the values that
// is kept for callers but never compared.
inline constexpr uint32_t WPCharAttrMaskPart = 0x0000FFFF;
inline constexpr uint32_t WPCharAttrHashPart = 0xFFFF0000;

// Plain record, copied by value. Values[c - 1] is the value of code c; only
// the low 16 bits of an attribute value are kept, so a baseline shift of -2
// is stored as $FFFE.
struct TWPCharAttr {
    uint32_t MaskHash = 0;
    uint16_t Values[WPCharAttrCodeCount] = {};

    uint16_t Mask() const { return uint16_t(MaskHash & WPCharAttrMaskPart); }
    bool IsEmpty() const { return Mask() == 0; }

    // Codes outside 1..16 are never defined and read as 0.
    bool HasCode(int code) const {
        return code >= 1 && code <= WPCharAttrCodeCount &&
               (MaskHash & WPCharAttrMaskBits[code - 1]) != 0;
    }
    uint16_t Value(int code) const {
        return code >= 1 && code <= WPCharAttrCodeCount ? Values[code - 1] : 0;
    }
    // Defines the code with the low 16 bits of the value.
    void SetCode(int code, int32_t value) {
        if (code < 1 || code > WPCharAttrCodeCount) return;
        Values[code - 1] = uint16_t(value);
        MaskHash |= WPCharAttrMaskBits[code - 1];
    }
    // Removes the code: mask bit and value are cleared.
    void RemoveCode(int code) {
        if (code < 1 || code > WPCharAttrCodeCount) return;
        Values[code - 1] = 0;
        MaskHash &= ~uint32_t(WPCharAttrMaskBits[code - 1]);
    }
    void Clear() { *this = TWPCharAttr{}; }
};

static_assert(sizeof(TWPCharAttr) == 36, "record is a mask word and 16 value words");

// Records are equal when mask and value words are; the hash half is ignored.
inline bool SameCharAttr(const TWPCharAttr& a, const TWPCharAttr& b) {
    return a.Mask() == b.Mask() && std::memcmp(a.Values, b.Values, sizeof(a.Values)) == 0;
}

} // namespace verbora
