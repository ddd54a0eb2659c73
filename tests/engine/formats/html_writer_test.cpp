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
#include "engine/layout/paragraph_char_props.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "test_strings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

namespace verbora {
namespace {

using testing::BlobObject;
using testing::Document;
using testing::S;
using testing::WriteAs;

// An embedded PNG picture that keeps its bytes.
class PngBlob : public BlobObject {
public:
    using BlobObject::BlobObject;
    // The extension settles the type named in the data URI, "image/png". The bytes are passed on
    // as they are, so a test can use a few made-up ones that no decoder would take for a picture.
    QString CurrentExt() const override { return QStringLiteral("PNG"); }
};

// Empty when the text is well-formed XML, else the reader's complaint.
QString XmlError(const QByteArray& xml) {
    // The reader is at its end after the last token and also after the first error, so the loop
    // stops in both cases and hasError() tells them apart. It wants a single root element, which
    // is why callers wrap the output of "-onlybody" in "<r>".
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    if (!r.hasError()) return QString();
    return r.errorString() +
           QStringLiteral(" at line %1 column %2").arg(r.lineNumber()).arg(r.columnNumber());
}

// As a std::string the complaint is printed readably by googletest when it is compared with "".
std::string XmlErr(const QByteArray& xml) {
    return XmlError(xml).toStdString();
}

// Googletest builds a new fixture for each test, so each starts with an empty document. Within a
// test the document is shared: cases that run in a loop have to clear the text, styles or
// attributes the case before them left behind.
class HtmlWriter : public ::testing::Test {
protected:
    // Declared ahead of the document, so it is set up before the document is built and torn down
    // after it is gone.
    testing::FormatUnits units;
    Document d;
    TWPRTFProps* props() { return d.props(); }
    TParagraph* First() { return d.body()->FirstPar(); }
    // The format string is a name followed by switches, the first joined with "-" and the next
    // ones with ",-", as in "HTML-onlybody,-noautonbsp". Each call writes the document as it
    // stands, so a test may change it between two calls.
    QByteArray Out(const QString& format = QStringLiteral("HTML")) {
        return WriteAs(d.doc, format);
    }
    // Clear() comes first so the result holds just what the callback sets. The number belongs to
    // the props of this test's document; after a round trip the same formatting can have another
    // number, so tests compare values then and not numbers.
    uint32_t Attr(const std::function<void(TWPStoredCharAttrInterface&)>& set) {
        TWPStoredCharAttrInterface a(props());
        a.Clear();
        set(a);
        return a.CharAttr();
    }
    // Returns the new paragraph, so calls can be chained to build a document from top to bottom.
    // Given a table, it puts the paragraph behind the whole table.
    TParagraph* Add(TParagraph* after, const QString& text) {
        TParagraph* p = after->AppendNewPar(true);
        p->SetText(text);
        return p;
    }
    int32_t Style(const QString& name) { return props()->ParStyles()->Add(name)->id(); }
    // The two texts around the number are empty and ".", so labels read like "1." or "a.". Each
    // call adds a style and gives back its id, which is the value WPAT_NumberStyle takes.
    int32_t NumStyle(TWPNumberStyle kind) {
        return props()->NumberStyles()->AddNumberStyle(kind, QString(), QStringLiteral("."),
                                                       QString(), 360, 0, false, 0, 0);
    }
    // Text and closing object follow the opening one in this order, and the shared tag joins the
    // two ends. The opening object is returned because target, class and style of the element are
    // set on it.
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
    // Lengths are in twips, 1440 to the inch. The "-pageinfo" cases below thus expect 1800 as
    // 1.25in, 1440 as 1.00in, 720 as 0.50in and 360 as 0.25in.
    TTextHeader* h = d.doc.Header();
    h->SetLeftMargin(1800);
    h->SetRightMargin(1440);
    h->SetTopMargin(720);
    h->SetBottomMargin(360);
    First()->SetText(QStringLiteral("a"));
    // The empty paragraph has to lie between two others, because an empty one at the end of the
    // text gets no blank. It shows as "&nbsp;" in HTML and as "&#160;" in XHTML, where XML does
    // not know the name.
    Add(Add(First(), ""), QStringLiteral("b"));
    // The flag is added to the stored attribute number of the letter, so its formatting stays.
    // HTML then writes "&shy;" in front of the letter; XHTML may not use that name.
    First()->CharAttr[0] |= WPCharFlagHyphenPoint;
    // A case lists parts the page must hold, parts it must not hold, and its exact start and end.
    // An empty end matches any page, for cases that are only about the start.
    struct Case {
        const char* format;
        std::vector<QByteArray> present;
        std::vector<QByteArray> absent;
        const char* startsWith;
        const char* endsWith;
    };
    // The switches are tried alone and together because they act on one another. The fragment
    // marks stay when "-onlybody" takes the frame away. The default font goes into the body's
    // style with "-pageinfo" but into a "basefont" element with "-writebasefont", which remains
    // even without a body tag.
    const Case cases[] = {
        {"XHTML",
         {"<meta charset=\"utf-8\"/>\r\n",
          "<head><meta charset=\"utf-8\"/>\r\n<title></title>\r\n</head><body>\r\n",
          "<div>&#160;</div>", "<div>-a</div>"},
         {"&nbsp;", "&shy;", "cellpadding"},
         "<!DOCTYPE html>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>",
         "</div>\r\n</body></html>"},
        {"HTML",
         {"<div>&nbsp;</div>", "<div>&shy;a</div>"},
         {"<title>", "<!DOCTYPE", "&#160;"},
         "<html>\r\n<head></head><body>\r\n",
         "</body></html>"},
        {"HTM-onlybody",
         {"<div>&shy;a</div>"},
         {"<html", "<head", "<body", "</body>"},
         "<div>",
         "</div>\r\n"},
        {"HTML-clipboardoperation",
         {"<body>\r\n<!--StartFragment--><div>"},
         {},
         "<html>",
         "<!--EndFragment--></body></html>"},
        {"HTML-onlybody,-clipboardoperation",
         {},
         {"<body"},
         "<!--StartFragment--><div>",
         "<!--EndFragment-->"},
        {"HTML-csspath:\"styles/k.css\"",
         {"<head><link rel=\"stylesheet\" href=\"styles/k.css\"/></head>"},
         {"<style>"},
         "<html>",
         ""},
        {"HTML-pageinfo",
         {"<body style=\"margin-left:1.25in;margin-right:1.00in;margin-top:0.50in;"
          "margin-bottom:0.25in\">"},
         {},
         "<html>",
         ""},
        {"HTML-pageinfo,-usedefaultfont",
         {"<body style=\"margin-left:1.25in;margin-right:1.00in;margin-top:0.50in;"
          "margin-bottom:0.25in;font-family:Arial;font-size:11.00pt\">"},
         {"<basefont"},
         "<html>",
         ""},
        {"HTML-usedefaultfont,-writebasefont",
         {"<body>\r\n<basefont style=\"font-family:'Arial';font-size:11.00pt;\"/><div>"},
         {"<body style"},
         "<html>",
         ""},
        {"HTML-onlybody,-usedefaultfont,-writebasefont",
         {},
         {},
         "<basefont style=\"font-family:'Arial';font-size:11.00pt;\"/><div>",
         ""},
    };
    for (const Case& c : cases) {
        // The same unchanged document is written for each case, so a difference between two pages
        // comes from the switches alone.
        const QByteArray out = Out(QLatin1String(c.format));
        for (const QByteArray& n : c.present)
            EXPECT_TRUE(out.contains(n)) << c.format << ": " << S(n) << "\n" << S(out);
        for (const QByteArray& n : c.absent)
            EXPECT_FALSE(out.contains(n)) << c.format << ": " << S(n) << "\n" << S(out);
        EXPECT_TRUE(out.startsWith(c.startsWith)) << c.format << "\n" << S(out);
        EXPECT_TRUE(out.endsWith(c.endsWith)) << c.format << "\n" << S(out);
    }
}

TEST_F(HtmlWriter, StoreOptionsOfTheEngine) {
    First()->SetText(QStringLiteral("a"));
    Add(Add(First(), ""), QStringLiteral("b"));
    Style(QStringLiteral("S"));
    // Both option fields are assigned after SetOptions(), so during WriteText() they hold exactly
    // what the caller passed, and write(0) stands for a page with none of them. This reaches
    // options by their bits instead of by the words of a format string.
    auto write = [&](uint32_t html, TStoreOptions store = {}) {
        TWPHTMLWriter w(&d.doc);
        w.SetOptions(QStringLiteral("HTML"));
        w.FHTMLStoreOptions = html;
        w.FStoreOptions = store;
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // An EXPECT and not an ASSERT, because the lambda returns a value and googletest's ASSERT
        // macros work only in functions returning void.
        EXPECT_TRUE(w.WriteText(&buf, d.body(), nullptr, nullptr, 0, 0));
        return bytes;
    };
    EXPECT_TRUE(write(WPHTMLStoreOptionBit(soOnlyHTMLBody)).startsWith("<div>"));
    EXPECT_FALSE(write(WPHTMLStoreOptionBit(soDontWriteStyleSheet)).contains("<style>"));
    // With no option set the sheet is written, beginning with the rule for the page. The next
    // check wants the style "S" right behind that rule, even though it has no properties.
    EXPECT_TRUE(write(0).contains("<style><!--\r\n@page{"));
    EXPECT_TRUE(write(0).contains(";}\r\n.S{}\r\n"));
    // The empty paragraph between "a" and "b" loses its filler blank and stays as an empty
    // element.
    EXPECT_TRUE(write(WPHTMLStoreOptionBit(spDontWriteNBSP)).contains("<div></div>"));
    EXPECT_TRUE(write(0, {soWriteFragmentCode}).contains("<!--StartFragment-->"));
}

TEST_F(HtmlWriter, TitleFromTheVariables) {
    First()->SetText(QStringLiteral("a"));
    // The title is taken from the document's variables. "Subject" serves as long as there is no
    // "Title"; once "Title" is added it wins, although "Subject" is still there.
    TWPRTFExtraDataCollection* vars = d.doc.RTFVariables();
    vars->AddString(QStringLiteral("Subject"), QStringLiteral("Thema"), false);
    EXPECT_TRUE(Out().contains("<head><title>Thema</title></head>")) << S(Out());
    // The title is escaped: "<" and "&" in it do not break the page.
    vars->AddString(QStringLiteral("Title"), QStringLiteral("Zeugnis <5a> & \"B\""), false);
    const QByteArray out = Out(QStringLiteral("XHTML"));
    // The quotes become "&#34;", a reference by number, which is good in HTML and XML alike. The
    // XML check then proves that the title leaves the rest of the page intact.
    EXPECT_TRUE(out.contains("<title>Zeugnis &lt;5a&gt; &amp; &#34;B&#34;</title>")) << S(out);
    EXPECT_EQ(XmlErr(out), "");
}

TEST_F(HtmlWriter, HeadersBeforeAndFootersAfterTheBody) {
    First()->SetText(QStringLiteral("Text"));
    // The header and footer are blocks of their own, apart from the body. Writing puts the header
    // before the body's paragraphs and the footer after them as plain "div" elements, and
    // "-ignoreheaderfooter" drops both.
    d.doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("Kopf"));
    d.doc.Get(wpIsFooter, wpraOnAllPages, QString())
        ->FirstPar()
        ->SetText(QStringLiteral("Fu\u00df"));
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div>Kopf</div>\r\n<div>Text</div>\r\n<div>Fu&#223;</div>\r\n"));
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-ignoreheaderfooter")),
              QByteArray("<div>Text</div>\r\n"));
}

