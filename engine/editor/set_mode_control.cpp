/*
 * Reads and changes character, paragraph, numbering, tab and border attributes for the selection
 * or, without one, at the caret. Target() makes that choice anew on each call, and the small
 * getters and setters reach it through AGet, ASet and ADel, so no attribute is held here. At the
 * caret a missing value is looked up in the paragraph and what it inherits, and for some character
 * properties in the document's defaults; a selection gets no such fallback. Cell borders and
 * clearing at the caret change paragraphs directly, mark them with paprMustInit and then ask the
 * editor to reformat or repaint. BeginUpdate and EndUpdate group several changes and have to be
 * paired.
 */
#include "engine/editor/set_mode_control.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_defaults.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/default_font.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_messages.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace verbora {

namespace {

// The flag bit, colour and width codes of each border line.
struct LineCodes {
    // The line's bit in WPAT_BorderFlags.
    int32_t bit;
    uint8_t color, width;
};
LineCodes CodesOf(TWPBrdLine line) {
    switch (line) {
    case brdLeft:
        return {1, WPAT_BorderColorL, WPAT_BorderWidthL};
    case brdTop:
        return {2, WPAT_BorderColorT, WPAT_BorderWidthT};
    case brdRight:
        return {4, WPAT_BorderColorR, WPAT_BorderWidthR};
    case brdBottom:
        return {8, WPAT_BorderColorB, WPAT_BorderWidthB};
    case brdDiagLB:
        return {16, WPAT_BorderColorDiaTLBR, WPAT_BorderWidthDiaTLBR};
    case brdDiagRB:
        return {32, WPAT_BorderColorDiaTRBL, WPAT_BorderWidthDiaTRBL};
    case brdBar:
        return {64, WPAT_BorderColorBar, WPAT_BorderWidthBar};
    case brdInsideV:
        return {128, WPAT_BorderColorV, WPAT_BorderWidthV};
    case brdInsideH:
        return {256, WPAT_BorderColorH, WPAT_BorderWidthH};
    }
    // Any other line gets the codes shared by all lines and no bit: its colour and width are the
    // general ones, and showing or hiding it changes no flag.
    return {0, WPAT_BorderColor, WPAT_BorderWidth};
}
// These have to agree with the bits in CodesOf(), since both are used on the same attribute.
constexpr int32_t kBrdLeft = 1, kBrdTop = 2, kBrdRight = 4, kBrdBottom = 8;
// The end of a group of bordered paragraphs.
constexpr int32_t kBrdGroupEnd = 1024;
constexpr int32_t kMinSize = 100; // 1 pt in hundredths
constexpr double kDefaultSizePt = 11.0;

int32_t LineBit(TWPBrdLine line) {
    return CodesOf(line).bit;
}

// The flags after one TThreeState: drawn, removed or kept.
int32_t ApplyState(int32_t flags, int32_t bit, TThreeState state) {
    // With flags 5 and bit 4, tsTRUE keeps 5, tsFALSE gives 1, and any other state returns the
    // flags as they were.
    if (state == tsTRUE) return flags | bit;
    if (state == tsFALSE) return flags & ~bit;
    return flags;
}

// The text of a separator entry, which SetFontName() refuses to take as a font.
QString FontSeparator() {
    return QString(6, QChar(WPFontSeparatorChar));
}

} // namespace

// A null editor is accepted: Cursor() then finds nothing, and the methods that need a cursor
// return their fallback or do nothing.
TWPSetModeControl::TWPSetModeControl(TWPCustomRtfEdit* RichText) : FRichText(RichText) {}

// Fetched anew each time and null until the editor's memo has data, so callers test it and do not
// keep it.
TWPRTFDataCursor* TWPSetModeControl::Cursor() {
    if (FRichText && FRichText->Memo() && FRichText->Memo()->HasData())
        return FRichText->Memo()->Cursor();
    return nullptr;
}

TWPRTFProps* TWPSetModeControl::RTFProps() {
    TWPRTFDataCursor* cur = Cursor();
    return cur && cur->RTFDataCollection() ? cur->RTFDataCollection()->RTFProps() : nullptr;
}

bool TWPSetModeControl::Selected() {
    TWPRTFDataCursor* cur = Cursor();
    return cur && cur->IsSelected();
}

TParagraph* TWPSetModeControl::CursorPar() {
    TWPRTFDataCursor* cur = Cursor();
    return cur ? cur->active_paragraph : nullptr;
}

// The one place that chooses between the selected text and the writing attributes, which apply to
// what is typed next. Null without a cursor.
TWPSelectedTextAttrInterface* TWPSetModeControl::Target() {
    TWPRTFDataCursor* cur = Cursor();
    if (!cur) return nullptr;
    if (cur->IsSelected()) return cur->SelectedTextAttr();
    return cur->WritingTextAttr();
}

TWPRTFNumberStyleCollection* TWPSetModeControl::NumberStyles() {
    TWPRTFProps* props = RTFProps();
    return props ? props->NumberStyles() : nullptr;
}

// ---------------------------------------------------------------------------
// Basic operations
// ---------------------------------------------------------------------------

bool TWPSetModeControl::AGet(uint8_t code, int32_t& value) {
    // For a selection the target's answer is final, so false means that it gave no value. Only at
    // the caret is the paragraph asked, with the values it inherits.
    TWPSelectedTextAttrInterface* target = Target();
    if (!target) return false;
    if (target->AGet(code, value)) return true;
    if (Selected()) return false;
    TParagraph* par = CursorPar();
    return par && par->AGetInherited(code, value);
}

// The caller cannot tell def from a stored value that equals it; AGet() has to be used where that
// matters.
int32_t TWPSetModeControl::AGetDefault(uint8_t code, int32_t def) {
    int32_t v = 0;
    return AGet(code, v) ? v : def;
}

