// Window points of the editor: what lies under a point, the cursor moved
// to one, touch gestures and the dynamic objects a finger can hold. The
// pages are laid out on the fixed-metric device: 600 dpi, characters 10
// pixels wide and 20 high, pages of 2 inches with half-inch margins, so at
// 100 % a page is 192 window pixels square with margins of 48.
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Keeps the scroll steps it is asked for instead of running them.
class ScrollCodeEdit : public TWPCustomRtfEdit {
public:
    // Kept in the order they were asked for. Nothing empties the list by itself, so a table test
    // clears it before each row.
    std::vector<int32_t> scrollCodes;
    void StartUpdate(int32_t code, int32_t param) override {
        // The scroll codes are taken as one unbroken range from WPUPD_ScrollUp to
        // WPUPD_ScrollRight. A code kept here never reaches the base class, so the step itself
        // moves nothing while a row is being checked. Every other update must still pass on, or
        // the editor under test would neither lay out nor repaint.
        if (code >= WPUPD_ScrollUp && code <= WPUPD_ScrollRight) {
            scrollCodes.push_back(code);
            return;
        }
        TWPCustomRtfEdit::StartUpdate(code, param);
    }
};

// Holds one shown editor with laid out text, together with pointers into it. The raw pointers are
// set anew by each Make, so none of them may be carried from one call to the next.
class ViewPointsTest : public ::testing::Test {
protected:
    // Writes the paragraphs "Wort0 zwei drei", "Wort1 zwei drei" and so on, then zooms and pumps
    // so that pending updates run before page 0 is read. In the first paragraph "zwei" starts at
    // position 6. Tests that scroll ask for 300 paragraphs, so that the desktop is long enough to
    // keep the offsets they set.
    void Make(int paragraphs = 3, int32_t zoom = 100) {
        edit = ShownEditor::Make<ScrollCodeEdit>();
        QStringList texts;
        for (int i = 0; i < paragraphs; ++i)
            texts << QStringLiteral("Wort%1 zwei drei").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        edit->SetZooming(zoom);
        Pump();
        memo = edit->Memo();
        cur = edit->TextCursor();
        // Without a painted page the pointers below would mean nothing. page0 and vpage0 show page
        // 0 as it stands after the pump above; a later change of zoom does not refresh them.
        ASSERT_GT(memo->PaintPageCount(), 0);
        memo->GetPaintPage(0, page0, vpage0);
        ASSERT_NE(vpage0, nullptr);
    }
    // A marker from AddMarker calls back into memo when it is freed, so the pages are emptied
    // while the engine still lives. If Make never ran, edit is null and memo is not touched. Only
    // the last editor is covered: a test that calls Make for each row must not leave markers on
    // the earlier ones.
    void TearDown() override {
        // The markers go before their engine.
        for (int32_t i = 0; edit && i < memo->PaintPageCount(); ++i) {
            TWPRTFEnginePaintPages rec;
            TWPVirtPage* page = nullptr;
            if (memo->GetPaintPage(i, rec, page) && page)
                page->FreeDynamicObject(nullptr, false, true);
        }
    }
    // The window point of a point of page 0 in page pixels (at the zoom).
    QPoint WindowOf(int32_t px, int32_t py) const {
        // The page has 600 pixels to the inch and the window 96, so at 100 % page pixel 375 gives
        // 375 x 96 / 600 = 60. The fraction is cut off: 355 gives 56.8 and so 56, which stands for
        // page pixel 350. Tests that expect a character position depend on this. Zoom and offsets
        // are read at each call, page0 is the copy taken in Make.
        const long double z = memo->CurrentZooming();
        return QPoint(page0.Left + int32_t(px * 96 * z / 600) - memo->LeftOffset(),
                      page0.Top + int32_t(py * 96 * z / 600) - memo->TopOffset());
    }
    // A used drag marker of this engine over page pixels (300..400).
    TWPDynamicObject* AddMarker(TWPDynmicObjectType type, const void* owner = nullptr,
                                bool used = true) {
        // The notification lets memo forget a marker that it still holds as hovered when the
        // marker is freed. The page becomes the owner, so the pointer returned here is good only
        // until the page frees the marker.
        auto o = std::make_unique<TWPDynamicObject>(
            [m = memo](TWPDynamicObject* s) { m->DoFreeNotifyDynamicObject(s); });
        o->Owner = owner ? owner : memo;
        o->Used = used;
        o->ObjType = type;
        // In page pixels; at 100 % this covers window pixels 48 to 64 from the page's corner.
        o->HotR = {300, 300, 400, 400};
        return vpage0->AddDynamicObject(std::move(o));
    }

