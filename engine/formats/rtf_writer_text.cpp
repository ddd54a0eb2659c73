// The RTF writer's paragraphs and characters: paragraph starts and ends,
// paragraph attributes with shading, borders and numbering, character
// attributes written as differences, characters with the Unicode and code
// page rules, and the translation of names and texts.
#include "engine/formats/rtf_writer.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/formats/report_band_par.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/control_chars.h"
#include "engine/model/number_styles.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/codepage.h"

#include <cmath>

namespace verbora {

namespace {

constexpr uint16_t kDoubleStrikeBit = 0x0800;
constexpr uint16_t kButtonBit = 0x1000;
constexpr uint16_t kUserBit = 0x4000;
// A border without a width of its own is painted one pixel wide.
constexpr int32_t kDefaultBorderWidth = 15;
// Bit value 512 of the border flags: the four lines as one box.
constexpr int32_t kBoxBorderFlag = 0x200;
// The effect bits of CharEffect that standard RTF has words for: shadow,
// emboss, engrave (imprint), outline, and the animation in bits 11 to 13.
constexpr int32_t kEffectCustomMask = 63;
struct EffectWord {
    int32_t bit;
    const char* on;
    const char* off;
};
const EffectWord kEffectWords[] = {{64, "\\shad1", "\\shad0"},
                                   {128, "\\embo1", "\\embo0"},
                                   {256, "\\impr1", "\\impr0"},
                                   {512, "\\outl", "\\outl0"}};
int32_t AnimationOf(int32_t effect) {
    return (effect >> 11) & 7;
}

// A paragraph inside a table cell, not the cell itself.
bool InsideCell(TParagraph* par) {
    TParagraph* cell = par && par->ParentPar() ? par->Cell() : nullptr;
    return cell && cell != par;
}

// A UTF-16 code unit as RTF's signed 16-bit number.
int32_t SignedUnit(uint32_t unit) {
    unit &= 0xFFFF;
    return unit >= 32768 ? int32_t(unit) - 65536 : int32_t(unit);
}

// clang-format off
const char* const kBorderTypes[] = {
    "\\brdrs",       "\\brdrnil",      "\\brdrth",        "\\brdrsh",        "\\brdrdb",
    "\\brdrdot",     "\\brdrdash",     "\\brdrhair",      "\\brdrinset",     "\\brdrdashsm",
    "\\brdrdashd",   "\\brdrdashdd",   "\\brdroutset",    "\\brdrtriple",    "\\brdrtnthsg",
    "\\brdrthtnsg",  "\\brdrtnthtnsg", "\\brdrtnthmg",    "\\brdrthtnmg",    "\\brdrtnthtnmg",
    "\\brdrtnthlg",  "\\brdrthtnlg",   "\\brdrtnthtnlg",  "\\brdrwavy",      "\\brdrwavydb",
    "\\brdrdashdotstr", "\\brdremboss", "\\brdrengrave",  "\\brdrframe"};

const char* const kUnderlineModes[] = {
    nullptr,      "\\ul",        "\\uld",         "\\uldash",     "\\uldashd",   "\\uldashdd",
    "\\uldb",     "\\ulhwave",   "\\ulldash",     "\\ulth",       "\\ulthd",     "\\ulthdash",
    "\\ulthdashd", "\\ulthdashdd", "\\ulthldash", "\\ululdbwave", "\\ulw",       "\\ulwave",
    "\\ulcurly"};

const char* const kParPatterns[] = {"\\bgbnil",   "\\bgbdiag",   "\\bgcross",   "\\bgdcross",
                                    "\\bgdkbdiag", "\\bgdkcross", "\\bgdkdcross", "\\bgdkfdiag",
                                    "\\bgdkhor",  "\\bgdkvert",  "\\bgfdiag",   "\\bghoriz",
                                    "\\bgvert"};
const char* const kCellPatterns[] = {
    "\\clshdnil",     "\\clbgbdiag",  "\\clbgcross",  "\\clbgdcross", "\\clbgdkbdiag",
    "\\clbgdkcross",  "\\clbgdkdcross", "\\clbgdkfdiag", "\\clbgdkhor", "\\clbgdkvert",
    "\\clbgfdiag",    "\\clbghoriz",  "\\clbgvert"};
// clang-format on

// The style bits with their words: on form, off form.
struct StyleWord {
    uint16_t bit;
    const char* on;
    const char* off;
};
const StyleWord kStyleWords[] = {
    {WPSTY_BOLD, "\\b", "\\b0"},
    {WPSTY_ITALIC, "\\i", "\\i0"},
    {WPSTY_STRIKEOUT, "\\strike1", "\\strike0"},
    {kDoubleStrikeBit, "\\striked1", "\\striked0"},
    {WPSTY_HIDDEN, "\\v1", "\\v0"},
    {WPSTY_UPPERCASE, "\\caps1", "\\caps0"},
    {WPSTY_SMALLCAPS, "\\scaps1", "\\scaps0"},
    {WPSTY_LOWERCASE, "\\lower1", "\\lower0"},
};

} // namespace

// ---- character attributes --------------------------------------------------------

TWPRTFWriter::CharState TWPRTFWriter::PlainState() const {
    CharState s;
    s.Font = 0;
    s.Size = 1200;
    return s;
}

TWPCharAttr TWPRTFWriter::RunBaseOf(TParagraph* par, bool withStyle) {
    TWPCharAttr base;
    if (!par) return base;
    par->AGetCharProps(base, withStyle, false);
    // Parent links are followed a bounded number of times, as the layout
    // follows them.
    int depth = 1;
    for (TParagraph* p = par->ParentPar(); p && p != par && depth < 64; p = p->ParentPar(), ++depth)
        p->AGetCharProps(base, true, false);
    return base;
}

TWPRTFWriter::CharState TWPRTFWriter::StateOf(uint32_t index, const TWPCharAttr& base,
                                              bool withSpans) {
    TWPAttrCache* cache = FRTFProps->Attributes();
    TWPCharAttr run, rec;
    cache->GetCharAttr(index & WPCharAttrIndexBits, run);
    if (!cache->MergeCharAttr(base, run, rec)) rec = base;
    bool spanFont = false;
    if (withSpans)
        for (TWPTextStyle* span : FSpanStyles) {
            TWPCharAttr own, merged;
            span->AGetCharProps(own, true, true);
            if (cache->MergeCharAttr(rec, own, merged)) rec = merged;
            spanFont = spanFont || own.HasCode(WPAT_CharFont);
        }
    CharState s;
    s.Size = FDefaultFontSize;
    if (rec.HasCode(WPAT_CharFont)) {
        int32_t entry = -1;
        if (run.HasCode(WPAT_CharFont) && !spanFont &&
            size_t(index & WPCharAttrIndexBits) < FontCharAttrMap.size())
            entry = FontCharAttrMap[size_t(index & WPCharAttrIndexBits)];
        if (entry < 0)
            entry = FontEntryOfName(FRTFProps->GetFontName(int16_t(rec.Value(WPAT_CharFont))));
        s.Font = entry >= 0 ? entry : 0;
    } else {
        s.Font = FDefaultFontEntry;
    }
    if (rec.HasCode(WPAT_CharFontSize) && rec.Value(WPAT_CharFontSize) > 0)
        s.Size = rec.Value(WPAT_CharFontSize);
    s.Styles = rec.Value(WPAT_CharStyleON) & rec.Value(WPAT_CharStyleMask);
    s.DoubleStrike = (s.Styles & kDoubleStrikeBit) != 0;
    if (rec.HasCode(WPAT_CharColor)) s.Color = ColorIndex(rec.Value(WPAT_CharColor));
    if (rec.HasCode(WPAT_CharBGColor)) s.BGColor = ColorIndex(rec.Value(WPAT_CharBGColor));
    if (rec.HasCode(WPAT_UnderlineColor) && rec.Value(WPAT_UnderlineColor) > 0)
        s.UlColor = ColorIndex(rec.Value(WPAT_UnderlineColor) - 1);
    if (rec.HasCode(WPAT_UnderlineMode)) s.UlMode = rec.Value(WPAT_UnderlineMode);
    if (rec.HasCode(WPAT_CharWidth)) s.Width = rec.Value(WPAT_CharWidth);
    if (rec.HasCode(WPAT_CharLevel)) s.Level = rec.Value(WPAT_CharLevel);
    if (rec.HasCode(WPAT_CharSpacing)) s.Spacing = rec.Value(WPAT_CharSpacing);
    if (rec.HasCode(WPAT_CharEffect)) s.Effect = rec.Value(WPAT_CharEffect);
    if (rec.HasCode(WPAT_CharHighlight)) s.Highlight = rec.Value(WPAT_CharHighlight);
    if (rec.HasCode(WPAT_TextLanguage)) s.Lang = rec.Value(WPAT_TextLanguage);
    if (rec.HasCode(WPAT_CharStyleSheet) && !FOptNoCharStyles)
        s.CharStyle = StyleNumber(int32_t(rec.Value(WPAT_CharStyleSheet)));
    s.Button = (s.Styles & kButtonBit) != 0;
    s.Protected = (s.Styles & WPSTY_PROTECTED) != 0 && !OptNoafsProtected();
    s.User = (s.Styles & kUserBit) != 0;
    return s;
}

bool TWPRTFWriter::WriteCharState(const CharState& want, bool force) {
    if (FStoreOptions.contains(soNoCharacterAttributes)) return true;
    bool ok = true;
    CharState cur = FCurrChar;
    // Values that have no "off" word of their own are undone by \plain.
    const bool lost = (cur.Color >= 0 && want.Color < 0) ||
                      (cur.BGColor >= 0 && want.BGColor < 0) ||
                      (cur.UlColor >= 0 && want.UlColor < 0) || (cur.Width && !want.Width) ||
                      ((cur.Effect & kEffectCustomMask) && !(want.Effect & kEffectCustomMask)) ||
                      (cur.Highlight && !want.Highlight) || (cur.Lang && !want.Lang) ||
                      (cur.CharStyle && !want.CharStyle);
    if (force || FNeedPlain || !FCharValid || lost) {
        ok = Word("\\plain");
        FNeedPlain = false;
        cur = PlainState();
        FStyleBitsPending = FStyleOnBits;
    }
    const uint16_t pending = FStyleBitsPending;
    FStyleBitsPending = 0;
    if (want.CharStyle != cur.CharStyle && want.CharStyle > 0)
        ok = ok && Word("\\cs", want.CharStyle);
    if (want.Font != cur.Font) ok = ok && Word("\\f", want.Font);
    if (want.Size != cur.Size) ok = ok && Word("\\fs", want.Size / 50);
    if (want.Color != cur.Color && want.Color >= 0) ok = ok && Word("\\cf", want.Color);
    // The shading word is what other programs read as the background of
    // characters; "cb" (or "highlight") follows for older readers.
    if (want.BGColor != cur.BGColor && want.BGColor >= 0)
        ok = ok && Word("\\chcbpat", want.BGColor) &&
             Word(FOptWriteHighlight ? "\\highlight" : "\\cb", want.BGColor);
    if (want.Width != cur.Width && want.Width) ok = ok && Word("\\charscalex", want.Width);
    if (want.Level != cur.Level) {
        if (want.Level == 0)
            ok = ok && Word(cur.Level < 32769 ? "\\up0" : "\\dn0");
        else if (want.Level < 32769)
            ok = ok && Word("\\up", want.Level);
        else
            ok = ok && Word("\\dn", want.Level - 32768);
    }
    if (want.Spacing != cur.Spacing) {
        if (want.Spacing == 0)
            ok = ok && Word("\\expnd0\\expndtw0");
        else if (want.Spacing < 32768)
            ok = ok && Word("\\expnd", want.Spacing / 5) && Word("\\expndtw", want.Spacing);
        else
            ok = ok && Word("\\expnd", (32768 - want.Spacing) / 55) &&
                 Word("\\expndtw", 32768 - want.Spacing);
    }
    if ((want.Effect & kEffectCustomMask) != (cur.Effect & kEffectCustomMask) &&
        (want.Effect & kEffectCustomMask) && !FOptNoVerboraProps)
        ok = ok && Word("\\wpcustcs", want.Effect & kEffectCustomMask);
    for (const EffectWord& w : kEffectWords)
        if ((want.Effect & w.bit) != (cur.Effect & w.bit))
            ok = ok && Word((want.Effect & w.bit) ? w.on : w.off);
    if (AnimationOf(want.Effect) != AnimationOf(cur.Effect))
        ok = ok && Word("\\animtext", AnimationOf(want.Effect));
    for (const StyleWord& w : kStyleWords) {
        const bool on = (want.Styles & w.bit) != 0;
        if (on != ((cur.Styles & w.bit) != 0) || (!on && (pending & w.bit)))
            ok = ok && Word(on ? w.on : w.off);
    }
    // Underline: a mode names its kind; the plain bit is "\ul".
    const bool ulOn = want.UlMode > 0 ? want.UlMode != 200 : (want.Styles & WPSTY_UNDERLINE) != 0;
    const bool ulWas = cur.UlMode > 0 ? cur.UlMode != 200 : (cur.Styles & WPSTY_UNDERLINE) != 0;
    if (ulOn != ulWas || (ulOn && want.UlMode != cur.UlMode) ||
        (!ulOn && (pending & WPSTY_UNDERLINE))) {
        if (!ulOn)
            ok = ok && Word("\\ulnone");
        else if (want.UlMode > 0 && want.UlMode <= 18)
            ok = ok && Word(kUnderlineModes[want.UlMode]);
        else
            ok = ok && Word("\\ul");
    }
    if (want.UlColor != cur.UlColor && want.UlColor >= 0) ok = ok && Word("\\ulc", want.UlColor);
    const uint16_t supersub = WPSTY_SUPERSCRIPT | WPSTY_SUBSCRIPT;
    if ((want.Styles & supersub) != (cur.Styles & supersub)) {
        if (want.Styles & WPSTY_SUPERSCRIPT)
            ok = ok && Word("\\super1");
        else if (want.Styles & WPSTY_SUBSCRIPT)
            ok = ok && Word("\\sub1");
        else
            ok = ok && Word("\\nosupersub1");
    }
    if (!FOptNoVerboraProps) {
        if (want.Button != cur.Button) ok = ok && Word(want.Button ? "\\wpbut1" : "\\wpbut0");
        if (want.User != cur.User) ok = ok && Word(want.User ? "\\wpuser1" : "\\wpuser0");
        if (want.Highlight != cur.Highlight && want.Highlight)
            ok = ok && Word("\\wphigh", want.Highlight);
    }
    if (want.Protected != cur.Protected && !OptNoafsProtected())
        ok = ok && Word(want.Protected ? "\\wpprot1" : "\\wpprot0");
    if (want.Lang != cur.Lang && want.Lang) ok = ok && Word("\\lang", want.Lang);
    FCurrChar = want;
    FCharValid = true;
    return ok;
}

bool TWPRTFWriter::UpdateCharAttr(uint32_t CharAttrIndex) {
    if (FCollectFieldText) return true;
    if (!FJoin.HighHalf) return WriteCharState(StateOf(CharAttrIndex, FRunBase, true), false);
    // A word between the halves of a pair parts them: the reader takes
    // the first for a character of its own.
    const bool needSpace = FNeedSpace;
    FNeedSpace = false;
    const bool ok = WriteCharState(StateOf(CharAttrIndex, FRunBase, true), false);
    if (FNeedSpace)
        NoteOtherText();
    else
        FNeedSpace = needSpace;
    return ok;
}

bool TWPRTFWriter::WriteStyleCharAttrs(TWPTextStyle* style) {
    // A style entry lists its own character attributes from the plain state.
    const CharState saved = FCurrChar;
    const bool savedValid = FCharValid;
    FCurrChar = PlainState();
    FCharValid = true;
    TWPCharAttr rec;
    style->AGetCharProps(rec, false, true);
    const int32_t idx = FRTFProps->Attributes()->GetIndex(rec);
    CharState want = StateOf(uint32_t(idx), TWPCharAttr());
    if (!rec.HasCode(WPAT_CharFontSize)) want.Size = PlainState().Size;
    // The font and size the style sets are named also when they are the
    // plain ones but its base style has others: without them the style
    // would take its base style's.
    if (TWPTextStyle* base = style->ABaseStyle(); base && base != style) {
        TWPCharAttr from;
        base->AGetCharProps(from, true, true);
        const CharState inherited =
            StateOf(uint32_t(FRTFProps->Attributes()->GetIndex(from)), TWPCharAttr());
        if (rec.HasCode(WPAT_CharFont) && from.HasCode(WPAT_CharFont) &&
            inherited.Font != want.Font)
            FCurrChar.Font = -1;
        if (rec.HasCode(WPAT_CharFontSize) && from.HasCode(WPAT_CharFontSize) &&
            inherited.Size != want.Size)
            FCurrChar.Size = -1;
    }
    const bool ok = WriteCharState(want, false);
    FCurrChar = saved;
    FCharValid = savedValid;
    return ok;
}

// ---- paragraph attributes -----------------------------------------------------------

bool TWPRTFWriter::WriteBorderWords(TWPTextStyle* par, int side, bool inherited) {
    auto get = [&](uint8_t code, int32_t& v) {
        return inherited ? Inherited(par, code, v) : par->AGet(code, v);
    };
    int32_t type = 0;
    if (!get(WPBrdLineTypeCodes[side], type) && !get(WPAT_BorderType, type)) type = 0;
    const int n = int(sizeof(kBorderTypes) / sizeof(kBorderTypes[0]));
    bool ok = Word(type >= 0 && type < n ? kBorderTypes[type] : "\\brdrs");
    int32_t v = 0;
    const bool defaults = FStoreOptions.contains(soWriteDefaultBorderProps);
    if (get(WPBrdLineWidthCodes[side], v) || get(WPAT_BorderWidth, v))
        ok = ok && Word("\\brdrw", v);
    else if (defaults)
        ok = ok && Word("\\brdrw", kDefaultBorderWidth);
    if (get(WPBrdLineColorCodes[side], v) || get(WPAT_BorderColor, v))
        ok = ok && Word("\\brdrcf", ColorIndex(v));
    else if (defaults)
        ok = ok && Word("\\brdrcf", ColorIndex(FRTFProps->BlackColorIndex));
    static const uint8_t padding[] = {WPAT_PaddingLeft, WPAT_PaddingTop, WPAT_PaddingRight,
                                      WPAT_PaddingBottom};
    if (side < 4 || side == WPBrdAllLinesEntry) {
        int32_t pad = 0;
        if ((side >= 4 || !get(padding[side], pad)) && !get(WPAT_PaddingAll, pad)) pad = 0;
        if (pad > 0) ok = ok && Word("\\brsp", pad);
    }
    return ok;
}

bool TWPRTFWriter::WriteBorderSide(TWPTextStyle* par, int side, const char* word, bool inherited) {
    return Word(word) && WriteBorderWords(par, side, inherited);
}

bool TWPRTFWriter::WriteParBorders(TWPTextStyle* par, int32_t borders, bool inherited) {
    if (!borders) return true;
    bool ok = true;
    const int32_t all = WPBrdLineFlags[brdLeft] | WPBrdLineFlags[brdTop] |
                        WPBrdLineFlags[brdRight] | WPBrdLineFlags[brdBottom];
    if ((borders & all) == all) {
        ok = Word("\\box\\brdrs");
    } else if (borders & kBoxBorderFlag) {
        // A box read as one ("\box" with the words of all four lines) is
        // written as one.
        ok = Word("\\box") && WriteBorderWords(par, WPBrdAllLinesEntry, inherited);
    }
    const std::pair<TWPBrdLine, const char*> sides[] = {
        {brdLeft, "\\brdrl"}, {brdRight, "\\brdrr"}, {brdTop, "\\brdrt"}, {brdBottom, "\\brdrb"}};
    for (const auto& [side, word] : sides)
        if (borders & WPBrdLineFlags[side]) ok = ok && WriteBorderSide(par, side, word, inherited);
    return ok;
}

bool TWPRTFWriter::WriteTabs(TWPTextStyle* par) {
    bool ok = true;
    static const char* const kinds[] = {nullptr, "\\tqr", "\\tqc", "\\tqdec", "\\tb"};
    static const char* const fills[] = {nullptr,  "\\tldot", "\\tlmdot", "\\tlhyph",
                                        "\\tlul", "\\tlth",  "\\tleq",   "\\tlarrow"};
    for (int i = 0; i < par->TabstopCount() && ok; ++i) {
        int32_t pos = 0, color = 0;
        TTabFill fill = tkNoFill;
        TTabKind kind = tkLeft;
        if (!par->TabstopGet(i, pos, color, fill, kind)) continue;
        if (int(kind) > 0 && int(kind) < 5) ok = Word(kinds[kind]);
        if (int(fill) > 0 && int(fill) < 8) ok = ok && Word(fills[fill]);
        if (color > 0 && !FOptNoVerboraProps) ok = ok && Word("\\tbxcolor", ColorIndex(color));
        ok = ok && Word("\\tx", pos);
    }
    return ok;
}

// The shading words of a paragraph, a cell or a style. The engine tints
// the background colour (or, without one, the pattern colour) by the
// shading percentage on white; in RTF the percentage mixes the pattern
// colour ("cfpat") over the background ("cbpat"), a missing pattern colour
// being black. A background colour tinted without a pattern colour of its
// own therefore goes out as the pattern colour over no background: 20 %
// black is light grey, not black. A white background keeps its words (the
// engine tints it black, as RTF mixes it), and so does a full one. Done for
// cells and style-sheet entries: other programs draw a paragraph's
// background colour alone, which its words keep.
TWPRTFWriter::ShadingWords
TWPRTFWriter::ShadingWordsOf(const std::function<bool(uint8_t, int32_t&)>& get, bool mixed) const {
    ShadingWords w;
    for (uint8_t code : {WPAT_FGColor, WPAT_BGColor, WPAT_ShadingValue, WPAT_ShadingType}) {
        int32_t v = 0;
        if (get(code, v)) w.Set(code, v);
    }
    const int32_t fg = w.Value(WPAT_FGColor), bg = w.Value(WPAT_BGColor);
    const int32_t percent = w.Value(WPAT_ShadingValue);
    if (mixed && fg <= 0 && bg > 0 && percent > 0 && percent < 100 &&
        (FRTFProps->GetColorTable(bg) & 0xFFFFFF) != 0xFFFFFF) {
        w.Clear(WPAT_BGColor);
        w.Set(WPAT_FGColor, bg);
    }
    return w;
}

bool TWPRTFWriter::WriteShading(TWPTextStyle* par, bool cell, ParMode mode) {
    bool ok = true;
    // A cell is written with its style's shading where it has none of its
    // own: other programs and the reader take a cell's shading from its
    // words only.
    TWPTextStyle* cellStyle = cell ? par->ABaseStyle() : nullptr;
    const bool ownShading = par->AHasAttrib(WPAT_ShadingValue) || par->AHasAttrib(WPAT_FGColor) ||
                            par->AHasAttrib(WPAT_BGColor);
    const ShadingWords words = ShadingWordsOf(
        [&](uint8_t code, int32_t& v) {
            if (mode == ParMode::Full) return InheritedBox(par, code, v);
            if (par->AGet(code, v)) return true;
            if (!cellStyle || (code == WPAT_ShadingType && ownShading)) return false;
            return cellStyle->AGetInherited(code, v);
        },
        cell || mode == ParMode::StyleEntry);
    auto changed = [&](uint8_t code, bool has, int32_t v) {
        if (cell || mode != ParMode::Differential) return has;
        const int32_t prev = FCurrParHas[code] ? FCurrParAttr[code] : 0;
        const int32_t now = has ? v : 0;
        FCurrParHas[code] = has;
        FCurrParAttr[code] = now;
        return now != prev;
    };
    int32_t v = 0;
    bool has = words.Get(WPAT_FGColor, v);
    if (changed(WPAT_FGColor, has, v) && has)
        ok = Word(cell ? "\\clcfpat" : "\\cfpat", ColorIndex(v));
    has = words.Get(WPAT_BGColor, v);
    if (changed(WPAT_BGColor, has, v) && has)
        ok = ok && Word(cell ? "\\clcbpat" : "\\cbpat", ColorIndex(v));
    has = words.Get(WPAT_ShadingValue, v);
    if (changed(WPAT_ShadingValue, has, v) && has && !(cell && v == 100))
        ok = ok && Word(cell ? "\\clshdng" : "\\shading", int64_t(v) * 100);
    has = words.Get(WPAT_ShadingType, v);
    if (changed(WPAT_ShadingType, has, v) && has && v >= 2 && v <= 14)
        ok = ok && Word(cell ? kCellPatterns[v - 2] : kParPatterns[v - 2]);
    return ok;
}

bool TWPRTFWriter::Inherited(TWPTextStyle* style, uint8_t code, int32_t& value) {
    // Asked for one paragraph many times in a row.
    if (style != FInheritedStyle) {
        FInheritedStyle = style;
        FInheritedPar = dynamic_cast<TParagraph*>(style);
    }
    return FInheritedPar ? FInherited.Get(FInheritedPar, code, value)
                         : style->AGetInherited(code, value);
}

bool TWPRTFWriter::InheritedBox(TWPTextStyle* style, uint8_t code, int32_t& value) {
    auto* par = dynamic_cast<TParagraph*>(style);
    if (InsideCell(par)) return par->TWPTextStyle::AGetInherited(code, value);
    return Inherited(style, code, value);
}

int32_t TWPRTFWriter::OnOnlyWords(TWPTextStyle* par, bool inherited) {
    auto on = [&](uint8_t code) {
        int32_t v = 0;
        return (inherited ? Inherited(par, code, v) : par->AGet(code, v)) && v != 0;
    };
    int32_t words = 0;
    if (!OptNoafsProtected() && !FOptNoVerboraProps && on(WPAT_ParProtected)) words |= 1;
    if (on(WPAT_ParKeep)) words |= 2;
    if (!OptIgnoreKeepN() && on(WPAT_ParKeepN)) words |= 4;
    // Widow control switched on or off for the paragraph, as it was read:
    // other programs know it only by these words.
    int32_t flags = 0;
    if (inherited ? Inherited(par, WPAT_ParFlags, flags) : par->AGet(WPAT_ParFlags, flags)) {
        if (flags & kParFlagWidowControl)
            words |= 8;
        else if (flags & kParFlagNoWidowControl)
            words |= 16;
    }
    return words;
}

bool TWPRTFWriter::WriteParAttrs(TWPTextStyle* par, ParMode mode, bool isCell) {
    bool ok = true;
    auto get = [&](uint8_t code, int32_t& v) {
        if (mode == ParMode::Full) return Inherited(par, code, v);
        if (mode == ParMode::InCell &&
            (code == WPAT_IndentLeft || code == WPAT_IndentFirst || code == WPAT_IndentRight))
            return par->AGet(code, v) || Inherited(par, code, v);
        return par->AGet(code, v);
    };
    // Differential: a word only when the value differs from the previous
    // paragraph's; in full: always, 0 standing in for a missing value.
    auto value = [&](uint8_t code, bool always, int32_t& out) {
        int32_t v = 0;
        const bool has = get(code, v);
        out = has ? v : 0;
        const int32_t prev = FCurrParHas[code] ? FCurrParAttr[code] : 0;
        FCurrParHas[code] = true;
        FCurrParAttr[code] = out;
        if (mode != ParMode::Differential) return has || always;
        return out != prev;
    };
    int32_t v = 0;
    if (value(WPAT_IndentLeft, true, v)) ok = Word("\\li", v);
    if (value(WPAT_IndentFirst, true, v)) ok = ok && Word("\\fi", v);
    if (value(WPAT_IndentRight, true, v)) ok = ok && Word("\\ri", v);
    if (value(WPAT_SpaceBefore, true, v)) ok = ok && Word("\\sb", v);
    if (value(WPAT_SpaceAfter, true, v)) ok = ok && Word("\\sa", v);
    const int32_t onOnly = OnOnlyWords(par, mode == ParMode::Full);
    FLastOnOnlyWords = onOnly;
    if (onOnly & 1) ok = ok && Word("\\wpparprot1");
    // The line spacing as the layout takes it: the paragraph's own (an
    // absolute one over an empty percentage), else, in full, its style's;
    // never the style's percentage over the paragraph's own absolute one.
    int32_t lh = 0, sb = 0;
    bool ownLH = par->AGet(WPAT_LineHeight, lh), ownSB = par->AGet(WPAT_SpaceBetween, sb);
    if (ownLH && lh == 0 && ownSB && sb != 0) ownLH = false;
    if (!ownLH && !ownSB && mode == ParMode::Full) {
        ownLH = Inherited(par, WPAT_LineHeight, lh);
        ownSB = Inherited(par, WPAT_SpaceBetween, sb);
    }
    const bool hasLH = ownLH && lh > 0;
    const bool hasSB = ownSB && sb != 0;
    const int32_t prevLH = FCurrParHas[WPAT_LineHeight] ? FCurrParAttr[WPAT_LineHeight] : 0;
    const int32_t prevSB = FCurrParHas[WPAT_SpaceBetween] ? FCurrParAttr[WPAT_SpaceBetween] : 0;
    const bool diff = mode == ParMode::Differential;
    if (hasLH) {
        if (!diff || lh != prevLH)
            ok = ok && Word("\\sl", std::lround(double(lh) * 240.0 / 100.0)) && Word("\\slmult1");
        FLastWasSLMULT1 = true;
    } else if (hasSB) {
        if (!diff || sb != prevSB || prevLH) {
            if (!diff || FLastWasSLMULT1) ok = ok && Word("\\slmult0");
            ok = ok && Word("\\sl", sb);
        }
        FLastWasSLMULT1 = false;
    } else if (prevLH || prevSB) {
        // Also in full: a styled paragraph after one of the same style is
        // written without "\\pard", which alone resets the spacing.
        ok = ok && Word("\\sl", 0);
        FLastWasSLMULT1 = false;
    }
    FCurrParHas[WPAT_LineHeight] = FCurrParHas[WPAT_SpaceBetween] = true;
    FCurrParAttr[WPAT_LineHeight] = hasLH ? lh : 0;
    FCurrParAttr[WPAT_SpaceBetween] = hasSB ? sb : 0;
    if (mode != ParMode::Differential || !par->TabWords().empty()) ok = ok && WriteTabs(par);
    {
        int32_t a = 0;
        bool has = get(WPAT_Alignment, a);
        if (mode == ParMode::InCell) {
            auto* p = dynamic_cast<TParagraph*>(par);
            a = p ? p->AGetDefInherited(WPAT_Alignment, 0) : a;
            has = true;
        }
        const int32_t prev = FCurrParHas[WPAT_Alignment] ? FCurrParAttr[WPAT_Alignment] : 0;
        const int32_t now = has ? a : 0;
        FCurrParHas[WPAT_Alignment] = true;
        FCurrParAttr[WPAT_Alignment] = now;
        if ((diff && now != prev) || (!diff && (has || mode == ParMode::Full))) {
            static const char* const words[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
            ok = ok && Word(now >= 0 && now <= 3 ? words[now] : "\\ql");
        }
    }
    if (!isCell && get(WPAT_VertAlignment, v)) {
        static const char* const words[] = {"\\vertalt", "\\vertalc", "\\vertalb", "\\vertalj"};
        ok = ok && Word(v >= 0 && v <= 3 ? words[v] : "\\vertalt");
    }
    if (!FOptNoVerboraProps) {
        if (par->AGet(WPAT_ParID, v) && v) ok = ok && Word("\\wpparid", v);
        if (par->AGet(WPAT_ParFlags, v) && (v & 0xFF)) ok = ok && Word("\\wpparflg", v & 0xFF);
    }
    if (onOnly & 4) ok = ok && Word("\\keepn");
    if (onOnly & 2) ok = ok && Word("\\keep");
    if (onOnly & 8) ok = ok && Word("\\widctlpar");
    if (onOnly & 16) ok = ok && Word("\\nowidctlpar");
    const bool noWrap = get(WPAT_NoWrap, v) && v;
    if (noWrap)
        ok = ok && Word("\\nowwrap1");
    else if (FLastNoWrap && diff)
        ok = ok && Word("\\nowwrap0");
    FLastNoWrap = noWrap;
    return ok;
}

bool TWPRTFWriter::WriteNumbering(TParagraph* par, bool inCell) {
    if (!FRTFProps->NumberStyles() || OptNoNumStyles() || FOptNoNumberProps) return true;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* e = FRTFProps->NumberStyles()->FindParNumberStyle(par, level, skip);
    if (FStoreOptions.contains(soSaveOldPNNumbering))
        return inCell || !e ? true : WriteOldNumbering(par, e, skip);
    // A paragraph that starts its style's list again goes on in the next
    // list written for the style, and the paragraphs after it at its level
    // or deeper; one further up goes back to the list it stood in.
    if (e && e->Group() < 1 && par != FRestartPar && FBaseListIds.contains(e->id())) {
        FRestartPar = par;
        std::vector<ListRun>& runs = FListRuns[e->id()];
        while (!runs.empty() && level < runs.back().level)
            runs.pop_back();
        int32_t start = 0;
        auto next = FRestartListIds.find(e->id());
        if (next != FRestartListIds.end() && !next->second.empty() &&
            FSingleStyleWritten[e->id()] && par->AGet(WPAT_NumberStart, start) && start > 0) {
            runs.push_back({next->second.front(), level});
            next->second.erase(next->second.begin());
        }
        FListIds[e->id()] = runs.empty() ? FBaseListIds[e->id()] : runs.back().id;
        FSingleStyleWritten[e->id()] = true;
    }
    // A paragraph that starts an outline again at its first level goes on
    // in the next list written for the outline, and the outline's
    // paragraphs after it too.
    if (e && e->Group() > 0 && par != FRestartPar) {
        FRestartPar = par;
        int32_t start = 0;
        auto next = FGroupRestartListIds.find(e->Group());
        if (next != FGroupRestartListIds.end() && !next->second.empty() &&
            FGroupWritten[e->Group()] && e->LevelInGroup() == 1 &&
            par->AGet(WPAT_NumberStart, start) && start > 0) {
            FGroupListIds[e->Group()] = next->second.front();
            next->second.erase(next->second.begin());
        }
        FGroupWritten[e->Group()] = true;
    }
    const int32_t id = ListIdOf(e);
    if (id <= 0) return true;
    const bool outline = e->Group() > 0;
    // A single style's paragraph stands at its own level where the style's
    // list has it.
    const int32_t own = level >= 2 && level <= SingleStyleLevels(e->id()) ? level - 1 : 0;
    bool ok = Word("\\ls", id);
    if (!inCell) ok = ok && Word("\\ilvl", outline ? std::max(e->LevelInGroup() - 1, 0) : own);
    if (skip) return ok && Word("\\pnlvlcont");
    if (inCell) return ok;
    return ok && WriteNumberText(par, e, "\\listtext");
}

int32_t TWPRTFWriter::ListIdOf(const TWPRTFStyleElement* e) const {
    if (!FUseLSListSyntax || !e) return 0;
    if (e->Group() > 0) {
        const auto it = FGroupListIds.find(e->Group());
        return it != FGroupListIds.end() ? it->second : 0;
    }
    const auto it = FListIds.find(e->id());
    return it != FListIds.end() ? it->second : 0;
}

int32_t TWPRTFWriter::ListIdOf(TParagraph* par) const {
    if (!FRTFProps->NumberStyles() || OptNoNumStyles() || FOptNoNumberProps ||
        FStoreOptions.contains(soSaveOldPNNumbering))
        return 0;
    int32_t level = 0;
    bool skip = false;
    return ListIdOf(FRTFProps->NumberStyles()->FindParNumberStyle(par, level, skip));
}

// The number as the paragraph shows it, in a group that readers which do
// not number paragraphs themselves print before the text.
bool TWPRTFWriter::WriteNumberText(TParagraph* par, TWPRTFStyleElement* e, const char* word) {
    if (FStoreOptions.contains(soDontSaveListText)) return true;
    TWPTextStyle* ns = nullptr;
    const QString text = par->GetNumberText(ns);
    if (text.isEmpty()) return true;
    auto* num = dynamic_cast<TWPRTFNumberingStyle*>(e);
    bool ok = Raw("{") && Word(word);
    if (num && !num->Font().isEmpty()) {
        const int32_t entry = FontEntryOfName(num->Font());
        if (entry >= 0) ok = ok && Word("\\f", entry);
    }
    // Else the size of the paragraph's first characters.
    const uint32_t first =
        par->CharCount > 0 && !par->CharAttr.empty() ? par->CharAttr[0] : par->LoadedCharAttr();
    const int32_t size =
        num && num->Size() > 0 ? num->Size() * 100 : StateOf(first, FRunBase, false).Size;
    // The group's words end with it: the state outside stays as it was.
    return ok && Word("\\fs", size / 50) && Raw(" ") && WriteTranslatedString(text) &&
           Word("\\tab") && Raw("}");
}

namespace {

// The "\pn" word of a numbering kind; bullet-like kinds are bullets.
const char* OldNumberingWord(TWPNumberStyle s) {
    switch (s) {
    case wp_1:
    case wp_01:
        return "\\pndec";
    case wp_lg_i:
        return "\\pnucrm";
    case wp_i:
        return "\\pnlcrm";
    case wp_lg_a:
        return "\\pnucltr";
    case wp_a:
        return "\\pnlcltr";
    case wp_1st:
        return "\\pnord";
    case wp_One:
        return "\\pncard";
    case wp_First:
        return "\\pnordt";
    default:
        return "\\pnlvlblt";
    }
}

} // namespace

// Paragraphs of one numbering share one "{\*\pn" definition: the group
// around them opens before the first and stays open until the numbering
// changes (the paragraph start closes it together with its "\pard").
bool TWPRTFWriter::WriteOldNumbering(TParagraph* par, TWPRTFStyleElement* e, bool skip) {
    bool ok = true;
    if (!FCloseNumberBracket || FOpenPNStyle != e->id()) {
        ok = CloseNumberGroup();
        auto* num = dynamic_cast<TWPRTFNumberingStyle*>(e);
        TWPTextStyle* ts = e->TextStyle();
        ok = ok && Raw("{") && Word("{\\*\\pn\\pnlvlbody");
        FCloseNumberBracket = true;
        FOpenPNStyle = e->id();
        if (num) {
            ok = ok && Word(OldNumberingWord(num->Style()));
            if (!num->Font().isEmpty()) {
                const int32_t entry = FontEntryOfName(num->Font());
                if (entry >= 0) ok = ok && Word("\\pnf", entry);
            }
            if (num->Size() > 0) ok = ok && Word("\\pnfs", num->Size() * 2);
            if (num->Indent() > 0) ok = ok && Word("\\pnindent", num->Indent());
            int32_t v = 0;
            if (ts->AGet(WPAT_Number_STARTAT, v) && v > 0) ok = ok && Word("\\pnstart", v);
            if (num->UsePrev()) ok = ok && Word("\\pnprev");
            const QString before = num->TextB(), after = num->TextA();
            if (!before.isEmpty()) ok = ok && Group("{\\pntxtb ", before, "}");
            if (!after.isEmpty()) ok = ok && Group("{\\pntxta ", after, "}");
        }
        ok = ok && Raw("}");
    }
    if (skip) return ok && Word("\\pnlvlcont");
    return ok && WriteNumberText(par, e, "\\pntext");
}

// The numbering style whose old-style group a paragraph belongs to (0 for
// none).
int32_t TWPRTFWriter::OldNumberingId(TParagraph* par) const {
    if (!FStoreOptions.contains(soSaveOldPNNumbering) || !FRTFProps->NumberStyles()) return 0;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* e = FRTFProps->NumberStyles()->FindParNumberStyle(par, level, skip);
    return e ? e->id() : 0;
}

// Where the selection starts and ends, and which cells are selected, for a
// reader that restores the selection (not on the clipboard).
bool TWPRTFWriter::WriteSelectionMarks(TParagraph* par) {
    if (!FStoreOptions.contains(soSelectionMarker) || Switches.FClipboardOperation ||
        FOptNoVerboraProps)
        return true;
    bool ok = true;
    if (par->prop.contains(paprCellIsSelected)) ok = Word("\\wpcellsel");
    TWPRTFDataCursor* cursor = FRTFDataCollection->Cursor();
    if (!cursor || !cursor->IsSelected(true)) return ok;
    int32_t spos = 0, epos = 0;
    const TParagraph* s = cursor->GetBlockStart(spos);
    const TParagraph* e = cursor->GetBlockEnd(epos);
    if (par == s) ok = ok && Word("\\wpparsel", spos);
    if (par == e) ok = ok && Word("\\wpparsel", epos);
    return ok;
}

// ---- paragraphs ---------------------------------------------------------------------------

bool TWPRTFWriter::WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                                       TWPTextStyle* Style) {
    (void)Style;
    last_charattr_index = kNoCharAttr;
    NoteOtherText(); // a new paragraph has no symbol to join
    if (!par || ParagraphType == wpIsTableTemplateList) return false;
    bool ok = true;
    const bool sectionsOn = SectionsOn();
    const bool isCellPar = par == FCellStarted;
    FCellStarted = nullptr;
    if (!isCellPar) {
        if (sectionsOn && StartsSectionBreak(par)) {
            ok = WriteSectionBreak(par, par->prop.contains(paprNewPage) && !OptNoPageBreaks());
        } else if (ChangesColumns(par) && !FFirstParWritten) {
            // The first section's columns, before its first paragraph.
            FWritingColumns = ColumnsOf(par);
            ok = WriteColumnWords(FWritingColumns);
        } else if (ChangesColumns(par)) {
            // Other columns go on in a section of their own, on the same
            // page unless the paragraph asks for a new one.
            ok = WriteSectionBreak(par, par->prop.contains(paprNewPage) && !OptNoPageBreaks(),
                                   FWritingSection);
        } else if (par->prop.contains(paprNewPage) && FFirstParWritten && !OptNoPageBreaks() &&
                   FWritingTable == 0) {
            ok = Word("\\page");
        } else if (par->prop.contains(paprNewColumn) && FFirstParWritten && !OptNoPageBreaks() &&
                   FWritingTable == 0) {
            ok = Word("\\column");
        }
    }
    FFirstParWritten = true;
    if (ParagraphType >= wpIsReportGroup && ParagraphType <= wpIsReportFooterBand &&
        !FOptNoVerboraProps) {
        const QString settings = WPSyncBandParagraph(par);
        ok = ok && Group("{\\*\\wpmergepar{", settings, "}}");
        // The band's variable text is kept in the string store.
        int32_t nr = 0;
        const QString var =
            par->AGet(WPAT_BANDPAR_2, nr) && nr ? par->ANumberToString(nr) : QString();
        if (!var.isEmpty()) ok = ok && Group("{\\*\\wpmergevar{", var, "}}");
        ok = ok && Word("\\wpmergestart");
    }
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    const int32_t styleNr = par->Style() > 0 ? StyleNumber(par->Style()) : 0;
    // A styled paragraph is written in full: with the borders of its style
    // too, which other programs do not take from the style sheet (inside a
    // cell not the cell's lines: they are drawn around no paragraph).
    int32_t borders = 0;
    if (!(styleNr > 0 ? InheritedBox(par, WPAT_BorderFlags, borders)
                      : par->AGet(WPAT_BorderFlags, borders)))
        borders = 0;
    FRunBase = RunBaseOf(par, styleNr > 0 && styles);
    FStyleOnBits = 0;
    if (TWPRTFStyleElement* e = styleNr > 0 && styles ? styles->GetStyle(par->Style()) : nullptr;
        e && e->TextStyle()) {
        TWPCharAttr own;
        e->TextStyle()->AGetCharProps(own, true, true);
        FStyleOnBits = uint16_t(own.Value(WPAT_CharStyleON) & own.Value(WPAT_CharStyleMask));
    }
    if (!isCellPar) {
        // Closing an old-style numbering group ends the paragraph state
        // inside it: what follows starts afresh.
        const bool pnChange = FCloseNumberBracket && OldNumberingId(par) != FOpenPNStyle;
        // Tab stops and shading have no words that take them back: a
        // paragraph that drops or changes them starts from \pard.
        bool shadingGone = false;
        for (uint8_t code : {WPAT_FGColor, WPAT_BGColor, WPAT_ShadingValue, WPAT_ShadingType}) {
            int32_t v = 0;
            if (FCurrParHas[code] && FCurrParAttr[code] != 0 && (!par->AGet(code, v) || v == 0))
                shadingGone = true;
        }
        const bool tabsChanged = !FLastTabWords.empty() && par->TabWords() != FLastTabWords;
        // A paragraph after a list paragraph that is in no list leaves it.
        const bool listed = ListIdOf(par) > 0;
        const bool needPard = FNeedPard || styleNr != FLastParStyle || par->CharCount == 0 ||
                              borders != FLastBorderFlags || pnChange || shadingGone ||
                              tabsChanged || (FLastParListed && !listed) ||
                              (FLastOnOnlyWords & ~OnOnlyWords(par, styleNr > 0)) != 0;
        if (needPard) {
            ok = ok && CloseNumberGroup() && Word("\\pard");
            if (FWritingTable > 0) ok = ok && Word("\\intbl");
            if (FWritingTable > 1) ok = ok && Word("\\itap", FWritingTable);
            if (FNeedPlain) {
                ok = ok && Word("\\plain");
                FNeedPlain = false;
                FCurrChar = PlainState();
                FCharValid = true;
            }
            FCurrParHas.fill(false);
            FLastWasSLMULT1 = false;
            FLastNoWrap = false;
            FLastOnOnlyWords = 0;
            FNeedPard = false;
            ok = ok && WriteParBorders(par, borders, styleNr > 0);
        }
        if (par->prop.contains(paprHidden) && !FOptNoVerboraProps)
            ok = ok && Word("\\wpparhide", 1);
        const bool rtl = par->prop.contains(paprRightToLeft);
        if (rtl)
            ok = ok && Word("\\rtlpar");
        else if (FLastWasRTL)
            ok = ok && Word("\\ltrpar");
        FLastWasRTL = rtl;
        if (styleNr > 0) {
            ok = ok && Word("\\plain\\s", styleNr);
            FCurrChar = PlainState();
            FCharValid = true;
            FStyleBitsPending = FStyleOnBits;
        } else if (FLastParHadStyle) {
            ok = ok && Word("\\s0");
        }
        ok = ok && WriteNumbering(par, false);
        // A paragraph that restarts its numbering.
        int32_t start = 0;
        if (!OptNoNumStyles() && par->AGet(WPAT_NumberStart, start) && start > 0)
            ok = ok && Word("\\pnstart", start);
        // A paragraph inside a cell is laid out with its cell's indents;
        // other programs would take the document's default paragraph
        // ("Normal", by name) for what is not written: it is written in
        // full too. So is one of a header or footer (the empty paragraph
        // after a footer's table took Normal's space after and lifted the
        // footer).
        const bool inCell =
            InsideCell(par) ||
            (FRTFData && (FRTFData->Kind() == wpIsHeader || FRTFData->Kind() == wpIsFooter));
        ok = ok &&
             WriteParAttrs(par,
                           styleNr > 0 ? ParMode::Full
                           : inCell    ? ParMode::InCell
                                       : ParMode::Differential,
                           false) &&
             WriteShading(par, false, styleNr > 0 ? ParMode::Full : ParMode::Differential);
        int32_t outline = 0;
        if (Inherited(par, WPAT_ParIsOutline, outline) && outline > 0) {
            ok = ok && Word("\\toc", outline);
            FLastOutlineNr = outline;
        } else if (FLastOutlineNr) {
            ok = ok && Word("\\toc", 0);
            FLastOutlineNr = 0;
        }
        int32_t maxLength = 0;
        if (!FOptNoVerboraProps && par->AGet(WPAT_paresK, maxLength) && maxLength)
            ok = ok && Word("\\wpmaxpar", maxLength);
        ok = ok && WriteSelectionMarks(par);
        FLastParStyle = styleNr;
        FLastParHadStyle = styleNr > 0;
        FLastBorderFlags = borders;
        FLastParListed = listed;
        FLastTabWords = par->TabWords();
    } else {
        ok = ok && WriteNumbering(par, true) && WriteSelectionMarks(par);
    }
    if (!OptNoParNames() && !par->Name().isEmpty() && !FOptNoVerboraProps)
        ok = ok && Group("{\\*\\wpparname{", par->Name(), "}}");
    // An empty paragraph is as high as the font it gives its characters: its
    // own default attributes, else its style's, else the document's. The
    // reader gives it the character state it stands in, which is the last
    // text's (or none at the start): the state is written for it.
    if (par->CharCount == 0)
        ok = ok && WriteCharState(StateOf(par->LoadedCharAttr(), FRunBase, false), false);
    return ok;
}

namespace {

bool IsRowCell(const TParagraph* p) {
    return p && p->ParentPar() && p->ParentPar()->ParagraphType() == wpIsTableRow;
}

bool LastInItsCell(const TParagraph* p, bool noOwnWords);

// Whether a report group is followed by its end marker. A group alone in
// its level needs none, nor does one that ends its cell in a table: the
// cell's end ends the group too.
bool WritesGroupEnd(const TParagraph* group, bool noOwnWords, bool inTable) {
    if (noOwnWords || (!group->NextPar() && !group->PrevPar())) return false;
    return !(inTable && !group->NextPar() && LastInItsCell(group, noOwnWords));
}

// Whether nothing is written in a cell after `p` (its children aside): `p`
// is the cell's last child, or the last child of a report group that is,
// where that group writes no end marker.
bool LastInItsCell(const TParagraph* p, bool noOwnWords) {
    for (; p && !p->NextPar(); p = p->ParentPar()) {
        const TParagraph* up = p->ParentPar();
        if (IsRowCell(up)) return true;
        if (!up || up->ParagraphType() != wpIsReportGroup || WritesGroupEnd(up, noOwnWords, true))
            return false;
    }
    return false;
}

} // namespace

bool TWPRTFWriter::WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) {
    (void)ParagraphType;
    if (!NeedNL || !par) return true;
    const bool inTable = FWritingTable > 0;
    // A cell is a child of a row; its own text, or the last paragraph in
    // it, ends with \cell rather than \par. A report group's children (and
    // its end marker) follow it in the cell.
    const bool lastOfCell =
        inTable &&
        (IsRowCell(par) ? !par->ChildPar()
                        : !(par->ParagraphType() == wpIsReportGroup && par->ChildPar()) &&
                              LastInItsCell(par, FOptNoVerboraProps));
    const bool lastOfFootnote =
        FRTFData && FRTFData->Kind() == wpIsFootnote && !par->NextPar() && !par->ParentPar();
    if (lastOfCell || lastOfFootnote) return CloseField() && CRLF();
    // Fields still open close before the paragraph mark where no more text
    // follows for them: at the end of the text, and before a table or a
    // section break, whose start closes them anyway. After the mark the
    // reader would take the closing for the start of one more paragraph.
    const TParagraph* next = par->Next();
    const bool closes = !next || next->IsTable() ||
                        (SectionsOn() && (StartsSectionBreak(next) || ChangesColumns(next)));
    bool ok = !closes || CloseField();
    ok = ok && Word("\\par");
    return ok && CRLF();
}

