#include "engine/document/markup_tag.h"
#include "engine/model/text_style.h"

#include "engine/document/text_reader.h"
#include "engine/document/text_reader_utf8.h"
#include "engine/model/html_entities.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QVarLengthArray>

namespace verbora {

namespace {

constexpr int kMaxNameLength = 49;
constexpr int kMaxParamNameLength = 50;
constexpr int kCommentItemLength = 999;
// A value whose room is not kept for the next tag.
constexpr int kLongValue = 1024;

constexpr bool IsBlank(int32_t c) {
    return c >= 1 && c <= 32;
}

constexpr bool IsNameChar(int32_t c) {
    return c > 32 && c != '!' && c != '/' && c != '>' && c != '\\';
}

constexpr bool IsParamNameChar(int32_t c, bool prefix) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || (prefix && c == ':');
}

// Fills the "%s" places of a message in order.
QString FormatMessage(const char* pattern, const QStringList& args) {
    QString msg = QString::fromLatin1(pattern);
    QString out;
    qsizetype from = 0;
    int k = 0;
    for (qsizetype at; (at = msg.indexOf(QLatin1String("%s"), from)) >= 0; from = at + 2) {
        out += msg.mid(from, at - from);
        out += k < args.size() ? args[k++] : QString();
    }
    return out + msg.mid(from);
}

bool HasAsciiUpper(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') return true;
    return false;
}

// Without capitals the text is shared, not copied: tags and parameter
// names are nearly always written in small letters.
QString AsciiLower(QString s) {
    if (!HasAsciiUpper(s)) return s;
    for (QChar& c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return s;
}

// What the tag read from the bytes at hand makes of each byte, decided by
// the same tests as the character steps.
enum : uint8_t {
    kTagNameByte = 1,    // IsNameChar, ASCII only
    kParamNameByte = 2,  // IsParamNameChar without prefixes
    kPlainValueByte = 4, // an unquoted value goes on past it
};
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x80; ++c) {
        uint8_t k = 0;
        if (IsNameChar(c)) k |= kTagNameByte;
        if (IsParamNameChar(c, false)) k |= kParamNameByte;
        if (c > 0 && !IsBlank(c) && c != '>' && c != '/' && c != '?') k |= kPlainValueByte;
        t[size_t(c)] = k;
    }
    return t;
}();

// The shared names in the order of TWPMarkupName; a name found here is
// shared rather than allocated for each tag.
constexpr const char* kNames[wpmnCount - 1] = {
    "a",           "b",           "i",           "p",         "s",       "u",          "br",
    "em",          "h1",          "h2",          "h3",        "h4",      "h5",         "h6",
    "hr",          "id",          "li",          "ol",        "td",      "th",         "tr",
    "ul",          "alt",         "col",         "dir",       "div",     "img",        "pre",
    "rel",         "src",         "sub",         "sup",       "tab",     "body",       "code",
    "face",        "font",        "head",        "href",      "html",    "lang",       "link",
    "meta",        "name",        "size",        "span",      "type",    "align",      "class",
    "color",       "input",       "style",       "table",     "tbody",   "title",      "width",
    "border",      "center",      "height",      "script",    "strong",  "target",     "valign",
    "bgcolor",     "charset",     "colspan",     "content",   "rowspan", "blockquote", "http-equiv",
    "cellpadding", "cellspacing", "strike",      "super",     "nowrap",  "tdx",        "noframes",
    "textbox",     "mergefield",  "pagenr",      "pagecount", "pageref", "pagebreak",  "page",
    "section",     "select",      "textboxcode", "basefont",  "textobj"};

// Every number has its name.
static_assert([] {
    for (const char* n : kNames)
        if (!n) return false;
    return true;
}());