// Without a selection the editor is first asked whether it has a body to write to, and the change
// is dropped if not.
void TWPSetModeControl::ASet(uint8_t code, int32_t value) {
    TWPSelectedTextAttrInterface* target = Target();
    if (!target) return;
    if (!Selected() && !(FRichText && FRichText->CheckHasBody())) return;
    target->ASet(code, value);
}

// Unlike ASet() this asks for no body, as it only takes values away.
void TWPSetModeControl::ADel(uint8_t code) {
    if (TWPSelectedTextAttrInterface* target = Target()) target->ADel(code);
}

// EndUpdate() looks up the target again, so the selection must neither appear nor vanish between
// the two calls, or they would reach different objects.
void TWPSetModeControl::BeginUpdate() {
    if (TWPSelectedTextAttrInterface* target = Target()) target->BeginUpdate();
}

void TWPSetModeControl::EndUpdate() {
    if (TWPSelectedTextAttrInterface* target = Target()) target->EndUpdate();
}

// Copies what the source's getters return, defaults and inherited values included, so a value the
// source only inherits becomes a direct one here. The whole copy is one update.
void TWPSetModeControl::Assign(TWPSetModeControl* Source) {
    if (!Source || Source == this) return;
    BeginUpdate();
    SetAlignment(Source->Alignment());
    SetColor(Source->Color());
    SetBKColor(Source->BKColor());
    SetFontName(Source->FontName());
    SetOutlineLevel(Source->OutlineLevel());
    SetOutlineMode(Source->OutlineMode());
    SetSize(Source->Size());
    SetParColor(Source->ParColor());
    SetIndentFirst(Source->IndentFirst());
    SetIndentLeft(Source->IndentLeft());
    SetIndentRight(Source->IndentRight());
    SetSpaceBefore(Source->SpaceBefore());
    SetSpaceAfter(Source->SpaceAfter());
    // Line height and space between exclude each other: each setter deletes the other's value.
    // Only one may be copied, and a line height other than 0 has precedence.
    if (Source->LineHeight() != 0)
        SetLineHeight(Source->LineHeight());
    else
        SetSpaceBetween(Source->SpaceBetween());
    SetParId(Source->ParId());
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Paragraph properties
// ---------------------------------------------------------------------------

void TWPSetModeControl::SetLineHeight(int32_t v) {
    // The other spacing attribute is removed first, so the two are never left set together.
    ADel(WPAT_SpaceBetween);
    ASet(WPAT_LineHeight, v);
}

void TWPSetModeControl::SetSpaceBetween(int32_t v) {
    ADel(WPAT_LineHeight);
    ASet(WPAT_SpaceBetween, v);
}

TParAlign TWPSetModeControl::Alignment() {
    return TParAlign(AGetDefault(WPAT_Alignment, 0));
}

void TWPSetModeControl::SetAlignment(TParAlign v) {
    // Only the low byte of the enumeration value is stored.
    ASet(WPAT_Alignment, int32_t(v) & 0xFF);
}

TParVertAlign TWPSetModeControl::VertAlignment() {
    return TParVertAlign(AGetDefault(WPAT_VertAlignment, 0));
}

void TWPSetModeControl::SetVertAlignment(TParVertAlign v) {
    ASet(WPAT_VertAlignment, int32_t(v) & 0xFF);
}

// A shading value or type that is present and 0 means unshaded, which is not the same as having
// none. The foreground colour is returned in all other cases, and also when an unshaded paragraph
// has no background colour.
int32_t TWPSetModeControl::ParColor() {
    int32_t v = 0;
    if ((AGet(WPAT_ShadingValue, v) && v == 0) || (AGet(WPAT_ShadingType, v) && v == 0)) {
        // Unshaded: the background colour is the colour shown.
        int32_t bg = 0;
        if (AGet(WPAT_BGColor, bg)) return bg;
    }
    return AGetDefault(WPAT_FGColor, 0);
}

// Both colours get the same value, so ParColor() returns v whichever of them it reads. Zero or
// less removes both.
void TWPSetModeControl::SetParColor(int32_t v) {
    if (v > 0) {
        ADel(WPAT_ShadingType);
        ASet(WPAT_FGColor, v);
        ASet(WPAT_BGColor, v);
    } else {
        ADel(WPAT_FGColor);
        ADel(WPAT_BGColor);
    }
}

// A value that SetParShading() did not store, such as 100, reads as 0 here unless one is
// inherited.
int32_t TWPSetModeControl::ParShading() {
    return AGetDefault(WPAT_ShadingValue, 0);
}

void TWPSetModeControl::SetParShading(int32_t v) {
    // Fully shaded is the same as no value; so is none.
    if (v >= 1 && v <= 99)
        ASet(WPAT_ShadingValue, v);
    else
        ADel(WPAT_ShadingValue);
}

void TWPSetModeControl::SetOutlineMode(bool v) {
    if (v)
        ASet(WPAT_ParIsOutline, 1);
    else
        ADel(WPAT_ParIsOutline);
}

// Whether a number style exists is read before anything is written. If there is none, the outline
// style of that level is attached, since a level by itself names no style; an existing style
// stays.
void TWPSetModeControl::SetOutlineLevel(int32_t v) {
    int32_t style = 0;
    const bool hasStyle = AGet(WPAT_NumberStyle, style) && style != 0;
    BeginUpdate();
    ASet(WPAT_NumberLevel, v);
    if (!hasStyle)
        if (TWPRTFNumberingStyle* outline = GetOutlineStyles(v))
            ASet(WPAT_NumberStyle, outline->Number());
    EndUpdate();
}

// Zero or less removes the level together with the style it belonged to.
void TWPSetModeControl::SetNumberStyle(int32_t v) {
    if (v > 0) {
        ASet(WPAT_NumberStyle, v);
    } else {
        ADel(WPAT_NumberStyle);
        ADel(WPAT_NumberLevel);
    }
}

// Reads the caret paragraph's own value, even when text is selected, and neither inherits nor
// falls back. -1 means that none is set.
int32_t TWPSetModeControl::NumberStart() {
    TParagraph* par = CursorPar();
    int32_t v = 0;
    return par && par->AGet(WPAT_Number_STARTAT, v) ? v : -1;
}

// Written straight to the caret's paragraph and not through Target(), so the reformat is requested
// here.
void TWPSetModeControl::SetNumberStart(int32_t v) {
    TParagraph* par = CursorPar();
    if (!par) return;
    if (v > 0)
        par->ASet(WPAT_Number_STARTAT, v);
    else
        par->ADel(WPAT_Number_STARTAT);
    if (FRichText) FRichText->DelayedReformat();
}

// A style number that is not found, or is not a numbering style, counts as wp_none.
TWPNumberStyle TWPSetModeControl::OutlineStyle() {
    TWPRTFNumberStyleCollection* styles = NumberStyles();
    const int32_t nr = NumberStyle();
    if (!styles || nr == 0) return wp_none;
    auto* style = dynamic_cast<TWPRTFNumberingStyle*>(styles->FindNumberStyle(nr, 0));
    return style ? style->Style() : wp_none;
}

// Looks for the style in group 1 and applies it with its level. Only a bullet is created when the
// group has none; any other missing style leaves the text unchanged.
void TWPSetModeControl::SetOutlineStyle(TWPNumberStyle v) {
    BeginUpdate();
    // Closes the update on each of the returns below.
    struct End {
        TWPSetModeControl* c;
        ~End() { c->EndUpdate(); }
    } end{this};
    if (v == wp_none) {
        ADel(WPAT_NumberStyle);
        ADel(WPAT_NumberLevel);
        return;
    }
    TWPRTFNumberStyleCollection* styles = NumberStyles();
    if (!styles) return;
    std::array<TWPRTFNumberingStyle*, 9> group{};
    styles->InitGroupArray(1, group);
    // The lowest level with this style is taken; entry 0 of the array belongs to level 1, and
    // empty levels are null.
    for (int level = 1; level <= 9; ++level) {
        TWPRTFNumberingStyle* style = group[size_t(level - 1)];
        if (style && style->Style() == v) {
            ASet(WPAT_NumberStyle, style->Number());
            ASet(WPAT_NumberLevel, level);
            return;
        }
    }
    if (v != wp_bullet) return;
    const TWPNumberStyleDefaults& d = WPNumberStyleDefaults();
    // The editor's default indent may be negative, so its absolute value is used; without an
    // editor the general default serves.
    const int32_t indent = FRichText ? std::abs(FRichText->DefaultNumberIndent()) : d.Indent;
    const int32_t nr = styles->AddNumberStyle(wp_bullet, QString(QChar(d.BulletChar)), QString(),
                                              d.BulletFont, indent, 0, false, 0, 0);
    if (nr > 0) ASet(WPAT_NumberStyle, nr);
}

// Finds the style through the paragraph, not through the number attribute alone. The level and
// skip results are required by the call but not used.
TWPRTFNumberingStyle* TWPSetModeControl::ExNumberStyle() {
    TWPRTFNumberStyleCollection* styles = NumberStyles();
    TParagraph* par = CursorPar();
    if (!styles || !par) return nullptr;
    int32_t level = 0;
    bool skip = false;
    return dynamic_cast<TWPRTFNumberingStyle*>(styles->FindParNumberStyle(par, level, skip));
}

void TWPSetModeControl::SetExNumberStyle(TWPRTFNumberingStyle* style) {
    BeginUpdate();
    // Null writes explicit zeros, where SetNumberStyle(0) deletes the attributes.
    if (!style) {
        ASet(WPAT_NumberStyle, 0);
        ASet(WPAT_NumberLevel, 0);
        EndUpdate();
        return;
    }
    ASet(WPAT_NumberStyle, style->Number());
    // The level comes from the style itself and stays 0 if the style names none.
    int32_t level = 0;
    style->TextStyle()->AGet(WPAT_NumberLevel, level);
    ASet(WPAT_NumberLevel, level);
    EndUpdate();
    // The number is set by now; this option only keeps the paragraph's indents as they are.
    if (FRichText && FRichText->EditOptionsEx().contains(wpDontUseNumberIndents)) return;
    if (Selected()) {
        if (TWPSelectedTextAttrInterface* target = Target()) target->SetNumberIndent();
    } else if (TParagraph* par = CursorPar()) {
        // Changes the paragraph directly, so it has to be marked for measuring by hand.
        style->ApplyIndents(par);
        par->prop.insert(paprMustInit);
    }
}

// Attributes hold integers, so the name is kept as a number that the document's property object
// turns back into text. CellCommand() works the same way.
QString TWPSetModeControl::CellName() {
    TWPRTFProps* props = RTFProps();
    int32_t v = 0;
    return props && AGet(WPAT_PAR_NAME, v) ? props->ANumberToString(v) : QString();
}

// Without the property object the text has no number, and the call does nothing.
void TWPSetModeControl::SetCellName(const QString& v) {
    if (TWPRTFProps* props = RTFProps()) ASet(WPAT_PAR_NAME, props->AStringToNumber(v));
}

QString TWPSetModeControl::CellCommand() {
    TWPRTFProps* props = RTFProps();
    int32_t v = 0;
    return props && AGet(WPAT_PAR_COMMAND, v) ? props->ANumberToString(v) : QString();
}

void TWPSetModeControl::SetCellCommand(const QString& v) {
    if (TWPRTFProps* props = RTFProps()) ASet(WPAT_PAR_COMMAND, props->AStringToNumber(v));
}

// The table around the caret's paragraph, or null outside a table; the table methods then do
// nothing or return empty values.
TParagraph* TWPSetModeControl::CurrentTable() {
    TParagraph* par = CursorPar();
    return par ? par->ParentTable() : nullptr;
}

QString TWPSetModeControl::TableName() {
    TParagraph* table = CurrentTable();
    return table ? table->Name() : QString();
}

void TWPSetModeControl::SetTableName(const QString& v) {
    if (TParagraph* table = CurrentTable()) table->SetName(v);
}

QString TWPSetModeControl::StyleName() {
    return FRichText ? FRichText->ActiveStyleName() : QString();
}

void TWPSetModeControl::SetStyleName(const QString& v) {
    if (FRichText) FRichText->SetActiveStyleName(v);
}

// ---------------------------------------------------------------------------
// Character properties
// ---------------------------------------------------------------------------

int32_t TWPSetModeControl::Style() {
    // For a selection the target's answer is taken, or 0 if it gives none. At the caret the bits
    // are gathered from several sources, the nearest first.
    TWPSelectedTextAttrInterface* target = Target();
    if (!target) return 0;
    if (Selected()) {
        WrtStyle styles;
        return target->GetStyles(styles) ? int32_t(styles.bits()) : 0;
    }
    // Each source adds the bits it defines and no earlier one did.
    uint32_t on = 0, mask = 0;
    // A bit that a nearer source defines as off stays off. If the writing attributes define bit 1
    // as off and the paragraph has bits 1 and 2 on, only bit 2 is fresh and the result is 2.
    auto add = [&](uint32_t sOn, uint32_t sMask) {
        const uint32_t fresh = sMask & ~mask;
        on |= sOn & fresh;
        mask |= fresh;
    };
    WrtStyle wOn, wMask;
    if (target->GetStylesEx(wOn, wMask)) add(uint32_t(wOn.bits()), uint32_t(wMask.bits()));
    // The order is the precedence: writing attributes, paragraph, its base style, and last the
    // document's default attributes.
    if (TParagraph* par = CursorPar()) {
        uint16_t pOn = 0, pMask = 0;
        if (par->AGetStylesEx(pOn, pMask)) add(pOn, pMask);
        if (TWPTextStyle* base = par->ABaseStyle())
            if (base->AGetStylesEx(pOn, pMask)) add(pOn, pMask);
    }
    TWPRTFDataCursor* cur = Cursor();
    if (TWPOwnedCharAttrInterface* def =
            cur && cur->RTFDataCollection() ? cur->RTFDataCollection()->DefaultAttr() : nullptr)
        if (def->GetStylesEx(wOn, wMask)) add(uint32_t(wOn.bits()), uint32_t(wMask.bits()));
    return int32_t(on & mask);
}

void TWPSetModeControl::SetStyle(int32_t bits) {
    TWPSelectedTextAttrInterface* target = Target();
    if (!target || (!Selected() && !(FRichText && FRichText->CheckHasBody()))) return;
    // Going through uint32_t keeps a negative argument from filling the upper 32 bits.
    target->SetStyles(WrtStyle::fromBits(uint64_t(uint32_t(bits))));
}

namespace {
// What text without a value of its own is drawn in: the document's
// defaults as the layout takes them, not the writing attributes (they
// hold the character at the caret).
std::optional<int32_t> TextDefault(TWPRTFDataCursor* cur, uint8_t code) {
    const TWPCharAttr defaults = WPTextDefaults(cur ? cur->RTFDataCollection() : nullptr);
    // No value and a value of 0 are kept apart, so that callers can go on to their next fallback.
    if (!defaults.HasCode(code)) return std::nullopt;
    return int32_t(defaults.Value(code));
}
} // namespace

// Returns a colour number, or -1 if there is none. Only the text and background colours are
// searched for further, in the paragraph and then in the document's default attributes; other
// codes end with the target.
int32_t TWPSetModeControl::GetColorEx(uint8_t Code) {
    TWPSelectedTextAttrInterface* target = Target();
    if (!target) return -1;
    int32_t v = 0;
    if (Code != WPAT_CharColor && Code != WPAT_CharBGColor) return target->AGet(Code, v) ? v : -1;
    if (target->AGet(Code, v)) return v;
    if (Selected()) return -1;
    if (TParagraph* par = CursorPar(); par && par->AGetInherited(Code, v)) return v;
    TWPRTFDataCursor* cur = Cursor();
    TWPOwnedCharAttrInterface* def =
        cur && cur->RTFDataCollection() ? cur->RTFDataCollection()->DefaultAttr() : nullptr;
    return def && def->GetIntValue(Code, v) ? v : -1;
}

// The -1 of a missing colour becomes 0, so a selection without one colour cannot be told from
// colour 0 here.
int32_t TWPSetModeControl::Color() {
    return std::max(GetColorEx(WPAT_CharColor), 0);
}

void TWPSetModeControl::SetColor(int32_t v) {
    ASet(WPAT_CharColor, v);
}

int32_t TWPSetModeControl::BKColor() {
    return std::max(GetColorEx(WPAT_CharBGColor), 0);
}

void TWPSetModeControl::SetBKColor(int32_t v) {
    // No background is stored as an explicit -1, so the value is found at the target and hides one
    // from the paragraph. BKColor() turns it back into 0.
    ASet(WPAT_CharBGColor, v == 0 ? -1 : v);
}

// An empty name is returned when there is no target or the selection gives no font. At the caret
// the search goes on through the paragraph and the text defaults to a fixed font name, so it ends
// with a name.
QString TWPSetModeControl::FontName() {
    TWPSelectedTextAttrInterface* target = Target();
    if (!target) return QString();
    QString name;
    if (target->GetFontName(name) && !name.isEmpty()) return name;
    if (Selected()) return QString();
    TWPRTFProps* props = RTFProps();
    if (TParagraph* par = CursorPar(); par && props) {
        int32_t nr = 0;
        // The font is stored as a number; one without a name counts as missing, and the search
        // continues.
        if (par->AGetInherited(WPAT_CharFont, nr)) name = props->GetFontName(nr);
        if (!name.isEmpty()) return name;
    }
    if (const auto nr = TextDefault(Cursor(), WPAT_CharFont); nr && props)
        if (name = props->GetFontName(*nr); !name.isEmpty()) return name;
    return QString::fromLatin1(WPDefaultFontName);
}

void TWPSetModeControl::SetFontName(const QString& v) {
    // The separator line of a font list is not a font, so choosing it changes nothing.
    if (v == FontSeparator()) return;
    TWPSelectedTextAttrInterface* target = Target();
    if (!target || (!Selected() && !(FRichText && FRichText->CheckHasBody()))) return;
    target->SetFontName(v);
}

// In points; 0 means no target or a selection without a size. Sizes are stored in hundredths, so
// 1150 is returned as 11.5, and stored sizes of 0 or less are passed over.
double TWPSetModeControl::Size() {
    TWPSelectedTextAttrInterface* target = Target();
    if (!target) return 0;
    float size = 0;
    if (target->GetFontSize(size) && size > 0) return size;
    if (Selected()) return 0;
    // The paragraph's own size too: the layout draws its text in it.
    if (TParagraph* par = CursorPar()) {
        int32_t v = 0;
        if (par->AGetInherited(WPAT_CharFontSize, v) && v > 0) return v / 100.0;
    }
    if (const auto v = TextDefault(Cursor(), WPAT_CharFontSize); v && *v > 0) return *v / 100.0;
    return kDefaultSizePt;
}

void TWPSetModeControl::SetSize(double points) {
    // Rounded, not cut, because the product can fall just below the whole number: 0.29 * 100 is
    // slightly under 29 in double arithmetic.
    ASet(WPAT_CharFontSize, int32_t(kesto::platform::RoundHalfEven(points * 100.0)));
}

int32_t TWPSetModeControl::TabCount() {
    TWPSelectedTextAttrInterface* target = Target();
    return target ? target->TabstopCount() : 0;
}

// ---------------------------------------------------------------------------
// Further operations
// ---------------------------------------------------------------------------

void TWPSetModeControl::SetFontCharset(const QString& FontName, int32_t CharSet) {
    // Both changes form one update. If the name is the separator text, only the character set is
    // changed.
    BeginUpdate();
    SetFontName(FontName);
    SetCharSet(CharSet);
    EndUpdate();
}

// Only bit 0 is switched: 6 becomes 7 when hidden and 6 again when shown.
void TWPSetModeControl::HidePar(bool Status) {
    const int32_t v = AGetDefault(WPAT_Visibility, 0);
    ASet(WPAT_Visibility, Status ? (v | 1) : (v & ~1));
}

// As in HidePar(), bit 0 is the switch and the other cell flags are kept.
void TWPSetModeControl::SetNoWordWrapInPar(bool Status) {
    const int32_t v = AGetDefault(WPAT_CELLFlags, 0);
    ASet(WPAT_CELLFlags, Status ? (v | 1) : (v & ~1));
}

// Removes paragraph attributes, character attributes or both, as one undo step. A selection does
// the work itself; at the caret the writing attributes and the paragraph are cleared separately.
void TWPSetModeControl::ClearAttr(bool ParAttr, bool CharAttr) {
    TWPRTFDataCursor* cur = Cursor();
    TWPRTFDataCollectionBase* doc = cur ? cur->RTFDataCollection() : nullptr;
    if (!doc) return;
    doc->StartUndolevel();
    // Closes the undo level on every way out, so it stays paired with the start above.
    struct End {
        TWPRTFDataCollectionBase* doc;
        ~End() { doc->EndUndolevel(); }
    } end{doc};
    if (cur->IsSelected()) {
        cur->SelectedTextAttr()->ClearAttr(ParAttr, CharAttr);
    } else {
        TParagraph* par = cur->active_paragraph;
        // The paragraph with its characters, as it was before anything changed.
        if (par) doc->UndoBufferSaveTo(par, wpuReplaceParText, wputChangeAttributes);
        // Clearing the writing attributes comes after the undo copy, which has to hold the state
        // before any change.
        cur->WritingTextAttr()->ClearAttr(ParAttr, CharAttr);
        if (par) {
            // The characters refer to their attributes separately from the paragraph, so each part
            // has its own call. Codes 1 to 59 are deleted one by one, and codes above that range
            // stay.
            if (CharAttr) par->ClearCharAttributes(false);
            if (ParAttr)
                for (int code = 1; code <= 59; ++code)
                    par->ADel(uint8_t(code));
            par->prop.insert(paprMustInit);
        }
    }
    if (FRichText) FRichText->ReformatAll(true, true);
}

// Works on every paragraph of the cursor's block, whatever is selected. A negative StyleNr matches
// all of them; otherwise only paragraphs of that style lose their attributes.
void TWPSetModeControl::ClearAttributes(int32_t StyleNr) {
    TWPRTFDataCursor* cur = Cursor();
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (!block) return;
    for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
        if (StyleNr < 0 || par->Style() == StyleNr) {
            // The attribute array may be shorter than CharCount, so both bound the loop. Only the
            // index bits are cleared; the other bits of each character stay.
            for (int32_t i = 0; i < par->CharCount && size_t(i) < par->CharAttr.size(); ++i)
                par->CharAttr[size_t(i)] &= ~WPCharAttrIndexBits;
            for (int code = 1; code <= 59; ++code)
                par->ADel(uint8_t(code));
        }
        // Paragraphs of other styles are marked as well, so the whole block is measured again.
        par->prop.insert(paprMustInit);
    }
    if (FRichText) FRichText->DelayedReformat();
}

