// Documents of other word processors drawn as they say: the fonts they
// name, the styles of their paragraphs, the last letter before a manual
// line break, small capitals, words-only underlines, double strike-out and
// character shading, checked on the recorded page.
#include "document_looks_fixture.h"
#include "engine/document/text_defaults.h"

#include "platform/graphics/canvas.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;
using testing::LoadedDocument;

QByteArray Looks(const char* file) {
    return LoadedDocument::SourceFile(QStringLiteral("tests/engine/editor/looks/") +
                                      QString::fromLatin1(file));
}

// One written run: its text, the file of its font, its pixel height.
struct Drawn {
    QString text;
    QString file; // file name of the first font file
    int height = 0;
    bool bold = false;
    bool italic = false;
    QColor color;
    QPoint origin;
    std::vector<int> advances;
    int width = 0;
};

std::vector<Drawn> DrawnTexts(const RecordingCanvas& c) {
    std::vector<Drawn> out;
    for (const CanvasRecord* r : LoadedDocument::Records(c, CanvasOp::Text)) {
        const kesto::platform::PlacedText& t = r->placed();
        Drawn d;
        d.text = t.run.text;
        d.file = t.files.isEmpty() ? QString() : QFileInfo(t.files.front()).fileName();
        d.height = std::abs(t.font.height);
        d.bold = t.font.bold;
        d.italic = t.font.italic;
        d.color = t.font.color;
        d.origin = t.run.origin;
        d.advances = t.advances;
        d.width = t.width;
        out.push_back(d);
    }
    return out;
}

// The runs that hold `word`.
std::vector<Drawn> RunsWith(const std::vector<Drawn>& runs, const QString& word) {
    std::vector<Drawn> out;
    for (const Drawn& d : runs)
        if (d.text.contains(word)) out.push_back(d);
    return out;
}

// The letters written on the page, blanks left out.
QString Letters(const std::vector<Drawn>& runs) {
    QString s;
    for (const Drawn& d : runs)
        for (QChar c : d.text)
            if (!c.isSpace()) s += c;
    return s;
}

// Prints what a page records: KESTO_LOOKS_DUMP=1 to read along.
void Dump(const char* what, const RecordingCanvas& c) {
    if (!qEnvironmentVariableIsSet("KESTO_LOOKS_DUMP")) return;
    std::cout << "== " << what << "\n";
    for (const CanvasRecord& r : c.records())
        if (r.op != CanvasOp::Comment) std::cout << r.text().toStdString() << "\n";
}

// The reproducers, painted once each: KESTO_LOOKS_PNG and KESTO_LOOKS_DUMP
// show them to the eye.
TEST(DocumentLooks, ReproducersLoadAndPaint) {
    for (const char* f : {"font-names-of-linux-fonts.rtf", "paragraph-style-character-format.rtf",
                          "direct-format-equal-to-style.rtf", "line-break-keeps-last-letter.rtf",
                          "character-shading.rtf"}) {
        SCOPED_TRACE(f);
        LoadedDocument doc(Looks(f), QStringLiteral("RTF"));
        ASSERT_TRUE(doc.loaded());
        ASSERT_GE(doc.pages(), 1);
        auto page = doc.Paint(0, {}, QString::fromLatin1(f));
        Dump(f, *page);
        EXPECT_FALSE(DrawnTexts(*page).empty());
    }
}

