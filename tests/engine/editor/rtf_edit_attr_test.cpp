// The editor's change frame and its attribute interface.
#include "rtf_edit_fixture.h"

#include "engine/document/attr_emulator.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;

// An editor that counts how often it looks for the edit link of the
// active paragraph: that look-up is where the link would be consulted.
class CountingEdit : public TWPCustomRtfEdit {
public:
    // Counts before anything else, so a look-up that finds no link counts as well. A Link set by
    // the test is answered at once; otherwise the editor's own search decides.
    bool GetEditLink(IWPEditLinkCheck*& link) override {
        ++Lookups;
        if (Link) {
            link = Link;
            return true;
        }
        return TWPCustomRtfEdit::GetEditLink(link);
    }
    int Lookups = 0;
    // Not owned. A test that points it at a local link sets it back to null before that link goes,
    // as the fixture's editor lives longer.
    IWPEditLinkCheck* Link = nullptr;
};

// A link that answers as told and notes what it was asked.
class ScriptedLink : public IWPEditLinkCheck {
public:
    bool AllowChange(QObject* sender, TParagraph* par, int32_t pos) override {
        calls.push_back({"allow", sender, par, pos});
        return allow;
    }
    void ChangeApplied(QObject* sender, TParagraph* par, int32_t pos) override {
        calls.push_back({"applied", sender, par, pos});
    }
    struct Call {
        std::string what;
        QObject* sender;
        TParagraph* par;
        int32_t pos;
    };
    std::vector<Call> calls;
    bool allow = true;
};

class ChangeFrame : public ::testing::Test {
protected:
    // doc, body and cur are raw pointers into the editor; CheckHasBody runs first so that Body()
    // has a block to return.
    ChangeFrame() {
        edit.CheckHasBody();
        doc = edit.Memo()->RTFData();
        body = edit.Memo()->Body();
        cur = edit.TextCursor();
    }
    // Fills the first paragraph while it is still empty and appends only once it holds text, so
    // the first call does not leave a blank paragraph ahead of the test's own.
    TParagraph* AddPar(const QString& text) {
        TParagraph* p = body->_FFirstPar() && !body->_FFirstPar()->Text().isEmpty()
                            ? body->AppendNewPar(true)
                            : body->FirstPar();
        p->SetText(text);
        return p;
    }

    EditingEngineUnit unit;
    CountingEdit edit;
    TWPRTFDataCollectionBase* doc = nullptr;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(ChangeFrame, BeforeChangeCanVetoAndPermit) {
    struct Case {
        bool readonly;
        int handler; // 0 none, 1 vetoes, 2 permits
        bool result;
    };
    // Without a handler the answer is simply the opposite of readonly. With one, the handler has
    // the last word either way: read-only with handler 2 gives true, writable with handler 1 gives
    // false.
    const std::vector<Case> cases = {
        {false, 0, true}, {true, 0, false}, {false, 1, false},
        {true, 2, true},  {true, 1, false}, {false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.readonly) + "/" + std::to_string(c.handler));
        edit.SetReadonly(c.readonly);
        // Kept apart from the result, because {true, 0, false} and {true, 1, false} answer alike
        // and only this flag tells whether the handler ran.
        bool seen = false;
        if (c.handler == 0)
            edit.BeforeChange = nullptr;
        else
            edit.BeforeChange = [&](TWPCustomRtfEdit*, bool& allow) {
                // The handler sees what the editor would answer.
                EXPECT_EQ(allow, !c.readonly);
                seen = true;
                allow = c.handler == 2;
            };
        EXPECT_EQ(edit.Changing(), c.result);
        EXPECT_EQ(seen, c.handler != 0);
    }
    edit.SetReadonly(false);
}

TEST_F(ChangeFrame, ChangingFromInsideBeforeChangeDoesNotFireItAgain) {
    int fired = 0;
    bool inner = false;
    edit.BeforeChange = [&](TWPCustomRtfEdit* e, bool& allow) {
        ++fired;
        // The nested call returns true at once without firing the handler; otherwise this would
        // recurse without end. The outer answer still follows allow, here false.
        inner = e->Changing();
        allow = false;
    };
    EXPECT_FALSE(edit.Changing());
    EXPECT_TRUE(inner);
    EXPECT_EQ(fired, 1);
    // The next outer call fires the handler again: the frame was left clean.
    EXPECT_FALSE(edit.Changing());
    EXPECT_EQ(fired, 2);
}

