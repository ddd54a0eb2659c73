// Read-only text questions of a paragraph: plain and HTML text, number
// texts, substrings, searching with and without a wild character, objects
// around a position, reading numbers, visible text, and the attribute word
// a caret takes at a position (with the editor's protection test).
#include "engine/model/attr_cache.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "paragraph_fixture.h"

#include <cmath>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Adds a placeholder character at the end of the paragraph and hangs a new object on it. The
// position is read before the insert, because CharCount grows by one and would then point behind
// the character. The returned pointer lets a test set a tag or source, or compare it later; the
// tests do not delete it.
TWPTextObj* AppendObject(TParagraph* par, char16_t objChar, TWPTextObjType type,
                         TWPTextObjModes mode = {}, uint32_t word = 0) {
    const int32_t at = par->CharCount;
    par->InsertQuickly(at, QString(QChar(objChar)), word);
    auto* obj = new TWPTextObj();
    obj->SetObjType(type);
    obj->SetMode(mode);
    par->SetObjectRef(at, obj);
    return obj;
}

// Words made by Word() are indexes into the attribute cache of this fixture's block, so they have
// a meaning just for paragraphs that share its format tables. GoogleTest builds a new fixture, and
// with it a new block, for each test.
class ParagraphQueries : public ::testing::Test {
protected:
    // The cache word of a record with the given style bits and font size.
    uint32_t Word(uint16_t styles, int32_t fontSize = 0) {
        TWPCharAttr rec;
        // The mask names the style bits the record defines and ON gives their values, so both
        // codes get the same bits. With styles 0 both codes are left out: Word(0, 900) describes a
        // font size and says nothing about styles.
        if (styles) {
            rec.SetCode(WPAT_CharStyleMask, styles);
            rec.SetCode(WPAT_CharStyleON, styles);
        }
        if (fontSize) rec.SetCode(WPAT_CharFontSize, fontSize);
        return uint32_t(block.RTFProps()->Attributes()->GetIndex(rec));
    }
    TestBlock block;
};

TEST_F(ParagraphQueries, PlainTextWithObjectsAndNumberText) {
    TParagraph* p = block.Append("ab");
    // The object sits between "b" and "c". With the first argument false it leaves no trace in the
    // text, with true it appears as a tag.
    AppendObject(p, WPObjCharSingle, wpobjImage);
    p->InsertQuickly(p->CharCount, "c", 0);
    EXPECT_EQ(p->GetText(false, false, false), "abc");
    EXPECT_EQ(p->GetText(true, false, false), "ab<img/>c");

    // A numbered paragraph puts its number text and a space first.
    TWPRTFStyleElement* e = block.RTFProps()->NumberStyles()->Add(QString());
    e->TextStyle()->ASet(WPAT_NumberMode, 1);
    e->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, ".");
    // The number text needs three things: a style with a number mode, the style's id in the
    // paragraph and the paragraph's own number.
    p->ASet(WPAT_NumberStyle, e->id());
    p->SetNumber(4);
    const QString number = p->GetNumberText();
    // The expected text below is built from this value, so an empty one would leave little to
    // compare. What is tested is where the number goes, not how it is formatted.
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(p->GetText(true, true, false), number + " ab<img/>c");
    // The second argument alone decides about the number: the paragraph is still numbered here.
    EXPECT_EQ(p->GetText(true, false, false), "ab<img/>c");
}

