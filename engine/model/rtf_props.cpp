/*
 * Keeps the shared tables that attribute values refer to by number: fonts, palette colours, texts,
 * plus the styles and embedded objects that go with them. Callers hand in a name, colour or text
 * and get back an index; an existing entry is reused where one matches, so equal values share a
 * number. Indexes live on in attributes and documents, hence entries are renamed or recoloured in
 * place rather than moved. Init fills the tables with defaults, while Assign replaces them and is
 * refused once documents are attached. A small cache list with an optional hash index sits
 * alongside.
 */
#include "engine/model/rtf_props.h"

#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/colors_text.h"
#include "engine/model/default_font.h"
#include "engine/model/document_link.h"
#include "engine/model/environment_link.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/font_resolver.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace verbora {

using kesto::platform::AsciiSameText;
using kesto::platform::AsciiStartsWithText;

// The order is part of the contract: ResetColorTable copies these to palette entries 0 to 15, so
// stored indexes depend on it. Entries 0 and 15 both hold 0x000000; the first means automatic, the
// second is what BlackColorIndex names.
const TColor WPDefaultColors[16] = {
    0x000000, // standard text colour (automatic)
    0x0000FF, // red
    0x008000, // green
    0xFF0000, // blue
    0x00FFFF, // yellow
    0xFF00FF, // fuchsia
    0x800080, // purple
    0x000080, // maroon
    0x00FF00, // lime
    0xFFFF00, // aqua
    0x808000, // teal
    0x800000, // navy
    0xFFFFFF, // white
    0xC0C0C0, // silver
    0x808080, // grey
    0x000000, // black
};

namespace {
// Caches elsewhere compare this number to notice that tables were rebuilt.
std::atomic<int32_t> gFormatTablesStateCounter{0};

// The store cannot hold #0; it is kept as this character instead.
constexpr char16_t kStoredNul = 0x26C0;
// Number of entries, so the highest index of a fresh table is 255.
constexpr int kDefaultPaletteSize = 256;
// Must equal the size of TWPRTFFont::Charsets, because Assign uses it to limit CharSetCount.
constexpr int kMaxCharsets = 11;

const QString kArial = QStringLiteral("Arial");
const QString kAttachedAssign =
    QStringLiteral("Cannot assign format tables while documents are attached to them");
} // namespace

// ---------------------------------------------------------------------------
// TWPCacheList

void TWPCacheList::Clear() {
    // Items and index go together, since FIndex holds positions in FItems. FUsageNr keeps
    // counting, so stamps given later are still higher than earlier ones.
    FItems.clear();
    FIndex.clear();
    FUnhashedCount = 0;
}

// Takes ownership and appends without looking for an equal entry; callers wanting no duplicates do
// a Lookup first. A null object is ignored.
void TWPCacheList::Add(std::unique_ptr<TWPCacheObject> object) {
    if (!object) return;
    object->FUsedLast = ++FUsageNr;
    uint64_t hash = 0;
    // The position is taken before the push, so it is the one the new entry will get. Positions
    // stay valid because entries are only appended here and never removed singly.
    if (object->KeyHash(hash))
        FIndex[hash].push_back(int32_t(FItems.size()));
    else
        ++FUnhashedCount;
    FItems.push_back(std::move(object));
}

// Raises the usage number for each hit, so a larger FUsedLast means more recently added or found.
TWPCacheObject* TWPCacheList::Hit(TWPCacheObject* item) {
    item->FUsedLast = ++FUsageNr;
    return item;
}

