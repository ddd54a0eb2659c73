// The standard formatter on plain paragraphs, measured with the
// fixed-metric device: pages, line positions, line breaks, flags, spacing,
// the limits and the clean-up.
#include "formatter_fixture.h"

#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// "abcdefghi " six times: exactly one line of 600 pixels.
QString Lines(int count) {
    QString s;
    for (int i = 0; i < count * 6; ++i)
        s += QStringLiteral("abcdefghi ");
    return s;
}

// Restores a lowered limit.
class LimitGuard {
public:
    LimitGuard(int32_t& limit, int32_t value) : FLimit(limit), FOld(limit) { limit = value; }
    ~LimitGuard() { FLimit = FOld; }

private:
    int32_t& FLimit;
    int32_t FOld;
};

} // namespace

TEST(PageFormatter, StartupInstallsTheFormatterInTheHook) {
    ASSERT_EQ(GlobalRTFDataBlockFormatter(), nullptr);
    {
        LayoutStarted outer;
        TWPAbstractRTFDataBlockFormatter* f = GlobalRTFDataBlockFormatter();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, WPStandardFormatter());
        {
            LayoutStarted inner; // counted: the same object stays
            EXPECT_EQ(GlobalRTFDataBlockFormatter(), f);
        }
        EXPECT_EQ(GlobalRTFDataBlockFormatter(), f);
    }
    EXPECT_EQ(GlobalRTFDataBlockFormatter(), nullptr);
    EXPECT_EQ(WPStandardFormatter(), nullptr);
}

// The line records keep the width and the offset of a line on the widest
// page there is (WPMaxPageSizeTw, 10,000 inches), also when its left margin
// puts the line far to the right: 6 million pixels at the layout's 600 an
// inch.
TEST(PageFormatter, LinesOfTheWidestPageKeepTheirWidthAndOffset) {
    static_assert(int64_t(WPMaxPageSizeTw) * 600 / 1440 < WPLineCoordLimit,
                  "a line of the widest page fits its record");
    const struct {
        int32_t page, left, right;
    } cases[] = {
        {WPMaxPageSizeTw, 720, 720},
        {WPMaxPageSizeTw, WPMaxPageSizeTw / 2, 720},
        {WPMaxPageSizeTw, WPMaxPageSizeTw - 1440, 0},
        {WPMaxPageSizeTw / 3, 1440, 1440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.page << " " << c.left << " " << c.right);
        FormatFixture f;
        TTextHeader* h = f.doc.Header();
        h->SetPageWidth(c.page);
        h->SetLeftMargin(c.left);
        h->SetRightMargin(c.right);
        TParagraph* p = f.AddPar(QStringLiteral("abc"));
        f.Format();
        ASSERT_EQ(p->LineCount(), 1);
        const TWPVirtPageImageLineRef* l = f.Line(0, 0);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->w, (c.page - c.left - c.right) * 600LL / 1440);
        EXPECT_EQ(p->Lines[0].RectWidth, l->w);
        EXPECT_EQ(p->Lines[0].PartXoff, c.left * 600LL / 1440);
        EXPECT_EQ(p->Lines[0].PartXoff, l->x);
    }
}

TEST(PageFormatter, ThirtyOneLinesMakeTwoPagesAtExactPositions) {
    FormatFixture f;
    TParagraph* p = f.AddPar(Lines(31));
    f.Format();
    ASSERT_FALSE(p->prop.contains(paprMustInit)); // measured through the block
    ASSERT_EQ(f.body->_PageListCount(), 2);
    ASSERT_EQ(p->LineCount(), 31);
    EXPECT_EQ(f.body->GetAPage(0)->LineCount(), 30);
    EXPECT_EQ(f.body->GetAPage(1)->LineCount(), 1);
    for (int32_t i = 0; i < 30; ++i) {
        const TWPVirtPageImageLineRef* l = f.Line(0, i);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Par, p);
        EXPECT_EQ(l->LineNr, i);
        EXPECT_EQ(l->x, 300);
        EXPECT_EQ(l->Y, 300 + 20 * i) << i;
        EXPECT_EQ(l->w, 600);
        EXPECT_EQ(l->h, 20);
        EXPECT_EQ(l->tybase, 16);
        EXPECT_EQ(l->NextLineNr, i < 29 ? i + 1 : 0) << i;
        const TLine& t = p->Lines[size_t(i)];
        EXPECT_EQ(t.CharStart, 60 * i);
        EXPECT_EQ(t.CharPLen, 60);
        EXPECT_EQ(t.PageNum, 0);
        EXPECT_EQ(t.PageLineNr, i + 1);
        EXPECT_EQ(t.Height, 20);
        EXPECT_EQ(t.BASE, 16);
    }
    const TWPVirtPageImageLineRef* last = f.Line(1, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Y, 300);
    EXPECT_EQ(last->LineNr, 30);
    EXPECT_EQ(p->Lines[30].PageNum, 1);
    EXPECT_EQ(p->Lines[30].PageLineNr, 1);
    // Flags: first on each page, continues at the page end.
    EXPECT_EQ(f.Line(0, 0)->lineflags, WPLineFlagFirstOnPage);
    EXPECT_EQ(f.Line(0, 1)->lineflags, 0u);
    EXPECT_EQ(f.Line(0, 29)->lineflags, WPLineFlagContinues);
    EXPECT_EQ(last->lineflags, WPLineFlagFirstOnPage);
    EXPECT_EQ(f.body->GetAPage(0)->StartPar(), p);
    // Page 1 opens inside p: no paragraph starts it.
    EXPECT_EQ(f.body->GetAPage(1)->StartPar(), nullptr);
    EXPECT_EQ(f.body->GetAPage(0)->FPagenrAsDefined, 1);
    EXPECT_EQ(f.body->GetAPage(1)->FPagenrAsDefined, 2);
    EXPECT_EQ(f.body->GetAPage(1)->FRTFPageNrInSection, 2);
}

