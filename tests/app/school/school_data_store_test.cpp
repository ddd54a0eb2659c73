// The school's three stores: the INI data file, the registry stand-in and
// the XML export, read and written on files in a temporary program.
#include "school_test_support.h"

#include "app/school/school_data.h"
#include "app/shell/kt_date.h"
#include "platform/ini_file.h"
#include "platform/wp_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

// Gives a whole-day value without a time part, so a date that went through a file can be compared
// with ==.
TDateTime D(int y, int m, int d) {
    return DateToDateTime(QDate(y, m, d));
}

// A program in a temporary folder, the global objects started, today
// 12 December 2026; the program's date pattern comes back afterwards.
class SchoolStoreTest : public ShellFixture {
protected:
    // The clock comes first because new objects take the school year from it, and ZeugnisStartup
    // is needed as well because loading and saving the school also moves the grade settings of
    // KtZeugnisnoten. The data file is named but not written.
    void SetUp() override {
        ShellFixture::SetUp();
        SetTodayProvider([] { return QDate(2026, 12, 12); });
        ASSERT_TRUE(StartProgram());
        ZeugnisStartup();
        SchuleStartup();
        School().datafile = Root() + "/data/KESTO.INI";
    }
    // Frees the objects in reverse order, then puts back the date pattern, which loading a state
    // changes for the whole program, and the real clock.
    void TearDown() override {
        SchuleShutdown();
        ZeugnisShutdown();
        SetDefaultDatePattern(QString());
        SetTodayProvider({});
        ShellFixture::TearDown();
    }
    TKtSchule& School() { return *KtSchule(); }
    // Reads the file anew from the disk at each call. The load result is not tested here, so call
    // it after a SaveData that has been asserted.
    kp::IniFile DataFile() {
        kp::IniFile ini(School().datafile);
        ini.Load();
        return ini;
    }
    // Latin-1 maps each byte to one character, so raw content can be searched whatever the file's
    // encoding.
    QString Data() { return QString::fromLatin1(ReadFile(School().datafile)); }
};

} // namespace

// An INI value takes one line, so the line break of the address is written as "#" and turned back
// on loading.
TEST_F(SchoolStoreTest, PostalAddressLineBreaksAreStoredAsHash) {
    School().BriefPostanschrift = QStringLiteral("Schulstraße 1\r\n12345 Musterhausen");
    ASSERT_TRUE(School().SaveData());
    EXPECT_EQ(DataFile().ReadString(u"SCHULE", u"BriefPostanschrift"),
              QStringLiteral("Schulstraße 1#12345 Musterhausen"));
    // The mapping has no escape: a "#" that was typed in the address comes back as a line break,
    // so A#B returns as two lines.
    School().BriefPostanschrift = QStringLiteral("A#B");
    ASSERT_TRUE(School().SaveData());
    School().LoadData(QString());
    EXPECT_EQ(School().BriefPostanschrift, QStringLiteral("A\r\nB"));
}

