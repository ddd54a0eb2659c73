// The RTF writer: the header tables, information, characters under the code
// pages, differential paragraph and character words, lists, the style
// sheet, headers, footers and sections, tables, objects, and hostile
// content. Each case names the exact words the writer must produce.
#include "format_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_variables.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/formats/rtf_writer.h"
#include "engine/layout/paragraph_char_props.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace verbora {
namespace {

// An outline group no numbering style uses yet (the defaults take some).
int32_t FreshGroup(TWPRTFProps* props) {
    for (;;) {
        const int32_t g = props->NewOutlineGroup();
        bool taken = false;
        for (int i = 0; i < props->NumberStyles()->Count() && !taken; ++i)
            taken =
                props->NumberStyles()->Items(i) && props->NumberStyles()->Items(i)->Group() == g;
        if (!taken) return g;
    }
}

using testing::BlobObject;
using testing::CountOf;
using testing::Document;
using testing::WriteAs;

class RtfWriter : public ::testing::Test {
protected:
    testing::FormatUnits units;
    Document d;
    TWPRTFProps* props() { return d.props(); }
    TParagraph* First() { return d.body()->FirstPar(); }
    QByteArray Rtf(const QString& options = QString()) {
        return WriteAs(d.doc, QStringLiteral("RTF") + options);
    }
    uint32_t Attr(const std::function<void(TWPStoredCharAttrInterface&)>& set) {
        TWPStoredCharAttrInterface a(props());
        a.Clear();
        set(a);
        return a.CharAttr();
    }
};

// True when the braces of an RTF text pair up (escapes and \bin data
// skipped) and the text is one group.
bool Balanced(const QByteArray& rtf) {
    int depth = 0;
    bool closedTop = false;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            if (rtf.mid(i, 4) == "\\bin") {
                qsizetype j = i + 4;
                qsizetype n = 0;
                while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9')
                    n = n * 10 + (rtf[j++] - '0');
                i = j + n; // the blank after the number, then the bytes
                continue;
            }
            ++i;
        } else if (c == '{') {
            if (closedTop) return false;
            ++depth;
        } else if (c == '}') {
            if (--depth < 0) return false;
            if (depth == 0) closedTop = true;
        }
    }
    return depth == 0 && closedTop;
}

// The number after the first occurrence of a control word; -1 when absent.
int64_t WordValue(const QByteArray& rtf, const QByteArray& word) {
    const qsizetype at = rtf.indexOf(word);
    if (at < 0) return -1;
    qsizetype i = at + word.size();
    const bool negative = i < rtf.size() && rtf[i] == '-';
    if (negative) ++i;
    int64_t v = 0;
    bool any = false;
    for (; i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9'; ++i, any = true)
        v = v * 10 + (rtf[i] - '0');
    return any ? (negative ? -v : v) : -1;
}

// Each paragraph's text with the list label the layout gives it.
std::map<QString, QString> ListLabels(TWPRTFDataBlock* block) {
    block->RenumberText();
    std::map<QString, QString> out;
    for (TParagraph* p : testing::ParagraphsDepthFirst(block))
        out[p->GetText(false, false, false)] = p->GetNumberText(false);
    return out;
}

// The labels of the document the RTF gives when read again; empty when it
// cannot be read.
std::map<QString, QString> ListLabelsReadBack(const QByteArray& rtf) {
    Document back;
    TWPRTFDataBlock* again = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
    return again ? ListLabels(again) : std::map<QString, QString>{};
}

// The list (its "\\ls" number) the paragraph whose text ends in `text`
// names in the RTF; -1 without one.
int ListOf(const QByteArray& rtf, const char* text) {
    const qsizetype at = rtf.indexOf(QByteArray(text) + "\\par");
    if (at < 0) return -1;
    const qsizetype word = rtf.lastIndexOf("\\ls", at);
    return word > rtf.lastIndexOf("\\par", at - 1) ? int(WordValue(rtf.mid(word), "\\ls")) : -1;
}

// ---- frame and header tables --------------------------------------------------

TEST_F(RtfWriter, HeaderFontAndColourTables) {
    d.doc.Header()->SetDefaultTabstop(709);
    const uint32_t red = Attr([](auto& a) {
        a.SetFontName(QStringLiteral("Times New Roman"));
        a.SetColor(TColor(0x0000FF));
    });
    const uint32_t sym = Attr([](auto& a) { a.SetFontName(QStringLiteral("Symbol")); });
    const uint32_t dollar = Attr([](auto& a) { a.SetFontName(QStringLiteral("Courier New$Alt")); });
    First()->InsertQuickly(0, QStringLiteral("rot"), red);
    First()->InsertQuickly(3, QStringLiteral("a"), sym);
    First()->InsertQuickly(4, QStringLiteral("c"), dollar);
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\deff0\\uc1\\ansicpg1252\\deftab709{\\fonttbl{\\f0"))
        << rtf.left(200).toStdString();
    // Fonts of the default character set carry that of the code page.
    EXPECT_TRUE(rtf.contains("\\fnil\\fcharset0 Times New Roman;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\fnil\\fcharset2 Symbol;}"));
    EXPECT_TRUE(rtf.contains("\\fnil\\fcharset0 Courier New;}"));
    EXPECT_FALSE(rtf.contains("\\fcharset1 "));
    const QByteArray cp1250 = Rtf(QStringLiteral("-codepage1250"));
    EXPECT_TRUE(cp1250.contains("\\fnil\\fcharset238 Times New Roman;}")) << cp1250.toStdString();
    EXPECT_TRUE(cp1250.contains("\\fnil\\fcharset2 Symbol;}"));
    EXPECT_FALSE(rtf.contains("$Alt"));
    // The emoji entry closes the table and carries character set 0.
    const qsizetype emoji = rtf.indexOf("\\fnil\\fcharset0 Segoe UI Emoji;}}");
    ASSERT_GT(emoji, 0);
    EXPECT_EQ(rtf.indexOf("{\\colortbl"),
              emoji + qsizetype(strlen("\\fnil\\fcharset0 Segoe UI Emoji;}}")));
    // Only the used colour is listed; the run refers to it by its table index.
    EXPECT_TRUE(rtf.contains("{\\colortbl\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.contains("\\cf0 rot"));
    EXPECT_TRUE(rtf.contains("{\\*\\generator Verbora_9.0;}"));
    EXPECT_TRUE(Balanced(rtf));
}

TEST_F(RtfWriter, TextInAFontOfAnotherCodePageIsWrittenAsUnicode) {
    // A Japanese font reads bytes from 128 on as Shift-JIS: "ü" as "\\'fc"
    // would come back as another character.
    const uint32_t gothic = Attr([](auto& a) {
        a.SetFontName(QStringLiteral("MS Gothic"));
        a.SetIntValue(2, 128);
    });
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u20AC");
    First()->InsertQuickly(0, text, gothic);
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\fcharset128 MS Gothic;")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\u252 ?")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\'fc")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\'80")) << rtf.toStdString();
    Document back;
    TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
    ASSERT_TRUE(block && block->FirstPar());
    EXPECT_EQ(block->FirstPar()->Text(), text);
}

TEST_F(RtfWriter, OptionsLeaveOutParts) {
    First()->SetText(QStringLiteral("Text"));
    d.doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("Kopf"));
    const QByteArray full = Rtf();
    EXPECT_TRUE(full.contains("{\\header{") && full.contains("\\endnhere\\sectdefaultcl"));
    const QByteArray body = Rtf(QStringLiteral("-onlybody"));
    EXPECT_FALSE(body.contains("Kopf"));
    EXPECT_FALSE(body.contains("\\endnhere"));
    EXPECT_TRUE(Balanced(body));
    const QByteArray bare = Rtf(QStringLiteral("-nostarttags"));
    EXPECT_FALSE(bare.contains("\\rtf1"));
    EXPECT_TRUE(bare.startsWith("{\\fonttbl")) << bare.left(80).toStdString();
    EXPECT_TRUE(bare.endsWith("\\par\r\n}")) << bare.right(40).toStdString();
}

TEST_F(RtfWriter, PageFormatAndFrame) {
    TTextHeader* h = d.doc.Header();
    h->SetPageWidth(11906);
    h->SetPageHeight(16838);
    h->SetLeftMargin(1418);
    h->SetRightMargin(1134);
    h->SetTopMargin(851);
    h->SetBottomMargin(567);
    h->SetMarginHeader(500);
    h->SetMarginFooter(400);
    First()->SetText(QStringLiteral("x"));
    QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838\\margl1418\\margr1134\\margt851\\margb567"
                             "\\headery500\\footery400"))
        << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\pgbrdr"));
    h->SetPageFrame({wppag_Enabled, wppag_Top, wppag_Left});
    rtf = Rtf();
    EXPECT_TRUE(
        rtf.contains("\\pgbrdrt\\brdrw10\\brsp480\\pgbrdrl\\brdrw10\\brsp480\\pgbrdropt32"));
    EXPECT_FALSE(Rtf(QStringLiteral("-nopageinfo")).contains("\\paperw"));
}

TEST_F(RtfWriter, InformationVariables) {
    TWPRTFExtraDataCollection* vars = d.doc.RTFVariables();
    vars->AddString(QStringLiteral("Title"), QStringLiteral("Zeugnis {1}"), false);
    vars->AddString(QStringLiteral("Generator"), QStringLiteral("anderes"), false);
    vars->AddString(QStringLiteral("databases"), QStringLiteral("DATA,LOOP10,LOOP100"), false);
    vars->AddString(QStringLiteral("Klasse"), QStringLiteral("5a"), false);
    vars->AddString(QStringLiteral("Anzahl"), QStringLiteral("27"), false);
    vars->Find(QStringLiteral("Anzahl"), wpxText)->SetSubType(wpxNumber);
    vars->AddString(QStringLiteral("Fertig"), QStringLiteral("1"), false);
    vars->Find(QStringLiteral("Fertig"), wpxText)->SetSubType(wpxBoolean);
    vars->AddString(QStringLiteral("Datum"), QStringLiteral("45000"), false);
    vars->Find(QStringLiteral("Datum"), wpxText)->SetSubType(wpxDate);
    TWPRTFExtraDataItem* bin = vars->AddStreamItem(QStringLiteral("Blob"));
    bin->data()->write(QByteArray("\x01\xAB", 2));
    First()->SetText(QStringLiteral("x"));
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\info{\\*\\title Zeugnis \\{1\\}}\r\n}")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("anderes"));
    EXPECT_FALSE(rtf.contains("LOOP100"));
    EXPECT_TRUE(rtf.contains("{\\*\\userprops {\\propname klasse}\\proptype30{\\staticval 5a}\r\n"
                             "{\\propname anzahl}\\proptype3{\\staticval 27}\r\n"
                             "{\\propname fertig}\\proptype11{\\staticval 1}\r\n"
                             "{\\propname datum}\\proptype64{\\staticval 45000}\r\n}"));
    EXPECT_TRUE(rtf.contains("{\\*\\wpbininfo{\\wpbinname blob}\\proptype30{\\wpbindata "));
    EXPECT_TRUE(Balanced(rtf));
    const QByteArray none = Rtf(QStringLiteral("-novariables"));
    EXPECT_FALSE(none.contains("{\\info"));
    EXPECT_FALSE(none.contains("userprops"));
    EXPECT_FALSE(none.contains("wpbininfo"));
}

// ---- characters -----------------------------------------------------------------

TEST_F(RtfWriter, CharactersUnderCodePages) {
    struct Case {
        const char* options;
        QString ch;
        QByteArray want; // between "a" and "b"
    };
    const Case cases[] = {
        {"", QStringLiteral("\u00fc"), "a\\'fcb"},
        {"", QStringLiteral("\u20ac"), "a\\'80b"},
        {"", QStringLiteral("\u0416"), "a\\u1046 ?b"},
        {"", QStringLiteral("\u00b1"), "a\\u177 ?b"},
        {"", QStringLiteral("\u00bc"), "a\\u188 ?b"},
        {"", QStringLiteral("\u00bd"), "a\\u189 ?b"},
        {"", QStringLiteral("\\"), "a\\\\b"},
        {"", QStringLiteral("{"), "a\\{b"},
        {"", QStringLiteral("}"), "a\\}b"},
        {"", QStringLiteral("\t"), "a\\tab b"},
        {"", QStringLiteral("\n"), "a\\line b"},
        {"", QStringLiteral("\u2013"), "a\\endash b"},
        {"", QStringLiteral("\u2014"), "a\\emdash b"},
        {"", QStringLiteral("\u2022"), "a\\bullet b"},
        // A no-break hyphen is RTF's own: a reader without Unicode shows a
        // hyphen, not "?".
        {"", QStringLiteral("\u2011"), "a\\_b"},
        {"-asciimode", QStringLiteral("\u2011"), "a\\_b"},
        // Code units from 32768 on are written as signed numbers.
        {"", QStringLiteral("\uffe4"), "a\\u-28 ?b"},
        // Beyond the basic plane: two signed words, one code point.
        {"", QString::fromUcs4(U"\U0001F600"), "a\\u-10179 ?\\u-8704 ?b"},
        // A C1 control has no cp1252 byte ("\'85" would be an ellipsis).
        {"", QStringLiteral("\u0085"), "a\\u133 ?b"},
        {"-codepage1250", QStringLiteral("\u00df"),
         "a\xdf"
         "b"},
        {"-codepage1250", QStringLiteral("\u20ac"), "a\\u8364 ?b"},
        {"-asciimode", QStringLiteral("\u00fc"), "a\\u252 ?b"},
        {"-asciimode", QStringLiteral("\u20ac"), "a\\u8364 ?b"},
    };
    for (const Case& c : cases) {
        First()->SetText(QStringLiteral("a") + c.ch + QStringLiteral("b"));
        const QByteArray rtf = Rtf(QLatin1String(c.options));
        EXPECT_TRUE(rtf.contains(c.want)) << c.options << " " << c.ch.toStdString() << "\n"
                                          << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));
    }
    First()->SetText(QStringLiteral("x"));
    EXPECT_TRUE(Rtf(QStringLiteral("-codepage1250")).contains("\\ansicpg1250"));
}

TEST_F(RtfWriter, NamesAndTextsAreTranslated) {
    // Field names, variable texts and block names share one translation:
    // escapes, signed Unicode and a one-byte fallback.
    struct Case {
        const char* options;
        QString text;
        QByteArray want;
    };
    const Case cases[] = {
        {"", QStringLiteral("a}\\{\u00df\u20ac"), "a\\}\\\\\\{\xdf\\u8364 \\'80"},
        {"", QStringLiteral("\u0416\U0001F600"), "\\u1046 ?\\u-10179 ?\\u-8704 ?"},
        {"", QStringLiteral("\u0085"), "\\u133 ?"},
        {"-codepage1250", QStringLiteral("\u00df\u20ac"), "\\u223 \\'df\\u8364 \\'80"},
        // A character that takes two bytes in the code page falls back to
        // "?", as \uc1 promises one.
        {"-codepage932", QStringLiteral("\u65e5"), "\\u26085 ?"},
    };
    for (const Case& c : cases) {
        d.doc.RTFVariables()->Clear();
        d.doc.RTFVariables()->AddString(QStringLiteral("Title"), c.text, false);
        First()->SetText(QStringLiteral("x"));
        const QByteArray rtf = Rtf(QLatin1String(c.options));
        EXPECT_TRUE(rtf.contains("{\\*\\title " + c.want + "}")) << c.options << "\n"
                                                                 << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));
    }
}

// ---- differential writing ---------------------------------------------------------

TEST_F(RtfWriter, ParagraphWordsAreWrittenOnChange) {
    TParagraph* p1 = First();
    p1->SetText(QStringLiteral("eins"));
    p1->ASet(WPAT_IndentLeft, 360);
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->SetText(QStringLiteral("zwei"));
    p2->ASet(WPAT_IndentLeft, 360);
    TParagraph* p3 = p2->AppendNewPar(true);
    p3->SetText(QStringLiteral("drei"));
    QByteArray rtf = Rtf();
    EXPECT_EQ(CountOf(rtf, "\\li360"), 1) << rtf.toStdString();
    // The third paragraph takes the indent back.
    EXPECT_TRUE(rtf.contains("\\li0"));

    // A centred styled paragraph followed by a plain one: the style change
    // asks for \pard, which resets the alignment.
    TWPRTFStyleElement* centred = props()->ParStyles()->Add(QStringLiteral("Mitte"));
    centred->TextStyle()->ASet(WPAT_Alignment, 1);
    p1->ASetBaseStyle(centred->id());
    p2->ADel(WPAT_IndentLeft);
    rtf = Rtf();
    const qsizetype second = rtf.indexOf("zwei");
    const qsizetype lastPard = rtf.lastIndexOf("\\pard", second);
    EXPECT_GT(lastPard, rtf.indexOf("eins")) << rtf.toStdString();
    EXPECT_FALSE(rtf.mid(lastPard, second - lastPard).contains("\\qc"));
    // The styled paragraph is written in full.
    EXPECT_TRUE(rtf.contains("\\plain\\s1\\li360\\fi0\\ri0\\sb0\\sa0\\qc")) << rtf.toStdString();

    // A change of borders and an empty paragraph start from \pard; the
    // same borders again do not.
    p1->ASetBaseStyle(0);
    p1->ASet(WPAT_BorderFlags, 8);
    p2->ASet(WPAT_BorderFlags, 8);
    p3->SetText(QString());
    p3->ASet(WPAT_BorderFlags, 8);
    p3->AppendNewPar(true)->SetText(QStringLiteral("vier"));
    rtf = Rtf();
    auto pardBefore = [&](const char* text, const char* previous) {
        const qsizetype at = rtf.indexOf(text);
        return rtf.lastIndexOf("\\pard", at) > rtf.indexOf(previous);
    };
    EXPECT_FALSE(pardBefore("zwei", "eins")) << rtf.toStdString();
    // Written for "eins" and again after the empty paragraph's \pard.
    EXPECT_EQ(CountOf(rtf, "\\brdrb"), 2) << rtf.toStdString();
    // The empty paragraph: between the end of "zwei" and its own end.
    const qsizetype zweiEnd = rtf.indexOf("\\par", rtf.indexOf("zwei"));
    const qsizetype emptyEnd = rtf.indexOf("\\par\r\n", zweiEnd + 5);
    const qsizetype pard = rtf.indexOf("\\pard", zweiEnd + 5);
    EXPECT_GT(pard, zweiEnd) << rtf.toStdString();
    EXPECT_LT(pard, emptyEnd) << rtf.toStdString();
}

