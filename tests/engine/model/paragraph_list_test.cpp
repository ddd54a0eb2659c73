// Paragraph lists: the cursor, filtering, values and sorting of a plain
// list, and the row groups of a table loaded, sorted, filtered and written
// back with header and footer rows kept in place.
#include "engine/model/paragraph_list.h"

#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

class ParagraphLists : public ::testing::Test {
protected:
    // A table whose rows have one cell holding the given text; rows whose
    // text starts with "H" are header rows, with "F" footer rows.
    TParagraph* Table(const QStringList& texts) {
        TParagraph* table = TParagraph::CreateTable(block.Append("start"));
        for (const QString& t : texts) {
            TParagraph* row = table->AppendNewRow(true);
            row->AppendNewCell(true)->InsertQuickly(0, t, 0);
            if (t.startsWith(QLatin1Char('H'))) row->prop.insert(paprIsHeader);
            if (t.startsWith(QLatin1Char('F'))) row->prop.insert(paprIsFooter);
        }
        return table;
    }
    static QString RowTexts(TParagraph* table) {
        QStringList out;
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
            out << r->ChildPar()->Text();
        return out.join(QLatin1Char(' '));
    }
    static QString ListTexts(const TWPParagraphList& list) {
        QStringList out;
        for (int32_t i = 0; i < list.Count(); ++i)
            out << list.Items(i)->Text();
        return out.join(QLatin1Char(' '));
    }
    // Compares the first cells' texts.
    static int32_t ByFirstCell(TParagraph* a, TParagraph* b, int32_t, TWPParagraphCompareModes mode,
                               void*) {
        const int c = QString::compare(a->ChildPar()->Text(), b->ChildPar()->Text());
        const int32_t r = c < 0 ? -1 : c > 0 ? 1 : 0;
        return mode.contains(wpCompareSortReverse) ? -r : r;
    }
    // Loads the rows of a table, lets `work` change the groups and writes
    // the rows back into the table.
    void Reorder(TParagraph* table, TWPListLoadItemsMode mode,
                 const std::function<void(TWPListOfParagraphList&)>& work) {
        std::unique_ptr<TWPParagraphList> rows = table->GetChildrenAsList();
        TWPListOfParagraphList groups;
        groups.LoadItems(rows.get(), mode, 0);
        EXPECT_EQ(rows->Count(), 0);
        work(groups);
        groups.WriteItems(rows.get());
        table->SetChildrenFromList(rows.get());
        EXPECT_EQ(rows->Count(), 0);
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
    }
    TestBlock block;
};

