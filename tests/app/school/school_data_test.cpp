/*
 * Checks the school, pupil, report-card, grade and letter objects in memory: the values they start
 * with, what Clear keeps, and the texts GetFieldText gives for the names offered in
 * KtFieldSources. Most checks are tables in which a small function fills a new object and one
 * field name is asked; the old text "alt" coming back means that the object did not answer the
 * name. Tests that need labels from the settings store or the global objects use the second
 * fixture, the others need just a fixed date. The end covers the temporary file behind the
 * learning fields and the filling and freeing of the global objects.
 */
#include "school_test_support.h"

#include "app/school/school_data.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_file.h"
#include "platform/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

// Gives a whole-day value without a time part, so dates can be compared with ==. Day 0 is 30
// December 1899, which is why a missing date shows 1899 where a year is asked for.
TDateTime D(int y, int m, int d) {
    return DateToDateTime(QDate(y, m, d));
}

// Today is fixed at 12 December 2026 (half-year 1 of 2026/2027).
class SchoolDataTest : public ::testing::Test {
protected:
    // Has to happen before a test builds its objects, because their constructors already read the
    // date for the school year and the letter.
    void SetUp() override {
        SetTodayProvider([] { return QDate(2026, 12, 12); });
    }
    void TearDown() override { SetTodayProvider({}); }
};

// With a program, a settings store (labels) and the global objects.
class SchoolDataStoreTest : public StoreFixture {
protected:
    // The store is opened before the global objects are started, and the clock is set before both,
    // so the objects see the fixed date when they are built.
    void SetUp() override {
        StoreFixture::SetUp();
        SetTodayProvider([] { return QDate(2026, 12, 12); });
        StartWithDatabase();
        SchuleStartup();
        ZeugnisStartup();
        BriefStartup();
    }
    // Undoes SetUp backwards: the objects go first and the store last. It expects all three units
    // to be running, so a test that shuts them down has to start them again.
    void TearDown() override {
        BriefShutdown();
        ZeugnisShutdown();
        SchuleShutdown();
        SetTodayProvider({});
        StoreFixture::TearDown();
    }
};

} // namespace

// The order of the sources and of the names is part of what is checked. Needs no fixture, since
// the lists exist without a program or a store.
TEST(SchoolVocabulary, SixSourcesInOrderWithTheirNames) {
    const auto& sources = KtFieldSources();
    struct Expect {
        const char* source;
        int count;
        const char* first;
        const char* last;
    };
    const Expect expect[] = {
        {"schule", 23, "Schuljahr", "DatEinschulung"},
        {"schueler", 78, "SNR", "DerDieSchuelerIn"},
        {"zeugnis", 34, "Schuljahr", "NotendurchschnittDX3W"},
        {"adressbuch", 24, "Bezeichnung", "BriefPostanschrift"},
        {"adresse", 29, "ID", "Bemerkung"},
        {"brief", 39, "Datum", "EMPFGeburtsdatum"},
    };
    // Stops the test if the number differs, because the loop below uses one index for both lists.
    ASSERT_EQ(sources.size(), std::size(expect));
    int total = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(expect[i].source);
        EXPECT_EQ(sources[i].Source, QString::fromUtf8(expect[i].source));
        EXPECT_EQ(sources[i].Names.size(), expect[i].count);
        EXPECT_EQ(sources[i].Names.front(), QString::fromUtf8(expect[i].first));
        EXPECT_EQ(sources[i].Names.back(), QString::fromUtf8(expect[i].last));
        // Works on a copy, since removeDuplicates changes its list. It returns the number of
        // entries removed, so 0 means that all names differ.
        QStringList unique = sources[i].Names;
        EXPECT_EQ(unique.removeDuplicates(), 0);
        total += int(sources[i].Names.size());
    }
    // The sum of the six counts: 23 + 78 + 34 + 24 + 29 + 39 = 227.
    EXPECT_EQ(total, 227);
    EXPECT_EQ(kKtFirstFieldSource, QStringLiteral("schueler"));
    // Spot checks of the order inside the lists.
    EXPECT_EQ(sources[0].Names.indexOf("Schulträger"), 14);
    EXPECT_EQ(sources[1].Names.indexOf("Er/Sie"), 75);
    EXPECT_EQ(sources[2].Names.indexOf("#HJ1SJ"), 3);
    EXPECT_EQ(sources[5].Names.indexOf("EMPFLand"), 30);
}

