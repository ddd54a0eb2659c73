// A web page opened, saved as a web page and opened again holds what it
// held at the first opening: the header and footer of its pages, the room
// around its pictures, its tables and notes.
#include "format_fixture.h"
#include "qt_printers.h"

#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/wrap_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::WriteAs;

class WebPageSavedAgain : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// The visible text of a block, one entry per paragraph; "" without it.
QString BlockText(TWPRTFDataCollectionBase& doc, TWPPagePropertyKind kind) {
    TWPRTFDataBlock* b = doc.Find(kind, wpraOnAllPages, QString());
    QStringList lines;
    for (TParagraph* p = b ? b->_FFirstPar() : nullptr; p; p = p->Next()) {
        QString t;
        for (int i = 0; i < p->CharCount; ++i)
            if (!p->IsCharObject(i)) t += QChar(p->CharItem[size_t(i)]);
        lines << t;
    }
    return lines.join(QLatin1Char('|'));
}

TEST_F(WebPageSavedAgain, HeaderAndFooterStayOnThePages) {
    // Saved, the header and footer came back as the first and last
    // paragraphs of the text.
    const QByteArray page = "<html><body>"
                            "<div title=\"header\"><p>Grundschule am Park</p></div>"
                            "<p>Erster Absatz</p><p>Zweiter Absatz</p>"
                            "<div title=\"footer\"><p style=\"margin-top: 0.16in\">Seite am "
                            "Fuss</p></div>"
                            "</body></html>";
    Document first;
    ReadAs(first.doc, page, QStringLiteral("HTML"));
    ASSERT_EQ(BlockText(first.doc, wpIsHeader), QStringLiteral("Grundschule am Park"));
    Document again;
    const QByteArray written = WriteAs(first.doc, QStringLiteral("HTML"));
    ReadAs(again.doc, written, QStringLiteral("HTML"));
    // The room above the footer's first line: the page's text ends that far
    // above it.
    const auto footerGap = [](Document& d) {
        TWPRTFDataBlock* b = d.doc.Find(wpIsFooter, wpraOnAllPages, QString());
        return b && b->_FFirstPar() ? b->_FFirstPar()->AGetDefInherited(WPAT_SpaceBefore, 0) : -1;
    };
    for (TWPPagePropertyKind kind : {wpIsHeader, wpIsBody, wpIsFooter}) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(BlockText(again.doc, kind).toStdString(),
                  BlockText(first.doc, kind).toStdString());
    }
    EXPECT_EQ(footerGap(again), footerGap(first));
}

TEST_F(WebPageSavedAgain, APictureBesideTheTextKeepsItsRoom) {
    // A picture file beside the page, shown 20 x 10 pixels beside the text.
    const QByteArray gif = "bild.gif";
    struct Case {
        const char* name;
        QByteArray attributes;
    } const cases[] = {
        {"left, both", "align=\"left\" hspace=\"19\" vspace=\"9\""},
        {"right, both", "align=\"right\" hspace=\"11\" vspace=\"6\""},
        {"left, beside only", "align=\"left\" hspace=\"6\""},
        {"left, none", "align=\"left\""},
    };
    const auto picture = [](Document& d) -> TWPTextObj* {
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next())
            for (int i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjImage) return o;
        return nullptr;
    };
    const auto room = [](TWPTextObj* o) {
        return QStringLiteral("%1 %2 %3 %4 x=%5 y=%6")
            .arg(WPWrapDistanceTwips(o, TWPWrapSide::Left))
            .arg(WPWrapDistanceTwips(o, TWPWrapSide::Right))
            .arg(WPWrapDistanceTwips(o, TWPWrapSide::Top))
            .arg(WPWrapDistanceTwips(o, TWPWrapSide::Bottom))
            .arg(o->RelX())
            .arg(o->RelY())
            .toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ReadAs(first.doc,
               "<html><body><p><img src=\"" + gif + "\" width=\"20\" height=\"10\" " +
                   c.attributes + "/>Der Text fliesst daneben.</p></body></html>",
               QStringLiteral("HTML"));
        TWPTextObj* before = picture(first);
        ASSERT_NE(before, nullptr);
        Document again;
        const QByteArray written = WriteAs(first.doc, QStringLiteral("HTML"));
        ReadAs(again.doc, written, QStringLiteral("HTML"));
        TWPTextObj* after = picture(again);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(room(after), room(before));
        EXPECT_EQ(after->Mode().contains(wpobjPositionAtRight),
                  before->Mode().contains(wpobjPositionAtRight));
    }
}

