/*
 * Checks text search and replacement in the editor through FindTextMethod, FindNext and
 * ReplaceTextMethod. A test builds a document, places the cursor or a selection, runs the search
 * and compares the return value, the resulting selection and the text. A search without a
 * from-start option begins at the cursor or selection left by the step before, so the order of
 * calls within a test matters. Outcomes are reported to a handler attached to the editor or to a
 * recording presenter, and several tests check which of the two got the message. The last tests
 * cover refused changes and undo.
 */
#include "links_fixture.h"
#include "recording_message_presenter.h"

#include "engine/document/text_finder.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::DumpBlock;
using testing::DumpLevel;
using testing::LinksTest;

class FindTest : public LinksTest {
protected:
    FindTest() : route(&messages) {}
    // Drops the old selection first, so that the new one starts at `from` instead of depending on
    // what the previous step left selected.
    void Select(int par, int from, int to) {
        cur->HideSelection();
        cur->SelectFromHere(Par(par), from);
        cur->SelectToHere(Par(par), to);
    }
    // The handler records its calls and asks to start again while told to.
    struct Handler {
        QStringList messages;
        std::vector<int32_t> counts;
        // The answer given to each message: true asks the editor to search once more from the
        // start.
        bool again = false;
    };
    void Attach(Handler& h) {
        // The callback keeps a reference to h, so h has to stay alive for as long as the editor
        // may still report a search.
        edit->OnSearchReplaceMessage = [&h](TWPCustomRtfEdit*, const QString& msg, int32_t count,
                                            bool& again) {
            h.messages << msg;
            h.counts.push_back(count);
            again = h.again;
        };
    }
    uint32_t ProtectedAttr() {
        TWPCharAttr rec;
        // The mask names the style bits that the record defines and the ON value says which of
        // them are set, so both are needed to switch a style on.
        rec.SetCode(WPAT_CharStyleMask, WPSTY_PROTECTED);
        rec.SetCode(WPAT_CharStyleON, WPSTY_PROTECTED);
        // Characters carry an index into the attribute cache, not the record itself; the result
        // can be handed straight to Append.
        return uint32_t(Doc()->RTFProps()->Attributes()->GetIndex(rec));
    }

    kesto::test::TRecordingMessagePresenter messages;
    // Declared after messages because members are destroyed in reverse order: the route, which
    // holds the address of the presenter, goes first.
    kesto::test::ScopedMessagePresenter route;
};

// ---------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------

TEST_F(FindTest, FindTextMethodStartsWhereTheOptionsSay) {
    // "ab ab ab": occurrences at 0, 3, 6.
    struct Case {
        TWPFindTextMethodOptions options;
        int selFrom, selTo; // no selection when equal (cursor there)
        bool found;
        // A forward hit leaves the cursor at its start, a backward hit behind it. The hit at 3
        // therefore gives cursor 3 in the first row and 5 in the third.
        int start, cursor;
    };
    // In the fourth row the cursor at 4 stands inside the occurrence 3 to 5. Going backwards, an
    // occurrence must end at or before the cursor, so the hit is the one at 0. The last row has
    // nothing before position 0, and the cursor stays there.
    const Case cases[] = {
        {{}, 1, 1, true, 3, 3},
        {{}, 3, 5, true, 6, 6},                  // behind the selection
        {{wpedFindBackwards}, 6, 8, true, 3, 5}, // before the selection, cursor behind
        {{wpedFindBackwards}, 4, 4, true, 0, 2},
        {{wpedFindFromStart}, 4, 8, true, 0, 0},
        {{wpedFindBackwards}, 0, 0, false, -1, 0},
    };
    for (const Case& c : cases) {
        Make({QStringLiteral("ab ab ab")});
        if (c.selFrom == c.selTo)
            cur->MoveTo(Par(0), c.selFrom);
        else
            Select(0, c.selFrom, c.selTo);
        EXPECT_EQ(edit->FindTextMethod(QStringLiteral("ab"), c.options), c.found) << c.selFrom;
        if (c.found) {
            EXPECT_EQ(edit->SelStart(), c.start) << c.selFrom;
            EXPECT_EQ(edit->SelLength(), 2) << c.selFrom;
            EXPECT_EQ(Selected(), QStringLiteral("ab"));
        }
        EXPECT_EQ(cur->active_posinpar, c.cursor) << c.selFrom;
        // Expected for the failing row too, so the state does not depend on a hit.
        EXPECT_TRUE(edit->IgnoringMouse());
    }
}

