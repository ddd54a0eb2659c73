#include "platform/graphics/font_file_measure_device.h"

#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/graphics/font_file.h"
#include "platform/graphics/font_resolver.h"
#include "platform/numbers.h"

#include <QChar>

#include <hb.h>

#include <algorithm>
#include <climits>

namespace kesto::platform {

// A selected font at one em height: the loaded files of its chain and what
// has been measured of it.
struct FontFileMeasureDevice::Sized {
    // Its number in the device's cache of kerned runs.
    uint32_t id = 0;
    QString name;
    bool symbol = false;
    int em = 0;
    std::vector<std::shared_ptr<FontFile>> files;
    // Their paths, as every painted run hands them on.
    QStringList paths;
    std::optional<MeasureMetrics> metrics;
    bool widthsDone = false;
    CharWidths widths{};
};

struct FontFileMeasureDevice::Selection {
    std::shared_ptr<Sized> sized;
    // The fonts selected last, as they were asked for, with what they
    // found: painting and measuring go back and forth between a few fonts,
    // and spelling the cache key of each was more than the rest of a
    // selection.
    static constexpr size_t kRecent = 8;
    std::vector<std::pair<MeasureFont, std::shared_ptr<Sized>>> recent;
    size_t next = 0; // the entry the next new font replaces
    void remember(const MeasureFont& font, const std::shared_ptr<Sized>& found) {
        if (recent.size() < kRecent) {
            recent.emplace_back(font, found);
        } else {
            recent[next] = {font, found};
            next = (next + 1) % kRecent;
        }
    }
};

namespace {

// One code point of a text and the code units it takes.
struct CodePoint {
    char32_t ch;
    qsizetype unit;
    int units;
};

std::vector<CodePoint> CodePoints(QStringView text) {
    std::vector<CodePoint> cps;
    cps.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            cps.push_back({QChar::surrogateToUcs4(c, text[i + 1].unicode()), i, 2});
            i += 2;
        } else {
            cps.push_back({c, i, 1});
            ++i;
        }
    }
    return cps;
}

// The em height a font request stands for: a negative height is the em
// itself, a positive one the cell height (ascent + descent) of the first
// file, 0 a default of 12 points.
int EmHeight(int height, const FontFile* primary, int dpiY) {
    if (height < 0) return height == INT_MIN ? INT_MAX : -height;
    if (height == 0) return std::max(1, MulDiv(12, dpiY, 72));
    if (!primary) return height;
    const int cell = primary->winAscent() + primary->winDescent();
    if (cell <= 0) return height;
    return std::max(1, ScaleDesignUnits(height, primary->unitsPerEm(), cell));
}

// Sets the text of a buffer from code points [from, to) of a text, the
// clusters being the code-unit indexes relative to `base`.
void FillBuffer(hb_buffer_t* buf, const std::vector<CodePoint>& cps, size_t from, size_t to,
                qsizetype base) {
    for (size_t k = from; k < to; ++k)
        hb_buffer_add(buf, cps[k].ch, unsigned(cps[k].unit - base));
    hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
}

} // namespace

FontFileMeasureDevice::FontFileMeasureDevice(int dpiX, int dpiY, FontResolver* resolver)
    : MeasureDevice(dpiX, dpiY), FResolver(resolver ? resolver : &FontResolver::Instance()),
      FSel(std::make_unique<Selection>()) {}

FontFileMeasureDevice::~FontFileMeasureDevice() = default;

