// The state a layout keeps at each page start: the cursor comes back
// exactly as it was given, and states that differ only in their place
// share one part (a new one where a setting, a counter or the free
// rectangles differ).
#include "engine/layout/page_start_state.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

// A cursor with every field away from its default.
TReformatProp FullCursor() {
    TReformatProp p;
    p.Par = reinterpret_cast<TParagraph*>(uintptr_t(0x1000));
    p.pagenr = 7;
    p.rectnr = 2;
    p.tblarea_x = 3;
    p.tblarea_w = 4;
    p.area_x = 5;
    p.area_w = 600;
    p.table_col = 1;
    p.YOff = 321;
    p.footerheight = 40;
    p.headerheight = 50;
    p.TableXoff = 6;
    p.TableX1off = 7;
    p.parminheight = 8;
    p.parmaxheight = 9;
    p.OnlyThis = true;
    p.IsNewPage = true;
    p.DisableAutoFit = true;
    p.Flags = 0x44;
    p.colwidth = 300;
    p.padding_par = reinterpret_cast<TParagraph*>(uintptr_t(0x2000));
    p.extra_paddl = 1;
    p.extra_paddr = 2;
    p.extra_paddt = 3;
    p.extra_paddb = 4;
    p.LastLinePage = 6;
    p.Mode.insert(wpfrmHasNewPage);
    p.CellStartLineNr = 11;
    p.LastLineNr = 12;
    p.IgnoreMaxHeight = true;
    p.StartLineNr = 1234;
    return p;
}

PageRects OneRect(int32_t lines) {
    TWPVirtPagePrintRect r;
    r.x = 10;
    r.Y = 20;
    r.w = 500;
    r.h = 700;
    r.LineCount = lines;
    return {r};
}

TEST(PageStartState, TheCursorComesBackAsGivenAndAlikeStatesShareTheirParts) {
    PageStateSharing sharing;
    const TReformatProp cursor = FullCursor();
    PageStateShared rest;
    rest.SectionID = 3;
    rest.KeepNPage = 5;
    rest.Columns.count = 2;
    PageStartState a;
    a.SetCursor(cursor, PageStateShared(rest), TWPFormatNumbering(), OneRect(0), sharing);
    EXPECT_TRUE(a.Prop() == cursor);
    EXPECT_EQ(a.CursorPage(), 7);
    EXPECT_EQ(a.StartLineNr(), 1234);
    EXPECT_EQ(a.Rest().SectionID, 3);
    EXPECT_EQ(a.Rest().Columns.count, 2);
    EXPECT_EQ(a.Rects(), OneRect(0));
    a.ShiftLineNumbers(-4);
    EXPECT_EQ(a.Prop().StartLineNr, 1230);

    // The next page: only the place differs.
    TReformatProp next = cursor;
    next.pagenr = 8;
    next.rectnr = 0;
    next.YOff = 0;
    next.LastLinePage = 7;
    next.LastLineNr = 40;
    next.StartLineNr = 1290;
    PageStartState b;
    b.SetCursor(next, PageStateShared(rest), TWPFormatNumbering(), OneRect(0), sharing);
    EXPECT_TRUE(b.Prop() == next);
    EXPECT_EQ(b.SharedPart(), a.SharedPart());
    EXPECT_EQ(b.SharedNumbering(), a.SharedNumbering());
    EXPECT_EQ(b.SharedRects(), a.SharedRects());

    // A setting of the cursor, a counter of the run, the rectangles: each
    // makes a part of its own, and the state gives back its own values.
    struct Case {
        const char* what;
        bool cursorChanged, restChanged, rectsChanged;
    };
    const Case cases[] = {{"a setting of the cursor", true, false, false},
                          {"a value of the run", false, true, false},
                          {"the free rectangles", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page before, with the first settings.
        PageStartState before;
        before.SetCursor(next, PageStateShared(rest), TWPFormatNumbering(), OneRect(0), sharing);
        TReformatProp p = next;
        if (c.cursorChanged) p.area_w = 280;
        PageStateShared r = rest;
        if (c.restChanged) r.KeepNRect = 1;
        PageStartState s;
        s.SetCursor(p, PageStateShared(r), TWPFormatNumbering(), OneRect(c.rectsChanged ? 3 : 0),
                    sharing);
        EXPECT_TRUE(s.Prop() == p);
        EXPECT_EQ(s.Rest().KeepNRect, r.KeepNRect);
        EXPECT_EQ(s.Rects(), OneRect(c.rectsChanged ? 3 : 0));
        EXPECT_EQ(s.SharedPart() != before.SharedPart(), c.cursorChanged || c.restChanged);
        EXPECT_EQ(s.SharedRects() != before.SharedRects(), c.rectsChanged);
    }

    // A state not taken gives the defaults.
    const PageStartState none;
    EXPECT_TRUE(none.Prop() == TReformatProp());
    EXPECT_TRUE(none.Rest() == PageStateShared());
    EXPECT_TRUE(none.Numbering() == TWPFormatNumbering());
    EXPECT_TRUE(none.Rects().empty());
}

} // namespace
} // namespace verbora
