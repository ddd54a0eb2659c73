// Emoji, halves of surrogate pairs, joiners and variation selectors read
// from RTF, written as RTF and read again: the text comes back as the
// first reading found it. The reader joins a skin tone, U+200D or U+FE0F
// that follows a symbol object into that symbol, and holds the first half
// of a pair until it sees what follows it; neither may take from the text
// what the document holds.
#include "format_fixture.h"

#include "engine/formats/format_objects.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::WriteAs;

// The body's text as code points written in hexadecimal: characters as
// they are (halves of pairs without their partner as such), a symbol object as the characters it
// stands for (in square brackets, so that it shows where a sequence was joined), other objects as
// "{name}" ("{/}" for the closing half of a pair). Paragraphs are separated by "|".
QString Units(TWPRTFDataBlock* block) {
    QString out;
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next()) {
        if (!out.isEmpty()) out += QLatin1String(" |");
        for (int32_t i = 0; i < p->CharCount; ++i) {
            if (p->IsCharObject(i)) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (!o) continue;
                const std::u32string symbol = WPSymbolText(o);
                if (symbol.empty()) {
                    // The closing half of a field says nothing of its own.
                    const bool closing = o->IsClosing() && o->Mode().contains(wpobjUsedPairwise);
                    out +=
                        closing ? QStringLiteral(" {/}") : QStringLiteral(" {%1}").arg(o->Name());
                    continue;
                }
                out += QLatin1String(" [");
                for (char32_t c : symbol)
                    out += QStringLiteral(" %1").arg(uint(c), 0, 16);
                out += QLatin1String(" ]");
                continue;
            }
            const char16_t c = p->CharItem[size_t(i)];
            // A pair of characters is the code point it makes, as a symbol
            // of it shows.
            if (QChar::isHighSurrogate(c) && i + 1 < p->CharCount && !p->IsCharObject(i + 1) &&
                QChar::isLowSurrogate(p->CharItem[size_t(i) + 1])) {
                out += QStringLiteral(" %1").arg(
                    uint(QChar::surrogateToUcs4(c, p->CharItem[size_t(i) + 1])), 0, 16);
                ++i;
                continue;
            }
            if (c != 13) out += QStringLiteral(" %1").arg(uint(c), 0, 16);
        }
    }
    return out;
}

// The same text with the symbols undone into their characters, as the
// round trip is to keep it.
QString Flat(QString units) {
    units.remove(QLatin1String(" ["));
    units.remove(QLatin1String(" ]"));
    return units;
}

class RtfEmojiReread : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

QByteArray Rtf(const char* body) {
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Segoe UI Emoji;}"
                      "{\\f2 Wingdings;}}") +
           body + "}";
}

