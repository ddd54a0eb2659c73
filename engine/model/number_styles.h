#pragma once
// Numbering styles: single list formats (group 0) and the levels of outline
// groups (group > 0, levels 1..9). A paragraph names its numbering style by
// id (code 31) and its outline level (code 32).
#include "engine/model/style_sheet.h"

#include <array>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

enum TWPNumberStyle : int {
    wp_none = 0,
    wp_bullet = 1,
    wp_circle = 2,
    wp_1 = 3,
    wp_lg_i = 4,
    wp_i = 5,
    wp_lg_a = 6,
    wp_a = 7,
    wp_1st = 8,
    wp_One = 9,
    wp_First = 10,
    wp_unicode = 11,
    wp_char = 12,
    wp_01 = 13,
};

enum TWPNumberOutlineModeFlag : int { wpNumLegal = 0, wpNumIncIndent = 1 };
using TWPNumberOutlineMode = EnumSet<TWPNumberOutlineModeFlag>;

// The text of a numbering style name that is neither "NumSty_<id>" nor
// "OutSty<group>_<id>".
extern const char* const WPNumberStyleNameError;

// Defaults of new numbering styles. The document start-up may change them;
// these are the values it sets.
struct TWPNumberStyleDefaults {
    char16_t BulletChar = u'l';
    QString BulletFont = QStringLiteral("Wingdings");
    int32_t Indent = 360;
};
TWPNumberStyleDefaults& WPNumberStyleDefaults();

class TWPRTFNumberingStyle : public TWPRTFStyleElement {
public:
    explicit TWPRTFNumberingStyle(TWPRTFStyleCollection* collection);
    ~TWPRTFNumberingStyle() override;

    TWPTextStyle* GetTextStyle() override { return TWPRTFStyleElement::GetTextStyle(); }
    virtual TWPTextStyle* TextStyleVisual() { return GetTextStyle(); }
    // The style with the attributes of its abstract group merged under its
    // own (a scratch set), or its own set.
    TWPTextStyle* TextStyleInherited();

    QString TextB();
    void SetTextB(const QString& value);
    QString TextA();
    void SetTextA(const QString& value);
    // The number text with level placeholders shown as "{1}".."{9}".
    QString NumberText();
    void SetNumberText(const QString& value);
    QString Font();
    void SetFont(const QString& value);
    int32_t Size();
    void SetSize(int32_t value);
    TWPNumberStyle Style();
    void SetStyle(TWPNumberStyle value);
    int32_t Indent();
    void SetIndent(int32_t value);
    int32_t indentleft();
    void Setindentleft(int32_t value);
    int32_t indentfirst();
    void Setindentfirst(int32_t value);
    bool UsePrev();
    void SetUsePrev(bool value);
    int32_t Number() const { return id(); }
    bool IsAbstract();
    void SetIsAbstract(bool value);

    // Gives DestStyle this style's indents (the collection's ApplyIndents).
    bool ApplyIndents(TWPTextStyle* DestStyle);
    // The number text this style gives the number Num (through a temporary
    // paragraph, as the paragraph numbering builds it).
    QString GetNumberString(int32_t Num);
    // Draws the number text of Number with its baseline starting at (x, Y),
    // in the style's font and size (the canvas font where the style has
    // none) and colour (window text where it has none). A text wider than
    // Width (when Width > 0) is drawn in a font shrunk to fit. The canvas
    // keeps the font used. yres is not used: the size is converted with the
    // canvas resolution.
    void DrawTo(kesto::platform::Canvas* toCanvas, int32_t Number, int32_t x, int32_t Y,
                int32_t yres, int32_t Width);

    QString _TmpLevelText;
    bool _TmpLevelTextDefault = false;

private:
    std::unique_ptr<TWPTextStyle> FTempTextStyle;
};

