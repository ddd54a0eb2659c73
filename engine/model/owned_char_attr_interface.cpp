/*
 * Two records are kept: ca answers the reads, while writeca gathers what SetIntValue wrote until
 * Apply hands it to the callback and empties it. Between BeginUpdate and the outermost EndUpdate,
 * Apply holds back, so several writes reach the callback together. While FLockChanging is above
 * zero, changes to the values and Apply itself are ignored, but reads still answer.
 */
#include "engine/model/owned_char_attr_interface.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"

namespace verbora {

TWPOwnedCharAttrInterface::TWPOwnedCharAttrInterface(TWPDocumentLink* RTFData,
                                                     TWPOwnedCharAttrInterfaceApply OnApply)
    : FRTFData(RTFData), FOnApply(std::move(OnApply)) {}

TWPRTFProps* TWPOwnedCharAttrInterface::RTFProps() const {
    return FRTFData ? FRTFData->DocumentRTFProps() : nullptr;
}

uint32_t TWPOwnedCharAttrInterface::CharAttr() {
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes()) return 0;
    return uint32_t(props->Attributes()->GetIndex(ca));
}

// Replaces ca alone; writeca is untouched, so loading an index hands nothing to the callback. A
// failed lookup leaves ca empty.
void TWPOwnedCharAttrInterface::SetCharAttr(uint32_t value) {
    if (FLockChanging > 0) return;
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes() ||
        !props->Attributes()->GetCharAttr(value & WPCharAttrIndexBits, ca))
        ca.Clear();
}

bool TWPOwnedCharAttrInterface::GetIntValue(int Index, int32_t& Value) {
    if (!ca.HasCode(Index)) return false;
    Value = ca.Value(Index);
    return true;
}

void TWPOwnedCharAttrInterface::SetIntValue(int Index, int32_t Value) {
    if (FLockChanging > 0 || Index < 1 || Index > WPCharAttrCodeCount) return;
    if (Value < 0) {
        ca.RemoveCode(Index);
        return;
    }
    if (Value > 65535) Value = 65535;
    ca.SetCode(Index, Value);
    writeca.SetCode(Index, Value);
    Apply();
}

void TWPOwnedCharAttrInterface::DelIntValue(int Index) {
    if (FLockChanging > 0) return;
    ca.RemoveCode(Index);
}

void TWPOwnedCharAttrInterface::Clear() {
    if (FLockChanging > 0) return;
    FFirstCA = true;
    ca.Clear();
    writeca.MaskHash = 0;
}

bool TWPOwnedCharAttrInterface::EndUpdate() {
    // A surplus call returns here, which keeps the counter from going negative.
    if (FLocked <= 0) return false;
    --FLocked;
    if (FLocked > 0) return false;
    // Under LockChanging this does nothing, and the written values wait in writeca for a later
    // Apply.
    Apply();
    return true;
}

void TWPOwnedCharAttrInterface::SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) {
    if (FLockChanging > 0) return;
    ApplyStyles(ca, WPSTY_mask, WPSTY_on);
}

void TWPOwnedCharAttrInterface::Add(const TWPCharAttr& SelectionCA) {
    if (FLockChanging > 0) return;
    if (FFirstCA) {
        ca = SelectionCA;
        FFirstCA = false;
        return;
    }
    // Codes held by only one of the records stay as they are in ca. A code dropped for differing
    // values is not restored by later records.
    for (int code = 1; code <= WPCharAttrCodeCount; ++code)
        if (ca.HasCode(code) && SelectionCA.HasCode(code) &&
            ca.Value(code) != SelectionCA.Value(code))
            ca.RemoveCode(code);
}

void TWPOwnedCharAttrInterface::Apply() {
    if (FLockChanging > 0 || FLocked > 0 || writeca.Mask() == 0) return;
    if (FOnApply) FOnApply(this, writeca);
    // Cleared even without a callback, so no value is handed over twice.
    writeca.MaskHash = 0;
}

void TWPOwnedCharAttrInterface::ToggleCharstyle(int32_t WPSTY_code) {
    if (FLockChanging > 0) return;
    BeginUpdate();
    const uint16_t bits = uint16_t(WPSTY_code);
    // One set bit among several switches all of them off: on 4 with bits 6 gives 0, while on 1
    // gives 7.
    uint16_t on = ca.Value(WPAT_CharStyleON);
    if (ca.HasCode(WPAT_CharStyleON) && (on & bits) != 0)
        on = uint16_t(on & ~bits);
    else
        on = uint16_t(on | bits);
    ca.SetCode(WPAT_CharStyleON, on);
    EndUpdate();
}

} // namespace verbora
