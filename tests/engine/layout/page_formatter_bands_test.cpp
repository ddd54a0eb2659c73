// Report groups and bands laid out by the standard formatter: opening and
// closing line records, minimum height, collapsed groups, bands that do not
// fit (fixed-metric device, 600 dpi: a band is at least 300 twips = 125
// pixels high; the text area runs from y 300 to 900).
#include "formatter_fixture.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

struct Report {
    TParagraph* group = nullptr;
    TParagraph* header = nullptr;
    TParagraph* headerText = nullptr;
    TParagraph* data = nullptr;
    TParagraph* dataText = nullptr;
    TParagraph* after = nullptr;
};

// A group with a header band and a data band, each holding one line of
// text, and a text paragraph after the group.
Report MakeReport(FormatFixture& f, TParagraph* group) {
    Report r;
    r.group = group;
    group->SetParagraphType(wpIsReportGroup);
    r.header = f.body->InsertChildPar(group);
    r.header->SetParagraphType(wpIsReportHeaderBand);
    r.headerText = f.body->InsertChildPar(r.header);
    r.headerText->SetText(QStringLiteral("head"), TWPCharAttr{});
    r.data = r.header->AppendNewPar(false);
    r.data->SetParagraphType(wpIsReportDataBand);
    r.dataText = f.body->InsertChildPar(r.data);
    r.dataText->SetText(QStringLiteral("data"), TWPCharAttr{});
    r.after = f.AddPar(QStringLiteral("after"));
    return r;
}

struct Rec {
    TParagraph* par;
    uint32_t bandFlags; // the band bits of the line flags
    int32_t Y, h;
    bool operator==(const Rec&) const = default;
};

std::vector<Rec> Records(FormatFixture& f, int32_t page) {
    std::vector<Rec> out;
    const TWPVirtPage* pg = f.body->GetAPage(page);
    for (int32_t i = 0; i < pg->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = pg->LineAt(i);
        out.push_back({l->Par, l->lineflags & WPLineFlagGroupEnd, l->Y, l->h});
    }
    return out;
}

} // namespace

TEST(FormatBands, GroupWithBandsAndChildren) {
    FormatFixture f;
    Report r = MakeReport(f, f.body->FirstPar());
    ASSERT_EQ(r.data->ParentPar(), r.group);
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 1);
    const std::vector<Rec> expected = {
        {r.group, WPLineFlagBandStart, 300, 125},
        {r.header, WPLineFlagBandStart, 425, 125},
        {r.headerText, 0, 550, 20},
        {r.data, WPLineFlagBandStart, 570, 125},
        {r.dataText, 0, 695, 20},
        {r.group, WPLineFlagGroupEnd, 715, 125},
        {r.after, 0, 840, 20},
    };
    EXPECT_EQ(Records(f, 0), expected);
    // The opening line spans the page and is the group's one line.
    EXPECT_EQ(f.Line(0, 0)->x, 0);
    EXPECT_EQ(f.Line(0, 0)->w, 1200);
    ASSERT_EQ(r.group->LineCount(), 1);
    EXPECT_EQ(r.group->Lines[0].PageLineNr, 1);
    EXPECT_EQ(r.group->Lines[0].Height, 125);
    // A nested level's first line on the page is marked as such.
    EXPECT_NE(f.Line(0, 2)->lineflags & WPLineFlagFirstOnPage, 0u);
}

TEST(FormatBands, CollapsedGroupSkipsItsChildren) {
    FormatFixture f;
    Report r = MakeReport(f, f.body->FirstPar());
    r.group->prop.insert(paprIsCollapsed);
    f.Format();
    const std::vector<Rec> expected = {
        {r.group, WPLineFlagBandStart, 300, 125},
        {r.group, WPLineFlagGroupEnd, 425, 125},
        {r.after, 0, 550, 20},
    };
    EXPECT_EQ(Records(f, 0), expected);
    EXPECT_EQ(r.headerText->LineCount(), 0);
}

TEST(FormatBands, HiddenBandsKeepOneTwip) {
    FormatFixture f;
    TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
    o.insert(wpHideReporterBands);
    f.doc.SetFormatOptionsEx2(o);
    Report r = MakeReport(f, f.body->FirstPar());
    f.Format();
    // One twip is below a pixel at 600 dpi.
    const std::vector<Rec> expected = {
        {r.group, WPLineFlagBandStart, 300, 0},
        {r.header, WPLineFlagBandStart, 300, 0},
        {r.headerText, 0, 300, 20},
        {r.data, WPLineFlagBandStart, 320, 0},
        {r.dataText, 0, 320, 20},
        {r.group, WPLineFlagGroupEnd, 340, 0},
        {r.after, 0, 340, 20},
    };
    EXPECT_EQ(Records(f, 0), expected);
}

TEST(FormatBands, ABandThatDoesNotFitStartsANewPage) {
    struct Case {
        int fillerLines;
        bool newPage; // paprNewPage on the group
        int groupPage;
    };
    // 23 lines end at y 760, leaving 140 pixels; 24 lines leave 120.
    const Case cases[] = {{23, false, 0}, {24, false, 1}, {1, true, 1}};
    for (const Case& c : cases) {
        FormatFixture f;
        f.body->FirstPar()->SetText(QStringLiteral("x").repeated(60 * c.fillerLines),
                                    TWPCharAttr{});
        Report r = MakeReport(f, f.AddPar(QString()));
        if (c.newPage) r.group->prop.insert(paprNewPage);
        f.Format();
        ASSERT_GT(f.body->_PageListCount(), c.groupPage) << c.fillerLines;
        const TWPVirtPage* pg = f.body->GetAPage(c.groupPage);
        const int32_t at = c.groupPage == 0 ? c.fillerLines : 0;
        ASSERT_GT(pg->LineCount(), at);
        EXPECT_EQ(pg->LineAt(at)->Par, r.group) << c.fillerLines;
        EXPECT_EQ(pg->LineAt(at)->Y, c.groupPage == 0 ? 300 + 20 * at : 300) << c.fillerLines;
        EXPECT_EQ(r.group->pagenr, c.groupPage) << c.fillerLines;
        if (c.newPage) {
            EXPECT_TRUE(pg->StartedWithFF());
        }
    }
}
