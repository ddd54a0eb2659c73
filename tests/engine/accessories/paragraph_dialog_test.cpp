/*
 * Tests the paragraph dialog from its conversion rules up to the finished form. The rule tests
 * read and write paragraph properties through small functions over maps, so no document is needed.
 * The form tests lay out three short paragraphs, place the cursor or a selection, drive the modal
 * form from a queued callback and then read the attributes back from the paragraphs. Through both
 * runs one distinction: a value is defined, cleared by the user, or undefined and merely shown,
 * and OK sets, deletes or leaves the attribute accordingly. The default dialog unit is
 * program-wide, so the fixture resets it.
 */
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "engine/model/edit_units.h"
#include "engine/model/wp_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace verbora {
namespace {

using testing::FillAndFormat;
using testing::ShownEditor;

// Records what the write rules do, in order.
struct AttrLog {
    std::map<uint8_t, int32_t> set;
    std::vector<uint8_t> deleted;
    // The first function stays empty, as the write rules under test need only the setter and the
    // deleter. Both lambdas hold this, so the log must outlive the returned access.
    ParAttrAccess Access() {
        return {{},
                [this](uint8_t c, int32_t v) { set[c] = v; },
                [this](uint8_t c) { deleted.push_back(c); }};
    }
    bool Deleted(uint8_t c) const {
        return std::find(deleted.begin(), deleted.end(), c) != deleted.end();
    }
};

// One line is 100 percent and has the value 240, so 150 percent gives 150 x 240 / 100 = 360. Each
// case is checked in both directions.
TEST(ParagraphDialogRules, LineSpacingConversion) {
    struct Case {
        int32_t percent, value;
    };
    const Case cases[] = {{100, 240}, {150, 360}, {200, 480}, {80, 192}};
    for (const Case& c : cases) {
        EXPECT_EQ(LineHeightToSpacingValue(c.percent), c.value) << c.percent;
        EXPECT_EQ(SpacingValueToLineHeight(c.value), c.percent) << c.percent;
    }
}

// Line spacing lives in two attributes that exclude each other. A multiple stores a percentage in
// the line height and deletes the space between; the fixed types do the reverse, with the sign
// telling them apart: 12 pt is 240 twips, stored as -240 for exactly and 240 for at least. Blank
// deletes both even if a value is present, while an undefined value that nobody cleared touches
// neither.
TEST(ParagraphDialogRules, WritingTheLineSpacingByType) {
    struct Case {
        const char* what;
        int type;
        std::optional<int32_t> value;
        bool cleared;
        std::optional<int32_t> lineHeight, spaceBetween;
        bool delLineHeight, delSpaceBetween;
    };
    const Case cases[] = {
        {"multiple 1.5", wpSpacingMultiple, 360, false, 150, {}, false, true},
        {"exactly 12 pt", wpSpacingExactly, 240, false, {}, -240, true, false},
        {"at least 12 pt", wpSpacingAtLeast, 240, false, {}, 240, true, false},
        {"blank", wpSpacingBlank, {}, false, {}, {}, true, true},
        {"blank with a value", wpSpacingBlank, 360, false, {}, {}, true, true},
        {"undefined, untouched", wpSpacingMultiple, {}, false, {}, {}, false, false},
        {"undefined, cleared", wpSpacingMultiple, {}, true, {}, {}, true, true},
        {"no item", wpSpacingNone, 300, false, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        ParagraphPropValues v;
        v.spacingType = c.type;
        v.spacing.value = c.value;
        v.spacing.cleared = c.cleared;
        AttrLog log;
        WriteParagraphPropValues(v, log.Access());
        // The count is asked first because operator[] would insert a 0 for a missing code. The
        // optional keeps "never written" apart from "written as 0".
        EXPECT_EQ(log.set.count(WPAT_LineHeight) ? std::optional<int32_t>(log.set[WPAT_LineHeight])
                                                 : std::nullopt,
                  c.lineHeight)
            << c.what;
        EXPECT_EQ(log.set.count(WPAT_SpaceBetween)
                      ? std::optional<int32_t>(log.set[WPAT_SpaceBetween])
                      : std::nullopt,
                  c.spaceBetween)
            << c.what;
        EXPECT_EQ(log.Deleted(WPAT_LineHeight), c.delLineHeight) << c.what;
        EXPECT_EQ(log.Deleted(WPAT_SpaceBetween), c.delSpaceBetween) << c.what;
    }
}

TEST(ParagraphDialogRules, LengthsListsAndReading) {
    // Defined sets, cleared deletes, undefined leaves.
    ParagraphPropValues v;
    // Lengths 0, 1 and 2 are the left, right and first-line indents. An undefinedValue is only for
    // display, so the 300 must not reach the document.
    v.lengths[0].value = 720;
    v.lengths[1].cleared = true;
    v.lengths[2].undefinedValue = 300;
    // Item 0 means no alignment of its own and deletes the attribute. The other items lie one
    // above the stored value, so the stored 2 read further down becomes item 3.
    v.alignmentItem = 0;
    v.outlineItem = 3;
    AttrLog log;
    WriteParagraphPropValues(v, log.Access());
    EXPECT_EQ(log.set[WPAT_IndentLeft], 720);
    EXPECT_TRUE(log.Deleted(WPAT_IndentRight));
    EXPECT_FALSE(log.set.count(WPAT_IndentFirst));
    EXPECT_FALSE(log.Deleted(WPAT_IndentFirst));
    EXPECT_TRUE(log.Deleted(WPAT_Alignment));
    EXPECT_EQ(log.set[WPAT_NumberLevel], 3);

    // Reading: own values, inherited ones shown grey, nothing with a
    // selection whose cursor paragraph has none.
    std::map<uint8_t, int32_t> own{{WPAT_IndentLeft, 500}, {WPAT_SpaceBetween, -300}};
    std::map<uint8_t, int32_t> inh{{WPAT_IndentRight, 200}, {WPAT_Alignment, 2}};
    // Turns a map into a read function that returns false and leaves value alone when the code is
    // missing. It holds the map by reference, so the map must outlive it.
    auto get = [](std::map<uint8_t, int32_t>& m) {
        return [&m](uint8_t c, int32_t& value) {
            auto it = m.find(c);
            if (it == m.end()) return false;
            value = it->second;
            return true;
        };
    };
    // The right indent of 200 is only inherited, so it arrives as undefinedValue and value stays
    // empty. The own space between of -300 is read as exactly 300, its sign moving into the type.
    ParagraphPropValues r = ReadParagraphPropValues(get(own), get(inh));
    EXPECT_EQ(r.lengths[0].value, 500);
    EXPECT_FALSE(r.lengths[1].value);
    EXPECT_EQ(r.lengths[1].undefinedValue, 200);
    EXPECT_EQ(r.lengths[2].undefinedValue, 0);
    EXPECT_EQ(r.spacingType, wpSpacingExactly);
    EXPECT_EQ(r.spacing.value, 300);
    EXPECT_EQ(r.alignmentItem, 3);
    EXPECT_EQ(r.outlineItem, -1);
    // An empty second function means that there is nothing to inherit from, as with a selection. A
    // missing length then has not even a grey value.
    ParagraphPropValues s = ReadParagraphPropValues(get(inh), {});
    EXPECT_FALSE(s.lengths[0].value);
    EXPECT_FALSE(s.lengths[0].undefinedValue);
    EXPECT_EQ(s.spacingType, wpSpacingNone);
    // A paragraph with neither line-spacing code shows one line, grey.
    std::map<uint8_t, int32_t> none;
    ParagraphPropValues n = ReadParagraphPropValues(get(none), get(none));
    EXPECT_EQ(n.spacingType, wpSpacingMultiple);
    EXPECT_EQ(n.spacing.undefinedValue, 240);
}

// An editor with three paragraphs of different left indents.
struct ParFixture {
    ParFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit,
                      {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")},
                      12240, 15840, &device);
        body = edit->Memo()->Body();
        p1 = body->FirstPar();
        p2 = p1->NextPar();
        p3 = p2->NextPar();
        dlg.SetEditBox(edit.get());
    }
    // Tests that switch a unit change the default for the whole program, and the next test would
    // otherwise start with it.
    ~ParFixture() { SetDefaultDialogUnit(euCm); }
    // The cursor moves to the start of a paragraph.
    void Put(TParagraph* p) { edit->TextCursor()->MoveTo(p, 0); }
    // The default of -99999 marks an attribute the paragraph does not hold itself, which keeps it
    // apart from a stored 0 or a negative spacing such as -240.
    int32_t Get(TParagraph* p, uint8_t code, int32_t missing = -99999) {
        int32_t v = 0;
        return p->AGet(code, v) ? v : missing;
    }
    // Runs the dialog with `act` on its form; returns Execute's answer.
    bool Run(const std::function<void(TWPParagraphProp*)>& act) {
        OnNextModal([this, act](QWidget*) {
            TWPParagraphProp* f = dlg.Form();
            ASSERT_NE(f, nullptr);
            act(f);
            if (f->isVisible()) f->ButCancel->click();
        });
        return dlg.Execute();
    }
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TWPRTFDataBlock* body = nullptr;
    TParagraph *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
    // Declared last and so destroyed first, while the editor it points to still exists.
    TWPParagraphPropDlg dlg;
};

// A selection shows a length only when all its paragraphs hold it; OK
// leaves paragraphs of different indents as they were and gives a typed
// indent to all of them.
TEST(ParagraphDialog, SelectionShowsWhatAllItsParagraphsHoldAndOkWritesOnlyAnEdit) {
    // A centimetre is 1440 / 2.54 = 566.9 twips, so 1 cm is stored as 567, 2 cm as 1134 and the
    // typed 1,5 cm as 850.
    struct Case {
        int32_t first, second; // the paragraphs' indents
        const char* typed;     // typed into the edit, or nothing
        bool shownEmpty;
        int32_t firstAfter, secondAfter;
    } const cases[] = {
        // Values that the centimetre edit shows exactly (1 cm and 2 cm).
        {567, 1134, nullptr, true, 567, 1134},
        {567, 1134, "1,5", true, 850, 850},
        {567, 567, nullptr, false, 567, 567},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.first << " " << c.second << " " << (c.typed ? c.typed : "-"));
        ParFixture f;
        f.p1->ASet(WPAT_IndentLeft, c.first);
        f.p2->ASet(WPAT_IndentLeft, c.second);
        f.edit->SelectParagraph(f.p1);
        // Eight positions reach past the four letters of the first paragraph into the second, so
        // both are selected and the third is not.
        f.edit->SetSelPosLen(0, 8);
        ASSERT_TRUE(f.edit->IsSelected());
        QString shown;
        EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
            shown = form->LeftIndent->text();
            // The keys go straight to the edit, so it does not need the focus. Without typed text
            // the loop does nothing, and OK is tested on an untouched edit.
            for (const QChar ch : QString::fromLatin1(c.typed ? c.typed : "")) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(form->LeftIndent, &key);
            }
            form->ButOK->click();
        }));
        EXPECT_EQ(shown.isEmpty(), c.shownEmpty) << shown.toStdString();
        EXPECT_EQ(f.Get(f.p1, WPAT_IndentLeft), c.firstAfter);
        EXPECT_EQ(f.Get(f.p2, WPAT_IndentLeft), c.secondAfter);
    }
}

