// The HTML writer: the frame, the style sheet, paragraphs, tables, lists,
// characters, formatting and objects, each case naming the exact text the
// writer must produce; XHTML output checked as XML; round trips through
// our HTML reader compared by effective attributes; hostile names and
// texts that must not break the page.
#include "format_fixture.h"

#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/formats/html_writer.h"
#include "engine/layout/image_object.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

namespace verbora {
namespace {

using testing::BlobObject;
using testing::Document;
using testing::WriteAs;

// An embedded PNG picture that keeps its bytes.
class PngBlob : public BlobObject {
public:
    using BlobObject::BlobObject;
    QString CurrentExt() const override { return QStringLiteral("PNG"); }
};

std::string S(const QByteArray& b) {
    return b.toStdString();
}

// Empty when the text is well-formed XML, else the reader's complaint.
QString XmlError(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    if (!r.hasError()) return QString();
    return r.errorString() + QStringLiteral(" at line %1 column %2").arg(r.lineNumber()).arg(r.columnNumber());
}

std::string XmlErr(const QByteArray& xml) {
    return XmlError(xml).toStdString();
}

class HtmlWriter : public ::testing::Test {
protected:
    testing::FormatUnits units;
    Document d;
    TWPRTFProps* props() { return d.props(); }
    TParagraph* First() { return d.body()->FirstPar(); }
    QByteArray Out(const QString& format = QStringLiteral("HTML")) { return WriteAs(d.doc, format); }
    uint32_t Attr(const std::function<void(TWPStoredCharAttrInterface&)>& set) {
        TWPStoredCharAttrInterface a(props());
        a.Clear();
        set(a);
        return a.CharAttr();
    }
    TParagraph* Add(TParagraph* after, const QString& text) {
        TParagraph* p = after->AppendNewPar(true);
        p->SetText(text);
        return p;
    }
    int32_t Style(const QString& name) { return props()->ParStyles()->Add(name)->id(); }
    int32_t NumStyle(TWPNumberStyle kind) {
        return props()->NumberStyles()->AddNumberStyle(kind, QString(), QStringLiteral("."),
                                                       QString(), 360, 0, false, 0, 0);
    }
    TWPTextObj* Pair(TParagraph* p, TWPTextObjType type, const QString& name, const QString& source,
                     const QString& inner) {
        TWPTextObj* open = p->Append(type, false, name, source, 0);
        open->NewTag();
        p->InsertQuickly(p->CharCount, inner, 0);
        p->Append(type, true, name, source, 0)->SetTag(open->Tag());
        return open;
    }
};

// ---- frame ----------------------------------------------------------------------------

TEST_F(HtmlWriter, FrameByFormatAndSwitches) {
    TTextHeader* h = d.doc.Header();
    h->SetLeftMargin(1800);
    h->SetRightMargin(1440);
    h->SetTopMargin(720);
    h->SetBottomMargin(360);
    First()->SetText(QStringLiteral("a"));
    Add(Add(First(), ""), QStringLiteral("b"));
    First()->CharAttr[0] |= WPCharFlagHyphenPoint;
    struct Case {
        const char* format;
        std::vector<QByteArray> present;
        std::vector<QByteArray> absent;
        const char* startsWith;
        const char* endsWith;
    };
    const Case cases[] = {
        {"XHTML",
         {"<meta charset=\"utf-8\"/>\r\n", "<head><meta charset=\"utf-8\"/>\r\n<title></title>\r\n</head><body>\r\n",
          "<div>&#160;</div>", "<div>-a</div>"},
         {"&nbsp;", "&shy;", "cellpadding"},
         "<!DOCTYPE html>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>",
         "</div>\r\n</body></html>"},
        {"HTML", {"<div>&nbsp;</div>", "<div>&shy;a</div>"}, {"<title>", "<!DOCTYPE", "&#160;"},
         "<html>\r\n<head></head><body>\r\n", "</body></html>"},
        {"HTM-onlybody", {"<div>&shy;a</div>"}, {"<html", "<head", "<body", "</body>"}, "<div>",
         "</div>\r\n"},
        {"HTML-clipboardoperation", {"<body>\r\n<!--StartFragment--><div>"}, {}, "<html>",
         "<!--EndFragment--></body></html>"},
        {"HTML-onlybody,-clipboardoperation", {}, {"<body"}, "<!--StartFragment--><div>",
         "<!--EndFragment-->"},
        {"HTML-csspath:\"styles/k.css\"",
         {"<head><link rel=\"stylesheet\" href=\"styles/k.css\"/></head>"}, {"<style>"}, "<html>", ""},
        {"HTML-pageinfo",
         {"<body style=\"margin-left:1.25in;margin-right:1.00in;margin-top:0.50in;"
          "margin-bottom:0.25in\">"},
         {}, "<html>", ""},
        {"HTML-pageinfo,-usedefaultfont",
         {"<body style=\"margin-left:1.25in;margin-right:1.00in;margin-top:0.50in;"
          "margin-bottom:0.25in;font-family:Arial;font-size:11.00pt\">"},
         {"<basefont"}, "<html>", ""},
        {"HTML-usedefaultfont,-writebasefont",
         {"<body>\r\n<basefont style=\"font-family:'Arial';font-size:11.00pt;\"/><div>"},
         {"<body style"}, "<html>", ""},
        {"HTML-onlybody,-usedefaultfont,-writebasefont",
         {}, {}, "<basefont style=\"font-family:'Arial';font-size:11.00pt;\"/><div>", ""},
    };
    for (const Case& c : cases) {
        const QByteArray out = Out(QLatin1String(c.format));
        for (const QByteArray& n : c.present) EXPECT_TRUE(out.contains(n)) << c.format << ": " << S(n) << "\n" << S(out);
        for (const QByteArray& n : c.absent) EXPECT_FALSE(out.contains(n)) << c.format << ": " << S(n) << "\n" << S(out);
        EXPECT_TRUE(out.startsWith(c.startsWith)) << c.format << "\n" << S(out);
        EXPECT_TRUE(out.endsWith(c.endsWith)) << c.format << "\n" << S(out);
    }
}

TEST_F(HtmlWriter, StoreOptionsOfTheEngine) {
    First()->SetText(QStringLiteral("a"));
    Add(Add(First(), ""), QStringLiteral("b"));
    Style(QStringLiteral("S"));
    auto write = [&](uint32_t html, TStoreOptions store = {}) {
        TWPHTMLWriter w(&d.doc);
        w.SetOptions(QStringLiteral("HTML"));
        w.FHTMLStoreOptions = html;
        w.FStoreOptions = store;
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(w.WriteText(&buf, d.body(), nullptr, nullptr, 0, 0));
        return bytes;
    };
    EXPECT_TRUE(write(WPHTMLStoreOptionBit(soOnlyHTMLBody)).startsWith("<div>"));
    EXPECT_FALSE(write(WPHTMLStoreOptionBit(soDontWriteStyleSheet)).contains("<style>"));
    EXPECT_TRUE(write(0).contains("<style><!--\r\n.S{}\r\n"));
    EXPECT_TRUE(write(WPHTMLStoreOptionBit(spDontWriteNBSP)).contains("<div></div>"));
    EXPECT_TRUE(write(0, {soWriteFragmentCode}).contains("<!--StartFragment-->"));
}

TEST_F(HtmlWriter, TitleFromTheVariables) {
    First()->SetText(QStringLiteral("a"));
    TWPRTFExtraDataCollection* vars = d.doc.RTFVariables();
    vars->AddString(QStringLiteral("Subject"), QStringLiteral("Thema"), false);
    EXPECT_TRUE(Out().contains("<head><title>Thema</title></head>")) << S(Out());
    // The title is escaped: "<" and "&" in it do not break the page.
    vars->AddString(QStringLiteral("Title"), QStringLiteral("Zeugnis <5a> & \"B\""), false);
    const QByteArray out = Out(QStringLiteral("XHTML"));
    EXPECT_TRUE(out.contains("<title>Zeugnis &lt;5a&gt; &amp; &#34;B&#34;</title>")) << S(out);
    EXPECT_EQ(XmlErr(out), "");
}

// ---- style sheet --------------------------------------------------------------------------

TEST_F(HtmlWriter, StyleSheetFromTheParagraphStyles) {
    TWPRTFStyleCollection* styles = props()->ParStyles();
    styles->Add(QStringLiteral("Heading 1"))->TextStyle()->ASet(WPAT_IndentLeft, 720);
    styles->Add(QStringLiteral("p.note"))->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    styles->Add(QStringLiteral("#intro"));
    First()->SetText(QStringLiteral("a"));
    QByteArray out = Out();
    EXPECT_TRUE(out.contains("<head>\r\n<style><!--\r\n.Heading_1{margin-left:0.50in;}\r\n"
                             "p.note{margin-bottom:0.08in;}\r\n#intro{}\r\n"
                             "div{font-family:'Arial';font-size:11.00pt;}\r\n\r\n--></style></head>"))
        << S(out);
    // A style named "div" takes the place of the default line.
    styles->Add(QStringLiteral("DIV"));
    out = Out();
    EXPECT_TRUE(out.contains(".DIV{}\r\n\r\n--></style>")) << S(out);
    EXPECT_FALSE(out.contains("font-family:'Arial'"));
    // The document's default font and size.
    d.doc.ANSITextAttr()->SetFontName(QStringLiteral("Verdana"));
    d.doc.ANSITextAttr()->SetFontSize(10.5f);
    styles->DeleteElement(styles->FindStyle(QStringLiteral("DIV")));
    EXPECT_TRUE(Out().contains("div{font-family:'Verdana';font-size:10.50pt;}")) << S(Out());
}

// ---- paragraphs ------------------------------------------------------------------------------

TEST_F(HtmlWriter, ParagraphTagsClassesAndIds) {
    struct Case {
        const char* style;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"p.note", "<p class=\"note\">x</p>\r\n", nullptr},
        {"note", "<div class=\"note\">x</div>\r\n", nullptr},
        {"#intro", "<div id=\"intro\">x</div>\r\n", nullptr},
        {"h1.Gro\u00df e", "<h1 class=\"Gro&#223;_e\">x</h1>\r\n", nullptr},
        {"Mein Stil", "<div class=\"Mein_Stil\">x</div>\r\n", nullptr},
        {".frei", "<div class=\"frei\">x</div>\r\n", nullptr},
    };
    for (const Case& c : cases) {
        props()->ParStyles()->Clear();
        First()->SetText(QStringLiteral("x"));
        First()->ASetBaseStyle(Style(QString::fromUtf8(c.style)));
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_EQ(out, QByteArray(c.start)) << c.style;
    }
}

TEST_F(HtmlWriter, EmptyParagraphsPageBreaksAndAttributes) {
    First()->SetText(QStringLiteral("a"));
    TParagraph* empty = Add(First(), "");
    TParagraph* b = Add(empty, QStringLiteral("b"));
    b->prop.insert(paprNewPage);
    b->ASet(WPAT_Alignment, 1);
    b->SetName(QStringLiteral("n\"1"));
    TParagraph* last = Add(b, QString());
    (void)last;
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div>a</div>\r\n<div>&nbsp;</div>\r\n"
                         "<div style=\"text-align:center;page-break-before:always;\" name=\"n&#34;1\">b</div>\r\n"
                         "<div></div>\r\n"));
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-noautonbsp")).count("&nbsp;"), 0);
    // Without style parameters the alignment is an attribute, quoted in XHTML.
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody,-dontwritestyleparam")).contains("<div align=center name="));
    EXPECT_TRUE(Out(QStringLiteral("XHTML-onlybody,-dontwritestyleparam")).contains("<div align=\"center\" name="));
}