// Returns the first matching entry, stamped as used, or nullptr. The list keeps ownership of the
// result, and Clear makes it dangle.
TWPCacheObject* TWPCacheList::Lookup(TWPCacheObject* key) {
    if (!key) return nullptr;
    uint64_t hash = 0;
    // The index may answer only if it covers the whole list. An entry without a hash could match
    // too, and might stand before the hashed one, so a single such entry forces the scan below.
    if (FUnhashedCount == 0 && key->KeyHash(hash)) {
        // Equal entries hash alike, so the first match in this bucket is
        // the first match of the whole list.
        const auto bucket = FIndex.find(hash);
        // No bucket means no entry shares the hash, and equal entries would share it, so the scan
        // can be skipped.
        if (bucket == FIndex.end()) return nullptr;
        for (const int32_t i : bucket->second)
            if (FItems[size_t(i)]->Matches(key)) return Hit(FItems[size_t(i)].get());
        return nullptr;
    }
    for (auto& item : FItems)
        if (item->Matches(key)) return Hit(item.get());
    return nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

TWPRTFProps::TWPRTFProps()
    : FParStyles(std::make_unique<TWPRTFStyleCollection>(this)),
      FNumStyles(std::make_unique<TWPRTFNumberStyleCollection>(this)),
      FAttributes(std::make_unique<TWPAttrCache>(this)),
      FAttrInterface(std::make_unique<TWPCharAttrInterface>(this)),
      FAttrHelper(std::make_unique<TWPStoredCharAttrInterface>(this)) {
    // Real texts therefore start at 1, and 0 can mean "no text" in attributes. AStringToNumber
    // relies on this entry when it takes the list size as the next index.
    FAllStrings.append(QString()); // entry 0: the empty text
    ResetColorTable();
    // Called from a constructor, so this class's Init runs even when a derived class overrides it.
    Init();
}

std::unique_ptr<TWPStoredCharAttrInterface> TWPRTFProps::AttrHelperCreate(uint32_t charAttr) {
    auto helper = std::make_unique<TWPStoredCharAttrInterface>(this);
    helper->SetACharAttr(charAttr);
    return helper;
}

// The delegated constructor has already run Init with no environment of its own, so the resolution
// was worked out from the global one, if any. It is computed again here once FEnvironment is set.
TWPRTFProps::TWPRTFProps(TWPEnvironmentLink* environment) : TWPRTFProps() {
    FEnvironment = environment;
    UpdatePixelsPerInch(FWPFAlwaysFormatWithScreenRes);
}

// Returns a reference to the pointer so that callers can set the global environment by assigning
// to the result. The static lives inside the function, which makes it usable during start-up of
// other static objects.
TWPEnvironmentLink*& WPGlobalEnvironmentLink() {
    static TWPEnvironmentLink* link = nullptr;
    return link;
}

TWPEnvironmentLink* TWPRTFProps::Enviroment() const {
    return FEnvironment ? FEnvironment : WPGlobalEnvironmentLink();
}

kesto::platform::MeasureDevice* TWPRTFProps::RefCanvas() {
    if (_SpecialRefCanvas) return _SpecialRefCanvas;
    TWPEnvironmentLink* env = Enviroment();
    // Without an environment this gives nullptr instead of falling through to the screen device,
    // as screen metrics would not fit printer formatting. Callers have to cope with a null device.
    if (FFormatToPrinter) return env ? env->PrinterReference() : nullptr;
    if (FWPFAlwaysFormatWithScreenRes) {
        if (!FScreenCanvas)
            FScreenCanvas = std::make_unique<kesto::platform::FontFileMeasureDevice>(
                WPScreenResolution(), WPScreenResolution());
        return FScreenCanvas.get();
    }
    return env ? env->ScreenReference() : nullptr;
}

bool TWPRTFProps::NowPrinting() const {
    TWPEnvironmentLink* env = Enviroment();
    return env && env->PrintJobInProgress();
}

TWPRTFProps::~TWPRTFProps() {
    FDestroyAllObjects = true;
    // The documents are only referenced, not owned, so the list is emptied without touching them.
    FAttachedRTFDataCollections.clear();
    const bool locked = FLocked;
    FLocked = false; // the tables go: their objects go with them
    ClearAllWPObjects();
    FLocked = locked;
    // The collections hold attribute sets that point back here: free them
    // while the tables they point at still exist.
    FNumStyles.reset();
    // Both resets are explicit because members are destroyed in reverse order of declaration:
    // FAttributes is declared after the two collections and would otherwise be gone before them.
    FParStyles.reset();
}

// Resets fonts, colours, resolution and outline styles, but leaves the string store as it is. The
// new FStateID tells holders of cached results that indexes may now mean something else.
void TWPRTFProps::Init(const QString& defaultFontName, bool alwaysScreenRes) {
    FStateID = ++gFormatTablesStateCounter;
    // Does nothing while the tables are locked; the default font is then found among the existing
    // ones or added after them.
    ClearFonts();
    AddFontName(defaultFontName.isEmpty() ? QString::fromLatin1(WPDefaultFontName)
                                          : defaultFontName);
    ResetColorTable();
    UpdatePixelsPerInch(alwaysScreenRes);
    FNumStyles->InitOutlineStyles(true);
}

void TWPRTFProps::UpdatePixelsPerInch(bool alwaysScreenRes) {
    FWPFAlwaysFormatWithScreenRes = alwaysScreenRes;
    // Layout measures at the fixed screen resolution of 96 dpi unless the
    // environment says otherwise; formatting for the printer takes the
    // larger of its two resolutions for both axes.
    FXPixelsPerInchCache = FYPixelsPerInchCache = 96;
    TWPEnvironmentLink* env = Enviroment();
    if (FFormatToPrinter && env) {
        // One value serves both axes: a 600 x 1200 printer gives 1200 for each. If neither
        // resolution is positive, the 96 set above remains.
        const int32_t res = std::max(env->PrinterResolutionX(), env->PrinterResolutionY());
        if (res > 0) FXPixelsPerInchCache = FYPixelsPerInchCache = res;
    } else if (!alwaysScreenRes && env) {
        if (env->ScreenResolutionX() > 0) FXPixelsPerInchCache = env->ScreenResolutionX();
        if (env->ScreenResolutionY() > 0) FYPixelsPerInchCache = env->ScreenResolutionY();
    }
}

void TWPRTFProps::Assign(TWPRTFProps* source) {
    if (!source || source == this) return;
    // Checked before anything is changed, so a refused call leaves these tables intact.
    if (!FAttachedRTFDataCollections.empty()) throw EWPException(kAttachedAssign);
    FFonts.clear();
    for (auto& f : source->FFonts) {
        // Charsets has room for 11 entries, and a larger count would lead readers past its end.
        // The count is limited in the source record as well as in the copy.
        if (f->CharSetCount > kMaxCharsets) f->CharSetCount = kMaxCharsets;
        // IsSymbol and UseCount are not copied and start at their defaults, so the symbol test
        // runs again when the font is first asked about.
        auto copy = std::make_unique<TWPRTFFont>();
        copy->Name = f->Name;
        copy->Family = f->Family;
        copy->AltName = f->AltName;
        std::copy(std::begin(f->Charsets), std::end(f->Charsets), std::begin(copy->Charsets));
        copy->CharSetCount = f->CharSetCount;
        FFonts.push_back(std::move(copy));
    }
    const size_t len = source->FPaletteEntries.size();
    // Entry 0 is the automatic text colour and stays that of the receiving tables; only entries
    // from 1 upwards come from the source.
    const TColor keep0 = FPaletteEntries.empty() ? 0 : FPaletteEntries[0];
    const bool keepUsed0 = FPaletteEntriesUsed.empty() ? true : bool(FPaletteEntriesUsed[0]);
    FPaletteEntries.assign(len, clNoColor);
    FPaletteEntriesUsed.assign(len, false);
    if (len > 0) {
        FPaletteEntries[0] = keep0;
        FPaletteEntriesUsed[0] = keepUsed0;
    }
    for (size_t i = 1; i < len; ++i) {
        FPaletteEntries[i] = source->FPaletteEntries[i];
        FPaletteEntriesUsed[i] = source->FPaletteEntriesUsed[i];
    }
    // NumPaletteEntries is the highest valid index, not a count: 256 entries give 255. The loops
    // over the palette run up to and including it, so it has to follow the vector's size.
    NumPaletteEntries = int32_t(len) - 1;
    BlackColorIndex = source->BlackColorIndex;
    FColorIndexDirty = true;
    FNumStyles->Assign(source->FNumStyles.get());
    FParStyles->Assign(source->FParStyles.get());
    FAllStrings = source->FAllStrings;
    // The index maps each text to its position in FAllStrings, so the two must be taken over as a
    // pair.
    FStringIndex = source->FStringIndex;
    // Cached attribute records and font metrics were built against the replaced fonts and colours,
    // so both caches are emptied before the new state number is published.
    FAttributes->Clear();
    FFontCache.Clear();
    FStateID = ++gFormatTablesStateCounter;
}

// ---------------------------------------------------------------------------
// Fonts

bool TWPRTFProps::AcceptPreselected(QString& name) const {
    // Without a list every font is accepted as named. Otherwise name is rewritten to the entry's
    // spelling, or to the part after "=" for a substitution: with the entry "Helvetica=Arial",
    // "helvetica" becomes "Arial".
    if (FPreselectedFonts.isEmpty()) return true;
    for (const QString& entry : FPreselectedFonts) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            if (AsciiSameText(QStringView(entry).left(eq), name)) {
                name = entry.mid(eq + 1);
                return true;
            }
        } else if (AsciiSameText(entry, name)) {
            name = entry;
            return true;
        }
    }
    // A single entry stands for every font.
    if (FPreselectedFonts.size() == 1) {
        name = FPreselectedFonts.first();
        return true;
    }
    return false;
}

