/*
 * Lets the user tick entries of one list in a modal dialog and answers their codes. execute()
 * stores the request in the members, FillGrid() reads the rows through the settings store's query
 * and ticks the preset, and TickedCodes() gathers the result after OK. The grid's check states are
 * the record of the choice; bold and yellow merely follow them through ShowRowState(). The methods
 * that change many cells block the grid's signals first, because the changes would otherwise call
 * ItemChanged() again. InstallSelectionListDialogs() hands this dialog and the edit and print
 * dialogs to the settings store as callables.
 */
#include "app/shell/selection_list_select.h"

#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_text.h"
#include "app/shell/selection_list_edit.h"
#include "app/shell/selection_list_print.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kCaption = QStringLiteral("Auswahl %1  (Bitte ankreuzen)");
// Pos sets the row order and Name breaks ties. TickedCodes() walks the rows from the top, so this
// is also the order of the codes in the answer.
const QString kSelect = QStringLiteral(
    "SELECT \"Pos\", Name, VS FROM Einstellungen WHERE Kategorie=:Kategorie ORDER BY \"Pos\",Name");
const QString kAll = QStringLiteral("alle");
const QString kNone = QStringLiteral("kein");
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Abbrechen");
const QString kEditList = QStringLiteral("Liste bearbeiten...");
const QString kPrintList = QStringLiteral("Liste drucken");
const QString kTickedText = QStringLiteral("J");
const QString kUntickedText = QStringLiteral("N");
constexpr int kColTick = 0, kColCode = 1, kColText = 2;
// The window sits this far below the top of the active window.
constexpr int kBelowActiveTop = 40;

} // namespace

TfrmDLGAuswahldatenDBSelect::TfrmDLGAuswahldatenDBSelect(QWidget* parent) : QDialog(parent) {
    FGrid = new QTableWidget(0, 3, this);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setColumnWidth(kColTick, 20);
    FGrid->setColumnWidth(kColCode, 70);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy Qt builds the context menu from the actions added to the grid, so no menu
    // handler is needed.
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FEditList = new QAction(kEditList, FGrid);
    FPrintList = new QAction(kPrintList, FGrid);
    FGrid->addAction(FEditList);
    FGrid->addAction(FPrintList);

    FAll = new QPushButton(kAll, this);
    FNone = new QPushButton(kNone, this);
    FOk = new QPushButton(kOk, this);
    FCancel = new QPushButton(kCancel, this);
    // Push buttons in a dialog are auto-default: one that has the focus would take the Enter key.
    // Switching this off leaves Enter to OK.
    for (QPushButton* b : {FAll, FNone, FCancel})
        b->setAutoDefault(false);
    FOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FAll);
    buttons->addWidget(FNone);
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGrid);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(FAll, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(FNone, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The signal reports changes of font, background and data as well as ticks, and changes made
    // by code as well as by the user.
    connect(FGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { ItemChanged(item); });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { RowDoubleClicked(row); });
    connect(FEditList, &QAction::triggered, this, [this] { EditList(); });
    connect(FPrintList, &QAction::triggered, this, [this] { PrintList(); });
}

void TfrmDLGAuswahldatenDBSelect::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred over the active window, a little below its top edge.
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) {
        const QRect r = active->frameGeometry();
        // Example: an active window at left 100, top 50, width 1000 and a dialog frame 420 wide
        // give x = 100 + 580 / 2 = 390 and y = 50 + 40 = 90.
        move(r.left() + (r.width() - frameGeometry().width()) / 2, r.top() + kBelowActiveTop);
    }
}

// A row outside the grid has no item and counts as not ticked.
bool TfrmDLGAuswahldatenDBSelect::Ticked(int row) const {
    const QTableWidgetItem* item = FGrid->item(row, kColTick);
    return item && item->checkState() == Qt::Checked;
}

