#pragma once
// The CSS parser of the format unit: a sheet of styles (rules and
// comments), each a list of property elements, each a list of value atoms.
// It reads style blocks and style attributes of HTML, style-sheet files and
// the CSS text forms of attribute sets, and maps a parsed rule onto an
// attribute set (ApplyToPar), a character attribute record (ApplyToAttr) or
// key=value lines (GetWPValues). CSSUnitStartup installs the two CSS hooks
// of the document model.
#include "engine/model/char_attr.h"
#include "engine/model/wp_types.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace kesto::platform {
class StringList;
}

namespace verbora {

class TWPCustomTextReader;
class TWPRTFProps;
class TWPTextStyle;

enum TWPCSSParserAtomType : int {
    wp_EmptyValue = 0,
    wp_ptValue = 1,
    wp_pxValue = 2,
    wp_inValue = 3,
    wp_mmValue = 4,
    wp_cmValue = 5,
    wp_PHValue = 6,
    wp_IValue = 7,
    wp_FValue = 8,
    wp_nameValue = 9,
    wp_strValue = 10,
    wp_urlValue = 11,
};

enum TWPCSSParserItemType : int { wpCSStyle = 0, wpCommentA = 1, wpCommentB = 2 };

// The known property names, 1..114 in table order; 0 is any other name.
enum TWPCSSName : int {
    wpcss_custom_defined = 0,
    wpcss_direction,
    wpcss_font,
    wpcss_font_family,
    wpcss_font_size,
    wpcss_font_style,
    wpcss_font_variant,
    wpcss_font_weight,
    wpcss_ime_mode,
    wpcss_layout_grid,
    wpcss_layout_grid_char,
    wpcss_layout_grid_line,
    wpcss_layout_grid_mode,
    wpcss_layout_grid_type,
    wpcss_letter_spacing,
    wpcss_line_break,
    wpcss_line_height,
    wpcss_min_height,
    wpcss_ruby_align,
    wpcss_ruby_overhang,
    wpcss_ruby_position,
    wpcss_text_align,
    wpcss_text_autospace,
    wpcss_text_decoration,
    wpcss_text_indent,
    wpcss_text_justify,
    wpcss_text_kashida_space,
    wpcss_text_overflow,
    wpcss_text_transform,
    wpcss_text_underline_position,
    wpcss_unicode_bidi,
    wpcss_vertical_align,
    wpcss_white_space,
    wpcss_word_break,
    wpcss_word_spacing,
    wpcss_word_wrap,
    wpcss_writing_mode,
    wpcss_background,
    wpcss_background_attachment,
    wpcss_background_color,
    wpcss_background_image,
    wpcss_background_position,
    wpcss_background_position_x,
    wpcss_background_position_y,
    wpcss_background_repeat,
    wpcss_color,
    wpcss_border,
    wpcss_border_bottom,
    wpcss_border_bottom_color,
    wpcss_border_bottom_style,
    wpcss_border_bottom_width,
    wpcss_border_collapse,
    wpcss_border_color,
    wpcss_border_left,
    wpcss_border_left_color,
    wpcss_border_left_style,
    wpcss_border_left_width,
    wpcss_border_right,
    wpcss_border_right_color,
    wpcss_border_right_style,
    wpcss_border_right_width,
    wpcss_border_style,
    wpcss_border_top,
    wpcss_border_top_color,
    wpcss_border_top_style,
    wpcss_border_top_width,
    wpcss_border_width,
    wpcss_clear,
    wpcss_float,
    wpcss_layout_flow,
    wpcss_margin,
    wpcss_margin_bottom,
    wpcss_margin_left,
    wpcss_margin_right,
    wpcss_margin_top,
    wpcss_padding,
    wpcss_padding_bottom,
    wpcss_padding_left,
    wpcss_padding_right,
    wpcss_padding_top,
    wpcss_scrollbar_3dlight_color,
    wpcss_scrollbar_arrow_color,
    wpcss_scrollbar_base_color,
    wpcss_scrollbar_darkshadow_color,
    wpcss_scrollbar_face_color,
    wpcss_scrollbar_highlight_color,
    wpcss_scrollbar_shadow_color,
    wpcss_table_layout,
    wpcss_zoom,
    wpcss_list_style,
    wpcss_list_style_image,
    wpcss_list_style_position,
    wpcss_list_style_type,
    wpcss_clip,
    wpcss_height,
    wpcss_left,
    wpcss_overflow,
    wpcss_overflow_x,
    wpcss_overflow_y,
    wpcss_position,
    wpcss_right,
    wpcss_top,
    wpcss_visibility,
    wpcss_width,
    wpcss_z_index,
    wpcss_page_break_after,
    wpcss_page_break_before,
    wpcss_tabstop,
    wpcss_tabstop_left,
    wpcss_tabstop_right,
    wpcss_tabstop_center,
    wpcss_tabstop_decimal,
    wpcss_page_rotate,
    wpcss_mso_style_next,
    wpcss_mso_style_parent,
};
constexpr int kCSSNameCount = 114;
// The property name of a kind ("font-family"); empty for 0 and unknown kinds.
QString WPCSSNameText(int kind);
// The kind of a property name, case ignored, "_" read as "-"; 0 for none.
TWPCSSName WPCSSNameFromText(QStringView name);

// Names compared without regard to ASCII case.
inline bool WPCSSSameText(QStringView a, QLatin1String b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = char16_t(uchar(b.data()[i]));
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}
inline bool WPCSSSameText(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The text of the exception an atom raises when asked for a number it
// does not hold.
inline constexpr char kCSSWrongValueType[] = "Wrong value type ";

class TWPCSSParserAtom {
public:
    bool FDeleted = false;
    TWPCSSParserAtomType Typ = wp_EmptyValue;
    double fValue = 0;
    QString sValue;
    QString sName;

    QString AsString() const;
    void SetAsString(QStringView text);
    // Lengths as twips, percentages as the value + "%", strings unquoted.
    QString StringValue() const;
    // Twips of a length; plain numbers count as points when `plainKind` is
    // wp_ptValue and as inches otherwise; other kinds give 0.
    int32_t ValueToTwips(TWPCSSParserAtomType plainKind) const;
    int32_t AsTwips() const { return ValueToTwips(wp_EmptyValue); }
    // clNoColor when the atom holds no colour.
    TColor AsColor() const;
    bool IsColor() const { return false; }
    // The integer of a number; raises "Wrong value type " + kind otherwise.
    int64_t AsInteger() const;
    bool IsLength() const { return Typ >= wp_ptValue && Typ <= wp_cmValue; }
    bool IsNumber() const { return Typ == wp_IValue || Typ == wp_FValue; }
    bool IsText() const { return Typ == wp_nameValue || Typ == wp_strValue; }
};

class TWPCSSParserStyleElement {
public:
    TWPCSSParserItemType Typ = wpCSStyle;
    QString FCommentText;
    QString FName;
    // The value as written (font families keep their blanks through it).
    QString FValueText;
    TWPCSSName FCSSType = wpcss_custom_defined;
    bool FDeleted = false;
    // Held by value: a sheet has a dozen atoms per rule.
    std::vector<TWPCSSParserAtom> FAtoms;

    QString Name() const;
    void SetName(const QString& name);
    QString AsString() const;
    void SetAsString(const QString& text);
    // The atoms joined by "," (the family form); with the name first when asked.
    QString AsFamilyString(bool withName) const;

    int AtomCount() const { return int(FAtoms.size()); }
    const TWPCSSParserAtom* Atoms(int index) const;
    QString GetStringValue(const QString& defaultValue) const;
    int32_t GetTwipValue(int atom, int32_t defaultValue, TWPCSSParserAtomType plainKind) const;
    TColor GetColorValue(TColor defaultValue) const;
    bool IsEqualTo(const QString& text) const;
    bool HasValue(const QString& text) const;
};

class TWPCSSParserStyle {
public:
    explicit TWPCSSParserStyle(TWPCustomTextReader* reader = nullptr) : FReader(reader) {}
    virtual ~TWPCSSParserStyle() = default;

    int Typ = 0;
    QString Text;
    bool IsComment = false;
    QString FName;
    QString aNameSpace, aClass, aName, aID;
    std::vector<std::unique_ptr<TWPCSSParserStyleElement>> FElemements;
    bool FDeleted = false;
    bool AllOK = true;
    TWPTextStyle* FReference = nullptr;
    TWPCustomTextReader* FReader = nullptr;

    QString AsString();
    void SetAsString(const QString& text);

    int ElementCount() const { return int(FElemements.size()); }
    TWPCSSParserStyleElement* Elements(int index) const;
    TWPCSSParserStyleElement* GetElement(const QString& name);
    TWPCSSParserStyleElement* GetProperty(TWPCSSName kind, bool add);
    void DeleteElement(const QString& name);
    void Delete(int index);
    // Whether some element whose name begins with `prefix` has one of the values.
    bool HasValue(const QString& prefix, const QString* accepted, int count) const;

protected:
    virtual void BeforeAsString() {}
    virtual void AfterParse() {}
};

class TWPCSSParserStyleWP : public TWPCSSParserStyle {
public:
    using TWPCSSParserStyle::TWPCSSParserStyle;
    bool IsCharStyle = false;

    void ApplyToStyle(TWPTextStyle* style);
    void ApplyToPar(TWPRTFProps* props, TWPTextStyle* target, int level);
    void ApplyToAttr(TWPRTFProps* props, TWPCharAttr& record);
    void GetWPValues(kesto::platform::StringList& lines);
};

class TWPCSSParser {
public:
    enum class StyleClass { Plain, WP };
    explicit TWPCSSParser(StyleClass styleClass = StyleClass::WP,
                          TWPCustomTextReader* reader = nullptr)
        : FReader(reader), FStyleClass(styleClass) {}

    void Clear() { FStyles.clear(); }
    QString AsString();
    void SetAsString(const QString& text);
    int StyleCount() const { return int(FStyles.size()); }
    TWPCSSParserStyle* Style(int index) const { return GetAStyle(index); }
    TWPCSSParserStyle* GetAStyle(int index) const;
    TWPCSSParserStyle* GetStyle(const QString& nameSpace, const QString& className,
                                const QString& id, const QString& name);
    void AddParsedStyle(const QString& selector, const QString& text, bool comment);

private:
    std::unique_ptr<TWPCSSParserStyle> NewStyle();
    TWPCustomTextReader* FReader = nullptr;
    std::vector<std::unique_ptr<TWPCSSParserStyle>> FStyles;
    StyleClass FStyleClass;
};

// Installs and removes the two CSS hooks of the document model.
void CSSUnitStartup();
void CSSUnitShutdown();

} // namespace verbora
