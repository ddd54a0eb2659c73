/*
 * Tests the way from the text cursor to the screen and back: a paragraph and position turn into
 * scroll offsets and caret pixels, and window points turn into positions again. All but one of the
 * tests share a fixture with one long document; the remaining one builds its own editor to look at
 * the caret's pixels. ShowCursor() posts a request that needs Pump() before the view moves, while
 * ScrollLinePos() changes the offset before it returns. The memo's offsets are the reference that
 * the scroll bars are compared with. Header moves, hot style events, the inverted caret mark and
 * extreme sizes are checked through the same editor.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/caret.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <climits>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// A shown editor whose document runs over several pages: 120 short
// paragraphs on pages of 2 inches with margins of half an inch (30 lines a
// page with the fixed-metric device), at 300 % in a window of 400 x 300: a
// character is 5 window pixels wide, so every position has its own pixels.
class RtfEditCursorTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can index pars up to 119
    // and use cur without checks of their own.
    void SetUp() override {
        edit = ShownEditor::Make();
        QStringList texts;
        for (int i = 0; i < 120; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        edit->SetZooming(300);
        // Runs the pending work of the zoom first, so that the page count and desktop height
        // checked below belong to 300 %.
        Pump();
        for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            pars.push_back(p);
        ASSERT_EQ(pars.size(), 120u);
        // 120 lines at 30 a page make 4 pages; fewer would mean that the layout is not the one the
        // tests count on.
        ASSERT_GE(edit->Memo()->PaintPageCount(), 4);
        // With more than three window heights of desktop, paragraphs such as 0 and 100 cannot be
        // in view together, which the scroll tests need.
        ASSERT_GT(edit->Memo()->DeskHeight(), 3 * edit->viewport()->height());
        cur = edit->TextCursor();
        ASSERT_NE(cur, nullptr);
        cur->MoveTo(pars[0], 0);
    }
    void TearDown() override { edit.reset(); }

    // The desktop y of the top of a position's line.
    int32_t LineTop(TParagraph* par, int32_t pos) {
        // Only y is handed back; k and x are there because the call fills them too.
        int32_t k = -1, x = 0, y = 0;
        // EXPECT, not ASSERT, because ASSERT needs a function that returns void. After a failure
        // the caller still gets a y and goes on.
        EXPECT_TRUE(edit->Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y, {}));
        return y;
    }
    // Whether the base line of a position lies inside the window.
    bool Visible(TParagraph* par, int32_t pos) {
        int32_t x = 0, y = 0;
        if (!edit->GetParXYBaselineScreen(par, pos, x, y)) return false;
        // Only the single base line point counts: a line whose upper part is cut off by the
        // window's top edge still passes. The ranges are half open, so in a window 300 high y =
        // 299 is inside and y = 300 is not.
        return y >= 0 && y < edit->viewport()->height() && x >= 0 && x < edit->viewport()->width();
    }
    void ExpectScrollBarsFollow() {
        EXPECT_EQ(edit->verticalScrollBar()->value(), edit->Memo()->TopOffset());
        EXPECT_EQ(edit->horizontalScrollBar()->value(), edit->Memo()->LeftOffset());
    }

    // The order matters: members are destroyed in reverse, so the editor goes before the device
    // its text was formatted with, and before layout and unit.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    // Plain pointers into the editor's document, in document order, so pars[i] holds the text
    // "Zeile i". They must not be used once edit has been reset.
    std::vector<TParagraph*> pars;
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(RtfEditCursorTest, ShowCursorScrollsOnlyWhenTheCursorIsOutOfView) {
    // From the top to a paragraph far below, back to the start, and once
    // more where it already is.
    struct Step {
        int par;
        bool scrolls;
    } steps[] = {{100, true}, {100, false}, {101, false}, {0, true}, {1, false}};
    // The steps build on each other: each starts from the offset the last one left. Paragraph 101
    // needs no scroll because showing 100 has already brought its neighbour into view, and 1 is in
    // view after 0 in the same way.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.par);
        cur->MoveTo(pars[size_t(s.par)], 2);
        const int32_t before = edit->Memo()->TopOffset();
        edit->ShowCursor();
        // Only a request: nothing moves before the event loop runs it.
        EXPECT_EQ(edit->Memo()->TopOffset(), before);
        EXPECT_TRUE(edit->PendingUpdate(WPUPD_Cursor));
        Pump();
        // Compares two truth values, so a scroll that should not happen fails just like one that
        // is missing.
        EXPECT_EQ(edit->Memo()->TopOffset() != before, s.scrolls);
        EXPECT_TRUE(Visible(pars[size_t(s.par)], 2));
        ExpectScrollBarsFollow();
    }
}

TEST_F(RtfEditCursorTest, ScrollLinePosMovesTheViewOnlyWhenAsked) {
    struct Case {
        const char* what;
        int startPar; // the top line of the window before
        int par;
        bool limit;
        bool changed;
        // False only means that this is not checked; a limited scroll may leave the line anywhere
        // in the window.
        bool lineOnTop; // the position's line is the window's top line after
    } cases[] = {
        {"unlimited: the line goes to the top", 0, 60, false, true, true},
        {"unlimited, already on top", 60, 60, false, false, true},
        {"limited, visible", 60, 62, true, false, false},
        {"limited, below the window", 0, 80, true, true, false},
        {"limited, above the window", 80, 10, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the starting view anew, so the cases do not depend on their order. In "limited,
        // visible" paragraph 60 is the top line and 62 stands two lines below it, so nothing has
        // to move.
        edit->Memo()->SetTopOffset(LineTop(pars[size_t(c.startPar)], 0));
        const int32_t before = edit->Memo()->TopOffset();
        // The return value tells whether the view moved, not whether the line is visible: a line
        // already in place gives false.
        EXPECT_EQ(edit->ScrollLinePos(pars[size_t(c.par)], 0, c.limit), c.changed);
        EXPECT_EQ(edit->Memo()->TopOffset() != before, c.changed);
        if (c.lineOnTop) {
            EXPECT_EQ(edit->Memo()->TopOffset(), LineTop(pars[size_t(c.par)], 0));
        }
        EXPECT_TRUE(Visible(pars[size_t(c.par)], 0));
        ExpectScrollBarsFollow();
    }
}

TEST_F(RtfEditCursorTest, WindowPointsMapToPositionsAndBack) {
    for (int i : {0, 45, 100, 119}) {
        SCOPED_TRACE(i);
        TParagraph* par = pars[size_t(i)];
        // Limited, so paragraph 0 stays where it is and the others are brought in only if needed.
        // Without this the base line point could lie outside the window.
        edit->ScrollLinePos(par, 0, true);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(edit->GetParXYBaselineScreen(par, 3, x, y));
        const TWPCustomRtfEdit::WindowHit h = edit->HitAtWindowXY(x, y);
        EXPECT_TRUE(h.Found);
        EXPECT_EQ(h.Par, par);
        EXPECT_EQ(h.PosInPar, 3);
        EXPECT_EQ(h.RTFData, edit->Memo()->Body());
        EXPECT_EQ(h.MarginArea, wpInsidePaintPage);
        EXPECT_EQ(h.PaintPageNr, edit->GetPageWithPar(par, 3));
        // Clicking there puts the cursor there.
        cur->MoveTo(pars[5], 0);
        // The cursor was put on paragraph 5 just before, which is none of the tested ones, so a
        // click without effect cannot pass.
        edit->SetPositionXY(x, y);
        EXPECT_EQ(cur->active_paragraph, par);
        EXPECT_EQ(cur->active_posinpar, 3);
        // The caret stands on that line.
        int32_t cx = 0, cy = 0, cw = 0, ch = 0;
        ASSERT_TRUE(edit->GetCursorXYWH(cx, cy, cw, ch));
        // One pixel of play for rounding across; vertically the base line has to fall between the
        // caret's top and bottom.
        EXPECT_NEAR(cx, x, 1);
        EXPECT_LE(cy, y);
        EXPECT_GE(cy + ch, y);
    }
    // Nothing beside the pages: no page, no position, the cursor stays.
    const TWPCustomRtfEdit::WindowHit none = edit->HitAtWindowXY(-500, 20);
    EXPECT_EQ(none.PaintPageNr, -1);
    EXPECT_FALSE(none.Found);
    EXPECT_EQ(none.Par, nullptr);
    cur->MoveTo(pars[7], 1);
    edit->SetPositionXY(-500, 20);
    EXPECT_EQ(cur->active_paragraph, pars[7]);
    EXPECT_EQ(cur->active_posinpar, 1);
}

TEST_F(RtfEditCursorTest, MovePositionLeavesAForbiddenHeaderForTheBody) {
    TWPRTFDataBlock* header = edit->GetRTData()->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    TParagraph* hpar = header->FirstPar();
    hpar->SetText(QStringLiteral("Kopfzeile"));
    TWPRTFDataBlock* body = edit->Memo()->Body();
    struct Case {
        const char* what;
        bool inHeader;
        bool forbidden;
        bool moved;
        TWPRTFDataBlock* block;
        int32_t pos;
    } cases[] = {
        {"in the body", false, true, true, body, 3},
        {"in a header that may be entered", true, false, true, header, 3},
        {"in a header that may not be entered", true, true, false, body, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPEditOptionsEx2 ex2 = edit->Memo()->EditOptionsEx2();
        if (c.forbidden)
            ex2.insert(wpDontEnterHeaderOnClick);
        else
            ex2.erase(wpDontEnterHeaderOnClick);
        // The set was read as a copy, so the change takes effect only by writing it back. Both
        // branches set the option explicitly because the value of the previous case is still
        // there.
        edit->Memo()->SetEditOptionsEx2(ex2);
        if (c.inHeader) {
            cur->SetRTFData(header);
            cur->MoveTo(hpar, 2);
        } else {
            cur->SetRTFData(body);
            cur->MoveTo(pars[0], 2);
        }
        // Each case starts at position 2, so a move that is carried out ends at 3. The refused one
        // ends at position 0 of the first body paragraph, not at 1: the cursor changes block and
        // the key is used up by that.
        EXPECT_EQ(edit->MovePosition(wpmCRight, false), c.moved);
        EXPECT_EQ(cur->RTFData(), c.block);
        EXPECT_EQ(cur->active_posinpar, c.pos);
        if (!c.moved) {
            EXPECT_EQ(cur->active_paragraph, pars[0]);
        }
    }
    // With DoSelection the move marks what it passed.
    cur->SetRTFData(body);
    cur->MoveTo(pars[0], 0);
    ASSERT_TRUE(edit->MovePosition(wpmWRight, true));
    EXPECT_TRUE(cur->IsSelected());
    // The move started at position 0, so the length of the selection equals the position reached.
    EXPECT_EQ(cur->SelLength(), cur->active_posinpar);
}

TEST_F(RtfEditCursorTest, HotStyleEventsNameTheEditorOnceEach) {
    std::vector<std::pair<TParagraph*, int32_t>> activated, deactivated;
    std::vector<TWPCustomRtfEdit*> senders;
    // Both handlers write to local vectors by reference, so they may fire only while this function
    // is running.
    edit->OnActivatingHotStyle = [&](TWPCustomRtfEdit* sender, TParagraph* par, int32_t pos) {
        senders.push_back(sender);
        activated.emplace_back(par, pos);
    };
    edit->OnDeactivateHotStyle = [&](TWPCustomRtfEdit* sender, TParagraph* par, int32_t pos) {
        senders.push_back(sender);
        deactivated.emplace_back(par, pos);
    };
    ASSERT_TRUE(edit->SetHOTStyle(pars[3], pars[4], 1, 2, 1));
    EXPECT_TRUE(edit->SetHOTStyle(pars[3], pars[4], 1, 2, 1)); // unchanged: no second event
    EXPECT_TRUE(edit->SetHOTStyle(nullptr, nullptr, 0, 0, 0));
    EXPECT_FALSE(edit->SetHOTStyle(nullptr, nullptr, 0, 0, 0)); // nothing left to clear
    ASSERT_EQ(activated.size(), 1u);
    // Both events carry the first paragraph of the range with 1, not pars[4] with 2.
    EXPECT_EQ(activated[0], std::make_pair(pars[3], 1));
    ASSERT_EQ(deactivated.size(), 1u);
    EXPECT_EQ(deactivated[0], std::make_pair(pars[3], 1));
    // Two senders in all: one activation and one deactivation. The repeated set and the second
    // clear add nothing.
    EXPECT_EQ(senders, (std::vector<TWPCustomRtfEdit*>{edit.get(), edit.get()}));
}

TEST(RtfEditCaretTest, TheCaretStandsAtTheCursorAndNowhereElse) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    auto edit = ShownEditor::Make();
    edit->resize(520, 420);
    QStringList pars;
    for (int i = 1; i <= 6; ++i)
        pars << QStringLiteral("Absatz %1: Die Klasse 7b schreibt am Montag eine Arbeit.").arg(i);
    testing::FillAndFormat(*edit, pars, 8391, 11906);
    // The window is shown before its cursor was ever placed.
    if (!testing::GiveFocus(edit.get())) GTEST_SKIP() << "the platform gives no focus";
    Pump();
    TWPRTFDataCursor* cur = edit->TextCursor();
    ASSERT_NE(cur->active_paragraph, nullptr);
    EXPECT_EQ(cur->RTFData(), edit->Memo()->Body());
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(edit->GetCursorXYWH(x, y, w, h));
    ASSERT_TRUE(edit->Caret()->active());
    EXPECT_EQ(edit->Caret()->X(), x);
    EXPECT_EQ(edit->Caret()->Y(), y);
    const QImage shown = edit->GrabViewport();
    shown.save(QDir::tempPath() + QStringLiteral("/cursor_caret_view.png"));
    auto dark = [&](int px, int py) { return shown.pixelColor(px, py).lightness() < 40; };
    // The caret is drawn where the cursor is ...
    const TWPCaret& caret = *edit->Caret();
    // Samples the middle of the caret, where its edges have no influence on the colour.
    EXPECT_TRUE(dark(caret.X() + caret.Width() / 2, caret.Y() + caret.Height() / 2));
    // ... and the window's corner shows the desktop, not a caret.
    int cornerDark = 0;
    // Looks at 3 x 16 pixels from the origin, where a caret would show up if it were drawn without
    // a position.
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 3; ++px)
            cornerDark += dark(px, py);
    EXPECT_EQ(cornerDark, 0);
    // Shown far below: the view scrolls and the caret follows the cursor.
    TParagraph* last = edit->Memo()->Body()->LastPar();
    cur->MoveTo(last, 3);
    edit->SetZooming(300);
    // The first Pump() settles the new zoom, the second one below runs the scroll request that
    // ShowCursor() leaves.
    Pump();
    edit->ShowCursor();
    Pump();
    ASSERT_GT(edit->Memo()->TopOffset(), 0);
    ASSERT_TRUE(edit->GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(caret.X(), x);
    EXPECT_EQ(caret.Y(), y);
    const QImage scrolled = edit->GrabViewport();
    scrolled.save(QDir::tempPath() + QStringLiteral("/cursor_caret_scrolled.png"));
    EXPECT_LT(scrolled.pixelColor(x + caret.Width() / 2, y + caret.Height() / 2).lightness(), 40);
    // A cursor that stands in no text has no caret at all.
    cur->SetRTFData(nullptr);
    cur->active_paragraph = nullptr;
    edit->Caret()->UpdatePos();
    EXPECT_FALSE(edit->Caret()->active());
    // Activating by hand must not bring it back either: without a paragraph the caret stays off.
    edit->Caret()->SetActive(true);
    EXPECT_FALSE(edit->Caret()->active());
}

TEST_F(RtfEditCursorTest, TheInvertedCaretMarkSurvivesEveryPaint) {
    // The view without a mark, used both as the base for counting inverted pixels and as the
    // picture that must come back at the end.
    const QImage plain = edit->GrabViewport();
    const QRect mark(60, 40, 3, 21);
    struct Case {
        TWPPaintCursorMode mode;
        int inverted; // pixels of the rectangle's left column inverted
    } cases[] = {{wpInvertedRect, 21}, {wpInvertedLine, 21}, {wpDottedLine, 7}};
    // An unchanged pixel can never count as inverted: a channel would have to equal 255 minus
    // itself, and 255 is odd.
    auto inverted = [](QColor a, QColor b) {
        return a.red() == 255 - b.red() && a.green() == 255 - b.green() &&
               a.blue() == 255 - b.blue();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TWPRTFEnginePaint* memo = edit->Memo();
        // The mark is set straight in the memo's fields, so the test does not depend on a real
        // caret having been there.
        memo->FHasLastCaret = true;
        memo->FLastCaretRect =
            c.mode == wpInvertedRect ? mark : QRect(mark.topLeft(), QSize(1, 21));
        memo->FHasLastCaretMode = c.mode;
        // Twice: a second paint must not take the mark back.
        for (int paint = 0; paint < 2; ++paint) {
            const QImage shown = edit->GrabViewport();
            int n = 0;
            // QRect::bottom() is top + height - 1, here 40 + 21 - 1 = 60, so the loop with <=
            // covers exactly 21 rows. The dotted line inverts 7 of them, a third.
            for (int y = mark.top(); y <= mark.bottom(); ++y)
                n += inverted(shown.pixelColor(mark.left(), y), plain.pixelColor(mark.left(), y));
            EXPECT_EQ(n, c.inverted) << paint;
            EXPECT_TRUE(memo->FHasLastCaret);
        }
        // Forgotten, it is gone with the next paint.
        memo->FHasLastCaret = false;
        EXPECT_EQ(edit->GrabViewport(), plain);
    }
}

TEST_F(RtfEditCursorTest, HostileWindowsZoomsAndPoints) {
    struct Case {
        const char* what;
        int width, height;
        int32_t zoom;
    } cases[] = {
        {"no window", 0, 0, 100},
        {"a very wide window", 20000, 300, 100},
        {"a very tall window", 300, 20000, 100},
        {"zoom 10 %", 400, 300, 10},
        {"zoom 1000 %", 400, 300, 1000},
    };
    // Some points are far off in one direction only, so each coordinate has to be checked by
    // itself. The halved limits leave room for adding an offset in 32 bits, but multiplying them
    // by 3 would already overflow.
    const int32_t far[][2] = {{-1000000, -1000000},
                              {1000000, 10},
                              {10, 100000000},
                              {INT32_MAX / 2, INT32_MAX / 2},
                              {INT32_MIN / 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->resize(c.width, c.height);
        edit->SetZooming(c.zoom);
        Pump();
        // Both 10 % and 1000 % have to be kept as given, not pulled to a nearer value; otherwise
        // the case would test another zoom.
        ASSERT_EQ(edit->Memo()->Zooming(), c.zoom);
        // Points far outside every page find nothing and move nothing.
        cur->MoveTo(pars[50], 1);
        for (const auto& p : far) {
            const TWPCustomRtfEdit::WindowHit h = edit->HitAtWindowXY(p[0], p[1]);
            EXPECT_FALSE(h.Found) << p[0] << "," << p[1];
            EXPECT_EQ(h.Par, nullptr);
            TParagraph* par = nullptr;
            int32_t pos = 0;
            EXPECT_FALSE(edit->GetParAtXY(p[0], p[1], par, pos, false, false));
            edit->SetPositionXY(p[0], p[1]);
            EXPECT_EQ(cur->active_paragraph, pars[50]);
            EXPECT_EQ(cur->active_posinpar, 1);
        }
        // The cursor can still be shown, moved and measured.
        edit->ShowCursor();
        Pump();
        // Has to work even in the window of size 0 x 0: moving by a line must not depend on
        // visible room.
        EXPECT_TRUE(edit->MovePosition(wpmCDown, false));
        int32_t x = 0, y = 0, w = 0, h = 0;
        EXPECT_TRUE(edit->GetCursorXYWH(x, y, w, h));
        // At 10 % the caret's size must not be rounded down to nothing.
        EXPECT_GE(w, 1);
        EXPECT_GE(h, 1);
        // Where the window has room the position is inside it now.
        if (c.height >= 300 && c.width >= 300) {
            // Left out only for the 0 x 0 window. No Pump() comes between the move and this check,
            // so the new line has to be in view already.
            EXPECT_TRUE(Visible(cur->active_paragraph, cur->active_posinpar));
        }
        ExpectScrollBarsFollow();
    }
}

} // namespace
} // namespace verbora
