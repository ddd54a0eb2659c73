// Measuring with the real font files: the width, height and base of every
// character of a small fixture at 600 dpi, compared with the committed dump.
// KESTO_UPDATE_GOLDEN=1 rewrites the dump instead; review the difference.
#include "golden_file.h"
#include "measure_fixture.h"

#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/font_resolver.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Measures single paragraphs, with no pages or lines involved, and writes down what the measuring
// stored for each character. Each of four families gives five paragraphs: three styles of one
// sample text, one in small caps and one with a superscript, 20 in all. They are built first, then
// measured, then dumped, since measuring fills both the character records and the device's set of
// font files. Bit() turns a style's ordinal into its bit in the mask handed to Attr(), so ordinal
// 3 gives 8; ordinals above 15 would be lost in the 16-bit result.
constexpr uint16_t Bit(TOneWrtStyle s) {
    return uint16_t(1u << s);
}

// Remembers the files every selected font was read from.
class FileRecordingDevice : public kesto::platform::FontFileMeasureDevice {
public:
    void selectFont(const kesto::platform::MeasureFont& font) override {
        FontFileMeasureDevice::selectFont(font);
        for (const QString& f : selectedFiles())
            Files.insert(f);
    }
    std::set<QString> Files;
};

struct Style {
    const char* name;
    uint16_t bits;
};

} // namespace

TEST(GoldenMeasure, CharPosOfFourFamilies) {
    MeasureFixture f;
    FileRecordingDevice device;
    f.engine.Device = &device;

    // The sample mixes umlauts, ß and the euro sign with a tab, which has no glyph of its own, and
    // with AV, a classic kerning pair.
    const QString text = QStringLiteral("Größe Ä Ö Ü ä ö ü ß € 12,50\tTab Wolke AV");
    const char* const families[] = {"Arial", "Times New Roman", "Courier New", "Calibri"};
    const Style styles[] = {{"regular", 0}, {"bold", Bit(afsBold)}, {"italic", Bit(afsItalic)}};
    struct Entry {
        QString label;
        TParagraph* par;
    };
    std::vector<Entry> pars;
    for (const char* family : families) {
        for (const Style& s : styles)
            pars.push_back(
                {QStringLiteral("%1 %2").arg(QLatin1String(family), QLatin1String(s.name)),
                 f.AddPar(text, f.Attr(QLatin1String(family), 1100, s.bits))});
        pars.push_back({QStringLiteral("%1 smallcaps").arg(QLatin1String(family)),
                        f.AddPar(QStringLiteral("Kleine Großbuchstaben"),
                                 f.Attr(QLatin1String(family), 1100, Bit(afsSmallCaps)))});
        TParagraph* sup = f.AddPar(QStringLiteral("m"), f.Attr(QLatin1String(family)));
        // Position 1 is just behind the "m", so one paragraph holds a normal and a raised
        // character whose heights and bases can be compared.
        sup->Insert(1, QStringLiteral("2"), f.Attr(QLatin1String(family), 1100, Bit(afsSuper)));
        pars.push_back({QStringLiteral("%1 superscript").arg(QLatin1String(family)), sup});
    }
    for (const Entry& e : pars)
        f.Measure(e.par);

    QStringList dump;
    for (const QString& file : device.Files)
        dump << QStringLiteral("font %1 %2")
                    .arg(QFileInfo(file).fileName(),
                         kesto::platform::FontResolver::fileVersion(file));
    for (const Entry& e : pars) {
        dump << QStringLiteral("par %1 default %2/%3")
                    .arg(e.label)
                    .arg(e.par->_DefaultHeight)
                    .arg(e.par->_DefaultBase);
        // CharItem and CharPos run in parallel: the same index gives a character's code and its
        // measurements.
        for (int32_t i = 0; i < e.par->CharCount; ++i) {
            const TWPCharPos& c = e.par->CharPos[size_t(i)];
            // The code is written as four hex digits, so ö appears as 00f6 and the tab as 0009,
            // and no control character gets into the dump.
            dump << QStringLiteral("%1 %2 %3 %4")
                        .arg(int(e.par->CharItem[size_t(i)]), 4, 16, QLatin1Char('0'))
                        .arg(c.Width)
                        .arg(c.Height)
                        .arg(c.BASE);
        }
    }
    ASSERT_FALSE(device.Files.empty()) << "no font file could be read";
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/measure_four_families.txt"),
                      dump.join('\n') + '\n');
}
