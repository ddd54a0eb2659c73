#pragma once
// The text-module store: the table "Textbausteine" of the settings database
// with every operation the windows, the exchange files and the main window
// use, and the working record that holds one module in memory.
//
// Collections and groups are only numbers on each module; the tables
// "Textbausteinsammlungen" and "Textbausteingruppen" are created with the
// others and never read or written.
#include "platform/sql_connection.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kesto {

class TTbsWriter;
class TTbsReader;

// A code list and the text it gave; both empty when the user cancelled.
struct TTBCodeText {
    QString Code;
    QString Text;
};

// One module in memory.
class TKtTextbaustein {
public:
    TKtTextbaustein() = default;

    bool M = false;
    int32_t ID = -1;
    int32_t SammlungID = 1;
    int32_t GruppeID = 0;
    QString Code;
    QString Text;
    QString Format;
    QString Bereich;
    int32_t Wertung = 0;
    // First and last grade level the module is meant for; they travel only
    // through the stream file.
    int32_t GruppeVon = 0;
    int32_t GruppeBis = 0;

    void Clear() { *this = TKtTextbaustein(); }
    // The module's six values of the stream file.
    void TBS_Save(TTbsWriter& aW) const;
    // Reads the six values; a read error raises after consuming input.
    void TBS_Load(TTbsReader& aR);
};

class TKtTextbausteine {
public:
    static inline const QString kFileTBS = QStringLiteral("Textbausteine.tbs");
    static inline const QString kSampleKttbs = QStringLiteral("Mustertextbausteine.kttbs");
    static inline const QString kSampleDb = QStringLiteral("Mustertextbausteine.db");
    static inline const QString kScript = QStringLiteral("SQL_SQLite_CreateTables_Textbau");

    TKtTextbausteine();
    ~TKtTextbausteine();
    TKtTextbausteine(const TKtTextbausteine&) = delete;
    TKtTextbausteine& operator=(const TKtTextbausteine&) = delete;

    // The module list: only the stream-file writer fills it.
    std::vector<std::unique_ptr<TKtTextbaustein>> Items;

    platform::SqlQuery QY;
    int32_t ASammlungID = 1;
    int32_t AGruppeID = 0;
    TKtTextbaustein ABaustein;
    QString ABereich;
    int32_t AWertung = 0;
    QStringList Sammlungen;
    QStringList Bereiche;
    QStringList ListeLetzteBausteine;
    QString Gruppenbezeichnung = QStringLiteral("Fachbereich");
    bool NeueZeile = false;

    // Binds QY to the settings connection, creates the tables, fills the
    // lists and, while the table is empty, imports the first-start files.
    bool Setup();

    int32_t TBAnzahl();
    void SetSammlungen();
    void SetFachbereiche();
    int64_t DeleteAll(int32_t ADelSammlung);
    int64_t DeleteBausteineSammlung(int32_t aSammlungID, bool DeleteSammlung);
    int64_t DeleteBausteineGruppe(int32_t aGruppeID, bool DeleteGruppe);
    int64_t DeleteBaustein(int32_t ABausteinID);
    int64_t DeleteBausteinAllMark();
    int64_t DeleteBausteinFachbereich(int32_t ASammlung, const QString& AFachbereich);
    void ABausteinLoadID(int32_t ATBID);
    bool ABausteinSaveID(int32_t ATBID);
    bool AddTBABaustein();
    void AddTBString(const QString& aCode, const QString& aText, const QString& aBereich,
                     int32_t aWertung);
    void BausteinMarkID(int32_t ATBID, bool aM);
    void BausteinMoveFachbereichMark(const QString& ANewFachbereich);
    int32_t GetBausteinIDFromCode(const QString& aTBCode, int32_t aSammlungID);
    bool TBExists(const QString& aTBCode);
    void ListeLetzteBausteineAdd(const QString& ABaustein);
    // --- lookup ---
    // The text of the first module with the code (exact or ASCII upper
    // case) in the current collection (any collection below 0).
    QString GetTBText(const QString& aTBCode);
    // The texts of the "+"-separated codes joined by a blank ("#" with
    // NeueZeile); codes without a module add nothing.
    QString GetTBTexts(const QString& aTBCodes);
    // Placeholders, "<a/b>" alternatives by the pupil's sex and line
    // breaks; a formatted text block passes unchanged.
    static QString TrimTBString(const QString& aText);
    // The code entry dialog, then the expanded text of the codes.
    TTBCodeText GetTB();
    QString GetTBString();
    QString GetTBFromCode(const QString& aTBCode);
    // The pick window; the chosen modules' text, expanded when aTBTrim.
    QString GetTBTextFromTable(bool aTBTrim);
    TTBCodeText GetTBFromTable(bool aTBTrim);
    QString GetTBCodeFromTable();