// A web page has one header and one footer, those of its first page: the
// first page's (a letterhead), else the one for every page, else the one of
// the odd pages.
// The others (the even pages', a section's, a second one) are left out;
// their text never becomes text of the page's body. Read again, the page
// has the header and footer it was written with and the body its text only.
TEST_F(HtmlWriter, APageHasTheHeaderAndFooterOfItsFirstPage) {
    // One header or footer to set up: whether it is for all pages, the first, the odd or the even
    // ones, and its section, 0 except in the last case.
    struct Block {
        TWPPagePropertyKind kind;
        TWPPagePropertyRange range;
        int32_t section;
        const char* text;
    };
    struct Case {
        std::vector<Block> blocks;
        const char* header; // empty: none
        const char* footer;
    };
    // The order of the blocks is varied on purpose. A first page's block wins whether it is
    // created after the general one, as in the first case, or before it, as with "Titelfuss" and
    // "Fuss". An even pages' footer alone gives a page without a footer.
    const Case cases[] = {
        {{{wpIsHeader, wpraOnAllPages, 0, "Kopf"}, {wpIsHeader, wpraOnFirstPage, 0, "Titelkopf"}},
         "Titelkopf",
         ""},
        {{{wpIsHeader, wpraOnFirstPage, 0, "Titelkopf"},
          {wpIsFooter, wpraOnFirstPage, 0, "Titelfuss"}},
         "Titelkopf",
         "Titelfuss"},
        {{{wpIsHeader, wpraOnOddPages, 0, "Rechts"}, {wpIsHeader, wpraOnEvenPages, 0, "Links"}},
         "Rechts",
         ""},
        {{{wpIsFooter, wpraOnEvenPages, 0, "Links"}}, "", ""},
        {{{wpIsFooter, wpraOnFirstPage, 0, "Titelfuss"}, {wpIsFooter, wpraOnAllPages, 0, "Fuss"}},
         "",
         "Titelfuss"},
        // An empty first page's header leaves the one for every page.
        {{{wpIsHeader, wpraOnFirstPage, 0, ""}, {wpIsHeader, wpraOnAllPages, 0, "Kopf"}},
         "Kopf",
         ""},
        {{{wpIsHeader, wpraOnAllPages, 0, "Kopf"}, {wpIsHeader, wpraOnAllPages, 1, "Quer"}},
         "Kopf",
         ""},
    };
    // The texts of a block's paragraphs that hold any, one after another.
    const auto textOf = [](TWPRTFDataBlock* block) {
        // Blank paragraphs are skipped, since reading a page may add some. Two paragraphs with
        // text would be joined by "|", so stray text that ended up in the body makes the
        // comparison with "Text" fail.
        QStringList texts;
        for (TParagraph* p : testing::ParagraphsDepthFirst(block))
            if (!p->Text().trimmed().isEmpty()) texts << p->Text().trimmed();
        return texts.join(QLatin1Char('|')).toStdString();
    };
    First()->SetText(QStringLiteral("Text"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks.front().text);
        // All cases share one document, so the headers and footers of the case before are emptied
        // first. Otherwise an old first page's header would win over the blocks of this case.
        for (int i = d.doc.Count(); i-- > 0;)
            if (d.doc.Items(i)->Kind() == wpIsHeader || d.doc.Items(i)->Kind() == wpIsFooter)
                d.doc.Items(i)->Clear(true);
        for (const Block& b : c.blocks) {
            TWPRTFDataBlock* block = d.doc.Get(b.kind, b.range, b.section);
            ASSERT_NE(block, nullptr);
            block->FirstPar()->SetText(QString::fromUtf8(b.text));
        }
        const QByteArray html = Out();
        for (const Block& b : c.blocks) {
            // An empty text is contained in any page, so the check below would say nothing about
            // it.
            if (!*b.text) continue;
            // A block must appear in the page exactly when its text is one of the two expected
            // ones. This checks the choice and also that the blocks not chosen left no text
            // behind.
            const bool written = QByteArray(b.text) == c.header || QByteArray(b.text) == c.footer;
            EXPECT_EQ(html.contains(b.text), written) << b.text << "\n" << S(html);
        }
        Document back;
        TWPRTFDataBlock* body = testing::ReadAs(back.doc, html, QStringLiteral("HTML"));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(textOf(body), "Text") << S(html);
        // A page does not tell which pages its header was for, so the reader files both parts
        // under "all pages" whatever they were before. A missing part counts as empty text, which
        // matches the cases that expect none.
        for (const auto& [kind, text] : {std::pair{wpIsHeader, c.header}, {wpIsFooter, c.footer}}) {
            TWPRTFDataBlock* part = back.doc.Find(kind, wpraOnAllPages, QString());
            EXPECT_EQ(part ? textOf(part) : std::string(), text);
        }
    }
}

// ---- style sheet --------------------------------------------------------------------------

TEST_F(HtmlWriter, StyleSheetFromTheParagraphStyles) {
    TWPRTFStyleCollection* styles = props()->ParStyles();
    // A plain name becomes a class, its blank turned into "_"; a name with a tag, "p.note", or
    // with "#" is used as the selector as it stands. The lengths follow from twips: 720 / 1440 is
    // 0.50in, and 120 / 1440 is 0.083, written as 0.08in.
    styles->Add(QStringLiteral("Heading 1"))->TextStyle()->ASet(WPAT_IndentLeft, 720);
    styles->Add(QStringLiteral("p.note"))->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    styles->Add(QStringLiteral("#intro"));
    First()->SetText(QStringLiteral("a"));
    TTextHeader* h = d.doc.Header();
    // The rule for the page takes these in inches with two decimals: 11906 / 1440 is 8.27 and
    // 16838 / 1440 is 11.69. The margins follow in CSS order, top, right, bottom, left: 1440,
    // 1134, 720 and 1418 twips give 1.00, 0.79, 0.50 and 0.98.
    h->SetPageWidth(11906);
    h->SetPageHeight(16838);
    h->SetTopMargin(1440);
    h->SetRightMargin(1134);
    h->SetBottomMargin(720);
    h->SetLeftMargin(1418);
    QByteArray out = Out();
    // The page set-up first, then the styles.
    EXPECT_TRUE(
        out.contains("<head>\r\n<style><!--\r\n"
                     "@page{size:8.27in 11.69in;margin:1.00in 0.79in 0.50in 0.98in;}\r\n"
                     ".Heading_1{margin-left:0.50in;}\r\n"
                     "p.note{margin-bottom:0.08in;}\r\n#intro{}\r\n"
                     "div{font-family:'Arial';font-size:11.00pt;}\r\n\r\n--></style></head>"))
        << S(out);
    // A style named "div" takes the place of the default line.
    styles->Add(QStringLiteral("DIV"));
    // The name is matched without regard to case, yet the rule is written as a class, ".DIV", and
    // the default font disappears from the sheet.
    out = Out();
    EXPECT_TRUE(out.contains(".DIV{}\r\n\r\n--></style>")) << S(out);
    EXPECT_FALSE(out.contains("font-family:'Arial'"));
    // The document's default font and size.
    d.doc.ANSITextAttr()->SetFontName(QStringLiteral("Verdana"));
    d.doc.ANSITextAttr()->SetFontSize(10.5f);
    // The style has to go again, or the default line would stay suppressed and the new font and
    // size could not show. The size is written with two decimals, 10.5 as 10.50pt.
    styles->DeleteElement(styles->FindStyle(QStringLiteral("DIV")));
    EXPECT_TRUE(Out().contains("div{font-family:'Verdana';font-size:10.50pt;}")) << S(Out());
}

// A "p" element without margins gets HTML's own: a style written as one
// ("p.<class>") that has no margins says so, one that has them or inherits
// them writes only its own.
TEST_F(HtmlWriter, ParagraphElementStylesSayTheirMargins) {
    TWPRTFStyleCollection* styles = props()->ParStyles();
    // Font sizes are held in hundredths of a point, so 1000 is 10.00pt. This style sets no margin
    // and inherits none, so its rule gains the two zero margins after its own property.
    styles->Add(QStringLiteral("p.plain"))->TextStyle()->ASet(WPAT_CharFontSize, 1000);
    styles->Add(QStringLiteral("p.spaced"))->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    TWPRTFStyleElement* based = styles->Add(QStringLiteral("p.based"));
    // The margin arrives through the base style. The rule of "p.based" stays empty, because a zero
    // margin written there would override what the style inherits.
    based->TextStyle()->SetABaseStyle(styles->FindStyle(QStringLiteral("p.spaced"))->TextStyle());
    // The same kind of style without the "p." is a class for "div" elements. These have no margins
    // of their own in HTML, so nothing needs to be taken back.
    styles->Add(QStringLiteral("plain"));
    First()->SetText(QStringLiteral("a"));
    const QByteArray out = Out();
    EXPECT_TRUE(out.contains("p.plain{font-size:10.00pt;margin-top:0in;margin-bottom:0in;}"))
        << S(out);
    EXPECT_TRUE(out.contains("p.spaced{margin-bottom:0.08in;}")) << S(out);
    EXPECT_TRUE(out.contains("p.based{}")) << S(out);
    EXPECT_TRUE(out.contains(".plain{}")) << S(out);
}

// ---- paragraphs ------------------------------------------------------------------------------

TEST_F(HtmlWriter, ParagraphTagsClassesAndIds) {
    struct Case {
        const char* style;
        const char* start;
        const char* end;
    };
    // The part before a dot names the element and the part after it the class; "#" makes an id.
    // With no element given, or nothing before the dot, the paragraph is a "div". Blanks in a
    // class become "_" and letters beyond ASCII become references, so "Groß e" is written as
    // "Gro&#223;_e".
    const Case cases[] = {
        {"p.note", "<p class=\"note\">x</p>\r\n", nullptr},
        {"note", "<div class=\"note\">x</div>\r\n", nullptr},
        {"#intro", "<div id=\"intro\">x</div>\r\n", nullptr},
        {"h1.Gro\u00df e", "<h1 class=\"Gro&#223;_e\">x</h1>\r\n", nullptr},
        {"Mein Stil", "<div class=\"Mein_Stil\">x</div>\r\n", nullptr},
        {".frei", "<div class=\"frei\">x</div>\r\n", nullptr},
    };
    for (const Case& c : cases) {
        // The styles of the case before are cleared, and the new one is added afterwards, so its
        // id belongs to the current collection.
        props()->ParStyles()->Clear();
        First()->SetText(QStringLiteral("x"));
        First()->ASetBaseStyle(Style(QString::fromUtf8(c.style)));
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        // The text in start is the entire output and not just its beginning, so the end tag is
        // checked with it.
        EXPECT_EQ(out, QByteArray(c.start)) << c.style;
    }
}

TEST_F(HtmlWriter, StyledParagraphWithChildrenEndsWithItsTag) {
    First()->SetText(QStringLiteral("x"));
    First()->ASetBaseStyle(Style(QStringLiteral("p.note")));
    // The child is written between the paragraph's text and its end tag. That tag therefore comes
    // after the child, and the writer still has to know then that it opened a "p" and not a "div".
    First()->AppendChild()->SetText(QStringLiteral("kind"));
    const QByteArray out = Out(QStringLiteral("XHTML-onlybody"));
    EXPECT_EQ(out, QByteArray("<p class=\"note\">x<div>kind</div>\r\n</p>\r\n"));
}

TEST_F(HtmlWriter, StyleTagsCloseAtTheParagraphEnd) {
    // Bold default attributes: every run is bold, the paragraph's end too.
    d.doc.ANSITextAttr()->IncludeStyle(afsBold);
    First()->SetText(QStringLiteral("t"));
    Add(First(), QStringLiteral("u"));
    for (const char* format : {"HTML-onlybody", "XHTML-onlybody"})
        EXPECT_EQ(Out(QLatin1String(format)),
                  QByteArray("<div><b>t</b></div>\r\n<div><b>u</b></div>\r\n"))
            << format;
}

TEST_F(HtmlWriter, EmptyParagraphsPageBreaksAndAttributes) {
    First()->SetText(QStringLiteral("a"));
    // An empty paragraph between others gets a blank, because browsers give an empty element no
    // height. The empty one at the end of the text stays empty.
    TParagraph* empty = Add(First(), "");
    TParagraph* b = Add(empty, QStringLiteral("b"));
    b->prop.insert(paprNewPage);
    b->ASet(WPAT_Alignment, 1);
    // The quote in the name is written as "&#34;", so it cannot end the attribute it stands in.
    b->SetName(QStringLiteral("n\"1"));
    TParagraph* last = Add(b, QString());
    (void)last;
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div>a</div>\r\n<div>&nbsp;</div>\r\n"
                         "<div style=\"text-align:center;page-break-before:always;\" "
                         "name=\"n&#34;1\">b</div>\r\n"
                         "<div></div>\r\n"));
    // With "-noautonbsp" the inner empty paragraph is left without its filler as well, so no such
    // blank remains in the whole output.
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-noautonbsp")).count("&nbsp;"), 0);
    // Without style parameters the alignment is an attribute, quoted in XHTML.
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody,-dontwritestyleparam"))
                    .contains("<div align=center name="));
    EXPECT_TRUE(Out(QStringLiteral("XHTML-onlybody,-dontwritestyleparam"))
                    .contains("<div align=\"center\" name="));
}

// ---- tables -------------------------------------------------------------------------------------

TParagraph* AddRow(TParagraph* table, std::initializer_list<const char*> cells) {
    // The first cell is made from the row and the later ones from the cell before them, which
    // keeps them in order as siblings. Rows may differ in their number of cells; the tests use
    // that to provoke a column span.
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = nullptr;
    for (const char* t : cells) {
        cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
        cell->SetText(QString::fromUtf8(t));
    }
    return row;
}

// Counts rows and cells from 0 by walking along the siblings. Cells covered by a merge stay in the
// model and count too. The row and the cell must exist, as nothing here checks for the end of the
// chain.
TParagraph* CellAt(TParagraph* table, int r, int c) {
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i)
        row = row->NextPar();
    TParagraph* cell = row->ChildPar();
    for (int i = 0; i < c; ++i)
        cell = cell->NextPar();
    return cell;
}

TEST_F(HtmlWriter, TableFrameRowsAndSpans) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "b", "c"});
    // This row has two cells under a row of three, so its last cell fills up the rest and gets
    // colspan 3 - 2 + 1 = 2.
    AddRow(table, {"d", "e"});
    Add(table, QStringLiteral("nach"));
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_EQ(out,
              QByteArray("<div>vor</div>\r\n"
                         "<table cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" "
                         "style=\"padding:0px;margin:0px;\">"
                         "<tr valign=\"top\"><td>a</td>\r\n<td>b</td>\r\n<td>c</td>\r\n</tr>\r\n"
                         "<tr valign=\"top\"><td>d</td>\r\n<td colspan=\"2\">e</td>\r\n</tr>\r\n"
                         "</table>\r\n<div>nach</div>\r\n"))
        << S(out);
    out = Out(QStringLiteral("XHTML-onlybody"));
    // XHTML leaves the padding and spacing attributes out and has the style alone.
    EXPECT_TRUE(out.contains("<table width=\"100%\" style=\"padding:0px;margin:0px;\">")) << S(out);
}