bool TWPRTFWriter::WriteLevelEnd(TParagraph* par) {
    if (!par || par->ParagraphType() != wpIsReportGroup ||
        !WritesGroupEnd(par, FOptNoVerboraProps, FWritingTable > 0))
        return true;
    const QString settings = WPSyncBandParagraph(par);
    return Group("{\\*\\wpmergepar{", settings, "}}") && Word("\\wpmergeend") && Word("\\pard") &&
           Word("\\par") && CRLF();
}

bool TWPRTFWriter::WriteHyphen() {
    return Raw("\\-");
}

// ---- characters ------------------------------------------------------------------------------

bool TWPRTFWriter::WriteUnicode(uint32_t unit) {
    return Raw("\\u") && WriteInteger(SignedUnit(unit)) && Raw(" ?");
}

uint8_t TWPRTFWriter::EscapesInCurrentFont() const {
    const size_t font = size_t(std::max(FCharValid ? FCurrChar.Font : FDefaultFontEntry, 0));
    return font < FFontEscapes.size() ? FFontEscapes[font] : uint8_t(kEscapesAsCodePoints);
}

bool TWPRTFWriter::EndSymbolBefore() {
    if (!FJoin.LastSymbol || FJoin.Ended) return true;
    FJoin.Ended = true;
    return Raw("\\u-497\\'3f"); // U+FE0F
}