struct SharedNames {
    static constexpr int kMaxLength = 11;
    struct Entry {
        QString name;
        TWPMarkupName id;
    };
    // The characters of a name of at most kMaxLength, packed into two words
    // (the first eight and the rest), with its length: a name is found by
    // one comparison of words rather than character by character.
    struct Key {
        uint64_t lo = 0, hi = 0;
        int32_t length = 0;
        bool operator==(const Key&) const = default;
    };
    // False for a name too long or with a character above 127, which no
    // shared name has.
    template <class Char> static bool Pack(const Char* s, int32_t n, Key& key) {
        if (n <= 0 || n > kMaxLength) return false;
        uint64_t lo = 0, hi = 0;
        unsigned any = 0;
        const int32_t first = std::min<int32_t>(n, 8);
        for (int32_t k = 0; k < first; ++k) {
            any |= unsigned(s[k]);
            lo |= uint64_t(s[k]) << (8 * k);
        }
        for (int32_t k = 8; k < n; ++k) {
            any |= unsigned(s[k]);
            hi |= uint64_t(s[k]) << (8 * (k - 8));
        }
        if (any >= 128) return false;
        key = {lo, hi, n};
        return true;
    }
    static size_t Slot(const Key& key) {
        const uint64_t h = (key.lo * 0x9E3779B97F4A7C15ull) ^ (key.hi * 0xC2B2AE3D27D4EB4Full) ^
                           uint64_t(key.length);
        return size_t(h >> (64 - kSlotBits));
    }
    static constexpr int kSlotBits = 9;
    std::vector<Entry> entries;
    // Open addressing; an empty slot has length 0.
    struct SlotEntry {
        Key key;
        const Entry* entry = nullptr;
    };
    std::array<SlotEntry, size_t(1) << kSlotBits> table{};
    // Names of one or two small letters or digits (most tags: "b", "p",
    // "br", "h2", "td") found by their characters' numbers alone.
    static constexpr int kShortCodes = 37; // a-z, 0-9 and "none"
    static int ShortCode(unsigned c) {
        return c >= 'a' && c <= 'z' ? int(c - 'a') : c >= '0' && c <= '9' ? int(c - '0') + 26 : -1;
    }
    std::array<const Entry*, kShortCodes * kShortCodes> shortNames{};
    // s[0..n) for n of 1 or 2, small letters and digits only.
    const Entry* FindShort(const uint8_t* s, int32_t n) const {
        const int a = ShortCode(s[0]);
        const int b = n == 2 ? ShortCode(s[1]) : kShortCodes - 1;
        if (a < 0 || b < 0) return nullptr;
        return shortNames[size_t(a * kShortCodes + b)];
    }
    SharedNames() {
        entries.reserve(wpmnCount - 1);
        for (int k = 0; k < wpmnCount - 1; ++k)
            entries.push_back({QString::fromLatin1(kNames[k]), TWPMarkupName(k + 1)});
        for (const Entry& e : entries) {
            Key key;
            Pack(reinterpret_cast<const char16_t*>(e.name.constData()), int32_t(e.name.size()),
                 key);
            size_t i = Slot(key);
            while (table[i].entry)
                i = (i + 1) & (table.size() - 1);
            table[i] = {key, &e};
            const int n = int(e.name.size());
            if (n <= 2) {
                const int a = ShortCode(e.name[0].unicode());
                const int b = n == 2 ? ShortCode(e.name[1].unicode()) : kShortCodes - 1;
                if (a >= 0 && b >= 0) shortNames[size_t(a * kShortCodes + b)] = &e;
            }
        }
    }
    template <class Char> const Entry* Find(const Char* s, int32_t n) const {
        Key key;
        if (!Pack(s, n, key)) return nullptr;
        return FindKey(key);
    }
    const Entry* FindKey(const Key& key) const {
        for (size_t i = Slot(key);; i = (i + 1) & (table.size() - 1)) {
            const SlotEntry& slot = table[i];
            if (!slot.entry) return nullptr;
            if (slot.key == key) return slot.entry;
        }
    }
};

// Every name fits the packed key.
static_assert([] {
    for (const char* n : kNames) {
        int length = 0;
        while (n[length])
            ++length;
        if (length == 0 || length > SharedNames::kMaxLength) return false;
    }
    return true;
}());

// Made before any tag is read: a local static would be asked whether it
// exists for every name.
const SharedNames kSharedNames;

const SharedNames& Shared() {
    return kSharedNames;
}

// The shared name of these characters (or ASCII bytes), or none.
template <class Char>
const SharedNames::Entry* FindSharedName(const SharedNames& shared, const Char* s, int32_t n) {
    return shared.Find(s, n);
}

const SharedNames::Entry* FindSharedName(const QString& name) {
    return FindSharedName(Shared(), reinterpret_cast<const char16_t*>(name.constData()),
                          int32_t(name.size()));
}

// The same for bytes of which at least 16 can be read from s on: packed
// eight at a time instead of byte by byte.
const SharedNames::Entry* FindSharedBytes(const SharedNames& shared, const uint8_t* s, int32_t n,
                                          int32_t readable) {
    if (readable < 16) return FindSharedName(shared, s, n);
    if (n <= 0 || n > SharedNames::kMaxLength) return nullptr;
    static_assert(SharedNames::kMaxLength < 16);
    uint64_t lo, hi = 0;
    std::memcpy(&lo, s, sizeof lo);
    if (n < 8) {
        lo &= (uint64_t(1) << (8 * n)) - 1;
    } else if (n > 8) {
        std::memcpy(&hi, s + 8, sizeof hi);
        hi &= (uint64_t(1) << (8 * (n - 8))) - 1;
    }
    if ((lo | hi) & 0x8080808080808080ull) return nullptr;
    return shared.FindKey({lo, hi, n});
}

QString SharedName(const char16_t* s, int32_t n) {
    if (const SharedNames::Entry* k = FindSharedName(Shared(), s, n)) return k->name;
    return QString(reinterpret_cast<const QChar*>(s), n);
}

// Empties a list from its end, so that it keeps its room for the next tag.
void DropEntries(kesto::platform::StringList& list) {
    for (int i = list.Count(); i-- > 0;)
        list.Delete(i);
}

