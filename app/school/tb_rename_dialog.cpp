/*
 * Asks for the old and the new name of a subject area and renames it in the store's current
 * collection. DLGBereichRename creates the dialog; execute fills it from the store, waits, and
 * leaves the trimmed names in the two string members. UpdateButtons follows both text fields, so
 * the button obeys TBRenameAllowed while the user types. Afterwards the area list is read again
 * and the store's area filter takes the new name.
 */
#include "app/school/tb_rename_dialog.h"

#include "app/school/tb_table_rules.h"
#include "app/school/text_modules.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

namespace kp = kesto::platform;

namespace {

// The collection is part of the condition, so an area of the same name in another collection keeps
// its name.
const QString kRename = QStringLiteral(
    "UPDATE Textbausteine SET Fachbereich=:FachbereichNeu WHERE (SammlungID=:SammlungID) AND "
    "(Fachbereich=:FachbereichAlt)");

} // namespace

TfrmBereichRename::TfrmBereichRename(TKtTextbausteine& store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setWindowTitle(QStringLiteral(" Textbausteinsammlung"));
    auto* layout = new QVBoxLayout(this);
    lbTitel = new QLabel(this);
    QFont bold = lbTitel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lbTitel->setFont(bold);
    cbAlt = new QComboBox(this);
    cbAlt->setEditable(true);
    cbAlt->setMinimumContentsLength(20);
    edNeu = new QLineEdit(this);
    auto* buttons = new QHBoxLayout;
    btnAusfuehren = new QPushButton(QStringLiteral("Ausführen"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAusfuehren->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnAusfuehren);
    buttons->addWidget(btnAbbrechen);
    layout->addWidget(lbTitel);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Alte Bezeichnung"), this));
    layout->addWidget(cbAlt);
    layout->addWidget(new QLabel(QStringLiteral("Neue Bezeichnung"), this));
    layout->addWidget(edNeu);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(360, 220);
    // Clicking into the old name starts the choice again.
    cbAlt->installEventFilter(this);
    // In an editable box a click on the text goes to the inner line edit, not to the box, so both
    // need the filter.
    if (cbAlt->lineEdit()) cbAlt->lineEdit()->installEventFilter(this);
    connect(cbAlt, &QComboBox::currentTextChanged, this, [this] { UpdateButtons(); });
    connect(edNeu, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(btnAusfuehren, &QPushButton::clicked, this, [this] {
        if (!TBRenameAllowed(cbAlt->currentText(), edNeu->text())) return;
        accept();
    });
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBereichRename::UpdateButtons() {
    btnAusfuehren->setEnabled(TBRenameAllowed(cbAlt->currentText(), edNeu->text()));
}

bool TfrmBereichRename::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == cbAlt || watched == cbAlt->lineEdit())) {
        edNeu->clear();
        edNeu->setFocus();
    }
    // The click is watched but not consumed, so the box still reacts to it.
    return QDialog::eventFilter(watched, event);
}

bool TfrmBereichRename::execute(const QString& ABezeichnungAlt) {
    lbTitel->setText(FStore.Gruppenbezeichnung + QStringLiteral(" umbenennen"));
    cbAlt->clear();
    cbAlt->addItems(FStore.Bereiche);
    // Set after addItems, which would otherwise leave the first area showing. The name need not be
    // in the list.
    cbAlt->setEditText(ABezeichnungAlt);
    edNeu->clear();
    // Called directly because texts that did not change send no signal, and the button would keep
    // its old state.
    UpdateButtons();
    edNeu->setFocus();
    if (exec() != QDialog::Accepted) return false;
    BezeichnungAlt = cbAlt->currentText().trimmed();
    BezeichnungNeu = edNeu->text().trimmed();
    return true;
}

void TKtTextbausteine::DLGBereichRename(const QString& ABezeichnungAlt, QString& ABezeichnungNeu,
                                        QWidget* ASender) {
    TfrmBereichRename dialog(*this, ASender);
    QString neu;
    if (dialog.execute(ABezeichnungAlt)) {
        neu = dialog.BezeichnungNeu;
        // TBRenameAllowed sees the untrimmed text, so a new name of blanks passes it and arrives
        // here empty; no update is run then.
        if (!neu.isEmpty()) {
            // Named parameters only: the names are the user's text.
            kp::SqlQuery q(QY.Connection());
            if (q.Connection() && q.Connection()->IsOpen()) {
                q.SetSQL(kRename);
                q.BindText(QStringLiteral("FachbereichNeu"), neu);
                q.BindInteger(QStringLiteral("SammlungID"), ASammlungID);
                q.BindText(QStringLiteral("FachbereichAlt"), dialog.BezeichnungAlt);
                q.ExecSQL();
            }
        }
    }
    // Runs after a cancel too: neu is then empty, which lifts the area filter and tells the caller
    // that there is no new name.
    SetFachbereiche();
    ABereich = neu;
    ABezeichnungNeu = neu;
}

} // namespace kesto
