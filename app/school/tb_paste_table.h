#pragma once
// The paste table of the text-module table window: many modules typed into
// a grid or pasted from a spreadsheet through the clipboard, bracket
// placeholders turned into the program's own, and taken over into the
// current collection (a module with the same code is updated).
#include "app/school/tb_table_rules.h"

#include <QDialog>
#include <QString>

class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace kesto {

class TKtTextbausteine;

class TfrmTBImportTabelle : public QDialog {
public:
    static constexpr int kRows = 99; // below the header row

    explicit TfrmTBImportTabelle(TKtTextbausteine& store, QWidget* parent = nullptr);
    void Execute();

    // The column headings in the order the grid shows them, and the
    // columns found by them (positions as shown).
    QStringList Headings() const;
    TTBPasteColumns FindColumns() const;
    // The text of the cell at `row` in the column shown at `visualColumn`.
    QString Cell(int row, int visualColumn) const;
    void SetCell(int row, int visualColumn, const QString& text);
    // The rows as they go into the store (rows without code or text left
    // out).
    std::vector<TTBPasteRow> TakeRows() const;

    // Stores the rows (update by code, else insert) without asking;
    // answers how many went in.
    int TakeOver();
    // The commands (each asks first, as the buttons do).
    void Uebernehmen();
    void EinfuegenAusZwischenablage();
    void BereichFuerAlle();
    void ShowHelp();
    // Pastes tab-separated table text at the current cell, growing the grid
    // as needed, then converts the text column of every row.
    void PasteTableText(const QString& text);

    QString NewCode;
    QLabel* lbInfo;
    QTableWidget* sgTabelle;
    QPushButton* btnUebernehmen;
    QPushButton* btnEinfuegen;
    QPushButton* btnFertig;
    QPushButton* btnHilfe;
    QMenu* pmTabelle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CellEdited(QTableWidgetItem* item);
    void MoveToNextCell();
    void ConvertTextColumn();

    TKtTextbausteine& FStore;
    bool FFilling = false;
};

} // namespace kesto
