// Keys and clicks through the main window's own editor handlers, in the
// generated school text of about 300 pages (a paragraph begun on page 5,
// 150 or 295) and in one of 3 pages (page 2).
//
// Keys: 100 characters (a blank after every five letters) sent one key
// event at a time; each is timed from its delivery until the event loop
// has run the updates it asked for (the reformat of the whole document
// that every key asks for, and the editor's own). Reported: median and
// 95th percentile per key in milliseconds, and "passes/key", the reformat
// passes the editor ran per key.
//
// Window keys: the same keys posted to the editor of a shown window, each
// timed until the window has painted the change and has no update left
// pending, at page 3 of the 3-page document, at pages 5, 150 and 295 of
// the long one, and at a line start near the start of the long one (every
// key breaks the lines after it anew). See WindowKeys for the figures.
// Wrapping keys: near the start of the long one, keys that each make the
// paragraph a line longer or shorter, so that every later line of the
// text (which has no page breaks) moves by a line: the layout meets the
// old one only where a page absorbs the line (see WindowWrappingKeys).
//
// Click: the status update of a click into the unchanged document (word
// and line counts of the whole document are read from what was kept).
#include "bench_app.h"

#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "engine/accessories/spell_coupling.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rich_text.h"
#include "engine/model/paragraph.h"
#include "school_text.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

using namespace kesto;
using namespace verbora;

