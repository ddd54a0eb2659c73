/*
 * Lets the user edit the code and description rows of one category in a grid and writes them back
 * as a whole. execute loads the category, runs the dialog and saves if FChanged is set. Typing
 * sets that flag through the grid's itemChanged signal; changes made by code run with the grid's
 * signals blocked, so the methods behind them set it themselves where the change counts. The order
 * of the grid rows is the stored order, so moving and sorting rows are edits too. Saving deletes
 * the category's rows and inserts the grid's rows in one transaction.
 */
#include "app/shell/selection_list_edit.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "platform/sql_connection.h"
#include "platform/widgets/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kesto {

namespace kp = kesto::platform;

namespace {

// %1 takes the table name, which SQL cannot bind as a parameter. Name decides between rows with
// the same "Pos".
const QString kSelect =
    QStringLiteral("SELECT * FROM %1 WHERE Kategorie = :Kategorie ORDER BY \"Pos\",Name");
const QString kDelete = QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie=:Kategorie");
const QString kInsert = QStringLiteral("INSERT INTO Einstellungen (\n"
                                       "Kategorie, Name, VS, \"Pos\", Typ, Aktiv\n"
                                       ") VALUES (\n"
                                       ":Kategorie, :Name, :VS, :Pos, :Typ, :Aktiv\n"
                                       ")");
const QString kClearQuestionTitle = QStringLiteral("Auswahldaten");
const QString kClearQuestion = QStringLiteral("Möchten Sie die komplette Liste löschen?");
const QString kSortCode = QStringLiteral("Liste sortieren nach Kürzel");
const QString kSortText = QStringLiteral("Liste sortieren nach Bezeichnung");
const QString kClearAll = QStringLiteral("Komplette Liste löschen");
const QString kDefaults = QStringLiteral("Vorgabedaten laden");
const QString kPrint = QStringLiteral("Liste drucken");
const QString kClose = QStringLiteral("Schließen");
const QString kKategorie = QStringLiteral("Kategorie");
constexpr int kColHandle = 0, kColCode = 1, kColText = 2;

// The cells' editors: Enter keeps the text, closes the editor and tells the
// grid to move on.
class EditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void()> OnEnter;

protected:
    // The order matters: the text is committed while the editor still exists, the editor is
    // closed, and only then may OnEnter open the next one. NoHint keeps the view from choosing a
    // next cell itself. Returning true ends the key press here, so Enter does not also reach the
    // grid and move on twice.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (OnEnter) OnEnter();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The editor's grid. Enter moves on to the next cell, from the code to the
// description and on to the next row; past the last cell it adds an empty
// row at the end. A row is moved by dragging it (by its handle in the first
// column) onto another row: it lands above that row's middle or below it.
class EditGrid : public QTableWidget {
public:
    EditGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
        setDragEnabled(true);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setDragDropOverwriteMode(false);
        setDropIndicatorShown(true);
        setDefaultDropAction(Qt::MoveAction);
        auto* delegate = new EditDelegate(this);
        delegate->OnEnter = [this] { MoveOn(); };
        setItemDelegate(delegate);
    }

    // Called after a row really changed its place. MoveRow blocks the grid's signals, so this is
    // how the dialog learns of the move.
    std::function<void()> OnRowMoved;

    // Moves row `from` to stand before row `before` (rowCount(): to the end).
    void MoveRow(int from, int before) {
        // `before` counts rows as they stand before the move. Taking the row out shifts the later
        // ones up by one, so a move down lands one lower in number: from 1 before 4 gives 3, while
        // from 3 before 1 gives 1. Dropping row 2 before 2 or 3 leaves it at 2 and does nothing.
        const int n = rowCount();
        if (from < 0 || from >= n || before < 0 || before > n) return;
        const int to = before > from ? before - 1 : before;
        if (to == from) return;
        // Read before the row is removed, since removal changes the current cell.
        const int column = currentColumn() < 0 ? kColCode : currentColumn();
        {
            const QSignalBlocker block(this);
            // takeItem hands the cells' ownership over, so removeRow does not delete them; setItem
            // gives them back to the grid. Between the two this vector holds the only pointers to
            // them.
            std::vector<QTableWidgetItem*> items;
            for (int c = 0; c < columnCount(); ++c)
                items.push_back(takeItem(from, c));
            removeRow(from);
            insertRow(to);
            for (int c = 0; c < columnCount(); ++c)
                setItem(to, c, items[size_t(c)]);
        }
        setCurrentCell(to, column);
        if (OnRowMoved) OnRowMoved();
    }