TEST(PageFormatter, PageCountsForParagraphsOfKnownLength) {
    struct Case {
        std::vector<int> lines; // lines per paragraph
        int pages;
        int lastPageLines;
    };
    const Case cases[] = {
        {{1}, 1, 1},       {{30}, 1, 30},       {{29, 1}, 1, 30},     {{29, 2}, 2, 1},
        {{30, 30}, 2, 30}, {{30, 30, 1}, 3, 1}, {{10, 10, 11}, 2, 1}, {{95}, 4, 5},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        for (int n : c.lines)
            f.AddPar(Lines(n));
        f.Format();
        ASSERT_EQ(f.body->_PageListCount(), c.pages) << c.lines.size();
        EXPECT_EQ(f.body->GetAPage(c.pages - 1)->LineCount(), c.lastPageLines);
    }
}

// A new page's line storage starts at the lines of the page before: the
// pages of a long text hold as many as each other, and storage grown from
// a few records by a quarter held 32 records for a page of 30 lines (a
// fifth more for the 51 lines of an A4 page, tens of megabytes over a
// document of tens of thousands of pages).
TEST(PageFormatter, APageHoldsLittleMoreStorageThanItsLines) {
    FormatFixture f;
    // Six full pages: ten paragraphs of three lines each.
    f.body->FirstPar()->SetText(Lines(3), TWPCharAttr{});
    for (int i = 1; i < 60; ++i)
        f.AddPar(Lines(3));
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 6);
    for (int32_t i = 1; i < 6; ++i) {
        const TWPVirtPage* page = f.body->GetAPage(i);
        EXPECT_EQ(page->LineCount(), 30) << i;
        EXPECT_LE(page->LineCapacity(), page->LineCount() + 1) << i;
    }
}

TEST(PageFormatter, SecondParagraphFollowsBelowTheFirst) {
    FormatFixture f;
    TParagraph* a = f.AddPar(Lines(2));
    TParagraph* b = f.AddPar(QStringLiteral("short"));
    f.Format();
    ASSERT_EQ(f.body->GetAPage(0)->LineCount(), 3);
    const TWPVirtPageImageLineRef* l = f.Line(0, 2);
    EXPECT_EQ(l->Par, b);
    EXPECT_EQ(l->Y, 340);
    EXPECT_EQ(l->LineNr, 0);
    // The level links all its lines on the page, across paragraphs.
    EXPECT_EQ(f.Line(0, 1)->NextLineNr, 2);
    EXPECT_EQ(l->lineflags, 0u);
    EXPECT_EQ(a->Lines[0].PageLineNr, 1);
    EXPECT_EQ(b->Lines[0].PageLineNr, 3);
    EXPECT_EQ(FormatFixture::LineTexts(b), QStringLiteral("short"));
}

TEST(PageFormatter, LineBreakCases) {
    struct Case {
        const char* text;
        int32_t paresK;
        const char* lines;
        int32_t docMaxLength = 0; // the document's limit
    };
    // 10 characters fit a line.
    const Case cases[] = {
        {"abcdefg 1.5", 0, "abcdefg |1.5"},         // a number is not split at its point
        {"abcdefgh -3", 0, "abcdefgh |-3"},         // nor at its minus
        {"abcd-efghijk", 0, "abcd-|efghijk"},       // after a delimiting minus
        {"abcd,efghijk", 0, "abcd,|efghijk"},       // after a comma
        {"abcd.efghijk", 0, "abcd.|efghijk"},       // after a point
        {"abcd+efghijk", 0, "abcd+|efghijk"},       // after a plus
        {"abcd,,efghij", 0, "abcd,,|efghij"},       // not between two of them
        {"abcd,9efghij", 0, "abcd,9efgh|ij"},       // not before a digit
        {"abcdefghijklmno", 0, "abcdefghij|klmno"}, // a long word at the character
        {"ab cdefghijklmn", 0, "ab |cdefghijkl|mn"},
        {"ab\ncd", 0, "ab~|cd"},      // a line feed ends the line
        {"abcdefgh", 4, "abcd|efgh"}, // paresK characters a line
        {"ab cdefgh", 4, "ab |cdef|gh"},
        {"abcdefghij ", 0, "abcdefghij "}, // a blank hangs over the edge
        // Without a limit of its own a paragraph takes the document's.
        {"abcdefgh", 0, "abc|def|gh", 3},
        {"abcdefgh", 4, "abcd|efgh", 3}, // its own comes first
        {"abcdefgh", 0, "abcdefgh", -2}, // below 1 the document sets none
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QString::fromLatin1(c.text));
        // 1200 twips of right indent leave 100 pixels.
        p->ASet(WPAT_IndentRight, 1200);
        if (c.paresK) p->ASet(WPAT_paresK, c.paresK);
        f.doc.FMaxParLength = c.docMaxLength;
        f.Format();
        EXPECT_EQ(FormatFixture::LineTexts(p), QString::fromLatin1(c.lines)) << c.text;
    }
}

