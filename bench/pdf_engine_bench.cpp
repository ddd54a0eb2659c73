// The PDF engine library writing generated documents to memory: 100 and 200
// pages of dense text in three fonts, a table grid of lines on every page
// and a 1,000 x 700 JPEG on every tenth page, built as page streams by hand.
// Twice the pages should take at most 2.2 times as long and give a file at
// most 2.2 times as large; each font is subset once per document.
#include "bench_app.h"

#include "platform/pdfengine/wppdf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
};
// In units of 1/192 inch the page is 1588 by 2246, that is about 8.27 by 11.70 inches, the size of
// A4. Width, height and resolution belong together: changing kDpi alone changes the paper size.
constexpr int kW = 794 * 2, kH = 1123 * 2, kDpi = 192;

// Byte buffer for the hand-made page streams. Numbers are appended low byte first by shifting, so
// the result does not depend on the host's byte order: u32(0x01020304) appends 04 03 02 01.
struct Out {
    std::string b;
    void u8(uint8_t v) { b += char(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    // The length counts bytes and no terminator follows, so binary data with zero bytes, such as
    // the JPEG, goes through unchanged.
    void str(const std::string& s) {
        u32(uint32_t(s.size()));
        b += s;
    }
};

// Frames a finished payload as one kind byte, a four-byte length and the payload itself. The
// length leaves out the five bytes of the head, and it is taken here, so nothing may be added to
// the payload afterwards.
void Record(std::string& stream, int kind, const Out& payload) {
    Out head;
    head.u8(uint8_t(kind));
    head.u32(uint32_t(payload.b.size()));
    stream += head.b + payload.b;
}

// Puts a head of seven 32-bit numbers, 28 bytes, before the data. The size field counts the data
// alone, while the caller's str() counts head and data: the 13 bytes of "VerboraJIF_10" give 13
// inside and 41 outside.
std::string Comment(int32_t kind, int32_t l, int32_t t, int32_t r, int32_t b,
                    const std::string& data) {
    Out o;
    o.i32(kind);
    o.i32(120269);
    o.i32(l);
    o.i32(t);
    o.i32(r);
    o.i32(b);
    o.i32(int32_t(data.size()));
    return o.b + data;
}

// The content depends only on the number and the JPEG, so a document of 200 pages begins with the
// very pages of one of 100, which keeps the two comparable.
std::string Page(int number, const std::string& jpeg) {
    Out head;
    head.i32(kW);
    head.i32(kH);
    head.i32(kDpi);
    head.i32(kDpi);
    head.str(kFonts[0]);
    std::string s = WPPDF_PAGESTREAM_MAGIC + head.b;
    static const char16_t* words[] = {u"Übung",  u"für",        u"Schüler", u"Zeugnis",
                                      u"Klasse", u"Mathematik", u"Deutsch", u"Bemerkung",
                                      u"gut",    u"–"};
    // Dense text: 60 lines of about 90 characters.
    for (int line = 0; line < 60; ++line) {
        std::u16string text;
        for (int w = 0; text.size() < 90; ++w) {
            text += words[(line * 7 + w * 3 + number) % 10];
            text += u' ';
        }
        Out o;
        o.str(kFonts[line % 3]);
        o.i32(0);
        o.i32(24);
        o.u32(0xFF000000u);
        o.i32(120);
        o.i32(160 + line * 34);
        o.i32(0);
        o.u8(0);
        for (int i = 0; i < 4; ++i)
            o.i32(0);
        o.u32(0);
        o.u32(0xFF000000u);
        o.i32(0);
        o.u8(0);
        o.u8(0);
        // The count governs both arrays after it: 94 units are followed by 94 offsets (376 bytes)
        // and 188 bytes of text. The offsets run from the start of the line, 0, 14, 28, and are
        // not widths of single characters.
        o.u32(uint32_t(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            o.i32(int32_t(i * 14));
        // UTF-16 with the low byte first; the dash U+2013 becomes 13 20.
        for (char16_t c : text) {
            o.b += char(c & 0xFF);
            o.b += char(c >> 8);
        }
        Record(s, WPPDF_PS_TEXT, o);
    }
    // A table grid of lines.
    for (int i = 0; i <= 20; ++i) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            Out o;
            if (horizontal) {
                o.i32(120);
                o.i32(2300 - 400 + i * 20);
                o.i32(1400);
                o.i32(2300 - 400 + i * 20);
            } else {
                o.i32(120 + i * 64);
                o.i32(1900);
                o.i32(120 + i * 64);
                o.i32(2300);
            }
            o.u32(0xFF000000u);
            o.i32(0);
            o.u8(0);
            o.u8(0);
            Record(s, WPPDF_PS_LINE, o);
        }
    }
    // Page 0 counts too, so 100 pages hold 10 images and 200 hold 20.
    if (number % 10 == 0) {
        Out o;
        o.i32(1001);
        for (int i = 0; i < 4; ++i)
            o.i32(0);
        // The four numbers after the kind are no rectangle here: the first is the page number and
        // the last two are the pixel size, which must match the image made in Jpeg().
        o.str(Comment(3001, number, 2, 1000, 700, jpeg));
        Record(s, WPPDF_PS_COMMENT, o);
        Out p;
        p.i32(2001);
        for (int i = 0; i < 4; ++i)
            p.i32(0);
        // This record has no image bytes, only a name ending in the same number the image was
        // given in the record before.
        p.str(Comment(2001, 200, 100, 1200, 800, "VerboraJIF_" + std::to_string(number)));
        Record(s, WPPDF_PS_COMMENT, p);
    }
    return s;
}

std::string Jpeg() {
    QImage image(1000, 700, QImage::Format_RGB32);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return bytes.toStdString();
}

struct Result {
    double seconds = 0;
    size_t bytes = 0;
    WPPDF_Statistics stats{};
};

// Font mode 7 (CID-keyed fonts) is the program's; 0 gives simple TrueType
// fonts.
Result WriteDocument(const std::vector<std::string>& pages, int32_t fontMode = 7) {
    // The clock covers everything from WPPDF_Initialize to WPPDF_Finalize, including copying the
    // file out. The page streams are built by the caller and are not timed.
    const auto start = std::chrono::steady_clock::now();
    void* env = WPPDF_Initialize(0, 0, 0, 1, nullptr, nullptr);
    WPPDF_SetIProp(env, WPPDF_IPROP_COMPRESSSTREAM, 1);
    WPPDF_SetIProp(env, WPPDF_IPROP_FONTMODE, fontMode);
    WPPDF_Action(env, WPPDF_ACT_STARTDOC, 0, nullptr);
    TWPPDF_InitRec init{};
    init.pagew = kW;
    init.pageh = kH;
    init.xres = init.yres = kDpi;
    for (const std::string& page : pages) {
        WPPDF_InitializePage(env, 0, &init);
        WPPDF_Action(env, WPPDF_ACT_STARTPAGE, 0, nullptr);
        // The stream only points into the page's string, which the caller's vector keeps alive for
        // the whole run. The size is passed along because the bytes contain zeros.
        WPPDF_PageStream stream{page.data(), int64_t(page.size())};
        WPPDF_Action(env, WPPDF_ACT_DRAWPAGE, reinterpret_cast<intptr_t>(&stream), nullptr);
        WPPDF_Action(env, WPPDF_ACT_ENDPAGE, 0, nullptr);
    }
    WPPDF_Action(env, WPPDF_ACT_ENDDOC, 0, nullptr);
    Result r;
    // Asked without a buffer, the call gives the size; the second call fills a buffer of that
    // size. A negative answer is taken as 0 so that it cannot turn into a huge size_t. File and
    // statistics are both fetched before the environment is closed.
    const int32_t n = WPPDF_Action(env, WPPDF_ACT_MEMORY, 0, nullptr);
    std::vector<char> out(size_t(std::max(0, n)));
    WPPDF_Action(env, WPPDF_ACT_MEMORY, n, out.data());
    WPPDF_Action(env, WPPDF_ACT_STATISTICS, 0, &r.stats);
    WPPDF_Action(env, WPPDF_ACT_CLOSE, 0, nullptr);
    WPPDF_Finalize(env);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.bytes = out.size();
    return r;
}

std::vector<std::string> Pages(int count) {
    // Encoded once, on the first call, and then copied into every tenth page.
    static const std::string jpeg = Jpeg();
    std::vector<std::string> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(Page(i, jpeg));
    return pages;
}

void BM_PdfEngineDocument(benchmark::State& state) {
    const std::vector<std::string> pages = Pages(int(state.range(0)));
    Result last;
    for (auto _ : state) {
        last = WriteDocument(pages);
        benchmark::DoNotOptimize(last.bytes);
    }
    // These counters describe the last iteration alone, not an average over all of them.
    state.counters["pages_per_s"] = double(pages.size()) / last.seconds;
    state.counters["file_MB"] = double(last.bytes) / 1e6;
    state.counters["subset_ms"] = double(last.stats.subsetMicros) / 1000.0;
    state.counters["subsets"] = last.stats.subsets;
    state.counters["fonts"] = last.stats.fonts;
}
BENCHMARK(BM_PdfEngineDocument)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The scaling check: the best of three runs each, with CID-keyed and with
// simple fonts.
void ReportScaling(int32_t fontMode) {
    // Keeps the fastest of three runs, since other load on the machine can only add time. The
    // whole Result is replaced, so the statistics printed belong to the run whose time is shown.
    auto best = [&](int count) {
        const std::vector<std::string> pages = Pages(count);
        Result r = WriteDocument(pages, fontMode);
        for (int i = 0; i < 2; ++i) {
            Result again = WriteDocument(pages, fontMode);
            if (again.seconds < r.seconds) r = again;
        }
        return r;
    };
    const Result a = best(100), b = best(200);
    std::printf("font mode %d\n", fontMode);
    std::printf(
        "100 pages: %.1f ms, %.1f pages/s, %zu bytes, subsetting %.1f ms, %d subsets of %d fonts\n",
        a.seconds * 1000, 100 / a.seconds, a.bytes, a.stats.subsetMicros / 1000.0, a.stats.subsets,
        a.stats.fonts);
    std::printf(
        "200 pages: %.1f ms, %.1f pages/s, %zu bytes, subsetting %.1f ms, %d subsets of %d fonts\n",
        b.seconds * 1000, 200 / b.seconds, b.bytes, b.stats.subsetMicros / 1000.0, b.stats.subsets,
        b.stats.fonts);
    // Linear growth gives 2.0, so the target leaves a tenth for noise: 500 ms and 1,080 ms give
    // 2.16, which is ok. A miss is only printed and does not change the exit code.
    const double time = b.seconds / a.seconds, size = double(b.bytes) / double(a.bytes);
    std::printf("200/100: time x%.2f (target <= 2.2) %s, size x%.2f (target <= 2.2) %s\n", time,
                time <= 2.2 ? "ok" : "MISSED", size, size <= 2.2 ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    return verbora::bench::RunBenchmarksWith<QGuiApplication>(argc, argv, [] {
        // The scaling reports are plain calls, not registered benchmarks, so a benchmark filter
        // does not skip them.
        ReportScaling(7);
        ReportScaling(0);
        benchmark::RunSpecifiedBenchmarks();
    });
}
