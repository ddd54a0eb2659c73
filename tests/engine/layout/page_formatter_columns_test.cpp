// Text flowing through the free rectangles of a page: columns that the
// page-measure hook lays out, and the labels of a label sheet
// (fixed-metric device: characters 10 x 20 pixels at 600 dpi).
#include "formatter_fixture.h"

#include "engine/document/label_def.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

struct Column {
    int32_t x, Y, w, maxh, flags;
};

// Every page gets the given rectangles instead of its one text area.
void UseColumns(FormatFixture& f, std::vector<Column> columns) {
    f.doc._InternOnMeasurePage = [columns](TWPRTFDataCollectionBase*, TWPMeasurePageParam& p) {
        p.RTFpage->_AbortInit = true;
        p.RTFpage->ClearFreeRects();
        for (size_t i = 0; i < columns.size(); ++i) {
            TWPVirtPagePrintRect* r = p.RTFpage->GetFreeRect(int32_t(i));
            r->x = columns[i].x;
            r->Y = columns[i].Y;
            r->w = columns[i].w;
            r->maxh = r->maxhmax = columns[i].maxh;
            r->Flags = columns[i].flags;
        }
    };
}

// A label sheet of 2 x 2 labels of one inch, without margins.
void UseLabels(FormatFixture& f) {
    TWPLabelDef* labels = f.doc.LabelDef();
    labels->SetUnitIsInch(true);
    labels->SetSheetWidth(2);
    labels->SetSheetHeight(2);
    for (auto set : {&TWPLabelDef::SetLeft, &TWPLabelDef::SetRight, &TWPLabelDef::SetTop,
                     &TWPLabelDef::SetBottom, &TWPLabelDef::SetPadding})
        (labels->*set)(0);
    labels->SetColumnCount(2);
    labels->SetRowCount(2);
    labels->SetActive(true);
}

// "x,y" of every line record of a page.
std::vector<std::pair<int32_t, int32_t>> Positions(FormatFixture& f, int32_t page) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const TWPVirtPage* pg = f.body->GetAPage(page);
    for (int32_t i = 0; i < pg->LineCount(); ++i)
        out.emplace_back(pg->LineAt(i)->x, pg->LineAt(i)->Y);
    return out;
}

} // namespace

TEST(FormatColumns, TextFlowsIntoTheNextColumnThenPage) {
    FormatFixture f;
    // Two columns of 290 pixels, each ten lines high.
    UseColumns(f, {{300, 300, 290, 200, 0}, {610, 300, 290, 200, 0}});
    // 29 characters a line: 25 lines.
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("abcdefghijklmnopqrstuvwxyzab ").repeated(25), TWPCharAttr{});
    f.Format();
    ASSERT_EQ(p->LineCount(), 25);
    ASSERT_EQ(f.body->_PageListCount(), 2);
    const auto page0 = Positions(f, 0);
    ASSERT_EQ(page0.size(), 20u);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(page0[size_t(i)].first, i < 10 ? 300 : 610) << i;
        EXPECT_EQ(page0[size_t(i)].second, 300 + 20 * (i % 10)) << i;
    }
    EXPECT_EQ(f.Line(0, 9)->w, 290);
    // The column end inside the paragraph continues in the next column.
    EXPECT_NE(f.Line(0, 9)->lineflags & WPLineFlagContinues, 0u);
    EXPECT_NE(f.Line(0, 19)->lineflags & WPLineFlagContinues, 0u);
    EXPECT_EQ(f.body->GetAPage(0)->GetFreeRect(0)->LineCount, 10);
    EXPECT_EQ(f.body->GetAPage(0)->GetFreeRect(1)->LineCount, 10);
    // The rest starts the next page in its first column.
    EXPECT_EQ(Positions(f, 1).size(), 5u);
    EXPECT_EQ(Positions(f, 1)[0], std::make_pair(300, 300));
    EXPECT_EQ(p->Lines[20].PageNum, 1);
}

TEST(FormatColumns, SpaceBeforeIsDroppedAtTheTopOfAColumn) {
    FormatFixture f;
    UseColumns(f, {{300, 300, 290, 200, 0}, {610, 300, 290, 200, 0}});
    f.body->FirstPar()->SetText(QStringLiteral("x\n").repeated(9) + QStringLiteral("x"),
                                TWPCharAttr{});
    TParagraph* b = f.AddPar(QStringLiteral("b"));
    b->ASet(WPAT_SpaceBefore, 48); // 20 pixels
    f.Format();
    ASSERT_EQ(f.body->GetAPage(0)->LineCount(), 11);
    EXPECT_EQ(f.Line(0, 10)->Par, b);
    EXPECT_EQ(f.Line(0, 10)->x, 610);
    EXPECT_EQ(f.Line(0, 10)->Y, 300);
    EXPECT_EQ(f.Line(0, 10)->h, 20);
}

TEST(FormatColumns, ABalancedColumnStartsBelowTheTextAboveIt) {
    FormatFixture f;
    // A full-width area of five lines, then a column that is balanced.
    UseColumns(f, {{300, 300, 600, 100, 0}, {300, 300, 290, 600, 1}});
    TParagraph* p = f.body->FirstPar();
    p->SetText(QStringLiteral("x\n").repeated(6) + QStringLiteral("x"), TWPCharAttr{});
    f.Format();
    ASSERT_EQ(f.body->GetAPage(0)->LineCount(), 7);
    EXPECT_EQ(f.Line(0, 5)->Y, 400);
    EXPECT_EQ(f.Line(0, 6)->Y, 420);
    EXPECT_EQ(f.body->GetAPage(0)->GetFreeRect(1)->Flags & 1, 0);
}