// A string set to ASCII bytes in the room it has (a string nobody else
// holds keeps its room); no bytes give the null string. At least
// `readable` bytes can be read from p on (n or more).
void AssignAscii(QString& s, const uint8_t* p, int32_t n, int32_t readable) {
    if (n <= 0) {
        if (!s.isNull()) s = QString();
        return;
    }
    // Written into the room the string has when nobody else holds it;
    // otherwise into new room, with some to spare for the longer values of
    // later tags.
    if (!s.isDetached() || s.capacity() < n) {
        s = QString();
        s.reserve(std::max<int32_t>(n, 32));
    }
    {
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        int32_t k = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time, each widened to a character; the last
        // step may write past n, where the string has room and the bytes
        // can be read.
        const int32_t whole = (n + 15) & ~15;
        const int32_t steps = whole <= s.capacity() && whole <= readable ? whole : n & ~15;
        const __m128i zero = _mm_setzero_si128();
        for (; k < steps; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(v, zero));
        }
#endif
        for (; k < n; ++k)
            out[k] = p[k];
        // What resize(n) does once it has found the room it checks for
        // above: the string has room for its ending zero past capacity().
        s.data_ptr().size = n;
        out[n] = u'\0';
    }
}

// One pass of quote removal: each end on its own.
QString StripQuotesOnce(const QString& v) {
    QString r = v;
    if (!r.isEmpty() && (r.front() == QLatin1Char('"') || r.front() == QLatin1Char('\'')))
        r.remove(0, 1);
    if (!r.isEmpty() && (r.back() == QLatin1Char('"') || r.back() == QLatin1Char('\''))) r.chop(1);
    return r;
}

bool ToInt(const QString& s, int32_t& out) {
    bool ok = false;
    qlonglong v;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else
        v = s.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

// The value of a hexadecimal digit from the engine's digit tables, -1 for
// any other byte.
int HexDigit(char c) {
    const WPHexTables& hex = WPHexDigits();
    const uint8_t b = uint8_t(c);
    return hex.isDigit[b] ? hex.value[b] : -1;
}

// Length of the UTF-8 sequence that `lead` starts, 0 when it starts none.
int Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Appends percent-escaped bytes to UTF-8 output. Links and names written by
// older programs escape cp1252 bytes ("caf%E9"), newer ones UTF-8
// ("caf%C3%A9"): whole UTF-8 sequences stay as they are, every other byte
// is read as cp1252, so the result is always valid UTF-8.
void AppendEscapedBytesAsUtf8(QByteArray& out, QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int len = Utf8SequenceLength(static_cast<unsigned char>(bytes[i]));
        if (len > 0 && i + len <= n && bytes.sliced(i, len).isValidUtf8()) {
            out.append(bytes.sliced(i, len));
            i += len;
            continue;
        }
        out.append(
            QString(QChar(kesto::platform::Cp1252ToUnicode(static_cast<unsigned char>(bytes[i]))))
                .toUtf8());
        ++i;
    }
}

} // namespace

TWPCustomHTMLTag::TWPCustomHTMLTag(const QString& aName, TWPCustomHTMLTagTyp aTyp) : FTyp(aTyp) {
    SetName(aName);
}

void TWPCustomHTMLTag::NamespaceDeclared(const QString&, const QString&) {}

void TWPCustomHTMLTag::SetName(const QString& x) {
    FShared = nullptr;
    FName = x;
    // A name of small ASCII letters is its own lower case.
    bool plain = true;
    for (QChar c : x)
        if (c.unicode() >= 0x80 || (c.unicode() >= 'A' && c.unicode() <= 'Z')) {
            plain = false;
            break;
        }
    FNameIsLowercase = plain;
    if (plain)
        FNameLowercase.clear();
    else
        FNameLowercase = x.toLower();
    const SharedNames::Entry* k = FindSharedName(LowercaseName());
    FNameId = k ? k->id : wpmnNone;
}

void TWPCustomHTMLTag::SetNameFrom(const char16_t* chars, int32_t length) {
    if (const SharedNames::Entry* k = FindSharedName(Shared(), chars, length))
        SetSharedName(k->name, k->id);
    else
        SetName(QString(reinterpret_cast<const QChar*>(chars), length));
}

void TWPCustomHTMLTag::SetNameFrom(const uint8_t* bytes, int32_t length) {
    if (const SharedNames::Entry* k = FindSharedName(Shared(), bytes, length))
        SetSharedName(k->name, k->id);
    else
        SetName(QString::fromLatin1(reinterpret_cast<const char*>(bytes), length));
}

void TWPCustomHTMLTag::SetSharedName(const QString& name, TWPMarkupName id) {
    // The shared names are written in small letters.
    FShared = &name;
    FNameId = id;
}

void TWPCustomHTMLTag::ClearParams() {
    // A long value (a picture's data) does not keep its room.
    if (FLongValues) {
        for (int32_t i = 0; i < FParamCount; ++i)
            if (FParams[size_t(i)].value.capacity() > kLongValue)
                FParams[size_t(i)].value = QString();
        FLongValues = false;
    }
    FParamCount = 0;
    if (Count() > 0) DropEntries(*this);
}

