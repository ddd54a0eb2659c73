#pragma once
// The three field tool windows: the data-field dialog inserts a merge field
// named "field@source" that the program fills; the form-field dialog an
// edit field the user fills in on screen; the check-box dialog a check box
// the user toggles. The main window's glue makes each at most once (through
// KtForms()), points it at the editor and shows it without blocking;
// closing frees it.
#include "app/shell/school_forms.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace verbora {
class TWPCustomRtfEdit;
}

namespace kesto {

// The entry of the check-box formats that inserts a form check box
// ("FORMCHECKBOX"); every other entry inserts "ANKREUZFELD".
inline const QString kCheckBoxEntry = QStringLiteral("Check-Box");

// The part every field dialog shares: tool window with a close box only,
// on top, "Arial 9 pt", a white panel for the controls, "Einfügen" (stays
// open) and "Schließen" at the bottom right.
class FieldDialogBase : public QDialog, public TKtFieldDialog {
public:
    FieldDialogBase(QWidget* owner, const QString& caption);
    void SetEditor(verbora::TWPCustomRtfEdit* editor) override { aVUV = editor; }
    verbora::TWPCustomRtfEdit* aVUV = nullptr;
    QPushButton* btEinfuegen = nullptr;
    QPushButton* btSchliessen = nullptr;
    // "Einfügen": the dialog's insertion (the editor checked first).
    virtual void Insert() = 0;

protected:
    void showEvent(QShowEvent* e) override;
    // The white panel's layout, for the controls.
    QVBoxLayout* Panel() const { return FPanel; }
    // A grey note under the controls.
    QLabel* AddNote(const QString& text);

private:
    QVBoxLayout* FPanel = nullptr;
};

// " Datenfeld einfügen".
class TfrmWPDatenfeld : public FieldDialogBase {
public:
    explicit TfrmWPDatenfeld(QWidget* owner);
    // The names of the source in cbDatenquelle into cbFeldname.
    void ListFelder();
    void Insert() override;
    QComboBox* cbDatenquelle;
    QComboBox* cbFeldname;
    QLabel* lbFeldname;

private:
    void ShowName();
};

// " Formularfeld einfügen".
class TfrmWPFormularfeld : public FieldDialogBase {
public:
    explicit TfrmWPFormularfeld(QWidget* owner);
    void SetFieldNames(const QStringList& names) override;
    void Insert() override;
    QComboBox* cbFeldname;
    QPushButton* btNeuTextfeld;
    QPushButton* btNeuNotenfeld;
    QPushButton* btNeuFach;
    QPushButton* btNeuKurs;
};

// " Ankreuzfeld einfügen".
class TfrmWPAnkreuzfeld : public FieldDialogBase {
public:
    explicit TfrmWPAnkreuzfeld(QWidget* owner);
    void Insert() override;
    QComboBox* cbFormatAKF;
    QLineEdit* eFeldName;
};

// The entries of the check-box dialog with the source each gives, in the
// list's order ("Check-Box" last, with no source of this kind).
struct CheckBoxEntry {
    const char* entry;
    const char* source;
};
const std::vector<CheckBoxEntry>& KtCheckBoxEntries();

// Registers the three factories in KtForms().
void RegisterFieldDialogs();

} // namespace kesto
