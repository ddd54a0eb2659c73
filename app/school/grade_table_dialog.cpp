/*
 * Collects the layout and the subject entries of a grade table from two tab pages and passes them
 * to KtInsertGradeTable. The controls hold the working state: Settings() and Entries() take a
 * fresh snapshot of them, and SetEntries() writes a changed snapshot back. Both number boxes for
 * rows and columns drive LayoutGrid(), which fits the grid to them, so it has to run before cells
 * are filled. Presets, clipboard and entry files all pass through a TKtGradeEntries object and
 * reach the grid by SetEntries().
 */
#include "app/school/grade_table_dialog.h"
#include "app/school/table_builder_widgets.h"

#include "platform/streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesto {

// Returns a reference to one function-local static, so assigning to the result replaces the font
// dialog for every instance of this form until it is assigned again.
std::function<bool(QWidget*, QFont&)>& TfrmKtVUVNotentabelleInsert::FontDialog() {
    static std::function<bool(QWidget*, QFont&)> dialog = ChooseFontInDialog;
    return dialog;
}

// Works like FontDialog(). The last argument is true for saving and false for opening, and an
// empty result makes the callers stop without touching anything.
std::function<QString(QWidget*, const QString&, const QString&, bool)>&
TfrmKtVUVNotentabelleInsert::FileDialog() {
    static std::function<QString(QWidget*, const QString&, const QString&, bool)> dialog =
        ChooseEntryFile;
    return dialog;
}

