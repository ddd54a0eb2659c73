// Editing text above the arrays: sequences of edits with the array checker
// after every step, spell marks around changes, splitting in both ways of
// moving the characters, attribute changes over ranges.
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr.h"
#include "paragraph_fixture.h"

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Characters with their attribute words; an object shows as {type,mode,name}.
QString CharDump(const TParagraph* p) {
    // The attribute word falls back to 0 when CharAttr is shorter than the text, so the dump never
    // reads past its end. For an object the braces hold a fourth field, the raw code stored in
    // CharItem, so a dump comparison also notices when an object character is renumbered.
    QStringList out;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        const uint32_t w = i < int32_t(p->CharAttr.size()) ? p->CharAttr[size_t(i)] : 0;
        QString c = QString(QChar(p->CharItem[size_t(i)]));
        if (TWPTextObj* o = p->GetObjectRef(i))
            c = QStringLiteral("{%1,%2,%3,%4}")
                    .arg(int(o->ObjType()))
                    .arg(o->IsOpening()   ? "o"
                         : o->IsClosing() ? "c"
                                          : "s")
                    .arg(o->Name())
                    .arg(int(p->CharItem[size_t(i)]));
        out << QStringLiteral("%1/%2").arg(c).arg(w, 0, 16);
    }
    return out.join(' ');
}

// Each test gets a fresh block. Tests that loop over cases mostly build a further local TestBlock
// per case, so that one case cannot leave text or attributes behind for the next.
class ParagraphEditText : public ::testing::Test {
protected:
    TestBlock block;
};

// One link of a chain, not an independent case: the operation runs on whatever the earlier steps
// left. It takes the paragraph pointer by reference, so a step can redirect the ones after it.
struct EditStep {
    const char* what;
    std::function<void(TParagraph*&)> op;
    const char* text; // DumpTree of the walk from the block's first paragraph
};

// The steps build on each other, so the expected text of a step follows from that of the one
// before. Inserting or removing a step changes what all later ones must expect.
TEST_F(ParagraphEditText, EditSequencesKeepTheArraysInStep) {
    TParagraph* par = block.Append();
    const std::vector<EditStep> steps = {
        {"insert", [](TParagraph*& p) { p->Insert(0, "Hallo", 1); }, "Hallo"},
        {"insert beyond end appends", [](TParagraph*& p) { p->Insert(99, "!", 2); }, "Hallo!"},
        {"InsertEx with CR LF and CR",
         [](TParagraph*& p) {
             // Both CR LF and a lone CR start a new paragraph here. The index comes back relative
             // to the returned paragraph: "C" went in front of "!", so it is 1, the place after
             // "C". Because p is reassigned, the next step's DeleteChar(0) removes that "C" from
             // the last paragraph, not the "H" of the first.
             int32_t at = 5;
             p = p->InsertEx(at, "A\r\nB\rC", 3);
             EXPECT_EQ(at, 1);
         },
         "HalloA|B|C!"},
        {"delete one", [](TParagraph*& p) { p->DeleteChar(0); }, "HalloA|B|!"},
        {"delete range cut at end", [&](TParagraph*&) { block.FirstPar()->DeleteChars(3, 100); },
         "Hal|B|!"},
        {"replace same length", [&](TParagraph*&) { block.FirstPar()->Replace(0, 3, "Wel"); },
         "Wel|B|!"},
        {"replace other length", [&](TParagraph*&) { block.FirstPar()->Replace(1, 2, "orld"); },
         "World|B|!"},
        {"overwrite past the end", [&](TParagraph*&) { block.FirstPar()->Overwrite(3, "k!!", 4); },
         "Work!!|B|!"},
        {"objects and field pair",
         [&](TParagraph*&) {
             // Text() leaves object characters out and shows only what stands between the pair, so
             // the bookmark and the two field ends do not appear in the expected "Work!!Name".
             TParagraph* f = block.FirstPar();
             f->AppendNewObject(wpobjBookmark, false, false, 5)->SetName("bm");
             f->AppendNewObjectPair(wpobjMergeField, "Name", 6);
         },
         "Work!!Name|B|!"},
        {"split inside, bulk of none", [&](TParagraph*&) { block.FirstPar()->SplitAt(2, false); },
         "Wo|rk!!Name|B|!"},
        {"join with next",
         [&](TParagraph*&) { EXPECT_TRUE(block.FirstPar()->DeleteParagraphEnd()); },
         "Work!!Name|B|!"},
        {"SetText", [&](TParagraph*&) { block.FirstPar()->SetText("neu\rer"); }, "neuer|B|!"},
        {"SetAllText",
         [&](TParagraph*&) { block.FirstPar()->SetAllText("eins\r\nzwei\r\ndrei", 7); },
         "eins|zwei|drei|B|!"},
        {"CharAttrModify",
         [&](TParagraph*&) {
             // An attribute change must leave the text alone, so the expected string is that of
             // the previous step; the walk still checks the arrays after it.
             block.FirstPar()->CharAttrModify(WPAT_CharFontSize, 1200, wpSetValue, 1, 2);
         },
         "eins|zwei|drei|B|!"},
    };
    for (const EditStep& s : steps) {
        SCOPED_TRACE(s.what);
        s.op(par);
        QStringList texts;
        // The walk with Next() goes down into children before it moves on to siblings, which is
        // why "zwei" and "drei" come before "B" after SetAllText.
        for (TParagraph* p = block.FirstPar(); p; p = p->Next()) {
            EXPECT_ARRAYS_OK(p);
            texts << p->Text();
        }
        EXPECT_EQ(texts.join('|'), QString::fromUtf8(s.text));
        // The arrays can be right while the tree is not, so the links between the paragraphs are
        // checked separately after each step.
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
    }
    // The objects of the sequence survived the split and the join.
    TParagraph* first = block.FirstPar();
    // The joined text list above looks the same for children and siblings. This tells them apart:
    // SetAllText put "zwei" below the first paragraph, not beside it.
    EXPECT_EQ(first->ChildPar()->Text(), "zwei");
}

