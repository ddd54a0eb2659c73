#include "platform/pdfengine/pdf_fonts.h"

#include "platform/pdfengine/font_catalog.h"
#include "platform/pdfengine/object_store.h"
#include "platform/pdfengine/pdf_util.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kesto::pdfengine {

namespace {}

FontEntry::~FontEntry() {
    hb_font_destroy(FFont);
    hb_face_destroy(FFace);
    hb_blob_destroy(FBlob);
}

uint32_t FontEntry::lookUpGlyph(char32_t cp) const {
    if (cp < kCachedCodePoints) {
        if (FGlyphOf.empty()) FGlyphOf.resize(kCachedCodePoints / 256);
        std::unique_ptr<uint32_t[]>& block = FGlyphOf[cp >> 8];
        if (!block) {
            block = std::make_unique<uint32_t[]>(256);
            std::fill_n(block.get(), 256, kUnknown);
        }
        uint32_t& known = block[cp & 0xFF];
        if (known == kUnknown) {
            hb_codepoint_t g = 0;
            known = hb_font_get_nominal_glyph(FFont, cp, &g) ? g : 0;
        }
        return known;
    }
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(FFont, cp, &g) ? g : 0;
}

double FontEntry::lookUpAdvance(uint32_t glyph) const {
    if (FAdvanceOf.empty())
        FAdvanceOf.assign(hb_face_get_glyph_count(FFace), std::numeric_limits<double>::quiet_NaN());
    if (glyph >= FAdvanceOf.size())
        return double(hb_font_get_glyph_h_advance(FFont, glyph)) * 1000.0 / FUnitsPerEm;
    double& known = FAdvanceOf[glyph];
    if (std::isnan(known))
        known = double(hb_font_get_glyph_h_advance(FFont, glyph)) * 1000.0 / FUnitsPerEm;
    return known;
}

GlyphCode FontEntry::addCode(uint32_t glyph, std::u16string_view text) {
    // Codes of one byte, 1 to 255 in the order the glyphs come: a simple
    // font, or a CID font's encoding of its own, for every 255 glyphs.
    if (glyph >= FCodes.size()) FCodes.resize(size_t(glyph) + 1, 0);
    uint32_t& known = FCodes[glyph];
    if (known == 0) {
        if (FCid) FUsed.try_emplace(glyph, text);
        if (FSlots.empty() || FSlots.back().glyphs.size() >= 255) {
            Slot slot;
            slot.object = FCid && FSlots.empty() ? FObject : FStore->reserve();
            FSlots.push_back(std::move(slot));
        }
        Slot& slot = FSlots.back();
        slot.glyphs.push_back(glyph);
        slot.texts.emplace_back(text);
        known = uint32_t(FSlots.size() - 1) << 8 | uint32_t(slot.glyphs.size());
    }
    return {FSlots[known >> 8].object, uint16_t(known & 0xFF), false};
}

namespace {

// True when the font's character map has a symbol subtable (3, 0).
bool HasSymbolMap(hb_face_t* face) {
    hb_blob_t* cmap = hb_face_reference_table(face, HB_TAG('c', 'm', 'a', 'p'));
    unsigned len = 0;
    const auto* d = reinterpret_cast<const uint8_t*>(hb_blob_get_data(cmap, &len));
    bool symbol = false;
    if (d && len >= 4) {
        const unsigned n = unsigned(d[2]) << 8 | d[3];
        for (unsigned i = 0; i < n && 4 + i * 8 + 4 <= len; ++i) {
            const uint8_t* r = d + 4 + i * 8;
            if ((unsigned(r[0]) << 8 | r[1]) == 3 && (unsigned(r[2]) << 8 | r[3]) == 0)
                symbol = true;
        }
    }
    hb_blob_destroy(cmap);
    return symbol;
}

} // namespace