    // Enter: the next cell, a new row after the last one.
    void MoveOn() {
        // From the handle column Enter goes to the code, from the code to the description, from
        // there to the code of the next row. In the last of five rows, leaving column 2 of row 4
        // first appends row 5. That empty row does not count as a change. Without a current cell
        // nothing happens.
        int row = currentRow(), column = currentColumn();
        if (row < 0) return;
        if (column < kColText) {
            column = column < kColCode ? kColCode : kColText;
        } else {
            column = kColCode;
            ++row;
            if (row >= rowCount()) AppendEmptyRow();
        }
        setCurrentCell(row, column);
        if (QTableWidgetItem* cell = item(row, column)) editItem(cell);
    }

    void AppendEmptyRow() { InsertEmptyRow(rowCount()); }

    void InsertEmptyRow(int at) {
        // Blocked so that a new empty row does not look like an edit; callers that want it counted
        // set FChanged. Every cell gets an item here, and Load and SortBy rely on that when they
        // use item() without a null check.
        const QSignalBlocker block(this);
        insertRow(at);
        for (int c = 0; c < columnCount(); ++c) {
            auto* cell = new QTableWidgetItem;
            // The handle column is for dragging, not for typing.
            if (c == kColHandle)
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                               Qt::ItemIsDropEnabled);
            setItem(at, c, cell);
        }
    }

    // Where a drop at `pos` puts the dragged row: before the answered row.
    int DropBefore(const QPoint& pos) const {
        // The row's middle decides: for a row 2 reaching from y 60 to 90 the middle is 75, so a
        // drop at 70 answers 2 and one at 80 answers 3. Below the last row the answer is
        // rowCount(), which MoveRow takes as the end.
        const int row = rowAt(pos.y());
        if (row < 0) return pos.y() < 0 ? 0 : rowCount();
        const int middle = rowViewportPosition(row) + rowHeight(row) / 2;
        return pos.y() < middle ? row : row + 1;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Reached when no cell editor has the key. It is accepted so that it does not travel
            // on to the dialog.
            MoveOn();
            e->accept();
            return;
        }
        QTableWidget::keyPressEvent(e);
    }

    void startDrag(Qt::DropActions) override {
        // The row moves on the drop; the source removes nothing afterwards.
        const QModelIndexList rows = selectionModel()->selectedIndexes();
        if (rows.isEmpty()) return;
        auto* drag = new QDrag(this);
        drag->setMimeData(model()->mimeData(rows));
        drag->exec(Qt::MoveAction);
    }

    // Only the grid's own rows are taken.
    bool CanTake(const QDropEvent* e) const {
        // The mime data serves just as a format check. What moves is the current row, so without
        // one there is nothing to take.
        return currentRow() >= 0 && e->mimeData() &&
               e->mimeData()->hasFormat(model()->mimeTypes().value(0));
    }

    void dragEnterEvent(QDragEnterEvent* e) override {
        // The base class runs first for its own drag handling; its verdict on the event is then
        // overridden for drags that CanTake accepts.
        QTableWidget::dragEnterEvent(e);
        if (CanTake(e)) e->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* e) override {
        QTableWidget::dragMoveEvent(e);
        if (CanTake(e)) e->acceptProposedAction();
    }

    void dropEvent(QDropEvent* e) override {
        const int from = currentRow();
        if (!CanTake(e)) {
            e->ignore();
            return;
        }
        // The base dropEvent is not called, as it would move the data by its own rules. Its
        // closing steps are therefore done here: leaving the dragging state and repainting the
        // viewport, which removes the drop indicator.
        MoveRow(from, DropBefore(e->position().toPoint()));
        e->acceptProposedAction();
        setState(QAbstractItemView::NoState);
        viewport()->update();
    }
};

} // namespace