// Sets the check state but not the look of the row. With the grid's signals on, a real change runs
// ItemChanged(), which restyles the rows and keeps the single choice; whoever blocks them has to
// call ShowRowState() afterwards.
void TfrmDLGAuswahldatenDBSelect::SetTicked(int row, bool ticked) {
    if (QTableWidgetItem* item = FGrid->item(row, kColTick))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Derives the look from the check state, so it must run after the tick has changed. Its callers
// hold the grid's signals blocked, since each setter below counts as an item change.
void TfrmDLGAuswahldatenDBSelect::ShowRowState(int row) {
    const bool ticked = Ticked(row);
    if (QTableWidgetItem* tick = FGrid->item(row, kColTick))
        tick->setData(Qt::UserRole, ticked ? kTickedText : kUntickedText);
    // Ticked rows stand out: bold on yellow.
    for (int c = 0; c < FGrid->columnCount(); ++c) {
        QTableWidgetItem* item = FGrid->item(row, c);
        if (!item) continue;
        QFont f = item->font();
        f.setBold(ticked);
        item->setFont(f);
        item->setBackground(ticked ? QBrush(Qt::yellow) : QBrush());
    }
}

// Rebuilds the grid from nothing, both at the start and after EditList(); the ticks come from
// FVorgabeKZ each time. Without a settings store the grid stays empty and FCount is 0.
void TfrmDLGAuswahldatenDBSelect::FillGrid() {
    setWindowTitle(kCaption.arg(FKategorie));
    const QSignalBlocker block(FGrid);
    FGrid->setRowCount(0);
    FCount = 0;
    if (TKtOptions* options = KtOptions()) {
        // The query belongs to the settings store, not to this dialog; Close() stands behind the
        // try block so that it also runs after a caught ESqlError.
        kp::SqlQuery& q = options->QY;
        try {
            q.SetSQL(kSelect);
            q.BindText(QStringLiteral("Kategorie"), FKategorie);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                const int row = FGrid->rowCount();
                FGrid->insertRow(row);
                auto* tick = new QTableWidgetItem;
                tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                // An item shows a check box only once it has a check state, so the unticked state
                // must be set explicitly.
                tick->setCheckState(Qt::Unchecked);
                FGrid->setItem(row, kColTick, tick);
                FGrid->setItem(row, kColCode,
                               new QTableWidgetItem(q.FieldAsString(QStringLiteral("Name"))));
                FGrid->setItem(row, kColText,
                               new QTableWidgetItem(q.FieldAsString(QStringLiteral("VS"))));
            }
        } catch (const kp::ESqlError&) {
            // A closed or broken database shows an empty list.
        }
        q.Close();
    }
    FCount = FGrid->rowCount();
    // Codes are compared exactly, letter case included. The preset "B,X" on rows A, B, C ticks row
    // B, while X matches no row and is not in the answer after OK. Rows sharing a code are all
    // ticked.
    const int parts = TokenCount(FVorgabeKZ, u',');
    for (int i = 1; i <= parts; ++i) {
        const QString code = GetToken(FVorgabeKZ, u',', i);
        for (int row = 0; row < FCount; ++row)
            if (FGrid->item(row, kColCode)->text() == code) SetTicked(row, true);
    }
    // Styling waits until all preset ticks are set, so each row is styled once, in its final
    // state.
    for (int row = 0; row < FCount; ++row)
        ShowRowState(row);
    if (FCount > 0) FGrid->scrollToTop();
    FAll->setVisible(FCount > 0);
    FNone->setVisible(FCount > 0);
    FPrintList->setEnabled(FCount > 0);
}

void TfrmDLGAuswahldatenDBSelect::TickAll(bool ticked) {
    {
        const QSignalBlocker block(FGrid);
        for (int row = 0; row < FGrid->rowCount(); ++row) {
            SetTicked(row, ticked);
            ShowRowState(row);
        }
    }
    FGrid->viewport()->update();
}

