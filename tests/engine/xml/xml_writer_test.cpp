/*
 * Pins the exact bytes the XML writer produces and checks that the reader turns them back into the
 * same tree. A test typically fills a TWPXMLTree through LoadFromString or Tree(), sets option
 * fields and compares AsString() with a literal. Writer options such as DontSaveEmptyTags act
 * while the text is written, so one tree can be written several times under different settings.
 * Two tests drive TWPCustomXMLInterface directly and look at what has collected in MemoryStream().
 * The round-trip tests compare a tree with its reread copy, because the layout of the source text
 * is not kept.
 */
#include "engine/xml/qt_print.h"
#include "engine/xml/xml_tree.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace verbora {
namespace {

// The header a default tree writes. Tests that clear Encoding or set HTMLMode can't use it and
// spell out the whole text.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

TEST(XmlWriter, DefaultLayout) {
    TWPXMLTree t;
    t.LoadFromString("<a x=\"1\"><b/></a>");
    // By default a line break follows an end tag such as </a>, but not a self-closed tag such as
    // <b/>.
    EXPECT_EQ(t.AsString(), kHeader + "<a x=\"1\"><b/></a>\r\n");
    // Nested elements each get their line break after the end tag.
    t.LoadFromString("<a><b>1</b><c>2</c></a>");
    EXPECT_EQ(t.AsString(), kHeader + "<a><b>1</b>\r\n<c>2</c>\r\n</a>\r\n");
}

// A double quote becomes &apos; unless both flags are set; HTMLMode alone does not keep it. With
// onlyXml off, characters such as \xE4 and the slash get named entities. Control characters become
// numeric references, and a zero byte ends the content, so the five bytes ab\0cd give just ab.
TEST(XmlWriter, ContentEscaping) {
    struct {
        bool onlyXml, html;
        QByteArray content, expected;
    } cases[] = {
        {true, false, "1 < 2 & \"q\"", "1 &lt; 2 &amp; &apos;q&apos;"},
        {true, true, "1 < 2 & \"q\"", "1 &lt; 2 &amp; \"q\""},
        {true, false, "a\r\nb/'\xE4", "a&#13;&#10;b/'\xE4"},
        {false, false, "\xE4/x", "&auml;&frasl;x"},
        {false, true, "\"\xA0", "&apos;&nbsp;"},
        {true, false, QByteArray("ab\0cd", 5), "ab"},
        {true, false, "a\tb\x01", "a&#9;b&#1;"},
    };
    for (auto& c : cases) {
        TWPXMLTree t;
        t.UseOnlyXMLEntities = c.onlyXml;
        t.HTMLMode = c.html;
        EXPECT_EQ(t.EscapeText(c.content), c.expected) << c.content.toStdString();
    }
}

// The written text holds &apos; where the content has a double quote. The content still survives
// because the reader turns &apos; back into a double quote, so writer and reader must change
// together.
TEST(XmlWriter, ContentReadsBackUnchanged) {
    TWPXMLTree t;
    t.Tree()->AddTagValue("a", QByteArray("1 < 2 & \"q\" / \xE4"));
    // The second pass writes the slash as &frasl; and \xE4 as &auml;, which have to come back as
    // the same single bytes.
    for (bool onlyXml : {true, false}) {
        t.UseOnlyXMLEntities = onlyXml;
        const QByteArray text = t.AsString();
        TWPXMLTree back;
        back.LoadFromString(text);
        EXPECT_EQ(back.Find("a")->Content(), QByteArray("1 < 2 & \"q\" / \xE4"))
            << text.toStdString();
    }
    t.UseOnlyXMLEntities = true;
    TWPXMLTree t2;
    t2.LoadFromString(t.AsString());
    EXPECT_EQ(t2.AsString(), t.AsString());
}

TEST(XmlWriter, AttributeValues) {
    TWPXMLTree t;
    TWPXMLOneLevel* a = t.Tree()->AppendTag("a");
    a->SetParamValue(QStringLiteral("v"), QStringLiteral("x\ny<&\""));
    // Quotes that enclose the whole value are taken as its delimiters and not doubled, so this
    // gives q="quoted". A quote inside a value, as in v, is written as &apos; instead.
    a->SetParamValue(QStringLiteral("q"), QStringLiteral("\"quoted\""));
    a->SetParamValue(QStringLiteral("e"), QString());
    // An entry put straight into Params() without a value is written bare, as flag.
    a->Params().append(QStringLiteral("flag"));
    a->SetIsClosed(true);
    const QByteArray text = t.AsString();
    EXPECT_EQ(text, kHeader + "<a v=\"x&#10;y&lt;&amp;&apos;\" q=\"quoted\" e=\"\" flag/>");
    TWPXMLTree back;
    back.LoadEmptyParams = true;
    back.LoadFromString(text);
    EXPECT_EQ(back.Find("a")->GetParamValue(QStringLiteral("v")), QStringLiteral("x\ny<&\""));
}

// An element counts as empty when it has neither content nor attributes, so k stays because of x
// while e and f go.
TEST(XmlWriter, DontSaveEmptyTags) {
    TWPXMLTree t;
    t.DontSaveEmptyTags = true;
    t.LoadFromString("<a><e/><k x=\"1\"/><f></f></a>");
    EXPECT_EQ(t.AsString(), kHeader + "<a><k x=\"1\"/></a>\r\n");
    // The skipped elements were left out of the text, not removed from the tree, so they return on
    // the next write.
    t.DontSaveEmptyTags = false;
    t.AutoCreateClosedTags = true;
    EXPECT_EQ(t.AsString(), kHeader + "<a><e/><k x=\"1\"/><f/></a>\r\n");
    t.AutoCreateClosedTags = false;
    // f was read with a separate end tag and gets it back, together with its line break; e was
    // read self-closed and stays so.
    EXPECT_EQ(t.AsString(), kHeader + "<a><e/><k x=\"1\"/><f></f>\r\n</a>\r\n");
}

TEST(XmlWriter, NodeWithAndWithoutPath) {
    TWPXMLTree t;
    t.LoadFromString("<a x=\"1\"><b y=\"2\"><c>t</c></b></a>");
    TWPXMLOneLevel* c = t.Find("a/b/c");
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    c->SaveToStream(&buf, true);
    // With the path switched on, the parents are written as bare tags: a loses its x and b its y,
    // and their end tags get no line break.
    EXPECT_EQ(bytes, kHeader + "<a><b><c>t</c>\r\n</b></a>");
    EXPECT_EQ(c->AsString(), QByteArray("<c>t</c>\r\n"));
    EXPECT_EQ(t.AsANSIString("a/b"), QByteArray("<b y=\"2\"><c>t</c>\r\n</b>\r\n"));
    // A path that finds nothing gives no bytes at all, not even the header.
    EXPECT_EQ(t.AsANSIString("a/none"), QByteArray());
    // The whole tree again, with header: the node switch was reset.
    EXPECT_TRUE(t.AsString().startsWith(kHeader + "<a x=\"1\">"));
}

TEST(XmlWriter, TagPrimitives) {
    TWPCustomXMLInterface x;
    x.NoXMLHeader = true;
    try {
        x.CloseTag(QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tag \"x\" has not be written!"));
    }
    // MakeStyleParam turns the inner double quotes into single ones, since the attribute itself is
    // delimited by double quotes.
    const int a = x.OpenTag(QStringLiteral("a"), x.MakeStyleParam(QStringLiteral("color:\"red\"")));
    x.OpenTag(QStringLiteral("b"));
    EXPECT_EQ(x.CurrentTag(), QStringLiteral("b"));
    x.CloseTagID(a + 1000); // unknown: nothing
    EXPECT_EQ(x.Depth(), 2);
    x.Write(QByteArray("t<"));
    // Closing by ID also closes the tags opened inside that one, so b is closed before a and the
    // depth falls from 2 to 0.
    x.CloseTagID(a);
    EXPECT_EQ(x.Depth(), 0);
    EXPECT_EQ(x.MemoryStream(), QByteArray("<a style=\"color:'red'\"><b>t&lt;</b></a>"));
}

