// Documents whose looks other programs lost in RTF this writer wrote: a
// numbered list, an outline of three levels, a table with cells merged
// down and characters on a shaded background. Each is written and read
// again here, and must come back with its numbers, merges and shading.
// With KESTO_RTF_LOOKS_DIR set, each file is kept there as <name>.rtf with
// <name>.expect beside it, for the peer check (tests/peers/run.sh): lines
// of "txt" or "html", a tab and a text that another program's text or
// XHTML export of the file must contain.
#include "format_fixture.h"

#include "engine/layout/page_formatter_numbering.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;

// An outline group no numbering style uses yet (the defaults take some).
int32_t FreshGroup(TWPRTFProps* props) {
    for (;;) {
        const int32_t g = props->NewOutlineGroup();
        bool taken = false;
        for (int i = 0; i < props->NumberStyles()->Count() && !taken; ++i)
            taken =
                props->NumberStyles()->Items(i) && props->NumberStyles()->Items(i)->Group() == g;
        if (!taken) return g;
    }
}

// A level of an outline group whose number text is typed as the numbering
// dialog shows it ("{1}.{2}."), as documents read from other programs
// carry it.
int32_t OutlineLevel(TWPRTFProps* props, int32_t group, int32_t level, const char* typed) {
    TWPRTFNumberStyleCollection* nums = props->NumberStyles();
    const int32_t id = nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(),
                                            360 * level, 0, false, group, level);
    for (int i = 0; i < nums->Count(); ++i)
        if (TWPRTFNumberingStyle* s = nums->GetItem(i); s && s->Number() == id)
            s->SetNumberText(QString::fromUtf8(typed));
    return id;
}

TParagraph* Numbered(TParagraph* p, const char* text, int32_t style, int32_t level) {
    p->SetText(QString::fromUtf8(text));
    p->ASet(WPAT_NumberStyle, style);
    p->ASet(WPAT_NumberLevel, level);
    return p;
}

TParagraph* CellAt(TParagraph* table, int r, int c) {
    TParagraph* row = table ? table->ChildPar() : nullptr;
    for (int i = 0; row && i < r; ++i)
        row = row->NextPar();
    TParagraph* cell = row ? row->ChildPar() : nullptr;
    for (int i = 0; cell && i < c; ++i)
        cell = cell->NextPar();
    return cell;
}

