// The mouse in an editor window shown off screen: real mouse events through
// the window (press, move, release, double click), the tick from a manual
// clock, a document measured with the fixed-metric device.
#include "../document/doc_fixture.h"
#include "../document/picture_object_fixture.h"
#include "rtf_edit_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/clock.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace verbora {
namespace {

using kesto::platform::ManualClock;
using testing::EditingEngineUnit;
using testing::LayoutUnit;
using testing::Pump;
using testing::ShownEditor;

// Characters 60 x 120 pixels at 600 dpi: 9.6 x 19.2 window pixels at 100 %.
kesto::platform::FixedMetrics BigMetrics() {
    // The ascent and descent add up to the line height of 120 page pixels. At 600 dpi against the
    // window's 96 dpi a factor of 0.16 applies, so a line is 19.2 window pixels high with its
    // baseline 15.36 below its top. PointOf relies on this: three pixels above the baseline is
    // still well inside the character.
    kesto::platform::FixedMetrics m;
    m.width = 60;
    m.ascent = 96;
    m.descent = 24;
    return m;
}

// Fixture for the mouse tests. It owns a manual clock, a fixed-metric device and a shown editor,
// and turns text positions into points that can be clicked. Mouse input goes through the real
// window with Press, Move, Release, Click and DClick, or straight to the viewport with Hover. A
// test fills the document, advances the clock, sends the mouse and then reads the cursor, the
// selection or the paragraphs. The derived fixtures add tables, images and markers.
class MouseTest : public ::testing::Test {
protected:
    // The clock is created before the editor and is not passed to it. The tests depend on the
    // editor seeing its time all the same, since Advance decides how the next press is taken.
    void SetUp() override {
        clock = std::make_unique<ManualClock>(1'000'000);
        device.setFixedMetrics(BigMetrics());
        edit = ShownEditor::Make();
        edit->resize(800, 600);
        Pump();
    }
    // A test that fails in the middle of a drag can leave an override cursor on the application's
    // stack, which outlives the window and would reach the next test. Restoring one is harmless
    // when the stack is empty. The editor then goes before the clock, so it is still there while
    // the editor is torn down.
    void TearDown() override {
        QGuiApplication::restoreOverrideCursor();
        edit.reset();
        clock.reset();
    }
    // Pages 8 inches square with half-inch margins: 70 characters a line.
    void Fill(const QStringList& pars) {
        // 11520 twips are 8 inches, or 768 window pixels, so a page is higher than the 600 pixel
        // window. Less the two margins 7 inches remain, 4200 page pixels: 70 characters of 60
        // across and 35 lines of 120 down. Tests that need a second page count on those 35 lines.
        testing::FillAndFormat(*edit, pars, 11520, 11520, &device);
        edit->Memo()->SetLayoutMode(wplayLayout);
        // Laid out pages are placed on the desktop at once, as the editor
        // does after every layout: a window rectangle taken in between
        // lies a desktop margin off the one taken after the next repaint.
        edit->Memo()->InitializePaintPages();
        edit->Memo()->ReorderPaintPages();
        edit->Resize();
        Pump();
    }
    // Counts along the top-level paragraphs, so a table is one step and its rows and cells are not
    // reached this way. An index past the end gives null. The walk is made anew on each call, so
    // the result stays right after paragraphs were inserted or removed; a pointer kept from before
    // may not.
    TParagraph* Par(int i) {
        TParagraph* p = edit->Memo()->Body()->FirstPar();
        for (int k = 0; k < i && p; ++k)
            p = p->NextPar();
        return p;
    }
    TWPRTFDataCursor* Cur() { return edit->Memo()->Cursor(); }
    // The viewport point just inside the character at pos.
    QPoint PointOf(TParagraph* par, int32_t pos) {
        // The values stay at -1 and 0 if the position cannot be found. The expectation below then
        // marks the test as failed but goes on, and the point returned is (1, -3).
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(edit->Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y,
                                                     {wpUseBaseline, wpCalcScrolling}));
        // The call gives the left edge of the character and its baseline. One pixel to the right
        // is much nearer to this edge than to the next character 9.6 pixels on, so a click there
        // lands before this character and not behind it. Three pixels up moves from the baseline
        // into the glyph.
        return QPoint(x + 1, y - 3);
    }
    // Viewport points to points of the window the events go to.
    QWindow* Win() { return edit->window()->windowHandle(); }
    // QTest sends to the top-level window, while the points come from the viewport, which may lie
    // inside it behind a frame or rulers. Leaving out this mapping would shift a click by that
    // distance and could hit the neighbouring character.
    QPoint ToWin(QPoint p) { return edit->viewport()->mapTo(edit->window(), p); }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(Win(), Qt::LeftButton, m, ToWin(p));
    }
    void Release(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(Win(), Qt::LeftButton, m, ToWin(p));
    }
    void Click(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(Win(), Qt::LeftButton, m, ToWin(p));
    }
    // The double click arrives as press, release, press, release at one point, and Qt makes the
    // double click event out of the second press. The editor therefore also sees an ordinary press
    // and release first.
    void DClick(QPoint p) { QTest::mouseDClick(Win(), Qt::LeftButton, {}, ToWin(p)); }
    // QTest remembers the button that Press left down and puts it into this event, which is what
    // makes the move a drag. It takes no modifiers; a move that must carry Ctrl or Shift goes
    // through Hover.
    void Move(QPoint p) { QTest::mouseMove(Win(), ToWin(p)); }
    // Without a selection the result is the empty string, so tests compare with QString() to ask
    // for none. A paragraph end inside the selection shows up as a carriage return.
    QString Selected() { return Cur()->IsSelected(true) ? Cur()->GetSelTextW() : QString(); }
    // A move of the mouse with modifiers and buttons, sent to the viewport.
    void Hover(QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButtons b = {}) {
        // Unlike Move this event skips the window and is handled before sendEvent returns. The
        // button that caused it is none, as for every mouse move in Qt, while b holds the buttons
        // that are down; with the default it is a plain hover.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(edit->viewport()->mapToGlobal(p)),
                      Qt::NoButton, b, m);
        QCoreApplication::sendEvent(edit->viewport(), &e);
    }
    // A text object of one character at pos of par, stored 240 twips square.
    TWPTextObj* AddObject(TParagraph* par, int32_t pos, TWPTextObjType type, const QString& name) {
        // The placeholder character has to exist before SetObjectRef can tie the object to its
        // position. The insertion pushes the characters from pos on one place to the right, so
        // later positions in the same paragraph must be counted with it.
        par->InsertQuickly(pos, QString(QChar(WPObjCharSingle)), 0);
        auto* obj = new TWPTextObj();
        obj->SetObjType(type);
        obj->SetName(name);
        // 240 twips are 16 window pixels at 15 twips each. PointOf plus three pixels is therefore
        // four pixels into the object and safely hits it.
        obj->SetWidth(240);
        obj->SetHeight(240);
        par->SetObjectRef(pos, obj);
        return obj;
    }
    // Needed after a test changed paragraphs or objects directly, since such changes do not lay
    // out the pages here. Points and rectangles taken before this call belong to the old layout
    // and have to be asked for again.
    void Reformat() {
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
        edit->Memo()->InitializePaintPages();
        edit->Memo()->ReorderPaintPages();
        edit->Resize();
        Pump();
    }
    // The window rectangle of a page (index) and of a frame line of a
    // paragraph on the first page (600 dpi page pixels at 100 %).
    QRect PageRect(int k) {
        // The paint page is in desktop coordinates; taking off the scroll offsets gives window
        // coordinates, so the rectangle moves when the editor scrolls. QRect's right() and
        // bottom() name the last pixel inside, one less than left plus width.
        TWPRTFEnginePaintPages p;
        EXPECT_TRUE(edit->Memo()->GetPaintPage(k, p));
        return QRect(p.Left - edit->Memo()->LeftOffset(), p.Top - edit->Memo()->TopOffset(),
                     p.Right - p.Left, p.Bottom - p.Top);
    }
    QRect FrameRect(TParagraph* par) {
        // Looks through the lines of the first page for the one that draws the frame of par. The
        // table tests use the empty rectangle returned at the end as the sign that the formatter
        // left no frame line for it.
        TWPVirtPage* page = edit->Memo()->Body()->GetAPage(0);
        for (int32_t i = 0; page && i < page->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = page->LineAt(i);
            // A paragraph can own text lines as well as its frame, so matching the paragraph alone
            // might return the rectangle of a line of text.
            if (l->Par != par || !(l->lineflags & WPLineFlagFrame)) continue;
            const QRect pr = PageRect(0);
            // Page pixels to window pixels: a cell of 1200 x 300 becomes 192 x 48, and an offset
            // of 300 becomes 48.
            auto px = [](int32_t v) { return int(std::nearbyint(v * 96.0 / 600)); };
            return QRect(pr.left() + px(l->x), pr.top() + px(l->Y), px(l->w), px(l->h));
        }
        return {};
    }

    // Members are destroyed from the last to the first, so the editor goes before the clock, the
    // device and the two units it was built on, even if TearDown did not run to its end.
    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<TWPCustomRtfEdit> edit;
};

// ---------------------------------------------------------------------------
// The main road: click, drag, double click
// ---------------------------------------------------------------------------

TEST_F(MouseTest, AClickPutsTheCursorAtThePoint) {
    // The first paragraph has 20 characters and the second 12, so 19 and 11 are their last
    // characters and 0 is the very start. The last row returns from the second paragraph to the
    // first, which shows that a click works in both directions.
    Fill({QStringLiteral("Erste Zeile mit Text"), QStringLiteral("Zweite Zeile")});
    struct Row {
        int par;
        int32_t pos;
    };
    const Row rows[] = {{0, 0}, {0, 7}, {0, 19}, {1, 3}, {1, 11}, {0, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.par << ":" << r.pos);
        // A second passes before each click, so that it is judged by itself and not as a follow-up
        // to the click of the row before.
        clock->Advance(1000);
        Click(PointOf(Par(r.par), r.pos));
        EXPECT_EQ(Cur()->active_paragraph, Par(r.par));
        EXPECT_EQ(Cur()->active_posinpar, r.pos);
        EXPECT_FALSE(Cur()->IsSelected(true));
    }
}

// The selection runs from the lower position up to but not including the higher one: 2 to 8 gives
// the six characters at 2..7. The blank in the first paragraph is at 10, so 11 is the k, and six
// characters of the second paragraph are its first word.
TEST_F(MouseTest, DraggingSelectsFromThePressToTheRelease) {
    Fill({QStringLiteral("abcdefghij klmnopqrst"), QStringLiteral("zweite Zeile")});
    struct Row {
        int fromPar;
        int32_t from;
        int toPar;
        int32_t to;
        const char* text;
    };
    const Row rows[] = {
        {0, 2, 0, 8, "cdefgh"},
        {0, 8, 0, 2, "cdefgh"},              // backwards
        {0, 11, 1, 6, "klmnopqrst\rzweite"}, // over a paragraph end
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        clock->Advance(1000);
        const QPoint a = PointOf(Par(r.fromPar), r.from), b = PointOf(Par(r.toPar), r.to);
        Press(a);
        // A short first step near the press comes before the jump to the target, so the editor
        // sees the drag begin close to where the button went down.
        Move(a + QPoint(5, 0));
        Move(b);
        Release(b);
        EXPECT_EQ(Selected(), QString::fromUtf8(r.text));
        EXPECT_TRUE(edit->LastMouseWasDrag());
        // The cursor stands where the mouse was let go.
        EXPECT_EQ(Cur()->active_paragraph, Par(r.toPar));
        // For the backward row the target is 2 although the selection reaches to 8. The active
        // position is thus the moving end and not the higher one, which is what a following Shift
        // click would extend from the other side.
        EXPECT_EQ(Cur()->active_posinpar, r.to);
        // A plain click elsewhere later takes the selection away.
        clock->Advance(1000);
        Click(PointOf(Par(1), 0));
        EXPECT_EQ(Selected(), QString());
    }
}

// The three words begin at 0, 5 and 10. Positions 1, 6 and 12 lie inside them, not at their edges,
// so the word has to be widened to both sides. A real double click and the direct call with true
// must agree, while the call with false leaves the blank out.
TEST_F(MouseTest, DoubleClickSelectsTheWordWithItsBlankSelectWordAtXYWithout) {
    Fill({QStringLiteral("eins zwei drei"), QStringLiteral("vier")});
    struct Row {
        int par;
        int32_t pos;
        const char* withBlank;
        const char* without;
    };
    const Row rows[] = {
        {0, 1, "eins ", "eins"},
        {0, 6, "zwei ", "zwei"},
        {0, 12, "drei", "drei"}, // no blank after the last word
        {1, 2, "vier", "vier"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.without);
        clock->Advance(2000);
        DClick(PointOf(Par(r.par), r.pos));
        EXPECT_EQ(Selected(), QString::fromUtf8(r.withBlank));
        clock->Advance(2000);
        // A click two seconds later takes the double click's selection away. This must be an
        // assertion, because a selection still standing would change what the direct call below
        // does.
        Click(PointOf(Par(1), 0));
        ASSERT_EQ(Selected(), QString());
        const QPoint p = PointOf(Par(r.par), r.pos);
        EXPECT_TRUE(edit->SelectWordAtXY(p.x(), p.y(), false));
        EXPECT_EQ(Selected(), QString::fromUtf8(r.without));
        // Without this the next call would find the word already selected and take the whole line,
        // which is the case checked on purpose a little further down.
        Cur()->HideSelection();
        EXPECT_TRUE(edit->SelectWordAtXY(p.x(), p.y(), true));
        EXPECT_EQ(Selected(), QString::fromUtf8(r.withBlank));
        // On a selection in the paragraph it widens to the line.
        EXPECT_TRUE(edit->SelectWordAtXY(p.x(), p.y(), true));
        // Every paragraph here is far shorter than the 70 characters of a line, so the line and
        // the paragraph's text are the same string.
        EXPECT_EQ(Selected(), Par(r.par)->Text());
        Cur()->HideSelection();
    }
    // Off every page there is no word.
    EXPECT_FALSE(edit->SelectWordAtXY(-50, -5000, false));
}

