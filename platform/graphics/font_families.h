#pragma once
// The font-database family of a font file, registered once: the painter
// of paged devices takes its fonts from the database so that the PDF and
// printer engines know them by their file.
#include <QString>

namespace kesto::platform {

// The family the file was registered under; empty when it cannot be.
QString RegisteredFontFamily(const QString& path);

} // namespace kesto::platform
