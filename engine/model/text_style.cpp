/*
 * Keeps a set of text attributes as a compact array of words, each holding a code and a 24-bit
 * value, and reads, changes, merges and copies them. Access by code first goes to a source
 * template if one applies, then to the set's own words; depending on the method, a parent chain or
 * the base styles are asked as well. Most edits record undo, change the words and then mark the
 * set as out of date, which also advances a global generation counter. Fonts, colours and strings
 * are stored as indexes into tables of the TWPRTFProps object, so words can be copied directly
 * only between sets that share it.
 */
#include "engine/model/text_style.h"

#include "engine/model/attr_hash.h"
#include "engine/model/colors_text.h"
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QSet>
#include <algorithm>
#include <atomic>

namespace verbora {

namespace {
// Relaxed order keeps the count exact but does not make other writes visible to another thread, so
// it must not be used as a signal that data is ready.
void AttrChanged() {
    text_style_detail::gAttrGeneration.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void WPAttrGenerationBump() {
    AttrChanged();
}

namespace {
const QString kTextstructureProblem = QStringLiteral("Textstructure problem");
const QString kNameCannotBeModified = QStringLiteral("Name cannot be modified");
const QString kNotAStringProperty = QStringLiteral(" is is not a string property number!");
constexpr int kMaxCopiedWords = 256;
constexpr int kInheritedSaveDepth = 10;
} // namespace

// Starts marked as out of date. RTFProps may be null: colours then read as clNoColor, and font
// names and strings as empty.
TWPTextStyle::TWPTextStyle(TWPRTFProps* RTFProps) : FRTFProps(RTFProps) {
    FStyleProps.insert(wpstyNeedAUpdate);
}

TWPTextStyle::~TWPTextStyle() = default;

// ---------------------------------------------------------------------------
// Lookup, template rule and undo

int TWPTextStyle::FindWord(uint8_t code) const {
    // From the end: when a reader appended a code twice, the later word wins.
    for (int i = int(FParAttrVal.size()) - 1; i >= 0; --i)
        if (WPAttrCode(FParAttrVal[i]) == code) return i;
    return -1;
}

// Leaves value untouched when the code is missing. Callers depend on this, for example AInc, which
// counts a missing code as 0.
bool TWPTextStyle::OwnGet(uint8_t code, int32_t& value) const {
    const int i = FindWord(code);
    if (i < 0) return false;
    value = WPAttrValue(FParAttrVal[i]);
    return true;
}

// Returns the set that must answer in place of this one, or null when the own words count. Callers
// repeat the same call on the result, so templates can be chained. The flag wpstyIgnoreTemplate
// and codes that do not follow templates switch the redirection off.
TWPTextStyle* TWPTextStyle::TemplateFor(uint8_t code) {
    TWPTextStyle* source = SourceTemplate();
    if (!source || FStyleProps.contains(wpstyIgnoreTemplate) || !WPAttrFollowsTemplate(code))
        return nullptr;
    if (source == this) {
        // A set that is its own template would recurse forever.
        DropSourceTemplate();
        throw EWPException(kTextstructureProblem);
    }
    return source;
}

// For calls that concern the set as a whole. There is no code to test here, and
// wpstyIgnoreTemplate is not looked at either.
TWPTextStyle* TWPTextStyle::AnyTemplate() {
    TWPTextStyle* source = SourceTemplate();
    if (source == this) {
        DropSourceTemplate();
        throw EWPException(kTextstructureProblem);
    }
    return source;
}

// Has to run before the words are touched, because the undo buffer is handed this set in its
// present state. Does nothing without an undo buffer.
void TWPTextStyle::RecordUndo() {
    if (FRTFProps && FRTFProps->_UNDO_RTF_DATA)
        FRTFProps->_UNDO_RTF_DATA->UndoBufferSaveTo(this, wpuUpdateAttr, wputChangeAttributes);
}

// ---------------------------------------------------------------------------
// Reading

bool TWPTextStyle::AGet(uint8_t code, int32_t& value) {
    // With a template neither the own words nor the parent chain of this set are looked at.
    if (TWPTextStyle* t = TemplateFor(code)) return t->AGet(code, value);
    bool found = OwnGet(code, value);
    // Nearly every set has no parent chain: its own value is the answer,
    // without the bookkeeping of the chain's walk (asked for every line
    // painted and laid out).
    if (!FStyleRare || !FStyleRare->OnTextStyleGetParent) return found;
    // The parent chain (used by the border dialog to show the values from
    // before editing) overrides the own value. Parents ask their own chains;
    // a set already being asked further up is not asked again, so a chain
    // that leads back to where it started ends.
    static thread_local std::vector<const TWPTextStyle*> asking;
    // If A names B as parent and B names A, asking A asks B, and B finds A already in the list and
    // answers with its own value.
    if (std::find(asking.begin(), asking.end(), this) != asking.end()) return found;
    asking.push_back(this);
    // Takes the entry off on each way out, also when a handler or a template check raises. A
    // pointer left behind would make later calls for this set skip its parent chain.
    struct Pop {
        ~Pop() { asking.pop_back(); }
    } pop;
    TWPTextStyle* current = this;
    QSet<TWPTextStyle*> visited;
    // The nearest parent with a value wins over the own one. A parent without a value is not the
    // end: its own handler is then asked for the next parent.
    while (current && current->OnTextStyleGetParent()) {
        TWPTextStyle* parent = nullptr;
        current->OnTextStyleGetParent()(current, code, parent);
        if (!parent || parent == current || visited.contains(parent) ||
            std::find(asking.begin(), asking.end(), parent) != asking.end())
            break;
        visited.insert(parent);
        // Kept apart from value, which must still hold the own setting if no parent has one.
        int32_t pv = 0;
        if (parent->AGet(code, pv)) {
            value = pv;
            return true;
        }
        current = parent;
    }
    return found;
}

// Looks at the own words only, without the parent chain that AGet follows. A stored 0 is returned
// as 0, not replaced by the default.
int32_t TWPTextStyle::AGetDef(uint8_t code, int32_t defaultValue) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AGetDef(code, defaultValue);
    int32_t v = 0;
    return OwnGet(code, v) ? v : defaultValue;
}

// A code stored with the value 0 counts as present.
bool TWPTextStyle::AHasAttrib(uint8_t code) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AHasAttrib(code);
    return FindWord(code) >= 0;
}

// Asks this set with its parent chain first and goes to the base styles only if that gives
// nothing.
bool TWPTextStyle::AGetInherited(uint8_t code, int32_t& value) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AGetInherited(code, value);
    if (AGet(code, value)) return true;
    if (FStyle > 0 && FRTFProps && FRTFProps->ParStyles()) {
        TWPTextStyle* base = FRTFProps->ParStyles()->GetTextStyle(FStyle);
        if (base && base != this) {
            // Passed by reference so that a template shares the same budget. At most ten styles
            // are asked, which also ends a loop among base styles.
            int depth = kInheritedSaveDepth;
            return base->AGetInheritedSave(code, value, depth);
        }
    }
    return false;
}

