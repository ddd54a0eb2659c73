/*
 * Holds the numbering styles of a text, groups them into outlines of up to nine levels and finds
 * the style that numbers a paragraph. A style keeps its settings as attributes of its text style,
 * and the accessors translate between those codes and plain values. The collection makes elements
 * through Add and _Add, which also keep the id counter FStyleNr ahead of the ids in use; a group
 * is no object of its own but the elements that share a Group value, found by walking the list.
 * FindParNumberStyle reads a paragraph and its base style and passes id and level on to
 * FindNumberStyle.
 */
#include "engine/model/number_styles.h"

#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_levels.h"
#include "engine/model/number_text.h"
#include "engine/model/paragraph.h"
#include "platform/ascii_case.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace verbora {

const char* const WPNumberStyleNameError = "Numberstyle name does not start with NumSty_";

namespace {
// Read from the paragraph's own flags in FindParNumberStyle, not from the numbering style.
constexpr int32_t kNumberFlagSkipNumber = 0x800;
// Marks the levels of a parent group. FindEqual and ApplyIndents pass over such elements, and
// GetOutlineList does not list a group on their account.
constexpr int32_t kNumberFlagIsAbstract = 0x1000;
constexpr int kMaxIdDigits = 20;

// TWPNumberStyle and the numbering mode of code 33, in both directions.
constexpr int32_t kModeOfStyle[] = {0, 24, 19, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 23};

// Entry i of the table belongs to enum value i, so mode 19, the entry at index 2, gives
// TWPNumberStyle(2). The search starts at 1 to keep wp_none out, and a mode that is not in the
// table gives wp_none. SetStyle indexes the same table, so a new enum value needs its entry at the
// matching place.
TWPNumberStyle StyleOfMode(int32_t mode) {
    for (int i = 1; i < int(std::size(kModeOfStyle)); ++i)
        if (kModeOfStyle[i] == mode) return TWPNumberStyle(i);
    return wp_none;
}

// A whole decimal number (an optional sign and up to 20 digits), or -1.
int32_t NumberOr(QStringView text) {
    if (text.size() > kMaxIdDigits) text = text.left(kMaxIdDigits);
    bool ok = false;
    // Converted in 64 bits first, so that a number too large for an id is noticed by the range
    // check instead of being cut down to some other valid id.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return -1;
    return int32_t(v);
}

// The first prefix ends with its underscore, the second does not, because there the group number
// comes between: "NumSty_15" is id 15 in group 0, "OutSty2_15" is id 15 in group 2.
const QLatin1String kNumStyPrefix("NumSty_");
const QLatin1String kOutStyPrefix("OutSty");

// Placeholders U+0000..U+0008 stand for the levels 1..9.
QString PlaceholdersToBraces(const QString& text) {
    // U+0002 becomes "{3}", so the stored level 1 text U+0000 "." is shown as "{1}.".
    QString out;
    for (QChar c : text) {
        if (c.unicode() <= 8)
            out += QLatin1Char('{') + QString::number(c.unicode() + 1) + QLatin1Char('}');
        else
            out += c;
    }
    return out;
}

QString BracesToPlaceholders(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a single digit from 1 to 9 between two braces is a placeholder; "{0}", "{10}" and a
        // lone brace stay as text. The length test comes first, so that the look ahead does not
        // pass the end.
        if (text[i] == QLatin1Char('{') && i + 2 < text.size() && text[i + 2] == QLatin1Char('}') &&
            text[i + 1] >= QLatin1Char('1') && text[i + 1] <= QLatin1Char('9')) {
            // "{3}" becomes U+0002. Skipping two characters here and one in the loop header steps
            // over all three.
            out += QChar(char16_t(text[i + 1].unicode() - u'1'));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
} // namespace

// One object for the whole process, made on the first call. Changes made through the reference are
// seen by the next InitDefaultStyles; styles that exist already keep their values.
TWPNumberStyleDefaults& WPNumberStyleDefaults() {
    static TWPNumberStyleDefaults defaults;
    return defaults;
}

// Both results are set to -1 first, so a name that fits neither form leaves no old values behind.
// When only a number is unreadable, the other one may still be filled in, so callers have to look
// at the return value.
bool WPParseNumberStyleName(const QString& name, int32_t& id, int32_t& group) {
    id = -1;
    group = -1;
    if (name.startsWith(kNumStyPrefix)) {
        group = 0;
        id = NumberOr(QStringView(name).mid(kNumStyPrefix.size()));
    } else {
        // The length test protects name[6], the first character after the six of "OutSty", which
        // must be a digit of the group number.
        if (name.size() < 8 || !name.startsWith(kOutStyPrefix) || !name[6].isDigit()) return false;
        const qsizetype bar = name.indexOf(QLatin1Char('_'));
        if (bar < 0) return false;
        // In "OutSty2_15" the bar is at 7: one character from position 6 gives group 2, and the
        // rest from position 8 gives id 15.
        group = NumberOr(QStringView(name).mid(6, bar - 6));
        id = NumberOr(QStringView(name).mid(bar + 1));
    }
    // An id of 0 or below would collide with every other unreadable id; a
    // negative group would later read as "the default group".
    return id > 0 && group >= 0;
}

// ---------------------------------------------------------------------------
// TWPRTFNumberingStyle

TWPRTFNumberingStyle::TWPRTFNumberingStyle(TWPRTFStyleCollection* collection)
    : TWPRTFStyleElement(collection), FTempTextStyle(std::make_unique<TWPTextStyle>(
                                          collection ? collection->RTFProps() : nullptr)) {}

TWPRTFNumberingStyle::~TWPRTFNumberingStyle() = default;

// The result is either the style's own text style or FTempTextStyle, which the next call on this
// style overwrites; read it before calling again. Merging in that scratch object leaves the stored
// styles of both groups as they are.
TWPTextStyle* TWPRTFNumberingStyle::TextStyleInherited() {
    TWPTextStyle* own = GetTextStyle();
    const int32_t abstractGroup = own->AGetDef(WPAT_Number_Abstract, 0);
    TWPRTFStyleCollection* c = Collection();
    // Without a parent group or a collection to search there is nothing to inherit, and the own
    // style is the answer.
    if (abstractGroup <= 0 || !c) return own;
    for (int i = 0; i < c->Count(); ++i) {
        TWPRTFStyleElement* e = c->Items(i);
        if (e && e->Group() == abstractGroup) {
            FTempTextStyle->Assign(e->TextStyle());
            FTempTextStyle->AMerge(own, true);
            return FTempTextStyle.get();
        }
    }
    return own;
}

// A stored whole number text wins over the separate "before" text. The part is then cut from it at
// the first placeholder found, either that of this level or U+0000. For level 2 with "{1}.{2}."
// this is the very first character, so nothing stands before.
QString TWPRTFNumberingStyle::TextB() {
    TWPTextStyle* ts = GetTextStyle();
    QString text;
    if (!ts->AGetStringProp(WPAT_NumberTEXT, text)) {
        QString b;
        return ts->AGetStringProp(WPAT_NumberTEXTB, b) ? b : QString();
    }
    // Level n is written as the character n - 1; a style outside an outline, with level 0, uses
    // U+0000.
    const char16_t mark = LevelInGroup() > 0 ? char16_t(LevelInGroup() - 1) : u'\0';
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].unicode() == mark || text[i].unicode() == 0) return text.left(i);
    return QString();
}