// Linux font names are drawn from their own files; a font the machine
// lacks from a face of the class the font table gives it.
TEST(DocumentLooks, FontsOtherThanTheWindowsNamesAreDrawnFromTheirOwnFiles) {
    struct Case {
        const char* word;
        const char* file;
    };
    const Case linux[] = {
        {"Liberation Serif", "LiberationSerif-Regular.ttf"},
        {"Liberation Mono", "LiberationMono-Regular.ttf"},
        {"DejaVu Serif", "DejaVuSerif.ttf"},
        {"Carlito", "Carlito-Regular.ttf"},
    };
    LoadedDocument doc(Looks("font-names-of-linux-fonts.rtf"), QStringLiteral("RTF"));
    const auto runs = DrawnTexts(*doc.Paint());
    for (const Case& c : linux) {
        SCOPED_TRACE(c.word);
        const auto with = RunsWith(runs, QString::fromLatin1(c.word));
        ASSERT_EQ(with.size(), 1u);
        EXPECT_EQ(with[0].file, QString::fromLatin1(c.file));
    }
    // Measured with the face it is drawn with: every letter of the
    // monospaced line advances alike, as none of the sans face's do.
    const auto mono = RunsWith(runs, QStringLiteral("Liberation Mono"));
    ASSERT_EQ(mono.size(), 1u);
    ASSERT_FALSE(mono[0].advances.empty());
    const auto [least, most] =
        std::minmax_element(mono[0].advances.begin(), mono[0].advances.end());
    EXPECT_LE(*most - *least, 1); // rounding to pixels; the sans face spreads 3 to 12

    const char* rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Gibt Es Nicht Serif;}"
                      "{\\f1\\fmodern Gibt Es Nicht Mono;}{\\f2\\fswiss Gibt Es Nicht Sans;}"
                      "{\\f3\\fnil Gibt Es Nicht;}}\\pard\\f0 eins\\par\\f1 zwei\\par\\f2 "
                      "drei\\par\\f3 vier\\par}";
    const Case classes[] = {
        {"eins", "LiberationSerif-Regular.ttf"},
        {"zwei", "LiberationMono-Regular.ttf"},
        {"drei", "LiberationSans-Regular.ttf"},
        {"vier", "LiberationSans-Regular.ttf"}, // no class: the fallback list
    };
    LoadedDocument missing{QByteArray(rtf), QStringLiteral("RTF")};
    const auto classRuns = DrawnTexts(*missing.Paint(0, {}, QStringLiteral("font-classes")));
    for (const Case& c : classes) {
        SCOPED_TRACE(c.word);
        const auto with = RunsWith(classRuns, QString::fromLatin1(c.word));
        ASSERT_EQ(with.size(), 1u);
        EXPECT_EQ(with[0].file, QString::fromLatin1(c.file));
    }
}

// The character formatting of paragraph styles reaches the page: from the
// style alone, with direct formatting equal to it or different from it,
// through based-on chains, in table cells, and from HTML headings, table
// headers and class rules.
TEST(DocumentLooks, ParagraphStylesReachThePage) {
    struct Case {
        const char* what;
        const char* format;
        QByteArray data;
        const char* word;
        const char* file;
        double points; // 0: the body's own size, not the style's
    };
    const QByteArray sheet =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f4\\fswiss Arial;}}"
        "{\\stylesheet{\\s0 \\f0\\fs24 Normal;}{\\s1\\sbasedon0 \\f4\\fs36\\b Heading 1;}"
        "{\\s2\\sbasedon0 \\fs36\\b Heading 2;}{\\s3\\sbasedon2 \\i Heading 3;}}";
    const Case cases[] = {
        {"style only", "RTF", Looks("paragraph-style-character-format.rtf"), "Heading",
         "LiberationSans-Bold.ttf", 18},
        {"body under a style of its own", "RTF", Looks("paragraph-style-character-format.rtf"),
         "Body", "LiberationSerif-Regular.ttf", 0},
        {"direct format equal to the style", "RTF", Looks("direct-format-equal-to-style.rtf"),
         "Heading", "LiberationSans-Bold.ttf", 18},
        {"body with a font equal to its style", "RTF", Looks("direct-format-equal-to-style.rtf"),
         "Body", "LiberationSerif-Regular.ttf", 0},
        {"other direct size", "RTF", sheet + "\\pard\\plain\\s1\\fs28 Kleiner\\par}", "Kleiner",
         "LiberationSans-Bold.ttf", 14},
        {"other direct font", "RTF", sheet + "\\pard\\plain\\s1\\f0 Serif\\par}", "Serif",
         "LiberationSerif-Bold.ttf", 18},
        {"based on: font from the base", "RTF", sheet + "\\pard\\plain\\s2 Zweite\\par}", "Zweite",
         "LiberationSerif-Bold.ttf", 18},
        {"based on two levels", "RTF", sheet + "\\pard\\plain\\s3 Dritte\\par}", "Dritte",
         "LiberationSerif-BoldItalic.ttf", 18},
        {"table cell", "RTF",
         sheet + "\\trowd\\cellx3000\\cellx6000\\pard\\plain\\intbl\\s1 Links\\cell"
                 "\\pard\\plain\\intbl Rechts\\cell\\row\\pard\\par}",
         "Links", "LiberationSans-Bold.ttf", 18},
        // HTML's default face is a serif one, headings included, as
        // browsers and LibreOffice draw them.
        {"HTML heading", "HTML", "<html><body><h1>Titel</h1><p>Text</p></body></html>", "Titel",
         "LiberationSerif-Bold.ttf", 24},
        {"HTML table header rule", "HTML",
         "<html><head><style>th{font-weight:bold}</style></head><body><table><tr><th>Kopf</th>"
         "</tr><tr><td>Zelle</td></tr></table></body></html>",
         "Kopf", "LiberationSerif-Bold.ttf", 12},
        {"HTML class rule", "HTML",
         "<html><head><style>.gross{font-size:20pt;font-weight:bold}</style></head><body>"
         "<p class=\"gross\">Gross</p></body></html>",
         "Gross", "LiberationSerif-Bold.ttf", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedDocument doc(c.data, QString::fromLatin1(c.format));
        ASSERT_TRUE(doc.loaded());
        auto page = doc.Paint(0, {}, QStringLiteral("style-") + QString::fromLatin1(c.word));
        Dump(c.what, *page);
        const auto with = RunsWith(DrawnTexts(*page), QString::fromLatin1(c.word));
        ASSERT_EQ(with.size(), 1u);
        EXPECT_EQ(with[0].file, QString::fromLatin1(c.file));
        if (c.points > 0) {
            EXPECT_EQ(with[0].height, doc.Px(c.points));
        }
    }
}

