// The documents the peer check hands to other programs (tests/peers/run.sh):
// each is written as RTF together with the word sequence of its body. Here
// every word must be found, in order, in the text the RTF carries outside
// its control words; with KESTO_RTF_PEER_DIR set the files are kept there
// for the peers.
#include "format_fixture.h"

#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

namespace verbora {
namespace {

// An outline group no numbering style uses yet (the defaults take some).
int32_t FreshGroup(TWPRTFProps* props) {
    // Tries one number after another until no number style carries it. The loop ends only because
    // a later NewOutlineGroup() call gives another number, so it must not be replaced by a call
    // that repeats itself.
    for (;;) {
        const int32_t g = props->NewOutlineGroup();
        bool taken = false;
        for (int i = 0; i < props->NumberStyles()->Count() && !taken; ++i)
            taken =
                props->NumberStyles()->Items(i) && props->NumberStyles()->Items(i)->Group() == g;
        if (!taken) return g;
    }
}

using testing::Document;
using testing::WriteAs;

// The text an RTF file carries outside control words, ignorable groups,
// the font, colour, style and list tables, field instructions and picture
// data: a small decoder for what this writer writes, enough to see that no
// body word is lost or garbled on the way out.
QString VisibleText(const QByteArray& rtf) {
    QString out;
    // One entry per open group above a bottom entry for the text outside them. A group starts with
    // its parent's state, and closing it brings that state back, so text after a skipped group
    // counts again.
    std::vector<bool> skip{false};
    int uc = 1, pendingSkip = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            skip.push_back(skip.back());
            continue;
        }
        if (c == '}') {
            // The bottom entry stays even when there is a closing brace too many, because
            // skip.back() is read without a check.
            if (skip.size() > 1) skip.pop_back();
            continue;
        }
        // Line ends in the file only lay out the RTF. The breaks of the text come from words such
        // as \par.
        if (c == '\r' || c == '\n') continue;
        if (c != '\\') {
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (!skip.back()) out += QChar(char16_t(uchar(c)));
            continue;
        }
        const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
        if (n == '\\' || n == '{' || n == '}') {
            if (!skip.back()) out += QLatin1Char(n);
            ++i;
            continue;
        }
        // Only the innermost group is marked, so "{\*\generator ...}" disappears and the text
        // after its brace is read as before.
        if (n == '*') {
            skip.back() = true;
            ++i;
            continue;
        }
        if (n == '\'') {
            const int v = rtf.mid(i + 2, 2).toInt(nullptr, 16);
            // Stops on the second hex digit; the loop's own step then passes it.
            i += 3;
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            // Only byte 80 is translated, to the euro sign. The others give the code point of the
            // same value, as fc gives U+00FC.
            if (!skip.back()) out += QChar(char16_t(v == 0x80 ? 0x20AC : v));
            continue;
        }
        qsizetype j = i + 1;
        while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(uchar(rtf[k])))) ++k;
        while (k < rtf.size() && std::isdigit(uchar(rtf[k])))
            ++k;
        const int value = rtf.mid(j, k - j).toInt();
        // Just one blank belongs to the word; a second one is text.
        if (k < rtf.size() && rtf[k] == ' ') ++k;
        i = k - 1;
        // The bytes after \bin are raw and may hold braces or backslashes, so they are jumped over
        // by their count. This comes before the skip test because it matters in skipped groups
        // too.
        if (word == "bin") {
            i += value;
            continue;
        }
        // The text of these groups is not body text. "listtext" and "fldrslt" are left out on
        // purpose of the comparison: a list label and a field's shown result count as words unless
        // the group is marked with \*.
        static const QByteArrayList destinations = {
            "fonttbl", "colortbl", "stylesheet", "fldinst",       "info",    "header",
            "footer",  "headerf",  "headerl",    "headerr",       "footerf", "footerl",
            "footerr", "pict",     "footnote",   "nesttableprops"};
        if (destinations.contains(word)) skip.back() = true;
        if (skip.back()) continue;
        if (word == "u") {
            // Numbers are signed 16-bit units: -10179 becomes 55357 (D83D) and -8704 becomes 56832
            // (DE00). Appended one after the other, the two halves form U+1F600 in the QString.
            out += QChar(char16_t(value < 0 ? value + 65536 : value));
            pendingSkip = uc;
        } else if (word == "par" || word == "line" || word == "tab" || word == "cell" ||
                   word == "nestcell" || word == "row") {
            // A blank keeps the words of neighbouring cells and paragraphs apart. Several in a row
            // do no harm, as the test splits at runs of whitespace.
            out += QLatin1Char(' ');
        } else if (word == "endash") {
            out += QChar(0x2013);
        } else if (word == "emdash") {
            out += QChar(0x2014);
        } else if (word == "bullet") {
            out += QChar(0x2022);
        }
    }
    return out;
}

