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

inline constexpr char WPMsgParamUnexpectedValue[] = "Param %s in <%s> has unexpected value %s!";
inline constexpr char WPMsgParamNotFound[] = "Param %s not found in <%s>!";

// Whether attribute text forms carry UTF-8 (on unless changed); it decides
// the encoding of NormalizedParamString.
bool& WPAttrTextFormsUseUTF8();

class TWPCustomHTMLTag : public kesto::platform::StringList {
public:
    TWPCustomHTMLTag() = default;
    TWPCustomHTMLTag(const QString& aName, TWPCustomHTMLTagTyp aTyp);
    ~TWPCustomHTMLTag() override = default;

    // Reads one tag; the reader stands right after the "<".
    void ReadCreate(TWPCustomTextReader* Source);
    virtual void NamespaceDeclared(const QString& Prefix, const QString& Value);

    const QString& Name() const { return FName; }
    const QString& LowercaseName() const { return FNameIsLowercase ? FName : FNameLowercase; }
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
    // The value as written, quotes and all; empty for a bad index.
    const QString& ParamRawValue(int32_t Index) const;
    QString GetParam(int32_t Index) const;
    QString ParamStringValue(int32_t Index) const;
    QString ParamString(const QString& ParamName, const QString& Default) const;
    int32_t ParamValue(const QString& ParamName, int32_t Default) const;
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
    bool ReadAtHand(TWPCustomTextReader* r);

    // The name as read from a buffer of characters.
    void SetNameFrom(const char16_t* chars, int32_t length);
    // Drops the parameters and values; their room stays for the next tag.
    void ClearParams();
    // The next parameter's place, its strings kept from an earlier tag.
    struct Param {
        QString name; // lower case
        QString value;
    };
    Param& NextParam();

    QString FName;
    // Empty while the name is its own lower case.
    QString FNameLowercase;
    bool FNameIsLowercase = true;
    TWPCustomHTMLTagTyp FTyp = wpXMLUndefined;
    // The parameters are the first FParamCount; the places after them keep
    // their strings' room, so a tag read into again mostly allocates
    // nothing for its parameters.
    std::vector<Param> FParams;
    int32_t FParamCount = 0;
    TParagraph* FSavePar = nullptr;
    int32_t FSavedLevel = 0;
};

} // namespace verbora
