#pragma once
// The device that layout measures on. It answers integer metrics and advance
// widths for a selected font at a fixed resolution; it never paints and it
// never depends on the screen, so line breaks are the same on every machine
// and at every zoom. Painting goes through a Canvas.
//
// All widths and heights are device pixels. Texts are UTF-16 (QStringView);
// per-character answers have one entry per UTF-16 code unit, the second unit
// of a surrogate pair taking 0.
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace kesto::platform {

// Character sets a device reports or is asked for.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;

// The font to select. A negative height is the em (character) height in
// pixels; a positive height is the cell height (ascent + descent) the font
// is scaled to; 0 means a default height.
struct MeasureFont {
    QString name;
    int charset = DEFAULT_CHARSET;
    int height = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const MeasureFont&) const = default;
};

struct MeasureMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
    // SYMBOL_CHARSET for a symbol-font name, ANSI_CHARSET for any other.
    int charset = ANSI_CHARSET;
    bool operator==(const MeasureMetrics&) const = default;
};

struct TextExtent {
    int width = 0;
    int height = 0;
    bool operator==(const TextExtent&) const = default;
};

// The placement of a right-to-left run, one entry per code unit in logical
// order.
struct RunPlacement {
    // The width of the output cluster a code unit starts, 0 when the unit
    // continues the cluster of the previous one.
    std::vector<int> widths;
    // The visual position (0 = leftmost) of each code unit.
    std::vector<int> order;
    // The caret position before each code unit (for a right-to-left unit
    // its right edge), in pixels from the left end of the run.
    std::vector<int> caretPositions;
};

using CharWidths = std::array<int, 256>;

class MeasureDevice {
public:
    MeasureDevice(int dpiX, int dpiY) : FDpiX(dpiX), FDpiY(dpiY) {}
    virtual ~MeasureDevice() = default;
    MeasureDevice(const MeasureDevice&) = delete;
    MeasureDevice& operator=(const MeasureDevice&) = delete;

    // Pixels per inch; the reference device measures at 600.
    int dpiX() const { return FDpiX; }
    int dpiY() const { return FDpiY; }
    void setResolution(int dpiX, int dpiY) {
        FDpiX = dpiX;
        FDpiY = dpiY;
    }

    // Selects the font every following query measures with. Cheap when the
    // same font was selected before.
    virtual void selectFont(const MeasureFont& font) = 0;
    const MeasureFont& selectedFont() const { return FFont; }

    // The metrics of the selected font; none when the device has no font to
    // answer them (the caller then makes up its own).
    virtual std::optional<MeasureMetrics> metrics() = 0;
    // Advances of the codes 0 to 255; the codes 0x80 to 0x9F are measured
    // as their Windows-1252 characters. None when the query fails.
    virtual std::optional<CharWidths> charWidths() = 0;
    // The advance of one character (a code point), through the fallback
    // chain of the selected font.
    virtual std::optional<int> advance(char32_t ch) = 0;
    // Whether the selected font or its fallback chain has the character.
    virtual bool hasCharacter(char32_t ch) = 0;
    // Width and height of a text (no kerning); none when the query fails.
    virtual std::optional<TextExtent> textExtent(QStringView text) = 0;
    // Per-code-unit widths of a run with the font's kerning applied: the
    // differences of the rounded positions after each unit, so that the
    // widths add up to the run's kerned width. Layout asks this for every
    // word: the widths go into the caller's vector, which keeps its room
    // from one word to the next. False, and `widths` unspecified, when the
    // query fails.
    virtual bool kernedWidths(QStringView text, std::vector<int>& widths) = 0;
    // The same in a vector of its own; none when the query fails.
    std::optional<std::vector<int>> kernedWidths(QStringView text) {
        std::vector<int> widths;
        if (!kernedWidths(text, widths)) return std::nullopt;
        return widths;
    }
    // The placement of a right-to-left run (bidirectional reordering and
    // shaping); none when the query fails.
    virtual std::optional<RunPlacement> placeRightToLeft(QStringView text) = 0;

protected:
    void setSelectedFont(const MeasureFont& font) { FFont = font; }

private:
    int FDpiX;
    int FDpiY;
    MeasureFont FFont;
};

} // namespace kesto::platform