bool FontEntry::colorGlyph(uint32_t glyph, std::string& png, double box[4]) const {
    if (!FColorBitmaps) return false;
    hb_blob_t* blob = hb_ot_color_glyph_reference_png(FFont, glyph);
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    png.assign(data ? data : "", data ? len : 0);
    hb_blob_destroy(blob);
    hb_glyph_extents_t ext{};
    if (png.empty() || !hb_font_get_glyph_extents(FFont, glyph, &ext) || ext.width == 0 ||
        ext.height == 0)
        return false;
    box[0] = ext.x_bearing;
    box[1] = ext.y_bearing;
    box[2] = ext.width;
    box[3] = -ext.height;
    return true;
}

FontEntry* FontSet::get(const std::string& path, int face) {
    const std::string key = path + '\n' + std::to_string(face);
    auto it = FFonts.find(key);
    if (it != FFonts.end()) return it->second.get();
    std::unique_ptr<FontEntry> entry(new FontEntry);
    entry->FPath = path;
    entry->FFaceIndex = face;
    // Only a regular file of a font's size is read (a page stream may name
    // anything, a device or a huge file included).
    struct stat st;
    const bool readable = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                          st.st_size > 0 && st.st_size <= kMaxFontFile;
    hb_blob_t* blob = readable ? hb_blob_create_from_file_or_fail(path.c_str()) : nullptr;
    bool ok = blob && face >= 0 && unsigned(face) < hb_face_count(blob);
    if (ok) {
        entry->FBlob = blob;
        entry->FFace = hb_face_create(blob, unsigned(face));
        // Only TrueType outlines can be embedded as CID-keyed TrueType; a
        // font of colour pictures without them is drawn picture by picture.
        hb_blob_t* glyf = hb_face_reference_table(entry->FFace, HB_TAG('g', 'l', 'y', 'f'));
        const bool outlines = hb_blob_get_length(glyf) > 0;
        hb_blob_destroy(glyf);
        entry->FColorBitmaps = !outlines && hb_ot_color_has_png(entry->FFace);
        ok = hb_face_get_glyph_count(entry->FFace) > 0 && (outlines || entry->FColorBitmaps);
    } else if (blob) {
        hb_blob_destroy(blob);
    }
    if (!ok) {
        FFonts.emplace(key, nullptr);
        return nullptr;
    }
    entry->FFont = hb_font_create(entry->FFace);
    entry->FUnitsPerEm = int(hb_face_get_upem(entry->FFace));
    if (entry->FUnitsPerEm <= 0) entry->FUnitsPerEm = 1000;
    hb_font_set_scale(entry->FFont, entry->FUnitsPerEm, entry->FUnitsPerEm);
    entry->FStore = &FStore;
    if (entry->FColorBitmaps) {
        // Never written: not among the fonts of the document.
        FontEntry* result = entry.get();
        FFonts.emplace(key, std::move(entry));
        return result;
    }
    entry->FCid = FCidChoice == CidChoice::All ||
                  (FCidChoice == CidChoice::SymbolOnly && HasSymbolMap(entry->FFace));
    // A CID font is one object; simple fonts get theirs as their glyphs come.
    if (entry->FCid) entry->FObject = FStore.reserve();
    FontEntry* result = entry.get();
    FOrder.push_back(result);
    FFonts.emplace(key, std::move(entry));
    return result;
}

std::vector<std::string> FontSet::paths() const {
    std::vector<std::string> out;
    out.reserve(FOrder.size());
    for (const FontEntry* f : FOrder)
        out.push_back(f->FPath);
    return out;
}

namespace {

int16_t Be16(hb_blob_t* blob, unsigned at) {
    unsigned len = 0;
    const char* d = hb_blob_get_data(blob, &len);
    if (!d || at + 2 > len) return 0;
    return int16_t(uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1])));
}

