#include "engine/model/paragraph.h"
#include "engine/model/spell_marks.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace verbora;

namespace {

constexpr uint32_t C = WPCharFlagSpellChecked;
constexpr uint32_t M = WPCharFlagMisspelled;
constexpr uint32_t K = WPCharFlagCheckMark2;

// The marks of positions [0, n) as letters: '.' none, 'c' checked, 'm'
// checked and misspelt, 'k' the second mark, '?' anything else.
std::string Picture(const TWPSpellMarks& marks, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t m = marks.At(i);
        s += m == 0 ? '.' : m == C ? 'c' : m == (C | M) ? 'm' : m == K ? 'k' : '?';
    }
    return s;
}

// The same marks, one word per character, as the attribute words held them.
std::string Picture(const std::vector<uint32_t>& words) {
    std::string s;
    for (uint32_t m : words)
        s += m == 0 ? '.' : m == C ? 'c' : m == (C | M) ? 'm' : m == K ? 'k' : '?';
    return s;
}

// The number of maximal runs of equal marks other than none.
size_t Runs(const std::vector<uint32_t>& words) {
    size_t n = 0;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] != 0 && (i == 0 || words[i - 1] != words[i])) ++n;
    return n;
}

TEST(SpellMarks, EditsInStepWithTheText) {
    struct Case {
        const char* name;
        void (*edit)(TWPSpellMarks&);
        int32_t length;
        const char* expected;
        size_t runs;
    };
    // Each case starts from "cccc mm cc" over ten characters: a checked
    // word, a gap, a misspelt word, a gap, a checked word.
    const Case cases[] = {
        {"nothing", [](TWPSpellMarks&) {}, 10, "cccc.mm.cc", 3},
        {"insert inside a run cuts it", [](TWPSpellMarks& m) { m.Insert(2, 3); }, 13,
         "cc...cc.mm.cc", 4},
        {"insert at a run's start moves it", [](TWPSpellMarks& m) { m.Insert(5, 2); }, 12,
         "cccc...mm.cc", 3},
        {"insert at a run's end leaves it", [](TWPSpellMarks& m) { m.Insert(4, 1); }, 11,
         "cccc..mm.cc", 3},
        {"insert past the end", [](TWPSpellMarks& m) { m.Insert(10, 4); }, 14, "cccc.mm.cc....", 3},
        {"erase a gap joins equal runs", [](TWPSpellMarks& m) { m.Erase(4, 1); }, 9, "ccccmm.cc",
         3},
        {"erase a whole run", [](TWPSpellMarks& m) { m.Erase(4, 4); }, 6, "cccccc", 1},
        {"erase across runs", [](TWPSpellMarks& m) { m.Erase(2, 4); }, 6, "ccm.cc", 3},
        {"erase everything", [](TWPSpellMarks& m) { m.Erase(0, 10); }, 3, "...", 0},
        {"clear inside a run", [](TWPSpellMarks& m) { m.Clear(1, 3); }, 10, "c..c.mm.cc", 4},
        {"clear one mark only", [](TWPSpellMarks& m) { m.Change(0, 10, M, 0); }, 10, "cccc.cc.cc",
         3},
        {"mark a gap joins", [](TWPSpellMarks& m) { m.Change(4, 5, M, C); }, 10, "cccccmm.cc", 3},
        {"mark the other gap", [](TWPSpellMarks& m) { m.Change(7, 8, 0, C); }, 10, "cccc.mmccc", 3},
        {"mark everything", [](TWPSpellMarks& m) { m.Change(0, 10, ~0u, C); }, 10, "cccccccccc", 1},
        {"mark past the runs", [](TWPSpellMarks& m) { m.Change(12, 14, 0, K); }, 15,
         "cccc.mm.cc..kk.", 4},
        {"empty range", [](TWPSpellMarks& m) { m.Change(6, 6, ~0u, K); }, 10, "cccc.mm.cc", 3},
        {"negative start", [](TWPSpellMarks& m) { m.Change(-5, 2, ~0u, 0); }, 10, "..cc.mm.cc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPSpellMarks marks;
        marks.Change(0, 4, 0, C);
        marks.Change(5, 7, 0, C | M);
        marks.Change(8, 10, 0, C);
        c.edit(marks);
        EXPECT_EQ(Picture(marks, c.length), c.expected);
        EXPECT_EQ(marks.RunCount(), c.runs);
        EXPECT_EQ(marks.empty(), c.runs == 0);
    }
}

TEST(SpellMarks, UntilTellsWhereTheMarksChange) {
    TWPSpellMarks marks;
    int32_t until = 0;
    EXPECT_EQ(marks.At(3, until), 0u);
    EXPECT_EQ(until, INT32_MAX);
    marks.Change(2, 5, 0, C);
    marks.Change(5, 7, 0, C | M);
    const struct {
        int32_t pos;
        uint32_t marks;
        int32_t until;
    } rows[] = {{0, 0, 2}, {2, C, 5}, {4, C, 5}, {5, C | M, 7}, {7, 0, INT32_MAX}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pos);
        EXPECT_EQ(marks.At(r.pos, until), r.marks);
        EXPECT_EQ(until, r.until);
    }
}

TEST(SpellMarks, MoveTailSplitsAtThePosition) {
    TWPSpellMarks marks, tail;
    marks.Change(0, 4, 0, C);
    marks.Change(5, 7, 0, C | M);
    tail.Change(0, 3, 0, K); // whatever it had goes
    marks.MoveTail(2, tail);
    EXPECT_EQ(Picture(marks, 8), "cc......");
    EXPECT_EQ(Picture(tail, 8), "cc.mm...");
    marks.MoveTail(0, tail);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(Picture(tail, 3), "cc.");
}

