#pragma once
// TCharacterAttr: how one kind of special text (hidden text, hyperlinks,
// bookmarks, protected text ...) is shown: forced styles, colours, hot
// (mouse-over) values and the marker texts shown when codes are displayed.
// A document holds one per kind and hears every change.
#include "engine/model/paragraph.h"
#include "engine/model/wp_types.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace verbora {

class TWPRTFDataCollectionBase;

enum TWPTextEffect : uint8_t { wpeffNone, wpeffPopup, wpeffOutline, wpeffTextColor };

// Colours the hot effects take by default: the system's button face for a
// popup, yellow for an outline.
inline constexpr TColor WPHotEffectColorPopup = TColor(0xFF00000F);
inline constexpr TColor WPHotEffectColorOutline = 0x00FFFF;
// Placeholders of the tag marker texts: the object's name, source, style
// name and parameters.
inline constexpr char WPMarkerName[] = "%N";
inline constexpr char WPMarkerSource[] = "%S";
inline constexpr char WPMarkerStyle[] = "%Y";
inline constexpr char WPMarkerParams[] = "%P";

class TCharacterAttr {
public:
    // A record for the kind: shown in print, default character set, every
    // other value cleared; no document and no event yet.
    explicit TCharacterAttr(TWPSpecialCharacterAttrKind kind = wpHiddenText) : FCharStyle(kind) {}
    virtual ~TCharacterAttr() = default;
    TCharacterAttr(const TCharacterAttr&) = delete;
    TCharacterAttr& operator=(const TCharacterAttr&) = delete;

    // Reported after a change; NeedReformat says whether layout changes
    // rather than only the look.
    using TCAttributeChangedEvent = std::function<void(
        TCharacterAttr* Sender, TWPSpecialCharacterAttrKind what, bool NeedReformat)>;

    TWPSpecialCharacterAttrKind CharStyle() const { return FCharStyle; }
    // Overwrites the kind (a scratch copy standing in for another kind).
    void __SetFCharStyle(TWPSpecialCharacterAttrKind x) { FCharStyle = x; }
    TWPRTFDataCollectionBase* RTFDataCollection() const { return FRTFDataCollection; }
    void SetRTFDataCollection(TWPRTFDataCollectionBase* doc) { FRTFDataCollection = doc; }

