#include "engine/model/style_sheet.h"

#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"
#include "platform/ascii_case.h"

#include <algorithm>

namespace verbora {

using kesto::platform::AsciiLower;
using kesto::platform::AsciiSameText;
using kesto::platform::AsciiUpper;

namespace {
constexpr int kMaxClassLength = 255;

QString TrimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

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
    if (FCollection && FCollection->FSelectedStyle == this) FCollection->FSelectedStyle = nullptr;
}

int TWPRTFStyleElement::Index() const {
    if (!FCollection) return -1;
    for (int i = 0; i < FCollection->Count(); ++i)
        if (FCollection->Items(i) == this) return i;
    return -1;
}

void TWPRTFStyleElement::SetName(const QString& value) {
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
    if (FLowercaseName.size() > 1 && FLowercaseName.startsWith(QLatin1Char('.')))
        FLowercaseName.remove(0, 1);
    FLowercaseNameLen = int32_t(FLowercaseName.size());
}

// ---------------------------------------------------------------------------
// TWPRTFStyleCollection

TWPRTFStyleCollection::TWPRTFStyleCollection(TWPRTFProps* RTFProps, TWPRTFStyleElementKind kind)
    : FStyleRTFProps(RTFProps), FElementKind(kind) {}

TWPRTFStyleCollection::~TWPRTFStyleCollection() {
    FLockMode.clear();
    Clear();
}

TWPRTFStyleElement* TWPRTFStyleCollection::Items(int index) const {
    return (index >= 0 && index < int(FItems.size())) ? FItems[index].get() : nullptr;
}

void TWPRTFStyleCollection::Clear() {
    if (FLockMode.contains(wpNeverClearStyles)) return;
    FItems.clear();
    FStyleNr = 100;
    FSelectedStyle = nullptr;
    FLastStyleI = -1;
    FLastStyleNr = 0;
    FNotAvailableStyles.clear();
}

bool TWPRTFStyleCollection::DeleteElement(TWPRTFStyleElement* element) {
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() != element) continue;
        FItems.erase(FItems.begin() + std::ptrdiff_t(i));
        FLastStyleI = -1;
        FLastStyleNr = 0;
        return true;
    }
    return false;
}

void TWPRTFStyleCollection::Set_OptimizedSearch(bool on) {
    FOptimizedSearch = on;
    if (!on) FNotAvailableStyles.clear();
}

TWPRTFStyleElement* TWPRTFStyleCollection::AppendElement(const QString& name, uint32_t UsedByMask) {
    auto element = std::make_unique<TWPRTFStyleElement>(this);
    TWPRTFStyleElement* e = element.get();
    FItems.push_back(std::move(element));
    e->FStyleID = ++FStyleNr;
    FCurrID = e->FStyleID;
    FCurrGroup = 0;
    e->FUsedBy = UsedByMask;
    e->SetName(name);
    return e;
}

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

