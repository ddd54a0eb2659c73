// The HTML reader: small HTML texts read into a document and compared as the
// shared test dump shows them at the Objects level, with the bold and italic
// runs, hyphenation points and paragraph flags beside it, plus direct checks
// of attributes the dump leaves out.
#include "../../document_dump.h"
#include "../document/reader_fixture.h"
#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/formats/html_reader.h"
#include "engine/layout/image_object.h"
#include "engine/layout/page_formatter_numbering.h"
#include "engine/layout/paragraph_char_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/note_census.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wrap_distance.h"
#include "format_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <set>
#include <tuple>

namespace verbora {
namespace {

using testing::Document;
using testing::FormatUnits;
using testing::ReadAs;

// The picture objects' unit, started for one test.
struct ImageUnit {
    ImageUnit() { VerboraImageObjectStartup(); }
    ~ImageUnit() { VerboraImageObjectShutdown(); }
};

// A 2 x 1 PNG, base64.
constexpr char kPng2x1[] = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/"
                           "wEHAAH/4iOeWQAAAABJRU5ErkJggg==";

// The attribute index of every character, a line per paragraph from `first`
// on: a run whose parts' attributes are set after it went in must give each
// character the attribute it had when it was read.
QString AttrLines(TParagraph* first) {
    QString attrs;
    for (TParagraph* p = first; p; p = p->NextPar()) {
        for (int i = 0; i < p->CharCount; ++i)
            attrs += QString::number(p->CharAttr[size_t(i)], 16) + QLatin1Char(' ');
        attrs += QLatin1Char('\n');
    }
    return attrs;
}

// The document dump and the attribute lines of `html` read whole (chunk 0)
// or handed out `chunk` bytes at a time.
QString ReadWithAttrs(const QByteArray& html, int chunk) {
    Document d;
    TWPHTMLReader reader(&d.doc);
    reader.SetOptions(QStringLiteral("HTML"));
    QByteArray copy = html;
    QBuffer whole(&copy);
    whole.open(QIODevice::ReadOnly);
    testing::ChunkedDevice pieces(html, std::max(chunk, 1));
    TWPRTFDataBlock* block = reader.Parse(chunk > 0 ? static_cast<QIODevice*>(&pieces) : &whole);
    if (block) block->SetKind(wpIsBody);
    return testing::DumpDocument(d.doc) + QLatin1Char('\n') +
           AttrLines(block ? block->_FFirstPar() : nullptr);
}

// A read document with a compact picture of its body.
struct Html {
    FormatUnits units;
    Document d;
    TWPRTFDataBlock* block = nullptr;
    QStringList problems;
    std::vector<TParagraph*> pars;