// Returns 0 for a missing tab, which looks like a tab at position 0; TabCount() tells how many
// there are.
int32_t TWPSetModeControl::GetTabPosition(int i) {
    TWPSelectedTextAttrInterface* target = Target();
    int32_t pos = 0, color = 0;
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    return target && target->TabstopGet(i, pos, kind, fill, color) ? pos : 0;
}

// A missing tab is reported as tkLeft, just like a real left tab.
TTabKind TWPSetModeControl::GetTabKind(int i) {
    TWPSelectedTextAttrInterface* target = Target();
    int32_t pos = 0, color = 0;
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    return target && target->TabstopGet(i, pos, kind, fill, color) ? kind : tkLeft;
}

TTabFill TWPSetModeControl::GetTabFill(int i) {
    TWPSelectedTextAttrInterface* target = Target();
    int32_t pos = 0, color = 0;
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    return target && target->TabstopGet(i, pos, kind, fill, color) ? fill : tkNoFill;
}

void TWPSetModeControl::AddTab(int32_t Pos, TTabKind Kind, TTabFill Fill) {
    // The tab also gets the current text colour, as a colour number.
    if (TWPSelectedTextAttrInterface* target = Target())
        target->TabstopAdd(Pos, Kind, Fill, Color());
}

void TWPSetModeControl::DeleteTab(int32_t Pos) {
    if (TWPSelectedTextAttrInterface* target = Target()) target->TabstopDelete(Pos);
}

