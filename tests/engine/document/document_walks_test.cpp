/*
 * Checks the operations that walk a whole document: loops over paragraphs, objects and in-place
 * editors, searches by name or text, selection of object pairs, and the reading of values for
 * calculations. The fixture builds one document with an empty body, and the tests append
 * paragraphs, tables and pairs to it before calling the document. Walk results come back through
 * callbacks that fill captured lists, or through return values and reference arguments. State
 * shared with the callbacks lives in the document itself, such as the abort flag, the current
 * calculation paragraph and the cell error flag. The clipboard tests at the end call free
 * functions and need no document.
 */
#include "doc_fixture.h"
#include "picture_object_fixture.h"

#include "engine/document/document_calc.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph_obj.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace verbora {
namespace {
using testing::ImageClassScope;
using testing::TestPictureObject;

class WalksTest : public ::testing::Test {
protected:
    // The cursor is put on the body so that selections can be read back from it. Clearing the body
    // leaves it without a paragraph: the first test sees just the ones it appended.
    WalksTest() {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        doc.Cursor()->SetRTFData(body);
        body->Clear(true);
    }
    // Without a block the paragraph goes to the end of the body, so the calling order is the
    // document order.
    TParagraph* NewPar(const QString& text = QString(), TWPRTFDataBlock* block = nullptr) {
        TParagraph* p = (block ? block : body)->AppendNewPar(true);
        p->Append(text);
        return p;
    }
    // A pair around `text` with name, source and tag.
    TWPTextObj* Pair(TParagraph* p, TWPTextObjType type, const QString& text, const QString& name,
                     int32_t tag, const QString& source = QString()) {
        // Each end takes one character position. After "x", the pair around "one" has its opening
        // object at 1, the text at 2 to 4 and its closing object at 5; the positions expected
        // below rest on this.
        TWPTextObj* open = p->AppendNewObject(type, true, false, 0);
        p->Append(text);
        TWPTextObj* close = p->AppendNewObject(type, true, true, 0);
        // Both ends get the same data, so a search by name or tag could match either one; the
        // tests expect the opening end unless they ask for the closing one.
        for (TWPTextObj* o : {open, close}) {
            o->SetName(name);
            o->SetTag(tag);
            o->SetSource(source);
        }
        return open;
    }
    QString Selected() {
        TWPRTFDataCursor* c = doc.Cursor();
        int32_t s = 0, e = 0;
        TParagraph* sp = c->GetBlockStart(s);
        TParagraph* ep = c->GetBlockEnd(e);
        if (!sp || sp != ep) return QStringLiteral("<none>");
        QString text;
        // The end position is exclusive and is also held below CharCount. Characters are copied
        // raw, so objects inside the selection show up as their control characters.
        for (int32_t i = s; i < e && i < sp->CharCount; ++i)
            text += QChar(sp->CharItem[size_t(i)]);
        return text;
    }
    // Declared before the document, therefore constructed earlier and destroyed later: the picture
    // class scope is still alive while the document and its objects are torn down.
    ImageClassScope classes;
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
};

// ---------------------------------------------------------------------
// Walks

TEST_F(WalksTest, LoopAllParVisitsBlocksFromTheLastAndStopsOnAbort) {
    NewPar("b1");
    NewPar("b2");
    // The header is appended after the body but visited before it, while the paragraphs inside a
    // block still run from first to last.
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText("h1");
    QStringList seen;
    doc.LoopAllPar(nullptr, [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph* p, void*) {
        seen << p->Text();
    });
    EXPECT_EQ(seen, QStringList({"h1", "b1", "b2"}));

    seen.clear();
    doc.LoopAllPar(nullptr,
                   [&](TWPRTFDataCollectionBase* d, TWPRTFDataBlock*, TParagraph* p, void*) {
                       seen << p->Text();
                       // The flag takes effect after the callback that raises it, so b1 is still
                       // recorded and b2 is not.
                       if (p->Text() == "b1") d->RTFEngineParams.AbortLoop = true;
                   });
    EXPECT_EQ(seen, QStringList({"h1", "b1"}));

    seen.clear();
    int marker = 0;
    // With a block given, the header is left out, and the caller's pointer reaches the callback
    // unchanged. The abort of the walk before does not carry over, since both body paragraphs are
    // seen.
    doc.LoopAllPar(
        &marker,
        [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock* b, TParagraph* p, void* param) {
            EXPECT_EQ(b, body);
            EXPECT_EQ(param, &marker);
            seen << p->Text();
        },
        body);
    EXPECT_EQ(seen, QStringList({"b1", "b2"}));
    EXPECT_FALSE(doc.RTFEngineParams.AbortLoop);
}

TEST_F(WalksTest, LoopAllObjCountsItsCallbacks) {
    TParagraph* p = NewPar("a");
    Pair(p, wpobjBookmark, "x", "b", 1);
    TParagraph* q = NewPar("plain");
    q->AppendNewObject(wpobjTextObject, false, false, 0);
    QStringList types;
    const int32_t n = doc.LoopAllObj(
        nullptr, [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*, TWPTextObj* o,
                     void*) { types << QString::number(o->ObjType()); });
    // The two ends of the bookmark count separately: 2 for the pair plus 1 for the single text
    // object.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(types, QStringList({"3", "3", "7"}));
    const int32_t aborted =
        doc.LoopAllObj(nullptr, [&](TWPRTFDataCollectionBase* d, TWPRTFDataBlock*, TParagraph*,
                                    TWPTextObj*, void*) { d->RTFEngineParams.AbortLoop = true; });
    // The callback that asks for the abort is itself counted, hence 1 and not 0.
    EXPECT_EQ(aborted, 1);
}

// A paragraph editor with a fixed group and checked state, so that the filters of the editor walk
// can be tried without any real control.
class CheckEditor : public TVerboraInplaceEditorAbstractBase {
public:
    CheckEditor(int32_t g, bool c) : TVerboraInplaceEditorAbstractBase(WPPAROBJ_INPLACEDITOR) {
        group = g;
        checked = c;
    }
    bool GetChecked() const override { return checked; }
    bool checked = false;
};

// Three rows of two cells carry one editor each. The group is the column number plus one, and the
// editors of the middle row are unchecked.
TEST_F(WalksTest, LoopAllInplaceEditorFiltersByGroupCheckAndColumn) {
    TParagraph* table = body->CreateTable(nullptr);
    std::vector<TParagraph*> cells;
    for (int r = 0; r < 3; ++r) {
        TParagraph* row = table->AppendNewRow();
        for (int c = 0; c < 2; ++c) {
            TParagraph* cell = row->AppendNewCell();
            cell->AppendParagraphObject(std::make_unique<CheckEditor>(c + 1, r != 1));
            // Cells are stored row by row at index r * 2 + c, so cells[3] is the second cell of
            // the middle row.
            cells.push_back(cell);
        }
    }
    // Counts the callbacks itself and ignores the return value, because editors attached to
    // paragraphs are not part of that value, as the next test shows.
    auto run = [&](TParagraph* only, TWPLoopAllInplaceEditorModes modes, int32_t group) {
        int calls = 0;
        doc.LoopAllInplaceEditor(
            nullptr, true, false,
            [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*, TWPTextObj* o,
                int32_t pos, TVerboraInplaceEditorAbstractBase*, void*) {
                // An editor that belongs to a paragraph has no text object and no character
                // position, which the walk reports as null and -1.
                EXPECT_EQ(o, nullptr);
                EXPECT_EQ(pos, -1);
                ++calls;
            },
            nullptr, only, modes, group);
        return calls;
    };
    // No editor has group 0, yet all six are reported: the group number matters only together with
    // wpUseGroupFilter.
    EXPECT_EQ(run(nullptr, {}, 0), 6);
    EXPECT_EQ(run(nullptr, {wpUseGroupFilter}, 2), 3);
    // The two editors of the middle row drop out: 6 - 2 = 4.
    EXPECT_EQ(run(nullptr, {wpOnlyIfChecked}, 0), 4);
    // The given cell only names the column here, so its neighbours above and below are reported
    // too. With the check filter the unchecked cell itself drops out and 2 remain.
    EXPECT_EQ(run(cells[3], {wpInThisColumn}, 0), 3);
    EXPECT_EQ(run(cells[3], {wpInThisColumn, wpOnlyIfChecked}, 0), 2);
    // Without a mode the walk stays on the given paragraph. wpParAndChildren makes it descend, so
    // the table yields the editors of all its cells.
    EXPECT_EQ(run(cells[3], {}, 0), 1);
    EXPECT_EQ(run(table, {wpParAndChildren}, 0), 6);
}

// A picture object that carries an in-place editor.
class EditorImage : public TestPictureObject {
public:
    using TestPictureObject::TestPictureObject;
    // Hands out the address of a member, so the pointer is valid only as long as the picture
    // object lives.
    TVerboraInplaceEditorAbstractBase* InplaceEditor(const QString&) override { return &editor; }
    CheckEditor editor{5, true};
};

TEST_F(WalksTest, LoopAllInplaceEditorCountsTextObjectEditors) {
    TParagraph* p = NewPar("ab");
    // Placed between "a" and "b" at position 1. The insertion at 0 further down moves it to 2,
    // which is the position the callback has to report.
    TWPTextObj* with = doc.TextObjects()->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 1);
    auto* image = new EditorImage(&doc);
    // Replaces the picture made by InsertClass with one that has an editor; the second picture
    // keeps an object without one.
    with->SetObjRef(image);
    doc.TextObjects()->InsertClass("TWPOImage", 10, 10, wpobjSingle, p, 0); // no editor
    p->AppendParagraphObject(std::make_unique<CheckEditor>(5, false));
    std::vector<int32_t> positions;
    auto run = [&](bool pars, bool objs, TWPLoopAllInplaceEditorModes modes) {
        positions.clear();
        return doc.LoopAllInplaceEditor(
            nullptr, pars, objs,
            [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*, TWPTextObj* o,
                int32_t pos, TVerboraInplaceEditorAbstractBase* ed, void*) {
                // Paragraph editors arrive with a null object, so the editor is compared only for
                // text objects.
                if (o) {
                    EXPECT_EQ(ed, &image->editor);
                }
                positions.push_back(pos);
            },
            nullptr, nullptr, modes, 5);
    };
    EXPECT_EQ(run(false, true, {}), 1);
    EXPECT_EQ(positions, std::vector<int32_t>({2}));
    EXPECT_EQ(run(true, true, {}), 1); // only text-object editors are counted
    // The paragraph's own editor is reported before those of the objects in its text.
    EXPECT_EQ(positions, std::vector<int32_t>({-1, 2}));
    // The paragraph editor is unchecked, so the filter drops it before the callback is called.
    EXPECT_EQ(run(true, false, {wpOnlyIfChecked}), 0);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(run(false, false, {}), 0);
}