// One run from the first character on (a paragraph without a misspelt
// word) takes no heap block; anything else holds its runs in one.
TEST(SpellMarks, OneRunFromTheStartNeedsNoBlock) {
    TWPSpellMarks marks;
    marks.Change(0, 3, 0, C);
    marks.Change(3, 9, 0, C);
    EXPECT_EQ(marks.RunCount(), 1u);
    EXPECT_EQ(marks.HeapBytes(), 0u);
    EXPECT_EQ(Picture(marks, 10), "ccccccccc.");
    marks.Change(4, 6, 0, M);
    EXPECT_EQ(marks.RunCount(), 3u);
    EXPECT_GT(marks.HeapBytes(), 0u);
    TWPSpellMarks copy = marks;
    EXPECT_TRUE(copy == marks);
    marks.Clear(4, 6);
    EXPECT_FALSE(copy == marks);
    marks.Change(4, 6, 0, C);
    EXPECT_EQ(marks.HeapBytes(), 0u);
    EXPECT_EQ(Picture(marks, 10), "ccccccccc.");
    copy = marks;
    EXPECT_TRUE(copy == marks);
    EXPECT_EQ(Picture(copy, 10), "ccccccccc.");
    marks.Insert(0, 2);
    EXPECT_GT(marks.HeapBytes(), 0u);
    EXPECT_EQ(Picture(marks, 12), "..ccccccccc.");
    marks.Erase(0, 2);
    EXPECT_EQ(marks.HeapBytes(), 0u);
    marks.Clear(0, 9);
    EXPECT_TRUE(marks.empty());
}

// Runs are held in eight bytes: marks end before position 2^29 - 1, and a
// run pushed past it by an insertion ends there (those characters are then
// checked each time, never marked wrongly).
TEST(SpellMarks, MarksStopAtTheLastPositionTheyCanHold) {
    constexpr int32_t kLast = (1 << 29) - 1;
    TWPSpellMarks marks;
    marks.Change(kLast - 4, kLast + 10, 0, C | M);
    EXPECT_EQ(marks.At(kLast - 1), C | M);
    EXPECT_EQ(marks.At(kLast), 0u);
    marks.Change(10, 20, 0, C);
    marks.Insert(0, 3);
    EXPECT_EQ(marks.At(12), 0u);
    EXPECT_EQ(marks.At(13), C);
    EXPECT_EQ(marks.At(23), 0u);
    EXPECT_EQ(marks.At(kLast - 2), 0u);
    EXPECT_EQ(marks.At(kLast - 1), C | M) << "cut at the end";
    EXPECT_EQ(marks.At(kLast), 0u);
    marks.Insert(5, 10);
    EXPECT_EQ(marks.At(kLast - 1), 0u) << "the run pushed past the end goes";
    EXPECT_EQ(marks.RunCount(), 1u);
    EXPECT_EQ(marks.At(22), 0u);
    EXPECT_EQ(marks.At(23), C);
}

// Long runs of random edits, each applied to the runs and to one word per
// character (the attribute words' old form): every position reads the
// same, and the runs are as few as the marks allow.
TEST(SpellMarks, AgreeWithOneWordPerCharacter) {
    std::mt19937 rng(93);
    const uint32_t kinds[] = {0, C, C | M, K};
    for (int round = 0; round < 200; ++round) {
        TWPSpellMarks marks;
        std::vector<uint32_t> words(size_t(rng() % 40));
        for (int step = 0; step < 60; ++step) {
            const int32_t n = int32_t(words.size());
            const int32_t a = n ? int32_t(rng() % uint32_t(n + 1)) : 0;
            const int32_t len = int32_t(rng() % 6);
            switch (rng() % 4) {
            case 0: { // change
                const uint32_t clear = kinds[rng() % 4] | (rng() % 2 ? ~0u : 0u);
                const uint32_t set = kinds[rng() % 4];
                const int32_t b = std::min(n, a + len);
                marks.Change(a, b, clear, set);
                for (int32_t i = a; i < b; ++i)
                    words[size_t(i)] = (words[size_t(i)] & ~clear) | set;
                break;
            }
            case 1: // insert
                marks.Insert(a, len);
                words.insert(words.begin() + a, size_t(len), 0u);
                break;
            case 2: { // erase
                const int32_t count = std::min(len, n - a);
                marks.Erase(a, count);
                words.erase(words.begin() + a, words.begin() + a + count);
                break;
            }
            default: { // split and join again
                TWPSpellMarks tail;
                marks.MoveTail(a, tail);
                TWPSpellMarks copy = marks;
                ASSERT_EQ(Picture(copy, a), Picture({words.begin(), words.begin() + a}));
                ASSERT_EQ(Picture(tail, n - a), Picture({words.begin() + a, words.end()}));
                // Back together through the edits a join makes.
                for (int32_t i = 0, until = 0; i < n - a; i = until) {
                    const uint32_t m = tail.At(i, until);
                    until = std::min(until, n - a);
                    marks.Change(a + i, a + until, ~0u, m);
                }
                break;
            }
            }
            ASSERT_EQ(Picture(marks, int32_t(words.size()) + 2), Picture(words) + "..")
                << "round " << round << " step " << step;
            ASSERT_EQ(marks.RunCount(), Runs(words)) << "round " << round << " step " << step;
        }
    }
}

} // namespace