// Saves a filled record, looks at the raw file, then loads it again. It fixes the section order,
// the first and last key of SCHULE, and the date format that existing data files rely on.
TEST_F(SchoolStoreTest, RoundTripKeepsTheRecordAndWritesGermanDates) {
    TKtSchule& s = School();
    s.schulname1 = "GS Nord";
    s.plz = "12345";
    s.bundesland = "BY";
    s.schulformen = "GS,HS";
    s.StufeVon = 5;
    s.StufeBis = 10;
    s.LeitungName = "Herr Lehmann";
    s.BriefkopfArt = 2;
    s.KontoIBAN = "DE02";
    s.Schuljahr = "2019/2020";
    s.Halbjahr = 2;
    s.DatErsterSchultagHJ1 = D(2019, 8, 1);
    s.DatEinschulung = D(2019, 8, 10);
    s.DatZeugnisausgabe = D(2020, 7, 15);
    s.Elternsprechtag = "Mi";
    s.SLESchuleGY = "Gym";
    // The grade format and method belong to another global object but travel in the same file, in
    // the section Zeugnis.
    KtZeugnisnoten()->DNotenFormat = 2;
    KtZeugnisnoten()->DNotenBerechnungsmethode = 1;
    ASSERT_TRUE(s.SaveData());
    const kp::IniFile ini = DataFile();
    // The section carries the first year of 2019/2020. Dates are written with two-digit day and
    // month.
    EXPECT_EQ(ini.ReadString(u"TERMINE_SJ2019", u"ErsterSchultagHJ1"), "01.08.2019");
    // No date is the day 0.
    EXPECT_EQ(ini.ReadString(u"TERMINE_SJ2019", u"SLEKonferenz"), "30.12.1899");
    EXPECT_EQ(ini.ReadSections(),
              (QStringList{"SCHULE", "TERMINE", "TERMINE_SJ2019", "SLE", "Zeugnis"}));
    EXPECT_EQ(ini.ReadSection(u"SCHULE").first(), "Schulname1");
    EXPECT_EQ(ini.ReadSection(u"SCHULE").last(), "Halbjahr");

    // Changed between saving and loading, so the 2 expected below can only come from the file.
    KtZeugnisnoten()->DNotenFormat = 0;
    s.LoadData(QString());
    EXPECT_EQ(s.schulname1, "GS Nord");
    EXPECT_EQ(s.schulformen, "GS,HS");
    EXPECT_EQ(s.StufeVon, 5);
    EXPECT_EQ(s.StufeBis, 10);
    EXPECT_EQ(s.LeitungName, "Herr Lehmann");
    EXPECT_EQ(s.BriefkopfArt, 2);
    EXPECT_EQ(s.KontoIBAN, "DE02");
    EXPECT_EQ(s.Schuljahr, "2019/2020");
    EXPECT_EQ(s.Halbjahr, 2);
    EXPECT_EQ(s.DatErsterSchultagHJ1, D(2019, 8, 1));
    EXPECT_EQ(s.DatEinschulung, D(2019, 8, 10));
    // 30.12.1899, as written above for a missing date, is read back as 0.
    EXPECT_EQ(s.DatSLEKonferenz, 0);
    EXPECT_EQ(s.DatZeugnisausgabe, D(2020, 7, 15));
    EXPECT_EQ(s.Elternsprechtag, "Mi");
    EXPECT_EQ(s.SLESchuleGY, "Gym");
    EXPECT_EQ(KtZeugnisnoten()->DNotenFormat, 2);
    EXPECT_EQ(KtZeugnisnoten()->DNotenBerechnungsmethode, 1);
}

// Loading without a file does not keep what the object held: "alt" gives way to the default name.
// Year and half-year follow the fixed clock, so 12 December 2026 yields 2026/2027 and 1.
TEST_F(SchoolStoreTest, MissingFileGivesTheDefaults) {
    School().schulname1 = "alt";
    School().LoadData(QString());
    const TKtSchule& s = School();
    EXPECT_EQ(s.schulname1, "Schulzentrum Musterhausen");
    EXPECT_EQ(s.schulname2, "Grundschule");
    EXPECT_EQ(s.plz, "0000");
    EXPECT_EQ(s.ort, "Musterhausen");
    EXPECT_EQ(s.bundesland, "NI");
    EXPECT_EQ(s.schulformen, "GS");
    EXPECT_EQ(s.StufeVon, 1);
    EXPECT_EQ(s.StufeBis, 13);
    EXPECT_EQ(s.Gruppenbezeichnung, "Klasse");
    EXPECT_EQ(s.Schuljahr, "2026/2027");
    EXPECT_EQ(s.Halbjahr, 1);
    EXPECT_EQ(s.DatErsterSchultagHJ, 0);
    // Loading sets 1 here, while a newly built grade object starts with 0.
    EXPECT_EQ(KtZeugnisnoten()->DNotenFormat, 1);
}

// The year can come from the argument or, if that is empty, from the file. The half-year is read
// from the file in both cases, here 2.
TEST_F(SchoolStoreTest, ChosenYearAndHalfYearDefaults) {
    WriteFile(School().datafile, "[SCHULE]\r\nSchuljahr=2021/2022\r\nHalbjahr=2\r\n"
                                 "[TERMINE_SJ2019]\r\nErsterSchultagHJ2=03.02.2020\r\n"
                                 "LetzterSchultagHJ2=15.07.2020\r\n"
                                 "[TERMINE_SJ2021]\r\nErsterSchultagHJ2=01.02.2022\r\n"
                                 "LetzterSchultagHJ2=13.07.2022\r\n");
    // The chosen year's section, whatever year the file holds.
    School().LoadData(QStringLiteral("2019/2020"));
    EXPECT_EQ(School().Schuljahr, "2019/2020");
    EXPECT_EQ(School().DatErsterSchultagHJ2, D(2020, 2, 3));
    // Without "TERMINE", half-year 2 takes the current dates from "HJ2".
    EXPECT_EQ(School().DatErsterSchultagHJ, D(2020, 2, 3));
    EXPECT_EQ(School().DatLetzterSchultagHJ, D(2020, 7, 15));
    // Now the file's 2021/2022 counts, and the current dates move to those of TERMINE_SJ2021.
    School().LoadData(QString());
    EXPECT_EQ(School().Schuljahr, "2021/2022");
    EXPECT_EQ(School().DatErsterSchultagHJ, D(2022, 2, 1));
    EXPECT_EQ(School().DatLetzterSchultagHJ, D(2022, 7, 13));
}