// The click falls on position 7, inside the selected word at 5..8. The limit lies at about 700 ms:
// 699 keeps the word and 701 drops it, so a shaky third click does not undo a double click. The
// value 700 itself is not pinned down.
TEST_F(MouseTest, AClickSoonAfterADoubleClickKeepsItsSelection) {
    Fill({QStringLiteral("eins zwei drei")});
    struct Row {
        int64_t after;
        bool kept;
    };
    const Row rows[] = {{300, true}, {699, true}, {701, false}, {2000, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.after);
        // Five seconds are well beyond the 700 ms limit, so the double click of one row is not
        // affected by the click that ended the row before.
        clock->Advance(5000);
        DClick(PointOf(Par(0), 6));
        ASSERT_EQ(Selected(), QStringLiteral("zwei "));
        clock->Advance(r.after);
        Click(PointOf(Par(0), 7));
        EXPECT_EQ(Selected(), r.kept ? QStringLiteral("zwei ") : QString());
    }
}

// The plain click sets the fixed end at 3. The first Shift click takes 3..8; the second starts
// again from 3, not from 9, and takes 3..13. This would fail if extending moved the fixed end
// along.
TEST_F(MouseTest, ShiftClickExtendsTheSelection) {
    Fill({QStringLiteral("abcdefghij klmnopqrst")});
    Click(PointOf(Par(0), 3));
    clock->Advance(1000);
    Click(PointOf(Par(0), 9), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QStringLiteral("defghi"));
    clock->Advance(1000);
    Click(PointOf(Par(0), 14), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), QStringLiteral("defghij klm"));
}

// A selection that is at most 500 ms old survives a press in the left margin: 500 keeps it, 501
// does not. The margin is 48 pixels wide, so a point 20 pixels left of the text is still on the
// page.
TEST_F(MouseTest, APressInTheLeftMarginKeepsAFreshSelection) {
    Fill({QStringLiteral("abcdefghij klmnopqrst"), QStringLiteral("zweite Zeile")});
    // Left of the first line, on the page.
    const QPoint margin = PointOf(Par(0), 0) - QPoint(20, 0);
    struct Row {
        int64_t after;
        bool kept;
    };
    const Row rows[] = {{100, true}, {500, true}, {501, false}, {3000, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.after);
        clock->Advance(5000);
        const QPoint a = PointOf(Par(0), 2), b = PointOf(Par(0), 8);
        Press(a);
        Move(b);
        Release(b);
        ASSERT_EQ(Selected(), QStringLiteral("cdefgh"));
        clock->Advance(r.after);
        Press(margin);
        // Looked at while the button is still down, because the rule is about the press; what the
        // release does to the selection is not part of this test.
        EXPECT_EQ(Selected(), r.kept ? QStringLiteral("cdefgh") : QString());
        Release(margin);
        // The rows that keep the selection would otherwise carry it into the next one, where the
        // drag would start on selected text.
        Cur()->HideSelection();
    }
}

// 50 one-line paragraphs do not fit into the 35 lines of a page, so a second page exists. The same
// double click beside the second line is made without and with the option. Without it the line
// beside the click is selected, with it the page.
TEST_F(MouseTest, DoubleClickInTheMarginSelectsThePageWithTheOption) {
    QStringList pars;
    for (int i = 0; i < 50; ++i)
        pars << QStringLiteral("Zeile %1").arg(i);
    Fill(pars);
    TParagraph* nextPage = nullptr;
    int32_t nextPos = 0;
    // Pages count from 0, so this asks for the start of the second page. It must not be the first
    // paragraph, or the test would pass with a selection that covers nothing.
    ASSERT_TRUE(edit->Memo()->GetFirstParOnPage(1, nextPage, nextPos));
    ASSERT_NE(nextPage, Par(0));
    const QPoint margin = PointOf(Par(1), 0) - QPoint(20, 0);
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        edit->Memo()->SetEditOptionsEx2(option ? TWPEditOptionsEx2{wpSelectPageOnDblClick}
                                               : TWPEditOptionsEx2{});
        Cur()->HideSelection();
        clock->Advance(2000);
        DClick(margin);
        // Starting from -1 lets the checks tell a position that was not filled in from a real 0.
        int32_t s = -1, e = -1;
        TParagraph* sp = Cur()->GetBlockStart(s);
        TParagraph* ep = Cur()->GetBlockEnd(e);
        if (option) {
            // From the page's first character to where the next page begins.
            EXPECT_EQ(sp, Par(0));
            EXPECT_EQ(s, 0);
            EXPECT_EQ(ep, nextPage);
            EXPECT_EQ(e, nextPos);
        } else {
            // Without it the line next to the click.
            EXPECT_EQ(Selected(), QStringLiteral("Zeile 1"));
        }
    }
}