TEST_F(WebPageSavedAgain, ThePagesPaperAndMarginsStay) {
    // Saved, the paper size was lost: the page came back a fraction of a
    // point taller or in the program's default size, and a table row moved
    // to the page before.
    struct Case {
        const char* name;
        const char* rule;
    } const cases[] = {
        {"A4, margins one by one",
         "size: 8.27in 11.69in; margin-left: 0.98in; margin-right: 0.79in; margin-top: 0.79in; "
         "margin-bottom: 0.59in"},
        {"landscape, one margin", "size: 11.69in 8.27in; margin: 1in"},
        {"letter", "size: 8.5in 11in; margin: 0.5in 0.6in 0.7in 0.8in"},
    };
    const auto page = [](Document& d) {
        TTextHeader* h = d.doc.Header();
        return QStringLiteral("%1x%2 %3 %4 %5 %6")
            .arg(h->PageWidth())
            .arg(h->PageHeight())
            .arg(h->TopMargin())
            .arg(h->RightMargin())
            .arg(h->BottomMargin())
            .arg(h->LeftMargin())
            .toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ReadAs(first.doc,
               QByteArray("<html><head><style>@page { ") + c.rule +
                   " }\np { margin-bottom: 0.1in }</style></head><body><p>Text</p></body></html>",
               QStringLiteral("HTML"));
        Document again;
        ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
        EXPECT_EQ(page(again), page(first));
    }
}

TEST_F(WebPageSavedAgain, TheHeaderAndFooterStayWhereTheLetterHadThem) {
    // A letter whose header and footer stand nearer the paper's edge than
    // its text: saved, the page's margins were the text's, and the page
    // opened again put the header and footer there. The header moved down
    // and the footer up by a third of an inch, the text between them lost
    // room and a letter with a photo in its header took a page more.
    struct Case {
        const char* name;
        const char* page;
        const char* parts;
    } const cases[] = {
        {"header and footer", "\\sectd\\margtsxn1656\\margbsxn1656\\headery1152\\footery1152",
         "{\\header\\pard Grundschule am Park\\par}{\\footer\\pard Seite\\par}"},
        {"header only", "\\sectd\\margtsxn1656\\margbsxn1440\\headery720\\footery720",
         "{\\header\\pard Grundschule am Park\\par}"},
        {"footer only", "\\sectd\\margtsxn1440\\margbsxn1656\\headery720\\footery864",
         "{\\footer\\pard Seite\\par}"},
        {"neither", "\\sectd\\margtsxn1656\\margbsxn1656\\headery1152\\footery1152", ""},
    };
    // Where the header starts (without one: the text) below the paper's top
    // edge, and where the footer ends (without one: the text) above its
    // bottom edge.
    const auto place = [](Document& d) {
        TTextHeader* h = d.doc.Header();
        const bool header = d.doc.Find(wpIsHeader, wpraOnAllPages, QString()) != nullptr;
        const bool footer = d.doc.Find(wpIsFooter, wpraOnAllPages, QString()) != nullptr;
        return QStringLiteral("%1 %2, %3 %4")
            .arg(header ? QStringLiteral("header at") : QStringLiteral("text at"))
            .arg(header ? h->MarginHeader() : h->TopMargin())
            .arg(footer ? QStringLiteral("footer at") : QStringLiteral("text at"))
            .arg(footer ? h->MarginFooter() : h->BottomMargin())
            .toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ReadAs(first.doc,
               QByteArray("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\paperw11906\\paperh16838") +
                   c.page + c.parts + "\\pard Erster Absatz\\par}",
               QStringLiteral("RTF"), nullptr, testing::PageWords::ToDocument);
        Document again;
        ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"),
               nullptr, testing::PageWords::ToDocument);
        EXPECT_EQ(place(again), place(first));
    }
}

