/*
 * Manages named styles: an element wraps one attribute set together with search forms of its name,
 * and a collection numbers the elements, finds them by name or id, copies them and turns them into
 * text and back. Saving runs from SaveToFile through GetWPCSSBytes to StyleLine; loading runs from
 * LoadFromFile through SplitStyleFile to SetWPCSSLines. Links to base styles are settled by name
 * once the styles they point to exist, because ids may differ between collections. Two caches
 * depend on the list: FNotAvailableStyles holds names known to be missing, and FLastStyleI holds a
 * position, so code that adds or removes elements has to reset them.
 */
#include "engine/model/style_sheet.h"

#include "engine/model/attr_text_forms.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/string_builder.h"
#include "engine/model/wp_messages.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "platform/wp_exception.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace verbora {

using kesto::platform::AsciiLower;
using kesto::platform::AsciiSameText;
using kesto::platform::AsciiUpper;

namespace {
// Limits the class part stored by SetName and the dotted names that FindStyle looks up.
constexpr int kMaxClassLength = 255;

// Cuts units up to 32 from both ends, so tabs and line ends go as well as blanks; those inside the
// name stay.
QString TrimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Style files are small; anything beyond this is not one.
// Base-style chains deeper than this are not followed when copying.
constexpr int kMaxCopyDepth = 256;
const char* const kCSSNotAvailable = "CSS Support not available";
const char* const kCannotWriteStyleFile = "Cannot write the style file";
const char* const kCannotReadStyleFile = "Cannot read the style file";
const QLatin1String kEntryDefault("Default:1;");
const QLatin1String kEntryNoClear("NoClear:1;");
const QLatin1String kEntryNoOverride("NoOverride:1;");
const QLatin1String kEntryLevelInGroup("LevelInGroup:");
const QLatin1String kNumStyPrefix("NumSty_");
const QLatin1String kOutStyPrefix("OutSty");

// One lower-case key for name and class, so look-ups that differ only in ASCII case share an
// entry. Without a class the key ends in "&".
QString FailedKey(const QString& name, const QString& cls) {
    return AsciiLower(name + QLatin1Char('&') + cls);
}
} // namespace

// ---------------------------------------------------------------------------
// TWPRTFStyleElement

TWPRTFStyleElement::TWPRTFStyleElement(TWPRTFStyleCollection* collection)
    : FCollection(collection), FARTFProps(collection ? collection->RTFProps() : nullptr),
      FKind(collection ? collection->ElementKind() : wpIsParStyle),
      FTextStyle(std::make_unique<TWPTextStyle>(FARTFProps)) {}

TWPRTFStyleElement::~TWPRTFStyleElement() {
    // Keeps the collection from holding a pointer to a freed element. The collection must
    // therefore still be intact when its elements go.
    if (FCollection && FCollection->FSelectedStyle == this) FCollection->FSelectedStyle = nullptr;
}

// Splits the name at the first blank into a search name and a class part: ".Note Big" gives "note"
// and "BIG". FindStyle compares these derived forms, so a rename has to come through here to be
// found.
void TWPRTFStyleElement::SetName(const QString& value) {
    // Comes first, so that a refused rename leaves the search fields as they were.
    FTextStyle->SetName(value); // raises when the set may not be renamed
    FFullName = value;
    if (value.isEmpty()) return;
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        FLowercaseName = AsciiLower(QStringView(value).left(blank));
        FCSSClassName = AsciiUpper(QStringView(value).mid(blank + 1).left(kMaxClassLength));
    } else {
        FLowercaseName = AsciiLower(value);
        FCSSClassName.clear();
    }
    // The leading dot is dropped because FindStyle drops it from the wanted name too; a name that
    // is just "." keeps it.
    if (FLowercaseName.size() > 1 && FLowercaseName.startsWith(QLatin1Char('.')))
        FLowercaseName.remove(0, 1);
    // FindStyle compares this length before the text, which rejects most candidates cheaply.
    FLowercaseNameLen = int32_t(FLowercaseName.size());
}

// Copies the contents; the element keeps its own set and `value` stays with the caller. Null is
// ignored here, while Assign raises on it.
void TWPRTFStyleElement::SetTextStyle(TWPTextStyle* value) {
    if (!value) return;
    FTextStyle->Assign(value);
    FTextStyle->TabstopAssign(value);
}

void TWPRTFStyleElement::Assign(TWPRTFStyleElement* source) {
    if (!source) throw EWPException("Cannot assign a nil style element");
    if (source == this) return;
    // The element's id, group, lock and search names are not touched; the collection's Assign
    // copies those separately.
    FTextStyle->Assign(source->FTextStyle.get());
}

QString TWPRTFStyleElement::GetDisplayName() {
    return Name() + QLatin1Char('=') + QString::fromUtf8(FTextStyle->StyleString());
}

// Being the default is stored as one id in the collection, so making another element the default
// takes the mark away from this one.
bool TWPRTFStyleElement::IsDefault() const {
    return FCollection && FCollection->FDefaultID == FStyleID;
}

void TWPRTFStyleElement::SetIsDefault(bool value) {
    if (!FCollection) return;
    if (value)
        FCollection->FDefaultID = FStyleID;
    else if (FCollection->FDefaultID == FStyleID)
        FCollection->FDefaultID = -1;
}