// Folding needs both a double click inside the marker and a band painting hook. The marker is 20
// pixels wide, so 5 pixels from the page's edge is on it and 40 is past it. The state is read from
// the property that is present while a group is collapsed.
TEST_F(MouseTest, DoubleClickOnAReportGroupMarkerFoldsItWhenBandsArePainted) {
    Fill({QStringLiteral("Gruppe"), QStringLiteral("Text")});
    TParagraph* group = Par(0);
    group->SetParagraphType(wpIsReportGroup);
    // The paragraph type changes how the line is laid out, so the point on the group has to be
    // taken after this and not before.
    Reformat();
    const QPoint onGroup = PointOf(group, 2);
    // 300 twips are 20 pixels at 100 %: just inside the page's left edge.
    // The group's line is a band across the whole page, so its text is
    // reached right of the marker.
    const QPoint marker(PageRect(0).left() + 5, onGroup.y());
    const QPoint pastMarker(PageRect(0).left() + 40, onGroup.y());
    struct Row {
        const char* what;
        bool bands;
        QPoint at;
        bool folds;
    };
    const Row rows[] = {
        {"on the marker with band painting", true, marker, true},
        {"on the marker without band painting", false, marker, false},
        {"right of the marker with band painting", true, pastMarker, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from an open group. If the first row left it collapsed, the rows that
        // expect no folding would find the property still set.
        group->prop.erase(paprIsCollapsed);
        // The hook is cleared first and set again for the rows with bands. What it paints does not
        // matter: the function put in below has an empty body, and its being there is enough.
        edit->GetRTData()->_InternalPaintBand = nullptr;
        if (r.bands)
            edit->GetRTData()->_InternalPaintBand = [](TWPRTFEngineBasis*, kesto::platform::Canvas*,
                                                       TParagraph*, QRect, int32_t, int32_t) {};
        clock->Advance(2000);
        DClick(r.at);
        EXPECT_EQ(group->prop.contains(paprIsCollapsed), r.folds);
    }
    edit->GetRTData()->_InternalPaintBand = nullptr;
}

// The brush mode is static, shared by every editor, so it outlives the window replaced for each
// row. A brush that ends by itself has to leave it empty, and a continuing one must be put down
// with Escape, or the next row would begin with a brush in hand.
TEST_F(MouseTest, TheFormatBrushFormatsTheNextSelectionAndEnds) {
    struct Row {
        const char* what;
        TWPFormatBrushMode mode;
        bool paragraph;  // the indent goes over
        bool characters; // the font size goes over
        bool stays;
    };
    const Row rows[] = {
        {"paragraph", {wpBrushParProp}, true, false, false},
        {"characters", {wpBrushCharProp}, false, true, false},
        {"both, continuing", {wpBrushParProp, wpBrushCharProp, wpBrushContinue}, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new window and document for each row.
        edit = ShownEditor::Make();
        edit->resize(800, 600);
        Pump();
        Fill({QStringLiteral("fett normal"), QStringLiteral("zweite Zeile")});
        Par(0)->ASet(WPAT_IndentLeft, 720);
        // "fett" in 18 pt, set without a selection.
        TWPAttrCache* cache = edit->GetRTData()->RTFProps()->Attributes();
        // Characters store an index into the attribute cache, not the attributes themselves. So
        // the set of the first character is read, its size changed to 1800 (18 pt in hundredths),
        // and the index of the changed set written to the four characters. Changing the shared set
        // in place would alter every character with that index.
        TWPCharAttr big;
        cache->GetCharAttr(Par(0)->CharAttr[0], big);
        big.SetCode(WPAT_CharFontSize, 1800);
        const uint32_t bigIndex = uint32_t(cache->GetIndex(big));
        for (int i = 0; i < 4; ++i)
            Par(0)->CharAttr[size_t(i)] = bigIndex;
        // The brush takes its format from where the cursor stands. Position 2 is inside the 18 pt
        // word, so the large size is what has to be carried over.
        Cur()->MoveTo(Par(0), 2);
        Cur()->GetCharAttr();
        // If the two paragraphs already had the same attributes, the checks after the drag would
        // hold without the brush doing anything.
        ASSERT_NE(Par(1)->CharAttr[1], Par(0)->CharAttr[1]);
        edit->BrushStart(r.mode);
        EXPECT_EQ(edit->ScreenCursor(), crWPBrush);
        clock->Advance(2000);
        // The drag covers positions 1..5 of the second paragraph. Its first word ends at 5 and the
        // next begins at 7, so position 2 is checked as inside the selection and 8 as outside it.
        const QPoint a = PointOf(Par(1), 1), b = PointOf(Par(1), 6);
        Press(a);
        Move(a + QPoint(5, 0));
        Move(b);
        Release(b);
        EXPECT_EQ(Par(1)->AGetDef(WPAT_IndentLeft, 0), r.paragraph ? 720 : 0);
        // Looks up the attribute set behind a character's index and returns its font size. The
        // cache is asked anew each time, so the lambda also sees indexes that the brush has just
        // added.
        auto sizeAt = [&](TParagraph* par, int i) {
            TWPCharAttr ca;
            edit->GetRTData()->RTFProps()->Attributes()->GetCharAttr(par->CharAttr[size_t(i)], ca);
            return ca.Value(WPAT_CharFontSize);
        };
        ASSERT_EQ(sizeAt(Par(0), 1), 1800);
        EXPECT_EQ(sizeAt(Par(1), 2) == 1800, r.characters);
        // The word after the selection keeps its own.
        EXPECT_NE(sizeAt(Par(1), 8), 1800);
        EXPECT_FALSE(Cur()->IsSelected(true));
        // A static member tells whether the brush is still in use: empty after the one-time modes,
        // filled while continuing. The cursor shape is checked only after Escape, when no row
        // should show the brush.
        EXPECT_EQ(TWPCustomRtfEdit::BrushMode().empty(), !r.stays);
        if (r.stays) {
            // Escape puts a continuing brush down.
            QTest::keyClick(edit.get(), Qt::Key_Escape);
            EXPECT_TRUE(TWPCustomRtfEdit::BrushMode().empty());
        }
        EXPECT_NE(edit->ScreenCursor(), crWPBrush);
    }
    // A mode that carries nothing starts no brush.
    edit->BrushStart({wpBrushContinue});
    EXPECT_TRUE(TWPCustomRtfEdit::BrushMode().empty());
}

// The farther above the window the mouse is held, the faster the view scrolls. The step is a third
// of the distance rounded up: 2 pixels give 1, 10 give 4 and 31 give 11.
TEST_F(MouseTest, SelectingAboveTheWindowScrollsByAThirdOfTheDistance) {
    QStringList pars;
    for (int i = 0; i < 200; ++i)
        pars << QStringLiteral("Zeile %1").arg(i);
    Fill(pars);
    struct Row {
        int y;
        int32_t step;
    };
    const Row rows[] = {{-2, 1}, {-10, 4}, {-31, 11}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        // Starting 400 pixels down leaves room to scroll up. At the very top the offset could not
        // fall and no step would be seen. The vertical offset of the widget is set to match, so
        // both agree before the drag starts.
        edit->Memo()->SetTopOffset(400);
        edit->SetYOffset(edit->Memo()->TopOffset());
        std::vector<int32_t> offsets;
        // Records the vertical offset after every scroll step. The handler holds the row's vector
        // by reference, so it has to be taken off before the row ends.
        edit->Memo()->OnChangeScrollPosition = [&](void*, TWPRTFEngineEdit* e, bool horz, bool&) {
            if (!horz) offsets.push_back(e->TopOffset());
        };
        const QPoint a(200, 100);
        Press(a);
        Move(a + QPoint(0, 10));
        // Read after the move inside the window, which must not count as a step, and before the
        // one that leaves it.
        const int32_t before = edit->Memo()->TopOffset();
        Move(QPoint(200, r.y));
        // The mouse stays still from here on while the button is down. Any further scrolling comes
        // from the editor itself, not from more mouse events.
        Pump(3);
        Release(QPoint(200, r.y));
        Pump(3);
        edit->Memo()->OnChangeScrollPosition = nullptr;
        ASSERT_FALSE(offsets.empty());
        int32_t last = before;
        for (int32_t o : offsets) {
            // Scrolling up makes the offset smaller, so the step is the previous value minus the
            // new one. Comparing neighbours and not only the total shows that the speed stays the
            // same from step to step.
            EXPECT_EQ(last - o, r.step) << before << " " << ::testing::PrintToString(offsets);
            last = o;
        }
        EXPECT_EQ(edit->AutoScrollSpeed(), r.step);
    }
}

// ---------------------------------------------------------------------------
// Tables: shapes over the borders and border drags
// ---------------------------------------------------------------------------

class MouseTableTest : public MouseTest {
protected:
    // Builds a table of two rows and two cells with the texts 00, 01, 10 and 11. A width of 2880
    // twips is two inches, 192 window pixels, for every cell. The frames are then either those of
    // the formatter or the ones laid by hand, and the last cell must have one before a test may
    // start.
    void SetUp() override {
        MouseTest::SetUp();
        Fill({QStringLiteral("Text davor"), QStringLiteral("Text danach")});
        table = TParagraph::CreateTable(Par(0));
        for (int r = 0; r < 2; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < 2; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->SetText(QStringLiteral("%1%2").arg(r).arg(c));
                cell->ASet(WPAT_COLWIDTH, 2880);
            }
        }
        Reformat();
        if (FrameRect(Cell(0, 0)).isNull()) LayOutByHand();
        ASSERT_FALSE(FrameRect(Cell(1, 1)).isNull());
        edit->SetEditOptions(TWPEditOptionsSet{wpTableResizing, wpTableColumnResizing,
                                               wpTableRowResizing, wpActivateUndo});
    }
    // Cells of 1200 x 300 page pixels from (300, 600) when the formatter
    // left the table without frame lines.
    void LayOutByHand() {
        // Adds the frame of the table and of its four cells to the first page. 1200 page pixels
        // are the same two inches as the column width of 2880 twips, so drags measured on these
        // frames give the same twips. In the window the table is 384 x 96 pixels and begins 48
        // pixels in and 96 down from the page's corner.
        TWPVirtPage* page = edit->Memo()->Body()->GetAPage(0);
        auto line = [](TParagraph* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t f) {
            TWPVirtPageImageLineRef l;
            l.Par = p;
            l.x = x;
            l.Y = y;
            l.w = w;
            l.h = h;
            l.lineflags = f;
            return l;
        };
        page->AddLine(line(table, 300, 600, 2400, 600, WPLineFlagFrame), 0);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                page->AddLine(line(Cell(r, c), 300 + 1200 * c, 600 + 300 * r, 1200, 300,
                                   WPLineFlagFrame | WPLineFlagFrameAsText),
                              0);
    }
    TParagraph* Row(int r) {
        // Walks from the table's first child along its siblings. There is no check for the end, so
        // r must be 0 or 1 here; Cell does the same one level down.
        TParagraph* row = table->ChildPar();
        for (int i = 0; i < r; ++i)
            row = row->NextPar();
        return row;
    }
    TParagraph* Cell(int r, int c) {
        TParagraph* cell = Row(r)->ChildPar();
        for (int i = 0; i < c; ++i)
            cell = cell->NextPar();
        return cell;
    }
    // A drag from a border point to another, hovered first as a hand would.
    void DragBorder(QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
        // The hover puts the editor into the state a user's mouse would leave before the press.
        // The modifiers go with the hover, the press and the release, but not with Move, which
        // cannot carry them.
        Hover(from, m);
        Press(from, m);
        Move(to);
        Release(to, m);
    }
    int32_t Attr(TParagraph* p, uint8_t code) {
        // Gives -1 when the attribute is not set, so a test can tell a removed value from a stored
        // one. This works because the widths, heights and margins expected here are not negative.
        int32_t v = -1;
        return p->AGet(code, v) ? v : -1;
    }
    TParagraph* table = nullptr;
};

// Every row moves to one spot without pressing and compares the shape. QRect's right() and
// bottom() are the last pixels inside a cell: right() + 1 is the first pixel outside the table,
// and bottom() - 3 is above the row line but still within its reach. The last two rows differ by
// the Ctrl key alone.
TEST_F(MouseTableTest, TheShapeOverTheBordersTellsWhatAPressWouldDo) {
    const QRect c00 = FrameRect(Cell(0, 0)), c01 = FrameRect(Cell(0, 1));
    const QRect c10 = FrameRect(Cell(1, 0));
    struct Row {
        const char* what;
        QPoint at;
        Qt::KeyboardModifiers mods;
        TWPEditOptionsExs ex;
        bool withEx;
        TCursor shape;
    };
    const Row rows[] = {
        {"inside a cell", c00.center(), {}, wpNoAutoScroll, false, crDefault},
        {"the single-cell corner",
         QPoint(c10.left() + 2, c10.top() - 1),
         {},
         wpNoAutoScroll,
         false,
         crWPArrowTopRight},
        {"left of the table",
         QPoint(c00.left() - 8, c00.center().y()),
         {},
         wpNoAutoScroll,
         false,
         crWPArrowRight},
        {"above the table",
         QPoint(c00.center().x(), c00.top() - 1),
         {},
         wpNoAutoScroll,
         false,
         crWPArrowDown},
        {"the left edge",
         QPoint(c00.left() - 1, c00.center().y()),
         {},
         wpNoAutoScroll,
         false,
         crSizeWE},
        {"the right edge",
         QPoint(c01.right() + 1, c01.center().y()),
         {},
         wpNoAutoScroll,
         false,
         crSizeWE},
        {"the inner column line",
         QPoint(c00.right(), c00.center().y()),
         {},
         wpNoAutoScroll,
         false,
         crHSplit},
        {"the line between the rows",
         QPoint(c00.center().x(), c00.bottom() - 3),
         {},
         wpNoAutoScroll,
         false,
         crVSplit},
        {"the row line, Ctrl needed, up",
         QPoint(c00.center().x(), c00.bottom() - 3),
         {},
         wpNoAutoScroll,
         true,
         crDefault},
        {"the row line, Ctrl needed, down", QPoint(c00.center().x(), c00.bottom() - 3),
         Qt::ControlModifier, wpNoAutoScroll, true, crVSplit},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        edit->Memo()->SetEditOptionsEx2(r.withEx ? TWPEditOptionsEx2{wpTableRowResizingWithCTRL}
                                                 : TWPEditOptionsEx2{});
        // A hover near the window's corner comes first, so a shape left by the row before cannot
        // pass for the right answer.
        Hover(QPoint(5, 5));
        Hover(r.at, r.mods);
        EXPECT_EQ(edit->ScreenCursor(), r.shape);
        const Qt::CursorShape qt = edit->viewport()->cursor().shape();
        // The editor's own cursor number and the Qt shape really set on the viewport are checked
        // separately, since the first could be right while the widget still shows something else.
        EXPECT_EQ(qt, TWPCustomRtfEdit::CursorShapeOf(r.shape));
    }
}

// The release decides the height: 48 pixels at 15 twips give 720. Without options this becomes the
// minimum and the maximum is removed; with Ctrl both are set, which fixes the height. An ignored
// minimum turns the drag into one of the maximum. With both ignored nothing changes, and a height
// of 0 removes both.
TEST_F(MouseTableTest, DraggingTheRowLineSetsTheRowHeightByTheOptions) {
    enum Want { Set, Removed, Kept };
    struct Case {
        const char* what;
        TWPFormatOptions fo;
        Qt::KeyboardModifiers mods;
        int below;
        Want min, max;
    };
    // Released 48 pixels (half an inch) below the row's top, or at it.
    const Case rows[] = {
        {"no option", {}, {}, 48, Set, Removed},
        {"no option, Ctrl", {}, Qt::ControlModifier, 48, Set, Set},
        {"minimum ignored", {wpfIgnoreMinimumRowheight}, {}, 48, Removed, Set},
        {"maximum ignored", {wpfIgnoreMaximumRowheight}, {}, 48, Set, Removed},
        {"both ignored: no line to drag",
         {wpfIgnoreMinimumRowheight, wpfIgnoreMaximumRowheight},
         {},
         48,
         Kept,
         Kept},
        {"at the row's top", {}, {}, 0, Removed, Removed},
    };
    for (const Case& r : rows) {
        SCOPED_TRACE(r.what);
        // The rows are laid out anew after each drag: the line is found again.
        const QRect c00 = FrameRect(Cell(0, 0));
        const QPoint from(c00.center().x(), c00.bottom() - 3);
        TParagraph* row = Row(0);
        // 999 and 888 differ from the 720 a drag gives and from each other, so the check can tell
        // a kept value from a set one and would notice if the two were swapped.
        row->ASet(WPAT_BoxMinHeight, 999);
        row->ASet(WPAT_BoxMaxHeight, 888);
        edit->GetRTData()->SetFormatOptions(r.fo);
        clock->Advance(1000);
        DragBorder(from, QPoint(from.x(), c00.top() + r.below), r.mods);
        // Tells the three outcomes apart by number: 720 was set, -1 means the attribute is gone,
        // and the old value means it was left alone.
        auto check = [&](uint8_t code, Want w, int32_t old) {
            const int32_t v = Attr(row, code);
            if (w == Set) {
                EXPECT_EQ(v, 720) << int(code);
            }
            if (w == Removed) {
                EXPECT_EQ(v, -1) << int(code);
            }
            if (w == Kept) {
                EXPECT_EQ(v, old) << int(code);
            }
        };
        check(WPAT_BoxMinHeight, r.min, 999);
        check(WPAT_BoxMaxHeight, r.max, 888);
        // Lays the table out again with the new heights. The next row takes its rectangle after
        // this, so its press meets the line where it is now.
        Reformat();
        if (FrameRect(Cell(0, 0)).isNull()) LayOutByHand();
    }
}

// Three drags follow one another on the same table: the inner column line, the left edge and the
// right edge. Each works on the layout the one before left, so the frames are looked up again
// after every Reformat.
TEST_F(MouseTableTest, ColumnAndTableEdgeDragsSetWidthsAndTheMargin) {
    const QRect c00 = FrameRect(Cell(0, 0));
    // One height serves for all three drags, because they move borders sideways and the first row
    // stays where it is.
    const int32_t y = c00.center().y();
    // The inner line 24 pixels (a quarter inch) to the right: the column's
    // cells become 24 pixels wider than the first cell starts.
    DragBorder(QPoint(c00.right(), y), QPoint(c00.right() + 24, y));
    // The width is counted from the cell's left edge to the point of release. For a cell 192
    // pixels wide right() is left() + 191, so the result is (191 + 24) * 15 = 3225 twips.
    const int32_t want = int32_t(std::nearbyint((c00.right() + 24 - c00.left()) * 15.0));
    EXPECT_EQ(Attr(Cell(0, 0), WPAT_COLWIDTH), want);
    // The second row was not touched by the mouse, yet its cell follows: a column line moves the
    // cells of the whole column. The neighbour on the right keeps its width.
    EXPECT_EQ(Attr(Cell(1, 0), WPAT_COLWIDTH), want);
    EXPECT_EQ(Attr(Cell(0, 1), WPAT_COLWIDTH), 2880);
    // The left edge moves the table: its left margin grows by the distance.
    Reformat();
    if (FrameRect(Cell(0, 0)).isNull()) LayOutByHand();
    const QRect n00 = FrameRect(Cell(0, 0));
    clock->Advance(1000);
    // From one pixel left of the edge to 47 right of it are 48 pixels, which makes 720 twips of
    // margin.
    DragBorder(QPoint(n00.left() - 1, y), QPoint(n00.left() + 47, y));
    EXPECT_EQ(Attr(table, WPAT_BoxMarginLeft), 720);
    // The right edge sets the table's width.
    Reformat();
    if (FrameRect(Cell(0, 0)).isNull()) LayOutByHand();
    const QRect m00 = FrameRect(Cell(0, 0)), m01 = FrameRect(Cell(0, 1));
    clock->Advance(1000);
    DragBorder(QPoint(m01.right() + 1, y), QPoint(m01.right() + 49, y));
    EXPECT_EQ(Attr(table, WPAT_BoxWidth),
              int32_t(std::nearbyint((m01.right() + 49 - m00.left()) * 15.0)));
}

// The same drag as in the row height test, which there sets the minimum to 720. In a read-only
// editor the value put in by hand has to remain.
TEST_F(MouseTableTest, ReadOnlyEditorsDragNoBorder) {
    edit->SetReadonly(true);
    const QRect c00 = FrameRect(Cell(0, 0));
    Row(0)->ASet(WPAT_BoxMinHeight, 999);
    const QPoint from(c00.center().x(), c00.bottom() - 3);
    DragBorder(from, QPoint(from.x(), c00.top() + 48));
    EXPECT_EQ(Attr(Row(0), WPAT_BoxMinHeight), 999);
}

// Both cells start at 2880 twips. For the right edge the last cell gets the new width less the
// first: 7200 - 2880 = 4320, or 4320 - 2880 = 1440. With Ctrl 4320 is split evenly into 2160 each.
// For the left edge the preset width of 7200 reaches the cells only with Ctrl.
TEST_F(MouseTableTest, EdgeDragsFixTheCellWidthsToTheTable) {
    struct Row {
        const char* what;
        bool leftEdge;
        int32_t to; // right edge: the table width it is dragged to (twips);
                    // left edge: pixels it moves
        bool ctrl;
        int32_t boxWidth;      // set before the drag, -1 none
        int32_t first, second; // COLWIDTH afterwards
    };
    const Row rows[] = {
        // The right edge: the last cell takes up what the width leaves, or
        // with Ctrl every cell shares the width as before.
        {"right edge wider", false, 7200, false, -1, 2880, 4320},
        {"right edge narrower", false, 4320, false, -1, 2880, 1440},
        {"right edge narrower with Ctrl", false, 4320, true, -1, 2160, 2160},
        // The left edge moves the table; with Ctrl the cells are fixed to
        // the table's width.
        {"left edge", true, 24, false, 7200, 2880, 2880},
        {"left edge with Ctrl", true, 24, true, 7200, 2880, 4320},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Margin, table width and cell widths are put back by hand, so every row starts from the
        // same table whatever the drag and the undo before it left.
        table->ADel(WPAT_BoxMarginLeft);
        if (r.boxWidth > 0)
            table->ASet(WPAT_BoxWidth, r.boxWidth);
        else
            table->ADel(WPAT_BoxWidth);
        for (int rr = 0; rr < 2; ++rr)
            for (int c = 0; c < 2; ++c)
                Cell(rr, c)->ASet(WPAT_COLWIDTH, 2880);
        Reformat();
        if (FrameRect(Cell(0, 0)).isNull()) LayOutByHand();
        const QRect c00 = FrameRect(Cell(0, 0)), c01 = FrameRect(Cell(0, 1));
        const int32_t y = c00.center().y();
        clock->Advance(1000);
        const Qt::KeyboardModifiers m = r.ctrl ? Qt::ControlModifier : Qt::NoModifier;
        if (r.leftEdge) {
            // 24 pixels at 15 twips are a margin of 360. The start is one pixel outside the table,
            // and the same pixel is taken off the target so that the distance is exactly 24.
            DragBorder(QPoint(c00.left() - 1, y), QPoint(c00.left() - 1 + r.to, y), m);
            EXPECT_EQ(Attr(table, WPAT_BoxMarginLeft), r.to * 15);
        } else {
            // 15 twips a pixel at 100 %.
            DragBorder(QPoint(c01.right() + 1, y), QPoint(c00.left() + r.to / 15, y), m);
            EXPECT_EQ(Attr(table, WPAT_BoxWidth), r.to);
        }
        for (int rr = 0; rr < 2; ++rr) {
            EXPECT_EQ(Attr(Cell(rr, 0), WPAT_COLWIDTH), r.first);
            EXPECT_EQ(Attr(Cell(rr, 1), WPAT_COLWIDTH), r.second);
        }
        // One undo level gives back the widths and the margin.
        edit->GetRTData()->Undo();
        EXPECT_EQ(Attr(Cell(0, 1), WPAT_COLWIDTH), 2880);
        EXPECT_EQ(Attr(table, WPAT_BoxMarginLeft), -1);
    }
}

// ---------------------------------------------------------------------------
// Headers and footers by double click
// ---------------------------------------------------------------------------

TEST_F(MouseTest, DoubleClickInAnEmptyMarginAsksForAHeaderOrFooter) {
    // The page is 768 pixels high and its margins 48, so a point 10 pixels inside the top or
    // bottom edge lies in an empty margin. With the option both ends ask and suggest all pages;
    // without it the top alone asks, with the range that stands for none.
    Fill({QStringLiteral("Text")});
    // The bottom of the page lies below the window: it is scrolled into
    // view for the rows that click there.
    struct Row {
        const char* what;
        bool atTop;
        bool option;
        bool asked;
        TWPPagePropertyKind kind;
        TWPPagePropertyRange range;
    };
    const Row rows[] = {
        {"top, option off", true, false, true, wpIsHeader, wpraIgnored},
        {"bottom, option off", false, false, false, wpIsFooter, wpraIgnored},
        {"top, option on", true, true, true, wpIsHeader, wpraOnAllPages},
        {"bottom, option on", false, true, true, wpIsFooter, wpraOnAllPages},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        edit->Memo()->SetEditOptionsEx(r.option ? TWPEditOptionsEx{wpDblClickCreateHeaderFooter}
                                                : TWPEditOptionsEx{});
        // The values set here are ones no row expects, so a handler that is not called or passes
        // on nothing cannot look right by chance.
        int asked = 0;
        TWPPagePropertyKind kind = wpIsBody;
        TWPPagePropertyRange range = wpraTemporary;
        // The range goes in as a suggestion and comes back as the answer. Answering that nothing
        // is wanted leaves the margin empty for the following rows. The handler refers to the
        // locals of this row and is replaced before the next double click.
        edit->OnClickCreateHeaderFooter = [&](TWPCustomRtfEdit*, TWPPagePropertyKind k,
                                              TWPPagePropertyRange& rg) {
            ++asked;
            kind = k;
            range = rg;
            rg = wpraIgnored; // nothing is made
        };
        edit->Memo()->SetTopOffset(r.atTop ? 0 : 300);
        const QRect page = PageRect(0);
        const QPoint at(page.center().x(), r.atTop ? page.top() + 10 : page.bottom() - 10);
        // If the point were scrolled out of the window the click would miss the editor, and the
        // row that expects no question would pass for the wrong reason.
        ASSERT_TRUE(edit->viewport()->rect().contains(at));
        clock->Advance(2000);
        DClick(at);
        EXPECT_EQ(asked, r.asked ? 1 : 0);
        if (r.asked) {
            EXPECT_EQ(kind, r.kind);
            EXPECT_EQ(range, r.range);
        }
    }
    // Answering a range makes the header.
    edit->OnClickCreateHeaderFooter = [](TWPCustomRtfEdit*, TWPPagePropertyKind,
                                         TWPPagePropertyRange& rg) { rg = wpraOnAllPages; };
    edit->Memo()->SetTopOffset(0);
    clock->Advance(2000);
    DClick(QPoint(PageRect(0).center().x(), PageRect(0).top() + 10));
    // The handler installed after the loop answers with all pages, so the header must now exist
    // under that very range.
    EXPECT_NE(edit->GetRTData()->Find(wpIsHeader, wpraOnAllPages, QString()), nullptr);
}

// ---------------------------------------------------------------------------
// Text objects, links and the word event
// ---------------------------------------------------------------------------

TEST_F(MouseTest, AClickOnAFormCheckboxTogglesItWithoutMovingTheCursor) {
    // The object goes in at 3, between the blank and the c. It counts as a check box by its name,
    // which the assertion below confirms before any click depends on it.
    Fill({QStringLiteral("ab cd"), QStringLiteral("zweite")});
    TWPTextObj* box = AddObject(Par(0), 3, wpobjTextObject, QStringLiteral("FORMCHECKBOX"));
    Reformat();
    ASSERT_TRUE(box->IsFORMCHECKBOX());
    // Puts the cursor into the other paragraph first, so a click on the box that moved it would be
    // noticed.
    Click(PointOf(Par(1), 2));
    ASSERT_EQ(Cur()->active_paragraph, Par(1));
    const QPoint at = PointOf(Par(0), 3) + QPoint(3, 0);
    struct Row {
        bool option;
        bool checked;
    };
    // The rows build on each other: the first click checks the box, the second clears it, and the
    // third, with the option off, must leave it cleared.
    const Row rows[] = {{true, true}, {true, false}, {false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.option << r.checked);
        edit->Memo()->SetViewOptionsEx(r.option ? TWPViewOptionsEx{wpInteractiveFORMTextObjects}
                                                : TWPViewOptionsEx{});
        clock->Advance(2000);
        Click(at);
        EXPECT_EQ(GetFormCheckboxState(box, true), r.checked);
        // With the option off the click is an ordinary one and may move the cursor, so its place
        // is not checked then.
        if (r.option) {
            EXPECT_EQ(Cur()->active_paragraph, Par(1));
            EXPECT_EQ(Cur()->active_posinpar, 2);
        }
    }
}

TEST_F(MouseTest, OneClickHyperlinksReportTheLink) {
    Fill({QStringLiteral("vor Link nach")});
    TParagraph* p = Par(0);
    // "Link" (positions 4..7) between the tags of a hyperlink.
    TWPTextObj* open = AddObject(p, 4, wpobjHyperlink, QString());
    // The opening tag has already pushed the word to 5..8, so 9 is the place right behind it.
    // Adding the closing tag first would need other positions.
    TWPTextObj* close = AddObject(p, 9, wpobjHyperlink, QString());
    open->SetMode(TWPTextObjModes{wpobjIsOpening});
    close->SetMode(TWPTextObjModes{wpobjIsClosing});
    open->SetSource(QStringLiteral("https://example.org/"));
    Reformat();
    std::vector<std::pair<QString, QString>> reports;
    // The reported text is the word between the tags without the tags themselves, and the address
    // comes from the source of the opening object.
    edit->HyperLinkEvent = [&](TWPCustomRtfEdit*, const QString& text, const QString& url,
                               int32_t) { reports.emplace_back(text, url); };
    struct Row {
        bool oneClick;
        int32_t pos;
        bool reported;
    };
    // Position 6 is inside the linked word and 1 is in the plain text before it. The same spot is
    // clicked with the setting on and off, and the plain text with it on.
    const Row rows[] = {{true, 6, true}, {false, 6, false}, {true, 1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.oneClick << " " << r.pos);
        reports.clear();
        edit->SetOneClickHyperlink(r.oneClick);
        clock->Advance(2000);
        Click(PointOf(p, r.pos));
        // This has to stop the test when it fails, because the lines below read the first entry.
        ASSERT_EQ(reports.size(), r.reported ? 1u : 0u);
        if (r.reported) {
            EXPECT_EQ(reports[0].first, QStringLiteral("Link"));
            EXPECT_EQ(reports[0].second, QStringLiteral("https://example.org/"));
        }
    }
}

// The handler gets the word under the position and may change its text and attribute. The rows run
// on the same paragraph without a reset: the second row's word is what the third one finds, and
// the fourth shortens it to one letter. The word begins at 5 throughout, since the text before it
// stays the same.
TEST_F(MouseTest, TheWordEventMayReplaceTheWordAndItsAttribute) {
    Fill({QStringLiteral("eins zwei drei")});
    TParagraph* p = Par(0);
    // The low 24 bits of a character's attribute are the index into the cache and the bits above
    // are flags. The rows mask with 0xFFFFFF to change a flag and keep the index.
    const uint32_t attr = p->CharAttr[5];
    struct Row {
        const char* what;
        QString text;
        uint32_t newAttr;
        bool abort;
        const char* result;
        uint32_t want; // the attribute of the word's first character afterwards
    };
    const uint32_t flag = WPCharFlagHidden;
    const uint32_t first = p->CharAttr[0];
    const Row rows[] = {
        {"nothing changed", QStringLiteral("zwei"), attr, false, "eins zwei drei", attr},
        {"a new text", QStringLiteral("ZWEITENS"), attr, false, "eins ZWEITENS drei", attr},
        {"only flag bits", QStringLiteral("ZWEITENS"), (attr & 0xFFFFFFu) | flag, false,
         "eins ZWEITENS drei", (attr & 0xFFFFFFu) | flag},
        {"aborted", QStringLiteral("x"), attr, true, "eins x drei", attr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int32_t start = -1, len = -1;
        edit->OnMouseDownWord = [&](TWPCustomRtfEdit*, TMouseButton, TShiftState, int32_t, int32_t,
                                    TParagraph*, int32_t pos, int32_t, int32_t l, QString& text,
                                    uint32_t& a, bool& abort) {
            start = pos;
            len = l;
            text = r.text;
            a = r.newAttr;
            abort = r.abort;
        };
        // Position 6 is the second letter of the word, but the handler must be told its start at
        // 5. The call returns false when the handler aborts, and the last row shows that the new
        // text is put in even then.
        const bool result = edit->DoMouseDownWord(p, 6, 0, 0, {}, mbRight);
        EXPECT_EQ(result, !r.abort);
        EXPECT_EQ(start, 5);
        EXPECT_EQ(p->Text(), QString::fromUtf8(r.result));
        EXPECT_EQ(p->CharAttr[5], r.want);
        // Only the word changes.
        EXPECT_EQ(p->CharAttr[0], first);
        EXPECT_GT(len, 0);
    }
    // Flag bits alone leave the attribute index of every character.
    edit->OnMouseDownWord = [&](TWPCustomRtfEdit*, TMouseButton, TShiftState, int32_t, int32_t,
                                TParagraph* par, int32_t pos, int32_t, int32_t, QString&,
                                uint32_t& a, bool&) {
        a = (par->CharAttr[size_t(pos)] & 0xFFFFFFu) | WPCharFlagWebLink;
    };
    // The flagged value is compared with the index from before the call for all four letters of
    // the first word, although the handler read just the first letter's attribute.
    const uint32_t before = p->CharAttr[0];
    edit->DoMouseDownWord(p, 1, 0, 0, {}, mbRight);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p->CharAttr[size_t(i)], (before & 0xFFFFFFu) | WPCharFlagWebLink);
}

// ---------------------------------------------------------------------------
// Images: selection, the lock, moving and sizing through the frame
// ---------------------------------------------------------------------------

class MouseImageTest : public MouseTest {
protected:
    // Puts a picture between the blank and the c and makes it 720 twips, 48 window pixels, square.
    // The paragraph is one character longer than its visible text for as long as the picture is in
    // it. Selecting, moving, sizing and undo are switched on, since the tests below need them
    // together.
    void SetUp() override {
        MouseTest::SetUp();
        Fill({QStringLiteral("ab cd ef"), QStringLiteral("zweite Zeile")});
        image = AddObject(Par(0), 3, wpobjImage, QStringLiteral("Bild"));
        image->SetObjRef(new testing::TestPictureObject(edit->GetRTData()));
        image->SetWidth(720);
        image->SetHeight(720);
        Reformat();
        ASSERT_TRUE(image->IsImage());
        edit->SetEditOptions(TWPEditOptionsSet{wpObjectSelecting, wpObjectMoving,
                                               wpObjectResizingWidth, wpObjectResizingHeight,
                                               wpActivateUndo});
    }
    QPoint ImagePoint() {
        // Prefers the middle of the rectangle the editor reports for the object. If it reports
        // none, the point is found from the text position instead, a few pixels into the character
        // that stands for the picture.
        int32_t x = 0, y = 0, w = 0, h = 0;
        if (edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0))
            return QPoint(x + w / 2, y + h / 2);
        return PointOf(Par(0), 3) + QPoint(3, 0);
    }
    // The image placed 1440 twips from the paragraph's left, at its top.
    void PlaceAtParagraph() {
        // The mode is added to those already set, not put in their place. 1440 twips are 96 window
        // pixels from the left.
        TWPTextObjModes m = image->Mode();
        m.insert(wpobjRelativeToParagraph);
        image->SetMode(m);
        image->SetRelX(1440);
        image->SetRelY(0);
        Reformat();
    }
    TWPTextObj* image = nullptr;
};

