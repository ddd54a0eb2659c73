// Text runs into content. A left-to-right run puts each character's glyph
// at the position the page stream gives it. A right-to-left run is
// reordered and shaped as the program measured it: levels from the
// characters' scripts (numbers and left-to-right letters inside it keep
// their order), then each stretch of one level and one font file shaped by
// HarfBuzz with its direction and script, so that joining forms, marks and
// required ligatures come out as on the screen; every cluster lands where
// the program's widths put it.
#include "platform/pdfengine/pdf_document.h"
#include "platform/pdfengine/pdf_util.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace kesto::pdfengine {

// How far (in points) a glyph may stand from its laid-out place before its
// position is written: one dot of a 600-dpi layout, whose positions are
// rounded to that much anyway (0.04 mm).
constexpr double kGlyphSlack = 72.0 / 600.0;

namespace {

struct CodePoint {
    char32_t cp = 0;
    std::u16string units;
    size_t unit = 0; // the first code unit's index
};

std::vector<CodePoint> CodePoints(const PsLittleEndian<char16_t>& text) {
    std::vector<CodePoint> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        CodePoint p{text[i], std::u16string(1, text[i]), i};
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            p.cp = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            p.units += text[i + 1];
            ++i;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// The bidirectional kind of a character, enough for a right-to-left run:
// strong right-to-left, strong left-to-right, a digit, a mark, or neutral.
enum class Kind { R, L, Number, Mark, Neutral };

Kind KindOf(char32_t cp) {
    hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
    const hb_unicode_general_category_t gc = hb_unicode_general_category(u, cp);
    if (gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
        gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
        gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK)
        return Kind::Mark;
    if (gc == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER) return Kind::Number;
    const hb_script_t script = hb_unicode_script(u, cp);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN)
        return Kind::Neutral;
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? Kind::R : Kind::L;
}

// Embedding levels in a right-to-left run: 1 for right-to-left, 2 for
// left-to-right letters and numbers; a neutral between two left-to-right
// letters is 2 (numbers count as right-to-left for it), marks follow
// their base.
std::vector<int> Levels(const std::vector<char32_t>& cps) {
    const size_t n = cps.size();
    std::vector<Kind> kinds(n);
    for (size_t i = 0; i < n; ++i)
        kinds[i] = KindOf(cps[i]);
    std::vector<int> levels(n, 1);
    for (size_t i = 0; i < n; ++i) {
        switch (kinds[i]) {
        case Kind::R:
            levels[i] = 1;
            break;
        case Kind::L:
        case Kind::Number:
            levels[i] = 2;
            break;
        case Kind::Mark:
            levels[i] = i > 0 ? levels[i - 1] : 1;
            break;
        case Kind::Neutral: {
            auto strong = [&](size_t k) {
                return kinds[k] != Kind::Neutral && kinds[k] != Kind::Mark;
            };
            size_t before = i, after = i + 1;
            while (before > 0 && !strong(before - 1))
                --before;
            while (after < n && !strong(after))
                ++after;
            const bool leftBefore = before > 0 && kinds[before - 1] == Kind::L;
            const bool leftAfter = after < n && kinds[after] == Kind::L;
            levels[i] = leftBefore && leftAfter ? 2 : 1;
            break;
        }
        }
    }
    return levels;
}

} // namespace

FontEntry* Document::textFont(const PageStream& page, const PsRecord& r) {
    // Most runs are drawn from the font file of the run before.
    if (FLastFont && r.face == FLastFace && r.fontFile == FLastFontFile) return FLastFont;
    const std::string file(r.fontFile);
    FontEntry* font = FFonts.get(file, r.face);
    if (font) {
        FLastFont = font;
        FLastFace = r.face;
        FLastFontFile = file;
        return font;
    }
    report(WPPDF_ERR_FONTFILE,
           "The font file " + file + " cannot be read; the fallback face is used");
    font = FFonts.get(page.fallbackFont, 0);
    if (!font)
        report(WPPDF_ERR_FONTFILE,
               "The fallback font " + page.fallbackFont + " cannot be read; the text is left out");
    return font;
}