TEST(PageFormatter, EmptyParagraphs) {
    FormatFixture f;
    TParagraph* measured = f.AddPar(QString());
    TParagraph* noHeight = f.AddPar(QString());
    f.Format();
    ASSERT_EQ(f.body->GetAPage(0)->LineCount(), 2);
    // Height from its end mark: 20 pixels.
    EXPECT_EQ(f.Line(0, 0)->Par, measured);
    EXPECT_EQ(f.Line(0, 0)->h, 20);
    EXPECT_EQ(f.Line(0, 0)->lineflags & WPLineFlagEmptyParNoHeight, 0u);
    EXPECT_EQ(measured->LineCount(), 1);

    // A paragraph whose measuring gave no height: one line of height 0.
    noHeight->_DefaultHeight = 0;
    noHeight->_DefaultBase = 0;
    f.Format();
    const TWPVirtPageImageLineRef* l = f.Line(0, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Par, noHeight);
    EXPECT_EQ(l->h, 0);
    EXPECT_EQ(l->tybase, 0);
    EXPECT_EQ(l->lineflags, WPLineFlagEmptyParNoHeight);
}

TEST(PageFormatter, InactiveParagraphLinesAreMarked) {
    FormatFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("x"));
    p->prop.insert(paprInActive);
    f.Format();
    EXPECT_EQ(f.Line(0, 0)->lineflags, WPLineFlagFirstOnPage | WPLineFlagInActive);
}

TEST(PageFormatter, SpaceBeforeIsDroppedAtThePageTop) {
    for (bool keep : {false, true}) {
        FormatFixture f;
        if (keep) {
            TWPFormatOptionsEx o = f.doc.FormatOptionsEx();
            o.insert(wpDontIgnoreSpacebeforeOnTopOfPage);
            f.doc.SetFormatOptionsEx(o);
        }
        f.AddPar(Lines(29));
        TParagraph* b = f.AddPar(QStringLiteral("b"));
        TParagraph* c = f.AddPar(QStringLiteral("c"));
        b->ASet(WPAT_SpaceBefore, 48); // 20 pixels
        c->ASet(WPAT_SpaceBefore, 48);
        c->ASet(WPAT_SpaceAfter, 24); // 10 pixels
        f.Format();
        ASSERT_EQ(f.body->_PageListCount(), 2) << keep;
        // b no longer fits with its space before: it starts page 2.
        const TWPVirtPageImageLineRef* lb = f.Line(1, 0);
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->Par, b);
        EXPECT_EQ(lb->Y, 300);
        EXPECT_EQ(lb->h, keep ? 40 : 20);
        EXPECT_EQ(lb->tybase, keep ? 36 : 16);
        // c keeps its space before below b, and adds its space after.
        const TWPVirtPageImageLineRef* lc = f.Line(1, 1);
        EXPECT_EQ(lc->Y, lb->Y + lb->h);
        EXPECT_EQ(lc->h, 20 + 20 + 10);
        EXPECT_EQ(lc->tybase, 36);
    }
}

// A paragraph whose text ends at the page's foot stays there: its space
// after may fall past the foot, while its space before and its text must
// fit. The next paragraph starts the next page.
TEST(PageFormatter, SpaceAfterMayFallPastThePageFoot) {
    struct Case {
        const char* name;
        int32_t before; // twips; 24 twips are 10 pixels
        int32_t after;
        int32_t afterPx;
        int bPage; // the page of the one-line paragraph after 29 lines
    };
    const Case cases[] = {
        {"no spacing", 0, 0, 0, 0},
        {"space after at the foot", 0, 24, 10, 0},
        {"space after far past the foot", 0, 480, 200, 0},
        {"space before does not fit", 24, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        f.AddPar(Lines(29));
        TParagraph* b = f.AddPar(QStringLiteral("b"));
        TParagraph* next = f.AddPar(QStringLiteral("next"));
        b->ASet(WPAT_SpaceBefore, c.before);
        b->ASet(WPAT_SpaceAfter, c.after);
        f.Format();
        ASSERT_EQ(f.body->_PageListCount(), 2);
        const TWPVirtPageImageLineRef* lb = f.Line(c.bPage, c.bPage == 0 ? 29 : 0);
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->Par, b);
        EXPECT_EQ(lb->Y, c.bPage == 0 ? 880 : 300);
        EXPECT_EQ(b->Lines[0].PageNum, c.bPage);
        // The line keeps its space after.
        EXPECT_EQ(lb->h, 20 + c.afterPx);
        // What follows begins the next page at its top.
        const TWPVirtPageImageLineRef* ln = f.Line(1, c.bPage == 0 ? 0 : 1);
        ASSERT_NE(ln, nullptr);
        EXPECT_EQ(ln->Par, next);
        EXPECT_EQ(ln->Y, c.bPage == 0 ? 300 : 320);
        EXPECT_EQ(f.body->GetAPage(1)->StartPar(), c.bPage == 0 ? next : b);
    }
}

TEST(PageFormatter, LineSpacingInFinishLine) {
    struct Case {
        uint8_t code;
        int32_t value;
        int32_t h, base;
    };
    const Case cases[] = {
        {WPAT_LineHeight, 200, 40, 26},   // percentage: half the growth above
        {WPAT_LineHeight, 50, 10, 8},     // smaller: base cut to 4/5
        {WPAT_SpaceBetween, 96, 40, 26},  // minimum 40 pixels
        {WPAT_SpaceBetween, 24, 20, 16},  // minimum below the line: no change
        {WPAT_SpaceBetween, -72, 30, 21}, // exact 30 pixels: base down by half
        {WPAT_SpaceBetween, -24, 10, 8},  // exact 10 pixels
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("x"));
        p->ASet(c.code, c.value);
        f.Format();
        const TWPVirtPageImageLineRef* l = f.Line(0, 0);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->h, c.h) << int(c.code) << " " << c.value;
        EXPECT_EQ(l->tybase, c.base) << int(c.code) << " " << c.value;
    }
}