void TWPSetModeControl::ClearAllTabs() {
    if (TWPSelectedTextAttrInterface* target = Target()) target->TabstopClear();
}

// -1000 leaves a side as it is: (-1000, 200) changes only the right margin. The table is written
// to directly, so the reformat follows here.
void TWPSetModeControl::SetTableLeftRight(int32_t Left, int32_t Right) {
    TParagraph* table = CurrentTable();
    if (!table) return;
    if (Left != -1000) table->ASet(WPAT_BoxMarginLeft, Left);
    if (Right != -1000) table->ASet(WPAT_BoxMarginRight, Right);
    if (FRichText) FRichText->ReformatAll(true, true);
}

// Both results are set to 0 first, so they are defined even when false reports that there is no
// table.
bool TWPSetModeControl::GetTableLeftRight(int32_t& Left, int32_t& Right) {
    Left = Right = 0;
    TParagraph* table = CurrentTable();
    if (!table) return false;
    Left = table->AGetDef(WPAT_BoxMarginLeft, 0);
    Right = table->AGetDef(WPAT_BoxMarginRight, 0);
    return true;
}

// Asking can change the document: a level of group 1 that has no style yet gets one. The level is
// held to 1 to 9, so 12 reads entry 8, that of level 9.
TWPRTFNumberingStyle* TWPSetModeControl::GetOutlineStyles(int32_t Level) {
    TWPRTFNumberStyleCollection* styles = NumberStyles();
    if (!styles) return nullptr;
    Level = std::clamp(Level, 1, 9);
    std::array<TWPRTFNumberingStyle*, 9> group{};
    styles->InitGroupArray(1, group);
    if (TWPRTFNumberingStyle* style = group[size_t(Level - 1)]) return style;
    return styles->AddOutlineStyle(1, Level);
}

