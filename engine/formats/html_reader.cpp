// The HTML reader's class operations, options and main loop: characters,
// UTF-8 and code pages, entities, raw and collected text, BBCode brackets
// and the runs of plain text. Tags and the open-element stack that repairs
// missing closing tags are html_reader_elements.cpp.
#include "engine/formats/html_reader.h"
#include "engine/formats/html_open_elements_p.h"
#include "engine/formats/html_reader_p.h"

#include "engine/document/document_collection.h"
#include "engine/document/markup_tag.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader_utf8.h"
#include "engine/formats/css_parser.h"
#include "engine/model/html_entities.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <array>
#include <cstring>
#include <string_view>

namespace verbora {

using html_reader::Is;

namespace {

constexpr char kClassName[] = "TWPHTMLReader";
// An entity name longer than this is no entity.
constexpr int kMaxEntityName = 32;
// How far ahead "-waitforfragment" looks for the fragment marker.
constexpr int kFragmentLookAhead = 501;

struct CharsetRow {
    const char* name;
    int32_t codePage;
};
// In plain alphabetical order: the first row whose name begins the value
// wins, so "iso-8859-15" is taken by "iso-8859-1".
constexpr CharsetRow kCharsets[] = {
    {"ansi_x3.4-1968", 1252},
    {"ansi_x3.4-1986", 1252},
    {"ascii", 1252},
    {"big5", 950},
    {"chinese", 936},
    {"cp367", 1252},
    {"cp819", 1252},
    {"csascii", 1252},
    {"csbig5", 950},
    {"cseuckr", 949},
    {"csgb2312", 936},
    {"csiso2022kr", 50225},
    {"csiso58gb231280", 936},
    {"csisolatin2", 28592},
    {"csisolatinhebrew", 1255},
    {"cskoi8r", 20866},
    {"csksc56011987", 949},
    {"csshiftjis", 932},
    {"euc-kr", 949},
    {"gb2312", 936},
    {"gb_2312-80", 936},
    {"hebrew", 1255},
    {"hz-gb-2312", 936},
    {"ibm367", 1252},
    {"ibm819", 1252},
    {"ibm852", 852},
    {"ibm866", 866},
    {"iso-2022-kr", 50225},
    {"iso-8859-1", 1252},
    {"iso-8859-2", 28592},
    {"iso-8859-8", 1255},
    {"iso-ir-100", 1252},
    {"iso-ir-101", 28592},
    {"iso-ir-138", 1255},
    {"iso-ir-149", 949},
    {"iso-ir-58", 936},
    {"iso-ir-6", 1252},
    {"iso646-us", 1252},
    {"iso8859-1", 1252},
    {"iso8859-2", 28592},
    {"iso_646.irv:1991", 1252},
    {"iso_8859-1", 1252},
    {"iso_8859-1:1987", 1252},
    {"iso_8859-2", 28592},
    {"iso_8859-2:1987", 28592},
    {"iso_8859-8", 1255},
    {"iso_8859-8:1988", 1255},
    {"koi8-r", 20866},
    {"korean", 949},
    {"ks-c-5601", 949},
    {"ks-c-5601-1987", 949},
    {"ks_c_5601", 949},
    {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949},
    {"ksc-5601", 949},
    {"ksc5601", 949},
    {"ksc_5601", 949},
    {"l2", 28592},
    {"latin1", 1252},
    {"latin2", 28592},
    {"ms_kanji", 932},
    {"shift-jis", 932},
    {"shift_jis", 932},
    {"us", 1252},
    {"us-ascii", 1252},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-874", 874},
    {"x-cp1250", 1250},
    {"x-cp1251", 1251},
    {"x-sjis", 932},
    {"x-x-big5", 950},
};

// Bytes of plain text: a visible ASCII character, a blank (control
// characters included), or one that ends the plain text ("<", "&", "[" and
// every byte above 127).
enum : uint8_t { kVisible, kBlank, kTextEnd };
constexpr std::array<uint8_t, 256> kByteKind = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[size_t(b)] = b <= 32 ? kBlank : b >= 128 ? kTextEnd : kVisible;
    t['<'] = t['&'] = t['['] = kTextEnd;
    return t;
}();
// Bytes that go on a reference's name: all but blanks, "<", "&" and ";".
constexpr std::array<bool, 256> kEntityNameByte = [] {
    std::array<bool, 256> t{};
    for (int b = 33; b < 256; ++b)
        t[size_t(b)] = b != '<' && b != '&' && b != ';';
    return t;
}();
// The end of a reference's name that starts at p[k]: the first byte from k
// on that does not go on a name, or `limit`.
inline int32_t EntityNameEnd(const uint8_t* p, int32_t k, int32_t limit) {
    while (k < limit && kEntityNameByte[p[k]])
        ++k;
    return k;
}
// A paragraph's first room is counted from at most this many bytes ahead.
constexpr int32_t kMaxLookAhead = 1 << 20;
// The plain-text loop writes at most this many bytes' characters at once.
constexpr int32_t kTextStretch = 4096;

// The entities documents write most, with the codes the entity table gives
// them (looked up once, before any input is read): found by their length
// and first letters without a search through the whole table.
// A name of two to five bytes as one word: its bytes, and its length in
// the top byte.
inline uint64_t PackedEntityName(const char* name, qsizetype n) {
    uint64_t key = uint64_t(n) << 56;
    for (qsizetype k = 0; k < n; ++k)
        key |= uint64_t(uint8_t(name[k])) << (8 * k);
    return key;
}

struct CommonEntities {
    struct Entry {
        uint64_t key; // the packed name
        int code;
    };
    std::array<Entry, 12> entries;
    CommonEntities() {
        static const char* const kNames[] = {"amp",   "lt",   "gt",   "quot", "nbsp",  "ndash",
                                             "mdash", "auml", "ouml", "uuml", "szlig", "apos"};
        for (size_t k = 0; k < entries.size(); ++k)
            entries[k] = {PackedEntityName(kNames[k], qsizetype(std::strlen(kNames[k]))),
                          HtmlEntityToCode(QByteArrayView(kNames[k]))};
    }
};
const CommonEntities kCommonEntities;

int EntityCode(QByteArrayView name) {
    const qsizetype n = name.size();
    if (n >= 2 && n <= 5) {
        const uint64_t key = PackedEntityName(name.data(), n);
        for (const CommonEntities::Entry& e : kCommonEntities.entries)
            if (e.key == key) return e.code;
    }
    return HtmlEntityToCode(name);
}

// A named or numeric reference at p[i] ("&") of a character the plain text
// takes, ended by ";" (a second ";" right after goes with it): written, a
// pending blank before it, and the byte after it returned; -1 for any other.
inline int32_t TakeReference(const uint8_t* p, int32_t i, int32_t n, char16_t*& out, bool& space) {
    const int32_t k = EntityNameEnd(p, i + 1, std::min(n, i + kMaxEntityName - 1));
    if (k + 1 >= n || p[k] != ';' || k == i + 1) return -1;
    const QByteArrayView name(p + i + 1, k - i - 1);
    if (name == "shy") return -1;
    const int code = EntityCode(name);
    if (code < 32 || code > 0xFFFF || (code >= 0x80 && code <= 0x9F) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    if (space) {
        *out++ = u' ';
        space = false;
    }
    *out++ = char16_t(code);
    return (p[k + 1] == ';' ? k + 1 : k) + 1;
}

// Writes the plain text at the start of p[0..n) with its blanks collapsed
// (blanks become one " " before the next visible character) and returns
// how many bytes it took: up to the first byte that ends plain text.
// Sixteen bytes at a time where visible characters and single " " stand
// before the first other byte: those are written as they stand.
// A character reference is plain text too when it stands for a character
// of that kind. With `utf8`, a whole two- or three-byte UTF-8 sequence of a character
// from U+00A0 on (no surrogate) is plain text too.
int32_t WritePlainText(const uint8_t* p, int32_t n, char16_t*& out, bool& space, bool utf8) {
    int32_t i = 0;
    for (;;) {
#if defined(__SSE2__)
        while (n - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // Bytes above 127 count as negative: below " " as well.
            const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(' '));
            const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('[')));
            const unsigned other = unsigned(_mm_movemask_epi8(_mm_or_si128(low, ends)));
            const unsigned allBlanks =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
            const __m128i zero = _mm_setzero_si128();
            if (other == 0) {
                // All sixteen are plain text, the commonest case: the same
                // steps as below with every position known.
                if ((allBlanks & (allBlanks >> 1)) != 0) break;
                if (space && !(allBlanks & 1u)) *out++ = u' ';
                const unsigned last = allBlanks >> 15;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
                out += 16 - last;
                space = last != 0;
                i += 16;
                continue;
            }
            // The bytes before the first other one.
            const int k = __builtin_ctz(other);
            const unsigned blanks = allBlanks & ((1u << k) - 1);
            if ((blanks & (blanks >> 1)) != 0) break;
            if (k != 0) {
                // A pending blank before a visible character is written;
                // before a " " the two are one. A " " at the end stays
                // pending.
                if (space && !(blanks & 1u)) *out++ = u' ';
                const bool last = (blanks >> (k - 1)) & 1u;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
                out += k - (last ? 1 : 0);
                space = last;
                i += k;
            }
            // A tag ends the text, the commonest end: the byte steps below
            // would stop at it at once.
            const uint8_t ch = p[i];
            if (ch == '<') return i;
            if (ch == '&') {
                // A reference, as the byte steps below take it.
                const int32_t next = TakeReference(p, i, n, out, space);
                if (next < 0) return i;
                i = next;
                continue;
            }
            // A two-byte UTF-8 letter (an umlaut, "ß"), the next commonest
            // in German text, as the byte steps below write it; the next
            // sixteen bytes start after it.
            if (utf8 && ch >= 0xC2 && ch < 0xE0 && n - i >= 2) {
                const uint8_t next = p[i + 1];
                if ((next & 0xC0) == 0x80 && (ch != 0xC2 || next >= 0xA0)) {
                    if (space) {
                        *out++ = u' ';
                        space = false;
                    }
                    *out++ = char16_t(((ch & 0x1F) << 6) | (next & 0x3F));
                    i += 2;
                    continue;
                }
            }
            break;
        }
#endif
        // Byte by byte up to the next sixteen (or the end), or up to the
        // first reference or UTF-8 letter written; a character of several
        // bytes may end a few bytes after.
        int32_t stop = std::min(n, i + 16);
        for (; i < stop; ++i) {
            const uint8_t ch = p[i];
            const uint8_t kind = kByteKind[ch];
            if (kind == kVisible) {
                if (space) {
                    *out++ = u' ';
                    space = false;
                }
                *out++ = char16_t(ch);
            } else if (kind == kBlank) {
                space = true;
            } else if (ch == '&') {
                const int32_t next = TakeReference(p, i, n, out, space);
                if (next < 0) return i;
                i = next - 1;
                stop = next;
            } else if (utf8 && ch >= 0xC2 && ch <= 0xEF) {
                const int length = ch < 0xE0 ? 2 : 3;
                if (n - i < length || (p[i + 1] & 0xC0) != 0x80) return i;
                char16_t cp;
                if (length == 2) {
                    cp = char16_t(((ch & 0x1F) << 6) | (p[i + 1] & 0x3F));
                    if (cp < 0xA0) return i;
                } else {
                    if ((p[i + 2] & 0xC0) != 0x80) return i;
                    cp = char16_t(((ch & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                  (p[i + 2] & 0x3F));
                    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
                }
                if (space) {
                    *out++ = u' ';
                    space = false;
                }
                *out++ = cp;
                i += length - 1;
                stop = i + 1;
            } else {
                return i;
            }
        }
        if (i >= n) return i;
    }
}

// How a tag inside a paragraph counts.
enum class InlineTag { Stop, Format, Object, Break, Nothing };

InlineTag ClassifyTag(const uint8_t* name, int32_t length, bool closing, bool spanObjects) {
    char n[9];
    if (length <= 0 || length > int32_t(sizeof n)) return InlineTag::Stop;
    for (int32_t k = 0; k < length; ++k)
        n[k] = char(name[k] | 0x20); // letters only: small
    const std::string_view v(n, size_t(length));
    const InlineTag format = closing ? InlineTag::Nothing : InlineTag::Format;
    switch (length) {
    case 1:
        if (v[0] == 'a') return InlineTag::Object;
        if (v[0] == 'b' || v[0] == 'i' || v[0] == 'u' || v[0] == 's') return format;
        return InlineTag::Stop;
    case 2:
        if (v == "em") return format;
        if (v == "br") return closing ? InlineTag::Nothing : InlineTag::Break;
        return InlineTag::Stop;
    case 3:
        if (v == "sub" || v == "sup") return format;
        if (v == "img" || v == "tab") return closing ? InlineTag::Nothing : InlineTag::Object;
        return InlineTag::Stop;
    case 4:
        if (v == "span") return spanObjects ? InlineTag::Object : format;
        if (v == "font") return format;
        return InlineTag::Stop;
    case 5:
        return v == "super" ? format : InlineTag::Stop;
    case 6:
        if (v == "strong" || v == "strike") return format;
        return v == "pagenr" && !closing ? InlineTag::Object : InlineTag::Stop;
    case 7:
        return v == "pageref" && !closing ? InlineTag::Object : InlineTag::Stop;
    default:
        return v == "pagecount" && !closing ? InlineTag::Object : InlineTag::Stop;
    }
}

// The bits set in a word, without the instruction older processors lack.
inline int BitCount(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return int((x * 0x01010101u) >> 24);
}

// The end of a tag from p[k] on: its ">" outside quoted values, or n.
int32_t TagEnd(const uint8_t* p, int32_t k, int32_t n) {
    for (;;) {
        while (k < n && p[k] != '>' && p[k] != '"' && p[k] != '\'')
            ++k;
        if (k >= n || p[k] == '>') return k;
        const void* close = std::memchr(p + k + 1, p[k], size_t(n - k - 1));
        if (!close) return n;
        k = int32_t(static_cast<const uint8_t*>(close) - p) + 1;
    }
}

} // namespace

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The look-ahead's sixteen-byte step for the 32 bytes at p[i]: true when
// all were plain text (the next step starts after them), false when it
// stopped at a byte the byte steps take.
[[gnu::target("avx2,popcnt")]] inline bool CountWide(const uint8_t* p, int32_t& i, int32_t& count,
                                                     bool& space, const HTMLLookAhead& mode) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i ends = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')),
                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8('&'))),
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(mode.bracketEnds ? '[' : '<')),
                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8(mode.crEnds ? '\r' : '<'))));
    const uint32_t endMask = uint32_t(_mm256_movemask_epi8(ends));
    const int k = endMask ? __builtin_ctz(endMask) : 32;
    if (k == 0) return false;
    const uint32_t lim = k == 32 ? ~0u : (1u << k) - 1;
    // Bytes above 127 count as negative.
    const uint32_t high = uint32_t(_mm256_movemask_epi8(v));
    const uint32_t blank =
        uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(33), v))) & ~high & lim;
    uint32_t vis = ~blank & lim;
    if (mode.utf8) {
        const uint32_t lead =
            uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xBF)))));
        vis &= ~high | lead;
    }
    const uint32_t afterBlank = (blank << 1) | (space ? 1u : 0u);
    count += __builtin_popcountll(uint64_t(vis) | (uint64_t(vis & afterBlank) << 32));
    space = (blank >> (k - 1)) & 1u;
    i += k;
    return k == 32;
}
#endif

