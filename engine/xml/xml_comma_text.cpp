/*
 * Joins byte strings into one comma-separated line, quoting just the items that need it.
 */
#include "engine/xml/xml_comma_text.h"

namespace verbora {

QByteArray XmlCommaText(const QList<QByteArray>& items, bool quoteEmpty) {
    QByteArray out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i) out.append(',');
        const QByteArray& s = items[i];
        // A lone empty item stays unquoted even with quoteEmpty, so its list gives the same empty
        // result as an empty list.
        bool quote = quoteEmpty && s.isEmpty() && items.size() > 1;
        for (char c : s)
            if (static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"') quote = true;
        if (!quote) {
            out.append(s);
            continue;
        }
        out.append('"');
        for (char c : s) {
            if (c == '"') out.append('"');
            out.append(c);
        }
        out.append('"');
    }
    return out;
}

} // namespace verbora