    // --- the module editor ---
    bool DLGTBEdit(int32_t FTBID, bool aOnlyTextChange, QWidget* AOwner);
    bool DLGTBNewFromText(const QString& ACode, const QString& AText, const QString& ABereich,
                          int32_t aWertung, bool aOnlyTextChange, QWidget* AOwner);
    bool DLGTBEditProgrammBaustein(const QString& ACode, QWidget* AOwner);

    // The rename dialog over AOwner; renames the area in the current
    // collection on "Ausführen". ABereich is the new name afterwards (empty
    // after cancel); ABezeichnungNeu receives it.
    void DLGBereichRename(const QString& ABezeichnungAlt, QString& ABezeichnungNeu,
                          QWidget* ASender);
    // The list preview of the current filters, printed or saved as PDF.
    void PrintTBListe(QWidget* AOwner);
    // The paste-table window placed over AOwner.
    void DLGImportTabelle(QWidget* AOwner);
    void DLGBereichDelete(const QString&) {}
    bool ShowTBEdit(bool) { return false; }

    // --- exchange files ---
    // The import dialog, then the import of AFile by its extension.
    void ImportFile(const QString& AFile, QWidget* AOwner);
    // The import the dialog's "Weiter" starts: the importer AFile's
    // extension chooses (".tbs", ".dbf", ".xls", else an SQLite exchange
    // file), into the store's ASammlungID, AGruppeID and ABereich.
    void ImportByExtension(const QString& AFile);
    // The export dialog, the selection and the writer chosen by the file's
    // extension; QY is closed afterwards, also when a writer raised.
    void ExportFile(QWidget* AOwner);
    void ImportTBS(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                   const QString& aFachbereich);
    void ImportSQLite(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                      const QString& aFachbereich);
    void ImportDBF(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                   const QString& aFachbereich);
    // The sheet "Textbausteine" (else the first) of an Excel workbook; a
    // file that is no workbook raises before anything is stored.
    void ImportXLS(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                   const QString& aFachbereich);
    // Opens the export selection in QY (ordered by subject area, code and
    // position); aSammlungID 0, an empty area and rating 0 mean no filter.
    void OpenExportSelection(int32_t aSammlungID, const QString& aFachbereich, int32_t aWertung,
                             bool aNurMarkierte);
    void ExportTBS(const QString& AExportFile);
    void ExportSQLite(const QString& AExportFile);
    void ExportDBF(const QString& AExportFile);
    // One sheet "Textbausteine" with the header row "KZ", "Text",
    // "Fachbereich", "Wertung" and one module per further row.
    void ExportXLS(const QString& AExportFile);
    // ";"-separated text in cp1252, lines ended by CR LF.
    void ExportCSV(const QString& AExportFile);
    // Writes the module list as a stream file; false after a write failure
    // (which has been shown), the old file then unchanged.
    bool TBS_SaveToFile(const QString& aFileName);

private:
    // Closes QY, sets the statement, lets `bind` bind, runs it and closes.
    template <typename Bind> int64_t Exec(const QString& sql, Bind bind);
    void InsertOrUpdate(int32_t rowId, const TKtTextbaustein& b);
};

// The one global store; null outside the unit's start-up and shut-down.
TKtTextbausteine* KtTextbausteine();
void TextbausteineStartup();
void TextbausteineShutdown();

// Reads a stream file, handing every module to `onModule` in file order;
// false (nothing handed) when the file does not start with the format's
// head text. A damaged file raises ETbsReadError after the modules before
// the damage were handed on.
bool ReadTbsFile(QByteArrayView bytes, const std::function<void(const TKtTextbaustein&)>& onModule);

// Registers an "UPPER" that folds only ASCII letters on the connection, so
// that SQL code comparisons agree with the program's own (ä stays ä).
void RegisterAsciiUpper(platform::SqlConnection& connection);

} // namespace kesto