void Document::paintText(const PageStream& page, const std::vector<RecordRange>& runs) {
    const PsRecord& first = page.records[runs.front().first];
    if (first.pixelSize <= 0) return;
    // Made once and used for every line.
    std::vector<PlacedGlyph>& glyphs = FLineGlyphs;
    glyphs.clear();
    FLineText.clear();
    std::vector<LinePiece>& more = FLinePieces;
    more.clear();
    double width = 0;
    for (const auto& [from, to] : runs) {
        const PsRecord& start = page.records[from];
        // Further runs of the line are placed from the first run's start.
        const double offset = double(start.x1) - double(first.x1);
        // The width is what the run's underline and strike-out reach: only
        // a run that has them measures it.
        const bool lined = start.flags & (WPPDF_PS_TEXT_UNDERLINE | WPPDF_PS_TEXT_STRIKE);
        double runWidth = 0;
        for (size_t k = from; k < to; ++k) {
            const PsRecord& r = page.records[k];
            if (r.text.empty()) continue;
            FontEntry* font = textFont(page, r);
            if (!font) continue;
            // The characters read where they lie: a line has a hundred of
            // them, and a list of them made first cost more than placing
            // them.
            const PsLittleEndian<char16_t>& text = r.text;
            for (size_t i = 0; i < text.size(); ++i) {
                const size_t unit = i;
                const char16_t c = text[i];
                char32_t cp = c;
                size_t units = 1;
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] < 0xE000) {
                    cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                    units = 2;
                    ++i;
                }
                if (cp < 0x20) continue;
                const uint32_t g = font->glyph(cp);
                if (g == 0) continue;
                const double x = unit < r.xs.size() ? double(r.xs[unit]) : 0.0;
                PlacedGlyph& placed = glyphs.emplace_back();
                placed.font = font;
                placed.glyph = g;
                placed.x = offset + x;
                placed.run = &start;
                placed.textAt = uint32_t(FLineText.size());
                placed.textLength = uint32_t(units);
                FLineText.push_back(c);
                if (units == 2) FLineText.push_back(text[unit + 1]);
                if (lined)
                    runWidth =
                        std::max(runWidth, x + font->advance1000(g) * first.pixelSize / 1000.0);
            }
        }
        if (&start == &first)
            width = runWidth;
        else
            more.push_back({&start, offset, runWidth});
    }
    // Mostly in order already; sorting would still make a buffer each time.
    const auto byX = [](const PlacedGlyph& l, const PlacedGlyph& r) { return l.x < r.x; };
    if (!std::is_sorted(glyphs.begin(), glyphs.end(), byX))
        std::stable_sort(glyphs.begin(), glyphs.end(), byX);
    drawGlyphs(first, glyphs, width, more);
}