// The start values here repeat the defaults of TKtGradeTableSettings. Settings() overwrites every
// field of that struct from the controls, so a default changed only in the struct has no effect on
// tables made with this dialog.
TfrmKtVUVNotentabelleInsert::TfrmKtVUVNotentabelleInsert(QWidget* owner)
    : QDialog(owner), FFontFach(QStringLiteral("Arial"), 9),
      FFontNoten(QStringLiteral("Arial"), 12) {
    setWindowTitle(QStringLiteral("Hilfsmittel - Tabelle mit Zensurenfeldern erstellen"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral(
        "Die Tabelle mit Zensurenfeldern wird an der Cursorposition mit den angegebenen "
        "Fächern eingefügt. Sie kann anschließend mit den Tabellenfunktionen der "
        "Textverarbeitung angepasst werden; die Schriftarten lassen sich später über die "
        "Formatvorlagen ändern."));
    note->setWordWrap(true);
    v->addWidget(note);
    Pages = new QTabWidget;
    v->addWidget(Pages);

    // --- page 1 ---
    auto* page1 = new QWidget;
    auto* g = new QGridLayout(page1);
    auto* title = new QLabel(QStringLiteral("Tabelle mit Zensurenfeldern einfügen"));
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    g->addWidget(title, 0, 0, 1, 4);
    int r = 1;
    // Puts a caption in column col of the current row and its control in the column after it. The
    // row counter is captured by reference, so each ++r moves later calls down; col = 2 places a
    // second pair in columns 2 and 3 of the same row.
    const auto add = [&](const QString& caption, QWidget* w, int col = 0) {
        g->addWidget(new QLabel(caption), r, col);
        g->addWidget(w, r, col + 1);
    };
    eAnzahlFaecher = NewNumberBox(1, TKtGradeEntries::kMaxRows, 10);
    // The range 1 to 2 matches the values that Paare allows, and LayoutGrid() tests for exactly 2.
    eAnzahlSpalten = NewNumberBox(1, 2, 2);
    // Chosen with the arrows only.
    if (auto* line = eAnzahlSpalten->findChild<QLineEdit*>()) line->setReadOnly(true);
    add(QStringLiteral("Anzahl Zeilen"), eAnzahlFaecher);
    add(QStringLiteral("Spalten"), eAnzahlSpalten, 2);
    ++r;
    add(QStringLiteral("Breite Fächerspalten (cm)"), eWidthFach = NewCentimetreBox(4.5));
    add(QStringLiteral("Zeilenhöhe (cm)"), eHeightZeile = NewCentimetreBox(0.6), 2);
    ++r;
    add(QStringLiteral("Breite Notenspalten (cm)"), eWidthNoten = NewCentimetreBox(3.5));
    add(QStringLiteral("Zeilenabstand (cm)"), eHeightAbstand = NewCentimetreBox(0.2), 2);
    ++r;
    add(QStringLiteral("Mittelabstand (cm)"), eWidthMittelabstand = NewCentimetreBox(1.0));
    add(QStringLiteral("Hintergrund Notenfelder\r\n(Schattierung in %)"),
        eShadingNotenfelder = NewNumberBox(1, 50, 20), 2);
    ++r;
    // The post-increment passes the current row and then moves on, so each check box takes a row
    // of its own across all four columns.
    g->addWidget(eRahmenNoten = new QCheckBox(QStringLiteral(" Notenfelder mit Rahmen")), r++, 0, 1,
                 4);
    g->addWidget(eRahmenFach = new QCheckBox(QStringLiteral(" Fächer und Noten mit Rahmen unten")),
                 r++, 0, 1, 4);
    g->addWidget(eFachFillTab =
                     new QCheckBox(QStringLiteral(" Fächernamen mit Tab-Zeichen auffüllen")),
                 r++, 0, 1, 4);
    g->addWidget(cbMittellinie =
                     new QCheckBox(QStringLiteral(" Mittellinie zwischen den Spalten ( | )")),
                 r++, 0, 1, 4);
    btFontFach = new QPushButton(QStringLiteral("Schriftart Fächer"));
    lbFontFach = new QLabel;
    g->addWidget(btFontFach, r, 0);
    g->addWidget(lbFontFach, r++, 1, 1, 3);
    btFontNoten = new QPushButton(QStringLiteral("Schriftart Zensuren"));
    lbFontNoten = new QLabel;
    g->addWidget(btFontNoten, r, 0);
    g->addWidget(lbFontNoten, r++, 1, 1, 3);
    // By now r is the first unused row. Giving it the only stretch lets it take the spare height
    // and keeps the controls together at the top.
    g->setRowStretch(r, 1);
    Pages->addTab(page1, QStringLiteral("1. Tabelleneigenschaften"));
    ShowFont(lbFontFach, FFontFach);
    ShowFont(lbFontNoten, FFontNoten);
    connect(btFontFach, &QPushButton::clicked, this, [this] { ChooseFontFach(); });
    connect(btFontNoten, &QPushButton::clicked, this, [this] { ChooseFontNoten(); });

    // --- page 2 ---
    auto* page2 = new QWidget;
    auto* v2 = new QVBoxLayout(page2);
    auto* hint = new QLabel(QStringLiteral(
        "Geben Sie in der Spalte Fachname den Namen des Faches und in der Spalte Notenfeld "
        "das Kürzel des Faches ein, z. B. DE für Deutsch, MA für Mathematik und EN für "
        "Englisch."));
    hint->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(hint, 1);
    btZusatz = new QToolButton;
    btZusatz->setText(QStringLiteral("..."));
    btZusatz->setToolTip(QStringLiteral("Zusatzfunktionen"));
    top->addWidget(btZusatz);
    v2->addLayout(top);
    // Starts without rows; LayoutGrid() adds them with their items. The column numbers are the
    // same as in TKtGradeEntries, so no mapping is needed between grid and entries, only a shift
    // by one row.
    sgDaten = new QTableWidget(0, TKtGradeEntries::kColumns);
    sgDaten->setHorizontalHeaderLabels(
        {"Nr", "Fachname", "Notenfeld", "", "Fachname", "Notenfeld"});
    sgDaten->verticalHeader()->hide();
    v2->addWidget(sgDaten);
    Pages->addTab(page2, QStringLiteral("2. Daten"));
    // One menu serves both the "..." button and a right click in the grid.
    pmDaten = new QMenu(this);
    connect(pmDaten->addAction(QStringLiteral("Alle Einträge in Zwischenablage kopieren")),
            &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(pmDaten->addAction(QStringLiteral("Einträge aus Zwischenablage einfügen")),
            &QAction::triggered, this, [this] { PasteFromClipboard(); });
    pmDaten->addSeparator();
    connect(pmDaten->addAction(QStringLiteral("Einträge in Datei speichern...")),
            &QAction::triggered, this, [this] { SaveEntries(); });
    connect(pmDaten->addAction(QStringLiteral("Einträge aus Datei laden...")), &QAction::triggered,
            this, [this] { LoadEntries(); });
    btZusatz->setMenu(pmDaten);
    btZusatz->setPopupMode(QToolButton::InstantPopup);
    sgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the table the position is given in viewport coordinates, so it is
    // mapped through the viewport and not through the table, whose header would shift the menu.
    connect(sgDaten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmDaten->popup(sgDaten->viewport()->mapToGlobal(at)); });

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btEinfuegen = new QPushButton(QStringLiteral("Einfügen"));
    btEinfuegen->setDefault(true);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"));
    bottom->addWidget(btEinfuegen);
    bottom->addWidget(btAbbrechen);
    v->addLayout(bottom);
    connect(btEinfuegen, &QPushButton::clicked, this, [this] { Insert(); });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only now because LayoutGrid() uses the grid, the gap width box and the middle line
    // check box, which must all exist by then.
    connect(eAnzahlFaecher, &QSpinBox::valueChanged, this, [this] { LayoutGrid(); });
    connect(eAnzahlSpalten, &QSpinBox::valueChanged, this, [this] { LayoutGrid(); });
    resize(560, 520);
    // The number boxes signal only changes, so the first layout has to be started by hand.
    LayoutGrid();
}

void TfrmKtVUVNotentabelleInsert::ShowFont(QLabel* label, const QFont& font) {
    ShowFontOn(label, font);
}

// Fits rows, cell items and visible columns to the two number boxes. Cells that remain keep their
// text. Lowering the row count deletes the items of the rows cut off, so going from 10 rows to 5
// and back leaves rows 6 to 10 blank.
void TfrmKtVUVNotentabelleInsert::LayoutGrid() {
    const bool two = eAnzahlSpalten->value() == 2;
    eWidthMittelabstand->setEnabled(two);
    cbMittellinie->setEnabled(two);
    const TKtGradeEntries kept = Entries();
    sgDaten->setRowCount(eAnzahlFaecher->value());
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < sgDaten->rowCount(); ++r)
        for (int c = 0; c < TKtGradeEntries::kColumns; ++c) {
            QTableWidgetItem* item = sgDaten->item(r, c);
            // setRowCount() creates rows without items. Each cell gets one here, which the
            // formatting below and SetEntries() depend on.
            if (!item) {
                item = new QTableWidgetItem(kept.Cell(c, r + 1));
                sgDaten->setItem(r, c, item);
            }
            if (c == 2 || c == 5) {
                item->setTextAlignment(Qt::AlignCenter);
                item->setBackground(face);
            }
            // Column 3 is the gap between the two pairs, so the user cannot type into it.
            if (c == 3) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    sgDaten->setColumnWidth(0, 0);
    // Hiding the number column leaves the numbering alone: the first subject name is still column
    // 1.
    sgDaten->setColumnHidden(0, true);
    sgDaten->setColumnWidth(1, 150);
    sgDaten->setColumnWidth(2, 79);
    sgDaten->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // The second pair is only hidden, not removed. Its texts survive a change from 2 to 1 and
    // back, and Entries() still returns them meanwhile.
    sgDaten->setColumnHidden(4, !two);
    sgDaten->setColumnHidden(5, !two);
    if (two) {
        sgDaten->setColumnWidth(4, 150);
        sgDaten->setColumnWidth(5, 85);
    }
}

TKtGradeTableSettings TfrmKtVUVNotentabelleInsert::Settings() const {
    TKtGradeTableSettings s;
    s.Faecher = eAnzahlFaecher->value();
    s.Paare = eAnzahlSpalten->value();
    s.WidthFach = eWidthFach->value();
    s.WidthNoten = eWidthNoten->value();
    s.WidthMitte = eWidthMittelabstand->value();
    s.HeightZeile = eHeightZeile->value();
    s.HeightAbstand = eHeightAbstand->value();
    s.Shading = eShadingNotenfelder->value();
    s.RahmenNoten = eRahmenNoten->isChecked();
    s.RahmenFach = eRahmenFach->isChecked();
    s.FachFillTab = eFachFillTab->isChecked();
    // The check box can stay ticked while it is disabled for a single pair, so the pair count is
    // tested as well.
    s.Mittellinie = s.Paare == 2 && cbMittellinie->isChecked();
    s.FontFach = FFontFach;
    s.FontNoten = FFontNoten;
    return s;
}

// Reads the grid into entries, with grid row r becoming entry row r + 1 because row 0 holds the
// headings. Ten grid rows therefore give a RowCount of 11. Text still being typed in an open cell
// editor is not included until it is committed to the item.
TKtGradeEntries TfrmKtVUVNotentabelleInsert::Entries() const {
    TKtGradeEntries e;
    e.RowCount = sgDaten->rowCount() + 1;
    const QStringList heads = {"Nr", "Fachname", "Notenfeld", "", "Fachname", "Notenfeld"};
    for (int c = 0; c < TKtGradeEntries::kColumns; ++c)
        e.SetCell(c, 0, heads[c]);
    for (int r = 0; r < sgDaten->rowCount(); ++r)
        for (int c = 0; c < TKtGradeEntries::kColumns; ++c)
            if (const QTableWidgetItem* item = sgDaten->item(r, c))
                e.SetCell(c, r + 1, item->text());
    return e;
}

void TfrmKtVUVNotentabelleInsert::SetEntries(const TKtGradeEntries& entries) {
    // RowCount includes the heading row, hence the minus one. A count of 11 gives 10 rows, 0 is
    // raised to 1 row, and 80 is cut to 50.
    eAnzahlFaecher->setValue(std::clamp(entries.RowCount - 1, 1, TKtGradeEntries::kMaxRows));
    // setValue() triggers the layout only when the number changes. This call makes sure that the
    // items exist in the other case too.
    LayoutGrid();
    for (int r = 0; r < sgDaten->rowCount(); ++r)
        for (int c = 0; c < TKtGradeEntries::kColumns; ++c)
            if (QTableWidgetItem* item = sgDaten->item(r, c)) item->setText(entries.Cell(c, r + 1));
}

// Lays the presets over the current entries before the window opens, since exec() returns only
// after it has closed. The result is true only when the dialog was accepted, which happens in
// Insert().
bool TfrmKtVUVNotentabelleInsert::execute() {
    TKtGradeEntries presets = Entries();
    presets.SetPresets();
    SetEntries(presets);
    return exec() == QDialog::Accepted;
}

void TfrmKtVUVNotentabelleInsert::Insert() {
    // Leaving the current cell commits what is being typed into it.
    sgDaten->setCurrentIndex(QModelIndex());
    // Settings and entries are read here, after the open cell has been committed, so the last text
    // typed is part of the table.
    if (Editor) KtInsertGradeTable(Editor, Settings(), Entries());
    accept();
}

void TfrmKtVUVNotentabelleInsert::CopyToClipboard() {
    QGuiApplication::clipboard()->setText(Entries().ToClipboardText());
}

// Starts from the current entries and not from an empty object, so the paste works within the
// present row count and cells outside the pasted block stay as they are.
void TfrmKtVUVNotentabelleInsert::PasteFromClipboard() {
    TKtGradeEntries e = Entries();
    e.FromClipboardText(QGuiApplication::clipboard()->text());
    SetEntries(e);
}

void TfrmKtVUVNotentabelleInsert::SaveEntries() {
    const QString file =
        FileDialog()(this, QStringLiteral("Einträge speichern unter..."), FEntryDir, true);
    if (file.isEmpty()) return;
    // Saving and loading share this folder, so each file dialog starts where the last chosen file
    // was.
    FEntryDir = QFileInfo(file).absolutePath();
    // ToEntryFile() takes a reference to an array of exactly kColumns widths. Hidden columns are
    // written with width 0.
    int widths[TKtGradeEntries::kColumns];
    for (int c = 0; c < TKtGradeEntries::kColumns; ++c)
        widths[c] = sgDaten->isColumnHidden(c) ? 0 : sgDaten->columnWidth(c);
    platform::SaveFileSafely(file, Entries().ToEntryFile(widths));
}

void TfrmKtVUVNotentabelleInsert::LoadEntries() {
    const QString file = FileDialog()(this, QStringLiteral("Datei auswählen..."), FEntryDir, false);
    if (file.isEmpty()) return;
    FEntryDir = QFileInfo(file).absolutePath();
    QFile f(file);
    // The size is checked before reading, so a file above the limit is never pulled into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > TKtGradeEntries::kMaxEntryFileSize) return;
    // Begins with an empty object, so a loaded file replaces the whole grid, unlike a paste. If
    // the text is not accepted, SetEntries() is not called and the grid stays unchanged.
    TKtGradeEntries e;
    if (e.FromEntryFile(f.readAll())) SetEntries(e);
}

void TfrmKtVUVNotentabelleInsert::ChooseFontFach() {
    // The dialog edits a copy, so cancelling leaves both the stored font and its label as they
    // were.
    QFont font = FFontFach;
    if (!FontDialog()(this, font)) return;
    FFontFach = font;
    ShowFont(lbFontFach, FFontFach);
}

void TfrmKtVUVNotentabelleInsert::ChooseFontNoten() {
    QFont font = FFontNoten;
    if (!FontDialog()(this, font)) return;
    // The stored font reaches the table only through Settings(); the label merely shows it.
    FFontNoten = font;
    ShowFont(lbFontNoten, FFontNoten);
}

} // namespace kesto