// ---- tables -------------------------------------------------------------------------------------

TParagraph* AddRow(TParagraph* table, std::initializer_list<const char*> cells) {
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = nullptr;
    for (const char* t : cells) {
        cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
        cell->SetText(QString::fromUtf8(t));
    }
    return row;
}

TParagraph* CellAt(TParagraph* table, int r, int c) {
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i) row = row->NextPar();
    TParagraph* cell = row->ChildPar();
    for (int i = 0; i < c; ++i) cell = cell->NextPar();
    return cell;
}

TEST_F(HtmlWriter, TableFrameRowsAndSpans) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "b", "c"});
    AddRow(table, {"d", "e"});
    Add(table, QStringLiteral("nach"));
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_EQ(out, QByteArray("<div>vor</div>\r\n"
                              "<table cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" style=\"padding:0px;margin:0px;\">"
                              "<tr valign=\"top\"><td>a</td>\r\n<td>b</td>\r\n<td>c</td>\r\n</tr>\r\n"
                              "<tr valign=\"top\"><td>d</td>\r\n<td colspan=\"2\">e</td>\r\n</tr>\r\n"
                              "</table>\r\n<div>nach</div>\r\n"))
        << S(out);
    out = Out(QStringLiteral("XHTML-onlybody"));
    EXPECT_TRUE(out.contains("<table width=\"100%\" style=\"padding:0px;margin:0px;\">")) << S(out);
}

