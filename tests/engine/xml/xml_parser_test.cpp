/*
 * Feeds short documents to the event reader and compares the events it raises, written as a line
 * of text, with what is expected. Most cases are rows of one table, which differ in their input
 * and three switches. The remaining tests cover what such a log can't show: the encoding, style
 * sheets, the stack of open tags with its data, behaviour after exceptions, streams, very deep
 * nesting and long runs of entities. Switches and handlers are set before a load, since the events
 * are raised while it runs.
 */
#include "engine/xml/xml_parser.h"

#include "engine/xml/qt_print.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace verbora {
namespace {

// Records the reader's events as one line each, texts as 8-bit bytes.
struct EventLog {
    // One entry per event: S start tag with [attributes] and a slash if closed, E end tag, C
    // comment, T text, and !code@position for an error.
    QStringList lines;
    // The handlers keep a pointer to this log, so it must stay at its place and alive for as long
    // as the reader may raise events.
    void Attach(TWPCustomXMLInterface& x) {
        x.OnStartTag = [this](TWPCustomXMLInterface*, const QString& name,
                              std::unique_ptr<TWPXMLParams>& p, bool closed) {
            QString line = QStringLiteral("S:") + name;
            // The list may be null for a tag without attributes. A list that exists but is empty
            // shows as [], which the table tells apart from no list at all.
            if (p) line += QLatin1Char('[') + p->join(QLatin1Char('|')) + QLatin1Char(']');
            if (closed) line += QLatin1Char('/');
            lines << line;
        };
        x.OnEndTag = [this](TWPCustomXMLInterface*, const QString& name) {
            lines << QStringLiteral("E:") + name;
        };
        x.OnComment = [this](TWPCustomXMLInterface*, const QString& t) {
            lines << QStringLiteral("C:") + t;
        };
        x.OnText = [this](TWPCustomXMLInterface*, const QString& t) {
            lines << QStringLiteral("T:") + t;
        };
        x.OnError = [this](TWPCustomXMLInterface*, TWPXMLError e, int pos) {
            // The error is logged as the number of its enumerator, so the table depends on the
            // order of that enumeration.
            lines << QStringLiteral("!%1@%2").arg(int(e)).arg(pos);
        };
    }
    QString Joined() const { return lines.join(QLatin1Char(' ')); }
};

// The table fills these by position: {true} is UTF-8, {false, true} HTML mode and {false, false,
// true} keeps empty attributes. A new switch therefore belongs at the end.
struct Switches {
    bool utf8 = false;
    bool html = false;
    bool loadEmpty = false;
};

struct ParseCase {
    const char* name;
    QByteArray input;
    Switches sw;
    QString expected; // events joined by blanks
};

class XmlParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlParserCases, Events) {
    const ParseCase& c = GetParam();
    TWPCustomXMLInterface x;
    // All three switches have to be set before SetAsString, which parses at once.
    x.SetUTF8(c.sw.utf8);
    x.HTMLMode = c.sw.html;
    x.LoadEmptyParams = c.sw.loadEmpty;
    EventLog log;
    log.Attach(x);
    x.SetAsString(c.input);
    EXPECT_EQ(log.Joined(), c.expected) << c.name;
    // Holds for broken input too: tags left open have been closed by the reader by the end of the
    // load.
    EXPECT_EQ(x.Depth(), 0);
}

// Text expected as the characters the 8-bit bytes stand for.
QString Bytes(const char* s) {
    // One character per byte, not decoded: the euro's three UTF-8 bytes become three characters,
    // which is how the reader hands out UTF-8 text.
    return XMLBytesToText(QByteArray(s));
}

