#include "engine/document/special_text_attr.h"

#include "engine/document/document_collection.h"

namespace verbora {

void TCharacterAttr::SetUseUnderlineColor(bool v) {
    if (FUseUnderlineColor == v) return;
    FUseUnderlineColor = v;
    if (FUnderline == tsTRUE) Report(false);
}

void TCharacterAttr::SetTextColor(TColor v) {
    if (MirrorsCodeColor()) FCodeTextColor = v;
    Change(FTextColor, v, false);
}

void TCharacterAttr::SetCodeTextColor(TColor v) {
    FCodeTextColor = v;
    if (MirrorsCodeColor()) FTextColor = v;
}

bool TCharacterAttr::Hidden() const {
    return FRTFDataCollection && FRTFDataCollection->HiddenAtttrFlags().contains(FCharStyle);
}

void TCharacterAttr::SetHidden(bool value) {
    if (!FRTFDataCollection || value == Hidden()) return;
    TWPSpecialCharacterAttrKinds flags = FRTFDataCollection->HiddenAtttrFlags();
    if (value)
        flags.insert(FCharStyle);
    else
        flags.erase(FCharStyle);
    FRTFDataCollection->SetHiddenAtttrFlags(flags);
    // Paragraphs with objects measure their characters again.
    for (TParagraph* p = FRTFDataCollection->FirstPar(); p; p = p->globalnext())
        if (!p->_CharObjectIndex.empty()) p->prop.insert(paprMustInit);
    Report(true);
}

void TCharacterAttr::CopyPrintProps(const TCharacterAttr* Source) {
    if (!Source || Source == this) return;
    FBold = Source->FBold;
    FItalic = Source->FItalic;
    FUnderline = Source->FUnderline;
    FStrikeOut = Source->FStrikeOut;
    FSuperScript = Source->FSuperScript;
    FSubScript = Source->FSubScript;
    SetHidden(Source->Hidden());
    FUseUnderlineColor = Source->FUseUnderlineColor;
    FUseTextColor = Source->FUseTextColor;
    FUseBackgroundColor = Source->FUseBackgroundColor;
    FUnderlineColor = Source->FUnderlineColor;
    FTextColor = Source->FTextColor;
    FBackgroundColor = Source->FBackgroundColor;
    FAlsoUseForPrintout = Source->FAlsoUseForPrintout;
}

void TCharacterAttr::Assign(const TCharacterAttr* Source) {
    if (!Source || Source == this) return;
    CopyPrintProps(Source);
    FHotUnderlineColor = Source->FHotUnderlineColor;
    FUseHotUnderlineColor = Source->FUseHotUnderlineColor;
    FHotTextColor = Source->FHotTextColor;
    FUseHotTextColor = Source->FUseHotTextColor;
    FHotUnderline = Source->FHotUnderline;
    FHotStyleIsActive = Source->FHotStyleIsActive;
    FAlsoUseForPrintout = Source->FAlsoUseForPrintout;
}

} // namespace verbora
