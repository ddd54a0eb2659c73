#include "platform/dbase_file.h"

#include "platform/codepage.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include <QDate>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace kesto::platform {

namespace {

constexpr char kCodePage[] = "IBM850";
constexpr uint8_t kVersionWithMemo = 0x8B;
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kLanguageDriver850 = 0x10;
constexpr int kBlockSize = 512;

void Put16(QByteArray& b, int at, uint16_t v) {
    qToLittleEndian(v, b.data() + at);
}
void Put32(QByteArray& b, int at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}
uint16_t Get16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<uint16_t>(b.constData() + at);
}
uint32_t Get32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}

// The value in its field's fixed width: characters left-aligned and cut,
// numbers right-aligned.
QByteArray Cell(const DbfField& f, const QString& value, QByteArray& dbt, uint32_t& nextBlock) {
    QByteArray out;
    switch (f.Type) {
    case 'N': {
        // A number wider than its field is not cut to its last digits (a
        // different number): it is written as asterisks, dBASE's mark of
        // an overflow, which reads back as no number.
        const QByteArray digits = value.trimmed().toLatin1();
        out = digits.size() > f.Length ? QByteArray(f.Length, '*')
                                       : digits.rightJustified(f.Length, ' ');
        break;
    }
    case 'L':
        out = QByteArray(1, value == QStringLiteral("T") ? 'T' : 'F');
        break;
    case 'M': {
        if (value.isEmpty()) {
            out = QByteArray(f.Length, ' ');
            break;
        }
        // A dBASE IV memo block: FF FF 08 00, the length with these eight
        // bytes, the text; padded to whole blocks.
        const QByteArray text = EncodeCodePage(value, kCodePage);
        QByteArray block(8, '\0');
        block[0] = char(0xFF);
        block[1] = char(0xFF);
        block[2] = 0x08;
        Put32(block, 4, uint32_t(text.size() + 8));
        block += text;
        const qsizetype blocks = (block.size() + kBlockSize - 1) / kBlockSize;
        block.resize(blocks * kBlockSize, '\0');
        out = QByteArray::number(nextBlock).rightJustified(f.Length, ' ');
        dbt += block;
        nextBlock += uint32_t(blocks);
        break;
    }
    default:
        out = EncodeCodePage(value, kCodePage).left(f.Length).leftJustified(f.Length, ' ');
        break;
    }
    return out;
}

} // namespace

