/*
 * Checks the typed accessors for character attributes against the integer codes they store. Most
 * tests write through a typed setter, then look at the raw code, at the typed getter, or at both,
 * so that an encoding and its reverse are pinned separately. Fonts and colours are kept as indexes
 * into the tables of a shared TWPRTFProps, which is why moves between two such objects go through
 * names and colour values. The later tests cover the text form of the attributes, the removal of
 * what a style already defines, and the same accessors working on a plain record.
 */
#include "engine/model/char_attr_interface.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

using namespace verbora;

namespace {

// Gives each test an empty attribute set with its own format tables, so font and colour indexes
// from one test cannot leak into another.
class CharAttrInterfaceTest : public ::testing::Test {
protected:
    TWPRTFProps props;
    // Holds a pointer to props, so props must stay declared before it: it is then constructed
    // first and destroyed last.
    TWPStoredCharAttrInterface attr{&props};

    // Reads a code without any decoding, with -1 for a code that is not set. The start value -999
    // would show through if GetIntValue reported success without writing its result.
    int32_t Raw(int code) {
        int32_t v = -999;
        return attr.GetIntValue(code, v) ? v : -1;
    }
};

TEST_F(CharAttrInterfaceTest, FontSizeIsStoredInHundredthsAndCapped) {
    struct Case {
        float size;
        int32_t stored; // -1: deleted
    } cases[] = {{12.0f, 1200},    {10.5f, 1050},   {0.0f, -1},        {-3.0f, -1},
                 {655.34f, 65534}, {700.0f, 65534}, {100000.0f, 65534}};
    for (const Case& c : cases) {
        // A size is set first so that a result of -1 proves the second call deleted the code.
        // Sizes are stored times 100, so 700 would be 70000 and is capped at 65534.
        attr.SetFontSize(11);
        attr.SetFontSize(c.size);
        EXPECT_EQ(Raw(WPAT_CharFontSize), c.stored) << c.size;
    }
    attr.SetFontSize(12.5f);
    float back = 0;
    ASSERT_TRUE(attr.GetFontSize(back));
    EXPECT_FLOAT_EQ(back, 12.5f);
}

// Negative spacing is stored as 32768 plus its amount: -20 becomes 32788 and reads back as -20.
// Positive values are capped at 32767, or 40000 would read as condensed. The 0 case follows -1, so
// it has a stored value to delete.
TEST_F(CharAttrInterfaceTest, CharSpacingEncodesCondensingAboveHalfRange) {
    struct Case {
        int32_t twips, stored, readBack;
    } cases[] = {{-20, 32788, -20},     {40, 40, 40},    {32767, 32767, 32767},
                 {40000, 32767, 32767}, {-1, 32769, -1}, {0, -1, 0}};
    for (const Case& c : cases) {
        attr.SetCharSpacing(c.twips);
        EXPECT_EQ(Raw(WPAT_CharSpacing), c.stored) << c.twips;
        int32_t back = 12345;
        EXPECT_EQ(attr.GetCharSpacing(back), c.stored >= 0);
        if (c.stored >= 0) {
            EXPECT_EQ(back, c.readBack);
        }
    }
}

TEST_F(CharAttrInterfaceTest, ColorTextsSetAndDelete) {
    struct Case {
        const char* text;
        bool defined;
        TColor color;
    } cases[] = {{"ff0000", true, 0x0000FF},  {"#00ff00", true, 0x00FF00}, {"red", true, 0x0000FF},
                 {"none", false, 0},          {"AUTO", false, 0},          {"", false, 0},
                 {"no such colour", false, 0}};
    for (const Case& c : cases) {
        // Starting from a defined colour makes the texts that name none, the empty and the unknown
        // ones included, prove that they delete it instead of leaving the old value.
        attr.SetColor(0x123456);
        attr.SetColorString(QString::fromLatin1(c.text));
        TColor got = 0;
        ASSERT_EQ(attr.GetColor(got), c.defined) << c.text;
        if (c.defined) {
            EXPECT_EQ(got, c.color) << c.text;
        }
    }
    attr.SetBGColor(0x00FF00);
    attr.SetBGColor(clNoColor);
    EXPECT_EQ(Raw(WPAT_CharBGColor), -1);
}

// Styles live in two codes: the mask says which styles are decided, the ON code which of those are
// on. ExcludeStyle keeps the mask bit and clears the ON bit, while ExcludeStyles clears both, so a
// style can again come from elsewhere.
TEST_F(CharAttrInterfaceTest, ExcludeStyleDecidesOffExcludeStylesUndecides) {
    attr.IncludeStyles(WrtStyle{afsBold, afsItalic});
    attr.ExcludeStyle(afsBold);
    WrtStyle styles;
    ASSERT_TRUE(attr.GetStyles(styles));
    EXPECT_FALSE(styles.contains(afsBold));
    EXPECT_TRUE(styles.contains(afsItalic));
    bool yes = true;
    EXPECT_TRUE(attr.HasStyle(afsBold, yes));
    EXPECT_FALSE(yes);
    EXPECT_EQ(Raw(WPAT_CharStyleMask) & WPSTY_BOLD, WPSTY_BOLD); // decided ...
    // Italic is still on and keeps the code alive. If it were deleted, Raw would give -1, which
    // has the bold bit set, and this check would fail.
    EXPECT_EQ(Raw(WPAT_CharStyleON) & WPSTY_BOLD, 0);            // ... as off

    attr.ExcludeStyles(WrtStyle{afsBold});
    EXPECT_EQ(Raw(WPAT_CharStyleMask) & WPSTY_BOLD, 0); // undecided
    attr.ExcludeStyles(WrtStyle{afsItalic});
    // Italic was the last decided style, so both codes are deleted rather than stored as 0.
    EXPECT_EQ(Raw(WPAT_CharStyleMask), -1);
    EXPECT_EQ(Raw(WPAT_CharStyleON), -1);
    EXPECT_FALSE(attr.GetStyles(styles));
    // The failed call also empties the caller's set, which still held italic from the read before.
    EXPECT_TRUE(styles.empty());

    // UndefineStyle without force undecides, with force decides off.
    attr.IncludeStyle(afsUnderline);
    attr.UndefineStyle(afsUnderline, true);
    EXPECT_EQ(Raw(WPAT_CharStyleMask), WPSTY_UNDERLINE);
    attr.UndefineStyle(afsUnderline, false);
    EXPECT_EQ(Raw(WPAT_CharStyleMask), -1);
}

// Turning underline on removes a stored underline mode of 200; including another style, bold here,
// leaves the mode alone.
TEST_F(CharAttrInterfaceTest, IncludeUnderlineDropsUnderlineMode200) {
    attr.SetUnderlineMode(200);
    attr.IncludeStyles(WrtStyle{afsBold});
    EXPECT_EQ(Raw(WPAT_UnderlineMode), 200);
    attr.IncludeStyles(WrtStyle{afsUnderline});
    EXPECT_EQ(Raw(WPAT_UnderlineMode), -1);
    EXPECT_TRUE(attr.HasAStyle(afsUnderline));
}

TEST_F(CharAttrInterfaceTest, GetStylesExAccumulatesOverSubjects) {
    WrtStyle on, mask;
    attr.SetIntValue(WPAT_CharStyleMask, WPSTY_BOLD | WPSTY_ITALIC);
    attr.SetIntValue(WPAT_CharStyleON, WPSTY_BOLD);
    ASSERT_TRUE(attr.GetStylesEx(on, mask));
    EXPECT_EQ(on.bits(), uint64_t(WPSTY_BOLD));
    EXPECT_EQ(mask.bits(), uint64_t(WPSTY_BOLD | WPSTY_ITALIC));
    // A second subject with italic on: italic was already decided, so it
    // is not added to the on set.
    TWPStoredCharAttrInterface other(&props);
    // Only the ON code is set, without a mask, and underline still counts as on. The sets filled
    // by the first subject are passed on without a reset, since the result depends on what was
    // decided before.
    other.SetIntValue(WPAT_CharStyleON, WPSTY_ITALIC | WPSTY_UNDERLINE);
    ASSERT_TRUE(other.GetStylesEx(on, mask));
    EXPECT_EQ(on.bits(), uint64_t(WPSTY_BOLD | WPSTY_UNDERLINE));
}

TEST_F(CharAttrInterfaceTest, ClearWithFontSizeColourSkipsBlack) {
    attr.SetCharLevel(3);
    // Colour 0 is black but counts as no colour here, so no colour code is written. Clear also
    // drops what was set before, such as level 3.
    attr.Clear(QStringLiteral("Arial"), 12, 0);
    QString name;
    ASSERT_TRUE(attr.GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Arial"));
    EXPECT_EQ(Raw(WPAT_CharFontSize), 1200);
    EXPECT_EQ(Raw(WPAT_CharColor), -1);
    EXPECT_EQ(Raw(WPAT_CharLevel), -1);
    attr.Clear(QString(), 0, 0x0000FF);
    TColor c = 0;
    ASSERT_TRUE(attr.GetColor(c));
    EXPECT_EQ(c, TColor(0x0000FF));
}

TEST_F(CharAttrInterfaceTest, FontNameLeavesSymbolCharsetAndResetsLastCharset) {
    attr.SetFontCharSet(2);
    EXPECT_EQ(attr.FLastCharASet, 2);
    attr.SetFontName(QStringLiteral("Times New Roman"));
    EXPECT_EQ(Raw(WPAT_CharCharset), 1);
    EXPECT_EQ(attr.FLastCharASet, -1);
    // Writing the same character set twice only writes it once.
    attr.SetFontCharSet(0);
    // Deleting the code directly goes past the remembered character set, so the next
    // SetFontCharSet(0) still takes 0 as written and the code stays absent.
    attr.DelIntValue(WPAT_CharCharset);
    attr.SetFontCharSet(0);
    EXPECT_EQ(Raw(WPAT_CharCharset), -1);
    attr.SetFontName(QString());
    EXPECT_EQ(Raw(WPAT_CharFont), -1);
}

// The store carries the font name and colour values themselves, because an index is only valid in
// the tables it was made for. AttrLoad enters them into the tables of the destination and replaces
// whatever that held.
TEST_F(CharAttrInterfaceTest, AttrSaveLoadCarriesValuesAcrossFormatTables) {
    attr.SetFontName(QStringLiteral("Courier New"));
    attr.SetFontSize(9);
    attr.SetColor(0x00FF00);
    attr.SetBGColor(0x0000FF);
    attr.IncludeStyle(afsItalic);
    TWPAbstractCharAttrStore store;
    attr.AttrSave(store);
    EXPECT_EQ(store.FontName, QStringLiteral("Courier New"));
    EXPECT_EQ(store.FontColor, TColor(0x00FF00));
    // Codes 1, 3, 6, 7, 8 and 9 are present.
    EXPECT_EQ(store.props[0], 0x1 | 0x4 | 0x20 | 0x40 | 0x80 | 0x100);
    EXPECT_EQ(store.props[3], 900);

    TWPRTFProps otherProps;
    // The fillers take places in this font table first, so an index copied over unchanged would
    // not lead to Courier New.
    otherProps.AddFontName(QStringLiteral("Filler One"));
    otherProps.AddFontName(QStringLiteral("Filler Two"));
    TWPStoredCharAttrInterface dest(&otherProps);
    dest.SetCharLevel(4);
    ASSERT_TRUE(dest.AttrLoad(store));
    QString name;
    ASSERT_TRUE(dest.GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Courier New"));
    TColor c = 0;
    ASSERT_TRUE(dest.GetBGColor(c));
    EXPECT_EQ(c, TColor(0x0000FF));
    EXPECT_TRUE(dest.HasAStyle(afsItalic));
    int32_t level = 0;
    // The level 4 set before loading is gone, as the store has no level.
    EXPECT_FALSE(dest.GetCharLevel(level));

    // Assign from another interface goes through the same store.
    TWPStoredCharAttrInterface copy(&otherProps);
    copy.Assign(&attr);
    // Containment both ways means equal attributes. The raw font and colour indexes can be
    // compared because copy and dest share otherProps.
    EXPECT_TRUE(copy.Contains(&dest));
    EXPECT_TRUE(copy.ContainedIn(&dest));

    // Loading an empty store clears and reports that nothing was set.
    TWPAbstractCharAttrStore empty;
    EXPECT_FALSE(dest.AttrLoad(empty));
    EXPECT_EQ(dest.CA().Mask(), 0);
}

TEST_F(CharAttrInterfaceTest, ContainsComparesValuesAndStyleBitSubsets) {
    attr.SetFontSize(12);
    attr.SetIntValue(WPAT_CharStyleMask, WPSTY_BOLD | WPSTY_ITALIC);
    attr.SetIntValue(WPAT_CharStyleON, WPSTY_BOLD | WPSTY_ITALIC);
    struct Case {
        TWPCharAttr rec;
        bool contains, containedIn;
    };
    // Builds a record from code numbers: 3 is the font size, 6 and 7 are the style pair and 11 is
    // the level.
    auto rec = [](std::initializer_list<std::pair<int, int32_t>> codes) {
        TWPCharAttr a;
        for (auto [code, value] : codes)
            a.SetCode(code, value);
        return a;
    };
    // Plain codes must match in value, style codes only as bit subsets. The subject has style bits
    // 3, so it contains a record with bold alone and is contained in one with bits 7, but not the
    // other way round. An empty record is contained in the subject, as it has no code that could
    // differ.
    const Case cases[] = {
        {rec({}), true, false},
        {rec({{3, 1200}}), true, false},
        {rec({{3, 1000}}), false, false},
        {rec({{6, WPSTY_BOLD}, {7, WPSTY_BOLD}}), true, false},
        {rec({{6, WPSTY_UNDERLINE}, {7, WPSTY_UNDERLINE}}), false, false},
        {rec({{3, 1200}, {6, 7}, {7, 7}}), false, true},
        {rec({{3, 1200}, {6, 3}, {7, 3}, {11, 2}}), false, true},
        {rec({{3, 1200}, {6, 3}, {7, 3}}), true, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(attr.Contains(cases[i].rec), cases[i].contains) << i;
        EXPECT_EQ(attr.ContainedIn(cases[i].rec), cases[i].containedIn) << i;
    }
}

// The 9 point size already in dest wins over 12, and only the missing level is added.
TEST_F(CharAttrInterfaceTest, AddToFillsOnlyMissingCodes) {
    attr.SetFontSize(12);
    attr.SetCharLevel(2);
    TWPStoredCharAttrInterface dest(&props);
    dest.SetFontSize(9);
    attr.AddTo(&dest);
    int32_t v = 0;
    ASSERT_TRUE(dest.GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 900);
    ASSERT_TRUE(dest.GetCharLevel(v));
    EXPECT_EQ(v, 2);
}

TEST_F(CharAttrInterfaceTest, ASetWPSSReadsShortCodes) {
    attr.ASetWPSS(QByteArray("cF:\"Arial\";cS:1200;cSM:1;cSO:1"), false, true);
    QString name;
    ASSERT_TRUE(attr.GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Arial"));
    EXPECT_EQ(Raw(WPAT_CharFontSize), 1200);
    EXPECT_TRUE(attr.HasAStyle(afsBold));

    // The same text written back reads to the same attributes.
    const QByteArray written = attr.AGetWPSS(false, true);
    // Sharing props lets the two records be compared directly, since Arial has the same index in
    // both.
    TWPStoredCharAttrInterface again(&props);
    again.ASetWPSS(written, false, true);
    TWPCharAttr a, b;
    attr.GetCA(a);
    again.GetCA(b);
    EXPECT_TRUE(SameCharAttr(a, b)) << written.constData();

    // Without Abbreviated short names are unknown: only the quoted font.
    TWPStoredCharAttrInterface plain(&props);
    plain.ASetWPSS(QByteArray("cF:\"Arial\";cS:1200;cSM:1;cSO:1"), false, false);
    EXPECT_TRUE(plain.GetFontName(name));
    int32_t v = 0;
    EXPECT_FALSE(plain.GetIntValue(WPAT_CharFontSize, v));
    EXPECT_FALSE(plain.GetIntValue(WPAT_CharStyleON, v));

    // Long names ignore case, P-codes name the code by number, 0 is ignored.
    plain.ASetWPSS(QByteArray(" charfontsize: 900; P11:3;CharLevel:0 ;IL:0"), false, true);
    EXPECT_EQ(plain.CA().Value(WPAT_CharFontSize), 900);
    // P11 set the level to 3, and the later CharLevel:0 is ignored rather than overwriting or
    // deleting it.
    EXPECT_EQ(plain.CA().Value(WPAT_CharLevel), 3);
    // The second argument is false, so the call starts from nothing and the Arial read earlier is
    // gone.
    EXPECT_FALSE(plain.GetFontName(name));

    // A quoted size that is no number falls back to the default size.
    plain.ASetWPSS(QByteArray("cS:'x'"), false, true);
    EXPECT_EQ(plain.CA().Value(WPAT_CharFontSize), WPDefaultFontSizeHundredths);
}

// With the second argument true the text is added to what is there. ON bit 1 joins the italic bit
// 2, and the size of 1000 stays. The next text decides only bit 2, as off, so bold survives
// although its ON value is 0.
TEST_F(CharAttrInterfaceTest, ASetWPSSMergeCombinesStyleBits) {
    attr.IncludeStyle(afsItalic);
    attr.SetFontSize(10);
    attr.ASetWPSS(QByteArray("cSO:1"), true, true);
    EXPECT_TRUE(attr.HasAStyle(afsItalic));
    EXPECT_TRUE(attr.HasAStyle(afsBold));
    EXPECT_EQ(Raw(WPAT_CharFontSize), 1000);
    attr.ASetWPSS(QByteArray("cSM:2;cSO:0"), true, true);
    EXPECT_FALSE(attr.HasAStyle(afsItalic)); // mask without on: decided off
    EXPECT_TRUE(attr.HasAStyle(afsBold));
}

TEST_F(CharAttrInterfaceTest, ASetWPSSNeverRunsPastTheText) {
    const char* texts[] = {"cF:\"Arial",
                           "cS",
                           "cS:",
                           ":;:;",
                           "cC:#ff",
                           "P999999999999:1",
                           "P3:-",
                           "\x01\x02cS:12;;;",
                           "cF:'';cC:'';cBC:'auto'"};
    // No values are compared here: a text passes when both calls return. The second call merges
    // into what the first one left and reads without short names.
    for (const char* t : texts) {
        TWPStoredCharAttrInterface s(&props);
        s.ASetWPSS(QByteArray(t), false, true);
        s.ASetWPSS(QByteArray(t), true, false);
        SUCCEED();
    }
    TWPStoredCharAttrInterface s(&props);
    // Colour values are accepted quoted or bare, as a hex text or as a name.
    s.ASetWPSS(QByteArray("cC:'#00ff00';cBC:blue"), false, true);
    TColor c = 0;
    ASSERT_TRUE(s.GetColor(c));
    EXPECT_EQ(c, TColor(0x00FF00));
    ASSERT_TRUE(s.GetBGColor(c));
    EXPECT_EQ(c, TColor(0xFF0000));
}

// The first argument selects P-codes, the second short names, and with neither the long names are
// written. Entries follow the code order, not the order of setting: the font is set after the size
// but comes first.
TEST_F(CharAttrInterfaceTest, AGetWPSSForms) {
    attr.SetFontSize(12);
    EXPECT_EQ(attr.AGetWPSS(true, false), QByteArray("P3:1200;"));
    attr.SetFontName(QStringLiteral("Arial"));
    attr.SetColor(0x0000FF);
    attr.SetCharStyleSheet(7);
    EXPECT_EQ(attr.AGetWPSS(false, true), QByteArray("cF:'Arial';cS:1200;cC:red;cSTY:7;"));
    EXPECT_EQ(attr.AGetWPSSNoCharSheets(true), QByteArray("cF:'Arial';cS:1200;cC:red;"));
    const QByteArray longForm = attr.AGetWPSS(false, false);
    EXPECT_TRUE(longForm.startsWith("CharFont:'Arial';CharFontSize:1200;")) << longForm.constData();
}

// A code goes as soon as the style defines it, whatever its value: the size 1200 is removed
// although the style has 1100. Style bits are removed one by one, so bold goes and italic stays,
// and the level stays because the style has none.
TEST_F(CharAttrInterfaceTest, RemoveRedundantPropsDropsWhatTheStyleDefines) {
    TWPTextStyle* sty = props.ParStyles()->AddStyle(QStringLiteral("Body"));
    ASSERT_NE(sty, nullptr);
    sty->ASet(WPAT_CharFontSize, 1100);
    sty->ASet(WPAT_CharStyleMask, WPSTY_BOLD);
    sty->ASet(WPAT_CharStyleON, WPSTY_BOLD);
    attr.SetFontSize(12);
    attr.SetCharLevel(1);
    attr.IncludeStyles(WrtStyle{afsBold, afsItalic});
    // Without a style sheet code there is no style to compare with, so nothing is removed and the
    // result is false.
    EXPECT_FALSE(attr.RemoveRedundantProps()); // no code 16 yet
    attr.SetCharStyleSheet(sty);
    const int32_t id = props.ParStyles()->GetID(sty);
    EXPECT_EQ(Raw(WPAT_CharStyleSheet), id);
    EXPECT_TRUE(attr.RemoveRedundantProps());
    EXPECT_EQ(Raw(WPAT_CharFontSize), -1);
    EXPECT_EQ(Raw(WPAT_CharLevel), 1);
    EXPECT_EQ(Raw(WPAT_CharStyleMask), WPSTY_ITALIC);
    EXPECT_FALSE(attr.RemoveRedundantProps(nullptr));
}

TEST_F(CharAttrInterfaceTest, FontStyleAndAssignTo) {
    attr.SetFontStyle(TWPFontStyles{fsBold, fsStrikeOut});
    TWPFontStyles fs;
    ASSERT_TRUE(attr.GetFontStyle(fs));
    EXPECT_EQ(fs.bits(), TWPFontStyles({fsBold, fsStrikeOut}).bits());
    // Setting a font style decides all four styles, so the mask is 0xF and italic and underline
    // are explicitly off, not merely undefined.
    EXPECT_EQ(Raw(WPAT_CharStyleMask), 0xF);

    attr.SetFontName(QStringLiteral("Arial"));
    attr.SetFontSize(10.5f);
    TWPFontDescription font;
    // The font starts with italic and underline on, so their absence afterwards shows that styles
    // decided as off are taken out. Strikeout is on in attr but does not reach the font.
    font.Style = TWPFontStyles{fsItalic, fsUnderline};
    attr.AssignTo(font);
    EXPECT_EQ(font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(font.Size, 10); // half to even
    EXPECT_TRUE(font.Style.contains(fsBold));
    EXPECT_FALSE(font.Style.contains(fsItalic));
    EXPECT_FALSE(font.Style.contains(fsUnderline));
    EXPECT_FALSE(font.Style.contains(fsStrikeOut)); // not touched: was off

    attr.Clear();
    EXPECT_FALSE(attr.GetFontStyle(fs));
    EXPECT_TRUE(fs.empty());
}

// The style's colour and font are indexes into the tables of otherProps. Assign must resolve them
// there and enter them again in props, and it replaces the old attributes, so level 5 disappears.
TEST_F(CharAttrInterfaceTest, AssignFromAttributeSetReentersColours) {
    TWPRTFProps otherProps;
    TWPTextStyle style(nullptr);
    style.SetRTFProps(&otherProps);
    style.ASetColor(WPAT_CharColor, 0x00FF00);
    style.ASet(WPAT_CharFontSize, 1400);
    style.ASet(WPAT_CharFont, otherProps.AddFontName(QStringLiteral("Verdana")));
    attr.SetCharLevel(5);
    attr.Assign(&style);
    TColor c = 0;
    ASSERT_TRUE(attr.GetColor(c));
    EXPECT_EQ(c, TColor(0x00FF00));
    QString name;
    ASSERT_TRUE(attr.GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Verdana"));
    EXPECT_EQ(Raw(WPAT_CharFontSize), 1400);
    EXPECT_EQ(Raw(WPAT_CharLevel), -1);
}

// The record accessor applies the same encodings to a record.
TEST(CharAttrRecordInterface, TypedAccessorsOnARecord) {
    TWPRTFProps props;
    TWPCharAttrInterface& ri = *props.AttrInterface();
    TWPCharAttr ca;
    ri.SetFontSize(ca, 700);
    EXPECT_EQ(ca.Value(WPAT_CharFontSize), 65534); // capped, never wrapped
    ri.SetFontSize(ca, 12);
    float size = 0;
    ASSERT_TRUE(ri.GetFontSize(ca, size));
    EXPECT_FLOAT_EQ(size, 12.0f);
    ri.SetFontSize(ca, -1);
    EXPECT_FALSE(ri.GetFontSize(ca, size));

    ri.SetCharSpacing(ca, -20);
    EXPECT_EQ(ca.Value(WPAT_CharSpacing), 32788);
    int32_t sp = 0;
    ASSERT_TRUE(ri.GetCharSpacing(ca, sp));
    EXPECT_EQ(sp, -20);

    ri.SetFontName(ca, QStringLiteral("Georgia"));
    QString name;
    ASSERT_TRUE(ri.GetFontName(ca, name));
    EXPECT_EQ(name, QStringLiteral("Georgia"));
    ri.SetColorString(ca, QStringLiteral("#0000ff"));
    TColor c = 0;
    ASSERT_TRUE(ri.GetColor(ca, c));
    EXPECT_EQ(c, TColor(0xFF0000));
    ri.SetColorString(ca, QString());
    EXPECT_FALSE(ri.GetColor(ca, c));
    ri.SetBGColor(ca, 0x00FF00);
    ri.SetBGColor(ca, clNoColor);
    EXPECT_FALSE(ca.HasCode(WPAT_CharBGColor));

    ri.SetCharLevel(ca, 3);
    ri.SetCharLevel(ca, -1);
    EXPECT_FALSE(ca.HasCode(WPAT_CharLevel));

    // These calls are static, as style bits need no table. ExcludeStyle adds italic to the mask
    // only, which leaves bold alone in the ON code.
    TWPCharAttrInterface::IncludeStyle(ca, afsBold);
    TWPCharAttrInterface::ExcludeStyle(ca, afsItalic);
    EXPECT_EQ(ca.Value(WPAT_CharStyleMask), WPSTY_BOLD | WPSTY_ITALIC);
    EXPECT_EQ(ca.Value(WPAT_CharStyleON), WPSTY_BOLD);
    TWPCharAttr none;
    TWPCharAttrInterface::SetCharStyles(none, 0, 0);
    // An empty mask must leave no code behind, or the record would count as having a style entry.
    EXPECT_FALSE(none.HasCode(WPAT_CharStyleMask));

    // GetIndex enters the record in the table and gives a positive index, from which GetCharAttr
    // gets an equal record back. An index outside the table, above or below, makes it return
    // false.
    const int32_t index = ri.GetIndex(ca);
    EXPECT_GT(index, 0);
    TWPCharAttr back;
    ASSERT_TRUE(ri.GetCharAttr(index, back));
    EXPECT_TRUE(SameCharAttr(back, ca));
    EXPECT_FALSE(ri.GetCharAttr(index + 100, back));
    EXPECT_FALSE(ri.GetCharAttr(-5, back));
}

} // namespace
