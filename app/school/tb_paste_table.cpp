/*
 * Lets the user type or paste a table of text modules into a grid and hands the usable rows to the
 * store one at a time. Columns can be dragged, so methods address cells by the column's visual
 * place, and Cell and SetCell turn that into the grid's logical column. Which column means what is
 * worked out from the headings each time it is needed. Changes to cells also arrive at CellEdited,
 * which carries a typed area on to later rows; code that fills cells itself sets FFilling so that
 * this does not happen. The grid's contents reach the store only through TakeOver.
 */
#include "app/school/tb_paste_table.h"

#include "app/school/text_modules.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "platform/widgets/message_box.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kCaption = QStringLiteral("Datenimport - Textbausteine aus Tabelle einfügen");
const QString kInfo = QStringLiteral("I");

} // namespace

TfrmTBImportTabelle::TfrmTBImportTabelle(TKtTextbausteine& store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setWindowTitle(kCaption);
    setMinimumSize(620, 300);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    lbInfo = new QLabel(
        QStringLiteral("Textbausteine, die in anderen Programmen als Tabelle vorliegen (z. B. in "
                       "einer Tabellenkalkulation), können Sie dort kopieren und über die "
                       "Zwischenablage hier einfügen. Anschließend werden sie mit "
                       "<i>Übernehmen</i> in die Textbausteinsammlung übernommen."),
        this);
    lbInfo->setWordWrap(true);
    sgTabelle = new QTableWidget(kRows, 4, this);
    // Dragging a header changes only the visual order; items keep their logical column. This is
    // why the methods below convert between the two.
    sgTabelle->horizontalHeader()->setSectionsMovable(true);
    sgTabelle->verticalHeader()->setSectionsMovable(true);
    sgTabelle->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Has to follow the line above, which sets the mode of all columns and would undo it. The text
    // column takes the width the others leave.
    sgTabelle->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    sgTabelle->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgTabelle->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgTabelle->setContextMenuPolicy(Qt::DefaultContextMenu);
    auto* buttons = new QHBoxLayout;
    btnHilfe = new QPushButton(QStringLiteral("Hilfe"), this);
    btnEinfuegen = new QPushButton(QStringLiteral("Einfügen aus Zwischenablage"), this);
    btnUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnFertig = new QPushButton(QStringLiteral("Fertig"), this);
    btnUebernehmen->setDefault(true);
    buttons->addWidget(btnHilfe);
    buttons->addWidget(btnEinfuegen);
    buttons->addStretch();
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnFertig);
    layout->addWidget(lbInfo);
    layout->addWidget(sgTabelle, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    pmTabelle = new QMenu(this);
    pmTabelle->addAction(QStringLiteral("Daten aus Zwischenablage einfügen"), this,
                         [this] { EinfuegenAusZwischenablage(); });
    pmTabelle->addAction(QStringLiteral("Bereich 1. Baustein für alle eintragen"), this,
                         [this] { BereichFuerAlle(); });
    pmTabelle->addSeparator();
    // The new row goes above the current one, or to the top when there is no current cell and
    // currentRow gives -1.
    pmTabelle->addAction(QStringLiteral("Zeile einfügen"), this,
                         [this] { sgTabelle->insertRow(std::max(0, sgTabelle->currentRow())); });
    pmTabelle->addAction(QStringLiteral("Zeile löschen"), this, [this] {
        if (sgTabelle->currentRow() >= 0) sgTabelle->removeRow(sgTabelle->currentRow());
    });
    // Key presses arrive at the table itself but context menu events at its viewport, so the
    // filter has to watch both.
    sgTabelle->installEventFilter(this);
    sgTabelle->viewport()->installEventFilter(this);
    // Sent for changes made by code as well as for typing, hence the FFilling flag that CellEdited
    // checks.
    connect(sgTabelle, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { CellEdited(item); });
    // Enter takes the entry and goes on to the next cell.
    connect(sgTabelle->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // The default delegate gives this hint for Enter. Tab gives EditNextItem, which
                // the view carries out itself, so reacting to that as well would move two cells.
                if (hint == QAbstractItemDelegate::SubmitModelCache) MoveToNextCell();
            });
    connect(btnUebernehmen, &QPushButton::clicked, this, [this] { Uebernehmen(); });
    connect(btnEinfuegen, &QPushButton::clicked, this, [this] { EinfuegenAusZwischenablage(); });
    // Closes the window without taking anything over; rows not handed to the store by then are
    // lost with the grid.
    connect(btnFertig, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHilfe, &QPushButton::clicked, this, [this] { ShowHelp(); });
}

