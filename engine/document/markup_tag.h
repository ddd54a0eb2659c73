#pragma once
// TWPCustomHTMLTag: one tag of a markup input, read by a format reader right
// after its "<": name, kind and parameters. Comments and bracketed sections
// keep their text as the list's items; parameters are kept beside the list
// as pairs of name and value as written. Reading never raises; a "<" that
// does not start a tag leaves its characters in the input.
#include "platform/string_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TWPCustomTextReader;
class TParagraph;
class TWPTextObj;

enum TWPCustomHTMLTagTyp : int {
    wpXMLUndefined,
    wpXMLClosedTag,
    wpXMLOpeningTag,
    wpXMLClosingTag,
    wpXMLStyleSheet,
    wpXMLParams,
    wpXMLComment,
    wpXMLDocType,
    wpXMLStartFragment,
    wpXMLEndFragment,
};

inline constexpr char kMsgParamUnexpectedValue[] = "Param %s in <%s> has unexpected value %s!";
inline constexpr char kMsgParamNotFound[] = "Param %s not found in <%s>!";

// The names that nearly every markup input uses, tag and parameter names
// alike: a name read as one of these is shared by every tag instead of
// allocated for each, and tags and parameters know its number
// (wpmnNone for every other name).
enum TWPMarkupName : uint8_t {
    wpmnNone,
    wpmn_a,
    wpmn_b,
    wpmn_i,
    wpmn_p,
    wpmn_s,
    wpmn_u,
    wpmn_br,
    wpmn_em,
    wpmn_h1,
    wpmn_h2,
    wpmn_h3,
    wpmn_h4,
    wpmn_h5,
    wpmn_h6,
    wpmn_hr,
    wpmn_id,
    wpmn_li,
    wpmn_ol,
    wpmn_td,
    wpmn_th,
    wpmn_tr,
    wpmn_ul,
    wpmn_alt,
    wpmn_col,
    wpmn_dir,
    wpmn_div,
    wpmn_img,
    wpmn_pre,
    wpmn_rel,
    wpmn_src,
    wpmn_sub,
    wpmn_sup,
    wpmn_tab,
    wpmn_body,
    wpmn_code,
    wpmn_face,
    wpmn_font,
    wpmn_head,
    wpmn_href,
    wpmn_html,
    wpmn_lang,
    wpmn_link,
    wpmn_meta,
    wpmn_name,
    wpmn_size,
    wpmn_span,
    wpmn_type,
    wpmn_align,
    wpmn_class,
    wpmn_color,
    wpmn_input,
    wpmn_style,
    wpmn_table,
    wpmn_tbody,
    wpmn_title,
    wpmn_width,
    wpmn_border,
    wpmn_center,
    wpmn_height,
    wpmn_script,
    wpmn_strong,
    wpmn_target,
    wpmn_valign,
    wpmn_bgcolor,
    wpmn_charset,
    wpmn_colspan,
    wpmn_content,
    wpmn_rowspan,
    wpmn_blockquote,
    wpmn_http_equiv,
    wpmn_cellpadding,
    wpmn_cellspacing,
    wpmn_strike,
    wpmn_super,
    wpmn_nowrap,
    wpmn_tdx,
    wpmn_noframes,
    wpmn_textbox,
    wpmn_mergefield,
    wpmn_pagenr,
    wpmn_pagecount,
    wpmn_pageref,
    wpmn_pagebreak,
    wpmn_page,
    wpmn_section,
    wpmn_select,
    wpmn_textboxcode,
    wpmn_basefont,
    wpmn_textobj,
    wpmnCount
};

// Whether attribute text forms carry UTF-8 (on unless changed); it decides
// the encoding of NormalizedParamString.
bool& WPAttrTextFormsUseUTF8();

// Whether a reader has already offered a tag's bytes to ReadSimple, which
// declined them: then ReadCreate does not ask it again.
enum class TWPSimpleTagTried { No, Yes };

class TWPCustomHTMLTag : public kesto::platform::StringList {
public:
    TWPCustomHTMLTag() = default;
    TWPCustomHTMLTag(const QString& aName, TWPCustomHTMLTagTyp aTyp);
    ~TWPCustomHTMLTag() override = default;

    // Reads one tag; the reader stands right after the "<".
    void ReadCreate(TWPCustomTextReader* Source, TWPSimpleTagTried simple = TWPSimpleTagTried::No);
    virtual void NamespaceDeclared(const QString& Prefix, const QString& Value);
    // The common tags without a reader: p[0..count) are the bytes after the
    // "<"; a tag of ASCII text that lies whole in them (opening, closing or
    // closed, with parameters, quoted values included) is read as
    // ReadCreate reads it, and the bytes it took (the ">" included) are
    // returned. Any other tag (comments, "<!" and "<?", bracketed values,
    // bytes above 127, a tag cut by the end of the bytes) gives 0 and is
    // left to ReadCreate, told that ReadSimple declined it.
    int32_t ReadSimple(const uint8_t* p, int32_t count);

