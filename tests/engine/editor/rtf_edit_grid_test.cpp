// Grid templates made by the editor from a data-set adapter: cells named
// after the columns, header texts from the titles, labels and removed
// cells as the adapter answers, a sub-grid moved into its parent's
// template, the grid activated; the exception texts; and the adapter's
// groups left again however the build ends, also when it raises.
#include "../model/memory_adapter_fixture.h"
#include "editor_text_fixture.h"

#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

namespace verbora {
namespace {

using testing::EditorTextTest;
using testing::MemoryAdapter;
using testing::MemorySet;

// The memory adapter with what a grid template asks of it: the columns of
// the entered set, answers per cell, and a record of the calls.
class TemplateAdapter : public MemoryAdapter {
public:
    // Answers for the set on top of the stack, the group entered last, and gives 0 while no group
    // is entered.
    int32_t GetColumnCount(void*) override {
        return stack.empty() ? 0 : int32_t(Top().set->fields.size());
    }
    // Logs each call as index@row plus a suffix, h for a header cell and f for a footer cell:
    // column 1 of header row 0 becomes "1@0h", the same column in data row 1 becomes "1@1". Only
    // then does it answer through State.
    void TemplateUpdateCell(void*, int32_t index, void*, int32_t Row,
                            TWPAdapterCellStates& State) override {
        updates << QStringLiteral("%1@%2%3").arg(index).arg(Row).arg(
            QLatin1String(State.contains(wpstIsHeader)   ? "h"
                          : State.contains(wpstIsFooter) ? "f"
                                                         : ""));
        // Header and footer cells are logged but never removed or labelled, so a test that removes
        // column 1 changes the data row alone.
        const bool dataRow = !State.contains(wpstIsHeader) && !State.contains(wpstIsFooter);
        if (dataRow && removed.count(index)) State.insert(wpstRemoveThisCell);
        if (dataRow && labels.count(index)) State.insert(wpstIsLabel);
    }
    // The row count is taken at the moment of the call, which shows that the rows exist by then;
    // -1 stands for a null grid. The reference is left as it is, so the build goes on with its own
    // grid.
    void AfterTemplateGridCreation(void*, const QString& name, TParagraph*& grid) override {
        created << QStringLiteral("%1:%2").arg(name).arg(grid ? grid->RowCount() : -1);
    }
    // Column indexes, not names. They stay set for every later build on this adapter until a test
    // assigns new ones.
    std::set<int> removed, labels;
    QStringList updates, created;
};

class DynamicGridTest : public EditorTextTest {
public:
    DynamicGridTest() {
        Make({QStringLiteral("vor"), QStringLiteral(""), QStringLiteral("nach")});
        MemorySet& s = adapter.sets["Schueler"];
        s.fields = {"name", "klasse", "geburt"};
        s.titles = {"Name", "Klasse", "Geburtstag"};
        MemorySet& n = adapter.sets["Noten"];
        n.fields = {"fach", "note"};
        n.titles = {"Fach", "Note"};
        // The cursor waits in the empty middle paragraph. A grid made here takes that paragraph's
        // place, so "vor", "", "nach" becomes "vor", "<table>", "nach".
        cur->MoveTo(Top(1), 0);
    }
    // A null adapter here means the fixture's own one, so a test that wants the editor to get no
    // adapter has to call AddDynamicGrid directly. The fixed 300 is the row height that the first
    // test reads back.
    TParagraph* Grid(const QString& name, TWPTableAddOptions options = {wptblCreateHeaderRow},
                     TParagraph* parent = nullptr, TWPDataSetAbstractAdapter* a = nullptr,
                     const QStringList* fields = nullptr, TWPPrepareTemplateRow prepare = nullptr,
                     int32_t level = 0) {
        return edit->AddDynamicGrid(name, a ? a : &adapter, parent, 300, options, fields, level,
                                    nullptr, nullptr, nullptr, std::move(prepare), nullptr);
    }
    static QStringList Names(TParagraph* row) {
        QStringList out;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            out << c->Name();
        return out;
    }
    // Gives one number per cell in row order. In these tests a cell that shows a column's title
    // holds that column's index, and an empty data cell holds 0.
    static std::vector<int32_t> SourceIndexes(TParagraph* row) {
        std::vector<int32_t> out;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            out.push_back(c->SourceTemplateIndex());
        return out;
    }
    TemplateAdapter adapter;
};

TEST_F(DynamicGridTest, TheTemplateTakesItsCellsFromTheColumns) {
    // Collects the row numbers handed to the prepare callback, which must run once for each row
    // and in row order.
    std::vector<int> prepared;
    TParagraph* grid =
        Grid(QStringLiteral("Schueler"), {wptblCreateHeaderRow}, nullptr, nullptr, nullptr,
             [&](TWPCustomRtfEdit* e, TParagraph* g, int32_t nr, TParagraph* row) {
                 // Inside the callback the row must already hang in its table, because a handler
                 // may want to reach the grid from the row.
                 EXPECT_EQ(e, edit.get());
                 EXPECT_EQ(g->ParagraphType(), wpIsTable);
                 EXPECT_EQ(row->ParentPar(), g);
                 prepared.push_back(nr);
             });
    ASSERT_TRUE(grid);
    EXPECT_EQ(TopTexts(), QStringList({"vor", "<table>", "nach"}));
    // One header row and one data row. This has to stop the test on failure, since the lines below
    // index both rows.
    ASSERT_EQ(grid->RowCount(), 2);
    // The header shows the titles and points at the fields.
    EXPECT_EQ(RowTexts(grid->rows(0)), QStringList({"Name", "Klasse", "Geburtstag"}));
    EXPECT_EQ(SourceIndexes(grid->rows(0)), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Names(grid->rows(1)), QStringList({"name", "klasse", "geburt"}));
    // The data cells are tied to their columns by name only; the template holds no text for them.
    EXPECT_EQ(RowTexts(grid->rows(1)), QStringList({"", "", ""}));
    for (TParagraph* row = grid->ChildPar(); row; row = row->NextPar())
        EXPECT_EQ(row->Name(), QStringLiteral("Schueler"));
    // 0 is the header row and 1 the data row, the same numbers the adapter gets as Row.
    EXPECT_EQ(prepared, (std::vector<int>{0, 1}));
    // Activated as a data grid with its row height.
    EXPECT_EQ(grid->Name(), QStringLiteral("Schueler"));
    EXPECT_TRUE(grid->prop.contains(paprGridTable));
    EXPECT_EQ(grid->AGetDef(WPAT_ROWDefaultHeight, 0), 300);
    EXPECT_TRUE(grid->TemplatePar());
    // The adapter saw every cell as a template cell, header first.
    EXPECT_EQ(adapter.updates, QStringList({"0@0h", "1@0h", "2@0h", "0@1", "1@1", "2@1"}));
    EXPECT_EQ(adapter.created, QStringList({"Schueler:2"}));
    // One group entered and left for the whole build, not one for each row or cell.
    EXPECT_EQ(adapter.calls, QStringList({"enter Schueler ", "exit"}));
    EXPECT_EQ(adapter.begun, 1);
    EXPECT_EQ(adapter.ended, 1);
}

TEST_F(DynamicGridTest, TheAdapterLabelsAndRemovesCells) {
    struct CellCase {
        const char* name;
        std::set<int> removed, labels;
        QStringList texts, names;
        std::vector<int32_t> sources;
    };
    // With column 1 removed, only name and geburt remain. With column 2 marked as a label, the
    // cell before it, klasse, turns into the label: it shows "Geburtstag" and has source index 2,
    // while the geburt cell stays empty with index 0.
    const CellCase cases[] = {
        {"a removed cell", {1}, {}, {"", ""}, {"name", "geburt"}, {0, 0}},
        {"a label names the cell before it",
         {},
         {2},
         {"", "Geburtstag", ""},
         {"name", "klasse", "geburt"},
         {0, 2, 0}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        adapter.removed = c.removed;
        adapter.labels = c.labels;
        // The round before deleted its grid, so the cursor is placed anew, behind the three
        // letters of "vor".
        cur->MoveTo(Top(0), 3);
        // Without wptblCreateHeaderRow the template is the data row alone, which is why row 0 is
        // the one compared below.
        TParagraph* grid = Grid(QStringLiteral("Schueler"), {});
        ASSERT_TRUE(grid);
        ASSERT_EQ(grid->RowCount(), 1);
        EXPECT_EQ(RowTexts(grid->rows(0)), c.texts);
        EXPECT_EQ(Names(grid->rows(0)), c.names);
        EXPECT_EQ(SourceIndexes(grid->rows(0)), c.sources);
        // Takes the table out again so that the next case does not build beside an older grid.
        grid->DeleteParagraph();
    }
}

TEST_F(DynamicGridTest, AFieldListChoosesTheColumns) {
    // Names two of the three columns and in reverse order, so the test covers both the choice and
    // the order: klasse must be missing and geburt must come first.
    const QStringList fields = {"geburt", "name"};
    TParagraph* grid =
        Grid(QStringLiteral("Schueler"), {wptblCreateHeaderRow}, nullptr, nullptr, &fields);
    ASSERT_TRUE(grid);
    EXPECT_EQ(RowTexts(grid->rows(0)), QStringList({"Geburtstag", "Name"}));
    EXPECT_EQ(Names(grid->rows(1)), QStringList({"geburt", "name"}));

    // Without any adapter the list alone builds the template.
    cur->MoveTo(Top(0), 0);
    // Calls the editor directly, because Grid would put the fixture's adapter in place of the null
    // one.
    TParagraph* plain =
        edit->AddDynamicGrid(QStringLiteral("Liste"), nullptr, nullptr, 200, {}, &fields, 0,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(Names(plain->rows(0)), QStringList({"geburt", "name"}));
    // Still 1 from the first grid: the build from the list alone did not open the adapter.
    EXPECT_EQ(adapter.begun, 1);
}

TEST_F(DynamicGridTest, ASubGridGoesIntoItsParentsTemplateAsARowGroup) {
    TParagraph* parent = Grid(QStringLiteral("Schueler"));
    ASSERT_TRUE(parent);
    const QStringList top = TopTexts();
    // Drops the calls recorded while the parent was built.
    adapter.calls.clear();
    // A parent turns the new grid into a sub-grid. The call then returns the parent, not a new
    // table, and level 2 ends up as the group level of the row group.
    TParagraph* result = Grid(QStringLiteral("Noten"), {}, parent, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(result, parent);
    EXPECT_EQ(TopTexts(), top); // no second table in the text
    // The parent's template is a chain of siblings; the loop keeps the last row group found in it.
    TParagraph* group = nullptr;
    for (TParagraph* t = parent->TemplatePar(); t; t = t->NextPar())
        if (t->ParagraphType() == wpIsTableRowGroup) group = t;
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Name(), QStringLiteral("Noten"));
    EXPECT_EQ(group->AGetDef(WPAT_GROUPLEVEL, -1), 2);
    // The moved data row is the sibling right behind its group paragraph, not a child of it, and
    // both carry the set's name.
    TParagraph* moved = group->NextPar();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Name(), QStringLiteral("Noten"));
    EXPECT_EQ(Names(moved), QStringList({"fach", "note"}));

    // A third grid enters the group of the second first and leaves it last.
    adapter.calls.clear();
    // The parent's template already holds the Noten group, so the build enters Noten before its
    // own set and leaves both groups, two enters matched by two exits.
    Grid(QStringLiteral("Schueler"), {}, parent);
    EXPECT_EQ(adapter.calls, QStringList({"enter Noten ", "enter Schueler ", "exit", "exit"}));
    EXPECT_EQ(adapter.begun, adapter.ended);
}

TEST_F(DynamicGridTest, MisuseRaisesTheFixedTextsAndLeavesTheGroups) {
    TParagraph* notATable = Top(0);
    struct ErrorCase {
        const char* name;
        std::function<void(DynamicGridTest&)> call;
        const char* message;
        // Expected number of group API begins, and equally of ends. The first two cases are
        // refused before the adapter is opened, hence 0; missing columns only show once it is
        // open, hence 1.
        int begun;
    };
    const ErrorCase cases[] = {
        {"no adapter",
         [](DynamicGridTest& t) {
             // Goes past the Grid helper, which would replace the null adapter and so hide the
             // error.
             t.edit->AddDynamicGrid(QStringLiteral("x"), nullptr, nullptr, 0, {}, nullptr, 0,
                                    nullptr, nullptr, nullptr, nullptr, nullptr);
         },
         WPMsgDataSetAdapterRequired, 0},
        {"a parent that is no table",
         [notATable](DynamicGridTest& t) { t.Grid(QStringLiteral("Noten"), {}, notATable); },
         WPMsgSubgridNeedsTable, 0},
        {"no columns", [](DynamicGridTest& t) { t.Grid(QStringLiteral("Unbekannt")); },
         WPMsgNoColumnsInDataset, 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters add up over the adapter's life, so each case starts them at zero.
        adapter.begun = adapter.ended = 0;
        // The text is compared before and after: a refused call must not leave a half-built table
        // behind.
        const QString before = Dump();
        try {
            c.call(*this);
            // Records the failure without leaving the loop body, so the counters and the text are
            // still checked for this case.
            ADD_FAILURE() << "no exception";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(adapter.begun, c.begun);
        EXPECT_EQ(adapter.ended, c.begun);
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(DynamicGridTest, TheEditorsOwnAdapterStandsIn) {
    // With neither an adapter nor a field list in the call, the build raises unless the editor has
    // an adapter of its own; this line is what makes the same arguments work.
    edit->SetWPDataSetAdapter(&adapter);
    TParagraph* grid =
        edit->AddDynamicGrid(QStringLiteral("Noten"), nullptr, nullptr, 0, {}, nullptr, 0, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(grid);
    EXPECT_EQ(Names(grid->rows(0)), QStringList({"fach", "note"}));
    EXPECT_EQ(adapter.ended, 1);
}

// An adapter that raises in one chosen operation (or in all of them) and
// counts how often its group API was ended.
class FailingAdapter : public TemplateAdapter {
public:
    // Fills its own sets, because each case hands this adapter to the build instead of the
    // fixture's.
    explicit FailingAdapter(QString op) : failing(std::move(op)) {
        sets["Schueler"].fields = {"name", "klasse"};
        sets["Schueler"].titles = {"Name", "Klasse"};
    }
    // Throws a plain runtime_error, not an EWPException, so the test can tell that the adapter's
    // own exception reaches the caller.
    void Fail(const char* op) {
        if (failing == QLatin1String(op) || failing == QLatin1String("*"))
            throw std::runtime_error(op);
    }
    void* BeginGroupAPI() override {
        Fail("BeginGroupAPI");
        return MemoryAdapter::BeginGroupAPI();
    }
    void EndGroupAPI(void* api) override {
        // Counted before the possible throw, so an end that raises still counts as called.
        // ExitGroup does the same.
        ++endCalls;
        Fail("EndGroupAPI");
        MemoryAdapter::EndGroupAPI(api);
    }
    void* EnterGroup(void* api, const QString& name, const QString& key) override {
        Fail("EnterGroup");
        return MemoryAdapter::EnterGroup(api, name, key);
    }
    void ExitGroup(void* api, void* group) override {
        ++exitCalls;
        Fail("ExitGroup");
        MemoryAdapter::ExitGroup(api, group);
    }
    int32_t GetColumnCount(void* api) override {
        Fail("GetColumnCount");
        return TemplateAdapter::GetColumnCount(api);
    }
    QString GetColFieldname(void* api, int32_t i) override {
        Fail("GetColFieldname");
        return MemoryAdapter::GetColFieldname(api, i);
    }
    void TemplateUpdateCell(void* api, int32_t i, void* p, int32_t r,
                            TWPAdapterCellStates& s) override {
        Fail("TemplateUpdateCell");
        TemplateAdapter::TemplateUpdateCell(api, i, p, r, s);
    }
    int32_t GetColFieldindex(void* api, const QString& name) override {
        Fail("GetColFieldindex");
        return MemoryAdapter::GetColFieldindex(api, name);
    }
    void AfterTemplateGridCreation(void* api, const QString& n, TParagraph*& g) override {
        Fail("AfterTemplateGridCreation");
        TemplateAdapter::AfterTemplateGridCreation(api, n, g);
    }
    TWPDataSetAdapterOptions Options() override {
        Fail("Options");
        return MemoryAdapter::Options();
    }
    QString failing;
    int endCalls = 0, exitCalls = 0;
};

TEST_F(DynamicGridTest, AnAdapterThatRaisesEndsTheBuildWithItsGroupsLeft) {
    struct FailCase {
        const char* op;
        bool subGrid;
        int endCalls, exitCalls;
    };
    // The counts follow what had succeeded before the throw: an end is due once BeginGroupAPI
    // returned, an exit once EnterGroup returned. Options raises with the API begun but no group
    // entered, hence 1 and 0. A raising ExitGroup must still be followed by the end. With "*" the
    // very first call raises, so nothing is due.
    const FailCase cases[] = {
        {"BeginGroupAPI", false, 0, 0},
        {"EnterGroup", false, 1, 0},
        {"Options", false, 1, 0},
        {"GetColumnCount", false, 1, 1},
        {"GetColFieldname", false, 1, 1},
        {"TemplateUpdateCell", false, 1, 1},
        {"GetColFieldindex", false, 1, 1},
        {"AfterTemplateGridCreation", false, 1, 1},
        {"ExitGroup", false, 1, 1},
        {"EndGroupAPI", false, 1, 1},
        {"*", false, 0, 0},
        {"TemplateUpdateCell", true, 1, 1},
        {"AfterTemplateGridCreation", true, 1, 1},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.op).arg(c.subGrid).toStdString());
        TParagraph* parent = nullptr;
        if (c.subGrid) {
            // The parent comes from the fixture's adapter, which does not raise, so only the
            // sub-grid's build can fail.
            parent = Grid(QStringLiteral("Schueler"));
            ASSERT_TRUE(parent);
        }
        // A new adapter for each case, so its two counters start at 0.
        FailingAdapter failing(QString::fromLatin1(c.op));
        cur->MoveTo(Top(0), 0);
        EXPECT_THROW(Grid(QStringLiteral("Schueler"), {wptblCreateHeaderRow}, parent, &failing),
                     std::runtime_error);
        EXPECT_EQ(failing.endCalls, c.endCalls);
        EXPECT_EQ(failing.exitCalls, c.exitCalls);
        // Whatever was left behind is a whole tree the cursor can stand in.
        for (TParagraph* p = Body()->FirstPar(); p; p = p->Next()) {
            // A failed build may leave a table in the text, but not one without rows.
            if (p->ParagraphType() == wpIsTable) {
                EXPECT_GT(p->RowCount(), 0);
            }
        }
    }
}

} // namespace
} // namespace verbora
