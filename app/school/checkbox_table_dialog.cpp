/*
 * Runs a three-page dialog for creating check-box tables: properties, grid texts and a live
 * preview in an embedded editor. Widgets hold most of the state; Settings and Grid collect it into
 * plain structs, from which BuildPreview has the table built. The title row is kept a second time
 * in FRowTitel, because it is stored with the settings, so TakeTitleRow must copy it from the grid
 * before BuildPreview writes it back. FLayingOut holds back the grid layout while code changes the
 * spin boxes. Insert passes the preview's content to the target editor, and execute loads and
 * saves the settings around the modal run.
 */
#include "app/school/checkbox_table_dialog.h"

#include "app/school/field_dialogs.h"
#include "app/school/table_builder_widgets.h"
#include "app/shell/field_names.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/main_window_dialogs.h"
#include "app/shell/school_interface.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/document/block_contents.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"
#include "platform/streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kesto {

using namespace verbora;
namespace kp = kesto::platform;

namespace {

// Insert and SaveAsTextModule both export in this format.
const QString kNativeFormat = QString::fromLatin1(verbora::WPNativeFormatName);
const QString kRowHeightHint = QStringLiteral(
    "Zeilenhöhe in cm\r\n\r\nBei Einstellung Zeilenhöhe = 0 \r\nwird Tabelle mit flexibler "
    "Zeilenhöhe erstellt.");

// Preview menu commands that go to the editor's dialogs or table routines.
enum PreviewKind {
    // The constructor ties each value to a menu entry, and PreviewCommand switches on it. A new
    // command needs both places.
    pkCut,
    pkCopy,
    pkPaste,
    pkFont,
    pkParagraph,
    pkBorders,
    pkSymbol,
    pkDeleteRow,
    pkDeleteColumn,
    pkSplitCells,
    pkCombineCells,
    pkCombineVert,
    pkTableProps,
    pkRowCopy,
    pkTextModule,
    pkSelectAll,
    pkUndo
};

} // namespace

// One name shared by every instance of the dialog: execute clears it, Insert sets it and
// BuildPreview passes it on as the table's name.
QString& KtCheckBoxTableNameText() {
    static QString name;
    return name;
}

// Returns a reference to one shared function, so assigning to it replaces the font dialog for all
// instances. A result of false means cancelled, and the font is then not taken over.
std::function<bool(QWidget*, QFont&)>& TfrmKtVUVTabelleAnkreuzfelder::FontDialog() {
    static std::function<bool(QWidget*, QFont&)> dialog = ChooseFontInDialog;
    return dialog;
}

std::function<QString(QWidget*, const QString&, const QString&, bool)>&
TfrmKtVUVTabelleAnkreuzfelder::FileDialog() {
    // Shared and replaceable in the same way as FontDialog. The last argument is true for saving
    // and false for loading; an empty result means cancelled.
    static std::function<QString(QWidget*, const QString&, const QString&, bool)> dialog =
        ChooseEntryFile;
    return dialog;
}

