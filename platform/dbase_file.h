#pragma once
// dBASE IV tables (".dbf") with their memo file (".dbt"): a small writer and
// a bounds-checked reader of what the text-module exchange needs. Texts are
// in code page 850 (language driver 0x10). No length, count or block number
// from a file is trusted.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kesto::platform {

struct DbfField {
    QString Name;    // stored upper-cased, cut to 10 characters
    char Type = 'C'; // 'C' character, 'N' numeric, 'L' logical, 'M' memo
    uint8_t Length = 0;
    uint8_t Decimals = 0;
};

struct DbfTable {
    std::vector<DbfField> Fields;
    // One value per field as text: numbers in decimal, logicals "T"/"F",
    // memos with their whole text. Deleted records are not read.
    std::vector<QStringList> Records;
    // The field's index, names compared without regard to case; -1 when
    // the table has none of that name.
    int FieldIndex(const QString& name) const;
};

// The ".dbf" and ".dbt" bytes of a table (memo file empty when no field is
// a memo).
struct DbfFiles {
    QByteArray Dbf, Dbt;
};
DbfFiles BuildDbf(const DbfTable& table);

// Writes both files, each into a temporary file beside it; only when both
// are complete do they replace the old pair. False with the reason in
// `error`, the old files then unchanged.
bool WriteDbf(const QString& dbfPath, const DbfTable& table, QString* error = nullptr);

// Reads a table from its bytes; nothing when the header does not fit the
// data. A memo block number outside the memo file gives an empty memo.
std::optional<DbfTable> ParseDbf(const QByteArray& dbf, const QByteArray& dbt);
// Reads the ".dbf" and, beside it, the ".dbt" of the same name.
std::optional<DbfTable> ReadDbf(const QString& dbfPath);

// The memo file beside a table: the extension ".dbt" in the same case
// style as the table's.
QString DbtPathFor(const QString& dbfPath);

} // namespace kesto::platform
