#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/caret.h"
#include "engine/editor/editor_environment.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// What the window told about a bar.
struct BarInfo {
    int32_t range = -1, page = -1, position = -1;
};

TEST(RtfEditViewTest, ScrollBarsScaleLongDesktopsDownTo20000Steps) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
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
        edit->UpdateVertScrollBar();
        ASSERT_EQ(told.count(ssVertical), 1u);
        const BarInfo v = told[ssVertical];
        const double f = desk < 1 ? 1.0 : std::min(1.0, 20000.0 / desk);
        EXPECT_FLOAT_EQ(edit->ScrollVMulti(), float(f));
        if (desk <= window) {
            EXPECT_EQ(v.range, 0);
            EXPECT_EQ(v.page, 0);
        } else {
            EXPECT_EQ(v.range, int32_t(std::llround(desk * double(float(f)))));
            EXPECT_LE(v.range, 20000);
            EXPECT_EQ(v.page, int32_t(window * float(f)));
            EXPECT_EQ(v.position, int32_t(memo->TopOffset() * float(f)));
        }
        QScrollBar* bar = edit->verticalScrollBar();
        const bool shown = c.bars == ssBoth && v.range > v.page;
        EXPECT_EQ(bar->maximum(), shown ? v.range - v.page : 0);
        if (!shown) continue;
        EXPECT_EQ(bar->value(), v.position);
        // Moving the bar scrolls by the bar's steps turned back into pixels.
        const int32_t target = bar->maximum() / 3;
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
        const int before = edit->height();
        int asked = 0;
        edit->OnEditBoxChangeHeight = [&](TWPCustomRtfEdit* sender, int32_t&, int32_t& h,
                                          bool& change) {
            EXPECT_EQ(sender, edit.get());
            ++asked;
            if (c.handlerHeight >= 0) h = c.handlerHeight;
            if (c.veto) change = false;
        };
        edit->Memo()->FEditBoxModes = TWPEditBoxModes{wpemAutoSizeHeight};
        edit->UpdateEditBox();
        EXPECT_EQ(asked, 1);
        const int text = int(edit->Memo()->PaintPagesHeight() * edit->Memo()->CurrentZooming());
        ASSERT_GT(text, 0);
        if (c.veto)
            EXPECT_EQ(edit->height(), before);
        else
            EXPECT_EQ(edit->height(), c.handlerHeight >= 0 ? c.handlerHeight : text);
        // The engine works in the window it got.
        EXPECT_EQ(edit->Memo()->WindowHeight(), edit->viewport()->height());
        // Other editors keep their size.
        edit->Memo()->FEditBoxModes = {};
        asked = 0;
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
    memo->FEditBoxModes = TWPEditBoxModes{wpemAutoSizeWidth};
    edit->UpdateEditBox();
    // The reserved margin, then the text width laid out for the box (the
    // page's text area here: 8000 - 2 x 720 twips, 437 screen pixels).
    const int32_t a = memo->XOffset() * 96 / 720;
    const int32_t text = int32_t(std::lround(memo->TextWidth(0) * 96.0 / 600.0));
    EXPECT_EQ(text, 437);
    EXPECT_EQ(told, a + text);
    EXPECT_EQ(edit->width(), a + text);
    EXPECT_EQ(memo->WindowWidth(), text);
}

TEST(RtfEditViewTest, ResizingReformatsOnlyWordWrappedText) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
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
        edit->GetRTData()->NeedReformat(false);
        int resized = 0;
        edit->OnResize = [&](TWPCustomRtfEdit*) { ++resized; };
        edit->resize(edit->width() + 50, edit->height());
        EXPECT_EQ(resized, 1);
        EXPECT_EQ(edit->Memo()->WindowWidth(), edit->viewport()->width());
        EXPECT_EQ(edit->PendingUpdate(WPUPD_Reformat), c.reformat);
        EXPECT_EQ(edit->GetRTData()->RTFEngineParams.NeedReformat, c.reformat);
        Pump();
    }
    // The normal layout keeps the left desktop margin (144 twips) out of
    // the text width.
    auto edit = ShownEditor::Make();
    edit->SetLayoutMode(wplayNormal);
    edit->resize(edit->width() + 30, edit->height());
    EXPECT_EQ(edit->Memo()->WindowWidth(), edit->viewport()->width() - 144 * 96 / 1440);
}

TEST(RtfEditViewTest, CheckHasBodyPutsTheCursorIntoTheShownText) {
    EditingEngineUnit unit;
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
            EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat));
            EXPECT_FALSE(edit->PendingUpdate(WPUPD_Repaint));
        }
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
    } cases[] = {
        {"a cursor in its text", false, false, false},
        {"a cursor in no text", true, false, false},
        {"the caret switched off", false, true, false},
        {"the editor before hides its selection", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto other = ShownEditor::Make();
        auto edit = ShownEditor::Make();
        TWPRTFDataCursor* cur = edit->TextCursor();
        if (c.cursorWithoutBlock) {
            cur->SetRTFData(nullptr);
            cur->active_paragraph = nullptr;
        }
        if (c.caretDisabled) edit->SetEditOptionsEx(TWPEditOptionsEx{wpDisableCaret});
        // The editor focused before has a selection it hides when inactive.
        other->Memo()->Body()->FirstPar()->SetText(QStringLiteral("markiert"));
        other->TextCursor()->MoveTo(other->Memo()->Body()->FirstPar(), 0);
        other->TextCursor()->SelectToHere(other->Memo()->Body()->FirstPar(), 4);
        ASSERT_TRUE(other->IsSelected());
        if (c.otherHidesItsSelection)
            other->SetViewOptions(TWPViewOptions{wpHideSelectionNonFocussedAndInactive});
        GlobalEditorEnvironment()->LastFocusedEditor = other.get();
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
        GlobalEditorEnvironment()->LastFocusedEditor = nullptr;
    }
}

} // namespace
} // namespace verbora