bool TWPTextStyle::AGetInheritedSave(uint8_t code, int32_t& value, int& maxDepth) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AGetInheritedSave(code, value, maxDepth);
    TWPTextStyle* style = this;
    while (style && maxDepth > 0) {
        --maxDepth;
        if (style->AGet(code, value)) return true;
        if (style->FStyle <= 0 || !style->FRTFProps || !style->FRTFProps->ParStyles()) break;
        TWPTextStyle* base = style->FRTFProps->ParStyles()->GetTextStyle(style->FStyle);
        if (base == style) break;
        style = base;
    }
    return false;
}

int32_t TWPTextStyle::AGetDefInherited(uint8_t code, int32_t defaultValue) {
    int32_t v = 0;
    return AGetInherited(code, v) ? v : defaultValue;
}

// Unlike AGetInherited this reads own words at each level, so parent handlers are not called.
int32_t TWPTextStyle::AGetDefOrStyle(uint8_t code, int32_t defaultValue) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AGetDefOrStyle(code, defaultValue);
    int32_t v = 0;
    if (OwnGet(code, v)) return v;
    // Base styles without a depth limit, but a loop ends the walk.
    QSet<TWPTextStyle*> visited{this};
    TWPTextStyle* base = ABaseStyle();
    while (base && !visited.contains(base)) {
        visited.insert(base);
        // Border flags found in a base style come back with the bit 0x400000 added, so 0x1 is
        // returned as 0x400001. The set's own flags are returned without it.
        if (base->OwnGet(code, v)) return code == WPAT_BorderFlags ? (v | 0x400000) : v;
        base = base->ABaseStyle();
    }
    return defaultValue;
}

// Combines the bits of this set with those of its direct base style: 1 here and 4 there give 5. A
// bit that is cleared here still shows if the base has it. Value is set to 0 even when the result
// is false.
bool TWPTextStyle::AGetAllInheritedFlags(uint8_t code, int32_t& value) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AGetAllInheritedFlags(code, value);
    int32_t own = 0;
    const bool hasOwn = AGet(code, own);
    int32_t fromBase = 0;
    bool hasBase = false;
    if (TWPTextStyle* base = ABaseStyle()) hasBase = base->AGet(code, fromBase);
    value = (hasOwn ? own : 0) | (hasBase ? fromBase : 0);
    return hasOwn || hasBase;
}

// One matching bit is enough: with the mask 3, a value of 1 gives tsTRUE. A missing code gives
// tsIgnore, which is different from a stored 0.
TThreeState TWPTextStyle::AGetFlag(uint8_t code, int32_t mask) {
    int32_t v = 0;
    if (!AGet(code, v)) return tsIgnore;
    return (v & mask) ? tsTRUE : tsFALSE;
}

// Goes up only while the answer is undecided, so a flag switched off in this set hides the same
// flag in a base style.
TThreeState TWPTextStyle::AGetFlagInherited(uint8_t code, int32_t mask) {
    TThreeState r = AGetFlag(code, mask);
    QSet<TWPTextStyle*> visited{this};
    TWPTextStyle* base = ABaseStyle();
    while (r == tsIgnore && base && !visited.contains(base)) {
        visited.insert(base);
        r = base->AGetFlag(code, mask);
        base = base->ABaseStyle();
    }
    return r;
}