// A paragraph box as LibreOffice writes it ("\\box" with the words of all
// four lines) is written as a box with its line, colour and distance, and
// reads back as it was read; its shading goes with it. A box that a
// paragraph style gives (LibreOffice writes it in the style sheet and again
// at each of the style's paragraphs) is written in the style sheet and at
// the paragraph: other programs take a paragraph's lines from the words at
// the paragraph, not from its style.
TEST_F(RtfWriter, ParagraphBoxesKeepTheirFrame) {
    const QByteArray box =
        "\\li283\\ri283\\sb170\\sa170\\box\\brdrs\\brdrw30\\brdrcf1\\brsp113\\cbpat2";
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                            "{\\colortbl;\\red255\\green128\\blue0;\\red255\\green242\\blue204;}";
    struct Case {
        const char* what;
        QByteArray rtf;
        bool style; // the style sheet's entry has the box too
    };
    const Case cases[] = {
        {"at the paragraph",
         head + "\\pard Davor.\\par\\pard" + box +
             " Merke: ein Absatz mit Rahmen.\\par\\pard Danach.\\par}",
         false},
        {"of its style",
         head + "{\\stylesheet{\\s0 Normal;}{\\s1" + box +
             " Merke;}}\\pard\\s0 Davor.\\par\\pard\\s1" + box +
             " Merke: ein Absatz mit Rahmen.\\par\\pard\\s0 Danach.\\par}",
         true},
    };
    // What a box holds after reading, from the paragraph or its style: its
    // flags, line, colour, distance, indent and shading colour.
    struct Box {
        int32_t flags = 0, width = 0, padding = 0, indent = 0;
        TColor line = clNoColor, shading = clNoColor;
        bool operator==(const Box&) const = default;
    };
    auto boxOf = [](Document& doc, const QByteArray& rtf) {
        Box b;
        TWPRTFDataBlock* block = testing::ReadAs(doc.doc, rtf, QStringLiteral("RTF"));
        TParagraph* p = block && block->FirstPar() ? block->FirstPar()->NextPar() : nullptr;
        if (!p) return b;
        b.flags = p->AGetDefInherited(WPAT_BorderFlags, 0);
        b.width = p->AGetDefInherited(WPAT_BorderWidth, 0);
        b.padding = p->AGetDefInherited(WPAT_PaddingAll, 0);
        b.indent = p->AGetDefInherited(WPAT_IndentLeft, 0);
        int32_t color = 0;
        if (p->AGetInherited(WPAT_BorderColor, color)) b.line = doc.props()->GetColorTable(color);
        if (p->AGetInherited(WPAT_BGColor, color)) b.shading = doc.props()->GetColorTable(color);
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document source;
        const Box read = boxOf(source, c.rtf);
        EXPECT_NE(read.flags, 0);
        EXPECT_EQ(read.width, 30);
        EXPECT_EQ(read.padding, 113);
        EXPECT_EQ(read.line, TColor(0x0080FF));
        EXPECT_EQ(read.shading, TColor(0xCCF2FF));
        const QByteArray rtf = WriteAs(source.doc, QStringLiteral("RTF"));
        // The paragraph (and the style's entry) has the box with its line,
        // width and distance, and its shading; the paragraphs around it
        // have none.
        const qsizetype body = rtf.indexOf("Davor.");
        const qsizetype text = rtf.indexOf("Merke: ein");
        ASSERT_GT(text, body) << rtf.toStdString();
        std::vector<QByteArray> parts{rtf.mid(body, text - body)};
        if (c.style) {
            const qsizetype sheet = rtf.indexOf("{\\stylesheet");
            ASSERT_GE(sheet, 0) << rtf.toStdString();
            parts.push_back(rtf.mid(sheet, rtf.indexOf("Merke;", sheet) - sheet));
        }
        for (const QByteArray& part : parts) {
            EXPECT_TRUE(part.contains("\\box")) << part.toStdString();
            EXPECT_EQ(WordValue(part, "\\brdrw"), 30) << part.toStdString();
            EXPECT_EQ(WordValue(part, "\\brsp"), 113) << part.toStdString();
            EXPECT_GE(WordValue(part, "\\brdrcf"), 1) << part.toStdString();
            EXPECT_GE(WordValue(part, "\\cbpat"), 1) << part.toStdString();
        }
        EXPECT_EQ(CountOf(rtf, "\\box"), int(parts.size())) << rtf.toStdString();
        Document again;
        EXPECT_EQ(boxOf(again, rtf), read) << rtf.toStdString();
    }
}

TEST_F(RtfWriter, CharacterWordsAreWrittenOnChange) {
    const uint32_t bold = Attr([](auto& a) { a.IncludeStyle(afsBold); });
    const uint32_t dstrike = Attr([](auto& a) { a.IncludeStyle(afsDoubleStrikeOut); });
    const uint32_t dstrikeItalic = Attr([](auto& a) {
        a.IncludeStyle(afsDoubleStrikeOut);
        a.IncludeStyle(afsItalic);
    });
    TParagraph* p = First();
    p->InsertQuickly(0, QStringLiteral("Fett"), bold);
    p->InsertQuickly(4, QStringLiteral("normal"), 0);
    p->InsertQuickly(10, QStringLiteral("D"), dstrike);
    p->InsertQuickly(11, QStringLiteral("I"), dstrikeItalic);
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\b Fett\\b0 normal")) << rtf.toStdString();
    EXPECT_EQ(CountOf(rtf, "\\striked1"), 1);
    EXPECT_TRUE(rtf.contains("\\striked1 D\\i I"));

    struct Case {
        std::function<void(TWPStoredCharAttrInterface&)> set;
        QByteArray want;
    };
    const Case cases[] = {
        {[](auto& a) { a.SetFontSize(14); }, "\\fs28 x"},
        {[](auto& a) { a.IncludeStyle(afsUnderline); }, "\\ul x"},
        {[](auto& a) { a.SetUnderlineMode(6); }, "\\uldb x"},
        {[](auto& a) { a.IncludeStyle(afsSuper); }, "\\super1 x"},
        {[](auto& a) { a.IncludeStyle(afsSub); }, "\\sub1 x"},
        {[](auto& a) { a.IncludeStyle(afsHidden); }, "\\v1 x"},
        {[](auto& a) { a.IncludeStyle(afsUppercaseStyle); }, "\\caps1 x"},
        {[](auto& a) { a.IncludeStyle(afsStrikeOut); }, "\\strike1 x"},
        {[](auto& a) { a.SetBGColor(TColor(0x00FF00)); }, "\\chcbpat1\\cb1 x"},
    };
    for (const Case& c : cases) {
        p->SetText(QString());
        p->InsertQuickly(0, QStringLiteral("x"), Attr(c.set));
        p->InsertQuickly(1, QStringLiteral("y"), 0);
        const QByteArray out = Rtf();
        EXPECT_TRUE(out.contains(c.want)) << c.want.toStdString() << "\n" << out.toStdString();
    }
}

TParagraph* AddTable(TParagraph* after, int rows, int cols, int width);
TParagraph* CellAt(TParagraph* table, int r, int c);

// What a character looks like as the layout draws it: the attributes its
// paragraph gives it (the paragraph's own, its style's, the cells' and
// the table's around it) under its own.
TWPCharAttr DrawnAttr(TWPRTFProps* props, TParagraph* par, int32_t pos) {
    TWPCharAttr base, drawn;
    WPParagraphCharProps(par, base);
    if (!props->Attributes()->MergeCharAttr(base, par->GetCharAttr(pos), drawn)) drawn = base;
    return drawn;
}

// RTF has no character attributes of a paragraph: what a paragraph gives
// its characters (a web page's "font-variant: small-caps; letter-spacing"
// on a "p", a table's font size) is written with each run. Before, only
// the paragraph's style was taken into account: the small capitals and the
// spacing were lost, for other programs and for Kesto alike.
TEST_F(RtfWriter, WhatAParagraphGivesItsCharactersIsWrittenWithThem) {
    struct Case {
        const char* what;
        std::function<TParagraph*(Document&)> make; // the paragraph with "Wort" in it
        std::vector<QByteArray> words;              // written before "Wort"
        std::vector<QByteArray> notWords;
    };
    auto ownRun = [](Document& doc, TParagraph* p,
                     const std::function<void(TWPStoredCharAttrInterface&)>& set) {
        TWPStoredCharAttrInterface a(doc.props());
        a.Clear();
        set(a);
        p->InsertQuickly(p->CharCount, QStringLiteral("Wort"), a.CharAttr());
    };
    const Case cases[] = {
        {"small capitals and spacing of an unstyled paragraph",
         [](Document& doc) {
             TParagraph* p = doc.body()->FirstPar();
             p->ASet(WPAT_CharStyleMask, WPSTY_SMALLCAPS);
             p->ASet(WPAT_CharStyleON, WPSTY_SMALLCAPS);
             p->ASet(WPAT_CharSpacing, 58);
             p->SetText(QStringLiteral("Wort"));
             return p;
         },
         {"\\scaps1", "\\expnd11\\expndtw58"},
         {}},
        {"a styled paragraph's own bold over its style's italic",
         [](Document& doc) {
             TWPRTFStyleElement* style = doc.props()->ParStyles()->Add(QStringLiteral("Schraeg"));
             style->TextStyle()->ASet(WPAT_CharStyleMask, WPSTY_ITALIC);
             style->TextStyle()->ASet(WPAT_CharStyleON, WPSTY_ITALIC);
             TParagraph* p = doc.body()->FirstPar();
             p->ASetBaseStyle(style->id());
             p->ASet(WPAT_CharStyleMask, WPSTY_BOLD);
             p->ASet(WPAT_CharStyleON, WPSTY_BOLD);
             p->SetText(QStringLiteral("Wort"));
             return p;
         },
         {"\\b", "\\i"},
         {}},
        {"a table's font size in its cells",
         [](Document& doc) {
             TParagraph* table = AddTable(doc.body()->FirstPar(), 1, 2, 2000);
             table->ASet(WPAT_CharFontSize, 1000);
             TParagraph* cell = CellAt(table, 0, 1);
             cell->SetText(QStringLiteral("Wort"));
             return cell;
         },
         {"\\fs20"},
         {}},
        {"a run that takes the paragraph's small capitals back",
         [&ownRun](Document& doc) {
             TParagraph* p = doc.body()->FirstPar();
             p->ASet(WPAT_CharStyleMask, WPSTY_SMALLCAPS);
             p->ASet(WPAT_CharStyleON, WPSTY_SMALLCAPS);
             p->SetText(QStringLiteral("Kapitaelchen "));
             ownRun(doc, p, [](auto& a) { a.ExcludeStyle(afsSmallCaps); });
             return p;
         },
         {"\\scaps0"},
         {}},
        // A heading's word made not bold: the style gives bold back to
        // whoever reads the file unless the run says otherwise.
        {"a run that takes its style's bold and italic back",
         [&ownRun](Document& doc) {
             TWPRTFStyleElement* style = doc.props()->ParStyles()->Add(QStringLiteral("Titel"));
             style->TextStyle()->ASet(WPAT_CharStyleMask, WPSTY_BOLD | WPSTY_ITALIC);
             style->TextStyle()->ASet(WPAT_CharStyleON, WPSTY_BOLD | WPSTY_ITALIC);
             TParagraph* p = doc.body()->FirstPar();
             p->ASetBaseStyle(style->id());
             ownRun(doc, p, [](auto& a) {
                 a.ExcludeStyle(afsBold);
                 a.ExcludeStyle(afsItalic);
             });
             p->InsertQuickly(p->CharCount, QStringLiteral(" fett"), 0);
             return p;
         },
         {"\\b0", "\\i0"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        TParagraph* par = c.make(doc);
        const int32_t at = int32_t(par->Text().indexOf(QStringLiteral("Wort")));
        ASSERT_GE(at, 0);
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        const qsizetype text = rtf.indexOf("Wort");
        ASSERT_GT(text, 0) << rtf.toStdString();
        const qsizetype start =
            std::max(rtf.lastIndexOf("\\pard", text), rtf.lastIndexOf("\\cell", text));
        const QByteArray before = rtf.mid(start, text - start);
        for (const QByteArray& w : c.words)
            EXPECT_TRUE(before.contains(w)) << w.toStdString() << "\n" << rtf.toStdString();
        for (const QByteArray& w : c.notWords)
            EXPECT_FALSE(before.contains(w)) << w.toStdString() << "\n" << rtf.toStdString();

        // Read back, the word looks as it did.
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(block);
        TParagraph* again = nullptr;
        for (TParagraph* p : testing::ParagraphsDepthFirst(block))
            if (p->Text().contains(QStringLiteral("Wort"))) again = p;
        ASSERT_TRUE(again) << rtf.toStdString();
        const int32_t at2 = int32_t(again->Text().indexOf(QStringLiteral("Wort")));
        const TWPCharAttr was = DrawnAttr(doc.props(), par, at);
        const TWPCharAttr is = DrawnAttr(back.props(), again, at2);
        for (uint8_t code : {WPAT_CharFontSize, WPAT_CharSpacing}) {
            EXPECT_EQ(is.HasCode(code) ? is.Value(code) : 0,
                      was.HasCode(code) ? was.Value(code) : 0)
                << int(code);
        }
        const auto on = [](const TWPCharAttr& r) {
            return r.Value(WPAT_CharStyleON) & r.Value(WPAT_CharStyleMask) &
                   (WPSTY_BOLD | WPSTY_ITALIC | WPSTY_SMALLCAPS);
        };
        EXPECT_EQ(on(is), on(was)) << rtf.toStdString();
    }
}

// A character background is written as shading (\chcbpat), which other
// programs read, and as \cb; other programs take a background of colour 0
// for none, so where backgrounds are written the colour table starts with
// the empty "auto" entry and no background refers to 0. Without
// backgrounds the table stays as it was (HeaderFontAndColourTables).
TEST_F(RtfWriter, CharacterBackgroundsHaveAColourAboveNought) {
    const uint32_t black = Attr([](auto& a) {
        a.SetColor(TColor(0xFFFFFF));
        a.SetBGColor(TColor(0x000000));
    });
    const uint32_t yellow = Attr([](auto& a) { a.SetBGColor(TColor(0x00FFFF)); });
    First()->InsertQuickly(0, QStringLiteral("weiss"), black);
    First()->InsertQuickly(5, QStringLiteral(" und "), 0);
    First()->InsertQuickly(10, QStringLiteral("gelb"), yellow);
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\colortbl;")) << rtf.toStdString();
    // Every background word names an entry above the auto entry, and that
    // entry is the run's colour.
    struct Run {
        const char* text;
        TColor bg;
    };
    for (const Run& r : {Run{" weiss", 0x000000}, Run{" gelb", 0x00FFFF}}) {
        SCOPED_TRACE(r.text);
        const qsizetype at = rtf.indexOf(r.text);
        ASSERT_GT(at, 0) << rtf.toStdString();
        const qsizetype word = rtf.lastIndexOf("\\chcbpat", at);
        ASSERT_GT(word, 0);
        const int64_t n = WordValue(rtf.mid(word), "\\chcbpat");
        EXPECT_GE(n, 1);
        EXPECT_EQ(WordValue(rtf.mid(word), "\\cb"), n);
        // The n-th entry of the table (the auto entry is entry 0).
        const qsizetype tbl = rtf.indexOf("{\\colortbl");
        const QList<QByteArray> entries =
            rtf.mid(tbl + 10, rtf.indexOf('}', tbl) - tbl - 10).split(';');
        ASSERT_LT(n, entries.size());
        const QByteArray want = "\\red" + QByteArray::number(r.bg & 0xFF) + "\\green" +
                                QByteArray::number((r.bg >> 8) & 0xFF) + "\\blue" +
                                QByteArray::number((r.bg >> 16) & 0xFF);
        EXPECT_EQ(entries[n].toStdString(), want.toStdString());
    }
    // Written and read again, the runs keep their backgrounds.
    Document again;
    TWPRTFDataBlock* back = testing::ReadAs(again.doc, rtf, QStringLiteral("RTF"));
    ASSERT_NE(back, nullptr);
    TParagraph* p = back->FirstPar();
    ASSERT_NE(p, nullptr);
    auto bg = [&](int32_t i) {
        TWPStoredCharAttrInterface a(again.props());
        a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
        int32_t v = -1;
        return a.GetBGColorNr(v) ? again.props()->GetColorTable(v) : clNoColor;
    };
    EXPECT_EQ(bg(0), TColor(0x000000));
    EXPECT_EQ(bg(7), clNoColor);
    EXPECT_EQ(bg(10), TColor(0x00FFFF));
}

// ---- lists --------------------------------------------------------------------------

TEST_F(RtfWriter, ListTableAndNumberedParagraphs) {
    TWPRTFNumberStyleCollection* nums = props()->NumberStyles();
    const int32_t group = FreshGroup(props());
    const int32_t l1 = nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 360, 0,
                                            false, group, 1);
    const int32_t l2 = nums->AddNumberStyle(wp_a, QString(), QStringLiteral(")"), QString(), 720, 0,
                                            false, group, 2);
    const int32_t single = nums->AddNumberStyle(wp_lg_i, QStringLiteral("("), QStringLiteral(")"),
                                                QString(), 360, 0, false, 0, 0);
    TParagraph* p1 = First();
    p1->SetText(QStringLiteral("erster"));
    p1->ASet(WPAT_NumberStyle, l1);
    p1->ASet(WPAT_NumberLevel, 1);
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->SetText(QStringLiteral("zweiter"));
    p2->ASet(WPAT_NumberStyle, l2);
    p2->ASet(WPAT_NumberLevel, 2);
    TParagraph* p3 = p2->AppendNewPar(true);
    p3->SetText(QStringLiteral("dritter"));
    p3->ASet(WPAT_NumberStyle, single);
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\*\\listtable{\\list\\listtemplateid1\r\n{\\listlevel\\leveljc0"
                             "\\levelfollow0\\levelstartat1\\levelindent360\\levelnfc0"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"));
    EXPECT_TRUE(rtf.contains("\\levelnfc4"));
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'02\\'01);}"));
    EXPECT_TRUE(rtf.contains("\\listid1}{\\list\\listtemplateid2\\listsimple{\\listlevel"));
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}"));
    EXPECT_TRUE(rtf.contains("{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0"
                             "\\ls1}{\\listoverride\\listid2\\listoverridecount0\\ls2}}"));
    EXPECT_TRUE(rtf.contains("\\ls1\\ilvl0{\\listtext\\fs22 1.\\tab}"));
    EXPECT_TRUE(rtf.contains("\\ls1\\ilvl1{\\listtext\\fs22 a)\\tab}"));
    EXPECT_TRUE(rtf.contains("\\ls2\\ilvl0{\\listtext\\fs22 (I)\\tab}"));
    EXPECT_TRUE(Balanced(rtf));
    EXPECT_FALSE(Rtf(QStringLiteral("-nonumberprops")).contains("\\listtable"));
}

