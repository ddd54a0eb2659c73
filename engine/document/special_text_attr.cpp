/*
 * Carries out the parts of a special-text record that need more than a field write: linked
 * setters, expansion of marker texts and the two copy routines. Changes to the normal look go out
 * through Report, whose flag tells a mere repaint from a new layout, while the hot values are
 * stored silently. The hidden state is no field here: it sits in the document's flag set under the
 * record's kind, so reading or writing it needs an attached document.
 */
#include "engine/document/special_text_attr.h"

#include "engine/document/document_collection.h"
#include "engine/model/text_obj.h"

namespace verbora {

void TCharacterAttr::SetUseUnderlineColor(bool v) {
    if (FUseUnderlineColor == v) return;
    FUseUnderlineColor = v;
    if (FUnderline == tsTRUE) Report(false);
}

// Switching off leaves FUnderline at tsTRUE; a caller who wants no underline at all must also call
// SetUnderline.
void TCharacterAttr::SetDoubleUnderline(bool v) {
    if (FDoubleUnderline == v) return;
    FDoubleUnderline = v;
    if (v) FUnderline = tsTRUE; // one report for both
    Report(false);
}

// wpeffNone leaves the active flag and the last colour as they were. wpeffTextColor activates the
// hot look but picks no colour.
void TCharacterAttr::SetHotEffect(TWPTextEffect v) {
    FHotEffect = v;
    if (v == wpeffNone) return;
    FHotStyleIsActive = true;
    if (v == wpeffPopup)
        FHotStyleEffectColor = WPHotEffectColorPopup;
    else if (v == wpeffOutline)
        FHotStyleEffectColor = WPHotEffectColorOutline;
}

QString TCharacterAttr::CodeText(const TWPTextObj* obj) const {
    if (!obj) return QString();
    QString text = obj->IsOpening()   ? FCodeOpeningText
                   : obj->IsClosing() ? FCodeClosingText
                                      : FCodeSingularText;
    // Only the first occurrence of each placeholder is filled, in this
    // order; a placeholder already filled is not looked for again.
    const std::pair<const char*, QString> values[] = {{WPMarkerName, obj->Name()},
                                                      {WPMarkerSource, obj->Source()},
                                                      {WPMarkerStyle, obj->StyleName()},
                                                      {WPMarkerParams, obj->Params()}};
    // With the name "x", "[%N|%N]" becomes "[x|%N]". The 2 passed to replace is the length shared
    // by the four markers.
    for (const auto& [marker, value] : values) {
        const qsizetype at = text.indexOf(QLatin1String(marker));
        if (at >= 0) text.replace(at, 2, value);
    }
    return text;
}

// The mirrored colour is written before Change, so a listener called from there already finds both
// colours equal.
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
        if (!p->CharObjectIndex().empty()) p->prop.insert(paprMustInit);
    // Comes last, so that a listener finds the flag set and the paragraph marks already up to
    // date.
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
    // The source answers from its own document, and the setter writes to this record's document.
    // This is the one step here that can report.
    SetHidden(Source->Hidden());
    FUseUnderlineColor = Source->FUseUnderlineColor;
    FUseTextColor = Source->FUseTextColor;
    FUseBackgroundColor = Source->FUseBackgroundColor;
    FUnderlineColor = Source->FUnderlineColor;
    FTextColor = Source->FTextColor;
    FBackgroundColor = Source->FBackgroundColor;
    FAlsoUseForPrintout = Source->FAlsoUseForPrintout;
}

// Kind, document and event handler stay this record's own.
void TCharacterAttr::Assign(const TCharacterAttr* Source) {
    if (!Source || Source == this) return;
    CopyPrintProps(Source);
    FHotUnderlineColor = Source->FHotUnderlineColor;
    FUseHotUnderlineColor = Source->FUseHotUnderlineColor;
    FHotBackgroundColor = Source->FHotBackgroundColor;
    FUseHotBackgroundColor = Source->FUseHotBackgroundColor;
    FHotTextColor = Source->FHotTextColor;
    FUseHotTextColor = Source->FUseHotTextColor;
    FHotUnderline = Source->FHotUnderline;
    FHotStyleIsActive = Source->FHotStyleIsActive;
    FAlsoUseForPrintout = Source->FAlsoUseForPrintout;
}

} // namespace verbora