// A menu shown for the picture must also accept the event, and without one the event must be left
// unaccepted. Qt creates events as accepted, so the editor has to ignore it actively, which lets
// the request go on to whoever is next.
TEST_F(MouseImageTest, TheContextMenuOverAPictureIsThePictureMenu) {
    QMenu menu;
    menu.addAction(QStringLiteral("Bild"));
    struct Row {
        const char* what;
        bool withMenu;
        bool overImage;
        bool shown;
    };
    const Row rows[] = {
        {"over the picture", true, true, true},
        {"over text", true, false, false},
        {"without a picture menu", false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        edit->SetGraphicPopupMenu(r.withMenu ? &menu : nullptr);
        const QPoint at = r.overImage ? ImagePoint() : PointOf(Par(1), 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(edit->viewport(), &e);
        // The check directly after sendEvent works because the menu pops up without waiting for a
        // choice; a menu run in its own loop would hold the test here.
        EXPECT_EQ(menu.isVisible(), r.shown);
        EXPECT_EQ(e.isAccepted(), r.shown);
        menu.hide();
    }
    // The menu is a local of this test and the editor outlives it, so the editor has to let go of
    // it first.
    edit->SetGraphicPopupMenu(nullptr);
}

// The handler before the selection can refuse it; then neither the selection nor the handler after
// it may happen. A successful press also starts a 300 ms lock, whose effect on a following press
// in the text is tried in the second half.
TEST_F(MouseImageTest, APressOnAnImageSelectsItUnlessRefusedAndLocksTheSelection) {
    struct Row {
        bool refuse;
        bool selected;
    };
    const Row rows[] = {{true, false}, {false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.refuse);
        Cur()->SetSelectedObject(nullptr);
        int before = 0, after = 0;
        edit->BeforeObjectSelection = [&](TWPCustomRtfEdit*, TWPTextObj* obj, bool& abort) {
            EXPECT_EQ(obj, image);
            ++before;
            abort = r.refuse;
        };
        edit->AfterObjectSelection = [&](TWPCustomRtfEdit*, TWPTextObj*) { ++after; };
        clock->Advance(2000);
        // The manual clock stands still during the click, so the press has exactly this time and
        // the end of the lock can be compared to the millisecond.
        const int64_t pressed = clock->Now();
        Click(ImagePoint());
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, r.selected ? 1 : 0);
        EXPECT_EQ(Cur()->SelectedObject(), r.selected ? image : nullptr);
        if (r.selected) {
            EXPECT_EQ(edit->SelectionLockedUntil(), pressed + 300);
        }
    }
    edit->BeforeObjectSelection = nullptr;
    edit->AfterObjectSelection = nullptr;
    // Within the lock a press on text does not end selection mode; after it
    // it does.
    struct Lock {
        int64_t after;
        bool stillSelecting;
    };
    // 200 ms is inside the lock of 300 and 400 is past it. Selection mode is switched on by hand,
    // so it depends only on the press whether it ends. The picture is deselected in both cases.
    for (const Lock l : {Lock{200, true}, Lock{400, false}}) {
        SCOPED_TRACE(l.after);
        clock->Advance(2000);
        Click(ImagePoint());
        ASSERT_EQ(Cur()->SelectedObject(), image);
        Cur()->SetSelectText(true);
        clock->Advance(l.after);
        Press(PointOf(Par(1), 4));
        EXPECT_EQ(Cur()->SelectText(), l.stillSelecting);
        EXPECT_EQ(Cur()->SelectedObject(), nullptr);
        Release(PointOf(Par(1), 4));
        Cur()->HideSelection();
    }
}

// Moves a positioned picture by dragging its middle. 48 pixels right and 24 down at 15 twips are
// 720 and 360. The drag also takes off the placement at the right, as the picture now has a
// position of its own. Afterwards no frame, cursor or open undo level may remain.
TEST_F(MouseImageTest, MovingAPositionedImageIsOneUndoLevel) {
    TWPTextObjModes m = image->Mode();
    m.insert(wpobjRelativeToParagraph);
    m.insert(wpobjPositionAtRight);
    image->SetMode(m);
    image->SetRelX(1440);
    image->SetRelY(0);
    Reformat();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0));
    // The layout may have placed it (at the right): the move starts there.
    const int32_t relX = image->RelX(), relY = image->RelY();
    int moved = 0;
    edit->OnTextObjectMovePosition = [&](TWPCustomRtfEdit*, TWPTextObj* obj) {
        EXPECT_EQ(obj, image);
        ++moved;
    };
    const QPoint at(x + w / 2, y + h / 2);
    // The first click selects the picture; the drag is a second press on the object already
    // selected. The second that passes in between is longer than the 300 ms lock.
    Click(at);
    ASSERT_EQ(Cur()->SelectedObject(), image);
    clock->Advance(1000);
    Press(at);
    // The first step starts the drag and puts up the override cursor. The next target is again
    // given from the press point, so the total is 48 pixels and not 58.
    Move(at + QPoint(10, 0));
    EXPECT_EQ(edit->MouseOverrideCursorDepth(), 1);
    Move(at + QPoint(48, 24));
    Release(at + QPoint(48, 24));
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(image->RelX(), relX + 720);
    EXPECT_EQ(image->RelY(), relY + 360);
    EXPECT_FALSE(image->Mode().contains(wpobjPositionAtRight));
    EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(edit->FrameVar()->active());
    EXPECT_EQ(edit->GetRTData()->UndoLevelDepth(), 0);
    // One undo puts it back.
    edit->GetRTData()->Undo();
    TParagraph* p = Par(0);
    // The object is asked for by its position after the undo. Undo may have put another object in
    // its place, so the old pointer is not used for the comparison.
    TWPTextObj* back = p->GetObjectRef(3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->RelX(), relX);
    EXPECT_EQ(back->RelY(), relY);
}

