// The CSS routines of the text forms: selector names, style tables, and the
// quoting of short-code values.
#include "engine/model/attr_text_forms.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <tuple>
#include <vector>

using namespace verbora;

// The result says whether the selector is a plain one, but the parts are filled in either way. A
// repeated class or id keeps the last one, so "p.a.b#x#y" gives class b and id y. What cannot be
// split, such as "td > p", ends up whole in the element, and "a.b:p" fails because of the dot in
// its namespace.
TEST(WPCSSParseName, SplitsSelectors) {
    struct Case {
        const char* selector;
        bool ok;
        const char* ns;
        const char* id;
        const char* cls;
        const char* element;
    };
    const Case cases[] = {
        {"p", true, "", "", "", "p"},
        {"  h1.Titel \t", true, "", "", "Titel", "h1"},
        {"div#main", true, "", "main", "", "div"},
        {".Zitat", true, "", "", "Zitat", ""},
        {"p.a.b#x#y", true, "", "y", "b", "p"},
        {"w:p.Normal", true, "w", "", "Normal", "p"},
        {"a.b:p", false, "a.b", "", "", "p"},
        {"p.my-class", false, "", "", "my-class", "p"},
        {"td > p", false, "", "", "", "td > p"},
        {"", true, "", "", "", ""},
    };
    for (const Case& c : cases) {
        QString ns, id, cls, element;
        EXPECT_EQ(WPCSS::ParseName(QString::fromLatin1(c.selector), ns, id, cls, element), c.ok)
            << c.selector;
        // The parts are compared for the failing selectors too, since a caller still gets them.
        EXPECT_EQ(std::tie(ns, id, cls, element),
                  std::make_tuple(QString::fromLatin1(c.ns), QString::fromLatin1(c.id),
                                  QString::fromLatin1(c.cls), QString::fromLatin1(c.element)))
            << c.selector;
    }
}

TEST(WPCSSSplitName, AtTheFirstHyphen) {
    QString a, b;
    EXPECT_TRUE(WPCSS::SplitName(QStringLiteral("border-left-width"), a, b));
    EXPECT_EQ(a, QStringLiteral("border"));
    EXPECT_EQ(b, QStringLiteral("left-width"));
    // At this point b still holds "left-width" from the call before, so the empty result shows
    // that a name without a hyphen clears the second part.
    EXPECT_TRUE(WPCSS::SplitName(QStringLiteral("color"), a, b));
    EXPECT_EQ(a, QStringLiteral("color"));
    EXPECT_TRUE(b.isEmpty());
}

namespace {

// One call of the parser's callback. For a comment the selector is empty and the text includes the
// comment signs.
struct Call {
    QString selector;
    QString text;
    bool comment;
    bool operator==(const Call&) const = default;
};

// Runs the parser and collects its callback calls in order, so that a test can compare the whole
// sequence with a list. The result flag and the string list are optional.
std::vector<Call> Parse(const QString& css, bool* ok = nullptr,
                        kesto::platform::StringList* list = nullptr) {
    std::vector<Call> calls;
    const bool r = WPCSS::ParseCSSTable(css, list, [&](const QString& s, const QString& t, bool c) {
        calls.push_back({s, t, c});
    });
    if (ok) *ok = r;
    return calls;
}

} // namespace

TEST(WPCSSParseCSSTable, RulesAndSelectorLists) {
    bool ok = false;
    kesto::platform::StringList list;
    // The old entry must be gone afterwards: parsing replaces the list's content and does not
    // append to it.
    list.Add(QStringLiteral("old"));
    // The callback is called once per selector, while the list gets one entry per rule. So "p, h1"
    // makes two calls but a single line "#p, h1=color:red". Blanks before a rule are skipped,
    // those after a comma or before the brace are kept.
    const auto calls = Parse(QStringLiteral("p, h1{color:red}\n  .x {margin:0}"), &ok, &list);
    EXPECT_TRUE(ok);
    const std::vector<Call> expected = {
        {"p", "color:red", false}, {" h1", "color:red", false}, {".x ", "margin:0", false}};
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), QStringLiteral("#p, h1=color:red"));
    EXPECT_EQ(list.Strings(1), QStringLiteral("#.x =margin:0"));

    // A trailing comma adds no blank selector; an empty body nothing at all.
    EXPECT_EQ(Parse(QStringLiteral("a,{x:1} b{}")), (std::vector<Call>{{"a", "x:1", false}}));
    // Selectors after a comma are cut to 255 characters.
    const QString longName = QString(300, QLatin1Char('z'));
    const auto cut = Parse(QStringLiteral("p,") + longName + QStringLiteral("{x:1}"));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].selector, QString(255, QLatin1Char('z')));
    // Without a callback and without a list nothing breaks.
    EXPECT_TRUE(WPCSS::ParseCSSTable(QStringLiteral("p{x:1}"), nullptr, {}));
}

