// How the editor is tied to its document and format tables, the design
// values moved into the first document, and the accessors of note.
#include "rtf_edit_fixture.h"

#include "../document/picture_object_fixture.h"
#include "engine/document/custom_syntax.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_variables.h"
#include "engine/document/font_facade.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/environment_link.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::EditorDocFixture;

// Runs f and turns an exception into its text, so that a test can compare the wording and not just
// the fact of a throw. An empty string normally means that f returned. What does not derive from
// std::exception passes through to the caller.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class BindingTest : public ::testing::Test {
protected:
    // A member of the fixture is built before the test body runs and destroyed after it, so the
    // unit outlives the editors and documents a test makes as locals. The members of a derived
    // fixture also go before it.
    EditingEngineUnit unit;
};

// Binds a finished document to an editor that has none yet. The cursor belongs to the document, so
// binding has to do three things: choose the body for display, move the cursor out of the header
// into the first paragraph, and name the editor's engine as the one the cursor serves.
TEST_F(BindingTest, SetRTFDataShowsTheBodyAndPlacesTheCursorThere) {
    EditorDocFixture f;
    TParagraph* first = f.AddPar("ab");
    f.AddPar("cd");
    // The cursor stands in another block before.
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    // The result is dropped because only the effect counts: the block needs a paragraph for the
    // cursor to stand in.
    header->FirstPar();
    f.cur->SetRTFData(header);
    TWPCustomRtfEdit edit;
    edit.SetRTFData(&f.doc);
    EXPECT_EQ(edit.GetRTData(), &f.doc);
    ASSERT_NE(edit.DisplayedText(), nullptr);
    EXPECT_EQ(edit.DisplayedText(), f.body);
    EXPECT_EQ(edit.DisplayedText()->Kind(), wpIsBody);
    EXPECT_EQ(edit.DisplayedText()->Range(), wpraOnAllPages);
    EXPECT_EQ(f.cur->RTFData(), f.body);
    EXPECT_EQ(f.cur->active_paragraph, first);
    EXPECT_EQ(f.cur->RTFEngine(), edit.Memo());
    EXPECT_EQ(edit.GetActiveText(), f.body);
}

// SetRTFData fills an empty editor and does not exchange documents. CheckHasBody gives the editor
// its own document first, so the later call has to leave the document, the shown block and the
// cursor as they were, and must not claim the other document's cursor either.
TEST_F(BindingTest, SetRTFDataOnAnEngineWithItsOwnDocumentChangesNothing) {
    EditorDocFixture f;
    f.AddPar("other");
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TWPRTFDataCollectionBase* own = edit.GetRTData();
    TWPRTFDataBlock* ownBody = edit.DisplayedText();
    ASSERT_NE(ownBody, nullptr);
    edit.SetRTFData(&f.doc);
    EXPECT_EQ(edit.GetRTData(), own);
    EXPECT_EQ(edit.DisplayedText(), ownBody);
    EXPECT_EQ(edit.TextCursor()->RTFData(), ownBody);
    EXPECT_NE(f.cur->RTFEngine(), edit.Memo());
}

// Attaching works in both directions: the preview is given the editor, and the editor then knows
// the preview. That back reference is the path by which a document set on the editor reaches the
// preview.
TEST_F(BindingTest, SetRTFDataGivesAnAttachedPreviewTheSameDocument) {
    EditorDocFixture f;
    f.AddPar("ab");
    TWPCustomRtfEdit edit;
    TWPCustomRtfEdit preview;
    preview.SetAttachedEditBox(&edit);
    ASSERT_EQ(edit.Preview(), &preview);
    edit.SetRTFData(&f.doc);
    EXPECT_EQ(preview.GetRTData(), &f.doc);
    EXPECT_EQ(preview.DisplayedText(), f.body);
    // The cursor keeps serving the editor, not the preview.
    EXPECT_EQ(f.cur->RTFEngine(), edit.Memo());
    // The link is cut while both editors are alive. Locals are destroyed in reverse order, so the
    // preview goes before the editor it was attached to.
    preview.SetAttachedEditBox(nullptr);
}

// Unlike SetRTFData, the view document takes over even when the editor already has a document of
// its own. Dropping the view does not bring the old document back: HasData is false afterwards.
TEST_F(BindingTest, ViewRTFDataShowsASecondDocumentAndDropsIt) {
    EditorDocFixture f;
    f.AddPar("shown");
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TWPRTFDataCollectionBase* own = edit.GetRTData();
    ASSERT_NE(own, &f.doc);
    edit.SetViewRTFData(&f.doc);
    EXPECT_EQ(edit.ViewRTFData(), &f.doc);
    EXPECT_EQ(edit.Memo()->FForeignRTFData, &f.doc);
    EXPECT_EQ(edit.DisplayedText(), f.body);
    // The same value again changes nothing, not even the displayed text.
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    // Another block is displayed first, so that a repeated call that ran the binding again would
    // be noticed: it would put the body back on display.
    edit.Memo()->SetDisplayedText(header);
    edit.SetViewRTFData(&f.doc);
    EXPECT_EQ(edit.DisplayedText(), header);
    // Nil drops the document and shows nothing.
    edit.SetViewRTFData(nullptr);
    EXPECT_EQ(edit.ViewRTFData(), nullptr);
    EXPECT_FALSE(edit.Memo()->HasData());
    EXPECT_EQ(edit.DisplayedText(), nullptr);
}