// A missing level counts as 0, so the first call gives level 1. DecOutlineLevel() does not go
// below 0.
void TWPSetModeControl::IncOutlineLevel() {
    ASet(WPAT_NumberLevel, AGetDefault(WPAT_NumberLevel, 0) + 1);
}

void TWPSetModeControl::DecOutlineLevel() {
    ASet(WPAT_NumberLevel, std::max(AGetDefault(WPAT_NumberLevel, 0) - 1, 0));
}

void TWPSetModeControl::AutoIndentFirst(int32_t Default) {
    if (TWPSelectedTextAttrInterface* target = Target()) target->AutoIndentFirst(Default);
}

void TWPSetModeControl::IncIndent() {
    if (TWPSelectedTextAttrInterface* target = Target()) target->IncIndent();
}

void TWPSetModeControl::DecIndent() {
    if (TWPSelectedTextAttrInterface* target = Target()) target->DecIndent();
}

// Only adds the style to the document and returns its number, or 0 without a style collection; the
// text is not changed. The collection takes TextB and TextA in the same order, but the font before
// the indent.
int32_t TWPSetModeControl::AddNumberStyle(TWPNumberStyle Style, const QString& TextB,
                                          int32_t Indent, const QString& BulletFont,
                                          const QString& TextA) {
    TWPRTFNumberStyleCollection* styles = NumberStyles();
    return styles ? styles->AddNumberStyle(Style, TextB, TextA, BulletFont, Indent, 0, false, 0, 0)
                  : 0;
}

