/*
 * Checks how stored text modules turn into finished text: codes joined with "+" are resolved to
 * module texts, then placeholders, slash alternatives and line breaks are worked out from the
 * current pupil and school. The fixture pins the date and starts the database and the school data,
 * and each test adds the rows it needs. TrimTBString is driven directly through the shared pupil
 * and school records, while the dialog test goes through the store and also watches its list of
 * recent texts. Random texts compare the alternatives with a reference implementation, and very
 * long ones check that the search comes to an end.
 */
#include "school_test_support.h"

#include "app/school/school_data.h"
#include "app/school/text_module_alternatives_reference.h"
#include "app/school/text_module_dialogs.h"
#include "app/school/text_module_lookup.h"
#include "app/shell/kt_date.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace kesto;
using namespace kesto::test;

namespace {

// Runs `act` on the modal window once its loop runs.
template <class W> void WhenModal(std::function<void(W&)> act) {
    // Must be called before the call that opens the window, because that call blocks in its own
    // event loop and the timer can fire only there. The action is captured by copy since this
    // function has long returned by then. While another window or none is active, the action
    // queues itself again.
    QTimer::singleShot(0, [act] {
        // With no modal window both casts yield null, so the one test below covers a missing
        // window as well as one of another type.
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* window = dynamic_cast<W*>(w);
        if (!window) {
            WhenModal<W>(act);
            return;
        }
        act(*window);
    });
}

class TextModuleLookupTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // 12 December 2026 is a Saturday in the first half of the school year 2026/2027; the
        // expected date texts and the half-year "1" rest on it.
        SetTodayProvider([] { return QDate(2026, 12, 12); });
        StartWithDatabase();
        SchuleStartup();
        // Emptied so that the assertions on the list see only what the test itself recorded.
        Store().ListeLetzteBausteine.clear();
    }
    // Undoes SetUp in reverse order. The empty provider replaces the pinned date, which would
    // otherwise carry over to later tests in the same process.
    void TearDown() override {
        SchuleShutdown();
        SetTodayProvider({});
        StoreFixture::TearDown();
    }
};

} // namespace

TEST_F(TextModuleLookupTest, CodeListsJoinTheModuleTexts) {
    Insert(1, "12", "Text zwölf");
    Insert(1, "13", "Text dreizehn");
    // An empty code is a real key: "" finds this module, and so does the empty part after the plus
    // in "12+", which gives "Text zwölf ohne Kürzel". The unknown code 99 adds neither a text nor
    // a separator.
    Insert(1, "", "ohne Kürzel");
    Insert(1, "ABC", "groß");
    Insert(2, "14", "andere Sammlung");
    QStringList longList;
    QStringList longTexts;
    for (int i = 0; i < 60; ++i) {
        Insert(1, QStringLiteral("lang%1").arg(i), QStringLiteral("T%1").arg(i));
        longList << QStringLiteral("lang%1").arg(i);
        longTexts << QStringLiteral("T%1").arg(i);
    }
    // Guards the premise of the last case: ten codes of 5 characters, fifty of 6 and 59 plus signs
    // make 409 characters, so a lookup that cut its input at 255 would lose modules.
    ASSERT_GT(longList.join('+').size(), 255);
    struct Case {
        QString codes;
        QString expected;
    };
    const Case cases[] = {
        {"12+13", "Text zwölf Text dreizehn"},
        {"99+13", "Text dreizehn"},
        {"12+99", "Text zwölf"},
        {"", "ohne Kürzel"},
        {"12+", "Text zwölf ohne Kürzel"},
        {"abc", "groß"},
        {"14", ""},
        {longList.join('+'), longTexts.join(' ')},
    };
    // The label is cut to 40 characters to keep the long list out of the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(Store().GetTBTexts(c.codes), c.expected) << c.codes.left(40).toStdString();
    // Every collection when the current one is below 0.
    Store().ASammlungID = -1;
    EXPECT_EQ(Store().GetTBTexts("14"), QStringLiteral("andere Sammlung"));
    Store().ASammlungID = 1;
    // The flag changes the joiner from a blank to "#". GetTBTexts hands that sign on as it is;
    // only TrimTBString turns it into a line break.
    Store().NeueZeile = true;
    EXPECT_EQ(Store().GetTBTexts("12+13"), QStringLiteral("Text zwölf#Text dreizehn"));
    Store().NeueZeile = false;
}