TEST_F(HtmlWriter, CoveredCellsWidthsAndAlignment) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "", "c"});
    AddRow(table, {"d", "e", "f"});
    AddRow(table, {"g", "h", "i"});
    CellAt(table, 0, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 0, 1)->prop.insert(paprColMerge);
    CellAt(table, 1, 2)->prop.insert(paprRowMergeFirst);
    CellAt(table, 2, 2)->prop.insert(paprRowMerge);
    CellAt(table, 1, 0)->ASet(WPAT_COLWIDTH_PC, 5000);
    CellAt(table, 1, 1)->ASet(WPAT_COLWIDTH, 1440);
    CellAt(table, 2, 0)->ASet(WPAT_VertAlignment, 2);
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_TRUE(out.contains("<tr valign=\"top\"><td colspan=\"2\">a</td>\r\n<td>c</td>\r\n</tr>")) << S(out);
    EXPECT_TRUE(out.contains("<td style=\"width:50%;\">d</td>\r\n<td style=\"width:1.00in;\">e</td>\r\n"
                             "<td rowspan=\"2\" >f</td>")) << S(out);
    // The covered cell writes neither "<td" nor "</td>" nor its text.
    EXPECT_TRUE(out.contains("<td valign=\"bottom\" style=\"vertical-align:bottom;\">g</td>\r\n"
                             "<td>h</td>\r\n</tr>"))
        << S(out);
    EXPECT_FALSE(out.contains(">i<")) << S(out);
    EXPECT_EQ(out.count("<td"), out.count("</td>"));
    EXPECT_EQ(out.count("<td"), 7);
    EXPECT_EQ(XmlErr("<r>" + Out(QStringLiteral("XHTML-onlybody")) + "</r>"), "");
    out = Out(QStringLiteral("HTML-onlybody,-dontwritestyleparam"));
    EXPECT_TRUE(out.contains("<td width=\"50%\">d</td>\r\n<td width=\"96\" >e</td>")) << S(out);
    // A covered cell that holds text is written.
    CellAt(table, 0, 1)->SetText(QStringLiteral("x"));
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody")).contains("<td>x</td>"));
}

