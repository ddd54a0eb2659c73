// The RTF reader's paragraphs: what a paragraph holds after the groups in
// it end, whose state the reader applies again (or knows it holds already).
#include "document_dump.h"
#include "engine/formats/rtf_reader.h"
#include "engine/model/attr_codes.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "format_fixture.h"
#include "test_strings.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::S;

class RTFReaderParagraphs : public ::testing::Test {
protected:
    // Reads `rtf` into a fresh document; the loaded block becomes the body.
    TWPRTFDataBlock* Read(const QByteArray& rtf, const QString& options = QStringLiteral("RTF")) {
        doc = std::make_unique<Document>();
        return testing::ReadAs(doc->doc, rtf, options);
    }

    // Each paragraph, depth first, as
    // "text style protected right-to-left tab-count indent" joined by "|";
    // objects stand as "*".
    QString States(TWPRTFDataBlock* block) {
        QString out;
        for (TParagraph* p : testing::ParagraphsDepthFirst(block)) {
            if (!out.isEmpty()) out += QLatin1Char('|');
            QString text;
            for (int32_t i = 0; i < p->CharCount; ++i)
                text += p->IsCharObject(i) ? QChar(u'*') : QChar(p->CharItem[size_t(i)]);
            out += QStringLiteral("%1 %2 p%3 r%4 t%5 li%6")
                       .arg(text.isEmpty() ? QStringLiteral("-") : text)
                       .arg(p->Style() > 0 ? doc->props()->ParStyles()->GetStyleName(p->Style())
                                           : QStringLiteral("-"))
                       .arg(p->AGetDef(WPAT_ParProtected, 0))
                       .arg(p->prop.contains(paprRightToLeft) ? 1 : 0)
                       .arg(p->TabstopCount())
                       .arg(p->AGetDef(WPAT_IndentLeft, 0));
        }
        return out;
    }

    testing::FormatUnits units;
    std::unique_ptr<Document> doc;
};