void TfrmTBImportTabelle::Execute() {
    // The loop below undoes any dragging. Each pass puts one logical column at the visual place of
    // the same number and leaves the places to its left alone, so after the last pass both orders
    // agree.
    QHeaderView* h = sgTabelle->horizontalHeader();
    // Code, subject area, text, rating: the order the columns start in.
    for (int logical = 0; logical < 4; ++logical)
        h->moveSection(h->visualIndex(logical), logical);
    // The area column is headed with the store's own group name, and FindColumns passes that same
    // name on to find it again. The two have to stay the same.
    sgTabelle->setHorizontalHeaderLabels({QStringLiteral("Kürzel"), FStore.Gruppenbezeichnung,
                                          QStringLiteral("Text"), QStringLiteral("Wertung")});
    sgTabelle->setColumnWidth(0, 80);
    sgTabelle->setColumnWidth(1, 110);
    sgTabelle->setColumnWidth(3, 70);
    sgTabelle->setCurrentCell(0, 0);
    exec();
}

// The headings from left to right as shown, so an index into the list is a visual column. A column
// without a heading item gives "" to keep the later indexes in step.
QStringList TfrmTBImportTabelle::Headings() const {
    QStringList out;
    const QHeaderView* h = sgTabelle->horizontalHeader();
    for (int v = 0; v < sgTabelle->columnCount(); ++v) {
        const QTableWidgetItem* item = sgTabelle->horizontalHeaderItem(h->logicalIndex(v));
        out << (item ? item->text() : QString());
    }
    return out;
}

// Worked out afresh on each call, as a drag between two calls changes the answer. The indexes are
// visual ones for Cell and SetCell, and a column that is not found has an index below 0.
TTBPasteColumns TfrmTBImportTabelle::FindColumns() const {
    return TBFindColumns(Headings(), FStore.Gruppenbezeichnung);
}

// A cell never filled has no item and reads as "". So does a column that was not found:
// logicalIndex answers -1 for an index out of range.
QString TfrmTBImportTabelle::Cell(int row, int visualColumn) const {
    const int logical = sgTabelle->horizontalHeader()->logicalIndex(visualColumn);
    if (row < 0 || logical < 0) return {};
    const QTableWidgetItem* item = sgTabelle->item(row, logical);
    return item ? item->text() : QString();
}

// Writes nothing when the row or column does not exist, so callers have to add rows first. The
// write raises itemChanged; a caller that fills cells in bulk sets FFilling around it.
void TfrmTBImportTabelle::SetCell(int row, int visualColumn, const QString& text) {
    const int logical = sgTabelle->horizontalHeader()->logicalIndex(visualColumn);
    if (row < 0 || row >= sgTabelle->rowCount() || logical < 0) return;
    // An existing item is reused to keep its other properties. A new one belongs to the table once
    // set.
    if (QTableWidgetItem* item = sgTabelle->item(row, logical))
        item->setText(text);
    else
        sgTabelle->setItem(row, logical, new QTableWidgetItem(text));
}

// Gathers each row's cells in visual order, because the indexes from FindColumns count that way.
// Rows that TBPasteRow turns down are left out, so the result can be shorter than the grid.
std::vector<TTBPasteRow> TfrmTBImportTabelle::TakeRows() const {
    const TTBPasteColumns columns = FindColumns();
    std::vector<TTBPasteRow> rows;
    const int cols = sgTabelle->columnCount();
    for (int r = 0; r < sgTabelle->rowCount(); ++r) {
        QStringList cells;
        for (int v = 0; v < cols; ++v)
            cells << Cell(r, v);
        TTBPasteRow row;
        if (TBPasteRow(cells, columns, row)) rows.push_back(std::move(row));
    }
    return rows;
}

void TfrmTBImportTabelle::CellEdited(QTableWidgetItem* item) {
    if (FFilling || !item) return;
    // Typing: the area of column 1 carries on to the rows whose code is
    // typed in column 0 afterwards (the first two columns as shown).
    const int visual = sgTabelle->horizontalHeader()->visualIndex(item->column());
    if (visual == 1) {
        // Holds the area last typed, not a code. Typing "Mathe" in the second column and then a
        // code in the first column of the next row puts "Mathe" beside that code. Emptying an area
        // cell empties this too and ends the carrying on.
        NewCode = item->text();
    } else if (visual == 0 && !item->text().isEmpty() && !NewCode.isEmpty()) {
        // SetCell raises itemChanged again, and the flag keeps this method from answering its own
        // change.
        FFilling = true;
        SetCell(item->row(), 1, NewCode);
        FFilling = false;
    }
}

