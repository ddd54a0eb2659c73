/*
 * Checks how a set stores its tab stops: each one is packed into a single word, kept in the order
 * of adding and identified by its position. The table tests build a new set for every row, fill
 * it, call one search and compare the result and the output arguments. The searches to the next
 * and previous stop answer with the index of an own stop, 10000 for a default stop or -1 for
 * nothing. The last tests cover where stops come from when a base style or a source template is
 * involved, and how loops in those links end.
 */
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace verbora;

namespace {

// Only position and kind; the fill and the colour are left to the defaults of TabstopAdd.
struct Stop {
    int32_t pos;
    TTabKind kind;
};

// Adds in the given order, which matters because the set does not sort by itself.
void AddStops(TWPTextStyle& s, const std::vector<Stop>& stops) {
    for (const Stop& st : stops)
        s.TabstopAdd(st.pos, st.kind);
}

// Reads every stop through TabstopGet and keeps only the positions, in stored order, so that
// deleting and sorting can be checked at a glance.
std::vector<int32_t> Positions(TWPTextStyle& s) {
    std::vector<int32_t> result;
    for (int i = 0; i < s.TabstopCount(); ++i) {
        int32_t pos = 0, color = 0;
        TTabFill fill;
        TTabKind kind;
        s.TabstopGet(i, pos, color, fill, kind);
        result.push_back(pos);
    }
    return result;
}

} // namespace

TEST(TabStops, PackedWordHoldsKindFillColourAndPosition) {
    struct Case {
        int32_t pos;
        TTabKind kind;
        TTabFill fill;
        int32_t color;
        uint32_t word;     // the stored word
        int32_t readPos;   // the position read back
        int32_t readColor; // the fill colour read back
    };
    // The kind takes bits 0 to 2, the fill bits 3 to 5, the colour bits 6 to 13, and the position
    // plus 14400 the upper 18 bits. First row: (720 + 14400) * 16384 = 247726080, plus 5 * 64 for
    // the colour, 1 * 8 for the dots and 1 for the right tab gives 247726409. The offset makes
    // -14400 the lowest position, and 262143 - 14400 = 247743 the highest.
    const Case cases[] = {
        {720, tkRight, tkDots, 5, 247726409u, 720, 5},
        {0, tkBarTab, tkNoFill, 0, 235929604u, 0, 0},
        {-14400, tkLeft, tkNoFill, 0, 0u, -14400, 0},
        {247743, tkDecimal, tkArrow, 255, 4294967291u, 247743, 255},
        // Only the low eight bits of the colour fit.
        {100, tkCenter, tkHyphen, 0x1FF, WPTabWord(100, WPTabFlags(tkCenter, tkHyphen, 0xFF)), 100,
         255},
        // Positions outside the storable range are clamped, not wrapped.
        {300000, tkLeft, tkNoFill, 0, WPTabWord(247743, 0), 247743, 0},
        {-20000, tkLeft, tkNoFill, 0, 0u, -14400, 0},
    };
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        EXPECT_TRUE(s.TabstopAdd(c.pos, c.kind, c.fill, c.color)) << c.pos;
        ASSERT_EQ(s.TabWords().size(), 1u);
        EXPECT_EQ(s.TabWords()[0], c.word) << c.pos;
        // Start values that differ from the expected ones show that TabstopGet really fills in
        // position and colour.
        int32_t pos = -1, color = -1;
        TTabFill fill = tkNoFill;
        TTabKind kind = tkLeft;
        EXPECT_TRUE(s.TabstopGet(0, pos, color, fill, kind));
        EXPECT_EQ(pos, c.readPos);
        EXPECT_EQ(color, c.readColor);
        EXPECT_EQ(fill, c.fill);
        EXPECT_EQ(kind, c.kind);
        // The search gets the position as it was passed in, not as stored. For 300000 it must
        // clamp to 247743 just as adding did, or the stop would not be found.
        EXPECT_EQ(s.TabstopFind(c.pos), 0) << "a stop is found where it was set";
    }
}