// A split followed by a join must give back exactly the same characters, attribute words and
// object codes. The layout is a, b, the bookmark at 2, the opening object at 3, "Feld" at 4 to 7
// and the closing object at 8.
TEST_F(ParagraphEditText, ObjectsAndPairsThroughSplitAndJoin) {
    TParagraph* p = block.Append("ab");
    TWPTextObj* bm = p->AppendNewObject(wpobjBookmark, false, false, 5);
    bm->SetName("bm");
    TWPTextObj* open = p->AppendNewObjectPair(wpobjMergeField, "Feld", 6);
    ASSERT_NE(open, nullptr);
    const QString before = CharDump(p);
    // Reads as type 3, single, name "bm", character code 1, attribute word 5. The pair has empty
    // names because "Feld" is the text between its ends, not a name.
    EXPECT_TRUE(before.contains("{3,s,bm,1}/5")) << before.toStdString();
    EXPECT_TRUE(before.contains("{1,o,,2}/6")) << before.toStdString();
    EXPECT_TRUE(before.contains("{1,c,,3}/6")) << before.toStdString();
    TWPTextObj* close = p->GetObjectRef(p->CharCount - 1);
    ASSERT_NE(close, nullptr);
    // The shared tag is what ties the two ends of a pair together. It must not be 0, or the
    // equality would also hold for two objects that were never given one.
    EXPECT_EQ(open->Tag(), close->Tag());
    EXPECT_NE(open->Tag(), 0);
    // Position 3 lies between the bookmark and the opening object, so the bookmark stays and the
    // whole pair moves to the new paragraph.
    TParagraph* n = p->SplitAt(3, false);
    EXPECT_ARRAYS_OK(p);
    EXPECT_ARRAYS_OK(n);
    EXPECT_EQ(p->CharCount, 3);
    EXPECT_TRUE(p->DeleteParagraphEnd());
    EXPECT_ARRAYS_OK(p);
    // Comparing the full dump, not just the text, proves that the objects came back with the same
    // codes, modes and attributes.
    EXPECT_EQ(CharDump(p), before);
    // Deleting the closing object character frees that object only.
    p->DeleteChar(p->CharCount - 1);
    EXPECT_ARRAYS_OK(p);
    // Compares the pointer, not the name: the bookmark must still be the very object created at
    // the start, after the split, the join and the deletion of another object.
    EXPECT_EQ(p->GetObjectRef(2), bm);
}

// Covers the Append overloads that take a name, a mode with name and source, or a finished object.
// The bool chooses the end of a pair: false gives an opening object, true a closing one.
TEST_F(ParagraphEditText, NamedObjectsAndGivenObjects) {
    TParagraph* p = block.Append("x");
    TWPTextObj* a = p->Append(wpobjBookmark, QStringLiteral("Marke"), 1u);
    TWPTextObj* o =
        p->Append(wpobjMergeField, false, QStringLiteral("Name"), QStringLiteral("db"), 2u);
    TWPTextObj* z = p->Append(wpobjMergeField, true, QStringLiteral("Name"), QString(), 2u);
    auto* given = new TWPTextObj();
    given->SetObjType(wpobjFootnote);
    // The paragraph places the object it is handed, not a copy, so the returned pointer is the
    // caller's own.
    EXPECT_EQ(p->Append(given, 3u), given);
    // The codes need not differ across the paragraph: the footnote shows 1 just as the bookmark
    // does. An object is therefore found by its position through GetObjectRef, not by its code
    // alone.
    EXPECT_EQ(CharDump(p), "x/0 {3,s,Marke,1}/1 {1,o,Name,2}/2 {1,c,Name,3}/2 {11,s,,1}/3");
    EXPECT_EQ(o->Source(), "db");
    EXPECT_EQ(p->GetObjectRef(1), a);
    EXPECT_EQ(p->GetObjectRef(3), z);
    EXPECT_ARRAYS_OK(p);
}