// Every row of every table of the body: its least height and its cells,
// each with its text, spans and whether another cell covers it.
std::string Tables(Document& d) {
    QStringList out;
    for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next()) {
        if (p->ParagraphType() != wpIsTable) continue;
        for (TParagraph* row = p->ChildPar(); row; row = row->NextPar()) {
            QStringList cells;
            for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
                QString text;
                for (TParagraph* c = cell; c; c = c->ChildPar() ? c->ChildPar() : nullptr)
                    text += c->Text();
                QString c = text.trimmed();
                if (cell->ColSpan() > 0) c += QStringLiteral(" cs%1").arg(cell->ColSpan());
                if (cell->RowSpan() > 0) c += QStringLiteral(" rs%1").arg(cell->RowSpan());
                if (cell->prop.contains(paprColMerge)) c += QStringLiteral(" <");
                if (cell->prop.contains(paprRowMerge)) c += QStringLiteral(" ^");
                cells << c;
            }
            out << QStringLiteral("h%1: ").arg(row->AGetDef(WPAT_BoxMinHeight, 0)) +
                       cells.join(QLatin1Char('|'));
        }
        out << QStringLiteral("--");
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WebPageSavedAgain, ATablesSpansAndRowHeightsStay) {
    struct Case {
        const char* name;
        QByteArray table;
    } const cases[] = {
        // The row under a block of two rows and two columns: its last cell
        // spanned three columns more than it had.
        {"block at the left",
         "<tr><td rowspan=\"2\" colspan=\"2\">Block</td><td>Eins</td><td>Zwei</td></tr>"
         "<tr><td>Drei</td><td>Vier</td></tr>"
         "<tr><td>F</td><td>S</td><td>S</td><td>A</td></tr>"},
        {"column down the middle",
         "<tr><td>Links</td><td rowspan=\"3\">Hoch</td><td colspan=\"2\">Breit</td></tr>"
         "<tr><td>Mitte</td><td>Rechts</td><td>Ganz</td></tr>"
         "<tr><td>Unten</td><td>Drunter</td><td>Ende</td></tr>"},
        // A cell's height made the row higher; saved, the row took the
        // height of its text.
        {"row heights",
         "<tr><td height=\"48\" style=\"padding: 0.04in\">Oben</td><td>Mitte</td></tr>"
         "<tr><td>Unten</td><td height=\"30\">Rechts</td></tr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ReadAs(first.doc,
               "<html><body><table width=\"100%\">" + c.table + "</table><p>Nach</p></body></html>",
               QStringLiteral("HTML"));
        Document again;
        ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
        EXPECT_EQ(Tables(again), Tables(first));
    }
}

TEST_F(WebPageSavedAgain, BordersKeepTheirKind) {
    // Saved, double, dashed and dotted lines came back as plain lines.
    const QByteArray page =
        "<html><body>"
        "<p style=\"border-top: none; border-bottom: 2.25pt double #000000\">Titel</p>"
        "<p style=\"border: 1.00pt dotted #000000\">Gepunktet</p>"
        "<table width=\"100%\"><tr>"
        "<td style=\"border-top: 2.25pt double #000000; border-bottom: 1px solid #000000; "
        "border-left: 2.25pt double #000000; border-right: none\">Nr.</td>"
        "<td style=\"border: 1.00pt dashed #000000\">Name</td>"
        "<td style=\"border-left: 3pt ridge #000000; border-right: 3pt groove #000000\">"
        "Wulst</td></tr></table>"
        "<p>Ende</p></body></html>";
    // Per paragraph and cell: its text and the kind of each line it has
    // (left, top, right, bottom; "-" where it has none).
    const auto kinds = [](Document& d) {
        QStringList out;
        const std::function<void(TParagraph*)> walk = [&](TParagraph* p) {
            for (; p; p = p->NextPar()) {
                int32_t flags = 0;
                p->AGetInherited(WPAT_BorderFlags, flags);
                QString line = p->Text().trimmed();
                int bit = 1;
                for (TWPBrdLine side : {brdLeft, brdTop, brdRight, brdBottom}) {
                    line += (flags & bit) ? QStringLiteral(" %1").arg(p->AGetBorderType(side))
                                          : QStringLiteral(" -");
                    bit <<= 1;
                }
                out << line;
                walk(p->ChildPar());
            }
        };
        walk(d.body()->_FFirstPar());
        return out.join(QLatin1Char('|')).toStdString();
    };
    Document first;
    ReadAs(first.doc, page, QStringLiteral("HTML"));
    ASSERT_NE(kinds(first).find("Titel - - - 4"), std::string::npos) << kinds(first);
    Document again;
    ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(kinds(again), kinds(first));
}