// The edit looks empty in both runs, so its text alone cannot tell OK what to do. Left alone, it
// keeps the 567 of the first paragraph; after SetUndefinedVal it counts as cleared, and OK deletes
// the indent there too, although the cursor is in the second paragraph.
TEST(ParagraphDialog, EmptyEditChangesNothingAndClearingDeletes) {
    for (bool clear : {false, true}) {
        ParFixture f;
        // The selection ends in the second paragraph, which has no indent.
        f.p1->ASet(WPAT_IndentLeft, 567);
        f.edit->SelectParagraph(f.p1);
        f.edit->SetSelPosLen(0, 8);
        bool empty = false;
        EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
            empty = form->LeftIndent->text().isEmpty();
            if (clear) form->LeftIndent->SetUndefinedVal();
            form->ButOK->click();
        }));
        ASSERT_EQ(f.edit->ActiveParagraph(), f.p2);
        EXPECT_TRUE(empty) << clear;
        EXPECT_EQ(f.Get(f.p1, WPAT_IndentLeft), clear ? -99999 : 567) << clear;
        EXPECT_EQ(f.Get(f.p2, WPAT_IndentLeft), -99999) << clear;
    }
}

TEST(ParagraphDialog, InheritedIndentIsShownGreyAndNotWritten) {
    ParFixture f;
    f.Put(f.p2);
    bool undefined = false;
    EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
        // The edit has a grey value to show but reports itself undefined, which keeps OK from
        // turning an inherited indent into one of the paragraph's own.
        undefined = form->LeftIndent->Undefined();
        form->ButOK->click();
    }));
    EXPECT_TRUE(undefined);
    EXPECT_EQ(f.Get(f.p2, WPAT_IndentLeft), -99999);
}

