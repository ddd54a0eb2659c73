/*
 * Checks the conversion of an HTML character reference, given without its ampersand and semicolon,
 * to a code through one table of cases. Unknown names give -1, while a numeric form that cannot be
 * read or is out of range gives 0, so callers can tell the two apart.
 */
#include "engine/model/html_entities.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(HtmlEntities, NumericAndNamedReferences) {
    struct Case {
        const char* name;
        int code;
    };
    // A hex number may start with x, X or $, and leading zeros do not count towards overflow.
    // Surrogates such as 0xD83D pass through unchanged, and 0x10FFFF is the upper limit. A bare
    // "#" gives -1. If no name matches exactly, case is ignored and the capital letter wins:
    // EACUTE gives 201, not 233. Names must match in full.
    const Case cases[] = {
        // numeric
        {"#65", 65},
        {"#x41", 65},
        {"#X41", 65},
        {"#$41", 65},
        {"#$2022", 0x2022},
        {"#xZZ", 0},
        {"#12a", 0},
        {"#x", 0},
        {"#", -1},
        {"#1114111", 0x10FFFF},
        {"#x110000", 0},
        {"#99999999999999999999999999", 0},
        {"#x00000000000000000000041", 65},
        {"#xD83D", 0xD83D},
        {"#56832", 0xDE00},
        {"#-5", 0},
        // names: exact case first, then without regard to case
        {"quot", 34},
        {"amp", 38},
        {"apos", 39},
        {"lt", 60},
        {"gt", 62},
        {"nbsp", 160},
        {"Eacute", 201},
        {"eacute", 233},
        {"EACUTE", 201},
        {"AMP", 38},
        {"yuml", 255},
        {"szlig", 223},
        {"euro", 8364},
        {"copy", 169},
        {"frasl", 47},
        {"permil", 8240},
        {"bdquo", 8222},
        {"Scaron", 352},
        {"scaron", 353},
        {"SCARON", 352},
        // typographic names give their Unicode characters, not cp1252 bytes
        {"trade", 0x2122},
        {"ndash", 0x2013},
        {"mdash", 0x2014},
        {"8364", 0x20AC},
        // the signs of a worksheet and the Greek letters of HTML 4
        {"le", 0x2264},
        {"ge", 0x2265},
        {"ne", 0x2260},
        {"infin", 0x221E},
        {"radic", 0x221A},
        {"minus", 0x2212},
        {"sdot", 0x22C5},
        {"rarr", 0x2192},
        {"pi", 0x03C0},
        {"Pi", 0x03A0},
        {"PI", 0x03A0},
        {"alpha", 0x03B1},
        {"Omega", 0x03A9},
        {"sigmaf", 0x03C2},
        {"hellip", 0x2026},
        {"bull", 0x2022},
        {"Yuml", 0x0178},
        {"yuml", 255},
        {"thinsp", 0x2009},
        // unknown
        {"", -1},
        {"nosuch", -1},
        {"eacutex", -1},
        {"Eacut", -1},
    };
    // The name is added to the message because a failure does not end the loop.
    for (const Case& c : cases)
        EXPECT_EQ(HtmlEntityToCode(QByteArrayView(c.name)), c.code) << c.name;
}