// A group's end brings back the state of the group around it: the
// paragraph's direction, tab stops, style and indents, after format-only
// groups, after groups that change the paragraph and between groups of
// both kinds, also with and without the clean-up of attributes. The
// paragraph's own protection is no part of that state and stays (the
// writer puts "wpparprot" before the paragraph's text, whose formatted
// runs are groups), also where a group gave it or the paragraph took it
// from the one before.
TEST_F(RTFReaderParagraphs, GroupEndsBringBackTheOuterState) {
    const QByteArray head = "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\li567 Head;}}";
    struct Case {
        const char* body;
        const char* states;
    };
    const Case cases[] = {
        {"\\wpparprot abc", "abc - p1 r0 t0 li0"},
        {"\\wpparprot a{\\b b}c", "abc - p1 r0 t0 li0"},
        {"\\wpparprot a{\\b b}{\\i c}d", "abcd - p1 r0 t0 li0"},
        {"{\\b a}\\wpparprot {\\b b}{\\li720 c}d", "abcd - p1 r0 t0 li0"},
        {"a{\\wpparprot b}c{\\b d}e", "abcde - p1 r0 t0 li0"},
        {"\\wpparprot a{\\*\\bkmkstart m}b{\\*\\bkmkend m}c", "a*b*c - p1 r0 t0 li0"},
        {"\\wpparprot a\\par b{\\b c}d", "a - p1 r0 t0 li0|bcd - p1 r0 t0 li0"},
        {"a{\\rtlpar b}c", "abc - p0 r0 t0 li0"},
        // "rtlpar" without a group: the paragraph it stands in and the
        // ones after it, until "ltrpar".
        {"a\\rtlpar b\\par c", "ab - p0 r1 t0 li0|c - p0 r1 t0 li0"},
        {"\\rtlpar a\\par b\\ltrpar\\par c", "a - p0 r1 t0 li0|b - p0 r0 t0 li0|c - p0 r0 t0 li0"},
        {"\\rtlpar a\\par\\pard b", "a - p0 r1 t0 li0|b - p0 r1 t0 li0"},
        {"\\rtlpar a{\\b b}c{\\ltrpar d}e{\\i f}g", "abcdefg - p0 r1 t0 li0"},
        {"a{\\tx720 b}c", "abc - p0 r0 t0 li0"},
        {"\\tx720 a{\\b b}c{\\tx1440 d}e{\\i f}", "abcdef - p0 r0 t1 li0"},
        {"a{\\s1 b}c", "abc - p0 r0 t0 li0"},
        {"\\s1 a{\\b b}c{\\s0 d}e{\\b f}", "abcdef Head p0 r0 t0 li0"},
        {"\\li360 a{\\b b}{\\i c}{\\li720 d}{\\b e}f", "abcdef - p0 r0 t0 li360"},
        {"a{\\b b\\par c}d{\\i e}\\par f{\\b g}",
         "ab - p0 r0 t0 li0|cde - p0 r0 t0 li0|fg - p0 r0 t0 li0"},
        {"\\wpparprot a{\\b b}\\par\\pard c{\\b d}\\par\\wpparprot e{\\li720 f}g{\\b h}",
         "ab - p1 r0 t0 li0|cd - p0 r0 t0 li0|efgh - p1 r0 t0 li0"},
        {"{\\b a}{\\rtlpar\\b b}{\\i c}d", "abcd - p0 r0 t0 li0"},
        {"{\\b a}{\\tx720 b}{\\i c}d\\par\\pard {\\b e}f", "abcd - p0 r0 t0 li0|ef - p0 r0 t0 li0"},
        {"\\trowd\\cellx1000\\pard\\intbl a{\\b b}c\\cell\\row\\pard d{\\i e}f",
         "- - p0 r0 t0 li0|- - p0 r0 t0 li0|abc - p0 r0 t0 li0|def - p0 r0 t0 li0"},
        // Groups that change the paragraph between runs in other formats,
        // the paragraph's text waiting to go in all the while.
        {"a{\\li720 b}{\\b c}d{\\tx720 e}f{\\i g}\\par h{\\s1 i}{\\b j}k",
         "abcdefg - p0 r0 t0 li0|hijk - p0 r0 t0 li0"},
        {"\\li360\\tx720 a{\\li0 b}{\\b c}{\\rtlpar\\i d}e", "abcde - p0 r0 t1 li360"},
    };
    for (const Case& c : cases) {
        for (const QString& options :
             {QStringLiteral("RTF"), QStringLiteral("RTF--dontfixattr,")}) {
            TWPRTFDataBlock* block = Read(head + c.body + "}", options);
            EXPECT_EQ(S(States(block)), std::string(c.states)) << c.body << " " << S(options);
        }
    }
}

