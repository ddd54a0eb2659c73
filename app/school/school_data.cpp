/*
 * Turns school records into text for documents: pupil, report card, school and letter each answer
 * a field name in GetFieldText with a stored or computed text. Each lookup tries a table from
 * names to members first, then the computed names, and hands back the caller's OldText when no
 * branch takes the name. KtFieldSources lists field names by source, and KtLabel turns codes into
 * labels through the options object. The records live in one slot per type, filled by the Startup
 * functions and emptied by the Shutdown ones; computed fields reach other records through these
 * slots and must expect null.
 */
#include "app/school/school_data.h"

#include "app/school/text_modules.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_text.h"
#include "platform/ascii_case.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/ini_file.h"
#include "platform/sql_connection.h"
#include "platform/wp_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <memory>
#include <utility>

namespace kesto {

namespace kp = kesto::platform;

namespace {

TDateTime Today() {
    // The date defaults and the ages in this code all go through KtToday, so one source decides
    // which day it is.
    return DateToDateTime(KtToday());
}

// The default pattern of the date texts.
QString DateText(TDateTime d) {
    return FormatDateOrEmpty(d, QString());
}

// Formats also a date of 0 (30 December 1899).
QString Fmt(const QString& pattern, TDateTime d) {
    return kp::FormatDateTime(pattern, d);
}

QString Num(int64_t v) {
    return QString::number(v);
}

bool Same(const QString& a, const QString& b) {
    // The school's and the report card's lookups compare names through this helper; the pupil's
    // and the letter's use == and therefore need the exact spelling.
    return kp::AsciiSameText(a, b);
}

QString ChangeExtIni(const QString& path) {
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    // A name without an extension, or one that is nothing but a dot and a suffix, gets ".INI"
    // appended: "kesto" becomes "kesto.INI" and ".kesto" becomes ".kesto.INI". Otherwise only the
    // characters after the last dot are exchanged, so "Kesto.exe" becomes "Kesto.INI".
    if (suffix.isEmpty() || fi.fileName() == u'.' + suffix) return path + QStringLiteral(".INI");
    return path.left(path.size() - suffix.size()) + QStringLiteral("INI");
}

QString ProgramPath() {
    // The program object's path wins; Qt's own path serves while no program object exists.
    if (TKtProg* p = KtProg()) return p->ProgramFile();
    return QCoreApplication::applicationFilePath();
}

const QString kSlash = QStringLiteral("/");

// The German currency text: thousands grouped, two decimals, the euro sign.
QString CurrencyText(int64_t tenThousandths) {
    const kp::TGermanFormatSettings& fs = kp::GermanFormatSettings();
    const bool neg = tenThousandths < 0;
    // The amount counts ten-thousandths of a euro, so adding 50 before dividing by 100 rounds to
    // the nearest cent. The sign is taken off first, which makes negative amounts round away from
    // zero at the half as positive ones do. 12345678 gives 123457 cents and is shown as 1.234,57
    // €.
    const int64_t cents = (std::llabs(tenThousandths) + 50) / 100;
    QString whole = QString::number(cents / 100);
    // Runs from the right, so the positions still to come are not shifted by a separator already
    // inserted. It stops before position 0, which keeps a number of exactly three digits free of a
    // leading separator.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, fs.ThousandSeparator);
    const QString frac = QString::number(cents % 100).rightJustified(2, u'0');
    return (neg ? QStringLiteral("-") : QString()) + whole + fs.DecimalSeparator + frac +
           QStringLiteral(" €");
}

QString TimeText(TDateTime t) {
    // A time of 0 means that none is entered, so it gives an empty text instead of midnight. The
    // negated comparison also catches a NaN.
    if (!(t > 0)) return {};
    const double frac = t - std::floor(t);
    // Takes the fraction of the day, rounds it to whole minutes and wraps at 1440. A fraction of
    // 0.5 gives 720 minutes and "12:00"; one within half a minute of midnight rounds up to 1440
    // and becomes "0:00" instead of "24:00". The hour has no leading zero.
    const int minutes = int(std::lround(frac * 24 * 60)) % (24 * 60);
    return Num(minutes / 60) + u':' + Num(minutes % 60).rightJustified(2, u'0');
}

QString LabelsOfList(const QString& list, const QString& codes) {
    QStringList out;
    // Tokens are counted from 1, so the loop includes n. The labels keep the order of the codes.
    const int n = TokenCount(codes, u',');
    for (int i = 1; i <= n; ++i)
        out << KtLabel(list, GetToken(codes, u',', i));
    return out.join(QStringLiteral(", "));
}

QString FirstWord(const QString& s) {
    const qsizetype at = s.indexOf(u' ');
    return at < 0 ? s : s.left(at);
}

} // namespace

QString KtLabel(const QString& list, const QString& code) {
    // Without an options object the code itself is the label, so texts built from labels still
    // show something.
    TKtOptions* o = KtOptions();
    return o ? o->GetBezeichnungFromName(list, code) : code;
}

// --- the vocabulary ---------------------------------------------------------------

const std::vector<TKtFieldSource>& KtFieldSources() {
    // Built once, at the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const std::vector<TKtFieldSource> sources = [] {
        // Each list is one literal put together from several lines and split at commas. A line
        // that lacks its trailing comma would merge its last name with the first of the next line.
        // Empty parts are dropped, and the text is read as UTF-8 because names such as
        // "Schulträger" hold umlauts.
        auto names = [](const char* list) {
            return QString::fromUtf8(list).split(u',', Qt::SkipEmptyParts);
        };
        return std::vector<TKtFieldSource>{
            {QStringLiteral("schule"),
             names("Schuljahr,Halbjahr,Schulnummer,Schulname1,Schulname2,Schulname3,Strasse,PLZ,"
                   "Ort,Ortsteil,Telefon,Fax,EMail,Internet,Schulträger,Landkreis,Bundesland,"
                   "Postanschrift,BriefPostanschrift,BriefTelFaxMail,DatZeugnisausgabe,"
                   "DatZeugniskonferenz,DatEinschulung")},
            {QStringLiteral("schueler"),
             names("SNR,Name,Vorname,Geburtsdatum,Geburtsort,Geschlecht,Staat,Staat_BZ,Religion,"
                   "Religion_BZ,Strasse,PLZ,Ort,Ortsteil,Telefon,Fax,EMail,Linie,Haltestelle,"
                   "Anschrift,PostanschriftEB,AnredeEB,EB,EB1Anrede,EB1Name,EB1Vorname,EB2Anrede,"
                   "EB2Name,EB2Vorname,Schulform,Stufe,Klasse,Klassenlehrer,Einschuldatum,"
                   "Einschulschule,Zugangdatum,Zugangschule,Zugangklasse,Abgangdatum,"
                   "Abgangschule,Abgangklasse,Abschluss,Schulempfehlung,Wiederholungen,"
                   "Versetzungsvermerk,MSP,MSP_BZ,FS,FS1,FS2,FS3,AG,AG1,AG2,AG3,AG4,WPF,WPF1,WPF2,"
                   "WPF3,WPF4,WF,WF1,WF2,WF3,WF4,FU,FU1,FU2,FU3,FU4,Schwerpunkt,Schwerpunkt_BZ,"
                   "Profil,Profil_BZ,Er/Sie,Sein/Ihr,DerDieSchuelerIn")},
            {QStringLiteral("zeugnis"),
             names("Schuljahr,Halbjahr,Halbjahr12,#HJ1SJ,Jahr,Schulform,Schulform_BZ,Schulzweig,"
                   "Stufe,Klasse,Ausstellungsdatum,Ausstellungsort,UnterschriftKL,UnterschriftSL,"
                   "Konferenzdatum,Unterrichtsbeginn,Elternsprechtag,FTG,FTGE,FTGUE,FST,FSTE,"
                   "FSTUE,Versetzungsvermerk,Abschluss,Notendurchschnitt,NotendurchschnittW,"
                   "NotendurchschnittLF,NotendurchschnittDX1,NotendurchschnittDX2,"
                   "NotendurchschnittDX3,NotendurchschnittDX1W,NotendurchschnittDX2W,"
                   "NotendurchschnittDX3W")},
            {QStringLiteral("adressbuch"),
             names("Bezeichnung,Art,Name1,Name2,Name3,Strasse,PLZ,Ort,Ortsteil,Telefon,Fax,EMail,"
                   "Internet,KontoInhaber,KontoBank,KontoIBAN,KontoBIC,VerwaltungsNr,"
                   "BriefkopfZeile1,BriefkopfZeile2,BriefkopfZeile3,BriefAdresszeile,"
                   "BriefUnterschrift,BriefPostanschrift")},
            {QStringLiteral("adresse"),
             names("ID,Kurzbezeichnung,Kategorie,Anrede,Name1,Name2,Name3,Strasse,HausNr,Staat,PLZ,"
                   "Ort,Ortsteil,Postanschrift,Telefon,Telefon1,Telefon2,Telefon3,EMail,Fax,"
                   "Internet,KundenNr,KontoInhaber,KontoBank,KontoIBAN,KontoBIC,Geburtsdatum,"
                   "Briefanrede,Bemerkung")},
            {QStringLiteral("brief"),
             names("Datum,Ort,Kopfzeile1,Kopfzeile2,Kopfzeile3,Betreff,Bearbeiter,IhrZeichen,"
                   "MeinZeichen,Versandart,Briefanrede,Grussformel,AbsenderPostanschrift,"
                   "AbsenderPLZ,AbsenderOrt,AbsenderStrasse,AbsenderHausNr,AbsenderTelefon,"
                   "AbsenderFax,AbsenderEMail,AbsenderInternet,EMPFPostanschrift,EMPFAnrede,"
                   "EMPFTitel,EMPFVorname,EMPFName1,EMPFName2,EMPFName3,EMPFStrasse,EMPFHausNr,"
                   "EMPFLand,EMPFPLZ,EMPFOrt,EMPFOrtsteil,EMPFTelefon,EMPFFax,EMPFEMail,"
                   "EMPFInternet,EMPFGeburtsdatum")},
        };
    }();
    return sources;
}

