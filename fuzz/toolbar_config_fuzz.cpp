// Random configuration strings through the toolbar's builder, with an
// action list of three actions, colour boxes or buttons and widths from
// the first byte: no crash, no hang; every slot of the build has its
// button, the slot array keeps a free slot after the last one used and
// grows only by its rule, and every control lies inside the toolbar's
// width (or alone at the start of its row).
#include "engine/accessories/accessories_startup.h"
#include "engine/accessories/tool_bar.h"

#include <QAction>
#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace verbora;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "toolbar_config_fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto a = std::make_unique<QApplication>(argc, argv);
        VerboraAccessoriesStartup();
        return a;
    }();
    return *app;
}

struct Bench {
    TWPActionList actions;
    TWPToolbar bar;
    Bench() {
        for (const char* n : {"Eins", "Zwei", "Drei"}) {
            auto* a = new QAction(QString::fromLatin1(n), &actions);
            a->setObjectName(QString::fromLatin1(n));
            actions.Actions.append(a);
        }
        bar.ActionList = &actions;
        bar.AutoEnabling = false;
        bar.show();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 3000) return 0;
    App();
    static Bench* bench = new Bench;
    TWPToolbar& bar = bench->bar;
    const QString config =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    bar.BeginUpdate();
    bar.SetStandardColorDropdowns((data[0] & 1) != 0);
    bar.SetKeepGroupsTogether((data[0] & 2) != 0);
    bar.SetConfigString(QString());
    bar.SetConfigString(config);
    bar.resize(60 + 40 * (data[0] >> 2), 31);
    bar.EndUpdate();

    const int used = bar.UsedSlots();
    const int capacity = bar.SlotCapacity();
    if (used < 0 || used > capacity - 1) __builtin_trap();
    // The array lives as long as the toolbar: it starts with 40 slots and
    // becomes the used count plus 30 whenever a build reaches its last
    // slot, so its length follows from the most slots any build used.
    static int mostUsed = 0;
    mostUsed = std::max(mostUsed, used);
    int expected = 40;
    while (expected - 1 <= mostUsed)
        expected += 29;
    if (capacity != expected) __builtin_trap();
    for (int s = 1; s <= used; ++s) {
        const TWPSpeedButtonRec& slot = bar.Slot(s);
        if (!slot.Face || slot.Face->parentWidget() != &bar) __builtin_trap();
        if (slot.Face->Tag != s + 10) __builtin_trap();
    }
    if (bar.findChildren<TWPSpeedButton*>().size() != used) __builtin_trap();
    const int margin = bar.BevelWidth();
    for (QWidget* w : bar.ConfigurationList()) {
        const QRect r = w->geometry();
        if (r.right() >= bar.width() - margin && r.left() > margin + 4) __builtin_trap();
    }
    return 0;
}
