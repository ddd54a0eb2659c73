#pragma once
// The plain object painter: the engine-wide hook that TWPObject::PaintEx
// calls. The layout's start-up installs it and its shut-down removes it.
#include "engine/model/wp_object.h"

#include <QRect>

namespace verbora {

void DefaultPaintObject(TWPObject* obj, kesto::platform::Canvas* toCanvas,
                        const QRect& BoundCanvas, TWPTextObj* ParentTxtObj,
                        TWPTextObjectPaintModes PaintMode, int32_t xres, int32_t yres,
                        TWPRTFEngineBasis* Memo);
void InstallDefaultObjectPainter();
// Removes the hook only while it is still this painter.
void RemoveDefaultObjectPainter();

} // namespace verbora
