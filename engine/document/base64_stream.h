#pragma once
// Base64 decoding of text-object data. Characters outside the alphabet
// (blanks, line breaks, "=") are skipped; a final group of two or three
// characters decodes to one or two bytes, padded or not.
#include <QByteArrayView>
#include <QIODevice>
#include <cstdint>

namespace verbora {

// Writes the decoded bytes to Dest (when given) and returns their number.
int64_t Base64DecodeStream(QByteArrayView text, QIODevice* Dest);

} // namespace verbora
