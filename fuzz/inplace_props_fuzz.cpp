// Feeds arbitrary bytes to the XML reader of in-place editor settings:
// nothing may crash, the box must paint whatever GUI properties arrived,
// and settings written back must read back the same.
#include "engine/layout/inplace_editors.h"
#include "platform/graphics/recording_canvas.h"

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace verbora;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TVerboraInplaceCheckBox box(WPPAROBJ_INPLACEDITOR);
    box.SetPropsAsXML(bytes);

    TVerboraInplaceCheckBox back(WPPAROBJ_INPLACEDITOR);
    back.SetPropsAsXML(box.GetPropsAsXML());
    if (back.GUIPropCount() != box.GUIPropCount() || back.group != box.group ||
        back.number != box.number || back.mode != box.mode)
        std::abort();
    for (int32_t i = 0; i < box.GUIPropCount(); ++i) {
        const TVerboraInplaceEditorProperty* p = box.GUIPropAt(i);
        if (back.GetGUIProp(p->id, ~p->IValue) != p->IValue) std::abort();
    }

    // The box and its mark in every style the properties name, without
    // text (text needs fonts).
    box.AssignCaption(QString());
    const bool checked = box.Checked();
    box.AssignChecked(checked);
    kesto::platform::RecordingCanvas canvas(QSize(400, 200), 96, 96);
    QRect bounds(0, 0, 300, 100);
    QVariant paintData;
    box.InternalPaint(&canvas, bounds, 10, wpPaintData, paintData, 1.0, 1.0);
    const QRect r = box.BoxRect(bounds);
    if (!r.isEmpty() && !bounds.contains(r)) std::abort();
    return 0;
}
