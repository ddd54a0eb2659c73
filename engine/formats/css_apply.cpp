// The three mappings of a parsed CSS rule onto engine data (an attribute
// set, a character attribute record, key=value lines) and the two hooks the
// CSS unit installs in the document model.
#include "engine/document/text_reader.h"
#include "engine/formats/css_parser.h"
#include "engine/model/attr_codes.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/string_list.h"

#include <cmath>

namespace verbora {

namespace {

// A null atom matches no word, so the callers below can pass the first atom of a property without
// testing it.
bool Is(const TWPCSSParserAtom* a, const char* word) {
    return a && a->IsText() && WPCSSSameText(a->sValue, QLatin1String(word));
}

// A font weight as a word or as the number browsers write: "bold",
// "bolder" and 600 to 900 are bold, "normal" and 100 to 500 are not.
bool IsBoldWeight(const TWPCSSParserAtom* a) {
    return Is(a, "bold") || Is(a, "bolder") || (a && a->IsNumber() && a->fValue >= 600);
}
// The ranges meet at 600 without a gap: 550 is still normal and 600 is bold. A weight of 0 is
// neither, so the callers leave the bold style as it is.
bool IsNormalWeight(const TWPCSSParserAtom* a) {
    return Is(a, "normal") || (a && a->IsNumber() && a->fValue > 0 && a->fValue < 600);
}

// The colour of a short form such as "background: yellow url(a.png)", whose
// words stay together in one atom: the first word that is a colour.
TColor ShortFormColor(const TWPCSSParserStyleElement& e) {
    // The whole atom is tried as a colour before it is split. "yellow url(a.png)" is no colour as
    // a whole, so its words are tried in turn and "yellow" is returned; the picture's name is
    // never reached.
    for (const TWPCSSParserAtom& a : e.FAtoms) {
        if (a.AsColor() != clNoColor) return a.AsColor();
        if (!a.IsText()) continue;
        for (const QString& word : a.sValue.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // AsColor works on an atom, so each word is put into a temporary name atom to be
            // looked up the same way.
            TWPCSSParserAtom w;
            w.Typ = wp_nameValue;
            w.sValue = word;
            if (w.AsColor() != clNoColor) return w.AsColor();
        }
    }
    return clNoColor;
}

// Margins and paddings below a quarter of a tenth inch are cut there.
constexpr int32_t kMinBoxValue = -36;
// Border widths from this length on are taken for something else.
constexpr int32_t kMaxBorderWidth = 360;

// The attribute codes of one side's line style, colour and width, with the bit of that side in
// BorderFlags. The helpers below take one of these, so that each is written once for all sides.
struct SideCodes {
    uint8_t type, color, width;
    int bit;
};
constexpr SideCodes kLeft{WPAT_BorderTypeL, WPAT_BorderColorL, WPAT_BorderWidthL, 1};
constexpr SideCodes kTop{WPAT_BorderTypeT, WPAT_BorderColorT, WPAT_BorderWidthT, 2};
constexpr SideCodes kRight{WPAT_BorderTypeR, WPAT_BorderColorR, WPAT_BorderWidthR, 4};
constexpr SideCodes kBottom{WPAT_BorderTypeB, WPAT_BorderColorB, WPAT_BorderWidthB, 8};
// The attributes that name no side. The bit is the sum 1 + 2 + 4 + 8, so a helper called with kAll
// switches all four lines at once.
constexpr SideCodes kAll{WPAT_BorderType, WPAT_BorderColor, WPAT_BorderWidth, 15};

// -1 for "none" and "hidden", -2 for a word that is no line style.
int BorderStyleOf(const TWPCSSParserAtom* a) {
    // A missing atom, a length or a number gives -2 like an unknown word. SideShorthand relies on
    // this to tell line styles from the other parts of a border.
    if (!a || !a->IsText()) return -2;
    struct S {
        const char* name;
        int type;
    };
    // clang-format off
    static constexpr S kStyles[] = {
        {"none", -1},   {"hidden", -1}, {"solid", 0},   {"dotted", 5},  {"dashed", 6},
        {"double", 4},  {"grooved", 8}, {"groove", 8},  {"inset", 8},   {"ridge", 12},
        {"outset", 12}, {"inherit", 255},
    };
    // clang-format on
    for (const S& s : kStyles)
        if (WPCSSSameText(a->sValue, QLatin1String(s.name))) return s.type;
    return -2;
}

// The four values of a box property in CSS order: top, right, bottom, left.
// The attribute a one-side margin or padding sets (0 for other properties).
uint8_t SingleSideAttr(TWPCSSName type) {
    // Outer margins have no attributes of their own here: top and bottom become the space before
    // and after the paragraph, left and right its indents. ApplyToPar reads the 0 of the default
    // case as "not mine" and goes on to the other groups.
    switch (type) {
    case wpcss_margin_top:
        return WPAT_SpaceBefore;
    case wpcss_margin_bottom:
        return WPAT_SpaceAfter;
    case wpcss_margin_left:
        return WPAT_IndentLeft;
    case wpcss_margin_right:
        return WPAT_IndentRight;
    case wpcss_padding_top:
        return WPAT_PaddingTop;
    case wpcss_padding_bottom:
        return WPAT_PaddingBottom;
    case wpcss_padding_left:
        return WPAT_PaddingLeft;
    case wpcss_padding_right:
        return WPAT_PaddingRight;
    default:
        return 0;
    }
}

// Spreads one to four values over the sides as CSS does and leaves them in v as top, right,
// bottom, left. "10pt 20pt" gives t = 200, 400 and so v = 200, 400, 200, 400; with a third value
// the bottom gets its own. Atoms after the fourth value are not read. Returns false, with v
// untouched, when there is no length or number, so v may only be read after true.
bool BoxValues(const TWPCSSParserStyleElement& e, int32_t v[4], bool clampLow) {
    int32_t t[4];
    int n = 0;
    for (int i = 0; i < e.AtomCount() && n < 4; ++i) {
        const TWPCSSParserAtom* a = e.Atoms(i);
        if (!a->IsLength() && !a->IsNumber()) continue;
        t[n] = a->ValueToTwips(wp_EmptyValue);
        // With clampLow a value of -5pt, which is -100 twips, becomes -36. BoxTo asks for this
        // cut, GetWPValues takes the values as they are, and one-side margins do not come through
        // here.
        if (clampLow && t[n] < kMinBoxValue) t[n] = kMinBoxValue;
        ++n;
    }
    switch (n) {
    case 1:
        v[0] = v[1] = v[2] = v[3] = t[0];
        return true;
    case 2:
        v[0] = v[2] = t[0];
        v[1] = v[3] = t[1];
        return true;
    case 3:
        v[0] = t[0];
        v[1] = v[3] = t[1];
        v[2] = t[2];
        return true;
    case 4:
        for (int i = 0; i < 4; ++i)
            v[i] = t[i];
        return true;
    default:
        return false;
    }
}

// Font sizes are stored in hundredths of a point: 12pt is 240 twips and gives 240 * 100 / 20 =
// 1200. The product is formed in 64 bits so that a large length cannot overflow it.
int32_t FontSizeOf(int32_t twips) {
    return int32_t(int64_t(twips) * 100 / 20);
}

// Turns a colour into the number that a character attribute record holds, adding it to the colours
// of props when needed. Without props there is no table to add to: black gives 15 and any other
// colour 0.
int ColorNumber(TWPRTFProps* props, TColor c, TColor fallback) {
    // The fallback is put in before the test for black, so a missing colour with fallback 0 ends
    // at the index for black and not at AddColor.
    if (c == clNoColor) c = fallback;
    if (c == 0) return props ? props->BlackColorIndex : 15;
    return props ? props->AddColor(c) : 0;
}

// Takes the first family from the raw value text and returns it without quotes, or an empty string
// when there is none; the callers then leave the font alone.
QString FontFamilyOf(const TWPCSSParserStyleElement& e) {
    // Only the first family is a font name; the rest are fallbacks that the
    // font resolver picks by itself. Unquoted names keep their blanks.
    const QString& v = e.FValueText;
    QString name;
    QChar quote;
    for (QChar c : v) {
        // Inside quotes only the same quote character ends the quoted part. A comma or the other
        // kind of quote is part of the name, so "A, B", serif gives A, B.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                name += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char(',')) break;
        name += c;
    }
    // Trims the ends and turns each run of blanks into one, so a name broken over two lines still
    // matches its font.
    name = name.simplified();
    // Windows puts an @ before the names of fonts for vertical writing; without it the name is
    // that of the ordinary font.
    if (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
    if (WPCSSSameText(name, QLatin1String("ms sans serif"))) name = QStringLiteral("Arial");
    return name;
}

// A CSS list style word and the value it gives WPAT_NumberMode.
struct ListStyleName {
    const char* name;
    int mode;
};
// Names that stand twice keep their first entry: "decimal" 1, "square" 15.
constexpr ListStyleName kListStyles[] = {
    {"none", 0},        {"circle", 24},
    {"disc", 19},       {"decimal", 1},
    {"upper-roman", 2}, {"lower-roman", 3},
    {"upper-alpha", 4}, {"lower-alpha", 5},
    {"square", 15},     {"decimal-leading-zero", 23},
};

// Which border lines a rule switched on or off; written as BorderFlags at
// the end when a rule set them.
struct BorderMask {
    // The bits are those of SideCodes: 1 left, 2 top, 4 right, 8 bottom. One mask lives as long as
    // one ApplyToPar call, so several border properties of a rule work on the same value.
    int value = 0;
    bool set = false;
    void Set(int m) {
        value = m;
        set = true;
    }
};

// Writes the line style of one side, or of all with kAll, and keeps the mask in step with it.
void SideStyle(TWPTextStyle* target, BorderMask& mask, const TWPCSSParserAtom* a,
               const SideCodes& s) {
    const int t = BorderStyleOf(a);
    if (t == -1) {
        // "none" and "hidden" only take the side's bit out of the mask; a line type written
        // earlier stays in the target, where the other sides are not affected either.
        mask.Set(mask.value & ~s.bit);
        return;
    }
    // Only -2 can still be negative at this point, so an unknown word or a missing atom is written
    // as type 0, a solid line, and switches the side on.
    target->ASet(s.type, t < 0 ? 0 : t);
    mask.Set(mask.value | s.bit);
}

// Takes the first usable width in the property and stops there. Finding one also switches the line
// on in the mask; without one neither the target nor the mask changes.
void SideWidth(TWPTextStyle* target, BorderMask& mask, const TWPCSSParserStyleElement& e,
               const SideCodes& s) {
    for (int i = 0; i < e.AtomCount(); ++i) {
        const TWPCSSParserAtom* a = e.Atoms(i);
        if (!a->IsLength() && !a->IsNumber()) continue;
        // A bare number counts as points, so "1" and "1pt" both give 20 twips.
        const int32_t w = a->ValueToTwips(wp_ptValue);
        // 360 twips are 18pt. A longer value is passed over, not cut, and the search goes on with
        // the next atom.
        if (w >= kMaxBorderWidth) continue;
        target->ASet(s.width, w);
        mask.Set(mask.value | s.bit);
        return;
    }
}

// An atom that is missing or no colour keeps the colour the target has. The mask is not touched: a
// colour alone does not switch a line on.
void SideColor(TWPTextStyle* target, const TWPCSSParserAtom* a, const SideCodes& s) {
    if (!a) return;
    const TColor c = a->AsColor();
    if (c != clNoColor) target->ASetColor(s.color, c);
}

// Reads the parts of a one-side border in whatever order they stand. For "1pt solid red" the loop
// skips 1pt, "solid" sets type 0 and the side's bit, "red" sets the colour, and the call after the
// loop sets the width to 20.
void SideShorthand(TWPTextStyle* target, BorderMask& mask, const TWPCSSParserStyleElement& e,
                   const SideCodes& s) {
    for (int i = 0; i < e.AtomCount(); ++i) {
        const TWPCSSParserAtom* a = e.Atoms(i);
        // Line styles are tested first because SideStyle would take any unknown word, a colour
        // name included, for a solid line.
        if (BorderStyleOf(a) != -2)
            SideStyle(target, mask, a, s);
        else if (a->IsText())
            SideColor(target, a, s);
    }
    SideWidth(target, mask, e, s);
}

// "border": widths, line styles and colours of all four sides.
void BorderShorthand(TWPTextStyle* target, BorderMask& mask, const TWPCSSParserStyleElement& e) {
    // Each atom is judged by itself, so the order of width, style and colour does not matter.
    // Values are written to the four side attributes and not to the ones without a side.
    for (const auto& a : e.FAtoms) {
        const int style = BorderStyleOf(&a);
        if (a.IsLength() || a.IsNumber()) {
            const int32_t w = a.ValueToTwips(wp_ptValue);
            for (uint8_t c :
                 {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR, WPAT_BorderWidthB})
                target->ASet(c, w);
            target->ASet(WPAT_BorderFlags, 15);
        } else if (style == -1 && Is(&a, "none")) {
            mask.Set(0);
        } else if (style == 0 || style == 4 || style == 5 || style == 6) {
            // The line type without a side is removed, so that the four side types written next
            // are the only ones the target holds.
            target->ADel(WPAT_BorderType);
            for (uint8_t c :
                 {WPAT_BorderTypeL, WPAT_BorderTypeT, WPAT_BorderTypeR, WPAT_BorderTypeB})
                target->ASet(c, style);
            target->ASet(WPAT_BorderFlags, 15);
            // The mask has to know of the four lines too, because a later property may take one
            // away and ApplyToPar writes the mask at the end. "border: solid; border-left: none"
            // goes from 15 to 15 & ~1 = 14.
            mask.Set(15);
        } else if (a.IsText() && a.AsColor() != clNoColor) {
            for (uint8_t c :
                 {WPAT_BorderColorL, WPAT_BorderColorT, WPAT_BorderColorR, WPAT_BorderColorB})
                target->ASetColor(c, a.AsColor());
        }
    }
}

// The border properties; false for any other property.
bool ApplyBorder(TWPTextStyle* target, BorderMask& mask, const TWPCSSParserStyleElement& e) {
    // May be null for a property without a value; the side helpers accept that. True means that
    // the property is one of this group, even when its value was of no use, so that ApplyToPar
    // does not offer it to the next group.
    const TWPCSSParserAtom* a0 = e.Atoms(0);
    switch (e.FCSSType) {
    case wpcss_border:
        BorderShorthand(target, mask, e);
        return true;
    case wpcss_border_left:
        SideShorthand(target, mask, e, kLeft);
        return true;
    case wpcss_border_top:
        SideShorthand(target, mask, e, kTop);
        return true;
    case wpcss_border_right:
        SideShorthand(target, mask, e, kRight);
        return true;
    case wpcss_border_bottom:
        SideShorthand(target, mask, e, kBottom);
        return true;
    case wpcss_border_left_style:
        SideStyle(target, mask, a0, kLeft);
        return true;
    case wpcss_border_top_style:
        SideStyle(target, mask, a0, kTop);
        return true;
    case wpcss_border_right_style:
        SideStyle(target, mask, a0, kRight);
        return true;
    case wpcss_border_bottom_style:
        SideStyle(target, mask, a0, kBottom);
        return true;
    case wpcss_border_left_color:
        SideColor(target, a0, kLeft);
        return true;
    case wpcss_border_top_color:
        SideColor(target, a0, kTop);
        return true;
    case wpcss_border_right_color:
        SideColor(target, a0, kRight);
        return true;
    case wpcss_border_bottom_color:
        SideColor(target, a0, kBottom);
        return true;
    case wpcss_border_left_width:
        SideWidth(target, mask, e, kLeft);
        return true;
    case wpcss_border_top_width:
        SideWidth(target, mask, e, kTop);
        return true;
    case wpcss_border_right_width:
        SideWidth(target, mask, e, kRight);
        return true;
    case wpcss_border_bottom_width:
        SideWidth(target, mask, e, kBottom);
        return true;
    case wpcss_border_style:
        SideStyle(target, mask, a0, kAll);
        return true;
    case wpcss_border_color:
        SideColor(target, a0, kAll);
        return true;
    case wpcss_border_width:
        SideWidth(target, mask, e, kAll);
        return true;
    default:
        return false;
    }
}

// The font properties; false for any other property.
bool ApplyFont(TWPTextStyle* target, const TWPCSSParserStyleElement& e) {
    // True is returned for each font property, also when no word below fits. An unknown value
    // therefore changes nothing and still ends the search for a handler.
    const TWPCSSParserAtom* a0 = e.Atoms(0);
    switch (e.FCSSType) {
    case wpcss_font:
        // The kind of atom decides: a length or number is the size, a colour name the text colour,
        // a string the font. Other words of the short form are passed over, and of two atoms of
        // one kind the later wins.
        for (const auto& a : e.FAtoms) {
            if (a.IsLength() || a.IsNumber())
                target->ASet(WPAT_CharFontSize, FontSizeOf(a.ValueToTwips(wp_ptValue)));
            else if (a.Typ == wp_nameValue && a.AsColor() != clNoColor)
                target->ASetColor(WPAT_CharColor, a.AsColor());
            else if (a.Typ == wp_strValue && !a.sValue.isEmpty())
                target->ASetFontName(a.sValue);
        }
        return true;
    case wpcss_font_family: {
        // An empty name must not reach the target, where it would stand in for the font set
        // before.
        const QString name = FontFamilyOf(e);
        if (!name.isEmpty()) target->ASetFontName(name);
        return true;
    }
    case wpcss_font_size:
        target->ASet(WPAT_CharFontSize, FontSizeOf(e.GetTwipValue(0, 220, wp_ptValue)));
        return true;
    case wpcss_font_style:
        if (Is(a0, "normal"))
            target->ASetCharStyle(false, WPSTY_ITALIC);
        else if (Is(a0, "italic") || Is(a0, "oblique"))
            target->ASetCharStyle(true, WPSTY_ITALIC);
        return true;
    case wpcss_font_variant:
        if (Is(a0, "normal"))
            target->ASetCharStyle(false, WPSTY_SMALLCAPS);
        else if (Is(a0, "small-caps"))
            target->ASetCharStyle(true, WPSTY_SMALLCAPS);
        return true;
    case wpcss_text_transform:
        // Capitals of a paragraph or a style, as of a run of characters.
        if (Is(a0, "none") || Is(a0, "lowercase"))
            target->ASetCharStyle(false, WPSTY_UPPERCASE);
        else if (Is(a0, "uppercase") || Is(a0, "capitalize"))
            target->ASetCharStyle(true, WPSTY_UPPERCASE);
        return true;
    case wpcss_font_weight:
        // The two tests do not cover all values. A weight that is neither, such as an unknown
        // word, leaves bold undecided instead of switching it off.
        if (IsNormalWeight(a0))
            target->ASetCharStyle(false, WPSTY_BOLD);
        else if (IsBoldWeight(a0))
            target->ASetCharStyle(true, WPSTY_BOLD);
        return true;
    default:
        return false;
    }
}

// The text properties: line height, alignment, decoration, first-line
// indent and vertical alignment (of characters in a character style, of
// the paragraph or cell otherwise); false for any other property.
bool ApplyText(TWPTextStyle* target, const TWPCSSParserStyleElement& e, bool charStyle) {
    const TWPCSSParserAtom* a0 = e.Atoms(0);
    switch (e.FCSSType) {
    case wpcss_line_height:
        if (!a0) return true;
        // A factor and a percentage end in the same attribute, as percent: 1.5 gives 150 and so
        // does 150%. Anything else is taken as a length and goes to SpaceBetween. Each branch
        // deletes the attribute of the other, so that the target never holds both kinds after this
        // property. The clamp comes before the cast because converting a double outside the range
        // of int32_t is undefined.
        if (a0->IsNumber()) {
            target->ASet(WPAT_LineHeight,
                         int32_t(std::nearbyint(std::clamp(a0->fValue * 100, -1e6, 1e6))));
            target->ADel(WPAT_SpaceBetween);
        } else if (a0->Typ == wp_PHValue) {
            target->ASet(WPAT_LineHeight,
                         int32_t(std::nearbyint(std::clamp(a0->fValue, -1e6, 1e6))));
            target->ADel(WPAT_SpaceBetween);
        } else {
            target->ASet(WPAT_SpaceBetween, a0->AsTwips());
            target->ADel(WPAT_LineHeight);
        }
        return true;
    case wpcss_text_align:
        if (Is(a0, "left"))
            target->ASet(WPAT_Alignment, 0);
        else if (Is(a0, "right"))
            target->ASet(WPAT_Alignment, 2);
        else if (Is(a0, "center"))
            target->ASet(WPAT_Alignment, 1);
        else if (Is(a0, "justify"))
            target->ASet(WPAT_Alignment, 3);
        return true;
    case wpcss_text_decoration:
        // Only the first atom is asked for "none"; it switches off both kinds of line in one call.
        if (Is(a0, "normal") || Is(a0, "none")) {
            target->ASetCharStyle(false, WPSTY_UNDERLINE | WPSTY_STRIKEOUT);
        } else {
            // HasValue is asked for each word on its own, so "underline line-through" sets both
            // styles. A word that is absent does not switch its style off.
            if (e.HasValue(QStringLiteral("underline")))
                target->ASetCharStyle(true, WPSTY_UNDERLINE);
            if (e.HasValue(QStringLiteral("line-through")))
                target->ASetCharStyle(true, WPSTY_STRIKEOUT);
        }
        return true;
    case wpcss_text_indent:
        // A word in place of a length is ignored and keeps the indent. The property still counts
        // as handled.
        if (a0 && (a0->IsLength() || a0->IsNumber())) target->ASet(WPAT_IndentFirst, a0->AsTwips());
        return true;
    case wpcss_vertical_align:
        // The same CSS property means two things: raised or lowered letters for a character style,
        // and the position of the content, 0 top to 2 bottom, for everything else.
        if (charStyle) {
            if (Is(a0, "normal")) {
                target->ASetCharStyle(false, WPSTY_SUPERSCRIPT | WPSTY_SUBSCRIPT);
            } else if (Is(a0, "super")) {
                // The opposite style is written as off as well, so that a target never ends up
                // with superscript and subscript both on.
                target->ASetCharStyle(true, WPSTY_SUPERSCRIPT);
                target->ASetCharStyle(false, WPSTY_SUBSCRIPT);
            } else if (Is(a0, "sub")) {
                target->ASetCharStyle(true, WPSTY_SUBSCRIPT);
                target->ASetCharStyle(false, WPSTY_SUPERSCRIPT);
            }
        } else if (Is(a0, "top")) {
            target->ASet(WPAT_VertAlignment, 0);
        } else if (Is(a0, "middle")) {
            target->ASet(WPAT_VertAlignment, 1);
        } else if (Is(a0, "bottom")) {
            target->ASet(WPAT_VertAlignment, 2);
        }
        return true;
    default:
        return false;
    }
}

// The attributes are passed in the order top, right, bottom, left because BoxValues fills v that
// way; swapping two arguments swaps two sides.
void BoxTo(TWPTextStyle* target, const TWPCSSParserStyleElement& e, uint8_t top, uint8_t right,
           uint8_t bottom, uint8_t left) {
    int32_t v[4];
    // v is not initialised, so it may not be used after false. The target then keeps all four
    // sides.
    if (!BoxValues(e, v, true)) return;
    target->ASet(top, v[0]);
    target->ASet(right, v[1]);
    target->ASet(bottom, v[2]);
    target->ASet(left, v[3]);
}

// Margins, paddings, the height of a table row and the widths of tables
// and cells; false for any other property. `par` is the target when it is
// a paragraph.
bool ApplyBox(TWPTextStyle* target, TParagraph* par, const TWPCSSParserStyleElement& e) {
    const TWPCSSParserAtom* a0 = e.Atoms(0);
    switch (e.FCSSType) {
    case wpcss_margin:
        BoxTo(target, e, WPAT_SpaceBefore, WPAT_IndentRight, WPAT_SpaceAfter, WPAT_IndentLeft);
        return true;
    case wpcss_padding:
        BoxTo(target, e, WPAT_PaddingTop, WPAT_PaddingRight, WPAT_PaddingBottom, WPAT_PaddingLeft);
        return true;
    case wpcss_height:
        // The height belongs to the row and not to the target, so it is written to the paragraph
        // that ParentRow returns. Percentages, targets that are styles and paragraphs without a
        // parent row are left alone, yet the property counts as handled.
        if (par && a0 && a0->Typ != wp_PHValue && par->prop.contains(paprIsTable)) {
            if (TParagraph* row = par->ParentRow()) row->ASet(WPAT_BoxMinHeight, a0->AsTwips());
        }
        return true;
    case wpcss_width:
        if (!a0) return true;
        // A table has a width of its own; any other target, a style included, gets a column width.
        // Percentages are kept in hundredths, so 50% gives 5000. They are cut to 0 to 10000 before
        // the multiplication, which makes 1000000 the largest number stored and keeps the cast
        // within int32_t.
        if (par && par->ParagraphType() == wpIsTable) {
            if (a0->Typ == wp_PHValue)
                target->ASet(WPAT_BoxWidth_PC,
                             int32_t(std::nearbyint(std::clamp(a0->fValue, 0.0, 1e4) * 100)));
            else
                target->ASet(WPAT_BoxWidth, a0->AsTwips());
        } else if (a0->Typ == wp_PHValue) {
            target->ASet(WPAT_COLWIDTH_PC,
                         int32_t(std::nearbyint(std::clamp(a0->fValue, 0.0, 1e4) * 100)));
        } else {
            target->ASet(WPAT_COLWIDTH, a0->AsTwips());
        }
        return true;
    default:
        return false;
    }
}

// The space "letter-spacing" adds after every letter, as stored in
// `CharSpacing`; -1 for "normal", which adds none. A bare number is read as
// points.
int32_t StoredLetterSpacing(const TWPCSSParserStyleElement& e) {
    if (Is(e.Atoms(0), "normal")) return -1;
    // Both callers test for a value below 0, so a negative result here would remove the attribute
    // just as "normal" does. A stored 0 is kept as a value.
    return WPCharSpacingToStored(e.GetTwipValue(0, 0, wp_ptValue));
}

} // namespace

// Level 0 means that no numbering level is written to the style.
void TWPCSSParserStyleWP::ApplyToStyle(TWPTextStyle* style) {
    if (style) ApplyToPar(style->RTFProps(), style, 0);
}

// Applies the declarations in the order of the rule, so a later one overwrites an earlier one for
// the same attribute. Each element is offered to the one-side margins, then to the font, text,
// border and box groups, and what none of them claims goes to the switch. Attributes the rule does
// not mention stay as they are, so a caller who wants a fresh start has to clear the target first.
void TWPCSSParserStyleWP::ApplyToPar(TWPRTFProps* props, TWPTextStyle* target, int level) {
    if (!target) return;
    BorderMask mask;
    // Null when the target is a style and no paragraph. Row heights, table widths and page breaks
    // depend on the difference.
    TParagraph* par = dynamic_cast<TParagraph*>(target);

    for (const auto& ep : FElemements) {
        const TWPCSSParserStyleElement& e = *ep;
        if (e.Typ != wpCSStyle) continue;
        const TWPCSSParserAtom* a0 = e.Atoms(0);
        // A non-zero attribute code marks a one-side margin or padding. An empty declaration is
        // skipped without a write, but the element is finished either way.
        if (const uint8_t side = SingleSideAttr(e.FCSSType)) {
            if (a0) target->ASet(side, a0->AsTwips());
            continue;
        }
        // The groups handle different properties, so at most one of them returns true and their
        // order has no effect on the result.
        if (ApplyFont(target, e) || ApplyText(target, e, IsCharStyle) ||
            ApplyBorder(target, mask, e) || ApplyBox(target, par, e))
            continue;
        switch (e.FCSSType) {
        case wpcss_background:
            // The short form colours what the long one does: characters of
            // a character style, the box of a paragraph ("transparent" and
            // a picture alone colour no paragraph).
            if (IsCharStyle) {
                target->ASetColor(WPAT_CharBGColor, e.GetColorValue(clNoColor));
            } else if (e.GetColorValue(clNoColor) != clNoColor) {
                target->ASetColor(WPAT_BGColor, e.GetColorValue(clNoColor));
                target->ASet(WPAT_ShadingValue, 100);
            }
            break;
        case wpcss_background_color:
            if (IsCharStyle) {
                target->ASetColor(WPAT_CharBGColor, e.GetColorValue(clNoColor));
            } else if (e.GetColorValue(clNoColor) != clNoColor) {
                target->ASetColor(WPAT_BGColor, e.GetColorValue(clNoColor));
                target->ASet(WPAT_ShadingValue, 100);
            }
            break;
        case wpcss_background_image:
            // Loading needs the reader for its load path; a rule applied without one drops the
            // picture.
            if (FReader && a0 && a0->Typ == wp_urlValue)
                target->BackgroundImageLoad(FReader, FReader->FLoadPath, a0->sValue);
            break;
        case wpcss_color:
            target->ASetColor(WPAT_CharColor, e.GetColorValue(clNoColor));
            break;
        case wpcss_page_break_after:
            if (Is(a0, "always")) target->ASetAdd(WPAT_ParFlags, 8192);
            break;
        case wpcss_page_break_before:
            if (Is(a0, "always")) {
                // A paragraph notes the break in its property set, while a style gets bit 256 of
                // its paragraph flags.
                if (par)
                    par->prop.insert(paprNewPage);
                else
                    target->ASetAdd(WPAT_ParFlags, 256);
            }
            break;
        case wpcss_tabstop:
        case wpcss_tabstop_left:
        case wpcss_tabstop_right:
        case wpcss_tabstop_center:
        case wpcss_tabstop_decimal: {
            // The plain tab stop property falls into the last branch and makes a left tab, the
            // same as the explicit left one.
            const TTabKind kind = e.FCSSType == wpcss_tabstop_right     ? tkRight
                                  : e.FCSSType == wpcss_tabstop_center  ? tkCenter
                                  : e.FCSSType == wpcss_tabstop_decimal ? tkDecimal
                                                                        : tkLeft;
            // One declaration may list several positions of the same kind: "36pt 72pt" adds tabs
            // at 720 and 1440 twips. Atoms that are no lengths or numbers are passed over.
            for (const auto& a : e.FAtoms)
                if (a.IsLength() || a.IsNumber()) target->TabstopAdd(a.AsTwips(), kind);
            break;
        }
        case wpcss_mso_style_next:
        case wpcss_mso_style_parent:
            // The count is tested first, which ensures that a0 is there when it is read. A name
            // that the parser split into several atoms is ignored.
            if (e.AtomCount() == 1 && a0->IsText() && !a0->sValue.isEmpty())
                target->ASetStringProp(e.FCSSType == wpcss_mso_style_next ? WPAT_STYLE_NEXT
                                                                          : WPAT_STYLE_BASE_NAME,
                                       a0->sValue);
            break;
        case wpcss_list_style:
            // The first atom decides and the first matching entry wins. An unknown word leaves the
            // number mode as it was.
            for (const ListStyleName& l : kListStyles)
                if (Is(a0, l.name)) {
                    target->ASet(WPAT_NumberMode, l.mode);
                    // Leaves only the loop; the break after it ends the case.
                    break;
                }
            break;
        case wpcss_letter_spacing:
            // A paragraph's rule spaces the letters of all its text.
            if (const int32_t stored = StoredLetterSpacing(e); stored < 0)
                target->ADel(WPAT_CharSpacing);
            else
                target->ASet(WPAT_CharSpacing, stored);
            break;
        default:
            break;
        }
    }
    // Written once after the last element, because each property knows only its own side. With
    // border-left and border-bottom both solid the mask grows from 1 to 1 | 8 = 9.
    if (mask.set && mask.value != 0) target->ASet(WPAT_BorderFlags, mask.value);
    if (level > 0) target->ASet(WPAT_NumberLevel, level);
}

// The counterpart of ApplyToPar for a run of characters. It fills a plain record, so fonts and
// colours are stored as numbers from props, and properties of paragraphs, boxes and borders fall
// to the default case.
void TWPCSSParserStyleWP::ApplyToAttr(TWPRTFProps* props, TWPCharAttr& record) {
    // Two words describe the character styles: the mask tells which styles the record decides, the
    // other whether they are on. Switching a style off therefore still sets its mask bit; without
    // it "normal" would look the same as a style that was never mentioned.
    auto style = [&](uint16_t bits, bool on) {
        record.SetCode(WPAT_CharStyleMask, record.Value(WPAT_CharStyleMask) | bits);
        const uint16_t v = record.Value(WPAT_CharStyleON);
        record.SetCode(WPAT_CharStyleON, on ? (v | bits) : (v & ~bits));
    };
    // A record can hold only the number of a font, so without props the name is dropped and the
    // font stays open.
    auto font = [&](const QString& name) {
        if (!name.isEmpty() && props) record.SetCode(WPAT_CharFont, props->AddFontName(name));
    };
    for (const auto& ep : FElemements) {
        const TWPCSSParserStyleElement& e = *ep;
        if (e.Typ != wpCSStyle) continue;
        const TWPCSSParserAtom* a0 = e.Atoms(0);
        switch (e.FCSSType) {
        case wpcss_font:
            for (const auto& a : e.FAtoms) {
                if (a.IsLength() || a.IsNumber())
                    record.SetCode(WPAT_CharFontSize, FontSizeOf(a.ValueToTwips(wp_ptValue)));
                else if (a.Typ == wp_strValue)
                    font(a.sValue);
            }
            break;
        case wpcss_font_family:
            font(FontFamilyOf(e));
            break;
        case wpcss_font_size:
            record.SetCode(WPAT_CharFontSize, FontSizeOf(e.GetTwipValue(0, 220, wp_ptValue)));
            break;
        case wpcss_font_style:
            if (Is(a0, "normal"))
                style(WPSTY_ITALIC, false);
            else if (Is(a0, "italic") || Is(a0, "oblique"))
                style(WPSTY_ITALIC, true);
            break;
        case wpcss_font_variant:
            if (Is(a0, "normal"))
                style(WPSTY_SMALLCAPS, false);
            else if (Is(a0, "small-caps"))
                style(WPSTY_SMALLCAPS, true);
            break;
        case wpcss_font_weight:
            if (IsNormalWeight(a0))
                style(WPSTY_BOLD, false);
            else if (IsBoldWeight(a0))
                style(WPSTY_BOLD, true);
            break;
        case wpcss_text_decoration:
            if (Is(a0, "none")) style(WPSTY_UNDERLINE, false);
            if (e.HasValue(QStringLiteral("underline"))) style(WPSTY_UNDERLINE, true);
            if (e.HasValue(QStringLiteral("line-through"))) style(WPSTY_STRIKEOUT, true);
            break;
        case wpcss_text_transform:
            if (Is(a0, "none") || Is(a0, "lowercase"))
                style(WPSTY_UPPERCASE, false);
            else if (Is(a0, "uppercase") || Is(a0, "capitalize"))
                style(WPSTY_UPPERCASE, true);
            break;
        case wpcss_vertical_align:
            // In a rule for paragraphs or cells this property places the content, which is no
            // matter for a record of characters.
            if (!IsCharStyle) break;
            if (Is(a0, "super"))
                style(WPSTY_SUPERSCRIPT, true);
            else if (Is(a0, "sub"))
                style(WPSTY_SUBSCRIPT, true);
            else if (Is(a0, "normal"))
                style(WPSTY_SUPERSCRIPT | WPSTY_SUBSCRIPT, false);
            break;
        case wpcss_background_color:
            // When no colour is found the mark is written as white, 0xFFFFFF. The short form below
            // differs: it leaves the record alone or removes the code.
            if (IsCharStyle)
                record.SetCode(WPAT_CharBGColor,
                               ColorNumber(props, e.GetColorValue(clNoColor), 0xFFFFFF));
            break;
        case wpcss_background:
            // The short form marks words as the long one does (a word
            // processor writes <span style="background: #ffff00"> for a
            // highlighted word); "transparent" takes the mark away, a
            // picture alone leaves it.
            if (!IsCharStyle) break;
            if (Is(a0, "transparent") || Is(a0, "none")) {
                // Removing the code leaves the background undecided, which is not the same as
                // storing white.
                record.RemoveCode(WPAT_CharBGColor);
                break;
            }
            if (const TColor c = ShortFormColor(e); c != clNoColor)
                record.SetCode(WPAT_CharBGColor, ColorNumber(props, c, 0xFFFFFF));
            break;
        case wpcss_color:
            // A value that is no colour falls back to 0, which ColorNumber turns into the index
            // for black.
            record.SetCode(WPAT_CharColor, ColorNumber(props, e.GetColorValue(clNoColor), 0));
            break;
        case wpcss_letter_spacing: {
            // The space added after every letter, in twips.
            const int32_t stored = StoredLetterSpacing(e);
            // "normal" takes the spacing out of the record, while "0" stores a spacing of none.
            if (stored < 0)
                record.RemoveCode(WPAT_CharSpacing);
            else
                record.SetCode(WPAT_CharSpacing, stored);
            break;
        }
        default:
            break;
        }
    }
}

// Adds one key=value line for each value found, in the order of the rule, and does not clear the
// list first. Repeats are not merged here: "margin" followed by "margin-top" gives two SpaceBefore
// lines, the later one last. Only the border lines are collected and written at the end.
void TWPCSSParserStyleWP::GetWPValues(kesto::platform::StringList& lines) {
    auto line = [&](const char* key, const QString& value) {
        lines.Add(QString::fromLatin1(key) + QLatin1Char('=') + value);
    };
    auto num = [&](const char* key, int64_t value) { line(key, QString::number(value)); };
    // "Align" and "VertAlign": a one-character value up to "3" is a number.
    auto alignLine = [&](const char* key, const TWPCSSParserAtom* a,
                         std::initializer_list<std::pair<const char*, int>> words) {
        // Without an atom no line is added. Words are looked up first, so "center" gives Align=1;
        // a single digit such as "2" is passed on unchanged.
        if (!a) return;
        for (const auto& w : words)
            if (Is(a, w.first)) {
                num(key, w.second);
                return;
            }
        // A digit may arrive as a number atom instead of text, so its text form is taken then.
        const QString t = a->IsText() ? a->sValue : a->AsString();
        if (t.size() == 1 && t[0].unicode() <= u'3') line(key, t);
    };
    // Uses the same bits as SideCodes, so that BrdLines and BorderFlags number the sides alike.
    int brdMask = 0;
    auto brdStyle = [&](const TWPCSSParserStyleElement& e, int bits) {
        // One of the four line styles anywhere in the value is enough to count the sides in bits;
        // which style it was is not passed on.
        for (const char* w : {"solid", "double", "dashed", "dotted"})
            if (e.HasValue(QLatin1String(w))) {
                brdMask |= bits;
                return;
            }
    };
    for (const auto& ep : FElemements) {
        const TWPCSSParserStyleElement& e = *ep;
        if (e.Typ != wpCSStyle) continue;
        const TWPCSSParserAtom* a0 = e.Atoms(0);
        switch (e.FCSSType) {
        case wpcss_font:
            for (const auto& a : e.FAtoms) {
                // Sizes are written in whole points, and halves are rounded up here: 10.5pt is 210
                // twips and gives 11.
                if (a.IsLength() || a.IsNumber())
                    num("Size", std::lround(a.ValueToTwips(wp_ptValue) / 20.0));
                else if (a.Typ == wp_strValue)
                    line("Font", a.sValue);
            }
            break;
        case wpcss_font_family:
            // The line is added even without a text atom, with nothing after the equals sign.
            line("Font", a0 && a0->IsText() ? a0->sValue : QString());
            break;
        case wpcss_font_size:
            // Plain numbers are points here as in the other two mappings.
            num("Size", e.GetTwipValue(0, 200, wp_ptValue) / 20);
            break;
        case wpcss_font_style:
            if (Is(a0, "italic") || Is(a0, "oblique")) num("Italic", 1);
            break;
        case wpcss_font_weight:
            if (IsBoldWeight(a0)) num("Bold", 1);
            break;
        case wpcss_line_height:
            num("SpaceBetween", e.GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_text_align:
            alignLine("Align", a0,
                      {{"left", 0}, {"center", 1}, {"right", 2}, {"justify", 3}, {"justified", 3}});
            break;
        case wpcss_text_decoration:
            if (e.HasValue(QStringLiteral("underline"))) num("Underline", 1);
            if (e.HasValue(QStringLiteral("line-through"))) num("FontStrikeThrough", 1);
            break;
        case wpcss_text_indent:
            num("IndentFirst", e.GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_vertical_align:
            alignLine("VertAlign", a0, {{"top", 0}, {"middle", 1}, {"bottom", 2}});
            break;
        case wpcss_background_color:
            // Colours stay as text and are not turned into numbers; a property without a value is
            // reported as "white", and the text colour below as "black".
            line("Color",
                 a0 ? (a0->IsText() ? a0->sValue : a0->AsString()) : QStringLiteral("white"));
            break;
        case wpcss_color:
            line("FontColor",
                 a0 ? (a0->IsText() ? a0->sValue : a0->AsString()) : QStringLiteral("black"));
            break;
        case wpcss_border_width:
        case wpcss_border_left_width:
        case wpcss_border_top_width:
        case wpcss_border_right_width:
        case wpcss_border_bottom_width:
            // Twips become screen pixels, and the product is formed in 64 bits before the
            // division. At 96 pixels per inch, 1pt gives 20 * 96 / 1440 = 1, as the fraction is
            // cut off. All sides share the one key, so the side is not told.
            num("BrdWidth",
                int64_t(e.GetTwipValue(0, 0, wp_ptValue)) * WPScreenPixelsPerInch / WPTwipsPerInch);
            break;
        case wpcss_margin: {
            int32_t v[4];
            // Negative margins are not cut here. A margin without a length adds none of the four
            // lines.
            if (BoxValues(e, v, false)) {
                num("SpaceBefore", v[0]);
                num("IndentRight", v[1]);
                num("SpaceAfter", v[2]);
                num("IndentLeft", v[3]);
            }
            break;
        }
        case wpcss_margin_top:
            num("SpaceBefore", e.GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_margin_bottom:
            num("SpaceAfter", e.GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_margin_left:
            num("IndentLeft", e.GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_margin_right:
            num("IndentRight", e.GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_border:
        case wpcss_border_style:
            brdStyle(e, 15);
            break;
        case wpcss_border_left:
        case wpcss_border_left_style:
            brdStyle(e, 1);
            break;
        case wpcss_border_top:
        case wpcss_border_top_style:
            brdStyle(e, 2);
            break;
        case wpcss_border_right:
        case wpcss_border_right_style:
            brdStyle(e, 4);
            break;
        case wpcss_border_bottom:
        case wpcss_border_bottom_style:
            brdStyle(e, 8);
            break;
        default:
            break;
        }
    }
    // Solid lines at the top and the bottom give 2 | 8 = 10. Without a line style the key is
    // missing altogether.
    if (brdMask != 0) num("BrdLines", brdMask);
}

// ---- the hooks of the document model --------------------------------------

namespace {

// Applies bare declarations, as they stand in a style attribute, to one style. Returns the rule as
// text after parsing, or an empty string when there is no style or the text does not make exactly
// one rule.
QString ReadDeclarations(bool clear, TWPTextStyle* style, const QString& declarations) {
    if (!style) return QString();
    // Clearing comes before parsing, so a style is emptied even when the declarations turn out to
    // be unusable.
    if (clear) style->AClear();
    TWPCSSParser parser;
    // The parser reads whole rules, so the declarations are wrapped in one with a dummy name.
    // "color: red" is parsed as "n{color: red}".
    parser.SetAsString(QLatin1String("n{") + declarations + QLatin1Char('}'));
    // A closing brace within the text can end the rule early and start another. Nothing is applied
    // then.
    if (parser.StyleCount() != 1) return QString();
    // The cast is not checked: it holds only as long as the parser creates its styles as
    // TWPCSSParserStyleWP.
    auto* rule = static_cast<TWPCSSParserStyleWP*>(parser.Style(0));
    rule->ApplyToStyle(style);
    return rule->AsString();
}

// Reads a whole style sheet into the paragraph styles of props. The result counts the rules
// applied and not the distinct styles, so two rules for the same name count as 2.
int32_t ReadStyleSheet(bool clear, TWPRTFProps* props, const QString& css) {
    if (!props || !props->ParStyles()) return 0;
    TWPRTFStyleCollection* styles = props->ParStyles();
    TWPCSSParser parser;
    parser.SetAsString(css);
    // With clear set the old styles go even when the sheet holds no usable rule; the result is
    // then 0 and the collection stays empty.
    if (clear) styles->Clear();
    int32_t made = 0;
    for (int i = 0; i < parser.StyleCount(); ++i) {
        auto* rule = static_cast<TWPCSSParserStyleWP*>(parser.Style(i));
        if (rule->IsComment || rule->FName.isEmpty()) continue;
        // A style that exists is reused, so a rule adds to it and overwrites only the attributes
        // it names. This also joins several rules of one sheet that share a name.
        TWPRTFStyleElement* e = styles->FindStyle(rule->FName);
        if (!e) e = styles->Add(rule->FName);
        if (!e) continue;
        rule->FReference = e->TextStyle();
        rule->ApplyToPar(props, e->TextStyle(), 0);
        ++made;
    }
    return made;
}

} // namespace

// Links the document model to this unit through two function pointers. Until this has run, the
// model cannot reach the CSS reader by way of these hooks.
void CSSUnitStartup() {
    ReadCSSDeclarationsHook = &ReadDeclarations;
    CSSParserHook = &ReadStyleSheet;
}

// Sets both pointers back to null, so that the model no longer calls into this unit.
void CSSUnitShutdown() {
    ReadCSSDeclarationsHook = nullptr;
    CSSParserHook = nullptr;
}

} // namespace verbora
