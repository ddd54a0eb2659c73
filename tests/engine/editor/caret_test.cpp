/*
 * Checks how an editor's caret follows the text cursor: when it is active, where it stands, how
 * large it is, when it blinks and what it paints. The fixture tests lay out numbered paragraphs,
 * move the cursor, call UpdatePos and compare the caret with the rectangle the editor reports for
 * the cursor. The caret is read after UpdatePos, so a new check needs that call after each move.
 * Painting goes to a recording canvas, where no records means nothing was drawn. The blink test
 * works without the fixture and compares several editors under a temporary blink time.
 */
#include "engine/editor/caret.h"

#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/model/attr_cache.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/recording_canvas.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <algorithm>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Sets the saved blink time for the test and restores it.
struct BlinkTimeGuard {
    // The initializer runs before the constructor body, so this holds the old time when the body
    // overwrites it.
    int32_t saved = WPSavedCaretBlinkTime();
    explicit BlinkTimeGuard(int32_t time) { WPSavedCaretBlinkTime() = time; }
    ~BlinkTimeGuard() { WPSavedCaretBlinkTime() = saved; }
};

// A shown editor that always shows its caret (no focus needed) over a few
// paragraphs measured from the font files (line heights follow the font
// size): the first at 12 pt, the second at 24 pt.
class CaretTest : public ::testing::Test {
protected:
    void SetUp() override { Make(); }
    // Builds everything anew, so a test may call it again with another count. The old editor is
    // then destroyed, and pointers a test took from it before are no longer valid. The count must
    // be at least 2, because the first two paragraphs get their own font sizes.
    void Make(int count = 4) {
        edit = ShownEditor::Make();
        edit->SetAlwaysShowCaret(true);
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << QStringLiteral("Zeile %1 mit Text").arg(i);
        // Sizes before layout; FillAndFormat sets the text only.
        testing::FillAndFormat(*edit, texts, 2880, 2880);
        pars.clear();
        for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            pars.push_back(p);
        TWPAttrCache* cache = edit->GetRTData()->RTFProps()->Attributes();
        // Characters store an index into the attribute cache, not the attribute itself. So the
        // first character's attribute is copied, its size changed, and the index of the result
        // written to every character. Sizes are in hundredths of a point: 1200 is 12 pt and 2400
        // is 24 pt.
        for (int i : {0, 1}) {
            TWPCharAttr attr;
            cache->GetCharAttr(pars[size_t(i)]->CharAttr[0], attr);
            attr.SetCode(WPAT_CharFontSize, i == 0 ? 1200 : 2400);
            const uint32_t index = uint32_t(cache->GetIndex(attr));
            for (int k = 0; k < pars[size_t(i)]->CharCount; ++k)
                pars[size_t(i)]->CharAttr[size_t(k)] = index;
        }
        // The attributes were written straight into the paragraphs' arrays, so each paragraph is
        // marked by hand to be laid out again.
        for (TParagraph* p : pars)
            p->prop.insert(paprMustInit);
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
        edit->Memo()->InitializePaintPages();
        edit->Resize();
        Pump();
        // The cursor and the caret belong to the editor and are fetched again each time it is
        // rebuilt.
        cur = edit->TextCursor();
        cur->MoveTo(pars[0], 1);
        caret = edit->Caret();
        caret->SetVisible(true);
    }
    // The rectangle the caret is measured against. Without one the test fails here, and the zeros
    // are returned.
    QRect CursorRect() {
        int32_t x = 0, y = 0, w = 0, h = 0;
        EXPECT_TRUE(edit->GetCursorXYWH(x, y, w, h));
        return QRect(x, y, w, h);
    }

    // Declared before the editor and therefore destroyed after it, so the engine unit is still
    // there while the editor goes away.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    std::vector<TParagraph*> pars;
    TWPRTFDataCursor* cur = nullptr;
    TWPCaret* caret = nullptr;
};