// The editor, the cursor and the frame each keep pointers to an object that was touched by the
// mouse. Select, drag and select again fills them; deleting by key must then clear them all, with
// Del and with Backspace. A pointer left behind would lead to a freed object at the next click.
TEST_F(MouseImageTest, AnImagePressedAndMovedThenDeletedIsForgottenByTheEditor) {
    struct Row {
        const char* name;
        int key;
    };
    const Row rows[] = {{"Del", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row before deleted the picture and set this to null, so a new one is put at the same
        // place.
        if (!image) {
            image = AddObject(Par(0), 3, wpobjImage, QStringLiteral("Bild"));
            image->SetObjRef(new testing::TestPictureObject(edit->GetRTData()));
            image->SetWidth(720);
            image->SetHeight(720);
        }
        PlaceAtParagraph();
        int32_t x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0));
        const QPoint at(x + w / 2, y + h / 2);
        clock->Advance(2000);
        Click(at);
        ASSERT_EQ(Cur()->SelectedObject(), image);
        ASSERT_EQ(edit->LastSelectedObject(), image);
        clock->Advance(1000);
        Press(at);
        Move(at + QPoint(10, 0));
        Move(at + QPoint(24, 0));
        Release(at + QPoint(24, 0));
        ASSERT_EQ(edit->LastMovedObject(), image);
        // Selects the picture once more after the drag, so the key deletes the object itself and
        // not a character next to the cursor.
        edit->SetSelectedObject(image);
        ASSERT_EQ(Cur()->SelectedObject(), image);
        QKeyEvent key(QEvent::KeyPress, r.key, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.get(), &key);
        Pump();
        // The text is the original without the placeholder, so exactly the object's character went
        // away.
        EXPECT_EQ(Par(0)->Text(), QStringLiteral("ab cd ef"));
        EXPECT_EQ(edit->LastSelectedObject(), nullptr);
        EXPECT_EQ(edit->LastMovedObject(), nullptr);
        EXPECT_EQ(edit->FrameVar()->WorkObj(), nullptr);
        EXPECT_EQ(Cur()->_FTextObjectUnderMouse, nullptr);
        EXPECT_EQ(Cur()->FAssignedSelectedObject, nullptr);
        // A press where it was reads none of them.
        clock->Advance(2000);
        Click(at);
        EXPECT_EQ(Cur()->SelectedObject(), nullptr);
        image = nullptr;
    }
}

// Deletes a positioned picture by key and brings it back with one undo. Name, mode, offsets and
// the picture itself have to return, and it must stand in the same window rectangle, where a click
// can select it again.
TEST_F(MouseImageTest, ADeletedPositionedImageComesBackWholeByUndoAndCanBeClicked) {
    const QString kName = QStringLiteral("Bild");
    TWPObject* const picture = image->ObjRef();
    PlaceAtParagraph();
    // Takes away the undo steps of the preparation, so the single undo below concerns the
    // deletion.
    edit->GetRTData()->UndoClear();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0));
    const QPoint at(x + w / 2, y + h / 2);
    clock->Advance(2000);
    Click(at);
    ASSERT_EQ(Cur()->SelectedObject(), image);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(edit.get(), &key);
    Pump();
    ASSERT_EQ(Par(0)->Text(), QStringLiteral("ab cd ef"));
    image = nullptr;

    ASSERT_TRUE(edit->Undo());
    Pump();
    TWPTextObj* back = Par(0)->GetObjectRef(3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), kName);
    EXPECT_TRUE(back->Mode().contains(wpobjRelativeToParagraph));
    // The same picture object, so the picture is drawn and measured again.
    EXPECT_EQ(back->ObjRef(), picture);
    EXPECT_TRUE(back->IsImage());
    // It comes back unselected: only a click selects it.
    EXPECT_FALSE(back->Mode().contains(wpobjIsSelected));
    EXPECT_EQ(back->RelX(), 1440);
    EXPECT_EQ(back->RelY(), 0);
    // Saves the rectangle from before the deletion. This must come before the next call, which
    // writes the new one into the same variables.
    const QRect before(x, y, w, h);
    ASSERT_TRUE(edit->Memo()->ObjectWindowRect(back, x, y, w, h, 0));
    // Where it stood before the deletion, not somewhere near.
    EXPECT_EQ(QRect(x, y, w, h), before);
    clock->Advance(2000);
    Click(QPoint(x + w / 2, y + h / 2));
    EXPECT_EQ(Cur()->SelectedObject(), back);
    Cur()->SetSelectedObject(nullptr);
}

// The picture is 48 pixels square. Dragging its corner by 24 and 12 gives 72 x 60 pixels, 1080 x
// 900 twips. With the ratio kept the larger pull, the width, decides and the height follows to
// 1080.
TEST_F(MouseImageTest, SizingByAHandleIsOneUndoLevelAndMayKeepTheRatio) {
    struct Row {
        bool keepRatio;
        int32_t width, height; // twips afterwards
    };
    // The bottom-right handle dragged 24 pixels right and 12 down: 48 + 24
    // and 48 + 12 pixels, 15 twips each.
    const Row rows[] = {{false, 1080, 900}, {true, 1080, 1080}};
    TWPTextObjModes m = image->Mode();
    m.insert(wpobjRelativeToParagraph);
    image->SetMode(m);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keepRatio);
        image->SetWidth(720);
        image->SetHeight(720);
        Reformat();
        // Starts from the options in force and changes the ratio alone; a fresh set would lose the
        // moving, sizing and undo options from SetUp.
        TWPEditOptionsSet eo = edit->EditOptions();
        if (r.keepRatio)
            eo.insert(wpObjectResizingKeepRatio);
        else
            eo.erase(wpObjectResizingKeepRatio);
        edit->SetEditOptions(eo);
        int32_t x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0));
        const QPoint centre(x + w / 2, y + h / 2);
        clock->Advance(2000);
        Click(centre);
        ASSERT_EQ(Cur()->SelectedObject(), image);
        // The handles as the page painter leaves them, in page pixels.
        const QRect page = PageRect(0);
        // The way back from window to page pixels: 48 window pixels are 300. The handles are kept
        // in this unit.
        auto pagePx = [](int v) { return int(std::nearbyint(v * 600.0 / 96)); };
        const QPoint corner(pagePx(x + w - page.left()), pagePx(y + h - page.top()));
        TWPRTFEnginePaint* e = edit->Memo();
        // Empty rectangles stand for the handles the test does not use. The one at the corner
        // reaches 12 page pixels to each side, nearly 2 window pixels, so a press one pixel inside
        // the corner hits it. The page index goes with them, since they are measured from that
        // page.
        e->FSizerRects.assign(9, QRect());
        e->FSizerRects[wpSizerBottomRight] = QRect(corner - QPoint(12, 12), QSize(24, 24));
        e->FSizerRectsOnPage = 0;
        int sized = 0;
        edit->OnTextObjectMove = [&](TWPCustomRtfEdit*, TWPTextObj* obj) {
            EXPECT_EQ(obj, image);
            ++sized;
        };
        const QPoint handle(x + w - 1, y + h - 1);
        clock->Advance(1000);
        Press(handle);
        Move(handle + QPoint(12, 6));
        Move(handle + QPoint(24, 12));
        Release(handle + QPoint(24, 12));
        // Two moves were made, but the handler counts one: it reports the finished sizing and not
        // the steps on the way.
        EXPECT_EQ(sized, 1);
        EXPECT_EQ(image->Width(), r.width);
        EXPECT_EQ(image->Height(), r.height);
        EXPECT_EQ(edit->GetRTData()->UndoLevelDepth(), 0);
        EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
        edit->GetRTData()->Undo();
        TWPTextObj* back = Par(0)->GetObjectRef(3);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Width(), 720);
        EXPECT_EQ(back->Height(), 720);
        // The next row sizes the object that is now in the paragraph, so it has to go on with this
        // pointer and not with the one from before the undo.
        image = back;
        edit->OnTextObjectMove = nullptr;
    }
}

// The same click and drag that moves a picture by 720 and 360 twips elsewhere. In a read-only
// editor the offsets must stay and no frame or cursor may be left over.
TEST_F(MouseImageTest, ReadOnlyEditorsMoveNoImage) {
    TWPTextObjModes m = image->Mode();
    m.insert(wpobjRelativeToParagraph);
    image->SetMode(m);
    Reformat();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0));
    const int32_t relX = image->RelX(), relY = image->RelY();
    edit->SetReadonly(true);
    const QPoint at(x + w / 2, y + h / 2);
    Click(at);
    clock->Advance(1000);
    Press(at);
    Move(at + QPoint(10, 0));
    Move(at + QPoint(48, 24));
    Release(at + QPoint(48, 24));
    EXPECT_EQ(image->RelX(), relX);
    EXPECT_EQ(image->RelY(), relY);
    EXPECT_FALSE(edit->FrameVar()->active());
    EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
}

// The handler fails at the worst moment, when the frame writes the new position and an undo level
// is in progress. The editor has to close the level, restore the cursor, drop the frame and forget
// the pressed button while the exception passes through.
TEST_F(MouseImageTest, AHandlerThrowingWhileTheFrameIsAppliedLeavesNothingOpen) {
    TWPTextObjModes m = image->Mode();
    m.insert(wpobjRelativeToParagraph);
    image->SetMode(m);
    Reformat();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(edit->Memo()->ObjectWindowRect(image, x, y, w, h, 0));
    edit->OnTextObjectMovePosition = [](TWPCustomRtfEdit*, TWPTextObj*) {
        throw std::runtime_error("handler failed");
    };
    const QPoint at(x + w / 2, y + h / 2);
    Click(at);
    clock->Advance(1000);
    Press(at);
    Move(at + QPoint(10, 0));
    Move(at + QPoint(30, 0));
    // Shows that the drag really is under way and its cursor is up; otherwise the checks for 0
    // afterwards would prove nothing. The release is then a direct call, because exceptions must
    // not travel through Qt's event handling.
    ASSERT_EQ(edit->MouseOverrideCursorDepth(), 1);
    // Called directly, the failure passes on, with everything given back.
    EXPECT_THROW(edit->MouseUp(mbLeft, {}, at.x() + 30, at.y()), std::runtime_error);
    EXPECT_EQ(edit->GetRTData()->UndoLevelDepth(), 0);
    EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(edit->FrameVar()->active());
    EXPECT_FALSE(edit->Memo()->_FMouseDown);
}