// Saving changes the file in place. The section of another year, a key the program does not know
// and the comment at the top all have to survive.
TEST_F(SchoolStoreTest, SavingOneYearLeavesTheOthersAlone) {
    WriteFile(School().datafile, "; kept\r\n[TERMINE_SJ2019]\r\nErsterSchultagHJ1=01.08.2019\r\n"
                                 "Eigenes=x\r\n");
    School().Schuljahr = "2020/2021";
    School().DatErsterSchultagHJ1 = D(2020, 8, 27);
    ASSERT_TRUE(School().SaveData());
    const kp::IniFile ini = DataFile();
    // The list is compared whole, so a key added to, lost from or moved within the 2019 section
    // would be noticed.
    EXPECT_EQ(ini.ReadSection(u"TERMINE_SJ2019"), (QStringList{"ErsterSchultagHJ1", "Eigenes"}));
    EXPECT_EQ(ini.ReadString(u"TERMINE_SJ2019", u"ErsterSchultagHJ1"), "01.08.2019");
    EXPECT_EQ(ini.ReadString(u"TERMINE_SJ2020", u"ErsterSchultagHJ1"), "27.08.2020");
    // Looks at the raw text because a comment is not a value that could be read by key.
    EXPECT_TRUE(Data().startsWith("; kept\r\n"));
}

// Only the exact code MV selects the pattern without leading zeros; "mv" is treated like any other
// state.
TEST_F(SchoolStoreTest, DatePatternFollowsTheState) {
    const struct {
        const char* land;
        const char* shown;
    } cases[] = {{"MV", "1.8.2019"}, {"NI", "01.08.2019"}, {"mv", "01.08.2019"}};
    for (const auto& c : cases) {
        WriteFile(School().datafile, QByteArray("[SCHULE]\r\nBundesland=") + c.land + "\r\n");
        School().LoadData(QString());
        EXPECT_EQ(FormatDateOrEmpty(D(2019, 8, 1)), QString::fromLatin1(c.shown)) << c.land;
        // The registry store is empty, so its default state applies and sets the pattern back. In
        // the MV case this shows that loading replaces a pattern set before and does not merely
        // leave it.
        School().LoadDataReg();
        EXPECT_EQ(FormatDateOrEmpty(D(2019, 8, 1)), "01.08.2019") << "registry store, NI";
    }
}

// SaveData answers false for each of these targets and does not throw, so callers must look at the
// result.
TEST_F(SchoolStoreTest, SaveDataFailsWithoutNameOrFolderAndKeepsTheFile) {
    // Without a file name there is nowhere to write.
    School().datafile.clear();
    EXPECT_FALSE(School().SaveData());
    // A folder below a plain file cannot be made.
    WriteFile(Root() + "/plain", "x");
    School().datafile = Root() + "/plain/sub/KESTO.INI";
    EXPECT_FALSE(School().SaveData());
    // A file that cannot be written (a read-only file system) stays.
    const QByteArray before = ReadFile(QStringLiteral("/proc/version"));
    School().datafile = QStringLiteral("/proc/version");
    EXPECT_FALSE(School().SaveData());
    EXPECT_EQ(ReadFile(QStringLiteral("/proc/version")), before);
    // A data file that is a folder is not replaced.
    QDir().mkpath(Root() + "/dir.INI");
    School().datafile = Root() + "/dir.INI";
    EXPECT_FALSE(School().SaveData());
    EXPECT_TRUE(QFileInfo(Root() + "/dir.INI").isDir());
    // A missing folder is made.
    School().datafile = Root() + "/new/deeper/KESTO.INI";
    // Both levels, "new" and "deeper", are created on the way.
    EXPECT_TRUE(School().SaveData());
    EXPECT_TRUE(QFileInfo::exists(School().datafile));
}

