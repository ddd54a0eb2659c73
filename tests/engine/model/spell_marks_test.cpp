#include "engine/model/paragraph.h"
#include "engine/model/spell_marks.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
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

// The marks are held in the smallest form that holds them: up to three
// steps ending at 8191 at most, or one longer run from the first character
// on (a paragraph without a misspelt word), need no heap block; more steps
// take two bytes each while they end there, four beyond, behind a count of
// the same width, in blocks of the paragraph pool's eight-byte sizes. The
// memory census counts these bytes.
TEST(SpellMarks, HeldInTheSmallestForm) {
    constexpr int32_t kNarrow = TWPSpellMarks::kNarrowEnd;
    // Marks c over [0, end) with misspelt words of two characters at `words`
    // (steps: c m c m ... c), then shifted by `shift` unmarked characters.
    struct Case {
        const char* name;
        std::vector<int32_t> words;
        int32_t end;
        int32_t shift;
        size_t runs;
        size_t heapBytes;
    };
    const Case cases[] = {
        {"one run from the start", {}, 100, 0, 1, 0},
        {"one long run from the start", {}, 100000, 0, 1, 0},
        {"one run after a gap", {}, 100, 5, 1, 0},
        {"one misspelt word", {50}, 100, 0, 3, 0},
        {"one misspelt word after a gap", {50}, 100, 5, 3, 16},
        {"three misspelt words", {10, 50, 90}, 100, 0, 7, 16},
        {"three misspelt words ending at the last short end", {10, 50, 90}, kNarrow, 0, 7, 16},
        {"three misspelt words ending after it", {10, 50, 90}, kNarrow + 1, 0, 7, 32},
        {"shifted past it", {10, 50, 90}, 100, kNarrow, 7, 40},
        {"one misspelt word in a long paragraph", {50}, 100000, 0, 3, 16},
        {"two hundred misspelt words",
         [] {
             std::vector<int32_t> w;
             for (int32_t i = 0; i < 200; ++i)
                 w.push_back(3 + 5 * i);
             return w;
         }(),
         1100, 0, 401, 896},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPSpellMarks marks;
        marks.Change(0, c.end, 0, C);
        for (int32_t w : c.words)
            marks.Change(w, w + 2, 0, C | M);
        marks.Insert(0, c.shift);
        EXPECT_EQ(marks.RunCount(), c.runs);
        EXPECT_EQ(marks.HeapBytes(), c.heapBytes);
        EXPECT_EQ(marks.At(c.shift), c.words.empty() || c.words[0] > 0 ? C : C | M);
        EXPECT_EQ(marks.At(c.shift + c.end - 1), C);
        EXPECT_EQ(marks.At(c.shift + c.end), 0u);
        // Copies are held alike and compare equal; a change tells them apart.
        TWPSpellMarks copy = marks;
        EXPECT_TRUE(copy == marks);
        EXPECT_EQ(copy.HeapBytes(), c.heapBytes);
        copy.Clear(c.shift + c.end - 1, c.shift + c.end);
        EXPECT_FALSE(copy == marks);
        copy.Change(c.shift + c.end - 1, c.shift + c.end, 0, C);
        EXPECT_TRUE(copy == marks);
        // Back to nothing when the marks go.
        marks.Erase(0, c.shift);
        marks.Clear(0, c.end);
        EXPECT_TRUE(marks.empty());
        EXPECT_EQ(marks.HeapBytes(), 0u);
    }
}

