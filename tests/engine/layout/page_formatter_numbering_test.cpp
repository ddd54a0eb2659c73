// The numbering counters the formatter keeps while it lays paragraphs out:
// outline levels, simple lists, bullets and their restarts.
#include "formatter_fixture.h"

#include "engine/layout/page_formatter_numbering.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"

#include <gtest/gtest.h>

#include <map>

using namespace verbora;
using namespace verbora::testing;

namespace {

class NumberingFixture : public FormatFixture {
public:
    NumberingFixture() {
        numbers = props()->NumberStyles();
        for (int32_t l = 1; l <= 9; ++l) {
            TWPRTFNumberingStyle* e = numbers->AddOutlineStyle(1, l);
            e->SetStyle(wp_1);
            outline[size_t(l)] = e->id();
            // A second outline group: another program's list of several
            // levels, such as bullets nested under numbered headings.
            TWPRTFNumberingStyle* other = numbers->AddOutlineStyle(2, l);
            other->SetStyle(wp_bullet);
            otherGroup[size_t(l)] = other->id();
        }
        decimal = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 0, 0,
                                          false, 0, 0);
        roman = numbers->AddNumberStyle(wp_i, QString(), QStringLiteral("."), QString(), 0, 0,
                                        false, 0, 0);
        bullet =
            numbers->AddNumberStyle(wp_bullet, QString(), QString(), QString(), 0, 0, false, 0, 0);
        decimal2 = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral(")"), QString(), 0, 0,
                                           false, 0, 0);
        // A level that shows no number (RTF's "no number" format), as the
        // headings of an outline without numbers have it.
        TWPRTFStyleElement* e = numbers->Add(QString());
        e->TextStyle()->ASet(WPAT_NumberMode, 256);
        noNumber = e->id();
    }

    // One paragraph per entry: "1".."9" outline levels, "d" decimal list,
    // "D" a second decimal list style, "r" roman list, "b" bullets, "-"
    // plain text; "gN" level N of the second outline group; "@n" after an
    // entry gives it NumberStart n.
    std::vector<TParagraph*> Build(const QString& spec) {
        std::vector<TParagraph*> pars;
        for (const QString& item : spec.split(' ', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split('@');
            TParagraph* p = AddPar(QStringLiteral("x"));
            const QChar k = parts[0][0];
            if (k.isDigit()) {
                p->ASet(WPAT_NumberStyle, outline[size_t(k.digitValue())]);
                p->ASet(WPAT_NumberLevel, k.digitValue());
            } else if (k == u'd') {
                p->ASet(WPAT_NumberStyle, decimal);
            } else if (k == u'D') {
                p->ASet(WPAT_NumberStyle, decimal2);
            } else if (k == u'r') {
                p->ASet(WPAT_NumberStyle, roman);
            } else if (k == u'b') {
                p->ASet(WPAT_NumberStyle, bullet);
            } else if (k == u'g') {
                const int32_t level = parts[0].mid(1).toInt();
                p->ASet(WPAT_NumberStyle, otherGroup[size_t(level)]);
                p->ASet(WPAT_NumberLevel, level);
            }
            if (parts.size() > 1) p->ASet(WPAT_NumberStart, parts[1].toInt());
            pars.push_back(p);
        }
        return pars;
    }

    QString Numbers() {
        QStringList out;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar())
            out << QString::number(p->Number());
        return out.join(' ');
    }

    void SetEx(TWPFormatOptionEx o) {
        TWPFormatOptionsEx s = doc.FormatOptionsEx();
        s.insert(o);
        doc.SetFormatOptionsEx(s);
    }
    void SetEx2(TWPFormatOptionEx2 o) {
        TWPFormatOptionsEx2 s = doc.FormatOptionsEx2();
        s.insert(o);
        doc.SetFormatOptionsEx2(s);
    }

    TWPRTFNumberStyleCollection* numbers = nullptr;
    std::array<int32_t, 10> outline{}, otherGroup{};
    int32_t decimal = 0, decimal2 = 0, roman = 0, bullet = 0, noNumber = 0;
};

} // namespace