// The lists of a web page nested in others keep their depth: each nested
// list (a style of its own, a circle or a square, "a." or "i.") is a list
// whose paragraphs stand at their level, as other programs read the
// nesting and choose a level's look by it; every level of the list shows
// the style, so that the paragraphs look as before in Kesto and elsewhere.
TEST_F(RtfWriter, ListsNestedInAWebPageKeepTheirLevels) {
    const QByteArray html =
        "<html><body><p>Liste:</p><ul><li>Obst<ul><li>Aepfel<ul><li>Boskop</li></ul></li>"
        "<li>Birnen</li></ul></li><li>Getraenke</li></ul><p>Ablauf:</p>"
        "<ol><li>Begruessung<ol type=\"a\"><li>Schulleitung<ol type=\"i\"><li>Rede</li>"
        "</ol></li><li>Elternbeirat</li></ol></li><li>Auffuehrung</li></ol>"
        "<p>Ende.</p></body></html>";
    struct Item {
        const char* text;
        int level; // the \ilvl its paragraph has
    };
    const Item items[] = {{"Obst", 0},         {"Aepfel", 1},    {"Boskop", 2},
                          {"Birnen", 1},       {"Getraenke", 0}, {"Begruessung", 0},
                          {"Schulleitung", 1}, {"Rede", 2},      {"Elternbeirat", 1},
                          {"Auffuehrung", 0}};
    Document source;
    TWPRTFDataBlock* read = testing::ReadAs(source.doc, html, QStringLiteral("HTML"));
    ASSERT_TRUE(read);
    const auto shown = ListLabels(read);
    ASSERT_EQ(shown.at(QStringLiteral("Aepfel")), QString(QChar(0x25E6)));
    ASSERT_EQ(shown.at(QStringLiteral("Boskop")), QString(QChar(0x25AA)));
    ASSERT_EQ(shown.at(QStringLiteral("Rede")), QStringLiteral("i."));
    const QByteArray rtf = WriteAs(source.doc, QStringLiteral("RTF"));
    for (const Item& item : items) {
        SCOPED_TRACE(item.text);
        const qsizetype at = rtf.indexOf(QByteArray(" ") + item.text + "\\par");
        ASSERT_GT(at, 0) << rtf.toStdString();
        const qsizetype word = rtf.lastIndexOf("\\ilvl", at);
        ASSERT_GT(word, rtf.lastIndexOf("\\par", at - 1)) << rtf.toStdString();
        EXPECT_EQ(WordValue(rtf.mid(word), "\\ilvl"), item.level) << rtf.toStdString();
    }
    // The list of the squares has three levels, each with the square; the
    // list of "i." numbers each level with the level's own number.
    EXPECT_EQ(CountOf(rtf, "{\\leveltext\\'02\\u9642 ?\\'00;}"), 1) << rtf.toStdString();
    EXPECT_EQ(CountOf(rtf, "{\\leveltext\\'02\\u9642 ?\\'02;}"), 1) << rtf.toStdString();
    EXPECT_EQ(CountOf(rtf, "\\levelnfc2{\\leveltext\\'02\\'02.;}"), 1) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\listsimple")) << "lists at the first level only stay simple";
    EXPECT_TRUE(Balanced(rtf));
    // Read again, every paragraph shows the label it showed.
    const auto reread = ListLabelsReadBack(rtf);
    ASSERT_FALSE(reread.empty());
    for (const Item& item : items)
        EXPECT_EQ(reread.at(QString::fromLatin1(item.text)),
                  shown.at(QString::fromLatin1(item.text)))
            << item.text << "\n"
            << rtf.toStdString();
}

// A list that starts again (a web page's second "ol" of one kind, each
// nested under an item of the outer list, as a worksheet's tasks have their
// items "a." "b."; or a list that a paragraph restarts) is a list of its own
// in the list table, so that other programs count it from its start: they
// take "\\pnstart" for the old numbering only and counted the second list
// on ("d." "e."). Read again, every paragraph shows its label.
TEST_F(RtfWriter, AListStartedAgainIsAListOfItsOwn) {
    const QByteArray html =
        "<html><body><ol><li>Eins<ol type=\"a\"><li>Ea</li><li>Eb</li></ol></li>"
        "<li>Zwei<ol type=\"a\"><li>Za</li><li>Zb</li></ol></li><li>Drei</li></ol>"
        "<p>Dazwischen.</p><ol type=\"a\"><li>Xa</li></ol></body></html>";
    Document source;
    TWPRTFDataBlock* read = testing::ReadAs(source.doc, html, QStringLiteral("HTML"));
    ASSERT_TRUE(read);
    const auto shown = ListLabels(read);
    ASSERT_EQ(shown.at(QStringLiteral("Za")), QStringLiteral("a."));
    ASSERT_EQ(shown.at(QStringLiteral("Xa")), QStringLiteral("a."));
    const QByteArray rtf = WriteAs(source.doc, QStringLiteral("RTF"));
    const int first = ListOf(rtf, "Ea"), second = ListOf(rtf, "Za"), third = ListOf(rtf, "Xa");
    ASSERT_GT(first, 0) << rtf.toStdString();
    EXPECT_EQ(ListOf(rtf, "Eb"), first);
    EXPECT_EQ(ListOf(rtf, "Zb"), second);
    EXPECT_NE(second, first) << rtf.toStdString();
    EXPECT_NE(third, first) << rtf.toStdString();
    EXPECT_NE(third, second) << rtf.toStdString();
    // The outer list goes on as one.
    EXPECT_EQ(ListOf(rtf, "Zwei"), ListOf(rtf, "Eins"));
    EXPECT_EQ(ListOf(rtf, "Drei"), ListOf(rtf, "Eins"));
    // Each list the paragraphs name is in the tables, numbered "a".
    for (const int ls : {first, second, third}) {
        const QByteArray override = "\\listoverride\\listid" + QByteArray::number(ls) +
                                    "\\listoverridecount0\\ls" + QByteArray::number(ls) + "}";
        EXPECT_TRUE(rtf.contains(override)) << ls << "\n" << rtf.toStdString();
        const qsizetype end = rtf.indexOf("\\listid" + QByteArray::number(ls) + "}");
        const qsizetype start = rtf.lastIndexOf("{\\list\\listtemplateid", end);
        ASSERT_GT(start, 0) << rtf.toStdString();
        EXPECT_TRUE(rtf.mid(start, end - start).contains("\\levelnfc4")) << rtf.toStdString();
    }
    EXPECT_TRUE(Balanced(rtf));
    const auto reread = ListLabelsReadBack(rtf);
    ASSERT_FALSE(reread.empty());
    for (const auto& [text, label] : shown)
        EXPECT_EQ(reread.at(text).toStdString(), label.toStdString()) << text.toStdString();
}

// A list that starts again at another number (a web page's "ol" with
// "start") is a list of its own that counts from that number; a list
// nested in one of its own kind starts again below it, and the items of the
// outer list after it go on in the outer list (other programs count them
// on there: 1., 2. around the inner 1., 2.).
TEST_F(RtfWriter, AListStartedAgainCountsFromItsStartAndLeavesTheOuterList) {
    const QByteArray html =
        "<html><body><ol><li>Aeins<ol><li>Beins</li><li>Bzwei</li></ol></li><li>Azwei</li>"
        "</ol><p>Dazwischen.</p><ol start=\"3\"><li>Cdrei</li></ol></body></html>";
    Document source;
    TWPRTFDataBlock* read = testing::ReadAs(source.doc, html, QStringLiteral("HTML"));
    ASSERT_TRUE(read);
    const auto shown = ListLabels(read);
    ASSERT_EQ(shown.at(QStringLiteral("Azwei")), QStringLiteral("2."));
    ASSERT_EQ(shown.at(QStringLiteral("Cdrei")), QStringLiteral("3."));
    const QByteArray rtf = WriteAs(source.doc, QStringLiteral("RTF"));
    const int outer = ListOf(rtf, "Aeins");
    ASSERT_GT(outer, 0) << rtf.toStdString();
    EXPECT_EQ(ListOf(rtf, "Azwei"), outer) << rtf.toStdString();
    EXPECT_NE(ListOf(rtf, "Beins"), outer) << rtf.toStdString();
    EXPECT_EQ(ListOf(rtf, "Bzwei"), ListOf(rtf, "Beins"));
    const int third = ListOf(rtf, "Cdrei");
    EXPECT_NE(third, outer) << rtf.toStdString();
    // The list of "Cdrei" counts from 3.
    const qsizetype end = rtf.indexOf("\\listid" + QByteArray::number(third) + "}");
    const qsizetype start = rtf.lastIndexOf("{\\list\\listtemplateid", end);
    ASSERT_GT(start, 0) << rtf.toStdString();
    EXPECT_TRUE(rtf.mid(start, end - start).contains("\\levelstartat3")) << rtf.toStdString();
    EXPECT_TRUE(Balanced(rtf));
}

// An outline (a list of several levels) that a paragraph starts again at
// its first level is a list of its own, whose first level counts from the
// paragraph's start: other programs take "\\pnstart" for the old numbering
// only and counted the second outline on ("4." "5." where Kesto shows
// "1." "2."). The outline before it stays one list; read again, every
// paragraph shows its label.
TEST_F(RtfWriter, AnOutlineStartedAgainIsAListOfItsOwn) {
    for (const int32_t restart : {1, 5}) {
        SCOPED_TRACE(restart);
        Document doc;
        TWPRTFNumberStyleCollection* nums = doc.props()->NumberStyles();
        const int32_t group = FreshGroup(doc.props());
        const int32_t l1 = nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(),
                                                360, 0, false, group, 1);
        const int32_t l2 = nums->AddNumberStyle(wp_a, QString(), QStringLiteral(")"), QString(),
                                                720, 0, false, group, 2);
        struct Item {
            const char* text;
            int32_t style, level, start;
        };
        const Item items[] = {{"Aeins", l1, 1, 0},     {"Aunter", l2, 2, 0},
                              {"Azwei", l1, 1, 0},     {"Adrei", l1, 1, 0},
                              {"Dazwischen", 0, 0, 0}, {"Beins", l1, 1, restart},
                              {"Bunter", l2, 2, 0},    {"Bzwei", l1, 1, 0}};
        TParagraph* p = nullptr;
        for (const Item& item : items) {
            p = p ? p->AppendNewPar(true) : doc.body()->FirstPar();
            p->SetText(QString::fromLatin1(item.text));
            if (item.style) {
                p->ASet(WPAT_NumberStyle, item.style);
                p->ASet(WPAT_NumberLevel, item.level);
            }
            if (item.start) p->ASet(WPAT_NumberStart, item.start);
        }
        const auto shown = ListLabels(doc.body());
        ASSERT_EQ(shown.at(QStringLiteral("Beins")), QString::number(restart) + ".");
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        const int first = ListOf(rtf, "Aeins"), second = ListOf(rtf, "Beins");
        ASSERT_GT(first, 0) << rtf.toStdString();
        for (const char* text : {"Aunter", "Azwei", "Adrei"})
            EXPECT_EQ(ListOf(rtf, text), first) << text << "\n" << rtf.toStdString();
        EXPECT_NE(second, first) << rtf.toStdString();
        for (const char* text : {"Bunter", "Bzwei"})
            EXPECT_EQ(ListOf(rtf, text), second) << text << "\n" << rtf.toStdString();
        const QByteArray override = "\\listoverride\\listid" + QByteArray::number(second) +
                                    "\\listoverridecount0\\ls" + QByteArray::number(second) + "}";
        EXPECT_TRUE(rtf.contains(override)) << rtf.toStdString();
        // The second list has both levels; its first counts from the start.
        const qsizetype end = rtf.indexOf("\\listid" + QByteArray::number(second) + "}");
        const qsizetype start = rtf.lastIndexOf("{\\list\\listtemplateid", end);
        ASSERT_GT(start, 0) << rtf.toStdString();
        const QByteArray list = rtf.mid(start, end - start);
        EXPECT_EQ(CountOf(list, "{\\listlevel"), 2) << list.toStdString();
        const qsizetype firstLevelEnd =
            list.indexOf("{\\listlevel", list.indexOf("{\\listlevel") + 1);
        EXPECT_TRUE(
            list.left(firstLevelEnd).contains("\\levelstartat" + QByteArray::number(restart)))
            << list.toStdString();
        EXPECT_TRUE(Balanced(rtf));
        const auto reread = ListLabelsReadBack(rtf);
        ASSERT_FALSE(reread.empty());
        for (const auto& [text, label] : shown)
            EXPECT_EQ(reread.at(text).toStdString(), label.toStdString()) << text.toStdString();
    }
}

// A level's number text names the numbers of levels 1 to 9 by the codes 0
// to 8; \levelnumbers lists where each of them stands (1-based, after the
// length), the first level's code 0 too: without it other programs show the
// list without numbers. A tab in the text is text.
TEST_F(RtfWriter, LevelNumbersListEveryNumberOfTheText) {
    TWPRTFNumberStyleCollection* nums = props()->NumberStyles();
    struct Case {
        const char* typed; // as the numbering dialog shows it
        QByteArray leveltext, levelnumbers;
    };
    const Case cases[] = {
        {"{1}.", "{\\leveltext\\'02\\'00.;}", "{\\levelnumbers\\'01;}"},
        {"({1})", "{\\leveltext\\'03(\\'00);}", "{\\levelnumbers\\'02;}"},
        {"{1}.{2}.", "{\\leveltext\\'04\\'00.\\'01.;}", "{\\levelnumbers\\'01\\'03;}"},
        {"{1}.{2}.{3}", "{\\leveltext\\'05\\'00.\\'01.\\'02;}", "{\\levelnumbers\\'01\\'03\\'05;}"},
        {"Teil {9}", "{\\leveltext\\'06Teil \\'08;}", "{\\levelnumbers\\'06;}"},
        {"{1}\t", "{\\leveltext\\'02\\'00", "{\\levelnumbers\\'01;}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        props()->NumberStyles()->Clear();
        const int32_t group = FreshGroup(props());
        const int32_t id = nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(),
                                                360, 0, false, group, 1);
        TWPRTFNumberingStyle* style = nullptr;
        for (int i = 0; i < nums->Count(); ++i)
            if (nums->GetItem(i) && nums->GetItem(i)->Number() == id) style = nums->GetItem(i);
        ASSERT_NE(style, nullptr);
        style->SetNumberText(QString::fromUtf8(c.typed));
        TParagraph* p = First();
        p->SetText(QStringLiteral("Punkt"));
        p->ASet(WPAT_NumberStyle, id);
        p->ASet(WPAT_NumberLevel, 1);
        const QByteArray rtf = Rtf();
        const qsizetype text = rtf.indexOf(c.leveltext);
        EXPECT_GE(text, 0) << rtf.toStdString();
        const qsizetype numbers = rtf.indexOf("{\\levelnumbers", text);
        EXPECT_EQ(numbers, rtf.indexOf(c.levelnumbers, text)) << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));
    }
}

TEST_F(RtfWriter, AParagraphAfterAListLeavesIt) {
    TWPRTFNumberStyleCollection* nums = props()->NumberStyles();
    const int32_t bullet =
        nums->AddNumberStyle(wp_bullet, QString(), QString(), QString(), 360, 0, false, 0, 0);
    TParagraph* p1 = First();
    p1->SetText(QStringLiteral("Eins"));
    p1->ASet(WPAT_NumberStyle, bullet);
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->SetText(QStringLiteral("Zwei"));
    p2->ASet(WPAT_NumberStyle, bullet);
    TParagraph* p3 = p2->AppendNewPar(true);
    p3->SetText(QStringLiteral("Drei"));
    const QByteArray rtf = Rtf();
    // The list paragraphs share their state; the plain one starts afresh.
    const qsizetype eins = rtf.indexOf("Eins"), zwei = rtf.indexOf("Zwei"),
                    drei = rtf.indexOf("Drei");
    ASSERT_TRUE(eins > 0 && zwei > eins && drei > zwei) << rtf.toStdString();
    EXPECT_EQ(rtf.mid(eins, zwei - eins).indexOf("\\pard"), -1) << rtf.toStdString();
    EXPECT_NE(rtf.mid(zwei, drei - zwei).indexOf("\\pard"), -1) << rtf.toStdString();
}

TEST_F(RtfWriter, NumberingKindsHaveTheirOwnFormat) {
    // The ordinal, cardinal-text, ordinal-text and leading-zero kinds keep
    // words of their own instead of turning into bullets.
    const std::pair<TWPNumberStyle, int> cases[] = {
        {wp_1, 0},   {wp_lg_i, 1},  {wp_i, 2},   {wp_lg_a, 3},    {wp_a, 4},       {wp_1st, 5},
        {wp_One, 6}, {wp_First, 7}, {wp_01, 22}, {wp_bullet, 23}, {wp_circle, 23}, {wp_none, 255}};
    for (const auto& [kind, want] : cases) {
        props()->NumberStyles()->Clear();
        const int32_t id = props()->NumberStyles()->AddNumberStyle(kind, QString(), QString(),
                                                                   QString(), 360, 0, false, 0, 0);
        First()->SetText(QStringLiteral("x"));
        First()->ASet(WPAT_NumberStyle, id);
        const QByteArray rtf = Rtf();
        EXPECT_EQ(WordValue(rtf, "\\levelnfc"), want) << int(kind) << "\n" << rtf.toStdString();
    }
}

