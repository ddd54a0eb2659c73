#pragma once
// The selection-list report: the values its page header, group headers,
// rows and page footer show, and the report itself as a document. The
// report asks for each value by name; the part before the first "." tells
// a row's field ("Einstellungen.Name") from a variable ("Datum", "Titel").
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace verbora {
class TWPCustomRtfEdit;
}

namespace kesto {

namespace platform {
class SqlQuery;
}

// The value of `name` for the report, the row fields taken from `record`
// (a query on "Einstellungen" with the column "Bezeichnung" added, standing
// on the row being printed; null for the variables only). Names are
// compared without regard to case; an unknown name, or a value that cannot
// be computed, gives "".
QString AuswahldatenReportValue(const QString& name, const platform::SqlQuery* record);

// Appends `text` as RTF: backslash and braces escaped, tabs and line breaks as
// their control words, other control characters left out, everything
// beyond ASCII as a Unicode control word with "?" for readers without
// Unicode.
void AppendRtfText(QByteArray& out, const QString& text);

// The report as a document: A4 portrait; the page header shows "Datenbank"
// in bold and "Titel" larger; each category opens with its name as a
// heading and a table of its rows under the titles "Nr. / Kürzel" and
// "Bezeichnung", the title row repeated on every page the table reaches;
// the page footer shows "Seite n von m" and the program with its version
// and today's date. The rows are read from `rows` from its current row to
// its end (a query "SELECT *, VS AS Bezeichnung" on "Einstellungen",
// ordered by category); Records counts them.
struct AuswahldatenReport {
    QByteArray Rtf;
    int32_t Records = 0;
};
AuswahldatenReport AuswahldatenReportRtf(platform::SqlQuery& rows);

// The report loaded into `editor` and laid out on its pages; answers the
// number of rows.
int32_t LayOutAuswahldatenReport(platform::SqlQuery& rows, verbora::TWPCustomRtfEdit& editor);

} // namespace kesto