// An empty value removes the attribute instead of storing an empty text. TextB keeps answering
// from the whole number text while one is stored.
void TWPRTFNumberingStyle::SetTextB(const QString& value) {
    if (value.isEmpty())
        GetTextStyle()->ADel(WPAT_NumberTEXTB);
    else
        GetTextStyle()->ASetStringProp(WPAT_NumberTEXTB, value);
}

// The counterpart of TextB, but searched from the end, so that the text after the last placeholder
// is found: level 2 with "{1}.{2}." gives ".". A number text without placeholder is returned
// whole.
QString TWPRTFNumberingStyle::TextA() {
    TWPTextStyle* ts = GetTextStyle();
    QString text;
    if (!ts->AGetStringProp(WPAT_NumberTEXT, text)) {
        QString a;
        return ts->AGetStringProp(WPAT_NumberTEXTA, a) ? a : QString();
    }
    const char16_t mark = LevelInGroup() > 0 ? char16_t(LevelInGroup() - 1) : u'\0';
    // The index is signed: for an empty or one-character text it starts below 0 and the loop does
    // not run.
    for (qsizetype i = text.size() - 2; i >= 0; --i)
        if (text[i].unicode() == mark || text[i].unicode() == 0) return text.mid(i + 1);
    return text;
}

void TWPRTFNumberingStyle::SetTextA(const QString& value) {
    if (value.isEmpty())
        GetTextStyle()->ADel(WPAT_NumberTEXTA);
    else
        GetTextStyle()->ASetStringProp(WPAT_NumberTEXTA, value);
}

// Without a whole number text the two parts are simply joined, with no placeholder between them:
// "(" and ")" give "()".
QString TWPRTFNumberingStyle::NumberText() {
    QString text;
    if (GetTextStyle()->AGetStringProp(WPAT_NumberTEXT, text)) return PlaceholdersToBraces(text);
    return TextB() + TextA();
}

void TWPRTFNumberingStyle::SetNumberText(const QString& value) {
    TWPTextStyle* ts = GetTextStyle();
    ts->ASetStringProp(WPAT_NumberTEXT, BracesToPlaceholders(value));
    // The separate parts are dropped because the whole text replaces them; TextB and TextA now
    // derive their answers from it.
    ts->ADel(WPAT_NumberTEXTB);
    ts->ADel(WPAT_NumberTEXTA);
}

QString TWPRTFNumberingStyle::Font() {
    return GetTextStyle()->AGetFontName();
}
void TWPRTFNumberingStyle::SetFont(const QString& value) {
    GetTextStyle()->ASetFontName(value);
}

int32_t TWPRTFNumberingStyle::Size() {
    // The attribute holds hundredths of a point: 1200 is size 12, and 1050 gives 10, as the
    // division drops the fraction. A size of 0 means that none is set.
    return GetTextStyle()->AGetDef(WPAT_CharFontSize, 0) / 100;
}
void TWPRTFNumberingStyle::SetSize(int32_t value) {
    GetTextStyle()->ASetNeutral(WPAT_CharFontSize, value * 100);
}