TWPRTFStyleElement* TWPRTFStyleCollection::FindStyle(const QString& StyleName,
                                                     const QString& StyleClass,
                                                     uint32_t UsedByMask) {
    const QString failedKey = FailedKey(StyleName, StyleClass);
    if (FOptimizedSearch && FNotAvailableStyles.contains(failedKey)) return nullptr;

    auto matches = [&](const TWPRTFStyleElement* e, const QString& key) {
        return e && (e->FUsedBy & UsedByMask) != 0 && e->FLowercaseNameLen == key.size() &&
               e->FLowercaseName == key;
    };
    // Passes 2 and 3: the first with exactly this class part wins, else the
    // last match without a class part.
    auto classPass = [&](const QString& key) -> TWPRTFStyleElement* {
        TWPRTFStyleElement* provisional = nullptr;
        for (auto& item : FItems) {
            if (!matches(item.get(), key)) continue;
            if (!StyleClass.isEmpty() && item->FCSSClassName == StyleClass) return item.get();
            if (item->FCSSClassName.isEmpty()) {
                provisional = item.get();
                if (StyleClass.isEmpty()) return provisional;
            }
        }
        return provisional;
    };

    TWPRTFStyleElement* found = nullptr;
    if (!StyleName.isEmpty()) {
        if (StyleName.contains(QLatin1Char(' '))) {
            for (auto& item : FItems) {
                if (item && AsciiSameText(item->FFullName, StyleName)) {
                    found = item.get();
                    break;
                }
            }
        } else {
            QString base = AsciiLower(StyleName);
            if (StyleName.startsWith(QLatin1Char('.')))
                base = AsciiLower(QStringView(StyleName).mid(1).left(kMaxClassLength));
            if (StyleClass.isEmpty()) {
                for (auto& item : FItems)
                    if (matches(item.get(), base) && item->FCSSClassName.isEmpty())
                        found = item.get();
            } else {
                const QString key = AsciiLower(StyleClass) + QLatin1Char('.') + base;
                for (auto& item : FItems) {
                    if (matches(item.get(), key)) {
                        found = item.get();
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
    for (auto& item : FItems)
        if (item && item->FStyleID == StyleNr) return item.get();
    return nullptr;
}

TWPRTFStyleElement* TWPRTFStyleCollection::GetStyle(const QString& StyleName) const {
    for (auto& item : FItems)
        if (item && AsciiSameText(item->Name(), StyleName)) return item.get();
    return nullptr;
}

QString TWPRTFStyleCollection::GetStyleName(int32_t StyleNr) const {
    TWPRTFStyleElement* e = GetStyle(StyleNr);
    return e ? e->Name() : QString();
}

TWPTextStyle* TWPRTFStyleCollection::GetTextStyle(int32_t StyleNr) {
    if (StyleNr == FLastStyleNr && FLastStyleI >= 0 && FLastStyleI < Count()) {
        TWPRTFStyleElement* e = FItems[FLastStyleI].get();
        if (e && e->FStyleID == StyleNr) return e->GetTextStyle();
    }
    for (int i = 0; i < Count(); ++i) {
        TWPRTFStyleElement* e = FItems[i].get();
        if (e && e->FStyleID == StyleNr) {
            FLastStyleNr = StyleNr;
            FLastStyleI = i;
            return e->GetTextStyle();
        }
    }
    return nullptr;
}

int32_t TWPRTFStyleCollection::GetID(TWPTextStyle* Style) const {
    if (!Style) return 0;
    for (auto& item : FItems)
        if (item && item->FTextStyle.get() == Style) return item->FStyleID;
    return 0;
}

int32_t TWPRTFStyleCollection::GetID(const QString& StyleName) const {
    if (StyleName.isEmpty()) return 0;
    TWPRTFStyleElement* e = GetStyle(StyleName);
    return e ? e->FStyleID : 0;
}

TWCheckStyleIntegrityResult TWPRTFStyleCollection::CheckStyleIntegrity(TWPTextStyle* First,
                                                                       int32_t StyleNr) const {
    if (StyleNr == 0) return wpStyleOk;
    TWPRTFStyleElement* e = GetStyle(StyleNr);
    if (!e) return wpStyleUnknown;
    if (e->FTextStyle.get() == First) return wpStyleCircularReference;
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

void TWPRTFStyleCollection::Assign(TWPRTFStyleCollection* source) {
    FNotAvailableStyles.clear();
    if (!source || source == this) return;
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
        for (auto& src : source->FItems) {
            if (!src) continue;
            TWPRTFStyleElement* here = GetStyle(src->Name());
            if (!here) continue;
            copyFields(here, src.get());
            here->FTextStyle->Assign(src->FTextStyle.get());
        }
        return;
    }
    Clear();
    for (auto& src : source->FItems) {
        auto element = std::make_unique<TWPRTFStyleElement>(this);
        TWPRTFStyleElement* e = element.get();
        FItems.push_back(std::move(element));
        e->FStyleID = src->FStyleID;
        copyFields(e, src.get());
        e->FTextStyle->Assign(src->FTextStyle.get());
        e->FTextStyle->SetName(src->FTextStyle->Name());
        e->FTextStyle->ASetBaseStyle(0);
        e->FTextStyle->ADel(WPAT_STYLE_NEXT);
    }
    // Base styles and following styles go by name, now that every element
    // exists here.
    for (size_t i = 0; i < FItems.size(); ++i) {
        TWPTextStyle* from = source->FItems[i]->FTextStyle.get();
        TWPTextStyle* to = FItems[i]->FTextStyle.get();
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
    FStyleNr = source->FStyleNr;
    FCurrID = source->FCurrID;
    FCurrGroup = source->FCurrGroup;
    FLastStyleNr = source->FLastStyleNr;
    FLastStyleI = source->FLastStyleI;
    FSelectedStyle = nullptr;
}

} // namespace verbora