// With a handler the presenter stays silent, whatever the handler answers; without one the
// presenter gets the text. Only the answer "again" turns the miss into a hit.
TEST_F(FindTest, NotFoundGoesToTheHandlerWhichMayStartAgainElseToTheMessageRoute) {
    struct Case {
        bool handler, again;
        bool found;
        int handlerCalls;
        int boxes;
    };
    const Case cases[] = {
        {true, true, true, 1, 0},
        {true, false, false, 1, 0},
        {false, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        Make({QStringLiteral("Wort und Wort")});
        // The presenter belongs to the fixture and lives through all rows, so its list is emptied
        // to count the boxes of one row.
        messages.Plain.clear();
        Handler h;
        h.again = c.again;
        if (c.handler) Attach(h);
        // Position 10 is inside the second "Wort", which starts at 9. Nothing is left ahead of the
        // cursor, so the first pass must fail and only a new start can reach the word at 0.
        cur->MoveTo(Par(0), 10);
        EXPECT_EQ(edit->FindTextMethod(QStringLiteral("wort"), {}), c.found);
        EXPECT_EQ(int(h.messages.size()), c.handlerCalls);
        for (const QString& m : h.messages)
            EXPECT_EQ(m, GetEngineMessage(meTextNotFound));
        EXPECT_EQ(int(messages.Plain.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(messages.Plain.first(), QStringLiteral("Text not found"));
        }
        if (c.found) {
            EXPECT_EQ(edit->SelStart(), 0); // the first occurrence from the start
            EXPECT_EQ(Selected(), QStringLiteral("Wort"));
        }
    }
}

TEST_F(FindTest, AHandlerThatAlwaysStartsAgainDoesNotHang) {
    Make({QStringLiteral("nichts")});
    Handler h;
    h.again = true;
    Attach(h);
    EXPECT_FALSE(edit->FindTextMethod(QStringLiteral("fehlt"), {}));
    // One message for the pass from the cursor and one for the pass from the start. The second
    // request to start again is not followed, which bounds the search.
    EXPECT_EQ(h.messages.size(), 2);
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("fehlt"), QStringLiteral("x"), {}), 0);
}

// FindNext reuses both the text and the options of the last FindTextMethod call. Occurrences stand
// at 0, 3, 6 and 9, and with case matching only 3 and 9 count, so the repeat has to step over "AB"
// at 6.
TEST_F(FindTest, FindNextRepeatsTheStoredSearch) {
    Make({QStringLiteral("Ab ab AB ab")});
    EXPECT_TRUE(edit->FindTextMethod(QStringLiteral("ab"), {wpedFindMatchCase}));
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_TRUE(edit->FindNext());
    EXPECT_EQ(edit->SelStart(), 9);
    // From the start every time.
    EXPECT_TRUE(edit->FindTextMethod(QStringLiteral("ab"), {wpedFindFromStart}));
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_TRUE(edit->FindNext());
    // The stored from-start option applies to the repeat as well, so it finds the same occurrence
    // again instead of moving on to 3.
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_TRUE(edit->FindTextMethod(QStringLiteral("ab"), {wpedFindWholeWord}));
    // The new options replace the stored ones: without from-start the search goes on behind the
    // selected "Ab" at 0 to 2, and without case matching "ab" at 3 is simply the next whole word.
    EXPECT_EQ(edit->SelStart(), 3);
}

TEST_F(FindTest, HostileSearchTexts) {
    Make({QStringLiteral("eins zwei"), QStringLiteral("drei")});
    struct Case {
        QString text;
        bool found;
    };
    // The first text is far longer than the document. In "z*i" the star stands for the "we" of
    // "zwei", and a star alone must still find something and come to an end.
    const Case cases[] = {
        {QString(10000, QLatin1Char('e')), false},
        {QStringLiteral("z*i"), true},
        {QStringLiteral("*"), true},
    };
    for (const Case& c : cases) {
        cur->HideSelection();
        cur->MoveTo(Par(0), 0);
        EXPECT_EQ(edit->FindTextMethod(c.text, {}), c.found) << c.text.size();
        // Without the replace-all option a hit counts once. The rows share one document, so the
        // star of the last row searches the text already changed by the row before.
        EXPECT_EQ(edit->ReplaceTextMethod(c.text, QStringLiteral("x"), {wpedFromStart}),
                  c.found ? 1 : 0)
            << c.text.size();
    }
}