TfrmDLGAuswahldatenDBEdit::TfrmDLGAuswahldatenDBEdit(QWidget* parent) : QDialog(parent) {
    FLabelBezeichnung = new QLabel(this);
    FLabelKategorie = new QLabel(this);
    auto* grid = new EditGrid(0, 3, this);
    grid->OnRowMoved = [this] { FChanged = true; };
    FGrid = grid;
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("-"), QStringLiteral("Kürzel"), QStringLiteral("Bezeichnung")});
    FGrid->verticalHeader()->hide();
    FGrid->setColumnWidth(0, 13);
    FGrid->setColumnWidth(kColCode, 74);
    FGrid->setColumnWidth(kColText, 460);
    // With all triggers on, a single click or moving to a cell already opens its editor.
    FGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);

    FPlus = new QPushButton(QStringLiteral("+"), this);
    FMinus = new QPushButton(QStringLiteral("-"), this);
    FTools = new QPushButton(QStringLiteral("..."), this);
    FClose = new QPushButton(kClose, this);
    // Push buttons in a QDialog are auto-default; left that way, Enter could press one of them
    // instead of moving through the cells.
    for (QPushButton* b : {FPlus, FMinus, FTools, FClose})
        b->setAutoDefault(false);
    auto* menu = new QMenu(this);
    FSortCode = menu->addAction(kSortCode);
    FSortText = menu->addAction(kSortText);
    FClearAll = menu->addAction(kClearAll);
    FDefaults = menu->addAction(kDefaults);
    FPrint = menu->addAction(kPrint);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FPlus);
    buttons->addWidget(FMinus);
    buttons->addWidget(FTools);
    buttons->addStretch();
    buttons->addWidget(FClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLabelBezeichnung);
    layout->addWidget(FLabelKategorie);
    layout->addWidget(FGrid);
    layout->addLayout(buttons);
    resize(600, 420);

    connect(FPlus, &QPushButton::clicked, this, [this] { InsertRow(); });
    connect(FMinus, &QPushButton::clicked, this, [this] { DeleteRow(); });
    connect(FTools, &QPushButton::clicked, this, [this, menu] {
        // Just right of the button, a little above the bottom panel.
        menu->popup(FTools->mapToGlobal(QPoint(20, -20)));
    });
    connect(FClose, &QPushButton::clicked, this, [this] { CloseWith(true); });
    connect(FSortCode, &QAction::triggered, this, [this] { SortBy(kColCode); });
    connect(FSortText, &QAction::triggered, this, [this] { SortBy(kColText); });
    connect(FClearAll, &QAction::triggered, this, [this] { ClearList(); });
    // Default data for the lists comes with the program's own lists only.
    connect(FDefaults, &QAction::triggered, this, [] {});
    connect(FPrint, &QAction::triggered, this, [this] { PrintList(); });
    // Catches typed changes. Load, SortBy and the row methods block this signal on FGrid.
    connect(FGrid, &QTableWidget::itemChanged, this, [this] { FChanged = true; });
}

void TfrmDLGAuswahldatenDBEdit::AddEmptyRow(int at) {
    // The cast holds because the constructor puts an EditGrid, and nothing else, into FGrid.
    static_cast<EditGrid*>(FGrid)->InsertEmptyRow(at);
}

void TfrmDLGAuswahldatenDBEdit::Load() {
    // Filling the grid must not count as an edit.
    const QSignalBlocker block(FGrid);
    FGrid->setRowCount(0);
    TKtOptions* options = KtOptions();
    if (options) {
        kp::SqlQuery& q = options->QY;
        try {
            q.SetSQL(kSelect.arg(options->TableName));
            q.BindText(kKategorie, FKategorie);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                const int row = FGrid->rowCount();
                AddEmptyRow(row);
                FGrid->item(row, kColCode)->setText(q.FieldAsString(QStringLiteral("Name")));
                FGrid->item(row, kColText)->setText(q.FieldAsString(QStringLiteral("VS")));
            }
        } catch (const kp::ESqlError&) {
            // A closed or broken database shows an empty list.
        }
        q.Close();
    }
    // The grid keeps at least one row, so there is a cell to type in even for an empty category.
    if (FGrid->rowCount() == 0) AddEmptyRow(0);
    FGrid->setFocus();
    FChanged = false;
}

void TfrmDLGAuswahldatenDBEdit::Save() {
    TdmData* dm = TdmData::Instance();
    if (dm && dm->DBConnection.IsOpen()) {
        kp::SqlConnection& db = dm->DBConnection;
        try {
            // The inner try covers the work inside the transaction: if the delete or the commit
            // throws, it is rolled back and the old list stays. The outer one catches a
            // transaction that cannot start, where there is nothing to roll back.
            db.StartTransaction();
            try {
                kp::SqlQuery q(&db);
                q.SetSQL(kDelete);
                q.BindText(kKategorie, FKategorie);
                q.ExecSQL();
                q.SetSQL(kInsert);
                int pos = 0;
                for (int row = 0; row < FGrid->rowCount(); ++row) {
                    // Counted before the empty rows are skipped, so numbers may have gaps but keep
                    // the order: a code, an empty row and another code are stored with Pos 1 and
                    // 3.
                    ++pos;
                    const QTableWidgetItem* code = FGrid->item(row, kColCode);
                    const QTableWidgetItem* text = FGrid->item(row, kColText);
                    // A row without a code is not stored, even if it has a description. This also
                    // drops the blank rows that Enter or Load added.
                    if (!code || code->text().isEmpty()) continue;
                    try {
                        q.BindText(kKategorie, FKategorie);
                        q.BindText(QStringLiteral("Name"), code->text());
                        q.BindText(QStringLiteral("VS"), text ? text->text() : QString());
                        q.BindInteger(QStringLiteral("Pos"), pos);
                        q.BindInteger(QStringLiteral("Typ"), 0);
                        q.BindBool(QStringLiteral("Aktiv"), true);
                        q.ExecSQL();
                    } catch (const kp::ESqlError&) {
                        // A row that cannot be written is left out.
                    }
                }
                q.Close();
                db.Commit();
            } catch (const kp::ESqlError&) {
                db.Rollback();
            }
        } catch (const kp::ESqlError&) {
            // Not even the transaction began: nothing was changed.
        }
    }
    if (TKtProg* prog = KtProg()) prog->HideWaitInfo();
    FChanged = false;
}

