#pragma once
// The entry to the report-band dialog of the merge component. The band
// editor fills it when it starts; while it is empty, asking for the dialog
// does nothing and answers false.
#include <QStringList>

#include <functional>

namespace verbora {

class TWPCustomRtfEdit;
class TWPSuperMerge;

// How the band dialog is shown.
struct TWPReportBandsDialogOptions {
    QStringList DataBases;     // the databases the bands may name
    bool AutoActivate = false; // becomes active as soon as it is shown
    bool StayOnTop = false;
    bool AllowFormulas = true;
    bool AllowFieldInsertion = true;
    bool ShowAddButton = true;
    bool ShowDeleteButton = true;
    // The report engine whose bands the dialog shows and changes.
    TWPSuperMerge* SuperMerge = nullptr;
};

using ReportBandsDialogEntry =
    std::function<bool(TWPCustomRtfEdit* editor, const TWPReportBandsDialogOptions& options)>;

inline ReportBandsDialogEntry& WPReportBandsDialogEntry() {
    static ReportBandsDialogEntry entry;
    return entry;
}

// The dialog for the editor; false when no band editor is there.
inline bool ExecuteReportBandsDialog(TWPCustomRtfEdit* editor,
                                     const TWPReportBandsDialogOptions& options) {
    const ReportBandsDialogEntry& entry = WPReportBandsDialogEntry();
    return entry && entry(editor, options);
}

} // namespace verbora
