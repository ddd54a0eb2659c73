/*
 * Keeps a sheet of named paragraph styles, each a list of name=value lines, and copies it to and
 * from the style tables of linked editors. A change in a style's lines runs through its change
 * hook to the controller, which sends a notice or, under an update lock, remembers it until the
 * outermost EndUpdate. Messages from linked editors start a read, which takes in styles the sheet
 * does not know yet, or a write, which fills the table in two passes: contents first, then base
 * names turned into ids. Lookups by name use an index that is rebuilt on demand.
 */
#include "engine/accessories/style_collection.h"

#include "engine/document/document_collection.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/colors_text.h"
#include "engine/model/document_link.h"
#include "engine/model/number_levels.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "platform/ascii_case.h"

#include <QSet>

#include <algorithm>

namespace verbora {

using kesto::platform::CollectionItem;
using kesto::platform::CollectionNotification;
using kesto::platform::StringList;

namespace {

// StyleBaseOn and StyleNextName are also mirrored in the fields FBasedOnStyle and FNextStyle; the
// other lines are read from the list when asked for.
const QString kLineBaseOn = QStringLiteral("StyleBaseOn");
const QString kLineNextName = QStringLiteral("StyleNextName");
const QString kLineTag = QStringLiteral("StyleTag");
const QString kLineNumberLevel = QStringLiteral("NumberLevel");
const QString kLineIsOutline = QStringLiteral("ParIsOutline");
const QString kLineKeep = QStringLiteral("ParKeep");
const QString kLineKeepNext = QStringLiteral("ParKeepN");
const QString kLineCSS = QStringLiteral("CSS");

// Counts styles across every collection of the program.
int32_t g_absoluteID = 0;

// The collection's name index and the table index in UpdateTable share this key, so both match
// names in the same way.
QString LowerKey(const QString& name) {
    return kesto::platform::AsciiLower(name);
}

// A missing, blank or malformed line counts as 0: " 12 " gives 12, "12pt" gives 0.
int32_t LineInteger(const QString& text) {
    bool ok = false;
    const int value = QStringView(text).trimmed().toInt(&ok);
    return ok ? int32_t(value) : 0;
}

// The lines as one text, each ended by CR LF.
QString LinesText(const StringList& lines) {
    QString text;
    for (int i = 0; i < lines.Count(); ++i)
        text += lines.Strings(i) + QLatin1String("\r\n");
    return text;
}

// The later of the two separators counts: "a.b#c" gives 3. Without either the result is -1, which
// callers test as below 0.
qsizetype LastSeparator(const QString& text) {
    return std::max(text.lastIndexOf(QLatin1Char('.')), text.lastIndexOf(QLatin1Char('#')));
}

} // namespace

// ---------------------------------------------------------------------------
// TWPParStyle

TWPParStyle::TWPParStyle(TWPParStyles* AllStyles)
    : AbsoluteID(++g_absoluteID), FAllStyles(AllStyles),
      FController(AllStyles ? AllStyles->Owner() : nullptr) {
    // The hook holds a bare pointer to this style, so the destructor takes it off before anything
    // else.
    FValues.OnChange = [this] { ValuesChanged(); };
}

TWPParStyle::~TWPParStyle() {
    FValues.OnChange = nullptr;
    // The controller keeps plain pointers to its default style and to the last changed one. Both
    // are cleared here, and a waiting style notice about this style is dropped, so that EndUpdate
    // does not hand out a dead pointer.
    if (FController) {
        if (FController->FDefaultParStyle == this) FController->FDefaultParStyle = nullptr;
        if (FController->FChangedStyle == this) {
            FController->FChangedStyle = nullptr;
            FController->FPendingChangeStyle = false;
        }
    }
}

// Runs on changes of the list, whoever made them, and reads the two mirrored names anew. In quiet
// mode only the notice is held back; the fields and the modified mark are still set.
void TWPParStyle::ValuesChanged() {
    FBasedOnStyle = FValues.GetValue(kLineBaseOn);
    FNextStyle = FValues.GetValue(kLineNextName);
    FModified = true;
    if (!FQuietValues) Notify();
}

void TWPParStyle::Notify() {
    if (FController) FController->ChangeStyle(this);
}

// Renames the style in the linked editors' tables too. This comes before FName changes, because
// the old name is the key that finds the table's element. The early return compares exactly, so a
// change of letter case alone still goes through.
void TWPParStyle::SetName(const QString& value) {
    if (value == FName) return;
    if (FController) {
        TWPEditBoxLinkCollection* links = FController->ControlledMemos();
        for (int i = 0; i < links->Count(); ++i) {
            TWPCustomRtfEdit* editor = links->Item(i);
            TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
            TWPRTFStyleCollection* table =
                doc && doc->RTFProps() ? doc->RTFProps()->ParStyles() : nullptr;
            if (!table || FName.isEmpty()) continue;
            if (TWPRTFStyleElement* e = table->GetStyle(FName)) e->SetName(value);
        }
    }
    FName = value;
    if (FAllStyles) FAllStyles->NameChanged();
}

void TWPParStyle::SetBasedOnStyle(const QString& value) {
    FBasedOnStyle = value;
    FValues.AddValue(kLineBaseOn, value);
    // Set once more because AddValue can run ValuesChanged, which overwrites the field with what
    // it reads from the list.
    FBasedOnStyle = value;
}

void TWPParStyle::SetNextStyle(const QString& value) {
    FNextStyle = value;
    FValues.AddValue(kLineNextName, value);
    FNextStyle = value;
}

int32_t TWPParStyle::Tag() const {
    return LineInteger(FValues.GetValue(kLineTag));
}

// 0 is stored as no line at all, which Tag reads back as 0.
void TWPParStyle::SetTag(int32_t value) {
    if (value == 0)
        FValues.RemoveValue(kLineTag);
    else
        FValues.AddValue(kLineTag, QString::number(value));
}

int32_t TWPParStyle::NumberLevel() const {
    return LineInteger(FValues.GetValue(kLineNumberLevel));
}

void TWPParStyle::SetNumberLevel(int32_t value) {
    value = std::min(value, kMaxNumberLevel);
    // There is no level below 0: such a value leaves no line, as 0 does.
    if (value <= 0)
        FValues.RemoveValue(kLineNumberLevel);
    else
        FValues.AddValue(kLineNumberLevel, QString::number(value));
}

namespace {
// Only the exact text "1" counts as set. A cleared flag has no line, not a line with "0".
bool FlagOf(const TWPValueList& values, const QString& name) {
    return values.GetValue(name) == QLatin1String("1");
}
void SetFlagOf(TWPValueList& values, const QString& name, bool value) {
    if (value)
        values.AddValue(name, QStringLiteral("1"));
    else
        values.RemoveValue(name);
}
} // namespace

bool TWPParStyle::IsOutline() const {
    return FlagOf(FValues, kLineIsOutline);
}
void TWPParStyle::SetIsOutline(bool value) {
    SetFlagOf(FValues, kLineIsOutline, value);
}
bool TWPParStyle::KeepTogether() const {
    return FlagOf(FValues, kLineKeep);
}
void TWPParStyle::SetKeepTogether(bool value) {
    SetFlagOf(FValues, kLineKeep, value);
}
bool TWPParStyle::KeepWithNext() const {
    return FlagOf(FValues, kLineKeepNext);
}
void TWPParStyle::SetKeepWithNext(bool value) {
    SetFlagOf(FValues, kLineKeepNext, value);
}
bool TWPParStyle::IsDefaultStyle() const {
    return FlagOf(FValues, kLineIsDefault);
}

// Keeps at most one default style in the collection: the flag is taken off the others before it is
// set here. Clearing the flag leaves the controller without a default; no other style takes its
// place.
void TWPParStyle::SetIsDefaultStyle(bool value) {
    if (value && FAllStyles) {
        for (int i = 0; i < FAllStyles->Count(); ++i) {
            TWPParStyle* other = FAllStyles->Items(i);
            if (other != this && other->IsDefaultStyle())
                other->FValues.RemoveValue(kLineIsDefault);
        }
    }
    SetFlagOf(FValues, kLineIsDefault, value);
    if (FController) {
        if (value)
            FController->FDefaultParStyle = this;
        else if (FController->FDefaultParStyle == this)
            FController->FDefaultParStyle = nullptr;
    }
}

void TWPParStyle::SetValues(const StringList& lines) {
    FValues.Assign(lines);
}

void TWPParStyle::AddValueText(const QString& Text) {
    if (Text.trimmed().isEmpty()) return;
    // The split is at the first "=", so "CSS=a=b" gives the value "a=b". Text without "=" or
    // ending in it, such as "StyleTag=", is a syntax error, while blank text is ignored.
    const qsizetype eq = Text.indexOf(QLatin1Char('='));
    if (eq < 0 || Text.endsWith(QLatin1Char('=')))
        throw EWPEngineModeError(QString::fromLatin1(kStyleSyntaxError));
    const QString name = Text.left(eq);
    const QString value = Text.mid(eq + 1);
    FValues.AddValue(name, value);
    if (kesto::platform::AsciiSameText(name, kLineNextName))
        FNextStyle = value;
    else if (kesto::platform::AsciiSameText(name, kLineBaseOn))
        FBasedOnStyle = value;
    else if (!kesto::platform::AsciiSameText(name, kLineTag) &&
             !kesto::platform::AsciiSameText(name, kLineIsDefault) &&
             !kesto::platform::AsciiSameText(name, kLineCSS))
        throw EWPException(QString::fromLatin1(kStylePropertyNotFound) + name);
}

// The attributes travel as CSS text, which is decoded as UTF-8. Without a source the values stay
// as they are.
void TWPParStyle::ReadFromPar(TWPTextStyle* txtstyle) {
    if (!txtstyle) return;
    FValues.SetCSSText(QString::fromUtf8(txtstyle->StyleString()));
}

void TWPParStyle::RemoveValue(const QString& ValueName) {
    FValues.RemoveValue(ValueName);
}

void TWPParStyle::AddValue(const QString& ValueName, const QString& Value) {
    FValues.AddValue(ValueName, Value);
}

QString TWPParStyle::GetValue(const QString& ValName) const {
    return FValues.GetValue(ValName);
}

void TWPParStyle::Clear() {
    FValues.Clear();
    // Set here as well, so that an update of modified styles takes this one in whether or not the
    // list reported a change.
    FModified = true;
}

// Gathers the style and its bases, then merges from the root down, so the style's own lines go in
// last: for Title on Body on Base the order is Base, Body, Title. A loop of bases ends the chain
// at the first repeated style, and nothing is altered.
void TWPParStyle::MergeValues(TWPValueList& NewValues) {
    std::vector<TWPParStyle*> chain;
    for (TWPParStyle* s = this; s && std::find(chain.begin(), chain.end(), s) == chain.end();
         s = (FAllStyles && !s->FBasedOnStyle.isEmpty()) ? FAllStyles->FindName(s->FBasedOnStyle)
                                                         : nullptr)
        chain.push_back(s);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        NewValues.Merge((*it)->FValues);
}

// Fills FInherited with this style at 0 and its bases after it, the root last, and returns the
// length, which is at least 1. A base name that is not in the collection ends the walk.
int TWPParStyle::InheritStyleCount() {
    FInherited.clear();
    FInherited.push_back(this);
    TWPParStyle* s = this;
    while (FAllStyles && !s->FBasedOnStyle.isEmpty()) {
        s = FAllStyles->FindName(s->FBasedOnStyle);
        if (!s) break;
        // A loop would never end. This style's FBasedOnStyle field is emptied and the result falls
        // back to the style alone, so the count is 1.
        if (std::find(FInherited.begin(), FInherited.end(), s) != FInherited.end()) {
            FBasedOnStyle.clear();
            FInherited.assign(1, this);
            break;
        }
        FInherited.push_back(s);
    }
    return int(FInherited.size());
}

// Reads the list left by the last InheritStyleCount, so call that first and again after bases
// change. Index 0 is the style itself; an index out of range gives null.
TWPParStyle* TWPParStyle::GetInheritedStyle(int index) const {
    return index >= 0 && index < int(FInherited.size()) ? FInherited[size_t(index)] : nullptr;
}

// Joins the names from the root down, as in "Base.Body.Title". A name that already holds a
// separator is taken as complete and returned unchanged. The method is not const because
// InheritStyleCount refills FInherited and may drop a looping base.
QString TWPParStyle::CSSName() {
    if (FName.contains(QLatin1Char('.')) || FName.contains(QLatin1Char('#'))) return FName;
    const int count = InheritStyleCount();
    QString text;
    for (int i = count - 1; i >= 0; --i) {
        if (!text.isEmpty() || i < count - 1) text += QLatin1Char('.');
        text += FInherited[size_t(i)]->FName;
    }
    return text;
}

// Keeps the last two parts only. For "Base.Body.Title" the separator is at 9, so the name is
// Title; in "Base.Body" the inner one is at 4, so the base is Body, and Base is dropped. A text
// without separator leaves the style without a base.
void TWPParStyle::SetCSSName(const QString& text) {
    const qsizetype sep = LastSeparator(text);
    if (sep < 0) {
        FName = text;
        FBasedOnStyle.clear();
    } else {
        FName = text.mid(sep + 1);
        const QString before = text.left(sep);
        const qsizetype inner = LastSeparator(before);
        FBasedOnStyle = inner < 0 ? before : before.mid(inner + 1);
    }
    if (FAllStyles) FAllStyles->NameChanged();
}

// Only a comment entry, recognised by how its name starts, gives its lines as text; an ordinary
// style gives an empty string.
QString TWPParStyle::AsString() const {
    return FName.startsWith(kCommentStart) ? LinesText(FValues) : QString();
}

QString TWPParStyle::DisplayName() {
    return CSSName() + QLatin1String("=[") + FValues.CommaText() + QLatin1Char(']');
}

// Takes over name, lines and even AbsoluteID, so a copy carries the id of its source. Null empties
// the style but leaves its id.
void TWPParStyle::Assign(const TWPParStyle* Source) {
    bool nameChanged = false;
    {
        // One style notice at the end, not one per changed line.
        const bool quiet = FQuietValues;
        FQuietValues = true;
        if (Source) {
            nameChanged = FName != Source->FName;
            FName = Source->FName;
            AbsoluteID = Source->AbsoluteID;
            FCSSDisplay = Source->FCSSDisplay;
            // This must come before the fields below: ValuesChanged runs even in quiet mode, sets
            // the modified mark and rereads the mirrored names.
            FValues.Assign(Source->FValues);
            FBasedOnStyle = Source->FBasedOnStyle;
            FNextStyle = Source->FNextStyle;
            // A copy made as part of a whole-collection Assign starts unmodified; a single copy
            // inherits the mark.
            FModified = (FAllStyles && FAllStyles->FInAssign) ? false : Source->FModified;
        } else {
            nameChanged = true;
            FName.clear();
            FValues.Clear();
            FBasedOnStyle.clear();
            FNextStyle.clear();
            FModified = false;
        }
        // Restores the earlier state instead of plain false, so a caller that was already quiet
        // stays quiet.
        FQuietValues = quiet;
    }
    // The default flag came in among the copied lines, not through SetIsDefaultStyle, so the
    // controller's pointer has to be brought in line here.
    if (FController) {
        if (IsDefaultStyle())
            FController->FDefaultParStyle = this;
        else if (FController->FDefaultParStyle == this)
            FController->FDefaultParStyle = nullptr;
    }
    if (nameChanged) {
        if (FAllStyles) FAllStyles->NameChanged();
        if (FController) FController->ChangeStyleList();
    }
    Notify();
}

void TWPParStyle::Assign(const CollectionItem& source) {
    if (const auto* style = dynamic_cast<const TWPParStyle*>(&source)) {
        Assign(style);
        return;
    }
    CollectionItem::Assign(source);
}

// ---------------------------------------------------------------------------
// TWPParStyles

TWPParStyles::TWPParStyles(TWPStyleCollection* Owner, ItemFactory factory)
    : OwnedCollection(factory ? std::move(factory)
                              : ItemFactory([this](OwnedCollection<TWPParStyle>&) {
                                    // Passing the collection gives the style its way to the
                                    // controller. A style made with null has no controller and
                                    // sends no notices.
                                    return std::make_unique<TWPParStyle>(this);
                                })),
      FOwner(Owner) {}

TWPParStyles::~TWPParStyles() {
    // The styles reach back into the collection while they go.
    BeginUpdate();
    // Cleared in this body, while the index still exists and the virtual Notify still resolves to
    // this class; in the base destructor neither would hold.
    OwnedCollectionBase::Clear();
}

void TWPParStyles::RebuildIndex() const {
    FIndex.clear();
    FIndex.reserve(Count());
    // From the last to the first, so that the first style of a name wins.
    for (int i = Count() - 1; i >= 0; --i) {
        // Later writes replace earlier ones: with "Body" at 0 and "BODY" at 3, the entry ends up
        // pointing to the style at 0.
        TWPParStyle* s = Items(i);
        FIndex[LowerKey(s->FName)] = s;
    }
    FIndexValid = true;
}

// Gives the first style of that name or null. After a rename or removal the first lookup pays for
// one rebuild of the index.
TWPParStyle* TWPParStyles::FindName(const QString& Name) const {
    if (!FIndexValid) RebuildIndex();
    return FIndex.value(LowerKey(Name), nullptr);
}

// A style whose name has the same key is returned as it is, without taking over the letter case
// asked for.
TWPParStyle* TWPParStyles::AddName(const QString& Name) {
    if (TWPParStyle* s = FindName(Name)) return s;
    // Named as it is made: a rename would cost the index a rebuild.
    FNewName = Name;
    // Add leads to Notify, which picks up the waiting name while the style is being entered.
    FHasNewName = true;
    BeginUpdate();
    TWPParStyle* s = nullptr;
    try {
        s = Add();
    } catch (...) {
        // Without this reset, the next style added by other means would be given the name left
        // over from the failed call.
        FHasNewName = false;
        EndUpdate();
        throw;
    }
    FHasNewName = false;
    EndUpdate();
    return s;
}

void TWPParStyles::Assign(const OwnedCollectionBase& source) {
    // Read by TWPParStyle::Assign to mark the copies as unmodified. It is reset on failure too, or
    // later single copies would lose their modified mark.
    FInAssign = true;
    try {
        OwnedCollection::Assign(source);
    } catch (...) {
        FInAssign = false;
        throw;
    }
    FInAssign = false;
}

void TWPParStyles::Notify(CollectionItem* item, CollectionNotification action) {
    // A leaving style may be half destroyed already: only the index hears of it.
    if (action == CollectionNotification::Added) {
        // The name is written straight to the field; SetName would search the linked editors'
        // tables and report a rename. A nameless style at index 2 becomes "Style 3".
        auto* style = static_cast<TWPParStyle*>(item);
        // A new style is named after its place until it is given a name.
        if (FHasNewName)
            style->FName = FNewName;
        else if (style->FName.isEmpty())
            style->FName = QStringLiteral("Style ") + QString::number(style->Index() + 1);
        FHasNewName = false;
        // A new name is simply added to the index. For a name already there, a style appended at
        // the end cannot be the first of that name, so the entry stays; one inserted further up
        // might be, so the index is dropped.
        if (FIndexValid && !FIndex.contains(LowerKey(style->FName)))
            FIndex.insert(LowerKey(style->FName), style);
        else if (FIndexValid && style->Index() != Count() - 1)
            FIndexValid = false;
    } else {
        // The index holds plain pointers, so it is not used again until it has been rebuilt.
        FIndexValid = false;
    }
}

void TWPParStyles::Update(CollectionItem* item) {
    OwnedCollection::Update(item);
    if (FOwner) FOwner->ChangeStyleList();
}

} // namespace verbora