// The count, with the bits of a word counted by the processor's own
// instruction where it has one (kPopCount) or by BitCount, and with plain
// text taken 32 bytes at a time where the processor has such vectors
// (kWide, which implies kPopCount).
template <bool kPopCount, bool kWide = false>
[[gnu::always_inline]] inline int32_t CountCharsAhead(const uint8_t* p, int32_t n,
                                                      const HTMLLookAhead& mode) {
    int32_t count = 0;
    bool space = mode.blankPending;
    // After a line break the first blanks are dropped.
    bool afterBreak = mode.afterBreak;
    auto visible = [&](int32_t chars) {
        if (space && !afterBreak) ++count;
        space = afterBreak = false;
        count += chars;
    };
#if defined(__SSE2__)
    // Bytes that end a stretch of plain text besides "<" and "&" (none
    // when "<" stands for them).
    const __m128i bracket = _mm_set1_epi8(mode.bracketEnds ? '[' : '<');
    const __m128i lineEnd = _mm_set1_epi8(mode.crEnds ? '\r' : '<');
#endif
    for (int32_t i = 0; i < n;) {
#if defined(__x86_64__) && defined(__GNUC__)
        if constexpr (kWide) {
            if (n - i >= 32 && !mode.pre && !afterBreak && CountWide(p, i, count, space, mode))
                continue;
        }
#endif
#if defined(__SSE2__)
        // Plain text sixteen bytes at a time: visible characters (a UTF-8
        // sequence counts at its lead byte), and a blank before each
        // visible character that follows blanks.
        if (n - i >= 16 && !mode.pre && !afterBreak) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i ends =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                             _mm_or_si128(_mm_cmpeq_epi8(v, bracket), _mm_cmpeq_epi8(v, lineEnd)));
            const unsigned endMask = unsigned(_mm_movemask_epi8(ends));
            const int k = endMask ? __builtin_ctz(endMask) : 16;
            if (k > 0) {
                const unsigned lim = (1u << k) - 1;
                // Bytes above 127 count as negative.
                const unsigned high = unsigned(_mm_movemask_epi8(v));
                const unsigned blank =
                    unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(33)))) & ~high & lim;
                unsigned vis = ~blank & lim;
                if (mode.utf8) {
                    const unsigned lead =
                        unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xBF)))));
                    vis &= ~high | lead;
                }
                const unsigned afterBlank = (blank << 1) | (space ? 1u : 0u);
                const uint32_t bits = vis | ((vis & afterBlank) << 16);
                count += kPopCount ? __builtin_popcount(bits) : BitCount(bits);
                // A blank just before: pending (a UTF-8 continuation byte
                // follows a visible lead byte).
                space = (blank >> (k - 1)) & 1u;
                i += k;
                if (k == 16) continue;
            }
        }
