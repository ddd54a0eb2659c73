/*
 * Reformats document bodies with a test formatter and checks the resulting pages: their count,
 * size and margins, and the header and footer frames on them. The formatter is reached through one
 * global pointer, so a test installs it before the Reformat that needs it and clears it at the
 * end. Each test sets the page count and the pixel height the formatter reports for headers and
 * footers, then reads the pages from the body. Page settings are in twips, 1440 to the inch, while
 * frames are in device pixels.
 */
#include "doc_fixture.h"

#include "platform/numbers.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::MulDiv;

namespace {
// Installs the test formatter in the global hook for one test.
class HookedFormatter {
public:
    // The hook keeps the address of the member below, so this object must outlive each Reformat
    // that is to use it. The tests declare it before the document fixture, which makes it the last
    // of the two to be destroyed.
    HookedFormatter() { SetGlobalRTFDataBlockFormatter(&formatter); }
    // Clears the hook instead of putting back an earlier formatter, so two of these objects must
    // not overlap in time.
    ~HookedFormatter() { SetGlobalRTFDataBlockFormatter(nullptr); }
    HookedFormatter(const HookedFormatter&) = delete;
    HookedFormatter& operator=(const HookedFormatter&) = delete;
    PageFormatter formatter;
};

struct Resolution {
    int32_t x, y;
};

// The page is 8.5 by 11 inches, given in twips (12240 / 1440 and 15840 / 1440). Left and right
// margins differ, so exchanged margins can be told from normal ones.
void SetPageDefaults(TWPRTFDataCollectionBase& doc) {
    TTextHeader* h = doc.Header();
    h->SetPageWidth(12240);
    h->SetPageHeight(15840);
    h->SetLeftMargin(1000);
    h->SetRightMargin(2000);
    h->SetTopMargin(1440);
    h->SetBottomMargin(1440);
    h->SetMarginHeader(720);
    h->SetMarginFooter(720);
}
} // namespace

// No formatter is installed here, so the Reformat of the body sets the flag. The later Reformat of
// a header must end with the flag false, although the hook is still empty.
TEST(TextBlockPages, WithoutFormatterTheBodyReportsIt) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    body->Reformat();
    EXPECT_TRUE(f.doc.NoReformatterFound);
    TWPRTFDataBlock* header = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    header->Reformat();
    EXPECT_FALSE(f.doc.NoReformatterFound);
}

TEST(TextBlockPages, GetPagesMakesPagesWithHeaderAndFooter) {
    HookedFormatter hook;
    hook.formatter.Pages = 6;
    hook.formatter.SpecialHeightPx = 20;
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    body->InsertText(0, QStringLiteral("Text"));
    // Both headers apply to page one. The one for the first page must win there, and the other
    // serves pages two to six.
    TWPRTFDataBlock* first = f.doc.Append(wpIsHeader, wpraOnFirstPage, QString());
    TWPRTFDataBlock* all = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* footer = f.doc.Append(wpIsFooter, wpraOnAllPages, QString());
    for (TWPRTFDataBlock* b : {first, all, footer})
        b->InsertText(0, QStringLiteral("x"));
    body->Reformat();
    EXPECT_FALSE(f.doc.NoReformatterFound);
    ASSERT_EQ(body->_PageListCount(), 6);
    EXPECT_EQ(body->PageCount(), 6);
    EXPECT_EQ(all->PageCount(), 1);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        TWPVirtPage* page = body->GetAPage(i);
        EXPECT_EQ(page->RTFPageNr(), i);
        ASSERT_EQ(page->RTFDataFrameCount(), 2);
        EXPECT_EQ(page->RTFDataFrame(0)->RTFData, i == 0 ? first : all);
        EXPECT_EQ(page->RTFDataFrame(1)->RTFData, footer);
    }
    // GetPages clamps an index below zero to the first page, while GetAPage answers null for index
    // 6, one past the last of six pages.
    EXPECT_EQ(body->GetPages(-3), body->GetAPage(0));
    EXPECT_EQ(body->GetAPage(6), nullptr);
    // A header answers its standard page.
    EXPECT_EQ(all->GetPages(4), all->StandardPage());
    EXPECT_EQ(all->StandardPage()->RTFData(), all);
}

