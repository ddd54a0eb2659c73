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

class TCharacterAttr {
public:
    explicit TCharacterAttr(TWPSpecialCharacterAttrKind kind = wpHiddenText) : FCharStyle(kind) {}
    virtual ~TCharacterAttr() = default;
    TCharacterAttr(const TCharacterAttr&) = delete;
    TCharacterAttr& operator=(const TCharacterAttr&) = delete;

    // Reported after a change; NeedReformat says whether layout changes.
    using TCAttributeChangedEvent = std::function<void(TCharacterAttr* Sender, bool NeedReformat)>;

    TWPSpecialCharacterAttrKind CharStyle() const { return FCharStyle; }
    TWPRTFDataCollectionBase* RTFDataCollection() const { return FRTFDataCollection; }
    void SetRTFDataCollection(TWPRTFDataCollectionBase* doc) { FRTFDataCollection = doc; }

    TThreeState Bold() const { return FBold; }
    void SetBold(TThreeState v) { Change(FBold, v, true); }
    TThreeState Italic() const { return FItalic; }
    void SetItalic(TThreeState v) { Change(FItalic, v, true); }
    TThreeState Underline() const { return FUnderline; }
    void SetUnderline(TThreeState v) { Change(FUnderline, v, false); }
    TThreeState StrikeOut() const { return FStrikeOut; }
    void SetStrikeOut(TThreeState v) { Change(FStrikeOut, v, false); }
    TThreeState SuperScript() const { return FSuperScript; }
    void SetSuperScript(TThreeState v) { Change(FSuperScript, v, true); }
    TThreeState SubScript() const { return FSubScript; }
    void SetSubScript(TThreeState v) { Change(FSubScript, v, true); }
    bool UseUnderlineColor() const { return FUseUnderlineColor; }
    void SetUseUnderlineColor(bool v);
    TColor UnderlineColor() const { return FUnderlineColor; }
    void SetUnderlineColor(TColor v) { Change(FUnderlineColor, v, false); }
    bool UseTextColor() const { return FUseTextColor; }
    void SetUseTextColor(bool v) { Change(FUseTextColor, v, false); }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor v);
    bool UseBackgroundColor() const { return FUseBackgroundColor; }
    void SetUseBackgroundColor(bool v) { Change(FUseBackgroundColor, v, false); }
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor v) { Change(FBackgroundColor, v, false); }
    TColor CodeTextColor() const { return FCodeTextColor; }
    void SetCodeTextColor(TColor v);
    void SetHotUnderlineColor(TColor v) {
        FHotUnderlineColor = v;
        FHotStyleIsActive = true;
    }
    TColor HotUnderlineColor() const { return FHotUnderlineColor; }
    void SetHotTextColor(TColor v) {
        FHotTextColor = v;
        FHotStyleIsActive = true;
    }
    TColor HotTextColor() const { return FHotTextColor; }
    bool HotStyleIsActive() const { return FHotStyleIsActive; }
    // Hidden kinds are kept in the document's set; without a document the
    // answer is false and writing does nothing.
    bool Hidden() const;
    void SetHidden(bool value);
    void CopyPrintProps(const TCharacterAttr* Source);
    virtual void Assign(const TCharacterAttr* Source);

    bool FUseStrikeOutColor = false;
    TColor FStrikeOutColor = 0;
    bool FUseHotUnderlineColor = false;
    bool FUseHotTextColor = false;
    TThreeState FHotUnderline = tsIgnore;
    bool FAlsoUseForPrintout = false;
    QString FCodeTextFont;
    QString FCodeOpeningText;
    QString FCodeClosingText;
    QString FCodeSingularText;
    int32_t FCodeTextCharset = 0;
    TCAttributeChangedEvent _OnAttributeChanged;

private:
    template <class T> void Change(T& field, T value, bool needReformat) {
        if (field == value) return;
        field = value;
        Report(needReformat);
    }
    void Report(bool needReformat) {
        if (_OnAttributeChanged) _OnAttributeChanged(this, needReformat);
    }
    bool MirrorsCodeColor() const {
        return FCharStyle == wpFootnote || FCharStyle == wpInsertpoints ||
               FCharStyle == wpFieldTextObjects;
    }

    TWPRTFDataCollectionBase* FRTFDataCollection = nullptr;
    TWPSpecialCharacterAttrKind FCharStyle;
    TThreeState FBold = tsIgnore, FItalic = tsIgnore, FUnderline = tsIgnore;
    TThreeState FStrikeOut = tsIgnore, FSuperScript = tsIgnore, FSubScript = tsIgnore;
    bool FUseUnderlineColor = false, FUseTextColor = false, FUseBackgroundColor = false;
    TColor FUnderlineColor = 0, FTextColor = 0, FBackgroundColor = 0;
    TColor FHotUnderlineColor = 0, FHotTextColor = 0;
    bool FHotStyleIsActive = false;
    TColor FCodeTextColor = clNoColor;
};

// The kinds that show their tags get this class.
class TCharacterAttrTags : public TCharacterAttr {
public:
    using TCharacterAttr::TCharacterAttr;
};

} // namespace verbora
