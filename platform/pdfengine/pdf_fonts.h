#pragma once
// The fonts of one document. Every font file a text run names is loaded
// once; glyphs are collected over all pages and each font is subset once,
// when the document is written, with its widths and a ToUnicode map of
// every glyph drawn. Glyphs are written as one byte each, so a font file
// gives one PDF font for every 255 glyphs it draws. A font is written
// either CID-keyed (one subset, glyph ids kept, under a CIDFontType2 that
// a Type 0 font of every 255 glyphs shares, each with an embedded
// character map from its codes to the glyphs) or, when the settings do not
// ask for CID fonts, as simple TrueType fonts, each a subset of its own
// whose symbol character map leads from the codes to its glyphs.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace kesto::pdfengine {

class ObjectStore;

// How glyphs are put into content: the font resource (the object of a font
// dictionary, named "/F" and its number) and the code of one or two bytes.
struct GlyphCode {
    int object = 0;
    uint16_t code = 0;
    bool twoBytes = true;
};

class FontEntry {
public:
    ~FontEntry();
    // The glyph of a code point; 0 when the font has none.
    uint32_t glyph(char32_t cp) const {
        if (cp < kCachedCodePoints && (cp >> 8) < FGlyphOf.size())
            if (const uint32_t* block = FGlyphOf[cp >> 8].get())
                if (block[cp & 0xFF] != kUnknown) return block[cp & 0xFF];
        return lookUpGlyph(cp);
    }
    // The advance in thousandths of the em.
    double advance1000(uint32_t glyph) const {
        if (glyph < FAdvanceOf.size() && !std::isnan(FAdvanceOf[glyph])) return FAdvanceOf[glyph];
        return lookUpAdvance(glyph);
    }
    // The glyphs of code points and the advances of glyphs are asked for
    // every character of every page; each is looked up in the font once
    // and kept (the code points of the basic plane, every glyph).
    static constexpr char32_t kCachedCodePoints = 0x10000;
    // Notes a glyph as drawn for the text it stands for and gives its code.
    GlyphCode encode(uint32_t glyph, std::u16string_view text) {
        if (glyph < FCodes.size() && FCodes[glyph] != 0)
            return {FSlots[FCodes[glyph] >> 8].object, uint16_t(FCodes[glyph] & 0xFF), false};
        return addCode(glyph, text);
    }
    bool cid() const { return FCid; }
    // A font of colour pictures (PNG glyphs in CBDT or sbix) without
    // outlines: it cannot be embedded; its glyphs are drawn as images.
    bool colorBitmaps() const { return FColorBitmaps; }
    // The PNG picture of a glyph of such a font and its box in font units
    // from the pen position, y upwards; false when it has none.
    bool colorGlyph(uint32_t glyph, std::string& png, double box[4]) const;
    int unitsPerEm() const { return FUnitsPerEm; }
    hb_font_t* hbFont() const { return FFont; }

private:
    friend class FontSet;
    FontEntry() = default;
    // What glyph() and advance1000() have not kept yet, asked of the font
    // (and kept).
    uint32_t lookUpGlyph(char32_t cp) const;
    double lookUpAdvance(uint32_t glyph) const;
    // encode() for a glyph drawn the first time.
    GlyphCode addCode(uint32_t glyph, std::u16string_view text);
    // One font of the codes 1 to 255: their glyphs in order.
    struct Slot {
        int object = 0;
        std::vector<uint32_t> glyphs;
        std::vector<std::u16string> texts;
    };
    std::string FPath;
    int FFaceIndex = 0;
    ObjectStore* FStore = nullptr;
    bool FCid = true;
    bool FColorBitmaps = false;
    int FObject = 0; // the first Type 0 font
    hb_blob_t* FBlob = nullptr;
    hb_face_t* FFace = nullptr;
    hb_font_t* FFont = nullptr;
    int FUnitsPerEm = 1000;
    std::map<uint32_t, std::u16string> FUsed;
    std::vector<Slot> FSlots;
    // By glyph id: its slot times 256 plus its code; 0 while it has none.
    std::vector<uint32_t> FCodes;
    // What the font answered so far: by code point its glyph (in blocks of
    // 256 code points, made when one of them is first asked for), by glyph
    // its advance in thousandths of the em; kUnknown (a glyph) or NaN (an
    // advance) for what was not asked yet.
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    mutable std::vector<std::unique_ptr<uint32_t[]>> FGlyphOf;
    mutable std::vector<double> FAdvanceOf;
};

// Which fonts are written CID-keyed (font mode 7, or the CID font mode).
enum class CidChoice { None, All, SymbolOnly };

class FontSet {
public:
    explicit FontSet(ObjectStore& store) : FStore(store) {}
    // Decides for the fonts loaded after it.
    void setCidChoice(CidChoice choice) { FCidChoice = choice; }
    // The font of a file and face; nullptr when it cannot be loaded (a
    // failed load is remembered too).
    FontEntry* get(const std::string& path, int face);
    // Fonts of colour pictures are loaded too (colorBitmaps()) but never
    // written.
    // Writes every font with the glyphs it drew; the subsetting time in
    // microseconds is added to `subsetMicros`.
    void write(bool compress, int64_t& subsetMicros);
    size_t count() const { return FOrder.size(); }
    int subsets() const { return FSubsets; }
    // The files of the fonts loaded so far, in the order they came.
    std::vector<std::string> paths() const;

private:
    void writeCid(FontEntry& f, bool compress, int64_t& subsetMicros);
    void writeSimple(FontEntry& f, bool compress, int64_t& subsetMicros);
    ObjectStore& FStore;
    CidChoice FCidChoice = CidChoice::All;
    std::map<std::string, std::unique_ptr<FontEntry>> FFonts;
    std::vector<FontEntry*> FOrder;
    int FSubsets = 0;
};

} // namespace kesto::pdfengine