TWPCustomHTMLTag::Param& TWPCustomHTMLTag::NextParam() {
    if (size_t(FParamCount) == FParams.size()) FParams.emplace_back();
    return FParams[size_t(FParamCount++)];
}

void TWPCustomHTMLTag::AddParam(const QString& ParamName, const QString& ParamValue) {
    Param& p = NextParam();
    if (HasAsciiUpper(ParamName))
        p.name = AsciiLower(ParamName);
    else
        p.name = ParamName;
    p.shared = nullptr;
    const SharedNames::Entry* k = FindSharedName(p.name);
    p.id = k ? k->id : wpmnNone;
    p.value = ParamValue;
    if (p.value.capacity() > kLongValue) FLongValues = true;
}

void TWPCustomHTMLTag::ReadCreate(TWPCustomTextReader* Source, TWPSimpleTagTried simple) {
    // A reader may read every tag into the same object. The tag read from
    // the bytes at hand sets its name itself.
    FTyp = wpXMLUndefined;
    if (FParamCount > 0 || Count() > 0) ClearParams();
    FSavePar = nullptr;
    FSavedLevel = 0;
    if (Source && ReadAtHand(Source, simple)) return;
    FShared = nullptr;
    FName.clear();
    FNameId = wpmnNone;
    FNameLowercase.clear();
    FNameIsLowercase = true;
    if (!Source) return;
    TWPCustomTextReader* r = Source;

    int32_t c = r->ReadChar();
    int32_t prefixChars = 0; // characters before the name, pushed back with it
    if (c == '!') {
        FTyp = wpXMLComment;
        const int32_t s = r->ReadChar();
        const int32_t t = s < 0 ? -1 : r->ReadChar();
        if (s == '[') {
            Add(QStringLiteral("["));
            for (int32_t x = t; x >= 0 && x != '>'; x = r->ReadChar())
                Add(QString(QChar(char16_t(x))));
            return;
        }
        if (s == '-' && t == '-') {
            QString text;
            int32_t x;
            while ((x = r->ReadChar()) >= 0) {
                if (x == '>' && text.endsWith(QLatin1String("--"))) {
                    text.chop(2);
                    break;
                }
                text.append(QChar(char16_t(x)));
            }
            for (qsizetype i = 0; i < text.size(); i += kCommentItemLength)
                Add(text.mid(i, kCommentItemLength));
            if (text.compare(QLatin1String("startfragment"), Qt::CaseInsensitive) == 0)
                FTyp = wpXMLStartFragment;
            else if (text.compare(QLatin1String("endfragment"), Qt::CaseInsensitive) == 0)
                FTyp = wpXMLEndFragment;
            return;
        }
        if (t >= 0) r->UnreadChars(1);
        c = s;
        prefixChars = 1;
    }

    // At most kMaxNameLength + 1 characters are collected before the name
    // is refused.
    char16_t name[kMaxNameLength + 1];
    int32_t nameLength = 0;
    if (c == '/' || c == '?') {
        FTyp = c == '/' ? wpXMLClosingTag : wpXMLParams;
        ++prefixChars;
        c = r->ReadChar();
    } else {
        FTyp = wpXMLOpeningTag;
    }
    while (IsNameChar(c)) {
        name[nameLength++] = char16_t(c);
        if (nameLength > kMaxNameLength) {
            // Too long for a tag: give every character back so the "<" is text.
            FTyp = wpXMLUndefined;
            r->UnreadChars(nameLength + prefixChars);
            return;
        }
        c = r->ReadChar();
    }
    if (nameLength == 0) {
        FTyp = wpXMLUndefined;
        // The "/" or "?" goes back too, so that "</>" stays text.
        r->UnreadChars((c >= 0 ? 1 : 0) + prefixChars);
        return;
    }
    SetNameFrom(name, nameLength);
    if (c == '/') {
        FTyp = wpXMLClosedTag;
        c = r->ReadChar();
    }
    if (!IsBlank(c)) return;

    const bool prefixMode = r->fXMLExpectPrefix;
    const bool utf8 = r->FNowUTF8;
    for (;;) {
        do
            c = r->ReadChar();
        while (IsBlank(c));
        if (c <= 0) return;
        char16_t pnameChars[kMaxParamNameLength];
        int32_t pnameLength = 0;
        while (IsParamNameChar(c, prefixMode) && pnameLength < kMaxParamNameLength) {
            pnameChars[pnameLength++] = char16_t(c);
            c = r->ReadChar();
        }
        const QString pname = SharedName(pnameChars, pnameLength);
        while (IsBlank(c))
            c = r->ReadChar();
        if (c <= 0) {
            if (!pname.isEmpty()) AddParam(pname, QString());
            return;
        }
        if (c == '/') {
            const int32_t n = r->ReadChar();
            if (n == '>') {
                if (!pname.isEmpty()) AddParam(pname, QString());
                FTyp = wpXMLClosedTag;
                return;
            }
            if (n >= 0) r->UnreadChars(1);
            AddParam(pname, QString());
            continue;
        }
        if (c == '>') {
            if (!pname.isEmpty()) AddParam(pname, QString());
            return;
        }
        if (c == '?') {
            const int32_t n = r->ReadChar();
            if (n == '>') {
                if (!pname.isEmpty()) AddParam(pname, QString());
                return;
            }
            if (n >= 0) r->UnreadChars(1);
            AddParam(pname, QString());
            continue;
        }
        // A value between "[[" and "]]" (inner pairs nest), read after the
        // opening pair.
        auto readBracketed = [&]() {
            QString value;
            int level = 1;
            int32_t x = r->ReadChar();
            while (x >= 0) {
                if (x == '[' || x == ']') {
                    const int32_t y = r->ReadChar();
                    if (y == x) {
                        const int32_t z = r->ReadChar();
                        if (z == x) {
                            // Three in a row: the first is text, the
                            // last two are the pair.
                            value.append(QChar(char16_t(x)));
                            r->UnreadChars(1);
                            x = y;
                            continue;
                        }
                        if (z >= 0) r->UnreadChars(1);
                        level += x == '[' ? 1 : -1;
                        if (level == 0) break;
                        value.append(QChar(char16_t(x))).append(QChar(char16_t(x)));
                        x = r->ReadChar();
                        continue;
                    }
                    value.append(QChar(char16_t(x)));
                    x = y;
                    continue;
                }
                value.append(QChar(char16_t(x)));
                x = r->ReadChar();
            }
            return value;
        };
        if (c == '[') {
            const int32_t n = r->ReadChar();
            if (n == '[') {
                AddParam(pname, readBracketed());
                continue;
            }
            if (n >= 0) r->UnreadChars(1);
            // A lone "[" is a character like any other below.
        }
        if (c == '=') {
            do
                c = r->ReadChar();
            while (c == '=' || IsBlank(c));
            // "name=[[...]]": the bracketed form after an equals sign, so
            // that attribute texts may hold blanks.
            if (c == '[') {
                const int32_t n = r->ReadChar();
                if (n == '[') {
                    AddParam(pname, readBracketed());
                    continue;
                }
                if (n >= 0) r->UnreadChars(1);
            }
            // Collected in a buffer and made into one string at the end.
            QVarLengthArray<char16_t, 256> chars;
            bool endTag = false;
            auto appendByte = [&](int32_t b) {
                if (utf8 && b >= 0x80 && b <= 0xFF) {
                    const char32_t cp = ReadUtf8Rest(*r, b, Utf8StrayByte::Replacement);
                    if (cp > 0xFFFF) {
                        chars.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
                        chars.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
                    } else {
                        chars.push_back(char16_t(cp));
                    }
                } else if (!r->FOptUnicode && b >= 0x80 && b <= 0x9F) {
                    chars.push_back(kesto::platform::Cp1252ToUnicode(uint8_t(b)));
                } else {
                    chars.push_back(char16_t(b));
                }
            };
            if (c == '"' || c == '\'') {
                const int32_t q = c;
                chars.push_back(char16_t(q));
                while ((c = r->ReadChar()) >= 0) {
                    if (c == q) {
                        chars.push_back(char16_t(q));
                        break;
                    }
                    appendByte(c);
                }
            } else {
                while (c > 0 && !IsBlank(c)) {
                    if (c == '>') {
                        endTag = true;
                        break;
                    }
                    if (c == '/' || c == '?') {
                        const int32_t n = r->ReadChar();
                        if (n == '>') {
                            if (c == '/') FTyp = wpXMLClosedTag;
                            endTag = true;
                            break;
                        }
                        if (n >= 0) r->UnreadChars(1);
                    }
                    appendByte(c);
                    c = r->ReadChar();
                }
            }
            const QString value(reinterpret_cast<const QChar*>(chars.constData()), chars.size());
            if (!value.isEmpty()) {
                AddParam(pname, value);
                if (prefixMode && pname.size() > 6 &&
                    pname.startsWith(QLatin1String("xmlns:"), Qt::CaseInsensitive))
                    NamespaceDeclared(pname.mid(6), StripQuotesOnce(value));
            }
            if (endTag || c <= 0) return;
            continue;
        }
        // Any other character ends a parameter without value. When a name
        // was read, that character starts the next parameter and goes back;
        // without a name it is skipped so reading always moves on.
        AddParam(pname, QString());
        if (!pname.isEmpty()) r->UnreadChars(1);
    }
}