TEST_F(ParagraphQueries, SimpleHtmlStylesLinksAndEscapes) {
    const uint32_t bold = Word(WPSTY_BOLD), italic = Word(WPSTY_ITALIC);
    const uint32_t boldUnder = Word(WPSTY_BOLD | WPSTY_UNDERLINE), sup = Word(WPSTY_SUPERSCRIPT);
    TParagraph* p = block.Append();
    p->Append("ab", bold);
    p->Append("cd", italic);
    // A change of the attribute word closes the tags of one run before the next run opens its own.
    EXPECT_EQ(p->GetText(false, false, true), "<b>ab</b><i>cd</i>");

    TParagraph* q = block.Append();
    // Two styles in one word check the nesting, with u outside and b inside, and the "<" checks
    // that text is escaped within a styled run.
    q->Append("x<", boldUnder);
    q->Append("&", 0);
    TWPTextObj* open =
        AppendObject(q, WPObjCharOpening, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsOpening});
    // The quotes in the address would end the href attribute early, so the output must carry them
    // as &quot;.
    open->SetSource("http://a/?q=\"1\"");
    q->Append("y", sup);
    AppendObject(q, WPObjCharClosing, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsClosing});
    AppendObject(q, WPObjCharSingle, wpobjImage);
    // The first argument is false here, yet the link tags are written. It holds back the image
    // tag, which the next call with true puts at the end.
    EXPECT_EQ(q->GetText(false, false, true),
              "<u><b>x&lt;</b></u>&amp;<a href=\"http://a/?q=&quot;1&quot;\"><sup>y</sup></a>");
    EXPECT_EQ(q->GetText(true, false, true),
              "<u><b>x&lt;</b></u>&amp;<a href=\"http://a/?q=&quot;1&quot;\"><sup>y</sup></a>"
              "<img/>");
}

TEST_F(ParagraphQueries, TextsOfSubtrees) {
    TParagraph* p = block.Append("top");
    p->AppendChild()->SetText("one");
    TParagraph* two = p->AppendChild();
    two->SetText("two");
    two->AppendChild()->SetText("deep");
    // GetAllText begins with the paragraph's own text and walks down the whole subtree with a line
    // break between nodes. GetTextOfChildren below leaves out "top"; its third argument puts <br/>
    // between the texts and its fourth goes deeper than the direct children.
    EXPECT_EQ(p->GetAllText(false, false), "top\r\none\r\ntwo\r\ndeep");
    EXPECT_EQ(p->GetTextOfChildren(false, false, false, false), "onetwo");
    EXPECT_EQ(p->GetTextOfChildren(false, false, true, false), "one<br/>two");
    EXPECT_EQ(p->GetTextOfChildren(false, false, false, true), "onetwodeep");
    EXPECT_EQ(p->GetTextOfChildren(false, false, true, true), "one<br/>two<br/>deep");

    // A table node without text puts no line break before its rows.
    TParagraph* table = TParagraph::CreateTable(p);
    // Neither the table nor the row has text of its own, so a break written for each level would
    // show up in front of "c".
    table->AppendNewRow()->AppendNewCell()->SetText("c");
    EXPECT_EQ(table->GetAllText(false, false), "c");
}

