// Hard page breaks, sections and page-number restarts while the standard
// formatter lays paragraphs out (fixed-metric device: 30 lines a page).
#include "formatter_fixture.h"

#include "engine/document/label_def.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The paragraph index (in the body) of the first line of every page.
std::vector<int> PageStarts(FormatFixture& f) {
    // NextPar collects the paragraphs in order, so the position in this list is the paragraph
    // index the tests expect.
    std::vector<TParagraph*> pars;
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
        pars.push_back(p);
    std::vector<int> out;
    for (int32_t i = 0; i < f.body->_PageListCount(); ++i) {
        const TWPVirtPageImageLineRef* l = f.Line(i, 0);
        // A page without a first line gives -1. A line whose paragraph is not in the list gives
        // pars.size(), because std::find then returns the end; neither value can pass for a real
        // index.
        out.push_back(l ? int(std::find(pars.begin(), pars.end(), l->Par) - pars.begin()) : -1);
    }
    return out;
}

// "asdefined/insection" of every page.
std::string PageNumbers(FormatFixture& f) {
    std::string out;
    for (int32_t i = 0; i < f.body->_PageListCount(); ++i) {
        const TWPVirtPage* pg = f.body->GetAPage(i);
        // The separator goes before every entry but the first, so two pages read "1/1 2/2" with no
        // blank at the end.
        if (i) out += ' ';
        out += std::to_string(pg->FPagenrAsDefined) + "/" + std::to_string(pg->FRTFPageNrInSection);
    }
    return out;
}

// Works on a copy of the option set and writes it back, so the options already on stay on. The
// tests call it before Format, which lays out under the new set.
void AddOption(FormatFixture& f, TWPFormatOptionEx2 o) {
    TWPFormatOptionsEx2 s = f.doc.FormatOptionsEx2();
    s.insert(o);
    f.doc.SetFormatOptionsEx2(s);
}

// Five one-line paragraphs "p0".."p4"; p0 is the body's first paragraph.
std::vector<TParagraph*> FivePars(FormatFixture& f) {
    // Five lines fit easily on a page of 30, so a second page in a test built on these paragraphs
    // comes from a break and not from running out of room.
    std::vector<TParagraph*> p;
    p.push_back(f.body->FirstPar());
    p[0]->SetText(QStringLiteral("p0"), TWPCharAttr{});
    for (int i = 1; i < 5; ++i)
        p.push_back(f.AddPar(QStringLiteral("p%1").arg(i)));
    return p;
}

} // namespace

// Puts one kind of break on chosen paragraphs and checks which paragraph opens each page. For {0,
// 3}, p0 to p2 share the first page and p3 and p4 the second: the cause on p0 adds no page, as
// nothing stands before it.
TEST(FormatHardBreaks, CausesAsACaseTable) {
    // "Own" causes are set on the paragraph itself, "Style" causes reach it through its base
    // style. OwnNewPage uses the paragraph property paprNewPage; the other three use bits of
    // WPAT_ParFlags.
    enum Cause { OwnNewPage, StyleBreak, OwnAfterFirst, StyleAfterFirst };
    struct Case {
        const char* name;
        Cause cause;
        std::vector<int> on; // paragraphs given the cause
        bool ignore;         // wpfIgnoreHardPagebreaks
        // Index of the paragraph that opens each page, so its length is also the expected page
        // count: {0} means that everything stays on one page.
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"paprNewPage", OwnNewPage, {2, 4}, false, {0, 2, 4}},
        {"paprNewPage ignored", OwnNewPage, {2, 4}, true, {0}},
        // A style that starts a page: the first paragraph makes no empty page.
        {"style $100", StyleBreak, {0, 3}, false, {0, 3}},
        {"style $100 on the first only", StyleBreak, {0}, false, {0}},
        {"style $100 ignored", StyleBreak, {0, 3}, true, {0}},
        // $2000 breaks only where a paragraph precedes.
        {"own $2000", OwnAfterFirst, {0, 3}, false, {0, 3}},
        {"style $2000", StyleAfterFirst, {0, 1}, false, {0, 1}},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        std::vector<TParagraph*> p = FivePars(f);
        if (c.ignore) AddOption(f, wpfIgnoreHardPagebreaks);
        TWPRTFStyleCollection* styles = f.props()->ParStyles();
        TWPTextStyle* style = styles->AddStyle(QStringLiteral("Break"));
        // The style is made in every case, but it has an effect only where a paragraph gets it as
        // base style below; for the two "Own" causes no paragraph refers to it.
        style->ASet(WPAT_ParFlags, c.cause == StyleBreak ? 0x100 : 0x2000);
        for (int i : c.on) {
            if (c.cause == OwnNewPage) p[size_t(i)]->prop.insert(paprNewPage);
            if (c.cause == OwnAfterFirst) p[size_t(i)]->ASet(WPAT_ParFlags, 0x2000);
            if (c.cause == StyleBreak || c.cause == StyleAfterFirst)
                p[size_t(i)]->ASetBaseStyle(styles->GetID(style));
        }
        f.Format();
        const std::vector<int>& expected = c.starts;
        EXPECT_EQ(PageStarts(f), expected) << c.name;
        // Starts at 1 because the first page is not begun by a break. The later pages must know
        // that a break began them, and their start paragraph must be the one their first line
        // shows.
        for (size_t i = 1; i < expected.size(); ++i) {
            EXPECT_TRUE(f.body->GetAPage(int32_t(i))->StartedWithFF()) << c.name << i;
            EXPECT_EQ(f.body->GetAPage(int32_t(i))->StartPar(), f.Line(int32_t(i), 0)->Par);
        }
    }
}

