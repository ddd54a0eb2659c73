// Page streams: text runs written as the reader reads them, and a page read
// into the list of the page before holds what it holds read on its own,
// nothing of the page before.
#include "pdf_engine_fixture.h"
#include "platform/pdfengine/page_stream.h"

#include <map>

#include <gtest/gtest.h>

using namespace kesto::platform;
using namespace kesto::test;
using kesto::pdfengine::PageStream;
using kesto::pdfengine::PsRecord;
using kesto::pdfengine::ReadPageStream;

namespace {

// What the library draws from a page: its size, fallback face and, for
// each record, its kind, place, font file and characters.
std::string Dump(const PageStream& page) {
    std::string out = std::to_string(page.width) + 'x' + std::to_string(page.height) + '@' +
                      std::to_string(page.xres) + ',' + std::to_string(page.yres) + ' ' +
                      page.fallbackFont + '\n';
    for (const PsRecord& r : page.records) {
        out += std::to_string(r.kind) + ' ' + std::to_string(r.rect.x) + ',' +
               std::to_string(r.rect.y) + ' ' + std::to_string(r.x1) + ',' + std::to_string(r.y1) +
               ' ' + std::string(r.fontFile) + ' ' + std::to_string(r.commentKind) + ' ' +
               std::to_string(r.bytes.size()) + ' ' + std::to_string(r.clip.size()) + ' ';
        for (size_t i = 0; i < r.text.size(); ++i)
            out += std::to_string(int(r.text[i])) + '/' + std::to_string(r.xs[i]) + ' ';
        out += '\n';
    }
    return out;
}

// Every field of a text record as the run gives it: runs of the font's
// first file alone, runs whose characters come from further files
// (mathematical signs, an emoji), with a background, lines and a colour.
TEST(PdfPageStream, TextRunsAreWrittenAsTheReaderReadsThem) {
    RecordingCanvas canvas(QSize(794, 1123), 96, 96, CanvasOutput::Pdf);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 16;
    f.color = QColor(200, 30, 40);
    f.underline = true;
    canvas.setFont(f);
    canvas.setBackgroundMode(BackgroundMode::Opaque);
    canvas.setBrush(Brush{QColor(250, 240, 10), BrushStyle::Solid});
    canvas.setPen(Pen{QColor(1, 2, 3), 2, PenStyle::Dash, PenMode::Copy});
    canvas.drawText(100, 200, QStringLiteral("Schulfest am Freitag"));
    f.underline = false;
    f.strikeOut = true;
    canvas.setFont(f);
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    canvas.drawText(120, 260, QStringLiteral("Summe \u2211 = 3 \U0001F600 Ende"));
    const QByteArray stream = WritePageStream(canvas);
    PageStream page;
    ASSERT_TRUE(ReadPageStream(stream.constData(), size_t(stream.size()), page));
    std::vector<const PsRecord*> texts;
    for (const PsRecord& r : page.records)
        if (r.kind == WPPDF_PS_TEXT) texts.push_back(&r);
    std::vector<const PlacedText*> runs;
    for (const CanvasRecord& r : canvas.records())
        if (r.op == CanvasOp::Text) runs.push_back(&r.placed());
    ASSERT_EQ(runs.size(), 2u);
    size_t at = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const PlacedText& t = *runs[k];
        SCOPED_TRACE(k);
        // The run's characters, each once, at the sum of the advances
        // before it, spread over its records (one for each file they come
        // from, all at the run's start); the first record carries the
        // background and the lines.
        std::map<int32_t, char16_t> drawn;
        size_t records = 0;
        while (at + records < texts.size() &&
               QPoint(texts[at + records]->x1, texts[at + records]->y1) == t.run.origin + t.shift)
            ++records;
        EXPECT_EQ(records > 1, k == 1) << "the emoji from a file of its own";
        for (size_t i = 0; i < records; ++i) {
            const PsRecord& r = *texts[at + i];
            EXPECT_TRUE(t.files.contains(
                QString::fromUtf8(r.fontFile.data(), qsizetype(r.fontFile.size()))));
            EXPECT_EQ(r.pixelSize, t.font.height);
            EXPECT_EQ(r.color, uint32_t(t.font.color.rgba()));
            EXPECT_EQ(r.orientation, 0);
            EXPECT_EQ(r.color2, uint32_t(t.background.rgba()));
            EXPECT_EQ(r.pen.color, uint32_t(t.pen.color.rgba()));
            EXPECT_EQ(r.pen.width, 2);
            EXPECT_EQ(r.pen.style, uint8_t(PenStyle::Dash));
            const uint8_t lines =
                (k == 0 ? WPPDF_PS_TEXT_UNDERLINE | WPPDF_PS_TEXT_OPAQUE : WPPDF_PS_TEXT_STRIKE);
            EXPECT_EQ(r.flags, i == 0 ? lines : 0);
            if (i == 0 && k == 0) {
                EXPECT_EQ(r.rect.x, t.run.origin.x() + t.shift.x());
                EXPECT_EQ(r.rect.w, t.width);
                EXPECT_EQ(r.rect.h, t.ascent + t.descent);
            } else {
                EXPECT_EQ(r.rect.w, 0);
            }
            for (size_t c = 0; c < r.text.size(); ++c) {
                // A pair of surrogates stands at one place.
                if (c > 0 && QChar::isLowSurrogate(r.text[c])) continue;
                EXPECT_TRUE(drawn.emplace(r.xs[c], r.text[c]).second) << r.xs[c];
            }
        }
        at += records;
        const QString& text = t.run.text;
        int32_t x = 0;
        std::map<int32_t, char16_t> want;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!QChar::isLowSurrogate(text[i].unicode())) want.emplace(x, text[i].unicode());
            x += t.advances[size_t(i)];
        }
        EXPECT_EQ(drawn, want);
    }
}

