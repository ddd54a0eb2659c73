/*
 * Turns numbers, text and dates into the exact characters a PDF file or its XMP metadata holds,
 * and packs and hashes byte streams. Num, AppendNum and Factor share one formatter, and TextString
 * picks between the literal and the hex form of a string. The functions keep no state between
 * calls. The two classes do: Deflater holds its compressor from one pack to the next, and
 * StreamHash gathers bytes through add until value is asked for.
 */
#include "platform/pdfengine/pdf_util.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kesto::pdfengine {

namespace {

// Num's characters into `buf` (at least 64 bytes) with at most `decimals`
// decimals; their count.
size_t NumChars(double v, char* buf, int decimals = 4) {
    // PDF has no way to write an infinity or a NaN, so they become 0.
    if (!std::isfinite(v)) {
        buf[0] = '0';
        return 1;
    }
    // Indexed by `decimals`, which therefore has to lie in 0 to 7.
    static constexpr double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    const double scale = kScales[decimals];
    // Rounding comes first so that the tests below see the value as it will be written: 1.23456
    // with four decimals becomes 12346 / 10000 = 1.2346.
    const double r = std::nearbyint(v * scale) / scale;
    // Also true for negative zero, so -0.00001 is written as "0" and not "-0".
    if (r == 0) {
        buf[0] = '0';
        return 1;
    }
    // Most numbers of a page are whole device units.
    if (std::fabs(r) < 1e15 && r == std::trunc(r))
        return size_t(std::to_chars(buf, buf + 64, int64_t(r)).ptr - buf);
    // Fixed format keeps exponents out, which PDF numbers do not allow. A value too long for the
    // buffer, such as 1e70 with its 71 digits, is reported as an error and written as 0.
    const auto written = std::to_chars(buf, buf + 64, r, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) {
        buf[0] = '0';
        return 1;
    }
    char* end = written.ptr;
    // Trailing zeros and a trailing point are left out.
    if (std::find(buf, end, '.') != end) {
        // Runs only when there is a point, so the zeros of a whole number like 100 are kept;
        // "2.5000" ends as "2.5".
        while (end > buf && end[-1] == '0')
            --end;
        if (end > buf && end[-1] == '.') --end;
    }
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
        buf[0] = '0';
        return 1;
    }
    return size_t(end - buf);
}

} // namespace

std::string Num(double v) {
    char buf[64];
    return std::string(buf, NumChars(v, buf));
}

void AppendNum(std::string& out, double v) {
    char buf[64];
    out.append(buf, NumChars(v, buf));
}

std::string Factor(double v) {
    char buf[64];
    return std::string(buf, NumChars(v, buf, 7));
}

std::string Int(int64_t v) {
    // The longest value, the lowest int64_t, takes 20 characters, so the conversion cannot fail.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string LiteralString(std::string_view bytes) {
    std::string s = "(";
    for (unsigned char c : bytes) {
        switch (c) {
        // Parentheses are escaped even where they are balanced, which saves matching them up.
        case '(':
            s += "\\(";
            break;
        case ')':
            s += "\\)";
            break;
        case '\\':
            s += "\\\\";
            break;
        // A bare carriage return inside a literal string would be read back as a line feed, so it
        // has to be escaped.
        case '\r':
            s += "\\r";
            break;
        case '\n':
            s += "\\n";
            break;
        default:
            if (c < 32 || c >= 127) {
                char buf[8];
                // Three octal digits every time: byte 7 followed by the character 1 gives \0071,
                // where a shorter \71 would be read as one other byte.
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                s += buf;
            } else {
                s += char(c);
            }
        }
    }
    s += ')';
    return s;
}

std::string HexString(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "<";
    // Two digits a byte and the two angle brackets.
    s.reserve(bytes.size() * 2 + 2);
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    s += '>';
    return s;
}

std::string TextString(const std::u16string& text) {
    bool plain = true;
    for (char16_t c : text)
        if (c < 32 || c > 126) plain = false;
    // Every unit is between 32 and 126 here, so narrowing to char loses nothing.
    if (plain) return LiteralString(std::string(text.begin(), text.end()));
    std::string bytes = "\xFE\xFF";
    for (char16_t c : text) {
        // High byte first, as the mark announces. Surrogate pairs need no care, being UTF-16
        // already: a lone U+00E9 becomes <FEFF00E9>.
        bytes += char(c >> 8);
        bytes += char(c & 0xFF);
    }
    return HexString(bytes);
}