    enum class Tree { Flat, Div };
    // With a load path, pictures and style sheets named relative to it load.
    explicit Html(const QByteArray& html, const QString& format = QStringLiteral("HTML"),
                  Tree tree = Tree::Flat, const QString& loadPath = QString()) {
        if (tree == Tree::Div) {
            TWPFormatOptionsEx2 o = d.doc.FormatOptionsEx2();
            o.insert(wpUseDIVTree);
            d.doc.SetFormatOptionsEx2(o);
        }
        if (loadPath.isEmpty()) {
            block = ReadAs(d.doc, html, format, &problems);
        } else {
            TWPHTMLReader reader(&d.doc);
            reader.SetOptions(format);
            reader.FLoadPath = loadPath;
            QByteArray copy = html;
            QBuffer in(&copy);
            in.open(QIODevice::ReadOnly);
            block = reader.Parse(&in);
            if (block) block->SetKind(wpIsBody);
        }
        if (block) Collect(block->_FFirstPar());
    }
    void Collect(TParagraph* p) {
        for (; p; p = p->NextPar()) {
            pars.push_back(p);
            Collect(p->ChildPar());
        }
    }
    TWPCharAttr Attr(TParagraph* p, int i) const {
        TWPStoredCharAttrInterface a(d.props());
        a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
        return a.CA();
    }
    bool Styled(const TWPCharAttr& r, uint16_t bit) const {
        return (r.Value(WPAT_CharStyleMask) & bit) && (r.Value(WPAT_CharStyleON) & bit);
    }
    // The body as the shared dump shows it at the Objects level, and after
    // "  marks: " what that level leaves out and the reader must get right:
    // Marks(), when there is any.
    QString Dump() const { return WithMarks(Entries()); }
    QStringList Entries() const {
        return testing::DumpEntries(block ? block->_FFirstPar() : nullptr,
                                    testing::DumpLevel::Objects);
    }
    QString WithMarks(const QStringList& entries) const {
        const QString marks = Marks();
        return entries.join(QLatin1Char('|')) +
               (marks.isEmpty() ? QString() : QStringLiteral("  marks: ") + marks);
    }
    // The flags a reader sets that the tree does not show: a cell merged
    // into the one before it or the one above, a page break before, a
    // header cell.
    static QString Flags(const TParagraph* p) {
        QString s;
        if (p->prop.contains(paprColMerge)) s += QStringLiteral("[cm]");
        if (p->prop.contains(paprRowMerge)) s += QStringLiteral("[rm]");
        if (p->prop.contains(paprNewPage)) s += QStringLiteral("[np]");
        if (p->prop.contains(paprIsHeader)) s += QStringLiteral("[th]");
        return s;
    }
    // Only the marks, a paragraph each (joined by "|", in the order of the
    // tree): its flags, then its text without objects, bold in "*..*",
    // italic in "/../", a hyphenation point as "~" before its character.
    // Empty when no paragraph has a mark or a flag, so that a case without
    // them asserts there are none.
    QString Marks() const {
        QStringList entries;
        bool any = false;
        for (TParagraph* p : pars) {
            QString s = Flags(p);
            bool bold = false, italic = false;
            for (int i = 0; i < p->CharCount; ++i) {
                const char16_t c = p->CharItem[size_t(i)];
                if (c <= WPLastNonTextChar) continue;
                const TWPCharAttr r = Attr(p, i);
                const bool b = Styled(r, WPSTY_BOLD), it = Styled(r, WPSTY_ITALIC);
                if (b != bold) s += QLatin1Char('*');
                if (it != italic) s += QLatin1Char('/');
                bold = b;
                italic = it;
                const bool hyphen = p->CharAttr[size_t(i)] & 0x01000000u;
                if (hyphen) s += QLatin1Char('~');
                any = any || b || it || hyphen;
                s += QChar(c);
            }
            if (bold) s += QLatin1Char('*');
            if (italic) s += QLatin1Char('/');
            any = any || !Flags(p).isEmpty();
            entries << s;
        }
        return any ? entries.join(QLatin1Char('|')) : QString();
    }
};

struct Case {
    const char* html;
    const char* dump;
    const char* format = "HTML";
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        Html h(QByteArray(c.html), QString::fromLatin1(c.format));
        ASSERT_NE(h.block, nullptr);
        EXPECT_EQ(h.Dump().toStdString(), std::string(c.dump));
    }
}

TEST(HTMLReader, ContentTestAndNames) {
    const struct {
        const char* head;
        bool accepted;
    } cases[] = {
        {"<!DOCTYPE html>\n<html><body>x</body></html>", true},
        {"<p>x</p>", true},
        {"{\\rtf1 <html>", false},
        {"%PDF-1.4 <html>", false},
        {"<html><!Verbora_Format V=800/>", false},
        {"a > b <html>", false},
        {"<a<b>", false},
        {"plain text", false},
        {"<table border=1>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWPHTMLReader::AcceptsContents(QByteArray(c.head)), c.accepted) << c.head;
    EXPECT_TRUE(TWPHTMLReader::AcceptsFormatName(QStringLiteral("html")));
    EXPECT_TRUE(TWPHTMLReader::AcceptsFormatName(QStringLiteral("HTM")));
    EXPECT_FALSE(TWPHTMLReader::AcceptsFormatName(QStringLiteral("RTF")));
    EXPECT_EQ(WPHTMLCharsetToCodePage(QStringLiteral("iso-8859-2")), 28592);
    EXPECT_EQ(WPHTMLCharsetToCodePage(QStringLiteral("ISO-8859-15")), 1252);
    EXPECT_EQ(WPHTMLCharsetToCodePage(QStringLiteral("windows-1251")), 1251);
    EXPECT_EQ(WPHTMLCharsetToCodePage(QStringLiteral("klingon")), 0);
}

TEST(HTMLReader, TextEntitiesAndWhiteSpace) {
    RunCases({
        {"a &amp;&amp; b", "a && b"},
        {"&lt;;x", "<x"},
        {"a & b", "a & b"},
        {"x&shy;y", "xy  marks: x~y"},
        {"&unknown;x", "&unknown;x"},
        {"&#65;&#x42;&#0000000067;", "ABC"},
        {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
         "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
        {"  a \t\r\n  b  ", "a b "},
        {"<p>one  two\tthree \r\n &amp; four [x]  five;six</p>",
         "one two three & four [x] five;six"},
        {"<p>  a</p>", "a"},
        {"a<br>\n  b", "a\nb"},
        // A line break written as a reference: no blank after it either.
        {"a&#10; b", "a\nb"},
        {"<b>bold</b> <i>it</i>", "bold it  marks: *bold* /it/"},
        {"<p>a<p>b", "a|b"},
        // The p ends the empty item and goes on in its paragraph.
        {"<ul><li><p>x</p></li></ul>", "x"},
        {"<div>a</div>b", "ab"},
        // The line end between two blocks is no blank at the end of the
        // first, also when the second starts with an inline tag.
        {"<div><span>a</span></div>\r\n<div><span>b</span></div>", "a|b"},
        {"<div><b>a</b></div>\r\n<div><i>b</i></div>", "a|b  marks: *a*|/b/"},
        {"<p>a</p>\r\n<p><span>b</span></p>", "a|b"},
        {"<div>a</div>\r\n<div>b</div>", "a|b"},
        {"<p>a</p>b", "a|b"},
        {"<select><option>a</option></select>b", "ab"},
        {"<pre>a  b\r\nc</pre>", "a  b|c"},
        {"<html><head><title>T</title></head><body>x</body></html>", "x"},
        {"<script>if (a<b && c) x='</p>';</script>y", "y"},
        {"a<hr>b", "a|{ hr}b"},
        {"x<pagenr>/<pagecount>", "x{PAGE text}/{NUMPAGES text}"},
        {"<mergefield name=Ort command=X>Ort</mergefield>",
         "{+Ort @0 field src=X}Ort{-Ort @0 field src=X}"},
        {"<textobj name=T source=S iparam=3>p</textobj>", "{T text src=S par=p}"},
        {"a<pagebreak>", "a"},
        {"see <pageref name=m text=p.>", "see {m ref src=p.}"},
        {"a<page>b", "a|b  marks: a|[np]b"},
        {"<p>a</p><pagebreak><p>b</p>", "a|b  marks: a|[np]b"},
    });
}

// A block that asks for a new page starts that page with its own first
// paragraph, wherever the text before it ended: never the paragraph before
// it moves to the next page.
TEST(HTMLReader, PageBreakBeforeBlockLandsOnItsFirstParagraph) {
    RunCases({
        {"<div>a</div><div style=\"page-break-before:always\">b</div>", "a|b  marks: a|[np]b"},
        {"a<div style=\"page-break-before:always\">b</div>", "a|b  marks: a|[np]b"},
        {"<div>a</div><center style=\"page-break-before:always\">b</center>",
         "a|b  marks: a|[np]b"},
        {"<div>a</div><div style=\"page-break-before:always\"><p>b</p></div>",
         "a|b  marks: a|[np]b"},
        {"<p>a</p><div style=\"page-break-before:always\">b</div>", "a|b  marks: a|[np]b"},
        {"<div style=\"page-break-before:always\">a</div><div>b</div>", "a|b  marks: [np]a|b"},
        {"<div>a</div><p style=\"page-break-before:always\">b</p>", "a|b  marks: a|[np]b"},
        {"<div>a</div><div style=\"page-break-before:always\">b</div><div>c</div>",
         "a|b|c  marks: a|[np]b|c"},
    });
}

// Plain text and tags are read from the bytes at hand in stretches; read a
// byte at a time (each step then sees one byte), the same input gives the
// same document: blanks, control characters, UTF-8, entities, brackets and
// tags at every place.
TEST(HTMLReader, BytesAtHandReadAsByteByByte) {
    const char* const pieces[] = {
        "Wort",
        "x",
        " ",
        "  ",
        "\t",
        "\r\n",
        " \n ",
        "\x01",
        "\x7F",
        "\xC3\xBC",
        "&amp;",
        "&",
        "&quot;",
        "&ndash;",
        "&lt;;",
        "&#10;",
        "&#x20AC;",
        "&#xD800;",
        "&shy;",
        "&#0000000067;",
        "&bogus;",
        "&#128;",
        "\xE2\x82\xAC",
        "\xC2\x85",
        "\xED\xA0\x80",
        "\xF0\x9F\x98\x80",
        "\xC3",
        "<b>",
        "</b>",
        "<i>",
        "</i>",
        "<span style=\"color:red\">",
        "</span>",
        "<a href=\"u\">",
        "</a>",
        "<p>",
        "</p>",
        "<br>",
        "<p class = x >",
        "[",
        "<",
        "abcdefghijklmnopqrstuvwxyz",
        "Die Sch\xC3\xBCler der Klasse 5a haben im M\xC3\xA4rz an der Projektwoche teilgenommen ",
        "a b c d e f g h i j k l m n o p q r s t u v w x y z",
        "0123456789abcdef 0123456789abcde",
        "<u>",
        "</u>",
        "<sub>",
        "</sub>",
        "<font color=green>",
        "</font>",
        "<strong>",
        "</strong>",
        "<b><i>xy</i></b>",
        "<font size=5>",
        "</font>",
    };
    QByteArray html = "<html><head><meta charset=utf-8></head><body>";
    uint32_t seed = 7;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        html += pieces[(seed >> 16) % std::size(pieces)];
    }
    html += "</body></html>";
    // The attribute of every character as well.
    auto read = [&](bool byteByByte) { return ReadWithAttrs(html, byteByByte ? 1 : 0); };
    const QString whole = read(false);
    EXPECT_TRUE(whole.contains(QStringLiteral("Projektwoche")));
    EXPECT_EQ(whole, read(true));
}

// A blank before a tag stays when the paragraph holds visible text before
// it, whatever ends it (text, a link's end, other objects, a line break).
TEST(HTMLReader, BlankBeforeTagAfterTextAndObjects) {
    RunCases({
        {"<a href=u>x</a> <b>y</b>", "{+ @0 link src=u}x{- @0 link src=u} y  marks: x *y*"},
        {"<a name=m></a> <b>y</b>", "{+m @0 mark}{-m @0 mark}y  marks: *y*"},
        {"x<a name=m></a> <b>y</b>", "x{+m @0 mark}{-m @0 mark} y  marks: x *y*"},
        {"<a href=u></a> <a href=v>y</a>",
         "{+ @0 link src=u}{- @0 link src=u}{+ @1 link src=v}y{- @1 link src=v}"},
        {"x<a href=u>z</a> <a href=v>y</a>",
         "x{+ @0 link src=u}z{- @0 link src=u} {+ @1 link src=v}y{- @1 link src=v}"},
        {"<p> <b>y</b>", "y  marks: *y*"},
        {"x <b>y</b>", "x y  marks: x *y*"},
        {"<b>x</b> <i>y</i>", "x y  marks: *x* /y/"},
        {"x<br> <b>y</b>", "x\ny  marks: x\n*y*"},
        {"<b>&nbsp;</b> <i>y</i>", "\u00A0 y  marks: *\u00A0* /y/"},
        {"<b>&#9;</b> <i>y</i>", "\t y  marks: *\t* /y/"},
        {"<span style=\"color:red\">x</span> <b>y</b>", "x y  marks: x *y*"},
        {"<a href=u>x</a>\r\n<a href=v>y</a>",
         "{+ @0 link src=u}x{- @0 link src=u} {+ @1 link src=v}y{- @1 link src=v}"},
        {"<a href=u>x</a> <img src=nowhere.png>",
         "{+ @0 link src=u}x{- @0 link src=u} { image src=nowhere.png}"},
        {"<a href=u>x</a> </p><p>y", "{+ @0 link src=u}x{- @0 link src=u}|y"},
        // A picture that floats beside the text stands in no line: the line
        // end after it at the paragraph's start is no blank, nor is a blank
        // after it that follows a blank. A picture in the line keeps both.
        {"<p><img src=nowhere.png align=right>\nDas", "{ image src=nowhere.png}Das"},
        {"<p><img src=nowhere.png align=left> <b>y</b>", "{ image src=nowhere.png}y  marks: *y*"},
        {"<p>\n<img src=nowhere.png align=center>\n<img src=a.png align=right>\nx",
         "{ image src=nowhere.png}{ image src=a.png}x"},
        {"<p>x <img src=nowhere.png align=right> y", "x { image src=nowhere.png}y"},
        {"<p>x<img src=nowhere.png align=right> y", "x{ image src=nowhere.png} y"},
        {"<p><img src=nowhere.png>\nDas", "{ image src=nowhere.png} Das"},
        {"<p>x <img src=nowhere.png> y", "x { image src=nowhere.png} y"},
    });
}

// A run of blanks is one blank also where inline tags cut it: the blank
// written before the tag is the one kept, blanks that start the text after
// it are none (a cloze gap of underlined blanks takes no more room than a
// blank). Preformatted text and no-break spaces keep theirs. Read whole and
// a byte at a time, the same.
TEST(HTMLReader, BlanksCollapseAcrossInlineTags) {
    const std::vector<Case> cases = {
        {"<p>dem <u>          </u> .", "dem ."},
        {"<p>dem <u>    </u>. Der", "dem . Der"},
        {"<p>steht <u>    </u> dem", "steht dem"},
        {"<p>x<u>    </u> Wort", "x Wort"},
        {"<p><u>    </u> Wort", "Wort"},
        {"<p>a <u> b</u>", "a b"},
        {"<p>a <b> b</b>", "a b  marks: a *b*"},
        // The blank kept is the first of the run: it belongs to the text it
        // was read in, also when it is written after that text's element
        // has ended (a page's footer "Seite </span><span>1").
        {"<p><b>a </b> <i> b</i>", "a b  marks: *a */b/"},
        {"<p><b>Seite </b><i>1</i>", "Seite 1  marks: *Seite */1/"},
        {"<p><b>Seite </b>1", "Seite 1  marks: *Seite *1"},
        {"<p><b><i>a </i></b>b", "a b  marks: */a */b"},
        {"<p>x <b> </b> <i> y</i>", "x y  marks: x /y/"},
        {"<p>x <span style=\"color:red\"> </span><font face=Arial> y</font>", "x y"},
        {"<p>dem\r\n<u>    </u>\r\n.", "dem ."},
        {"<p><u>a</u>\r\n<u>b</u>", "a b"},
        {"<p>x <a href=u> y</a>", "x {+ @0 link src=u}y{- @0 link src=u}"},
        {"<pre>a <u>  </u> b</pre>", "a    b"},
        {"<p>x&nbsp;<u> </u> y", "x\u00A0 y"},
        {"<p>x <u>&nbsp;&nbsp;</u> y", "x \u00A0\u00A0 y"},
    };
    RunCases(cases);
    for (const Case& c : cases)
        EXPECT_EQ(ReadWithAttrs(QByteArray(c.html), 1), ReadWithAttrs(QByteArray(c.html), 0))
            << c.html;
}

// Two-byte UTF-8 letters are written within the sixteen-byte steps of the
// plain text; read a byte at a time (the byte steps) or in pieces that cut
// the letters and steps at every place, the same input gives the same
// document. Each letter (and its look-alikes: C1 controls, a cut or broken
// sequence, three-byte letters, NUL, line ends, blanks, windows-1252 bytes)
// stands at every position of a step, after a visible character or blank.
TEST(HTMLReader, UmlautsInPlainTextStepsReadAsByteByByte) {
    const QByteArray letters[] = {
        "\xC3\xBC",
        "\xC3\x9F",
        "\xC3\xA4\xC3\xB6",
        "\xC2\xA0",
        "\xDF\xBF",
        "\xC2\x85",
        "\xC2\x9F",
        "\xC3",
        "\xC3 ",
        "\xC3\xC3\xBC",
        "\xBC",
        "\xC1\xBC",
        "\xE2\x80\x93",
        "\xC3\xBC\xE2\x82\xAC",
        " \xC3\xBC",
        "  \xC3\xBC",
        "\xC3\xBC ",
        "\xC3\xBC  ",
        "\xC3\xBC\r\n",
        "\xC3\xBC&amp;",
        "\xC3\xBC<b>x</b>",
        "\xC3\xBC[",
        "\xC3\xBC\t",
        "\xC3\xBC\x01",
        QByteArray("\xC3\xBC\0x", 4),
    };
    auto read = [](const QByteArray& html, int chunk) { return ReadWithAttrs(html, chunk); };
    // In UTF-8 and in windows-1252 (where the bytes are letters of their own).
    const struct {
        const char* head;
        const char16_t* letter;
    } inputs[] = {{"<html><head><meta charset=utf-8></head><body><p>", u"aaaax\u00FCbcd"},
                  {"<p>", u"aaaax\u00C3\u00BCbcd"}};
    for (const auto& [head, letter] : inputs) {
        QByteArray html = head;
        for (const QByteArray& letter : letters) {
            for (int at = 0; at < 34; ++at)
                for (const char* before : {"x", " "})
                    html +=
                        QByteArray(at, 'a') + before + letter + "bcdefghijklmnopqrstuvwxyz</p><p>";
        }
        html += "</p>";
        SCOPED_TRACE(head);
        const QString whole = read(html, 0);
        EXPECT_TRUE(whole.contains(QString::fromUtf16(letter)));
        for (int chunk : {1, 7, 16, 17})
            EXPECT_EQ(whole, read(html, chunk)) << chunk;
    }
}

// Text right after a link's start or end tag goes on the short way in a
// new run; an empty comment after the tag makes it take the full steps
// for its first character. Both reads give the same document, attributes
// included.
TEST(HTMLReader, TextAfterLinksReadAsAfterAComment) {
    const char* const pieces[] = {
        "Wort",
        "x",
        " ",
        "  ",
        "\t",
        "\r\n",
        "\xC3\xBC",
        "&amp;",
        "&nbsp;",
        "&#32;",
        "&shy;",
        "&",
        "<b>",
        "</b>",
        "<i>",
        "</i>",
        "<span style=\"color:red\">",
        "</span>",
        "<a href=\"u\">",
        "<a href=\"v\" title=\"t\">",
        "<a name=m>",
        "<a name=n/>",
        "</a>",
        "<p>",
        "</p>",
        "<br>",
        "<table><tr><td>",
        "</td></tr></table>",
        "<pre>",
        "</pre>",
        "<title>",
        "</title>",
        "Die Sch\xC3\xBCler der Klasse 5a ",
        "<font color=green>",
        "</font>",
        "<li>",
        "[",
    };
    uint32_t seed = 11;
    for (int round = 0; round < 20; ++round) {
        QByteArray html = "<html><head><meta charset=utf-8></head><body>";
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            html += pieces[(seed >> 16) % std::size(pieces)];
        }
        html += "</body></html>";
        QByteArray commented = html;
        for (const char* tag :
             {"</a>", "<a href=\"u\">", "<a href=\"v\" title=\"t\">", "<a name=m>"})
            commented.replace(tag, QByteArray(tag) + "<!---->");
        auto read = [](const QByteArray& input) {
            Html h(input);
            QString attrs;
            for (TParagraph* p : h.pars) {
                for (int i = 0; i < p->CharCount; ++i)
                    attrs += QString::number(p->CharAttr[size_t(i)], 16) + QLatin1Char(' ');
                attrs += QLatin1Char('\n');
            }
            return h.Dump() + QLatin1Char('\n') + attrs;
        };
        SCOPED_TRACE(round);
        EXPECT_EQ(read(html), read(commented));
    }
}

// A paragraph gets its room with its first text, counted from the input
// ahead: the count is the number of characters the reader then writes into
// it, for text, references, UTF-8, blanks, formatting, links, breaks and
// comments; a paragraph whose count is off is read the same all the same.
TEST(HTMLReader, ParagraphRoomCountedAhead) {
    const struct {
        const char* text; // the paragraph, from its first visible character on
        const char* options;
        HTMLLookAhead mode;
    } cases[] = {
        {"Die Sch\xC3\xBCler der <b>Klasse 5a</b> haben im <i>M\xC3\xA4rz</i> gelernt",
         "HTML",
         {.utf8 = true}},
        {"a &quot;b&quot; &ndash; c &amp;&amp; d &lt;;e", "HTML", {.utf8 = true}},
        {"x &shy;y &unknown; &#65;&#x42; & z", "HTML", {.utf8 = true}},
        // Reference names around the longest a name may be, known and not.
        {"a &aaaaaaaaaaaaaaaaaaaaaaaaaaaaa; b &aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; c "
         "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; d &aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; e",
         "HTML",
         {.utf8 = true}},
        {"a &#00000000000000000000000000065; b &#000000000000000000000000000065; c "
         "&#0000000000000000000000000000065; d &#00000000000000000000000000000065; e",
         "HTML",
         {.utf8 = true}},
        {"a  \t\r\n  b \n\n c   ", "HTML", {.utf8 = true}},
        {"text <b> bold</b> more <i>it </i> end", "HTML", {.utf8 = true}},
        {"a<br>  b<br>c <br> d", "HTML", {.utf8 = true}},
        {"see <a href=\"https://schule.example/x\" title=t>the link</a>. next",
         "HTML",
         {.utf8 = true}},
        {"m<a name=x></a>n <a name=y/>o", "HTML", {.utf8 = true}},
        {"a <span style=\"color:#336699\">blue</span> b <font size=3>f</font>",
         "HTML",
         {.utf8 = true}},
        {"a <span style=\"color:red\">span objects</span> b",
         "HTML-spanobjects",
         {.utf8 = true, .spanObjects = true}},
        {"emoji \xF0\x9F\x98\x80 end \xE2\x82\xAC", "HTML", {.utf8 = true}},
        {"a < b <> c <\\ d", "HTML", {.utf8 = true}},
        {"x <!-- a comment <b> --> y <!doctype z> w", "HTML", {.utf8 = true}},
        {"quote <span title=\"a>b\" class='c>d'>q</span> r", "HTML", {.utf8 = true}},
        {"Wort Wort  Wort\tWort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort "
         "Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort Wort",
         "HTML",
         {.utf8 = true}},
        {"cp1252 \xE4\xF6\xFC bytes", "HTML", {}},
        // Stretches longer than 32 bytes with a blank, a UTF-8 sequence, a
        // run of blanks and a tag at and around the 32nd byte.
        {"abcdefghijklmnopqrstuvwxyz01234 56789abcdefghijklmnopqrstuvwxyz0123456789 x",
         "HTML",
         {.utf8 = true}},
        {"abcdefghijklmnopqrstuvwxyz01234\xC3\xBC"
         "56789abcdefghijklmnopqrstuvwxyz012345 x",
         "HTML",
         {.utf8 = true}},
        {"abcdefghijklmnopqrstuvwxyz012   \t  456789abcdefghijklmnopqrstuvwxyz01234 <b>x</b> y",
         "HTML",
         {.utf8 = true}},
        {"abcdefghijklmnopqrstuvwxyz01234<b>56789abcdefghijklmnopqrstuvwxyz0123456789</b> x",
         "HTML",
         {.utf8 = true}},
        {"abcdefghijklmnopqrstuvwxyz \xE4\xF6\xFC abcdefghijklmnopqrstuvwxyz \xE4\xF6 end",
         "HTML",
         {}},
        {"a  b\tc <b>d</b>  e", "HTML", {.utf8 = true, .pre = true}},
        {"x<pagenr>/<pagecount> <tab> y", "HTML", {.utf8 = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text(c.text);
        const bool pre = c.mode.pre;
        QByteArray html = QByteArray(c.mode.utf8 ? "<meta charset=utf-8>" : "") +
                          (pre ? "<pre>" : "<p>") + text + (pre ? "</pre>" : "</p>") +
                          "<p>next</p>";
        Html h(html, QString::fromLatin1(c.options));
        ASSERT_GE(h.pars.size(), 2u);
        TParagraph* par = h.pars[0];
        const QByteArray ahead = text + (pre ? "</pre>" : "</p>");
        // Each way of taking the bytes counts the same (a way the processor
        // lacks falls back to the best it has).
        const HTMLTextScan best = WPHTMLTextScan();
        for (HTMLTextScan scan :
             {HTMLTextScan::Plain, HTMLTextScan::PopCount, HTMLTextScan::Wide}) {
            SCOPED_TRACE(int(scan));
            WPHTMLSetTextScan(scan);
            EXPECT_EQ(WPHTMLParagraphCharsAhead(reinterpret_cast<const uint8_t*>(ahead.constData()),
                                                int32_t(ahead.size()), c.mode),
                      par->CharCount);
        }
        WPHTMLSetTextScan(best);
    }
    // Counts that are off (a tag that ends the paragraph unseen, bytes cut
    // short) change room, never text.
    RunCases({
        {"<p>a <b>b</b> <textobj name=T>t</textobj> c</p>",
         "a b {T text par=t} c  marks: a *b*  c"},
        {"<p>x <b>y</b><h2>z</h2>", "x y|z  marks: x *y*|z"},
    });
}

TEST(HTMLReader, FaultsMended) {
    // A broken UTF-8 sequence before "<" keeps the tag.
    {
        Html h(QByteArray("<meta charset=utf-8>a\xC3<b>b</b>"));
        EXPECT_EQ(h.Dump(), QStringLiteral("a\uFFFDb  marks: a\uFFFD*b*"));
    }
    // "-utf8" reads umlauts of a fragment without a meta.
    {
        Html h(QByteArray("<p>gr\xC3\xBC\xC3\x9F</p>"), QStringLiteral("HTML-utf8"));
        EXPECT_EQ(h.Dump(), QStringLiteral("grüß"));
    }
    // Without it 8-bit text is cp1252, 0x80..0x9F included.
    {
        Html h(QByteArray("<p>\x80\x93\xFC</p>"));
        EXPECT_EQ(h.Dump(), QStringLiteral("€“ü"));
    }
    // Entities in collected text: a title and the text of a text object.
    {
        Html h(QByteArray("<head><title>A &amp; B</title></head><body>"
                          "<textobj name=n>x&lt;y</textobj></body>"));
        EXPECT_EQ(h.d.doc.RTFVariables()->GetString(QStringLiteral("Title")),
                  QStringLiteral("A & B"));
        ASSERT_FALSE(h.pars.empty());
        TWPTextObj* o = h.pars[0]->GetObjectRef(0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Params(), QStringLiteral("x<y"));
    }
    // Raw text has no entities.
    {
        Html h(QByteArray("<script language=VB>a &amp; b</script>"));
        EXPECT_EQ(h.d.doc.RTFVariables()->GetString(QStringLiteral("Script_VB")),
                  QStringLiteral("a &amp; b"));
    }
    // Attribute values decode their references.
    {
        Html h(QByteArray("<a href=\"x?a=1&amp;b=2\" title=\"A&amp;B\">t</a>"));
        EXPECT_EQ(h.Dump(),
                  QStringLiteral("{+A&B @0 link src=x?a=1&b=2}t{-A&B @0 link src=x?a=1&b=2}"));
    }
    // Code points beyond U+FFFF from UTF-8 take the code-point path.
    {
        Html h(QByteArray("<meta charset=utf-8>\xF0\x9F\x98\x80"));
        ASSERT_FALSE(h.pars.empty());
        EXPECT_GE(h.pars[0]->CharCount, 1);
    }
}

TEST(HTMLReader, CharacterFormattingAndCharsets) {
    {
        Html h(QByteArray("<font size=3>a</font><font size=14pt>b</font><font size=0>c</font>"));
        ASSERT_EQ(h.pars.size(), 1u);
        EXPECT_EQ(h.Attr(h.pars[0], 0).Value(WPAT_CharFontSize), 1200);
        EXPECT_EQ(h.Attr(h.pars[0], 1).Value(WPAT_CharFontSize), 1400);
        EXPECT_FALSE(h.Attr(h.pars[0], 2).HasCode(WPAT_CharFontSize));
    }
    {
        // The style text wins over the tag's own size and colour, as a word
        // processor writes a size between the seven HTML sizes.
        Html h(QByteArray("<font size=\"4\" style=\"font-size: 16pt\">a</font>"
                          "<font size=2 color=red style=\"font-size: 11pt; color: #0000ff\">b"
                          "</font><font size=2 color=red>c</font>"));
        ASSERT_EQ(h.pars.size(), 1u);
        EXPECT_EQ(h.Attr(h.pars[0], 0).Value(WPAT_CharFontSize), 1600);
        EXPECT_EQ(h.Attr(h.pars[0], 1).Value(WPAT_CharFontSize), 1100);
        EXPECT_EQ(h.d.props()->GetColorTable(h.Attr(h.pars[0], 1).Value(WPAT_CharColor)),
                  TColor(0xFF0000));
        EXPECT_EQ(h.Attr(h.pars[0], 2).Value(WPAT_CharFontSize), 1000);
        EXPECT_EQ(h.d.props()->GetColorTable(h.Attr(h.pars[0], 2).Value(WPAT_CharColor)),
                  TColor(0x0000FF));
    }
    {
        Html h(QByteArray("<span style=\"font-weight:bold\">a</span>b"));
        EXPECT_EQ(h.Dump(), QStringLiteral("ab  marks: *a*b"));
    }
    {
        Html h(QByteArray("<span style=\"font-weight:bold\">a</span>b"),
               QStringLiteral("HTML-spanobjects"));
        EXPECT_EQ(
            h.Dump(),
            QStringLiteral("{+ @0 span src=font-weight:bold}a{- @0 span src=font-weight:bold}b"));
    }
    {
        Html h(QByteArray("<span>a</span><span class=c>b</span>"),
               QStringLiteral("HTML-spanobjects,-ignoreemptyspan"));
        EXPECT_EQ(h.Dump(), QStringLiteral("a{+ @0 span}b{- @0 span}"));
    }
    {
        Html h(QByteArray("<meta http-equiv=content-type content=\"text/html; charset=iso-8859-2\">"
                          "\xB1"));
        EXPECT_EQ(h.Dump(), QStringLiteral("ą"));
    }
    {
        Html h(QByteArray("<pre>x</pre>"));
        TWPCharAttr r = h.Attr(h.pars[0], 0);
        EXPECT_EQ(r.Value(WPAT_CharFontSize), 1000);
        EXPECT_EQ(h.d.props()->GetFontName(r.Value(WPAT_CharFont)), QStringLiteral("Courier New"));
    }
}

// The end of a "b", "i", "u", "s", "sub" or "sup" element ends what it
// began: the text after it looks as the text before it did, in its
// paragraph's style or in the look of an element around it, instead of
// saying "not bold" (or "not italic") of itself. A heading whose style is
// bold came out plain after a paragraph with a bold word, and the words of
// a bold heading after a bold word in it (the program writes its own web
// pages so: a "div" of the style's class for every paragraph, "b" for
// bold words).
TEST(HTMLReader, TheEndOfAnInlineElementGivesBackTheLookBeforeIt) {
    struct Look {
        const char* html;
        const char* word;
        const char* look; // "b" bold, "i" italic, "sup" raised, "u" underlined
    };
    const char* const sheet =
        "<style>.H{font-weight:bold}.K{font-style:italic}.U{text-decoration:underline}</style>";
    const Look cases[] = {
        {"<div>a <b>b</b></div><div class=\"H\">Titel</div>", "Titel", "b"},
        {"<div class=\"H\">a <b>b</b> Rest</div>", "Rest", "b"},
        {"<div>a <i>b</i></div><div class=\"K\">Zitat</div>", "Zitat", "i"},
        {"<div class=\"U\"><u>a</u> <s>b</s> Rest</div>", "Rest", "u"},
        {"<span style=\"font-weight:bold\">a <b>b</b> Rest</span>", "Rest", "b"},
        {"<b>a <b>b</b> Rest</b> Ende", "Rest", "b"},
        {"<b>a <b>b</b> Rest</b> Ende", "Ende", ""},
        {"<sup>a<sub>b</sub>Rest</sup>", "Rest", "sup"},
        {"<div class=\"H\">a</b> Rest</div>", "Rest", "b"},
        {"<b>fett</b> Rest", "Rest", ""},
    };
    for (const Look& c : cases) {
        SCOPED_TRACE(c.html);
        Html h(QByteArray(sheet) + c.html);
        const QString word = QString::fromUtf8(c.word);
        TParagraph* par = nullptr;
        int at = -1;
        for (TParagraph* p : h.pars) {
            const int i = p->Text().indexOf(word);
            if (i >= 0 && !par) par = p, at = i;
        }
        ASSERT_NE(par, nullptr);
        // The word's own attributes, then what its paragraph gives it.
        const TWPCharAttr own = h.Attr(par, at);
        TWPCharAttr given;
        WPParagraphCharProps(par, given);
        const auto shown = [&](uint16_t bit) {
            if (own.Value(WPAT_CharStyleMask) & bit)
                return (own.Value(WPAT_CharStyleON) & bit) != 0;
            return (given.Value(WPAT_CharStyleMask) & bit) && (given.Value(WPAT_CharStyleON) & bit);
        };
        std::string look;
        if (shown(WPSTY_BOLD)) look += "b";
        if (shown(WPSTY_ITALIC)) look += "i";
        if (shown(WPSTY_SUPERSCRIPT)) look += "sup";
        if (shown(WPSTY_SUBSCRIPT)) look += "sub";
        if (shown(WPSTY_UNDERLINE)) look += "u";
        EXPECT_EQ(look, c.look);
    }
}

// A style text written as the one before takes that one's rule; one of the
// same length with other characters is a text of its own.
TEST(HTMLReader, RepeatedStyleTextsReadAsWritten) {
    Html h(QByteArray(
        "<span style=\"font-size:10pt\">a</span><span style=\"font-size:12pt\">b</span>"
        "<span style=\"font-size:12pt\">c</span><span style='font-size:12pt'>d</span>"
        "<span style=\"font-size:10pt\">e</span><span style=\"font-size:14pt\">f</span>"
        "<font style=\"font-size:14pt\">g</font><span style=\"font-size:14pt\">h</span>"));
    ASSERT_EQ(h.pars.size(), 1u);
    const int sizes[] = {1000, 1200, 1200, 1200, 1000, 1400, 1400, 1400};
    ASSERT_EQ(h.pars[0]->CharCount, int(std::size(sizes)));
    for (int i = 0; i < int(std::size(sizes)); ++i)
        EXPECT_EQ(h.Attr(h.pars[0], i).Value(WPAT_CharFontSize), sizes[i]) << i;
}

// The reader keeps the indexes of the attribute records it met last: with
// more distinct records than it keeps, met in a changing order and again
// after a second read into the same document, every character still has
// the record of its own formatting, and alike records share one index.
TEST(HTMLReader, KeptAttributeRecordsGiveEachCharacterItsOwn) {
    struct Expect {
        int size;
        bool bold, italic;
    };
    std::vector<Expect> expected;
    QByteArray html = "<p>";
    uint32_t seed = 11;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int size = 8 + int((seed >> 16) % 20);
        const bool bold = (seed >> 8) & 1, italic = (seed >> 9) & 1;
        html += "<font size=" + QByteArray::number(size) + "pt>";
        if (bold) html += "<b>";
        if (italic) html += "<i>";
        html += 'x';
        if (italic) html += "</i>";
        if (bold) html += "</b>";
        html += "</font>";
        expected.push_back({size, bold, italic});
    }
    html += "</p>";
    Html h(html);
    ASSERT_EQ(h.pars.size(), 1u);
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass reads the text again into the same document, as
        // a paste does.
        TParagraph* par = h.pars[0];
        if (pass == 1) {
            TWPHTMLReader reader(&h.d.doc);
            reader.SetOptions(QStringLiteral("HTML"));
            QByteArray copy = html;
            QBuffer in(&copy);
            in.open(QIODevice::ReadOnly);
            TWPRTFDataBlock* block = reader.Parse(&in);
            ASSERT_NE(block, nullptr);
            par = block->_FFirstPar();
        }
        ASSERT_NE(par, nullptr);
        ASSERT_EQ(par->CharCount, int(expected.size()));
        std::map<std::tuple<int, bool, bool>, uint32_t> indexes;
        for (int i = 0; i < par->CharCount; ++i) {
            SCOPED_TRACE(i);
            const TWPCharAttr r = h.Attr(par, i);
            const Expect& e = expected[size_t(i)];
            EXPECT_EQ(r.Value(WPAT_CharFontSize), e.size * 100);
            EXPECT_EQ(h.Styled(r, WPSTY_BOLD), e.bold);
            EXPECT_EQ(h.Styled(r, WPSTY_ITALIC), e.italic);
            const uint32_t index = par->CharAttr[size_t(i)] & 0x00FFFFFFu;
            const auto [it, added] = indexes.emplace(std::tuple(e.size, e.bold, e.italic), index);
            EXPECT_EQ(it->second, index);
        }
        // Distinct records, distinct indexes.
        std::set<uint32_t> distinct;
        for (const auto& [key, index] : indexes)
            distinct.insert(index);
        EXPECT_EQ(distinct.size(), indexes.size());
        EXPECT_GT(indexes.size(), 8u);
    }
}

TEST(HTMLReader, FrameModesAndStyles) {
    {
        Html h(QByteArray("<html><head><style>p.note { margin-left: 1in } "
                          "body { font-size: 14pt }</style></head>"
                          "<body><p class=note>x</p></body></html>"));
        ASSERT_EQ(h.pars.size(), 1u);
        TWPRTFStyleElement* e = h.d.props()->ParStyles()->FindStyle(QStringLiteral("p.note"));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(h.pars[0]->Style(), e->id());
        EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 1440);
        int32_t size = 0;
        EXPECT_TRUE(h.d.doc.ANSITextAttr()->GetIntValue(WPAT_CharFontSize, size));
        EXPECT_EQ(size, 1400);
    }
    RunCases({
        {"Version:0.9\r\nStartFragment:00000090\r\n<html><body><!--StartFragment-->a"
         "<!--EndFragment-->b</body></html>",
         "a", "HTML-waitforfragment"},
        {"a\rb\rc", "a|b|c", "HTML-usecr"},
        {"<b>a</b>", "<b>a</b>", "HTML-ignorehtml"},
        {"<html>x<body>y</body></html>", "y", "HTML-onlyinbodytag"},
        {"<p style=\"page-break-before:always\">a</p><p>b</p>", "a|b  marks: [np]a|b"},
        {"<tab left=720 right=2000>x", "\tx"},
        {"<a name=x>m</a>", "{+x @0 mark}m{-x @0 mark}"},
        {"<a href=u title=t>x</a>y", "{+t @0 link src=u}x{-t @0 link src=u}y"},
        {"[b]x[/b]", "x  marks: *x*", "HTML-usebbcodes"},
        {"[foo]", "[foo]", "HTML-usebbcodes"},
        {"a[b]b[/b]c", "abc  marks: a*b*c", "HTML-usebbcodes"},
        {"[url=u]t[/url]", "{+ @0 link src=u}t{- @0 link src=u}", "HTML-usebbcodes"},
        {"[email=x]m[/email]", "{+ @0 link src=mailto:x}m{- @0 link src=mailto:x}",
         "HTML-usebbcodes"},
        {"a[b", "a[b", "HTML-usebbcodes"},
    });
    {
        Html h(QByteArray("[email=x]m[/email]"), QStringLiteral("HTML-usebbcodes"));
        EXPECT_EQ(h.pars[0]->GetObjectRef(0)->StyleName(), QStringLiteral("maillink"));
    }
    {
        Html h(QByteArray("<tab left=720 right=2000 clear>x"));
        EXPECT_EQ(h.pars[0]->TabstopCount(), 0);
        Html k(QByteArray("<tab left=720 right=2000>x"));
        EXPECT_EQ(k.pars[0]->TabstopCount(), 2);
    }
}

// A paragraph begun at the end of a paragraph of a web page (as Enter does)
// keeps the style of a paragraph class that names none to follow it, as
// in the word processor that wrote the page: LibreOffice's letters give
// their paragraphs the class "western" for their font. A style that names
// its successor gets it, and a heading's style is not carried on.
TEST(HTMLReader, AParagraphStyleWithoutASuccessorContinuesWithItself) {
    struct Case {
        const char* what;
        const char* rules;
        const char* body;
        const char* next; // the style of the paragraph begun at the end; "" none
    };
    const Case cases[] = {
        {"a class of p", "p.western { font-family: 'Liberation Sans'; font-size: 11pt }",
         "<p class=western>Text</p>", "p.western"},
        {"p itself", "p { margin-bottom: 0.1in }", "<p>Text</p>", "p"},
        {"a class naming its successor",
         "p.a { font-size: 11pt; mso-style-next: 'p.b' } p.b { font-size: 9pt }",
         "<p class=a>Text</p>", "p.b"},
        {"a heading's class", "h1.western { font-size: 16pt }", "<h1 class=western>Text</h1>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Html h(QByteArray("<html><head><style>") + c.rules + "</style></head><body>" + c.body +
               "</body></html>");
        ASSERT_FALSE(h.pars.empty());
        TParagraph* p = h.pars[0];
        ASSERT_NE(p->Style(), 0);
        TParagraph* made = p->SplitAt(p->CharCount, false);
        ASSERT_NE(made, nullptr);
        TWPRTFStyleElement* e =
            made->Style() ? h.d.props()->ParStyles()->GetStyle(made->Style()) : nullptr;
        EXPECT_EQ((e ? e->Name() : QString()).toStdString(), c.next);
    }
}

TEST(HTMLReader, PageAndSectionSettings) {
    {
        Html h(QByteArray("a<page style=\"margin-top:1in;margin-left:2cm;page-rotate:yes\">b"));
        TTextHeader* hd = h.d.doc.Header();
        EXPECT_EQ(hd->TopMargin(), 1440);
        EXPECT_EQ(hd->LeftMargin(), 1134);
        EXPECT_TRUE(hd->Landscape());
    }
    {
        Html h(QByteArray("a<section style=\"margin-top:2in\">b"));
        ASSERT_EQ(h.pars.size(), 2u);
        EXPECT_TRUE(h.pars[1]->prop.contains(paprNewSection));
        EXPECT_TRUE(h.pars[1]->prop.contains(paprNewPage));
        EXPECT_NE(h.pars[1]->SectionID, 0);
        // The main section keeps the document's margin.
        EXPECT_EQ(h.d.doc.Header()->TopMargin(), h.d.doc.Header()->DefaultTopMargin());
    }
}

// A page without page set-up of its own is laid out with the document's
// default page set-up (a browser prints inside the printer's margins), not
// a quarter of an inch from the paper's edge; loading the body only leaves
// the page alone.
TEST(HTMLReader, PageMarginsWholeDocumentOnly) {
    FormatUnits units;
    for (const char* format : {"HTML", "HTML-onlybody"}) {
        SCOPED_TRACE(format);
        const bool whole = QByteArray(format) == "HTML";
        Document d;
        TTextHeader* hd = d.doc.Header();
        hd->SetDefaultLeftMargin(1134);
        hd->SetDefaultRightMargin(1134);
        hd->SetDefaultTopMargin(1417);
        hd->SetDefaultBottomMargin(1134);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetRightMargin,
                         &TTextHeader::SetTopMargin, &TTextHeader::SetBottomMargin})
            (hd->*set)(2000);
        ReadAs(d.doc, QByteArray("<html><body><p>Normaler Text.</p></body></html>"),
               QString::fromLatin1(format));
        EXPECT_EQ(hd->LeftMargin(), whole ? 1134 : 2000);
        EXPECT_EQ(hd->RightMargin(), whole ? 1134 : 2000);
        EXPECT_EQ(hd->TopMargin(), whole ? 1417 : 2000);
        EXPECT_EQ(hd->BottomMargin(), whole ? 1134 : 2000);
    }
}