// Returns the index of the font, adding it if needed, or -1 for an empty name or one the
// preselected list turns down. wasAdded is set to true only when a name was really entered.
int TWPRTFProps::AddFontName(const QString& fontName, bool* wasAdded) {
    if (wasAdded) *wasAdded = false;
    QString name = fontName.trimmed();
    if (name.contains(QLatin1Char(','))) {
        bool accepted = false;
        // In a comma list the first acceptable name wins. With no preselected fonts, "Verdana,
        // Arial" yields Verdana; if only Arial is listed, it yields Arial.
        for (const QString& part : name.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QString candidate = part.trimmed();
            if (candidate.isEmpty()) continue;
            if (AcceptPreselected(candidate)) {
                name = candidate;
                accepted = true;
                break;
            }
        }
        if (!accepted) return -1;
    } else if (!AcceptPreselected(name)) {
        return -1;
    }
    if (name.isEmpty()) return -1;
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (AsciiSameText(FFonts[i]->Name, name)) return int(i);
    if (wasAdded) *wasAdded = true;
    for (size_t i = 0; i < FFonts.size(); ++i) {
        // An entry whose name was emptied is taken over before the table grows, so the indexes of
        // the other fonts do not move.
        if (FFonts[i]->Name.isEmpty()) {
            FFonts[i]->Name = name;
            FFonts[i]->CharSetCount = 0;
            FFonts[i]->AltName.clear();
            return int(i);
        }
    }
    auto font = std::make_unique<TWPRTFFont>();
    font->Name = name;
    FFonts.push_back(std::move(font));
    return int(FFonts.size()) - 1;
}

