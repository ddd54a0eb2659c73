#pragma once
// The text-module list report: the values its page header, column header,
// rows and page footer ask for by name, and the report itself as an A4
// document (page header and footer on every page, the column headings
// repeated at the top of every page, one row per module).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace verbora {
class TWPCustomRtfEdit;
}

namespace kesto {

class TKtTextbausteine;

// One module as the report lists it.
struct TTBListRow {
    QString KZ, Text, Format, Fachbereich;
    int32_t Wertung = 0;
};

// The value of a report variable. A name whose part before the first "."
// is exactly "TB" asks for the row's (or the filter's) value by its second
// part, letter case ignored; any other name is a variable of its own. An
// unknown name, and a value that cannot be found, give "".
QString TBListReportValue(const QString& name, const TTBListRow* row,
                          const TKtTextbausteine& store);

// The report of `rows` as RTF.
QByteArray TBListReportRtf(const std::vector<TTBListRow>& rows, const TKtTextbausteine& store);

// The store's list selection (collection, area and rating filters) read
// into rows; the store's query is closed afterwards.
std::vector<TTBListRow> TBListRows(TKtTextbausteine& store);

// The report loaded into `editor` and laid out; answers the rows.
int32_t LayOutTBListReport(const std::vector<TTBListRow>& rows, const TKtTextbausteine& store,
                           verbora::TWPCustomRtfEdit& editor);

} // namespace kesto