TEST_F(ParagraphQueries, SubTextMultibyteAndLines) {
    TParagraph* p = block.Append("ab");
    AppendObject(p, WPObjCharSingle, wpobjImage);
    p->Append(QString::fromUtf8("cä"));
    struct Case {
        int32_t pos, len;
        bool exclude;
        QString expected;
    };
    // The positions are a=0, b=1, object=2, c=3, ä=4. Start 1 with length 3 covers b, object and
    // c, which gives "bc" when objects are excluded. A length past the end is cut, but a start
    // outside the text gives an empty result and is not moved to the nearest character.
    const Case cases[] = {
        {0, 2, false, "ab"}, {1, 3, true, "bc"}, {3, 100, false, QString::fromUtf8("cä")},
        {0, 0, false, ""},   {-1, 2, false, ""}, {9, 2, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p->GetSubText(c.pos, c.len, c.exclude), c.expected) << c.pos << "," << c.len;
    // Without the exclusion the object's placeholder stays in the result as the character with
    // code 1 and counts towards the length.
    EXPECT_EQ(p->GetSubText(1, 2, false), QString("b") + QChar(1));

    TParagraph* text = block.Append(QString::fromUtf8("Grüße"));
    // The literal is split before "e" because a hex escape takes in all hex digits that follow:
    // "\xdfe" would be read as one value too large for a char.
    EXPECT_EQ(text->GetMultibyteText(1252), QByteArray("Gr\xfc\xdf"
                                                       "e"));
    // As UTF-8 the same five characters take seven bytes, since ü and ß need two bytes each.
    EXPECT_EQ(text->GetMultibyteText(65001), QString::fromUtf8("Grüße").toUtf8());
    EXPECT_EQ(block.Append()->GetMultibyteText(1252), QByteArray());

    TParagraph* lines = block.Append("hello world");
    // A line is given as start and length. The second one starts at 6 and asks for 20 characters
    // of an 11-character text, which leaves 11 - 6 = 5. The third has length 0 and gives an empty
    // text, as do line numbers outside the list.
    lines->MakeLine(0, TLine{0, 6});
    lines->MakeLine(1, TLine{6, 20});
    lines->MakeLine(2, TLine{3, 0});
    EXPECT_EQ(lines->GetLineText(0), "hello ");
    EXPECT_EQ(lines->GetLineText(1), "world");
    EXPECT_EQ(lines->Lines[1].CharPLen, 5); // corrected to the text
    EXPECT_EQ(lines->GetLineText(2), "");
    EXPECT_EQ(lines->GetLineText(3), "");
    EXPECT_EQ(lines->GetLineText(-1), "");
}

TEST_F(ParagraphQueries, SearchingTable) {
    TParagraph* p = block.Append("Hallo Welt, hallo Kesto");
    struct Case {
        const char* text;
        bool lower;
        int32_t start;
        char16_t wild;
        int32_t pos, len;
    };
    // In the paragraph "Hallo" starts at 0, "Welt" at 6, "hallo" at 12 and "Kesto" at 18. For
    // "welt*kesto" the match runs from 6 to the last character at 22, so its length is 22 - 6 + 1
    // = 17. In "w*t*o" the first star is an ordinary character, and as the paragraph has no star
    // the part "w*t" is not found. A wild character at either end leaves one part empty and finds
    // nothing.
    const Case cases[] = {
        {"hallo", false, 0, 0, 12, 5},
        {"hallo", true, 0, 0, 0, 5},
        {"hallo", true, 1, 0, 12, 5},
        {"hallo", true, -5, 0, 0, 5},
        {"hallo", true, 40, 0, -1, 5},
        {"", false, 0, 0, -1, 0},
        {"kesto", false, 0, 0, -1, 5},
        // wild character: the part after the last one is searched after the
        // part before it
        {"welt*kesto", true, 0, u'*', 6, 17},
        {"w*t", true, 0, u'*', 6, 4},
        {"w*t*o", true, 0, u'*', -1, 0}, // only the last one is wild
        {"hallo*", true, 0, u'*', -1, 0},
        {"*welt", true, 0, u'*', -1, 0},
        {"welt*zzz", true, 0, u'*', -1, 0},
        {"welt?kesto", true, 0, u'*', -1, 10},
    };
    for (const Case& c : cases) {
        // The start value cannot be a real length, so the check below notices when QuickFind does
        // not write it. A failed plain search still reports the length of the text: "kesto" gives
        // -1 and 5.
        int32_t len = -99;
        EXPECT_EQ(p->QuickFind(QString::fromUtf8(c.text), len, c.lower, c.start, c.wild), c.pos)
            << c.text;
        // After a failed search with a wild character the length is not part of the contract
        // tested here, so the len values of those rows are not compared.
        if (c.pos >= 0 || c.wild == 0) {
            EXPECT_EQ(len, c.len) << c.text;
        }
    }
    // Text over characters of another owner, not ended by a 0, as readers
    // hand their runs in: only its own characters count.
    const char16_t raw[] = {u'w', u'e', u'l', u't', u'X'};
    // fromRawData wraps the array without copying it. A search that read past the four characters
    // would look for "weltX" and find nothing instead of position 6.
    EXPECT_EQ(p->QuickFind(QString::fromRawData(reinterpret_cast<const QChar*>(raw), 4), true, 0),
              6);
    // Here true asks for matching case, the reverse of the third argument of QuickFind, where true
    // finds text regardless of case.
    EXPECT_EQ(p->PosOf("HALLO", false), 0);
    EXPECT_EQ(p->PosOf("HALLO", true), -1);
    EXPECT_EQ(p->PosOf("hallo", true), 12);
    // The last argument of HasTextW ignores case when true, while for HasText below true demands
    // the same case. Swapping one call for the other therefore means turning the flag round. The
    // middle argument of both includes the children.
    EXPECT_TRUE(p->HasTextW("KESTO", false, true));
    EXPECT_FALSE(p->HasTextW("KESTO", false, false));
    TParagraph* child = p->AppendChild();
    child->SetText("tief");
    EXPECT_FALSE(p->HasText("TIEF", false, false));
    EXPECT_TRUE(p->HasText("TIEF", true, false));
    EXPECT_FALSE(p->HasText("TIEF", true, true));
    EXPECT_TRUE(p->HasTextW("tief", true, false));

    TParagraph* lead = block.Append(QString(" \t") + QChar(160) + "Anfang");
    // Space, tab and the no-break space (code 160) in front are skipped before comparing.
    // StartWith has a flag for matching case, StartWithW without one compares exactly.
    EXPECT_TRUE(lead->StartWith("anf", false));
    EXPECT_FALSE(lead->StartWith("anf", true));
    EXPECT_TRUE(lead->StartWithW("Anf"));
    EXPECT_FALSE(lead->StartWithW("anf"));
    EXPECT_FALSE(lead->StartWith("Anfang und mehr", false));

    EXPECT_TRUE(p->Compare(6, "WELT", false));
    EXPECT_FALSE(p->Compare(6, "WELT", true));
    EXPECT_TRUE(p->CompareW(6, "Welt", true));
    EXPECT_TRUE(p->CompareW(6, "wELT", false));
    // Only three characters are left from position 20, so a text of six cannot fit. An empty text
    // and a negative position count as no match too.
    EXPECT_FALSE(p->CompareW(20, "Kestos", false));
    EXPECT_FALSE(p->Compare(0, "", false));
    EXPECT_FALSE(p->CompareW(-1, "H", false));
}

TEST_F(ParagraphQueries, InbetweenObjectsSkipsClosedPairs) {
    // [link1 a [bm b ]bm c  |  ]link1 — and a closed link2 before
    TParagraph* p = block.Append();
    EXPECT_EQ(p->InbetweenObjects(0, {wpobjHyperlink}), nullptr);
    TWPTextObj* l1 =
        AppendObject(p, WPObjCharOpening, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsOpening});
    l1->SetTag(1);
    p->Append("a");
    TWPTextObj* l2 =
        AppendObject(p, WPObjCharOpening, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsOpening});
    l2->SetTag(2);
    p->Append("b");
    AppendObject(p, WPObjCharClosing, wpobjHyperlink, {wpobjUsedPairwise, wpobjIsClosing})
        ->SetTag(2);
    TWPTextObj* bm =
        AppendObject(p, WPObjCharOpening, wpobjBookmark, {wpobjUsedPairwise, wpobjIsOpening});
    bm->SetTag(3);
    p->Append("c");
    // The positions are link 1 at 0, a=1, link 2 at 2, b=3, end of link 2 at 4, bookmark at 5,
    // c=6. Going back from the end, the closing object with tag 2 cancels the opening one with the
    // same tag, so the search goes on to link 1. The tags are what tells the two links apart.
    EXPECT_EQ(p->InbetweenObjects(p->CharCount, {wpobjHyperlink}), l1);
    EXPECT_EQ(p->InbetweenObjects(p->CharCount, {wpobjBookmark}), bm);
    // Position 4 is in front of the closing object, so link 2 is still open there and wins as the
    // inner one.
    EXPECT_EQ(p->InbetweenObjects(4, {wpobjHyperlink}), l2);
    // The opening object stands at 0 itself; the caret is before it and thus outside the link.
    EXPECT_EQ(p->InbetweenObjects(0, {wpobjHyperlink}), nullptr);
    EXPECT_EQ(p->InbetweenObjects(p->CharCount, {wpobjMergeField}), nullptr);
    EXPECT_EQ(p->InbetweenObjects(1000, {wpobjHyperlink}), l1);
}