TWPRTFFont* TWPRTFProps::Font(int index) const {
    return (index >= 0 && index < int(FFonts.size())) ? FFonts[index].get() : nullptr;
}

QString TWPRTFProps::GetFontName(int index) const {
    const TWPRTFFont* f = Font(index);
    if (!f) return QString();
    // The replacement happens on reading only. The stored name stays as it was, and AddFontName
    // compares with the stored one.
    if (AsciiSameText(f->Name, u"System") || AsciiSameText(f->Name, u"ArialMT")) return kArial;
    return f->Name;
}

void TWPRTFProps::SetFontName(int index, const QString& name) {
    if (TWPRTFFont* f = Font(index)) {
        f->Name = name;
        // The cached answer belonged to the old name; GetFontIsSymbol works it out again on the
        // next call.
        f->IsSymbol = tsIgnore;
    }
}

int32_t TWPRTFProps::GetFontFamily(int index) const {
    const TWPRTFFont* f = Font(index);
    return f ? f->Family : 0;
}

void TWPRTFProps::SetFontFamily(int index, int32_t family) {
    if (TWPRTFFont* f = Font(index)) f->Family = family;
}

QString TWPRTFProps::GetFontAltName(int index) const {
    const TWPRTFFont* f = Font(index);
    return f ? f->AltName : QString();
}