TEST(PdfPageStream, APageReadIntoThePageBeforeIsThePageReadAlone) {
    // A long page with a clip, a comment and a fallback face of its own,
    // then a short one of another size without them.
    RecordingCanvas first(QSize(794, 1123), 96, 96, CanvasOutput::Pdf);
    first.setClip(QRegion(10, 10, 500, 500));
    first.comment(7, QRect(1, 2, 3, 4), QByteArray("Kommentar"));
    for (int line = 0; line < 30; ++line)
        Text(first, 40 + line * 20, QStringLiteral("Zeile %1 der ersten Seite").arg(line));
    RecordingCanvas second(QSize(600, 800), 72, 72, CanvasOutput::Pdf);
    Text(second, 100, QStringLiteral("Zweite"));
    const QByteArray a = WritePageStream(first, QStringLiteral("/fehlt/Ersatz.ttf"));
    const QByteArray b = WritePageStream(second);

    PageStream alone;
    ASSERT_TRUE(ReadPageStream(b.constData(), size_t(b.size()), alone));
    ASSERT_FALSE(alone.records.empty());
    PageStream reused;
    ASSERT_TRUE(ReadPageStream(a.constData(), size_t(a.size()), reused));
    EXPECT_EQ(reused.fallbackFont, "/fehlt/Ersatz.ttf");
    EXPECT_GT(reused.records.size(), alone.records.size());
    ASSERT_TRUE(ReadPageStream(b.constData(), size_t(b.size()), reused));
    EXPECT_EQ(Dump(reused), Dump(alone));

    // Damaged after a good page: refused; the next good page reads as on
    // its own.
    ASSERT_FALSE(ReadPageStream(a.constData(), size_t(a.size() - 3), reused));
    ASSERT_TRUE(ReadPageStream(b.constData(), size_t(b.size()), reused));
    EXPECT_EQ(Dump(reused), Dump(alone));
}

} // namespace

// A character the font's first file lacks comes from the same further file
// every time the page has it, also the characters past the first 2,048
// that are looked up once for the page: the same run twice gives the same
// records, and typographic quotes and the euro sign stay in the first file.
TEST(PdfPageStream, EachCharacterFromTheSameFileEveryTime) {
    RecordingCanvas canvas(QSize(794, 1123), 96, 96, CanvasOutput::Pdf);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 16;
    canvas.setFont(f);
    const QString text =
        QStringLiteral("\u201ESumme \u2713\u201C 5 \u20AC \u2713\u2713 \u2013 Ende");
    canvas.drawText(100, 200, text);
    canvas.drawText(100, 300, text);
    const QByteArray stream = WritePageStream(canvas);
    PageStream page;
    ASSERT_TRUE(ReadPageStream(stream.constData(), size_t(stream.size()), page));
    // Each run's records as file: characters.
    std::map<int32_t, std::vector<std::string>> runs;
    for (const PsRecord& r : page.records)
        if (r.kind == WPPDF_PS_TEXT) {
            std::string chars;
            for (size_t i = 0; i < r.text.size(); ++i)
                chars += std::to_string(int(r.text[i])) + ' ';
            runs[r.y1].push_back(std::string(r.fontFile) + ": " + chars);
        }
    ASSERT_EQ(runs.size(), 2u);
    const std::vector<std::string>& first = runs.begin()->second;
    EXPECT_EQ(first, runs.rbegin()->second);
    ASSERT_EQ(first.size(), 2u) << "the check mark from a further file";
    EXPECT_NE(first[0].find("8222 "), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("8364 "), std::string::npos) << first[0];
    EXPECT_EQ(first[1].substr(first[1].find(": ")), ": 10003 10003 10003 ") << first[1];
}