// Builds the pages in order, then the buttons, and connects the signals late, because their
// handlers use widgets from several pages. FDialogs is created in the initialiser list, since
// BindPreview already needs it.
TfrmKtVUVTabelleAnkreuzfelder::TfrmKtVUVTabelleAnkreuzfelder(QWidget* owner)
    : QDialog(owner), FFontTitel(QStringLiteral("Arial"), 8), FFontText(QStringLiteral("Arial"), 9),
      FDialogs(std::make_unique<TWPDialogCollection>()) {
    setWindowTitle(QStringLiteral("Hilfsmittel - Tabelle mit Ankreuzfeldern erstellen"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    Pages = new QTabWidget;
    v->addWidget(Pages, 1);

    // --- page 1 ---
    auto* page1 = new QWidget;
    auto* g = new QGridLayout(page1);
    auto* title = new QLabel(QStringLiteral("Tabelle mit Ankreuzfeldern einfügen"));
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    g->addWidget(title, 0, 0, 1, 4);
    auto* note = new QLabel(QStringLiteral(
        "1. Legen Sie die Eigenschaften der Tabelle fest. 2. Geben Sie auf der Seite "
        "\"Daten\" die Titel und die Texte der Zeilen ein. 3. Prüfen Sie die Tabelle in der "
        "Vorschau und fügen Sie sie in den Text ein."));
    note->setWordWrap(true);
    g->addWidget(note, 1, 0, 1, 4);
    int r = 2;
    // Puts a caption in column col and its widget in the next, in the current row r. Columns 0 and
    // 2 therefore give two pairs side by side, and r is raised by hand between rows.
    const auto add = [&](const QString& caption, QWidget* w, int col) {
        g->addWidget(new QLabel(caption), r, col);
        g->addWidget(w, r, col + 1);
    };
    add(QStringLiteral("Anzahl Zeilen"),
        eAnzahlZeilen = NewNumberBox(1, TKtCheckBoxTableSettings::kMaxRows), 0);
    add(QStringLiteral("Anzahl Spalten mit Ankreuzfeldern"),
        eAnzahlSpalten = NewNumberBox(1, TKtCheckBoxTableSettings::kMaxColumns), 2);
    ++r;
    add(QStringLiteral("Gesamtbreite Tabelle (cm)"), eWidthTabelle = NewCentimetreBox(), 0);
    add(QStringLiteral("Spaltenbreite Ankreuzfeld (cm)"), eWidthNoten = NewCentimetreBox(), 2);
    ++r;
    add(QStringLiteral("Zeilenhöhe (cm)"), eHeightZeile = NewCentimetreBox(), 0);
    add(QStringLiteral("Zeilenhöhe Titelzeile (cm)"), eHeightZeileHeader = NewCentimetreBox(), 2);
    eHeightZeile->setToolTip(kRowHeightHint);
    eHeightZeileHeader->setToolTip(kRowHeightHint);
    ++r;
    cbFormatAKF = new QComboBox;
    cbFormatAKF->setMaxVisibleItems(16);
    // Filled in list order, because Settings stores the combo box's index as FormatAKF and
    // KtCheckBoxSymbol looks it up in the same list.
    for (const CheckBoxEntry& e : KtCheckBoxEntries())
        cbFormatAKF->addItem(QString::fromUtf8(e.entry));
    add(QStringLiteral("Ankreuz-Symbol"), cbFormatAKF, 0);
    add(QStringLiteral("Schriftgröße Ankreuz-Symbol"), eSizeCheckbox = NewNumberBox(8, 40), 2);
    ++r;
    add(QStringLiteral("Titelzeile Ankreuzfelder Hintergrund\r\n(Schattierung in %)"),
        eShadingAKFTitel = NewNumberBox(0, 50), 0);
    ++r;
    // Takes the member pointer by reference and sets it, so each box is created, kept and placed
    // in one call.
    const auto check = [&](QCheckBox*& box, const char* caption, int col) {
        box = new QCheckBox(QString::fromUtf8(caption));
        g->addWidget(box, r, col, 1, 2);
    };
    check(eFixedRowHeight, " Feste Zeilenhöhe", 0);
    check(eFixedRowHeightHeader, " Feste Zeilenhöhe Titel (1. Tabellen-Zeile)", 2);
    ++r;
    check(eRahmenTextSpalte, " Rahmen um Textfelder", 0);
    check(eRahmenAnkreuzSpalten, " Rahmen um Ankreuzfelder", 2);
    ++r;
    check(eRahmenTitel, " Rahmen um Titel (1. Tabellen-Zelle)", 0);
    check(eFachFillTab, " Textfelder mit Tab-Zeichen auffüllen", 2);
    ++r;
    check(eTitelzeileRotate, " Titel der Ankreuzspalten 90 Grad gedreht", 0);
    check(eHeader, " Titelzeile auf allen Seiten wiederholen", 2);
    eHeader->setChecked(true);
    eTitelzeileRotate->setToolTip(
        QStringLiteral("Text in der Titelzeile der Ankreuzspalten wird um 90 Grad gedreht"));
    ++r;
    btFontTitel = new QPushButton(QStringLiteral("Schriftart Titelzeile"));
    lbFontTitel = new QLabel;
    g->addWidget(btFontTitel, r, 0);
    g->addWidget(lbFontTitel, r++, 1, 1, 3);
    btFontText = new QPushButton(QStringLiteral("Schriftart Text"));
    lbFontText = new QLabel;
    g->addWidget(btFontText, r, 0);
    g->addWidget(lbFontText, r++, 1, 1, 3);
    g->setRowStretch(r, 1);
    Pages->addTab(page1, QStringLiteral("1. Tabelleneigenschaften"));
    connect(btFontTitel, &QPushButton::clicked, this, [this] { ChooseFontTitel(); });
    connect(btFontText, &QPushButton::clicked, this, [this] { ChooseFontText(); });

    // --- page 2 ---
    auto* page2 = new QWidget;
    auto* v2 = new QVBoxLayout(page2);
    auto* g2 = new QGridLayout;
    g2->addWidget(new QLabel(QStringLiteral("Überschrift")), 0, 0);
    g2->addWidget(eUeberschrift = new QLineEdit, 0, 1);
    g2->addWidget(new QLabel(QStringLiteral(
                      "Zusatzformularfeld zur Eingabe von Textbemerkungen unter Tabelle "
                      "(Feldname)")),
                  1, 0);
    g2->addWidget(eZusatztextfeld = new QLineEdit, 1, 1);
    btGridMenu = new QToolButton;
    btGridMenu->setText(QStringLiteral("..."));
    btGridMenu->setToolTip(QStringLiteral("Zusatzfunktionen"));
    g2->addWidget(btGridMenu, 0, 2);
    v2->addLayout(g2);
    // Created empty; LayoutGrid gives it its size and cells once SetSettings runs at the end of
    // the constructor.
    sgDaten = new QTableWidget(0, 0);
    sgDaten->horizontalHeader()->hide();
    sgDaten->verticalHeader()->hide();
    // Lets eventFilter see the Enter key before the grid does.
    sgDaten->installEventFilter(this);
    v2->addWidget(sgDaten, 1);
    Pages->addTab(page2, QStringLiteral("2. Daten"));
    pmGrid = new QMenu(this);
    connect(pmGrid->addAction(QStringLiteral("Zeile einfügen")), &QAction::triggered, this,
            [this] { InsertRow(); });
    connect(pmGrid->addAction(QStringLiteral("Zeile löschen")), &QAction::triggered, this,
            [this] { DeleteRow(); });
    pmGrid->addSeparator();
    connect(pmGrid->addAction(QStringLiteral("Alle Einträge in Zwischenablage kopieren")),
            &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(pmGrid->addAction(QStringLiteral("Einträge aus Zwischenablage einfügen")),
            &QAction::triggered, this, [this] { PasteFromClipboard(); });
    pmGrid->addSeparator();
    connect(pmGrid->addAction(QStringLiteral("Einträge in Datei speichern...")),
            &QAction::triggered, this, [this] { SaveEntries(); });
    connect(pmGrid->addAction(QStringLiteral("Einträge aus Datei laden...")), &QAction::triggered,
            this, [this] { LoadEntries(); });
    btGridMenu->setMenu(pmGrid);
    btGridMenu->setPopupMode(QToolButton::InstantPopup);
    sgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this position in viewport coordinates, hence the mapping through
    // the viewport.
    connect(sgDaten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmGrid->popup(sgDaten->viewport()->mapToGlobal(at)); });

    // --- page 3 ---
    auto* page3 = new QWidget;
    auto* v3 = new QVBoxLayout(page3);
    auto* top3 = new QHBoxLayout;
    top3->addWidget(new QLabel(QStringLiteral("Tabellenname (Kürzel)")));
    top3->addWidget(eTabellenName = new QLineEdit, 1);
    btPreviewMenu = new QToolButton;
    btPreviewMenu->setText(QStringLiteral("..."));
    btPreviewMenu->setToolTip(QStringLiteral("Zusatzfunktionen"));
    top3->addWidget(btPreviewMenu);
    v3->addLayout(top3);
    vuvResult = new ROZUrarEziz(page3);
    vuvResult->setObjectName(QStringLiteral("vuvResult"));
    v3->addWidget(vuvResult, 1);
    Pages->addTab(page3, QStringLiteral("3. Vorschau"));
    pmPreview = new QMenu(this);
    // The command is captured by value, as the inner handler runs long after this helper has
    // returned.
    const auto entry = [this](QMenu* menu, const char* caption, int kind) {
        connect(menu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, kind] { PreviewCommand(kind); });
    };
    entry(pmPreview, "Ausschneiden", pkCut);
    entry(pmPreview, "Kopieren", pkCopy);
    entry(pmPreview, "Einfügen", pkPaste);
    pmPreview->addSeparator();
    entry(pmPreview, "Zeichen...", pkFont);
    entry(pmPreview, "Absatz...", pkParagraph);
    entry(pmPreview, "Rahmen / Schattierung...", pkBorders);
    entry(pmPreview, "Symbol / Sonderzeichen...", pkSymbol);
    pmPreview->addSeparator();
    QMenu* table = pmPreview->addMenu(QStringLiteral("Tabelle bearbeiten"));
    entry(table, "Zeile löschen", pkDeleteRow);
    entry(table, "Spalte löschen", pkDeleteColumn);
    entry(table, "Zelle teilen", pkSplitCells);
    entry(table, "Zellen verbinden", pkCombineCells);
    entry(table, "Zellen vertikal verbinden", pkCombineVert);
    table->addSeparator();
    entry(table, "Tabelleneigenschaften...", pkTableProps);
    entry(pmPreview, "Kopie der aktuellen Tabellenzeile einfügen", pkRowCopy);
    pmPreview->addSeparator();
    entry(pmPreview, "Textbaustein bearbeiten...", pkTextModule);
    pmPreview->addSeparator();
    entry(pmPreview, "Alles Markieren", pkSelectAll);
    entry(pmPreview, "Rückgängig", pkUndo);
    btPreviewMenu->setMenu(pmPreview);
    btPreviewMenu->setPopupMode(QToolButton::InstantPopup);
    vuvResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vuvResult, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPreview->popup(vuvResult->mapToGlobal(at)); });
    BindPreview();

    // --- buttons ---
    auto* bottom = new QHBoxLayout;
    btAlsTextbaustein = new QPushButton(QStringLiteral(" Als Textbaustein speichern"));
    btAlsTextbaustein->setToolTip(QStringLiteral("Tabelle als Textbaustein speichern"));
    btEinfuegen = new QPushButton(QStringLiteral("Einfügen"));
    btEinfuegen->setToolTip(QStringLiteral("Tabelle in den Text einfügen"));
    // Enter in the dialog triggers this button, which is one reason why eventFilter keeps the key
    // to itself in the grid.
    btEinfuegen->setDefault(true);
    btSchliessen = new QPushButton(QStringLiteral("Schließen"));
    bottom->addWidget(btAlsTextbaustein);
    bottom->addStretch(1);
    bottom->addWidget(btEinfuegen);
    bottom->addWidget(btSchliessen);
    v->addLayout(bottom);
    connect(btAlsTextbaustein, &QPushButton::clicked, this, [this] { SaveAsTextModule(); });
    connect(btEinfuegen, &QPushButton::clicked, this, [this] { Insert(); });
    // Closing with this button counts as accepted, so execute returns true even if nothing was
    // inserted.
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the tabs were added: adding the first tab already emits this signal, and
    // PageChanged uses the two buttons created just above.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
    connect(eAnzahlZeilen, &QSpinBox::valueChanged, this, [this] { LayoutGrid(); });
    connect(eAnzahlSpalten, &QSpinBox::valueChanged, this, [this] { LayoutGrid(); });

    // Fills the widgets with the defaults and lays out the grid for the first time, so all widgets
    // have to exist by now.
    SetSettings(TKtCheckBoxTableSettings{});
    // Hides the two buttons meant for the preview page. The dialog is not visible yet, so no
    // preview is built.
    PageChanged(0);
    resize(640, 600);
}