// A page of the layout is here a whole sheet and its labels are the free rectangles on it. A hard
// break moves on to the next rectangle, and a new page comes only when the sheet has none left.
TEST(FormatHardBreaks, InLabelModeABreakGoesToTheNextLabel) {
    FormatFixture f;
    TWPLabelDef* labels = f.doc.LabelDef();
    labels->SetUnitIsInch(true);
    labels->SetSheetWidth(2);
    labels->SetSheetHeight(2);
    // With margins and padding at zero, the 2 inch sheet divides evenly into two columns and two
    // rows, so the labels start at exact multiples of 600 pixels.
    for (auto set : {&TWPLabelDef::SetLeft, &TWPLabelDef::SetRight, &TWPLabelDef::SetTop,
                     &TWPLabelDef::SetBottom, &TWPLabelDef::SetPadding})
        (labels->*set)(0);
    labels->SetColumnCount(2);
    labels->SetRowCount(2);
    labels->SetActive(true);
    std::vector<TParagraph*> p = FivePars(f);
    // p0 gets no break. The breaks of p1, p2 and p3 use up the remaining three labels, and that of
    // p4 needs a second sheet.
    for (int i = 1; i < 5; ++i)
        p[size_t(i)]->prop.insert(paprNewPage);
    f.Format();
    // Four labels of 1 x 1 inch (600 pixels) on a sheet: p0 .. p3 each on
    // a label of the first sheet, p4 on the next sheet.
    ASSERT_EQ(f.body->_PageListCount(), 2);
    const TWPVirtPage* sheet = f.body->GetAPage(0);
    ASSERT_EQ(sheet->FreeRectCount(), 4);
    ASSERT_EQ(sheet->LineCount(), 4);
    // Labels fill across a row before going down: the second is at (600, 0), the third at (0,
    // 600).
    const int xs[] = {0, 600, 0, 600};
    const int ys[] = {0, 0, 600, 600};
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(sheet->LineAt(n)->x, xs[n]) << n;
        EXPECT_EQ(sheet->LineAt(n)->Y, ys[n]) << n;
    }
    EXPECT_EQ(f.Line(1, 0)->Par, p[4]);
    EXPECT_EQ(f.Line(1, 0)->Y, 0);
}

TEST(FormatSections, PageNumbersRestartWithSections) {
    struct Case {
        const char* name;
        bool reset;          // the second section restarts page numbers
        bool restartAll;     // wpfSectionsRestartPageNumbers
        const char* numbers; // asdefined/insection per page
    };
    // The number after the slash starts again at 1 with the section in all three cases. The number
    // before it runs on to 3 and 4 in a plain section and goes back to 1 if either the section or
    // the document option asks for it.
    const Case cases[] = {
        {"plain section", false, false, "1/1 2/2 3/1 4/2"},
        {"wpsec_ResetPageNumber", true, false, "1/1 2/2 1/1 2/2"},
        {"wpfSectionsRestartPageNumbers", false, true, "1/1 2/2 1/1 2/2"},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        if (c.restartAll) AddOption(f, wpfSectionsRestartPageNumbers);
        TWPRTFSectionProps* second = f.doc.AddSectionProps();
        if (c.reset) second->SetSelect(TWPRTFSectionPropsSelect{wpsec_ResetPageNumber});
        f.AddPar(QStringLiteral("a").repeated(60 * 40)); // two pages
        TParagraph* s = f.AddPar(QStringLiteral("b").repeated(60 * 40));
        // The section mark by itself starts no page. The first paragraph ends after 10 lines of
        // the second page, so without this break the section would begin in the middle of that
        // page.
        s->prop.insert(paprNewPage);
        s->prop.insert(paprNewSection);
        s->SectionID = second->SectionID();
        f.Format();
        ASSERT_EQ(f.body->_PageListCount(), 4) << c.name;
        EXPECT_EQ(PageNumbers(f), c.numbers) << c.name;
        EXPECT_EQ(f.body->GetAPage(1)->SectionID(), 0) << c.name;
        EXPECT_EQ(f.body->GetAPage(2)->SectionID(), second->SectionID()) << c.name;
        EXPECT_EQ(f.body->GetAPage(3)->SectionID(), second->SectionID()) << c.name;
        // The value is 2 in the plain case too: it matches the index of the page where the section
        // begins and does not depend on whether the numbers restart.
        EXPECT_EQ(f.doc.FNewSectionPageOffset, 2) << c.name;
    }
}