// TabstopSet answers true only when it adds a stop. At a position already taken it replaces the
// flags and answers false, so the count stays at 1.
TEST(TabStops, SetReplacesAtTheSamePositionAndGetOutOfRangeIsZero) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    EXPECT_TRUE(s.TabstopSet(720, 0));
    EXPECT_FALSE(s.TabstopSet(720, 0));
    EXPECT_EQ(s.TabstopCount(), 1);
    EXPECT_FALSE(s.TabstopSet(720, WPTabFlags(tkRight, tkDots, 3)));
    EXPECT_EQ(s.TabstopCount(), 1);
    EXPECT_EQ(WPTabKind(s.TabWords()[0]), tkRight);
    // Flags beyond bit 13 cannot change the position.
    EXPECT_FALSE(s.TabstopSet(720, 0xFFFFC000u | tkCenter));
    EXPECT_EQ(WPTabPos(s.TabWords()[0]), 720);

    // There is one stop, so index 1 lies just past the end. All outputs start with other values to
    // prove that a failing call resets them instead of leaving them alone.
    for (int index : {-1, 1, 1000}) {
        int32_t pos = 7, color = 7;
        TTabFill fill = tkArrow;
        TTabKind kind = tkBarTab;
        EXPECT_FALSE(s.TabstopGet(index, pos, color, fill, kind));
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(color, 0);
        EXPECT_EQ(fill, tkNoFill);
        EXPECT_EQ(kind, tkLeft);
    }
    EXPECT_EQ(s.TabstopFind(1440), -1);

    EXPECT_TRUE(s.TabstopAddRightMost(tkDots));
    ASSERT_EQ(s.TabstopCount(), 2);
    // The rightmost stop is a right tab at the fixed position 61439 with the requested fill and
    // colour 0.
    EXPECT_EQ(s.TabWords()[1], WPTabWord(61439, WPTabFlags(tkRight, tkDots, 0)));
}

TEST(TabStops, DeleteMoveSortAndEqual) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    AddStops(s, {{2000, tkLeft}, {500, tkRight}, {1000, tkCenter}, {3000, tkLeft}});
    EXPECT_TRUE(s.TabstopDelete(1000));
    EXPECT_FALSE(s.TabstopDelete(1000));
    // Deleting closes the gap and keeps the order of the remaining stops.
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{2000, 500, 3000}));

    s.TabstopAdd(800, tkDecimal, tkUnderline, 9);
    // Moving changes only the position; kind, fill and colour go along. The second call fails
    // because nothing is left at 800.
    EXPECT_TRUE(s.TabstopMove(800, 100));
    EXPECT_FALSE(s.TabstopMove(800, 200));
    const int moved = s.TabstopFind(100);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(s.TabWords()[moved], WPTabWord(100, WPTabFlags(tkDecimal, tkUnderline, 9)));

    // The result is the number of stops, and the order afterwards is ascending by position.
    EXPECT_EQ(s.TabStopSort(), 4);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{100, 500, 2000, 3000}));

    TWPTextStyle other(&props);
    EXPECT_FALSE(s.TabstopEqual(&other));
    // Null is treated like a set without stops: it differs from a filled set and equals an empty
    // one.
    EXPECT_FALSE(s.TabstopEqual(nullptr));
    EXPECT_TRUE(other.TabstopEqual(nullptr));
    other.TabstopAssign(&s);
    EXPECT_TRUE(s.TabstopEqual(&other));
    // Same stops in another order are different.
    other.TabstopClear();
    AddStops(other, {{500, tkRight}, {100, tkLeft}});
    other.TabstopClear();
    // Sets the same four words again with the first two exchanged. Each word is split into
    // position and flags, so only the order can make the sets differ.
    for (uint32_t w : {s.TabWords()[1], s.TabWords()[0], s.TabWords()[2], s.TabWords()[3]})
        other.TabstopSet(WPTabPos(w), w & WPTabFlagMask);
    EXPECT_FALSE(s.TabstopEqual(&other));
    // Assigning null removes all stops.
    other.TabstopAssign(nullptr);
    EXPECT_EQ(other.TabstopCount(), 0);
}

