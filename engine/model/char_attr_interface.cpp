/*
 * Carries out character attribute operations for two kinds of target: the virtual interfaces,
 * whose concrete classes supply GetIntValue, SetIntValue and DelIntValue, and plain records
 * handled by TWPCharAttrInterface. Typed values are first encoded to small integers: points to
 * hundredths, spacing to a 16-bit form, font names and colours to indexes in the format tables.
 * Since such indexes only mean something within their own tables, copying between interfaces
 * carries the font and the text and background colours by name or value. Multi-step changes mostly
 * run between BeginUpdate and EndUpdate, and these pairs nest. The short-code writer and parser at
 * the end turn the same codes into text and back.
 */
#include "engine/model/char_attr_interface.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/graphics/measure_device.h"

#include <cmath>
#include <cstring>

namespace verbora {

namespace {

constexpr const char* kColorNone = "none";
constexpr const char* kColorAuto = "auto";
using kesto::platform::SYMBOL_CHARSET;

// Decides whether a colour text is a bare web colour. An empty text is refused, so it cannot
// become a lone "#".
bool IsHexText(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// The colour index a colour text names, or -1 for a text that deletes the
// code or names no colour.
int ColorIndexOfText(TWPRTFProps* props, const QString& name) {
    // Without format tables there is nowhere to register a colour, so the answer is the same as
    // for a deletion.
    if (!props) return -1;
    const QString t = name.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String(kColorNone), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String(kColorAuto), Qt::CaseInsensitive) == 0)
        return -1;
    // The test for hex digits comes before the name lookup: "FF0000" passes and is read as
    // "#FF0000", while "red" fails on its first letter and is looked up as a name.
    if (!IsHexText(t)) {
        const TColor c = ColorStringToColor(QStringView(t), clNoColor);
        if (c == clNoColor) return -1;
        return props->AddColor(c);
    }
    // A bare hexadecimal number is a web colour written without its "#".
    const TColor c = ColorStringToColor(QString(QLatin1Char('#') + t), clNoColor);
    if (c == clNoColor) return -1;
    return props->AddBGRColor(c);
}

// Lets WriteWPSS choose between an HTML colour and a plain number from the code's long name. The
// search is case-sensitive, and a null name counts as no colour.
bool NameHasColor(const char* name) {
    return name && std::strstr(name, "Color") != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Encodings

int32_t WPFontSizeToStored(float size) {
    // Written as a negated comparison so that NaN takes the delete path together with zero and
    // negative sizes. 11.5 becomes 1150; 700 would be 70000 and is capped at 65534.
    if (!(size > 0)) return -1;
    const double v = std::nearbyint(double(size) * 100.0);
    if (v >= WPMaxFontSizeHundredths) return WPMaxFontSizeHundredths;
    return int32_t(v);
}

// Zero means normal spacing and is expressed by having no code at all, hence -1. For example, 20
// stays 20, while -20 becomes 32768 + 20 = 32788.
int32_t WPCharSpacingToStored(int32_t twips) {
    if (twips == 0) return -1;
    if (twips > 0) return twips > 32767 ? 32767 : twips;
    // Condensing is stored above 32767; keep it inside the 16-bit value.
    const int64_t v = 32768 - int64_t(twips);
    return v > 65535 ? 65535 : int32_t(v);
}

// Reverses WPCharSpacingToStored: 32788 gives 32768 - 32788 = -20, and values up to 32767 come
// back unchanged.
int32_t WPCharSpacingFromStored(int32_t stored) {
    return stored > 32767 ? 32768 - stored : stored;
}

// ---------------------------------------------------------------------------
// Record helpers

void TWPAbstractCharAttrInterface::ApplyStyles(TWPCharAttr& ca, int32_t mask, int32_t on) {
    TWPCharAttrInterface::SetCharStyles(ca, mask, on);
}

// Codes outside the valid range are ignored, so a caller may pass an Index it has not checked. A
// value of 0 is stored as a real value; only negative values remove the code.
void TWPAbstractCharAttrInterface::ApplyValue(TWPCharAttr& ca, int Index, int32_t Value) {
    if (Index < 1 || Index > WPCharAttrCodeCount) return;
    if (Value < 0)
        ca.RemoveCode(Index);
    else
        ca.SetCode(Index, Value);
}

// Lets the style methods combine bits without first asking whether a code exists: an undefined
// code counts as no bits. It cannot tell undefined from a stored 0.
int32_t TWPAbstractCharAttrInterface::ValueOr0(int code) {
    int32_t v = 0;
    if (!GetIntValue(code, v)) return 0;
    return v;
}

// ---------------------------------------------------------------------------
// Typed accessors

bool TWPAbstractCharAttrInterface::GetFontName(QString& Value) {
    int32_t nr = 0;
    if (!GetIntValue(WPAT_CharFont, nr) || !RTFProps()) return false;
    Value = RTFProps()->GetFontName(nr);
    return true;
}

// An empty name deletes the font code. Without format tables the font stays as it was, yet the
// remembered character set is still forgotten.
void TWPAbstractCharAttrInterface::SetFontName(const QString& Value) {
    if (Value.isEmpty()) {
        DelIntValue(WPAT_CharFont);
    } else if (TWPRTFProps* props = RTFProps()) {
        SetIntValue(WPAT_CharFont, props->AddFontName(Value));
        // A symbol character set belongs to the previous font, so it is replaced by 1 when a font
        // is chosen by name.
        int32_t cs = 0;
        if (GetIntValue(WPAT_CharCharset, cs) && cs == SYMBOL_CHARSET)
            SetIntValue(WPAT_CharCharset, 1);
    }
    // Forgetting the last character set makes the next SetFontCharSet write its value even if it
    // equals the one written before the font changed.
    FLastCharASet = -1;
}

// Repeated calls with the same value are skipped by means of FLastCharASet, not by reading the
// subject. Code that replaces the font or its character set by another route therefore has to
// reset that field to -1.
void TWPAbstractCharAttrInterface::SetFontCharSet(int32_t Value) {
    if (Value == FLastCharASet) return;
    SetIntValue(WPAT_CharCharset, Value);
    FLastCharASet = Value;
}

bool TWPAbstractCharAttrInterface::GetFontSize(float& Value) {
    int32_t v = 0;
    if (!GetIntValue(WPAT_CharFontSize, v)) return false;
    Value = float(v) / 100.0f;
    return true;
}

// The encoder's -1 is turned into an explicit delete, so a size of 0 or less removes the code.
void TWPAbstractCharAttrInterface::SetFontSize(float Value) {
    const int32_t v = WPFontSizeToStored(Value);
    if (v < 0)
        DelIntValue(WPAT_CharFontSize);
    else
        SetIntValue(WPAT_CharFontSize, v);
}

bool TWPAbstractCharAttrInterface::GetCharSpacing(int32_t& Value) {
    int32_t v = 0;
    if (!GetIntValue(WPAT_CharSpacing, v)) return false;
    Value = WPCharSpacingFromStored(v);
    return true;
}

void TWPAbstractCharAttrInterface::SetCharSpacing(int32_t Value) {
    const int32_t v = WPCharSpacingToStored(Value);
    if (v < 0)
        DelIntValue(WPAT_CharSpacing);
    else
        SetIntValue(WPAT_CharSpacing, v);
}

// A negative stored mode is reported as 0, still with the result true.
bool TWPAbstractCharAttrInterface::GetUnderlineMode(int32_t& Value) {
    int32_t v = 0;
    if (!GetIntValue(WPAT_UnderlineMode, v)) return false;
    Value = v < 0 ? 0 : v;
    return true;
}

// Resolves the stored index through this interface's own colour table. Value is left untouched
// when the code is undefined or there are no tables.
bool TWPAbstractCharAttrInterface::GetColorValue(int Index, TColor& Value) {
    int32_t nr = 0;
    if (!GetIntValue(Index, nr) || !RTFProps()) return false;
    Value = RTFProps()->GetColorTable(nr);
    return true;
}

// Stores the index that AddColor returns, never the colour itself. Without tables no index can be
// made, so the code is deleted instead of keeping the previous colour.
void TWPAbstractCharAttrInterface::SetColorValue(int Index, TColor Value) {
    if (Value == clNoColor || !RTFProps()) {
        DelIntValue(Index);
        return;
    }
    SetIntValue(Index, RTFProps()->AddColor(Value));
}

// Unlike the direct colour setter this takes text, so "none", "auto", an empty text and an unknown
// name all delete the code.
void TWPAbstractCharAttrInterface::SetColorStringValue(int Index, const QString& ColorName) {
    const int nr = ColorIndexOfText(RTFProps(), ColorName);
    if (nr < 0)
        DelIntValue(Index);
    else
        SetIntValue(Index, nr);
}

// Finds the style by comparing pointers, from the last element to the first, and stores its id
// rather than its position. A null Style, or one that is not in the collection, leaves code 16 as
// it was.
void TWPAbstractCharAttrInterface::SetCharStyleSheet(TWPTextStyle* Style) {
    TWPRTFProps* props = RTFProps();
    if (!Style || !props || !props->ParStyles()) return;
    TWPRTFStyleCollection* styles = props->ParStyles();
    for (int i = styles->Count() - 1; i >= 0; --i) {
        TWPRTFStyleElement* e = styles->Items(i);
        if (e && e->TextStyle() == Style) {
            SetIntValue(WPAT_CharStyleSheet, e->id());
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Clear and assign

void TWPAbstractCharAttrInterface::Clear(const QString& FontName, float FontSize,
                                         TColor FontColor) {
    Clear();
    BeginUpdate();
    // An empty name, a size of 0 and a colour value of 0 each mean "not given" and leave that
    // attribute undefined after the clearing.
    if (!FontName.isEmpty()) SetFontName(FontName);
    if (FontSize != 0) SetFontSize(FontSize);
    if (FontColor != 0) SetColor(FontColor);
    EndUpdate();
    FLastCharASet = -1;
}

// Replaces the whole content by the attributes of a style; a null style simply clears. Raw values
// are copied first, then the font by name and the two colours by value.
void TWPAbstractCharAttrInterface::Assign(TWPTextStyle* SourceStyle) {
    BeginUpdate();
    Clear();
    if (SourceStyle) {
        // Starts at 2 because code 1 is an index into the source's font table; the font follows by
        // name below.
        for (int code = 2; code <= WPAT_CharStyleSheet; ++code) {
            if (code == WPAT_CharColor || code == WPAT_CharBGColor) continue;
            int32_t v = 0;
            if (SourceStyle->AGet(uint8_t(code), v)) SetIntValue(code, v);
        }
        const QString name = SourceStyle->AGetFontName();
        if (!name.isEmpty()) SetFontName(name);
        // Colours go by value, so that they enter this interface's tables.
        TWPRTFProps* srcProps = SourceStyle->RTFProps();
        for (int code : {int(WPAT_CharColor), int(WPAT_CharBGColor)}) {
            int32_t v = 0;
            if (srcProps && SourceStyle->AGet(uint8_t(code), v))
                SetColorValue(code, srcProps->GetColorTable(v));
        }
    }
    EndUpdate();
    FLastCharASet = -1;
}

// Goes through a store that does not depend on either side's tables. The source is saved before
// anything is cleared, so assigning an interface to itself keeps its values.
void TWPAbstractCharAttrInterface::Assign(TWPAbstractCharAttrInterface* SourceAttr) {
    if (!SourceAttr) {
        Clear();
        return;
    }
    TWPAbstractCharAttrStore store;
    SourceAttr->AttrSave(store);
    BeginUpdate();
    Clear();
    AttrLoad(store);
    EndUpdate();
    FLastCharASet = -1;
}

// Any earlier content of the store is discarded first, so leftover presence bits cannot survive.
void TWPAbstractCharAttrInterface::AttrSave(TWPAbstractCharAttrStore& store) {
    store = TWPAbstractCharAttrStore{};
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        int32_t v = 0;
        if (!GetIntValue(code, v)) continue;
        store.props[code] = v;
        // Code c sets bit c - 1: with codes 1 and 8 defined, props[0] is 1 + 128 = 129. This keeps
        // a stored value of 0 apart from an absent code.
        store.props[0] |= int32_t(1) << (code - 1);
        if (code == WPAT_CharFont && RTFProps()) store.FontName = RTFProps()->GetFontName(v);
        if (code == WPAT_CharColor && RTFProps()) store.FontColor = RTFProps()->GetColorTable(v);
        if (code == WPAT_CharBGColor && RTFProps())
            store.FontBGColor = RTFProps()->GetColorTable(v);
    }
}

// Replaces the current content by the store and returns whether anything was set, so an empty
// store clears the subject and gives false.
bool TWPAbstractCharAttrInterface::AttrLoad(TWPAbstractCharAttrStore& store) {
    bool any = false;
    Clear();
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        // The raw numbers of these three codes are indexes from the tables of the saved interface.
        // They are skipped here and rebuilt below from FontName, FontColor and FontBGColor.
        if (code == WPAT_CharFont || code == WPAT_CharColor || code == WPAT_CharBGColor) continue;
        if (store.props[0] & (int32_t(1) << (code - 1))) {
            SetIntValue(code, store.props[code]);
            any = true;
        }
    }
    if (!store.FontName.isEmpty()) {
        SetFontName(store.FontName);
        any = true;
    }
    // clNoColor marks an absent colour in the store, so the presence bit is not needed here.
    if (store.FontColor != clNoColor) {
        SetColorValue(WPAT_CharColor, store.FontColor);
        any = true;
    }
    if (store.FontBGColor != clNoColor) {
        SetColorValue(WPAT_CharBGColor, store.FontBGColor);
        any = true;
    }
    FLastCharASet = -1;
    return any;
}

// Overwrites only those fields whose attribute is defined; the caller can preset the description
// with defaults.
void TWPAbstractCharAttrInterface::AssignTo(TWPFontDescription& aTFont) {
    QString name;
    if (GetFontName(name) && !name.isEmpty()) aTFont.Name = name;
    float size = 0;
    // The description holds whole points. nearbyint rounds halves to the even number in the
    // default rounding mode, so 10.5 becomes 10 and 11.5 becomes 12.
    if (GetFontSize(size)) aTFont.Size = int32_t(std::nearbyint(size));
    TColor color = 0;
    if (GetColor(color)) aTFont.Color = color;
    WrtStyle styles;
    // Once the style codes can be read, an undecided bit counts as off and is erased from the
    // description. Without code 7 the preset styles stay.
    if (GetStyles(styles)) {
        const auto put = [&](TWPFontStyle fs, TOneWrtStyle ws) {
            if (styles.contains(ws))
                aTFont.Style.insert(fs);
            else
                aTFont.Style.erase(fs);
        };
        put(fsBold, afsBold);
        put(fsItalic, afsItalic);
        put(fsUnderline, afsUnderline);
    }
}

// ---------------------------------------------------------------------------
// Style bits

void TWPAbstractCharAttrInterface::IncludeStyle(TOneWrtStyle Element) {
    // The bit goes into both codes, since a bit counts as on only if it is also decided. With mask
    // 1 and on 1, including italic (bit value 2) gives 3 and 3.
    const int32_t e = StyleBit(Element);
    BeginUpdate();
    SetIntValue(WPAT_CharStyleMask, ValueOr0(WPAT_CharStyleMask) | e);
    SetIntValue(WPAT_CharStyleON, ValueOr0(WPAT_CharStyleON) | e);
    EndUpdate();
}

// The bit stays in the mask and leaves the "on" code: the style is decided as off, which differs
// from undecided. From mask 3 and on 3, excluding italic gives mask 3 and on 1.
void TWPAbstractCharAttrInterface::ExcludeStyle(TOneWrtStyle Element) {
    const int32_t e = StyleBit(Element);
    BeginUpdate();
    SetIntValue(WPAT_CharStyleMask, ValueOr0(WPAT_CharStyleMask) | e);
    SetIntValue(WPAT_CharStyleON, ValueOr0(WPAT_CharStyleON) & ~e);
    EndUpdate();
}

// With forced the style becomes decided as off, as in ExcludeStyle; otherwise the bit leaves both
// codes and is undecided again.
void TWPAbstractCharAttrInterface::UndefineStyle(TOneWrtStyle Element, bool forced) {
    if (forced) {
        ExcludeStyle(Element);
        return;
    }
    const int32_t e = StyleBit(Element);
    BeginUpdate();
    for (int code : {int(WPAT_CharStyleMask), int(WPAT_CharStyleON)}) {
        const int32_t v = ValueOr0(code) & ~e;
        // A code with no bits left is deleted rather than kept as 0. From mask 3 and on 2,
        // undefining italic leaves mask 1 and removes the "on" code.
        if (v == 0)
            DelIntValue(code);
        else
            SetIntValue(code, v);
    }
    EndUpdate();
}

void TWPAbstractCharAttrInterface::IncludeStyles(WrtStyle Elements) {
    const int32_t bits = int32_t(Elements.bits());
    BeginUpdate();
    int32_t mode = 0;
    // A stored underline mode of 200 is removed before the underline bit is switched on; other
    // modes are kept.
    if (Elements.contains(afsUnderline) && GetIntValue(WPAT_UnderlineMode, mode) && mode == 200)
        DelIntValue(WPAT_UnderlineMode);
    SetIntValue(WPAT_CharStyleMask, ValueOr0(WPAT_CharStyleMask) | bits);
    SetIntValue(WPAT_CharStyleON, ValueOr0(WPAT_CharStyleON) | bits);
    EndUpdate();
}

// Differs from the single ExcludeStyle: the bits leave the mask too, so the styles become
// undecided instead of decided as off.
void TWPAbstractCharAttrInterface::ExcludeStyles(WrtStyle Elements) {
    const int32_t bits = int32_t(Elements.bits());
    BeginUpdate();
    for (int code : {int(WPAT_CharStyleMask), int(WPAT_CharStyleON)}) {
        const int32_t v = ValueOr0(code) & ~bits;
        if (v == 0)
            DelIntValue(code);
        else
            SetIntValue(code, v);
    }
    EndUpdate();
}

// Success depends on code 7 alone. If only the mask is missing, each set bit is taken as decided.
// With on 5 and mask 1 just bold is reported; 0x7FFF covers the 15 values of TOneWrtStyle.
bool TWPAbstractCharAttrInterface::GetStyles(WrtStyle& styles) {
    styles.clear();
    int32_t on = 0, mask = 0;
    if (!GetIntValue(WPAT_CharStyleON, on)) return false;
    if (!GetIntValue(WPAT_CharStyleMask, mask)) mask = on;
    styles = WrtStyle::fromBits(uint64_t(uint32_t(on & mask) & 0x7FFF));
    return true;
}

// Adds this interface's styles to sets the caller has already filled, so it can be called in turn
// for several sources, the one with the highest priority first. Both sets must hold meaningful
// values on entry, and they stay unchanged when code 7 is undefined.
bool TWPAbstractCharAttrInterface::GetStylesEx(WrtStyle& styles_on, WrtStyle& styles_mask) {
    int32_t on7 = 0;
    if (!GetIntValue(WPAT_CharStyleON, on7)) return false;
    // Bits already decided by an earlier source are masked out. If bold is decided as off there
    // and this source has bold and italic on (3), only italic (2) is added.
    uint64_t on = uint64_t(uint32_t(on7) & 0x7FFF) & ~styles_mask.bits();
    uint64_t mask = 0;
    int32_t m6 = 0;
    if (GetIntValue(WPAT_CharStyleMask, m6)) {
        on &= uint64_t(uint32_t(m6) & 0x7FFF);
        mask = uint64_t(uint32_t(m6) & 0x7FFF);
    } else {
        mask = on;
    }
    styles_on |= WrtStyle::fromBits(on);
    styles_mask |= WrtStyle::fromBits(mask);
    return true;
}

// Replaces both codes: the given styles become decided and on, while styles not listed become
// undecided, not off. An empty set therefore deletes both codes.
void TWPAbstractCharAttrInterface::SetStyles(WrtStyle Value) {
    if (Value.empty()) {
        DelIntValue(WPAT_CharStyleMask);
        DelIntValue(WPAT_CharStyleON);
        return;
    }
    SetIntValue(WPAT_CharStyleMask, int32_t(Value.bits()));
    SetIntValue(WPAT_CharStyleON, int32_t(Value.bits()));
}

// The result tells whether code 7 could be read, not whether this particular bit is decided; yes
// is false whenever the reading fails.
bool TWPAbstractCharAttrInterface::HasStyle(TOneWrtStyle Element, bool& yes) {
    WrtStyle styles;
    const bool res = GetStyles(styles);
    yes = styles.contains(Element);
    return res;
}

bool TWPAbstractCharAttrInterface::HasAStyle(TOneWrtStyle Element) {
    bool yes = false;
    return HasStyle(Element, yes) && yes;
}

// Each of the four platform styles gets a decision, so one missing from the set is switched off
// explicitly. The remaining style bits are not touched. IncludeStyle and ExcludeStyle open their
// own update pairs inside this one, so implementations must cope with nesting.
void TWPAbstractCharAttrInterface::SetFontStyle(TWPFontStyles styles) {
    BeginUpdate();
    const auto put = [&](TWPFontStyle fs, TOneWrtStyle ws) {
        if (styles.contains(fs))
            IncludeStyle(ws);
        else
            ExcludeStyle(ws);
    };
    put(fsBold, afsBold);
    put(fsItalic, afsItalic);
    put(fsUnderline, afsUnderline);
    put(fsStrikeOut, afsStrikeOut);
    EndUpdate();
}

bool TWPAbstractCharAttrInterface::GetFontStyle(TWPFontStyles& styles) {
    styles.clear();
    int32_t on = 0;
    if (!GetIntValue(WPAT_CharStyleON, on)) return false;
    // Bold, italic, underline and strikeout have the same positions, 0 to 3, in both enums, so the
    // low four bits convert directly. Reordering either enum would break this.
    styles = TWPFontStyles::fromBits(uint64_t(uint32_t(on) & 0xF));
    return true;
}

// ---------------------------------------------------------------------------
// Comparisons

bool TWPAbstractCharAttrInterface::HasAttr(uint8_t WPAT_Code) {
    // Codes 0..15 are asked; code 0 is never defined by any interface.
    int32_t v = 0;
    return WPAT_Code <= 15 && GetIntValue(WPAT_Code, v);
}

// True when each code of other is defined here with an equal value, so an empty record is
// contained everywhere. Fonts and colours are compared as indexes, which presumes that both sides
// use the same tables.
bool TWPAbstractCharAttrInterface::Contains(const TWPCharAttr& other) {
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        if (!other.HasCode(code)) continue;
        int32_t v = 0;
        if (!GetIntValue(code, v)) return false;
        const int32_t o = other.Value(code);
        if (code == WPAT_CharStyleMask || code == WPAT_CharStyleON) {
            // Style codes need only include the other's bits: 3 contains 1, but 1 does not contain
            // 3.
            if ((o & v) != o) return false;
        } else if (v != o) {
            return false;
        }
    }
    return true;
}

bool TWPAbstractCharAttrInterface::Contains(TWPStoredCharAttrInterface* other) {
    if (!other) return true;
    TWPCharAttr ca;
    other->GetCA(ca);
    return Contains(ca);
}

// The reverse test: each code defined here must exist in other, and the style bits here must be a
// subset of the other's. An interface with nothing defined is contained in any record.
bool TWPAbstractCharAttrInterface::ContainedIn(const TWPCharAttr& other) {
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        int32_t v = 0;
        if (!GetIntValue(code, v)) continue;
        if (!other.HasCode(code)) return false;
        const int32_t o = other.Value(code);
        if (code == WPAT_CharStyleMask || code == WPAT_CharStyleON) {
            if ((o & v) != v) return false;
        } else if (v != o) {
            return false;
        }
    }
    return true;
}

// A null other is compared as a default-constructed record.
bool TWPAbstractCharAttrInterface::ContainedIn(TWPStoredCharAttrInterface* other) {
    TWPCharAttr ca;
    if (other) other->GetCA(ca);
    return ContainedIn(ca);
}

// Fills gaps only; values the destination already defines win. The style codes are treated as
// whole values, so their bits are not merged. Numbers are passed on raw, which suits interfaces
// sharing the same format tables.
void TWPAbstractCharAttrInterface::AddTo(TWPAbstractCharAttrInterface* DestInterface) {
    if (!DestInterface) return;
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        int32_t mine = 0, theirs = 0;
        if (GetIntValue(code, mine) && !DestInterface->GetIntValue(code, theirs))
            DestInterface->SetIntValue(code, mine);
    }
}

