/*
 * Forwards requests for form texts, string lists and single strings to one store, and keeps a
 * single engine-wide adapter to such a store. LoadLocalizedVCLStrings pulls texts through that
 * adapter into the message, text-block kind and page-range tables, building each key from a prefix
 * and a value name. It then derives the dialogs' unit from a message. SetWPLocalizationInterface
 * has to run before it for a store's texts to arrive.
 */
#include "engine/accessories/localization_interface.h"

#include "engine/accessories/message_names_p.h"
#include "engine/model/edit_units.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"

#include <typeinfo>

namespace verbora {

namespace {
// A function-local static is built on first use, so the holder is ready even for a caller that
// runs during static initialisation.
std::unique_ptr<TWPLocalizationInterface>& GlobalInterface() {
    static std::unique_ptr<TWPLocalizationInterface> value;
    return value;
}

const QString kLanguageEntry = QStringLiteral("WPLocalizeLanguage");
// Kinds and ranges lie one level below the messages: the message meUnitCm has the key
// "WPString/meUnitCm", kind 1 the key "WPString/HFK/wpIsHeader".
const QString kMessagePrefix = QStringLiteral("WPString/");
const QString kKindPrefix = QStringLiteral("WPString/HFK/");
const QString kRangePrefix = QStringLiteral("WPString/HFR/");

// The text-block kinds and page ranges by the names of their values.
constexpr const char* kKindNames[kTextBlockKindNameCount] = {
    "wpIsBody",       "wpIsHeader",  "wpIsFooter",        "wpIsFootnote",
    "wpIsLoadedBody", "wpIsDeleted", "wpIsOwnerSelected",
};
// clang-format off
constexpr const char* kRangeNames[WPPageRangeCaptionCount] = {
    "wpraOnAllPages",    "wpraOnOddPages",     "wpraOnEvenPages",
    "wpraOnFirstPage",   "wpraOnLastPage",     "wpraNotOnFirstAndLastPages",
    "wpraNotOnLastPage", "wpraNamed",          "wpraIgnored",
    "wpraNotOnFirstPage", "wpraOnGivenPageNr", "wpraTemporary",
};
// clang-format on
} // namespace

// IWPUnknown is a virtual base, so only dynamic_cast can get from it to the store. FInterface is a
// plain pointer: the store is not owned and has to outlive the adapter.
TWPLocalizationInterface::TWPLocalizationInterface(IWPUnknown& WPLocalizationInterface)
    : FInterface(&dynamic_cast<IWPLocalizationInterface&>(WPLocalizationInterface)) {}

void TWPLocalizationInterface::SaveForm(const QString& Name, QWidget* Form, bool Menus,
                                        bool Captions, bool Hints) {
    if (FInterface) FInterface->SaveForm(Name, Form, Menus, Captions, Hints);
}
void TWPLocalizationInterface::LoadForm(const QString& Name, QWidget* Form, bool Menus,
                                        bool Captions, bool Hints) {
    if (FInterface) FInterface->LoadForm(Name, Form, Menus, Captions, Hints);
}
void TWPLocalizationInterface::SaveStrings(const QString& Name, const QStringList& Entries,
                                           int Charset) {
    if (FInterface) FInterface->SaveStrings(Name, Entries, Charset);
}
bool TWPLocalizationInterface::LoadStrings(const QString& Name, QStringList& Entries,
                                           int& Charset) {
    return FInterface && FInterface->LoadStrings(Name, Entries, Charset);
}
void TWPLocalizationInterface::SaveString(const QString& Name, const QString& Text, int Charset) {
    if (FInterface) FInterface->SaveString(Name, Text, Charset);
}
bool TWPLocalizationInterface::LoadString(const QString& Name, QString& Text, int& Charset) {
    return FInterface && FInterface->LoadString(Name, Text, Charset);
}

QString TWPLocalizationInterface::Language() {
    QString text;
    int charset = 0;
    return LoadString(kLanguageEntry, text, charset) ? text : QString();
}

TWPLocalizationInterface* WPLocalizationInterface() {
    return GlobalInterface().get();
}

// The swap leaves the old adapter in value, and returning it passes ownership to the caller. If
// the caller drops the result, the old adapter is destroyed and pointers obtained earlier from
// WPLocalizationInterface() dangle.
std::unique_ptr<TWPLocalizationInterface>
SetWPLocalizationInterface(std::unique_ptr<TWPLocalizationInterface> value) {
    std::swap(value, GlobalInterface());
    return value;
}

QString EngineMessageName(int id) {
    if (id < 0 || id >= WPVCLStringCount) return QString();
    return QString::fromLatin1(kEngineMessageNames[id]);
}

bool LoadLocalizedVCLStrings() {
    TWPLocalizationInterface* loc = WPLocalizationInterface();
    if (loc) {
        QString text;
        int charset = 0;
        // A message the store lacks keeps the text it had, because the setter runs only after a
        // successful load. Loading a store with gaps over another one therefore leaves a mix of
        // both.
        for (int id = 0; id < WPVCLStringCount; ++id)
            if (loc->LoadString(kMessagePrefix + QString::fromLatin1(kEngineMessageNames[id]), text,
                                charset))
                SetEngineMessage(TWPVCLString(id), text);
        for (int kind = 0; kind < kTextBlockKindNameCount; ++kind)
            if (loc->LoadString(kKindPrefix + QString::fromLatin1(kKindNames[kind]), text, charset))
                SetTextBlockKindName(kind, text);
        for (int range = 0; range < WPPageRangeCaptionCount; ++range)
            if (loc->LoadString(kRangePrefix + QString::fromLatin1(kRangeNames[range]), text,
                                charset))
                SetPageRangeCaption(range, text);
    }
    // Read after the loops, so that a unit text just loaded counts. Any text other than the two
    // words leaves the unit as it was.
    const QString unit = GetEngineMessage(meDefaultUnit_INCH_or_CM);
    if (unit.compare(QLatin1String("INCH"), Qt::CaseInsensitive) == 0)
        SetDefaultDialogUnit(euInch);
    else if (unit.compare(QLatin1String("CM"), Qt::CaseInsensitive) == 0)
        SetDefaultDialogUnit(euCm);
    return loc != nullptr;
}

} // namespace verbora
