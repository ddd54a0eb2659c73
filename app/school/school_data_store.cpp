// The three stores of the school's master data: the INI data file (the
// main store, with the dates of every school year ever saved side by side),
// the registry stand-in (a smaller record) and the XML export that other
// programs read.
#include "app/school/school_data.h"

#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "engine/xml/xml_tree.h"
#include "platform/app_folders.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "platform/wp_exception.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <initializer_list>
#include <utility>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kSchule = QStringLiteral("SCHULE");
const QString kTermine = QStringLiteral("TERMINE");
const QString kTermineSJ = QStringLiteral("TERMINE_SJ");
const QString kSLE = QStringLiteral("SLE");
const QString kZeugnis = QStringLiteral("Zeugnis");
const QString kRegSchule = QStringLiteral("Schule");
const QString kMaker = QStringLiteral("Kestel Software");
// The data file keeps line breaks of the postal address as "#": an INI
// value holds one line.
const QString kLineMark = QStringLiteral("#");
const QString kCRLF = QStringLiteral("\r\n");

// Gives the school year that today falls in, not the date. LoadData uses it when the data file
// names no school year.
QString Today() {
    return SchoolYearText(DateToDateTime(KtToday()), QStringLiteral("/"));
}

// The order matters: the pair "\r\n" goes first so that it gives one mark. "A\r\nB" becomes "A#B";
// with the single characters replaced first it would become "A##B" and read back with an empty
// line.
QString EncodeLines(QString text) {
    text.replace(kCRLF, kLineMark);
    text.replace(u'\n', kLineMark);
    text.replace(u'\r', kLineMark);
    return text;
}

// Each mark comes back as "\r\n", whichever line ending was encoded, so a text saved with plain
// "\n" returns with "\r\n".
QString DecodeLines(QString text) {
    return text.replace(kLineMark, kCRLF);
}

// The data file's short date form "dd.mm.yyyy"; no date is the day 0,
// 30 December 1899, which reads back as 0.
QString IniDate(TDateTime date) {
    return kp::FormatDateTime(QStringLiteral("dd.mm.yyyy"), date > 0 ? date : 0);
}

// Reads day, month and year separated by dots, with or without leading zeros. `date` is set only
// on success, so a caller's value survives a text that does not parse.
bool ParseIniDate(const QString& text, TDateTime& date) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3) return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString& p = parts[i];
        // At most four characters a part, which also keeps the numbers far below the int limit.
        if (p.isEmpty() || p.size() > 4) return false;
        v[i] = p.toInt(&ok);
        if (!ok || v[i] < 0) return false;
    }
    // The length of the text decides, not the value: "1.8.24" is 1 August 2024, but "1.8.0024"
    // stays in the year 24.
    if (parts[2].size() == 2) v[2] += 2000;
    // QDate takes year, month, day, the reverse of the text. It also does the range check:
    // 31.02.2024 has three good numbers and is still refused.
    const QDate d(v[2], v[1], v[0]);
    if (!d.isValid()) return false;
    date = DateToDateTime(d);
    return true;
}

// `def` stands in for a missing key and for a text that does not parse. A stored "30.12.1899" does
// parse, so a date saved as "none" reads back as 0 and does not fall back to `def`.
TDateTime ReadDate(const kp::IniFile& ini, const QString& section, const QString& key,
                   TDateTime def) {
    if (!ini.ValueExists(section, key)) return def;
    TDateTime date = 0;
    return ParseIniDate(ini.ReadString(section, key), date) ? date : def;
}

// Only the first four characters count: "2024/2025" gives "TERMINE_SJ2024". The separator and the
// second year do not matter for finding the section.
QString YearSection(const QString& schuljahr) {
    return kTermineSJ + schuljahr.left(4);
}

// Ties a key of the file to the member that holds its value. Saving and loading walk the same
// table, so a field added to a table is both written and read without further code.
struct TextKey {
    const char16_t* Key;
    QString TKtSchule::*Field;
};