// The encoding found on loading is used again on saving. The UTF-16 sample has 20 characters of
// two bytes, hence the 40; the length has to be given because the text contains zero bytes, at
// which a plain C string would end.
TEST_F(SchoolStoreTest, EncodingOfTheFileIsKept) {
    // cp1252 without a BOM.
    WriteFile(School().datafile, "[SCHULE]\r\nOrt=M\xFCnchen\r\n");
    School().LoadData(QString());
    EXPECT_EQ(School().ort, QStringLiteral("München"));
    ASSERT_TRUE(School().SaveData());
    // The raw byte FC must still be there; written as UTF-8 the letter would take two bytes.
    EXPECT_TRUE(ReadFile(School().datafile)
                    .contains("Ort=M\xFC"
                              "nchen"));
    // UTF-16 with a BOM stays UTF-16.
    WriteFile(School().datafile,
              QByteArray("\xFF\xFE") +
                  QByteArray(reinterpret_cast<const char*>(u"[SCHULE]\r\nOrt=Köln\r\n"), 40));
    School().LoadData(QString());
    EXPECT_EQ(School().ort, QStringLiteral("Köln"));
    ASSERT_TRUE(School().SaveData());
    // The byte order mark at the start is the sign that the file stayed UTF-16.
    EXPECT_TRUE(ReadFile(School().datafile).startsWith("\xFF\xFE"));
}

// Feeds damaged or unusual files to LoadData. Each case has its own check, which runs once on the
// original bytes and again after a save and reload.
TEST_F(SchoolStoreTest, HostileDataFiles) {
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<void(const TKtSchule&)> check;
    } cases[] = {
        {"garbage dates",
         "[SCHULE]\r\nSchuljahr=2019/2020\r\nHalbjahr=1\r\n[TERMINE_SJ2019]\r\n"
         "ErsterSchultagHJ1=31.02.2020\r\nLetzterSchultagHJ1=abc\r\nEinschulung=1.2\r\n"
         "SLEAusgabe=99999999999.1.1\r\n[TERMINE]\r\nDatZeugnisausgabe=x\r\n",
         [](const TKtSchule& s) {
             // 31 February does not exist, "abc" is no date, "1.2" has no year and 99999999999 is
             // no day. Each ends as 0 instead of an error or a shifted date.
             EXPECT_EQ(s.DatErsterSchultagHJ1, 0);
             EXPECT_EQ(s.DatLetzterSchultagHJ1, 0);
             EXPECT_EQ(s.DatEinschulung, 0);
             EXPECT_EQ(s.DatSLEAusgabe, 0);
             EXPECT_EQ(s.DatZeugnisausgabe, 0);
         }},
        {"half-year 7",
         "[SCHULE]\r\nSchuljahr=2019/2020\r\nHalbjahr=7\r\n[TERMINE_SJ2019]\r\n"
         "ErsterSchultagHJ2=03.02.2020\r\n",
         [](const TKtSchule& s) {
             // The number is kept as read and not corrected. For the current dates it acts like 2,
             // so they come from the HJ2 keys.
             EXPECT_EQ(s.Halbjahr, 7);
             EXPECT_EQ(s.DatErsterSchultagHJ, D(2020, 2, 3));
         }},
        {"two-character year",
         "[SCHULE]\r\nSchuljahr=19\r\n[TERMINE_SJ19]\r\nEinschulung=01.08.2019\r\n",
         [](const TKtSchule& s) {
             // A short year is used as it stands: 19 leads to the section TERMINE_SJ19.
             EXPECT_EQ(s.Schuljahr, "19");
             EXPECT_EQ(s.DatEinschulung, D(2019, 8, 1));
         }},
        {"UTF-8 without BOM", "[SCHULE]\r\nOrt=K\xC3\xB6ln\r\n",
         [](const TKtSchule& s) { EXPECT_EQ(s.ort, QStringLiteral("K\u00C3\u00B6ln")); }},
        {"no sections at all", QByteArray(4096, '\0'),
         [](const TKtSchule& s) { EXPECT_EQ(s.schulname1, "Schulzentrum Musterhausen"); }},
    };
    // The last two cases fix that UTF-8 without a mark is read byte by byte, so the two bytes of
    // one letter become two characters, and that 4096 zero bytes count as an empty file and give
    // the defaults.
    for (const auto& c : cases) {
        // Adds the case name to the message of a failure inside `check`, which knows nothing of
        // the table.
        SCOPED_TRACE(c.name);
        WriteFile(School().datafile, c.bytes);
        School().LoadData(QString());
        c.check(School());
        // What was read saves and reads back the same way.
        ASSERT_TRUE(School().SaveData());
        // The second pass catches values that load well but are written differently, such as a bad
        // date that would no longer read as 0.
        School().LoadData(QString());
        c.check(School());
    }
}

