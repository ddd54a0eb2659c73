#pragma once
// The font files a form field may ask for by name or by kind. The library
// has no font resolver of its own: it knows the files the pages' text runs
// name and the fallback face, and looks at the files beside them. A field
// asks for a face by its full or family name ("Courier New") and for a
// kind (in any letter case: "Cour" a fixed-pitch face, "Times" a serif face, "ZaDb" one with
// the dingbats, nothing a sans-serif face).
#include <string>
#include <vector>

namespace kesto::pdfengine {

// The largest font file the library reads: a font, not any file a name
// happens to point at.
inline constexpr long kMaxFontFile = 64L * 1024 * 1024;

struct CatalogFace {
    std::string path;
    std::string family, fullName; // lower case
    bool mono = false, serif = false, bold = false, italic = false, dingbats = false;
};

class FontCatalog {
public:
    // Adds the folders of these files (once each) to what is looked at.
    void addFolderOf(const std::string& file);
    // The file that fits the wish best: a face of that name (upright and
    // regular ones first), else one of that kind; `preferred` files (those
    // the document uses already) come before others. Empty when none fits.
    std::string pick(const std::string& name, const std::string& kind,
                     const std::vector<std::string>& preferred);

private:
    void scan();
    std::vector<std::string> FFolders;
    std::vector<std::string> FScanned;
    std::vector<CatalogFace> FFaces;
    bool FDirty = false;
};

// What a font file says of itself; false when it is no TrueType font.
bool DescribeFace(const std::string& path, CatalogFace& face);

} // namespace kesto::pdfengine