bool TWPTextStyle::AGetParKeep(bool WithNext) {
    return AGetDefInherited(WithNext ? WPAT_ParKeepN : WPAT_ParKeep, 0) != 0;
}

// Two words work together: the mask tells which styles are decided, the other which of them are
// on. For styleBits 3 one decided bit is enough to get an answer, but both must be on for tsTRUE,
// so mask 1 with on 1 gives tsFALSE.
TThreeState TWPTextStyle::AGetCharStyle(uint16_t styleBits) {
    int32_t mask = 0, on = 0;
    AGet(WPAT_CharStyleMask, mask);
    if ((mask & styleBits) == 0) return tsIgnore;
    AGet(WPAT_CharStyleON, on);
    return (on & styleBits) == styleBits ? tsTRUE : tsFALSE;
}

// Meant to be called on several sets with the same two variables, the strongest set first, since
// bits already in mask are not changed again. With mask 1 on entry and both words 3 here, only bit
// 2 is added to onBits, and mask becomes 3. Without a mask word the bits that are on count as the
// decided ones.
bool TWPTextStyle::AGetStylesEx(uint16_t& onBits, uint16_t& mask) {
    int32_t on = 0;
    if (!AGet(WPAT_CharStyleON, on)) return false;
    int32_t decided = 0;
    const bool hasMask = AGet(WPAT_CharStyleMask, decided);
    uint16_t add = uint16_t(on) & ~mask;
    if (hasMask) add &= uint16_t(decided);
    onBits |= add;
    mask |= uint16_t(hasMask ? decided : on);
    return true;
}

// Base styles are not asked for a colour, while AGetFontName goes through AGetInherited.
TColor TWPTextStyle::AGetColor(uint8_t code) {
    int32_t index = 0;
    if (!FRTFProps || !AGet(code, index)) return clNoColor;
    return FRTFProps->GetColorTable(index);
}

QString TWPTextStyle::AGetFontName() {
    int32_t index = 0;
    if (!FRTFProps || !AGetInherited(WPAT_CharFont, index)) return QString();
    return FRTFProps->GetFontName(index);
}

bool TWPTextStyle::IsStringCode(uint8_t code) const {
    // Codes from 179 on carry names (181, 182) and are taken as strings.
    if (code >= 179) return true;
    const TWPCodeNameRec* rec = WPCodeNameRec(code);
    return rec && rec->exp == wpexSTRING;
}

bool TWPTextStyle::AGetStringProp(uint8_t code, QString& text) {
    // A wrong code raises even when the set does not hold it. Text stays unchanged when the result
    // is false.
    if (!IsStringCode(code)) throw EWPException(QString::number(code) + kNotAStringProperty);
    int32_t index = 0;
    if (!AGet(code, index)) return false;
    text = ANumberToString(index);
    return true;
}

QString TWPTextStyle::AGetDefStringProp(uint8_t code, const QString& defaultText) {
    QString text;
    return AGetStringProp(code, text) ? text : defaultText;
}

// Access by position, for walking through the words. Positions shift when a word is removed.
bool TWPTextStyle::_AGetWPAT_GetValue(int index, uint8_t& code, int32_t& value) const {
    if (index < 0 || index >= int(FParAttrVal.size())) return false;
    code = WPAttrCode(FParAttrVal[index]);
    value = WPAttrValue(FParAttrVal[index]);
    return true;
}

// The order of the words does not matter. String codes are compared by their text, because the
// same text can have different indexes in two tables; other codes must agree in value. Tab stops,
// name and base style are not compared.
bool TWPTextStyle::AIsEqual(TWPTextStyle* other) {
    if (!other || other->FParAttrVal.size() != FParAttrVal.size()) return false;
    for (uint32_t word : FParAttrVal) {
        const uint8_t code = WPAttrCode(word);
        const int j = other->FindWord(code);
        if (j < 0) return false;
        const uint32_t otherWord = other->FParAttrVal[j];
        if (otherWord == word) continue;
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        if (!rec || rec->exp != wpexSTRING) return false;
        if (ANumberToString(WPAttrValue(word)) != other->ANumberToString(WPAttrValue(otherWord)))
            return false;
    }
    return true;
}

void TWPTextStyle::SetName(const QString& value) {
    if (FStyleProps.contains(wpstyDontChangeName)) throw EWPException(kNameCannotBeModified);
    // The rare block is created only when there is something to store, so clearing the name of a
    // set without one costs no memory. The two handler setters below follow the same rule.
    if (FStyleRare || !value.isEmpty()) StyleRare().Name = value;
}

const QString& TWPTextStyle::Name() const {
    // A shared empty string lets the method return a reference even when there is no rare block.
    static const QString none;
    return FStyleRare ? FStyleRare->Name : none;
}

const TWPRecordTextStyleChange& TWPTextStyle::DoRecordChange() const {
    static const TWPRecordTextStyleChange none;
    return FStyleRare ? FStyleRare->DoRecordChange : none;
}