// The registry store differs from the data file in its defaults, in its dates and in leaving out
// the bank data.
TEST_F(SchoolStoreTest, RegistryStoreRoundTripAndDefaults) {
    const QString file = KtSchoolRegistryFile();
    EXPECT_EQ(file, Root() + "/home/config/Kestel Software/Kestel Software.ini");
    // Missing values take their defaults; missing dates are today.
    School().LoadDataReg();
    EXPECT_EQ(School().schulname1, "<Schulname1>");
    EXPECT_EQ(School().strasse, "<Strasse>");
    EXPECT_EQ(School().BriefkopfZ2, "<Briefkopf2>");
    EXPECT_EQ(School().BriefAdresszeile, "<Adresszeile>");
    EXPECT_EQ(School().BriefUnterschrift, "<Briefunterschrift>");
    EXPECT_EQ(School().schulformen, "GS");
    // A missing date gives today here, while the data file gives 0 for it.
    EXPECT_EQ(School().DatZeugnisausgabe, D(2026, 12, 12));

    School().schulformen = "GS,OS";
    School().BriefPostanschrift = "Postfach 1\r\n12345 Ort";
    School().KontoIBAN = "DE99";
    School().DatZeugnisausgabe = D(2027, 1, 29);
    // No date is stored as an empty text. Its key must still be written, because a missing key
    // would read back as today.
    School().DatZeugniskonferenz = 0;
    School().SaveDataReg();
    kp::IniFile ini(file);
    ASSERT_EQ(ini.Load(), kp::IniLoadResult::Ok);
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Schule", "SLE", "Zeugnis"}));
    EXPECT_FALSE(ini.ValueExists(u"Schule", u"KontoIBAN"));
    // The default "none" tells an empty value from a missing key; a missing key would return
    // "none".
    EXPECT_EQ(ini.ReadString(u"Schule", u"DatZeugniskonferenz", "none"), QString());
    School().LoadDataReg();
    EXPECT_EQ(School().schulformen, "GS,OS");
    EXPECT_EQ(School().BriefPostanschrift, "Postfach 1\r\n12345 Ort");
    // The store holds no bank data; loading keeps what Clear keeps.
    EXPECT_EQ(School().KontoIBAN, "DE99");
    EXPECT_EQ(School().DatZeugnisausgabe, D(2027, 1, 29));
    EXPECT_EQ(School().DatZeugniskonferenz, 0);
}

// In portable mode both files lie beside the program, so they need different names. Otherwise
// saving one store would overwrite the other.
TEST_F(SchoolStoreTest, PortableRegistryStoreIsNotTheDataFile) {
    // Set before the path is asked for and before `fresh` is built, since both depend on it.
    KtProg()->PPortableVersion = true;
    const QString file = KtSchoolRegistryFile();
    EXPECT_EQ(QFileInfo(file).fileName(), "Kestel Software.ini");
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(ProgDir()).absolutePath());
    // The portable data file is the program's own INI file (any case).
    WriteFile(ProgDir() + "kesto.ini", "[SCHULE]\r\nOrt=Alt\r\n");
    // A new school is needed because the constructor picks the data file; the global one was built
    // before the switch.
    TKtSchule fresh;
    EXPECT_EQ(fresh.datafile, ProgDir() + "kesto.ini");
    EXPECT_NE(QFileInfo(fresh.datafile).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    fresh.BriefPostanschrift = "Zeile 1\r\nZeile 2";
    fresh.ort = "Neu";
    fresh.SaveDataReg();
    // Compared as bytes: saving to the registry store must not touch the data file at all.
    EXPECT_EQ(ReadFile(ProgDir() + "kesto.ini"), "[SCHULE]\r\nOrt=Alt\r\n");
    fresh.LoadDataReg();
    EXPECT_EQ(fresh.BriefPostanschrift, "Zeile 1\r\nZeile 2");
    EXPECT_EQ(fresh.ort, "Neu");
}

