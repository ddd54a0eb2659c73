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
    // What a damaged file lost: memos that name no block of the memo file,
    // a block another record took already, or that run on beyond their
    // room (cut there); and the records the header counts beyond the end
    // of the file.
    int64_t DamagedMemos = 0;
    int64_t MissingRecords = 0;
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

// Why a table was not read, for the user.
inline const QString kDbfNotATable =
    QStringLiteral("Die Datei ist keine dBASE-Tabelle (.dbf) oder sie ist beschädigt.");
inline const QString kDbfUnreadable =
    QStringLiteral("Die Datei kann nicht gelesen werden (keine Zugriffsrechte oder größer als "
                   "512 MB).");

// Reads a table from its bytes; nothing (and kDbfNotATable in `error`)
// when the header does not fit the data or names a field without room.
// The values read are bounded by the bytes: every memo block is read for
// one record at most and no memo runs into the next; what a damaged file
// lost is counted in the table.
std::optional<DbfTable> ParseDbf(const QByteArray& dbf, const QByteArray& dbt,
                                 QString* error = nullptr);
// Reads the ".dbf" and, beside it, the ".dbt" of the same name.
std::optional<DbfTable> ReadDbf(const QString& dbfPath, QString* error = nullptr);

// The memo file beside a table: the extension ".dbt" in the same case
// style as the table's.
QString DbtPathFor(const QString& dbfPath);

} // namespace kesto::platform
