// The compound-file and BIFF8 readers: any input is read or refused with
// EXlsError, without a crash, a hang or memory beyond the input's size.
// What was read is written again and must read back the same.
#include "platform/xls_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kesto::platform::XlsSheet sheet;
    try {
        sheet = kesto::platform::ParseXls(bytes, QStringLiteral("Textbausteine"));
    } catch (const kesto::platform::EXlsError&) {
        return 0;
    }
    // Every cell comes from at least six bytes of a record.
    size_t cells = 0;
    for (const auto& [row, columns] : sheet.Cells)
        cells += columns.size();
    if (cells > size) std::abort();
    // Texts over a cell's length limit cannot be written again.
    for (const auto& [row, columns] : sheet.Cells)
        for (const auto& [column, cell] : columns)
            if (cell.Text.size() > 32767) return 0;
    kesto::platform::XlsSheet again;
    try {
        again = kesto::platform::ParseXls(kesto::platform::BuildXls(sheet), sheet.Name);
    } catch (const kesto::platform::EXlsError&) {
        std::abort();
    }
    for (const auto& [row, columns] : sheet.Cells)
        for (const auto& [column, cell] : columns) {
            const kesto::platform::XlsCell* c = again.Cell(row, column);
            if (!c || c->AsText() != cell.AsText()) std::abort();
        }
    return 0;
}