TEST_F(WebPageSavedAgain, AListItemsRoomAboveAndBelowStays) {
    // Saved, a list item lost its own room below and took the one of the
    // page's paragraph rule: the list grew longer by a little every item.
    const QByteArray page =
        "<html><head><style>p { margin-bottom: 0.1in }</style></head><body>"
        "<p>Vorher</p><ul>"
        "<li><p style=\"margin-bottom: 0.08in\">Schlafsack</p>"
        "<li><p style=\"margin-top: 0.05in; margin-bottom: 0in\">Taschenlampe</p></ul>"
        "<ol><li><p style=\"margin-bottom: 0.2in\">Anreise</p><li><p>Wanderung</p></ol>"
        "<p>Nachher</p></body></html>";
    // Each paragraph's text and the room above and below it.
    const auto spacing = [](Document& d) {
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next())
            out << QStringLiteral("%1 %2/%3")
                       .arg(p->Text().trimmed())
                       .arg(p->AGetDefInherited(WPAT_SpaceBefore, 0))
                       .arg(p->AGetDefInherited(WPAT_SpaceAfter, 0));
        return out.join(QLatin1Char('|')).toStdString();
    };
    Document first;
    ReadAs(first.doc, page, QStringLiteral("HTML"));
    // Numbered as the window's layout numbers the items before it saves.
    int32_t number = 0;
    for (TParagraph* p = first.body()->_FFirstPar(); p; p = p->Next()) {
        int32_t level = 0;
        bool skip = false;
        if (p->GetNumberStyle(level, skip)) p->SetNumber(++number);
    }
    ASSERT_EQ(number, 4);
    Document again;
    ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(spacing(again), spacing(first));
}

TEST_F(WebPageSavedAgain, AListThatCountsOnKeepsItsStart) {
    // Saved, a list that counted on from 3 counted from 1 again.
    struct Case {
        const char* name;
        QByteArray lists;
    } const cases[] = {
        {"numbers", "<ol><li>A</li><li>B</li></ol><ol type=\"a\"><li>x</li></ol>"
                    "<ol start=\"3\"><li>C</li><li>D</li></ol>"},
        {"letters", "<ol type=\"a\" start=\"5\"><li>e</li></ol>"},
        {"from one", "<ol start=\"1\"><li>A</li></ol>"},
        // Two lists of the same numbering one after the other: the second
        // counted on from the first.
        {"two lists", "<ol><li>A</li><li>B</li></ol><ol><li>C</li></ol>"},
    };
    // Each paragraph's text and the number its list starts from there (0:
    // it counts on).
    const auto starts = [](Document& d) {
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next())
            out << QStringLiteral("%1 %2")
                       .arg(p->Text().trimmed())
                       .arg(p->AGetDef(WPAT_NumberStart, 0));
        return out.join(QLatin1Char('|')).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ReadAs(first.doc, "<html><body>" + c.lists + "<p>Ende</p></body></html>",
               QStringLiteral("HTML"));
        Document again;
        ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
        EXPECT_EQ(starts(again), starts(first));
    }
}