TEST(TextBlockPages, PrintSettingLimitsHeaders) {
    HookedFormatter hook;
    hook.formatter.Pages = 3;
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    f.doc.Append(wpIsHeader, wpraOnAllPages, QString())->InsertText(0, QStringLiteral("x"));
    struct Case {
        TWPPrintHeaderFooter setting;
        std::vector<int> frames;
    };
    // The frames are listed for pages 1, 2 and 3, so the odd pages are indexes 0 and 2 and
    // wprOnlyOnOddPages gives 1, 0, 1.
    const Case cases[] = {{wprNever, {0, 0, 0}},          {wprOnAllPages, {1, 1, 1}},
                          {wprNotOnFirstPage, {0, 1, 1}}, {wprOnlyOnFirstPage, {1, 0, 0}},
                          {wprOnlyOnOddPages, {1, 0, 1}}, {wprOnlyOnEvenPages, {0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.setting));
        f.doc.PrintParameter()->SetPrintHeaderFooter(c.setting);
        // The pages of the case before carry its frames and must go first. The last page count is
        // set to three so that each case starts alike.
        body->ClearVirtPages();
        body->SetLastPageCount(3);
        body->Reformat();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(body->GetAPage(i)->RTFDataFrameCount(), c.frames[size_t(i)]) << i;
    }
}

// Different values for the two axes show a value scaled with the wrong one: at 300 by 600 dpi 1440
// twips are 300 pixels across but 600 down.
TEST(TextBlockPages, InitPageMarginsAndFramesPerResolution) {
    for (Resolution r : {Resolution{96, 96}, Resolution{600, 600}, Resolution{300, 600}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(r.x).arg(r.y).toStdString());
        HookedFormatter hook;
        hook.formatter.Pages = 2;
        DocumentFixture f;
        f.doc.RTFProps()->FXPixelsPerInchCache = r.x;
        f.doc.RTFProps()->FYPixelsPerInchCache = r.y;
        SetPageDefaults(f.doc);
        TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        TWPRTFDataBlock* header = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
        TWPRTFDataBlock* footer = f.doc.Append(wpIsFooter, wpraOnAllPages, QString());
        header->InsertText(0, QStringLiteral("Kopf"));
        footer->InsertText(0, QStringLiteral("Fuss"));
        // Header and footer one inch high, in device pixels.
        hook.formatter.SpecialHeightPx = r.y;
        body->Reformat();
        const TWPVirtPage* page = body->GetAPage(0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->XPixelsPerInch(), r.x);
        EXPECT_EQ(page->YPixelsPerInch(), r.y);
        EXPECT_EQ(page->Width(), MulDiv(12240, r.x, 1440));
        EXPECT_EQ(page->Height(), MulDiv(15840, r.y, 1440));
        EXPECT_EQ(page->marginleft(), MulDiv(1000, r.x, 1440));
        EXPECT_EQ(page->marginright(), MulDiv(2000, r.x, 1440));
        // Top: header distance + one inch.
        EXPECT_EQ(page->PageMarginTop(), 720 + 1440);
        EXPECT_EQ(page->margintop(), MulDiv(2160, r.y, 1440));
        EXPECT_EQ(page->FMarginHeaderTop, MulDiv(720, r.y, 1440));
        // Bottom: one inch + footer distance + the gap to the text.
        EXPECT_EQ(page->PageMarginBottom(), 1440 + 720 + 57);
        EXPECT_EQ(page->marginbottom(), MulDiv(2217, r.y, 1440));
        ASSERT_EQ(page->RTFDataFrameCount(), 2);
        const TWPVirtPageRTFDataFrame* hf = page->RTFDataFrame(0);
        EXPECT_EQ(hf->Y, MulDiv(720, r.y, 1440));
        EXPECT_EQ(hf->h, r.y);
        EXPECT_EQ(hf->w, MulDiv(12240, r.x, 1440));
        EXPECT_EQ(hf->x, 0);
        const TWPVirtPageRTFDataFrame* ff = page->RTFDataFrame(1);
        EXPECT_EQ(ff->h, r.y) << "the frame height is in pixels like its position";
        // The frame ends at the footer distance above the page bottom: at 96 dpi it starts at 1056
        // - 144 = 912 and is 96 high, which leaves 48 pixels. The gap of 57 twips belongs to the
        // text margin, not to the frame.
        EXPECT_EQ(ff->Y, page->Height() - MulDiv(1440 + 720, r.y, 1440));
        EXPECT_EQ(header->StandardPage()->XPixelsPerInch(), r.x);
        EXPECT_EQ(header->StandardPage()->YPixelsPerInch(), r.y);
    }
}

