/*
 * Exercises the editor's hyperlink, bookmark, footnote and image commands on small documents and
 * compares the resulting text, objects and cursor. Make starts a fresh document, Build appends
 * text and objects to a paragraph from a short script, then a command runs on edit, usually after
 * cur has been placed. In scripts a dot starts text, an underscore is a space, and braces or #
 * insert objects whose names become keys of open and closing. Shape prints paired objects as
 * braces and single ones as #. Every object takes one position like a character, so the expected
 * positions count objects too.
 */
#include "links_fixture.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj_list.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace verbora {
namespace {

using testing::LinksTest;

// ---------------------------------------------------------------------------
// Hyperlinks
// ---------------------------------------------------------------------------

TEST_F(LinksTest, InputHyperlinkTypesTheTextBetweenANewPairAndStepsBehindIt) {
    // The cursor stands between the two letters. The result is a at 0, the opening object at 1,
    // the six letters at 2 to 7, the closing object at 8 and b at 9, which is why the cursor must
    // end at 9.
    Make({QStringLiteral("ab")});
    cur->MoveTo(Par(0), 1);
    TWPTextObj* link = edit->InputHyperlink(QStringLiteral("Schule"), QStringLiteral("http://s"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{Schule}b"));
    EXPECT_TRUE(link->IsOpening());
    EXPECT_EQ(link->Source(), QStringLiteral("http://s"));
    EXPECT_EQ(link->EmbeddedText(), QStringLiteral("Schule"));
    EXPECT_EQ(cur->active_paragraph, Par(0));
    EXPECT_EQ(cur->active_posinpar, 9); // behind the closing object
}

// Whether a link is changed or created depends on the selection alone. In x{text}y ab the opening
// object is at 1, the text at 2 to 5 and the closing object at 6, so 2 to 6 covers the link's text
// without its objects, while 9 to 11 covers the final ab.
TEST_F(LinksTest, InputHyperlinkOnALinksTextChangesItsTargetElseWrapsTheSelection) {
    struct Case {
        int from, to;
        QString shape;
        bool sameLink;
    };
    const Case cases[] = {
        {2, 6, QStringLiteral("x{text}y ab"), true},     // exactly the link's text
        {9, 11, QStringLiteral("x{text}y {ab}"), false}, // plain text is wrapped
    };
    for (const Case& c : cases) {
        // Both rows alter the paragraph or the target, so each one starts from a rebuilt document,
        // and open and closing then refer to that row's objects.
        Make();
        Build(Par(0), wpobjHyperlink, ".x {L .text }L .y_ab");
        open["L"]->SetSource(QStringLiteral("alt"));
        cur->SelectFromHere(Par(0), c.from);
        cur->SelectToHere(Par(0), c.to);
        TWPTextObj* got = edit->InputHyperlink(QStringLiteral("neu"));
        ASSERT_NE(got, nullptr) << c.from;
        EXPECT_EQ(Shape(Par(0)), c.shape) << c.from;
        // Comparing pointers separates the two outcomes: a retargeted link must be the very object
        // that Build made, a wrapped selection must return a different one.
        EXPECT_EQ(got == open["L"], c.sameLink) << c.from;
        EXPECT_EQ(got->Source(), QStringLiteral("neu")) << c.from;
        // A pair carries its target on both objects, so retargeting has to update the closing one
        // as well. In the other row the existing link must keep alt, which shows that the new
        // target went only to the new pair.
        if (c.sameLink)
            EXPECT_EQ(closing["L"]->Source(), QStringLiteral("neu"));
        else
            EXPECT_EQ(open["L"]->Source(), QStringLiteral("alt"));
    }
}

// The two calls differ on an opening object. At position 3 ReadHyperlink still reports the outer
// link, because the cursor stands in front of the inner one, while HyperlinkAtCP returns the inner
// object itself. On the inner closing object at 5 both report the inner link.
TEST_F(LinksTest, ReadHyperlinkAndHyperlinkAtCPReportTheInnermostLink) {
    Make();
    // a { b { c } d } e     positions: a0 {1 b2 {3 c4 }5 d6 }7 e8
    Build(Par(0), wpobjHyperlink, ".a {L1 .b {L2 .c }L2 .d }L1 .e");
    open["L1"]->SetSource(QStringLiteral("aussen"));
    open["L2"]->SetSource(QStringLiteral("innen"));
    struct Case {
        int pos;
        bool found;
        const char* link;
        const char* stamp;
        TWPTextObj* atCP;
    };
    // The rows hold pointers taken from open, so the table can only be filled after Build has run.
    // Nothing in the loop changes the document, so one document serves all rows.
    const Case cases[] = {
        {0, false, "", "", nullptr},
        {2, true, "bcd", "aussen", open["L1"]},
        {4, true, "c", "innen", open["L2"]},
        {5, true, "c", "innen", open["L2"]},    // on the inner closing object
        {3, true, "bcd", "aussen", open["L2"]}, // on the inner opening object
        {8, false, "", "", nullptr},
    };
    for (const Case& c : cases) {
        cur->MoveTo(Par(0), c.pos);
        // Both strings start with junk, so the rows without a link prove that ReadHyperlink
        // empties its outputs instead of leaving them as they were.
        QString link = QStringLiteral("x"), stamp = QStringLiteral("y");
        EXPECT_EQ(edit->ReadHyperlink(link, stamp), c.found) << c.pos;
        EXPECT_EQ(link, QString::fromUtf8(c.link)) << c.pos;
        EXPECT_EQ(stamp, QString::fromUtf8(c.stamp)) << c.pos;
        EXPECT_EQ(edit->HyperlinkAtCP(), c.atCP) << c.pos;
    }
}

// Positions are a at 0, the first opening object at 1, eins at 2 to 5, its closing object at 6, b
// at 7 and the second link from 8 on. Moving to a target therefore ends on the opening object at
// 1, and an unknown target gives false.
TEST_F(LinksTest, HyperlinkSelectAndMoveToFindTheLinkByItsTarget) {
    Make();
    Build(Par(0), wpobjHyperlink, ".a {L1 .eins }L1 .b {L2 .zwei }L2");
    open["L1"]->SetSource(QStringLiteral("http://1"));
    open["L2"]->SetSource(QStringLiteral("http://2"));
    EXPECT_TRUE(edit->HyperlinkSelect(QStringLiteral("http://2"), true));
    EXPECT_EQ(Selected(), QStringLiteral("zwei"));
    EXPECT_TRUE(edit->HyperlinkMoveTo(QStringLiteral("http://1")));
    EXPECT_EQ(cur->active_posinpar, 1);
    EXPECT_FALSE(edit->HyperlinkSelect(QStringLiteral("http://3"), true));
}

// The script yields a, a space, the opening object at 2, link at 3 to 6, the closing object at 7,
// a space and b. Cursor 3 is on the first letter of the link and 7 on its closing object; both
// count as inside. Removing the text leaves the two outer spaces side by side.
TEST_F(LinksTest, DeleteHyperlinkKeepsOrRemovesTheText) {
    struct Case {
        bool removeText;
        int cursorAt;
        QString shape;
    };
    const Case cases[] = {
        {false, 3, QStringLiteral("a link b")},
        {true, 3, QStringLiteral("a  b")},
        {false, 7, QStringLiteral("a link b")},  // on the closing object
        {true, 0, QStringLiteral("a {link} b")}, // outside any link: nothing
    };
    for (const Case& c : cases) {
        Make();
        Build(Par(0), wpobjHyperlink, ".a_ {L .link }L ._b");
        cur->MoveTo(Par(0), c.cursorAt);
        edit->DeleteHyperlink(c.removeText);
        EXPECT_EQ(Shape(Par(0)), c.shape) << c.removeText << c.cursorAt;
        // Rows with the cursor in the link must leave no hyperlink object behind, not even half a
        // pair. The row at position 0 is exempt, since its link has to survive.
        EXPECT_FALSE(Par(0)->HasObjects(false, {wpobjHyperlink}) && c.cursorAt != 0);
    }
}

// The old notation: text with underline mode 6, then hidden text holding
// the target.
class OldLinksTest : public LinksTest {
protected:
    // Gives the attribute index for one of three looks: plain, link text or hidden target. Link
    // text sets both style bits in the mask but only underline in the ON value, so it is
    // explicitly not hidden. No caller passes true for both arguments.
    uint32_t Attr(bool doubleUnderline, bool hidden) {
        TWPCharAttr rec;
        if (doubleUnderline) {
            rec.SetCode(WPAT_UnderlineMode, 6);
            rec.SetCode(WPAT_CharStyleMask, WPSTY_UNDERLINE | WPSTY_HIDDEN);
            rec.SetCode(WPAT_CharStyleON, WPSTY_UNDERLINE);
        }
        if (hidden) {
            rec.SetCode(WPAT_CharStyleMask, WPSTY_HIDDEN);
            rec.SetCode(WPAT_CharStyleON, WPSTY_HIDDEN);
        }
        return uint32_t(Doc()->RTFProps()->Attributes()->GetIndex(rec));
    }
    void Add(TParagraph* p, const QString& text, uint32_t attr) { p->Append(text, attr); }
    // Reads back the character attribute at a position. Only the low 24 bits of a CharAttr entry
    // are the index into the attribute cache, so the upper bits are masked off before the lookup.
    TWPCharAttr At(TParagraph* p, int pos) {
        TWPCharAttr rec;
        Doc()->RTFProps()->Attributes()->GetCharAttr(p->CharAttr[size_t(pos)] & 0xFFFFFF, rec);
        return rec;
    }
};

TEST_F(OldLinksTest, ConvertOldLinksAsACaseTable) {
    struct Case {
        bool onlyIfHidden;
        int count;
        QString first, second;
        QString target;
    };
    const Case cases[] = {
        {true, 1, QStringLiteral("siehe {hier} ende"), QStringLiteral("nur unterstrichen"),
         QStringLiteral("http://x")},
        {false, 2, QStringLiteral("siehe {hier} ende"), QStringLiteral("nur {unterstrichen}"),
         QStringLiteral("http://x")},
    };
    for (const Case& c : cases) {
        Make({QString(), QString()});
        // Four runs with different attributes make up the old link in its surroundings: plain
        // text, link text, the hidden target directly behind it, then plain text again. The second
        // paragraph has link text with nothing hidden after it.
        Add(Par(0), QStringLiteral("siehe "), Attr(false, false));
        Add(Par(0), QStringLiteral("hier"), Attr(true, false));
        Add(Par(0), QStringLiteral("http://x"), Attr(false, true));
        Add(Par(0), QStringLiteral(" ende"), Attr(false, false));
        Add(Par(1), QStringLiteral("nur "), Attr(false, false));
        Add(Par(1), QStringLiteral("unterstrichen"), Attr(true, false));
        EXPECT_EQ(edit->HyperlinkConvertOldVRB3Links(c.onlyIfHidden), c.count) << c.onlyIfHidden;
        EXPECT_EQ(Shape(Par(0)), c.first) << c.onlyIfHidden;
        EXPECT_EQ(Shape(Par(1)), c.second) << c.onlyIfHidden;
        // The six characters of "siehe " fill 0 to 5, so the opening object is at 6, hier at 7 to
        // 10 and the closing object at 11. The loop below runs from 6 to 11 and so checks the
        // objects' own attributes too.
        TWPTextObj* link = ObjAt(Par(0), 6);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->ObjType(), wpobjHyperlink);
        EXPECT_EQ(link->Source(), c.target);
        // The link text lost the double underline and the hidden style.
        for (int i = 6; i <= 11; ++i) {
            const TWPCharAttr a = At(Par(0), i);
            EXPECT_EQ(a.Value(WPAT_UnderlineMode), 0) << i;
            EXPECT_EQ(a.Value(WPAT_CharStyleON) & (WPSTY_UNDERLINE | WPSTY_HIDDEN), 0) << i;
        }
        // Text left unconverted keeps its marks.
        if (c.onlyIfHidden) {
            // Position 4 is the first letter of unterstrichen, behind the four characters of "nur
            // ".
            EXPECT_EQ(At(Par(1), 4).Value(WPAT_UnderlineMode), 6);
        }
    }
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------

TEST_F(LinksTest, BookmarkFindGivesTheAbsolutePositionOfTheOpeningObject) {
    // An absolute position counts the characters of earlier paragraphs plus one for each paragraph
    // end. The opening object is at 2 in the second paragraph, behind ab, which gives 8. Names
    // match without regard to case, and an unknown name gives -1.
    Make({QStringLiteral("erste"), QString()});
    Build(Par(1), wpobjBookmark, ".ab {Ziel .x }Ziel");
    struct Case {
        const char* name;
        int32_t pos;
    };
    const Case cases[] = {
        {"Ziel", 6 + 2}, // five characters and the end of the first paragraph
        {"ZIEL", 8},
        {"fehlt", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit->BookmarkFind(QString::fromLatin1(c.name)), c.pos) << c.name;
}

TEST_F(LinksTest, BookmarkMoveToAndMoveToNext) {
    Make();
    // x0 {1 a2 }3 y4 {5 b6 }7 z8
    Build(Par(0), wpobjBookmark, ".x {A .a }A .y {B .b }B .z");
    // No bookmark is called egal, so the hit at 5 shows that true makes the search ignore the name
    // and take the next bookmark behind the cursor.
    cur->MoveTo(Par(0), 4);
    EXPECT_TRUE(edit->BookmarkMoveToNext(QStringLiteral("egal"), true));
    EXPECT_EQ(cur->active_posinpar, 5);
    // A exists, but only in front of the cursor. The search runs forward without wrapping round,
    // and a failed one leaves the cursor where it was.
    cur->MoveTo(Par(0), 4);
    EXPECT_FALSE(edit->BookmarkMoveToNext(QStringLiteral("A"), false));
    EXPECT_EQ(cur->active_posinpar, 4);
    EXPECT_TRUE(edit->BookmarkMoveTo(QStringLiteral("a")));
    EXPECT_EQ(cur->active_posinpar, 1);
    // With true the selection covers just the text between the objects. With false it takes in
    // both objects as well, hence the length 3 for positions 5 to 7.
    EXPECT_TRUE(edit->BookmarkSelect(QStringLiteral("B"), true));
    EXPECT_EQ(Selected(), QStringLiteral("b"));
    EXPECT_TRUE(edit->BookmarkSelect(QStringLiteral("B"), false));
    EXPECT_EQ(cur->SelLength(), 3);
}

// BM1 and bmX both begin with bm when case is ignored and lose their objects but keep their text.
// The name xbm merely contains the letters, so its pair stays, now opening at position 2 behind a
// and b.
TEST_F(LinksTest, BookmarkDeleteInParComparesThePrefixWithoutCase) {
    Make();
    Build(Par(0), wpobjBookmark, "{BM1 .a }BM1 {bmX .b }bmX {xbm .c }xbm");
    EXPECT_TRUE(edit->BookmarkDeleteInPar(QStringLiteral("bm"), Par(0)));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("ab{c}"));
    EXPECT_EQ(ObjAt(Par(0), 2)->Name(), QStringLiteral("xbm"));
    // The return value tells whether something was deleted: a second run finds no match left, and
    // a null paragraph is accepted and also gives false.
    EXPECT_FALSE(edit->BookmarkDeleteInPar(QStringLiteral("bm"), Par(0)));
    EXPECT_FALSE(edit->BookmarkDeleteInPar(QStringLiteral("bm"), nullptr));
}

// With both flags false the objects go and the text stays, so the flags do not simply mean "remove
// this part". The objects survive a match only when the text flag is set alone, which leaves an
// empty pair.
TEST_F(LinksTest, BookmarkDeleteWithAndWithoutTextAndMarks) {
    struct Case {
        const char* name;
        bool marks, text;
        QString shapes;
    };
    const Case cases[] = {
        {"*ALL*", false, false, QStringLiteral("a b c|d")}, // markers only, all of them
        {"M1", false, false, QStringLiteral("a b {c|}d")},
        {"M1", true, true, QStringLiteral("a  {c|}d")},    // text and marks
        {"M1", false, true, QStringLiteral("a {} {c|}d")}, // text only
        {"M2", true, true, QStringLiteral("a {b} d")},     // across paragraphs
        {"fehlt", true, true, QStringLiteral("a {b} {c|}d")},
    };
    for (const Case& c : cases) {
        // M2 opens in the first paragraph and closes in the second. Shapes separates paragraphs
        // with a bar, so the M2 row, whose result has no bar, also shows that deleting its text
        // joins the two paragraphs.
        Make({QString(), QString()});
        Build(Par(0), wpobjBookmark, ".a_ {M1 .b }M1 ._ {M2 .c");
        Build(Par(1), wpobjBookmark, "}M2 .d");
        edit->BookmarkDelete(QString::fromLatin1(c.name), c.marks, c.text);
        EXPECT_EQ(Shapes(), c.shapes) << c.name << c.marks << c.text;
    }
}

// Covers the same layout as the deletion test above, with M2 spanning two paragraphs. Removing its
// objects must not join them, so the bar stays in each expected value; m2 matching M2 shows that
// case is ignored.
TEST_F(LinksTest, BookmarkDeleteMarkersKeepsTheText) {
    struct Case {
        const char* name;
        QString shapes;
    };
    const Case cases[] = {
        {"*ALL*", QStringLiteral("a b c|d")},
        {"m2", QStringLiteral("a {b} c|d")},
        {"fehlt", QStringLiteral("a {b} {c|}d")},
    };
    for (const Case& c : cases) {
        Make({QString(), QString()});
        Build(Par(0), wpobjBookmark, ".a_ {M1 .b }M1 ._ {M2 .c");
        Build(Par(1), wpobjBookmark, "}M2 .d");
        edit->BookmarkDeleteMarkers(QString::fromLatin1(c.name));
        EXPECT_EQ(Shapes(), c.shapes) << c.name;
    }
    // The variant without a name must give the same result as the *ALL* row.
    Make({QString(), QString()});
    Build(Par(0), wpobjBookmark, ".a_ {M1 .b }M1 ._ {M2 .c");
    Build(Par(1), wpobjBookmark, "}M2 .d");
    edit->BookmarkDeleteAllMarkers();
    EXPECT_EQ(Shapes(), QStringLiteral("a b c|d"));
}

TEST_F(LinksTest, BookmarkForceInParNamesANewBookmarkByTheFormat) {
    // Hostile formats: only the first "%d" takes the tag, "%%" gives "%",
    // everything else stays as written.
    struct Case {
        const char* format;
        QString expected; // "T" stands for the tag
    };
    const Case cases[] = {
        {"BM%d", QStringLiteral("BMT")},         {"%s%d", QStringLiteral("%sT")},
        {"%n-%d-%d", QStringLiteral("%n-T-%d")}, {"ohne", QStringLiteral("ohne")},
        {"100%%_%d", QStringLiteral("100%_T")},  {"%", QStringLiteral("%")},
    };
    for (const Case& c : cases) {
        Make({QStringLiteral("Kapitel"), QString()});
        const QString name = edit->BookmarkForceInPar(Par(0), QString::fromLatin1(c.format));
        ASSERT_EQ(Shape(Par(0)), QStringLiteral("{Kapitel}")) << c.format;
        TWPTextObj* bm = ObjAt(Par(0), 0);
        QString expected = c.expected;
        // The number is taken from the object's own tag, so the test does not depend on how tags
        // are handed out. For the first row a tag of 5, say, would turn BMT into BM5.
        expected.replace(QLatin1Char('T'), QString::number(bm->Tag()));
        EXPECT_EQ(name, expected) << c.format;
        EXPECT_EQ(bm->Name(), expected) << c.format;
        // Kapitel fills 1 to 7 between the objects, so 8 is the closing one. Only the opening
        // object of a bookmark made here carries the name.
        EXPECT_TRUE(ObjAt(Par(0), 8)->Name().isEmpty()) << c.format;
        // The whole paragraph ends up inside the pair, yet no selection may be left behind for the
        // user.
        EXPECT_FALSE(cur->IsSelected()) << c.format;
        // A paragraph that has one keeps it.
        EXPECT_EQ(edit->BookmarkForceInPar(Par(0), QStringLiteral("X%d")), expected);
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("{Kapitel}"));
    }
    // An empty paragraph gets an empty pair at its start.
    EXPECT_FALSE(edit->BookmarkForceInPar(Par(1), QStringLiteral("E%d")).isEmpty());
    EXPECT_EQ(Shape(Par(1)), QStringLiteral("{}"));
}

// Build appends to the eight letters of Vorspann: a space at 8, the opening object at 9, markiert
// at 10 to 17 and the closing object at 18.
TEST_F(LinksTest, BookmarkLookupsAtPositionsAndPoints) {
    Make({QStringLiteral("Vorspann")});
    Build(Par(0), wpobjBookmark, "._ {Stelle .markiert }Stelle ._Rest");
    TWPTextObj* bm = open["Stelle"];
    EXPECT_EQ(edit->BookmarkFirstObjInPar(Par(0)), bm);
    EXPECT_EQ(edit->BookmarkFirstInPar(Par(0)), QStringLiteral("Stelle"));
    EXPECT_EQ(edit->BookmarkFirstObjInPar(nullptr), nullptr);
    // This lookup wants the exact position of the object: 9 hits, while 10, already inside the
    // bookmark, gives null. BookmarkAtCP below differs, as it finds the bookmark from any place
    // tried inside its text, here 12.
    EXPECT_EQ(edit->BookmarkAtParLin(Par(0), 9), bm);
    EXPECT_EQ(edit->BookmarkAtParLin(Par(0), 10), nullptr);
    cur->MoveTo(Par(0), 12);
    EXPECT_EQ(edit->BookmarkAtCP(), bm);
    cur->MoveTo(Par(0), 2);
    EXPECT_EQ(edit->BookmarkAtCP(), nullptr);

    // Screen coordinates come from the layout, so the text is formatted and the paint pages are
    // set up before a position is turned into a point.
    edit->ReformatAll(true, false);
    edit->Memo()->InitializePaintPages();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(edit->GetParXYBaselineScreen(Par(0), 13, x, y));
    TWPTextObj* hit = nullptr;
    // The point returned lies on the baseline at the character's edge. One unit to the right and
    // two up move it into the character at 13, which belongs to the bookmark.
    EXPECT_TRUE(edit->BookmarkAtXY(x + 1, y - 2, hit));
    EXPECT_EQ(hit, bm);
    ASSERT_TRUE(edit->GetParXYBaselineScreen(Par(0), 2, x, y));
    // The variable hit still holds the bookmark from the first call, so the null expected next
    // proves that a miss resets it.
    EXPECT_FALSE(edit->BookmarkAtXY(x + 1, y - 2, hit));
    EXPECT_EQ(hit, nullptr);
}

TEST_F(LinksTest, BookmarkGetListInBothForms) {
    Make({QString(), QString()});
    // The third pair has no name. The string list leaves it out, while the object list counts it,
    // which explains 2 names against 3 objects in the body and 3 against 4 with the header.
    Build(Par(0), wpobjBookmark, "{Eins .a }Eins {Zwei .b }Zwei { .c }");
    TWPRTFDataBlock* header = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    Build(header->FirstPar(), wpobjBookmark, "{Kopf .k }Kopf");
    struct Case {
        bool all;
        QStringList names;
        int objects; // the object list holds unnamed ones too
    };
    const Case cases[] = {
        {false, {QStringLiteral("Eins"), QStringLiteral("Zwei")}, 3},
        // In the document's order of blocks: the header comes first.
        {true, {QStringLiteral("Kopf"), QStringLiteral("Eins"), QStringLiteral("Zwei")}, 4},
    };
    for (const Case& c : cases) {
        kesto::platform::StringList names;
        // An entry from before the call must be gone afterwards, so the list is replaced and not
        // extended. The object list below is also given an entry first, and it must not raise the
        // count.
        names.Add(QStringLiteral("alt"));
        edit->BookmarkGetList(&names, c.all);
        QStringList got;
        for (int i = 0; i < names.Count(); ++i) {
            got << names.Strings(i);
            // Each string is stored together with its opening object, so a caller can go from a
            // listed name straight to the bookmark.
            auto* obj = names.ObjectAs<TWPTextObj>(i);
            ASSERT_NE(obj, nullptr);
            EXPECT_EQ(obj->Name(), names.Strings(i));
            EXPECT_TRUE(obj->IsOpening());
        }
        EXPECT_EQ(got, c.names) << c.all;
        TWPTextObjList list;
        list.Add(open["Eins"]);
        edit->BookmarkGetList(&list, c.all);
        EXPECT_EQ(list.Count(), c.objects) << c.all;
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_NE(list.GetAClosing(i), nullptr) << c.all << i;
    }
}

// ---------------------------------------------------------------------------
// Footnotes and lists
// ---------------------------------------------------------------------------

TEST_F(LinksTest, FootnoteInsertStoresCharacterAndText) {
    // The four ways to insert a footnote differ in what ends up in Params: the given character,
    // nothing, or # for both forms of InputFootnote. The note's text goes to Source in each case.
    struct Case {
        int kind; // 0: with a character, 1: without, 2: InputFootnote, 3: its Boolean form
        QString params;
    };
    const Case cases[] = {
        {0, QStringLiteral("C")},
        {1, QString()},
        {2, QStringLiteral("#")},
        {3, QStringLiteral("#")},
    };
    for (const Case& c : cases) {
        Make({QStringLiteral("Text")});
        cur->MoveTo(Par(0), 2);
        TWPTextObj* fn = c.kind == 0
                             ? edit->FootNoteInsert(QLatin1Char('C'), 7, QStringLiteral("Fuss"))
                         : c.kind == 1 ? edit->FootNoteInsert(7, QStringLiteral("Fuss"))
                         : c.kind == 2 ? edit->InputFootnote(QStringLiteral("Fuss"))
                                       : edit->InputFootnote(true, true, QStringLiteral("Fuss"));
        ASSERT_NE(fn, nullptr) << c.kind;
        EXPECT_EQ(fn->ObjType(), wpobjFootnote);
        EXPECT_EQ(fn->Params(), c.params) << c.kind;
        EXPECT_EQ(fn->Source(), QStringLiteral("Fuss"));
        EXPECT_TRUE(fn->Name().isEmpty());
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("Te#xt")) << c.kind;
        // A footnote is a single object without a closing partner. It sits at 2 between e and x,
        // so the cursor finds it there and no longer at 3.
        cur->MoveTo(Par(0), 2);
        EXPECT_EQ(edit->FootNoteAtCP(), fn);
        cur->MoveTo(Par(0), 3);
        EXPECT_EQ(edit->FootNoteAtCP(), nullptr);
    }
}

TEST_F(LinksTest, FootnoteFindNextAndPriorReturnToTheStartWhenNothingIsFound) {
    Make({QStringLiteral("ab"), QString(), QStringLiteral("z")});
    // The middle paragraph reads c, d, the first note at 2, e, f, the second at 5, then g. The
    // paragraphs around it let the searches start outside and cross a paragraph end.
    Build(Par(1), wpobjFootnote, ".cd #F1 .ef #F2 .g");
    struct Case {
        bool next;
        int fromPar, fromPos;
        bool found;
        int toPar, toPos;
    };
    const Case cases[] = {
        {true, 0, 1, true, 1, 2},  {true, 1, 2, true, 1, 5},   {true, 1, 5, false, 1, 5},
        {false, 1, 5, true, 1, 2}, {false, 1, 2, false, 1, 2}, {false, 2, 1, true, 1, 5},
    };
    for (const Case& c : cases) {
        // Starting on a footnote skips that one: going forward from 2 leads to 5, and from 5 there
        // is nothing more, so the cursor stays at 5.
        cur->MoveTo(Par(c.fromPar), c.fromPos);
        EXPECT_EQ(c.next ? edit->FootnoteFindNext() : edit->FootnoteFindPrior(), c.found)
            << c.next << c.fromPar << c.fromPos;
        EXPECT_EQ(cur->active_paragraph, Par(c.toPar)) << c.next << c.fromPar << c.fromPos;
        EXPECT_EQ(cur->active_posinpar, c.toPos) << c.next << c.fromPar << c.fromPos;
        // The return to the start must not leave a saved position behind on the cursor, whether or
        // not a note was found.
        EXPECT_EQ(cur->MarkerCount(), 0);
    }
}

TEST_F(LinksTest, FootnoteAndImageListsOverAllBlocksOrTheDisplayedOne) {
    Make({QStringLiteral("a")});
    Build(Par(0), wpobjFootnote, "#N1 .b #N2");
    open["N1"]->SetSource(QStringLiteral("eins"));
    open["N2"]->SetSource(QStringLiteral("zwei"));
    // A second Build on the same paragraph appends to it, so the image follows the two notes. The
    // footer gets one note and one image of its own, which appear only when all blocks are listed.
    Build(Par(0), wpobjImage, "#Bild");
    TWPRTFDataBlock* footer = Doc()->Get(wpIsFooter, wpraOnAllPages, QString());
    ASSERT_NE(footer, nullptr);
    Build(footer->FirstPar(), wpobjFootnote, "#N3");
    Build(footer->FirstPar(), wpobjImage, "#Logo");
    struct Case {
        bool all;
        QStringList footnotes;
        int images;
    };
    // Entries have the form name=text. N3 was never given a source, so its entry ends at the
    // equals sign, and the footer's note is listed ahead of the body's.
    const Case cases[] = {
        {false, {QStringLiteral("N1=eins"), QStringLiteral("N2=zwei")}, 1},
        {true, {QStringLiteral("N3="), QStringLiteral("N1=eins"), QStringLiteral("N2=zwei")}, 2},
    };
    for (const Case& c : cases) {
        kesto::platform::StringList names;
        edit->FootnoteGetList(&names, c.all);
        QStringList got;
        for (int i = 0; i < names.Count(); ++i)
            got << names.Strings(i);
        EXPECT_EQ(got, c.footnotes) << c.all;
        TWPTextObjList notes, images;
        edit->FootnoteGetList(&notes, c.all);
        edit->ImageGetList(&images, c.all);
        EXPECT_EQ(notes.Count(), c.footnotes.size()) << c.all;
        EXPECT_EQ(images.Count(), c.images) << c.all;
        for (int i = 0; i < images.Count(); ++i)
            EXPECT_EQ(images.GetAItem(i)->ObjType(), wpobjImage);
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Every link, bookmark and footnote command undoes to the document before
// it in one step.
TEST_F(LinksTest, CommandsUndoToTheDocumentBefore) {
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // The lambdas capture this and not the members, so cur and edit are read when a row runs,
    // after Make. Position 4 lies inside link, whose opening object is at 2 behind ab.
    const Case cases[] = {
        {"InputHyperlink",
         [this] { edit->InputHyperlink(QStringLiteral("neu"), QStringLiteral("http://n")); }},
        {"DeleteHyperlink keeping the text",
         [this] {
             cur->MoveTo(Par(0), 4);
             edit->DeleteHyperlink(false);
         }},
        {"DeleteHyperlink with the text",
         [this] {
             cur->MoveTo(Par(0), 4);
             edit->DeleteHyperlink(true);
         }},
        {"BookmarkDelete with the text",
         [this] { edit->BookmarkDelete(QStringLiteral("B"), true, true); }},
    };
    for (const Case& c : cases) {
        Make({QString(), QStringLiteral("zwei")});
        Build(Par(0), wpobjHyperlink, ".ab {L .link }L .cd");
        Build(Par(1), wpobjBookmark, "{B .mark }B");
        cur->MoveTo(Par(0), 1);
        edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpActivateUndo});
        // Clearing the undo list after the document is built leaves the command as the only thing
        // to undo. Otherwise CanUndo could be true because of the setup alone.
        Doc()->UndoClear();
        const QString before = testing::DumpBlock(Body(), testing::DumpLevel::Full);
        c.run();
        // A command that did nothing would pass the comparison after Undo without testing it, so
        // the row first has to show a change in the full dump.
        ASSERT_NE(testing::DumpBlock(Body(), testing::DumpLevel::Full), before) << c.what;
        ASSERT_TRUE(Doc()->CanUndo()) << c.what;
        // Undo is called once, so a command that records several separate steps would leave the
        // body different from the dump taken before it.
        Doc()->Undo();
        EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full), before) << c.what;
    }
}

} // namespace
} // namespace verbora
