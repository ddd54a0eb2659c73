/*
 * Checks how the engine turns requested scroll offsets, page numbers and page lookups into stored
 * state, on documents laid out by the A4Pages fixture. The scrolling tests choose columns, zoom or
 * options, arrange the pages so that the paint page list has positions, then move the window and
 * read the offsets back. Setting a page number or view page ends in the same top and left offsets,
 * so the clipping of the first tests matters there too. Later tests cover what a resize
 * invalidates, who frees external page objects, and how text extents convert from 600 dpi layout
 * units to other resolutions.
 */
#include "paint_pages_fixture.h"

#include "engine/document/rtf_control_base.h"
#include "engine/layout/font_cache.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <vector>

namespace verbora {
namespace {

using testing::A4Pages;

// A host control that records what it is told before the desktop scrolls.
class HostProbe : public TWPCustomRTFControl {
public:
    TWPRTFDataCollectionBase* GetRTData() override { return nullptr; }
    void DoUpdateState(TWPEditBoxLinkMsg) override {}
    void _BeforeChangeTopLeftOffset(int32_t offset_top, int32_t offset_left) override {
        Told.emplace_back(offset_top, offset_left);
        // Samples the engine's offset during the callback, which is the only moment that shows
        // whether the host is told before or after the change. The fallback of -1 differs from a
        // real offset of 0, so a probe without an engine cannot pass for a correct one.
        TopWhenTold = Engine ? Engine->TopOffset() : -1;
    }
    std::vector<std::pair<int32_t, int32_t>> Told;
    // Not owned; a test must set it before scrolling if it wants TopWhenTold to mean anything.
    TWPRTFEngineEdit* Engine = nullptr;
    int32_t TopWhenTold = -1;
};

// The scrolled-out flag reports a request that had to be clipped, not any request that was
// altered: 2795 becomes 2794 and sets it, while 700 with vertical scrolling switched off becomes 0
// and leaves it clear.
TEST(RtfEngineEditOffsets, TopOffsetIsClippedToTheDesktop) {
    struct Case {
        const char* name;
        int32_t request;
        TWPViewOptions view;
        TWPEditOptionsEx edit;
        int32_t expected;
        bool scrolledOut;
    };
    // Full layout at 100 %: the desktop is 3394 high, the window 600.
    const int32_t maxTop = 3394 - 600;
    const std::vector<Case> cases = {
        {"inside", 700, {}, {}, 700, false},
        {"at the end", maxTop, {}, {}, maxTop, false},
        {"beyond the end", maxTop + 1, {}, {}, maxTop, true},
        {"negative", -5, {}, {}, 0, true},
        {"infinite area keeps it", 9000, {wpInfiniteTextArea}, {}, 9000, false},
        {"no vertical scrolling", 700, {}, {wpNoVertScrolling}, 0, false},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps options and the scrolled-out flag of one row from
        // leaking into the next.
        A4Pages<> s;
        s.Arrange();
        // The expected maximum of 2794 is computed from this height, so a changed layout must stop
        // the test here instead of failing later with misleading offsets.
        ASSERT_EQ(s.engine.DeskHeight(), 3394);
        s.engine.SetViewOptions(c.view);
        s.engine.SetEditOptionsEx(c.edit);
        // Set after the option setters, so that the check at the end of the loop concerns the
        // scroll alone.
        s.engine._DBufferIsValid = true;
        s.engine.SetTopOffset(c.request);
        EXPECT_EQ(s.engine.TopOffset(), c.expected) << c.name;
        EXPECT_EQ(s.engine.FScrolledOut, c.scrolledOut) << c.name;
        // The buffer holds the desktop, not the window: a scroll keeps it.
        EXPECT_TRUE(s.engine._DBufferIsValid) << c.name;
    }
}

TEST(RtfEngineEditOffsets, SinglePageFullPageZoomKeepsTheTop) {
    A4Pages<> s;
    s.Arrange();
    s.engine.SetSinglePageMode(true);
    s.engine.SetAutoZoom(wpAutoZoomFullPage);
    // An offset of 300 lies well inside the range that a plain layout accepts, so the 0 comes from
    // combining single page mode with full page zoom.
    s.engine.SetTopOffset(300);
    EXPECT_EQ(s.engine.TopOffset(), 0);
}

// Mirrors the vertical test: 2000 is cut to 1603 - 800 = 803 and counts as scrolled out, whereas
// the two settings that rule out horizontal scrolling give 0 without raising the flag.
TEST(RtfEngineEditOffsets, LeftOffsetIsClippedToTheDesktop) {
    struct Case {
        const char* name;
        int32_t request;
        TWPEditOptionsEx edit;
        TWPEditBoxModes box;
        int32_t expected;
        bool scrolledOut;
    };
    // Two columns at 100 %: the desktop is 5 + 794 + 5 + 794 + 5 = 1603 wide.
    const int32_t maxLeft = 1603 - 800;
    const std::vector<Case> cases = {
        {"inside", 100, {}, {}, 100, false},
        {"beyond the end", 2000, {}, {}, maxLeft, true},
        {"negative", -1, {}, {}, 0, true},
        {"no horizontal scrolling", 100, {wpNoHorzScrolling}, {}, 0, false},
        {"text width follows the window", 100, {}, {wpemLimitTextWidth}, 0, false},
    };
    for (const Case& c : cases) {
        A4Pages<> s;
        // The columns are chosen before arranging, because the second one is what makes the
        // desktop wider than the 800 pixel window.
        s.engine.SetPageColumns(2);
        s.Arrange();
        ASSERT_EQ(s.engine.DeskWidth(), 1603);
        s.engine.SetEditOptionsEx(c.edit);
        s.engine.FEditBoxModes = c.box;
        s.engine.SetLeftOffset(c.request);
        EXPECT_EQ(s.engine.LeftOffset(), c.expected) << c.name;
        EXPECT_EQ(s.engine.FScrolledOut, c.scrolledOut) << c.name;
    }
}

TEST(RtfEngineEditOffsets, AChangeTellsTheHostFirstThenBroadcasts) {
    for (bool horizontal : {false, true}) {
        A4Pages<> s;
        // Needed for the horizontal pass: two columns leave 803 pixels to scroll, so a left offset
        // of 40 is accepted unclipped.
        s.engine.SetPageColumns(2);
        s.Arrange();
        HostProbe host;
        host.Engine = &s.engine;
        s.engine._EditBox = static_cast<TWPCustomRTFControl*>(&host);
        std::vector<int32_t> codes;
        std::vector<bool> horz;
        s.engine._OnBroadcastMsg = [&](TWPRTFEngineEdit*, int32_t& code, void*) {
            codes.push_back(code);
        };
        s.engine.OnChangeScrollPosition = [&](void*, TWPRTFEngineEdit* e, bool h, bool&) {
            EXPECT_EQ(e, &s.engine);
            horz.push_back(h);
        };
        if (horizontal)
            s.engine.SetLeftOffset(40);
        else
            s.engine.SetTopOffset(40);
        // The host receives both target offsets, top first, with the axis that does not move
        // passed at its current value: (0, 40) for a left scroll and (40, 0) for a top scroll.
        EXPECT_EQ(host.Told, (std::vector<std::pair<int32_t, int32_t>>{
                                 horizontal ? std::make_pair(0, 40) : std::make_pair(40, 0)}));
        EXPECT_EQ(host.TopWhenTold, 0); // before the offset changed
        EXPECT_EQ(horz, std::vector<bool>{horizontal});
        // Compares the whole sequence, so a missing, repeated or swapped broadcast fails as well.
        EXPECT_EQ(codes, (std::vector<int32_t>{1026, 1027}));
        // The same offset again changes nothing and tells nobody.
        codes.clear();
        if (horizontal)
            s.engine.SetLeftOffset(40);
        else
            s.engine.SetTopOffset(40);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(host.Told.size(), 1u);
    }
}

TEST(RtfEngineEditOffsets, IgnoreRestoresTheOldOffset) {
    A4Pages<> s;
    s.engine.SetPageColumns(2);
    s.Arrange();
    s.engine.SetTopOffset(100);
    s.engine.SetLeftOffset(50);
    int32_t seenTop = -1;
    // The handler runs after the new offset is stored, so refusing a scroll means putting the old
    // value back rather than never setting it.
    s.engine.OnChangeScrollPosition = [&](void*, TWPRTFEngineEdit* e, bool, bool& ignore) {
        seenTop = e->TopOffset();
        ignore = true;
    };
    s.engine.SetTopOffset(300);
    EXPECT_EQ(seenTop, 300); // the handler sees the new value
    EXPECT_EQ(s.engine.TopOffset(), 100);
    // The same handler is still installed, so the left offset is refused in the same way and
    // returns to 50.
    s.engine.SetLeftOffset(200);
    EXPECT_EQ(s.engine.LeftOffset(), 50);
}

// The scroll position is the top offset with the zoom divided out: at 50 %, 301 * 100 / 50 = 602.
// Writing it goes the other way, 401 * 50 / 100 = 200.5, and the halves show the rounding rule,
// since rounding them up would give 201 instead of 200.
TEST(RtfEngineEditOffsets, ScrollPositionIsTheTopAtFullSize) {
    A4Pages<> s;
    s.engine.SetZooming(50);
    s.Arrange();
    s.engine.SetTopOffset(301);
    EXPECT_EQ(s.engine.ScrollPosition(), 602);
    s.engine.SetScrollPosition(401);
    EXPECT_EQ(s.engine.TopOffset(), 200); // 200.5 rounds to even
    s.engine.SetScrollPosition(403);
    EXPECT_EQ(s.engine.TopOffset(), 202); // 201.5 rounds to even
}

TEST(RtfEngineEditOffsets, PageNumberFollowsTheWindow) {
    A4Pages<> s;
    s.Arrange();
    EXPECT_EQ(s.engine.PageNumber(), 0);
    // The window now spans 1500 to 2100, which lies entirely within the second page.
    s.engine.SetTopOffset(1500); // only page 2 (index 1) is in view
    EXPECT_EQ(s.engine.PageNumber(), 1);
    s.engine.SetTopOffset(1000); // pages 1 and 2 in view: the first
    EXPECT_EQ(s.engine.PageNumber(), 0);
    // Writing scrolls the page to the top and prefers it while visible.
    s.engine.SetPageNumber(1);
    EXPECT_EQ(s.engine.TopOffset(), s.engine._PaintPages[1].Top);
    EXPECT_EQ(s.engine.PageNumber(), 1);
    s.engine.SetPageNumber(99); // limited to the last page
    EXPECT_EQ(s.engine._LastSetPageNumber(), 2);
    EXPECT_EQ(s.engine.TopOffset(), s.engine._PaintPages[2].Top);
    EXPECT_EQ(s.engine.PageNumber(), 2);
    // A negative number is limited to the first page, just as 99 was limited to the last.
    s.engine.SetPageNumber(-4);
    EXPECT_EQ(s.engine.TopOffset(), s.engine._PaintPages[0].Top);
    EXPECT_EQ(s.engine.PageNumber(), 0);
    // Nothing is visible in an empty list.
    s.engine.ClearPaintPages();
    EXPECT_EQ(s.engine.PageNumber(), -1);
}

TEST(RtfEngineEditOffsets, PageNumberInSinglePageModeRebuildsTheList) {
    A4Pages<> s;
    s.Arrange();
    s.engine.SetSinglePageMode(true);
    // The list holds just the current page in this mode, so choosing another page has to rebuild
    // it. Page number 2 counts from 0, while RTFPageNr counts from 1, hence the 3 in entry 0.
    s.engine.SetPageNumber(2);
    EXPECT_EQ(s.engine.PageNumber(), 2);
    ASSERT_EQ(s.engine.PaintPageCount(), 1);
    EXPECT_EQ(s.engine._PaintPages[0].RTFPageNr, 3);
    EXPECT_EQ(s.engine._PaintPages[0].Top, testing::A4Pages<>::px(72)); // placed
}

TEST(RtfEngineEditOffsets, PageNumberWithColumnsScrollsLeft) {
    A4Pages<> s;
    s.engine.SetPageColumns(2);
    s.Arrange();
    // The right column starts at 5 + 794 + 5 = 804, and 804 - 72 = 732 stays below the maximum of
    // 803, so clipping does not hide the subtraction. The top offset has no such deduction here,
    // unlike with SetViewPage.
    s.engine.SetPageNumber(1);                                           // the right column
    EXPECT_EQ(s.engine.LeftOffset(), s.engine._PaintPages[1].Left - 72); // XOffset as stored
    EXPECT_EQ(s.engine.TopOffset(), s.engine._PaintPages[1].Top);
}

TEST(RtfEngineEditOffsets, ViewPageSubtractsTheGapsAsStored) {
    A4Pages<> s;
    s.engine.SetPageColumns(2);
    s.Arrange();
    s.engine.SetViewPage(2);
    EXPECT_EQ(s.engine.TopOffset(), s.engine._PaintPages[2].Top - 72);
    EXPECT_EQ(s.engine.LeftOffset(), 0); // 5 - 72 is clipped
    // With this mode set, the view page may no longer move the window vertically. Page 0 would
    // need a different top offset, so an unchanged one proves that the vertical part was skipped.
    s.engine.FEngineModes = TWPRTFEngineModes{wpNoVScroll};
    s.engine.SetViewPage(0);
    EXPECT_EQ(s.engine.TopOffset(), s.engine._PaintPages[2].Top - 72);
}

// Each setter is called twice with one value, and the counter may rise only on the first call. The
// counts accumulate, so the second setter brings the total to 2.
TEST(RtfEngineEditOffsets, SelectedPageAndSinglePageModeRepaintOnChange) {
    struct RepaintCounter : TWPRTFEnginePaint {
        void Repaint() override { ++Repaints; }
        int Repaints = 0;
    };
    A4Pages<RepaintCounter> s;
    s.engine.SetSelectedPage(1);
    s.engine.SetSelectedPage(1);
    EXPECT_EQ(s.engine.SelectedPage(), 1);
    EXPECT_EQ(s.engine.Repaints, 1);
    s.engine.SetSinglePageMode(true);
    s.engine.SetSinglePageMode(true);
    EXPECT_EQ(s.engine.Repaints, 2);
    s.engine.SetHooverPage(2);
    EXPECT_EQ(s.engine.Repaints, 2); // only stored
}

TEST(RtfEngineEditOffsets, ResizingReinitialisesAndReformats) {
    struct ReformatCounter : TWPRTFEnginePaint {
        void ReformatAll(bool InitializeAll, bool SpellcheckAll,
                         TWPAbstractRTFDataBlockFormatter* = nullptr) override {
            Calls.emplace_back(InitializeAll, SpellcheckAll);
        }
        std::vector<std::pair<bool, bool>> Calls;
    };
    A4Pages<ReformatCounter> s;
    TParagraph* second = s.f.AddPar(QStringLiteral("more"));
    // The footer is a data block outside the body, so its paragraph shows that reinitialising
    // reaches more than the body text.
    TWPRTFDataBlock* footer = s.f.doc.Append(wpIsFooter, wpraOnAllPages, QString());
    TParagraph* foot = footer->FirstPar();
    ASSERT_NE(foot, nullptr);
    foot->SetText(QStringLiteral("footer"));
    ASSERT_FALSE(footer->Empty());
    // Building the document may already have caused reformatting, so the record starts empty just
    // before the part under test.
    s.engine.Calls.clear();
    // Removing the mark by hand is what makes its later presence evidence that SetResizing put it
    // there.
    for (TParagraph* p : {s.f.body->FirstPar(), second, foot})
        p->prop.erase(paprMustInit);
    // The cache needs an entry, or finding it empty after the resize would prove nothing.
    s.f.doc.RTFProps()->FontCache()->Add(std::make_unique<TWPFontCacheObject>());
    ASSERT_EQ(s.f.doc.RTFProps()->FontCache()->Count(), 1);

    s.engine.SetResizing(100); // no change
    EXPECT_TRUE(s.engine.Calls.empty());
    EXPECT_FALSE(second->prop.contains(paprMustInit));

    s.engine.SetResizing(150);
    EXPECT_EQ(s.engine.Resizing(), 150);
    // With a document attached the value lands in the document's parameters, and the engine's
    // getter agrees with it.
    EXPECT_EQ(s.f.doc.RTFEngineParams.Resizing, 150);
    EXPECT_TRUE(s.f.body->FirstPar()->prop.contains(paprMustInit));
    EXPECT_TRUE(second->prop.contains(paprMustInit));
    EXPECT_TRUE(foot->prop.contains(paprMustInit));
    EXPECT_EQ(s.f.doc.RTFProps()->FontCache()->Count(), 0);
    EXPECT_EQ(s.engine.Calls.size(), 1u);

    // Without a document the engine keeps its own.
    TWPRTFEnginePaint lone;
    lone.SetResizing(80);
    EXPECT_EQ(lone.Resizing(), 80);
}

// The third argument is the sort order, lowest first, and among equals the later addition wins.
// Orders 5, 1, 5, 1 for a, b, c, d therefore give d, b, c, a. AddOrder keeps the sequence of
// adding apart from this: c, added third, has 2.
TEST(RtfEngineEditOffsets, ExternPageRefsSortByOrderLaterFirst) {
    TWPRTFEnginePaint e;
    TWPRTFExternPageRef* a = e.ExternPageRefAdd(wpFirstPage, 0, 5, nullptr, nullptr);
    TWPRTFExternPageRef* b = e.ExternPageRefAdd(wpLastPage, 0, 1, nullptr, nullptr);
    TWPRTFExternPageRef* c = e.ExternPageRefAdd(wpAsPageX, 2, 5, nullptr, nullptr);
    TWPRTFExternPageRef* d = e.ExternPageRefAdd(wpAllRTFPages, 0, 1, nullptr, nullptr);
    std::vector<TWPRTFExternPageRef*> order;
    for (const auto& def : e.FExternPageRefs)
        order.push_back(def.get());
    EXPECT_EQ(order, (std::vector<TWPRTFExternPageRef*>{d, b, c, a}));
    EXPECT_EQ(c->AddOrder, 2);
    EXPECT_EQ(c->PageNrX, 2);
    EXPECT_EQ(c->mode, wpAsPageX);
}

TEST(RtfEngineEditOffsets, ExternPagesAreFreedByTheirOwners) {
    A4Pages<> s(2);
    // A QPointer turns null when its object is deleted, which lets the test observe who frees what
    // without touching freed memory.
    QPointer<QObject> cover = new QObject;
    QPointer<QObject> mark = new QObject;
    TWPRTFExternPageRef* def = s.engine.ExternPageRefAdd(wpFirstPage, 0, 0, cover, nullptr);
    s.engine.ExternPageRefAdd(wpAllRTFPages, 0, 0, nullptr, mark);
    // A watermark handed in by the page event belongs to its page.
    QPointer<QObject> own;
    s.engine.OnInitPage = [&](void*, TWPRTFEngineEdit*, int32_t k, int32_t, QObject*&,
                              QObject*& watermark, TColor&, int32_t&, int32_t&, int32_t&, int32_t&,
                              int32_t&, int32_t&) {
        // The watermark parameter is a reference, so assigning it hands the object to the page
        // entry. The document-wide mark does not replace it there.
        if (k == 2) watermark = own = new QObject;
    };
    std::vector<std::pair<QObject*, QObject*>> destroyed;
    s.engine.BeforeDestroyPaintPage = [&](void*, TWPRTFEngineEdit*, QObject*& ext, QObject*& wm) {
        destroyed.emplace_back(ext, wm);
    };
    ASSERT_EQ(s.engine.InitializePaintPages(), 3);
    EXPECT_EQ(s.engine._PaintPages[0].ExternPageRef, cover.data());
    EXPECT_EQ(s.engine._PaintPages[2].WatermarkRef, own.data());
    EXPECT_FALSE(s.engine._PaintPages[2].DontFreeWatermarkRef);
    s.engine.ClearPaintPages();
    // One callback comes for each of the three entries, including those whose objects belong to a
    // definition and outlive the page.
    EXPECT_EQ(destroyed.size(), 3u);
    EXPECT_FALSE(cover.isNull());
    EXPECT_FALSE(mark.isNull());
    EXPECT_TRUE(own.isNull()); // the page's own is freed

    // Deleting a definition frees its objects and leaves no page pointing
    // at them.
    s.engine.OnInitPage = nullptr;
    s.engine.InitializePaintPages();
    // Deletes the cover while an entry still refers to it, so the engine must clear that reference
    // too.
    s.engine.ExternPageRefDelete(def);
    EXPECT_TRUE(cover.isNull());
    EXPECT_EQ(s.engine._PaintPages[0].ExternPageRef, nullptr);
    s.engine.ExternPageRefDelete(def); // no longer in the list: nothing
    s.engine.ExternPageRefClear();
    EXPECT_TRUE(mark.isNull());
    EXPECT_TRUE(s.engine.FExternPageRefs.empty());
    for (const auto& p : s.engine._PaintPages)
        EXPECT_EQ(p.WatermarkRef, nullptr);
}

TEST(RtfEngineEditOffsets, PaintPageAccessorsAnswerNeutrallyOutside) {
    A4Pages<> s;
    s.Arrange();
    const auto& p = s.engine._PaintPages;
    EXPECT_EQ(s.engine.GetPaintPageCount(), 3);
    EXPECT_EQ(s.engine.GetPaintPageLeft(1), p[1].Left);
    EXPECT_EQ(s.engine.GetPaintPageWidth(1), p[1].Right - p[1].Left);
    EXPECT_EQ(s.engine.GetPaintPageHeight(2), p[2].Bottom - p[2].Top);
    EXPECT_EQ(s.engine.GetPaintPageTextHeight(2), p[2].LastPrintedYPos);
    EXPECT_EQ(s.engine.GetPaintPageTopMargin(0), 96);
    EXPECT_EQ(s.engine.GetPaintPageBottomMargin(0), 96);
    // Both start at -1 so that the failing call can be seen to write zeros rather than leave the
    // outputs alone.
    int32_t w = -1, h = -1;
    EXPECT_TRUE(s.engine.GetPaintPageWH(0, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(testing::A4WidthTw, testing::A4HeightTw));
    EXPECT_FALSE(s.engine.GetPaintPageWH(3, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(0, 0));
    // These are the nearest invalid indexes on each side, as the list holds entries 0 to 2.
    for (int32_t bad : {-1, 3}) {
        EXPECT_EQ(s.engine.GetPaintPageLeft(bad), 0);
        EXPECT_EQ(s.engine.GetPaintPageWidth(bad), 0);
        EXPECT_EQ(s.engine.GetPaintPageHeight(bad), 0);
        EXPECT_EQ(s.engine.GetPaintPageTextHeight(bad), 0);
        EXPECT_EQ(s.engine.GetPaintPageTopMargin(bad), 0);
    }
    // At or beyond the end counts as the last page for these.
    EXPECT_EQ(s.engine.GetPaintPageTop(7), p[2].Top);
    EXPECT_EQ(s.engine.GetPaintPageTop(-1), 0);
    EXPECT_EQ(s.engine.GetPaintPageRTFPage(9), s.f.body->GetAPage(2));
    EXPECT_EQ(s.engine.GetPaintPageRTFPage(-1), nullptr);
    TWPRTFEnginePaintPages rec;
    TWPVirtPage* page = nullptr;
    EXPECT_TRUE(s.engine.GetPaintPage(1, rec, page));
    EXPECT_EQ(page, s.f.body->GetAPage(1));
    EXPECT_EQ(rec.Top, p[1].Top);
    // A failed lookup also resets the page pointer, so the page found by the previous call does
    // not linger.
    EXPECT_FALSE(s.engine.GetPaintPage(3, rec, page));
    EXPECT_EQ(page, nullptr);
}

TEST(RtfEngineEditOffsets, PageTextHeightAndTextExtent) {
    A4Pages<> s;
    s.Arrange();
    // Converts layout units to 96 dpi for the current page: 9000 * 96 / 600 = 1440. The last page
    // gives 480, which corresponds to 3000 layout units.
    EXPECT_EQ(s.engine.PageTextHeightPix(), 1440); // 9000 at 600 dpi
    s.engine.SetPageNumber(2);
    EXPECT_EQ(s.engine.PageTextHeightPix(), 480);
    // Text below the top margins (600 layout pixels) and right of the left
    // margin.
    EXPECT_EQ(s.engine.TextHeight(0), 8400 + 8400 + 2400);
    EXPECT_EQ(s.engine.TextHeight(96), 3072);
    EXPECT_EQ(s.engine.TextWidth(0), 4000 - 600);
    // At 1200 dpi the width of 3400 layout units doubles.
    EXPECT_EQ(s.engine.TextWidth(1200), 6800);
}

} // namespace
} // namespace verbora
