#include "platform/pdfengine/pdf_fonts.h"

#include "platform/pdfengine/object_store.h"
#include "platform/pdfengine/pdf_util.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>

namespace kesto::pdfengine {

namespace {
constexpr off_t kMaxFontFile = 64 * 1024 * 1024;
}

FontEntry::~FontEntry() {
    hb_font_destroy(FFont);
    hb_face_destroy(FFace);
    hb_blob_destroy(FBlob);
}

uint32_t FontEntry::glyph(char32_t cp) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(FFont, cp, &g) ? g : 0;
}

double FontEntry::advance1000(uint32_t glyph) const {
    return double(hb_font_get_glyph_h_advance(FFont, glyph)) * 1000.0 / FUnitsPerEm;
}

void FontEntry::use(uint32_t glyph, const std::u16string& text) {
    FUsed.try_emplace(glyph, text);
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
        // Only TrueType outlines can be embedded as CID-keyed TrueType.
        hb_blob_t* glyf = hb_face_reference_table(entry->FFace, HB_TAG('g', 'l', 'y', 'f'));
        ok = hb_face_get_glyph_count(entry->FFace) > 0 && hb_blob_get_length(glyf) > 0;
        hb_blob_destroy(glyf);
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
    entry->FIndex = int(FOrder.size()) + 1;
    entry->FObject = FStore.reserve();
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

std::string ToUnicodeCMap(const std::map<uint32_t, std::u16string>& used) {
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<uint32_t, std::u16string>> entries;
    for (const auto& [g, text] : used)
        if (g != 0 && !text.empty()) entries.emplace_back(g, text);
    for (size_t i = 0; i < entries.size(); i += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - i);
        s += Int(int64_t(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            std::string gid = {char(entries[k].first >> 8), char(entries[k].first & 0xFF)};
            std::string utf16;
            for (char16_t c : entries[k].second) {
                utf16 += char(c >> 8);
                utf16 += char(c & 0xFF);
            }
            s += HexString(gid) + ' ' + HexString(utf16) + '\n';
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

} // namespace

void FontSet::write(bool compress, int64_t& subsetMicros) {
    for (FontEntry* f : FOrder) {
        std::map<uint32_t, std::u16string> used = f->FUsed;
        used.try_emplace(0, std::u16string());
        const auto start = std::chrono::steady_clock::now();
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        for (const auto& entry : used)
            hb_set_add(glyphs, entry.first);
        // Glyph ids stay what they are, so the content's codes (CID =
        // glyph id) hold for the subset as well.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        hb_face_t* subset = hb_subset_or_fail(f->FFace, input);
        hb_subset_input_destroy(input);
        std::string program;
        if (subset) {
            hb_blob_t* blob = hb_face_reference_blob(subset);
            unsigned len = 0;
            const char* d = hb_blob_get_data(blob, &len);
            program.assign(d ? d : "", d ? len : 0);
            hb_blob_destroy(blob);
            hb_face_destroy(subset);
        }
        ++FSubsets;
        subsetMicros += std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (program.empty()) {
            // Without a subset the whole file goes in.
            unsigned len = 0;
            const char* d = hb_blob_get_data(f->FBlob, &len);
            program.assign(d ? d : "", d ? len : 0);
        }

        // The subset tag follows the glyphs, so the same document gives the
        // same name.
        std::string glyphKey;
        for (const auto& entry : used)
            glyphKey += std::to_string(entry.first) + ',';
        uint64_t h = Hash64(glyphKey, Hash64(f->FPath));
        std::string tag;
        for (int i = 0; i < 6; ++i) {
            tag += char('A' + h % 26);
            h /= 26;
        }
        const std::string baseName = tag + '+' + PostScriptName(f->FFace, f->FPath);
        const double scale = 1000.0 / f->FUnitsPerEm;

        hb_blob_t* head = hb_face_reference_table(f->FFace, HB_TAG('h', 'e', 'a', 'd'));
        const double xMin = Be16(head, 36) * scale, yMin = Be16(head, 38) * scale;
        const double xMax = Be16(head, 40) * scale, yMax = Be16(head, 42) * scale;
        hb_blob_destroy(head);
        hb_position_t ascender = 0, descender = 0, capHeight = 0;
        hb_ot_metrics_get_position_with_fallback(f->FFont, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER,
                                                 &ascender);
        hb_ot_metrics_get_position_with_fallback(f->FFont, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER,
                                                 &descender);
        hb_ot_metrics_get_position_with_fallback(f->FFont, HB_OT_METRICS_TAG_CAP_HEIGHT,
                                                 &capHeight);
        const float italic = hb_style_get_value(f->FFont, HB_STYLE_TAG_SLANT_ANGLE);

        const int fontFile = FStore.addStream(
            "/Length1 " + Int(int64_t(program.size())), program, compress);
        // The glyphs the subset holds, as a bit per glyph id.
        const uint32_t maxGlyph = used.rbegin()->first;
        std::string cidSet((maxGlyph / 8) + 1, '\0');
        for (const auto& entry : used)
            cidSet[entry.first / 8] = char(cidSet[entry.first / 8] | (0x80 >> (entry.first % 8)));
        const int cidSetId = FStore.addStream("", cidSet, compress);
        const int descriptor = FStore.add(
            "<< /Type /FontDescriptor /FontName " + Name(baseName) + " /Flags " +
            (italic != 0 ? "68" : "4") + " /FontBBox [" + Num(xMin) + ' ' + Num(yMin) + ' ' +
            Num(xMax) + ' ' + Num(yMax) + "] /ItalicAngle " + Num(italic) + " /Ascent " +
            Num(ascender * scale) + " /Descent " + Num(descender * scale) + " /CapHeight " +
            Num(capHeight * scale) + " /StemV 80 /FontFile2 " + Ref(fontFile) + " /CIDSet " +
            Ref(cidSetId) + " >>");
        std::string widths = "[";
        for (const auto& entry : used)
            widths += Int(entry.first) + " [" +
                      Int(int64_t(std::nearbyint(f->advance1000(entry.first)))) + "] ";
        widths += "]";
        const int cidFont = FStore.add(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + Name(baseName) +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
            " /FontDescriptor " +
            Ref(descriptor) + " /DW 1000 /W " + widths + " /CIDToGIDMap /Identity >>");
        const int toUnicode = FStore.addStream("", ToUnicodeCMap(used), compress);
        FStore.set(f->FObject, "<< /Type /Font /Subtype /Type0 /BaseFont " + Name(baseName) +
                                   " /Encoding /Identity-H /DescendantFonts [" + Ref(cidFont) +
                                   "] /ToUnicode " + Ref(toUnicode) + " >>");
    }
}

} // namespace kesto::pdfengine
