#pragma once
// The drawing hooks that replace the engine's plain drawing where a richer
// painter can do better: alpha-blended paragraph shading and gradients,
// images resampled and turned by the painter, and colour glyphs. The layout's
// start-up installs the plain object painter first; this start-up comes
// after it, keeps the painter it replaces and falls back to it.
#include "engine/model/page_lines.h"
#include "engine/model/wp_object.h"

#include <QRect>
#include <QString>

#include <cstdint>

namespace kesto::platform {
class Canvas;
class FontResolver;
} // namespace kesto::platform

namespace verbora {

class TWPRTFEngineBasis;
class TWPVirtPage;

// The paragraph-background hook: grid data rows waiting for data and text
// boxes get a grey gradient, other paragraphs their colour with its alpha
// (Modes answers 2). Only on the desktop.
void PaintParShading(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas, void* Unused,
                     uint8_t& Modes, TWPVirtPageImageLineRef& LineData, TWPPaintModes PaintMode,
                     TWPVirtPage* Page);
// The object painter: decoded images are drawn by the painter (resampled,
// turned); data the PDF should receive as stored and objects without a
// decoded image go to the painter this one replaced.
void PaintObjectGDIPlus(TWPObject* obj, kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                        TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                        int32_t yres, TWPRTFEngineBasis* Memo);
// The rectangle grown by one pixel filled with an opaque gradient at 75
// degrees from Color1 to Color2 ($BBGGRR), framed in the button shadow.
void PaintGradientRect(kesto::platform::Canvas* Canvas, const QRect& R, uint32_t Color1,
                       uint32_t Color2);
// One run in the colour-emoji font at the canvas font's height, colour,
// underline and strike-out, clipped to R.
bool DrawColorFontText(kesto::platform::Canvas* Canvas, int32_t X, int32_t Y, const QRect& R,
                       const QString& Text);

// A colour packed as alpha, red, green, blue from the high byte down.
uint32_t ColorToARGB(uint32_t color, uint8_t alpha = 255);
// Whether the colour-emoji font name resolves to an installed font file.
bool ColorEmojiFontInstalled(const kesto::platform::FontResolver& fonts);
// The scale that keeps an image of w x h turned by `degrees` inside w x h.
double RotatedImageScale(double w, double h, double degrees);

// Installs the four hooks and sets the emoji flag; the shut-down clears
// the background, gradient and colour-font hooks and puts the saved object
// painter back.
void VerboraDrawingHooksStartup();
void VerboraDrawingHooksStartup(const kesto::platform::FontResolver& fonts);
void VerboraDrawingHooksShutdown();

} // namespace verbora
