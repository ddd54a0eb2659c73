// The character positions of a paragraph, live or packed: packing keeps
// every record exactly, any access unpacks, and safe points pack the
// oldest arrays down to the budget.
#include "engine/model/char_pos_array.h"

#include "paragraph_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Sets the budget for one test and puts it back.
struct BudgetScope {
    explicit BudgetScope(size_t bytes) : old(WPCharPosLiveBudget()) {
        WPCharPosLiveBudget() = bytes;
    }
    ~BudgetScope() { WPCharPosLiveBudget() = old; }
    size_t old;
};

std::vector<TWPCharPos> Records(const TWPCharPosArray& a) {
    return std::vector<TWPCharPos>(a.begin(), a.end());
}

// Arrays of these records, each packed.
std::vector<TWPCharPosArray> PackedArrays(const std::vector<std::vector<TWPCharPos>>& wanted) {
    std::vector<TWPCharPosArray> arrays;
    for (const auto& r : wanted) {
        arrays.emplace_back(r);
        arrays.back().Pack();
        EXPECT_TRUE(arrays.back().IsPacked());
    }
    return arrays;
}

// Each packed array and its copy hold the records it was made of (the
// arrays are unpacked by reading them).
void ExpectRecords(const std::vector<TWPCharPosArray>& arrays,
                   const std::vector<TWPCharPosArray>& copies,
                   const std::vector<std::vector<TWPCharPos>>& wanted) {
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(arrays[i].size(), wanted[i].size()) << i;
        EXPECT_EQ(Records(arrays[i]), wanted[i]) << i;
        EXPECT_EQ(Records(copies[i]), wanted[i]) << i;
    }
}

struct PackCase {
    const char* name;
    std::vector<TWPCharPos> records;
};

std::vector<PackCase> PackCases() {
    std::vector<PackCase> cases;
    cases.push_back({"one record", {{20, 10, 16, 0}}});
    // Each one byte apart from the 0x80 border, and past one byte.
    cases.push_back({"width borders",
                     {{20, 127, 16, 0},
                      {20, 128, 16, 127},
                      {20, 255, 16, 128},
                      {20, 256, 16, 255},
                      {20, 65535, 16, 256},
                      {20, 0, 16, 65535}}});
    // Offsets that do not follow the width before: line starts, tabs,
    // alignment, objects.
    cases.push_back({"offsets of their own",
                     {{20, 10, 16, 300}, {20, 10, 16, 0}, {20, 10, 16, 11}, {20, 10, 16, 65535}}});
    cases.push_back({"heights and base lines change",
                     {{20, 10, 16, 0},
                      {40, 10, 16, 10},
                      {40, 10, 30, 10},
                      {0, 0, 0, 10},
                      {65535, 200, 65535, 0}}});
    // The room past the text: zero records.
    cases.push_back({"zeros", std::vector<TWPCharPos>(100)});
    std::mt19937 rnd(7);
    std::vector<TWPCharPos> mixed;
    for (int i = 0; i < 5000; ++i) {
        TWPCharPos c;
        const uint32_t r = rnd();
        c.Height = (r & 7) == 0 ? uint16_t(rnd()) : 40;
        c.BASE = (r & 24) == 0 ? uint16_t(rnd()) : 32;
        c.Width = (r & 96) == 0 ? uint16_t(rnd()) : uint16_t(rnd() % 90);
        c.xoff = (r & 384) == 0 || mixed.empty() ? uint16_t(rnd()) : mixed.back().Width;
        mixed.push_back(c);
    }
    cases.push_back({"random", mixed});
    // Lines of text in one font: its letters share a few widths, each line
    // starting at offset 0; the table's widths in one byte each, or in two
    // where one of them is past one byte (a large font).
    const std::pair<uint16_t, const char*> largestWidths[] = {
        {200, "lines of text of few widths"},
        {255, "lines of text of few widths, one of 255"},
        {256, "lines of text of few widths, one of 256"},
        {4000, "lines of text of few widths, one of 4000"},
    };
    for (const auto& [largest, name] : largestWidths) {
        const uint16_t letterWidths[] = {46, 23, 51, 18, 70, largest, 46, 46, 23, 51};
        std::vector<TWPCharPos> text;
        for (int i = 0; i < 1001; ++i) {
            const uint16_t w = letterWidths[rnd() % std::size(letterWidths)];
            const uint16_t x = i % 60 == 0 || text.empty() ? 0 : text.back().Width;
            text.push_back({40, w, 32, x});
        }
        cases.push_back({name, text});
    }
    // More widths than a table holds, and a size change in between.
    std::vector<TWPCharPos> many;
    for (int i = 0; i < 400; ++i) {
        const uint16_t x = many.empty() ? 0 : many.back().Width;
        many.push_back({uint16_t(i < 200 ? 40 : 60), uint16_t(10 + i % 40), 32, x});
    }
    cases.push_back({"more widths than a table holds", many});
    cases.push_back({"an odd count of one width", std::vector<TWPCharPos>(7, {40, 30, 32, 30})});
    // A paragraph as the layout leaves it: lines of one font, each wrapped
    // line starting at offset 0, the zero record at the end; wrapped lines
    // starting with a width the font's code has and with one it has not.
    std::vector<TWPCharPos> paragraph;
    for (int i = 0; i < 300; ++i) {
        const uint16_t w = i == 120 ? 999 : uint16_t(40 + 11 * (rnd() % 6));
        const uint16_t x = i % 60 == 0 ? 0 : paragraph.back().Width;
        paragraph.push_back({40, w, 32, x});
    }
    paragraph.push_back({});
    cases.push_back({"wrapped lines and the zero record", paragraph});
    // The borders of the header forms: 255 and 256 records, and fewer
    // records in more code bytes than one byte counts (widths past every
    // code, each escaped).
    for (const size_t n : {size_t(255), size_t(256)}) {
        std::vector<TWPCharPos> r;
        for (size_t i = 0; i < n; ++i)
            r.push_back({40, uint16_t(40 + 11 * (rnd() % 3)), 32,
                         r.empty() ? uint16_t(0) : r.back().Width});
        cases.push_back({n == 255 ? "255 records" : "256 records", r});
    }
    std::vector<TWPCharPos> escaped;
    for (uint16_t i = 0; i < 200; ++i)
        escaped.push_back({40, uint16_t(1000 + 37 * i), 32,
                           escaped.empty() ? uint16_t(0) : escaped.back().Width});
    cases.push_back({"few records in many code bytes", escaped});
    return cases;
}