void Document::paintRightToLeft(const PageStream& page, size_t from, size_t to) {
    const PsRecord& first = page.records[from];
    if (first.pixelSize <= 0) return;
    const double size = first.pixelSize;
    // The run's characters from all its records, in logical order: the
    // page stream gives each one's offset from the run's start as the
    // program laid the run out before reordering it.
    struct Char {
        char32_t cp = 0;
        std::u16string units;
        double logical = 0, width = 0, visual = 0;
        FontEntry* font = nullptr;
    };
    std::vector<Char> chars;
    for (size_t k = from; k < to; ++k) {
        const PsRecord& r = page.records[k];
        if (r.text.empty()) continue;
        FontEntry* font = textFont(page, r);
        if (!font) continue;
        for (CodePoint& p : CodePoints(r.text))
            chars.push_back({p.cp, std::move(p.units),
                             p.unit < r.xs.size() ? double(r.xs[p.unit]) : 0.0, 0, 0, font});
    }
    std::stable_sort(chars.begin(), chars.end(),
                     [](const Char& a, const Char& b) { return a.logical < b.logical; });
    const size_t n = chars.size();
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 < n) {
            chars[i].width = chars[i + 1].logical - chars[i].logical;
        } else {
            const uint32_t g = chars[i].font->glyph(chars[i].cp);
            chars[i].width = g ? chars[i].font->advance1000(g) * size / 1000.0 : 0;
        }
        total = chars[i].logical + chars[i].width;
    }
    std::vector<char32_t> cps(n);
    for (size_t i = 0; i < n; ++i)
        cps[i] = chars[i].cp;
    const std::vector<int> levels = Levels(cps);
    // Visual order: every left-to-right stretch keeps its order inside the
    // reversed run.
    std::vector<size_t> visual(n);
    for (size_t i = 0; i < n; ++i)
        visual[i] = i;
    for (size_t i = 0; i < n;) {
        if (levels[i] < 2) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && levels[end] >= 2)
            ++end;
        std::reverse(visual.begin() + ptrdiff_t(i), visual.begin() + ptrdiff_t(end));
        i = end;
    }
    std::reverse(visual.begin(), visual.end());
    double x = 0;
    for (size_t k : visual) {
        chars[k].visual = x;
        x += chars[k].width;
    }

    // Shaping: one stretch of one level and one font at a time.
    std::vector<PlacedGlyph> glyphs;
    FLineText.clear();
    for (size_t a = 0; a < n;) {
        size_t b = a + 1;
        while (b < n && levels[b] == levels[a] && chars[b].font == chars[a].font)
            ++b;
        const bool rtl = (levels[a] & 1) != 0;
        FontEntry* font = chars[a].font;
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
        hb_buffer_set_cluster_level(buf, rtl ? HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES
                                             : HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
        hb_script_t script = HB_SCRIPT_UNKNOWN;
        for (size_t k = a; k < b; ++k) {
            hb_buffer_add(buf, chars[k].cp, unsigned(k));
            const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), chars[k].cp);
            if (script == HB_SCRIPT_UNKNOWN && s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED &&
                s != HB_SCRIPT_UNKNOWN)
                script = s;
        }
        hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (script != HB_SCRIPT_UNKNOWN) hb_buffer_set_script(buf, script);
        hb_buffer_guess_segment_properties(buf);
        // As the program measures: no ligatures beyond the required ones,
        // and no kerning inside right-to-left text.
        hb_feature_t features[2];
        hb_feature_from_string(rtl ? "kern=0" : "kern=1", -1, &features[0]);
        hb_feature_from_string("liga=0", -1, &features[1]);
        hb_shape(font->hbFont(), buf, features, 2);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        const double scale = size / font->unitsPerEm();
        // The characters of a cluster: from its value to the next larger one.
        std::vector<unsigned> starts;
        for (unsigned g = 0; g < count; ++g)
            starts.push_back(info[g].cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (unsigned g = 0; g < count;) {
            const unsigned cluster = info[g].cluster;
            const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
            const size_t end = next == starts.end() ? b : size_t(*next);
            double anchor = std::numeric_limits<double>::max();
            std::u16string text;
            for (size_t k = cluster; k < end && k < n; ++k) {
                anchor = std::min(anchor, chars[k].visual);
                // A right-to-left cluster of several characters (a required
                // ligature) names them in visual order, as text extraction
                // reads the glyphs of a right-to-left line before it turns
                // the line round.
                text = rtl ? chars[k].units + text : text + chars[k].units;
            }
            if (anchor == std::numeric_limits<double>::max()) anchor = 0;
            double advance = 0;
            bool firstGlyph = true;
            for (; g < count && info[g].cluster == cluster; ++g) {
                if (info[g].codepoint != 0 && chars[cluster].cp >= 0x20) {
                    PlacedGlyph& placed = glyphs.emplace_back();
                    placed.font = font;
                    placed.glyph = info[g].codepoint;
                    placed.x = anchor + (advance + pos[g].x_offset) * scale;
                    placed.y = -pos[g].y_offset * scale;
                    placed.textAt = uint32_t(FLineText.size());
                    if (firstGlyph) {
                        placed.textLength = uint32_t(text.size());
                        FLineText += text;
                    }
                    firstGlyph = false;
                }
                advance += pos[g].x_advance;
            }
        }
        hb_buffer_destroy(buf);
        a = b;
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const PlacedGlyph& l, const PlacedGlyph& r) { return l.x < r.x; });
    drawGlyphs(first, glyphs, total);
}