TEST_F(HtmlWriter, CoveredCellsWidthsAndAlignment) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "", "c"});
    AddRow(table, {"d", "e", "f"});
    AddRow(table, {"g", "h", "i"});
    // A merge is marked on both sides: the cell that stays has the "First" flag and the covered
    // one the plain flag. Here "a" takes in the empty cell to its right, and "f" the cell below
    // it, which still holds "i".
    CellAt(table, 0, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 0, 1)->prop.insert(paprColMerge);
    CellAt(table, 1, 2)->prop.insert(paprRowMergeFirst);
    CellAt(table, 2, 2)->prop.insert(paprRowMerge);
    // The percent width is in hundredths, so 5000 is 50%, while 1440 twips are one inch. The two
    // kinds of width are on different cells, and the other cells have none and must be written
    // without one.
    CellAt(table, 1, 0)->ASet(WPAT_COLWIDTH_PC, 5000);
    CellAt(table, 1, 1)->ASet(WPAT_COLWIDTH, 1440);
    CellAt(table, 2, 0)->ASet(WPAT_VertAlignment, 2);
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_TRUE(out.contains("<tr valign=\"top\"><td colspan=\"2\">a</td>\r\n<td>c</td>\r\n</tr>"))
        << S(out);
    EXPECT_TRUE(
        out.contains("<td style=\"width:50%;\">d</td>\r\n<td style=\"width:1.00in;\">e</td>\r\n"
                     "<td rowspan=\"2\" >f</td>"))
        << S(out);
    // The covered cell writes neither "<td" nor "</td>" nor its text.
    EXPECT_TRUE(out.contains("<td valign=\"bottom\" style=\"vertical-align:bottom;\">g</td>\r\n"
                             "<td>h</td>\r\n</tr>"))
        << S(out);
    EXPECT_FALSE(out.contains(">i<")) << S(out);
    // Equal counts show that a covered cell drops its end tag together with its start tag. Of nine
    // cells two are covered, which leaves seven.
    EXPECT_EQ(out.count("<td"), out.count("</td>"));
    EXPECT_EQ(out.count("<td"), 7);
    EXPECT_EQ(XmlErr("<r>" + Out(QStringLiteral("XHTML-onlybody")) + "</r>"), "");
    // Without styles the width becomes an attribute. A percentage stays as it is, and a length is
    // given in pixels, 15 twips each: 1440 / 15 = 96.
    out = Out(QStringLiteral("HTML-onlybody,-dontwritestyleparam"));
    EXPECT_TRUE(out.contains("<td width=\"50%\">d</td>\r\n<td width=\"96\" >e</td>")) << S(out);
    // A covered cell that holds text is written.
    CellAt(table, 0, 1)->SetText(QStringLiteral("x"));
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody")).contains("<td>x</td>"));
}

// HTML gives a cell's width without its padding and a spanning cell's over
// all its columns.
TEST_F(HtmlWriter, CellWidthsLeaveOutThePaddingAndSpanTheirColumns) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "b", "c"});
    AddRow(table, {"d", "", "f"});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            CellAt(table, r, c)->ASet(WPAT_COLWIDTH, 1440);
    // The left and right padding add up to 144 twips, so 1440 - 144 = 1296 remain, which is
    // 0.90in. The next cell has the same 144 on its left side alone and comes to the same width.
    CellAt(table, 0, 1)->ASet(WPAT_PaddingLeft, 72);
    CellAt(table, 0, 1)->ASet(WPAT_PaddingRight, 72);
    CellAt(table, 0, 2)->ASet(WPAT_PaddingLeft, 144);
    // The spanning cell has to give the width of both columns, 1440 + 1440 = 2880 twips. That is
    // 2.00in in the style, or 192 pixels as an attribute.
    CellAt(table, 1, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 1, 1)->prop.insert(paprColMerge);
    const struct {
        const char* format;
        const char* cells;
    } cases[] = {
        {"HTML-onlybody",
         "<td style=\"width:1.00in;\">a</td>\r\n"
         "<td style=\"padding-left:0.05in;padding-right:0.05in;width:0.90in;\">b</td>\r\n"
         "<td style=\"padding-left:0.10in;width:0.90in;\">c</td>"},
        {"HTML-onlybody", "<td colspan=\"2\" style=\"width:2.00in;\">d</td>"},
        // Without styles the padding is not written and stays in the width.
        {"HTML-onlybody,-dontwritestyleparam",
         "<td width=\"96\" >a</td>\r\n<td width=\"96\" >b</td>\r\n<td width=\"96\" >c</td>"},
        {"HTML-onlybody,-dontwritestyleparam", "<td width=\"192\"  colspan=\"2\">d</td>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        const QByteArray out = Out(QLatin1String(c.format));
        EXPECT_TRUE(out.contains(c.cells)) << S(out);
    }
}

TEST_F(HtmlWriter, UniformBordersBecomeTheTableAttribute) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "b"});
    AddRow(table, {"c", "d"});
    const int32_t red = props()->AddColor(TColor(0x0000FF));
    // The last row gets flags of its own because in an even grid it differs from the rows above
    // it. With 7 above and 15 in the last row, each cell but those at the bottom leaves one line
    // to its neighbour.
    auto setAll = [&](int32_t flags, int32_t lastFlags) {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                CellAt(table, r, c)->ASet(WPAT_BorderFlags, r == 1 ? lastFlags : flags);
                CellAt(table, r, c)->ASet(WPAT_BorderColor, red);
            }
    };
    setAll(7, 15);
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    // The single attribute on the table replaces the borders of the cells, so no cell may have a
    // border rule left. HTML writes its value without quotes, XHTML with them, as XML demands.
    EXPECT_TRUE(out.contains("cellspacing=\"0\" border=1 width=\"100%\" style=")) << S(out);
    EXPECT_FALSE(out.contains("border-")) << S(out);
    out = Out(QStringLiteral("XHTML"));
    EXPECT_TRUE(out.contains("<table border=\"1\" width=\"100%\" style=")) << S(out);
    EXPECT_EQ(XmlErr(out), "") << S(out);
    // With all four sides set in both rows the pattern of an even grid is gone. The four cells
    // then write their own borders and the table has no attribute.
    setAll(15, 15);
    out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_FALSE(out.contains(" border=")) << S(out);
    EXPECT_EQ(out.count("<td style=\"border-style:solid;border-width:1px;border-color:red;\">"), 4)
        << S(out);
    // A different colour in the last row breaks the uniformity.
    setAll(7, 15);
    // The flags are those of the even grid again, and just one cell has another colour. That is
    // enough to give up the table attribute, as it could not say which cell differs.
    CellAt(table, 1, 1)->ASet(WPAT_BorderColor, props()->AddColor(TColor(0xFF0000)));
    EXPECT_FALSE(Out(QStringLiteral("HTML-onlybody")).contains(" border=1"));
}

TEST_F(HtmlWriter, BordersKeepTheirColour) {
    // A border without a colour of its own is painted black: so it is
    // written, and read back it stays a visible black border.
    struct Case {
        const char* what;
        std::function<void(TParagraph*)> set;
        const char* css;
        TColor back;
    };
    const Case cases[] = {
        {"no colour", [](TParagraph*) {}, "border-color:black;", TColor(0)},
        {"black",
         [this](TParagraph* p) { p->ASet(WPAT_BorderColor, props()->AddColor(TColor(0))); },
         "border-color:black;", TColor(0)},
        {"red",
         [this](TParagraph* p) { p->ASet(WPAT_BorderColor, props()->AddColor(TColor(0x0000FF))); },
         "border-color:red;", TColor(0x0000FF)},
        {"blue left only",
         [this](TParagraph* p) {
             p->ASet(WPAT_BorderFlags, 1);
             p->ASet(WPAT_BorderColorL, props()->AddColor(TColor(0xFF0000)));
         },
         "border-left-color:blue;", TColor(0xFF0000)},
    };
    for (const Case& c : cases) {
        First()->SetText(QStringLiteral("x"));
        // The paragraph is used again for each case, so old colours are removed and all four sides
        // switched on before set() runs. After it, the reset would undo the single side of the
        // last case.
        First()->ADelAllIn({WPAT_BorderColor, WPAT_BorderColorL});
        First()->ASet(WPAT_BorderFlags, 15);
        c.set(First());
        const QByteArray html = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_TRUE(html.contains(c.css)) << c.what << ": " << S(html);
        EXPECT_FALSE(html.contains("transparent")) << c.what << ": " << S(html);
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, html, QStringLiteral("HTML"));
        ASSERT_NE(block, nullptr);
        TParagraph* p = block->_FFirstPar();
        ASSERT_NE(p, nullptr);
        // The sides are compared with the paragraph that was written, which also covers the case
        // with one border. The colour is read on the left because that side has a border in all
        // cases.
        EXPECT_EQ(p->AGetDef(WPAT_BorderFlags, 0), First()->AGetDef(WPAT_BorderFlags, 0)) << c.what;
        EXPECT_EQ(p->AGetBorderColor(brdLeft), c.back) << c.what;
    }
}

TEST_F(HtmlWriter, NestedTablesNestTheirState) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* outer = TParagraph::CreateTable(First());
    AddRow(outer, {"a", "b", "c"});
    AddRow(outer, {"d", "e"});
    TParagraph* host = CellAt(outer, 1, 0);
    // The text of the cell is emptied, since this cell is to consist of its children: a paragraph
    // and, beside it, the inner table.
    host->SetText(QString());
    // A cell holding a paragraph and a table of one row with one cell.
    TParagraph* par = host->AppendChild();
    par->SetText(QStringLiteral("innen"));
    TParagraph* t = TParagraph::CreateTable(par);
    AddRow(t, {"x"});
    const QByteArray out = Out(QStringLiteral("XHTML-onlybody"));
    // After the inner table ends, the outer row's last cell still spans to
    // the outer table's widest row.
    EXPECT_TRUE(out.contains(
        "<tr valign=\"top\"><td>x</td>\r\n</tr>\r\n</table>\r\n</td>\r\n<td colspan=\"2\">e</td>"))
        << S(out);
    EXPECT_EQ(out.count("<table"), 2);
    EXPECT_EQ(out.count("</table>"), 2);
    EXPECT_EQ(XmlErr("<r>" + out + "</r>"), "") << S(out);
}

// ---- lists -----------------------------------------------------------------------------------

TEST_F(HtmlWriter, ListsOpenCloseAndNest) {
    // The two styles take turns at different levels. Going from level 1 to 2 opens a list inside
    // the first one; coming back closes the inner list and goes on with the outer one, without a
    // new "ol".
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
    // The level jumps from 1 to 3, yet a single list is opened for it. The number of open lists
    // follows the changes between items and not the level itself, so two "</ol>" are enough at the
    // end.
    p->ASet(WPAT_NumberLevel, 3);
    p = Add(p, QStringLiteral("ohne"));
    // "drei", a deeper level of the same numbering, is a list inside the
    // list of "zwei"; both end before "ohne".
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<ol type=\"I\"><li>eins</li>\r\n"
                         "<ol type=\"a\"><li>innen</li>\r\n"
                         "</ol><li>zwei</li>\r\n<ol type=\"I\"><li>drei</li>\r\n"
                         "</ol></ol><div>ohne</div>\r\n"));
    // Without the type the start tag is followed by a line end, for lists at both depths; the
    // nesting is the same as above.
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-dontwritelisttype")),
              QByteArray("<ol>\r\n<li>eins</li>\r\n<ol>\r\n<li>innen</li>\r\n"
                         "</ol><li>zwei</li>\r\n<ol>\r\n<li>drei</li>\r\n</ol></ol>"
                         "<div>ohne</div>\r\n"));
}

TEST_F(HtmlWriter, ListKindsByNumberingMode) {
    struct Case {
        TWPNumberStyle kind;
        const char* open;
        const char* close;
    };
    // The numbers kept as capital letters and capital Roman numerals have "lg" in their names and
    // give the types "A" and "I". The two kinds of bullet need a "ul" and name their mark in the
    // style instead of in a type.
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
        // With the old styles gone, NumStyle() gives the only one there is, and the paragraph's
        // number style is set to it again.
        props()->NumberStyles()->Clear();
        First()->SetText(QStringLiteral("x"));
        First()->ASet(WPAT_NumberStyle, NumStyle(c.kind));
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_TRUE(out.startsWith(c.open)) << int(c.kind) << "\n" << S(out);
        EXPECT_TRUE(out.endsWith(c.close)) << int(c.kind) << "\n" << S(out);
    }
}

