#pragma once
// Routines around the settings database: resource scripts, the key prompt
// of SQLite exchange files and a table test.
#include "platform/sql_connection.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kesto {

inline const QString kSQLiteCancel = QStringLiteral("***Cancel***");

// A "DBDATA" resource (":/DBDATA/<name>"); nothing when missing.
std::optional<QByteArray> LoadDBDataResource(const QString& name);
// Additional "DBDATA" resources that later subsystems (and tests) supply
// without a compiled resource file; consulted before the compiled ones.
void SetDBDataResourceProvider(std::function<std::optional<QByteArray>(const QString&)> provider);

// Runs the named script through the data module's query. A missing
// resource or a failing statement raises after the query is closed.
void RunResourceSQL(const QString& resourceName);

// "" when the file opens without a key (or does not exist: then there is
// nothing to ask for); otherwise the key the user enters, or
// "***Cancel***". The test connection reports nothing itself; a file that
// another program holds locked raises its error (no key would help).
QString GetSQLitePassword(const QString& fileName);

// Why a database file could not be read, in German and naming the file,
// for the engine's result code (SQLite's own texts are English).
QString SQLiteFileErrorText(const QString& fileName, int code);

// Whether the connection has the table, ignoring letter case.
bool TableExists(platform::SqlConnection& connection, const QString& tableName);

} // namespace kesto