TEST(PageFormatter, SixteenBitClip) {
    struct Case {
        int32_t in;
        uint16_t out;
    };
    const Case cases[] = {{-5, 0},
                          {0, 0},
                          {1, 1},
                          {32765, 32765},
                          {32766, 1000},
                          {32767, 32767},
                          {65536 + 32766, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(WPClipLineValue(c.in), c.out) << c.in;
}

TEST(PageFormatter, HardPageBreak) {
    FormatFixture f;
    TParagraph* a = f.AddPar(QStringLiteral("a"));
    TParagraph* b = f.AddPar(QStringLiteral("b"));
    a->prop.insert(paprNewPage); // the first paragraph makes no empty page
    b->prop.insert(paprNewPage);
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 2);
    EXPECT_TRUE(f.body->GetAPage(0)->StartedWithFF());
    EXPECT_TRUE(f.body->GetAPage(1)->StartedWithFF());
    EXPECT_EQ(f.body->GetAPage(1)->StartPar(), b);
    EXPECT_EQ(f.Line(0, 0)->lineflags, WPLineFlagFirstOnPage | WPLineFlagContinues);
    EXPECT_EQ(f.Line(1, 0)->Par, b);
    EXPECT_EQ(b->pagenr, 1);

    TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
    o.insert(wpfIgnoreHardPagebreaks);
    f.doc.SetFormatOptionsEx2(o);
    f.Format();
    EXPECT_EQ(f.body->_PageListCount(), 1);
}

TEST(PageFormatter, NothingWhileTheDocumentIsLocked) {
    FormatFixture f;
    TParagraph* p = f.AddPar(Lines(3));
    f.doc.FLocked = 1;
    f.Format();
    EXPECT_EQ(f.body->_PageListCount(), 0);
    EXPECT_TRUE(p->prop.contains(paprMustInit));
    f.doc.FLocked = 0;
    f.Format();
    EXPECT_EQ(f.body->_PageListCount(), 1);
}

TEST(PageFormatter, StatusMessageWithOptimizedSearchOnForTheRun) {
    FormatFixture f;
    f.AddPar(QStringLiteral("x"));
    TWPRTFStyleCollection* styles = f.props()->ParStyles();
    ASSERT_NE(styles, nullptr);
    std::vector<std::pair<int32_t, QString>> messages;
    bool searchOn = false;
    f.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg, uint32_t) {
        messages.emplace_back(code, msg);
        searchOn = styles->_OptimizedSearch();
    };
    f.Format();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 4);
    EXPECT_EQ(messages[0].second, QStringLiteral("Reformat Body"));
    EXPECT_TRUE(searchOn);
    EXPECT_FALSE(styles->_OptimizedSearch());
    EXPECT_EQ(f.body->FCurrentFormatPar, nullptr);
}

TEST(PageFormatter, PageTooSmallAfterElevenEmptyPagesBeyondTheLimit) {
    FormatFixture f;
    LimitGuard limit(WPReformatPageLimit(), 3);
    // A page 10 pixels high: no line ever fits.
    f.doc.Header()->SetPageHeight(24);
    f.doc.Header()->SetTopMargin(0);
    f.doc.Header()->SetBottomMargin(0);
    TParagraph* p = f.AddPar(QStringLiteral("x"));
    TWPRTFStyleCollection* styles = f.props()->ParStyles();
    try {
        f.Format();
        FAIL() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Page too small [3]"));
    }
    EXPECT_TRUE(f.doc._PageSizeToSmallError);
    // Pages 0 to 3 are within the limit; the advances from pages 4 to 14
    // (eleven) pass, the twelfth (from page 15) raises. The pages stay.
    EXPECT_EQ(f.body->_PageListCount(), 16);
    EXPECT_EQ(f.body->FCurrentFormatPar, nullptr);
    EXPECT_EQ(p->TemporaryParams(), nullptr);
    EXPECT_FALSE(styles->_OptimizedSearch());
    // The flag is cleared by the next run.
    f.doc.Header()->SetPageHeight(FormatFixture::PageTw);
    f.Format();
    EXPECT_FALSE(f.doc._PageSizeToSmallError);
    EXPECT_EQ(f.body->_PageListCount(), 1);
}

TEST(PageFormatter, ProblemInTextAfterTooManySteps) {
    // Each FormatBlock call counts from 100.
    LimitGuard limit(WPReformatStepLimit(), 105);
    for (int pars : {5, 6}) {
        FormatFixture f;
        for (int i = 0; i < pars; ++i)
            f.AddPar(QStringLiteral("p"));
        kesto::platform::StringList* before = &f.body->BookmarkList();
        bool raised = false;
        try {
            f.Format();
        } catch (const kesto::platform::EWPException& e) {
            raised = true;
            EXPECT_EQ(e.Message(), QStringLiteral("Problem in Text"));
        }
        EXPECT_EQ(raised, pars == 6);
        EXPECT_EQ(f.body->FCurrentFormatPar, nullptr) << pars;
        EXPECT_EQ(f.body->FCurrentFormatPosInPar, 0);
        // The clean-up ran: the bookmark list filled in the run is current.
        EXPECT_NE(&f.body->BookmarkList(), before) << pars;
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
            EXPECT_EQ(p->TemporaryParams(), nullptr);
        if (raised) {
            // The pages built so far stay: five paragraphs on page 0.
            ASSERT_EQ(f.body->_PageListCount(), 1);
            EXPECT_EQ(f.body->GetAPage(0)->LineCount(), 5);
        }
    }
}

