#pragma once
// The selection-list report: the values its page header, group headers,
// rows and page footer show. The report asks for each value by name; the
// part before the first "." tells a row's field ("Einstellungen.Name") from
// a variable ("Datum", "Titel").
#include <QString>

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

} // namespace kesto