TEST_F(HtmlWriter, UniformBordersBecomeTheTableAttribute) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "b"});
    AddRow(table, {"c", "d"});
    const int32_t red = props()->AddColor(TColor(0x0000FF));
    auto setAll = [&](int32_t flags, int32_t lastFlags) {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                CellAt(table, r, c)->ASet(WPAT_BorderFlags, r == 1 ? lastFlags : flags);
                CellAt(table, r, c)->ASet(WPAT_BorderColor, red);
            }
    };
    setAll(7, 15);
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_TRUE(out.contains("cellspacing=\"0\" border=1 width=\"100%\" style=")) << S(out);
    EXPECT_FALSE(out.contains("border-")) << S(out);
    out = Out(QStringLiteral("XHTML"));
    EXPECT_TRUE(out.contains("<table border=\"1\" width=\"100%\" style=")) << S(out);
    EXPECT_EQ(XmlErr(out), "") << S(out);
    setAll(15, 15);
    out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_FALSE(out.contains(" border=")) << S(out);
    EXPECT_EQ(out.count("<td style=\"border-style:solid;border-width:1px;border-color:red;\">"), 4) << S(out);
    // A different colour in the last row breaks the uniformity.
    setAll(7, 15);
    CellAt(table, 1, 1)->ASet(WPAT_BorderColor, props()->AddColor(TColor(0xFF0000)));
    EXPECT_FALSE(Out(QStringLiteral("HTML-onlybody")).contains(" border=1"));
}

TEST_F(HtmlWriter, NestedTablesNestTheirState) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* outer = TParagraph::CreateTable(First());
    AddRow(outer, {"a", "b", "c"});
    AddRow(outer, {"d", "e"});
    TParagraph* host = CellAt(outer, 1, 0);
    host->SetText(QString());
    // A cell holding a paragraph and a table of one row with one cell.
    TParagraph* par = host->AppendChild();
    par->SetText(QStringLiteral("innen"));
    TParagraph* t = TParagraph::CreateTable(par);
    AddRow(t, {"x"});
    const QByteArray out = Out(QStringLiteral("XHTML-onlybody"));
    // After the inner table ends, the outer row's last cell still spans to
    // the outer table's widest row.
    EXPECT_TRUE(out.contains("<tr valign=\"top\"><td>x</td>\r\n</tr>\r\n</table>\r\n</td>\r\n<td colspan=\"2\">e</td>"))
        << S(out);
    EXPECT_EQ(out.count("<table"), 2);
    EXPECT_EQ(out.count("</table>"), 2);
    EXPECT_EQ(XmlErr("<r>" + out + "</r>"), "") << S(out);
}

// ---- lists -----------------------------------------------------------------------------------

TEST_F(HtmlWriter, ListsOpenCloseAndNest) {
    const int32_t roman = NumStyle(wp_lg_i);
    const int32_t letters = NumStyle(wp_a);
    TParagraph* p = First();
    p->SetText(QStringLiteral("eins"));
    p->ASet(WPAT_NumberStyle, roman);
    p->ASet(WPAT_NumberLevel, 1);
    p = Add(p, QStringLiteral("innen"));
    p->ASet(WPAT_NumberStyle, letters);
    p->ASet(WPAT_NumberLevel, 2);
    p = Add(p, QStringLiteral("zwei"));
    p->ASet(WPAT_NumberStyle, roman);
    p->ASet(WPAT_NumberLevel, 1);
    p = Add(p, QStringLiteral("drei"));
    p->ASet(WPAT_NumberStyle, roman);
    p->ASet(WPAT_NumberLevel, 3);
    p = Add(p, QStringLiteral("ohne"));
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<ol type=\"I\"><li>eins</li>\r\n"
                         "<ol type=\"a\"><li>innen</li>\r\n"
                         "</ol><li>zwei</li>\r\n<li>drei</li>\r\n"
                         "</ol><div>ohne</div>\r\n"));
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-dontwritelisttype")),
              QByteArray("<ol>\r\n<li>eins</li>\r\n<ol>\r\n<li>innen</li>\r\n"
                         "</ol><li>zwei</li>\r\n<li>drei</li>\r\n</ol><div>ohne</div>\r\n"));
}

TEST_F(HtmlWriter, ListKindsByNumberingMode) {
    struct Case {
        TWPNumberStyle kind;
        const char* open;
        const char* close;
    };
    const Case cases[] = {
        {wp_1, "<ol type=\"1\"><li>", "</li>\r\n</ol>"},
        {wp_lg_i, "<ol type=\"I\"><li>", "</ol>"},
        {wp_i, "<ol type=\"i\"><li>", "</ol>"},
        {wp_lg_a, "<ol type=\"A\"><li>", "</ol>"},
        {wp_a, "<ol type=\"a\"><li>", "</ol>"},
        {wp_circle, "<ul style=\"list-style-type:circle;\"><li>", "</li>\r\n</ul>"},
        // "disc" is the CSS keyword ("disk" is none).
        {wp_bullet, "<ul style=\"list-style-type:disc;\"><li>", "</li>\r\n</ul>\r\n"},
    };
    for (const Case& c : cases) {
        props()->NumberStyles()->Clear();
        First()->SetText(QStringLiteral("x"));
        First()->ASet(WPAT_NumberStyle, NumStyle(c.kind));
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_TRUE(out.startsWith(c.open)) << int(c.kind) << "\n" << S(out);
        EXPECT_TRUE(out.endsWith(c.close)) << int(c.kind) << "\n" << S(out);
    }
}