// Members are destroyed as soon as this body ends, child widgets later in the base class. FDialogs
// would thus be gone while the editor still pointed to it, so the link is cut here.
TfrmKtVUVTabelleAnkreuzfelder::~TfrmKtVUVTabelleAnkreuzfelder() {
    // The preview goes before the collection its editor refers to.
    if (vuvResult) vuvResult->SetWPDialogCollection(nullptr);
}

// Prepares the preview editor once, from the constructor; later rebuilds replace its text and not
// these handlers. It needs vuvResult and FDialogs to exist.
void TfrmKtVUVTabelleAnkreuzfelder::BindPreview() {
    ROZUrarEziz* e = vuvResult;
    TWPRTFDataCollectionBase* doc = e->GetRTData();
    TTextHeader* h = doc->Header();
    h->SetPageSize(wp_DinA4);
    // 720 twips are half an inch, 1.27 cm.
    h->SetLeftMargin(720);
    h->SetDefaultLeftMargin(720);
    e->SetEditOptions({wpTableResizing, wpTableColumnResizing, wpTableRowResizing, wpObjectMoving,
                       wpObjectResizingWidth, wpObjectResizingHeight, wpObjectDeletion,
                       wpSpreadsheetCursorMovement, wpActivateUndo, wpActivateUndoHotkey});
    e->SetDefaultIOFormat(QStringLiteral("AUTO"));
    doc->PrintParameter()->SetPrintHeaderFooter(wprOnAllPages);
    // Shows insert points between square brackets in a colour of their own, which makes fields
    // visible in the preview.
    if (TCharacterAttr* marks = doc->SpecialTextAttr(wpInsertpoints)) {
        marks->SetHidden(false);
        marks->SetCodeOpeningText(QStringLiteral("["));
        marks->SetCodeClosingText(QStringLiteral("]"));
        marks->SetTextColor(TColor(255));
        marks->SetUseTextColor(true);
    }
    // The collection is attached first and then filled with the dialogs that PreviewCommand opens
    // through OpenDialog.
    e->SetWPDialogCollection(FDialogs.get());
    InstallEngineDialogs(this, e, *FDialogs);
    // Setting ignore tells the editor that the click has been dealt with; PreviewObjectClick does
    // so after toggling a box.
    e->OnTextObjectClick = [this](TWPCustomRtfEdit*, TWPTextObj* obj, TWPObject*, bool& ignore) {
        PreviewObjectClick(obj, ignore);
    };
    TWPRTFEnginePaint* memo = e->Memo();
    // The hint is painted over the page and is not part of the document, so it does not appear in
    // the text that Insert hands over.
    memo->OnPaintWatermark = [](void*, TWPRTFEngineBasis*, kp::Canvas* canvas,
                                const QRect& pageRect, int32_t, int32_t, QObject*, int32_t xres,
                                int32_t yres, float, TWPPaintModes) {
        if (!canvas) return;
        // Pages painted in twips of the page map an inch to 1440 units.
        const kp::Mapping& m = canvas->mapping();
        const bool twips = m.mode == kp::MapMode::Anisotropic && m.windowExt == pageRect.size();
        // Resolution for the centimetre sizes below. The text height of 0.4 cm comes to 227 units
        // at 1440 to the inch and to 15 pixels at 96 dpi.
        const double xr = twips ? 1440 : xres, yr = twips ? 1440 : yres;
        kp::Font font;
        font.name = QStringLiteral("Arial");
        font.color = Qt::blue;
        font.height = std::max(1, int(std::lround(0.4 / 2.54 * yr)));
        canvas->setFont(font);
        canvas->setTextAlign({kp::TextAlignH::Left, kp::TextAlignV::Top});
        canvas->drawText(pageRect.left() + int(std::lround(0.2 / 2.54 * xr)), pageRect.top(),
                         kCheckBoxPreviewHint);
    };
    // Supplies the displayed text of objects while the preview is measured. It captures the editor
    // and not the dialog.
    memo->FOnTextObjGetText = [e](kp::MeasureDevice*, TWPTextObj* obj, QString& text, int32_t&,
                                  int32_t&, TWPTextObj*&, int32_t,
                                  int32_t) { TextObjGetText(e, nullptr, obj, text); };
}

