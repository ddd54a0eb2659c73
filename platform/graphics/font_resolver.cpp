#include "platform/graphics/font_resolver.h"

#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/graphics/font_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <mutex>

namespace kesto::platform {

namespace {

// The four faces of a family: regular, bold, italic, bold italic; paths
// relative to the font root.
struct Faces {
    const char16_t* regular;
    const char16_t* bold;
    const char16_t* italic;
    const char16_t* boldItalic;
};

constexpr Faces kLiberationSans{
    u"liberation2/LiberationSans-Regular.ttf", u"liberation2/LiberationSans-Bold.ttf",
    u"liberation2/LiberationSans-Italic.ttf", u"liberation2/LiberationSans-BoldItalic.ttf"};
constexpr Faces kLiberationSerif{
    u"liberation2/LiberationSerif-Regular.ttf", u"liberation2/LiberationSerif-Bold.ttf",
    u"liberation2/LiberationSerif-Italic.ttf", u"liberation2/LiberationSerif-BoldItalic.ttf"};
constexpr Faces kLiberationMono{
    u"liberation2/LiberationMono-Regular.ttf", u"liberation2/LiberationMono-Bold.ttf",
    u"liberation2/LiberationMono-Italic.ttf", u"liberation2/LiberationMono-BoldItalic.ttf"};
// Only the narrow faces come from the first Liberation release; the other
// Liberation faces are those of the second.
constexpr Faces kLiberationSansNarrow{u"liberation/LiberationSansNarrow-Regular.ttf",
                                      u"liberation/LiberationSansNarrow-Bold.ttf",
                                      u"liberation/LiberationSansNarrow-Italic.ttf",
                                      u"liberation/LiberationSansNarrow-BoldItalic.ttf"};
constexpr Faces kCarlito{u"crosextra/Carlito-Regular.ttf", u"crosextra/Carlito-Bold.ttf",
                         u"crosextra/Carlito-Italic.ttf", u"crosextra/Carlito-BoldItalic.ttf"};
constexpr Faces kCaladea{u"crosextra/Caladea-Regular.ttf", u"crosextra/Caladea-Bold.ttf",
                         u"crosextra/Caladea-Italic.ttf", u"crosextra/Caladea-BoldItalic.ttf"};
constexpr Faces kDejaVuSans{u"dejavu/DejaVuSans.ttf", u"dejavu/DejaVuSans-Bold.ttf",
                            u"dejavu/DejaVuSans-Oblique.ttf", u"dejavu/DejaVuSans-BoldOblique.ttf"};
constexpr Faces kNotoColorEmoji{u"noto/NotoColorEmoji.ttf", u"noto/NotoColorEmoji.ttf",
                                u"noto/NotoColorEmoji.ttf", u"noto/NotoColorEmoji.ttf"};

struct NameEntry {
    const char16_t* name;
    const Faces* faces;
};

constexpr std::array<NameEntry, 10> kNameTable{{
    {u"Arial", &kLiberationSans},
    {u"MS Sans Serif", &kLiberationSans},
    {u"Times New Roman", &kLiberationSerif},
    {u"Courier New", &kLiberationMono},
    {u"Calibri", &kCarlito},
    {u"Cambria", &kCaladea},
    {u"Tahoma", &kDejaVuSans},
    {u"Segoe UI", &kDejaVuSans},
    {u"Segoe UI Emoji", &kNotoColorEmoji},
    {u"Arial Narrow", &kLiberationSansNarrow},
}};

// Tried in this order for names the table does not know and for characters
// the named font lacks.
constexpr std::array<const Faces*, 3> kFallbackFaces{&kLiberationSans, &kDejaVuSans,
                                                     &kNotoColorEmoji};

// Symbol fonts are drawn from DejaVu Sans, which holds the geometric shapes
// and dingbats their codes stand for.
constexpr const Faces* kSymbolFaces = &kDejaVuSans;

const char16_t* Face(const Faces& f, bool bold, bool italic) {
    if (bold) return italic ? f.boldItalic : f.bold;
    return italic ? f.italic : f.regular;
}

struct SymbolEntry {
    char16_t code;
    char32_t unicode;
};

// Wingdings codes: pictures of the office and the school (pencil,
// scissors, envelopes, folders, hands, faces), crosses and signs, the
// zodiac, circled numbers, the bullets of the outline styles (l, n, p, v,
// 0x9F, 0xA7 ...), clock faces, arrows, the check-box states (253 and 254
// on, 112 and 168 off, 164 and 161 for the radio form) and the line-break
// mark (195).
// Pictures DejaVu Sans lacks come from the emoji font of the fallback
// chain. Sorted by code.
constexpr SymbolEntry kWingdingsTable[] = {
    {0x21, U'\u270F'},     // pencil
    {0x22, U'\u2702'},     // black scissors
    {0x23, U'\u2701'},     // upper blade scissors
    {0x24, U'\U0001F453'}, // eyeglasses
    {0x25, U'\U0001F514'}, // bell
    {0x26, U'\U0001F4D6'}, // open book
    {0x27, U'\U0001F56F'}, // candle
    {0x28, U'\u260E'},     // black telephone
    {0x29, U'\u2706'},     // telephone location sign
    {0x2A, U'\u2709'},     // envelope
    {0x2B, U'\U0001F4E9'}, // envelope with arrow
    {0x2C, U'\U0001F4EA'}, // closed mailbox with lowered flag
    {0x2D, U'\U0001F4EB'}, // closed mailbox with raised flag
    {0x2E, U'\U0001F4EC'}, // open mailbox with raised flag
    {0x2F, U'\U0001F4ED'}, // open mailbox with lowered flag
    {0x30, U'\U0001F4C1'}, // file folder
    {0x31, U'\U0001F4C2'}, // open file folder
    {0x32, U'\U0001F4C4'}, // page facing up
    {0x33, U'\U0001F4C3'}, // page with curl
    {0x34, U'\U0001F4D1'}, // bookmark tabs
    {0x35, U'\U0001F5C4'}, // file cabinet
    {0x36, U'\u231B'},     // hourglass
    {0x37, U'\u2328'},     // keyboard
    {0x38, U'\U0001F5B1'}, // computer mouse
    {0x39, U'\U0001F5B2'}, // trackball
    {0x3A, U'\U0001F4BB'}, // personal computer
    {0x3B, U'\U0001F4BD'}, // minidisc
    {0x3C, U'\U0001F4BE'}, // floppy disk
    {0x3D, U'\U0001F4BE'}, // floppy disk
    {0x3E, U'\u2707'},     // tape drive
    {0x3F, U'\u270D'},     // writing hand
    {0x40, U'\u270D'},     // writing hand
    {0x41, U'\u270C'},     // victory hand
    {0x42, U'\U0001F44C'}, // ok hand sign
    {0x43, U'\U0001F44D'}, // thumbs up
    {0x44, U'\U0001F44E'}, // thumbs down
    {0x45, U'\u261C'},     // white left pointing index
    {0x46, U'\u261E'},     // white right pointing index
    {0x47, U'\u261D'},     // white up pointing index
    {0x48, U'\u261F'},     // white down pointing index
    {0x49, U'\u270B'},     // raised hand
    {0x4A, U'\u263A'},     // white smiling face
    {0x4B, U'\U0001F610'}, // neutral face
    {0x4C, U'\u2639'},     // white frowning face
    {0x4D, U'\U0001F4A3'}, // bomb
    {0x4E, U'\u2620'},     // skull and crossbones
    {0x4F, U'\U0001F3F3'}, // waving white flag
    {0x50, U'\u2690'},     // white flag
    {0x51, U'\u2708'},     // airplane
    {0x52, U'\u263C'},     // white sun with rays
    {0x53, U'\U0001F4A7'}, // droplet
    {0x54, U'\u2744'},     // snowflake
    {0x55, U'\u271D'},     // latin cross
    {0x56, U'\u271E'},     // shadowed white latin cross
    {0x57, U'\u2719'},     // outlined greek cross
    {0x58, U'\u2720'},     // maltese cross
    {0x59, U'\u2721'},     // star of david
    {0x5A, U'\u262A'},     // star and crescent
    {0x5B, U'\u262F'},     // yin yang
    {0x5C, U'\u0950'},     // om
    {0x5D, U'\u2638'},     // wheel of dharma
    {0x5E, U'\u2648'},     // aries
    {0x5F, U'\u2649'},     // taurus
    {0x60, U'\u264A'},     // gemini
    {0x61, U'\u264B'},     // cancer
    {0x62, U'\u264C'},     // leo
    {0x63, U'\u264D'},     // virgo
    {0x64, U'\u264E'},     // libra
    {0x65, U'\u264F'},     // scorpius
    {0x66, U'\u2650'},     // sagittarius
    {0x67, U'\u2651'},     // capricorn
    {0x68, U'\u2652'},     // aquarius
    {0x69, U'\u2653'},     // pisces
    {0x6C, U'\u25CF'},     // black circle
    {0x6D, U'\u274D'},     // shadowed white circle
    {0x6E, U'\u25A0'},     // black square
    {0x6F, U'\u25A1'},     // white square
    {0x70, U'\u2610'},     // ballot box (unchecked check box)
    {0x71, U'\u2751'},     // lower right shadowed white square
    {0x72, U'\u2752'},     // upper right shadowed white square
    {0x73, U'\u2B27'},     // black medium lozenge
    {0x74, U'\u29EB'},     // black lozenge
    {0x75, U'\u25C6'},     // black diamond
    {0x76, U'\u2756'},     // black diamond minus white x
    {0x77, U'\u2B25'},     // black medium diamond
    {0x78, U'\u2327'},     // x in a rectangle box
    {0x7A, U'\u2318'},     // place of interest sign
    {0x7B, U'\u2740'},     // white florette
    {0x7C, U'\u273F'},     // black florette
    {0x7D, U'\u275D'},     // heavy double turned comma quotation mark
    {0x7E, U'\u275E'},     // heavy double comma quotation mark
    {0x81, U'\u2460'},     // circled digit 1
    {0x82, U'\u2461'},     // circled digit 2
    {0x83, U'\u2462'},     // circled digit 3
    {0x84, U'\u2463'},     // circled digit 4
    {0x85, U'\u2464'},     // circled digit 5
    {0x86, U'\u2465'},     // circled digit 6
    {0x87, U'\u2466'},     // circled digit 7
    {0x88, U'\u2467'},     // circled digit 8
    {0x89, U'\u2468'},     // circled digit 9
    {0x8A, U'\u2469'},     // circled number ten
    {0x8C, U'\u2776'},     // dingbat negative circled digit 1
    {0x8D, U'\u2777'},     // dingbat negative circled digit 2
    {0x8E, U'\u2778'},     // dingbat negative circled digit 3
    {0x8F, U'\u2779'},     // dingbat negative circled digit 4
    {0x90, U'\u277A'},     // dingbat negative circled digit 5
    {0x91, U'\u277B'},     // dingbat negative circled digit 6
    {0x92, U'\u277C'},     // dingbat negative circled digit 7
    {0x93, U'\u277D'},     // dingbat negative circled digit 8
    {0x94, U'\u277E'},     // dingbat negative circled digit 9
    {0x95, U'\u277F'},     // dingbat negative circled number ten
    {0x9E, U'\u00B7'},     // middle dot
    {0x9F, U'\u2022'},     // bullet
    {0xA0, U'\u25AA'},     // black small square
    {0xA1, U'\u25CB'},     // white circle (radio off)
    {0xA4, U'\u25C9'},     // fisheye (radio on)
    {0xA5, U'\u25CE'},     // bullseye
    {0xA7, U'\u25AA'},     // black small square
    {0xA8, U'\u2610'},     // ballot box: the empty box of 253 and 254, as large
    {0xAA, U'\u2726'},     // black four pointed star
    {0xAB, U'\u2605'},     // black star
    {0xB7, U'\U0001F550'}, // clock face 1 oclock
    {0xB8, U'\U0001F551'}, // clock face 2 oclock
    {0xB9, U'\U0001F552'}, // clock face 3 oclock
    {0xBA, U'\U0001F553'}, // clock face 4 oclock
    {0xBB, U'\U0001F554'}, // clock face 5 oclock
    {0xBC, U'\U0001F555'}, // clock face 6 oclock
    {0xBD, U'\U0001F556'}, // clock face 7 oclock
    {0xBE, U'\U0001F557'}, // clock face 8 oclock
    {0xBF, U'\U0001F558'}, // clock face 9 oclock
    {0xC0, U'\U0001F559'}, // clock face 10 oclock
    {0xC1, U'\U0001F55A'}, // clock face 11 oclock
    {0xC2, U'\U0001F55B'}, // clock face 12 oclock
    {0xC3, U'\u21B2'},     // downwards arrow with tip leftwards (line break)
    {0xD8, U'\u27A2'},     // three-d top-lighted rightwards arrowhead
    {0xE8, U'\u2794'},     // heavy wide-headed rightwards arrow
    {0xEF, U'\u21E6'},     // leftwards white arrow
    {0xF0, U'\u21E8'},     // rightwards white arrow
    {0xF1, U'\u21E7'},     // upwards white arrow
    {0xF2, U'\u21E9'},     // downwards white arrow
    {0xFB, U'\u2717'},     // ballot x
    {0xFC, U'\u2713'},     // check mark
    {0xFD, U'\u2612'},     // ballot box with x (checked check box)
    {0xFE, U'\u2611'},     // ballot box with check
};

// The Symbol font's codes: Greek letters, mathematical signs and the bullet
// (183). Sorted by code.
constexpr SymbolEntry kSymbolTable[] = {
    {0x22, U'\u2200'}, {0x24, U'\u2203'}, {0x27, U'\u220B'}, {0x2A, U'\u2217'}, {0x2D, U'\u2212'},
    {0x40, U'\u2245'}, {0x41, U'\u0391'}, {0x42, U'\u0392'}, {0x43, U'\u03A7'}, {0x44, U'\u0394'},
    {0x45, U'\u0395'}, {0x46, U'\u03A6'}, {0x47, U'\u0393'}, {0x48, U'\u0397'}, {0x49, U'\u0399'},
    {0x4A, U'\u03D1'}, {0x4B, U'\u039A'}, {0x4C, U'\u039B'}, {0x4D, U'\u039C'}, {0x4E, U'\u039D'},
    {0x4F, U'\u039F'}, {0x50, U'\u03A0'}, {0x51, U'\u0398'}, {0x52, U'\u03A1'}, {0x53, U'\u03A3'},
    {0x54, U'\u03A4'}, {0x55, U'\u03A5'}, {0x56, U'\u03C2'}, {0x57, U'\u03A9'}, {0x58, U'\u039E'},
    {0x59, U'\u03A8'}, {0x5A, U'\u0396'}, {0x5C, U'\u2234'}, {0x5E, U'\u22A5'}, {0x61, U'\u03B1'},
    {0x62, U'\u03B2'}, {0x63, U'\u03C7'}, {0x64, U'\u03B4'}, {0x65, U'\u03B5'}, {0x66, U'\u03C6'},
    {0x67, U'\u03B3'}, {0x68, U'\u03B7'}, {0x69, U'\u03B9'}, {0x6A, U'\u03D5'}, {0x6B, U'\u03BA'},
    {0x6C, U'\u03BB'}, {0x6D, U'\u03BC'}, {0x6E, U'\u03BD'}, {0x6F, U'\u03BF'}, {0x70, U'\u03C0'},
    {0x71, U'\u03B8'}, {0x72, U'\u03C1'}, {0x73, U'\u03C3'}, {0x74, U'\u03C4'}, {0x75, U'\u03C5'},
    {0x76, U'\u03D6'}, {0x77, U'\u03C9'}, {0x78, U'\u03BE'}, {0x79, U'\u03C8'}, {0x7A, U'\u03B6'},
    {0x7E, U'\u223C'}, {0xA3, U'\u2264'}, {0xA5, U'\u221E'}, {0xA7, U'\u2663'}, {0xA8, U'\u2666'},
    {0xA9, U'\u2665'}, {0xAA, U'\u2660'}, {0xAC, U'\u2190'}, {0xAD, U'\u2191'}, {0xAE, U'\u2192'},
    {0xAF, U'\u2193'}, {0xB0, U'\u00B0'}, {0xB1, U'\u00B1'}, {0xB3, U'\u2265'}, {0xB4, U'\u00D7'},
    {0xB6, U'\u2202'}, {0xB7, U'\u2022'}, {0xB8, U'\u00F7'}, {0xB9, U'\u2260'}, {0xBA, U'\u2261'},
    {0xBB, U'\u2248'}, {0xC6, U'\u2205'}, {0xD6, U'\u221A'}, {0xD7, U'\u22C5'}, {0xE5, U'\u2211'},
    {0xF2, U'\u222B'},
};

template <size_t N> char32_t Lookup(const SymbolEntry (&table)[N], char32_t code) {
    const auto it = std::lower_bound(std::begin(table), std::end(table), code,
                                     [](const SymbolEntry& e, char32_t c) { return e.code < c; });
    return it != std::end(table) && it->code == code ? it->unicode : code;
}

// Longer names are no font family: fontconfig is not asked for them.
constexpr qsizetype kMaxFamilyLength = 255;
// Distinct names a document may carry without end (each a lookup): past
// this many answers the cache starts again.
constexpr qsizetype kMaxCachedFamilies = 4096;

// A family name as fontconfig compares it: ASCII case and blanks ignored.
QString FamilyKey(QStringView name) {
    QString key;
    key.reserve(name.size());
    for (const QChar c : name)
        if (!c.isSpace()) key.append(c);
    return AsciiLower(key);
}

// The family asked for, without characters no family name holds; empty
// when nothing is left or the name is too long to be one.
QString CleanFamily(QStringView name) {
    if (name.size() > kMaxFamilyLength) return QString();
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && !c.isSurrogate()) clean.append(c);
    return clean.trimmed();
}

// fontconfig's file of the family in that weight and slant; empty when its
// best match is another family (its stand-in for an unknown name) or a face
// inside a collection, which the measuring cannot address.
QString MatchFamily(const QString& family, bool bold, bool italic) {
    FcConfig* config = FcConfigGetCurrent();
    if (!config) return QString();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return QString();
    const QByteArray utf8 = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return QString();
    QString file;
    const QString wanted = FamilyKey(family);
    bool same = false;
    FcChar8* value = nullptr;
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        same = FamilyKey(QString::fromUtf8(reinterpret_cast<const char*>(value))) == wanted;
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (same && index == 0 && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
        file = QString::fromUtf8(reinterpret_cast<const char*>(value));
    FcPatternDestroy(match);
    return file;
}

} // namespace

// fontconfig's answers by family key and face; fontconfig itself is not
// safe to call from two threads at once, so the lock covers the calls too.
struct FontResolver::SystemCache {
    std::mutex mutex;
    QHash<QString, QString> files;
    // Whether a font file is there, asked once per path: measuring asks at
    // every change of font in a line, and a file system call each time was
    // a tenth of a whole export.
    QHash<QString, bool> present;
    int lookups = 0;
    int64_t nanoseconds = 0;
    bool caching = true;
};

bool FontResolver::fileExists(const QString& path) const {
    std::lock_guard<std::mutex> lock(FSystem->mutex);
    const auto it = FSystem->present.constFind(path);
    if (it != FSystem->present.constEnd()) return it.value();
    const bool there = QFileInfo::exists(path);
    if (FSystem->present.size() >= kMaxCachedFamilies) FSystem->present.clear();
    FSystem->present.insert(path, there);
    return there;
}

FontResolver::FontResolver(QString fontRoot)
    : FRoot(std::move(fontRoot)), FSystem(std::make_unique<SystemCache>()) {}

FontResolver::~FontResolver() = default;

QString FontResolver::systemFile(QStringView name, bool bold, bool italic) const {
    const QString family = CleanFamily(name);
    if (family.isEmpty()) return QString();
    const QString key =
        FamilyKey(family) + u'|' + QChar(bold ? u'b' : u'-') + QChar(italic ? u'i' : u'-');
    std::lock_guard<std::mutex> lock(FSystem->mutex);
    if (FSystem->caching) {
        const auto it = FSystem->files.constFind(key);
        if (it != FSystem->files.constEnd()) return it.value();
    }
    ++FSystem->lookups;
    const auto start = std::chrono::steady_clock::now();
    QString file = MatchFamily(family, bold, italic);
    if (!file.isEmpty()) {
        // A test folder holds what it holds: files from elsewhere do not count.
        const bool anywhere = QDir::cleanPath(FRoot) == QDir::cleanPath(DefaultFontRoot());
        const QString below = QDir::cleanPath(FRoot) + u'/';
        if (!anywhere && !QDir::cleanPath(file).startsWith(below)) file.clear();
    }
    // Measuring and painting must both read the file: one the measuring
    // cannot load is no answer.
    if (!file.isEmpty() && !FontFile::Load(file)) file.clear();
    FSystem->nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
    if (FSystem->files.size() >= kMaxCachedFamilies) FSystem->files.clear();
    FSystem->files.insert(key, file);
    return file;
}

int FontResolver::systemLookups() const {
    std::lock_guard<std::mutex> lock(FSystem->mutex);
    return FSystem->lookups;
}

int64_t FontResolver::systemLookupNanoseconds() const {
    std::lock_guard<std::mutex> lock(FSystem->mutex);
    return FSystem->nanoseconds;
}

void FontResolver::setSystemCaching(bool on) {
    std::lock_guard<std::mutex> lock(FSystem->mutex);
    FSystem->caching = on;
}

FontResolver& FontResolver::Instance() {
    static FontResolver resolver;
    return resolver;
}

QString FontResolver::DefaultFontRoot() {
    return QStringLiteral("/usr/share/fonts/truetype");
}

QString FontResolver::tableFile(QStringView name, bool bold, bool italic) const {
    const QStringView trimmed = name.trimmed();
    const Faces* faces = nullptr;
    if (isSymbolFont(trimmed)) {
        faces = kSymbolFaces;
    } else {
        for (const NameEntry& e : kNameTable)
            if (AsciiSameText(trimmed, QStringView(e.name))) {
                faces = e.faces;
                break;
            }
    }
    if (!faces) return QString();
    return FRoot + u'/' + QString::fromUtf16(Face(*faces, bold, italic));
}

QStringList FontResolver::fallbackChain(bool bold, bool italic) const {
    QStringList files;
    for (const Faces* f : kFallbackFaces) {
        const QString path = FRoot + u'/' + QString::fromUtf16(Face(*f, bold, italic));
        if (!files.contains(path) && fileExists(path)) files.append(path);
    }
    return files;
}

bool FontResolver::hasOwnFile(QStringView name, bool bold, bool italic) const {
    QString own = tableFile(name, bold, italic);
    if (own.isEmpty()) own = systemFile(name, bold, italic);
    return !own.isEmpty() && fileExists(own);
}

QStringList FontResolver::chain(QStringView name, bool bold, bool italic) const {
    QStringList files;
    QString own = tableFile(name, bold, italic);
    // Only names the table does not know are asked of fontconfig: a Windows
    // name keeps its metric twin even where a font of that name is installed.
    if (own.isEmpty()) own = systemFile(name, bold, italic);
    if (!own.isEmpty() && fileExists(own)) files.append(own);
    for (const QString& path : fallbackChain(bold, italic))
        if (!files.contains(path)) files.append(path);
    return files;
}

bool FontResolver::isSymbolFont(QStringView name) {
    const QStringView n = name.trimmed();
    return AsciiSameText(n, u"Symbol") || AsciiStartsWithText(n, u"Wingdings") ||
           AsciiStartsWithText(n, u"Webdings") || AsciiStartsWithText(n, u"Textil-Symbole");
}

char32_t FontResolver::symbolToUnicode(QStringView name, char32_t code) {
    const QStringView n = name.trimmed();
    // Symbol fonts list their glyphs at U+F020 to U+F0FF as well; texts
    // written on Windows may carry those.
    char32_t plain = code >= 0xF020 && code <= 0xF0FF ? code - 0xF000 : code;
    // Codes read as Windows-1252 text arrive as their characters ("Ÿ" for
    // 0x9F): the table is by byte.
    if (plain >= 0x100 && plain <= 0xFFFF) {
        const int byte = UnicodeToCp1252(char16_t(plain));
        if (byte >= 0x80) plain = char32_t(byte);
    }
    if (AsciiSameText(n, u"Wingdings")) return Lookup(kWingdingsTable, plain);
    if (AsciiSameText(n, u"Symbol")) return Lookup(kSymbolTable, plain);
    return code;
}

QString FontResolver::mapSymbolText(QStringView name, QStringView text) {
    if (!isSymbolFont(name)) return text.toString();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char32_t u = symbolToUnicode(name, c.unicode());
        if (QChar::requiresSurrogates(u)) {
            out.append(QChar(QChar::highSurrogate(u)));
            out.append(QChar(QChar::lowSurrogate(u)));
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    return out;
}

} // namespace kesto::platform