// --- routines ---------------------------------------------------------------------

int SchuljahrStartjahr(const QString& text) {
    bool ok = false;
    // The first four characters are the starting year: "2024/25" gives 2024. Text that does not
    // begin with a number of this kind gives 0.
    const int y = text.left(4).toInt(&ok);
    return ok ? y : 0;
}

int SchulbesuchsjahrAusDatum(int year, TDateTime date) {
    const QDate d = DateTimeToDate(date);
    // Without a valid date no year of attendance can be told, and 0 is returned.
    if (!d.isValid()) return 0;
    // The year of enrolment itself counts as the first: enrolment in August 2022 and a school year
    // starting in 2024 give 2024 - 2022 + 1 = 3. Month and day play no part.
    return year - d.year() + 1;
}

// The same count as SchulbesuchsjahrAusDatum for a year that is already known. Nothing is checked
// here, so the caller makes sure that enrolmentYear is set; GetFieldText tests for at least 1.
int SchulbesuchsjahrAusJahr(int year, int enrolmentYear) {
    return year - enrolmentYear + 1;
}

QString GeschlechtAlternative(const QString& text, const QString& code) {
    // Upper-cased first because pupil records carry the code in both cases: the constructor sets
    // "m" and Clear sets "M". A code other than M or W, an empty one included, leaves the whole
    // pair standing, so "Er/Sie" stays "Er/Sie".
    const QString c = kp::AsciiUpper(code);
    if (c == u"M") return GetToken(text, u'/', 1);
    if (c == u"W") return GetToken(text, u'/', 2);
    return text;
}

QString AbschlussText(const QString& code) {
    const QString label = KtLabel(QStringLiteral("ABSCHLUSS"), code);
    // A code that has no label in the list is shown as it is, so the text does not silently become
    // empty.
    return label.isEmpty() ? code : label;
}

QString SchulzweigText(const QString& code) {
    // clang-format off
    static const std::pair<const char16_t*, const char16_t*> table[] = {
        {u"GS", u"Grundschulzweig"},  {u"HS", u"Hauptschulzweig"},
        {u"RS", u"Realschulzweig"},   {u"OBS", u"Gymnasialzweig"},
        {u"FÖS", u"Förderschulzweig"},
    };
    // clang-format on
    for (const auto& [c, t] : table)
        if (code == QStringView(c)) return QString::fromUtf16(t);
    // An unknown code gives an empty text, unlike AbschlussText, which falls back to the code. The
    // comparison is exact, so "gs" is unknown.
    return {};
}

QString BundeslandText(const QString& code) {
    // clang-format off
    static const std::pair<const char16_t*, const char16_t*> table[] = {
        {u"NI", u"Niedersachsen"},       {u"BE", u"Berlin"},
        {u"HE", u"Hessen"},              {u"TH", u"Thüringen"},
        {u"NW", u"Nordrhein Westfalen"}, {u"RP", u"Rheinland-Pfalz"},
        {u"MV", u"Mecklenburg-Vorpommern"}, {u"SH", u"Schleswig-Holstein"},
        {u"HH", u"Hamburg"},             {u"SN", u"Sachsen"},
        {u"ST", u"Sachsen-Anhalt"},      {u"BY", u"Bayern"},
        {u"BB", u"Brandenburg"},         {u"HB", u"Bremen"},
        {u"BW", u"Baden-Württemberg"},   {u"SL", u"Saarland"},
        {u"A", u"Österreich"},           {u"CH", u"Schweiz"},
        {u"--", u"Sonstiges"},
    };
    // clang-format on
    for (const auto& [c, t] : table)
        if (code == QStringView(c)) return QString::fromUtf16(t);
    // As in SchulzweigText, the code must match exactly and an unknown one gives an empty text.
    return {};
}

QString AnredeAdjektiv(const QString& anrede) {
    if (anrede == u"Herr") return QStringLiteral("geehrter Herr");
    if (anrede == u"Frau") return QStringLiteral("geehrte Frau");
    // Any other form of address, an empty one too, gets the neutral wording. The callers put "Sehr
    // " or "sehr " in front and the surname behind.
    return QStringLiteral("geehrte(r) Frau/Herr");
}

// --- pupil ------------------------------------------------------------------------

TKtSchueler::TKtSchueler() : Geschlecht(QStringLiteral("m")) {}

void TKtSchueler::Clear() {
    // A fresh object is assigned over this one at the end, so a member is reset unless it is
    // copied across below. A member added to the type later is therefore cleared by default and
    // has to be listed here if it should survive.
    TKtSchueler fresh;
    // Kept through clearing.
    fresh.Profil = Profil;
    fresh.ProfilNr = ProfilNr;
    fresh.Jahrgang = Jahrgang;
    fresh.Aussiedler = Aussiedler;
    fresh.Einschuljahr = Einschuljahr;
    fresh.Ausbildungsbetrieb = Ausbildungsbetrieb;
    fresh.AuFoe = AuFoe;
    // -1 marks a pupil without a number of its own; GetFieldText then shows the ID for "SNR",
    // provided the ID is above 0.
    fresh.SNR = -1;
    fresh.Geschlecht = QStringLiteral("M");
    // A cleared pupil counts as having joined today.
    fresh.Zugangdatum = Today();
    *this = std::move(fresh);
}

void TKtSchueler::SetMusterdaten() {
    // Clear comes first so that fields not set below are empty. What Clear keeps, such as Profil
    // and Einschuljahr, stays from the pupil held before, so the sample is not fully independent
    // of it.
    Clear();
    SNR = 9999;
    Name = QStringLiteral("Mustermann");
    Vorname = QStringLiteral("Max");
    Geburtsdatum = DateToDateTime(QDate(2011, 2, 10));
    Geburtsort = QStringLiteral("Musterhausen");
    Kreis = QStringLiteral("Musterstadt");
    Geschlecht = QStringLiteral("M");
    Staat = QStringLiteral("DE");
    Religion = QStringLiteral("EV");
    Strasse = QStringLiteral("Musterweg");
    HausNr = QStringLiteral("10");
    PLZ = QStringLiteral("00000");
    Ort = QStringLiteral("Musterstadt");
    Telefon = QStringLiteral("0000-0001");
    Telefon2 = QStringLiteral("0000-0002");
    Telefon3.clear();
    Fax = QStringLiteral("0000-0004");
    EMail = QStringLiteral("max.mustermann@example.org");
    Schulform = QStringLiteral("GS");
    Stufe = 3;
    Klasse = QStringLiteral("3a");
}