void TfrmKtVUVTabelleAnkreuzfelder::ShowFont(QLabel* label, const QFont& font) {
    ShowFontOn(label, font);
}

// --- settings ----------------------------------------------------------------------------

TKtCheckBoxTableSettings TfrmKtVUVTabelleAnkreuzfelder::Settings() const {
    // FontCheckBox keeps its default, as no widget sets it; its size follows from SizeCheckbox
    // when the table is built. RowTitel comes from FRowTitel and not from the grid, so call
    // TakeTitleRow first if titles may have been edited.
    TKtCheckBoxTableSettings s;
    s.AnzahlZeilen = eAnzahlZeilen->value();
    s.AnzahlSpalten = eAnzahlSpalten->value();
    s.WidthTabelle = eWidthTabelle->value();
    s.WidthNoten = eWidthNoten->value();
    s.HeightZeile = eHeightZeile->value();
    s.HeightZeileHeader = eHeightZeileHeader->value();
    s.FixedRowHeight = eFixedRowHeight->isChecked();
    s.FixedRowHeightHeader = eFixedRowHeightHeader->isChecked();
    s.RahmenTextSpalte = eRahmenTextSpalte->isChecked();
    s.RahmenAnkreuzSpalten = eRahmenAnkreuzSpalten->isChecked();
    s.RahmenTitel = eRahmenTitel->isChecked();
    s.FachFillTab = eFachFillTab->isChecked();
    s.TitelzeileRotate = eTitelzeileRotate->isChecked();
    s.FormatAKF = cbFormatAKF->currentIndex();
    s.SizeCheckbox = eSizeCheckbox->value();
    s.ShadingAKFTitel = eShadingAKFTitel->value();
    s.FontTitel = FFontTitel;
    s.FontText = FFontText;
    s.RowTitel = FRowTitel;
    return s;
}