TEST_F(RtfEmojiReread, TextComesBackWhole) {
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* options; // of the first reading
        const char* first;   // what the first reading finds
    };
    // U+1F600 is \u-10179\u-8704; U+1F3FB and U+1F3FC (skin tones) are
    // \u-10180\u-8197 and \u-10180\u-8196; U+FE0F is \u-497.
    const Case cases[] = {
        // Halves of pairs without their partner.
        {"lone first half between emoji",
         Rtf("{\\f1 \\u-10179?\\u-8704?\\u-10179?\\u-10179?\\u-8704?}"), "",
         " [ 1f600 ] d83d [ 1f600 ]"},
        {"lone first half before an emoji", Rtf("a\\u-10179?{\\f1 \\u-10179?\\u-8704?}b"), "",
         " 61 d83d [ 1f600 ] 62"},
        {"lone first half after an emoji", Rtf("{\\f1 \\u-10179?\\u-8704?\\u-10179?}b"), "",
         " [ 1f600 ] d83d 62"},
        {"lone first half before a font change", Rtf("b\\u-10179?{\\f1\\{}"), "", " 62 d83d 7b"},
        {"lone second half after an emoji", Rtf("{\\f1 \\u-10179?\\u-8704?\\u-8704?}b"), "",
         " [ 1f600 ] de00 62"},
        {"two first halves, then the font changes", Rtf("b\\u-10179\\79\\u-9704 c{\\f1\\{\\d}"), "",
         " 62 d83d da18 7b"},
        {"lone first half at the end of a paragraph", Rtf("{\\f1 \\u-10179?}\\par x"), "",
         " d83d | 78"},
        // Joiners and variation selectors after a symbol that has ended.
        {"joiner after an ended emoji", Rtf("{\\f1 \\u-10179?\\u-8704?\\u-497?\\u8205?}b"), "",
         " [ 1f600 ] [ 200d ] 62"},
        {"variation selector after an ended emoji",
         Rtf("{\\f1 \\u-10179?\\u-8704?\\u-497?\\u-497?}b"), "", " [ 1f600 ] [ fe0f ] 62"},
        {"skin tone after an emoji with its own tone",
         Rtf("{\\f1 \\u-10179?\\u-8704?\\u-10180?\\u-8197?\\u-497?\\u-10180?\\u-8196?}"), "",
         " [ 1f600 1f3fb ] [ 1f3fc ]"},
        {"joined sequence", Rtf("{\\f1 \\u-10179?\\u-8704?\\u8205?\\u-10179?\\u-8704?}x"), "",
         " [ 1f600 200d 1f600 fe0f ] 78"},
        {"joiner after an emoji, then text", Rtf("{\\f1 \\u-10179?\\u-8704?}\\u8205?a"), "",
         " [ 1f600 ] 61"},
        // Inside fields.
        {"joiner after U+FFFF in a field read as text",
         QByteArray("{\\field{\\fldinst \\u-1\\u8205"), "-readvrb4fields,",
         " {\xef\xbf\xbf\xe2\x80\x8d} ffff 200d {/} {\xef\xbf\xbf\xe2\x80\x8d}"},
        {"variation selector after U+FFFF in a field read as text",
         Rtf("{\\field{\\fldinst \\u-1\\u-497}}"), "-readvrb4fields,", nullptr},
        {"joiner in a merge field's name and result",
         Rtf("{\\field{\\*\\fldinst{MERGEFIELD a\\u8205 b}}{\\fldrslt{\\u-10179?\\u-8704?"
             "\\u-497?\\u8205?x}}}"),
         "", nullptr},
        {"emoji and joiner in a field's result",
         Rtf("{\\field{\\*\\fldinst{MERGEFIELD n}}{\\fldrslt{{\\f1 \\u-10179?\\u-8704?"
             "\\u-497?\\u8205?}x}}}"),
         "", nullptr},
    };
    for (const Case& c : cases) {
        Document doc;
        TWPRTFDataBlock* first =
            ReadAs(doc.doc, c.rtf, QStringLiteral("RTF-") + QLatin1String(c.options));
        ASSERT_TRUE(first) << c.what;
        const QString found = Units(first);
        if (c.first) {
            EXPECT_EQ(found.toStdString(), std::string(c.first)) << c.what;
        }
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"), first);
        Document back;
        TWPRTFDataBlock* again = ReadAs(back.doc, written, QStringLiteral("RTF"));
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(Flat(Units(again)).toStdString(), Flat(found).toStdString())
            << c.what << "\n"
            << written.toStdString();
    }
}

TEST_F(RtfEmojiReread, SymbolsEndedOnlyWhereSomethingWouldJoin) {
    // U+FE0F goes between a symbol and what follows it only where the
    // reader would join the two (a joined sequence ends with its own).
    struct Case {
        const char* what;
        QByteArray rtf;
        int selectors;
    };
    const Case cases[] = {
        {"emoji, then text", Rtf("{\\f1 \\u-10179?\\u-8704?}b"), 0},
        {"two emoji", Rtf("{\\f1 \\u-10179?\\u-8704?\\u-10179?\\u-8704?}"), 0},
        {"joined sequence, then a joiner",
         Rtf("{\\f1 \\u-10179?\\u-8704?\\u8205?\\u-10179?\\u-8704?\\u-497?\\u8205?}"), 1},
        {"letter in the emoji font, then a joiner", Rtf("{\\f1 a\\u8205?}"), 0},
        {"joiner after an ended emoji", Rtf("{\\f1 \\u-10179?\\u-8704?\\u-497?\\u8205?}"), 1},
        {"Greek letter in the emoji font, then a joiner", Rtf("{\\f1 \\u937?\\u-497?\\u8205?}"), 1},
    };
    for (const Case& c : cases) {
        Document doc;
        TWPRTFDataBlock* first = ReadAs(doc.doc, c.rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(first) << c.what;
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"), first);
        EXPECT_EQ(int(written.count("\\u-497")), c.selectors) << c.what << "\n"
                                                              << written.toStdString();
    }
}

TEST_F(RtfEmojiReread, PairPartedByAttributesComesBackWhole) {
    // The halves of a pair in different attributes are written with a word
    // between them, which parts them for the reader: each is a character
    // of its own, and a joiner after them joins nothing.
    struct Case {
        const char* what;
        QString after;
    };
    const Case cases[] = {
        {"joiner after the second half", QStringLiteral("\u200Da")},
        {"variation selector after the second half", QStringLiteral("\uFE0F")},
        {"skin tone after the second half", QStringLiteral("\U0001F3FB")},
    };
    for (const Case& c : cases) {
        Document doc;
        TWPStoredCharAttrInterface bold(doc.props());
        bold.Clear();
        bold.IncludeStyle(afsBold);
        TParagraph* p = doc.body()->FirstPar();
        ASSERT_TRUE(p);
        p->InsertQuickly(0, QString(QChar(char16_t(0xD83D))), bold.CharAttr());
        p->InsertQuickly(1, QString(QChar(char16_t(0xDE00))) + c.after, 0);
        const QString first = Units(doc.body());
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"));
        Document back;
        TWPRTFDataBlock* again = ReadAs(back.doc, written, QStringLiteral("RTF"));
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(Flat(Units(again)).toStdString(), Flat(first).toStdString())
            << c.what << "\n"
            << written.toStdString();
    }
}

// Each symbol object of the body as its source, its modifier bits and its
// further code points, in order: what the document holds of it.
QString SymbolsHeld(TWPRTFDataBlock* block) {
    QString out;
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next()) {
        for (int32_t i = 0; i < p->CharCount; ++i) {
            TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o || o->ObjType() != wpobjTextObject ||
                o->Name() != QLatin1String(WPSymbolObjectName))
                continue;
            out += QStringLiteral("{%1 %2").arg(o->StoredSource()).arg(o->CParam(), 0, 16);
            if (const kesto::platform::StringList* extra = o->Extra())
                for (int k = 0; k < extra->Count(); ++k)
                    out += QLatin1Char(' ') + extra->Strings(k);
            out += QLatin1Char('}');
        }
    }
    return out;
}