TEST_F(HtmlWriter, WriteNumbersAsText) {
    const int32_t id = props()->NumberStyles()->AddNumberStyle(
        wp_1, QString(), QStringLiteral(")"), QString(), 360, 0, false, 0, 0);
    First()->SetText(QStringLiteral("erster"));
    First()->ASet(WPAT_NumberStyle, id);
    const QByteArray out = Out(QStringLiteral("HTML-onlybody,-writenumbers"));
    EXPECT_FALSE(out.contains("<ol")) << S(out);
    EXPECT_TRUE(out.contains(")&#9;erster</div>")) << S(out);
}

// ---- characters ------------------------------------------------------------------------------

TEST_F(HtmlWriter, CharactersAndBlanks) {
    struct Case {
        const char16_t* text;
        const char* format;
        const char* want;
    };
    const Case cases[] = {
        {u"a  b", "HTML-onlybody", "<div>a &nbsp;b</div>\r\n"},
        {u"a   b", "XHTML-onlybody", "<div>a &#160;&#160;b</div>\r\n"},
        {u"a  b", "HTML-onlybody,-noautonbsp", "<div>a  b</div>\r\n"},
        {u"\tA\tB", "HTML-onlybody",
         "<div>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;A&#9;B</div>\r\n"},
        {u"a\nb\rc", "HTML-onlybody", "<div>a<br/>bc</div>\r\n"},
        {u"<>&\"'", "HTML-onlybody", "<div>&lt;&gt;&amp;&#34;&#39;</div>\r\n"},
        {u"\u00e4\u00a3\u00a0\u20ac", "HTML-onlybody", "<div>&#228;&pound;&nbsp;&#8364;</div>\r\n"},
        {u"\u00e4\u00a3\u00a0", "XHTML-onlybody", "<div>\xC3\xA4\xC2\xA3\xC2\xA0</div>\r\n"},
        // A character beyond the basic plane is one reference.
        {u"\U0001F600", "HTML-onlybody", "<div>&#128512;</div>\r\n"},
        {u"\U0001F600", "XHTML-onlybody", "<div>\xF0\x9F\x98\x80</div>\r\n"},
        {u"a\xD800z", "HTML-onlybody", "<div>a&#65533;z</div>\r\n"},
    };
    for (const Case& c : cases) {
        First()->SetText(QString::fromUtf16(c.text));
        EXPECT_EQ(Out(QLatin1String(c.format)), QByteArray(c.want)) << c.format;
    }
}

// ---- formatting -----------------------------------------------------------------------------

TEST_F(HtmlWriter, StyleTagsInHtmlAndXhtml) {
    const uint32_t bold = Attr([](auto& a) { a.IncludeStyle(afsBold); });
    const uint32_t boldItalic = Attr([](auto& a) {
        a.IncludeStyle(afsBold);
        a.IncludeStyle(afsItalic);
    });
    const uint32_t boldRed = Attr([](auto& a) {
        a.IncludeStyle(afsBold);
        a.SetColor(TColor(0x0000FF));
    });
    const uint32_t all = Attr([](auto& a) {
        a.IncludeStyles({afsUnderline, afsStrikeOut, afsSuper});
    });
    struct Case {
        std::vector<std::pair<const char*, uint32_t>> runs;
        const char* format;
        const char* want;
    };
    const Case cases[] = {
        {{{"f", bold}, {"k", boldItalic}}, "HTML-onlybody", "<div><b>f<i>k</b></i></div>\r\n"},
        {{{"f", bold}, {"k", boldItalic}}, "XHTML-onlybody",
         "<div><b>f</b><i><b>k</b></i></div>\r\n"},
        {{{"f", bold}, {"r", boldRed}, {"n", 0}}, "XHTML-onlybody",
         "<div><b>f<span style=\"color:red;\">r</span></b>n</div>\r\n"},
        {{{"x", all}, {"y", 0}}, "HTML-onlybody", "<div><u><s><sup>x</sup></s></u>y</div>\r\n"},
        {{{"a", 0}, {"f", bold}}, "HTML-onlybody", "<div>a<b>f</b></div>\r\n"},
    };
    for (const Case& c : cases) {
        First()->SetText(QString());
        for (const auto& [t, attr] : c.runs)
            First()->InsertQuickly(First()->CharCount, QString::fromUtf8(t), attr);
        const QByteArray out = Out(QLatin1String(c.format));
        EXPECT_EQ(out, QByteArray(c.want)) << c.format;
        if (QByteArray(c.format).startsWith("XHTML")) EXPECT_EQ(XmlErr("<r>" + out + "</r>"), "");
    }
}