// A heading on an outline level that shows no number (LibreOffice's
// "Teil A" above its numbered tasks) is no list item: written as one, every
// browser, and this program reading the page again, numbered it "1.".
TEST_F(HtmlWriter, ALevelWithoutANumberIsNoListItem) {
    const int32_t none = props()->NumberStyles()->AddNumberStyle(wp_1, QString(), QString(),
                                                                 QString(), 360, 0, false, 0, 0);
    // The paragraphs do have a number style, but this mode makes it show nothing. The writer
    // therefore cannot go by the presence of a style alone.
    props()->NumberStyles()->GetStyle(none)->TextStyle()->ASet(WPAT_NumberMode, 256);
    const int32_t tasks = NumStyle(wp_1);
    TParagraph* p = First();
    p->SetText(QStringLiteral("Teil A"));
    p->ASet(WPAT_NumberStyle, none);
    p = Add(p, QStringLiteral("Aufgabe"));
    p->ASet(WPAT_NumberStyle, tasks);
    p = Add(p, QStringLiteral("Teil B"));
    p->ASet(WPAT_NumberStyle, none);
    // Checks the premise of the test, that no label is shown, before looking at the page. In the
    // output the list of "Aufgabe" is closed before "Teil B", which follows as an ordinary
    // paragraph.
    EXPECT_EQ(First()->GetNumberText(), QString());
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")), QByteArray("<div>Teil A</div>\r\n"
                                                               "<ol type=\"1\"><li>Aufgabe</li>\r\n"
                                                               "</ol><div>Teil B</div>\r\n"));
}

TEST_F(HtmlWriter, WriteNumbersAsText) {
    // The label ends with ")" here, so the check can tell it from a list's own numbering. With the
    // switch the label becomes text, followed by a tab, "&#9;", and then the paragraph's words.
    const int32_t id = props()->NumberStyles()->AddNumberStyle(wp_1, QString(), QStringLiteral(")"),
                                                               QString(), 360, 0, false, 0, 0);
    First()->SetText(QStringLiteral("erster"));
    First()->ASet(WPAT_NumberStyle, id);
    QByteArray out = Out(QStringLiteral("HTML-onlybody,-writenumbers"));
    EXPECT_FALSE(out.contains("<ol")) << S(out);
    EXPECT_TRUE(out.contains(")&#9;erster</div>")) << S(out);
    // A numbered cell: the number text is escaped there too.
    const int32_t angle = props()->NumberStyles()->AddNumberStyle(
        wp_1, QStringLiteral("<"), QStringLiteral(">"), QString(), 360, 0, false, 0, 0);
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"zelle"});
    // This label has "<" before its number and ">" after it, which a page would take for a tag if
    // they were written plainly.
    CellAt(table, 0, 0)->ASet(WPAT_NumberStyle, angle);
    out = Out(QStringLiteral("HTML-onlybody,-writenumbers"));
    EXPECT_TRUE(out.contains("<td>&lt;")) << S(out);
    EXPECT_TRUE(out.contains("&gt;&#9;zelle</td>")) << S(out);
    // Without the switch the cell is a list item of its own list.
    out = Out(QStringLiteral("XHTML-onlybody"));
    // The list must open and close inside the cell. A list left open would reach over "</td>",
    // which the XML check below would report.
    EXPECT_TRUE(out.contains("<td><ol type=\"1\"><li>zelle</li></ol></td>")) << S(out);
    EXPECT_EQ(XmlErr("<r>" + out + "</r>"), "");
}

// ---- characters ------------------------------------------------------------------------------

TEST_F(HtmlWriter, CharactersAndBlanks) {
    // The texts are 16-bit strings because one of them holds half of a surrogate pair, which
    // cannot be written in UTF-8.
    struct Case {
        const char16_t* text;
        const char* format;
        const char* want;
    };
    // Of several blanks the first stays an ordinary one and the others become non-breaking, since
    // browsers draw a row of blanks as one. A tab at the start turns into eight of them, a later
    // one into "&#9;". A line feed is a "br" and a carriage return is dropped. Half a surrogate
    // pair becomes the replacement character 65533.
    const Case cases[] = {
        {u"a  b", "HTML-onlybody", "<div>a &nbsp;b</div>\r\n"},
        {u"a   b", "XHTML-onlybody", "<div>a &#160;&#160;b</div>\r\n"},
        {u"a  b", "HTML-onlybody,-noautonbsp", "<div>a  b</div>\r\n"},
        {u"\tA\tB", "HTML-onlybody",
         "<div>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;A&#9;B</div>\r\n"},
        {u"a\nb\rc", "HTML-onlybody", "<div>a<br/>bc</div>\r\n"},
        {u"<>&\"'", "HTML-onlybody", "<div>&lt;&gt;&amp;&#34;&#39;</div>\r\n"},
        // A ";" right after a reference would be taken as part of it.
        {u"R&;D \u00e4; x;", "HTML-onlybody", "<div>R&amp;&#59;D &#228;&#59; x;</div>\r\n"},
        {u"\u00e4; &;", "XHTML-onlybody", "<div>\xC3\xA4; &amp;&#59;</div>\r\n"},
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
    // Three styles begin at the same character. Their tags have a fixed order, underline,
    // strike-out, superscript, and close in the reverse one.
    const uint32_t all = Attr([](auto& a) {
        a.IncludeStyles({afsUnderline, afsStrikeOut, afsSuper});
    });
    // Bold typed after Ctrl+B: the style word says "on" and there is no
    // mask word, which then is the "on" word.
    const uint32_t typedBold = Attr([](auto& a) { a.SetIntValue(WPAT_CharStyleON, WPSTY_BOLD); });
    struct Case {
        std::vector<std::pair<const char*, uint32_t>> runs;
        const char* format;
        const char* want;
    };
    // For the first two cases the same text is written in two ways. HTML keeps the bold tag open
    // and adds the italic one inside it; XHTML ends it and opens both again. In the case with red,
    // the bold tag stays open and the colour is a "span" within it.
    const Case cases[] = {
        {{{"f", bold}, {"k", boldItalic}}, "HTML-onlybody", "<div><b>f<i>k</i></b></div>\r\n"},
        {{{"f", bold}, {"k", boldItalic}},
         "XHTML-onlybody",
         "<div><b>f</b><i><b>k</b></i></div>\r\n"},
        {{{"f", bold}, {"r", boldRed}, {"n", 0}},
         "XHTML-onlybody",
         "<div><b>f<span style=\"color:red;\">r</span></b>n</div>\r\n"},
        {{{"x", all}, {"y", 0}}, "HTML-onlybody", "<div><u><s><sup>x</sup></s></u>y</div>\r\n"},
        {{{"a", 0}, {"f", bold}}, "HTML-onlybody", "<div>a<b>f</b></div>\r\n"},
        {{{"a", 0}, {"t", typedBold}, {"n", 0}}, "HTML-onlybody", "<div>a<b>t</b>n</div>\r\n"},
    };
    for (const Case& c : cases) {
        First()->SetText(QString());
        // Each run is added at the present end of the text, and the attribute 0 gives a plain run.
        // The plain run at the end shows that tags are closed where the formatting ends and not
        // just at the end of the paragraph.
        for (const auto& [t, attr] : c.runs)
            First()->InsertQuickly(First()->CharCount, QString::fromUtf8(t), attr);
        const QByteArray out = Out(QLatin1String(c.format));
        EXPECT_EQ(out, QByteArray(c.want)) << c.format;
        // The wrapper is needed because the output ends with a line end and has no root element
        // that is sure to be single.
        if (QByteArray(c.format).startsWith("XHTML")) {
            EXPECT_EQ(XmlErr("<r>" + out + "</r>"), "");
        }
    }
}

// Empty when every end tag of the inline elements ends the innermost open
// one and nothing stays open; else where it went wrong.
std::string NestingError(const QByteArray& html) {
    // Block elements are passed over, as the question here is how inline tags overlap. The paired
    // objects, links, fields and spans, are among them since formatting can start or end inside
    // one.
    static const QSet<QByteArray> kInline = {"b",   "i",    "u",    "s", "sup",
                                             "sub", "span", "font", "a", "mergefield"};
    // Works as a stack: a start tag is pushed and an end tag must match the one on top. For
    // "<b><i></b>" the "</b>" meets "i" on top and is reported with its position.
    std::vector<QByteArray> open;
    for (qsizetype at = html.indexOf('<'); at >= 0; at = html.indexOf('<', at + 1)) {
        // The first ">" counts as the end of the tag, so the pages given here must have no bare
        // ">" inside an attribute.
        const qsizetype end = html.indexOf('>', at);
        if (end < 0) return "unended tag";
        const bool closing = html[at + 1] == '/';
        // Skips "<" or "</" and takes what is left up to ">". From "</b>" that is "b", and from
        // "<a href=...>" the name is cut off at the first blank further down.
        QByteArray name = html.mid(at + (closing ? 2 : 1), end - at - (closing ? 2 : 1));
        // An element such as "<br/>" opens nothing, so it must not reach the stack.
        if (name.endsWith('/')) continue;
        name = name.split(' ').first().toLower();
        if (!kInline.contains(name)) continue;
        if (!closing) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name.toStdString() + "> at " + std::to_string(at) + " closes " +
                   (open.empty() ? std::string("nothing") : "<" + open.back().toStdString() + ">");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? std::string() : "<" + open.back().toStdString() + "> left open";
}

TEST_F(HtmlWriter, StyleTagsNestWithEachOtherAndWithPairedObjects) {
    // Runs of every mix of bold, italic, underline and superscript in a
    // row of three: the tags nest and each character reads back with its
    // own style.
    const uint32_t mixes[] = {0,
                              WPSTY_BOLD,
                              WPSTY_ITALIC,
                              WPSTY_BOLD | WPSTY_ITALIC,
                              WPSTY_UNDERLINE,
                              WPSTY_UNDERLINE | WPSTY_BOLD,
                              WPSTY_SUPERSCRIPT | WPSTY_ITALIC,
                              WPSTY_SUPERSCRIPT};
    // The mask says which styles are set at all and the other word which of them are on, so both
    // get the same bits. For 0 neither is written, which leaves a run without any statement.
    auto attrOf = [&](uint32_t bits) {
        return Attr([bits](auto& a) {
            if (bits) a.SetIntValue(WPAT_CharStyleMask, int32_t(bits));
            if (bits) a.SetIntValue(WPAT_CharStyleON, int32_t(bits));
        });
    };
    auto bitsOf = [](TWPRTFProps* props, uint32_t index) {
        TWPStoredCharAttrInterface a(props);
        // The stored number carries flags above its lower 24 bits. They are cut off, as the
        // attribute lookup wants the bare number.
        a.SetCharAttr(index & 0x00FFFFFFu);
        int32_t mask = 0, on = 0;
        a.GetIntValue(WPAT_CharStyleMask, mask);
        a.GetIntValue(WPAT_CharStyleON, on);
        // A style counts if it is set and on at the same time. The result is limited to the four
        // styles the mixes use, so anything else the reader adds does not disturb the comparison.
        return uint32_t(mask & on) &
               (WPSTY_BOLD | WPSTY_ITALIC | WPSTY_UNDERLINE | WPSTY_SUPERSCRIPT);
    };
    for (uint32_t a : mixes)
        for (uint32_t b : mixes)
            for (uint32_t c : mixes) {
                TParagraph* p = First();
                p->SetText(QString());
                p->InsertQuickly(0, QStringLiteral("a"), attrOf(a));
                p->InsertQuickly(1, QStringLiteral("b"), attrOf(b));
                p->InsertQuickly(2, QStringLiteral("c"), attrOf(c));
                const QByteArray html = Out(QStringLiteral("HTML-onlybody"));
                const std::string where = S(html);
                // An ASSERT stops at the first bad page; with 512 mixes one fault would otherwise
                // print hundreds of them.
                ASSERT_EQ(NestingError(html), "") << where;
                Document back;
                TWPRTFDataBlock* block = testing::ReadAs(back.doc, html, QStringLiteral("HTML"));
                ASSERT_NE(block, nullptr);
                TParagraph* q = block->_FFirstPar();
                ASSERT_NE(q, nullptr);
                // (The line end after the last paragraph may come back as a blank.)
                ASSERT_EQ(q->Text().trimmed(), QStringLiteral("abc")) << where;
                const uint32_t want[] = {a, b, c};
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(bitsOf(back.props(), q->CharAttr[size_t(i)]), want[i])
                        << where << " character " << i;
            }

    // Formatting that starts or ends inside a link, bookmark, field or span.
    const uint32_t bold = attrOf(WPSTY_BOLD);
    const uint32_t boldRed = Attr([](auto& a) {
        a.IncludeStyle(afsBold);
        a.SetColor(TColor(0x0000FF));
    });
    const uint32_t italic = attrOf(WPSTY_ITALIC);
    // The formatting of the text before, inside and after a pair. The cases let bold begin at the
    // pair, end there, change to something else inside it, or go on behind it.
    struct Case {
        TWPTextObjType type;
        uint32_t before, inside, after;
    };
    const Case cases[] = {
        {wpobjHyperlink, 0, bold, bold},      {wpobjHyperlink, bold, 0, 0},
        {wpobjHyperlink, bold, italic, bold}, {wpobjBookmark, boldRed, bold, italic},
        {wpobjMergeField, bold, bold, 0},     {wpobjMergeField, 0, boldRed, boldRed},
        {wpobjSPANStyle, italic, bold, bold},
    };
    for (const Case& c : cases) {
        TParagraph* p = First();
        p->SetText(QString());
        p->InsertQuickly(0, QStringLiteral("a"), c.before);
        // Both objects carry the formatting of the text inside. The change thus falls exactly on
        // the element's tags, where an inline tag is most easily closed on the wrong side.
        TWPTextObj* open =
            p->Append(c.type, false, QStringLiteral("n"), QStringLiteral("u"), c.inside);
        open->NewTag();
        p->InsertQuickly(p->CharCount, QStringLiteral("b"), c.inside);
        p->Append(c.type, true, QStringLiteral("n"), QStringLiteral("u"), c.inside)
            ->SetTag(open->Tag());
        p->InsertQuickly(p->CharCount, QStringLiteral("c"), c.after);
        for (const char* format : {"HTML-onlybody", "XHTML-onlybody"}) {
            const QByteArray html = Out(QLatin1String(format));
            EXPECT_EQ(NestingError(html), "") << format << " " << S(html);
        }
    }
}

TEST_F(HtmlWriter, SpanCssAndFontForm) {
    // Colours are held as blue, green, red, so 0x0000FF comes out as red and 0x00FFFF as yellow.
    // All four properties end up in a single "span" in a fixed order, with the font's name in
    // quotes because of its blanks.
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
    // This switch drops the whole "span", the two colours as well as font and size.
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-dontwritefontparams")),
              QByteArray("<div>t</div>\r\n"));
    struct Case {
        float size;
        const char* want;
    };
    // A "font" element has a few numbered steps instead of points: 8 pt is step 1, 12 pt step 3
    // and 20 pt step 5. Sizes without a step, like 8.5 or 300, leave the attribute out, so that no
    // false size is stated.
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

// A word of a bold, italic heading made plain: the heading's class would
// make it bold and italic again where the page is read, so the run says
// "normal". Before, the saved page showed the word bold and italic again.
TEST_F(HtmlWriter, ARunTakesBackWhatItsParagraphStyleGivesIt) {
    TWPRTFStyleElement* style = props()->ParStyles()->Add(QStringLiteral("Titel"));
    style->TextStyle()->ASet(WPAT_CharStyleMask, WPSTY_BOLD | WPSTY_ITALIC);
    // Both words are needed: the mask declares bold and italic as set, and this one switches them
    // on.
    style->TextStyle()->ASet(WPAT_CharStyleON, WPSTY_BOLD | WPSTY_ITALIC);
    struct Case {
        TOneWrtStyle off;
        const char* css;
        int32_t bit;
    };
    const Case cases[] = {{afsBold, "font-weight:normal;", WPSTY_BOLD},
                          {afsItalic, "font-style:normal;", WPSTY_ITALIC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        TParagraph* p = First();
        p->ASetBaseStyle(style->id());
        p->SetText(QString());
        // The word says "not bold", which is more than saying nothing: its style is in the mask
        // but not on. The rest of the heading has the attribute 0, says nothing, and so follows
        // its style.
        p->InsertQuickly(0, QStringLiteral("Wort"), Attr([&](auto& a) { a.ExcludeStyle(c.off); }));
        p->InsertQuickly(4, QStringLiteral(" Titel"), 0);
        const QByteArray html = Out();
        const qsizetype word = html.indexOf("Wort");
        ASSERT_GT(word, 0);
        // Looks from the start of the last "span" before the word, so the rule has to come with
        // the element that opens there. The count of one below makes sure that " Titel" does not
        // get it as well.
        EXPECT_TRUE(html.mid(html.lastIndexOf("<span", word), word).contains(c.css)) << S(html);
        EXPECT_EQ(html.count(c.css), 1) << S(html);
        // Read back: the word without it, the rest of the heading with it.
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, html, QStringLiteral("HTML"));
        ASSERT_TRUE(block);
        // Found by its text, because the page read back may hold other paragraphs besides the
        // heading.
        TParagraph* again = nullptr;
        for (TParagraph* q : testing::ParagraphsDepthFirst(block))
            if (q->Text().contains(QStringLiteral("Wort"))) again = q;
        ASSERT_TRUE(again) << S(html);
        // Works out the style a character is drawn with: first what the paragraph and its style
        // give, then the character's own attributes merged over it. If the merge reports false,
        // the paragraph's values stand alone. Just the bit of this case is kept.
        const auto on = [&](int32_t pos) {
            TWPCharAttr base, drawn;
            WPParagraphCharProps(again, base);
            if (!back.props()->Attributes()->MergeCharAttr(base, again->GetCharAttr(pos), drawn))
                drawn = base;
            return drawn.Value(WPAT_CharStyleON) & drawn.Value(WPAT_CharStyleMask) & c.bit;
        };
        // Position 0 is the "W" of the plain word and 6 the "i" of "Titel", behind the four
        // letters, the blank and the "T".
        EXPECT_EQ(on(0), 0) << S(html);
        EXPECT_EQ(on(6), c.bit) << S(html);
    }
}

TEST_F(HtmlWriter, FormattingGoesOnAcrossLinks) {
    const uint32_t red = Attr([](auto& a) { a.SetColor(TColor(0x0000FF)); });
    First()->InsertQuickly(0, QStringLiteral("a"), red);
    // The link objects are red like the text, so the formatting does not change at any point.
    // Still the "span" has to be closed in front of "<a" and opened again inside it and behind it,
    // or the tags would overlap.
    TWPTextObj* open = First()->Append(wpobjHyperlink, false, QString(), QStringLiteral("u"), red);
    open->NewTag();
    First()->InsertQuickly(First()->CharCount, QStringLiteral("b"), red);
    First()->Append(wpobjHyperlink, true, QString(), QStringLiteral("u"), red)->SetTag(open->Tag());
    First()->InsertQuickly(First()->CharCount, QStringLiteral("c"), red);
    EXPECT_EQ(
        Out(QStringLiteral("HTML-onlybody")),
        QByteArray(
            "<div><span style=\"color:red;\">a</span><a href=\"u\"><span style=\"color:red;\">b"
            "</span></a><span style=\"color:red;\">c</span></div>\r\n"));
}

TEST_F(HtmlWriter, RunsTakeParagraphAndDocumentDefaults) {
    d.doc.ANSITextAttr()->SetFontName(QStringLiteral("Verdana"));
    d.doc.ANSITextAttr()->SetFontSize(10.0f);
    First()->SetText(QStringLiteral("t"));
    // The paragraph's own size, 1400 for 14 pt, wins over the document's 10 pt, while the font's
    // name comes from the document. The run names both, since one "span" must describe it
    // completely.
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
    // The length is given so that exactly nine bytes are taken. Base64 turns them into the twelve
    // characters "iVBORy1kYXRh" without any padding.
    png->Bytes = QByteArray("\x89PNG-data", 9);
    // The text object gets the bare pointer first. Then release() gives up the ownership and the
    // document's props take the picture over, so nothing here may delete it.
    obj->SetObjRef(png.get());
    props()->AddReferencedObject(png.release());
    obj->SetWidth(1440);
    obj->SetHeight(720);
    const QDir before = QDir::current();
    // Remembers the files of the current directory, to compare them after writing.
    const QStringList filesBefore = before.entryList(QDir::Files);
    QByteArray out = Out(QStringLiteral("HTML-onlybody"));
    EXPECT_EQ(out, QByteArray("<div><img border=\"0\" style=\"width:1.00in;height:0.50in;\" "
                              "src=\"data:image/png;base64,\r\niVBORy1kYXRh\"/></div>\r\n"))
        << S(out);
    // Writing to a stream saves no picture files anywhere.
    EXPECT_EQ(before.entryList(QDir::Files), filesBefore);
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody,-dontembedimages")), QByteArray("<div></div>\r\n"));
    // Width and height become attributes in pixels of 15 twips: 1440 / 15 = 96 and 720 / 15 = 48.
    out = Out(QStringLiteral("HTML-onlybody,-usestdwidthheight"));
    EXPECT_TRUE(
        out.contains("<img border=\"0\" width=\"96\" height=\"48\" src=\"data:image/png;base64,"))
        << S(out);
    // The file form.
    obj->SetSource(QStringLiteral("bilder/a&b.png"));
    obj->SetMode(obj->Mode() | TWPTextObjModes{wpobjRelativeToParagraph, wpobjPositionAtRight});
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div><img src=\"bilder/a&amp;b.png\" border=\"0\" align=\"right\" "
                         "style=\"width:1.00in;height:0.50in;\"/></div>\r\n"));
    EXPECT_TRUE(Out(QStringLiteral("HTML-onlybody,-prependcid"))
                    .contains("<img src=\"cid:bilder/a&amp;b.png\""));
    // With this switch the embedded form is used in spite of the source. It can be told by its
    // attributes, where the alignment comes before the border and not after it.
    EXPECT_TRUE(
        Out(QStringLiteral("HTML-onlybody,-alwaysembed")).contains("align=\"right\" border=\"0\""));
}

