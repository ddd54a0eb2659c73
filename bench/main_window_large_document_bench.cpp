// The main window with a large document of what it makes itself: 10,000
// bookmarks around a word, 10,000 checked check boxes of "Check-Box" and a
// locked date field in the cell of a table in a text box (the document of
// the window's no-loss test, at full size). Timed, each step as the user
// gives it: opening the file ("Datei öffnen", the window's OpenDocument),
// showing the first page, "Als PDF speichern", "Speichern unter" in the
// program's own format and opening that file again. After each step the
// document is counted: a step that lost a bookmark, a box, a box's state or
// the field's lock ends the run with an error.
//
// BM_LargeDocument/N: N items of each kind. Counters: seconds per step
// (open_s, show_s, export_s, save_s, reopen_s), the pages and the PDF's size.
// KESTO_LARGE_DOCUMENT=FILE keeps the generated document in FILE.
#include "bench_app.h"
#include "bench_window_program.h"
#include "large_window_document.h"

#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_export.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "platform/graphics/painter_canvas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kesto;
using namespace verbora;

namespace {

// The window is shown, and a written PDF is opened in no viewer.
struct Program : bench::WindowProgram {
    Program() {
        window->show();
        PDFLaunchHook() = [](const QString&) {};
    }
};

Program& TheProgram() {
    static Program p;
    return p;
}

// The first page as the editor paints it for the screen.
bool ShowFirstPage(TWPCustomRtfEdit* editor) {
    TWPRTFEnginePaintPages page;
    if (!editor->Memo()->GetPaintPage(0, page)) return false;
    QImage img(page.Width, page.Height, QImage::Format_RGB32);
    img.fill(Qt::white);
    platform::PainterCanvas canvas(img, 96, 96);
    editor->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96, -1, -1, {});
    return true;
}

void BM_LargeDocument(benchmark::State& state) {
    Program& p = TheProgram();
    TfrmText& w = *p.window;
    const int n = int(state.range(0));
    QString why;
    const QByteArray text = bench::LargeWindowDocument(w, n, &why);
    if (text.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    const QString source = p.Path(QStringLiteral("gross.kestodoc"));
    const QString pdf = p.Path(QStringLiteral("gross.pdf"));
    const QString saved = p.Path(QStringLiteral("gross-gespeichert.kestodoc"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            state.SkipWithError("the document could not be written");
            return;
        }
    }
    // KESTO_LARGE_DOCUMENT=FILE keeps a copy of the document, for the
    // whole-process driver (bench/pdf_driver) to take.
    if (const QString keep = qEnvironmentVariable("KESTO_LARGE_DOCUMENT"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(source, keep);
    }
    PdfSaveDialog() = [pdf](QWidget*, const QString&, const QString&) { return pdf; };
    SaveAsDialog() = [saved](QWidget*, const QString&) { return saved; };
    double open = 0, show = 0, exported = 0, save = 0, reopen = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w.OpenDocument(source);
        open += clock.nsecsElapsed() / 1e9;
        const bench::LargeDocumentFacts facts = bench::LargeDocumentFacts::Of(w.Editor());
        if (!facts.Whole(n)) {
            state.SkipWithError(("lost on opening: " + facts.Show()).c_str());
            return;
        }
        clock.restart();
        if (!ShowFirstPage(w.Editor())) {
            state.SkipWithError("no first page");
            return;
        }
        show += clock.nsecsElapsed() / 1e9;
        pages = w.Editor()->Memo()->PaintPageCount();
        QFile::remove(pdf);
        clock.restart();
        w.Menus().mnuSavePDF->trigger();
        exported += clock.nsecsElapsed() / 1e9;
        if (!QFileInfo(pdf).size() || !(bench::LargeDocumentFacts::Of(w.Editor()) == facts)) {
            state.SkipWithError("the export failed or changed the document");
            return;
        }
        QFile::remove(saved);
        clock.restart();
        w.mnuFileSaveAsClick();
        save += clock.nsecsElapsed() / 1e9;
        clock.restart();
        w.OpenDocument(saved);
        reopen += clock.nsecsElapsed() / 1e9;
        const bench::LargeDocumentFacts back = bench::LargeDocumentFacts::Of(w.Editor());
        if (!(back == facts)) {
            state.SkipWithError(("lost in the own format: " + back.Show()).c_str());
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["open_s"] = open / runs;
    state.counters["show_s"] = show / runs;
    state.counters["export_s"] = exported / runs;
    state.counters["save_s"] = save / runs;
    state.counters["reopen_s"] = reopen / runs;
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / 1e6;
}

} // namespace

BENCHMARK(BM_LargeDocument)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return bench::RunBenchmarksWith<QApplication>(argc, argv, [] {
        TheProgram();
        benchmark::RunSpecifiedBenchmarks();
        TheProgram().window.reset();
    });
}
