// The paste table's reading of clipboard text (tab-separated rows, quoted
// cells with line breaks) and its placeholder conversion on any text: rows
// and cells stay bounded by the text, every cell is a piece of it.
#include "app/school/tb_table_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto rows = kesto::TBParseTableText(text);
    qsizetype breaks = 0, tabs = 0;
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r') ++breaks;
        if (c == u'\t') ++tabs;
    }
    if (qsizetype(rows.size()) > breaks + 1) std::abort();
    if (text.isEmpty() && !rows.empty()) std::abort();
    qsizetype cells = 0, chars = 0;
    const kesto::TTBPasteColumns columns{0, 1, 2, 3};
    for (const QStringList& row : rows) {
        if (row.isEmpty()) std::abort();
        cells += row.size();
        for (const QString& cell : row) {
            if (cell.size() > text.size()) std::abort();
            chars += cell.size();
        }
        kesto::TTBPasteRow r;
        if (kesto::TBPasteRow(row, columns, r) && (r.Code.isEmpty() || r.Text.isEmpty()))
            std::abort();
        // The conversion leaves no square bracket behind.
        if (r.Text.contains(u'[') || r.Text.contains(u']')) std::abort();
    }
    if (cells > tabs + breaks + 1) std::abort();
    if (chars > text.size()) std::abort();
    const QString converted = kesto::TBConvertPlaceholders(text);
    if (converted.contains(u'[') || converted.contains(u']')) std::abort();
    return 0;
}
