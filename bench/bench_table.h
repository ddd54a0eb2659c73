#pragma once
// Builds the rows of a long table for the benchmarks: `rows` rows of three
// cells, each cell holding "Zeile r Spalte c".
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"

#include <QString>

namespace verbora {

inline void AppendBenchRows(TParagraph* table, TWPBlockLink* block, int rows) {
    TWPChildAppender addRow(table);
    for (int r = 0; r < rows; ++r) {
        auto* row = new TParagraph(block);
        row->SetParagraphType(wpIsTableRow);
        addRow.Append(row);
        TWPChildAppender addCell(row);
        for (int c = 0; c < 3; ++c) {
            auto* cell = new TParagraph(block);
            cell->prop.insert(paprIsTable);
            cell->InsertQuickly(0, QStringLiteral("Zeile %1 Spalte %2").arg(r).arg(c), 0);
            addCell.Append(cell);
        }
    }
}

// Appends `rows` rows of `cols` cells, each holding "Zeile r Spalte c" and
// `words` more words; returns the first row appended.
inline TParagraph* AppendBenchGrid(TParagraph* table, TWPBlockLink* block, int rows, int cols,
                                   const QString& words) {
    TWPChildAppender addRow(table);
    TParagraph* first = nullptr;
    for (int r = 0; r < rows; ++r) {
        auto* row = new TParagraph(block);
        row->SetParagraphType(wpIsTableRow);
        addRow.Append(row);
        if (!first) first = row;
        TWPChildAppender addCell(row);
        for (int c = 0; c < cols; ++c) {
            auto* cell = new TParagraph(block);
            cell->prop.insert(paprIsTable);
            cell->InsertQuickly(0, QStringLiteral("Zeile %1 Spalte %2 ").arg(r).arg(c) + words, 0);
            addCell.Append(cell);
        }
    }
    return first;
}

} // namespace verbora
