#pragma once
// The data module: the one connection to the settings database, shared by
// the application's stores, and the handlers that keep the DBOpen flag of
// the program services and report database errors.
#include "platform/sql_connection.h"

#include <QString>

#include <functional>

namespace kesto {

class TdmData {
public:
    static inline const QString kDatabaseSuffix = QStringLiteral("_Einstellungen.db");

    TdmData();
    ~TdmData();
    TdmData(const TdmData&) = delete;
    TdmData& operator=(const TdmData&) = delete;

    // The module the stores bind to; null when none exists.
    static TdmData* Instance();

    platform::SqlConnection DBConnection;
    platform::SqlQuery QY;

    // Opens DataDir + PCode + "_Einstellungen.db" (created when missing)
    // and sets up the settings store, then the text-module store. A failure
    // has been reported when this returns; DBOpen stays false then.
    void DBOpen(const QString& password = {});
    // Commits and closes; silent about every failure.
    void DBClose();
    void DBCreateTables() {}
    void DBBackup() {}
    bool DBNew() { return false; }
    bool DBSelect() { return false; }

    // Empty while there is no data folder (or only a relative one): the
    // database is never made in the folder the process happens to run in.
    QString DatabaseFileName() const;
    // A file that cannot be written is opened read-only, so its settings
    // can still be read; this forces that mode for a writable file too.
    void SetForceReadOnly(bool on) { FForceReadOnly = on; }

private:
    void OnError(const platform::SqlError& error, platform::SqlErrorAction& action);
    bool FForceReadOnly = false;
};

// True while DBClose commits and disconnects.
bool DBClosing();
// The database routines' start-up clears the flag.
void SetDBClosing(bool value);

// Within its scope database failures are abandoned without a message
// (rows an import skips silently).
class TQuietDatabaseErrors {
public:
    TQuietDatabaseErrors();
    ~TQuietDatabaseErrors();
    TQuietDatabaseErrors(const TQuietDatabaseErrors&) = delete;
    TQuietDatabaseErrors& operator=(const TQuietDatabaseErrors&) = delete;

private:
    bool FOld;
};

// The text-module store's set-up, installed at start-up by the text-module
// subsystem; DBOpen calls it after the settings store's.
void SetTextModuleSetup(std::function<void()> setup);

// The message shown for a database result code ("Datenbankfehler " + code
// and, for some codes, a reason); empty for code 5, which shows notice 130.
QString DatabaseErrorText(int code);

} // namespace kesto