// ---------------------------------------------------------------------------
// Replace
// ---------------------------------------------------------------------------

TEST_F(FindTest, SingleReplacementsInASelectionContinueBehindTheReplacedText) {
    // Occurrences stand at 0, 5, 8 and 11, and the selection from 2 to 10 covers those at 5 and 8.
    // The one at 0 lies before the selection and must stay.
    Make({QStringLiteral("ab x ab ab ab")});
    Select(0, 2, 10); // "x ab ab "
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("XYZ"), {}), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("ab x XYZ ab ab"));
    EXPECT_EQ(Selected(), QStringLiteral("XYZ"));
    // The selection is now only "XYZ" at 5 to 8. The second call continues behind it and takes the
    // occurrence that has moved from 8 to 9.
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("XYZ"), {}), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("ab x XYZ XYZ ab"));
    EXPECT_EQ(Selected(), QStringLiteral("XYZ"));
}

// After the first call "x" covers 0 to 1 and the next "ab" begins exactly at 1. A search that
// started one character further on would miss it.
TEST_F(FindTest, AnOccurrenceRightBehindTheReplacedTextIsNotSkipped) {
    Make({QStringLiteral("abab")});
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("x"), {}), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("xab"));
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("x"), {}), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("xx"));
}

TEST_F(FindTest, ReplaceAllWithinASelectionGrowsTheSelection) {
    struct Case {
        QString with;
        // The expected selection length is the old 8 plus three times the difference in length: 14
        // for "abcd", 5 for "a" and 8 for a replacement of equal length.
        int32_t length;
    };
    const Case cases[] = {
        {QStringLiteral("abcd"), 8 + 3 * 2},
        {QStringLiteral("a"), 8 - 3},
        {QStringLiteral("ab"), 8},
    };
    for (const Case& c : cases) {
        Make({QStringLiteral("ab ab ab ab")});
        // The selection ends behind the third occurrence. The fourth, at 9, lies outside and must
        // survive, which the check of the text's end confirms.
        Select(0, 0, 8);
        EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), c.with, {wpedReplaceAll}), 3)
            << c.with.toStdString();
        EXPECT_EQ(edit->SelStart(), 0);
        EXPECT_EQ(edit->SelLength(), c.length) << c.with.toStdString();
        EXPECT_TRUE(Par(0)->Text().endsWith(QLatin1String(" ab"))) << c.with.toStdString();
    }
}

// The search has to resume behind the inserted text. If it looked at the new "aa" again, it would
// keep finding "a" and would not end.
TEST_F(FindTest, AReplacementHoldingTheSearchTextEnds) {
    Make({QStringLiteral("a a"), QStringLiteral("a")});
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("a"), QStringLiteral("aa"),
                                      {wpedReplaceAll, wpedFromStart}),
              3);
    EXPECT_EQ(Shapes(), QStringLiteral("aa aa|aa"));
}

TEST_F(FindTest, ProtectedOccurrencesAreNeitherReplacedNorCounted) {
    Make({QString()});
    // Three separate runs, so that the protected attribute covers the middle "ab" alone.
    Par(0)->Append(QStringLiteral("ab "), 0);
    Par(0)->Append(QStringLiteral("ab"), ProtectedAttr());
    Par(0)->Append(QStringLiteral(" ab"), 0);
    // Makes the memo honour the protected style; the attribute on the characters marks them, and
    // this property names the kind of protection in force.
    edit->Memo()->SetProtectedProp({ppProtected});
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("x"),
                                      {wpedReplaceAll, wpedFromStart}),
              2);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("x ab x"));
}