// A list level that shows no number, as other programs write every
// heading's, is written as one again ("levelnfc255", a text without a
// number's place), not as a bullet, and reads back as it was read.
TEST_F(RtfWriter, ALevelWithoutANumberStaysWithoutOne) {
    const QByteArray heading =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1\\fswiss Liberation "
        "Sans;}}{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\snext0\\f1\\fs36\\b Heading 1;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc255\\leveljc0\\levelstartat1"
        "\\levelfollow2{\\leveltext \\'00;}{\\levelnumbers;}\\fi0\\li0}\\listid1}}"
        "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\pard\\plain\\s1\\ls1\\ilvl0\\outlinelevel0\\f1\\fs36\\b Ueberschrift\\par"
        "\\pard\\plain Text.\\par}";
    auto modeOfFirst = [](Document& doc) {
        TParagraph* p = doc.body()->FirstPar();
        int32_t level = 0;
        bool skip = false;
        TWPRTFStyleElement* e = doc.props()->NumberStyles()->FindParNumberStyle(p, level, skip);
        return e ? e->TextStyle()->AGetDef(WPAT_NumberMode, -1) : -2;
    };
    Document read;
    ASSERT_TRUE(testing::ReadAs(read.doc, heading, QStringLiteral("RTF")));
    EXPECT_EQ(modeOfFirst(read), 256);
    const QByteArray rtf = WriteAs(read.doc, QStringLiteral("RTF"));
    EXPECT_EQ(WordValue(rtf, "\\levelnfc"), 255) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\levelnfc23")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'00;}{\\levelnumbers;}")) << rtf.toStdString();
    Document back;
    ASSERT_TRUE(testing::ReadAs(back.doc, rtf, QStringLiteral("RTF")));
    EXPECT_EQ(modeOfFirst(back), 256);
    EXPECT_EQ(back.body()->FirstPar()->GetNumberText(), QString());
}

// What follows a level's number ("levelfollow": 0 a tab, 1 a blank, 2
// nothing) is written as the level was read: other programs put a tab
// after a heading's empty number where the file no longer says nothing
// follows, and start the heading's text at the next tab stop.
TEST_F(RtfWriter, WhatFollowsALevelsNumberIsWrittenAsItWasRead) {
    for (int follow : {0, 1, 2}) {
        SCOPED_TRACE(follow);
        const QByteArray file =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0"
            "\\levelstartat1\\levelfollow" +
            QByteArray::number(follow) +
            "{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li360}\\listid1}}"
            "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
            "\\pard\\plain\\ls1\\ilvl0 Eins\\par\\pard\\plain Text.\\par}";
        Document read;
        ASSERT_TRUE(testing::ReadAs(read.doc, file, QStringLiteral("RTF")));
        const QByteArray rtf = WriteAs(read.doc, QStringLiteral("RTF"));
        EXPECT_EQ(WordValue(rtf, "\\levelfollow"), follow) << rtf.toStdString();
        // And so again from the program's own file.
        Document back;
        ASSERT_TRUE(testing::ReadAs(back.doc, rtf, QStringLiteral("RTF")));
        EXPECT_EQ(WordValue(WriteAs(back.doc, QStringLiteral("RTF")), "\\levelfollow"), follow);
    }
}

// A paragraph without line spacing of its own after one with it, both of
// one style or of none: read back (here and by other programs, which keep
// "sl" until "pard" or "sl0"), it has none, not the one before it.
TEST_F(RtfWriter, ALineSpacingEndsWithItsParagraph) {
    struct Case {
        const char* what;
        uint8_t code;
        int32_t value;
        bool styled;
    };
    const Case cases[] = {
        {"exact, styled", WPAT_SpaceBetween, -454, true},
        {"at least, styled", WPAT_SpaceBetween, 360, true},
        {"one and a half, styled", WPAT_LineHeight, 150, true},
        {"exact, without a style", WPAT_SpaceBetween, -454, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        TWPRTFStyleElement* style = doc.props()->ParStyles()->Add(QStringLiteral("Text"));
        TParagraph* p1 = doc.body()->FirstPar();
        p1->SetText(QStringLiteral("eins"));
        p1->ASet(c.code, c.value);
        TParagraph* p2 = p1->AppendNewPar(true);
        p2->SetText(QStringLiteral("zwei"));
        if (c.styled) {
            p1->ASetBaseStyle(style->id());
            p2->ASetBaseStyle(style->id());
        }
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(block && block->FirstPar() && block->FirstPar()->NextPar());
        int32_t v = 0;
        EXPECT_TRUE(block->FirstPar()->AGet(c.code, v) && v == c.value) << rtf.toStdString();
        TParagraph* second = block->FirstPar()->NextPar();
        EXPECT_FALSE(second->AGet(WPAT_SpaceBetween, v) && v != 0) << v << rtf.toStdString();
        EXPECT_FALSE(second->AGet(WPAT_LineHeight, v) && v != 0) << v << rtf.toStdString();
    }
}

// A paragraph's own line spacing wins over its style's, as the layout
// takes it: a fixed 8 mm in a style of 115 % (LibreOffice's text body, as
// its HTML gives it) was written as the style's 115 %.
TEST_F(RtfWriter, AParagraphsOwnLineSpacingWinsOverItsStyles) {
    Document doc;
    TWPRTFStyleElement* style = doc.props()->ParStyles()->Add(QStringLiteral("Text"));
    style->TextStyle()->ASet(WPAT_LineHeight, 115);
    TParagraph* p = doc.body()->FirstPar();
    p->SetText(QStringLiteral("fest"));
    p->ASetBaseStyle(style->id());
    p->ASet(WPAT_SpaceBetween, -454);
    TParagraph* q = p->AppendNewPar(true);
    q->SetText(QStringLiteral("Vorlage"));
    q->ASetBaseStyle(style->id());
    const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
    Document back;
    TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
    ASSERT_TRUE(block && block->FirstPar() && block->FirstPar()->NextPar());
    int32_t v = 0;
    EXPECT_TRUE(block->FirstPar()->AGet(WPAT_SpaceBetween, v) && v == -454)
        << v << rtf.toStdString();
    // (An empty percentage, as "slmult0" reads, gives way to it.)
    EXPECT_FALSE(block->FirstPar()->AGet(WPAT_LineHeight, v) && v != 0) << v << rtf.toStdString();
    EXPECT_EQ(block->FirstPar()->NextPar()->AGetDefInherited(WPAT_LineHeight, 0), 115)
        << rtf.toStdString();
}

// Widow control switched on or off for a paragraph, as read from another
// program's file ("widctlpar", "nowidctlpar"), is written with those words:
// other programs know nothing else of it (LibreOffice broke a three-line
// paragraph the program moves whole). A paragraph after one with it that
// has none starts from "pard", which alone takes it back.
TEST_F(RtfWriter, WidowControlIsWrittenAsOtherProgramsReadIt) {
    const QByteArray file = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                            "\\pard null\\par\\pard\\widctlpar eins\\par\\pard zwei\\par"
                            "\\pard\\nowidctlpar drei\\par\\pard\\widctlpar vier\\par}";
    Document read;
    ASSERT_TRUE(testing::ReadAs(read.doc, file, QStringLiteral("RTF")));
    const QByteArray rtf = WriteAs(read.doc, QStringLiteral("RTF-noverboraprops"));
    // Each paragraph's words: from the end of the one before to its text.
    const auto wordsOf = [&rtf](const char* text) {
        const qsizetype at = rtf.indexOf(text);
        const qsizetype from = rtf.lastIndexOf("\\par\r\n", at);
        return rtf.mid(from + 6, at - from - 6);
    };
    const QByteArray one = rtf.mid(rtf.lastIndexOf("\\pard", rtf.indexOf("eins")));
    EXPECT_TRUE(one.left(one.indexOf("eins")).contains("\\widctlpar")) << rtf.toStdString();
    EXPECT_TRUE(wordsOf("zwei").contains("\\pard")) << rtf.toStdString();
    EXPECT_FALSE(wordsOf("zwei").contains("widctlpar")) << rtf.toStdString();
    EXPECT_TRUE(wordsOf("drei").contains("\\nowidctlpar")) << rtf.toStdString();
    EXPECT_TRUE(wordsOf("vier").contains("\\pard") && wordsOf("vier").contains("\\widctlpar"))
        << rtf.toStdString();
    // Read back, each paragraph has what it had.
    Document back;
    TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
    ASSERT_TRUE(block);
    std::vector<int32_t> flags;
    for (TParagraph* p = block->FirstPar(); p; p = p->NextPar())
        flags.push_back(p->AGetDef(WPAT_ParFlags, 0) & 96);
    EXPECT_EQ(flags, (std::vector<int32_t>{0, 32, 0, 64, 32})) << rtf.toStdString();
}

// The document laid out with widow and orphan control (as the window lays
// out every document) says so with "widowctrl", and each paragraph style
// with "widctlpar" (other programs take a styled paragraph's from its style
// alone): they broke paragraphs the layout moves whole. Read again, the
// document is laid out with both and its paragraphs gain no flags; a
// document without it says nothing and reads without them. Only a
// document's own page words carry "widowctrl".
TEST_F(RtfWriter, TheDocumentsWidowControlIsWrittenAndReadBack) {
    struct Case {
        TWPFormatOptions options;
        const char* writer;
        bool written;
    };
    const Case cases[] = {
        {{wpDisableAutosizeTables, wpfAvoidWidows, wpfAvoidOrphans}, "", true},
        {{wpfAvoidWidows}, "", true},
        {{wpfAvoidOrphans}, "", true},
        {{wpDisableAutosizeTables}, "", false},
        {{wpfAvoidWidows, wpfAvoidOrphans}, "-nopageinfo", false},
    };
    First()->SetText(QStringLiteral("Text"));
    TParagraph* styled = First()->AppendNewPar(true);
    styled->SetText(QStringLiteral("Formatiert"));
    styled->ASetBaseStyle(props()->ParStyles()->Add(QStringLiteral("Absatz"))->id());
    for (const Case& c : cases) {
        d.doc.SetFormatOptions(c.options);
        const QByteArray rtf = Rtf(QLatin1String(c.writer));
        const qsizetype at = rtf.indexOf("\\widowctrl");
        EXPECT_EQ(at >= 0, c.written) << rtf.toStdString();
        const qsizetype style = rtf.indexOf("{\\s1");
        ASSERT_GE(style, 0) << rtf.toStdString();
        const QByteArray entry = rtf.mid(style, rtf.indexOf("Absatz;}", style) - style);
        EXPECT_EQ(entry.contains("\\widctlpar"),
                  c.options.contains(wpfAvoidWidows) || c.options.contains(wpfAvoidOrphans))
            << rtf.toStdString();
        // Once, before the text.
        EXPECT_EQ(rtf.indexOf("\\widowctrl", at + 1), -1) << rtf.toStdString();
        EXPECT_LT(at, rtf.indexOf("Text")) << rtf.toStdString();
        Document back;
        back.doc.SetFormatOptions({wpDisableAutosizeTables});
        ASSERT_TRUE(testing::ReadAs(back.doc, rtf, QStringLiteral("RTF")));
        const TWPFormatOptions fo = back.doc.FormatOptions();
        EXPECT_EQ(fo.contains(wpfAvoidWidows), c.written) << rtf.toStdString();
        EXPECT_EQ(fo.contains(wpfAvoidOrphans), c.written) << rtf.toStdString();
        for (TParagraph* p = back.body()->FirstPar(); p; p = p->NextPar())
            EXPECT_EQ(p->AGetDef(WPAT_ParFlags, 0), 0) << rtf.toStdString();
    }
}

// How the document numbers its notes is written once before the text
// ("ftnn..." for footnotes, "aftnn..." for endnotes) where it says so, so
// that other programs number the notes as the window does; read again, and
// saved and opened again in the program's own format, the document numbers
// them so too. A document that says nothing writes nothing.
TEST_F(RtfWriter, TheNumberingOfNotesIsWrittenAndReadBack) {
    const struct {
        TWPNoteNumbering footnotes, endnotes;
        const char* words;
    } cases[] = {
        {wpNoteNumberDefault, wpNoteNumberDefault, ""},
        {wpNoteNumberDefault, wpNoteNumberArabic, "\\aftnnar"},
        {wpNoteNumberArabic, wpNoteNumberRomanLowerCase, "\\ftnnar\\aftnnrlc"},
        {wpNoteNumberRomanUpperCase, wpNoteNumberLetterLowerCase, "\\ftnnruc\\aftnnalc"},
        {wpNoteNumberLetterUpperCase, wpNoteNumberRomanUpperCase, "\\ftnnauc\\aftnnruc"},
        {wpNoteNumberRomanLowerCase, wpNoteNumberDefault, "\\ftnnrlc"},
        {wpNoteNumberLetterLowerCase, wpNoteNumberLetterUpperCase, "\\ftnnalc\\aftnnauc"},
    };
    First()->SetText(QStringLiteral("Text"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        d.doc.Header()->SetFootnoteNumbering(c.footnotes);
        d.doc.Header()->SetEndnoteNumbering(c.endnotes);
        const QByteArray rtf = Rtf();
        const QByteArray words(c.words);
        EXPECT_EQ(CountOf(rtf, "ftnn"), words.count("ftnn")) << rtf.toStdString();
        if (!words.isEmpty()) {
            EXPECT_TRUE(rtf.contains(words)) << rtf.toStdString();
            EXPECT_LT(rtf.indexOf(words), rtf.indexOf("Text")) << rtf.toStdString();
        }
        EXPECT_EQ(CountOf(Rtf(QStringLiteral("-nopageinfo")), "ftnn"), 0);
        for (const char* format : {"RTF", "VERBORA"}) {
            SCOPED_TRACE(format);
            const QByteArray saved =
                format == QByteArray("RTF") ? rtf : WriteAs(d.doc, QString::fromLatin1(format));
            Document back;
            ASSERT_TRUE(testing::ReadAs(back.doc, saved, QString::fromLatin1(format)));
            EXPECT_EQ(back.doc.Header()->FootnoteNumbering(), c.footnotes) << saved.toStdString();
            EXPECT_EQ(back.doc.Header()->EndnoteNumbering(), c.endnotes) << saved.toStdString();
        }
    }
}

// ---- style sheet ------------------------------------------------------------------------

TEST_F(RtfWriter, StyleSheetNumbersUsedStylesInCollectionOrder) {
    TWPRTFStyleCollection* styles = props()->ParStyles();
    styles->Add(QStringLiteral("Unbenutzt"));
    TWPRTFStyleElement* standard = styles->Add(QStringLiteral("Standard"));
    standard->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    TWPRTFStyleElement* heading = styles->Add(QStringLiteral("\u00dcberschrift"));
    heading->TextStyle()->ASet(WPAT_IndentLeft, 360);
    heading->TextStyle()->ASetBaseStyle(standard->id());
    heading->SetNextStyleName(QStringLiteral("Standard"));
    {
        TWPStoredCharAttrInterface a(props());
        a.Clear();
        a.IncludeStyle(afsBold);
        heading->TextStyle()->SetCharAttrEquivalent(a.CharAttr());
    }
    First()->SetText(QStringLiteral("Titel"));
    First()->ASetBaseStyle(heading->id());
    QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\stylesheet\r\n{\\s1\\li0\\fi0\\ri0\\sb0\\sa120 Standard;}"
                             "\r\n{\\s2\\li360\\fi0\\ri0\\sb0\\sa0\\b\\sbasedon1\\snext1 "
                             "\xdc"
                             "berschrift;}}\r\n"))
        << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("Unbenutzt"));
    EXPECT_TRUE(rtf.contains("\\plain\\s2"));
    // A run that uses a style as its character style sheet names it.
    {
        TWPStoredCharAttrInterface a(props());
        a.Clear();
        a.SetCharStyleSheet(styles->GetID(QStringLiteral("Unbenutzt")));
        First()->InsertQuickly(First()->CharCount, QStringLiteral("Zeichen"), a.CharAttr());
    }
    rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\cs1 Zeichen")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\*\\cs1\\li0\\fi0\\ri0\\sb0\\sa0 Unbenutzt;}"));
    EXPECT_FALSE(Rtf(QStringLiteral("-nocharstyles")).contains("\\cs"));
    First()->SetText(QStringLiteral("Titel"));
    // Every named style under the store option, still in collection order.
    TWPRTFDataBlock* body = d.body();
    auto writer = std::make_unique<TWPRTFWriter>(&d.doc);
    writer->FStoreOptions.insert(soAllStylesInCollection);
    writer->SetOptions(QStringLiteral("RTF"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writer->WriteText(&buf, body, nullptr, nullptr, 0, 0));
    rtf = buf.data();
    // (The style a run had as its character style before stays one.)
    EXPECT_TRUE(rtf.contains("{\\*\\cs1\\li0\\fi0\\ri0\\sb0\\sa0 Unbenutzt;}"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\sbasedon2\\snext2 "));
    EXPECT_FALSE(Rtf(QStringLiteral("-nostyles")).contains("\\stylesheet"));
}

// A style that only runs use (as other programs' character styles are
// read) is written as a character style ("\\*\\cs"): other programs take
// "\\cs" with a paragraph style's entry as no style and drop the run's own
// words with it (the run's italics were lost). Read back, the run keeps
// its style; a style a paragraph uses as well stays a paragraph style.
TEST_F(RtfWriter, AStyleOnlyRunsUseIsACharacterStyle) {
    for (const bool paragraphToo : {false, true}) {
        SCOPED_TRACE(paragraphToo);
        Document doc;
        TWPRTFStyleElement* stress = doc.props()->ParStyles()->Add(QStringLiteral("Betont"));
        {
            TWPStoredCharAttrInterface a(doc.props());
            a.Clear();
            a.IncludeStyle(afsItalic);
            stress->TextStyle()->SetCharAttrEquivalent(a.CharAttr());
        }
        TParagraph* p = doc.body()->FirstPar();
        p->SetText(QStringLiteral("Ein "));
        TWPStoredCharAttrInterface a(doc.props());
        a.Clear();
        a.SetCharStyleSheet(stress->id());
        a.IncludeStyle(afsItalic);
        p->InsertQuickly(p->CharCount, QStringLiteral("betontes"), a.CharAttr());
        if (paragraphToo) p->AppendNewPar(true)->ASetBaseStyle(stress->id());
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        EXPECT_EQ(rtf.contains("{\\*\\cs1"), !paragraphToo) << rtf.toStdString();
        EXPECT_EQ(rtf.contains("{\\s1"), paragraphToo) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains("\\cs1\\i betontes")) << rtf.toStdString();
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(block && block->FirstPar());
        TParagraph* first = block->FirstPar();
        const int at = int(first->Text().indexOf(QStringLiteral("betontes")));
        ASSERT_GE(at, 0);
        TWPCharAttr rec;
        ASSERT_TRUE(back.props()->Attributes()->GetCharAttr(first->GetCharAttr(at), rec));
        ASSERT_TRUE(rec.HasCode(WPAT_CharStyleSheet));
        TWPRTFStyleElement* style =
            back.props()->ParStyles()->GetStyle(int32_t(rec.Value(WPAT_CharStyleSheet)));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Name(), QStringLiteral("Betont"));
        // And written again the same way.
        EXPECT_EQ(WriteAs(back.doc, QStringLiteral("RTF")).contains("{\\*\\cs1"), !paragraphToo);
    }
}