// Deletes the font, size and two colours wherever the style defines them, without comparing the
// values, so that the style's own settings show through.
bool TWPAbstractCharAttrInterface::RemoveRedundantProps(TWPTextStyle* sty) {
    if (!sty || !RTFProps()) return false;
    for (int code :
         {int(WPAT_CharFont), int(WPAT_CharFontSize), int(WPAT_CharColor), int(WPAT_CharBGColor)}) {
        int32_t v = 0;
        if (sty->AGet(uint8_t(code), v)) DelIntValue(code);
    }
    int32_t styMask = 0;
    if (sty->AGet(WPAT_CharStyleMask, styMask)) {
        for (int code : {int(WPAT_CharStyleMask), int(WPAT_CharStyleON)}) {
            int32_t v = 0;
            // Only the bits the style decides are removed: with a style mask of 1, a mask of 3
            // becomes 2. A result of 0 is written as 0, not deleted.
            if (GetIntValue(code, v)) SetIntValue(code, v & ~styMask);
        }
    }
    return true;
}

bool TWPAbstractCharAttrInterface::RemoveRedundantProps() {
    int32_t nr = 0;
    if (!GetIntValue(WPAT_CharStyleSheet, nr) || !RTFProps() || !RTFProps()->ParStyles())
        return false;
    // The style named by code 16 serves as the reference. If no text style is found for the
    // number, the overload receives null and returns false.
    return RemoveRedundantProps(RTFProps()->ParStyles()->GetTextStyle(nr));
}