// Marks end before position 2^29 - 1, and a run pushed past it by an
// insertion ends there (those characters are then checked each time, never
// marked wrongly).
TEST(SpellMarks, MarksStopAtTheLastPositionTheyCanHold) {
    constexpr int32_t kLast = TWPSpellMarks::kEnd;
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

// Every position reads as `words` says (unmarked after them), `until` is
// always the next position whose marks differ, the runs are as few as the
// marks allow, and the heap block is as wide as the steps' last end needs:
// two bytes a step up to TWPSpellMarks::kNarrowEnd, four beyond, behind a
// count, in blocks a quarter larger at most (and the eight bytes of the
// pool's sizes); none for up to three short steps or one long run.
::testing::AssertionResult Agrees(const TWPSpellMarks& marks, const std::vector<uint32_t>& words,
                                  int32_t probe) {
    const int32_t n = int32_t(words.size());
    // The stretches of equal words: each one's end and word.
    std::vector<std::pair<int32_t, uint32_t>> stretches;
    for (int32_t p = 0; p < n;) {
        int32_t q = p + 1;
        while (q < n && words[size_t(q)] == words[size_t(p)])
            ++q;
        stretches.push_back({q, words[size_t(p)]});
        p = q;
    }
    size_t steps = 0; // up to the last marked stretch
    for (size_t k = 0; k < stretches.size(); ++k)
        if (stretches[k].second != 0) steps = k + 1;
    const int32_t lastEnd = steps ? stretches[steps - 1].first : 0;
    // The marks at `p` and the first position after it whose marks differ
    // (INT32_MAX for none).
    const auto expected = [&](int32_t p) -> std::pair<uint32_t, int32_t> {
        if (p < 0) {
            if (steps == 0) return {0, INT32_MAX};
            return {0, stretches[0].second != 0 ? 0 : stretches[0].first};
        }
        if (p >= lastEnd) return {0, INT32_MAX};
        const auto it = std::partition_point(stretches.begin(), stretches.end(),
                                             [p](const auto& s) { return s.first <= p; });
        return {it->second, it->first};
    };
    const auto check = [&](int32_t p, int32_t& until) {
        const uint32_t m = marks.At(p, until);
        return std::pair(m, until) == expected(p);
    };
    int32_t until = 0;
    if (!check(-1, until))
        return ::testing::AssertionFailure() << "before the first character: until " << until;
    for (int32_t p = 0; p != INT32_MAX; p = until)
        if (!check(p, until))
            return ::testing::AssertionFailure()
                   << "at " << p << ": marks " << marks.At(p) << " until " << until << ", not "
                   << expected(p).first << " until " << expected(p).second;
    if (!check(probe, until)) return ::testing::AssertionFailure() << "at " << probe;
    if (marks.RunCount() != Runs(words))
        return ::testing::AssertionFailure() << marks.RunCount() << " runs, not " << Runs(words);
    const size_t width = lastEnd <= TWPSpellMarks::kNarrowEnd ? 2 : 4;
    const bool inBlock = width == 2 ? steps > 3 : steps > 1;
    const size_t least = inBlock ? width * (steps + 1) : 0;
    const size_t bytes = marks.HeapBytes();
    if (bytes < least || bytes > least + least / 4 + 7)
        return ::testing::AssertionFailure()
               << bytes << " bytes for " << steps << " steps to " << lastEnd;
    return ::testing::AssertionSuccess();
}

// Long runs of random edits, each applied to the marks and to one word per
// character (the attribute words' old form). Short paragraphs start
// unmarked; longer ones start as the checker leaves them (checked, a few
// words misspelt): around the last end of two-byte steps, where inserting,
// erasing, marking and splitting widen and narrow the steps in the middle
// of the edits, and beyond it.
TEST(SpellMarks, AgreeWithOneWordPerCharacter) {
    struct Scale {
        const char* name;
        int32_t base, spread, edit;
        int rounds;
    };
    constexpr int32_t kNarrow = TWPSpellMarks::kNarrowEnd;
    const Scale scales[] = {
        {"short", 0, 40, 6, 200},
        {"around the last short end", kNarrow - 60, 120, 80, 40},
        {"long", 3 * kNarrow, 2000, 300, 10},
    };
    std::mt19937 rng(93);
    const uint32_t kinds[] = {0, C, C | M, K};
    for (const Scale& scale : scales) {
        SCOPED_TRACE(scale.name);
        for (int round = 0; round < scale.rounds; ++round) {
            TWPSpellMarks marks;
            std::vector<uint32_t> words(
                size_t(scale.base + int32_t(rng() % uint32_t(scale.spread))));
            if (scale.base > 0) {
                const int32_t n = int32_t(words.size());
                const int32_t checked = n - int32_t(rng() % 3);
                marks.Change(0, checked, 0, C);
                std::fill(words.begin(), words.begin() + checked, C);
                for (int32_t w = 0; w < n / 40; ++w) {
                    const int32_t a = int32_t(rng() % uint32_t(n));
                    const int32_t b = std::min(n, a + 2 + int32_t(rng() % 7));
                    marks.Change(a, b, ~0u, C | M);
                    std::fill(words.begin() + a, words.begin() + b, C | M);
                }
            }
            for (int step = 0; step < 60; ++step) {
                const int32_t n = int32_t(words.size());
                const int32_t a = n ? int32_t(rng() % uint32_t(n + 1)) : 0;
                const int32_t len = int32_t(rng() % uint32_t(scale.edit));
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
                    const TWPSpellMarks copy = marks;
                    ASSERT_TRUE(Agrees(copy, {words.begin(), words.begin() + a}, a / 2));
                    ASSERT_TRUE(Agrees(tail, {words.begin() + a, words.end()}, (n - a) / 2));
                    // Back together through the edits a join makes.
                    for (int32_t i = 0, until = 0; i < n - a; i = until) {
                        const uint32_t m = tail.At(i, until);
                        until = std::min(until, n - a);
                        marks.Change(a + i, a + until, ~0u, m);
                    }
                    break;
                }
                }
                const int32_t probe = int32_t(rng() % uint32_t(words.size() + 3));
                ASSERT_TRUE(Agrees(marks, words, probe)) << "round " << round << " step " << step;
            }
        }
    }
}

} // namespace