// Error positions are counted from 0. For an end tag the position lies just behind its "<": in
// "<a></b></a>" that is 4. At the end of the input it is the length, 6 for "<a><b>". Missing end
// tags are reported first and then made up for with end events, innermost first. The row with the
// zero byte passes its length of 9, as the literal would otherwise be cut at that byte.
const ParseCase kParseCases[] = {
    {"named entity", "<a>x &amp; y</a>", {}, "S:a T:x & y E:a"},
    {"decimal reference", "<a>&#65;</a>", {}, "S:a T:A E:a"},
    {"hex reference", "<a>&#x42;</a>", {}, "S:a T:B E:a"},
    {"euro without UTF8", "<a>&#8364;</a>", {}, "S:a T:? E:a"},
    {"euro with UTF8", "<a>&#8364;</a>", {true}, "S:a T:" + Bytes("\xE2\x82\xAC") + " E:a"},
    {"beyond 16 bits with UTF8",
     "<a>&#128512;</a>",
     {true},
     "S:a T:" + Bytes("\xF0\x9F\x98\x80") + " E:a"},
    {"unknown entity", "<a>&euro;</a>", {}, "S:a T:? E:a"},
    {"ndash without UTF8", "<a>&ndash;</a>", {}, QStringLiteral("S:a T:\u2013 E:a")},
    {"ndash with UTF8", "<a>&ndash;</a>", {true}, QStringLiteral("S:a T:\u2013 E:a")},
    {"apos is the double quote", "<a>&apos;&frasl;</a>", {}, "S:a T:\"/ E:a"},
    {"bare ampersand", "<a>a & b</a>", {}, "S:a T:a & b E:a"},
    {"reference cut by the end", "x &amp", {}, "T:x &"},
    {"line breaks and tabs vanish", "<a>a\r\n\tb</a>", {}, "S:a T:ab E:a"},
    {"line break reference", "<a>a&#10;b</a>", {}, "S:a T:a\nb E:a"},
    {"gt inside a quoted value", "<a href=\"x>y\">", {}, "S:a[href=x] T:y\"> !2@14 E:a"},
    {"end tag ignores case", "<A></a>", {}, "S:A E:A"},
    {"end tag not open", "<a></b></a>", {}, "S:a !1@4 E:a"},
    {"missing end tags", "<a><b></a>", {}, "S:a S:b !0@7 E:b E:a"},
    {"end of file inside", "<a><b>", {}, "S:a S:b !2@6 E:b E:a"},
    {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", {}, "S:a/"},
    {"comment", "<!-- note --><a/>", {}, "C:note S:a/"},
    {"empty comment", "<!----><a/>", {}, "S:a/"},
    {"doctype with subset", "<!DOCTYPE x [<!ENTITY y \"z>\">]><a/>", {}, "S:a/"},
    {"html void element", "<p><br>x</p>", {false, true}, "S:p S:br/ T:x E:p"},
    {"br outside html mode", "<p><br>x</p>", {}, "S:p S:br T:x !0@9 E:br E:p"},
    {"first quote kind groups", "<a a='1' b=\"x y\"/>", {}, "S:a[a=1|b=x]/"},
    {"empty value dropped", "<a c=\"\" d=\"1\"/>", {}, "S:a[d=1]/"},
    {"empty value kept", "<a c=\"\" d=\"1\"/>", {false, false, true}, "S:a[c=|d=1]/"},
    {"blanks around equals", "<a a = \"1\"/>", {}, "S:a[]/"},
    {"no blank between attributes", "<a a=\"1\"b=\"2\"/>", {}, "S:a[a=1|b=2]/"},
    {"flag attribute dropped", "<input checked x=\"1\"/>", {}, "S:input[x=1]/"},
    {"entity in attribute", "<a t=\"1 &lt; 2\"/>", {}, "S:a[t=1 < 2]/"},
    {"line breaks after lt", "<\r\na/>", {}, "S:a/"},
    {"zero byte ends the input", QByteArray("<a/>\0<b/>", 9), {}, "S:a/"},
    {"unterminated tag at the end", "<a", {}, "S:a !2@2 E:a"},
    {"tag without a name", "<a>< b x=\"1\">t</ b></a>", {}, "S:a T:t !1@15 E:a"},
    {"cdata as it stands", "<a><![CDATA[x<&amp;>]]>y</a>", {}, "S:a T:x<&amp;> T:y E:a"},
    {"cdata up to the end", "<a><![CDATA[x", {}, "S:a T:x !2@13 E:a"},
};

// Test names may not contain blanks, so the row's number is used and the readable name appears in
// the failure message.
INSTANTIATE_TEST_SUITE_P(Table, XmlParserCases, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& i) {
                             return std::to_string(i.index);
                         });

TEST(XmlParser, DeclarationSetsEncodingAndUtf8) {
    TWPCustomXMLInterface x;
    EXPECT_EQ(x.Encoding, QStringLiteral("windows-1252"));
    x.SetAsString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>&#8364;</a>");
    // The name is stored in lower case, and a declaration of UTF-8 also turns on the switch, so
    // the reference to the euro needs no call of SetUTF8.
    EXPECT_EQ(x.Encoding, QStringLiteral("utf-8"));
    EXPECT_TRUE(x.UTF8());
    // Clear resets the encoding but keeps the UTF-8 switch.
    x.Clear();
    EXPECT_EQ(x.Encoding, QStringLiteral("windows-1252"));
    // Whoever reuses a reader for 8-bit text after a UTF-8 document has to turn the switch off
    // explicitly.
    EXPECT_TRUE(x.UTF8());
}

