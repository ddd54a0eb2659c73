#pragma once
// TWPSetModeControl: reads and changes the character and paragraph
// attributes where the user works: the selected text when there is a
// selection, else the attributes of the text typed next together with the
// cursor paragraph. Toolbars, combo boxes and the command dispatcher use it
// so that they never tell the two cases apart. Every rich-text component
// owns one.
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/number_styles.h"
#include "engine/model/wp_types.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace verbora {

class TWPCustomRtfEdit;
class TWPRTFDataCursor;
class TWPRTFProps;
class TWPSelectedTextAttrInterface;
class TParagraph;

// The font list's separator entry: six no-break spaces.
inline constexpr char16_t WPFontSeparatorChar = 0x00A0;
// The colour value that means "no colour".
inline constexpr uint32_t WPNoColorValue = 0x1FFFFFFF;

// What SetBorders draws. With the bit of value 2 in Mode and one of the
// four line bits (1 left, 2 top, 4 right, 8 bottom) in Lines the lines get
// these values; a negative value is deleted when DeleteDefaults is set and
// left alone otherwise.
struct TWPBorderSettings {
    uint8_t Mode = 0;
    uint8_t Lines = 0;
    int32_t Type = 0;
    int32_t Width = 0;
    int32_t ColorLeft = 0, ColorTop = 0, ColorRight = 0, ColorBottom = 0;
    int32_t Padding = 0;
    bool DeleteDefaults = false;
};
// The mode bit that makes SetBorders draw rather than clear.
inline constexpr uint8_t WPBorderModeDraw = 2;

class TWPSetModeControl {
public:
    explicit TWPSetModeControl(TWPCustomRtfEdit* RichText);
    TWPSetModeControl(const TWPSetModeControl&) = delete;
    TWPSetModeControl& operator=(const TWPSetModeControl&) = delete;

    TWPCustomRtfEdit* RichText() const { return FRichText; }
    // The cursor of the editor's document, asked for on every use, so that
    // it follows the document attached; nullptr without one.
    TWPRTFDataCursor* Cursor();
    TWPRTFProps* RTFProps();

    // --- basic operations ---------------------------------------------
    bool AGet(uint8_t code, int32_t& value);
    int32_t AGetDefault(uint8_t code, int32_t def);
    // Without a selection only when the editor has (or gets) a body.
    void ASet(uint8_t code, int32_t value);
    void ADel(uint8_t code);
    void BeginUpdate();
    void EndUpdate();
    void Assign(TWPSetModeControl* Source);