    // Members are destroyed from the last to the first, so edit goes before the device it was laid
    // out with and before both units. It has to stay declared below them.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<ScrollCodeEdit> edit;
    TWPRTFEnginePaint* memo = nullptr;
    TWPRTFDataCursor* cur = nullptr;
    TWPRTFEnginePaintPages page0;
    TWPVirtPage* vpage0 = nullptr;
};

// ---------------------------------------------------------------------------
// Points to pages and text
// ---------------------------------------------------------------------------

TEST_F(ViewPointsTest, GetPageXYfromXYGivesTwipsOfThePage) {
    Make();
    // Starting values that the call would not produce here, so that an output it leaves unwritten
    // is noticed.
    int32_t pageNr = 5, xtw = 7, ytw = 7;
    TParagraph* par = cur->active_paragraph;
    // This is window pixel (60, 72) of the page. One window pixel is 1440 / 96 = 15 twips, hence
    // 900 and 1080 below.
    const QPoint inside = WindowOf(375, 450);
    EXPECT_TRUE(edit->GetPageXYfromXY(inside.x(), inside.y(), pageNr, xtw, ytw, par));
    EXPECT_EQ(xtw, 900);
    EXPECT_EQ(ytw, 1080);
    EXPECT_EQ(par, memo->Body()->FirstPar());
    // The page number is left at -1 also for a page.
    EXPECT_EQ(pageNr, -1);
    // The variables still hold the results of the hit above, so these checks also prove that a
    // miss clears the paragraph and the coordinates instead of leaving the old ones.
    EXPECT_FALSE(edit->GetPageXYfromXY(inside.x(), 100000, pageNr, xtw, ytw, par));
    EXPECT_EQ(pageNr, -1);
    EXPECT_EQ(par, nullptr);
    EXPECT_EQ(xtw, 0);
    EXPECT_EQ(ytw, 0);
}

