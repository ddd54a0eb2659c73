// The editor's screen geometry, pages and counts, on the fixed-metric
// device: 600 dpi, characters 10 x 20 pixels, pages of 2 inches with
// half-inch margins (60 characters a line, 30 lines a page).
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/virt_page.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

class GeometryTest : public ::testing::Test {
protected:
    // The plain pointers refer into the editor just made. Each call replaces the editor, so
    // pointers kept from an earlier call, also to paragraphs, are no longer valid.
    void Make(const QStringList& texts) {
        edit = ShownEditor::Make();
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        Pump();
        memo = edit->Memo();
        cur = edit->TextCursor();
        body = memo->Body();
    }
    // To be called after changing page sizes or sections. The paint pages are built from the
    // finished layout, so they come after ReformatAll.
    void Reformat() {
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
        memo->InitializePaintPages();
        memo->ReorderPaintPages();
    }
    // Paragraph i counted from 0, or null when the body has fewer.
    TParagraph* Par(int i) {
        TParagraph* p = body->FirstPar();
        while (p && i-- > 0)
            p = p->NextPar();
        return p;
    }

    // The order of these members matters: the editor is declared after the engine units and the
    // device, so it is destroyed before them. The document's properties point to the device.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    TWPRTFEnginePaint* memo = nullptr;
    TWPRTFDataCursor* cur = nullptr;
    TWPRTFDataBlock* body = nullptr;
};

// ---------------------------------------------------------------------------
// Counts
// ---------------------------------------------------------------------------

TEST_F(GeometryTest, WordsAreRunsOfCharactersBetweenBlanksAndPunctuation) {
    // In the first row "Hallo" and "Welt" make two words, the full stop splits "a.b" into two, and
    // the hyphen leaves "Schul-Haus" as one: five. A paragraph of blanks adds no word but still
    // counts as a paragraph.
    struct Case {
        const char* what;
        QStringList texts;
        int32_t words;
        int32_t paragraphs;
    } cases[] = {
        {"greeting and letters", {"Hallo, Welt!", "Schul-Haus a.b"}, 5, 2},
        {"question marks and tabs", {"Wer?Wie\twas", "  "}, 3, 2},
        {"no word in a paragraph end", {"ab", "cd"}, 2, 2},
        {"only punctuation", {".,!?"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.texts);
        EXPECT_EQ(edit->CountWords(), c.words);
        EXPECT_EQ(edit->CountParagraphs(), c.paragraphs);
    }
}

TEST_F(GeometryTest, ATextObjectSplitsAWord) {
    Make({"ab"});
    EXPECT_EQ(edit->CountWords(), 1);
    // Position 1 is between the two letters, so "a" and "b" become separate words although no
    // blank was added.
    body->FirstPar()->InsertNewObject(1, wpobjTextObject, false, false, 0);
    EXPECT_EQ(edit->CountWords(), 2);
}

TEST_F(GeometryTest, ANewDocumentCountsOneParagraphLineAndPage) {
    // Make is skipped on purpose: the counts are those of the untouched document. The members
    // memo, cur and body are null in this test.
    edit = ShownEditor::Make();
    EXPECT_EQ(edit->CountWords(), 0);
    EXPECT_EQ(edit->CountParagraphs(), 1);
    EXPECT_EQ(edit->CountLines(), 1);
    EXPECT_EQ(edit->CountPages(), 1);
}

TEST_F(GeometryTest, TableAndRowParagraphsAreNotCounted) {
    edit = ShownEditor::Make();
    TParagraph* table = edit->Memo()->Body()->FirstPar();
    table->SetParagraphType(wpIsTable);
    // One table, two rows and four cells make seven paragraphs, of which only the four cells
    // count.
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int k = 0; k < 2; ++k)
            row->AppendNewCell(true)->SetText(QStringLiteral("Zelle%1%2").arg(r).arg(k));
    }
    EXPECT_EQ(edit->CountParagraphs(), 4);
    EXPECT_EQ(edit->CountWords(), 4);
}