// The data folder is given without a trailing slash, and the program's base name with .INI is
// appended to it. The school is built after SetDataDir because the path is chosen on construction.
TEST_F(SchoolStoreTest, InstalledDataFileLiesInTheDataFolder) {
    KtProg()->SetDataDir(Root() + "/daten");
    TKtSchule fresh;
    EXPECT_EQ(fresh.datafile, Root() + "/daten/kesto.INI");
}

// Unlike SaveData, which answers false, the registry routines raise when their file cannot be
// used.
TEST_F(SchoolStoreTest, RegistryStandInThatIsAFolderRaises) {
    QDir().mkpath(KtSchoolRegistryFile());
    EXPECT_THROW(School().LoadDataReg(), kp::EWPException);
    EXPECT_THROW(School().SaveDataReg(), kp::EWPException);
}

// Exports with a fixed clock, then reads the file with an XML parser, so the checks depend on
// structure and content and not on layout.
TEST_F(SchoolStoreTest, XmlExport) {
    KtProg()->PVersion = "1.2.3";
    // Fixes the time stamp to 08:05:09, which also lets the second export below be compared byte
    // for byte.
    SetTimeProvider([] { return QTime(8, 5, 9); });
    TKtSchule& s = School();
    s.schulname1 = "GS <Nord> & Süd";
    s.Schuljahr = "2019/2020";
    s.Halbjahr = 1;
    s.DatZeugnisausgabe = 0;
    s.DatZeugniskonferenz = D(2020, 1, 20);
    const QString file = Root() + "/export.xml";
    s.SaveDataXML(file);
    SetTimeProvider({});
    const QByteArray bytes = ReadFile(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"")) << bytes.left(60).toStdString();
    QXmlStreamReader xml(bytes);
    // `path` holds the names of the open elements; `seen` collects one entry per text, written as
    // path=text.
    QStringList path, seen;
    QString sj, hj;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
            // Depth 3 is Kesto-Schuldaten/Schuljahre/Schuljahr, the element that carries year and
            // half-year as attributes.
            if (xml.name() == u"Schuljahr" && path.size() == 3) {
                sj = xml.attributes().value("SJ").toString();
                hj = xml.attributes().value("HJ").toString();
            }
        } else if (xml.isEndElement()) {
            // Each end tag drops the innermost name, so the path fits the next element again.
            path.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            seen << path.join('/') + "=" + xml.text().toString();
        }
    }
    // The loop also ends at a syntax error, so the entries count only once this has passed.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(sj, "2019/2020");
    EXPECT_EQ(hj, "1");
    // The parser has undone the escaping, so the name appears with its plain < and & again.
    EXPECT_TRUE(seen.contains("Kesto-Schuldaten/Schule/Schulname1=GS <Nord> & Süd"))
        << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("Kesto-Schuldaten/Programmversion=1.2.3"));
    EXPECT_TRUE(seen.contains("Kesto-Schuldaten/Datum=2026-12-12T08:05:09Z"));
    EXPECT_TRUE(seen.contains(
        "Kesto-Schuldaten/Schuljahre/Schuljahr/DatumZeugniskonferenz=2020-01-20T00:00:00Z"));
    // A date of 0 leaves its whole element out, whereas an empty text still gets its element.
    EXPECT_FALSE(bytes.contains("DatumZeugnisausgabe"));
    EXPECT_TRUE(bytes.contains("<Elternsprechtag")) << "empty elements are written";

    // A second export gives the same file; a failed one keeps the old.
    SetTimeProvider([] { return QTime(8, 5, 9); });
    s.SaveDataXML(file);
    SetTimeProvider({});
    EXPECT_EQ(ReadFile(file), bytes);
    const QByteArray proc = ReadFile(QStringLiteral("/proc/version"));
    // Here the export raises instead of returning false, and the target keeps its content.
    EXPECT_THROW(s.SaveDataXML(QStringLiteral("/proc/version")), kp::EWPException);
    EXPECT_EQ(ReadFile(QStringLiteral("/proc/version")), proc);
    // The export does not create missing folders, unlike SaveData for the data file.
    EXPECT_THROW(s.SaveDataXML(Root() + "/no/such/folder/export.xml"), kp::EWPException);
}
