/*
 * Tests how the editor window follows its document and its host: scroll bars, boxes that size
 * themselves, focus, zoom shortcuts, picture wrap and the screen lock. Most tests run a table of
 * cases, and many build a new shown editor for each row so that no state reaches the next. Text is
 * laid out on a fixed-metric device where sizes matter, one call is made, and the engine's state,
 * the pending updates and the host's callbacks are compared. Updates are posted and run only in
 * Pump, so a pending update has to be checked before the next Pump, and old ones have to be pumped
 * away before the call under test.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/caret.h"
#include "engine/editor/edit_box_links.h"
#include "engine/editor/editor_environment.h"
#include "engine/model/line_generation.h"
#include "platform/clock.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// What the window told about a bar.
struct BarInfo {
    // -1 is a value no report is expected to give, so a field that was never filled stands out.
    int32_t range = -1, page = -1, position = -1;
};

TEST(RtfEditViewTest, ScrollBarsScaleLongDesktopsDownTo20000Steps) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    // The rows cover a desktop that needs no bar, one whose pixels are also its bar steps, one
    // that has to be scaled down, and one where the host is still told the values although the
    // editor shows no bars itself.
    struct Case {
        const char* what;
        int paragraphs;
        int32_t zoom;
        TScrollStyle bars;
    } cases[] = {
        {"a desktop smaller than the window", 5, 100, ssBoth},
        {"a desktop of a few windows", 120, 300, ssBoth},
        {"a desktop beyond 20000 pixels", 3000, 300, ssBoth},
        {"no bars shown", 3000, 300, ssNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        // Keeps only the last report for each bar; an earlier one made during layout is
        // overwritten.
        std::map<TScrollStyle, BarInfo> told;
        edit->OnUpdateExternScrollbar = [&](TWPCustomRtfEdit* sender, TScrollStyle bar,
                                            int32_t range, int32_t page, int32_t pos) {
            EXPECT_EQ(sender, edit.get());
            told[bar] = {range, page, pos};
        };
        QStringList texts;
        for (int i = 0; i < c.paragraphs; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        edit->SetScrollBars(c.bars);
        edit->SetZooming(c.zoom);
        Pump();
        TWPRTFEnginePaint* memo = edit->Memo();
        const int32_t desk = memo->DeskHeight();
        const int32_t window = memo->WindowHeight();
        // Scroll to the middle and let the bars follow.
        memo->SetTopOffset((desk - window) / 2);
        // Asked for by hand, so that the report read below surely belongs to the new offset.
        edit->UpdateVertScrollBar();
        ASSERT_EQ(told.count(ssVertical), 1u);
        const BarInfo v = told[ssVertical];
        // Up to 20000 pixels a step is a pixel. A desktop of 40000 gets the factor 0.5, so a
        // window of 600 becomes a page of 300 steps. The test for less than 1 keeps an empty
        // desktop out of the division.
        const double f = desk < 1 ? 1.0 : std::min(1.0, 20000.0 / desk);
        EXPECT_FLOAT_EQ(edit->ScrollVMulti(), float(f));
        if (desk <= window) {
            EXPECT_EQ(v.range, 0);
            EXPECT_EQ(v.page, 0);
        } else {
            // The product is formed with the factor cut to float and then widened again, and it is
            // rounded, whereas page and position below are multiplied in float and cut off. Other
            // types or another rounding could put the expected numbers one step off.
            EXPECT_EQ(v.range, int32_t(std::llround(desk * double(float(f)))));
            EXPECT_LE(v.range, 20000);
            EXPECT_EQ(v.page, int32_t(window * float(f)));
            EXPECT_EQ(v.position, int32_t(memo->TopOffset() * float(f)));
        }
        QScrollBar* bar = edit->verticalScrollBar();
        // A bar that is switched off, or whose page covers the whole range, must end with a
        // maximum of 0. Otherwise the maximum is the range less one page, because the value of a
        // Qt bar marks the top of the visible part.
        const bool shown = c.bars == ssBoth && v.range > v.page;
        EXPECT_EQ(bar->maximum(), shown ? v.range - v.page : 0);
        if (!shown) continue;
        EXPECT_EQ(bar->value(), v.position);
        // Moving the bar scrolls by the bar's steps turned back into pixels.
        const int32_t target = bar->maximum() / 3;
        // Setting the value does what a drag of the bar does. With a factor of 0.5, step 3000
        // stands for pixel 6000.
        bar->setValue(target);
        EXPECT_EQ(memo->TopOffset(), int32_t(target / edit->ScrollVMulti()));
        // The horizontal bar of these layouts spans the desktop's width.
        edit->UpdateHorzScrollBar();
        ASSERT_EQ(told.count(ssHorizontal), 1u);
        EXPECT_EQ(told[ssHorizontal].range,
                  memo->DeskWidth() > memo->WindowWidth() ? memo->DeskWidth() : 0);
    }
}

TEST(RtfEditViewTest, EditBoxesGrowWithTheirText) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    // The handler gets the wanted height by reference and may replace it or refuse the change. The
    // smallest height applies to its answer too, so asking for 5 gives 10.
    struct Case {
        const char* what;
        int paragraphs;
        int32_t handlerHeight; // -1: the handler leaves the height alone
        bool veto;
    } cases[] = {
        {"three lines", 3, -1, false},
        {"ten lines", 10, -1, false},
        {"the handler sets the height", 10, 123, false},
        {"the handler refuses", 10, -1, true},
        // A box never shrinks below 10 pixels.
        {"the handler asks for 5 pixels", 10, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        edit->SetScrollBars(ssNone);
        QStringList texts;
        for (int i = 0; i < c.paragraphs; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        edit->SetLayoutMode(wplayNormal);
        Pump();
        // Read after the pump, so that the row with the refusal compares against a settled height.
        const int before = edit->height();
        int asked = 0;
        edit->OnEditBoxChangeHeight = [&](TWPCustomRtfEdit* sender, int32_t&, int32_t& h,
                                          bool& change) {
            EXPECT_EQ(sender, edit.get());
            ++asked;
            if (c.handlerHeight >= 0) h = c.handlerHeight;
            if (c.veto) change = false;
        };
        // Switched on only now, when the handler is in place, so the single call counted below
        // comes from UpdateEditBox and not from the layout before.
        edit->Memo()->FEditBoxModes = TWPEditBoxModes{wpemAutoSizeHeight};
        edit->UpdateEditBox();
        EXPECT_EQ(asked, 1);
        // The height of the pages times the zoom factor is the height in window pixels; the
        // fraction is cut off as the window's height is a whole number.
        const int text = int(edit->Memo()->PaintPagesHeight() * edit->Memo()->CurrentZooming());
        ASSERT_GT(text, 0);
        if (c.veto)
            EXPECT_EQ(edit->height(), before);
        else
            EXPECT_EQ(edit->height(), std::max(10, c.handlerHeight >= 0 ? c.handlerHeight : text));
        // The engine works in the window it got.
        EXPECT_EQ(edit->Memo()->WindowHeight(), edit->viewport()->height());
        // Other editors keep their size.
        edit->Memo()->FEditBoxModes = {};
        asked = 0;
        // With the modes cleared the box keeps a height set from outside: the handler is not asked
        // and 400 stays.
        edit->resize(edit->width(), 400);
        edit->UpdateEditBox();
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(edit->height(), 400);
    }
}

TEST(RtfEditViewTest, EditBoxesTakeTheWidthOfTheirText) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    auto edit = ShownEditor::Make();
    testing::FillAndFormat(*edit, {QStringLiteral("kurz"), QStringLiteral("etwas laenger")}, 8000,
                           2880, &device);
    edit->SetLayoutMode(wplayNormal);
    Pump();
    TWPRTFEnginePaint* memo = edit->Memo();
    int32_t told = -1;
    edit->OnEditBoxChangeWidth = [&](TWPCustomRtfEdit*, int32_t& w, int32_t&, bool& change) {
        told = w;
        EXPECT_TRUE(change);
    };
    // With only the width mode set, the height handler plays no part in this test.
    memo->FEditBoxModes = TWPEditBoxModes{wpemAutoSizeWidth};
    edit->UpdateEditBox();
    // The reserved margin, then the text width laid out for the box (the
    // page's text area here: 8000 - 2 x 720 twips, 437 screen pixels).
    const int32_t a = memo->XOffset() * 96 / 720;
    // The text width comes in device pixels of 600 to the inch and is turned into 96 to the inch.
    // The 6560 twips between the margins make 437.3, rounded to 437.
    const int32_t text = int32_t(std::lround(memo->TextWidth(0) * 96.0 / 600.0));
    EXPECT_EQ(text, 437);
    EXPECT_EQ(told, a + text);
    EXPECT_EQ(edit->width(), a + text);
    // The window is as wide as margin and text together, but the engine counts only the text part
    // as its own width.
    EXPECT_EQ(memo->WindowWidth(), text);
}

TEST(RtfEditViewTest, ResizingReformatsOnlyWordWrappedText) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    // A new width moves the line ends only where lines break at the window. In the last row the
    // text wraps as well, yet no reformat is expected, because the automatic zoom to page width is
    // on.
    struct Case {
        const char* what;
        bool wordWrap;
        TWPAutoZoom zoom;
        bool reformat;
    } cases[] = {
        {"pages", false, wpAutoZoomOff, false},
        {"word wrap", true, wpAutoZoomOff, true},
        {"word wrap at page width", true, wpAutoZoomWidth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        edit->Memo()->FEditBoxModes =
            c.wordWrap ? TWPEditBoxModes{wpemLimitTextWidth} : TWPEditBoxModes{};
        edit->Memo()->SetAutoZoom(c.zoom);
        Pump();
        // The pump above has run the posted updates and this clears the document's own flag, so
        // both checks below can only be met by the resize.
        edit->GetRTData()->NeedReformat(false);
        int resized = 0;
        edit->OnResize = [&](TWPCustomRtfEdit*) { ++resized; };
        edit->resize(edit->width() + 50, edit->height());
        EXPECT_EQ(resized, 1);
        EXPECT_EQ(edit->Memo()->WindowWidth(), edit->viewport()->width());
        // Checked before the pump, which would run the reformat and clear the request again.
        EXPECT_EQ(edit->PendingUpdate(WPUPD_Reformat), c.reformat);
        EXPECT_EQ(edit->GetRTData()->RTFEngineParams.NeedReformat, c.reformat);
        Pump();
    }
    // The normal layout keeps the left desktop margin (144 twips) out of
    // the text width.
    auto edit = ShownEditor::Make();
    edit->SetLayoutMode(wplayNormal);
    edit->resize(edit->width() + 30, edit->height());
    // 144 twips are 9.6 window pixels, and whole-number division makes that 9.
    EXPECT_EQ(edit->Memo()->WindowWidth(), edit->viewport()->width() - 144 * 96 / 1440);
}

TEST(RtfEditViewTest, CheckHasBodyPutsTheCursorIntoTheShownText) {
    EditingEngineUnit unit;
    // Each row takes away a part of the link between cursor, block and paragraph, and the call has
    // to restore all of it. The placed flag is not compared for the row with nothing displayed.
    struct Case {
        const char* what;
        bool dropDisplayed, dropBlock, dropParagraph;
        bool placed; // a reformat and a repaint asked for
    } cases[] = {
        {"all in place", false, false, false, false},
        {"a cursor without a paragraph", false, false, true, true},
        // Taking the block puts the cursor on its first paragraph already.
        {"a cursor without a block", false, true, true, false},
        {"nothing displayed", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        TWPRTFEnginePaint* memo = edit->Memo();
        TWPRTFDataCursor* cur = edit->TextCursor();
        // The cursor's block goes before its paragraph, so that clearing the paragraph is the last
        // word on it in the rows that drop both.
        if (c.dropDisplayed) memo->SetDisplayedText(nullptr);
        if (c.dropBlock) cur->SetRTFData(nullptr);
        if (c.dropParagraph) cur->active_paragraph = nullptr;
        EXPECT_TRUE(edit->CheckHasBody());
        EXPECT_EQ(memo->DisplayedText(), memo->Body());
        EXPECT_EQ(cur->RTFData(), memo->Body());
        EXPECT_EQ(cur->active_paragraph, memo->Body()->FirstPar());
        if (c.placed) {
            EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
            EXPECT_TRUE(edit->PendingUpdate(WPUPD_Repaint));
        } else if (!c.dropDisplayed) {
            // If all was in place, or taking the block has already placed the cursor, no needless
            // layout may be asked for.
            EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat));
            EXPECT_FALSE(edit->PendingUpdate(WPUPD_Repaint));
        }
        // The undo state is asked for in every row, also where nothing had to be put right.
        EXPECT_TRUE(edit->PendingUpdate(WPUPD_UndoState));
        Pump();
    }
}

TEST(RtfEditViewTest, GettingTheFocus) {
    EditingEngineUnit unit;
    struct Case {
        const char* what;
        bool cursorWithoutBlock;
        bool caretDisabled;
        bool otherHidesItsSelection;
        // The default lets the rows that do not care leave this field out.
        bool nothingDisplayed = false;
    } cases[] = {
        {"a cursor in its text", false, false, false},
        {"a cursor in no text", true, false, false},
        {"the caret switched off", false, true, false},
        {"the editor before hides its selection", false, false, true},
        {"nothing displayed", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto other = ShownEditor::Make();
        auto edit = ShownEditor::Make();
        TWPRTFDataCursor* cur = edit->TextCursor();
        if (c.cursorWithoutBlock) {
            // The paragraph is cleared along with the block, so that the cursor is in no text at
            // all.
            cur->SetRTFData(nullptr);
            cur->active_paragraph = nullptr;
        }
        if (c.caretDisabled) edit->SetEditOptionsEx(TWPEditOptionsEx{wpDisableCaret});
        if (c.nothingDisplayed) {
            // Runs the updates left from making the editor. Without this, the reformat expected at
            // the end of the row could be one of those.
            Pump();
            edit->Memo()->SetDisplayedText(nullptr);
        }
        // The editor focused before has a selection it hides when inactive.
        other->Memo()->Body()->FirstPar()->SetText(QStringLiteral("markiert"));
        other->TextCursor()->MoveTo(other->Memo()->Body()->FirstPar(), 0);
        // Selects the first four characters, "mark". Only an editor with a selection has something
        // to hide when another one takes the focus.
        other->TextCursor()->SelectToHere(other->Memo()->Body()->FirstPar(), 4);
        ASSERT_TRUE(other->IsSelected());
        if (c.otherHidesItsSelection)
            other->SetViewOptions(TWPViewOptions{wpHideSelectionNonFocussedAndInactive});
        // Set by hand in place of a real change of focus: this is how GotFocus learns which editor
        // had the focus before.
        GlobalEditorEnvironment()->LastFocusedEditor = other.get();
        // Marked valid so that a repaint asked of the other editor is seen. Only the editor that
        // hides its selection has to be painted again.
        other->Memo()->_DBufferIsValid = true;
        int moved = 0;
        edit->OnChangeCursorPos = [&](TWPCustomRtfEdit*) { ++moved; };
        edit->GotFocus();
        EXPECT_EQ(GlobalEditorEnvironment()->LastFocusedEditor, edit.get());
        EXPECT_EQ(moved, 1);
        EXPECT_EQ(other->Memo()->_DBufferIsValid, !c.otherHidesItsSelection);
        if (c.caretDisabled) {
            EXPECT_FALSE(edit->Caret()->active());
            EXPECT_FALSE(edit->Caret()->Visible());
        } else {
            // The cursor stands in the shown text and the caret is visible.
            EXPECT_EQ(cur->RTFData(), edit->Memo()->DisplayedText());
            EXPECT_NE(cur->active_paragraph, nullptr);
            EXPECT_TRUE(edit->Caret()->Visible());
        }
        if (c.nothingDisplayed) {
            // The body is shown, the cursor at its start, a reformat asked.
            EXPECT_EQ(edit->Memo()->DisplayedText(), edit->Memo()->Body());
            EXPECT_EQ(cur->active_paragraph, edit->Memo()->Body()->FirstPar());
            EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
        }
        // Both editors die at the end of the row, so the global pointer must not keep the address
        // of one of them.
        GlobalEditorEnvironment()->LastFocusedEditor = nullptr;
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// An editor that records the view setters in the order they run.
class RecordingEdit : public TWPCustomRtfEdit {
public:
    // An entry is made before the base class runs. A setter called from inside another one is
    // therefore listed after it, as when word wrap itself switches the layout, and the zoom tables
    // depend on that order.
    std::vector<QString> calls;
    std::vector<TWPCustomRtfEditDialog> dialogs;
    void SetZooming(int32_t v) override {
        calls.push_back(QStringLiteral("Zooming=%1").arg(v));
        TWPCustomRtfEdit::SetZooming(v);
    }
    void SetAutoZoom(TWPAutoZoom v) override {
        calls.push_back(QStringLiteral("AutoZoom=%1").arg(int(v)));
        TWPCustomRtfEdit::SetAutoZoom(v);
    }
    void SetLayoutMode(TWPLayoutMode v) override {
        calls.push_back(QStringLiteral("LayoutMode=%1").arg(int(v)));
        TWPCustomRtfEdit::SetLayoutMode(v);
    }
    void SetWordWrap(bool v) override {
        calls.push_back(QStringLiteral("WordWrap=%1").arg(int(v)));
        TWPCustomRtfEdit::SetWordWrap(v);
    }
    void SetColumns(int32_t v) override {
        calls.push_back(QStringLiteral("Columns=%1").arg(v));
        TWPCustomRtfEdit::SetColumns(v);
    }
    // Notes the request and still passes it on, so without a handler at the host the answer is
    // that of the base class.
    bool OpenDialog(TWPCustomRtfEditDialog d, int32_t param) override {
        dialogs.push_back(d);
        return TWPCustomRtfEdit::OpenDialog(d, param);
    }
};

QString Zm(int32_t v) {
    return QStringLiteral("Zooming=%1").arg(v);
}
QString Az(TWPAutoZoom v) {
    return QStringLiteral("AutoZoom=%1").arg(int(v));
}
QString Lm(TWPLayoutMode v) {
    return QStringLiteral("LayoutMode=%1").arg(int(v));
}
QString Ww(bool v) {
    return QStringLiteral("WordWrap=%1").arg(int(v));
}
QString Co(int32_t v) {
    return QStringLiteral("Columns=%1").arg(v);
}

TEST(RtfEditZoomTest, SetZoomReadsTheNumberBeforeThePercentSign) {
    EditingEngineUnit unit;
    // Ten thousand nines fit no integer type; such a text must leave the zoom alone instead of
    // wrapping to some number.
    const QString huge = QString(10000, QLatin1Char('9')) + QStringLiteral("%");
    // Here 120 means unchanged, since each row starts there. Zero, a negative number, a text
    // without a number and a percent sign in front are all ignored. 2000000000 still fits 32 bits,
    // so it is read as a number and then held at the largest zoom.
    struct Case {
        QString text;
        int32_t expected;
    } cases[] = {
        {QStringLiteral("150%"), 150},
        {QStringLiteral("75 %"), 75},
        {QStringLiteral("40"), 40},
        {QStringLiteral("Seite"), 120},
        {QStringLiteral(""), 120},
        {QStringLiteral("%150"), 120},
        {QStringLiteral("0%"), 120},
        {QStringLiteral("-50%"), 120},
        {huge, 120},
        // Beyond the last zoom step the desktop would not fit its integers.
        {QStringLiteral("2000000000%"), WPMaxZooming},
    };
    auto edit = ShownEditor::Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        edit->SetZooming(120);
        edit->SetZoom(c.text);
        EXPECT_EQ(edit->Zooming(), c.expected);
    }
}

TEST(RtfEditZoomTest, ZoomStepsInAndOut) {
    EditingEngineUnit unit;
    // -25 zooms in and -26 zooms out. The rows start on a step as well as between two of them: 250
    // goes down to 200 and 150 up to 160. At 10 there is no smaller step. The last two rows show
    // that a step can end an automatic zoom, at 60, or keep the column adjustment, at 40.
    struct Case {
        int32_t from;
        int32_t shortcut;
        TWPAutoZoom autoZoom;
        int32_t expected;
        TWPAutoZoom expectedAutoZoom;
    } cases[] = {
        {99, -25, wpAutoZoomOff, 110, wpAutoZoomOff},
        {100, -26, wpAutoZoomOff, 80, wpAutoZoomOff},
        {999, -25, wpAutoZoomOff, 1000, wpAutoZoomOff},
        {10, -26, wpAutoZoomOff, 10, wpAutoZoomOff},
        {150, -25, wpAutoZoomOff, 160, wpAutoZoomOff},
        {250, -26, wpAutoZoomOff, 200, wpAutoZoomOff},
        {50, -25, wpAutoZoomWidth, 60, wpAutoZoomOff},
        {50, -26, wpAutoZoomAdjustColumnCount, 40, wpAutoZoomAdjustColumnCount},
    };
    auto edit = ShownEditor::Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.shortcut);
        // The automatic zoom is set before the number, so the row starts from its own zoom
        // whatever the automatic mode has made of it.
        edit->SetAutoZoom(c.autoZoom);
        edit->SetZooming(c.from);
        edit->SetZoomMode(c.shortcut);
        EXPECT_EQ(edit->Zooming(), c.expected);
        EXPECT_EQ(edit->AutoZoom(), c.expectedAutoZoom);
    }
}

TEST(RtfEditZoomTest, ZoomShortcutsSetTheViewInTheirOrder) {
    EditingEngineUnit unit;
    const TWPAutoZoom Adj = wpAutoZoomAdjustColumnCount;
    // The expected calls are listed in running order, with those that one setter makes through
    // another. The page views switch word wrap off and the columns to 1 first and set the layout
    // last. The last two fields are what the editor remembers for later shortcuts: -1 and -2
    // change the automatic zoom, -3 and -4 the layout, and both 0 and -27 set the two back.
    struct Case {
        int32_t value;
        // Gives a row a remembered state other than the usual one. After -4, for instance, -14,
        // -12 and -17 go to wplayShrunkenLayout, and after -2 a zoom of 40 no longer adjusts the
        // columns.
        std::vector<int32_t> before; // shortcuts run before the recording
        TWPLayoutMode layout;
        TWPAutoZoom autoZoom;
        std::vector<QString> calls;
        TWPAutoZoom rememberedAutoZoom;
        TWPLayoutMode rememberedLayout;
    } cases[] = {
        {0, {-2, -4}, wplayFullLayout, wpAutoZoomOff, {}, Adj, wplayFullLayout},
        {-27, {-2, -4}, wplayFullLayout, wpAutoZoomOff, {Az(Adj)}, Adj, wplayFullLayout},
        {-26,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Az(wpAutoZoomOff), Zm(80)},
         Adj,
         wplayFullLayout},
        {-25,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Az(wpAutoZoomOff), Zm(120)},
         Adj,
         wplayFullLayout},
        {-24,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomFullPage), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-23,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomWidth), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-20,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomWidth), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-22,
         {},
         wplayLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomFullPage), Lm(wplayFullLayout)},
         Adj,
         wplayFullLayout},
        {-21,
         {},
         wplayLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomWidth), Lm(wplayFullLayout)},
         Adj,
         wplayFullLayout},
        {-19,
         {},
         wplayFullLayout,
         wpAutoZoomWidth,
         {Ww(false), Co(1), Az(wpAutoZoomOff), Lm(wpThumbNailView)},
         Adj,
         wplayFullLayout},
        // Word wrap leaves the page layouts for the normal one first.
        {-18,
         {},
         wplayFullLayout,
         wpAutoZoomWidth,
         {Co(1), Zm(100), Az(wpAutoZoomOff), Ww(true), Lm(wplayNormal),
          Lm(wplayShowManualPageBreaks)},
         Adj,
         wplayFullLayout},
        {-17,
         {-4},
         wplayNormal,
         wpAutoZoomWidth,
         {Co(1), Zm(100), Az(wpAutoZoomOff), Ww(true), Lm(wplayShrunkenLayout)},
         Adj,
         wplayShrunkenLayout},
        {-16,
         {},
         wplayFullLayout,
         wpAutoZoomFullPage,
         {Ww(false), Co(1), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-16,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomWidth), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-15,
         {},
         wplayFullLayout,
         wpAutoZoomWidth,
         {Ww(false), Co(1), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-15,
         {},
         wplayFullLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomFullPage), Lm(wpDualPageView)},
         Adj,
         wplayFullLayout},
        {-14,
         {-4},
         wplayFullLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomFullPage), Lm(wplayShrunkenLayout)},
         Adj,
         wplayShrunkenLayout},
        {-13,
         {},
         wplayLayout,
         wpAutoZoomOff,
         {Ww(false), Co(1), Az(wpAutoZoomWidth), Lm(wplayFullLayout)},
         Adj,
         wplayFullLayout},
        {-12,
         {-4},
         wplayFullLayout,
         wpAutoZoomWidth,
         {Ww(false), Co(1), Az(wpAutoZoomOff), Zm(100), Lm(wplayShrunkenLayout)},
         Adj,
         wplayShrunkenLayout},
        {-11,
         {},
         wplayFullLayout,
         wpAutoZoomWidth,
         {Ww(false), Co(1), Az(wpAutoZoomOff), Zm(100), Lm(wplayExtendedPageGap)},
         Adj,
         wplayFullLayout},
        {-10,
         {},
         wplayFullLayout,
         wpAutoZoomWidth,
         {Ww(false), Co(1), Az(wpAutoZoomOff), Zm(100), Lm(wplayShowManualPageBreaks)},
         Adj,
         wplayFullLayout},
        {-4, {}, wplayFullLayout, wpAutoZoomOff, {}, Adj, wplayShrunkenLayout},
        {-3, {-4}, wplayFullLayout, wpAutoZoomOff, {}, Adj, wplayFullLayout},
        {-2, {}, wplayFullLayout, wpAutoZoomOff, {}, wpAutoZoomOff, wplayFullLayout},
        {-1, {-2}, wplayFullLayout, wpAutoZoomOff, {}, Adj, wplayFullLayout},
        // A percentage: small whole pages adjust their columns.
        {40, {}, wplayFullLayout, wpAutoZoomOff, {Az(Adj), Zm(40)}, Adj, wplayFullLayout},
        {50, {}, wplayShrunkenLayout, wpAutoZoomOff, {Az(Adj), Zm(50)}, Adj, wplayFullLayout},
        {60, {}, wplayFullLayout, Adj, {Az(wpAutoZoomOff), Zm(60)}, Adj, wplayFullLayout},
        {40,
         {-2},
         wplayFullLayout,
         wpAutoZoomOff,
         {Az(wpAutoZoomOff), Zm(40)},
         wpAutoZoomOff,
         wplayFullLayout},
        {40, {}, wplayPageGap, wpAutoZoomOff, {Az(wpAutoZoomOff), Zm(40)}, Adj, wplayFullLayout},
        {150,
         {},
         wpDualPageView,
         wpAutoZoomWidth,
         {Az(wpAutoZoomOff), Zm(150), Lm(wplayFullLayout)},
         Adj,
         wplayFullLayout},
        {40,
         {},
         wpThumbNailView,
         wpAutoZoomOff,
         {Az(wpAutoZoomOff), Zm(40), Lm(wplayFullLayout)},
         Adj,
         wplayFullLayout},
        // Values the shortcuts do not know.
        {-5, {}, wplayFullLayout, wpAutoZoomOff, {}, Adj, wplayFullLayout},
        {-28, {}, wplayFullLayout, wpAutoZoomOff, {}, Adj, wplayFullLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << " from layout " << c.layout
                                          << " auto zoom " << c.autoZoom);
        // New for each row, because the remembered zoom and layout live in the editor and would
        // reach the next row.
        auto edit = ShownEditor::Make<RecordingEdit>();
        edit->SetZooming(100);
        edit->SetLayoutMode(c.layout);
        edit->SetAutoZoom(c.autoZoom);
        // Three columns, so that the switch to one column is a real change and a shortcut that
        // does nothing can be seen to leave them.
        edit->SetColumns(3);
        for (int32_t v : c.before)
            edit->SetZoomMode(v);
        // The setup has used the recorded setters too; only the calls of the tested shortcut may
        // remain.
        edit->calls.clear();
        edit->SetZoomMode(c.value);
        EXPECT_EQ(edit->calls, c.calls);
        EXPECT_EQ(edit->SetZoomMode_AutoZoom(), c.rememberedAutoZoom);
        EXPECT_EQ(edit->SetZoomMode_PageLayout(), c.rememberedLayout);
        // The setters took effect: the view holds the last value each got.
        for (const QString& call : c.calls) {
            // Takes the number behind the equals sign, so "Zooming=100" gives 100. Automatic zoom
            // and columns are set at most once in a row, so each call can be compared with the
            // final state at once.
            const int32_t v = call.section(QLatin1Char('='), 1).toInt();
            if (call.startsWith(QStringLiteral("AutoZoom"))) {
                EXPECT_EQ(edit->AutoZoom(), v);
            }
            if (call.startsWith(QStringLiteral("Columns"))) {
                EXPECT_EQ(edit->Columns(), v);
            }
        }
        if (!c.calls.empty()) {
            // -1 means that the setter was not called. Layout, zoom and wrap are followed to their
            // last value, since a later call can replace an earlier one: -18 sets the layout
            // twice.
            int32_t lastLayout = -1, lastZoom = -1, lastWrap = -1;
            for (const QString& call : c.calls) {
                const int32_t v = call.section(QLatin1Char('='), 1).toInt();
                if (call.startsWith(QStringLiteral("LayoutMode"))) {
                    lastLayout = v;
                    // A page layout ends word wrap.
                    if (v > wplayExtendedPageGap && lastWrap > 0) lastWrap = 0;
                }
                // These two do not depend on each other, but the wrap has to be followed in call
                // order, because only a page layout set after it ends it.
                if (call.startsWith(QStringLiteral("Zooming"))) lastZoom = v;
                if (call.startsWith(QStringLiteral("WordWrap"))) lastWrap = v;
            }
            if (lastLayout >= 0) {
                EXPECT_EQ(edit->LayoutMode(), lastLayout);
            }
            if (lastZoom >= 0) {
                EXPECT_EQ(edit->Zooming(), lastZoom);
            }
            if (lastWrap >= 0) {
                EXPECT_EQ(edit->WordWrap(), lastWrap != 0);
            }
        } else {
            // Without any call the view has to be just as the setup left it, also for values that
            // only change what is remembered.
            EXPECT_EQ(edit->LayoutMode(), c.layout);
            EXPECT_EQ(edit->AutoZoom(), c.autoZoom);
            EXPECT_EQ(edit->Columns(), 3);
        }
    }
}

TEST(RtfEditZoomTest, WordWrapBreaksAtTheWindowOnlyOutsideThePageLayouts) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    int changes = 0;
    edit->OnChangeViewMode = [&](TWPCustomRtfEdit*) { ++changes; };
    edit->SetLayoutMode(wplayFullLayout);
    // The change of layout just above may have been reported, so the count starts again before the
    // call under test.
    changes = 0;
    edit->SetWordWrap(true);
    EXPECT_TRUE(edit->Memo()->FEditBoxModes.contains(wpemLimitTextWidth));
    EXPECT_EQ(edit->LayoutMode(), wplayNormal);
    // At least one report: how often the host is told is left open, as word wrap changes the
    // layout as well.
    EXPECT_GE(changes, 1);
    // A page layout switches word wrap off again; back in the normal
    // layout it stays off.
    edit->SetLayoutMode(wplayFullLayout);
    EXPECT_FALSE(edit->WordWrap());
    edit->SetLayoutMode(wplayNormal);
    EXPECT_FALSE(edit->WordWrap());
    // Leaving column adjustment shows one page column again.
    edit->SetAutoZoom(wpAutoZoomAdjustColumnCount);
    // The columns are set directly in the engine, as if the adjustment had found room for four;
    // ending it has to bring them back to one.
    edit->Memo()->SetPageColumns(4);
    edit->SetAutoZoom(wpAutoZoomOff);
    EXPECT_EQ(edit->Memo()->PageColumns(), 1);
}

// ---------------------------------------------------------------------------
// Picture wrap
// ---------------------------------------------------------------------------

TEST(RtfEditImageModeTest, SetImageModeWrapsAndPlacesTheSelectedObject) {
    EditingEngineUnit unit;
    // Three fields of state before and three after, then whether the editor reformats and whether
    // a dialog is asked for. Choosing a side for an object placed as a character also anchors it
    // to the paragraph, while one on the page stays there. Anchoring an object where it already is
    // asks for no reformat. Placing it as a character keeps its wrap value.
    struct Case {
        TWPSetImageMode mode;
        TTextObjType position;
        TTextObjWrap wrap;
        bool underText;
        TTextObjType expectedPosition;
        TTextObjWrap expectedWrap;
        bool expectedUnderText;
        bool reformat;
        bool dialog;
    } cases[] = {
        {wpImgShowDialog, wpotChar, wpwrAutomatic, false, wpotChar, wpwrAutomatic, false, false,
         true},
        {wpImgAsCharacter, wpotPage, wpwrBoth, false, wpotChar, wpwrBoth, false, false, false},
        {wpImgAutoWrapLeftOrRightPar, wpotChar, wpwrNone, false, wpotPar, wpwrAutomatic, false,
         false, false},
        {wpImgAutoWrapLeftAndRightPar, wpotChar, wpwrNone, false, wpotPar, wpwrBoth, false, false,
         false},
        {wpImgNoWrapPage, wpotChar, wpwrBoth, false, wpotPage, wpwrNone, false, false, false},
        {wpImgAutoWrapLeftAndRightPage, wpotPar, wpwrNone, false, wpotPage, wpwrBoth, false, false,
         false},
        {wpImgToggleUnderText, wpotPage, wpwrNone, false, wpotPage, wpwrNone, true, true, false},
        {wpImgToggleUnderText, wpotPage, wpwrNone, true, wpotPage, wpwrNone, false, true, false},
        {wpImgWrapLeft, wpotChar, wpwrNone, false, wpotPar, wpwrLeft, false, true, false},
        {wpImgWrapRight, wpotPage, wpwrNone, false, wpotPage, wpwrRight, false, true, false},
        {wpImgWrapBoth, wpotChar, wpwrNone, false, wpotPar, wpwrBoth, false, true, false},
        {wpImgWrapNone, wpotPar, wpwrBoth, false, wpotPar, wpwrNone, false, true, false},
        {wpImgAnchorPar, wpotPage, wpwrBoth, false, wpotPar, wpwrBoth, false, true, false},
        {wpImgAnchorPar, wpotPar, wpwrBoth, false, wpotPar, wpwrBoth, false, false, false},
        {wpImgAnchorPage, wpotPar, wpwrBoth, false, wpotPage, wpwrBoth, false, true, false},
        {wpImgAnchorPage, wpotPage, wpwrBoth, false, wpotPage, wpwrBoth, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << " from position " << int(c.position));
        auto edit = ShownEditor::Make<RecordingEdit>();
        TParagraph* par = edit->Memo()->Body()->FirstPar();
        par->SetText(QStringLiteral("ab"));
        // The object goes between the two letters, so it has text on both sides.
        TWPTextObj* obj = par->InsertNewObject(1, wpobjImage, false, false, 0);
        ASSERT_NE(obj, nullptr);
        obj->SetPositionMode(c.position);
        obj->SetWrap(c.wrap);
        // Mode gives the set to work on; the flag is added to it and the whole set is written
        // back, so the other flags of the object stay.
        TWPTextObjModes m = obj->Mode();
        if (c.underText) m.insert(wpobjObjectUnderText);
        obj->SetMode(m);
        edit->TextCursor()->SetSelectedObject(obj);
        ASSERT_EQ(edit->TextCursor()->SelectedObject(), obj);
        Pump();
        // Inserting the object may have asked for updates of its own. They have to be gone, or the
        // check after the call would prove nothing.
        ASSERT_FALSE(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat));
        edit->SetImageMode(c.mode);
        EXPECT_EQ(obj->PositionMode(), c.expectedPosition);
        EXPECT_EQ(obj->Wrap(), c.expectedWrap);
        EXPECT_EQ(obj->Mode().contains(wpobjObjectUnderText), c.expectedUnderText);
        // The reformat of the editor asks for new scroll bars afterwards.
        EXPECT_EQ(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat), c.reformat);
        EXPECT_EQ(edit->dialogs.size(), c.dialog ? 1u : 0u);
        if (c.dialog) {
            EXPECT_EQ(edit->dialogs[0], wpdiaImageProperties);
        }
    }
}

TEST(RtfEditImageModeTest, DialogsGoToTheHostWhileTheWindowIsVisible) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    // With nobody listening the request counts as not handled.
    EXPECT_FALSE(edit->OpenDialog(wpdiaImageProperties));
    std::vector<TWPCustomRtfEditDialog> asked;
    edit->OnOpenDialog = [&](TWPCustomRtfEdit* sender, TWPCustomRtfEditDialog d, bool& handled) {
        EXPECT_EQ(sender, edit.get());
        asked.push_back(d);
        // Only one kind is accepted, so the two results below show that the handler's answer is
        // what the caller gets.
        handled = d == wpdiaImageProperties;
    };
    EXPECT_TRUE(edit->OpenDialog(wpdiaImageProperties));
    EXPECT_FALSE(edit->OpenDialog(wpdiaPrint));
    edit->hide();
    // A hidden window does not even ask: the handler would have accepted this kind, and the list
    // keeps just two entries.
    EXPECT_FALSE(edit->OpenDialog(wpdiaImageProperties));
    EXPECT_EQ(asked, (std::vector<TWPCustomRtfEditDialog>{wpdiaImageProperties, wpdiaPrint}));
}

TEST(RtfEditImageModeTest, NothingWithoutASelectedObject) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make<RecordingEdit>();
    TParagraph* par = edit->Memo()->Body()->FirstPar();
    par->SetText(QStringLiteral("ab"));
    TWPTextObj* obj = par->InsertNewObject(1, wpobjImage, false, false, 0);
    obj->SetPositionMode(wpotChar);
    Pump();
    // One mode each for the dialog, the wrap and the anchor. The picture is in the text but not
    // selected, so a call that picked an object by itself would move it away from wpotChar.
    for (TWPSetImageMode mode : {wpImgShowDialog, wpImgWrapLeft, wpImgAnchorPage}) {
        edit->SetImageMode(mode);
        EXPECT_EQ(obj->PositionMode(), wpotChar);
        EXPECT_FALSE(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat));
    }
    EXPECT_TRUE(edit->dialogs.empty());
}

// ---------------------------------------------------------------------------
// Screen lock
// ---------------------------------------------------------------------------

class ScreenLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit = ShownEditor::Make();
        QStringList texts;
        for (int i = 0; i < 200; ++i)
            texts << QStringLiteral("Zeile %1 mit Text").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        // At 300 % a page of 2 inches is 576 window pixels wide, which leaves room for a left
        // offset as well as a top one.
        edit->SetZooming(300);
        Pump();
        memo = edit->Memo();
        cur = edit->TextCursor();
    }
    // Shows the engine's own paint lock, which is not the same as the lock count: one test holds
    // two locks while this stays false.
    bool PaintLocked() const { return memo->PaintState().contains(wpLockPaint); }

    // The editor is declared below the units and the device, so it is destroyed before them.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFEnginePaint* memo = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(ScreenLockTest, OnlyTheOutermostUnlockRestoresTheView) {
    cur->SetSelPosLen(20, 5);
    memo->SetTopOffset(900);
    memo->SetLeftOffset(40);
    // Read back instead of using 900 and 40, because the engine may limit an offset; the restored
    // values are compared with what it really took.
    const int32_t top = memo->TopOffset(), left = memo->LeftOffset();
    ASSERT_GT(top, 0);
    ASSERT_GT(left, 0);
    edit->LockScreen(true, true);
    // The second lock must not save the view again or count as the one to restore from. What is
    // changed from here on belongs to the inner pair.
    edit->LockScreen(true, true);
    EXPECT_FALSE(PaintLocked());
    cur->HideSelection();
    cur->set_position(3);
    memo->SetTopOffset(100);
    memo->SetLeftOffset(0);
    memo->_DBufferIsValid = true;
    edit->UnLockScreen(true);
    // The count falls from 2 to 1, so the changed cursor and offsets have to stay. Only the next
    // unlock brings back the selection 20 to 25 and the first offsets.
    EXPECT_EQ(edit->LockScreenCount(), 1);
    EXPECT_EQ(cur->position(), 3);
    EXPECT_EQ(memo->TopOffset(), 100);
    EXPECT_EQ(memo->LeftOffset(), 0);
    edit->UnLockScreen(true);
    EXPECT_EQ(edit->LockScreenCount(), 0);
    EXPECT_EQ(cur->SelStart(), 20);
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_EQ(memo->TopOffset(), top);
    EXPECT_EQ(memo->LeftOffset(), left);
    // Unlocking does not repaint by itself.
    Pump();
    // Set after the pump, so that a repaint caused by the unlock would show either in this flag or
    // as a pending update.
    memo->_DBufferIsValid = true;
    edit->LockScreen(false, false);
    edit->UnLockScreen(true);
    EXPECT_TRUE(memo->_DBufferIsValid);
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Repaint));
}

TEST_F(ScreenLockTest, AChangedZoomRestoresTheScrollPositionInstead) {
    memo->SetTopOffset(600);
    edit->UpdateVertScrollBar();
    // The position in bar steps is what has to come back, since a pixel offset means another place
    // in the text at another zoom.
    const int32_t barPos = edit->verticalScrollBar()->value();
    ASSERT_GT(barPos, 0);
    edit->LockScreen(false, false);
    EXPECT_TRUE(PaintLocked());
    // Half as much again as the unzoomed size is added, straight into the engine, so the editor's
    // own setter does not move the view meanwhile.
    memo->SetCurrentZooming(memo->CurrentZooming() + 0.5L);
    memo->SetTopOffset(0);
    edit->UnLockScreen(true);
    EXPECT_FALSE(PaintLocked());
    // The factor is read after the unlock, so the steps are turned into pixels by the scale that
    // belongs to the new zoom.
    EXPECT_EQ(memo->TopOffset(), int32_t(barPos / edit->ScrollVMulti()));
    // Without RestoreScrollPosition the top offset stays.
    edit->LockScreen(true, false);
    memo->SetTopOffset(300);
    edit->UnLockScreen(false);
    EXPECT_EQ(memo->TopOffset(), 300);
}

TEST_F(ScreenLockTest, AnUnlockWithoutItsLockChangesNothing) {
    memo->SetTopOffset(500);
    edit->LockScreen(false, true);
    edit->UnLockScreen(true);
    // Differs from the 500 that the finished lock has saved. If an extra unlock restored that old
    // value, the offset would fall back to 500.
    memo->SetTopOffset(700);
    // Extra unlocks: the count stays at zero and nothing stale comes back.
    edit->UnLockScreen(true);
    edit->UnLockScreen(true);
    EXPECT_EQ(edit->LockScreenCount(), 0);
    EXPECT_EQ(memo->TopOffset(), 700);
    // The next lock locks painting again, and holds until its unlock.
    edit->LockScreen(false, false);
    // A count that had gone below zero would need several locks to get back; one lock has to give
    // 1 and hold.
    EXPECT_EQ(edit->LockScreenCount(), 1);
    EXPECT_TRUE(PaintLocked());
    edit->UnLockScreen(true);
    EXPECT_FALSE(PaintLocked());
}

TEST_F(ScreenLockTest, ALockedScreenSkipsReformatAndRefreshPainting) {
    Pump();
    edit->LockScreen(true, false);
    // The request is dropped, not kept for later: whoever needs the layout has to ask again after
    // the unlock, as the end of this test does.
    edit->DelayedReformat();
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat));
    int paints = 0;
    edit->OnPaint = [&](TWPCustomRtfEdit*) { ++paints; };
    edit->Refresh();
    EXPECT_EQ(paints, 0);
    edit->UnLockScreen(true);
    edit->Refresh();
    // At least one, since the number of paints for one refresh is not fixed here.
    EXPECT_GE(paints, 1);
    edit->DelayedReformat();
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
}

// A refresh lays the whole document out: a reformat asked for before it is
// done then, and the posted update neither lays it out a second time nor
// leaves out what it does beyond the layout (an auto-sized box is sized).
TEST(RtfEditViewTest, ARefreshDoesTheReformatAskedForBeforeIt) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    // The first row is the counterpart: without a refresh the posted update has to do the layout,
    // so the checks on the counter are known to notice one.
    struct Case {
        const char* what;
        bool refresh;
        bool autoSizeBox;
    } cases[] = {
        {"no refresh: the posted update lays out", false, false},
        {"refresh: nothing left to lay out", true, false},
        {"refresh of an auto-sized box", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        QStringList texts;
        for (int i = 0; i < 30; ++i)
            texts << QStringLiteral("Absatz %1 mit etwas Text darin").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        if (c.autoSizeBox) {
            edit->SetScrollBars(ssNone);
            edit->SetLayoutMode(wplayNormal);
        }
        Pump();
        int boxSized = 0;
        // Counts without touching the values it gets, so the box takes the height the editor has
        // worked out.
        edit->OnEditBoxChangeHeight = [&](TWPCustomRtfEdit*, int32_t&, int32_t&, bool&) {
            ++boxSized;
        };
        if (c.autoSizeBox) edit->Memo()->FEditBoxModes = TWPEditBoxModes{wpemAutoSizeHeight};
        edit->DelayedReformat();
        ASSERT_TRUE(edit->GetRTData()->RTFEngineParams.NeedReformat);
        if (c.refresh) {
            // A layout changes this counter, so comparing it before and after a step tells whether
            // lines were made in between.
            const uint64_t before = LineGeneration();
            edit->Refresh();
            EXPECT_NE(LineGeneration(), before) << "the refresh lays out";
            EXPECT_FALSE(edit->GetRTData()->RTFEngineParams.NeedReformat);
        }
        const uint64_t beforeUpdate = LineGeneration();
        // Kept apart from the later count, because the refresh itself has to size the box and not
        // leave that to the posted update.
        const int sizedBeforeUpdate = boxSized;
        Pump();
        // After a refresh the update must leave the counter alone, as a change would mean a second
        // layout. Without the refresh the counter has to move.
        EXPECT_EQ(LineGeneration() != beforeUpdate, !c.refresh);
        EXPECT_FALSE(edit->GetRTData()->RTFEngineParams.NeedReformat);
        if (c.autoSizeBox) {
            EXPECT_GE(sizedBeforeUpdate, 1) << "the refresh sizes the box";
            EXPECT_EQ(edit->height(), std::max(10, int(edit->Memo()->PaintPagesHeight() *
                                                       edit->Memo()->CurrentZooming())));
        }
    }
}

TEST(RtfEditViewTest, ScrollingHidesEmbeddedControlsButCheckBoxes) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    // Both controls are children of the viewport, which deletes them, so the test does not.
    auto* field = new QLineEdit(edit->viewport());
    auto* box = new QCheckBox(edit->viewport());
    field->setGeometry(10, 20, 50, 20);
    box->setGeometry(10, 60, 20, 20);
    field->show();
    box->show();
    // Called directly with a change, without any scrolling, so nothing else moves the controls.
    edit->_BeforeChangeTopLeftOffset(10, 0);
    EXPECT_TRUE(field->isHidden());
    // The field is moved far above the window besides being hidden, and keeps its size, so that it
    // can be placed again later.
    EXPECT_EQ(field->pos(), QPoint(0, -1000));
    EXPECT_EQ(field->size(), QSize(50, 20));
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->pos(), QPoint(10, 60));
}

TEST(RtfEditViewTest, PagesAreArrangedAgainOnlyForANewSize) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    auto edit = ShownEditor::Make();
    testing::FillAndFormat(*edit, {QStringLiteral("eins"), QStringLiteral("zwei")}, 2880, 2880,
                           &device);
    TWPRTFEnginePaint* memo = edit->Memo();
    ASSERT_GT(memo->PaintPageCount(), 0);
    // A mark the arrangement would overwrite.
    memo->_PaintPages[0].Left = 9999;
    // The window has the same size as before, so the mark must survive. The real change of size
    // further down has to overwrite it.
    edit->Resize();
    EXPECT_EQ(memo->_PaintPages[0].Left, 9999);
    edit->resize(500, 350);
    Pump();
    EXPECT_NE(memo->_PaintPages[0].Left, 9999);
    EXPECT_EQ(memo->WindowWidth(), edit->viewport()->width());
    // Whatever a resize locks while it arranges the pages has to be unlocked again by now.
    EXPECT_EQ(edit->LockScreenCount(), 0);
}

TEST(RtfEditViewTest, FocusValuesGoToTheLinkedToolsWhenFocusedOrAlways) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    TWPEditBoxLinkCollection links;
    links.Add(edit.get());
    std::vector<TWPEditBoxLinkMsg> told;
    links.OnOnUpdateState = [&](void*, TWPCustomRtfEdit* box, TWPEditBoxLinkMsg state) {
        EXPECT_EQ(box, edit.get());
        told.push_back(state);
    };
    // Without the focus only Always tells; with it both do.
    edit->clearFocus();
    Pump(3);
    // Whether the window system gives the editor the focus differs between platforms, so the
    // expected counts are worked out from what it reports.
    const bool focused = edit->Focused();
    edit->SetFocusValues(false);
    EXPECT_EQ(told.size(), focused ? 1u : 0u);
    edit->SetFocusValues(true);
    EXPECT_EQ(told.size(), focused ? 2u : 1u);
    EXPECT_EQ(told.back(), wpAfterGetFocus);
    // Taken out by hand: links is declared after edit and is destroyed first, so the editor
    // outlives the collection.
    links.Remove(edit.get());
}

TEST(RtfEditViewTest, LosingTheFocusLeavesTheEditFieldInFormCompletion) {
    EditingEngineUnit unit;
    // Leaving is told only if both hold: the document is protected except for its fields, and the
    // cursor stands in one of them.
    struct Case {
        bool formCompletion;
        bool inField;
        int expectedCalls;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.formCompletion << c.inField);
        auto edit = ShownEditor::Make();
        TParagraph* par = edit->Memo()->Body()->FirstPar();
        par->SetText(QStringLiteral("vor  nach"));
        // "vor  nach" has two blanks, at 3 and 4. The field's two ends go in between them, at 4
        // and 5, so cursor position 5 lies inside the field and position 1 in the word before it.
        TWPTextObj* open = par->InsertNewObject(4, wpobjMergeField, true, false, 0);
        open->SetName(QStringLiteral("Name"));
        par->InsertNewObject(5, wpobjMergeField, true, true, 0);
        if (c.formCompletion) {
            // Adds to the protection already set instead of replacing it.
            TProtectProp p = edit->Memo()->ProtectedProp();
            p.insert(ppAllExceptForEditFields);
            edit->Memo()->SetProtectedProp(p);
        }
        edit->TextCursor()->MoveTo(par, c.inField ? 5 : 1, false, false);
        std::vector<std::pair<QString, bool>> told;
        edit->OnEditFieldFocus = [&](TWPCustomRtfEdit* sender, const QString& name, bool enter,
                                     TWPTextObj* field, bool&) {
            EXPECT_EQ(sender, edit.get());
            EXPECT_EQ(field, open);
            told.emplace_back(name, enter);
        };
        edit->LostFocus();
        ASSERT_EQ(int(told.size()), c.expectedCalls);
        if (c.expectedCalls) {
            EXPECT_EQ(told[0].first, QStringLiteral("Name"));
            // The flag tells entering from leaving, so losing the focus has to report false.
            EXPECT_FALSE(told[0].second);
        }
    }
}

// Notes the broadcasts the editor sends itself.
class FocusNotingEdit : public TWPCustomRtfEdit {
public:
    void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) override {
        // Noted before the base class runs, because it gets the code by reference and could change
        // it.
        Codes.push_back(Code);
        TWPCustomRtfEdit::HandleBroadcastMsg(Sender, Code, Param);
    }
    std::vector<int32_t> Codes;
};

TEST(RtfEditFocusTest, GainingAndLosingTheFocusTellTheEditorAndItsHost) {
    EditingEngineUnit unit;
    // Set before the editor is made; the enter tick below is read from this clock, which moves
    // only when the test advances it.
    kesto::platform::ManualClock clock(5000);
    auto edit = ShownEditor::Make<FocusNotingEdit>();
    int entered = 0;
    edit->OnEnter = [&](TWPCustomRtfEdit* sender) {
        EXPECT_EQ(sender, edit.get());
        ++entered;
    };
    // Showing the editor may already have brought focus messages; the counts of exactly one need a
    // fresh list.
    edit->Codes.clear();
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    // The event is delivered at once and does not depend on whether the window system really gives
    // the window the focus.
    QCoreApplication::sendEvent(edit.get(), &in);
    EXPECT_EQ(std::count(edit->Codes.begin(), edit->Codes.end(), WPMSG_GotFocus), 1);
    EXPECT_EQ(std::count(edit->Codes.begin(), edit->Codes.end(), WPMSG_LostFocus), 0);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(edit->LastEnterTick(), 5000);
    clock.Advance(100);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(edit.get(), &out);
    EXPECT_EQ(std::count(edit->Codes.begin(), edit->Codes.end(), WPMSG_LostFocus), 1);
    EXPECT_EQ(entered, 1);
    // The clock stands at 5100 by now, so a tick written again on leaving would be seen.
    EXPECT_EQ(edit->LastEnterTick(), 5000);
}

TEST(RtfEditFocusTest, SetFocusHonoursDisableGetFocus) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    int told = 0;
    edit->OnSetFocus = [&](TWPCustomRtfEdit*) { ++told; };
    // The option is added to the set the editor already has, and taken out of the same set later,
    // so the other options stay as they were.
    TWPEditOptionsEx ex = edit->EditOptionsEx();
    ex.insert(wpDisableGetFocus);
    edit->SetEditOptionsEx(ex);
    edit->clearFocus();
    Pump(3);
    ASSERT_FALSE(edit->hasFocus());
    edit->SetFocus();
    Pump(3);
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(edit->hasFocus());
    ex.erase(wpDisableGetFocus);
    edit->SetEditOptionsEx(ex);
    edit->activateWindow();
    // A widget gets the keyboard focus only in the active window, so the window is made active
    // before the focus is asked for.
    QApplication::setActiveWindow(edit.get());
    edit->SetFocus();
    Pump(3);
    EXPECT_EQ(told, 1);
    // Told only when the editor had no focus before.
    const bool focused = edit->hasFocus();
    // Asks a second time without changing anything in between.
    edit->SetFocus();
    // If the platform gave the editor the focus, the second request is not told and the count
    // stays at 1. If it did not, the editor still had no focus, so the host is told again.
    EXPECT_EQ(told, focused ? 1 : 2);
}

} // namespace
} // namespace verbora
