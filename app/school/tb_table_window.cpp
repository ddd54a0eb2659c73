/*
 * Shows the text modules of a collection in a grid and runs the commands of menus, buttons and
 * keys on the store. The filters go round in a circle: FillGrid copies the boxes into the store,
 * queries, rebuilds the grid and lets FillFilters write the store back into the boxes. A command
 * that changes a filter in the store must therefore call FillFilters before FillGrid, or the old
 * box values overwrite it. Most changing commands first ask MayChange and then work inside
 * Guarded, which reports errors and refills the grid. FTBID holds the ID of the selected module or
 * -1 and is refreshed by TakeSelected.
 */
#include "app/school/tb_table_window.h"

#include "app/school/rtf_message_window.h"
#include "app/school/tb_table_rules.h"
#include "app/school/text_modules.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "engine/editor/rich_text.h"
#include "platform/sql_connection.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kCaption = QStringLiteral("Textbausteinsammlung bearbeiten");
const QString kCaptionReadOnly =
    QStringLiteral("Textbausteine") + QStringLiteral("  (schreibgeschützt)");
const QString kStar = QStringLiteral(":/icons/textbausteine/starred.png");
const QString kHelpResource = QStringLiteral("RFT_InfoTextbausteine");
const QString kInfo = QStringLiteral("I");
// Pairs of label and pattern, separated by "|"; ImportFileClick passes them through WPFilterToQt,
// since a Qt file dialog expects another form.
const QString kImportFilter = QStringLiteral(
    "Textbausteine|*.kttbs;*.tbs;*.db;*.dbf;*.xls|Kesto Textbausteindatei|*.kttbs|"
    "Textbausteindatei|*.tbs|DBF-Datei|*.dbf|Exceldatei|*.xls|SQLite-Datei|*.db|Alle "
    "Dateien|*.*");
const QString kMarkedHint = QStringLiteral(
    "Hinweis:<br>In der Textbausteintabelle können Sie beliebige Bausteine durch Klick auf den "
    "gelben Stern markieren.");

// Paints the star of a marked module into its text cell, 18 pixels left of
// the cell's right edge and 2 below its top.
class StarDelegate : public QStyledItemDelegate {
public:
    StarDelegate(QPixmap star, QObject* parent)
        : QStyledItemDelegate(parent), FStar(std::move(star)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell is painted first so that the star lies on top of the text.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != 1) return;
        // The mark is kept in the item of the area column, though the star appears in the text
        // column. FillGrid and MarkClick write it there.
        const QModelIndex markCell = index.siblingAtColumn(2);
        if (!markCell.data(TfrmTBTabelle::kMarkRole).toBool()) return;
        // QRect::right() is the last pixel inside the cell, hence the + 1. A cell from x = 100
        // with a width of 200 has right() = 299, so the star starts at 282.
        painter->drawPixmap(option.rect.right() + 1 - 18, option.rect.top() + 2, FStar);
    }

private:
    QPixmap FStar;
};

bool ReadOnlyMode() {
    // Without a program object the window counts as writable.
    const TKtProg* prog = KtProg();
    return prog && prog->ReadOnly;
}

QString ProgramName() {
    const TKtProg* prog = KtProg();
    return prog ? prog->PName : QString();
}

} // namespace