// Text in no font the page names is drawn in HTML's default font, a serif
// face at the medium size of 12 pt, with or without a style block; a body
// rule or <basefont> keeps what it says; headings stand out from the text
// as before; loading the body only keeps the document's defaults.
TEST(HTMLReader, TextWithoutFontsTakesHtmlDefaults) {
    struct Case {
        const char* what;
        const char* html;
        const char* format;
        const char* font; // the document's plain-text font
        int32_t size;     // its size, 1/100 pt
    };
    const Case cases[] = {
        {"no style", "<html><body><p>Normaler Text.</p></body></html>", "HTML", "Times New Roman",
         1200},
        {"a style block without fonts",
         "<html><head><style>p { margin-top: 0 }</style></head><body><p>Normaler Text.</p>"
         "</body></html>",
         "HTML", "Times New Roman", 1200},
        {"a body rule",
         "<html><head><style>body { font-family: Arial; font-size: 10pt }</style>"
         "</head><body><p>Normaler Text.</p></body></html>",
         "HTML", "Arial", 1000},
        {"basefont", "<html><body basefont=Verdana><p>Normaler Text.</p></body></html>", "HTML",
         "Verdana", 1200},
        {"body only", "<p>Normaler Text.</p>", "HTML-onlybody", "Courier New", 1000},
    };
    FormatUnits units;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        TWPOwnedCharAttrInterface* plain = d.doc.ANSITextAttr();
        ASSERT_NE(plain, nullptr);
        plain->SetFontName(QStringLiteral("Courier New"));
        plain->SetIntValue(WPAT_CharFontSize, 1000);
        TWPRTFDataBlock* block = ReadAs(d.doc, QByteArray(c.html), QString::fromLatin1(c.format));
        ASSERT_NE(block, nullptr);
        int32_t font = -1, size = 0;
        ASSERT_TRUE(plain->GetIntValue(WPAT_CharFont, font));
        EXPECT_EQ(d.props()->GetFontName(font), QString::fromLatin1(c.font));
        ASSERT_TRUE(plain->GetIntValue(WPAT_CharFontSize, size));
        EXPECT_EQ(size, c.size);
        // The paragraph and its text add no size of their own.
        TParagraph* p = block->FirstPar();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Text(), QStringLiteral("Normaler Text."));
        int32_t own = 0;
        EXPECT_FALSE(p->AGet(WPAT_CharFontSize, own)) << own;
        EXPECT_FALSE(p->AGetInherited(WPAT_CharFontSize, own)) << own;
        TWPStoredCharAttrInterface a(d.props());
        a.SetCharAttr(p->CharAttr[0] & 0x00FFFFFFu);
        EXPECT_FALSE(a.CA().HasCode(WPAT_CharFontSize));
    }
    // Headings keep their sizes above the text's 12 pt.
    Html h(QByteArray("<html><body><h1>Eins</h1><h2>Zwei</h2><h4>Vier</h4><p>Text</p></body>"
                      "</html>"));
    ASSERT_EQ(h.pars.size(), 4u);
    const int32_t sizes[] = {2400, 1800, 1200, 0};
    for (size_t i = 0; i < 4; ++i) {
        int32_t v = 0;
        if (!h.pars[i]->AGet(WPAT_CharFontSize, v)) h.pars[i]->AGetInherited(WPAT_CharFontSize, v);
        EXPECT_EQ(v, sizes[i]) << i;
    }
}