TEST_F(FindTest, ConvertingOptionsWrapEachReplacementUnlessAlreadyInsideOne) {
    struct Case {
        TWPReplaceTextMethodOption option;
        TWPTextObjType type;
    };
    const Case cases[] = {
        {wpedConvertToLink, wpobjHyperlink},
        {wpedConvertToField, wpobjMergeField},
        {wpedConvertToBookmark, wpobjBookmark},
    };
    for (const Case& c : cases) {
        Make();
        // The middle occurrence already lies inside object K, which has the type that the option
        // would create; the outer two lie in no object.
        Build(Par(0), c.type, ".ab_ {K .ab }K ._ab");
        EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("neu"),
                                          {wpedReplaceAll, wpedFromStart, c.option}),
                  3)
            << c.type;
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("{neu} {neu} {neu}")) << c.type;
        // An object takes a position for its start and one for its end, so "{neu}" fills five
        // positions and the blank a sixth. The three objects start at 0, 6 and 12, and those at 0
        // and 12 are new.
        for (int pos : {0, 12}) {
            TWPTextObj* made = ObjAt(Par(0), pos);
            ASSERT_NE(made, nullptr) << c.type << pos;
            EXPECT_EQ(made->ObjType(), c.type);
            EXPECT_NE(made, open["K"]);
            EXPECT_EQ(made->Source(), QStringLiteral("ab")) << c.type; // the found text
        }
        // The middle text was replaced inside K, which kept its place and was not wrapped a second
        // time.
        EXPECT_EQ(ObjAt(Par(0), 6), open["K"]);
        // Another type does not count as being inside.
        Make();
        Build(Par(0), wpobjSPANStyle, "{S .ab }S");
        // Search and replacement text are equal here, so the new pair of braces inside the span
        // can only come from the converting option.
        EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("ab"),
                                          {wpedReplaceAll, wpedFromStart, c.option}),
                  1);
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("{{ab}}")) << c.type;
    }
}

TEST_F(FindTest, DontReplaceTextStyleAndAttributeOptions) {
    Make({QStringLiteral("rot und rot")});
    // The text stays; with a converting option it is still wrapped.
    EXPECT_EQ(edit->ReplaceTextMethod(
                  QStringLiteral("rot"), QStringLiteral("blau"),
                  {wpedReplaceAll, wpedFromStart, wpedDontReplaceText, wpedConvertToBookmark}),
              2);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{rot} und {rot}"));

    Make({QStringLiteral("fett und normal")});
    TWPCharAttr bold;
    bold.SetCode(WPAT_CharStyleMask, WPSTY_BOLD);
    bold.SetCode(WPAT_CharStyleON, WPSTY_BOLD);
    const uint32_t boldIndex = uint32_t(Doc()->RTFProps()->Attributes()->GetIndex(bold));
    for (int i = 0; i < 4; ++i)
        Par(0)->CharAttr[size_t(i)] = boldIndex;
    // The attribute to paste is taken at the cursor, so the cursor has to stand within the bold
    // "fett" before CopyAttr is called.
    cur->MoveTo(Par(0), 1);
    ASSERT_FALSE(edit->CopyAttr().isEmpty());
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("normal"), QStringLiteral("anders"),
                                      {wpedFromStart, wpedPasteAttributes}),
              1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("fett und anders"));
    TWPCharAttr got;
    // Position 10 is the second letter of "anders", which starts at 9. The low 24 bits of the
    // value are the cache index, so the rest is masked off before the lookup.
    Doc()->RTFProps()->Attributes()->GetCharAttr(Par(0)->CharAttr[10] & 0xFFFFFF, got);
    EXPECT_TRUE(got.Value(WPAT_CharStyleON) & WPSTY_BOLD);

    Make({QStringLiteral("Titel"), QStringLiteral("Text")});
    TWPRTFStyleCollection* styles = Doc()->RTFProps()->ParStyles();
    ASSERT_NE(styles->Add(QStringLiteral("Kopf")), nullptr);
    const int32_t id = styles->GetID(QStringLiteral("Kopf"));
    ASSERT_GT(id, 0);
    // The text is replaced by itself, which leaves the style as the visible change; only the
    // paragraph with the occurrence receives it.
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("Text"), QStringLiteral("Text"),
                                      {wpedFromStart, wpedSetParStyle}, QLatin1Char('*'),
                                      QStringLiteral("Kopf")),
              1);
    EXPECT_EQ(Par(1)->Style(), id);
    EXPECT_NE(Par(0)->Style(), id);
}

// The first replacement ends exactly at the end of its paragraph, so the second call has to carry
// on into the next one.
TEST_F(FindTest, AReplacementAtAParagraphEnd) {
    Make({QStringLiteral("eins ende"), QStringLiteral("zwei ende")});
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ende"), QStringLiteral("Schluss"), {}), 1);
    EXPECT_EQ(Shapes(), QStringLiteral("eins Schluss|zwei ende"));
    EXPECT_EQ(Selected(), QStringLiteral("Schluss"));
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ende"), QStringLiteral("Schluss"), {}), 1);
    EXPECT_EQ(Shapes(), QStringLiteral("eins Schluss|zwei Schluss"));
}