TEST_F(ViewPointsTest, GetLineFromXYFindsTheTextAndRemembersThePage) {
    Make();
    TParagraph* first = memo->Body()->FirstPar();
    // The middle of the sixth character of the first line; X does not
    // matter for the page.
    const QPoint at = WindowOf(300 + 55, 300 + 10);
    // Page pixel 355 becomes window pixel 56, which is page pixel 350 again: 50 pixels into the
    // text, or five characters of 10 pixels. That is the position 5 expected for the first row.
    struct Case {
        const char* what;
        QPoint point;
        bool found;
    } cases[] = {
        {"on the text", at, true},
        {"beside the page", QPoint(5000, at.y()), true},
        {"below every page", QPoint(at.x(), 100000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A miss has to replace both values, by null and by 0. In the row beside the page only the
        // paragraph and the page are compared, not the position.
        TParagraph* par = first;
        int32_t pos = 99;
        EXPECT_EQ(edit->GetLineFromXY(c.point.x(), c.point.y(), par, pos), c.found);
        EXPECT_EQ(edit->GetLineFromXYPaintPage(), c.found ? 0 : -1);
        if (!c.found) {
            EXPECT_EQ(par, nullptr);
            EXPECT_EQ(pos, 0);
            continue;
        }
        EXPECT_EQ(par, first);
        if (c.point == at) {
            EXPECT_EQ(pos, 5);
        }
        // The long form tells the block and the page as well.
        int32_t rtfPageNr = -5;
        TWPVirtPage* rtfPage = nullptr;
        TWPRTFDataBlock* block = nullptr;
        TWPFrameBorder border;
        // Just an address that is not null and is never followed; finding null afterwards proves
        // that the call wrote the variable. The border sizer below starts at wpSizerTop for the
        // same reason.
        TWPTextObj* obj = reinterpret_cast<TWPTextObj*>(&pos);
        TWPPaintSizerRects sizer = wpSizerTop;
        EXPECT_TRUE(edit->GetLineFromXY(c.point.x(), c.point.y(), par, pos, rtfPageNr, rtfPage,
                                        block, border, obj, sizer));
        EXPECT_EQ(rtfPageNr, 0);
        EXPECT_EQ(rtfPage, vpage0);
        EXPECT_EQ(block, memo->Body());
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(sizer, wpSizerNone);
    }
}

TEST_F(ViewPointsTest, ScreenToRTFPageAndObjects) {
    Make();
    const QPoint at = WindowOf(600, 330);
    int32_t x = 0, y = 0, nr = -7;
    EXPECT_TRUE(edit->ScreenToRTFPage(at.x(), at.y(), x, y, nr, false));
    EXPECT_EQ(nr, 0);
    // One window pixel is 6.25 page pixels. WindowOf cuts 52.8 down to 52, which turns back into
    // 325 instead of 330, so a tolerance of 7 allows for the fraction lost.
    EXPECT_NEAR(x, 600, 7);
    EXPECT_NEAR(y, 330, 7);
    EXPECT_FALSE(edit->ScreenToRTFPage(at.x(), -100000, x, y, nr, true));
    // Plain text holds no object.
    TWPTextObj* obj = reinterpret_cast<TWPTextObj*>(&x);
    EXPECT_FALSE(edit->GetObjectFromXY(at.x(), at.y(), obj));
    EXPECT_EQ(obj, nullptr);
}

TEST_F(ViewPointsTest, CalcMousePageAtXYTellsThePageAndItsMarginArea) {
    Make();
    // The text area runs from 300 to 900 page pixels both ways, so 100 lies in the top or left
    // margin, 1100 in the right and 1150 in the bottom one. Three lines of 20 pixels start at 300:
    // 330 is on the text and 800 far below it. The area in the last row is not compared, because
    // no page is found there.
    struct Case {
        const char* what;
        QPoint pagePx; // page pixels at 600 dpi
        int32_t page;
        TWPMouseMarginArea area;
    } cases[] = {
        {"top margin", {375, 100}, 0, wpTopMargin},
        {"left margin", {100, 450}, 0, wpLeftMargin},
        {"right margin", {1100, 450}, 0, wpRightMargin},
        {"on the text", {375, 330}, 0, wpInsidePaintPage},
        {"below the last line", {375, 800}, 0, wpAfterTextBody},
        {"bottom margin", {375, 1150}, 0, wpBottomMargin},
        {"below every page", {375, 100000}, -1, wpInsidePaintPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint w = WindowOf(c.pagePx.x(), c.pagePx.y());
        EXPECT_EQ(edit->CalcMousePageAtXY(w.x(), w.y(), true), c.page);
        EXPECT_EQ(edit->MousePage(), c.page);
        if (c.page < 0) continue;
        EXPECT_EQ(edit->MouseMarginArea(), c.area);
        // Twips of the page (one window pixel is 15 twips).
        EXPECT_NEAR(edit->MouseX(), c.pagePx.x() * 1440 / 600, 15);
        EXPECT_NEAR(edit->MouseY(), c.pagePx.y() * 1440 / 600, 15);
    }
}

TEST_F(ViewPointsTest, CPMoveToMovesTheCursorToTheTextAtAPoint) {
    Make();
    TParagraph* first = memo->Body()->FirstPar();
    const QPoint at = WindowOf(300 + 75, 300 + 10);
    // A character goes in first, so that the empty history read below can only come from the move.
    edit->AddHistoryChar(u'x');
    EXPECT_TRUE(edit->CPMoveTo(at.x(), at.y(), false));
    EXPECT_EQ(cur->active_paragraph, first);
    EXPECT_EQ(cur->active_posinpar, 7);
    // Key code 0 went into the history: reading stops there.
    EXPECT_EQ(edit->GetHistoryChars(5), QString());
    // Put somewhere other than 7, so that a refused move which still shifted the cursor would be
    // seen.
    cur->MoveTo(first, 1, false, false);
    EXPECT_FALSE(edit->CPMoveTo(at.x(), 100000, false));
    EXPECT_EQ(cur->active_posinpar, 1);
}

TEST_F(ViewPointsTest, IgnoreMouseForgetsTheObjectUnderIt) {
    Make();
    // A real object: the cursor watches the object it holds.
    TWPTextObj something;
    // Set directly instead of through a mouse move, since only the forgetting is tested here.
    cur->_FTextObjectUnderMouse = &something;
    edit->IgnoreMouse();
    EXPECT_TRUE(edit->IgnoringMouse());
    EXPECT_TRUE(edit->IgnoreMouseMove());
    EXPECT_EQ(cur->_FTextObjectUnderMouse, nullptr);
}

TEST_F(ViewPointsTest, ASectionMarkerOpensItsPageSetup) {
    Make();
    TWPRTFSectionProps* section = edit->GetRTData()->AddSectionProps();
    TWPPageHoverRects marker;
    marker.fdestmode = wpSectionLink;
    // The marker knows its section only by this id; the click has to find the section again from
    // it.
    marker.FTag = section->SectionID();
    std::vector<TWPRTFSectionProps*> seen;
    // CurrentSection is read inside the handler because it holds the clicked section only while
    // the dialog is being asked for; once the click returns it is null. The vector also counts the
    // calls, so a click that must not open anything leaves its size alone.
    edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog d, bool& handled) {
        EXPECT_EQ(d, wpdiaSectionPageSetup);
        seen.push_back(edit->CurrentSection());
        handled = true;
    };
    // Only with the option.
    EXPECT_FALSE(edit->ClickPageHoverRect(&marker));
    EXPECT_TRUE(seen.empty());
    edit->SetEditOptionsEx({wpTriggerOpenDialogForSectionProps});
    EXPECT_TRUE(edit->ClickPageHoverRect(&marker));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], section);
    EXPECT_EQ(edit->CurrentSection(), nullptr);
    // A link of another kind, or no rectangle.
    marker.fdestmode = wpUserLink;
    EXPECT_FALSE(edit->ClickPageHoverRect(&marker));
    EXPECT_FALSE(edit->ClickPageHoverRect(nullptr));
    EXPECT_EQ(seen.size(), 1u);
}

