/*
 * Builds one code point from a lead byte and the continuation bytes the reader delivers next, and
 * gives U+FFFD when they do not fit together.
 */
#include "engine/document/text_reader_utf8.h"

#include "engine/document/text_reader.h"
#include "platform/codepage.h"

namespace verbora {

char32_t ReadUtf8Rest(TWPCustomTextReader& reader, int32_t lead, Utf8StrayByte stray) {
    int more = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = char32_t(lead & 0x1F);
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = char32_t(lead & 0x0F);
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = char32_t(lead & 0x07);
    } else {
        return stray == Utf8StrayByte::Cp1252
                   ? char32_t(kesto::platform::Cp1252ToUnicode(uint8_t(lead)))
                   : char32_t(0xFFFD);
    }
    for (int i = 0; i < more; ++i) {
        const int32_t c = reader.ReadChar();
        if (c < 0 || (c & 0xC0) != 0x80) {
            // A negative value is no byte, so there is nothing to put back.
            if (c >= 0) reader.UnreadChars(1);
            return 0xFFFD;
        }
        // Each byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        cp = (cp << 6) | char32_t(c & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

} // namespace verbora