TWPNumberStyle TWPRTFNumberingStyle::Style() {
    int32_t mode = 0;
    // A missing mode and a mode without matching style cannot be told apart by the caller; both
    // are wp_none.
    return GetTextStyle()->AGet(WPAT_NumberMode, mode) ? StyleOfMode(mode) : wp_none;
}

void TWPRTFNumberingStyle::SetStyle(TWPNumberStyle value) {
    // The range test also keeps the index below inside kModeOfStyle; a value outside it removes
    // the mode.
    if (value <= wp_none || value > wp_01)
        GetTextStyle()->ADel(WPAT_NumberMode);
    else
        GetTextStyle()->ASet(WPAT_NumberMode, kModeOfStyle[value]);
}

int32_t TWPRTFNumberingStyle::Indent() {
    return GetTextStyle()->AGetDef(WPAT_NumberINDENT, 0);
}
void TWPRTFNumberingStyle::SetIndent(int32_t v) {
    GetTextStyle()->ASetNeutral(WPAT_NumberINDENT, v);
}
int32_t TWPRTFNumberingStyle::indentleft() {
    return GetTextStyle()->AGetDef(WPAT_IndentLeft, 0);
}
void TWPRTFNumberingStyle::Setindentleft(int32_t v) {
    GetTextStyle()->ASetNeutral(WPAT_IndentLeft, v);
}
int32_t TWPRTFNumberingStyle::indentfirst() {
    return GetTextStyle()->AGetDef(WPAT_IndentFirst, 0);
}
void TWPRTFNumberingStyle::Setindentfirst(int32_t v) {
    GetTextStyle()->ASetNeutral(WPAT_IndentFirst, v);
}

bool TWPRTFNumberingStyle::UsePrev() {
    return (GetTextStyle()->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagUsePrev) != 0;
}

void TWPRTFNumberingStyle::SetUsePrev(bool value) {
    // The flags share one attribute, so the present value is read first and only the one bit is
    // changed.
    const int32_t flags = GetTextStyle()->AGetDef(WPAT_NumberFLAGS, 0);
    GetTextStyle()->ASetNeutral(WPAT_NumberFLAGS, value ? (flags | kNumberFlagUsePrev)
                                                        : (flags & ~kNumberFlagUsePrev));
}

bool TWPRTFNumberingStyle::IsAbstract() {
    return (GetTextStyle()->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagIsAbstract) != 0;
}

void TWPRTFNumberingStyle::SetIsAbstract(bool value) {
    if (value)
        GetTextStyle()->ASetAdd(WPAT_NumberFLAGS, kNumberFlagIsAbstract);
    else
        GetTextStyle()->ASetDel(WPAT_NumberFLAGS, kNumberFlagIsAbstract);
}

// The indent of an outline level depends on the levels above it, so the collection has to work it
// out. A style outside a numbering collection changes nothing and gives false.
bool TWPRTFNumberingStyle::ApplyIndents(TWPTextStyle* DestStyle) {
    auto* numbers = dynamic_cast<TWPRTFNumberStyleCollection*>(Collection());
    if (!numbers) return false;
    return numbers->ApplyIndents(this, DestStyle);
}

// Sets up a temporary paragraph with this style, level and number and asks it for its text, so the
// preview follows the same path as a numbered paragraph. A text style without RTF properties gives
// an empty text, as no paragraph can be made for it.
QString TWPRTFNumberingStyle::GetNumberString(int32_t Num) {
    TWPRTFProps* props = GetTextStyle()->RTFProps();
    if (!props) return QString();
    TParagraph par(props, nullptr);
    par.ASet(WPAT_NumberStyle, id());
    par.ASet(WPAT_NumberLevel, LevelInGroup());
    par.SetNumber(Num);
    return par.GetNumberText(false);
}

void TWPRTFNumberingStyle::DrawTo(kesto::platform::Canvas* toCanvas, int32_t Number, int32_t x,
                                  int32_t Y, int32_t /*yres*/, int32_t Width) {
    if (!toCanvas) return;
    kesto::platform::Font font = toCanvas->font();
    const QString name = Font();
    if (!name.isEmpty()) font.name = name;
    const int32_t size = Size();
    // Points to device pixels; a size too large for any page is kept at a
    // height the font engine can still handle.
    if (size > 0)
        font.height = std::clamp(kesto::platform::MulDiv(size, toCanvas->dpiY(), 72), 1, 32767);
    TColor color = GetTextStyle()->AGetColor(WPAT_CharColor);
    // A style without a colour of its own is drawn in the colour of window text.
    if (color == clNoColor) color = clWindowText;
    font.color = ColorToQColor(color);
    // The font must be on the canvas before textWidth is asked, or the width would be measured
    // with the previous font. It stays set there after the call.
    toCanvas->setFont(font);

    const QString text = GetNumberString(Number);
    if (text.isEmpty()) return;
    // A text that is too wide is made to fit by its font height: at height 20, a text 100 wide in
    // a Width of 50 is drawn at height 10. A Width of 0 or less sets no limit.
    if (Width > 0) {
        const int32_t textWidth = toCanvas->textWidth(text);
        if (textWidth > Width) {
            // Never below one pixel: a height of 0 would draw nothing (and
            // means "default size" to some devices, which is larger).
            font.height = std::max(1, kesto::platform::MulDiv(font.height, Width, textWidth));
            toCanvas->setFont(font);
        }
    }
    toCanvas->drawText(x, Y, text);
}