// Goes right in visual order and wraps to the next row. With four columns, visual column 3 of row
// 5 leads to visual column 0 of row 6.
void TfrmTBImportTabelle::MoveToNextCell() {
    const QHeaderView* h = sgTabelle->horizontalHeader();
    int row = sgTabelle->currentRow();
    int visual = h->visualIndex(sgTabelle->currentColumn()) + 1;
    if (visual >= sgTabelle->columnCount()) {
        visual = 0;
        ++row;
    }
    // The row has to exist before it can become current, so Enter in the last cell makes the table
    // grow.
    if (row >= sgTabelle->rowCount()) sgTabelle->insertRow(sgTabelle->rowCount());
    sgTabelle->setCurrentCell(row, h->logicalIndex(visual));
}

bool TfrmTBImportTabelle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sgTabelle && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The key is not consumed here: the table still handles it afterwards and moves down into
        // the row just added.
        if (k->key() == Qt::Key_Down && sgTabelle->currentRow() == sgTabelle->rowCount() - 1) {
            sgTabelle->insertRow(sgTabelle->rowCount());
        } else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // (while a cell is edited its editor has the keys)
            MoveToNextCell();
            // Consumed, because an Enter that the table leaves unhandled goes on to the dialog and
            // presses its default button, which starts the takeover.
            return true;
        } else if (k->matches(QKeySequence::Paste)) {
            // The keyboard shortcut pastes at once, while the button and the menu entry ask first.
            PasteTableText(QApplication::clipboard()->text());
            return true;
        }
    }
    if (watched == sgTabelle->viewport() && event->type() == QEvent::ContextMenu) {
        pmTabelle->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Goes through the whole text column, including rows that were there before the paste. It sets no
// FFilling itself and relies on PasteTableText having done so.
void TfrmTBImportTabelle::ConvertTextColumn() {
    const int text = FindColumns().Text;
    if (text < 0) return;
    for (int r = 0; r < sgTabelle->rowCount(); ++r) {
        const QString cell = Cell(r, text);
        const QString converted = TBConvertPlaceholders(cell);
        if (converted != cell) SetCell(r, text, converted);
    }
}

// Fills the grid from the current cell to the right and downwards, overwriting what is there. With
// row 48 and visual column 1 current, five rows of two cells need 53 rows and fill rows 48 to 52
// in visual columns 1 and 2.
void TfrmTBImportTabelle::PasteTableText(const QString& text) {
    const std::vector<QStringList> rows = TBParseTableText(text);
    const QHeaderView* h = sgTabelle->horizontalHeader();
    // Without a current cell the table answers -1, and the paste then starts at the top left.
    const int row0 = std::max(0, sgTabelle->currentRow());
    const int col0 = std::max(0, h->visualIndex(std::max(0, sgTabelle->currentColumn())));
    // Without the flag a pasted code would pull in the area typed last, and a pasted area would
    // replace the remembered one.
    FFilling = true;
    sgTabelle->setUpdatesEnabled(false);
    const int needed = row0 + int(std::min<size_t>(rows.size(), size_t(INT32_MAX / 2)));
    // The grid only grows here; a short paste leaves the rows below it as they are.
    if (needed > sgTabelle->rowCount()) sgTabelle->setRowCount(needed);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& cells = rows[i];
        // Cells beyond the grid's last column have nowhere to go.
        for (int c = 0; c < cells.size() && col0 + c < sgTabelle->columnCount(); ++c)
            SetCell(row0 + int(i), col0 + c, cells[c]);
    }
    // Runs while the flag is still set and painting is off, so its writes count as part of the
    // paste.
    ConvertTextColumn();
    sgTabelle->setUpdatesEnabled(true);
    FFilling = false;
}

