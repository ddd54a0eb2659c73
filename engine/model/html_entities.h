#pragma once
// Character entity references of HTML and XML texts.
#include <QByteArrayView>

namespace verbora {

constexpr int kHtmlEntityCount = 120;

// The character code of an entity name given without "&" and ";":
// "#65" decimal, "#x41" and "#$41" hexadecimal, or one of the named
// entities (exact case first, then without regard to case). A numeric
// reference that is no number or lies above U+10FFFF gives 0; surrogate
// values are answered as they are, so that a reader can join the two
// halves of a character outside the basic plane. Unknown names give -1.
int HtmlEntityToCode(QByteArrayView name);

} // namespace verbora