#endif
        const uint8_t b = p[i];
        if (b <= 32) {
            if ((b == '\r' && (mode.pre || mode.crEnds)) || (b == '\n' && mode.pre)) break;
            if (mode.pre) {
                if (b != '\n') ++count;
            } else {
                space = true;
            }
            ++i;
        } else if (b == '<') {
            int32_t k = i + 1;
            if (k < n && p[k] == '!') {
                // A comment or declaration: nothing of it is text.
                const bool comment = k + 2 < n && p[k + 1] == '-' && p[k + 2] == '-';
                k += comment ? 3 : 1;
                while (k < n &&
                       !(p[k] == '>' && (!comment || (p[k - 1] == '-' && p[k - 2] == '-'))))
                    ++k;
                if (k >= n) break;
                i = k + 1;
                continue;
            }
            const bool closing = k < n && p[k] == '/';
            if (closing) ++k;
            const int32_t from = k;
            while (k < n && ((p[k] | 0x20) >= 'a' && (p[k] | 0x20) <= 'z'))
                ++k;
            if (!closing && k == from && (k >= n || p[k] <= 32 || p[k] == '>' || p[k] == '\\')) {
                // A "<" that starts no tag is text.
                visible(1);
                ++i;
                continue;
            }
            const InlineTag kind = ClassifyTag(p + from, k - from, closing, mode.spanObjects);
            if (kind == InlineTag::Stop) break;
            const bool anchor = k - from == 1 && (p[from] | 0x20) == 'a';
            k = TagEnd(p, k, n);
            if (k >= n) break;
            i = k + 1;
            if (kind == InlineTag::Format) {
                // Character formatting writes a pending blank before it;
                // blanks after it up to the next visible character are
                // none.
                if (space && !afterBreak) {
                    ++count;
                    afterBreak = true;
                }
                space = false;
            } else if (kind == InlineTag::Object) {
                if (closing)
                    ++count;
                else
                    // "<a name=x/>" opens and closes its bookmark at once.
                    visible(anchor && p[k - 1] == '/' ? 2 : 1);
            } else if (kind == InlineTag::Break) {
                ++count;
                space = false;
                afterBreak = true;
            }
        } else if (b == '[' && mode.bracketEnds) {
            break;
        } else if (b == '&') {
            // Names of up to kMaxEntityName - 1 bytes, as the reader takes them.
            const int32_t k = EntityNameEnd(p, i + 1, std::min(n, i + kMaxEntityName));
            if (k < n && p[k] == ';' && k > i + 1) {
                // A name the table does not know stays as it was written;
                // a ";" right after a reference goes with it.
                const QByteArrayView name(p + i + 1, k - i - 1);
                if (name != "shy") visible(EntityCode(name) > 0 ? 1 : int32_t(name.size()) + 2);
                i = k + 1;
                if (i < n && p[i] == ';' && EntityCode(name) > 0) ++i;
            } else {
                visible(1);
                ++i;
            }
        } else if (b >= 0x80 && mode.utf8) {
            // A lead byte stands for the sequence (a code point above
            // U+FFFF is one symbol object).
            if (b >= 0xC0) visible(1);
            ++i;
        } else {
            visible(1);
            ++i;
        }
    }
    return count;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("popcnt")]] int32_t CountCharsAheadPopCount(const uint8_t* p, int32_t n,
                                                          const HTMLLookAhead& mode) {
    return CountCharsAhead<true>(p, n, mode);
}
[[gnu::target("avx2,popcnt")]] int32_t CountCharsAheadWide(const uint8_t* p, int32_t n,
                                                           const HTMLLookAhead& mode) {
    return CountCharsAhead<true, true>(p, n, mode);
}
#endif

} // namespace