TEST(XmlParser, StyleSheetInstruction) {
    TWPCustomXMLInterface x;
    x.SetAsString("<?xml-stylesheet type=\"text/css\" href=\"a.css\"?><a/>");
    // An assert, as the lines below take item 0.
    ASSERT_EQ(x.StyleSheets().Count(), 1);
    EXPECT_EQ(x.StyleSheets().Items(0)->URL, QStringLiteral("a.css"));
    EXPECT_EQ(x.StyleSheets().Items(0)->Mode, wpcssSaveAsLink);
    // The display name is the text of the instruction without its delimiters.
    EXPECT_EQ(x.StyleSheets().Items(0)->DisplayName(),
              QStringLiteral("xml-stylesheet type=\"text/css\" href=\"a.css\""));
}

TEST(XmlParser, IgnoredTagsAreDropped) {
    TWPCustomXMLInterface x;
    x.IgnoredTags << QStringLiteral("font");
    EventLog log;
    log.Attach(x);
    x.SetAsString("<a><FONT size=\"2\">t</font></a>");
    // The start tag is dropped, so its end tag has nothing to close.
    EXPECT_EQ(log.Joined(), QStringLiteral("S:a T:t !1@20 E:a"));
}

TEST(XmlParser, DecodeEntitiesDirect) {
    TWPCustomXMLInterface x;
    // Broken or impossible references become a question mark: zero, a negative number, one too
    // large for an integer, or no name at all. Ampersands that begin no reference stay as they
    // are.
    struct {
        QString in, out;
        bool hasUtf8;
    } cases[] = {
        {QStringLiteral("&ndash;"), QStringLiteral("\u2013"), false},
        {QStringLiteral("&#150;"), QStringLiteral("\u2013"),
         false}, // the byte 150 of the 8-bit text
        {QStringLiteral("&#0;&#-1;&#99999999999;"), QStringLiteral("???"), false},
        {QStringLiteral("&&&& x"), QStringLiteral("&&&& x"), false},
        {QStringLiteral("&;"), QStringLiteral("?"), false},
        {QStringLiteral("a\tb"), QStringLiteral("ab"), false},
    };
    for (auto& c : cases) {
        QString t = c.in;
        // Decodes in place, so the text is copied from the case first.
        x.DecodeEntities(t);
        EXPECT_EQ(t, c.out) << c.in.toStdString();
        // Stays false even where the result lies above 255, because no UTF-8 bytes were written
        // for it.
        EXPECT_EQ(x.HasUTF8(), c.hasUtf8);
    }
    x.SetUTF8(true);
    QString t = QStringLiteral("&#8364;");
    x.DecodeEntities(t);
    // Turned back into bytes for the comparison, since the text holds one character per byte.
    EXPECT_EQ(XMLTextToBytes(t), QByteArray("\xE2\x82\xAC"));
    EXPECT_TRUE(x.HasUTF8());
    // A lone surrogate has no UTF-8 form.
    t = QStringLiteral("&#xD800;");
    x.DecodeEntities(t);
    EXPECT_EQ(t, QStringLiteral("?"));
}

TEST(XmlParser, TagStack) {
    TWPCustomXMLInterface x;
    // Sets how many bytes each open tag carries; it has to be done while the stack is empty.
    x.SetDataSize(4);
    const int a = x.PushTag(QStringLiteral("a"));
    // Written through the pointer to the innermost tag's data, before the next push, so that the
    // inner tag can take it over.
    x.Stack()[0] = 7;
    int marker = 0;
    x.SetObjectStack(&marker);
    const int b = x.PushTag(QStringLiteral("b"));
    EXPECT_GT(b, a);
    // The inner entry inherits data and object.
    EXPECT_EQ(x.Stack()[0], 7);
    EXPECT_EQ(x.ObjectStack(), &marker);
    // Refused while tags are open, as their data already has the old size. The second attempt
    // checks the message.
    EXPECT_THROW(x.SetDataSize(8), EWPException);
    try {
        x.SetDataSize(8);
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stack currently in use!"));
    }
    EXPECT_TRUE(x.TagInStack(QStringLiteral("A")));
    // The empty name and "$ALL$" stand for whatever is open and match here because two tags are.
    EXPECT_TRUE(x.TagInStack(QString()));
    EXPECT_TRUE(x.TagInStack(QStringLiteral("$ALL$")));
    EXPECT_FALSE(x.TagInStack(QStringLiteral("c")));
    // A name that isn't open must leave the stack alone, or a stray end tag would close its
    // surroundings.
    x.PopTags(QStringLiteral("c"));
    EXPECT_EQ(x.Depth(), 2);
    // Without a name just the innermost tag goes.
    x.PopTags(QString());
    EXPECT_EQ(x.Depth(), 1);
    x.PushTag(QStringLiteral("b"));
    x.PushTag(QStringLiteral("c"));
    // Closes the named tag together with those inside it: from a, b, c only a is left.
    x.PopTags(QStringLiteral("b"));
    EXPECT_EQ(x.Depth(), 1);
    x.PopTags(QStringLiteral("$ALL$"));
    EXPECT_EQ(x.Depth(), 0);
    // With nothing open there is no data to point to, so callers have to expect null.
    EXPECT_EQ(x.Stack(), nullptr);
    x.SetObjectStack(&marker); // no open tag: nothing happens
    EXPECT_EQ(x.ObjectStack(), nullptr);
    // A negative size is ignored and the 4 stays.
    x.SetDataSize(-1);
    EXPECT_EQ(x.DataSize(), 4);
}