uint32_t Bold(TWPRTFProps* props) {
    TWPStoredCharAttrInterface a(props);
    a.Clear();
    a.IncludeStyle(afsBold);
    return a.CharAttr();
}

// build fills a fresh document; name labels the failures and is handed to KeepForPeers.
struct Fixture {
    const char* name;
    std::function<void(Document&)> build;
};

void AddObject(TParagraph* p, TWPTextObjType type, const QString& name, const QString& source,
               int32_t cparam) {
    TWPTextObj* o = p->Append(type, name, 0);
    o->SetSource(source);
    o->SetCParam(cparam);
}

// Puts the inner text between an opening and a closing object at the end of the paragraph. The
// opening one needs its tag before the closing one copies it, as the shared tag makes them a pair.
void AddPair(TParagraph* p, TWPTextObjType type, const QString& name, const QString& source,
             const QString& inner) {
    TWPTextObj* o = p->Append(type, false, name, source, 0);
    o->NewTag();
    p->InsertQuickly(p->CharCount, inner, 0);
    p->Append(type, true, name, source, 0)->SetTag(o->Tag());
}

const Fixture kFixtures[] = {
    {"text",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->InsertQuickly(0, QStringLiteral("Sehr geehrte "), Bold(d.props()));
         p->InsertQuickly(p->CharCount,
                          QStringLiteral("Eltern, {wir} \\ freuen uns \u00fcber \u20ac 12,50 "
                                         "\u00bd \u00b1 \u0416uk \u65e5 \U0001F600."),
                          0);
         TParagraph* q = p->AppendNewPar(true);
         q->SetText(QStringLiteral("Zweite\tZeile mit Gru\u00df"));
         // 0x2013 is the code of an en dash. With no blank on either side, it joins its neighbours
         // into the single word "Gruß–Ende".
         AddObject(q, wpobjTextObject, QStringLiteral("UNICODEC"), QString(), 0x2013);
         q->InsertQuickly(q->CharCount, QStringLiteral("Ende"), 0);
     }},
    {"lists",
     [](Document& d) {
         TWPRTFNumberStyleCollection* nums = d.props()->NumberStyles();
         const int32_t group = FreshGroup(d.props());
         const TWPNumberStyle kinds[] = {wp_1, wp_lg_i, wp_i, wp_lg_a, wp_a};
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Liste"));
         int level = 1;
         for (TWPNumberStyle k : kinds) {
             // All five levels share one group, and each has its own style and an indent of 360
             // more than the last, so level 3 stands at 1080.
             const int32_t id = nums->AddNumberStyle(k, QString(), QStringLiteral("."), QString(),
                                                     360 * level, 0, false, group, level);
             p = p->AppendNewPar(true);
             p->SetText(QStringLiteral("Punkt %1").arg(level));
             p->ASet(WPAT_NumberStyle, id);
             p->ASet(WPAT_NumberLevel, level);
             ++level;
         }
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
                 // The row makes its first cell; each further cell is made from the one before it,
                 // which keeps them in order.
                 cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
                 cell->SetText(QStringLiteral("Zelle%1%2").arg(r).arg(c));
                 cell->ASet(WPAT_COLWIDTH, 1500);
             }
         }
         // The last column is merged over both rows: the lower cell is empty.
         TParagraph* top = table->ChildPar()->ChildPar()->NextPar()->NextPar();
         // First row, then the second, then its third cell: the one under top.
         TParagraph* below = table->ChildPar()->NextPar()->ChildPar()->NextPar()->NextPar();
         top->prop.insert(paprRowMergeFirst);
         below->prop.insert(paprRowMerge);
         below->SetText(QString());
         TParagraph* nestedIn = table->ChildPar()->ChildPar();
         // The inner table hangs on a new child paragraph of the first cell, so "Innen" follows
         // that cell's own "Zelle00".
         TParagraph* inner = TParagraph::CreateTable(nestedIn->AppendChild());
         TParagraph* irow = inner->AppendNewRow(true);
         irow->AppendNewCell(true)->SetText(QStringLiteral("Innen"));
         table->AppendNewPar(true)->SetText(QStringLiteral("Nach der Tabelle"));
     }},
    {"objects",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Feld: "));
         AddPair(p, wpobjMergeField, QStringLiteral("Name"), QString(), QStringLiteral("Meier"));
         p->InsertQuickly(p->CharCount, QStringLiteral(" Link: "), 0);
         // The address goes into the field instruction, which the decoder skips; only "Beispiel"
         // is a body word.
         AddPair(p, wpobjHyperlink, QStringLiteral("L"), QStringLiteral("https://example.org/"),
                 QStringLiteral("Beispiel"));
         p->InsertQuickly(p->CharCount, QStringLiteral(" Marke: "), 0);
         AddPair(p, wpobjBookmark, QStringLiteral("M"), QString(), QStringLiteral("markiert"));
         p->InsertQuickly(p->CharCount, QStringLiteral(" Symbol: "), 0);
         AddObject(p, wpobjTextObject, QStringLiteral("SYMBOL"),
                   QStringLiteral("Segoe UI Emoji 128512"), 0);
         p->InsertQuickly(p->CharCount, QStringLiteral(" Seite: "), 0);
         // The result of a PAGE field is written in a group marked with \*, so it adds no word to
         // the decoded text.
         AddObject(p, wpobjTextObject, QStringLiteral("PAGE"), QString(), 0);
     }},
    {"forms",
     [](Document& d) {
         TParagraph* p = d.body()->FirstPar();
         p->SetText(QStringLiteral("Name: "));
         AddPair(p, wpobjMergeField, QStringLiteral("Eingabe"), QString(), QStringLiteral("Wert"));
         // Both ends of the pair get the mode, which has the field written as a form field. Plain
         // characters have no object and are passed over.
         for (int32_t i = 0; i < p->CharCount; ++i)
             if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr)
                 o->SetMode(o->Mode() | TWPTextObjModes{wpobjWithinEditable});
         p->InsertQuickly(p->CharCount, QStringLiteral(" Ende"), 0);
     }},
};

TEST(RtfPeerFixtures, BodyWordsAreCarried) {
    testing::FormatUnits units;
    for (const Fixture& f : kFixtures) {
        Document d;
        f.build(d);
        const QByteArray rtf = WriteAs(d.doc, QStringLiteral("RTF"));
        const QStringList want = testing::PeerBodyWords(d.body());
        // Stops here, since two empty lists would compare equal and prove nothing.
        ASSERT_FALSE(want.isEmpty()) << f.name;
        const QStringList got =
            VisibleText(rtf)
                .normalized(QString::NormalizationForm_C)
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Whole lists are compared, so a lost, an added and a misplaced word each fail.
        EXPECT_EQ(got, want) << f.name << "\n" << rtf.toStdString();
        EXPECT_TRUE(testing::KeepForPeers(QLatin1String(f.name), rtf, d.body())) << f.name;
    }
}

} // namespace
} // namespace verbora