TEST_F(ParagraphLists, CursorWalk) {
    TWPParagraphList list;
    EXPECT_FALSE(list.ToStart());
    EXPECT_FALSE(list.ToEnd());
    EXPECT_EQ(list.Current(), nullptr);
    TParagraph* a = block.Append("a");
    TParagraph* b = block.Append("b");
    list.Add(a);
    list.Add(b);
    ASSERT_TRUE(list.ToStart());
    EXPECT_EQ(list.Current(), a);
    EXPECT_TRUE(list.NextPar());
    EXPECT_EQ(list.Current(), b);
    EXPECT_TRUE(list.NextPar()); // onto the end, past the last entry
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_FALSE(list.NextPar());
    ASSERT_TRUE(list.ToEnd());
    EXPECT_EQ(list.Current(), b);
    // From entry 1 back to entry 0: false, and the cursor stays at 0.
    EXPECT_FALSE(list.PrevPar());
    EXPECT_EQ(list.CurrentNr(), 0);
    EXPECT_EQ(list.Current(), a);
    EXPECT_EQ(list.Items(5), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
    list.SetItems(7, a); // ignored
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ParagraphLists, FirstFilterAndValue) {
    TParagraph* tpl = block.Append("template");
    TWPParagraphList list;
    for (const char* t : {"1", "22", "3"})
        list.Add(block.Append(t));
    EXPECT_EQ(list.First(), list.Items(0));
    EXPECT_EQ(list.First(tpl), nullptr);
    list.Items(1)->SetSourceTemplate(tpl);
    EXPECT_EQ(list.First(tpl), list.Items(1));

    auto shortText = [](TParagraph* p, int32_t maxLen, void*) { return p->CharCount <= maxLen; };
    list.Filter(1, nullptr, shortText, false);
    EXPECT_FALSE(list.Items(0)->prop.contains(paprHidden));
    EXPECT_TRUE(list.Items(1)->prop.contains(paprHidden));
    // Additive filtering never shows a row again.
    list.Filter(5, nullptr, shortText, true);
    EXPECT_TRUE(list.Items(1)->prop.contains(paprHidden));
    list.Filter(5, nullptr, shortText, false);
    EXPECT_FALSE(list.Items(1)->prop.contains(paprHidden));
    // With a template the row made from it decides for all.
    list.Filter(1, nullptr, shortText, false, tpl);
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_TRUE(list.Items(i)->prop.contains(paprHidden)) << i;

    list.CalcValue(0, nullptr, [](TParagraph* p, int32_t, void*, QVariant& v) {
        v = p->Text();
        return p->CharCount == 2;
    });
    EXPECT_EQ(list.Value().toString(), "22");
    list.CalcValue(0, nullptr, [](TParagraph*, int32_t, void*, QVariant&) { return false; });
    EXPECT_EQ(list.Value().toInt(), 0);
}

TEST_F(ParagraphLists, SortKeepsEqualEntriesInOrderAndMoveAllToWritesLinkedFirst) {
    TWPParagraphList list;
    for (const char* t : {"b1", "a1", "b2", "a2", "c1", "a3"})
        list.Add(block.Append(t));
    list.SortEx(0, 0, [](int32_t, int32_t, TParagraph* x, TParagraph* y) {
        return int32_t(x->Text().at(0).unicode()) - int32_t(y->Text().at(0).unicode());
    });
    EXPECT_EQ(ListTexts(list), "a1 a2 a3 b1 b2 c1");
    // A part of the list only; a range the wrong way round does nothing.
    list.SortEx(3, 5, 0, {wpCompareSortReverse}, nullptr,
                [](TParagraph* x, TParagraph* y, int32_t, TWPParagraphCompareModes, void*) {
                    return QString::compare(y->Text(), x->Text());
                });
    EXPECT_EQ(ListTexts(list), "a1 a2 a3 c1 b2 b1");
    list.SortEx(
        4, 2, 0, {}, nullptr,
        [](TParagraph*, TParagraph*, int32_t, TWPParagraphCompareModes, void*) { return -1; });
    EXPECT_EQ(ListTexts(list), "a1 a2 a3 c1 b2 b1");

    TWPParagraphList dest;
    dest.Add(block.Append("d"));
    list.SetLinkedWithNext(block.Append("linked"));
    list.MoveAllTo(&dest);
    EXPECT_EQ(ListTexts(dest), "d linked a1 a2 a3 c1 b2 b1");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LinkedWithNext(), nullptr);

    TWPParagraphPosList pos;
    pos.Add(block.Append("y"), 240);
    pos.Add(block.Append("z"));
    EXPECT_EQ(pos.Y(0), 240);
    EXPECT_EQ(pos.Y(1), -1);
    EXPECT_EQ(pos.Y(2), -1);
    pos.Delete(0);
    EXPECT_EQ(pos.Y(0), -1);
}

TEST_F(ParagraphLists, LoadAndWriteBackKeepsTheTable) {
    TParagraph* table = Table({"H1", "H2", "d1", "d2", "d3", "d4", "d5", "F1", "F2"});
    const QString before = RowTexts(table);
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        EXPECT_EQ(g.HeaderList()->Count(), 2);
        EXPECT_EQ(g.FooterList()->Count(), 2);
        EXPECT_EQ(g.CountAll(), 9);
    });
    EXPECT_EQ(RowTexts(table), before);
    EXPECT_EQ(table->RowCount(), 9);
}

TEST_F(ParagraphLists, SortGroupsByIdsKeepsHeaderAndFooter) {
    // Each data row its own group (distinct ids), except "x", which has the
    // id of "b" before it and so travels with it.
    TParagraph* table = Table({"H", "d", "b", "x", "a", "c", "b2", "F"});
    const int32_t ids[] = {0, 1, 2, 2, 3, 4, 5, 0};
    int32_t i = 0;
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
        r->ASet(WPAT_ParID, ids[i++]);
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        EXPECT_EQ(g.Count(), 5);
        g.Sort(&ByFirstCell, 0, {}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "H a b x b2 c d F");

    // Equal keys keep their order.
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        g.Sort([](TParagraph*, TParagraph*, int32_t, TWPParagraphCompareModes, void*) { return 0; },
               0, {}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "H a b x b2 c d F");
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        g.Sort(&ByFirstCell, 0, {wpCompareSortReverse}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "H d c b2 b x a F");
}