// Children are indented one space per level. The end tag of an element with a self-closed child
// stands at the child's indentation, and an element after an end tag starts at the margin.
TEST(XmlWriter, IndentedLayout) {
    TWPXMLTree t;
    t.WriteIndented = true;
    t.LoadFromString("<a><b/></a>");
    EXPECT_EQ(t.AsString(), kHeader + "<a>\r\n <b/>\r\n </a>\r\n");
    t.LoadFromString("<r><a><b/></a><c>x</c></r>");
    EXPECT_EQ(t.AsString(), kHeader + "<r>\r\n <a>\r\n  <b/>\r\n  </a>\r\n<c>x</c>\r\n</r>\r\n");
}

TEST(XmlWriter, HeaderAndStyleSheets) {
    TWPXMLTree t;
    t.Encoding.clear();
    t.StyleSheets().Add()->URL = QStringLiteral("s.css");
    t.StyleSheets().Add(); // no URL: error, skipped
    TWPXMLStyleSheet* ignored = t.StyleSheets().Add();
    ignored->Mode = wpcssIgnore;
    int errors = 0;
    // Counts just the missing-URL error. The ignored sheet has no URL either but must not report
    // one, hence the expected count of 1.
    t.OnError = [&](TWPCustomXMLInterface*, TWPXMLError e, int) {
        errors += e == wpxmlStyleSheetHasNoURL;
    };
    t.Tree()->AppendTag("a")->SetIsClosed(true);
    EXPECT_EQ(t.AsString(),
              QByteArray("<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/css\" "
                         "href=\"s.css\"?>\r\n<a/>"));
    EXPECT_EQ(errors, 1);
    t.HTMLMode = true;
    // HTMLMode drops both the XML header and the style sheet instruction.
    EXPECT_EQ(t.AsString(), QByteArray("<a/>"));
}