namespace {

using PupilText = QString TKtSchueler::*;

const std::vector<std::pair<QString, PupilText>>& PupilTextFields() {
    using S = TKtSchueler;
    // Built once and searched from the top with exact comparison, before any computed name is
    // tried. "Telefon" is left out on purpose of the lookup: GetFieldText joins the three numbers
    // for it, while "Telefon1" gives the first one alone. An entry added here hides a computed
    // field of the same name.
    static const std::vector<std::pair<QString, PupilText>> fields = {
        {"Geschlecht", &S::Geschlecht},
        {"Name", &S::Name},
        {"Vorname", &S::Vorname},
        {"Geburtsort", &S::Geburtsort},
        {"Herkunftsland", &S::Herkunftsland},
        {"Kreis", &S::Kreis},
        {"Staat", &S::Staat},
        {"Staat2", &S::Staat2},
        {"Religion", &S::Religion},
        {"Schulform", &S::Schulform},
        {"Klasse", &S::Klasse},
        {"Gruppe", &S::Gruppe},
        {"Einschulschule", &S::Einschulschule},
        {"Zugangschule", &S::Zugangschule},
        {"Abgangschule", &S::Abgangschule},
        {"Abschluss", &S::Abschluss},
        {"Berufswunsch", &S::Berufswunsch},
        {"AusbildungsberufKZ", &S::AusbildungsberufKZ},
        {"Ausbildungsbetrieb", &S::Ausbildungsbetrieb},
        {"Strasse", &S::Strasse},
        {"HausNr", &S::HausNr},
        {"PLZ", &S::PLZ},
        {"Ort", &S::Ort},
        {"Ortsteil", &S::Ortsteil},
        {"Telefon2", &S::Telefon2},
        {"Telefon3", &S::Telefon3},
        {"EMail", &S::EMail},
        {"Fax", &S::Fax},
        {"Linie", &S::Linie},
        {"Haltestelle", &S::Haltestelle},
        {"Schulempfehlung", &S::Schulempfehlung},
        {"SchulempfehlungTR", &S::SchulempfehlungTR},
        {"SchulempfehlungEW", &S::SchulempfehlungEW},
        {"SchulempfehlungSW", &S::SchulempfehlungSW},
        {"SchulempfehlungAM", &S::SchulempfehlungAM},
        {"SchulempfehlungKM", &S::SchulempfehlungKM},
        {"EB1Anrede", &S::EB1Anrede},
        {"EB1Name", &S::EB1Name},
        {"EB1Vorname", &S::EB1Vorname},
        {"EB1Kategorie", &S::EB1Kategorie},
        {"EB1Strasse", &S::EB1Strasse},
        {"EB1Ort", &S::EB1Ort},
        {"EB1Telefon", &S::EB1Telefon},
        {"EB1Telefon2", &S::EB1Telefon2},
        {"EB1Fax", &S::EB1Fax},
        {"EB1EMail", &S::EB1EMail},
        {"EB1Bemerkung", &S::EB1Bemerkung},
        {"EB2Anrede", &S::EB2Anrede},
        {"EB2Name", &S::EB2Name},
        {"EB2Vorname", &S::EB2Vorname},
        {"EB2Kategorie", &S::EB2Kategorie},
        {"EB2Strasse", &S::EB2Strasse},
        {"EB2Ort", &S::EB2Ort},
        {"EB2Telefon", &S::EB2Telefon},
        {"EB2Telefon2", &S::EB2Telefon2},
        {"EB2Fax", &S::EB2Fax},
        {"EB2EMail", &S::EB2EMail},
        {"EB2Bemerkung", &S::EB2Bemerkung},
        {"Versetzungsvermerk", &S::Versetzungsvermerk},
        {"Wiederholungen", &S::Wiederholungen},
        {"Klassenlehrer", &S::Klassenlehrer},
        {"Notfallhinweis", &S::Notfallhinweis},
        {"Betreuer", &S::Betreuer},
        {"Profil", &S::Profil},
        {"Muttersprache", &S::Muttersprache},
        {"Relikurs", &S::Relikurs},
        {"AG", &S::AG},
        {"WPF", &S::WPF},
        {"WF", &S::WF},
        {"Fremdsprachen", &S::Fremdsprachen},
        {"FU", &S::FU},
        {"KursDE", &S::KursDE},
        {"KursMA", &S::KursMA},
        {"KursFS1", &S::KursFS1},
        {"KursFS2", &S::KursFS2},
        {"KursNW", &S::KursNW},
        {"Ganztagsangebote", &S::Ganztagsangebote},
        {"Bemerkung", &S::Bemerkung},
        // other names for a field
        {"Geburtsland", &S::Herkunftsland},
        {"Einschulungschule", &S::Einschulschule},
        {"ZugangVon", &S::Zugangschule},
        {"AbgangNach", &S::Abgangschule},
        {"Telefon1", &S::Telefon},
        {"Schulartempfehlung", &S::Schulempfehlung},
        {"SLEKZ", &S::Schulempfehlung},
        {"EB1Art", &S::EB1Kategorie},
        {"EB2Art", &S::EB2Kategorie},
        {"Schwerpunkt", &S::Profil},
        {"Herkunftsprache", &S::Muttersprache},
        {"MSP", &S::Muttersprache},
        {"RE", &S::Relikurs},
        {"REUnterricht", &S::Relikurs},
        {"FS", &S::Fremdsprachen},
        {"FUnterricht", &S::FU},
    };
    return fields;
}

// The n of names like "AG3" for the prefix and 1..max, else 0.
int ListIndex(const QString& name, QStringView prefix, int max) {
    // The name must be exactly one character longer than the prefix, which limits the index to a
    // single digit and keeps the prefixes apart: "WPF2" does not answer to "WF", and "AG12" is
    // refused. "AG3" with a maximum of 6 gives 3; "AG0" and "AG7" give 0.
    if (!name.startsWith(prefix) || name.size() != prefix.size() + 1) return 0;
    const int n = name.back().unicode() - u'0';
    return n >= 1 && n <= max ? n : 0;
}

} // namespace