TEST(ParagraphDialog, LineSpacingTypesThroughTheForm) {
    struct Case {
        const char* what;
        int type;
        const char* text; // typed into SpacingBetween, or nullptr
        int32_t lineHeight, spaceBetween;
    };
    const Case cases[] = {
        {"multiple 1,5", wpSpacingMultiple, "1,5", 150, -99999},
        {"exactly 12 pt", wpSpacingExactly, "12", -99999, -240},
        {"at least 12 pt", wpSpacingAtLeast, "12", -99999, 240},
        {"blank", wpSpacingBlank, nullptr, -99999, -99999},
    };
    for (const Case& c : cases) {
        ParFixture f;
        // Both attributes are present at the start, so each case also shows that the one its type
        // does not use is removed.
        f.p2->ASet(WPAT_LineHeight, 200);
        f.p2->ASet(WPAT_SpaceBetween, 100);
        f.Put(f.p2);
        EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
            form->SpacingType->setCurrentIndex(c.type);
            // In Qt, setCurrentIndex does not emit activated as a user's choice does, so the
            // handler is called directly.
            form->SpacingTypeClick();
            if (c.text) {
                // A multiple is a plain factor with its own unit; switching it to points would
                // change what the typed 1,5 means.
                if (c.type != wpSpacingMultiple) form->SpacingBetween->SetUnitType(euPt);
                form->SpacingBetween->setFocus();
                form->SpacingBetween->selectAll();
                QTest::keyClicks(form->SpacingBetween, QString::fromLatin1(c.text));
            }
            form->ButOK->click();
        })) << c.what;
        EXPECT_EQ(f.Get(f.p2, WPAT_LineHeight), c.lineHeight) << c.what;
        EXPECT_EQ(f.Get(f.p2, WPAT_SpaceBetween), c.spaceBetween) << c.what;
    }
}