TEST_F(GeometryTest, LinesAndPagesFollowTheLayout) {
    // 70 lines and 2 lines: three pages of 30 lines.
    Make({QString(60 * 70, QLatin1Char('a')), QString(90, QLatin1Char('b'))});
    EXPECT_EQ(edit->CountLines(), 72);
    EXPECT_EQ(edit->CountPages(), 3);
    // The 72 lines fill two pages of 30 and leave 12 lines for a third; the count must agree with
    // the pages that are painted.
    EXPECT_EQ(edit->CountPages(), memo->PaintPageCount());
    // A paragraph not yet broken into lines adds none.
    body->AppendNewPar(true)->SetText(QStringLiteral("neu"));
    EXPECT_EQ(edit->CountLines(), 72);
    // The paragraph count sees the new text at once, while the line count needs a layout first.
    EXPECT_EQ(edit->CountParagraphs(), 3);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

TEST_F(GeometryTest, ASectionThatRestartsNumberingShowsItsOwnPageNumber) {
    Make({QString(60 * 70, QLatin1Char('a'))}); // three pages
    TWPRTFSectionProps* second = edit->GetRTData()->AddSectionProps();
    // Without this choice the section would not restart its numbering.
    second->SetSelect(TWPRTFSectionPropsSelect{wpsec_ResetPageNumber});
    TParagraph* s = body->AppendNewPar(true);
    s->SetText(QStringLiteral("Zweiter Abschnitt"));
    // The paragraph needs both marks and the section's ID: the marks begin a page and a section
    // there, and the ID names the properties that apply.
    s->prop.insert(paprNewPage);
    s->prop.insert(paprNewSection);
    s->SectionID = second->SectionID();
    Reformat();
    ASSERT_EQ(memo->PaintPageCount(), 4);
    cur->MoveTo(s, 3, false, false);
    // CPPage counts all pages from 0, so the fourth page is 3. The displayed number starts at 1
    // and begins anew with the section.
    EXPECT_EQ(edit->CPPage(), 3);
    EXPECT_EQ(edit->CPPagenrAsDisplayed(), 1);
    // On the first section's pages the number is the page's own.
    cur->MoveTo(body->FirstPar(), 60 * 35, false, false);
    EXPECT_EQ(edit->CPPage(), 1);
    EXPECT_EQ(edit->CPPagenrAsDisplayed(), 2);
}

TEST_F(GeometryTest, WritingCPPageScrollsAndPutsTheCursorOnThePage) {
    Make({QString(60 * 70, QLatin1Char('a')), QStringLiteral("b")});
    cur->MoveTo(body->FirstPar(), 0, false, false);
    memo->_DBufferIsValid = true;
    edit->SetCPPage(1);
    // The view cannot scroll past the end of the desk, so the page top is limited to desk height
    // minus window height, and to 0 when everything fits.
    EXPECT_EQ(memo->TopOffset(), std::min(memo->GetPaintPageTop(1),
                                          std::max(0, memo->DeskHeight() - memo->WindowHeight())));
    EXPECT_EQ(cur->active_paragraph, body->FirstPar());
    EXPECT_EQ(cur->active_posinpar, 60 * 30);
    EXPECT_EQ(edit->CPPage(), 1);
    // The cursor's line on its page.
    EXPECT_EQ(edit->CPPageLineNr(), 0);
    cur->MoveTo(body->FirstPar(), 60 * 32 + 5, false, false);
    EXPECT_EQ(edit->CPPageLineNr(), 2);
    // Beyond the last page the view scrolls to the last; no text there
    // takes the cursor.
    edit->SetCPPage(99);
    EXPECT_EQ(memo->TopOffset(), std::min(memo->GetPaintPageTop(2),
                                          std::max(0, memo->DeskHeight() - memo->WindowHeight())));
    // The view moved, but the cursor is still on the page where the last MoveTo put it.
    EXPECT_EQ(edit->CPPage(), 1);
}

TEST_F(GeometryTest, CPPageWithoutACursorParagraph) {
    Make({QStringLiteral("x")});
    cur->active_paragraph = nullptr;
    // 0 is a valid page, so a missing paragraph is reported as -1.
    EXPECT_EQ(edit->CPPage(), -1);
    EXPECT_EQ(edit->CPPagenrAsDisplayed(), -1);
}

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

TEST_F(GeometryTest, WithoutALayoutThePointsAreUnknown) {
    Make({QStringLiteral("formatiert")});
    TParagraph* fresh = body->AppendNewPar(true);
    fresh->SetText(QStringLiteral("noch nicht umbrochen"));
    cur->MoveTo(fresh, 2, false, false);
    EXPECT_EQ(edit->CPXPos(), -1);
    EXPECT_EQ(edit->CPYPos(), -1);
    EXPECT_EQ(edit->GetXPositionTw(), -1);
    EXPECT_EQ(edit->GetYPositionTw(), -1);
    // The starting values are neither 0 nor -1, which shows that a failed call leaves the point
    // untouched.
    QPoint p(17, 19);
    EXPECT_FALSE(edit->GetCPXYPoint(p));
    EXPECT_EQ(p, QPoint(17, 19));
    EXPECT_EQ(edit->GetPointFromParLin(fresh, 2), QPoint(0, 0));
    int32_t x = 5, y = 5;
    EXPECT_FALSE(edit->GetObjXYBottomlineScreen(nullptr, x, y, false));
    // Unlike GetCPXYPoint, this call does write on failure: without an object both values become
    // 0.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(GeometryTest, TwipPositionsMeasureFromTheTextAreaAndThePageTop) {
    Make({QStringLiteral("erste Zeile"), QStringLiteral("zweite")});
    TTextHeader* h = edit->GetRTData()->Header();
    // Pages of 4 inches with 1 inch margins. A horizontal position measured from the page edge
    // would give 1440 here, so the 0 below shows that it counts from the text area.
    h->SetPageWidth(5760);
    h->SetPageHeight(5760);
    for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                     &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
        (h->*set)(1440);
    Reformat();
    cur->MoveTo(body->FirstPar(), 0, false, false);
    EXPECT_EQ(edit->GetXPositionTw(), 0);
    // The vertical position includes the top margin, because it is measured from the top of the
    // page.
    EXPECT_GE(edit->GetYPositionTw(), 1440);
    // Five characters of 10 pixels at 600 dpi are 120 twips.
    cur->MoveTo(body->FirstPar(), 5, false, false);
    EXPECT_EQ(edit->GetXPositionTw(), 120);
    // The second line lies 20 pixels (48 twips) lower.
    const int32_t y0 = edit->GetYPositionTw();
    cur->MoveTo(Par(1), 0, false, false);
    EXPECT_EQ(edit->GetYPositionTw(), y0 + 48);
}

TEST_F(GeometryTest, CursorPointsInWindowAndScreenPixels) {
    Make({QStringLiteral("abcdefghij"), QStringLiteral("zweite")});
    cur->MoveTo(body->FirstPar(), 5, false, false);
    const int32_t x = edit->CPXPos(), y = edit->CPYPos();
    ASSERT_GE(x, 0);
    ASSERT_GE(y, 0);
    EXPECT_EQ(edit->GetPointFromParLin(body->FirstPar(), 5), QPoint(x, y));
    QPoint screen;
    EXPECT_TRUE(edit->GetCPXYPoint(screen));
    EXPECT_EQ(screen, edit->viewport()->mapToGlobal(QPoint(x, y)));
    // The base line lies below the top of the line.
    int32_t bx = 0, by = 0;
    EXPECT_TRUE(edit->GetParXYBaselineScreen(body->FirstPar(), 5, bx, by));
    // The horizontal value is compared with the window position x, not with the mapped screen
    // point above.
    EXPECT_EQ(bx, x);
    EXPECT_GT(by, y);
    // Scrolling moves the window points by the offset.
    memo->SetLeftOffset(0);
    const int32_t before = edit->CPYPos();
    cur->MoveTo(Par(1), 0, false, false);
    // The second paragraph has to lie lower in the window than the first, as no vertical scrolling
    // happens in between.
    EXPECT_GT(edit->CPYPos(), before);
}

TEST_F(GeometryTest, SelRectRunsFromTheFirstToTheBottomOfTheLastCharacter) {
    Make({QStringLiteral("abcdefghij klmno")});
    TParagraph* p = body->FirstPar();
    cur->MoveTo(p, 2, false, false);
    const int32_t left = edit->CPXPos(), top = edit->CPYPos();
    cur->MoveTo(p, 8, false, false);
    // The selection from 2 to 8 ends before character 8, so its right edge is where that character
    // begins.
    const int32_t right = edit->CPXPos();
    // Forward, then backward over the same characters.
    cur->SelectFromHere(p, 2);
    cur->SelectToHere(p, 8);
    const QRect forward = edit->SelRect();
    EXPECT_EQ(forward.left(), left);
    EXPECT_EQ(forward.top(), top);
    EXPECT_EQ(forward.right(), right);
    // 20 pixels at 600 dpi are 3.2 window pixels: rounded 3.
    EXPECT_EQ(forward.bottom(), top + 3);
    cur->HideSelection();
    cur->MoveTo(p, 8, false, false);
    cur->SelectFromHere(p, 8);
    cur->SelectToHere(p, 2);
    const QRect backward = edit->SelRect();
    EXPECT_LE(backward.left(), backward.right());
    // The direction of selecting must not show in the result, so the corners have to be put in
    // order when the end lies before the start.
    EXPECT_EQ(backward, forward);
    // Up to the paragraph end the last character is measured.
    cur->HideSelection();
    cur->SelectFromHere(p, 2);
    cur->SelectToHere(p, p->CharCount);
    // The text has 16 characters, at 0 to 15. The selection ends at 16, where no character stands,
    // so the one at 15 gives the right edge.
    cur->MoveTo(p, p->CharCount - 1, false, false);
    const int32_t lastChar = edit->CPXPos();
    cur->MoveTo(p, 2, false, false);
    // The cursor was moved to measure the last character, so the selection is made again before
    // SelRect is read.
    cur->SelectFromHere(p, 2);
    cur->SelectToHere(p, p->CharCount);
    EXPECT_EQ(edit->SelRect().right(), lastChar);
}

TEST_F(GeometryTest, NoImageOverText) {
    Make({QStringLiteral("nur Text")});
    int32_t x = 77, y = 77, w = 77, h = 77;
    // 48 window pixels are the 720 twip margin at 96 pixels per inch. The small additions move the
    // point into the text, and subtracting the offset turns a desk position into a window
    // position.
    const int32_t wx = memo->GetPaintPageLeft(0) + 48 + 2 - memo->LeftOffset();
    const int32_t wy = memo->GetPaintPageTop(0) + 48 + 1 - memo->TopOffset();
    EXPECT_EQ(edit->GetImageAtXY(wx, wy, x, y, w, h), nullptr);
    // Far below the last page, so a point outside the pages is tried as well.
    EXPECT_EQ(edit->GetImageAtXY(wx, 100000, x, y, w, h), nullptr);
    // Without an image the output values keep what the caller put in.
    EXPECT_EQ(x, 77);
    EXPECT_EQ(h, 77);
}

TEST_F(GeometryTest, StateProperties) {
    Make({QStringLiteral("x")});
    EXPECT_FALSE(edit->Printing());
    edit->SetViewPage(0);
    // The editor's values are compared with those of its paint engine, so the test holds for any
    // scale.
    EXPECT_EQ(edit->ViewPage(), memo->ViewPage());
    EXPECT_EQ(edit->TextWidth(0), memo->TextWidth(0));
    EXPECT_EQ(edit->TextHeight(1440), memo->TextHeight(1440));
}

} // namespace
} // namespace verbora
