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
class TWPRTFDataCollectionBase;
class TWPSuperMerge;
} // namespace verbora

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

// The name of the template's group of modules.
inline const QString kTBListGroup = QStringLiteral("Textbausteine");

// The template's contents as RTF: page header and footer, the column
// headings and the row of one module, with merge fields named by the
// report variables ("[Page]" is the page-number field).
QByteArray TBListTemplateRtf();

// The report template built in the source document of `merge` (a document
// of the editing engine): top-level header and footer bands for the page
// header and footer, and the group "Textbausteine" whose header band holds
// the column headings (repeated on every page) and whose data band holds
// the module row.
void BuildTBListTemplate(verbora::TWPSuperMerge& merge);

// The report of `rows` run by the report engine into `dest`: one run of the
// module group per row, the fields answered by TBListReportValue.
void RunTBListReport(const std::vector<TTBListRow>& rows, const TKtTextbausteine& store,
                     verbora::TWPRTFDataCollectionBase& dest);

// The store's list selection (collection, area and rating filters) read
// into rows; the store's query is closed afterwards.
std::vector<TTBListRow> TBListRows(TKtTextbausteine& store);

// The report loaded into `editor` and laid out; answers the rows.
int32_t LayOutTBListReport(const std::vector<TTBListRow>& rows, const TKtTextbausteine& store,
                           verbora::TWPCustomRtfEdit& editor);

} // namespace kesto