void Document::drawGlyphs(const PsRecord& r, const std::vector<PlacedGlyph>& glyphs, double width,
                          const std::vector<LinePiece>& more) {
    // The operators appended with their lengths: a line has several, and
    // a C string's length was counted at every one.
    using namespace std::string_view_literals;
    Content& c = content();
    std::string& o = c.ops;
    const double size = r.pixelSize;
    const double angle = r.orientation / 10.0 * M_PI / 180.0;
    // Nearly every line is upright.
    const double cs = r.orientation == 0 ? 1.0 : std::cos(angle),
                 sn = r.orientation == 0 ? 0.0 : std::sin(angle);
    // A page the program drew without structure: the text of one line is
    // one paragraph, its runs one marked sequence (left open for the next
    // run of the line).
    if (tagged() && !FPageHasTags && c.pageIndex >= 0) {
        const bool sameLine = !FMarked.empty() && FMarked.back().kind == kAutoMark &&
                              !FMarked.back().artifact && FAutoLine == r.y1 &&
                              FAutoOrientation == r.orientation;
        if (!sameLine) {
            closeAutoMark();
            beginMarked("P", autoParagraph(), kAutoMark);
            FAutoLine = r.y1;
            FAutoOrientation = r.orientation;
        }
    } else if (tagged()) {
        // Drawing between the painter's marks is an artifact; text is never
        // hidden in one.
        closeAutoMark();
    }

    if (r.flags & WPPDF_PS_TEXT_OPAQUE) {
        setColor(r.color2, false);
        pathRect(r.rect.x, r.rect.y, r.rect.w, r.rect.h);
        o += "f\n"sv;
    }
    const bool anyText = std::any_of(glyphs.begin(), glyphs.end(),
                                     [](const PlacedGlyph& p) { return !p.font->colorBitmaps(); });
    if (anyText) {
        const bool outline = r.flags & WPPDF_PS_TEXT_OUTLINE;
        if (outline) {
            setPen(r.pen);
            o += "BT 1 Tr "sv;
        } else {
            setColor(r.color, false);
            o += "BT "sv;
        }
        // The colour of the glyphs written last: the runs of a line may
        // differ in it.
        uint32_t colour = r.color;
        double pen = 0; // in thousandths of the em
        // The positions are whole device units, the font's advances are
        // not: a glyph that lands within half a unit of its position, or
        // within a 600-dpi dot at finer resolutions, follows the advances,
        // so that an adjustment is written only where the spacing really
        // differs (justified blanks, kerning, letter spacing), not for the
        // rounding of every glyph. The pen keeps the difference, so it
        // never adds up along a line.
        const double unit = std::sqrt(std::fabs(FMatrix[0] * FMatrix[3] - FMatrix[1] * FMatrix[2]));
        const double points = size * std::max(std::fabs(FScaleY) * unit, 1e-6);
        const double tolerance = std::max(500.0 / size, kGlyphSlack * 1000.0 / points);
        // The glyph codes as a literal string: half the size of hex and it
        // packs better. Line ends inside are escaped, a reader would
        // otherwise take CR LF for one LF.
        bool inString = false;
        auto flush = [&] {
            if (inString) o += ')';
            inString = false;
        };
        // Two or three bytes a glyph at most, written by the glyph: inlined.
        auto put = [&](unsigned char b) __attribute__((always_inline)) {
            if (!inString) o += '(';
            inString = true;
            switch (b) {
            case '(':
            case ')':
            case '\\':
                o += '\\';
                o += char(b);
                break;
            case '\r':
                o += "\\r"sv;
                break;
            case '\n':
                o += "\\n"sv;
                break;
            default:
                o += char(b);
            }
        };
        o.reserve(o.size() + 4 * glyphs.size() + 64);
        int currentFont = 0;
        bool inArray = false, started = false;
        Thumbnail* const thumb = thumbnail();
        double lineY = 0;
        for (const PlacedGlyph& p : glyphs) {
            if (p.font->colorBitmaps()) continue; // drawn as pictures below
            const uint32_t glyphColour = p.run ? p.run->color : r.color;
            if (!outline && glyphColour != colour) {
                if (inArray) {
                    flush();
                    o += "] TJ "sv;
                    inArray = false;
                }
                setColor(glyphColour, false);
                colour = glyphColour;
            }
            const GlyphCode code = p.font->encode(p.glyph, glyphText(p));
            const bool newLine = !started || p.y != lineY;
            const bool newFont = code.object != currentFont;
            if ((newLine || newFont) && inArray) {
                flush();
                o += "] TJ "sv;
                inArray = false;
            }
            if (newFont) {
                c.fonts.insert(code.object);
                o += "/F"sv;
                o += Int(code.object);
                o += " 1 Tf "sv;
                currentFont = code.object;
            }
            if (newLine) {
                // Glyphs raised or lowered (marks) start a line of their
                // own at the offset across the baseline.
                for (const double v : {size * cs, -size * sn, -size * sn, -size * cs,
                                       r.x1 + p.y * sn, r.y1 + p.y * cs}) {
                    AppendNum(o, v);
                    o += ' ';
                }
                o += "Tm "sv;
                pen = 0;
                lineY = p.y;
                started = true;
            }
            if (!inArray) {
                o += '[';
                inArray = true;
            }
            const double target = p.x * 1000.0 / size;
            const double adjust = pen - target;
            if (std::fabs(adjust) > tolerance) {
                // Whole thousandths of the em (a hundredth of a point at
                // ten points); the pen keeps the rest.
                const double step = std::round(adjust);
                flush();
                o += ' ';
                AppendNum(o, step);
                o += ' ';
                pen -= step;
            }
            if (code.twoBytes) put((code.code >> 8) & 0xFF);
            put(code.code & 0xFF);
            pen += p.font->advance1000(p.glyph);
            if (Thumbnail* t = thumb) {
                // The glyph's em square in logical units.
                const double ox = r.x1 + p.y * sn + p.x * cs, oy = r.y1 + p.y * cs - p.x * sn;
                const double tm[6] = {size * cs, -size * sn, -size * sn, -size * cs, ox, oy};
                t->glyph(p.font->hbFont(), p.glyph, p.font->unitsPerEm(), tm,
                         outline ? r.pen.color : glyphColour);
            }
        }
        flush();
        o += "] TJ ET\n"sv;
        if (outline) o += "0 Tr\n"sv;
    }
    for (const PlacedGlyph& p : glyphs)
        if (p.font->colorBitmaps()) drawColorGlyph(r, p);
    // The lines of the run, and of each further run of the line, in its
    // own colour along its own width.
    const LinePiece own{&r, 0.0, width};
    for (size_t k = 0; k <= more.size(); ++k) {
        const LinePiece& piece = k == 0 ? own : more[k - 1];
        const PsRecord& run = *piece.record;
        if (!(run.flags & (WPPDF_PS_TEXT_UNDERLINE | WPPDF_PS_TEXT_STRIKE)) || piece.width <= 0)
            continue;
        const double thick = std::max(1.0, size / 16.0);
        setColor(run.color, false);
        auto bar = [&](double offset) {
            // A bar along the (turned) baseline.
            const double x0 = r.x1 + piece.offset * cs + offset * sn,
                         y0 = r.y1 - piece.offset * sn + offset * cs;
            o += "q " + Num(cs) + ' ' + Num(-sn) + ' ' + Num(sn) + ' ' + Num(cs) + ' ' + Num(x0) +
                 ' ' + Num(y0) + " cm 0 0 " + Num(piece.width) + ' ' + Num(thick) + " re f Q\n";
        };
        if (run.flags & WPPDF_PS_TEXT_UNDERLINE) bar(size / 9.0);
        if (run.flags & WPPDF_PS_TEXT_STRIKE) bar(-size / 4.0);
    }
}

