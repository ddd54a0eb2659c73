// Pages turned into content on the library's page thread while the caller
// goes on: the work is done in the order given, never more than the bound
// waits, and a document made so is byte for byte the one made without the
// thread, with the same reports, among calls that wait for the thread
// (a form, bookmarks, links) and calls out of order.
#include "engine/model/gdi_comments.h"
#include "pdf_engine_fixture.h"
#include "platform/pdfengine/page_thread.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace kesto::platform;
using namespace kesto::test;
using kesto::pdfengine::PageThread;

namespace {

const QSize kPage(794, 1123);

TEST(PdfPageThread, DoesTheWorkInItsOrderAndHandsItBack) {
    // The work touches a list the caller reads only after drain(): in the
    // thread sanitizer's build a missing hand-over is a reported race.
    std::vector<int> done;
    bool onItsThread = true;
    {
        PageThread thread(3);
        EXPECT_FALSE(thread.onThread());
        for (int i = 0; i < 500; ++i)
            thread.push([&, i] {
                onItsThread = onItsThread && thread.onThread();
                done.push_back(i);
                // What a piece raises is dropped; the next one runs.
                if (i == 17) throw std::runtime_error("dropped");
            });
        thread.drain();
        ASSERT_EQ(done.size(), 500u);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(done[size_t(i)], i);
        EXPECT_TRUE(onItsThread);
        // What waits when the thread ends is still done.
        for (int i = 500; i < 520; ++i)
            thread.push([&, i] { done.push_back(i); });
    }
    ASSERT_EQ(done.size(), 520u);
    EXPECT_EQ(done.back(), 519);
}

TEST(PdfPageThread, TheCallerWaitsWhileTheBoundIsFull) {
    constexpr size_t kAhead = 3;
    PageThread thread(kAhead);
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<bool> started{false};
    // The first piece holds the thread; kAhead more may wait behind it.
    thread.push([&, gate] {
        started = true;
        gate.wait();
    });
    while (!started)
        std::this_thread::yield();
    std::atomic<size_t> given{0};
    std::thread caller([&] {
        for (size_t i = 0; i < kAhead + 1; ++i) {
            thread.push([] {});
            ++given;
        }
    });
    while (given < kAhead)
        std::this_thread::yield();
    // The last push has no room while the first piece holds the thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(given.load(), kAhead);
    open.set_value();
    caller.join();
    EXPECT_EQ(given.load(), kAhead + 1);
    thread.drain();
}

TEST(PdfPageThread, ABufferComesBackWithItsRoom) {
    PageThread thread(2);
    std::string b = thread.buffer();
    b.assign(100000, 'x');
    const size_t room = b.capacity();
    thread.recycle(std::move(b));
    const std::string again = thread.buffer();
    EXPECT_TRUE(again.empty());
    EXPECT_GE(again.capacity(), room);
}

// A page of its own number in tagged lines, with a picture: a page put in
// the wrong place, or drawn into the wrong page, changes the file.
QByteArray Page(int nr) {
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    for (int line = 0; line < 12 + nr % 5; ++line) {
        verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, nr * 100 + line + 1,
                                    0, QRect(), "P", {});
        Text(canvas, 40 + line * 25,
             QStringLiteral("Seite %1 Zeile %2: Die Klasse fährt ins Schullandheim.")
                 .arg(nr + 1)
                 .arg(line + 1));
        verbora::WriteGdiCommentTag(canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
    }
    static const QByteArray jpeg = TestJpeg(40, 30);
    verbora::WriteGdiCommentImageData(canvas, 1, 2, 40, 30, jpeg);
    verbora::WriteGdiComment(canvas, verbora::gcImagePlacement, QRect(600, 40 + nr, 80, 60),
                             "VerboraJIF_1");
    return WritePageStream(canvas);
}

// The page of a font file that is gone: drawn in the fallback face, and
// reported.
QByteArray PageOfAMissingFont() {
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    Text(canvas, 100, QStringLiteral("Ersatzschrift"));
    QByteArray stream = WritePageStream(canvas);
    const QByteArray file = QFile::encodeName(canvas.records().back().placed().files.first());
    const QByteArray gone = QByteArray(file).replace("LiberationSans", "Nichtvorhanden");
    stream.replace(stream.lastIndexOf(file), file.size(), gone);
    return stream;
}

struct Made {
    QByteArray Bytes;
    std::vector<TEngineMessage> Reports; // all but the page starts
    int PageStarts = 0;
    int32_t PageFailed = -1;
};

// A tagged PDF/A document of `pages` pages, with a watermark form on every
// fifth page, a bookmark and a link on the seventh, a page of a missing
// font and a damaged page stream, written with or without the page thread.
Made Write(int pages, bool pageThread) {
    Made made;
    TEngineDoc doc;
    doc.iprop(WPPDF_IPROP_PAGETHREAD, pageThread ? 1 : 0);
    doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 3);
    doc.iprop(WPPDF_IPROP_FONTMODE, 7);
    doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
    doc.sprop(WPPDF_SPROP_TITLE, QStringLiteral("Klassenfahrt"));
    // Calls out of order are refused at once, with or without the thread.
    EXPECT_NE(doc.action(WPPDF_ACT_STARTPAGE), 0);
    if (doc.start(QString()) != 0) return made;
    EXPECT_NE(doc.action(WPPDF_ACT_ENDPAGE), 0);
    EXPECT_NE(doc.drawStream(Page(0)), 0) << "no page is open";
    EXPECT_TRUE(WatermarkForm(doc, "XWPT0", kPage, QStringLiteral("ENTWURF")));
    for (int nr = 0; nr < pages; ++nr) {
        TWPPDF_InitRec init{};
        init.pagew = kPage.width();
        init.pageh = kPage.height() + nr; // each page a size of its own
        init.xres = init.yres = 96;
        WPPDF_InitializePage(doc.env(), 0, &init);
        EXPECT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
        if (nr % 5 == 0) {
            PDFCommandRecord use{};
            std::strcpy(use.name, "XWPT0");
            EXPECT_EQ(doc.action(WPPDF_ACT_USEFORM, 0, &use), 0);
        }
        if (nr == 3) {
            doc.drawStream(PageOfAMissingFont());
        } else if (nr == 4) {
            // Damaged: without the thread refused at once, with it told by
            // the page-failed answer below.
            const QByteArray page = Page(nr);
            doc.drawStream(page.left(page.size() - 3));
        } else {
            EXPECT_EQ(doc.drawStream(Page(nr)), 0);
        }
        if (nr == 7)
            EXPECT_EQ(BookmarkAndLink(doc, "Ziel", QPoint(100, 200), QRect(100, 300, 200, 20)),
                      std::make_pair(0, 0));
        EXPECT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
    }
    made.PageFailed = doc.action(WPPDF_ACT_PAGEFAILED);
    made.Bytes = doc.memory();
    doc.action(WPPDF_ACT_CLOSE);
    for (const TEngineMessage& m : doc.messages()) {
        if (m.Kind == WPPDF_CB_ERROR && m.Number == WPPDF_MSG_STARTPAGE)
            ++made.PageStarts;
        else
            made.Reports.push_back(m);
    }
    return made;
}

