#pragma once
// An attribute interface over one character attribute record kept in the
// interface. Readers, writers and paragraph code build or inspect a record
// through it; the format tables keep one as their attribute helper.
#include "engine/model/char_attr_interface.h"

namespace verbora {

class TWPDocumentLink;

class TWPStoredCharAttrInterface : public TWPAbstractCharAttrInterface {
public:
    explicit TWPStoredCharAttrInterface(TWPDocumentLink* RTFData);
    explicit TWPStoredCharAttrInterface(TWPRTFProps* RTFProps);

    // The cache index of the record (cached until a value changes).
    uint32_t CharAttr() override { return GetACharAttr(); }
    // Loads the record of the word's cache index (the flag byte is ignored).
    void SetCharAttr(uint32_t value) override { SetACharAttr(value); }
    TWPRTFProps* RTFProps() const override;
    bool GetIntValue(int Index, int32_t& Value) override;
    // Nothing for codes outside 1..16, values above 65535 and ignored codes.
    void SetIntValue(int Index, int32_t Value) override;
    void DelIntValue(int Index) override { SetIntValue(Index, -1); }
    void Clear() override;
    using TWPAbstractCharAttrInterface::Clear;
    bool EndUpdate() override;
    void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) override;

    uint32_t GetACharAttr();
    void SetACharAttr(uint32_t value);
    // Takes x as the record's index without loading it; the caller
    // guarantees that index and record match.
    void SetKnownCharAttr(uint32_t x);
    void SetCA(const TWPCharAttr& Source);
    void GetCA(TWPCharAttr& Dest) const { Dest = ca; }
    const TWPCharAttr& CA() const { return ca; }

    // Codes (bit 2^(c-1) for code c) that this interface never changes.
    int32_t IgnoredAttr() const { return FIgnoredAttr; }
    void SetIgnoredAttr(int32_t value) { FIgnoredAttr = value; }
    // With a default record, Clear restores it instead of emptying.
    void SetDefaultCA(const TWPCharAttr& value) {
        FDefaultCA = value;
        FHasDefaultCA = true;
    }
    void ClearDefaultCA() { FHasDefaultCA = false; }

private:
    TWPDocumentLink* FRTFData = nullptr;
    TWPRTFProps* ThisRTFProps = nullptr;
    int32_t FLastIndex = 0;
    int32_t FIgnoredAttr = 0;
    bool FLastIndexValid = false;
    TWPCharAttr ca;
    bool FHasDefaultCA = false;
    TWPCharAttr FDefaultCA;
};

} // namespace verbora