// A document's default font and size ("deff", the Normal style) belong to
// the document, not to the caret: the text that relies on them is drawn in
// them wherever the caret stands and after the copy in the native format
// that the PDF export and printing make. The associated fonts of other
// scripts ("af" after "hich", "dbch", "rtlch") never replace the font of
// Latin text.
TEST(DocumentLooks, TheDefaultFontHoldsWhereverTheCaretStands) {
    // As LibreOffice writes it: every paragraph repeats its style's words.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff3\\adeflang1025{\\fonttbl"
        "{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}"
        "{\\f5\\fswiss\\fprq2\\fcharset0 Liberation Sans{\\*\\falt Arial};}"
        "{\\f6\\fnil\\fprq2\\fcharset0 DejaVu Sans;}}"
        "{\\stylesheet{\\s0\\snext0\\rtlch\\af6\\afs24\\alang1081 \\ltrch\\lang1031\\langfe2052"
        "\\hich\\af3\\loch\\nowidctlpar\\sb0\\sa113\\ltrpar\\cf0\\f3\\fs24\\lang1031\\kerning1"
        "\\dbch\\af6\\langfe2052 Normal;}"
        "{\\s1\\snext0\\rtlch\\af6\\afs24 \\ltrch\\hich\\af5\\loch\\sb227\\sa113\\f5\\fs36\\b"
        "\\dbch\\af6 Heading 1;}}\n"
        "\\pard\\plain \\s1\\rtlch\\af6\\afs24 \\ltrch\\hich\\af5\\loch\\sb227\\sa113\\f5\\fs36\\b"
        "\\dbch\\af6{\\loch Titel}\n\\par "
        "\\pard\\plain \\s0\\rtlch\\af6\\afs24\\alang1081 \\ltrch\\lang1031\\langfe2052\\hich\\af3"
        "\\loch\\nowidctlpar\\sb0\\sa113\\ltrpar\\cf0\\f3\\fs24\\lang1031\\kerning1\\dbch\\af6"
        "\\langfe2052\\ql\\ltrpar{\\loch Brief} {\\loch\\f5 Sans} {\\hich\\af6 Ende}\n\\par }";
    struct Case {
        const char* what;
        int caret; // -1: where the reader left it
        bool nativeCopy;
    };
    const Case cases[] = {
        {"as read", -1, false},
        {"caret in the heading", 2, false},
        {"caret in the body text", 7, false},
        {"caret in a run of another font", 13, false},
        {"native copy, caret in the heading", 2, true},
        {"native copy, caret in another font", 13, true},
    };
    const struct {
        const char* word;
        const char* file;
        double points;
    } expected[] = {
        {"Titel", "LiberationSans-Bold.ttf", 18},
        {"Brief", "LiberationSerif-Regular.ttf", 12},
        {"Sans", "LiberationSans-Regular.ttf", 12},
        {"Ende", "LiberationSerif-Regular.ttf", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = std::make_unique<LoadedDocument>(rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(source->loaded());
        auto place = [&c](LoadedDocument& doc) {
            if (c.caret < 0) return;
            doc.edit().SetCPPosition(c.caret);
            doc.edit().TextCursor()->GetCharAttr();
            doc.edit().ReformatAll(true, false);
            doc.edit().Memo()->InitializePaintPages();
        };
        place(*source);
        std::unique_ptr<LoadedDocument> copy;
        if (c.nativeCopy) {
            copy = std::make_unique<LoadedDocument>(
                source->edit().AsANSIString(QStringLiteral("VERBORA")), QStringLiteral("VERBORA"));
            place(*copy);
        }
        LoadedDocument& doc = copy ? *copy : *source;
        // What the document holds: the default font of the file.
        const TWPCharAttr defaults = WPTextDefaults(doc.edit().GetRTData());
        ASSERT_TRUE(defaults.HasCode(WPAT_CharFont));
        EXPECT_EQ(doc.edit().GetFontName(int32_t(defaults.Value(WPAT_CharFont))),
                  QStringLiteral("Liberation Serif"));
        // What the page is drawn with.
        auto page = doc.Paint(0, {}, QStringLiteral("default-font-") + QString::number(c.caret));
        Dump(c.what, *page);
        const auto runs = DrawnTexts(*page);
        for (const auto& e : expected) {
            SCOPED_TRACE(e.word);
            const auto with = RunsWith(runs, QString::fromLatin1(e.word));
            ASSERT_EQ(with.size(), 1u);
            EXPECT_EQ(with[0].file, QString::fromLatin1(e.file));
            // The copy is laid out at the same resolution as its source.
            EXPECT_EQ(doc.LayoutDpi(), source->LayoutDpi());
            EXPECT_EQ(with[0].height, doc.Px(e.points));
        }
    }
}

// A picture in the text stands on the baseline, as a letter does: the
// line grows upwards to hold it, the words beside it keep their baseline at
// its foot, and the next line starts below the letters' descent.
TEST(DocumentLooks, PicturesInTheTextStandOnTheBaseline) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&out, "PNG"));
    }
    // An inch wide, half an inch high (96 x 48 pixels of the page painted
    // at 96 dpi): three times the 12 pt letters.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
        "\\pard\\fs24 Vor {\\pict\\pngblip\\picw4\\pich4\\picwgoal1440\\pichgoal720 " +
        png.toHex() + "} nach\\par Unter\\par}";
    LoadedDocument doc(rtf, QStringLiteral("RTF"));
    ASSERT_TRUE(doc.loaded());
    auto page = doc.Paint(0, {}, QStringLiteral("picture-baseline"));
    Dump("picture on the baseline", *page);
    // The picture is painted inside a clip of its frame.
    QRect picture;
    for (const CanvasRecord* r : LoadedDocument::Records(*page, CanvasOp::Clip))
        if (r->clip() && r->clip()->boundingRect().size() == QSize(96, 48))
            picture = r->clip()->boundingRect();
    ASSERT_FALSE(picture.isNull());
    auto baseline = [&](const char* word, int& ascent, int& descent) {
        for (const CanvasRecord* r : LoadedDocument::Records(*page, CanvasOp::Text)) {
            const kesto::platform::PlacedText& t = r->placed();
            if (!t.run.text.contains(QString::fromLatin1(word))) continue;
            ascent = t.ascent;
            descent = t.descent;
            return t.run.origin.y() + t.shift.y();
        }
        ADD_FAILURE() << word << " not drawn";
        return 0;
    };
    int ascent = 0, descent = 0, nextAscent = 0, nextDescent = 0;
    const int before = baseline("Vor", ascent, descent);
    const int after = baseline("nach", ascent, descent);
    EXPECT_EQ(before, after);
    // The picture's foot on the baseline. The clip is in the canvas's
    // pixels, the text in the layout's.
    EXPECT_EQ(picture.top() + picture.height(), int(std::lround(before * 96.0 / doc.LayoutDpi())));
    const int next = baseline("Unter", nextAscent, nextDescent);
    EXPECT_GE(next - nextAscent, before + descent - 1);
}