// ---- headers, footers, sections -------------------------------------------------------------

TEST_F(RtfWriter, HeadersAndFootersByRange) {
    First()->SetText(QStringLiteral("Text"));
    auto block = [&](TWPPagePropertyKind kind, TWPPagePropertyRange range, const char* text,
                     const QString& name = QString()) {
        TWPRTFDataBlock* b = d.doc.Get(kind, range, name);
        b->FirstPar()->SetText(QLatin1String(text));
        return b;
    };
    block(wpIsHeader, wpraOnAllPages, "Alle");
    block(wpIsHeader, wpraOnFirstPage, "Erste");
    QByteArray rtf = Rtf(QStringLiteral("-onlystandardheadfoot"));
    EXPECT_TRUE(rtf.contains("\\titlepg")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\headerf{")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\header{"));
    EXPECT_TRUE(Balanced(rtf));

    block(wpIsFooter, wpraOnOddPages, "Ungerade");
    block(wpIsFooter, wpraOnEvenPages, "Gerade");
    TWPRTFDataBlock* last = block(wpIsHeader, wpraOnLastPage, "Letzte", QStringLiteral("Brief}"));
    last->SetReadonly(true);
    rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\footerr{"));
    EXPECT_TRUE(rtf.contains("{\\footerl{"));
    EXPECT_TRUE(rtf.contains("{\\*\\wpelementname{Brief\\}}}{\\*\\wpheader4{\\wpreadonly1"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\wpspecialhf"));
    EXPECT_TRUE(Balanced(rtf));
    // Odd and even pages, with the engine's words and in the standard-only
    // mode (where the facing pages choose them).
    block(wpIsHeader, wpraOnOddPages, "Kopf ungerade");
    block(wpIsHeader, wpraOnEvenPages, "Kopf gerade");
    for (const char* options : {"", "-onlystandardheadfoot"}) {
        rtf = Rtf(QLatin1String(options));
        EXPECT_TRUE(rtf.contains("{\\headerr{")) << options << "\n" << rtf.toStdString();
        EXPECT_TRUE(rtf.contains("{\\headerl{")) << options;
        EXPECT_TRUE(rtf.contains("{\\footerr{")) << options;
        EXPECT_TRUE(rtf.contains("{\\footerl{")) << options;
        EXPECT_TRUE(rtf.contains("\\facingp")) << options;
        EXPECT_TRUE(Balanced(rtf));
    }
    // Without the engine's words the special ranges are left out.
    const QByteArray plain = Rtf(QStringLiteral("-noverboraprops"));
    EXPECT_FALSE(plain.contains("wpheader"));
    EXPECT_FALSE(plain.contains("\\wp"));
    EXPECT_TRUE(Balanced(plain));
}

// A first page with a footer of its own and the header of all pages (or
// the other way round): saved as RTF and opened again, the first page shows
// the header and footer it showed before. Before, the file said "title page"
// without a first-page header, and every reader left the first page without.
TEST_F(RtfWriter, AFirstPageKeepsTheTextOfAllPagesItHasNoOwnOf) {
    struct Case {
        const char* what;
        TWPPagePropertyKind own; // the kind the first page has its own of
        const char* options;
        TWPPagePropertyRange range = wpraOnFirstPage; // of the block given for it
    };
    const Case cases[] = {
        {"own footer", wpIsFooter, ""},
        {"own header", wpIsHeader, ""},
        {"own footer, standard words only", wpIsFooter, "-onlystandardheadfoot"},
        {"own header, standard words only", wpIsHeader, "-onlystandardheadfoot"},
        {"a footer for the pages after the first", wpIsFooter, "", wpraNotOnFirstPage},
    };
    // The text of the header or footer the page shows.
    const auto shown = [](TWPRTFDataCollectionBase& doc, int page, TWPPagePropertyKind kind) {
        TWPRTFDataBlock* b = doc.FindSpecialText(nullptr, 0, page, kind, false, false, 0);
        return b && b->FirstPar() ? b->FirstPar()->Text().toStdString() : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document src;
        src.body()->FirstPar()->SetText(QStringLiteral("Text"));
        src.doc.Get(wpIsHeader, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Kopf"));
        src.doc.Get(wpIsFooter, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Fuss"));
        src.doc.Get(c.own, c.range, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Nur Seite eins"));
        const QByteArray rtf = WriteAs(src.doc, QStringLiteral("RTF") + QLatin1String(c.options));
        EXPECT_TRUE(Balanced(rtf)) << rtf.toStdString();
        Document back;
        ASSERT_TRUE(back.doc.SetANSIString(rtf, QStringLiteral("RTF")));
        for (int page : {0, 1})
            for (TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter})
                EXPECT_EQ(shown(back.doc, page, kind), shown(src.doc, page, kind))
                    << "page " << page + 1 << (kind == wpIsHeader ? " header" : " footer") << "\n"
                    << rtf.toStdString();
        EXPECT_EQ(shown(back.doc, 0, c.own == wpIsHeader ? wpIsFooter : wpIsHeader),
                  c.own == wpIsHeader ? "Fuss" : "Kopf");
    }
}

// A section with headers and footers of its own (the manager's section
// entries) shows none of the document's: read by a program that does not
// know the word saying so and takes what a section leaves out from the
// sections before, it finds a header and a footer of its own, empty where
// the section gives none. Before, such a program showed the document's
// header on the section's pages.
TEST_F(RtfWriter, ASectionWithItsOwnHeadersGivesThoseItLacksEmpty) {
    struct Case {
        const char* what;
        const char* ownFooter; // the section's own footer, null: none
    };
    const Case cases[] = {{"own footer", "Fuss 2"}, {"nothing of its own", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document src;
        TParagraph* p1 = src.body()->FirstPar();
        p1->SetText(QStringLiteral("eins"));
        src.doc.Get(wpIsHeader, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Kopf"));
        src.doc.Get(wpIsFooter, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Fuss"));
        TParagraph* p2 = p1->AppendNewPar(true);
        p2->SetText(QStringLiteral("zwei"));
        const int32_t id = p2->StartNewSection(false);
        ASSERT_GT(id, 0);
        p2->SetIsNewPage(true);
        TWPRTFSectionProps* s = src.doc.GetSectionProps(id);
        TWPRTFSectionPropsSelect select = s->Select();
        select.insert(wpsec_SelectHeaderFooter);
        s->SetSelect(select);
        if (c.ownFooter)
            src.doc.Append(wpIsFooter, wpraOnAllPages, QString(), id)
                ->FirstPar()
                ->SetText(QLatin1String(c.ownFooter));
        QByteArray rtf = WriteAs(src.doc, QStringLiteral("RTF"));
        EXPECT_TRUE(Balanced(rtf)) << rtf.toStdString();
        rtf.replace("\\sectionpg", "");
        Document back;
        ASSERT_TRUE(back.doc.SetANSIString(rtf, QStringLiteral("RTF")));
        TParagraph* two = back.body()->FirstPar();
        while (two && two->Text() != QStringLiteral("zwei"))
            two = two->NextPar();
        ASSERT_NE(two, nullptr);
        ASSERT_GT(two->SectionID, 0);
        for (const TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter}) {
            const bool header = kind == wpIsHeader;
            TWPRTFDataBlock* own =
                back.doc.Find(kind, wpraOnAllPages, QStringLiteral("*"), two->SectionID);
            ASSERT_NE(own, nullptr) << (header ? "header" : "footer") << "\n" << rtf.toStdString();
            const QString text = own->FirstPar() ? own->FirstPar()->Text() : QString();
            EXPECT_EQ(text.toStdString(),
                      !header && c.ownFooter ? std::string(c.ownFooter) : std::string());
        }
    }
}

// A header's or footer's paragraph without a style, in a document whose
// "Normal" has space around its paragraphs: other programs take Normal for
// the spacing a paragraph does not give, so the paragraph says its own (none),
// in the group of its header or footer. Before, the empty paragraph after a
// footer's table took Normal's space after in LibreOffice and lifted the
// footer 6 points.
TEST_F(RtfWriter, AHeaderOrFooterParagraphWithoutAStyleGivesItsOwnSpacing) {
    TWPRTFStyleElement* normal = props()->ParStyles()->Add(QStringLiteral("Normal"));
    normal->TextStyle()->ASet(WPAT_SpaceBefore, 60);
    normal->TextStyle()->ASet(WPAT_SpaceAfter, 119);
    First()->SetText(QStringLiteral("Text"));
    for (const TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter}) {
        const bool header = kind == wpIsHeader;
        SCOPED_TRACE(header ? "header" : "footer");
        d.doc.Get(kind, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(header ? QStringLiteral("Kopfzeile") : QStringLiteral("Fusszeile"));
        const QByteArray rtf = Rtf();
        const qsizetype start = rtf.indexOf(header ? "{\\header{" : "{\\footer{");
        ASSERT_GE(start, 0) << rtf.toStdString();
        const QByteArray group = rtf.mid(start, rtf.indexOf("}}", start) - start);
        const qsizetype text = group.indexOf(header ? "Kopfzeile" : "Fusszeile");
        ASSERT_GT(text, 0) << group.toStdString();
        for (const char* word : {"\\sb0", "\\sa0"})
            EXPECT_TRUE(group.left(text).contains(word)) << word << "\n" << group.toStdString();
    }
}

TEST_F(RtfWriter, SectionBreaks) {
    TParagraph* p1 = First();
    p1->SetText(QStringLiteral("eins"));
    TWPRTFSectionProps* s = d.doc.AddSectionProps();
    s->SetSelect({wpsec_PageSize, wpsec_Margins});
    s->SetPageWidth(16838);
    s->SetPageHeight(11906);
    s->SetLeftMargin(1000);
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->SetText(QStringLiteral("zwei"));
    p2->prop.insert(paprNewSection);
    p2->prop.insert(paprNewPage);
    p2->prop.insert(paprPagenrRestart);
    p2->SectionID = s->SectionID();
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(
        rtf.contains("\\sect}\\sectd\\ltrsect\\sbkpage\\pgnrestart\\pgwsxn16838\\pghsxn11906"
                     "\\marglsxn1000"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\sectdefaultcl{"));
    EXPECT_TRUE(Balanced(rtf));
    p2->prop.erase(paprNewPage);
    EXPECT_TRUE(Rtf().contains("\\sbknone"));
    // A page break without a new section.
    p2->prop.erase(paprNewSection);
    p2->prop.insert(paprNewPage);
    const QByteArray page = Rtf();
    EXPECT_TRUE(page.contains("eins\\par\r\n\\page")) << page.toStdString();
    EXPECT_FALSE(page.contains("\\sect}"));
    EXPECT_FALSE(Rtf(QStringLiteral("-nopagebreaks")).contains("\\page"));
    // The first paragraph of the text starts no page, also after a header
    // written before it; the header's own paragraphs start none either.
    p2->prop.erase(paprNewPage);
    First()->prop.insert(paprNewPage);
    TParagraph* head = d.doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar();
    head->SetText(QStringLiteral("Kopf"));
    head->prop.insert(paprNewPage);
    const QByteArray headed = Rtf();
    EXPECT_TRUE(headed.contains("Kopf")) << headed.toStdString();
    EXPECT_FALSE(headed.contains("\\page")) << headed.toStdString();
}

// Text columns are section words: a run of paragraphs asking for other
// columns begins a section (on the same page) that names them, and reading
// the text back gives every paragraph the columns it had.
TEST_F(RtfWriter, TextColumnsGoWithTheirSections) {
    struct Case {
        const char* name;
        std::vector<int> columns; // per paragraph; 1 = none
        bool line;
        int breaks; // section breaks written
    };
    const Case cases[] = {
        {"columns from the first paragraph", {2, 2, 1}, true, 1},
        {"columns in the middle", {1, 3, 3, 1}, false, 2},
        {"two runs of other columns", {2, 3, 1, 2}, true, 3},
        {"no columns", {1, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Document doc;
        TParagraph* p = doc.body()->FirstPar();
        for (size_t i = 0; i < c.columns.size(); ++i) {
            if (i > 0) p = p->AppendNewPar(true);
            p->SetText(QStringLiteral("Absatz %1").arg(i + 1));
            if (c.columns[i] > 1) {
                p->ASet(WPAT_COLUMNS, c.columns[i]);
                p->ASet(WPAT_COLUMN_X, 567);
                if (c.line) p->ASet(WPAT_COLFLAGS, 1);
            }
        }
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        EXPECT_EQ(CountOf(rtf, "\\sect}"), c.breaks) << rtf.toStdString();
        EXPECT_EQ(CountOf(rtf, "\\sbkpage"), 0);
        if (c.columns.front() > 1) {
            EXPECT_TRUE(rtf.contains("\\cols2\\colsx567\\linebetcol")) << rtf.toStdString();
        }
        EXPECT_TRUE(Balanced(rtf));

        testing::Document back;
        TWPRTFDataBlock* read = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(read, nullptr);
        std::vector<int> columns;
        bool line = false;
        for (TParagraph* q = read->FirstPar(); q; q = q->NextPar()) {
            if (q->Text().isEmpty() && !q->NextPar()) break; // the reader's closing paragraph
            columns.push_back(q->AGetDef(WPAT_COLUMNS, 1));
            if (columns.back() > 1) {
                EXPECT_EQ(q->AGetDef(WPAT_COLUMN_X, 0), 567);
                line = line || (q->AGetDef(WPAT_COLFLAGS, 0) & 1);
            }
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(line, c.line);
    }
}

// A column break ("\\column") starts the paragraph after it in the next
// column: read in the middle of a paragraph, between paragraphs and after
// a page break; written before the paragraph that starts a column, and
// read back to the same paragraphs.
TEST_F(RtfWriter, ColumnBreaksStartTheirParagraphs) {
    struct Case {
        const char* name;
        QByteArray body;
        std::vector<QString> texts;
        std::vector<bool> newColumn;
    };
    const Case cases[] = {
        {"inside a paragraph", "Links\\column Rechts\\par", {"Links", "Rechts"}, {false, true}},
        {"between paragraphs", "Eins\\par\\column Zwei\\par", {"Eins", "Zwei"}, {false, true}},
        {"after a page break", "Eins\\page\\column Zwei\\par", {"Eins", "Zwei"}, {false, false}},
        {"in a table cell",
         "\\trowd\\cellx2000\\pard\\intbl A\\column B\\cell\\row\\pard Danach\\par",
         {"AB", "Danach"},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = "{\\rtf1\\ansi\\sectd\\cols2 " + c.body + "}";
        testing::Document doc;
        TWPRTFDataBlock* read = testing::ReadAs(doc.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(read, nullptr);
        auto collect = [](TWPRTFDataBlock* block, std::vector<QString>& texts,
                          std::vector<bool>& flags) {
            for (TParagraph* q = block->FirstPar(); q; q = q->Next()) {
                if (q->HasChildren() || q->Text().isEmpty()) continue;
                texts.push_back(q->Text());
                flags.push_back(q->prop.contains(paprNewColumn));
            }
        };
        std::vector<QString> texts;
        std::vector<bool> flags;
        collect(read, texts, flags);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(flags, c.newColumn);
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"));
        EXPECT_EQ(CountOf(written, "\\column"),
                  int(std::count(c.newColumn.begin(), c.newColumn.end(), true)))
            << written.toStdString();
        testing::Document back;
        TWPRTFDataBlock* again = testing::ReadAs(back.doc, written, QStringLiteral("RTF"));
        ASSERT_NE(again, nullptr);
        std::vector<QString> texts2;
        std::vector<bool> flags2;
        collect(again, texts2, flags2);
        EXPECT_EQ(flags2, flags);
        EXPECT_EQ(texts2, texts);
    }
}

TEST_F(RtfWriter, ReportBandsCarryTheirSettings) {
    TParagraph* p = First();
    p->SetText(QStringLiteral("Daten"));
    p->SetParagraphType(wpIsReportDataBand);
    p->ASet(WPAT_BANDPAR_STR, p->AStringToNumber(QStringLiteral("LOOP{10}")));
    p->ASet(WPAT_BANDPAR_2, p->AStringToNumber(QStringLiteral("Schueler")));
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\*\\wpmergepar{LOOP\\{10\\}}}{\\*\\wpmergevar{Schueler}}"
                             "\\wpmergestart"))
        << rtf.toStdString();
    EXPECT_TRUE(Balanced(rtf));
    EXPECT_FALSE(Rtf(QStringLiteral("-noverboraprops")).contains("wpmerge"));
}

// ---- tables ---------------------------------------------------------------------------------

TParagraph* AddTable(TParagraph* after, int rows, int cols, int width = 0) {
    TParagraph* table = TParagraph::CreateTable(after);
    for (int r = 0; r < rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        TParagraph* cell = nullptr;
        for (int c = 0; c < cols; ++c) {
            cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
            cell->SetText(QStringLiteral("Z%1%2").arg(r).arg(c));
            if (width) cell->ASet(WPAT_COLWIDTH, width);
        }
    }
    return table;
}

TParagraph* CellAt(TParagraph* table, int r, int c) {
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i)
        row = row->NextPar();
    TParagraph* cell = row->ChildPar();
    for (int i = 0; i < c; ++i)
        cell = cell->NextPar();
    return cell;
}

TEST_F(RtfWriter, TablesRowsAndCells) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 2, 2, 2000);
    QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\tblstart1")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\tblend1"));
    EXPECT_TRUE(rtf.contains(
        "{\\trowd\\trleft0\\trgaph0\\wpclpadtl\\trpaddfl3\\trpaddl0\\trpaddft3\\trpaddt0"
        "\\trpaddfr3\\trpaddr0\\trpaddfb3\\trpaddb0\\trftsWidth2\\trwWidth5000"
        "\\clftsWidth3\\clwWidth2000\\clvertalt\\cellx2000"
        "\\clftsWidth3\\clwWidth2000\\clvertalt\\cellx4000"))
        << rtf.toStdString();
    // Cells are written in full.
    EXPECT_TRUE(
        rtf.contains("\\pard\\intbl\\plain\\li0\\fi0\\ri0\\sb0\\sa0\\ql\\fs22 Z00\r\n\\cell"));
    EXPECT_EQ(CountOf(rtf, "\\cell\\"), 4);
    EXPECT_EQ(CountOf(rtf, "\\row}"), 2);
    EXPECT_TRUE(Balanced(rtf));

    // Widths: percent, and the layout's 720 twips when neither is known.
    CellAt(table, 0, 0)->ADel(WPAT_COLWIDTH);
    CellAt(table, 0, 0)->ASet(WPAT_COLWIDTH_PC, 5000);
    CellAt(table, 0, 1)->ADel(WPAT_COLWIDTH);
    table->ASet(WPAT_BoxMarginLeft, 100);
    rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\clftsWidth2\\clwWidth2500\\clvertalt\\cellx820"
                             "\\clftsWidth1\\clvertalt\\cellx1540"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\trleft100"));
    // A cell's left padding is written as "clpadt" and its top as "clpadl",
    // as word processors read them.
    CellAt(table, 0, 0)->ASet(WPAT_PaddingLeft, 283);
    CellAt(table, 0, 0)->ASet(WPAT_PaddingTop, 170);
    rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\clpadft3\\clpadt283\\clpadfl3\\clpadl170")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\clpadl283"));
    CellAt(table, 0, 0)->ADelAllIn({WPAT_PaddingLeft, WPAT_PaddingTop});
    // The last cell reaches the right margin: 12240 - 2 * 1880 twips.
    rtf = Rtf(QStringLiteral("-cellmaxwidth"));
    EXPECT_TRUE(rtf.contains("\\trftsWidth2\\trwWidth5000"));
    EXPECT_TRUE(rtf.contains("\\clftsWidth3\\clwWidth7660\\clvertalt\\cellx8480"))
        << rtf.toStdString();
    EXPECT_FALSE(Rtf(QStringLiteral("-ignoretablesetags")).contains("\\tblstart"));
    // A centred or right-aligned table (as the readers and the layout keep
    // it: box alignment 8 or 16) keeps its place.
    EXPECT_FALSE(Rtf().contains("\\trq"));
    table->ASet(WPAT_Box_Align, 8);
    EXPECT_EQ(CountOf(Rtf(), "\\trqc"), 2);
    table->ASet(WPAT_Box_Align, 16);
    EXPECT_EQ(CountOf(Rtf(), "\\trqr"), 2);
}

// Other programs put a row's cell edges one left padding of the row ("trpaddl",
// else "trgaph") left of "trleft" and each "cellx", the text of its first
// cell at "trleft"; the reader and the layout put the table's edge at
// "trleft". Written, the row's left padding goes with its cells, so that
// both put the edges where the layout has them: at the table's left margin
// and the margin plus the cells' widths, each cell's text its padding in.
TEST_F(RtfWriter, ARowsLeftPaddingLeavesItsCellEdgesWhereTheLayoutHasThem) {
    struct Case {
        const char* what;
        int32_t tableAll, rowLeft, rowRight, firstCellLeft, margin;
        int32_t left0, left1; // each cell's text padding on the left
    };
    const Case cases[] = {
        {"the table's padding of every side (HTML cellpadding)", 200, -1, -1, -1, 0, 200, 200},
        {"the row's left and right padding, the table moved in", 0, 150, 150, -1, 300, 150, 150},
        {"the row's left padding only", 0, 150, -1, -1, 0, 150, 150},
        {"a cell's own left padding wins", 0, 150, 150, 40, 0, 40, 150},
        {"no padding", 0, -1, -1, -1, 0, 0, 0},
    };
    const QRegularExpression number(
        QStringLiteral("\\\\(trleft|trpaddl|trgaph|clpadt|cellx)(-?\\d+)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.body()->FirstPar()->SetText(QStringLiteral("vor"));
        TParagraph* table = AddTable(doc.body()->FirstPar(), 1, 2, 2000);
        TParagraph* row = table->ChildPar();
        if (c.tableAll) table->ASet(WPAT_PaddingAll, c.tableAll);
        if (c.rowLeft >= 0) row->ASet(WPAT_PaddingLeft, c.rowLeft);
        if (c.rowRight >= 0) row->ASet(WPAT_PaddingRight, c.rowRight);
        if (c.firstCellLeft >= 0) CellAt(table, 0, 0)->ASet(WPAT_PaddingLeft, c.firstCellLeft);
        if (c.margin) table->ASet(WPAT_BoxMarginLeft, c.margin);
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        const qsizetype from = rtf.indexOf("{\\trowd");
        ASSERT_GE(from, 0) << rtf.toStdString();
        const QString defs = QString::fromLatin1(rtf.mid(from, rtf.indexOf("\\pard", from) - from));
        int32_t trleft = 0, gaph = -1, paddl = -1;
        std::vector<int32_t> clpadt, cellx;
        int32_t pending = -1;
        for (const auto& m : number.globalMatch(defs)) {
            const QString word = m.captured(1);
            const int32_t v = m.captured(2).toInt();
            if (word == QLatin1String("trleft")) trleft = v;
            if (word == QLatin1String("trgaph")) gaph = v;
            if (word == QLatin1String("trpaddl")) paddl = v;
            if (word == QLatin1String("clpadt")) pending = v;
            if (word == QLatin1String("cellx")) {
                cellx.push_back(v);
                clpadt.push_back(pending);
                pending = -1;
            }
        }
        const int32_t rowPad = paddl >= 0 ? paddl : std::max(gaph, 0);
        ASSERT_EQ(cellx.size(), 2u) << defs.toStdString();
        EXPECT_EQ(trleft - rowPad, c.margin) << defs.toStdString();
        EXPECT_EQ(cellx[0] - rowPad, c.margin + 2000) << defs.toStdString();
        EXPECT_EQ(cellx[1] - rowPad, c.margin + 4000);
        EXPECT_EQ(clpadt[0] >= 0 ? clpadt[0] : rowPad, c.left0) << defs.toStdString();
        EXPECT_EQ(clpadt[1] >= 0 ? clpadt[1] : rowPad, c.left1);
    }
}

TEST_F(RtfWriter, MergedCells) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 2, 3, 1000);
    CellAt(table, 0, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 0, 1)->prop.insert(paprColMerge);
    CellAt(table, 0, 2)->prop.insert(paprRowMergeFirst);
    CellAt(table, 1, 2)->prop.insert(paprRowMerge);
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\clwWidth1000\\clmgf\\clvertalt\\cellx1000"
                             "\\clftsWidth3\\clwWidth1000\\clmrg\\clvertalt\\cellx2000"
                             "\\clftsWidth3\\clwWidth1000\\clvmgf\\clvertalt\\cellx3000"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\clwWidth1000\\clvmrg\\clvertalt\\cellx3000"));
}

// A cell that the cell below is merged into starts the merge (\clvmgf),
// also where only the cells below carry their mark, as the readers of RTF
// and HTML leave them; a row of such cells beside others keeps the others
// unmerged.
TEST_F(RtfWriter, VerticalMergesStartAboveTheMergedCells) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 3, 3, 1000);
    CellAt(table, 1, 0)->prop.insert(paprRowMerge); // rows 1-2 of column 0
    CellAt(table, 1, 1)->prop.insert(paprRowMerge); // rows 1-3 of column 1
    CellAt(table, 2, 1)->prop.insert(paprRowMerge);
    const QByteArray rtf = Rtf();
    // The words of each row's cells, in order: f starts, m continues, - none.
    QStringList rows;
    for (qsizetype at = rtf.indexOf("\\trowd"); at >= 0; at = rtf.indexOf("\\trowd", at + 1)) {
        const qsizetype end = rtf.indexOf("\\cellx", at);
        QString row;
        qsizetype from = at;
        for (qsizetype x = end; x >= 0 && row.size() < 3; x = rtf.indexOf("\\cellx", x + 1)) {
            const QByteArray cell = rtf.mid(from, x - from);
            row += cell.contains("\\clvmgf")   ? QLatin1Char('f')
                   : cell.contains("\\clvmrg") ? QLatin1Char('m')
                                               : QLatin1Char('-');
            from = x + 1;
        }
        rows << row;
    }
    EXPECT_EQ(rows.join(QLatin1Char('|')).toStdString(), "ff-|mm-|-m-") << rtf.toStdString();
}

// The cells of a span merged down that carry no width of their own (as
// the HTML reader makes them for "rowspan") stand between the edges of the
// span's first cell: other programs join a cell to the one above it only
// where the two have the same edges. A span two columns wide, and one
// beside cells of other widths.
TEST_F(RtfWriter, CellsMergedDownHaveTheEdgesOfTheirFirstCell) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 6, 4);
    // Rows 0-1: a cell two columns wide and two rows high, two more cells.
    CellAt(table, 0, 0)->ASet(WPAT_COLWIDTH, 4000);
    CellAt(table, 0, 1)->prop.insert(paprColMerge);
    CellAt(table, 1, 0)->prop.insert(paprRowMerge);
    CellAt(table, 1, 1)->prop.insert(paprRowMerge);
    for (int r = 0; r < 2; ++r) {
        CellAt(table, r, 2)->ASet(WPAT_COLWIDTH, 2000);
        CellAt(table, r, 3)->ASet(WPAT_COLWIDTH, 2000);
    }
    // Rows 3-5: the second cell three rows high beside a cell two columns
    // wide in row 3.
    for (int r = 2; r < 6; ++r) {
        CellAt(table, r, 0)->ASet(WPAT_COLWIDTH, 1500);
        if (r < 4) CellAt(table, r, 1)->ASet(WPAT_COLWIDTH, 2500);
        if (r != 3) CellAt(table, r, 2)->ASet(WPAT_COLWIDTH, 2000);
        if (r != 3) CellAt(table, r, 3)->ASet(WPAT_COLWIDTH, 2000);
    }
    CellAt(table, 3, 2)->ASet(WPAT_COLWIDTH, 4000);
    CellAt(table, 3, 3)->prop.insert(paprColMerge);
    CellAt(table, 4, 1)->prop.insert(paprRowMerge);
    CellAt(table, 5, 1)->prop.insert(paprRowMerge);
    const QByteArray rtf = Rtf();
    // Per row the edges of its cells, the merged ones marked.
    QStringList rows;
    for (qsizetype at = rtf.indexOf("\\trowd"); at >= 0; at = rtf.indexOf("\\trowd", at + 1)) {
        QStringList cells;
        qsizetype from = at;
        const qsizetype end = rtf.indexOf("\\row", at + 6);
        for (qsizetype x = rtf.indexOf("\\cellx", at); x >= 0 && x < end;
             x = rtf.indexOf("\\cellx", x + 1)) {
            const QByteArray cell = rtf.mid(from, x - from);
            cells << QString::number(WordValue(rtf.mid(x), "\\cellx")) +
                         (cell.contains("\\clvmgf")   ? QStringLiteral("f")
                          : cell.contains("\\clvmrg") ? QStringLiteral("m")
                                                      : QString());
            from = x + 1;
        }
        rows << cells.join(QLatin1Char(' '));
    }
    EXPECT_EQ(rows.join(QLatin1String(" | ")).toStdString(),
              "4000f 4000f 6000 8000 | 4000m 4000m 6000 8000 | 1500 4000 6000 8000 | "
              "1500 4000f 8000 8000 | 1500 4000m 6000 8000 | 1500 4000m 6000 8000")
        << rtf.toStdString();
    // Read back, the spans are where they were.
    Document again;
    TWPRTFDataBlock* block = testing::ReadAs(again.doc, rtf, QStringLiteral("RTF"));
    TParagraph* back = block ? block->FirstPar()->NextPar() : nullptr;
    ASSERT_TRUE(back && back->ParagraphType() == wpIsTable);
    const std::pair<int, int> merged[] = {{1, 0}, {1, 1}, {4, 1}, {5, 1}};
    for (const auto& [r, c] : merged)
        EXPECT_TRUE(CellAt(back, r, c)->prop.contains(paprRowMerge)) << r << " " << c;
    EXPECT_TRUE(CellAt(back, 0, 1)->prop.contains(paprColMerge));
}

