// Editing report templates at the cursor: bands and groups, groups built
// from field lists, letters and tables turned into templates, deleting and
// finding groups. Every change is undone as one step back to the same tree.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/merge/super_merge.h"
#include "platform/wp_exception.h"

#include "../document/doc_fixture.h"
#include "report_fixture.h"

namespace verbora {
namespace {

using kesto::platform::EWPException;
using testing::DumpBlock;
using testing::DumpEntries;
using testing::DumpLevel;
using testing::DumpTree;
using testing::ReportRunTest;

// Drives the template editing calls of the merge object against a small source document and checks
// the resulting tree. A test builds paragraphs with the fixture's helpers, puts the cursor
// somewhere with At, keeps a full dump of the block, makes one edit and compares the short tree
// with an expected string. ExpectUndo then takes back one step and wants the full dump again.
// Source, cursor and undo list are shared by the steps of a test, so each step starts from the
// tree the last one left. Undo puts copies back, so paragraph pointers have to be fetched again
// after it.
class TemplateEditTest : public ReportRunTest {
protected:
    // The tree as document_dump.h shows it: bands and groups by their kind
    // ("header:", "data:", "footer:", "group:"), text paragraphs by their
    // text, one space of indent per level.
    static QString Tree(TParagraph* first) { return DumpTree(first); }
    // Entries are joined with '|' and their leading spaces give the depth: "a|group:| x|z" is a, a
    // group holding x, then z. An empty text leaves nothing between two bars.
    QString Body() { return Tree(src->Body()->_FFirstPar()); }
    // The same one entry a paragraph, where an empty text must still show
    // that one paragraph is there.
    QStringList BodyEntries() { return DumpEntries(src->Body()->_FFirstPar()); }
    // A null paragraph fails the test here, but the assertion returns only from this helper, so
    // the lines after the call still run.
    void At(TParagraph* p) {
        ASSERT_TRUE(p);
        // The cursor works on one block at a time. It must be switched to the block owning the
        // paragraph before the move, which is what lets tests stand in a header as well as in the
        // body.
        if (p->BlockLink() != src->Cursor()->RTFData())
            src->Cursor()->SetRTFData(dynamic_cast<TWPRTFDataBlock*>(p->BlockLink()));
        src->Cursor()->MoveTo(p, 0, false);
    }
    // Undo brings the tree back as it was before the change.
    void ExpectUndo(const QString& before) {
        // An edit has to release its undo lock before it returns; this is checked before the undo
        // so that a lock left on shows up as its own failure.
        EXPECT_FALSE(src->UndoLocked());
        ASSERT_TRUE(src->CanUndo());
        src->Undo();
        // Compares the body only, so the text passed in must be a full dump of the body, taken
        // before the edit. Changes in other blocks need Blocks().
        EXPECT_EQ(DumpBlock(src->Body(), DumpLevel::Full).toStdString(), before.toStdString());
    }
    // Row and column count from 0, and neither is checked against the size of the table.
    TParagraph* Cell(TParagraph* table, int r, int c) { return table->Children(r)->Children(c); }
    // Every block of the source in order: kind, range, name, section and
    // its whole tree.
    QStringList Blocks() {
        // The position in the list counts too: a block that undo puts back at another index makes
        // two lists differ even when its content is the same.
        QStringList out;
        for (int i = 0; i < src->Count(); ++i) {
            TWPRTFDataBlock* b = src->Items(i);
            // The tree goes in last because chained arg calls search the text built so far, and a
            // percent sign with a digit in the tree would otherwise be taken for a place marker.
            out << QStringLiteral("%1/%2/%3/%4: %5")
                       .arg(int(b->Kind()))
                       .arg(int(b->Range()))
                       .arg(b->Name())
                       .arg(b->UsedForSectionID())
                       .arg(DumpBlock(b, DumpLevel::Full));
        }
        return out;
    }
};

// Runs one table of cases over a tree with a text, a table, a group and a last text, so that each
// row shows how cursor place, style, plus and inside decide where the band lands.
TEST_F(TemplateEditTest, AddBandWhereTheCursorIs) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    Table(nullptr, {QStringLiteral("1|2"), QStringLiteral("3|4"), QStringLiteral("5|6")});
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    Add(g, wpIsSTDPar, QStringLiteral("x"));
    Add(nullptr, wpIsSTDPar, QStringLiteral("z"));
    // The order must match the places array in the loop, which these values index.
    enum Place { A, Row2, Row1, Tab, Grp, X };
    // plus asks for an empty paragraph after the band, or inside it when the band is a group.
    // inside matters for groups: on a group, tsTRUE makes the band its first child and tsFALSE
    // puts it after the group; from x inside the group, tsFALSE leaves the group while tsIgnore
    // stays in it. A cursor in the second table row splits the table before that row, one in the
    // first row puts the band before the whole table.
    struct Case {
        const char* name;
        Place at;
        TWPMrgStyle style;
        bool plus;
        TThreeState inside;
        const char* tree;
    } cases[] = {
        {"second row", Row2, wpmData, false, tsIgnore,
         "a|table:| tr:|  1|  2|data:|table:| tr:|  3|  4| tr:|  5|  6|group:| x|z"},
        {"first row", Row1, wpmHeader, false, tsIgnore,
         "a|header:|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x|z"},
        {"table", Tab, wpmFooter, false, tsIgnore,
         "a|footer:|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x|z"},
        {"after", A, wpmData, true, tsIgnore,
         "a|data:||table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x|z"},
        {"group first child", Grp, wpmHeader, false, tsTRUE,
         "a|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| header:| x|z"},
        {"after the group", Grp, wpmData, false, tsFALSE,
         "a|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x|data:|z"},
        {"out of the group", X, wpmFooter, false, tsFALSE,
         "a|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x|footer:|z"},
        {"inside the group", X, wpmFooter, false, tsIgnore,
         "a|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x| footer:|z"},
        {"new group", X, wpmGroup, true, tsIgnore,
         "a|table:| tr:|  1|  2| tr:|  3|  4| tr:|  5|  6|group:| x| group:|  |z"},
    };
    for (const Case& c : cases) {
        // Undo puts copies back: the places are found anew each time.
        TParagraph* a = src->Body()->FirstPar();
        TParagraph* t = a->NextPar();
        TParagraph* group = t->NextPar();
        // Row2 is the cell "3" and Row1 the cell "2", so the first-row case also shows that the
        // column does not matter there.
        TParagraph* places[] = {a, Cell(t, 1, 0), Cell(t, 0, 1), t, group, group->ChildPar()};
        At(places[c.at]);
        const QString before = DumpBlock(src->Body(), DumpLevel::Full);
        TParagraph* made = merge->AddBand(c.style, c.plus, c.inside);
        EXPECT_EQ(Body(), QString::fromLatin1(c.tree)) << c.name;
        EXPECT_EQ(src->Cursor()->active_paragraph, made) << c.name;
        // With plus the call returns the new empty paragraph, not the band, and the cursor stands
        // in what was returned. For the new group case that is the group's empty child.
        EXPECT_EQ(made->ParagraphType() == wpIsSTDPar, c.plus) << c.name;
        ExpectUndo(before);
    }
}

TEST_F(TemplateEditTest, AddBandAtAPageBreak) {
    TParagraph* a = Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    TParagraph* empty = Add(nullptr, wpIsSTDPar);
    empty->prop.insert(paprNewPage);
    TParagraph* full = Add(nullptr, wpIsSTDPar, QStringLiteral("Seite"));
    full->prop.insert(paprNewPage);
    full->prop.insert(paprNewSection);
    full->SectionID = 7;
    (void)a;
    // The empty paragraph becomes the band and keeps its page break.
    At(empty);
    QString before = DumpBlock(src->Body(), DumpLevel::Full);
    TParagraph* band = merge->AddBand(wpmData, false, tsIgnore);
    // The same paragraph object is turned into the band, which is why its properties survive
    // without being copied.
    EXPECT_EQ(band, empty);
    EXPECT_EQ(Body(), QStringLiteral("a|data:|Seite"));
    EXPECT_TRUE(band->prop.contains(paprNewPage));
    ExpectUndo(before);
    // A paragraph with text gives its page break and section start to the
    // band before it.
    full = src->Body()->LastPar();
    // The undo above replaced the paragraphs, so the last one is fetched again before the cursor
    // goes there.
    At(full);
    before = DumpBlock(src->Body(), DumpLevel::Full);
    band = merge->AddBand(wpmHeader, false, tsIgnore);
    // The empty entry after "a" is the empty paragraph that undo restored; it is left alone now
    // because the cursor is in the paragraph behind it.
    EXPECT_EQ(Body(), QStringLiteral("a||header:|Seite"));
    EXPECT_TRUE(band->prop.contains(paprNewPage));
    EXPECT_TRUE(band->prop.contains(paprNewSection));
    EXPECT_EQ(band->SectionID, 7);
    full = band->NextPar();
    // The break and the section start must move, not be copied: if both paragraphs kept them, the
    // band and its text would land on different pages.
    EXPECT_FALSE(full->prop.contains(paprNewPage));
    EXPECT_FALSE(full->prop.contains(paprNewSection));
    ExpectUndo(before);
}

TEST_F(TemplateEditTest, AddGroupInEachModeAndItsTest) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("x"));
    // The cursor is on x, the last child of the group. Position puts the new group after x,
    // outside wraps the old group, inside start and inside end make it the first or last child.
    // Position and inside end give the same tree here only because x is already last.
    struct Case {
        TWPMrgGroupCreate mode;
        const char* tree;
    } cases[] = {
        {wpatPosition, "a|group:| data:| x| group:"},
        {wpatOutside, "a|group:| group:|  data:|  x"},
        {wpatInsideStart, "a|group:| group:| data:| x"},
        {wpatInsideEnd, "a|group:| data:| x| group:"},
    };
    for (const Case& c : cases) {
        // Found again in each round, since the undo at the end of the round before has replaced
        // the group and its children.
        At(src->Body()->FirstPar()->NextPar()->LastChild());
        const QString before = DumpBlock(src->Body(), DumpLevel::Full);
        TParagraph* made = merge->AddGroup(c.mode, true);
        ASSERT_TRUE(made) << c.mode;
        EXPECT_EQ(made->ParagraphType(), wpIsReportGroup);
        EXPECT_EQ(Body(), QString::fromLatin1(c.tree)) << c.mode;
        EXPECT_EQ(src->Cursor()->active_paragraph, made);
        ExpectUndo(before);
    }
    // No group at the position of a group, none around a plain paragraph.
    At(src->Body()->FirstPar()->NextPar());
    // A refused call returns null and leaves the tree as it was, which the Body() check after both
    // refusals confirms.
    EXPECT_EQ(merge->AddGroup(wpatPosition, false), nullptr);
    At(src->Body()->FirstPar());
    EXPECT_EQ(merge->AddGroup(wpatOutside, false), nullptr);
    EXPECT_EQ(Body(), QStringLiteral("a|group:| data:| x"));

    struct Test {
        int at; // 0 'a', 1 the group, 2 'x' inside it
        bool position, around;
    } tests[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    // AddGroupTest has to agree with what AddGroup accepts: position works on 'a' and on 'x' but
    // not on the group itself, while the other three modes need the cursor on a group or inside
    // one. Only 'x' passes all four.
    for (const Test& t : tests) {
        TParagraph* group = src->Body()->FirstPar()->NextPar();
        At(t.at == 0 ? src->Body()->FirstPar() : t.at == 1 ? group : group->LastChild());
        EXPECT_EQ(merge->AddGroupTest(wpatPosition), t.position) << t.at;
        for (TWPMrgGroupCreate m : {wpatOutside, wpatInsideStart, wpatInsideEnd})
            EXPECT_EQ(merge->AddGroupTest(m), t.around) << t.at << " " << m;
    }
    // A paragraph after the group at the cursor.
    At(src->Body()->FirstPar());
    // Outside a group there is no end to insert after, so the call gives null and changes nothing.
    EXPECT_EQ(merge->InsertParAtrEndOfGroup(), nullptr);
    At(src->Body()->FirstPar()->NextPar());
    TParagraph* after = merge->InsertParAtrEndOfGroup();
    EXPECT_EQ(Body(), QStringLiteral("a|group:| data:| x|"));
    EXPECT_EQ(src->Cursor()->active_paragraph, after);
    // Without a source these two calls answer false and null, while AddBand and AddReportGroup
    // throw.
    TWPSuperMerge lone;
    EXPECT_FALSE(lone.AddGroupTest(wpatPosition));
    EXPECT_EQ(lone.AddGroup(wpatPosition, true), nullptr);
}