// The letter before a manual line break is drawn, whatever the alignment.
TEST(DocumentLooks, ManualLineBreaksKeepTheLastLetter) {
    for (const char* align : {"\\ql", "\\qc", "\\qr", "\\qj", ""}) {
        SCOPED_TRACE(align);
        const QByteArray rtf =
            QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard") + align +
            " abc\\line def\\line ghi\\par}";
        LoadedDocument doc(rtf, QStringLiteral("RTF"));
        const auto runs = DrawnTexts(*doc.Paint());
        EXPECT_EQ(Letters(runs), QStringLiteral("abcdefghi"));
        // Every letter has room: none is written over by the next.
        for (const Drawn& d : runs)
            for (qsizetype i = 0; i < d.text.size(); ++i)
                if (!d.text[i].isSpace()) {
                    EXPECT_GT(d.advances[size_t(i)], 0) << d.text.toStdString();
                }
    }
    LoadedDocument doc(Looks("line-break-keeps-last-letter.rtf"), QStringLiteral("RTF"));
    EXPECT_EQ(Letters(DrawnTexts(*doc.Paint())), QStringLiteral("abcdefghiabcdefghi"));
}

// Small capitals: every letter gets the room its drawn glyph takes, the
// small capitals at the smaller size, with kerning on (as the main window
// formats) and off.
TEST(DocumentLooks, SmallCapitalsStandInTheirOwnWidths) {
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\fs24"
                           "{\\scaps Klein und Gross}\\par {\\caps gross}\\par}";
    for (bool kerning : {false, true}) {
        SCOPED_TRACE(kerning ? "kerning" : "no kerning");
        LoadedDocument doc(rtf, QStringLiteral("RTF"),
                           kerning ? TWPFormatOptionsEx2{wpfUseKerning} : TWPFormatOptionsEx2{});
        auto page = doc.Paint(0, {}, kerning ? QStringLiteral("scaps-kerning") : QString());
        Dump("small capitals", *page);
        const auto runs = DrawnTexts(*page);
        EXPECT_EQ(Letters(runs), QStringLiteral("KLEINUNDGROSSGROSS"));
        kesto::platform::FontFileMeasureDevice device(doc.LayoutDpi(), doc.LayoutDpi());
        int small = 0;
        for (const Drawn& d : runs) {
            if (d.height < doc.Px(12)) ++small; // small capitals are 85 % of the 12 pt
            kesto::platform::MeasureFont font;
            font.name = QStringLiteral("Arial");
            font.height = -d.height;
            device.selectFont(font);
            for (qsizetype i = 0; i < d.text.size(); ++i) {
                if (d.text[i].isSpace()) continue;
                const auto natural = device.advance(d.text[i].unicode());
                ASSERT_TRUE(natural);
                EXPECT_NEAR(d.advances[size_t(i)], *natural, 1)
                    << d.text.toStdString() << " letter " << i;
            }
        }
        EXPECT_GE(small, 3); // LEIN, UND, ROSS
    }
}

