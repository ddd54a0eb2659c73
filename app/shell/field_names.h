#pragma once
// The names of the program's own field objects as documents store them,
// for the window's clicks and commands and the school dialogs that insert
// them.
#include <QString>

namespace kesto {

// A check box of the program's own, and the name other programs give one.
inline const QString kAnkreuzfeld = QStringLiteral("ANKREUZFELD");
inline const QString kCheckBoxField = QStringLiteral("CHECKBOX");
// A field that offers the text modules of a collection to choose from.
inline const QString kTextblockField = QStringLiteral("TEXTBLOCKAUSWAHLFELD");

} // namespace kesto