void TWPRTFProps::SetFontAltName(int index, const QString& name) {
    if (TWPRTFFont* f = Font(index)) f->AltName = name;
}

void TWPRTFProps::ClearFonts() {
    if (FLocked) return;
    FFonts.clear();
}

bool TWPRTFProps::_FontIsSymbol(const QString& fontName) {
    // One rule for the font table and for the devices that report the
    // symbol character set.
    return kesto::platform::FontResolver::isSymbolFont(fontName);
}

bool TWPRTFProps::GetFontIsSymbol(int index) {
    TWPRTFFont* f = Font(index);
    if (!f) return false;
    // The test on the name runs once, and its answer is kept until the name changes. An answer
    // given through SetFontIsSymbol is kept the same way and overrides the test.
    if (f->IsSymbol == tsIgnore) f->IsSymbol = _FontIsSymbol(f->Name) ? tsTRUE : tsFALSE;
    return f->IsSymbol == tsTRUE;
}

void TWPRTFProps::SetFontIsSymbol(int index, bool isSymbol) {
    if (TWPRTFFont* f = Font(index)) f->IsSymbol = isSymbol ? tsTRUE : tsFALSE;
}

void TWPRTFProps::SetPreselectedFonts(const QStringList& fonts) {
    FPreselectedFonts = fonts;
    std::sort(FPreselectedFonts.begin(), FPreselectedFonts.end(),
              [](const QString& a, const QString& b) {
                  return kesto::platform::AsciiCompareText(a, b) < 0;
              });
    if (FPreselectedFonts.isEmpty()) return;
    // Fonts outside the list become Arial; their indexes stay.
    for (auto& f : FFonts) {
        bool listed = false;
        for (const QString& entry : FPreselectedFonts) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (AsciiSameText(eq >= 0 ? QStringView(entry).left(eq) : QStringView(entry),
                              f->Name)) {
                listed = true;
                break;
            }
        }
        if (!listed) {
            // Only the name changes, because attributes still refer to this index. Several entries
            // may end up as Arial; AddFontName then returns the lowest of them.
            f->Name = kArial;
            f->IsSymbol = tsIgnore;
        }
    }
}

// ---------------------------------------------------------------------------
// Colours

void TWPRTFProps::ResetColorTable() {
    // Size, both vectors and the highest index are set together. Entries from 16 on are unused and
    // hold clNoColor until FindMatchingColor fills them.
    NumPaletteEntries = kDefaultPaletteSize - 1;
    FPaletteEntries.assign(kDefaultPaletteSize, clNoColor);
    FPaletteEntriesUsed.assign(kDefaultPaletteSize, false);
    for (int i = 0; i < 16; ++i) {
        FPaletteEntries[i] = WPDefaultColors[i];
        FPaletteEntriesUsed[i] = true;
    }
    BlackColorIndex = 15;
    FColorIndexDirty = true;
}