// ---------------------------------------------------------------------------
// Dynamic objects
// ---------------------------------------------------------------------------

TEST_F(ViewPointsTest, DynamicObjectsAreHitWithinTheirRectangleOrATouchTolerance) {
    Make();
    int other = 0;
    // Page pixel 250 is window pixel 40, 8 outside the marker's edge at 48: a finger still gets
    // it, the mouse does not. Page pixel 800 is window pixel 128, 64 past the edge at 64 and so
    // beyond the tolerance of 60. The address of other serves only as an owner that is not this
    // engine.
    struct Case {
        const char* what;
        QPoint pagePx;
        bool touch;
        const void* owner;
        bool used;
        bool hit;
    } cases[] = {
        {"inside", {350, 350}, false, nullptr, true, true},
        {"outside, mouse", {250, 350}, false, nullptr, true, false},
        // The touch tolerance is 60 screen pixels: 375 page pixels.
        {"outside, finger", {250, 350}, true, nullptr, true, true},
        {"far outside, finger", {350, 800}, true, nullptr, true, false},
        {"another engine's", {350, 350}, false, &other, true, false},
        {"not placed in this paint", {350, 350}, false, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPDynamicObject* o = AddMarker(wpObjCPPos, c.owner, c.used);
        // Marked valid by hand, so that the repaint asked for by a new hover object can be told
        // from a buffer that was stale before.
        memo->_DBufferIsValid = true;
        const QPoint w = WindowOf(c.pagePx.x(), c.pagePx.y());
        EXPECT_EQ(edit->DynamicObjectAtXY(w.x(), w.y(), c.touch, 0), c.hit ? o : nullptr);
        EXPECT_EQ(memo->_HoverDynamicObject, c.hit ? o : nullptr);
        // A new hover object repaints.
        EXPECT_EQ(memo->_DBufferIsValid, !c.hit);
        // Freeing the marker runs its notification. The hover pointer must be null after it, or
        // the next row would start with one to a freed object.
        vpage0->FreeDynamicObject(nullptr, false, true);
        EXPECT_EQ(memo->_HoverDynamicObject, nullptr);
    }
}

TEST_F(ViewPointsTest, DynamicObjectsAtTwiceTheZoomAreTwiceAsLarge) {
    Make(3, 200);
    TWPDynamicObject* o = AddMarker(wpObjCPPos);
    // Page pixel 350 is window pixel 112 at 200 %, inside the marker, which now covers 96 to 128.
    // The point 56 pixels from the corner, tried next, would have hit it at 100 %.
    EXPECT_EQ(edit->DynamicObjectAtXY(WindowOf(350, 350).x(), WindowOf(350, 350).y(), false, 0), o);
    // Where the marker lies at 100 %, it is not at 200 %.
    const QPoint at100(page0.Left + 56 - memo->LeftOffset(), page0.Top + 56 - memo->TopOffset());
    EXPECT_EQ(edit->DynamicObjectAtXY(at100.x(), at100.y(), false, 0), nullptr);
}

TEST_F(ViewPointsTest, DynamicObjectActionsMoveTheCursorAndTheSelection) {
    Make();
    TParagraph* first = memo->Body()->FirstPar();
    // Each row starts from the selection 2 to 6. Moving the start to 1 keeps the end at 6, so the
    // length becomes 5; moving the end to 10 keeps the start at 2, so the length becomes 8. The
    // cursor marker drops the selection and goes to 9. The other two kinds are refused and change
    // nothing.
    struct Case {
        TWPDynmicObjectType type;
        int32_t pos;
        bool result;
        int32_t selStart, selLength, cursor;
    } cases[] = {
        {wpObjCPPos, 9, true, 9, 0, 9},     {wpObjSelStart, 1, true, 1, 5, 6},
        {wpObjSelEnd, 10, true, 2, 8, 10},  {wpObjSort, 10, false, 2, 4, 6},
        {wpObjDefault, 10, false, 2, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        cur->HideSelection();
        cur->SetSelPosLen(2, 4);
        TWPDynamicObject* o = AddMarker(c.type);
        memo->_DBufferIsValid = true;
        EXPECT_EQ(edit->DynamicObjectAction(o, first, c.pos), c.result);
        EXPECT_EQ(memo->_DBufferIsValid, !c.result);
        // A length of 0 stands for no selection at all; the start given in such a row is not
        // compared.
        if (c.selLength > 0) {
            EXPECT_EQ(cur->SelStart(), c.selStart);
            EXPECT_EQ(cur->SelLength(), c.selLength);
        } else {
            EXPECT_FALSE(cur->IsSelected());
        }
        EXPECT_EQ(cur->active_posinpar, c.cursor);
        vpage0->FreeDynamicObject(nullptr, false, true);
    }
}

// ---------------------------------------------------------------------------
// Gestures
// ---------------------------------------------------------------------------

TWPGestureEventInfo Gesture(TWPGestureID id, QPoint at, int32_t distance = 0,
                            TWPGestureFlags flags = {}) {
    // Empty flags stand for a step in the middle of a gesture; the first and the last event carry
    // wpgfBegin and wpgfEnd.
    TWPGestureEventInfo g;
    g.GestureID = id;
    g.Location = at;
    g.Distance = distance;
    g.Flags = flags;
    return g;
}

TEST_F(ViewPointsTest, PinchZoomsByHalfTheDistanceChange) {
    // From 100 to 120 is a change of 20, half of it is 10, so the zoom becomes 110. Going on to 60
    // makes the change from the start -40, hence 80. A change of 1 halves to 0. In the row from
    // INT_MIN to INT_MAX the difference is 4294967295, more than 32 bits with sign can hold, and
    // the zoom must still end at its limit instead of wrapping round.
    struct Case {
        const char* what;
        int32_t zoom;
        int32_t startDistance;
        std::vector<int32_t> distances;
        int32_t expected;
    } cases[] = {
        {"apart", 100, 100, {120}, 110},
        {"apart and together", 100, 100, {120, 60}, 80},
        {"a change of 1 is no change", 100, 100, {101}, 100},
        {"no change", 100, 100, {100}, 100},
        {"never below 10 %", 30, 100, {20}, 10},
        {"zero distances", 100, 0, {0, 0}, 100},
        {"negative distances", 100, -50, {-250}, 10},
        {"the largest distance", 100, INT_MIN, {INT_MAX}, WPMaxZooming},
        {"the smallest distance", 500, INT_MAX, {INT_MIN}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        edit->SetZooming(c.zoom);
        bool handled = false;
        // The first event only gives the distance to measure from, so the zoom has to stay as it
        // was.
        edit->DoGesture(Gesture(wpgiZoom, {50, 50}, c.startDistance, {wpgfBegin}), handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(edit->Zooming(), c.zoom);
        for (int32_t d : c.distances)
            edit->DoGesture(Gesture(wpgiZoom, {50, 50}, d), handled);
        EXPECT_EQ(edit->Zooming(), c.expected);
        // The end of the gesture changes nothing.
        edit->DoGesture(Gesture(wpgiZoom, {50, 50}, 5000, {wpgfEnd}), handled);
        EXPECT_EQ(edit->Zooming(), c.expected);
    }
}

TEST_F(ViewPointsTest, PinchScalesTheOffsetsWithTheZoom) {
    Make(300, 100);
    // The distance grows by 100, so the zoom goes from 100 to 150 and the offset has to follow by
    // the same factor: 400 x 1.5 = 600. The check that 400 was accepted guards against a desktop
    // too short for it.
    memo->SetTopOffset(400);
    ASSERT_EQ(memo->TopOffset(), 400);
    bool handled = false;
    edit->DoGesture(Gesture(wpgiZoom, {50, 50}, 100, {wpgfBegin}), handled);
    edit->DoGesture(Gesture(wpgiZoom, {50, 50}, 200), handled);
    EXPECT_EQ(edit->Zooming(), 150);
    EXPECT_EQ(memo->TopOffset(), 600);
}

TEST_F(ViewPointsTest, PanScrollsWhereTheFingerMoves) {
    // The view follows the finger, so its offset moves the other way: 50 pixels to the right lower
    // the left offset by 50. Each direction is judged by itself, which is why the single pixel
    // down in the first row is dropped while the 50 sideways count.
    struct Case {
        const char* what;
        QPoint to;
        TWPEditOptionsEx options;
        int32_t dLeft, dTop;
    } cases[] = {
        {"sideways only", {150, 101}, {}, -50, 0},
        {"down only", {101, 130}, {}, 0, -30},
        {"less than 2 pixels", {101, 99}, {}, 0, 0},
        {"sideways, horizontal scrolling off", {150, 100}, {wpNoHorzScrolling}, 0, 0},
        {"down, vertical scrolling off", {100, 130}, {wpNoVertScrolling}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new editor for each row, so that no offset, option or unfinished gesture reaches the
        // next one.
        Make(300, 300);
        edit->SetEditOptionsEx(c.options);
        memo->SetLeftOffset(100);
        memo->SetTopOffset(200);
        // Without horizontal scrolling the view keeps the left edge.
        const int32_t left = memo->LeftOffset(), top = memo->TopOffset();
        EXPECT_EQ(left, c.options.contains(wpNoHorzScrolling) ? 0 : 100);
        EXPECT_EQ(top, c.options.contains(wpNoVertScrolling) ? 0 : 200);
        bool handled = false;
        edit->DoGesture(Gesture(wpgiPan, {100, 100}, 0, {wpgfBegin}), handled);
        EXPECT_TRUE(handled);
        edit->DoGesture(Gesture(wpgiPan, c.to), handled);
        EXPECT_EQ(memo->LeftOffset(), left + c.dLeft);
        EXPECT_EQ(memo->TopOffset(), top + c.dTop);
    }
}

TEST_F(ViewPointsTest, APanOnADragMarkerDragsItInsteadOfTheView) {
    Make(300, 100);
    memo->SetTopOffset(0);
    // The cursor's marker: painting places it again (a marker it does not
    // place again goes).
    edit->SetViewOptionsEx({wppInteractiveCursor});
    cur->MoveTo(memo->Body()->FirstPar(), 0, false, false);
    TWPDynamicObject* o = AddMarker(wpObjCPPos);
    // Ties the marker to a paragraph that is painted, so that it outlives the repaint caused by
    // the press.
    o->Par = memo->Body()->FirstPar();
    const QPoint on = WindowOf(350, 350);
    bool handled = false;
    edit->DoGesture(Gesture(wpgiPan, on, 0, {wpgfBegin}), handled);
    EXPECT_EQ(memo->_HoverDynamicObjectPressed, o);
    // Moving the finger to the first text line moves the cursor there.
    const QPoint text = WindowOf(300 + 35, 300 + 10);
    // Page pixel 335 becomes window pixel 53, which is page pixel 331 again: 31 pixels into the
    // text and so in the fourth character, position 3.
    edit->DoGesture(Gesture(wpgiPan, text), handled);
    EXPECT_EQ(memo->TopOffset(), 0);
    EXPECT_EQ(cur->active_paragraph, memo->Body()->FirstPar());
    EXPECT_EQ(cur->active_posinpar, 3);
    edit->DoGesture(Gesture(wpgiPan, text, 0, {wpgfEnd}), handled);
    EXPECT_EQ(memo->_HoverDynamicObjectPressed, nullptr);
    EXPECT_EQ(memo->_HoverDynamicObject, nullptr);
}

TEST_F(ViewPointsTest, AMarkerThePaintDroppedIsNotDraggedAnyMore) {
    Make(300, 100);
    memo->SetTopOffset(0);
    // Made as painting makes its markers: without a free notification.
    auto made = std::make_unique<TWPDynamicObject>();
    made->Owner = memo;
    made->Used = true;
    made->ObjType = wpObjCPPos;
    made->HotR = {300, 300, 400, 400};
    // The pointer is kept only as an address to ask about. Once the gesture has begun the marker
    // may be gone, so the test must not read through it.
    TWPDynamicObject* o = vpage0->AddDynamicObject(std::move(made));
    const QPoint on = WindowOf(350, 350);
    bool handled = false;
    edit->DoGesture(Gesture(wpgiPan, on, 0, {wpgfBegin}), handled);
    // The repaint of the press dropped the marker no line placed again.
    EXPECT_FALSE(edit->DynamicObjectOnPage(o, 0));
    // The finger now moves the view (under the address sanitizer: without
    // touching the freed marker).
    edit->DoGesture(Gesture(wpgiPan, on - QPoint(0, 30)), handled);
    // The finger went up by 30 pixels, so the view scrolled down by 30 from 0.
    EXPECT_EQ(memo->_HoverDynamicObjectPressed, nullptr);
    EXPECT_EQ(memo->TopOffset(), 30);
}

TEST_F(ViewPointsTest, ATwoFingerTapSelectsTheWord) {
    Make();
    const QPoint on = WindowOf(300 + 85, 300 + 10); // in "zwei"
    bool handled = false;
    // Page pixel 385 becomes window pixel 61 and so lies 81 pixels into the text, on position 8.
    // The selection starts at 6 because it takes the whole word.
    edit->DoGesture(Gesture(wpgiTwoFingerTap, on), handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(memo->_SelectionBy2FingerTab);
    EXPECT_TRUE(cur->IsSelected());
    EXPECT_EQ(cur->SelStart(), 6);
    // Other gestures are not handled.
    handled = false;
    edit->DoGesture(Gesture(wpgiOther, on), handled);
    EXPECT_FALSE(handled);
}

TEST_F(ViewPointsTest, PanIsOfferedUnlessBothScrollDirectionsAreOff) {
    Make();
    struct Case {
        TWPEditOptionsEx options;
        bool pan;
    } cases[] = {{{}, true},
                 {{wpNoHorzScrolling}, true},
                 {{wpNoVertScrolling}, true},
                 {{wpNoHorzScrolling, wpNoVertScrolling}, false}};
    for (const Case& c : cases) {
        edit->SetEditOptionsEx(c.options);
        // The set starts with pan and zoom in every row, so what is tested is whether the call
        // takes pan out and leaves zoom in.
        TWPInteractiveGestures gestures{igZoom, igPan, igPressAndTap};
        TWPInteractiveGestureOptions options;
        edit->DoGetGestureOptions(gestures, options);
        EXPECT_EQ(gestures.contains(igPan), c.pan);
        EXPECT_TRUE(gestures.contains(igZoom));
    }
}

// ---------------------------------------------------------------------------
// Scrolling by mouse
// ---------------------------------------------------------------------------

TEST_F(ViewPointsTest, AutoScrollStartsBeyondTheEdges) {
    Make(300, 300);
    const int32_t w = edit->viewport()->width(), h = edit->viewport()->height();
    // The speeds expected here fit 1 + distance / 3 in whole numbers: 5 pixels outside give 2, 9
    // give 4, 12 give 5 and 30 give 11. Scrolling to the left also needs a left offset to scroll
    // back from.
    struct Case {
        const char* what;
        int32_t x, y, left;
        TWPEditOptionsEx options;
        bool result;
        int32_t code, speed;
    } cases[] = {
        {"right of the window", w + 5, 50, 0, {}, true, WPUPD_ScrollRight, 2},
        {"far right", w + 30, 50, 0, {}, true, WPUPD_ScrollRight, 11},
        {"below the window", 50, h + 9, 0, {}, true, WPUPD_ScrollDown, 4},
        {"above the window", 50, -12, 0, {}, true, WPUPD_ScrollUp, 5},
        {"inside", 50, 50, 0, {}, false, 0, 0},
        {"left edge without a left offset", 1, 50, 0, {}, false, 0, 0},
        {"left of the window with a left offset", -9, 50, 40, {}, true, WPUPD_ScrollLeft, 4},
        {"switched off", w + 5, 50, 0, {wpNoAutoScroll}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs what the row before has posted, then the scroll state is reset by hand, since all
        // rows share one editor.
        Pump();
        edit->SetEditOptionsEx(c.options);
        memo->SetLeftOffset(c.left);
        ASSERT_EQ(memo->LeftOffset(), c.left);
        edit->SetAutoScrollSpeed(0);
        edit->SetAutoScrollActive(false);
        edit->SetInScrollTrackMode(false);
        edit->scrollCodes.clear();
        EXPECT_EQ(edit->StartAutoScroll(c.x, c.y), c.result);
        EXPECT_EQ(edit->AutoScrollActive(), c.result);
        EXPECT_EQ(edit->InScrollTrackMode(), c.result);
        EXPECT_EQ(edit->scrollCodes,
                  c.result ? std::vector<int32_t>{c.code} : std::vector<int32_t>{});
        if (c.result) {
            EXPECT_EQ(edit->AutoScrollSpeed(), c.speed);
        }
    }
}

TEST_F(ViewPointsTest, MiddleButtonScrollingRestsNearItsStartPoint) {
    Make(300, 300);
    // The distance counts from y 100. At 9 pixels nothing happens, at 10 scrolling starts, and the
    // speeds fit 1 + distance / 10: 11 pixels give 2, 35 give 4 and 40 give 5. The active flag is
    // not reset between rows, so the resting rows stand first.
    struct Case {
        int32_t y;
        bool result;
        int32_t code, speed;
    } cases[] = {
        // Resting on the start point, or within 10 pixels of it, nothing
        // scrolls (before, the view crept upwards).
        {100, false, 0, 0},
        {95, false, 0, 0},
        {91, false, 0, 0},
        {109, false, 0, 0},
        {110, true, WPUPD_ScrollDown, 2},
        {89, true, WPUPD_ScrollUp, 2},
        {60, true, WPUPD_ScrollUp, 5},
        {135, true, WPUPD_ScrollDown, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Pump();
        edit->SetStartMiddleButton(100, 100);
        edit->SetAutoScrollSpeed(0);
        edit->scrollCodes.clear();
        EXPECT_EQ(edit->StartMiddleButtonScroll(c.y), c.result);
        EXPECT_EQ(edit->AutoScrollActive(), c.result);
        EXPECT_EQ(edit->scrollCodes,
                  c.result ? std::vector<int32_t>{c.code} : std::vector<int32_t>{});
        if (c.result) {
            EXPECT_EQ(edit->AutoScrollSpeed(), c.speed);
        }
    }
    edit->SetEditOptionsEx({wpNoVertScrolling});
    // 100 pixels below the start point would scroll, were vertical scrolling not switched off.
    EXPECT_FALSE(edit->StartMiddleButtonScroll(200));
}

} // namespace
} // namespace verbora