TEST(FormatNumbering, CountersAsACaseTable) {
    enum Option { None, AutoRestart, Priority, RestartOutline, IgnoreStart };
    struct Case {
        const char* name;
        const char* pars;
        Option option;
        const char* numbers;
    };
    const Case cases[] = {
        {"outline levels", "1 2 2 3 2 3 1 2", None, "1 1 2 1 3 1 2 1"},
        {"all nine levels", "1 2 3 4 5 6 7 8 9 9 1 9", None, "1 1 1 1 1 1 1 1 1 2 2 1"},
        {"a deeper level alone keeps counting", "2 2 2", None, "1 2 3"},
        {"plain text between outline levels", "1 - 1", None, "1 0 2"},
        {"restart after regular text", "1 2 - 1 2", RestartOutline, "1 1 0 1 1"},
        {"own start", "1 1@5 1", None, "1 5 6"},
        {"own start ignored", "1 1@5 1", IgnoreStart, "1 2 3"},
        {"simple list", "d d d", None, "1 2 3"},
        {"mode change restarts", "d d r r", None, "1 2 1 2"},
        {"style change restarts", "d d D D", None, "1 2 1 2"},
        {"a list goes on after another list", "d d D D d D", None, "1 2 1 2 3 3"},
        {"a list goes on after a roman list", "d d r d", None, "1 2 1 3"},
        {"lists that text ended start again", "d D - d D", AutoRestart, "1 1 0 1 1"},
        {"bullets give 1 and do not count", "d b d", None, "1 1 2"},
        {"bullets alone", "b b b", None, "1 1 1"},
        {"a list of another style after bullets", "d b D", None, "1 1 1"},
        {"text after a list keeps the count", "d d - d", None, "1 2 0 3"},
        {"text after a list restarts it", "d d - d", AutoRestart, "1 2 0 1"},
        {"outline between a list", "d 1 d", None, "1 1 2"},
        {"outline between a list, priority", "d 1 d", Priority, "1 1 1"},
        {"simple list own start", "d@7 d", None, "7 8"},
        {"another group's higher levels leave the deeper counts", "1 2 3 g1 g2 g1 3", None,
         "1 1 1 1 1 2 2"},
        {"the own group's higher level still restarts", "1 2 3 g1 3 2 3", None, "1 1 1 1 2 2 1"},
        {"each group restarts its own deeper levels", "g1 g2 g2 1 2 g1 g2", None, "1 1 2 1 1 2 1"},
    };
    for (const Case& c : cases) {
        NumberingFixture f;
        if (c.option == AutoRestart) f.SetEx(wpfAutoRestartSimpleNumbering);
        if (c.option == Priority) f.SetEx(wpfSimpleNumberingPriorityOverOutlines);
        if (c.option == RestartOutline) f.SetEx2(wpfRestartOutlineNumbersAfterRegularText);
        if (c.option == IgnoreStart) f.SetEx2(wpfIgnorePropertyNumberStart);
        // The body starts with one empty paragraph; numbering begins after it.
        f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
        f.Build(QString::fromLatin1(c.pars));
        f.Format();
        EXPECT_EQ(f.Numbers().toStdString(), std::string("0 ") + c.numbers) << c.name;
    }
}

TEST(FormatNumbering, StyleStartAppliesToAFreshCounterOnly) {
    NumberingFixture f;
    f.numbers->FindNumberStyle(f.decimal, 0)->TextStyle()->ASet(WPAT_Number_STARTAT, 4);
    f.numbers->FindNumberStyle(f.outline[1], 1)->TextStyle()->ASet(WPAT_Number_STARTAT, 3);
    f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
    f.Build(QStringLiteral("d d 1 2 1 d"));
    f.Format();
    // The list starts at 4; the outline at 3. The second list paragraph of
    // the style continues (the outline did not interrupt the simple style).
    EXPECT_EQ(f.Numbers(), QStringLiteral("0 4 5 3 1 4 6"));
    // A second layout gives the same numbers.
    f.Format();
    EXPECT_EQ(f.Numbers(), QStringLiteral("0 4 5 3 1 4 6"));
}

TEST(FormatNumbering, NumberTextFollowsTheCounters) {
    NumberingFixture f;
    f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
    std::vector<TParagraph*> p = f.Build(QStringLiteral("d d r r"));
    f.Format();
    EXPECT_EQ(p[1]->GetNumberText(), QStringLiteral("2."));
    EXPECT_EQ(p[3]->GetNumberText(), QStringLiteral("ii."));
}

TEST(FormatNumbering, HiddenParagraphsAreNotNumbered) {
    NumberingFixture f;
    f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
    std::vector<TParagraph*> p = f.Build(QStringLiteral("d d d"));
    p[1]->SetHidden(true);
    f.Format();
    EXPECT_EQ(f.Numbers(), QStringLiteral("0 1 0 2"));
}

TEST(FormatNumbering, ASpeedReformatLeavesTheNumbers) {
    NumberingFixture f;
    // Every call is a full reformat while the two-pass keep is on.
    TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
    o.erase(wpfNewKeepNSupport);
    f.doc.SetFormatOptionsEx2(o);
    f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
    std::vector<TParagraph*> items;
    for (int i = 0; i < 6; ++i) {
        TParagraph* p = f.AddPar(QStringLiteral("abcdefghi ").repeated(60)); // 10 lines
        p->ASet(WPAT_NumberStyle, f.decimal);
        items.push_back(p);
    }
    f.Format();
    ASSERT_GE(f.body->_PageListCount(), 2);
    items[0]->ASet(WPAT_NumberStart, 10);
    f.body->Reformat(1, 2);
    ASSERT_TRUE(f.doc._LastReformatWasSpeedReformat);
    EXPECT_EQ(f.Numbers(), QStringLiteral("0 1 2 3 4 5 6"));
    f.Format();
    EXPECT_FALSE(f.doc._LastReformatWasSpeedReformat);
    EXPECT_EQ(f.Numbers(), QStringLiteral("0 10 11 12 13 14 15"));
}