// A words-only underline leaves the blanks between the words bare; a
// double strike-out shows two separate lines inside the small letters.
TEST(DocumentLooks, WordsOnlyUnderlineAndDoubleStrikeOut) {
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\fs24"
                           "{\\ulw ein zwei  drei}\\par {\\striked1 doppelt}\\par"
                           "{\\strike einfach}\\par {\\ul ganz unter}\\par}";
    LoadedDocument doc(rtf, QStringLiteral("RTF"));
    auto page = doc.Paint(0, {}, QStringLiteral("lines"));
    Dump("lines", *page);
    const auto runs = DrawnTexts(*page);
    const auto lines = LoadedDocument::Records(*page, CanvasOp::Line);
    auto linesNear = [&](const Drawn& d, int above, int below) {
        std::vector<const CanvasRecord*> out;
        for (const CanvasRecord* l : lines)
            if (l->from.y() == l->to.y() && l->from.y() >= d.origin.y() - above &&
                l->from.y() <= d.origin.y() + below)
                out.push_back(l);
        return out;
    };
    // The words of a run as x ranges.
    auto words = [](const Drawn& d) {
        std::vector<std::pair<int, int>> out;
        int x = d.origin.x();
        int start = -1;
        for (qsizetype i = 0; i <= d.text.size(); ++i) {
            const bool blank = i == d.text.size() || d.text[i].isSpace();
            if (!blank && start < 0) start = x;
            if (blank && start >= 0) {
                out.emplace_back(start, x);
                start = -1;
            }
            if (i < d.text.size()) x += d.advances[size_t(i)];
        }
        return out;
    };

    const auto under = RunsWith(runs, QStringLiteral("zwei"));
    ASSERT_EQ(under.size(), 1u);
    // Lines up to 1/16 inch below the baseline.
    const int below = doc.Px(4.5);
    const auto underlines = linesNear(under[0], 0, below);
    const auto expected = words(under[0]);
    ASSERT_EQ(underlines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::min(underlines[i]->from.x(), underlines[i]->to.x()), expected[i].first);
        EXPECT_EQ(std::max(underlines[i]->from.x(), underlines[i]->to.x()), expected[i].second);
    }
    // The ordinary underline runs on under the blank.
    const auto whole = RunsWith(runs, QStringLiteral("ganz"));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(linesNear(whole[0], 0, below).size(), 1u);

    const struct {
        const char* word;
        size_t count;
    } strikes[] = {{"doppelt", 2}, {"einfach", 1}};
    for (const auto& s : strikes) {
        SCOPED_TRACE(s.word);
        const auto with = RunsWith(runs, QString::fromLatin1(s.word));
        ASSERT_EQ(with.size(), 1u);
        const int base = with[0].origin.y();
        // Inside the small letters: below half the font height above the
        // baseline (their x-height), above the baseline.
        const auto found = linesNear(with[0], with[0].height / 2, -1);
        ASSERT_EQ(found.size(), s.count);
        for (const CanvasRecord* l : found)
            EXPECT_LT(l->from.y(), base);
        if (s.count == 2) {
            const int pen = std::max(1, found[0]->pen.width);
            EXPECT_GT(std::abs(found[0]->from.y() - found[1]->from.y()), 2 * pen);
        }
    }
}