bool TWPRTFWriter::WriteUnicodeChar(uint16_t c) {
    constexpr uint16_t kJoiner = 0x200D, kSelector = 0xFE0F, kToneHighHalf = 0xD83C;
    const uint8_t escapes = EscapesInCurrentFont();
    if (escapes == kEscapesAsPlain) {
        NoteOtherText();
        return WriteUnicode(c);
    }
    if (QChar::isLowSurrogate(c) && FJoin.HighHalf) {
        // The pair is a code point above U+FFFF: a symbol of its own (one
        // that could join was ended before its first half).
        FJoin.HighHalf = false;
        FJoin.LastSymbol = true;
        FJoin.Ended = false;
        return WriteUnicode(c);
    }
    if (FJoin.HighHalf) NoteOtherText();
    bool ok = true;
    if (QChar::isHighSurrogate(c)) {
        // The skin tones begin with this half.
        if (c == kToneHighHalf) ok = EndSymbolBefore();
        FJoin.HighHalf = true;
        return ok && WriteUnicode(c);
    }
    if (c == kJoiner || c == kSelector) ok = EndSymbolBefore();
    if (c < 256 && FCodePage == 1252) {
        // Read through the code page table, past the code point path.
        FJoin.LastSymbol = false;
    } else {
        FJoin.LastSymbol = !QChar::isSurrogate(c) && (escapes == kEscapesAsSymbols || c == 0xFFFF);
        FJoin.Ended = false;
    }
    return ok && WriteUnicode(c);
}