// Section "SCHULE" up to "Schulnummer", in the order of the file.
const TextKey kSchoolTexts[] = {
    {u"Schulname1", &TKtSchule::schulname1},
    {u"Schulname2", &TKtSchule::schulname2},
    {u"Schulname3", &TKtSchule::schulname3},
    {u"Strasse", &TKtSchule::strasse},
    {u"PLZ", &TKtSchule::plz},
    {u"Ort", &TKtSchule::ort},
    {u"Ortsteil", &TKtSchule::ortsteil},
    {u"Telefon", &TKtSchule::Telefon},
    {u"Fax", &TKtSchule::fax},
    {u"eMail", &TKtSchule::email},
    {u"Internet", &TKtSchule::internet},
    {u"Schultraeger", &TKtSchule::schultraeger},
    {u"Landkreis", &TKtSchule::Landkreis},
    {u"Bezirksregierung", &TKtSchule::bezirksregierung},
    {u"Bundesland", &TKtSchule::bundesland},
    {u"Unfallverband", &TKtSchule::Unfallverband},
    {u"UnfallverbandMitgliedsNr", &TKtSchule::UnfallverbandMitgliedsNr},
    {u"Schulformen", &TKtSchule::schulformen},
    {u"Schulnummer", &TKtSchule::schulnummer},
};

// The bank details go only into the data file; the registry record leaves them out.
const TextKey kBank[] = {
    {u"KontoInhaber", &TKtSchule::KontoInhaber}, {u"KontoNr", &TKtSchule::KontoNr},
    {u"KontoBLZ", &TKtSchule::KontoBLZ},         {u"KontoBank", &TKtSchule::KontoBank},
    {u"KontoIBAN", &TKtSchule::KontoIBAN},       {u"KontoBIC", &TKtSchule::KontoBIC},
};

// These are all text fields, the SLEDatum ones too: they are stored as typed and never pass
// through the date functions. Both stores keep them in section "SLE".
const TextKey kSLETexts[] = {
    {u"SLESchuleHS", &TKtSchule::SLESchuleHS},
    {u"SLESchuleRS", &TKtSchule::SLESchuleRS},
    {u"SLESchuleGY", &TKtSchule::SLESchuleGY},
    {u"SLESchuleGE", &TKtSchule::SLESchuleGE},
    {u"SLEDatumHJAusgabe", &TKtSchule::SLEDatumHJAusgabe},
    {u"SLEDatumHJRueckgabe", &TKtSchule::SLEDatumHJRueckgabe},
    {u"SLEDatumEMKonferenz", &TKtSchule::SLEDatumEMKonferenz},
    {u"SLEDatumEMAusgabe", &TKtSchule::SLEDatumEMAusgabe},
    {u"SLEDatumASAusgabe", &TKtSchule::SLEDatumASAusgabe},
    {u"SLEDatumASAnmeldung", &TKtSchule::SLEDatumASAnmeldung},
    {u"SLEDatumASRueckgabe", &TKtSchule::SLEDatumASRueckgabe},
};

// The counterpart of TextKey for date members. The tables are separate because dates need a
// conversion, and a different one in each store.
struct DateKey {
    const char16_t* Key;
    TDateTime TKtSchule::*Field;
};

// Section "TERMINE_SJ...": the dates of one school year.
const DateKey kYearDates[] = {
    {u"ErsterSchultagHJ1", &TKtSchule::DatErsterSchultagHJ1},
    {u"LetzterSchultagHJ1", &TKtSchule::DatLetzterSchultagHJ1},
    {u"ZeugniskonferenzHJ1", &TKtSchule::DatZeugniskonferenzHJ1},
    {u"ZeugnisausgabeHJ1", &TKtSchule::DatZeugnisAusgabeHJ1},
    {u"ErsterSchultagHJ2", &TKtSchule::DatErsterSchultagHJ2},
    {u"LetzterSchultagHJ2", &TKtSchule::DatLetzterSchultagHJ2},
    {u"ZeugniskonferenzHJ2", &TKtSchule::DatZeugniskonferenzHJ2},
    {u"ZeugnisausgabeHJ2", &TKtSchule::DatZeugnisAusgabeHJ2},
    {u"Einschulung", &TKtSchule::DatEinschulung},
    {u"SLEKonferenz", &TKtSchule::DatSLEKonferenz},
    {u"SLEAusgabe", &TKtSchule::DatSLEAusgabe},
    {u"ZeugnisausgabeAbgaenger", &TKtSchule::DatZeugnisausgabeAbgaenger},
};