    // --- paragraph properties -----------------------------------------
    int32_t IndentFirst() { return AGetDefault(WPAT_IndentFirst_, 0); }
    void SetIndentFirst(int32_t v) { ASet(WPAT_IndentFirst_, v); }
    int32_t IndentLeft() { return AGetDefault(WPAT_IndentLeft_, 0); }
    void SetIndentLeft(int32_t v) { ASet(WPAT_IndentLeft_, v); }
    int32_t IndentRight() { return AGetDefault(WPAT_IndentRight_, 0); }
    void SetIndentRight(int32_t v) { ASet(WPAT_IndentRight_, v); }
    int32_t SpaceBefore() { return AGetDefault(WPAT_SpaceBefore_, 0); }
    void SetSpaceBefore(int32_t v) { ASet(WPAT_SpaceBefore_, v); }
    int32_t SpaceAfter() { return AGetDefault(WPAT_SpaceAfter_, 0); }
    void SetSpaceAfter(int32_t v) { ASet(WPAT_SpaceAfter_, v); }
    // A percentage of the single line; setting it drops SpaceBetween.
    int32_t LineHeight() { return AGetDefault(WPAT_LineHeight_, 0); }
    void SetLineHeight(int32_t v);
    // Twips (negative: exact); setting it drops LineHeight.
    int32_t SpaceBetween() { return AGetDefault(WPAT_SpaceBetween_, 0); }
    void SetSpaceBetween(int32_t v);
    TParAlign Alignment();
    void SetAlignment(TParAlign v);
    TParVertAlign VertAlignment();
    void SetVertAlignment(TParVertAlign v);
    int32_t ParColor();
    void SetParColor(int32_t v);
    // Kept only from 1 to 99.
    int32_t ParShading();
    void SetParShading(int32_t v);
    int32_t ParId() { return AGetDefault(WPAT_ParID_, 0); }
    void SetParId(int32_t v) { ASet(WPAT_ParID_, v); }
    bool ParProtect() { return AGetDefault(WPAT_ParProtected_, 0) != 0; }
    void SetParProtect(bool v) { ASet(WPAT_ParProtected_, v ? 1 : 0); }
    bool ParKeep() { return AGetDefault(WPAT_ParKeep_, 0) != 0; }
    void SetParKeep(bool v) { ASet(WPAT_ParKeep_, v ? 1 : 0); }
    bool ParKeepNext() { return AGetDefault(WPAT_ParKeepN_, 0) != 0; }
    void SetParKeepNext(bool v) { ASet(WPAT_ParKeepN_, v ? 1 : 0); }
    bool OutlineBreak() { return AGetDefault(WPAT_ParOutlineBreak_, 0) != 0; }
    void SetOutlineBreak(bool v) { ASet(WPAT_ParOutlineBreak_, v ? 1 : 0); }
    bool OutlineMode() { return AGetDefault(WPAT_ParIsOutline_, 0) != 0; }
    void SetOutlineMode(bool v);
    int32_t OutlineLevel() { return AGetDefault(WPAT_NumberLevel_, 0); }
    void SetOutlineLevel(int32_t v);
    int32_t NumberStyle() { return AGetDefault(WPAT_NumberStyle_, 0); }
    void SetNumberStyle(int32_t v);
    // The cursor paragraph's own start number; -1 without one.
    int32_t NumberStart();
    void SetNumberStart(int32_t v);
    TWPNumberStyle OutlineStyle();
    void SetOutlineStyle(TWPNumberStyle v);
    TWPRTFNumberingStyle* ExNumberStyle();
    void SetExNumberStyle(TWPRTFNumberingStyle* style);
    QString CellName();
    void SetCellName(const QString& v);
    QString CellCommand();
    void SetCellCommand(const QString& v);
    int32_t CellFormat() { return AGetDefault(WPAT_PAR_FORMAT_, 0); }
    void SetCellFormat(int32_t v) { ASet(WPAT_PAR_FORMAT_, v); }
    QString TableName();
    void SetTableName(const QString& v);
    QString StyleName();
    void SetStyleName(const QString& v);

    // --- character properties -----------------------------------------
    int32_t Style();
    void SetStyle(int32_t bits);
    int32_t Color();
    void SetColor(int32_t v);
    int32_t BKColor();
    // 0 is written as -1 (no background).
    void SetBKColor(int32_t v);
    int32_t UnderlineMode() { return AGetDefault(WPAT_UnderlineMode_, 0); }
    void SetUnderlineMode(int32_t v) { ASet(WPAT_UnderlineMode_, v); }
    int32_t FontNr() { return AGetDefault(WPAT_CharFont_, 0); }
    void SetFontNr(int32_t v) { ASet(WPAT_CharFont_, v); }
    QString FontName();
    void SetFontName(const QString& v);
    // Points.
    double Size();
    void SetSize(double points);
    int32_t CharSet() { return AGetDefault(WPAT_CharCharset_, 0); }
    void SetCharSet(int32_t v) { ASet(WPAT_CharCharset_, v); }
    int32_t TabCount();