// Only the answer 1, the takeover button, goes on. The window stays open after success too, with
// the rows still in the grid.
void TfrmTBImportTabelle::Uebernehmen() {
    if (AskTaskChoice(
            this, QStringLiteral("Textbausteine übernehmen"),
            QStringLiteral("Die in dieser Tabelle eingetragenen Textbausteine werden in die eigene "
                           "Textbausteinsammlung übernommen.<br><br>Falls Bausteine mit gleichem "
                           "Kürzel darin bereits vorhanden sind, werden diese aktualisiert. Neue "
                           "Bausteine werden zusätzlich eingefügt."),
            QStringLiteral("Übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return;
    try {
        TakeOver();
    } catch (const kp::ESqlAbort&) {
        // said by the data module as it happened; the window stays open
        RestoreDefaultCursor();
    } catch (const std::exception& e) {
        // The rows before the failure are in; the window stays open.
        RestoreDefaultCursor();
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

int TfrmTBImportTabelle::TakeOver() {
    // The rows are copied out of the grid before the first is stored. The store then gets them one
    // by one, so an error thrown midway keeps the remaining rows from being handed over.
    const std::vector<TTBPasteRow> rows = TakeRows();
    TWaitCursor wait;
    for (const TTBPasteRow& r : rows)
        FStore.AddTBString(r.Code, r.Text, r.Bereich, r.Wertung);
    return int(rows.size());
}

void TfrmTBImportTabelle::EinfuegenAusZwischenablage() {
    if (AskTaskChoice(
            this, QStringLiteral("Textbausteine aus Zwischenablage einfügen"),
            QStringLiteral("Markieren und kopieren Sie die Textbausteine in Ihrer "
                           "Tabellenkalkulation (Kürzel, Bereich, Text und Wertung in "
                           "getrennten Spalten).<br><br>Die Reihenfolge der Spalten muss der "
                           "Reihenfolge in dieser Tabelle entsprechen; die Spalten lassen sich "
                           "hier mit der Maus an ihrer Überschrift verschieben.<br><br>Der Inhalt "
                           "wird ab der aktuellen Zelle eingefügt."),
            QStringLiteral("Inhalt aus Zwischenablage übernehmen"),
            QStringLiteral("Abbrechen")) != 1)
        return;
    // Read after the question is answered, so what counts is the clipboard's content at that
    // moment.
    PasteTableText(QApplication::clipboard()->text());
}

// Copies the first row's area, trimmed, to the rows that have a text; rows without one stay
// untouched. If the first row has no area, the areas of those rows are emptied.
void TfrmTBImportTabelle::BereichFuerAlle() {
    const TTBPasteColumns columns = FindColumns();
    const QString area = Cell(0, columns.Bereich).trimmed();
    if (AskTaskChoice(
            this, QStringLiteral("Bereich [") + area + QStringLiteral("] für alle eintragen"),
            QStringLiteral("Alle Bausteine werden dem Bereich zugeordnet, der beim 1. "
                           "Baustein eingetragen ist."),
            QStringLiteral("Bereich für alle eintragen"), QStringLiteral("Abbrechen")) != 1)
        return;
    if (columns.Bereich < 0 || columns.Text < 0) return;
    // With the area in the second visual column, each write would otherwise replace the area
    // remembered from typing.
    FFilling = true;
    for (int r = 0; r < sgTabelle->rowCount(); ++r)
        if (!Cell(r, columns.Text).isEmpty()) SetCell(r, columns.Bereich, area);
    FFilling = false;
}

void TfrmTBImportTabelle::ShowHelp() {
    ShowTaskMessage(
        this, QStringLiteral("Textbaustein-Schnelleingabe"),
        QStringLiteral(
            "Tragen Sie die Textbausteine direkt in die Tabelle ein; mit der Eingabetaste "
            "gelangen Sie in die nächste Zelle.<br><br>Über die rechte Maustaste erreichen Sie "
            "ein Menü mit weiteren Funktionen.<br><br>Textbausteine aus einer "
            "Tabellenkalkulation markieren und kopieren Sie dort und fügen sie hier über "
            "<i>Einfügen aus Zwischenablage</i> ein. Die Spalten lassen sich mit der Maus an "
            "ihrer Überschrift verschieben, damit ihre Reihenfolge der kopierten Tabelle "
            "entspricht.<br><br><b>Kürzel</b> und <b>Text</b> müssen eingetragen sein, die "
            "übrigen Spalten sind freiwillig.<br><br>Mit <i>Übernehmen</i> werden die "
            "Bausteine in die Textbausteinsammlung übernommen."),
        kInfo);
}

void TKtTextbausteine::DLGImportTabelle(QWidget* AOwner) {
    TfrmTBImportTabelle window(*this, AOwner);
    // The window opens over its owner at the same place and size, replacing the size set in the
    // constructor.
    if (AOwner) window.setGeometry(AOwner->geometry());
    window.Execute();
}

} // namespace kesto