TEST(TabStops, FindAnswersTheIndexOfTheStopAtExactlyThatPosition) {
    // Every stop carries all flag bits (bar kind, arrow fill, colour 255),
    // so that a search comparing more than the position finds nothing.
    std::vector<int32_t> fifty, fiftyDown;
    // The ascending list runs from 200 to 10000, the descending one from 10000 to 200. Position
    // 5000 is the 25th ascending stop, index 24, but the 26th descending one, index 25.
    for (int i = 1; i <= 50; ++i) {
        fifty.push_back(i * 200);
        fiftyDown.push_back((51 - i) * 200);
    }
    struct Case {
        const char* what;
        std::vector<int32_t> stops; // added in this order
        int32_t position;
        int index;
    };
    const Case cases[] = {
        {"empty list", {}, 720, -1},
        {"empty list, position 0", {}, 0, -1},
        {"before the first", {720, 1440, 2160}, 100, -1},
        {"on the first", {720, 1440, 2160}, 720, 0},
        {"one twip before a stop", {720, 1440, 2160}, 1439, -1},
        {"one twip after a stop", {720, 1440, 2160}, 1441, -1},
        {"on a middle stop", {720, 1440, 2160}, 1440, 1},
        {"between two stops", {720, 1440, 2160}, 1800, -1},
        {"on the last", {720, 1440, 2160}, 2160, 2},
        {"after the last", {720, 1440, 2160}, 2161, -1},
        {"far after the last", {720, 1440, 2160}, 200000, -1},
        // Stops stay in the order they were added.
        {"unordered: on the first", {2000, 500, 1000}, 2000, 0},
        {"unordered: on the middle", {2000, 500, 1000}, 500, 1},
        {"unordered: on the last", {2000, 500, 1000}, 1000, 2},
        {"unordered: between", {2000, 500, 1000}, 700, -1},
        {"unordered: before all", {2000, 500, 1000}, 100, -1},
        {"unordered: after all", {2000, 500, 1000}, 3000, -1},
        {"negative and zero positions", {-500, 0, 300}, 0, 1},
        {"a negative position", {-500, 0, 300}, -500, 0},
        // Positions outside the storable range are clamped as when set.
        {"clamped above", {720, 247743}, 300000, 1},
        {"clamped below", {-14400, 720}, -20000, 0},
        {"clamped above, no stop at the limit", {247742}, 300000, -1},
        // Setting a position twice keeps one stop.
        {"set twice", {720, 720, 1440}, 1440, 1},
        {"fifty ascending: first", fifty, 200, 0},
        {"fifty ascending: middle", fifty, 5000, 24},
        {"fifty ascending: last", fifty, 10000, 49},
        {"fifty ascending: between", fifty, 5001, -1},
        {"fifty ascending: after", fifty, 10200, -1},
        {"fifty descending: first", fiftyDown, 10000, 0},
        {"fifty descending: middle", fiftyDown, 5000, 25},
        {"fifty descending: last", fiftyDown, 200, 49},
        {"fifty descending: between", fiftyDown, 199, -1},
    };
    const uint32_t allFlags = WPTabFlags(tkBarTab, tkArrow, 255);
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        for (int32_t pos : c.stops)
            s.TabstopSet(pos, allFlags);
        EXPECT_EQ(s.TabstopFind(c.position), c.index) << c.what;
    }

    // Indexes follow deleting and sorting.
    TWPRTFProps props;
    TWPTextStyle s(&props);
    AddStops(s, {{2000, tkLeft}, {500, tkRight}, {1000, tkCenter}, {3000, tkLeft}});
    // The stop at index 1 goes, so the two behind it move down by one.
    s.TabstopDelete(500);
    EXPECT_EQ(s.TabstopFind(500), -1);
    EXPECT_EQ(s.TabstopFind(1000), 1);
    EXPECT_EQ(s.TabstopFind(3000), 2);
    s.TabstopAdd(100, tkLeft);
    s.TabStopSort();
    // The stop at 100 was added last, and sorting brings it to index 0.
    const std::pair<int32_t, int> sorted[] = {{100, 0}, {1000, 1}, {2000, 2}, {3000, 3}};
    for (const auto& [pos, index] : sorted)
        EXPECT_EQ(s.TabstopFind(pos), index) << pos;
}