QString TKtSchueler::GetFieldText(const QString& F, const QString& OldText,
                                  const QString& aCR) const {
    // A stored field is returned even when it is empty. OldText comes back only from branches that
    // name it and for names that no branch takes.
    for (const auto& [name, field] : PupilTextFields())
        if (F == name) return this->*field;
    // numbers
    if (F == u"ID") return Num(ID);
    if (F == u"ProfilNr") return Num(ProfilNr);
    if (F == u"Stufe") return IntOrText(Stufe, {});
    if (F == u"Zugangstufe") return IntOrText(Zugangstufe, {});
    if (F == u"Abgangstufe") return IntOrText(Abgangstufe, {});
    // A negative number means none was given, so the ID stands in for it when there is one.
    if (F == u"SNR") return IntOrText(SNR < 0 && ID > 0 ? ID : SNR, {});
    // names
    if (F == u"Vorname1") return FirstWord(Vorname);
    if (F == u"NameVorname") return JoinText(Name, Vorname, QStringLiteral(", "));
    if (F == u"NameVN")
        return JoinText(Name, Vorname.left(1) + QStringLiteral("."), QStringLiteral(", "));
    // birth date
    if (F == u"Geburtsdatum") return DateText(Geburtsdatum);
    if (F == u"Geburtsjahr") return Fmt(QStringLiteral("yyyy"), Geburtsdatum);
    if (F == u"Geburtsmonat") return Fmt(QStringLiteral("mm"), Geburtsdatum);
    if (F == u"GeburtsdatumMMMM") return Fmt(QStringLiteral("mmmm"), Geburtsdatum);
    if (F == u"GeburtsdatumTT") return Fmt(QStringLiteral("dd"), Geburtsdatum);
    if (F == u"GeburtsdatumT") return Fmt(QStringLiteral("d"), Geburtsdatum);
    if (F == u"Geburtsdatum_3J") return AddYearsText(Geburtsdatum, 3);
    if (F == u"Geburtsdatum_5J") return AddYearsText(Geburtsdatum, 5);
    if (F == u"Alter") return AgeText(Geburtsdatum, Today()) + QStringLiteral(" Jahre");
    if (F == u"Alter_KZ") return AgeText(Geburtsdatum, Today());
    // The suffix reads day, then month: 0103 is the first of March and 0110 below the first of
    // October, both in the current calendar year.
    if (F == u"Alter_0103")
        return AgeText(Geburtsdatum, DateToDateTime(QDate(KtToday().year(), 3, 1)));
    if (F == u"Alter_0110")
        return AgeText(Geburtsdatum, DateToDateTime(QDate(KtToday().year(), 10, 1)));
    if (F == u"AlterImKalenderjahr") return AgeInYear(Geburtsdatum, KtToday().year());
    // labels
    if (F == u"Staat_BZ") return KtLabel(QStringLiteral("STAAT"), Staat);
    if (F == u"Staat2_BZ") return KtLabel(QStringLiteral("STAAT"), Staat2);
    if (F == u"Religion_BZ") return KtLabel(QStringLiteral("KONFESSION"), Religion);
    if (F == u"Schulform_BZ" || F == u"Schulform_T" || F == u"SchulformB")
        return KtLabel(QStringLiteral("SCHULFORM"), Schulform);
    if (F == u"AbschlussBezeichnung" || F == u"Abschluss_BZ")
        return KtLabel(QStringLiteral("ABSCHLUSS"), Abschluss);
    if (F == u"Bildungsgang") return KtLabel(QStringLiteral("BERUF"), AusbildungsberufKZ);
    // The label of an occupation may hold a male and a female form divided by a slash, so the
    // pupil's Geschlecht is passed along to choose between them. "Bildungsgang" above shows the
    // same label unsplit.
    if (F == u"Ausbildungsberuf")
        return SplitAlternative(KtLabel(QStringLiteral("BERUF"), AusbildungsberufKZ), Geschlecht,
                                u'/');
    if (F == u"Schulempfehlung_T") return KtLabel(QStringLiteral("SCHULFORM"), Schulempfehlung);
    if (F == u"SchulempfehlungTR_T") return KtLabel(QStringLiteral("SCHULFORM"), SchulempfehlungTR);
    if (F == u"Schwerpunkt_BZ" || F == u"Profil_BZ")
        return KtLabel(QStringLiteral("PROFIL"), Profil);
    if (F == u"MSP_BZ") return KtLabel(QStringLiteral("HS"), Muttersprache);
    if (F == u"RE_BZ" || F == u"REUnterricht_BZ") return KtLabel(QStringLiteral("RE"), Relikurs);
    if (F == u"Schulzweig") return SchulzweigText(Schulform);
    // lists
    if (int n = ListIndex(F, u"AG", 6)) return GetToken(AG, u',', n);
    if (int n = ListIndex(F, u"WPF", 4)) return GetToken(WPF, u',', n);
    if (int n = ListIndex(F, u"WF", 4)) return GetToken(WF, u',', n);
    if (int n = ListIndex(F, u"FS", 4)) return GetToken(Fremdsprachen, u',', n);
    if (int n = ListIndex(F, u"FU", 4)) return GetToken(FU, u',', n);
    if (F == u"AG_BZ") return LabelsOfList(QStringLiteral("AG"), AG);
    if (F == u"WPF_BZ") return LabelsOfList(QStringLiteral("WPF"), WPF);
    if (F == u"WF_BZ") return LabelsOfList(QStringLiteral("WF"), WF);
    if (F == u"FS_BZ") return LabelsOfList(QStringLiteral("FS"), Fremdsprachen);
    // school career
    if (F == u"Einschuljahr")
        return Einschuljahr >= 1
                   ? Num(Einschuljahr)
                   : (Einschuldatum > 0 ? Fmt(QStringLiteral("yyyy"), Einschuldatum) : QString());
    if (F == u"Schulbesuchsjahr") {
        // The starting year comes from the global school record, so the result follows the school
        // year set there and not today's date. With "2024/25" and Einschuljahr 2022 the answer is
        // 3. If neither a year nor a date of enrolment is known, the old text stays.
        const TKtSchule* school = KtSchule();
        const int start = school ? SchuljahrStartjahr(school->Schuljahr) : 0;
        if (Einschuljahr >= 1) return Num(SchulbesuchsjahrAusJahr(start, Einschuljahr));
        if (Einschuldatum > 0) return Num(SchulbesuchsjahrAusDatum(start, Einschuldatum));
        return OldText;
    }
    if (F == u"Einschuldatum") return DateText(Einschuldatum);
    if (F == u"Zugangdatum") return DateText(Zugangdatum);
    if (F == u"Abgangdatum") return DateText(Abgangdatum);
    if (F == u"ZugangHJ") return IntOrText(HalfYear(Zugangdatum), {}) + u'.';
    if (F == u"ZugangSJ") return SchoolYearText(Zugangdatum, kSlash);
    // addresses
    const QString plzOrt = (PLZ + u' ' + Ort).trimmed();
    if (F == u"Telefon")
        return JoinText(JoinText(Telefon, Telefon2, QStringLiteral(", ")), Telefon3,
                        QStringLiteral(", "));
    if (F == u"Anschrift") return JoinText(Strasse, plzOrt, QStringLiteral(", "));
    if (F == u"Postanschrift")
        return JoinText(JoinText(JoinText(Vorname, Name, QStringLiteral(" ")), Strasse, aCR),
                        plzOrt, aCR);
    // Compares surnames alone, and two empty ones count as equal. Both the postal address and the
    // name line below use it to decide whether a surname is written once or twice.
    const bool namesDiffer = EB1Name != EB2Name;
    if (F == u"PostanschriftEB") {
        QString s;
        // With MVJ set the letter goes to the pupil instead of the parents; "AnredeEB" makes the
        // same choice, so address and salutation agree.
        if (MVJ) {
            s = Vorname + u' ' + Name;
        } else if (!EB1Name.isEmpty() || !EB2Name.isEmpty()) {
            // EB2 is named before EB1. With different surnames both full names are written; with a
            // shared one it appears once at the end, as in "Eva und Max Mustermann".
            if (namesDiffer)
                s = JoinText(JoinText(EB2Vorname, EB2Name, QStringLiteral(" ")),
                             JoinText(EB1Vorname, EB1Name, QStringLiteral(" ")),
                             QStringLiteral(" und "));
            else
                s = JoinText(EB2Vorname, EB1Vorname, QStringLiteral(" und ")) + u' ' + EB2Name;
        } else {
            // With no parent's surname on record the address speaks of the pupil's guardians, and
            // the pupil's name goes on a line of its own.
            s = QStringLiteral("An die Erziehungsberechtigten von") + aCR + Vorname + u' ' + Name;
        }
        s = JoinText(s, Strasse, aCR);
        // PLZ starts a new line and Ort follows it on the same one, which is why the two are
        // joined by different separators.
        s = JoinText(s, PLZ, aCR);
        return JoinText(s, Ort, QStringLiteral(" "));
    }
    if (F == u"AnredeEB") {
        QString s;
        if (MVJ) {
            s = Geschlecht == u"M" ? QStringLiteral("Sehr geehrter Herr ") + Name
                                   : QStringLiteral("Sehr geehrte Frau ") + Name;
        } else {
            // EB2 is greeted first. The second greeting starts with a small "sehr" because it
            // continues the sentence after a comma and a line break; if EB2 has no surname, EB1
            // opens the sentence and gets the capital. Surnames alone decide, so a parent with
            // just a first name is passed over.
            if (!EB2Name.isEmpty())
                s = QStringLiteral("Sehr ") + AnredeAdjektiv(EB2Anrede) + u' ' + EB2Name;
            if (!EB1Name.isEmpty()) {
                if (!s.isEmpty())
                    s += u',' + aCR + QStringLiteral("sehr ") + AnredeAdjektiv(EB1Anrede) + u' ' +
                         EB1Name;
                else
                    s = QStringLiteral("Sehr ") + AnredeAdjektiv(EB1Anrede) + u' ' + EB1Name;
            }
        }
        // Reached with an empty text when neither parent has a surname.
        if (s.trimmed().isEmpty()) s = QStringLiteral("Sehr geehrte Erziehungsberechtigte");
        return s;
    }
    if (F == u"AnschriftTelefonEB_1Z") {
        QString s = Strasse;
        s = JoinText(s, PLZ, QStringLiteral(", "));
        s = JoinText(s, Ort, QStringLiteral(" "));
        return JoinText(s, Telefon, QStringLiteral(", Tel. "));
    }
    if (F == u"NameVornameEB") {
        if (namesDiffer)
            return JoinText(JoinText(EB2Name, EB2Vorname, QStringLiteral(", ")),
                            JoinText(EB1Name, EB1Vorname, QStringLiteral(", ")),
                            QStringLiteral(" und "));
        return JoinText(EB2Name, JoinText(EB2Vorname, EB1Vorname, QStringLiteral(" und ")),
                        QStringLiteral(", "));
    }
    // Trimmed so that a parent without entries becomes an empty text; the two joining blanks would
    // otherwise count as content when "EB" puts both together.
    const QString eb1 = (EB1Anrede + u' ' + EB1Vorname + u' ' + EB1Name).trimmed();
    const QString eb2 = (EB2Anrede + u' ' + EB2Vorname + u' ' + EB2Name).trimmed();
    if (F == u"EB1") return eb1;
    if (F == u"EB2") return eb2;
    if (F == u"EB") return JoinText(eb1, eb2, QStringLiteral(" u. "));
    // flags
    if (F == u"MVJ") return QStringLiteral("X");
    if (F == u"NichtVersetzt") return BoolText(NV, QStringLiteral("NV"), {});
    // A set flag answers with its own field name, and one that is not set leaves the old text. The
    // names ending in _X further down give an "X" or an empty text instead.
    if (F == u"Nichtschwimmer") return Nichtschwimmer ? F : OldText;
    if (F == u"Schulessen") return Schulessen ? F : OldText;
    if (F == u"Ganztagsschule") return Ganztagsschule ? F : OldText;
    if (F == u"Fahrschüler") return Fahrschueler ? F : OldText;
    const QString x = QStringLiteral("X");
    if (F == u"Impfnachweis_X") return BoolText(Impfnachweis, x, {});
    if (F == u"Fotoerlaubnis_X") return BoolText(Fotoerlaubnis, x, {});
    if (F == u"Inklusion_X") return BoolText(Inklusion, x, {});
    if (F == u"Hochbegabt_X") return BoolText(Hochbegabt, x, {});
    if (F == u"Vorklasse_X") return BoolText(Vorklasse, x, {});
    if (F == u"Mittagessen_X") return BoolText(Mittagessen, x, {});
    if (F == u"ZInfo") {
        // Asks this method again for each flag and passes an empty old text, so flags that are not
        // set add no words. The emergency note is put at the end behind a dash.
        QString s;
        for (const char16_t* n :
             {u"Fahrschüler", u"Ganztagsschule", u"Schulessen", u"Nichtschwimmer"})
            s = JoinText(s, GetFieldText(QString::fromUtf16(n), {}, aCR), QStringLiteral(", "));
        return JoinText(s, Notfallhinweis, QStringLiteral(" - "));
    }
    if (F == u"Ankommzeit") return TimeText(Ankommzeit);
    if (F == u"Abholzeit") return TimeText(Abholzeit);
    // The amount is in ten-thousandths, as CurrencyText expects: 125000 gives 12,50 €. Zero and
    // below give an empty text.
    if (F == u"Beitrag") return Beitrag > 0 ? CurrencyText(Beitrag) : QString();
    // A name with a slash is itself the pair of wordings: "Er/Sie" gives "Er" for the code "M" and
    // "Sie" for any other. This stands behind the named fields above, so a field whose name holds
    // a slash has to be tested earlier.
    if (F.contains(u'/')) {
        QString name = F;
        // The name may arrive with its ü damaged by a wrong character set: these are the UTF-8
        // bytes of the replacement character, and in the next line those of ü itself, each read as
        // single characters. Both are turned back, so that "Schüler/Schülerin" prints properly.
        name.replace(QStringLiteral("\u00EF\u00BF\u00BD"), QStringLiteral("ü"));
        name.replace(QStringLiteral("\u00C3\u00BC"), QStringLiteral("ü"));
        return GetToken(name, u'/', Geschlecht == u"M" ? 1 : 2);
    }
    if (F == u"DerDieSchuelerIn")
        return Geschlecht == u"M" ? QStringLiteral("Der Schüler") : QStringLiteral("Die Schülerin");
    if (F == u"derdieSchuelerIn")
        return Geschlecht == u"M" ? QStringLiteral("der Schüler") : QStringLiteral("die Schülerin");
    return OldText;
}