void TWPTextStyle::SetDoRecordChange(TWPRecordTextStyleChange handler) {
    if (FStyleRare || handler) StyleRare().DoRecordChange = std::move(handler);
}

const TWPTextStyleGetParentEvent& TWPTextStyle::OnTextStyleGetParent() const {
    static const TWPTextStyleGetParentEvent none;
    return FStyleRare ? FStyleRare->OnTextStyleGetParent : none;
}

void TWPTextStyle::SetOnTextStyleGetParent(TWPTextStyleGetParentEvent handler) {
    if (FStyleRare || handler) StyleRare().OnTextStyleGetParent = std::move(handler);
}

// For "a=b" this gives "a"; a name without "=" is returned whole.
QString TWPTextStyle::NameFirstPart() const {
    const QString& name = Name();
    const qsizetype p = name.indexOf(QLatin1Char('='));
    return p < 0 ? name : name.left(p);
}

// This name is an attribute word and travels with the other words when they are copied, unlike
// Name(), which is kept in the rare block.
QString TWPTextStyle::WPATName() {
    return AGetDefStringProp(WPAT_PAR_NAME, QString());
}

void TWPTextStyle::SetWPATName(const QString& value) {
    // An empty text removes the word instead of storing an index to an empty string, so the set no
    // longer counts as having the code.
    if (value.isEmpty())
        ADel(WPAT_PAR_NAME);
    else
        ASetStringProp(WPAT_PAR_NAME, value);
}

QString TWPTextStyle::WPATCaption() {
    return AGetDefStringProp(WPAT_ParCaption, QString());
}

void TWPTextStyle::SetWPATCaption(const QString& value) {
    if (value.isEmpty())
        ADel(WPAT_ParCaption);
    else
        ASetStringProp(WPAT_ParCaption, value);
}

// ---------------------------------------------------------------------------
// Base style

TWPTextStyle* TWPTextStyle::ABaseStyle() {
    if (FStyle == 0 || !FRTFProps || !FRTFProps->ParStyles()) return nullptr;
    TWPTextStyle* base = FRTFProps->ParStyles()->GetTextStyle(FStyle);
    // A set based on itself loses its base style here, so this getter can change FStyle.
    if (base == this) {
        FStyle = 0;
        return nullptr;
    }
    return base;
}

TWPRTFStyleElement* TWPTextStyle::ABaseStyleElement() {
    if (FStyle == 0 || !FRTFProps || !FRTFProps->ParStyles()) return nullptr;
    return FRTFProps->ParStyles()->GetStyle(FStyle);
}

QString TWPTextStyle::ABaseStyleName() {
    TWPRTFStyleElement* e = ABaseStyleElement();
    return e ? e->Name() : QString();
}

// Without a style collection or a style the number becomes 0, which stands for no base style. The
// same happens when the integrity check gives anything but wpStyleOk.
void TWPTextStyle::SetABaseStyle(TWPTextStyle* style) {
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    FStyle = (styles && style) ? styles->GetID(style) : 0;
    if (styles && styles->CheckStyleIntegrity(this, FStyle) != wpStyleOk) FStyle = 0;
    AttrChanged();
    BaseStyleChanged();
}

int32_t TWPTextStyle::FindBaseStyleID(const QString& name) {
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    if (!styles) return 0;
    TWPRTFStyleElement* e = styles->FindStyle(name);
    return e ? e->id() : 0;
}

void TWPTextStyle::SetABaseStyleName(const QString& name) {
    // An unknown name has the same effect as an empty one: the set ends up without a base style.
    FStyle = name.isEmpty() ? 0 : FindBaseStyleID(name);
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    if (styles && styles->CheckStyleIntegrity(this, FStyle) != wpStyleOk) FStyle = 0;
    AttrChanged();
    BaseStyleChanged();
}

void TWPTextStyle::ASetBaseStyle(int32_t styleNr) {
    FStyle = styleNr;
    AttrChanged();
    AUpdateProps();
}

// ---------------------------------------------------------------------------
// Changing single codes

int32_t TWPTextStyle::ASet(uint8_t code, int32_t value) {
    // Code 0 names no attribute: a word of it could not be read back.
    if (code == 0) return 0;
    if (TWPTextStyle* t = TemplateFor(code)) return t->ASet(code, value);
    // Recorded before looking at the words, even when nothing changes.
    RecordUndo();
    // The result is the replaced value: setting 7 where 5 was stored returns 5. It is 0 both for a
    // new word and when nothing changed, so 0 does not tell these cases apart.
    const int i = FindWord(code);
    if (i < 0) {
        FParAttrVal.push_back(WPAttrWord(code, value));
        ANeedUpdateProps();
        return 0;
    }
    const uint32_t old = FParAttrVal[i] & 0xFFFFFFu;
    // A negative value never equals the unsigned old value: it is written again.
    if (value >= 0 && uint32_t(value) == old) return 0;
    FParAttrVal[i] = WPAttrWord(code, value);
    ANeedUpdateProps();
    return int32_t(old);
}