// The result alone is not enough: 0 can be the first own stop or a default stop at or past the
// end, and a right tab beyond the end answers with its index but with the end as position.
TEST(TabStops, GetNextCases) {
    struct Case {
        std::vector<Stop> stops;
        int32_t after, until, step;
        int result;
        int32_t pos;
        TTabKind kind;
    };
    // Default stops are multiples of the step, and one that is only a single twip ahead is passed
    // over: from 719 the answer is 1440, the same as from 720. A step of 0 turns default stops
    // off. Bar tabs are skipped but still take up an index, which is why the left tab at 900
    // answers 1.
    const Case cases[] = {
        // Default stops.
        {{}, 0, 10000, 720, 10000, 720, tkLeft},
        {{}, 719, 10000, 720, 10000, 1440, tkLeft},
        {{}, 720, 10000, 720, 10000, 1440, tkLeft},
        {{}, 9500, 10000, 720, 0, 10080, tkLeft}, // at or past the end: result 0
        {{}, 0, 10000, 0, -1, -99, tkDecimal},    // nothing, outputs untouched
        // Own stops: strictly after, strictly before until, smallest wins.
        {{{720, tkLeft}, {1440, tkLeft}}, 720, 65535, 0, 1, 1440, tkLeft},
        {{{1440, tkLeft}, {720, tkCenter}}, 0, 65535, 0, 1, 720, tkCenter},
        {{{1000, tkLeft}}, 1000, 5000, 720, 10000, 1440, tkLeft},
        {{{-500, tkDecimal}}, -1000, 5000, 0, 0, -500, tkDecimal},
        // Bar tabs are never answers.
        {{{500, tkBarTab}, {900, tkLeft}}, 0, 65535, 0, 1, 900, tkLeft},
        {{{500, tkBarTab}}, 0, 65535, 720, 10000, 720, tkLeft},
        {{{500, tkBarTab}}, 0, 65535, 0, -1, -99, tkDecimal},
        // A right tab at or past the end aligns at the end; the last one wins.
        {{{3000, tkRight}}, 0, 2000, 720, 0, 2000, tkRight},
        {{{3000, tkRight}, {5000, tkRight}, {2000, tkRight}}, 0, 2000, 0, 2, 2000, tkRight},
        {{{3000, tkLeft}}, 0, 2000, 0, -1, -99, tkDecimal},
        {{{3000, TTabKind(tkBarTab | tkRight)}}, 0, 2000, 0, -1, -99, tkDecimal}, // kind 5: bar bit
                                                                                  // set
    };
    int row = 0;
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        // The kind occupies the lowest bits, so its number serves as the complete flags with no
        // fill and colour 0. This also lets the combined kind 5 into the set.
        for (const Stop& st : c.stops)
            s.TabstopSet(st.pos, uint32_t(st.kind));
        // These start values are what the rows with -99 expect back when nothing is found.
        TTabKind kind = tkDecimal;
        int32_t pos = -99;
        EXPECT_EQ(s.TabstopGetNext(c.after, c.until, c.step, kind, pos), c.result) << "row " << row;
        EXPECT_EQ(pos, c.pos) << "row " << row;
        EXPECT_EQ(kind, c.kind) << "row " << row;
        ++row;
    }
}

TEST(TabStops, GetPrevCases) {
    struct Case {
        std::vector<Stop> stops;
        int32_t before, step;
        int result;
        int32_t pos;
        TTabKind kind;
    };
    // With a step, a failed search sets the position to 0 but leaves the kind; without a step both
    // stay as they were. Before 2000 the default stop is 1440: it wins over an own stop at 500 and
    // loses against one at 1500.
    const Case cases[] = {
        {{}, 1000, 720, 10000, 720, tkLeft},
        {{}, 720, 720, -1, 0, tkDecimal},
        {{}, 1000, 0, -1, -99, tkDecimal},
        {{{500, tkLeft}}, 1000, 0, 0, 500, tkLeft},
        {{{500, tkLeft}, {900, tkCenter}}, 1000, 0, 1, 900, tkCenter},
        // A default stop between the stop found and the position comes first.
        {{{500, tkLeft}}, 2000, 720, 10000, 1440, tkLeft},
        {{{1500, tkRight}}, 2000, 720, 0, 1500, tkRight},
        // Stops exist but none before: no default stop.
        {{{3000, tkLeft}}, 2000, 720, -1, 0, tkDecimal},
        // Bar tabs count as no stops at all.
        {{{500, tkBarTab}}, 2000, 720, 10000, 1440, tkLeft},
        {{{500, tkBarTab}}, 2000, 0, -1, -99, tkDecimal},
        // Only positive positions.
        {{{0, tkLeft}, {-300, tkLeft}}, 2000, 0, -1, -99, tkDecimal},
    };
    int row = 0;
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        for (const Stop& st : c.stops)
            s.TabstopSet(st.pos, uint32_t(st.kind));
        TTabKind kind = tkDecimal;
        int32_t pos = -99;
        EXPECT_EQ(s.TabstopGetPrev(c.before, pos, c.step, kind), c.result) << "row " << row;
        EXPECT_EQ(pos, c.pos) << "row " << row;
        EXPECT_EQ(kind, c.kind) << "row " << row;
        ++row;
    }
}