// WriteStylesheets writes the HTML forms even though HTMLMode is not set here. A sheet whose Mode
// is left alone becomes a link; an embedded one has its text wrapped in an HTML comment.
TEST(XmlWriter, HtmlStyleSheets) {
    TWPCustomXMLInterface x;
    TWPXMLStyleSheet* link = x.StyleSheets().Add();
    link->URL = QStringLiteral("a.css");
    link->Media = QStringLiteral("print");
    TWPXMLStyleSheet* embedded = x.StyleSheets().Add();
    embedded->Mode = wpcssEmbedInHTML;
    embedded->Sheet = "p{}";
    x.WriteStylesheets();
    EXPECT_EQ(x.MemoryStream(),
              QByteArray("<link rel=\"stylesheet\" type=\"text/css\"  media=\"print\" "
                         "href=\"a.css\">\r\n<style type=\"text/css\"><!--\r\np{}--></style>\r\n"));
}

TEST(XmlWriter, CommentsAndLineBreakFlag) {
    TWPXMLTree t;
    t.LoadFromString("<!-- c --><a><b/></a>");
    // The flag gives the self-closed b the line break it would otherwise lack. The comment is held
    // trimmed and written with a blank in front only.
    t.Find("a/b")->SetWriteLineBreak(true);
    EXPECT_EQ(t.AsString(), kHeader + "<!-- c--><a><b/>\r\n</a>\r\n");
}

// Everything a read tree holds, for comparing two trees. (ContentIsUTF8 is
// left out: it marks contents that got UTF-8 from a reference, and the
// written text holds those bytes directly.)
QByteArray FullDump(const TWPXMLOneLevel* n) {
    // Quotes mark text nodes and braces mark elements, so the two can't be confused. A lone <b/>
    // dumps as b{}[]/(), while <b></b> lacks the slash.
    QByteArray r = n->IsText() ? "'" + n->Content() + "'" : n->Name() + "{" + n->Content() + "}";
    r += "[" + n->Params().join(QLatin1Char('|')).toUtf8() + "]";
    if (!n->Comment().isEmpty()) r += "<!" + n->Comment().toUtf8() + ">";
    if (n->IsClosed()) r += "/";
    r += "(";
    for (int i = 0; i < n->Count(); ++i)
        r += FullDump(n->GetSubElement(i)) + " ";
    return r + ")";
}

TEST(XmlWriter, ReadWriteReadGivesAnEqualTree) {
    const QByteArray docs[] = {
        "<a x=\"1\"><b/></a>",
        "<r><a>1 &lt; 2 &amp; &apos;q&apos;</a><b k=\"v &amp; w\" e=\"\">\xE4&frasl;&auml;</b></r>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>&#8364; \xC3\xA4</a>",
        "<!-- one --><!-- two --><a><!-- c --><b>t</b><c></c></a>",
        "<a>  <b> x </b>  <c>&#10;&#13;</c></a>",
        "<a><b>unclosed<c>deeper</a>",
        "<a t=\"1&#10;2\"/>",
        "<a t=\"1&#9;2\">&#9;x&#1;<![CDATA[\x02\t]]></a>",
    };
    for (const QByteArray& doc : docs) {
        TWPXMLTree first;
        first.LoadFromString(doc);
        TWPXMLTree second;
        second.LoadFromString(first.AsString());
        // The first tree is the reference, not the source text: the unclosed tags in one document,
        // for example, are written with end tags.
        EXPECT_EQ(FullDump(second.Tree()), FullDump(first.Tree())) << doc.toStdString();
    }
}