// What a document shows, as this reader and the layout's numbering give
// it: numbered paragraphs with their labels, cells merged down marked "^",
// runs on a background with the background's colour (red, green, blue).
std::string Looks(Document& d, TWPRTFDataBlock* block) {
    QStringList out;
    TWPFormatNumbering numbering;
    for (TParagraph* p : testing::ParagraphsDepthFirst(block)) {
        if (p->IsTable()) continue;
        QString line;
        if (p->prop.contains(paprRowMerge)) line += QLatin1Char('^');
        if (p->CharCount > 0 && !p->prop.contains(paprIsTable)) {
            numbering.Count(p, {}, {});
            if (p->AGetDef(WPAT_NumberStyle, 0)) line += p->GetNumberText(false) + QLatin1Char(' ');
        }
        int32_t shown = -1;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            TWPStoredCharAttrInterface a(d.props());
            a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
            int32_t v = 0;
            const int32_t bg =
                a.GetBGColorNr(v) && v > 0 ? int32_t(d.props()->GetColorTable(v)) : -1;
            if (bg != shown) {
                if (bg >= 0)
                    line += QStringLiteral("[#%1%2%3]")
                                .arg(bg & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg((bg >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg((bg >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
                else
                    line += QStringLiteral("[-]");
                shown = bg;
            }
            if (!p->IsCharObject(i)) line += QChar(p->CharItem[size_t(i)]);
        }
        out << line;
    }
    return out.join(QLatin1Char('|')).toStdString();
}

struct LooksCase {
    const char* name;
    std::function<void(Document&)> build;
    const char* looks;
    // What another program's export must hold: "txt" or "html", a tab, a text.
    const char* expect;
};

TEST(RtfPeerLooks, NumbersMergesAndShadingComeBack) {
    testing::FormatUnits units;
    const LooksCase cases[] = {
        {"numbered_list",
         [](Document& d) {
             const int32_t group = FreshGroup(d.props());
             const int32_t l1 = OutlineLevel(d.props(), group, 1, "{1}.");
             TParagraph* p = Numbered(d.body()->FirstPar(), "Erster", l1, 1);
             p = Numbered(p->AppendNewPar(true), "Zweiter", l1, 1);
             Numbered(p->AppendNewPar(true), "Dritter", l1, 1);
         },
         "1. Erster|2. Zweiter|3. Dritter", "txt\t1. Erster\ntxt\t2. Zweiter\ntxt\t3. Dritter\n"},
        {"outline",
         [](Document& d) {
             const int32_t group = FreshGroup(d.props());
             const int32_t l1 = OutlineLevel(d.props(), group, 1, "{1}.");
             const int32_t l2 = OutlineLevel(d.props(), group, 2, "{1}.{2}.");
             const int32_t l3 = OutlineLevel(d.props(), group, 3, "{1}.{2}.{3}.");
             TParagraph* p = Numbered(d.body()->FirstPar(), "Kapitel", l1, 1);
             p = Numbered(p->AppendNewPar(true), "Abschnitt", l2, 2);
             p = Numbered(p->AppendNewPar(true), "Punkt", l3, 3);
             p = Numbered(p->AppendNewPar(true), "Zweiter Punkt", l3, 3);
             Numbered(p->AppendNewPar(true), "Neues Kapitel", l1, 1);
         },
         "1. Kapitel|1.1. Abschnitt|1.1.1. Punkt|1.1.2. Zweiter Punkt|2. Neues Kapitel",
         "txt\t1. Kapitel\ntxt\t1.1. Abschnitt\ntxt\t1.1.1. Punkt\ntxt\t1.1.2. Zweiter Punkt\n"
         "txt\t2. Neues Kapitel\n"},
        {"merged_down",
         [](Document& d) {
             d.body()->FirstPar()->SetText(QStringLiteral("Plan"));
             d.body()->FirstPar()->AppendNewPar(true)->SetText(QStringLiteral("Ende"));
             TParagraph* table = TParagraph::CreateTable(d.body()->FirstPar());
             for (int r = 0; r < 3; ++r) {
                 TParagraph* cell = nullptr;
                 TParagraph* row = table->AppendNewRow(true);
                 for (int c = 0; c < 2; ++c) {
                     cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
                     cell->ASet(WPAT_COLWIDTH, 2000);
                     cell->SetText(QStringLiteral("Z%1%2").arg(r).arg(c));
                 }
             }
             // Column 0 merged over rows 0 and 1, as the readers mark it:
             // the cells below carry the mark and hold nothing.
             CellAt(table, 1, 0)->SetText(QString());
             CellAt(table, 1, 0)->prop.insert(paprRowMerge);
         },
         "Plan|Z00|Z01|^|Z11|Z20|Z21|Ende", "html\trowspan=\"2\"\n"},
        {"shaded_characters",
         [](Document& d) {
             TWPStoredCharAttrInterface black(d.props()), yellow(d.props());
             black.Clear();
             black.SetColor(TColor(0xFFFFFF));
             // Black as the readers keep it: the palette's black, not its
             // "automatic" first entry.
             black.SetBGColorNr(d.props()->BlackColorIndex);
             yellow.Clear();
             yellow.SetBGColor(TColor(0x00FFFF));
             TParagraph* p = d.body()->FirstPar();
             p->InsertQuickly(0, QStringLiteral("Normal "), 0);
             p->InsertQuickly(p->CharCount, QStringLiteral("Negativ"), black.CharAttr());
             p->InsertQuickly(p->CharCount, QStringLiteral(" und "), 0);
             p->InsertQuickly(p->CharCount, QStringLiteral("markiert"), yellow.CharAttr());
         },
         "Normal [#000000]Negativ[-] und [#ffff00]markiert",
         "html\tbackground-color:#000000\nhtml\tbackground-color:#ffff00\n"},
    };
    const QString keep = qEnvironmentVariable("KESTO_RTF_LOOKS_DIR");
    if (!keep.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(keep));
    }
    for (const LooksCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        c.build(d);
        ASSERT_EQ(Looks(d, d.body()), c.looks);
        const QByteArray rtf = testing::WriteAs(d.doc, QStringLiteral("RTF"));
        Document back;
        TWPRTFDataBlock* read = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Looks(back, read), c.looks) << rtf.toStdString();
        if (keep.isEmpty()) continue;
        QFile file(QDir(keep).filePath(QLatin1String(c.name) + QStringLiteral(".rtf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        QFile expect(QDir(keep).filePath(QLatin1String(c.name) + QStringLiteral(".expect")));
        ASSERT_TRUE(expect.open(QIODevice::WriteOnly));
        expect.write(c.expect);
    }
}

} // namespace
} // namespace verbora