QString TWPRTFStyleElement::Description() {
    QString text;
    return FTextStyle->AGetStringProp(WPAT_ParCaption, text) ? text : QString();
}

// The text lives as a string attribute of the set; an empty value removes the attribute instead of
// storing an empty string.
void TWPRTFStyleElement::SetDescription(const QString& value) {
    if (value.isEmpty())
        FTextStyle->ADel(WPAT_ParCaption);
    else
        FTextStyle->ASetStringProp(WPAT_ParCaption, value);
}

// The following style is kept by name rather than by id, so the link does not depend on how a
// collection numbers its styles.
QString TWPRTFStyleElement::NextStyleName() {
    QString text;
    return FTextStyle->AGetStringProp(WPAT_STYLE_NEXT, text) ? text : QString();
}

void TWPRTFStyleElement::SetNextStyleName(const QString& value) {
    if (value.isEmpty())
        FTextStyle->ADel(WPAT_STYLE_NEXT);
    else
        FTextStyle->ASetStringProp(WPAT_STYLE_NEXT, value);
}

// Gives a name usable as one CSS selector word: "Head 1" becomes "Head_1".
QString TWPRTFStyleElement::NameNoSpace() const {
    QString n = Name();
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    return n;
}

// Visits the paragraphs of the attached documents that use this style and returns how many there
// are. The flags choose whether attributes the style defines are removed from the paragraph
// itself, from its characters, or both; with both false the call just counts.
int32_t TWPRTFStyleElement::OverwritePar(bool ClearParAttr, bool ClearCharAttr) {
    TWPRTFProps* props = FTextStyle->RTFProps();
    if (!props) return 0;
    int32_t count = 0;
    for (int d = 0; d < props->AttachedRTFDataCount(); ++d) {
        TWPDocumentLink* doc = props->AttachedRTFData(d);
        if (!doc) continue;
        doc->ForEachParagraph([&](TParagraph* par) {
            // This leaves the callback for one paragraph; the walk goes on.
            if (!par || par->Style() != FStyleID) return;
            ++count;
            if (ClearParAttr) par->ADelAllDefinedIn(FTextStyle.get());
            if (ClearCharAttr) par->ADelAllCharAttrDefinedIn(FTextStyle.get(), false, nullptr);
        });
    }
    return count;
}

// ---------------------------------------------------------------------------
// TWPRTFStyleCollection

TWPRTFStyleCollection::TWPRTFStyleCollection(TWPRTFProps* RTFProps, TWPRTFStyleElementKind kind)
    : FStyleRTFProps(RTFProps), FElementKind(kind) {}

TWPRTFStyleCollection::~TWPRTFStyleCollection() {
    // Clear returns at once while wpNeverClearStyles is set, so the lock has to go first.
    FLockMode.clear();
    // Elements reach back into the collection while they go: free them
    // while it is whole.
    Clear();
}

void TWPRTFStyleCollection::Clear() {
    if (FLockMode.contains(wpNeverClearStyles)) return;
    OwnedCollectionBase::Clear();
    // AppendElement increments before use, so the first style after this gets id 101.
    FStyleNr = 100;
    FSelectedStyle = nullptr;
    FLastStyleI = -1;
    FLastStyleNr = 0;
    FNotAvailableStyles.clear();
}

std::unique_ptr<TWPRTFStyleElement> TWPRTFStyleCollection::CreateElement() {
    return std::make_unique<TWPRTFStyleElement>(this);
}

// Copies into the element already at that position; the collection does not take over `value`.
void TWPRTFStyleCollection::SetItem(int index, TWPRTFStyleElement* value) {
    if (TWPRTFStyleElement* e = Items(index)) e->Assign(value);
}

void TWPRTFStyleCollection::DeleteAt(int index) {
    if (index < 0 || index >= Count()) return;
    // The element clears SelectedStyle itself when it goes.
    Delete(index);
    // A deletion shifts the elements behind it, so a remembered position may now belong to another
    // style.
    FLastStyleI = -1;
}

void TWPRTFStyleCollection::DeleteItem(TWPRTFStyleElement* element) {
    DeleteElement(element);
}

// Searches by pointer and returns false, deleting nothing, when the element is not in this
// collection.
bool TWPRTFStyleCollection::DeleteElement(TWPRTFStyleElement* element) {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i) == element) {
            DeleteAt(i);
            return true;
        }
    }
    return false;
}

TWPRTFStyleElement* TWPRTFStyleCollection::NewItem() {
    // The cast relies on this collection holding nothing but the type CreateElement makes.
    return static_cast<TWPRTFStyleElement*>(AddItem());
}

void TWPRTFStyleCollection::Set_OptimizedSearch(bool on) {
    FOptimizedSearch = on;
    // Switching the cache on again then starts without old misses.
    if (!on) FNotAvailableStyles.clear();
}

