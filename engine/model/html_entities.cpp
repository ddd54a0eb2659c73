/*
 * Turns the name of an HTML character reference into a code point. A name starting with '#' is
 * computed from its digits; other names are searched in two constant tables, first by exact case
 * and then ignoring ASCII case. The searches are linear and stop at the first hit, so the order of
 * the entries and of the four passes decides the answer. Nothing is cached or changed between
 * calls.
 */
#include "engine/model/html_entities.h"

#include "platform/ascii_case.h"

#include <cstdint>

namespace verbora {

namespace {

// The name is stored without '&' and ';', and callers must pass it the same way. Every code in the
// tables is positive, so a hit cannot be confused with the results 0 and -1.
struct Entity {
    const char* name;
    int code;
};

// In lookup order; the first match answers ("copy", "pound" and "shy" are
// listed twice). The typographic names map to their Unicode characters and
// not to the cp1252 bytes some writers put there: those bytes are control
// characters in UTF-16.
constexpr Entity kEntities[kHtmlEntityCount] = {
    {"quot", 34},     {"amp", 38},     {"apos", 39},    {"lt", 60},      {"gt", 62},
    {"8364", 8364},   {"copy", 169},   {"euro", 8364},  {"trade", 8482}, {"8260", 47},
    {"frasl", 47},    {"ndash", 8211}, {"mdash", 8212}, {"nbsp", 160},   {"iexcl", 161},
    {"cent", 162},    {"pound", 163},  {"curren", 164}, {"yen", 165},    {"brvbar", 166},
    {"sect", 167},    {"uml", 168},    {"copy", 169},   {"ordf", 170},   {"laquo", 171},
    {"not", 172},     {"shy", 173},    {"reg", 174},    {"macr", 175},   {"deg", 176},
    {"plusmn", 177},  {"sup2", 178},   {"sup3", 179},   {"acute", 180},  {"micro", 181},
    {"para", 182},    {"middot", 183}, {"cedil", 184},  {"sup1", 185},   {"ordm", 186},
    {"raquo", 187},   {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191},
    {"Agrave", 192},  {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195}, {"Auml", 196},
    {"Aring", 197},   {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201},
    {"Ecirc", 202},   {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},
    {"Iuml", 207},    {"ETH", 208},    {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211},
    {"Ocirc", 212},   {"Otilde", 213}, {"Ouml", 214},   {"times", 215},  {"Oslash", 216},
    {"Ugrave", 217},  {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},   {"Yacute", 221},
    {"THORN", 222},   {"szlig", 223},  {"agrave", 224}, {"aacute", 225}, {"acirc", 226},
    {"atilde", 227},  {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231},
    {"egrave", 232},  {"eacute", 233}, {"ecirc", 234},  {"euml", 235},   {"igrave", 236},
    {"iacute", 237},  {"icirc", 238},  {"iuml", 239},   {"eth", 240},    {"ntilde", 241},
    {"ograve", 242},  {"oacute", 243}, {"ocirc", 244},  {"otilde", 245}, {"ouml", 246},
    {"divide", 247},  {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252},    {"yacute", 253}, {"thorn", 254},  {"yuml", 255},   {"lsquo", 8216},
    {"rsquo", 8217},  {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222},
    {"permil", 8240}, {"Scaron", 352}, {"scaron", 353}, {"pound", 163},  {"shy", 173},
};

// The rest of the named characters of HTML 4, asked after the table above:
// Latin ligatures, Greek letters, spaces and marks of direction,
// punctuation, arrows and the signs of mathematics, as web pages and
// worksheets write them ("&le;", "&pi;").
constexpr Entity kMoreEntities[] = {
    {"OElig", 338},    {"oelig", 339},   {"Yuml", 376},     {"fnof", 402},    {"circ", 710},
    {"tilde", 732},    {"Alpha", 913},   {"Beta", 914},     {"Gamma", 915},   {"Delta", 916},
    {"Epsilon", 917},  {"Zeta", 918},    {"Eta", 919},      {"Theta", 920},   {"Iota", 921},
    {"Kappa", 922},    {"Lambda", 923},  {"Mu", 924},       {"Nu", 925},      {"Xi", 926},
    {"Omicron", 927},  {"Pi", 928},      {"Rho", 929},      {"Sigma", 931},   {"Tau", 932},
    {"Upsilon", 933},  {"Phi", 934},     {"Chi", 935},      {"Psi", 936},     {"Omega", 937},
    {"alpha", 945},    {"beta", 946},    {"gamma", 947},    {"delta", 948},   {"epsilon", 949},
    {"zeta", 950},     {"eta", 951},     {"theta", 952},    {"iota", 953},    {"kappa", 954},
    {"lambda", 955},   {"mu", 956},      {"nu", 957},       {"xi", 958},      {"omicron", 959},
    {"pi", 960},       {"rho", 961},     {"sigmaf", 962},   {"sigma", 963},   {"tau", 964},
    {"upsilon", 965},  {"phi", 966},     {"chi", 967},      {"psi", 968},     {"omega", 969},
    {"thetasym", 977}, {"upsih", 978},   {"piv", 982},      {"ensp", 8194},   {"emsp", 8195},
    {"thinsp", 8201},  {"zwnj", 8204},   {"zwj", 8205},     {"lrm", 8206},    {"rlm", 8207},
    {"dagger", 8224},  {"Dagger", 8225}, {"bull", 8226},    {"hellip", 8230}, {"prime", 8242},
    {"Prime", 8243},   {"lsaquo", 8249}, {"rsaquo", 8250},  {"oline", 8254},  {"weierp", 8472},
    {"image", 8465},   {"real", 8476},   {"alefsym", 8501}, {"larr", 8592},   {"uarr", 8593},
    {"rarr", 8594},    {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},  {"lArr", 8656},
    {"uArr", 8657},    {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},   {"forall", 8704},
    {"part", 8706},    {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},  {"isin", 8712},
    {"notin", 8713},   {"ni", 8715},     {"prod", 8719},    {"sum", 8721},    {"minus", 8722},
    {"lowast", 8727},  {"radic", 8730},  {"prop", 8733},    {"infin", 8734},  {"ang", 8736},
    {"and", 8743},     {"or", 8744},     {"cap", 8745},     {"cup", 8746},    {"int", 8747},
    {"there4", 8756},  {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},  {"ne", 8800},
    {"equiv", 8801},   {"le", 8804},     {"ge", 8805},      {"sub", 8834},    {"sup", 8835},
    {"nsub", 8836},    {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},  {"otimes", 8855},
    {"perp", 8869},    {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},  {"lfloor", 8970},
    {"rfloor", 8971},  {"lang", 10216},  {"rang", 10217},   {"loz", 9674},    {"spades", 9824},
    {"clubs", 9827},   {"hearts", 9829}, {"diams", 9830}};

constexpr int64_t kMaxCodePoint = 0x10FFFF;

// Accepts hexadecimal digits whatever the base; NumericReference compares the result with its
// base, so that a letter in a decimal reference is refused.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits of a numeric reference. Stops growing once the value is beyond
// the last code point, so no count of digits can overflow.
int NumericReference(QByteArrayView digits, int base) {
    // A reference without digits, such as "#x", ends here with 0.
    if (digits.isEmpty()) return 0;
    int64_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        // One wrong character voids the whole reference: "12a" in base 10 gives 0, not 12.
        if (d < 0 || d >= base) return 0;
        // The largest value that is still multiplied is 0x10FFFF, so the result stays below 18
        // million even in base 16. After that the loop runs on only to check the remaining digits.
        if (value <= kMaxCodePoint) value = value * base + d;
    }
    // The last code point itself passes: "#1114111" returns 1114111, while "#1114112" returns 0.
    return value > kMaxCodePoint ? 0 : int(value);
}

// Here a has a length while b ends at its zero byte, so b must be terminated, as the table names
// are.
bool SameAsciiText(QByteArrayView a, const char* b) {
    qsizetype i = 0;
    for (; i < a.size(); ++i) {
        // Stops at the end of b before anything beyond it could be read, as when "amps" meets
        // "amp".
        if (b[i] == 0) return false;
        // The step through uint8_t keeps bytes from 128 up from being sign-extended where char is
        // signed.
        if (kesto::platform::AsciiLowerChar(char16_t(uint8_t(a[i]))) !=
            kesto::platform::AsciiLowerChar(char16_t(uint8_t(b[i]))))
            return false;
    }
    // Equal so far is not enough, because b may be longer: "am" against "amp" stops at i = 2,
    // where b still holds 'p', and fails.
    return b[i] == 0;
}

} // namespace