// Reads AText as an INI file and fills SL with the key=value lines of the section for the pupil's
// AusbildungsberufKZ. The INI reader takes a path, so the text goes through a temporary file.
// Failures are thrown as EWPException and not reported by the result, which is true whenever the
// method returns; SL has been emptied by then.
bool TKtSchueler::GetLernfelder(QStringList& SL, const QString& AText) const {
    SL.clear();
    TKtProg* prog = KtProg();
    if (!prog) throw kp::EWPException(QStringLiteral("Kein temporärer Ordner"));
    // In the process's own temporary folder, under a name made exclusively
    // and readable by the user alone, and gone when the list is read: the
    // text may hold a school's data.
    const QString folder = prog->TMPDir();
    if (folder.isEmpty()) throw kp::EWPException(QStringLiteral("Kein temporärer Ordner"));
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("Kesto_Lernfelder-XXXXXX.ini")));
    if (!temp.open())
        throw kp::EWPException(QStringLiteral("Datei kann nicht geschrieben werden: ") +
                               temp.fileTemplate());
    const QString file = temp.fileName();
    {
        QString text = AText;
        // Line ends are first brought to a single \n, because turning \n into \r\n directly would
        // make \r\r\n of those that are already complete. A last line without an end gets one.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
        const QByteArray bytes = text.replace(u'\n', QStringLiteral("\r\n")).toUtf8();
        // The INI reader opens the file by name on its own, so the bytes must have left this
        // object's buffer before Load. A short write is treated like a failed one, since the list
        // would otherwise be cut off unnoticed.
        if (temp.write(bytes) != bytes.size() || !temp.flush())
            throw kp::EWPException(QStringLiteral("Datei kann nicht geschrieben werden: ") + file);
    }
    SL.clear();
    kp::IniFile ini(file);
    if (ini.Load() != kp::IniLoadResult::Ok)
        throw kp::EWPException(QStringLiteral("Datei kann nicht gelesen werden: ") + file);
    const QString section = QStringLiteral("Ausbildung-") + AusbildungsberufKZ;
    // ReadString gets the section and key that ReadSection reported, so the list follows the order
    // in which the reader returns the keys.
    for (const QString& key : ini.ReadSection(section))
        SL << key + u'=' + ini.ReadString(section, key);
    return true;
}

// --- report card ------------------------------------------------------------------

TKtZeugnis::TKtZeugnis() {
    // A new report card belongs to the school year and half-year of today; Clear gets the same
    // defaults through its fresh object.
    Schuljahr = SchoolYearText(Today(), kSlash);
    Halbjahr = HalfYear(Today());
}

void TKtZeugnis::Clear() {
    // Works as the pupil's Clear: what is not copied across falls back to its default. The
    // school's names, the Bundesland, SchuelerID and UnterschriftSTL outlast the clearing.
    TKtZeugnis fresh;
    fresh.Schulname1 = Schulname1;
    fresh.Schulname2 = Schulname2;
    fresh.Schulname3 = Schulname3;
    fresh.Bundesland = Bundesland;
    fresh.SchuelerID = SchuelerID;
    fresh.UnterschriftSTL = UnterschriftSTL;
    // -1 marks the three numbers as not assigned.
    fresh.ZID = fresh.SID = fresh.SNR = -1;
    *this = std::move(fresh);
}

QString TKtZeugnis::GetFieldText(const QString& F, const QString& OldText, const QString&) const {
    // The result starts as the old text, so a branch that sets nothing keeps it. Two passes
    // follow, a table with a long chain and then a second chain, and a match in the second
    // overrides what the first one found.
    QString r = OldText;
    auto is = [&](const char16_t* n) { return Same(F, QString::fromUtf16(n)); };
    // Some names are compared exactly while the rest ignore case, so "einschuljahr" is not
    // recognised although "halbjahr" is.
    auto exact = [&](const char16_t* n) { return F == QStringView(n); };
    const TKtSchueler* pupil = KtSchueler();
    // Without a current pupil the code is empty, and GeschlechtAlternative then keeps both forms.
    const QString pupilSex = pupil ? pupil->Geschlecht : QString();
    // first pass
    using Z = TKtZeugnis;
    static const std::pair<const char16_t*, QString Z::*> texts[] = {
        {u"Schulname1", &Z::Schulname1},
        {u"Schulname2", &Z::Schulname2},
        {u"Schulname3", &Z::Schulname3},
        {u"Schulform", &Z::Schulform},
        {u"Schuljahr", &Z::Schuljahr},
        {u"Klasse", &Z::Klasse},
        {u"Name", &Z::Name},
        {u"Vorname", &Z::Vorname},
        {u"Geburtsort", &Z::Geburtsort},
        {u"VersetzungsvermerkKZ", &Z::VersetzungsvermerkKZ},
        {u"Abschluss", &Z::Abschluss},
        {u"Ausstellungsort", &Z::Ausstellungsort},
        {u"Elternsprechtag", &Z::Elternsprechtag},
        {u"Unterrichtsbeginn", &Z::Unterrichtsbeginn},
        {u"WiederbeginnUnterricht", &Z::Unterrichtsbeginn},
    };
    bool done = false;
    // The first matching entry ends the search, and done keeps the chain below from being tried. A
    // flag is needed because an empty field is a valid answer too.
    for (const auto& [n, field] : texts)
        if (is(n)) {
            r = this->*field;
            done = true;
            break;
        }
    auto counter = [&](int v) { return IntOrTextBelow(v, 1, {}); };
    if (done) {
    } else if (is(u"Schulform_BZ") || is(u"SchulformB")) {
        r = KtLabel(QStringLiteral("SCHULFORM"), Schulform);
    } else if (is(u"Schulzweig")) {
        r = SchulzweigText(Schulform);
    } else if (is(u"Jahr")) {
        r = Fmt(QStringLiteral("yyyy"), Ausstellungsdatum);
    } else if (is(u"Monat")) {
        r = Fmt(QStringLiteral("mm"), Ausstellungsdatum);
    } else if (is(u"Halbjahr")) {
        // The value 3 stands for both half-years together; 1 and 2 are shown as "1." and "2.".
        r = Halbjahr == 3 ? QStringLiteral("1. und 2.") : Num(Halbjahr) + u'.';
    } else if (is(u"Stufe") || is(u"Jahrgangsstufe")) {
        r = Num(Stufe);
    } else if (is(u"NeueStufe")) {
        // In the first half-year dashes take the place of the next level; otherwise level 6 gives
        // "7".
        r = Halbjahr == 1 ? QStringLiteral("----") : Num(Stufe + 1);
    } else if (is(u"NeuesSchuljahr")) {
        const int y = SchuljahrStartjahr(Schuljahr);
        // Both years are written out in full: "2024/25" leads to "2025/2026".
        r = Num(y + 1) + u'/' + Num(y + 2);
    } else if (is(u"ZID")) {
        r = Num(ZID);
    } else if (is(u"SID")) {
        r = Num(SID);
    } else if (is(u"SNR")) {
        r = Num(SNR);
    } else if (exact(u"Einschuljahr")) {
        r = Num(Einschuljahr);
    } else if (is(u"Geburtsdatum")) {
        r = DateText(Geburtsdatum);
    } else if (is(u"Ausstellungsdatum")) {
        r = DateText(Ausstellungsdatum);
    } else if (is(u"Konferenzdatum")) {
        r = DateText(Konferenzdatum);
    } else if (exact(u"Zugangdatum")) {
        r = DateText(Zugangdatum);
    } else if (exact(u"Abgangdatum")) {
        r = DateText(Abgangdatum);
    } else if (exact(u"Text_Abgangsdatum")) {
        // Comes from the current pupil and not from the report card. Without a pupil or a leaving
        // date the old text stays.
        if (pupil && pupil->Abgangdatum > 0) r = DateText(pupil->Abgangdatum);
    } else if (is(u"Versetzungsvermerk")) {
        // The report card stores a code, and the text-module store supplies its sentence. Without
        // a store the result is empty, not the old text.
        TKtTextbausteine* store = KtTextbausteine();
        r = store ? store->GetTBFromCode(VersetzungsvermerkKZ) : QString();
    } else if (is(u"FTG")) {
        // The total is not stored but added up from its two parts at each request, so it cannot
        // drift from them; "FST" below works the same way.
        r = counter(FTGE + FTGUE);
    } else if (is(u"FTGE")) {
        r = counter(FTGE);
    } else if (is(u"FTGUE")) {
        r = counter(FTGUE);
    } else if (is(u"FST")) {
        r = counter(FSTE + FSTUE);
    } else if (is(u"FSTE")) {
        r = counter(FSTE);
    } else if (is(u"FSTUE")) {
        r = counter(FSTUE);
    } else if (is(u"VSP")) {
        r = IntOrText(VSP, {});
    } else if (is(u"VSPUE")) {
        r = IntOrText(VSPUE, {});
    } else if (is(u"TX_FTG")) {
        // The word must follow the number shown by the field of the same name without TX_, so the
        // same sum is passed here as for "FTG".
        r = SingularPlural(FTGE + FTGUE, QStringLiteral("Tag"), QStringLiteral("Tage"));
    } else if (is(u"TX_FTGE")) {
        r = SingularPlural(FTGE, QStringLiteral("Tag"), QStringLiteral("Tage"));
    } else if (is(u"TX_FTGUE")) {
        r = SingularPlural(FTGUE, QStringLiteral("Tag"), QStringLiteral("Tage"));
    } else if (is(u"TX_FST")) {
        r = SingularPlural(FSTE + FSTUE, QStringLiteral("Stunde"), QStringLiteral("Stunden"));
    } else if (is(u"TX_FSTE")) {
        r = SingularPlural(FSTE, QStringLiteral("Stunde"), QStringLiteral("Stunden"));
    } else if (is(u"TX_FSTUE")) {
        r = SingularPlural(FSTUE, QStringLiteral("Stunde"), QStringLiteral("Stunden"));
    } else if (is(u"TX_VSP")) {
        r = SingularPlural(VSP, QStringLiteral("Stunde"), QStringLiteral("Stunden"));
    } else if (is(u"TX_VSPUE")) {
        r = SingularPlural(VSPUE, QStringLiteral("Stunde"), QStringLiteral("Stunden"));
    } else if (is(u"AusstellungsOrtDatum")) {
        r = Ausstellungsort + QStringLiteral(", den ") + DateText(Ausstellungsdatum);
    } else if (is(u"UnterschriftSL")) {
        // An empty signature keeps the old text, so a placeholder in the document is not wiped
        // out. "UnterschriftKL" follows the same rule.
        if (!UnterschriftSL.isEmpty()) r = UnterschriftSL;
    } else if (is(u"UnterschriftKL")) {
        if (!UnterschriftKL.isEmpty()) r = UnterschriftKL;
    }
    // second pass
    if (is(u"Halbjahr12")) {
        // Unlike "Halbjahr", which shows "2." for the second half-year, this gives "1. und 2." for
        // every value other than 1.
        r = Halbjahr == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2.");
    } else if (is(u"HJ1SJ")) {
        r = Halbjahr == 1 ? QStringLiteral("1. Halbjahr") : QStringLiteral("Schuljahr");
    } else if (is(u"#HJ1SJ")) {
        // Both choices, the one that does not apply struck through.
        r = Halbjahr == 1 ? QStringLiteral("{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }")
                          : QStringLiteral("{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }");
    } else if (is(u"OrtDatum")) {
        r = Ausstellungsort + QStringLiteral(", den ") +
            FormatDateOrEmpty(Ausstellungsdatum, QStringLiteral("d. mmmm yyyy"));
    } else if (exact(u"Schulartempfehlung")) {
        // Each code is replaced wherever it occurs, so a list keeps its separators: "HS, RS"
        // becomes "Hauptschule, Realschule". The words put in contain none of the later codes in
        // capitals, so one replacement does not disturb the next.
        r = Schulartempfehlung;
        r.replace(QStringLiteral("HS"), QStringLiteral("Hauptschule"));
        r.replace(QStringLiteral("RS"), QStringLiteral("Realschule"));
        r.replace(QStringLiteral("GY"), QStringLiteral("Gymnasiums"));
    } else if (is(u"VS_BE_Z1")) {
        // Line one of a two-line sentence whose second line is "VS_BE_Z2". Both choose by
        // Halbjahr, so they fit together: in the first half-year school year and class are named,
        // otherwise the coming school year and level Stufe + 1.
        const QString p = GeschlechtAlternative(QStringLiteral("Er/Sie"), pupilSex);
        r = Halbjahr == 1 ? p + QStringLiteral(" ist im Schuljahr ") + Schuljahr
                          : p + QStringLiteral(" ist im kommenden Schuljahr");
    } else if (is(u"VS_BE_Z2")) {
        const QString p = GeschlechtAlternative(QStringLiteral("Schüler/Schülerin"), pupilSex);
        r = Halbjahr == 1 ? p + QStringLiteral(" der Klasse ") + Klasse + u'.'
                          : p + QStringLiteral(" der Jahrgangsstufe ") + Num(Stufe + 1) + u'.';
    } else if (F.contains(u'/')) {
        // Here the half-year decides between the two sides of a slash, whereas the pupil's record
        // decides by Geschlecht. The same field name can thus give different words depending on
        // the record asked.
        r = GetToken(F, u'/', Halbjahr == 1 ? 1 : 2);
    }
    return r;
}

