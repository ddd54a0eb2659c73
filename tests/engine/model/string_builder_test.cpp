/*
 * Drives one text buffer from three sides: filling it, reading it back as characters or bytes, and
 * parsing it as words or as CSS-like declarations. Appending adds at the end, while GetNext and
 * its relatives move a read position, so the order of those calls decides what they return.
 * Declarations need InitCSS first; NextCSSType then steps forward, and the name and value getters
 * describe the declaration it stopped at. The tests share no state, since each makes its own
 * builders.
 */
#include "engine/model/string_builder.h"

#include <QBuffer>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(StringBuilder, GrowsInStepsAndKeepsCapacity) {
    TWPStringBuilder b(0, 1252);
    EXPECT_EQ(b.Capacity(), 255);
    EXPECT_FALSE(b.Modified());
    // One place stays unused: 254 characters fit into a capacity of 255, and the 255th already
    // makes the buffer grow by 256.
    for (int i = 0; i < 254; ++i)
        b.AppendChar(u'x');
    EXPECT_EQ(b.Capacity(), 255);
    b.AppendChar(u'x');
    EXPECT_EQ(b.Capacity(), 511); // grew once
    EXPECT_EQ(b.Size(), 255);
    EXPECT_TRUE(b.Modified());
    b.Append(QString(600, u'y')); // reserve: count + n + 255
    EXPECT_EQ(b.Capacity(), 255 + 600 + 255);
    // Clearing drops the text but keeps the memory and, without an argument, the code page too.
    b.Clear();
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Capacity(), 1110);
    EXPECT_EQ(b.Codepage(), 1252);
    b.Clear(1250);
    EXPECT_EQ(b.Codepage(), 1250);
    EXPECT_FALSE(b.Modified());
    // A negative start size falls back to the smallest capacity.
    EXPECT_EQ(TWPStringBuilder(-3).Capacity(), 255);
}

TEST(StringBuilder, AppendForms) {
    struct Case {
        const char* name;
        void (*fill)(TWPStringBuilder&);
        const char16_t* expected;
    };
    // AppendNoBracket separates brackets with blanks where they would form a pair or touch the
    // text's ends, so [[x]] cannot be taken for the [[ ]] quoting of a declaration; single
    // brackets inside the text stay as they are.
    const Case cases[] = {
        {"html", [](TWPStringBuilder& b) { b.AppendHTMLSAVE(u"a<b & c>"); }, u"a&lt;b &amp; c&gt;"},
        {"brackets", [](TWPStringBuilder& b) { b.AppendNoBracket(u"[[x]]"); }, u" [ [x] ] "},
        {"bracket inside", [](TWPStringBuilder& b) { b.AppendNoBracket(u"a[b]c"); }, u"a[b]c"},
        {"number", [](TWPStringBuilder& b) { b.Append(-123); }, u"-123"},
        {"zero skipped",
         [](TWPStringBuilder& b) {
             b.AppendChar(0);
             // The explicit length 3 carries the zero into the call; a plain literal would end at
             // it.
             b.Append(QByteArrayView("a\0b", 3));
         },
         u"ab"},
        {"delimited",
         [](TWPStringBuilder& b) {
             // The separator is written only when the builder already holds text, so none precedes
             // "one". A quote character of 0 means no quotes.
             b.AppendDelimited(u"one", u'"', u",");
             b.AppendDelimited(u"two", 0, u",");
         },
         u"\"one\",two"},
        {"no quotes",
         [](TWPStringBuilder& b) {
             b.AppendNoQuotes(u"\"a'b\"");
             b.AppendNoSingleQuotes(u"'c\"'");
         },
         u"a'bc\""},
        {"hex",
         [](TWPStringBuilder& b) {
             // The digits form one character code: 41 gives A, 20ac gives the euro sign.
             b.AppendHexEncoded(u"41");
             b.AppendHexEncoded(u"20ac");
         },
         u"A€"},
        {"bad hex",
         [](TWPStringBuilder& b) {
             // Non-hex digits, an empty string and five digits add nothing, not even a partial
             // result.
             b.AppendHexEncoded(u"zz");
             b.AppendHexEncoded(u"");
             b.AppendHexEncoded(u"12345");
         },
         u""},
        {"css value", [](TWPStringBuilder& b) { b.AppendCSSValue(u"size", 12); }, u"size:12;"},
        {"wide",
         [](TWPStringBuilder& b) {
             b.AppendW(QChar(0x263A));
             b.Append("\xe4");
         },
         u"\u263a\u00e4"},
    };
    for (const Case& c : cases) {
        TWPStringBuilder b;
        c.fill(b);
        EXPECT_EQ(b.GetString(), QString::fromUtf16(c.expected)) << c.name;
    }
}

