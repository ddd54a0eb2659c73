#pragma once
// The entries of a selection-text field: its source read as a comma list,
// where quoted entries may hold commas and blanks ("Hallo,Tach,\"Moin Moin\"").
#include <QString>
#include <QStringList>

namespace kesto {

QStringList SplitChoiceList(const QString& source);

} // namespace kesto
