#pragma once
// The data fields a report template may use, one list per data set, and
// the field menu the band editor offers from them; and the parser of the
// field-text syntax ("Name \"shown\" +switch ?cond=value @formula") that
// the merge unit installs as the field-merge unit's parse hook.
#include "platform/owned_collection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;

namespace verbora {

class TWPSuperMerge;

// One field list of one data set.
class TDIRezoduzoFields : public kesto::platform::CollectionItem {
public:
    TDIRezoduzoFields() = default;

    const QString& ParentDatasetName() const { return FParentDatasetName; }
    void SetParentDatasetName(const QString& x) { FParentDatasetName = x; }
    // The caption of the data set's submenu.
    const QString& ParentDatasetDescription() const { return FParentDatasetDescription; }
    void SetParentDatasetDescription(const QString& x) { FParentDatasetDescription = x; }
    // One field per line: a name, optionally "=" and the caption to show.
    const QStringList& FieldNames() const { return FFieldNames; }
    void SetFieldNames(const QStringList& x) { FFieldNames = x; }
    // The alias of a group the cursor must be inside for these fields to
    // be offered; empty: everywhere.
    const QString& RequiredParentGroup() const { return FRequiredParentGroup; }
    void SetRequiredParentGroup(const QString& x) { FRequiredParentGroup = x; }

    // The field names joined by ", ", each behind "set." when the item
    // names a data set.
    QString DisplayName() const;
    void Assign(const kesto::platform::CollectionItem& source) override;

private:
    QString FParentDatasetName;
    QString FParentDatasetDescription;
    QStringList FFieldNames;
    QString FRequiredParentGroup;
};

// Called with the menu item the user chose; its data holds the tag.
using TWPFieldMenuClickEvent = std::function<void(QAction* Item)>;

class TDIRezoduzoFieldsCollection : public kesto::platform::OwnedCollection<TDIRezoduzoFields> {
public:
    TDIRezoduzoFieldsCollection(void* Owner, TWPSuperMerge* SuperMerge)
        : FOwner(Owner), FSuperMerge(SuperMerge) {}

    void* Owner() const { return FOwner; }
    TWPSuperMerge* SuperMerge() const { return FSuperMerge; }
    // Field names are used without the data-set prefix.
    bool SimpleFieldNames() const { return FSimpleFieldNames; }
    void SetSimpleFieldNames(bool x) { FSimpleFieldNames = x; }

    // A new item with these values; the names in their order.
    TDIRezoduzoFields* AddFields(const QString& ParentDatasetName,
                                 const QString& ParentDatasetDescription,
                                 const QStringList& FieldNames,
                                 const QString& RequiredParentGroup = QString());
    // nullptr for a bad index.
    TDIRezoduzoFields* GetItem(int index) const { return Items(index); }
    // The item at index copies x; a bad index raises the list-index error.
    void SetItem(int index, const TDIRezoduzoFields& x);

    // Appends the field items to Menu: one submenu per data-set
    // description (sorted; an empty description puts its fields straight
    // into Menu), a caption offered twice under one description only
    // once, and a submenu that got no field disabled. Each item's data is
    // its tag (item index x 65536 + field index).
    void AppendToMenu(QMenu* Menu, const TWPFieldMenuClickEvent& OnClickEvent);
    // The field line behind a tag, with "set." in front unless
    // SimpleFieldNames is set or the item names no data set; empty for a
    // tag out of range.
    QString GetFieldName(int32_t IndexTag) const;

    // Tags hold the field index in 16 bits: lines beyond are not offered.
    static constexpr int kMaxFieldsPerItem = 0xFFFF;

private:
    void* FOwner = nullptr;
    bool FSimpleFieldNames = false;
    TWPSuperMerge* FSuperMerge = nullptr;
};

// Result bits of ParseMergeFieldText.
inline constexpr uint8_t kFieldTextNoName = 1;
inline constexpr uint8_t kFieldTextBadCondition = 4;
inline constexpr uint8_t kFieldTextStrayLetter = 8;
inline constexpr uint8_t kFieldTextOpenDisplay = 16;

// Splits a field text into its name, the display text in double quotes,
// the switches ("+", "-", "\" ...) and conditions ("?name=value") added
// to Switches (when given), and the formula behind the last "@". The
// result holds the bits above for what was malformed.
uint8_t ParseMergeFieldText(bool BlankEndsName, const QString& Text, QString& Name,
                            QStringList* Switches, QString& Formula, QString& Display);

} // namespace verbora
