// The editor's view, layout and option properties: the display updates
// each setter posts (and does not post when the value stays), the
// document-held option sets, form completion, the lines of the active
// text, the special attribute views and the automatic capitals.
#include "editor_text_fixture.h"

#include "engine/document/block_contents.h"
#include "engine/document/special_text_attr.h"
#include "engine/model/wp_units.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace verbora {
namespace {

using testing::EditorTextTest;
using testing::Pump;

// Each test starts from an editor holding two paragraphs, and Pending turns the editor's update
// flags into a set that can be compared as a whole.
class PropertiesTest : public EditorTextTest {
protected:
    void SetUp() override { Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")}); }
    // Looks at these five codes one by one and returns those still waiting. An update with a code
    // outside the list does not show here, so an empty set means that none of the five is pending,
    // not that nothing at all was posted.
    std::set<int32_t> Pending() {
        std::set<int32_t> out;
        for (int32_t code : {WPUPD_Reformat, WPUPD_PageOrder, WPUPD_Repaint, WPUPD_Attributes,
                             WPUPD_ScrollBarsAfterReformat})
            if (edit->PendingUpdate(code)) out.insert(code);
        return out;
    }
};

// Each property in the first table is written three times: with its own value, with a new one, and
// with the new one again. Only the middle write may leave an update pending; the second table
// holds the setters from which an update is expected without that comparison.
TEST_F(PropertiesTest, SettersPostTheirUpdatesOnlyWhenTheValueChanges) {
    // keep writes back what the getter has just returned, so it stays a write of the same value
    // whatever the earlier cases have set. posted lists the codes that must appear after change.
    struct Case {
        const char* name;
        std::function<void(TWPCustomRtfEdit&)> change, keep;
        std::set<int32_t> posted;
    };
    // All cases run on one editor and their changes add up: the zoom of 150 is still in force when
    // the later cases run. The value written by change must differ from the one the editor holds
    // at that point, or the setter has no reason to post.
    const Case cases[] = {
        {"Zooming",
         [](auto& e) { e.SetZooming(150); },
         [](auto& e) { e.SetZooming(e.Zooming()); },
         {WPUPD_PageOrder, WPUPD_Attributes}},
        {"Resizing",
         [](auto& e) { e.SetResizing(120); },
         [](auto& e) { e.SetResizing(e.Resizing()); },
         {WPUPD_Reformat}},
        {"XOffset",
         [](auto& e) { e.SetXOffset(200); },
         [](auto& e) { e.SetXOffset(e.XOffset()); },
         {WPUPD_PageOrder}},
        {"YOffset",
         [](auto& e) { e.SetYOffset(200); },
         [](auto& e) { e.SetYOffset(e.YOffset()); },
         {WPUPD_PageOrder}},
        {"XBetween",
         [](auto& e) { e.SetXBetween(20); },
         [](auto& e) { e.SetXBetween(e.XBetween()); },
         {WPUPD_PageOrder}},
        {"YBetween",
         [](auto& e) { e.SetYBetween(20); },
         [](auto& e) { e.SetYBetween(e.YBetween()); },
         {WPUPD_PageOrder}},
        {"AutoZoom",
         [](auto& e) { e.SetAutoZoom(wpAutoZoomWidth); },
         [](auto& e) { e.SetAutoZoom(e.AutoZoom()); },
         {WPUPD_PageOrder, WPUPD_Repaint}},
        {"LayoutMode",
         [](auto& e) { e.SetLayoutMode(wplayNormal); },
         [](auto& e) { e.SetLayoutMode(e.LayoutMode()); },
         {WPUPD_PageOrder, WPUPD_Repaint}},
        {"PaperColor",
         [](auto& e) { e.SetPaperColor(0x00FF00); },
         [](auto& e) { e.SetPaperColor(e.PaperColor()); },
         {WPUPD_PageOrder, WPUPD_Repaint}},
        {"ColorDesktop",
         [](auto& e) { e.SetColorDesktop(0x123456); },
         [](auto& e) { e.SetColorDesktop(e.ColorDesktop()); },
         {WPUPD_PageOrder, WPUPD_Repaint}},
        {"ColorDesktopTo",
         [](auto& e) { e.SetColorDesktopTo(0x123456); },
         [](auto& e) { e.SetColorDesktopTo(e.ColorDesktopTo()); },
         {WPUPD_PageOrder, WPUPD_Repaint}},
        {"DeskGradientHorizontal",
         [](auto& e) { e.SetDeskGradientHorizontal(true); },
         [](auto& e) { e.SetDeskGradientHorizontal(e.DeskGradientHorizontal()); },
         {WPUPD_PageOrder, WPUPD_Repaint}},
        {"ViewOptions",
         [](auto& e) { e.SetViewOptions({wpShowCR}); },
         [](auto& e) { e.SetViewOptions(e.ViewOptions()); },
         {WPUPD_Repaint}},
        {"ViewOptionsEx2",
         [](auto& e) { e.SetViewOptionsEx2({wpDontFillDesktop}); },
         [](auto& e) { e.SetViewOptionsEx2(e.ViewOptionsEx2()); },
         {WPUPD_Repaint}},
        {"ShowPagenumber",
         [](auto& e) { e.SetShowPagenumber(true); },
         [](auto& e) { e.SetShowPagenumber(e.ShowPagenumber()); },
         {WPUPD_Repaint}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Delivers what the previous case has posted. Without this the first check for an empty
        // set would see the old codes.
        Pump();
        c.keep(*edit);
        EXPECT_EQ(Pending(), std::set<int32_t>{});
        c.change(*edit);
        // Checks for the listed codes but does not forbid others. Zooming must post
        // WPUPD_PageOrder and WPUPD_Attributes; a repaint on top of them would not fail the case.
        for (int32_t code : c.posted)
            EXPECT_TRUE(edit->PendingUpdate(code)) << code;
        // The second write of the same value comes after the change, so the setter has to compare
        // with the value now stored and not with the one the editor started with.
        Pump();
        c.keep(*edit);
        EXPECT_EQ(Pending(), std::set<int32_t>{});
    }
    // Always posted: the page columns, the edit-box modes and the page.
    struct Always {
        const char* name;
        std::function<void(TWPCustomRtfEdit&)> set;
        std::set<int32_t> posted;
    };
    // These entries have no keep step, because no claim is made here that an equal value stays
    // quiet.
    const Always always[] = {
        {"PageColumns", [](auto& e) { e.SetPageColumns(2); }, {WPUPD_PageOrder, WPUPD_Repaint}},
        {"EditBoxModes",
         [](auto& e) { e.SetEditBoxModes({wpemAutoSizeHeight}); },
         {WPUPD_Reformat}},
        {"Pagenumber", [](auto& e) { e.SetPagenumber(0); }, {WPUPD_ScrollBarsAfterReformat}},
        {"YOffsetNormal", [](auto& e) { e.SetYOffsetNormal(10); }, {WPUPD_PageOrder}},
    };
    for (const Always& c : always) {
        SCOPED_TRACE(c.name);
        // PageColumns and YOffsetNormal both expect WPUPD_PageOrder, so a code left over from one
        // entry could satisfy the check of another if it were not delivered first.
        Pump();
        c.set(*edit);
        for (int32_t code : c.posted)
            EXPECT_TRUE(edit->PendingUpdate(code)) << code;
    }
}

// The layout mode and the line breaking at the window are tied in both directions: switching word
// wrap on moves a full layout to wplayNormal, and choosing the full layout again clears word wrap.
TEST_F(PropertiesTest, LayoutAndWordWrap) {
    ASSERT_FALSE(edit->WordWrap());
    // Going to the normal layout and back must not switch word wrap on by itself; only SetWordWrap
    // does that in this test.
    edit->SetLayoutMode(wplayNormal);
    edit->SetLayoutMode(wplayFullLayout);
    EXPECT_FALSE(edit->WordWrap());
    edit->SetWordWrap(true);
    EXPECT_EQ(edit->LayoutMode(), wplayNormal);
    // A page layout switches the line breaking at the window off.
    edit->SetLayoutMode(wplayFullLayout);
    EXPECT_FALSE(edit->WordWrap());
}

TEST_F(PropertiesTest, PagenumberBelowZeroShowsTheFirstPage) {
    // Lines of 20 pixels on 10 inches of text height at 600 dpi: 300 a page.
    QStringList pars;
    for (int i = 0; i < 400; ++i)
        pars << QStringLiteral("Zeile %1").arg(i);
    // At 300 lines a page the 400 paragraphs fill the first page and put 100 lines on the second,
    // which gives the page numbers 0 and 1.
    Make(pars);
    // The page count asserted below depends on the new text having been formatted, so the reformat
    // and the delivery of its updates come first.
    edit->ReformatAll(true, true);
    Pump();
    ASSERT_GT(edit->PageCount(), 1);
    // Starting on the second page makes the negative number visible: a setter that merely ignored
    // -5 would leave the page at 1, while the expected result is page 0 with the top offset at 0.
    edit->SetPagenumber(1);
    EXPECT_EQ(edit->Pagenumber(), 1);
    edit->SetPagenumber(-5);
    EXPECT_EQ(edit->Pagenumber(), 0);
    EXPECT_EQ(edit->TopOffset(), 0);
}

// The option sets live in the document and the editor passes them on. An equal set must leave the
// paragraphs alone, a different one must mark them for measuring and post a reformat, and the
// screen resolution element takes a path without a posted reformat.
TEST_F(PropertiesTest, FormatOptionsAreTheDocumentsAndReformatWhenDifferent) {
    TWPRTFDataCollectionBase* doc = Doc();
    Pump();
    // The same value: nothing happens.
    const TWPFormatOptions current = edit->FormatOptions();
    // The mark is removed by hand, so that finding it again later proves that the setter put it
    // there.
    Top(0)->prop.erase(paprMustInit);
    edit->SetFormatOptions(current);
    EXPECT_FALSE(Top(0)->prop.contains(paprMustInit));
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat));
    // Another value: measured anew and reformatted later.
    TWPFormatOptions other = current;
    // The new set is the current one plus one element, so the difference is that element alone,
    // provided the editor did not have it before.
    other.insert(wpfAvoidWidows);
    edit->SetFormatOptions(other);
    EXPECT_EQ(doc->FormatOptions(), other);
    EXPECT_TRUE(Top(0)->prop.contains(paprMustInit));
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
    // The screen-resolution element chooses the reformat mode instead.
    Pump();
    // The set still contains wpfAvoidWidows from the step before, so the added element is the only
    // difference the setter can react to.
    other.insert(wpfAlwaysFormatWithScreenRes);
    edit->SetFormatOptions(other);
    // The document formats anew at once with the other resolution.
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat));
    EXPECT_EQ(doc->FormatOptions(), other);

    // The element lists keep their bit order: a stored set keeps its
    // meaning.
    EXPECT_EQ(TWPFormatOptionsEx2{wpfNewKeepNSupport}.bits(), uint64_t(1) << 5);
    // An element's position in its list is its bit: shift 0 is the first element, shift 5 the
    // sixth. Inserting an element in the middle of a list would move all later bits and break
    // these checks.
    EXPECT_EQ(TWPFormatOptions{wpDisableAutosizeTables}.bits(), uint64_t(1));
    // The expected value is built from a 64-bit one. A plain int shifted by 31 would reach the
    // sign bit and no longer compare as the intended positive number.
    EXPECT_EQ(TWPFormatOptions{wpDontAdjustFloatingImagePosition}.bits(), uint64_t(1) << 31);
    EXPECT_EQ(TWPViewOptions{wpTraditionalMisspellMarkers}.bits(), uint64_t(1) << 16);
    EXPECT_EQ(TWPClipboardOptions{wpcoPastedANSIDoesNotInheritParAttr}.bits(), uint64_t(1) << 31);
    EXPECT_EQ(TWPClipboardOptions{wpcoDontPasteVRB}.bits(), uint64_t(1) << 6);
    // The table-in-table switch came last: the elements before it keep
    // their bits.
    EXPECT_EQ(TWPEditOptionsSet{wpTableResizing}.bits(), uint64_t(1));
    EXPECT_EQ(TWPEditOptionsSet{wpActivateUndo}.bits(), uint64_t(1) << 12);
    EXPECT_EQ(TWPEditOptionsSet{wpActivateRedo}.bits(), uint64_t(1) << 26);
    EXPECT_EQ(TWPEditOptionsSet{wpAllowCreateTableInTable}.bits(), uint64_t(1) << 27);

    // The two further sets are written through the editor and read back from the document, which
    // shows that the document is where they end up.
    edit->SetFormatOptionsEx2({wpfNewKeepNSupport});
    EXPECT_EQ(doc->FormatOptionsEx2(), TWPFormatOptionsEx2{wpfNewKeepNSupport});
    edit->SetFormatOptionsEx3({wpfAutomaticHeaderOnEachPage});
    EXPECT_EQ(doc->FormatOptionsEx3(), TWPFormatOptionsEx3{wpfAutomaticHeaderOnEachPage});
}