TEST_F(TemplateEditTest, ANewGroupTakesTheSelectedParagraphs) {
    TParagraph* a = Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    TParagraph* b = Add(nullptr, wpIsSTDPar, QStringLiteral("b"));
    TParagraph* c = Add(nullptr, wpIsSTDPar, QStringLiteral("c"));
    Add(nullptr, wpIsSTDPar, QStringLiteral("d"));
    (void)a;
    At(b);
    const QString before = DumpBlock(src->Body(), DumpLevel::Full);
    // The selection runs from before the "b" to after the "c", so both one-letter paragraphs are
    // covered in full and "a" and "d" stay outside.
    src->Cursor()->SelectFromHere(b, 0);
    src->Cursor()->SelectToHere(c, 1);
    ASSERT_TRUE(src->Cursor()->IsSelected());
    // With a selection the new group is not empty: the selected paragraphs move down one level and
    // become its children, in their old order.
    TParagraph* g = merge->AddBand(wpmGroup, false, tsIgnore);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ParagraphType(), wpIsReportGroup);
    EXPECT_EQ(Tree(g->ChildPar()), QStringLiteral("b|c"));
    EXPECT_EQ(Body(), QStringLiteral("a|group:| b| c|d"));
    ExpectUndo(before);
}

TEST_F(TemplateEditTest, AddReportGroupBuildsTheTables) {
    TParagraph* a = Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    At(a);
    const QString before = DumpBlock(src->Body(), DumpLevel::Full);
    QStringList calls;
    // Asks for all three parts in full, each to become a band followed by a sibling table.
    TWPAddReportGroupMode mode{wpCreateBorders, wpCreateDataRow, wpCreateHeaderRow,
                               wpCreateFooterRow, wpCreateBottomBorder};
    // In "Name=Nachname" the part before the sign names the field and the part after it is the
    // text shown. The last argument is the number of rows per table: five fields in two rows give
    // three columns, and the sixth cell stays empty.
    TParagraph* g = merge->AddReportGroup(
        QStringLiteral("Schueler"), mode,
        QStringList{QStringLiteral("Name=Nachname"), QStringLiteral("Vorname"),
                    QStringLiteral("Ort"), QStringLiteral("PLZ=Postleitzahl"),
                    QStringLiteral("Tel")},
        [&](int32_t row, int32_t col, TParagraph*) {
            calls << QStringLiteral("%1/%2").arg(row).arg(col);
        },
        2);
    ASSERT_TRUE(g);
    EXPECT_EQ(GetParagraphBand(g)->FAlias, QStringLiteral("Schueler"));
    EXPECT_EQ(
        Body(),
        QStringLiteral(
            "a|group:| header:| table:|  tr:|   td:Nachname|   td:Vorname|   td:Ort|  tr:|   "
            "td:Postleitzahl|   td:Tel|   td:| data:| table:|  tr:|   td:Nachname|   td:Vorname|   "
            "td:Ort|  tr:|   td:Postleitzahl|   td:Tel|   td:| footer:| table:|  tr:|   "
            "td:Nachname|   td:Vorname|   td:Ort|  tr:|   td:Postleitzahl|   td:Tel|   td:|"));
    // Rows and columns count from 1 in the callback. Data rows are positive, header rows get -1
    // and -3, footer rows -2 and -4, so the sign and the parity tell the parts apart. The empty
    // sixth cell is reported as well, and the order is header, data, footer.
    EXPECT_EQ(calls.join(QLatin1Char(' ')),
              QStringLiteral("-1/1 -1/2 -1/3 -3/1 -3/2 -3/3 1/1 1/2 1/3 2/1 2/2 2/3 "
                             "-2/1 -2/2 -2/3 -4/1 -4/2 -4/3"));
    // Bands and tables alternate as children of the group: bands at 0, 2 and 4, their tables at 1,
    // 3 and 5.
    TParagraph* header = g->Children(1);
    TParagraph* data = g->Children(3);
    TParagraph* footer = g->Children(5);
    // The header band carries a condition of two bits, the data band none.
    EXPECT_EQ(GetParagraphBand(g->Children(0))->FCond,
              MergeBit(wpmOutsideData) | MergeBit(wpmBetweenData));
    EXPECT_EQ(GetParagraphBand(g->Children(2))->FCond, 0);
    // The data cells hold merge fields named by the name part.
    TParagraph* plz = Cell(data, 1, 0);
    ASSERT_TRUE(plz->GetObjectRef(0));
    EXPECT_EQ(plz->GetObjectRef(0)->ObjType(), wpobjMergeField);
    EXPECT_EQ(plz->GetObjectRef(0)->Name(), QStringLiteral("PLZ"));
    EXPECT_EQ(plz->GetObjectRef(0)->EmbeddedText(), QStringLiteral("Postleitzahl"));
    EXPECT_EQ(Cell(data, 1, 2)->CharCount, 0);
    // The flags add up: 3 in each cell, 4 more in the last column, 8 more in the last row of the
    // data and footer tables. The last data cell thus has 3 + 4 + 8 = 15, while the header's
    // second row stays at 3 because its table gets no bottom addition.
    struct Border {
        TParagraph* table;
        int r, c, flags;
    } borders[] = {
        {header, 0, 0, 3},  {header, 1, 1, 3},  {header, 0, 2, 7}, {data, 0, 0, 3},
        {data, 1, 0, 11},   {data, 1, 2, 15},   {footer, 0, 0, 3}, {footer, 0, 2, 7},
        {footer, 1, 0, 11}, {footer, 1, 2, 15},
    };
    for (const Border& b : borders) {
        EXPECT_EQ(Cell(b.table, b.r, b.c)->AGetDef(WPAT_BorderFlags, 0), b.flags) << b.r << b.c;
        EXPECT_EQ(Cell(b.table, b.r, b.c)->AGetDef(WPAT_BorderWidth, 0), 10);
    }
    EXPECT_EQ(src->Cursor()->active_paragraph, g);
    ExpectUndo(before);

    // Small rows, the field lists of the engine, no borders.
    merge->Fields().AddFields(QStringLiteral("Klasse"), QString(),
                              {QStringLiteral("Name"), QString()});
    // A second list under another name must not leak into the group built from "Klasse". The
    // nameless second entry of "Klasse" gets no cell, so one column is left.
    merge->Fields().AddFields(QStringLiteral("Andere"), QString(), {QStringLiteral("X")});
    At(src->Body()->FirstPar());
    g = merge->AddReportGroup(QStringLiteral("Klasse"),
                              {wpCreateSmallHeaderRow, wpCreateDataRow, wpCreateSmallFooterRow},
                              QString(), nullptr, 1);
    // The small header and footer rows are tables with a single empty cell. The data field takes
    // the list's name as prefix, "Klasse.Name", both as text and as field name.
    EXPECT_EQ(Body(), QStringLiteral("a|group:| header:| table:|  tr:|   td:| data:| table:|  tr:| "
                                     "  td:Klasse.Name| footer:| table:|  tr:|   td:|"));
    EXPECT_EQ(Cell(g->Children(3), 0, 0)->GetObjectRef(0)->Name(), QStringLiteral("Klasse.Name"));
    EXPECT_EQ(Cell(g->Children(3), 0, 0)->AGetDef(WPAT_BorderFlags, 0), 0);
    src->Undo();

    // No fields and no rows: each part an empty paragraph; inside a group
    // the new group is its last child.
    At(src->Body()->FirstPar());
    // AddGroup leaves the cursor on the new group, and that is what makes the next call build
    // inside it.
    TParagraph* outer = merge->AddGroup(wpatPosition, false);
    g = merge->AddReportGroup(QStringLiteral("Leer"), {wpCreateHeaderRow, wpCreateDataRow},
                              QStringList{}, nullptr, 0);
    EXPECT_EQ(g->ParentPar(), outer);
    EXPECT_EQ(Body(), QStringLiteral("a|group:| group:|  header:|  |  data:|  "));
    EXPECT_FALSE(src->UndoLocked());

    TWPSuperMerge lone;
    try {
        lone.AddReportGroup(QStringLiteral("x"), {wpCreateDataRow}, QString(), nullptr, 1);
        // Reached only when nothing was thrown; it records the failure and leaves the test without
        // going through the catch block.
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("WPSuperMerge requires call to SetSourceDest()!"));
    }
}