void Document::drawColorGlyph(const PsRecord& r, const PlacedGlyph& p) {
    const double size = r.pixelSize;
    auto [it, added] = FColorGlyphs.try_emplace({p.font, p.glyph});
    ColorGlyphImage& image = it->second;
    if (added) {
        std::string png;
        // A joiner or a variation selector has no picture; its text stays.
        if (p.font->colorGlyph(p.glyph, png, image.box)) image.object = std::max(0, addPng(png));
    }
    Content& c = content();
    std::string& o = c.ops;
    const double angle = r.orientation / 10.0 * M_PI / 180.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double scale = size / p.font->unitsPerEm();
    // The picture's box along the (turned) baseline, from the pen position.
    const double left = p.x + image.box[0] * scale, top = p.y - image.box[1] * scale;
    const double w = image.box[2] * scale, h = image.box[3] * scale;
    // What the picture stands for, for text extraction: an invisible glyph
    // of a text font across the glyph's advance, marked with the text.
    std::u16string actual(glyphText(p));
    std::string marked = "/Span<</ActualText " + TextString(actual) + ">>BDC\n";
    if (actual.empty()) marked.clear();
    o += marked;
    if (image.object > 0) {
        const std::string name = imageName(image.object);
        placeImage(name, image.object);
        opaqueFill();
        o += "q ";
        if (angle != 0)
            o += Num(cs) + ' ' + Num(-sn) + ' ' + Num(sn) + ' ' + Num(cs) + ' ' + Num(r.x1) + ' ' +
                 Num(r.y1) + " cm " + Num(w) + " 0 0 " + Num(-h) + ' ' + Num(left) + ' ' +
                 Num(top + h) + " cm ";
        else
            o += Num(w) + " 0 0 " + Num(-h) + ' ' + Num(r.x1 + left) + ' ' + Num(r.y1 + top + h) +
                 " cm ";
        o += Name(name) + " Do Q\n";
    }
    FontEntry* text = FFonts.get(FFallbackFont, 0);
    const uint32_t blank = text ? text->glyph(U' ') : 0;
    if (!marked.empty() && text && blank) {
        const GlyphCode code = text->encode(blank, u" ");
        c.fonts.insert(code.object);
        // Stretched to the colour glyph's advance.
        const double stretch =
            100.0 * p.font->advance1000(p.glyph) / std::max(1.0, text->advance1000(blank));
        const double x = r.x1 + p.y * sn + p.x * cs, y = r.y1 + p.y * cs - p.x * sn;
        o += "BT 3 Tr /F" + Int(code.object) + " 1 Tf " + Num(stretch) + " Tz " + Num(size * cs) +
             ' ' + Num(-size * sn) + ' ' + Num(-size * sn) + ' ' + Num(-size * cs) + ' ' + Num(x) +
             ' ' + Num(y) + " Tm <";
        char buf[8];
        std::snprintf(buf, sizeof buf, code.twoBytes ? "%04X" : "%02X", code.code);
        o += buf;
        o += "> Tj 0 Tr 100 Tz ET\n";
    }
    if (!marked.empty()) o += "EMC\n";
}

} // namespace kesto::pdfengine
