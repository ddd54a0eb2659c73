#pragma once
// Excel 97-2003 workbooks (".xls": BIFF8 records in the "Workbook" stream of
// a compound file): a writer of one sheet of texts and numbers with column
// widths, row heights and a fill per row, and a bounds-checked reader of
// one sheet's cell values (shared strings, inline strings, numbers, RK
// values and the cached results of formulas) with the formatting the
// writer sets.
//
// Nothing from a file is trusted: record lengths, string lengths, string
// counts and sheet offsets are checked against the bytes; failures raise
// EXlsError with a German text for the user.
#include "platform/wp_exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kesto::platform {

class EXlsError : public EWPException {
public:
    using EWPException::EWPException;
};

inline const QString kXlsNotAWorkbook =
    QStringLiteral("Die Datei ist keine Excel-Arbeitsmappe (.xls).");
inline const QString kXlsOldFormat = QStringLiteral(
    "Die Arbeitsmappe hat ein älteres Excel-Format; gelesen werden Arbeitsmappen von Excel 97 bis "
    "2003.");
inline const QString kXlsEncrypted =
    QStringLiteral("Die Arbeitsmappe ist mit einem Kennwort verschlüsselt und kann nicht gelesen "
                   "werden.");
inline const QString kXlsDamaged = QStringLiteral("Die Excel-Arbeitsmappe ist beschädigt.");
inline const QString kXlsNoSheet = QStringLiteral("Die Arbeitsmappe enthält kein Tabellenblatt.");

// Sizes in the file's units. Pixels are taken at 96 dpi: a row height in
// twips is pixels * 15; a column width in 1/256 of the width of the digit
// "0" of the default font (Arial 10 pt, 7 pixels wide at 96 dpi) is
// pixels * 256 / 7, rounded.
int XlsRowHeightFromPixels(int pixels);
int XlsColumnWidthFromPixels(int pixels);
int XlsPixelsFromRowHeight(int twips);
int XlsPixelsFromColumnWidth(int units);

// A colour as 0xRRGGBB.
using XlsRgb = uint32_t;

struct XlsCell {
    enum class Kind { Text, Number };
    Kind Type = Kind::Text;
    QString Text;
    double Number = 0;
    // The cell's solid fill, when it has one.
    std::optional<XlsRgb> Fill;

    static XlsCell FromText(const QString& text) { return {Kind::Text, text, 0, {}}; }
    static XlsCell FromNumber(double number) { return {Kind::Number, {}, number, {}}; }
    // The value as text: texts as they are, whole numbers without a
    // fraction, other numbers with "." and up to 15 significant digits.
    QString AsText() const;
};

struct XlsSheet {
    QString Name;
    // Row -> column -> cell (0-based). Only the cells the file holds.
    std::map<int, std::map<int, XlsCell>> Cells;
    // Column -> width in 1/256 of "0"; row -> height in twips; only what
    // was set.
    std::map<int, int> ColumnWidths;
    std::map<int, int> RowHeights;
    // A fill for every cell of a row that the writer writes.
    std::map<int, XlsRgb> RowFills;

    const XlsCell* Cell(int row, int column) const;
    void SetCell(int row, int column, XlsCell cell) { Cells[row][column] = std::move(cell); }
};

// The bytes of a workbook holding the one sheet.
QByteArray BuildXls(const XlsSheet& sheet);
// Writes the workbook through a temporary file beside the target that
// replaces it only when complete. False with the reason in `error`.
bool WriteXls(const QString& path, const XlsSheet& sheet, QString* error = nullptr);

// Reads the worksheet of the given name (letter case ignored) or, when
// the workbook has none of that name, its first worksheet. Raises
// EXlsError.
XlsSheet ParseXls(const QByteArray& file, const QString& sheetName);
XlsSheet ReadXls(const QString& path, const QString& sheetName);

} // namespace kesto::platform
