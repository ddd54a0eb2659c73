#pragma once
// TWPSpellMarks: what the spell checker found in the characters of one
// paragraph (checked, misspelt, the second kind of mark), kept beside the
// attribute words rather than in them. Marking a word would otherwise give
// every checked paragraph an attribute word per character on the heap,
// four bytes a character, just for a few bits; here a paragraph holds the
// steps of its marks, and nothing at all while nothing is marked.
//
// A step is the end of a stretch of equally marked characters with their
// marks, the stretch beginning where the step before ends (unmarked
// stretches between marked ones are steps too). A paragraph checked as a
// whole is a run of checked characters from its start, broken only by its
// misspelt words: one step per word that changes the marks, and none for
// what lies between. A step is held in two bytes (an end up to 8191 and
// the marks) while the paragraph's marks end there, in four beyond; up to
// three short steps, or one long one (a paragraph without a misspelt word),
// are held in the store's own word, without a heap block.
//
// The marks are the flag bits below, the bits they had in the attribute
// words, so that a reader can add them to a character's attribute word
// where it tells characters apart by their words (the painter ends a run
// where either changes). The paragraph keeps the marks in step with its
// text: inserted characters are unmarked, erased ones take their marks
// with them, and whatever replaces the text as a whole drops them.
#include <climits>
#include <cstddef>
#include <cstdint>

namespace verbora {

inline constexpr uint32_t WPCharFlagSpellChecked = 1u << 25;
inline constexpr uint32_t WPCharFlagMisspelled = 1u << 26;
inline constexpr uint32_t WPCharFlagCheckMark2 = 1u << 27;
inline constexpr uint32_t WPCharFlagSpellMarks =
    WPCharFlagSpellChecked | WPCharFlagMisspelled | WPCharFlagCheckMark2;

class TWPSpellMarks {
public:
    TWPSpellMarks() noexcept = default;
    TWPSpellMarks(const TWPSpellMarks& other) { *this = other; }
    TWPSpellMarks& operator=(const TWPSpellMarks& other);
    ~TWPSpellMarks() { clear(); }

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
    void clear() noexcept;
    bool empty() const { return FWord == 0; }
    // Runs of equally marked characters held, and the bytes of the heap
    // block (for memory reports).
    size_t RunCount() const;
    size_t HeapBytes() const;

    bool operator==(const TWPSpellMarks& other) const;

    // Marks stop at kEnd: characters past it (a paragraph of more than
    // 500 million) are never marked, and the checker asks for their words
    // each time. Steps ending at kNarrowEnd at most are held in two bytes.
    static constexpr int32_t kEnd = (1 << 29) - 1;
    static constexpr int32_t kNarrowEnd = (1 << 13) - 1;

private:
    // The steps, in one of these forms (spell_marks.cpp has them in full):
    // 0 for none; with the low bit set, the steps themselves; else the
    // address of a heap block of steps, its bit 1 telling two-byte steps.
    uint64_t FWord = 0;
};

} // namespace verbora