TEST(PageFormatter, TheStepLimitGrowsWithTheParagraphsOfTheBlock) {
    // A block of many paragraphs is laid out whole, however low the fixed
    // limit: a paragraph visited once takes one step. A run that takes more
    // steps than its paragraphs allow still ends with the error: here one
    // step a paragraph is allowed, and a call counts from 100; with none
    // allowed the fixed limit alone stops it.
    LimitGuard limit(WPReformatStepLimit(), 150);
    struct Case {
        int32_t pars, perParagraph;
        bool raises;
    };
    for (const Case& c : {Case{400, WPDefaultReformatStepsPerParagraph, false},
                          Case{40, WPDefaultReformatStepsPerParagraph, false}, Case{400, 1, true},
                          Case{400, 0, true}}) {
        LimitGuard per(WPReformatStepsPerParagraph(), c.perParagraph);
        FormatFixture f;
        for (int i = 0; i < c.pars; ++i)
            f.AddPar(QStringLiteral("p"));
        bool raised = false;
        try {
            f.Format();
        } catch (const kesto::platform::EWPException& e) {
            raised = true;
            EXPECT_EQ(e.Message(), QStringLiteral("Problem in Text"));
        }
        EXPECT_EQ(raised, c.raises) << c.pars << " " << c.perParagraph;
        if (raised) continue;
        // Every paragraph has its line on a page.
        int32_t lines = 0;
        for (int32_t i = 0; i < f.body->_PageListCount(); ++i)
            lines += f.body->GetAPage(i)->LineCount();
        EXPECT_EQ(lines, c.pars);
    }
}

TEST(PageFormatter, VerticalCentring) {
    FormatFixture f;
    TWPFormatOptions o = f.doc.FormatOptions();
    o.insert(wpfCenterOnPageVert);
    f.doc.SetFormatOptions(o);
    TParagraph* p = f.AddPar(Lines(1));
    f.Format();
    // (1200 - 20) div 2 - 300 = 290.
    EXPECT_EQ(f.Line(0, 0)->Y, 590);

    // Taller than the page (70 lines of 20 pixels, kept on one page without
    // soft page breaks): it moves up by (1200 - 1400) div 2 - 300 = -400.
    TWPFormatOptionsEx2 o2 = f.doc.FormatOptionsEx2();
    o2.insert(wpfIgnoreSoftPagebreaks);
    f.doc.SetFormatOptionsEx2(o2);
    p->SetText(Lines(70), TWPCharAttr{});
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 1);
    EXPECT_EQ(f.Line(0, 0)->Y, -100);
    EXPECT_EQ(f.Line(0, 69)->Y, -100 + 69 * 20);
}

TEST(PageFormatter, KeepRules) {
    struct Case {
        const char* name;
        TWPFormatOption option; // switched on with `on`
        bool on;
        int fillerLines;
        int parLines;
        bool keep; // attribute 93
        std::vector<int> linesPerPage;
    };
    const Case cases[] = {
        // A two-line paragraph whose first line falls at the page bottom.
        {"widow off", wpfAvoidWidows, false, 29, 2, false, {30, 1}},
        {"widow on", wpfAvoidWidows, true, 29, 2, false, {29, 2}},
        // The last line alone spills over: break one line earlier.
        {"orphan off", wpfAvoidOrphans, false, 20, 11, false, {30, 1}},
        {"orphan on", wpfAvoidOrphans, true, 20, 11, false, {29, 2}},
        // Keep together moves the paragraph whole ...
        {"keep", wpfIgnoreKeep, false, 25, 10, true, {25, 10}},
        {"keep ignored", wpfIgnoreKeep, true, 25, 10, true, {30, 5}},
        // ... once: taller than a page it is laid out across the break.
        {"keep taller than a page", wpfIgnoreKeep, false, 5, 40, true, {5, 30, 10}},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        if (c.on) {
            TWPFormatOptions o = f.doc.FormatOptions();
            o.insert(c.option);
            f.doc.SetFormatOptions(o);
        }
        f.AddPar(Lines(c.fillerLines));
        TParagraph* p = f.AddPar(Lines(c.parLines));
        if (c.keep) p->ASet(WPAT_ParKeep, 1);
        f.Format();
        std::vector<int> got;
        for (int32_t i = 0; i < f.body->_PageListCount(); ++i)
            got.push_back(f.body->GetAPage(i)->LineCount());
        EXPECT_EQ(got, c.linesPerPage) << c.name;
        ASSERT_EQ(p->LineCount(), c.parLines) << c.name;
        // The paragraph's lines stand where its TLine entries say.
        for (int32_t n = 0; n < p->LineCount(); ++n) {
            const TLine& t = p->Lines[size_t(n)];
            const TWPVirtPageImageLineRef* l = f.Line(t.PageNum, t.PageLineNr - 1);
            ASSERT_NE(l, nullptr) << c.name << " " << n;
            EXPECT_EQ(l->Par, p) << c.name;
            EXPECT_EQ(l->LineNr, n) << c.name;
        }
        // The last line before each page end continues, and is the end of
        // its page's chain.
        for (int32_t i = 0; i + 1 < f.body->_PageListCount(); ++i) {
            const TWPVirtPage* pg = f.body->GetAPage(i);
            const TWPVirtPageImageLineRef* l = pg->LineAt(pg->LineCount() - 1);
            EXPECT_EQ(l->lineflags & WPLineFlagContinues, WPLineFlagContinues) << c.name << i;
            EXPECT_EQ(l->NextLineNr, 0) << c.name << i;
            EXPECT_EQ(f.Line(i + 1, 0)->Y, 300) << c.name << i;
        }
    }
}