TEST(WPCSSParseCSSTable, Comments) {
    kesto::platform::StringList list;
    // Comments between rules are reported, those inside a body are dropped without a call. The
    // "//" in the quoted 'x//y' is text, while "// rest" goes up to the line break, which stays in
    // the body.
    const auto calls = Parse(QStringLiteral("<!-- /* eins */ p{a:1;/* weg */b:2} // zwei\r\n"
                                            "q{c:'x//y';// rest\nd:3}"),
                             nullptr, &list);
    const std::vector<Call> expected = {{"", "/* eins */", true},
                                        {"p", "a:1;b:2", false},
                                        {"", "// zwei", true},
                                        {"q", "c:'x//y';\nd:3", false}};
    EXPECT_EQ(calls, expected);
    // The first character of a list entry tells its kind: "*" for a block comment, "/" for a line
    // comment and "#" for a rule. The comment follows with its own signs, hence the three slashes
    // in the other entry.
    EXPECT_EQ(list.Strings(0), QStringLiteral("*/* eins */"));
    EXPECT_EQ(list.Strings(2), QStringLiteral("/// zwei"));
}

TEST(WPCSSParseCSSTable, AddressesKeepTheirSlashes) {
    const auto calls =
        Parse(QStringLiteral("body{background:url(http://example.org/a.png)} p{x:1}"));
    const std::vector<Call> expected = {{"body", "background:url(http://example.org/a.png)", false},
                                        {"p", "x:1", false}};
    EXPECT_EQ(calls, expected);
}

// A group of rules for some media or screens only ("@media (max-width:
// 600px) { h1 {...} }", as pandoc's pages have) is passed over whole: its
// rules neither run into the group's head nor apply to every page. An
// at-rule without rules inside ("@page") is read as before.
TEST(WPCSSParseCSSTable, GroupsOfRulesForSomeMediaArePassedOver) {
    // The end of a group is found by matching braces, and the quoted "}" in the third case must
    // not count as one. Passing over a group is not an error, so the parser still reports success.
    const struct {
        const char* css;
        std::vector<Call> calls;
    } cases[] = {
        {"@media (max-width: 600px) { body { font-size: 0.9em; } h1 { font-size: 1.8em; } }"
         " p { margin: 1em 0; }",
         {{"p ", " margin: 1em 0; ", false}}},
        {"@media print { body { color: black; } }\nh2{x:1}", {{"h2", "x:1", false}}},
        {"@supports (display: grid) { a { b: '}' } } q{c:3}", {{"q", "c:3", false}}},
        {"@page { margin: 2cm } p{x:1}", {{"@page ", " margin: 2cm ", false}, {"p", "x:1", false}}},
        // A stray "}" ends the look for a group there: the group after it
        // is still passed over.
        {"@a} @media print { p{x:1} } q{c:3}", {{"q", "c:3", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        bool ok = false;
        EXPECT_EQ(Parse(QString::fromUtf8(c.css), &ok), c.calls);
        EXPECT_TRUE(ok);
    }
}

TEST(WPCSSParseCSSTable, MalformedTextIsReportedButRead) {
    bool ok = true;
    // The inner brace is dropped and reported, and the body goes on to the next closing one. The
    // rule for q after it is read normally.
    auto calls = Parse(QStringLiteral("p{a:1{b:2}q{c:3}"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, (std::vector<Call>{{"p", "a:1b:2", false}, {"q", "c:3", false}}));

    ok = true;
    // After the line break the second quote sign opens a new quote, so the closing brace counts as
    // text and the body runs to the end.
    calls = Parse(QStringLiteral("p{font-family:'Ar\nial'}"), &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(calls.size(), 1u);
    // The line break ends the quote; the next quote opens another one.
    EXPECT_EQ(calls[0].text, QStringLiteral("font-family:'Ar\nial'}"));

    ok = false;
    calls = Parse(QStringLiteral("p{a:'}'}q{b:\"{\"}"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, (std::vector<Call>{{"p", "a:'}'", false}, {"q", "b:\"{\"", false}}));

    // Unterminated things run to the end.
    ok = false;
    // Text that just stops is not reported as malformed, unlike a stray brace or a broken quote.
    calls = Parse(QStringLiteral("/* offen"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, (std::vector<Call>{{"", "/* offen", true}}));
    EXPECT_EQ(Parse(QStringLiteral("p{a:1")), (std::vector<Call>{{"p", "a:1", false}}));
}

TEST(ShortCodeQuoting, QuoteKindFollowsTheValue) {
    EXPECT_EQ(WPSSQuoted(QStringLiteral("Arial")), QByteArray("'Arial'"));
    EXPECT_EQ(WPSSQuoted(QStringLiteral("O'Brien")), QByteArray("\"O'Brien\""));
    EXPECT_EQ(WPSSQuoted(QStringLiteral("say \"hi\"")), QByteArray("'say \"hi\"'"));
    // With both kinds of quote in the value, double quotes are put around it and the double quotes
    // inside are left out, because only one kind can enclose it.
    EXPECT_EQ(WPSSQuoted(QStringLiteral("it's \"x\"")), QByteArray("\"it's x\""));
    EXPECT_EQ(WPSSQuoted(QStringLiteral("ü")), QByteArray("'\xC3\xBC'"));
}

TEST(ShortCodeQuoting, CutCountsCharacters) {
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(WPSSCutToCharacters(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // The face takes two UTF-16 units, so two characters are four units here. Counting units would
    // keep just one face, and an odd limit would cut a pair in half.
    EXPECT_EQ(WPSSCutToCharacters(face + face + face, 2), face + face);
    EXPECT_EQ(WPSSCutToCharacters(QStringLiteral("ab"), 40), QStringLiteral("ab"));
    EXPECT_EQ(WPSSCutToCharacters(QStringLiteral("ab"), 0), QString());
}
