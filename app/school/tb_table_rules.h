#pragma once
// The rules of the text-module table window and its paste table, kept apart
// from the widgets: what a grid cell shows, which query a filter makes, what
// a typed key does, what the questions say, how pasted table text is read
// and how bracket placeholders become the program's own.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kesto {

inline const QString kTBAlle = QStringLiteral("<alle>");

// Whether a module's text is a formatted text block (not plain text).
bool TBIsTextBlock(const QString& text, const QString& format);
// What the table window's text column shows: the text, or "[Textblock]  "
// and the code for a formatted block.
QString TBGridText(const QString& code, const QString& text, const QString& format);
// What the list report shows: as the grid, with one blank.
QString TBListText(const QString& code, const QString& text, const QString& format);
// The subject-area column: the area, "." and the rating when it is not 0.
QString TBAreaCell(const QString& area, int32_t rating);

// The table window's filters as the store holds them.
struct TTBFilter {
    int32_t Sammlung = 1;
    QString Bereich; // empty: every area
    int32_t Wertung = 0;
};
// The table window's query for the filter (parameters :Sammlung,
// :Fachbereich, :Wertung where their lines are there).
QString TBTableQuery(const TTBFilter& filter);
// The list preview's query (parameters :ASammlung, :AFachbereich,
// :AWertung where their lines are there).
QString TBListQuery(const TTBFilter& filter);
// The collection box's number: 1 when the text is no number.
int32_t TBCollectionNumber(const QString& text);
// The collection box's entries: the store's collections, "1" first when
// missing.
QStringList TBCollectionEntries(const QStringList& sammlungen);

// The table window's status line.
QString TBStatusText(int count, int32_t sammlung, const QString& programName);

// What a key typed into the grid does.
enum class TTBGridKey { None, Rating, Edit, Delete };
struct TTBGridKeyAction {
    TTBGridKey Command = TTBGridKey::None;
    int Rating = -1;
};
// `qtKey` and `text` as the key event has them.
TTBGridKeyAction TBGridKeyCommand(int qtKey, const QString& text);

// The questions' contents.
QString TBDeleteContent(const QString& code, int32_t sammlung);
QString TBDeleteCollectionContent(int32_t sammlung);
QString TBDeleteAllContent();
QString TBDeleteGroupContent(const QString& area);
// Whether an area names one (not empty, not "<alle>" in any letter case).
bool TBIsArea(const QString& area);

// The rename dialog's "Ausführen": the old name is not "<alle>", the new
// one not empty and the two differ.
bool TBRenameAllowed(const QString& oldName, const QString& newName);

// --- paste table ---

// Bracket placeholders of other programs as the program's own: the five
// known names, then every "[" as "<" and every "]" as ">".
QString TBConvertPlaceholders(const QString& text);

// Reads tab-separated table text as a spreadsheet puts it on the
// clipboard: rows end with CR LF, LF or CR, cells are separated by tabs, a
// cell that begins with a double quote runs to the matching quote (doubled
// quotes stand for one) and may hold tabs and line breaks. A final line
// break adds no row; empty text gives no rows. Never more rows than lines
// nor more cells than tabs plus one.
std::vector<QStringList> TBParseTableText(const QString& text);

// Where the paste table's four columns are, found by their headings; -1
// for a column whose heading is missing.
struct TTBPasteColumns {
    int Code = -1;
    int Bereich = -1;
    int Text = -1;
    int Wertung = -1;
};
TTBPasteColumns TBFindColumns(const QStringList& headings, const QString& gruppenbezeichnung);

// One row of the paste table as it goes into the store.
struct TTBPasteRow {
    QString Code;
    QString Bereich;
    QString Text;
    int32_t Wertung = 0;
};
// The row read by the columns: code and area trimmed, text converted (not
// trimmed), rating the number in its cell (0 when not a number). False when
// code or text is empty.
bool TBPasteRow(const QStringList& cells, const TTBPasteColumns& columns, TTBPasteRow& row);

} // namespace kesto