int32_t WPHTMLParagraphCharsAhead(const uint8_t* p, int32_t n, const HTMLLookAhead& mode) {
#if defined(__x86_64__) && defined(__GNUC__)
    switch (WPHTMLTextScan()) {
    case HTMLTextScan::Wide:
        return CountCharsAheadWide(p, n, mode);
    case HTMLTextScan::PopCount:
        return CountCharsAheadPopCount(p, n, mode);
    default:
        break;
    }
#endif
    return CountCharsAhead<false>(p, n, mode);
}

namespace {

HTMLTextScan ProcessorTextScan() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return HTMLTextScan::Wide;
    if (__builtin_cpu_supports("popcnt")) return HTMLTextScan::PopCount;
#endif
    return HTMLTextScan::Plain;
}

HTMLTextScan& TextScanSetting() {
    static HTMLTextScan scan = ProcessorTextScan();
    return scan;
}

} // namespace

HTMLTextScan WPHTMLTextScan() {
    return TextScanSetting();
}

void WPHTMLSetTextScan(HTMLTextScan scan) {
    const HTMLTextScan best = ProcessorTextScan();
    // Never a way the processor cannot take.
    TextScanSetting() = int(scan) <= int(best) ? scan : best;
}

int32_t WPHTMLCharsetToCodePage(const QString& value) {
    const QString v = kesto::platform::AsciiLower(value.trimmed());
    for (const CharsetRow& r : kCharsets)
        if (v.startsWith(QLatin1String(r.name))) return r.codePage;
    return 0;
}

const char* WPHTMLCodePageDecoderName(int32_t codePage) {
    switch (codePage) {
    case 28592:
        return "ISO-8859-2";
    case 20866:
        return "KOI8-R";
    case 50225:
        return "ISO-2022-KR";
    case 852:
        return "IBM852";
    case 866:
        return "IBM866";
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
    default:
        return "";
    }
}

void TWPHTMLReader::SetCodePage(int32_t codePage) {
    FCodePage = codePage;
    FDecoder.reset();
    const char* name = WPHTMLCodePageDecoderName(codePage);
    if (*name) {
        auto d = std::make_unique<QStringDecoder>(name, QStringDecoder::Flag::Stateless);
        if (d->isValid()) FDecoder = std::make_unique<QStringDecoder>(name);
    }
}

void HTMLTextRun::Grow(size_t n) {
    const size_t cap = std::max({FCap * 2, FSize + n, size_t(256)});
    auto data = std::make_unique_for_overwrite<char16_t[]>(cap);
    if (FSize) std::memcpy(data.get(), FData.get(), FSize * sizeof(char16_t));
    FData = std::move(data);
    FCap = cap;
}

// ---- class operations ---------------------------------------------------------

TWPHTMLReader::TWPHTMLReader(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextReader(RTFDataCollection),
      FAttr(std::make_unique<TWPStoredCharAttrInterface>(FRTFProps)),
      FOpen(std::make_unique<OpenElements>()) {}

TWPHTMLReader::~TWPHTMLReader() = default;

bool TWPHTMLReader::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kClassName), Name) ||
           WPCSSSameText(Name, QLatin1String("HTML")) || WPCSSSameText(Name, QLatin1String("HTM"));
}

bool TWPHTMLReader::AcceptsContents(const QByteArray& Head) {
    const QByteArray h = Head.left(500);
    if (h.startsWith("{\\rtf") || h.startsWith("%PDF-") || h.contains("<!Verbora_Format"))
        return false;
    bool open = false;
    int count = 0;
    bool plain = true;
    for (char ch : h) {
        if (ch == '<') {
            if (open) return false;
            open = true;
            count = 0;
            plain = true;
        } else if (ch == '>') {
            if (!open) return false;
            if (count < 20 && plain) return true;
            open = false;
        } else if (open) {
            ++count;
            const bool ok =
                (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ' ' || ch == '/';
            if (!ok) plain = false;
        }
    }
    return false;
}

const TVerboraReaderWriterClass* TWPHTMLReader::Class() {
    static const TVerboraReaderWriterClass cls{
        QLatin1String(kClassName), [](const QByteArray& head) { return AcceptsContents(head); },
        [](const QString& name) { return AcceptsFormatName(name); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<TWPHTMLReader>(doc);
        }};
    return &cls;
}

void TWPHTMLReader::SetOptions(const QString& optstr) {
    const qsizetype dash = optstr.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        FOptuseBBCodes = FOptuseCR = FOptIgnoreSTDHTML = false;
    } else {
        const QString o = kesto::platform::AsciiLower(optstr.mid(dash)) + QLatin1Char(',');
        auto has = [&](const char* s) { return o.contains(QLatin1String(s)); };
        FOptuseBBCodes = has("-usebbcodes,");
        FOptuseCR = has("-usecr,");
        FOptIgnoreSTDHTML = has("-ignorehtml,");
        if (has("-spanobjects,"))
            FOptNoSpanObjects = false;
        else if (has("-nospanobjects,"))
            FOptNoSpanObjects = true;
        FOptIgnoreSpan = has("-ignorespan,");
        FOptIgnoreEmptySpan = has("-ignoreemptyspan,");
        FOptOnlyInBodyTag = has("-onlyinbodytag,");
    }
    FLoadDIVTree =
        FRTFDataCollection && FRTFDataCollection->FormatOptionsEx2().contains(wpUseDIVTree);
    TWPCustomTextReader::SetOptions(optstr);
}