int DbfTable::FieldIndex(const QString& name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString DbtPathFor(const QString& dbfPath) {
    const QFileInfo fi(dbfPath);
    const QString suffix = fi.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    const QString base =
        suffix.isEmpty() ? dbfPath : dbfPath.left(dbfPath.size() - suffix.size() - 1);
    return base + (upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt"));
}

DbfFiles BuildDbf(const DbfTable& table) {
    bool hasMemo = false;
    int recordLength = 1;
    for (const DbfField& f : table.Fields) {
        hasMemo = hasMemo || f.Type == 'M';
        recordLength += f.Length;
    }
    const int headerLength = 32 + 32 * int(table.Fields.size()) + 1;
    QByteArray head(32, '\0');
    head[0] = char(hasMemo ? kVersionWithMemo : kVersionPlain);
    const QDate today = QDate::currentDate();
    head[1] = char(today.year() - 1900);
    head[2] = char(today.month());
    head[3] = char(today.day());
    Put32(head, 4, uint32_t(table.Records.size()));
    Put16(head, 8, uint16_t(headerLength));
    Put16(head, 10, uint16_t(recordLength));
    head[29] = char(kLanguageDriver850);
    for (const DbfField& f : table.Fields) {
        QByteArray d(32, '\0');
        const QByteArray name = f.Name.toUpper().toLatin1().left(10);
        d.replace(0, name.size(), name);
        d[11] = f.Type;
        d[16] = char(f.Length);
        d[17] = char(f.Decimals);
        head += d;
    }
    head += '\x0D';
    DbfFiles files;
    QByteArray dbt(kBlockSize, '\0');
    uint32_t nextBlock = 1;
    for (const QStringList& r : table.Records) {
        head += ' ';
        for (size_t i = 0; i < table.Fields.size(); ++i)
            head += Cell(table.Fields[i], i < size_t(r.size()) ? r[qsizetype(i)] : QString(), dbt,
                         nextBlock);
    }
    head += '\x1A';
    files.Dbf = head;
    if (hasMemo) {
        Put32(dbt, 0, nextBlock);
        Put16(dbt, 20, uint16_t(kBlockSize));
        files.Dbt = dbt;
    }
    return files;
}

bool WriteDbf(const QString& dbfPath, const DbfTable& table, QString* error) {
    const DbfFiles files = BuildDbf(table);
    // Both files are written in full beside their targets before either
    // replaces its target: a write that fails (a full disk, a size limit)
    // leaves the old pair together and no temporary file behind.
    // The files are the program's own saves: a killed export's leftovers
    // go with the next write of either file.
    const bool memo = !files.Dbt.isEmpty();
    RemoveSaveLeftovers(DbtPathFor(dbfPath));
    SaveFile dbt(DbtPathFor(dbfPath));
    SaveFile dbf(dbfPath);
    const auto fail = [&](SaveFile& f) {
        if (error) *error = f.errorString();
        dbt.cancelWriting();
        dbf.cancelWriting();
        return false;
    };
    if (memo && (!dbt.open(QIODevice::WriteOnly) || dbt.write(files.Dbt) != files.Dbt.size() ||
                 !dbt.flush()))
        return fail(dbt);
    if (!dbf.open(QIODevice::WriteOnly) || dbf.write(files.Dbf) != files.Dbf.size() || !dbf.flush())
        return fail(dbf);
    if (memo && !dbt.commit()) return fail(dbt);
    if (!dbf.commit()) {
        if (error) *error = dbf.errorString();
        return false;
    }
    return true;
}

namespace {

// The block number a memo field holds: 0 for a blank field (no memo), -1
// for one that names no block.
qint64 MemoBlockOf(const QByteArray& raw) {
    const QByteArray digits = raw.trimmed();
    if (digits.isEmpty()) return 0;
    bool ok = false;
    const qint64 block = digits.toLongLong(&ok);
    return ok && block >= 0 ? block : -1;
}

} // namespace

std::optional<DbfTable> ParseDbf(const QByteArray& dbf, const QByteArray& dbt, QString* error) {
    const auto refuse = [&]() -> std::optional<DbfTable> {
        if (error) *error = kDbfNotATable;
        return std::nullopt;
    };
    if (dbf.size() < 33) return refuse();
    const uint32_t count = Get32(dbf, 4);
    const int headerLength = Get16(dbf, 8);
    const int recordLength = Get16(dbf, 10);
    if (headerLength < 33 || headerLength > dbf.size() || recordLength < 1) return refuse();
    DbfTable t;
    int offset = 1;
    for (qsizetype at = 32; at + 32 <= headerLength && dbf[at] != '\x0D'; at += 32) {
        DbfField f;
        QByteArray name = dbf.mid(at, 11);
        const qsizetype nul = name.indexOf('\0');
        if (nul >= 0) name.truncate(nul);
        f.Name = QString::fromLatin1(name).trimmed();
        f.Type = dbf[at + 11];
        f.Length = uint8_t(dbf[at + 16]);
        f.Decimals = uint8_t(dbf[at + 17]);
        // No field type has room for nothing; a header of empty fields
        // would make every record of one byte a thousand values.
        if (f.Length == 0) return refuse();
        offset += f.Length;
        t.Fields.push_back(f);
    }
    if (offset > recordLength) return refuse();
    // The record count is bounded by what the file holds; every field
    // takes at least a byte of its record, so values are too.
    const qsizetype available = (dbf.size() - headerLength) / recordLength;
    const qsizetype n = std::min<qsizetype>(qsizetype(count), available);
    t.MissingRecords = qint64(count) - n;
    const int blockSize = dbt.size() >= 22 && Get16(dbt, 20) >= 64 ? Get16(dbt, 20) : kBlockSize;
    // A last block may be short: writers end an empty last memo with its
    // end mark alone.
    const qint64 blockCount = (dbt.size() + blockSize - 1) / blockSize;
    const auto isDeleted = [&](qsizetype r) { return dbf[headerLength + r * recordLength] == '*'; };
    std::vector<qsizetype> fieldStart;
    for (qsizetype pos = 1; const DbfField& f : t.Fields) {
        fieldStart.push_back(pos);
        pos += f.Length;
    }
    const auto memoFieldAt = [&](qsizetype r, size_t field) {
        return dbf.mid(headerLength + r * recordLength + fieldStart[field], t.Fields[field].Length);
    };
    // Each memo ends at the latest where the next memo a record names
    // begins, and a block is read for one record only: memos that claim
    // to run on over others (a length or no end mark) or records that name
    // one block again cannot make the texts longer than the memo file.
    std::vector<qint64> starts;
    for (size_t i = 0; i < t.Fields.size(); ++i) {
        if (t.Fields[i].Type != 'M') continue;
        for (qsizetype r = 0; r < n; ++r) {
            if (isDeleted(r)) continue;
            const qint64 block = MemoBlockOf(memoFieldAt(r, i));
            if (block > 0 && block < blockCount) starts.push_back(block);
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<bool> taken(starts.size(), false);
    const auto readMemo = [&](qint64 block) -> QString {
        if (block == 0) return {};
        if (block < 0 || block >= blockCount) {
            ++t.DamagedMemos;
            return {};
        }
        const size_t k =
            size_t(std::lower_bound(starts.begin(), starts.end(), block) - starts.begin());
        if (taken[k]) {
            ++t.DamagedMemos;
            return {};
        }
        taken[k] = true;
        const qsizetype start = qsizetype(block) * blockSize;
        const qsizetype end =
            k + 1 < starts.size() ? qsizetype(starts[k + 1]) * blockSize : dbt.size();
        QByteArray text;
        if (end - start >= 8 && uint8_t(dbt[start]) == 0xFF && uint8_t(dbt[start + 1]) == 0xFF) {
            // dBASE IV: the length, these eight bytes included, before the
            // text.
            const qint64 len = qint64(Get32(dbt, start + 4)) - 8;
            const qint64 room = end - start - 8;
            if (len > room) ++t.DamagedMemos;
            text = dbt.mid(start + 8, qsizetype(std::clamp<qint64>(len, 0, room)));
        } else {
            // dBASE III: the text up to an end mark.
            text = dbt.mid(start, end - start);
            const qsizetype mark = text.indexOf('\x1A');
            if (mark >= 0)
                text.truncate(mark);
            else if (k + 1 < starts.size())
                ++t.DamagedMemos;
        }
        return DecodeCodePage(text, kCodePage);
    };
    for (qsizetype r = 0; r < n; ++r) {
        if (isDeleted(r)) continue;
        const qsizetype at = headerLength + r * recordLength;
        QStringList values;
        qsizetype pos = at + 1;
        for (const DbfField& f : t.Fields) {
            const QByteArray raw = dbf.mid(pos, f.Length);
            pos += f.Length;
            if (f.Type == 'M') {
                values << readMemo(MemoBlockOf(raw));
            } else if (f.Type == 'C') {
                QByteArray v = raw;
                while (v.endsWith(' '))
                    v.chop(1);
                values << DecodeCodePage(v, kCodePage);
            } else {
                values << QString::fromLatin1(raw).trimmed();
            }
        }
        t.Records.push_back(values);
    }
    return t;
}

std::optional<DbfTable> ReadDbf(const QString& dbfPath, QString* error) {
    const std::optional<QByteArray> dbf = ReadWholeFile(dbfPath, kMaxImportFile);
    if (!dbf) {
        if (error) *error = kDbfUnreadable;
        return std::nullopt;
    }
    QByteArray dbt;
    QString memoPath = DbtPathFor(dbfPath);
    if (!QFileInfo::exists(memoPath)) {
        const QString other = memoPath.endsWith(QStringLiteral(".dbt"))
                                  ? memoPath.left(memoPath.size() - 4) + QStringLiteral(".DBT")
                                  : memoPath.left(memoPath.size() - 4) + QStringLiteral(".dbt");
        memoPath = other;
    }
    if (const auto m = ReadWholeFile(memoPath, kMaxImportFile)) dbt = *m;
    return ParseDbf(*dbf, dbt, error);
}

} // namespace kesto::platform
