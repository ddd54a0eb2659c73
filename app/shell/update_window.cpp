/*
 * Builds a small dialog with a bold title, the installed version and one close button, fills it
 * from the program object and runs it modally, so that only accepting it through the button makes
 * the result true.
 */
#include "app/shell/update_window.h"

#include "app/shell/kt_prog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

namespace {
const QString kTitleBand = QStringLiteral("Softwareupdates");
const QString kVersionPrefix = QStringLiteral("Installierte Version:    ");
const QString kCloseCaption = QStringLiteral(" Schließen");
const QString kCloseHint = QStringLiteral("Fenster schließen");
} // namespace

TfrmUpdates::TfrmUpdates(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUpdates"));
    // CustomizeWindowHint turns off the default title bar buttons, so only the title is left
    // there.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* band = new QLabel(kTitleBand, this);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    layout->addWidget(band);
    FVersion = new QLabel(this);
    FVersion->setObjectName(QStringLiteral("lbAktuelleVersion"));
    layout->addWidget(FVersion);
    FClose = new QPushButton(kCloseCaption, this);
    FClose->setToolTip(kCloseHint);
    layout->addWidget(FClose, 0, Qt::AlignRight);
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmUpdates::Prepare(const TKtProg* prog) {
    // With a null object the caption falls back to the default name and nothing follows the
    // version prefix.
    const QString name = prog ? prog->PName : TKtProg::kDefaultPName;
    setWindowTitle(QStringLiteral(" ") + name);
    FVersion->setText(kVersionPrefix + (prog ? prog->PVersion : QString()));
}

bool TfrmUpdates::execute(const TKtProg* prog) {
    Prepare(prog);
    // Subtracting half the dialog's size turns the parent's centre into the dialog's top left
    // corner: centre 500, half width 100, left edge 400.
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    return exec() == QDialog::Accepted;
}

} // namespace kesto