    const QString& Name() const { return FShared ? *FShared : FName; }
    const QString& LowercaseName() const {
        return FShared ? *FShared : FNameIsLowercase ? FName : FNameLowercase;
    }
    // The number of the lower-case name among the shared names.
    TWPMarkupName NameId() const { return FNameId; }
    void SetName(const QString& x);
    TWPCustomHTMLTagTyp Typ() const { return FTyp; }
    void SetTyp(TWPCustomHTMLTagTyp t) { FTyp = t; }
    TParagraph* SavedPar() const { return FSavePar; }
    void SetSavedPar(TParagraph* p) { FSavePar = p; }
    int32_t SavedLevel() const { return FSavedLevel; }
    void SetSavedLevel(int32_t l) { FSavedLevel = l; }

    void AddParam(const QString& ParamName, const QString& ParamValue);
    bool NameEqual(const QString& Lowercase) const { return LowercaseName() == Lowercase; }
    int32_t ParamCount() const { return FParamCount; }
    bool HasParam(const QString& ParamName) const { return ParamIndex(ParamName) >= 0; }
    int32_t ParamIndex(const QString& ParamName) const;
    // The lower-case name of a parameter; empty for a bad index.
    const QString& ParamName(int32_t Index) const;
    // The number of a parameter's name among the shared names.
    TWPMarkupName ParamNameId(int32_t Index) const {
        return Index >= 0 && Index < FParamCount ? FParams[size_t(Index)].id : wpmnNone;
    }
    // The first parameter of a shared name, or -1.
    int32_t ParamIndex(TWPMarkupName Id) const {
        for (int32_t i = 0; i < FParamCount; ++i)
            if (FParams[size_t(i)].id == Id) return i;
        return -1;
    }
    // The value as written, quotes and all; empty for a bad index.
    const QString& ParamRawValue(int32_t Index) const;
    QString GetParam(int32_t Index) const;
    QString ParamStringValue(int32_t Index) const;
    QString ParamString(const QString& ParamName, const QString& Default) const;
    int32_t ParamValue(const QString& ParamName, int32_t Default) const;
    // The same for a parameter of a shared name, found by its number.
    int32_t ParamValue(TWPMarkupName Id, int32_t Default) const;
    int32_t ParamValue(int32_t Index, int32_t Default) const;
    bool ParamEqual(const QString& ParamName, const QString& ParamValue) const;
    bool ParamEqualsTrue(const QString& ParamName) const;
    bool ParamEqualsFalse(const QString& ParamName) const;
    int32_t ParamStringInArray(const QString& ParamName, const QStringList& Strings,
                               bool ExceptionIfNotFound, int32_t Offset) const;
    QByteArray NormalizedParamString(const QString& ParamName, const QString& Default,
                                     bool NoUTF8) const;
    void AddExtraParamToObject(const QString& ParamName, TWPTextObj* TxtObject) const;

private:
    // The common tag read straight from the input bytes at hand; false,
    // with nothing read, for whatever needs the character steps.
    bool ReadAtHand(TWPCustomTextReader* r, TWPSimpleTagTried simple);
    // ReadSimple past a bare name: p[0..i) after any "/" are small letters
    // and digits of the name.
    int32_t ReadBytes(const uint8_t* p, int32_t count, int32_t i);

    // The name as read from a buffer of characters.
    // The number the parameter at i holds (its digits up to the last one),
    // or Default.
    int32_t NumberAt(int32_t i, int32_t Default) const;
    void SetNameFrom(const char16_t* chars, int32_t length);
    void SetNameFrom(const uint8_t* bytes, int32_t length);
    void SetSharedName(const QString& name, TWPMarkupName id);
    // Drops the parameters and values; their room stays for the next tag.
    void ClearParams();
    // The next parameter's place, its strings kept from an earlier tag.
    struct Param {
        QString name; // lower case
        QString value;
        TWPMarkupName id = wpmnNone;
        // A shared name is the shared text itself (name is then not used).
        const QString* shared = nullptr;
        const QString& Name() const { return shared ? *shared : name; }
    };
    Param& NextParam();

    // A shared name is the shared text itself (the name strings below are
    // then not used): a tag object read into again changes no reference
    // counts for its name.
    const QString* FShared = nullptr;
    QString FName;
    // Empty while the name is its own lower case.
    QString FNameLowercase;
    bool FNameIsLowercase = true;
    TWPMarkupName FNameId = wpmnNone;
    TWPCustomHTMLTagTyp FTyp = wpXMLUndefined;
    // The parameters are the first FParamCount; the places after them keep
    // their strings' room, so a tag read into again mostly allocates
    // nothing for its parameters.
    std::vector<Param> FParams;
    int32_t FParamCount = 0;
    // Whether a parameter may hold a long value, whose room is dropped
    // with the parameters.
    bool FLongValues = false;
    TParagraph* FSavePar = nullptr;
    int32_t FSavedLevel = 0;
};

} // namespace verbora