// 80 percent would be 0.8 lines, but the form shows no less than 1,0 for it. OK then writes this
// multiple back as 100 percent, even though nobody touched the edit.
TEST(ParagraphDialog, LineHeightBelowOneLineShowsOneAndWrites100) {
    ParFixture f;
    // Set before the cursor comes: the cursor reads its paragraph when it moves.
    f.p2->ASet(WPAT_LineHeight, 80);
    f.Put(f.p2);
    int type = -1;
    QString text;
    EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
        type = form->SpacingType->currentIndex();
        text = form->SpacingBetween->text();
        form->ButOK->click();
    }));
    EXPECT_EQ(type, wpSpacingMultiple);
    EXPECT_TRUE(text.startsWith(QStringLiteral("1,0"))) << text.toStdString();
    EXPECT_EQ(f.Get(f.p2, WPAT_LineHeight), 100);
}

TEST(ParagraphDialog, ControlSheetRules) {
    // The first paragraph cannot get a page break; with the main window's
    // configuration there are no tabs and no Apply.
    {
        ParFixture f;
        // Options are set before Run, since the form exists only while Execute is running.
        f.dlg.Options = {wpShowParControl, wpShowSectionProps};
        f.Put(f.p1);
        bool enabled = true, tabs = false, usable = false;
        f.Run([&](TWPParagraphProp* form) {
            enabled = form->chkPageBreak->isEnabled();
            tabs = form->PageControl->tabBar()->isVisible();
            usable = form->ControlUsable();
        });
        EXPECT_FALSE(enabled);
        EXPECT_TRUE(tabs);
        EXPECT_TRUE(usable);
    }
    {
        ParFixture f;
        f.dlg.AutoUpdate = true;
        bool tabs = true, apply = true, usable = true;
        f.Run([&](TWPParagraphProp* form) {
            tabs = form->PageControl->tabBar()->isVisible();
            apply = form->ButUpdate->isVisible();
            usable = form->ControlUsable();
        });
        EXPECT_FALSE(tabs);
        EXPECT_FALSE(apply);
        EXPECT_FALSE(usable);
    }
}