    // --- further operations -------------------------------------------
    void SetFontCharset(const QString& FontName, int32_t CharSet);
    void HidePar(bool Status);
    void SetNoWordWrapInPar(bool Status);
    // One undo step; then the whole text is reformatted.
    void ClearAttr(bool ParAttr, bool CharAttr);
    void ClearAttributes(int32_t StyleNr);
    int32_t GetTabPosition(int i);
    TTabKind GetTabKind(int i);
    TTabFill GetTabFill(int i);
    void AddTab(int32_t Pos, TTabKind Kind, TTabFill Fill);
    void DeleteTab(int32_t Pos);
    void ClearAllTabs();
    TParagraph* CurrentTable();
    void SetTableLeftRight(int32_t Left, int32_t Right);
    bool GetTableLeftRight(int32_t& Left, int32_t& Right);
    TWPRTFNumberingStyle* GetOutlineStyles(int32_t Level);
    void IncOutlineLevel();
    void DecOutlineLevel();
    void AutoIndentFirst(int32_t Default);
    void IncIndent();
    void DecIndent();
    int32_t AddNumberStyle(TWPNumberStyle Style, const QString& TextB, int32_t Indent,
                           const QString& BulletFont, const QString& TextA);
    int32_t SetNumberStyle(const QString& TextB, const QString& TextA, int32_t Indent,
                           TWPNumberStyle Style, const QString& BulletFont);
    TWPRTFNumberingStyle* GetNumberStyle(int32_t Nr);
    bool GetLineVisible(TWPBrdLine Line);
    void SetLineVisible(TWPBrdLine Line, bool On);
    int32_t GetLineColor(TWPBrdLine Line);
    void SetLineColor(TWPBrdLine Line, int32_t Colour);
    int32_t GetLineWidth(TWPBrdLine Line);
    void SetLineWidth(TWPBrdLine Line, int32_t Width);
    QColor NrToColor(int32_t Nr);
    // $1FFFFFFF gives 0; raises "All colors in palette in use" when a
    // colour must be added and cannot.
    int32_t ColorToNr(uint32_t Colour, bool Add);
    void AddStyle(int32_t Bits);
    void DeleteStyle(int32_t Bits);
    void TextStyle(int32_t Bits, bool On);
    void ToggleStyle(TOneWrtStyle Style);
    void SetFontStyle(TWPFontStyles FontStyles);
    int32_t GetColorEx(uint8_t Code);
    void IncSize(double Points);
    void DecSize(double Points);
    void SetCellBorders(TThreeState Left, TThreeState Top, TThreeState Right, TThreeState Bottom,
                        TThreeState Inner);
    // Inside one update of the target: the lines of Settings drawn, or,
    // without the drawing mode or without lines, every border attribute
    // (60 to 90) removed.
    void SetBorders(const TWPBorderSettings& Settings);

private:
    // The short names of the attribute codes used above.
    enum : uint8_t {
        WPAT_CharFont_ = 1,
        WPAT_CharCharset_ = 2,
        WPAT_UnderlineMode_ = 13,
        WPAT_IndentLeft_ = 17,
        WPAT_IndentRight_ = 18,
        WPAT_IndentFirst_ = 19,
        WPAT_SpaceBefore_ = 20,
        WPAT_SpaceAfter_ = 21,
        WPAT_LineHeight_ = 22,
        WPAT_SpaceBetween_ = 23,
        WPAT_NumberStyle_ = 31,
        WPAT_NumberLevel_ = 32,
        WPAT_ParProtected_ = 92,
        WPAT_ParKeep_ = 93,
        WPAT_ParKeepN_ = 94,
        WPAT_ParID_ = 126,
        WPAT_PAR_FORMAT_ = 152,
        WPAT_ParIsOutline_ = 160,
        WPAT_ParOutlineBreak_ = 161,
    };
    // The selected-text interface with a selection, else the writing one;
    // nullptr without a cursor.
    TWPSelectedTextAttrInterface* Target();
    bool Selected();
    TParagraph* CursorPar();
    TWPRTFNumberStyleCollection* NumberStyles();
    TWPCustomRtfEdit* FRichText;
};

} // namespace verbora