TEST_F(TemplateEditTest, ConvertTableIntoGroup) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    TParagraph* t = Table(nullptr, {QStringLiteral("1|2")});
    // A width on the table itself, to show below that it does not stay on the paragraph once that
    // has become a group.
    t->ASet(WPAT_BoxWidth, 5000);
    At(Cell(t, 0, 1));
    QString before = DumpBlock(src->Body(), DumpLevel::Full);
    TParagraph* g = merge->ConvertTableIntoGroup(t);
    // The table paragraph itself turns into the group, so a caller's pointer stays valid but now
    // means something else; the rows live on in new tables below the bands.
    EXPECT_EQ(g, t);
    // With a single row that row serves all three parts, so its cells appear three times.
    EXPECT_EQ(Body(), QStringLiteral("a|group:| header:| table:|  tr:|   1|   2| data:| table:|  "
                                     "tr:|   1|   2| footer:| table:|  tr:|   1|   2"));
    EXPECT_EQ(g->AGetDef(WPAT_BoxWidth, 0), 0);
    EXPECT_EQ(GetParagraphBand(g->Children(0))->FCond,
              MergeBit(wpmOutsideData) | MergeBit(wpmBetweenData));
    EXPECT_EQ(GetParagraphBand(g->Children(2))->FCond, 0);
    ExpectUndo(before);

    // Three rows: first, second and last; merged cells are copied as they are.
    t = src->Body()->LastPar();
    t->ChildPar()->NextPar(); // keeps the one row
    TParagraph* r2 = t->AppendNewRow(true);
    r2->AppendNewCell(true)->SetText(QStringLiteral("3"));
    TParagraph* merged = r2->AppendNewCell(true);
    merged->prop.insert(paprColMerge);
    TParagraph* r3 = t->AppendNewRow(true);
    r3->AppendNewCell(true)->SetText(QStringLiteral("5"));
    r3->AppendNewCell(true)->SetText(QStringLiteral("6"));
    before = DumpBlock(src->Body(), DumpLevel::Full);
    merge->ConvertTableIntoGroup(t);
    // Row one goes to the header, row two to the data part and the last row to the footer. The
    // appended cells print with "td:" because they have another paragraph type than those of the
    // first row, and each keeps its type.
    EXPECT_EQ(Body(), QStringLiteral("a|group:| header:| table:|  tr:|   1|   2| data:| table:|  "
                                     "tr:|   td:3|   td:| footer:| table:|  tr:|   td:5|   td:6"));
    EXPECT_TRUE(Cell(src->Body()->LastPar()->Children(3), 0, 1)->prop.contains(paprColMerge));
    ExpectUndo(before);

    // The cast gives the null the same type as the other entry, without which the list's element
    // type could not be deduced.
    for (TParagraph* wrong : {src->Body()->FirstPar(), static_cast<TParagraph*>(nullptr)}) {
        try {
            merge->ConvertTableIntoGroup(wrong);
            FAIL();
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral(
                          "The argument for ConvertTableIntoGroup must be a wpIsTable paragraph!"));
        }
        // The argument has to be refused without leaving undo locked, or the edits after it would
        // run under that lock.
        EXPECT_FALSE(src->UndoLocked());
    }
}