TEST_F(WebPageSavedAgain, ListsNestedInAnItemKeepTheirLevel) {
    // Saved, numbered lists nested in an item of a list of the same
    // numbers came out one after the other at the first level: every item
    // stood at the left and the inner lists counted on in the outer one.
    struct Case {
        const char* name;
        QByteArray lists;
    } const cases[] = {
        {"one list", "<ol><li>Begruessung<ol><li>Schulleitung<ol><li>Rede</li>"
                     "<li>Elternbeirat</li></ol></li><li>Lehrer</li></ol></li>"
                     "<li>Auffuehrung</li></ol>"},
        // Each item in a list of its own, as another word processor writes
        // a list of levels.
        {"a list for each item",
         "<ol><li>Kapitel A</li></ol><ol><li>Kapitel B<ol><li>Punkt x</li></ol>"
         "<ol><li>Punkt y<ol><li>Kapitel C</li></ol></li></ol></li></ol>"
         "<ol><li>Kapitel D</li></ol>"},
        {"in a cell", "<table><tr><td><ol><li>Zelle<ol><li>Tiefer</li></ol></li>"
                      "<li>Weiter</li></ol></td></tr></table>"},
        {"bullets inside numbers", "<ol><li>Eins<ul><li>Punkt<ol><li>Tief</li></ol></li></ul>"
                                   "</li><li>Zwei</li></ol>"},
    };
    // Each paragraph's text, its numbering level and its label.
    const auto levels = [](Document& d) {
        d.body()->RenumberText();
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next()) {
            int32_t level = 0;
            bool skip = false;
            p->GetNumberStyle(level, skip);
            out << QStringLiteral("%1 %2 %3")
                       .arg(p->Text().trimmed())
                       .arg(level)
                       .arg(p->GetNumberText(false).trimmed());
        }
        return out.join(QLatin1Char('|')).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ReadAs(first.doc, "<html><body>" + c.lists + "<p>Ende</p></body></html>",
               QStringLiteral("HTML"));
        const QByteArray page = WriteAs(first.doc, QStringLiteral("HTML"));
        Document again;
        ReadAs(again.doc, page, QStringLiteral("HTML"));
        EXPECT_EQ(levels(again), levels(first)) << page.toStdString();
    }
}

TEST_F(WebPageSavedAgain, SpacedLettersAndCentredTablesStay) {
    // Saved, spaced letters came back unspaced and a centred table stood
    // at the left margin.
    const QByteArray page =
        "<html><body>"
        "<p style=\"letter-spacing: 2.9pt\">Ausgabe</p>"
        "<p>Vor <span style=\"letter-spacing: 1.4pt\">Wichtig</span> nach</p>"
        "<center><table width=\"302\"><tr><td>Befehl</td><td>Wirkung</td></tr></table>"
        "</center><p>Ende</p>"
        "<table width=\"302\" align=\"right\"><tr><td>Rechts</td></tr></table>"
        "<div>Unten</div></body></html>";
    // Per paragraph: its text, its own letter spacing and that of each
    // character that has one, and a table's box alignment.
    const auto looks = [](Document& d) {
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next()) {
            QString line = p->Text().trimmed();
            if (int32_t v = 0; p->AGet(WPAT_CharSpacing, v))
                line += QStringLiteral(" par%1").arg(WPCharSpacingFromStored(v));
            for (int i = 0; i < p->CharCount; ++i) {
                TWPStoredCharAttrInterface a(p->RTFProps());
                a.SetCharAttr(p->CharAttr[size_t(i)]);
                if (int32_t v = 0; a.GetCharSpacing(v) && v != 0)
                    line += QStringLiteral(" %1:%2").arg(i).arg(v);
            }
            if (p->ParagraphType() == wpIsTable)
                line += QStringLiteral(" box%1").arg(p->AGetDef(WPAT_Box_Align, 0));
            line += QStringLiteral(" align%1").arg(p->AGetDefInherited(WPAT_Alignment, 0));
            out << line;
        }
        return out.join(QLatin1Char('|')).toStdString();
    };
    Document first;
    ReadAs(first.doc, page, QStringLiteral("HTML"));
    Document again;
    ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(looks(again), looks(first));
}

