// The CSS form of attribute sets, written for the HTML writer and the style
// sheet editor. Reading CSS belongs to the CSS unit of the formats, reached
// through ReadCSSDeclarationsHook.
#include "engine/model/attr_text_forms.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "engine/model/text_style_forms_p.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

namespace verbora {

using namespace textforms;

namespace {

// Lengths go in inches with two decimals, whatever the locale.
QString Inches(int32_t twips) {
    // There are 1440 twips to an inch, so 720 gives "0.50" and 567 gives "0.39". Values up to 7
    // twips round to "0.00". The unit is not included; callers append "in" themselves.
    return QString::number(double(twips) / 1440.0, 'f', 2);
}

// Looks a code up among the set's own words and asks no base style. The result is empty when the
// code is absent, so callers can tell a stored 0 from a missing value.
std::optional<int32_t> Own(TWPTextStyle& s, uint8_t code) {
    int32_t v = 0;
    uint8_t c = 0;
    std::optional<int32_t> found;
    for (int i = 0; i < s._AGetWPAT_Count(); ++i) {
        s._AGetWPAT_GetValue(i, c, v);
        if (c == code) found = v; // the later word wins
    }
    return found;
}

// Four lengths as one shorthand when they are all known, else one by one.
void AppendBox(QString& out, const char* property, std::optional<int32_t> left,
               std::optional<int32_t> right, std::optional<int32_t> top,
               std::optional<int32_t> bottom) {
    const QString p = QLatin1String(property);
    if (left && right && top && bottom) {
        // Four equal sides shrink to one value: 720 everywhere gives "margin:0.50in;".
        if (*left == *right && *left == *top && *left == *bottom) {
            out += p + QLatin1Char(':') + Inches(*top) + QLatin1String("in;");
        } else if (*left == *right && *top == *bottom) {
            // The two-value shorthand takes the vertical length first and the horizontal one
            // second, hence top before left.
            out += p + QLatin1Char(':') + Inches(*top) + QLatin1String("in ") + Inches(*left) +
                   QLatin1String("in;");
        } else {
            // CSS reads four values clockwise from the top: top, right, bottom, left. The
            // parameters come as left, right, top, bottom, so the order here must not be copied
            // from the signature.
            out += p + QLatin1Char(':') + Inches(*top) + QLatin1String("in ") + Inches(*right) +
                   QLatin1String("in ") + Inches(*bottom) + QLatin1String("in ") + Inches(*left) +
                   QLatin1String("in;");
        }
        return;
    }
    // With a side unknown the shorthand would also set that side, so only the known ones are
    // written, each under its own property.
    const std::pair<const char*, std::optional<int32_t>> sides[] = {
        {"-left", left}, {"-right", right}, {"-top", top}, {"-bottom", bottom}};
    for (const auto& [suffix, v] : sides)
        if (v)
            out += p + QLatin1String(suffix) + QLatin1Char(':') + Inches(*v) + QLatin1String("in;");
}

// Ties one side's CSS suffix to its own width and colour codes, its bit in the border flags and
// the line number the style's border getters take.
struct BorderSide {
    const char* suffix;
    uint8_t widthCode;
    uint8_t colorCode;
    int32_t bit;
    TWPBrdLine line;
};
// The position matters: AGet_CSS takes entry 1, the top line, to stand for all four when they look
// alike.
constexpr std::array<BorderSide, 4> kBorderSides{{
    {"-left", WPAT_BorderWidthL, WPAT_BorderColorL, 0x1, brdLeft},
    {"-top", WPAT_BorderWidthT, WPAT_BorderColorT, 0x2, brdTop},
    {"-right", WPAT_BorderWidthR, WPAT_BorderColorR, 0x4, brdRight},
    {"-bottom", WPAT_BorderWidthB, WPAT_BorderColorB, 0x8, brdBottom},
}};

// The CSS word of a line's kind: the kinds CSS draws as the program does
// keep their word, every other kind is drawn as a plain line.
QLatin1String BorderStyleWord(int32_t type) {
    switch (type) {
    case 4:
        return QLatin1String("double");
    case 5:
        return QLatin1String("dotted");
    case 6:
        return QLatin1String("dashed");
    case 8:
        return QLatin1String("groove");
    case 12:
        return QLatin1String("ridge");
    default:
        return QLatin1String("solid");
    }
}

// The suffix is passed apart from the side so that one side's values can be written for the whole
// box: an empty suffix gives "border-style", "-left" gives "border-left-style".
void AppendBorderGroup(QString& out, TWPTextStyle& s, const char* suffix, const BorderSide& side) {
    const QString b = QLatin1String("border") + QLatin1String(suffix);
    out += b + QLatin1String("-style:") + BorderStyleWord(s.AGetBorderType(side.line)) +
           QLatin1Char(';');
    // Widths of 14 twips or less, 0 included, become 1px, because the inch form of the thinnest
    // ones would round to 0.00. From 15 twips on the width goes in inches, starting at 0.01in.
    const int32_t width = s.AGetBorderWidth(side.line);
    if (width > 14)
        out += b + QLatin1String("-width:") + Inches(width) + QLatin1String("in;");
    else
        out += b + QLatin1String("-width:1px;");
    // A border without a colour of its own is painted black, and so it is
    // written: "transparent" would hide it.
    TColor color = s.AGetBorderColor(side.line);
    if (color == clNoColor) color = 0;
    out += b + QLatin1String("-color:") + ColorToHTML(color) + QLatin1Char(';');
}

} // namespace

// Returns bare declarations without selector or braces, built from the set's own words. Background
// and plain words are written as they are met; margins and padding are only collected in the loop
// and written after it, since their shorthand needs all four sides. basisindent is in twips, like
// the indents.
QString TWPTextStyle::AGet_CSS(bool CharAttr, bool TabAttr, bool CreateCRNL, bool AddBorderProps,
                               bool IgnoreMargins, bool IgnoreIndentFirst, int32_t basisindent) {
    QString out;
    TWPRTFProps* props = FRTFProps;

    // 1. The paragraph background, shaded when a percentage is given.
    bool wroteBackground = false;
    std::optional<int32_t> bg = Own(*this, WPAT_BGColor);
    // The foreground colour serves as background only when the set has no background colour of its
    // own.
    if (!bg) bg = Own(*this, WPAT_FGColor);
    if (bg) {
        TColor color = props ? props->GetColorTable(*bg) : clNoColor;
        const int32_t shading = Own(*this, WPAT_ShadingValue).value_or(0);
        // A missing percentage counts as 0 and leaves the colour as it is.
        if (shading != 0) color = ShadeColor(color, shading);
        out += QLatin1String("background-color:") + ColorToHTML(color) + QLatin1Char(';');
        wroteBackground = true;
    }

    // 2. The words in their order.
    const qsizetype before = out.size();
    // A repeated code overwrites its slot, so the later word wins here as it does in Own.
    std::optional<int32_t> margin[4]; // left, right, top, bottom
    std::optional<int32_t> padding[4];
    for (uint32_t w : FParAttrVal) {
        const uint8_t code = WPAttrCode(w);
        const int32_t v = WPAttrValue(w);
        // CharAttr guards only this first switch. The second one runs for each word, so paragraph
        // properties are written either way.
        if (CharAttr) {
            switch (code) {
            case WPAT_CharFont:
                out += QLatin1String("font-family:") +
                       WPSSQuotedText(props ? props->GetFontName(v) : QString()) + QLatin1Char(';');
                break;
            // Sizes are held in hundredths of a point: 1150 becomes "11.50pt".
            case WPAT_CharFontSize:
                out += QLatin1String("font-size:") + QString::number(v / 100.0, 'f', 2) +
                       QLatin1String("pt;");
                break;
            // Only bits that are on produce a declaration; a style that is switched off writes
            // nothing.
            case WPAT_CharStyleON:
                if (v & WPSTY_BOLD) out += QLatin1String("font-weight:bold;");
                if (v & WPSTY_ITALIC) out += QLatin1String("font-style:italic;");
                if (v & WPSTY_UNDERLINE) out += QLatin1String("text-decoration:underline;");
                if (v & WPSTY_STRIKEOUT) out += QLatin1String("text-decoration: line-through;");
                if (v & WPSTY_SMALLCAPS) out += QLatin1String("font-variant: small-caps;");
                if (v & WPSTY_UPPERCASE) out += QLatin1String("text-transform: uppercase;");
                // Both positions use the same property, so superscript wins when both bits are
                // set.
                if (v & WPSTY_SUPERSCRIPT)
                    out += QLatin1String("vertical-align: super;");
                else if (v & WPSTY_SUBSCRIPT)
                    out += QLatin1String("vertical-align: sub;");
                break;
            case WPAT_CharColor:
                out += QLatin1String("color:") + ColorTextOfIndex(props, v) + QLatin1Char(';');
                break;
            case WPAT_CharBGColor:
                // The paragraph background was written earlier under the same property, and in CSS
                // a later declaration would replace it. The character background is therefore
                // written only when there is no paragraph one.
                if (!wroteBackground)
                    out += QLatin1String("background-color:") + ColorTextOfIndex(props, v) +
                           QLatin1Char(';');
                break;
            default:
                break;
            }
        }
        switch (code) {
        case WPAT_IndentFirst:
            // A negative value stays negative, so a hanging indent of -360 gives
            // "text-indent:-0.25in;".
            if (!IgnoreMargins && !IgnoreIndentFirst)
                out += QLatin1String("text-indent:") + Inches(v) + QLatin1String("in;");
            break;
        case WPAT_LineHeight:
            // The value is already a percentage; 0 means no line height is written.
            if (v != 0)
                out += QLatin1String("line-height:") + QString::number(v) + QLatin1String("%;");
            break;
        case WPAT_SpaceBetween:
            if (v != 0)
                out += QLatin1String("line-height:") + Inches(std::abs(v)) + QLatin1String("in;");
            break;
        case WPAT_Alignment: {
            static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
            // The range test protects the table access; a value outside 0 to 3 writes nothing.
            if (v >= 0 && v <= 3)
                out += QLatin1String("text-align:") + QLatin1String(kAlign[v]) + QLatin1Char(';');
            break;
        }
        case WPAT_VertAlignment: {
            static constexpr const char* kVAlign[] = {"top", "middle", "bottom"};
            if (v >= 0 && v <= 2)
                out +=
                    QLatin1String("vertical-align:") + QLatin1String(kVAlign[v]) + QLatin1Char(';');
            break;
        }
        case WPAT_STYLE_NEXT:
            // The word holds a number for the name, so the text is looked up before it is quoted.
            out += QLatin1String("mso-style-next:") + WPSSQuotedText(ANumberToString(v)) +
                   QLatin1Char(';');
            break;
        case WPAT_STYLE_BASE_NAME:
            out += QLatin1String("mso-style-parent:") + WPSSQuotedText(ANumberToString(v)) +
                   QLatin1Char(';');
            break;
        case WPAT_IndentLeft:
            margin[0] = v;
            break;
        case WPAT_IndentRight:
            margin[1] = v;
            break;
        case WPAT_SpaceBefore:
            margin[2] = v;
            break;
        case WPAT_SpaceAfter:
            margin[3] = v;
            break;
        case WPAT_PaddingLeft:
            padding[0] = v;
            break;
        case WPAT_PaddingRight:
            padding[1] = v;
            break;
        case WPAT_PaddingTop:
            padding[2] = v;
            break;
        case WPAT_PaddingBottom:
            padding[3] = v;
            break;
        default:
            break;
        }
    }

    // 3. A line break after the declarations of the words.
    if (CreateCRNL && out.size() > before) out += QLatin1String("\r\n");

    // 4. and 5. Margins and padding.
    if (!IgnoreMargins) {
        // The test is for presence, not for zero: an own left indent of 0 stays 0, and only a
        // missing one takes basisindent.
        if (basisindent != 0 && !margin[0]) margin[0] = basisindent;
        AppendBox(out, "margin", margin[0], margin[1], margin[2], margin[3]);
    }
    // Padding does not depend on IgnoreMargins.
    AppendBox(out, "padding", padding[0], padding[1], padding[2], padding[3]);

    // Tab stops, one property per kind with the places in their order. A
    // bar tab has no CSS kind; a stop's fill has no CSS form either.
    if (TabAttr) {
        static constexpr std::pair<TTabKind, const char*> kTabKinds[] = {
            {tkLeft, "tabstop-left"},
            {tkRight, "tabstop-right"},
            {tkCenter, "tabstop-center"},
            {tkDecimal, "tabstop-decimal"}};
        // Goes through all stops once per kind, which groups them by kind and keeps their order:
        // left stops at 720 and 1440 give "tabstop-left:0.50in 1.00in;". A kind without stops
        // writes no property.
        for (const auto& [tabKind, property] : kTabKinds) {
            QString places;
            for (int i = 0; i < TabstopCount(); ++i) {
                int32_t pos = 0, color = 0;
                TTabFill fill = tkNoFill;
                TTabKind kind = tkLeft;
                if (!TabstopGet(i, pos, color, fill, kind) || kind != tabKind) continue;
                if (!places.isEmpty()) places += QLatin1Char(' ');
                places += Inches(pos) + QLatin1String("in");
            }
            if (!places.isEmpty())
                out += QLatin1String(property) + QLatin1Char(':') + places + QLatin1Char(';');
        }
    }

    // 6. Borders.
    const int32_t flags = Own(*this, WPAT_BorderFlags).value_or(0);
    // Without any flag no border text is written, even if widths or colours are stored.
    if (AddBorderProps && flags != 0) {
        const std::optional<int32_t> allColor = Own(*this, WPAT_BorderColor);
        const std::optional<int32_t> allWidth = Own(*this, WPAT_BorderWidth);
        // One group for the whole box is possible only when all four side bits are set; the loop
        // below can then still rule it out.
        bool common = (flags & 0xF) == 0xF;
        for (const BorderSide& side : kBorderSides) {
            // A side without its own value draws with the value for all lines.
            const std::optional<int32_t> c = Own(*this, side.colorCode);
            const std::optional<int32_t> w = Own(*this, side.widthCode);
            // A side's own value does no harm when it equals the common one. With a common width
            // of 20, a left width of 20 keeps the single group, while 30 forces separate sides. If
            // there is no common value, a side's own value forces them too.
            if ((c ? c : allColor) != allColor || (w ? w : allWidth) != allWidth) common = false;
            // Kinds are compared by their CSS word, so two different kinds that both come out as
            // "solid" still count as equal.
            if (BorderStyleWord(AGetBorderType(side.line)) !=
                BorderStyleWord(AGetBorderType(brdTop)))
                common = false;
        }
        if (common) {
            AppendBorderGroup(out, *this, "", kBorderSides[1]);
        } else {
            // Only the flagged sides are written: flags of 0x5 give the left and right groups.
            for (const BorderSide& side : kBorderSides)
                if (flags & side.bit) AppendBorderGroup(out, *this, side.suffix, side);
        }
    }
    return out;
}

// Hands the text to the installed reader and returns what it returns. Note that the hook's first
// argument is the opposite of Merge. Without an installed reader the call throws before the style
// is touched.
QString TWPTextStyle::ASet_CSS(const QString& text, bool Merge) {
    if (!ReadCSSDeclarationsHook) throw EWPException(QLatin1String(WPCSSNotAvailable));
    return ReadCSSDeclarationsHook(!Merge, this, text);
}

} // namespace verbora
