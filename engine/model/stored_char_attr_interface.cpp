/*
 * Holds one attribute record, ca, and translates between it and its index in the attribute cache.
 * Edits change ca and mark FLastIndex stale; GetACharAttr looks the index up when next asked and
 * keeps it until another change. The cache is reached through the RTF props, so ca can be edited
 * without them, but a stale index then reads as 0.
 */
#include "engine/model/stored_char_attr_interface.h"

#include "engine/model/attr_cache.h"
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"

namespace verbora {

TWPStoredCharAttrInterface::TWPStoredCharAttrInterface(TWPDocumentLink* RTFData)
    : FRTFData(RTFData) {
    Clear();
}

TWPStoredCharAttrInterface::TWPStoredCharAttrInterface(TWPRTFProps* RTFProps)
    : ThisRTFProps(RTFProps) {
    Clear();
}

TWPRTFProps* TWPStoredCharAttrInterface::RTFProps() const {
    // Props given directly win over those of the document link; with neither, callers get null and
    // must check for it.
    if (ThisRTFProps) return ThisRTFProps;
    return FRTFData ? FRTFData->DocumentRTFProps() : nullptr;
}

bool TWPStoredCharAttrInterface::GetIntValue(int Index, int32_t& Value) {
    if (!ca.HasCode(Index)) return false;
    Value = ca.Value(Index);
    return true;
}

void TWPStoredCharAttrInterface::SetIntValue(int Index, int32_t Value) {
    if (Index < 1 || Index > WPCharAttrCodeCount || Value > 65535) return;
    // Codes count from 1 and the mask's bits from 0: code 3 is ignored when bit 2 (value 4) is
    // set.
    if (FIgnoredAttr & (int32_t(1) << (Index - 1))) return;
    ApplyValue(ca, Index, Value);
    FLastIndexValid = false;
}

void TWPStoredCharAttrInterface::Clear() {
    if (FHasDefaultCA) {
        ca = FDefaultCA;
        // The default record's index is not known here.
        FLastIndexValid = false;
        return;
    }
    if (FIgnoredAttr != 0) {
        // Ignored codes keep their values: Clear must not change what the
        // interface never changes.
        const uint16_t keep = uint16_t(FIgnoredAttr & 0xFFFF);
        ca.MaskHash = uint32_t(ca.Mask() & keep);
        for (int code = 1; code <= WPCharAttrCodeCount; ++code)
            if (!(keep & WPCharAttrMaskBits[code - 1])) ca.Values[code - 1] = 0;
        FLastIndexValid = false;
        // With an ignored code still set, ca is not the empty record, so index 0 would be wrong
        // and the lookup is left to GetACharAttr.
        if (ca.Mask() != 0) return;
    } else {
        ca.Clear();
    }
    FLastIndex = 0;
    FLastIndexValid = true;
}

bool TWPStoredCharAttrInterface::EndUpdate() {
    FLastIndexValid = false;
    return false;
}

void TWPStoredCharAttrInterface::SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) {
    ApplyStyles(ca, WPSTY_mask, WPSTY_on);
    FLastIndexValid = false;
}

uint32_t TWPStoredCharAttrInterface::GetACharAttr() {
    if (FLastIndexValid) return uint32_t(FLastIndex);
    TWPRTFProps* props = RTFProps();
    // The index stays stale here, so a later call tries again once there is a cache.
    if (!props || !props->Attributes()) return 0;
    FLastIndex = props->Attributes()->GetIndex(ca);
    FLastIndexValid = true;
    return uint32_t(FLastIndex);
}

void TWPStoredCharAttrInterface::SetACharAttr(uint32_t value) {
    const uint32_t index = value & WPCharAttrIndexBits;
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes() || !props->Attributes()->GetCharAttr(index, ca)) {
        // An index the cache does not hold reads as no attributes.
        ca.Clear();
        FLastIndex = 0;
    } else {
        FLastIndex = int32_t(index);
    }
    FLastIndexValid = true;
}

void TWPStoredCharAttrInterface::SetKnownCharAttr(uint32_t x) {
    // ca is not touched or compared: x must be the index of the record ca already holds, since
    // GetACharAttr will return it unchecked.
    FLastIndex = int32_t(x & WPCharAttrIndexBits);
    FLastIndexValid = true;
}

void TWPStoredCharAttrInterface::SetCA(const TWPCharAttr& Source) {
    ca = Source;
    FLastIndexValid = false;
}

} // namespace verbora