namespace {

constexpr int LongDoc = 2500; // about 300 pages
constexpr int ShortDoc = 25;  // about 3 pages
constexpr int Keystrokes = 100;

void Pump() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Program {
    Program() {
        QDir(root.path()).mkpath(QStringLiteral("prog"));
        KtEngineStartup();
        started = KtUnitsStartup(std::make_unique<TKtProg>(root.path() + "/prog/kesto"));
    }
    ~Program() {
        windows.clear();
        if (started) KtUnitsShutdown();
        KtEngineShutdown();
    }
    QTemporaryDir root;
    bool started = false;
    std::map<int, std::unique_ptr<TfrmText>> windows;
};

// Made in main after the application object and gone before it: the
// program's units close their windows and dialogs, and the engine frees
// what it registered, while the application that owns the widgets still
// stands, as in the program itself.
std::unique_ptr<Program>& ProgramHolder() {
    static std::unique_ptr<Program> p;
    return p;
}

Program& TheProgram() {
    return *ProgramHolder();
}

TfrmText& Window(int paragraphs) {
    auto& w = TheProgram().windows[paragraphs];
    if (!w) {
        w = std::make_unique<TfrmText>(QStringList());
        w->resize(1000, 800);
        w->show();
        Pump();
        TWPCustomRichText* e = w->Editor();
        bench::FillSchoolText(*e->GetRTData(), paragraphs);
        e->GetRTData()->NeedReformat(true);
        e->ReformatAll(true, false);
        e->SetModified(false);
        Pump();
    }
    return *w;
}

TParagraph* ParagraphOnPage(TWPCustomRichText* e, int page) {
    for (TParagraph* p = e->Memo()->Body()->FirstPar(); p; p = p->NextPar()) {
        if (p->LineCount() < 3 || p->Lines.empty()) continue;
        if (p->Lines[0].PageNum == page - 1) return p;
        if (p->Lines[0].PageNum > page - 1) break;
    }
    return nullptr;
}

// Median CPU milliseconds per window key by document, page and kind.
std::map<std::tuple<int, int, bool>, double>& WindowCpu() {
    static std::map<std::tuple<int, int, bool>, double> m;
    return m;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// The pages a key laid out anew: a page the formatter makes computes a
// field of its own from its size that nothing else writes, so a mark left
// there before the key shows the pages the layout kept (taken over where
// it met the old layout).
constexpr int32_t KeptPageMark = -777;

void MarkPages(TWPRTFDataBlock* body) {
    for (int32_t i = 0; i < body->_PageListCount(); ++i)
        body->GetAPage(i)->Fmaxy_on_page_possible = KeptPageMark;
}

int NewPages(TWPRTFDataBlock* body) {
    int made = 0;
    for (int32_t i = 0; i < body->_PageListCount(); ++i)
        made += body->GetAPage(i)->Fmaxy_on_page_possible != KeptPageMark;
    return made;
}

// The mean shows what the median hides: the few keys of a run that lay
// out many pages.
double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

void Keys(benchmark::State& state, int paragraphs, int page) {
    TfrmText& w = Window(paragraphs);
    TWPCustomRichText* e = w.Editor();
    TParagraph* par = ParagraphOnPage(e, page);
    if (!par) {
        state.SkipWithError("no paragraph begins on that page");
        return;
    }
    int passes = 0;
    e->AfterDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t& code, int32_t) {
        passes += code == WPUPD_Reformat || code == WPUPD_FullReformat;
    };
    std::vector<double> all;
    for (auto _ : state) {
        int32_t pos = par->CharCount / 2;
        while (pos > 0 && !par->IsSpace(pos - 1))
            --pos;
        e->TextCursor()->MoveTo(par, pos);
        Pump();
        passes = 0;
        QElapsedTimer t;
        double total = 0;
        for (int i = 0; i < Keystrokes; ++i) {
            const QChar c = i % 6 == 5 ? QLatin1Char(' ') : QChar(u'a' + i % 26);
            t.start();
            QKeyEvent ev(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(e, &ev);
            Pump();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            total += ms;
            all.push_back(ms);
        }
        state.SetIterationTime(total / 1000.0 / Keystrokes);
        par->DeleteChars(pos, Keystrokes);
        e->GetRTData()->NeedReformat(true);
        e->ReformatAll(false, false);
        Pump();
    }
    e->AfterDelayedUpdate = nullptr;
    state.counters["pages"] = e->Memo()->Body()->_PageListCount();
    state.counters["median_ms"] = Percentile(all, 0.5);
    state.counters["p95_ms"] = Percentile(all, 0.95);
    state.counters["passes/key"] = double(passes) / Keystrokes;
}

void Click(benchmark::State& state, int paragraphs) {
    TfrmText& w = Window(paragraphs);
    TWPCustomRichText* e = w.Editor();
    bool ignore = false;
    e->OnClick(e, 0, 10, 10, ignore); // the first count after the document was made
    for (auto _ : state) {
        e->OnClick(e, 0, 10, 10, ignore);
        benchmark::DoNotOptimize(w.StatusText(3));
    }
    state.counters["pages"] = e->Memo()->Body()->_PageListCount();
}

// Counts the paint events of one widget, the area they covered and when
// the last one came (on `clock`, when set).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : FWidget(w) { w->installEventFilter(this); }
    ~PaintCounter() override {
        if (FWidget) FWidget->removeEventFilter(this);
    }
    int paints = 0;
    int64_t pixels = 0;
    const QElapsedTimer* clock = nullptr;
    int64_t lastPaintNs = -1;

protected:
    bool eventFilter(QObject* o, QEvent* ev) override {
        if (o == FWidget && ev->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(ev)->region())
                pixels += int64_t(r.width()) * r.height();
            if (clock) lastPaintNs = clock->nsecsElapsed();
        }
        return false;
    }

private:
    QPointer<QWidget> FWidget;
};

// Counts every event the application delivers: a turn of the event loop
// that delivered none found the program idle.
class EventCounter : public QObject {
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    int64_t events = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++events;
        return false;
    }
};

// The single-shot timers of a window: while one runs, an update the window
// put off (the status bar after typing, say) is still to come. Gathered
// once, so that looking costs the keys nothing.
using WindowTimers = std::vector<QPointer<QTimer>>;

WindowTimers SingleShotTimers(QWidget& w) {
    WindowTimers timers;
    for (QTimer* t : w.findChildren<QTimer*>())
        if (t->isSingleShot()) timers.emplace_back(t);
    return timers;
}

