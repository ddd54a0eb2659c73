// Keystroke to repaint in an editor window shown off screen: the generated
// school text of the formatter benchmark (bench/school_text.h) with about
// 300 pages, and a document of 3 pages, measured with the real fonts of the
// platform's font files at 600 dpi.
//
// Keys: 200 characters (a blank after every five letters) typed one key
// event at a time in the middle of a paragraph begun on page 5, 150 or 295
// (page 2 of the short document). Each keystroke is timed from the delivery
// of its key event to the end of the window paint that follows it; the
// event loop runs in between, as it would for a user. Reported per
// keystroke in milliseconds: median and 95th percentile of all keys, and
// of the keys that kept the paragraph's line count ("same_") and those that
// changed it ("wrap_").
//
// Burst: 20 key events queued at once, then the event loop: the time to
// the paint, with the number of reformats and paints it took.
#include "bench_app.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_file_measure_device.h"
#include "school_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int LongDoc = 2500; // about 300 pages
constexpr int ShortDoc = 25;  // about 3 pages
constexpr int Keystrokes = 200;

// An editor that notes when each of its paints ends.
class TimedEditor : public TWPCustomRtfEdit {
public:
    TimedEditor() { Clock.start(); }
    void Paint(kesto::platform::Canvas* canvas) override {
        TWPCustomRtfEdit::Paint(canvas);
        ++Paints;
        LastPaintEnd = Clock.nsecsElapsed();
    }
    QElapsedTimer Clock;
    int Paints = 0;
    qint64 LastPaintEnd = 0;
};

void Pump() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Window {
    kesto::platform::FontFileMeasureDevice device;
    std::unique_ptr<TimedEditor> edit;

    explicit Window(int paragraphs) {
        edit = std::make_unique<TimedEditor>();
        edit->resize(1000, 800);
        edit->show();
        Pump();
        TWPRTFDataCollectionBase* doc = edit->GetRTData();
        TWPRTFProps* props = doc->RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        bench::FillSchoolText(*doc, paragraphs);
        edit->Memo()->SetDisplayedText(edit->Memo()->Body());
        edit->Memo()->SetPaperColor(0xFFFFFF);
        doc->NeedReformat(true);
        edit->ReformatAll(true, false);
        edit->Memo()->InitializePaintPages();
        edit->Resize();
        Pump();
    }
    ~Window() {
        edit.reset(); // before the device it measures with
    }
    int PageCount() { return edit->Memo()->Body()->_PageListCount(); }
    // A paragraph of text (not a heading) begun on the page (from 1) with
    // at least three lines; nullptr when there is none.
    TParagraph* ParagraphOnPage(int page) {
        for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar()) {
            if (p->LineCount() < 3 || p->Lines.empty()) continue;
            if (p->Lines[0].PageNum == page - 1) return p;
            if (p->Lines[0].PageNum > page - 1) break;
        }
        return nullptr;
    }
    // Delivers the key and runs the event loop until a paint has ended;
    // the nanoseconds from the delivery to the end of that paint.
    qint64 KeyToPaint(QChar c) {
        const int before = edit->Paints;
        const qint64 start = edit->Clock.nsecsElapsed();
        QKeyEvent ev(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit.get(), &ev);
        for (int guard = 0; edit->Paints == before && guard < 1000; ++guard)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return edit->LastPaintEnd - start;
    }
};

// The windows live until main closes them, before the application goes.
std::map<int, std::unique_ptr<Window>>& Windows() {
    static std::map<int, std::unique_ptr<Window>> windows;
    return windows;
}

