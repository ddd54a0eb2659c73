#pragma once
// An attribute interface over a record it owns, whose written values are
// handed to an event instead of being applied here: the document's default
// attributes and the search attributes of the finder work this way.
#include "engine/model/char_attr_interface.h"

#include <functional>

namespace verbora {

class TWPDocumentLink;
class TWPOwnedCharAttrInterface;

// Receives the values written since the last apply.
using TWPOwnedCharAttrInterfaceApply =
    std::function<void(TWPOwnedCharAttrInterface* Sender, TWPCharAttr& ca)>;

class TWPOwnedCharAttrInterface : public TWPAbstractCharAttrInterface {
public:
    explicit TWPOwnedCharAttrInterface(TWPDocumentLink* RTFData,
                                       TWPOwnedCharAttrInterfaceApply OnApply = nullptr);

    // The cache index of the current values.
    uint32_t CharAttr() override;
    void SetCharAttr(uint32_t value) override;
    TWPRTFProps* RTFProps() const override;
    bool GetIntValue(int Index, int32_t& Value) override;
    // Stores the value (at most 65535) and applies it; a negative value only
    // clears the code here.
    void SetIntValue(int Index, int32_t Value) override;
    void DelIntValue(int Index) override;
    void Clear() override;
    using TWPAbstractCharAttrInterface::Clear;
    void BeginUpdate() override { ++FLocked; }
    bool EndUpdate() override;
    void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) override;

    // Narrows the values to those common with SelectionCA; the first record
    // after Clear is copied.
    void Add(const TWPCharAttr& SelectionCA);
    void LockChanging() { ++FLockChanging; }
    void UnlockChanging() {
        if (FLockChanging > 0) --FLockChanging;
    }
    void Apply();
    void ToggleCharstyle(int32_t WPSTY_code);

    const TWPCharAttr& CA() const { return ca; }
    const TWPCharAttr& WriteCA() const { return writeca; }
    void SetOnApply(TWPOwnedCharAttrInterfaceApply value) { FOnApply = std::move(value); }

private:
    TWPDocumentLink* FRTFData = nullptr;
    TWPOwnedCharAttrInterfaceApply FOnApply;
    bool FFirstCA = true;
    int32_t FLocked = 0;
    int32_t FLockChanging = 0;
    TWPCharAttr ca;
    TWPCharAttr writeca;
};

} // namespace verbora