TEST(PageFormatter, KeepTogetherAtThePageTopMakesNoEmptyPage) {
    FormatFixture f;
    TParagraph* p = f.AddPar(Lines(40));
    p->ASet(WPAT_ParKeep, 1);
    f.Format();
    ASSERT_EQ(f.body->_PageListCount(), 2);
    EXPECT_EQ(f.body->GetAPage(0)->LineCount(), 30);
}

TEST(PageFormatter, HiddenParagraphGetsOneLineOfHeightZero) {
    FormatFixture f;
    TParagraph* a = f.AddPar(QStringLiteral("hidden text"));
    TParagraph* b = f.AddPar(QStringLiteral("b"));
    a->SetHidden(true);
    f.Format();
    ASSERT_EQ(a->LineCount(), 1);
    EXPECT_EQ(f.Line(0, 0)->Par, a);
    EXPECT_EQ(f.Line(0, 0)->h, 0);
    EXPECT_EQ(f.Line(0, 1)->Par, b);
    EXPECT_EQ(f.Line(0, 1)->Y, 300);
}

TEST(PageFormatter, KeepWithNextChain) {
    struct Case {
        const char* name;
        int bodyLines;
        bool ignore;
        std::vector<int> linesPerPage; // after the second layout
    };
    const Case cases[] = {
        // Heading and its 10 lines fit a page but not the 5 lines left.
        {"moved", 10, false, {25, 11}},
        {"wpfIgnoreKeepN", 10, true, {30, 6}},
        // A chain taller than the page stays.
        {"taller than a page", 40, false, {30, 30, 6}},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        // The chain test of a single pass (not the two-pass one).
        TWPFormatOptionsEx2 o2 = f.doc.FormatOptionsEx2();
        o2.erase(wpfNewKeepNSupport);
        f.doc.SetFormatOptionsEx2(o2);
        if (c.ignore) {
            TWPFormatOptions o = f.doc.FormatOptions();
            o.insert(wpfIgnoreKeepN);
            f.doc.SetFormatOptions(o);
        }
        f.AddPar(Lines(25));
        TParagraph* heading = f.AddPar(QStringLiteral("Heading"));
        heading->ASet(WPAT_ParKeepN, 1);
        f.AddPar(Lines(c.bodyLines));
        // The chain is measured by the heights of the last layout.
        f.Format();
        f.Format();
        std::vector<int> got;
        for (int32_t i = 0; i < f.body->_PageListCount(); ++i)
            got.push_back(f.body->GetAPage(i)->LineCount());
        EXPECT_EQ(got, c.linesPerPage) << c.name;
    }
}

TEST(PageFormatter, SpecialReformatOfAOnePageBlock) {
    for (int lines : {3, 40}) {
        FormatFixture f;
        TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
        ASSERT_NE(header, nullptr);
        header->FirstPar()->SetText(Lines(lines), TWPCharAttr{});
        std::vector<QString> messages;
        f.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg,
                             uint32_t) {
            if (code == 4) messages.push_back(msg);
        };
        if (lines == 40) {
            // Laid out on a taller page first: its lines beyond the cut must
            // not stay with the paragraph.
            header->ReformatSpecial(600, 600, FormatFixture::PageTw, 3 * FormatFixture::PageTw, 720,
                                    720, 720, 720, false);
            ASSERT_EQ(header->FirstPar()->LineCount(), 40);
            header->SetNeedReformat(true);
            messages.clear();
        }
        const int32_t h = header->ReformatSpecial(600, 600, FormatFixture::PageTw,
                                                  FormatFixture::PageTw, 720, 720, 720, 720, false);
        // The text starts at the top; beyond the one page it is cut off
        // without a report and without a second page.
        const int32_t expected = lines == 3 ? 60 : 600;
        EXPECT_EQ(h, expected) << lines;
        EXPECT_EQ(header->StandardPage()->LineCount(), lines == 3 ? 3 : 30);
        EXPECT_EQ(header->FirstPar()->LineCount(), lines == 3 ? 3 : 30);
        EXPECT_EQ(header->_PageListCount(), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], QStringLiteral("Reformat Special :Height=%1").arg(expected));
        EXPECT_EQ(header->FCurrentFormatPar, nullptr);
    }
}

// Typing into a header changes only its paragraph; the body's next layout
// must still lay the header out again on its pages, with the height the
// new text needs.
TEST(PageFormatter, AnEditedHeaderIsLaidOutAgainWithTheBody) {
    for (bool insert : {true, false}) {
        FormatFixture f;
        TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
        ASSERT_NE(header, nullptr);
        header->FirstPar()->SetText(QStringLiteral("head"), TWPCharAttr{});
        f.body->FirstPar()->SetText(Lines(5), TWPCharAttr{});
        f.Format();
        ASSERT_EQ(header->FirstPar()->LineCount(), 1);
        ASSERT_FALSE(header->NeedReformat());
        const TWPVirtPageRTFDataFrame* frame = f.body->GetAPage(0)->RTFDataFrame(0);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->RTFData, header);
        ASSERT_EQ(frame->h, 20);

        // A second line, as typing or a program edits a paragraph.
        if (insert)
            header->FirstPar()->Insert(4, QStringLiteral("\nsecond"), TWPCharAttr{});
        else
            header->FirstPar()->SetText(QStringLiteral("head\nsecond"), TWPCharAttr{});
        f.Format();
        EXPECT_EQ(header->FirstPar()->LineCount(), 2) << insert;
        frame = f.body->GetAPage(0)->RTFDataFrame(0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->h, 40) << insert;
        EXPECT_FALSE(header->NeedReformat());
        EXPECT_FALSE(header->FirstPar()->prop.contains(paprMustReformat));
    }
}

