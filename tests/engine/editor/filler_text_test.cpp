/*
 * Checks the filler text generator on small documents built in memory: its word list, how word
 * counts and a table of random indexes turn into paragraphs, and what an insertion does to the
 * cursor, the selection and the neighbouring text. The index table is shared by the whole run, so
 * tests that need exact words swap in their own through a guard that puts the old one back. The
 * other tests accept the table as drawn and check only its range or that two results agree.
 * Wherever a document is used, the engine unit is declared first so that it is destroyed last.
 */
#include "editor_fixture.h"

#include "engine/editor/filler_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::EditorDocFixture;

// Replaces the run's random index table for one test.
class InjectedTable {
public:
    // The initializer copies the shared table before the body overwrites it; FSaved has to be a
    // copy, since a reference would see the new values and nothing could be put back.
    explicit InjectedTable(std::vector<int32_t> values) : FSaved(WPFillerRandomTable()) {
        WPFillerRandomTable() = std::move(values);
    }
    ~InjectedTable() { WPFillerRandomTable() = FSaved; }

private:
    std::vector<int32_t> FSaved;
};

// Positions here count from 0, so the 55 words fill 0 to 54, and a position past either end gives
// an empty string instead of failing.
TEST(FillerText, WordTable) {
    EXPECT_EQ(WPFillerWord(0), QStringLiteral("lorem"));
    EXPECT_EQ(WPFillerWord(14), QStringLiteral("laudantium,"));
    EXPECT_EQ(WPFillerWord(54), QStringLiteral("nesciunt"));
    EXPECT_EQ(WPFillerWord(55), QString());
    EXPECT_EQ(WPFillerWord(-1), QString());
}

// A count of n writes "Lorem ipsum " and then n - 1 table words, the last closed by a full stop.
// With table {4, 9} and count 3, the values 4 and 9 give words 5 and 10, "perspiciatis" and
// "error". Counts of 1 or less draw no table word and keep the trailing blank.
TEST(FillerText, CountsGiveOpeningWordsAndTableWords) {
    EditingEngineUnit unit;
    struct Case {
        std::vector<int32_t> table;
        std::vector<int32_t> counts;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        // Word index = table value + 1, counted from "lorem" as 1.
        {{4, 9}, {3, 1}, {"Lorem ipsum perspiciatis error.", "Lorem ipsum "}},
        {{0}, {2}, {"Lorem ipsum lorem."}},
        {{53}, {2}, {"Lorem ipsum sequi."}},
        {{}, {1, 0, -3}, {"Lorem ipsum ", "Lorem ipsum ", "Lorem ipsum "}},
        // The table position runs on over the paragraphs of one call.
        {{1, 2, 3}, {2, 3}, {"Lorem ipsum ipsum.", "Lorem ipsum ed ut."}},
        // Word indexes outside 1 to 55 write "mot. ".
        {{55, -1, 54}, {4}, {"Lorem ipsum mot. mot. nesciunt."}},
    };
    for (const Case& c : cases) {
        InjectedTable table(c.table);
        EditorDocFixture f;
        TParagraph* first = InsertFillerText(&f.doc, c.counts, 0);
        EXPECT_EQ(f.Texts(), c.texts);
        EXPECT_EQ(first, f.body->FirstPar());
    }
}

TEST(FillerText, SameTextWithinOneRun) {
    EditingEngineUnit unit;
    ASSERT_EQ(int(WPFillerRandomTable().size()), WPFillerRandomTableSize);
    // Values end at 53 because 1 is added on use: the highest index drawn is 54, so the 55th word,
    // "nesciunt", does not come up.
    for (int32_t v : WPFillerRandomTable()) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 53);
    }
    // Equal texts from two separate calls require each call to begin at the same table position,
    // not where the previous one stopped.
    EditorDocFixture a, b;
    InsertFillerText(&a.doc, {12, 30, 5}, 0);
    InsertFillerText(&b.doc, {12, 30, 5}, 0);
    EXPECT_EQ(a.Texts(), b.Texts());
    // Count 12 gives the two opening words and 11 table words, 13 in all.
    EXPECT_EQ(a.Texts()[0].split(' ', Qt::SkipEmptyParts).size(), 13);
}

