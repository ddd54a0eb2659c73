#pragma once
// TWPSpellMarks: what the spell checker found in the characters of one
// paragraph (checked, misspelt, the second kind of mark), kept beside the
// attribute words rather than in them. Marking a word would otherwise give
// every checked paragraph an attribute word per character on the heap,
// four bytes a character, just for a few bits; here a paragraph holds a
// sorted list of runs of equally marked characters, and none at all while
// nothing is marked. A paragraph checked as a whole is one run of checked
// characters broken only by its misspelt words; one run from the first
// character on (a paragraph without a misspelt word) is held in the
// store's own word, without a heap block.
//
// The marks are the flag bits below, the bits they had in the attribute
// words, so that a reader can add them to a character's attribute word
// where it tells characters apart by their words (the painter ends a run
// where either changes). The paragraph keeps the runs in step with its
// text: inserted characters are unmarked, erased ones take their marks
// with them, and whatever replaces the text as a whole drops them.
#include "engine/model/compact_array.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace verbora {

inline constexpr uint32_t WPCharFlagSpellChecked = 1u << 25;
inline constexpr uint32_t WPCharFlagMisspelled = 1u << 26;
inline constexpr uint32_t WPCharFlagCheckMark2 = 1u << 27;
inline constexpr uint32_t WPCharFlagSpellMarks =
    WPCharFlagSpellChecked | WPCharFlagMisspelled | WPCharFlagCheckMark2;

class TWPSpellMarks {
public:
    TWPSpellMarks() noexcept { ::new (static_cast<void*>(FStore)) TRuns(); }
    TWPSpellMarks(const TWPSpellMarks& other) : TWPSpellMarks() { *this = other; }
    TWPSpellMarks& operator=(const TWPSpellMarks& other);
    ~TWPSpellMarks() { Release(); }

    // The marks of the character at `pos` (0 for none).
    uint32_t At(int32_t pos) const {
        int32_t until = 0;
        return At(pos, until);
    }
    // The same, and in `until` the first position after `pos` whose marks
    // may differ (INT32_MAX when none further on has any).
    uint32_t At(int32_t pos, int32_t& until) const;
    // Characters [from, to) get (marks & ~clear) | set; bits of `set`
    // other than the marks are left out.
    void Change(int32_t from, int32_t to, uint32_t clear, uint32_t set);
    void Clear(int32_t from, int32_t to) { Change(from, to, ~0u, 0); }
    // Count unmarked characters come in at `at`; those from `at` on move up.
    void Insert(int32_t at, int32_t count);
    // Count characters from `at` go; those after them move down.
    void Erase(int32_t at, int32_t count);
    // The marks from `at` on move to the front of `to` (whatever it had
    // goes), as a paragraph's tail moves into a new paragraph.
    void MoveTail(int32_t at, TWPSpellMarks& to);
    void clear() {
        Release();
        ::new (static_cast<void*>(FStore)) TRuns();
    }
    bool empty() const { return Word() == 0 || (!Packed() && Runs().empty()); }
    // Runs held, and the bytes of their heap block (for memory reports).
    size_t RunCount() const { return Packed() ? 1 : Runs().size(); }
    size_t HeapBytes() const;

    bool operator==(const TWPSpellMarks& other) const;

private:
    // Characters [Start, End) with the same marks, never 0; runs are sorted,
    // apart, and two that touch have different marks.
    struct TRun {
        int32_t Start;
        int32_t End;
        uint32_t Marks;
    };
    // A run as it is held, in eight bytes: the end in the low 29 bits of a
    // word, the marks in the 3 above. Marks stop at kEnd: characters past
    // it (a paragraph of more than 500 million) are never marked, and the
    // checker asks for their words each time.
    static constexpr int32_t kEnd = (1 << 29) - 1;
    struct THeld {
        int32_t Start;
        uint32_t EndMarks;
    };
    using TRuns = TWPCompactArray<THeld>;
    static THeld Held(const TRun& r) {
        return {r.Start, uint32_t(r.End) | (((r.Marks >> 25) & 7) << 29)};
    }
    TRun Run(size_t k) const {
        const THeld h = Runs()[k];
        return {h.Start, int32_t(h.EndMarks & uint32_t(kEnd)), (h.EndMarks >> 29) << 25};
    }
    void SetRun(size_t k, const TRun& r) { Runs()[k] = Held(r); }
    static_assert(sizeof(TRuns) == sizeof(uint64_t) && alignof(TRuns) <= alignof(uint64_t));

    // The store is either an array of runs (its one pointer: 0 or a block,
    // whose low bit is 0) or a packed run from position 0: the low bit 1,
    // the marks above it, the end in the high half.
    uint64_t Word() const {
        uint64_t w;
        std::memcpy(&w, FStore, sizeof w);
        return w;
    }
    bool Packed() const { return Word() & 1; }
    TRun PackedRun() const {
        const uint64_t w = Word();
        return {0, int32_t(w >> 32), uint32_t((w >> 1) & 7) << 25};
    }
    TRuns& Runs() { return *std::launder(reinterpret_cast<TRuns*>(FStore)); }
    const TRuns& Runs() const { return *std::launder(reinterpret_cast<const TRuns*>(FStore)); }
    void Release() noexcept {
        if (!Packed()) Runs().~TRuns();
    }
    // The runs as an array, for a change.
    TRuns& Unpack();
    // Back to the packed form where the runs allow it, without a heap
    // block when they are gone.
    void Pack();
    // The first run that ends after `pos`.
    size_t FirstEndingAfter(int32_t pos) const;
    // Runs [first, last) become the `count` runs at `pieces` (sorted,
    // within the gap the neighbours leave), joined with the neighbours
    // where they touch with the same marks. The pieces may be changed.
    void Splice(size_t first, size_t last, TRun* pieces, size_t count);

    alignas(uint64_t) unsigned char FStore[sizeof(uint64_t)];
};

} // namespace verbora