// ---------------------------------------------------------------------
// Code objects

TEST_F(WalksTest, CodeLocateReadsNameAndTag) {
    TParagraph* p = NewPar("x");
    Pair(p, wpobjBookmark, "one", "word", 11);
    TParagraph* q = NewPar("y");
    // In q the bookmark opens at 1 and closes at 5, which puts the opening hyperlink at 6. Both
    // pairs have tag 12, so only the object type tells them apart.
    Pair(q, wpobjBookmark, "two", "word", 12, "src");
    Pair(q, wpobjHyperlink, "link", "other", 12);
    struct Case {
        const char* name;
        TWPTextObjType type;
        TWPCodeLocateOptions options;
        TParagraph* par;
        int32_t pos;
    };
    // With both options the search text is split at '#': the part before it is the name, the part
    // after it the tag. A tag that is no number, as in "word#x", finds nothing.
    const TWPCodeLocateOptions tagName{wpCompareObjTag, wpCompareName};
    // When the type is not compared, tag 12 gives the bookmark at 1, as it comes before the
    // hyperlink. An empty text without compare options takes the first opening object of the type.
    const Case cases[] = {
        {"word#12", wpobjBookmark, tagName, q, 1},
        {"word#11", wpobjBookmark, tagName, p, 1},
        {"12", wpobjBookmark, {wpCompareObjTag}, q, 1},
        {"12", wpobjBookmark, tagName, nullptr, 0}, // the name "12" still has to match
        {"word#x", wpobjBookmark, tagName, nullptr, 0},
        {"12", wpobjHyperlink, {wpCompareObjTag}, q, 6},
        {"12", wpobjBookmark, {wpCompareObjTag, wpDontCompareObjType}, q, 1},
        {"src", wpobjBookmark, {wpCompareSource}, q, 1},
        {"", wpobjHyperlink, {}, q, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a pointer that is neither null nor a paragraph, and is never dereferenced. A
        // failed search therefore has to write null and 0 itself to pass.
        TParagraph* par = reinterpret_cast<TParagraph*>(1);
        int32_t pos = -1;
        EXPECT_EQ(doc.CodeLocate(par, pos, c.name, c.type, {}, c.options), c.par != nullptr);
        EXPECT_EQ(par, c.par);
        EXPECT_EQ(pos, c.pos);
    }
    // Only closing objects wanted: the first closing bookmark.
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // In p the pair follows one character: opening at 1, "one" at 2 to 4, closing at 5.
    ASSERT_TRUE(doc.CodeLocate(par, pos, "", wpobjBookmark, {wpobjIsClosing}, {}));
    EXPECT_EQ(pos, 5);
}

TEST_F(WalksTest, CodeSelectSelectsTheTextOrThePair) {
    TParagraph* p = NewPar("ab");
    Pair(p, wpobjBookmark, "inner", "mark", 3);
    p->Append("cd");
    // The third argument chooses the extent: true selects the text between the objects, false
    // includes the objects themselves.
    ASSERT_TRUE(doc.CodeSelect("mark", wpobjBookmark, true, false, {wpCompareName}));
    EXPECT_EQ(Selected(), QStringLiteral("inner"));
    ASSERT_TRUE(doc.CodeSelect("mark", wpobjBookmark, false, false, {wpCompareName}));
    // The control characters \x02 and \x03 stand at the places of the opening and closing object.
    EXPECT_EQ(Selected(), QStringLiteral("\x02inner\x03"));
    EXPECT_FALSE(doc.CodeSelect("none", wpobjBookmark, true, false, {wpCompareName}));

    // A pair across paragraphs: StopAtParEnd ends at the opening paragraph.
    TParagraph* q = NewPar("q");
    TWPTextObj* open = q->AppendNewObject(wpobjHyperlink, true, false, 0);
    open->SetName("far");
    q->Append("rest");
    TParagraph* r = NewPar("z");
    r->AppendNewObject(wpobjHyperlink, true, true, 0)->SetName("far");
    ASSERT_TRUE(doc.CodeSelect("far", wpobjHyperlink, true, true, {wpCompareName}));
    EXPECT_EQ(Selected(), QStringLiteral("rest"));
}

// ---------------------------------------------------------------------
// Searches and objects

TEST_F(WalksTest, SearchesAcrossBlocks) {
    NewPar("Body text");
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TParagraph* h = header->FirstPar();
    h->SetText("Header text");
    h->SetName("named");
    TParagraph* table = body->CreateTable(nullptr);
    table->SetName("T1");
    table->AppendNewRow()->AppendNewCell();
    // Names are compared without regard to case, here and for tables.
    EXPECT_EQ(doc.FindParByName("NAMED", nullptr, false, {wpIsSTDPar}), h);
    // Passing the body does not confine the search to it: the paragraph found lies in the header.
    EXPECT_EQ(doc.FindParByName("named", body, false, {wpIsSTDPar}), h);
    // The name matches but the paragraph is no table, so the type filter rejects it.
    EXPECT_EQ(doc.FindParByName("named", nullptr, false, {wpIsTable}), nullptr);
    EXPECT_EQ(doc.FindTableByName("t1"), table);
    EXPECT_EQ(doc.FindParWithText("Header"), h);
    // Both "Body text" and "Header text" contain the word; the block argument decides that the
    // header's paragraph is returned.
    EXPECT_EQ(doc.FindParWithText("text", header), h);
    EXPECT_EQ(doc.FindParWithText("nowhere"), nullptr);
}

TEST_F(WalksTest, EmbeddedObjectsAreFoundAndResized) {
    TParagraph* p = NewPar("a");
    TWPTextObj* t = doc.TextObjects()->InsertClass("TWPOImage", 100, 100, wpobjSingle, p, 1);
    TWPTextObj* t2 = doc.TextObjects()->InsertClass("TWPOImage", 100, 100, wpobjSingle, p, 0);
    // The cast needs InsertClass to have made a TestPictureObject for this class name, which
    // depends on the class scope of the fixture.
    auto* image = static_cast<TestPictureObject*>(t->ObjRef());
    image->SetStreamName("Pic.PNG");
    EXPECT_TRUE(doc.VerifyWPObject(image));
    // Made for the same document but not referenced by any text object in it, and that reference
    // is what the check looks for.
    TestPictureObject stray(&doc);
    EXPECT_FALSE(doc.VerifyWPObject(&stray));
    TWPObject* found = nullptr;
    // The stream name was stored as "Pic.PNG", so a match here shows that case is ignored.
    ASSERT_TRUE(doc.LocateWPObject(found, "pic.png"));
    EXPECT_EQ(found, image);
    EXPECT_FALSE(doc.LocateWPObject(found, "other.png"));

    image->Picture = QImage(20, 10, QImage::Format_RGB32);
    // The mode set is changed in a copy and has to be written back before the update, which takes
    // its size from the contents.
    TWPTextObjModes modes = t->Mode();
    modes.insert(wpobjSizeToContents);
    t->SetMode(modes);
    doc.UpdateObjWidths(image, {wpobjSizeToContents});
    // A picture of 20 by 10 pixels at 15 twips per pixel gives 300 by 150 twips.
    EXPECT_EQ(t->Width(), 300);
    EXPECT_EQ(t->Height(), 150);
    EXPECT_EQ(image->WidthTW(), 300);
    // The request is used up by the update, so a later update does not resize the object again on
    // its account.
    EXPECT_FALSE(t->Mode().contains(wpobjSizeToContents));
    EXPECT_EQ(t2->Width(), 100); // another object
}

// ---------------------------------------------------------------------
// Calculations

TEST_F(WalksTest, ListNamesAndCommandsByMode) {
    TParagraph* p = NewPar("a");
    // The paragraph's name and its WPAT_PAR_NAME property are separate values; modes 1 and 4 list
    // one each.
    p->SetName("parname");
    p->SetStringProperty(WPAT_PAR_NAME, "calcname");
    p->SetStringProperty(WPAT_PAR_COMMAND, "a+b");
    p->SetStringProperty(WPAT_ParCaption, "caption");
    TParagraph* table = body->CreateTable(nullptr);
    table->SetName("tablename");
    table->AppendNewRow()->AppendNewCell();
    TParagraph* q = NewPar("b");
    // "PAGE" and "date" differ in case so that the test for built-in names has to ignore it. Their
    // sources are still listed in mode 32.
    for (const char* n : {"PAGE", "Price", "date", "Qty"}) {
        TWPTextObj* f = q->AppendNewObject(wpobjTextObject, false, false, 0);
        f->SetName(n);
        f->SetSource(QString(n) + "_src");
    }
    struct Case {
        int32_t mode;
        QStringList names;
    };
    const Case cases[] = {
        {1, {"parname"}},
        {2, {"tablename"}},
        {4, {"calcname"}},
        {8, {"a+b"}},
        {64, {"caption"}},
        {16, {"Price", "Qty"}}, // the built-in field names are left out
        {32, {"PAGE_src", "Price_src", "date_src", "Qty_src"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        kesto::platform::StringList list;
        doc.ListNamesAndCommands(c.mode, list);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list.Strings(i);
        EXPECT_EQ(got, c.names);
    }
    kesto::platform::StringList list;
    list.Add("CALCNAME");
    // The modes are bits and can be combined. "parname" is new, while "calcname" differs from the
    // entry only in case: 1 + 1 = 2.
    doc.ListNamesAndCommands(4 | 1, list);
    EXPECT_EQ(list.Count(), 2); // "calcname" was there already
}

TEST_F(WalksTest, NamedValuesOnAPageKeepTheirSign) {
    struct Case {
        const char* text;
        int32_t page;
    };
    // On page 0 the numbers are found inside the texts: -1.5 + 10 = 8.5 from two paragraphs. "kein
    // Wert" has no number and does not raise the count.
    const Case rows[] = {{"-1.5 EUR", 0}, {"Summe: 10", 0}, {"kein Wert", 0}, {"4", 1}};
    for (const Case& r : rows) {
        TParagraph* p = NewPar(r.text);
        p->SetStringProperty(WPAT_PAR_NAME, "amount");
        // No layout has run, so the page number is set by hand.
        p->pagenr = r.page;
    }
    // Had this paragraph been included, the sum on page 0 would be 15.5.
    NewPar("7")->pagenr = 0; // no name
    int32_t count = -1;
    EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValueOnPage("AMOUNT", count, 0), 8.5);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValueOnPage("amount", count, 1), 4);
    EXPECT_EQ(count, 1);
    // No paragraph is on page -1. The count is set to 0 and does not keep the 1 of the call
    // before.
    EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValueOnPage("amount", count, -1), 0);
    EXPECT_EQ(count, 0);
    // Whole paragraphs: only plain numbers count.
    EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValue("amount", count), 4);
    // "-1.5 EUR" and "Summe: 10" drop out because of the words beside their numbers, which leaves
    // the single 4.
    EXPECT_EQ(count, 1);
}