TEST_F(HtmlWriter, SpanCssAndFontForm) {
    const uint32_t run = Attr([](auto& a) {
        a.SetFontName(QStringLiteral("Times New Roman"));
        a.SetFontSize(12.5f);
        a.SetColor(TColor(0x0000FF));
        a.SetBGColor(TColor(0x00FFFF));
    });
    First()->InsertQuickly(0, QStringLiteral("t"), run);
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div><span style=\"background-color:yellow;color:red;"
                         "font-family:'Times New Roman';font-size:12.50pt;\">t</span></div>\r\n"));
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-dontwritefontparams")), QByteArray("<div>t</div>\r\n"));
    struct Case {
        float size;
        const char* want;
    };
    const Case cases[] = {
        {8.5f, "<div><font face=\"Arial\">t</font></div>\r\n"},
        {8.0f, "<div><font face=\"Arial\" size=\"1\">t</font></div>\r\n"},
        {12.0f, "<div><font face=\"Arial\" size=\"3\">t</font></div>\r\n"},
        {20.0f, "<div><font face=\"Arial\" size=\"5\">t</font></div>\r\n"},
        {300.0f, "<div><font face=\"Arial\">t</font></div>\r\n"},
    };
    for (const Case& c : cases) {
        const uint32_t sized = Attr([&](auto& a) {
            a.SetFontName(QStringLiteral("Arial"));
            a.SetFontSize(c.size);
        });
        First()->SetText(QStringLiteral("t"), sized);
        EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-writefont")), QByteArray(c.want)) << c.size;
    }
    // XHTML always writes spans.
    EXPECT_TRUE(Out(QStringLiteral("XHTML-onlybody,-writefont")).contains("<span style="));
}

TEST_F(HtmlWriter, RunsTakeParagraphAndDocumentDefaults) {
    d.doc.ANSITextAttr()->SetFontName(QStringLiteral("Verdana"));
    d.doc.ANSITextAttr()->SetFontSize(10.0f);
    First()->SetText(QStringLiteral("t"));
    First()->ASet(WPAT_CharFontSize, 1400);
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div style=\"font-size:14.00pt;\"><span style=\"font-family:'Verdana';"
                         "font-size:14.00pt;\">t</span></div>\r\n"));
    // With "-usedefaultfont" the defaults are the body's, not each run's.
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-usedefaultfont")),
              QByteArray("<div style=\"font-size:14.00pt;\">t</div>\r\n"));
}

// ---- objects ---------------------------------------------------------------------------------

TEST_F(HtmlWriter, EmbeddedAndFileImages) {
    TParagraph* p = First();
    TWPTextObj* obj = p->Append(wpobjImage, QStringLiteral("Bild"), 0);
    auto png = std::make_unique<PngBlob>(&d.doc);
    png->Bytes = QByteArray("\x89PNG-data", 9);
    obj->SetObjRef(png.get());
    props()->AddReferencedObject(png.release());
    obj->SetWidth(1440);
    obj->SetHeight(720);
    const QDir before = QDir::current();
    const QStringList filesBefore = before.entryList(QDir::Files);
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_EQ(out, QByteArray("<div><img border=\"0\" style=\"width:1.00in;height:0.50in;\" "
                              "src=\"data:image/png;base64,\r\niVBORy1kYXRh\"/></div>\r\n"))
        << S(out);
    // Writing to a stream saves no picture files anywhere.
    EXPECT_EQ(before.entryList(QDir::Files), filesBefore);
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-dontembedimages")), QByteArray("<div></div>\r\n"));
    out = Out(QStringLiteral("HTML-onlybody,-usestdwidthheight"));
    EXPECT_TRUE(out.contains("<img border=\"0\" width=\"96\" height=\"48\" src=\"data:image/png;base64,"))
        << S(out);
    // The file form.
    obj->SetSource(QStringLiteral("bilder/a&b.png"));
    obj->SetMode(obj->Mode() | TWPTextObjModes{wpobjRelativeToParagraph, wpobjPositionAtRight});
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div><img src=\"bilder/a&amp;b.png\" border=\"0\" align=\"right\" "
                         "style=\"width:1.00in;height:0.50in;\"/></div>\r\n"));
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody,-prependcid")).contains("<img src=\"cid:bilder/a&amp;b.png\""));
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody,-alwaysembed")).contains("align=\"right\" border=\"0\""));
}

TEST_F(HtmlWriter, ImageAlignmentFromThePosition) {
    d.doc.Header()->SetPageWidth(12240);
    d.doc.Header()->SetLeftMargin(1440);
    d.doc.Header()->SetRightMargin(1440);
    struct Case {
        TWPTextObjModes mode;
        int32_t relX;
        const char* want; // empty: no align attribute
    };
    // Free width (12240 - 2880 - 1440) / 2 = 3960.
    const Case cases[] = {
        {{}, 9000, ""},
        {{wpobjRelativeToParagraph}, 3961, " align=\"right\""},
        {{wpobjRelativeToPage}, 3960, " align=\"left\""},
        {{wpobjRelativeToParagraph, wpobjPositionAtCenter}, 0, " align=\"center\""},
    };
    for (const Case& c : cases) {
        First()->ClearText(true);
        TWPTextObj* obj = First()->Append(wpobjImage, QStringLiteral("Bild"), 0);
        obj->SetSource(QStringLiteral("a.png"));
        obj->SetWidth(1440);
        obj->SetHeight(1440);
        obj->SetMode(c.mode);
        obj->SetRelX(c.relX);
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_TRUE(out.contains(QByteArray("border=\"0\"") + c.want + " style=")) << c.relX << "\n" << S(out);
    }
}

