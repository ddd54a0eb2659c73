#pragma once
// The plain object painter: the engine-wide hook that TWPObject::PaintEx
// calls. The layout's start-up installs it and its shut-down removes it.
#include "engine/model/wp_object.h"
#include "engine/model/wp_types.h"

#include <QPoint>
#include <QRect>

namespace verbora {

void DefaultPaintObject(TWPObject* obj, kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                        TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                        int32_t yres, TWPRTFEngineBasis* Memo);
void InstallDefaultObjectPainter();
// Removes the hook only while it is still this painter.
void RemoveDefaultObjectPainter();

// ---- Small painting steps shared with the border painter
// Fills the rectangle with the canvas's current brush. Nothing waits in a
// batch on our canvases, so the fill itself is all the flushing needed.
void FillRectFlush(kesto::platform::Canvas& canvas, const QRect& r);
// A table grid line: a one-pixel solid line in `color` drawn with the mask
// pen mode, so that a light grid colour takes on the tint of a coloured
// cell; the pen is back in copy mode afterwards.
void DrawGridLine(kesto::platform::Canvas& canvas, QPoint from, QPoint to, TColor color);

} // namespace verbora