TEST_F(ChangeFrame, AThrowingHandlerRestoresTheDepth) {
    // The exception leaves Changing while the frame is raised, so the depth has to come down
    // during unwinding.
    edit.BeforeChange = [](TWPCustomRtfEdit*, bool&) { throw std::runtime_error("no"); };
    EXPECT_THROW(edit.Changing(), std::runtime_error);
    // A depth left raised would answer true at once without the handler.
    int fired = 0;
    edit.BeforeChange = [&](TWPCustomRtfEdit*, bool& allow) {
        ++fired;
        allow = false;
    };
    EXPECT_FALSE(edit.Changing());
    EXPECT_EQ(fired, 1);
}

TEST_F(ChangeFrame, TheEditLinkIsLookedForOnlyWhereItWouldBeAsked) {
    TParagraph* p = AddPar("abc");
    cur->MoveTo(p, 1, false);
    struct Case {
        const char* what;
        bool readonly;
        bool clearInOnChange;
        int lookups;
        bool modified;
    };
    // How far each call gets before it would ask a link: Changing on a read-only editor is already
    // refused and looks for none, while SaveChanging goes on despite read-only, looks once and
    // sets Modified. ChangeApplied sets Modified, then fires OnChange, and looks for the link only
    // if Modified is still set afterwards.
    const std::vector<Case> cases = {
        {"Changing", false, false, 1, false},
        {"Changing read-only", true, false, 0, false},
        {"SaveChanging read-only", true, false, 1, true},
        {"ChangeApplied", false, false, 1, true},
        {"ChangeApplied, OnChange clears Modified", false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit.SetReadonly(c.readonly);
        edit.SetModified(false);
        edit.OnChange = nullptr;
        if (c.clearInOnChange) edit.OnChange = [](TWPCustomRtfEdit* e) { e->SetModified(false); };
        edit.Lookups = 0;
        const std::string what = c.what;
        // A prefix test: rfind with position 0 can match only at the start, so "SaveChanging
        // read-only" does not count as "Changing".
        if (what.rfind("Changing", 0) == 0)
            edit.Changing();
        else if (what.rfind("SaveChanging", 0) == 0)
            EXPECT_TRUE(edit.SaveChanging());
        else
            edit.ChangeApplied();
        EXPECT_EQ(edit.Lookups, c.lookups);
        EXPECT_EQ(edit.Modified(), c.modified);
    }
    edit.OnChange = nullptr;
    edit.SetReadonly(false);
}

TEST_F(ChangeFrame, TheEditLinkVetoesChangesAndHearsOfAppliedOnes) {
    TParagraph* p = AddPar("abc");
    cur->MoveTo(p, 2, false);
    ScriptedLink link;
    edit.Link = &link;
    struct Case {
        const char* what;
        bool allow;
        bool readonly;
        bool clearInOnChange;
        bool result;
        const char* call; // the link's one call, or "" for none
    };
    // Read-only stops Changing before the link is asked, though the link would allow it.
    // SaveChanging asks the link even then, and its refusal gives false. In the last row OnChange
    // clears Modified, so the link does not hear of the change.
    const std::vector<Case> cases = {
        {"Changing", true, false, false, true, "allow"},
        {"Changing", false, false, false, false, "allow"},
        {"Changing", true, true, false, false, ""},
        {"SaveChanging", false, true, false, false, "allow"},
        {"SaveChanging", true, false, false, true, "allow"},
        {"ChangeApplied", true, false, false, true, "applied"},
        {"ChangeApplied", true, false, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " allow=" + std::to_string(c.allow) +
                     " readonly=" + std::to_string(c.readonly));
        link.calls.clear();
        link.allow = c.allow;
        edit.SetReadonly(c.readonly);
        edit.OnChange = nullptr;
        if (c.clearInOnChange) edit.OnChange = [](TWPCustomRtfEdit* e) { e->SetModified(false); };
        const std::string what = c.what;
        // ChangeApplied has no result to take, so its rows expect this initial true.
        bool result = true;
        if (what == "Changing")
            result = edit.Changing();
        else if (what == "SaveChanging")
            result = edit.SaveChanging();
        else
            edit.ChangeApplied();
        EXPECT_EQ(result, c.result);
        if (*c.call == 0) {
            EXPECT_TRUE(link.calls.empty());
        } else {
            ASSERT_EQ(link.calls.size(), 1u);
            EXPECT_EQ(link.calls[0].what, c.call);
            EXPECT_EQ(link.calls[0].sender, static_cast<QObject*>(&edit));
            EXPECT_EQ(link.calls[0].par, p);
            // The link is given the active paragraph and the cursor's offset in it, 2 from the
            // MoveTo above.
            EXPECT_EQ(link.calls[0].pos, 2);
        }
    }
    // The refusal of the link reaches BeforeChange, which may still permit.
    link.allow = false;
    edit.SetReadonly(false);
    edit.OnChange = nullptr;
    // Starts true so that false afterwards proves both that the handler ran and that it was handed
    // the link's refusal.
    bool seen = true;
    edit.BeforeChange = [&](TWPCustomRtfEdit*, bool& allow) {
        seen = allow;
        allow = true;
    };
    EXPECT_TRUE(edit.Changing());
    EXPECT_FALSE(seen);
    edit.BeforeChange = nullptr;
    edit.Link = nullptr;
}

TEST_F(ChangeFrame, ASetOnAReadonlyEditorStillChanges) {
    TParagraph* p = AddPar("abcd");
    cur->MoveTo(p, 1, false);
    edit.SetReadonly(true);
    doc->SetModified(false);
    int fired = 0;
    edit.BeforeChange = [&](TWPCustomRtfEdit*, bool& allow) {
        ++fired;
        allow = false;
    };
    // Takes effect despite the read-only flag and without firing BeforeChange, which would have
    // refused; Changing further down still honours both.
    edit.ASet(WPAT_CharFontSize, 1400);
    int32_t v = 0;
    EXPECT_TRUE(edit.AGet(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1400);
    EXPECT_TRUE(edit.Modified());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(edit.Changing());
    EXPECT_EQ(fired, 1);
    edit.BeforeChange = nullptr;
    edit.SetReadonly(false);
}

TEST_F(ChangeFrame, AGetFallsBackToTheParagraphWhenTheSelectionDiffers) {
    TParagraph* p = AddPar("abcd");
    p->ASet(WPAT_IndentLeft, 720);
    // A third value, unlike the two character sizes, so that a result of 1100 can only come from
    // the paragraph.
    p->ASet(WPAT_CharFontSize, 1100);
    // "ab" at 12 pt, "cd" at 14 pt.
    cur->MoveTo(p, 0, false);
    cur->SelectFromHere(p, 0);
    cur->SelectToHere(p, 2);
    edit.ASet(WPAT_CharFontSize, 1200);
    cur->HideSelection();
    cur->SelectFromHere(p, 2);
    cur->SelectToHere(p, 4);
    edit.ASet(WPAT_CharFontSize, 1400);
    cur->HideSelection();

    struct Case {
        int from, to;
        int want;
    };
    // 0-2 and 2-4 each lie within one size and return it. 0-4 spans 1200 and 1400, which differ,
    // so AGet falls back to the paragraph's 1100 and still returns true.
    for (const Case& c : std::vector<Case>{{0, 2, 1200}, {2, 4, 1400}, {0, 4, 1100}}) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        cur->SelectFromHere(p, c.from);
        cur->SelectToHere(p, c.to);
        ASSERT_TRUE(edit.IsSelected());
        int32_t v = 0;
        EXPECT_TRUE(edit.AGet(WPAT_CharFontSize, v));
        EXPECT_EQ(v, c.want);
        cur->HideSelection();
    }
    // Without a selection: the attributes for the next typed text.
    cur->MoveTo(p, 4, false);
    // With nothing selected the value goes to the cursor's writing attributes, where the last
    // check looks for it directly.
    edit.ASet(WPAT_CharColor, 3);
    int32_t v = 0;
    EXPECT_TRUE(edit.AGet(WPAT_CharColor, v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(cur->WritingTextAttr()->AGet(WPAT_CharColor, v));
}

TEST_F(ChangeFrame, AHasStyleDef) {
    TWPRTFStyleCollection* styles = doc->RTFProps()->ParStyles();
    TWPRTFStyleElement* spacing = styles->Add("Zeilenabstand");
    spacing->TextStyle()->ASet(WPAT_SpaceBetween, 240);
    TWPRTFStyleElement* empty = styles->Add("Leer");
    TParagraph* p = AddPar("abc");
    cur->MoveTo(p, 1, false);
    EXPECT_FALSE(edit.AHasStyleDef(WPAT_LineHeight)); // no style at all
    p->SetStyle(spacing);
    // Only WPAT_SpaceBetween is defined in this style, yet the query for WPAT_LineHeight is
    // answered with true as well: line height counts as defined through the spacing.
    EXPECT_TRUE(edit.AHasStyleDef(WPAT_LineHeight));
    EXPECT_TRUE(edit.AHasStyleDef(WPAT_SpaceBetween));
    EXPECT_FALSE(edit.AHasStyleDef(WPAT_IndentLeft));
    // A code outside the range throws instead of answering false.
    EXPECT_THROW(edit.AHasStyleDef(256), std::out_of_range);
    p->SetStyle(empty);
    EXPECT_FALSE(edit.AHasStyleDef(WPAT_LineHeight));
    p->SetStyle(spacing);
    cur->SelectFromHere(p, 0);
    cur->SelectToHere(p, 2);
    EXPECT_FALSE(edit.AHasStyleDef(WPAT_LineHeight)); // with a selection
    cur->HideSelection();
}

TEST_F(ChangeFrame, AttrRecordAndItsStack) {
    // The record is read from the default attributes, so they have to be empty for the fields to
    // come out zero.
    doc->DefaultAttr()->Clear();
    const TWPTAttrEmulator::TAttr zero = edit.Attr();
    EXPECT_EQ(decltype(zero.Font)(zero.Font), 0);
    EXPECT_EQ(decltype(zero.CharSet)(zero.CharSet), 0);
    EXPECT_EQ(decltype(zero.Size)(zero.Size), 0.0f);
    EXPECT_EQ(decltype(zero.Style)(zero.Style), 0);
    EXPECT_EQ(decltype(zero.Color)(zero.Color), 0);
    EXPECT_EQ(decltype(zero.BGColor)(zero.BGColor), 0);
    EXPECT_EQ(decltype(zero.Tag)(zero.Tag), 0);

    TWPTAttrEmulator::TAttr a{};
    // Font holds the number under which the name is registered in the document's RTF properties,
    // so the name is added first.
    a.Font = doc->RTFProps()->AddFontName("Arial");
    a.Size = 11;
    a.Color = 2;
    a.Style = uint16_t(WrtStyle{afsBold}.bits());
    edit.SetAttr(a);
    const TWPTAttrEmulator::TAttr back = edit.Attr();
    EXPECT_EQ(decltype(back.Font)(back.Font), decltype(a.Font)(a.Font));
    EXPECT_EQ(decltype(back.Size)(back.Size), 11.0f);
    EXPECT_EQ(decltype(back.Color)(back.Color), 2);
    EXPECT_EQ(decltype(back.Style)(back.Style), decltype(a.Style)(a.Style));

    // The attributes are compared as one number: it must differ once size 20 is set and be the
    // same again after the pop.
    const uint32_t saved = doc->DefaultAttr()->CharAttr();
    edit.PushAttr();
    a.Size = 20;
    edit.SetAttr(a);
    EXPECT_NE(doc->DefaultAttr()->CharAttr(), saved);
    edit.PopAttr();
    EXPECT_EQ(doc->DefaultAttr()->CharAttr(), saved);
    edit.PopAttr(); // empty: nothing
    EXPECT_EQ(doc->DefaultAttr()->CharAttr(), saved);
}

TEST_F(ChangeFrame, ActiveStyleName) {
    TParagraph* p = AddPar("abc");
    cur->MoveTo(p, 1, false);
    EXPECT_EQ(edit.ActiveStyleName(), "");
    TWPRTFStyleCollection* styles = doc->RTFProps()->ParStyles();
    EXPECT_EQ(styles->GetStyle(QStringLiteral("Neu")), nullptr);
    // An unknown name creates the style: GetStyle finds nothing before, and an element with no
    // attributes after.
    edit.SetActiveStyleName("Neu");
    TWPRTFStyleElement* made = styles->GetStyle(QStringLiteral("Neu"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TextStyle()->_AGetWPAT_Count(), 0);
    // Without a selection the style goes to the paragraph at the cursor.
    EXPECT_EQ(p->ABaseStyleName(), "Neu");
    EXPECT_EQ(edit.ActiveStyleName(), "Neu");
    edit.SetActiveStyleName("");
    EXPECT_EQ(edit.ActiveStyleName(), "");

    // The style was cleared above, so the name read back at the end can only come from the call
    // made with the whole paragraph, 0 to 3, selected.
    cur->SelectFromHere(p, 0);
    cur->SelectToHere(p, 3);
    edit.SetActiveStyleName("Neu");
    cur->HideSelection();
    cur->MoveTo(p, 1, false);
    EXPECT_EQ(edit.ActiveStyleName(), "Neu");
}

} // namespace
} // namespace verbora