// A cell merged down without lines of its own (as the HTML reader makes
// them for "rowspan") is written with the lines of its span's first cell:
// the layout draws the span with them, other programs take the span's
// lower line from its last cell. A cell with lines of its own keeps them.
TEST_F(RtfWriter, CellsMergedDownHaveTheLinesOfTheirFirstCell) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 3, 2, 1000);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            CellAt(table, r, c)->ASet(WPAT_BorderFlags, 15);
    CellAt(table, 0, 1)->ASet(WPAT_BorderWidth, 30);
    CellAt(table, 1, 1)->ADel(WPAT_BorderFlags); // merged into the one above
    CellAt(table, 1, 1)->prop.insert(paprRowMerge);
    CellAt(table, 2, 1)->ASet(WPAT_BorderFlags, 8); // its own: the bottom only
    const QByteArray rtf = Rtf();
    // Each row's second cell's words before its edge.
    QList<QByteArray> second;
    for (qsizetype at = rtf.indexOf("\\trowd"); at >= 0; at = rtf.indexOf("\\trowd", at + 1)) {
        const qsizetype first = rtf.indexOf("\\cellx", at);
        second << rtf.mid(first, rtf.indexOf("\\cellx", first + 1) - first);
    }
    ASSERT_EQ(second.size(), 3) << rtf.toStdString();
    EXPECT_TRUE(second[1].contains("\\clvmrg")) << second[1].toStdString();
    for (const char* side : {"\\clbrdrb", "\\clbrdrr", "\\clbrdrt", "\\clbrdrl"})
        EXPECT_EQ(second[1].contains(side), second[0].contains(side)) << side << "\n"
                                                                      << second[1].toStdString();
    EXPECT_EQ(WordValue(second[1], "\\brdrw"), WordValue(second[0], "\\brdrw"));
    EXPECT_TRUE(second[2].contains("\\clbrdrb"));
    EXPECT_FALSE(second[2].contains("\\clbrdrt")) << second[2].toStdString();
}

TEST_F(RtfWriter, NestedTables) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* outer = AddTable(First(), 1, 2, 3000);
    TParagraph* inner = AddTable(CellAt(outer, 0, 0)->AppendChild(), 1, 2, 1000);
    ASSERT_TRUE(inner->ParentPar() == CellAt(outer, 0, 0));
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\tblstart2")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(
        "\\pard\\intbl\\itap2\\plain\\li0\\fi0\\ri0\\sb0\\sa0\\ql\\fs22 Z00\r\n\\nestcell"));
    EXPECT_TRUE(rtf.contains("{\\*\\nesttableprops\\trowd\\trleft0\\wpclpadtl\\trpaddfl3"));
    EXPECT_TRUE(rtf.contains("\\cellx2000\\nestrow}}"));
    EXPECT_TRUE(rtf.contains("\\tblend2\\pard\\intbl\\itap1\\cell"));
    // The cell's own text and the paragraph before the nested table end
    // with \par (that paragraph with the indents and spacing it takes from
    // the cell); the nested table ends the cell.
    EXPECT_TRUE(rtf.contains("Z00\\par\r\n\\pard\\intbl\\li0\\fi0\\ri0\\sb0\\sa0\\ql\\par\r\n"
                             "\\pard\\intbl\\itap1\\tblstart2"))
        << rtf.toStdString();
    EXPECT_EQ(CountOf(rtf, "\\nestcell"), 2);
    EXPECT_EQ(CountOf(rtf, "\\cell\\"), 2);
    EXPECT_TRUE(Balanced(rtf));
}

// A paragraph of a cell after its first (after a table nested in it, or
// the cell's second paragraph; with a style of the file's) has the box and
// shading of its own or of its style, not the cell's: those are the cell's
// lines and background, written with the cell. Written as the paragraph's
// too, other programs drew a box inside the cell's and shaded the
// paragraph on its own.
TEST_F(RtfWriter, AParagraphInsideACellHasNoBoxOrShadingOfTheCell) {
    const QByteArray head = "<html><head><style>p { margin-bottom: 0.1in }</style></head><body>";
    const QByteArray nested = "<table border=\"1\"><tr><td>Chor</td><td>Raum 112</td></tr></table>";
    const QByteArray tail = "</td></tr></table><p>Ende</p></body></html>";
    struct Case {
        const char* what;
        QByteArray table;  // up to the paragraph "Anmeldung bis Freitag."
        const char* after; // the words the paragraph's group follows
        bool box, shading; // that paragraph's own, as the layout draws it
        int cells;         // cells with lines
        bool cellShaded;
    };
    const Case cases[] = {
        {"after a nested table, in the file's style",
         "<table border=\"1\"><tr><td>A</td><td><p>Gruppen:</p>" + nested +
             "<p>Anmeldung bis Freitag.</p>",
         "\\tblend2", false, false, 4, false},
        {"the same with words of its own too",
         "<table border=\"1\"><tr><td>A</td><td><p>Gruppen:</p>" + nested +
             "<p style=\"line-height: 100%; margin-bottom: 0in\">Anmeldung bis Freitag.</p>",
         "\\tblend2", false, false, 4, false},
        {"with a box of its own",
         "<table border=\"1\"><tr><td>A</td><td><p>Gruppen:</p>" + nested +
             "<p style=\"border: 1px solid #000000\">Anmeldung bis Freitag.</p>",
         "\\tblend2", true, false, 4, false},
        {"the second paragraph of a shaded cell",
         "<table border=\"1\"><tr><td bgcolor=\"#ffff00\"><p>Gruppen:</p>"
         "<p>Anmeldung bis Freitag.</p>",
         "Gruppen:", false, false, 1, true},
        {"one with a background of its own",
         "<table border=\"1\"><tr><td bgcolor=\"#ffff00\"><p>Gruppen:</p>"
         "<p style=\"background: #00ff00\">Anmeldung bis Freitag.</p>",
         "Gruppen:", false, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document source;
        TWPRTFDataBlock* block =
            testing::ReadAs(source.doc, head + c.table + tail, QStringLiteral("HTML"));
        ASSERT_TRUE(block);
        // The paragraph is boxed and shaded as the layout draws it: by its
        // own lines and background.
        TParagraph* found = nullptr;
        for (TParagraph* p : testing::ParagraphsDepthFirst(block))
            if (p->GetText(false, false, false).startsWith(QStringLiteral("Anmeldung"))) found = p;
        ASSERT_TRUE(found);
        ASSERT_TRUE(found->Cell() && found->Cell() != found);
        TBorder border;
        ASSERT_EQ(found->AGetBorder(border, false, true, true), c.box);
        ASSERT_EQ(found->AHasAttrib(WPAT_BGColor), c.shading);
        const QByteArray rtf = WriteAs(source.doc, QStringLiteral("RTF"));
        const qsizetype from = rtf.indexOf(c.after), text = rtf.indexOf("Anmeldung");
        ASSERT_TRUE(from > 0 && text > from) << rtf.toStdString();
        const QByteArray words = rtf.mid(from, text - from);
        EXPECT_EQ(words.contains("\\brdr"), c.box) << words.toStdString();
        EXPECT_EQ(words.contains("\\cbpat"), c.shading) << words.toStdString();
        EXPECT_EQ(words.contains("\\shading"), c.shading) << words.toStdString();
        // The cells keep their lines and their background.
        EXPECT_EQ(CountOf(rtf, "\\clbrdrt"), c.cells) << rtf.toStdString();
        EXPECT_EQ(rtf.contains("\\clcbpat"), c.cellShaded) << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));
    }
}

