// The CSS parser: rules, declarations and atoms, the conversions to twips
// and colours, the three mappings and the hooks of the document model.
#include "engine/formats/css_parser.h"
#include "engine/formats/formats_startup.h"
#include "engine/model/attr_codes.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "format_fixture.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace verbora {
namespace {

// One rule read into an attribute set of fresh format tables.
struct Applied {
    // Must stand before style, which is built with its address; members are initialised in the
    // order of their declaration.
    TWPRTFProps props;
    TWPTextStyle style{&props};
    // Wraps the declarations in a rule "x{...}" and applies it at once. The parser ends with the
    // constructor, so the tests read the outcome from props and style alone.
    explicit Applied(const QString& declarations, bool charStyle = false) {
        TWPCSSParser p;
        p.SetAsString(QLatin1String("x{") + declarations + QLatin1Char('}'));
        auto* rule = static_cast<TWPCSSParserStyleWP*>(p.Style(0));
        // Has to be set before ApplyToPar, because it decides where some properties go:
        // "vertical-align:super" becomes superscript with it, and a background colours the
        // characters instead of the paragraph.
        rule->IsCharStyle = charStyle;
        rule->ApplyToPar(&props, &style, 0);
    }
    // -999 stands for an attribute that is not set, which keeps it apart from a stored 0 such as
    // the border type of "solid".
    int32_t Get(uint8_t code) { return style.AGetDef(code, -999); }
    // Gives the colour itself, whereas Get on a colour attribute gives its index in the colour
    // table of props.
    TColor Color(uint8_t code) { return style.AGetColor(code); }
};

TEST(CSSParser, RuleWithSelectorPartsAndMargins) {
    TWPCSSParser p;
    p.SetAsString(QStringLiteral("p.note#x { color: red; margin: 10pt 20pt }"));
    ASSERT_EQ(p.StyleCount(), 1);
    TWPCSSParserStyle* s = p.Style(0);
    EXPECT_EQ(s->aClass, QStringLiteral("p"));
    EXPECT_EQ(s->aName, QStringLiteral("note"));
    EXPECT_EQ(s->aID, QStringLiteral("x"));
    EXPECT_EQ(s->FName, QStringLiteral("p.note#x"));
    EXPECT_EQ(s->ElementCount(), 2);
    EXPECT_TRUE(s->AllOK);

    TWPRTFProps props;
    TWPTextStyle t(&props);
    static_cast<TWPCSSParserStyleWP*>(s)->ApplyToPar(&props, &t, 0);
    // Of two margin values the first is for top and bottom, the second for left and right. A point
    // is 20 twips, so 10pt gives 200 and 20pt gives 400.
    EXPECT_EQ(t.AGetDef(WPAT_SpaceBefore, 0), 200);
    EXPECT_EQ(t.AGetDef(WPAT_SpaceAfter, 0), 200);
    EXPECT_EQ(t.AGetDef(WPAT_IndentLeft, 0), 400);
    EXPECT_EQ(t.AGetDef(WPAT_IndentRight, 0), 400);
    EXPECT_EQ(t.AGetColor(WPAT_CharColor), MakeColorValue(255, 0, 0));
    // The text is rebuilt from the parsed parts, not kept from the source: a space follows each
    // value, none follows the colon, and the last declaration has no semicolon.
    EXPECT_EQ(s->AsString(), QStringLiteral("p.note#x {color:red ;margin:10pt 20pt }"));
}

TEST(CSSParser, ValuesToAttributes) {
    struct Case {
        const char* css;
        uint8_t code;
        int32_t value; // -999: removed
        // 0 means that the case has no second attribute to check.
        uint8_t code2 = 0;
        int32_t value2 = 0;
    };
    // Font sizes are stored in hundredths of a point and lengths in twips: 16px is 12pt and gives
    // 1200, 1cm is 1440 / 2.54, rounded to 567. A number without unit means points for a font size
    // but inches for an indent, so "text-indent:1" gives 1440. Percentages of width are in
    // hundredths, 50% being 5000. The border flags add up left 1, top 2, right 4 and bottom 8; all
    // four make 15, and taking the left one away leaves 14.
    const Case cases[] = {
        {"font-size:12", WPAT_CharFontSize, 1200},
        {"font-size:12pt", WPAT_CharFontSize, 1200},
        {"font-size:16px", WPAT_CharFontSize, 1200},
        {"font-size:large", WPAT_CharFontSize, 1100},
        {"FONT-SIZE:12pt", WPAT_CharFontSize, 1200},
        {"font_size:12pt", WPAT_CharFontSize, 1200},
        {"text-indent:1", WPAT_IndentFirst, 1440},
        {"text-indent:1cm", WPAT_IndentFirst, 567},
        {"text-indent:10mm", WPAT_IndentFirst, 567},
        {"text-indent:0.5in", WPAT_IndentFirst, 720},
        {"line-height:1.5", WPAT_LineHeight, 150, WPAT_SpaceBetween, -999},
        {"line-height:150%", WPAT_LineHeight, 150, WPAT_SpaceBetween, -999},
        {"line-height:12pt", WPAT_SpaceBetween, 240, WPAT_LineHeight, -999},
        {"text-align:center", WPAT_Alignment, 1},
        {"text-align:justify", WPAT_Alignment, 3},
        {"text-align:right", WPAT_Alignment, 2},
        {"vertical-align:bottom", WPAT_VertAlignment, 2},
        {"margin:1pt 2pt 3pt", WPAT_SpaceBefore, 20, WPAT_SpaceAfter, 60},
        {"margin:1pt 2pt 3pt 4pt", WPAT_IndentRight, 40, WPAT_IndentLeft, 80},
        {"margin:-10pt", WPAT_IndentLeft, -36, WPAT_SpaceBefore, -36},
        {"margin-left:1in", WPAT_IndentLeft, 1440},
        {"padding:2pt", WPAT_PaddingTop, 40, WPAT_PaddingLeft, 40},
        {"padding-right:3pt", WPAT_PaddingRight, 60},
        // Twips round halves to even: 0.125pt is 2.5 twips, 0.375pt 7.5.
        {"margin-top:0.125pt", WPAT_SpaceBefore, 2, WPAT_SpaceAfter, -999},
        {"margin-top:0.375pt", WPAT_SpaceBefore, 8},
        {"width:50%", WPAT_COLWIDTH_PC, 5000},
        {"width:1in", WPAT_COLWIDTH, 1440},
        {"page-break-after:always", WPAT_ParFlags, 8192},
        {"page-break-before:always", WPAT_ParFlags, 256},
        {"list-style:decimal", WPAT_NumberMode, 1},
        {"list-style:square", WPAT_NumberMode, 15},
        {"list-style:circle", WPAT_NumberMode, 24},
        {"border-left:2pt dotted", WPAT_BorderTypeL, 5, WPAT_BorderFlags, 1},
        {"border-bottom-width:1pt", WPAT_BorderWidthB, 20, WPAT_BorderFlags, 8},
        {"border-top-width:1in", WPAT_BorderWidthT, -999, WPAT_BorderFlags, -999},
        {"border:1pt solid; border-left-style:none", WPAT_BorderFlags, 14},
        {"border-style:double", WPAT_BorderType, 4, WPAT_BorderFlags, 15},
        {"border-width:2px", WPAT_BorderWidth, 30, WPAT_BorderFlags, 15},
        // Broken and hostile values read as nothing.
        {"font-size:1e999pt", WPAT_CharFontSize, 1100},
        {"margin-top:99999999999999999999in", WPAT_SpaceBefore, 0x7FFFFF},
        {"text-indent:", WPAT_IndentFirst, -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        // Each case gets fresh tables and a fresh style, so -999 proves that the declaration set
        // nothing and not that an earlier case left it so.
        Applied a(QString::fromLatin1(c.css));
        EXPECT_EQ(a.Get(c.code), c.value);
        if (c.code2) {
            EXPECT_EQ(a.Get(c.code2), c.value2);
        }
    }
}

TEST(CSSParser, CharacterStylesAndFonts) {
    {
        // AGetCharStyle answers with three states: on, off or not stated. A plain bool could not
        // tell "normal" from a missing declaration.
        Applied a(QStringLiteral("font-weight:bold; font-style:italic; text-decoration:underline"));
        EXPECT_EQ(a.style.AGetCharStyle(WPSTY_BOLD), tsTRUE);
        EXPECT_EQ(a.style.AGetCharStyle(WPSTY_ITALIC), tsTRUE);
        EXPECT_EQ(a.style.AGetCharStyle(WPSTY_UNDERLINE), tsTRUE);
    }
    {
        // Of a list of families the first is taken, without its quotes; the rest are dropped for
        // the attribute.
        Applied a(QStringLiteral("font-family:\"Times New Roman\", serif"));
        EXPECT_EQ(a.style.AGetFontName(), QStringLiteral("Times New Roman"));
    }
    {
        // This name is replaced by another font on reading, so the style does not carry the name
        // that stood in the CSS.
        Applied a(QStringLiteral("font-family:@MS Sans Serif"));
        EXPECT_EQ(a.style.AGetFontName(), QStringLiteral("Arial"));
    }
    {
        Applied a(QStringLiteral("font: 'Courier New' 10pt"));
        EXPECT_EQ(a.Get(WPAT_CharFontSize), 1000);
    }
    {
        // On a character style "super" is a property of the letters. The vertical alignment, which
        // "vertical-align:bottom" sets in a paragraph rule, must stay unset.
        Applied a(QStringLiteral("vertical-align:super"), true);
        EXPECT_EQ(a.style.AGetCharStyle(WPSTY_SUPERSCRIPT), tsTRUE);
        EXPECT_EQ(a.Get(WPAT_VertAlignment), -999);
    }
    {
        Applied a(QStringLiteral("background-color:yellow"));
        EXPECT_EQ(a.Color(WPAT_BGColor), MakeColorValue(255, 255, 0));
        // A paragraph's background takes two attributes, the colour and a shading of 100; the
        // character form uses a colour attribute of its own.
        EXPECT_EQ(a.Get(WPAT_ShadingValue), 100);
        Applied c(QStringLiteral("background-color:yellow"), true);
        EXPECT_EQ(c.Color(WPAT_CharBGColor), MakeColorValue(255, 255, 0));
        EXPECT_EQ(c.Get(WPAT_BGColor), -999);
    }
    {
        // The short form colours a paragraph's box as the long one does,
        // and characters of a character style.
        Applied a(QStringLiteral("background: #fff2cc"));
        EXPECT_EQ(a.Color(WPAT_BGColor), MakeColorValue(255, 242, 204));
        EXPECT_EQ(a.Get(WPAT_ShadingValue), 100);
        EXPECT_EQ(a.Get(WPAT_CharBGColor), -999);
        Applied c(QStringLiteral("background: yellow"), true);
        EXPECT_EQ(c.Color(WPAT_CharBGColor), MakeColorValue(255, 255, 0));
        EXPECT_EQ(c.Get(WPAT_BGColor), -999);
        // "transparent" sets neither background attribute, so a style that had none still has
        // none.
        Applied t(QStringLiteral("background: transparent"));
        EXPECT_EQ(t.Get(WPAT_BGColor), -999);
        EXPECT_EQ(t.Get(WPAT_CharBGColor), -999);
    }
    {
        Applied a(QStringLiteral("color:black"));
        // Get returns the table index here, not a colour value. In the fresh tables of this case
        // black has index 15.
        EXPECT_EQ(a.Get(WPAT_CharColor), 15);
    }
    {
        Applied a(QStringLiteral("mso-style-next:Standard; mso-style-parent:\"Heading 1\""));
        QString next, parent;
        EXPECT_TRUE(a.style.AGetStringProp(WPAT_STYLE_NEXT, next));
        EXPECT_TRUE(a.style.AGetStringProp(WPAT_STYLE_BASE_NAME, parent));
        EXPECT_EQ(next, QStringLiteral("Standard"));
        EXPECT_EQ(parent, QStringLiteral("Heading 1"));
    }
    {
        Applied a(QStringLiteral("tabstop-right:2in 3in; tabstop:1cm"));
        // Both properties add to the same list: two right tabs at 2in and 3in and one at 1cm make
        // three.
        EXPECT_EQ(a.style.TabstopCount(), 3);
        int32_t pos = 0, color = 0;
        TTabFill fill;
        TTabKind kind;
        // TabstopFind turns a position into the index that TabstopGet expects; 2in is 2880 twips.
        ASSERT_TRUE(a.style.TabstopGet(a.style.TabstopFind(2880), pos, color, fill, kind));
        EXPECT_EQ(kind, tkRight);
    }
}

TEST(CSSParser, ColourForms) {
    const TColor red = MakeColorValue(255, 0, 0);
    // A plain or "$" number is taken as the colour value itself, with red in the lowest byte, so
    // 255 equals red, while "#" and rgb() put red first. Components above 255 are held at 255, as
    // rgb(99999,0,0) shows. A number with a unit is no colour.
    const struct {
        const char* text;
        TColor color;
    } cases[] = {
        {"#FF0000", red},
        {"rgb(255,0,0)", red},
        {"rgb(255, 0, 0)", red},
        {"red", red},
        {"RED", red},
        {"$000000FF", red},
        {"clRed", red},
        {"#ff0000", red},
        {"rgb(99999,0,0)", red},
        {"#F", clNoColor},
        {"#GG0000", 0},
        {"#FG0000", 0x0F},
        {"nocolour", clNoColor},
        {"12pt", clNoColor},
        {"255", 255},
        {"'blue'", MakeColorValue(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TWPCSSParserAtom a;
        a.SetAsString(QString::fromLatin1(c.text));
        EXPECT_EQ(a.AsColor(), c.color);
    }
}

TEST(CSSParser, AtomKindsAndTextForms) {
    // The form is the atom written back as CSS, the string value is what a reader gets: lengths
    // come as twips, so 12pt gives "240" and 3px gives "45", while numbers without unit and
    // percentages keep their text. A decimal comma reads as a point, two minus signs cancel out,
    // and an unknown unit leaves the atom empty. Inside quotes a doubled quote stands for one, and
    // text after the closing quote is dropped.
    const struct {
        const char* text;
        TWPCSSParserAtomType kind;
        const char* form;
        const char* stringValue;
    } cases[] = {
        {"12pt", wp_ptValue, "12pt", "240"},
        {"1.5", wp_FValue, "1.5", "1.5"},
        {"1,5cm", wp_cmValue, "1.5cm", "850"},
        {"--3", wp_IValue, "3", "3"},
        {"-3px", wp_pxValue, "-3px", "-45"},
        {"50%", wp_PHValue, "50%", "50%"},
        {"12em", wp_EmptyValue, "", ""},
        {"'it''s'", wp_strValue, "\"it's\"", "it's"},
        {"'a''''b''c' d", wp_strValue, "\"a''b'c\"", "a''b'c"},
        {"'open", wp_strValue, "\"open\"", "open"},
        {"''", wp_strValue, "\"''\"", "''"},
        {"\"say \"\"hi\"\"\"", wp_strValue, "\"say \"\"hi\"\"\"", "say \"hi\""},
        {"url('a b.png')", wp_urlValue, "url(a b.png)", "url(a b.png)"},
        {"bold", wp_nameValue, "bold", "bold"},
        {"rgb(1,2,3)", wp_nameValue, "#010203", "#010203"},
        // Units and functions in capitals; near misses.
        {"2Cm", wp_cmValue, "2cm", "1134"},
        {"3pX", wp_pxValue, "3px", "45"},
        {"1IN", wp_inValue, "1in", "1440"},
        {"URL(x.png)", wp_urlValue, "url(x.png)", "url(x.png)"},
        {"RGB(255,0,0)", wp_nameValue, "#FF0000", "#FF0000"},
        {"12p", wp_EmptyValue, "", ""},
        {"ur(x)", wp_nameValue, "ur(x)", "ur(x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TWPCSSParserAtom a;
        a.SetAsString(QString::fromLatin1(c.text));
        EXPECT_EQ(a.Typ, c.kind);
        EXPECT_EQ(a.AsString(), QString::fromLatin1(c.form));
        EXPECT_EQ(a.StringValue(), QString::fromLatin1(c.stringValue));
    }
    TWPCSSParserAtom name;
    name.SetAsString(QStringLiteral("bold"));
    // A name has no integer value, so AsInteger must throw; reaching the next line is the failure.
    // The message is compared word for word, number included.
    try {
        (void)name.AsInteger();
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong value type 9"));
    }
    TWPCSSParserAtom n;
    n.SetAsString(QStringLiteral("7"));
    EXPECT_EQ(n.AsInteger(), 7);
    // An integer beyond 64 bits keeps its magnitude in its text form.
    TWPCSSParserAtom huge;
    // 37 digits do not fit an integer, so the value goes through a double. A double keeps about 15
    // significant digits, which is why the checks compare the length and the first 15 digits but
    // not the rest.
    huge.SetAsString(QStringLiteral("8888888888888898888888888888888888888"));
    const QString form = huge.AsString();
    EXPECT_EQ(form.size(), 37) << form.toStdString();
    EXPECT_TRUE(form.startsWith(QStringLiteral("888888888888889"))) << form.toStdString();

    // Only the first 400 digits and the point count, wherever the point is;
    // numbers beyond a double read as the largest one.
    const double largest = std::numeric_limits<double>::max();
    // The point counts towards the limit of 400: 300 digits, the point and 99 decimals fill it, so
    // the expected value is built with 99 threes and not 300. With 500 zeros after the point the
    // final 5 lies beyond the limit and the number reads as 0. A unit behind the digits left out
    // is still recognised, as the first case shows.
    const struct {
        QString text;
        TWPCSSParserAtomType kind;
        double value;
    } longNumbers[] = {
        {QString(1000, QLatin1Char('9')) + QLatin1String("pt"), wp_ptValue, largest},
        {QString(450, QLatin1Char('1')), wp_IValue, largest},
        {QString(399, QLatin1Char('1')) + QLatin1String(".5"), wp_FValue, largest},
        {QString(300, QLatin1Char('2')) + QLatin1Char('.') + QString(300, QLatin1Char('3')),
         wp_FValue, (QByteArray(300, '2') + '.' + QByteArray(99, '3')).toDouble()},
        {QLatin1String("-0.") + QString(500, QLatin1Char('0')) + QLatin1Char('5'), wp_FValue, 0},
    };
    for (const auto& c : longNumbers) {
        // Traces the length because the texts run to a thousand characters.
        SCOPED_TRACE(c.text.size());
        TWPCSSParserAtom a;
        a.SetAsString(c.text);
        EXPECT_EQ(a.Typ, c.kind);
        EXPECT_EQ(a.fValue, c.value);
    }
}

TEST(CSSParser, DeclarationsNamesAndComments) {
    TWPCSSParserStyle s;
    s.SetAsString(QStringLiteral("/* kept */ COLOR:red; my.prop: 1; font-family: a, b ;;"));
    // The comment, the three declarations and the empty one between the two closing semicolons.
    // The empty one counts as an element without atoms and does not clear AllOK.
    ASSERT_EQ(s.ElementCount(), 5);
    EXPECT_EQ(s.Elements(0)->Typ, wpCommentA);
    EXPECT_EQ(s.Elements(0)->AsString(), QStringLiteral("/* kept */"));
    EXPECT_EQ(s.Elements(1)->FCSSType, wpcss_color);
    EXPECT_EQ(s.Elements(1)->Name(), QStringLiteral("color"));
    EXPECT_EQ(s.Elements(2)->FCSSType, wpcss_custom_defined);
    // Dots and underscores in a name become hyphens and capitals become small letters, before the
    // name is looked up and also when it stays a custom name.
    EXPECT_EQ(s.Elements(2)->Name(), QStringLiteral("my-prop"));
    EXPECT_EQ(s.Elements(3)->AtomCount(), 2);
    EXPECT_EQ(s.Elements(3)->AsFamilyString(false), QStringLiteral("a,b"));
    EXPECT_EQ(s.Elements(4)->AtomCount(), 0);
    EXPECT_TRUE(s.AllOK);

    // Names of the older style files with "_", in any case; near misses
    // stay custom names.
    const struct {
        const char* name;
        TWPCSSName kind;
    } names[] = {
        {"font_variant", wpcss_font_variant},
        {"text_transform", wpcss_text_transform},
        {"Vertical_Align", wpcss_vertical_align},
        {"Z-INDEX", wpcss_z_index},
        {"scrollbar-3DLight-color", wpcss_scrollbar_3dlight_color},
        {"mso_style_parent", wpcss_mso_style_parent},
        {"direction", wpcss_direction},
        {"colour", wpcss_custom_defined},
        {"colo", wpcss_custom_defined},
        {"color-", wpcss_custom_defined},
        {"", wpcss_custom_defined},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WPCSSNameFromText(QString::fromLatin1(c.name)), c.kind);
        // SetName has to reach the same kind as the free function, so that an element and a direct
        // lookup never disagree on these names.
        TWPCSSParserStyleElement e;
        e.SetName(QString::fromLatin1(c.name));
        EXPECT_EQ(e.FCSSType, c.kind);
    }

    // Every known name finds its kind, as written and in capitals with "_".
    for (int kind = 1; kind <= kCSSNameCount; ++kind) {
        const QString n = WPCSSNameText(kind);
        ASSERT_FALSE(n.isEmpty()) << kind;
        EXPECT_EQ(WPCSSNameFromText(n), kind) << n.toStdString();
        EXPECT_EQ(WPCSSNameFromText(n.toUpper().replace(QLatin1Char('-'), QLatin1Char('_'))), kind)
            << n.toStdString();
    }

    // Comments inside declarations drop out of the value; quotes and URLs
    // keep what looks like a comment or an end.
    const struct {
        const char* text;
        const char* elements; // AsString of each element, joined by "|"
    } decls[] = {
        {"color:/*x*/red", "color:red "},
        {"font-family: a/*;*/b, c", "font-family:ab c "},
        {"color:red // note\n; margin:1pt", "color:red |margin:1pt "},
        {"color:red /* open", "color:red "},
        {"a:'x;y'; b:2", "a:\"x;y\" |b:2 "},
        {"content:\"/*\"; b:1", "content:\"/*\" |b:1 "},
        {"x:url(http://h/p;q)", "x:url(http://h/p) |q):"},
        {"/**/color:blue}width:2pt", "/**/|color:blue |width:2pt "},
    };
    for (const auto& c : decls) {
        SCOPED_TRACE(c.text);
        TWPCSSParserStyle d;
        d.SetAsString(QString::fromLatin1(c.text));
        QStringList forms;
        // AsString puts a space after each atom, which explains the blanks before "|" and at the
        // end of the expected texts.
        for (int i = 0; i < d.ElementCount(); ++i)
            forms << d.Elements(i)->AsString();
        EXPECT_EQ(forms.join(QLatin1Char('|')), QString::fromLatin1(c.elements));
    }

    TWPCSSParserStyle bad;
    // A second colon within one declaration is an error and clears AllOK.
    bad.SetAsString(QStringLiteral("color:red:blue"));
    EXPECT_FALSE(bad.AllOK);
    TWPCSSParserStyle quote;
    // The line break ends the open quote, so the declaration after it is still read: two elements,
    // with AllOK cleared to report the fault.
    quote.SetAsString(QStringLiteral("font-family:'abc\n; color:red"));
    EXPECT_FALSE(quote.AllOK);
    EXPECT_EQ(quote.ElementCount(), 2);

    // Enclosing quotes of a style attribute and "&quot;" entities.
    TWPCSSParserStyle q;
    // Three layers have to come off in turn: the quotes around the whole attribute, the entities
    // that stand for quotes, and the quotes they yield around the font name.
    q.SetAsString(QStringLiteral("\"font-family:&quot;Arial&quot;\""));
    ASSERT_EQ(q.ElementCount(), 1);
    EXPECT_EQ(q.Elements(0)->GetStringValue(QString()), QStringLiteral("Arial"));

    // A URL keeps its "//".
    TWPCSSParserStyle u;
    u.SetAsString(QStringLiteral("background-image:url(http://x/y.png); color:red"));
    ASSERT_EQ(u.ElementCount(), 2);
    // sValue holds the bare address; the "url(...)" around it is added when the atom is written as
    // text.
    EXPECT_EQ(u.Elements(0)->Atoms(0)->sValue, QStringLiteral("http://x/y.png"));
}

TEST(CSSParser, SheetWithCommentsAndGetStyle) {
    TWPCSSParser p;
    p.SetAsString(QStringLiteral("/* head */ h1, h2 { font-weight:bold } .c{color:blue}"));
    // A comment takes a place in the list as a style with IsComment set, and a selector list gives
    // one rule for each selector: comment, h1, h2 and .c make four.
    ASSERT_EQ(p.StyleCount(), 4);
    EXPECT_TRUE(p.Style(0)->IsComment);
    EXPECT_EQ(p.Style(1)->aClass, QStringLiteral("h1"));
    EXPECT_EQ(p.Style(2)->aClass, QStringLiteral("h2"));
    EXPECT_EQ(p.Style(3)->aName, QStringLiteral("c"));
    // The element name is matched without regard to case, and the rule already in the list is
    // returned, so the count stays at four.
    EXPECT_EQ(p.GetStyle(QString(), QStringLiteral("H1"), QString(), QString()), p.Style(1));
    EXPECT_EQ(p.StyleCount(), 4);
    // Asking for a rule that does not exist adds it, so GetStyle is no pure query: the count rises
    // to five.
    p.GetStyle(QString(), QStringLiteral("p"), QString(), QString());
    EXPECT_EQ(p.StyleCount(), 5);
}

TEST(CSSParser, BorderShorthand) {
    Applied a(QStringLiteral("border:1px solid blue"));
    const TColor blue = MakeColorValue(0, 0, 255);
    // "solid" is stored as type 0. Get would give -999 for a missing type, so this check also
    // proves that the attribute was set on all four sides.
    for (uint8_t c : {WPAT_BorderTypeL, WPAT_BorderTypeT, WPAT_BorderTypeR, WPAT_BorderTypeB})
        EXPECT_EQ(a.Get(c), 0);
    // 1px is 15 twips.
    for (uint8_t c : {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR, WPAT_BorderWidthB})
        EXPECT_EQ(a.Get(c), 15);
    for (uint8_t c : {WPAT_BorderColorL, WPAT_BorderColorT, WPAT_BorderColorR, WPAT_BorderColorB})
        EXPECT_EQ(a.Color(c), blue);
    EXPECT_EQ(a.Get(WPAT_BorderFlags), 15);
    Applied none(QStringLiteral("border:none"));
    // "none" on a style without borders leaves the flags unset instead of storing 0.
    EXPECT_EQ(none.Get(WPAT_BorderFlags), -999);
}

TEST(CSSParser, CharacterRecord) {
    TWPRTFProps props;
    TWPCSSParser p;
    p.SetAsString(QStringLiteral(
        "x{font-family:Arial; font-size:12; font-weight:bold; text-decoration:none;"
        " text-transform:uppercase; color:#00FF00; vertical-align:sub; background-color:red}"));
    auto* rule = static_cast<TWPCSSParserStyleWP*>(p.Style(0));
    TWPCharAttr r;
    // Fills a character record instead of a style. Fonts and colours go into the tables of props
    // and the record holds their indices, so the checks below look them up in the same props.
    rule->ApplyToAttr(&props, r);
    EXPECT_EQ(r.Value(WPAT_CharFontSize), 1200);
    EXPECT_EQ(props.GetFontName(r.Value(WPAT_CharFont)), QStringLiteral("Arial"));
    // The mask tells which styles the rule speaks about, the ON value which of them are switched
    // on. "text-decoration:none" puts underline in the mask but not in ON, so it is turned off and
    // not merely left unstated.
    EXPECT_EQ(r.Value(WPAT_CharStyleMask) & (WPSTY_BOLD | WPSTY_UNDERLINE | WPSTY_UPPERCASE),
              WPSTY_BOLD | WPSTY_UNDERLINE | WPSTY_UPPERCASE);
    EXPECT_EQ(r.Value(WPAT_CharStyleON) & (WPSTY_BOLD | WPSTY_UNDERLINE | WPSTY_UPPERCASE),
              WPSTY_BOLD | WPSTY_UPPERCASE);
    EXPECT_EQ(props.GetColor(r.Value(WPAT_CharColor)), MakeColorValue(0, 255, 0));
    // Without IsCharStyle neither "vertical-align" nor the background count.
    EXPECT_FALSE(r.HasCode(WPAT_CharBGColor));
    EXPECT_EQ(r.Value(WPAT_CharStyleMask) & WPSTY_SUBSCRIPT, 0);

    rule->IsCharStyle = true;
    // A second, empty record, so that what is found in it comes from the rule as a character style
    // and not from the first pass.
    TWPCharAttr c;
    rule->ApplyToAttr(&props, c);
    EXPECT_EQ(c.Value(WPAT_CharStyleON) & WPSTY_SUBSCRIPT, WPSTY_SUBSCRIPT);
    EXPECT_EQ(props.GetColor(c.Value(WPAT_CharBGColor)), MakeColorValue(255, 0, 0));
}

// The short form "background" on words (a span's style): its colour marks
// them, as "background-color" does; "transparent" takes an outer mark away;
// a picture alone, or a rule that is no character style, leaves them.
TEST(CSSParser, CharacterRecordBackgroundShortForm) {
    // The outer mark tells two outcomes apart: a picture alone must leave a red mark as it was,
    // "transparent" must remove it. Without such a mark both would look the same.
    const struct {
        const char* css;
        bool charStyle;
        bool outerMark; // the words were marked red before
        int want;       // the colour of the mark as 0xRRGGBB, -1 none
    } cases[] = {
        {"background: #ffff00", true, false, 0xffff00},
        {"background: yellow url(x.png) no-repeat", true, false, 0xffff00},
        {"background: #ffff00", false, false, -1},
        {"background: url(x.png)", true, false, -1},
        {"background: url(x.png)", true, true, 0xff0000},
        {"background: transparent", true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        TWPRTFProps props;
        TWPCSSParser p;
        p.SetAsString(QStringLiteral("span{") + QString::fromLatin1(c.css) + QLatin1Char('}'));
        auto* rule = static_cast<TWPCSSParserStyleWP*>(p.Style(0));
        ASSERT_NE(rule, nullptr);
        rule->IsCharStyle = c.charStyle;
        TWPCharAttr r;
        // Has to be in the record before the rule is applied. AddColor enters red in the table and
        // returns the index that the record stores.
        if (c.outerMark) r.SetCode(WPAT_CharBGColor, props.AddColor(MakeColorValue(255, 0, 0)));
        rule->ApplyToAttr(&props, r);
        if (c.want < 0) {
            // No mark means that the code is missing from the record altogether, not that it holds
            // some neutral colour.
            EXPECT_FALSE(r.HasCode(WPAT_CharBGColor));
            continue;
        }
        ASSERT_TRUE(r.HasCode(WPAT_CharBGColor));
        // Takes the value apart byte by byte, since MakeColorValue wants red, green and blue
        // separately: 0xffff00 gives 255, 255 and 0.
        EXPECT_EQ(props.GetColor(r.Value(WPAT_CharBGColor)),
                  MakeColorValue(c.want >> 16, (c.want >> 8) & 255, c.want & 255));
    }
}

// Weights as browsers write them: a number from 600 on is bold, one
// below it is not, as are the words.
TEST(CSSParser, FontWeightsAsWordsAndNumbers) {
    // 500 and 600 are the pair that fixes the limit. The lighter weights expect tsFALSE, a stated
    // "not bold", and not the state of a style that says nothing.
    const struct {
        const char* css;
        TThreeState bold;
    } cases[] = {
        {"font-weight:bold", tsTRUE}, {"font-weight:700", tsTRUE},     {"font-weight:600", tsTRUE},
        {"font-weight:900", tsTRUE},  {"font-weight:normal", tsFALSE}, {"font-weight:400", tsFALSE},
        {"font-weight:500", tsFALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        Applied a(QString::fromLatin1(c.css));
        EXPECT_EQ(a.style.AGetCharStyle(WPSTY_BOLD), c.bold);
    }
}

TEST(CSSParser, KeyValueLines) {
    // These lines use other units than the attributes: Size is in points, 12 and not 1200, and
    // BrdWidth for 2px is 2 and not 30, while indents and spacing stay in twips. Colours keep the
    // text of the CSS. BrdLines adds up the sides, so left 1 and top 2 give 3. An alignment of 7
    // is out of range and writes no line, and neither does the colour of a single border side.
    const struct {
        const char* css;
        const char* lines;
    } cases[] = {
        {"font-size:12", "Size=12"},
        {"font-size:12pt", "Size=12"},
        {"font-size:x", "Size=10"},
        {"font:'Arial' 11pt", "Font=Arial|Size=11"},
        {"font-weight:bold;font-style:oblique", "Bold=1|Italic=1"},
        {"text-align:justified", "Align=3"},
        {"text-align:2", "Align=2"},
        {"text-align:7", ""},
        {"vertical-align:middle", "VertAlign=1"},
        {"text-decoration:underline line-through", "Underline=1|FontStrikeThrough=1"},
        {"line-height:12pt", "SpaceBetween=240"},
        {"text-indent:1", "IndentFirst=1440"},
        {"margin:1pt 2pt", "SpaceBefore=20|IndentRight=40|SpaceAfter=20|IndentLeft=40"},
        {"margin-left:1pt", "IndentLeft=20"},
        {"color:red;background-color:#010203", "FontColor=red|Color=#010203"},
        {"border-width:2px", "BrdWidth=2"},
        {"border:1px solid", "BrdLines=15"},
        {"border-left:solid;border-top-style:dashed", "BrdLines=3"},
        {"border-left-color:red", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        TWPCSSParser p;
        p.SetAsString(QLatin1String("x{") + QLatin1String(c.css) + QLatin1Char('}'));
        kesto::platform::StringList lines;
        static_cast<TWPCSSParserStyleWP*>(p.Style(0))->GetWPValues(lines);
        QStringList got;
        for (int i = 0; i < lines.Count(); ++i)
            got << lines.Strings(i);
        // Joined into one text, so the order of the lines counts as well: a margin comes out as
        // top, right, bottom, left.
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromLatin1(c.lines));
    }
}

TEST(CSSParser, HooksFollowTheFormatUnit) {
    TWPRTFProps props;
    TWPTextStyle style(&props);
    {
        // The hooks last as long as this object. The inner block ends its life on purpose, and the
        // same calls after it must throw.
        testing::FormatUnits units;
        EXPECT_FALSE(style.ASet_CSS(QStringLiteral("margin-left:1in; color:red"), false).isEmpty());
        EXPECT_EQ(style.AGetDef(WPAT_IndentLeft, 0), 1440);
        // With true the new declarations are added to what the style has, so the indent of 1440
        // stays; with false, two lines below, the style is cleared first and the indent is gone.
        style.ASet_CSS(QStringLiteral("text-align:center"), true);
        EXPECT_EQ(style.AGetDef(WPAT_IndentLeft, 0), 1440);
        style.ASet_CSS(QStringLiteral("text-align:center"), false);
        EXPECT_EQ(style.AGetDef(WPAT_IndentLeft, -1), -1);

        // Three styles are made, p, h1 and h2: the selector list counts twice and the comment not
        // at all.
        EXPECT_EQ(
            props.ParStyles()->SetCSS("p{font-size:14pt} h1, h2{font-weight:bold} /* c */", false),
            3);
        ASSERT_NE(props.ParStyles()->FindTextStyle(QStringLiteral("p")), nullptr);
        EXPECT_EQ(
            props.ParStyles()->FindTextStyle(QStringLiteral("p"))->AGetDef(WPAT_CharFontSize, 0),
            1400);
        EXPECT_NE(props.ParStyles()->FindTextStyle(QStringLiteral("h2")), nullptr);
        EXPECT_EQ(props.ParStyles()->Count(), 3);
    }
    try {
        // Without the format unit there is no CSS reader to call, so the document model reports
        // this by an exception instead of ignoring the text.
        style.ASet_CSS(QStringLiteral("color:red"), false);
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CSS Support not available"));
    }
    try {
        props.ParStyles()->SetCSS("p{}", false);
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CSS Support not available"));
    }
}

TEST(CSSParser, HostileTexts) {
    // 1 << 20 is 1048576 letters in a single value.
    const QString longDecl = QStringLiteral("color:") + QString(1 << 20, QLatin1Char('a'));
    QString comments;
    // 100000 comments of five characters each, half a million characters in all, to try the reader
    // with very many small parts.
    for (int i = 0; i < 100000; ++i)
        comments += QStringLiteral("/*c*/");
    const QString cases[] = {
        longDecl,
        comments,
        QStringLiteral("font-family:'unbalanced; color:red"),
        QStringLiteral("color:rgb(99999,0,0); font-size:1e999pt"),
        QStringLiteral("a:b:c:d;;;;:::"),
        QStringLiteral("\"\"\"\""),
        QStringLiteral("/* open"),
    };
    // Nothing is compared here: a case passes when parsing, the three mappings and the writing
    // back all end without a crash or an exception.
    for (const QString& c : cases) {
        TWPCSSParser p;
        p.SetAsString(QLatin1String("x{") + c + QLatin1Char('}'));
        TWPRTFProps props;
        TWPTextStyle t(&props);
        // Goes by StyleCount instead of assuming one rule, since broken quotes and comments can
        // change how many come out.
        for (int i = 0; i < p.StyleCount(); ++i) {
            auto* rule = static_cast<TWPCSSParserStyleWP*>(p.Style(i));
            rule->ApplyToPar(&props, &t, 1);
            TWPCharAttr r;
            rule->ApplyToAttr(&props, r);
            kesto::platform::StringList lines;
            rule->GetWPValues(lines);
            (void)rule->AsString();
        }
    }
    // The 1 MB declaration stays one element with one atom.
    TWPCSSParserStyle s;
    // Read as bare declarations this time, without a selector and braces around them.
    s.SetAsString(longDecl);
    ASSERT_EQ(s.ElementCount(), 1);
    EXPECT_EQ(s.Elements(0)->AtomCount(), 1);
}

} // namespace
} // namespace verbora
