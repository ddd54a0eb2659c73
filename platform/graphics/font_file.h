#pragma once
// One font file loaded for measuring: its design metrics and a HarfBuzz
// font at a scale of one unit per design unit, so that advances and shaped
// positions are exact integers until they are scaled to pixels. Loaded
// files are kept for the life of the process, one per path.
#include <QString>

#include <cstdint>
#include <memory>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace kesto::platform {

class FontFile {
public:
    // The loaded file, shared; nullptr when the file is missing or is no
    // font (a failed load is remembered too).
    static std::shared_ptr<FontFile> Load(const QString& path);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const QString& path() const { return FPath; }
    int unitsPerEm() const { return FUnitsPerEm; }
    int winAscent() const { return FWinAscent; }
    int winDescent() const { return FWinDescent; }
    int ascender() const { return FAscender; }   // hhea, positive up
    int descender() const { return FDescender; } // hhea, negative below the base line
    int lineGap() const { return FLineGap; }

    // The glyph of a code point; false when the file has none.
    bool glyph(char32_t ch, uint32_t& glyph) const;
    bool hasCharacter(char32_t ch) const {
        uint32_t g = 0;
        return glyph(ch, g);
    }
    // The advance in design units.
    int32_t advanceUnits(uint32_t glyph) const;
    hb_font_t* hbFont() const { return FFont; }
    // The version string of the name table.
    QString version() const;

private:
    explicit FontFile(QString path);
    bool open();

    QString FPath;
    hb_blob_t* FBlob = nullptr;
    hb_face_t* FFace = nullptr;
    hb_font_t* FFont = nullptr;
    int FUnitsPerEm = 0;
    int FWinAscent = 0;
    int FWinDescent = 0;
    int FAscender = 0;
    int FDescender = 0;
    int FLineGap = 0;
};

// value × em / unitsPerEm rounded half to even, clamped to the int range.
int ScaleDesignUnits(int64_t value, int64_t em, int64_t unitsPerEm);

} // namespace kesto::platform