Window& Win(int paragraphs) {
    auto& w = Windows()[paragraphs];
    if (!w) w = std::make_unique<Window>(paragraphs);
    return *w;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

QChar KeyChar(int i) {
    return i % 6 == 5 ? QLatin1Char(' ') : QChar(u'a' + i % 26);
}

void Keys(benchmark::State& state, int paragraphs, int page) {
    Window& w = Win(paragraphs);
    TParagraph* par = w.ParagraphOnPage(page);
    if (!par) {
        state.SkipWithError("no paragraph begins on that page");
        return;
    }
    TWPRTFDataCursor* cur = w.edit->Memo()->Cursor();
    std::vector<double> all, same, wrap;
    for (auto _ : state) {
        int32_t pos = par->CharCount / 2;
        while (pos > 0 && !par->IsSpace(pos - 1))
            --pos;
        cur->MoveTo(par, pos);
        w.edit->ShowCursor();
        Pump();
        double total = 0;
        for (int i = 0; i < Keystrokes; ++i) {
            const int32_t lines = par->LineCount();
            const double ms = double(w.KeyToPaint(KeyChar(i))) / 1e6;
            total += ms;
            all.push_back(ms);
            (par->LineCount() == lines ? same : wrap).push_back(ms);
        }
        state.SetIterationTime(total / 1000.0 / Keystrokes);
        // The typed text goes again, outside the timing.
        par->DeleteChars(pos, Keystrokes);
        w.edit->GetRTData()->NeedReformat(true);
        w.edit->ReformatAll(false, false);
        Pump();
    }
    state.counters["pages"] = w.PageCount();
    state.counters["median_ms"] = Percentile(all, 0.5);
    state.counters["p95_ms"] = Percentile(all, 0.95);
    state.counters["same_median_ms"] = Percentile(same, 0.5);
    state.counters["same_p95_ms"] = Percentile(same, 0.95);
    state.counters["wrap_median_ms"] = Percentile(wrap, 0.5);
    state.counters["wrap_p95_ms"] = Percentile(wrap, 0.95);
    state.counters["wraps"] = double(wrap.size());
}

void Burst(benchmark::State& state, int paragraphs, int page) {
    Window& w = Win(paragraphs);
    TParagraph* par = w.ParagraphOnPage(page);
    if (!par) {
        state.SkipWithError("no paragraph begins on that page");
        return;
    }
    TWPRTFDataCursor* cur = w.edit->Memo()->Cursor();
    int reformats = 0;
    w.edit->AfterDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t& code, int32_t) {
        reformats += code == WPUPD_Reformat;
    };
    int paints = 0;
    for (auto _ : state) {
        const int32_t pos = par->CharCount / 2;
        cur->MoveTo(par, pos);
        w.edit->ShowCursor();
        Pump();
        reformats = 0;
        const int before = w.edit->Paints;
        const qint64 start = w.edit->Clock.nsecsElapsed();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::postEvent(w.edit.get(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_A + i,
                                                      Qt::NoModifier, QString(QChar(u'a' + i))));
        for (int guard = 0; w.edit->Paints == before && guard < 1000; ++guard)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(double(w.edit->LastPaintEnd - start) / 1e9);
        Pump();
        paints = w.edit->Paints - before;
        par->DeleteChars(pos, 20);
        w.edit->GetRTData()->NeedReformat(true);
        w.edit->ReformatAll(false, false);
        Pump();
    }
    w.edit->AfterDelayedUpdate = nullptr;
    state.counters["reformats"] = reformats;
    state.counters["paints"] = paints;
}

void KeysLong(benchmark::State& s) {
    Keys(s, LongDoc, int(s.range(0)));
}
void KeysShort(benchmark::State& s) {
    Keys(s, ShortDoc, 2);
}
void BurstLong(benchmark::State& s) {
    Burst(s, LongDoc, 150);
}

} // namespace

BENCHMARK(KeysShort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KeysLong)->Arg(5)->Arg(150)->Arg(295)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BurstLong)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunBenchmarksWith<QApplication>(argc, argv, [] {
        const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                        {VerboraLayoutStartup, VerboraLayoutShutdown}};
        benchmark::RunSpecifiedBenchmarks();
        // The windows go before the units they use.
        Windows().clear();
    });
}