// Adds the style and applies it in one call. An indent of 0 stands for the editor's default. If no
// style could be added the number is 0, and SetNumberStyle() then removes the numbering.
int32_t TWPSetModeControl::SetNumberStyle(const QString& TextB, const QString& TextA,
                                          int32_t Indent, TWPNumberStyle Style,
                                          const QString& BulletFont) {
    if (Indent == 0 && FRichText) Indent = std::abs(FRichText->DefaultNumberIndent());
    const int32_t nr = AddNumberStyle(Style, TextB, Indent, BulletFont, TextA);
    SetNumberStyle(nr);
    return nr;
}

TWPRTFNumberingStyle* TWPSetModeControl::GetNumberStyle(int32_t Nr) {
    TWPRTFNumberStyleCollection* styles = NumberStyles();
    // An entry found under that number that is not a numbering style is returned as null.
    return styles ? dynamic_cast<TWPRTFNumberingStyle*>(styles->FindNumberStyle(Nr, 0)) : nullptr;
}

bool TWPSetModeControl::GetLineVisible(TWPBrdLine Line) {
    return (AGetDefault(WPAT_BorderFlags, 0) & LineBit(Line)) != 0;
}

// The flags of all lines share one attribute, so it is read, changed in one bit and written back.
// With left and top shown (3), turning the right line on gives 7.
void TWPSetModeControl::SetLineVisible(TWPBrdLine Line, bool On) {
    const int32_t v = AGetDefault(WPAT_BorderFlags, 0);
    ASet(WPAT_BorderFlags, On ? (v | LineBit(Line)) : (v & ~LineBit(Line)));
}