TEST_F(TemplateEditTest, ConvertLetterIntoTemplate) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("Brief"));
    Add(nullptr, wpIsSTDPar, QStringLiteral("Gruss"));
    src->Get(wpIsHeader, wpraOnFirstPage, QString())->FirstPar()->SetText(QStringLiteral("Kopf"));
    src->Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("Immer"));
    src->Get(wpIsFooter, wpraNotOnFirstPage, QString())
        ->FirstPar()
        ->SetText(QStringLiteral("Fuss"));
    // A named header is not tied to a page range in the way the others are; it must come through
    // the conversion untouched.
    src->Get(wpIsHeader, wpraNamed, QStringLiteral("Name"))
        ->FirstPar()
        ->SetText(QStringLiteral("bleibt"));
    At(src->Body()->FirstPar());
    // Set before the conversion because the redo of that step is checked further down.
    src->_ActivateRedo = true;
    const QString before = DumpBlock(src->Body(), DumpLevel::Full);
    // The body dump does not show headers and footers, so the list of all blocks is kept beside
    // it.
    const QStringList blocksBefore = Blocks();
    TParagraph* g = merge->ConvertLetterIntoTemplate();
    ASSERT_TRUE(g);
    // The header for all pages comes before the one for the first page, although it was made
    // later. The letter's own paragraphs go into a group between headers and footer.
    EXPECT_EQ(Body(),
              QStringLiteral("header:|Immer|header:|Kopf|group:| Brief| Gruss|footer:|Fuss"));
    TParagraph* first = src->Body()->FirstPar();
    EXPECT_EQ(GetParagraphBand(first)->FShowOnPage, wpmShowAll);
    // Two steps from the first band skip its text "Immer" and reach the second header band, which
    // came from the first-page header.
    EXPECT_EQ(GetParagraphBand(first->NextPar()->NextPar())->FShowOnPage, wpmHide);
    // The last paragraph is the text "Fuss", so the one before it is the footer band; it keeps the
    // rule that it is not shown on the first page.
    EXPECT_EQ(GetParagraphBand(src->Body()->LastPar()->PrevPar())->FShowOnPage, wpmShowAllNotFirst);
    EXPECT_FALSE(src->Find(wpIsHeader, wpraOnFirstPage, QString()));
    EXPECT_TRUE(src->Find(wpIsHeader, wpraNamed, QStringLiteral("Name")));
    EXPECT_EQ(src->Cursor()->active_paragraph, g);
    const QStringList blocksAfter = Blocks();
    // One undo brings back the text and the freed headers and footers, in
    // their places among the blocks; redo frees them again.
    ExpectUndo(before);
    EXPECT_EQ(Blocks(), blocksBefore);
    ASSERT_TRUE(src->CanRedo());
    src->Redo();
    EXPECT_EQ(Blocks(), blocksAfter);
    // The conversion is one step, so after a single redo nothing may be left to redo.
    EXPECT_FALSE(src->CanRedo());
    ExpectUndo(before);
    EXPECT_EQ(Blocks(), blocksBefore);

    // The cursor in a header that goes: the body is still what undo keeps.
    At(src->Find(wpIsHeader, wpraOnFirstPage, QString())->FirstPar());
    // The block under the cursor is itself removed here. Undo must still restore the body and each
    // freed block, whichever block the cursor was in.
    ASSERT_TRUE(merge->ConvertLetterIntoTemplate());
    ExpectUndo(before);
    EXPECT_EQ(Blocks(), blocksBefore);
}