TEST(FormatLabels, TextStaysInItsLabelUnlessSoftBreaksAreAllowed) {
    for (bool allow : {false, true}) {
        FormatFixture f;
        UseLabels(f);
        if (allow) {
            TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
            o.insert(wpfLabelAllowSoftPagebreak);
            f.doc.SetFormatOptionsEx2(o);
        }
        // 60 characters of 10 pixels fit a label of 600: 40 lines.
        f.body->FirstPar()->SetText(QStringLiteral("abcdefghi ").repeated(6 * 40), TWPCharAttr{});
        f.Format();
        ASSERT_EQ(f.body->_PageListCount(), 1) << allow;
        const auto pos = Positions(f, 0);
        ASSERT_EQ(pos.size(), 40u);
        // A label holds 30 lines; without soft breaks the text runs on below.
        EXPECT_EQ(pos[30], allow ? std::make_pair(600, 0) : std::make_pair(0, 600)) << allow;
    }
}

// The keep rules weigh the column a paragraph stands in, not the page: a
// paragraph or chain that would run from one column into the next moves to
// the next column of the same page, as it would move to the next page.
// Two columns of ten lines (x 300 and 610, from Y 300).
TEST(FormatColumns, KeepRulesMoveToTheNextColumn) {
    enum Rule { None, KeepTogether, Widows, Orphans, KeepWithNext, KeepOutline };
    struct Case {
        const char* name;
        Rule rule;
        int filler; // lines before the paragraph
        int lines;  // lines of the paragraph
        int after;  // lines of a paragraph after it (0: none)
        // Where the paragraph's first and last lines stand.
        std::pair<int32_t, int32_t> first, last;
    };
    const Case cases[] = {
        {"no rule: across the column end", None, 8, 4, 0, {300, 460}, {610, 320}},
        {"keep together", KeepTogether, 8, 4, 0, {610, 300}, {610, 360}},
        {"widow", Widows, 9, 2, 0, {610, 300}, {610, 320}},
        // The last line alone would start the next column: one more goes.
        {"orphan", Orphans, 7, 4, 0, {300, 440}, {610, 320}},
        {"keep with next", KeepWithNext, 7, 1, 3, {610, 300}, {610, 300}},
        {"keep with next, a chain taller than the column",
         KeepWithNext,
         7,
         1,
         12,
         {300, 440},
         {300, 440}},
        {"keep outline with next", KeepOutline, 8, 1, 3, {610, 300}, {610, 300}},
    };
    auto lines = [](int n) { return QStringLiteral("x\n").repeated(n - 1) + QStringLiteral("x"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        UseColumns(f, {{300, 300, 290, 200, 0}, {610, 300, 290, 200, 0}});
        TWPFormatOptions o = f.doc.FormatOptions();
        if (c.rule == Widows) o.insert(wpfAvoidWidows);
        if (c.rule == Orphans) o.insert(wpfAvoidOrphans);
        if (c.rule == KeepOutline) o.insert(wpfKeepOutlineWithNext);
        f.doc.SetFormatOptions(o);
        // The chain test of one pass.
        TWPFormatOptionsEx2 o2 = f.doc.FormatOptionsEx2();
        o2.erase(wpfNewKeepNSupport);
        f.doc.SetFormatOptionsEx2(o2);
        f.body->FirstPar()->SetText(lines(c.filler), TWPCharAttr{});
        TParagraph* p = f.AddPar(lines(c.lines));
        if (c.rule == KeepTogether) p->ASet(WPAT_ParKeep, 1);
        if (c.rule == KeepWithNext) p->ASet(WPAT_ParKeepN, 1);
        if (c.rule == KeepOutline) p->ASet(WPAT_ParIsOutline, 1);
        if (c.after > 0) f.AddPar(lines(c.after));
        // Chains are weighed by the heights of the last layout.
        f.Format();
        f.Format();
        ASSERT_EQ(p->LineCount(), c.lines);
        for (const auto& [n, want] : {std::pair{0, c.first}, std::pair{c.lines - 1, c.last}}) {
            const TLine& t = p->Lines[size_t(n)];
            EXPECT_EQ(t.PageNum, 0) << n;
            const TWPVirtPageImageLineRef* l = f.Line(t.PageNum, t.PageLineNr - 1);
            ASSERT_NE(l, nullptr) << n;
            EXPECT_EQ(l->Par, p) << n;
            EXPECT_EQ(std::make_pair(l->x, l->Y), want) << n;
        }
        // Each column holds the lines its free rectangle counts.
        TWPVirtPage* page = f.body->GetAPage(0);
        int32_t inFirst = 0;
        for (int32_t i = 0; i < page->LineCount(); ++i)
            if (page->LineAt(i)->x == 300) ++inFirst;
        EXPECT_EQ(page->GetFreeRect(0)->LineCount, inFirst);
        EXPECT_EQ(page->GetFreeRect(1)->LineCount, page->LineCount() - inFirst);
    }
}