TEST_F(ParagraphQueries, NumbersTable) {
    struct Case {
        const char* text;
        bool isNumber;
        char16_t sep;
        double value;
    };
    // IsNumber and AsNumber answer different questions: "12 Äpfel" is not a number but still reads
    // as 12, and "x-3" as -3. Characters that do not fit are passed over, so "1.234,5" with a
    // comma loses its dot and gives 1234.5. A second separator has no effect: "3,5,7" becomes
    // 3.57. Two minus signs cancel out, so "--7" is 7.
    const Case cases[] = {
        {"-12,5", true, u',', -12.5},
        {"1.234,5", true, u',', 1234.5},
        {"1,234.5", true, u'.', 1234.5},
        {"  \t42", true, u',', 42},
        {"--7", true, u',', 7},
        {"x-3", false, u',', -3},
        {"12 Äpfel", false, u',', 12},
        {"3,5,7", true, u',', 3.57},
        {"", false, u',', 0},
        {"   ", false, u',', 0},
        {"abc", false, u',', 0},
    };
    for (const Case& c : cases) {
        TParagraph* p = block.Append(QString::fromUtf8(c.text));
        EXPECT_EQ(p->IsNumber(), c.isNumber) << c.text;
        EXPECT_NEAR(p->AsNumber(c.sep), c.value, 1e-9) << c.text;
    }
    EXPECT_FALSE(TParagraph::IsNumber(nullptr));
    EXPECT_EQ(TParagraph::AsNumber(nullptr), 0.0);
    // The engine's separator when none is given.
    const char16_t saved = WPUserDecimalSeparator();
    SetWPUserDecimalSeparator(u'.');
    EXPECT_NEAR(block.Append("2.5")->AsNumber(), 2.5, 1e-9);
    SetWPUserDecimalSeparator(u',');
    // With a comma as separator the dot is passed over and the digits join up to 25.
    EXPECT_NEAR(block.Append("2.5")->AsNumber(), 25, 1e-9);
    SetWPUserDecimalSeparator(saved);
}