// Without the book option the second page gets the exchanged margins, with it the first page does.
// The two page pointers let both runs share the same checks.
TEST(TextBlockPages, MirroredMarginsOnEvenPages) {
    for (bool book : {false, true}) {
        SCOPED_TRACE(book);
        HookedFormatter hook;
        hook.formatter.Pages = 2;
        hook.formatter.SpecialHeightPx = 10;
        DocumentFixture f;
        SetPageDefaults(f.doc);
        f.doc.Header()->SetMarginMirror(true);
        if (book)
            f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                      TWPFormatOptionsEx2{wpMarginMirrorBookPrint});
        TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        f.doc.Append(wpIsHeader, wpraOnAllPages, QString())->InsertText(0, QStringLiteral("K"));
        body->Reformat();
        const TWPVirtPage* odd = body->GetAPage(book ? 1 : 0); // normal margins
        const TWPVirtPage* exchanged = body->GetAPage(book ? 0 : 1);
        EXPECT_EQ(odd->PageMarginLeft(), 1000);
        EXPECT_EQ(odd->PageMarginRight(), 2000);
        EXPECT_EQ(exchanged->PageMarginLeft(), 2000);
        EXPECT_EQ(exchanged->PageMarginRight(), 1000);
        // The header is laid out with exchanged margins; pages with normal
        // margins move its frame by (left - right).
        EXPECT_EQ(odd->RTFDataFrame(0)->x, MulDiv(1000 - 2000, 96, 1440));
        // An exchanged page already matches the layout of the header, so its frame stays at 0. The
        // shift on the other page is -1000 twips, about 67 pixels to the left.
        EXPECT_EQ(exchanged->RTFDataFrame(0)->x, 0);
    }
}

TEST(TextBlockPages, LastPageFooterEnlargesThePageBefore) {
    HookedFormatter hook;
    hook.formatter.Pages = 3;
    hook.formatter.SpecialHeightPx = 192; // two inches at 96 dpi
    DocumentFixture f;
    SetPageDefaults(f.doc);
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TWPRTFDataBlock* last = f.doc.Append(wpIsFooter, wpraOnLastPage, QString());
    last->InsertText(0, QStringLiteral("Ende"));
    body->Reformat(); // learns the page count and the footer height
    // 192 pixels at 96 dpi are two inches, 2880 twips, and the footer distance of 720 comes on
    // top.
    EXPECT_EQ(f.doc.FLastPageFootHeight, 2880 + 720);
    // The footer height is held by the document and not by the pages, so it is still known when
    // the second pass sets the bottom margin of page two.
    body->ClearVirtPages();
    body->Reformat();
    EXPECT_EQ(body->GetAPage(0)->RTFDataFrameCount(), 0);
    EXPECT_EQ(body->GetAPage(0)->PageMarginBottom(), 1440);
    EXPECT_EQ(body->GetAPage(1)->PageMarginBottom(), 3600) << "kept for the page before the last";
    ASSERT_EQ(body->GetAPage(2)->RTFDataFrameCount(), 1);
    EXPECT_EQ(body->GetAPage(2)->RTFDataFrame(0)->RTFData, last);
}

TEST(TextBlockPages, OversizedHeaderLeavesNoTextArea) {
    HookedFormatter hook;
    hook.formatter.Pages = 1;
    DocumentFixture f;
    SetPageDefaults(f.doc);
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    f.doc.Append(wpIsHeader, wpraOnAllPages, QString())->InsertText(0, QStringLiteral("K"));
    hook.formatter.SpecialHeightPx = 2000; // taller than the page
    body->Reformat();
    const TWPVirtPage* page = body->GetAPage(0);
    // At 96 dpi the page is 1056 pixels high, so the reported 2000 pixels are cut to 528.
    EXPECT_EQ(page->RTFDataFrame(0)->h, page->Height() / 2) << "cut to half the page";
    // More than 200 of the 15840 twips stay between the top and bottom margins, so a strip for
    // text remains.
    EXPECT_LT(page->PageMarginTop() + page->PageMarginBottom(), 15840 - 200);
}

