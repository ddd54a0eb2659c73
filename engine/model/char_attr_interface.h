#pragma once
// Attribute interfaces: objects through which editors, dialogs, readers and
// the toolbar read and change the character attributes (codes 1 to 16) of a
// subject - the character at the cursor, selected text, a record kept in
// memory, the document's default attributes. A value is reported as a pair
// (defined, value); "not defined" means absent or mixed. Style bits use two
// codes: 6 says which bits are decided, 7 which of the decided ones are on.
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace verbora {

class TWPRTFProps;
class TWPTextStyle;
class TWPStoredCharAttrInterface;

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

// The platform font styles of SetFontStyle / GetFontStyle / AssignTo.
enum TWPFontStyle : int { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TWPFontStyles = kesto::platform::EnumSet<TWPFontStyle>;

// What AssignTo fills: a font description with name, size, colour and the
// four platform styles.
struct TWPFontDescription {
    QString Name;
    int32_t Size = 0; // whole points
    TColor Color = 0;
    TWPFontStyles Style;
};

// The largest font size an interface stores (1/100 pt); the value above it
// would collide with the 16-bit "all ones" pattern.
inline constexpr int32_t WPMaxFontSizeHundredths = 65534;
// The engine's default font size in 1/100 pt, used where a short-code text
// names a size that cannot be read.
inline constexpr int32_t WPDefaultFontSizeHundredths = 1100;

// Values of one interface in a form that does not depend on its format
// tables: the font by name and the colours by value.
struct TWPAbstractCharAttrStore {
    QString FontName;
    TColor FontColor = clNoColor;
    TColor FontBGColor = clNoColor;
    // props[0]: bit 2^(c-1) when code c is present; props[c]: its raw value.
    int32_t props[17] = {};
};

class TWPAbstractCharAttrInterface {
public:
    virtual ~TWPAbstractCharAttrInterface() = default;

    // --- overridable slots ------------------------------------------------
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
    virtual void SetColorStringValue(int Index, const QString& ColorName);
    virtual void Clear() {}
    virtual void Clear(const QString& FontName, float FontSize, TColor FontColor);
    virtual void BeginUpdate() {}
    virtual void Assign(TWPTextStyle* SourceStyle);
    virtual void Assign(TWPAbstractCharAttrInterface* SourceAttr);
    virtual bool EndUpdate() { return false; }
    // Decides the style bits of mask: those also in on are switched on.
    virtual void SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) = 0;
    virtual void IncludeStyle(TOneWrtStyle Element);
    virtual void ExcludeStyle(TOneWrtStyle Element);
    virtual void UndefineStyle(TOneWrtStyle Element, bool forced);
    virtual void IncludeStyles(WrtStyle Elements);
    virtual void ExcludeStyles(WrtStyle Elements);
    virtual void ASet(uint8_t WPAT_Code, int32_t Value) { SetIntValue(WPAT_Code, Value); }
    virtual bool AGet(uint8_t WPAT_Code, int32_t& Value) { return GetIntValue(WPAT_Code, Value); }
    virtual void AssignTo(TWPFontDescription& aTFont);

    // --- typed accessors --------------------------------------------------
    bool GetFont(int32_t& Value) { return GetIntValue(1, Value); }
    void SetFont(int32_t Value) { SetIntValue(1, Value); }
    bool GetFontName(QString& Value);
    void SetFontName(const QString& Value);
    bool GetFontCharset(int32_t& Value) { return GetIntValue(2, Value); }
    void SetFontCharSet(int32_t Value);
    bool GetFontSize(float& Value);
    void SetFontSize(float Value);
    bool GetCharWidth(int32_t& Value) { return GetIntValue(4, Value); }
    void SetCharWidth(int32_t Value) { SetIntValue(4, Value); }
    bool GetCharEffect(int32_t& Value) { return GetIntValue(5, Value); }
    void SetCharEffect(int32_t Value) { SetIntValue(5, Value); }
    bool GetTextEffect(int32_t& Value) { return GetIntValue(5, Value); }
    void SetTextEffect(int32_t Value) { SetIntValue(5, Value); }
    bool GetColorNr(int32_t& Value) { return GetIntValue(8, Value); }
    void SetColorNr(int32_t Value) { SetIntValue(8, Value); }
    bool GetColor(TColor& Value) { return GetColorValue(8, Value); }
    void SetColor(TColor Value) { SetColorValue(8, Value); }
    void SetColorString(const QString& Value) { SetColorStringValue(8, Value); }
    bool GetBGColorNr(int32_t& Value) { return GetIntValue(9, Value); }
    void SetBGColorNr(int32_t Value) { SetIntValue(9, Value); }
    bool GetBGColor(TColor& Value) { return GetColorValue(9, Value); }
    void SetBGColor(TColor Value) { SetColorValue(9, Value); }
    void SetBGColorString(const QString& Value) { SetColorStringValue(9, Value); }
    bool GetCharSpacing(int32_t& Value);
    void SetCharSpacing(int32_t Value);
    bool GetCharLevel(int32_t& Value) { return GetIntValue(11, Value); }
    void SetCharLevel(int32_t Value) { SetIntValue(11, Value); }
    bool GetHighlightMode(int32_t& Value) { return GetIntValue(12, Value); }
    void SetHighlightMode(int32_t Value) { SetIntValue(12, Value); }
    bool GetUnderlineMode(int32_t& Value);
    void SetUnderlineMode(int32_t Value) { SetIntValue(13, Value); }
    bool GetUnderlineColorNr(int32_t& Value) { return GetIntValue(14, Value); }
    void SetUnderlineColorNr(int32_t Value) { SetIntValue(14, Value); }
    bool GetUnderlineColor(TColor& Value) { return GetColorValue(14, Value); }
    void SetUnderlineColor(TColor Value) { SetColorValue(14, Value); }
    bool GetTextLanguage(int32_t& Value) { return GetIntValue(15, Value); }
    void SetTextLanguage(int32_t Value) { SetIntValue(15, Value); }
    bool GetCharStyleSheet(int32_t& Value) { return GetIntValue(16, Value); }
    void SetCharStyleSheet(int32_t Value) { SetIntValue(16, Value); }
    // Code 16 := the id of the paragraph style whose attribute set is Style.
    void SetCharStyleSheet(TWPTextStyle* Style);
    bool GetColorValue(int Index, TColor& Value);
    // clNoColor deletes the code.
    void SetColorValue(int Index, TColor Value);

    // --- further operations -----------------------------------------------
    void ADel(uint8_t WPAT_Code) { DelIntValue(WPAT_Code); }
    bool HasAttr(uint8_t WPAT_Code);
    bool GetStyles(WrtStyle& styles);
    bool GetStylesEx(WrtStyle& styles_on, WrtStyle& styles_mask);
    void SetStyles(WrtStyle Value);
    bool HasStyle(TOneWrtStyle Element, bool& yes);
    bool HasAStyle(TOneWrtStyle Element);
    void SetFontStyle(TWPFontStyles styles);
    bool GetFontStyle(TWPFontStyles& styles);
    bool Contains(const TWPCharAttr& other);
    bool Contains(TWPStoredCharAttrInterface* other);
    bool ContainedIn(const TWPCharAttr& other);
    bool ContainedIn(TWPStoredCharAttrInterface* other);
    void AddTo(TWPAbstractCharAttrInterface* DestInterface);
    void AttrSave(TWPAbstractCharAttrStore& store);
    bool AttrLoad(TWPAbstractCharAttrStore& store);
    bool RemoveRedundantProps(TWPTextStyle* sty);
    bool RemoveRedundantProps();
    QByteArray AGetWPSS(bool OnlyUsePTag = false, bool Abbreviated = false);
    QByteArray AGetWPSSNoCharSheets(bool Abbreviated = false);
    void ASetWPSS(const QByteArray& text, bool Merge = false, bool Abbreviated = false);
    void ASetWPSS(const QString& text, bool Merge = false, bool Abbreviated = false);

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
    // Applies the style codes to a record: the bits of mask are decided,
    // those of on switched on.
    static void ApplyStyles(TWPCharAttr& ca, int32_t mask, int32_t on);
    // Sets (negative: removes) one code of a record.
    static void ApplyValue(TWPCharAttr& ca, int Index, int32_t Value);

private:
    int32_t ValueOr0(int code);
    QByteArray WriteWPSS(int lastCode, bool OnlyUsePTag, bool Abbreviated);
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
    virtual void AInc(uint8_t WPAT_Code, int32_t Offset, int32_t MinValue) {
        (void)WPAT_Code, (void)Offset, (void)MinValue;
    }
    virtual void ASetColor(uint8_t WPAT_Code, TColor Value) { (void)WPAT_Code, (void)Value; }
    virtual void ASetAdd(uint8_t WPAT_Code, uint32_t Value) { (void)WPAT_Code, (void)Value; }
    virtual void ASetDel(uint8_t WPAT_Code, uint32_t Value) { (void)WPAT_Code, (void)Value; }
    virtual void ASetNeutral(uint8_t WPAT_Code, int32_t Value) { (void)WPAT_Code, (void)Value; }
    virtual void ADel(uint8_t WPAT_Code) { (void)WPAT_Code; }
    virtual int TabstopCount() { return 0; }
    virtual bool TabstopGet(int nr, int32_t& Value, TTabKind& Kind, TTabFill& FillMode,
                            int32_t& FillColor) {
        (void)nr, (void)Value, (void)Kind, (void)FillMode, (void)FillColor;
        return false;
    }
    virtual bool TabstopAdd(int32_t Value, TTabKind Kind, TTabFill Fill, int32_t ColorNr) {
        (void)Value, (void)Kind, (void)Fill, (void)ColorNr;
        return false;
    }
    virtual bool TabstopDelete(int32_t Value) {
        (void)Value;
        return false;
    }
    virtual void TabstopMove(int32_t OldValue, int32_t NewValue) { (void)OldValue, (void)NewValue; }
    virtual void TabstopClear() {}
    virtual void SetStyle(int32_t ParStyleNr, bool ClearParStyles, bool ClearCharStyles) {
        (void)ParStyleNr, (void)ClearParStyles, (void)ClearCharStyles;
    }
    virtual int32_t GetStyle() { return 0; }

    bool ModifyCellsOnly() const { return FModifyCellsOnly; }
    void SetModifyCellsOnly(bool value) { FModifyCellsOnly = value; }

    enum TWPActiveNumberingKind : int { wpHasNumbers, wpHasOutlines };
    using TWPActiveNumbering = kesto::platform::EnumSet<TWPActiveNumberingKind>;
    TWPActiveNumbering Numbering() const { return FNumbering; }

protected:
    bool FModifyCellsOnly = false;
    TWPActiveNumbering FNumbering;
};

// Applies the interface's typed accessors to a record passed by reference;
// one per format tables.
class TWPCharAttrInterface {
public:
    explicit TWPCharAttrInterface(TWPRTFProps* RTFProps) : FRTFProps(RTFProps) {}
    virtual ~TWPCharAttrInterface() = default;

    TWPRTFProps* RTFProps() const { return FRTFProps; }
    int32_t GetIndex(const TWPCharAttr& ca);
    bool GetCharAttr(int32_t Index, TWPCharAttr& ca);

    static void SetCharStyles(TWPCharAttr& ca, int32_t WPSTY_mask, int32_t WPSTY_on);
    static void IncludeStyle(TWPCharAttr& ca, TOneWrtStyle Element);
    static void ExcludeStyle(TWPCharAttr& ca, TOneWrtStyle Element);

    bool GetFont(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 1, Value); }
    void SetFont(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 1, Value); }
    bool GetFontName(const TWPCharAttr& ca, QString& Value);
    void SetFontName(TWPCharAttr& ca, const QString& Value);
    bool GetFontCharset(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 2, Value); }
    void SetFontCharSet(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 2, Value); }
    bool GetFontSize(const TWPCharAttr& ca, float& Value);
    void SetFontSize(TWPCharAttr& ca, float Value);
    bool GetCharWidth(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 4, Value); }
    void SetCharWidth(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 4, Value); }
    bool GetCharEffect(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 5, Value); }
    void SetCharEffect(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 5, Value); }
    bool GetColorNr(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 8, Value); }
    void SetColorNr(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 8, Value); }
    bool GetColor(const TWPCharAttr& ca, TColor& Value) { return ColorOf(ca, 8, Value); }
    void SetColor(TWPCharAttr& ca, TColor Value) { SetColorOf(ca, 8, Value); }
    void SetColorString(TWPCharAttr& ca, const QString& Value) { SetColorText(ca, 8, Value); }
    bool GetBGColorNr(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 9, Value); }
    void SetBGColorNr(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 9, Value); }
    bool GetBGColor(const TWPCharAttr& ca, TColor& Value) { return ColorOf(ca, 9, Value); }
    void SetBGColor(TWPCharAttr& ca, TColor Value) { SetColorOf(ca, 9, Value); }
    void SetBGColorString(TWPCharAttr& ca, const QString& Value) { SetColorText(ca, 9, Value); }
    bool GetCharSpacing(const TWPCharAttr& ca, int32_t& Value);
    void SetCharSpacing(TWPCharAttr& ca, int32_t Value);
    bool GetCharLevel(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 11, Value); }
    void SetCharLevel(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 11, Value); }
    bool GetHighlightMode(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 12, Value); }
    void SetHighlightMode(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 12, Value); }
    bool GetUnderlineMode(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 13, Value); }
    void SetUnderlineMode(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 13, Value); }
    bool GetUnderlineColorNr(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 14, Value); }
    void SetUnderlineColorNr(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 14, Value); }
    bool GetUnderlineColor(const TWPCharAttr& ca, TColor& Value) { return ColorOf(ca, 14, Value); }
    void SetUnderlineColor(TWPCharAttr& ca, TColor Value) { SetColorOf(ca, 14, Value); }
    bool GetTextLanguage(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 15, Value); }
    void SetTextLanguage(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 15, Value); }
    bool GetCharStyleSheet(const TWPCharAttr& ca, int32_t& Value) { return Raw(ca, 16, Value); }
    void SetCharStyleSheet(TWPCharAttr& ca, int32_t Value) { SetRaw(ca, 16, Value); }

private:
    static bool Raw(const TWPCharAttr& ca, int code, int32_t& Value);
    static void SetRaw(TWPCharAttr& ca, int code, int32_t Value);
    bool ColorOf(const TWPCharAttr& ca, int code, TColor& Value);
    void SetColorOf(TWPCharAttr& ca, int code, TColor Value);
    void SetColorText(TWPCharAttr& ca, int code, const QString& Value);

    TWPRTFProps* FRTFProps;
};

// Encodings shared by interfaces and the record accessor.
// Font size in points to the stored 1/100 pt (-1: delete), capped at 65534.
int32_t WPFontSizeToStored(float size);
// Character spacing in twips to the stored value (-1: delete): positive up
// to 32767 as it is, negative d as 32768 - d.
int32_t WPCharSpacingToStored(int32_t twips);
int32_t WPCharSpacingFromStored(int32_t stored);

} // namespace verbora