// The section paragraph carries no hard break here. The 29 + 1 lines before it fill the 30 lines
// of the first page, so it opens the second one by itself, and that page must already take the new
// section's ID and its restarted number.
TEST(FormatSections, ASectionAtANaturalPageTopNumbersThatPage) {
    FormatFixture f;
    TWPRTFSectionProps* second = f.doc.AddSectionProps();
    second->SetSelect(TWPRTFSectionPropsSelect{wpsec_ResetPageNumber});
    f.AddPar(QStringLiteral("a").repeated(60 * 29)); // 29 lines
    f.AddPar(QStringLiteral("a").repeated(60));      // fills page 1
    TParagraph* s = f.AddPar(QStringLiteral("b"));
    s->prop.insert(paprNewSection);
    s->SectionID = second->SectionID();
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 2);
    EXPECT_EQ(f.Line(1, 0)->Par, s);
    EXPECT_EQ(f.body->GetAPage(1)->SectionID(), second->SectionID());
    EXPECT_EQ(PageNumbers(f), "1/1 1/1");
}

TEST(FormatSections, NewPageSizeStartsAPageOnlyWithTheOption) {
    for (bool option : {false, true}) {
        // A section may state a page size equal to the current one. The sameSize runs check that
        // the sizes are compared, and that stating a size is not enough to start a page.
        for (bool sameSize : {false, true}) {
            FormatFixture f;
            if (option) AddOption(f, wpfSectionsWithPagesizeStartNewPage);
            TWPRTFSectionProps* wide = f.doc.AddSectionProps();
            wide->SetSelect(TWPRTFSectionPropsSelect{wpsec_PageSize});
            wide->SetPageWidth(sameSize ? FormatFixture::PageTw : 2 * FormatFixture::PageTw);
            wide->SetPageHeight(FormatFixture::PageTw);
            f.AddPar(QStringLiteral("a"));
            TParagraph* s = f.AddPar(QStringLiteral("b"));
            s->prop.insert(paprNewSection);
            s->SectionID = wide->SectionID();
            f.Format();
            // Of the four combinations, just the option together with a different size gives two
            // pages; in the other three "a" and "b" share one page.
            const bool newPage = option && !sameSize;
            ASSERT_EQ(f.body->_PageListCount(), newPage ? 2 : 1) << option << sameSize;
            if (newPage) {
                // The new page has the section's size.
                EXPECT_EQ(f.body->GetAPage(1)->Width(), 2400);
                EXPECT_EQ(f.Line(1, 0)->Par, s);
                EXPECT_TRUE(f.body->GetAPage(1)->StartedWithFF());
            }
        }
    }
}

// All five paragraphs count on the same outline level and the section opens at p3, so a restart
// gives 1 2 3 1 2 and no restart 1 2 3 4 5.
TEST(FormatSections, OutlineNumbersRestartWithTheSection) {
    for (bool reset : {false, true}) {
        FormatFixture f;
        TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
        TWPRTFNumberingStyle* level1 = numbers->AddOutlineStyle(1, 1);
        level1->SetStyle(wp_1);
        TWPRTFSectionProps* second = f.doc.AddSectionProps();
        if (reset) second->SetSelect(TWPRTFSectionPropsSelect{wpsec_ResetOutlineNums});
        std::vector<TParagraph*> p = FivePars(f);
        for (TParagraph* q : p) {
            q->ASet(WPAT_NumberStyle, level1->id());
            q->ASet(WPAT_NumberLevel, 1);
        }
        // No page break goes with the section, so the restart must come from the section change
        // itself, in the middle of a page.
        p[3]->prop.insert(paprNewSection);
        p[3]->SectionID = second->SectionID();
        f.Format();
        std::string got;
        for (TParagraph* q : p)
            got += std::to_string(q->Number());
        // The paragraph that opens the section is the first of the new count.
        EXPECT_EQ(got, reset ? "12312" : "12345");
    }
}

TEST(FormatSections, PageNumberRestartBase) {
    FormatFixture f;
    f.AddPar(QStringLiteral("a").repeated(60 * 40));
    TParagraph* r = f.AddPar(QStringLiteral("b").repeated(60 * 40));
    r->prop.insert(paprNewPage);
    // This restart needs no section: the mark on the paragraph makes its own page the base that
    // its page numbers count from.
    r->prop.insert(paprPagenrRestart);
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 4);
    // The paragraph's page numbers count from its page.
    EXPECT_EQ(r->pagenr, 0);
    EXPECT_EQ(r->Lines[0].PageNum, 0);
    EXPECT_EQ(r->Lines[35].PageNum, 1);
    // The offset is the index of the page where the restart happened. It stays 2 on the following
    // page, so index 3 minus 2 gives the 1 seen above; pages before the restart keep 0.
    EXPECT_EQ(f.body->GetAPage(2)->PagenrOffset(), 2);
    EXPECT_EQ(f.body->GetAPage(3)->PagenrOffset(), 2);
    EXPECT_EQ(f.body->GetAPage(1)->PagenrOffset(), 0);
}
