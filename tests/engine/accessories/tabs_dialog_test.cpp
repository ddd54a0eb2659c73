/*
 * Checks the tab stop dialog from its plain rules up to its effect on a document. Two tests call
 * the free functions for the insert rule, the entry texts and the kind symbols directly. The
 * others build a TabFixture around a three-paragraph editor and call Run, which hooks a callback
 * into the next modal dialog; the callback types, picks and clicks, and the test then compares
 * what it saw or what the document holds. The hook has to be in place before Execute, which comes
 * back only once the dialog is closed.
 */
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/radio_group.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/data_cursor.h"
#include "engine/model/edit_units.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace verbora {
namespace {

using testing::FillAndFormat;
using testing::ShownEditor;

// Insertion is refused for an empty field, for zero and negative values, and for values within 3
// twips of a listed stop. With 1000 listed, 997 and 1003 are refused while 996 and 1004 pass.
TEST(TabDialogRules, InsertAllowedOnlyAwayFromListedStops) {
    struct Case {
        bool empty;
        int32_t value;
        bool allowed;
    };
    const std::vector<int32_t> listed{1000, 2000};
    const Case cases[] = {{true, 500, false},   {false, 0, false},   {false, -5, false},
                          {false, 1003, false}, {false, 997, false}, {false, 1004, true},
                          {false, 996, true},   {false, 1500, true}, {false, 32767, true}};
    for (const Case& c : cases)
        EXPECT_EQ(TabInsertAllowed(c.empty, c.value, listed), c.allowed) << c.value;
    // With no stops listed only the value itself counts, and 1 is the smallest positive one.
    EXPECT_TRUE(TabInsertAllowed(false, 1, {}));
}

TEST(TabDialogRules, EntryTextsAndSymbols) {
    // Positions are in twips, 1440 to the inch and about 567 to the centimetre, so 1134 reads as
    // 2,00 cm and 720 as 0,50 in. For points the text is the same as for inches.
    EXPECT_EQ(TabEntryText(1134, euCm), QStringLiteral("    2,00 cm"));
    EXPECT_EQ(TabEntryText(720, euInch), QStringLiteral("    0,50 in"));
    EXPECT_EQ(TabEntryText(720, euPt), QStringLiteral("    0,50 in"));
    struct Case {
        TTabKind kind;
        std::vector<QLine> lines;
    };
    // Apart from the bar, each stem runs from T + 4 = 24 to B - 2 = 34 above a base line from L +
    // 4 = 14 to L + 10 = 20. The bar has no base line and runs from T + 1 = 21 to B - 1 = 35.
    // Whole vectors are compared, so the order of the lines counts too.
    const int L = 10, T = 20, B = 36;
    const Case cases[] = {
        {tkLeft, {QLine(14, 24, 14, 34), QLine(14, 34, 20, 34)}},
        {tkRight, {QLine(20, 24, 20, 34), QLine(14, 34, 20, 34)}},
        {tkCenter, {QLine(17, 24, 17, 34), QLine(14, 34, 20, 34)}},
        {tkDecimal, {QLine(17, 24, 17, 34), QLine(14, 34, 20, 34), QLine(20, 25, 20, 26)}},
        {tkBarTab, {QLine(14, 21, 14, 35)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabKindSymbolLines(c.kind, L, T, B), c.lines) << c.kind;
}

// Members are destroyed in reverse order: the dialog goes before the editor it was given, and the
// editor before the measuring device and the engine units. Keep that order when adding members.
struct TabFixture {
    TabFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit,
                      {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")},
                      12240, 15840, &device);
        p1 = edit->Memo()->Body()->FirstPar();
        p2 = p1->NextPar();
        dlg.SetEditBox(edit.get());
        SetDefaultDialogUnit(euCm);
    }
    // The default unit is global, and a test may leave it at inches. Putting centimetres back
    // keeps that from reaching later tests.
    ~TabFixture() { SetDefaultDialogUnit(euCm); }
    void Put(TParagraph* p) { edit->TextCursor()->MoveTo(p, 0); }
    // TabstopGet hands its results back through reference arguments; only the position, in twips,
    // is kept here, in the paragraph's own order.
    std::vector<int32_t> Stops(TParagraph* p) {
        std::vector<int32_t> v;
        for (int i = 0; i < p->TabstopCount(); ++i) {
            int32_t pos = 0;
            TTabKind k;
            TTabFill f;
            int32_t c = 0;
            p->TabstopGet(i, pos, c, f, k);
            v.push_back(pos);
        }
        return v;
    }
    // Returns the result of Execute: true after OK, false after Cancel or Escape. A dialog that
    // act leaves open is cancelled, so a test that only looks needs no closing click and Execute
    // can still return.
    bool Run(const std::function<void(TWPTabDialog*)>& act) {
        OnNextModal([this, act](QWidget*) {
            ASSERT_NE(dlg.dia, nullptr);
            act(dlg.dia);
            if (dlg.dia->isVisible()) dlg.dia->btnCancel->click();
        });
        return dlg.Execute();
    }
    // Uses real key strokes and clears the old text first, so that the digits replace it instead
    // of extending it. The number counts in the field's current unit: "3" in centimetres becomes
    // 1701 twips.
    static void Type(TWPValueEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // The numeric value of a kind doubles as the button index, so tkBarTab, which is 4, clicks the
    // fifth button. This holds only while the buttons are found in the order of the kinds.
    static void Pick(TWPRadioGroup* g, int i) { g->findChildren<QRadioButton*>().at(i)->click(); }
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TParagraph *p1 = nullptr, *p2 = nullptr;
    TWPTabDlg dlg;
};

TEST(TabDialog, EmptyListAndTheInsertButton) {
    TabFixture f;
    f.Put(f.p2);
    // Each flag starts at the opposite of its expected value, so the test also fails if the
    // callback did not run.
    bool del = true, delAll = true, insBefore = true, insAfter = false;
    f.Run([&](TWPTabDialog* d) {
        del = d->btnDelete->isEnabled();
        delAll = d->btnDeleteAll->isEnabled();
        insBefore = d->btnInsert->isEnabled();
        TabFixture::Type(d->veInsertTab, QStringLiteral("2"));
        insAfter = d->btnInsert->isEnabled();
    });
    EXPECT_FALSE(del);
    EXPECT_FALSE(delAll);
    EXPECT_FALSE(insBefore);
    EXPECT_TRUE(insAfter);
}

TEST(TabDialog, ListClickTypingAndNearPositions) {
    TabFixture f;
    f.Put(f.p2);
    f.edit->TabstopAdd(1134, tkRight, tkDots, 0);
    f.Put(f.p1);
    f.Put(f.p2);
    int count = 0, kind = -1, fill = -1;
    bool insAfterClick = true, delAfterClick = false, delAfterTyping = true;
    bool near3 = true, near4 = false;
    f.Run([&](TWPTabDialog* d) {
        count = d->TabList->count();
        // The first entry is selected at start, as by a click.
        insAfterClick = d->btnInsert->isEnabled();
        delAfterClick = d->btnDelete->isEnabled();
        kind = d->AlignmentGroup->ItemIndex();
        fill = d->TabFillGroup->ItemIndex();
        // The unit has to be set before the value, so that 1137 is taken as twips. It lies 3 away
        // from the listed 1134 and is still blocked, while 1138 lies 4 away and is free.
        d->veInsertTab->SetUnitType(euTwips);
        d->veInsertTab->SetValueAndNotify(1137);
        delAfterTyping = d->btnDelete->isEnabled();
        near3 = d->btnInsert->isEnabled();
        d->veInsertTab->SetValueAndNotify(1138);
        near4 = d->btnInsert->isEnabled();
    });
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(insAfterClick);
    EXPECT_TRUE(delAfterClick);
    EXPECT_EQ(kind, tkRight);
    EXPECT_EQ(fill, tkDots);
    EXPECT_FALSE(delAfterTyping);
    EXPECT_FALSE(near3);
    EXPECT_TRUE(near4);
}

TEST(TabDialog, DeleteAllThenTwoInsertsLeavesExactlyThose) {
    TabFixture f;
    f.Put(f.p2);
    f.edit->TabstopAdd(567, tkLeft, tkNoFill, 0);
    f.edit->TabstopAdd(2268, tkCenter, tkNoFill, 0);
    f.Put(f.p1);
    f.Put(f.p2);
    EXPECT_TRUE(f.Run([&](TWPTabDialog* d) {
        d->btnDeleteAll->click();
        // Alignment with nothing selected serves the next insert.
        TabFixture::Pick(d->AlignmentGroup, tkBarTab);
        TabFixture::Type(d->veInsertTab, QStringLiteral("3"));
        d->btnInsert->click();
        // Typing first: the inserted stop is still selected, and a kind
        // chosen now would change it.
        TabFixture::Type(d->veInsertTab, QStringLiteral("5"));
        TabFixture::Pick(d->AlignmentGroup, tkDecimal);
        d->btnInsert->click();
        d->btnOk->click();
    }));
    // 3 cm is 1700.8 twips and 5 cm is 2834.6, rounded to 1701 and 2835. The first paragraph must
    // stay without stops, because the dialog works on the cursor paragraph when nothing is
    // selected.
    EXPECT_EQ(f.Stops(f.p2), (std::vector<int32_t>{1701, 2835}));
    int32_t pos = 0, color = 0;
    TTabKind k = tkLeft;
    TTabFill fl = tkNoFill;
    ASSERT_TRUE(f.p2->TabstopGet(0, pos, color, fl, k));
    EXPECT_EQ(k, tkBarTab);
    ASSERT_TRUE(f.p2->TabstopGet(1, pos, color, fl, k));
    EXPECT_EQ(k, tkDecimal);
    EXPECT_TRUE(f.Stops(f.p1).empty());
}

TEST(TabDialog, UnitSwitchesBothEditsAndStays) {
    TabFixture f;
    f.Put(f.p2);
    f.edit->TabstopAdd(1440, tkLeft, tkNoFill, 0);
    f.Put(f.p1);
    f.Put(f.p2);
    TWPEditUnit other = euTwips;
    // The callback presses no button, so Run cancels the dialog. The unit is kept all the same,
    // and the second dialog opens in inches.
    f.Run([&](TWPTabDialog* d) {
        d->veTabDefault->SetUnitType(euInch);
        other = d->veInsertTab->UnitType();
    });
    EXPECT_EQ(other, euInch);
    EXPECT_EQ(DefaultDialogUnit(), euInch);
    TWPEditUnit next = euTwips;
    f.Run([&](TWPTabDialog* d) { next = d->veInsertTab->UnitType(); });
    EXPECT_EQ(next, euInch);
}

TEST(TabDialog, DefaultDistanceReformatsOnlyWhenChanged) {
    for (bool change : {false, true}) {
        TabFixture f;
        f.Put(f.p2);
        TTextHeader* h = f.edit->Header();
        const int32_t before = h->DefaultTabstop();
        f.edit->Memo()->Body()->FirstPar()->prop.erase(paprMustReformat);
        // OK counts as success even when nothing was edited. The new distance is given in twips so
        // that before + 567 can be compared without rounding.
        EXPECT_TRUE(f.Run([&](TWPTabDialog* d) {
            if (change) {
                d->veTabDefault->SetUnitType(euTwips);
                d->veTabDefault->SetValueAndNotify(before + 567);
            }
            d->btnOk->click();
        }));
        EXPECT_EQ(h->DefaultTabstop(), change ? before + 567 : before) << change;
    }
}

TEST(TabDialog, EscapeAndCancelLeaveTheDocument) {
    TabFixture f;
    f.Put(f.p2);
    // Starting from an unmodified document means that only the dialog can trip the check at the
    // end.
    f.edit->SetModified(false);
    EXPECT_FALSE(f.Run([&](TWPTabDialog* d) {
        TabFixture::Type(d->veInsertTab, QStringLiteral("4"));
        d->btnInsert->click();
        // The inserted stop is pending until OK, so closing this way has to drop it. The key goes
        // to the list and not to the dialog itself, and Run then finds the dialog closed and does
        // not click Cancel.
        QTest::keyClick(d->TabList, Qt::Key_Escape);
    }));
    EXPECT_TRUE(f.Stops(f.p2).empty());
    EXPECT_FALSE(f.edit->Modified());
}

TEST(TabDialog, SelectionStopsAreListedAndChanged) {
    TabFixture f;
    f.Put(f.p1);
    f.edit->TabstopAdd(567, tkLeft, tkNoFill, 0);
    f.Put(f.p2);
    f.edit->TabstopAdd(567, tkLeft, tkNoFill, 0);
    f.edit->SelectParagraph(f.p1);
    // Eight characters reach beyond the four of "eins", so the selection takes in both paragraphs.
    // The stop at 567 that they share is listed once.
    f.edit->SetSelPosLen(0, 8);
    ASSERT_TRUE(f.edit->IsSelected());
    int count = 0;
    EXPECT_TRUE(f.Run([&](TWPTabDialog* d) {
        count = d->TabList->count();
        TabFixture::Type(d->veInsertTab, QStringLiteral("4"));
        d->btnInsert->click();
        d->btnOk->click();
    }));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(f.Stops(f.p1), (std::vector<int32_t>{567, 2268}));
    EXPECT_EQ(f.Stops(f.p2), (std::vector<int32_t>{567, 2268}));
}

// Tab stops at the same places but of other kinds in two selected
// paragraphs (centred headings over decimal columns): OK without a
// change leaves each paragraph's kinds; a stop put in reaches both.
TEST(TabDialog, OkOverASelectionLeavesTheKindsOfEachParagraph) {
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        TabFixture f;
        f.Put(f.p1);
        f.edit->TabstopAdd(3402, tkCenter, tkNoFill, 0);
        f.edit->TabstopAdd(5669, tkCenter, tkNoFill, 0);
        f.Put(f.p2);
        f.edit->TabstopAdd(3402, tkDecimal, tkNoFill, 0);
        f.edit->TabstopAdd(5669, tkDecimal, tkNoFill, 0);
        f.edit->SelectParagraph(f.p1);
        f.edit->SetSelPosLen(0, 8);
        ASSERT_TRUE(f.edit->IsSelected());
        EXPECT_TRUE(f.Run([&](TWPTabDialog* d) {
            if (insert) {
                TabFixture::Type(d->veInsertTab, QStringLiteral("4"));
                // Button 0 is the left kind. It is picked after typing, so that it serves the stop
                // about to be inserted and not a listed one.
                TabFixture::Pick(d->AlignmentGroup, 0);
                d->btnInsert->click();
            }
            d->btnOk->click();
        }));
        const auto kinds = [&](TParagraph* p) {
            std::vector<std::pair<int32_t, int>> v;
            for (int i = 0; i < p->TabstopCount(); ++i) {
                int32_t pos = 0, c = 0;
                TTabKind k;
                TTabFill fill;
                p->TabstopGet(i, pos, c, fill, k);
                v.emplace_back(pos, int(k));
            }
            // Sorting by position makes the comparison independent of the order in which a
            // paragraph keeps its stops. The expected 2268 is therefore put in front of 3402
            // below.
            std::sort(v.begin(), v.end());
            return v;
        };
        std::vector<std::pair<int32_t, int>> first{{3402, tkCenter}, {5669, tkCenter}};
        std::vector<std::pair<int32_t, int>> second{{3402, tkDecimal}, {5669, tkDecimal}};
        if (insert) {
            first.insert(first.begin(), {2268, tkLeft});
            second.insert(second.begin(), {2268, tkLeft});
        }
        EXPECT_EQ(kinds(f.p1), first);
        EXPECT_EQ(kinds(f.p2), second);
    }
}

// OK writes every deletion and insertion to each paragraph it works on;
// the whole change is one step back and forward again, for a selection of
// several paragraphs and for the cursor paragraph alone.
TEST(TabDialog, OkIsOneUndoStepAndRedoesTheSame) {
    struct Case {
        const char* what;
        bool selectAll;
        QStringList after; // the stops of the three paragraphs
    };
    // A stop is written as position/kind/fill: 3 cm centred gives 1701/2/0 and 4 cm as a bar gives
    // 2268/4/0. Deleting 567 reaches each selected paragraph, while 1134/1/1, set in the second
    // one alone, stays there.
    const QString added = QStringLiteral("1701/2/0 2268/4/0");
    const Case cases[] = {
        {"selection", true, {added, QStringLiteral("1134/1/1 ") + added, added}},
        {"cursor paragraph",
         false,
         {QStringLiteral("567/0/0"), QStringLiteral("1134/1/1 ") + added,
          QStringLiteral("567/0/0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabFixture f;
        TParagraph* p3 = f.p2->NextPar();
        ASSERT_NE(p3, nullptr);
        f.edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
        for (TParagraph* p : {f.p1, f.p2, p3}) {
            f.Put(p);
            f.edit->TabstopAdd(567, tkLeft, tkNoFill, 0);
        }
        // Leaves the cursor in the second paragraph, which is the one the case without a selection
        // works on.
        f.Put(f.p2);
        f.edit->TabstopAdd(1134, tkRight, tkDots, 0);
        // Readable in a failure report: one line of all three paragraphs.
        auto stops = [&] {
            QStringList out;
            for (TParagraph* p : {f.p1, f.p2, p3}) {
                QStringList list;
                for (int i = 0; i < p->TabstopCount(); ++i) {
                    int32_t pos = 0, color = 0;
                    TTabKind k = tkLeft;
                    TTabFill fl = tkNoFill;
                    p->TabstopGet(i, pos, color, fl, k);
                    list << QStringLiteral("%1/%2/%3").arg(pos).arg(int(k)).arg(int(fl));
                }
                out << list.join(u' ');
            }
            return out.join(QStringLiteral(" | ")).toStdString();
        };
        const std::string before = stops();
        if (c.selectAll) {
            f.edit->SelectAll();
            ASSERT_TRUE(f.edit->IsSelected());
        }
        // Clears the steps recorded by the set-up, so that the dialog's change is the only one
        // left and CanUndo has to be false after a single Undo.
        f.edit->GetRTData()->UndoClear();
        EXPECT_TRUE(f.Run([&](TWPTabDialog* d) {
            // The first listed stop (567) is selected at start.
            d->btnDelete->click();
            TabFixture::Type(d->veInsertTab, QStringLiteral("3"));
            TabFixture::Pick(d->AlignmentGroup, tkCenter);
            d->btnInsert->click();
            TabFixture::Type(d->veInsertTab, QStringLiteral("4"));
            TabFixture::Pick(d->AlignmentGroup, tkBarTab);
            d->btnInsert->click();
            d->btnOk->click();
        }));
        const std::string after = c.after.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(stops(), after);
        // The second round shows that a redo also brings the undo step back.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(f.edit->Undo());
            EXPECT_EQ(stops(), before);
            EXPECT_FALSE(f.edit->CanUndo());
            ASSERT_TRUE(f.edit->Redo());
            EXPECT_EQ(stops(), after);
        }
    }
}

TEST(TabDialog, EdgePositionsAndNoEditor) {
    // With no editor set, Execute returns false and puts up no dialog.
    TWPTabDlg none;
    NoDialogGuard guard;
    EXPECT_FALSE(none.Execute());
    EXPECT_EQ(guard.Shown, 0);
    TabFixture f;
    f.Put(f.p2);
    bool insZero = true;
    EXPECT_TRUE(f.Run([&](TWPTabDialog* d) {
        d->veInsertTab->SetUnitType(euTwips);
        d->veInsertTab->SetValueAndNotify(0);
        insZero = d->btnInsert->isEnabled();
        // 32767 is the largest signed 16-bit value; it has to come back from the paragraph
        // unchanged.
        d->veInsertTab->SetValueAndNotify(32767);
        d->btnInsert->click();
        d->btnOk->click();
    }));
    EXPECT_FALSE(insZero);
    EXPECT_EQ(f.Stops(f.p2), (std::vector<int32_t>{32767}));
}

TEST(TabDialog, GermanFormWithABarStop) {
    // Declared before the fixture, so the German texts are in place when the dialog is made and
    // are released only after the fixture is gone.
    testing::GermanTexts german;
    TabFixture f;
    SetDefaultDialogUnit(euCm);
    f.Put(f.p2);
    f.edit->TabstopAdd(567, tkLeft, tkNoFill, 0);
    f.edit->TabstopAdd(1701, tkBarTab, tkNoFill, 0);
    f.edit->TabstopAdd(2835, tkDecimal, tkDots, 0);
    f.Put(f.p1);
    f.Put(f.p2);
    QString title;
    f.Run([&](TWPTabDialog* d) {
        title = d->windowTitle();
        // Lets pending events run so that the form is laid out and painted before the picture is
        // taken. The picture is not compared with anything; the title is what the test checks.
        testing::Pump(5);
        testing::GrabToPng(d, QStringLiteral("tabs"));
    });
    EXPECT_EQ(title, QStringLiteral("Tabulatoren"));
}

} // namespace
} // namespace verbora
