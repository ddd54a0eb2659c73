/*
 * Finds a font file for a wished name or kind among the TrueType files lying beside files already
 * known. Adding a folder merely notes it; the next pick reads the folders not yet read, describes
 * their fonts through HarfBuzz and keeps the results, then ranks the faces that fit. A folder is
 * read once, so fonts put there later are not seen by the same catalog. Names are compared in
 * lower case on both sides.
 */
#include "platform/pdfengine/font_catalog.h"

#include <hb-ot.h>
#include <hb.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace kesto::pdfengine {

namespace {

// Bounds of what is looked at: a folder of fonts, not a whole disk.
constexpr size_t kMaxFilesPerFolder = 400;

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty when the font lacks the name. With no language given HarfBuzz looks for the English one,
// and a name over 255 bytes comes back cut to the buffer.
std::string NameOf(hb_face_t* face, hb_ot_name_id_t id) {
    char buf[256];
    unsigned size = sizeof buf;
    if (hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, buf) == 0) return {};
    return buf;
}

// A missing or short table reads as 0, so its style flags simply stay off. The cast keeps bytes
// from 0x80 up from turning negative.
unsigned Byte(hb_blob_t* blob, unsigned at) {
    unsigned len = 0;
    const char* d = hb_blob_get_data(blob, &len);
    return d && at < len ? uint8_t(d[at]) : 0;
}

bool IsFontFileName(const std::string& name) {
    const std::string l = Lower(name);
    return l.size() > 4 &&
           (l.compare(l.size() - 4, 4, ".ttf") == 0 || l.compare(l.size() - 4, 4, ".otf") == 0);
}

// "/usr/fonts/a.ttf" gives "/usr/fonts"; a bare name or a file directly under the root gives an
// empty string, which addFolderOf passes over.
std::string Folder(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash);
}

} // namespace

bool DescribeFace(const std::string& path, CatalogFace& out) {
    struct stat st;
    // Checked before HarfBuzz loads the file, so a directory, a device or an oversized file is
    // never read.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        st.st_size > kMaxFontFile)
        return false;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) return false;
    hb_face_t* face = hb_face_create(blob, 0);
    // The face keeps its own reference to the blob.
    hb_blob_destroy(blob);
    // An absent table comes back as an empty blob. An .otf with CFF outlines has no glyf table and
    // is refused here, though its file name passed.
    hb_blob_t* glyf = hb_face_reference_table(face, HB_TAG('g', 'l', 'y', 'f'));
    const bool trueType = hb_blob_get_length(glyf) > 0 && hb_face_get_glyph_count(face) > 0;
    hb_blob_destroy(glyf);
    if (!trueType) {
        hb_face_destroy(face);
        return false;
    }
    out.path = path;
    out.family = Lower(NameOf(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY));
    if (out.family.empty()) out.family = Lower(NameOf(face, HB_OT_NAME_ID_FONT_FAMILY));
    out.fullName = Lower(NameOf(face, HB_OT_NAME_ID_FULL_NAME));
    hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    hb_blob_t* post = hb_face_reference_table(face, HB_TAG('p', 'o', 's', 't'));
    // PANOSE: the serif style (11 to 13 are sans-serif) and the proportion
    // (9 is monospaced); fsSelection: italic and bold.
    const unsigned serifStyle = Byte(os2, 33), proportion = Byte(os2, 35);
    // Big-endian: bytes 0x00 and 0x21 give 0x0021, both bold (0x20) and italic (0x01).
    const unsigned selection = Byte(os2, 62) << 8 | Byte(os2, 63);
    const bool fixedPitch =
        (Byte(post, 12) | Byte(post, 13) | Byte(post, 14) | Byte(post, 15)) != 0;
    out.mono = fixedPitch || proportion == 9;
    const bool namedSerif = (out.family.find("serif") != std::string::npos &&
                             out.family.find("sans") == std::string::npos) ||
                            out.family.find("times") != std::string::npos;
    out.serif = namedSerif || (serifStyle >= 2 && serifStyle <= 10);
    // The name outweighs PANOSE: a family with "sans" in it is not serif whatever its style byte
    // says.
    if (out.family.find("sans") != std::string::npos) out.serif = false;
    out.italic = (selection & 0x01) != 0;
    out.bold = (selection & 0x20) != 0;
    hb_blob_destroy(os2);
    hb_blob_destroy(post);
    hb_font_t* font = hb_font_create(face);
    hb_codepoint_t g = 0;
    out.dingbats =
        hb_font_get_nominal_glyph(font, 0x2714, &g) && hb_font_get_nominal_glyph(font, 0x2713, &g);
    hb_font_destroy(font);
    hb_face_destroy(face);
    return true;
}

void FontCatalog::addFolderOf(const std::string& file) {
    const std::string folder = Folder(file);
    if (folder.empty() || std::find(FFolders.begin(), FFolders.end(), folder) != FFolders.end())
        return;
    FFolders.push_back(folder);
    FDirty = true;
}

void FontCatalog::scan() {
    if (!FDirty) return;
    // Cleared before reading: a folder that cannot be opened also counts as scanned and is not
    // tried again.
    FDirty = false;
    for (const std::string& folder : FFolders) {
        if (std::find(FScanned.begin(), FScanned.end(), folder) != FScanned.end()) continue;
        FScanned.push_back(folder);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            if (names.size() >= kMaxFilesPerFolder) break;
            if (IsFontFileName(e->d_name)) names.emplace_back(e->d_name);
        }
        ::closedir(dir);
        // The folder's order is the file system's: sorted, the same
        // document picks the same face everywhere.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            CatalogFace face;
            if (DescribeFace(folder + '/' + name, face)) FFaces.push_back(std::move(face));
        }
    }
}

std::string FontCatalog::pick(const std::string& name, const std::string& kind,
                              const std::vector<std::string>& preferred) {
    scan();
    const std::string wanted = Lower(name);
    auto rank = [&](const CatalogFace& f) {
        // Lower is better: in use already, then upright and regular.
        int r = 0;
        // The weights add up without overlapping: a preferred bold italic (3) still beats an
        // unused regular (4).
        if (std::find(preferred.begin(), preferred.end(), f.path) == preferred.end()) r += 4;
        if (f.bold) r += 2;
        if (f.italic) r += 1;
        return r;
    };
    auto best = [&](auto fits) {
        const CatalogFace* chosen = nullptr;
        // Only a strictly lower rank replaces the choice, so on a tie the face found first stays.
        for (const CatalogFace& f : FFaces)
            if (fits(f) && (!chosen || rank(f) < rank(*chosen))) chosen = &f;
        return chosen ? chosen->path : std::string();
    };
    if (!wanted.empty()) {
        // "Courier New" fits every style of that family, and the rank then picks among them;
        // "Courier New Bold" fits by full name.
        std::string byName =
            best([&](const CatalogFace& f) { return f.fullName == wanted || f.family == wanted; });
        if (!byName.empty()) return byName;
    }
    const std::string k = Lower(kind);
    if (k == "cour") return best([](const CatalogFace& f) { return f.mono; });
    // Fixed-pitch faces may have serifs too, so they are kept out here.
    if (k == "times") return best([](const CatalogFace& f) { return f.serif && !f.mono; });
    if (k == "zadb") return best([](const CatalogFace& f) { return f.dingbats; });
    return best([](const CatalogFace& f) { return !f.serif && !f.mono; });
}

} // namespace kesto::pdfengine
