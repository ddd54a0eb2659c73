// The grade table's entry-file reader on any bytes: counts and positions
// from the file are never trusted, so every cell read lies inside the grid
// and the rows stay within the subject spin box's range.
#include "app/school/grade_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kesto::TKtGradeEntries entries;
    if (!entries.FromEntryFile(bytes)) {
        if (!entries.Cells().empty()) std::abort();
        return 0;
    }
    if (entries.RowCount < 2 || entries.RowCount > kesto::TKtGradeEntries::kMaxRows + 1)
        std::abort();
    for (const auto& [at, text] : entries.Cells()) {
        if (at.first < 0 || at.first >= kesto::TKtGradeEntries::kColumns) std::abort();
        if (at.second < 1 || at.second >= entries.RowCount) std::abort();
        if (text.isEmpty() || text.size() > bytes.size()) std::abort();
    }
    // What was read writes and reads back to the same cells.
    const int widths[kesto::TKtGradeEntries::kColumns] = {0, 150, 79, 40, 150, 85};
    kesto::TKtGradeEntries back;
    if (!back.FromEntryFile(entries.ToEntryFile(widths))) std::abort();
    if (back.RowCount != entries.RowCount) std::abort();
    if (back.Cells().size() != entries.Cells().size()) std::abort();
    return 0;
}