// Adds without looking for an existing name; FindOrAppend does that check. FCurrID and FCurrGroup
// are set as if a look-up had just found the new element.
TWPRTFStyleElement* TWPRTFStyleCollection::AppendElement(const QString& name, uint32_t UsedByMask) {
    TWPRTFStyleElement* e = NewItem();
    e->FStyleID = ++FStyleNr;
    FCurrID = e->FStyleID;
    FCurrGroup = 0;
    e->FUsedBy = UsedByMask;
    e->SetName(name);
    return e;
}

// Shared by Add and AddStyle. The result becomes the selected style whether it was found or made,
// and `appended` tells the caller which it was. A name that is empty after trimming is not looked
// up, so it yields a new element each time.
TWPRTFStyleElement* TWPRTFStyleCollection::FindOrAppend(const QString& StyleName,
                                                        uint32_t UsedByMask, bool& appended) {
    const QString name = TrimControls(StyleName);
    FNotAvailableStyles.clear();
    TWPRTFStyleElement* e = name.isEmpty() ? nullptr : FindStyle(name, QString(), UsedByMask);
    appended = !e;
    if (appended) {
        e = AppendElement(name, UsedByMask);
        // The look-up above noted the name as missing; it exists now.
        FNotAvailableStyles.clear();
    }
    FSelectedStyle = e;
    return e;
}

// Tells the engines about a new style; finding an existing one sends nothing. AddStyle does the
// same work without the broadcast.
TWPRTFStyleElement* TWPRTFStyleCollection::Add(const QString& StyleName, uint32_t UsedByMask) {
    bool appended = false;
    TWPRTFStyleElement* e = FindOrAppend(StyleName, UsedByMask, appended);
    if (appended && FStyleRTFProps) FStyleRTFProps->BroadcastToEngines(WPBROADCAST_STYLES_CHANGED);
    return e;
}

TWPTextStyle* TWPRTFStyleCollection::AddStyle(const QString& StyleName, uint32_t UsedByMask) {
    bool appended = false;
    return FindOrAppend(StyleName, UsedByMask, appended)->TextStyle();
}

// A name with a blank is compared as a whole. Otherwise up to three forms are tried in order:
// FindStyle("P", "Note") looks for "note.p", then "p.note", then plain "p", where an element with
// the class part "Note" beats one without a class. Without a class, the plain name is searched
// directly. A completed search leaves the result in FCurrID and FCurrGroup, both 0 on a miss.
TWPRTFStyleElement* TWPRTFStyleCollection::FindStyle(const QString& StyleName,
                                                     const QString& StyleClass,
                                                     uint32_t UsedByMask) {
    // The key is only made while the cache is on: look-ups are hot.
    const QString failedKey = FOptimizedSearch ? FailedKey(StyleName, StyleClass) : QString();
    if (FOptimizedSearch && FNotAvailableStyles.contains(failedKey)) return nullptr;

    // An element qualifies when it shares at least one bit with UsedByMask and its search name
    // equals the key, which must already be in lower case.
    auto matches = [&](const TWPRTFStyleElement* e, const QString& key) {
        return e && (e->FUsedBy & UsedByMask) != 0 && e->FLowercaseNameLen == key.size() &&
               e->FLowercaseName == key;
    };
    // Passes 2 and 3: the first with exactly this class part wins, else the
    // last match without a class part.
    auto classPass = [&](const QString& key) -> TWPRTFStyleElement* {
        TWPRTFStyleElement* provisional = nullptr;
        for (TWPRTFStyleElement* item : Elements()) {
            if (!matches(item, key)) continue;
            if (!StyleClass.isEmpty() && item->FCSSClassName == StyleClass) return item;
            if (item->FCSSClassName.isEmpty()) {
                provisional = item;
                // With no class wanted, the first match without a class settles it. With one
                // wanted, the scan goes on, since an exact class may still follow.
                if (StyleClass.isEmpty()) return provisional;
            }
        }
        return provisional;
    };

    TWPRTFStyleElement* found = nullptr;
    if (!StyleName.isEmpty()) {
        if (StyleName.contains(QLatin1Char(' '))) {
            for (TWPRTFStyleElement* item : Elements()) {
                if (item && AsciiSameText(item->FFullName, StyleName)) {
                    found = item;
                    break;
                }
            }
        } else {
            QString base = AsciiLower(StyleName);
            // Matches the stored form, from which SetName has removed the dot.
            if (StyleName.startsWith(QLatin1Char('.')))
                base = AsciiLower(QStringView(StyleName).mid(1).left(kMaxClassLength));
            if (StyleClass.isEmpty()) {
                for (TWPRTFStyleElement* item : Elements())
                    if (matches(item, base) && item->FCSSClassName.isEmpty()) found = item;
            } else {
                // Class-first names win over name-first ones, so this form is tried before
                // classPass.
                const QString key = AsciiLower(StyleClass) + QLatin1Char('.') + base;
                for (TWPRTFStyleElement* item : Elements()) {
                    if (matches(item, key)) {
                        found = item;
                        break;
                    }
                }
                if (!found) found = classPass(base + QLatin1Char('.') + AsciiLower(StyleClass));
            }
            if (!found) found = classPass(AsciiLower(StyleName));
        }
    }
    if (found) {
        FCurrID = found->FStyleID;
        FCurrGroup = found->FGroup;
        return found;
    }
    // Later look-ups of this key return null without a scan until the set is emptied, which is why
    // FindOrAppend empties it after adding.
    if (FOptimizedSearch) FNotAvailableStyles.insert(failedKey);
    FCurrID = 0;
    FCurrGroup = 0;
    return nullptr;
}