// Reacts to a tick made in the grid. Changes in the other columns are ignored, as they carry no
// choice.
void TfrmDLGAuswahldatenDBSelect::ItemChanged(QTableWidgetItem* item) {
    if (FInTick || !item || item->column() != kColTick) return;
    // The flag and the blocker both keep the changes made below from entering this method again.
    FInTick = true;
    const QSignalBlocker block(FGrid);
    const int clicked = item->row();
    // With a single choice the check boxes act as radio buttons.
    if (!FMehrfachauswahl && item->checkState() == Qt::Checked) {
        for (int row = 0; row < FGrid->rowCount(); ++row)
            if (row != clicked) SetTicked(row, false);
    }
    // A single choice may have cleared any other row, so all rows are restyled and not just the
    // clicked one. Ticking row 2 while row 0 is ticked changes the look of both.
    for (int row = 0; row < FGrid->rowCount(); ++row)
        ShowRowState(row);
    FInTick = false;
}

// Takes the row and closes with OK in one step. With multiple choice the row joins those already
// ticked; otherwise it replaces them. It ends up ticked even if it was ticked before.
void TfrmDLGAuswahldatenDBSelect::RowDoubleClicked(int row) {
    if (row < 0 || row >= FGrid->rowCount()) return;
    {
        const QSignalBlocker block(FGrid);
        if (!FMehrfachauswahl)
            for (int r = 0; r < FGrid->rowCount(); ++r)
                SetTicked(r, false);
        SetTicked(row, true);
        for (int r = 0; r < FGrid->rowCount(); ++r)
            ShowRowState(r);
    }
    accept();
}

void TfrmDLGAuswahldatenDBSelect::EditList() {
    TKtProg* prog = KtProg();
    if (!prog || !prog->CheckPWAdmin()) return;
    if (TKtOptions* options = KtOptions()) options->DLGAuswahldatenEdit(FKategorie, QString());
    // The edit dialog may have changed the entries, so the list is read again.
    FillGrid();
}

void TfrmDLGAuswahldatenDBSelect::PrintList() {
    if (TKtOptions* options = KtOptions()) options->AuswahldatenPrint(FKategorie);
}

// Tells two empty cases apart: a list without rows answers kEmptyList, a list with rows but no
// tick answers "". With a single choice the first ticked row from the top wins, even if the preset
// ticked several.
QString TfrmDLGAuswahldatenDBSelect::TickedCodes() const {
    if (FCount == 0) return kEmptyList;
    QString codes;
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        if (!Ticked(row)) continue;
        const QString code = FGrid->item(row, kColCode)->text();
        if (!FMehrfachauswahl) return code;
        codes = JoinText(codes, code, QStringLiteral(","));
    }
    return codes;
}

QString TfrmDLGAuswahldatenDBSelect::execute(const QString& AKategorie, const QString& AVorgabeKZ,
                                             bool AMehrfachauswahl) {
    FKategorie = AKategorie;
    FVorgabeKZ = AVorgabeKZ;
    FMehrfachauswahl = AMehrfachauswahl;
    // The preset is the answer until OK replaces it, which is how cancel gives it back unchanged.
    FAnswer = AVorgabeKZ;
    // Ticking everything makes no sense for a single choice; FNone stays enabled, so the choice
    // can still be cleared.
    FAll->setEnabled(AMehrfachauswahl);
    FillGrid();
    if (exec() == QDialog::Accepted) FAnswer = TickedCodes();
    return FAnswer;
}

// The callables capture nothing and build their form on the stack at each call, so no dialog or
// tick survives from one call to the next.
void InstallSelectionListDialogs() {
    TSelectionListDialogs dialogs;
    dialogs.Select = [](const QString& kategorie, const QString& vorgabeKZ, bool mehrfach) {
        TfrmDLGAuswahldatenDBSelect form(QApplication::activeWindow());
        return form.execute(kategorie, vorgabeKZ, mehrfach);
    };
    dialogs.Edit = [](const QString& kategorie, const QString& bezeichnung) {
        TfrmDLGAuswahldatenDBEdit form(QApplication::activeWindow());
        form.execute(kategorie, bezeichnung);
    };
    dialogs.Print = [](platform::SqlQuery& rows) {
        TfrmKtAuswahldatenDBPrint form(QApplication::activeWindow());
        form.execute(rows);
    };
    SetSelectionListDialogs(std::move(dialogs));
}

} // namespace kesto