TEST_F(FindTest, TheCountIsFormattedIntoTheMessageSafely) {
    struct Case {
        QString localised; // empty: the built-in text
        QString expected;
    };
    // The first %d takes the count and a later one stays as it is. Other specifiers such as %s and
    // %n are copied as plain text, %% becomes one percent sign, and a text without %d is used
    // unchanged.
    const Case cases[] = {
        {QString(), QStringLiteral("Found and replaced text 2 times!")},
        {QStringLiteral("%s ersetzt %d"), QStringLiteral("%s ersetzt 2")},
        {QStringLiteral("%n %d %d"), QStringLiteral("%n 2 %d")},
        {QStringLiteral("100%% %d"), QStringLiteral("100% 2")},
        {QStringLiteral("ohne Zahl"), QStringLiteral("ohne Zahl")},
    };
    for (const Case& c : cases) {
        SetEngineMessage(meTextFoundAndReplaced, c.localised.isEmpty()
                                                     ? DefaultEngineMessage(meTextFoundAndReplaced)
                                                     : c.localised);
        Make({QStringLiteral("x y x")});
        Handler h;
        Attach(h);
        EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("x"), QStringLiteral("z"),
                                          {wpedReplaceAll, wpedFromStart}),
                  2);
        ASSERT_EQ(h.messages.size(), 1);
        EXPECT_EQ(h.messages.first(), c.expected);
        EXPECT_EQ(h.counts.front(), 2);
    }
    // The text was set outside the fixture's own objects, so the built-in one is put back for the
    // tests that follow.
    SetEngineMessage(meTextFoundAndReplaced, DefaultEngineMessage(meTextFoundAndReplaced));
}

TEST_F(FindTest, MessagesGoToTheRouteOnlyWithAnOwnerWindow) {
    QWidget owner;
    struct Case {
        QWidget* owner;
        const char* find;
        QStringList shown;
    };
    // No handler is attached in these rows. Without an owner ReplaceTextMethod shows nothing,
    // neither for a hit nor for a miss; with one, each outcome gives exactly one message.
    const Case cases[] = {
        {nullptr, "x", {}},
        {nullptr, "fehlt", {}},
        {&owner, "x", {QStringLiteral("Found and replaced text 1 times!")}},
        {&owner, "fehlt", {QStringLiteral("Text not found")}},
    };
    for (const Case& c : cases) {
        Make({QStringLiteral("x")});
        messages.Plain.clear();
        edit->ReplaceTextMethod(QString::fromLatin1(c.find), QStringLiteral("y"),
                                {wpedReplaceAll, wpedFromStart}, QLatin1Char('*'), QString(),
                                c.owner);
        EXPECT_EQ(messages.Plain, c.shown) << c.find;
    }
}

TEST_F(FindTest, ARefusingChangingReplacesNothingAndEndsTheUndoLevel) {
    Make({QStringLiteral("ab ab")});
    // Adds undo to the options already set instead of replacing them.
    edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpActivateUndo});
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("x"),
                                      {wpedReplaceAll, wpedFromStart}),
              0);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("ab ab"));
    // The level opened for the replacement must be closed on the refused path too; otherwise later
    // edits would be nested in it.
    EXPECT_EQ(Doc()->UndoLevelDepth(), 0);
}

TEST_F(FindTest, ReplaceAllIsOneUndoStep) {
    Make({QStringLiteral("ab x ab"), QStringLiteral("y ab")});
    edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpActivateUndo});
    // Starts from an empty undo list, so that the single Undo below can only concern the
    // replacements.
    Doc()->UndoClear();
    const QString before = DumpBlock(Body(), DumpLevel::Full);
    EXPECT_EQ(edit->ReplaceTextMethod(QStringLiteral("ab"), QStringLiteral("neu"),
                                      {wpedReplaceAll, wpedFromStart, wpedConvertToLink}),
              3);
    // Guards the comparison at the end, which would also hold if the replacement had changed
    // nothing.
    ASSERT_NE(DumpBlock(Body(), DumpLevel::Full), before);
    ASSERT_TRUE(Doc()->CanUndo());
    // One step has to take back three replacements in two paragraphs together with the link
    // objects around them.
    Doc()->Undo();
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Full), before);
}

} // namespace
} // namespace verbora