// As long as IDEValueLoaded is false, the set is kept by the control: its getter returns the new
// value while the document's own set stays empty.
TEST_F(PropertiesTest, FormatOptionsEx3BeforeLoadedStayWithTheControl) {
    TWPCustomRtfEdit fresh;
    ASSERT_FALSE(fresh.IDEValueLoaded());
    fresh.SetFormatOptionsEx3({wpfAutomaticFooterOnEachPage});
    EXPECT_EQ(fresh.FormatOptionsEx3(), TWPFormatOptionsEx3{wpfAutomaticFooterOnEachPage});
    // A freshly constructed control may or may not have a document here, and the check on the
    // document's set applies only if it has one.
    if (fresh.GetRTData()) {
        EXPECT_TRUE(fresh.GetRTData()->FormatOptionsEx3().empty());
    }
}

// One switch drives two things: the protection element ppAllExceptForEditFields and the texts
// drawn around insert points, square brackets while forms are filled in and double angle quotes
// otherwise.
TEST_F(PropertiesTest, FormCompletionAndTheInsertPointMarks) {
    ASSERT_TRUE(edit->InsertPointAttr());
    edit->SetFormCompletion(true);
    EXPECT_TRUE(edit->FormCompletion());
    EXPECT_TRUE(edit->ProtectedProp().contains(ppAllExceptForEditFields));
    EXPECT_EQ(edit->InsertPointAttr()->CodeOpeningText(), QStringLiteral("["));
    EXPECT_EQ(edit->InsertPointAttr()->CodeClosingText(), QStringLiteral("]"));
    edit->SetFormCompletion(false);
    EXPECT_FALSE(edit->FormCompletion());
    EXPECT_EQ(edit->InsertPointAttr()->CodeOpeningText(), QStringLiteral("\u00AB"));
    EXPECT_EQ(edit->InsertPointAttr()->CodeClosingText(), QStringLiteral("\u00BB"));
}

