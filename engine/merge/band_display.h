#pragma once
// The band painter's icon strips, loaded with the merge unit: "MRGSHOW"
// (page placement, seven cells of 40 x 14 pixels), "MRGCOND" and
// "MRGCONDF" (conditions and options of header and data bands, of footer
// bands; nine cells 13 to 15 pixels wide). TWPSuperMerge::PaintBand draws
// from them.
#include <QRect>

#include <cstdint>

class QImage;

namespace verbora {

enum class BandIconStrip { Show, Cond, CondFooter };

void WPBandPaintStartup();
void WPBandPaintShutdown();
// The loaded strip; nullptr outside start-up and shut-down.
const QImage* WPBandIconStrip(BandIconStrip strip);
// The source rectangle of cell n of "MRGSHOW" (n = ShowOnPage).
QRect WPBandShowCell(int32_t n);
// The source rectangle of cell n of "MRGCOND"/"MRGCONDF": 0/1 outside
// data set/not set, 2/3 between data set/not set, 5 repeat marker, 6
// stretchable, 7 new page after, 8 new page before.
QRect WPBandCondCell(int32_t n);

} // namespace verbora
