/*
 * Builds input controls that are fully set up and wraps the font and file dialogs so that a caller
 * gets a plain result back. The two spin boxes are made without a parent, so the caller owns each
 * until a layout or parent takes it.
 */
#include "app/school/table_builder_widgets.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

namespace kesto {

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

QDoubleSpinBox* NewCentimetreBox(double value) {
    auto* s = new QDoubleSpinBox;
    s->setLocale(kGerman);
    s->setDecimals(1);
    s->setSingleStep(0.1);
    // Decimals and range come before the value, because the box rounds and clamps what it is
    // given: 2.34 becomes 2.3 and 60 becomes 50.
    s->setRange(0, 50);
    s->setValue(value);
    return s;
}

QSpinBox* NewNumberBox(int from, int to, int value) {
    auto* s = new QSpinBox;
    s->setLocale(kGerman);
    // Set before the value: a new box ends at 99 and would cut 150 down to that.
    s->setRange(from, to);
    s->setValue(value);
    return s;
}

void ShowFontOn(QLabel* label, const QFont& font) {
    label->setText(font.family() + u' ' + QString::number(font.pointSize()));
    label->setFont(font);
}

bool ChooseFontInDialog(QWidget* owner, QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, owner);
    if (ok) font = chosen;
    return ok;
}

QString ChooseEntryFile(QWidget* owner, const QString& title, const QString& folder, bool save) {
    QFileDialog d(owner, title, folder, QStringLiteral("Textdatei (*.txt)"));
    d.setDefaultSuffix(QStringLiteral("txt"));
    d.selectFile(QStringLiteral("*.txt"));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
    return d.selectedFiles().first();
}

} // namespace kesto