// ---------------------------------------------------------------------------
// TWPRTFNumberStyleCollection

std::unique_ptr<TWPRTFStyleElement> TWPRTFNumberStyleCollection::CreateElement() {
    // The static_casts on new elements in this class rely on this type.
    return std::make_unique<TWPRTFNumberingStyle>(this);
}

// An empty name is allowed, since Add gives such a style the next free id.
void TWPRTFNumberStyleCollection::ValidateStyleName(const QString& StyleName) const {
    int32_t id = 0, group = 0;
    if (!StyleName.isEmpty() && !WPParseNumberStyleName(StyleName, id, group))
        throw EWPException(WPNumberStyleNameError);
}

// A name may bring back an existing element with the same id. Its attributes stay, but its group
// and its UsedBy mask are overwritten.
TWPRTFStyleElement* TWPRTFNumberStyleCollection::Add(const QString& StyleName,
                                                     uint32_t UsedByMask) {
    TWPRTFStyleElement* e = nullptr;
    if (StyleName.isEmpty()) {
        e = NewItem();
        // Counting up first makes the id one higher than any the counter has seen.
        e->FStyleID = ++FStyleNr;
        FCurrID = e->FStyleID;
    } else {
        int32_t id = 0, group = 0;
        if (!WPParseNumberStyleName(StyleName, id, group))
            throw EWPException(WPNumberStyleNameError);
        e = _Add(id);
        e->FGroup = group;
    }
    e->FUsedBy = UsedByMask;
    return e;
}

TWPRTFNumberingStyle* TWPRTFNumberStyleCollection::_Add(int32_t id) {
    // An id of 0 or below is not looked up, so such a call makes a new element each time. An
    // existing element is returned without becoming the selected one.
    if (id > 0)
        if (auto* e = dynamic_cast<TWPRTFNumberingStyle*>(GetStyle(id))) return e;
    auto* e = static_cast<TWPRTFNumberingStyle*>(NewItem());
    e->FStyleID = id;
    // Ids stay unique: later new styles are numbered above this one.
    if (id > FStyleNr) FStyleNr = id;
    SetSelectedStyle(e);
    return e;
}

// Gives nullptr for an element that is no numbering style, which is why the loops here test the
// result.
TWPRTFNumberingStyle* TWPRTFNumberStyleCollection::GetItem(int Index) const {
    return dynamic_cast<TWPRTFNumberingStyle*>(Items(Index));
}

TWPRTFStyleElement* TWPRTFNumberStyleCollection::FindEqual(TWPRTFStyleElement* LikeThisStyle,
                                                           int32_t MaxIndex) {
    auto* like = dynamic_cast<TWPRTFNumberingStyle*>(LikeThisStyle);
    if (!like) return TWPRTFStyleCollection::FindEqual(LikeThisStyle, MaxIndex);
    // An empty collection gives -1, so the loop does not run; a MaxIndex past the end is cut to
    // the last element.
    const int last = int(std::min(int64_t(MaxIndex), int64_t(Count()) - 1));
    for (int i = 0; i <= last; ++i) {
        auto* e = GetItem(i);
        // Equal looks are not enough: group and level must agree too, or a level of one outline
        // could be replaced by that of another list. The style itself and abstract elements are no
        // candidates.
        if (!e || e == like || e->Group() != like->Group() || e->IsAbstract() ||
            e->LevelInGroup() != like->LevelInGroup() ||
            !kesto::platform::AsciiSameText(e->Name(), like->Name()) ||
            !e->TextStyle()->AIsEqual(like->TextStyle()))
            continue;
        return e;
    }
    return nullptr;
}

int32_t TWPRTFNumberStyleCollection::AddNumberStyle(TWPNumberStyle Style, const QString& TextB,
                                                    const QString& TextA, const QString& Font,
                                                    int32_t Indent, int32_t FontSize, bool UsePrev,
                                                    int32_t Group, int32_t LevelInGroup) {
    // Looks for a style to reuse before making one. An Indent or FontSize of 0 or less matches any
    // value, so Indent 0 accepts a style indented by 360, whereas the font name is compared even
    // when it is empty.
    for (int i = 0; i < Count(); ++i) {
        auto* e = GetItem(i);
        if (e && e->Style() == Style && e->UsePrev() == UsePrev && e->Group() == Group &&
            e->LevelInGroup() == LevelInGroup && (Indent <= 0 || e->Indent() == Indent) &&
            (FontSize <= 0 || e->Size() == FontSize) && e->TextA() == TextA &&
            e->TextB() == TextB && kesto::platform::AsciiSameText(e->Font(), Font))
            return e->id();
    }
    auto* e = static_cast<TWPRTFNumberingStyle*>(Add(QString(), WPStyleUsedByAll));
    e->SetStyle(Style);
    e->SetTextA(TextA);
    e->SetTextB(TextB);
    if (!Font.isEmpty()) e->SetFont(Font);
    // The same values that matched anything in the search leave the attribute unset in a new
    // style.
    if (Indent > 0) e->SetIndent(Indent);
    if (FontSize > 0) e->SetSize(FontSize);
    e->SetUsePrev(UsePrev);
    e->SetGroup(Group);
    e->SetLevelInGroup(LevelInGroup);
    return e->id();
}