TEST(CharPosArray, PackingKeepsEveryRecord) {
    for (const PackCase& c : PackCases()) {
        SCOPED_TRACE(c.name);
        TWPCharPosArray a(c.records);
        a.Pack();
        ASSERT_TRUE(a.IsPacked());
        // Sizes answer without unpacking.
        EXPECT_EQ(a.size(), c.records.size());
        EXPECT_EQ(a.capacity(), c.records.size());
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a.HasStorage());
        EXPECT_TRUE(a.IsPacked());
        // A copy of a packed array stays packed and reads alike.
        TWPCharPosArray copy(a);
        EXPECT_TRUE(copy.IsPacked());
        // Read through a const array: unpacked as well.
        const TWPCharPosArray& ca = a;
        EXPECT_EQ(ca[c.records.size() - 1], c.records.back());
        EXPECT_FALSE(a.IsPacked());
        EXPECT_EQ(Records(a), c.records);
        EXPECT_EQ(Records(copy), c.records);
    }
}

// Lines of plain text in one font, as a long document's paragraphs are:
// each packed array codes its widths through a table it shares with the
// others, which gains the widths a later array brings while it has room.
// Arrays packed before the table grew, and copies of them, read as they
// were; so do arrays whose widths no longer fit any table, arrays of
// every height and base line (more than the shared tables can serve) and
// an array too long for the short header.
TEST(CharPosArray, PackedArraysThatShareWidthsKeepTheirRecords) {
    std::mt19937 rnd(11);
    const auto line = [&](size_t n, uint16_t height, uint16_t base,
                          const std::vector<uint16_t>& widths) {
        std::vector<TWPCharPos> r;
        for (size_t i = 0; i < n; ++i) {
            const uint16_t w = widths[rnd() % widths.size()];
            r.push_back({height, w, base, r.empty() ? uint16_t(0) : r.back().Width});
        }
        return r;
    };
    std::vector<std::vector<TWPCharPos>> wanted;
    // One font: the first arrays know few of its widths, later ones more,
    // then more than a table holds.
    for (int k = 0; k < 40; ++k) {
        std::vector<uint16_t> widths = {7, 4, 9};
        for (int w = 0; w < k / 2; ++w)
            widths.push_back(uint16_t(10 + w));
        wanted.push_back(line(1 + rnd() % 60, 19, 15, widths));
    }
    // Many sizes, each its own height and base line: more than 255.
    for (int k = 0; k < 300; ++k)
        wanted.push_back(line(30, uint16_t(20 + k), uint16_t(16 + k), {5, 6, uint16_t(k % 200)}));
    // Again the first font, after the tables ran out; and one array past
    // the short header's 65535 records.
    wanted.push_back(line(50, 19, 15, {7, 4, 9, 10}));
    wanted.push_back(line(70000, 19, 15, {7, 4, 9, 300}));
    const std::vector<TWPCharPosArray> arrays = PackedArrays(wanted);
    const std::vector<TWPCharPosArray> copies = arrays;
    // A one-line paragraph of one font codes in about half a byte a
    // character, its table shared.
    EXPECT_LE(arrays[1].HeapBytes(), 8 + (wanted[1].size() + 1) / 2);
    ExpectRecords(arrays, copies, wanted);
}

