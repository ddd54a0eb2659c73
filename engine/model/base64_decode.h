#pragma once
// Base64 decoding of embedded object data as the readers find it: the
// standard alphabet, every other character except "=" skipped (line
// breaks, blanks), and "=" closing the data.
#include <QString>
#include <cstdint>

class QIODevice;

namespace verbora {

// Decodes the whole of Source, from its start, into Dest; the number of
// bytes written.
int64_t Base64DecodeStream(QIODevice* Source, QIODevice* Dest);
// Decodes the low bytes of the characters of Text from the 1-based index
// StartIndex to the end into Dest; the number of bytes written.
int64_t Base64DecodeString(const QString& Text, int32_t StartIndex, QIODevice* Dest);

} // namespace verbora