// ---- Parse --------------------------------------------------------------------

void TWPHTMLReader::ResetState() {
    FAttr->Clear();
    FFontStack.clear();
    FStyleElements.clear();
    FAttrMemoCount = FAttrMemoNext = 0;
    while (FCurrentTable)
        PopTableDef();
    FTableDepth = 0;
    FOpen = std::make_unique<OpenElements>();
    FCSS = std::make_unique<TWPCSSParser>(TWPCSSParser::StyleClass::WP, this);
    FStyleRules.clear();
    FLastStyle = {};
    FStyleTooLongReported = false;
    FLastFont = {};
    FBlockStyles.clear();
    FListStack.clear();
    FListFirstNumber.clear();
    FOpenOL = FOpenUL = 0;
    FOpenLinks.clear();
    FOpenSpans.clear();
    FMergeField = nullptr;
    FLastTextObj = nullptr;
    FLastImageName.clear();
    FLastTagWasTable = false;
    FBodyStyle.reset();
    FTableStyle.reset();
    FStyleTemplates.clear();
    FFoundStyles.clear();
    FOwnedTemplates.clear();
    FInBlockQuote = FTableIsClosed = FReadingHead = FReadingStyle = FReadingScript = false;
    FHasSPC = FNLIsNotSPC = FIgnoreText = FWaiting = FNoFramesOpen = false;
    FRaw = FCollect = FPre = FUntouched = FNeedPar = FJustEnteredCell = FInTextBox = false;
    FPageDivDepth = 0;
    FNoteBlock = nullptr;
    FNoteObject = nullptr;
    FNoteMarks.clear();
    FInNoteMark = FIgnoreTextBeforeNoteMark = false;
    FNoteNumberSeen = FNoteNumberRaised = false;
    FInPageField = FIgnoreTextBeforePageField = false;
    FPreAtStart = FPreAfterCR = FPreLinePending = false;
    FListItemPar = FCarriedItem = nullptr;
    FCarryListItem = false;
    FDefinitionLists = 0;
    FDefinitionListOpening = false;
    FDefinitionItem = nullptr;
    FRawEnd.clear();
    FCollected.clear();
    FCollectName.clear();
    FCollectEnd.clear();
    FSkipTagsUntil.clear();
    FNoBracketUntil = -1;
    FRun.clear();
    FRunParts.clear();
    FRunPar = nullptr;
    FSizedPar = nullptr;
    FFastText = false;
    SetCodePage(HasOptCodePage() && OptCodePage() > 0 ? OptCodePage() : 1252);
}

TWPRTFDataBlock* TWPHTMLReader::Parse(QIODevice* datastream) {
    TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
    FPixelsPerInch = WPScreenPixelsPerInch;
    ResetState();
    const uint32_t html = LoadHTMLOptions();
    FIgnoreText = (html & (WPLoadHTMLOptionBit(loIgnoreTextOutsideOfHTMLTag) |
                           WPLoadHTMLOptionBit(loIgnoreTextOutsideOfBodyTag))) != 0;
    if (WaitForFragment()) {
        QByteArray ahead;
        for (int i = 0; i < kFragmentLookAhead; ++i) {
            const int32_t c = ReadByte();
            if (c < 0) break;
            ahead.append(char(c));
        }
        UnreadChars(int32_t(ahead.size()));
        FWaiting = ahead.contains("StartFragment") || ahead.toLower().contains("startfragment");
    }
    const bool bodyOnly = FLoadBodyOnly || OptOnlyBody();
    if (!bodyOnly) {
        // A page says nothing of paper and margins unless its style sheet
        // has an "@page" rule: it gets the document's own page set-up, as a
        // browser prints inside the printer's margins.
        if (TTextHeader* h = FRTFDataCollection->Header()) {
            h->SetLeftMargin(h->DefaultLeftMargin());
            h->SetRightMargin(h->DefaultRightMargin());
            h->SetTopMargin(h->DefaultTopMargin());
            h->SetBottomMargin(h->DefaultBottomMargin());
        }
        // Text without a font of its own is drawn in HTML's default: a serif
        // face at the medium size; a body rule or <basefont> read later wins.
        if (TWPOwnedCharAttrInterface* plain = FRTFDataCollection->ANSITextAttr()) {
            plain->SetFontName(QLatin1String(html_reader::kDefaultFontName));
            plain->SetIntValue(WPAT_CharFontSize, html_reader::kDefaultFontSize);
        }
    }
    // "-utf8" says that 8-bit text is UTF-8 from the first byte on, as the
    // clipboard's HTML is; a byte-order mark or a charset says so too.
    FNowUTF8 = OptUTF8();
    if (SkipUTF8BOM()) FNowUTF8 = true;
    SelectTextBlock(wpIsBody, wpraIgnored, QString());
    FAutoCreatedParagraph = NewHTMLParagraph();
    FUntouched = true;
    // Nothing here looks back at the characters read before (references,
    // tags and UTF-8 keep their own state), so the input's history is not
    // kept during the read; the switch is as it was afterwards.
    struct HistoryGuard {
        bool& flag;
        const bool was;
        explicit HistoryGuard(bool& f) : flag(f), was(f) { flag = true; }
        ~HistoryGuard() { flag = was; }
    } history(FDontUseHistory);
    try {
        MainLoop();
    } catch (...) {
        FRun.clear();
        FRunParts.clear();
        FFastText = false;
        FReadingError = true;
        RestoreStreamPosition();
        while (FCurrentTable)
            PopTableDef();
        FOpen = std::make_unique<OpenElements>();
        throw;
    }
    EndOfParse();
    return block;
}