// A paragraph inside a cell without a style of its own is laid out with
// the indents of its cell and with its own spacing only (none where it has
// none). Other programs take such a paragraph's "\pard" for the document's
// default paragraph, by name its "Normal" style: its indents and spacing
// are written in full, as the layout takes them. Before, a paragraph after
// a nested table (as in a word processor's file) had the space after of
// "Normal" in LibreOffice, and a cell's indent was lost.
TEST_F(RtfWriter, AParagraphInsideACellIsWrittenWithTheIndentsAndSpacingItIsLaidOutWith) {
    struct Case {
        const char* what;
        int32_t cellLeft, cellAfter; // -1: not set
        int32_t ownAfter;            // -1: not set
        std::vector<QByteArray> words;
    };
    const Case cases[] = {
        {"no space after, where Normal has one", -1, 0, -1, {"\\sa0"}},
        {"the cell's indent, not its space after", 300, 200, -1, {"\\li300", "\\sa0"}},
        {"its own space after", -1, 200, 50, {"\\sa50"}},
    };
    // Indent and space after as the layout takes them.
    const auto laidOut = [](TParagraph* p) {
        int32_t left = 0, before = 0, after = 0, lineMin = 0, lineMult = 0;
        if (!p->AGet(WPAT_IndentLeft, left)) p->AGetInherited(WPAT_IndentLeft, left);
        p->AGetSpacing(1440, before, after, lineMin, lineMult);
        return std::pair{left, after};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        TWPRTFStyleElement* normal = doc.props()->ParStyles()->Add(QStringLiteral("Normal"));
        normal->TextStyle()->ASet(WPAT_SpaceAfter, 113);
        TParagraph* first = doc.body()->FirstPar();
        first->ASetBaseStyle(normal->id());
        first->SetText(QStringLiteral("Davor"));
        TParagraph* table = AddTable(first, 1, 2, 2000);
        TParagraph* cell = CellAt(table, 0, 1);
        cell->ASetBaseStyle(normal->id());
        if (c.cellLeft >= 0) cell->ASet(WPAT_IndentLeft, c.cellLeft);
        if (c.cellAfter >= 0) cell->ASet(WPAT_SpaceAfter, c.cellAfter);
        cell->SetText(QStringLiteral("Gruppen"));
        TParagraph* inside = cell->AppendChild();
        ASSERT_TRUE(inside);
        inside->SetText(QStringLiteral("Anmeldung"));
        if (c.ownAfter >= 0) inside->ASet(WPAT_SpaceAfter, c.ownAfter);
        const auto want = laidOut(inside);

        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        const qsizetype text = rtf.indexOf("Anmeldung");
        const qsizetype from = rtf.lastIndexOf("\\pard", text);
        ASSERT_TRUE(from > 0 && text > from) << rtf.toStdString();
        const QByteArray words = rtf.mid(from, text - from);
        for (const QByteArray& w : c.words)
            EXPECT_TRUE(words.contains(w)) << w.toStdString() << "\n" << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));

        // Read back, the paragraph is laid out as it was.
        Document back;
        TWPRTFDataBlock* block = testing::ReadAs(back.doc, rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(block);
        TParagraph* again = nullptr;
        for (TParagraph* p : testing::ParagraphsDepthFirst(block))
            if (p->Text() == QStringLiteral("Anmeldung")) again = p;
        ASSERT_TRUE(again) << rtf.toStdString();
        EXPECT_EQ(laidOut(again), want);
    }
}

// ---- objects --------------------------------------------------------------------------

TEST_F(RtfWriter, FieldsLinksAndBookmarks) {
    struct Case {
        TWPTextObjType type;
        QString name, source;
        int32_t cparam;
        bool editable;
        QByteArray want;
    };
    const Case cases[] = {
        {wpobjMergeField, QStringLiteral("Name"), QString(), 0, false,
         "{\\field{\\*\\fldinst{MERGEFIELD Name}}{\\*\\wpfldparam{}}{\\fldrslt{Inhalt}}}"},
        {wpobjMergeField, QStringLiteral("Vor Name"), QStringLiteral("q"), 0, false,
         "{\\field{\\*\\fldinst{MERGEFIELD \"Vor Name\" q}}"},
        {wpobjMergeField, QStringLiteral("__TOC__"), QString(), 0, false,
         "{\\field{\\*\\fldinst{TOC \\\\h}}"},
        {wpobjMergeField, QStringLiteral("Eingabe"), QString(), 0, true,
         "{\\formfield{\\*\\fldinst{MERGEFIELD Eingabe}}"},
        {wpobjHyperlink, QStringLiteral("Ziel"), QStringLiteral("https://x.de/"), 0, false,
         "{\\field{\\*\\fldinst{HYPERLINK \"https://x.de/\"}}{\\*\\fldtitle{https://x.de/}}"
         "{\\*\\ffname{Ziel}}{\\fldrslt{Inhalt}}}"},
        {wpobjHyperlink, QString(), QStringLiteral("marke"), 1108, false,
         "{\\*\\fldinst{HYPERLINK \\\\l \"marke\"}}"},
        {wpobjBookmark, QStringLiteral("Marke"), QString(), 0, false,
         "{\\*\\bkmkstart Marke}Inhalt{\\*\\bkmkend Marke}"},
        // The engine's other pairs as fields of its own.
        {wpobjSPANStyle, QStringLiteral("Span"), QString(), 0, false,
         "}}}Inhalt{\\field{\\wpfclose"},
    };
    for (const Case& c : cases) {
        TParagraph* p = First();
        p->SetText(QString());
        TWPTextObj* open = p->Append(c.type, false, c.name, c.source, 0);
        open->NewTag();
        open->SetCParam(c.cparam);
        p->InsertQuickly(p->CharCount, QStringLiteral("Inhalt"), 0);
        TWPTextObj* close = p->Append(c.type, true, c.name, c.source, 0);
        close->SetTag(open->Tag());
        if (c.editable) {
            open->SetMode(open->Mode() | TWPTextObjModes{wpobjWithinEditable});
            close->SetMode(close->Mode() | TWPTextObjModes{wpobjWithinEditable});
        }
        const QByteArray rtf = Rtf(c.editable ? QString() : QStringLiteral("-noafsprotected"));
        EXPECT_TRUE(rtf.contains(c.want)) << c.want.toStdString() << "\n" << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf)) << rtf.toStdString();
        if (c.type == wpobjSPANStyle) {
            // The span's own character attributes lie over its text.
            open->MakeStyle(true);
            open->Style()->ASetAddCharStyle(WPSTY_BOLD);
            p->InsertQuickly(p->CharCount, QStringLiteral("danach"), 0);
            const QByteArray styled = Rtf();
            EXPECT_TRUE(styled.contains("}}}\\b Inhalt{\\field{\\wpfclose"))
                << styled.toStdString();
            EXPECT_TRUE(styled.contains("VERBORAOBJ}}}\\b0 danach"));
            EXPECT_TRUE(rtf.contains("{\\field{\\wpfopen")) << rtf.toStdString();
            EXPECT_TRUE(rtf.contains("\\*\\wpfldinst{VERBORAOBJ}}}"));
            EXPECT_FALSE(Rtf(QStringLiteral("-nospanstyles")).contains("VERBORAOBJ"));
        }
        if (c.type == wpobjMergeField) {
            // The field result is left out on request.
            const QByteArray bare = Rtf(QStringLiteral("-remove_fldrslt"));
            EXPECT_TRUE(bare.contains("{\\fldrslt{}}}")) << bare.toStdString();
            EXPECT_FALSE(bare.contains("Inhalt"));
            EXPECT_TRUE(Balanced(bare));
        }
    }
}

TEST_F(RtfWriter, TextObjectsFootnotesAndOwnObjects) {
    struct Case {
        TWPTextObjType type;
        QString name, source, params;
        int32_t cparam;
        QByteArray want;
    };
    const Case cases[] = {
        {wpobjTextObject, QStringLiteral("UNICODEC"), QString(), QString(), 0x2013, "a\\endash b"},
        {wpobjTextObject, QStringLiteral("UNICODEC"), QString(), QString(), 0x2022, "a\\bullet b"},
        {wpobjTextObject, QStringLiteral("UNICODEC"), QString(), QString(), 0x0416,
         "a\\u1046\\'3fb"},
        {wpobjTextObject, QStringLiteral("PAGE"), QString(), QStringLiteral("3"), 0,
         "a{\\field{\\*\\fldinst{PAGE}}{\\*\\fldrslt{3}}}b"},
        {wpobjTextObject, QStringLiteral("SYMBOL"), QStringLiteral("Wingdings 74"), QString(), 0,
         "{\\field{\\*\\fldinst{SYMBOL Wingdings 74}}{\\*\\fldrslt{\\u74\\'3f}}}"},
        {wpobjTextObject, QStringLiteral("SYMBOL"), QStringLiteral("Segoe UI Emoji 128512"),
         QString(), 0, "\\u-10179\\'3f\\u-8704\\'3f}b"},
        {wpobjReference, QStringLiteral("Marke"), QStringLiteral("7"), QString(), 0,
         "{\\field{\\*\\fldinst{PAGEREF Marke \\\\h}}{\\fldrslt{7}}}"},
        {wpobjFootnote, QStringLiteral("FN"), QStringLiteral("Fu\u00dfnote {x}"),
         QStringLiteral("1"), 0,
         "{\\super 1{\\*\\footnote\\pard\\plain\\widctlpar Fu\xdfnote \\{x\\}}}"},
        {wpobjHorizontalLine, QStringLiteral("HR"), QString(), QString(), 0,
         "\\wphzlinc0\\wphzlino0\\wphzlinw0\\wphzlinetw0"},
        {wpobjCode, QStringLiteral("Code"), QString(), QString(), 0,
         "{\\field{\\*\\wpfldinst{VERBORAOBJ "},
    };
    for (const Case& c : cases) {
        TParagraph* p = First();
        p->SetText(QStringLiteral("a"));
        TWPTextObj* o = p->Append(c.type, c.name, 0);
        o->SetSource(c.source);
        o->SetParams(c.params);
        o->SetCParam(c.cparam);
        p->InsertQuickly(p->CharCount, QStringLiteral("b"), 0);
        const QByteArray rtf = Rtf();
        EXPECT_TRUE(rtf.contains(c.want)) << c.want.toStdString() << "\n" << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));
        if (c.type == wpobjHorizontalLine || c.type == wpobjCode) {
            EXPECT_FALSE(Rtf(QStringLiteral("-noverboraprops")).contains("\\wp"));
        }
    }
}

// A field whose value is not what it shows (a check box: its state, and a
// mark or a word) is written with its value apart and what it shows as the
// result, so that other programs show the mark, not "true"; read again it
// has its value back. Fields the program gives no result for, and files
// written before (value as the result), read as they did.
TEST_F(RtfWriter, AFieldKeepsItsValueApartFromTheResultItShows) {
    struct Restore {
        TWPFieldResultHook old = FieldResultHook();
        ~Restore() { FieldResultHook() = old; }
    } restore;
    FieldResultHook() = [](const TWPTextObj* o) {
        if (!o->NameIs(QStringLiteral("ANKREUZFELD"))) return QString();
        return o->Params() == QLatin1String("true") ? QStringLiteral("Richtig")
                                                    : QStringLiteral("\u2610");
    };
    const struct {
        const char* name;
        const char* params;
        QByteArray written;
    } rows[] = {
        {"ANKREUZFELD", "true",
         "{\\field{\\*\\fldinst{ANKREUZFELD Richtig#Falsch}}{\\*\\wpfldparam{true}}{\\*\\fldrslt{"
         "Richtig}}}"},
        {"ANKREUZFELD", "false",
         "{\\field{\\*\\fldinst{ANKREUZFELD Richtig#Falsch}}{\\*\\wpfldparam{false}}{\\*\\fldrslt{"
         "\\u9744 ?}}}"},
        {"MEINFELD", "Wert",
         "{\\field{\\*\\fldinst{MEINFELD Richtig#Falsch}}{\\*\\fldrslt{Wert}}}"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.params);
        TParagraph* p = First();
        p->SetText(QStringLiteral("a"));
        TWPTextObj* o = p->Append(wpobjTextObject, QString::fromLatin1(r.name), 0);
        o->SetSource(QStringLiteral("Richtig#Falsch"));
        o->SetParams(QString::fromLatin1(r.params));
        p->InsertQuickly(p->CharCount, QStringLiteral("b"), 0);
        const QByteArray rtf = Rtf();
        EXPECT_TRUE(rtf.contains(r.written)) << rtf.toStdString();
        EXPECT_TRUE(Balanced(rtf));
        Document again;
        TWPRTFDataBlock* read = testing::ReadAs(again.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(read, nullptr);
        TParagraph* q = read->FirstPar();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Text(), QStringLiteral("ab"));
        TWPTextObj* field = q->GetObjectRef(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Name(), QString::fromLatin1(r.name));
        EXPECT_EQ(field->Source(), QStringLiteral("Richtig#Falsch"));
        EXPECT_EQ(field->Params(), QString::fromLatin1(r.params));
    }
    // A file of before: the value stands as the result.
    Document old;
    TWPRTFDataBlock* read = testing::ReadAs(
        old.doc, "{\\rtf1 a{\\field{\\*\\fldinst{ANKREUZFELD X# }}{\\*\\fldrslt{true}}}b\\par}",
        QStringLiteral("RTF"));
    ASSERT_NE(read, nullptr);
    TWPTextObj* field = read->FirstPar()->GetObjectRef(1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Params(), QStringLiteral("true"));
}

TEST_F(RtfWriter, PicturesCarryTheObjectData) {
    TParagraph* p = First();
    p->SetText(QStringLiteral("a"));
    TWPTextObj* obj = p->Append(wpobjImage, QStringLiteral("Bild}"), 0);
    auto blob = std::make_unique<BlobObject>(&d.doc);
    blob->Bytes = QByteArray("\x00\x7B\x7D\xFF", 4);
    obj->SetObjRef(blob.get());
    props()->AddReferencedObject(blob.release());
    obj->SetWidth(1440);
    obj->SetHeight(720);
    QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("{\\*\\verbora\\wpomode")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\*\\wppicname{Bild\\}}}{\\bin"));
    EXPECT_TRUE(rtf.contains(QByteArray("\x00\x7B\x7D\xFF}}", 6)));
    EXPECT_TRUE(Balanced(rtf));
    rtf = Rtf(QStringLiteral("-nobinary"));
    EXPECT_FALSE(rtf.contains("\\bin"));
    EXPECT_TRUE(rtf.contains("007b7dff}}")) << rtf.toStdString();
    EXPECT_FALSE(Rtf(QStringLiteral("-noverboraprops")).contains("verbora"));
    EXPECT_FALSE(Rtf(QStringLiteral("-noimages")).contains("verbora"));
}

// An object that knows its standard picture.
class PictureBlob : public BlobObject {
public:
    using BlobObject::BlobObject;
    bool CanSaveAsRTF(TWPTextObj*, bool&) override { return true; }
    void WriteRTFData(TWPCustomTextWriter* Writer, TWPTextObj*, bool AllowBinary,
                      const QString&) override {
        Writer->WriteString(AllowBinary ? "{\\pict\\pngblip\\bin2 \x01\x02}"
                                        : "{\\pict\\pngblip 0102}");
    }
};

TEST_F(RtfWriter, PicturesWriteTheirStandardForm) {
    TParagraph* p = First();
    p->SetText(QStringLiteral("a"));
    TWPTextObj* obj = p->Append(wpobjImage, QStringLiteral("Logo"), 0);
    obj->SetSource(QStringLiteral("logo.png"));
    auto pic = std::make_unique<PictureBlob>(&d.doc);
    pic->Bytes = QByteArray("xy");
    obj->SetObjRef(pic.get());
    props()->AddReferencedObject(pic.release());
    QByteArray rtf = Rtf(QStringLiteral("-nobinary"));
    // The engine's data first, then the names again and the picture.
    const qsizetype own = rtf.indexOf("{\\*\\verbora");
    const qsizetype standard =
        rtf.indexOf("{\\*\\wppicname{Logo}}{\\*\\wppicsource{logo.png}}{\\pict\\pngblip 0102}");
    EXPECT_GE(own, 0) << rtf.toStdString();
    EXPECT_GT(standard, own) << rtf.toStdString();
    EXPECT_TRUE(Balanced(rtf));
    rtf = Rtf(QStringLiteral("-noverboraprops"));
    EXPECT_TRUE(rtf.contains("a{\\pict\\pngblip\\bin2 ")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("wppic"));
}

// ---- hostile content ----------------------------------------------------------------------

TEST_F(RtfWriter, HostileContentStaysValid) {
    TParagraph* p = First();
    p->SetText(QStringLiteral("}}}{{\\\\par \\u1234 {\\rtf1 \u0000\u0001\r"));
    p->SetName(QStringLiteral("n}\\{"));
    TParagraph* big = AddTable(p, 60, 40, 200);
    (void)big;
    TParagraph* after = big->AppendNewPar(true);
    after->SetText(QStringLiteral("ende"));
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(Balanced(rtf));
    EXPECT_EQ(CountOf(rtf, "\\cell\\"), 60 * 40);
    EXPECT_EQ(CountOf(rtf, "\\row}"), 60);
    EXPECT_TRUE(rtf.contains("\\}\\}\\}\\{\\{\\\\\\\\par \\\\u1234 \\{\\\\rtf1 "));
    EXPECT_TRUE(rtf.contains("{\\*\\wpparname{n\\}\\\\\\{}}"));
    EXPECT_TRUE(rtf.contains("\\cellx8000"));
}

} // namespace
} // namespace verbora

// ---- store options and the remaining paragraph words -----------------------------------