TEST_F(HtmlWriter, FieldsLinksBookmarksAndSpans) {
    struct Case {
        std::function<void(TParagraph*)> build;
        const char* want;
    };
    const Case cases[] = {
        {[&](TParagraph* p) { Pair(p, wpobjMergeField, QStringLiteral("Name"), QStringLiteral("X \"1\""), QStringLiteral("v")); },
         "<mergefield name=\"Name\" command=\"X &#34;1&#34;\">v</mergefield>"},
        {[&](TParagraph* p) { Pair(p, wpobjMergeField, QStringLiteral("Nur"), QString(), QStringLiteral("v")); },
         "<mergefield name=\"Nur\">v</mergefield>"},
        {[&](TParagraph* p) {
             TWPTextObj* a = Pair(p, wpobjHyperlink, QStringLiteral("Titel"), QStringLiteral("http://x/?a=1&b=2"), QStringLiteral("L"));
             a->SetExtraProp(QStringLiteral("target"), QStringLiteral("_blank"));
             a->SetStyleName(QStringLiteral("ext"));
         },
         "<a href=\"http://x/?a=1&amp;b=2\" title=\"Titel\" target=\"_blank\" class=\"ext\">L</a>"},
        {[&](TParagraph* p) { Pair(p, wpobjHyperlink, QString(), QStringLiteral("\\l \"Marke\""), QStringLiteral("L")); },
         "<a href=\"Marke\">L</a>"},
        {[&](TParagraph* p) { Pair(p, wpobjHyperlink, QString(), QStringLiteral("\"a\"\"b\" \\o"), QStringLiteral("L")); },
         "<a href=\"a&#34;b\">L</a>"},
        {[&](TParagraph* p) { Pair(p, wpobjBookmark, QStringLiteral("Marke"), QStringLiteral("Hinweis"), QStringLiteral("B")); },
         "<a name=\"Marke\" title=\"Hinweis\">B</a>"},
        {[&](TParagraph* p) {
             TWPTextObj* s = Pair(p, wpobjSPANStyle, QStringLiteral("t"), QStringLiteral("color:red;"), QStringLiteral("S"));
             s->SetStyleName(QStringLiteral("#sp"));
         },
         "<span id=\"sp\" title=\"t\" style=\"color:red;\">S</span>"},
        {[&](TParagraph* p) {
             TWPTextObj* s = Pair(p, wpobjSPANStyle, QString(), QString(), QStringLiteral("S"));
             s->MakeStyle(true);
             s->Style()->ASet(WPAT_IndentLeft, 1440);
         },
         "<span style=\"margin-left:1.00in;\">S</span>"},
        {[&](TParagraph* p) { p->Append(wpobjHorizontalLine, QString(), 0); }, "<hr/>"},
        {[&](TParagraph* p) { p->Append(wpobjFootnote, QString(), 0)->SetCParam(3); },
         "<footnote><sup>3</sup></footnote>"},
        {[&](TParagraph* p) { p->Append(wpobjTextObject, QStringLiteral("HTMLCODE"), 0)->SetSource(QStringLiteral("<b>roh</b>")); },
         "<b>roh</b>"},
        {[&](TParagraph* p) {
             TWPTextObj* o = p->Append(wpobjTextObject, QStringLiteral("PAGE<"), 0);
             o->SetSource(QStringLiteral("s&"));
             o->SetIParam(7);
             o->SetParams(QStringLiteral("a<\"b"));
         },
         "<textobj name=\"PAGE&lt;\" source=\"s&amp;\" iparam=\"7\">a&lt;&#34;b</textobj>"},
        {[&](TParagraph* p) { p->Append(wpobjTextObject, QStringLiteral("NUMPAGES"), 0); },
         "<textobj name=\"NUMPAGES\"/>"},
    };
    for (const Case& c : cases) {
        First()->ClearText(true);
        c.build(First());
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_EQ(out, QByteArray("<div>") + c.want + "</div>\r\n");
        EXPECT_EQ(XmlErr("<r>" + Out(QStringLiteral("XHTML-onlybody")) + "</r>"), "") << c.want;
    }
}