// An empty array, with a block or none, packs to no block at all.
TEST(CharPosArray, EmptyArraysPackToNothing) {
    TWPCharPosArray none;
    none.Pack();
    EXPECT_FALSE(none.HasStorage());
    TWPCharPosArray reserved;
    reserved.reserve(40);
    reserved.Pack();
    EXPECT_FALSE(reserved.HasStorage());
    EXPECT_EQ(reserved.size(), 0u);
    TWPCharPosArray cleared({{40, 10, 32, 0}});
    cleared.clear();
    cleared.Pack();
    EXPECT_FALSE(cleared.HasStorage());
    EXPECT_FALSE(cleared.IsPacked());
}

// Lines of one font, its code remade from the counts of all arrays packed
// so far as more of them come: arrays packed under each earlier code, and
// copies of them, keep their records; paragraphs packed once the font is
// known code in little more than three bits a character (its most frequent
// width takes one bit, its line starts and the zero record a few) and
// three or four bytes of header and code number (the codes other tests
// made may come first).
TEST(CharPosArray, ArraysPackedUnderEarlierCodesKeepTheirRecords) {
    std::mt19937 rnd(5);
    std::vector<std::vector<TWPCharPos>> wanted;
    for (int k = 0; k < 700; ++k) {
        // First a few widths, then the font's full set, the first of them
        // the most frequent; a height and base line of this test's own.
        const uint16_t set = k < 20 ? 2 : 12;
        std::vector<TWPCharPos> r;
        const size_t n = 10 + rnd() % 50;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t pick = rnd() % 8;
            const uint16_t w = uint16_t(30 + 3 * (pick < 4 ? 0 : rnd() % set));
            const uint16_t x = i == 0 || i == 40 ? 0 : r.back().Width;
            r.push_back({71, w, 57, x});
        }
        r.push_back({});
        wanted.push_back(r);
    }
    const std::vector<TWPCharPosArray> arrays = PackedArrays(wanted);
    const std::vector<TWPCharPosArray> copies = arrays;
    size_t lastBytes = 0, lastRecords = 0;
    for (size_t i = arrays.size() - 100; i < arrays.size(); ++i) {
        lastBytes += arrays[i].HeapBytes();
        lastRecords += wanted[i].size();
    }
    EXPECT_LE(lastBytes, 100 * 4 + lastRecords * 13 / 32) << lastRecords;
    ExpectRecords(arrays, copies, wanted);
}

