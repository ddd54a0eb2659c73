/*
 * Builds a modal dialog that narrows an export by collection, area, rating and mark, then asks for
 * the target file. The constructor fills the boxes and execute() preselects the area and runs the
 * dialog. The save button runs Save(), which copies the choices into the public result fields and
 * accepts only once a file name is chosen. Nothing is exported here: the caller reads the fields
 * after execute() returned true and writes the file in the format its suffix names.
 */
#include "app/school/text_module_export_dialog.h"

#include "engine/editor/rich_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

namespace {

const QString kSaveTitle = QStringLiteral("Textbausteindatei speichern unter...");
const QString kFilter = QStringLiteral(
    "Kesto Textbausteindatei|*.kttbs|Textbausteindatei|*.tbs|Exceldatei|*.xls|CSV-Datei|*.csv|"
    "DBF-Datei|*.dbf|SQLite-Datei|*.db");

} // namespace

// Zero and negative numbers both mean all collections and give the plain name; 3 gives
// "Kesto_Textbausteine-3.kttbs".
QString TfrmDLGTBExport::ProposedName(int sammlung) {
    return sammlung <= 0 ? QStringLiteral("Kesto_Textbausteine.kttbs")
                         : QStringLiteral("Kesto_Textbausteine-") + QString::number(sammlung) +
                               QStringLiteral(".kttbs");
}

TfrmDLGTBExport::TfrmDLGTBExport(QWidget* owner, int sammlungID, const QStringList& sammlungen,
                                 const QStringList& bereiche, const QString& gruppenbezeichnung)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto* main = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Textbausteine exportieren"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    main->addWidget(heading);

    auto* group = new QGroupBox(QStringLiteral(" Bausteine auswählen "), this);
    auto* form = new QFormLayout(group);
    cbSammlung = new QComboBox(group);
    QStringList numbers = sammlungen;
    // Empty entries go, and collection 1 is offered even when the list passed in lacks it.
    numbers.removeAll(QString());
    if (!numbers.contains(QStringLiteral("1"))) numbers.prepend(QStringLiteral("1"));
    cbSammlung->addItem(kAll);
    cbSammlung->addItems(numbers);
    const int at = cbSammlung->findText(QString::number(sammlungID));
    // Index 0 is the "all" entry and findText returns -1 for an unknown number, so both end at
    // "all".
    cbSammlung->setCurrentIndex(at > 0 ? at : 0);
    form->addRow(QStringLiteral("Bausteinsammlung Nr."), cbSammlung);
    cbFachbereich = new QComboBox(group);
    cbFachbereich->addItem(kAll);
    cbFachbereich->addItems(bereiche);
    form->addRow(gruppenbezeichnung, cbFachbereich);
    cbWertung = new QComboBox(group);
    cbWertung->addItem(kAll);
    for (int i = 1; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    form->addRow(QStringLiteral("Wertungsstufe"), cbWertung);
    auto* markRow = new QHBoxLayout();
    cbNurMarkierte =
        new QCheckBox(QStringLiteral("  Nur markierte Bausteine (gelber Stern)"), group);
    lStar = new QLabel(QStringLiteral("★"), group);
    lStar->setStyleSheet(QStringLiteral("color: #e0b000; font-size: 16px;"));
    lStar->setVisible(false);
    markRow->addWidget(cbNurMarkierte);
    markRow->addWidget(lStar);
    markRow->addStretch();
    form->addRow(markRow);
    connect(cbNurMarkierte, &QCheckBox::toggled, lStar, &QLabel::setVisible);
    main->addWidget(group);

    auto* note = new QLabel(
        QStringLiteral("Die ausgewählten Bausteine werden in einer eigenen Bausteindatei "
                       "gespeichert. Diese Datei können die anderen Schulprogramme lesen, und "
                       "Sie können sie an andere Benutzer weitergeben."),
        this);
    note->setWordWrap(true);
    main->addWidget(note);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    bSave = new QPushButton(QStringLiteral(" Speichern"), this);
    bSave->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(bSave);
    buttons->addWidget(bCancel);
    main->addLayout(buttons);
    // Connected to Save() instead of accept(), so cancelling the file dialog leaves this one open
    // with its choices kept.
    connect(bSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(440, sizeHint().height());
}

// The "all" entry does not parse as a number and so yields 0, the value ProposedName() and the
// export selection take as no restriction.
int TfrmDLGTBExport::ChosenSammlung() const {
    bool ok = false;
    const int n = cbSammlung->currentText().toInt(&ok);
    return ok ? n : 0;
}

void TfrmDLGTBExport::Save() {
    const int sammlung = ChosenSammlung();
    // Qt's own widget dialog: the same on every desktop, and tests drive it.
    QFileDialog fd(this, kSaveTitle);
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setAcceptMode(QFileDialog::AcceptSave);
    // Added only to a name typed without a suffix; since the suffix decides the export format,
    // such a name gives a stream file.
    fd.setDefaultSuffix(QStringLiteral("tbs"));
    const QStringList filters = verbora::WPFilterToQt(kFilter);
    fd.setNameFilters(filters);
    if (!filters.isEmpty()) fd.selectNameFilter(filters.first());
    fd.selectFile(ProposedName(sammlung));
    // Returns before any result field is written, so a cancelled file dialog changes nothing.
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return;
    ExportFile = fd.selectedFiles().first();
    SammlungID = sammlung;
    // Without a chosen area this holds the text of kAll, not an empty string; the caller has to
    // compare against it.
    Fachbereich = cbFachbereich->currentText().trimmed();
    bool ok = false;
    const int w = cbWertung->currentText().toInt(&ok);
    Wertungsstufe = ok ? w : 0;
    NurMarkierte = cbNurMarkierte->isChecked();
    // Comes last because it ends exec(), after which the caller reads the fields.
    accept();
}

bool TfrmDLGTBExport::execute(const QString& AFachbereich) {
    // An empty or unknown area selects "all"; the other boxes keep what they showed.
    const int at = AFachbereich.isEmpty() ? -1 : cbFachbereich->findText(AFachbereich);
    cbFachbereich->setCurrentIndex(at > 0 ? at : 0);
    return exec() == QDialog::Accepted;
}

} // namespace kesto