// A tag of ASCII text that lies whole in the bytes given and that the
// character steps would read up to its ">" without giving anything back:
// the same name, kind and parameters, found without a call per character.
// The commonest tag, a bare name of small letters and digits, is read here;
// any other goes on in ReadBytes.
int32_t TWPCustomHTMLTag::ReadSimple(const uint8_t* p, int32_t count) {
    const int32_t from = count > 0 && p[0] == '/' ? 1 : 0;
    int32_t k = from;
    // The name's first eight characters packed as the shared names are.
    uint64_t packed = 0;
    while (k < count && k - from <= SharedNames::kMaxLength &&
           ((p[k] >= 'a' && p[k] <= 'z') || (p[k] >= '0' && p[k] <= '9'))) {
        if (k - from < 8) packed |= uint64_t(p[k]) << (8 * (k - from));
        ++k;
    }
    const int32_t length = k - from;
    if (k >= count || length == 0 || p[k] != '>') return ReadBytes(p, count, k);
    // What ReadCreate starts with.
    if (FParamCount > 0 || Count() > 0) ClearParams();
    FSavePar = nullptr;
    FSavedLevel = 0;
    FTyp = from ? wpXMLClosingTag : wpXMLOpeningTag;
    const SharedNames& shared = Shared();
    const SharedNames::Entry* e = length <= 2   ? shared.FindShort(p + from, length)
                                  : length <= 8 ? shared.FindKey({packed, 0, length})
                                                : nullptr;
    if (e) {
        // The shared names are written in small letters.
        FShared = &e->name;
        FNameId = e->id;
    } else {
        SetNameFrom(p + from, length);
    }
    return k + 1;
}