// Where the first line of a numbered paragraph starts: the number stands at
// the first-line indent (a hanging indent is its place), and the text starts
// at the number's end when that lies further right, else at the left
// indent. The line record starts at the number; its text offset is the
// distance to the text, on an empty paragraph too. Fixed metrics: "1." is
// 20 pixels, the default gap after it 50 twips = 21 pixels, so the number
// takes 41; the text area starts at x 300.
TEST(FormatNumbering, TheFirstLineStartsAfterTheNumber) {
    struct Case {
        const char* name;
        const char* text;
        int32_t numbered; // 0 none, 1 "1.", 2 a level that shows no number
        int32_t indentLeftTw, indentFirstTw;
        int32_t x0, txoff0; // the first line's record
        int32_t x1;         // the second line (-1: none)
    };
    const QString twoLines = QStringLiteral("abcdefghi ").repeated(7);
    const Case cases[] = {
        {"no indent: after the number", "long", true, 0, 0, 300, 41, 300},
        {"a positive first-line indent holds the number", "long", true, 0, 240, 400, 41, 300},
        {"a hanging indent wider than the number", "long", true, 240, -240, 300, 100, 400},
        {"a hanging indent narrower than the number", "long", true, 48, -48, 300, 41, 320},
        {"without a number the first-line indent counts", "long", false, 48, -48, 300, 0, 320},
        {"without a number, a positive indent", "long", false, 0, 240, 400, 0, 300},
        {"an empty numbered paragraph", "", true, 0, 0, 300, 41, -1},
        {"an empty numbered paragraph, indented first line", "", true, 0, 240, 400, 41, -1},
        {"an empty numbered paragraph, hanging indent", "", true, 240, -240, 300, 100, -1},
        {"an empty paragraph without a number", "", false, 0, 0, 300, 0, -1},
        // No number, no gap to keep the text clear of it: the text stands
        // where it would without the list.
        {"a level that shows no number", "long", 2, 0, 0, 300, 0, 300},
        {"a level that shows no number, indented first line", "long", 2, 0, 240, 400, 0, 300},
        {"a level that shows no number, hanging indent", "long", 2, 240, -240, 300, 100, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NumberingFixture f;
        f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
        TParagraph* p = f.AddPar(QString::fromLatin1(c.text) == QLatin1String("long")
                                     ? twoLines
                                     : QString::fromLatin1(c.text));
        if (c.numbered) p->ASet(WPAT_NumberStyle, c.numbered == 2 ? f.noNumber : f.decimal);
        if (c.indentLeftTw) p->ASet(WPAT_IndentLeft, c.indentLeftTw);
        if (c.indentFirstTw) p->ASet(WPAT_IndentFirst, c.indentFirstTw);
        f.Format();
        ASSERT_EQ(p->Number(), c.numbered ? 1 : 0);
        ASSERT_EQ(p->LineCount(), c.x1 < 0 ? 1 : 2);
        const TWPVirtPageImageLineRef* first = f.Line(0, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->x, c.x0);
        EXPECT_EQ(first->txoff, c.txoff0);
        // The line ends at the right edge of the text area, 900; its text
        // is broken for the width after the text start.
        EXPECT_EQ(first->x + first->w, 900);
        EXPECT_EQ(p->Lines[0].RectWidth, 900 - (c.x0 + c.txoff0));
        // Measuring the number leaves the paragraph's default height: an
        // empty paragraph still has its one line of text height.
        EXPECT_EQ(first->h, 20);
        if (c.x1 >= 0) {
            const TWPVirtPageImageLineRef* second = f.Line(0, 2);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->x, c.x1);
            EXPECT_EQ(second->txoff, 0);
        }
    }
}

// Asking for a number's width measures no text: the engine's preparation
// of a paragraph (its event, the spelling) runs once per measured
// paragraph, not again for each number, and a pass over paragraphs that
// need no measuring runs none of it.
TEST(FormatNumbering, NumberWidthsRunNoParagraphPreparation) {
    NumberingFixture f;
    f.body->FirstPar()->SetText(QStringLiteral("title"), TWPCharAttr{});
    std::vector<TParagraph*> pars;
    for (int i = 0; i < 5; ++i) {
        TParagraph* p = f.AddPar(QStringLiteral("Punkt %1").arg(i));
        p->ASet(WPAT_NumberStyle, f.decimal);
        pars.push_back(p);
    }
    std::map<TParagraph*, int> prepared;
    f.engine.FBeforeInitializePar = [&](void*, TWPRTFEngineBasis*, TWPRTFDataBlock*,
                                        TParagraph* p) { ++prepared[p]; };
    f.Format();
    for (size_t i = 0; i < pars.size(); ++i) {
        EXPECT_EQ(pars[i]->Number(), int(i) + 1);
        EXPECT_LE(prepared[pars[i]], 1) << i;
    }
    prepared.clear();
    f.Format();
    for (TParagraph* p : pars)
        EXPECT_EQ(prepared[p], 0) << p->Text().toStdString();
    // The numbers still stand before their text.
    const TWPVirtPageImageLineRef* first = f.Line(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->txoff, 0);
}