TEST_F(WalksTest, CellValuesToTheLeftAndAbove) {
    TParagraph* table = body->CreateTable(nullptr);
    std::vector<std::vector<TParagraph*>> cell(2);
    const char* texts[2][3] = {{"1", "2", "x"}, {"10", "20", "30"}};
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow();
        for (int c = 0; c < 3; ++c) {
            cell[size_t(r)].push_back(row->AppendNewCell());
            cell[size_t(r)].back()->SetText(texts[r][c]);
        }
    }
    // The cell functions work relative to this paragraph, so it has to be set before they are
    // called.
    doc._CurrentCalcPar = cell[1][2];
    doc.GetCellValueError = false;
    // The argument counts cells to the left: 0 is the cell itself with 30, and 2 leads from the
    // third column to the first with 10.
    EXPECT_DOUBLE_EQ(doc.GetLeftParValue(0), 30);
    EXPECT_DOUBLE_EQ(doc.GetLeftParValue(2), 10);
    EXPECT_FALSE(doc.GetCellValueError);
    // One row up from the third column is "x". The 0 alone could be a real value, so the flag is
    // what reports the failure.
    EXPECT_DOUBLE_EQ(doc.GetPreviousRowValue(1), 0); // "x" is no number
    EXPECT_TRUE(doc.GetCellValueError);
    doc._CurrentCalcPar = cell[1][1];
    doc.GetCellValueError = false;
    EXPECT_DOUBLE_EQ(doc.GetPreviousRowValue(1), 2);
    // Five cells left of the second column there is no cell, which gives 0 and raises the flag.
    EXPECT_DOUBLE_EQ(doc.GetLeftParValue(5), 0);
    EXPECT_TRUE(doc.GetCellValueError);

    doc._CurrentCalcPar = NewPar("5");
    doc.GetCellValueError = false;
    // The paragraph holds a number but is not in a table, so even offset 0 is an error.
    EXPECT_DOUBLE_EQ(doc.GetLeftParValue(0), 0);
    EXPECT_TRUE(doc.GetCellValueError);
    doc._CurrentCalcPar = nullptr;
}