// An edit may turn a checked word into another one, so marks near it are dropped while those
// further off must stay. In the expected strings an "m" is a character still marked and a dot one
// without marks.
TEST_F(ParagraphEditText, SpellMarksClearedOnlyAroundTheChange) {
    struct Case {
        const char* what;
        std::function<void(TParagraph*)> op;
        const char* marks;
    };
    // How far the clearing reaches depends on the operation. An insert clears the new text, one
    // character before it and two after: X at 3 clears 2 to 5 of the seven. Replacing 1 character
    // by 3 at 2 clears 1 to 6 of eight. Overwriting 2 and 3 clears one neighbour on each side,
    // while a replace of equal length and an exchange clear just the characters they touch.
    const std::vector<Case> cases = {
        {"insert at 3", [](TParagraph* p) { p->Insert(3, "X", 9); }, "mm....m"},
        {"insert at 0", [](TParagraph* p) { p->Insert(0, "X", 9); }, "...mmmm"},
        {"delete 3", [](TParagraph* p) { p->DeleteChar(3); }, "mm..m"},
        {"replace 2..3 same length", [](TParagraph* p) { p->Replace(2, 2, "XY"); }, "mm..mm"},
        {"replace with longer", [](TParagraph* p) { p->Replace(2, 1, "XYZ"); }, "m......m"},
        {"overwrite", [](TParagraph* p) { p->Overwrite(2, "XY", 9); }, "m....m"},
        {"exchange", [](TParagraph* p) { p->Exchange(1, 4); }, "m.mm.m"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestBlock b;
        TParagraph* p = b.Append();
        p->InsertQuickly(0, "abcdef", 4);
        // All six characters start out marked, so every dot in a result was caused by the
        // operation under test.
        p->SpellMarks.Change(0, 6, 0, WPCharFlagSpellChecked | WPCharFlagMisspelled);
        k.op(p);
        EXPECT_EQ(DumpSpellMarks(p), k.marks);
        // The attribute words carry no marks.
        for (int32_t i = 0; i < p->CharCount; ++i)
            EXPECT_EQ(p->CharAttr[size_t(i)] & WPCharFlagSpellMarks, 0u) << "at " << i;
        EXPECT_ARRAYS_OK(p);
    }
}

// SplitAt has two ways of moving the text, and the result must not depend on which one ran. Two
// identical paragraphs are split at the same place, one each way, and then compared in full.
TEST_F(ParagraphEditText, SplitBulkEqualsOneByOne) {
    for (int32_t pos : {0, 17, 600}) {
        SCOPED_TRACE(pos);
        TestBlock a, b;
        TParagraph* pa = a.Append();
        TParagraph* pb = b.Append();
        for (TParagraph* p : {pa, pb}) {
            for (int i = 0; i < 1200; ++i) {
                if (i % 97 == 5) {
                    // Objects, pairs and single characters are mixed on fixed remainders of i, so
                    // both paragraphs come out alike. Six pairs of 6 characters and 1194 single
                    // ones give 1230 characters.
                    p->AppendNewObject(wpobjBookmark, false, false, uint32_t(i % 7))
                        ->SetName(QString::number(i));
                } else if (i % 211 == 10) {
                    p->AppendNewObjectPair(wpobjHyperlink, "link", 3)->SetName("h");
                } else {
                    p->Insert(p->CharCount, QString(QChar(u'a' + i % 26)),
                              uint32_t(i % 5) | (i % 3 ? WPCharFlagSpellChecked : 0));
                }
            }
        }
        ASSERT_EQ(CharDump(pa), CharDump(pb));
        // Keeps the part to be moved large at every split point. The tightest case is 600, where
        // 1230 - 600 = 630 characters still move.
        ASSERT_GT(pa->CharCount - pos, 499);
        // Spell marks on both sides of every split point go with their
        // characters.
        for (TParagraph* p : {pa, pb}) {
            // The first range covers the split points 17 and 600; the second adds another kind of
            // mark well behind them, so a shift of the marks by even one place would show.
            p->SpellMarks.Change(3, 900, 0, WPCharFlagSpellChecked);
            p->SpellMarks.Change(650, 660, 0, WPCharFlagMisspelled);
        }
        const QString marks = DumpSpellMarks(pa);
        TParagraph* na = pa->SplitAt(pos, false, TWPSplitMoveMode::Bulk);
        TParagraph* nb = pb->SplitAt(pos, false, TWPSplitMoveMode::OneByOne);
        // The dump has one sign for each character, so putting the two halves together must give
        // the dump taken before the split, with nothing lost, doubled or moved.
        EXPECT_EQ(DumpSpellMarks(pa) + DumpSpellMarks(na), marks);
        EXPECT_EQ(DumpSpellMarks(pb) + DumpSpellMarks(nb), marks);
        EXPECT_ARRAYS_OK(pa);
        EXPECT_ARRAYS_OK(na);
        EXPECT_ARRAYS_OK(pb);
        EXPECT_ARRAYS_OK(nb);
        EXPECT_EQ(CharDump(pa), CharDump(pb));
        EXPECT_EQ(CharDump(na), CharDump(nb));
        EXPECT_EQ(pa->CharCount, pos);
        // The loaded attribute belongs to the paragraph and not to a character, so CharDump does
        // not show it and it needs its own comparison.
        EXPECT_EQ(na->LoadedCharAttr(), nb->LoadedCharAttr());
        // Only referenced objects are left on each side.
        for (TParagraph* p : {pa, na})
            for (int32_t s = 1; s <= p->ObjectSlotCount(); ++s)
                if (p->ObjectSlot(s)) {
                    // Slots count from 1 and may be empty. A filled slot whose object has no
                    // position in the text would be left over from the move, or belong to the
                    // other half.
                    EXPECT_GE(p->PositionOfObject(p->ObjectSlot(s)), 0);
                }
        // The automatic choice gives the same text.
        TestBlock c;
        TParagraph* pc = c.Append();
        // The distinct tail "yz" makes a loss or change of order at the end visible, which a run
        // of equal letters would hide. At 600 there are 602 characters to move.
        const QString plain = QString(1200, u'x') + "yz";
        pc->Insert(0, plain, 1);
        TParagraph* nc = pc->SplitAt(pos, false);
        EXPECT_EQ(pc->Text() + nc->Text(), plain);
        EXPECT_EQ(nc->CharCount, 1202 - pos);
        EXPECT_ARRAYS_OK(nc);
    }
}

// Pictures go with their characters when a paragraph is split, with their
// embedded picture, in both ways of moving the text. Before, a paragraph
// of more than 499 characters gave its pictures after the split point to
// the new paragraph without the picture: it was drawn as an empty frame
// and saved as nothing.
TEST_F(ParagraphEditText, SplitKeepsThePicturesWithTheirText) {
    struct Case {
        const char* what;
        TWPSplitMoveMode mode;
        int32_t at;
        const char* before; // the pictures left in the paragraph, then those of the new one
        const char* after;
    };
    const Case cases[] = {
        {"one by one, at the start", TWPSplitMoveMode::OneByOne, 0, "", "AB"},
        {"one by one, between", TWPSplitMoveMode::OneByOne, 300, "A", "B"},
        {"in one pass, at the start", TWPSplitMoveMode::Bulk, 0, "", "AB"},
        {"in one pass, between", TWPSplitMoveMode::Bulk, 300, "A", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the block on purpose: locals are destroyed in reverse order, so the
        // paragraphs that point to these pictures go first and never hold a dead pointer.
        TWPObject a(nullptr), b(nullptr);
        TestBlock here;
        TParagraph* p = here.Append();
        // A stands at 200 and B at 401 in a text of 802 characters. A split at 300 thus falls
        // between them and still moves 502 characters, more than the 499 mentioned above.
        p->Insert(0, QString(200, u'a'), 0);
        p->AppendNewObject(wpobjImage, false, false, 0)->SetObjRef(&a);
        p->Insert(p->CharCount, QString(200, u'b'), 0);
        p->AppendNewObject(wpobjImage, false, false, 0)->SetObjRef(&b);
        p->Insert(p->CharCount, QString(400, u'c'), 0);
        TParagraph* n = p->SplitAt(c.at, false, c.mode);
        ASSERT_NE(n, nullptr);
        const auto pictures = [&](TParagraph* q) {
            std::string out;
            for (int32_t i = 0; i < q->CharCount; ++i)
                if (TWPTextObj* o = q->GetObjectRef(i); o && o->ObjType() == wpobjImage)
                    out += o->ObjRef() == &a ? "A" : o->ObjRef() == &b ? "B" : "-";
            return out;
        };
        EXPECT_EQ(pictures(p), c.before);
        EXPECT_EQ(pictures(n), c.after);
        EXPECT_ARRAYS_OK(p);
        EXPECT_ARRAYS_OK(n);
    }
}

// A split at 0 leaves the old paragraph empty in front of the text. The new one takes the text and
// must also carry the indent and the keep attribute.
TEST_F(ParagraphEditText, SplitAttributesAndPlacement) {
    TParagraph* p = block.Append("abc");
    p->ASet(WPAT_IndentLeft, 100);
    p->ASet(WPAT_ParKeep, 1);
    p->ASet(WPAT_BorderTypeL, 1);
    p->ASet(WPAT_BGColor, 3);
    // At position 0 of the first paragraph: borders and shading leave P,
    // P loses its keep attribute, N has the text.
    TParagraph* n = p->SplitAt(0, false);
    EXPECT_EQ(n->Text(), "abc");
    EXPECT_EQ(p->NextPar(), n);
    EXPECT_FALSE(p->AHasAttrib(WPAT_BorderTypeL));
    EXPECT_FALSE(p->AHasAttrib(WPAT_BGColor));
    EXPECT_FALSE(p->AHasAttrib(WPAT_ParKeep));
    EXPECT_EQ(n->AGetDef(WPAT_IndentLeft, 0), 100);
    EXPECT_EQ(n->AGetDef(WPAT_ParKeep, 0), 1);

    // A cell's new paragraph becomes its first child.
    TParagraph* cell = block.Append("cell");
    // This flag alone makes the paragraph a cell for the split. Without it the new paragraph would
    // be placed beside it, as in the first half of the test.
    cell->prop.insert(paprIsTable);
    TParagraph* c = cell->SplitAt(2, false);
    EXPECT_EQ(cell->ChildPar(), c);
    EXPECT_EQ(c->Text(), "ll");
    EXPECT_EQ(cell->Text(), "ce");
}

// The inner margins, the shading and the lines of a cell are the cell's:
// the paragraph a split makes inside it takes its other attributes, or the
// line would stand in a box of its own, moved by the cell's margins and
// keeping the cell's old shading once the cell gets another.
TEST_F(ParagraphEditText, ACellsSplitLeavesTheCellsBoxToTheCell) {
    struct Box {
        uint8_t code;
        int32_t value;
    };
    const Box box[] = {{WPAT_PaddingLeft, 283},  {WPAT_PaddingRight, 113}, {WPAT_PaddingTop, 170},
                       {WPAT_PaddingBottom, 57}, {WPAT_PaddingAll, 40},    {WPAT_BGColor, 18},
                       {WPAT_ShadingValue, 20},  {WPAT_BorderTypeL, 1},    {WPAT_BorderFlags, 15}};
    // Start, middle and end of the four letters. At 0 the rule differs from an ordinary paragraph,
    // which loses borders and shading there: the cell must keep them even though its text leaves.
    for (const int32_t at : {0, 2, 4}) {
        SCOPED_TRACE(at);
        TParagraph* cell = block.Append("cell");
        cell->prop.insert(paprIsTable);
        cell->ASet(WPAT_IndentLeft, 100);
        cell->ASet(WPAT_Alignment, 2);
        for (const Box& b : box)
            cell->ASet(b.code, b.value);
        TParagraph* c = cell->SplitAt(at, false);
        ASSERT_EQ(cell->ChildPar(), c);
        for (const Box& b : box) {
            // Checks that the attribute is absent and not merely 0, since a stored 0 would still
            // be a setting of the child's own.
            EXPECT_FALSE(c->AHasAttrib(b.code)) << int(b.code);
            EXPECT_EQ(cell->AGetDef(b.code, 0), b.value) << int(b.code);
        }
        // Indent and alignment are not part of the cell's box, so the child must inherit them.
        // This guards against a split that simply copies nothing.
        EXPECT_EQ(c->AGetDef(WPAT_IndentLeft, 0), 100);
        EXPECT_EQ(c->AGetDef(WPAT_Alignment, 0), 2);
    }
}

// A paragraph of a part in text columns keeps its columns wherever it is
// split: the paragraph made by Enter stays in the columns with the text
// before it (without them it was laid out over the whole width, and ended
// the columns there).
TEST_F(ParagraphEditText, SplitKeepsTheTextColumns) {
    struct Case {
        const char* what;
        int32_t at;
    };
    // At 0 the old paragraph is left empty, and at 6, the length of "Absatz", the new one is. The
    // empty side has to keep the columns as well.
    const Case cases[] = {{"at the start", 0}, {"inside", 3}, {"at the end", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBlock here;
        TParagraph* p = here.Append("Absatz");
        p->ASet(WPAT_COLUMNS, 2);
        p->ASet(WPAT_COLUMN_X, 566);
        p->ASet(WPAT_COLFLAGS, 1);
        // Two numbers packed into one value: 4000 fits into the low 14 bits (at most 16383) and
        // 300 sits above them. The split must carry the value over unchanged.
        p->ASet(WPAT_COLRES1, 4000 | (300 << 14));
        p->ASet(WPAT_COLRES2, 5000);
        TParagraph* n = p->SplitAt(c.at, false);
        ASSERT_NE(n, nullptr);
        for (TParagraph* q : {p, n}) {
            // The defaults given to AGetDef differ from the expected values, so an attribute that
            // was not copied fails the check instead of being hidden by its default.
            EXPECT_EQ(q->AGetDef(WPAT_COLUMNS, 1), 2);
            EXPECT_EQ(q->AGetDef(WPAT_COLUMN_X, 0), 566);
            EXPECT_EQ(q->AGetDef(WPAT_COLFLAGS, 0), 1);
            EXPECT_EQ(q->AGetDef(WPAT_COLRES1, 0), 4000 | (300 << 14));
            EXPECT_EQ(q->AGetDef(WPAT_COLRES2, 0), 5000);
            // This code was never set, so it must not appear in either paragraph: the split copies
            // what is there and does not fill up the rest.
            EXPECT_FALSE(q->AHasAttrib(WPAT_COLRES3));
        }
    }
}

// The second argument of SplitAt decides whether the document gets entries. When asked, it gets
// two in fixed order: the text of the old paragraph to be replaced, then the new paragraph to be
// deleted, which together take the split back.
TEST_F(ParagraphEditText, SplitRecordsWhenAskedAndRestoresTheSwitch) {
    RecordingDocument doc;
    block.document = &doc;
    TParagraph* p = block.Append("abcdef");
    TParagraph* n = p->SplitAt(3, true);
    ASSERT_EQ(doc.entries.size(), 2u);
    EXPECT_EQ(doc.entries[0].style, p);
    EXPECT_EQ(doc.entries[0].type, wpuReplaceParText);
    EXPECT_EQ(doc.entries[1].style, n);
    EXPECT_EQ(doc.entries[1].type, wpuDeletePar);
    // Emptied first, so that a single entry from the second split would be noticed.
    doc.entries.clear();
    p->SplitAt(1, false);
    EXPECT_TRUE(doc.entries.empty());
}

// Both forms of SetText, with and without an attribute, must drop the objects together with the
// old characters. The new texts are longer than the old ones, so the place where the object stood
// is taken by an ordinary character and must not lead to an object any more.
TEST_F(ParagraphEditText, SetTextClearsTheObjectArrays) {
    TParagraph* p = block.Append("ab");
    p->AppendNewObject(wpobjBookmark, false, false, 0);
    ASSERT_TRUE(p->HasObjects());
    p->SetText("xyzuvw");
    EXPECT_FALSE(p->HasObjects());
    for (int32_t i = 0; i < p->CharCount; ++i)
        EXPECT_EQ(p->GetObjectRef(i), nullptr);
    EXPECT_EQ(p->Text(), "xyzuvw");
    EXPECT_ARRAYS_OK(p);
    p->AppendNewObject(wpobjBookmark, false, false, 0);
    p->SetText("12345678", 3u);
    EXPECT_FALSE(p->HasObjects());
    EXPECT_EQ(p->CharAttr[0], 3u);
    EXPECT_ARRAYS_OK(p);
}

// Only CR LF starts a new child here; a lone CR is dropped, so "b\rx" becomes "bx". InsertEx
// differs, as it splits at a lone CR too. The attribute -1 means none given: the text and the
// children then take the loaded attribute 4.
TEST_F(ParagraphEditText, SetAllTextMakesChildren) {
    TParagraph* p = block.Append("alt");
    p->SetLoadedCharAttr(4);
    p->SetAllText("a\r\nb\rx\r\nc", -1);
    EXPECT_EQ(DumpTree(p), "a| bx| c");
    EXPECT_EQ(p->CharAttr[0], 4u);
    EXPECT_EQ(p->ChildPar()->LoadedCharAttr(), 4u);
}

// Each case starts from the same record, size 1000 and style mask 5, and states whether the code
// is present afterwards and with what value. Subtracting 3000 from 1000 stops at 0 but keeps the
// code, while wpDelete removes it. For the mask, 5 or 2 gives 7, and 5 without 4 gives 1. Adding 2
// to a code that is not there counts from 0 and creates it.
TEST_F(ParagraphEditText, CharAttrModifyModes) {
    TWPAttrCache* cache = block.RTFProps()->Attributes();
    ASSERT_NE(cache, nullptr);
    TWPCharAttr base;
    base.SetCode(WPAT_CharFontSize, 1000);
    base.SetCode(WPAT_CharStyleMask, 0x5);
    const uint32_t idx = uint32_t(cache->GetIndex(base));
    struct Case {
        TWPCharAttrModifyMode mode;
        int code;
        int32_t value;
        bool has;
        int32_t expect;
    };
    const std::vector<Case> cases = {
        {wpSetValue, WPAT_CharFontSize, 1200, true, 1200},
        {wpDelete, WPAT_CharFontSize, 0, false, 0},
        {wpAddValue, WPAT_CharFontSize, 200, true, 1200},
        {wpSubtractValue, WPAT_CharFontSize, 300, true, 700},
        {wpSubtractValue, WPAT_CharFontSize, 3000, true, 0},
        {wpOrValue, WPAT_CharStyleMask, 0x2, true, 0x7},
        {wpAndNotValue, WPAT_CharStyleMask, 0x4, true, 0x1},
        {wpAddValue, WPAT_CharBGColor, 2, true, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        // Shares the RTF properties of the fixture's block, because idx is an index into that
        // attribute cache and would mean nothing in another one.
        TestBlock b(block.RTFProps());
        TParagraph* p = b.Append();
        p->InsertQuickly(0, "abcd", idx | WPCharFlagSpellChecked);
        p->CharAttrModify(k.code, k.value, k.mode, 1, 2);
        for (int32_t i : {1, 2}) {
            TWPCharAttr rec;
            // The stored word is only an index with flags on top, so the record has to be fetched
            // from the cache before its codes can be read.
            cache->GetCharAttr(p->CharAttr[size_t(i)], rec);
            EXPECT_EQ(rec.HasCode(k.code), k.has);
            EXPECT_EQ(int32_t(rec.Value(k.code)), k.expect);
            // The change swaps the index in the word, but the flag bits beside it must survive.
            EXPECT_TRUE(p->CharAttr[size_t(i)] & WPCharFlagSpellChecked);
        }
        EXPECT_EQ(p->CharAttr[0], idx | WPCharFlagSpellChecked);
        EXPECT_EQ(p->CharAttr[3], idx | WPCharFlagSpellChecked);
        // Equal records get the same index, so two characters changed alike must end up with equal
        // words.
        EXPECT_EQ(p->CharAttr[1], p->CharAttr[2]);
    }
    // Colour values go through the colour table.
    TParagraph* p = block.Append("ab");
    // The range reaches beyond the two characters and is cut at the end. With wpSetColorValue the
    // record stores an index into the colour table instead of the colour, so the check below looks
    // it up there.
    p->CharAttrModify(WPAT_CharColor, 0x0000FF, wpSetColorValue, 0, 5);
    TWPCharAttr rec;
    cache->GetCharAttr(p->CharAttr[1], rec);
    EXPECT_EQ(block.RTFProps()->GetColorTable(rec.Value(WPAT_CharColor)), TColor(0x0000FF));
    // Codes above 16 change nothing.
    const uint32_t before = p->CharAttr[0];
    // 17 is the first code past the limit, so this tests the boundary itself.
    p->CharAttrModify(17, 5, wpSetValue, 0, 2);
    EXPECT_EQ(p->CharAttr[0], before);
}

TEST_F(ParagraphEditText, OverwriteExchangeAppendAndFlags) {
    TParagraph* p = block.Append("abc");
    // Returns the position after the last character written, 1 + 4 = 5. The text grows from 3 to 5
    // characters because the new one runs past the end.
    EXPECT_EQ(p->Overwrite(1, "XYZW", 2), 5);
    EXPECT_EQ(p->Text(), "aXYZW");
    p->Exchange(0, 4);
    EXPECT_EQ(p->Text(), "WXYZa");
    p->Exchange(0, 9); // outside: nothing
    EXPECT_EQ(p->Text(), "WXYZa");
    p->Append("!");
    // Text appended without an attribute takes that of the last character before it.
    EXPECT_EQ(p->CharAttr[5], p->CharAttr[4]);
    p->AppendChar(u'?', 7);
    EXPECT_EQ(p->Text(), "WXYZa!?");
    // AppendChar must leave room for at least one more character in the arrays.
    EXPECT_GE(p->CharMax() - p->CharCount, 1);
    // The end is exclusive: characters 1 and 2 get the flag and 3 does not. The 5 in the low bits
    // must not reach the index, which stays 2 and does not become 7.
    p->AddFlagAttr(1, 3, WPCharFlagDelete | 5);
    EXPECT_TRUE(p->CharAttr[1] & WPCharFlagDelete);
    EXPECT_EQ(p->CharAttr[1] & 0xFFFFFF, 2u); // low bits of the flag are ignored
    EXPECT_FALSE(p->CharAttr[3] & WPCharFlagDelete);
    // A line has to exist before its fields can be set. It covers all 7 characters, so that the
    // deletion below has a line length to correct.
    p->MakeLine(0);
    p->Lines[0].CharStart = 0;
    p->Lines[0].CharPLen = p->CharCount;
    // Removes the marked X and Y, and the line shrinks with them from 7 to 5. The return value
    // tells whether anything was deleted, so the second call, with no marks left, gives false.
    EXPECT_TRUE(p->DeleteMarkedChar(false));
    EXPECT_EQ(p->Text(), "WZa!?");
    EXPECT_EQ(p->Lines[0].CharPLen, 5);
    EXPECT_ARRAYS_OK(p);
    EXPECT_FALSE(p->DeleteMarkedChar(false));
    TParagraph* q = block.Append("12");
    p->Append(q);
    EXPECT_EQ(p->Text(), "WZa!?12");
    EXPECT_ARRAYS_OK(p);
}

} // namespace

namespace {

// Random edits on a small tree: after every step the arrays of every
// paragraph are consistent and the links hold.
TEST(ParagraphEditRandom, ArraysStayConsistent) {
    // The seed and the step number appear in a failure message, which is enough to find the
    // sequence of edits that led to it.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        TestBlock block;
        block.Append("Anfang");
        uint32_t state = seed;
        auto next = [&](uint32_t n) {
            // A linear congruential generator; the unsigned product wraps by definition. Its
            // lowest bits repeat after short periods, hence the shift by 8 before the remainder.
            // For n = 0 it gives 0 instead of dividing by zero.
            state = state * 1664525u + 1013904223u;
            return n ? (state >> 8) % n : 0u;
        };
        for (int step = 0; step < 300; ++step) {
            // Collected anew for each step, since splits and joins add and remove paragraphs and
            // an old list could hold pointers to deleted ones.
            std::vector<TParagraph*> all = WalkNext(block.FirstPar());
            TParagraph* p = all[next(uint32_t(all.size()))];
            // Runs from -1 to CharCount, so the edits also get a position before the text and one
            // just behind it. An empty paragraph gives -1 or 0.
            const int32_t at = int32_t(next(uint32_t(p->CharCount + 2))) - 1;
            switch (next(11)) {
            case 0:
                p->Insert(at, QStringLiteral("xyz").left(int(next(3)) + 1), next(4));
                break;
            case 1:
                p->DeleteChar(at);
                break;
            case 2:
                p->DeleteChars(at, int32_t(next(5)));
                break;
            case 3:
                // Both lengths can be 0, so this also covers a pure deletion, a pure insertion and
                // a replace that does nothing.
                p->Replace(at, int32_t(next(4)), QStringLiteral("ab").left(int(next(3))));
                break;
            case 4:
                p->Overwrite(at, QStringLiteral("OW"), 2);
                break;
            case 5:
                p->AppendNewObject(wpobjBookmark, false, false, 1);
                break;
            case 6:
                p->AppendNewObjectPair(wpobjHyperlink, "in", 3);
                break;
            case 7:
                // Splitting and InsertEx each add one paragraph, and both stop at 40, which keeps
                // the tree small enough to check completely after every step.
                if (all.size() < 40)
                    p->SplitAt(at, false,
                               next(2) ? TWPSplitMoveMode::Bulk : TWPSplitMoveMode::OneByOne);
                break;
            case 8:
                p->DeleteParagraphEnd();
                break;
            case 9: {
                // InsertEx writes the new index back through its argument, so it needs a variable
                // of its own: at is const.
                int32_t idx = at;
                if (all.size() < 40) p->InsertEx(idx, QStringLiteral("a\r\nb"), 1);
                break;
            }
            case 10:
                p->CharAttrModify(WPAT_CharFontSize, 900, wpAddValue, at, 3);
                break;
            }
            // Checks every paragraph and not only the edited one, because a split or join also
            // touches its neighbours. ASSERT ends the test at the first error, as later edits on
            // broken arrays would only hide the step that caused it.
            for (TParagraph* q = block.FirstPar(); q; q = q->Next())
                ASSERT_EQ(q->CheckCharArrays(), QString()) << "step " << step;
            ASSERT_EQ(CheckLinks(block.FirstPar(), nullptr), QString()) << "step " << step;
        }
    }
}

} // namespace