// A framed picture keeps its frame in the page: "border" is the frame's
// line in pixels (a fine line one pixel), and the page read again has the
// frame back; a picture without a frame, or with only a shadow or a cross,
// is written without one.
TEST_F(HtmlWriter, APicturesFrameIsItsBorder) {
    struct Case {
        TWPTextObjFrames frame;
        const char* border;
        TWPTextObjFrames readBack;
    };
    // The border is in pixels. At 96 to the inch 1 pt is 1.33 pixels, 2 pt 2.67 and both lines
    // together 4, which agrees with the 1, 3 and 4 wanted here. Reading cannot tell a fine line
    // from 1 pt, or the double frame from 2 pt, so these come back as the simpler frame.
    const Case cases[] = {
        {{}, "0", {}},
        {{wpframeFine}, "1", {wpframe1pt}},
        {{wpframe1pt}, "1", {wpframe1pt}},
        {{wpframe2pt}, "3", {wpframe2pt}},
        {{wpframe1pt, wpframe2pt}, "4", {wpframe2pt}},
        {{wpframeShadow}, "0", {}},
        {{wpframeCrossedOut}, "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        // The paragraph is emptied, so the picture is its first character, and in the page read
        // back it is looked up at position 0.
        First()->ClearText(true);
        TWPTextObj* obj = First()->Append(wpobjImage, QStringLiteral("Bild"), 0);
        obj->SetSource(QStringLiteral("a.png"));
        obj->SetWidth(1440);
        obj->SetHeight(720);
        obj->SetFrame(c.frame);
        const QByteArray html = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_TRUE(html.contains(QByteArray("<img src=\"a.png\" border=\"") + c.border + "\""))
            << S(html);
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, html, QStringLiteral("HTML"));
        ASSERT_NE(block, nullptr);
        TParagraph* par = block->FirstPar();
        TWPTextObj* read = par ? par->GetObjectRef(0) : nullptr;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Frame(), c.readBack);
    }
}

TEST_F(HtmlWriter, ImageAlignmentFromThePosition) {
    d.doc.Header()->SetPageWidth(12240);
    d.doc.Header()->SetLeftMargin(1440);
    d.doc.Header()->SetRightMargin(1440);
    // The offset is compared with half the free width, so 3961 lies just in the right half and
    // 3960 still in the left. A picture that is anchored to neither paragraph nor page stands in
    // the text and has no alignment, even at 9000. A position given by the mode goes before the
    // offset.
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
        EXPECT_TRUE(out.contains(QByteArray("border=\"0\"") + c.want + " style=")) << c.relX << "\n"
                                                                                   << S(out);
    }
}