void TfrmKtVUVTabelleAnkreuzfelder::SetSettings(const TKtCheckBoxTableSettings& s) {
    // Both spin boxes would otherwise trigger a layout each, the first with the old column count.
    // Shrinking the grid deletes cells, so a passing wrong size could cost texts; the call at the
    // end lays it out once with both values.
    FLayingOut = true;
    eAnzahlZeilen->setValue(s.AnzahlZeilen);
    eAnzahlSpalten->setValue(s.AnzahlSpalten);
    FLayingOut = false;
    eWidthTabelle->setValue(s.WidthTabelle);
    eWidthNoten->setValue(s.WidthNoten);
    eHeightZeile->setValue(s.HeightZeile);
    eHeightZeileHeader->setValue(s.HeightZeileHeader);
    eFixedRowHeight->setChecked(s.FixedRowHeight);
    eFixedRowHeightHeader->setChecked(s.FixedRowHeightHeader);
    eRahmenTextSpalte->setChecked(s.RahmenTextSpalte);
    eRahmenAnkreuzSpalten->setChecked(s.RahmenAnkreuzSpalten);
    eRahmenTitel->setChecked(s.RahmenTitel);
    eFachFillTab->setChecked(s.FachFillTab);
    eTitelzeileRotate->setChecked(s.TitelzeileRotate);
    cbFormatAKF->setCurrentIndex(s.FormatAKF);
    eSizeCheckbox->setValue(s.SizeCheckbox);
    eShadingAKFTitel->setValue(s.ShadingAKFTitel);
    FFontTitel = s.FontTitel;
    FFontText = s.FontText;
    // Kept here only; the titles reach the grid when BuildPreview runs.
    FRowTitel = s.RowTitel;
    ShowFont(lbFontTitel, FFontTitel);
    ShowFont(lbFontText, FFontText);
    LayoutGrid();
}

// --- the grid ----------------------------------------------------------------------------

TKtCheckBoxGrid TfrmKtVUVTabelleAnkreuzfelder::Grid() const {
    TKtCheckBoxGrid g;
    const auto text = [this](int row, int col) {
        const QTableWidgetItem* item = sgDaten->item(row, col);
        // A cell without an item counts as empty.
        return item ? item->text() : QString();
    };
    g.Titel = text(0, 1);
    // The column titles start at column 2, and the row texts stand in column 1 from row 1 on. The
    // order matches ColumnTitles[0] and Texts[0] in KtBuildCheckBoxTable.
    for (int c = 2; c < sgDaten->columnCount(); ++c)
        g.ColumnTitles << text(0, c);
    for (int r = 1; r < sgDaten->rowCount(); ++r)
        g.Texts << text(r, 1);
    g.Ueberschrift = eUeberschrift->text();
    // Trimmed, so a name of blanks counts as empty and no remarks field is created.
    g.Zusatzfeld = eZusatztextfeld->text().trimmed();
    return g;
}