// Writes the plain text at the start of the bytes at hand into the run, as
// TextChar and AppendPlain would in the short way's state; returns the
// bytes taken (none when the first needs the full steps).
int32_t TWPHTMLReader::RunPlainText(const uint8_t* p, int32_t count, bool& space) {
    // In stretches the run makes room for: at most one character per byte
    // and a blank.
    int32_t used = 0;
    // After a blank already written the blanks that start the text are
    // none.
    if (EndsInBlank()) {
        while (used < count && kByteKind[p[used]] == kBlank)
            ++used;
        space = false;
    }
    while (used < count) {
        const int32_t end = used + std::min<int32_t>(count - used, kTextStretch);
        char16_t* const first = FRun.Room(size_t(end - used) + 1);
        char16_t* out = first;
        const int32_t i = used + WritePlainText(p + used, end - used, out, space, FNowUTF8);
        FRun.Commit(size_t(out - first));
        used = i;
        if (i < end) break;
    }
    return used;
}

void TWPHTMLReader::MainLoop() {
    for (;;) {
        if (FFastText && !FOptUnicode) {
            // On the short way plain text and the tags between its parts
            // are taken straight from the bytes at hand, without a step
            // per character.
            int32_t count = 0;
            const uint8_t* p = BytesAtHand(count);
            if (count > 0) {
                const uint8_t b = p[0];
                if (b != '<') {
                    WritePendingSpaceInItsLook();
                    bool space = FHasSPC;
                    const int32_t used = RunPlainText(p, count, space);
                    if (used > 0) {
                        FHasSPC = space;
                        SkipBytesAtHand(used);
                        continue;
                    }
                } else if (!FOptIgnoreSTDHTML) {
                    if (!FTag) FTag = SpareTag();
                    if (const int32_t used = FTag->ReadSimple(p + 1, count - 1)) {
                        SkipBytesAtHand(used + 1);
                        HandleTag(FTag);
                    } else {
                        SkipBytesAtHand(1);
                        ReadTag(TWPSimpleTagTried::Yes);
                    }
                    continue;
                }
            }
        }
        int32_t c = ReadChar();
        if (c < 0) break;
        if (FFastText && c < 128 && c != '<' && c != '&' && c != '[') {
            // What TextChar and AppendPlain would do in this state, for this
            // character and the plain text after it that is at hand,
            // written straight into the run.
            WritePendingSpaceInItsLook();
            bool space = FHasSPC;
            if (c > 32) {
                if (space) FRun.push_back(u' ');
                FRun.push_back(char16_t(c));
                space = false;
            } else {
                space = !EndsInBlank();
            }
            // The plain text at hand after it, up to the first byte that
            // needs the full steps.
            int32_t count = 0;
            const uint8_t* p = FOptUnicode ? nullptr : BytesAtHand(count);
            const int32_t used = count > 0 ? RunPlainText(p, count, space) : 0;
            FHasSPC = space;
            SkipBytesAtHand(used);
            continue;
        }
        // A tag keeps the state for HandleTag to decide on.
        const bool fast = FFastText;
        FFastText = false;
        bool decoded = false;
        if (FNowUTF8 && c > 127 && !FOptUnicode) {
            // A stray byte in text is taken as windows-1252: files that mix
            // the two encodings keep their letters.
            c = int32_t(ReadUtf8Rest(*this, c, Utf8StrayByte::Cp1252));
            decoded = true;
        }
        if (FRaw) {
            ReadRawChar(c);
            continue;
        }
        if (FOptuseCR && !FTempIgnoreOptuseCR && c == '\r') {
            if (!FIgnoreText && !FWaiting && !FReadingHead && !FCollect) NewHTMLParagraph();
            continue;
        }
        if (FOptuseBBCodes && c == '[') {
            ReadBBCode();
            continue;
        }
        if (c == '&' && !decoded) {
            ReadEntity();
            continue;
        }
        if (c == '<' && !decoded && !FOptIgnoreSTDHTML) {
            FFastText = fast;
            ReadTag(TWPSimpleTagTried::No);
            continue;
        }
        TextChar(c, decoded);
    }
}

void TWPHTMLReader::ReadEntity() {
    // The name stays short: a longer one is no entity.
    char name[kMaxEntityName + 1];
    int32_t length = 0;
    const bool dropped = !FCollect && (FIgnoreText || FWaiting || FReadingHead);
    auto literal = [&](bool withSemicolon) {
        if (dropped) return;
        TextChar('&', false);
        for (int32_t i = 0; i < length; ++i)
            TextChar(uchar(name[i]), false);
        if (withSemicolon) TextChar(';', false);
    };
    for (;;) {
        int32_t c = ReadChar();
        if (c == '\r' || c == '\n') continue;
        if (c < 0 || c <= 32 || c == '<' || c == '&' || length >= kMaxEntityName) {
            if (c >= 0) UnreadChars(1);
            literal(false);
            return;
        }
        if (c != ';') {
            name[length++] = char(c);
            continue;
        }
        const QByteArrayView view(name, length);
        if (view == "shy") {
            if (!dropped && !FCollect) FLastWasHyphen = true;
            return;
        }
        const int code = length == 0 ? -1 : EntityCode(view);
        if (code <= 0) {
            // Not an entity this reader knows: kept as it was written.
            literal(true);
            return;
        }
        const int32_t next = ReadChar();
        if (next >= 0 && next != ';') UnreadChars(1);
        if (dropped) return;
        if (FCollect) {
            FCollected += CodePointToUTF16(uint32_t(code));
            return;
        }
        AppendPlain(code, true);
        return;
    }
}

void TWPHTMLReader::ReadRawChar(int32_t c) {
    if (c >= 0 && c < 0x10000 && QChar(char16_t(c)).toLower() == FRawEnd[0]) {
        QString matched{QChar(char16_t(c))};
        qsizetype i = 1;
        for (; i < FRawEnd.size(); ++i) {
            const int32_t n = ReadChar();
            if (n < 0) break;
            if (QChar(char16_t(n)).toLower() != FRawEnd[i]) {
                UnreadChars(1);
                break;
            }
            matched += QChar(char16_t(n));
        }
        if (i == FRawEnd.size()) {
            // "</scripts" is no end: the name must end here.
            const int32_t next = ReadChar();
            if (next >= 0) UnreadChars(1);
            const bool nameGoesOn =
                next >= 0 && next < 128 &&
                (QChar(char16_t(next)).isLetterOrNumber() || next == '-' || next == '_');
            if (!nameGoesOn) {
                UnreadChars(int32_t(FRawEnd.size()));
                FRaw = false;
                return;
            }
        }
        if (FCollect) FCollected += matched;
        return;
    }
    if (FCollect) FCollected += CodePointToUTF16(uint32_t(c));
}