std::string PostScriptName(hb_face_t* face, const std::string& path) {
    char buf[128];
    unsigned size = sizeof buf;
    std::string name;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf) >
        0)
        name = buf;
    if (name.empty()) {
        name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.find('.'));
    }
    std::string clean;
    for (char c : name)
        if (c > 32 && c < 127 && std::string_view("[](){}<>/%#").find(c) == std::string_view::npos)
            clean += c;
    return clean.empty() ? std::string("Font") : clean;
}

// A ToUnicode map of codes of `bytes` bytes to the texts they stand for.
std::string ToUnicodeCMap(const std::map<uint32_t, std::u16string>& used, int bytes) {
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
    s += bytes == 2 ? "<0000> <FFFF>\n" : "<00> <FF>\n";
    s += "endcodespacerange\n";
    std::vector<std::pair<uint32_t, std::u16string>> entries;
    for (const auto& [g, text] : used)
        if (g != 0 && !text.empty()) entries.emplace_back(g, text);
    for (size_t i = 0; i < entries.size(); i += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - i);
        s += Int(int64_t(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            std::string code;
            if (bytes == 2) code += char(entries[k].first >> 8);
            code += char(entries[k].first & 0xFF);
            std::string utf16;
            for (char16_t c : entries[k].second) {
                utf16 += char(c >> 8);
                utf16 += char(c & 0xFF);
            }
            s += HexString(code) + ' ' + HexString(utf16) + '\n';
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

constexpr const char* kIdentitySystem =
    "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

// The encoding of a CID font's codes of one byte: codes 1 to `count` are
// CIDs 1 to `count`. Each slot's CID font leads its CIDs to the glyphs
// through a map of its own, so that no CID is over 255: readers that look
// a CID up in the ToUnicode map by the code space of the codes (one byte)
// otherwise find no text for a glyph whose id is 256 or more.
std::string CodeCMap(const std::string& name, size_t count) {
    std::string s = "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n"
                    "12 dict begin\nbegincmap\n/CIDSystemInfo " +
                    std::string(kIdentitySystem) + " def\n/CMapName " + Name(name) +
                    " def\n/CMapType 1 def\n/WMode 0 def\n1 begincodespacerange\n<00> <FF>\n"
                    "endcodespacerange\n";
    if (count > 0)
        s +=
            "1 begincidrange\n<01> " + HexString(std::string(1, char(count))) + " 1\nendcidrange\n";
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

std::string FaceBytes(hb_face_t* face) {
    hb_blob_t* blob = hb_face_reference_blob(face);
    unsigned len = 0;
    const char* d = hb_blob_get_data(blob, &len);
    std::string bytes(d ? d : "", d ? len : 0);
    hb_blob_destroy(blob);
    return bytes;
}

// A subset tag of six capitals that follows the font file and the glyphs,
// so that the same document gives the same names.
std::string SubsetTag(const std::string& path, const std::vector<uint32_t>& glyphs, int slot) {
    std::string glyphKey = std::to_string(slot) + ':';
    for (uint32_t g : glyphs)
        glyphKey += std::to_string(g) + ',';
    uint64_t h = Hash64(glyphKey, Hash64(path));
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + h % 26);
        h /= 26;
    }
    return tag;
}

// The character map of a simple font's subset: one symbol subtable (3, 0)
// of format 4 that leads from 0xF000 + code to each code's glyph.
std::string SymbolCmap(const std::vector<uint16_t>& glyphOfCode) {
    std::vector<std::pair<uint16_t, uint16_t>> map; // character, glyph
    for (size_t code = 1; code < glyphOfCode.size(); ++code)
        map.emplace_back(uint16_t(0xF000 + code), glyphOfCode[code]);
    const size_t segments = map.size() + 1; // one a code, and the closing one
    std::string t;
    auto u16 = [&](unsigned v) {
        t += char((v >> 8) & 0xFF);
        t += char(v & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    u16(0);  // version
    u16(1);  // one subtable
    u16(3);  // Windows
    u16(0);  // symbol
    u32(12); // at
    const size_t length = 16 + segments * 8;
    u16(4);
    u16(unsigned(length));
    u16(0); // language
    u16(unsigned(segments * 2));
    unsigned power = 1, log = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++log;
    }
    u16(power * 2);
    u16(log);
    u16(unsigned(segments * 2 - power * 2));
    for (const auto& [ch, g] : map)
        u16(ch); // end codes
    u16(0xFFFF);
    u16(0); // reserved pad
    for (const auto& [ch, g] : map)
        u16(ch); // start codes
    u16(0xFFFF);
    for (const auto& [ch, g] : map)
        u16(uint16_t(g - ch)); // deltas, modulo 65536
    u16(1);
    for (size_t i = 0; i < segments; ++i)
        u16(0); // range offsets
    return t;
}

// The font's tables with the character map replaced. The face is read
// from its bytes: a subset face made by the subsetter lists no tables.
std::string WithCmap(hb_face_t* source, const std::string& cmap) {
    hb_blob_t* sourceBlob = hb_face_reference_blob(source);
    hb_face_t* face = hb_face_create(sourceBlob, 0);
    hb_blob_destroy(sourceBlob);
    hb_face_t* builder = hb_face_builder_create();
    hb_tag_t tags[64];
    unsigned start = 0;
    for (;;) {
        unsigned count = 64;
        hb_face_get_table_tags(face, start, &count, tags);
        if (count == 0) break;
        for (unsigned i = 0; i < count; ++i) {
            if (tags[i] == HB_TAG('c', 'm', 'a', 'p')) continue;
            hb_blob_t* table = hb_face_reference_table(face, tags[i]);
            hb_face_builder_add_table(builder, tags[i], table);
            hb_blob_destroy(table);
        }
        start += count;
    }
    hb_blob_t* map = hb_blob_create(cmap.data(), unsigned(cmap.size()), HB_MEMORY_MODE_DUPLICATE,
                                    nullptr, nullptr);
    hb_face_builder_add_table(builder, HB_TAG('c', 'm', 'a', 'p'), map);
    hb_blob_destroy(map);
    std::string bytes = FaceBytes(builder);
    hb_face_destroy(builder);
    hb_face_destroy(face);
    return bytes;
}

struct FaceMetrics {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double ascent = 0, descent = 0, capHeight = 0, italic = 0;
};

FaceMetrics MetricsOf(hb_face_t* face, hb_font_t* font, int unitsPerEm) {
    FaceMetrics m;
    const double scale = 1000.0 / unitsPerEm;
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    m.xMin = Be16(head, 36) * scale;
    m.yMin = Be16(head, 38) * scale;
    m.xMax = Be16(head, 40) * scale;
    m.yMax = Be16(head, 42) * scale;
    hb_blob_destroy(head);
    hb_position_t ascender = 0, descender = 0, capHeight = 0;
    hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER,
                                             &ascender);
    hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER,
                                             &descender);
    hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
    m.ascent = ascender * scale;
    m.descent = descender * scale;
    m.capHeight = capHeight * scale;
    m.italic = hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE);
    return m;
}