void TfrmKtVUVTabelleAnkreuzfelder::LayoutGrid() {
    // Set while code changes the spin boxes; that code calls this method itself when it has
    // finished.
    if (FLayingOut) return;
    // One row more for the titles, two columns more for the narrow column 0 and the texts: 8 rows
    // with 4 check-box columns make a grid of 9 by 6.
    const int rows = eAnzahlZeilen->value() + 1;
    const int cols = eAnzahlSpalten->value() + 2;
    // Making the grid smaller deletes the cells outside it together with their texts. Making it
    // larger leaves places without items, which the loop fills; other methods rely on that when
    // they use item() without a test.
    sgDaten->setRowCount(rows);
    sgDaten->setColumnCount(cols);
    const QColor light = palette().color(QPalette::Midlight);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QTableWidgetItem* item = sgDaten->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // The table takes ownership of the item.
                sgDaten->setItem(r, c, item);
            }
            item->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Typing is possible in column 1 and, in the title row, also from column 2 on.
            if (c == 0 || (r >= 1 && c >= 2)) {
                // Column 0 and the boxes are not typed into.
            } else {
                flags |= Qt::ItemIsEditable;
            }
            item->setFlags(flags);
            // The colour is set but not reset. That suffices, because rows are inserted and
            // removed below the title row, so no cell moves into an area of the other colour.
            if ((r == 0 && c == 1) || (r >= 1 && c >= 2)) item->setBackground(light);
        }
    sgDaten->horizontalHeader()->setDefaultSectionSize(35);
    sgDaten->setColumnWidth(0, 15);
    // The texts need room; the boxes keep the grid's default width.
    sgDaten->setColumnWidth(1, 260);
    sgDaten->setRowHeight(0, 50);
}

// Must run before BuildPreview, which writes row 0 from FRowTitel; titles typed since the last
// call would otherwise be overwritten.
void TfrmKtVUVTabelleAnkreuzfelder::TakeTitleRow() {
    // Leaving the current cell commits what is being typed into it.
    sgDaten->setCurrentIndex(QModelIndex());
    TKtCheckBoxGrid g = Grid();
    FRowTitel = g.RowTitelText();
}

