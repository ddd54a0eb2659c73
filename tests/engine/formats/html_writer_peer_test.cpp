// The documents the HTML peer check hands to other programs
// (tests/peers/run.sh): each is written as HTML and as XHTML together with
// the word sequence of its body. Here every word must be found, in order,
// in the text the HTML carries outside its tags (entities decoded); with
// KESTO_HTML_PEER_DIR set the files are kept there for the peers.
#include "format_fixture.h"

#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::WriteAs;

// The text of a page outside its tags, the head and the style sheet, with
// the references decoded: a small decoder for what this writer writes.
QString VisibleText(const QByteArray& html) {
    QString s = QString::fromUtf8(html);
    // The dot has to match line ends too, because the head spans several lines. Otherwise the
    // rules of the style sheet would stay behind and be counted as words.
    s.remove(QRegularExpression(QStringLiteral("<head>.*</head>"),
                                QRegularExpression::DotMatchesEverythingOption));
    // These ends turn into blanks before the tags go, so that text on both sides stays two words
    // even where the page has no line end between them.
    s.replace(QRegularExpression(QStringLiteral("<br/>|</div>|</p>|</td>|</li>")),
              QStringLiteral(" "));
    // Tags are dropped while a "<" of the text is still "&lt;". If the references were decoded
    // first, the word "<wir>" of the first fixture would be deleted as a tag.
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        // Counts on a semicolon after each "&". Setting i to it lets the loop's own step go on
        // behind the reference.
        const qsizetype end = s.indexOf(QLatin1Char(';'), i);
        const QString name = s.mid(i + 1, end - i - 1);
        i = end;
        // The hexadecimal form is tested first because "#x2022" also begins with "#". There "2022"
        // is read in base 16, while "#228" below is decimal.
        if (name.startsWith(QLatin1String("#x"))) {
            const char32_t cp = name.mid(2).toUInt(nullptr, 16);
            out += QString::fromUcs4(&cp, 1);
        } else if (name.startsWith(QLatin1Char('#'))) {
            const char32_t cp = name.mid(1).toUInt();
            out += QString::fromUcs4(&cp, 1);
        } else if (name == QLatin1String("lt")) {
            out += QLatin1Char('<');
        } else if (name == QLatin1String("gt")) {
            out += QLatin1Char('>');
        } else if (name == QLatin1String("amp")) {
            out += QLatin1Char('&');
        } else if (name == QLatin1String("nbsp")) {
            out += QChar(0xA0);
        } else if (name == QLatin1String("pound")) {
            out += QChar(0xA3);
        }
    }
    // Variation selectors and joiners of emoji sequences are no words.
    out.remove(QChar(0xFE0F));
    return out;
}

// Clears the interface first, so the number returned stands for bold alone. It comes from the
// props passed in and is meant for runs of the same document.
uint32_t Bold(TWPRTFProps* props) {
    TWPStoredCharAttrInterface a(props);
    a.Clear();
    a.IncludeStyle(afsBold);
    return a.CharAttr();
}

void AddObject(TParagraph* p, TWPTextObjType type, const QString& name, const QString& source,
               int32_t cparam) {
    TWPTextObj* o = p->Append(type, name, 0);
    o->SetSource(source);
    o->SetCParam(cparam);
}

void AddPair(TParagraph* p, TWPTextObjType type, const QString& name, const QString& source,
             const QString& inner) {
    // The opening object draws a new tag and the closing one copies it, which ties the two
    // together. The inner text goes in at the paragraph's end between the two calls, so the order
    // of the three steps is what puts it inside the pair.
    TWPTextObj* o = p->Append(type, false, name, source, 0);
    o->NewTag();
    p->InsertQuickly(p->CharCount, inner, 0);
    p->Append(type, true, name, source, 0)->SetTag(o->Tag());
}

struct Fixture {
    const char* name;
    std::function<void(Document&)> build;
};