TWPRTFNumberingStyle* TWPRTFNumberStyleCollection::AddOutlineStyle(int32_t Group,
                                                                   int32_t LevelInGroup) {
    // A level outside 1 to 9 becomes the last one: 0 and 12 both mean level 9.
    if (LevelInGroup < 1 || LevelInGroup > kMaxNumberLevel) LevelInGroup = kMaxNumberLevel;
    if (Group <= 0) return nullptr;
    // A group has one element for a level as far as this method is concerned: if the level exists,
    // it is returned unchanged.
    for (int i = 0; i < Count(); ++i) {
        auto* e = GetItem(i);
        if (e && e->Group() == Group && e->LevelInGroup() == LevelInGroup) return e;
    }
    auto* e = static_cast<TWPRTFNumberingStyle*>(Add(QString(), WPStyleUsedByAll));
    e->SetGroup(Group);
    e->SetLevelInGroup(LevelInGroup);
    e->TextStyle()->ASet(WPAT_NumberLevel, LevelInGroup);
    return e;
}

int32_t TWPRTFNumberStyleCollection::AddOutlineGroup(std::vector<TWPRTFNumberingStyle*>& styles,
                                                     int32_t AbstractParentGroup) {
    // The new group gets the number above the highest in use, at least 1: with groups 0, 1 and 4
    // present it is 5.
    int32_t group = 1;
    for (int i = 0; i < Count(); ++i)
        if (Items(i) && Items(i)->Group() >= group) group = Items(i)->Group() + 1;
    // The size of the vector says how many levels are made. Its entries are output only; the
    // pointers it held before are replaced.
    for (size_t i = 0; i < styles.size(); ++i) {
        auto* e = static_cast<TWPRTFNumberingStyle*>(Add(QString(), WPStyleUsedByAll));
        e->SetGroup(group);
        e->SetLevelInGroup(int32_t(i) + 1);
        e->TextStyle()->ASet(WPAT_NumberLevel, int32_t(i));
        // A group without a parent becomes an abstract one. A group with a parent stores the
        // parent's number, which TextStyleInherited follows later.
        if (AbstractParentGroup > 0)
            e->TextStyle()->ASet(WPAT_Number_Abstract, AbstractParentGroup);
        else
            e->SetIsAbstract(true);
        styles[i] = e;
    }
    return group;
}

int32_t TWPRTFNumberStyleCollection::NewOutlineGroup(TWPNumberOutlineMode Mode,
                                                     std::array<TWPRTFNumberingStyle*, 9>& styles,
                                                     int32_t indentdiff) {
    std::vector<TWPRTFNumberingStyle*> levels(kMaxNumberLevel, nullptr);
    // The abstract group comes first, because the visible group needs its number as parent.
    const int32_t abstractGroup = AddOutlineGroup(levels, 0);
    // Must be done before the next AddOutlineGroup, which fills the same vector with the levels of
    // the visible group.
    for (auto* e : levels)
        e->SetStyle(wp_1);
    const int32_t group = AddOutlineGroup(levels, abstractGroup);
    // From now on InitGroupArray(-1) means this group.
    _DefaultGroupNr = group;
    static const TWPNumberStyle kStyles[kMaxNumberLevel] = {wp_1, wp_a, wp_i, wp_1, wp_a,
                                                            wp_i, wp_1, wp_a, wp_i};
    for (int n = 1; n <= kMaxNumberLevel; ++n) {
        TWPRTFNumberingStyle* e = levels[size_t(n - 1)];
        styles[size_t(n - 1)] = e;
        QString text;
        if (Mode.contains(wpNumLegal)) {
            e->SetStyle(wp_1);
            // Each level repeats the placeholders of all levels above it: level 3 gets
            // "{1}.{2}.{3}.", stored directly in its placeholder form.
            for (int l = 1; l <= n; ++l)
                text += QChar(char16_t(l - 1)) + QLatin1Char('.');
        } else {
            // The three styles repeat while the marks around them change: levels 1 to 3 have the
            // placeholder and ")", levels 4 to 6 put it in parentheses, and levels 7 to 9 end with
            // a dot.
            e->SetStyle(kStyles[n - 1]);
            if (n >= 4 && n <= 6) text += QLatin1Char('(');
            text += QChar(char16_t(n - 1));
            text += n <= 6 ? QLatin1Char(')') : QLatin1Char('.');
        }
        e->TextStyle()->ASetStringProp(WPAT_NumberTEXT, text);
        if (indentdiff > 0) e->SetIndent(indentdiff);
    }
    return group;
}

// Gives -1 for an unknown id, which differs from the 0 of a style that belongs to no group.
int32_t TWPRTFNumberStyleCollection::GetOutlineGroupId(int32_t numberStyle) const {
    TWPRTFStyleElement* e = GetStyle(numberStyle);
    return e ? e->Group() : -1;
}

