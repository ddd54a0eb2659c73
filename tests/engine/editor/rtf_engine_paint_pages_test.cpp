/*
 * Checks how the painting engine turns the formatted pages of a text block into a list of paint
 * pages and then places that list on a desktop. InitializePaintPages builds the list: it picks,
 * pads or cuts pages, adds extra pages and watermarks and lets an event change a page.
 * ReorderPaintPages needs that list and gives its entries their zoomed rectangles, and the desktop
 * its size. Both keep their results in the engine's _PaintPages, which the tests read directly.
 * The later tests arrange A4 pages and compare them with a golden file and with numbers worked by
 * hand.
 */
#include "editor_fixture.h"
#include "golden_file.h"
#include "paint_pages_fixture.h"

#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <vector>

namespace verbora {
namespace {

using kesto::platform::MulDiv;
using testing::EditorDocFixture;

// A body of `pages` formatted pages at 600 dpi, each with its last printed
// line 1000 + 100 * index pixels down and 2000 pixels across, shown by a
// painting engine.
struct PagesSetup {
    explicit PagesSetup(int pages) {
        // Three units meet here: last printed positions count in 600 dpi document pixels, paint
        // pages in 96 dpi screen pixels, and the header in twips. The margin of 1440 twips is
        // therefore 600 document pixels or 96 screen pixels, and the page of 12240 x 15840 twips
        // becomes 816 x 1056 screen pixels.
        f.doc.RTFProps()->FXPixelsPerInchCache = 600;
        f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.Header()->SetPageWidth(12240);
        f.doc.Header()->SetPageHeight(15840);
        f.doc.Header()->SetLeftMargin(1440);
        f.doc.Header()->SetTopMargin(1440);
        f.doc.Header()->SetRightMargin(1440);
        f.doc.Header()->SetBottomMargin(1440);
        f.AddPar(QStringLiteral("text"));
        // The positions are set by hand, so the expected values follow from the page index. With 0
        // pages the loop does nothing and the count is 0, which gives the tests their empty block.
        for (int i = 0; i < pages; ++i) {
            TWPVirtPage* page = f.body->GetPages(i);
            page->SetLastPrintedYPos(1000 + 100 * i);
            page->SetLastPrintedXPos(2000);
        }
        f.body->SetLastPageCount(pages);
        // The engine is attached once the pages and their count are in place. It points to the
        // document, so f is declared before engine and is destroyed after it.
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
    }
    // Runs before the members are destroyed, so engine and document are separated while both still
    // exist.
    ~PagesSetup() { engine.RemoveRTFData(); }
    // Twips to screen pixels, rounded to the nearest and not cut off: 72 twips are 4.8 and give 5,
    // 100 twips are 6.67 and give 7.
    static int32_t px(int32_t twips) { return MulDiv(twips, 96, 1440); }
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
};

// Before ReorderPaintPages runs, the list is already stacked at full size without offsets or gaps,
// so each Top is the Bottom before it. The first page ends its text at 1000 * 96 / 600 = 160
// pixels, which is 64 below its top margin of 96.
TEST(RtfEnginePaintPages, OneRecordPerDocumentPageStackedDown) {
    PagesSetup s(3);
    ASSERT_EQ(s.f.body->_PageListCount(), 3);
    EXPECT_EQ(s.engine.InitializePaintPages(), 3);
    ASSERT_EQ(s.engine.PaintPageCount(), 3);
    int32_t top = 0;
    int32_t textHeight = 0;
    for (int k = 0; k < 3; ++k) {
        const TWPVirtPage* page = s.f.body->GetAPage(k);
        const TWPRTFEnginePaintPages& p = s.engine._PaintPages[size_t(k)];
        EXPECT_EQ(p.RTFPageNr, k + 1);
        EXPECT_EQ(p.WidthTw, page->PageWidth());
        EXPECT_EQ(p.Width, PagesSetup::px(page->PageWidth()));
        EXPECT_EQ(p.Height, PagesSetup::px(page->PageHeight()));
        EXPECT_EQ(p.MarginTop, PagesSetup::px(page->PageMarginTop()));
        EXPECT_EQ(p.RTFTextHeight, MulDiv(1000 + 100 * k, 96, 600));
        EXPECT_EQ(p.LastPrintedYPos, p.RTFTextHeight - p.MarginTop);
        EXPECT_EQ(p.Top, top);
        EXPECT_EQ(p.Bottom, top + p.Height);
        EXPECT_EQ(p.Color, s.engine.PaperColor());
        top += p.Height;
        // The engine's text height stays in 600 dpi pixels and leaves the top margins out: 1000 -
        // 600, 1100 - 600 and 1200 - 600 add up to 1500. The text width is likewise 2000 - 600 =
        // 1400.
        textHeight += 1000 + 100 * k - MulDiv(page->PageMarginTop(), 600, 1440);
    }
    EXPECT_EQ(s.engine.PaintPagesHeight(), top); // full layout: whole pages
    EXPECT_EQ(s.engine.FTextHeight, textHeight);
    EXPECT_EQ(s.engine.FTextWidth, 2000 - MulDiv(1440, 600, 1440));
}

// Each row builds the list under one limit and compares the page numbers in order. A 0 marks a
// padding page with no document page behind it.
TEST(RtfEnginePaintPages, PageLimitsAndRestrictions) {
    struct Case {
        const char* name;
        int pages;
        // Left null where the defaults apply. The loop tests it before the call, because calling
        // an empty std::function throws.
        std::function<void(TWPRTFEnginePaint&)> prepare;
        std::vector<int32_t> rtfPageNrs;
    };
    const std::vector<Case> cases = {
        {"an empty block gives no page", 0, nullptr, {}},
        {"a multiplicator of 2 pads 3 pages to 4",
         3,
         [](TWPRTFEnginePaint& e) { e.PageMultiplicator = 2; },
         {1, 2, 3, 0}},
        {"a minimum count pads", 1, [](TWPRTFEnginePaint& e) { e.PageMinCount = 3; }, {1, 0, 0}},
        {"the shown page only",
         3,
         [](TWPRTFEnginePaint& e) {
             e.FDisplayOnlyOnePage = true;
             // FDisplayOnlyPage counts from 1, so 2 gives page number 2. FLastSetPageNumber
             // further down counts from 0, so there a 1 starts at page number 2.
             e.FDisplayOnlyPage = 2;
         },
         {2}},
        {"a shown page beyond the count gives none",
         3,
         [](TWPRTFEnginePaint& e) {
             e.FDisplayOnlyOnePage = true;
             e.FDisplayOnlyPage = 4;
         },
         {}},
        {"single page mode shows one row from the chosen page",
         4,
         [](TWPRTFEnginePaint& e) {
             e.SetSinglePageMode(true);
             // One row holds as many pages as there are columns: two columns from index 1 give
             // pages 2 and 3 of the four, and page 4 stays out.
             e.SetPageColumns(2);
             e.FLastSetPageNumber = 1;
         },
         {2, 3}},
        {"a maximum count cuts the list",
         3,
         [](TWPRTFEnginePaint& e) { e.PageMaxCount = 2; },
         {1, 2}},
    };
    for (const Case& c : cases) {
        // A fresh setup for each row, since the limits are plain engine state that would carry
        // over to the next one.
        PagesSetup s(c.pages);
        if (c.prepare) c.prepare(s.engine);
        std::vector<int32_t> nrs;
        const int32_t count = s.engine.InitializePaintPages();
        for (const auto& p : s.engine._PaintPages)
            nrs.push_back(p.RTFPageNr);
        EXPECT_EQ(count, int32_t(nrs.size())) << c.name;
        EXPECT_EQ(nrs, c.rtfPageNrs) << c.name;
    }
}

TEST(RtfEnginePaintPages, PaddingPagesTakeTheDefaultSection) {
    PagesSetup s(3);
    s.f.body->GetAPage(2); // pages keep their own sizes
    // Changed only after the pages exist, so 8000 can reach the list through the default section
    // alone. A padding page has no document page to take its size from and uses the header as it
    // is when the list is built.
    s.f.doc.Header()->SetPageWidth(8000);
    // Three pages filled up to a multiple of two give a fourth entry, the padding page at index 3.
    s.engine.PageMultiplicator = 2;
    s.engine.InitializePaintPages();
    ASSERT_EQ(s.engine.PaintPageCount(), 4);
    EXPECT_EQ(s.engine._PaintPages[3].WidthTw, 8000);
    EXPECT_EQ(s.engine._PaintPages[3].ExternPageRef, nullptr);
    EXPECT_EQ(s.engine._PaintPages[3].RTFTextHeight, 0);
}

// A chosen page past the end is corrected in the engine itself and not just for this list. Of 3
// pages the last has index 2, so 7 becomes 2 and the row shows page number 3.
TEST(RtfEnginePaintPages, SinglePageModeWritesBackAPageBeyondTheEnd) {
    PagesSetup s(3);
    s.engine.SetSinglePageMode(true);
    s.engine.FLastSetPageNumber = 7;
    s.engine.InitializePaintPages();
    EXPECT_EQ(s.engine.FLastSetPageNumber, 2);
    ASSERT_EQ(s.engine.PaintPageCount(), 1);
    EXPECT_EQ(s.engine._PaintPages[0].RTFPageNr, 3);
}

// The definitions in FExternPageRefs own their objects and the list only borrows them. A
// first-page definition adds an entry of its own ahead of the document pages, and an all-pages one
// attaches its watermark to the document pages.
TEST(RtfEnginePaintPages, ExtraPagesAndWatermarks) {
    PagesSetup s(2);
    auto first = std::make_unique<TWPRTFExternPageRef>();
    first->mode = wpFirstPage;
    // A QPointer turns null when its object is deleted, so the test can see at which step that
    // happens.
    QPointer<QObject> cover = new QObject;
    first->ExternPageRef = cover;
    first->PageWidth = 5000;
    first->MarginLeft = 100;
    first->MarginRight = 200;
    auto all = std::make_unique<TWPRTFExternPageRef>();
    all->mode = wpAllRTFPages;
    QPointer<QObject> mark = new QObject;
    all->WatermarkRef = mark;
    s.engine.FExternPageRefs.push_back(std::move(first));
    s.engine.FExternPageRefs.push_back(std::move(all));
    ASSERT_EQ(s.engine.InitializePaintPages(), 3);
    const auto& pages = s.engine._PaintPages;
    EXPECT_EQ(pages[0].RTFPageNr, 0);
    EXPECT_EQ(pages[0].ExternPageRef, cover.data());
    // The flag tells the list to leave the object alone when the entry goes. Without it the
    // rebuild further down would delete a cover that its definition still holds.
    EXPECT_TRUE(pages[0].DontFreeExternPageRef);
    EXPECT_EQ(pages[0].WidthTw, 5000);
    EXPECT_EQ(pages[0].MarginLeft, PagesSetup::px(100));
    EXPECT_EQ(pages[1].RTFPageNr, 1);
    EXPECT_EQ(pages[1].WatermarkRef, mark.data());
    EXPECT_TRUE(pages[1].DontFreeWatermarkRef);
    EXPECT_EQ(pages[2].WatermarkRef, mark.data());
    // Rebuilding frees nothing that belongs to the definitions.
    s.engine.InitializePaintPages();
    EXPECT_FALSE(cover.isNull());
    EXPECT_FALSE(mark.isNull());
    // Now the owners go, and both objects must go with them.
    s.engine.FExternPageRefs.clear();
    EXPECT_TRUE(cover.isNull());
    EXPECT_TRUE(mark.isNull());
}

// The event is asked three times for two pages: the calls carry 0, 1 and 2, and the last one,
// which leaves its arguments alone, adds no page. The values come by reference, so writing to them
// changes the entry being built.
TEST(RtfEnginePaintPages, InitPageEventMayChangeThePage) {
    PagesSetup s(2);
    std::vector<std::pair<int32_t, int32_t>> asked;
    s.engine.OnInitPage = [&](void*, TWPRTFEngineEdit* e, int32_t k, int32_t i, QObject*&,
                              QObject*&, TColor& paper, int32_t& w, int32_t&, int32_t&, int32_t&,
                              int32_t&, int32_t&) {
        EXPECT_EQ(e, &s.engine);
        asked.emplace_back(k, i);
        if (k == 1) {
            paper = 0x00FFFF;
            // The event works in twips while the list keeps pixels: 2880 * 96 / 1440 = 192.
            w = 2880;
        }
    };
    ASSERT_EQ(s.engine.InitializePaintPages(), 2);
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(s.engine._PaintPages[1].Color, 0x00FFFF);
    EXPECT_EQ(s.engine._PaintPages[1].Width, 192);
}

TEST(RtfEnginePaintPages, ReenteredBuildingReturnsZero) {
    PagesSetup s(2);
    // Starts at -1 so that an inner call that never took place can be told from one that answered
    // 0.
    int32_t inner = -1;
    s.engine.OnInitPage = [&](void*, TWPRTFEngineEdit*, int32_t k, int32_t, QObject*&, QObject*&,
                              TColor&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&) {
        if (k == 0) inner = s.engine.InitializePaintPages();
    };
    // The outer call still finishes with both pages although its handler asked for the list again.
    // The flag that turns the inner call away has to be false afterwards, or later builds would be
    // refused too.
    EXPECT_EQ(s.engine.InitializePaintPages(), 2);
    EXPECT_EQ(inner, 0);
    EXPECT_FALSE(s.engine.FInInitializePages);
}

// ---------------------------------------------------------------------
// Placing

TEST(RtfEnginePaintPages, FullLayoutAtHalfZoom) {
    PagesSetup s(2);
    s.engine.SetZooming(50);
    s.engine.SetWindowWidth(800);
    s.engine.SetWindowHeight(600);
    std::vector<int32_t> events;
    s.engine._OnBroadcastMsg = [&](TWPRTFEngineEdit*, int32_t& code, void*) {
        events.push_back(code);
    };
    s.engine.InitializePaintPages();
    const int32_t desk = s.engine.ReorderPaintPages();
    // Offsets and gaps stay at 5 pixels and are not zoomed; only the pages are. Half of the page
    // width of 816 is 408, so the first page runs from 5 to 413 and the desktop is 418 wide.
    const int32_t xoff = PagesSetup::px(72), yoff = xoff, ygap = xoff;
    EXPECT_DOUBLE_EQ(double(s.engine.CurrentZooming()), 0.5);
    const auto& p = s.engine._PaintPages;
    EXPECT_EQ(p[0].Left, xoff);
    EXPECT_EQ(p[0].Top, yoff);
    // Width keeps the full size while Left to Bottom hold the zoomed rectangle, so the factor is
    // applied here.
    EXPECT_EQ(p[0].Right, xoff + int32_t(0.5 * p[0].Width));
    EXPECT_EQ(p[1].Top, p[0].Bottom + ygap);
    EXPECT_EQ(p[1].Left, xoff);
    EXPECT_EQ(p[0].LastPrintedYPos,
              int32_t(std::nearbyint(0.5 * (p[0].RTFTextHeight - p[0].MarginTop))));
    EXPECT_EQ(desk, p[1].Bottom + yoff + ygap);
    EXPECT_EQ(s.engine.DeskWidth(), p[0].Right + xoff);
    EXPECT_EQ(events, (std::vector<int32_t>{1023, 1027}));
    // A buffer painted earlier shows the pages at their old places, so placing them marks it as
    // invalid.
    EXPECT_FALSE(s.engine._DBufferIsValid);

    // While the document locks its focus values the scroll bars are left
    // alone.
    events.clear();
    s.f.doc._LockFocusValues = true;
    s.engine.ReorderPaintPages();
    EXPECT_EQ(events, (std::vector<int32_t>{1023}));
}

TEST(RtfEnginePaintPages, DualPageViewStartsRightUnlessAlternate) {
    // By default the first page stands alone on the right and the second begins the next row. With
    // wpDualPageViewStartsLeft the two share the first row from left to right.
    for (bool alternate : {false, true}) {
        PagesSetup s(2);
        s.engine.SetLayoutMode(wpDualPageView);
        s.engine.SetWindowWidth(1600);
        s.engine.SetWindowHeight(1000);
        TWPViewOptionsEx ex;
        if (alternate) ex.insert(wpDualPageViewStartsLeft);
        s.engine.SetViewOptionsEx(ex);
        s.engine.InitializePaintPages();
        s.engine.ReorderPaintPages();
        const auto& p = s.engine._PaintPages;
        if (!alternate) {
            EXPECT_GT(p[0].Left, p[1].Left);
            EXPECT_LT(p[0].Top, p[1].Top); // the second page starts the next row
        } else {
            EXPECT_LT(p[0].Left, p[1].Left);
            EXPECT_EQ(p[0].Top, p[1].Top);
        }
    }
}

TEST(RtfEnginePaintPages, SmallZoomChangesDoNotFireOnChangeZooming) {
    PagesSetup s(1);
    int fired = 0;
    s.engine.OnChangeZooming = [&](TWPRTFEngineEdit*) { ++fired; };
    s.engine.InitializePaintPages();
    // Placing works out the zoom anew from the setting of 100 % and compares it with the value
    // stored here. A difference of 0.0005 is corrected silently, one of 0.5 calls the event.
    s.engine.SetCurrentZooming(1.0005L);
    s.engine.ReorderPaintPages();
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(double(s.engine.CurrentZooming()), 1.0);
    s.engine.SetCurrentZooming(1.5L);
    s.engine.ReorderPaintPages();
    EXPECT_EQ(fired, 1);
}

TEST(RtfEnginePaintPages, AsManyAsPossibleInRowBreaksEvenBeforeTheFirstPage) {
    PagesSetup s(2);
    s.engine.SetAutoZoom(wpAutoZoomAsManyAsPossibleInRow);
    s.engine.SetWindowWidth(300); // narrower than a page at 100 %
    s.engine.SetWindowHeight(300);
    s.engine.InitializePaintPages();
    s.engine.ReorderPaintPages();
    const int32_t yoff = PagesSetup::px(72), ygap = yoff;
    // A page 816 pixels wide does not fit into 300, so a row break comes before the first page as
    // well. Its top is then 5 + 5 = 10 instead of 5.
    EXPECT_EQ(s.engine._PaintPages[0].Top, yoff + ygap);
    EXPECT_EQ(s.engine._PaintPages[1].Top, s.engine._PaintPages[0].Bottom + ygap);
}

TEST(RtfEnginePaintPages, StripLayoutsGrowTheDesktopBy20PixelsPerPage) {
    for (TWPLayoutMode mode : {wplayNormal, wpWordWrapView, wplayShowManualPageBreaks}) {
        PagesSetup s(3);
        s.engine.SetLayoutMode(mode);
        s.engine.SetWindowWidth(800);
        s.engine.SetWindowHeight(600);
        s.engine.InitializePaintPages();
        const int32_t desk = s.engine.ReorderPaintPages();
        const auto& p = s.engine._PaintPages;
        const int32_t ygap = PagesSetup::px(72);
        const int32_t yoff = 0; // _NormalYOffset in modes 0 and 1, YOffset in mode 2
        int32_t heights = 0;
        for (const auto& page : p) {
            EXPECT_TRUE(page.Modes.contains(wpUseTextHeight));
            heights += page.Bottom - page.Top;
        }
        // The first two layouts start at the very top. The one with manual page breaks starts 5
        // pixels down and leaves one pixel between pages, which makes 2 for three pages.
        const int32_t top = mode == wplayShowManualPageBreaks ? PagesSetup::px(72) : yoff;
        const int32_t extra = mode == wplayShowManualPageBreaks ? 2 : 0; // one pixel between
        EXPECT_EQ(p[0].Top, top) << mode;
        // The top offset is repeated below the last page, followed by 20 pixels and the usual gap
        // of 5. That makes 25 pixels in the first two layouts and 30 in the third.
        EXPECT_EQ(desk, p[2].Bottom + top + 20 + ygap) << mode;
        EXPECT_EQ(p[2].Bottom - p[0].Top, heights + extra) << mode;
    }
}

TEST(RtfEnginePaintPages, EmptyBlockGivesADesktopOfOneGap) {
    PagesSetup s(0);
    EXPECT_EQ(s.engine.InitializePaintPages(), 0);
    // With nothing to place, only the closing gap of 72 twips or 5 pixels remains, and no offset
    // is added.
    EXPECT_EQ(s.engine.ReorderPaintPages(), PagesSetup::px(72));
}

TEST(RtfEnginePaintPages, BlocksFramedOnShownPagesAreVisible) {
    PagesSetup s(2);
    TWPRTFDataBlock* header = s.f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* footer = s.f.doc.Append(wpIsFooter, wpraOnAllPages, QString());
    // The index counts from 0, so the header is framed on page number 2. The footer is put on no
    // page and must stay invisible throughout.
    s.f.body->GetAPage(1)->AddRTFData(header);
    // The displayed body counts as visible even without paint pages. A header or footer needs a
    // listed page that frames it.
    s.engine.ClearPaintPages();
    EXPECT_TRUE(s.engine.RTFDataIsVisible(s.f.body));
    EXPECT_FALSE(s.engine.RTFDataIsVisible(header)); // no page shown
    s.engine.InitializePaintPages();
    EXPECT_TRUE(s.engine.RTFDataIsVisible(header));
    EXPECT_FALSE(s.engine.RTFDataIsVisible(footer));
    EXPECT_FALSE(s.engine.RTFDataIsVisible(nullptr));
    s.engine.FDisplayOnlyOnePage = true;
    s.engine.FDisplayOnlyPage = 1;
    s.engine.InitializePaintPages();
    EXPECT_FALSE(s.engine.RTFDataIsVisible(header)); // framed on page 2 only
}

TEST(RtfEnginePaintPages, BroadcastsBuildAndPlaceTheList) {
    PagesSetup s(2);
    s.engine.SetWindowWidth(800);
    s.engine.SetWindowHeight(600);
    // The same two steps as in the direct calls, now asked for through the document. The list has
    // to be built first, because placing works on the entries that are there.
    s.f.doc.BroadcastToEngines(WPMSG_InitializePaintPages, nullptr, nullptr);
    EXPECT_EQ(s.engine.PaintPageCount(), 2);
    s.f.doc.BroadcastToEngines(WPMSG_ReorderPaintPages, nullptr, nullptr);
    EXPECT_GT(s.engine.DeskHeight(), s.engine._PaintPages[1].Bottom);
}

// ---------------------------------------------------------------------
// Three A4 pages in an 800 x 600 window, every layout mode and zoom

QString ModesText(TWPRTFEnginePaintPagesModes m) {
    // Names three flags in a fixed order, so equal sets give equal text, for example [NoX,TextH],
    // or [] for none. Another flag in the set would not show.
    QStringList out;
    if (m.contains(wpNoXMargins)) out << QStringLiteral("NoX");
    if (m.contains(wpNoYMargins)) out << QStringLiteral("NoY");
    if (m.contains(wpUseTextHeight)) out << QStringLiteral("TextH");
    return QStringLiteral("[") + out.join(',') + QStringLiteral("]");
}

QString ArrangementDump(TWPLayoutMode mode, TWPAutoZoom zoom) {
    // A new fixture for each combination keeps the zoom and positions of the last one out of the
    // dump. Layout and zoom are set before Arrange, whose result is written down.
    testing::A4Pages<> s;
    s.engine.SetLayoutMode(mode);
    s.engine.SetAutoZoom(zoom);
    s.Arrange();
    QString out = QStringLiteral("mode %1 zoom %2: z=%3 desk=%4x%5\n")
                      .arg(int(mode))
                      .arg(int(zoom))
                      .arg(double(s.engine.CurrentZooming()), 0, 'f', 6)
                      .arg(s.engine.DeskWidth())
                      .arg(s.engine.DeskHeight());
    for (const auto& p : s.engine._PaintPages)
        out += QStringLiteral("  (%1,%2)-(%3,%4) off=(%5,%6) %7\n")
                   .arg(p.Left)
                   .arg(p.Top)
                   .arg(p.Right)
                   .arg(p.Bottom)
                   .arg(p.RTFXOff)
                   .arg(p.RTFYOff)
                   .arg(ModesText(p.Modes));
    return out;
}

TEST(RtfEnginePaintPages, EveryLayoutModeAndAutomaticZoom) {
    QString dump;
    // The modes run as whole numbers from the first to the last one named here, so a mode added
    // between them joins the dump and changes the golden text.
    for (int mode = wplayNormal; mode <= wpThumbNailView; ++mode)
        for (TWPAutoZoom zoom : {wpAutoZoomOff, wpAutoZoomWidth, wpAutoZoomFullPage})
            dump += ArrangementDump(TWPLayoutMode(mode), zoom);
    CompareWithGolden(QStringLiteral("tests/engine/editor/golden/paint_pages_arrangement.txt"),
                      dump);
}

// Worked by hand: A4 is 794 x 1123 screen pixels with margins of 96; the
// desktop margins and the gaps are 72 twips = 5 pixels, the page-gap
// layouts' gap 200 twips = 13 pixels; full pages hold 1344 pixels of text
// below the top margin, the last one 384.
TEST(RtfEnginePaintPages, ArrangementsWorkedByHand) {
    struct Page {
        // The offsets are -96 where a layout cuts margins off: the text is drawn 96 pixels further
        // left and up, and the page narrows from 794 to 698.
        int32_t l, t, r, b, xoff, yoff;
    };
    struct Case {
        TWPLayoutMode mode;
        TWPAutoZoom zoom;
        double z;
        int32_t deskW, deskH;
        std::vector<Page> pages;
    };
    // In the full-page zoom the width would allow 785 / 799 = 0.982 and the height only 595 / 1128
    // = 0.5275, so the height decides. The page is then 418.8 wide and 592.4 high. Both are cut to
    // whole pixels, 418 and 592, which puts the far corner at 423, 597.
    const std::vector<Case> cases = {
        {wplayFullLayout,
         wpAutoZoomOff,
         1.0,
         804,
         3384 + 5 + 5,
         {{5, 5, 799, 1128, 0, 0}, {5, 1133, 799, 2256, 0, 0}, {5, 2261, 799, 3384, 0, 0}}},
        // (800 - 3 * 5) / (794 + 5)
        {wplayFullLayout,
         wpAutoZoomWidth,
         785.0 / 799.0,
         790,
         3324 + 10,
         {{5, 5, 785, 1108, 0, 0}, {5, 1113, 785, 2216, 0, 0}, {5, 2221, 785, 3324, 0, 0}}},
        // min(785 / 799, (600 - 5) / (1123 + 5))
        {wplayLayout,
         wpAutoZoomFullPage,
         595.0 / 1128.0,
         428,
         1791 + 10,
         {{5, 5, 423, 597, 0, 0}, {5, 602, 423, 1194, 0, 0}, {5, 1199, 423, 1791, 0, 0}}},
        // The strip: no top offset, the text heights only, 20 more per page.
        {wplayNormal,
         wpAutoZoomOff,
         1.0,
         708,
         3072 + 20 + 5,
         {{5, 0, 703, 1344, -96, -96},
          {5, 1344, 703, 2688, -96, -96},
          {5, 2688, 703, 3072, -96, -96}}},
        {wplayPageGap,
         wpAutoZoomOff,
         1.0,
         708,
         3103 + 5 + 13,
         {{5, 5, 703, 1349, -96, -96},
          {5, 1362, 703, 2706, -96, -96},
          {5, 2719, 703, 3103, -96, -96}}},
    };
    for (const Case& c : cases) {
        testing::A4Pages<> s;
        s.engine.SetLayoutMode(c.mode);
        s.engine.SetAutoZoom(c.zoom);
        s.Arrange();
        const std::string name = std::to_string(int(c.mode)) + "/" + std::to_string(int(c.zoom));
        // The zoom is a floating point quotient and gets a tolerance, while the pixel values must
        // match exactly.
        EXPECT_NEAR(double(s.engine.CurrentZooming()), c.z, 1e-9) << name;
        EXPECT_EQ(s.engine.DeskWidth(), c.deskW) << name;
        // The strip stacks 1344 + 1344 + 384 = 3072 pixels from the top. With page gaps the same
        // heights start at 5 and gain two gaps of 13, so they end at 5 + 3072 + 26 = 3103.
        EXPECT_EQ(s.engine.DeskHeight(), c.deskH) << name;
        ASSERT_EQ(s.engine.PaintPageCount(), int32_t(c.pages.size())) << name;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const auto& p = s.engine._PaintPages[i];
            const Page& e = c.pages[i];
            EXPECT_EQ(QRect(QPoint(p.Left, p.Top), QPoint(p.Right, p.Bottom)),
                      QRect(QPoint(e.l, e.t), QPoint(e.r, e.b)))
                << name << " page " << i;
            EXPECT_EQ(p.RTFXOff, e.xoff) << name << " page " << i;
            EXPECT_EQ(p.RTFYOff, e.yoff) << name << " page " << i;
        }
    }
}

// With page numbers in the gap, the gap makes room for them.
TEST(RtfEnginePaintPages, PageNumbersInTheGapWidenIt) {
    struct Case {
        TWPLayoutMode mode;
        int32_t gapTw; // YBetween, or the page-gap layouts' own gap
        bool numbers;
        int32_t gap;
    };
    // In the page-gap layouts the gap is at least 19 pixels: 270 twips are 18 and become 19, while
    // 375 give their own 25. The page layouts switch instead: 465 twips are 31 pixels and still
    // become 22, but 480 twips keep their 32. wpWordWrapView takes no notice of the numbers and
    // stays at 10.
    const std::vector<Case> cases = {
        {wplayPageGap, 150, true, 19},         {wplayPageGap, 270, true, 19},
        {wplayPageGap, 285, true, 19},         {wplayPageGap, 375, true, 25},
        {wplayExtendedPageGap, 150, true, 19}, {wplayPageGap, 150, false, 10},
        {wplayLayout, 150, true, 22},          {wplayLayout, 345, true, 22},
        {wplayLayout, 465, true, 22},          {wplayLayout, 480, true, 32},
        {wpDualPageView, 150, true, 22},       {wplayShrunkenLayout, 465, true, 22},
        {wplayLayout, 150, false, 10},         {wplayShowManualPageBreaks, 150, true, 22},
        {wpWordWrapView, 150, true, 10},
    };
    for (const Case& c : cases) {
        testing::A4Pages<> s;
        s.engine.SetLayoutMode(c.mode);
        // Which of the two gaps counts depends on the layout, so both get the tested value.
        s.engine.FYPageGapBetween = c.gapTw;
        s.engine.SetYBetween(c.gapTw);
        // With both offsets at 0 the space below the last page holds just the gap, plus 20 pixels
        // in the strip layouts, so the gap can be read off the desktop height.
        s.engine.SetYOffset(0);
        s.engine._NormalYOffset = 0;
        if (c.numbers) s.engine.SetViewOptions(TWPViewOptions{wpShowPageNRinGap});
        s.Arrange();
        const auto& p = s.engine._PaintPages;
        const std::string name = std::to_string(int(c.mode)) + "/" + std::to_string(c.gapTw);
        // The last gap closes the desktop in every mode.
        EXPECT_EQ(s.engine.DeskHeight() - p[2].Bottom -
                      (c.mode <= wplayShowManualPageBreaks ? 20 : 0),
                  c.gap)
            << name;
        // The gap between two pages is compared in these layouts only; the others are covered by
        // the gap that closes the desktop.
        if (c.mode >= wplayPageGap && c.mode != wpDualPageView) {
            EXPECT_EQ(p[1].Top - p[0].Bottom, c.gap) << name;
        }
    }
}

} // namespace
} // namespace verbora