// Each case builds one element in an empty paragraph and names its whole markup. Attributes whose
// value is empty or 0 are left out, as the field without a command and the object without a source
// show.
TEST_F(HtmlWriter, FieldsLinksBookmarksAndSpans) {
    struct Case {
        std::function<void(TParagraph*)> build;
        const char* want;
    };
    const Case cases[] = {
        {[&](TParagraph* p) {
             Pair(p, wpobjMergeField, QStringLiteral("Name"), QStringLiteral("X \"1\""),
                  QStringLiteral("v"));
         },
         "<mergefield name=\"Name\" command=\"X &#34;1&#34;\">v</mergefield>"},
        {[&](TParagraph* p) {
             Pair(p, wpobjMergeField, QStringLiteral("Nur"), QString(), QStringLiteral("v"));
         },
         "<mergefield name=\"Nur\">v</mergefield>"},
        {[&](TParagraph* p) {
             // The extra property and the class are set on the opening object after the pair is
             // built. The address is escaped, so its "&" appears as "&amp;".
             TWPTextObj* a = Pair(p, wpobjHyperlink, QStringLiteral("Titel"),
                                  QStringLiteral("http://x/?a=1&b=2"), QStringLiteral("L"));
             a->SetExtraProp(QStringLiteral("target"), QStringLiteral("_blank"));
             a->SetStyleName(QStringLiteral("ext"));
         },
         "<a href=\"http://x/?a=1&amp;b=2\" title=\"Titel\" target=\"_blank\" class=\"ext\">L</a>"},
        {[&](TParagraph* p) {
             // The switch "\l" marks a place inside a document. The quotes around its name are
             // taken off and the name alone becomes the address.
             Pair(p, wpobjHyperlink, QString(), QStringLiteral("\\l \"Marke\""),
                  QStringLiteral("L"));
         },
         "<a href=\"Marke\">L</a>"},
        {[&](TParagraph* p) {
             // Inside the quotes a doubled quote stands for a single one, so the address is a"b,
             // written with "&#34;". The switch behind it is no part of the address.
             Pair(p, wpobjHyperlink, QString(), QStringLiteral("\"a\"\"b\" \\o"),
                  QStringLiteral("L"));
         },
         "<a href=\"a&#34;b\">L</a>"},
        {[&](TParagraph* p) {
             Pair(p, wpobjBookmark, QStringLiteral("Marke"), QStringLiteral("Hinweis"),
                  QStringLiteral("B"));
         },
         "<a name=\"Marke\" title=\"Hinweis\">B</a>"},
        {[&](TParagraph* p) {
             TWPTextObj* s = Pair(p, wpobjSPANStyle, QStringLiteral("t"),
                                  QStringLiteral("color:red;"), QStringLiteral("S"));
             // A name with "#" is written as the id of the element instead of as its class, just
             // as for paragraphs.
             s->SetStyleName(QStringLiteral("#sp"));
         },
         "<span id=\"sp\" title=\"t\" style=\"color:red;\">S</span>"},
        {[&](TParagraph* p) {
             TWPTextObj* s = Pair(p, wpobjSPANStyle, QString(), QString(), QStringLiteral("S"));
             // The object gets a style of its own here, and its attributes are turned into CSS:
             // 1440 twips give a margin of 1.00in. The source is empty, so the "style" attribute
             // comes from these attributes alone.
             s->MakeStyle(true);
             s->Style()->ASet(WPAT_IndentLeft, 1440);
         },
         "<span style=\"margin-left:1.00in;\">S</span>"},
        {[&](TParagraph* p) { p->Append(wpobjHorizontalLine, QString(), 0); }, "<hr/>"},
        {[&](TParagraph* p) { p->Append(wpobjFootnote, QString(), 0)->SetCParam(3); },
         "<footnote><sup>3</sup></footnote>"},
        {[&](TParagraph* p) {
             // The source of this object is markup and goes into the page as it stands, so its "<"
             // must not be escaped. It has to be well-formed for the XML check at the end to pass.
             p->Append(wpobjTextObject, QStringLiteral("HTMLCODE"), 0)
                 ->SetSource(QStringLiteral("<b>roh</b>"));
         },
         "<b>roh</b>"},
        {[&](TParagraph* p) {
             // The parameters become the text inside the element, while name, source and number
             // are attributes. Without parameters the element closes itself, as "NUMPAGES" shows.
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
        // The same object is written once more as XHTML, since a tag that HTML forgives, such as
        // one without an end, is an error there.
        EXPECT_EQ(XmlErr("<r>" + Out(QStringLiteral("XHTML-onlybody")) + "</r>"), "") << c.want;
    }
}

// A check box's element holds the mark browsers show, its state goes in
// an attribute; read again the box has its state. Other fields' elements,
// and pages written before (the state as the text), read as they did.
TEST_F(HtmlWriter, AFieldKeepsItsValueApartFromTheTextItShows) {
    // The hook is shared by the whole program. The destructor puts the old one back on every way
    // out of the test, also when an ASSERT returns early, so later tests do not see this one.
    struct Restore {
        TWPFieldResultHook old = FieldResultHook();
        ~Restore() { FieldResultHook() = old; }
    } restore;
    // Gives a mark to show for one field and an empty text for the others. An empty result means
    // that the field shows its parameters, which is what the second row expects.
    FieldResultHook() = [](const TWPTextObj* o) {
        return o->NameIs(QStringLiteral("ANKREUZFELD")) ? QStringLiteral("X") : QString();
    };
    // When the shown text differs from the value, the value needs an attribute of its own,
    // "params". Where both are the same it stays as the element's text and the attribute is left
    // out.
    const struct {
        const char* name;
        const char* params;
        QByteArray written;
    } rows[] = {
        {"ANKREUZFELD", "true",
         "<textobj name=\"ANKREUZFELD\" source=\"X# \" params=\"true\">X</textobj>"},
        {"MEINFELD", "Wert", "<textobj name=\"MEINFELD\" source=\"X# \">Wert</textobj>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        First()->ClearText(true);
        TWPTextObj* o = First()->Append(wpobjTextObject, QString::fromLatin1(r.name), 0);
        o->SetSource(QStringLiteral("X# "));
        o->SetParams(QString::fromLatin1(r.params));
        const QByteArray out = Out(QStringLiteral("HTML-onlybody"));
        EXPECT_EQ(out, QByteArray("<div>") + r.written + "</div>\r\n");
        Document again;
        TWPRTFDataBlock* read = testing::ReadAs(again.doc, out, QStringLiteral("HTML"));
        ASSERT_NE(read, nullptr);
        TWPTextObj* field = read->FirstPar()->GetObjectRef(0);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Name(), QString::fromLatin1(r.name));
        // The value must come from the attribute. If the reader took the element's text, the first
        // row would give "X" instead of "true".
        EXPECT_EQ(field->Params(), QString::fromLatin1(r.params));
        // The mark is no text of the document.
        EXPECT_FALSE(read->FirstPar()->Text().contains(QLatin1Char('X')));
    }
    // This page has no "params" attribute, so the text of the element has to be taken as the
    // state.
    Document old;
    TWPRTFDataBlock* read = testing::ReadAs(
        old.doc, "<div><textobj name=\"ANKREUZFELD\" source=\"X# \">true</textobj></div>",
        QStringLiteral("HTML"));
    ASSERT_NE(read, nullptr);
    TWPTextObj* field = read->FirstPar()->GetObjectRef(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Params(), QStringLiteral("true"));
}

TEST_F(HtmlWriter, SymbolsEmojiAndCharacterObjects) {
    struct Case {
        QString source;
        int32_t cparam;
        QStringList extra;
        const char* want;
    };
    // The low part of the number picks the skin tone, 127994 plus the number: 3 gives 127997 and 1
    // gives 127995. Adding 256 joins the female sign and 512 the male one, each behind the joiner
    // 200D. Further codes follow: 128187 after a joiner, the skin tone 127999 without one, and "0"
    // is skipped. The selector FE0F ends the sequence.
    const Case cases[] = {
        {QStringLiteral("SYMBOL 183 \\f \"Symbol\""),
         0,
         {},
         "<span style=\"font-family:'Symbol'\">&#183;</span>"},
        {QStringLiteral("SYMBOL 38"), 0, {}, "&amp;"},
        {QStringLiteral("SYMBOL 128104 \\f \"Segoe UI Emoji\""),
         3,
         {},
         "<span style=\"font-family:'Segoe UI Emoji'\">&#128104;&#127997;&#xFE0F;</span>"},
        {QStringLiteral("SYMBOL 128104 \\f \"Segoe UI Emoji\""),
         256 + 1,
         {QStringLiteral("128187")},
         "<span style=\"font-family:'Segoe UI Emoji'\">&#128104;&#127995;&#x200D;&#x2640;"
         "&#x200D;&#128187;&#xFE0F;</span>"},
        {QStringLiteral("SYMBOL 128104 \\f \"Segoe UI Emoji\""),
         512,
         {QStringLiteral("127999"), QStringLiteral("0")},
         "<span style=\"font-family:'Segoe UI "
         "Emoji'\">&#128104;&#x200D;&#x2642;&#127999;&#xFE0F;</span>"},
        {QStringLiteral("FOOTNR"), 0, {}, "<sup>4</sup>)"},
    };
    for (const Case& c : cases) {
        First()->ClearText(true);
        TWPTextObj* o = First()->Append(wpobjTextObject, QStringLiteral("SYMBOL"), 0);
        o->SetSource(c.source);
        o->SetCParam(c.cparam);
        // Set for all cases, but just the footnote number shows it, raised and followed by ")".
        o->SetParams(QStringLiteral("4"));
        if (!c.extra.isEmpty()) {
            // The list of further codes has to be created before Extra() can be filled.
            o->MakeExtra(true);
            for (const QString& e : c.extra)
                o->Extra()->Add(e);
        }
        EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")), QByteArray("<div>") + c.want + "</div>\r\n")
            << S(c.source.toUtf8());
    }
    // Characters given by their code: the two dashes as "-", others as a
    // hexadecimal reference that browsers and our reader understand.
    const std::pair<int32_t, const char*> codes[] = {{0x2013, "-"},
                                                     {0x2014, "-"},
                                                     {0x2022, "&#x2022;"},
                                                     {0xE9, "&#x00E9;"},
                                                     {0x1F600, "&#x1F600;"}};
    // The reference has at least four digits, so 0xE9 is written as 00E9, and a code beyond the
    // basic plane has five.
    for (const auto& [code, want] : codes) {
        First()->ClearText(true);
        First()->Append(wpobjTextObject, QStringLiteral("UNICODEC"), 0)->SetCParam(code);
        EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")), QByteArray("<div>") + want + "</div>\r\n");
    }
    // In a footnote's text the number symbol links to its footnote.
    First()->ClearText(true);
    First()->SetText(QStringLiteral("Text"));
    // The footnote's name, "N1", returns in the address of the link, "#FNN_N1". Its text is a
    // block of its own and is written after the body.
    TParagraph* note = d.doc.Get(wpIsFootnote, wpraOnAllPages, QStringLiteral("N1"))->FirstPar();
    TWPTextObj* nr = note->Append(wpobjTextObject, QStringLiteral("Symbol"), 0);
    // Object and source are spelled in another case than above and are recognized all the same. In
    // a footnote's own text the number keeps its "textobj" element and has a link inside instead
    // of the raised figure.
    nr->SetSource(QStringLiteral("footnr"));
    nr->SetParams(QStringLiteral("1"));
    note->InsertQuickly(note->CharCount, QStringLiteral(" Anmerkung"), 0);
    EXPECT_EQ(Out(QStringLiteral("HTML-onlybody")),
              QByteArray("<div>Text</div>\r\n<div><textobj name=\"Symbol\" source=\"footnr\">"
                         "<a href=\"#FNN_N1\">1</a></textobj> Anmerkung</div>\r\n"));
}

// ---- hostile content and well-formed XHTML ----------------------------------------------------

TEST_F(HtmlWriter, CraftedNamesCannotInjectMarkup) {
    // The text tries to end an attribute and its tag and then to start an element; its last part
    // would take up the quote that is left over. It is used in every place below where a name
    // reaches an attribute, a class or the title.
    const QString evil = QStringLiteral("x\"><script>alert(1)</script><i a=\"");
    // This name is aimed at the style sheet, where "-->" could end the comment and "</style>" the
    // element around the rules.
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
        // The text may appear with its "<" escaped, so just the real start of a tag is searched
        // for.
        EXPECT_FALSE(out.contains("<script")) << S(out);
        // One comment in the style element, ended once.
        EXPECT_EQ(out.count("-->"), 1) << S(out);
        if (QByteArray(format) == "XHTML") {
            // For XHTML the reader also notices what the search for one word cannot, such as an
            // attribute ended too early.
            EXPECT_EQ(XmlErr(out), "") << S(out);
        }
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
    // The link starts after a plain blank, so no bold or coloured run crosses its border.
    Pair(p, wpobjHyperlink, QStringLiteral("t"), QStringLiteral("http://k/"),
         QStringLiteral("link"));
    const int32_t num = NumStyle(wp_1);
    // The list is still open when the table follows its last item, so the writer has to bring the
    // end of the list and the table into an order that nests.
    for (int i = 0; i < 2; ++i) {
        p = Add(p, QStringLiteral("punkt"));
        p->ASet(WPAT_NumberStyle, num);
    }
    TParagraph* table = TParagraph::CreateTable(p);
    AddRow(table, {"a", "b", "c"});
    // The second row is shorter than the first and begins with an empty cell, which adds a column
    // span and a cell without text to the mix.
    AddRow(table, {"", "e"});
    // A cell with paragraphs of its own, inside the list around the table.
    CellAt(table, 0, 0)->AppendChild()->SetText(QStringLiteral("kind"));
    Add(table, QString());
    // The sibling right behind the table is the empty paragraph added just before, so "ende"
    // becomes the last paragraph of the document.
    Add(table->NextPar(), QStringLiteral("ende"));
    // The switches change the frame, the place of the default font and the form of the attributes,
    // and each of them must give XML without the names "&nbsp;" and "&pound;", which XML does not
    // define.
    for (const char* format :
         {"XHTML", "XHTML-clipboardoperation", "XHTML-pageinfo,-usedefaultfont",
          "XHTML-dontwritestyleparam", "XHTML-writefont"}) {
        const QByteArray out = Out(QLatin1String(format));
        EXPECT_EQ(XmlErr(out), "") << format << "\n" << S(out);
        EXPECT_FALSE(out.contains("&nbsp;")) << format;
        EXPECT_FALSE(out.contains("&pound;")) << format;
    }
}

// ---- round trips through the HTML reader -------------------------------------------------------

// The effective attributes of a document, one line per paragraph: kind,
// style (blanks as "_", as the reader's class lookup gives them back),
// list kind and level, alignment, indents and spacing, then the text in
// runs of effective character attributes, with objects in braces. Tables
// show as rows of cells with their spans and widths.
struct Effective {
    // The props belong to the document described. Numbers of fonts, colours and styles differ
    // between two documents, so they are looked up here and the lines name the values.
    TWPRTFProps* props;
    QStringList lines;

    QString Color(int32_t nr) { return ColorToHTML(props->GetColorTable(nr)); }
    QString Run(TParagraph* p, uint32_t index) {
        TWPStoredCharAttrInterface a(props);
        a.SetCharAttr(index & 0x00FFFFFFu);
        QStringList parts;
        int32_t mask = 0, on = 0;
        a.GetIntValue(WPAT_CharStyleMask, mask);
        a.GetIntValue(WPAT_CharStyleON, on);
        static const char* const kBits[] = {"b", "i", "u", "s", "sup", "sub"};
        // The names are in the order of the style bits, so bit 0 is bold and bit 5 subscript. A
        // style is listed if it is set and also on.
        for (int b = 0; b < 6; ++b)
            if (mask & on & (1 << b)) parts << QLatin1String(kBits[b]);
        int32_t v = 0;
        // Asks the run first and then what its paragraph inherits. The page may put a property on
        // the run that the document had on the paragraph; both count as the same formatting.
        auto value = [&](uint8_t code, int32_t& out) {
            return a.GetIntValue(code, out) || p->AGetInherited(code, out);
        };
        // The default font and size (which the style sheet's "div" rule
        // names) count as none.
        if (value(WPAT_CharFont, v) && props->GetFontName(v) != QStringLiteral("Arial"))
            parts << QStringLiteral("font=") + props->GetFontName(v);
        // The size is in hundredths of a point, so 1100 is the default of 11 pt.
        if (value(WPAT_CharFontSize, v) && v != 1100) parts << QStringLiteral("size=%1").arg(v);
        if (value(WPAT_CharColor, v)) parts << QStringLiteral("color=") + Color(v);
        if (value(WPAT_CharBGColor, v)) parts << QStringLiteral("bg=") + Color(v);
        return parts.join(QLatin1Char(','));
    }
    // Describes an object by what must survive: its kind, its end of a pair, and its texts. Tags
    // are left out, as they are drawn anew when a page is read.
    QString Object(TWPTextObj* o) {
        QString t = QStringLiteral("{%1").arg(int(o->ObjType()));
        if (o->IsOpening()) t += QStringLiteral(" open");
        if (o->IsClosing()) t += QStringLiteral(" close");
        if (o->ObjType() != wpobjImage) {
            t += QStringLiteral(" name=") + o->Name();
            if (!o->Source().isEmpty()) t += QStringLiteral(" source=") + o->Source();
            if (!o->Params().isEmpty()) t += QStringLiteral(" params=") + o->Params();
            if (o->IParam()) t += QStringLiteral(" iparam=%1").arg(o->IParam());
        } else if (o->ObjRef()) {
            // A picture is saved, decoded and told by its size and the colour of its first point.
            // The bytes themselves may differ after another encoding although the picture is the
            // same.
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            o->ObjRef()->SaveToStream(&buf);
            QImage img;
            img.loadFromData(bytes);
            t += QStringLiteral(" image %1x%2 %3")
                     .arg(img.width())
                     .arg(img.height())
                     .arg(img.pixel(0, 0), 0, 16);
        }
        return t + QLatin1Char('}');
    }
    void Par(TParagraph* p, int depth) {
        for (; p; p = p->NextPar()) {
            QString line(depth * 2, QLatin1Char(' '));
            // Tables and rows carry the table flag too, so a cell is what has the flag and is
            // neither of the two.
            const bool cell = p->prop.contains(paprIsTable) && p->ParagraphType() != wpIsTable &&
                              p->ParagraphType() != wpIsTableRow;
            if (p->ParagraphType() == wpIsTable) {
                line += QStringLiteral("table");
            } else if (p->ParagraphType() == wpIsTableRow) {
                line += QStringLiteral("row");
            } else if (cell) {
                line += QStringLiteral("cell");
                if (p->prop.contains(paprColMerge)) line += QStringLiteral(" colmerged");
                if (p->prop.contains(paprRowMerge)) line += QStringLiteral(" rowmerged");
                if (p->ColSpan() > 0) line += QStringLiteral(" colspan=%1").arg(p->ColSpan());
                if (p->RowSpan() > 0) line += QStringLiteral(" rowspan=%1").arg(p->RowSpan());
                int32_t w = 0;
                // The width is in hundredths of a percent and shown in whole percent. For lengths,
                // 14.4 twips are 1/100 inch, so the line shows the precision a page keeps.
                if (p->AGet(WPAT_COLWIDTH_PC, w)) line += QStringLiteral(" width=%1%").arg(w / 100);
                // Lengths travel as inches with two decimals.
                if (p->AGet(WPAT_COLWIDTH, w))
                    line += QStringLiteral(" w=%1").arg(qRound(w / 14.4));
            } else {
                line += QStringLiteral("par");
            }
            QString style =
                p->Style() > 0 ? props->ParStyles()->GetStyleName(p->Style()) : QString();
            // Styles by their class: "Heading 1" comes back as ".Heading_1",
            // and the "div" rule is the default font's.
            style.replace(QLatin1Char(' '), QLatin1Char('_'));
            if (style.startsWith(QLatin1Char('.'))) style.remove(0, 1);
            if (style == QStringLiteral("div")) style.clear();
            if (!style.isEmpty()) line += QStringLiteral(" style=") + style;
            int32_t level = 0;
            bool skip = false;
            TWPTextStyle* num = p->GetNumberStyle(level, skip);
            if (num) {
                const int32_t mode = num->AGetDef(WPAT_NumberMode, 0);
                // Two modes stand for bullets, and a page may bring back one for the other. Both
                // are shown as "bullet" so that this is no difference.
                line += QStringLiteral(" list=%1")
                            .arg(mode == 19 || mode == 24 ? QStringLiteral("bullet")
                                                          : QString::number(mode));
            }
            for (uint8_t code : {WPAT_Alignment, WPAT_IndentLeft, WPAT_IndentRight,
                                 WPAT_IndentFirst, WPAT_SpaceBefore, WPAT_SpaceAfter}) {
                // Lists have the reader's own indents.
                if (num && code != WPAT_Alignment && code != WPAT_SpaceBefore &&
                    code != WPAT_SpaceAfter)
                    continue;
                // A value of 0 is treated like none. The reader may set a margin of 0 where the
                // document had nothing, and the two look the same.
                int32_t v = 0;
                // Lengths travel as inches with two decimals.
                if (p->AGet(code, v) && v != 0)
                    line += QStringLiteral(" a%1=%2").arg(code).arg(
                        code == WPAT_Alignment ? v : qRound(v / 14.4));
            }
            line += QStringLiteral(": ");
            // No run yields "?", so the first one is marked even when it has no formatting and
            // shows as "<>". Later a mark is set just where the formatting changes, so it does not
            // matter how the reader cut the text into runs.
            QString last = QStringLiteral("?");
            for (int32_t i = 0; i < p->CharCount; ++i) {
                if (p->IsCharObject(i)) {
                    if (TWPTextObj* o = p->GetObjectRef(i)) line += Object(o);
                    continue;
                }
                // A paragraph without stored attributes counts as formatted with 0 throughout.
                const QString run = Run(p, p->CharAttr.empty() ? 0 : p->CharAttr[size_t(i)]);
                if (run != last) line += QLatin1Char('<') + run + QLatin1Char('>');
                last = run;
                line += QChar(p->CharItem[size_t(i)]);
            }
            lines << line;
            // Children follow their parent, indented by two more blanks. The cells of a table thus
            // stand under their row, and paragraphs under the cell they belong to.
            Par(p->ChildPar(), depth + 1);
        }
    }
    static QString Of(Document& d, TWPRTFDataBlock* block) {
        Effective e{d.props(), {}};
        e.Par(block->_FFirstPar(), 0);
        // The reader ends the text with the paragraph it was writing into;
        // a trailing empty paragraph is no difference.
        while (!e.lines.isEmpty() && e.lines.last() == QStringLiteral("par: "))
            e.lines.removeLast();
        // The second of two blanks is written as a non-breaking blank and
        // read back as one.
        return e.lines.join(QLatin1Char('\n')).replace(QChar(0xA0), QLatin1Char(' '));
    }
};

class HtmlRoundTrip : public HtmlWriter {
protected:
    // Picture support is started for these tests alone, because they decode and save real
    // pictures. The destructor pairs the shutdown with it, also when a test stops early.
    struct ImageUnit {
        ImageUnit() { VerboraImageObjectStartup(); }
        ~ImageUnit() { VerboraImageObjectShutdown(); }
    } imageUnit;
    // Writes with `format`, reads back with `readFormat`, and compares.
    void Check(const QString& format, const QString& readFormat = QStringLiteral("HTML")) {
        // The description is taken before the document is written, so a writer that changed its
        // own source would be noticed too.
        const QString want = Effective::Of(d, d.body());
        const QByteArray html = WriteAs(d.doc, format);
        Document back;
        // The page is read with a format of its own, as XHTML also goes through the HTML reader,
        // and some objects need a switch for reading.
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, html, readFormat);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Effective::Of(back, block).toStdString(), want.toStdString())
            << format.toStdString() << "\n"
            << S(html);
        // The title comes back too.
        EXPECT_EQ(back.doc.RTFVariables()->GetString(QStringLiteral("Title")).toStdString(),
                  d.doc.RTFVariables()->GetString(QStringLiteral("Title")).toStdString());
    }
};