int32_t TWPRTFNumberStyleCollection::GetOutlineList(QStringList& StrList, QList<int32_t>& Groups) {
    // One walk gathers the levels of every group (the first element of a
    // level wins, abstract ones too, as in InitGroupArray) and the order of
    // the groups by their first element that is not abstract.
    std::unordered_set<int32_t> listed(Groups.begin(), Groups.end());
    // A new entry starts with nine null slots, so a level missing from the group is simply passed
    // over when the text is built.
    std::unordered_map<int32_t, std::array<TWPRTFNumberingStyle*, kMaxNumberLevel>> levelsOf;
    std::vector<int32_t> order;
    for (int i = 0; i < Count(); ++i) {
        auto* e = GetItem(i);
        if (!e || e->Group() <= 0) continue;
        const int32_t group = e->Group();
        const int level = e->LevelInGroup();
        if (level >= 1 && level <= kMaxNumberLevel) {
            TWPRTFNumberingStyle*& slot = levelsOf[group][size_t(level - 1)];
            if (!slot) slot = e;
        }
        // Groups the caller handed in are already in the set and are not listed again; for the
        // others, insert reports true only the first time.
        if (!e->IsAbstract() && listed.insert(group).second) order.push_back(group);
    }
    for (int32_t group : order) {
        QString text;
        for (TWPRTFNumberingStyle* l : levelsOf[group]) {
            if (!l) continue;
            // A level without a numbering mode is shown in mode 1.
            l->_TmpLevelText = NumberToText(1, l->TextStyle()->AGetDef(WPAT_NumberMode, 1));
            l->_TmpLevelTextDefault = true;
            text += l->GetNumberString(1) + QLatin1Char(' ');
        }
        // Both lists grow together, so lists that were equally long before the call still match
        // index by index.
        StrList.append(text);
        Groups.append(group);
    }
    // Counts the groups added by this call, not the length of the caller's list.
    return int32_t(order.size());
}

// The first match in list order wins, abstract elements included; group -1 searches all groups.
TWPRTFNumberingStyle* TWPRTFNumberStyleCollection::FindBasicStyle(TWPNumberStyle Style,
                                                                  int32_t Group) {
    for (int i = 0; i < Count(); ++i) {
        auto* e = GetItem(i);
        if (e && e->Style() == Style && (Group == -1 || e->Group() == Group)) return e;
    }
    return nullptr;
}

void TWPRTFNumberStyleCollection::ClearStyles() {
    if (!FLockMode.contains(wpNeverClearStyles)) {
        BeginUpdate();
        // Runs from the end, so that a deletion does not shift the elements still to be visited.
        for (int i = Count() - 1; i >= 0; --i) {
            TWPRTFStyleElement* e = Items(i);
            if (e && !e->Locked().contains(wpClearDoesNotDelete)) DeleteAt(i);
        }
        EndUpdate();
    }
    // Restarts the counter at 100 or more, which leaves the low ids to the basic styles of
    // InitDefaultStyles. If a style with id 150 is left, the counter becomes 151 and the next new
    // style gets 152. This is done even when the lock mode kept every style.
    int32_t top = 100;
    for (int i = 0; i < Count(); ++i)
        if (Items(i) && Items(i)->id() + 1 > top) top = Items(i)->id() + 1;
    FStyleNr = top;
}

void TWPRTFNumberStyleCollection::InitOutlineStyles(bool OnlyIfNoLocked) {
    // Joins all the changes below into one update; the pair inside ClearStyles is nested in it.
    BeginUpdate();
    InitDefaultStyles(OnlyIfNoLocked);
    EndUpdate();
}

