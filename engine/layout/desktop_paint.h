#pragma once
// The parts of the desktop that do not need an editing engine: the
// double buffer's size and reach, the frame, shadow, marks and number
// label drawn round each page, the view tracking of the visible pages,
// the frame line and the warning shown when no formatter is installed.
// The editing engine's PaintDesktop puts them together.
#include "engine/model/wp_types.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

// Written on the desktop when a document reports that no formatter was
// found.
inline constexpr char WPNoFormatterWarning[] =
    " ROZUrarEziz: Please link unit WPRTEFormatA.pas or other formatter! ";
inline constexpr char WPNoFormatterWarningFontName[] = "MS Sans Serif";
// The page-number label's font.
inline constexpr char WPPageNumberFontName[] = "Tahoma";
inline constexpr int WPPageNumberFontHeight = 12;
// Put before the page number in the page-gap layouts.
inline constexpr char WPPageGapNumberPrefix[] = "--- ";

// The buffer is larger than the window by this in both directions, so that
// a scroll of a few pixels stays inside it.
inline constexpr int WPDesktopBufferMargin = 32;

// The colours of a shaded page's pen and of the hover frame.
inline TColor WPPageShadePenColor = 0xB8B0A9;
inline TColor WPPageHoverColor = 0x73E3FF;

// The buffer for a window of the size in logical pixels on a screen of the
// device-pixel ratio: logical size window + margin, as many device pixels
// as the ratio asks, so that glyphs stay sharp while the layout stays at 96
// dpi.
QImage MakeDesktopBuffer(QSize window, qreal devicePixelRatio);
// The buffer's size in logical pixels.
QSize DesktopBufferLogicalSize(const QImage& buffer);
// Whether a buffer painted from `origin` (desktop pixels) holds the whole
// window at `scroll`: left and top at or beyond the origin, right and bottom
// edges strictly inside.
bool DesktopBufferCovers(const QImage& buffer, QPoint origin, QPoint scroll, QSize window);
// Copies the window's part of the buffer (painted from `origin`) onto the
// screen canvas at (0, 0).
void CopyDesktopBuffer(kesto::platform::Canvas& screen, const QImage& buffer, QPoint origin,
                       QPoint scroll, QSize window);

// How a page is framed on the desktop.
enum class TWPDesktopFrameStyle {
    None,  // the strip layouts
    Gap,   // the page-gap layouts: lines across the window
    Pages, // shrunken, layout, full layout, dual page
    Thumbnails,
};

struct TWPDesktopPageFrame {
    QRect Page; // window pixels, right and bottom exclusive
    int32_t WindowWidth = 0;
    TWPDesktopFrameStyle Style = TWPDesktopFrameStyle::Pages;
    bool DontPaintPageFrame = false;
    bool PageShade = false;
    bool ShadeHighlighted = false; // hover page or selected by the engine
    bool Selected = false;         // the engine's SelectedPage
    bool Hover = false;            // the engine's HooverPage
    // The label under or beside the page; empty: none.
    QString NumberText;
};

// The frame, shadow, selection and hover marks and the number label of one
// page.
void PaintDesktopPageFrame(kesto::platform::Canvas& canvas, const TWPDesktopPageFrame& frame);

// The text of a page's number label: the event's text when it gave one,
// else the number, after "--- " in the page-gap layouts.
QString DesktopPageNumberText(int32_t Number, bool GapLayout, const QString& EventText);

// Which pages are in view: the first whose bottom is below half the window
// height, the first whose bottom is below a tenth of it, and the last whose
// top is above seven eighths of it. -1 when none.
struct TWPDesktopViewTracker {
    explicit TWPDesktopViewTracker(int32_t windowHeight) : Height(windowHeight) {}
    void Track(int32_t index, const QRect& page);
    int32_t Height = 0;
    int32_t ViewPage = -1, ViewPageFirst = -1, ViewPageLast = -1;
};

// The guide line of a column or row border being dragged.
enum TWPFrameLineMode : int { wpNoFrameLine, wpDisableFrameLine, wpHorzFrameLine, wpVertFrameLine };
// Draws the frame line dotted across (horizontal) or down (vertical) the
// area at its window position; nothing for the other modes.
void PaintFrameLine(kesto::platform::Canvas& canvas, TWPFrameLineMode mode, int32_t pos,
                    const QRect& area);

// The warning at (10, 10), red on yellow.
void PaintNoFormatterWarning(kesto::platform::Canvas& canvas);

} // namespace verbora