// ---------------------------------------------------------------------------
// Hover, touch and failing handlers
// ---------------------------------------------------------------------------

TEST_F(MouseTest, HoveringALinkActivatesItsHotStyleAndTheHint) {
    // The tags stand at 4 and 9 with the linked word between them. The hot range is 4 to 10, so it
    // takes in both tags and its end is one past the closing one. A hint comes with it, and it
    // names the opening tag.
    Fill({QStringLiteral("vor Link nach")});
    TParagraph* p = Par(0);
    TWPTextObj* open = AddObject(p, 4, wpobjHyperlink, QString());
    TWPTextObj* close = AddObject(p, 9, wpobjHyperlink, QString());
    open->SetMode(TWPTextObjModes{wpobjIsOpening});
    close->SetMode(TWPTextObjModes{wpobjIsClosing});
    Reformat();
    std::vector<TWPTextObj*> hints;
    edit->OnActivateHint = [&](TWPCustomRtfEdit*, TWPTextObj* obj, TParagraph*, int32_t) {
        hints.push_back(obj);
    };
    struct Row {
        bool hot;
        int32_t pos;
        bool activated;
    };
    const Row rows[] = {{true, 6, true}, {true, 1, false}, {false, 6, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.hot << " " << r.pos);
        // Whether links react to the mouse is a setting of the document, not of the single link.
        // It keeps its value from row to row and is therefore set for each.
        TCharacterAttr* a = edit->GetRTData()->SpecialTextAttr(int(wpHyperlink));
        ASSERT_NE(a, nullptr);
        a->SetHotStyleIsActive(r.hot);
        hints.clear();
        // A hover away from the text first ends the hot range of the row before, so the second
        // hover is an entry and not a move within the same link.
        Hover(QPoint(5, 5));
        Hover(PointOf(p, r.pos));
        EXPECT_EQ(hints.size(), r.activated ? 1u : 0u);
        EXPECT_EQ(Cur()->Hot_s_par, r.activated ? p : nullptr);
        if (r.activated) {
            EXPECT_EQ(hints[0], open);
            EXPECT_EQ(Cur()->Hot_s_posinpar, 4);
            EXPECT_EQ(Cur()->Hot_e_posinpar, 10);
        }
    }
}

// Several kinds of text can be hot at once, and the rules are tried in a fixed order. The
// protected run wins inside the link as long as it is hot itself; otherwise the link around it
// reacts as a whole, from tag to tag.
TEST_F(MouseTest, HotStylesFollowTheirRulesInOrder) {
    // "vor " + [link "ab" + protected "schutz" + "cd" link] + " " + [bookmark
    // "marke"] + " nach": the protected run inside the link wins over it.
    Fill({QStringLiteral("vor abschutzcd marke nach")});
    // Each insertion moves what follows by one. With the link opened at 4, its text fills 5..14
    // and the closing tag goes to 15. The blank is then at 16, the bookmark opens at 17, its word
    // is 18..22 and it closes at 23. Inserting from left to right is what makes these numbers
    // right.
    TParagraph* p = Par(0);
    TWPTextObj* linkOpen = AddObject(p, 4, wpobjHyperlink, QString());
    TWPTextObj* linkClose = AddObject(p, 15, wpobjHyperlink, QString());
    linkOpen->SetMode(TWPTextObjModes{wpobjIsOpening});
    linkClose->SetMode(TWPTextObjModes{wpobjIsClosing});
    TWPTextObj* markOpen = AddObject(p, 17, wpobjBookmark, QStringLiteral("m"));
    TWPTextObj* markClose = AddObject(p, 23, wpobjBookmark, QStringLiteral("m"));
    markOpen->SetMode(TWPTextObjModes{wpobjIsOpening});
    markClose->SetMode(TWPTextObjModes{wpobjIsClosing});
    // "vor <abschutzcd> <marke> nach": "schutz" is 7..12.
    Cur()->SelectFromHere(p, 7);
    // The end is exclusive, so 13 protects the six letters at 7..12. The ranges in the rows below
    // count the same way: the link ends at 16 and the bookmark at 24.
    Cur()->SelectToHere(p, 13);
    Cur()->SelectedTextAttr()->IncludeStyle(afsProtected);
    Cur()->HideSelection();
    Reformat();
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    struct Row {
        const char* what;
        std::vector<TWPSpecialCharacterAttrKind> hot;
        int32_t pos;
        int32_t start, end; // -1: no hot style
    };
    const Row rows[] = {
        {"protected run inside a link", {wpProtectedText, wpHyperlink}, 9, 7, 13},
        {"the link where nothing is protected", {wpProtectedText, wpHyperlink}, 5, 4, 16},
        {"the link when protection is not hot", {wpHyperlink}, 9, 4, 16},
        {"a bookmark", {wpBookmarkedText}, 19, 17, 24},
        {"a bookmark that is not hot", {wpHyperlink}, 19, -1, -1},
        {"plain text", {wpProtectedText, wpHyperlink, wpBookmarkedText}, 1, -1, -1},
    };
    // Every kind is switched on or off for each row, because the settings belong to the document
    // and one left on would change the next row.
    const TWPSpecialCharacterAttrKind all[] = {wpProtectedText, wpHyperlink, wpBookmarkedText};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (TWPSpecialCharacterAttrKind k : all) {
            TCharacterAttr* a = doc->SpecialTextAttr(int(k));
            ASSERT_NE(a, nullptr);
            a->SetHotStyleIsActive(std::find(r.hot.begin(), r.hot.end(), k) != r.hot.end());
        }
        Hover(QPoint(5, 5));
        Hover(PointOf(p, r.pos));
        if (r.start < 0) {
            EXPECT_EQ(Cur()->Hot_s_par, nullptr);
        } else {
            EXPECT_EQ(Cur()->Hot_s_par, p);
            EXPECT_EQ(Cur()->Hot_s_posinpar, r.start);
            EXPECT_EQ(Cur()->Hot_e_posinpar, r.end);
        }
    }
}

// A finger held for 500 ms or longer selects the word, as a double click would; 499 ms is still a
// click that places the cursor. The time comes from the manual clock between press and release,
// and the finger does not move.
TEST_F(MouseTest, ALongTouchSelectsTheWordAShortOneIsAClick) {
    Fill({QStringLiteral("eins zwei drei")});
    testing::GiveFocus(edit.get());
    // The events are mouse events, but they name a touch screen as their device. This is how the
    // editor can tell them from a real mouse, where holding the button would select no word.
    QPointingDevice finger(QStringLiteral("finger"), 77, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position,
                           1, 0);
    auto touch = [&](QEvent::Type type, QPoint p) {
        QMouseEvent e(type, QPointF(p), QPointF(edit->viewport()->mapToGlobal(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {},
                      &finger);
        QCoreApplication::sendEvent(edit->viewport(), &e);
    };
    struct Row {
        int64_t held;
        const char* selected;
    };
    const Row rows[] = {{600, "zwei "}, {499, ""}, {500, "zwei "}, {100, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.held);
        Cur()->HideSelection();
        clock->Advance(5000);
        const QPoint at = PointOf(Par(0), 7);
        touch(QEvent::MouseButtonPress, at);
        clock->Advance(r.held);
        touch(QEvent::MouseButtonRelease, at);
        EXPECT_EQ(Selected(), QString::fromUtf8(r.selected));
        // A short touch is a click: the cursor goes there.
        if (!*r.selected) {
            EXPECT_EQ(Cur()->active_posinpar, 7);
        }
    }
}

// A handler that throws during a press, a double click or a click must leave nothing half done: no
// pressed button, no locked display, no open undo level. Each row installs one failing handler and
// calls the matching method directly, so the exception can be caught here.
TEST_F(MouseTest, HandlersThatThrowLeaveTheMouseStateAsItWas) {
    Fill({QStringLiteral("eins zwei drei")});
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    const int32_t depth = doc->UndoLevelDepth();
    struct Row {
        const char* what;
        std::function<void()> arm;
        std::function<void()> run;
    };
    const QPoint at = PointOf(Par(0), 2);
    const Row rows[] = {
        {"press",
         [&] {
             edit->OnMouseDown = [](auto*, auto, auto, auto, auto) {
                 throw std::runtime_error("x");
             };
         },
         [&] { edit->MouseDown(mbLeft, {ssLeft}, at.x(), at.y()); }},
        {"double click",
         [&] {
             edit->OnDblClick = [](TWPCustomRtfEdit*, int32_t, int32_t, int32_t, bool&) {
                 throw std::runtime_error("x");
             };
         },
         [&] { edit->DblClick(); }},
        {"click",
         [&] {
             edit->OnClick = [](TWPCustomRtfEdit*, int32_t, int32_t, int32_t, bool&) {
                 throw std::runtime_error("x");
             };
         },
         [&] { edit->Click(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The handlers and the two flags are reset before each row. A flag found set afterwards
        // can then come only from the call that failed.
        edit->OnMouseDown = nullptr;
        edit->OnDblClick = nullptr;
        edit->OnClick = nullptr;
        edit->Memo()->_FMouseDown = false;
        edit->Memo()->LockGUI = false;
        r.arm();
        clock->Advance(2000);
        EXPECT_THROW(r.run(), std::runtime_error);
        EXPECT_EQ(doc->UndoLevelDepth(), depth);
        EXPECT_FALSE(edit->Memo()->_FMouseDown);
        EXPECT_FALSE(edit->Memo()->LockGUI);
        EXPECT_FALSE(edit->InMouseDown());
        EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
        // Through the window the failure is reported, not passed into Qt, and
        // the editor goes on working.
        edit->OnMouseDown = nullptr;
        edit->OnDblClick = nullptr;
        edit->OnClick = nullptr;
        clock->Advance(2000);
        // An ordinary click through the window shows that the editor still works after the
        // failure.
        Click(PointOf(Par(0), 6));
        EXPECT_EQ(Cur()->active_posinpar, 6);
    }
}

// ---------------------------------------------------------------------------
// Markers over the page: the symbols of header rows and the drag markers
// ---------------------------------------------------------------------------

// A host's sort state kept by the edit link of header cells.
class SortStateLink : public TCustomParagraphObj, public IWPEditLinkCheck {
public:
    SortStateLink() : TCustomParagraphObj(125) {}
    // One state serves for every paragraph, so the argument is not looked at. The setter below
    // keeps the paragraph it was given, which lets a test see that the cell is passed and not the
    // template that carries the link.
    int32_t SortState(TParagraph*) override { return state; }
    void SetSortState(TParagraph* par, int32_t value) override {
        state = value;
        lastPar = par;
    }
    int32_t state = 0;
    TParagraph* lastPar = nullptr;
};

// Fixture for the symbols that float over a page. It builds a table with a header row and three
// data rows, and places markers by hand where painting would. The mouse is driven through the
// editor's own methods: ClickMarker hovers, presses, clicks and releases. A layout makes the page
// anew, so a marker has to be added again after one.
class MouseMarkerTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        Fill({QStringLiteral("Text davor"), QStringLiteral("Text danach")});
        table = TParagraph::CreateTable(Par(0));
        // A header row, then names with numbers in the second column.
        const char* rows[][2] = {{"Name", "Zahl"}, {"c", "10"}, {"a", "9"}, {"b", "100"}};
        int32_t id = 0;
        for (auto& r : rows) {
            // The rows get the ids 1 to 4, the header included, in the order of the list above.
            TParagraph* row = table->AppendNewRow(true);
            // Data rows carry their own ids, as rows of a data grid do.
            row->ASet(WPAT_ParID, ++id);
            for (const char* text : r)
                row->AppendNewCell(true)->SetText(QString::fromUtf8(text));
        }
        // Marks the first row as a header. Sorting leaves it on top, which the expected columns
        // beginning with its text rely on.
        Row(0)->prop.insert(paprIsHeader);
        Reformat();
    }
    // The markers go before the engine that owns them.
    void TearDown() override {
        // Every marker got a callback that points to the editor's engine. Freed later, after the
        // editor is gone, it would call into a destroyed object.
        edit->Memo()->Body()->GetAPage(0)->FreeDynamicObject(nullptr, false, true);
        MouseTest::TearDown();
    }
    // The data rows as at the start, whatever order a sort left.
    void ResetRows() {
        // Writes the texts back by position without moving any row, and clears the names and
        // options a sort test set. Row and cell numbers index the array unchecked, so the table
        // must still have four rows of two cells.
        const char* rows[][2] = {{"Name", "Zahl"}, {"c", "10"}, {"a", "9"}, {"b", "100"}};
        int k = 0;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar(), ++k) {
            int c = 0;
            for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar(), ++c) {
                cell->SetText(QString::fromUtf8(rows[k][c]));
                cell->SetName(QString());
                cell->ADel(WPAT_CellUIOpt);
            }
        }
    }
    TParagraph* Row(int r) {
        TParagraph* row = table->ChildPar();
        for (int i = 0; i < r; ++i)
            row = row->NextPar();
        return row;
    }
    TParagraph* Cell(int r, int c) {
        TParagraph* cell = Row(r)->ChildPar();
        for (int i = 0; i < c; ++i)
            cell = cell->NextPar();
        return cell;
    }
    QStringList Column(int c) {
        // Collects one column from top to bottom, the header included. A row with too few cells
        // gives an empty string, so the rows still line up.
        QStringList out;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
            TParagraph* cell = row->ChildPar();
            for (int i = 0; i < c && cell; ++i)
                cell = cell->NextPar();
            out << (cell ? cell->Text() : QString());
        }
        return out;
    }
    // A marker of the first page as painting lays it, 60 page pixels square
    // around a window point.
    TWPDynamicObject* AddMarker(TWPDynmicObjectType type, TParagraph* par, QPoint at) {
        TWPRTFEnginePaint* memo = edit->Memo();
        // The callback tells the engine when the marker is freed, so that it can drop its hover
        // and pressed pointers.
        auto m = std::make_unique<TWPDynamicObject>(
            [memo](TWPDynamicObject* o) { memo->DoFreeNotifyDynamicObject(o); });
        m->Owner = memo;
        m->ObjType = type;
        m->Par = par;
        m->Used = true;
        const QRect pr = PageRect(0);
        // From window to page pixels: 20 pixels from the page's corner are 20 * 600 / 96 = 125.
        // With 30 to each side the marker reaches from 95 to 155, about five window pixels around
        // the point.
        const int32_t x = (at.x() - pr.left()) * 600 / 96, y = (at.y() - pr.top()) * 600 / 96;
        m->X = m->HotR.left = x - 30;
        m->X1 = m->HotR.right = x + 30;
        m->Y = m->HotR.top = y - 30;
        m->Y1 = m->HotR.bottom = y + 30;
        // The page owns the marker from here on. The pointer returned is for comparing and is
        // valid until the marker is freed, for instance by a new layout.
        return edit->Memo()->Body()->GetAPage(0)->AddDynamicObject(std::move(m));
    }
    // A hover, a press and a release as the class library delivers them.
    void ClickMarker(QPoint at) {
        // The order matters: the move finds the marker under the mouse, the press takes hold of
        // it, the click carries out its action, and the release lets it go. Without the move first
        // the press would know of no marker and could go to the text.
        edit->MouseMove({}, at.x(), at.y());
        edit->MouseDown(mbLeft, {ssLeft}, at.x(), at.y());
        edit->Click();
        edit->MouseUp(mbLeft, {}, at.x(), at.y());
    }
    int32_t Option(TParagraph* p) {
        int32_t v = -1;
        return p->AGet(WPAT_CellUIOpt, v) ? v : -1;
    }
    // 20 pixels into the page's corner is within the 48 pixel margins, so no text lies under the
    // marker.
    QPoint MarkerPoint() { return PageRect(0).topLeft() + QPoint(20, 20); }
    TParagraph* table = nullptr;
};

