// Base64 decoding for embedded object data.
#include "engine/model/base64_decode.h"

#include <QByteArray>
#include <QIODevice>

namespace verbora {

namespace {
// Maps a character to its six-bit value, so "a" gives 26 and "0" gives 52; -1 makes Decode skip
// the character.
int SixBits(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes a run of 8-bit characters; `next(c)` yields them one by one.
template <class Next> int64_t Decode(Next next, QIODevice* Dest) {
    if (!Dest) return 0;
    QByteArray out;
    uint32_t group = 0;
    int count = 0;
    uint8_t c = 0;
    while (next(c)) {
        // Leaves only the loop, so an unfinished group is still written out below.
        if (c == '=') break;
        const int v = SixBits(c);
        if (v < 0) continue;
        group = (group << 6) | uint32_t(v);
        if (++count == 4) {
            // The cast to char keeps the low eight bits, so the shifts need no mask.
            out.append(char(group >> 16));
            out.append(char(group >> 8));
            out.append(char(group));
            group = 0;
            count = 0;
        }
    }
    // A final group of two characters holds one byte, of three two bytes.
    if (count == 2) {
        // Twelve bits are held and the low four dropped: "TQ" gives 1232, shifted to 77, "M". A
        // single leftover character has only six bits and yields nothing.
        out.append(char(group >> 4));
    } else if (count == 3) {
        out.append(char(group >> 10));
        out.append(char(group >> 2));
    }
    // A short or failed write returns 0, the same as empty output.
    return Dest->write(out) == out.size() ? out.size() : 0;
}
} // namespace

int64_t Base64DecodeStream(QIODevice* Source, QIODevice* Dest) {
    if (!Source) return 0;
    Source->seek(0);
    const QByteArray data = Source->readAll();
    qsizetype i = 0;
    return Decode(
        [&](uint8_t& c) {
            if (i >= data.size()) return false;
            c = uint8_t(data[i++]);
            return true;
        },
        Dest);
}

int64_t Base64DecodeString(const QString& Text, int32_t StartIndex, QIODevice* Dest) {
    // Index 1 and anything lower start at the first character; an index past the end decodes
    // nothing.
    qsizetype i = std::max<int32_t>(StartIndex, 1) - 1;
    return Decode(
        [&](uint8_t& c) {
            if (i >= Text.size()) return false;
            c = uint8_t(Text[i++].unicode() & 0xFF);
            return true;
        },
        Dest);
}

} // namespace verbora