// For codes where 0 means the same as not set. Removing the word lets the value of a base style
// show again, which a stored 0 would hide.
void TWPTextStyle::ASetNeutral(uint8_t code, int32_t value) {
    if (value != 0)
        ASet(code, value);
    else
        ADel(code);
}

void TWPTextStyle::ADel(uint8_t code) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->ADel(code);
    RecordUndo();
    const int i = FindWord(code);
    if (i < 0) return;
    // Only the last word of the code goes. If a reader had stored the code twice, the earlier word
    // takes effect now.
    FParAttrVal.erase(FParAttrVal.begin() + i);
    // Swapping with a new array gives the memory back once the set is empty.
    if (FParAttrVal.empty()) TWPCompactArray<uint32_t>().swap(FParAttrVal);
    ANeedUpdateProps();
}

// Adds bits to those already stored: 1 with 4 added gives 5. A missing code is created with just
// these bits.
void TWPTextStyle::ASetAdd(uint8_t code, int32_t bits) {
    if (code == 0) return;
    if (TWPTextStyle* t = TemplateFor(code)) return t->ASetAdd(code, bits);
    RecordUndo();
    const int i = FindWord(code);
    if (i < 0)
        FParAttrVal.push_back(WPAttrWord(code, bits));
    else
        FParAttrVal[i] |= uint32_t(bits) & 0xFFFFFFu;
    ANeedUpdateProps();
}

// The word stays even when its last bit is cleared, so the code still counts as present with the
// value 0. A missing code is not created.
void TWPTextStyle::ASetDel(uint8_t code, int32_t bits) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->ASetDel(code, bits);
    RecordUndo();
    const int i = FindWord(code);
    if (i < 0) return;
    FParAttrVal[i] &= ~(uint32_t(bits) & 0xFFFFFFu);
    ANeedUpdateProps();
}

// A missing code counts as 0. With 100 stored, an offset of -150 and a minimum of 0 the result is
// 0.
void TWPTextStyle::AInc(uint8_t code, int32_t offset, int32_t minimum) {
    if (TWPTextStyle* t = TemplateFor(code)) return t->AInc(code, offset, minimum);
    int32_t v = 0;
    OwnGet(code, v);
    ASet(code, std::max(v + offset, minimum));
}

// tsFALSE on a missing code stores a 0, so AGetFlag then answers tsFALSE instead of tsIgnore. The
// state tsIgnore changes nothing here, while ASetCharStyle uses it to clear the setting.
void TWPTextStyle::ASetFlag(uint8_t code, int32_t mask, TThreeState state) {
    if (state == tsTRUE)
        ASet(code, AGetDef(code, 0) | mask);
    else if (state == tsFALSE)
        ASet(code, AGetDef(code, 0) & ~mask);
}

void TWPTextStyle::ASetAddCharStyle(uint16_t styleBits) {
    ASetAdd(WPAT_CharStyleMask, styleBits);
    ASetAdd(WPAT_CharStyleON, styleBits);
}

// The mask bit is set although the style is switched off: it records the decision, so that "off"
// differs from "not set".
void TWPTextStyle::ASetDelCharStyle(uint16_t styleBits) {
    ASetAdd(WPAT_CharStyleMask, styleBits);
    ASetDel(WPAT_CharStyleON, styleBits);
}

// For style bit 1 the mask and on bits become 1 and 1 for tsTRUE, 1 and 0 for tsFALSE, and 0 and 0
// for tsIgnore.
void TWPTextStyle::ASetCharStyle(TThreeState state, uint16_t styleBits) {
    switch (state) {
    case tsTRUE:
        ASetAddCharStyle(styleBits);
        break;
    case tsFALSE:
        ASetDelCharStyle(styleBits);
        break;
    case tsIgnore:
        ASetDel(WPAT_CharStyleMask, styleBits);
        ASetDel(WPAT_CharStyleON, styleBits);
        break;
    }
}

// clNoColor removes the code. The colour value 0 takes a known index and is not passed to
// AddColor. Other colours need the table, so without FRTFProps the call leaves the set unchanged.
void TWPTextStyle::ASetColor(uint8_t code, TColor color) {
    if (color == clNoColor) {
        ADel(code);
    } else if (color == 0) {
        ASet(code, FRTFProps ? FRTFProps->BlackColorIndex : 15);
    } else if (FRTFProps) {
        ASet(code, FRTFProps->AddColor(color));
    }
}

void TWPTextStyle::ASetColorString(uint8_t code, const QString& colorName) {
    if (colorName.isEmpty()) {
        ADel(code);
        return;
    }
    // An unknown text gives "no colour", which deletes the code.
    ASetColor(code, ColorStringToColor(QStringView(colorName), clNoColor));
}

void TWPTextStyle::ASetFontName(const QString& fontName) {
    if (fontName.isEmpty()) {
        ADel(WPAT_CharFont);
    } else if (FRTFProps) {
        // A font the preselection rejects is stored as -1, read as unknown.
        ASet(WPAT_CharFont, FRTFProps->AddFontName(fontName));
    }
}

