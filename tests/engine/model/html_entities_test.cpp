#include "engine/model/html_entities.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(HtmlEntities, NumericAndNamedReferences) {
    struct Case {
        const char* name;
        int code;
    };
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
        // unknown
        {"", -1},
        {"nosuch", -1},
        {"eacutex", -1},
        {"Eacut", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlEntityToCode(QByteArrayView(c.name)), c.code) << c.name;
}