TEST_F(TextModuleLookupTest, PlaceholdersAlternativesAndLineBreaks) {
    // One entry holds both forms, the male one before the slash and the female one after it; the
    // two occupation cases pick them by the pupil's sex.
    KtOptions()->WriteDBString("BERUF", "KO", "Koch/Köchin");
    struct Case {
        const char* name;
        std::function<void(TKtSchueler&, TKtSchule&)> set;
        QString text;
        QString expected;
    };
    // Leaves both records as constructed, which still counts as a male pupil for the alternatives.
    auto none = [](TKtSchueler&, TKtSchule&) {};
    auto male = [](TKtSchueler& p, TKtSchule&) { p.Geschlecht = "m"; };
    auto female = [](TKtSchueler& p, TKtSchule&) { p.Geschlecht = "w"; };
    // The order of the steps shows in the last two cases: placeholders are filled first, so a name
    // "<Er/Sie>" is itself resolved to "Er", while a name holding RTF keeps later alternatives
    // from being resolved, though "#" still breaks the line. A closing CR LF is dropped but a
    // closing "#" stays as a break, and one blank after a break is swallowed, so two blanks leave
    // one.
    const Case cases[] = {
        {"native block unchanged", none, "<!Verbora_Format>x <Er/Sie># <Datum>\r\n",
         "<!Verbora_Format>x <Er/Sie># <Datum>\r\n"},
        {"rtf block unchanged", none, "a {\\rtf1 <Schülername>#}", "a {\\rtf1 <Schülername>#}"},
        {"genitive s", [](TKtSchueler& p, TKtSchule&) { p.Vorname = "Hans"; }, "<Schülervornames>",
         "Hans\u2019"},
        {"genitive", [](TKtSchueler& p, TKtSchule&) { p.Vorname = "Anna"; }, "<Schülervornames>",
         "Annas"},
        {"genitive empty", none, "<Schülervornames>", "s"},
        {"genitive ß", [](TKtSchueler& p, TKtSchule&) { p.Vorname = "Weiß"; }, "<Schülervornames>",
         "Weiß\u2019"},
        {"first name", [](TKtSchueler& p, TKtSchule&) { p.Vorname = "Anna Lena"; },
         "<Schülervorname1>|<Schülervorname>", "Anna|Anna Lena"},
        {"no birth date", none, "[<SchülerGeburtsdatum>][<SchülerGeburtsjahr>]", "[][]"},
        {"birth date",
         [](TKtSchueler& p, TKtSchule&) { p.Geburtsdatum = DateToDateTime(QDate(2011, 2, 10)); },
         "<SchülerGeburtsdatum> <SchülerGeburtsjahr>", "10.02.2011 2011"},
        {"next level", [](TKtSchueler& p, TKtSchule&) { p.Stufe = 4; },
         "<SchülerStufe>/<SchülerNeueStufe>/<NeueStufe>", "4/5/5"},
        {"occupation W",
         [](TKtSchueler& p, TKtSchule&) { p.AusbildungsberufKZ = "KO", p.Geschlecht = "W"; },
         "<SchülerAusbildungsberuf>", "Köchin"},
        {"occupation m", [](TKtSchueler& p, TKtSchule&) { p.AusbildungsberufKZ = "KO"; },
         "<SchülerAusbildungsberuf>", "Koch"},
        {"dates", none, "<Jahr>|<Monat>|<Tag>|<Datum>", "2026|Dezember|Samstag|12.12.2026"},
        {"school", [](TKtSchueler&, TKtSchule& s) { s.schulname1 = "GS Nord", s.ort = "Dorf"; },
         "<Schulname1> in <SchuleOrt>, <Schuljahr> <Halbjahr>", "GS Nord in Dorf, 2026/2027 1"},
        {"alternatives m", male, "<Er/Sie> lobt <sein/ihr> Kind.", "Er lobt sein Kind."},
        {"alternatives w", female, "<Er/Sie> lobt <sein/ihr> Kind.", "Sie lobt ihr Kind."},
        {"alternatives empty sex", [](TKtSchueler& p, TKtSchule&) { p.Geschlecht.clear(); },
         "<Er/Sie>", "Sie"},
        {"tag without slash stays", female, "<Schulname3> und <Er/Sie>", "<Schulname3> und Sie"},
        {"menu name without value stays", male, "<Schülernames>", "<Schülernames>"},
        {"a < b", none, "a < b", "a < b"},
        {"a < b > c", female, "a < b > c", "a < b > c"},
        {"> before <", male, "x > <Er/Sie>", "x > <Er/Sie>"},
        {"CR LF lines", none, "eins\r\nzwei\r\n", "eins\nzwei"},
        {"single CR", none, "eins\rzwei", "eins\nzwei"},
        {"hash", none, "A# B", "A\nB"},
        {"final hash", none, "Ende#", "Ende\n"},
        {"one blank per break", none, "a\r\n  b", "a\n b"},
        {"value with alternative", [](TKtSchueler& p, TKtSchule&) { p.Name = "<Er/Sie>"; },
         "<Schülername>", "Er"},
        {"value with rtf", [](TKtSchueler& p, TKtSchule&) { p.Name = "{\\rtf1 x}"; },
         "<Schülername> <Er/Sie>#", "{\\rtf1 x} <Er/Sie>\n"},
    };
    // The pupil and the school are shared objects, so both are reset before each case; otherwise a
    // name or sex set by one case would leak into the next.
    for (const Case& c : cases) {
        *KtSchueler() = TKtSchueler();
        *KtSchule() = TKtSchule();
        c.set(*KtSchueler(), *KtSchule());
        EXPECT_EQ(TKtTextbausteine::TrimTBString(c.text), c.expected) << c.name;
    }
}