TEST(TextBlockPages, MeasureHookResizesPages) {
    HookedFormatter hook;
    hook.formatter.Pages = 2;
    RecordingEngine engine;
    DocumentFixture f;
    SetPageDefaults(f.doc);
    f.doc.SetRTFEngine(&engine, true);
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    engine.Messages.clear();
    body->Reformat();
    // Nobody changed the pages: the engines were asked, once per page.
    int asked = 0;
    for (const auto& m : engine.Messages)
        if (m.first == 1018) {
            ++asked;
            EXPECT_NE(m.second, nullptr);
        }
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(body->fMeasurePage);

    // The hook counts pages from 1, so pagenr 2 is the page that GetAPage(1) returns.
    f.doc._InternOnMeasurePage = [](TWPRTFDataCollectionBase*, TWPMeasurePageParam& p) {
        if (p.pagenr == 2) {
            p.WidthTW = 16838; // landscape for the second page
            p.marginleft = 500;
            p.changed = true;
        }
    };
    engine.Messages.clear();
    body->ClearVirtPages();
    body->Reformat();
    EXPECT_EQ(body->GetAPage(0)->PageWidth(), 12240);
    EXPECT_EQ(body->GetAPage(1)->PageWidth(), 16838);
    EXPECT_EQ(body->GetAPage(1)->PageMarginLeft(), 500);
    EXPECT_EQ(body->GetAPage(1)->Width(), MulDiv(16838, 96, 1440));
    EXPECT_TRUE(body->fMeasurePage) << "the text width changed";
    f.doc.SetRTFEngine(&engine, false);
}

TEST(TextBlockPages, LogicalPagePropsFromTheCursorPage) {
    HookedFormatter hook;
    hook.formatter.Pages = 1;
    DocumentFixture f;
    f.doc.RTFProps()->FXPixelsPerInchCache = 300;
    f.doc.RTFProps()->FYPixelsPerInchCache = 600;
    SetPageDefaults(f.doc);
    EXPECT_EQ(f.doc.GetLogicalPageProps(), f.doc.Header()) << "no cursor paragraph";
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    body->Reformat();
    f.doc.Cursor()->SetRTFData(body);
    body->FirstPar()->pagenr = 0;
    TWPRTFSectionProps* s = f.doc.GetLogicalPageProps();
    ASSERT_NE(s, f.doc.Header());
    // The values are converted back from whole pixels and may differ from the defaults: 1000 twips
    // at 300 dpi are 208 pixels, and these give 998 twips. The width of 12240 is exactly 2550
    // pixels and comes back unchanged.
    EXPECT_EQ(s->PageWidth(), MulDiv(MulDiv(12240, 300, 1440), 1440, 300));
    EXPECT_EQ(s->PageHeight(), 15840);
    EXPECT_EQ(s->LeftMargin(), MulDiv(MulDiv(1000, 300, 1440), 1440, 300));
    EXPECT_EQ(s->TopMargin(), 1440);
    EXPECT_EQ(f.doc.Header()->LeftMargin(), 1000) << "the defaults are untouched";
    // Only one page exists, so index 5 names none and the document header answers again.
    body->FirstPar()->pagenr = 5;
    EXPECT_EQ(f.doc.GetLogicalPageProps(), f.doc.Header());
}

// A footer grows to cover the images laid out in it; an image placed
// relative to the page does not count.
TEST(TextBlockPages, FooterHeightCoversItsImages) {
    // Adds two images to the page after the normal layout. The one in the flow ends 60 pixels
    // below the top margin. The one relative to the page would end 500 pixels below it, so it
    // would show in the height if it were counted.
    class ImageFormatter : public PageFormatter {
    public:
        void Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                    void* rowparams) override {
            PageFormatter::Format(block, FromPage, ToPage, rowparams);
            TWPVirtPage* page = block->GetPages(0);
            int32_t nr = 0;
            page->AddImage(nr, &inFlow, 0, page->margintop() + 10, 40, 50, {});
            page->AddImage(nr, &onPage, 0, page->margintop(), 40, 500, {});
        }
        TWPTextObj inFlow, onPage;
    };
    for (TWPPagePropertyKind kind : {wpIsFooter, wpIsHeader}) {
        ImageFormatter formatter;
        formatter.SpecialHeightPx = 20;
        formatter.onPage.SetMode({wpobjRelativeToPage});
        SetGlobalRTFDataBlockFormatter(&formatter);
        DocumentFixture f;
        TWPRTFDataBlock* block = f.doc.Append(kind, wpraOnAllPages, QString());
        block->InsertText(0, QStringLiteral("x"));
        const int32_t h =
            block->ReformatSpecial(96, 96, 12240, 15840, 1000, 1440, 1000, 1440, false, nullptr);
        // The formatter is local to this loop step, so the global pointer must be cleared before
        // it goes out of scope.
        SetGlobalRTFDataBlockFormatter(nullptr);
        // 10 pixels below the top plus 50 pixels of image.
        EXPECT_EQ(h, kind == wpIsFooter ? 60 : 20) << int(kind);
    }
}
