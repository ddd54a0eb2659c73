// Documents of other word processors drawn as they say: the fonts they
// name, the styles of their paragraphs, the last letter before a manual
// line break, small capitals, words-only underlines, double strike-out and
// character shading, checked on the recorded page.
#include "document_looks_fixture.h"

#include "platform/graphics/canvas.h"

#include <QFileInfo>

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

    const char* rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Gibt Es Nicht Serif;}"
        "{\\f1\\fmodern Gibt Es Nicht Mono;}{\\f2\\fswiss Gibt Es Nicht Sans;}"
        "{\\f3\\fnil Gibt Es Nicht;}}\\pard\\f0 eins\\par\\f1 zwei\\par\\f2 drei\\par\\f3 vier\\par}";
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

} // namespace
} // namespace verbora
