#pragma once
// The school's data objects: the school's master data, one pupil, one report
// card, the average-grade settings and one letter. Each answers a field name
// with its text; those names, grouped by data source, are the vocabulary of
// the data fields and of the text-module placeholders.
//
// Dates are day numbers (TDateTime); 0 means no date.
#include "app/shell/kt_date.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kesto {

namespace platform {
class SqlQuery;
}

// One data source of the data-field dialog and the names it offers.
struct TKtFieldSource {
    QString Source;
    QStringList Names;
};
// The six sources in the dialog's order ("schule", "schueler", "zeugnis",
// "adressbuch", "adresse", "brief").
const std::vector<TKtFieldSource>& KtFieldSources();
// The source the dialog chooses first.
inline const QString kKtFirstFieldSource = QStringLiteral("schueler");

class TKtSchueler {
public:
    TKtSchueler();

    // identity
    int32_t ID = 0;
    int32_t SNR = 0;
    QString GUID, PIDCode;
    bool MLocked = false;
    bool MVJ = false; // address and salutation go to the pupil, not the guardians
    // school career
    QString Schulform;
    int32_t Stufe = 0;
    QString Geschlecht;
    QString Name, Vorname, Klasse, Gruppe, Profil;
    int32_t ProfilNr = 0;
    int32_t Jahrgang = 0;
    // origin
    TDateTime Geburtsdatum = 0;
    QString Geburtsort, Herkunftsland, Kreis, Staat, Staat2;
    bool Aussiedler = false;
    QString Religion;
    // address
    QString Strasse, HausNr, PLZ, Ort, Ortsteil, Telefon, Telefon2, Telefon3, Fax, EMail;
    // recommendations
    QString Schulempfehlung, SchulempfehlungTR, SchulempfehlungEW, SchulempfehlungSW,
        SchulempfehlungAM, SchulempfehlungKM;
    // enrolment and moves
    int32_t Einschuljahr = 0;
    TDateTime Einschuldatum = 0;
    QString Einschulschule;
    TDateTime Zugangdatum = 0;
    QString Zugangschule;
    int32_t Zugangstufe = 0;
    TDateTime Abgangdatum = 0;
    QString Abgangschule;
    int32_t Abgangstufe = 0;
    QString Abschluss;
    bool NV = false;
    // vocation
    QString Berufswunsch, AusbildungsberufKZ, Ausbildungsbetrieb;
    // courses
    QString Wiederholungen, Relikurs;
    int32_t AuFoe = 0;
    QString Muttersprache, Fremdsprachen, WPF, WF, AG, FU, KursDE, KursMA, KursFS1, KursFS2, KursNW,
        Ganztagsangebote, Klassenlehrer, Betreuer, Versetzungsvermerk, Linie, Haltestelle;
    // the two legal guardians
    QString EB1Kategorie, EB1Anrede, EB1Vorname, EB1Name, EB1Strasse, EB1Ort, EB1Telefon,
        EB1Telefon2, EB1Fax, EB1EMail, EB1Bemerkung;
    QString EB2Kategorie, EB2Anrede, EB2Vorname, EB2Name, EB2Strasse, EB2Ort, EB2Telefon,
        EB2Telefon2, EB2Fax, EB2EMail, EB2Bemerkung;
    // care
    QString Notfallhinweis;
    bool Nichtschwimmer = false, Schulessen = false, Ganztagsschule = false, Fahrschueler = false,
         Inklusion = false, Hochbegabt = false, Vorklasse = false, Sprachlernklasse = false,
         Rueckstellung = false, Fotoerlaubnis = false, Impfnachweis = false, Mittagessen = false;
    int32_t Geschwisterzahl = 0;
    int64_t Beitrag = 0;                     // currency in ten-thousandths
    TDateTime Ankommzeit = 0, Abholzeit = 0; // times of day
    QString Bemerkung;