// Section "TERMINE": the current half-year.
const DateKey kCurrentDates[] = {
    {u"DatErsterSchultagHJ", &TKtSchule::DatErsterSchultagHJ},
    {u"DatLetzterSchultagHJ", &TKtSchule::DatLetzterSchultagHJ},
    {u"DatZeugniskonferenz", &TKtSchule::DatZeugniskonferenz},
    {u"DatZeugnisausgabe", &TKtSchule::DatZeugnisausgabe},
};

// The half-year dates the current ones default to: half-year 1's for 1,
// half-year 2's for any other value; in the order of kCurrentDates.
std::array<TDateTime, 4> HalfYearDates(const TKtSchule& s) {
    if (s.Halbjahr == 1)
        return {s.DatErsterSchultagHJ1, s.DatLetzterSchultagHJ1, s.DatZeugniskonferenzHJ1,
                s.DatZeugnisAusgabeHJ1};
    return {s.DatErsterSchultagHJ2, s.DatLetzterSchultagHJ2, s.DatZeugniskonferenzHJ2,
            s.DatZeugnisAusgabeHJ2};
}

// Sets the program-wide default pattern, so 1 August 2024 shows as "1.8.2024" for "MV" and
// "01.08.2024" otherwise. IniDate names its own pattern, which keeps the data file's form the same
// for every state.
void SetDatePatternFor(const QString& bundesland) {
    SetDefaultDatePattern(bundesland == u"MV" ? QStringLiteral("d.m.yyyy")
                                              : QStringLiteral("dd.mm.yyyy"));
}

// Turns a zero-terminated key of the tables into the QString that the INI functions take.
QString S(const char16_t* key) {
    return QString::fromUtf16(key);
}

// "yyyy-mm-ddThh:nn:ssZ" of the local clock, as the other programs read it.
QByteArray XmlDateTime(TDateTime value) {
    return kp::FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss\"Z\""), value).toUtf8();
}

using TextDefault = std::pair<const char16_t*, const char16_t*>;

// The school's texts of `section` (each with its default in `defaults`,
// empty when not listed), the grades it teaches and its head.
void ReadSchoolTexts(TKtSchule& school, const kp::IniFile& ini, const QString& section,
                     std::initializer_list<TextDefault> defaults) {
    // Compares the characters through QStringView, since two equal literals need not share one
    // address. A key in `defaults` that matches no table entry is simply never used.
    for (const TextKey& k : kSchoolTexts) {
        QString def;
        for (const TextDefault& d : defaults)
            if (QStringView(d.first) == QStringView(k.Key)) def = S(d.second);
        school.*k.Field = ini.ReadString(section, S(k.Key), def);
    }
    school.StufeVon = ini.ReadInteger(section, QStringLiteral("StufeVon"), 1);
    school.StufeBis = ini.ReadInteger(section, QStringLiteral("StufeBis"), 13);
    school.Gruppenbezeichnung =
        ini.ReadString(section, QStringLiteral("Gruppenbezeichnung"), QStringLiteral("Klasse"));
    school.LeitungName = ini.ReadString(section, QStringLiteral("LeitungName"));
    school.LeitungUnterschrift = ini.ReadString(section, QStringLiteral("LeitungUnterschrift"));
}

} // namespace

