// Data-bound tables over a small real adapter that holds its records in
// memory: activation into a template list; header, data and footer rows;
// nested groups with master-detail records; "{ERR}" for a missing field;
// the closing message row; filling one row later; the exception texts.
#include "engine/model/dataset_adapter.h"
#include "memory_adapter_fixture.h"
#include "paragraph_fixture.h"

#include <map>
#include <stdexcept>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Runs GridActivate and GridUpdate on small tables and compares the resulting rows as one text. A
// test designs a table with NewRow, activation copies the designed rows into a template list, and
// the update then rebuilds the rows from those templates and the adapter's records. Activation has
// to come first, because an update without templates throws. The block and the adapter belong to
// the fixture, so changes to templates or records carry over between updates within one test.
class GridTables : public ::testing::Test {
protected:
    GridTables() {
        MemorySet& s = adapter.sets["Schueler"];
        s.fields = {"name", "klasse"};
        s.titles = {"Name", "Klasse"};
        s.records = {{"Anna", "5a"}, {"Bernd", "5b"}, {"Cem", "6a"}};
        s.ids = {"1", "2", "3"};
        MemorySet& n = adapter.sets["Noten"];
        n.fields = {"fach", "note"};
        n.titles = {"Fach", "Note"};
        n.records = {{"Mathe", "2"}, {"Deutsch", "1"}, {"Mathe", "3"}};
        n.ids = {"n1", "n2", "n3"};
        // Master keys run parallel to the records: grades n1 and n2 belong to pupil 1, n3 to pupil
        // 3. Pupil 2, Bernd, has none, which covers a master without details.
        n.masters = {"1", "1", "3"};
    }
    // Appends a row with one cell per text. A cell's name is the field it is bound to; where the
    // names list is shorter than the cells, the remaining cells stay unnamed and keep plain text.
    TParagraph* NewRow(TParagraph* table, const QStringList& cells, const QStringList& names = {}) {
        TParagraph* row = table->AppendNewRow(true);
        for (int i = 0; i < cells.size(); ++i) {
            TParagraph* c = row->AppendNewCell(true);
            c->InsertQuickly(0, cells[i], 0);
            if (i < names.size()) c->SetName(names[i]);
        }
        return row;
    }
    // Header "Liste", data row with fields name, klasse and a missing one,
    // footer "Ende".
    TParagraph* Designed() {
        // The table becomes a sibling after the paragraph "vor", so block.FirstPar() remains a
        // plain paragraph that tests can use as a non-table.
        TParagraph* table = TParagraph::CreateTable(block.Append("vor"));
        NewRow(table, {"Liste"})->prop.insert(paprIsHeader);
        // The adapter has no field "fehlt", so this third cell shows "{ERR}" in the rows built
        // from it.
        NewRow(table, {"", "", ""}, {"name", "klasse", "fehlt"});
        NewRow(table, {"Ende"})->prop.insert(paprIsFooter);
        return table;
    }
    // Joins cell texts with commas and rows with bars. A row without cells gives an empty piece,
    // so two bars in a row mean a data row that is not filled yet.
    static QString Rows(TParagraph* table) {
        QStringList out;
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
            QStringList cells;
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
                cells << c->Text();
            out << cells.join(',');
        }
        return out.join('|');
    }
    TestBlock block;
    MemoryAdapter adapter;
};

// The document's events: the adapter on demand and the row reports.
class GridDocument : public RecordingDocument {
public:
    // Hands out whatever the test put in supply, which is null by default, and notes the name the
    // table asked for.
    void GridUpdateGetDataAdapter(const QString& name, TWPDataSetAbstractAdapter*& a, TParagraph*,
                                  TParagraph*, TParagraph*, TParagraph*,
                                  TWPGridUpdateModes) override {
        asked << name;
        a = supply;
    }
    // Keeps two separate logs: finished rows of the outer set go to reports, while for "Noten" the
    // state changes go to states together with their master key.
    void GridUpdateProcessRow(TWPGridUpdateProcessRowState state, TWPGridUpdateModes, TParagraph*,
                              const QString& ds, const QString& master,
                              TWPGridUpdateClientRows* client) override {
        if (state == wpstDataSingleRow && client && client->FCurrent && ds != "Noten")
            reports << ds + "/" + master + "/" + client->FCurrent->Name();
        if (ds != "Noten") return;
        const char* names[] = {"start", "data", "row", "final"};
        // The state is used directly as an index, so the order of names must match the values of
        // TWPGridUpdateProcessRowState.
        states << QStringLiteral("%1:%2").arg(names[state], master);
    }
    TWPDataSetAbstractAdapter* supply = nullptr;
    QStringList asked, reports, states;
};