    void Clear();
    void SetMusterdaten();
    // `aCR` separates the lines of multi-line results.
    QString GetFieldText(const QString& FieldName, const QString& OldText,
                         const QString& aCR) const;
    // The learning fields of the pupil's training occupation: the section
    // "Ausbildung-" + AusbildungsberufKZ of the INI text AText, as
    // "name=value" lines. Raises when the temporary file cannot be handled.
    bool GetLernfelder(QStringList& SL, const QString& AText) const;
};

class TKtZeugnis {
public:
    TKtZeugnis();

    int32_t ZID = 0, SID = 0;
    bool MLocked = false;
    QString Formular, Formulartyp, ZeugnisArt, Schulname1, Schulname2, Schulname3, Schuljahr;
    int32_t Halbjahr = 0; // 1, 2, or 3 for both
    QString Bundesland, Schulform;
    int32_t Stufe = 0;
    int32_t SchuelerID = 0;
    QString PIDCode;
    int32_t SNR = 0;
    QString Klasse, Name, Vorname;
    uint8_t Geschlecht = 0;
    TDateTime Geburtsdatum = 0;
    QString Geburtsort, VersetzungsvermerkKZ, Versetzungsvermerk, Schulartempfehlung;
    int32_t Einschuljahr = 0;
    TDateTime Zugangdatum = 0, Abgangdatum = 0;
    QString Abschluss;
    int32_t FTG = 0, FTGE = 0, FTGUE = 0, FST = 0, FSTE = 0, FSTUE = 0, VSP = 0, VSPUE = 0;
    QString Ausstellungsort;
    TDateTime Ausstellungsdatum = 0, Konferenzdatum = 0;
    QString Unterrichtsbeginn, Elternsprechtag, UnterschriftKL, UnterschriftSL, UnterschriftSTL;

    void Clear();
    QString GetFieldText(const QString& FieldName, const QString& OldText,
                         const QString& aCR) const;
};

class TKtZeugnisnoten {
public:
    int32_t DNotenFormat = 0;             // decimal places of an average grade
    int32_t DNotenBerechnungsmethode = 0; // 0 round, other values cut off

    // A negative AStellen or ABerechnungsmethode takes the setting.
    QString KtFormatDNote(float aDNote, int32_t AStellen, int32_t ABerechnungsmethode) const;
    // "2,5" gives "Zwei-Komma-Fünf".
    static QString KtDNoteStrInWorten(const QString& ADNoteStr);
};

class TKtSchule {
public:
    TKtSchule();

    QString schulname1, schulname2, schulname3, strasse, plz, ort, ortsteil, Telefon, fax, email,
        internet, schultraeger, Landkreis, bezirksregierung, bundesland, Schulform1, schulformen;
    int32_t StufeVon = 0, StufeBis = 0;
    QString Gruppenbezeichnung, schulnummer, Unfallverband, UnfallverbandMitgliedsNr, LeitungName,
        LeitungUnterschrift, BriefkopfZ1, BriefkopfZ2, BriefkopfZ3;
    int16_t BriefkopfArt = 0;
    QString BriefAdresszeile, BriefBearbeitet, BriefUnterschrift, BriefPostanschrift, KontoInhaber,
        KontoNr, KontoBLZ, KontoBank, KontoIBAN, KontoBIC, Schuljahr;
    int32_t Halbjahr = 0;
    // the current half-year
    TDateTime DatErsterSchultagHJ = 0, DatLetzterSchultagHJ = 0, DatZeugnisausgabe = 0,
              DatZeugniskonferenz = 0;
    // the school year
    TDateTime DatErsterSchultagHJ1 = 0, DatLetzterSchultagHJ1 = 0, DatErsterSchultagHJ2 = 0,
              DatLetzterSchultagHJ2 = 0, DatEinschulung = 0, DatZeugniskonferenzHJ1 = 0,
              DatZeugnisAusgabeHJ1 = 0, DatZeugniskonferenzHJ2 = 0, DatZeugnisAusgabeHJ2 = 0,
              DatZeugnisausgabeAbgaenger = 0, DatSLEKonferenz = 0, DatSLEAusgabe = 0;
    QString Elternsprechtag, Unterrichtsbeginn, SLESchuleHS, SLESchuleRS, SLESchuleGY, SLESchuleGE,
        SLEDatumHJAusgabe, SLEDatumHJRueckgabe, SLEDatumEMKonferenz, SLEDatumEMAusgabe,
        SLEDatumASAusgabe, SLEDatumASAnmeldung, SLEDatumASRueckgabe;
    QString datafile; // the INI data file