bool TWPCustomHTMLTag::ReadAtHand(TWPCustomTextReader* r, TWPSimpleTagTried simple) {
    // A tag the caller offered ReadSimple was declined there as it would be
    // declined here (taking bytes at hand reads nothing more).
    if (simple == TWPSimpleTagTried::Yes || r->FOptUnicode || r->fXMLExpectPrefix) return false;
    int32_t count = 0;
    const uint8_t* p = r->BytesAtHand(count);
    const int32_t used = ReadSimple(p, count);
    if (used == 0) return false;
    r->SkipBytesAtHand(used);
    return true;
}

int32_t TWPCustomHTMLTag::ReadBytes(const uint8_t* p, int32_t count, int32_t i) {
    if (count <= 0) return 0;
    auto at = [&](int32_t k) -> int32_t { return k < count ? p[k] : -1; };
    // The tag as far as it was read is dropped again.
    auto refuse = [&]() {
        FTyp = wpXMLUndefined;
        FShared = nullptr;
        FName.clear();
        FNameId = wpmnNone;
        FNameLowercase.clear();
        FNameIsLowercase = true;
        ClearParams();
        return 0;
    };
    int32_t c = p[0];
    if (c == '!' || c == '?') return 0;
    TWPCustomHTMLTagTyp typ = wpXMLOpeningTag;
    const int32_t nameStart = c == '/' ? 1 : 0;
    if (nameStart) typ = wpXMLClosingTag;
    // The bytes before i are small letters and digits of the name.
    const int32_t simpleEnd = i;
    while (i < count && (kByteClass[p[i]] & kTagNameByte))
        ++i;
    const bool simpleName = i == simpleEnd;
    c = at(i);
    const int32_t nameLength = i - nameStart;
    if (nameLength == 0 || nameLength > kMaxNameLength || c < 0 || c >= 0x80) return 0;
    if (c == '/') {
        typ = wpXMLClosedTag;
        c = at(++i);
    }
    if (c != '>' && !IsBlank(c)) return 0;
    // What ReadCreate starts with.
    if (FParamCount > 0 || Count() > 0) ClearParams();
    FSavePar = nullptr;
    FSavedLevel = 0;
    FTyp = typ;
    const SharedNames& shared = Shared();
    // A name of one or two small letters or digits ("p", "a", "td") by its
    // characters alone.
    const SharedNames::Entry* k =
        nameLength <= 2 && simpleName
            ? shared.FindShort(p + nameStart, nameLength)
            : FindSharedBytes(shared, p + nameStart, nameLength, count - nameStart);
    if (k) {
        // The shared names are written in small letters.
        FShared = &k->name;
        FNameId = k->id;
    } else {
        SetNameFrom(p + nameStart, nameLength);
    }
    // c is the last character read, at i.
    while (c != '>') {
        do
            c = at(++i);
        while (IsBlank(c));
        if (c <= 0) return refuse();
        const int32_t pnameStart = i;
        const int32_t pnameLimit = std::min(count, pnameStart + kMaxParamNameLength);
        while (i < pnameLimit && (kByteClass[p[i]] & kParamNameByte))
            ++i;
        c = at(i);
        const int32_t pnameLength = i - pnameStart;
        if (pnameLength >= kMaxParamNameLength) return refuse();
        // The parameter under its name, with the value of the bytes from
        // `from` to `to`: a shared name is kept as it is, and both strings
        // are written into the room of the place's earlier strings.
        auto addParam = [&](int32_t from, int32_t to) __attribute__((always_inline)) {
            if (size_t(FParamCount) == FParams.size()) FParams.emplace_back();
            Param& param = FParams[size_t(FParamCount++)];
            if (const SharedNames::Entry* k =
                    FindSharedBytes(shared, p + pnameStart, pnameLength, count - pnameStart)) {
                param.shared = &k->name;
                param.id = k->id;
            } else {
                param.shared = nullptr;
                param.name = AsciiLower(QString::fromLatin1(
                    reinterpret_cast<const char*>(p + pnameStart), pnameLength));
                const SharedNames::Entry* lower = FindSharedName(param.name);
                param.id = lower ? lower->id : wpmnNone;
            }
            AssignAscii(param.value, p + from, to - from, count - from);
            if (to - from > kLongValue) FLongValues = true;
        };
        while (IsBlank(c))
            c = at(++i);
        if (c <= 0) return refuse();
        if (c == '>') {
            if (pnameLength > 0) addParam(0, 0);
            break;
        }
        if (c == '/') {
            if (at(i + 1) != '>') return refuse();
            if (pnameLength > 0) addParam(0, 0);
            FTyp = wpXMLClosedTag;
            c = at(++i);
            break;
        }
        if (c == '?' || c == '[' || c >= 0x80) return refuse();
        if (c != '=') {
            // A character that starts no parameter is passed over; one
            // after a name would be given back.
            if (pnameLength > 0) return refuse();
            addParam(0, 0);
            continue;
        }
        do
            c = at(++i);
        while (c == '=' || IsBlank(c));
        if (c < 0 || c == '[') return refuse();
        if (c == '"' || c == '\'') {
            const int32_t q = c;
            const int32_t from = i;
            // Up to the closing quote; a byte above 127 or the end of the
            // bytes at hand leaves the tag to the character steps.
            const uint8_t* k = p + i + 1;
            const uint8_t* const end = p + count;
#if defined(__SSE2__)
            // Sixteen bytes at a time up to the first quote or byte above
            // 127 (negative as a signed byte).
            const __m128i quote = _mm_set1_epi8(char(q));
            while (end - k >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
                const unsigned stop = unsigned(_mm_movemask_epi8(_mm_or_si128(
                    _mm_cmpeq_epi8(v, quote), _mm_cmplt_epi8(v, _mm_setzero_si128()))));
                if (stop) {
                    k += __builtin_ctz(stop);
                    break;
                }
                k += 16;
            }
#endif
            while (k < end && *k != q && *k < 0x80)
                ++k;
            if (k == end || *k != q) return refuse();
            i = int32_t(k - p);
            c = q;
            // With its quotes; the closing one is the last character read.
            addParam(from, i + 1);
            continue;
        }
        const int32_t from = i;
        int32_t to = -1;
        // Up to the first byte that needs a look of its own.
        while (i < count && (kByteClass[p[i]] & kPlainValueByte))
            ++i;
        c = at(i);
        while (c > 0 && !IsBlank(c)) {
            if (c >= 0x80) return refuse();
            if (c == '>') {
                to = i;
                break;
            }
            if (c == '/' || c == '?') {
                if (at(i + 1) != '>') return refuse();
                if (c == '/') FTyp = wpXMLClosedTag;
                to = i;
                c = at(++i);
                break;
            }
            c = at(++i);
        }
        if (c <= 0) return refuse();
        const bool endTag = to >= 0;
        if (!endTag) to = i;
        if (to > from) addParam(from, to);
        if (endTag) break;
    }
    return i + 1;
}