bool TWPRTFWriter::WriteCharAfterSymbol(uint16_t aChar) {
    // Every form but a "\u" escape reads back as a character or an object
    // of its own: the escape takes the state back.
    FJoinSaved = FJoin;
    NoteOtherText();
    FJoinAside = true;
    const bool ok = WriteChar(aChar);
    FJoinAside = false;
    return ok;
}

bool TWPRTFWriter::WriteChar(uint16_t aChar) {
    if (LockWriting > 0) return true;
    if (FCollectFieldText) {
        FRemoved_fldrslt += QChar(char16_t(aChar));
        return true;
    }
    if (aChar == 13) return true;
    if (FJoin.LastSymbol | FJoin.HighHalf) [[unlikely]]
        return WriteCharAfterSymbol(aChar);
    switch (aChar) {
    case 9:
        return Word("\\tab");
    case 10:
        return Word("\\line");
    case '\\':
        return Raw("\\\\");
    case '{':
        return Raw("\\{");
    case '}':
        return Raw("\\}");
    case 0x2013:
        return Word("\\endash");
    case 0x2014:
        return Word("\\emdash");
    case 0x2022:
        return Word("\\bullet");
    case kNoBreakHyphen:
        return Raw("\\_");
    default:
        break;
    }
    // In a font of another code page a byte would read back as that page's
    // character.
    const size_t font = size_t(std::max(FCurrChar.Font, 0));
    const bool foreignFont = aChar >= 128 && FCharValid && font < FFontForeignCodePage.size() &&
                             FFontForeignCodePage[font] != 0;
    if (aChar == 0x20AC && FCodePage == 1252 && !FOptASCIIMode && !foreignFont) return Raw("\\'80");
    // U+0080..U+009F are controls that cp1252 has no byte for: "\'80" would
    // read back as the euro sign.
    const bool c1 = aChar >= 0x80 && aChar < 0xA0;
    const bool needUnicode = aChar >= 256 || (FOptASCIIMode && aChar >= 128) ||
                             (aChar >= 128 && FCodePage != 1252) || aChar == 0xB1 ||
                             aChar == 0xBC || aChar == 0xBD || c1 || foreignFont;
    if (needUnicode) {
        if (FCodePage != 1252 && !FOptASCIIMode && !foreignFont && !QChar::isSurrogate(aChar)) {
            bool lossy = false;
            const char* name = kesto::platform::CodePageName(FCodePage);
            const QChar one{char16_t(aChar)};
            const QByteArray b = kesto::platform::EncodeCodePage(
                QStringView(&one, 1), name ? name : "windows-1252", &lossy);
            if (!lossy && b.size() == 1 && uchar(b[0]) == aChar) {
                if (FNeedSpace && !WriteString(' ')) return false;
                FNeedSpace = false;
                return WriteString(b);
            }
        }
        if (FJoinAside) FJoin = FJoinSaved;
        return WriteUnicodeChar(aChar);
    }
    if (aChar >= 128) return Raw(RTFHexEscape(aChar));
    if (aChar < 32 && aChar != 13) return Raw(RTFHexEscape(aChar));
    if (aChar == 13) return true;
    if (FNeedSpace) {
        FNeedSpace = false;
        if (!WriteString(' ')) return false;
    }
    return WriteString(char(aChar));
}