// ---------------------------------------------------------------------------
// TWPStyleCollection: the list, its notices and the exchange with editors

namespace verbora {

namespace {

// Reading and writing use the same set, so both directions cover the same kinds of attributes. The
// default flag is not in it; ReadStyles adds that for the table's default style only.
constexpr TWPStyleAsIniOptions kExchangeOptions{wpINI_Names,   wpINI_CharAttr,   wpINI_ParAttr,
                                                wpINI_Borders, wpINI_ParSpecial, wpINI_Tabstops};

// No editor, no document and no properties all give null, so callers need a single test.
TWPRTFProps* PropsOf(TWPCustomRtfEdit* editor) {
    TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
    return doc ? doc->RTFProps() : nullptr;
}

// Whether making `target` the base of `element` would close a loop of
// bases (or reach one), walking the ids through the table's index.
bool BaseMakesLoop(TWPRTFStyleElement* element, TWPRTFStyleElement* target,
                   const QHash<int32_t, TWPRTFStyleElement*>& byId) {
    // Remembers the styles passed, so that a loop already in the table, one that does not include
    // the element, still ends the walk.
    QSet<TWPRTFStyleElement*> visited;
    for (TWPRTFStyleElement* e = target; e;) {
        if (e == element || visited.contains(e)) return true;
        visited.insert(e);
        // 0 means no base, and an id missing from the table also ends the chain. Example: A has
        // base B, and B is to get base A. The walk goes from A to B, meets the element itself and
        // reports a loop.
        const int32_t base = e->TextStyle()->Style();
        e = base > 0 ? byId.value(base, nullptr) : nullptr;
    }
    return false;
}

// The INI form writes a style's tab stops as "TabL=720.@#000000" (kind,
// position, fill character, "@" and the fill colour) but does not read
// them: without this a style read from an editor and written back would
// lose its tab stops. False for a line that is no tab line.
bool ApplyTabLine(TWPTextStyle* ts, TWPRTFProps* props, const QString& line) {
    static const struct {
        const char16_t* name;
        TTabKind kind;
    } kinds[] = {{u"TabL", tkLeft},
                 {u"TabR", tkRight},
                 {u"TabC", tkCenter},
                 {u"TabD", tkDecimal},
                 {u"TabBar", tkBarTab}};
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QStringView name = QStringView(line).left(eq);
    const auto* kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
        return kesto::platform::AsciiSameText(name, QStringView(k.name));
    });
    if (kind == std::end(kinds)) return false;
    const QStringView value = QStringView(line).mid(eq + 1);
    // Measures the number: an optional minus and digits, at most ten characters together. In
    // "720.@#000000" n stops at 3, which gives position 720 and leaves the fill character next.
    qsizetype n = 0;
    if (n < value.size() && value[n] == u'-') ++n;
    while (n < value.size() && value[n].isDigit() && n < 10)
        ++n;
    bool ok = false;
    const int position = value.left(n).toInt(&ok);
    // A position that cannot be read or is out of range adds no tab stop, but the line still
    // counts as a tab line.
    if (!ok || position < WPTabMinPos || position > WPTabMaxPos) return true;
    // The place of a character here is its TTabFill value, so the order must follow the enum: "."
    // is at 1. The zero at the front is only a placeholder for no fill, and the search starts at
    // 1.
    static constexpr char16_t kFills[] = u"\0.*-_~=>";
    TTabFill fill = tkNoFill;
    if (n < value.size() && value[n] != u'@') {
        for (int f = 1; f <= int(tkArrow); ++f)
            if (value[n] == QChar(kFills[f])) fill = TTabFill(f);
        // An unknown fill character is stepped over too, so the colour after it is still found.
        ++n;
    }
    int32_t color = 0;
    if (n < value.size() && value[n] == u'@' && props) {
        const QString text = value.mid(n + 1).toString();
        // Tested first, so that unreadable text is not added to the document's colours; the tab
        // stop then keeps colour 0.
        if (ColorStringToColor(QStringView(text), clNoColor) != clNoColor)
            color = props->AddColor(text);
    }
    ts->TabstopAdd(position, kind->kind, fill, color);
    return true;
}

} // namespace