// The numbering styles of the format tables. Its text form names the
// elements "NumSty_<id>" and "OutSty<group>_<id>".
class TWPRTFNumberStyleCollection : public TWPRTFStyleCollection {
public:
    explicit TWPRTFNumberStyleCollection(TWPRTFProps* RTFProps)
        : TWPRTFStyleCollection(RTFProps, wpIsNumberStyle) {}

    TWPRTFStyleElement* Add(const QString& StyleName,
                            uint32_t UsedByMask = WPStyleUsedByAll) override;
    TWPRTFNumberingStyle* _Add(int32_t id);
    TWPRTFNumberingStyle* GetItem(int Index) const;
    TWPRTFStyleElement* FindEqual(TWPRTFStyleElement* LikeThisStyle, int32_t MaxIndex) override;
    void ValidateStyleName(const QString& StyleName) const override;

    int32_t AddNumberStyle(TWPNumberStyle Style, const QString& TextB, const QString& TextA,
                           const QString& Font, int32_t Indent, int32_t FontSize, bool UsePrev,
                           int32_t Group, int32_t LevelInGroup);
    TWPRTFNumberingStyle* AddOutlineStyle(int32_t Group, int32_t LevelInGroup);
    int32_t AddOutlineGroup(std::vector<TWPRTFNumberingStyle*>& styles,
                            int32_t AbstractParentGroup);
    int32_t NewOutlineGroup(TWPNumberOutlineMode Mode, std::array<TWPRTFNumberingStyle*, 9>& styles,
                            int32_t indentdiff);
    int32_t GetOutlineGroupId(int32_t numberStyle) const;
    // One entry per outline group that is not abstract: the group as object
    // (the number), the number texts of number 1 of its levels as text.
    int32_t GetOutlineList(QStringList& StrList, QList<int32_t>& Groups);
    TWPRTFNumberingStyle* FindBasicStyle(TWPNumberStyle Style, int32_t Group);

    // The numbering style of a paragraph (or any set), with its level and
    // whether the paragraph shows no number.
    TWPRTFStyleElement* FindParNumberStyle(TWPTextStyle* Par, int32_t& numlevel, bool& SkipNumber);
    TWPRTFStyleElement* FindNumberStyle(int32_t number_id, int32_t numlevel);
    // Fills the level slots 1..9 with the elements of an outline group (-1:
    // the default group); the number of slots filled.
    int InitGroupArray(int32_t GroupNr);
    // The same into a caller's array (index = level - 1).
    int InitGroupArray(int32_t GroupNr, std::array<TWPRTFNumberingStyle*, 9>& AGroupItems);
    TWPRTFStyleElement* GetGroupItem(int Index) const;
    // Gives DestStyle the indents of a numbering style; without a style the
    // indents are removed. False without DestStyle.
    bool ApplyIndents(TWPRTFStyleElement* style, TWPTextStyle* DestStyle);
    static bool IsAbstract(TWPRTFStyleElement* style);

    using TWPRTFStyleCollection::ClearStyles;
    // Frees the elements not locked against clearing; the id counter
    // continues above the ids that remain.
    void ClearStyles();
    // The default single styles, bullets and outline group 1.
    void InitOutlineStyles(bool OnlyIfNoLocked);

    bool GenerateLegalOutlineAsDefault() const { return FGenerateLegalOutlineAsDefault; }
    void SetGenerateLegalOutlineAsDefault(bool v) { FGenerateLegalOutlineAsDefault = v; }

    // The outline group that the group number -1 means.
    int32_t _DefaultGroupNr = 0;

protected:
    std::unique_ptr<TWPRTFStyleElement> CreateElement() override;

private:
    void InitDefaultStyles(bool OnlyIfNoLocked);
    bool FGenerateLegalOutlineAsDefault = false;
    TWPRTFStyleElement* FGroupItems[10] = {};
};

// Reads a numbering style name of the text form: "NumSty_<id>" (group 0)
// or "OutSty<group>_<id>". False for any other name and for ids of 0 and
// below or a negative group.
bool WPParseNumberStyleName(const QString& name, int32_t& id, int32_t& group);

} // namespace verbora