// Runs of text in the same format, such as one word per group
// ("{\\b one }{\\b two }"), go into the paragraph together; whatever comes
// between them that places something (a bookmark, a field, a character
// word, an escape, a paragraph, cell or section end, a note, a header, a
// paragraph name or reset) finds the text before it in place. The same
// text with every group a group of its own (an empty font table first,
// which ends each run at its group's end) reads alike. "<" stands for the
// group's "{".
TEST_F(RTFReaderParagraphs, RunsInOneFormatGoInTogetherInTheirPlace) {
    const QByteArray head = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}\\f0 ";
    const char* const cases[] = {
        "<\\b a}<\\b b}{\\*\\bkmkstart m}<\\b c}{\\*\\bkmkend m}<\\b d}",
        "<\\b a}<\\b b}\\tab <\\b c}\\~<\\b d}\\-<\\b e}",
        "<\\b a}<\\b b}\\u8364?<\\b c}\\'e4<\\b d}\\'80<\\b e}",
        "<\\b a}{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}<\\b b}\\par <\\b c}\\page <\\b d}",
        ("\\trowd\\cellx1000\\cellx2000\\pard\\intbl <\\b a}<\\b b}\\cell <\\b c}<\\b "
         "d}\\cell\\row "
         "<\\b e}"),
        "<\\b a}<\\b b}{\\footnote <\\b x}}<\\b c}",
        "<\\b a}{\\header <\\b h}\\par}<\\b b}\\sect <\\b c}",
        "<\\b a}<\\i b}<\\b c}<\\b d}\\line <\\b e}x<\\b f}",
        "<\\b a}<\\b b}{\\*\\wpparname N}<\\b c}\\pard\\li720 <\\b d}<\\b e}",
        "a<\\b b}c<\\b\\b0 d}e\\b0 f\\b g<\\b h}",
    };
    for (const char* c : cases) {
        QByteArray pending = c, own = c;
        pending.replace('<', "{");
        own.replace('<', "{{\\fonttbl}");
        for (const QString& options :
             {QStringLiteral("RTF"), QStringLiteral("RTF--dontfixattr,")}) {
            Read(head + pending + "}", options);
            const QString together = testing::DumpDocument(doc->doc);
            Read(head + own + "}", options);
            EXPECT_EQ(S(together), S(testing::DumpDocument(doc->doc))) << c;
        }
    }
}

// A protected paragraph written with a page field in it (a group of its
// own after "wpparprot") reads back protected.
TEST_F(RTFReaderParagraphs, AProtectedParagraphWithAFieldStaysProtected) {
    Document src;
    TParagraph* first = src.body()->FirstPar();
    ASSERT_NE(first, nullptr);
    first->SetText(QStringLiteral("Seite "));
    first->AppendTextObject(QStringLiteral("PAGE"), 0, QString(), {});
    first->Insert(first->CharCount, QStringLiteral(" von 3"), 0);
    first->ASet(WPAT_ParProtected, 1);
    const QByteArray rtf = testing::WriteAs(src.doc, QStringLiteral("RTF"));
    ASSERT_TRUE(rtf.contains("\\wpparprot") && rtf.contains("{\\field")) << rtf.toStdString();
    TWPRTFDataBlock* block = Read(rtf);
    TParagraph* p = block ? block->_FFirstPar() : nullptr;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AGetDef(WPAT_ParProtected, 0), 1) << rtf.toStdString();
    EXPECT_EQ(p->CharCount, first->CharCount);
}

// Written and read again, each paragraph keeps its direction: right to
// left, again, then left to right, with and without a group in the text.
TEST_F(RTFReaderParagraphs, ParagraphsKeepTheirDirection) {
    Document src;
    TParagraph* p = src.body()->FirstPar();
    ASSERT_NE(p, nullptr);
    const bool rtl[] = {true, true, false, true, false};
    for (size_t i = 0; i < std::size(rtl); ++i) {
        if (i > 0) p = p->AppendNewPar(true);
        p->SetText(QStringLiteral("Zeile %1").arg(i));
        if (rtl[i]) p->prop.insert(paprRightToLeft);
    }
    const QByteArray rtf = testing::WriteAs(src.doc, QStringLiteral("RTF"));
    TWPRTFDataBlock* block = Read(rtf);
    TParagraph* back = block ? block->_FFirstPar() : nullptr;
    for (size_t i = 0; i < std::size(rtl); ++i, back = back->NextPar()) {
        ASSERT_NE(back, nullptr) << i;
        EXPECT_EQ(back->prop.contains(paprRightToLeft), rtl[i]) << i << "\n" << rtf.toStdString();
    }
}