// A style block's rule for an element adds to the element's own look: a
// rule that gives the headings margins (as pandoc's pages have) leaves them
// bold at their sizes; what the rule says of size and weight wins.
TEST(HTMLReader, ARuleForAnElementKeepsWhatItDoesNotSay) {
    struct Heading {
        int32_t size;
        bool bold;
    };
    struct Case {
        const char* what;
        const char* rules;
        Heading h1, h2;
    };
    const Case cases[] = {
        {"no rule", "", {2400, true}, {1800, true}},
        {"margins only",
         "h1, h2, h3, h4, h5, h6 { margin-top: 1.4em; }",
         {2400, true},
         {1800, true}},
        {"a size of its own", "h1 { font-size: 20pt; }", {2000, true}, {1800, true}},
        {"a weight of its own", "h2 { font-weight: normal; }", {2400, true}, {1800, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Html h(QByteArray("<html><head><style>") + c.rules +
               "</style></head><body><h1>Eins</h1><h2>Zwei</h2><p>Text</p></body></html>");
        ASSERT_EQ(h.pars.size(), 3u);
        for (size_t i = 0; i < 2; ++i) {
            const Heading want = i == 0 ? c.h1 : c.h2;
            TParagraph* p = h.pars[i];
            int32_t size = 0, on = 0;
            if (!p->AGet(WPAT_CharFontSize, size)) p->AGetInherited(WPAT_CharFontSize, size);
            if (!p->AGet(WPAT_CharStyleON, on)) p->AGetInherited(WPAT_CharStyleON, on);
            EXPECT_EQ(size, want.size) << i;
            EXPECT_EQ((on & WPSTY_BOLD) != 0, want.bold) << i;
        }
    }
}

// A new list item made by Enter at the end of an item looks like the
// items: the rule for "li" (AbiWord writes the items' spacing there) is
// the new item's too, unless the rule names another style to follow.
// Before, the new item had no style, lost the spacing, and took it back
// once the page was saved and read again.
TEST(HTMLReader, ANewListItemHasTheLookOfTheItems) {
    struct Case {
        const char* what;
        const char* rules;
        int32_t spaceAfter; // of the paragraph after the first item
    };
    const Case cases[] = {
        {"a rule for the items", "li { margin-bottom: 0.1in; }", 144},
        {"a rule for a class of items", "li.punkt { margin-bottom: 0.1in; }", 144},
        {"a rule that names the style after it",
         "li { margin-bottom: 0.1in; mso-style-next: h6; } h6 { margin-bottom: 0.2in; }", 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Html h(QByteArray("<html><head><style>") + c.rules +
               "</style></head><body><ul><li class=\"punkt\">Eins</li></ul>"
               "<p>Ende</p></body></html>");
        ASSERT_GE(h.pars.size(), 2u);
        TParagraph* item = h.pars[0];
        ASSERT_EQ(item->Text(), QStringLiteral("Eins"));
        int32_t before = 0;
        ASSERT_TRUE(item->AGetInherited(WPAT_SpaceAfter, before));
        EXPECT_EQ(before, 144);
        TParagraph* added = item->SplitAt(item->CharCount, false);
        ASSERT_NE(added, nullptr);
        int32_t after = 0;
        added->AGetInherited(WPAT_SpaceAfter, after);
        EXPECT_EQ(after, c.spaceAfter);
    }
}

// The page set-up of the style block's "@page" rule (word processors write
// one): its size and margins; what it leaves out keeps the reader's margins,
// and lengths no page can have are passed over.
TEST(HTMLReader, PageRuleOfTheStyleSheet) {
    struct Case {
        const char* what;
        const char* rule;
        const char* format;
        int32_t width, height, left, right, top, bottom; // -1: not checked
    };
    const Case cases[] = {
        {"as LibreOffice writes it",
         "@page { size: 8.27in 11.69in; margin-left: 0.98in; margin-right: 0.79in; "
         "margin-top: 0.79in; margin-bottom: 0.79in }",
         "HTML", 11909, 16834, 1411, 1138, 1138, 1138},
        {"shorthand of two values", "@page { margin: 2cm 1cm }", "HTML", -1, -1, 567, 567, 1134,
         1134},
        {"shorthand of one value", "@PAGE{margin:1in}", "HTML", -1, -1, 1440, 1440, 1440, 1440},
        // What the rule leaves out keeps the document's default page set-up.
        {"only one margin", "@page { margin-top: 2in }", "HTML", -1, -1, 1880, 1880, 2880, 1440},
        {"no rule", "p { margin-top: 2in }", "HTML", -1, -1, 1880, 1880, 1440, 1440},
        {"no lengths a page can have", "@page { size: -5in 99999in; margin-left: 300in }", "HTML",
         -1, -1, 1880, 1880, 1440, 1440},
        {"unclosed rule", "@page { margin-left: 2in", "HTML", -1, -1, 1880, 1880, 1440, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Html h(QByteArray("<html><head><style>") + c.rule + "</style></head><body><p>x</p></body>",
               QString::fromLatin1(c.format));
        TTextHeader* hd = h.d.doc.Header();
        if (c.width >= 0) {
            EXPECT_NEAR(hd->PageWidth(), c.width, 3);
        }
        if (c.height >= 0) {
            EXPECT_NEAR(hd->PageHeight(), c.height, 3);
        }
        EXPECT_NEAR(hd->LeftMargin(), c.left, 3);
        EXPECT_NEAR(hd->RightMargin(), c.right, 3);
        EXPECT_NEAR(hd->TopMargin(), c.top, 3);
        EXPECT_NEAR(hd->BottomMargin(), c.bottom, 3);
    }
    // Loading the body only leaves the page alone.
    Html body(QByteArray("<html><head><style>@page { margin-left: 1in }</style></head>"
                         "<body><p>x</p></body>"),
              QStringLiteral("HTML-onlybody"));
    EXPECT_NE(body.d.doc.Header()->LeftMargin(), 1440);
}

TEST(HTMLReader, Tables) {
    RunCases({
        {"<table><tr><td>a</td><td>b</td></tr></table>x", "table:| tr:|  td:a|  td:b|x"},
        {"<table><tr><td colspan=2>a</td></tr></table>",
         "table:| tr:|  td:a|  td:  marks: ||a|[cm]"},
        // Attribute names in any case.
        {"<TABLE><TR><TD COLSPAN=2>a</TD></TR></TABLE>",
         "table:| tr:|  td:a|  td:  marks: ||a|[cm]"},
        {"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         "table:| tr:|  td:a|  td:b| tr:|  td:|  td:c  marks: ||a|b||[rm]|c"},
        {"<table><tr><td colspan=2 rowspan=2>a</td></tr><tr></tr></table>",
         "table:| tr:|  td:a|  td:| tr:|  td:|  td:  marks: ||a|[cm]||[rm]|[rm]"},
        {"<table><tr><th>h</th></tr></table>", "table:| tr:|  td:h  marks: ||[th]h"},
        {"<table><td>x</td></table>", "table:| tr:|  td:x"},
        {"<table></table>", ""},
        // Rows without cells (word processors write them between rows)
        // leave no empty rows behind.
        {"<table><tr><td>a</td></tr><tr></tr><tr></tr><tr><td>b</td></tr></table>",
         "table:| tr:|  td:a| tr:|  td:b"},
        {"<table><tr></tr></table>", ""},
        {"<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>",
         "table:| tr:|  td:|   table:|    tr:|     td:in"},
    });
    const struct {
        const char* html;
        const char* message;
    } repairs[] = {
        {"<table><td>x</td></table>", kMsgHTMLWrongTableClosings},
        {"<table><td>x</td></table>", kMsgHTMLMissingTR},
        {"<table><tr><table><tr><td>x</td></tr></table></tr></table>", kMsgHTMLMissingTD},
        {"<table><tr><td>a</td></tr><pre></pre>b</table>", kMsgHTMLTableLevel},
        {"<table><tr><pre>x</pre><td>y</td></tr></table>", kMsgHTMLForgottenTR},
    };
    for (const auto& r : repairs) {
        Html h(QByteArray(r.html));
        EXPECT_TRUE(h.problems.contains(QString::fromLatin1(r.message)))
            << r.html << " -> " << h.problems.join(QLatin1Char('|')).toStdString();
    }
    {
        Html h(QByteArray("<table border=1><tr><td width=100>a</td><td width=50%>b</td></tr>"
                          "<tr><td>c</td></tr></table>"));
        ASSERT_EQ(h.pars.size(), 6u);
        EXPECT_EQ(h.pars[2]->AGetDef(WPAT_COLWIDTH, 0), 1500);
        EXPECT_EQ(h.pars[3]->AGetDef(WPAT_COLWIDTH_PC, 0), 5000);
        EXPECT_EQ(h.pars[5]->AGetDef(WPAT_COLWIDTH, 0), 1500);
        for (int i : {2, 3, 5})
            EXPECT_EQ(h.pars[size_t(i)]->AGetDef(WPAT_BorderFlags, 0), 15);
    }
    // Widths as written: whole pixels, blanks around them, leading zeros,
    // fractions of a percent.
    const struct {
        const char* width;
        uint8_t code;
        int32_t value;
    } widths[] = {
        {"\" 7 \"", WPAT_COLWIDTH, 105},
        {"007", WPAT_COLWIDTH, 105},
        {"\"12.5%\"", WPAT_COLWIDTH_PC, 1250},
        {"40px", WPAT_COLWIDTH, 600},
    };
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        Html h(QByteArray("<table><tr><td width=") + w.width + ">a</td></tr></table>");
        ASSERT_EQ(h.pars.size(), 3u);
        EXPECT_EQ(h.pars[2]->AGetDef(w.code, 0), w.value);
    }
}

// A cell's height, as HTML gives it, leaves out the cell's padding (its
// own, else the table's "cellpadding"); the row's minimum height holds it,
// as LibreOffice and browsers draw such rows (LibreOffice writes a row of
// 1.5 cm with 0.1 cm paddings as "height=48").
TEST(HTMLReader, ARowIsAsHighAsItsCellsHeightAndPadding) {
    const struct {
        const char* html;
        int32_t minHeight; // twips, -1 none
    } cases[] = {
        {"<table><tr><td height=48>a</td></tr></table>", 720},
        {"<table cellpadding=4><tr><td height=48>a</td></tr></table>", 840},
        {"<table cellpadding=4><tr><td height=48 style=\"padding: 0.04in\">a</td></tr></table>",
         836},
        {"<table><tr><td style=\"height: 36pt; padding-top: 10pt\">a</td></tr></table>", 920},
        {"<table cellpadding=4><tr><td height=48>a</td><td>b</td></tr></table>", 840},
        {"<table cellpadding=4><tr><td>a</td><td height=48 style=\"padding: 0\">b</td></tr>"
         "</table>",
         720},
        {"<table cellpadding=4><tr><td height=50%>a</td></tr></table>", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        const auto row = std::find_if(h.pars.begin(), h.pars.end(), [](TParagraph* p) {
            return p->ParagraphType() == wpIsTableRow;
        });
        ASSERT_NE(row, h.pars.end());
        EXPECT_EQ((*row)->AGetDef(WPAT_BoxMinHeight, -1), c.minHeight);
    }
}

// The table's "cellpadding" pads every cell on each side that neither the
// cell's "style" nor its class pads.
TEST(HTMLReader, TheTablesCellPaddingPadsEveryCell) {
    const struct {
        const char* html;
        int32_t left, top, right, bottom; // the cell's own, twips; -1 none
    } cases[] = {
        {"<table cellpadding=4><tr><td>a</td></tr></table>", 60, 60, 60, 60},
        {"<table cellpadding=4><tr><td style=\"padding-left: 0\">a</td></tr></table>", 0, 60, 60,
         60},
        {"<style>td.x { padding-top: 10pt }</style>"
         "<table cellpadding=4><tr><td class=x>a</td></tr></table>",
         60, -1, 60, 60},
        {"<table cellpadding=0><tr><td>a</td></tr></table>", -1, -1, -1, -1},
        {"<table><tr><td>a</td></tr></table>", -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        const auto cell = std::find_if(h.pars.begin(), h.pars.end(), [](TParagraph* p) {
            return p->prop.contains(paprIsTable) && p->ParentPar() &&
                   p->ParentPar()->ParagraphType() == wpIsTableRow;
        });
        ASSERT_NE(cell, h.pars.end());
        EXPECT_EQ((*cell)->AGetDef(WPAT_PaddingLeft, -1), c.left);
        EXPECT_EQ((*cell)->AGetDef(WPAT_PaddingTop, -1), c.top);
        EXPECT_EQ((*cell)->AGetDef(WPAT_PaddingRight, -1), c.right);
        EXPECT_EQ((*cell)->AGetDef(WPAT_PaddingBottom, -1), c.bottom);
    }
}

// A paragraph keeps HTML's distance to the next one (the document's preset
// for "p") unless a style or its own "style" gives it a margin above or
// below; a style sheet of fonts only or a class of its own changes nothing.
TEST(HTMLReader, ParagraphsWithoutMarginsKeepHtmlsDistance) {
    const struct {
        const char* html;
        int32_t before, after; // effective, twips
    } cases[] = {
        {"<p>a</p>", 0, 150},
        {"<style>p { font-family: Arial }</style><p>a</p>", 0, 150},
        {"<style>.x { color: red }</style><p class=x>a</p>", 0, 150},
        {"<style>p.x { font-size: 10pt }</style><p class=x>a</p>", 0, 150},
        {"<style>p { margin-bottom: 0 }</style><p>a</p>", 0, 0},
        {"<style>p { margin-top: 0.1in }</style><p>a</p>", 144, 0},
        {"<style>p { font-family: Arial }</style><p style=\"margin-bottom: 0.05in\">a</p>", 0, 72},
        {"<style>p.x { margin-top: 0 } p.y { color: red }</style><p class=y>a</p>", 0, 150},
        {"<style>p { font-family: Arial }</style><div>a</div>", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        ASSERT_FALSE(h.pars.empty());
        int32_t before = 0, after = 0;
        h.pars[0]->AGetInherited(WPAT_SpaceBefore, before);
        h.pars[0]->AGetInherited(WPAT_SpaceAfter, after);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
}

// HTML gives a cell's width without its padding and a spanning cell's over
// all its columns; the cells here hold their padding, and the parts of a
// span and the cells merged down take the widths of their columns (1 px =
// 15 twips).
TEST(HTMLReader, CellWidthsHoldTheirPaddingAndSpanTheirColumns) {
    const struct {
        const char* html;
        std::vector<int32_t> widths; // of the cells, in the order of the tree
    } cases[] = {
        {"<table cellpadding=4><tr><td width=100>a</td></tr></table>", {1620}},
        {"<table cellpadding=4><tr><td width=100 style=\"padding: 0.1in\">a</td></tr></table>",
         {1788}},
        {"<table><tr><td style=\"width: 1in; padding-left: 0.1in\">a</td></tr></table>", {1584}},
        // A span takes the columns' widths of the row above.
        {"<table cellpadding=0><tr><td width=50>a</td><td width=60>b</td></tr>"
         "<tr><td colspan=2 width=110>c</td></tr></table>",
         {750, 900, 750, 900}},
        // With no cell of its own in the columns, even shares.
        {"<table cellpadding=2><tr><td colspan=2 width=96>c</td></tr></table>", {750, 750}},
        // One grid of columns: a span takes the widths of the columns below
        // it, and a cell takes its column's width when its own was rounded
        // otherwise.
        {"<table cellpadding=0><tr><td colspan=2 width=101>a</td></tr>"
         "<tr><td width=50>b</td><td width=51>c</td></tr></table>",
         {750, 765, 750, 765}},
        // A cell merged down keeps its column's width.
        {"<table cellpadding=0><tr><td width=50 rowspan=2>a</td><td width=60>b</td></tr>"
         "<tr><td width=61>c</td></tr></table>",
         {750, 900, 750, 900}},
        // A table wider than its columns shares the rest by their widths.
        {"<table width=200 cellpadding=0><tr><td width=50>a</td><td width=100>b</td></tr>"
         "<tr><td colspan=2>c</td></tr></table>",
         {1000, 2000, 1000, 2000}},
        // Columns wider than their table take its width, as LibreOffice
        // draws them (the padding of the cells differs from the table's).
        {"<table width=100 cellpadding=2><tr><td width=100 style=\"padding: 0\">a</td>"
         "<td width=100 style=\"padding: 0\">b</td></tr></table>",
         {750, 750}},
        {"<table width=50 cellpadding=0><tr><td width=100>a</td><td width=100>b</td></tr>"
         "</table>",
         {1500, 1500}},
        // A percentage stays one.
        {"<table cellpadding=4><tr><td width=50%>a</td></tr></table>", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        std::vector<int32_t> widths;
        for (TParagraph* p : h.pars)
            if (p->ParentPar() && p->ParentPar()->ParagraphType() == wpIsTableRow)
                widths.push_back(p->AGetDef(WPAT_COLWIDTH, 0));
        EXPECT_EQ(widths, c.widths);
    }
}

// Objects written directly inside a table or row, outside any cell, go
// into a paragraph of their own before the table; never into the table's
// or a row's own paragraph, which holds no text.
TEST(HTMLReader, ObjectsDirectlyInsideTables) {
    RunCases({
        // Before the first row.
        {"<table><a name=m></a><tr><td>x</td></tr></table>",
         "{+m @0 mark}{-m @0 mark}|table:| tr:|  td:x"},
        // Between rows, with a field pair.
        {"<table><tr><td>x</td></tr><mergefield name=f></mergefield><tr><td>y</td></tr></table>",
         "{+f @0 field}{-f @0 field}|table:| tr:|  td:x| tr:|  td:y"},
        // Between the cells of a row.
        {"<table><tr><td>x</td><pageref name=b text=t><td>y</td></tr></table>",
         "{b ref src=t}|table:| tr:|  td:x|  td:y"},
        // After the last row; all objects of one table share the paragraph.
        {"<table><pagenr><tr><td>x</td></tr><pagecount></table>z",
         "{PAGE text}{NUMPAGES text}|table:| tr:|  td:x|z"},
        // After text: the paragraph comes between the text and the table.
        {"a<table><tr><td>x</td></tr><tab></table>", "a|\t|table:| tr:|  td:x"},
        // A span object directly in a row.
        {"<table><tr><span style=\"color:red\">s</span><td>x</td></tr></table>",
         "{+ @0 span src=color:red}{- @0 span src=color:red}|table:| tr:|  td:x",
         "HTML-spanobjects"},
        // After a closed table the object starts the paragraph after it.
        {"<table><tr><td>x</td></tr></table><pagenr>z", "table:| tr:|  td:x|{PAGE text}z"},
        // A link opened in a cell and closed in the row ends beside it.
        {"<table><tr><td><a href=u>x</td></a><td>y</td></tr></table>",
         "table:| tr:|  td:{+ @0 link src=u}x{- @0 link src=u}|  td:y"},
        // A nested table keeps the paragraph inside the outer cell.
        {"<table><tr><td><table><pagenr><tr><td>x</td></tr></table></td></tr></table>",
         "table:| tr:|  td:|   {PAGE text}|   table:|    tr:|     td:x"},
        // Tags that write nothing make no paragraph.
        {"<table></a></span></mergefield><input type=text><tr><td>x</td></tr></table>",
         "table:| tr:|  td:x"},
    });
    // An image, in the table's first paragraph of the document.
    FormatUnits units;
    ImageUnit images;
    Html h(QByteArray("<table><img src=a.png alt=p><tr><td>x</td></tr><img src=b.png></table>"));
    EXPECT_EQ(h.Dump(), QStringLiteral("{p image src=a.png}{ image src=b.png}|table:| tr:|  td:x"));
    for (TParagraph* p : h.pars)
        if (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow) {
            EXPECT_EQ(p->CharCount, 0);
        }
}

// A link, bookmark or span object still open when a table starts ends
// before the table; its end tag after the table closes nothing else, and
// what is still open when the input ends is closed there.
TEST(HTMLReader, OpenLinksEndBeforeATable) {
    RunCases({
        {"<a href=u>x<table><tr><td>y</td></tr></table>z</a>",
         "{+ @0 link src=u}x{- @0 link src=u}|table:| tr:|  td:y|z"},
        {"<a href=u>x<table><tr><td>y</td></tr></table>z",
         "{+ @0 link src=u}x{- @0 link src=u}|table:| tr:|  td:y|z"},
        {"<a href=u>x<table><tr><td>y</a></td></tr></table>z",
         "{+ @0 link src=u}x{- @0 link src=u}|table:| tr:|  td:y|z"},
        {"<a href=u><table><tr><td>y</td></tr></table></a>",
         "{+ @0 link src=u}{- @0 link src=u}|table:| tr:|  td:y"},
        {"<a name=m>x<table><tr><td>y</td></tr></table>",
         "{+m @0 mark}x{-m @0 mark}|table:| tr:|  td:y"},
        // A row without a table starts one.
        {"<a href=u>x<tr><td>y</td></tr>",
         "{+ @0 link src=u}x{- @0 link src=u}|table:| tr:|  td:y"},
        // Nested links: both end, the inner first; the later end tags close
        // nothing, a link after the table keeps its own end.
        {"<a href=u>x<a href=v>y<table><tr><td>z</td></tr></table><a href=w>w</a></a></a>",
         "{+ @0 link src=u}x{+ @1 link src=v}y{- @1 link src=v}{- @0 link src=u}|table:| tr:|  "
         "td:z|{+ @2 link src=w}w{- @2 link src=w}"},
        // Inside a cell, a nested table ends the link in the cell.
        {"<table><tr><td><a href=u>x<table><tr><td>y</td></tr></table>z</a></td></tr></table>",
         "table:| tr:|  td:{+ @0 link src=u}x{- @0 link src=u}|   table:|    tr:|     td:y|   z"},
        {"<a href=u>x<span style=\"color:red\">s<table><tr><td>y</td></tr></table>",
         "{+ @0 link src=u}x{+ @1 span src=color:red}s{- @1 span src=color:red}{- @0 link "
         "src=u}|table:| tr:|  td:y",
         "HTML-spanobjects"},
        // Never closed, without a table: closed at the end.
        {"<p><a href=u>x", "{+ @0 link src=u}x{- @0 link src=u}"},
        // A link opened directly inside a table ends beside its start (text
        // between table tags is dropped).
        {"<table><tr><a href=u>x<td>y</td></tr></table>z",
         "{+ @0 link src=u}{- @0 link src=u}|table:| tr:|  td:y|z"},
    });
}

TEST(HTMLReader, Lists) {
    Html h(QByteArray(
        "<ol type=I><li>a</li></ol><ul><li>b<ul><li>c</li><li style=\"margin-left:2in\">d"
        "</li></ul></li></ul>"));
    ASSERT_GE(h.pars.size(), 4u);
    TWPRTFNumberStyleCollection* nums = h.d.props()->NumberStyles();
    auto numberOf = [&](TParagraph* p) {
        return static_cast<TWPRTFNumberingStyle*>(nums->GetStyle(p->AGetDef(WPAT_NumberStyle, 0)));
    };
    TWPRTFNumberingStyle* roman = numberOf(h.pars[0]);
    ASSERT_NE(roman, nullptr);
    EXPECT_EQ(roman->Style(), wp_lg_i);
    EXPECT_EQ(roman->TextA(), QStringLiteral("."));
    EXPECT_EQ(h.pars[0]->AGetDef(WPAT_NumberLevel, 0), 1);
    TWPRTFNumberingStyle* bullet = numberOf(h.pars[1]);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->Style(), wp_bullet);
    EXPECT_EQ(bullet->Indent(), 360);
    // Each level 1.27 cm further in, the bullet half of that before the
    // text (as word processors set a page's lists); an item's own margin
    // wins.
    EXPECT_EQ(h.pars[1]->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(h.pars[1]->AGetDef(WPAT_IndentFirst, 0), -360);
    EXPECT_EQ(h.pars[2]->AGetDef(WPAT_IndentLeft, 0), 1440);
    EXPECT_EQ(h.pars[3]->AGetDef(WPAT_IndentLeft, 0), 2880);
}

// Lists inside lists keep their level: a bullet list shows a disc, inside
// one other list (bullets or numbers) a white bullet, deeper a small
// square; "type" chooses one.
TEST(HTMLReader, NestedBulletListsShowTheBulletOfTheirLevel) {
    const QString disc(QChar(WPNumberStyleDefaults().BulletChar));
    const struct {
        const char* html;
        std::vector<QString> bullets; // of the numbered paragraphs, in order
    } cases[] = {
        {"<ul><li>a<ul><li>b<ul><li>c<ul><li>d</li></ul></li></ul></li></ul></li><li>e</li></ul>",
         {disc, QStringLiteral("\u25E6"), QStringLiteral("\u25AA"), QStringLiteral("\u25AA"),
          disc}},
        {"<ol><li>a<ul><li>b</li></ul></li></ol>", {QString(), QStringLiteral("\u25E6")}},
        {"<ul type=square><li>a</li></ul><ul><li>b<ul type=disc><li>c</li></ul></li></ul>",
         {QStringLiteral("\u25AA"), disc, disc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        ASSERT_NE(h.block, nullptr);
        TWPRTFNumberStyleCollection* nums = h.d.props()->NumberStyles();
        std::vector<QString> bullets;
        for (TParagraph* p : h.pars) {
            auto* style =
                static_cast<TWPRTFNumberingStyle*>(nums->GetStyle(p->AGetDef(WPAT_NumberStyle, 0)));
            if (!style || p->CharCount == 0) continue;
            bullets.push_back(style->Style() == wp_bullet ? style->TextB() : QString());
        }
        EXPECT_EQ(bullets, c.bullets);
    }
}

// Blocks of other programs' pages: each line of "pre" a paragraph of its
// own (also after "\r\n", without an empty line at the end); the terms
// and descriptions of "dl" and the caption of a figure in paragraphs of
// their own; "code" within the text stays in its paragraph.
TEST(HTMLReader, PreformattedLinesDefinitionsCaptionsAndCode) {
    RunCases({
        {"<pre>erste Zeile\n  zweite Zeile</pre>danach", "erste Zeile|  zweite Zeile|danach"},
        {"<pre>\na\r\nb\r\n\r\nc\n</pre><p>x</p>", "a|b||c|x"},
        {"<p>vor</p><dl>\n\t<dt>\n\tBegriff</dt><dd>\n\tErkl&auml;rung.</dd></dl><p>nach</p>",
         "vor|Begriff|Erkl\xC3\xA4rung.|nach"},
        {"<p>vor<figure><img alt=Bild><figcaption>Abbildung 1</figcaption></figure>nach",
         "vor|{Bild image}|Abbildung 1|nach"},
        {"<p>Der Befehl <code>ls -l</code> zeigt alles.</p>", "Der Befehl ls -l zeigt alles."},
        {"<pre><code>a\nb</code></pre>", "a|b"},
    });
    // The description is indented by 40 pixels unless a rule says more.
    Html dl(QByteArray("<html><head><style>dd.w{margin-left:1in}</style></head><body>"
                       "<dl><dt>T</dt><dd>D</dd></dl><dl><dd class=w>E</dd></dl></body></html>"));
    ASSERT_EQ(dl.pars.size(), 3u);
    EXPECT_EQ(dl.pars[0]->AGetDef(WPAT_IndentLeft, 0), 0);
    EXPECT_EQ(dl.pars[1]->AGetDef(WPAT_IndentLeft, 0), 600);
    EXPECT_EQ(dl.pars[2]->AGetDefInherited(WPAT_IndentLeft, 0), 1440);
    // Code is monospaced where the text around it is not.
    Html code(QByteArray("<p>Der Befehl <code>ls</code> zeigt</p>"));
    ASSERT_EQ(code.pars.size(), 1u);
    TParagraph* p = code.pars[0];
    auto fontAt = [&](int i) {
        return code.d.props()->GetFontName(code.Attr(p, i).Value(WPAT_CharFont));
    };
    EXPECT_EQ(fontAt(11), QStringLiteral("Courier New"));
    EXPECT_NE(fontAt(0), QStringLiteral("Courier New"));
    EXPECT_NE(fontAt(14), QStringLiteral("Courier New"));
    // The style sheet's rule for the element applies, as LibreOffice
    // writes it for its source text.
    Html sized(QByteArray("<html><head><style>code.western { font-family: \"Liberation Mono\", "
                          "monospace; font-size: 10pt }</style></head><body><p>a <code "
                          "class=\"western\">b</code> c</p></body></html>"));
    ASSERT_EQ(sized.pars.size(), 1u);
    const TWPCharAttr b = sized.Attr(sized.pars[0], 2);
    EXPECT_EQ(b.Value(WPAT_CharFontSize), 1000);
    EXPECT_EQ(sized.d.props()->GetFontName(b.Value(WPAT_CharFont)),
              QStringLiteral("Liberation Mono"));
}

// A definition list stands one line of the text's size apart from the text
// before and after it (the larger of two spaces that meet is kept); a list
// inside another, a figure and a larger space of the items' own add nothing.
TEST(HTMLReader, ADefinitionListStandsApartFromTheTextAroundIt) {
    const struct {
        const char* html;
        const char* spaces; // text, space before/after in twips, per paragraph
    } cases[] = {
        {"<p>vor</p><dl><dt>T</dt><dd>D</dd></dl><p>nach</p>",
         "vor 0/150|T 90/0|D 0/240|nach 0/150"},
        {"<p style=\"margin-bottom:5pt\">vor</p><dl><dt>T</dt></dl>nach",
         "vor 0/100|T 140/240|nach 0/0"},
        {"<p style=\"margin-bottom:0.5in\">vor</p><dl><dt>T</dt></dl>", "vor 0/720|T 0/240"},
        {"<pre>a\nb</pre><dl><dt>T<dd>D</dl>x", "a 0/0|b 0/0|T 240/0|D 0/240|x 0/0"},
        {"<dl><dt>A</dt><dd><dl><dt>B</dt></dl></dd><dt>C</dt></dl>", "A 240/0| 0/0|B 0/0|C 0/240"},
        {"<dl><dt>A</dt></dl><dl><dt>B</dt></dl>", "A 240/240|B 0/240"},
        {"<html><head><style>body { font-size: 10pt } dt { margin-top: 30pt } dd { "
         "margin-bottom: 1pt }</style></head><body><dl><dt>T</dt><dd>D</dd></dl></body></html>",
         "T 600/0|D 0/200"},
        {"<p>vor</p><figure><figcaption>Bild</figcaption></figure>nach",
         "vor 0/150|Bild 0/0|nach 0/0"},
        {"</dl><dt>T</dt><p>x</p>", "T 0/0|x 0/150"},
        {"<table><tr><td><p style=\"margin-bottom:10pt\">a</p></td><td><dl><dt>T</dt></dl>"
         "</td></tr></table>",
         " 0/0| 0/0|a 0/200|T 240/240"},
    };
    auto spaces = [](Html& h) {
        QStringList got;
        for (TParagraph* p : h.pars)
            got << QStringLiteral("%1 %2/%3")
                       .arg(p->Text())
                       .arg(p->AGetDefInherited(WPAT_SpaceBefore, 0))
                       .arg(p->AGetDefInherited(WPAT_SpaceAfter, 0));
        return got.join(u'|').toStdString();
    };
    for (const auto& c : cases) {
        Html h{QByteArray(c.html)};
        EXPECT_EQ(spaces(h), c.spaces) << c.html;
    }
    // The same as a tree of blocks.
    Html tree(QByteArray("<p>vor</p><dl><dt>T</dt><dd>D</dd></dl><p>nach</p>"),
              QStringLiteral("HTML"), Html::Tree::Div);
    EXPECT_EQ(spaces(tree), "vor 0/150|T 90/0|D 0/240|nach 0/150");
}

// Letter spacing of a style, in twips; "normal" takes it away.
TEST(HTMLReader, LetterSpacingOfStyles) {
    Html h(QByteArray("<p><span style=\"letter-spacing: 2.9pt\">Gesperrt</span> normal "
                      "<span style=\"letter-spacing:3px\">a<span style=\"letter-spacing:normal\">"
                      "b</span></span></p>"));
    ASSERT_EQ(h.pars.size(), 1u);
    TParagraph* p = h.pars[0];
    auto spacing = [&](int i) {
        const TWPCharAttr a = h.Attr(p, i);
        return a.HasCode(WPAT_CharSpacing) ? WPCharSpacingFromStored(a.Value(WPAT_CharSpacing)) : 0;
    };
    EXPECT_EQ(spacing(0), 58);
    EXPECT_EQ(spacing(9), 0);
    EXPECT_EQ(spacing(16), 45);
    EXPECT_EQ(spacing(17), 0);

    // A paragraph's own rule spaces all its letters, as LibreOffice writes
    // a paragraph style with spaced letters; as measured, under the
    // paragraph's characters.
    const struct {
        const char* html;
        int32_t twips;
    } paragraphs[] = {
        {"<p style=\"letter-spacing: 2.9pt\">Gesperrt</p>", 58},
        {"<p style=\"font-variant: small-caps; letter-spacing: 2.9pt\"><font size=2>Ausgabe</font>"
         "</p>",
         58},
        {"<style>p.g { letter-spacing: 3px }</style><p class=g>Gesperrt</p>", 45},
        {"<p style=\"letter-spacing: normal\">Gesperrt</p>", 0},
    };
    for (const auto& c : paragraphs) {
        SCOPED_TRACE(c.html);
        Html hp{QByteArray(c.html)};
        ASSERT_EQ(hp.pars.size(), 1u);
        TWPCharAttr own;
        const bool any = WPParagraphCharProps(hp.pars[0], own);
        const TWPCharAttr chars = hp.Attr(hp.pars[0], 0);
        int32_t stored = -1;
        if (chars.HasCode(WPAT_CharSpacing))
            stored = chars.Value(WPAT_CharSpacing);
        else if (any && own.HasCode(WPAT_CharSpacing))
            stored = own.Value(WPAT_CharSpacing);
        EXPECT_EQ(stored < 0 ? 0 : WPCharSpacingFromStored(stored), c.twips);
    }
}

// A table stands centred or right by its own "align" or in a centred or
// right-aligned block, as LibreOffice writes such tables ("<center><table>",
// "<div align=right><table>"); a picture with
// a border keeps a frame.
TEST(HTMLReader, CentredTablesAndFramedPictures) {
    const struct {
        const char* html;
        int32_t align;
    } tables[] = {
        {"<table align=center><tr><td>x</td></tr></table>", 8},
        {"<center><table width=300><tr><td>x</td></tr></table></center>", 8},
        {"<div align=center><table><tr><td>x</td></tr></table></div>", 8},
        {"<center><table align=left><tr><td>x</td></tr></table></center>", 2},
        // LibreOffice's table standing right.
        {"<div align=right><table width=302><tr><td>x</td></tr></table></div>", 16},
        {"<div align=right><table align=left><tr><td>x</td></tr></table></div>", 2},
        {"<table><tr><td>x</td></tr></table>", 0},
    };
    for (const auto& c : tables) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        ASSERT_FALSE(h.pars.empty());
        EXPECT_EQ(h.pars[0]->ParagraphType(), wpIsTable);
        EXPECT_EQ(h.pars[0]->AGetDef(WPAT_Box_Align, 0), c.align);
    }
    const struct {
        const char* html;
        TWPTextObjFrames frame;
    } pictures[] = {
        {"<img alt=a border=1 width=20 height=20>", {wpframe1pt}},
        {"<img alt=a border=\"3\" width=20 height=20>", {wpframe2pt}},
        {"<img alt=a style=\"border: 1px solid #000000\" width=20 height=20>", {wpframe1pt}},
        {"<img alt=a style=\"border: thin solid\" width=20 height=20>", {wpframe2pt}},
        {"<img alt=a border=2 style=\"border:none\" width=20 height=20>", {}},
        {"<img alt=a width=20 height=20>", {}},
    };
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        ASSERT_EQ(h.pars.size(), 1u);
        TWPTextObj* obj = nullptr;
        for (int i = 0; i < h.pars[0]->CharCount; ++i)
            if (TWPTextObj* o = h.pars[0]->GetObjectRef(i)) obj = o;
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->Frame(), c.frame);
    }
}

// The labels of ordered lists as a browser shows them: "1.", each "ol"
// counting on its own from 1 or from its "start", in its own kind ("a"
// from "c" with start 3); a start that is no number counts from 1.
TEST(HTMLReader, OrderedListsStartWhereTheySay) {
    struct ListCase {
        const char* html;
        const char* labels;
    };
    const ListCase cases[] = {
        {"<ol><li>a</li><li>b</li></ol>", "1.|2."},
        {"<ol start=\"5\"><li>F\xC3\xBC"
         "nf</li><li>Sechs</li></ol><ol><li>Neustart eins</li></ol>",
         "5.|6.|1."},
        {"<ol type=\"a\" start=\"3\"><li>c</li><li>d</li></ol>", "c.|d."},
        {"<ol type=\"I\" start=\"4\"><li>IV</li></ol>", "IV."},
        {"<ol start=\"x\"><li>a</li></ol><ol start=\"-3\"><li>b</li></ol>", "1.|1."},
        {"<ol><li>a<ol start=\"7\"><li>b</li></ol></li><li>c</li></ol>", "1.|7.|2."},
        {"<ol><li>a</li></ol><p>Text</p><ol><li>b</li></ol>", "1.|-|1."},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.html);
        Html h{QByteArray(c.html)};
        ASSERT_NE(h.block, nullptr);
        TWPFormatNumbering numbering;
        QStringList labels;
        for (TParagraph* p : h.pars) {
            if (p->CharCount == 0) continue;
            numbering.Count(p, {}, {});
            const QString label =
                p->AGetDef(WPAT_NumberStyle, 0) ? p->GetNumberText(false) : QString();
            labels << (label.isEmpty() ? QStringLiteral("-") : label);
        }
        EXPECT_EQ(labels.join(QLatin1Char('|')).toStdString(), c.labels);
    }
}

// What other word processors write into a page as "div" elements: the
// header and footer ("title"), and notes whose marks link to them ("id"
// "sdfootnote1", endnotes "sdendnote1") go into the document's header,
// footer and note objects; the body keeps only its own text, each note
// mark a note object that shows its number, an endnote's mark an endnote.
// Header and footer stand inside the page's margins, as those programs
// lay them out.
TEST(HTMLReader, HeaderFooterAndNoteElementsOfOtherProgramsLeaveTheBody) {
    const QByteArray page =
        "<html><head><meta charset=\"utf-8\"><style>@page { margin: 1in 0.5in 0.75in 0.5in "
        "} p { margin-bottom: 0.1in }</style></head><body><div title=\"header\"><p>Kopfzeile der "
        "Schule</p></div>"
        "<p>Text<a class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\">"
        "<sup>1</sup></a> und mehr<a class=\"sdendnoteanc\" name=\"sdendnote1anc\" "
        "href=\"#sdendnote1sym\"><sup>i</sup></a>.</p>"
        "<p>Zweiter Absatz</p>"
        "<div title=\"footer\"><p>Seite <sdfield "
        "type=PAGE>1</sdfield></p><div><p>innen</p></div></div>"
        "<div id=\"sdfootnote1\"><p class=\"sdfootnote\"><a class=\"sdfootnotesym\" "
        "name=\"sdfootnote1sym\" href=\"#sdfootnote1anc\">1</a>Die Fu\xC3\x9Fnote.</p>"
        "<p>Zweite Zeile</p></div>"
        "<div id=\"sdendnote1\"><p class=\"sdendnote\"><a class=\"sdendnotesym\" "
        "name=\"sdendnote1sym\" href=\"#sdendnote1anc\">i</a>Die Endnote.</p></div>"
        "</body></html>";
    Html h(page);
    ASSERT_NE(h.block, nullptr);
    EXPECT_EQ(h.Dump().toStdString(),
              "Text{ note src=Die Fu\xC3\x9Fnote.\nZweite Zeile} und mehr{ note src=Die Endnote.}.|"
              "Zweiter Absatz");
    auto textOf = [&](TWPPagePropertyKind kind) {
        TWPRTFDataBlock* b = h.d.doc.Find(kind, wpraOnAllPages, QString());
        QStringList lines;
        for (TParagraph* p = b ? b->_FFirstPar() : nullptr; p; p = p->Next()) {
            QString t;
            for (int i = 0; i < p->CharCount; ++i)
                if (!p->IsCharObject(i)) t += QChar(p->CharItem[size_t(i)]);
            lines << t;
        }
        return lines.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(textOf(wpIsHeader), "Kopfzeile der Schule");
    // LibreOffice's page number field is the field, not the number it
    // showed when it wrote the page.
    EXPECT_EQ(textOf(wpIsFooter), "Seite |innen");
    TWPRTFDataBlock* footer = h.d.doc.Find(wpIsFooter, wpraOnAllPages, QString());
    ASSERT_NE(footer, nullptr);
    QStringList fields;
    for (int i = 0; i < footer->_FFirstPar()->CharCount; ++i)
        if (TWPTextObj* o = footer->_FFirstPar()->GetObjectRef(i)) fields << o->Name();
    EXPECT_EQ(fields, QStringList{QStringLiteral("PAGE")});
    // No block of a note is left behind.
    for (int i = 0; i < h.d.doc.Count(); ++i)
        EXPECT_NE(h.d.doc.Items(i)->Kind(), wpIsFootnote);
    QStringList notes;
    for (TParagraph* p = h.block->_FFirstPar(); p; p = p->Next())
        for (int i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjFootnote)
                notes << (o->IParam() == WPNoteIsEndnote ? QStringLiteral("endnote")
                                                         : QStringLiteral("footnote"));
    EXPECT_EQ(notes.join(QLatin1Char(' ')).toStdString(), "footnote endnote");
    TTextHeader* sheet = h.d.doc.Header();
    EXPECT_EQ(sheet->MarginHeader(), 1440);
    EXPECT_EQ(sheet->MarginFooter(), 1080);
    // The footer's last line stands on the bottom margin: no margin below
    // its last paragraph; the others keep theirs.
    EXPECT_EQ(footer->_FFirstPar()->AGetDefInherited(WPAT_SpaceAfter, 0), 144);
    EXPECT_EQ(footer->LastPar()->AGetDefInherited(WPAT_SpaceAfter, 0), 0);
    // Only the body: the elements stay where they are.
    Html body(page, QStringLiteral("HTML--onlybody,"));
    ASSERT_NE(body.block, nullptr);
    EXPECT_TRUE(body.Dump().contains(QStringLiteral("Kopfzeile der Schule")));
}

// A note whose paragraph hangs its first line (LibreOffice's footnote
// style: "margin-left" with the same negative "text-indent") shows its
// number at the first line's start and its text at the indent, as that
// program draws it and writes it as RTF (a tab after the number). The note
// keeps the indents; without a hanging first line the text follows the
// number directly, and indents of its paragraph stay the note's.
TEST(HTMLReader, ANotesTextStandsAtTheIndentItsParagraphHangs) {
    const struct {
        const char* rule;  // the note paragraph's class rule
        const char* style; // its own "style"
        const char* source;
        int32_t left, first; // the note's indents, -1: none of its own
    } cases[] = {
        {"margin-left: 0.2in; text-indent: -0.2in", "", "\tTipp: Erst k\xC3\xBCrzen.", 288, -288},
        {"", "margin-left: 0.5cm; text-indent: -0.5cm", "\tTipp: Erst k\xC3\xBCrzen.", 283, -283},
        {"", "", "Tipp: Erst k\xC3\xBCrzen.", -1, -1},
        {"margin-left: 0.2in", "", "Tipp: Erst k\xC3\xBCrzen.", 288, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + c.style);
        const QByteArray page =
            QByteArray("<html><head><meta charset=\"utf-8\"><style>p.sdfootnote-western { "
                       "font-size: 10pt; ") +
            c.rule +
            " }</style></head><body><p>Ordne die Br\xC3\xBC"
            "che<a class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" "
            "href=\"#sdfootnote1sym\"><sup>1</sup></a>.</p>"
            "<div id=\"sdfootnote1\"><p class=\"sdfootnote-western\" style=\"" +
            c.style +
            "\"><a class=\"sdfootnotesym\" name=\"sdfootnote1sym\" "
            "href=\"#sdfootnote1anc\">1</a>Tipp:\n\tErst k\xC3\xBCrzen.</p></div></body></html>";
        Html h(page);
        ASSERT_NE(h.block, nullptr);
        TWPTextObj* note = nullptr;
        for (TParagraph* p = h.block->_FFirstPar(); p && !note; p = p->Next())
            for (int i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjFootnote)
                    note = o;
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Source().toStdString(), c.source);
        int32_t left = -1, first = -1;
        if (TWPTextStyle* own = note->Style()) {
            if (!own->AGet(WPAT_IndentLeft, left)) left = -1;
            if (!own->AGet(WPAT_IndentFirst, first)) first = -1;
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(first, c.first);
        // The number stands level with the text, as the file writes it.
        EXPECT_FALSE(WPNoteNumberRaised(note));
    }
}

// A word processor writes the gap between a page's text and its footer as
// the top margin of the footer's first paragraph. A page keeps room of its
// own above a footer that is not empty (kFooterTextDistanceTw); that much
// comes off the margin read, so that the text ends where the file's page
// ended it. Without that room (wpFooterMinimumDistanceToText) the margin
// stays as read; a margin smaller than the room becomes none; the header
// and the footer's other paragraphs keep theirs.
TEST(HTMLReader, AFootersTopMarginIsTheGapAboveItOnce) {
    const struct {
        const char* footer;
        bool ownRoomOff;
        int32_t first, second;
    } cases[] = {
        {"<p style=\"margin-top: 0.16in\">Seite</p>", false, 230 - kFooterTextDistanceTw, -1},
        {"<p style=\"margin-top: 0.16in\">Seite</p>", true, 230, -1},
        {"<p style=\"margin-top: 0.02in\">Seite</p>", false, 0, -1},
        {"<p style=\"margin-top: 0in\">Seite</p>", false, 0, -1},
        {"<p style=\"margin-top: 0.5in\">a</p><p style=\"margin-top: 0.1in\">b</p>", false,
         720 - kFooterTextDistanceTw, 144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.footer);
        const QByteArray page =
            QByteArray("<html><head><style>@page { margin: 0.79in }</style></head><body>"
                       "<div title=\"header\"><p style=\"margin-top: 0.2in\">Kopf</p></div>"
                       "<p>Text</p><div title=\"footer\">") +
            c.footer + "</div></body></html>";
        FormatUnits units;
        Document d;
        if (c.ownRoomOff) {
            TWPFormatOptions o = d.doc.FormatOptions();
            o.insert(wpFooterMinimumDistanceToText);
            d.doc.SetFormatOptions(o);
        }
        ASSERT_NE(ReadAs(d.doc, page, QStringLiteral("HTML")), nullptr);
        TWPRTFDataBlock* footer = d.doc.Find(wpIsFooter, wpraOnAllPages, QString());
        TWPRTFDataBlock* header = d.doc.Find(wpIsHeader, wpraOnAllPages, QString());
        ASSERT_TRUE(footer && header && footer->_FFirstPar());
        EXPECT_EQ(footer->_FFirstPar()->AGetDefInherited(WPAT_SpaceBefore, 0), c.first);
        if (c.second >= 0) {
            ASSERT_NE(footer->_FFirstPar()->Next(), nullptr);
            EXPECT_EQ(footer->_FFirstPar()->Next()->AGetDefInherited(WPAT_SpaceBefore, 0),
                      c.second);
        }
        EXPECT_EQ(header->_FFirstPar()->AGetDefInherited(WPAT_SpaceBefore, 0), 288);
    }
}

// List items and cells as other programs write them: every item's text in
// a "p" of its own, every cell's text too. The number stays with the text,
// and no cell keeps an empty paragraph after its last "p".
TEST(HTMLReader, ParagraphsInListItemsAndCells) {
    // The dump with "#" before the kind of every numbered paragraph.
    auto numbered = [](const Html& h) {
        QStringList entries = h.Entries();
        for (size_t i = 0; i < h.pars.size() && i < size_t(entries.size()); ++i) {
            QString& e = entries[qsizetype(i)];
            if (h.pars[i]->AGetDef(WPAT_NumberStyle, 0) > 0)
                e.insert(e.size() - e.trimmed().size(), QLatin1Char('#'));
        }
        return h.WithMarks(entries);
    };
    const struct {
        const char* html;
        const char* dump;
        Html::Tree tree = Html::Tree::Flat;
    } cases[] = {
        {"<ol><li><p>x</p></li></ol>", "#x"},
        {"<ol>\n\t<li><p style=\"margin-bottom: 0in\">a</p>\n\t</li>\n\t<li><p>b</p></li>\n</ol>",
         "#a|#b"},
        {"<ul><li><h2>x</h2></li></ul>y", "#x|y"},
        {"<ol><li><p>x</p><p>y</p></li></ol>", "#x|y"},
        // An item with text, then a "p": two paragraphs, the number on the first.
        {"<ul><li>a<p>b</p></li></ul>", "#a|b"},
        {"<ol><li><a name=m></a><p>x</p></li></ol>", "#{+m @0 mark}{-m @0 mark}|x"},
        // An empty item without a "p" stays an item of its own.
        {"<ol><li></li><li><p>x</p></li></ol>", "#|#x"},
        {"<ol><li><li><p>x</p></ol>", "#|#x"},
        // A "p" or "li" after a "p" in an item is no carry.
        {"<ol><li><p>x</p><li><p>y</ol>", "#x|#y"},
        {"<table><tr><td><ol><li><p>x</p></li></ol></td></tr></table>", "table:| tr:|  #td:x"},
        // Cells: one paragraph for one "p".
        {"<table><tr><td><p>x</p></td><td><p>y</p>\n</td></tr></table>",
         "table:| tr:|  td:x|  td:y"},
        {"<table><tr><td>a<p>b</p></td></tr></table>", "table:| tr:|  td:a|   b"},
        {"<table><tr><td><p>a</p><p>b</p></td></tr></table>", "table:| tr:|  td:a|   b"},
        {"<table><tr><td><p>a</p>b</td></tr></table>", "table:| tr:|  td:a|   b"},
        {"<table><tr><td><p></p></td></tr></table>", "table:| tr:|  td:"},
        // A cell closed by the next one, or by the row.
        {"<table><tr><td><p>x</p><td><p>y</p></tr></table>", "table:| tr:|  td:x|  td:y"},
        {"<table><tr><td><table><tr><td><p>in</p></td></tr></table></td></tr></table>",
         "table:| tr:|  td:|   table:|    tr:|     td:in"},
        {"<ol><li><p>x</p></li></ol>", "ol:| #x", Html::Tree::Div},
        {"<table><tr><td><p>x</p></td></tr></table>", "table:| tr:|  td:x", Html::Tree::Div},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h(QByteArray(c.html), QStringLiteral("HTML"), c.tree);
        ASSERT_NE(h.block, nullptr);
        EXPECT_EQ(numbered(h), QString::fromLatin1(c.dump));
    }
    // The item keeps its level and indent under the "p".
    Html h(QByteArray("<ol><li>a<ol><li><p>b</p></li></ol></li></ol>"));
    ASSERT_EQ(h.pars.size(), 2u);
    EXPECT_EQ(h.pars[1]->AGetDef(WPAT_NumberLevel, 0), 2);
    EXPECT_EQ(h.pars[1]->AGetDef(WPAT_IndentLeft, 0), 1440);
    EXPECT_EQ(h.pars[1]->AGetDef(WPAT_IndentFirst, 0), -360);
}

TEST(HTMLReader, Images) {
    const QByteArray png = kPng2x1;
    FormatUnits units;
    ImageUnit images;
    {
        Html h("<img src=\"data:image/png;base64," + png + "\" alt=pic>");
        ASSERT_EQ(h.pars.size(), 1u);
        TWPTextObj* o = h.pars[0]->GetObjectRef(0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ObjType(), wpobjImage);
        EXPECT_TRUE(o->Source().isEmpty());
        EXPECT_EQ(o->Name(), QStringLiteral("pic"));
        // Sized to its picture: 2 x 1 pixels.
        ASSERT_NE(o->ObjRef(), nullptr);
        int32_t w = 0, ht = 0;
        o->ObjRef()->GetContentsWH(w, ht, false);
        EXPECT_GT(w, ht);
        EXPECT_GT(ht, 0);
        EXPECT_EQ(o->Width(), w);
        EXPECT_EQ(o->Height(), ht);
        EXPECT_TRUE(o->Mode().contains(wpobjSizeToContents));
    }
    {
        Html h(QByteArray("<img src=nowhere.png width=50% height=10>"));
        TWPTextObj* o = h.pars[0]->GetObjectRef(0);
        ASSERT_NE(o, nullptr);
        TTextHeader* hd = h.d.doc.Header();
        EXPECT_EQ(o->Width(), (hd->PageWidth() - hd->LeftMargin() - hd->RightMargin()) / 2);
        EXPECT_EQ(o->Height(), 150);
        EXPECT_EQ(o->Source(), QStringLiteral("nowhere.png"));
    }
    {
        Html h(QByteArray("x<img src=a.png>"), QStringLiteral("HTML-noimages"));
        EXPECT_EQ(h.Dump(), QStringLiteral("x"));
    }
}

// A picture given only its width or only its height keeps its proportions;
// given both, it takes both as they stand. A side beyond any page stops at
// the largest size a picture can have: the side that followed from a huge
// one was wrapped round to a negative size.
TEST(HTMLReader, APictureGivenOneSideKeepsItsProportions) {
    // A 1 x 300 PNG, base64.
    const QByteArray tall =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAEsCAIAAACNMk6CAAAAFklEQVR42mNgYPjPMIpH8SgexUMAAwBjsSr"
        "knRlF8gAAAABJRU5ErkJggg==";
    FormatUnits units;
    ImageUnit images;
    struct Case {
        const char* size;
        QByteArray png;
        int32_t width, height; // twips
    };
    constexpr int32_t kLargest = 0x7FFFFF;
    const Case cases[] = {
        {"style=\"width:40.0mm\"", kPng2x1, 2268, 1134},
        {"style=\"height:10mm\"", kPng2x1, 1134, 567},
        {"width=96", kPng2x1, 1440, 720},
        {"height=48", kPng2x1, 1440, 720},
        {"style=\"width:40mm; height:10mm\"", kPng2x1, 2268, 567},
        {"width=96 height=96", kPng2x1, 1440, 1440},
        {"style=\"width:1mm\"", tall, 57, 17100},
        {"style=\"width:2000000in\"", tall, kLargest, kLargest},
        {"style=\"height:2000000in\"", kPng2x1, kLargest, kLargest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Html h("<p><img " + QByteArray(c.size) + " src=\"data:image/png;base64," + c.png +
               "\" align=left>Text");
        ASSERT_FALSE(h.pars.empty());
        TWPTextObj* o = h.pars[0]->GetObjectRef(0);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->ObjRef(), nullptr);
        EXPECT_NEAR(o->Width(), c.width, 1);
        EXPECT_NEAR(o->Height(), c.height, 1);
        // Both sides are known: the layout does not put the picture back
        // to its own size.
        EXPECT_FALSE(o->Mode().contains(wpobjSizeToContents));
    }
}

// A picture beside the text keeps "hspace" pixels free on its left and
// right and "vspace" above and below (kept as the shape properties'
// distances, in EMU): one at the left stands that far in from its lines'
// start and its paragraph's top; one at the right is put that far in by
// the layout. A picture in the line, and values that are no room, keep
// none.
TEST(HTMLReader, APictureBesideTheTextKeepsItsRoom) {
    FormatUnits units;
    struct Case {
        const char* img;
        int32_t relX, relY;
        int64_t side, topBottom; // EMU, -1: none
    };
    const Case cases[] = {
        {"<img src=a.png align=left hspace=10 vspace=4>", 150, 60, 95250, 38100},
        {"<img src=a.png align=right hspace=10>", 0, 0, 95250, -1},
        {"<img src=a.png align=center vspace=2>", 0, 30, -1, 19050},
        {"<img src=a.png hspace=10 vspace=4>", 0, 0, -1, -1},
        {"<img src=a.png align=left hspace=0 vspace=-3>", 0, 0, -1, -1},
        {"<img src=a.png align=left hspace=x vspace=10%>", 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.img);
        Html h(QByteArray(c.img) + "Text");
        ASSERT_FALSE(h.pars.empty());
        TWPTextObj* o = h.pars[0]->GetObjectRef(0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->RelX(), c.relX);
        EXPECT_EQ(o->RelY(), c.relY);
        EXPECT_EQ(WPWrapDistanceEmu(o, TWPWrapSide::Left), c.side);
        EXPECT_EQ(WPWrapDistanceEmu(o, TWPWrapSide::Right), c.side);
        EXPECT_EQ(WPWrapDistanceEmu(o, TWPWrapSide::Top), c.topBottom);
        EXPECT_EQ(WPWrapDistanceEmu(o, TWPWrapSide::Bottom), c.topBottom);
    }
}

TEST(HTMLReader, HostileInput) {
    std::vector<QByteArray> inputs;
    inputs.push_back("<table><tr><td colspan=0>a<td colspan=-5>b<td colspan=100000>c</table>");
    inputs.push_back("<table><tr><td rowspan=0>a<td rowspan=100000>b</tr><tr><td>c</table>");
    {
        QByteArray wide = "<table><tr>";
        for (int i = 0; i < 200; ++i)
            wide += "<td rowspan=2>x</td>";
        wide += "</tr><tr><td>y</td></tr></table>";
        inputs.push_back(wide);
    }
    inputs.push_back("a\xC3<b>b");
    for (const char* open : {"<script>", "<style>", "<title>", "<select>", "<textbox>"})
        inputs.push_back(QByteArray(open) + "text <b>more");
    inputs.push_back("&" + QByteArray(1 << 20, 'a'));
    {
        QByteArray nested;
        for (int i = 0; i < 10000; ++i)
            nested += "<table><tr><td>";
        inputs.push_back(nested + "x");
    }
    inputs.push_back("<p style=\"color:" + QByteArray(1 << 20, 'a') + "\">x");
    inputs.push_back("<style>p{color:rgb(99999,0,0);font-size:1e999pt}</style><p>x");
    {
        QByteArray comments = "<style>";
        for (int i = 0; i < 100000; ++i)
            comments += "/**/";
        inputs.push_back(comments + "</style>x");
    }
    inputs.push_back("<p style=\"font-family:'x\">y");
    inputs.push_back("<a title=\"" + QByteArray(1 << 20, 'x') + "\">y</a>");
    for (const QByteArray& in : inputs) {
        SCOPED_TRACE(in.left(60).toStdString());
        for (const char* format : {"HTML", "HTML-usebbcodes", "HTML-spanobjects"}) {
            Html h(in, QString::fromLatin1(format));
            EXPECT_NE(h.block, nullptr);
        }
    }
    // The capped spans: colspan=100000 makes 1000 cells, not 100,000.
    Html h(QByteArray("<table><tr><td colspan=100000>c</td></tr></table>"));
    EXPECT_EQ(h.pars.size(), 2u + 1000u);
}

// A style attribute longer than any real element needs is left out with
// one reader message for the file (parsing ten megabytes of it cost many
// times its size); the text of its element is read, and a long style
// within the limit still applies.
TEST(HTMLReader, OverlongStyleAttributesAreLeftOutAndSaidSo) {
    const auto styled = [](qsizetype length) {
        QByteArray style = "font-size:14pt;";
        style += QByteArray(length - style.size(), ' ');
        return style;
    };
    struct Case {
        const char* what;
        QByteArray html;
        bool styled; // the font size applies
        int reported;
    };
    // Around the limit (the attribute's value as written counts, quotes
    // and all).
    const QByteArray longest = styled(kHTMLMaxStyleLength - 16);
    const QByteArray overlong = styled(kHTMLMaxStyleLength + 16);
    const Case cases[] = {
        {"a long one taken", "<span style=\"" + longest + "\">Text</span>", true, 0},
        {"a little longer", "<span style=\"" + overlong + "\">Text</span>", false, 1},
        {"two of them, said once",
         "<span style=\"" + overlong + "\">Text</span><span style=\"" + overlong + "\">Text</span>",
         false, 1},
        {"ten megabytes", "<span style=\"" + styled(10 << 20) + "\">Text</span>", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Html h(c.html);
        ASSERT_NE(h.block, nullptr);
        ASSERT_FALSE(h.pars.empty());
        TParagraph* p = h.pars.front();
        EXPECT_TRUE(p->Text().startsWith(QStringLiteral("Text")));
        EXPECT_EQ(h.Attr(p, 0).Value(WPAT_CharFontSize) == 1400, c.styled);
        EXPECT_EQ(h.problems.count(QString::fromLatin1(kMsgHTMLStyleTooLong)), c.reported)
            << h.problems.join(u'|').toStdString();
    }
}

TEST(HTMLReader, UnclosedElementsReadInNearLinearTime) {
    QByteArray many;
    many += "<p><div>";
    for (int i = 0; i < 100000; ++i)
        many += "<b>";
    for (int i = 0; i < 20000; ++i)
        many += "<p>x";
    QByteArray brackets = "[";
    brackets += QByteArray(1 << 20, '[');
    QElapsedTimer t;
    t.start();
    {
        Html h(many);
        EXPECT_GE(h.pars.size(), 20000u);
    }
    {
        Html h(brackets, QStringLiteral("HTML-usebbcodes"));
        ASSERT_EQ(h.pars.size(), 1u);
        EXPECT_EQ(h.pars[0]->CharCount, brackets.size());
    }
    // Quadratic reading of these takes minutes even optimised.
    EXPECT_LT(t.elapsed(), 60000);
}

QString FixtureFolder() {
    QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                   .absolutePath() +
               QStringLiteral("/../../..");
    return QDir(root).filePath(QStringLiteral("tests/engine/formats/html/"));
}

QByteArray Fixture(const char* name) {
    QFile f(FixtureFolder() + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files written by other programs from the same letter read with its words
// and umlauts; bold stays bold.
TEST(HTMLReader, FilesOfOtherPrograms) {
    const struct {
        const char* file;
        const char* format;
        std::vector<const char*> words;
    } cases[] = {
        {"pandoc_brief.html",
         "HTML",
         {"Elternbrief", "fährt im März ins Schullandheim.", "Schlafsack mitbringen",
          "höchstens 20 €", "Dienstag", "Wanderung", "Mit freundlichen Grüßen"}},
        // AbiWord writes no blank before an inline element ("Klasse<span>").
        {"abiword_brief.html",
         "HTML",
         {"Elternbrief", "Liebe Eltern, die Klasse5a fährt imMärz ins Schullandheim.",
          "Mit freundlichen Grüßen"}},
        // libreoffice_brief.html: what LibreOffice 7.4.7 wrote of
        // libreoffice_brief_source.fodt ("soffice --headless --convert-to html"),
        // with its picture beside it.
        {"libreoffice_brief.html",
         "HTML",
         {"Elternbrief", "Liebe Eltern, die Klasse 5a fährt im März ins Schullandheim.",
          "Schlafsack und Kissen", "Regenjacke und feste Schuhe", "Anreise am Montag",
          "Wanderung am Dienstag", "Kosten je Kind", "höchstens 20 €",
          "Alles Weitere steht auf der", "Webseite der Schule", "Mit freundlichen Grüßen"}},
        {"clipboard_brief.txt",
         "HTML-waitforfragment,-utf8",
         {"Liebe Eltern, die Klasse 5a fährt im März ins Schullandheim.",
          "Mit freundlichen Grüßen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.isEmpty());
        if (QByteArray(c.format) == "HTML") {
            EXPECT_TRUE(TWPHTMLReader::AcceptsContents(bytes));
        }
        Html h(bytes, QString::fromLatin1(c.format));
        QStringList texts;
        bool bold5a = false;
        for (TParagraph* p : h.pars) {
            QString t;
            for (int i = 0; i < p->CharCount; ++i) {
                t += QChar(p->CharItem[size_t(i)]);
                if (p->CharItem[size_t(i)] == u'5' && i + 1 < p->CharCount &&
                    p->CharItem[size_t(i + 1)] == u'a')
                    bold5a = h.Styled(h.Attr(p, i), WPSTY_BOLD);
            }
            texts << t.trimmed();
        }
        const QString all = texts.join(QLatin1Char('\n'));
        for (const char* w : c.words)
            EXPECT_TRUE(all.contains(QString::fromUtf8(w))) << w << "\n" << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("Version:")));
        EXPECT_FALSE(all.contains(QStringLiteral("toc")));
        if (QByteArray(c.file) != "pandoc_brief.html") {
            EXPECT_TRUE(bold5a);
        }
    }
}

// The parts of the LibreOffice file: headings with the styles of its style
// block, a bulleted and a numbered list, a table with a column and a row
// span, a link and a picture loaded from beside the file.
TEST(HTMLReader, LibreOfficeFileParts) {
    FormatUnits units;
    ImageUnit images;
    Html h(Fixture("libreoffice_brief.html"), QStringLiteral("HTML"), Html::Tree::Flat,
           FixtureFolder());
    ASSERT_NE(h.block, nullptr);
    auto parWith = [&](const char* text) -> TParagraph* {
        for (TParagraph* p : h.pars) {
            QString t;
            for (int i = 0; i < p->CharCount; ++i)
                t += QChar(p->CharItem[size_t(i)]);
            if (t.contains(QString::fromUtf8(text))) return p;
        }
        return nullptr;
    };
    // Headings: "h1.western" and "h2.western" of the style block, with the
    // margins of the rules for "h1" and "h2" (0.08 and 0.14 inch).
    const struct {
        const char* text;
        const char* style;
        int32_t size;
        int32_t before, after; // twips
    } headings[] = {{"Elternbrief", "h1.western", 1800, 0, 115},
                    {"Was mitzubringen ist", "h2.western", 1600, 202, 115},
                    {"Ablauf", "h2.western", 1600, 202, 115}};
    for (const auto& c : headings) {
        SCOPED_TRACE(c.text);
        TParagraph* p = parWith(c.text);
        ASSERT_NE(p, nullptr);
        TWPRTFStyleElement* e = p->ABaseStyleElement();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Name(), QLatin1String(c.style));
        EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_CharFontSize, 0), c.size);
        EXPECT_EQ(p->AGetDefInherited(WPAT_SpaceBefore, 0), c.before);
        EXPECT_EQ(p->AGetDefInherited(WPAT_SpaceAfter, 0), c.after);
    }
    // Two bulleted and two numbered items.
    TWPRTFNumberStyleCollection* nums = h.d.props()->NumberStyles();
    int bullets = 0, numbered = 0;
    for (TParagraph* p : h.pars) {
        auto* n =
            static_cast<TWPRTFNumberingStyle*>(nums->GetStyle(p->AGetDef(WPAT_NumberStyle, 0)));
        if (!n) continue;
        if (n->Style() == wp_bullet) ++bullets;
        if (n->Style() == wp_1 && p->AGetDef(WPAT_NumberLevel, 0) == 1) ++numbered;
    }
    EXPECT_EQ(bullets, 2);
    EXPECT_EQ(numbered, 2);
    // Each item's number stands on its text; no numbered paragraph is empty.
    for (const char* item : {"Schlafsack und Kissen", "Regenjacke und feste Schuhe",
                             "Anreise am Montag", "Wanderung am Dienstag"}) {
        SCOPED_TRACE(item);
        TParagraph* p = parWith(item);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(nums->GetStyle(p->AGetDef(WPAT_NumberStyle, 0)), nullptr);
    }
    for (TParagraph* p : h.pars)
        if (p->AGetDef(WPAT_NumberStyle, 0) > 0) {
            EXPECT_GT(p->CharCount, 0);
        }
    // Every cell holds its text in its own paragraph, and nothing more; its
    // text stands at its top, as its row's "valign" says.
    for (TParagraph* p : h.pars) {
        if (!p->prop.contains(paprIsTable) || !p->ParentPar() ||
            p->ParentPar()->ParagraphType() != wpIsTableRow)
            continue;
        EXPECT_EQ(p->ChildPar(), nullptr);
        const bool placeholder = p->prop.contains(paprColMerge) || p->prop.contains(paprRowMerge);
        EXPECT_EQ(p->CharCount > 0, !placeholder);
        if (!placeholder) EXPECT_EQ(p->AGetDef(WPAT_VertAlignment, -1), 0);
    }
    // The table: the first cell spans two columns, the last one two rows.
    QStringList table;
    const QStringList entries = h.Entries();
    for (size_t i = 0; i < h.pars.size() && i < size_t(entries.size()); ++i) {
        const QString t = entries[qsizetype(i)].trimmed();
        if (t.startsWith(QStringLiteral("table:")) || t.startsWith(QStringLiteral("tr:")) ||
            t.startsWith(QStringLiteral("td:")))
            table << Html::Flags(h.pars[i]) + t;
    }
    EXPECT_EQ(
        table.join(QLatin1Char('|')),
        QString::fromUtf8("table:|tr:|td:Kosten je Kind|[cm]td:|td:höchstens 20 €|tr:|td:Fahrt|"
                          "td:Unterkunft|[rm]td:"));
    EXPECT_TRUE(h.Dump().contains(QStringLiteral(
        "Alles Weitere steht auf der {+ @0 link src=https://schule.example/fahrt}Webseite der "
        "Schule{- @0 link src=https://schule.example/fahrt}.")));
    // The picture: 8 x 6 pixels, shown at the 30 x 23 pixels of the tag.
    TParagraph* last = parWith("Mit freundlichen");
    ASSERT_NE(last, nullptr);
    TWPTextObj* img = last->GetObjectRef(0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->ObjType(), wpobjImage);
    EXPECT_EQ(img->Name(), QStringLiteral("Logo"));
    ASSERT_NE(img->ObjRef(), nullptr);
    int32_t w = 0, ht = 0;
    img->ObjRef()->GetContentsWH(w, ht, false);
    EXPECT_EQ(w * 6, ht * 8);
    EXPECT_EQ(img->Width(), 30 * 15);
    EXPECT_EQ(img->Height(), 23 * 15);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// The DIV tree: block elements become paragraphs whose children hold their
// content, and what follows a block comes after it.
// A block shows by its kind's tag in the native format: "p:" for a div or
// blockquote, "ol:" for a list.
TEST(HTMLReader, DivTree) {
    const struct {
        const char* html;
        const char* dump;
    } cases[] = {
        {"<div>a</div>b", "p:| a|b"},
        {"<div><p>a</p><p>b</p></div>c", "p:| a| b|c"},
        {"x<div><div>a</div>b</div>", "x|p:| p:|  a| b"},
        {"<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>d", "ol:| a| ol:|  b| c|d"},
        {"<div><table><tr><td>x</td></tr></table>y</div>z", "p:| table:|  tr:|   td:x| y|z"},
        {"<blockquote>q<br>r</blockquote>s", "p:| q\nr|s"},
        {"<table><tr><td><div>in</div>after</td></tr></table>",
         "table:| tr:|  td:|   p:|    in|   after"},
        // Unclosed blocks end with the text.
        {"<div><div><p>a", "p:| p:|  a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        Html h(QByteArray(c.html), QStringLiteral("HTML"), Html::Tree::Div);
        ASSERT_NE(h.block, nullptr);
        EXPECT_EQ(h.Dump(), QString::fromLatin1(c.dump));
    }
    // The flat mode reads the same input without levels.
    EXPECT_EQ(Html(QByteArray("<div><p>a</p><p>b</p></div>c")).Dump(), QStringLiteral("a|b|c"));
    // A block's attributes are its own; its paragraphs inherit them.
    Html h(QByteArray("<div align=center class=box><p>a</p></div>"), QStringLiteral("HTML"),
           Html::Tree::Div);
    ASSERT_EQ(h.pars.size(), 2u);
    EXPECT_EQ(h.pars[0]->AGetDef(WPAT_Alignment, 0), 1);
    EXPECT_EQ(h.pars[0]->AClass(), QStringLiteral("div"));
    EXPECT_FALSE(h.pars[1]->AHasAttrib(WPAT_Alignment));
    int32_t align = 0;
    EXPECT_TRUE(h.pars[1]->AGetInherited(WPAT_Alignment, align));
    EXPECT_EQ(align, 1);
}

TEST(HTMLReader, TextBoxesAndMissingImages) {
    {
        Html h(QByteArray("<img src=a.png alt=Bild><textbox>im Rahmen</textbox>danach"));
        TWPRTFDataBlock* box = nullptr;
        for (int i = 0; i < h.d.doc.Count(); ++i)
            if (h.d.doc.Items(i)->Kind() == wpIsOwnerSelected) box = h.d.doc.Items(i);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Name(), QStringLiteral("Bild"));
        ASSERT_NE(box->FirstPar(), nullptr);
        EXPECT_EQ(box->FirstPar()->Text(), QStringLiteral("im Rahmen"));
        // The text after the box goes on in the body.
        EXPECT_EQ(h.Dump(), QStringLiteral("{Bild image src=a.png}danach"));
    }
    {
        // A paragraph holds at most 65,535 objects: the image after them
        // cannot be inserted and leaves its source as text.
        QByteArray html;
        for (int i = 0; i < 0xFFFF; ++i)
            html += "<pagenr>";
        html += "<img src=voll.png>";
        Html h(html);
        ASSERT_EQ(h.pars.size(), 1u);
        EXPECT_TRUE(h.pars[0]->Text().endsWith(QStringLiteral("[missing:voll.png]")));
    }
}

} // namespace
} // namespace verbora
