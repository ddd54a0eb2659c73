// The CSS form of attribute sets and the hook that reads CSS into them.
#include "engine/model/attr_text_forms.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace verbora;

namespace {

// Character attributes, borders, margins: what the style sheet writes.
QString Css(TWPTextStyle& s, int32_t basis = 0) {
    // The first flag turns the character declarations on, the third adds a line break and the
    // fourth writes borders. The fifth drops left margin and first-line indent, the sixth just the
    // first-line indent. The last argument stands in for a left indent the set does not have.
    return s.AGet_CSS(true, true, false, true, false, false, basis);
}

} // namespace

// Lengths are in 1/1440 inch, so 720 gives 0.50in. Codes 17, 18, 20 and 21 are the left, right,
// top and bottom margins. With all four known they merge into one value when equal, two (vertical,
// horizontal) when opposite sides match, or four in the order top, right, bottom, left. With fewer
// known, each is written alone.
TEST(CssForm, MarginsAsShorthandOrOneByOne) {
    struct Case {
        std::vector<std::pair<uint8_t, int32_t>> words;
        // A basis fills a missing left indent and makes that side known: with 720 and no code 17,
        // left counts as 0.50in and the shorthand becomes possible. A left indent in the set wins,
        // so 360 with basis 720 stays 0.25in, not 0.75in.
        int32_t basis;
        const char* css;
    };
    const Case cases[] = {
        {{{17, 720}, {18, 720}, {20, 720}, {21, 720}}, 0, "margin:0.50in;"},
        {{{17, 720}, {18, 720}, {20, 144}, {21, 144}}, 0, "margin:0.10in 0.50in;"},
        {{{17, 1440}, {18, 720}, {20, 144}, {21, 0}}, 0, "margin:0.10in 0.50in 0.00in 1.00in;"},
        {{{18, 720}, {21, 72}}, 0, "margin-right:0.50in;margin-bottom:0.05in;"},
        {{{18, 720}, {20, 0}, {21, 0}}, 720, "margin:0.00in 0.50in;"},
        {{{17, 360}}, 720, "margin-left:0.25in;"},
        {{{24, 100}, {25, 100}, {26, 100}, {27, 100}}, 0, "padding:0.07in;"},
        {{{26, -1440}}, 0, "padding-top:-1.00in;"},
    };
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        for (auto [code, v] : c.words)
            s.ASet(code, v);
        EXPECT_EQ(Css(s, c.basis), QString::fromLatin1(c.css)) << c.css;
    }
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(WPAT_IndentLeft, 720);
    // -360 / 1440 gives -0.25in. text-indent comes first in the result although it was set second,
    // because margins are collected and written after the other declarations.
    s.ASet(WPAT_IndentFirst, -360);
    EXPECT_EQ(s.AGet_CSS(true, true, false, true, true, false, 0), QString());
    EXPECT_EQ(s.AGet_CSS(true, true, false, true, false, true, 0),
              QStringLiteral("margin-left:0.50in;"));
    EXPECT_EQ(Css(s), QStringLiteral("text-indent:-0.25in;margin-left:0.50in;"));
}

