#pragma once
// TfrmDLGAuswahldatenDBSelect: the chooser of a selection list. The user
// ticks entries of one list of the settings store and gets their codes
// back, joined with ",".
#include <QDialog>
#include <QString>

class QAction;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace kesto {

class TfrmDLGAuswahldatenDBSelect : public QDialog {
public:
    // The answer on OK when the list has no entries at all.
    static inline const QString kEmptyList = QStringLiteral("{EMPTY}");

    explicit TfrmDLGAuswahldatenDBSelect(QWidget* parent = nullptr);

    // Shows the list of `AKategorie` with the codes of `AVorgabeKZ` ticked.
    // OK answers the ticked codes (only the first when AMehrfachauswahl is
    // false); cancel answers the preset.
    QString execute(const QString& AKategorie, const QString& AVorgabeKZ, bool AMehrfachauswahl);

    // The parts a caller (and a test) reaches.
    QTableWidget* Grid() const { return FGrid; }
    QPushButton* ButtonAll() const { return FAll; }
    QPushButton* ButtonNone() const { return FNone; }
    QPushButton* ButtonOk() const { return FOk; }
    QPushButton* ButtonCancel() const { return FCancel; }
    QAction* ActionEdit() const { return FEditList; }
    QAction* ActionPrint() const { return FPrintList; }
    bool Ticked(int row) const;
    void SetTicked(int row, bool ticked);

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Reads the list into the grid and ticks the preset codes.
    void FillGrid();
    void TickAll(bool ticked);
    void ItemChanged(QTableWidgetItem* item);
    void RowDoubleClicked(int row);
    void EditList();
    void PrintList();
    void ShowRowState(int row);
    QString TickedCodes() const;

    QTableWidget* FGrid;
    QPushButton *FAll, *FNone, *FOk, *FCancel;
    QAction *FEditList, *FPrintList;
    QString FKategorie, FVorgabeKZ, FAnswer;
    bool FMehrfachauswahl = true;
    int FCount = 0;
    bool FInTick = false;
};

// Installs the selection-list dialogs built so far with the settings store
// (start-up of the settings unit).
void InstallSelectionListDialogs();

} // namespace kesto