TWPTextStyle* TWPRTFStyleCollection::FindTextStyle(const QString& StyleName,
                                                   const QString& StyleClass, uint32_t UsedByMask) {
    TWPRTFStyleElement* e = FindStyle(StyleName, StyleClass, UsedByMask);
    return e ? e->TextStyle() : nullptr;
}

TWPRTFStyleElement* TWPRTFStyleCollection::GetStyle(int32_t StyleNr) const {
    for (TWPRTFStyleElement* item : Elements())
        if (item && item->FStyleID == StyleNr) return item;
    return nullptr;
}

// Compares the complete name, ignoring ASCII case, without FindStyle's class rules and without
// changing the current id or group.
TWPRTFStyleElement* TWPRTFStyleCollection::GetStyle(const QString& StyleName) const {
    for (TWPRTFStyleElement* item : Elements())
        if (item && AsciiSameText(item->Name(), StyleName)) return item;
    return nullptr;
}

QString TWPRTFStyleCollection::GetStyleName(int32_t StyleNr) const {
    TWPRTFStyleElement* e = GetStyle(StyleNr);
    return e ? e->Name() : QString();
}

// Remembers where the last id was found, which pays when many calls in a row ask for the same
// style. The id at that position is checked again, so an outdated position just leads to the full
// scan.
TWPTextStyle* TWPRTFStyleCollection::GetTextStyle(int32_t StyleNr) {
    if (StyleNr == FLastStyleNr && FLastStyleI >= 0 && FLastStyleI < Count()) {
        TWPRTFStyleElement* e = Items(FLastStyleI);
        if (e && e->FStyleID == StyleNr) return e->GetTextStyle();
    }
    for (int i = 0; i < Count(); ++i) {
        TWPRTFStyleElement* e = Items(i);
        if (e && e->FStyleID == StyleNr) {
            FLastStyleNr = StyleNr;
            FLastStyleI = i;
            return e->GetTextStyle();
        }
    }
    return nullptr;
}

// Identifies the set by address, so an equal copy is not recognised; 0 means that it belongs to no
// element here.
int32_t TWPRTFStyleCollection::GetID(TWPTextStyle* Style) const {
    if (!Style) return 0;
    for (TWPRTFStyleElement* item : Elements())
        if (item && item->FTextStyle.get() == Style) return item->FStyleID;
    return 0;
}

int32_t TWPRTFStyleCollection::GetID(const QString& StyleName) const {
    if (StyleName.isEmpty()) return 0;
    TWPRTFStyleElement* e = GetStyle(StyleName);
    return e ? e->FStyleID : 0;
}

// Tells whether `First` could take StyleNr as its base. It follows the chain of bases from
// StyleNr: if B is based on A, asking for A's set with B's id reaches A again and reports a
// circular reference. A missing StyleNr is reported as unknown, while a missing base further along
// simply ends the chain as valid.
TWCheckStyleIntegrityResult TWPRTFStyleCollection::CheckStyleIntegrity(TWPTextStyle* First,
                                                                       int32_t StyleNr) const {
    if (StyleNr == 0) return wpStyleOk;
    TWPRTFStyleElement* e = GetStyle(StyleNr);
    if (!e) return wpStyleUnknown;
    if (e->FTextStyle.get() == First) return wpStyleCircularReference;
    // Catches loops that do not include `First`. The start is not entered, so for B to C to B the
    // walk records C, then B, and stops when C comes up a second time.
    std::vector<TWPRTFStyleElement*> visited;
    while (e) {
        const int32_t b = e->FTextStyle->Style();
        if (b <= 0) return wpStyleOk;
        TWPRTFStyleElement* n = GetStyle(b);
        if (n == e || std::find(visited.begin(), visited.end(), n) != visited.end())
            return wpStyleCircularReference;
        // A chain that reaches the set being checked is a loop as well.
        if (n && n->FTextStyle.get() == First) return wpStyleCircularReference;
        visited.push_back(n);
        e = n;
    }
    return wpStyleOk;
}

void TWPRTFStyleCollection::Assign(const kesto::platform::OwnedCollectionBase& source) {
    // The typed overload takes a pointer that is not const, hence the cast.
    if (auto* styles = dynamic_cast<const TWPRTFStyleCollection*>(&source))
        Assign(const_cast<TWPRTFStyleCollection*>(styles));
    else
        OwnedCollectionBase::Assign(source);
}