TEST(FillerText, IndexesRunPastTheTableIntoFreshWords) {
    EditingEngineUnit unit;
    // A table of "lorem" only: everything after it is fresh.
    InjectedTable table(std::vector<int32_t>(WPFillerRandomTableSize, 0));
    EditorDocFixture f;
    InsertFillerText(&f.doc, {2001}, 0);
    const QStringList words = f.Texts()[0].split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(words.size(), 2 + 2000);
    for (int i = 2; i < 2 + WPFillerRandomTableSize; ++i)
        ASSERT_TRUE(words[i].startsWith(QStringLiteral("lorem"))) << i;
    // Relies on the table holding fewer than 2000 values; otherwise this list would be empty and
    // last() below would have nothing to return.
    QStringList fresh = words.mid(2 + WPFillerRandomTableSize);
    fresh.last().chop(1); // the full stop
    QSet<QString> seen;
    for (const QString& w : fresh) {
        EXPECT_NE(w, QStringLiteral("mot.")); // fresh indexes stay in 1 to 54
        EXPECT_NE(w, QStringLiteral("nesciunt"));
        seen.insert(w);
    }
    EXPECT_GT(seen.size(), 10); // not the table's one word again
}

TEST(FillerText, CursorSelectionAndVisibilityAreRestored) {
    EditingEngineUnit unit;
    for (bool selected : {false, true}) {
        EditorDocFixture f;
        TParagraph* a = f.AddPar(QStringLiteral("abc"));
        TParagraph* b = f.AddPar(QStringLiteral("defg"));
        f.cur->SetRTFData(f.body);
        f.cur->MoveTo(a, 1, false);
        if (selected) {
            f.cur->SelectFromHere(a, 1);
            f.cur->SelectToHere(b, 3);
        } else {
            f.cur->MoveTo(b, 3, false);
        }
        // The first paragraph's text goes to the end of the cursor's paragraph, after "defg",
        // although the cursor stands at 3; the second count adds a paragraph, making three.
        InsertFillerText(&f.doc, {3, 1}, 0);
        EXPECT_EQ(f.Texts().size(), 3);
        EXPECT_TRUE(f.Texts()[1].startsWith(QStringLiteral("defgLorem ipsum")));
        EXPECT_EQ(f.cur->active_paragraph, b) << selected;
        EXPECT_EQ(f.cur->active_posinpar, 3) << selected;
        EXPECT_EQ(f.cur->IsSelected(), selected);
        if (selected) {
            int32_t spos = -1, epos = -1;
            EXPECT_EQ(f.cur->GetBlockStart(spos), a);
            EXPECT_EQ(spos, 1);
            EXPECT_EQ(f.cur->GetBlockEnd(epos), b);
            EXPECT_EQ(epos, 3);
        }
        // Markers set to remember the cursor must be gone again once the insertion is done.
        EXPECT_EQ(f.cur->MarkerCount(), 0);
    }
}

TEST(FillerText, CursorInATableCellWritesIntoThatCell) {
    EditingEngineUnit unit;
    EditorDocFixture f;
    TParagraph* before = f.AddPar(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(before);
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell0 = row->AppendNewCell(true);
    cell0->SetText(QStringLiteral("x"));
    TParagraph* cell1 = row->AppendNewCell(true);
    f.cur->SetRTFData(f.body);
    f.cur->MoveTo(cell1, 0, false);
    InjectedTable t({4});
    InsertFillerText(&f.doc, {2}, 0);
    EXPECT_EQ(cell1->Text(), QStringLiteral("Lorem ipsum perspiciatis."));
    EXPECT_EQ(cell0->Text(), QStringLiteral("x"));
    EXPECT_EQ(before->Text(), QStringLiteral("vor"));
}

TEST(FillerText, WithoutACursorParagraphANewBodyParagraphIsAppended) {
    EditingEngineUnit unit;
    EditorDocFixture f;
    f.AddPar(QStringLiteral("erst"));
    f.cur->SetRTFData(nullptr);
    ASSERT_EQ(f.cur->active_paragraph, nullptr);
    // An empty table is enough here, as a count of 1 draws no table word.
    InjectedTable t({});
    TParagraph* first = InsertFillerText(&f.doc, {1}, 0);
    EXPECT_EQ(f.Texts(), QStringList({"erst", "Lorem ipsum "}));
    EXPECT_EQ(first, f.body->LastPar());
}

TEST(FillerText, CharacterAttributeIndexIsUsed) {
    EditingEngineUnit unit;
    EditorDocFixture f;
    InjectedTable t({});
    TParagraph* par = InsertFillerText(&f.doc, {1}, 5);
    ASSERT_NE(par, nullptr);
    ASSERT_GT(par->CharCount, 0);
    // Only the low 24 bits are compared with the index passed in; the top byte of a character's
    // attribute is left out of the check.
    for (int32_t i = 0; i < par->CharCount; ++i)
        EXPECT_EQ(par->CharAttr[size_t(i)] & 0xFFFFFF, 5u);
}

} // namespace
} // namespace verbora