// --- average grades ---------------------------------------------------------------

QString TKtZeugnisnoten::KtFormatDNote(float aDNote, int32_t AStellen,
                                       int32_t ABerechnungsmethode) const {
    // A negative argument means that the setting of this object applies, for the digits as for the
    // method.
    if (AStellen < 0) AStellen = DNotenFormat;
    if (ABerechnungsmethode < 0) ABerechnungsmethode = DNotenBerechnungsmethode;
    // The cut-off method below has 15 decimals to take from, so more could not be delivered there;
    // the limit holds for both methods.
    AStellen = std::min(AStellen, 15);
    // Method 0 rounds and any other value cuts off. With one digit, 2.875 gives "2,9" here and
    // "2,8" below.
    if (ABerechnungsmethode == 0) {
        QString s = QString::number(double(aDNote), 'f', AStellen);
        s.replace(u'.', kp::GermanFormatSettings().DecimalSeparator);
        return s;
    }
    // Written with 15 decimals first so that the digits wanted can be cut from the text without
    // being rounded up.
    QString s = QString::number(double(aDNote), 'f', 15);
    s.replace(u'.', u',');
    const qsizetype comma = s.indexOf(u',');
    const QString before = comma < 0 ? s : s.left(comma);
    const QString after = comma < 0 ? QString() : s.mid(comma + 1);
    return before + u',' + after.left(AStellen);
}

QString TKtZeugnisnoten::KtDNoteStrInWorten(const QString& ADNoteStr) {
    static const char16_t* digits[] = {u"Null ", u"Eins ",  u"Zwei ",   u"Drei ", u"Vier ",
                                       u"Fünf ", u"Sechs ", u"Sieben ", u"Acht ", u"Neun "};
    QString s;
    // Each digit and separator turns into a word with a trailing blank: "2,3" becomes "Zwei Komma
    // Drei ". The last blank is trimmed and the inner ones become hyphens, which gives
    // "Zwei-Komma-Drei". Other characters are kept as they are.
    for (QChar c : ADNoteStr) {
        if (c == u',' || c == u'.')
            s += QStringLiteral("Komma ");
        else if (c >= u'0' && c <= u'9')
            s += QString::fromUtf16(digits[c.unicode() - u'0']);
        else
            s += c;
    }
    return s.trimmed().replace(u' ', u'-');
}

// --- school -----------------------------------------------------------------------

// The INI data file. The portable program keeps it beside itself, found
// without regard to case so that the Windows program's file is used; the
// installed program cannot write its folder and keeps it in the data
// folder under the program file's base name.
static QString SchoolDataFile() {
    const QString program = ProgramPath();
    TKtProg* prog = KtProg();
    // With no program object there is no data folder to ask for, so the file is looked for beside
    // the program, as for the portable one.
    if (!prog || prog->PPortableVersion) return ResolveFileName(ChangeExtIni(program));
    QString folder = prog->DataDir();
    // The configured folder comes first, then the default one; if both are empty, the place beside
    // the program is the last resort.
    if (folder.isEmpty()) folder = prog->DefaultDataDir();
    if (folder.isEmpty()) return ResolveFileName(ChangeExtIni(program));
    if (!folder.endsWith(u'/')) folder += u'/';
    // Only the last extension is dropped from the program's name, so "Kesto.exe" leads to
    // "Kesto.INI" in that folder.
    return ResolveFileName(folder + QFileInfo(program).completeBaseName() + QStringLiteral(".INI"));
}

TKtSchule::TKtSchule() {
    // The path is fixed at construction from the program object, so that object has to be set up
    // before SchuleStartup runs; a later change of the data folder does not reach datafile.
    datafile = SchoolDataFile();
    Schuljahr = SchoolYearText(Today(), kSlash);
    Halbjahr = HalfYear(Today());
    StufeVon = 1;
    StufeBis = 13;
    Gruppenbezeichnung = QStringLiteral("Klasse");
}