// With an empty factory TWPParStyles falls back on its own, which makes plain TWPParStyle objects.
TWPStyleCollection::TWPStyleCollection() : TWPStyleCollection(TWPParStyles::ItemFactory{}) {}

TWPStyleCollection::TWPStyleCollection(TWPParStyles::ItemFactory ItemClass)
    : FControlledMemos(std::make_unique<TWPEditBoxLinkCollection>(this)),
      FStyles(std::make_unique<TWPParStyles>(this, std::move(ItemClass))) {
    FControlledMemos->OnOnUpdateState = [this](void*, TWPCustomRtfEdit* EditBox,
                                               TWPEditBoxLinkMsg State) {
        UpdateState(EditBox, State);
    };
}

TWPStyleCollection::~TWPStyleCollection() {
    // No notices from a collection that is going.
    OnChangeStyleList = nullptr;
    OnChangeStyle = nullptr;
    FControlledMemos.reset();
    // Released in the body and not left to the member order, because each style's destructor still
    // looks at this object's FDefaultParStyle and FChangedStyle.
    FStyles.reset();
}

// Under a lock any number of list changes shrink to one notice, sent when the lock ends.
void TWPStyleCollection::ChangeStyleList() {
    if (FUpdateLock > 0) {
        FPendingOnChangeStyleList = true;
        return;
    }
    if (OnChangeStyleList) OnChangeStyleList(this);
}

