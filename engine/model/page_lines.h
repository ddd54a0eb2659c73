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

class TWPVirtPageLines;

namespace page_lines_detail {
// The header of a live block; `room` records follow it, the first `cap`
// of them in use as the page's storage.
struct Live {
    uint32_t cap;
    uint32_t room;
    Live* prev;
    Live* next;
    TWPVirtPageLines* owner;
};
// The header of a packed block; the code of `cap` records follows it.
struct Packed {
    uint32_t cap;
    uint32_t bytes;
    uint32_t flags; // the line flags set in any of the records
};
} // namespace page_lines_detail

// The line records of a page. A long document has a record for every
// line, 40 bytes each, and nearly all of them belong to pages nobody looks
// at. The storage therefore has two forms:
//   live    the records in a heap block;
//   packed  the same records losslessly coded, a line of text mostly in a
//           byte (it follows the line before it: the next paragraph or the
//           paragraph's next line, below it, with the same geometry).
// Every access to a record (LineAt, GetLine, GetLineTotalHeight, AppendLine,
// ReserveLines) unpacks a packed page first, also through a const page, and
// puts a live one last in line for packing. LineCount(), LineCapacity()
// and AnyLineFlagged() answer from either form. All records of the storage are kept, also those
// beyond the count.
//
// WPPageLinesSafePoint packs the pages used longest ago while all live
// pages together hold more than WPPageLinesLiveBudget() bytes. It is called
// where no record is referenced: where the page formatter goes on to the
// next paragraph of the outermost level and after a page is painted, as
// the character positions are packed (not inside a nested TWPCharPosWork,
// whose outer layout or paint run may hold a record).
class TWPVirtPageLines {
    using Live = page_lines_detail::Live;
    using Packed = page_lines_detail::Packed;

public:
    // Storage grows by a quarter, by at most this many records at a time.
    static constexpr int32_t LineCapacityStep = 100;

    TWPVirtPageLines() noexcept = default;
    TWPVirtPageLines(const TWPVirtPageLines& other);
    TWPVirtPageLines(TWPVirtPageLines&& other) noexcept;
    TWPVirtPageLines& operator=(const TWPVirtPageLines& other);
    TWPVirtPageLines& operator=(TWPVirtPageLines&& other) noexcept;
    ~TWPVirtPageLines() { ReleaseLines(); }

    // Appends a copy of the record and returns its index.
    int32_t AppendLine(const TWPVirtPageImageLineRef& lineData);
    // Copies line `nr`; false for an index outside the used records. A count
    // beyond the storage is cut back to it and answered with false.
    bool GetLine(int32_t nr, TWPVirtPageImageLineRef& lineData);
    // The record of line `nr`, or nullptr. The pointer stays valid until
    // the storage grows or a safe point packs the page.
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
    int32_t LineCapacity() const {
        if (!FBits) return 0;
        return int32_t(LinesPacked() ? PackedHead()->cap : LiveHead()->cap);
    }
    // Storage for `n` records, reserved exactly, when it holds fewer.
    void ReserveLines(int32_t n);
    // Whether a used record has any of `flags`. A packed page none of whose
    // records has them answers from its code's header and stays packed; a
    // live page is read without being put last in line.
    bool AnyLineFlagged(uint32_t flags) const;

    // The records are held coded; the next access unpacks them.
    bool LinesPacked() const { return (FBits & kPackedBit) != 0; }
    // Codes the records now (nothing without storage or when packed).
    void PackLines();
    // The bytes of the heap block held (header included), 0 without one.
    size_t LineHeapBytes() const;

protected:
    // Drops the used records; the storage stays.
    void ClearLines() { iLineResCount = 0; }

private:
    static constexpr uintptr_t kPackedBit = 1;
    Live* LiveHead() const { return reinterpret_cast<Live*>(FBits); }
    Packed* PackedHead() const { return reinterpret_cast<Packed*>(FBits & ~kPackedBit); }
    // The live records, unpacked first; nullptr without storage.
    TWPVirtPageImageLineRef* Records() const;
    void UnpackLines() const;
    void ReleaseLines() noexcept;
    void CopyLinesFrom(const TWPVirtPageLines& other);
    void TakeLines(TWPVirtPageLines& other) noexcept;
    // A live storage of `cap` records in a block of `room`, the present
    // records kept and new ones default.
    void Reallocate(uint32_t cap, uint32_t room);

    // nullptr, a Live block, or a Packed block with kPackedBit set.
    mutable uintptr_t FBits = 0;
    int32_t iLineResCount = 0;
};

// The bytes all live pages' storage may hold before a safe point packs
// the pages used longest ago (default 2 MiB: the lines of some thousand
// pages, far more than a window shows or a key lays out again; a document
// of a few hundred pages is never packed).
size_t& WPPageLinesLiveBudget();
// The bytes the live pages hold now, and how many pages are packed.
size_t WPPageLinesLiveBytes();
size_t WPPageLinesPackedCount();
// Packs the pages used longest ago down to the budget, except the one used
// last; nothing inside a nested TWPCharPosWork.
void WPPageLinesSafePoint();

} // namespace verbora
