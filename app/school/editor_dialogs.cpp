/*
 * Builds and runs the small modal dialogs for the text editor: view options, links, line and page
 * breaks, document variables and table properties. They share SmallDialog, which supplies a white
 * panel for the controls and the button row below it. An execute call loads the controls from the
 * caller's members, the shared view flags or the editor, runs the dialog and carries the result
 * back. The options, break and table dialogs change nothing outside themselves on cancel, while
 * the link and variable dialogs overwrite their text members either way and leave the caller to go
 * by the return value.
 */
#include "app/school/editor_dialogs.h"

#include "app/shell/dialog_rows.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/format_options.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

using namespace verbora;

namespace {

// The box rounds to two decimals and clamps to its range as soon as a value is set: 2.004 reads
// back as 2.00 and -1 as 0, even if the user touches nothing. The German locale makes the decimal
// sign a comma. It is created without a parent; the layout it is added to gives it one.
QDoubleSpinBox* Centimetres() {
    auto* s = new QDoubleSpinBox;
    s->setLocale(QLocale(QLocale::German, QLocale::Germany));
    s->setDecimals(2);
    s->setSingleStep(0.1);
    s->setRange(0, 999.99);
    return s;
}

} // namespace

// Derived constructors run after this one, so the panel already exists when they add their
// controls to it. The stretch of 1 gives spare height to the panel and not to the button row.
SmallDialog::SmallDialog(QWidget* owner, const QString& caption) : QDialog(owner) {
    setWindowTitle(caption);
    setFont(QFont(QStringLiteral("Arial"), 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    auto* panel = new QWidget;
    // A plain child widget does not paint its own background by default; without this the white
    // set below would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    FPanel = new QVBoxLayout(panel);
    v->addWidget(panel, 1);
    OkCancelRow(this, v, QStringLiteral("OK"), btOK, btAbbrechen);
}

// --- editor options ----------------------------------------------------------

TfrmKtVUVOptions::TfrmKtVUVOptions(QWidget* owner)
    : SmallDialog(owner, QStringLiteral("Textverarbeitung anpassen")) {
    // Each call appends to the panel, so the order of the calls below is the order on screen.
    const auto box = [this](const QString& caption) {
        auto* c = new QCheckBox(caption);
        Panel()->addWidget(c);
        return c;
    };
    cbShowCR = box(QStringLiteral(" Absatz- und Formatierungszeichen anzeigen"));
    cbShowSPC = box(QStringLiteral(" Leerzeichen anzeigen"));
    cbKorrektAnfuehrungszeichen =
        box(QStringLiteral(" \"Gerade\" Anführungszeichen durch \"typografische\" ersetzen"));
    cbShowFields = box(QStringLiteral(" Fel&dmarkierungen für Formular- u. Datenfelder anzeigen"));
    cbShowBookmarks = box(QStringLiteral(" Textmarken anzeigen"));
    cbShowGridlines = box(QStringLiteral(" &Gitterlinien in Tabellen anzeigen"));
    cbShowToolbar = box(QStringLiteral(" Werkzeugleiste anzeigen"));
    btStandard = new QPushButton(QStringLiteral("Standardwerte"));
    btStandard->setToolTip(QStringLiteral("Einstellungen auf Standardwerte zurücksetzen"));
    auto* row = new QHBoxLayout;
    row->addWidget(btStandard);
    row->addStretch(1);
    Panel()->addLayout(row);
    connect(btStandard, &QPushButton::clicked, this, [this] { Standardwerte(); });
}

// Show and Read are mirror images over the same seven flags. A new flag needs a line in both, or
// its box would open with a stale state or its change would be dropped on OK.
void TfrmKtVUVOptions::Show(const TKtViewFlags& f) {
    cbKorrektAnfuehrungszeichen->setChecked(f.TPKAZ);
    cbShowCR->setChecked(f.Formatzeichen);
    cbShowSPC->setChecked(f.Leerzeichen);
    cbShowGridlines->setChecked(f.Gitterlinien);
    cbShowFields->setChecked(f.Feldmarkierungen);
    cbShowBookmarks->setChecked(f.Textmarken);
    cbShowToolbar->setChecked(f.Werkzeugleiste);
}

// Writes just these flags into the caller's struct; whatever else it holds stays as it was.
void TfrmKtVUVOptions::Read(TKtViewFlags& f) const {
    f.TPKAZ = cbKorrektAnfuehrungszeichen->isChecked();
    f.Formatzeichen = cbShowCR->isChecked();
    f.Leerzeichen = cbShowSPC->isChecked();
    f.Gitterlinien = cbShowGridlines->isChecked();
    f.Feldmarkierungen = cbShowFields->isChecked();
    f.Textmarken = cbShowBookmarks->isChecked();
    f.Werkzeugleiste = cbShowToolbar->isChecked();
}

// Werkzeugleiste is left alone, so the struct must already hold a meaningful value for it when it
// comes in.
void TfrmKtVUVOptions::SetRecommended(TKtViewFlags& f) {
    f.Formatzeichen = true;
    f.Leerzeichen = true;
    f.Gitterlinien = true;
    f.Feldmarkierungen = false;
    f.TPKAZ = true;
    f.Textmarken = false;
}

void TfrmKtVUVOptions::Standardwerte() {
    const int choice = AskTaskChoice(
        this, QStringLiteral("Einstellungen zurücksetzen"),
        QStringLiteral("Möchten Sie die Einstellungen der Textverarbeitung auf die empfohlenen "
                       "Standardwerte zurücksetzen?"),
        QStringLiteral("Einstellungen zurücksetzen"), QStringLiteral("Abbrechen"));
    if (choice != 1) return;
    // Only the boxes change; OK stores them.
    TKtViewFlags flags;
    // The flags start from the boxes and not from the stored settings, because SetRecommended
    // skips the toolbar flag. A toolbar box the user has just unticked therefore stays unticked
    // after the reset.
    Read(flags);
    SetRecommended(flags);
    Show(flags);
    KtUi().Beep();
}

// The boxes are reloaded from the shared flags on each run, so ticks abandoned with cancel do not
// reappear next time. The flags are written only after OK.
bool TfrmKtVUVOptions::execute() {
    Show(KtViewFlags());
    if (exec() != QDialog::Accepted) return false;
    Read(KtViewFlags());
    return true;
}

// --- link ---------------------------------------------------------------------

TfrmKtVUVHyperlink::TfrmKtVUVHyperlink(QWidget* owner)
    : SmallDialog(owner, QStringLiteral("Link einfügen")) {
    lbText = QStringLiteral("Text");
    lbLink = QStringLiteral("Link");
    lbTextLabel = new QLabel(lbText);
    edLinkText = new QLineEdit;
    lbLinkLabel = new QLabel(lbLink);
    edLinkURL = new QLineEdit;
    edLinkURL->setToolTip(QStringLiteral(
        "In den Text wird zunächst der \"Standardtext\" eingefügt.\r\n"
        "Auswahlmöglichkeiten, die Leerzeichen enthalten, werden in Anführungszeichen "
        "eingeschlossen.\r\n\r\nBeispiel:\r\nStandardtext: Guten Tag\r\n"
        "Auswahlmöglichkeiten: Hallo,Tach,\"Moin Moin\",\"Guten Abend\""));
    // The casts give the list one element type; labels and line edits side by side would not let
    // the compiler deduce it.
    for (QWidget* w : {static_cast<QWidget*>(lbTextLabel), static_cast<QWidget*>(edLinkText),
                       static_cast<QWidget*>(lbLinkLabel), static_cast<QWidget*>(edLinkURL)})
        Panel()->addWidget(w);
    Panel()->addStretch(1);
    resize(420, sizeHint().height());
}

// The label captions are taken from lbText and lbLink here and not only in the constructor, so a
// caller can change them between creating the dialog and running it.
bool TfrmKtVUVHyperlink::execute() {
    lbTextLabel->setText(lbText);
    lbLinkLabel->setText(lbLink);
    edLinkText->setText(LinkText);
    edLinkURL->setText(LinkURL);
    edLinkText->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    // Written back before the result is judged, so the members hold the typed text after a cancel
    // too.
    LinkText = edLinkText->text();
    LinkURL = edLinkURL->text();
    // An empty text or link counts as cancelled.
    return ok && !LinkText.isEmpty() && !LinkURL.isEmpty();
}

// --- line and page break control -------------------------------------------------

TfrmKtVUVAbsatzkontrolle::TfrmKtVUVAbsatzkontrolle(QWidget* owner)
    : SmallDialog(owner, QStringLiteral("Zeilen- und Seitenumbruch")) {
    cbAKOrphans = new QCheckBox(QStringLiteral(" Absatzkontrolle"));
    cbAKKeepN = new QCheckBox(QStringLiteral(" Diesen Absatz nicht vom nächsten Absatz trennen"));
    cbAKKeep = new QCheckBox(QStringLiteral(" Diesen Absatz zusammenhalten"));
    for (QCheckBox* c : {cbAKOrphans, cbAKKeepN, cbAKKeep})
        Panel()->addWidget(c);
    Panel()->addStretch(1);
}

// Needs Editor to be set, which execute checks first. One box stands for two options and is ticked
// if either is on; with only wpfAvoidWidows set it shows ticked, and OK then turns on
// wpfAvoidOrphans as well.
void TfrmKtVUVAbsatzkontrolle::Fill() {
    const TWPFormatOptions options = Editor->FormatOptions();
    cbAKOrphans->setChecked(options.contains(wpfAvoidWidows) || options.contains(wpfAvoidOrphans));
    // What the layout keeps: the paragraph's own switches, else its style's.
    TParagraph* par = Editor->ActiveParagraph();
    // The shown states are remembered because Apply compares against them to tell which boxes the
    // user changed. Without an active paragraph both are false.
    FShownKeepN = par && par->AGetParKeep(true);
    FShownKeep = par && par->AGetParKeep(false);
    cbAKKeepN->setChecked(FShownKeepN);
    cbAKKeep->setChecked(FShownKeep);
}

// Works in two parts: the widow and orphan options hold for the editor as a whole, the two keep
// switches are attributes of single paragraphs. Fill must have run before, since its remembered
// states decide which attributes are written.
void TfrmKtVUVAbsatzkontrolle::Apply() {
    TWPFormatOptions options = Editor->FormatOptions();
    if (cbAKOrphans->isChecked()) {
        options.insert(wpfAvoidWidows);
        options.insert(wpfAvoidOrphans);
    } else {
        options.erase(wpfAvoidWidows);
        options.erase(wpfAvoidOrphans);
    }
    // Keep attributes that the layout ignores would make the boxes lie.
    options.erase(wpfIgnoreKeep);
    options.erase(wpfIgnoreKeepN);
    Editor->SetFormatOptions(options);
    // Switched off, a paragraph whose style keeps it holds its own 0.
    const auto set = [](TParagraph* p, uint8_t code, bool withNext, bool on) {
        if (on) {
            p->ASet(code, 1);
            return;
        }
        // The paragraph's own value has to go before the question is asked; otherwise AGetParKeep
        // would answer with that value and not with the style's. A 0 is stored only if the style
        // still keeps the paragraph, so others stay free of an own attribute.
        p->ADel(code);
        if (p->AGetParKeep(withNext)) p->ASet(code, 0);
    };
    // A switch left as shown is not written: the boxes show the cursor
    // paragraph's, and selected paragraphs may have others.
    const auto apply = [this, &set](TParagraph* p) {
        // Example: the cursor paragraph shows unticked while another selected one has the switch
        // on. OK without touching the box leaves both as they are; ticking it sets 1 on both.
        if (cbAKKeepN->isChecked() != FShownKeepN)
            set(p, WPAT_ParKeepN, true, cbAKKeepN->isChecked());
        if (cbAKKeep->isChecked() != FShownKeep) set(p, WPAT_ParKeep, false, cbAKKeep->isChecked());
    };
    bool any = false;
    // The cursor is asked for only when the memo has data; otherwise it stays null and the
    // selection branch is skipped.
    TWPRTFDataCursor* cursor = Editor->Memo()->HasData() ? Editor->Memo()->Cursor() : nullptr;
    if (cursor && cursor->IsSelected()) {
        int32_t spos = 0, epos = 0;
        TParagraph* first = cursor->GetBlockStart(spos);
        TParagraph* last = cursor->GetBlockEnd(epos);
        // The end is tested after the paragraph is handled, so both ends of the block are included
        // and a block within one paragraph is handled once. Paragraphs with children are passed
        // over and get no attribute.
        for (TParagraph* p = first; p; p = p->Next()) {
            if (!p->HasChildren()) {
                apply(p);
                any = true;
            }
            if (p == last) break;
        }
    }
    // Reached without a selection, and also when the walk met only paragraphs with children; the
    // active paragraph is changed instead.
    if (!any)
        if (TParagraph* p = Editor->ActiveParagraph()) apply(p);
    // Comes last, so that the new layout sees both the changed options and the changed paragraph
    // attributes.
    Editor->ReformatAll(true, true);
    Editor->Refresh();
}

// Without an editor the dialog does not open and the result is the same as a cancel.
bool TfrmKtVUVAbsatzkontrolle::execute() {
    if (!Editor) return false;
    Fill();
    if (exec() != QDialog::Accepted) return false;
    Apply();
    return true;
}

// --- document variable --------------------------------------------------------

TfrmKtWPRTFVariableSet::TfrmKtWPRTFVariableSet(QWidget* owner)
    : SmallDialog(owner, QStringLiteral(" Dokumentvariable einfügen")) {
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), eName = new QLineEdit);
    form->addRow(QStringLiteral("Wert"), eWert = new QLineEdit);
    Panel()->addLayout(form);
    Panel()->addStretch(1);
    resize(380, sizeHint().height());
}