TEST_F(HtmlWriter, SymbolsEmojiAndCharacterObjects) {
    struct Case {
        QString source;
        int32_t cparam;
        QStringList extra;
        const char* want;
    };
    const Case cases[] = {
        {QStringLiteral("SYMBOL 183 \\f \"Symbol\""), 0, {}, "<span style=\"font-family:'Symbol'\">&#183;</span>"},
        {QStringLiteral("SYMBOL 38"), 0, {}, "&amp;"},
        {QStringLiteral("SYMBOL 128104 \\f \"Segoe UI Emoji\""), 3, {},
         "<span style=\"font-family:'Segoe UI Emoji'\">&#128104;&#127997;&#xFE0F;</span>"},
        {QStringLiteral("SYMBOL 128104 \\f \"Segoe UI Emoji\""), 256 + 1, {QStringLiteral("128187")},
         "<span style=\"font-family:'Segoe UI Emoji'\">&#128104;&#127995;&#x200D;&#x2640;"
         "&#x200D;&#128187;&#xFE0F;</span>"},
        {QStringLiteral("SYMBOL 128104 \\f \"Segoe UI Emoji\""), 512, {QStringLiteral("127999"), QStringLiteral("0")},
         "<span style=\"font-family:'Segoe UI Emoji'\">&#128104;&#x200D;&#x2642;&#127999;&#xFE0F;</span>"},
        {QStringLiteral("FOOTNR"), 0, {}, "<sup>4</sup>)"},
    };
    for (const Case& c : cases) {
        First()->ClearText(true);
        TWPTextObj* o = First()->Append(wpobjTextObject, QStringLiteral("SYMBOL"), 0);
        o->SetSource(c.source);
        o->SetCParam(c.cparam);
        o->SetParams(QStringLiteral("4"));
        if (!c.extra.isEmpty()) {
            o->MakeExtra(true);
            for (const QString& e : c.extra) o->Extra()->Add(e);
        }
        EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")), QByteArray("<div>") + c.want + "</div>\r\n")
            << S(c.source.toUtf8());
    }
    // Characters given by their code: the two dashes as "-", others as a
    // hexadecimal reference that browsers and our reader understand.
    const std::pair<int32_t, const char*> codes[] = {
        {0x2013, "-"}, {0x2014, "-"}, {0x2022, "&#x2022;"}, {0xE9, "&#x00E9;"}, {0x1F600, "&#x1F600;"}};
    for (const auto& [code, want] : codes) {
        First()->ClearText(true);
        First()->Append(wpobjTextObject, QStringLiteral("UNICODEC"), 0)->SetCParam(code);
        EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")), QByteArray("<div>") + want + "</div>\r\n");
    }
}

// ---- hostile content and well-formed XHTML ----------------------------------------------------

TEST_F(HtmlWriter, CraftedNamesCannotInjectMarkup) {
    const QString evil = QStringLiteral("x\"><script>alert(1)</script><i a=\"");
    props()->ParStyles()->Add(QStringLiteral("a--></style><script>s()</script>"));
    First()->SetText(QStringLiteral("t"));
    First()->SetName(evil);
    First()->ASetBaseStyle(props()->ParStyles()->Add(evil)->id());
    TParagraph* p = Add(First(), "");
    Pair(p, wpobjMergeField, evil, evil, QStringLiteral("m"));
    Pair(p, wpobjHyperlink, evil, evil, QStringLiteral("h"));
    TWPTextObj* b = Pair(p, wpobjBookmark, evil, evil, QStringLiteral("b"));
    b->SetStyleName(evil);
    Pair(p, wpobjSPANStyle, evil, evil, QStringLiteral("s"));
    p->Append(wpobjTextObject, evil, 0)->SetParams(evil);
    TWPTextObj* img = p->Append(wpobjImage, evil, 0);
    img->SetSource(evil);
    d.doc.RTFVariables()->AddString(QStringLiteral("Title"), evil, false);
    for (const char* format : {"HTML", "XHTML"}) {
        const QByteArray out = Out(QLatin1String(format));
        EXPECT_FALSE(out.contains("<script")) << S(out);
        // One comment in the style element, ended once.
        EXPECT_EQ(out.count("-->"), 1) << S(out);
        if (QByteArray(format) == "XHTML") EXPECT_EQ(XmlErr(out), "") << S(out);
    }
}

TEST_F(HtmlWriter, XhtmlFixturesAreWellFormed) {
    // A document with most of what the writer knows.
    props()->ParStyles()->Add(QStringLiteral("Heading 1"))->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    const uint32_t bold = Attr([](auto& a) { a.IncludeStyle(afsBold); });
    const uint32_t boldRed = Attr([](auto& a) {
        a.IncludeStyle(afsBold);
        a.SetColor(TColor(0x0000FF));
    });
    TParagraph* p = First();
    p->SetText(QStringLiteral("\u00dcberschrift \u00a3 \u00a0 \u00e9"));
    p->ASetBaseStyle(props()->ParStyles()->FindStyle(QStringLiteral("Heading 1"))->id());
    p = Add(p, QStringLiteral("a  b\tc"));
    p->InsertQuickly(p->CharCount, QStringLiteral("fett"), bold);
    p->InsertQuickly(p->CharCount, QStringLiteral("rot"), boldRed);
    // (A bold run ending inside a link would overlap the tags.)
    p->InsertQuickly(p->CharCount, QStringLiteral(" "), 0);
    Pair(p, wpobjHyperlink, QStringLiteral("t"), QStringLiteral("http://k/"), QStringLiteral("link"));
    const int32_t num = NumStyle(wp_1);
    for (int i = 0; i < 2; ++i) {
        p = Add(p, QStringLiteral("punkt"));
        p->ASet(WPAT_NumberStyle, num);
    }
    TParagraph* table = TParagraph::CreateTable(p);
    AddRow(table, {"a", "b", "c"});
    AddRow(table, {"", "e"});
    Add(table, QString());
    Add(table->NextPar(), QStringLiteral("ende"));
    for (const char* format : {"XHTML", "XHTML-clipboardoperation", "XHTML-pageinfo,-usedefaultfont",
                               "XHTML-dontwritestyleparam", "XHTML-writefont"}) {
        const QByteArray out = Out(QLatin1String(format));
        EXPECT_EQ(XmlErr(out), "") << format << "\n" << S(out);
        EXPECT_FALSE(out.contains("&nbsp;")) << format;
        EXPECT_FALSE(out.contains("&pound;")) << format;
    }
}

} // namespace
} // namespace verbora