// The font descriptor's entries; `flags` without the italic bit.
std::string Descriptor(const std::string& baseName, const FaceMetrics& m, int flags) {
    if (m.italic != 0) flags |= 64;
    return "<< /Type /FontDescriptor /FontName " + Name(baseName) + " /Flags " + Int(flags) +
           " /FontBBox [" + Num(m.xMin) + ' ' + Num(m.yMin) + ' ' + Num(m.xMax) + ' ' +
           Num(m.yMax) + "] /ItalicAngle " + Num(m.italic) + " /Ascent " + Num(m.ascent) +
           " /Descent " + Num(m.descent) + " /CapHeight " + Num(m.capHeight) + " /StemV 80";
}

int64_t MicrosSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

void FontSet::write(bool compress, int64_t& subsetMicros) {
    for (FontEntry* f : FOrder) {
        if (f->FCid)
            writeCid(*f, compress, subsetMicros);
        else
            writeSimple(*f, compress, subsetMicros);
    }
}

void FontSet::writeCid(FontEntry& font, bool compress, int64_t& subsetMicros) {
    FontEntry* f = &font;
    // A font loaded but never drawn with still fills its object.
    if (f->FSlots.empty()) f->FSlots.push_back({f->FObject, {}, {}});
    std::map<uint32_t, std::u16string> used = f->FUsed;
    used.try_emplace(0, std::u16string());
    const auto start = std::chrono::steady_clock::now();
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (const auto& entry : used)
        hb_set_add(glyphs, entry.first);
    // Glyph ids stay what they are, so the content's codes (CID = glyph
    // id) hold for the subset as well.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(f->FFace, input);
    hb_subset_input_destroy(input);
    std::string program;
    if (subset) {
        program = FaceBytes(subset);
        hb_face_destroy(subset);
    }
    ++FSubsets;
    subsetMicros += MicrosSince(start);
    // Without a subset the whole file goes in.
    if (program.empty()) program = FaceBytes(f->FFace);

    std::vector<uint32_t> glyphList;
    for (const auto& entry : used)
        glyphList.push_back(entry.first);
    const std::string baseName =
        SubsetTag(f->FPath, glyphList, -1) + '+' + PostScriptName(f->FFace, f->FPath);
    const FaceMetrics metrics = MetricsOf(f->FFace, f->FFont, f->FUnitsPerEm);

    const int fontFile =
        FStore.addStream("/Length1 " + Int(int64_t(program.size())), program, compress);
    // One Type 0 font for each 255 glyphs, its codes of one byte leading to
    // CIDs 1 to 255 of a CID font of its own, and these to the glyphs of the
    // one font program all slots share.
    for (size_t s = 0; s < f->FSlots.size(); ++s) {
        const FontEntry::Slot& slot = f->FSlots[s];
        const size_t count = slot.glyphs.size();
        // CID 0 is the missing glyph, as in the font.
        std::string cidToGid(2 * (count + 1), '\0');
        for (size_t k = 0; k < count; ++k) {
            cidToGid[2 * (k + 1)] = char(slot.glyphs[k] >> 8);
            cidToGid[2 * (k + 1) + 1] = char(slot.glyphs[k] & 0xFF);
        }
        const int cidToGidId = FStore.addStream("", cidToGid, compress);
        // The CIDs the font holds, a bit each: all of 0 to `count`.
        std::string cidSet((count / 8) + 1, '\0');
        for (size_t cid = 0; cid <= count; ++cid)
            cidSet[cid / 8] = char(cidSet[cid / 8] | (0x80 >> (cid % 8)));
        const int cidSetId = FStore.addStream("", cidSet, compress);
        const int descriptor = FStore.add(Descriptor(baseName, metrics, 4) + " /FontFile2 " +
                                          Ref(fontFile) + " /CIDSet " + Ref(cidSetId) + " >>");
        std::string widths = "[";
        if (count > 0) {
            widths += "1 [";
            for (size_t k = 0; k < count; ++k)
                widths +=
                    (k ? " " : "") + Int(int64_t(std::nearbyint(f->advance1000(slot.glyphs[k]))));
            widths += "]";
        }
        widths += "]";
        const int cidFont = FStore.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " +
                                       Name(baseName) + " /CIDSystemInfo " + kIdentitySystem +
                                       " /FontDescriptor " + Ref(descriptor) + " /DW 1000 /W " +
                                       widths + " /CIDToGIDMap " + Ref(cidToGidId) + " >>");
        const std::string cmapName =
            "Kesto-" + SubsetTag(f->FPath, slot.glyphs, int(s)) + '-' + Int(int64_t(s));
        const int encoding =
            FStore.addStream("/Type /CMap /CMapName " + Name(cmapName) + " /CIDSystemInfo " +
                                 kIdentitySystem + " /WMode 0",
                             CodeCMap(cmapName, count), compress);
        std::map<uint32_t, std::u16string> texts;
        for (size_t code = 1; code <= count; ++code)
            texts.emplace(uint32_t(code), slot.texts[code - 1]);
        const int toUnicode = FStore.addStream("", ToUnicodeCMap(texts, 1), compress);
        FStore.set(slot.object, "<< /Type /Font /Subtype /Type0 /BaseFont " + Name(baseName) +
                                    " /Encoding " + Ref(encoding) + " /DescendantFonts [" +
                                    Ref(cidFont) + "] /ToUnicode " + Ref(toUnicode) + " >>");
    }
}