TEST_F(CaretTest, ASelectionHidesTheCaretAndCollapsingShowsItAtTheNewPlace) {
    caret->UpdatePos();
    ASSERT_TRUE(caret->active());
    struct Case {
        const char* name;
        TWPClipboardOptions options;
        bool alwaysShow;
        bool wantShown;
        bool wantPositionKept; // the caret follows the cursor though hidden
    };
    const Case cases[] = {
        {"plain selection", {}, false, false, false},
        {"with AlwaysShowCaret: hidden, but placed", {}, true, false, true},
        {"wpDontHideCaret", {wpDontHideCaret}, false, true, true},
        {"wpDontHideCaret and AlwaysShowCaret", {wpDontHideCaret}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetClipboardOptions(c.options);
        edit->SetAlwaysShowCaret(c.alwaysShow);
        cur->HideSelection();
        cur->MoveTo(pars[0], 1);
        // Switched on for this one update only, so that every case starts with an active caret at
        // the same place, with or without focus. The case's own setting returns before the
        // selection is made.
        edit->SetAlwaysShowCaret(true);
        caret->UpdatePos();
        edit->SetAlwaysShowCaret(c.alwaysShow);
        cur->SelectParagraph(pars[2]);
        ASSERT_TRUE(cur->IsSelected());
        caret->UpdatePos();
        const bool shown = caret->active() && caret->Created();
        EXPECT_EQ(shown, c.wantShown);
        const QRect there = CursorRect();
        // For a plain selection the position is left open, since the caret need not follow the
        // cursor there.
        if (c.wantPositionKept) {
            EXPECT_EQ(caret->X(), there.x());
            EXPECT_EQ(caret->Y(), there.y());
        }
        // Painted only when shown.
        kesto::platform::RecordingCanvas canvas;
        caret->Paint(&canvas);
        // Being shown is not enough to be painted: the editor must also have the focus or always
        // show its caret. In the third case an editor without focus thus has an active caret but
        // records nothing.
        EXPECT_EQ(canvas.records().empty(), !(shown && (c.alwaysShow || edit->hasFocus())));
        // Collapsed at another place: shown there.
        cur->HideSelection();
        cur->MoveTo(pars[3], 4);
        edit->SetAlwaysShowCaret(true);
        caret->UpdatePos();
        EXPECT_TRUE(caret->active());
        const QRect now = CursorRect();
        EXPECT_EQ(caret->X(), now.x());
        EXPECT_EQ(caret->Y(), now.y());
        EXPECT_NE(now.y(), there.y()); // another line than the selection's end
    }
}

TEST_F(CaretTest, NoCaretInAReportBandParagraph) {
    for (TWPParagraphType type :
         {wpIsReportGroup, wpIsReportHeaderBand, wpIsReportDataBand, wpIsReportFooterBand}) {
        SCOPED_TRACE(int(type));
        pars[2]->SetParagraphType(type);
        cur->MoveTo(pars[2], 0);
        caret->UpdatePos();
        EXPECT_FALSE(caret->active());
        // Activating the caret directly must be refused as well, not only through UpdatePos.
        caret->SetActive(true);
        EXPECT_FALSE(caret->active());
        kesto::platform::RecordingCanvas canvas;
        caret->Paint(&canvas);
        EXPECT_TRUE(canvas.records().empty());
        // Back to a standard paragraph without moving the cursor: the caret returns, so the
        // paragraph type alone kept it away. It also gives the next type an active caret to start
        // from.
        pars[2]->SetParagraphType(wpIsSTDPar);
        caret->UpdatePos();
        EXPECT_TRUE(caret->active());
    }
}

TEST_F(CaretTest, ALargerLineRecreatesTheCaretAndSizesHaveTheirMinimum) {
    cur->MoveTo(pars[0], 2);
    caret->UpdatePos();
    ASSERT_TRUE(caret->active());
    const QRect small = CursorRect();
    EXPECT_EQ(caret->Height(), small.height());
    // The width follows the cursor rectangle but never falls below the minimum, so a very thin
    // cursor still gets a visible caret.
    EXPECT_EQ(caret->Width(), std::max(small.width(), kCaretMinWidth));
    EXPECT_GE(caret->Width(), 3);
    // Compared after the move to the larger line, to tell a caret made anew from one that merely
    // moved.
    const int32_t made = caret->CreateCount();
    cur->MoveTo(pars[1], 2);
    caret->UpdatePos();
    const QRect large = CursorRect();
    ASSERT_GT(large.height(), small.height()); // the 24-point line
    EXPECT_TRUE(caret->active());
    EXPECT_EQ(caret->Height(), large.height());
    EXPECT_GT(caret->CreateCount(), made); // made anew with the new size
    // The same size again makes nothing anew.
    const int32_t after = caret->CreateCount();
    caret->UpdatePos();
    EXPECT_EQ(caret->CreateCount(), after);

    // Zoomed far out a 12-point line is lower than 4 pixels.
    edit->SetZooming(10);
    Pump();
    cur->MoveTo(pars[0], 2);
    const QRect tiny = CursorRect();
    // Makes sure the minimum is really put to use. A 12-point size is 16 pixels at 96 per inch and
    // less than 2 at a tenth of that, so the height expected below cannot come from the line.
    ASSERT_LT(tiny.height(), kCaretMinHeight);
    caret->UpdatePos();
    EXPECT_EQ(caret->Height(), kCaretMinHeight);
    EXPECT_GE(caret->Width(), kCaretMinWidth);
}

TEST_F(CaretTest, SinglePageModeWithoutARectangleKeepsTheCaretAtTheShownPage) {
    // A document of several pages shows one page only.
    Make(120);
    // With at least four pages, page number 2 has pages both before and after it, whether counting
    // starts at 0 or 1. Both cases below depend on that.
    ASSERT_GE(edit->GetRTData()->Body()->_PageListCount(), 4);
    caret->UpdatePos();
    // Taken while the cursor still has a rectangle; later there is none to derive a height from,
    // and the caret has to keep this one.
    const int32_t height = caret->Height();
    TWPRTFEnginePaint* memo = edit->Memo();
    memo->SetSinglePageMode(true);
    memo->SetPageNumber(2);
    Pump();
    ASSERT_EQ(memo->PageNumber(), 2);
    struct Case {
        const char* name;
        int parIndex;
        bool before;
    };
    const Case cases[] = {{"cursor on the first page", 0, true},
                          {"cursor on the last page", 119, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cur->MoveTo(pars[size_t(c.parIndex)], 0);
        int32_t x = 0, y = 0, w = 0, h = 0;
        ASSERT_FALSE(memo->GetCursorXYWH(x, y, w, h)); // not on the shown page
        caret->SetVisible(true);
        caret->UpdatePos();
        EXPECT_EQ(caret->X(), 0);
        EXPECT_EQ(caret->Height(), height); // kept
        // A cursor before the shown page puts the caret at the scroll offset, converted from
        // screen resolution to the current one: an offset of 100 at 192 against 96 pixels per inch
        // gives 200. The lower bound of 1 keeps the divisor from being zero. A cursor after the
        // page puts the caret at the bottom edge, for example at 580 in a viewport of 600 with a
        // height of 20.
        if (c.before)
            EXPECT_EQ(caret->Y(), MulDiv(edit->YOffset(), memo->CurrentYPixelsPerInch(),
                                         std::max(1, WPScreenResolution())));
        else
            EXPECT_EQ(caret->Y(), edit->viewport()->height() - height);
    }
}

// Waits (bounded) until the caret's blink phase is `on`.
bool WaitForPhase(const TWPCaret& caret, bool on, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (caret.BlinkPhaseOn() == on) return true;
        // Timers fire only while events are processed, so a plain sleep would never see the phase
        // change. The limit of 10 ms keeps the elapsed time checked often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Looks once more, because the last round of events may have changed the phase just as the
    // time ran out.
    return caret.BlinkPhaseOn() == on;
}

TEST(CaretBlinkTest, BlinkingIsPerEditorAndAFlashTimeOfZeroMeansNone) {
    EditingEngineUnit unit;
    // Read before anything is changed, to show later that switching off one caret leaves the
    // application's own setting alone.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Set before the editors are made, since they take up the blink time that is in force at that
    // moment.
    BlinkTimeGuard guard(200);
    auto a = ShownEditor::Make();
    auto b = ShownEditor::Make();
    for (TWPCustomRtfEdit* e : {a.get(), b.get()}) {
        e->SetAlwaysShowCaret(true);
        ASSERT_TRUE(e->CheckHasBody());
        e->Caret()->SetVisible(true);
        e->Caret()->UpdatePos();
        ASSERT_TRUE(e->Caret()->active());
        EXPECT_TRUE(e->Caret()->blink());
        EXPECT_TRUE(e->Caret()->Blinking());
    }
    // The caret goes off and on again; painted only in the on phase.
    ASSERT_TRUE(WaitForPhase(*b->Caret(), false, 2000));
    kesto::platform::RecordingCanvas off;
    b->Caret()->Paint(&off);
    EXPECT_TRUE(off.records().empty());
    ASSERT_TRUE(WaitForPhase(*b->Caret(), true, 2000));
    kesto::platform::RecordingCanvas on;
    b->Caret()->Paint(&on);
    // The whole caret is a single drawing operation.
    EXPECT_EQ(on.dump().size(), 1);

    // Off in one editor: the other goes on blinking, and nothing outside
    // the editor changes.
    a->Caret()->SetBlink(false);
    EXPECT_FALSE(a->Caret()->blink());
    EXPECT_FALSE(a->Caret()->Blinking());
    EXPECT_TRUE(a->Caret()->active());
    EXPECT_TRUE(a->Caret()->BlinkPhaseOn()); // steady
    EXPECT_TRUE(b->Caret()->blink());
    EXPECT_TRUE(b->Caret()->Blinking());
    EXPECT_EQ(WPSavedCaretBlinkTime(), 200);
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flash);
    // The second caret reaches its off phase while the first stays on, so the two do not share one
    // phase.
    ASSERT_TRUE(WaitForPhase(*b->Caret(), false, 2000));
    EXPECT_TRUE(a->Caret()->BlinkPhaseOn());
    a->Caret()->SetBlink(true);
    EXPECT_TRUE(a->Caret()->Blinking());

    // A flash time of 0 at start-up: editors made then do not blink.
    WPSavedCaretBlinkTime() = kCaretNoBlinkTime;
    auto c = ShownEditor::Make();
    c->SetAlwaysShowCaret(true);
    ASSERT_TRUE(c->CheckHasBody());
    c->Caret()->SetVisible(true);
    c->Caret()->UpdatePos();
    // Not blinking does not mean hidden: the caret is active and simply stays on.
    EXPECT_TRUE(c->Caret()->active());
    EXPECT_FALSE(c->Caret()->blink());
    EXPECT_FALSE(c->Caret()->Blinking());
    // Switched on by hand it stays steady: there is no time to blink with.
    c->Caret()->SetBlink(true);
    EXPECT_FALSE(c->Caret()->Blinking());
}

} // namespace
} // namespace verbora