// A paragraph's spacing above and below, as the layout takes it, is what
// the file gives the paragraph, also where one of the two repeats its
// style's (as other programs write every paragraph) and the other does
// not. As RTF has it, a paragraph's words give its spacing: the style's
// number alone gives none.
TEST_F(RTFReaderParagraphs, SpacingAboveAndBelowIsWhatTheFileGives) {
    struct Case {
        const char* par;
        int32_t before, after;
    };
    const Case cases[] = {
        {"\\s1\\sb283\\sa113", 283, 113}, // below as the style, above not
        {"\\s1\\sb57\\sa300", 57, 300},   // above as the style, below not
        {"\\s1\\sb57\\sa113", 57, 113},   // both as the style
        {"\\s1", 0, 0},                   // none of its own
        {"\\s1\\sb400\\sa500", 400, 500}, // both its own
    };
    for (const Case& c : cases) {
        const QByteArray rtf = QByteArray("{\\rtf1{\\stylesheet{\\s1\\sb57\\sa113 Standard;}}"
                                          "\\pard\\plain ") +
                               c.par + " Text\\par}";
        TWPRTFDataBlock* block = Read(rtf);
        TParagraph* p = block ? block->_FFirstPar() : nullptr;
        ASSERT_NE(p, nullptr) << c.par;
        int32_t before = -1, after = -1, lineMin = 0, lineMult = 0;
        p->AGetSpacing(1440, before, after, lineMin, lineMult);
        EXPECT_EQ(before, c.before) << c.par;
        EXPECT_EQ(after, c.after) << c.par;
    }
}

// The words a paragraph's own flags and number come from are kept by the
// document's very first paragraph as by any later one: the first is made
// only when its text comes, after its words.
TEST_F(RTFReaderParagraphs, TheFirstParagraphKeepsItsFlagsAsLaterOnesDo) {
    struct Case {
        const char* words;
        int32_t flags, id;
    };
    const Case cases[] = {
        {"\\widctlpar", kParFlagWidowControl, 0},
        {"\\nowidctlpar", kParFlagNoWidowControl, 0},
        {"\\wpparflg4\\widctlpar", kParFlagNoSpellCheck | kParFlagWidowControl, 0},
        {"\\wpparid7", 0, 7},
        {"\\nowidctlpar\\pard\\widctlpar", kParFlagWidowControl, 0}, // "pard" takes it back
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const QByteArray par = QByteArray("\\pard ") + c.words + " Text\\par";
        TWPRTFDataBlock* block = Read("{\\rtf1\\ansi " + par + par + "}");
        std::vector<std::pair<int32_t, int32_t>> got;
        for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->NextPar())
            if (p->CharCount > 0)
                got.emplace_back(p->AGetDef(WPAT_ParFlags, 0), p->AGetDef(WPAT_ParID, 0));
        const std::pair<int32_t, int32_t> want{c.flags, c.id};
        EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{want, want})) << c.words;
    }
}