TEST_F(TextModuleLookupTest, TheDefaultPupilReadsAsMaleInAlternatives) {
    // The constructed pupil's "m" picks the first choice here, while its
    // field texts compare with "M" exactly and pick the second.
    EXPECT_EQ(TKtTextbausteine::TrimTBString("<Er/Sie>"), QStringLiteral("Er"));
    EXPECT_EQ(KtSchueler()->GetFieldText("Er/Sie", "", ""), QStringLiteral("Sie"));
    // Without the units the defaults answer the same.
    SchuleShutdown();
    EXPECT_EQ(TKtTextbausteine::TrimTBString("<Er/Sie> <Halbjahr>"), QStringLiteral("Er 1"));
    // TearDown shuts the school data down, so it has to be running again when the test ends.
    SchuleStartup();
}

TEST_F(TextModuleLookupTest, ContinuingTheSearchGivesTheSameAsStartingAgain) {
    // A fixed seed gives the same texts on every run, so a failure can be reproduced.
    QRandomGenerator rng(4711);
    // Mostly the signs that tags are made of, so that broken, nested and overlapping tags turn up
    // often in texts of 1 to 39 pieces.
    const QString alphabet = QStringLiteral("<>/ab E#");
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        QString t;
        const int n = int(rng.bounded(1, 40));
        for (int k = 0; k < n; ++k) {
            // Now and then a whole tag, so that repeated tags occur.
            if (rng.bounded(6) == 0)
                t += rng.bounded(2) ? QStringLiteral("<Er/Sie>") : QStringLiteral("<x>");
            else
                t += alphabet[int(rng.bounded(int(alphabet.size())))];
        }
        // One value is upper case and one lower case: ReplaceAlternatives has to fold the letter
        // itself, while the reference is handed a finished yes or no.
        for (const char* sex : {"M", "w"}) {
            ASSERT_EQ(ReplaceAlternatives(t, sex),
                      RestartingAlternatives(t, QString(sex).toUpper() == u"M"))
                << t.toStdString() << " " << sex;
            ++compared;
        }
    }
    // 4000 texts times two sexes; the count proves that no comparison was skipped.
    EXPECT_EQ(compared, 8000);
}

TEST_F(TextModuleLookupTest, HostileTextsEnd) {
    // A tag runs from the first "<" to the first ">", and its content is split at the slash. The
    // first half is therefore 9999 opening brackets and "a", the second just "b", and 9999 closing
    // brackets follow either one. What remains holds no slash, so nothing more is replaced.
    const QString nested = QString(10000, u'<') + "a/b" + QString(10000, u'>');
    EXPECT_EQ(ReplaceAlternatives(nested, "M"), QString(9999, u'<') + "a" + QString(9999, u'>'));
    EXPECT_EQ(ReplaceAlternatives(nested, "W"), "b" + QString(9999, u'>'));
    const QString texts[] = {
        QString(10000, u'<'),
        QString(10000, u'>') + "<Er/Sie>",
        QStringLiteral("<a/b><a/b><<a/b>>/>").repeated(2000),
        QStringLiteral("<</>").repeated(3000),
        QStringLiteral("<x>").repeated(5000) + "<Er/Sie>",
        QStringLiteral("#\r\r\n# ").repeated(3000),
    };
    // Reaching the end is the main point here. The length check adds that replacing never makes
    // these texts longer, so the search cannot feed itself.
    for (const QString& t : texts) {
        const QString r = TKtTextbausteine::TrimTBString(t);
        EXPECT_LE(r.size(), t.size()) << t.left(20).toStdString();
    }
    // The last "<Er/Sie>" behind 5,000 tags without "/" is still chosen.
    EXPECT_TRUE(TKtTextbausteine::TrimTBString(texts[4]).endsWith("<x>Er"));
    // As module texts and codes they pass the lookup the same way.
    Insert(1, "X", texts[2]);
    EXPECT_FALSE(Store().GetTBFromCode("x").isEmpty());
    // 3000 plus signs make 3001 empty codes. No module here has an empty code, so the result is
    // empty and not a row of separators.
    EXPECT_TRUE(Store().GetTBTexts(QString(3000, u'+')).isEmpty());
}