void TKtSchule::Clear() {
    // Clears the listed members in place instead of assigning a fresh object as the other records
    // do. What is not listed keeps its value, among it datafile, the range StufeVon to StufeBis
    // and Gruppenbezeichnung, so a new member has to be added here to be cleared.
    for (QString* s : {&schulname1,
                       &schulname2,
                       &schulname3,
                       &ort,
                       &ortsteil,
                       &plz,
                       &strasse,
                       &Telefon,
                       &fax,
                       &email,
                       &internet,
                       &schultraeger,
                       &Landkreis,
                       &bezirksregierung,
                       &bundesland,
                       &schulformen,
                       &schulnummer,
                       &Unfallverband,
                       &UnfallverbandMitgliedsNr,
                       &KontoInhaber,
                       &KontoNr,
                       &KontoBLZ,
                       &KontoBank,
                       &LeitungName,
                       &LeitungUnterschrift,
                       &SLESchuleHS,
                       &SLESchuleRS,
                       &SLESchuleGY,
                       &SLESchuleGE,
                       &SLEDatumHJAusgabe,
                       &SLEDatumHJRueckgabe,
                       &SLEDatumEMKonferenz,
                       &SLEDatumEMAusgabe,
                       &SLEDatumASAusgabe,
                       &SLEDatumASAnmeldung,
                       &SLEDatumASRueckgabe})
        s->clear();
    Schuljahr = SchoolYearText(Today(), kSlash);
    Halbjahr = HalfYear(Today());
    // 0 stands for no date, the same convention as in the pupil's tests for > 0.
    for (TDateTime* d : {&DatErsterSchultagHJ1, &DatLetzterSchultagHJ1, &DatErsterSchultagHJ2,
                         &DatLetzterSchultagHJ2, &DatEinschulung, &DatZeugniskonferenzHJ1,
                         &DatZeugnisAusgabeHJ1, &DatZeugniskonferenzHJ2, &DatZeugnisAusgabeHJ2,
                         &DatZeugnisausgabeAbgaenger, &DatSLEKonferenz, &DatSLEAusgabe})
        *d = 0;
}

QString TKtSchule::GetFieldText(const QString& F, const QString& OldText,
                                const QString& aCR) const {
    using S = TKtSchule;
    static const std::pair<const char16_t*, QString S::*> texts[] = {
        {u"Schulname", &S::schulname1},
        {u"Schulname1", &S::schulname1},
        {u"Schulname2", &S::schulname2},
        {u"Schulname3", &S::schulname3},
        {u"Straße", &S::strasse},
        {u"Strasse", &S::strasse},
        {u"PLZ", &S::plz},
        {u"Ort", &S::ort},
        {u"Ortsteil", &S::ortsteil},
        {u"Telefon", &S::Telefon},
        {u"Fax", &S::fax},
        {u"EMail", &S::email},
        {u"E-Mail", &S::email},
        {u"Internet", &S::internet},
        {u"Schulnummer", &S::schulnummer},
        {u"Schulträger", &S::schultraeger},
        {u"Schultraeger", &S::schultraeger},
        {u"Landkreis", &S::Landkreis},
        {u"Bezirksregierung", &S::bezirksregierung},
        {u"Schulbehoerde", &S::bezirksregierung},
        {u"Bundesland", &S::bundesland},
        {u"Schulform", &S::schulformen},
        {u"Schulformen", &S::schulformen},
        {u"Gruppenbezeichnung", &S::Gruppenbezeichnung},
        {u"Unfallverband", &S::Unfallverband},
        {u"UnfallverbandMitgliedsNr", &S::UnfallverbandMitgliedsNr},
        {u"LeitungName", &S::LeitungName},
        {u"LeiterUnterschrift", &S::LeitungUnterschrift},
        {u"UnterschriftSL", &S::LeitungUnterschrift},
        {u"Schuljahr", &S::Schuljahr},
        {u"KontoInhaber", &S::KontoInhaber},
        {u"KontoNummer", &S::KontoNr},
        {u"KontoBLZ", &S::KontoBLZ},
        {u"KontoBank", &S::KontoBank},
        {u"KontoIBAN", &S::KontoIBAN},
        {u"KontoBIC", &S::KontoBIC},
        {u"EM_KDatum", &S::SLEDatumEMKonferenz},
        {u"SLEDatumEMKonferenz", &S::SLEDatumEMKonferenz},
        {u"EM_ADatum", &S::SLEDatumEMAusgabe},
        {u"SLEDatumEMAusgabe", &S::SLEDatumEMAusgabe},
        {u"SLESchuleHS", &S::SLESchuleHS},
        {u"SLESchuleRS", &S::SLESchuleRS},
        {u"SLESchuleGY", &S::SLESchuleGY},
        {u"SLESchuleGE", &S::SLESchuleGE},
        {u"Elternsprechtag", &S::Elternsprechtag},
        {u"Unterrichtsbeginn", &S::Unterrichtsbeginn},
        {u"BriefkopfZ1", &S::BriefkopfZ1},
        {u"BriefkopfZ2", &S::BriefkopfZ2},
        {u"BriefkopfZ3", &S::BriefkopfZ3},
        {u"BriefUnterschrift", &S::BriefUnterschrift},
        {u"BriefBearbeitet", &S::BriefBearbeitet},
    };
    auto is = [&](const char16_t* n) { return Same(F, QString::fromUtf16(n)); };
    // Several names may lead to one member, such as "Straße" and "Strasse". A match returns the
    // field even if it is empty; the old text is for unknown names.
    for (const auto& [n, field] : texts)
        if (is(n)) return this->*field;
    // The school may have several types in a comma-separated list: this gives the first, while
    // "Schulform" and "Schulformen" give the whole list.
    if (is(u"Schulform1")) return GetToken(schulformen, u',', 1);
    if (is(u"StufeVon")) return Num(StufeVon);
    if (is(u"StufeBis")) return Num(StufeBis);
    if (is(u"Halbjahr")) return Halbjahr == 3 ? QStringLiteral("1. und 2.") : Num(Halbjahr) + u'.';
    if (is(u"PLZOrt")) return plz + u' ' + ort;
    if (is(u"StrasseOrt")) return strasse + QStringLiteral(", ") + plz + u' ' + ort;
    if (is(u"OrtDatum"))
        return ort + QStringLiteral(", den ") +
               FormatDateOrEmpty(Today(), QStringLiteral("d.m.yyyy"));
    static const std::pair<const char16_t*, TDateTime S::*> dates[] = {
        {u"DatZeugnisausgabe", &S::DatZeugnisausgabe},
        {u"DatZeugniskonferenz", &S::DatZeugniskonferenz},
        {u"DatErsterSchultagHJ1", &S::DatErsterSchultagHJ1},
        {u"DatErsterSchultagHJ2", &S::DatErsterSchultagHJ2},
        {u"DatLetzterSchultagHJ1", &S::DatLetzterSchultagHJ1},
        {u"DatLetzterSchultagHJ2", &S::DatLetzterSchultagHJ2},
        {u"DatZeugnisausgabeHJ1", &S::DatZeugnisAusgabeHJ1},
        {u"DatZeugnisausgabeHJ2", &S::DatZeugnisAusgabeHJ2},
        {u"DatZeugnisausgabeAbgaenger", &S::DatZeugnisausgabeAbgaenger},
        {u"DatEinschulung", &S::DatEinschulung},
        {u"DatSLEKonferenz", &S::DatSLEKonferenz},
        {u"DatSLEAusgabe", &S::DatSLEAusgabe},
    };
    for (const auto& [n, field] : dates)
        if (is(n)) return DateText(this->*field);
    // An address line entered by the user wins; otherwise one is built from name, PLZ and Ort.
    // "BriefPostanschrift" below follows the same order.
    if (is(u"BriefAdresszeile"))
        return !BriefAdresszeile.isEmpty() ? BriefAdresszeile
                                           : schulname1 + u' ' + plz + u' ' + ort;
    if (is(u"BriefPostanschrift") || is(u"Postanschrift")) {
        if (!BriefPostanschrift.isEmpty()) return BriefPostanschrift;
        QString s;
        // The last element is made a QString explicitly so that the list has a single element type
        // even where + yields a string-builder expression.
        for (const QString& part :
             {schulname1, schulname2, schulname3, strasse, QString(plz + u' ' + ort)})
            s = JoinText(s, part, aCR);
        return s;
    }
    if (is(u"BriefTelFaxMail") || is(u"Brief_TelFaxMail")) {
        QString s;
        // Each label is tied to its value, so a missing number leaves out the whole line instead
        // of a bare "Tel. ".
        if (!Telefon.isEmpty()) s = JoinText(s, QStringLiteral("Tel. ") + Telefon, aCR);
        if (!fax.isEmpty()) s = JoinText(s, QStringLiteral("Fax ") + fax, aCR);
        if (!email.isEmpty()) s = JoinText(s, QStringLiteral("E-Mail ") + email, aCR);
        return s;
    }
    return OldText;
}

int TKtSchule::StufenToSrings(QStringList& AStrings) const {
    AStrings.clear();
    // Both ends belong to the range: the defaults 1 and 13 give 13 entries. If StufeVon lies above
    // StufeBis, the list stays empty and 0 is returned.
    for (int i = StufeVon; i <= StufeBis; ++i)
        AStrings << Num(i);
    return int(AStrings.size());
}