bool DeferredWorkPending(const WindowTimers& timers) {
    for (const QPointer<QTimer>& t : timers)
        if (t && t->isActive()) return true;
    return false;
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// What one key through the window cost.
struct WindowKey {
    double paintMs = 0; // wall time until the viewport's last paint
    double doneMs = 0;  // wall time until nothing was left to do
    double cpuMs = 0;   // main-thread CPU time until then
    int paints = 0;
    int64_t pixels = 0;
};

// One key through the whole window, as a user meets it: the key event is
// posted to the editor and the event loop runs until the program is idle
// (a turn delivers no event: the key, its text, the reformat and the
// editor's paint are done) and no update the window put off is pending
// (its status bar). While only a timer is due, the loop sleeps until it
// fires, so the CPU time is the program's own. The paint time is that of
// the viewport's last paint. Not inlined: a profiler collects just this
// (callgrind's --toggle-collect='*OneWindowKey*').
[[gnu::noinline]] WindowKey OneWindowKey(const WindowTimers& timers, QWidget* editor, int key,
                                         const QString& text, PaintCounter& counter,
                                         const EventCounter& events) {
    WindowKey k;
    const int paintsBefore = counter.paints;
    const int64_t pixelsBefore = counter.pixels;
    QElapsedTimer t;
    t.start();
    counter.clock = &t;
    counter.lastPaintNs = -1;
    const double cpu0 = ThreadCpuMs();
    QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    while (t.elapsed() < 5000) {
        const int64_t before = events.events;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (events.events != before) continue;
        if (!DeferredWorkPending(timers)) break;
        // Waits (without spinning) for the next event: the timer's.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    k.doneMs = double(t.nsecsElapsed()) / 1e6;
    k.cpuMs = ThreadCpuMs() - cpu0;
    counter.clock = nullptr;
    k.paintMs = counter.lastPaintNs < 0 ? k.doneMs : double(counter.lastPaintNs) / 1e6;
    k.paints = counter.paints - paintsBefore;
    k.pixels = counter.pixels - pixelsBefore;
    return k;
}

// What the timed keys of a window benchmark gave, and the counters both
// report. The window is watched for reformat passes while it lives.
struct KeySamples {
    explicit KeySamples(TWPCustomRichText* editor) : e(editor) {
        e->AfterDelayedUpdate = [this](TWPCustomRtfEdit*, int32_t& code, int32_t) {
            passes +=
                code == WPUPD_Reformat || code == WPUPD_FullReformat || code == WPUPD_SpeedReformat;
        };
    }
    ~KeySamples() { e->AfterDelayedUpdate = nullptr; }
    KeySamples(const KeySamples&) = delete;
    KeySamples& operator=(const KeySamples&) = delete;

    void Add(const WindowKey& k, TWPRTFDataBlock* body) {
        newPages.push_back(NewPages(body));
        cpu.push_back(k.cpuMs);
        paint.push_back(k.paintMs);
        done.push_back(k.doneMs);
        paints += k.paints;
        pixels += double(k.pixels);
        total += k.doneMs;
    }

    void Report(benchmark::State& state) const {
        const double keys = std::max<double>(1, double(done.size()));
        state.counters["pages"] = e->Memo()->Body()->_PageListCount();
        state.counters["paint_ms"] = Percentile(paint, 0.5);
        state.counters["paint_p95"] = Percentile(paint, 0.95);
        state.counters["done_ms"] = Percentile(done, 0.5);
        state.counters["cpu_ms"] = Percentile(cpu, 0.5);
        state.counters["cpu_mean"] = Mean(cpu);
        state.counters["cpu_max"] = Percentile(cpu, 1.0);
        state.counters["paints/key"] = paints / keys;
        state.counters["pixels/key"] = pixels / keys;
        state.counters["passes/key"] = double(passes) / Keystrokes;
        state.counters["new_pages"] = Mean(newPages);
        state.counters["new_pages_max"] = Percentile(newPages, 1.0);
        const auto shortDoc = WindowCpu().find({ShortDoc, 3, false});
        if (shortDoc != WindowCpu().end() && shortDoc->second > 0)
            state.counters["x_short"] = Percentile(cpu, 0.5) / shortDoc->second;
    }

    TWPCustomRichText* e;
    int passes = 0;
    double total = 0; // wall time of the keys since the last reset
    std::vector<double> paint, done, cpu, newPages;
    double paints = 0, pixels = 0;
};

// A shown window made ready for timed keys: the window active and its
// editor focused, then the watchers of each key (reformat passes, the
// viewport's paints, delivered events, the window's put-off updates).
struct KeyWindow {
    explicit KeyWindow(TfrmText& w)
        : e(Activated(w)), body(e->Memo()->Body()), samples(e), counter(e->viewport()),
          timers(SingleShotTimers(w)) {}

    // One key through the window, untimed in the samples.
    WindowKey Key(int key, const QString& text) {
        return OneWindowKey(timers, e, key, text, counter, events);
    }
    // One key whose cost and newly laid-out pages go into the samples.
    void TimedKey(int key, const QString& text) {
        MarkPages(body);
        samples.Add(Key(key, text), body);
    }

    TWPCustomRichText* e;
    TWPRTFDataBlock* body;
    KeySamples samples;
    PaintCounter counter;
    const EventCounter events;
    const WindowTimers timers;

private:
    static TWPCustomRichText* Activated(TfrmText& w) {
        QApplication::setActiveWindow(&w);
        w.Editor()->setFocus();
        return w.Editor();
    }
};

// Keys through the whole window (OneWindowKey), the caret's page in view.
// Reported per key: the median and 95th percentile of the wall time until
// the paint ("paint_ms") and until the window is done ("done_ms", which
// holds the status bar's put-off wait), the median main-thread CPU time
// until done ("cpu_ms", with its mean and largest value: the few keys
// that lay out many pages show there), the paints and painted pixels per
// key, the reformat passes per key, and the pages laid out anew per key
// (mean and largest: the pages after the one the layout resumed on, up to
// where it met the old layout). `wrapAtLineStart`: the keys go in at the start
// of a line in the middle of the paragraph, so that the words move to the
// line before and the lines after are broken anew on every key.
void WindowKeys(benchmark::State& state, int paragraphs, int page, bool wrapAtLineStart) {
    TfrmText& w = Window(paragraphs);
    TWPCustomRichText* e = w.Editor();
    // A line of a paragraph of some lines on that page, not its last.
    TParagraph* par = nullptr;
    size_t line = 0;
    for (TParagraph* p = e->Memo()->Body()->FirstPar(); p && !par; p = p->NextPar()) {
        if (p->Lines.size() < 3) continue;
        for (size_t i = 0; i + 1 < p->Lines.size(); ++i)
            if (p->Lines[i].PageNum == page - 1) {
                par = p;
                line = i;
                break;
            }
    }
    if (!par) {
        state.SkipWithError("no paragraph of some lines on that page");
        return;
    }
    KeyWindow keys(w);
    KeySamples& samples = keys.samples;
    for (auto _ : state) {
        const TLine& at = par->Lines[line];
        int32_t pos = at.CharStart;
        if (!wrapAtLineStart) {
            pos += at.CharPLen / 2;
            while (pos > at.CharStart && !par->IsSpace(pos - 1))
                --pos;
        }
        e->TextCursor()->MoveTo(par, pos);
        e->ShowCursor();
        Pump();
        e->viewport()->repaint();
        Pump();
        samples.passes = 0;
        samples.total = 0;
        for (int i = 0; i < Keystrokes; ++i) {
            const QChar c = i % 6 == 5 ? QLatin1Char(' ') : QChar(u'a' + i % 26);
            keys.TimedKey(int(c.toUpper().unicode()), QString(c));
        }
        state.SetIterationTime(samples.total / 1000.0 / Keystrokes);
        par->DeleteChars(pos, Keystrokes);
        e->GetRTData()->NeedReformat(true);
        e->ReformatAll(false, false);
        Pump();
    }
    WindowCpu()[{paragraphs, page, wrapAtLineStart}] = Percentile(samples.cpu, 0.5);
    samples.Report(state);
}

// Keys near the start of the long document of which each makes its
// paragraph a line longer or shorter: at the paragraph's end a word of
// x's is typed (untimed) until it wraps onto a line of its own; then the
// timed keys alternate Backspace (the word fits the line before again)
// and "x" (it wraps again). Every later line of the text moves by one
// line each key. Reported as WindowKeys does, and "wraps/key": the share
// of keys that changed the paragraph's line count.
void WindowWrappingKeys(benchmark::State& state, int paragraphs, int page) {
    TfrmText& w = Window(paragraphs);
    TWPCustomRichText* e = w.Editor();
    TParagraph* par = nullptr;
    for (TParagraph* p = e->Memo()->Body()->FirstPar(); p && !par; p = p->NextPar())
        if (p->Lines.size() >= 3 && p->Lines.back().PageNum == page - 1) par = p;
    if (!par) {
        state.SkipWithError("no paragraph of some lines ends on that page");
        return;
    }
    KeyWindow keys(w);
    KeySamples& samples = keys.samples;
    const QString x = QStringLiteral("x");
    const QString back = QString(QChar(8));
    int wraps = 0;
    for (auto _ : state) {
        // The blank before the word stays at the paragraph's end.
        const int32_t pos = par->CharCount;
        e->TextCursor()->MoveTo(par, pos);
        e->ShowCursor();
        Pump();
        int typed = 0;
        const size_t lines = par->Lines.size();
        keys.Key(Qt::Key_Space, QStringLiteral(" "));
        ++typed;
        while (par->Lines.size() == lines && typed < 200) {
            keys.Key(Qt::Key_X, x);
            ++typed;
        }
        if (par->Lines.size() == lines) {
            state.SkipWithError("the word did not wrap");
            break;
        }
        e->viewport()->repaint();
        Pump();
        samples.passes = 0;
        samples.total = 0;
        for (int i = 0; i < Keystrokes; ++i) {
            const size_t before = par->Lines.size();
            if (i % 2 == 0)
                keys.TimedKey(Qt::Key_Backspace, back);
            else
                keys.TimedKey(Qt::Key_X, x);
            wraps += par->Lines.size() != before;
        }
        state.SetIterationTime(samples.total / 1000.0 / Keystrokes);
        par->DeleteChars(pos, typed);
        e->GetRTData()->NeedReformat(true);
        e->ReformatAll(false, false);
        Pump();
    }
    samples.Report(state);
    state.counters["wraps/key"] = double(wraps) / std::max<double>(1, double(samples.done.size()));
}

void KeysShort(benchmark::State& s) {
    Keys(s, ShortDoc, 2);
}
void KeysLong(benchmark::State& s) {
    Keys(s, LongDoc, int(s.range(0)));
}
void WindowKeysShort(benchmark::State& s) {
    WindowKeys(s, ShortDoc, 3, false);
}
void WindowKeysLong(benchmark::State& s) {
    WindowKeys(s, LongDoc, int(s.range(0)), false);
}
void WindowKeysWrapNearStart(benchmark::State& s) {
    WindowKeys(s, LongDoc, 2, true);
}
void WindowWrappingKeysNearStart(benchmark::State& s) {
    WindowWrappingKeys(s, LongDoc, 2);
}
void ClickShort(benchmark::State& s) {
    Click(s, ShortDoc);
}
void ClickLong(benchmark::State& s) {
    Click(s, LongDoc);
}

} // namespace

// A key at page 150 of the 300 with live spelling off (0) and on (1): only
// the typed paragraph is checked again, so the two cost nearly the same.
void BM_LiveSpellKeystroke(benchmark::State& state) {
    Window(2500);
    TWPTAddict* coupling = GlobalSpellCoupling();
    if (!coupling) {
        state.SkipWithError("no spell-check coupling");
        return;
    }
    coupling->SetLiveSpelling(state.range(0) != 0);
    Keys(state, 2500, 150);
    coupling->SetLiveSpellingOptions(true);
}

BENCHMARK(KeysShort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KeysLong)->Arg(5)->Arg(150)->Arg(295)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
// The ratio the window keys aim at ("x_short", CPU time per key against the
// 3-page document of the same run) needs the short document first.
BENCHMARK(WindowKeysShort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindowKeysLong)
    ->Arg(5)
    ->Arg(150)
    ->Arg(295)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WindowKeysWrapNearStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindowWrappingKeysNearStart)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ClickShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClickLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveSpellKeystroke)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunBenchmarksWith<QApplication>(argc, argv, [] {
        ProgramHolder() = std::make_unique<Program>();
        benchmark::RunSpecifiedBenchmarks();
        ProgramHolder().reset();
    });
}
