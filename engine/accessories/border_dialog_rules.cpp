// The editing rules of the borders dialog, without a window: which item
// shows a line type, the common values of the box, and what each click
// does to the edited records and the pending set.
#include "engine/accessories/border_dialog.h"

#include "engine/model/attr_codes.h"
#include "engine/model/text_style.h"

namespace verbora {

// The row is not the type number: the first two rows are swapped. BorderTypeItemIndex repeats this
// order in code and has to change with it, and the number in front of the equals sign is parsed
// back, so it must stay there.
const char* const kBorderTypeItems[kBorderTypeItemCount] = {
    "1=NONE", "0=SINGLE", "2=DOUBLEW", "3=SHADOW", "4=DOUBLE", "5=DOTTED", "6=DASHED"};

// In 1440ths of an inch, the unit PaintWidthBar divides by: 15 is one pixel at 96 dpi.
const int32_t kBorderWidthItems[kBorderWidthItemCount] = {0, 1, 15, 30, 45, 60, 75, 90, 105, 120};

// Types 0 and 1 swap places and 2 to 6 are their own row. Another value, such as the -1 of
// BorderCommonValues for "no value", gives -1, which a combo box takes as no selection.
int BorderTypeItemIndex(int32_t type) {
    if (type == 1) return 0;
    if (type == 0) return 1;
    if (type >= 2 && type <= 6) return int(type);
    return -1;
}

// Row 0, "1=NONE", gives -1 just as a row out of range does, so this is not a full inverse of
// BorderTypeItemIndex. Row 1 gives 0 and row 4 gives 4.
int32_t BorderTypeOfItem(int item) {
    if (item <= 0 || item >= kBorderTypeItemCount) return -1;
    const QString text = QString::fromLatin1(kBorderTypeItems[item]);
    bool ok = false;
    const int32_t v = text.section(QLatin1Char('='), 0, 0).toInt(&ok);
    return ok ? v : -1;
}

namespace {

// The three side tables share the order left, top, right, bottom.
constexpr uint8_t kTypeSides[4] = {WPAT_BorderTypeL, WPAT_BorderTypeT, WPAT_BorderTypeR,
                                   WPAT_BorderTypeB};
constexpr uint8_t kWidthSides[4] = {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR,
                                    WPAT_BorderWidthB};
constexpr uint8_t kColorSides[4] = {WPAT_BorderColorL, WPAT_BorderColorT, WPAT_BorderColorR,
                                    WPAT_BorderColorB};
constexpr uint8_t kBackgroundCodes[4] = {WPAT_BGColor, WPAT_FGColor, WPAT_ShadingValue,
                                         WPAT_ShadingType};

// The value shown for one property: the all-sides value or the first side
// that has one; `mixed` when a side with a value of its own differs.
int32_t CommonValue(TWPTextStyle* s, uint8_t all, const uint8_t (&sides)[4], int32_t mixed) {
    // A side without a value of its own doesn't count as different. With an all-sides type of 0
    // and a left side of 2 the result is `mixed`; with no all-sides value and 2 on left and top it
    // is 2. No value at all gives -1.
    int32_t ref = 0;
    bool has = s->AGet(all, ref);
    for (int i = 0; i < 4 && !has; ++i)
        has = s->AGet(sides[i], ref);
    if (!has) return -1;
    for (uint8_t code : sides) {
        int32_t v = 0;
        if (s->AGet(code, v) && v != ref) return mixed;
    }
    return ref;
}

// The record's own codes replace those of `to`.
void CopyCodes(TWPTextStyle* to, TWPTextStyle* from) {
    // Cleared first, so that codes missing in the source don't survive in `to`; with a null source
    // it simply stays cleared.
    to->AClear();
    if (!from) return;
    for (int i = 0; i < from->_AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        if (from->_AGetWPAT_GetValue(i, code, value)) to->ASet(code, value);
    }
}

} // namespace

// Sides that differ are reported as type 1, width 0 and colour 0, which can't be told from a box
// that really has these values.
TWPBorderCommonValues BorderCommonValues(TWPTextStyle* Outer) {
    TWPBorderCommonValues v;
    if (!Outer) return v;
    v.type = CommonValue(Outer, WPAT_BorderType, kTypeSides, 1);
    v.width = CommonValue(Outer, WPAT_BorderWidth, kWidthSides, 0);
    v.color = CommonValue(Outer, WPAT_BorderColor, kColorSides, 0);
    return v;
}

// Flags 1, 2, 4 and 8 are the bits in WPAT_BorderFlags. The inner lines reuse the left and top
// bits and codes, so a flag means something only together with the record that `inner` selects.
// One line per call: a mask of several lines falls to the default.
TWPBorderLineCodes BorderLineCodes(int32_t lineMask) {
    switch (lineMask) {
    case wpblLeft:
        return {false, 1, WPAT_BorderTypeL, WPAT_BorderWidthL, WPAT_BorderColorL};
    case wpblTop:
        return {false, 2, WPAT_BorderTypeT, WPAT_BorderWidthT, WPAT_BorderColorT};
    case wpblRight:
        return {false, 4, WPAT_BorderTypeR, WPAT_BorderWidthR, WPAT_BorderColorR};
    case wpblBottom:
        return {false, 8, WPAT_BorderTypeB, WPAT_BorderWidthB, WPAT_BorderColorB};
    case wpblInnerV:
        return {true, 1, WPAT_BorderTypeL, WPAT_BorderWidthL, WPAT_BorderColorL};
    case wpblInnerH:
        return {true, 2, WPAT_BorderTypeT, WPAT_BorderWidthT, WPAT_BorderColorT};
    default:
        return {};
    }
}

// --- TWPBorderEditState ----------------------------------------------------------------

TWPBorderEditState::TWPBorderEditState(TWPRTFProps* props)
    : OuterSource(std::make_unique<TWPTextStyle>(props)),
      InnerSource(std::make_unique<TWPTextStyle>(props)),
      Outer(std::make_unique<TWPTextStyle>(props)), Inner(std::make_unique<TWPTextStyle>(props)) {}

// Defined here, where TWPTextStyle is a complete type, as unique_ptr needs for deleting the
// records.
TWPBorderEditState::~TWPBorderEditState() = default;

// Drops the edits and the pending set together, so nothing stays marked that no longer differs.
// The selection and the current type, width and colour are kept.
void TWPBorderEditState::ResetEdited() {
    CopyCodes(Inner.get(), InnerSource.get());
    CopyCodes(Outer.get(), OuterSource.get());
    fCurrMode.clear();
}

TWPTextStyle* TWPBorderEditState::RecordOf(int32_t lineMask) const {
    return BorderLineCodes(lineMask).inner ? Inner.get() : Outer.get();
}

// A mask without a flag counts as off.
bool TWPBorderEditState::LineOn(int32_t lineMask) const {
    const TWPBorderLineCodes c = BorderLineCodes(lineMask);
    return c.flag && (RecordOf(lineMask)->AGetDef(WPAT_BorderFlags, 0) & c.flag) != 0;
}

void TWPBorderEditState::ToggleSelected(int32_t lineMask) {
    fSelected ^= lineMask;
}

// The left line alone decides for the whole outer group. If just the top is selected, the group is
// added; if the left is selected, the group is removed, whatever the others are.
void TWPBorderEditState::AllSelectedArrow() {
    if (fSelected & wpblLeft)
        fSelected &= ~wpblOuter;
    else
        fSelected |= wpblOuter;
}

// Here the inner horizontal line decides for its group.
void TWPBorderEditState::InnerSelectedArrow() {
    if (fSelected & wpblInnerH)
        fSelected &= ~wpblInner;
    else
        fSelected |= wpblInner;
}

void TWPBorderEditState::NoSelectedArrow() {
    fSelected = 0;
}

// A negative current value means that none was chosen, and that property of the line is left as it
// is. The result names what was written; adding it to fCurrMode is up to the caller.
TWPUpdateBorderProperties TWPBorderEditState::ApplyCurrent(int32_t lineMask) {
    TWPUpdateBorderProperties done;
    const TWPBorderLineCodes c = BorderLineCodes(lineMask);
    if (!c.flag) return done;
    TWPTextStyle* rec = RecordOf(lineMask);
    if (fCurrWidth >= 0) {
        rec->ASet(c.width, fCurrWidth);
        done.insert(wpSetBorderWidth);
    }
    if (fCurrType >= 0) {
        rec->ASet(c.type, fCurrType);
        done.insert(wpSetBorderType);
    }
    if (fCurrColor >= 0) {
        rec->ASet(c.color, fCurrColor);
        done.insert(wpSetBorderColor);
    }
    return done;
}

// Flags 5, left and right on, become 1 after a click on the right line. The current type, width
// and colour are written even when the click turns the line off.
void TWPBorderEditState::ClickLine(int32_t lineMask) {
    const TWPBorderLineCodes c = BorderLineCodes(lineMask);
    if (!c.flag) return;
    TWPTextStyle* rec = RecordOf(lineMask);
    rec->ASet(WPAT_BorderFlags, rec->AGetDef(WPAT_BorderFlags, 0) ^ c.flag);
    fCurrMode |= ApplyCurrent(lineMask);
    fCurrMode.insert(wpSetBorderFlags);
}

void TWPBorderEditState::DrawSelected(bool on) {
    for (int32_t m : {wpblLeft, wpblTop, wpblRight, wpblBottom, wpblInnerV, wpblInnerH}) {
        if (!(fSelected & m)) continue;
        const TWPBorderLineCodes c = BorderLineCodes(m);
        TWPTextStyle* rec = RecordOf(m);
        const int32_t flags = rec->AGetDef(WPAT_BorderFlags, 0);
        // Sets or clears the bit instead of flipping it, so lines already in the wanted state stay
        // so: flags 1 with the bottom line turned on become 9.
        rec->ASet(WPAT_BorderFlags, on ? flags | c.flag : flags & ~c.flag);
        ApplyCurrent(m);
    }
    fCurrMode.insert(wpSetBorderFlags);
}

namespace {

// Writes `value` to one code of every selected line; true when a line is
// selected.
bool WriteSelected(TWPBorderEditState& s, uint8_t TWPBorderLineCodes::*code, int32_t value) {
    // The code is passed as a pointer to member, so one loop serves type, width and colour.
    bool any = false;
    for (int32_t m : {wpblLeft, wpblTop, wpblRight, wpblBottom, wpblInnerV, wpblInnerH}) {
        if (!(s.fSelected & m)) continue;
        const TWPBorderLineCodes c = BorderLineCodes(m);
        (c.inner ? s.Inner : s.Outer)->ASet(c.*code, value);
        any = true;
    }
    return any;
}

} // namespace

// The type is kept even with nothing selected, ready for the next clicked line, but it becomes
// pending only if a line took it.
void TWPBorderEditState::SetType(int32_t type) {
    if (WriteSelected(*this, &TWPBorderLineCodes::type, type)) fCurrMode.insert(wpSetBorderType);
    fCurrType = type;
}

void TWPBorderEditState::SetWidth(int32_t width) {
    if (WriteSelected(*this, &TWPBorderLineCodes::width, width)) fCurrMode.insert(wpSetBorderWidth);
    fCurrWidth = width;
}

void TWPBorderEditState::SetColor(int32_t colorIndex) {
    // A negative index is no colour: the records and the current colour both stay.
    if (colorIndex < 0) return;
    if (WriteSelected(*this, &TWPBorderLineCodes::color, colorIndex))
        fCurrMode.insert(wpSetBorderColor);
    fCurrColor = colorIndex;
}

void TWPBorderEditState::MarkSpacing() {
    fCurrMode.insert(wpSetBorderSpacing);
}

void TWPBorderEditState::SetBackground(int32_t colorIndex) {
    // A colour goes into foreground and background alike. Zero or less removes the four background
    // codes, the shading value among them.
    if (colorIndex > 0) {
        Outer->ASet(WPAT_BGColor, colorIndex);
        Outer->ASet(WPAT_FGColor, colorIndex);
        Outer->ASet(WPAT_ShadingType, 0);
    } else {
        for (uint8_t code : kBackgroundCodes)
            Outer->ADel(code);
    }
    fCurrMode.insert(wpSetParColor);
}

void TWPBorderEditState::SetShading(int32_t percent) {
    Outer->ASet(WPAT_ShadingValue, percent);
    Outer->ASet(WPAT_ShadingType, 0);
    fCurrMode.insert(wpSetParShading);
}

// SetBackground removes the shading codes along with the colour but marks just the colour as
// pending. With the colour gone, the shading is therefore marked here as well.
void TWPBorderEditState::CompletePending() {
    int32_t v = 0;
    if (fCurrMode.contains(wpSetParColor) && !Outer->AGet(WPAT_BGColor, v))
        fCurrMode.insert(wpSetParShading);
}

} // namespace verbora