void TWPRTFNumberStyleCollection::InitDefaultStyles(bool OnlyIfNoLocked) {
    ClearStyles();
    // Whatever is left after ClearStyles was kept by a lock, and with OnlyIfNoLocked a single such
    // style is enough to add no defaults.
    if (OnlyIfNoLocked && Count() > 0) return;
    const TWPNumberStyleDefaults& defaults = WPNumberStyleDefaults();
    for (int n = wp_bullet; n <= wp_01; ++n) {
        if (FindNumberStyle(n, 0)) continue;
        auto* e = static_cast<TWPRTFNumberingStyle*>(Add(QString(), WPStyleUsedByAll));
        // A basic style has its enum value as its id, replacing the id that Add had drawn from the
        // counter. The test above skips values whose id is present already, which keeps these ids
        // unique.
        e->FStyleID = n;
        e->SetStyle(TWPNumberStyle(n));
        e->SetIndent(defaults.Indent);
        switch (n) {
        case wp_bullet:
            // The bullet character is stored as the text before the number, with nothing after it.
            e->SetTextB(QString(QChar(defaults.BulletChar)));
            e->SetTextA(QString());
            e->SetFont(defaults.BulletFont);
            break;
        case wp_1:
        case wp_lg_i:
        case wp_i:
            e->SetTextA(QStringLiteral("."));
            break;
        case wp_lg_a:
        case wp_a:
            e->SetTextA(QStringLiteral(")"));
            break;
        default:
            break;
        }
    }
    struct Bullet {
        char16_t text;
        const char* font;
    };
    // Further bullets get ids from the counter. The character only has its intended shape in the
    // font beside it, so the two must be kept together.
    static const Bullet kBullets[] = {{u'p', "Wingdings"},   {u'n', "Wingdings"},
                                      {u'v', "Wingdings"},   {u'\u0178', "Wingdings"},
                                      {u'\u00B7', "Symbol"}, {u'\u00A7', "Wingdings"}};
    // The basic styles take the default indent with its sign, while these bullets and the outline
    // levels use its size only.
    const int32_t absIndent = std::abs(defaults.Indent);
    for (const Bullet& b : kBullets) {
        auto* e = static_cast<TWPRTFNumberingStyle*>(Add(QString(), WPStyleUsedByAll));
        e->SetStyle(wp_bullet);
        e->SetTextA(QString());
        e->SetIndent(absIndent);
        e->SetTextB(QString(QChar(b.text)));
        e->SetFont(QString::fromLatin1(b.font));
    }
    // The default outline is group 1, the one FindNumberStyle uses for a negative id. It is made
    // only when not one of its levels exists, so a partly present group is not filled up.
    if (InitGroupArray(1) == 0) {
        struct Level {
            TWPNumberStyle style;
            const char* before;
            const char* after;
        };
        static const Level kLevels[kMaxNumberLevel] = {
            {wp_lg_i, "", "."}, {wp_lg_a, "", "."}, {wp_1, "", "."},
            {wp_a, "", ")"},    {wp_i, "(", ")"},   {wp_a, "(", ")"},
            {wp_1, "(", ")"},   {wp_1, "(", ")"},   {wp_1, "(", ")"}};
        for (int n = 1; n <= kMaxNumberLevel; ++n) {
            auto* e = static_cast<TWPRTFNumberingStyle*>(Add(QString(), WPStyleUsedByAll));
            e->SetGroup(1);
            e->SetLevelInGroup(n);
            if (FGenerateLegalOutlineAsDefault) {
                e->SetStyle(wp_1);
                e->SetIndent(0);
                QString text;
                // Level 3 is given "{1}.{2}.{3}.", which SetNumberText turns into placeholder
                // characters.
                for (int l = 1; l <= n; ++l)
                    text += QLatin1Char('{') + QString::number(l) + QLatin1String("}.");
                e->SetNumberText(text);
            } else {
                const Level& l = kLevels[n - 1];
                e->SetStyle(l.style);
                e->SetIndent(absIndent);
                e->SetTextB(QString::fromLatin1(l.before));
                e->SetTextA(QString::fromLatin1(l.after));
            }
        }
    }
}

// Works on the base element type and accepts null, so the walks over Items need no cast to a
// numbering style.
bool TWPRTFNumberStyleCollection::IsAbstract(TWPRTFStyleElement* style) {
    TWPTextStyle* ts = style ? style->TextStyle() : nullptr;
    return ts && (ts->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagIsAbstract) != 0;
}

TWPRTFStyleElement* TWPRTFNumberStyleCollection::FindParNumberStyle(TWPTextStyle* Par,
                                                                    int32_t& numlevel,
                                                                    bool& SkipNumber) {
    // Both results are set before the first return, so they are defined without a paragraph as
    // well.
    SkipNumber = false;
    numlevel = 0;
    if (!Par) return nullptr;
    int32_t id = 0;
    int32_t v = 0;
    TWPTextStyle* style = Par->ABaseStyle();
    if (style && style->AGet(WPAT_NumberStyle, v)) {
        // The paragraph style decides the numbering; the paragraph may only
        // choose the level.
        id = v;
        // The variable v is used again for the level, so the style id has to be saved before this
        // line. With style 5 at level 2 in the base style and level 3 in the paragraph, the search
        // is for style 5 at level 3.
        numlevel = Par->AGet(WPAT_NumberLevel, v) ? v : style->AGetDef(WPAT_NumberLevel, 0);
    } else if (Par->AGet(WPAT_NumberStyle, v)) {
        id = v;
        // Here the paragraph names the numbering style itself, and its level may still be
        // inherited.
        numlevel = Par->AGetDefInherited(WPAT_NumberLevel, 0);
    }
    TWPRTFStyleElement* result = id > 0 ? FindNumberStyle(id, numlevel) : nullptr;
    // Reported even when no style was found, and taken from the paragraph alone.
    SkipNumber = (Par->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagSkipNumber) != 0;
    return result;
}