    void Clear();
    // Names compared ignoring the case of ASCII letters.
    QString GetFieldText(const QString& FieldName, const QString& OldText,
                         const QString& aCR) const;
    // The grade levels StufeVon to StufeBis, one per line; their count.
    int StufenToSrings(QStringList& AStrings) const;

    // --- the stores (school_data_store.cpp) ---
    // The whole record into the INI data file; false without a file name,
    // when its folder cannot be made and on any write error (the file then
    // stays as it was).
    bool SaveData();
    // Clears the record and reads it from the data file; a non-empty
    // ASchuljahr chooses the school year whose dates are read.
    void LoadData(const QString& ASchuljahr);
    // The smaller record of the registry stand-in (KtSchoolRegistryFile);
    // errors raise EWPException.
    void SaveDataReg();
    void LoadDataReg();
    // The XML export for other programs; the old file is replaced only by
    // a complete new one. Errors raise EWPException.
    void SaveDataXML(const QString& AFileName);
    // --- the master-data form (school_data_form.cpp), on the global school ---
    void ShowDialog();
    void ShowDialogReg();
};

// The INI file that stands in for the registry key "Software\Kestel
// Software\" of the current user, with the sections "Schule", "SLE" and
// "Zeugnis"; in the portable program "Kestel Software.ini" in its folder.
QString KtSchoolRegistryFile();

class TKtBrief {
public:
    TKtBrief();

    TDateTime Datum = 0;
    QString Versandart, Kopfzeile1, Kopfzeile2, Kopfzeile3, Postanschrift, AbsenderPLZ, AbsenderOrt,
        AbsenderStrasse, AbsenderHausNr, AbsenderTelefon, AbsenderFax, AbsenderEMail,
        AbsenderInternet, AbsenderAdresszeile, EMPFAnrede, EMPFName1, EMPFName2, EMPFName3,
        EMPFStrasse, EMPFHausNr, EMPFStaat, EMPFPLZ, EMPFOrt, EMPFTelefon, EMPFFax, EMPFEMail,
        EMPFInternet, EMPFName, EMPFVorname, EMPFGeschlecht;
    TDateTime EMPFGeburtsdatum = 0;
    QString Bearbeiter, IhrZeichen, MeinZeichen, Betreff, Briefanrede, Grussformel;

    void Clear();
    QString GetFieldText(const QString& FieldName, const QString& OldText) const;
    // The recipient from the query's current row; nothing unless the query
    // is given and open. Columns it lacks leave their fields empty.
    void KtDatenFromDB(const platform::SqlQuery* ADataSet);
};

// --- routines of the school unit ---
int SchuljahrStartjahr(const QString& text);
int SchulbesuchsjahrAusDatum(int year, TDateTime date);
int SchulbesuchsjahrAusJahr(int year, int enrolmentYear);
QString GeschlechtAlternative(const QString& text, const QString& code);
QString AbschlussText(const QString& code);
QString SchulzweigText(const QString& code);
QString BundeslandText(const QString& code);
// of the pupil unit
QString AnredeAdjektiv(const QString& anrede);
// The label of a code in a selection list of the settings store; the code
// itself when there is none.
QString KtLabel(const QString& list, const QString& code);

// --- the global objects, null outside their units' start-up and shut-down ---
TKtZeugnisnoten* KtZeugnisnoten();
TKtZeugnis* KtZeugnis();
TKtSchule* KtSchule();
TKtSchueler* KtSchueler();
TKtBrief* KtBrief();
void ZeugnisStartup(); // grade formatter, then report card
void ZeugnisShutdown();
void SchuleStartup(); // school, then pupil
void SchuleShutdown();
void BriefStartup();
void BriefShutdown();

} // namespace kesto
