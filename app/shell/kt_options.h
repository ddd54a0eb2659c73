#pragma once
// The settings store: typed values by category and name in the table
// "Einstellungen", and the selection lists kept in the same table (one
// category per list; code in "Name", description in "VS", order in "POS").
#include "app/shell/kt_date.h"
#include "platform/sql_connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kesto {

// The selection-list dialogs. They are built by the dialog unit, which
// installs them at start-up; until then the entry points below answer as
// if the dialog had been cancelled.
struct TSelectionListDialogs {
    // The chooser: codes ticked, joined with ","; the preset when cancelled.
    std::function<QString(const QString& kategorie, const QString& vorgabeKZ, bool mehrfach)>
        Select;
    // The list editor for the category with the description as heading.
    std::function<void(const QString& kategorie, const QString& bezeichnung)> Edit;
    // The print preview over an open query standing on its first row.
    std::function<void(platform::SqlQuery& rows)> Print;
};
void SetSelectionListDialogs(TSelectionListDialogs dialogs);

class TKtOptions {
public:
    static inline const QString kNoEmptyEntry = QStringLiteral("<Kein Leerstring>");
    static inline const QString kAllCategories = QStringLiteral("<ALLE>");

    TKtOptions();
    ~TKtOptions();

    const QString TableName = QStringLiteral("Einstellungen");
    platform::SqlQuery QY;

    // Binds the query to the data module's connection and creates the
    // table when missing.
    bool Setup();

    void WriteDBString(const QString& kategorie, const QString& name, const QString& value);
    void WriteDBInteger(const QString& kategorie, const QString& name, int32_t value);
    void WriteDBBool(const QString& kategorie, const QString& name, bool value);
    void WriteDBFloat(const QString& kategorie, const QString& name, double value);
    void WriteDBDateTime(const QString& kategorie, const QString& name, TDateTime value);
    void WriteDBTXT(const QString& kategorie, const QString& name, const QString& value);
    void WriteDBBLB(const QString& kategorie, const QString& name, const QByteArray& value);
    void WriteDBFileToBLB(const QString& kategorie, const QString& name, const QString& fileName);

    QString ReadDBString(const QString& kategorie, const QString& name, const QString& def);
    int32_t ReadDBInteger(const QString& kategorie, const QString& name, int32_t def);
    bool ReadDBBool(const QString& kategorie, const QString& name, bool def);
    double ReadDBFloat(const QString& kategorie, const QString& name, double def);
    TDateTime ReadDBDateTime(const QString& kategorie, const QString& name, TDateTime def);
    QString ReadDBTXT(const QString& kategorie, const QString& name, const QString& def);
    QByteArray ReadDBBLB(const QString& kategorie, const QString& name, const QByteArray& def);
    QString ReadDBBLBToFile(const QString& kategorie, const QString& name, const QString& folder,
                            const QString& fileName);

    int64_t GetIDFromName(const QString& kategorie, const QString& name);
    QString GetBezeichnungFromName(const QString& kategorie, const QString& name);
    QString GetNameFromBezeichnung(const QString& kategorie, const QString& bezeichnung);
    int64_t CountEinstellungenKategorie(const QString& kategorie);
    bool DeleteEinstellung(const QString& kategorie, const QString& name);
    bool DeleteEinstellungenKategorie(const QString& kategorie);

    QString DLGAuswahldatenToString(const QString& kategorie, const QString& vorgabeKZ,
                                    bool mehrfachauswahl);
    void DLGAuswahldatenEdit(const QString& kategorie, const QString& bezeichnung);
    bool AuswahldatenSetStringsKZ(QStringList& list, const QString& kategorie,
                                  const QString& leerEintrag);
    bool AuswahldatenSetStringsName(QStringList& list, const QString& kategorie,
                                    const QString& leerEintrag);
    bool AuswahldatenSetStringsKZName(QStringList& list, const QString& kategorie,
                                      const QString& leerEintrag);
    bool AuswahldatenPrint(const QString& kategorie);
    void AuswahldatenImportFromResTXT(const QString& resourceName, const QString& kategorie,
                                      int maxKZLength);
    void AuswahldatenImportFromStringList(const QStringList& list, const QString& kategorie,
                                          int maxKZLength);

private:
    // One typed write: `column` holds the value, `bind` binds it to the
    // parameter of the same name.
    void WriteValue(const QString& kategorie, const QString& name, int typ, const QString& column,
                    const QString& prefix, const std::function<void(platform::SqlQuery&)>& bind);
    // One typed read: runs the SELECT and calls `take` on the first row.
    bool ReadValue(const QString& kategorie, const QString& name, const QString& column,
                   const std::function<void(platform::SqlQuery&)>& take);
    void FillList(QStringList& list, const QString& sql, const QString& kategorie,
                  const std::function<QString(platform::SqlQuery&)>& line);
};

// The store made at start-up; null outside start-up and shut-down.
TKtOptions* KtOptions();
void KtOptionsStartup();
void KtOptionsShutdown();

} // namespace kesto