// For each type the test sets fields to values that differ from the defaults, calls Clear and then
// tells apart what was reset and what stayed. The two are not the same as a new object, so code
// that reuses an object must know which fields survive.
TEST_F(SchoolDataTest, ConstructionDefaultsAndClear) {
    TKtSchule school;
    EXPECT_EQ(school.Schuljahr, QStringLiteral("2026/2027"));
    EXPECT_EQ(school.Halbjahr, 1);
    EXPECT_EQ(school.StufeVon, 1);
    EXPECT_EQ(school.StufeBis, 13);
    EXPECT_EQ(school.Gruppenbezeichnung, QStringLiteral("Klasse"));
    EXPECT_TRUE(school.datafile.endsWith(".INI")) << school.datafile.toStdString();
    // The data file takes the base name of the running program, so under test it is named after
    // the test binary.
    EXPECT_EQ(QFileInfo(school.datafile).completeBaseName(),
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // Clear keeps the letterhead, the range and the account numbers it does
    // not name, empties the rest and sets the year again.
    school.schulname1 = "GS Nord";
    school.BriefkopfZ1 = "Kopf";
    school.KontoIBAN = "DE00";
    school.StufeVon = 5;
    // Two dates with different fates: this one is set to 0 by Clear, while DatZeugnisausgabe below
    // keeps its value.
    school.DatLetzterSchultagHJ2 = D(2027, 7, 1);
    school.DatZeugnisausgabe = D(2027, 1, 29);
    // An old year on purpose, so that 2026/2027 after Clear must have come from the clock.
    school.Schuljahr = "1999/2000";
    school.Clear();
    EXPECT_EQ(school.schulname1, QString());
    EXPECT_EQ(school.BriefkopfZ1, QStringLiteral("Kopf"));
    EXPECT_EQ(school.KontoIBAN, QStringLiteral("DE00"));
    EXPECT_EQ(school.StufeVon, 5);
    EXPECT_EQ(school.DatLetzterSchultagHJ2, 0);
    EXPECT_EQ(school.DatZeugnisausgabe, D(2027, 1, 29));
    EXPECT_EQ(school.Schuljahr, QStringLiteral("2026/2027"));

    TKtSchueler pupil;
    // A new pupil has a small "m" and Clear sets a capital "M". The pupil's field texts compare
    // with "M", so the same pupil can read differently before and after Clear.
    EXPECT_EQ(pupil.Geschlecht, QStringLiteral("m"));
    // A new pupil has number 0, a cleared one -1. The text for SNR treats the two differently.
    EXPECT_EQ(pupil.SNR, 0);
    EXPECT_EQ(pupil.Geburtsdatum, 0);
    pupil.Name = "Muster";
    pupil.Profil = "MINT";
    pupil.ProfilNr = 4;
    pupil.Jahrgang = 2011;
    pupil.Aussiedler = true;
    pupil.Einschuljahr = 2017;
    pupil.Ausbildungsbetrieb = "Bäckerei";
    pupil.AuFoe = 2;
    pupil.ID = 7;
    pupil.Stufe = 9;
    pupil.Nichtschwimmer = pupil.Mittagessen = true;
    pupil.Beitrag = 125000;
    pupil.Clear();
    EXPECT_EQ(pupil.Geschlecht, QStringLiteral("M"));
    EXPECT_EQ(pupil.SNR, -1);
    EXPECT_EQ(pupil.ID, 0);
    EXPECT_EQ(pupil.Stufe, 0);
    // Clear sets the entry date to today, unlike the other dates, which mean "none" when empty.
    EXPECT_EQ(pupil.Zugangdatum, D(2026, 12, 12));
    EXPECT_EQ(pupil.Name, QString());
    EXPECT_FALSE(pupil.Nichtschwimmer || pupil.Mittagessen);
    EXPECT_EQ(pupil.Beitrag, 0);
    // kept
    EXPECT_EQ(pupil.Profil, QStringLiteral("MINT"));
    EXPECT_EQ(pupil.ProfilNr, 4);
    EXPECT_EQ(pupil.Jahrgang, 2011);
    EXPECT_TRUE(pupil.Aussiedler);
    EXPECT_EQ(pupil.Einschuljahr, 2017);
    EXPECT_EQ(pupil.Ausbildungsbetrieb, QStringLiteral("Bäckerei"));
    EXPECT_EQ(pupil.AuFoe, 2);
    // Overwrites the object with the sample pupil, whatever it held before.
    pupil.SetMusterdaten();
    EXPECT_EQ(pupil.SNR, 9999);
    EXPECT_EQ(pupil.Name, QStringLiteral("Mustermann"));
    EXPECT_EQ(pupil.Vorname, QStringLiteral("Max"));
    EXPECT_EQ(pupil.EMail, QStringLiteral("max.mustermann@example.org"));
    EXPECT_EQ(pupil.Geburtsdatum, D(2011, 2, 10));
    EXPECT_EQ(pupil.Klasse, QStringLiteral("3a"));

    TKtZeugnis card;
    EXPECT_EQ(card.Schuljahr, QStringLiteral("2026/2027"));
    EXPECT_EQ(card.Halbjahr, 1);
    // Goes through pointers to the members, so the same fields can be filled here and compared
    // further down. The first five are expected to survive Clear; the last two are expected to be
    // emptied.
    for (QString* s : {&card.Schulname1, &card.Schulname2, &card.Schulname3, &card.Bundesland,
                       &card.UnterschriftSTL, &card.Name, &card.UnterschriftSL})
        *s = "x";
    card.SchuelerID = 12;
    card.FTGE = 3;
    card.Halbjahr = 2;
    card.Ausstellungsdatum = D(2027, 1, 1);
    card.Clear();
    // The three numbers go to -1 and not to 0, which marks the card as belonging to no record.
    EXPECT_EQ(card.ZID, -1);
    EXPECT_EQ(card.SID, -1);
    EXPECT_EQ(card.SNR, -1);
    EXPECT_EQ(card.Halbjahr, 1);
    EXPECT_EQ(card.FTGE, 0);
    EXPECT_EQ(card.Ausstellungsdatum, 0);
    EXPECT_EQ(card.Name, QString());
    EXPECT_EQ(card.UnterschriftSL, QString());
    for (const QString* s : {&card.Schulname1, &card.Schulname2, &card.Schulname3, &card.Bundesland,
                             &card.UnterschriftSTL})
        EXPECT_EQ(*s, QStringLiteral("x"));
    // SchuelerID is not touched by Clear, although SID and SNR are.
    EXPECT_EQ(card.SchuelerID, 12);

    TKtZeugnisnoten grades;
    // A new object starts with 0 for both; loading the school's data file may set other values.
    EXPECT_EQ(grades.DNotenFormat, 0);
    EXPECT_EQ(grades.DNotenBerechnungsmethode, 0);

    // The letter's date is today without a time of day, also after Clear.
    SetTimeProvider([] { return QTime(15, 30); });
    TKtBrief letter;
    EXPECT_EQ(letter.Datum, D(2026, 12, 12));
    letter.Kopfzeile2 = "Kopf";
    letter.Betreff = "Betreff";
    letter.EMPFGeburtsdatum = D(1980, 1, 1);
    // Any other value would do; it shows that Clear sets the date anew.
    letter.Datum = 5;
    letter.Clear();
    EXPECT_EQ(letter.Datum, D(2026, 12, 12));
    EXPECT_EQ(letter.Kopfzeile2, QStringLiteral("Kopf"));
    EXPECT_EQ(letter.Betreff, QString());
    EXPECT_EQ(letter.EMPFGeburtsdatum, 0);
    // The fixture's TearDown puts back only the date, so the time has to be reset here.
    SetTimeProvider({});
}

// Covers the pupil's names group by group. Names are matched with their exact case, so "name" is
// not answered although "Name" is.
TEST_F(SchoolDataTest, PupilFieldTexts) {
    // Takes the place of the line break, so texts of several lines can be written as one visible
    // string.
    const QString cr = "|";
    struct Case {
        const char* name;
        // Runs on a new pupil that starts with the constructor's values, so each case sets just
        // what it needs.
        std::function<void(TKtSchueler&)> set;
        QString expected;
    };
    auto none = [](TKtSchueler&) {};
    // Dates count against 12 December 2026: born on 10 February 2011 gives 15 years, and the "3J"
    // text is the same day in 2014. Entry on 1 March 2026 falls into half-year 2 of 2025/2026. A
    // time is a fraction of a day, so 7.5 / 24 reads 7:30, and money is kept in ten-thousandths,
    // so 12345000 reads 1.234,50.
    const Case cases[] = {
        // The constructed pupil ("m") reads as female here, compared with "M".
        {"Er/Sie", none, "Sie"},
        {"DerDieSchuelerIn", none, "Die Schülerin"},
        {"derdieSchuelerIn", [](TKtSchueler& p) { p.Geschlecht = "M"; }, "der Schüler"},
        {"Er/Sie", [](TKtSchueler& p) { p.Geschlecht = "M"; }, "Er"},
        {"Schüler/Schülerin", [](TKtSchueler& p) { p.Geschlecht = "M"; }, "Schüler"},
        // A name that went through a wrong code page.
        {"Sch\u00C3\u00BCler/Sch\u00C3\u00BClerin", none, "Schülerin"},
        {"Sch\u00EF\u00BF\u00BDler/Sch\u00EF\u00BF\u00BDlerin",
         [](TKtSchueler& p) { p.Geschlecht = "M"; }, "Schüler"},
        {"Geburtsjahr", none, "1899"},
        {"Geburtsdatum", none, ""},
        {"Geburtsdatum", [](TKtSchueler& p) { p.Geburtsdatum = D(2011, 2, 10); }, "10.02.2011"},
        {"GeburtsdatumMMMM", [](TKtSchueler& p) { p.Geburtsdatum = D(2011, 2, 10); }, "Februar"},
        {"Alter", [](TKtSchueler& p) { p.Geburtsdatum = D(2011, 2, 10); }, "15 Jahre"},
        {"Geburtsdatum_3J", [](TKtSchueler& p) { p.Geburtsdatum = D(2011, 2, 10); }, "10.02.2014"},
        {"ZugangHJ", none, "."},
        {"ZugangHJ", [](TKtSchueler& p) { p.Zugangdatum = D(2026, 3, 1); }, "2."},
        {"ZugangSJ", [](TKtSchueler& p) { p.Zugangdatum = D(2026, 3, 1); }, "2025/2026"},
        {"SNR", [](TKtSchueler& p) { p.SNR = -1; }, "-1"},
        {"SNR", [](TKtSchueler& p) { p.SNR = -1, p.ID = 17; }, "17"},
        {"SNR", none, ""},
        {"ID", none, "0"},
        {"Stufe", none, ""},
        {"Vorname1", [](TKtSchueler& p) { p.Vorname = "Anna Lena"; }, "Anna"},
        {"NameVN", [](TKtSchueler& p) { p.Vorname = "Anna", p.Name = "Berg"; }, "Berg, A."},
        {"EB",
         [](TKtSchueler& p) { p.EB1Anrede = "Frau", p.EB1Vorname = "Eva", p.EB1Name = "Berg"; },
         "Frau Eva Berg"},
        {"EB",
         [](TKtSchueler& p) {
             // The values of EB1 come first here and are joined with "u.". The address and the
             // salutation below put EB2 first.
             p.EB1Anrede = "Frau", p.EB1Vorname = "Eva", p.EB1Name = "Berg", p.EB2Anrede = "Herr",
             p.EB2Vorname = "Jan", p.EB2Name = "Tal";
         },
         "Frau Eva Berg u. Herr Jan Tal"},
        {"PostanschriftEB",
         [](TKtSchueler& p) {
             // With MVJ set the address uses the pupil's own name, although an EB1 name is
             // present.
             p.MVJ = true, p.Vorname = "Anna", p.Name = "Berg", p.EB1Name = "Tal",
             p.Strasse = "Weg 1", p.PLZ = "12345", p.Ort = "Dorf";
         },
         "Anna Berg|Weg 1|12345 Dorf"},
        {"PostanschriftEB",
         [](TKtSchueler& p) {
             // Equal surnames are written once, after both first names, and EB2 leads: "Jan und
             // Eva Berg". With neither name filled, the next case falls back to a general line
             // above the pupil's name.
             p.EB1Vorname = "Eva", p.EB1Name = "Berg", p.EB2Vorname = "Jan", p.EB2Name = "Berg";
         },
         "Jan und Eva Berg"},
        {"PostanschriftEB", [](TKtSchueler& p) { p.Vorname = "Anna", p.Name = "Berg"; },
         "An die Erziehungsberechtigten von|Anna Berg"},
        {"AnredeEB", none, "Sehr geehrte Erziehungsberechtigte"},
        {"AnredeEB",
         [](TKtSchueler& p) {
             // Different surnames give one line each. The second line starts with a small letter
             // because the first ends with a comma.
             p.EB1Anrede = "Frau", p.EB1Name = "Berg", p.EB2Anrede = "Herr", p.EB2Name = "Tal";
         },
         "Sehr geehrter Herr Tal,|sehr geehrte Frau Berg"},
        {"AnredeEB", [](TKtSchueler& p) { p.MVJ = true, p.Name = "Berg"; },
         "Sehr geehrte Frau Berg"},
        {"NameVornameEB",
         [](TKtSchueler& p) {
             // The same rule as in the address, with the shared surname placed in front.
             p.EB1Vorname = "Eva", p.EB1Name = "Berg", p.EB2Vorname = "Jan", p.EB2Name = "Berg";
         },
         "Berg, Jan und Eva"},
        {"Telefon", [](TKtSchueler& p) { p.Telefon = "1", p.Telefon3 = "3"; }, "1, 3"},
        {"Postanschrift",
         [](TKtSchueler& p) {
             // The street is empty and its line is left out, so no blank line appears between the
             // name and the town.
             p.Vorname = "Anna", p.Name = "Berg", p.PLZ = "12345", p.Ort = "Dorf";
         },
         "Anna Berg|12345 Dorf"},
        {"AG2", [](TKtSchueler& p) { p.AG = "CH,FB,TH"; }, "FB"},
        {"AG5", [](TKtSchueler& p) { p.AG = "CH,FB,TH"; }, ""},
        {"MSP", [](TKtSchueler& p) { p.Muttersprache = "TR"; }, "TR"},
        {"Nichtschwimmer", none, "alt"},
        {"Nichtschwimmer", [](TKtSchueler& p) { p.Nichtschwimmer = true; }, "Nichtschwimmer"},
        {"ZInfo",
         [](TKtSchueler& p) { p.Fahrschueler = p.Schulessen = true, p.Notfallhinweis = "Asthma"; },
         "Fahrschüler, Schulessen - Asthma"},
        {"Impfnachweis_X", [](TKtSchueler& p) { p.Impfnachweis = true; }, "X"},
        {"Mittagessen_X", none, ""},
        {"NichtVersetzt", [](TKtSchueler& p) { p.NV = true; }, "NV"},
        {"Ankommzeit", [](TKtSchueler& p) { p.Ankommzeit = 7.5 / 24; }, "7:30"},
        {"Beitrag", [](TKtSchueler& p) { p.Beitrag = 12345000; }, "1.234,50 €"},
        {"Schulzweig", [](TKtSchueler& p) { p.Schulform = "RS"; }, "Realschulzweig"},
        {"EB1Art", [](TKtSchueler& p) { p.EB1Kategorie = "Mutter"; }, "Mutter"},
        {"Gibtsnicht", none, "alt"},
        {"name", [](TKtSchueler& p) { p.Name = "Berg"; }, "alt"}, // case matters
    };
    // Further rules in the table: SNR of -1 shows the ID if there is one, and 0 shows nothing; AG2
    // is the second entry of a comma list, and a position past its end gives an empty text. A
    // false Nichtschwimmer leaves the old text, while a false Mittagessen_X gives an empty one.
    for (const Case& c : cases) {
        TKtSchueler p;
        c.set(p);
        EXPECT_EQ(p.GetFieldText(QString::fromUtf8(c.name), "alt", cr), c.expected) << c.name;
    }
    // This routine takes the small "m" as male, unlike the pupil's own texts above. Without a sex
    // the pair comes back uncut.
    EXPECT_EQ(GeschlechtAlternative("Er/Sie", "m"), QStringLiteral("Er"));
    EXPECT_EQ(GeschlechtAlternative("Er/Sie", "w"), QStringLiteral("Sie"));
    EXPECT_EQ(GeschlechtAlternative("Er/Sie", ""), QStringLiteral("Er/Sie"));
}

// The labels are written to the settings store first, since the pupil holds short codes and looks
// the words up at each call.
TEST_F(SchoolDataStoreTest, PupilLabelsAndSchoolYearsFromTheGlobalObjects) {
    KtOptions()->WriteDBString("BERUF", "KO", "Koch/Köchin");
    KtOptions()->WriteDBString("ABSCHLUSS", "HSA", "Hauptschulabschluss");
    KtOptions()->WriteDBString("AG", "CH", "Chor");
    TKtSchueler p;
    p.AusbildungsberufKZ = "KO";
    p.Abschluss = "HSA";
    p.AG = "CH,XX";
    EXPECT_EQ(p.GetFieldText("Bildungsgang", "", ""), QStringLiteral("Koch/Köchin"));
    // The pupil is new and has "m", which picks the part before the slash. Bildungsgang above
    // returns the label uncut.
    EXPECT_EQ(p.GetFieldText("Ausbildungsberuf", "", ""), QStringLiteral("Koch"));
    p.Geschlecht = "w";
    EXPECT_EQ(p.GetFieldText("Ausbildungsberuf", "", ""), QStringLiteral("Köchin"));
    EXPECT_EQ(p.GetFieldText("Abschluss_BZ", "", ""), QStringLiteral("Hauptschulabschluss"));
    // Each code of the list is looked up by itself. XX has no label and stays as a code instead of
    // vanishing, as ZZ does below.
    EXPECT_EQ(p.GetFieldText("AG_BZ", "", ""), QStringLiteral("Chor, XX"));
    EXPECT_EQ(AbschlussText("HSA"), QStringLiteral("Hauptschulabschluss"));
    EXPECT_EQ(AbschlussText("ZZ"), QStringLiteral("ZZ"));
    // The school year's start year comes from the school object.
    p.Einschuljahr = 2020;
    // Counted with the first year as 1: 2026 - 2020 + 1 = 7.
    EXPECT_EQ(p.GetFieldText("Schulbesuchsjahr", "", ""), QStringLiteral("7"));
    // With no entry year stored, the year of the entry date is used instead: 2026 - 2022 + 1 = 5.
    p.Einschuljahr = 0;
    p.Einschuldatum = D(2022, 8, 1);
    EXPECT_EQ(p.GetFieldText("Schulbesuchsjahr", "", ""), QStringLiteral("5"));
    EXPECT_EQ(p.GetFieldText("Einschuljahr", "", ""), QStringLiteral("2022"));
}

// The school matches names without regard to case, as "kontoiban" and "SCHULNAME" show; the pupil
// and the letter do not.
TEST_F(SchoolDataTest, SchoolFieldTexts) {
    const QString cr = "|";
    struct Case {
        const char* name;
        // Gets a new school each time, with 2026/2027, half-year 1 and the range 1 to 13 already
        // set.
        std::function<void(TKtSchule&)> set;
        QString expected;
    };
    auto none = [](TKtSchule&) {};
    // Half-year 3 stands for both halves and reads "1. und 2.". A letter address that is filled is
    // returned as it is, while Postanschrift is put together from the single fields and skips
    // empty ones. Schulform1 is the first entry of the list, and OrtDatum uses today.
    const Case cases[] = {
        {"KontoBIC", [](TKtSchule& s) { s.KontoBIC = "BIC1", s.KontoIBAN = "IBAN1"; }, "BIC1"},
        {"kontoiban", [](TKtSchule& s) { s.KontoBIC = "BIC1", s.KontoIBAN = "IBAN1"; }, "IBAN1"},
        {"DatLetzterSchultagHJ2", [](TKtSchule& s) { s.DatLetzterSchultagHJ2 = D(2027, 7, 2); },
         "02.07.2027"},
        {"DATLETZTERSCHULTAGHJ1", none, ""},
        {"Postanschrift",
         [](TKtSchule& s) { s.schulname1 = "GS Nord", s.plz = "12345", s.ort = "Dorf"; },
         "GS Nord|12345 Dorf"},
        {"BriefPostanschrift", [](TKtSchule& s) { s.BriefPostanschrift = "fertig"; }, "fertig"},
        {"SCHULNAME", [](TKtSchule& s) { s.schulname1 = "GS Nord"; }, "GS Nord"},
        {"Halbjahr", none, "1."},
        {"Halbjahr", [](TKtSchule& s) { s.Halbjahr = 3; }, "1. und 2."},
        {"StufeBis", none, "13"},
        {"Schulform1", [](TKtSchule& s) { s.schulformen = "GS,HS"; }, "GS"},
        {"Schulform", [](TKtSchule& s) { s.schulformen = "GS,HS"; }, "GS,HS"},
        {"OrtDatum", [](TKtSchule& s) { s.ort = "Dorf"; }, "Dorf, den 12.12.2026"},
        {"BriefAdresszeile", [](TKtSchule& s) { s.schulname1 = "GS", s.plz = "1", s.ort = "O"; },
         "GS 1 O"},
        {"BriefTelFaxMail", [](TKtSchule& s) { s.Telefon = "1", s.email = "a@b"; },
         "Tel. 1|E-Mail a@b"},
        {"Schulträger", [](TKtSchule& s) { s.schultraeger = "Stadt"; }, "Stadt"},
        {"Unbekannt", none, "alt"},
    };
    for (const Case& c : cases) {
        TKtSchule s;
        c.set(s);
        // The name goes into the message because several cases share the same expected text.
        EXPECT_EQ(s.GetFieldText(QString::fromUtf8(c.name), "alt", cr), c.expected) << c.name;
    }
}

// Runs with the store because the promotion remark is kept on the card as a code and its words are
// looked up there.
TEST_F(SchoolDataStoreTest, ReportCardFieldTexts) {
    // Stored as VS1 and asked for as "vs1" below, so the remark is found in spite of the different
    // case.
    Insert(1, "VS1", "wird versetzt");
    struct Case {
        const char* name;
        std::function<void(TKtZeugnis&)> set;
        QString expected;
    };
    auto none = [](TKtZeugnis&) {};
    // Shared by the cases that differ only in the half-year; a new card has half-year 1.
    auto hj2 = [](TKtZeugnis& z) { z.Halbjahr = 2; };
    // Half-year 2 ends the school year, so the next level is 4 + 1 = 5 then and "----" before. An
    // empty year counts as start year 0, and the following one reads 1/2. FTG adds both counts, 2
    // + 1 = 3, and the TX names pick singular or plural: 1 gives "Tag", 1 + 1 gives "Stunden".
    const Case cases[] = {
        {"NeuesSchuljahr", [](TKtZeugnis& z) { z.Schuljahr = "2022/2023"; }, "2023/2024"},
        {"NeuesSchuljahr", [](TKtZeugnis& z) { z.Schuljahr.clear(); }, "1/2"},
        {"Halbjahr", [](TKtZeugnis& z) { z.Halbjahr = 3; }, "1. und 2."},
        {"Halbjahr", [](TKtZeugnis& z) { z.Halbjahr = 0; }, "0."},
        {"gut/sehr gut", none, "gut"},
        {"gut/sehr gut", hj2, "sehr gut"},
        {"Versetzungsvermerk", [](TKtZeugnis& z) { z.VersetzungsvermerkKZ = "vs1"; },
         "wird versetzt"},
        {"NeueStufe", [](TKtZeugnis& z) { z.Stufe = 4; }, "----"},
        {"NeueStufe", [](TKtZeugnis& z) { z.Stufe = 4, z.Halbjahr = 2; }, "5"},
        {"FTG", [](TKtZeugnis& z) { z.FTGE = 2, z.FTGUE = 1; }, "3"},
        {"FTGUE", none, ""},
        {"TX_FTGE", [](TKtZeugnis& z) { z.FTGE = 1; }, "Tag"},
        {"TX_FST", [](TKtZeugnis& z) { z.FSTE = 1, z.FSTUE = 1; }, "Stunden"},
        {"Halbjahr12", hj2, "1. und 2."},
        {"HJ1SJ", none, "1. Halbjahr"},
        {"#HJ1SJ", none, "{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }"},
        // balanced: one "}" for every "{"
        {"#HJ1SJ", hj2, "{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }"},
        {"OrtDatum",
         [](TKtZeugnis& z) { z.Ausstellungsort = "Dorf", z.Ausstellungsdatum = D(2027, 1, 29); },
         "Dorf, den 29. Januar 2027"},
        {"Schulartempfehlung", [](TKtZeugnis& z) { z.Schulartempfehlung = "RS"; }, "Realschule"},
        {"schulartempfehlung", [](TKtZeugnis& z) { z.Schulartempfehlung = "RS"; }, "alt"},
        {"VS_BE_Z1", none, "Er ist im Schuljahr 2026/2027"},
        {"VS_BE_Z2", [](TKtZeugnis& z) { z.Stufe = 4, z.Halbjahr = 2; },
         "Schüler der Jahrgangsstufe 5."},
        {"Jahr", none, "1899"},
        {"SCHULNAME1", [](TKtZeugnis& z) { z.Schulname1 = "GS"; }, "GS"},
        {"UnterschriftKL", none, "alt"},
        {"Unbekannt", none, "alt"},
    };
    // The card treats names unevenly: SCHULNAME1 is answered in capitals, while schulartempfehlung
    // in small letters is not.
    for (const Case& c : cases) {
        TKtZeugnis z;
        c.set(z);
        EXPECT_EQ(z.GetFieldText(QString::fromUtf8(c.name), "alt", "|"), c.expected) << c.name;
    }
    // Counts braces in the two expected RTF texts, three of each kind. The table above compares
    // the real output with the same strings, so together they show that the card yields balanced
    // RTF; an open group would spill its format into the text that follows.
    for (const char* text : {"{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }",
                             "{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(t.count(u'{'), t.count(u'}')) << text;
    }
}

// The letter's GetFieldText has no parameter for the line break; an address comes with fixed CR LF
// pairs. Names must match in case, so "betreff" is not answered.
TEST_F(SchoolDataTest, LetterFieldTexts) {
    struct Case {
        const char* name;
        std::function<void(TKtBrief&)> set;
        QString expected;
    };
    // A full address that three cases start from and then change in one field. They capture it by
    // reference, so it must stay alive until the loop has run.
    auto address = [](TKtBrief& b) {
        b.EMPFName1 = "Amt";
        b.EMPFStrasse = "Weg";
        b.EMPFHausNr = "1";
        b.EMPFPLZ = "12345";
        b.EMPFOrt = "Dorf";
    };
    auto none = [](TKtBrief&) {};
    // The country D is left out and A is put before the postal code. A second name with a post box
    // takes the place of the street, and a finished Postanschrift overrides the single fields. Two
    // blanks stand between postal code and town.
    const Case cases[] = {
        {"EMPFPostanschrift", address, "Amt\r\nWeg 1\r\n12345  Dorf"},
        {"EMPFPostanschrift", [&](TKtBrief& b) { address(b), b.EMPFStaat = "D"; },
         "Amt\r\nWeg 1\r\n12345  Dorf"},
        {"EMPFPostanschrift", [&](TKtBrief& b) { address(b), b.EMPFStaat = "A"; },
         "Amt\r\nWeg 1\r\nA 12345  Dorf"},
        {"EMPFPostanschrift", [&](TKtBrief& b) { address(b), b.EMPFName2 = "Postfach 12"; },
         "Amt\r\nPostfach 12\r\n12345  Dorf"},
        {"EMPFPostanschrift", [](TKtBrief& b) { b.Postanschrift = "fertig"; }, "fertig"},
        {"Datum", none, "12.12.2026"},
        {"Briefanrede", none, "Sehr geehrte Damen und Herren"},
        {"AbsenderAdresszeile", none, "*** Adresszeile ***"},
        {"Ort", [](TKtBrief& b) { b.AbsenderOrt = "Dorf"; }, "Dorf"},
        {"EMPFGeburtsdatum", none, ""},
        {"EMPFEMail", [](TKtBrief& b) { b.EMPFEMail = "a@b"; }, "alt"},
        {"betreff", [](TKtBrief& b) { b.Betreff = "x"; }, "alt"},
    };
    for (const Case& c : cases) {
        TKtBrief b;
        c.set(b);
        // Without a sender or an addressee the texts are placeholders or general phrases, not the
        // old text "alt".
        EXPECT_EQ(b.GetFieldText(QString::fromUtf8(c.name), "alt"), c.expected) << c.name;
    }
}

// Asks for each offered name of four sources, to catch a name that is in the list but makes its
// object throw.
TEST_F(SchoolDataStoreTest, EveryOfferedNameAnswersOnDefaultObjects) {
    // The global objects answer every name of their source; the pupil's
    // answers come from a default object (no name throws or hangs).
    TKtSchueler pupil;
    // The sources adressbuch and adresse match none of the branches, so their names are passed
    // over here.
    for (const TKtFieldSource& s : KtFieldSources())
        for (const QString& name : s.Names) {
            // Names source and field in a failure, since the checks inside are the same for all
            // names.
            SCOPED_TRACE((s.Source + ":" + name).toStdString());
            if (s.Source == u"schule") {
                EXPECT_NO_THROW(KtSchule()->GetFieldText(name, "", "\n"));
            }
            if (s.Source == u"schueler") {
                EXPECT_NO_THROW(pupil.GetFieldText(name, "", "\n"));
            }
            if (s.Source == u"zeugnis") {
                EXPECT_NO_THROW(KtZeugnis()->GetFieldText(name, "", "\n"));
            }
            if (s.Source == u"brief") {
                EXPECT_NO_THROW(KtBrief()->GetFieldText(name, ""));
            }
        }
    // The names no object answers leave the old text.
    for (const char* n : {"Zugangklasse", "Abgangklasse"})
        EXPECT_EQ(pupil.GetFieldText(n, "alt", ""), QStringLiteral("alt"));
    // These names are offered but left unanswered by the card itself, so the old text has to
    // remain and not be emptied.
    for (const char* n : {"Notendurchschnitt", "NotendurchschnittDX3W"})
        EXPECT_EQ(KtZeugnis()->GetFieldText(n, "alt", ""), QStringLiteral("alt"));
    for (const char* n : {"AbsenderPostanschrift", "EMPFTitel", "EMPFLand", "EMPFOrtsteil"})
        EXPECT_EQ(KtBrief()->GetFieldText(n, "alt"), QStringLiteral("alt"));
}

// Checks the routines that work on plain values, without a store or global objects.
TEST_F(SchoolDataTest, GradeAndSchoolRoutines) {
    TKtZeugnisnoten g;
    // The second argument is the number of decimals and the third the method: 0 rounds 2.56 to 2,6
    // and 1 cuts it to 2,5.
    EXPECT_EQ(g.KtFormatDNote(2.56f, 1, 0), QStringLiteral("2,6"));
    EXPECT_EQ(g.KtFormatDNote(2.56f, 1, 1), QStringLiteral("2,5"));
    // With no decimals the comma still stays at the end.
    EXPECT_EQ(g.KtFormatDNote(2.5f, 0, 1), QStringLiteral("2,"));
    EXPECT_EQ(g.KtFormatDNote(1.25f, 2, 0), QStringLiteral("1,25"));
    g.DNotenFormat = 2;
    g.DNotenBerechnungsmethode = 1;
    // -1 means the object's own setting, here two decimals and cutting, so 2.999 becomes 2,99 and
    // not 3,00.
    EXPECT_EQ(g.KtFormatDNote(2.999f, -1, -1), QStringLiteral("2,99"));
    struct Words {
        const char* in;
        const char* out;
    };
    // Accepts a comma or a point and speaks each digit after it by itself. An empty grade gives an
    // empty text.
    for (const Words& w : {Words{"1,0", "Eins-Komma-Null"}, Words{"2,5", "Zwei-Komma-Fünf"},
                           Words{"3.78", "Drei-Komma-Sieben-Acht"}, Words{"", ""}})
        EXPECT_EQ(TKtZeugnisnoten::KtDNoteStrInWorten(w.in), QString::fromUtf8(w.out)) << w.in;

    EXPECT_EQ(SchuljahrStartjahr("2022/2023"), 2022);
    // A year that cannot be read gives 0 and no error, so callers must expect 0.
    EXPECT_EQ(SchuljahrStartjahr(""), 0);
    EXPECT_EQ(SchuljahrStartjahr("ab/cd"), 0);
    // The entry year itself counts as the first: 2026 - 2020 + 1 = 7. The next line gets the same
    // from a date.
    EXPECT_EQ(SchulbesuchsjahrAusJahr(2026, 2020), 7);
    EXPECT_EQ(SchulbesuchsjahrAusDatum(2026, D(2020, 8, 1)), 7);

    // Codes must match in case; an unknown one gives an empty text and not the code, unlike
    // AbschlussText.
    const std::pair<const char*, const char*> states[] = {{"NI", "Niedersachsen"},
                                                          {"BE", "Berlin"},
                                                          {"HE", "Hessen"},
                                                          {"TH", "Thüringen"},
                                                          {"NW", "Nordrhein Westfalen"},
                                                          {"RP", "Rheinland-Pfalz"},
                                                          {"MV", "Mecklenburg-Vorpommern"},
                                                          {"SH", "Schleswig-Holstein"},
                                                          {"HH", "Hamburg"},
                                                          {"SN", "Sachsen"},
                                                          {"ST", "Sachsen-Anhalt"},
                                                          {"BY", "Bayern"},
                                                          {"BB", "Brandenburg"},
                                                          {"HB", "Bremen"},
                                                          {"BW", "Baden-Württemberg"},
                                                          {"SL", "Saarland"},
                                                          {"A", "Österreich"},
                                                          {"CH", "Schweiz"},
                                                          {"--", "Sonstiges"},
                                                          {"ni", ""},
                                                          {"XX", ""}};
    for (const auto& [code, text] : states)
        EXPECT_EQ(BundeslandText(QString::fromUtf8(code)), QString::fromUtf8(text)) << code;
    const std::pair<const char*, const char*> branches[] = {{"GS", "Grundschulzweig"},
                                                            {"HS", "Hauptschulzweig"},
                                                            {"RS", "Realschulzweig"},
                                                            {"OBS", "Gymnasialzweig"},
                                                            {"FÖS", "Förderschulzweig"},
                                                            {"gs", ""},
                                                            {"GY", ""}};
    for (const auto& [code, text] : branches)
        EXPECT_EQ(SchulzweigText(QString::fromUtf8(code)), QString::fromUtf8(text)) << code;
    // Anything other than Herr or Frau, also a title or nothing, gets the form for both.
    const std::pair<const char*, const char*> forms[] = {{"Herr", "geehrter Herr"},
                                                         {"Frau", "geehrte Frau"},
                                                         {"Dr.", "geehrte(r) Frau/Herr"},
                                                         {"", "geehrte(r) Frau/Herr"}};
    for (const auto& [form, text] : forms)
        EXPECT_EQ(AnredeAdjektiv(QString::fromUtf8(form)), QString::fromUtf8(text)) << form;

    TKtSchule s;
    // Starts with an entry to show that the list is emptied even when no level is added.
    QStringList levels{"alt"};
    // From 5 to 4 is an empty range and yields 0. With 7 as the end both limits count, which gives
    // 5, 6 and 7.
    s.StufeVon = 5;
    s.StufeBis = 4;
    EXPECT_EQ(s.StufenToSrings(levels), 0);
    EXPECT_TRUE(levels.isEmpty());
    s.StufeBis = 7;
    EXPECT_EQ(s.StufenToSrings(levels), 3);
    EXPECT_EQ(levels, (QStringList{"5", "6", "7"}));
}

// The names made and removed in the folders watched while `run` runs.
struct FolderEvents {
    // One entry per event in the order of arrival, so a file made twice under one name appears
    // twice.
    QStringList Created, Removed;
};
// Uses inotify, so a file that is made and removed again within `run` is still seen; a listing
// before and after would miss it. The result has the same order as `folders`.
std::vector<FolderEvents> WatchFolders(const QStringList& folders,
                                       const std::function<void()>& run) {
    // Sized at once, so the caller can use its index even when the watch could not be set up.
    std::vector<FolderEvents> events(size_t(folders.size()));
    // Non-blocking, so that the reading loop below ends when the queue is empty instead of waiting
    // for further events.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // `run` is not called in this case, so a caller's checks on its effects fail and do not pass
    // by accident.
    if (fd < 0) return events;
    // Kept in step with `folders`: position k here belongs to position k in `events`.
    std::vector<int> watches;
    for (const QString& f : folders)
        watches.push_back(
            ::inotify_add_watch(fd, QFile::encodeName(f).constData(), IN_CREATE | IN_DELETE));
    // Runs after all watches are in place, because inotify reports nothing that happened earlier.
    run();
    // The bytes are read as inotify_event in place, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        // One read returns several whole events, as many as fit. They have different lengths,
        // hence the inner loop.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            for (size_t k = 0; k < watches.size(); ++k) {
                // An event without a name has length 0 and concerns no single file. The search
                // goes on after a match, so a folder given twice gets the event in both places.
                if (watches[k] != e->wd || e->len == 0) continue;
                const QString name = QFile::decodeName(e->name);
                if (e->mask & IN_CREATE) events[k].Created << name;
                if (e->mask & IN_DELETE) events[k].Removed << name;
            }
            // The name follows the fixed part and `len` includes its padding. With a fixed part of
            // 16 bytes and a name field of 32 the next event starts 48 bytes on.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(fd);
    return events;
}

// The learning fields are read from a file of their own in the process's
// private temporary folder: made there under a fresh name and removed after
// use, never beside that folder in the system's temporary folder (where a
// missing separator once put it, under a fixed name anyone could plant).
TEST_F(SchoolDataStoreTest, LearningFieldsComeFromThePrivateTemporaryFolder) {
    TKtSchueler p;
    p.AusbildungsberufKZ = "KO";
    // A leftover entry, to show that the list is replaced and not extended.
    QStringList fields{"alt"};
    // Two sections with the same key LF1, so a result from the wrong one would be noticed. The
    // pupil's AusbildungsberufKZ picks the section.
    const QString ini = "[Ausbildung-BA]\r\nLF1=Backen\r\n[Ausbildung-KO]\r\nLF1=Kochen\r\n"
                        "LF2=Anrichten\r\n";
    const QString folder = KtProg()->TMPDir();
    // An empty folder name would make the parent below the current directory, and the wrong place
    // would be watched.
    ASSERT_FALSE(folder.isEmpty());
    // The folder that contains the private one; it is watched to show that nothing of this is made
    // there.
    const QString system = QFileInfo(folder).absolutePath();
    // The assertion inside the lambda leaves just the lambda when it fails; the checks below still
    // run.
    const std::vector<FolderEvents> events =
        WatchFolders({folder, system}, [&] { ASSERT_TRUE(p.GetLernfelder(fields, ini)); });
    EXPECT_EQ(fields, (QStringList{"LF1=Kochen", "LF2=Anrichten"}));
    // Must hold before the two entries are used by index.
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].Created.size(), 1) << "one file in the private folder";
    EXPECT_TRUE(events[0].Created[0].startsWith("Kesto_Lernfelder"))
        << events[0].Created[0].toStdString();
    // Comparing the lists shows that the very file that was made is the one removed.
    EXPECT_EQ(events[0].Removed, events[0].Created) << "removed after use";
    // Other programs may create files in the system's folder at the same time, so only names with
    // "Lernfelder" count.
    for (const QString& name : events[1].Created)
        EXPECT_FALSE(name.contains("Lernfelder"))
            << name.toStdString() << " in " << system.toStdString();
    // Hidden entries are included, so a leftover under any name would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    // A file planted under the old fixed name is neither read nor removed.
    const QString planted = QDir(folder).filePath("Kesto_Lernfelder.ini");
    {
        // The block ends before the next call, so the file is closed and its content written by
        // then.
        QFile f(planted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Ausbildung-BA]\r\nLF9=Fremd\r\n");
    }
    // A second call reads its own text anew.
    p.AusbildungsberufKZ = "BA";
    ASSERT_TRUE(p.GetLernfelder(fields, ini));
    // LF1 comes from the text passed in. The file on disk has LF9 in the section of the same name,
    // so reading it would give another result.
    EXPECT_EQ(fields, (QStringList{"LF1=Backen"}));
    EXPECT_TRUE(QFileInfo::exists(planted));
    // Removed by the test itself, since the call has to leave this file alone.
    QFile::remove(planted);
    p.AusbildungsberufKZ = "XX";
    // A code without a section is no failure: the call returns true and the list is empty.
    ASSERT_TRUE(p.GetLernfelder(fields, ini));
    EXPECT_TRUE(fields.isEmpty());
}