int32_t TWPCustomHTMLTag::ParamIndex(const QString& ParamName) const {
    if (FParamCount == 0) return -1;
    const QString key = AsciiLower(ParamName);
    for (int32_t i = 0; i < FParamCount; ++i)
        if (FParams[size_t(i)].Name() == key) return i;
    return -1;
}

namespace {
const QString kNoText;
}

const QString& TWPCustomHTMLTag::ParamName(int32_t Index) const {
    if (Index < 0 || Index >= FParamCount) return kNoText;
    return FParams[size_t(Index)].Name();
}

const QString& TWPCustomHTMLTag::ParamRawValue(int32_t Index) const {
    if (Index < 0 || Index >= FParamCount) return kNoText;
    return FParams[size_t(Index)].value;
}

QString TWPCustomHTMLTag::GetParam(int32_t Index) const {
    if (Index < 0 || Index >= FParamCount) return QString();
    return FParams[size_t(Index)].Name() + QLatin1Char('=') + FParams[size_t(Index)].value;
}

QString TWPCustomHTMLTag::ParamStringValue(int32_t Index) const {
    if (Index < 0 || Index >= FParamCount) return QString();
    return StripQuotesOnce(StripQuotesOnce(FParams[size_t(Index)].value));
}

QString TWPCustomHTMLTag::ParamString(const QString& ParamName, const QString& Default) const {
    const int32_t i = ParamIndex(ParamName);
    if (i < 0) return Default;
    return StripQuotesOnce(FParams[size_t(i)].value);
}

int32_t TWPCustomHTMLTag::ParamValue(const QString& ParamName, int32_t Default) const {
    return NumberAt(ParamIndex(ParamName), Default);
}

int32_t TWPCustomHTMLTag::ParamValue(TWPMarkupName Id, int32_t Default) const {
    return NumberAt(ParamIndex(Id), Default);
}

int32_t TWPCustomHTMLTag::NumberAt(int32_t i, int32_t Default) const {
    if (i < 0) return Default;
    QString v = ParamStringValue(i);
    if (!v.startsWith(QLatin1Char('$'))) {
        qsizetype last = -1;
        for (qsizetype k = 0; k < v.size(); ++k)
            if (v[k].unicode() >= '0' && v[k].unicode() <= '9') last = k;
        v.truncate(last + 1);
    }
    int32_t out;
    return ToInt(v, out) ? out : Default;
}