// A footer shown only on the last page: the first pass does not know which
// page is last, so a change of the page count lays the body out a second
// time, and only the last page shows that footer.
TEST(PageFormatter, ALastPageFooterFormatsASecondTimeWhenThePageCountChanges) {
    FormatFixture f;
    TWPRTFDataBlock* all = f.doc.Get(wpIsFooter, wpraOnAllPages, QString());
    TWPRTFDataBlock* last = f.doc.Get(wpIsFooter, wpraOnLastPage, QString());
    ASSERT_NE(all, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(all, last);
    all->FirstPar()->SetText(QStringLiteral("every page"), TWPCharAttr{});
    last->FirstPar()->SetText(QStringLiteral("last page"), TWPCharAttr{});
    int passes = 0;
    f.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg, uint32_t) {
        if (code == 4 && msg == QLatin1String("Reformat Body")) ++passes;
    };
    auto footerOf = [&](int32_t page) -> const TWPRTFDataBlock* {
        const TWPVirtPage* pg = f.body->GetAPage(page);
        for (int32_t i = 0; pg && i < pg->RTFDataFrameCount(); ++i)
            if (const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(i))
                if (fr->RTFData && fr->RTFData->Kind() == wpIsFooter) return fr->RTFData;
        return nullptr;
    };
    f.body->FirstPar()->SetText(Lines(70), TWPCharAttr{});
    f.Format();
    ASSERT_GE(f.body->_PageListCount(), 3);
    EXPECT_EQ(passes, 2);
    const int32_t count = f.body->_PageListCount();
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(footerOf(i), i == count - 1 ? last : all) << i;
    // The same page count again: one pass.
    passes = 0;
    f.body->FirstPar()->prop.insert(paprMustReformat);
    f.Format();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(f.body->_PageListCount(), count);
    EXPECT_EQ(footerOf(count - 1), last);
}

// A footer's page fields are laid out while the body's first page is made,
// in the room of the count the body has then. When the body ends with a
// count of more digits, the footer is laid out again, on the first layout
// of a document as on one after an edit; a header without a page field, a
// count of as many digits as before, and one of fewer (whose fields keep
// the room of the last count) leave them alone.
TEST(PageFormatter, AFootersPageFieldsAreLaidOutAgainWhenTheCountGainsADigit) {
    FormatFixture f;
    TWPRTFDataBlock* footer = f.doc.Get(wpIsFooter, wpraOnAllPages, QString());
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(header, nullptr);
    header->FirstPar()->SetText(QStringLiteral("Schulprogramm"), TWPCharAttr{});
    TParagraph* fp = footer->FirstPar();
    fp->SetText(QStringLiteral("Seite  von "), TWPCharAttr{});
    fp->InsertNewObject(6, wpobjTextObject, false, false, 0)->SetName(QStringLiteral("PAGE"));
    fp->InsertNewObject(fp->CharCount, wpobjTextObject, false, false, 0)
        ->SetName(QStringLiteral("numpages"));
    // Which blocks were laid out, in order, by their first letter.
    QString laidOut;
    f.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg, uint32_t) {
        if (code == 4 && msg.startsWith(QLatin1String(WPMsgReformatSpecial)))
            laidOut += header->FInSpecialReformat ? QLatin1Char('H') : QLatin1Char('F');
    };
    struct Case {
        const char* what;
        int lines;
        int digits;
        const char* laidOut; // by the pages' first layout, then again after the body
    };
    const Case cases[] = {
        {"one page", 5, 1, "HF"},
        {"ten pages and more", 600, 2, "F"},
        {"as many digits again", 620, 2, ""},
        {"one page again", 5, 1, ""},
        {"ten pages and more again", 600, 2, "F"},
    };
    for (const Case& c : cases) {
        laidOut.clear();
        f.body->FirstPar()->SetText(Lines(c.lines), TWPCharAttr{});
        f.Format();
        ASSERT_EQ(QString::number(f.body->_PageListCount()).size(), c.digits) << c.what;
        EXPECT_EQ(laidOut, QLatin1String(c.laidOut)) << c.what;
        EXPECT_FALSE(footer->NeedReformat()) << c.what;
    }
}