    TThreeState Bold() const { return FBold; }
    void SetBold(TThreeState v) { Change(FBold, v, true); }
    TThreeState Italic() const { return FItalic; }
    void SetItalic(TThreeState v) { Change(FItalic, v, true); }
    // True also forces the underline on (one report).
    bool DoubleUnderline() const { return FDoubleUnderline; }
    void SetDoubleUnderline(bool v);
    TThreeState Underline() const { return FUnderline; }
    void SetUnderline(TThreeState v) { Change(FUnderline, v, false); }
    TThreeState StrikeOut() const { return FStrikeOut; }
    void SetStrikeOut(TThreeState v) { Change(FStrikeOut, v, false); }
    TThreeState SuperScript() const { return FSuperScript; }
    void SetSuperScript(TThreeState v) { Change(FSuperScript, v, true); }
    TThreeState SubScript() const { return FSubScript; }
    void SetSubScript(TThreeState v) { Change(FSubScript, v, true); }
    // Reported only while the underline is forced on.
    bool UseUnderlineColor() const { return FUseUnderlineColor; }
    void SetUseUnderlineColor(bool v);
    TColor UnderlineColor() const { return FUnderlineColor; }
    void SetUnderlineColor(TColor v) { Change(FUnderlineColor, v, false); }
    bool UseTextColor() const { return FUseTextColor; }
    void SetUseTextColor(bool v) { Change(FUseTextColor, v, false); }
    // Footnotes, insert points and field objects show their markers in
    // their text colour: the two colours move together for them.
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor v);
    bool UseBackgroundColor() const { return FUseBackgroundColor; }
    void SetUseBackgroundColor(bool v) { Change(FUseBackgroundColor, v, false); }
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor v) { Change(FBackgroundColor, v, false); }
    bool NotUsedForSpellAsYouGo() const { return FNotUsedForSpellAsYouGo; }
    void SetNotUsedForSpellAsYouGo(bool v) { FNotUsedForSpellAsYouGo = v; }
    bool UseStrikeOutColor() const { return FUseStrikeOutColor; }
    void SetUseStrikeOutColor(bool v) { FUseStrikeOutColor = v; }
    TColor StrikeOutColor() const { return FStrikeOutColor; }
    void SetStrikeOutColor(TColor v) { FStrikeOutColor = v; }

    // The hot (mouse-over) look. Writing a hot colour switches it on.
    TColor HotUnderlineColor() const { return FHotUnderlineColor; }
    void SetHotUnderlineColor(TColor v) {
        FHotUnderlineColor = v;
        FHotStyleIsActive = true;
    }
    bool UseHotUnderlineColor() const { return FUseHotUnderlineColor; }
    void SetUseHotUnderlineColor(bool v) { FUseHotUnderlineColor = v; }
    TColor HotBackgroundColor() const { return FHotBackgroundColor; }
    void SetHotBackgroundColor(TColor v) {
        FHotBackgroundColor = v;
        FHotStyleIsActive = true;
    }
    bool UseHotBackgroundColor() const { return FUseHotBackgroundColor; }
    void SetUseHotBackgroundColor(bool v) { FUseHotBackgroundColor = v; }
    TColor HotTextColor() const { return FHotTextColor; }
    void SetHotTextColor(TColor v) {
        FHotTextColor = v;
        FHotStyleIsActive = true;
    }
    bool UseHotTextColor() const { return FUseHotTextColor; }
    void SetUseHotTextColor(bool v) { FUseHotTextColor = v; }
    TThreeState HotUnderline() const { return FHotUnderline; }
    void SetHotUnderline(TThreeState v) { FHotUnderline = v; }
    // An effect switches the hot look on and picks its colour.
    TWPTextEffect HotEffect() const { return FHotEffect; }
    void SetHotEffect(TWPTextEffect v);
    TColor HotEffectColor() const { return FHotStyleEffectColor; }
    void SetHotEffectColor(TColor v) { FHotStyleEffectColor = v; }
    bool HotStyleIsActive() const { return FHotStyleIsActive; }
    void SetHotStyleIsActive(bool v) { FHotStyleIsActive = v; }
    bool UseOnGetAttrColorEvent() const { return FUseGetAttrColorEvent; }
    void SetUseOnGetAttrColorEvent(bool v) { FUseGetAttrColorEvent = v; }
    bool AlsoUseForPrintout() const { return FAlsoUseForPrintout; }
    void SetAlsoUseForPrintout(bool v) { FAlsoUseForPrintout = v; }
    bool OnHintEventIsActive() const { return FOnHintEventIsActive; }
    void SetOnHintEventIsActive(bool v) { FOnHintEventIsActive = v; }

    // Tag markers.
    TColor CodeTextColor() const { return FCodeTextColor; }
    void SetCodeTextColor(TColor v);
    const QString& CodeTextFont() const { return FCodeTextFont; }
    void SetCodeTextFont(const QString& v) { FCodeTextFont = v; }
    int32_t CodeTextCharset() const { return FCodeTextCharset; }
    void SetCodeTextCharset(int32_t v) { FCodeTextCharset = v; }
    const QString& CodeOpeningText() const { return FCodeOpeningText; }
    void SetCodeOpeningText(const QString& v) { FCodeOpeningText = v; }
    const QString& CodeClosingText() const { return FCodeClosingText; }
    void SetCodeClosingText(const QString& v) { FCodeClosingText = v; }
    const QString& CodeSingularText() const { return FCodeSingularText; }
    void SetCodeSingularText(const QString& v) { FCodeSingularText = v; }
    // The marker shown for a tag: the opening, closing or single text, its
    // first "%N", "%S", "%Y" and "%P" replaced by the object's name, source,
    // style name and parameters. Empty without object.
    QString CodeText(const TWPTextObj* obj) const;

    // Hidden kinds are kept in the document's set; without a document the
    // answer is false and writing does nothing.
    bool Hidden() const;
    void SetHidden(bool value);
    // The values that matter for printing, without reports (Hidden through
    // its own rule).
    void CopyPrintProps(const TCharacterAttr* Source);
    virtual void Assign(const TCharacterAttr* Source);

    bool FUseStrikeOutColor = false;
    TColor FStrikeOutColor = 0;
    bool FUseHotUnderlineColor = false;
    bool FUseHotTextColor = false;
    TThreeState FHotUnderline = tsIgnore;
    bool FAlsoUseForPrintout = true;
    QString FCodeTextFont;
    QString FCodeOpeningText;
    QString FCodeClosingText;
    QString FCodeSingularText;
    int32_t FCodeTextCharset = 1;
    TCAttributeChangedEvent _OnAttributeChanged;

private:
    template <class T> void Change(T& field, T value, bool needReformat) {
        if (field == value) return;
        field = value;
        Report(needReformat);
    }
    void Report(bool needReformat) {
        if (_OnAttributeChanged) _OnAttributeChanged(this, FCharStyle, needReformat);
    }
    bool MirrorsCodeColor() const {
        return FCharStyle == wpFootnote || FCharStyle == wpInsertpoints ||
               FCharStyle == wpFieldTextObjects;
    }

    TWPRTFDataCollectionBase* FRTFDataCollection = nullptr;
    TWPSpecialCharacterAttrKind FCharStyle;
    TThreeState FBold = tsIgnore, FItalic = tsIgnore, FUnderline = tsIgnore;
    bool FDoubleUnderline = false;
    TThreeState FStrikeOut = tsIgnore, FSuperScript = tsIgnore, FSubScript = tsIgnore;
    bool FNotUsedForSpellAsYouGo = false;
    bool FUseUnderlineColor = false, FUseTextColor = false, FUseBackgroundColor = false;
    TColor FUnderlineColor = 0, FTextColor = 0, FBackgroundColor = 0;
    TColor FHotStyleEffectColor = 0;
    TColor FHotUnderlineColor = 0;
    TColor FHotBackgroundColor = 0;
    bool FUseHotBackgroundColor = false;
    TWPTextEffect FHotEffect = wpeffNone;
    TColor FHotTextColor = 0;
    bool FHotStyleIsActive = false;
    bool FUseGetAttrColorEvent = false;
    bool FOnHintEventIsActive = false;
    TColor FCodeTextColor = 0;
};

// The kinds whose tags can be shown as markers get this class.
class TCharacterAttrTags : public TCharacterAttr {
public:
    using TCharacterAttr::TCharacterAttr;
};

} // namespace verbora
