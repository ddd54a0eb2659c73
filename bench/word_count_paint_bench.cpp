// Painting every page of the school document of 2,500 paragraphs (about
// 300 A4 pages) whose footer holds a "WORTZAHL" field, against the same
// document whose footer holds only its page number. Both editors answer
// their text fields through the program's TextObjGetText. The field asks
// for the word count on every page; the count is kept until the text
// changes, so the document with the field should paint at most 1.2 times
// as long as the one without.
//
// BM_PaintAllPages/0: footer "Seite <PAGE>"
// BM_PaintAllPages/1: footer "Seite <PAGE>" and "WORTZAHL"
// BM_PaintAllPagesCountingEachField: the field counted afresh per page,
//   as without the kept count (for comparison).
#include "bench_app.h"
#include "school_document.h"

#include "app/shell/kt_vuv.h"
#include "app/shell/main_program.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/painter_canvas.h"

#include <QApplication>
#include <QImage>

#include <memory>
#include <utility>

using namespace verbora;

namespace {

constexpr int kParagraphs = 2500;

struct Editor {
    std::unique_ptr<TWPCustomRtfEdit> edit;
    int asked = 0;
    bool keptCount = true;
    explicit Editor(bool wordCountField) {
        edit = std::make_unique<TWPCustomRtfEdit>();
        edit->CheckHasBody();
        TWPRTFDataCollectionBase& doc = *edit->GetRTData();
        bench::FillSchoolDocument(doc, kParagraphs);
        if (wordCountField) {
            TParagraph* footer = doc.Get(wpIsFooter, wpraOnAllPages, QString())->FirstPar();
            const uint32_t attr = footer->CharCount > 0 ? std::as_const(footer->CharAttr)[0] : 0;
            footer->Append(QStringLiteral("   Wörter: "), attr);
            footer->AppendTextObject(QStringLiteral("WORTZAHL"), attr, QString(), {});
        }
        edit->Memo()->SetDisplayedText(doc.Get(wpIsBody, wpraOnAllPages, QString()));
        edit->CheckHasBody();
        edit->Memo()->FOnTextObjGetText = [this](kesto::platform::MeasureDevice*, TWPTextObj* obj,
                                                 QString& text, int32_t&, int32_t&, TWPTextObj*&,
                                                 int32_t, int32_t) {
            ++asked;
            if (!keptCount && obj && obj->Name() == QStringLiteral("WORTZAHL")) {
                text = QString::number(edit->CountWords());
                return;
            }
            kesto::TextObjGetText(edit.get(), nullptr, obj, text);
        };
        edit->ReformatAll(true, false);
    }
    int Pages() const { return edit->Memo()->PaintPageCount(); }
    void PaintAll(QImage& img) {
        for (int p = 0; p < Pages(); ++p) {
            kesto::platform::PainterCanvas canvas(img, 96, 96);
            edit->PaintPageOnCanvas(p, 0, 0, img.width(), img.height(), &canvas, {}, 96, 96);
        }
    }
};

Editor& Doc(bool wordCountField) {
    static const bool started = [] {
        kesto::KtEngineStartup();
        return true;
    }();
    (void)started;
    static std::unique_ptr<Editor> docs[2];
    auto& d = docs[wordCountField ? 1 : 0];
    if (!d) d = std::make_unique<Editor>(wordCountField);
    return *d;
}

void Paint(benchmark::State& state, Editor& d) {
    QImage img(794, 1123, QImage::Format_ARGB32_Premultiplied); // A4 at 96 dpi
    d.PaintAll(img); // formats what painting still formats
    d.asked = 0;
    const long long walks = kesto::KtWordCountWalks();
    for (auto _ : state)
        d.PaintAll(img);
    state.counters["pages"] = d.Pages();
    state.counters["fields/paint"] = double(d.asked) / double(state.iterations());
    state.counters["walks/paint"] =
        double(kesto::KtWordCountWalks() - walks) / double(state.iterations());
}

void BM_PaintAllPages(benchmark::State& state) {
    Editor& d = Doc(state.range(0) != 0);
    d.keptCount = true;
    Paint(state, d);
}
BENCHMARK(BM_PaintAllPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PaintAllPagesCountingEachField(benchmark::State& state) {
    Editor& d = Doc(true);
    d.keptCount = false;
    Paint(state, d);
    d.keptCount = true;
}
BENCHMARK(BM_PaintAllPagesCountingEachField)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