TEST(ParagraphDialog, NewSectionOnAParagraphWithoutSectionStartsOne) {
    ParFixture f;
    f.dlg.Options = {wpShowParControl, wpShowSectionProps};
    f.Put(f.p2);
    // Makes sure the section checked at the end is a new one. Qt ignores click() on a disabled
    // box, so the steps below also need both boxes to be enabled for this paragraph.
    ASSERT_EQ(f.p2->SectionID, 0);
    EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
        form->PageControl->setCurrentIndex(1);
        form->chkPageBreak->click();
        form->chkNewSection->click();
        form->ButOK->click();
    }));
    EXPECT_TRUE(f.p2->IsNewPage());
    EXPECT_TRUE(f.p2->prop.contains(paprNewSection));
    EXPECT_NE(f.p2->SectionID, 0);
}

// Apply has already written the indent when Cancel closes the form, and Cancel does not take it
// back. A false from Execute therefore does not mean that the document is unchanged.
TEST(ParagraphDialog, CancelAfterApplyKeepsTheChangeAndTheModifiedFlag) {
    ParFixture f;
    f.Put(f.p2);
    f.edit->SetModified(false);
    EXPECT_FALSE(f.Run([&](TWPParagraphProp* form) {
        form->LeftIndent->SetValueAndNotify(567);
        form->ButUpdate->click();
        form->ButCancel->click();
    }));
    EXPECT_EQ(f.Get(f.p2, WPAT_IndentLeft), 567);
    EXPECT_FALSE(f.edit->Modified());
}

