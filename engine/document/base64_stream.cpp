#include "engine/document/base64_stream.h"

#include "engine/document/document_startup.h"

#include <QByteArray>

namespace verbora {

int64_t Base64DecodeStream(QByteArrayView text, QIODevice* Dest) {
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int n = 0;
    for (char ch : text) {
        const uint8_t c = uint8_t(ch);
        if (c == '=' || !WPBase64Valid(c)) continue;
        acc = (acc << 6) | WPBase64Value(c);
        if (++n == 4) {
            out.append(char(acc >> 16)).append(char(acc >> 8)).append(char(acc));
            acc = 0;
            n = 0;
        }
    }
    // A last group without its padding: two characters hold one byte,
    // three hold two; a single character holds no whole byte.
    if (n == 2)
        out.append(char(acc >> 4));
    else if (n == 3)
        out.append(char(acc >> 10)).append(char(acc >> 2));
    if (Dest && !out.isEmpty()) Dest->write(out);
    return out.size();
}

} // namespace verbora