void TWPHTMLReader::ReadBBCode() {
    const int64_t start = GetReadPosition();
    if (start < FNoBracketUntil) {
        TextChar('[', false);
        return;
    }
    QString text;
    int32_t count = 0;
    bool closed = false;
    for (int32_t c; (c = ReadChar()) >= 0;) {
        ++count;
        if (c == ']') {
            closed = true;
            break;
        }
        if (c == '\r' || c == '\n') break;
        text += QChar(char16_t(c));
    }
    if (!closed) {
        // No "]" up to the end of the line: nor for any "[" before it.
        FNoBracketUntil = GetReadPosition();
        UnreadChars(count);
        TextChar('[', false);
        return;
    }
    std::unique_ptr<TWPCustomHTMLTag> tag;
    if (!ProcessBBCode(text, tag)) {
        TextChar('[', false);
        for (QChar ch : text)
            TextChar(ch.unicode(), false);
        TextChar(']', false);
        return;
    }
    if (tag) HandleTag(tag);
}

// After a link's object, the steps the first character of the text would
// take (TextChar, AppendPlain) change nothing the short way does not do
// itself: the paragraph is there and holds visible text (the run's last
// character, so a pending blank would be written), and nothing is pending
// or special.
bool TWPHTMLReader::ResumesShortWay(char16_t runLast) const {
    const TParagraph* cur = FCurrentParagraph;
    return runLast > 32 && runLast < 127 && FRun.empty() && !FHasSPC && !FNLIsNotSPC &&
           !FUntouched && !FNeedPar && !FNeedAutoPar && !FCollect && !FRaw && !FReadingHead &&
           !FIgnoreText && !FWaiting && !FPre && !(FOptuseCR && !FTempIgnoreOptuseCR) &&
           cur->ParagraphType() != wpIsTable && cur->ParagraphType() != wpIsTableRow &&
           cur->CharCount > 0 && cur->CharItem[size_t(cur->CharCount - 1)] != u'\n' &&
           !CharStatePending() && RunTakes(u'a');
}

void TWPHTMLReader::TextChar(int32_t c, bool decoded) {
    if (FCollect) {
        FCollected += CodePointToUTF16(uint32_t(c));
        return;
    }
    if (FReadingHead || FIgnoreText || FWaiting) return;
    TParagraph* cur = FCurrentParagraph;
    if (cur && (cur->ParagraphType() == wpIsTable || cur->ParagraphType() == wpIsTableRow) &&
        !FNeedPar && !FTableIsClosed)
        return;
    if (FPre) {
        // Each line of a preformatted block is a paragraph of its own:
        // "\r\n", "\r" and "\n" end one. The next line starts with its
        // first character, so that a line end straight before the closing
        // tag adds no empty line; one straight after the opening tag
        // starts none.
        const bool lineEnd = c == '\r' || c == '\n';
        const bool secondHalf = c == '\n' && FPreAfterCR;
        const bool first = FPreAtStart;
        FPreAfterCR = c == '\r';
        FPreAtStart = false;
        if (lineEnd) {
            if (secondHalf || first) return;
            if (FPreLinePending) NewHTMLParagraph();
            FPreLinePending = true;
            return;
        }
        if (FPreLinePending) {
            FPreLinePending = false;
            NewHTMLParagraph();
        }
    }
    if (c > 32 || FPre) {
        AppendPlain(c, decoded);
    } else if (c == ' ' || !FNLIsNotSPC) {
        // A new run of blanks takes the look it is read in.
        if (!FHasSPC) FPendingSpaceAttr.reset();
        FHasSPC = !EndsInBlank();
    }
}

// A visible character (or a decoded code point) into the paragraph, after
// the pending blank.
void TWPHTMLReader::AppendPlain(int32_t c, bool decoded) {
    if (FReadingHead || FIgnoreText || FWaiting) return;
    FNLIsNotSPC = false;
    FUntouched = false;
    EnsureParagraph();
    if (FCurrentParagraph && FCurrentParagraph->ParagraphType() == wpIsTable) {
        NewHTMLParagraph();
        FTableIsClosed = false;
    }
    FlushPendingSpace();
    if ((decoded && c <= 0xFFFF) || (!decoded && c < 128)) {
        if (RunTakes(char16_t(c))) {
            AppendToRun(char16_t(c));
            // Line ends in "pre" and with "-usecr" start paragraphs: those
            // modes keep the full steps. So does the text after a line
            // break: no blank goes before it.
            FFastText = c != '\n' && !FPre && !(FOptuseCR && !FTempIgnoreOptuseCR) && !FNLIsNotSPC;
            return;
        }
    }
    FlushRun();
    if (decoded) {
        if (c > 0xFFFF)
            AppendCodePoint(c);
        else
            AppendChar(char16_t(c));
    } else if (c > 127 && c < 256 && FDecoder) {
        const char byte = char(c);
        const QString text = FDecoder->decode(QByteArrayView(&byte, 1));
        for (QChar ch : text)
            AppendChar(ch.unicode());
    } else if (c > 127 && c < 256) {
        AppendCodePageChar(uint8_t(c), 1252);
    } else {
        AppendChar(char16_t(c));
    }
}

// The characters the current paragraph still takes from the input ahead
// (none when the input cannot be looked at as bytes).
int32_t TWPHTMLReader::CharsAhead(bool blankPending, bool afterBreak) const {
    if (FOptUnicode || FOptIgnoreSTDHTML) return 0;
    int32_t count = 0;
    const uint8_t* p = BytesAtHand(count);
    HTMLLookAhead mode;
    mode.utf8 = FNowUTF8;
    mode.pre = FPre;
    mode.crEnds = FOptuseCR && !FTempIgnoreOptuseCR;
    mode.bracketEnds = FOptuseBBCodes;
    mode.spanObjects = !SpanReadAsFont();
    mode.blankPending = blankPending;
    mode.afterBreak = afterBreak;
    return WPHTMLParagraphCharsAhead(p, std::min(count, kMaxLookAhead), mode);
}

namespace {

// How a tag's name counts inside a paragraph (InlineTag::Stop for a name
// of other than small letters).
InlineTag ClassifyTagName(const QString& name, bool closing, bool spanObjects) {
    uint8_t bytes[10];
    const qsizetype length = name.size();
    if (length == 0 || length > qsizetype(sizeof bytes)) return InlineTag::Stop;
    const QChar* d = name.constData();
    for (qsizetype k = 0; k < length; ++k) {
        const char16_t c = d[k].unicode();
        if (c < 'a' || c > 'z') return InlineTag::Stop;
        bytes[k] = uint8_t(c);
    }
    return ClassifyTag(bytes, int32_t(length), closing, spanObjects);
}

} // namespace