// The third argument of GridActivate limits how many data rows become templates; header and footer
// are taken besides. With 1, the rows H, d1, d2, d3, F give H, d1, F; with 5, all three data rows
// fit and the list has five entries.
TEST_F(GridTables, ActivationBuildsTheTemplateList) {
    TParagraph* table = TParagraph::CreateTable(block.Append("vor"));
    NewRow(table, {"H"})->prop.insert(paprIsHeader);
    for (const char* t : {"d1", "d2", "d3"})
        NewRow(table, {t});
    NewRow(table, {"F"})->prop.insert(paprIsFooter);
    EXPECT_FALSE(block.FirstPar()->GridActivate("x", 300, 1));
    ASSERT_TRUE(table->GridActivate("Schueler=alle", 300, 1));
    EXPECT_TRUE(table->prop.contains(paprGridTable));
    EXPECT_EQ(table->Name(), "Schueler=alle");
    // The second argument is kept on the table as the default row height, in the same attribute
    // the later updates draw on.
    EXPECT_EQ(table->AGetDef(WPAT_ROWDefaultHeight, 0), 300);
    QStringList templates;
    for (TParagraph* t = table->TemplatePar(); t; t = t->NextPar())
        templates << t->ChildPar()->Text();
    EXPECT_EQ(templates.join(','), "H,d1,F");
    EXPECT_EQ(table->rows(0)->SourceTemplate(), table->TemplatePar());
    // Row 2 is d2, which the limit of 1 left out of the templates, so it has no source to point
    // to.
    EXPECT_EQ(table->rows(2)->SourceTemplate(), nullptr);
    // Activating again replaces the list.
    table->GridActivate("Schueler", 300, 5);
    int count = 0;
    for (TParagraph* t = table->TemplatePar(); t; t = t->NextPar())
        ++count;
    EXPECT_EQ(count, 5);
}

TEST_F(GridTables, HeaderDataAndFooterRowsWithFieldValues) {
    TParagraph* table = Designed();
    table->GridActivate("Schueler", 250, 10);
    table->GridUpdate({wpLoadDataCells}, &adapter);
    EXPECT_EQ(Rows(table), "Liste|Anna,5a,{ERR}|Bernd,5b,{ERR}|Cem,6a,{ERR}|Ende");
    TParagraph* second = table->rows(2);
    // Row 0 is the header, so index 2 is the second record, Bernd. Data rows are named after the
    // set and the record, and both the row and its cells point back to the templates they came
    // from.
    EXPECT_EQ(second->Name(), "Schueler=2");
    EXPECT_EQ(second->AGetDef(WPAT_ParID, 0), 3);
    EXPECT_EQ(second->AGetDef(WPAT_GROUPLEVEL, -1), 0);
    EXPECT_EQ(second->SourceTemplate(), table->TemplatePar()->NextPar());
    EXPECT_EQ(second->cols(0)->SourceTemplate(), table->TemplatePar()->NextPar()->ChildPar());
    // Loaded cells clear the row's need-data flag, while the new cells are still marked for
    // initialisation.
    EXPECT_FALSE(second->prop.contains(paprGridDataRowNeedData));
    EXPECT_TRUE(second->cols(0)->prop.contains(paprMustInit));
    EXPECT_TRUE(table->rows(0)->prop.contains(paprIsHeader));
    EXPECT_EQ(adapter.begun, 1);
    EXPECT_EQ(adapter.ended, 1);
    // The outer level is entered once with an empty master key, hence the blank before the
    // semicolon, and is left once.
    EXPECT_EQ(adapter.calls.join(';'), "enter Schueler ;exit");

    // Template text is kept in front of the value unless asked otherwise;
    // labels show the field title.
    TParagraph* tplRow = table->TemplatePar()->NextPar();
    // Editing the template changes nothing in the existing rows; the next update rebuilds them
    // from it.
    tplRow->cols(0)->SetText("Kind: ");
    tplRow->cols(1)->prop.insert(paprIsCellLabel);
    table->GridUpdate({wpLoadDataCells}, &adapter);
    EXPECT_EQ(Rows(table), "Liste|Kind: Anna,Klasse,{ERR}|Kind: Bernd,Klasse,{ERR}|"
                           "Kind: Cem,Klasse,{ERR}|Ende");
    table->GridUpdate({wpLoadDataCells, wpDontAppendToTemplateText}, &adapter);
    EXPECT_EQ(table->rows(1)->cols(0)->Text(), "Anna");
}