// The checks compare addresses, not contents: each getter has to return the very object the
// document keeps for that kind, so a change through the editor is a change in the document.
TEST_F(PropertiesTest, SpecialAttributesAreViewsOfTheDocumentsSets) {
    struct Case {
        const char* name;
        // A pointer to a const getter without parameters lets the table name the getters, and the
        // loop then calls each on the same editor.
        TCharacterAttr* (TWPCustomRtfEdit::*get)() const;
        TWPSpecialCharacterAttrKind kind;
    };
    const Case cases[] = {
        {"hidden", &TWPCustomRtfEdit::HiddenTextAttr, wpHiddenText},
        {"automatic", &TWPCustomRtfEdit::AutomaticTextAttr, wpAutomaticText},
        {"protected", &TWPCustomRtfEdit::ProtectedTextAttr, wpProtectedText},
        {"fields", &TWPCustomRtfEdit::FieldObjectTextAttr, wpFieldTextObjects},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inner parentheses are needed because a call binds tighter than the member pointer
        // operator.
        EXPECT_EQ((edit.get()->*c.get)(), Doc()->SpecialTextAttr(c.kind));
    }
    // The casts bring both sides to the same base pointer type, so that the comparison is one of
    // object identity.
    EXPECT_EQ(static_cast<TCharacterAttr*>(edit->HyperlinkTextAttr()),
              Doc()->SpecialTextAttr(wpHyperlink));
    EXPECT_EQ(static_cast<TCharacterAttr*>(edit->BookmarkTextAttr()),
              Doc()->SpecialTextAttr(wpBookmarkedText));
    // Writing copies into the document's set.
    TCharacterAttrTags marks(wpInsertpoints);
    // marks lives on the stack of this test. The document has to take over its values, since
    // keeping the address would leave it with a dangling pointer once the test returns.
    marks.SetHotTextColor(0x123456);
    edit->SetInsertPointAttr(&marks);
    EXPECT_EQ(edit->InsertPointAttr()->HotTextColor(), TColor(0x123456));
    EXPECT_NE(edit->InsertPointAttr(), &marks);
}