// Compares squared distances in RGB space and skips entry 0, which stands for the automatic
// colour. On a tie the lower index wins, and 0 is returned if no other entry is in use.
int TWPRTFProps::NearestUsedColor(TColor color) const {
    int best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int i = 1; i <= NumPaletteEntries; ++i) {
        if (!FPaletteEntriesUsed[i]) continue;
        const TColor c = FPaletteEntries[i];
        const int64_t dr = ColorRed(c) - ColorRed(color);
        const int64_t dg = ColorGreen(c) - ColorGreen(color);
        const int64_t db = ColorBlue(c) - ColorBlue(color);
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void TWPRTFProps::RebuildColorIndex() {
    FColorIndex.clear();
    FFirstFreeColor = NumPaletteEntries + 1;
    // Counting down makes the last write win for the lowest index, both for a colour held twice
    // and for the first free entry. With no free entry, FFirstFreeColor stays one past the end.
    for (int i = NumPaletteEntries; i >= 1; --i) {
        if (FPaletteEntriesUsed[i])
            FColorIndex[FPaletteEntries[i]] = i; // downwards: the lowest index stays
        else
            FFirstFreeColor = i;
    }
    FColorIndexDirty = false;
}

bool TWPRTFProps::FindMatchingColor(TColor color, bool /*add*/, int& index) {
    // Black always maps to entry 0, never to the explicit black at 15, and so does the standard
    // text colour.
    if (color == 0 || color == FStandardTextColor) {
        index = 0;
        FPaletteEntriesUsed[0] = true;
        return true;
    }
    if (FColorIndexDirty) RebuildColorIndex();
    // The first used index holding exactly this colour.
    const auto hit = FColorIndex.find(color);
    if (hit != FColorIndex.end()) {
        index = hit->second;
        return true;
    }
    // Otherwise the first unused index.
    while (FFirstFreeColor <= NumPaletteEntries && FPaletteEntriesUsed[FFirstFreeColor])
        ++FFirstFreeColor;
    if (FFirstFreeColor > NumPaletteEntries) {
        // Full: grow in steps of 100 up to the highest index a character
        // record can carry; beyond that the nearest colour stands in.
        if (NumPaletteEntries >= MaxPaletteIndex) {
            // The index is usable although the result is false; AddColor ignores the result and so
            // passes on the nearest colour.
            index = NearestUsedColor(color);
            return false;
        }
        NumPaletteEntries = std::min(NumPaletteEntries + PaletteGrowth, MaxPaletteIndex);
        FPaletteEntries.resize(NumPaletteEntries + 1, clNoColor);
        FPaletteEntriesUsed.resize(NumPaletteEntries + 1, false);
    }
    // On a default table the first new colour gets 16. Once 16 to 255 are taken, the table grows
    // to a highest index of 355 and the next colour gets 256. Updating FColorIndex here spares a
    // full rebuild.
    index = FFirstFreeColor++;
    FPaletteEntries[index] = color;
    FPaletteEntriesUsed[index] = true;
    FColorIndex.emplace(color, index);
    return true;
}

int TWPRTFProps::AddColor(TColor color) {
    int index = 0;
    FindMatchingColor(color, true, index);
    return index;
}

int TWPRTFProps::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
    // Red goes into the lowest byte: 255, 128, 0 becomes 0x0080FF.
    return AddColor(TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16));
}

int TWPRTFProps::AddColor(const QString& colorName) {
    const TColor color = ColorStringToColor(QStringView(colorName), clNoColor);
    return color == clNoColor ? 0 : AddColor(color);
}

QString TWPRTFProps::GetColorName(int index) const {
    return ColorToHTML(GetColorTable(index));
}

TColor TWPRTFProps::GetColorTable(int index) const {
    if (index < 0 || index >= int(FPaletteEntries.size())) return clNoColor;
    const TColor color = FPaletteEntries[index];
    // Printing with all colours black keeps only white (and no colour).
    if (color != 0 && color != 0xFFFFFF && color != clNoColor) {
        TWPEnvironmentLink* env = Enviroment();
        if (env && env->PrintAllColorsBlack() && env->PrintJobInProgress()) return 0;
    }
    return color;
}

void TWPRTFProps::SetColorTable(int index, TColor color) {
    if (index < 0 || index >= int(FPaletteEntries.size())) return;
    FPaletteEntries[index] = color;
    // The look-up may still lead from the old colour to this entry, so it is rebuilt before the
    // next search.
    FColorIndexDirty = true;
    // An entry given a colour is in use: AddColor must not hand it out again
    // for another colour while attributes point at it.
    if (color != clNoColor) FPaletteEntriesUsed[index] = true;
}

bool TWPRTFProps::ColorUsed(int index) const {
    return index >= 0 && index < int(FPaletteEntriesUsed.size()) && FPaletteEntriesUsed[index];
}

int TWPRTFProps::ColorTableCount() const {
    for (int i = NumPaletteEntries - 1; i >= 0; --i)
        if (FPaletteEntriesUsed[i]) return i + 1;
    return 0;
}

// ---------------------------------------------------------------------------
// String store