TEST_F(WalksTest, RecalcTextUsesTheInstalledService) {
    TParagraph* p = NewPar("old");
    p->SetStringProperty(WPAT_PAR_NAME, "total");
    p->SetStringProperty(WPAT_PAR_COMMAND, "1+2");
    TParagraph* q = NewPar("x");
    TWPTextObj* field = q->AppendNewObject(wpobjTextObject, false, false, 0);
    field->SetName("Price");
    field->SetSource("3*4");

    int recalcEvents = 0;
    doc.OnRecalcText = [&](TWPRTFDataCollectionBase*, bool&, bool&) { ++recalcEvents; };
    // Success is reported although nothing was evaluated, and the text of p stays as it was.
    EXPECT_TRUE(doc.RecalcText(true, true)); // no service: only the event
    EXPECT_EQ(recalcEvents, 1);
    EXPECT_EQ(p->Text(), "old");

    QStringList declared;
    std::vector<TParagraph*> current;
    // A reference to the installed service and not a copy, so the handlers set here are the ones
    // RecalcText calls.
    TWPCalculationService& service = WPCalculationService();
    service.DeclareVariables = [&](TWPRTFDataCollectionBase*, const QStringList& d) {
        declared = d;
    };
    service.Evaluate = [&](TWPRTFDataCollectionBase* d, TParagraph*, QString& result,
                           const QString&, const QString& expression, int32_t) {
        // Records the paragraph the document calls current during the evaluation, to compare it
        // later with the owner of each expression.
        current.push_back(d->_CurrentCalcPar);
        result = "=" + expression;
        return true;
    };
    EXPECT_TRUE(doc.RecalcText(true, true));
    // The handlers capture locals of this test by reference, so they have to be removed before
    // those go out of scope.
    service = TWPCalculationService{};
    // Paragraph and field names are declared together, each with a start value, so that
    // expressions can refer to them.
    EXPECT_EQ(declared, QStringList({"total:=0.0;", "Price:=0.0;"}));
    // The result of a paragraph command replaces the paragraph's text, while that of a field goes
    // into its Params.
    EXPECT_EQ(p->Text(), "=1+2");
    EXPECT_EQ(field->Params(), "=3*4");
    EXPECT_EQ(current, std::vector<TParagraph*>({p, q}));
    EXPECT_EQ(doc._CurrentCalcPar, nullptr);
}

