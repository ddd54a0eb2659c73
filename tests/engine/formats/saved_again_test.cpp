// A document of another program, saved by this program in its own format or
// as RTF and read again, shows what it showed: the paragraphs laid out (not
// hidden), their text and what their look is made of.
#include "format_fixture.h"
#include "qt_printers.h"

#include "engine/layout/paragraph_char_props.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::ParagraphsDepthFirst;
using testing::ReadAs;
using testing::WriteAs;

class SavedAgain : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// The formats a user saves a document in to open it again.
const char* const kSaveFormats[] = {"VERBORA", "RTF"};

// The text of every paragraph of text the layout shows (tables and rows
// only hold them, also when they hold nothing), in reading order.
QStringList ShownParagraphs(TWPRTFDataBlock* body) {
    QStringList out;
    for (TParagraph* p : ParagraphsDepthFirst(body))
        if (!p->HasChildren() && !p->Hidden() && p->ParagraphType() != wpIsTable &&
            p->ParagraphType() != wpIsTableRow)
            out << QStringLiteral("%1:%2").arg(int(p->ParagraphType())).arg(p->Text());
    return out;
}

TEST_F(SavedAgain, EmptyParagraphsOfAnHtmlPageStayUnseen) {
    // An empty paragraph of an HTML page is not shown; saved and read
    // again, it must not turn into an empty line.
    struct Case {
        const char* name;
        QByteArray html;
    } const cases[] = {
        {"between paragraphs", "<p>Aaa</p><p>\n</p><p>Bbb</p>"},
        {"at the end", "<p>Aaa</p><p>Bbb</p><p> </p>"},
        {"in a division", "<div><p>Aaa</p><p> </p></div><div><p>Bbb</p></div>"},
        {"in a cell", "<table><tr><td><p>Aaa</p><p></p><p>Bbb</p></td><td>Ccc</td></tr></table>"
                      "<p>Ddd</p>"},
        // A word processor writes rows without cells between a table's
        // rows; they must not become empty lines in the next row's cell.
        {"rows without cells", "<table><tr><td>Aaa</td><td>Bbb</td></tr><tr></tr><tr></tr>"
                               "<tr><td>Ccc</td><td>Ddd</td></tr></table><p>Eee</p>"},
    };
    for (const Case& c : cases) {
        Document first;
        ReadAs(first.doc, "<html><body>" + c.html + "</body></html>", QStringLiteral("HTML"));
        const QStringList shown = ShownParagraphs(first.body());
        for (const char* format : kSaveFormats) {
            SCOPED_TRACE(std::string(c.name) + " as " + format);
            Document again;
            ReadAs(again.doc, WriteAs(first.doc, QString::fromLatin1(format)),
                   QString::fromLatin1(format));
            EXPECT_EQ(ShownParagraphs(again.body()), shown);
        }
    }
}

TEST_F(SavedAgain, AStylesFontAndSizeStayWhenTheyAreTheDocumentsDefault) {
    // A heading in the document's default font and size, based on a body
    // style in others: written without them, the heading would take the
    // body style's.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}"
        "{\\f1\\froman Liberation Serif;}}"
        "{\\stylesheet{\\s0\\f1\\fs28 Normal;}{\\s1\\sbasedon0\\f0\\fs24\\b Heading 1;}}"
        "\\pard\\plain\\s1\\f0\\fs24\\b Heading\\par"
        "\\pard\\plain\\s0\\f1\\fs28 Body\\par}";
    // The font and size a paragraph's style gives its text.
    const auto styleLook = [](TWPRTFDataBlock* body, int n) {
        TParagraph* p = body->_FFirstPar();
        while (p && n-- > 0)
            p = p->NextPar();
        int32_t font = -1, size = 0;
        TWPTextStyle* style = p ? p->ABaseStyle() : nullptr;
        if (style) {
            style->AGetInherited(WPAT_CharFont, font);
            style->AGetInherited(WPAT_CharFontSize, size);
        }
        return QStringLiteral("%1 %2")
            .arg(font >= 0 ? p->RTFProps()->GetFontName(font) : QString())
            .arg(size);
    };
    Document first;
    ReadAs(first.doc, rtf, QStringLiteral("RTF"));
    ASSERT_EQ(styleLook(first.body(), 0), QStringLiteral("Liberation Sans 1200"));
    ASSERT_EQ(styleLook(first.body(), 1), QStringLiteral("Liberation Serif 1400"));
    for (const char* format : kSaveFormats) {
        SCOPED_TRACE(format);
        Document again;
        ReadAs(again.doc, WriteAs(first.doc, QString::fromLatin1(format)),
               QString::fromLatin1(format));
        EXPECT_EQ(styleLook(again.body(), 0), styleLook(first.body(), 0));
        EXPECT_EQ(styleLook(again.body(), 1), styleLook(first.body(), 1));
    }
}

TEST_F(SavedAgain, AParagraphsOwnCharacterLookStaysWithItsText) {
    // A web page's paragraph in capitals, spaced, bold or coloured as a
    // whole: the look belongs to the paragraph, and the saved file must give
    // it to the paragraph's text.
    const char* const looks[] = {
        "font-variant:small-caps", "letter-spacing:2pt", "font-weight:bold",
        "font-style:italic",       "color:#c00000",      "font-size:15pt",
    };
    // The look of a paragraph's characters as the layout takes it: the
    // paragraph's own values under its characters'.
    const auto charLook = [](TWPRTFDataBlock* body) {
        QStringList out;
        for (TParagraph* p : ParagraphsDepthFirst(body)) {
            if (p->CharCount == 0) continue;
            TWPCharAttr own, run, merged;
            WPParagraphCharProps(p, own);
            p->RTFProps()->Attributes()->GetCharAttr(
                std::as_const(p->CharAttr)[0] & WPCharAttrIndexBits, run);
            if (!p->RTFProps()->Attributes()->MergeCharAttr(own, run, merged)) merged = own;
            int32_t on = merged.Value(WPAT_CharStyleON) & merged.Value(WPAT_CharStyleMask);
            // A text without a size is in 12 pt, the size RTF names for it.
            const int32_t size = merged.Value(WPAT_CharFontSize);
            const QString color =
                merged.HasCode(WPAT_CharColor)
                    ? ColorToHTML(p->RTFProps()->GetColorTable(merged.Value(WPAT_CharColor)))
                    : QString();
            out << QStringLiteral("%1: styles=%2 spacing=%3 color=%4 size=%5")
                       .arg(p->Text())
                       .arg(on)
                       .arg(merged.Value(WPAT_CharSpacing))
                       .arg(color)
                       .arg(size > 0 ? size : 1200);
        }
        return out;
    };
    for (const char* look : looks) {
        Document first;
        ReadAs(first.doc,
               QByteArray("<html><body><p style=\"") + look +
                   "\">Ausgabe</p><p>Text</p></body></html>",
               QStringLiteral("HTML"));
        const QStringList before = charLook(first.body());
        for (const char* format : kSaveFormats) {
            SCOPED_TRACE(std::string(look) + " as " + format);
            Document again;
            ReadAs(again.doc, WriteAs(first.doc, QString::fromLatin1(format)),
                   QString::fromLatin1(format));
            EXPECT_EQ(charLook(again.body()), before);
        }
    }
}

} // namespace
} // namespace verbora