TEST(TabStops, FirstPosAndLargePositionsDoNotOverflow) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    EXPECT_EQ(s.TabstopGetFirstPos(), 0);
    AddStops(s, {{70000, tkLeft}, {3000, tkLeft}, {100, tkBarTab}});
    // The smallest position wins regardless of order, and the bar tab at 100 does not count. A set
    // without stops answers 0.
    EXPECT_EQ(s.TabstopGetFirstPos(), 3000);

    TWPTextStyle empty(&props);
    TTabKind kind = tkLeft;
    int32_t pos = 0;
    // The next multiple of 720 would be 2147484240, more than a 32-bit integer holds. The position
    // must still come back positive, not wrapped around.
    EXPECT_EQ(empty.TabstopGetNext(INT32_MAX - 10, INT32_MAX, 720, kind, pos), 0);
    EXPECT_GT(pos, 0);
    // The search backwards from the lowest integer must end with nothing found.
    EXPECT_EQ(empty.TabstopGetPrev(INT32_MIN, pos, 720, kind), -1);
}

TEST(TabStops, BaseStyleAnswersGetNextForASetWithoutStops) {
    TWPRTFProps props;
    TWPTextStyle* base = props.ParStyles()->AddStyle(QStringLiteral("Base"));
    base->TabstopAdd(1234, tkRight);
    TWPTextStyle s(&props);
    // The set has no stops of its own, so the 0 below is an index into the stops of the base
    // style.
    s.ASetBaseStyle(props.ParStyles()->GetID(base));
    TTabKind kind = tkLeft;
    int32_t pos = 0;
    EXPECT_EQ(s.TabstopGetNext(0, 65535, 720, kind, pos), 0);
    EXPECT_EQ(pos, 1234);
    EXPECT_EQ(kind, tkRight);
    // Own stops hide the base style's.
    s.TabstopAdd(600, tkCenter);
    EXPECT_EQ(s.TabstopGetNext(0, 65535, 720, kind, pos), 0);
    EXPECT_EQ(pos, 600);
    // A base style that is its own base ends the search.
    TWPTextStyle* loop = props.ParStyles()->AddStyle(QStringLiteral("Loop"));
    loop->ASetBaseStyle(props.ParStyles()->GetID(loop));
    TWPTextStyle t(&props);
    t.ASetBaseStyle(props.ParStyles()->GetID(loop));
    // The looping style has no stops either, so the search falls back to the default stop at 720.
    EXPECT_EQ(t.TabstopGetNext(0, 65535, 720, kind, pos), 10000);
    EXPECT_EQ(pos, 720);
}

TEST(TabStops, TemplateRule) {
    TWPRTFProps props;
    TWPTextStyle templ(&props);
    TWPTextStyle par(&props);
    par.SetSourceTemplate(&templ);
    // Set, add, delete, clear: on the template and on the set itself.
    par.TabstopAdd(720, tkLeft);
    EXPECT_EQ(templ.TabWords().size(), 1u);
    EXPECT_EQ(par.TabWords().size(), 1u);
    // Reading goes to the template only.
    templ.TabstopAdd(1440, tkRight);
    // The two stops counted here are those of the template; the set itself holds just one.
    EXPECT_EQ(par.TabstopCount(), 2);
    TTabKind kind = tkLeft;
    int32_t pos = 0;
    // Index 1 also refers to the template's list.
    EXPECT_EQ(par.TabstopGetNext(720, 65535, 0, kind, pos), 1);
    EXPECT_EQ(pos, 1440);
    // Find answers from the set itself.
    EXPECT_EQ(par.TabstopFind(1440), -1);
    EXPECT_EQ(par.TabstopFind(720), 0);
    par.TabstopDelete(720);
    // Deleting 720 acts on both sets, and the template keeps its stop at 1440.
    EXPECT_EQ(templ.TabWords().size(), 1u);
    EXPECT_TRUE(par.TabWords().empty());
    // Assign writes into the template, from a source's template.
    TWPTextStyle srcTempl(&props);
    srcTempl.TabstopAdd(99, tkCenter);
    TWPTextStyle src(&props);
    src.TabstopAdd(55, tkLeft);
    // The template is attached only after the stop at 55 was added, so that stop stays in the
    // source and never reaches its template. The assignment below must therefore deliver 99, not
    // 55.
    src.SetSourceTemplate(&srcTempl);
    par.TabstopAssign(&src);
    EXPECT_EQ(templ.TabWords(), srcTempl.TabWords());
    par.TabstopClear();
    EXPECT_TRUE(templ.TabWords().empty());
    // A set that is its own template is a structure problem.
    TWPTextStyle self(&props);
    self.SetSourceTemplate(&self);
    // The failed read also drops the faulty link, so the set has no template afterwards.
    EXPECT_THROW(self.TabstopCount(), EWPException);
    EXPECT_EQ(self.SourceTemplate(), nullptr);
}
