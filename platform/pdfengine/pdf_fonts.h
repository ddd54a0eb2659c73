#pragma once
// The fonts of one document. Every font file a text run names is loaded
// once; glyphs are collected over all pages and each font is subset once,
// when the document is written, into a CID-keyed TrueType font (Identity-H,
// glyph ids kept) with its widths and a ToUnicode map of every glyph drawn.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace kesto::pdfengine {

class ObjectStore;

class FontEntry {
public:
    ~FontEntry();
    int resourceIndex() const { return FIndex; }
    int objectId() const { return FObject; }
    // The glyph of a code point; 0 when the font has none.
    uint32_t glyph(char32_t cp) const;
    // The advance in thousandths of the em.
    double advance1000(uint32_t glyph) const;
    // Notes a glyph as drawn for the text it stands for.
    void use(uint32_t glyph, const std::u16string& text);

private:
    friend class FontSet;
    FontEntry() = default;
    std::string FPath;
    int FFaceIndex = 0;
    int FIndex = 0;
    int FObject = 0;
    hb_blob_t* FBlob = nullptr;
    hb_face_t* FFace = nullptr;
    hb_font_t* FFont = nullptr;
    int FUnitsPerEm = 1000;
    std::map<uint32_t, std::u16string> FUsed;
};

class FontSet {
public:
    explicit FontSet(ObjectStore& store) : FStore(store) {}
    // The font of a file and face; nullptr when it cannot be loaded (a
    // failed load is remembered too).
    FontEntry* get(const std::string& path, int face);
    // Writes every font with the glyphs it drew; the subsetting time in
    // microseconds is added to `subsetMicros`.
    void write(bool compress, int64_t& subsetMicros);
    size_t count() const { return FOrder.size(); }
    // The files of the fonts loaded so far, in the order they came.
    std::vector<std::string> paths() const;
    int subsets() const { return FSubsets; }

private:
    ObjectStore& FStore;
    std::map<std::string, std::unique_ptr<FontEntry>> FFonts;
    std::vector<FontEntry*> FOrder;
    int FSubsets = 0;
};

} // namespace kesto::pdfengine
