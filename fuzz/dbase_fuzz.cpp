// The dBASE table reader: any ".dbf" with any ".dbt" is read without a
// crash, a hang or memory beyond the input's size. The input's first two
// bytes give the length of the table part; the rest is the memo file.
#include "platform/dbase_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const QByteArray dbf(reinterpret_cast<const char*>(data) + 2, qsizetype(split));
    const QByteArray dbt(reinterpret_cast<const char*>(data) + 2 + split,
                         qsizetype(size - 2 - split));
    const std::optional<kesto::platform::DbfTable> t = kesto::platform::ParseDbf(dbf, dbt);
    if (!t) return 0;
    // Every record has a value per field, and no more records than the
    // table's bytes can hold.
    if (!t->Fields.empty() && t->Records.size() > size_t(dbf.size())) std::abort();
    for (const QStringList& r : t->Records)
        if (r.size() != qsizetype(t->Fields.size())) std::abort();
    return 0;
}