// ---------------------------------------------------------------------------
// Short-code text

QByteArray TWPAbstractCharAttrInterface::WriteWPSS(int lastCode, bool OnlyUsePTag,
                                                   bool Abbreviated) {
    QByteArray out;
    out.reserve(500);
    TWPRTFProps* props = RTFProps();
    for (int code = 1; code <= lastCode; ++code) {
        int32_t v = 0;
        if (!GetIntValue(code, v)) continue;
        // The tag form writes raw numbers such as "P8:3;". Font and colour stay table indexes
        // here, so such text only fits the same format tables.
        if (OnlyUsePTag) {
            out += 'P' + QByteArray::number(code) + ':' + QByteArray::number(v) + ';';
            continue;
        }
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        // Codes without an entry in the name table are left out of the named form.
        if (!rec) continue;
        out += Abbreviated ? rec->abr : rec->name;
        out += ':';
        if (code == WPAT_CharFont) {
            // The font name is quoted, which sends it through the quoted branch of ASetWPSS.
            // Without tables an empty name is written.
            out +=
                '\'' + kesto::platform::ToCp1252(props ? props->GetFontName(v) : QString()) + '\'';
        } else if (NameHasColor(rec->name) && props) {
            out += ColorToHTML(props->GetColorTable(v)).toLatin1();
        } else {
            out += QByteArray::number(v);
        }
        out += ';';
    }
    return out;
}