// Makes this collection a copy of the source, in two passes because a base style may come later in
// the list than the style that uses it. When clearing is locked, styles present here under the
// same name are updated and nothing is added or removed.
void TWPRTFStyleCollection::Assign(TWPRTFStyleCollection* source) {
    FNotAvailableStyles.clear();
    if (!source || source == this) return;
    // The id is left out on purpose: in the locked case the element here keeps its own, so
    // references to it stay valid.
    auto copyFields = [](TWPRTFStyleElement* to, const TWPRTFStyleElement* from) {
        to->FLock = from->FLock;
        to->FKind = from->FKind;
        to->FGroup = from->FGroup;
        to->FLevelInGroup = from->FLevelInGroup;
        to->FUsed = from->FUsed;
        to->FCSSClassName = from->FCSSClassName;
        to->FFullName = from->FFullName;
        to->FLowercaseName = from->FLowercaseName;
        to->FLowercaseNameLen = from->FLowercaseNameLen;
        to->FUsedBy = from->FUsedBy;
    };
    if (FLockMode.contains(wpNeverClearStyles)) {
        for (TWPRTFStyleElement* src : source->Elements()) {
            if (!src) continue;
            TWPRTFStyleElement* here = GetStyle(src->Name());
            if (!here) continue;
            copyFields(here, src);
            here->FTextStyle->Assign(src->FTextStyle.get());
        }
        return;
    }
    Clear();
    for (TWPRTFStyleElement* src : source->Elements()) {
        TWPRTFStyleElement* e = NewItem();
        // Taking over the ids lets a style number mean the same style in both collections.
        e->FStyleID = src->FStyleID;
        copyFields(e, src);
        e->FTextStyle->Assign(src->FTextStyle.get());
        // Renames just the attribute set, because copyFields has already brought over the derived
        // name fields.
        e->FTextStyle->SetName(src->FTextStyle->Name());
        // Links are dropped here and set again by name in the loop below.
        e->FTextStyle->ASetBaseStyle(0);
        e->FTextStyle->ADel(WPAT_STYLE_NEXT);
    }
    // Base styles and following styles go by name, now that every element
    // exists here.
    for (int i = 0; i < Count() && i < source->Count(); ++i) {
        TWPTextStyle* from = source->Items(i)->FTextStyle.get();
        TWPTextStyle* to = Items(i)->FTextStyle.get();
        const QString baseName = from->ABaseStyleName();
        if (!baseName.isEmpty()) {
            to->SetABaseStyleName(baseName);
            // The attributes came first and may have kept the name as not
            // yet resolved; now it is.
            if (to->Style() != 0) to->ADel(WPAT_STYLE_BASE_NAME);
        }
        QString next;
        if (from->AGetStringProp(WPAT_STYLE_NEXT, next) && !next.isEmpty())
            to->ASetStringProp(WPAT_STYLE_NEXT, next);
    }
    // Without the source's counter the next AppendElement could hand out an id that one of the
    // copies already has.
    FStyleNr = source->FStyleNr;
    FCurrID = source->FCurrID;
    FCurrGroup = source->FCurrGroup;
    FLastStyleNr = source->FLastStyleNr;
    FLastStyleI = source->FLastStyleI;
    // The source's selected style is a pointer to one of its own elements, so it cannot be carried
    // over.
    FSelectedStyle = nullptr;
}

} // namespace verbora