// The preview is an editor of its own. A new right indent reaches its middle paragraph at once,
// while the real paragraph still has none after the form is cancelled.
TEST(ParagraphDialog, PreviewHoldsThreeFillerParagraphsAndTheMiddleFollows) {
    ParFixture f;
    f.Put(f.p2);
    int pars = 0;
    int32_t demo = -1;
    bool demoIsMiddle = false;
    f.Run([&](TWPParagraphProp* form) {
        for (TParagraph* p = form->FPreview->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            ++pars;
        TParagraph* first = form->FPreview->Memo()->Body()->FirstPar();
        demoIsMiddle = first && form->FDemoPar == first->NextPar();
        form->RightIndent->SetValueAndNotify(1134);
        demo = form->FDemoPar->AGetDef(WPAT_IndentRight, -1);
    });
    EXPECT_EQ(pars, 3);
    EXPECT_TRUE(demoIsMiddle);
    EXPECT_EQ(demo, 1134);
    EXPECT_EQ(f.Get(f.p2, WPAT_IndentRight), -99999);
}

TEST(ParagraphDialog, RefusedWithoutEditorOrWhenReadOnly) {
    TWPParagraphPropDlg none;
    // One guard covers both refusals: a dialog without an editor and one whose editor is
    // read-only.
    NoDialogGuard guard;
    EXPECT_FALSE(none.Execute());
    ParFixture f;
    f.edit->SetReadonly(true);
    EXPECT_FALSE(f.dlg.Execute());
    EXPECT_EQ(guard.Shown, 0);
}

// A paragraph without line spacing opens as a multiple, so its edit keeps the multiple unit while
// the indents follow to points. The change also becomes the program's default unit.
TEST(ParagraphDialog, UnitChangeOfOneEditSwitchesAllButMultiple) {
    ParFixture f;
    SetDefaultDialogUnit(euCm);
    f.Put(f.p2);
    TWPEditUnit left = euTwips, between = euTwips;
    f.Run([&](TWPParagraphProp* form) {
        form->SpacingAfter->SetUnitType(euPt);
        form->SpacingBetweenUnitChange(form->SpacingAfter);
        left = form->LeftIndent->UnitType();
        between = form->SpacingBetween->UnitType();
    });
    EXPECT_EQ(left, euPt);
    EXPECT_EQ(between, euMultiple);
    EXPECT_EQ(DefaultDialogUnit(), euPt);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST(ParagraphDialog, GermanFormWithItsPreview) {
    testing::GermanTexts german;
    ParFixture f;
    f.dlg.Options = {wpShowParControl, wpShowSectionProps, wpShowKeepControl, wpShowNoProof,
                     wpShowNoWordWrap};
    f.p2->ASet(WPAT_IndentLeft, 567);
    f.Put(f.p2);
    QString title, tab0, tab1, body, spacing;
    f.Run([&](TWPParagraphProp* form) {
        title = form->windowTitle();
        tab0 = form->PageControl->tabText(0);
        tab1 = form->PageControl->tabText(1);
        body = form->cbxOutlineLevel->itemText(0);
        spacing = form->SpacingType->itemText(1);
        testing::Pump(5);
        testing::GrabToPng(form, QStringLiteral("paragraph"));
        // The second sheet has to be brought to the front before its picture is taken. The
        // pictures are only saved; the checks below cover the texts.
        form->PageControl->setCurrentIndex(1);
        testing::Pump(5);
        testing::GrabToPng(form, QStringLiteral("paragraph-control"));
    });
    EXPECT_EQ(title, QStringLiteral("Absatz"));
    EXPECT_EQ(tab0, QStringLiteral("Einzüge und Abstände"));
    EXPECT_EQ(tab1, QStringLiteral("Textfluss"));
    EXPECT_EQ(body, QStringLiteral("Textkörper"));
    EXPECT_EQ(spacing, QStringLiteral("mehrfach"));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST(ParagraphDialog, InAHeaderTheControlSheetIsHidden) {
    ParFixture f;
    f.dlg.Options = {wpShowParControl, wpShowKeepControl};
    // Makes the header the active text, so the dialog works on the header's paragraph. The control
    // sheet stays hidden although Options ask for it, and the indent must not reach the first
    // paragraph of the body.
    f.edit->SetWorkOnText(wpIsHeader);
    ASSERT_EQ(f.edit->ActiveText()->Kind(), wpIsHeader);
    bool usable = true, tab = true;
    EXPECT_TRUE(f.Run([&](TWPParagraphProp* form) {
        usable = form->ControlUsable();
        tab = form->PageControl->isTabVisible(1);
        form->LeftIndent->SetValueAndNotify(567);
        form->ButOK->click();
    }));
    EXPECT_FALSE(usable);
    EXPECT_FALSE(tab);
    EXPECT_EQ(f.edit->ActiveParagraph()->AGetDef(WPAT_IndentLeft, 0), 567);
    EXPECT_EQ(f.Get(f.p1, WPAT_IndentLeft), -99999);
}

} // namespace
} // namespace verbora