TEST_F(WebPageSavedAgain, CapitalsStay) {
    // Saved, words in capitals came back in the letters they were typed
    // in, and small capitals as plain letters.
    const QByteArray page =
        "<html><body>"
        "<p><span style=\"text-transform: uppercase\">Wichtiger Hinweis</span>: Bitte</p>"
        "<p>Vor <span style=\"font-variant: small-caps\">Klein</span> nach</p>"
        "<p>Vor <b><span style=\"font-variant: small-caps; text-transform: uppercase\">Beides"
        "</span></b> nach</p>"
        "<p style=\"text-transform: uppercase\">Ganzer Absatz</p>"
        "<p style=\"font-variant: small-caps\">Klein gesetzt</p>"
        "</body></html>";
    // Per paragraph: its text and, for each run of characters, the
    // capitals it is shown in (U upper case, K small capitals).
    const auto capitals = [](Document& d) {
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next()) {
            QString line = p->Text().trimmed() + QLatin1Char(':');
            for (int i = 0; i < p->CharCount; ++i) {
                TWPStoredCharAttrInterface a(p->RTFProps());
                a.SetCharAttr(p->CharAttr[size_t(i)]);
                int32_t on = 0;
                if (!a.GetIntValue(WPAT_CharStyleON, on)) p->AGetInherited(WPAT_CharStyleON, on);
                line += (on & WPSTY_UPPERCASE)
                            ? ((on & WPSTY_SMALLCAPS) ? QLatin1Char('B') : QLatin1Char('U'))
                        : (on & WPSTY_SMALLCAPS) ? QLatin1Char('K')
                                                 : QLatin1Char('.');
            }
            out << line;
        }
        return out.join(QLatin1Char('|')).toStdString();
    };
    Document first;
    ReadAs(first.doc, page, QStringLiteral("HTML"));
    ASSERT_NE(capitals(first).find("UUUU"), std::string::npos);
    ASSERT_NE(capitals(first).find("KKKK"), std::string::npos);
    Document again;
    ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(capitals(again), capitals(first));

    // A letter from RTF whose heading style sets capitals: saved, the
    // heading came back in the letters it was typed in.
    Document letter;
    ReadAs(letter.doc,
           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1\\caps Titel;}{\\s2\\scaps Klein;}}"
           "\\pard\\s1 Wichtiger Hinweis\\par\\pard\\s2 Klein gesetzt\\par"
           "\\pard\\s0 Normal\\par}",
           QStringLiteral("RTF"));
    ASSERT_NE(capitals(letter).find("UUUU"), std::string::npos) << capitals(letter);
    Document letterAgain;
    ReadAs(letterAgain.doc, WriteAs(letter.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(capitals(letterAgain), capitals(letter));
}

TEST_F(WebPageSavedAgain, ALockedFieldKeepsItsText) {
    // A worksheet's date locked in its field: saved as a web page it came
    // back as a date field of its own, which shows the day it is opened.
    Document sheet;
    ReadAs(sheet.doc,
           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Datum: "
           "{\\field\\fldlock{\\*\\fldinst DATE \\\\@\"dd.MM.yyyy\" }{\\fldrslt 14.03.2026}} "
           "und heute {\\field{\\*\\fldinst DATE }{\\fldrslt 01.01.2020}}\\par}",
           QStringLiteral("RTF"));
    // The text a paragraph shows: a field counts as what it holds, marked
    // as a field ([...]) or as a locked one ({...}).
    const auto shown = [](Document& d) {
        QString out;
        TParagraph* p = d.body()->_FFirstPar();
        for (int i = 0; p && i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o) {
                out += QChar(p->CharItem[size_t(i)]);
                continue;
            }
            const bool locked = o->Mode().contains(wpobjLockEmbeddedText);
            out += (locked ? QStringLiteral("{") : QStringLiteral("[")) + o->Name() +
                   (locked ? QStringLiteral(":") + o->Params() + QStringLiteral("}")
                           : QStringLiteral("]"));
        }
        return out.toStdString();
    };
    ASSERT_EQ(shown(sheet), "Datum: {DATE:14.03.2026} und heute [DATE]");
    Document again;
    ReadAs(again.doc, WriteAs(sheet.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(shown(again), "Datum: 14.03.2026 und heute [DATE]");
}

TEST_F(WebPageSavedAgain, AReferenceToAPageKeepsItsPage) {
    // A letter's "see page 2" of another program, a reference to a
    // bookmarked heading's page: saved as a web page the number was gone,
    // the text read "auf Seite  unter".
    Document letter;
    ReadAs(letter.doc,
           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Die Kosten stehen auf Seite "
           "{\\field{\\*\\fldinst PAGEREF Kosten \\\\h }{\\fldrslt 2}} unter "
           "{\\field{\\*\\fldinst REF Kosten \\\\h }{\\fldrslt Kosten der Fahrt}}.\\par"
           "\\pard{\\*\\bkmkstart Kosten}Kosten der Fahrt{\\*\\bkmkend Kosten}\\par}",
           QStringLiteral("RTF"));
    const auto text = [](Document& d) {
        QString out;
        TParagraph* p = d.body()->_FFirstPar();
        for (int i = 0; p && i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o)
                out += QChar(p->CharItem[size_t(i)]);
            else if (o->ObjType() == wpobjReference)
                out += o->Source();
            else
                out += o->Params();
        }
        return out.toStdString();
    };
    ASSERT_EQ(text(letter), "Die Kosten stehen auf Seite 2 unter Kosten der Fahrt.");
    Document again;
    ReadAs(again.doc, WriteAs(letter.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(text(again), text(letter));
}

TEST_F(WebPageSavedAgain, TabStopsStay) {
    // A reply slip opened from RTF and saved as a web page: its tab stops
    // were lost, the text after a tab went to the default stops.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
        "\\pard\\tx2835 Name:\\tab Wert\\par"
        "\\pard\\tx1134\\tqc\\tx4536\\tqdec\\tx6810 A\\tab B\\tab C\\tab 1,5\\par"
        "\\pard\\tqr\\tlul\\tx9638 Unterschrift:\\tab\\par"
        "\\pard Ohne\\par}";
    // Per paragraph: its text (a tab as "|") and its tab stops, each as its
    // kind and its place to a hundredth of an inch, the web page's unit.
    const auto tabs = [](Document& d) {
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next()) {
            QString line = p->Text().replace(QLatin1Char('\t'), QLatin1Char('|'));
            for (int i = 0; i < p->TabstopCount(); ++i) {
                int32_t pos = 0, color = 0;
                TTabFill fill = tkNoFill;
                TTabKind kind = tkLeft;
                if (p->TabstopGet(i, pos, color, fill, kind))
                    line += QStringLiteral(" %1@%2").arg(int(kind)).arg(std::lround(pos / 14.4));
            }
            out << line;
        }
        return out.join(QLatin1Char('\n')).toStdString();
    };
    Document first;
    ReadAs(first.doc, rtf, QStringLiteral("RTF"));
    ASSERT_NE(tabs(first).find("Name:|Wert 0@197"), std::string::npos) << tabs(first);
    Document again;
    ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(tabs(again), tabs(first));
}

TEST_F(WebPageSavedAgain, NotesKeepTheirText) {
    // Saved, a note's text was lost: the text showed a raised 0 where its
    // mark stood and the notes after the text were gone. A note whose
    // number hangs before its text lost the room between them: the number
    // ran into the first word.
    const QByteArray page =
        "<html><body><p>Eine Quelle<a class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" "
        "href=\"#sdfootnote1sym\"><sup>1</sup></a> und eine Anmerkung<a class=\"sdendnoteanc\" "
        "name=\"sdendnote1anc\" href=\"#sdendnote1sym\"><sup>i</sup></a> &amp; mehr.</p>"
        "<p>Ein Tipp<a class=\"sdfootnoteanc\" name=\"sdfootnote2anc\" "
        "href=\"#sdfootnote2sym\"><sup>2</sup></a>.</p>"
        "<div id=\"sdfootnote1\"><p style=\"font-size: 10pt\"><a class=\"sdfootnotesym\" "
        "name=\"sdfootnote1sym\" href=\"#sdfootnote1anc\">1</a>Die Fu\xC3\x9Fnote &lt;a&gt;.</p>"
        "<p>Zweite Zeile</p></div>"
        "<div id=\"sdfootnote2\"><p style=\"margin-left: 0.2in; text-indent: -0.2in\">"
        "<a class=\"sdfootnotesym\" name=\"sdfootnote2sym\" href=\"#sdfootnote2anc\">2</a>"
        "Tipp:\n\tBringe die Br\xC3\xBC"
        "che auf einen Nenner.</p></div>"
        "<div id=\"sdendnote1\"><p><a class=\"sdendnotesym\" name=\"sdendnote1sym\" "
        "href=\"#sdendnote1anc\"><sup>i</sup></a>Die Endnote.</p></div></body></html>";
    // The text and every note of the body: its text, whether it is an
    // endnote, whether its number is raised, its text's size and its
    // indents.
    const auto notes = [](Document& d) {
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next()) {
            out << p->Text().trimmed();
            for (int i = 0; i < p->CharCount; ++i) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (!o || o->ObjType() != wpobjFootnote) continue;
                TWPTextStyle* own = o->Style();
                out << QStringLiteral("note %1 %2 %3 %4 %5/%6")
                           .arg(o->Source())
                           .arg(o->IParam())
                           .arg(WPNoteNumberRaised(o))
                           .arg(own ? own->AGetDef(WPAT_CharFontSize, 0) : 0)
                           .arg(own ? own->AGetDef(WPAT_IndentLeft, 0) : 0)
                           .arg(own ? own->AGetDef(WPAT_IndentFirst, 0) : 0);
            }
        }
        return out.join(QLatin1Char('|')).toStdString();
    };
    Document first;
    ReadAs(first.doc, page, QStringLiteral("HTML"));
    ASSERT_NE(notes(first).find("Zweite Zeile"), std::string::npos);
    ASSERT_NE(notes(first).find("\tTipp: Bringe"), std::string::npos);
    Document again;
    ReadAs(again.doc, WriteAs(first.doc, QStringLiteral("HTML")), QStringLiteral("HTML"));
    EXPECT_EQ(notes(again), notes(first));
}