QString KtSchoolRegistryFile() {
    const QString name = kMaker + QStringLiteral(".ini");
    TKtProg* prog = KtProg();
    if (prog && prog->PPortableVersion) {
        QString dir = prog->ProgDir();
        if (!dir.endsWith(u'/')) dir += u'/';
        return dir + name;
    }
    const QString config = kp::XdgConfigHome();
    if (config.isEmpty() && prog) return prog->ProgDir() + u'/' + name;
    return config + u'/' + kMaker + u'/' + name;
}

// Loads the existing file first and then replaces single keys, so what this method does not write,
// above all the other years' sections, stays in place. Returns false without writing if there is
// no file name, no usable folder or an unreadable file; otherwise the result is that of the final
// Save.
bool TKtSchule::SaveData() {
    if (datafile.isEmpty()) return false;
    const QString folder = QFileInfo(datafile).absolutePath();
    if (!QFileInfo(folder).isDir()) ForceDir(folder);
    // The folder is tested again because ForceDir's result is not used; this second look decides
    // whether saving can go on.
    if (!QFileInfo(folder).isDir()) return false;
    kp::IniFile ini(datafile);
    // A file that is there but cannot be read is not overwritten: the other
    // school years' dates in it would be lost.
    if (ini.Load() == kp::IniLoadResult::Unreadable) return false;

    for (const TextKey& k : kSchoolTexts)
        ini.WriteString(kSchule, S(k.Key), this->*k.Field);
    ini.WriteInteger(kSchule, QStringLiteral("StufeVon"), StufeVon);
    ini.WriteInteger(kSchule, QStringLiteral("StufeBis"), StufeBis);
    ini.WriteString(kSchule, QStringLiteral("Gruppenbezeichnung"), Gruppenbezeichnung);
    ini.WriteString(kSchule, QStringLiteral("LeitungName"), LeitungName);
    ini.WriteString(kSchule, QStringLiteral("LeitungUnterschrift"), LeitungUnterschrift);
    ini.WriteString(kSchule, QStringLiteral("BriefkopfZ1"), BriefkopfZ1);
    ini.WriteString(kSchule, QStringLiteral("BriefkopfZ2"), BriefkopfZ2);
    ini.WriteString(kSchule, QStringLiteral("BriefkopfZ3"), BriefkopfZ3);
    ini.WriteInteger(kSchule, QStringLiteral("BriefkopfArt"), BriefkopfArt);
    ini.WriteString(kSchule, QStringLiteral("BriefBearbeitet"), BriefBearbeitet);
    ini.WriteString(kSchule, QStringLiteral("BriefUnterschrift"), BriefUnterschrift);
    ini.WriteString(kSchule, QStringLiteral("BriefAdresszeile"), BriefAdresszeile);
    // The address is the one text here that is encoded; LoadData must undo it with DecodeLines.
    ini.WriteString(kSchule, QStringLiteral("BriefPostanschrift"), EncodeLines(BriefPostanschrift));
    for (const TextKey& k : kBank)
        ini.WriteString(kSchule, S(k.Key), this->*k.Field);
    ini.WriteString(kSchule, QStringLiteral("Schuljahr"), Schuljahr);
    ini.WriteInteger(kSchule, QStringLiteral("Halbjahr"), Halbjahr);

    // The current half-year has one section for the whole file, not one per year, so each save
    // replaces the dates of the one before.
    for (const DateKey& k : kCurrentDates)
        ini.WriteString(kTermine, S(k.Key), IniDate(this->*k.Field));

    // Only the section of the object's own school year is touched. Saving "2024/2025" writes
    // "TERMINE_SJ2024" and leaves "TERMINE_SJ2023" as loaded. Schuljahr must therefore already
    // match the dates held in the members.
    const QString year = YearSection(Schuljahr);
    for (const DateKey& k : kYearDates)
        ini.WriteString(year, S(k.Key), IniDate(this->*k.Field));
    ini.WriteString(year, QStringLiteral("Elternsprechtag"), Elternsprechtag);
    ini.WriteString(year, QStringLiteral("Unterrichtsbeginn"), Unterrichtsbeginn);

    for (const TextKey& k : kSLETexts)
        ini.WriteString(kSLE, S(k.Key), this->*k.Field);

    // Without a grade-settings object the values 1 and 0 are written, the same defaults that
    // LoadData uses for missing keys.
    const TKtZeugnisnoten* noten = KtZeugnisnoten();
    ini.WriteInteger(kZeugnis, QStringLiteral("DNotenFormat"), noten ? noten->DNotenFormat : 1);
    ini.WriteInteger(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"),
                     noten ? noten->DNotenBerechnungsmethode : 0);
    return ini.Save();
}

