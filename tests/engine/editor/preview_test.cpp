/*
 * Couples a preview control with an editor and checks what the two share: the document, the
 * displayed block, the page list and the page number. Attaching goes through SetROReriRoru and is
 * read back from both sides, since each control holds a reference to the other. Painting is part
 * of the behaviour under test, because the preview catches up with the editor's pages during
 * Paint, so PaintedInk is called as often for that effect as for its count. Tests that need a
 * coupled pair call the fixture's Make first; the others build bare controls.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/preview.h"
#include "engine/editor/rtf_engine_paint.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;
using testing::EditingEngineUnit;
using testing::FillAndFormat;
using testing::Pump;
using testing::ShownEditor;

// Paints the preview (it paints through its own buffer) and counts the
// dark pixels of what it drew: the text.
int PaintedInk(TWPPreview& preview) {
    RecordingCanvas canvas(QSize(400, 300));
    preview.Paint(&canvas);
    int ink = 0;
    for (const CanvasRecord& r : canvas.records()) {
        // The preview hands its finished buffer to the canvas as an image, so text arrives as
        // pixels and other records carry nothing to count.
        if (r.op != CanvasOp::Image) continue;
        // Each comparison adds 0 or 1: a black pixel has grey 0 and counts, white paper has grey
        // 255 and does not.
        for (int y = 0; y < r.image().height(); ++y)
            for (int x = 0; x < r.image().width(); ++x)
                ink += qGray(r.image().pixel(x, y)) < 96;
    }
    return ink;
}

class PreviewTest : public ::testing::Test {
protected:
    // A shown editor with `pages` pages of text and a shown preview on it.
    void Make(int pages) {
        // On a second call in one test the editor is replaced here and the preview only further
        // down, so an old preview briefly outlives its editor.
        editor = ShownEditor::Make();
        QStringList pars;
        for (int i = 0; i < pages; ++i)
            pars << QStringLiteral("Seite %1 mit Text").arg(i + 1);
        FillAndFormat(*editor, pars, 2880, 2880, &device);
        // One paragraph per page.
        for (TParagraph* p = editor->Memo()->Body()->FirstPar()->NextPar(); p; p = p->NextPar())
            p->prop.insert(paprNewPage);
        // The page breaks were written straight into the paragraph properties, so the layout has
        // to be marked stale, redone, and only then turned into the page list that the assertion
        // counts.
        editor->GetRTData()->NeedReformat(true);
        editor->ReformatAll(true, false);
        editor->Memo()->InitializePaintPages();
        // ASSERT needs a function that returns void, which is why Make hands its results over
        // through the fields.
        ASSERT_EQ(editor->Memo()->PaintPageCount(), pages);
        preview = ShownEditor::Make<TWPPreview>();
        // The preview is already shown, so attaching takes hold at once instead of waiting for
        // Loaded.
        preview->SetROReriRoru(editor.get());
        Pump();
    }

    // Members are destroyed in reverse order: the preview goes first, then the editor, and the
    // measuring device and the units outlive both.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> editor;
    std::unique_ptr<TWPPreview> preview;
};

TEST_F(PreviewTest, ConstructionMakesAReadOnlyPreviewWithoutCaretOrSelection) {
    TWPCustomRtfEdit plain;
    TWPPreview p;
    EXPECT_TRUE(p.IsPreview());
    EXPECT_FALSE(plain.IsPreview());
    EXPECT_TRUE(p.Readonly());
    EXPECT_EQ(p.Configuration(), wpPreviewStandard);
    TWPViewOptions added;
    for (TWPViewOption o : {wpHideSelection, wpDisableMisspellMarkers,
                            wpDontGrayHeaderFooterInLayout, wpUseOwnDoubleBuffer})
        added.insert(o);
    // View options are compared relative to a plain editor, so a new default there does not break
    // this test; the edit options below must match exactly.
    EXPECT_EQ(p.ViewOptions(), plain.ViewOptions() | added);
    EXPECT_EQ(p.EditOptions(), TWPEditOptionsSet{});
    EXPECT_EQ(p.EditOptionsEx(), (TWPEditOptionsEx{wpDisableSelection, wpDisableCaret}));
    EXPECT_EQ(p.ROReriRoru(), nullptr);
}

TEST_F(PreviewTest, ThumbnailConfigurationSetsTheThumbnailViewAndBackChangesNothing) {
    TWPPreview p;
    struct View {
        TWPLayoutMode layout;
        TWPViewOptions options;
        TWPViewOptionsEx optionsEx;
        TScrollStyle bars;
        bool operator==(const View&) const = default;
    };
    // Reads the four settings afresh at each call, so one comparison covers everything a
    // configuration change may touch.
    auto view = [&] {
        return View{p.LayoutMode(), p.ViewOptions(), p.ViewOptionsEx(), p.ScrollBars()};
    };
    const View start = view();
    p.SetConfiguration(wpPreviewStandard); // no change: nothing happens
    EXPECT_TRUE(view() == start);

    p.SetConfiguration(wpPreviewThumbnails);
    EXPECT_EQ(p.Configuration(), wpPreviewThumbnails);
    // The expected thumbnail view keeps the starting options and adds to them; only layout mode
    // and scroll bars are replaced outright.
    TWPViewOptions options = start.options;
    options.insert(wpCenterPaintPages);
    TWPViewOptionsEx optionsEx = start.optionsEx;
    optionsEx.insert(wpAutoThumbnailMode);
    optionsEx.insert(wpDisable2PassPaint);
    const View thumbs{wpThumbNailView, options, optionsEx, ssVertical};
    EXPECT_EQ(p.LayoutMode(), wpThumbNailView);
    EXPECT_EQ(p.ScrollBars(), ssVertical);
    EXPECT_TRUE(view() == thumbs);

    p.SetConfiguration(wpPreviewStandard);
    EXPECT_EQ(p.Configuration(), wpPreviewStandard);
    // The way back is one-sided: Configuration reads standard again, yet layout, options and
    // scroll bars stay as the thumbnails left them.
    EXPECT_TRUE(view() == thumbs);
}

TEST_F(PreviewTest, AttachingCouplesTheDocumentAndRefusesPreviews) {
    Make(1);
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    EXPECT_EQ(preview->ROReriRoru(), editor.get());
    EXPECT_EQ(editor->Preview(), preview.get());
    EXPECT_EQ(preview->GetRTData(), doc);

    struct Case {
        const char* what;
        TWPCustomRtfEdit* target;
    };
    TWPPreview other;
    const Case refused[] = {{"itself", preview.get()}, {"another preview", &other}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Attaching the editor again before each refusal shows that a refused target also ends the
        // coupling that existed, on both sides.
        preview->SetROReriRoru(editor.get());
        preview->SetROReriRoru(c.target);
        EXPECT_EQ(preview->ROReriRoru(), nullptr);
        EXPECT_EQ(editor->Preview(), nullptr);
        EXPECT_NE(preview->GetRTData(), doc);
    }
    // The base setter goes the same way.
    preview->SetAttachedEditBox(&other);
    EXPECT_EQ(preview->ROReriRoru(), nullptr);
    EXPECT_EQ(other.Preview(), nullptr);

    // Moving to a second editor lets go of the first.
    TWPCustomRtfEdit second;
    preview->SetROReriRoru(editor.get());
    preview->SetROReriRoru(&second);
    EXPECT_EQ(editor->Preview(), nullptr);
    EXPECT_EQ(second.Preview(), preview.get());
    EXPECT_EQ(preview->GetRTData(), second.GetRTData());
    // Detaching with null clears the reference in the second editor as well, before that local
    // editor is destroyed.
    preview->SetROReriRoru(nullptr);
    EXPECT_EQ(second.Preview(), nullptr);
}

TEST_F(PreviewTest, AttachingBeforeLoadedTakesEffectAtLoaded) {
    TWPCustomRtfEdit edit;
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    TWPPreview p; // not shown: not loaded yet
    ASSERT_FALSE(p.IsLoaded());
    p.SetROReriRoru(&edit);
    // The property reads back at once, but until Loaded runs the preview still works on a document
    // other than the editor's.
    EXPECT_EQ(p.ROReriRoru(), &edit);
    EXPECT_NE(p.GetRTData(), doc);
    p.Loaded();
    EXPECT_TRUE(p.IsLoaded());
    EXPECT_EQ(p.GetRTData(), doc);
    EXPECT_EQ(edit.Preview(), &p);
}

TEST_F(PreviewTest, DestroyingTheAttachedEditorDetachesThePreview) {
    Make(1);
    const int attached = PaintedInk(*preview);
    editor.reset();
    EXPECT_EQ(preview->ROReriRoru(), nullptr);
    const int detached = PaintedInk(*preview);
    // The margin of 20 pixels makes sure that the text itself has gone, not just a few stray dark
    // pixels.
    EXPECT_GT(attached, detached + 20) << attached << " " << detached;
    Pump();
    // And a preview going first leaves the editor without a reference.
    Make(1);
    preview.reset();
    EXPECT_EQ(editor->Preview(), nullptr);
    Pump();
}

TEST_F(PreviewTest, APageBreakInTheEditorRebuildsThePreviewPagesAtThePaint) {
    Make(1);
    PaintedInk(*preview);
    ASSERT_EQ(preview->Memo()->PaintPageCount(), 1);
    TWPRTFDataCursor* cur = editor->Memo()->Cursor();
    // Position 5 lies right behind "Seite", so the break leaves that word on page one and moves "
    // 1 mit Text" to page two.
    cur->MoveTo(editor->Memo()->Body()->FirstPar(), 5);
    // Character 12 is the form feed, typed here as a page break.
    editor->InputString(QString(QChar(12)));
    editor->ReformatAll(false, false);
    editor->Memo()->InitializePaintPages();
    ASSERT_EQ(editor->Memo()->PaintPageCount(), 2);
    // Pages the preview has not caught up with yet.
    preview->Memo()->ClearPaintPages();
    // The ink count is ignored; the paint alone has to take the emptied page list from 0 to 2
    // pages.
    PaintedInk(*preview);
    EXPECT_EQ(preview->Memo()->PaintPageCount(), 2);
}

TEST_F(PreviewTest, ThePaintRebuildsOnlyWhileBothShowTheSameBlock) {
    Make(2);
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    TWPRTFDataBlock* header = doc->Append(wpIsHeader, wpraOnAllPages, QString());
    // The first three flags set up a round, the last two say what the paint must leave. A
    // flagAfter of false means the paint has dealt with the page size change; in the last row it
    // keeps its hands off both, so 0 pages and the raised flag remain.
    struct Case {
        const char* what;
        bool resized, stale, previewOnHeader;
        int pagesAfter;
        bool flagAfter;
    };
    const Case cases[] = {
        {"nothing changed", false, false, false, 2, false},
        {"page size changed", true, false, false, 2, false},
        {"pages out of step", false, true, false, 2, false},
        {"preview on another block", true, true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round starts from a freshly built page list, so nothing carries over from the row
        // before.
        preview->Memo()->SetDisplayedText(c.previewOnHeader ? header : editor->Memo()->Body());
        preview->Memo()->InitializePaintPages();
        preview->Memo()->ReorderPaintPages();
        if (c.stale || c.previewOnHeader) preview->Memo()->ClearPaintPages();
        doc->Header()->_UpdatedPageSize = c.resized;
        PaintedInk(*preview);
        EXPECT_EQ(preview->Memo()->PaintPageCount(), c.pagesAfter);
        EXPECT_EQ(doc->Header()->_UpdatedPageSize, c.flagAfter);
    }
}

TEST_F(PreviewTest, AThumbnailClickMovesTheEditorUnlessAHandlerTakesIt) {
    Make(3);
    preview->SetConfiguration(wpPreviewThumbnails);
    preview->Refresh();
    Pump();
    ASSERT_EQ(preview->Memo()->PaintPageCount(), 3);
    // A point of the preview on the third page.
    QPoint hit(-1, -1);
    // Searches in steps of 4 pixels for page index 2, counted from zero. The break leaves only the
    // inner loop; the test on hit.x() then ends the outer one.
    for (int y = 0; y < preview->viewport()->height() && hit.x() < 0; y += 4)
        for (int x = 0; x < preview->viewport()->width(); x += 4)
            if (preview->CalcMousePageAtXY(x, y, false) == 2) {
                hit = QPoint(x, y);
                break;
            }
    ASSERT_GE(hit.x(), 0);

    int handled = -1;
    preview->OnClickPage = [&](TWPCustomRtfEdit*, int32_t page) { handled = page; };
    // DoClickPage takes no position, so the hit test just before it supplies the page.
    preview->CalcMousePageAtXY(hit.x(), hit.y(), false);
    preview->DoClickPage();
    EXPECT_EQ(handled, 2);
    // Still page 0: the handler took the click, so the editor was not moved.
    EXPECT_EQ(editor->Memo()->_LastSetPageNumber(), 0);

    preview->OnClickPage = nullptr;
    preview->CalcMousePageAtXY(hit.x(), hit.y(), false);
    preview->DoClickPage();
    EXPECT_EQ(editor->Memo()->_LastSetPageNumber(), 2);

    // In the standard configuration a click leaves the editor alone.
    preview->SetConfiguration(wpPreviewStandard);
    // Back to 0 first, since the click before left 2 and a further move there could not be seen.
    editor->Memo()->SetPageNumber(0);
    preview->DoClickPage();
    EXPECT_EQ(editor->Memo()->_LastSetPageNumber(), 0);
}

TEST_F(PreviewTest, ThePreviewShowsTheBlockTheEditorShows) {
    Make(1);
    PaintedInk(*preview);
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    TWPRTFDataBlock* body = editor->Memo()->Body();
    EXPECT_EQ(preview->Memo()->DisplayedText(), body);
    TWPRTFDataBlock* header = doc->Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("Kopf"));
    editor->Memo()->SetDisplayedText(header);
    EXPECT_EQ(preview->Memo()->DisplayedText(), header);
    // Another engine's block change is not followed.
    TWPCustomRtfEdit third;
    // The third editor shares the document but not the coupling, which separates following the
    // editor from following the document.
    third.SetRTFData(doc);
    editor->Memo()->SetDisplayedText(body);
    EXPECT_EQ(preview->Memo()->DisplayedText(), body);
    third.Memo()->SetDisplayedText(header);
    EXPECT_EQ(preview->Memo()->DisplayedText(), body);
    // Lets go of the borrowed document before this local editor is destroyed, since the editor and
    // its preview still use it.
    third.SetRTFData(nullptr);
}

} // namespace
} // namespace verbora
