#pragma once
// The program's icon, drawn for the project: a blue sheet with a folded
// corner and the letter K.
#include <QIcon>
#include <QPixmap>

namespace kesto {

QPixmap KestoIconPixmap(int size);
QIcon KestoAppIcon();

} // namespace kesto