// What a tag that puts the run into its paragraph adds to the paragraph:
// its own characters (a blank before it, an object, a line break) and the
// text after it up to the paragraph's end; nothing for a tag that ends or
// changes the paragraph.
int32_t TWPHTMLReader::RoomAfterTag(const TWPCustomHTMLTag& tag) const {
    const bool closing = tag.Typ() == wpXMLClosingTag;
    const bool closed = tag.Typ() == wpXMLClosedTag;
    switch (ClassifyTagName(tag.LowercaseName(), closing, !SpanReadAsFont())) {
    case InlineTag::Object:
        if (closing) return 1 + CharsAhead(FHasSPC, false);
        // "<a name=x/>" opens and closes its bookmark at once.
        return (FHasSPC ? 1 : 0) + (closed && tag.LowercaseName().size() == 1 ? 2 : 1) +
               CharsAhead(false, false);
    case InlineTag::Break:
        return 1 + CharsAhead(false, true);
    case InlineTag::Format:
        return (FHasSPC ? 1 : 0) + CharsAhead(false, FHasSPC || EndsInBlank());
    case InlineTag::Nothing:
        return CharsAhead(FHasSPC, EndsInBlank());
    default:
        return 0;
    }
}

// Character formatting that only changes the attribute the text after it
// gets (bold, italic, fonts, spans read as fonts): the run goes on across
// it in parts.
bool TWPHTMLReader::KeepsRun(const TWPCustomHTMLTag& tag) const {
    const TWPMarkupName id = tag.NameId();
    const bool span = id == wpmn_span;
    if (span && !SpanReadAsFont()) return false;
    switch (id) {
    case wpmn_b:
    case wpmn_i:
    case wpmn_u:
    case wpmn_s:
    case wpmn_em:
    case wpmn_strong:
    case wpmn_strike:
    case wpmn_sub:
    case wpmn_sup:
    case wpmn_super:
    case wpmn_font:
    case wpmn_span:
        break;
    default:
        return false;
    }
    if (tag.Typ() == wpXMLOpeningTag || tag.Typ() == wpXMLClosedTag) return true;
    if (tag.Typ() != wpXMLClosingTag) return false;
    if (span || id == wpmn_font) return true;
    // Unless it closes other elements too.
    const int pos = FOpen->FindForClosing(tag);
    return pos < 0 || pos == int(FOpen->items.size()) - 1;
}

bool TWPHTMLReader::RunTakes(char16_t c) const {
    // What the base's AppendChar would treat specially stays with it.
    return FCurrentParagraph && c != 0 && !(c >= 0x80 && c <= 0x9F) && !FLastWasHyphen &&
           cLastReadUnicode == 0 && FScippedChar == 0 && !FSkipWhiteSpace && !FLoadAsDeletedText;
}

void TWPHTMLReader::AppendToRun(char16_t c) {
    if (!FRun.empty() && FRunPar != FCurrentParagraph) FlushRun(kParagraphEnds);
    if (FRun.empty()) {
        FRunPar = FCurrentParagraph;
        FRunAttr = CurrentCharAttr();
        FRunParts.clear();
    } else if (FRunAttr != CurrentCharAttr()) {
        FRunParts.push_back({FRun.size(), FRunAttr});
        FRunAttr = CurrentCharAttr();
    }
    FRun.push_back(c);
}

void TWPHTMLReader::FlushRun(int32_t more) {
    if (FRun.empty()) return;
    TParagraph* par = FRunPar;
    const int32_t n = int32_t(FRun.size());
    if (par != FSizedPar) {
        // The paragraph's first room, for all it is going to take: then its
        // text is written without growth steps and it ends without spare
        // room to give back. Once per paragraph, so that each byte is
        // looked at ahead once.
        FSizedPar = par;
        const int64_t room = int64_t(par->CharCount) + n +
                             (more == kTextGoesOn ? 1 + CharsAhead(false, false) : more);
        if (room >= par->CharMax())
            par->SetCapacity(int32_t(std::min<int64_t>(room, kMaxLookAhead)));
    }
    // Room for half as much again: new room is filled when it is made, and
    // the paragraph gives back what it did not use when it ends.
    if (par->CharCount + n >= par->CharMax())
        par->SetCapacity(std::max(15, (par->CharCount + n) * 3 / 2 + 16));
    // The whole run goes in as one string over the run's characters,
    // without a copy (the paragraph reads the characters where they are),
    // with the attribute of its last part; the parts before it then get
    // their own attributes where the paragraph keeps attributes at all.
    const int32_t start = par->CharCount;
    const QString text =
        QString::fromRawData(reinterpret_cast<const QChar*>(FRun.data()), qsizetype(FRun.size()));
    par->InsertQuickly(start, text, FRunAttr);
    if (!FRunParts.empty() && par->CharAttr.size() == size_t(par->CharMax()) &&
        par->CharCount == start + n) {
        // The parts take the words to the heap: in a block for all the room
        // at once, so that what follows in the paragraph (a blank and a
        // link after the run, the next runs) is written into it instead of
        // growing it in steps.
        par->CharAttr.DataUpTo(size_t(par->CharMax()));
        size_t from = 0;
        for (const RunPart& part : FRunParts) {
            par->CharAttr.Fill(size_t(start) + from, size_t(start) + part.end, part.attr);
            from = part.end;
        }
    }
    FRun.clear();
    FRunParts.clear();
}

void TWPHTMLReader::EndOfParse() {
    FlushRun(kParagraphEnds);
    CloseOpenObjects();
    RestoreStreamPosition();
    while (FCurrentTable)
        PopTableDef();
    FlushPendingSpace();
    TParagraph* last = FCurrentParagraph;
    if (last && FUntouched && last->ParagraphType() == wpIsSTDPar && !last->IsCell() &&
        !last->ParentPar() && last->IsEmpty() && last->PrevPar()) {
        ParagraphsDeleting(last, TDeletedRange::kOnlyThis);
        TParagraph* other = last->DeleteParagraph();
        FCurrentParagraph = other;
    }
    FOpen = std::make_unique<OpenElements>();
    FBlockStyles.clear();
    FFontStack.clear();
    FStyleElements.clear();
    FOpenLinks.clear();
    FOpenSpans.clear();
    FCSS.reset();
    FStyleRules.clear();
    FLastStyle = {};
    FLastFont = {};
    FBodyStyle.reset();
    FTableStyle.reset();
}

} // namespace verbora