TEST(CssForm, CharacterAttributesWithStandardNames) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // The declarations follow the order in which the attributes are set, so moving one of these
    // calls changes the expected text.
    s.ASetFontName(QStringLiteral("Liberation Sans"));
    s.ASet(WPAT_CharFontSize, 1050);
    s.ASetCharStyle(true, WPSTY_BOLD | WPSTY_ITALIC | WPSTY_UNDERLINE | WPSTY_STRIKEOUT |
                              WPSTY_SMALLCAPS | WPSTY_UPPERCASE | WPSTY_SUBSCRIPT);
    s.ASet(WPAT_CharColor, 1);
    s.ASet(WPAT_CharBGColor, 4);
    EXPECT_EQ(Css(s), QStringLiteral("font-family:'Liberation Sans';font-size:10.50pt;"
                                     "font-weight:bold;font-style:italic;"
                                     "text-decoration:underline;text-decoration: line-through;"
                                     "font-variant: small-caps;text-transform: uppercase;"
                                     "vertical-align: sub;color:red;background-color:yellow;"));
    // Without the character flag none of it.
    EXPECT_EQ(s.AGet_CSS(false, true, false, true, false, false, 0), QString());

    TWPTextStyle sup(&props);
    // vertical-align takes one value, so superscript wins when both bits are on. A font name with
    // an apostrophe goes into double quotes, since single ones would end it early.
    sup.ASetCharStyle(true, WPSTY_SUPERSCRIPT | WPSTY_SUBSCRIPT);
    sup.ASetFontName(QStringLiteral("O'Hara"));
    EXPECT_EQ(Css(sup), QStringLiteral("vertical-align: super;font-family:\"O'Hara\";"));

    // Every property name is a standard one: letters and hyphens only, so a
    // CSS reader takes the declarations as written.
    const QRegularExpression name(QStringLiteral("^[a-z-]+$"));
    for (const QString& decl : Css(s).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        EXPECT_TRUE(name.match(decl.section(QLatin1Char(':'), 0, 0)).hasMatch())
            << decl.toStdString();
}

TEST(CssForm, ParagraphDeclarations) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(WPAT_LineHeight, 150);
    // A negative distance is written without its sign: 288 / 1440 is 0.20in.
    s.ASet(WPAT_SpaceBetween, -288);
    s.ASet(WPAT_Alignment, 3);
    s.ASet(WPAT_VertAlignment, 1);
    s.ASetStringProp(WPAT_STYLE_NEXT, QStringLiteral("Text"));
    s.ASetStringProp(WPAT_STYLE_BASE_NAME, QStringLiteral("Basis"));
    s.ASet(WPAT_SpaceAfter, 0); // collected; not all four known
    EXPECT_EQ(Css(s), QStringLiteral("line-height:150%;line-height:0.20in;text-align:justify;"
                                     "vertical-align:middle;mso-style-next:'Text';"
                                     "mso-style-parent:'Basis';margin-bottom:0.00in;"));
    // The line break goes after the declarations of the words.
    EXPECT_EQ(s.AGet_CSS(true, true, true, true, true, false, 0).count(QStringLiteral("\r\n")), 1);
    // A zero that was set is still written, unlike an attribute that is absent. The line-break
    // flag is on, yet no break follows, as margins do not count as declarations of the words.
    TWPTextStyle none(&props);
    none.ASet(WPAT_IndentLeft, 0);
    EXPECT_EQ(none.AGet_CSS(true, true, true, true, false, false, 0),
              QStringLiteral("margin-left:0.00in;"));
    // Values outside the known ones write nothing.
    TWPTextStyle odd(&props);
    odd.ASet(WPAT_Alignment, 7);
    odd.ASet(WPAT_LineHeight, 0);
    EXPECT_EQ(Css(odd), QString());
}

TEST(CssForm, BackgroundFromParagraphColourAndShading) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // The character background is red, but the paragraph colour, blue, is the one written, so a
    // single background-color comes out. Shading later replaces the blue with a grey.
    s.ASet(WPAT_CharBGColor, 1);
    s.ASet(WPAT_FGColor, 3);
    EXPECT_EQ(Css(s), QStringLiteral("background-color:blue;"));
    s.ASet(WPAT_BGColor, 15);
    s.ASet(WPAT_ShadingValue, 50);
    EXPECT_EQ(Css(s), QStringLiteral("background-color:#7f7f7f;"));
}