TEST_F(TemplateEditTest, FindingGroupsAndBands) {
    TParagraph* outer = Add(nullptr, wpIsReportGroup);
    GetParagraphBand(outer)->FName = QStringLiteral("Aussen");
    GetParagraphBand(outer)->FAlias = QStringLiteral("Klasse");
    TParagraph* h = Add(outer, wpIsReportHeaderBand);
    GetParagraphBand(h)->FShowOnPage = wpmShowOdd;
    TParagraph* inner = Add(outer, wpIsReportGroup);
    GetParagraphBand(inner)->FName = QStringLiteral("Innen");
    GetParagraphBand(inner)->FAlias = QStringLiteral("Schueler");
    TParagraph* in = Add(inner, wpIsSTDPar, QStringLiteral("x"));
    // Shares its name with the nested group, so a lookup that ignores the path would find the
    // wrong one of the two.
    TParagraph* other = Add(nullptr, wpIsReportGroup);
    GetParagraphBand(other)->FName = QStringLiteral("Innen");
    TParagraph* top = Add(nullptr, wpIsReportFooterBand);

    // The path joins the names of the enclosing groups from the outside in with '#'. It uses
    // FName, not FAlias, and is empty outside any group.
    EXPECT_EQ(merge->GetPathStr(in), QStringLiteral("Aussen#Innen"));
    EXPECT_EQ(merge->GetPathStr(h), QStringLiteral("Aussen"));
    EXPECT_EQ(merge->GetPathStr(top), QString());
    EXPECT_EQ(merge->FindGroupFromPath(QStringLiteral("aussen#INNEN")), inner);
    // A path starts at the top level of the body: "Innen" alone means the top group of that name,
    // not the nested one. Case is ignored.
    EXPECT_EQ(merge->FindGroupFromPath(QStringLiteral("Innen")), other);
    EXPECT_EQ(merge->FindGroupFromPath(QStringLiteral("Aussen#Fehlt")), nullptr);
    // This search goes by alias and reaches nested groups without a path.
    EXPECT_EQ(merge->FindGroup(QStringLiteral("schueler")), inner);
    EXPECT_EQ(merge->FindGroup(QStringLiteral("Fehlt")), nullptr);
    EXPECT_EQ(merge->FindBand(wpmFooter, wpmShowAll, nullptr), top);
    EXPECT_EQ(merge->FindBand(wpmHeader, wpmShowOdd, outer), h);
    // Kind and page rule must both match; the only header in the group is for odd pages, so asking
    // for all pages finds nothing.
    EXPECT_EQ(merge->FindBand(wpmHeader, wpmShowAll, outer), nullptr);
    // The search can start at a band too and then goes on to its later siblings, here from h to
    // the group behind it.
    EXPECT_EQ(merge->FindBand(wpmGroup, wpmShowAll, h), inner);

    At(in);
    EXPECT_TRUE(merge->InsideGroup(QStringLiteral("KLASSE")));
    EXPECT_TRUE(merge->InsideGroup(QStringLiteral("Schueler")));
    // An empty name asks whether the cursor is in any group at all.
    EXPECT_TRUE(merge->InsideGroup(QString()));
    EXPECT_FALSE(merge->InsideGroup(QStringLiteral("Zeugnis")));
    At(top);
    EXPECT_FALSE(merge->InsideGroup(QStringLiteral("Klasse")));
    TWPSuperMerge lone;
    EXPECT_FALSE(lone.InsideGroup(QString()));
    EXPECT_EQ(lone.FindGroupFromPath(QStringLiteral("Aussen")), nullptr);
}