// The editor is declared outside the inner block and so outlives the document it shows. When the
// document goes, the editor's references to it have to become null, and the calls that follow must
// cope with having no document.
TEST_F(BindingTest, ADocumentDestroyedWhileShownIsNeverTouchedAgain) {
    TWPCustomRtfEdit edit;
    {
        auto f = std::make_unique<EditorDocFixture>();
        f->AddPar("gone soon");
        edit.SetViewRTFData(&f->doc);
        // The nine characters of the text plus one for the end of the paragraph make 10.
        ASSERT_EQ(edit.GetTextLen(), 10);
    }
    // The address sanitizer sees every access to the freed document.
    EXPECT_EQ(edit.ViewRTFData(), nullptr);
    EXPECT_EQ(edit.DisplayedText(), nullptr);
    EXPECT_EQ(edit.Memo()->FForeignRTFData, nullptr);
    EXPECT_EQ(edit.GetTextLen(), 0);
    // No document is shown now.
    EXPECT_FALSE(edit.Memo()->HasData());
    EXPECT_TRUE(edit.IsEmpty());
    edit.SetViewRTFData(nullptr);
    // With no document there is no cursor position to move, so the setter must return quietly and
    // the getter must answer 0.
    edit.SetCPPosition(0);
    EXPECT_EQ(edit.CPPosition(), 0);
}

// Shared tables are owned by the caller, and the editor only refers to them. The test follows one
// set from binding through removal to its destruction, then checks that the editor can go on with
// a fresh document.
TEST_F(BindingTest, SharedFormatTablesAreBoundAndLetGo) {
    auto props = std::make_unique<TWPRTFProps>();
    TWPCustomRtfEdit edit;
    edit.SetWPRTFPropsComponent(props.get());
    EXPECT_EQ(edit.WPRTFPropsComponent(), props.get());
    // The document made for the engine uses the shared tables.
    ASSERT_NE(edit.GetRTData(), nullptr);
    EXPECT_EQ(edit.GetRTData()->RTFProps(), props.get());
    // The second argument tells the kind of notice: 1 stands for removal and 0 for insertion. A
    // removal has to clear both the component reference and the engine's pointer to the tables.
    edit.Notification(props.get(), 1);
    EXPECT_EQ(edit.WPRTFPropsComponent(), nullptr);
    EXPECT_EQ(edit.Memo()->FForeignRTFEngineProps, nullptr);
    // The tables may be freed only after the notification, once the editor has let go of them.
    // What follows runs with that memory gone, so a leftover pointer would be used after its end.
    props.reset();
    // A new document has tables of its own.
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->RTFProps(), nullptr);
    edit.CheckHasBody();
    edit.Memo()->Body()->FirstPar()->SetText(QStringLiteral("still works"));
    // Eleven characters and one paragraph end.
    EXPECT_EQ(edit.GetTextLen(), 12);
    // An insert notification or an unknown component changes nothing.
    TWPRTFProps other;
    edit.SetWPRTFPropsComponent(&other);
    edit.Notification(&other, 0);
    edit.Notification(&edit, 1);
    EXPECT_EQ(edit.WPRTFPropsComponent(), &other);
    // This object is declared after the editor and is therefore destroyed before it, so the editor
    // is told to let go while the tables still exist.
    edit.Notification(&other, 1);
}

// When an editor without a document is asked for one, the handler may supply it through the
// reference d. If d stays null, or there is no handler, the editor makes its own, so GetRTData
// gives a document in all three cases.
TEST_F(BindingTest, InitializeRTFDataObjectAsksTheHandler) {
    EditorDocFixture f;
    struct Case {
        const char* what;
        bool handler;
        bool answerDoc;
        bool wantForeign;
    };
    for (const Case& c :
         {Case{"no handler", false, false, false}, Case{"handler answers nil", true, false, false},
          Case{"handler answers a document", true, true, true}}) {
        SCOPED_TRACE(c.what);
        TWPCustomRtfEdit edit;
        int calls = 0;
        if (c.handler)
            edit.OnInitializeRTFDataObject = [&](TWPCustomRtfEdit* s, TWPRTFDataCollectionBase*& d,
                                                 TWPRTFProps*& p) {
                ++calls;
                EXPECT_EQ(s, &edit);
                // Both references arrive empty, so a handler that does nothing is the same as an
                // answer of nil.
                EXPECT_EQ(d, nullptr);
                EXPECT_EQ(p, nullptr);
                if (c.answerDoc) d = &f.doc;
            };
        TWPRTFDataCollectionBase* doc = edit.GetRTData();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(calls, c.handler ? 1 : 0);
        EXPECT_EQ(doc == &f.doc, c.wantForeign);
    }
}