namespace verbora {

// Finds the first other element with equal attributes. MaxIndex is inclusive and may exceed the
// list; passing i - 1 limits the search to the elements before position i.
TWPRTFStyleElement* TWPRTFStyleCollection::FindEqual(TWPRTFStyleElement* LikeThisStyle,
                                                     int32_t MaxIndex) {
    if (!LikeThisStyle) return nullptr;
    const int last = std::min(int64_t(MaxIndex), int64_t(Count()) - 1);
    for (int i = 0; i <= last; ++i) {
        TWPRTFStyleElement* e = Items(i);
        if (e && e != LikeThisStyle && e->FTextStyle->AIsEqual(LikeThisStyle->FTextStyle.get()))
            return e;
    }
    return nullptr;
}

// Returns the id that stands for the style in this collection, which may differ from its id in the
// source. An element that is already a member is not copied.
int32_t TWPRTFStyleCollection::AddCopy(TWPRTFStyleElement* SourceStyle) {
    if (!SourceStyle) return 0;
    if (SourceStyle->Collection() == this) return SourceStyle->id();
    return CopyStyle(SourceStyle, 0);
}

// Copies the chain of bases before the style itself, so a base exists here when the attributes
// referring to it are assigned. A style already here under the same name is kept unchanged and its
// id returned.
int32_t TWPRTFStyleCollection::CopyStyle(TWPRTFStyleElement* source, int depth) {
    // A loop of base styles in the source ends here instead of recursing on.
    if (depth > kMaxCopyDepth) return 0;
    TWPRTFStyleElement* base = source->FTextStyle->ABaseStyleElement();
    if (base && base != source && base->Collection() != this) CopyStyle(base, depth + 1);
    // Comes after the recursion because a loop of bases may have brought this very style in by
    // now.
    if (TWPRTFStyleElement* here = GetStyle(source->Name())) return here->id();
    TWPRTFStyleElement* e = Add(source->Name(), WPStyleUsedByAll);
    e->FTextStyle->Assign(source->FTextStyle.get());
    e->FLock = source->FLock;
    e->FKind = source->FKind;
    e->FGroup = source->FGroup;
    e->FLevelInGroup = source->FLevelInGroup;
    if (source->IsDefault()) FDefaultID = e->id();
    return e->id();
}

void TWPRTFStyleCollection::AssignNamesTo(QStringList& list) const {
    list.clear();
    for (TWPRTFStyleElement* item : Elements())
        if (item && !item->Name().isEmpty()) list.append(item->Name());
}

// Fills a list for choosing a style and returns the index of ThisName, or -1. With AddDefault
// three fixed entries lead, so the first style name has index 3, and an empty ThisName selects
// entry 0.
int32_t TWPRTFStyleCollection::GetStringList(QStringList& list, bool AddDefault,
                                             const QString& ThisName) const {
    int32_t result = -1;
    list.clear();
    if (AddDefault) {
        list.append(GetEngineMessage(meUndefinedStyle));
        list.append(GetEngineMessage(meEditCurrStyle));
        list.append(GetEngineMessage(meCreateNewStyle));
        if (ThisName.isEmpty()) result = 0;
    }
    QStringList names;
    AssignNamesTo(names);
    // Names that differ only in case compare as equal; the stable sort keeps them in collection
    // order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
    for (const QString& name : names) {
        // The size before the append is the index the name is about to get.
        if (!ThisName.isEmpty() && AsciiSameText(name, ThisName)) result = int32_t(list.size());
        list.append(name);
    }
    return result;
}

// Finds the sibling for another outline level: for a style in group 2 and LevelNr 3, the element
// with group 2 and level 3. A style outside any group, or a level nobody has, gives the style's
// own set.
TWPTextStyle* TWPRTFStyleCollection::GetTextStyleGroup(int32_t StyleNr, int32_t LevelNr) {
    TWPRTFStyleElement* e = GetStyle(StyleNr);
    if (!e) return nullptr;
    if (e->FGroup == 0) return e->GetTextStyle();
    for (TWPRTFStyleElement* item : Elements())
        if (item && item->FGroup == e->FGroup && item->FLevelInGroup == LevelNr)
            return item->GetTextStyle();
    return e->GetTextStyle();
}

// The caller sizes the vector, and that fixes the range: 10 entries cover levels 0 to 9. An entry
// stays null when no style has that level. Group 0 accepts styles of any group.
void TWPRTFStyleCollection::GetLevelStyles(int32_t Group,
                                           std::vector<TWPRTFStyleElement*>& styles) {
    std::fill(styles.begin(), styles.end(), nullptr);
    const int64_t high = int64_t(styles.size()) - 1;
    for (TWPRTFStyleElement* item : Elements()) {
        if (!item) continue;
        TWPTextStyle* ts = item->FTextStyle.get();
        // A style without a level attribute counts as level 0 and can fill the first entry.
        const int32_t level = ts->AGetDef(WPAT_NumberLevel, 0);
        if (level < 0 || level > high) continue;
        if (Group != 0 && ts->AGetDef(WPAT_Number_Group, 0) != Group) continue;
        // The first style in collection order keeps the entry.
        if (!styles[size_t(level)]) styles[size_t(level)] = item;
    }
}

void TWPRTFStyleCollection::ClearStyles(uint32_t UsedByMask) {
    if (FLockMode.contains(wpNeverClearStyles)) return;
    // Runs backwards because DeleteAt shifts the elements behind the deleted one.
    for (int i = Count() - 1; i >= 0; --i) {
        TWPRTFStyleElement* e = Items(i);
        if (!e || e->FLock.contains(wpClearDoesNotDelete) || (e->FUsedBy & UsedByMask) == 0)
            continue;
        // Otherwise the default would name an id that no longer exists.
        if (e->FStyleID == FDefaultID) FDefaultID = -1;
        DeleteAt(i);
    }
    FNotAvailableStyles.clear();
}

// ---------------------------------------------------------------------------
// Text form

namespace {
// One element's line: the name part and the short-code part (UTF-8).
bool StyleLine(TWPRTFStyleElement* e, int32_t defaultID, QString& name, QByteArray& codes) {
    TWPTextStyle* ts = e->TextStyle();
    // Numbering styles are written under a made-up key from group and id: "NumSty_107" outside a
    // group, "OutSty3_107" in group 3.
    if (e->Kind() == wpIsNumberStyle && dynamic_cast<TWPRTFNumberingStyle*>(e)) {
        name = e->Group() < 1 ? QString(kNumStyPrefix)
                              : kOutStyPrefix + QString::number(e->Group()) + QLatin1Char('_');
        name += QString::number(e->id());
        codes.clear();
        // Every outline level keeps its level; a group without it could not
        // be numbered after loading.
        if (e->Group() >= 1)
            codes += QByteArray(kEntryLevelInGroup.latin1()) +
                     QByteArray::number(e->LevelInGroup()) + ';';
        codes += ts->AGetWPSS(false, true, false, false, false);
        return true;
    }
    name = e->Name();
    // The name is the key of the line, so an unnamed style has no text form and the callers skip
    // it.
    if (name.isEmpty()) return false;
    codes.clear();
    if (e->id() == defaultID) codes += kEntryDefault.latin1();
    if (e->Locked().contains(wpClearDoesNotDelete)) codes += kEntryNoClear.latin1();
    if (e->Locked().contains(wpLoadDoesNotOverride)) codes += kEntryNoOverride.latin1();
    // The name is the line's key; the short codes carry no name entry.
    const TWPTextStylePropsSet props = ts->StyleProps();
    // The lock has to be lifted for the time of the export, because SetName raises on a set that
    // may not be renamed.
    TWPTextStylePropsSet unlocked = props;
    unlocked.erase(wpstyDontChangeName);
    ts->SetStyleProps(unlocked);
    // Goes to the attribute set directly, so the element's search names are not affected.
    ts->SetName(QString());
    codes += ts->AGetWPSS(true, true, true, false, false);
    // The name comes back before the saved properties do, since those may contain the lock again.
    ts->SetName(name);
    ts->SetStyleProps(props);
    return true;
}
} // namespace

// Gives the lines "name=codes" as Unicode text, while GetWPCSSBytes builds the form that goes to a
// file.
QString TWPRTFStyleCollection::GetWPCSS() {
    QString text;
    for (int i = 0; i < Count(); ++i) {
        QString name;
        QByteArray codes;
        if (!Items(i) || !StyleLine(Items(i), FDefaultID, name, codes)) continue;
        text += name + QLatin1Char('=') + QString::fromUtf8(codes);
        if (i < Count() - 1) text += QLatin1String("\r\n");
    }
    return text;
}

// No byte order mark is written, so SplitStyleFile reads the names back through the same code
// page.
QByteArray TWPRTFStyleCollection::GetWPCSSBytes() {
    QByteArray bytes;
    for (int i = 0; i < Count(); ++i) {
        QString name;
        QByteArray codes;
        if (!Items(i) || !StyleLine(Items(i), FDefaultID, name, codes)) continue;
        // The name in the ANSI code page, the short codes as they are:
        // recoding them would break their UTF-8 bytes.
        bytes += kesto::platform::ToCp1252(name) + '=' + codes;
        if (i < Count() - 1) bytes += "\r\n";
    }
    return bytes;
}

void TWPRTFStyleCollection::SetWPCSS(const QStringList& lines, bool Merge, uint32_t UsedByMask) {
    std::vector<TWPStyleTextLine> parsed;
    parsed.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        // Splits at the first "=", so the codes may contain further ones. A line without "=" is
        // ignored.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        parsed.push_back({line.left(eq), line.mid(eq + 1).toUtf8()});
    }
    SetWPCSSLines(parsed, Merge, UsedByMask);
}

