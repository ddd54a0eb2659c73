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
// Click: the status update of a click into the unchanged document (word
// and line counts of the whole document are read from what was kept).
#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "engine/model/paragraph.h"
#include "school_text.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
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

Program& TheProgram() {
    static Program p;
    return p;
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

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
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

void KeysShort(benchmark::State& s) { Keys(s, ShortDoc, 2); }
void KeysLong(benchmark::State& s) { Keys(s, LongDoc, int(s.range(0))); }
void ClickShort(benchmark::State& s) { Click(s, ShortDoc); }
void ClickLong(benchmark::State& s) { Click(s, LongDoc); }

} // namespace

BENCHMARK(KeysShort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KeysLong)->Arg(5)->Arg(150)->Arg(295)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(ClickShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClickLong)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheProgram();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheProgram().windows.clear();
    return 0;
}
