/*
 * Converts between bytes in a named code page and UTF-16. The cp1252 path uses the table in the
 * header and is also the fallback for names Qt does not know; other names go through Qt's
 * converters. Encoding reports loss through an optional flag that is set but never cleared, so the
 * caller starts it at false and may share it between calls.
 */
#include "platform/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kesto::platform {

int UnicodeToCp1252(char16_t c) {
    // 0x80 to 0x9F is left to the table search: U+20AC gives 0x80 and U+0081 gives itself, but
    // U+0080 is not in the table and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int b = 0x80; b < 0xA0; ++b)
        if (kCp1252ToUnicode[size_t(b)] == c) return b;
    return -1;
}

QString FromCp1252(QByteArrayView bytes) {
    QString r(bytes.size(), Qt::Uninitialized);
    QChar* out = r.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(bytes[i])));
    return r;
}

QByteArray ToCp1252(QStringView text, char replacement, bool* lossy) {
    QByteArray r(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = UnicodeToCp1252(text[i].unicode());
        if (b < 0) {
            r[i] = replacement;
            if (lossy) *lossy = true;
        } else {
            r[i] = char(b);
        }
    }
    return r;
}

namespace {
bool IsCp1252Name(const char* name) {
    // A null name means cp1252, so an unknown number from CodePageName() can be passed straight on
    // to the conversions.
    return !name || qstricmp(name, "windows-1252") == 0 || qstricmp(name, "cp1252") == 0;
}
} // namespace

QString DecodeCodePage(QByteArrayView bytes, const char* codecName) {
    // Using the table here, not Qt, keeps the five undefined bytes reversible.
    if (IsCp1252Name(codecName)) return FromCp1252(bytes);
    QStringDecoder dec(codecName);
    if (!dec.isValid()) return FromCp1252(bytes);
    return dec.decode(bytes);
}

QByteArray EncodeCodePage(QStringView text, const char* codecName, bool* lossy) {
    if (IsCp1252Name(codecName)) return ToCp1252(text, char(0x1A), lossy);
    QStringEncoder enc(codecName);
    if (!enc.isValid()) return ToCp1252(text, char(0x1A), lossy);
    QByteArray r = enc.encode(text);
    if (enc.hasError() && lossy) *lossy = true;
    return r;
}

const char* CodePageName(int codePage) {
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "EUC-KR";
    case 950:
        return "Big5";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10000:
        return "macintosh";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace kesto::platform