// The line's own colour comes first, then the colour shared by all lines. GetLineWidth() follows
// the same order.
int32_t TWPSetModeControl::GetLineColor(TWPBrdLine Line) {
    int32_t v = 0;
    return AGet(CodesOf(Line).color, v) ? v : AGetDefault(WPAT_BorderColor, 0);
}

void TWPSetModeControl::SetLineColor(TWPBrdLine Line, int32_t Colour) {
    ASet(CodesOf(Line).color, Colour);
}

int32_t TWPSetModeControl::GetLineWidth(TWPBrdLine Line) {
    int32_t v = 0;
    return AGet(CodesOf(Line).width, v) ? v : AGetDefault(WPAT_BorderWidth, 0);
}

void TWPSetModeControl::SetLineWidth(TWPBrdLine Line, int32_t Width) {
    ASet(CodesOf(Line).width, Width);
}

// Without a document the colour returned is an invalid QColor, not black. A table value of
// 0xFF8000 gives red 0, green 128 and blue 255.
QColor TWPSetModeControl::NrToColor(int32_t Nr) {
    TWPRTFProps* props = RTFProps();
    if (!props) return QColor();
    const TColor c = props->GetColorTable(Nr);
    // Table colours are stored blue-green-red.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// 0 stands for no colour and is also the answer when nothing matches and Add is false. With Add,
// failure means that no entry could be made, which is raised as an exception.
int32_t TWPSetModeControl::ColorToNr(uint32_t Colour, bool Add) {
    if (Colour == WPNoColorValue) return 0;
    TWPRTFProps* props = RTFProps();
    if (!props) return 0;
    int index = 0;
    if (props->FindMatchingColor(TColor(Colour), Add, index)) return index;
    if (Add) throw kesto::platform::EWPException(GetEngineMessage(mePaletteCompletelyUsed));
    return 0;
}

// The first argument says which bits to change and the second their new state, so styles outside
// Bits stay. DeleteStyle() passes 0 as the state.
void TWPSetModeControl::AddStyle(int32_t Bits) {
    if (TWPSelectedTextAttrInterface* target = Target()) target->SetCharStyles(Bits, Bits);
}

void TWPSetModeControl::DeleteStyle(int32_t Bits) {
    if (TWPSelectedTextAttrInterface* target = Target()) target->SetCharStyles(Bits, 0);
}

void TWPSetModeControl::TextStyle(int32_t Bits, bool On) {
    if (On)
        AddStyle(Bits);
    else
        DeleteStyle(Bits);
}

void TWPSetModeControl::ToggleStyle(TOneWrtStyle Style) {
    // Values from 15 up are ignored. Otherwise the value is a bit position: 2 gives the mask 4,
    // which is turned on if Style() lacks it and off if it has it.
    if (int(Style) >= 15) return;
    const int32_t bit = int32_t(1) << int(Style);
    TextStyle(bit, (this->Style() & bit) == 0);
}

// Each of the four styles is set or cleared to match the set given; other character styles are
// left alone.
void TWPSetModeControl::SetFontStyle(TWPFontStyles FontStyles) {
    BeginUpdate();
    TextStyle(1 << afsBold, FontStyles.contains(fsBold));
    TextStyle(1 << afsItalic, FontStyles.contains(fsItalic));
    TextStyle(1 << afsUnderline, FontStyles.contains(fsUnderline));
    TextStyle(1 << afsStrikeOut, FontStyles.contains(fsStrikeOut));
    EndUpdate();
}

// Calculates in hundredths of a point and does not go below 1 pt: 11 pt plus 2 gives 1300, while
// 11 pt less 12 gives -100 and is raised to 100.
void TWPSetModeControl::IncSize(double Points) {
    const int32_t now = int32_t(kesto::platform::RoundHalfEven(Size() * 100.0));
    const int32_t add = int32_t(kesto::platform::RoundHalfEven(Points * 100.0));
    ASet(WPAT_CharFontSize, std::max(now + add, kMinSize));
}

void TWPSetModeControl::DecSize(double Points) {
    IncSize(-Points);
}

void TWPSetModeControl::SetCellBorders(TThreeState Left, TThreeState Top, TThreeState Right,
                                       TThreeState Bottom, TThreeState Inner) {
    // Selected table cells are handled as a grid with outer and inner edges; otherwise the
    // selected paragraphs, or the caret's, get the four outer states, and Inner is not used.
    TWPRTFDataCursor* cur = Cursor();
    TWPRTFDataCollectionBase* doc = cur ? cur->RTFDataCollection() : nullptr;
    if (!doc) return;
    const bool undo = FRichText && FRichText->EditOptions().contains(wpActivateUndo);
    if (undo) doc->StartUndolevel();
    // Holds its own copy of undo, so the level is closed only if it was opened.
    struct End {
        TWPRTFDataCollectionBase* doc;
        bool undo;
        ~End() {
            if (undo) doc->EndUndolevel();
        }
    } end{doc, undo};
    auto save = [&](TParagraph* p) {
        if (undo) doc->UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeAttributes);
    };
    // The undo copy is taken before the change. Flags of 0 delete the attribute instead of storing
    // a zero, and the mark makes the paragraph be measured again.
    auto store = [&](TParagraph* p, int32_t flags) {
        save(p);
        if (flags != 0)
            p->ASet(WPAT_BorderFlags, flags);
        else
            p->ADel(WPAT_BorderFlags);
        p->prop.insert(paprMustInit);
    };

    const std::vector<TParagraph*> cells =
        cur->IsSelected() ? cur->GetSelectedCells(true, false) : std::vector<TParagraph*>{};
    if (!cells.empty()) {
        // Rows in order, each with its consecutive selected cells.
        std::vector<std::vector<TParagraph*>> rows;
        for (TParagraph* cell : cells) {
            TParagraph* row = cell->ParentPar();
            // A new group starts when the parent changes or the cell does not directly follow the
            // one before. Two selected cells in each of two rows give two groups of two.
            if (rows.empty() || rows.back().front()->ParentPar() != row ||
                rows.back().back()->NextPar() != cell)
                rows.push_back({});
            rows.back().push_back(cell);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::vector<TParagraph*>& row = rows[r];
            for (size_t c = 0; c < row.size(); ++c) {
                TParagraph* cell = row[c];
                int32_t flags = cell->AGetDef(WPAT_BorderFlags, 0);
                // The first group's top is the outer edge; further down, the top is an inner edge.
                flags = ApplyState(flags, kBrdTop, r == 0 ? Top : Inner);
                // An edge between two groups is carried by the lower cell's top, so the upper
                // cell's bottom is cleared and the line is not set twice.
                if (r + 1 < rows.size())
                    flags &= ~kBrdBottom;
                else
                    flags = ApplyState(flags, kBrdBottom, Bottom);
                if (c == 0) {
                    if (TParagraph* left = cell->PrevPar())
                        store(left, ApplyState(left->AGetDef(WPAT_BorderFlags, 0), kBrdRight,
                                               Inner == tsTRUE ? tsTRUE : tsFALSE));
                    flags = ApplyState(flags, kBrdLeft, Left);
                } else {
                    flags = ApplyState(flags, kBrdLeft, Inner);
                }
                // The outer right edge is stored as the left border of the neighbour when there is
                // one, and on the cell itself only at the end of the row.
                if (c + 1 == row.size()) {
                    if (TParagraph* next = cell->NextPar()) {
                        flags &= ~kBrdRight;
                        store(next,
                              ApplyState(next->AGetDef(WPAT_BorderFlags, 0), kBrdLeft, Right));
                    } else {
                        flags = ApplyState(flags, kBrdRight, Right);
                    }
                } else {
                    // Inner vertical lines are carried by the left border of the next cell. In a 2
                    // by 2 table without borders or neighbours, with every state tsTRUE, the cells
                    // end with 3 and 7 above, 11 and 15 below.
                    flags &= ~kBrdRight;
                }
                store(cell, flags);
            }
        }
        if (FRichText) FRichText->DelayedReformat();
        return;
    }

    std::vector<TParagraph*> pars;
    if (cur->IsSelected()) {
        int32_t spos = 0, epos = 0;
        TParagraph* first = cur->GetBlockStart(spos);
        TParagraph* last = cur->GetBlockEnd(epos);
        // A last paragraph selected only up to its start is not part of it.
        if (last && last != first && epos == 0) last = last->prev();
        for (TParagraph* p = first; p; p = p->Next()) {
            // Standard and text box paragraphs are always taken; other types only if they have no
            // children, so containers get no border in place of their content.
            if (p->ParagraphType() == wpIsSTDPar || p->ParagraphType() == wpIsTextBoxPar ||
                !p->ChildPar())
                pars.push_back(p);
            if (p == last) break;
        }
    } else if (TParagraph* par = cur->active_paragraph) {
        pars.push_back(par);
    }
    for (size_t i = 0; i < pars.size(); ++i) {
        TParagraph* p = pars[i];
        // The end mark is removed from every paragraph and set again on the last alone. Three
        // paragraphs without borders that get all four lines end with 15, 15 and 1039.
        int32_t flags = p->AGetDef(WPAT_BorderFlags, 0) & ~kBrdGroupEnd;
        flags = ApplyState(flags, kBrdLeft, Left);
        flags = ApplyState(flags, kBrdTop, Top);
        flags = ApplyState(flags, kBrdRight, Right);
        flags = ApplyState(flags, kBrdBottom, Bottom);
        if (i + 1 == pars.size()) flags |= kBrdGroupEnd;
        store(p, flags);
    }
    if (FRichText) FRichText->Invalidate();
}

} // namespace verbora