TEST_F(ParagraphQueries, ContainsTextAndObjects) {
    TParagraph* p = block.Append("\t \n");
    EXPECT_FALSE(p->ContainsText({}));
    TWPTextObj* field = AppendObject(p, WPObjCharSingle, wpobjMergeField);
    EXPECT_TRUE(p->ContainsText({}));
    // The set names object types that do not count as content. Without the merge field just white
    // space remains.
    EXPECT_FALSE(p->ContainsText({wpobjMergeField}));
    EXPECT_TRUE(p->HasObjects(true, {}));
    EXPECT_TRUE(p->HasObjects(false, {wpobjMergeField, wpobjImage}));
    EXPECT_FALSE(p->HasObjects(false, {wpobjImage}));
    // Objects are counted from 1 and not by character position: the field stands at position 3 but
    // is object 1.
    EXPECT_EQ(p->GetWPTextObj(1), field);
    EXPECT_EQ(p->GetWPTextObj(2), nullptr);
    EXPECT_EQ(p->GetWPTextObj(0), nullptr);
    EXPECT_TRUE(p->HasAttr());
    EXPECT_FALSE(block.Append()->HasAttr());
    p->AppendChild()->SetText("x");
    // The field is still ignored, so the result comes from the child's text: the question covers
    // the subtree.
    EXPECT_TRUE(p->ContainsText({wpobjMergeField}));

    // A cell continuing a vertical merge shows the text of its first cell.
    TParagraph* table = TParagraph::CreateTable(p);
    TParagraph* top = table->AppendNewRow()->AppendNewCell();
    top->SetText("oben");
    TParagraph* below = table->AppendNewRow()->AppendNewCell();
    // The marks join the two cells: the upper one starts the vertical merge and the lower one
    // continues it. The lower cell has no text of its own, so both answers below come from the
    // upper one.
    top->prop.insert(paprRowMergeFirst);
    below->prop.insert(paprRowMerge);
    EXPECT_TRUE(below->ContainsText({}));
    top->SetText(" ");
    EXPECT_FALSE(below->ContainsText({}));
}