TEST_F(TextModuleLookupTest, DialogsGiveRawOrExpandedTextsAndFillTheRecentList) {
    Insert(1, "a", "<Er/Sie> kommt#");
    Insert(1, "b", "gern.");
    // GetTB: the raw text to the recent list, the expanded one back.
    WhenModal<TfrmTBNummer>([](TfrmTBNummer& d) {
        // "a+b" joins to "<Er/Sie> kommt# gern."; expanding it picks "Er" for the default pupil
        // and turns "#" with the blank after it into one line break.
        d.edTBCode->setText("a+b");
        d.btnOK->click();
    });
    const TTBCodeText r = Store().GetTB();
    EXPECT_EQ(r.Code, QStringLiteral("a+b"));
    EXPECT_EQ(r.Text, QStringLiteral("Er kommt\ngern."));
    EXPECT_EQ(Store().ListeLetzteBausteine, QStringList{"<Er/Sie> kommt# gern."});
    // GetTBString: its hint is gone and the expanded text is recorded.
    WhenModal<TfrmTBNummer>([](TfrmTBNummer& d) {
        EXPECT_TRUE(d.lbHint->text().isEmpty());
        d.edTBCode->setText("a");
        d.btnOK->click();
    });
    EXPECT_EQ(Store().GetTBString(), QStringLiteral("Er kommt\n"));
    EXPECT_EQ(Store().ListeLetzteBausteine.front(), QStringLiteral("Er kommt\n"));
    // From a code: raw text recorded, expanded returned.
    EXPECT_EQ(Store().GetTBFromCode("b"), QStringLiteral("gern."));
    EXPECT_EQ(Store().ListeLetzteBausteine.front(), QStringLiteral("gern."));
    // The pick window without expansion: the raw text; only the window's
    // rows reach the recent list.
    Store().ListeLetzteBausteine.clear();
    // Emitting the table's signal stands in for a double click on the first row, which holds
    // module "a".
    WhenModal<TfrmTBSelect>([](TfrmTBSelect& w) { w.sgTB->cellDoubleClicked(0, 2); });
    EXPECT_EQ(Store().GetTBTextFromTable(false), QStringLiteral("<Er/Sie> kommt#"));
    EXPECT_EQ(Store().ListeLetzteBausteine, QStringList{"<Er/Sie> kommt#"});
    WhenModal<TfrmTBSelect>([](TfrmTBSelect& w) { w.sgTB->cellDoubleClicked(0, 2); });
    EXPECT_EQ(Store().GetTBTextFromTable(true), QStringLiteral("Er kommt\n"));
    // Cancel gives nothing and records nothing.
    Store().ListeLetzteBausteine.clear();
    WhenModal<TfrmTBNummer>([](TfrmTBNummer& d) {
        d.edTBCode->setText("a");
        d.btnCancel->click();
    });
    const TTBCodeText none = Store().GetTB();
    EXPECT_TRUE(none.Code.isEmpty() && none.Text.isEmpty());
    // Rejecting the dialog directly must give the same empty answer as its cancel button.
    WhenModal<TfrmTBNummer>([](TfrmTBNummer& d) { d.reject(); });
    EXPECT_TRUE(Store().GetTBString().isEmpty());
    WhenModal<TfrmTBSelect>([](TfrmTBSelect& w) { w.reject(); });
    EXPECT_TRUE(Store().GetTBTextFromTable(true).isEmpty());
    WhenModal<TfrmTBSelect>([](TfrmTBSelect& w) { w.btnUebernehmen->click(); }); // none ticked
    EXPECT_TRUE(Store().GetTBTextFromTable(true).isEmpty());
    EXPECT_TRUE(Store().ListeLetzteBausteine.isEmpty());
}

TEST_F(TextModuleLookupTest, TheRecentListKeepsTwentyEntries) {
    for (int i = 0; i < 30; ++i)
        Insert(1, QStringLiteral("c%1").arg(i), QStringLiteral("Text %1").arg(i));
    for (int i = 0; i < 30; ++i)
        Store().GetTBFromCode(QStringLiteral("c%1").arg(i));
    // Thirty different texts were recorded and the list stops at twenty, with the latest lookup in
    // front.
    EXPECT_EQ(Store().ListeLetzteBausteine.size(), 20);
    EXPECT_EQ(Store().ListeLetzteBausteine.front(), QStringLiteral("Text 29"));
}
