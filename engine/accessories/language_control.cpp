/*
 * Stores and fetches user-interface texts in an XML tree under /entry/language/name, and picks the
 * language from the system locale. Strings, string lists and whole forms go through EntryPath, so
 * changing the current language redirects later saves and loads to another branch. Saving a form
 * writes one element for each named component, holding caption, hint and radio items as short
 * parameters; loading matches those elements back to controls by lower-case name. Hooks around and
 * inside both passes can add to or replace the default handling. A language file has to be loaded
 * before automatic selection, which accepts a language only if its branch exists in the tree.
 */
#include "engine/accessories/language_control.h"

#include "engine/accessories/radio_group.h"
#include "platform/graphics/measure_device.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace verbora {

namespace {

// A reserved name: LoadString answers it with the current language code and does not look into the
// tree.
const QString kLanguageEntryName = QStringLiteral("WPLocalizeLanguage");
// These short names are the parameter names inside stored language data; changing one makes texts
// saved earlier unreachable. Radio items append their index to the prefix, giving I0, I1 and so
// on.
const QString kCaption = QStringLiteral("C");
const QString kHint = QStringLiteral("H");
const QString kCharset = QStringLiteral("CS");
const QString kItemPrefix = QStringLiteral("I");
using kesto::platform::DEFAULT_CHARSET;

// At most one control is active in the process. The pointer does not own it; the destructor clears
// it so that it cannot dangle.
TWPLanguageControl* g_activeControl = nullptr;

struct LocaleName {
    // The locale id in decimal: 1031 is 0x0407, primary language 7 with sub-language 1.
    int id;
    const char* name;
};
// Searched by id from the top. The wording matters beyond display, because WPAutoLocalize looks
// for words such as "German" in these names to choose the language code.
constexpr LocaleName kLocaleNames[] = {
    {0, "Language Neutral"},
    {1024, "Process Default Language"},
    {1025, "Arabic (Saudi Arabia)"},
    {1026, "Bulgarian"},
    {1027, "Catalan"},
    {1028, "Chinese (Taiwan)"},
    {1029, "Czech"},
    {1030, "Danish"},
    {1031, "German (Standard)"},
    {1032, "Greek"},
    {1033, "English (United States)"},
    {1034, "Spanish (Traditional Sort)"},
    {1035, "Finnish"},
    {1036, "French (Standard)"},
    {1037, "Hebrew"},
    {1038, "Hungarian"},
    {1039, "Icelandic"},
    {1040, "Italian (Standard)"},
    {1041, "Japanese"},
    {1042, "Korean"},
    {1043, "Dutch (Standard)"},
    {1044, "Norwegian (Bokmal)"},
    {1045, "Polish"},
    {1046, "Portuguese (Brazilian)"},
    {1048, "Romanian"},
    {1049, "Russian"},
    {1050, "Croatian"},
    {1051, "Slovak"},
    {1052, "Albanian"},
    {1053, "Swedish"},
    {1054, "Thai"},
    {1055, "Turkish"},
    {1057, "Indonesian"},
    {1058, "Ukrainian"},
    {1059, "Belarusian"},
    {1060, "Slovenian"},
    {1061, "Estonian"},
    {1062, "Latvian"},
    {1063, "Lithuanian"},
    {1065, "Farsi"},
    {1069, "Basque"},
    {1078, "Afrikaans"},
    {1080, "Faeroese"},
    {2049, "Arabic (Iraq)"},
    {2052, "Chinese (PRC)"},
    {2055, "German (Swiss)"},
    {2057, "English (United Kingdom)"},
    {2058, "Spanish (Mexican)"},
    {2060, "French (Belgian)"},
    {2064, "Italian (Swiss)"},
    {2066, "Korean (JoHab)"},
    {2067, "Dutch (Belgian)"},
    {2068, "Norwegian (Nynorsk)"},
    {2070, "Portuguese (Standard)"},
    {2074, "Serbian"},
    {2077, "Swedish (Finland)"},
    {3073, "Arabic (Egypt)"},
    {3076, "Chinese (Hong Kong)"},
    {3079, "German (Austrian)"},
    {3081, "English (Australian)"},
    {3082, "Spanish (Modern Sort)"},
    {3084, "French (Canadian)"},
    {4097, "Arabic (Libya)"},
    {4100, "Chinese (Singapore)"},
    {4103, "German (Luxembourg)"},
    {4105, "English (Canadian)"},
    {4106, "Spanish (Guatemala)"},
    {4108, "French (Swiss)"},
    {5121, "Arabic (Algeria)"},
    {5127, "German (Liechtenstein)"},
    {5129, "English (New Zealand)"},
    {5130, "Spanish (Costa Rica)"},
    {5132, "French (Luxembourg)"},
    {6145, "Arabic (Morocco)"},
    {6153, "English (Ireland)"},
    {6154, "Spanish (Panama)"},
    {7169, "Arabic (Tunisia)"},
    {7177, "English (South Africa)"},
    {7178, "Spanish (Dominican Republic)"},
    {8193, "Arabic (Oman)"},
    {8201, "English (Jamaica)"},
    {8202, "Spanish (Venezuela)"},
    {9217, "Arabic (Yemen)"},
    {9225, "English (Caribbean)"},
    {9226, "Spanish (Colombia)"},
    {10241, "Arabic (Syria)"},
    {10249, "English (Belize)"},
    {10250, "Spanish (Peru)"},
    {11265, "Arabic (Jordan)"},
    {11273, "English (Trinidad)"},
    {11274, "Spanish (Argentina)"},
    {12289, "Arabic (Lebanon)"},
    {12298, "Spanish (Ecuador)"},
    {13313, "Arabic (Kuwait)"},
    {13322, "Spanish (Chile)"},
    {14337, "Arabic (U.A.E.)"},
    {14346, "Spanish (Uruguay)"},
    {15361, "Arabic (Bahrain)"},
    {15370, "Spanish (Paraguay)"},
    {16385, "Arabic (Qatar)"},
    {16394, "Spanish (Bolivia)"},
    {17418, "Spanish (El Salvador)"},
    {18442, "Spanish (Honduras)"},
    {19466, "Spanish (Nicaragua)"},
    {20490, "Spanish (Puerto Rico)"},
};

// The language codes chosen by a word of the language's English name.
constexpr std::pair<const char*, const char*> kLanguageCodes[] = {
    {"German", "DE"},  {"French", "FR"},     {"Spanish", "ES"}, {"Dutch", "NL"},
    {"Italian", "IT"}, {"Portuguese", "PO"}, {"Danish", "DA"},  {"Czech", "CZ"},
};

// Locale ids are the primary language in the low ten bits and the
// sub-language (the territory's variant) above.
struct LanguageId {
    QLocale::Language language;
    // Not unique: Croatian and Serbian share 0x1A, and both Norwegian forms share 0x14. The
    // sub-language tells them apart, so Serbian in Serbia becomes 2074 while Croatian stays at
    // 1050.
    int primary;
};
// clang-format off
constexpr LanguageId kPrimaryIds[] = {
    {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},  {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},     {QLocale::Greek, 0x08},      {QLocale::English, 0x09},
    {QLocale::Spanish, 0x0A},    {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
    {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},  {QLocale::Icelandic, 0x0F},
    {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
    {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14},
    {QLocale::NorwegianNynorsk, 0x14},                        {QLocale::Polish, 0x15},
    {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
    {QLocale::Croatian, 0x1A},   {QLocale::Serbian, 0x1A},    {QLocale::Slovak, 0x1B},
    {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},    {QLocale::Thai, 0x1E},
    {QLocale::Turkish, 0x1F},    {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
    {QLocale::Belarusian, 0x23}, {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
    {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27}, {QLocale::Persian, 0x29},
    {QLocale::Basque, 0x2D},     {QLocale::Afrikaans, 0x36},  {QLocale::Faroese, 0x38},
};
// clang-format on
struct TerritoryId {
    // Matched by Qt language rather than by primary id, since two languages can share one primary
    // id.
    QLocale::Language language;
    QLocale::Territory territory;
    // Goes above the low ten bits of the id. A pair missing from the table counts as 1.
    int sub;
};
// The variants other than the first (sub-language 1) that the table names.
// clang-format off
constexpr TerritoryId kSubIds[] = {
    {QLocale::German, QLocale::Switzerland, 2},     {QLocale::German, QLocale::Austria, 3},
    {QLocale::German, QLocale::Luxembourg, 4},      {QLocale::German, QLocale::Liechtenstein, 5},
    {QLocale::English, QLocale::UnitedKingdom, 2},  {QLocale::English, QLocale::Australia, 3},
    {QLocale::English, QLocale::Canada, 4},         {QLocale::English, QLocale::NewZealand, 5},
    {QLocale::English, QLocale::Ireland, 6},        {QLocale::English, QLocale::SouthAfrica, 7},
    {QLocale::English, QLocale::Jamaica, 8},        {QLocale::English, QLocale::Belize, 10},
    {QLocale::English, QLocale::TrinidadAndTobago, 11},
    {QLocale::French, QLocale::Belgium, 2},         {QLocale::French, QLocale::Canada, 3},
    {QLocale::French, QLocale::Switzerland, 4},     {QLocale::French, QLocale::Luxembourg, 5},
    {QLocale::Italian, QLocale::Switzerland, 2},    {QLocale::Dutch, QLocale::Belgium, 2},
    {QLocale::Portuguese, QLocale::Portugal, 2},    {QLocale::Swedish, QLocale::Finland, 2},
    {QLocale::Spanish, QLocale::Mexico, 2},         {QLocale::Spanish, QLocale::Spain, 3},
    {QLocale::Spanish, QLocale::Guatemala, 4},      {QLocale::Spanish, QLocale::CostaRica, 5},
    {QLocale::Spanish, QLocale::Panama, 6},         {QLocale::Spanish, QLocale::DominicanRepublic, 7},
    {QLocale::Spanish, QLocale::Venezuela, 8},      {QLocale::Spanish, QLocale::Colombia, 9},
    {QLocale::Spanish, QLocale::Peru, 10},          {QLocale::Spanish, QLocale::Argentina, 11},
    {QLocale::Spanish, QLocale::Ecuador, 12},       {QLocale::Spanish, QLocale::Chile, 13},
    {QLocale::Spanish, QLocale::Uruguay, 14},       {QLocale::Spanish, QLocale::Paraguay, 15},
    {QLocale::Spanish, QLocale::Bolivia, 16},       {QLocale::Spanish, QLocale::ElSalvador, 17},
    {QLocale::Spanish, QLocale::Honduras, 18},      {QLocale::Spanish, QLocale::Nicaragua, 19},
    {QLocale::Spanish, QLocale::PuertoRico, 20},    {QLocale::Chinese, QLocale::China, 2},
    {QLocale::Chinese, QLocale::HongKong, 3},       {QLocale::Chinese, QLocale::Singapore, 4},
    {QLocale::Serbian, QLocale::Serbia, 2},         {QLocale::NorwegianNynorsk, QLocale::Norway, 2},
    {QLocale::Arabic, QLocale::Iraq, 2},            {QLocale::Arabic, QLocale::Egypt, 3},
    {QLocale::Arabic, QLocale::Libya, 4},           {QLocale::Arabic, QLocale::Algeria, 5},
    {QLocale::Arabic, QLocale::Morocco, 6},         {QLocale::Arabic, QLocale::Tunisia, 7},
    {QLocale::Arabic, QLocale::Oman, 8},            {QLocale::Arabic, QLocale::Yemen, 9},
    {QLocale::Arabic, QLocale::Syria, 10},          {QLocale::Arabic, QLocale::Jordan, 11},
    {QLocale::Arabic, QLocale::Lebanon, 12},        {QLocale::Arabic, QLocale::Kuwait, 13},
    {QLocale::Arabic, QLocale::UnitedArabEmirates, 14},
    {QLocale::Arabic, QLocale::Bahrain, 15},        {QLocale::Arabic, QLocale::Qatar, 16},
};
// clang-format on

// The property that is a control's caption: a form's title, a group's
// title, a label's or button's or menu item's text; nullptr for controls
// without one (edits keep their text).
const char* CaptionProperty(const QObject* o) {
    // Group boxes are asked first because their text lives in "title", not in "text".
    if (qobject_cast<const QGroupBox*>(o)) return "title";
    if (qobject_cast<const QLabel*>(o) || qobject_cast<const QAbstractButton*>(o) ||
        qobject_cast<const QAction*>(o))
        return "text";
    return nullptr;
}
const char* HintProperty(const QObject* o) {
    // Widgets and actions both have a tool tip, so menus, which have no caption property here, can
    // still carry a hint.
    if (qobject_cast<const QWidget*>(o) || qobject_cast<const QAction*>(o)) return "toolTip";
    return nullptr;
}

QString ReadString(const QObject* o, const char* property) {
    // A null property name means the control has no such text and reads as empty; WriteString
    // likewise does nothing then. Callers can therefore pass the result of CaptionProperty or
    // HintProperty unchecked.
    return property ? o->property(property).toString() : QString();
}
void WriteString(QObject* o, const char* property, const QString& value) {
    if (property) o->setProperty(property, value);
}

bool IsMenu(const QObject* o) {
    return qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o);
}
bool IsMenuItem(const QObject* o) {
    if (!qobject_cast<const QAction*>(o)) return false;
    // Ownership decides, not where the action appears: an action owned by the form but shown in a
    // menu counts as an ordinary component.
    return IsMenu(o->parent());
}
// A menu's first-level items.
QList<QAction*> MenuItems(QObject* menu) {
    if (auto* m = qobject_cast<QMenu*>(menu)) return m->actions();
    if (auto* b = qobject_cast<QMenuBar*>(menu)) return b->actions();
    return {};
}
// The components of a form in ownership order; Qt's own helpers (named
// "qt_..." or "_q_...") are none of them.
QList<QObject*> FormComponents(QWidget* form) {
    // The search is recursive, so controls nested in panels and actions inside menus are included.
    QList<QObject*> all = form->findChildren<QObject*>();
    all.removeIf([](QObject* o) {
        const QString& name = o->objectName();
        // Unnamed objects drop out because the object name serves as the element's tag and as the
        // lookup key when loading.
        return name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
               name.startsWith(QLatin1String("_q_"));
    });
    return all;
}

// Leaves value untouched when the text is no whole number, so callers set their fallback
// beforehand. " 12 " gives 12; "12x" and an empty text return false.
bool ReadInt(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok) value = v;
    return ok;
}

} // namespace

TWPLanguageControl::TWPLanguageControl() {
    AutoCreateClosedTags = true;
    HTMLMode = false;
    DontSaveEmptyTags = true;
    // The root element of the tree: with language "DE" the entry "Main" is found at /loc/DE/Main.
    FEntry = QStringLiteral("loc");
}

TWPLanguageControl::~TWPLanguageControl() {
    if (g_activeControl == this) g_activeControl = nullptr;
}

// Removes the first ampersand, so a menu caption such as "&DE" can be passed directly and gives
// "DE". A second ampersand would stay in the code.
void TWPLanguageControl::SetGlobalLanguage(const QString& value) {
    QString code = value;
    const int amp = code.indexOf(QLatin1Char('&'));
    if (amp >= 0) code.remove(amp, 1);
    if (code != WPLocalizeLanguage) WPLocalizeLanguage = code;
}

bool TWPLanguageControl::Active() const {
    return g_activeControl == this;
}

// Switching on replaces whichever control was active. Switching off takes effect only for the
// active control, so an inactive one cannot disable another.
void TWPLanguageControl::SetActive(bool value) {
    if (value)
        g_activeControl = this;
    else if (g_activeControl == this)
        g_activeControl = nullptr;
}

// Reads the current language at the moment of the call; a language change between saving and
// loading therefore leads to a different branch.
QByteArray TWPLanguageControl::EntryPath(const QString& Name) const {
    return XMLTextToBytes(QLatin1Char('/') + FEntry + QLatin1Char('/') + WPLocalizeLanguage +
                          QLatin1Char('/') + Name);
}

// Callers treat null as "no such entry" for the current language; there is no fallback to another
// language here.
TWPXMLOneLevel* TWPLanguageControl::EntryElement(const QString& Name) {
    return Tree()->FindPath(EntryPath(Name));
}

bool TWPLanguageControl::LoadLanguageFile(const QString& fileName) {
    // A folder or a FIFO is never opened (a FIFO would wait for a writer);
    // the size is checked before anything is read.
    std::error_code ec;
    const std::filesystem::path path(fileName.toStdString());
    // The error_code forms report a missing or unreadable path as a plain false instead of
    // throwing. Each refusal in this method comes before LoadFromString, so a rejected file leaves
    // the current tree as it was.
    if (!std::filesystem::is_regular_file(path, ec) || ec) return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > uintmax_t(kMaxLanguageFileSize)) return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Asks for one byte more than allowed, to notice a file that grew after its size was checked:
    // at the limit it still loads, while one extra byte makes the result too long and is refused.
    QByteArray bytes = file.read(kMaxLanguageFileSize + 1);
    if (bytes.size() > kMaxLanguageFileSize) return false;
    LoadFromString(bytes);
    return true;
}

// --- strings ------------------------------------------------------------------------

void TWPLanguageControl::SaveString(const QString& Name, const QString& Text, int Charset) {
    TWPXMLOneLevel* e = Tree()->AddTagValue(EntryPath(Name), XMLTextToBytes(Text));
    // The charset is stored only when it is above DEFAULT_CHARSET. Without the parameter,
    // LoadString and LoadStrings leave the caller's charset alone.
    if (Charset > DEFAULT_CHARSET) e->AddParamI(kCharset, Charset);
}

// Returns false with both outputs untouched when the entry does not exist. Charset changes only if
// the entry stores one, so the caller should initialise it.
bool TWPLanguageControl::LoadString(const QString& Name, QString& Text, int& Charset) {
    if (Name == kLanguageEntryName) {
        Text = WPLocalizeLanguage;
        Charset = DEFAULT_CHARSET;
        return true;
    }
    TWPXMLOneLevel* e = EntryElement(Name);
    if (!e) return false;
    if (e->HasParam(kCharset)) {
        // A stored charset that is not a number ends up as 0, because ReadInt does not write on
        // failure.
        Charset = 0;
        ReadInt(e->GetParamValue(kCharset), Charset);
    }
    Text = e->ContentW();
    return true;
}

// The lines become parameters of a single element, in "name=value" form, and share it with the
// charset parameter. A line named CS would therefore be taken for the charset when loading.
void TWPLanguageControl::SaveStrings(const QString& Name, const QStringList& Entries, int Charset) {
    TWPXMLOneLevel* e = Tree()->AddTag(EntryPath(Name));
    e->MergeParamsDontFree(Entries);
    if (Charset > DEFAULT_CHARSET) e->AddParamI(kCharset, Charset);
}

bool TWPLanguageControl::LoadStrings(const QString& Name, QStringList& Entries, int& Charset) {
    TWPXMLOneLevel* e = EntryElement(Name);
    if (!e) return false;
    // Cleared only once the entry is known to exist, so a failed load keeps the caller's list.
    Entries.clear();
    for (const QString& line : e->Params()) {
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without an equals sign is a name as a whole. "CS=204" and "cs" are both dropped
        // as the charset, while "CSX=1" is kept.
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.compare(kCharset, Qt::CaseInsensitive) == 0) continue;
        Entries << line;
    }
    if (e->HasParam(kCharset)) {
        Charset = 0;
        ReadInt(e->GetParamValue(kCharset), Charset);
    }
    return true;
}

// --- forms --------------------------------------------------------------------------

void TWPLanguageControl::SaveForm(const QString& Name, QWidget* Form, bool Menus, bool Captions,
                                  bool Hints) {
    SaveFormEx(Name, Form, Menus, Captions, Hints);
}

// Writes the form's own title, hint and charset first, then one child element per named component.
// Returns null when the hook refuses, or when Form is null or no top-level window; AfterSaveForm
// does not run in those cases.
TWPXMLOneLevel* TWPLanguageControl::SaveFormEx(const QString& Name, QWidget* Form, bool Menus,
                                               bool Captions, bool Hints) {
    // Made ahead of the hook so that the hook can work on it. It stays in the tree even when the
    // save is then refused.
    TWPXMLOneLevel* element = Tree()->AddTag(EntryPath(Name));
    bool ignore = false;
    if (BeforeSaveForm) BeforeSaveForm(this, Form, element, ignore);
    if (ignore || !Form || !Form->isWindow()) return nullptr;
    // The form's own texts are written whatever Captions and Hints say; those two flags govern the
    // components below.
    element->SetParamValue(kCaption, Form->windowTitle());
    element->SetParamValue(kHint, Form->toolTip());
    const QVariant cs = Form->property(kFormCharsetProperty);
    // Unlike SaveString, this stores the default charset as well, so a stored form carries a
    // number here.
    element->SetParamValue(kCharset, QString::number(cs.isValid() ? cs.toInt() : DEFAULT_CHARSET));
    for (QObject* c : FormComponents(Form)) {
        const bool menuItem = IsMenuItem(c);
        if (menuItem && !Menus) continue;
        TWPXMLOneLevel* child = element->AddTag(XMLTextToBytes(c->objectName()));
        bool done = false, noDefault = false;
        // The hook may write its own parameters into the component's element. Setting noDefault
        // suppresses the standard texts below, while the element itself remains.
        if (WPLocalSaveObjectStrings) WPLocalSaveObjectStrings(c, child->Params(), done, noDefault);
        if (!noDefault) {
            if (Menus && IsMenu(c)) {
                // Covers one level only and nests the items under their menu. A submenu's items
                // are written when the submenu itself turns up as a named component.
                for (QAction* item : MenuItems(c)) {
                    if (item->objectName().isEmpty()) continue;
                    TWPXMLOneLevel* g = child->AddTag(XMLTextToBytes(item->objectName()));
                    g->SetParamValue(kCaption, item->text());
                    g->SetParamValue(kHint, item->toolTip());
                }
            } else if (!menuItem) {
                const QString caption = ReadString(c, CaptionProperty(c));
                if (Captions && !caption.isEmpty()) child->SetParamValue(kCaption, caption);
                const QString hint = ReadString(c, HintProperty(c));
                if (Hints && !hint.isEmpty()) child->SetParamValue(kHint, hint);
                // The item number is part of the parameter name: a group with three items stores
                // I0, I1 and I2. Reordering the items in the form makes stored translations land
                // on the wrong ones.
                if (auto* group = dynamic_cast<TWPRadioGroup*>(c)) {
                    const QStringList items = group->Items();
                    for (int i = 0; i < items.size(); ++i)
                        child->SetParamValue(kItemPrefix + QString::number(i), items[i]);
                }
            }
        }
        child->SetWriteLineBreak(true);
    }
    if (AfterSaveForm) AfterSaveForm(this, Form, element);
    return element;
}

// Applies the stored texts of the current language to an open or still hidden top-level window;
// for anything else it returns without calling a hook. With no stored element the form keeps its
// texts, but both form hooks still run.
void TWPLanguageControl::LoadForm(const QString& Name, QWidget* Form, bool Menus, bool, bool) {
    if (!Form || !Form->isWindow()) return;
    TWPXMLOneLevel* element = EntryElement(Name);
    bool ignore = false;
    if (BeforeLoadForm) BeforeLoadForm(this, Form, element, ignore);
    if (!ignore && element) {
        QString value;
        // An empty stored title or hint leaves the form's own text in place.
        if (!(value = element->GetParamValue(kCaption)).isEmpty()) Form->setWindowTitle(value);
        if (!(value = element->GetParamValue(kHint)).isEmpty()) Form->setToolTip(value);
        int cs = 0;
        // The property is set only from a readable number, so a missing charset does not overwrite
        // an earlier one with 0.
        if (ReadInt(element->GetParamValue(kCharset), cs))
            Form->setProperty(kFormCharsetProperty, cs);
        // One pass over the form: each element finds its control at once.
        QHash<QString, QObject*> byName;
        // Keys are lower case to match LowercaseName, which makes the lookup independent of case.
        // If two components share a name, the later one replaces the earlier in the table and
        // alone receives the text.
        for (QObject* c : FormComponents(Form))
            byName.insert(c->objectName().toLower(), c);
        for (int i = 0; i < element->Count(); ++i) {
            TWPXMLOneLevel* child = element->Items(i);
            if (child->IsText()) continue;
            QObject* c = byName.value(XMLBytesToText(child->LowercaseName()), nullptr);
            // Elements for controls the form no longer has are passed over, so older language data
            // still loads.
            if (!c) continue;
            if (Menus && IsMenu(c)) {
                for (QAction* item : MenuItems(c)) {
                    if (item->objectName().isEmpty()) continue;
                    // Items are found by object name, not by position, so a reordered menu still
                    // gets the right texts. Items without a stored element keep theirs.
                    TWPXMLOneLevel* g = child->Find(XMLTextToBytes(item->objectName()));
                    if (!g) continue;
                    item->setText(g->GetParamValue(kCaption));
                    item->setToolTip(g->GetParamValue(kHint));
                }
                // A menu is finished here; the per-object hook and the standard texts below are
                // not applied to it.
                continue;
            }
            if (IsMenuItem(c) && !Menus) continue;
            bool done = false, noDefault = false;
            // The hook sees the form element's list, as stored forms had it.
            if (WPLocalLOadObjectStrings)
                WPLocalLOadObjectStrings(c, element->Params(), done, noDefault);
            // The hook has dealt with this control, so its caption, hint and radio items stay as
            // the hook left them.
            if (noDefault) continue;
            if (const char* prop = CaptionProperty(c)) {
                QString caption = child->GetParamValue(kCaption);
                const QString current = ReadString(c, prop);
                // Keeps a label's trailing colon when the translation lacks it: a label showing
                // "Width:" with the stored text "Breite" becomes "Breite:". An empty translation
                // gets no colon, and one that already ends in a colon is not given a second.
                if (!caption.isEmpty() && !current.isEmpty() &&
                    current.endsWith(QLatin1Char(':')) && !caption.endsWith(QLatin1Char(':')))
                    caption += QLatin1Char(':');
                WriteString(c, prop, caption);
            }
            WriteString(c, HintProperty(c), child->GetParamValue(kHint));
            if (auto* group = dynamic_cast<TWPRadioGroup*>(c)) {
                // The group's present item count sets the limit: stored entries beyond it are
                // ignored, and the group never grows. With only I0 and I2 stored for three items,
                // the middle one keeps its text.
                const int n = int(group->Items().size());
                for (int k = 0; k < n; ++k) {
                    const QString item = child->GetParamValue(kItemPrefix + QString::number(k));
                    if (!item.isEmpty()) group->SetItem(k, item);
                }
            }
        }
    }
    // Runs even when the hook refused the load or no element was found, so a handler must be ready
    // for a null element.
    if (AfterLoadForm) AfterLoadForm(this, Form, element);
}

// --- choosing the language ----------------------------------------------------------

QString WPLocaleLanguageName(int localeId) {
    for (const LocaleName& l : kLocaleNames)
        if (l.id == localeId) return QString::fromLatin1(l.name);
    return QString();
}

int WPSystemLocaleId() {
    return WPLocaleIdOf(QLocale::system());
}

// Joins the primary language with the territory's variant: German in Austria gives (3 << 10) | 7 =
// 3079, French in France (1 << 10) | 12 = 1036. A language missing from the table gives 0, which
// the name table lists as "Language Neutral".
int WPLocaleIdOf(const QLocale& system) {
    int primary = 0;
    for (const LanguageId& l : kPrimaryIds)
        if (l.language == system.language()) {
            primary = l.primary;
            break;
        }
    if (!primary) return 0;
    // The first variant stands for territories the table does not name, so German in Belgium gives
    // 1031, the same id as German in Germany.
    int sub = 1;
    for (const TerritoryId& t : kSubIds)
        if (t.language == system.language() && t.territory == system.territory()) {
            sub = t.sub;
            break;
        }
    return (sub << 10) | primary;
}

void TWPLanguageControl::WPAutoLocalize() {
    WPAutoLocalize(WPSystemLocaleId());
}

// Goes from id to English name to code: 3079 is "German (Austrian)", contains "German" and gives
// "DE". The territory plays no part in the choice. Names without a listed word, such as "Polish"
// or "Unknown", give "EN".
void TWPLanguageControl::WPAutoLocalize(int localeId) {
    // An id outside the table has no version resource to fall back on here.
    QString name = WPLocaleLanguageName(localeId);
    if (name.isEmpty()) name = QStringLiteral("Unknown");
    QString code = QStringLiteral("EN");
    // The first matching word wins, so the order of the table would matter if a name ever
    // contained two of them.
    for (const auto& [word, lang] : kLanguageCodes)
        if (name.contains(QLatin1String(word))) {
            code = QString::fromLatin1(lang);
            break;
        }
    // A language is taken only if the loaded tree has a branch for it. Otherwise the current one
    // is kept, which is also what happens when this runs before the language data is loaded.
    if (!Tree()->FindPath(XMLTextToBytes(QLatin1Char('/') + FEntry + QLatin1Char('/') + code)))
        code = WPLocalizeLanguage;
    SetGlobalLanguage(code);
}

} // namespace verbora
