// The keep rules weighed before a paragraph is laid out: the second pass of
// the two-pass keep-with-next and keep outline with next (fixed-metric
// device: 30 lines of 20 pixels a page, 1/3 inch = 200 pixels).
#include "formatter_fixture.h"

#include "engine/layout/page_formatter_flow.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

QString Lines(int count) {
    return QStringLiteral("abcdefghi ").repeated(count * 6);
}

std::vector<int> LinesPerPage(FormatFixture& f) {
    std::vector<int> got;
    for (int32_t i = 0; i < f.body->_PageListCount(); ++i)
        got.push_back(f.body->GetAPage(i)->LineCount());
    return got;
}

} // namespace

TEST(FormatKeepNextPass, ChainMovesByTheHeightsOfTheFirstPass) {
    struct Case {
        const char* name;
        int filler;    // lines before the heading
        int bodyLines; // the paragraph kept with the heading
        bool ignore;   // wpfIgnoreKeepN
        std::vector<int> linesPerPage;
    };
    const Case cases[] = {
        // Heading and body would run over the page end.
        {"moved", 25, 10, false, {25, 11}},
        {"wpfIgnoreKeepN", 25, 10, true, {30, 6}},
        // The chain ends at 300 + 20 + 60 = 380, above 600 - 200.
        {"ends well above the bottom", 15, 3, false, {19}},
        // It would end at 420: within a third of an inch of the bottom.
        {"ends near the bottom", 17, 3, false, {17, 4}},
        // Taller than the page: moved once, then laid out across the break.
        {"taller than a page", 25, 40, false, {25, 30, 11}},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        ASSERT_TRUE(f.doc.FormatOptionsEx2().contains(wpfNewKeepNSupport));
        if (c.ignore) {
            TWPFormatOptions o = f.doc.FormatOptions();
            o.insert(wpfIgnoreKeepN);
            f.doc.SetFormatOptions(o);
        }
        f.body->FirstPar()->SetText(Lines(c.filler), TWPCharAttr{});
        TParagraph* heading = f.AddPar(QStringLiteral("Heading"));
        heading->ASet(WPAT_ParKeepN, 1);
        TParagraph* text = f.AddPar(Lines(c.bodyLines));
        // One layout: the second pass runs within it.
        f.Format();
        EXPECT_EQ(LinesPerPage(f), c.linesPerPage) << c.name;
        EXPECT_EQ(heading->FormattedHeight(), c.ignore ? 0 : 20) << c.name;
        EXPECT_EQ(text->FormattedHeight(), c.ignore ? 0 : 20 * c.bodyLines) << c.name;
    }
}

TEST(FormatKeepNextPass, ChainHeightSumsThroughTheParagraphAfterTheChain) {
    FormatFixture f;
    TParagraph* a = f.body->FirstPar();
    TParagraph* b = f.AddPar(QStringLiteral("b"));
    TParagraph* c = f.AddPar(QStringLiteral("c"));
    TParagraph* d = f.AddPar(QStringLiteral("d"));
    a->ASet(WPAT_ParKeepN, 1);
    b->ASet(WPAT_ParKeepN, 1);
    a->SetFormattedHeight(10);
    b->SetFormattedHeight(20);
    c->SetFormattedHeight(40);
    d->SetFormattedHeight(80);
    EXPECT_EQ(WPKeepNChainHeight(a, 1000), 70); // a, b and c, not d
    EXPECT_EQ(WPKeepNChainHeight(a, 25), 30);   // stops once the limit is reached
    EXPECT_EQ(WPKeepNChainHeight(c, 1000), 40); // c alone
}

TEST(FormatKeepOutline, OutlineMovesWithTheStartOfItsText) {
    struct Case {
        int filler;
        bool option; // wpfKeepOutlineWithNext
        int headingPage;
    };
    // The heading keeps the empty paragraph and two lines of the text with
    // it: 80 pixels.
    const Case cases[] = {{25, true, 0}, {27, true, 1}, {27, false, 0}};
    for (const Case& c : cases) {
        FormatFixture f;
        if (c.option) {
            TWPFormatOptions o = f.doc.FormatOptions();
            o.insert(wpfKeepOutlineWithNext);
            f.doc.SetFormatOptions(o);
        }
        f.body->FirstPar()->SetText(Lines(c.filler), TWPCharAttr{});
        TParagraph* heading = f.AddPar(QStringLiteral("Heading"));
        heading->ASet(WPAT_ParIsOutline, 1);
        f.AddPar(QString());
        TParagraph* text = f.AddPar(Lines(5));
        // The heights are those of the last layout.
        f.Format();
        f.Format();
        EXPECT_EQ(WPKeepOutlineHeight(heading, 2), 80);
        EXPECT_EQ(heading->pagenr, c.headingPage) << c.filler << c.option;
        // Kept: the first two lines of the text stand on the heading's page.
        if (c.option) {
            EXPECT_EQ(text->Lines[1].PageNum, c.headingPage) << c.filler;
        }
    }
}
