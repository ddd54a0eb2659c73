#pragma once
// The input slots (trays) of a CUPS printer, by the names CUPS gives them.
#include <QString>
#include <QStringList>

namespace kesto::platform {

// The printer's "media-source" values in the order CUPS lists them; empty
// for an unknown printer or when the scheduler cannot be reached.
QStringList CupsInputSlots(const QString& printerName);

} // namespace kesto::platform
