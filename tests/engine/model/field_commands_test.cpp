/*
 * Checks how a field instruction is split into words and switches, and how numbers, symbols and
 * switch values are read from the result. Parsing stores a switch and the word after it as one
 * "name=value" entry, and the lookups work on those entries. The expected lists therefore also fix
 * which words GetNumber can see. Bad input is expected to give 0, false or an empty string. The
 * last test covers the static GetSymbolModifier, which builds emoji sequences without any parsed
 * text.
 */
#include "engine/model/field_commands.h"
#include "engine/model/string_builder.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace verbora;

namespace {

// Collects the parsed entries in order, so a whole result is compared at once, including its
// length.
QStringList Lines(const TWPWordCommands& c) {
    QStringList lines;
    for (int i = 0; i < c.Count(); ++i)
        lines << c.Strings(i);
    return lines;
}

// Code points above 0xFFFF become surrogate pairs here, so the expected strings can be written as
// plain code points.
QString Ucs4(std::initializer_list<char32_t> cps) {
    QString s;
    for (char32_t cp : cps)
        s += QString::fromUcs4(&cp, 1);
    return s;
}

} // namespace

TEST(FieldCommands, ParsesWordsAndSwitches) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    // A switch takes the next word as its value even if that word starts with a backslash: "\f \s
    // 10" gives "f=\s" and a separate "10". Without a space the quotes are part of the name, as in
    // \f"Wingdings". Empty quotes and a lone backslash yield no entry, and an unclosed quote runs
    // to the end.
    const Case cases[] = {
        {"SYMBOL 183 \\f \"Symbol\" \\s 10", {"SYMBOL", "183", "f=Symbol", "s=10"}},
        {"", {}},
        {"x", {"x"}},
        {"   \t ", {}},
        {"PAGE \\* MERGEFORMAT \\abc", {"PAGE", "*=MERGEFORMAT", "abc"}},
        {"DATE \\@ \"dd.MM.yyyy HH:mm\"", {"DATE", "@=dd.MM.yyyy HH:mm"}},
        {"\"a b\" \"\" \"open", {"a b", "open"}},
        {"\\f\"Wingdings\"", {"f\"Wingdings\""}},
        {"\\f \\s 10", {"f=\\s", "10"}},
        {"\\", {}},
    };
    for (const Case& c : cases) {
        TWPWordCommands w{QString::fromLatin1(c.text)};
        EXPECT_EQ(Lines(w), c.lines) << c.text;
    }
    TWPStringBuilder b;
    b.Append(u"SYMBOL 61472 \\f Wingdings");
    TWPWordCommands fromBuilder(b);
    EXPECT_EQ(Lines(fromBuilder), (QStringList{"SYMBOL", "61472", "f=Wingdings"}));
}

