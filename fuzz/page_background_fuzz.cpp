// Paints the form background of arbitrary document variables on the
// recording canvas at screen and printer resolution. The input's lines are
// the values of "HG", "RM", "RM4", "FLZMK", "ADF" and "Vorschrift" in this
// order. Whatever they say, nothing may be drawn further from the page than
// the page's own size, and the picture name never leaves its folder.
#include "app/shell/page_background.h"
#include "platform/graphics/recording_canvas.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kesto;
namespace kp = kesto::platform;

namespace {

struct Env {
    Env() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "page_background_fuzz";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
        QDir(dir.path()).mkpath(QStringLiteral("docs"));
    }
    QGuiApplication* app;
    QTemporaryDir dir;
};

void Check(const kp::RecordingCanvas& c, const QRect& page) {
    const QRect allowed(page.left() - page.width(), page.top() - page.height(),
                        3 * page.width() + 1, 3 * page.height() + 1);
    for (const kp::CanvasRecord& r : c.records()) {
        switch (r.op) {
        case kp::CanvasOp::Rectangle:
        case kp::CanvasOp::Image:
            if (!allowed.contains(r.rect)) std::abort();
            break;
        case kp::CanvasOp::Line:
            if (!allowed.contains(r.from) || !allowed.contains(r.to)) std::abort();
            break;
        default:
            break;
        }
    }
    if (c.saveDepth() != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    if (size > 8192) return 0;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    TKtPageBackgroundVars v;
    QString TKtPageBackgroundVars::*fields[] = {
        &TKtPageBackgroundVars::HG,  &TKtPageBackgroundVars::RM,
        &TKtPageBackgroundVars::RM4, &TKtPageBackgroundVars::FLZMK,
        &TKtPageBackgroundVars::ADF, &TKtPageBackgroundVars::Vorschrift};
    for (int i = 0; i < 6 && i < lines.size(); ++i)
        v.*fields[i] = lines[i];
    const QString docs = env.dir.path() + QStringLiteral("/docs");
    const QString name = v.HG.section(u';', 0, 0);
    const QString found = ResolveBackgroundPicture(name, docs);
    if (!found.isEmpty() && !found.startsWith(docs + u'/')) std::abort();
    for (int res : {96, 600}) {
        for (bool screen : {true, false}) {
            const QRect page(0, 0, 11906 * res / 1440, 16838 * res / 1440);
            kp::RecordingCanvas canvas(page.size(), res, res);
            TKtBackgroundPage p;
            p.Canvas = &canvas;
            p.PageRect = page;
            p.XRes = p.YRes = res;
            p.OnScreen = screen;
            p.DocumentFolder = docs;
            PaintPageBackground(v, p);
            Check(canvas, page);
        }
    }
    return 0;
}
