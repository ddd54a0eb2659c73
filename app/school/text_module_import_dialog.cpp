/*
 * Builds a modal dialog that collects the settings for a text-module import and leaves them in its
 * public widgets; it reads no modules and deletes nothing itself. The constructor lays out the
 * widgets, then execute adapts them to the chosen file and blocks until the user closes the
 * dialog. The number field governs the delete box, both while typing and once before showing.
 */
#include "app/school/text_module_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

TfrmDLGTBImport::TfrmDLGTBImport(QWidget* owner, int sammlungID, const QStringList& bereiche,
                                 const QString& gruppenbezeichnung)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto* main = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Textbausteine importieren"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    main->addWidget(heading);
    lFile = new QLabel(this);
    main->addWidget(lFile);

    auto* group = new QGroupBox(QStringLiteral(" Einfügen in: "), this);
    auto* form = new QFormLayout(group);
    eBausteinsammlungID = new QLineEdit(group);
    // Anything below 2 becomes 1, so 0 and -5 both show 1 while 7 stays 7. cbDelete does not exist
    // yet, which is why textChanged is connected only at the end.
    eBausteinsammlungID->setText(QString::number(sammlungID < 2 ? 1 : sammlungID));
    form->addRow(QStringLiteral("Bausteinsammlung Nr."), eBausteinsammlungID);
    cbFachbereich = new QComboBox(group);
    cbFachbereich->setEditable(true);
    // Added ahead of bereiche so that index 0 selects it even when that list is empty.
    cbFachbereich->addItem(kFromFile);
    cbFachbereich->addItems(bereiche);
    cbFachbereich->setCurrentIndex(0);
    cbFachbereich->setToolTip(
        QStringLiteral("Die Bausteine werden genau dem angegebenen Fachbereich zugeordnet, "
                       "unabhängig von den Angaben in der Datei"));
    form->addRow(gruppenbezeichnung, cbFachbereich);
    main->addWidget(group);

    cbDelete = new QCheckBox(QStringLiteral(" Alle eigenen Bausteine vorher löschen"), this);
    main->addWidget(cbDelete);
    auto* note = new QLabel(
        QStringLiteral("Alle in der ausgewählten Datei enthaltenen Bausteine werden eingelesen "
                       "und in die eigene Bausteinsammlung übernommen. Vorhandene Bausteine mit "
                       "gleichen Kürzeln werden aktualisiert und durch die Version aus der Datei "
                       "ersetzt."),
        this);
    note->setWordWrap(true);
    main->addWidget(note);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    bOK = new QPushButton(QStringLiteral("Weiter"), this);
    bOK->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    main->addLayout(buttons);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Deleting first only happens for a collection above 0: the box is
    // offered only then, so the dialog never promises a deletion it does
    // not make (an exchange file keeps its own collections, field empty).
    connect(eBausteinsammlungID, &QLineEdit::textChanged, this, [this] { UpdateDeleteBox(); });
    resize(420, sizeHint().height());
}

void TfrmDLGTBImport::UpdateDeleteBox() {
    bool ok = false;
    // Empty, non-numeric or overflowing text leaves ok false; " 12 " parses as 12, while "0"
    // parses but fails the range test.
    const int n = eBausteinsammlungID->text().trimmed().toInt(&ok);
    const bool enable = ok && n > 0;
    // Disabling alone would keep the tick, and isChecked() would still return true. The tick does
    // not come back when the number becomes valid again.
    if (!enable) cbDelete->setChecked(false);
    cbDelete->setEnabled(enable);
}

bool TfrmDLGTBImport::execute(const QString& AFile) {
    lFile->setText(QStringLiteral("aus Datei: ") + QFileInfo(AFile).fileName());
    if (QFileInfo(AFile).suffix().toUpper() == QStringLiteral("KTTBS"))
        eBausteinsammlungID->clear();
    // Needed even without clear(), since textChanged fires only on a change and the box would
    // otherwise keep its initial state.
    UpdateDeleteBox();
    return exec() == QDialog::Accepted;
}

} // namespace kesto
