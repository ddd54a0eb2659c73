// The numbering counters the formatter keeps while it lays paragraphs out:
// outline levels, simple lists, bullets and their restarts.
#include "format_fixture.h"

#include "engine/layout/page_formatter_numbering.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"

#include <gtest/gtest.h>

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
        }
        decimal = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 0, 0,
                                          false, 0, 0);
        roman = numbers->AddNumberStyle(wp_i, QString(), QStringLiteral("."), QString(), 0, 0,
                                        false, 0, 0);
        bullet =
            numbers->AddNumberStyle(wp_bullet, QString(), QString(), QString(), 0, 0, false, 0, 0);
        decimal2 = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral(")"), QString(), 0, 0,
                                           false, 0, 0);
    }

    // One paragraph per entry: "1".."9" outline levels, "d" decimal list,
    // "D" a second decimal list style, "r" roman list, "b" bullets, "-"
    // plain text; "@n" after an entry gives it NumberStart n.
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
            }
            if (parts.size() > 1) p->ASet(WPAT_NumberStart, parts[1].toInt());
            pars.push_back(p);
        }
        return pars;
    }

    QString Numbers() {
        QStringList out;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar())
            out << QString::number(p->Number);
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
    std::array<int32_t, 10> outline{};
    int32_t decimal = 0, decimal2 = 0, roman = 0, bullet = 0;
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
        {"bullets give 1 and do not count", "d b d", None, "1 1 2"},
        {"bullets alone", "b b b", None, "1 1 1"},
        {"a list of another style after bullets", "d b D", None, "1 1 1"},
        {"text after a list keeps the count", "d d - d", None, "1 2 0 3"},
        {"text after a list restarts it", "d d - d", AutoRestart, "1 2 0 1"},
        {"outline between a list", "d 1 d", None, "1 1 2"},
        {"outline between a list, priority", "d 1 d", Priority, "1 1 1"},
        {"simple list own start", "d@7 d", None, "7 8"},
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
