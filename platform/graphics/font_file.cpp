/*
 * Opens font files through HarfBuzz and keeps each result in one process-wide table behind a
 * mutex. Load is the only way in: it constructs the object, runs open, and hands out the file only
 * if open succeeded, so the other methods can rely on a face and a font being there. The two
 * FontResolver queries at the end go through the same table and turn a failed load into an empty
 * answer.
 */
#include "platform/graphics/font_file.h"

#include "platform/graphics/font_resolver.h"

#include <QFile>
#include <QHash>

#include <hb-ot.h>
#include <hb.h>

#include <climits>
#include <mutex>

namespace kesto::platform {

namespace {

// Font tables are big-endian. The bytes go through uint8_t first, since a negative char would
// otherwise spread its sign into the high bits. A read past the end gives 0.
uint16_t ReadU16(const char* data, unsigned length, unsigned offset) {
    if (offset + 2 > length) return 0;
    return uint16_t((uint8_t(data[offset]) << 8) | uint8_t(data[offset + 1]));
}

int16_t ReadS16(const char* data, unsigned length, unsigned offset) {
    return int16_t(ReadU16(data, length, offset));
}

std::mutex& LoadMutex() {
    static std::mutex m;
    return m;
}

// Loaded files (nullptr for files that failed), for the life of the process.
QHash<QString, std::shared_ptr<FontFile>>& Loaded() {
    static QHash<QString, std::shared_ptr<FontFile>> files;
    return files;
}

} // namespace

// Halves go to the even neighbour: 7/2 gives 4 and 5/2 gives 2. For -5/2, C++ division yields -2
// remainder -1, which is corrected to -3 remainder 1; that is a tie on an odd number, so the
// result is -2.
int ScaleDesignUnits(int64_t value, int64_t em, int64_t unitsPerEm) {
    if (unitsPerEm <= 0) return 0;
    // value and em stay below 2^31 each, so the product fits 64 bits.
    const int64_t n = value * em;
    int64_t q = n / unitsPerEm;
    int64_t r = n % unitsPerEm;
    if (r < 0) {
        r += unitsPerEm;
        --q;
    }
    // q is now floor(n / unitsPerEm) and r the non-negative remainder.
    if (2 * r > unitsPerEm || (2 * r == unitsPerEm && (q & 1) != 0)) ++q;
    if (q > INT_MAX) return INT_MAX;
    if (q < INT_MIN) return INT_MIN;
    return int(q);
}

FontFile::FontFile(QString path) : FPath(std::move(path)) {}

// Also runs after an open that stopped halfway; HarfBuzz's destroy functions accept the null
// pointers left then.
FontFile::~FontFile() {
    hb_font_destroy(FFont);
    hb_face_destroy(FFace);
    hb_blob_destroy(FBlob);
}

std::shared_ptr<FontFile> FontFile::Load(const QString& path) {
    // Held through open as well, so two threads asking for one path cannot both load it. The mutex
    // is not recursive: nothing called from open may call Load.
    std::lock_guard<std::mutex> lock(LoadMutex());
    auto& files = Loaded();
    const auto it = files.constFind(path);
    if (it != files.constEnd()) return it.value();
    std::shared_ptr<FontFile> file(new FontFile(path));
    if (!file->open()) file.reset();
    files.insert(path, file);
    return file;
}

bool FontFile::open() {
    const QByteArray name = QFile::encodeName(FPath);
    FBlob = hb_blob_create_from_file_or_fail(name.constData());
    if (!FBlob || hb_blob_get_length(FBlob) == 0) return false;
    if (hb_face_count(FBlob) == 0) return false;
    // Index 0 takes the first font when the file is a collection.
    FFace = hb_face_create(FBlob, 0);
    FUnitsPerEm = int(hb_face_get_upem(FFace));
    if (hb_face_get_glyph_count(FFace) == 0 || FUnitsPerEm <= 0) return false;
    FFont = hb_font_create(FFace);
    hb_font_set_scale(FFont, FUnitsPerEm, FUnitsPerEm);

    hb_blob_t* hhea = hb_face_reference_table(FFace, HB_TAG('h', 'h', 'e', 'a'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(hhea, &length);
    // The last field read ends at byte 10. An absent table comes back as an empty blob, which
    // leaves the three values at 0.
    const bool hasHhea = length >= 10;
    if (hasHhea) {
        FAscender = ReadS16(data, length, 4);
        FDescender = ReadS16(data, length, 6);
        FLineGap = ReadS16(data, length, 8);
    }
    hb_blob_destroy(hhea);

    hb_blob_t* os2 = hb_face_reference_table(FFace, HB_TAG('O', 'S', '/', '2'));
    data = hb_blob_get_data(os2, &length);
    // The last field used starts at byte 76 and takes two bytes, hence 78.
    if (length >= 78) {
        FWinAscent = ReadU16(data, length, 74);
        FWinDescent = ReadU16(data, length, 76);
    } else {
        // Without an OS/2 table the horizontal header's extremes stand in.
        FWinAscent = FAscender;
        // The sign flips because the header's descender is negative below the base line while this
        // one counts downwards: -200 becomes 200.
        FWinDescent = -FDescender;
    }
    hb_blob_destroy(os2);
    // Either table is enough to measure with; a font lacking both is refused.
    return hasHhea || length >= 78;
}

bool FontFile::glyph(char32_t ch, uint32_t& glyph) const {
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(FFont, ch, &g)) return false;
    glyph = g;
    return true;
}

int32_t FontFile::advanceUnits(uint32_t glyph) const {
    return hb_font_get_glyph_h_advance(FFont, glyph);
}

QString FontFile::version() const {
    unsigned size = 0;
    // Asked without a buffer, HarfBuzz returns just the length. The second call needs one unit
    // more for the terminator and sets capacity to the units written without it.
    size = hb_ot_name_get_utf16(FFace, HB_OT_NAME_ID_VERSION_STRING, HB_LANGUAGE_INVALID, nullptr,
                                nullptr);
    if (size == 0) return QString();
    std::vector<uint16_t> text(size + 1, 0);
    unsigned capacity = size + 1;
    hb_ot_name_get_utf16(FFace, HB_OT_NAME_ID_VERSION_STRING, HB_LANGUAGE_INVALID, &capacity,
                         text.data());
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), qsizetype(capacity));
}

bool FontResolver::fileHasCharacter(const QString& path, char32_t ch) {
    const auto file = FontFile::Load(path);
    return file && file->hasCharacter(ch);
}

QString FontResolver::fileVersion(const QString& path) {
    const auto file = FontFile::Load(path);
    return file ? file->version() : QString();
}

} // namespace kesto::platform