void FontFileMeasureDevice::selectFont(const MeasureFont& font) {
    if (FSel->sized && font == selectedFont()) return;
    setSelectedFont(font);
    for (const auto& [known, found] : FSel->recent)
        if (known == font) {
            FSel->sized = found;
            return;
        }
    const QString key = AsciiLower(font.name.trimmed()) + u'|' + QString::number(font.height) +
                        u'|' + QChar(font.bold ? u'b' : u'-') + QChar(font.italic ? u'i' : u'-');
    const auto it = FSizedCache.constFind(key);
    if (it != FSizedCache.constEnd()) {
        FSel->sized = it.value();
        FSel->remember(font, FSel->sized);
        return;
    }
    auto sized = std::make_shared<Sized>();
    sized->id = ++FSizedCount;
    sized->name = font.name.trimmed();
    sized->symbol = FontResolver::isSymbolFont(sized->name);
    for (const QString& path : FResolver->chain(sized->name, font.bold, font.italic))
        if (auto file = FontFile::Load(path)) sized->files.push_back(std::move(file));
    for (const auto& f : sized->files)
        sized->paths.append(f->path());
    sized->em =
        EmHeight(font.height, sized->files.empty() ? nullptr : sized->files.front().get(), dpiY());
    FSizedCache.insert(key, sized);
    FSel->remember(font, sized);
    FSel->sized = std::move(sized);
}

FontFileMeasureDevice::Sized& FontFileMeasureDevice::sized() {
    // Measuring before any selection measures the default font.
    if (!FSel->sized) selectFont(MeasureFont());
    return *FSel->sized;
}

QStringList FontFileMeasureDevice::selectedFiles() const {
    return FSel->sized ? FSel->sized->paths : QStringList();
}

int FontFileMeasureDevice::emHeight() const {
    return FSel->sized ? FSel->sized->em : 0;
}

std::optional<MeasureMetrics> FontFileMeasureDevice::metrics() {
    Sized& s = sized();
    if (s.files.empty()) return std::nullopt;
    if (!s.metrics) {
        const FontFile& f = *s.files.front();
        MeasureMetrics m;
        m.ascent = ScaleDesignUnits(f.winAscent(), s.em, f.unitsPerEm());
        m.descent = ScaleDesignUnits(f.winDescent(), s.em, f.unitsPerEm());
        m.height = int(std::min<int64_t>(INT_MAX, int64_t(m.ascent) + m.descent));
        // The leading the horizontal header asks for beyond the Windows cell.
        const int64_t gap = int64_t(f.lineGap()) - ((int64_t(f.winAscent()) + f.winDescent()) -
                                                    (int64_t(f.ascender()) - f.descender()));
        m.externalLeading = ScaleDesignUnits(std::max<int64_t>(0, gap), s.em, f.unitsPerEm());
        m.charset = s.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
        s.metrics = m;
    }
    return s.metrics;
}

namespace {

// The advance of a code point through the chain: the first file that has
// it, else the missing-glyph advance of the first file.
int ChainAdvance(const std::vector<std::shared_ptr<FontFile>>& files, int em, char32_t ch) {
    if (files.empty()) return ScaleDesignUnits(1, em, 2); // half the em without a font
    for (const auto& f : files) {
        uint32_t g = 0;
        if (f->glyph(ch, g)) return ScaleDesignUnits(f->advanceUnits(g), em, f->unitsPerEm());
    }
    const FontFile& first = *files.front();
    return ScaleDesignUnits(first.advanceUnits(0), em, first.unitsPerEm());
}

// The file of the chain that draws the code point (the first when none has it).
size_t ChainFile(const std::vector<std::shared_ptr<FontFile>>& files, char32_t ch) {
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i]->hasCharacter(ch)) return i;
    return 0;
}

} // namespace

std::optional<CharWidths> FontFileMeasureDevice::charWidths() {
    Sized& s = sized();
    if (!s.widthsDone) {
        for (int code = 0; code < 256; ++code) {
            // The codes 0x80 to 0x9F stand for their Windows-1252 characters.
            char32_t ch =
                code >= 0x80 && code <= 0x9F ? Cp1252ToUnicode(uchar(code)) : char32_t(code);
            if (s.symbol) ch = FontResolver::symbolToUnicode(s.name, char32_t(code));
            s.widths[size_t(code)] = ChainAdvance(s.files, s.em, ch);
        }
        s.widthsDone = true;
    }
    return s.widths;
}