void TWPRTFStyleCollection::SetWPCSS(const QString& text, bool Merge, uint32_t UsedByMask) {
    // The pair comes first in the pattern, so that "\r\n" counts as one break and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    SetWPCSS(text.split(lineBreak), Merge, UsedByMask);
}

// Works in stages: check names, clear unless merging, load each line, resolve base names, then
// move paragraphs to the new ids. The order matters, because each stage needs the result of the
// one before.
void TWPRTFStyleCollection::SetWPCSSLines(const std::vector<TWPStyleTextLine>& lines, bool Merge,
                                          uint32_t UsedByMask) {
    // Check every name before anything is cleared, so that a bad line
    // leaves the styles as they were.
    for (const TWPStyleTextLine& line : lines)
        ValidateStyleName(line.name);

    // Clear restarts the numbering, so the same name can get another id. The old names are kept to
    // translate paragraph styles afterwards.
    QHash<int32_t, QString> oldNames;
    if (!Merge) {
        for (TWPRTFStyleElement* item : Elements())
            if (item && !oldNames.contains(item->FStyleID))
                oldNames.insert(item->FStyleID, item->Name());
        Clear();
    }
    for (const TWPStyleTextLine& line : lines) {
        TWPRTFStyleElement* e = Merge ? FindStyle(line.name, QString(), WPStyleUsedByAll) : nullptr;
        if (e) {
            // The line replaces the old attributes; without this, those it does not mention would
            // survive.
            e->FTextStyle->Clear();
            e->FUsedBy |= UsedByMask;
        } else {
            e = Add(line.name, UsedByMask);
        }
        if (e) e->TextStyle()->ASetWPSS(line.codes, false, false, false, e);
    }
    // Base styles named in the text resolve against the paragraph styles,
    // now that all of them exist.
    TWPRTFStyleCollection* parStyles = FStyleRTFProps ? FStyleRTFProps->ParStyles() : this;
    for (TWPRTFStyleElement* item : Elements()) {
        if (!item) continue;
        TWPTextStyle* ts = item->FTextStyle.get();
        int32_t index = 0;
        // The attribute holds the index of a stored string, which ANumberToString turns back into
        // the name.
        if (!ts->AGet(WPAT_STYLE_BASE_NAME, index)) continue;
        TWPRTFStyleElement* base =
            parStyles->FindStyle(ts->ANumberToString(index), QString(), WPStyleUsedByAll);
        // An unresolved name stays in the set, so a later load that brings the base style can
        // still connect it.
        if (!base) continue;
        ts->ASetBaseStyle(base->FStyleID);
        ts->ADel(WPAT_STYLE_BASE_NAME);
    }
    // A merge leaves existing elements and their ids in place, so paragraphs need translating only
    // after a replacement.
    if (!Merge && FElementKind != wpIsNumberStyle && FStyleRTFProps) {
        for (int d = 0; d < FStyleRTFProps->AttachedRTFDataCount(); ++d) {
            TWPDocumentLink* doc = FStyleRTFProps->AttachedRTFData(d);
            if (!doc) continue;
            // Remembers the last translation, since neighbouring paragraphs often share a style
            // and GetID scans the list. Starting at 0 is harmless because ids of 0 and below have
            // returned before the comparison.
            int32_t lastOld = 0, lastNew = 0;
            doc->ForEachParagraph([&](TParagraph* par) {
                if (!par) return;
                const int32_t old = par->Style();
                if (old <= 0) return;
                if (old != lastOld) {
                    lastOld = old;
                    const auto it = oldNames.constFind(old);
                    // If "Head" had id 104 and now has 101, paragraphs with 104 get 101. A style
                    // that is gone gives 0.
                    lastNew = it == oldNames.constEnd() ? 0 : GetID(it.value());
                }
                if (lastNew != old) par->ASetBaseStyle(lastNew);
            });
        }
    }
    if (FStyleRTFProps) FStyleRTFProps->ReformatAll();
}

