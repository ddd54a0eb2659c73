// A burst of edits in an editor window (1000 x 800, offscreen) over a
// document of 2,000 formatted paragraphs (about fifty pages): one event
// handler changes a paragraph and asks for a reformat (update code 1) a
// hundred times, then the event loop runs until it is idle. The window
// merges the requests, so the burst should cost one reformat, not a
// hundred.
//
// Reported: bursts per second, and per burst the reformats the window ran
// (target: exactly 1) and the update events that reached it.
#include "bench_app.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <memory>

using namespace verbora;

namespace {

constexpr int Paragraphs = 2'000;
constexpr int BurstSize = 100;

// Counts the reformats code 1 runs: each one arranges the pages anew while
// the window's reformat flag is up.
class CountingEdit : public TWPCustomRtfEdit {
public:
    void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) override {
        if (Code == WPMSG_InitializePaintPages && NowReformat()) ++Reformats;
        TWPCustomRtfEdit::HandleBroadcastMsg(Sender, Code, Param);
    }
    int64_t Reformats = 0;
};

struct Window {
    std::unique_ptr<CountingEdit> edit;
    TParagraph* target = nullptr;
    int64_t updates = 0;

    Window() {
        VerboraEditingEngineStartup();
        VerboraLayoutStartup();
        edit = std::make_unique<CountingEdit>();
        edit->resize(1000, 800);
        edit->show();
        Idle();
        TWPRTFDataBlock* body = edit->Memo()->Body();
        const QString text = QStringLiteral(
            "Die Klassenkonferenz beschliesst die Versetzung nach den Noten des Halbjahres "
            "und der muendlichen Mitarbeit; Einwaende sind bis zum Freitag schriftlich "
            "einzureichen. ");
        TParagraph* p = body->FirstPar();
        for (int i = 0; i < Paragraphs; ++i) {
            if (i > 0) p = body->AppendNewPar(true);
            p->SetText(text + QString::number(i));
            if (i == Paragraphs / 2) target = p;
        }
        edit->Memo()->SetDisplayedText(body);
        edit->GetRTData()->NeedReformat(true);
        edit->StartUpdate(WPUPD_Reformat, 0);
        Idle();
        edit->AfterDelayedUpdate = [this](TWPCustomRtfEdit*, int32_t&, int32_t) { ++updates; };
    }
    ~Window() {
        edit.reset();
        VerboraLayoutShutdown();
        VerboraEditingEngineShutdown();
    }
    static void Idle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // One handler, a hundred edits, each asking for its reformat.
    void Burst(int round) {
        QTimer::singleShot(0, edit.get(), [this, round] {
            for (int i = 0; i < BurstSize; ++i) {
                target->SetText(QStringLiteral("Runde %1, Aenderung %2").arg(round).arg(i));
                edit->GetRTData()->NeedReformat(true);
                edit->StartUpdate(WPUPD_Reformat, 0);
            }
        });
        Idle();
    }
};

void BM_BurstOfReformatRequests(benchmark::State& state) {
    Window w;
    const int64_t reformatsBefore = w.edit->Reformats;
    const int64_t updatesBefore = w.updates;
    int round = 0;
    for (auto _ : state)
        w.Burst(++round);
    const double bursts = double(std::max<int64_t>(1, state.iterations()));
    state.counters["bursts/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["reformats/burst"] = double(w.edit->Reformats - reformatsBefore) / bursts;
    state.counters["updates/burst"] = double(w.updates - updatesBefore) / bursts;
    state.counters["desk pages"] = double(w.edit->Memo()->PaintPageCount());
}
BENCHMARK(BM_BurstOfReformatRequests)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