// Read, write, read again: the trees are equal.
TEST(XmlWriter, RoundTrip) {
    const QByteArray doc =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
        "<!-- Hinweis -->\r\n"
        "<loc>\r\n <DE>\r\n  <WPString>   <meUnitCm>CM</meUnitCm>\r\n"
        "   <x>a &amp; b &lt; c &apos;q&apos; \xE4</x>\r\n  </WPString>\r\n"
        "  <WPAction><wpaZoomOut C=\"Zoom -\" H=\"Zoom &amp; mehr\"/></WPAction>\r\n"
        " </DE>\r\n</loc>\r\n";
    TWPXMLTree first;
    first.LoadFromString(doc);
    const QByteArray written = first.AsString();
    TWPXMLTree second;
    second.LoadFromString(written);
    EXPECT_EQ(second.AsString(), written);
    EXPECT_EQ(second.Find("loc/DE/WPString/x")->Content(), QByteArray("a & b < c \"q\" \xE4"));
    // Text before the first child is content, here the three blanks ahead of meUnitCm. The breaks
    // and blanks between the children are dropped.
    EXPECT_EQ(second.Find("loc/DE/WPString")->Content(), QByteArray("   "));
    EXPECT_EQ(second.Find("loc")->Comment(), QStringLiteral("Hinweis"));

    // With text outside of tags the line breaks after end tags come back as
    // empty text nodes (the reader drops the line break characters).
    TWPXMLTree withText;
    withText.AllowTextOutsideOfTags = true;
    withText.LoadFromString("<a><b>1</b><c>2</c></a>");
    TWPXMLTree again;
    again.AllowTextOutsideOfTags = true;
    again.LoadFromString(withText.AsString());
    TWPXMLOneLevel* a = again.Find("a");
    // The four are b, an empty text, c and another empty text. The assertion has to stop the test
    // here, as the next lines index into the children.
    ASSERT_EQ(a->Count(), 4);
    EXPECT_TRUE(a->GetSubElement(1)->IsText());
    EXPECT_TRUE(a->GetSubElement(1)->Content().isEmpty());
}

TEST(XmlWriter, CDataSectionsReadBack) {
    TWPXMLTree t;
    TWPXMLOneLevel* a = t.Tree()->AddTagValue("a", QByteArray("if (a < b && c]]>d) {}\r\n"));
    a->SetIsCDDATA(true);
    t.Tree()->AddTagValue("z", QByteArray("after"));
    const QByteArray text = t.AsString();
    // The sequence ]]> would end the section early, so it is split: ]] closes one section and >
    // opens the next. The reader joins both parts and keeps the line break inside them.
    EXPECT_TRUE(text.contains("<a><![CDATA[if (a < b && c]]]]><![CDATA[>d) {}\r\n]]></a>"));
    TWPXMLTree back;
    back.LoadFromString(text);
    EXPECT_EQ(back.Find("a")->Content(), QByteArray("if (a < b && c]]>d) {}\r\n"));
    EXPECT_EQ(back.Find("z")->Content(), QByteArray("after"));
}

TEST(XmlWriter, SaveAndLoadFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xml"));
    TWPXMLTree t;
    t.Tree()->AddTagValue("a/b", QByteArray("x"));
    t.SaveToFile(file);
    // The buffer is emptied after saving, and below also when the file can't be opened, so no old
    // text leaks into the next write.
    EXPECT_TRUE(t.MemoryStream().isEmpty());
    TWPXMLTree back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Find("a/b")->Content(), QByteArray("x"));
    t.Find("a/b")->SaveToFile(file, false);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<b>x</b>\r\n"));
    EXPECT_THROW(t.SaveToFile(dir.filePath(QStringLiteral("no/such/dir.xml"))), EWPException);
    EXPECT_TRUE(t.MemoryStream().isEmpty());
    // Appending a file merges.
    back.AppendFromFile(file);
    // The file now has b as its outermost element, so it lands beside a at the top level.
    EXPECT_EQ(back.Find("b")->Content(), QByteArray("x"));
}

TEST(XmlWriter, AssignCopiesTheDocument) {
    TWPXMLTree a;
    a.LoadFromString("<a x=\"1\"><b>t</b></a>");
    TWPXMLTree b;
    b.Tree()->AddTagValue("old", 1);
    // Assign replaces what b held and leaves it unmodified; a null source empties the tree.
    b.Assign(&a);
    EXPECT_FALSE(b.Modified());
    EXPECT_EQ(b.AsString(), a.AsString());
    b.Assign(nullptr);
    EXPECT_EQ(b.Tree()->Count(), 0);
    // The data object works on the tree it was given, so assigning to it fills b.
    TWPXMLInterfaceData data(&b);
    data.Assign(a.XMLData());
    EXPECT_EQ(b.AsString(), a.AsString());
}

} // namespace
} // namespace verbora