TEST_F(GridTables, RowsWithoutDataAreFilledLater) {
    TParagraph* table = Designed();
    table->GridActivate("Schueler", 250, 10);
    // Without wpLoadDataCells the update still creates one row per record, but leaves it without
    // cells. The minimum height of 250 from activation stands in for the missing content.
    table->GridUpdate({}, &adapter);
    ASSERT_EQ(table->RowCount(), 5);
    TParagraph* row = table->rows(2);
    EXPECT_EQ(row->ColCount(), 0);
    EXPECT_TRUE(row->prop.contains(paprGridDataRowNeedData));
    EXPECT_TRUE(row->prop.contains(paprGridDataRow));
    EXPECT_EQ(row->AGetDef(WPAT_BoxMinHeight, 0), 250);
    // The painter asks for the row when it becomes visible.
    adapter.calls.clear();
    // The false result does not mean that nothing happened: the checks below show the row filled.
    // It is filled in place, so the pointer stays valid and the row count does not change.
    EXPECT_FALSE(row->GridUpdate({wpLoadDataCells, wpTwoPassCompleteScan}, &adapter));
    EXPECT_EQ(Rows(table), "Liste||Bernd,5b,{ERR}||Ende"); // the others still wait
    EXPECT_EQ(row->ChildPar()->Text(), "Bernd");
    EXPECT_FALSE(row->prop.contains(paprGridDataRowNeedData));
    EXPECT_EQ(table->RowCount(), 5);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(GridTables, NestedGroupsPutDetailsUnderTheirMaster) {
    TParagraph* table = TParagraph::CreateTable(block.Append("vor"));
    NewRow(table, {""}, {"name"});
    TParagraph* group = table->AppendNewRow(true);
    // A group row opens a detail level: the rows after it are repeated for the records of the set
    // it names, below each record of the level above.
    group->SetParagraphType(wpIsTableRowGroup);
    group->SetName("Noten");
    group->ASet(WPAT_GROUPLEVEL, 1);
    NewRow(table, {"Noten"})->prop.insert(paprIsHeader);
    NewRow(table, {"", ""}, {"fach", "note"});
    table->GridActivate("Schueler", 200, 10);
    table->GridUpdate({wpLoadDataCells}, &adapter);
    // Anna has two grades and Cem one. Bernd has none but still gets the heading "Noten", since it
    // belongs to the level and not to a record.
    EXPECT_EQ(Rows(table), "Anna|Noten|Mathe,2|Deutsch,1|Bernd|Noten|Cem|Noten|Mathe,3");
    // Detail rows know their level; a nested header is no header row.
    EXPECT_EQ(table->rows(2)->AGetDef(WPAT_GROUPLEVEL, -1), 1);
    EXPECT_FALSE(table->rows(1)->prop.contains(paprIsHeader));
    EXPECT_TRUE(adapter.calls.contains("enter Noten 1"));
    EXPECT_TRUE(adapter.calls.contains("enter Noten 3"));
    // The log holds enter and exit lines in pairs, so the exits must make up exactly half of it.
    EXPECT_EQ(adapter.calls.count("exit"), adapter.calls.size() / 2);

    // A failing detail level: unhandled, the rows so far stay and the
    // update ends with the groups left and the handle closed.
    adapter.failingSet = "Noten";
    adapter.calls.clear();
    // Anna's row is built before her grades are opened, so it is the only one left when the
    // exception passes through. The begun and ended counts must match even on this path.
    EXPECT_THROW(table->GridUpdate({wpLoadDataCells}, &adapter), std::runtime_error);
    EXPECT_EQ(Rows(table), "Anna");
    EXPECT_EQ(adapter.begun, adapter.ended);
    // Handled: the update goes on without details.
    adapter.handles = true;
    table->GridUpdate({wpLoadDataCells}, &adapter);
    EXPECT_EQ(Rows(table), "Anna|Bernd|Cem");
    EXPECT_TRUE(adapter.handledMessages.contains("detail data unavailable"));
}

// Sequential groups: a group of the same level as the one before it
// follows that group's rows instead of nesting into each of its records;
// a group of an outer level is handed up and follows that level's rows.
TEST_F(GridTables, SequentialGroupsFollowEachOther) {
    MemorySet& b = adapter.sets["Bemerkungen"];
    b.fields = {"text"};
    b.records = {{"fleissig"}, {"ruhig"}, {"lebhaft"}};
    b.ids = {"b1", "b2", "b3"};
    // Remarks b1 and b3 belong to pupil 1 and b2 to pupil 2. None is keyed by a grade, which is
    // what tells nested from sequential reading apart below.
    b.masters = {"1", "2", "1"};
    MemorySet& k = adapter.sets["Klassen"];
    k.fields = {"klasse"};
    k.records = {{"5a"}, {"6a"}};
    k.ids = {"k1", "k2"};
    auto group = [&](TParagraph* table, const char* name, int level) {
        TParagraph* g = table->AppendNewRow(true);
        g->SetParagraphType(wpIsTableRowGroup);
        g->SetName(name);
        g->ASet(WPAT_GROUPLEVEL, level);
    };
    TParagraph* table = TParagraph::CreateTable(block.Append("vor"));
    NewRow(table, {""}, {"name"});
    group(table, "Noten", 1);
    NewRow(table, {"", ""}, {"fach", "note"});
    group(table, "Bemerkungen", 1);
    NewRow(table, {""}, {"text"});
    group(table, "Klassen", 0);
    NewRow(table, {"Klasse "}, {"klasse"});
    table->GridActivate("Schueler", 200, 20);

    // Without the option every group nests into the records before it.
    table->GridUpdate({wpLoadDataCells}, &adapter);
    // (Remarks keyed by a grade record find none.)
    EXPECT_EQ(Rows(table), "Anna|Mathe,2|Deutsch,1|Bernd|Cem|Mathe,3");

    adapter.calls.clear();
    // Equal levels now share a master: Anna's remarks follow her grades instead of being looked up
    // under each grade. "Klassen" has level 0, so it waits until the last pupil is finished.
    table->GridUpdate({wpLoadDataCells, wpAllowSequentialGroups}, &adapter);
    EXPECT_EQ(Rows(table), "Anna|Mathe,2|Deutsch,1|fleissig|lebhaft|Bernd|ruhig|Cem|Mathe,3|"
                           "Klasse 5a|Klasse 6a");
    // Remarks are read for each pupil's key; the classes once, at the top.
    EXPECT_EQ(adapter.calls.count("enter Bemerkungen 1"), 1);
    EXPECT_EQ(adapter.calls.count("enter Klassen "), 1);
    EXPECT_EQ(adapter.calls.count("exit"), adapter.calls.size() / 2);
    TParagraph* remark = table->rows(3);
    EXPECT_EQ(remark->AGetDef(WPAT_GROUPLEVEL, -1), 1);
    // Nine rows for the pupils and their details come first, so index 9 is "Klasse 5a", back at
    // level 0.
    EXPECT_EQ(table->rows(9)->AGetDef(WPAT_GROUPLEVEL, -1), 0);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

// Details arrive in one scan in mixed master order 1, 3, 1, 9 and are sorted in under the pupils.
// "Kunst" belongs to no pupil and is dropped. Bernd gets neither heading nor footer here, unlike
// in a nested update, because a group is only started by its first detail record.
TEST_F(GridTables, TwoPassUpdatePlacesDetailsUnderTheirMasters) {
    GridDocument doc;
    block.document = &doc;
    MemorySet& n = adapter.sets["Noten"];
    n.records = {{"Mathe", "2"}, {"Sport", "1"}, {"Deutsch", "1"}, {"Kunst", "2"}};
    n.ids = {"n1", "n2", "n3", "n4"};
    n.masters = {"1", "3", "1", "9"}; // the last master is unknown
    TParagraph* table = TParagraph::CreateTable(block.Append("vor"));
    NewRow(table, {""}, {"name"});
    TParagraph* group = table->AppendNewRow(true);
    group->SetParagraphType(wpIsTableRowGroup);
    group->SetName("Noten");
    group->ASet(WPAT_GROUPLEVEL, 1);
    NewRow(table, {"Noten"})->prop.insert(paprIsHeader);
    NewRow(table, {"", ""}, {"fach", "note"});
    NewRow(table, {"Schnitt"})->prop.insert(paprIsFooter);
    table->GridActivate("Schueler", 200, 10);
    table->GridUpdate({wpLoadDataCells, wpTwoPassCompleteScan}, &adapter);
    EXPECT_EQ(Rows(table), "Anna|Noten|Mathe,2|Deutsch,1|Schnitt|Bernd|Cem|Noten|Sport,1|Schnitt");
    // A master's start comes with its first record, so Deutsch adds only data and row to master 1.
    // The finals follow after the scan, since a later record could still belong to an earlier
    // master.
    EXPECT_EQ(doc.states.join(' '),
              "start:1 data:1 row:1 start:3 data:3 row:3 data:1 row:1 final:1 final:3");
    EXPECT_EQ(adapter.begun, adapter.ended);
    // The document is a local and goes before the fixture's block, so the block must not keep the
    // pointer while it frees its tree.
    block.document = nullptr;
}

// When records are read by stepping from first to next, the adapter's end message becomes a row of
// its own, after the last record and before the footer.
TEST_F(GridTables, SequentialNavigationEndsWithTheMessageRow) {
    TParagraph* table = Designed();
    table->GridActivate("Schueler", 200, 10);
    adapter.SetNaviMode(wpadFirstNext);
    adapter.endMessage = "Zu viele Daten";
    table->GridUpdate({wpLoadDataCells}, &adapter);
    EXPECT_EQ(Rows(table), "Liste|Anna,5a,{ERR}|Bernd,5b,{ERR}|Cem,6a,{ERR}|Zu viele Daten|Ende");
    TParagraph* message = table->rows(4)->ChildPar();
    EXPECT_EQ(message->AGetDef(WPAT_ShadingValue, 0), 10);
    int32_t bg = -1;
    ASSERT_TRUE(message->AGet(WPAT_BGColor, bg));
    // Both sides are resolved to colours before comparing, so the test does not depend on the
    // index the colour table assigned.
    EXPECT_EQ(block.RTFProps()->GetColor(bg),
              block.RTFProps()->GetColor(block.RTFProps()->AddColor(255, 0, 0)));
}

TEST_F(GridTables, NoRecordsAndHeadersAsData) {
    TParagraph* table = Designed();
    table->GridActivate("Leer", 200, 10);
    // Activation takes only a name and no adapter, so the set can be created afterwards. It has a
    // field but no records, so the data template yields no rows.
    adapter.sets["Leer"].fields = {"name"};
    table->GridUpdate({wpLoadDataCells}, &adapter);
    EXPECT_EQ(Rows(table), "Liste|Ende");

    // Only header templates: each record gets one, plus the first one.
    TParagraph* t2 = TParagraph::CreateTable(block.Append("x"));
    NewRow(t2, {""}, {"name"})->prop.insert(paprIsHeader);
    t2->GridActivate("Schueler", 200, 10);
    t2->GridUpdate({wpLoadDataCells}, &adapter);
    // The leading bar is the header row itself, built without a record and therefore empty; the
    // three filled ones follow.
    EXPECT_EQ(Rows(t2), "|Anna|Bernd|Cem");
}

// The cases run in order and build on each other. The update checks for a dynamic table, then for
// an adapter, then for templates, and each case gets one check further than the one before. After
// every exception the rows must be as they were.
TEST_F(GridTables, ExceptionTextsLeaveTheTableAlone) {
    TParagraph* table = Designed();
    const QString before = Rows(table);
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    TParagraph* plainRow = table->rows(1);
    const Case cases[] = {
        {[&] { table->GridUpdate({}, &adapter); }, WPMsgNotDynamicTable},
        {[&] {
             // Setting the flag by hand skips GridActivate, so the table counts as dynamic but has
             // no template list. The next case relies on this to reach WPMsgNoTemplate.
             table->prop.insert(paprGridTable);
             table->GridUpdate({}, nullptr);
         },
         WPMsgNeedDataAdapter},
        {[&] { table->GridUpdate({}, &adapter); }, WPMsgNoTemplate},
        {[&] {
             // A row needs a source template before the missing adapter matters; without one its
             // update simply returns false, as checked after the loop.
             plainRow->SetSourceTemplate(table->rows(0));
             plainRow->GridUpdate({}, nullptr);
         },
         WPMsgAdapterRequired},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
        EXPECT_EQ(Rows(table), before) << c.text;
    }
    plainRow->SetSourceTemplate(nullptr);
    // Nothing on a plain paragraph or a row without template.
    EXPECT_FALSE(block.FirstPar()->GridUpdate({}, &adapter));
    EXPECT_FALSE(plainRow->GridUpdate({}, &adapter));
    EXPECT_EQ(Rows(table), before);
}

TEST_F(GridTables, DocumentSuppliesTheAdapterAndHearsEachRow) {
    GridDocument doc;
    doc.supply = &adapter;
    block.document = &doc;
    TParagraph* table = Designed();
    table->GridActivate("Schueler=alle", 200, 10);
    // With no adapter passed in, the table asks the document, using only the part of its name
    // before the equals sign: "Schueler=alle" asks for "Schueler".
    table->GridUpdate({wpLoadDataCells});
    EXPECT_EQ(doc.asked, QStringList{"Schueler"});
    // Three reports for five rows: header and footer are not announced as data rows.
    EXPECT_EQ(doc.reports.join(';'),
              "Schueler/1/Schueler=1;Schueler/2/Schueler=2;Schueler/3/Schueler=3");
    EXPECT_EQ(table->RowCount(), 5);
    block.document = nullptr;
}

} // namespace
