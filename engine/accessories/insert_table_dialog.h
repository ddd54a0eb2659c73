#pragma once
// The insert-table dialog: columns, rows, alignment, border and width (in
// percent of the text area) of a new table at the editor's cursor, and,
// inside a table, whether the new table goes into the cursor's cell.
#include "engine/accessories/dialog_framework.h"
#include "platform/enum_set.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace verbora {

class TWPValueEdit;

enum TWPTableDlgOption : int {
    // Nesting is offered as the editor's edit options allow it.
    wpNestingAsInEditOptions,
    wpAllowTableInTable,
    wpDefaultTableInTable,
};
using TWPTableDlgOptions = kesto::platform::EnumSet<TWPTableDlgOption>;

// The alignment list's entries, in order.
enum TWPTableDialogAlignment : int { wptaCenter = 0, wptaLeft = 1, wptaRight = 2 };

class TWPTableDialog : public TWPShadedForm {
public:
    explicit TWPTableDialog(QObject* aOwner = nullptr);

    TWPCustomRtfEdit* EditBox = nullptr;
    TWPTableDlgOptions Options{wpNestingAsInEditOptions};

    TWPValueEdit* seColumns;
    TWPValueEdit* seRows;
    QComboBox* CmbBxAlignment;
    QComboBox* CmbBxBorder;
    TWPValueEdit* seWidth;
    QCheckBox* cbNestTable;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // Kept for the form's layout; never shown.
    QPushButton* ShowBord;
    QLabel* labColumns;
    QLabel* labRows;
    QLabel* labAlignment;
    QLabel* labBorder;
    QLabel* labWidth;

    // The values the form starts with each time it shows.
    void ResetValues();
    // "&Ok": makes the table and closes the form with OK. False (the form
    // stays open) when the editor made no table.
    bool ApplyTable();

protected:
    void DoShow() override;
};

class TWPTableDlg : public TWPCustomAttrDlg {
public:
    explicit TWPTableDlg(QObject* aOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TWPTableDlg"); }

    TWPTableDlgOptions Options() const { return FOptions; }
    void SetOptions(TWPTableDlgOptions value) { FOptions = value; }

    bool Execute() override;

    // Whether the form offers (and checks) the nested table for this editor.
    bool NestingOffered(TWPCustomRtfEdit* editor) const;
    bool NestingDefault(TWPCustomRtfEdit* editor) const;

private:
    TWPTableDlgOptions FOptions{wpNestingAsInEditOptions};
};

// The left margin that places a table of WidthPercent of the text area
// width W: centred, or at the right edge; 0 at the left.
int32_t WPTableLeftMargin(int32_t W, int32_t WidthPercent, TWPTableDialogAlignment Alignment);

} // namespace verbora