// First fills the global letter from a query, then checks which global objects each unit frees.
TEST_F(SchoolDataStoreTest, LetterFromARecordAndTheUnitPairs) {
    kp::SqlQuery q(&Data->DBConnection);
    // Selects constants, so no table has to be filled. The columns cover just a part of the
    // letter's fields.
    q.SetSQL("SELECT 'Frau' AS Anrede, 'Amt' AS Name1, '12345' AS PLZ, 'A' AS Staat, "
             "'2001-02-03 00:00:00' AS Geburtstag");
    TKtBrief& b = *KtBrief();
    // No column carries this field, so it shows whether Clear has run: it stays for a closed or
    // null query and is empty after the open one.
    b.Betreff = "bleibt";
    b.KtDatenFromDB(&q); // closed: nothing, not even Clear
    EXPECT_EQ(b.Betreff, QStringLiteral("bleibt"));
    b.KtDatenFromDB(nullptr);
    EXPECT_EQ(b.Betreff, QStringLiteral("bleibt"));
    // Set beforehand, so that the empty value below proves that a field without a column is
    // cleared and does not keep the last addressee.
    b.EMPFOrt = "vorher";
    q.Open();
    b.KtDatenFromDB(&q);
    // The letter is checked after the query is closed, so it must hold its own values by then.
    q.Close();
    EXPECT_EQ(b.Betreff, QString());
    EXPECT_EQ(b.EMPFAnrede, QStringLiteral("Frau"));
    EXPECT_EQ(b.EMPFName1, QStringLiteral("Amt"));
    EXPECT_EQ(b.EMPFStaat, QStringLiteral("A"));
    EXPECT_EQ(b.EMPFOrt, QString()); // no such column
    // The record gives the birthday as text with a time of 00:00:00, and it arrives as the whole
    // day.
    EXPECT_EQ(b.EMPFGeburtsdatum, D(2001, 2, 3));

    // The units free their objects in pairs, each global gone first.
    EXPECT_TRUE(KtSchule() && KtSchueler() && KtZeugnis() && KtZeugnisnoten() && KtBrief());
    // Takes the school and the pupil away together, as ZeugnisShutdown does with the card and the
    // grades. The letter stands alone in its unit.
    SchuleShutdown();
    EXPECT_FALSE(KtSchule() || KtSchueler());
    ZeugnisShutdown();
    EXPECT_FALSE(KtZeugnis() || KtZeugnisnoten());
    // From here on `b` refers to a freed object and must not be used, even after the restart
    // below.
    BriefShutdown();
    EXPECT_FALSE(KtBrief());
    // Started again because TearDown shuts all three units down once more.
    SchuleStartup();
    ZeugnisStartup();
    BriefStartup();
}