TEST(XmlParser, LoadedRunsAfterAnException) {
    TWPCustomXMLInterface x;
    int loaded = 0;
    // Counts the final event, which must come even if a handler has thrown, so that listeners can
    // finish their work.
    x.OnLoaded = [&](TWPCustomXMLInterface*) { ++loaded; };
    x.OnStartTag = [](TWPCustomXMLInterface*, const QString&, std::unique_ptr<TWPXMLParams>&,
                      bool) { throw EWPException(QStringLiteral("boom")); };
    EXPECT_THROW(x.SetAsString("<a>"), EWPException);
    EXPECT_EQ(loaded, 1);
    // The next load starts with an empty stack.
    x.OnStartTag = nullptr;
    x.SetAsString("<b/>");
    // The first load broke off with a still open; nothing of it may remain.
    EXPECT_EQ(x.Depth(), 0);
    EXPECT_EQ(loaded, 2);
}

TEST(XmlParser, LoadFromStreamReadsFromPosition) {
    QByteArray bytes("junk<a>t</a>");
    // The buffer works on bytes directly, so the array has to live as long as the buffer.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // Skips "junk": the stream is read from where it stands and is not rewound.
    buf.seek(4);
    TWPCustomXMLInterface x;
    EventLog log;
    log.Attach(x);
    x.LoadFromStream(&buf);
    EXPECT_EQ(log.Joined(), QStringLiteral("S:a T:t E:a"));
    EXPECT_THROW(x.LoadFromFile(QStringLiteral("/nonexistent/x.xml")), EWPException);
}

TEST(XmlParser, DeepNestingIsBoundedWithAnError) {
    const int depth = 100000;
    QByteArray doc;
    for (int i = 0; i < depth; ++i)
        doc += "<a>";
    for (int i = 0; i < depth; ++i)
        doc += "</a>";
    TWPCustomXMLInterface x;
    int starts = 0, ends = 0, tooDeep = 0, ignored = 0;
    x.OnStartTag = [&](TWPCustomXMLInterface*, const QString&, std::unique_ptr<TWPXMLParams>&,
                       bool) { ++starts; };
    x.OnEndTag = [&](TWPCustomXMLInterface*, const QString&) { ++ends; };
    x.OnError = [&](TWPCustomXMLInterface*, TWPXMLError e, int) {
        if (e == wpxmlErrTooDeeplyNested) ++tooDeep;
        if (e == wpxmlErrCloseTagIgnored) ++ignored;
    };
    x.SetAsString(doc);
    // Each start tag is still announced, but beyond the limit it isn't pushed. The first MaxDepth
    // end tags empty the stack and the rest are ignored, so there are fewer end than start events.
    EXPECT_EQ(starts, depth);
    EXPECT_EQ(ends, x.MaxDepth);
    EXPECT_EQ(tooDeep, depth - x.MaxDepth);
    EXPECT_EQ(ignored, depth - x.MaxDepth);
    EXPECT_EQ(x.Depth(), 0);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A megabyte full of references and of ampersands that a blank ends: each
// kind decodes in one pass (a quadratic decoder would not finish here).
TEST(XmlParser, MegabyteOfEntities) {
    // 21 characters that shrink to 5, so the text shifts at every reference.
    const QString piece = QStringLiteral("&amp;&lt;&#65;&auml;x");
    QString text;
    qsizetype pieces = 0;
    for (; text.size() < 1024 * 1024; ++pieces)
        text += piece;
    TWPCustomXMLInterface x;
    x.DecodeEntities(text);
    EXPECT_EQ(text.size(), pieces * 5);
    EXPECT_EQ(text.left(10), QStringLiteral("&<A\u00E4x&<A\u00E4x"));

    // No ampersand of the run begins a reference, and a search for the closing semicolon from each
    // of them would cross the rest of the run. Only the last one decodes, which leaves the run, a
    // blank and one "&".
    QString run = QString(1024 * 1024, QLatin1Char('&')) + QStringLiteral(" &amp;");
    x.DecodeEntities(run);
    EXPECT_EQ(run.size(), 1024 * 1024 + 2);
    EXPECT_TRUE(run.endsWith(QStringLiteral("& &")));
}

} // namespace
} // namespace verbora