namespace verbora {
namespace {

// Writes the document's body as RTF with the engine's store options.
QByteArray RtfWith(TWPRTFDataCollectionBase& doc, TStoreOptions store,
                   const QString& options = QString()) {
    TWPRTFWriter w(&doc);
    w.SetOptions(QStringLiteral("RTF") + options);
    w.FStoreOptions = store;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    w.WriteText(&buf, doc.Get(wpIsBody, wpraOnAllPages, QString()), nullptr, nullptr, 0, 0);
    return bytes;
}

TEST_F(RtfWriter, StoreOptionsLeaveOutParts) {
    TWPRTFStyleElement* style = props()->ParStyles()->Add(QStringLiteral("Brief"));
    style->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    const int32_t list = props()->NumberStyles()->AddNumberStyle(
        wp_1, QString(), QStringLiteral("."), QString(), 360, 0, false, 0, 0);
    const uint32_t boldRed = Attr([](auto& a) {
        a.IncludeStyle(afsBold);
        a.SetColor(TColor(0x0000FF));
    });
    TParagraph* p1 = First();
    p1->InsertQuickly(0, QStringLiteral("Fett"), boldRed);
    p1->ASetBaseStyle(style->id());
    p1->ASet(WPAT_BorderFlags, 15);
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->SetText(QStringLiteral("Liste"));
    p2->ASet(WPAT_NumberStyle, list);
    TWPRTFSectionProps* s = d.doc.AddSectionProps();
    s->SetSelect({wpsec_Margins});
    TParagraph* p3 = p2->AppendNewPar(true);
    p3->SetText(QStringLiteral("Abschnitt"));
    p3->prop.insert(paprNewSection);
    p3->SectionID = s->SectionID();
    d.doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("Kopf"));
    d.doc.Get(wpIsFooter, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("Fuss"));
    d.doc.Get(wpIsHeader, wpraOnLastPage, QString())->FirstPar()->SetText(QStringLiteral("Letzte"));

    const QByteArray plain = RtfWith(d.doc, {});
    for (const char* part : {"{\\rtf1\\ansi\\deff0\\uc1\\ansicpg1252", "{\\fonttbl", "{\\colortbl",
                             "{\\stylesheet", "{\\*\\listtable", "\\ls1", "{\\listtext", "Kopf",
                             "Fuss", "Letzte", "\\endnhere", "\\b Fett", "\\sect}", "\\box\\brdrs"})
        EXPECT_TRUE(plain.contains(part)) << part << "\n" << plain.toStdString();

    const struct {
        TStoreOption option;
        std::vector<const char*> absent;
        std::vector<const char*> present;
    } cases[] = {
        {soNoRTFStartTags, {"\\rtf1", "\\ansicpg"}, {"{\\fonttbl", "Fett"}},
        {soUseUnicode, {"\\ansicpg", "\\uc1"}, {"{\\rtf1\\ansi\\deff0\\deftab"}},
        {soNoFontTable, {"{\\fonttbl", "Segoe UI Emoji"}, {"{\\colortbl"}},
        {soNoColorTableInRTF, {"{\\colortbl"}, {"{\\fonttbl"}},
        {soNoStyleTable, {"{\\stylesheet", "\\s1"}, {"Fett"}},
        {soDontSaveListStyle, {"{\\*\\listtable", "\\ls1"}, {"Liste"}},
        {soDontSaveListText, {"{\\listtext"}, {"{\\*\\listtable", "\\ls1"}},
        {soNoHeaderText, {"Kopf", "Letzte", "\\endnhere"}, {"Fuss"}},
        {soNoFooterText, {"Fuss"}, {"Kopf", "Letzte"}},
        {soNoVerboraHeaderFooterRTF,
         {"Letzte", "\\wpheader"},
         {"{\\header{\\pard\\plain", "\\fs22 Kopf\\par"}},
        {soNoCharacterAttributes, {"\\b Fett", "\\cf"}, {"Fett"}},
        {soNoSectionFormatInRTF, {"\\sect}", "\\sectd\\ltrsect"}, {"Abschnitt"}},
        {soWriteDefaultBorderProps, {}, {"\\brdrl\\brdrs\\brdrw15\\brdrcf"}},
    };
    for (const auto& c : cases) {
        const QByteArray rtf = RtfWith(d.doc, {c.option});
        SCOPED_TRACE(int(c.option));
        for (const char* part : c.absent)
            EXPECT_FALSE(rtf.contains(part)) << part << "\n" << rtf.toStdString();
        for (const char* part : c.present)
            EXPECT_TRUE(rtf.contains(part)) << part << "\n" << rtf.toStdString();
        if (c.option != soNoRTFStartTags) {
            EXPECT_TRUE(Balanced(rtf)) << rtf.toStdString();
        }
    }
    // Without start tags no brace closes a frame that was never opened.
    const QByteArray bare = RtfWith(d.doc, {soNoRTFStartTags});
    EXPECT_EQ(CountOf(bare, "{"), CountOf(bare, "}")) << bare.toStdString();
    EXPECT_FALSE(bare.endsWith("}}")) << bare.right(20).toStdString();
}

TEST_F(RtfWriter, OldNumberingGroupsParagraphsOfOneList) {
    TWPRTFNumberStyleCollection* nums = props()->NumberStyles();
    const int32_t decimal =
        nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 360, 0, false, 0, 0);
    const int32_t bullet = nums->AddNumberStyle(wp_bullet, QStringLiteral("-"), QString(),
                                                QString(), 720, 0, false, 0, 0);
    TParagraph* p = First();
    p->SetText(QStringLiteral("eins"));
    p->ASet(WPAT_NumberStyle, decimal);
    p = p->AppendNewPar(true);
    p->SetText(QStringLiteral("zwei"));
    p->ASet(WPAT_NumberStyle, decimal);
    p->ASet(WPAT_NumberStart, 5);
    p = p->AppendNewPar(true);
    p->SetText(QStringLiteral("Punkt"));
    p->ASet(WPAT_NumberStyle, bullet);
    p = p->AppendNewPar(true);
    p->SetText(QStringLiteral("ohne"));
    const QByteArray rtf = RtfWith(d.doc, {soSaveOldPNNumbering});
    EXPECT_FALSE(rtf.contains("\\listtable"));
    EXPECT_FALSE(rtf.contains("\\ls"));
    // One definition for both decimal paragraphs, open over both of them.
    EXPECT_EQ(CountOf(rtf, "\\pndec"), 1) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\pard{{\\*\\pn\\pnlvlbody\\pndec\\pnindent360{\\pntxta .}}"
                             "{\\pntext\\fs22 1.\\tab}\\plain\\fs22 eins\\par"))
        << rtf.toStdString();
    // The second paragraph restarts at 5.
    EXPECT_TRUE(rtf.contains("{\\pntext\\fs22 5.\\tab}\\pnstart5 zwei\\par")) << rtf.toStdString();
    // The numbering changes: the group closes with the paragraph state.
    EXPECT_TRUE(rtf.contains("}\\pard{{\\*\\pn\\pnlvlbody\\pnlvlblt\\pnindent720{\\pntxtb -}}"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Punkt\\par\r\n}\\pard"));
    EXPECT_EQ(CountOf(rtf, "{\\*\\pn"), 2);
    EXPECT_TRUE(Balanced(rtf));
    const QByteArray noText = RtfWith(d.doc, {soSaveOldPNNumbering, soDontSaveListText});
    EXPECT_FALSE(noText.contains("\\pntext"));
    EXPECT_TRUE(noText.contains("\\pndec"));
    EXPECT_TRUE(Balanced(noText));
}

TEST_F(RtfWriter, MaximumLengthAndSelectionMarks) {
    TParagraph* p1 = First();
    p1->SetText(QStringLiteral("Anfang"));
    p1->ASet(WPAT_paresK, 40);
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->SetText(QStringLiteral("Ende"));
    QByteArray rtf = Rtf();
    EXPECT_EQ(WordValue(rtf, "\\wpmaxpar"), 40) << rtf.toStdString();
    EXPECT_EQ(CountOf(rtf, "\\wpmaxpar"), 1);
    EXPECT_FALSE(Rtf(QStringLiteral("-noverboraprops")).contains("\\wpmaxpar"));

    TWPRTFDataCursor* cursor = d.doc.Cursor();
    ASSERT_NE(cursor, nullptr);
    cursor->SetRTFData(d.body());
    cursor->MoveTo(p1, 0, false);
    cursor->SelectFromHere(p1, 2);
    cursor->SelectToHere(p2, 3);
    ASSERT_TRUE(cursor->IsSelected(true));
    rtf = RtfWith(d.doc, {soSelectionMarker});
    const qsizetype start = rtf.indexOf("\\wpparsel2");
    const qsizetype end = rtf.indexOf("\\wpparsel3");
    EXPECT_GT(start, 0) << rtf.toStdString();
    EXPECT_GT(end, start);
    EXPECT_LT(start, rtf.indexOf("Anfang"));
    EXPECT_LT(end, rtf.indexOf("Ende"));
    EXPECT_GT(end, rtf.indexOf("Anfang"));
    // Not without the option, and never on the clipboard.
    EXPECT_FALSE(Rtf().contains("\\wpparsel"));
    EXPECT_FALSE(RtfWith(d.doc, {soSelectionMarker}, QStringLiteral("-clipboardoperation"))
                     .contains("\\wpparsel"));

    TParagraph* table = AddTable(p2, 1, 2, 1000);
    CellAt(table, 0, 1)->prop.insert(paprCellIsSelected);
    rtf = RtfWith(d.doc, {soSelectionMarker});
    EXPECT_EQ(CountOf(rtf, "\\wpcellsel"), 1) << rtf.toStdString();
    EXPECT_LT(rtf.indexOf("\\wpcellsel"), rtf.indexOf("Z01"));
    EXPECT_GT(rtf.indexOf("\\wpcellsel"), rtf.indexOf("Z00"));
}

TEST_F(RtfWriter, CharacterEffectsHaveTheirWords) {
    const struct {
        int32_t effect;
        const char* want;
    } cases[] = {
        {5, "\\wpcustcs5 x"},
        {64, "\\shad1 x"},
        {128, "\\embo1 x"},
        {256, "\\impr1 x"},
        {512, "\\outl x"},
        {3 << 11, "\\animtext3 x"},
        {64 | 128, "\\shad1\\embo1 x"},
    };
    TParagraph* p = First();
    for (const auto& c : cases) {
        p->SetText(QString());
        p->InsertQuickly(0, QStringLiteral("x"), Attr([&](auto& a) { a.SetCharEffect(c.effect); }));
        p->InsertQuickly(1, QStringLiteral("y"), 0);
        const QByteArray rtf = Rtf();
        EXPECT_TRUE(rtf.contains(c.want)) << c.want << "\n" << rtf.toStdString();
        // The plain run after it has none of the effect.
        EXPECT_TRUE(rtf.contains("\\plain") && rtf.indexOf("y", rtf.indexOf(c.want)) > 0);
    }
    // From one effect to another: the first is switched off by its word.
    p->SetText(QString());
    p->InsertQuickly(0, QStringLiteral("s"), Attr([](auto& a) { a.SetCharEffect(64); }));
    p->InsertQuickly(1, QStringLiteral("e"), Attr([](auto& a) { a.SetCharEffect(128); }));
    const QByteArray rtf = Rtf();
    EXPECT_TRUE(rtf.contains("\\shad1 s\\embo1\\shad0 e") ||
                rtf.contains("\\shad1 s\\shad0\\embo1 e"))
        << rtf.toStdString();
}

// Columns of their own widths ("\\colno", "\\colw", "\\colsr") go with
// the columns of their section's paragraphs: read, written back with the
// section's column words and read back alike. Widths of fewer columns than
// the section has leave the columns equal.
TEST_F(RtfWriter, ColumnWidthsOfASectionComeBack) {
    struct Case {
        const char* name;
        QByteArray words;
        TWPColumnWidths widths; // of the first section's paragraph
        QByteArray written;     // empty: no widths written
    };
    const Case cases[] = {
        {"two columns",
         "\\cols2\\colsx567\\colno1\\colw2000\\colsr567\\colno2\\colw4383",
         {{2000, 567}, {4383, 0}},
         "\\colno1\\colw2000\\colsr567\\colno2\\colw4383"},
        {"three columns, the words out of order",
         "\\cols3\\colno3\\colw3000\\colno1\\colsr200\\colw1000\\colno2\\colw1500\\colsr300",
         {{1000, 200}, {1500, 300}, {3000, 0}},
         "\\colno1\\colw1000\\colsr200\\colno2\\colw1500\\colsr300\\colno3\\colw3000"},
        {"widths of one column of two", "\\cols2\\colno1\\colw2000", {}, ""},
        {"equal columns", "\\cols2\\colsx567", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf =
            "{\\rtf1\\ansi\\sectd" + c.words + " Spalten\\par\\sect\\sectd\\sbknone Danach\\par}";
        testing::Document doc;
        TWPRTFDataBlock* read = testing::ReadAs(doc.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(read, nullptr);
        TParagraph* first = read->FirstPar();
        ASSERT_NE(first, nullptr);
        const int32_t count = first->AGetDef(WPAT_COLUMNS, 1);
        EXPECT_GE(count, 2);
        EXPECT_EQ(WPColumnWidthsOf(first, count), c.widths);
        // The section after the break has no columns.
        TParagraph* after = first->NextPar();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->AGetDef(WPAT_COLUMNS, 1), 1);
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"));
        if (c.written.isEmpty()) {
            EXPECT_FALSE(written.contains("\\colw")) << written.toStdString();
        } else {
            EXPECT_TRUE(written.contains(c.written)) << written.toStdString();
        }
        testing::Document back;
        TWPRTFDataBlock* again = testing::ReadAs(back.doc, written, QStringLiteral("RTF"));
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again->FirstPar(), nullptr);
        EXPECT_EQ(WPColumnWidthsOf(again->FirstPar(), count), c.widths);
    }
}

// Shading as other programs read it: in RTF the percentage mixes the
// pattern colour ("clcfpat") over the background ("clcbpat"), a missing
// pattern colour being black; the engine tints the background colour on
// white. A cell's 20 % black (the grade table's "Noten" style) is written as
// 20 % of a black pattern colour over no background, so that it is light
// grey and not black; a full colour, a white one (tinted black by both) and
// a pattern colour of its own over a background keep their words. A cell
// that takes its shading from its style writes the style's, as other
// programs and the reader take a cell's shading from its words; the style's
// entry mixes the same way. Read back, each fills its background as before.
// K, R and W stand for the black, red and white entries of the colour table.
TEST_F(RtfWriter, ShadingIsWrittenAsOtherProgramsMixIt) {
    enum Where { Row, Sheet };
    struct Case {
        const char* name;
        bool cell, styled;
        TColor fg, bg;
        int32_t percent;
        Where where;         // the cell's row words or the style's entry
        const char* words;   // there in this order, once
        const char* notWord; // not there
    };
    constexpr TColor black = 0x000000, red = 0x0000FF, white = 0xFFFFFF, none = clNoColor;
    const Case cases[] = {
        {"black at 20 %", true, false, none, black, 20, Row, "\\clcfpatK\\clshdng2000",
         "\\clcbpat"},
        {"red at 20 %", true, false, none, red, 20, Row, "\\clcfpatR\\clshdng2000", "\\clcbpat"},
        {"red in full", true, false, none, red, 100, Row, "\\clcbpatR", "\\clcfpat"},
        {"white at 20 %", true, false, none, white, 20, Row, "\\clcbpatW\\clshdng2000",
         "\\clcfpat"},
        {"black pattern on red", true, false, black, red, 30, Row,
         "\\clcfpatK\\clcbpatR\\clshdng3000", nullptr},
        {"the style's black at 20 % in a cell", true, true, none, none, 0, Row,
         "\\clcfpatK\\clshdng2000", "\\clcbpat"},
        {"the style's entry", false, true, none, none, 0, Sheet, "\\cfpatK\\shading2000",
         "\\cbpat"},
    };
    // The fill the engine gives a paragraph's background: colour and alpha.
    const auto fill = [](TWPRTFProps* props, TParagraph* p) {
        int alpha = 0, type = 0;
        TColor background = 0;
        const TColor c = props->AParColor(p, clNoColor, alpha, type, background);
        return std::to_string(c) + "/" + std::to_string(alpha);
    };
    const auto target = [](TWPRTFDataBlock* block) -> TParagraph* {
        for (TParagraph* p : testing::ParagraphsDepthFirst(block))
            if (p->Text() == QStringLiteral("x")) return p;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        const QByteArray body =
            c.cell ? "\\trowd\\cellx3000\\pard\\intbl\\s1 x\\cell\\row" : "\\pard\\s1 x\\par";
        TWPRTFDataBlock* block = testing::ReadAs(
            doc.doc,
            "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
            "{\\stylesheet{\\s1\\cbpat1\\shading2000 Noten;}}" +
                body + "}",
            QStringLiteral("RTF"));
        ASSERT_NE(block, nullptr);
        TParagraph* x = target(block);
        ASSERT_NE(x, nullptr);
        // The shading comes from the case: the style's or the paragraph's own.
        for (uint8_t code : {WPAT_BGColor, WPAT_FGColor, WPAT_ShadingValue, WPAT_ShadingType})
            x->ADel(code);
        if (!c.styled) x->ASetBaseStyle(0);
        if (c.fg != none) x->ASetColor(WPAT_FGColor, c.fg);
        if (c.bg != none) x->ASetColor(WPAT_BGColor, c.bg);
        if (c.percent > 0) x->ASet(WPAT_ShadingValue, c.percent);
        const std::string filled = fill(doc.props(), x);
        const QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        // The colour table's entries by colour.
        const qsizetype tbl = rtf.indexOf("{\\colortbl");
        ASSERT_GE(tbl, 0);
        const QList<QByteArray> entries =
            rtf.mid(tbl + 10, rtf.indexOf('}', tbl) - tbl - 10).split(';');
        QByteArray words = c.words;
        words.replace('K', QByteArray::number(entries.indexOf("\\red0\\green0\\blue0")));
        words.replace('R', QByteArray::number(entries.indexOf("\\red255\\green0\\blue0")));
        words.replace('W', QByteArray::number(entries.indexOf("\\red255\\green255\\blue255")));
        // The row's words, or the style's entry.
        const qsizetype entry = rtf.lastIndexOf("{\\s", rtf.indexOf("Noten;}"));
        const qsizetype start = c.where == Sheet ? entry : rtf.indexOf("\\trowd");
        ASSERT_GT(start, 0) << rtf.toStdString();
        const QByteArray text =
            rtf.mid(start, rtf.indexOf(c.where == Sheet ? "Noten;}" : "\\pard", start) - start);
        EXPECT_EQ(text.count(words), 1) << text.toStdString();
        if (c.notWord) EXPECT_FALSE(text.contains(c.notWord)) << text.toStdString();
        Document again;
        TWPRTFDataBlock* back = testing::ReadAs(again.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(back, nullptr);
        TParagraph* y = target(back);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(fill(again.props(), y), filled);
    }
}

} // namespace
} // namespace verbora