void TfrmDLGAuswahldatenDBEdit::InsertRow() {
    const int current = FGrid->currentRow();
    // The new row goes below the current one, or to the end when no cell is current.
    AddEmptyRow(current < 0 ? FGrid->rowCount() : current + 1);
    FChanged = true;
}

void TfrmDLGAuswahldatenDBEdit::DeleteRow() {
    const int current = FGrid->currentRow();
    if (current < 0) return;
    const QSignalBlocker block(FGrid);
    // The last row is emptied instead of removed, so the grid never runs out of rows here. Saved
    // like that, the category ends up with no entries, because a row without a code is skipped.
    if (FGrid->rowCount() <= 1) {
        for (int c = 0; c < FGrid->columnCount(); ++c)
            if (QTableWidgetItem* item = FGrid->item(current, c)) item->setText(QString());
    } else {
        FGrid->removeRow(current);
    }
    FChanged = true;
}

void TfrmDLGAuswahldatenDBEdit::SortBy(int column) {
    const QSignalBlocker block(FGrid);
    // Just the texts are sorted and written back; the cell items stay where they are. QString's <
    // compares character codes, so "Z" comes before "a" and "10" before "2", and empty rows rise
    // to the top. The sort is stable: rows with equal codes keep their order, so sorting by
    // description first and then by code orders equal codes by description.
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < FGrid->rowCount(); ++r)
        rows.emplace_back(FGrid->item(r, kColCode)->text(), FGrid->item(r, kColText)->text());
    std::stable_sort(rows.begin(), rows.end(), [column](const auto& a, const auto& b) {
        return column == kColCode ? a.first < b.first : a.second < b.second;
    });
    for (int r = 0; r < int(rows.size()); ++r) {
        FGrid->item(r, kColCode)->setText(rows[size_t(r)].first);
        FGrid->item(r, kColText)->setText(rows[size_t(r)].second);
    }
    FChanged = true;
}

void TfrmDLGAuswahldatenDBEdit::ClearList() {
    if (!kp::AskYesNo(kClearQuestionTitle, kClearQuestion)) return;
    {
        const QSignalBlocker block(FGrid);
        FGrid->setRowCount(0);
    }
    // Outside the block above, since InsertEmptyRow blocks the signals itself. The stored rows
    // stay until the next Save.
    AddEmptyRow(0);
    FChanged = true;
}

void TfrmDLGAuswahldatenDBEdit::PrintList() {
    // Printing is given the category and not the grid's rows, so pending edits are written first.
    // They are then stored for good, and closing the dialog saves again only after further
    // changes.
    Save();
    if (TKtOptions* options = KtOptions()) options->AuswahldatenPrint(FKategorie);
}

void TfrmDLGAuswahldatenDBEdit::CloseWith(bool ok) {
    // Set before done(), which ends the exec() that execute is waiting in.
    FOk = ok;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmDLGAuswahldatenDBEdit::keyPressEvent(QKeyEvent* e) {
    // Esc closes like the button.
    if (e->key() == Qt::Key_Escape) {
        // The base class would reject the dialog on Esc, and execute would then answer false.
        CloseWith(true);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmDLGAuswahldatenDBEdit::closeEvent(QCloseEvent* e) {
    // Closing by the window frame instead of the button makes execute answer false.
    if (isVisible() && result() != QDialog::Accepted) FOk = false;
    QDialog::closeEvent(e);
}

bool TfrmDLGAuswahldatenDBEdit::execute(const QString& AKategorie, const QString& ABezeichung) {
    // Load queries by FKategorie, so it is set first.
    FKategorie = AKategorie;
    FLabelBezeichnung->setText(ABezeichung);
    FLabelKategorie->setText(AKategorie);
    FOk = false;
    Load();
    exec();
    // Edits are saved however the dialog was closed; the answer tells just how it was closed, not
    // whether anything was stored.
    if (FChanged) Save();
    return FOk;
}

} // namespace kesto