// Splits a style file into names and raw codes, with the byte order mark choosing the encoding. In
// UTF-16 files the codes are converted to UTF-8; otherwise their bytes are taken as they are and
// just the name is decoded.
std::vector<TWPStyleTextLine> TWPRTFStyleCollection::SplitStyleFile(const QByteArray& bytes) {
    std::vector<TWPStyleTextLine> lines;
    const bool utf16le = bytes.startsWith("\xFF\xFE");
    const bool utf16be = bytes.startsWith("\xFE\xFF");
    if (utf16le || utf16be) {
        QStringDecoder decoder(utf16le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decoder.decode(bytes.mid(2));
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r')) line.chop(1);
            const qsizetype eq = line.indexOf(u'=');
            if (eq >= 0) lines.push_back({line.left(eq).toString(), line.mid(eq + 1).toUtf8()});
        }
        return lines;
    }
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    const qsizetype first = utf8 ? 3 : 0;
    qsizetype start = first;
    // With "<=" the loop also runs for the empty piece behind a final line break; it finds no "="
    // and adds nothing. A last line without a break sets `end` to the size, after which `start`
    // passes it and the loop stops.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        qsizetype stop = end;
        // For "A=x:1;\r\n" end is 7 and stop 6, which leaves the name "A" and the codes "x:1;".
        // The test against `start` keeps an empty line from looking at the byte before it.
        if (stop > start && bytes[stop - 1] == '\r') --stop;
        // The search is limited to this line, so an "=" on the next one is not taken for it.
        const char* hit = static_cast<const char*>(
            std::memchr(bytes.constData() + start, '=', size_t(stop - start)));
        const qsizetype eq = hit ? qsizetype(hit - bytes.constData()) : -1;
        if (eq >= 0) {
            const QByteArrayView name(bytes.constData() + start, eq - start);
            lines.push_back({utf8 ? QString::fromUtf8(name) : kesto::platform::FromCp1252(name),
                             bytes.mid(eq + 1, stop - eq - 1)});
        }
        start = end + 1;
    }
    return lines;
}

void TWPRTFStyleCollection::SaveToFile(const QString& FileName) {
    QString error;
    if (!kesto::platform::SaveFileSafely(FileName, GetWPCSSBytes(), &error))
        throw EWPException(QString::fromLatin1(kCannotWriteStyleFile) + QLatin1String(": ") +
                           error);
}

// The file is read completely before any style changes, so a failed read raises and leaves the
// collection as it was.
void TWPRTFStyleCollection::LoadFromFile(const QString& FileName, bool Merge, uint32_t UsedByMask) {
    const std::optional<QByteArray> bytes =
        kesto::platform::ReadWholeFile(FileName, kMaxStyleFileSize);
    if (!bytes)
        throw EWPException(QString::fromLatin1(kCannotReadStyleFile) + QLatin1String(": ") +
                           FileName);
    SetWPCSSLines(SplitStyleFile(*bytes), Merge, UsedByMask);
}

// Adds to the list without clearing it, unlike AssignNamesTo, so a caller can collect rules from
// several collections.
void TWPRTFStyleCollection::GetCSSStringList(QStringList& list) {
    for (TWPRTFStyleElement* item : Elements()) {
        if (!item || item->Name().isEmpty()) continue;
        list.append(item->NameNoSpace() + QLatin1Char('{') +
                    item->FTextStyle->AGet_CSS(true, true, false, true, false, false, 0) +
                    QLatin1Char('}'));
    }
}

QString TWPRTFStyleCollection::GetCSS() {
    QStringList list;
    GetCSSStringList(list);
    QString text;
    for (const QString& line : list)
        text += line + QLatin1String("\r\n");
    return text;
}

int32_t TWPRTFStyleCollection::SetCSS(const QByteArray& CssString, bool Merge,
                                      uint32_t UsedByMask) {
    (void)UsedByMask;
    // Parsing is done by a function installed through this hook; with none installed the call
    // raises before anything changes.
    if (!CSSParserHook) throw EWPException(kCSSNotAvailable);
    // The flag is turned round: the hook's first argument is true when the styles are not to be
    // merged.
    return CSSParserHook(!Merge, FStyleRTFProps, kesto::platform::FromCp1252(CssString));
}

} // namespace verbora