int32_t TWPCustomHTMLTag::ParamValue(int32_t Index, int32_t Default) const {
    if (Index < 0 || Index >= FParamCount) return Default;
    int32_t out;
    return ToInt(ParamStringValue(Index), out) ? out : Default;
}

bool TWPCustomHTMLTag::ParamEqual(const QString& ParamName, const QString& ParamValue) const {
    return ParamString(ParamName, QString()).compare(ParamValue, Qt::CaseInsensitive) == 0 &&
           HasParam(ParamName);
}

bool TWPCustomHTMLTag::ParamEqualsTrue(const QString& ParamName) const {
    const QString v = ParamString(ParamName, QString());
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool TWPCustomHTMLTag::ParamEqualsFalse(const QString& ParamName) const {
    const QString v = ParamString(ParamName, QString());
    return v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

int32_t TWPCustomHTMLTag::ParamStringInArray(const QString& ParamName, const QStringList& Strings,
                                             bool ExceptionIfNotFound, int32_t Offset) const {
    const int32_t i = ParamIndex(ParamName);
    if (i < 0) {
        if (ExceptionIfNotFound)
            throw EWPException(FormatMessage(kMsgParamNotFound, {ParamName, Name()}));
        return 0;
    }
    const QString v = ParamStringValue(i);
    for (int32_t k = std::max<int32_t>(Offset + 1, 0); k < Strings.size(); ++k)
        if (Strings[k] == v) return k;
    if (ExceptionIfNotFound)
        throw EWPException(FormatMessage(kMsgParamUnexpectedValue, {ParamName, Name(), v}));
    return 0;
}

QByteArray TWPCustomHTMLTag::NormalizedParamString(const QString& ParamName, const QString& Default,
                                                   bool NoUTF8) const {
    const bool utf8 = !NoUTF8 && WPAttrTextFormsUseUTF8();
    const QString value = ParamString(ParamName, Default);
    // UTF-8 output works on UTF-8 bytes throughout, so percent-escaped
    // UTF-8 sequences come out whole; 8-bit output works in cp1252.
    const QByteArray in = utf8 ? value.toUtf8() : kesto::platform::ToCp1252(value);
    QByteArray out;
    out.reserve(in.size());
    // Consecutive escaped bytes, decided on together under UTF-8 output.
    QByteArray escaped;
    const auto flushEscaped = [&] {
        if (escaped.isEmpty()) return;
        AppendEscapedBytesAsUtf8(out, escaped);
        escaped.clear();
    };
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n;) {
        const char ch = in[i];
        const int h1 = ch == '%' && n - i > 2 ? HexDigit(in[i + 1]) : -1;
        const int h2 = h1 >= 0 ? HexDigit(in[i + 2]) : -1;
        if (h2 >= 0) {
            const char byte = char(h1 * 16 + h2);
            if (utf8)
                escaped.append(byte);
            else
                out.append(byte);
            i += 3;
            continue;
        }
        flushEscaped();
        if (ch == '&') {
            if (i + 3 < n - 1 && in[i + 1] == '#' && in[i + 2] == '0' && in[i + 3] == ';') {
                out.append('\0');
                i += 4;
                continue;
            }
            qsizetype semi = in.indexOf(';', i + 1);
            const qsizetype nameEnd = semi < 0 ? n : semi;
            const QByteArrayView name(in.constData() + i + 1, nameEnd - i - 1);
            const int code = name.isEmpty() ? -1 : HtmlEntityToCode(name);
            if (code > 0) {
                const char32_t cp = char32_t(code);
                const QString s = QString::fromUcs4(&cp, 1);
                out.append(utf8 ? s.toUtf8() : kesto::platform::ToCp1252(s));
                i = semi < 0 ? n : semi + 1;
            } else {
                out.append('&');
                ++i;
            }
            continue;
        }
        if (ch == '%' && n - i > 2) {
            const char a = in[i + 1];
            if (a == '%') {
                out.append('%');
                i += 2;
                continue;
            }
            out.append(a);
            i += 2;
            continue;
        }
        out.append(ch);
        ++i;
    }
    flushEscaped();
    return out;
}

void TWPCustomHTMLTag::AddExtraParamToObject(const QString& ParamName,
                                             TWPTextObj* TxtObject) const {
    if (!TxtObject) return;
    const QString v = ParamString(ParamName, QString());
    if (!v.isEmpty()) {
        TxtObject->MakeExtra(true);
        TxtObject->Extra()->Add(ParamName + QLatin1Char('=') + v);
    }
}

// The attribute set's reading of a tag parameter lives here, beside the
// tags it reads.
bool TWPTextStyle::ASetFromHTMLTag(uint8_t code, TWPCustomHTMLTag* tag, const QString& ParamName) {
    if (!tag || !tag->HasParam(ParamName)) return false;
    ASet(code, tag->ParamValue(ParamName, 0));
    return true;
}

} // namespace verbora