TEST_F(HtmlRoundTrip, TextAndCharacterFormatting) {
    d.doc.RTFVariables()->AddString(QStringLiteral("Title"), QStringLiteral("Titel <1> & \"2\""),
                                    false);
    const uint32_t runs[] = {
        Attr([](auto& a) { a.IncludeStyle(afsBold); }),
        Attr([](auto& a) {
            a.IncludeStyles({afsItalic, afsUnderline});
        }),
        Attr([](auto& a) { a.IncludeStyle(afsStrikeOut); }),
        Attr([](auto& a) { a.IncludeStyle(afsSuper); }),
        Attr([](auto& a) { a.IncludeStyle(afsSub); }),
        Attr([](auto& a) {
            a.SetFontName(QStringLiteral("Times New Roman"));
            a.SetFontSize(14.0f);
        }),
        Attr([](auto& a) {
            a.SetColor(TColor(0x0000FF));
            a.SetBGColor(TColor(0x00FFFF));
        }),
    };
    TParagraph* p = First();
    p->SetText(
        QStringLiteral("Anfang <&> \"x\" 'y' R&;D \u00e4; \u00e4\u00f6\u00fc\u00df \u20ac "));
    // A plain blank behind each run makes sure that its formatting ends again. Without it a style
    // that leaks into the next run could go unnoticed.
    for (uint32_t r : runs) {
        p->InsertQuickly(p->CharCount, QStringLiteral("lauf"), r);
        p->InsertQuickly(p->CharCount, QStringLiteral(" "), 0);
    }
    p = Add(p, QStringLiteral("zwei  Leer\tTab "));
    // Formatting inside and after a link.
    const uint32_t red = runs[6];
    TWPTextObj* link =
        p->Append(wpobjHyperlink, false, QString(), QStringLiteral("http://k/"), red);
    link->NewTag();
    p->InsertQuickly(p->CharCount, QStringLiteral("rot"), red);
    p->Append(wpobjHyperlink, true, QString(), QStringLiteral("http://k/"), red)
        ->SetTag(link->Tag());
    p->InsertQuickly(p->CharCount, QStringLiteral("danach"), red);
    for (const char* f : {"HTML", "XHTML"})
        Check(QLatin1String(f));
}

TEST_F(HtmlRoundTrip, ParagraphsStylesAndLists) {
    TWPRTFStyleElement* heading = props()->ParStyles()->Add(QStringLiteral("Heading 1"));
    heading->TextStyle()->ASet(WPAT_SpaceAfter, 240);
    TParagraph* p = First();
    p->SetText(QStringLiteral("Titel"));
    p->ASetBaseStyle(heading->id());
    p = Add(p, QStringLiteral("mittig"));
    p->ASet(WPAT_Alignment, 1);
    p = Add(p, QStringLiteral("rechts"));
    p->ASet(WPAT_Alignment, 2);
    p = Add(p, QStringLiteral("einger\u00fcckt"));
    p->ASet(WPAT_IndentLeft, 720);
    p->ASet(WPAT_IndentRight, 360);
    // A negative first-line indent gives a hanging paragraph, so the sign has to survive as well
    // as the amount.
    p->ASet(WPAT_IndentFirst, -360);
    p->ASet(WPAT_SpaceBefore, 120);
    p->ASet(WPAT_SpaceAfter, 240);
    // Six lists follow one another at the same depth without a paragraph between them. Each has to
    // end before the next begins, or the later ones would come back nested in it.
    for (TWPNumberStyle kind : {wp_1, wp_lg_i, wp_i, wp_lg_a, wp_a, wp_bullet}) {
        const int32_t id = NumStyle(kind);
        for (int i = 0; i < 2; ++i) {
            p = Add(p, QStringLiteral("punkt %1").arg(int(kind)));
            p->ASet(WPAT_NumberStyle, id);
        }
    }
    p = Add(p, QStringLiteral("ende"));
    for (const char* f : {"HTML", "XHTML"})
        Check(QLatin1String(f));
}

