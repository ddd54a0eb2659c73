/*
 * Exercises editor operations that work on whole blocks, styles and queued updates rather than on
 * single characters. Most tests build a shown editor with numbered paragraphs, call one editor
 * method, and then read the result back from the document, its style list or a recording canvas.
 * Work such as reformatting is only requested by these calls, so a test reads the pending flag
 * first and pumps afterwards to let the request run. A check placed after a pump therefore sees a
 * fresh state, and moving a pump can make a flag check pass or fail for the wrong reason.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/block_contents.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "engine/model/style_sheet.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Editors are locals of the test bodies, so they are destroyed before these members. That matters
// for the measuring device, which is handed to the formatter by address.
class RtfEditBlocksTest : public ::testing::Test {
protected:
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;

    // A shown editor with `count` paragraphs on pages of 30 lines.
    std::unique_ptr<TWPCustomRtfEdit> Filled(int count) {
        auto edit = ShownEditor::Make();
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        Pump();
        return edit;
    }
    // The index counts from zero. The walk stops at the end of the body, so an index that is too
    // large gives null, which the tests dereference unchecked; keep indexes below the filled
    // count.
    static TParagraph* Par(TWPCustomRtfEdit& e, int index) {
        TParagraph* p = e.Memo()->Body()->FirstPar();
        for (int i = 0; p && i < index; ++i)
            p = p->NextPar();
        return p;
    }
    // Each comparison adds 0 or 1, so blocks of every range and name count as long as their kind
    // matches.
    static int CountBlocks(TWPCustomRtfEdit& e, TWPPagePropertyKind kind) {
        int n = 0;
        TWPRTFDataCollectionBase* doc = e.GetRTData();
        for (int i = 0; i < doc->Count(); ++i)
            n += doc->Items(i)->Kind() == kind;
        return n;
    }
};

// The block name carries the page number counted from one, while the cursor's page counts from
// zero: page index 2 gives "#3".
TEST_F(RtfEditBlocksTest, HeaderTextOnAGivenPageIsNamedAfterThePage) {
    auto edit = Filled(120);
    ASSERT_GE(edit->GetRTData()->Body()->_PageListCount(), 4);
    // With 30 lines to a page, indexes 60 to 89 lie on the third page, so paragraph 70 is well
    // inside it.
    edit->TextCursor()->MoveTo(Par(*edit, 70), 0);
    ASSERT_EQ(edit->CPPage(), 2); // the third page
    // Starting from no header at all makes the later count of 1 prove that the first request
    // created the block.
    ASSERT_EQ(CountBlocks(*edit, wpIsHeader), 0);
    TWPRTFDataBlock* header = edit->HeaderText(wpraOnGivenPageNr);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Kind(), wpIsHeader);
    EXPECT_EQ(header->Range(), wpraOnGivenPageNr);
    EXPECT_EQ(header->Name(), QStringLiteral("#3"));
    EXPECT_EQ(edit->HeaderText(wpraOnGivenPageNr), header); // found, not made again
    EXPECT_EQ(CountBlocks(*edit, wpIsHeader), 1);
    // The footer has the same range and name as the header, so only the kind keeps the two apart.
    TWPRTFDataBlock* footer = edit->FooterText(wpraOnGivenPageNr);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Kind(), wpIsFooter);
    EXPECT_EQ(footer->Name(), QStringLiteral("#3"));
    // Other ranges: the block of the cursor's section.
    TWPRTFDataBlock* odd = edit->HeaderText(wpraOnOddPages);
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd, header);
    EXPECT_EQ(odd->Range(), wpraOnOddPages);
    EXPECT_EQ(odd->UsedForSectionID(), 0);
    // These are the header for page 3 and the one for odd pages; the footer made in between does
    // not count.
    EXPECT_EQ(CountBlocks(*edit, wpIsHeader), 2);
}

TEST_F(RtfEditBlocksTest, AssignToHeaderCopiesDeletesAndAsksForAReformat) {
    auto edit = Filled(3);
    auto source = ShownEditor::Make();
    // The source editor was never filled, so a body has to be ensured before its first paragraph
    // is used.
    ASSERT_TRUE(source->CheckHasBody());
    source->Memo()->Body()->FirstPar()->SetText(QStringLiteral("Schulbrief"));
    edit->AssignToHeader(source.get(), wpraOnAllPages);
    TWPRTFDataBlock* header = edit->GetRTData()->Find(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->FirstPar(), nullptr);
    EXPECT_EQ(header->FirstPar()->Text(), QStringLiteral("Schulbrief"));
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
    Pump();
    // Here the text comes from a single block instead of a whole editor; the cast selects that
    // form of the call.
    edit->AssignToFooter(static_cast<const TWPRTFDataBlock*>(source->Memo()->Body()),
                         wpraOnFirstPage);
    EXPECT_NE(edit->GetRTData()->Find(wpIsFooter, wpraOnFirstPage, QString()), nullptr);
    // nil deletes that header only.
    edit->AssignToHeader(nullptr, wpraOnAllPages);
    EXPECT_EQ(edit->GetRTData()->Find(wpIsHeader, wpraOnAllPages, QString()), nullptr);
    EXPECT_NE(edit->GetRTData()->Find(wpIsFooter, wpraOnFirstPage, QString()), nullptr);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
    // The only header was deleted above, so without this new one the header count would be 0 even
    // if clearing did nothing to headers.
    edit->HeaderText(wpraOnEvenPages);
    edit->ClearHeaderFooter();
    EXPECT_EQ(CountBlocks(*edit, wpIsHeader), 0);
    EXPECT_EQ(CountBlocks(*edit, wpIsFooter), 0);
    EXPECT_EQ(CountBlocks(*edit, wpIsBody), 1);
}

// Kept styles survive in two ways. When another document uses the same tables, the very same style
// object stays; when the tables belong to this document alone, the style is rebuilt, so its name
// and its indent of 720 return in a different object.
TEST_F(RtfEditBlocksTest, ClearExKeepsStylesSharedOrThroughTheirTextForm) {
    struct Case {
        const char* name;
        bool shared;
        bool dontClearStyles;
        bool wantStyle;
        bool wantSameObject;
    };
    const Case cases[] = {
        {"shared tables, styles kept", true, true, true, true},
        {"own tables, styles kept through their text", false, true, true, false},
        {"own tables, styles cleared", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto edit = Filled(2);
        auto other = ShownEditor::Make();
        ASSERT_TRUE(other->CheckHasBody());
        TWPRTFDataCollectionBase* doc = edit->GetRTData();
        // Attaching the second document raises the count of users from 1 to 2, which is the
        // condition that separates the first case from the other two.
        if (c.shared) other->GetRTData()->SetRTFProps(doc->RTFProps());
        ASSERT_EQ(doc->RTFProps()->AttachedRTFDataCount(), c.shared ? 2 : 1);
        TWPRTFStyleElement* style = edit->ParStyles()->Add(QStringLiteral("Zeugnistext"));
        style->TextStyle()->ASet(WPAT_IndentLeft, 720);
        std::vector<int32_t> pageWidths{doc->Header()->PageWidth()};
        edit->ClearEx(c.dontClearStyles, true, false);
        TWPRTFStyleElement* after = edit->ParStyles()->FindStyle(QStringLiteral("Zeugnistext"));
        EXPECT_EQ(after != nullptr, c.wantStyle);
        // In the third case the style is gone, so there is nothing to read from it.
        if (after) {
            int32_t indent = 0;
            EXPECT_TRUE(after->TextStyle()->AGet(WPAT_IndentLeft, indent));
            EXPECT_EQ(indent, 720);
            EXPECT_EQ(after == style, c.wantSameObject);
        }
        // The page size stays (DontResetPageSize).
        EXPECT_EQ(doc->Header()->PageWidth(), pageWidths[0]);
        // The document is empty and the cursor at its start.
        EXPECT_EQ(edit->Memo()->Body()->FirstPar()->CharCount, 0);
        EXPECT_EQ(edit->TextCursor()->active_paragraph, edit->Memo()->Body()->FirstPar());
        EXPECT_EQ(edit->Memo()->TopOffset(), 0);
        // Only the shared case replaced the other document's tables, so only that case calls this,
        // while both editors still exist.
        if (c.shared) other->GetRTData()->MakeRTFProps();
        Pump();
    }
}

// The clear event tells an application that the editor starts out empty, so it is expected exactly
// once without stored data and not at all with it.
TEST_F(RtfEditBlocksTest, LoadedWithAnEmptyStoredDocumentFiresOnClear) {
    struct Case {
        const char* name;
        QByteArray stored;
        int wantClears;
    };
    const Case cases[] = {{"nothing stored", {}, 1}, {"a stored document", "<stored>", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPCustomRtfEdit edit;
        int clears = 0;
        // The handler has to be in place before the loaded call, because that call is what fires
        // it.
        edit.OnClear = [&](TWPCustomRtfEdit* sender) {
            EXPECT_EQ(sender, &edit);
            ++clears;
        };
        // A buffer needs a byte array it may write to, and the cases are constant, so each round
        // works on a copy. The copy must outlive the buffer, which keeps only its address.
        QByteArray stored = c.stored;
        QBuffer buffer(&stored);
        buffer.open(QIODevice::ReadOnly);
        // The stored data must be read in first, since the loaded call decides by it whether to
        // clear.
        edit.RTFText()->LoadFromStream(&buffer);
        edit.Loaded();
        EXPECT_EQ(clears, c.wantClears);
        EXPECT_TRUE(edit.IDEValueLoaded());
    }
}

TEST_F(RtfEditBlocksTest, ParStyleRequestsCountAndFind) {
    auto edit = Filled(6);
    TWPRTFStyleElement* title = edit->ParStyles()->Add(QStringLiteral("Titel"));
    edit->ParStyles()->Add(QStringLiteral("Unbenutzt"));
    for (int i : {1, 3, 4}) {
        TParagraph* p = Par(*edit, i);
        p->SetStyle(title);
        // Taking the flag away after the style is set ensures that the check below sees it put
        // back by the marking call.
        p->prop.erase(paprMustInit);
    }
    EXPECT_EQ(edit->ParStyleMarkForReformat(QStringLiteral("Titel")), 3);
    EXPECT_TRUE(Par(*edit, 3)->prop.contains(paprMustInit));
    EXPECT_EQ(edit->ParStyleMarkForReformat(QStringLiteral("Unbenutzt")), 0);
    EXPECT_EQ(edit->ParStyleMarkForReformat(QStringLiteral("Fehlt")), 0);
    // Runs whatever is still pending, so that the reformat flag checked next comes from the
    // normalizing call.
    Pump();
    EXPECT_EQ(edit->ParStyleNormalizePar(QStringLiteral("Titel")), 3);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat)); // a delayed reformat
    Pump();
    // A style that no paragraph uses changes nothing and so must not ask for a reformat either.
    EXPECT_EQ(edit->ParStyleNormalizePar(QStringLiteral("Unbenutzt")), 0);
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat));

    // Moving on from the cursor, and from the start once the last is passed.
    TWPRTFDataCursor* cur = edit->TextCursor();
    cur->MoveTo(Par(*edit, 1), 0);
    // Paragraphs 1, 3 and 4 have the style. From 1 the search goes to 3 and 4, wraps round to 1
    // and reaches 3 again; the paragraph under the cursor is never its own first hit.
    for (int want : {3, 4, 1, 3}) {
        SCOPED_TRACE(want);
        ASSERT_TRUE(edit->ParStyleCPMoveTo(QStringLiteral("Titel")));
        EXPECT_EQ(cur->active_paragraph, Par(*edit, want));
        EXPECT_TRUE(cur->IsSelected()); // the paragraph is selected
    }
    EXPECT_FALSE(edit->ParStyleCPMoveTo(QStringLiteral("Unbenutzt")));
    // The last successful move ended in paragraph 3, from where a search onward would give 4.
    // Landing in 1 shows that this one begins at the top.
    EXPECT_TRUE(edit->ParStyleLocateFirst(QStringLiteral("Titel"), nullptr));
    EXPECT_EQ(cur->active_paragraph, Par(*edit, 1));
}

TEST_F(RtfEditBlocksTest, ParStylePaintWritesAnUnknownStylesName) {
    auto edit = Filled(1);
    kesto::platform::RecordingCanvas canvas;
    kesto::platform::Font f;
    // For an unknown style the answer is simply the height of the canvas font, so 17 is expected
    // back.
    f.height = 17;
    canvas.setFont(f);
    EXPECT_EQ(edit->ParStylePaint(QStringLiteral("Fehlt"), &canvas, QRect(10, 20, 200, 40)), 17);
    const QStringList texts = canvas.dump({kesto::platform::CanvasOp::Text});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(canvas.records().back().string(), QStringLiteral("Fehlt"));
    // The text starts one pixel inside the corner of the rectangle: 10 + 1 and 20 + 1.
    EXPECT_EQ(canvas.records().back().from, QPoint(11, 21));
    canvas.clear();
    // Without width nothing is written; the height is still the answer.
    EXPECT_EQ(edit->ParStylePaint(QStringLiteral("Fehlt"), &canvas, QRect(10, 20, 0, 40)), 17);
    EXPECT_TRUE(canvas.dump({kesto::platform::CanvasOp::Text}).isEmpty());
}

TEST_F(RtfEditBlocksTest, ParStylePaintDrawsAKnownStyleInItsOwnLook) {
    auto edit = Filled(1);
    TWPTextStyle* title = edit->ParStyles()->AddStyle(QStringLiteral("Titel"));
    // Font sizes are stored in hundredths of a point, so 1800 is 18 pt.
    title->ASet(WPAT_CharFontSize, 1800);
    title->ASetCharStyle(tsTRUE, 1);
    title->ASetCharStyle(tsTRUE, 2);
    kesto::platform::RecordingCanvas canvas;
    const int32_t height =
        edit->ParStylePaint(QStringLiteral("Titel"), &canvas, QRect(0, 0, 300, 40));
    const kesto::platform::CanvasRecord* text = nullptr;
    // The painter may write more than one text, and the name may be part of a longer one, so the
    // loop searches by content and keeps the last match.
    for (const auto& r : canvas.records())
        if (r.op == kesto::platform::CanvasOp::Text && r.string().contains(QStringLiteral("Titel")))
            text = &r;
    ASSERT_NE(text, nullptr) << canvas.dump().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(text->font().bold);
    EXPECT_TRUE(text->font().italic);
    // 18 pt at 96 pixels per inch is 24 pixels high.
    EXPECT_EQ(text->font().height, 24);
    // The result has to hold the 24 pixel font but stay within the 40 pixels of the rectangle.
    EXPECT_GE(height, 24);
    EXPECT_LE(height, 40);
}

// Codes 1, 2 and 3 belong to the order that is carried out; 55, 150 and 200 are merely recorded,
// yet must not stay behind as stale flags.
TEST_F(RtfEditBlocksTest, ProcessDelayedUpdatesClearsEveryRecordedCode) {
    auto edit = ShownEditor::Make();
    edit->BeginUpdate();
    for (int32_t code : {1, 2, 3, 55, 150, 200})
        edit->DoDelayedUpdate(code, 0);
    for (int32_t code : {55, 150, 200})
        EXPECT_TRUE(edit->RecordedUpdate(code)) << code;
    edit->EndUpdate();
    testing::UpdateLog log;
    // The log is attached only after the update lock is released, so it holds nothing but what the
    // next call runs.
    log.Attach(*edit);
    edit->ProcessDelayedUpdates();
    // Only the codes of the fixed order run ...
    EXPECT_EQ(log.After, (std::vector<int32_t>{1, 2, 3}));
    // ... and every one of the 201 flags is cleared.
    for (int32_t code = 0; code <= WPUPD_MaxMergedCode; ++code) {
        EXPECT_FALSE(edit->RecordedUpdate(code)) << code;
        EXPECT_FALSE(edit->PendingUpdate(code)) << code;
    }
    Pump();
}

TEST_F(RtfEditBlocksTest, RecalcTextAndTheDataAdapterRequest) {
    auto edit = Filled(2);
    bool asked = false;
    edit->GetRTData()->OnRecalcText = [&](TWPRTFDataCollectionBase*, bool& pars, bool& fields) {
        // Looks at both arguments, so swapping them on the way to the handler would be noticed.
        asked = pars && !fields;
    };
    EXPECT_TRUE(edit->RecalcText(true, false));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));

    // The internal hook first, then the published adapter.
    edit->Loaded();
    // These addresses are made up and only compared. Nothing may follow them, so no step that
    // would use an adapter belongs in this test.
    auto* published = reinterpret_cast<TWPDataSetAbstractAdapter*>(0x10);
    auto* internal = reinterpret_cast<TWPDataSetAbstractAdapter*>(0x20);
    edit->SetWPDataSetAdapter(published);
    TWPDataSetAbstractAdapter* got = nullptr;
    edit->GetRTData()->GridUpdateGetDataAdapter(QString(), got, nullptr, nullptr, nullptr, nullptr,
                                                {});
    EXPECT_EQ(got, published);
    edit->_InternalGetDataAdapter = [&](TWPCustomRtfEdit*) { return internal; };
    // Without the reset, the published adapter from the first request could be mistaken for an
    // answer to the second.
    got = nullptr;
    edit->GetRTData()->GridUpdateGetDataAdapter(QString(), got, nullptr, nullptr, nullptr, nullptr,
                                                {});
    EXPECT_EQ(got, internal);
    // Takes the made-up address out again before the editor is destroyed.
    edit->SetWPDataSetAdapter(nullptr);
    edit.reset(); // the document forgets the editor
}

} // namespace
} // namespace verbora