// Both members take the typed text even after a cancel. Unlike the link dialog, an empty name
// still returns true with OK, so the caller has to check for it.
bool TfrmKtWPRTFVariableSet::execute() {
    eName->setText(edName);
    eWert->setText(edWert);
    eName->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    edName = eName->text();
    edWert = eWert->text();
    return ok;
}

// --- table properties ----------------------------------------------------------

TfrmKtVUVTabelleneigenschaften::TfrmKtVUVTabelleneigenschaften(QWidget* owner)
    : SmallDialog(owner, QStringLiteral("Tabelleneigenschaften")) {
    auto* name = new QFormLayout;
    name->addRow(QStringLiteral("Tabellenname"), edTableName = new QLineEdit);
    Panel()->addLayout(name);

    gbTabelle = new QGroupBox(QStringLiteral("Tabelle "));
    auto* t = new QFormLayout(gbTabelle);
    edTableWidth = Centimetres();
    edTableWidth->setToolTip(QStringLiteral("Breite der gesamten Tabelle"));
    t->addRow(QStringLiteral("Breite der Tabelle (cm)"), edTableWidth);
    cbTableAlign = new QComboBox;
    // The position in the list is the value passed in cbTableBoxAlign: 0 left, 1 centred, 2 right.
    // Reordering the entries would change what callers get; the same holds for the other two
    // lists.
    cbTableAlign->addItems({"links", "zentriert", "rechts"});
    t->addRow(QStringLiteral("Position der Tabelle auf Seite"), cbTableAlign);
    Panel()->addWidget(gbTabelle);

    gbSpalten = new QGroupBox(QStringLiteral("Spalten "));
    auto* c = new QFormLayout(gbSpalten);
    edCellWidth = Centimetres();
    edCellWidth->setToolTip(QStringLiteral("Breite der markierten Spalte(n)"));
    c->addRow(QStringLiteral("Spaltenbreite (cm)"), edCellWidth);
    cbVAlign = new QComboBox;
    cbVAlign->addItems({"oben", "zentriert", "unten"});
    cbVAlign->setToolTip(QStringLiteral("vertikalte Textausrichtung in den markierten Spalten"));
    c->addRow(QStringLiteral("Vertikale Ausrichtung"), cbVAlign);
    Panel()->addWidget(gbSpalten);

    gbZeilen = new QGroupBox(QStringLiteral("Zeilen "));
    auto* r = new QFormLayout(gbZeilen);
    edRowHeight = Centimetres();
    edRowHeight->setToolTip(QStringLiteral("Zeilenhöhe der markierten Zeile(n)"));
    cbRowFormat = new QComboBox;
    cbRowFormat->addItems({"mindestens", "genau"});
    auto* row = new QHBoxLayout;
    row->addWidget(edRowHeight);
    row->addWidget(cbRowFormat);
    r->addRow(QStringLiteral("Zeilenhöhe (cm)"), row);
    Panel()->addWidget(gbZeilen);
    Panel()->addStretch(1);
}

