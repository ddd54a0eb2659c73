// The icon sheet: rendering the built-in SVG sheet at the cell sizes the
// toolbar asks for (once per size at run time), and a request for a size
// already rendered, which must not touch the sheet. Times are per render
// (including loading the sheet, see BM_LoadSheet) and per cached request.
// BM_SvgFile/NAME: each SVG file named in KESTO_SVG_FILES (separated by
// ':') rendered at 32 x 32 as the image list renders a picture
// (SVGMakeBitmap), with the elements drawn; for hostile drawings whose
// time and peak memory are taken from outside (/usr/bin/time -v).
#include "bench_app.h"
#include "engine/accessories/image_list.h"
#include "platform/clock.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

void BM_RenderSheet(benchmark::State& state) {
    const int cell = int(state.range(0));
    for (auto _ : state) {
        // A fresh list each time, so that every request renders.
        TWPImageList list;
        if (!list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns,
                                      kIconSheetRows)) {
            state.SkipWithError("no icon sheet");
            return;
        }
        benchmark::DoNotOptimize(list.GetImage(cell, cell, false, false, false, false));
    }
}
BENCHMARK(BM_RenderSheet)->Arg(16)->Arg(24)->Arg(32)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_LoadSheet(benchmark::State& state) {
    for (auto _ : state) {
        TWPImageList list;
        benchmark::DoNotOptimize(
            list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns, kIconSheetRows));
    }
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond);

void BM_GetImageCached(benchmark::State& state) {
    TWPImageList list;
    list.LoadSVGFromResource(kIconSheetResource, true, kIconSheetColumns, kIconSheetRows);
    list.GetImage(24, 24, false, false, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.GetImage(24, 24, false, false, false, false));
}
BENCHMARK(BM_GetImageCached)->Unit(benchmark::kMicrosecond);

void BM_SvgFile(benchmark::State& state, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the file cannot be read");
        return;
    }
    QByteArray bytes = f.readAll();
    int64_t elements = 0;
    for (auto _ : state) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TWPSvgGDIRenderComponent render;
        render.LoadFromStream(&in);
        const QImage img = render.GetBitmap(32, 32, false);
        if (img.isNull()) state.SkipWithError("nothing drawn");
        elements = render.ElementsRendered();
    }
    state.counters["elements"] = double(elements);
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksWith<QApplication>(argc, argv, [] {
        const QStringList files =
            qEnvironmentVariable("KESTO_SVG_FILES").split(u':', Qt::SkipEmptyParts);
        for (const QString& path : files)
            benchmark::RegisterBenchmark(
                ("BM_SvgFile/" + QFileInfo(path).fileName()).toStdString().c_str(),
                [path](benchmark::State& s) { BM_SvgFile(s, path); })
                ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
    });
}
