/*
 * Builds a right-aligned pair of accept and reject buttons for a dialog. The dialog is their
 * parent and so frees them; ok and cancel are handed back for further use by the caller.
 */
#include "app/shell/dialog_rows.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

void OkCancelRow(QDialog* d, QVBoxLayout* layout, const QString& okText, QPushButton*& ok,
                 QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok = new QPushButton(okText, d);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Abbrechen"), d);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

} // namespace kesto