// Headings and items of one numbering with text between them (as other
// programs write a numbered outline) keep their numbers in the saved web
// page: each list there starts where the numbering stood. Before, every
// list of the page counted from 1 again ("1., 1., 1.").
TEST_F(WebPageSavedAgain, NumbersThatCountOnPastTextStayInASavedWebPage) {
    const auto rtf = [](const char* nfc, const char* second) {
        return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                          "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc") +
               nfc +
               "\\leveljc0\\levelstartat1{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}"
               "\\fi-432\\li432}{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1"
               "{\\leveltext \\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-576\\li576}\\listid1}}"
               "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
               "\\pard\\plain\\ls1\\ilvl0 Eins\\par\\pard\\plain Text.\\par"
               "\\pard\\plain\\ls1\\ilvl0 Zwei\\par\\pard\\plain\\ls1\\ilvl1 Unter\\par"
               "\\pard\\plain Text.\\par\\pard\\plain\\ls1\\ilvl1 " +
               second + "\\par\\pard\\plain\\ls1\\ilvl0 Drei\\par\\pard\\plain Ende.\\par}";
    };
    struct Case {
        const char* name;
        QByteArray file;
        const char* labels;
    } const cases[] = {
        {"numbers", rtf("0", "Weiter"), "1.|2.|1.|2.|3."},
        {"letters", rtf("4", "Weiter"), "a.|b.|1.|2.|c."},
    };
    // The label the layout gives each numbered paragraph, in text order.
    const auto labels = [](Document& d) {
        d.body()->RenumberText();
        QStringList out;
        for (TParagraph* p = d.body()->_FFirstPar(); p; p = p->Next())
            if (!p->GetNumberText(false).isEmpty()) out << p->GetNumberText(false).trimmed();
        return out.join(QLatin1Char('|')).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document first;
        ASSERT_TRUE(ReadAs(first.doc, c.file, QStringLiteral("RTF")));
        ASSERT_EQ(labels(first), c.labels);
        const QByteArray page = WriteAs(first.doc, QStringLiteral("HTML"));
        Document again;
        ReadAs(again.doc, page, QStringLiteral("HTML"));
        EXPECT_EQ(labels(again), c.labels) << page.toStdString();
    }
}

} // namespace
} // namespace verbora