int32_t TWPRTFProps::AStringToNumber(const QString& text) {
    if (text.isEmpty()) return 0;
    QString stored = text;
    stored.replace(QChar(0), QChar(kStoredNul));
    // Exact match: "Teil " and "TEIL " are different texts.
    const auto it = FStringIndex.constFind(stored);
    if (it != FStringIndex.constEnd()) return it.value();
    const int32_t index = int32_t(FAllStrings.size());
    FAllStrings.append(stored);
    FStringIndex.insert(stored, index);
    return index;
}

int32_t TWPRTFProps::AAnsiStringToNumber(const QByteArray& text) {
    // Converted first, so an 8-bit text shares its number with the same text added as Unicode.
    return AStringToNumber(kesto::platform::FromCp1252(text));
}

QString TWPRTFProps::ANumberToString(int32_t index) const {
    // Gives an empty text for 0 and for any index outside the store.
    if (index < 1 || index >= FAllStrings.size()) return QString();
    QString text = FAllStrings[index];
    text.replace(QChar(kStoredNul), QChar(0));
    return text;
}

QByteArray TWPRTFProps::ANumberToAnsiString(int32_t index) const {
    return kesto::platform::ToCp1252(ANumberToString(index));
}

// ---------------------------------------------------------------------------
// Embedded objects

void TWPRTFProps::AddReferencedObject(TWPObject* object) {
    if (!object || VerifyWPObject(object)) return;
    // The previous owner lets go first, otherwise two owners would hold the pointer and both could
    // delete the object.
    if (TWPReferencedObjectOwner* old = object->OwnedBy()) old->RemoveReferencedObject(object);
    object->SetOwnedBy(this);
    FReferencedObjects.push_back(object);
}

// Only drops the pointer: the object is not deleted, and its owner field is left to the caller.
void TWPRTFProps::RemoveReferencedObject(TWPObject* object) {
    std::erase(FReferencedObjects, object);
}

bool TWPRTFProps::VerifyWPObject(const TWPObject* object) const {
    return object && std::find(FReferencedObjects.begin(), FReferencedObjects.end(), object) !=
                         FReferencedObjects.end();
}

void TWPRTFProps::ClearAllWPObjects() {
    if (FLocked) return;
    std::vector<TWPObject*> objects;
    // The list is emptied before any object is deleted, so a call to RemoveReferencedObject or
    // VerifyWPObject during deletion does not disturb the loop.
    objects.swap(FReferencedObjects);
    for (TWPObject* object : objects) {
        object->SetOwnedBy(nullptr);
        // An object that refuses stays alive with whoever still holds it.
        if (object->MayFree()) delete object;
    }
}

// ---------------------------------------------------------------------------
// Collections and the style sheet text

void TWPRTFProps::SetParStyles(TWPRTFStyleCollection* styles) {
    // Copies the content into the owned collection, so pointers obtained from ParStyles remain
    // valid and the caller keeps its own object.
    if (styles && styles != FParStyles.get()) FParStyles->Assign(styles);
}

void TWPRTFProps::SetNumberStyles(TWPRTFNumberStyleCollection* styles) {
    if (styles && styles != FNumStyles.get()) FNumStyles->Assign(styles);
}

QStringList TWPRTFProps::StylesheetWPCSS() const {
    QString text = FParStyles->GetWPCSS();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped, so an empty style sheet gives an empty list instead of one
    // blank line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TWPRTFProps::SetStylesheetWPCSS(const QStringList& lines) {
    FParStyles->SetWPCSS(lines, false, WPStyleUsedByAll);
}

// ---------------------------------------------------------------------------
// Backgrounds