TEST(CssForm, Borders) {
    TWPRTFProps props;
    TWPTextStyle all(&props);
    // The low four flag bits stand for one side each. Equal sides share one group of declarations;
    // 30 / 1440 rounds to 0.02in.
    all.ASet(WPAT_BorderFlags, 0xF);
    all.ASet(WPAT_BorderWidth, 30);
    all.ASet(WPAT_BorderColor, 1);
    EXPECT_EQ(Css(all), QStringLiteral("border-style:solid;border-width:0.02in;border-color:red;"));
    EXPECT_EQ(all.AGet_CSS(true, true, false, false, false, false, 0), QString());

    TWPTextStyle sides(&props);
    sides.ASet(WPAT_BorderFlags, 0x5); // left and right
    // Left has a width of its own, 10, which comes out as 1px; right has none and falls back to
    // the common 60, or 0.04in.
    sides.ASet(WPAT_BorderWidthL, 10);
    sides.ASet(WPAT_BorderWidth, 60);
    sides.ASet(WPAT_BorderColorR, 3);
    // A side without a colour of its own is painted black, and written so.
    EXPECT_EQ(Css(sides), QStringLiteral("border-left-style:solid;border-left-width:1px;"
                                         "border-left-color:black;"
                                         "border-right-style:solid;border-right-width:0.04in;"
                                         "border-right-color:blue;"));

    // One side differing in colour splits the common group.
    TWPTextStyle differ(&props);
    differ.ASet(WPAT_BorderFlags, 0xF);
    differ.ASet(WPAT_BorderColor, 0);
    differ.ASet(WPAT_BorderColorB, 2);
    const QString css = Css(differ);
    EXPECT_TRUE(css.startsWith(QStringLiteral("border-left-style:solid;border-left-width:1px;"
                                              "border-left-color:black;")))
        << css.toStdString();
    EXPECT_TRUE(css.endsWith(QStringLiteral("border-bottom-color:green;"))) << css.toStdString();
}

TEST(CssForm, OutputSurvivesTheStyleTableParser) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // The quoted name with blanks and the blank after the colon in "font-variant: small-caps" must
    // pass the parser untouched. The body has to come back as one rule, character for character.
    s.ASetFontName(QStringLiteral("Times New Roman"));
    s.ASetCharStyle(true, WPSTY_SMALLCAPS);
    s.ASet(WPAT_IndentLeft, 720);
    s.ASet(WPAT_BorderFlags, 0xF);
    const QString css = Css(s);
    kesto::platform::StringList list;
    QStringList bodies;
    EXPECT_TRUE(
        WPCSS::ParseCSSTable(QStringLiteral("p {") + css + QStringLiteral("}"), &list,
                             [&](const QString&, const QString& body, bool) { bodies << body; }));
    EXPECT_EQ(bodies, QStringList{css});
}

namespace {

struct HookCall {
    int calls = 0;
    bool clear = false;
    TWPTextStyle* style = nullptr;
    QString text;
};
// A plain function has no state of its own, so the hook records into this global. It lives across
// tests and must be reset before calls are counted.
HookCall gHookCall;

QString RecordingHook(bool clear, TWPTextStyle* style, const QString& text) {
    ++gHookCall.calls;
    gHookCall.clear = clear;
    gHookCall.style = style;
    gHookCall.text = text;
    return QStringLiteral("result");
}

// Installs a hook for one test and removes it again.
struct HookScope {
    explicit HookScope(TWPReadCSSDeclarationsHook hook) { ReadCSSDeclarationsHook = hook; }
    // Runs also when a failed ASSERT leaves the test early, so the hook does not reach later
    // tests. It sets null rather than the earlier hook, so scopes must not be nested.
    ~HookScope() { ReadCSSDeclarationsHook = nullptr; }
};

} // namespace

TEST(CssForm, SetCssGoesThroughTheHook) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    ASSERT_EQ(ReadCSSDeclarationsHook, nullptr);
    try {
        s.ASet_CSS(QStringLiteral("color:red"), false);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CSS Support not available"));
    }

    HookScope scope(&RecordingHook);
    gHookCall = {};
    // The second argument asks to keep what is there; the hook receives the opposite as its clear
    // flag, so false here gives true and true below gives false.
    EXPECT_EQ(s.ASet_CSS(QStringLiteral("color:red"), false), QStringLiteral("result"));
    EXPECT_EQ(gHookCall.calls, 1);
    EXPECT_TRUE(gHookCall.clear);
    EXPECT_EQ(gHookCall.style, &s);
    EXPECT_EQ(gHookCall.text, QStringLiteral("color:red"));
    s.ASet_CSS(QStringLiteral("margin:0"), true);
    EXPECT_FALSE(gHookCall.clear);
    EXPECT_EQ(gHookCall.text, QStringLiteral("margin:0"));
}