TEST_F(PropertiesTest, LinesOfTheActiveText) {
    TWPRtfStrings* lines = edit->Lines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->ToStringList(), QStringList({"ab", "zweite Zeile"}));
    // The new list replaces the whole text: two paragraphs go in and exactly those two are found,
    // with nothing left of the old ones.
    edit->SetLines({QStringLiteral("eins"), QStringLiteral("zwei")});
    EXPECT_EQ(TopTexts(), QStringList({"eins", "zwei"}));
    // Without a document there is no text to show.
    TWPCustomRtfEdit bare;
    bare.Memo()->SetDisplayedText(nullptr);
    // The exception is expected only when the engine really has no text after the call above, so
    // the check is skipped if it still reports data.
    if (!bare.Memo()->HasData()) {
        try {
            // ADD_FAILURE is reached only if this call returns, so a missing exception fails the
            // test instead of passing unseen.
            bare.Lines();
            ADD_FAILURE() << "no exception";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Undefined ActiveText - please use CheckHasBody()"));
        }
    }
}

// Handlers set on the editor must fill the engine's own slots. The test looks at whether the slots
// are filled, not at how often a handler runs.
TEST_F(PropertiesTest, EngineHeldHandlersReachTheEngine) {
    int calls = 0;
    // The generic parameter pack accepts whatever arguments the handler type has, so the test need
    // not repeat its signature.
    edit->SetOnCalcPageNr([&](auto&&...) { ++calls; });
    EXPECT_TRUE(bool(edit->Memo()->OnCalcPageNr));
    edit->SetBeforeInitializePar([&](auto&&...) { ++calls; });
    EXPECT_TRUE(bool(edit->Memo()->FBeforeInitializePar));
    edit->SetProtectedProp({ppParProtected});
    EXPECT_EQ(edit->Memo()->ProtectedProp(), TProtectProp{ppParProtected});
}