// The forced ReadAttributes call brings cached values up to date before they are written.
QByteArray TWPAbstractCharAttrInterface::AGetWPSS(bool OnlyUsePTag, bool Abbreviated) {
    ReadAttributes(true);
    return WriteWPSS(WPCharAttrCodeCount, OnlyUsePTag, Abbreviated);
}

QByteArray TWPAbstractCharAttrInterface::AGetWPSSNoCharSheets(bool Abbreviated) {
    ReadAttributes(true);
    // The character style sheet is the last code, so stopping one earlier leaves it out.
    return WriteWPSS(WPCharAttrCodeCount - 1, false, Abbreviated);
}

void TWPAbstractCharAttrInterface::ASetWPSS(const QString& text, bool Merge, bool Abbreviated) {
    ASetWPSS(kesto::platform::ToCp1252(text), Merge, Abbreviated);
}

namespace {

// The code a short-code name stands for: "P" and a number, a short name
// (only abbreviated text), a long name ignoring ASCII case; 0 for none.
int CodeOfName(const QByteArray& name, bool Abbreviated) {
    // A "P" followed by a digit from 1 to 9 is settled here: "P8" gives 8, while "P8x" or a number
    // above 255 gives 0 without trying the name tables.
    if (name.size() >= 2 && name[0] == 'P' && name[1] >= '1' && name[1] <= '9') {
        bool ok = false;
        const int code = name.mid(1).toInt(&ok);
        return ok && code > 0 && code <= 255 ? code : 0;
    }
    // Short names must match exactly and are tried before the long ones. Both searches run
    // downwards, so if a name occurs twice the higher code wins.
    if (Abbreviated)
        for (int code = 127; code >= 1; --code)
            if (name == WPCodeNames[code - 1].abr) return code;
    for (int code = 127; code >= 1; --code)
        if (kesto::platform::AsciiSameText(QString::fromLatin1(name),
                                           QString::fromLatin1(WPCodeNames[code - 1].name)))
            return code;
    return 0;
}

} // namespace