TEST_F(ParagraphQueries, BorderLinesAndFontSize) {
    TParagraph* p = block.Append("ab");
    struct Case {
        int32_t flags;
        int32_t lines;
    };
    // The low seven bits pass through, 128 and 256 are dropped, and 512 stands for all four sides:
    // 512 + 3 gives 15, 0x1FF gives 0x7F and 256 + 2 gives 2.
    const Case cases[] = {{0, 0}, {5, 5}, {512 + 3, 15}, {0x1FF, 0x7F}, {256 + 2, 2}};
    EXPECT_EQ(p->ParagraphLines(), 0);
    for (const Case& c : cases) {
        p->ASet(WPAT_BorderFlags, c.flags);
        EXPECT_EQ(p->ParagraphLines(), c.lines) << c.flags;
    }

    TParagraph* q = block.Append();
    // Sizes are in hundredths of a point. The steps build up the order of the sources: the default
    // 1100, then the paragraph's own 1400, then 900 from the paragraph-end attribute while there
    // are no characters.
    EXPECT_EQ(q->FontSizeAtPosition(0), 1100);
    q->ASet(WPAT_CharFontSize, 1400);
    EXPECT_EQ(q->FontSizeAtPosition(0), 1400);
    q->SetLoadedCharAttr(Word(0, 900));
    EXPECT_EQ(q->FontSizeAtPosition(0), 900); // the paragraph-end attribute
    q->Append("a", Word(0, 2000));
    q->Append("b", 0);
    EXPECT_EQ(q->FontSizeAtPosition(0), 2000);
    // "b" has word 0 and falls back to the paragraph's 1400, not to the 900 of the paragraph end.
    // Positions outside the text use the nearest character, so 99 reads "b" and -3 reads "a".
    EXPECT_EQ(q->FontSizeAtPosition(1), 1400);
    EXPECT_EQ(q->FontSizeAtPosition(99), 1400);
    EXPECT_EQ(q->FontSizeAtPosition(-3), 2000);
}

TEST_F(ParagraphQueries, CharAttrAtPositionTable) {
    const uint32_t A = Word(WPSTY_BOLD), B = Word(WPSTY_ITALIC), C = Word(WPSTY_UNDERLINE);
    // "ab cd" — a,b in A; the space in B; c,d in C
    TParagraph* p = block.Append();
    p->Append("ab", A);
    p->Append(" ", B);
    p->Append("cd", C);
    // Positions 3..4 protected in the protection cases.
    auto protect34 = [p](TParagraph* par, int32_t pos, bool) {
        return par == p && pos >= 3 ? TWPProtectedMode{wpNoInsertChar} : TWPProtectedMode{};
    };
    auto protectAll = [](TParagraph*, int32_t, bool) { return TWPProtectedMode{wpNoOverwrite}; };
    struct Case {
        int32_t pos;
        int protection; // 0 none, 1 positions 3.., 2 all
        uint32_t expected;
    };
    // Position 2 is the space in B, but a caret there stands right after "ab" and continues in A.
    // At 3 it stands before "c" and takes C. With 3 and 4 protected, position 4 moves back to 2
    // and ends with A by the same rule.
    const Case cases[] = {
        {0, 0, A},  {1, 0, A}, {2, 0, A}, // the caret after a word takes the word's attributes
        {3, 0, C},  {4, 0, C}, {5, 0, C}, // clamped to the last character
        {-4, 0, A},                       // clamped to the first
        {4, 1, A},                        // nothing free after 3: back to 2, after the word
        {2, 1, A},  {0, 1, A},
    };
    for (const Case& c : cases) {
        // A default-made check is empty and stands for no protection at all.
        TWPInternalCheckProtect check;
        if (c.protection == 1) check = protect34;
        EXPECT_EQ(p->GetCharAttrIndexAt(c.pos, check), c.expected)
            << c.pos << " protection " << c.protection;
    }
    EXPECT_EQ(p->GetCharAttr(1), A);
    // GetCharAttr reads the character itself, so position 2 gives the B of the space where the
    // caret query gave A.
    EXPECT_EQ(p->GetCharAttr(2), B);
    EXPECT_EQ(p->GetCharAttr(77), C);

    // Wholly protected: the paragraph before it at its end; none: the
    // first word of the next paragraph with characters.
    TParagraph* before = block.FirstPar();
    EXPECT_EQ(before, p);
    TParagraph* q = block.Append();
    q->Append("xy", B);
    auto protectQ = [&q](TParagraph* par, int32_t, bool) {
        return par == q ? TWPProtectedMode{wpNoOverwrite} : TWPProtectedMode{};
    };
    EXPECT_EQ(q->GetCharAttrIndexAt(0, protectQ), C);
    // This has to run before more paragraphs are appended: q has none after it and p is protected
    // as well, so no source is left and the word is 0.
    EXPECT_EQ(q->GetCharAttrIndexAt(0, protectAll), 0u);
    TParagraph* empty = block.Append();
    empty->SetLoadedCharAttr(A);
    // The empty paragraph's own end attribute A loses to the last word of q.
    EXPECT_EQ(empty->GetCharAttrIndexAt(0), B); // the end of the paragraph before
    // p has no paragraph before it, so q supplies the word although the check protects q too:
    // protection is not asked for in this last step.
    EXPECT_EQ(p->GetCharAttrIndexAt(0, protectAll), B);
    TParagraph* noAttr = block.Append("plain");
    EXPECT_EQ(noAttr->GetCharAttrIndexAt(2), 0u);

    TWPCharAttr ca;
    p->GetCharAttrAt(2, ca);
    // The record follows the caret rule, so position 2 gives bold and not the italic of the space.
    EXPECT_EQ(ca.Value(WPAT_CharStyleON), WPSTY_BOLD);
    auto intf = p->GetCharAttrInterface(4);
    EXPECT_EQ(intf->CharAttr(), C);
}