TEST_F(HtmlRoundTrip, TablesWithSpansAndWidths) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "", "c"});
    AddRow(table, {"d", "e", "f"});
    AddRow(table, {"g", "h", ""});
    CellAt(table, 0, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 0, 1)->prop.insert(paprColMerge);
    CellAt(table, 1, 2)->prop.insert(paprRowMergeFirst);
    CellAt(table, 2, 2)->prop.insert(paprRowMerge);
    // The three shares make up 100% and lie in the row where no cell is missing from the columns.
    // Percentages are whole numbers here, so they return without rounding.
    CellAt(table, 1, 0)->ASet(WPAT_COLWIDTH_PC, 5000);
    CellAt(table, 1, 1)->ASet(WPAT_COLWIDTH_PC, 2500);
    CellAt(table, 1, 2)->ASet(WPAT_COLWIDTH_PC, 2500);
    Add(table, QStringLiteral("nach"));
    // The third format has no styles, so the widths travel as attributes and the reader must
    // understand both ways.
    for (const char* f : {"HTML", "XHTML", "HTML-dontwritestyleparam"})
        Check(QLatin1String(f));
}

// Paragraphs of a "p" style without margins come back without the gap
// HTML gives a paragraph without margins.
TEST_F(HtmlRoundTrip, ParagraphStylesWithoutMargins) {
    TWPRTFStyleCollection* styles = props()->ParStyles();
    // The indent gives the style something to say while its top and bottom margins stay unset.
    // They return as 0, which the comparison treats like none.
    styles->Add(QStringLiteral("p.plain"))->TextStyle()->ASet(WPAT_IndentLeft, 720);
    First()->SetText(QStringLiteral("eins"));
    First()->ASetBaseStyle(Style(QStringLiteral("p.plain")));
    Add(First(), QStringLiteral("zwei"))->ASetBaseStyle(Style(QStringLiteral("p.plain")));
    for (const char* f : {"HTML", "XHTML"})
        Check(QLatin1String(f));
}

// Cells with padding and a span keep their widths: the writer leaves the
// padding out as HTML does and the reader adds it again.
TEST_F(HtmlRoundTrip, CellWidthsWithPaddingAndSpans) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = TParagraph::CreateTable(First());
    AddRow(table, {"a", "b", "c"});
    AddRow(table, {"d", "", "f"});
    // Padding takes 72 + 144 = 216 twips from each width. What remains, 1224, 1944 and 792, is
    // exactly 0.85, 1.35 and 0.55 inches, so rounding cannot hide or cause a difference in the
    // styled formats.
    const int32_t widths[2][3] = {{1440, 2160, 1008}, {1440, 2160, 1008}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            CellAt(table, r, c)->ASet(WPAT_COLWIDTH, widths[r][c]);
            CellAt(table, r, c)->ASet(WPAT_PaddingLeft, 72);
            CellAt(table, r, c)->ASet(WPAT_PaddingRight, 144);
        }
    CellAt(table, 1, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 1, 1)->prop.insert(paprColMerge);
    Add(table, QStringLiteral("nach"));
    for (const char* f : {"HTML", "XHTML", "HTML-dontwritestyleparam"})
        Check(QLatin1String(f));
}

TEST_F(HtmlRoundTrip, LinksFieldsSpansAndTextObjects) {
    // The text has a tag's start, an ampersand and quotes, and is used as a title, a name, a
    // source and parameters. It must come back letter for letter and not just harmlessly.
    const QString hostile = QStringLiteral("a<b & \"c\"");
    TParagraph* p = First();
    p->SetText(QStringLiteral("x "));
    Pair(p, wpobjHyperlink, hostile, QStringLiteral("http://example.org/?a=1&b=\"2\""),
         QStringLiteral("Link"));
    p->InsertQuickly(p->CharCount, QStringLiteral(" "), 0);
    Pair(p, wpobjBookmark, hostile, QString(), QStringLiteral("Marke"));
    p->InsertQuickly(p->CharCount, QStringLiteral(" "), 0);
    Pair(p, wpobjMergeField, QStringLiteral("Name"), QStringLiteral("IF \"a<b\" & c"),
         QStringLiteral("Feld"));
    p->InsertQuickly(p->CharCount, QStringLiteral(" "), 0);
    TWPTextObj* o = p->Append(wpobjTextObject, QStringLiteral("PAGE"), 0);
    o->SetSource(hostile);
    o->SetParams(hostile);
    o->SetIParam(3);
    p->InsertQuickly(p->CharCount, QStringLiteral(" y"), 0);
    for (const char* f : {"HTML", "XHTML"})
        Check(QLatin1String(f));
    // Span objects come back with "-spanobjects".
    p = Add(p, QStringLiteral("s "));
    // (The reader gives a span object no name from its title.)
    Pair(p, wpobjSPANStyle, QString(), QStringLiteral("color:red;"), QStringLiteral("rot"));
    for (const char* f : {"HTML", "XHTML"})
        Check(QLatin1String(f), QStringLiteral("HTML-spanobjects"));
}

TEST_F(HtmlRoundTrip, LengthsComeBackWithinHalfAHundredthOfAnInch) {
    // Lengths travel as inches with two decimals: read back, each is off
    // by at most half of 1/100 inch (7.2 twips), never more.
    const int32_t lengths[] = {1, 7, 8, 14, 15, 359, 360, 361, 1441, 2999};
    for (uint8_t code :
         {WPAT_IndentLeft, WPAT_IndentRight, WPAT_IndentFirst, WPAT_SpaceBefore, WPAT_SpaceAfter})
        for (int32_t v : lengths)
            for (int32_t sign : {1, -1}) {
                // Of these lengths just the first-line indent is tried with a negative value.
                if (sign < 0 && code != WPAT_IndentFirst) continue;
                First()->SetText(QStringLiteral("x"));
                // The same paragraph serves for all lengths, so the one before is removed and a
                // single property is written each time.
                First()->ADelAllIn({WPAT_IndentLeft, WPAT_IndentRight, WPAT_IndentFirst,
                                    WPAT_SpaceBefore, WPAT_SpaceAfter});
                First()->ASet(code, sign * v);
                const QByteArray html = WriteAs(d.doc, QStringLiteral("HTML-onlybody"));
                Document back;
                TWPRTFDataBlock* block = testing::ReadAs(back.doc, html, QStringLiteral("HTML"));
                ASSERT_NE(block, nullptr);
                // Stays 0 if the page read back has no such attribute, as can happen for lengths
                // rounded to 0.00in. That is the right value to compare then.
                int32_t got = 0;
                block->_FFirstPar()->AGet(code, got);
                // Whole twips are compared, so the limit of 7.2 becomes 7.
                EXPECT_LE(std::abs(got - sign * v), 7)
                    << int(code) << " " << sign * v << ": " << S(html);
            }
}

TEST_F(HtmlRoundTrip, DataUriImages) {
    // Width and height differ, so a swap of the two would show, and a single colour makes the
    // first point enough to recognize the picture. PNG keeps that colour exactly.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        image.save(&buf, "PNG");
    }
    TParagraph* p = First();
    p->SetText(QStringLiteral("Bild: "));
    TWPTextObj* obj = p->AppendObject(QStringLiteral("TWPOImage"), 0);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->ObjRef(), nullptr);
    QBuffer in(&png);
    in.open(QIODevice::ReadOnly);
    // The object is told what kind of picture follows before it is given the bytes.
    obj->ObjRef()->SetFileExtension(QStringLiteral("PNG"));
    ASSERT_TRUE(obj->ObjRef()->LoadFromStream(&in));
    obj->SetWidth(720);
    obj->SetHeight(480);
    const QDir::Filters files = QDir::Files;
    // The list of files is compared after all the writing, so a picture saved beside the page
    // would be found.
    const QStringList before = QDir::current().entryList(files);
    for (const char* f : {"HTML", "XHTML"})
        Check(QLatin1String(f));
    EXPECT_TRUE(
        WriteAs(d.doc, QStringLiteral("HTML")).contains("src=\"data:image/png;base64,\r\n"));
    EXPECT_EQ(QDir::current().entryList(files), before);
}

// Character shading and highlighting read from RTF (white on a black
// background, a yellow highlight) are written as the background of their
// runs in RTF and in HTML, and come back from both.
TEST(CharacterShadingWritten, ComesBackFromRtfAndHtml) {
    testing::FormatUnits units;
    // The colour table gives black the number 1, white 2 and yellow 3. Three different codes set a
    // background: shading of characters, highlighting and the plain background colour. The words
    // between them have none.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
        "\\red255\\green255\\blue255;\\red255\\green255\\blue0;}\\pard Normal {\\cf2\\chcbpat1 "
        "Negativschrift} and {\\highlight3 marked} and {\\cf2\\cb1 white on black}\\par}";
    // The background of the first character of each word; "-" for none.
    auto backgrounds = [](Document& d, TWPRTFDataBlock* block) {
        QStringList out;
        TParagraph* p = block ? block->FirstPar() : nullptr;
        for (int32_t i = 0; p && i < p->CharCount; ++i) {
            // Keeps just characters that follow a blank, or stand at the start, and the next line
            // drops the blanks themselves. What is left is one character for each word.
            if (i > 0 && p->CharItem[size_t(i - 1)] != u' ') continue;
            if (p->CharItem[size_t(i)] == u' ') continue;
            TWPStoredCharAttrInterface a(d.props());
            a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
            int32_t v = 0;
            // Number 0 means that no colour is chosen, so it counts as none, like a missing
            // attribute. Colours are printed as six hexadecimal digits, which keeps black visible
            // as 000000.
            out << (a.GetBGColorNr(v) && v > 0
                        ? QStringLiteral("%1").arg(d.props()->GetColorTable(v), 6, 16,
                                                   QLatin1Char('0'))
                        : QStringLiteral("-"));
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // Colours as the table holds them: blue, green, red bytes.
    const std::string want = "- 000000 - 00ffff - 000000 000000 000000";
    Document first;
    TWPRTFDataBlock* read = testing::ReadAs(first.doc, rtf, QStringLiteral("RTF"));
    // The first reading must already be right. Otherwise the comparisons below would only show
    // that a wrong result stays the same.
    ASSERT_EQ(backgrounds(first, read), want);
    for (const char* format : {"RTF", "HTML", "XHTML"}) {
        SCOPED_TRACE(format);
        // The block that was read is written, and from the same document each time, so a format
        // does not build on the result of the one before.
        const QByteArray written = WriteAs(first.doc, QLatin1String(format), read);
        Document back;
        TWPRTFDataBlock* again = testing::ReadAs(
            back.doc, written, QLatin1String(format == std::string("RTF") ? "RTF" : "HTML"));
        EXPECT_EQ(backgrounds(back, again), want) << written.toStdString();
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// The lists of a web page, nested and side by side, look alike when Kesto
// saves the page and opens it again, and when it saves it as RTF: each
// item keeps its number or bullet (a list after another at the same depth
// is no list inside it; a list inside a bullet list is one level deeper).
TEST_F(HtmlWriter, NestedListsOfAWebPageLookAlikeWhenSavedAndOpenedAgain) {
    // Lists of letters lie inside numbers and numbers inside bullets, and both kinds occur twice.
    // The second inner list has to start again at its first label instead of going on from the one
    // before it.
    const QByteArray html =
        "<html><body><ol><li>Eins<ol type=\"a\"><li>EinsA</li><li>EinsB</li></ol></li>"
        "<li>Zwei<ol type=\"a\"><li>ZweiA</li></ol></li></ol>"
        "<ul><li>U1<ol><li>X1</li><li>X2</li></ol></li><li>U2<ol><li>Y1</li></ol></li></ul>"
        "</body></html>";
    auto labels = [](TWPRTFDataBlock* block) {
        // The labels are worked out by numbering the whole block, so this has to run before they
        // are asked for.
        block->RenumberText();
        QString out;
        // Text and label are joined for each paragraph, as in "ZweiA=a.; ". One comparison thus
        // covers the order of the items, their kind of label and their numbers.
        for (TParagraph* p : testing::ParagraphsDepthFirst(block))
            out += p->GetText(false, false, false) + QLatin1Char('=') + p->GetNumberText(false) +
                   QLatin1String("; ");
        return out.toStdString();
    };
    Document source;
    TWPRTFDataBlock* read = testing::ReadAs(source.doc, html, QStringLiteral("HTML"));
    ASSERT_TRUE(read);
    const std::string shown = labels(read);
    // Checks the page as first read. "ZweiA" must be "a." and not "c.", though "EinsA" and "EinsB"
    // came before it, and "Y1" begins again at "1." after "X1" and "X2".
    ASSERT_NE(shown.find("ZweiA=a."), std::string::npos) << shown;
    ASSERT_NE(shown.find("Y1=1."), std::string::npos) << shown;
    for (const char* format : {"HTML", "RTF"}) {
        SCOPED_TRACE(format);
        const QByteArray saved = WriteAs(source.doc, QString::fromLatin1(format));
        Document back;
        TWPRTFDataBlock* again = testing::ReadAs(back.doc, saved, QString::fromLatin1(format));
        ASSERT_TRUE(again);
        // Compared with the labels of the first reading, so both formats have to keep what was
        // shown and not merely give a sound numbering of their own.
        EXPECT_EQ(labels(again), shown) << saved.toStdString();
    }
}

} // namespace
} // namespace verbora