// ---------------------------------------------------------------------
// Clipboard helpers

TEST(ClipboardHelpers, ScramblingTwiceRestoresTheData) {
    VerboraDocumentStartup();
    QByteArray data("Vertrauliche Notenliste 1,0 2,3 3,7");
    const QByteArray original = data;
    // Works in place on the buffer. Asking for writable data detaches the QByteArray from the copy
    // in original, so the copy keeps the plain bytes.
    ASSERT_TRUE(ScrambleClipboardData(reinterpret_cast<uint8_t*>(data.data()), data.size()));
    EXPECT_NE(data, original);
    ASSERT_TRUE(ScrambleClipboardData(reinterpret_cast<uint8_t*>(data.data()), data.size()));
    EXPECT_EQ(data, original);
    // Zero length is refused with false and the buffer is left alone.
    EXPECT_FALSE(ScrambleClipboardData(reinterpret_cast<uint8_t*>(data.data()), 0));
    EXPECT_EQ(data, original);
    VerboraDocumentShutdown();
}

TEST(ClipboardHelpers, SecurityModesUseTheGlobalSetUnlessTold) {
    const TWPSecurityModes own{wpSecDontUseGlobalSettings, wpSecDontAllowCopy};
    EXPECT_TRUE(HasSecurityMode(own, wpSecDontAllowCopy));
    EXPECT_FALSE(HasSecurityMode(own, wpSecDontAllowPaste));
    // Without wpSecDontUseGlobalSettings the global set decides. It does not hold the mode here,
    // so the one passed in has no effect.
    EXPECT_FALSE(HasSecurityMode({wpSecDontAllowCopy}, wpSecDontAllowCopy));
}

} // namespace
} // namespace verbora
