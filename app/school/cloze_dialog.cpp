/*
 * Asks for one search word in a modal dialog and hands it back to the caller. The constructor
 * builds the controls and wires the two buttons to accept and reject; execute then places the
 * window, runs it and copies the field into edSuchwort. The result depends on both the button and
 * the text, so callers go by the return value and not by edSuchwort alone.
 */
#include "app/school/cloze_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kesto {

TfrmLueckentext::TfrmLueckentext(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Lückentext"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Suchwort:")));
    eSuchwort = new QLineEdit;
    eSuchwort->setToolTip(QStringLiteral("Jedes Vorkommen des Suchwortes im Text markieren"));
    v->addWidget(eSuchwort);
    auto* note = new QLabel(
        QStringLiteral("Im markierten Text wird das Suchwort durch eine Lücke aus Leerzeichen "
                       "ersetzt."));
    note->setWordWrap(true);
    v->addWidget(note);
    auto* sample = new QLabel(QStringLiteral("_ _ _ _ _ _ _"));
    sample->setAlignment(Qt::AlignCenter);
    v->addWidget(sample);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btOK = new QPushButton(QStringLiteral("&OK"));
    btOK->setDefault(true);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"));
    row->addWidget(btOK);
    row->addWidget(btAbbrechen);
    v->addLayout(row);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 170);
}

bool TfrmLueckentext::execute() {
    // Centred on the screen, not on the window that asks.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The field is not filled from edSuchwort, so a word set there beforehand is not shown. A
    // second run of the same object shows the text left from the first.
    eSuchwort->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    // Copied after Abbrechen too, so the old value is lost either way. The text is not trimmed: a
    // single blank counts as a word and returns true.
    edSuchwort = eSuchwort->text();
    return ok && !edSuchwort.isEmpty();
}

} // namespace kesto
