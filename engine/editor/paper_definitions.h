#pragma once
// TWPPaperDefinitionCollection: the named paper sizes an editor offers to
// the page-setup dialog. The list is filled from the printer's stock papers
// or, failing that, from a built-in list; entries marked Locked survive a
// refill. Sizes are twips, portrait.
#include "platform/owned_collection.h"

#include <QString>

#include <cstdint>

namespace verbora {

class TWPCustomRtfEdit;

// The driver's code for a size given by width and height: an entry of this
// code is the last choice of FindWH.
inline constexpr int32_t kPaperCodeUserDefined = 256;

class TWPPaperDefinition : public kesto::platform::CollectionItem {
public:
    TWPPaperDefinition() = default;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& DisplayName() const { return FDisplayName; }
    void SetDisplayName(const QString& value) { FDisplayName = value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t value) { FWidth = value; }
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t value) { FHeight = value; }
    // The printer driver's paper number; -1 for sizes without one.
    int32_t DEFCode() const { return FDEFCode; }
    void SetDEFCode(int32_t value) { FDEFCode = value; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }

    // "Name=DisplayName: Width X Height", as the dialog lists it.
    QString DisplayText() const;
    // Copies the six values of another paper definition; any other item is
    // refused by the base.
    void Assign(const kesto::platform::CollectionItem& source) override;

private:
    QString FName, FDisplayName;
    int32_t FWidth = 0, FHeight = 0;
    int32_t FDEFCode = 0;
    bool FLocked = false;
};

class TWPPaperDefinitionCollection : public kesto::platform::OwnedCollection<TWPPaperDefinition> {
public:
    explicit TWPPaperDefinitionCollection(TWPCustomRtfEdit* Owner = nullptr) : FOwner(Owner) {}
    ~TWPPaperDefinitionCollection() override { Clear(); }

    TWPCustomRtfEdit* Owner() const { return FOwner; }
    // Writing an item assigns the values of `value`; a bad index does
    // nothing.
    void SetItems(int index, const TWPPaperDefinition& value);

    // Refills the list: drops the entries that are not locked, then adds
    // the printer's papers (FromPrinter, unless the owner's print options
    // forbid asking) or, when that gave nothing and the list is empty, the
    // built-in sizes. Does nothing at all when no printer is installed.
    void Init(bool FromPrinter);
    // The highest index whose DEFCode equals DEFCode, or -1.
    int FindDEF(int32_t DEFCode) const;
    // The last entry of the size W x H (both within 13 twips), preferring
    // codes other than 0 and the user-defined code; -1 when none.
    int FindWH(int32_t W, int32_t H) const;

private:
    // Adds the printer's papers; true when the printer listed any.
    bool AddPrinterPapers();
    void AddBuiltInPapers();

    TWPCustomRtfEdit* FOwner;
};

} // namespace verbora