void TWPStyleCollection::ChangeStyle(TWPParStyle* Style) {
    if (FUpdateLock > 0) {
        FPendingChangeStyle = true;
        // Only the latest style is kept: if A and then B change under one lock, the notice names
        // B.
        FChangedStyle = Style;
        return;
    }
    if (OnChangeStyle) OnChangeStyle(this, Style);
}

void TWPStyleCollection::BeginUpdate() {
    ++FUpdateLock;
}

// Every BeginUpdate needs one EndUpdate, also on failure, and only the outermost sends notices. A
// surplus call does nothing.
void TWPStyleCollection::EndUpdate() {
    if (FUpdateLock <= 0) return;
    if (--FUpdateLock > 0) return;
    const bool list = FPendingOnChangeStyleList;
    const bool style = FPendingChangeStyle;
    TWPParStyle* changed = FChangedStyle;
    // Cleared before the handlers run, so that changes they make under a new lock are recorded
    // afresh and not wiped afterwards.
    FPendingOnChangeStyleList = false;
    FPendingChangeStyle = false;
    FChangedStyle = nullptr;
    if (list && OnChangeStyleList) OnChangeStyleList(this);
    if (style && changed && OnChangeStyle) OnChangeStyle(this, changed);
}

void TWPStyleCollection::Loaded() {
    ChangeStyleList();
}