// Text is typed key by key and compared as a whole. The expected results show that the first word
// gets its capital when a space ends it ("word " gives "Word ") but not when a full stop does
// ("end. next " gives "end. Next "), that a word after a full stop or question mark is
// capitalized, and that the full stop after the single letter in "A. next " does not count as a
// sentence end.
TEST_F(PropertiesTest, AutomaticCapitals) {
    struct Case {
        const char* typed;
        TWPEditOptionsEx options;
        const char* result;
    };
    const Case cases[] = {
        {"end. next ", {wpAutoCaptitalize}, "end. Next "},
        {"A. next ", {wpAutoCaptitalize}, "A. next "},
        {"really? yes ", {wpAutoCaptitalize}, "really? Yes "},
        {"word ", {wpAutoCaptitalize}, "Word "},
        {"end. next ", {}, "end. next "},
        {"two words ", {wpAutoCaptitalize}, "Two words "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Empties the paragraph left by the previous case, so the cursor at position 0 is at the
        // start of a new text.
        Top(0)->SetText(QString());
        edit->SetEditOptionsEx(c.options);
        cur->MoveTo(Top(0), 0);
        // Each character is a separate input followed by a reformat, as the capital depends on
        // what has been typed before.
        for (QChar ch : QString::fromLatin1(c.typed)) {
            edit->InputString(QString(ch));
            edit->ReformatAll(false, false);
        }
        EXPECT_EQ(Top(0)->Text(), QString::fromLatin1(c.result));
    }
}

// Every code point maps to exactly one other, so the number of code points stays the same.
// "Straße" keeps its ß because its capital form would need two letters, and a lone surrogate,
// which is no character, comes back unchanged.
TEST(CaseConversion, ByCodePointWithTheSimpleMapping) {
    struct Case {
        QString in;
        bool upper;
        QString out;
    };
    // The Deseret letters take two UTF-16 units each, so a conversion unit by unit would miss
    // them. The micro sign has its capital in the Greek block, outside Latin-1.
    const Case cases[] = {
        {QStringLiteral("Straße"), true, QStringLiteral("STRAßE")},
        {QStringLiteral("ÄÖÜ"), false, QStringLiteral("äöü")},
        // Deseret letters outside the basic plane.
        {QString::fromUcs4(U"\U00010428x"), true, QString::fromUcs4(U"\U00010400X")},
        {QString::fromUcs4(U"\U00010400"), false, QString::fromUcs4(U"\U00010428")},
        {QStringLiteral("µ"), true, QStringLiteral("Μ")},
        {QString(QChar(0xD800)), true, QString(QChar(0xD800))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeTextCase(c.in, c.upper), c.out) << c.in.toStdString();
}

} // namespace
} // namespace verbora