// Builds the widgets and connects them but reads no modules yet; Prepare fills in the store's data
// before the window is shown. Its texts for rename, group deletion and the area label replace
// those set here.
TfrmTBTabelle::TfrmTBTabelle(TKtTextbausteine& store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setWindowTitle(kCaption);
    setSizeGripEnabled(true);
    setMinimumSize(560, 300);
    if (const TKtProg* prog = KtProg())
        FMusterbausteindatei = prog->ProgDir() + TKtTextbausteine::kSampleKttbs;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 2);

    // --- menus ---
    mnuMain = new QMenuBar(this);
    layout->setMenuBar(mnuMain);
    QMenu* mnuDatei = mnuMain->addMenu(QStringLiteral("&Datei"));
    actExport = mnuDatei->addAction(QStringLiteral("Textbausteine exportieren...."));
    actPrint = mnuDatei->addAction(QStringLiteral("Textbausteinliste drucken..."));
    mnuDatei->addSeparator();
    actBeenden = mnuDatei->addAction(QStringLiteral("Beenden"));
    mnuBearbeiten = mnuMain->addMenu(QStringLiteral("Bearbeiten"));
    actNeu = mnuBearbeiten->addAction(QStringLiteral("Neu"));
    actBearbeiten = mnuBearbeiten->addAction(QStringLiteral("Bearbeiten"));
    actKopieren = mnuBearbeiten->addAction(QStringLiteral("Kopieren"));
    actLoeschen = mnuBearbeiten->addAction(QStringLiteral("Löschen"));
    mnuBearbeiten->addSeparator();
    actRename = mnuBearbeiten->addAction(QStringLiteral("Fachbereich umbenennen..."));
    actMove = mnuBearbeiten->addAction(QStringLiteral("Textbausteine verschieben..."));
    mnuImport = mnuMain->addMenu(QStringLiteral("Textbausteine importieren"));
    actImportFile =
        mnuImport->addAction(QStringLiteral("Textbausteine aus Textbausteindatei importieren..."));
    actPasteTable = mnuImport->addAction(QStringLiteral("Textbausteine aus Tabelle einfügen..."));
    actOtherPrograms =
        mnuImport->addAction(QStringLiteral("Textbausteine aus anderen Kesto-Programmen"));
    mnuImport->addSeparator();
    actSample = mnuImport->addAction(QStringLiteral("Mustertextbausteinsammlung importieren..."));
    actDownload = mnuImport->addAction(QStringLiteral("Download aus Internet..."));
    actDownload->setVisible(false);
    mnuLoeschen = mnuMain->addMenu(QStringLiteral("Textbausteine löschen"));
    actDeleteCollection =
        mnuLoeschen->addAction(QStringLiteral("Komplette Textbausteinsammlung löschen"));
    actDeleteGroup = mnuLoeschen->addAction(QStringLiteral("Textbausteine Gruppe löschen"));
    actDeleteMarked = mnuLoeschen->addAction(
        QStringLiteral("Alle mit gelbem Stern markierten Bausteine löschen"));
    actHilfe = mnuMain->addAction(QStringLiteral("Hilfe"));

    // --- tool row and filters ---
    auto* tools = new QHBoxLayout;
    btnNeu = new QPushButton(QStringLiteral(" Neu"), this);
    btnBearbeiten = new QPushButton(QStringLiteral(" Bearbeiten"), this);
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), this);
    btnLoeschen->setToolTip(QStringLiteral("Textbaustein löschen (mit Strg ohne Rückfrage)"));
    btnKopieren = new QPushButton(QStringLiteral("Kopieren"), this);
    const QPixmap star(kStar);
    btnMark = new QPushButton(QIcon(star), QString(), this);
    btnMark->setToolTip(QStringLiteral("Textbaustein mit gelbem Stern markieren"));
    btnPrint = new QPushButton(QStringLiteral("Drucken"), this);
    cbSammlung = new QComboBox(this);
    lbBereich = new QLabel(this);
    cbBereich = new QComboBox(this);
    cbBereich->setMinimumContentsLength(12);
    cbWertung = new QComboBox(this);
    // The entries run from 0 to 9 in order, so the index of an entry is its rating. FillGrid,
    // FillFilters and RatingKey rely on that.
    for (int i = 0; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    cbWertung->setToolTip(QStringLiteral("Wertung"));
    for (QPushButton* b : {btnNeu, btnBearbeiten, btnLoeschen, btnKopieren, btnMark, btnPrint}) {
        // Push buttons in a QDialog are auto-default, so Enter could press one of them instead of
        // reaching the command meant.
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("Bausteinsammlung "), this));
    tools->addWidget(cbSammlung);
    tools->addSpacing(5);
    tools->addWidget(lbBereich);
    tools->addWidget(cbBereich);
    tools->addSpacing(5);
    tools->addWidget(cbWertung);
    tools->addSpacing(5);
    layout->addLayout(tools);

    // --- grid ---
    sgTB = new QTableWidget(0, 3, this);
    sgTB->setWordWrap(true);
    sgTB->verticalHeader()->hide();
    sgTB->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTB->setSelectionMode(QAbstractItemView::SingleSelection);
    sgTB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTB->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    sgTB->setItemDelegate(new StarDelegate(star, sgTB));
    sgTB->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sgTB, 1);
    lbStatus = new QLabel(this);
    layout->addWidget(lbStatus);
    resize(900, 600);

    pmGrid = new QMenu(this);
    // The context menu shares its actions with the menu bar, so UpdateCommands switches both at
    // once. The buttons are separate and have to be switched on their own.
    pmGrid->addAction(actNeu);
    pmGrid->addAction(actBearbeiten);
    pmGrid->addAction(actKopieren);
    pmGrid->addAction(actLoeschen);

    // --- wiring ---
    connect(actNeu, &QAction::triggered, this, [this] { NewClick(); });
    connect(btnNeu, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(actBearbeiten, &QAction::triggered, this, [this] { EditClick(); });
    connect(btnBearbeiten, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(actKopieren, &QAction::triggered, this, [this] { CopyClick(); });
    connect(btnKopieren, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(actLoeschen, &QAction::triggered, this, [this] { DeleteClick(); });
    // Ctrl held down while the button is clicked deletes without asking.
    btnLoeschen->installEventFilter(this);
    connect(btnLoeschen, &QPushButton::clicked, this,
            [this] { DeleteClick(!(FDeleteModifiers & Qt::ControlModifier)); });
    connect(btnMark, &QPushButton::clicked, this, [this] { MarkClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(actImportFile, &QAction::triggered, this, [this] { ImportFileClick(); });
    connect(actPasteTable, &QAction::triggered, this, [this] { PasteTableClick(); });
    connect(actOtherPrograms, &QAction::triggered, this, [this] { OtherProgramsClick(); });
    connect(actSample, &QAction::triggered, this, [this] { SampleImportClick(); });
    connect(actExport, &QAction::triggered, this, [this] { ExportClick(); });
    connect(actRename, &QAction::triggered, this, [this] { RenameClick(); });
    connect(actMove, &QAction::triggered, this, [this] { MoveClick(); });
    connect(actDeleteCollection, &QAction::triggered, this, [this] { DeleteCollectionClick(); });
    connect(actDeleteGroup, &QAction::triggered, this, [this] { DeleteGroupClick(); });
    connect(actDeleteMarked, &QAction::triggered, this, [this] { DeleteMarkedClick(); });
    connect(actBeenden, &QAction::triggered, this, &QDialog::accept);
    connect(actHilfe, &QAction::triggered, this, [this] { HelpClick(); });
    // Changing the area does not touch this action, so its state is worked out each time the menu
    // opens.
    connect(mnuLoeschen, &QMenu::aboutToShow, this,
            [this] { actDeleteGroup->setEnabled(TBIsArea(cbBereich->currentText())); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // FillFilters can set the boxes without starting another query. RatingKey must refill the grid
    // itself for the same reason.
    connect(cbSammlung, &QComboBox::activated, this, [this](int) { SammlungChanged(); });
    connect(cbBereich, &QComboBox::activated, this, [this](int) { FillGridGuarded(); });
    connect(cbWertung, &QComboBox::activated, this, [this](int) { FillGridGuarded(); });
    connect(sgTB, &QTableWidget::cellDoubleClicked, this, [this](int, int) { EditClick(); });
    // Keeps FTBID in step with the current row, also while the grid is being emptied and filled.
    connect(sgTB, &QTableWidget::currentCellChanged, this, [this] { TakeSelected(); });
    connect(sgTB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmGrid->popup(sgTB->viewport()->mapToGlobal(at)); });
    // The grid's key presses go through eventFilter first, which turns digits, Return, Delete and
    // typed characters into commands.
    sgTB->installEventFilter(this);
    // The rows follow the width of the text column (resizing the window
    // stretches it): they are sized again once the header is done.
    connect(sgTB->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int) {
                // Only the text column matters, as its width decides the wrapping. While FillGrid
                // works it sizes the rows itself, and FRowsPending combines the many signals of
                // one drag into a single resize.
                if (section != 1 || FFilling || FRowsPending) return;
                FRowsPending = true;
                // The window is the timer's context object, so the call is dropped if the window
                // is destroyed before it is due.
                QTimer::singleShot(0, this, [this] {
                    FRowsPending = false;
                    ResizeRows();
                });
            });
}

// Brings the window up to date with the store before it is shown. The lists are read first, then
// FillFilters sets the boxes from the store, and only then may FillGrid read the boxes. With the
// boxes still empty, FillGrid would take collection 1 and no area or rating, whatever the store
// held.
void TfrmTBTabelle::Prepare() {
    const bool readOnly = ReadOnlyMode();
    setWindowTitle(readOnly ? kCaptionReadOnly : kCaption);
    // The menu entry for the sample collection appears only if its file is there.
    actSample->setVisible(QFileInfo(FMusterbausteindatei).isFile());
    const QString& g = FStore.Gruppenbezeichnung;
    cbBereich->setToolTip(QStringLiteral("Auswahl ") + g);
    actRename->setText(g + QStringLiteral(" umbenennen..."));
    actDeleteGroup->setText(g + QStringLiteral(" löschen..."));
    lbBereich->setText(g);
    SetCollectionsGuarded();
    try {
        FStore.SetFachbereiche();
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    FillFilters();
    FillGridGuarded();
}

bool TfrmTBTabelle::execute() {
    Prepare();
    // "Beenden" accepts the dialog and gives true; closing it with Escape rejects it and gives
    // false.
    return exec() == QDialog::Accepted;
}

// The gate for the changing commands: read-only mode refuses at once, without a password question.
// Without a program object changes are allowed, otherwise CheckPWAdmin decides.
bool TfrmTBTabelle::MayChange() {
    if (ReadOnlyMode()) return false;
    TKtProg* prog = KtProg();
    return !prog || prog->CheckPWAdmin();
}

// Runs a command and catches its exceptions, so that none leaves a Qt slot. After success it
// returns at once, as the commands update the grid themselves. After an error the grid is filled
// again, because the command may have stopped halfway and the rows shown may no longer match the
// database.
template <typename F> void TfrmTBTabelle::Guarded(F command) {
    try {
        command();
        return;
    } catch (const kp::ESqlError&) {
        // shown by the data module as it happened
    } catch (const std::exception& e) {
        RestoreDefaultCursor();
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    FillGridGuarded();
}

void TfrmTBTabelle::FillGridGuarded() {
    try {
        FillGrid();
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // An exception can leave FillGrid before it resets these two. The grid would then stay
    // unpainted and the rows would no longer follow the column width. After a normal run the lines
    // change nothing.
    sgTB->setUpdatesEnabled(true);
    FFilling = false;
}

void TfrmTBTabelle::SetCollectionsGuarded() {
    try {
        FStore.SetSammlungen();
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// Rebuilds the three boxes from the store, the opposite direction of the first lines of FillGrid.
// Values that a box does not offer fall back to its first entry, and the next FillGrid then takes
// that entry over into the store.
void TfrmTBTabelle::FillFilters() {
    const bool was = cbSammlung->blockSignals(true);
    cbBereich->blockSignals(true);
    cbWertung->blockSignals(true);
    cbSammlung->clear();
    cbSammlung->addItems(TBCollectionEntries(FStore.Sammlungen));
    const int at = cbSammlung->findText(QString::number(FStore.ASammlungID));
    // A collection that is not in the list shows the first entry; TBCollectionEntries makes sure
    // that there is one.
    cbSammlung->setCurrentIndex(at >= 0 ? at : 0);
    cbBereich->clear();
    cbBereich->addItem(kTBAlle);
    cbBereich->addItems(FStore.Bereiche);
    // An empty area stands for all of them, which is entry 0. An area that is no longer in the
    // list gives -1 and ends at entry 0 as well.
    const int area = FStore.ABereich.isEmpty() ? 0 : cbBereich->findText(FStore.ABereich);
    cbBereich->setCurrentIndex(area >= 0 ? area : 0);
    QPalette pal = lbBereich->palette();
    // A red label tells the user that an area filter is hiding modules.
    pal.setColor(QPalette::WindowText, FStore.ABereich.isEmpty() ? Qt::black : Qt::red);
    lbBereich->setPalette(pal);
    const int rating = FStore.AWertung >= 0 && FStore.AWertung <= 9 ? FStore.AWertung : 0;
    cbWertung->setCurrentIndex(rating);
    cbSammlung->blockSignals(was);
    cbBereich->blockSignals(was);
    cbWertung->blockSignals(was);
}

// Takes the filters from the boxes, reads the matching modules into a local list and then rebuilds
// the grid from it. The rebuild drops the current cell, so a caller that wants to keep its place
// must note the row or code before and select it afterwards.
void TfrmTBTabelle::FillGrid() {
    // The filters as the boxes show them go into the store first: every
    // text-module window shares them.
    FStore.ASammlungID = TBCollectionNumber(cbSammlung->currentText());
    // currentIndex is -1 for a box without a selection; that counts as rating 0, no filter.
    FStore.AWertung = std::max(0, cbWertung->currentIndex());
    // Entry 0 is "<alle>", which the store and the query express as an empty area.
    FStore.ABereich = cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();
    const TTBFilter filter{FStore.ASammlungID, FStore.ABereich, FStore.AWertung};

    struct Row {
        qlonglong ID;
        QString Code, Text, Area;
        bool Mark;
    };
    std::vector<Row> rows;
    kp::SqlQuery q(FStore.QY.Connection());
    // With a closed connection the list stays empty and the grid is cleared; no error is raised.
    if (q.Connection() && q.Connection()->IsOpen()) {
        q.SetSQL(TBTableQuery(filter));
        // These three conditions must stay the same as those in TBTableQuery, so that the
        // parameters bound are the ones in the SQL text.
        if (filter.Sammlung > 0) q.BindInteger(QStringLiteral("Sammlung"), filter.Sammlung);
        if (!filter.Bereich.isEmpty()) q.BindText(QStringLiteral("Fachbereich"), filter.Bereich);
        if (filter.Wertung > 0) q.BindInteger(QStringLiteral("Wertung"), filter.Wertung);
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString code = q.FieldAsString(QStringLiteral("KZ"));
            rows.push_back({q.FieldAsInteger(QStringLiteral("ID")), code,
                            TBGridText(code, q.FieldAsString(QStringLiteral("Text")),
                                       q.FieldAsString(QStringLiteral("Format"))),
                            TBAreaCell(q.FieldAsString(QStringLiteral("Fachbereich")),
                                       int32_t(q.FieldAsInteger(QStringLiteral("Wertung")))),
                            q.FieldAsBool(QStringLiteral("M"))});
        }
        q.Close();
    }
    // Only now the grid changes: a failed query leaves what it showed.
    FFilling = true;
    sgTB->setUpdatesEnabled(false);
    sgTB->clearContents();
    sgTB->setRowCount(0);
    sgTB->setHorizontalHeaderLabels(
        {QStringLiteral("Kürzel"), QStringLiteral("Text"), FStore.Gruppenbezeichnung});
    sgTB->setRowCount(int(rows.size()));
    // ItemIsEditable is left out: a module is changed through the edit dialog, not in the cell.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int i = 0; i < int(rows.size()); ++i) {
        const Row& r = rows[size_t(i)];
        auto* code = new QTableWidgetItem(r.Code);
        code->setFlags(flags);
        // The ID travels with the code item in column 0, where SelectedID looks for it. Moving it
        // to another column would make each row count as unselected.
        code->setData(kIDRole, r.ID);
        auto* text = new QTableWidgetItem(r.Text);
        text->setFlags(flags);
        auto* area = new QTableWidgetItem(r.Area);
        area->setFlags(flags);
        area->setTextAlignment(Qt::AlignCenter);
        area->setData(kMarkRole, r.Mark);
        sgTB->setItem(i, 0, code);
        sgTB->setItem(i, 1, text);
        sgTB->setItem(i, 2, area);
    }
    const bool any = !rows.empty();
    sgTB->horizontalHeader()->setVisible(any);
    UpdateCommands(any);
    // Brings in area and collection lists that a command has read again, and the colour of the
    // area label.
    FillFilters();
    lbStatus->setText(TBStatusText(int(rows.size()), FStore.ASammlungID, ProgramName()));
    if (any) {
        TWaitCursor wait;
        // The order matters: the outer columns take the width of their contents plus 8 pixels, the
        // stretched text column gets the rest, and only then is it known how the texts wrap and
        // how high the rows must be.
        sgTB->resizeColumnToContents(0);
        sgTB->resizeColumnToContents(2);
        sgTB->setColumnWidth(0, sgTB->columnWidth(0) + 8);
        sgTB->setColumnWidth(2, sgTB->columnWidth(2) + 8);
        sgTB->resizeRowsToContents();
    }
    // An empty result hides the grid altogether; the status line then shows the count 0.
    sgTB->setVisible(any);
    sgTB->setUpdatesEnabled(true);
    FFilling = false;
    if (any) {
        // With the focus on the grid, digits, Return and Delete work straight away.
        sgTB->setFocus();
        // Falls back to the first row; callers that want another one select it after FillGrid.
        if (sgTB->currentRow() < 0) sgTB->setCurrentCell(0, 0);
    }
    TakeSelected();
}

// Two conditions are combined: commands on a module need a row and write access, printing needs
// just a row, and adding or importing needs just write access. Export is not switched here and
// stays available in read-only mode.
void TfrmTBTabelle::UpdateCommands(bool any) {
    const bool write = !ReadOnlyMode();
    for (QWidget* w : {static_cast<QWidget*>(btnBearbeiten), static_cast<QWidget*>(btnLoeschen),
                       static_cast<QWidget*>(btnKopieren), static_cast<QWidget*>(btnMark)})
        w->setEnabled(any && write);
    for (QAction* a : {actBearbeiten, actKopieren, actLoeschen})
        a->setEnabled(any && write);
    btnPrint->setEnabled(any);
    actPrint->setEnabled(any);
    btnNeu->setEnabled(write);
    actNeu->setEnabled(write);
    mnuBearbeiten->setEnabled(write);
    mnuImport->setEnabled(write);
    actImportFile->setEnabled(write);
    actSample->setEnabled(write);
    mnuLoeschen->setEnabled(write);
    // The title in the menu bar is an action of its own, and disabling that is what greys it out.
    mnuBearbeiten->menuAction()->setEnabled(write);
    mnuImport->menuAction()->setEnabled(write);
    mnuLoeschen->menuAction()->setEnabled(write);
}

void TfrmTBTabelle::TakeSelected() {
    FTBID = SelectedID();
}

// Gives -1 when no row is current or the row has no item yet, as can happen while the grid is
// being filled. The commands on a single module stop at a negative ID.
int32_t TfrmTBTabelle::SelectedID() const {
    const int row = sgTB->currentRow();
    if (row < 0 || row >= sgTB->rowCount()) return -1;
    const QTableWidgetItem* item = sgTB->item(row, 0);
    return item ? int32_t(item->data(kIDRole).toLongLong()) : -1;
}

// Selects the first row with exactly this code. If the filters hide the module, nothing is found
// and the selection stays as FillGrid left it.
void TfrmTBTabelle::SelectCode(const QString& code) {
    for (int r = 0; r < sgTB->rowCount(); ++r)
        if (sgTB->item(r, 0)->text() == code) {
            sgTB->setCurrentCell(r, 0);
            TakeSelected();
            return;
        }
}

void TfrmTBTabelle::ResizeRows() {
    if (sgTB->rowCount() == 0) return;
    TWaitCursor wait;
    sgTB->resizeRowsToContents();
}

void TfrmTBTabelle::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The filters keep to the right edge through the tool row's stretch;
    // the rows follow the text column's width (sectionResized).
}

bool TfrmTBTabelle::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed, so the button still works. The release comes just before clicked,
    // so it counts whether Ctrl is held at that moment.
    if (watched == btnLoeschen &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        FDeleteModifiers = static_cast<QMouseEvent*>(event)->modifiers();
    // Covers pressing the button from the keyboard, where no mouse event brings the modifiers.
    if (watched == btnLoeschen && event->type() == QEvent::KeyPress)
        FDeleteModifiers = static_cast<QKeyEvent*>(event)->modifiers();
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const TTBGridKeyAction a = TBGridKeyCommand(k->key(), k->text());
        switch (a.Command) {
        case TTBGridKey::Rating:
            RatingKey(a.Rating);
            // Returning true keeps the key from the grid, which would otherwise handle it as well.
            // Keys without a command, such as the arrows, fall through and move the selection.
            return true;
        case TTBGridKey::Edit:
            EditClick();
            return true;
        case TTBGridKey::Delete:
            DeleteClick();
            return true;
        case TTBGridKey::None:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- commands ---

void TfrmTBTabelle::NewClick() {
    TakeSelected();
    if (!MayChange()) return;
    Guarded([this] {
        // The selected module presets collection, area and rating.
        FStore.ABausteinLoadID(FTBID);
        // Only the presets of the selected module are wanted; its code and text must not turn up
        // in the new one.
        FStore.ABaustein.Code.clear();
        FStore.ABaustein.Text.clear();
        if (!FStore.DLGTBEdit(-1, false, this)) return;
        const QString code = FStore.ABaustein.Code;
        // Switches the window to the collection the new module was saved in. FillFilters has to
        // put that number into the box before FillGrid reads the box; otherwise the old collection
        // would be shown and SelectCode would not find the module there.
        FStore.ASammlungID = FStore.ABaustein.SammlungID;
        FStore.SetSammlungen();
        FStore.SetFachbereiche();
        FillFilters();
        FillGrid();
        SelectCode(code);
    });
}

void TfrmTBTabelle::CopyClick() {
    TakeSelected();
    if (FTBID < 0 || !MayChange()) return;
    Guarded([this] {
        FStore.ABausteinLoadID(FTBID);
        if (!FStore.DLGTBEdit(-99, false, this)) return;
        const QString code = FStore.ABaustein.Code;
        // The collections are read again only if the copy went into one that the list does not
        // have yet.
        if (!FStore.Sammlungen.contains(QString::number(FStore.ABaustein.SammlungID))) {
            FStore.SetSammlungen();
            FillFilters();
        }
        FillGrid();
        SelectCode(code);
    });
}

// Reached from the menu, the button, a double click and, through eventFilter, from Return or a
// typed character. Cancelling the dialog leaves the grid as it is.
void TfrmTBTabelle::EditClick() {
    TakeSelected();
    if (FTBID < 0 || !MayChange()) return;
    Guarded([this] {
        // Noted before FillGrid drops the current cell. Afterwards the same row number is
        // selected, if the grid still has that many rows.
        const int row = sgTB->currentRow();
        FStore.ABausteinLoadID(FTBID);
        if (!FStore.DLGTBEdit(FTBID, false, this)) return;
        if (!FStore.Sammlungen.contains(QString::number(FStore.ABaustein.SammlungID))) {
            FStore.SetSammlungen();
            FillFilters();
        }
        FillGrid();
        if (row >= 0 && row < sgTB->rowCount()) sgTB->setCurrentCell(row, 0);
        TakeSelected();
    });
}

// With ask false only the question is skipped; the selection and MayChange are checked all the
// same.
void TfrmTBTabelle::DeleteClick(bool ask) {
    TakeSelected();
    if (FTBID < 0 || !MayChange()) return;
    const int row = sgTB->currentRow();
    if (ask) {
        const QString code = sgTB->item(row, 0)->text();
        // AskTaskChoice answers 1 for the first button; any other answer leaves the module alone.
        if (AskTaskChoice(this, QStringLiteral("Textbaustein löschen"),
                          TBDeleteContent(code, FStore.ASammlungID),
                          QStringLiteral("Textbaustein löschen"), QStringLiteral("Abbrechen")) != 1)
            return;
    }
    Guarded([this, row] {
        FStore.DeleteBaustein(FTBID);
        FillGrid();
        // Selects the row that moved up into the gap, or the new last one. Deleting row 4 of the
        // rows 0 to 4 leaves four, and min(4, 3) selects row 3.
        if (sgTB->rowCount() > 0) sgTB->setCurrentCell(std::min(row, sgTB->rowCount() - 1), 0);
        TakeSelected();
    });
}

// Switches the star of the selected module on or off without a new query, as the mark has no part
// in the filters or the order.
void TfrmTBTabelle::MarkClick() {
    TakeSelected();
    if (FTBID < 0 || !MayChange()) return;
    QTableWidgetItem* area = sgTB->item(sgTB->currentRow(), 2);
    const bool mark = !area->data(kMarkRole).toBool();
    Guarded([&] {
        // The store comes first: if it throws, the star on screen is not changed. Guarded then
        // refills the grid, which deletes the item behind area, so the pointer must not be used
        // after this call.
        FStore.BausteinMarkID(FTBID, mark);
        area->setData(kMarkRole, mark);
        sgTB->viewport()->update();
    });
}

// A typed digit sets the rating filter, not the rating of the selected module. 3 shows the modules
// rated 3, and 0 lifts the filter.
void TfrmTBTabelle::RatingKey(int rating) {
    if (rating < 0 || rating > 9) return;
    cbWertung->setCurrentIndex(rating);
    FillGridGuarded();
}

void TfrmTBTabelle::ImportFileClick() {
    if (!MayChange()) return;
    QFileDialog dialog(this, QStringLiteral("Textbausteindatei importieren"));
    dialog.setNameFilters(verbora::WPFilterToQt(kImportFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(FLastImportDir.isEmpty() ? GetMyDocumentsDir() : FLastImportDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().constFirst();
    // Remembered before the import runs, so the next dialog opens in this folder even if the
    // import fails.
    FLastImportDir = QFileInfo(file).absolutePath();
    if (!QFileInfo(file).isFile()) return;
    Guarded([&] {
        FStore.ImportFile(file, this);
        // A file can bring new collections and areas, so both lists are read again before the
        // boxes and the grid are filled.
        FStore.SetSammlungen();
        FStore.SetFachbereiche();
        FillFilters();
        FillGrid();
    });
}

void TfrmTBTabelle::PasteTableClick() {
    if (!MayChange()) return;
    Guarded([this] {
        FStore.DLGImportTabelle(this);
        // The pasted rows may name new areas. The boxes are not filled here, as FillGrid does that
        // at its end.
        FStore.SetFachbereiche();
        FillGrid();
    });
}

void TfrmTBTabelle::OtherProgramsClick() {
    ShowTaskMessage(
        this, QStringLiteral("Textbausteine aus anderen Kesto Programmen"),
        QStringLiteral("Alle Kesto-Programme speichern ihre Textbausteine im selben "
                       "Dateiformat.<br><br>Speichern Sie die Textbausteinsammlung im anderen "
                       "Programm über <i>Textbausteine exportieren</i> in einer "
                       "Textbausteindatei und lesen Sie diese Datei hier über "
                       "<i>Textbausteine aus Textbausteindatei importieren</i> ein."),
        kInfo);
}

void TfrmTBTabelle::SampleImportClick() {
    // The sample collection needs no administrator password.
    if (ReadOnlyMode()) return;
    // Tested again because the menu entry was shown or hidden in Prepare, and the file may have
    // gone since then.
    if (!QFileInfo(FMusterbausteindatei).isFile()) {
        kp::ShowPlainMessage(QStringLiteral("Die Mustertextbausteinsammlung wurde nicht "
                                            "gefunden:\n") +
                             FMusterbausteindatei);
        return;
    }
    Guarded([this] {
        FStore.ImportFile(FMusterbausteindatei, this);
        FStore.SetSammlungen();
        FStore.SetFachbereiche();
        FillFilters();
        FillGrid();
    });
}

// Needs no MayChange and does not use Guarded: after an error the message is enough, and the grid
// is not filled again.
void TfrmTBTabelle::ExportClick() {
    try {
        FStore.ExportFile(this);
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        RestoreDefaultCursor();
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TfrmTBTabelle::RenameClick() {
    if (!MayChange()) return;
    Guarded([this] {
        QString neu;
        FStore.DLGBereichRename(cbBereich->currentText(), neu, this);
        // DLGBereichRename has set the store's area to the new name, or to an empty one after a
        // cancel. The box must take that over before FillGrid reads it.
        FillFilters();
        FillGrid();
    });
}

void TfrmTBTabelle::MoveClick() {
    if (!MayChange()) return;
    const QString title = QStringLiteral("Textbausteine in anderen Fachbereich verschieben");
    if (AskTaskChoice(this, title,
                      QStringLiteral("<b>Möchten Sie alle mit einem gelben Stern markierten "
                                     "Bausteine einem anderen Fachbereich "
                                     "zuordnen?</b><br><br>") +
                          kMarkedHint,
                      QStringLiteral("Markierte Textbausteine verschieben"),
                      QStringLiteral("Abbrechen")) != 1)
        return;
    QString area;
    if (!kp::InputQuery(this, title, QStringLiteral("Neuer Fachbereich (Kürzel)"), area)) return;
    // Confirming without a name ends the command; the marked modules are not moved to an empty
    // area.
    if (area.isEmpty()) return;
    Guarded([&] {
        FStore.BausteinMoveFachbereichMark(area);
        FillGrid();
    });
}

void TfrmTBTabelle::DeleteCollectionClick() {
    if (!MayChange()) return;
    if (AskTaskChoice(this, QStringLiteral("Alle Textbausteine löschen"),
                      TBDeleteCollectionContent(FStore.ASammlungID),
                      QStringLiteral("Alle Textbausteine löschen"),
                      QStringLiteral("Abbrechen")) != 1)
        return;
    Guarded([this] {
        // The number comes from the store, where FillGrid last put it from the box; it is the same
        // one that the question named.
        FStore.DeleteAll(FStore.ASammlungID);
        FStore.SetFachbereiche();
        FillFilters();
        FStore.ASammlungID = TBCollectionNumber(cbSammlung->currentText());
        FillGrid();
    });
}

void TfrmTBTabelle::DeleteGroupClick() {
    if (!MayChange()) return;
    // A copy of the name, needed because the boxes are refilled while the command runs.
    const QString area = cbBereich->currentText();
    if (TBIsArea(area)) {
        if (AskTaskChoice(this, QStringLiteral("Textbausteingruppe löschen"),
                          TBDeleteGroupContent(area), QStringLiteral("Textbausteine löschen"),
                          QStringLiteral("Abbrechen")) != 1)
            return;
        Guarded([&] {
            FStore.DeleteBausteinFachbereich(FStore.ASammlungID, area);
            // The deleted area must leave the filter before the boxes are filled, or the window
            // would go on filtering by it if the name were still in the list.
            FStore.ABereich.clear();
            FillFilters();
            FillGrid();
        });
        return;
    }
    // Without an area in the box the command covers the whole current collection, after a question
    // of its own.
    if (AskTaskChoice(this, QStringLiteral("Alle Textbausteine löschen"), TBDeleteAllContent(),
                      QStringLiteral("Alle Textbausteine löschen"),
                      QStringLiteral("Abbrechen")) != 1)
        return;
    Guarded([this] {
        FStore.DeleteAll(FStore.ASammlungID);
        FillFilters();
        FillGrid();
    });
}

void TfrmTBTabelle::DeleteMarkedClick() {
    if (!MayChange()) return;
    if (AskTaskChoice(this, QStringLiteral("Mrkierte Textbausteine löschen"),
                      QStringLiteral("<b>Möchten Sie alle mit einem gelben Stern markierten "
                                     "Bausteine löschen?</b><br><br>") +
                          kMarkedHint,
                      QStringLiteral("Textbausteine löschen"), QStringLiteral("Abbrechen")) != 1)
        return;
    Guarded([this] {
        // The answer is used as the number of modules deleted; with none deleted the grid is still
        // right and no query is needed.
        if (FStore.DeleteBausteinAllMark() > 0) FillGrid();
    });
}

void TfrmTBTabelle::PrintClick() {
    // Hands the box's area to the store before the list is printed, with "<alle>" as an empty
    // area.
    FStore.ABereich = cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();
    try {
        FStore.PrintTBListe(this);
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        RestoreDefaultCursor();
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // The preview's filters stay with the store; the grid follows them.
    FillFilters();
    FillGridGuarded();
}

void TfrmTBTabelle::HelpClick() {
    ShowResourceDocument(kHelpResource, QStringLiteral(" Hilfe"), this);
}

// Makes the number in the box the store's collection and reads the areas again. The number has to
// be set first, as the areas are to be those of the new collection. A failed read is reported here
// and does not reach the caller.
void TBSelectCollection(TKtTextbausteine& store, const QString& boxText) {
    store.ASammlungID = TBCollectionNumber(boxText);
    try {
        store.SetFachbereiche();
    } catch (const kp::ESqlError&) {
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TfrmTBTabelle::SammlungChanged() {
    TBSelectCollection(FStore, cbSammlung->currentText());
    // The area chosen before stays selected if the new collection has it too; otherwise the box
    // falls back to "<alle>" and FillGrid clears the filter.
    FillFilters();
    FillGridGuarded();
}

// Opens the window over the calling form, or over the active window if none is given, and returns
// when it is closed. Without a store nothing is shown. The answer is an empty string in either
// case.
QString ShowTBTable(QWidget* SenderForm) {
    TKtTextbausteine* store = KtTextbausteine();
    if (!store) return {};
    QWidget* place = SenderForm ? SenderForm : QApplication::activeWindow();
    TfrmTBTabelle window(*store, place);
    if (place) {
        // The window state is reset first so that the geometry copied from the other window
        // applies to a normal, not a maximised, window.
        window.setWindowState(Qt::WindowNoState);
        window.setGeometry(place->geometry());
    }
    window.execute();
    return {};
}

} // namespace kesto
