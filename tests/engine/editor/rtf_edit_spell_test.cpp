// The spell-check interface of the editor (starting and stopping checking
// as you type, the handlers asked, walking and replacing words, accepted
// words) and undo and redo with their display work.
#include "editor_text_fixture.h"
#include "table_commands_fixture.h"

#include "engine/editor/editor_environment.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::EditorTextTest;

class SpellTest : public EditorTextTest {
protected:
    void SetUp() override { Make({QStringLiteral("ab"), QStringLiteral("zweite Zeile")}); }
    // The environment is global and outlives the test, while the handlers set on it capture the
    // test's local variables by reference. Left in place, a later call would reach variables that
    // no longer exist.
    void TearDown() override {
        if (TVerboraEnviroment* env = GlobalEditorEnvironment())
            env->SpellEngine_OnStartSpellcheck = nullptr;
    }
    // Reduces the marks of one character to the two spelling flags, so that other bits cannot
    // disturb a comparison.
    static uint32_t Marks(TParagraph* p, int i) {
        return p->SpellMarks.At(i) & (WPCharFlagSpellChecked | WPCharFlagMisspelled);
    }
};

TEST_F(SpellTest, StartingAsksTheHostFirstThenTheEnvironment) {
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    ASSERT_TRUE(env);
    QStringList asked;
    struct Case {
        const char* name;
        bool host, environment;
        QStringList expected;
        bool result;
    };
    // The environment's handler is asked when the host has none. The result tells whether a
    // handler was called, not what it found.
    const Case cases[] = {
        {"none", false, false, {}, false},
        {"environment", false, true, {"env"}, true},
        {"host wins", true, true, {"host"}, true},
        {"host", true, false, {"host"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // Both handlers are taken off before each case, because those of the previous case would
        // otherwise still answer.
        edit->OnStartSpellCheck = nullptr;
        env->SpellEngine_OnStartSpellcheck = nullptr;
        if (c.host)
            edit->OnStartSpellCheck = [&](TWPCustomRtfEdit*, TWPStartSpellcheckMode m) {
                EXPECT_EQ(m, wpStartThesuarus);
                asked << QStringLiteral("host");
            };
        if (c.environment)
            env->SpellEngine_OnStartSpellcheck = [&](TWPCustomRtfEdit* e, TWPStartSpellcheckMode) {
                EXPECT_EQ(e, edit.get());
                asked << QStringLiteral("env");
            };
        EXPECT_EQ(edit->StartSpellCheck(wpStartThesuarus), c.result);
        EXPECT_EQ(asked, c.expected);
    }
}

TEST_F(SpellTest, SpellAsYouGoWithoutHandlerStillChecks) {
    QStringList words;
    // Stands in for a dictionary: it collects the words it is asked about and reports just "Zeile"
    // as misspelled.
    edit->Memo()->OnSpellCheckWord = [&](void*, QString& word, TSpellCheckResult& result,
                                         TWPSpellHyphenPositions&, TParagraph*, int32_t) {
        words << word;
        if (word == QLatin1String("Zeile")) result.insert(spMisSpelled);
    };
    // False means that no start handler took the request. Checking is switched on all the same,
    // and the words go to the memo's own handler.
    EXPECT_FALSE(edit->StartSpellCheck(wpStartSpellAsYouGo));
    EXPECT_TRUE(edit->SpellAsYouGoIsActive());
    EXPECT_TRUE(words.contains(QStringLiteral("zweite")));
    EXPECT_TRUE(words.contains(QStringLiteral("Zeile")));

    // Stopping clears both marks in every paragraph and switches it off.
    for (TParagraph* p : {Top(0), Top(1)})
        p->SpellMarks.Change(0, p->CharCount, 0, WPCharFlagSpellChecked | WPCharFlagMisspelled);
    // The loop above put both flags on all characters by hand, so the clearing is also tested
    // where the check itself had left no mark.
    edit->StartSpellCheck(wpStopSpellAsYouGo);
    EXPECT_FALSE(edit->SpellAsYouGoIsActive());
    for (TParagraph* p : {Top(0), Top(1)})
        for (int i = 0; i < p->CharCount; ++i)
            EXPECT_EQ(Marks(p, i), 0u) << i;
    // A refresh while it is off leaves it off.
    edit->StartSpellCheck(wpRefreshSpellAsYouGo);
    EXPECT_FALSE(edit->SpellAsYouGoIsActive());
}

TEST_F(SpellTest, StartingAtAWordMovesToItsStart) {
    // Position 3 is within "zweite", which starts at 0; position 9 below is within "Zeile", which
    // starts at 7.
    cur->MoveTo(Top(1), 3);
    edit->StartSpellCheck(wpStartSpellCheck);
    EXPECT_EQ(cur->active_paragraph, Top(1));
    EXPECT_EQ(cur->active_posinpar, 0);
    cur->MoveTo(Top(1), 9);
    edit->StartSpellCheck(wpStartSpellCheck);
    EXPECT_EQ(cur->active_posinpar, 7);
}

TEST_F(SpellTest, IgnoredWordsAreMarkedAsWholeWordsOnly) {
    Top(0)->SetText(QStringLiteral("teh tehx teh"));
    // Everything starts as misspelled, so a word that is passed over can be told from one that was
    // accepted.
    Top(0)->SpellMarks.Change(0, Top(0)->CharCount, 0, WPCharFlagMisspelled);
    edit->Spell_IgnoreWord(QStringLiteral("teh"), true);
    // One letter per character: C for checked and accepted, M for still misspelled. The "teh" at 0
    // and at 9 are accepted; the one that begins "tehx" at 4 is not a whole word and keeps its
    // marks. The spaces are not compared.
    const QString expected = QStringLiteral("CCC MMMM CCC");
    for (int i = 0; i < Top(0)->CharCount; ++i) {
        const uint32_t m = Marks(Top(0), i);
        const QChar want = expected[i];
        if (want == QLatin1Char('C')) {
            EXPECT_EQ(m, WPCharFlagSpellChecked) << i;
        } else if (want == QLatin1Char('M')) {
            EXPECT_EQ(m, WPCharFlagMisspelled) << i;
        }
    }
    // Without MarkCorrect only the marks go.
    edit->Spell_IgnoreWord(QStringLiteral("tehx"), false);
    // Position 5 is inside "tehx", whose misspelled mark goes without a checked mark taking its
    // place.
    EXPECT_EQ(Marks(Top(0), 5), 0u);
    edit->Spell_RemoveMarkers();
    EXPECT_EQ(Marks(Top(0), 0), 0u);
}

TEST_F(SpellTest, NextWordsAcrossParagraphEnds) {
    cur->MoveTo(Top(0), 2);
    // The search starts behind "ab", so the first word found is already in the next paragraph. The
    // empty string reports that no word is left.
    const QStringList expected = {"zweite", "Zeile", ""};
    for (const QString& w : expected) {
        EXPECT_EQ(edit->Spell_GetNextWord(), w);
        // A word that was found is also selected, which is what Spell_ReplaceWord relies on. After
        // the last word the selection is left unchecked.
        if (!w.isEmpty()) {
            EXPECT_EQ(cur->GetSelTextW(), w);
        }
    }
    edit->Spell_FromStart();
    EXPECT_EQ(edit->CPPosition(), 0);
    EXPECT_EQ(edit->Spell_GetNextWord(), QStringLiteral("ab"));
    // Drops the selection of "ab" and leaves the cursor behind it, at 2, so the search would go on
    // from there.
    edit->Spell_FromCursorPos();
    EXPECT_FALSE(cur->IsSelected());
    EXPECT_EQ(edit->CPPosition(), 2);
}

class SpellReplaceTest : public SpellTest {
protected:
    // As a member it exists before SetUp fills the text and is destroyed after TearDown, so it
    // covers the whole replacement.
    testing::FormatsUnit formats;
};

TEST_F(SpellReplaceTest, ReplacingTheSelectedWord) {
    cur->MoveTo(Top(0), 2);
    // This call selects the word; Spell_ReplaceWord is given just the new text and works on that
    // selection.
    ASSERT_EQ(edit->Spell_GetNextWord(), QStringLiteral("zweite"));
    edit->Spell_ReplaceWord(QStringLiteral("dritte"));
    EXPECT_EQ(Top(1)->Text(), QStringLiteral("dritte Zeile"));
    EXPECT_TRUE(edit->Modified());
}

TEST_F(SpellTest, UndoAndRedo) {
    StartRecording();
    edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
    // Handles the updates that are still waiting, so that the checks below see what the failed
    // Undo posts and nothing older.
    testing::Pump();
    // Nothing to undo: false, nothing posted.
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_FALSE(edit->Undo());
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_UndoState));
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_FullReformat));

    const QString before = Dump();
    cur->MoveTo(Top(1), 3);
    ASSERT_TRUE(edit->InputString(QStringLiteral("xyz")));
    const QString changed = Dump();
    ASSERT_NE(changed, before);
    // Typing posts updates of its own. They are worked off first, so that the flags checked after
    // Undo come from Undo.
    testing::Pump();
    EXPECT_TRUE(edit->CanUndo());
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_UndoState));
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_FullReformat));
    // The cursor goes back to where the change was and does not jump to the start of the text.
    EXPECT_GT(edit->CPPosition(), 0);
    EXPECT_TRUE(edit->CanRedo());
    EXPECT_TRUE(edit->Redo());
    EXPECT_EQ(Dump(), changed);
    // Clearing takes the redo steps along with the undo steps.
    edit->UndoClear();
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_FALSE(edit->CanRedo());

    // Without wpActivateRedo undo records nothing to redo.
    edit->SetEditOptions({wpActivateUndo});
    cur->MoveTo(Top(1), 0);
    ASSERT_TRUE(edit->InputString(QStringLiteral("q")));
    EXPECT_TRUE(edit->Undo());
    EXPECT_FALSE(edit->CanRedo());
    EXPECT_FALSE(edit->Redo());
}

TEST_F(SpellTest, UndoLevelsMakeOneStep) {
    StartRecording();
    const QString before = Dump();
    edit->StartUndolevel();
    cur->MoveTo(Top(0), 1);
    edit->InputString(QStringLiteral("x"));
    // Starts a new level inside the open one. The two insertions, in different paragraphs, still
    // belong to the step that StartUndolevel opened, so one Undo removes both.
    edit->NewUndolevel();
    cur->MoveTo(Top(1), 1);
    edit->InputString(QStringLiteral("y"));
    edit->EndUndolevel();
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Dump(), before);
}

} // namespace
} // namespace verbora