// The option of the header cell holds the state of the symbol. With 1 a click sorts upwards and
// leaves 3; with 3 it sorts downwards and leaves 1. The bit 128 asks for text order and stays set.
// As numbers 9 comes before 10 and 100, where text order would put it last.
TEST_F(MouseMarkerTest, TheSortSymbolSortsByItsColumnAndTurnsTheOrder) {
    struct Row {
        const char* what;
        int32_t option;      // of the header cell before the click
        int markerColumn;    // the header cell the symbol stands in
        const char* header1; // a name of the header cell (empty: none)
        const char* want;    // the second column afterwards
        int32_t optionAfter;
    };
    const Row rows[] = {
        {"numbers ascending", 1, 1, "", "Zahl|9|10|100", 3},
        {"numbers reversed", 3, 1, "", "Zahl|100|10|9", 1},
        // Names sort only as text (as numbers they are all 0).
        {"as text", 1 | 128, 0, "", "Name|a|b|c", 1 | 2 | 128},
        // The first header cell names the data cells of the second column:
        // it sorts by that column.
        {"by the named column", 1, 0, "Zahl", "Zahl|9|10|100", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ResetRows();
        TParagraph* header = Cell(0, r.markerColumn);
        header->ASet(WPAT_CellUIOpt, r.option);
        if (*r.header1) {
            header->SetName(QString::fromUtf8(r.header1));
            // The name ties the header cell of the first column to the data cells of the second.
            // The sort has to follow the name and not the column the symbol stands in.
            for (int k = 1; k <= 3; ++k)
                Cell(k, 1)->SetName(QString::fromUtf8(r.header1));
        }
        TWPDynamicObject* marker = AddMarker(wpObjSort, header, MarkerPoint());
        clock->Advance(2000);
        ClickMarker(MarkerPoint());
        // With a name the second column is sorted, so that one is compared; otherwise it is the
        // column of the symbol.
        const int sorted = *r.header1 ? 1 : r.markerColumn;
        EXPECT_EQ(Column(sorted).join(QLatin1Char('|')), QString::fromUtf8(r.want));
        EXPECT_EQ(Option(Cell(0, r.markerColumn)), r.optionAfter);
        // The symbol is let go and no press went to the text.
        (void)marker;
        EXPECT_EQ(edit->Memo()->_HoverDynamicObjectPressed, nullptr);
        EXPECT_FALSE(edit->Memo()->_FMouseDown);
        // Goes through the table and everything behind it. An empty string from the check means
        // that the text and the attributes of a paragraph still fit together after the rows were
        // moved.
        for (TParagraph* p = table; p; p = p->globalnext())
            ASSERT_EQ(p->CheckCharArrays(), QString());
    }
}

// The option 32 allows folding and 64 is added while the row is hidden, so the value goes 32, 96,
// 32, 96. Only the row right below the header hides; the one after it stays visible.
TEST_F(MouseMarkerTest, TheCollapseSymbolHidesAndShowsTheNextRow) {
    Cell(0, 0)->ASet(WPAT_CellUIOpt, 32);
    const int32_t cursorPos = Cur()->active_posinpar;
    // The cursor's place is noted before the clicks and compared after them, since a press on a
    // symbol must not reach the text.
    TParagraph* cursorPar = Cur()->active_paragraph;
    struct Step {
        bool hidden;
        int32_t option;
    };
    for (const Step s : {Step{true, 96}, Step{false, 32}, Step{true, 96}}) {
        // The layout after each click makes the page anew: painting would
        // place the symbol again.
        AddMarker(wpObjCollapse, Cell(0, 0), MarkerPoint());
        clock->Advance(2000);
        ClickMarker(MarkerPoint());
        EXPECT_EQ(Row(1)->prop.contains(paprHidden), s.hidden);
        EXPECT_FALSE(Row(2)->prop.contains(paprHidden));
        EXPECT_EQ(Option(Cell(0, 0)), s.option);
    }
    // The press on the symbol did not place the cursor.
    EXPECT_EQ(Cur()->active_paragraph, cursorPar);
    EXPECT_EQ(Cur()->active_posinpar, cursorPos);
    // A symbol without the option does nothing.
    Cell(0, 1)->ADel(WPAT_CellUIOpt);
    // 40 pixels to the right is clear of the first symbol, which reaches only about 5 pixels from
    // its middle.
    TWPDynamicObject* other = AddMarker(wpObjCollapse, Cell(0, 1), MarkerPoint() + QPoint(40, 0));
    ClickMarker(MarkerPoint() + QPoint(40, 0));
    EXPECT_EQ(Option(Cell(0, 1)), -1);
    // Nothing was done, so no new layout took the marker away, and it is still the one under the
    // mouse.
    EXPECT_EQ(edit->Memo()->_HoverDynamicObject, other);
}

// When the header cell has a template whose paragraph object keeps a sort state, the click changes
// that state and leaves the rows alone. The state goes from 0 to 2 and back to 0, while the second
// column keeps its first order.
TEST_F(MouseMarkerTest, AnEditLinkKeepsTheSortStateInsteadOfSorting) {
    auto* link = new SortStateLink();
    // The paragraph holds the link from here on, so the test does not delete it and just reads it.
    Par(0)->ParagraphObjAdd(link);
    Cell(0, 1)->SetSourceTemplate(Par(0));
    Cell(0, 1)->ASet(WPAT_CellUIOpt, 1);
    AddMarker(wpObjSort, Cell(0, 1), MarkerPoint());
    ClickMarker(MarkerPoint());
    EXPECT_EQ(link->state, 2);
    // The link is told about the header cell that was clicked, not about the paragraph it hangs
    // on.
    EXPECT_EQ(link->lastPar, Cell(0, 1));
    EXPECT_EQ(Column(1).join(QLatin1Char('|')), QStringLiteral("Zahl|10|9|100"));
    clock->Advance(2000);
    // The marker of the first click still serves, because nothing was sorted and the page was not
    // laid out again.
    ClickMarker(MarkerPoint());
    EXPECT_EQ(link->state, 0);
    // A collapse symbol the link does not handle is let go.
    Cell(0, 1)->ASet(WPAT_CellUIOpt, 32);
    AddMarker(wpObjCollapse, Cell(0, 1), MarkerPoint() + QPoint(40, 0));
    ClickMarker(MarkerPoint() + QPoint(40, 0));
    EXPECT_FALSE(Row(1)->prop.contains(paprHidden));
    EXPECT_EQ(edit->Memo()->_HoverDynamicObject, nullptr);
    // Takes the template off again before the document is torn down, so the cell no longer refers
    // to the first paragraph.
    Cell(0, 1)->SetSourceTemplate(nullptr);
}

TEST_F(MouseTest, DraggingTheCursorMarkerMovesTheCursorToTheTextAbove) {
    // A marker below the cursor is dragged and the cursor follows. The finger or mouse is then
    // under the line, so the text position is looked for above it: 10 pixels below character 6
    // still means character 6.
    Fill({QStringLiteral("erste Zeile hier"), QStringLiteral("zweite Zeile")});
    Cur()->MoveTo(Par(0), 0);
    // The marker hangs below the cursor; dragging it 10 pixels below a
    // character puts the cursor at that character.
    const QPoint marker = PointOf(Par(1), 0) + QPoint(0, 30);
    TWPRTFEnginePaint* memo = edit->Memo();
    auto m = std::make_unique<TWPDynamicObject>(
        [memo](TWPDynamicObject* o) { memo->DoFreeNotifyDynamicObject(o); });
    m->Owner = memo;
    m->ObjType = wpObjCPPos;
    m->Par = Par(0);
    m->Used = true;
    const QRect pr = PageRect(0);
    const int32_t x = (marker.x() - pr.left()) * 600 / 96, y = (marker.y() - pr.top()) * 600 / 96;
    // Only the sensitive area is set, since nothing is painted here. 40 page pixels are about 6
    // window pixels to each side.
    m->HotR = {x - 40, y - 40, x + 40, y + 40};
    TWPDynamicObject* obj = memo->Body()->GetAPage(0)->AddDynamicObject(std::move(m));
    edit->MouseMove({}, marker.x(), marker.y());
    ASSERT_EQ(memo->_HoverDynamicObject, obj);
    edit->MouseDown(mbLeft, {ssLeft}, marker.x(), marker.y());
    EXPECT_EQ(memo->_HoverDynamicObjectPressed, obj);
    const QPoint to = PointOf(Par(0), 6) + QPoint(0, 10);
    edit->MouseMove({ssLeft}, to.x(), to.y());
    EXPECT_EQ(Cur()->active_paragraph, Par(0));
    EXPECT_EQ(Cur()->active_posinpar, 6);
    // The button is down while the mouse moves, but this drag carries the cursor and must not
    // select text.
    EXPECT_FALSE(Cur()->IsSelected(true));
    edit->MouseUp(mbLeft, {}, to.x(), to.y());
    EXPECT_EQ(memo->_HoverDynamicObjectPressed, nullptr);
    // Freeing the marker must also clear the engine's pointer to it. It is done here because this
    // fixture's TearDown does not remove markers.
    memo->Body()->GetAPage(0)->FreeDynamicObject(nullptr, false, true);
    EXPECT_EQ(memo->_HoverDynamicObject, nullptr);
}

// ---------------------------------------------------------------------------
// Text objects moved through the frame, the preview mark, the own menu
// ---------------------------------------------------------------------------

TEST_F(MouseTest, ATextObjectTakesItsFrameOnHoverAndMovesAsACharacter) {
    // A text object needs no click to be moved: with the option set, a hover already puts the
    // frame around it. Dropping it elsewhere moves its character in the text, unlike a positioned
    // picture, which gets new offsets. The whole move has to be one undo level.
    Fill({QStringLiteral("ab cd ef"), QStringLiteral("zweite Zeile")});
    TWPTextObj* obj = AddObject(Par(0), 3, wpobjTextObject, QStringLiteral("FORMCHECKBOX"));
    Reformat();
    edit->SetEditOptions(TWPEditOptionsSet{wpObjectMoving, wpActivateUndo});
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    doc->UndoClear();
    // The dump holds the full state of the document after preparing it. Comparing with it after
    // one undo would show any leftover in text, attributes or objects.
    const QString start = testing::DumpBlock(edit->Memo()->Body(), testing::DumpLevel::Full);
    // A form check box: a text object with a width of its own.
    const QPoint at = PointOf(Par(0), 3) + QPoint(3, 0);
    // Without the option no frame follows the hover.
    Hover(at);
    EXPECT_FALSE(edit->FrameVar()->active());
    edit->Memo()->SetEditOptionsEx2({wpTextObjectMoving});
    Hover(at);
    ASSERT_TRUE(edit->FrameVar()->active());
    EXPECT_EQ(edit->FrameVar()->WorkObj(), obj);
    // Off the object the frame goes.
    Hover(PointOf(Par(1), 2));
    EXPECT_FALSE(edit->FrameVar()->active());
    EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
    Hover(at);
    ASSERT_TRUE(edit->FrameVar()->active());
    // Dragged onto the second paragraph: the dotted mark shows where it
    // goes, and it goes there as a character, selected.
    const QPoint target = PointOf(Par(1), 7);
    Press(at);
    Move(at + QPoint(5, 0));
    Move(target);
    EXPECT_TRUE(edit->Memo()->FHasLastCaret);
    EXPECT_EQ(edit->Memo()->FHasLastCaretMode, wpDottedLine);
    Release(target);
    EXPECT_FALSE(edit->FrameVar()->active());
    EXPECT_FALSE(edit->Memo()->FHasLastCaret);
    // The paragraph is back to its eight visible characters, so the placeholder went along with
    // the object and was not copied.
    EXPECT_EQ(Par(0)->CharCount, 8);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("ab cd ef"));
    // Looked up at the target position, as the object at the new place need not be the same one.
    // Position 7 is the first letter of the second word, which the object now stands in front of.
    TWPTextObj* moved = Par(1)->GetObjectRef(7);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Name(), QStringLiteral("FORMCHECKBOX"));
    EXPECT_EQ(Cur()->SelectedObject(), moved);
    EXPECT_EQ(edit->LastMovedObject(), moved);
    for (TParagraph* p = Par(0); p; p = p->NextPar())
        ASSERT_EQ(p->CheckCharArrays(), QString());
    EXPECT_EQ(doc->UndoLevelDepth(), 0);
    // One undo level puts it back.
    doc->Undo();
    EXPECT_EQ(testing::DumpBlock(edit->Memo()->Body(), testing::DumpLevel::Full).toStdString(),
              start.toStdString());
}