// Named bookmarks met in the lines go into the block's bookmark index with
// the page (counted from 1) they stand on; a paragraph that a keep rule
// moves takes its new page; the first paragraph of a name wins.
TEST(PageFormatter, BookmarksAreIndexedWithTheirPages) {
    FormatFixture f;
    auto mark = [](TParagraph* p, int32_t at, const QString& name) {
        TWPTextObj* open = p->InsertNewObject(at, wpobjBookmark, true, false, 0);
        open->SetName(name);
        TWPTextObj* close = p->InsertNewObject(at + 2, wpobjBookmark, true, true, 0);
        close->SetName(name);
    };
    TParagraph* first = f.AddPar(QStringLiteral("abc"));
    mark(first, 1, QStringLiteral("eins"));
    f.AddPar(Lines(26));
    // Four lines from line 28: kept together, they move to page 2.
    TParagraph* kept = f.AddPar(Lines(4));
    kept->ASet(WPAT_ParKeep, 1);
    mark(kept, 0, QStringLiteral("zwei"));
    TParagraph* later = f.AddPar(QStringLiteral("xyz"));
    mark(later, 0, QStringLiteral("eins")); // a second "eins"
    f.AddPar(Lines(25));
    // Page 3 starts with this paragraph.
    TParagraph* third = f.AddPar(QStringLiteral("end"));
    mark(third, 0, QStringLiteral("drei"));
    f.Format();
    ASSERT_EQ(kept->Lines[0].PageNum, 1);
    ASSERT_EQ(third->Lines[0].PageNum, 2);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("eins")), 1);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("zwei")), 2);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("drei")), 3);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("vier")), -1);
    EXPECT_EQ(f.body->BookmarkList().Count(), 3);
    // Sorted at the end of the run.
    EXPECT_EQ(f.body->BookmarkList().Strings(0), QStringLiteral("drei"));
    EXPECT_EQ(f.body->BookmarkList().Strings(2), QStringLiteral("zwei"));

    // A speed reformat from page 3 keeps the entries of the pages before.
    TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
    o.erase(wpfNewKeepNSupport);
    f.doc.SetFormatOptionsEx2(o);
    third->Insert(0, QStringLiteral("E"), TWPCharAttr{});
    f.body->Reformat(2, 3);
    ASSERT_TRUE(f.doc._LastReformatWasSpeedReformat);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("eins")), 1);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("zwei")), 2);
    EXPECT_EQ(f.body->GetPageOfBookmark(QStringLiteral("drei")), 3);
}

// Images standing in the text get image records of their page, their foot
// on the line's base line: their whole height is their base (half of it
// when centred), so a taller one lifts the line's base line and the letters
// keep their descent below it (mode 64 for one that fills the line's top).
// Fixed metrics: text 10 x 20 pixels with base 16; 1440 twips are 600
// pixels.
TEST(PageFormatter, ImagesInTheTextAreEnteredOnTheirPage) {
    struct Case {
        const char* name;
        int32_t wTw, hTw;
        bool centred;
        int32_t at;              // the image's position in the text
        int32_t x, y, w, h;      // its record
        bool asChar;             // mode 64
        int32_t lineH, lineBase; // the line's height and tybase
    };
    const QString text = QStringLiteral("abcdefghij").repeated(6) + QStringLiteral("cd");
    const Case cases[] = {
        {"small: on the base line", 240, 24, false, 2, 320, 306, 100, 10, false, 20, 16},
        {"taller than the ascent: lifts the base line", 240, 720, false, 2, 320, 300, 100, 300,
         true, 304, 300},
        {"centred: half its height is the base", 240, 720, true, 2, 320, 300, 100, 300, true, 300,
         150},
        {"on the second line", 240, 24, false, 61, 310, 326, 100, 10, false, 20, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        TParagraph* p = f.AddPar(text);
        TWPTextObj* img = p->InsertNewObject(c.at, wpobjImage, false, false, 0);
        img->SetWidth(c.wTw);
        img->SetHeight(c.hTw);
        if (c.centred) {
            TWPTextObjModes m = img->Mode();
            m.insert(wpobjPositionAtCenter);
            img->SetMode(m);
        }
        f.Format();
        const TWPVirtPage* page = f.body->GetAPage(0);
        ASSERT_EQ(page->ImageRefCount(), 1);
        const TWPVirtPageImage* rec = page->GetImageRef(0);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->textobj, img);
        EXPECT_EQ(rec->x, c.x);
        EXPECT_EQ(rec->y, c.y);
        EXPECT_EQ(rec->w, c.w);
        EXPECT_EQ(rec->h, c.h);
        EXPECT_EQ(rec->Mode.contains(wpImagePositionedAsChar), c.asChar);
        const int32_t lineNr = c.at < 60 ? 0 : 1;
        const TWPVirtPageImageLineRef* line = f.Line(0, lineNr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->h, c.lineH);
        EXPECT_EQ(line->tybase, c.lineBase);
    }
}

// The XML outline indents each paragraph by a fifth of an inch (120 pixels
// at 600 dpi) for itself and each ancestor, also after a page break inside
// it.
TEST(PageFormatter, TheXmlOutlineIndentsByTreeLevel) {
    FormatFixture f;
    TWPFormatOptions o = f.doc.FormatOptions();
    o.insert(wpfXMLOutlineMode);
    f.doc.SetFormatOptions(o);
    f.AddPar(QStringLiteral("x\n").repeated(27) + QStringLiteral("x")); // 28 lines
    // 48 characters a line at level 1: two lines on page 1, one on page 2.
    TParagraph* parent = f.AddPar(QStringLiteral("abcdefghijk ").repeated(12));
    TParagraph* child = f.body->InsertChildPar(parent);
    child->SetText(QStringLiteral("child"), TWPCharAttr{});
    f.Format();
    ASSERT_EQ(parent->LineCount(), 3);
    for (int32_t n = 0; n < 3; ++n) {
        const TLine& t = parent->Lines[size_t(n)];
        EXPECT_EQ(t.PageNum, n < 2 ? 0 : 1) << n;
        const TWPVirtPageImageLineRef* l = f.Line(t.PageNum, t.PageLineNr - 1);
        ASSERT_NE(l, nullptr) << n;
        EXPECT_EQ(l->x, 420) << n;
        EXPECT_EQ(l->x + l->w, 900) << n;
    }
    ASSERT_EQ(child->LineCount(), 1);
    const TWPVirtPageImageLineRef* l = f.Line(1, child->Lines[0].PageLineNr - 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Par, child);
    EXPECT_EQ(l->x, 540);
    EXPECT_EQ(l->w, 360);
}