// Character shading and highlighting lie behind their runs, on the
// screen, in print and in the PDF output.
TEST(DocumentLooks, CharacterShadingIsDrawnBehindTheRun) {
    LoadedDocument doc(Looks("character-shading.rtf"), QStringLiteral("RTF"));
    const struct {
        const char* word;
        QColor fill;
        QColor text;
    } cases[] = {
        {"Negativschrift", Qt::black, Qt::white},
        {"marked", Qt::yellow, Qt::black},
        {"white on black", Qt::black, Qt::white},
    };
    const struct {
        const char* what;
        TWPPaintModes modes;
    } outputs[] = {{"screen", {}}, {"printer", {wppOutputToPrinter}}, {"pdf", {wppOutputToPDF}}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.what);
        auto page = doc.Paint(0, o.modes);
        const auto runs = DrawnTexts(*page);
        const auto fills = LoadedDocument::Records(*page, CanvasOp::FillRect);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.word);
            const auto with = RunsWith(runs, QString::fromLatin1(c.word));
            ASSERT_EQ(with.size(), 1u);
            EXPECT_EQ(with[0].color, c.text);
            // A fill of the colour under the whole run.
            bool covered = false;
            for (const CanvasRecord* f : fills)
                if (f->color == c.fill && f->rect.left() <= with[0].origin.x() &&
                    f->rect.right() >= with[0].origin.x() + with[0].width - 1 &&
                    f->rect.top() < with[0].origin.y() && f->rect.bottom() >= with[0].origin.y())
                    covered = true;
            EXPECT_TRUE(covered);
        }
    }
}

} // namespace
} // namespace verbora