TEST_F(ParagraphLists, SubElementsSortInsideGroupsAndSimpleRows) {
    // No ids: all data rows form one group; sorting sub-elements sorts it.
    TParagraph* table = Table({"H", "c", "a", "b", "F"});
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        EXPECT_EQ(g.Count(), 1);
        g.Sort(&ByFirstCell, 0, {}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "H c a b F");
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        g.Sort(&ByFirstCell, 0, {wpSortSubElements}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "H a b c F");
    Reorder(table, {wpListSimpleDataRows}, [](TWPListOfParagraphList& g) {
        EXPECT_EQ(g.Count(), 0);
        EXPECT_EQ(g.DataList()->Count(), 3);
        g.Sort(&ByFirstCell, 0, {wpCompareSortReverse}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "H c b a F");
    // Ignoring header and footer rows sorts them with the rest.
    Reorder(table, {wpListSimpleDataRows, wpListIgnoreHeaderRows, wpListIgnoreFooterRows},
            [](TWPListOfParagraphList& g) {
                EXPECT_EQ(g.HeaderList()->Count(), 0);
                g.Sort(&ByFirstCell, 0, {}, nullptr, nullptr);
            });
    EXPECT_EQ(RowTexts(table), "F H a b c");
}

TEST_F(ParagraphLists, LevelsLinkedRowsAndMergedRows) {
    // Level grouping: "A=1" opens a group at level 0; its level 1 rows join;
    // "B" at level 0 under another name fires the level rule, so from then
    // on all rows form one group that sorts to the bottom.
    TParagraph* table = Table({"A", "a1", "a2", "B", "b1", "C"});
    const char* names[] = {"A=1", "", "", "B=2", "", "C=3"};
    const int32_t levels[] = {0, 1, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        table->rows(i)->SetName(names[i]);
        table->rows(i)->ASet(WPAT_GROUPLEVEL, levels[i]);
        table->rows(i)->ASet(WPAT_ParID, i + 1);
    }
    Reorder(table, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        ASSERT_EQ(g.Count(), 2);
        EXPECT_EQ(g.Items(0)->Count(), 3);
        EXPECT_FALSE(g.Items(0)->ToBottom);
        EXPECT_EQ(g.Items(1)->Count(), 3);
        EXPECT_TRUE(g.Items(1)->ToBottom);
        // The bottom group stays below whatever the compare function says.
        g.Sort(&ByFirstCell, 0, {wpCompareSortReverse}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(table), "A a1 a2 B b1 C");

    // A linked row is written ahead of its group; a row with a vertically
    // merged cell joins the group before it.
    TParagraph* t2 = Table({"z", "link", "y", "merged"});
    for (int i = 0; i < 4; ++i)
        t2->rows(i)->ASet(WPAT_ParID, i + 1);
    t2->rows(1)->ASet(WPAT_ParFlags, 0x4000);
    t2->rows(3)->ChildPar()->prop.insert(paprRowMerge);
    t2->rows(1)->ASet(WPAT_ParID, 1); // the linked row joins the group of "z"
    Reorder(t2, WPListEditorSortMode, [](TWPListOfParagraphList& g) {
        ASSERT_EQ(g.Count(), 2);
        EXPECT_EQ(g.Items(0)->LinkedWithNext()->ChildPar()->Text(), "link");
        EXPECT_EQ(g.Items(1)->Count(), 2);
        g.Sort(&ByFirstCell, 0, {}, nullptr, nullptr);
    });
    EXPECT_EQ(RowTexts(t2), "y merged link z");
}

TEST_F(ParagraphLists, ColumnRulesAndFilterOfGroups) {
    TParagraph* table = Table({"1", "2", "x", "y", "3"});
    Reorder(table, {wpListSubListOnTextInColumn}, [](TWPListOfParagraphList& g) {
        ASSERT_EQ(g.Count(), 3);
        EXPECT_EQ(g.Items(0)->Count(), 2);
        EXPECT_EQ(g.Items(1)->Count(), 2);
    });
    table->rows(2)->AppendNewCell(true);
    table->rows(3)->AppendNewCell(true);
    Reorder(table, {wpListSameColumnCount}, [](TWPListOfParagraphList& g) {
        ASSERT_EQ(g.Count(), 3);
        // Groups whose first row says "x" or a digit below 3 stay visible.
        g.Filter(
            0, nullptr,
            [](TParagraph* row, int32_t, void*) {
                const QString t = row->ChildPar()->Text();
                return t == "x" || t < "3";
            },
            false, nullptr);
    });
    QStringList hidden;
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
        if (r->prop.contains(paprHidden)) hidden << r->ChildPar()->Text();
    EXPECT_EQ(hidden.join(' '), "3");
}

} // namespace