TEST_F(ParagraphQueries, FirstCharAttrSkipsObjects) {
    const uint32_t A = Word(WPSTY_BOLD), B = Word(WPSTY_ITALIC);
    TParagraph* p = block.Append();
    p->SetLoadedCharAttr(B);
    EXPECT_EQ(p->GetFirstCharAttr(), B);
    AppendObject(p, WPObjCharSingle, wpobjImage, {}, B);
    EXPECT_EQ(p->GetFirstCharAttr(), B); // all objects: the last character
    p->Append("x", A);
    // The object in front has word B, so A can only come from the first real character.
    EXPECT_EQ(p->GetFirstCharAttr(), A);
}

} // namespace

namespace {

// A paragraph object of the edit-link type that supports the check.
class EditLinkObj : public TCustomParagraphObj, public IWPEditLinkCheck {
public:
    EditLinkObj() : TCustomParagraphObj(125) {}
};

class EditLinkDocument : public RecordingDocument {
public:
    bool DisableAllEditLinks() override { return disabled; }
    bool disabled = false;
};

// The lookup climbs from the inner paragraph to its cell, goes to the cell's source template and
// searches the paragraph objects there. The test adds one link of that path at a time, so each
// failure before the last step has a single cause.
TEST(ParagraphEditLink, FoundThroughTheTemplateOfTheCell) {
    TestBlock block;
    EditLinkDocument doc;
    block.document = &doc;
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    TParagraph* inner = cell->AppendChild();
    TParagraph* tplCell = block.Append("template");
    IWPEditLinkCheck* link = nullptr;
    EXPECT_FALSE(inner->GetEditLink(link)); // no template
    cell->SetSourceTemplate(tplCell);
    EXPECT_FALSE(inner->GetEditLink(link)); // template without the object
    auto* obj = new EditLinkObj();
    tplCell->ParagraphObjAdd(obj);
    EXPECT_TRUE(inner->GetEditLink(link));
    // The object has two base classes, so its interface part may lie at another address than the
    // object. The cast makes that adjustment before the pointers are compared.
    EXPECT_EQ(link, static_cast<IWPEditLinkCheck*>(obj));
    EXPECT_TRUE(cell->GetEditLink(link));
    doc.disabled = true;
    // The document's switch overrules an object that is present. The link pointer still holds the
    // earlier hit, so the null below shows that a failed call clears it.
    EXPECT_FALSE(inner->GetEditLink(link));
    EXPECT_EQ(link, nullptr);
    cell->SetSourceTemplate(nullptr);
    // The document was declared after the block and is destroyed first; without this the block
    // would keep a pointer to a dead document during its own destruction.
    block.document = nullptr;
}

} // namespace