// Follows values set before a document exists. The editor holds them itself, copies them into the
// first document when GetRTData makes it, and from then on its accessors lead to the document's
// own objects.
TEST_F(BindingTest, DesignValuesMoveIntoTheFirstDocumentOnce) {
    TWPCustomRtfEdit edit;
    ASSERT_FALSE(edit.Memo()->HasData());
    // Held values before a document exists.
    edit.Header()->SetPageWidth(5000);
    edit.RTFVariables()->SetString(QStringLiteral("Klasse"), QStringLiteral("7b"));
    edit.PrintParameter()->SetPageList(QStringLiteral("1-3"));
    edit.SetFormatOptionsEx2({});
    edit.SetWriteObjectMode(wobStandardAndRTF);
    edit.SetAsWebpage(TWPWebPageFormat{wpFormatAsWebpage});
    // None of the setters above may create a document as a side effect. Otherwise the values would
    // have gone straight into it and the later move would not be tested.
    ASSERT_FALSE(edit.Memo()->HasData());
    int seen = 0;
    int32_t widthSeen = 0;
    edit.OnInitializedRTFData = [&](TWPCustomRtfEdit*, TWPRTFDataCollectionBase* d,
                                    TWPRTFProps* p) {
        ++seen;
        EXPECT_EQ(p, d->RTFProps());
        // Fired before the design values arrive.
        widthSeen = d->Header()->PageWidth();
    };
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(seen, 1);
    // The event saw the width before the held 5000 was copied in. A handler can therefore read the
    // document's own defaults, but a value it sets may be overwritten by a held one afterwards.
    EXPECT_NE(widthSeen, 5000);
    EXPECT_TRUE(edit.IDEValueLoaded());
    EXPECT_EQ(doc->Header()->PageWidth(), 5000);
    EXPECT_EQ(doc->RTFVariables()->GetString(QStringLiteral("Klasse")), QStringLiteral("7b"));
    EXPECT_EQ(doc->FormatOptionsEx2(), TWPFormatOptionsEx2{});
    EXPECT_EQ(doc->PrintParameter()->PageList(), QStringLiteral("1-3"));
    EXPECT_EQ(doc->WriteObjectMode(), wobStandardAndRTF);
    EXPECT_TRUE(doc->AsWebpage().contains(wpFormatAsWebpage));
    // The accessors now read and write the document's objects.
    EXPECT_EQ(edit.Header(), doc->Header());
    EXPECT_EQ(edit.RTFVariables(), doc->RTFVariables());
    EXPECT_EQ(edit.PrintParameter(), doc->PrintParameter());
    edit.SetWriteObjectMode(wobRTF);
    EXPECT_EQ(doc->WriteObjectMode(), wobRTF);
    // The document's resource hooks lead to the editor.
    EXPECT_TRUE(bool(doc->_InternOnRequestHTTPImage));
    EXPECT_TRUE(bool(doc->_InternOnRequestHTTPString));
    // Once per editor: a second document keeps its own defaults.
    edit.RemoveRTFData();
    TWPRTFDataCollectionBase* second = edit.GetRTData();
    ASSERT_NE(second, nullptr);
    // The event fires for each new document, here the second time, while the held values are
    // loaded only for the first.
    EXPECT_EQ(seen, 2);
    EXPECT_NE(second->Header()->PageWidth(), 5000);
}

// The setter copies values and never keeps the source. Before a document exists the copy goes into
// the editor's held header, afterwards into the document's header, and at design time into both.
TEST_F(BindingTest, HeaderSetterCopiesIntoTheRightObject) {
    TWPCustomRtfEdit edit;
    TTextHeader source(nullptr);
    source.SetPageWidth(7000);
    edit.SetHeader(&source);
    EXPECT_EQ(edit.Header()->PageWidth(), 7000);
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    EXPECT_EQ(doc->Header()->PageWidth(), 7000);
    // From here on a document exists and design time is off, so 8000 reaches the document only and
    // the held header stays at 7000.
    source.SetPageWidth(8000);
    edit.SetHeader(&source);
    EXPECT_EQ(doc->Header()->PageWidth(), 8000);
    EXPECT_NE(&source, doc->Header());
    // The held copy kept the value from before the document: a later load
    // of the design values shows it.
    struct Case {
        bool designTime;
        int32_t held;
    };
    // In the first case 9000 is written to the document alone, so loading the held values into the
    // next document gives 7000. In the second case design time is on, the held header takes 9000
    // as well, and the next document receives 9000.
    for (const Case& c : {Case{false, 7000}, Case{true, 9000}}) {
        SCOPED_TRACE(c.designTime);
        edit.SetDesignTime(c.designTime);
        source.SetPageWidth(9000);
        edit.SetHeader(&source);
        EXPECT_EQ(edit.Header()->PageWidth(), 9000);
        edit.RemoveRTFData();
        TWPRTFDataCollectionBase* next = edit.GetRTData();
        ASSERT_NE(next, nullptr);
        // The load has to be asked for here, because the automatic one took place with the
        // editor's first document.
        edit.LoadPropertiesFromDFM();
        EXPECT_EQ(next->Header()->PageWidth(), c.held);
        // Back to the value held before this case.
        source.SetPageWidth(c.held);
    }
}

