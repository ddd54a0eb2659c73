#pragma once
// The grade table: a report-card table of subjects with an editable grade
// field beside each, built at an editor's cursor. The subject and grade
// cells take the paragraph styles "Fächer" and "Noten", so the user can
// restyle every such table later through the style sheet. The entries
// (subject names and codes) come from a grid of six columns: "Nr",
// "Fachname", "Notenfeld", the gap, "Fachname", "Notenfeld".
#include <QByteArray>
#include <QFont>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>

namespace verbora {
class TParagraph;
class TWPCustomRtfEdit;
class TWPRTFStyleCollection;
} // namespace verbora

namespace kesto {

inline const QString kGradeTableName = QStringLiteral("NTB");
inline const QString kGradeStyle = QStringLiteral("Noten");
inline const QString kSubjectStyle = QStringLiteral("Fächer");

struct TKtGradeTableSettings {
    int Faecher = 10; // subject rows
    int Paare = 2;    // subject-grade pairs side by side (1 or 2)
    // centimetres
    double WidthFach = 4.5, WidthNoten = 3.5, WidthMitte = 1.0;
    double HeightZeile = 0.6, HeightAbstand = 0.2;
    int Shading = 20; // percent behind the grade fields
    bool RahmenNoten = false, RahmenFach = false, FachFillTab = false, Mittellinie = false;
    QFont FontFach = QFont(QStringLiteral("Arial"), 9);
    QFont FontNoten = QFont(QStringLiteral("Arial"), 12);

    // p = 1: 2 columns; p = 2: 5, or 6 with the middle line.
    int ColumnCount() const;
    double TableWidth() const;
};

// The entry grid: (column, row) to text; row 0 is the heading row, rows
// 1 to n the subjects. Empty cells are absent.
class TKtGradeEntries {
public:
    static constexpr int kColumns = 6;
    static constexpr int kMaxRows = 50; // the subject spin box's maximum
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void Clear() { FCells.clear(); }
    int RowCount = 11; // with the heading row
    const std::map<std::pair<int, int>, QString>& Cells() const { return FCells; }

    // The presets "Deutsch"/"DE", "Religion"/"RE", "Mathematik"/"MA" left,
    // "Chemie"/"CH", "Physik"/"PH" right.
    void SetPresets();

    // The grid's clipboard text: tab between cells, CR LF between rows;
    // data rows 1 to RowCount - 1, columns 1 to 5.
    QString ToClipboardText() const;
    // Pasted from row 1, column 1 on; rows and columns beyond the grid are
    // dropped. The rows the text fills.
    int FromClipboardText(const QString& text);

    // The entry file: UTF-16 (little-endian, BOM): "cols,rows", "cw c,w"
    // per column, then "c,r,text" per non-empty cell. A line break in a
    // cell is written as a blank.
    QByteArray ToEntryFile(const int (&widths)[kColumns]) const;
    // Reads what ToEntryFile writes (any line form; UTF-16 with or without
    // BOM, UTF-8 with BOM, else cp1252). Columns and rows outside the grid
    // are ignored. False for a text that is none of these, or too large.
    bool FromEntryFile(const QByteArray& bytes);
    static constexpr qint64 kMaxEntryFileSize = 100LL * 1024 * 1024;

private:
    std::map<std::pair<int, int>, QString> FCells;
};

// Defines (or redefines from scratch) the styles "Noten" and "Fächer".
void KtDefineGradeStyles(verbora::TWPRTFStyleCollection* styles,
                         const TKtGradeTableSettings& settings);
// The table "NTB" at the editor's cursor, one reformat for the whole table.
void KtInsertGradeTable(verbora::TWPCustomRtfEdit* editor, const TKtGradeTableSettings& settings,
                        const TKtGradeEntries& entries);

} // namespace kesto