TEST_F(TemplateEditTest, DeleteActive) {
    Add(nullptr, wpIsSTDPar, QStringLiteral("a"));
    TParagraph* g = Add(nullptr, wpIsReportGroup);
    TParagraph* d = Add(g, wpIsReportDataBand);
    Add(g, wpIsSTDPar, QStringLiteral("x"));
    // Protection does not keep the band from being deleted by this call.
    d->SetParProtected(true);
    int leaves = 0;
    merge->OnLeaveBand = [&](TWPSuperMerge*) { ++leaves; };
    At(d);
    QString before = DumpBlock(src->Body(), DumpLevel::Full);
    // The result is false although the band is gone, so it must not be read as a sign of success
    // or failure.
    EXPECT_FALSE(merge->DeleteActive());
    EXPECT_EQ(Body(), QStringLiteral("a|group:| x"));
    EXPECT_EQ(leaves, 1);
    // The cursor moves on to the paragraph that followed the deleted band.
    EXPECT_EQ(Text(src->Cursor()->active_paragraph), QStringLiteral("x"));
    ExpectUndo(before);
    // A group goes and its children stay.
    At(src->Body()->FirstPar()->NextPar());
    before = DumpBlock(src->Body(), DumpLevel::Full);
    EXPECT_FALSE(merge->DeleteActive());
    EXPECT_EQ(Body(), QStringLiteral("a|data:|x"));
    // Deleting a group does not call OnLeaveBand, so the count stays at the one from the band.
    EXPECT_EQ(leaves, 1);
    ExpectUndo(before);
    // A group that is the first paragraph gets one before it first; the
    // only paragraph of the body is never deleted away.
    src->Body()->FirstPar()->DeleteParagraph();
    At(src->Body()->FirstPar());
    merge->DeleteActive();
    // The empty first entry is the paragraph put before the group; the group's children have moved
    // up to the top level behind it.
    EXPECT_EQ(Body(), QStringLiteral("|data:|x"));
    TParagraph* only = src->Body()->FirstPar();
    while (only->NextPar())
        only->NextPar()->DeleteParagraph();
    // Sets up the hardest case: the body's only paragraph is a band, and deleting it must leave an
    // empty text paragraph with the cursor in it.
    only->SetParagraphType(wpIsReportDataBand);
    At(only);
    merge->DeleteActive();
    // Checked as a list, because as a joined string a body with one empty paragraph and a body
    // with none would look the same.
    EXPECT_EQ(BodyEntries(), QStringList{QString()});
    EXPECT_EQ(src->Cursor()->active_paragraph, src->Body()->FirstPar());
    // A plain paragraph stays.
    merge->DeleteActive();
    EXPECT_EQ(BodyEntries(), QStringList{QString()});

    TWPSuperMerge lone;
    try {
        lone.DeleteActive();
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Source has not been assigned"));
    }
    try {
        lone.AddBand(wpmData, false, tsIgnore);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Source has not been assigned"));
    }
}