// The caller fills the value members and the three enable flags beforehand. The table name lies
// outside the groups and can be edited whatever the flags say.
bool TfrmKtVUVTabelleneigenschaften::execute() {
    edTableName->setText(eTableName);
    edTableWidth->setValue(eTableWidth);
    edCellWidth->setValue(eCellWidth);
    edRowHeight->setValue(eRowHeight);
    // Out-of-range indexes are pulled to the nearest entry: -1 becomes 0 and 7 becomes 2. After OK
    // the member holds the clamped index, not the one passed in.
    cbTableAlign->setCurrentIndex(std::clamp(cbTableBoxAlign, 0, 2));
    cbRowFormat->setCurrentIndex(std::clamp(cbRowheightFormat, 0, 1));
    cbVAlign->setCurrentIndex(std::clamp(cbVertAlign, 0, 2));
    gbTabelle->setEnabled(TableEnabled);
    gbSpalten->setEnabled(CellEnabled);
    gbZeilen->setEnabled(RowEnabled);
    if (exec() != QDialog::Accepted) return false;
    // Values of disabled groups are copied back as well. They come back as the controls took them,
    // so a width of 3.456 in a disabled group returns as 3.46.
    eTableName = edTableName->text();
    eTableWidth = edTableWidth->value();
    eCellWidth = edCellWidth->value();
    eRowHeight = edRowHeight->value();
    cbTableBoxAlign = cbTableAlign->currentIndex();
    cbRowheightFormat = cbRowFormat->currentIndex();
    cbVertAlign = cbVAlign->currentIndex();
    return true;
}

} // namespace kesto