// Reads "name:value;" entries. Without Merge the old content is cleared and the values are set as
// they come. With Merge the other codes are set at once, but the style bits are collected and
// applied at the end, because mask and "on" value must be known together.
void TWPAbstractCharAttrInterface::ASetWPSS(const QByteArray& text, bool Merge, bool Abbreviated) {
    BeginUpdate();
    if (!Merge) Clear();
    bool haveMask = false, haveOn = false;
    int32_t mask = 0, on = 0;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        // Skips blanks and control characters. The cast to uchar keeps bytes from 128 up, such as
        // accented letters, from being negative and skipped as well.
        while (i < n && uchar(text[i]) < 33)
            ++i;
        if (i >= n) break;
        const int colon = text.indexOf(':', i);
        // Text without a further colon holds no more entries, so reading ends there.
        if (colon < 0) break;
        const QByteArray name = text.mid(i, colon - i).trimmed();
        i = colon + 1;
        while (i < n && uchar(text[i]) < 33)
            ++i;
        // A quoted value may contain semicolons and colons. A missing closing quote makes it run
        // to the end of the text, and anything between the closing quote and the next semicolon is
        // dropped.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char q = text[i];
            int end = text.indexOf(q, i + 1);
            if (end < 0) end = n;
            const QByteArray value = text.mid(i + 1, end - i - 1);
            i = end + 1;
            const int semi = text.indexOf(';', i);
            i = semi < 0 ? n : semi + 1;
            const QString sval = kesto::platform::FromCp1252(value);
            // Quoted values are accepted for these four attributes only, in their long or short
            // spelling whatever Abbreviated says; other names are skipped.
            if (name == "CharFont" || name == "cF") {
                SetFontName(sval);
            } else if (name == "CharFontSize" || name == "cS") {
                bool ok = false;
                const int32_t v = value.trimmed().toInt(&ok);
                // A size that is not a number becomes the default of 1100, which is 11 pt.
                SetIntValue(WPAT_CharFontSize, ok ? v : WPDefaultFontSizeHundredths);
            } else if (name == "CharColor" || name == "cC") {
                SetColorStringValue(WPAT_CharColor, sval);
            } else if (name == "CharBGColor" || name == "cBC") {
                SetColorStringValue(WPAT_CharBGColor, sval);
            }
            continue;
        }
        int semi = text.indexOf(';', i);
        if (semi < 0) semi = n;
        const QByteArray value = text.mid(i, semi - i).trimmed();
        i = semi + 1;
        const int code = CodeOfName(name, Abbreviated);
        // A leading digit or minus selects the number path; other text is taken as a colour for
        // the code.
        if (!value.isEmpty() && ((value[0] >= '0' && value[0] <= '9') || value[0] == '-')) {
            bool ok = false;
            const int32_t v = value.toInt(&ok);
            // Zero values are not stored here. A zero "on" value beside a mask still takes effect,
            // because on keeps its initial 0 for the step after the loop.
            if (!ok || v == 0 || code == 0) continue;
            if (code == WPAT_CharStyleMask) {
                haveMask = true;
                mask = v;
                if (!Merge) SetIntValue(code, v);
            } else if (code == WPAT_CharStyleON) {
                haveOn = true;
                on = v;
                if (!Merge) SetIntValue(code, v);
            } else {
                SetIntValue(code, v);
            }
        } else if (code != 0) {
            SetColorStringValue(code, kesto::platform::FromCp1252(value));
        }
    }
    if (Merge) {
        // An "on" value without a mask decides exactly the bits it switches on. "P6:3;P7:1;" turns
        // bold on and italic off and keeps the other style bits of the subject.
        if (!haveMask && haveOn)
            SetCharStyles(on, on);
        else if (haveMask && mask != 0)
            SetCharStyles(mask, on);
    } else {
        if (!haveMask && haveOn) SetIntValue(WPAT_CharStyleMask, on);
        // Writes the "on" code even when it is 0, so that "P6:1;P7:0;" gives bold decided as off
        // rather than a mask without its partner.
        if (haveMask) SetIntValue(WPAT_CharStyleON, on);
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Record accessor

int32_t TWPCharAttrInterface::GetIndex(const TWPCharAttr& ca) {
    if (!FRTFProps || !FRTFProps->Attributes()) return 0;
    return FRTFProps->Attributes()->GetIndex(ca);
}

// A failed precondition also clears ca, so no values of an earlier record remain in it. The index
// is reduced to its index bits, so a whole attribute word may be passed.
bool TWPCharAttrInterface::GetCharAttr(int32_t Index, TWPCharAttr& ca) {
    if (!FRTFProps || !FRTFProps->Attributes() || Index < 0) {
        ca.Clear();
        return false;
    }
    return FRTFProps->Attributes()->GetCharAttr(uint32_t(Index) & WPCharAttrIndexBits, ca);
}

// Bits outside the given mask keep their state, and bits of WPSTY_on outside the mask are ignored.
// From mask 1 and on 1, a call with mask 2 and on 0 gives mask 3 and on 1. When nothing is
// decided, both codes are removed together.
void TWPCharAttrInterface::SetCharStyles(TWPCharAttr& ca, int32_t WPSTY_mask, int32_t WPSTY_on) {
    const uint16_t m = uint16_t(ca.Value(WPAT_CharStyleMask) | WPSTY_mask);
    const uint16_t o =
        uint16_t((ca.Value(WPAT_CharStyleON) & ~WPSTY_mask) | (WPSTY_mask & WPSTY_on));
    if (m != 0) {
        ca.SetCode(WPAT_CharStyleMask, m);
        ca.SetCode(WPAT_CharStyleON, o);
    } else {
        ca.RemoveCode(WPAT_CharStyleMask);
        ca.RemoveCode(WPAT_CharStyleON);
    }
}

void TWPCharAttrInterface::IncludeStyle(TWPCharAttr& ca, TOneWrtStyle Element) {
    const int32_t e = TWPAbstractCharAttrInterface::StyleBit(Element);
    SetCharStyles(ca, e, e);
}

// The bit is added to the mask with an "on" part of 0, so the record says "off" rather than
// "undecided".
void TWPCharAttrInterface::ExcludeStyle(TWPCharAttr& ca, TOneWrtStyle Element) {
    SetCharStyles(ca, TWPAbstractCharAttrInterface::StyleBit(Element), 0);
}

bool TWPCharAttrInterface::Raw(const TWPCharAttr& ca, int code, int32_t& Value) {
    if (!ca.HasCode(code)) return false;
    Value = ca.Value(code);
    return true;
}

// Negative means remove, matching the -1 of the encoding functions; 0 is stored as a value.
void TWPCharAttrInterface::SetRaw(TWPCharAttr& ca, int code, int32_t Value) {
    if (Value < 0)
        ca.RemoveCode(code);
    else
        ca.SetCode(code, Value);
}

bool TWPCharAttrInterface::ColorOf(const TWPCharAttr& ca, int code, TColor& Value) {
    int32_t nr = 0;
    if (!Raw(ca, code, nr) || !FRTFProps) return false;
    Value = FRTFProps->GetColorTable(nr);
    return true;
}

void TWPCharAttrInterface::SetColorOf(TWPCharAttr& ca, int code, TColor Value) {
    if (Value == clNoColor || !FRTFProps)
        ca.RemoveCode(code);
    else
        ca.SetCode(code, FRTFProps->AddColor(Value));
}

// Hands the text directly to ColorStringToColor, without the trimming and the bare hexadecimal
// form that ColorIndexOfText adds for the interfaces. A text that gives no colour removes the
// code.
void TWPCharAttrInterface::SetColorText(TWPCharAttr& ca, int code, const QString& Value) {
    if (Value.isEmpty() || !FRTFProps) {
        ca.RemoveCode(code);
        return;
    }
    const TColor c = ColorStringToColor(QStringView(Value), clNoColor);
    if (c == clNoColor)
        ca.RemoveCode(code);
    else
        ca.SetCode(code, FRTFProps->AddColor(c));
}

bool TWPCharAttrInterface::GetFontName(const TWPCharAttr& ca, QString& Value) {
    int32_t nr = 0;
    if (!Raw(ca, WPAT_CharFont, nr) || !FRTFProps) return false;
    Value = FRTFProps->GetFontName(nr);
    return true;
}

void TWPCharAttrInterface::SetFontName(TWPCharAttr& ca, const QString& Value) {
    if (Value.isEmpty() || !FRTFProps)
        ca.RemoveCode(WPAT_CharFont);
    else
        ca.SetCode(WPAT_CharFont, FRTFProps->AddFontName(Value));
}

bool TWPCharAttrInterface::GetFontSize(const TWPCharAttr& ca, float& Value) {
    int32_t v = 0;
    if (!Raw(ca, WPAT_CharFontSize, v)) return false;
    Value = float(v) / 100.0f;
    return true;
}

// A size of exactly 0 is stored as 0 in a record, whereas the interface's SetFontSize deletes the
// code; negative sizes remove it in both.
void TWPCharAttrInterface::SetFontSize(TWPCharAttr& ca, float Value) {
    // Capped like the interfaces: an uncapped size would wrap in the 16-bit
    // value and turn 700 pt into a tiny font.
    SetRaw(ca, WPAT_CharFontSize, Value == 0 ? 0 : WPFontSizeToStored(Value));
}

bool TWPCharAttrInterface::GetCharSpacing(const TWPCharAttr& ca, int32_t& Value) {
    int32_t v = 0;
    if (!Raw(ca, WPAT_CharSpacing, v)) return false;
    Value = WPCharSpacingFromStored(v);
    return true;
}

// A spacing of 0 is encoded as -1, so SetRaw removes the code.
void TWPCharAttrInterface::SetCharSpacing(TWPCharAttr& ca, int32_t Value) {
    SetRaw(ca, WPAT_CharSpacing, WPCharSpacingToStored(Value));
}

} // namespace verbora
