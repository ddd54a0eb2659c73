#pragma once
// The reference measuring device: metrics and advances read from the font
// files FontResolver picks, in design units scaled to the em height and
// rounded half to even, without hinting. Ascent and descent are the OS/2
// usWinAscent and usWinDescent, the external leading comes from hhea, so
// line heights match documents made on Windows. Kerning and right-to-left
// runs are shaped by HarfBuzz on the same files, at a scale of one design
// unit per unit so that positions stay exact integers until the one final
// rounding. A kerned run is shaped once per font and size and then
// answered from a bounded cache of the runs shaped before.
#include "platform/graphics/measure_device.h"
#include "platform/graphics/shaped_width_cache.h"

#include <QHash>
#include <QString>

#include <memory>

namespace kesto::platform {

// A combining accent of Latin, Greek or Cyrillic letters ("e" and U+0301
// for "é"), drawn over the letter before it; not the grapheme joiner,
// which has no glyph.
constexpr bool IsCombiningAccent(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F && c != 0x034F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

class FontResolver;
class FontFile;

class FontFileMeasureDevice : public MeasureDevice {
public:
    // Uses the shared resolver unless one is given (it must outlive the device).
    explicit FontFileMeasureDevice(int dpiX = 600, int dpiY = 600,
                                   FontResolver* resolver = nullptr);
    ~FontFileMeasureDevice() override;

    void selectFont(const MeasureFont& font) override;
    std::optional<MeasureMetrics> metrics() override;
    std::optional<CharWidths> charWidths() override;
    std::optional<int> advance(char32_t ch) override;
    bool hasCharacter(char32_t ch) override;
    std::optional<TextExtent> textExtent(QStringView text) override;
    using MeasureDevice::kernedWidths;
    bool kernedWidths(QStringView text, std::vector<int>& widths) override;
    std::optional<RunPlacement> placeRightToLeft(QStringView text) override;

    // Moves every combining accent of a left-to-right run (see
    // IsCombiningAccent) that has no advance of its own over the letter
    // before it: the letter's advance is shared out so that the accent's
    // ink stands centred over the letter's ink and the character after it
    // stays where it was. Without an accent nothing changes.
    void placeAccents(QStringView text, std::vector<int>& advances);

    // The files of the selected font's chain that loaded (first: the one
    // its metrics come from); empty when none did.
    QStringList selectedFiles() const;
    // The em height in pixels of the selected font.
    int emHeight() const;

private:
    struct Selection;
    struct Sized;
    Sized& sized();

    FontResolver* FResolver;
    std::unique_ptr<Selection> FSel;
    QHash<QString, std::shared_ptr<Sized>> FSizedCache;
    // The fonts at their sizes are numbered as they are first selected;
    // kerned runs are kept under that number.
    uint32_t FSizedCount = 0;
    ShapedWidthCache FShaped;
};

} // namespace kesto::platform