// Fills the object from the data file. An empty ASchuljahr takes the school year stored there; any
// other value selects that year's dates. Values not found get defaults, so an object with no file
// name still ends up filled.
void TKtSchule::LoadData(const QString& ASchuljahr) {
    Clear();
    kp::IniFile ini(datafile);
    if (!datafile.isEmpty()) ini.Load();

    // Sample values for a new data file. A key not listed here, such as "Strasse", defaults to an
    // empty text.
    ReadSchoolTexts(*this, ini, kSchule,
                    {{u"Schulname1", u"Schulzentrum Musterhausen"},
                     {u"Schulname2", u"Grundschule"},
                     {u"PLZ", u"0000"},
                     {u"Ort", u"Musterhausen"},
                     {u"Bundesland", u"NI"},
                     {u"Schulformen", u"GS"}});
    BriefkopfZ1 = ini.ReadString(kSchule, QStringLiteral("BriefkopfZ1"));
    BriefkopfZ2 = ini.ReadString(kSchule, QStringLiteral("BriefkopfZ2"));
    BriefkopfZ3 = ini.ReadString(kSchule, QStringLiteral("BriefkopfZ3"));
    BriefkopfArt = int16_t(ini.ReadInteger(kSchule, QStringLiteral("BriefkopfArt"), 0));
    BriefBearbeitet = ini.ReadString(kSchule, QStringLiteral("BriefBearbeitet"));
    BriefUnterschrift = ini.ReadString(kSchule, QStringLiteral("BriefUnterschrift"));
    BriefAdresszeile = ini.ReadString(kSchule, QStringLiteral("BriefAdresszeile"));
    BriefPostanschrift = DecodeLines(ini.ReadString(kSchule, QStringLiteral("BriefPostanschrift")));
    for (const TextKey& k : kBank)
        this->*k.Field = ini.ReadString(kSchule, S(k.Key));
    Schuljahr = ini.ReadString(kSchule, QStringLiteral("Schuljahr"), Today());
    Halbjahr =
        ini.ReadInteger(kSchule, QStringLiteral("Halbjahr"), HalfYear(DateToDateTime(KtToday())));

    // The override must come before YearSection, which picks the section to read. It replaces the
    // year alone; Halbjahr keeps the value read above.
    if (!ASchuljahr.isEmpty()) Schuljahr = ASchuljahr;
    const QString year = YearSection(Schuljahr);
    // A year without a section, or with some keys missing, gives 0 for those dates, meaning no
    // date.
    for (const DateKey& k : kYearDates)
        this->*k.Field = ReadDate(ini, year, S(k.Key), 0);
    Elternsprechtag = ini.ReadString(year, QStringLiteral("Elternsprechtag"));
    Unterrichtsbeginn = ini.ReadString(year, QStringLiteral("Unterrichtsbeginn"));

    // Must follow the year's dates and Halbjahr, because it copies from those members. With
    // Halbjahr 1 and no "DatZeugnisausgabe" in "TERMINE", DatZeugnisausgabe takes the value of
    // DatZeugnisAusgabeHJ1.
    const std::array<TDateTime, 4> current = HalfYearDates(*this);
    // The index links two lists: entry i of HalfYearDates is the default for entry i of
    // kCurrentDates. A change to the order or length of one needs the same change in the other.
    for (size_t i = 0; i < 4; ++i)
        this->*kCurrentDates[i].Field =
            ReadDate(ini, kTermine, S(kCurrentDates[i].Key), current[i]);

    for (const TextKey& k : kSLETexts)
        this->*k.Field = ini.ReadString(kSLE, S(k.Key));
    // The grade settings live in a separate global object; if it does not exist, the stored values
    // are passed over.
    if (TKtZeugnisnoten* noten = KtZeugnisnoten()) {
        noten->DNotenFormat = ini.ReadInteger(kZeugnis, QStringLiteral("DNotenFormat"), 1);
        noten->DNotenBerechnungsmethode =
            ini.ReadInteger(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"), 0);
    }
    // Needs the Bundesland read above, so it cannot move ahead of ReadSchoolTexts.
    SetDatePatternFor(bundesland);
}

// Writes the smaller record: no school year, half-year, bank details or dates per year. Unlike
// SaveData, which returns false, it reports failure by throwing EWPException, so callers need a
// handler. The file is loaded first so that other entries in it are kept.
void TKtSchule::SaveDataReg() {
    const QString file = KtSchoolRegistryFile();
    kp::IniFile ini(file);
    if (ini.Load() == kp::IniLoadResult::Unreadable)
        throw kp::EWPException(
            QStringLiteral("Registrierungsschlüssel kann nicht geöffnet werden: ") + file);
    for (const TextKey& k : kSchoolTexts)
        ini.WriteString(kRegSchule, S(k.Key), this->*k.Field);
    ini.WriteString(kRegSchule, QStringLiteral("StufeVon"), QString::number(StufeVon));
    ini.WriteString(kRegSchule, QStringLiteral("StufeBis"), QString::number(StufeBis));
    ini.WriteString(kRegSchule, QStringLiteral("Gruppenbezeichnung"), Gruppenbezeichnung);
    ini.WriteString(kRegSchule, QStringLiteral("LeitungName"), LeitungName);
    ini.WriteString(kRegSchule, QStringLiteral("LeitungUnterschrift"), LeitungUnterschrift);
    ini.WriteString(kRegSchule, QStringLiteral("BriefkopfZ1"), BriefkopfZ1);
    ini.WriteString(kRegSchule, QStringLiteral("BriefkopfZ2"), BriefkopfZ2);
    ini.WriteString(kRegSchule, QStringLiteral("BriefkopfZ3"), BriefkopfZ3);
    ini.WriteString(kRegSchule, QStringLiteral("BriefkopfArt"), QString::number(BriefkopfArt));
    ini.WriteString(kRegSchule, QStringLiteral("BriefAdresszeile"), BriefAdresszeile);
    ini.WriteString(kRegSchule, QStringLiteral("BriefUnterschrift"), BriefUnterschrift);
    ini.WriteString(kRegSchule, QStringLiteral("BriefBearbeitet"), BriefBearbeitet);
    // A registry value holds line breaks; the stand-in's lines do not.
    ini.WriteString(kRegSchule, QStringLiteral("BriefPostanschrift"),
                    EncodeLines(BriefPostanschrift));
    // These dates go through FormatDateOrEmpty, not IniDate, and LoadDataReg reads them with
    // ParseDateLoose. Change the two sides together.
    for (const DateKey& k : kCurrentDates)
        ini.WriteString(kRegSchule, S(k.Key), FormatDateOrEmpty(this->*k.Field));
    for (const TextKey& k : kSLETexts)
        ini.WriteString(kSLE, S(k.Key), this->*k.Field);
    const TKtZeugnisnoten* noten = KtZeugnisnoten();
    ini.WriteString(kZeugnis, QStringLiteral("DNotenFormat"),
                    QString::number(noten ? noten->DNotenFormat : 1));
    ini.WriteString(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"),
                    QString::number(noten ? noten->DNotenBerechnungsmethode : 0));
    // The folder may not exist at the first save. ForceDir's result is not looked at; if the
    // folder is still missing, the failure shows in Save below.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo(folder).isDir()) ForceDir(folder);
    if (!ini.Save())
        throw kp::EWPException(
            QStringLiteral("Registrierungsschlüssel kann nicht geschrieben werden: ") + file);
}

// Only an unreadable file throws; a missing one leaves the defaults to fill the object. Clear runs
// before the file is opened, so after an exception the previous values are already gone.
void TKtSchule::LoadDataReg() {
    Clear();
    const QString file = KtSchoolRegistryFile();
    kp::IniFile ini(file);
    if (ini.Load() == kp::IniLoadResult::Unreadable)
        throw kp::EWPException(
            QStringLiteral("Registrierungsschlüssel kann nicht geöffnet werden: ") + file);
    // The texts in angle brackets are placeholders that show which field is still to be filled in.
    // Bundesland and Schulformen get real codes instead, and SetDatePatternFor below tests the
    // first.
    ReadSchoolTexts(*this, ini, kRegSchule,
                    {{u"Schulname1", u"<Schulname1>"},
                     {u"Schulname2", u"<Schulname2>"},
                     {u"Strasse", u"<Strasse>"},
                     {u"PLZ", u"<PLZ>"},
                     {u"Ort", u"<Ort>"},
                     {u"Bundesland", u"NI"},
                     {u"Schulformen", u"GS"}});
    BriefkopfZ1 =
        ini.ReadString(kRegSchule, QStringLiteral("BriefkopfZ1"), QStringLiteral("<Briefkopf1>"));
    BriefkopfZ2 =
        ini.ReadString(kRegSchule, QStringLiteral("BriefkopfZ2"), QStringLiteral("<Briefkopf2>"));
    BriefkopfZ3 = ini.ReadString(kRegSchule, QStringLiteral("BriefkopfZ3"));
    BriefkopfArt = int16_t(ini.ReadInteger(kRegSchule, QStringLiteral("BriefkopfArt"), 0));
    BriefAdresszeile = ini.ReadString(kRegSchule, QStringLiteral("BriefAdresszeile"),
                                      QStringLiteral("<Adresszeile>"));
    BriefUnterschrift = ini.ReadString(kRegSchule, QStringLiteral("BriefUnterschrift"),
                                       QStringLiteral("<Briefunterschrift>"));
    BriefBearbeitet = ini.ReadString(kRegSchule, QStringLiteral("BriefBearbeitet"));
    BriefPostanschrift =
        DecodeLines(ini.ReadString(kRegSchule, QStringLiteral("BriefPostanschrift")));
    // A missing date becomes today here, while LoadData falls back on the half-year's dates: this
    // record holds no dates per year. Today is given as text so that it takes the same way through
    // ParseDateLoose as a stored value.
    const QString today =
        kp::FormatDateTime(QStringLiteral("dd.mm.yyyy"), DateToDateTime(KtToday()));
    for (const DateKey& k : kCurrentDates)
        this->*k.Field = ParseDateLoose(ini.ReadString(kRegSchule, S(k.Key), today));
    for (const TextKey& k : kSLETexts)
        this->*k.Field = ini.ReadString(kSLE, S(k.Key));
    if (TKtZeugnisnoten* noten = KtZeugnisnoten()) {
        noten->DNotenFormat = ini.ReadInteger(kZeugnis, QStringLiteral("DNotenFormat"), 1);
        noten->DNotenBerechnungsmethode =
            ini.ReadInteger(kZeugnis, QStringLiteral("DNotenBerechnungsmethode"), 0);
    }
    SetDatePatternFor(bundesland);
}

// Exports what the object holds now, without reading either store. Some tag names differ from the
// INI keys, for instance "Land" for the Bundesland and "Schulbehoerde" for "Bezirksregierung"; the
// readers depend on them, so renaming an INI key must not carry over to this method.
void TKtSchule::SaveDataXML(const QString& AFileName) {
    verbora::TWPXMLTree tree;
    tree.WriteIndented = true;
    tree.Encoding = QStringLiteral("UTF-8");
    tree.SetUTF8(true);
    verbora::TWPXMLOneLevel* root = tree.Tree()->AppendTag("Kesto-Schuldaten");
    // Appends a child holding `value`, so the order of the calls is the order of the elements.
    const auto add = [](verbora::TWPXMLOneLevel* parent, const char* name, const QString& value) {
        verbora::TWPXMLOneLevel* e = parent->AppendTag(QByteArray(name));
        e->SetContentW(value);
        return e;
    };
    TKtProg* prog = KtProg();
    add(root, "Programm", prog ? prog->PName : TKtProg::kDefaultPName);
    add(root, "Programmversion", prog ? prog->PVersion : QString());
    add(root, "Datum", QString::fromUtf8(XmlDateTime(QDateTimeToDateTime(KtNow()))));
    add(root, "Schuljahr", Schuljahr);
    add(root, "Halbjahr", QString::number(Halbjahr));
    verbora::TWPXMLOneLevel* schule = root->AppendTag("Schule");
    add(schule, "Schulname1", schulname1);
    add(schule, "Schulname2", schulname2);
    add(schule, "Schulname3", schulname3);
    add(schule, "Strasse", strasse);
    add(schule, "PLZ", plz);
    add(schule, "Ort", ort);
    add(schule, "Telefon", Telefon);
    add(schule, "Fax", fax);
    add(schule, "E-Mail", email);
    add(schule, "Internet", internet);
    add(schule, "Schulformen", schulformen);
    add(schule, "Land", bundesland);
    add(schule, "Schulbehoerde", bezirksregierung);
    add(schule, "Landkreis", Landkreis);
    add(schule, "Schultraeger", schultraeger);
    add(schule, "Schulleitung", LeitungName);
    add(schule, "SchulleitungUnterschrift", LeitungUnterschrift);
    verbora::TWPXMLOneLevel* votum = root->AppendTag("Uebergangsvotum");
    add(votum, "SLEStandardschuleHS", SLESchuleHS);
    add(votum, "SLEStandardschuleRS", SLESchuleRS);
    add(votum, "SLEStandardschuleGY", SLESchuleGY);
    add(votum, "SLEStandardschuleGE", SLESchuleGE);
    // The list "Schuljahre" gets exactly one entry, the current year, with year and half-year as
    // its parameters.
    verbora::TWPXMLOneLevel* jahr = root->AppendTag("Schuljahre")->AppendTag("Schuljahr");
    jahr->SetParamValue(QStringLiteral("SJ"), Schuljahr);
    jahr->SetParamValue(QStringLiteral("HJ"), QString::number(Halbjahr));
    const std::pair<const char*, TDateTime> dates[] = {
        {"DatumZeugnisausgabe", DatZeugnisausgabe},
        {"DatumZeugniskonferenz", DatZeugniskonferenz},
        {"DatumErsterSchultag", DatErsterSchultagHJ},
        {"DatumLetzterSchultag", DatLetzterSchultagHJ},
    };
    // A date of 0 leaves its element out altogether, so a reader must allow for a missing one. A
    // set date has no time of day: 1 August 2024 is written as "2024-08-01T00:00:00Z".
    for (const auto& [name, date] : dates)
        if (date > 1) add(jahr, name, QString::fromUtf8(XmlDateTime(date)));
    // These two are free texts and, unlike the dates, are written even when empty.
    add(jahr, "Elternsprechtag", Elternsprechtag);
    add(jahr, "Unterrichtsbeginn", Unterrichtsbeginn);
    // Written beside and renamed: a failed export keeps the previous file.
    tree.SaveToFile(AFileName);
}

} // namespace kesto