// The word holds just the index of the text. Without FRTFProps that index is 0.
void TWPTextStyle::ASetStringProp(uint8_t code, const QString& text) {
    if (!IsStringCode(code)) throw EWPException(QString::number(code) + kNotAStringProperty);
    ASet(code, AStringToNumber(text));
}

int32_t TWPTextStyle::AStringToNumber(const QString& text) {
    return FRTFProps ? FRTFProps->AStringToNumber(text) : 0;
}

QString TWPTextStyle::ANumberToString(int32_t index) {
    return FRTFProps ? FRTFProps->ANumberToString(index) : QString();
}

QByteArray TWPTextStyle::ANumberToAnsiString(int32_t index) {
    return FRTFProps ? FRTFProps->ANumberToAnsiString(index) : QByteArray();
}

// ---------------------------------------------------------------------------
// Changing groups of codes

void TWPTextStyle::ADelAllIn(std::initializer_list<uint8_t> codes) {
    RecordUndo();
    if (FParAttrVal.empty()) return;
    // Each listed code loses its last word. With every code listed once
    // that is one pass from the end; a code listed twice loses a word per
    // mention.
    uint64_t listed[4] = {};
    bool twice = false;
    // The four words form a set of 256 bits, one for each possible code: code 70 is bit 6 of the
    // second word.
    for (const uint8_t code : codes) {
        const uint64_t bit = uint64_t(1) << (code & 63);
        twice = twice || (listed[code >> 6] & bit);
        listed[code >> 6] |= bit;
    }
    bool removed = false;
    if (twice) {
        for (uint8_t code : codes) {
            const int i = FindWord(code);
            if (i >= 0) {
                FParAttrVal.erase(FParAttrVal.begin() + i);
                removed = true;
            }
        }
    } else {
        // Going backwards, an erase does not shift words still to be visited. The bit is cleared
        // after the first hit, so an earlier word of the same code stays, just as with ADel.
        for (size_t i = FParAttrVal.size(); i-- > 0;) {
            const uint8_t code = WPAttrCode(FParAttrVal[i]);
            const uint64_t bit = uint64_t(1) << (code & 63);
            if (!(listed[code >> 6] & bit)) continue;
            listed[code >> 6] &= ~bit;
            FParAttrVal.erase(FParAttrVal.begin() + ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed) return;
    if (FParAttrVal.empty()) TWPCompactArray<uint32_t>().swap(FParAttrVal);
    ANeedUpdateProps();
}

// Both ends belong to the range, and repeated words of a code all go, unlike with ADel. Works on
// the own words without asking a template.
void TWPTextStyle::ADelAllFromTo(uint8_t firstCode, uint8_t lastCode) {
    RecordUndo();
    if (FParAttrVal.empty()) return;
    erase_if(FParAttrVal, [&](uint32_t w) {
        const uint8_t c = WPAttrCode(w);
        return c >= firstCode && c <= lastCode;
    });
    ANeedUpdateProps();
}

void TWPTextStyle::AClearCharAttr() {
    ADelAllFromTo(1, 16);
}

// Codes above 59 stay in either case.
void TWPTextStyle::ClearCharAttributes(bool WithParagraph) {
    ADelAllFromTo(1, WithParagraph ? 59 : 16);
}

// Replaces the whole content: own words outside the range are lost too. The values are copied as
// they are, so font, colour and string indexes are right only if both sets use the same tables.
// The words are collected apart first, which also makes a copy from the set itself work.
void TWPTextStyle::ACopy(TWPTextStyle* source, uint8_t fromCode, uint8_t toCode) {
    if (!source) return;
    RecordUndo();
    const uint8_t from = fromCode == 0 ? 1 : fromCode;
    TWPCompactArray<uint32_t> words;
    for (uint32_t w : source->FParAttrVal) {
        const uint8_t c = WPAttrCode(w);
        if (c >= from && c <= toCode) {
            words.push_back(w);
            if (int(words.size()) >= kMaxCopiedWords) break;
        }
    }
    FParAttrVal = std::move(words);
    ANeedUpdateProps();
}

// Adds the codes this set does not have. For codes present in both, the source wins only with
// overwrite; otherwise the own value stays, except that the two character style words are joined
// bit by bit.
void TWPTextStyle::AMerge(TWPTextStyle* source, bool overwrite, uint8_t toCode, uint8_t fromCode) {
    if (!source) return;
    RecordUndo();
    if (FParAttrVal.empty() && fromCode <= 1 && toCode >= 255) {
        // An empty set takes the source whole but keeps its own tab stops.
        const bool wasProtected = FState.contains(wpstystateProtectTabs);
        FState.insert(wpstystateProtectTabs);
        Assign(source);
        if (!wasProtected) FState.erase(wpstystateProtectTabs);
        return;
    }
    // The own mask is read before the loop because the loop may extend it. With own mask 1 and on
    // 0, and 3 in both words of the source, the on word gets 3 & ~1 = 2: the style switched off
    // here stays off and the undecided one comes on. With the extended mask 3, nothing would be
    // added.
    int32_t own6 = 0;
    OwnGet(WPAT_CharStyleMask, own6);
    const uint32_t m = uint32_t(own6) & 0xFFFFFFu;
    int missing = 0;
    for (uint32_t sw : source->FParAttrVal) {
        const uint8_t c = WPAttrCode(sw);
        if (c < fromCode || c > toCode) continue;
        const int i = FindWord(c);
        if (i < 0) {
            ++missing;
        } else if (overwrite) {
            FParAttrVal[i] = sw;
        } else if (c == WPAT_CharStyleON) {
            FParAttrVal[i] |= (sw & 0xFFFFFFu) & ~m;
        } else if (c == WPAT_CharStyleMask) {
            FParAttrVal[i] |= sw & 0xFFFFFFu;
        }
    }
    // The first pass only counted the missing codes, so that the array needs to grow just once.
    if (missing > 0) {
        FParAttrVal.reserve(FParAttrVal.size() + missing);
        for (uint32_t sw : source->FParAttrVal) {
            const uint8_t c = WPAttrCode(sw);
            if (c < fromCode || c > toCode) continue;
            if (FindWord(c) < 0) FParAttrVal.push_back(sw);
        }
    }
    ANeedUpdateProps();
}

// Goes by code alone, whatever the values are, whereas ADeleteEqualSettings below also requires
// equal values.
void TWPTextStyle::ADelAllDefinedIn(TWPTextStyle* source) {
    if (!source || FParAttrVal.empty() || source->FParAttrVal.empty()) return;
    RecordUndo();
    erase_if(FParAttrVal, [&](uint32_t w) { return source->FindWord(WPAttrCode(w)) >= 0; });
    ANeedUpdateProps();
}

void TWPTextStyle::ADeleteEqualSettings(TWPTextStyle* source) {
    if (!source) return;
    const auto& other = source->FParAttrVal;
    const size_t before = FParAttrVal.size();
    erase_if(FParAttrVal,
             [&](uint32_t w) { return std::find(other.begin(), other.end(), w) != other.end(); });
    if (FParAttrVal.size() != before) ANeedUpdateProps();
}

// Keeps only words that the source holds with the same code and value. A null source counts as
// empty, so nothing is kept.
void TWPTextStyle::ADeleteDifferentSettings(TWPTextStyle* source) {
    if (TWPTextStyle* t = AnyTemplate()) return t->ADeleteDifferentSettings(source);
    const TWPCompactArray<uint32_t> none;
    const auto& other = source ? source->FParAttrVal : none;
    const size_t before = FParAttrVal.size();
    erase_if(FParAttrVal,
             [&](uint32_t w) { return std::find(other.begin(), other.end(), w) == other.end(); });
    if (FParAttrVal.size() != before) ANeedUpdateProps();
}

// Gives this set an explicit 0 for codes that only the source has, so they no longer count as
// missing. A negative bound leaves that side of the range open.
void TWPTextStyle::ASetUndefinedParSettingsToNull(TWPTextStyle* source, int fromCode, int toCode) {
    if (!source) return;
    bool added = false;
    for (uint32_t sw : source->FParAttrVal) {
        const int c = WPAttrCode(sw);
        if (fromCode >= 0 && c < fromCode) continue;
        if (toCode >= 0 && c > toCode) continue;
        if (FindWord(uint8_t(c)) < 0) {
            FParAttrVal.push_back(WPAttrWord(uint8_t(c), 0));
            added = true;
        }
    }
    if (added) ANeedUpdateProps();
}

// Removes the tab stops even if they are protected; Clear below respects wpstystateProtectTabs.
void TWPTextStyle::AClear() {
    TWPCompactArray<uint32_t>().swap(FParAttrVal);
    ClearParTabs();
    ANeedUpdateProps();
}

void TWPTextStyle::Clear() {
    TWPCompactArray<uint32_t>().swap(FParAttrVal);
    if (!FState.contains(wpstystateProtectTabs)) ClearParTabs();
    ANeedUpdateProps();
}

// ---------------------------------------------------------------------------
// Styles

void TWPTextStyle::SetStyle(int32_t styleNr, bool ClearParAttr, bool ClearCharAttr) {
    if (TWPTextStyle* t = AnyTemplate()) return t->SetStyle(styleNr, ClearParAttr, ClearCharAttr);
    TWPRTFStyleElement* e = nullptr;
    // Numbers of 0 and below give a null element, and the call then removes the style.
    if (styleNr > 0 && FRTFProps && FRTFProps->ParStyles())
        e = FRTFProps->ParStyles()->GetStyle(styleNr);
    SetStyle(e, ClearParAttr, ClearCharAttr);
}

void TWPTextStyle::SetStyle(const QString& styleName, bool ClearParAttr, bool ClearCharAttr) {
    if (TWPTextStyle* t = AnyTemplate()) return t->SetStyle(styleName, ClearParAttr, ClearCharAttr);
    TWPRTFStyleElement* e = nullptr;
    if (!styleName.isEmpty() && FRTFProps && FRTFProps->ParStyles())
        e = FRTFProps->ParStyles()->GetStyle(styleName);
    SetStyle(e, ClearParAttr, ClearCharAttr);
}

void TWPTextStyle::SetStyle(TWPRTFStyleElement* style, bool ClearParAttr, bool ClearCharAttr) {
    AttrChanged();
    // Without a style only the link is cut; the own attributes stay even when clearing was asked
    // for.
    if (!style) {
        FStyle = 0;
        return;
    }
    FStyle = style->id();
    TWPTextStyle* ts = style->TextStyle();
    if (!ts || FParAttrVal.empty() || ts->FParAttrVal.empty() || !(ClearParAttr || ClearCharAttr))
        return;
    // What the style itself defines is dropped here, so the style shows.
    erase_if(FParAttrVal, [&](uint32_t w) {
        // A word is dropped only if the style defines its code and the matching switch is on. If
        // the style has codes 3 and 20 and just ClearCharAttr is set, 3 goes and 20 stays. Code 16
        // belongs to the paragraph side in this test.
        const uint8_t c = WPAttrCode(w);
        if (ts->FindWord(c) < 0) return false;
        return c < 16 ? ClearCharAttr : ClearParAttr;
    });
    ANeedUpdateProps();
}

// ---------------------------------------------------------------------------
// Cached properties

void TWPTextStyle::ANeedUpdateProps() {
    // Marks this set, while the counter tells the rest of the program that some attribute changed.
    // Code that edits FParAttrVal directly has to end with this call.
    FStyleProps.insert(wpstyNeedAUpdate);
    AttrChanged();
}

void TWPTextStyle::AUpdateProps() {
    FStyleProps.erase(wpstyNeedAUpdate);
}

int32_t TWPTextStyle::ABorderHash() {
    // Asking for the hash also clears the out-of-date mark.
    AUpdateProps();
    // Computed at each call: only this asks for it, so a stored copy would
    // cost every paragraph a word.
    uint32_t words[4] = {0, 0, 0, 0};
    const uint8_t codes[4] = {WPAT_BorderFlags, WPAT_IndentLeft, WPAT_IndentRight,
                              WPAT_IndentFirst};
    // A later word of the same code overwrites the earlier one, in line with FindWord.
    for (uint32_t w : FParAttrVal)
        for (int k = 0; k < 4; ++k)
            if (WPAttrCode(w) == codes[k]) words[k] = w;
    // When none of the low seven bits of the border flags is set the result is 0, whatever the
    // indents are.
    if (!(words[0] & 0x7F)) return 0;
    uint8_t bytes[16];
    // The bytes are taken low end first by shifting, so the hash does not depend on the byte order
    // of the machine.
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b)
            bytes[k * 4 + b] = uint8_t(words[k] >> (8 * b));
    return AttrValuesHash(bytes, 16);
}

// ---------------------------------------------------------------------------
// Copies

void TWPTextStyle::AssignAcrossTables(TWPTextStyle* source) {
    // Fonts, colours and strings are indexes into the source's tables: the
    // short-code text carries them by name, colour and text, and reading it
    // here re-creates them under this set's own indexes. Reading clears the
    // set first and takes the source's name, base style and following style.
    // Tab stops travel in the text too, so their fill colours are translated
    // as well; protected tab stops stay out of it. The codes go by their long
    // names: two short names are shared by two codes each ("ParKeepN" also
    // names a reserved code), and read back they would give the other code,
    // so keep-with-next was lost.
    const bool withTabs = !FState.contains(wpstystateProtectTabs);
    const QByteArray text = source->AGetWPSS(true, true, withTabs, false, false);
    // The old number has no meaning for the new content, so it is removed before the text is read
    // and may set another.
    FStyle = 0;
    ASetWPSS(text, false, false, false);
}

void TWPTextStyle::Assign(TWPTextStyle* source) {
    if (!source || source == this) return;
    // Between sets with the same tables only the words and, if not protected, the tab stops are
    // copied; name and base style number stay as they were. Only the way through the text form
    // takes those over as well.
    if (FRTFProps && source->FRTFProps && FRTFProps != source->FRTFProps) {
        AssignAcrossTables(source);
        return;
    } else if (source->FParAttrVal.empty()) {
        TWPCompactArray<uint32_t>().swap(FParAttrVal);
        ANeedUpdateProps();
    } else {
        FParAttrVal = source->FParAttrVal;
        ANeedUpdateProps();
    }
    if (!FState.contains(wpstystateProtectTabs)) TabstopAssign(source);
}

// The caller owns the copy, so wpstyDontFree is not passed on. The base style number, the name and
// the handlers are not copied either.
std::unique_ptr<TWPTextStyle> TWPTextStyle::CreateStyleCopy() {
    auto copy = std::make_unique<TWPTextStyle>(FRTFProps);
    copy->FStyleProps = FStyleProps - TWPTextStylePropsSet{wpstyDontFree};
    copy->FParAttrVal = FParAttrVal;
    if (!ParTabs().empty()) copy->ParTabsRW() = ParTabs();
    return copy;
}

// The stored indexes belong to the old tables and would name other fonts, colours and strings in
// the new ones, so the words are dropped and not translated. Protected tab stops remain.
void TWPTextStyle::SetRTFProps(TWPRTFProps* props) {
    Clear();
    FRTFProps = props;
}

} // namespace verbora