bool TWPRTFWriter::WriteTranslatedString(const QByteArray& s) {
    return WriteTranslatedString(kesto::platform::FromCp1252(s));
}

bool TWPRTFWriter::WriteTranslatedString(const QString& s) {
    bool ok = true;
    if (FNeedSpace && !s.isEmpty()) ok = WriteString(' ');
    FNeedSpace = false;
    const char* name = FCodePage == 1252 ? nullptr : kesto::platform::CodePageName(FCodePage);
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c < 32) {
            out += RTFHexEscape(c);
        } else if (c > 255 || (c > 127 && FCodePage != 1252) || (c > 127 && FOptASCIIMode) ||
                   (c >= 0x80 && c < 0xA0)) {
            out += "\\u";
            out += QByteArray::number(SignedUnit(c));
            out += ' ';
            // The fallback must be one byte: the header promises \uc1.
            QByteArray b;
            bool lossy = true;
            if (!QChar::isSurrogate(c) && !FOptASCIIMode) {
                const QChar one(c);
                if (name) {
                    lossy = false;
                    b = kesto::platform::EncodeCodePage(QStringView(&one, 1), name, &lossy);
                } else if (const int cp = kesto::platform::UnicodeToCp1252(c); cp >= 0) {
                    b = QByteArray(1, char(cp));
                    lossy = false;
                }
            }
            if (!lossy && b.size() == 1 && uchar(b[0]) >= 32 && b[0] != '\\' && b[0] != '{' &&
                b[0] != '}')
                out += RTFHexEscape(uchar(b[0]));
            else
                out += '?';
        } else {
            out += char(c);
        }
    }
    return ok && WriteString(out);
}

QByteArray RTFHexEscape(int v) {
    static const char digits[] = "0123456789abcdef";
    QByteArray r("\\'");
    r += digits[(v >> 4) & 15];
    r += digits[v & 15];
    return r;
}

} // namespace verbora