const Fixture kFixtures[] = {
    {"text",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->InsertQuickly(0, QStringLiteral("Sehr geehrte "), Bold(d.props()));
         p->InsertQuickly(
             p->CharCount,
             QStringLiteral("Eltern, <wir> & \"ihr\" freuen uns \u00fcber \u20ac 12,50 "
                            "\u00bd \u00b1 \u0416uk \u65e5 \u00a3 \U0001F600."),
             0);
         TParagraph* q = p->AppendNewPar(true);
         q->SetText(QStringLiteral("Zweite\tZeile mit Gru\u00df"));
         // No blank stands on either side of this object, so the page must show the dash inside
         // one word, "Gruß-Ende". The bullet further down is joined to "Punkt" in the same way.
         AddObject(q, wpobjTextObject, QStringLiteral("UNICODEC"), QString(), 0x2013);
         q->InsertQuickly(q->CharCount, QStringLiteral("Ende und "), 0);
         AddObject(q, wpobjTextObject, QStringLiteral("UNICODEC"), QString(), 0x2022);
         q->InsertQuickly(q->CharCount, QStringLiteral("Punkt"), 0);
     }},
    {"lists",
     [](Document& d) {
         TWPRTFNumberStyleCollection* nums = d.props()->NumberStyles();
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Liste"));
         for (TWPNumberStyle k : {wp_1, wp_lg_i, wp_a, wp_bullet}) {
             const int32_t id = nums->AddNumberStyle(k, QString(), QStringLiteral("."), QString(),
                                                     360, 0, false, 0, 0);
             for (int i = 1; i <= 2; ++i) {
                 // The new paragraph becomes p, so the next item follows it. Each kind has its own
                 // number style, which makes four lists of two items side by side.
                 p = p->AppendNewPar(true);
                 p->SetText(QStringLiteral("Punkt%1%2").arg(int(k)).arg(i));
                 p->ASet(WPAT_NumberStyle, id);
             }
         }
         p->AppendNewPar(true)->SetText(QStringLiteral("Schluss"));
     }},
    {"tables",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Vor der Tabelle"));
         TParagraph* table = TParagraph::CreateTable(p);
         for (int r = 0; r < 2; ++r) {
             TParagraph* row = table->AppendNewRow(true);
             TParagraph* cell = nullptr;
             for (int c = 0; c < 3; ++c) {
                 cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
                 cell->SetText(QStringLiteral("Zelle%1%2").arg(r).arg(c));
                 cell->ASet(WPAT_COLWIDTH, 1500);
             }
         }
         // Both walks end at the third cell, top in the first row and below in the second, so the
         // merged pair lies in one column.
         TParagraph* top = table->ChildPar()->ChildPar()->NextPar()->NextPar();
         TParagraph* below = table->ChildPar()->NextPar()->ChildPar()->NextPar()->NextPar();
         top->prop.insert(paprRowMergeFirst);
         below->prop.insert(paprRowMerge);
         // A covered cell that holds text is written as a cell of its own, so "Zelle12" has to go
         // for the merge to show.
         below->SetText(QString());
         table->AppendNewPar(true)->SetText(QStringLiteral("Nach der Tabelle"));
     }},
    {"objects",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Link: "));
         AddPair(p, wpobjHyperlink, QStringLiteral("L"), QStringLiteral("https://example.org/"),
                 QStringLiteral("Beispiel"));
         p->InsertQuickly(p->CharCount, QStringLiteral(" Marke: "), 0);
         AddPair(p, wpobjBookmark, QStringLiteral("M"), QString(), QStringLiteral("markiert"));
         p->InsertQuickly(p->CharCount, QStringLiteral(" Symbol: "), 0);
         AddObject(p, wpobjTextObject, QStringLiteral("SYMBOL"),
                   QStringLiteral("Segoe UI Emoji 128512"), 0);
         p->InsertQuickly(p->CharCount, QStringLiteral(" Ende"), 0);
     }},
    // The engine's own elements, which other programs do not know.
    {"fields",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Feld: "));
         AddPair(p, wpobjMergeField, QStringLiteral("Name"), QString(), QStringLiteral("Meier"));
         p->InsertQuickly(p->CharCount, QStringLiteral(" Seite: "), 0);
         AddObject(p, wpobjTextObject, QStringLiteral("PAGE"), QString(), 0);
         p->InsertQuickly(p->CharCount, QStringLiteral(" Ende"), 0);
     }},
};

TEST(HtmlPeerFixtures, BodyWordsAreCarried) {
    testing::FormatUnits units;
    // Without the variable this is empty, and the test compares the words but leaves no files.
    const QString dir = qEnvironmentVariable("KESTO_HTML_PEER_DIR");
    for (const Fixture& f : kFixtures) {
        Document d;
        f.build(d);
        // List items without their labels: the peers number them in their own way.
        QStringList want = testing::PeerBodyWords(d.body(), false);
        // Two empty lists would compare equal, so a fixture without words must not pass.
        ASSERT_FALSE(want.isEmpty()) << f.name;
        // The en and em dash of UNICODEC objects are written as "-".
        QStringList dashed = want;
        // Works on a copy, since the ".words" file below takes its words from want, with the
        // dashes as they are in the document.
        for (QString& w : dashed)
            w.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
        for (const char* format : {"HTML", "XHTML"}) {
            const QByteArray html = WriteAs(d.doc, QLatin1String(format));
            // HTML comes as 8-bit text with references and XHTML as UTF-8. Both become a QString
            // here, so one decoder serves the two.
            const QString text = QLatin1String(format) == QLatin1String("HTML")
                                     ? QString::fromLatin1(html) // 8-bit with references
                                     : QString::fromUtf8(html);
            // Composed and decomposed forms of a letter compare equal after normalizing. Splitting
            // at runs of blanks makes the line ends between elements vanish.
            const QStringList got =
                VisibleText(text.toUtf8())
                    .normalized(QString::NormalizationForm_C)
                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // Comparing whole lists catches a lost, an added and a swapped word alike. A mismatch
            // does not stop the test, so the page is still saved for a look at it.
            EXPECT_EQ(got, dashed) << f.name << " " << format << "\n" << html.toStdString();
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                const QString ext = QLatin1String(format) == QLatin1String("HTML")
                                        ? QStringLiteral(".htm")
                                        : QStringLiteral(".xhtml");
                QFile out(dir + QLatin1Char('/') + QLatin1String(f.name) + ext);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(html);
            }
        }
        if (!dir.isEmpty()) {
            // One word list serves both pages of a fixture, with one word a line and a line end
            // after the last.
            QFile w(dir + QLatin1Char('/') + QLatin1String(f.name) + QStringLiteral(".words"));
            ASSERT_TRUE(w.open(QIODevice::WriteOnly));
            w.write(want.join(QLatin1Char('\n')).toUtf8() + "\n");
        }
    }
}

} // namespace
} // namespace verbora
