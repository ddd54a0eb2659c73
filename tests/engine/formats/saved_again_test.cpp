// A document of another program, saved by this program in its own format or
// as RTF and read again, shows what it showed: the paragraphs laid out (not
// hidden), their text and what their look is made of.
#include "format_fixture.h"

#include "engine/model/paragraph.h"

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
// only hold them), in reading order.
QStringList ShownParagraphs(TWPRTFDataBlock* body) {
    QStringList out;
    for (TParagraph* p : ParagraphsDepthFirst(body))
        if (!p->HasChildren() && !p->Hidden())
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

} // namespace
} // namespace verbora
