/*
 * Looks entities up in both directions over one constant table. Reading searches an index of the
 * table sorted by name, writing reads an array indexed by the byte. Both helpers are built from
 * the table on first use and then stay unchanged, so a new table entry reaches them without
 * further work. The position of an entry still matters wherever a name or a code is repeated.
 */
#include "engine/xml/xml_entities.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace verbora {

namespace {

// Order matters: reading takes the first entry of a name, writing the last
// entry of a code. "apos" deliberately stands for the double quote, which is
// how the writer escapes it, and "frasl" for the plain slash.
constexpr XMLEntity kEntities[] = {
    {"#10", 10},     {"#13", 13},     {"quot", 34},    {"apos", 34},    {"amp", 38},
    {"lt", 60},      {"gt", 62},      {"#8364", 8364}, {"#8260", 47},   {"frasl", 47},
    {"ndash", 8211}, {"mdash", 8212}, {"nbsp", 160},   {"iexcl", 161},  {"cent", 162},
    {"pound", 163},  {"curren", 164}, {"yen", 165},    {"brvbar", 166}, {"sect", 167},
    {"uml", 168},    {"copy", 169},   {"ordf", 170},   {"laquo", 171},  {"not", 172},
    {"shy", 173},    {"reg", 174},    {"macr", 175},   {"deg", 176},    {"plusmn", 177},
    {"sup2", 178},   {"sup3", 179},   {"acute", 180},  {"micro", 181},  {"para", 182},
    {"middot", 183}, {"cedil", 184},  {"sup1", 185},   {"ordm", 186},   {"raquo", 187},
    {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191}, {"Agrave", 192},
    {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195}, {"Auml", 196},   {"Aring", 197},
    {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202},
    {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},  {"Iuml", 207},
    {"ETH", 208},    {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},
    {"Otilde", 213}, {"Ouml", 214},   {"times", 215},  {"Oslash", 216}, {"Ugrave", 217},
    {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},   {"Yacute", 221}, {"THORN", 222},
    {"szlig", 223},  {"agrave", 224}, {"aacute", 225}, {"acirc", 226},  {"atilde", 227},
    {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231}, {"egrave", 232},
    {"eacute", 233}, {"ecirc", 234},  {"euml", 235},   {"igrave", 236}, {"iacute", 237},
    {"icirc", 238},  {"iuml", 239},   {"eth", 240},    {"ntilde", 241}, {"ograve", 242},
    {"oacute", 243}, {"ocirc", 244},  {"otilde", 245}, {"ouml", 246},   {"divide", 247},
    {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},  {"uuml", 252},
    {"yacute", 253}, {"thorn", 254},  {"yuml", 255},
};
constexpr int kEntityCount = int(sizeof(kEntities) / sizeof(kEntities[0]));
static_assert(kEntityCount == 108);

// Compares an entity name of the text with a table name, byte order.
int CompareName(QStringView name, const char* table) {
    const qsizetype n = qsizetype(std::strlen(table));
    const qsizetype m = std::min(name.size(), n);
    for (qsizetype i = 0; i < m; ++i) {
        const char16_t a = name[i].unicode();
        // Unsigned, as strcmp compares, so that the search sees the same order as the sort.
        const char16_t b = static_cast<unsigned char>(table[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    // A name that is the beginning of the other sorts before it, again as strcmp has it: "sup"
    // comes before "sup1".
    return name.size() < n ? -1 : (name.size() > n ? 1 : 0);
}

// Holds positions in kEntities in the byte order of their names. The table itself is not sorted,
// because its own order decides between repeated codes.
struct SortedIndex {
    std::array<int, kEntityCount> order{};
    SortedIndex() {
        for (int i = 0; i < kEntityCount; ++i)
            order[i] = i;
        // Stable, so that for a repeated name the earlier entry comes first.
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            return std::strcmp(kEntities[a].Name, kEntities[b].Name) < 0;
        });
    }
};

struct ReverseTable {
    std::array<const char*, 256> names{};
    ReverseTable() {
        // Later entries overwrite earlier ones, so 34 ends as "apos" and 47 as "frasl". Codes
        // above 255, such as 8211, have no slot.
        for (const auto& e : kEntities)
            if (e.Code >= 1 && e.Code <= 255) names[e.Code] = e.Name;
    }
};

// A local static is built once, on the first call, even when several threads arrive together.
const SortedIndex& Sorted() {
    static const SortedIndex index;
    return index;
}

const ReverseTable& Reverse() {
    static const ReverseTable table;
    return table;
}

} // namespace

const XMLEntity* XMLEntityTable(int& count) {
    count = kEntityCount;
    return kEntities;
}

int XMLEntityCode(QStringView name) {
    const auto& order = Sorted().order;
    int lo = 0, hi = kEntityCount;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // An equal name moves hi, not lo, so the search ends at the first of equal names. With 108
        // entries it takes at most seven rounds.
        if (CompareName(name, kEntities[order[mid]].Name) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals kEntityCount when the name sorts behind the whole table, as "zzz" does, so the
    // bound is tested before order is read.
    if (lo < kEntityCount && CompareName(name, kEntities[order[lo]].Name) == 0)
        return kEntities[order[lo]].Code;
    return -1;
}

const char* XMLEntityNameOfByte(unsigned char b) {
    // An unsigned char cannot leave the 256 slots, so no range check is needed.
    return Reverse().names[b];
}

} // namespace verbora
