// The editing accessories on the paths a user waits for.
//
// Style sheets: a sheet of 500 and one of 1,000 paragraph styles (eight
// lines each, every fourth based on an earlier one, one on a later one) is
// loaded from its INI text (LoadFromStream), written into an empty format
// table (Update: every style is new there) and written into it once more
// (rewrite: every style exists, as when a dialog writes back its changes),
// both sizes in every iteration. Reported: ms for each size and the ratio
// 1,000 / 500 (linear work gives 2; the target is at most 2.2). The times
// are the thread's CPU time: on a machine shared with builds the wall clock
// of a few milliseconds mostly measures the other processes, and the ratio
// with it.
//
// Measurement edit: a value written into the edit in centimetres and read
// back from its text (SetValue, then Value): the time column is µs per
// round trip.
#include "bench_app.h"
#include "engine/accessories/style_collection.h"
#include "engine/accessories/value_edit.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QApplication>
#include <QBuffer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <time.h>

using namespace verbora;

namespace {

QByteArray SheetText(int styles) {
    QByteArray text = "[VERBORA-STYLES]\r\n";
    for (int i = 0; i < styles; ++i) {
        text += "[Vorlage " + QByteArray::number(i) + "]\r\n";
        text += "Name=Vorlage " + QByteArray::number(i) + "\r\n";
        if (i % 4 == 1) text += "StyleBaseOn=Vorlage " + QByteArray::number(i - 1) + "\r\n";
        if (i == 0) text += "StyleBaseOn=Vorlage " + QByteArray::number(styles - 1) + "\r\n";
        text += "StyleNextName=Vorlage " + QByteArray::number((i + 1) % styles) + "\r\n";
        text +=
            "CharFont=Arial\r\nCharFontSize=" + QByteArray::number(1000 + 50 * (i % 8)) + "\r\n";
        text += "IndentLeft=" + QByteArray::number(360 * (i % 5)) + "\r\n";
        text += "SpaceAfter=120\r\nAlignment=" + QByteArray::number(i % 4) + "\r\n";
        text += "Values=ParKeep=1,Bold=" + QByteArray::number(i % 2) + "\r\n";
    }
    return text;
}

// CPU time of this thread, in ms.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timed {
    double load = 0, update = 0, again = 0;
};

Timed LoadAndUpdate(QByteArray& text) {
    Timed t;
    TWPStyleCollection c;
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    double start = ThreadMs();
    c.LoadFromStream(in, false);
    t.load = ThreadMs() - start;
    TWPRTFProps props;
    start = ThreadMs();
    c.Update(&props, false);
    t.update = ThreadMs() - start;
    // Written again, as the style dialogs write back what they changed.
    start = ThreadMs();
    c.Update(&props, false);
    t.again = ThreadMs() - start;
    benchmark::DoNotOptimize(props.ParStyles()->Count());
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_StyleSheetLoadAndUpdate(benchmark::State& state) {
    QByteArray small = SheetText(500), large = SheetText(1000);
    std::vector<double> load500, load1000, update500, update1000, again500, again1000;
    for (auto _ : state) {
        const Timed a = LoadAndUpdate(small);
        const Timed b = LoadAndUpdate(large);
        load500.push_back(a.load);
        update500.push_back(a.update);
        load1000.push_back(b.load);
        update1000.push_back(b.update);
        again500.push_back(a.again);
        again1000.push_back(b.again);
    }
    const double l5 = Median(load500), l10 = Median(load1000);
    const double u5 = Median(update500), u10 = Median(update1000);
    state.counters["load500_ms"] = l5;
    state.counters["load1000_ms"] = l10;
    state.counters["load_ratio"] = l5 > 0 ? l10 / l5 : 0;
    state.counters["update500_ms"] = u5;
    state.counters["update1000_ms"] = u10;
    state.counters["update_ratio"] = u5 > 0 ? u10 / u5 : 0;
    const double a5 = Median(again500), a10 = Median(again1000);
    state.counters["rewrite500_ms"] = a5;
    state.counters["rewrite1000_ms"] = a10;
    state.counters["rewrite_ratio"] = a5 > 0 ? a10 / a5 : 0;
}
BENCHMARK(BM_StyleSheetLoadAndUpdate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ValueEditRoundTrip(benchmark::State& state) {
    WPValueEditBeep() = [] {};
    TWPValueEdit edit;
    edit.SetUnitType(euCm);
    int32_t v = 0, sum = 0;
    for (auto _ : state) {
        edit.SetValue(v);
        sum += edit.Value();
        v = (v + 97) % 30000;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ValueEditRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