namespace verbora {

void TWPSetModeControl::SetBorders(const TWPBorderSettings& Settings) {
    // Tested before the update begins, so that nothing is opened without a target.
    if (!Target()) return;
    BeginUpdate();
    // Also ends the update on the early return below.
    struct End {
        TWPSetModeControl* a;
        ~End() { a->EndUpdate(); }
    } end{this};
    constexpr uint8_t kLineBits = 0xF;
    const uint8_t lines = Settings.Lines & kLineBits;
    // Without the draw mode, or with none of the four lines, every border attribute is removed.
    // The loop relies on their codes lying together, from WPAT_BorderTypeL up to WPAT_BorderFlags.
    if (!(Settings.Mode & WPBorderModeDraw) || lines == 0) {
        for (uint8_t code = WPAT_BorderTypeL; code <= WPAT_BorderFlags; ++code)
            ADel(code);
        return;
    }
    // Replaces all the flags, where SetLineVisible() changes one bit: diagonal, bar and inside
    // lines and the group end mark are gone afterwards.
    ASet(WPAT_BorderFlags, lines);
    // A negative setting means not given. The attribute is then deleted if DeleteDefaults is set
    // and otherwise keeps its present value; 0 is a real value and is stored.
    auto put = [&](uint8_t code, int32_t value) {
        if (value >= 0)
            ASet(code, value);
        else if (Settings.DeleteDefaults)
            ADel(code);
    };
    put(WPAT_BorderType, Settings.Type);
    put(WPAT_BorderWidth, Settings.Width);
    put(WPAT_BorderColorL, Settings.ColorLeft);
    put(WPAT_BorderColorT, Settings.ColorTop);
    put(WPAT_BorderColorB, Settings.ColorBottom);
    put(WPAT_BorderColorR, Settings.ColorRight);
    // One padding value serves all four sides.
    for (uint8_t code : {WPAT_PaddingLeft, WPAT_PaddingTop, WPAT_PaddingRight, WPAT_PaddingBottom})
        put(code, Settings.Padding);
}

} // namespace verbora