void TWPStyleCollection::Clear() {
    BeginUpdate();
    FStyles->Clear();
    // Set by hand so that the list notice goes out even when there was nothing to remove.
    FPendingOnChangeStyleList = true;
    EndUpdate();
}

TWPParStyle* TWPStyleCollection::Add(const QString& StyleName) {
    return FStyles->AddName(StyleName);
}

TWPParStyle* TWPStyleCollection::Find(const QString& StyleName) const {
    return FStyles->FindName(StyleName);
}

TWPParStyle* TWPStyleCollection::StyleByName(const QString& StyleName) const {
    if (TWPParStyle* s = Find(StyleName)) return s;
    throw EWPStyleNotFound(QStringLiteral("Style \"") + StyleName +
                           QStringLiteral("\" not found!"));
}

void TWPStyleCollection::GetStyleList(QStringList& Strings) const {
    Strings.clear();
    for (int i = 0; i < FStyles->Count(); ++i) {
        const QString& name = FStyles->Items(i)->Name();
        // Comment entries live in the same collection as the styles but are not offered as names.
        if (!name.startsWith(kCommentStart)) Strings.append(name);
    }
}

// Which way the styles travel depends on both the moment and FUsage. With both usages set,
// wpAfterLoad takes in the editor's new styles, and wpAfterLoaded or wpAfterClear writes the sheet
// to it.
void TWPStyleCollection::UpdateState(TWPCustomRtfEdit* EditBox, TWPEditBoxLinkMsg State) {
    if (!EditBox) return;
    if (State == wpAfterLoad && FUsage.contains(wpReadStylesFromEditbox))
        ReadStyles(EditBox);
    else if ((State == wpAfterClear || State == wpAfterLoaded) &&
             FUsage.contains(wpSetStylesInEditbox))
        WriteStyles(EditBox);
}