TEST(PdfPageThread, ADocumentMadeBesideIsTheDocumentMadeAtOnce) {
    // More pages than may wait at a time.
    constexpr int kPages = 30;
    const Made atOnce = Write(kPages, false);
    const Made beside = Write(kPages, true);
    ASSERT_FALSE(atOnce.Bytes.isEmpty());
    EXPECT_EQ(beside.Bytes, atOnce.Bytes);
    EXPECT_EQ(beside.PageStarts, kPages);
    EXPECT_EQ(atOnce.PageStarts, kPages);
    EXPECT_EQ(beside.PageFailed, 1);
    EXPECT_EQ(atOnce.PageFailed, 1);
    const auto numbers = [](const Made& m) {
        std::vector<std::pair<int32_t, std::u16string>> out;
        for (const TEngineMessage& r : m.Reports)
            out.emplace_back(r.Number, r.Text);
        return out;
    };
    EXPECT_EQ(numbers(beside), numbers(atOnce));
    bool font = false, damaged = false;
    for (const TEngineMessage& r : beside.Reports) {
        font = font || r.Number == WPPDF_ERR_FONTFILE;
        damaged = damaged || r.Number == WPPDF_ERR_PAGESTREAM;
    }
    EXPECT_TRUE(font);
    EXPECT_TRUE(damaged);
}

// Work still waiting at the end is done: a document ended with its last
// page open, and one finalized with a page open, report what their pages
// report.
TEST(PdfPageThread, WorkStillWaitingAtTheEndIsDone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("offen.pdf"));
    {
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PAGETHREAD, 1);
        ASSERT_EQ(doc.start(file), 0);
        for (int nr = 0; nr < 6; ++nr) {
            ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
            doc.drawStream(nr == 5 ? PageOfAMissingFont() : Page(nr));
            if (nr < 5) ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
        }
        ASSERT_EQ(doc.finish(), 0);
        EXPECT_TRUE(doc.reported(WPPDF_ERR_FONTFILE));
        EXPECT_EQ(doc.action(WPPDF_ACT_PAGEFAILED), 0);
    }
    // Counted in the file's bytes: this test runs in the thread
    // sanitizer's build too, which cannot start the PDF tools.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("<< /Type /Page /Parent"), 6);

    std::vector<int32_t> numbers;
    void* env = WPPDF_Initialize(
        0, 0, 0, 1,
        [](void* user, int32_t, int32_t number, void*) {
            static_cast<std::vector<int32_t>*>(user)->push_back(number);
        },
        &numbers);
    WPPDF_SetIProp(env, WPPDF_IPROP_PAGETHREAD, 1);
    WPPDF_Action(env, WPPDF_ACT_STARTDOC, 0, nullptr);
    WPPDF_Action(env, WPPDF_ACT_STARTPAGE, 0, nullptr);
    const QByteArray missing = PageOfAMissingFont();
    WPPDF_PageStream handle{missing.constData(), missing.size()};
    WPPDF_Action(env, WPPDF_ACT_DRAWPAGE, reinterpret_cast<intptr_t>(&handle), nullptr);
    WPPDF_Finalize(env);
    EXPECT_EQ(numbers, (std::vector<int32_t>{WPPDF_MSG_STARTPAGE, WPPDF_ERR_FONTFILE}));
}

} // namespace
