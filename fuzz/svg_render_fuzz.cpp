// Feeds arbitrary documents to the SVG renderer: loading, the bounds, and
// rendering at 32 x 32 pixels with and without alpha, with an override and
// in dark mode. Nothing may crash, recurse without end or allocate beyond
// the renderer's limits.
#include "engine/accessories/svg_render.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct App {
    App() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "svg_render_fuzz";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
    }
    QGuiApplication* app;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static App app;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    verbora::TWPSvgGDIRenderComponent render;
    render.LoadFromStream(&in);
    int w = 0, h = 0;
    render.GetBounds(w, h);
    const QImage plain = render.GetBitmap(32, 32, false);
    if (!plain.isNull() && plain.size() != QSize(32, 32)) std::abort();
    render.AddParamOverride(QStringLiteral("_B_"), QStringLiteral("fill"),
                            QStringLiteral("#7596c0"));
    render.SetOption(2, 1);
    render.SetOption(1, 0);
    (void)render.GetBitmap(32, 32, true);
    uint32_t pixels[16 * 16];
    render.Render(pixels, 16, 16, true);
    return 0;
}
