#pragma once
// The controls and choosers the grade table and check-box table builders
// share: spin boxes with German decimals, the font label, the font dialog
// and the chooser of an entry file.
#include <QFont>
#include <QString>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace kesto {

// Centimetres from 0 to 50 in steps of 0.1, with a decimal comma.
QDoubleSpinBox* NewCentimetreBox(double value = 0);
// A whole number from `from` to `to`, German digits.
QSpinBox* NewNumberBox(int from, int to, int value = 0);
// The label names the font ("Arial 9") in that font.
void ShowFontOn(QLabel* label, const QFont& font);
// The font dialog: true with the font chosen, false (font unchanged) when
// cancelled.
bool ChooseFontInDialog(QWidget* owner, QFont& font);
// A ".txt" entry file to save or to open; empty when cancelled.
QString ChooseEntryFile(QWidget* owner, const QString& title, const QString& folder, bool save);

} // namespace kesto
