#pragma once
// The button row at the foot of the program's own dialogs.
#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace kesto {

// A row at the right: okText (the default button, accepts) and "Abbrechen"
// (rejects), added to layout.
void OkCancelRow(QDialog* d, QVBoxLayout* layout, const QString& okText, QPushButton*& ok,
                 QPushButton*& cancel);

} // namespace kesto