bool TfrmKtVUVTabelleAnkreuzfelder::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves on to the next cell, as in the rest of the program's grids.
    if (watched == sgDaten && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int r = sgDaten->currentRow(), c = sgDaten->currentColumn();
            // Moves down within the same column and stays put on the last row. The key is
            // swallowed there as well, so it does not reach the dialog's default button.
            if (r + 1 < sgDaten->rowCount()) sgDaten->setCurrentCell(r + 1, c);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmKtVUVTabelleAnkreuzfelder::InsertRow() {
    // With no current cell (-1) or the title row (0) the new row goes in at 1, so the titles stay
    // on top.
    const int r = std::max(1, sgDaten->currentRow());
    if (sgDaten->rowCount() - 1 >= TKtCheckBoxTableSettings::kMaxRows) return;
    sgDaten->insertRow(r);
    // The row is already in place, so the spin box only follows it. Without the flag its signal
    // would start a layout at this point; the call below does it once and gives the new row its
    // items.
    FLayingOut = true;
    eAnzahlZeilen->setValue(sgDaten->rowCount() - 1);
    FLayingOut = false;
    LayoutGrid();
}

void TfrmKtVUVTabelleAnkreuzfelder::DeleteRow() {
    const int r = sgDaten->currentRow();
    // Refuses when there is no current cell, on the title row, and when just one text row is left,
    // as the spin box does not go below 1.
    if (r < 1 || sgDaten->rowCount() <= 2) return;
    sgDaten->removeRow(r);
    FLayingOut = true;
    eAnzahlZeilen->setValue(sgDaten->rowCount() - 1);
    FLayingOut = false;
    LayoutGrid();
}

void TfrmKtVUVTabelleAnkreuzfelder::CopyToClipboard() {
    // Copies the title and the row texts; the titles of the check-box columns are not included.
    QGuiApplication::clipboard()->setText(Grid().Column1Text());
}

void TfrmKtVUVTabelleAnkreuzfelder::PasteFromClipboard() {
    TKtCheckBoxGrid g = Grid();
    int rows = 0;
    // With fewer than two lines in the clipboard the grid stays unchanged.
    if (!g.SetColumn1Text(QGuiApplication::clipboard()->text(), rows)) return;
    // Changing the value runs LayoutGrid at once through the signal, so the items exist when they
    // are written to below. If the count stays the same there is no signal, and the grid already
    // has the right size.
    eAnzahlZeilen->setValue(rows);
    sgDaten->item(0, 1)->setText(g.Titel);
    for (int r = 1; r <= rows && r < sgDaten->rowCount(); ++r)
        sgDaten->item(r, 1)->setText(g.Texts.value(r - 1));
}

void TfrmKtVUVTabelleAnkreuzfelder::SaveEntries() {
    const QString file =
        FileDialog()(this, QStringLiteral("Einträge speichern unter..."), FEntryDir, true);
    if (file.isEmpty()) return;
    // Remembers the folder for the next save or load in this dialog.
    FEntryDir = QFileInfo(file).absolutePath();
    kp::SaveFileSafely(file, KtCheckBoxEntryFile(Grid(), eAnzahlZeilen->value()));
}

void TfrmKtVUVTabelleAnkreuzfelder::LoadEntries() {
    const QString file = FileDialog()(this, QStringLiteral("Datei auswählen..."), FEntryDir, false);
    if (file.isEmpty()) return;
    FEntryDir = QFileInfo(file).absolutePath();
    QFile f(file);
    // The size is tested before reading, so an oversized file is not loaded into memory at all.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxCheckBoxEntryFile) return;
    // Starts empty, since reading fills the title and the row texts alone. Just these two are
    // copied to the widgets, and the heading, the remarks field and the column titles stay as they
    // are.
    TKtCheckBoxGrid g;
    int rows = 0;
    if (!KtReadCheckBoxEntryFile(f.readAll(), g, rows)) return;
    // As when pasting, the new count must be set first so that the rows exist.
    eAnzahlZeilen->setValue(rows);
    sgDaten->item(0, 1)->setText(g.Titel);
    for (int r = 1; r <= rows && r < sgDaten->rowCount(); ++r)
        sgDaten->item(r, 1)->setText(g.Texts.value(r - 1));
}

void TfrmKtVUVTabelleAnkreuzfelder::ChooseFontTitel() {
    // The dialog edits a copy, so cancelling leaves the present font alone. The preview takes up a
    // new font at its next rebuild.
    QFont font = FFontTitel;
    if (!FontDialog()(this, font)) return;
    FFontTitel = font;
    ShowFont(lbFontTitel, FFontTitel);
}

void TfrmKtVUVTabelleAnkreuzfelder::ChooseFontText() {
    QFont font = FFontText;
    if (!FontDialog()(this, font)) return;
    FFontText = font;
    ShowFont(lbFontText, FFontText);
}

// --- preview, insertion ------------------------------------------------------------------

void TfrmKtVUVTabelleAnkreuzfelder::BuildPreview() {
    // Commits a cell still being edited, so that Grid() below sees its text.
    sgDaten->setCurrentIndex(QModelIndex());
    // Makes sure that every cell has an item, which the direct item() calls below require.
    LayoutGrid();
    // Row 0 from the title row kept (the first run reads it from the store).
    TKtCheckBoxGrid titles;
    // Writes the whole title row. Columns without a stored title are set to empty, because value()
    // returns an empty text past the end of the list.
    titles.SetRowTitelText(FRowTitel);
    sgDaten->item(0, 1)->setText(titles.Titel);
    for (int c = 2; c < sgDaten->columnCount(); ++c)
        sgDaten->item(0, c)->setText(titles.ColumnTitles.value(c - 2));
    // This cell exists in any layout, as there is at least one text row.
    sgDaten->setCurrentCell(1, 1);
    // The name is empty until Insert has set it, so earlier previews are built under an empty
    // name.
    KtBuildCheckBoxTable(vuvResult, Settings(), Grid(), KtCheckBoxTableNameText());
}

void TfrmKtVUVTabelleAnkreuzfelder::PageChanged(int index) {
    // Rebuilds on each change of page while the dialog is shown; KtBuildCheckBoxTable clears the
    // editor, so changes made by hand in the preview last until then. Before the dialog is visible
    // execute builds the preview itself. The titles are taken first, as the rebuild overwrites
    // them.
    if (index >= 0 && isVisible()) {
        TakeTitleRow();
        BuildPreview();
    }
    // Index 2 is the third tab, and the buttons for inserting and saving show on that page alone.
    const bool preview = index == 2;
    btAlsTextbaustein->setVisible(preview);
    btEinfuegen->setVisible(preview);
    if (index == 1) sgDaten->setFocus();
}

void TfrmKtVUVTabelleAnkreuzfelder::Insert() {
    const QString name = eTabellenName->text();
    // The table needs a name before anything is built or handed over, so the method stops here and
    // puts the focus on the field.
    if (name.isEmpty()) {
        ShowTaskMessage(this, QStringLiteral("Tabellenname fehlt"),
                        QStringLiteral("Jede Ankreuztabelle muss einen eindeutigen Namen "
                                       "erhalten, damit die Daten später vom Programm "
                                       "verarbeitet werden können."),
                        QStringLiteral("I"));
        eTabellenName->setFocus();
        return;
    }
    // Set before the rebuild, because BuildPreview reads the name from there. For "Klasse" the
    // table is called "AKTB_Klasse".
    KtCheckBoxTableNameText() = KtCheckBoxTableName(name);
    TakeTitleRow();
    BuildPreview();
    // Without a target editor the work ends with the rebuilt preview.
    if (!Editor) return;
    // Latin-1 turns each byte into one character of the same value, so the exported bytes pass
    // through the string unchanged.
    const QString text = QString::fromLatin1(vuvResult->AsANSIString(kNativeFormat));
    Editor->SetSelectionAsString(text);
    Editor->DelayedReformat();
    Editor->Refresh();
}

void TfrmKtVUVTabelleAnkreuzfelder::SaveAsTextModule() {
    // Takes the preview as it stands, without a rebuild: toggled boxes and manual changes are
    // saved too. The whole text remains selected afterwards.
    vuvResult->SelectAll();
    const QString text = QString::fromLatin1(vuvResult->AsANSIString(kNativeFormat, true));
    QString code, collection, group;
    KtDLGTBNewFromText(this, text, code, collection, group);
}

void TfrmKtVUVTabelleAnkreuzfelder::PreviewObjectClick(TWPTextObj* obj, bool& ignore) {
    if (!obj) return;
    // The toggle changes the object alone, so the preview has to be redrawn here.
    if (KtToggleCheckBoxObject(obj)) {
        ignore = true;
        vuvResult->Invalidate();
        vuvResult->Refresh();
        return;
    }
    // A click on a text-block field fetches a text block and puts it in place of the field's whole
    // paragraph. An empty result leaves the paragraph as it is.
    if (obj->NameIs(kTextblockField)) {
        const QString text = KtGetTB();
        if (!text.isEmpty()) KtReplaceObjectParagraph(vuvResult, obj, text);
    }
}

// Carries out the menu entries, whose numbers the constructor bound to them. The refresh at the
// end applies to every command.
void TfrmKtVUVTabelleAnkreuzfelder::PreviewCommand(int kind) {
    ROZUrarEziz* e = vuvResult;
    switch (kind) {
    case pkCut:
        e->CutToClipboard();
        break;
    case pkCopy:
        e->CopyToClipboard(false);
        break;
    case pkPaste:
        e->PasteFromClipboard();
        break;
    case pkFont:
        e->OpenDialog(wpdiaFontSelect, QString());
        break;
    case pkParagraph:
        e->OpenDialog(wpdiaParagraphProp, QString());
        break;
    case pkBorders:
        e->OpenDialog(wpdiaBorders, QString());
        break;
    case pkSymbol:
        e->OpenDialog(wpdiaInsertSymbol, QString());
        break;
    case pkDeleteRow:
        e->DeleteRow();
        break;
    case pkDeleteColumn:
        e->DeleteColumn();
        break;
    case pkSplitCells:
        e->SplitCells(false);
        break;
    case pkCombineCells:
        e->CombineCells();
        break;
    case pkCombineVert:
        e->CombineCellsVertically();
        break;
    case pkTableProps:
        DLGTabelleneigenschaften(this, e);
        break;
    case pkRowCopy:
        // The pointer is tested first, as there may be no current table row to copy. Duplicating
        // changes the structure directly, so a reformat is requested.
        if (TParagraph* row = e->TableRow()) {
            row->Duplicate(true, true, false);
            e->DelayedReformat();
        }
        break;
    case pkTextModule: {
        // The text is fetched before the preview is cleared, and it then replaces the whole
        // content rather than being added to it.
        const QString text = KtGetTBTextFromTable(false);
        e->Clear();
        if (!text.isEmpty()) KtInsertModuleText(e, text);
        e->ReformatAll(true, true);
        break;
    }
    case pkSelectAll:
        e->SelectAll();
        break;
    case pkUndo:
        e->Undo();
        break;
    default:
        break;
    }
    e->Refresh();
}

bool TfrmKtVUVTabelleAnkreuzfelder::execute() {
    // Drops the name left by an earlier run, so a new table does not take it over.
    KtCheckBoxTableNameText().clear();
    vuvResult->SetLayoutMode(wplayFullLayout);
    vuvResult->SetAutoZoom(wpAutoZoomWidth);
    TKtOptions* store = KtOptions();
    // Without a settings store the dialog runs on the defaults, and nothing is saved at the end.
    TKtCheckBoxTableSettings s =
        store ? KtReadCheckBoxSettings(*store) : TKtCheckBoxTableSettings{};
    SetSettings(s);
    // Called directly because PageChanged does nothing for the preview while the dialog is hidden.
    // It also moves the stored titles into the grid, where the first TakeTitleRow will look for
    // them.
    BuildPreview();
    const bool ok = exec() == QDialog::Accepted;
    // Settings() reads the titles from FRowTitel, so the grid's latest row has to be taken over
    // before saving.
    TakeTitleRow();
    // The settings are saved however the dialog was closed; ok does not matter here.
    if (store) KtWriteCheckBoxSettings(*store, Settings());
    return ok;
}

} // namespace kesto
