// The template selection window's tree over a template folder of 1,000 and
// 2,000 templates: filling the first level (the templates of the folder
// itself) and expanding a sub-folder of that many templates. Twice the
// files should cost at most 2.2 times as long (sorting the names is the
// only step above linear). Choosing a template loads that one file into
// the preview, whatever the size of its folder.
//
// The templates are small RTF files with names in mixed case with umlauts,
// in no order, so that the sort does real work; beside them lie files of
// other extensions that the listing skips.
#include "bench_app.h"

#include "app/shell/main_program.h"
#include "app/shell/template_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <map>
#include <memory>

using namespace kesto;

namespace {

const char* const kWords[] = {"Zeugnis",      "elternbrief", "Ämter",   "Antrag",     "Übersicht",
                              "klassenfahrt", "Notenliste",  "ÖFFNUNG", "Aktennotiz", "Brief"};

// A folder holding `count` templates (and a tenth as many other files)
// directly and in the sub-folder "Zeugnisse".
class TemplateFolder {
public:
    explicit TemplateFolder(int count) {
        const QString root = FDir.path() + QStringLiteral("/Vorlagen/");
        QDir().mkpath(root + QStringLiteral("Zeugnisse"));
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Vorlage\\par}";
        uint32_t seed = 20261213u;
        for (const QString& folder : {root, root + QStringLiteral("Zeugnisse/")}) {
            for (int i = 0; i < count; ++i) {
                seed = seed * 1103515245u + 12345u;
                const QString name = QStringLiteral("%1 %2 %3")
                                         .arg(QString::fromUtf8(kWords[(seed >> 16) % 10]))
                                         .arg((seed >> 8) % 97)
                                         .arg(i);
                Write(folder + name +
                          (i % 7 == 0 ? QStringLiteral(".STV") : QStringLiteral(".stv")),
                      rtf);
                if (i % 10 == 0) Write(folder + name + QStringLiteral(".txt"), "kein Formular");
            }
        }
        Directory = root;
    }
    QString Directory;

private:
    static void Write(const QString& path, const QByteArray& data) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(data);
    }
    QTemporaryDir FDir;
};

// The folders and the engine last over all runs; each size is made once.
TemplateFolder& Folder(int count) {
    static const bool started = [] {
        KtEngineStartup();
        return true;
    }();
    (void)started;
    static std::map<int, std::unique_ptr<TemplateFolder>> folders;
    auto& f = folders[count];
    if (!f) f = std::make_unique<TemplateFolder>(count);
    return *f;
}

std::unique_ptr<TfrmFormularAuswahl> MakeWindow(const TemplateFolder& folder) {
    auto w = std::make_unique<TfrmFormularAuswahl>();
    w->Directory = folder.Directory;
    w->FileExtension = QStringLiteral("STV");
    return w;
}

QTreeWidgetItem* FolderNode(TfrmFormularAuswahl& w) {
    const auto found = w.tvFormu()->findItems(QStringLiteral("Zeugnisse"), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void BM_FillFirstLevel(benchmark::State& state) {
    const int count = int(state.range(0));
    TemplateFolder& folder = Folder(count);
    auto w = MakeWindow(folder);
    for (auto _ : state)
        w->FillTemplateRoot();
    // The blank sheet, the templates and the one folder.
    if (w->tvFormu()->topLevelItemCount() != count + 2) state.SkipWithError("wrong first level");
    state.counters["templates"] = count;
}
BENCHMARK(BM_FillFirstLevel)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ExpandFolder(benchmark::State& state) {
    const int count = int(state.range(0));
    TemplateFolder& folder = Folder(count);
    auto w = MakeWindow(folder);
    w->FillTemplateRoot();
    QTreeWidgetItem* node = FolderNode(*w);
    if (!node) {
        state.SkipWithError("no folder node");
        return;
    }
    for (auto _ : state)
        w->FillTemplateFolder(node);
    if (node->childCount() != count) state.SkipWithError("wrong folder children");
    state.counters["templates"] = count;
}
BENCHMARK(BM_ExpandFolder)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The listing alone: reading the folder and sorting the names.
void BM_ListFolder(benchmark::State& state) {
    const int count = int(state.range(0));
    TemplateFolder& folder = Folder(count);
    for (auto _ : state) {
        const TemplateListing l = ListTemplateFolder(
            folder.Directory + QStringLiteral("Zeugnisse/"), QStringLiteral("STV"));
        if (l.Files.size() != count) state.SkipWithError("wrong listing");
    }
    state.counters["templates"] = count;
}
BENCHMARK(BM_ListFolder)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Choosing a template of the expanded folder: one file into the preview.
void BM_SelectTemplate(benchmark::State& state) {
    const int count = int(state.range(0));
    TemplateFolder& folder = Folder(count);
    auto w = MakeWindow(folder);
    w->FillTemplateRoot();
    QTreeWidgetItem* node = FolderNode(*w);
    if (!node) {
        state.SkipWithError("no folder node");
        return;
    }
    w->FillTemplateFolder(node);
    QTreeWidgetItem* a = node->child(count / 3);
    QTreeWidgetItem* b = node->child(2 * count / 3);
    bool flip = false;
    for (auto _ : state) {
        w->TreeChange((flip = !flip) ? a : b);
        benchmark::DoNotOptimize(w->FileName);
    }
    if (w->FileName.isEmpty()) state.SkipWithError("nothing chosen");
    state.counters["templates"] = count;
}
BENCHMARK(BM_SelectTemplate)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
