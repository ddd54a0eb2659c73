// Reading page streams: a page read into the list of the page before holds
// what it holds read on its own, nothing of the page before.
#include "pdf_engine_fixture.h"
#include "platform/pdfengine/page_stream.h"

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