void FontSet::writeSimple(FontEntry& f, bool compress, int64_t& subsetMicros) {
    const FaceMetrics metrics = MetricsOf(f.FFace, f.FFont, f.FUnitsPerEm);
    const std::string psName = PostScriptName(f.FFace, f.FPath);
    for (size_t s = 0; s < f.FSlots.size(); ++s) {
        const FontEntry::Slot& slot = f.FSlots[s];
        const auto start = std::chrono::steady_clock::now();
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        hb_set_add(glyphs, 0);
        for (uint32_t g : slot.glyphs)
            hb_set_add(glyphs, g);
        // No character map of the font's own is kept: the subset gets the
        // one of its codes.
        hb_set_clear(hb_subset_input_unicode_set(input));
        hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(f.FFace, input);
        hb_subset_input_destroy(input);
        std::string program;
        std::vector<uint16_t> glyphOfCode(slot.glyphs.size() + 1, 0);
        if (plan) {
            const hb_map_t* oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan);
            bool complete = true;
            for (size_t code = 1; code <= slot.glyphs.size(); ++code) {
                const hb_codepoint_t g = hb_map_get(oldToNew, slot.glyphs[code - 1]);
                if (g == HB_MAP_VALUE_INVALID) complete = false;
                glyphOfCode[code] = uint16_t(g);
            }
            hb_face_t* subset = complete ? hb_subset_plan_execute_or_fail(plan) : nullptr;
            if (subset) {
                program = WithCmap(subset, SymbolCmap(glyphOfCode));
                hb_face_destroy(subset);
            }
            hb_subset_plan_destroy(plan);
        }
        if (program.empty()) {
            // Without a subset the whole file goes in, its glyph ids as
            // they are.
            for (size_t code = 1; code <= slot.glyphs.size(); ++code)
                glyphOfCode[code] = uint16_t(slot.glyphs[code - 1]);
            program = WithCmap(f.FFace, SymbolCmap(glyphOfCode));
        }
        ++FSubsets;
        subsetMicros += MicrosSince(start);

        const std::string baseName = SubsetTag(f.FPath, slot.glyphs, int(s)) + '+' + psName;
        const int fontFile =
            FStore.addStream("/Length1 " + Int(int64_t(program.size())), program, compress);
        // A symbolic font: its codes lead to glyphs through its own map.
        const int descriptor =
            FStore.add(Descriptor(baseName, metrics, 4) + " /FontFile2 " + Ref(fontFile) + " >>");
        std::string widths = "[";
        std::map<uint32_t, std::u16string> texts;
        for (size_t code = 1; code <= slot.glyphs.size(); ++code) {
            widths += Int(int64_t(std::nearbyint(f.advance1000(slot.glyphs[code - 1])))) + ' ';
            texts.emplace(uint32_t(code), slot.texts[code - 1]);
        }
        widths += "]";
        const int toUnicode = FStore.addStream("", ToUnicodeCMap(texts, 1), compress);
        FStore.set(slot.object, "<< /Type /Font /Subtype /TrueType /BaseFont " + Name(baseName) +
                                    " /FirstChar 1 /LastChar " + Int(int64_t(slot.glyphs.size())) +
                                    " /Widths " + widths + " /FontDescriptor " + Ref(descriptor) +
                                    " /ToUnicode " + Ref(toUnicode) + " >>");
    }
}

} // namespace kesto::pdfengine
