// Table trees brought into shape before they are laid out.
#include "table_fixture.h"

#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The tree below the body as "T(R(c c) R(c))" with text for other nodes.
QString Shape(TParagraph* p) {
    // Siblings are walked in this loop and children by recursion, so the string follows document
    // order. The paragraph type is tested before paprIsTable, and that before the text, so a cell
    // prints as c whatever it holds.
    QString s;
    for (; p; p = p->NextPar()) {
        // Each node adds at least one character, an empty paragraph its underscore, so s is empty
        // only before the first sibling.
        if (!s.isEmpty()) s += u' ';
        if (p->ParagraphType() == wpIsTable)
            s += u'T';
        else if (p->ParagraphType() == wpIsTableRow)
            s += u'R';
        else if (p->prop.contains(paprIsTable))
            s += u'c';
        else
            s += p->Hidden() ? QStringLiteral("h")
                             : (p->Text().isEmpty() ? QStringLiteral("_") : p->Text());
        if (p->ChildPar()) s += u'(' + Shape(p->ChildPar()) + u')';
    }
    return s;
}

// A cell is marked by the property alone; its paragraph type is left as it is. The text gives the
// layout a line to make, which the last check of the test looks for.
TParagraph* NewCell(TParagraph* parent) {
    TParagraph* c = parent->AppendChild();
    c->prop.insert(paprIsTable);
    c->SetText(QStringLiteral("x"), TWPCharAttr{});
    return c;
}

} // namespace

TEST(TableNormalise, TreesBroughtIntoShape) {
    struct Case {
        const char* name;
        std::function<void(TableFixture&)> build;
        QString shape;
    };
    const Case cases[] = {
        {"a row outside a table becomes a table",
         [](TableFixture& f) {
             // The row takes the place of the body's first paragraph, so the T in the expected
             // shape can only come from the layout.
             TParagraph* row = f.body->FirstPar();
             row->SetParagraphType(wpIsTableRow);
             NewCell(row);
             NewCell(row);
         },
         "T(R(c c))"},
        {"a wrapper around a row becomes the row",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(1, 1);
             // The wrapper has neither a type nor the cell property set. The R(c) before it in the
             // result is the row AddTable made.
             TParagraph* wrap = t->AppendChild();
             TParagraph* row = wrap->AppendChild();
             row->SetParagraphType(wpIsTableRow);
             NewCell(row);
             NewCell(row);
         },
         "T(R(c) R(c c))"},
        {"text in a table moves out after it, empty paragraphs go",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(1, 1);
             t->AppendChild()->SetText(QStringLiteral("stray"), TWPCharAttr{});
             // Left in place, this paragraph would show up as an underscore between stray and
             // more.
             t->AppendChild();
             t->AppendChild()->SetText(QStringLiteral("more"), TWPCharAttr{});
         },
         "T(R(c)) stray more"},
        {"cells standing in a table are wrapped into a row",
         [](TableFixture& f) {
             // Two neighbouring loose cells share one new row: R(c c), not R(c) R(c).
             TParagraph* t = f.AddTable(1, 1);
             NewCell(t);
             NewCell(t);
         },
         "T(R(c) R(c c))"},
        {"wpfAlwaysGenerateParBetweenTables",
         [](TableFixture& f) {
             f.SetOption(wpfAlwaysGenerateParBetweenTables);
             f.AddTable(1, 1);
             f.AddTable(1, 1);
         },
         "T(R(c)) h T(R(c))"},
        {"tables follow each other without the option",
         [](TableFixture& f) {
             f.AddTable(1, 1);
             f.AddTable(1, 1);
         },
         "T(R(c)) T(R(c))"},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps options and paragraphs from reaching the next one.
        TableFixture f;
        c.build(f);
        // With undo recording on, the layout's changes of the tree leave
        // nothing to undo: no edit of the user's made them.
        f.doc.Cursor()->SetRTFData(f.body);
        f.body->SetActivateUNDO(true);
        // Cleared after the tree is built and before Format, so anything to undo later comes from
        // the layout.
        f.doc.UndoClear();
        f.Format();
        EXPECT_EQ(Shape(f.body->FirstPar()), c.shape) << c.name;
        EXPECT_FALSE(f.doc.CanUndo()) << c.name;
        // Recording must still be on afterwards; a layout that left it off would pass the check
        // above.
        EXPECT_TRUE(f.body->ActivateUNDO()) << c.name;
        // Every cell of the normalised tree was laid out.
        for (TParagraph* p = f.body->FirstPar(); p; p = p->Next())
            if (p->prop.contains(paprIsTable) && p->ParagraphType() == wpIsSTDPar &&
                p->CharCount > 0) {
                EXPECT_FALSE(f.LinesOf(0, p).empty()) << c.name;
            }
    }
}
