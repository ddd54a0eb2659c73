#pragma once
// TfrmDLGAuswahldatenDBEdit: the editor of a selection list. A grid of
// codes and descriptions; when the form closes, a changed list replaces
// the category's rows in one transaction.
#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kesto {

class TfrmDLGAuswahldatenDBEdit : public QDialog {
public:
    explicit TfrmDLGAuswahldatenDBEdit(QWidget* parent = nullptr);

    // Edits the list of `AKategorie` under the heading `ABezeichung`. True
    // when closed with "Schließen" or Esc, false with the window's close
    // box; a changed list is saved either way.
    bool execute(const QString& AKategorie, const QString& ABezeichung);

    // The parts a caller (and a test) reaches.
    QTableWidget* Grid() const { return FGrid; }
    QLabel* LabelBezeichnung() const { return FLabelBezeichnung; }
    QLabel* LabelKategorie() const { return FLabelKategorie; }
    QPushButton* ButtonPlus() const { return FPlus; }
    QPushButton* ButtonMinus() const { return FMinus; }
    QPushButton* ButtonClose() const { return FClose; }
    QAction* ActionSortCode() const { return FSortCode; }
    QAction* ActionSortText() const { return FSortText; }
    QAction* ActionClear() const { return FClearAll; }
    QAction* ActionDefaults() const { return FDefaults; }
    QAction* ActionPrint() const { return FPrint; }
    bool Changed() const { return FChanged; }

    // Reads the category's rows into the grid.
    void Load();
    // Replaces the category's rows by the grid's rows with a code.
    void Save();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void AddEmptyRow(int at);
    void InsertRow();
    void DeleteRow();
    void SortBy(int column);
    void ClearList();
    void PrintList();
    void CloseWith(bool ok);

    QTableWidget* FGrid;
    QLabel *FLabelBezeichnung, *FLabelKategorie;
    QPushButton *FPlus, *FMinus, *FTools, *FClose;
    QAction *FSortCode, *FSortText, *FClearAll, *FDefaults, *FPrint;
    QString FKategorie;
    bool FChanged = false;
    bool FOk = false;
};

} // namespace kesto