// A paragraph's words stay in force for the paragraphs after it until
// "pard" (or the end of the group they were given in) takes them back, as
// in the files of programs that write a paragraph's words only where they
// change: widow control as much as the indents, spacing, alignment, tabs,
// borders and shading. What names one paragraph (its number and own flags)
// stays with it. Each paragraph as the dump shows its attributes.
TEST_F(RTFReaderParagraphs, ParagraphWordsGoOnUntilPard) {
    struct Case {
        const char* body;
        const char* paragraphs;
    };
    const Case cases[] = {
        {"\\nowidctlpar x\\par y\\par z", "[ParFlags:64;]x|[ParFlags:64;]y|[ParFlags:64;]z"},
        {"\\widctlpar x\\par y\\par\\pard z", "[ParFlags:32;]x|[ParFlags:32;]y|z"},
        {"\\nowidctlpar x\\par\\pard\\widctlpar y\\par z",
         "[ParFlags:64;]x|[ParFlags:32;]y|[ParFlags:32;]z"},
        {"\\wpparflg4\\wpparid7\\nowidctlpar x\\par y", "[ParFlags:68;ParID:7;]x|[ParFlags:64;]y"},
        {"\\nowidctlpar x\\page y\\par z",
         "[ParFlags:64;]x|[flags=newpage ParFlags:64;]y|[ParFlags:64;]z"},
        {"x{\\nowidctlpar y\\par}z", "[ParFlags:64;]xy|z"},
        {"\\nowidctlpar x\\par\\trowd\\cellx3000\\pard\\intbl a\\cell\\row\\pard\\nowidctlpar "
         "y\\par z",
         "[ParFlags:64;]x|table:[BoxWidth:3000;]| tr:|  td:a|[ParFlags:64;]y|"
         "[ParFlags:64;]z"},
        {"\\keep\\keepn\\sb240\\sa120\\li720\\qr\\tx2000\\brdrb\\brdrs\\brdrw10\\cbpat1 x\\par y",
         "[ParKeep:1;ParKeepN:1;SpaceBefore:240;SpaceAfter:120;IndentLeft:720;Alignment:2;"
         "BorderFlags:8;BorderWidthB:10;BGColor:#c8c8c8;TabL:2000;]x|"
         "[ParKeep:1;ParKeepN:1;SpaceBefore:240;SpaceAfter:120;IndentLeft:720;Alignment:2;"
         "BorderFlags:8;BorderWidthB:10;BGColor:#c8c8c8;TabL:2000;]y"},
    };
    for (const Case& c : cases) {
        TWPRTFDataBlock* block = Read(
            QByteArray("{\\rtf1\\ansi{\\colortbl;\\red200\\green200\\blue200;}") + c.body + "}");
        ASSERT_NE(block, nullptr) << c.body;
        EXPECT_EQ(S(testing::DumpEntries(block->FirstPar(), testing::DumpLevel::Attributes)
                        .join(QLatin1Char('|'))),
                  std::string(c.paragraphs))
            << c.body;
    }
}

// A paragraph that takes its shading from its style ("s1" and no shading
// words of its own, as some programs write it) is shaded as its style says,
// as its style's box is drawn around it; its own shading words win over
// the style's. Its indents and spacing stay the paragraph's own (none),
// which is what other programs show too.
TEST_F(RTFReaderParagraphs, AParagraphTakesItsShadingFromItsStyle) {
    constexpr TColor yellow = 0x00FFFF, blue = 0xFF0000;
    const struct {
        const char* par;
        TColor fill; // clNoColor: none (nothing drawn)
    } cases[] = {
        {"\\s1", yellow},
        {"\\s1\\cbpat2", yellow},
        {"\\s1\\cbpat3", blue},
        {"\\s2", blue},
        {"\\s0", clNoColor},
        // Shading words of its own, here "none": its style's tint stays away.
        {"\\s3\\cbpat2\\shading0", clNoColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.par);
        TWPRTFDataBlock* block = Read(
            QByteArray("{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;"
                       "\\red0\\green0\\blue255;}{\\stylesheet{\\s0 Normal;}{\\s1\\li567\\cbpat2"
                       "\\box\\brdrs\\brdrw30 Merke;}{\\s2\\sbasedon0\\cbpat3\\shading10000 Blau;}"
                       "{\\s3\\cbpat2\\shading2000 Getoent;}}"
                       "\\pard\\plain ") +
            c.par + " Merke: Text\\par}");
        TParagraph* p = block ? block->_FFirstPar() : nullptr;
        ASSERT_NE(p, nullptr);
        int alpha = 0, type = 0;
        TColor background = 0;
        const TColor fill = doc->props()->AParColor(p, clNoColor, alpha, type, background);
        if (c.fill == clNoColor) {
            EXPECT_EQ(alpha, 0) << "filled with " << fill;
        } else {
            EXPECT_EQ(fill, c.fill);
            EXPECT_EQ(alpha, 255);
        }
        EXPECT_EQ(p->AGetDefInherited(WPAT_IndentLeft, 0), 0);
    }
}

} // namespace
} // namespace verbora