TEST(FieldCommands, NumberAndSymbol) {
    struct Case {
        const char* text;
        int32_t number;
    };
    // The first entry that is wholly a positive 32-bit number wins, so 0, -5 and 12a are passed
    // over. In "PAGE \f 3" the 3 belongs to the switch and is not found. 99999999999 overflows and
    // does not count.
    const Case cases[] = {
        {"SYMBOL 0 61472", 61472}, {"PAGE \\f 3", 0},         {"SYMBOL -5 7", 7},
        {"SYMBOL 12a 9", 9},       {"SYMBOL 99999999999", 0}, {"SYMBOL 2147483647", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWPWordCommands(QString::fromLatin1(c.text)).GetNumber(), c.number) << c.text;

    EXPECT_EQ(TWPWordCommands(QStringLiteral("SYMBOL 183")).GetSymbol(), QString(QChar(0xB7)));
    // 128512 is 0x1F600, beyond 16 bits, so the result must be a surrogate pair and not a
    // truncated character.
    EXPECT_EQ(TWPWordCommands(QStringLiteral("SYMBOL 128512")).GetSymbol(),
              QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(TWPWordCommands(QStringLiteral("SYMBOL 128512")).GetSymbolMapped(nullptr),
              QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(TWPWordCommands(QStringLiteral("SYMBOL")).GetSymbol(), QString());
    // 1114112 is 0x110000, one past the last Unicode code point.
    EXPECT_EQ(TWPWordCommands(QStringLiteral("SYMBOL 1114112")).GetSymbol(), QString());
}

TEST(FieldCommands, SwitchValues) {
    TWPWordCommands w(QStringLiteral("SYMBOL 183 \\F \"Symbol\" \\s 10.5 \\x abc \\n 1,5 \\h"));
    // The switch was written as \F, so names are matched without regard to case.
    EXPECT_EQ(w.GetValue(QStringLiteral("f")), QStringLiteral("Symbol"));
    EXPECT_EQ(w.GetValue(QStringLiteral("h")), QString());
    QString v;
    EXPECT_FALSE(w.GetValue(QStringLiteral("h"), v)); // a switch without value
    EXPECT_TRUE(w.GetValue(QStringLiteral("x"), v));
    EXPECT_EQ(v, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(w.GetValueF(QStringLiteral("s")), 10.5);
    EXPECT_DOUBLE_EQ(w.GetValueF(QStringLiteral("missing")), 0.0);
    // A value that is no number reads as 0 rather than failing the caller.
    EXPECT_DOUBLE_EQ(w.GetValueF(QStringLiteral("x")), 0.0);
    // The decimal separator is a point whatever the locale, so "1,5" is no number.
    EXPECT_DOUBLE_EQ(w.GetValueF(QStringLiteral("n")), 0.0);

    // The entry "f=" has a name and an empty value. That counts as found, unlike \h above, which
    // has no value at all.
    TWPWordCommands empty(QStringLiteral("\\f="));
    EXPECT_TRUE(empty.GetValue(QStringLiteral("f"), v));
    EXPECT_EQ(v, QString());
    TWPWordCommands nameless(QStringLiteral("=x"));
    // An entry without a name can be reached neither by the empty name nor by its full text.
    EXPECT_FALSE(nameless.GetValue(QString(), v));
    EXPECT_FALSE(nameless.GetValue(QStringLiteral("=x"), v));
    // Overflow to infinity and nan both parse as doubles in principle, yet callers must receive
    // only finite values.
    TWPWordCommands notFinite(QStringLiteral("\\s 1e999 \\t nan"));
    EXPECT_DOUBLE_EQ(notFinite.GetValueF(QStringLiteral("s")), 0.0);
    EXPECT_DOUBLE_EQ(notFinite.GetValueF(QStringLiteral("t")), 0.0);
}

TEST(FieldCommands, SymbolModifier) {
    kesto::platform::StringList none;
    kesto::platform::StringList parts;
    parts.Add(QStringLiteral("127996"));   // skin tone: directly
    parts.Add(QStringLiteral("0"));        // skipped
    parts.Add(QStringLiteral("129456"));   // hair: skipped in the initial text
    parts.Add(QStringLiteral("128187"));   // joined
    parts.Add(QStringLiteral("x"));        // no number
    parts.Add(QStringLiteral("99999999")); // no code point
    struct Case {
        int32_t cparam;
        const kesto::platform::StringList* extra;
        bool initial;
        QString expected;
    };
    // The low byte picks a skin tone as 0x1F3FA + n, so 0x103 gives 0x1F3FD, and 6 without a list
    // gives 0x1F400. The next byte adds a joined sign: 2 gives 0x2642, 1 and 3 give 0x2640. Listed
    // parts follow, joined by 0x200D unless they are tones, and 0xFE0F closes a joined sequence
    // once. In the initial form 129456 (0x1F9B0) is left out.
    const Case cases[] = {
        {0x103, &none, false, Ucs4({0x1F3FD, 0x200D, 0x2640, 0xFE0F})},
        {0x103, nullptr, false, Ucs4({0x1F3FD, 0x200D, 0x2640, 0xFE0F})},
        {0x200, &none, false, Ucs4({0x200D, 0x2642, 0xFE0F})},
        {0x300, nullptr, false, Ucs4({0x200D, 0x2640, 0xFE0F})},
        {0x006, &none, false, QString()}, // only 1..5 are tones with a list
        {0x006, nullptr, false, Ucs4({0x1F400})},
        {0, &none, false, QString()},
        {0, nullptr, false, QString()},
        {0x001, &parts, true, Ucs4({0x1F3FB, 0x1F3FC, 0x200D, 0x1F4BB, 0xFE0F})},
        {0x000, &parts, false, Ucs4({0x1F3FC, 0x200D, 0x1F9B0, 0x200D, 0x1F4BB, 0xFE0F})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWPWordCommands::GetSymbolModifier(c.cparam, c.extra, false, c.initial),
                  c.expected)
            << std::hex << c.cparam;
}
