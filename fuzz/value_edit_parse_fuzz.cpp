// Random text in the measurement edit, read in every unit with and without
// negatives and at every precision: the value always lies in the unit's
// range, reading never raises, and what the edit writes for a value reads
// back as a value of the range again; then a round of spinning and unit
// changes. No crash, no hang, bounded memory.
#include "engine/accessories/value_edit.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace verbora;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "value_edit_parse_fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

void CheckRange(TWPValueEdit& e, int32_t v) {
    if (!e.AllowNegative() && v < 0) __builtin_trap();
    if (e.UnitType() == euPercent && (v < 0 || v > 100)) __builtin_trap();
    if (e.UnitType() == euMultiple && v < 240) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    App();
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static TWPValueEdit* edit = [] {
        WPValueEditBeep() = [] {};
        return new TWPValueEdit;
    }();
    TWPValueEdit& e = *edit;
    e.SetPrecision(data[0] >> 4);
    e.SetAllowNegative((data[0] & 8) != 0);
    for (int u = euTwips; u <= euStandard; ++u) {
        e.SetUnitType(TWPEditUnit(u));
        e.setText(text);
        const int32_t v = e.Value();
        CheckRange(e, v);
        (void)e.IntValue();
        e.SetValue(v);
        CheckRange(e, e.Value());
        e.setText(text);
        if ((data[0] & 1) != 0) e.UpClick();
        if ((data[0] & 2) != 0) e.DownClick();
        CheckRange(e, e.Value());
    }
    // Unit changes from a value of the text.
    e.setText(text);
    for (int u = euStandard; u >= euTwips; --u) {
        e.SetUnitType(TWPEditUnit(u));
        CheckRange(e, e.Value());
    }
    return 0;
}
