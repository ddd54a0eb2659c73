#pragma once
// The text-module list report: the values its page header, column header,
// rows and page footer ask for by name, and the report itself as an A4
// document (page header and footer on every page, the column headings
// repeated at the top of every page, one row per module).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace verbora {
class TWPCustomRtfEdit;
class TWPRTFDataCollectionBase;
class TWPSuperMerge;
} // namespace verbora

namespace kesto {

class TKtTextbausteine;

// One module as the report lists it.
struct TBListRow {
    QString KZ, Text, Format, Fachbereich;
    int32_t Wertung = 0;
};

// The value of a report variable. A name whose part before the first "."
// is exactly "TB" asks for the row's (or the filter's) value by its second
// part, letter case ignored; any other name is a variable of its own. An
// unknown name, and a value that cannot be found, give "".
QString TBListReportValue(const QString& name, const TBListRow* row, const TKtTextbausteine& store);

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

// Hands the report its modules one after the other: fills `row` with the
// next one and answers true, or answers false when none is left. It does
// not raise (the report is running): a source that fails ends its rows and
// keeps the error, as TTBListQuery does.
using TBListNextRow = std::function<bool(TBListRow& row)>;

// The report run by the report engine into `dest`: one run of the module
// group per row, the rows asked of `next` as the group runs (the row being
// run and the one after it are held, never the list), the fields answered
// by TBListReportValue. Answers the rows listed.
int32_t RunTBListReport(const TBListNextRow& next, const TKtTextbausteine& store,
                        verbora::TWPRTFDataCollectionBase& dest);
// The same over rows at hand.
void RunTBListReport(const std::vector<TBListRow>& rows, const TKtTextbausteine& store,
                     verbora::TWPRTFDataCollectionBase& dest);

// The store's list selection (collection, area and rating filters) in the
// store's query, read one row at a time: opened on its first row when made,
// closed when read to its end, when a row cannot be read, by Close and when
// destroyed. Opening raises what the query raises; a row that cannot be
// read ends the rows, and Failed tells.
class TTBListQuery {
public:
    explicit TTBListQuery(TKtTextbausteine& store);
    ~TTBListQuery();
    TTBListQuery(const TTBListQuery&) = delete;
    TTBListQuery& operator=(const TTBListQuery&) = delete;

    // No row is left (none at all when asked before the first Next).
    bool AtEnd() const;
    // The row the query stands on into `row`, and the query on to the next.
    bool Next(TBListRow& row);
    void Close();
    // A row could not be read; Error is what the query raised then.
    bool Failed() const { return bool(FError); }
    const std::exception_ptr& Error() const { return FError; }

private:
    TKtTextbausteine& FStore;
    // The store's query is shared with its other windows: only the one this
    // opened is closed.
    bool FOpen = false;
    std::exception_ptr FError;
};

// The store's list selection read into rows; the store's query is closed
// afterwards.
std::vector<TBListRow> TBListRows(TKtTextbausteine& store);

// The report of the rows of `query` loaded into `editor` and laid out, the
// query closed before the layout; answers the rows listed.
int32_t LayOutTBListReport(TTBListQuery& query, const TKtTextbausteine& store,
                           verbora::TWPCustomRtfEdit& editor);

} // namespace kesto