TEST_F(RtfEmojiReread, ModifiersJoinedIntoSymbolFieldsComeBack) {
    // A skin tone, gender sign or further code point after a "SYMBOL" field
    // is joined into the symbol; written and read again, the symbol keeps it.
    // U+1F3FB is \u-10180\u-8197, U+1F680 \u-10179\u-8576, U+2640 \u9792.
    struct Case {
        const char* what;
        const char* body;
        const char* first; // the symbols the first reading holds
    };
    const Case cases[] = {
        {"skin tone after a symbol field", "{\\field{\\*\\fldinst{SYMBOL 74}}}\\u-10180?\\u-8197?x",
         "{74 1}"},
        {"skin tone after a field with a font switch",
         "{\\field{\\*\\fldinst{SYMBOL 74 \\\\f \"Wingdings\"}}}\\u-10180?\\u-8197?",
         "{74 \\f \"Wingdings\" 1}"},
        {"female sign joined to a symbol field",
         "{\\field{\\*\\fldinst{SYMBOL 74}}}\\u8205?\\u9792?\\u-497?b", "{74 100}"},
        {"tone, gender and a further code point",
         "{\\field{\\*\\fldinst{SYMBOL 74}}}\\u-10180?\\u-8196?\\u8205?\\u9794?\\u8205?"
         "\\u-10179?\\u-8576?\\u-497?",
         "{74 202 128640}"},
        {"skin tone after a symbol field in the emoji font",
         "{\\f1{\\field{\\*\\fldinst{SYMBOL 74}}}\\u-10180?\\u-8197?}", "{74 1}"},
        {"skin tone after a symbol field and an ended emoji",
         "{\\f1 \\u-10179?\\u-8704?\\u-497?}{\\field{\\*\\fldinst{SYMBOL 74}}}\\u-10180?\\u-8197?",
         "{\\f \"Segoe UI Emoji\" 128512 0}{74 1}"},
        {"skin tone after a symbol field in Wingdings",
         "{\\f2{\\field{\\*\\fldinst{SYMBOL 74}}}}\\u-10180?\\u-8197?", "{74 1}"},
        {"two symbol fields with tones",
         "{\\field{\\*\\fldinst{SYMBOL 74}}}\\u-10180?\\u-8197?{\\field{\\*\\fldinst{SYMBOL 75}}}"
         "\\u-10180?\\u-8196?",
         "{74 1}{75 2}"},
    };
    for (const Case& c : cases) {
        Document doc;
        TWPRTFDataBlock* first = ReadAs(doc.doc, Rtf(c.body), QStringLiteral("RTF"));
        ASSERT_TRUE(first) << c.what;
        const QString held = SymbolsHeld(first);
        if (c.first) {
            EXPECT_EQ(held.toStdString(), std::string(c.first)) << c.what;
        }
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"), first);
        Document back;
        TWPRTFDataBlock* again = ReadAs(back.doc, written, QStringLiteral("RTF"));
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(SymbolsHeld(again).toStdString(), held.toStdString()) << c.what << "\n"
                                                                        << written.toStdString();
        EXPECT_EQ(Flat(Units(again)).toStdString(), Flat(Units(first)).toStdString()) << c.what;
    }
}

} // namespace
} // namespace verbora