// Making a block active always moves the cursor into it. Whether the display changes depends on
// the layout: the three page views keep showing the body, while the two normal layouts switch to
// the block itself.
TEST_F(BindingTest, WritingTheActiveTextDependsOnTheLayout) {
    struct Case {
        TWPLayoutMode layout;
        bool onlyCursor;
    };
    for (const Case& c :
         {Case{wplayFullLayout, true}, Case{wpDualPageView, true}, Case{wpThumbNailView, true},
          Case{wplayNormal, false}, Case{wplayShowManualPageBreaks, false}}) {
        SCOPED_TRACE(int(c.layout));
        TWPCustomRtfEdit edit;
        edit.CheckHasBody();
        edit.Memo()->SetLayoutMode(c.layout);
        TWPRTFDataBlock* body = edit.Memo()->Body();
        TWPRTFDataBlock* header = edit.GetRTData()->Get(wpIsHeader, wpraOnAllPages, QString());
        header->FirstPar();
        ASSERT_EQ(edit.DisplayedText(), body);
        edit.SetActiveText(header);
        EXPECT_EQ(edit.TextCursor()->RTFData(), header);
        EXPECT_EQ(edit.GetActiveText(), header);
        EXPECT_EQ(edit.DisplayedText(), c.onlyCursor ? body : header);
    }
    // A displayed text that is not the body: the value is shown.
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TWPRTFDataBlock* header = edit.GetRTData()->Get(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* footer = edit.GetRTData()->Get(wpIsFooter, wpraOnAllPages, QString());
    header->FirstPar();
    footer->FirstPar();
    edit.Memo()->SetDisplayedText(header);
    // Cursor and display are both put on the header, so the footer is reached from a state in
    // which the body takes no part.
    edit.TextCursor()->SetRTFData(header);
    edit.SetActiveText(footer);
    EXPECT_EQ(edit.DisplayedText(), footer);
}

// Two things decide whether the cursor may enter a block: the edit option gives the first answer,
// and the leave event can overturn it in either direction. SetActiveText obeys the outcome and
// leaves the cursor where it was on a refusal.
TEST_F(BindingTest, AllowActiveTextGuardsNonBodyBlocks) {
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TWPRTFDataBlock* body = edit.Memo()->Body();
    TWPRTFDataBlock* header = edit.GetRTData()->Get(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar();
    edit.SetEditOptionsEx(TWPEditOptionsEx{wpDisableEditOfNonBodyDataBlocks});
    EXPECT_TRUE(edit.AllowActiveText(body));
    EXPECT_FALSE(edit.AllowActiveText(header));
    edit.SetActiveText(header);
    EXPECT_EQ(edit.GetActiveText(), body);
    // The leave event has the last word, seeing from and to.
    std::vector<std::pair<TWPRTFDataBlock*, TWPRTFDataBlock*>> asked;
    edit.OnLeaveRTFDataBlock = [&](TWPCustomRtfEdit*, TWPRTFDataBlock* from, TWPRTFDataBlock* to,
                                   bool& allowed) {
        asked.emplace_back(from, to);
        // The option would refuse the header, so the move below succeeds only because the
        // handler's answer replaces that result.
        allowed = true;
    };
    edit.SetActiveText(header);
    EXPECT_EQ(edit.GetActiveText(), header);
    ASSERT_FALSE(asked.empty());
    // Only the first question is compared, as the handler may be asked more than once during one
    // move.
    EXPECT_EQ(asked.front(), std::make_pair(body, header));
    edit.OnLeaveRTFDataBlock = [&](TWPCustomRtfEdit*, TWPRTFDataBlock*, TWPRTFDataBlock*,
                                   bool& allowed) { allowed = false; };
    // With the option cleared, only the handler can refuse. The cursor stands in the header now,
    // so going to the body counts as leaving and is refused, while the header itself stays allowed
    // because nothing is left.
    edit.SetEditOptionsEx({});
    EXPECT_FALSE(edit.AllowActiveText(body));
    EXPECT_TRUE(edit.AllowActiveText(header));
}

// The tick and the update code follow different rules. Setting true, true, false, false raises the
// tick by two, once per true, but reports only the two real changes, first with parameter 1 and
// then with 0.
TEST_F(BindingTest, ModifiedAsksForCode53OnAChangeAndCountsEveryTrue) {
    TWPCustomRtfEdit edit;
    EXPECT_FALSE(edit.Modified());
    edit.CheckHasBody();
    // Starts from a known false, so that the first SetModified(true) is a change whatever making
    // the body did to the flag.
    edit.GetRTData()->SetModified(false);
    std::vector<std::pair<int32_t, int32_t>> codes;
    edit.OnDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t& code, int32_t param) {
        if (code == WPUPD_Modified) codes.emplace_back(code, param);
    };
    // No event loop runs in this test, so the codes have to reach the handler during the calls
    // themselves.
    edit._NoDelayedUpdate = true;
    const int32_t tick = edit._ModifiedTick;
    edit.SetModified(true);
    edit.SetModified(true);
    EXPECT_TRUE(edit.Modified());
    EXPECT_EQ(edit._ModifiedTick, tick + 2);
    edit.SetModified(false);
    edit.SetModified(false);
    EXPECT_FALSE(edit.Modified());
    EXPECT_EQ(edit._ModifiedTick, tick + 2);
    const std::vector<std::pair<int32_t, int32_t>> want{{WPUPD_Modified, 1}, {WPUPD_Modified, 0}};
    EXPECT_EQ(codes, want);
}

TEST_F(BindingTest, AccessorsRaiseWithTheirFixedTexts) {
    TWPCustomRtfEdit edit;
    TWPRTFDataCollection doc;
    doc.MakeRTFProps();
    // This binds a document that has tables but no body, which is the state in which BodyText must
    // raise. CheckHasBody would create the body and hide it.
    edit.SetRTFDataOrProps(&doc, nullptr);
    ASSERT_EQ(doc.Body(), nullptr);
    EXPECT_EQ(Message([&] { edit.BodyText(); }), WPMsgNoBodyYet);
    TWPEnvironmentLink* global = WPGlobalEnvironmentLink();
    // The function returns a reference, so the global link can be emptied and put back. It is
    // restored before the first check, and Message has caught the exception by then, so later
    // tests do not inherit a null link.
    WPGlobalEnvironmentLink() = nullptr;
    const std::string envMessage = Message([&] { edit.Enviroment(); });
    WPGlobalEnvironmentLink() = global;
    EXPECT_EQ(envMessage, WPMsgNoEnviroment);
    EXPECT_NE(edit.Enviroment(), nullptr);
    doc.Get(wpIsBody, wpraOnAllPages, QString());
    EXPECT_EQ(edit.BodyText(), doc.Body());
    EXPECT_EQ(edit.TextObjects(), doc.TextObjects());
    EXPECT_EQ(edit.Finder(), doc.Cursor()->Finder());
    EXPECT_EQ(edit.RTFData(), &doc);
    EXPECT_EQ(edit.HeaderFooter(), &doc);
    // The document is declared after the editor and is destroyed first, so the editor lets go of
    // it here.
    edit.RemoveRTFData();
}

// Nothing has been formatted, so no page can tell which paragraph is at the top. The getter falls
// back to the first paragraph, and setting null leaves that answer as it is.
TEST_F(BindingTest, TopVisibleParOutsideAnyPageIsTheFirst) {
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TParagraph* first = edit.Memo()->Body()->FirstPar();
    first->SetText(QStringLiteral("a"));
    edit.Memo()->Body()->AppendNewPar(true)->SetText(QStringLiteral("b"));
    EXPECT_EQ(edit.TopVisiblePar(), first);
    edit.SetTopVisiblePar(nullptr);
    EXPECT_EQ(edit.TopVisiblePar(), first);
}

TEST_F(BindingTest, TopVisibleParFollowsTheScrollPosition) {
    testing::LayoutUnit layout;
    // Declared before the editor so that it is destroyed after it; the formatting below is given
    // its address.
    kesto::platform::FixedMetricMeasureDevice device;
    auto edit = testing::ShownEditor::Make();
    QStringList texts;
    for (int i = 0; i < 120; ++i)
        texts << QStringLiteral("Zeile %1").arg(i);
    testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
    TParagraph* first = edit->Memo()->Body()->_FFirstPar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(edit->TopVisiblePar(), first);
    // The window's top edge just below the top of line 60.
    TParagraph* target = first;
    // Numbering starts at 0, so sixty steps from the first paragraph lead to "Zeile 60".
    for (int i = 0; i < 60; ++i)
        target = target->NextPar();
    int32_t page = -1, x = 0, y = 0;
    ASSERT_TRUE(edit->Memo()->GetXYPositionAtRTF(nullptr, target, 0, page, x, y, {}));
    // One unit below the paragraph's top edge cuts into it without passing it, so it is still the
    // topmost visible one. At exactly y, the paragraph above would touch the same edge.
    edit->Memo()->SetTopOffset(y + 1);
    // Makes sure the offset was taken unchanged. If it had been limited to the end of the text,
    // the paragraph found below would say nothing about the scroll position.
    ASSERT_EQ(edit->Memo()->TopOffset(), y + 1);
    EXPECT_EQ(edit->TopVisiblePar(), target);
}

// The return value is the length of the whole text, whatever the buffer holds, so a caller can ask
// for the size first. Here it is 8: "ab", "cd" and the cell's "x" with one paragraph end each, or
// 3 + 3 + 2.
TEST_F(BindingTest, GetTextBufNeverWritesPastBufSize) {
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TWPRTFDataBlock* body = edit.Memo()->Body();
    EXPECT_EQ(edit.GetTextLen(), 0); // an empty block
    body->FirstPar()->SetText(QStringLiteral("ab"));
    body->AppendNewPar(true)->SetText(QStringLiteral("cd"));
    // A table and its row are not text; the cell is.
    TParagraph* table = body->CreateTable();
    TParagraph* row = table->AppendChild();
    row->SetParagraphType(wpIsTableRow);
    row->AppendChild()->SetText(QStringLiteral("x"));
    struct Case {
        int32_t size;
        std::string want;
    };
    const Case cases[] = {
        {0, ""},      {1, "a"},      {2, "ab"},        {3, "abc"},
        {4, "ab\rc"}, {5, "ab\rcd"}, {7, "ab\rcd\rx"}, {100, "ab\rcd\rx\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Eight spare bytes follow the permitted size, and the fill letter does not occur in the
        // text, so a write past the limit shows up. The spare bytes also give size 0 a real
        // buffer.
        std::vector<char> buf(size_t(c.size) + 8, 'Z');
        EXPECT_EQ(edit.GetTextBuf(buf.data(), c.size), 8);
        // The length comes from the expected text because no terminating zero is written: the byte
        // after it must still hold the fill letter.
        const std::string written(buf.data(), c.want.size());
        EXPECT_EQ(written, c.want);
        // Beyond what was written, and always beyond BufSize, nothing changed.
        for (size_t i = c.want.size(); i < buf.size(); ++i)
            EXPECT_EQ(buf[i], 'Z') << i;
    }
    // A null buffer asks for the length only, even with a positive size.
    EXPECT_EQ(edit.GetTextBuf(nullptr, 100), 8);
    EXPECT_EQ(edit.GetTextLen(), 8);
    char one = 'Z';
    // A negative size counts as no room at all: the length is returned and the byte stays
    // untouched.
    EXPECT_EQ(edit.GetTextBuf(&one, -5), 8);
    EXPECT_EQ(one, 'Z');
}

// A small buffer must be respected no matter how long the text is. The result is 1000000
// characters plus one paragraph end, while just two bytes are written.
TEST_F(BindingTest, GetTextBufOfAMillionCharacters) {
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    edit.Memo()->Body()->FirstPar()->SetText(QString(1000000, QLatin1Char('k')));
    EXPECT_EQ(edit.GetTextLen(), 1000001);
    char two[4] = {'Z', 'Z', 'Z', 'Z'};
    EXPECT_EQ(edit.GetTextBuf(two, 2), 1000001);
    EXPECT_EQ(std::string(two, 4), "kkZZ");
}

// A change to either setting calls for a new format run, seen here as one more scroll bar update
// in the log. Setting the same value again must not cost another run.
TEST_F(BindingTest, MergeFieldNamesAndSyntaxReformatTheWholeDocument) {
    TWPCustomRtfEdit edit;
    edit.CheckHasBody();
    TParagraph* p = edit.Memo()->Body()->FirstPar();
    p->SetText(QStringLiteral("abc"));
    testing::UpdateLog log;
    log.Attach(edit);
    edit._NoDelayedUpdate = true;
    edit.SetShowMergeFieldNames(true);
    EXPECT_TRUE(edit.ShowMergeFieldNames());
    EXPECT_TRUE(edit.Memo()->_sf);
    EXPECT_EQ(log.Count(WPUPD_ScrollBarsAfterReformat), 1);
    edit.SetShowMergeFieldNames(true);
    EXPECT_EQ(log.Count(WPUPD_ScrollBarsAfterReformat), 1);

    // The callbacks do nothing, since only the exchange of syntax objects is tested. What matters
    // is the flag _NeedCalcAttr, which the test sets on the first object and leaves alone on the
    // second.
    struct Syntax : TWPAbstractCustomSyntax {
        void Init(TWPRTFEngineBasis*) override {}
        void PreProcess(TWPRTFDataBlock*) override {}
        void PostProcess(TWPRTFDataBlock*) override {}
        void StartPar(TParagraph*) override {}
        void NextChar(TParagraph*, int32_t) override {}
        void EndPar(TParagraph*) override {}
        uint32_t CalcAttr(uint32_t a, TParagraph*) override { return a; }
    };
    auto first = std::make_unique<Syntax>();
    first->_NeedCalcAttr = true;
    // The editor takes ownership, so first is null from here on and the object lives until the
    // next call replaces it.
    edit.SetCustomSyntax(std::move(first));
    EXPECT_EQ(log.Count(WPUPD_ScrollBarsAfterReformat), 2);
    // Temporary attributes the syntax put into the high byte go with it.
    p->SetCharAttr(1, 0x05000003u);
    p->prop.erase(paprMustInit);
    // The flag of the outgoing syntax decides about the cleaning. The first object has it set, so
    // replacing it strips the marks.
    edit.SetCustomSyntax(std::make_unique<Syntax>());
    EXPECT_EQ(p->GetCharAttr(1), 3u);
    EXPECT_EQ(edit.Memo()->_AbstractCustomSyntax, edit.CustomSyntax());
    EXPECT_EQ(log.Count(WPUPD_ScrollBarsAfterReformat), 3);
    // A syntax without character attributes leaves them alone.
    p->SetCharAttr(1, 0x05000003u);
    // The outgoing object is now the one without the flag, so its removal leaves the whole value,
    // high byte included.
    edit.SetCustomSyntax(nullptr);
    EXPECT_EQ(p->GetCharAttr(1), 0x05000003u);
}

// For a field focus the public event runs first and the internal one follows only if the first did
// not ask to abort. That is why "g" leaves one entry in the list while "f" and "h" leave two.
TEST_F(BindingTest, EditFieldFocusAndDialogsForwardToTheirEvents) {
    TWPCustomRtfEdit edit;
    std::vector<std::string> calls;
    bool abortFirst = false;
    edit.OnEditFieldFocus = [&](TWPCustomRtfEdit*, const QString& n, bool enter, TWPTextObj*,
                                bool& abort) {
        calls.push_back("event " + n.toStdString() + (enter ? " in" : " out"));
        abort = abortFirst;
    };
    edit._InternalOnEditFieldFocus = [&](TWPCustomRtfEdit*, const QString& n, bool, TWPTextObj*,
                                         bool&) { calls.push_back("intern " + n.toStdString()); };
    bool abort = false;
    edit.DoEditFieldFocus(QStringLiteral("f"), true, nullptr, abort);
    abortFirst = true;
    abort = false;
    edit.DoEditFieldFocus(QStringLiteral("g"), false, nullptr, abort);
    EXPECT_TRUE(abort);
    // The engine's own hook leads here too.
    abortFirst = false;
    abort = false;
    edit.Memo()->OnEditFieldFocus(&edit, QStringLiteral("h"), true, nullptr, abort);
    const std::vector<std::string> want{"event f in", "intern f", "event g out", "event h in",
                                        "intern h"};
    EXPECT_EQ(calls, want);

    // Dialogs only for a visible editor with a handler.
    int opened = 0;
    EXPECT_FALSE(edit.OpenDialog(wpdiaFind));
    edit.OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog d, bool& handled) {
        ++opened;
        handled = d == wpdiaFind;
    };
    // A handler is set now, but this editor is not visible, so the handler must not even be
    // called.
    EXPECT_FALSE(edit.OpenDialog(wpdiaFind, 4));
    EXPECT_EQ(opened, 0);
    auto shown = testing::ShownEditor::Make();
    // The copied handler still refers to the same counter, so calls through either editor add up
    // in it.
    shown->OnOpenDialog = edit.OnOpenDialog;
    EXPECT_TRUE(shown->OpenDialog(wpdiaFind, 4));
    // The handler is called here too and leaves handled false, which OpenDialog passes on as its
    // result. The count of 2 tells this apart from a dialog that was never offered.
    EXPECT_FALSE(shown->OpenDialog(wpdiaPrint, 4));
    EXPECT_EQ(opened, 2);
}

// The editor refers to menus and previews it does not own. A removal notice has to clear the
// matching reference, and a menu deleted without notice must not leave a dangling pointer.
TEST_F(BindingTest, NotificationClearsReferencesToRemovedComponents) {
    TWPCustomRtfEdit edit;
    auto menu = std::make_unique<QMenu>();
    edit.SetGraphicPopupMenu(menu.get());
    edit.Notification(menu.get(), 1);
    EXPECT_EQ(edit.GraphicPopupMenu(), nullptr);
    // A freed menu is forgotten on its own.
    edit.SetGraphicPopupMenu(menu.get());
    menu.reset();
    EXPECT_EQ(edit.GraphicPopupMenu(), nullptr);
    TWPCustomRtfEdit preview;
    preview.SetAttachedEditBox(&edit);
    ASSERT_EQ(edit.Preview(), &preview);
    edit.Notification(&preview, 1);
    EXPECT_EQ(edit.Preview(), nullptr);
    // The notice above was sent to the editor and is checked there only; this call releases the
    // preview's own side of the link.
    preview.SetAttachedEditBox(nullptr);
}

// The editor keeps a font object of its own. After the call the caller's font can change, here
// from 14 to 20, or go away without effect on the editor.
TEST_F(BindingTest, TheFontIsCopied) {
    TWPCustomRtfEdit edit;
    TWPFont font;
    font.SetName(QStringLiteral("Courier New"));
    font.SetSize(14);
    edit.SetFont(font);
    ASSERT_NE(edit.Font(), &font);
    EXPECT_EQ(edit.Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_FLOAT_EQ(edit.Font()->Size(), 14);
    font.SetSize(20);
    EXPECT_FLOAT_EQ(edit.Font()->Size(), 14);
}

TEST_F(BindingTest, ReadonlyAtDesignTimeReportsTheFullEditOptions) {
    TWPCustomRtfEdit edit;
    // The options that readonly masks are switched on first. If one were missing from the start,
    // its absence later would prove nothing.
    const TWPEditOptionsSet all = edit.Memo()->EditOptions() | WPReadonlyMaskedEditOptions;
    edit.SetEditOptions(all);
    edit.SetReadonly(true);
    EXPECT_FALSE(edit.EditOptions().contains(wpObjectMoving));
    edit.SetDesignTime(true);
    // Readonly hides options when they are read and does not erase them, so design time can report
    // the full set. Once design time ends, the mask applies again.
    EXPECT_EQ(edit.EditOptions(), all);
    edit.SetDesignTime(false);
    EXPECT_FALSE(edit.EditOptions().contains(wpTableResizing));
}

// ---------------------------------------------------------------------------
// Picture objects for files and pictures requested by documents

// The test picture, filled from the file's bytes; it counts its instances.
class LoadingPicture : public testing::TestPictureObject {
public:
    explicit LoadingPicture(TWPDocumentLink* doc) : TestPictureObject(doc) { ++Alive; }
    ~LoadingPicture() override { --Alive; }
    // The base class collects the bytes and its result is ignored. Success depends on whether Qt
    // can decode them, so unreadable data gives false and a null picture.
    bool LoadFromStream(QIODevice* Source) override {
        TestPictureObject::LoadFromStream(Source);
        Picture = QImage::fromData(Data);
        return !Picture.isNull();
    }
    // The ending alone triggers the exception, before the file is read. Other names go straight to
    // TWPObject's version.
    bool LoadFromFile(const QString& FileName) override {
        if (FileName.endsWith(QLatin1String(".bad"))) throw std::runtime_error("broken picture");
        return TWPObject::LoadFromFile(FileName);
    }
    // Shared by the instances of this class; a test compares it before and after to find an object
    // that was not freed.
    static inline int Alive = 0;
    // The class record is a static local, built on the first call, so each call returns the same
    // pointer. Unregistering depends on that: it has to name the record that was registered.
    static const TWPObjectClass* Class() {
        static const TWPObjectClass cls{
            QStringLiteral("TWPOImage"),
            [](const QString& ext) {
                // The whole string is compared without regard to case, and the class name counts
                // as well as the endings. "BAD" is included so that a .bad file reaches this class
                // and its exception, while "xyz" finds no match.
                for (const char* n : {"TWPOImage", "BMP", "PNG", "BAD"})
                    if (ext.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
                return false;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
                return std::make_unique<LoadingPicture>(doc);
            }};
        return &cls;
    }
};

class PictureFileTest : public BindingTest {
protected:
    void SetUp() override {
        // Reset here and again in TearDown, so that what one test leaves behind does not reach the
        // next.
        ResetFailedObjectClassNames();
        GlobalVerboraEnvironment()->RegisterWPObject({LoadingPicture::Class()});
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // folder and on the picture saved below.
        ASSERT_TRUE(dir.isValid());
        png = dir.filePath(QStringLiteral("pic.png"));
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(png, "PNG"));
        edit.CheckHasBody();
    }
    // Runs before the fixture's members are destroyed, so the editor still exists when the class
    // is taken out of the environment.
    void TearDown() override {
        GlobalVerboraEnvironment()->UnRegisterWPObject({LoadingPicture::Class()});
        ResetFailedObjectClassNames();
    }
    // The file is closed when f goes out of scope, so the bytes are on disk before the caller uses
    // the path. A failed open is reported but does not stop the test, and the path is returned all
    // the same.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Declared before the editor and so destroyed after it: the folder and its files stay until
    // the editor is gone.
    QTemporaryDir dir;
    QString png;
    TWPCustomRtfEdit edit;
};

// A linked object keeps the path in StreamName and is made even for an unknown kind. An embedded
// one has no path and needs a class that accepts the ending. A missing file of a known kind still
// gives an object, but without a size.
TEST_F(PictureFileTest, CreateImageObjectForFileLinkedAndEmbedded) {
    struct Case {
        const char* what;
        QString file;
        bool link;
        bool made;
        // An embedded picture takes its size from the pixels at 15 units each, so the 4 by 3
        // picture gives 60 by 45. A linked one keeps 0 by 0 even though its picture is loaded.
        int32_t w, h;
    };
    const QString unknown = Write(QStringLiteral("pic.xyz"), "not a picture");
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    const Case cases[] = {
        {"linked png", png, true, true, 0, 0},
        {"embedded png", png, false, true, 4 * 15, 3 * 15},
        {"linked unknown kind", unknown, true, true, 0, 0},
        {"embedded unknown kind", unknown, false, false, 0, 0},
        {"embedded missing file", missing, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TWPObject> obj = CreateImageObjectForFile(&edit, c.file, c.link);
        ASSERT_EQ(obj != nullptr, c.made);
        if (!obj) continue;
        EXPECT_EQ(obj->WidthTW(), c.w);
        EXPECT_EQ(obj->HeightTW(), c.h);
        EXPECT_EQ(obj->StreamName(), c.link ? c.file : QString());
    }
    // A linked picture that exists is loaded all the same.
    std::unique_ptr<TWPObject> linked = CreateImageObjectForFile(&edit, png, true);
    ASSERT_NE(linked, nullptr);
    // The cast relies on LoadingPicture being the class that was registered for PNG files.
    EXPECT_FALSE(static_cast<LoadingPicture*>(linked.get())->Picture.isNull());
}

// The object already exists when its LoadFromFile throws, so it has to be released on the way out.
// The linked call throws too, because linking also tries to load the file.
TEST_F(PictureFileTest, AnExceptionWhileLoadingFreesTheObjectAndPassesOn) {
    const QString bad = Write(QStringLiteral("pic.bad"), "x");
    const int before = LoadingPicture::Alive;
    EXPECT_THROW(CreateImageObjectForFile(&edit, bad, false), std::runtime_error);
    EXPECT_EQ(LoadingPicture::Alive, before);
    EXPECT_THROW(CreateImageObjectForFile(&edit, bad, true), std::runtime_error);
    EXPECT_EQ(LoadingPicture::Alive, before);
}

// Without a handler the editor reads the picture itself and must first make sure that the address
// names an ordinary local file with content. A refusal sets ok to false and leaves the text object
// without a picture.
TEST_F(PictureFileTest, RequestedPicturesWithoutAHandlerComeOnlyFromRegularLocalFiles) {
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading can block until a writer appears, and /dev/zero never ends. An
    // editor that tried to read either would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString empty = Write(QStringLiteral("empty.png"), QByteArray());
    struct Case {
        const char* what;
        QString url;
        bool ok;
    };
    const Case cases[] = {
        {"plain path", png, true},
        {"file URL", QUrl::fromLocalFile(png).toString(), true},
        {"relative to the load path", QStringLiteral("pic.png"), true},
        {"http", QStringLiteral("http://example.invalid/pic.png"), false},
        {"https", QStringLiteral("https://example.invalid/pic.png"), false},
        {"a FIFO", fifo, false},
        {"a folder", dir.path(), false},
        {"a device", QStringLiteral("/dev/zero"), false},
        {"an empty file", empty, false},
        {"missing", dir.filePath(QStringLiteral("none.png")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPTextObj obj;
        obj.SetDataCollection(doc);
        // Starts with the opposite of the expected answer, so a call that forgets to set ok is
        // noticed in both directions.
        bool ok = !c.ok;
        edit.DoRequestHTTPImage(doc, nullptr, dir.path(), c.url, &obj, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(obj.ObjRef() != nullptr, c.ok);
    }
    // A handler decides alone, also for web addresses.
    int asked = 0;
    edit.OnRequestHTTPImage = [&](TWPRTFDataCollectionBase*, TWPCustomTextReader*, const QString&,
                                  const QString& url, TWPTextObj*, bool& ok) {
        ++asked;
        // The answers are the reverse of the built-in rule: the web address is accepted and the
        // readable local file refused. This shows that the built-in rule is not consulted once a
        // handler is set.
        ok = url.startsWith(QLatin1String("https:"));
    };
    TWPTextObj obj;
    obj.SetDataCollection(doc);
    bool ok = false;
    edit.DoRequestHTTPImage(doc, nullptr, QString(), QStringLiteral("https://x/y.png"), &obj, ok);
    EXPECT_TRUE(ok);
    edit.DoRequestHTTPImage(doc, nullptr, QString(), png, &obj, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, 2);
    // The document reaches the editor through its hook.
    edit.OnRequestHTTPImage = nullptr;
    TWPTextObj viaDoc;
    viaDoc.SetDataCollection(doc);
    EXPECT_TRUE(doc->RequestHTTPImage(nullptr, QString(), png, &viaDoc));
}

TEST(RtfEditCleanupTest, CleanTemporaryCharAttrClearsTheMarksOfEveryText) {
    // This test does not use the fixture, so the unit is the first local and is destroyed last,
    // after the editor.
    EditingEngineUnit unit;
    auto edit = testing::ShownEditor::Make();
    TWPRTFDataBlock* body = edit->Memo()->Body();
    body->FirstPar()->SetText(QStringLiteral("abc"));
    TParagraph* second = body->AppendNewPar(true);
    second->SetText(QStringLiteral("de"));
    // The header is not the block on display, so its paragraph shows whether the cleaning reaches
    // texts beyond the displayed one.
    TWPRTFDataBlock* header = edit->GetRTData()->Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("k"));
    std::vector<TParagraph*> pars{body->FirstPar(), second, header->FirstPar()};
    std::vector<std::vector<uint32_t>> low;
    for (TParagraph* p : pars) {
        // The flag is removed first, so finding it again afterwards proves that the cleaning set
        // it.
        p->prop.erase(paprMustInit);
        std::vector<uint32_t> l;
        for (size_t i = 0; i < p->CharAttr.size(); ++i) {
            // Marks in the high byte over the attribute index below.
            p->CharAttr[i] = (p->CharAttr[i] & 0x00FFFFFFu) | (0x5Au << 24) | uint32_t(i);
            // The expected value is taken after the index was merged in, so it holds what really
            // lies below the mark. If the lower bits were 0, the third character would hold
            // 0x5A000002 and has to come back as 2.
            l.push_back(p->CharAttr[i] & 0x00FFFFFFu);
        }
        low.push_back(l);
    }
    edit->CleanTemporaryCharAttr();
    for (size_t k = 0; k < pars.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(pars[k]->prop.contains(paprMustInit));
        ASSERT_EQ(pars[k]->CharAttr.size(), low[k].size());
        for (size_t i = 0; i < low[k].size(); ++i)
            EXPECT_EQ(pars[k]->CharAttr[i], low[k][i]);
    }
}

} // namespace
} // namespace verbora