std::optional<int> FontFileMeasureDevice::advance(char32_t ch) {
    Sized& s = sized();
    if (s.symbol) ch = FontResolver::symbolToUnicode(s.name, ch);
    return ChainAdvance(s.files, s.em, ch);
}

bool FontFileMeasureDevice::hasCharacter(char32_t ch) {
    Sized& s = sized();
    if (s.symbol) ch = FontResolver::symbolToUnicode(s.name, ch);
    for (const auto& f : s.files)
        if (f->hasCharacter(ch)) return true;
    return false;
}

std::optional<TextExtent> FontFileMeasureDevice::textExtent(QStringView text) {
    Sized& s = sized();
    TextExtent e;
    const auto m = metrics();
    e.height = m ? m->height : ScaleDesignUnits(6, s.em, 5);
    int64_t width = 0;
    for (const CodePoint& cp : CodePoints(text)) {
        const char32_t ch = s.symbol ? FontResolver::symbolToUnicode(s.name, cp.ch) : cp.ch;
        width += ChainAdvance(s.files, s.em, ch);
    }
    e.width = int(std::min<int64_t>(width, INT_MAX));
    return e;
}

namespace {

// Shapes code points [from, to) with one file and adds the advance of every
// glyph to the width of the code unit that starts its cluster. Left to
// right, a glyph's advance is the distance between its start and its end,
// each of them rounded from the exact pen position, so that the segment's
// widths add up to its length rounded once: rounding every glyph on its
// own would let a word of many letters drift by a pixel every few letters.
// Right to left each glyph's advance is rounded on its own.
void ShapeSegment(const FontFile& file, int em, const std::vector<CodePoint>& cps, size_t from,
                  size_t to, bool rightToLeft, std::vector<int>& widths) {
    // One buffer for every run a thread shapes, emptied for each: a
    // document's layout shapes every run of text.
    struct Buffer {
        hb_buffer_t* buf = hb_buffer_create();
        ~Buffer() { hb_buffer_destroy(buf); }
    };
    thread_local Buffer shared;
    hb_buffer_t* buf = shared.buf;
    hb_buffer_reset(buf);
    hb_buffer_set_cluster_level(buf, rightToLeft ? HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES
                                                 : HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
    const qsizetype base = cps[from].unit;
    FillBuffer(buf, cps, from, to, base);
    hb_buffer_set_direction(buf, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    // Kerning only for left-to-right runs; never ligatures, so that every
    // character keeps a width of its own (the joining forms of right-to-left
    // scripts stay on).
    static const hb_feature_t kLeftToRight[2] = {
        {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    static const hb_feature_t kRightToLeft[2] = {
        {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    hb_shape(file.hbFont(), buf, rightToLeft ? kRightToLeft : kLeftToRight, 2);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // The pen in design units, and where it stood rounded to pixels.
    int64_t pen = 0;
    int penPixels = 0;
    for (unsigned g = 0; g < count; ++g) {
        int advance = 0;
        if (rightToLeft) {
            advance = ScaleDesignUnits(pos[g].x_advance, em, file.unitsPerEm());
        } else {
            pen += pos[g].x_advance;
            const int next = ScaleDesignUnits(pen, em, file.unitsPerEm());
            advance = next - penPixels;
            penPixels = next;
        }
        const size_t unit = size_t(base) + info[g].cluster;
        if (unit >= widths.size()) continue;
        const int64_t w = int64_t(widths[unit]) + advance;
        widths[unit] = int(std::clamp<int64_t>(w, INT_MIN, INT_MAX));
    }
}

// Shapes a run cut into pieces of one file each (and, when levels are given,
// one embedding level each).
void ShapeRun(const std::vector<std::shared_ptr<FontFile>>& files, int em,
              const std::vector<CodePoint>& cps, const std::vector<int>* levels,
              std::vector<int>& widths) {
    size_t k = 0;
    while (k < cps.size()) {
        const size_t file = ChainFile(files, cps[k].ch);
        const int level = levels ? (*levels)[k] : 0;
        size_t end = k + 1;
        while (end < cps.size() && ChainFile(files, cps[end].ch) == file &&
               (!levels || (*levels)[end] == level))
            ++end;
        ShapeSegment(*files[file], em, cps, k, end, (level & 1) != 0, widths);
        k = end;
    }
}

enum class BidiClass { L, R, Number, Neutral, Mark };

BidiClass ClassOf(char32_t ch) {
    switch (QChar::direction(ch)) {
    case QChar::DirL:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
        return BidiClass::L;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return BidiClass::R;
    case QChar::DirEN:
    case QChar::DirAN:
        return BidiClass::Number;
    case QChar::DirNSM:
        return BidiClass::Mark;
    default:
        return BidiClass::Neutral;
    }
}

// Embedding levels of a run in a right-to-left paragraph (level 1): strong
// left-to-right text and numbers rise to level 2; marks take the level of
// what they follow; neutrals between two runs of left-to-right text join
// them, every other neutral stays at the paragraph's level.
std::vector<int> RightToLeftLevels(const std::vector<CodePoint>& cps) {
    const size_t n = cps.size();
    std::vector<BidiClass> cls(n);
    for (size_t i = 0; i < n; ++i) {
        cls[i] = ClassOf(cps[i].ch);
        if (cls[i] == BidiClass::Mark) cls[i] = i > 0 ? cls[i - 1] : BidiClass::R;
    }
    std::vector<int> levels(n, 1);
    for (size_t i = 0; i < n; ++i)
        if (cls[i] == BidiClass::L || cls[i] == BidiClass::Number) levels[i] = 2;
    for (size_t i = 0; i < n;) {
        if (cls[i] != BidiClass::Neutral) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && cls[end] == BidiClass::Neutral)
            ++end;
        // Numbers count as right-to-left on either side of a neutral.
        const bool leftBefore = i > 0 && cls[i - 1] == BidiClass::L;
        const bool leftAfter = end < n && cls[end] == BidiClass::L;
        if (leftBefore && leftAfter)
            for (size_t k = i; k < end; ++k)
                levels[k] = 2;
        i = end;
    }
    return levels;
}

} // namespace

bool FontFileMeasureDevice::kernedWidths(QStringView text, std::vector<int>& widths) {
    Sized& s = sized();
    if (const std::span<const int> kept = FShaped.find(s.id, text); !kept.empty()) {
        widths.assign(kept.begin(), kept.end());
        return true;
    }
    widths.assign(size_t(text.size()), 0);
    if (text.isEmpty()) return true;
    std::vector<CodePoint> cps = CodePoints(text);
    if (s.symbol)
        for (CodePoint& cp : cps)
            cp.ch = FontResolver::symbolToUnicode(s.name, cp.ch);
    if (s.files.empty()) {
        for (const CodePoint& cp : cps)
            widths[size_t(cp.unit)] = ChainAdvance(s.files, s.em, cp.ch);
        return true;
    }
    ShapeRun(s.files, s.em, cps, nullptr, widths);
    FShaped.insert(s.id, text, widths);
    return true;
}

namespace {

// The left and right end of a glyph's ink in pixels from its origin, for
// the first file of the chain that has the character; none without one.
std::optional<std::pair<int, int>> Ink(const std::vector<std::shared_ptr<FontFile>>& files, int em,
                                       char32_t ch) {
    for (const auto& f : files) {
        uint32_t g = 0;
        if (!f->glyph(ch, g)) continue;
        hb_glyph_extents_t e{};
        if (!hb_font_get_glyph_extents(f->hbFont(), g, &e)) return std::nullopt;
        return std::pair(ScaleDesignUnits(e.x_bearing, em, f->unitsPerEm()),
                         ScaleDesignUnits(int64_t(e.x_bearing) + e.width, em, f->unitsPerEm()));
    }
    return std::nullopt;
}

} // namespace

void FontFileMeasureDevice::placeAccents(QStringView text, std::vector<int>& advances) {
    const size_t n = std::min(size_t(text.size()), advances.size());
    const auto accent = [&](size_t k) {
        return IsCombiningAccent(text[qsizetype(k)].unicode()) && advances[k] == 0;
    };
    size_t i = 1;
    while (i < n && !accent(i))
        ++i;
    if (i >= n) return;
    Sized& s = sized();
    if (s.files.empty() || s.symbol) return;
    for (; i < n; ++i) {
        if (!accent(i)) continue;
        size_t end = i;
        while (end < n && accent(end))
            ++end;
        // The letter the accents stand on: the character before them, not
        // half of a surrogate pair and not itself an accent.
        const size_t base = i - 1;
        const char16_t letter = text[qsizetype(base)].unicode();
        const auto ink = QChar::isSurrogate(letter) || IsCombiningAccent(letter)
                             ? std::nullopt
                             : Ink(s.files, s.em, letter);
        if (!ink) {
            i = end - 1;
            continue;
        }
        const int width = advances[base];
        const int middle = (ink->first + ink->second) / 2;
        // Most fonts draw an accent from the end of the letter back over
        // it, and there it stays (text taken from the page reads the word
        // as one). An accent drawn elsewhere is moved so that its ink
        // stands centred over the letter's; the last accent gives back
        // what is left of the letter's advance.
        int at = 0;
        size_t previous = base;
        for (size_t k = i; k < end; ++k) {
            const auto own = Ink(s.files, s.em, text[qsizetype(k)].unicode());
            int origin = width;
            if (own) {
                const int drawn = width + (own->first + own->second) / 2;
                if (drawn < ink->first || drawn > ink->second)
                    origin = middle - (own->first + own->second) / 2;
            }
            advances[previous] = origin - at;
            at = origin;
            previous = k;
        }
        advances[previous] = width - at;
        i = end - 1;
    }
}

std::optional<RunPlacement> FontFileMeasureDevice::placeRightToLeft(QStringView text) {
    Sized& s = sized();
    const size_t n = size_t(text.size());
    RunPlacement p;
    p.widths.assign(n, 0);
    p.order.assign(n, 0);
    p.caretPositions.assign(n, 0);
    if (n == 0) return p;
    std::vector<CodePoint> cps = CodePoints(text);
    if (s.symbol)
        for (CodePoint& cp : cps)
            cp.ch = FontResolver::symbolToUnicode(s.name, cp.ch);
    const std::vector<int> levels = RightToLeftLevels(cps);
    if (s.files.empty()) {
        for (const CodePoint& cp : cps)
            p.widths[size_t(cp.unit)] = ChainAdvance(s.files, s.em, cp.ch);
    } else {
        ShapeRun(s.files, s.em, cps, &levels, p.widths);
    }

    // Visual order of the code points: reverse every stretch at level 2,
    // then the whole run (level 1).
    std::vector<size_t> visual(cps.size());
    for (size_t k = 0; k < visual.size(); ++k)
        visual[k] = k;
    for (size_t k = 0; k < visual.size();) {
        if (levels[k] < 2) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < visual.size() && levels[end] >= 2)
            ++end;
        std::reverse(visual.begin() + ptrdiff_t(k), visual.begin() + ptrdiff_t(end));
        k = end;
    }
    std::reverse(visual.begin(), visual.end());

    // Each code unit's visual position and caret; the units of a surrogate
    // pair keep their logical order side by side.
    int unitPos = 0;
    int64_t x = 0;
    for (const size_t k : visual) {
        const CodePoint& cp = cps[k];
        int64_t w = 0;
        for (int u = 0; u < cp.units; ++u)
            w += p.widths[size_t(cp.unit + u)];
        const bool rtl = (levels[k] & 1) != 0;
        for (int u = 0; u < cp.units; ++u) {
            const size_t unit = size_t(cp.unit + u);
            p.order[unit] = unitPos++;
            p.caretPositions[unit] = int(std::min<int64_t>(rtl ? x + w : x, INT_MAX));
        }
        x += w;
    }
    return p;
}

} // namespace kesto::platform