// --- letter -----------------------------------------------------------------------

TKtBrief::TKtBrief() : Datum(Today()) {}

void TKtBrief::Clear() {
    // The fresh letter is dated today by its constructor; just the three head lines are carried
    // over, as they belong to the sender and not to one letter.
    TKtBrief fresh;
    fresh.Kopfzeile1 = Kopfzeile1;
    fresh.Kopfzeile2 = Kopfzeile2;
    fresh.Kopfzeile3 = Kopfzeile3;
    *this = std::move(fresh);
}

QString TKtBrief::GetFieldText(const QString& F, const QString& OldText) const {
    using B = TKtBrief;
    static const std::pair<const char16_t*, QString B::*> texts[] = {
        {u"Versandart", &B::Versandart},
        {u"Kopfzeile1", &B::Kopfzeile1},
        {u"Kopfzeile2", &B::Kopfzeile2},
        {u"Kopfzeile3", &B::Kopfzeile3},
        {u"Betreff", &B::Betreff},
        {u"Bearbeiter", &B::Bearbeiter},
        {u"IhrZeichen", &B::IhrZeichen},
        {u"MeinZeichen", &B::MeinZeichen},
        {u"AbsenderPLZ", &B::AbsenderPLZ},
        {u"AbsenderOrt", &B::AbsenderOrt},
        {u"AbsenderStrasse", &B::AbsenderStrasse},
        {u"AbsenderHausNr", &B::AbsenderHausNr},
        {u"AbsenderTelefon", &B::AbsenderTelefon},
        {u"AbsenderFax", &B::AbsenderFax},
        {u"AbsenderEMail", &B::AbsenderEMail},
        {u"AbsenderInternet", &B::AbsenderInternet},
        {u"EMPFAnrede", &B::EMPFAnrede},
        {u"EMPFName1", &B::EMPFName1},
        {u"EMPFName2", &B::EMPFName2},
        {u"EMPFName3", &B::EMPFName3},
        {u"EMPFStrasse", &B::EMPFStrasse},
        {u"EMPFHausNr", &B::EMPFHausNr},
        {u"EMPFStaat", &B::EMPFStaat},
        {u"EMPFPLZ", &B::EMPFPLZ},
        {u"EMPFOrt", &B::EMPFOrt},
        {u"EMPFTelefon", &B::EMPFTelefon},
        {u"EMPFFax", &B::EMPFFax},
        {u"EMPFInternet", &B::EMPFInternet},
        {u"EMPFName", &B::EMPFName},
        {u"EMPFVorname", &B::EMPFVorname},
        {u"Grussformel", &B::Grussformel},
        {u"Ort", &B::AbsenderOrt},
    };
    // Names must match exactly here, upper and lower case included. Plain "Ort" means the sender's
    // place; the recipient's is "EMPFOrt".
    for (const auto& [n, field] : texts)
        if (F == QStringView(n)) return this->*field;
    if (F == u"Datum") return Fmt(QStringLiteral("dd.mm.yyyy"), Datum);
    if (F == u"EMPFGeburtsdatum") return DateText(EMPFGeburtsdatum);
    // An unset salutation becomes the general one, so a letter does not start without any; the
    // sender's address line below shows a visible placeholder instead.
    if (F == u"Briefanrede")
        return Briefanrede.isEmpty() ? QStringLiteral("Sehr geehrte Damen und Herren")
                                     : Briefanrede;
    if (F == u"AbsenderAdresszeile")
        return AbsenderAdresszeile.isEmpty() ? QStringLiteral("*** Adresszeile ***")
                                             : AbsenderAdresszeile;
    if (F == u"EMPFPostanschrift") {
        // An address entered as a whole goes before the single fields. Otherwise lines are joined
        // with a fixed CR LF, since this method gets no line-break argument from its caller.
        if (!Postanschrift.isEmpty()) return Postanschrift;
        const QString crlf = QStringLiteral("\r\n");
        QString s;
        for (const QString& part : {EMPFAnrede, EMPFName1, EMPFName2, EMPFName3})
            s = JoinText(s, part, crlf);
        // If one of the lines so far holds "Postfach", the street is left out, because the
        // post-office box takes its place. The word must be spelled exactly like this.
        if (!s.contains(QStringLiteral("Postfach")))
            s = JoinText(s, JoinText(EMPFStrasse, EMPFHausNr, QStringLiteral(" ")), crlf);
        // The country code "D" is dropped for domestic mail, and others stand before the PLZ. Two
        // blanks separate PLZ and Ort: "A", "1010" and "Wien" give "A 1010  Wien".
        const QString staat = EMPFStaat == u"D" ? QString() : EMPFStaat;
        const QString last =
            JoinText(JoinText(staat, EMPFPLZ, QStringLiteral(" ")), EMPFOrt, QStringLiteral("  "));
        return JoinText(s, last, crlf);
    }
    return OldText;
}

void TKtBrief::KtDatenFromDB(const kp::SqlQuery* q) {
    // Checked before Clear, so a missing or inactive query leaves the letter as it was. Otherwise
    // the old recipient is dropped first, and nothing of it mixes with the new one.
    if (!q || !q->Active()) return;
    Clear();
    auto text = [&](const char* column, QString& field) {
        const QString c = QString::fromLatin1(column);
        // Queries may differ in their columns: a column that is not there leaves the field at the
        // value Clear gave it.
        if (q->FieldIndex(c) >= 0) field = q->FieldAsString(c);
    };
    text("Briefanrede", Briefanrede);
    text("Anrede", EMPFAnrede);
    text("Name1", EMPFName1);
    text("Name2", EMPFName2);
    text("Name3", EMPFName3);
    text("Strasse", EMPFStrasse);
    text("HausNr", EMPFHausNr);
    text("Staat", EMPFStaat);
    text("PLZ", EMPFPLZ);
    text("Ort", EMPFOrt);
    text("Telefon1", EMPFTelefon);
    text("Fax", EMPFFax);
    text("EMail", EMPFEMail);
    text("Internet", EMPFInternet);
    // The order of the two tests matters, as the null test asks for the column by name and is
    // skipped when the column does not exist. A NULL date leaves the field as Clear set it.
    if (q->FieldIndex(QStringLiteral("Geburtstag")) >= 0 &&
        !q->FieldIsNull(QStringLiteral("Geburtstag")))
        EMPFGeburtsdatum = QDateTimeToDateTime(q->FieldAsDateTime(QStringLiteral("Geburtstag")));
    text("Vorname", EMPFVorname);
    text("Name", EMPFName);
    text("Geschlecht", EMPFGeschlecht);
}

// --- the global objects -----------------------------------------------------------

namespace {

template <class T> std::unique_ptr<T>& Slot() {
    // One static per type T, so each record type has its own slot. It is null until the matching
    // Startup function has run.
    static std::unique_ptr<T> object;
    return object;
}

// Sets the global to none before its object goes.
template <class T> void Free() {
    // Moving out of the slot leaves it null, so code that runs during the destructor and asks for
    // the global object finds none instead of one half destroyed.
    std::unique_ptr<T> object = std::move(Slot<T>());
    object.reset();
}

} // namespace

// This and the four accessors below lend a pointer that the slot keeps owning: callers do not
// delete it, and it is null before startup and after shutdown. GetFieldText of pupil and report
// card test it for that reason.
TKtZeugnisnoten* KtZeugnisnoten() {
    return Slot<TKtZeugnisnoten>().get();
}
TKtZeugnis* KtZeugnis() {
    return Slot<TKtZeugnis>().get();
}
TKtSchule* KtSchule() {
    return Slot<TKtSchule>().get();
}
TKtSchueler* KtSchueler() {
    return Slot<TKtSchueler>().get();
}
TKtBrief* KtBrief() {
    return Slot<TKtBrief>().get();
}

void ZeugnisStartup() {
    // Assigning to a filled slot destroys the object held there, so a second startup makes
    // pointers fetched earlier invalid. The same holds for the other Startup functions.
    Slot<TKtZeugnisnoten>() = std::make_unique<TKtZeugnisnoten>();
    Slot<TKtZeugnis>() = std::make_unique<TKtZeugnis>();
}

void ZeugnisShutdown() {
    // Safe to repeat in effect: on an empty slot the move yields null and the reset does nothing.
    Free<TKtZeugnisnoten>();
    Free<TKtZeugnis>();
}

void SchuleStartup() {
    // The school's constructor picks its data file through KtProg. If no program object exists
    // yet, the path beside the executable is taken and kept.
    Slot<TKtSchule>() = std::make_unique<TKtSchule>();
    Slot<TKtSchueler>() = std::make_unique<TKtSchueler>();
}

void SchuleShutdown() {
    // The school goes first, so from here on a pupil asked for "Schulbesuchsjahr" would find no
    // school and count from year 0; fields should be fetched before shutdown.
    Free<TKtSchule>();
    Free<TKtSchueler>();
}

void BriefStartup() {
    // The letter takes its date from this moment, and it stays until Clear or a caller sets
    // another.
    Slot<TKtBrief>() = std::make_unique<TKtBrief>();
}

void BriefShutdown() {
    Free<TKtBrief>();
}

} // namespace kesto