// Arrays of more heights and base lines than there are codes (far more
// than a long session meets): each keeps its records, coded with a code
// named in one byte or in two, or without a code once they ran out.
// In a process of its own, as the codes are the process's.
TEST(CharPosArray, ArraysOfMoreHeightsThanCodesKeepTheirRecords) {
    EXPECT_EXIT(
        {
            std::vector<std::vector<TWPCharPos>> wanted;
            for (int k = 0; k < 4500; ++k) {
                std::vector<TWPCharPos> r;
                for (int i = 0; i < 24; ++i)
                    r.push_back({uint16_t(100 + k), uint16_t(5 + (i * k) % 7), 80,
                                 r.empty() ? uint16_t(0) : r.back().Width});
                wanted.push_back(r);
            }
            std::vector<TWPCharPosArray> arrays;
            for (const auto& r : wanted) {
                arrays.emplace_back(r);
                arrays.back().Pack();
            }
            bool same = true;
            for (size_t i = 0; i < wanted.size(); ++i)
                same = same && arrays[i].IsPacked() && Records(arrays[i]) == wanted[i];
            // Without the program's exit handlers, which a child of the
            // test's process must not run.
            std::_Exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CharPosArray, ChangesOfAPackedArrayWorkOnItsRecords) {
    const std::vector<TWPCharPos> base = {{20, 10, 16, 0}, {20, 130, 16, 10}, {40, 12, 30, 130}};
    struct Change {
        const char* name;
        std::function<void(TWPCharPosArray&)> apply;
    };
    const std::vector<Change> changes = {
        {"write", [](TWPCharPosArray& a) { a[1].xoff = 99; }},
        {"grow", [](TWPCharPosArray& a) { a.resize(6); }},
        {"grow with a value",
         [](TWPCharPosArray& a) {
             a.resize(5, TWPCharPos{1, 2, 3, 4});
         }},
        {"shrink", [](TWPCharPosArray& a) { a.resize(1); }},
        {"append", [](TWPCharPosArray& a) { a.push_back(a[0]); }},
        {"reserve", [](TWPCharPosArray& a) { a.reserve(50); }},
        {"trim", [](TWPCharPosArray& a) { a.shrink_to_fit(); }},
        {"clear", [](TWPCharPosArray& a) { a.clear(); }},
        {"assign",
         [](TWPCharPosArray& a) {
             a.assign(2, TWPCharPos{5, 6, 7, 8});
         }},
        {"move away", [](TWPCharPosArray& a) { TWPCharPosArray b(std::move(a)); }},
        {"swap",
         [](TWPCharPosArray& a) {
             TWPCharPosArray b(3, TWPCharPos{9, 9, 9, 9});
             swap(a, b);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        TWPCharPosArray live(base), packed(base);
        packed.Pack();
        c.apply(live);
        c.apply(packed);
        EXPECT_EQ(packed.size(), live.size());
        EXPECT_EQ(Records(packed), Records(live));
    }
}

TEST(CharPosArray, SafePointPacksTheOldestDownToTheBudgetButNeverTheNewest) {
    // The other tests leave no array behind.
    const size_t before = WPCharPosLiveBytes();
    ASSERT_EQ(before, 0u);
    const size_t packedBefore = WPCharPosPackedCount();
    {
        std::vector<TWPCharPosArray> arrays;
        arrays.reserve(4);
        for (int i = 0; i < 4; ++i)
            arrays.emplace_back(size_t(100), TWPCharPos{20, uint16_t(10 + i), 16, 0});
        ASSERT_GT(WPCharPosLiveBytes(), before);
        {
            // Nested in a layout run, a paint run's safe point leaves all.
            BudgetScope none(0);
            TWPCharPosWork outer, inner;
            WPCharPosSafePoint();
            for (const TWPCharPosArray& a : arrays)
                EXPECT_FALSE(a.IsPacked());
        }
        {
            // Room for the newest two (and whatever else lives).
            BudgetScope two(WPCharPosLiveBytes() / 2);
            WPCharPosSafePoint();
            EXPECT_TRUE(arrays[0].IsPacked());
            EXPECT_TRUE(arrays[1].IsPacked());
            EXPECT_FALSE(arrays[2].IsPacked());
            EXPECT_FALSE(arrays[3].IsPacked());
            EXPECT_EQ(WPCharPosPackedCount(), packedBefore + 2);
        }
        {
            BudgetScope none(0);
            WPCharPosSafePoint();
            EXPECT_TRUE(arrays[2].IsPacked());
            EXPECT_FALSE(arrays[3].IsPacked()) << "the newest stays live";
            // Unpacked on reading, it is the newest now.
            EXPECT_EQ(arrays[0][99].Width, 10);
            WPCharPosSafePoint();
            EXPECT_FALSE(arrays[0].IsPacked());
            EXPECT_TRUE(arrays[3].IsPacked());
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Records(arrays[size_t(i)]),
                      std::vector<TWPCharPos>(100, TWPCharPos{20, uint16_t(10 + i), 16, 0}));
    }
    EXPECT_EQ(WPCharPosLiveBytes(), before);
    EXPECT_EQ(WPCharPosPackedCount(), packedBefore);
}

TEST(CharPosArray, ArraysDoneWithArePackedBeforeOlderOnes) {
    ASSERT_EQ(WPCharPosLiveBytes(), 0u) << "the other tests leave no array behind";
    const size_t packedBefore = WPCharPosPackedCount();
    std::vector<TWPCharPosArray> arrays;
    arrays.reserve(4);
    for (int i = 0; i < 4; ++i)
        arrays.emplace_back(size_t(100), TWPCharPos{20, uint16_t(10 + i), 16, 0});
    // Pages painted once, in order: the first two are done with, the
    // third was packed before and is read again.
    arrays[2].Pack();
    EXPECT_EQ(arrays[2][0].Width, 12);
    arrays[1].PackFirst();
    arrays[2].PackFirst();
    {
        // Room for all but two.
        BudgetScope two(WPCharPosLiveBytes() - 2 * (WPCharPosLiveBytes() / 4));
        WPCharPosSafePoint();
        EXPECT_FALSE(arrays[0].IsPacked()) << "older, but not done with";
        EXPECT_TRUE(arrays[1].IsPacked());
        EXPECT_TRUE(arrays[2].IsPacked());
        EXPECT_FALSE(arrays[3].IsPacked());
        EXPECT_EQ(WPCharPosPackedCount(), packedBefore + 2);
    }
    // A packed array and one first in line already stay as they are.
    arrays[1].PackFirst();
    EXPECT_TRUE(arrays[1].IsPacked());
    arrays[0].PackFirst();
    arrays[0].PackFirst();
    {
        BudgetScope all(0);
        WPCharPosSafePoint();
        EXPECT_FALSE(arrays[3].IsPacked()) << "the newest stays live";
        EXPECT_TRUE(arrays[0].IsPacked());
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Records(arrays[size_t(i)]),
                  std::vector<TWPCharPos>(100, TWPCharPos{20, uint16_t(10 + i), 16, 0}));
}

// Fills the positions of a paragraph as a layout would: widths by letter,
// each character after the one before, a line start at 0.
void Measure(TParagraph* p) {
    p->NeedCharPos();
    for (int32_t i = 0; i < p->CharCount; ++i) {
        TWPCharPos& c = p->CharPos[size_t(i)];
        c.Height = 40;
        c.BASE = 32;
        c.Width = uint16_t(20 + (p->CharItem[size_t(i)] - u'a') * 7);
        c.xoff = i == 0 ? 0 : p->CharPos[size_t(i - 1)].Width;
    }
}

TEST(CharPosArray, EditsOfAParagraphWithPackedPositionsKeepThemInStep) {
    struct Edit {
        const char* name;
        std::function<void(TParagraph*)> apply;
    };
    const std::vector<Edit> edits = {
        {"insert", [](TParagraph* p) { p->Insert(3, QStringLiteral("xyz"), 0); }},
        {"delete", [](TParagraph* p) { p->DeleteChars(2, 4); }},
        {"delete one", [](TParagraph* p) { p->DeleteChar(0); }},
        {"exchange", [](TParagraph* p) { p->Exchange(1, 5); }},
        {"capacity", [](TParagraph* p) { p->SetCapacity(200); }},
        {"trim", [](TParagraph* p) { p->Optimize(); }},
        {"append", [](TParagraph* p) { p->Append(QStringLiteral("fin")); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        TestBlock block;
        TParagraph* live = block.Append(QStringLiteral("abcdefghijklmnop"));
        TParagraph* packed = block.Append(QStringLiteral("abcdefghijklmnop"));
        Measure(live);
        Measure(packed);
        packed->CharPos.Pack();
        ASSERT_TRUE(packed->CharPos.IsPacked());
        e.apply(live);
        e.apply(packed);
        EXPECT_EQ(packed->Text(), live->Text());
        EXPECT_EQ(Records(packed->CharPos), Records(live->CharPos));
        EXPECT_ARRAYS_OK(packed);
    }
}

} // namespace