void TWPStyleCollection::ReadStyles(TWPCustomRtfEdit* SourceEditBox) {
    if (!SourceEditBox) {
        // The cast picks the overload for properties, where null means all linked editors; a bare
        // nullptr would fit both overloads.
        ReadStyles(static_cast<TWPRTFProps*>(nullptr));
        return;
    }
    if (TWPRTFProps* props = PropsOf(SourceEditBox)) ReadStyles(props);
}

void TWPStyleCollection::ReadStyles(TWPRTFProps* SourceRTFProps) {
    if (!SourceRTFProps) {
        for (int i = 0; i < FControlledMemos->Count(); ++i)
            if (TWPRTFProps* props = PropsOf(FControlledMemos->Item(i))) ReadStyles(props);
        return;
    }
    TWPRTFStyleCollection* table = SourceRTFProps->ParStyles();
    if (!table) return;
    BeginUpdate();
    try {
        for (TWPRTFStyleElement* element : table->Elements()) {
            // Styles already in the sheet win and are not overwritten. So a second read of the
            // same table adds nothing, and among several editors the first to bring a name
            // supplies the style.
            if (!element || Find(element->Name())) continue;
            TWPStyleAsIniOptions options = kExchangeOptions;
            const bool isDefault = element->IsDefault();
            if (isDefault) options.insert(wpINI_IsDefaultStyle);
            StringList lines;
            element->TextStyle()->AGetAsINI(lines, options);
            TWPParStyle* style = FStyles->AddName(element->Name());
            style->SetValues(lines);
            // The first default style found stays the controller's default.
            if (isDefault && !FDefaultParStyle) FDefaultParStyle = style;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Writes the whole sheet and leaves the modified marks alone, so a later update of modified styles
// still reaches the other editors.
void TWPStyleCollection::WriteStyles(TWPCustomRtfEdit* DestEditBox) {
    if (TWPRTFProps* props = PropsOf(DestEditBox)) Update(props, false);
}

void TWPStyleCollection::Update(TWPRTFProps* DestRTFProps, bool OnlyModified) {
    if (DestRTFProps) {
        UpdateTable(DestRTFProps, OnlyModified);
    } else {
        for (int i = 0; i < FControlledMemos->Count(); ++i)
            if (TWPRTFProps* props = PropsOf(FControlledMemos->Item(i)))
                UpdateTable(props, OnlyModified);
    }
    // The marks are cleared only after the loop over the tables; doing it inside UpdateTable would
    // make the second editor miss the changes.
    if (OnlyModified)
        for (int i = 0; i < FStyles->Count(); ++i)
            FStyles->Items(i)->FModified = false;
}

// Writes the styles in a first pass and links them to their bases in a second, since a base may
// come later in the sheet than the style that uses it. Elements the sheet does not know are kept.
void TWPStyleCollection::UpdateTable(TWPRTFProps* props, bool OnlyModified) {
    TWPRTFStyleCollection* table = props->ParStyles();
    if (!table) return;
    // The table finds a style by walking its list; a sheet of many styles
    // is written through indexes made once.
    QHash<QString, TWPRTFStyleElement*> byName;
    QHash<int32_t, TWPRTFStyleElement*> byId;
    byName.reserve(table->Count() + FStyles->Count());
    for (TWPRTFStyleElement* e : table->Elements()) {
        if (!e) continue;
        byName.insert(LowerKey(e->Name()), e);
        byId.insert(e->id(), e);
    }
    StringList lines;
    for (int i = 0; i < FStyles->Count(); ++i) {
        TWPParStyle* style = FStyles->Items(i);
        if (OnlyModified && !style->FModified) continue;
        if (style->FName.isEmpty() || style->FName.startsWith(kCommentStart)) continue;
        const QString key = LowerKey(style->FName);
        TWPRTFStyleElement* element = byName.value(key, nullptr);
        if (!element) {
            // The index says the table has no style of this name: Add would
            // only walk the whole table to find that out again.
            element = table->AppendElement(style->FName);
            if (!element) continue;
            // Both indexes must learn of the new element: the second pass looks up bases by name
            // and walks their ids.
            byName.insert(key, element);
            byId.insert(element->id(), element);
        }
        // The base goes in by name and is resolved below against the whole
        // table, also when it comes later in the sheet.
        lines.Clear();
        bool hasBase = false;
        QString base;
        for (int k = 0; k < style->FValues.Count(); ++k) {
            QString value;
            if (style->FValues.Matching(k, kLineBaseOn, value)) {
                hasBase = true;
                base = value;
            } else {
                lines.Add(style->FValues.Strings(k));
            }
        }
        TWPTextStyle* ts = element->TextStyle();
        ts->ASetAsINI(lines, kExchangeOptions, element);
        for (int k = 0; k < lines.Count(); ++k)
            ApplyTabLine(ts, props, lines.Strings(k));
        // Also done for an element that was found, because the match ignores letter case: "body"
        // in the table becomes "Body" if the sheet spells it so.
        element->SetName(style->FName);
        element->SetNextStyleName(style->FValues.GetValue(kLineNextName));
        // Three cases: without a base line the element keeps the base it has, an empty line
        // removes it, and a name is stored as text for the second pass.
        if (hasBase) {
            if (base.isEmpty()) {
                ts->ADel(WPAT_STYLE_BASE_NAME);
                if (ts->Style() != 0) ts->ASetBaseStyle(0);
            } else {
                ts->ASetStringProp(WPAT_STYLE_BASE_NAME, base);
            }
        }
    }
    // Base-style names are resolved to ids once their styles exist.
    for (TWPRTFStyleElement* element : table->Elements()) {
        if (!element) continue;
        TWPTextStyle* ts = element->TextStyle();
        int32_t index = 0;
        if (!ts->AGet(WPAT_STYLE_BASE_NAME, index)) continue;
        TWPRTFStyleElement* target = byName.value(LowerKey(ts->ANumberToString(index)), nullptr);
        // A base name the table does not know stays stored, so a later update can still resolve
        // it.
        if (!target) continue;
        // A base that would close a loop becomes 0, no base. If A names B and B names A, the
        // element handled first gets its base and the other ends up without one.
        const int32_t id = BaseMakesLoop(element, target, byId) ? 0 : target->id();
        ts->ADel(WPAT_STYLE_BASE_NAME);
        if (ts->Style() != id) ts->ASetBaseStyle(id);
    }
    // The documents on the table show the changed styles.
    props->BroadcastToEngines(WPBROADCAST_STYLES_CHANGED);
}

} // namespace verbora