TEST_F(TemplateEditTest, HostileCursorPlaces) {
    // A nested table's row: the band goes between parts of the outer table.
    TParagraph* t = Table(nullptr, {QStringLiteral("1|2"), QStringLiteral("3|4")});
    TParagraph* inner = Cell(t, 1, 0);
    // The cell "3" gets a table of its own, so the cursor in "n" has two tables above it.
    TParagraph* nested = inner->AppendChild();
    nested->SetParagraphType(wpIsTable);
    TParagraph* nr = nested->AppendNewRow(true);
    nr->AppendNewCell(true)->SetText(QStringLiteral("n"));
    At(nr->ChildPar());
    QString before = DumpBlock(src->Body(), DumpLevel::Full);
    merge->AddBand(wpmData, false, tsIgnore);
    // The split happens at the outer row holding the nested table, and that table moves whole into
    // the second part.
    EXPECT_EQ(Body(),
              QStringLiteral(
                  "table:| tr:|  1|  2|data:|table:| tr:|  3|   table:|    tr:|     td:n|  4"));
    ExpectUndo(before);
    // A protected paragraph gets the band after it; a header block gets its
    // own band.
    TParagraph* p = Add(nullptr, wpIsSTDPar, QStringLiteral("geschuetzt"));
    p->SetParProtected(true);
    At(p);
    merge->AddBand(wpmFooter, false, tsIgnore);
    // The dump starts at the given paragraph and runs through its later siblings, so starting one
    // before the last shows the text and the band behind it.
    EXPECT_EQ(Tree(src->Body()->LastPar()->PrevPar()), QStringLiteral("geschuetzt|footer:"));
    TWPRTFDataBlock* head = src->Get(wpIsHeader, wpraOnAllPages, QString());
    head->FirstPar()->SetText(QStringLiteral("Kopf"));
    At(head->FirstPar());
    // ExpectUndo looks at the body, so the header's dump is kept and compared by hand.
    before = DumpBlock(head, DumpLevel::Full);
    merge->AddBand(wpmHeader, true, tsIgnore);
    EXPECT_EQ(Tree(head->_FFirstPar()), QStringLiteral("Kopf|header:|"));
    src->Undo();
    EXPECT_EQ(DumpBlock(head, DumpLevel::Full), before);
    // No cursor paragraph.
    src->Cursor()->SetRTFData(nullptr);
    try {
        merge->AddBand(wpmData, false, tsIgnore);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Source has no cursor"));
    }
    EXPECT_FALSE(merge->DeleteActive());
}

} // namespace
} // namespace verbora