TEST(StringBuilder, ReadsContent) {
    TWPStringBuilder b;
    b.Append(u"  \"abc\"  ");
    EXPECT_EQ(b.GetStringDequoted(), "abc");
    b.Clear();
    b.Append(u"  plain  ");
    EXPECT_EQ(b.GetStringDequoted(), "plain");
    b.Clear();
    // Parsing skips leading blanks and stops at the first non-digit, so this reads as -42.
    b.Append(u"  -42abc");
    int v = 7;
    EXPECT_TRUE(b.GetInteger(v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(b.HasText(u"ABC"));
    EXPECT_FALSE(b.HasText(u"abd"));
    b.Clear();
    b.Append(u"abc");
    // Without a number the call reports false and still overwrites the old -42 with 0.
    EXPECT_FALSE(b.GetInteger(v));
    EXPECT_EQ(v, 0);
    b.Clear();
    b.Append(u"99999999999999999999");
    // Too large a number counts as success and is limited to INT_MAX.
    EXPECT_TRUE(b.GetInteger(v));
    EXPECT_EQ(v, INT_MAX);

    b.Clear();
    b.Append(u"h\u00e9llo\u20ac");
    EXPECT_EQ(b.Copy(1, 2), QByteArray("\xe9l"));
    // A count beyond the end is cut to what is there; a start outside the text gives an empty
    // result.
    EXPECT_EQ(b.CopyW(3, 100), QString::fromUtf16(u"lo\u20ac"));
    EXPECT_EQ(b.CopyW(-1, 2), QString());
    EXPECT_EQ(b.Copy(9, 2), QByteArray());
    // The byte form takes the low byte of a character: U+20AC becomes AC, not the 80 that
    // Windows-1252 uses for the euro.
    EXPECT_EQ(b.GetStringA(), QByteArray("h\xe9llo\xac"));
    char buf[8];
    // Two characters remain from index 4. A closing zero follows them, so a target needs room for
    // the count plus one, as the four-element wbuf shows.
    EXPECT_EQ(b.CopyBuffer(buf, 4, 10), 2);
    EXPECT_STREQ(buf, "o\xac");
    char16_t wbuf[4];
    EXPECT_EQ(b.CopyBufferW(wbuf, 0, 3), 3);
    EXPECT_EQ(wbuf[3], 0);
    EXPECT_EQ(b.CopyBufferW(nullptr, 0, 3), 0);
    EXPECT_EQ(b.At(5), u'\u20ac');
    EXPECT_EQ(b.At(6), 0);
}

TEST(StringBuilder, WriteGivesTheCollectedBytes) {
    TWPStringBuilder b;
    // AppendByte keeps zeros, which AppendChar would drop.
    const unsigned char bytes[] = {0x00, 0xFF, 0x41, 0x80, 0x00};
    for (unsigned char c : bytes)
        b.AppendByte(c);
    QByteArray out;
    QBuffer dev(&out);
    dev.open(QIODevice::WriteOnly);
    EXPECT_TRUE(b.Write(dev));
    EXPECT_EQ(out, QByteArray(reinterpret_cast<const char*>(bytes), 5));
    TWPStringBuilder empty;
    QBuffer closed;
    EXPECT_TRUE(empty.Write(closed));
    EXPECT_FALSE(b.Write(closed)); // not open: nothing written, reported
}

TEST(StringBuilder, WordsAndParameters) {
    TWPStringBuilder b;
    b.Append(u"one \"two three\" four");
    EXPECT_EQ(b.GetNext(), "one");
    EXPECT_EQ(b.GetNext(), "two three");
    EXPECT_EQ(b.GetNext(), "four");
    EXPECT_EQ(b.GetNext(), "");

    b.Clear();
    b.Append(u"  SYMBOL 65 \\f \"Wingdings\" \\s 12");
    EXPECT_EQ(b.GetFirstWord(), "SYMBOL");
    EXPECT_EQ(b.GetSecondParam(), "65");
    EXPECT_EQ(b.GetNext(), "\\f");
    EXPECT_EQ(b.GetSecondParam(), "Wingdings");
    EXPECT_EQ(b.At(b.Size() - 8), u's'); // the closing quote ended the token
    // Reading stopped on the closing quote at Size() - 7, so the rest starts with that quote.
    // GetRest also uses up the text.
    EXPECT_EQ(b.GetRest(), "\" \\s 12");
    EXPECT_EQ(b.GetNext(), "");
}

TEST(StringBuilder, CssDeclarations) {
    struct Item {
        TWPStringBuilderCSSElement kind;
        const char* name;
        const char16_t* string;
        // Red sits in the lowest byte: #ff0000 becomes 0x0000FF, while the $ form is already in
        // this order.
        TColor color;
        int value;
    };
    struct Case {
        const char16_t* text;
        std::vector<Item> items;
    };
    // Nested [[ ]] pairs are counted, and in a run such as ]]] the last two close the value,
    // leaving "x]". An unknown colour word is still a colour, with clNoColor; 12px is a value of
    // 0. Declarations without a value are skipped.
    const Case cases[] = {
        {u"color: red; font: 'Arial'; size: 12",
         {{wpcssColor, "color", u"red", 0x0000FF, 0},
          {WPCSSString, "font", u"Arial", 0, 0},
          {wpcssValue, "size", u"", 0, 12}}},
        {u"text: [[a [[b]] c]]", {{WPCSSString, "text", u"a [[b]] c", 0, 0}}},
        {u"t:[[x]]];n:1", {{WPCSSString, "t", u"x]", 0, 0}, {wpcssValue, "n", u"", 0, 1}}},
        {u"t:[[open", {{WPCSSString, "t", u"open", 0, 0}}},
        {u"a:\"q;x\";b:-7", {{WPCSSString, "a", u"q;x", 0, 0}, {wpcssValue, "b", u"", 0, -7}}},
        {u"bg:#ff0000;fg:$00FF0000;c:violet;n:12px",
         {{wpcssColor, "bg", u"#ff0000", 0x0000FF, 0},
          {wpcssColor, "fg", u"$00FF0000", 0xFF0000, 0},
          {wpcssColor, "c", u"violet", clNoColor, 0},
          {wpcssValue, "n", u"", 0, 0}}},
        {u"name :  \"x\" ; empty:; next:5",
         {{WPCSSString, "name ", u"x", 0, 0}, {wpcssValue, "next", u"", 0, 5}}},
        {u"novalue", {}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        TWPStringBuilder b;
        b.Append(QStringView(c.text));
        // Any text at all makes InitCSS succeed, even "novalue", which yields no declaration.
        EXPECT_EQ(b.InitCSS(), !c.items.empty() || b.Size() > 0);
        for (const Item& it : c.items) {
            ASSERT_EQ(b.NextCSSType(), it.kind)
                << QString::fromUtf16(c.text).toStdString() << " " << it.name;
            EXPECT_EQ(b.CSSName(), QByteArray(it.name));
            if (it.kind == WPCSSString) {
                EXPECT_EQ(b.StdString(), QString::fromUtf16(it.string));
                EXPECT_EQ(b.CSSString(), QString::fromUtf16(it.string).toLatin1());
            } else if (it.kind == wpcssColor) {
                EXPECT_EQ(b.CSSColor(), it.color) << it.name;
            } else {
                EXPECT_EQ(b.CSSValue(), it.value) << it.name;
            }
        }
        // Asked twice, because the end has to be a lasting state.
        EXPECT_EQ(b.NextCSSType(), wpcssNone);
        EXPECT_EQ(b.NextCSSType(), wpcssNone);
    }
}

TEST(StringBuilder, CssNameStaysWhenTheValueIsMissing) {
    TWPStringBuilder b;
    b.Append(u"a:1;last:   ");
    b.InitCSS();
    EXPECT_EQ(b.NextCSSType(), wpcssValue);
    EXPECT_EQ(b.NextCSSType(), wpcssNone);
    // The name is read before the value turns out to be blank, so it replaces "a".
    EXPECT_EQ(b.CSSName(), QByteArray("last"));
}

TEST(StringBuilder, NoBracketTextReadsBackAsOneValue) {
    // What the writer protects with AppendNoBracket survives the reader.
    const QString values[] = {u"[[x]]"_qs, u"a]]b[[c"_qs, u"]"_qs, u"x]"_qs};
    for (const QString& v : values) {
        TWPStringBuilder b;
        b.Append(u"v:[[");
        b.AppendNoBracket(v);
        b.Append(u"]];n:3");
        b.InitCSS();
        ASSERT_EQ(b.NextCSSType(), WPCSSString) << v.toStdString();
        // Blanks are ignored in the comparison because AppendNoBracket inserts some.
        EXPECT_EQ(QString(b.StdString()).remove(u' '), QString(v).remove(u' ')) << v.toStdString();
        // Reaching n:3 proves that the value ended at its own closing pair.
        EXPECT_EQ(b.NextCSSType(), wpcssValue) << v.toStdString();
        EXPECT_EQ(b.CSSValue(), 3);
    }
}