TEST_F(MouseTest, ATextObjectStaysWhereTheTargetIsProtectedOrTheEditorReadOnly) {
    // Makes the same drag as the test before twice, once in a read-only editor and once onto a
    // protected paragraph. The object must still be at 3 and the target must still have its 12
    // characters.
    Fill({QStringLiteral("ab cd ef"), QStringLiteral("zweite Zeile")});
    TWPTextObj* obj = AddObject(Par(0), 3, wpobjTextObject, QStringLiteral("FORMCHECKBOX"));
    Reformat();
    edit->SetEditOptions(TWPEditOptionsSet{wpObjectMoving, wpActivateUndo});
    edit->Memo()->SetEditOptionsEx2({wpTextObjectMoving});
    struct Row {
        const char* what;
        bool readOnly;
        bool protectTarget;
    };
    const Row rows[] = {{"read-only", true, false}, {"protected target", false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        edit->SetReadonly(r.readOnly);
        if (r.protectTarget) {
            // Protection takes two settings here: the attribute on the paragraph, and the editor's
            // list of what counts as protected. Both are taken back at the end of the row.
            Par(1)->ASet(WPAT_ParProtected, 1);
            edit->Memo()->SetProtectedProp({ppParProtected});
        }
        // A form check box: a text object with a width of its own.
        const QPoint at = PointOf(Par(0), 3) + QPoint(3, 0);
        const QPoint target = PointOf(Par(1), 7);
        clock->Advance(2000);
        Hover(at);
        Press(at);
        Move(at + QPoint(5, 0));
        Move(target);
        Release(target);
        EXPECT_EQ(Par(0)->GetObjectRef(3), obj);
        EXPECT_EQ(Par(1)->CharCount, 12);
        Par(1)->ADel(WPAT_ParProtected);
        edit->Memo()->SetProtectedProp({});
    }
    edit->SetReadonly(false);
}

TEST_F(MouseTest, CursorPreviewShowsADottedMarkForAMoment) {
    // With the option a hover marks where a click would put the cursor. The mark is one pixel
    // wide, has the height of the cursor at that position, and goes away by itself.
    Fill({QStringLiteral("ab cd ef")});
    edit->Memo()->SetViewOptionsEx({wpCursorPreview});
    Hover(PointOf(Par(0), 5));
    ASSERT_TRUE(edit->Memo()->FHasLastCaret);
    EXPECT_EQ(edit->Memo()->FHasLastCaretMode, wpDottedLine);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(edit->Memo()->GetCursorXYWH(x, y, w, h, Par(0), 5));
    EXPECT_EQ(edit->Memo()->FLastCaretRect, QRect(x, y, 1, h));
    // The timer of the hover takes it away.
    clock->Advance(150);
    // The manual clock starts nothing by itself. After moving the time on, the editor has to be
    // asked to look at its timers, and 150 ms is enough for this one.
    edit->CheckTimer();
    EXPECT_FALSE(edit->Memo()->FHasLastCaret);
    // Without the option there is none.
    edit->Memo()->SetViewOptionsEx({});
    Hover(PointOf(Par(0), 2));
    EXPECT_FALSE(edit->Memo()->FHasLastCaret);
}

TEST_F(MouseTest, TheControlsOwnMenuPopsUpWhenNothingElseTookTheRequest) {
    // A request for a menu first goes to the word event. If that aborts, or the menu is not set to
    // pop up by itself, nothing is shown.
    Fill({QStringLiteral("ab cd ef")});
    QMenu menu;
    menu.addAction(QStringLiteral("Kopieren"));
    struct Row {
        const char* what;
        bool autoPopup;
        bool wordHandlerAborts;
        bool shown;
    };
    const Row rows[] = {
        {"auto popup", true, false, true},
        {"without auto popup", false, false, false},
        {"the word event took it", true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        edit->SetPopupMenu(&menu, r.autoPopup);
        edit->OnMouseDownWord = nullptr;
        if (r.wordHandlerAborts)
            edit->OnMouseDownWord = [](TWPCustomRtfEdit*, TMouseButton, TShiftState, int32_t,
                                       int32_t, TParagraph*, int32_t, int32_t, int32_t, QString&,
                                       uint32_t&, bool& abort) { abort = true; };
        const QPoint at = PointOf(Par(0), 1);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(edit->viewport(), &e);
        EXPECT_EQ(menu.isVisible(), r.shown);
        // Acceptance is required only when the menu was shown. In the other rows the event may end
        // either way, since the word handler may have dealt with it.
        EXPECT_TRUE(e.isAccepted() || !r.shown);
        if (r.shown) {
            // The menu is told which editor it was opened for, so an action shared by several
            // editors can find the right one.
            EXPECT_EQ(menu.property("PopupComponent").value<QObject*>(), edit.get());
        }
        menu.hide();
    }
    // From the keyboard the menu goes to the caret.
    edit->OnMouseDownWord = nullptr;
    edit->SetPopupMenu(&menu, true);
    // The point (0, 0) is no real position; a keyboard request has none. The check is that the
    // menu appears at all.
    QContextMenuEvent k(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QCoreApplication::sendEvent(edit->viewport(), &k);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    edit->SetPopupMenu(nullptr);
}

// ---------------------------------------------------------------------------
// Random edits with mouse and keys
// ---------------------------------------------------------------------------

TEST_F(MouseTest, RandomEditsWithMouseAndKeysKeepTheTextSoundAndUndoToTheStart) {
    // Runs random clicks, drags and keys over a text with a table, a merge field and a protected
    // paragraph. After every step the inner arrays must fit together, and after every run undo
    // must lead back to exactly the first state.
    Fill({QStringLiteral("Erste Zeile mit etwas Text"), QStringLiteral("geschuetzter Absatz"),
          QStringLiteral("dritte Zeile"), QStringLiteral("Ende")});
    // A table, a merge field and a protected paragraph.
    TParagraph* table = TParagraph::CreateTable(Par(2));
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 2; ++c) {
            TParagraph* cell = row->AppendNewCell(true);
            cell->SetText(QStringLiteral("Zelle %1%2").arg(r).arg(c));
            cell->ASet(WPAT_COLWIDTH, 2880);
        }
    }
    // The field is a pair of an opening and a closing object in the text. Edits that delete one of
    // them without the other are what the check for end tags below looks for.
    Par(0)->AppendNewObjectPair(wpobjMergeField, QStringLiteral("NAME"), 0);
    Par(0)->Append(QStringLiteral(" danach"));
    Par(1)->ASet(WPAT_ParProtected, 1);
    // Selections that reach into it do not delete it either.
    edit->Memo()->SetProtectedProp({ppParProtected, ppProtectSelectedTextToo});
    edit->SetEditOptions(TWPEditOptionsSet{wpActivateUndo, wpTableResizing, wpTableColumnResizing,
                                           wpTableRowResizing, wpObjectMoving});
    Reformat();
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    TWPRTFDataBlock* body = edit->Memo()->Body();
    // The paragraphs that hold text, in document order. The table and its rows have children and
    // are left out; the cells are in. It is built anew for every use, since the edits add and
    // remove paragraphs.
    auto leaves = [&] {
        std::vector<TParagraph*> out;
        for (TParagraph* p = body->FirstPar(); p; p = p->globalnext())
            if (!p->ChildPar()) out.push_back(p);
        return out;
    };
    // Keys go to the editor itself and not to the viewport, which gets the mouse events.
    auto key = [&](int k, Qt::KeyboardModifiers m, const QString& text) {
        QKeyEvent ev(QEvent::KeyPress, k, m, text);
        QCoreApplication::sendEvent(edit.get(), &ev);
    };
    // A drag that starts from a selection is dropped nowhere.
    const TWPCustomRtfEdit::DragExecFunction savedExec = TWPCustomRtfEdit::DragExec();
    TWPCustomRtfEdit::DragExec() = [](QDrag*) { return Qt::IgnoreAction; };
    // The function is static and shared by every editor. Restoring it in a destructor also covers
    // the early return of a failed assertion.
    struct RestoreExec {
        TWPCustomRtfEdit::DragExecFunction saved;
        ~RestoreExec() { TWPCustomRtfEdit::DragExec() = saved; }
    } restoreExec{savedExec};
    // Key steps taken while the selection reached into the protected
    // paragraph: the runs must try it, or the check below proves nothing.
    int attempts = 0;
    // Counts at most one attempt per step: it returns at the first selected character of the
    // protected paragraph. Without a selection there is nothing to try.
    auto noteAttempt = [&] {
        TWPRTFDataCursor* cur = edit->Memo()->Cursor();
        if (!cur->IsSelected(true)) return;
        for (TParagraph* p : leaves())
            if (p->Text() == QStringLiteral("geschuetzter Absatz")) {
                for (int32_t i = 0; i < p->CharCount; ++i)
                    if (cur->IsTextSelected(p, i)) {
                        ++attempts;
                        return;
                    }
            }
    };
    // The seeds are fixed and the numbers are used by remainder, without a distribution of the
    // library. The generator's sequence is laid down by the C++ standard, so a failing seed and
    // step can be repeated.
    for (unsigned seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        Pump();
        // Clears what earlier steps recorded, so undoing everything ends at the dump taken next
        // and not before it.
        doc->UndoClear();
        const QString start = testing::DumpBlock(body, testing::DumpLevel::Full);
        std::mt19937 rng(seed);
        // A point of the text, or nothing when the layout does not show it.
        auto randomPoint = [&](QPoint& at) {
            const std::vector<TParagraph*> pars = leaves();
            TParagraph* par = pars[rng() % pars.size()];
            // The remainder by CharCount + 1 also allows the place behind the last character. An
            // empty paragraph gives 0.
            const int32_t pos =
                par->CharCount > 0 ? int32_t(rng() % uint32_t(par->CharCount + 1)) : 0;
            int32_t k = -1, x = 0, y = 0;
            if (!edit->Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y,
                                                  {wpUseBaseline, wpCalcScrolling}))
                return false;
            at = QPoint(x + 1, y - 3);
            // A point outside the viewport is refused too. The mouse step is then skipped, but the
            // random numbers are used up, so the run stays repeatable.
            return edit->viewport()->rect().contains(at);
        };
        for (int step = 0; step < 80; ++step) {
            // Between 50 and 1549 ms pass. That lies on both sides of the limits tested above, 500
            // ms for the margin and 700 ms after a double click, so both ways are taken.
            clock->Advance(int64_t(50 + rng() % 1500));
            QPoint a, b;
            const unsigned what = rng() % 10;
            // The steps 4 to 7 and 9 type or delete, and an attempt is noted before they run. Step
            // 8 extends the selection with Shift and an arrow key and changes no text.
            if (what >= 4 && what != 8) noteAttempt();
            switch (what) {
            case 0:
                if (randomPoint(a)) Click(a);
                break;
            case 1:
                if (randomPoint(a) && randomPoint(b)) {
                    Press(a);
                    // A small step first, as in the drag tests. The press may fall on text that is
                    // already selected; then a drag and drop starts, which is refused.
                    Move(a + QPoint(3, 0));
                    Move(b);
                    Release(b);
                }
                break;
            case 2:
                if (randomPoint(a)) Click(a, Qt::ShiftModifier);
                break;
            case 3:
                if (randomPoint(a)) DClick(a);
                break;
            case 4:
                key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                break;
            case 5:
                key(Qt::Key_Return, Qt::NoModifier, QString());
                break;
            case 6:
                key(Qt::Key_Tab, Qt::NoModifier, QString());
                break;
            case 7:
                key(rng() % 2 ? Qt::Key_Delete : Qt::Key_Backspace, Qt::NoModifier, QString());
                break;
            case 8:
                key(rng() % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier, QString());
                break;
            default:
                key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                break;
            }
            Pump(2);
            // The protected paragraph is still there, whole.
            const std::vector<TParagraph*> now = leaves();
            ASSERT_TRUE(std::any_of(now.begin(), now.end(), [](TParagraph* p) {
                return p->Text() == QStringLiteral("geschuetzter Absatz");
            })) << step;
            // Read after the step, because an edit can add attribute sets to the cache. An index
            // at or above this count would point past its end.
            const int32_t cacheSize = doc->RTFProps()->Attributes()->CacheCount();
            for (TParagraph* p = body->FirstPar(); p; p = p->globalnext()) {
                ASSERT_EQ(p->CheckCharArrays(), QString()) << step;
                for (int i = 0; i < p->CharCount; ++i) {
                    if (size_t(i) < p->CharAttr.size()) {
                        // The mask removes the flag bits; compared with them, a flagged character
                        // would look like an index far too large.
                        ASSERT_LT(int32_t(p->CharAttr[size_t(i)] & 0x00FFFFFFu), cacheSize);
                    }
                    // Only characters that stand for an object are asked for one. An opening tag
                    // must still have its partner, and both must carry the same tag number.
                    TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                    if (o && o->IsOpening()) {
                        ASSERT_NE(o->EndTag(), nullptr) << step;
                        EXPECT_EQ(o->EndTag()->Tag(), o->Tag());
                    }
                }
            }
        }
        Pump();
        // Undoes until nothing is left. The limit of 3000 is far above the 80 steps of a run and
        // keeps an undo that never empties from hanging the test.
        for (int i = 0; i < 3000 && doc->CanUndo(); ++i)
            doc->Undo();
        EXPECT_EQ(testing::DumpBlock(body, testing::DumpLevel::Full).toStdString(),
                  start.toStdString());
        // No undo level may be left open by a drag or a key, and no override cursor may remain on
        // the stack.
        EXPECT_EQ(doc->UndoLevelDepth(), 0);
        EXPECT_EQ(edit->MouseOverrideCursorDepth(), 0);
    }
    // Taken over the three seeds together. If no step had met a selection in the protected
    // paragraph, its survival would say nothing about the protection.
    EXPECT_GT(attempts, 0);
}
} // namespace
} // namespace verbora