TColor TWPRTFProps::AParColor(TWPTextStyle* par, TColor overrideColor, int& alpha, int& shadingType,
                              TColor& background) {
    constexpr TColor kWhite = 0xFFFFFF;
    alpha = 0;
    background = clNoColor;
    if (!par) return overrideColor != clNoColor ? overrideColor : kWhite;
    shadingType = par->AGetDefInherited(WPAT_ShadingType, 0);
    int32_t percent = 0;
    // Keeps a missing percentage apart from one of 0: only a percentage that is present scales
    // alpha below.
    const bool hasPercent = par->AGetInherited(WPAT_ShadingValue, percent);
    // A non-zero percentage overrides type 2, which would otherwise switch the fill off further
    // down.
    if (shadingType == 2 && hasPercent && percent != 0) shadingType = 0;
    const int32_t fgIndex = par->AGetDefInherited(WPAT_FGColor, 0);
    int32_t bgIndex = par->AGetDefInherited(WPAT_BGColor, 0);
    if (bgIndex == fgIndex) bgIndex = 0; // a background like the shading colour is none
    TColor fallback = kWhite;
    if (overrideColor != clNoColor) {
        // An override colour also cancels type 2, so the early return for that type cannot apply
        // to it.
        shadingType = 0;
        fallback = overrideColor;
    }
    const bool haveBackground = overrideColor != clNoColor || bgIndex > 0;
    // Nothing to paint: alpha stays 0 and background stays clNoColor, which lets the caller tell
    // this from a real fill.
    if (shadingType == 2 || (fgIndex <= 0 && !haveBackground)) return fallback;
    alpha = 255;
    TColor result = fgIndex < 1 ? kWhite : GetColorTable(fgIndex);
    if (overrideColor != clNoColor)
        background = overrideColor;
    else
        background = bgIndex > 0 ? GetColorTable(bgIndex) : kWhite;
    if (hasPercent) {
        // White as shading colour counts as no shading, so the background takes its place. The
        // same goes for plain type 0 shading at 0 percent.
        if ((shadingType == 0 && percent == 0) || result == kWhite) result = background;
        // Scales the percentage to 0..255, rounding down. A red shading colour at 50 percent with
        // no background gives red, alpha 127 and a white background.
        alpha = 255 * percent / 100;
    } else if (result == kWhite) {
        result = background;
    }
    return overrideColor != clNoColor ? overrideColor : result;
}

// ---------------------------------------------------------------------------
// Attached documents

uint32_t TWPRTFProps::RegisterDataCollection(TWPDocumentLink* document) {
    if (!document) return 0;
    if (std::find(FAttachedRTFDataCollections.begin(), FAttachedRTFDataCollections.end(),
                  document) == FAttachedRTFDataCollections.end())
        FAttachedRTFDataCollections.push_back(document);
    // The search for the document itself comes before the search for a free slot; otherwise a slot
    // freed earlier could give the same document a second bit.
    for (size_t s = 0; s < FRTFDataCollections.size(); ++s)
        if (FRTFDataCollections[s] == document) return 1u << s;
    for (size_t s = 0; s < FRTFDataCollections.size(); ++s) {
        if (!FRTFDataCollections[s]) {
            FRTFDataCollections[s] = document;
            return 1u << s;
        }
    }
    return 0; // attached without a slot
}

void TWPRTFProps::DetachRTFData(TWPDocumentLink* document) {
    std::erase(FAttachedRTFDataCollections, document);
    // The slot becomes free, so its bit may later be given to another document. Clearing
    // _UNDO_RTF_DATA keeps undo entries from going to a document that has left.
    for (auto& slot : FRTFDataCollections)
        if (slot == document) slot = nullptr;
    if (_UNDO_RTF_DATA == document) _UNDO_RTF_DATA = nullptr;
}

TWPDocumentLink* TWPRTFProps::AttachedRTFData(int index) const {
    return (index >= 0 && index < int(FAttachedRTFDataCollections.size()))
               ? FAttachedRTFDataCollections[index]
               : nullptr;
}

void TWPRTFProps::ReformatAll() {
    // The loop runs over the live list, so nothing called from it may attach or detach a document.
    // Each document is marked before its engines hear of it, so they find the marks already set.
    for (TWPDocumentLink* doc : FAttachedRTFDataCollections) {
        doc->MarkAllForReformat();
        doc->BroadcastToEngines(WPBROADCAST_REFORMAT);
    }
}

void TWPRTFProps::BroadcastToEngines(int msg) {
    for (TWPDocumentLink* doc : FAttachedRTFDataCollections)
        doc->BroadcastToEngines(msg);
}

} // namespace verbora