TWPRTFStyleElement* TWPRTFNumberStyleCollection::FindNumberStyle(int32_t number_id,
                                                                 int32_t numlevel) {
    int32_t group = 0;
    // With a level given, the id only serves to find the group: if id 12 is level 1 of group 3,
    // asking for id 12 at level 2 gives the level 2 element of group 3. A negative id stands for
    // group 1, provided that such an element exists.
    if (numlevel > 0) {
        for (int i = 0; i < Count(); ++i) {
            TWPRTFStyleElement* e = Items(i);
            if (number_id < 0) {
                if (e->Group() == 1) {
                    group = 1;
                    break;
                }
            } else if (e->id() == number_id) {
                group = e->Group();
                break;
            }
        }
    }
    // One restart at most: the id of a group level asked with level 0 means
    // level 1 of that group.
    bool restarted = false;
    for (int i = 0; i < Count(); ++i) {
        TWPRTFStyleElement* e = Items(i);
        if (e->id() == number_id && numlevel == 0 && !restarted) {
            restarted = true;
            numlevel = 1;
            group = e->Group();
            // The loop header turns this into 0. The walk has to start over because level 1 of the
            // group may stand before the element that was just found.
            i = -1;
            continue;
        }
        // Without a group the id alone decides and the level is ignored. With a group the level
        // must match, so a level the group lacks gives nullptr, even though the id exists.
        if (((group != 0 && e->Group() == group) || e->id() == number_id) &&
            (e->LevelInGroup() == numlevel || group == 0))
            return e;
    }
    return nullptr;
}

// Fills FGroupItems from index 1 to 9 by level, unlike the overload below, which fills the
// caller's array from index 0 and leaves FGroupItems alone.
int TWPRTFNumberStyleCollection::InitGroupArray(int32_t GroupNr) {
    for (auto& slot : FGroupItems)
        slot = nullptr;
    // -1 asks for the default group, which is group 1 until NewOutlineGroup or another writer has
    // set a number.
    if (GroupNr == -1) GroupNr = _DefaultGroupNr > 0 ? _DefaultGroupNr : 1;
    int filled = 0;
    for (int i = 0; i < Count(); ++i) {
        TWPRTFStyleElement* e = Items(i);
        const int level = e->LevelInGroup();
        // A slot already filled is kept, so the first element of a level wins over later
        // duplicates.
        if (e->Group() != GroupNr || level < 1 || level > kMaxNumberLevel || FGroupItems[level])
            continue;
        FGroupItems[level] = e;
        ++filled;
        if (auto* n = dynamic_cast<TWPRTFNumberingStyle*>(e)) {
            // Prepares the level's own number as "1" in its numbering mode, marked as a default
            // value.
            n->_TmpLevelText = NumberToText(1, e->TextStyle()->AGetDef(WPAT_NumberMode, 1));
            n->_TmpLevelTextDefault = true;
        }
    }
    return filled;
}

int TWPRTFNumberStyleCollection::InitGroupArray(int32_t GroupNr,
                                                std::array<TWPRTFNumberingStyle*, 9>& AGroupItems) {
    AGroupItems.fill(nullptr);
    if (GroupNr == -1) GroupNr = _DefaultGroupNr > 0 ? _DefaultGroupNr : 1;
    int filled = 0;
    for (int i = 0; i < Count(); ++i) {
        auto* e = GetItem(i);
        if (!e) continue;
        const int level = e->LevelInGroup();
        if (e->Group() != GroupNr || level < 1 || level > kMaxNumberLevel ||
            AGroupItems[size_t(level - 1)])
            continue;
        // Level 1 goes to index 0. The return value counts filled slots, which need not be
        // adjacent: levels 1 and 3 alone give 2.
        AGroupItems[size_t(level - 1)] = e;
        ++filled;
        e->_TmpLevelText = NumberToText(1, e->TextStyle()->AGetDef(WPAT_NumberMode, 1));
        e->_TmpLevelTextDefault = true;
    }
    return filled;
}

// Answers from the last InitGroupArray call with one argument; index 0 is not a level and gives
// nullptr.
TWPRTFStyleElement* TWPRTFNumberStyleCollection::GetGroupItem(int Index) const {
    return (Index >= 1 && Index <= kMaxNumberLevel) ? FGroupItems[Index] : nullptr;
}

bool TWPRTFNumberStyleCollection::ApplyIndents(TWPRTFStyleElement* style, TWPTextStyle* DestStyle) {
    if (!DestStyle) return false;
    TWPTextStyle* ts = style ? style->TextStyle() : nullptr;
    // No style means no numbering, so the indents are removed from the target; this counts as
    // success.
    if (!ts) {
        DestStyle->ADel(WPAT_IndentLeft);
        DestStyle->ADel(WPAT_IndentFirst);
        return true;
    }
    const int32_t own = ts->AGetDef(WPAT_NumberINDENT, 0);
    int32_t left = own;
    if (style->Group() > 0 && style->LevelInGroup() >= 2) {
        // An outline level is indented by its own step and those of the
        // levels above it.
        for (int i = 0; i < Count(); ++i) {
            TWPRTFStyleElement* e = Items(i);
            if (e == style || e->Group() != style->Group() ||
                e->LevelInGroup() >= style->LevelInGroup() || IsAbstract(e))
                continue;
            // With a step of 360 on each of three levels, level 3 gets a left indent of 360 + 360
            // + 360 = 1080.
            left += e->TextStyle()->AGetDef(WPAT_NumberINDENT, 0);
        }
    }
    DestStyle->ASet(WPAT_IndentLeft, left);
    // The negative first line indent moves the number back by the style's own step: with a left
    // indent of 1080 and a step of 360, the first line starts at 720 and the text below it at
    // 1080.
    DestStyle->ASet(WPAT_IndentFirst, -own);
    return true;
}

} // namespace verbora