// Two results mean no character: -1 for a name that is not found, and 0 for a numeric reference
// that is malformed, out of range or zero itself. Callers have to tell both from a real code.
int HtmlEntityToCode(QByteArrayView name) {
    // A lone "#" is too short for this branch; it goes through the tables, matches nothing and
    // yields -1.
    if (name.size() > 1 && name[0] == '#') {
        const char kind = name[1];
        // A '$' marks hexadecimal just as 'x' does: "#$41" and "#x41" both give 4 * 16 + 1 = 65,
        // the same as "#65".
        if (kind == 'x' || kind == 'X' || kind == '$') return NumericReference(name.sliced(2), 16);
        return NumericReference(name.sliced(1), 10);
    }
    if (name.isEmpty()) return -1;
    // Exact case in both tables first, then without regard to case.
    for (const Entity& e : kEntities)
        if (name == QByteArrayView(e.name)) return e.code;
    // The second table must get its exact pass before the first is searched loosely. "Yuml" (376)
    // is listed here, and a loose search of the first table would answer with "yuml" (255).
    for (const Entity& e : kMoreEntities)
        if (name == QByteArrayView(e.name)) return e.code;
    // In the loose passes the entry listed earlier wins: "AGRAVE" finds "Agrave" (192) before
    // "agrave" (224).
    for (const Entity& e : kEntities)
        if (SameAsciiText(name, e.name)) return e.code;
    // Only spellings absent from the first table get this far. "DAGGER" gives 8224, because
    // "dagger" stands before "Dagger".
    for (const Entity& e : kMoreEntities)
        if (SameAsciiText(name, e.name)) return e.code;
    return -1;
}

} // namespace verbora
