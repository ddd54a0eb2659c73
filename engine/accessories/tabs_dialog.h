#pragma once
// The tab stops dialog: lists the tab stops of the selected text (or of
// the paragraph at the cursor), inserts tab stops at typed positions with
// an alignment and a fill, changes or deletes listed ones, and sets the
// document's default tab distance. Nothing reaches the document before OK;
// then deletions run before additions, and every listed stop (those read
// from the document too) is added again.
#include "engine/accessories/dialog_framework.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/edit_units.h"

#include <QLine>
#include <QString>

#include <cstdint>
#include <vector>

class QListWidget;
class QPushButton;
class QLabel;

namespace verbora {

class TWPRadioGroup;
class TWPValueEdit;

// One entry of the list.
struct TWPTabDlgPrp {
    int32_t PosInTwips = 0;
    TTabKind kind = tkLeft;
    TTabFill FillMode = tkNoFill;
    int32_t FillColor = 0;
};

// "&Insert" may be pressed: the edit holds text, its value is above 0 and
// no listed position lies within 3 twips of it.
bool TabInsertAllowed(bool editEmpty, int32_t value, const std::vector<int32_t>& listed);
// The entry's text: "%8.2f cm" in centimetres for euCm, else "%8.2f in".
QString TabEntryText(int32_t twips, TWPEditUnit unit);
// The lines of a kind's symbol in the item rectangle (left L, top T,
// bottom B).
std::vector<QLine> TabKindSymbolLines(TTabKind kind, int L, int T, int B);

class TWPTabDlg;

class TWPTabDialog : public TWPShadedForm {
public:
    explicit TWPTabDialog(QObject* aOwner);
    ~TWPTabDialog() override;

    QLabel* gbxTabStop;
    TWPValueEdit* veInsertTab;
    QPushButton* btnInsert;
    QListWidget* TabList;
    TWPRadioGroup* AlignmentGroup;
    QPushButton* btnDelete;
    QPushButton* btnDeleteAll;
    TWPRadioGroup* TabFillGroup;
    QLabel* labDefaultTab;
    TWPValueEdit* veTabDefault;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    std::vector<int32_t> FDeleteList;
    bool fHasClearAll = false;
    // The stops as the dialog read them from the text.
    std::vector<TWPTabDlgPrp> FReadStops;
    bool FDontDisableList = false;
    TWPCustomRtfEdit* fsEditBox = nullptr;

    void FormActivate();
    void veInsertTabChange();
    void TabListClick();
    void btnInsertClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    void btnOkClick();
    void AlignmentGroupClick();
    void TabFillGroupClick();
    void veInsertTabUnitChange(TWPValueEdit* Sender);

    // The records of the list, in list order.
    std::vector<TWPTabDlgPrp> Entries() const;
    TWPTabDlgPrp Entry(int row) const;
    void AppendEntry(const TWPTabDlgPrp& prp);
    void SetEntry(int row, const TWPTabDlgPrp& prp);

protected:
    void closeEvent(QCloseEvent* e) override;
};

// The component: dialog kind 4, the TabDialog slot.
class TWPTabDlg : public TWPCustomAttrDlg {
public:
    explicit TWPTabDlg(QObject* aOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TWPTabDlg"); }
    bool Execute() override;
    // The form while Execute runs.
    TWPTabDialog* dia = nullptr;
};

} // namespace verbora
