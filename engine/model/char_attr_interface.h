#pragma once
// Attribute interfaces: objects through which editors read and change the
// character attributes (codes 1 to 16) of a subject - the character at the
// cursor, the selected text, the attributes for new text. A value is
// reported as a pair (defined, value); "not defined" means absent or mixed.
// Style bits use two codes: 6 says which bits are decided, 7 which of them
// are on. The concrete interfaces of the cursor live in the document layer.
#include "engine/model/char_attr.h"
#include "platform/enum_set.h"

#include <cstdint>

namespace verbora {

class TWPRTFProps;

enum TOneWrtStyle : int {
    afsBold,
    afsItalic,
    afsUnderline,
    afsStrikeOut,
    afsSuper,
    afsSub,
    afsHidden,
    afsUppercaseStyle,
    afsSmallCaps,
    afsLowercaseStyle,
    afsNoProof,
    afsDoubleStrikeOut,
    afsButton,
    afsProtected,
    afsUserdefined,
};
using WrtStyle = kesto::platform::EnumSet<TOneWrtStyle>;

class TWPAbstractCharAttrInterface {
public:
    virtual ~TWPAbstractCharAttrInterface() = default;

    // The attribute word the interface stands for.
    virtual uint32_t CharAttr() { return 0; }
    virtual void SetCharAttr(uint32_t value) { (void)value; }
    virtual TWPRTFProps* RTFProps() const = 0;
    // Brings cached values up to date.
    virtual bool ReadAttributes(bool Force) {
        (void)Force;
        return true;
    }
    virtual bool GetIntValue(int Index, int32_t& Value) = 0;
    // A negative value deletes the code.
    virtual void SetIntValue(int Index, int32_t Value) = 0;
    virtual void DelIntValue(int Index) = 0;
    virtual void Clear() {}
    virtual void BeginUpdate() {}
    virtual bool EndUpdate() { return false; }
    // Decides the style bits of mask: those also in on are switched on.
    virtual void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) = 0;
    virtual void IncludeStyle(TOneWrtStyle Element) {
        SetCharStyles(StyleBit(Element), StyleBit(Element));
    }
    virtual void ExcludeStyle(TOneWrtStyle Element) { SetCharStyles(StyleBit(Element), 0); }
    virtual void IncludeStyles(WrtStyle Elements) {
        SetCharStyles(int32_t(Elements.bits()), int32_t(Elements.bits()));
    }
    virtual void ExcludeStyles(WrtStyle Elements) { SetCharStyles(int32_t(Elements.bits()), 0); }
    virtual void ASet(uint8_t WPAT_Code, int32_t Value) { SetIntValue(WPAT_Code, Value); }
    virtual bool AGet(uint8_t WPAT_Code, int32_t& Value) { return GetIntValue(WPAT_Code, Value); }

    // Whether a style bit is on (decided and set); false when undecided.
    bool StyleIsOn(TOneWrtStyle Element) {
        int32_t mask = 0, on = 0;
        return GetIntValue(WPCharAttrStyleMaskCode, mask) &&
               GetIntValue(WPCharAttrStyleOnCode, on) && (mask & on & StyleBit(Element)) != 0;
    }
    static int32_t StyleBit(TOneWrtStyle e) { return int32_t(1) << int(e); }

    // The character set last written; -1 after the font may have changed.
    int32_t FLastCharASet = -1;

protected:
    // Applies one code change to a record, style codes combined: the bits of
    // mask are decided, those of on switched on.
    static void ApplyStyles(TWPCharAttr& ca, int32_t mask, int32_t on);
    static void ApplyValue(TWPCharAttr& ca, int Index, int32_t Value);
};

// Interfaces that stand for positions in a document add paragraph
// operations; the base answers 0 or false and changes nothing.
class TWPAbstractCharParAttrInterface : public TWPAbstractCharAttrInterface {
public:
    virtual bool AGetBaseStyle(int32_t& StyleNr) {
        StyleNr = 0;
        return false;
    }
    virtual void ASetBaseStyle(int32_t StyleNr) { (void)StyleNr; }
    virtual void ADel(uint8_t WPAT_Code) { (void)WPAT_Code; }
    virtual int32_t GetStyle() { return 0; }

    bool ModifyCellsOnly() const { return FModifyCellsOnly; }
    void SetModifyCellsOnly(bool value) { FModifyCellsOnly = value; }

protected:
    bool FModifyCellsOnly = false;
};

} // namespace verbora
