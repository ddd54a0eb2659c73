#pragma once
// Lists of names and values joined with commas; items holding blanks,
// control characters, commas or quotes are quoted, quotes doubled.
#include <QByteArray>
#include <QList>

namespace verbora {

// quoteEmpty: an empty item of a longer list is written as "".
QByteArray XmlCommaText(const QList<QByteArray>& items, bool quoteEmpty);

} // namespace verbora