std::string Name(std::string_view name) {
    std::string s = "/";
    for (unsigned char c : name) {
        if (c <= 32 || c >= 127 ||
            std::string_view("#()<>[]{}/%").find(char(c)) != std::string_view::npos) {
            char buf[4];
            // The space is escaped too, since it would end the name: "A B" becomes /A#20B.
            std::snprintf(buf, sizeof buf, "#%02X", c);
            s += buf;
        } else {
            s += char(c);
        }
    }
    return s;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // What a byte yields when no branch below takes it: a stray continuation byte or a
        // sequence cut off by the end gives one U+FFFD and moves on by one byte.
        char32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                 (s[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // U+1F600 leaves 0xF600: its upper ten bits 0x3D make 0xD83D, its lower ten 0x200 make
            // 0xDE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            // The reverse of the split in Utf8ToUtf16: 0xD83D, 0xDE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The second half is then skipped.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            // Half a pair on its own has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string Latin1ToUtf16(std::string_view s) {
    // The 0x80..0x9F row of Windows-1252.
    static const char16_t cp1252[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::u16string out;
    // Each byte gives exactly one unit. Outside the table's row the byte is its own code point, so
    // 0xE9 becomes U+00E9.
    out.reserve(s.size());
    for (unsigned char c : s)
        out += (c >= 0x80 && c < 0xA0) ? cp1252[c - 0x80] : char16_t(c);
    return out;
}

// Default is zlib's default level 6, Fast its level 1. The library packs a
// whole buffer in one call: a page's content at level 1 in about half of
// zlib's time, and a little smaller.
Deflater::~Deflater() {
    release();
}

// Clearing the pointer makes a second call harmless and tells pack to allocate again.
void Deflater::release() {
    if (!FState) return;
    libdeflate_free_compressor(FState);
    FState = nullptr;
}

// libdeflate fixes the level when a compressor is allocated, so a change drops the one held and
// the next pack makes another. Setting the same level again keeps it.
void Deflater::setLevel(Level level) {
    if (level == FLevel) return;
    release();
    FLevel = level;
}

std::string Deflater::pack(std::string_view data) {
    if (!FState) FState = libdeflate_alloc_compressor(FLevel == Level::Fast ? 1 : 6);
    if (!FState) return std::string();
    // The bound is the worst case for this input size, so the stream fits; the string is cut to
    // the real length afterwards.
    std::string out(libdeflate_zlib_compress_bound(FState, data.size()), '\0');
    const size_t made =
        libdeflate_zlib_compress(FState, data.data(), data.size(), out.data(), out.size());
    // An empty result means failure without doubt, because even empty input packs to a few bytes
    // of header and checksum.
    if (made == 0) return std::string();
    out.resize(made);
    return out;
}

// Passing one call's result as the next call's seed equals hashing both pieces joined. Empty data
// returns the seed unchanged.
uint64_t Hash64(std::string_view data, uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : data) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Works in three steps: fill up the pending word, mix whole words straight from the input, keep
// the rest. Pieces of 3 and then 10 bytes leave 3 pending, complete that word with 5, and hold the
// last 5 with FLength at 13.
void StreamHash::add(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    // The word begun by the pieces before, completed first.
    for (; i < n && FLength % 8 != 0; ++i, ++FLength) {
        FPending |= uint64_t(b[i]) << (8 * (FLength % 8));
        // FLength still counts without this byte, so 7 means the word is now full.
        if (FLength % 8 == 7) {
            mix(FPending);
            FPending = 0;
        }
    }
    for (; i + 8 <= n; i += 8, FLength += 8) {
        uint64_t w;
        std::memcpy(&w, b + i, sizeof w);
        // FPending is built with the first byte lowest, so words read whole must be in that order
        // too, or the hash would depend on how the bytes were split.
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        mix(w);
    }
    for (; i < n; ++i, ++FLength)
        FPending |= uint64_t(b[i]) << (8 * (FLength % 8));
}

std::pair<uint64_t, uint64_t> StreamHash::value() const {
    // Finishing happens on a copy, so more bytes can be added after a value has been taken.
    StreamHash h = *this;
    // The last word's bytes and the length, so that bytes of zero at the
    // end count.
    if (h.FLength % 8 != 0) h.mix(h.FPending);
    h.mix(h.FLength);
    // The shifts bring high bits down into the low ones, which multiplication alone never does.
    const auto finish = [](uint64_t v) {
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdull;
        v ^= v >> 33;
        v *= 0xc4ceb9fe1a85ec53ull;
        return v ^ (v >> 33);
    };
    return {finish(h.FA), finish(h.FB ^ h.FA)};
}

std::string XmpDate(std::string_view d) {
    // The length test keeps the fixed positions cut out below inside the text. Anything after the
    // seconds, such as a time zone, is left out of the result.
    if (d.size() < 16 || d.substr(0, 2) != "D:") return std::string();
    for (size_t i = 2; i < 16; ++i)
        if (d[i] < '0' || d[i] > '9') return std::string();
    std::string s;
    s.append(d.substr(2, 4)).append("-").append(d.substr(6, 2)).append("-").append(d.substr(8, 2));
    s.append("T").append(d.substr(10, 2)).append(":").append(d.substr(12, 2)).append(":");
    s.append(d.substr(14, 2));
    return s;
}

// One pass over the input, so the ampersands it inserts are not escaped again. Apostrophes stay as
// they are: an attribute value made with this has to stand in double quotes.
std::string XmlEscape(std::string_view utf8) {
    std::string s;
    for (char c : utf8) {
        switch (c) {
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '&':
            s += "&amp;";
            break;
        case '"':
            s += "&quot;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

} // namespace kesto::pdfengine
