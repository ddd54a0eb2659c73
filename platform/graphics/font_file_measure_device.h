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
