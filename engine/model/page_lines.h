#pragma once
// The line records of a formatted page. The page itself belongs to the
// document layer; its line list lives here so that paragraphs and their
// objects can read the lines they were laid out into without depending on
// the document layer.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace verbora {

class TParagraph;

// Flags of a line record.
inline constexpr uint32_t WPLineFlagFrame = 0x2;         // stands for a table or cell box
inline constexpr uint32_t WPLineFlagFrameAsText = 0x10;  // a frame line hit tests treat as text
inline constexpr uint32_t WPLineFlagNoHitTest = 0x40000; // left out of hit tests and counts

// The paragraph of a line record, read and written as a TParagraph*, held
// in six bytes: a user-space address of this platform has 48 significant
// bits (the upper ones repeat bit 47). Every line of a long document has a
// record, and the two bytes it saves let the record take 40 bytes, not 48.
class TWPLineParRef {
public:
    TWPLineParRef() = default;
    TWPLineParRef(TParagraph* par) { Set(par); } // NOLINT: stands for the pointer
    TWPLineParRef& operator=(TParagraph* par) {
        Set(par);
        return *this;
    }
    operator TParagraph*() const { // NOLINT: stands for the pointer
        const uint64_t low =
            uint64_t(FBits[0]) | uint64_t(FBits[1]) << 16 | uint64_t(FBits[2]) << 32;
        // Bit 47 repeated into the upper 16 bits.
        return reinterpret_cast<TParagraph*>(uintptr_t(int64_t(low << 16) >> 16));
    }
    TParagraph* operator->() const { return *this; }

private:
    void Set(TParagraph* par) {
        const auto v = uint64_t(reinterpret_cast<uintptr_t>(par));
        assert(uint64_t(int64_t(v << 16) >> 16) == v && "a canonical 48-bit address");
        FBits[0] = uint16_t(v);
        FBits[1] = uint16_t(v >> 16);
        FBits[2] = uint16_t(v >> 32);
    }
    uint16_t FBits[3] = {0, 0, 0};
};

// One formatted line on a page, pixels of the page's resolution. Copied
// whole.
struct TWPVirtPageImageLineRef {
    TWPLineParRef Par;
    uint16_t LineNr = 0; // line number within the paragraph
    uint32_t lineflags = 0;
    int32_t txoff = 0;
    int32_t x = 0;
    int32_t Y = 0;
    int32_t w = 0;
    int32_t h = 0;
    uint16_t table_col = 0;
    uint16_t extrah = 0;     // extra height below the line
    uint16_t tybase = 0;     // base line
    uint16_t NextLineNr = 0; // index of the continuation record, 0 = none
};
static_assert(sizeof(TWPVirtPageImageLineRef) == 40, "a line record takes 40 bytes");

class TWPVirtPageLines {
public:
    // Storage grows by a quarter, by at most this many records at a time.
    static constexpr int32_t LineCapacityStep = 100;

    // Appends a copy of the record and returns its index.
    int32_t AppendLine(const TWPVirtPageImageLineRef& lineData);
    // Copies line `nr`; false for an index outside the used records. A count
    // beyond the storage is cut back to it and answered with false.
    bool GetLine(int32_t nr, TWPVirtPageImageLineRef& lineData);
    // The record of line `nr`, or nullptr.
    const TWPVirtPageImageLineRef* LineAt(int32_t nr) const;
    TWPVirtPageImageLineRef* LineAt(int32_t nr) {
        return const_cast<TWPVirtPageImageLineRef*>(std::as_const(*this).LineAt(nr));
    }
    // h + extrah of line `nr` and of its continuation lines.
    int32_t GetLineTotalHeight(int32_t nr) const;

    int32_t LineCount() const { return iLineResCount; }
    // Only counts within the storage are taken.
    void SetLineCount(int32_t n) {
        if (n >= 0 && n <= LineCapacity()) iLineResCount = n;
    }
    int32_t LineCapacity() const { return int32_t(fLineRes.size()); }
    // Storage for `n` records, reserved exactly, when it holds fewer.
    void ReserveLines(int32_t n);

protected:
    // Drops the used records; the storage stays.
    void ClearLines() { iLineResCount = 0; }

private:
    std::vector<TWPVirtPageImageLineRef> fLineRes;
    int32_t iLineResCount = 0;
};

} // namespace verbora
