#pragma once
// What the attribute text forms share besides the operations of the
// attribute set itself: the options of the INI form, the two hooks through
// which the CSS unit of the formats reads CSS into attribute sets and style
// collections, the small CSS routines (selector names, style tables) and
// the quoting of values in the short-code form.
#include "platform/enum_set.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace kesto::platform {
class StringList;
}

namespace verbora {

class TWPTextStyle;
class TWPRTFProps;

// Which groups of an attribute set the INI form writes and reads.
enum TWPStyleAsIniOption : int {
    wpINI_Names,
    wpINI_CharAttr,   // codes 1..16
    wpINI_ParAttr,    // codes 17..59
    wpINI_Borders,    // codes 60..94
    wpINI_ParSpecial, // codes 92..161
    wpINI_Tabstops,
    wpINI_KeepExisting,
    wpINI_IsDefaultStyle,
    wpINI_GetNumberDescription,
};
using TWPStyleAsIniOptions = kesto::platform::EnumSet<TWPStyleAsIniOption>;

// Installed by the CSS unit at its start-up; empty until then.
// ReadCSSDeclarationsHook(clear, set, declarations): with `clear` the set's
// attributes and tab stops are emptied first; the text is read as the body
// of one style rule and applied to the set; the result is the text of the
// style it made, or empty.
using TWPReadCSSDeclarationsHook = QString (*)(bool clear, TWPTextStyle* style,
                                               const QString& declarations);
// CSSParserHook(clear, format tables, CSS text): every named rule becomes
// (or updates) the paragraph style of that name; the result is the number
// of named rules.
using TWPCSSParserHook = int32_t (*)(bool clear, TWPRTFProps* props, const QString& css);

extern TWPReadCSSDeclarationsHook ReadCSSDeclarationsHook;
extern TWPCSSParserHook CSSParserHook;

// The text of the exception ASet_CSS raises when no CSS unit is installed.
extern const char* const WPCSSNotAvailable;

namespace WPCSS {

// Splits a selector such as "ns:p.Class#id" into its parts. Characters other
// than ASCII letters and digits in a part, or a namespace holding "#" or
// ".", make the result false; the parts are filled in any case.
bool ParseName(const QString& selector, QString& nameSpace, QString& id, QString& className,
               QString& elementName);

// The part before the first "-" and the part after it; always true.
bool SplitName(const QString& name, QString& first, QString& rest);

// Called once per selector of a rule (comment = false, text = the rule's
// body) and once per comment (no selector, text = the comment with its
// delimiters, comment = true).
using TWPCSSTableCallback =
    std::function<void(const QString& selector, const QString& text, bool comment)>;

// Walks a style table: rules "selectors { body }" and comments. The list,
// when given, is cleared and gets "#selectors=body" per rule with a body,
// "*" + text per block comment and "/" + text per line comment. False when
// the text is malformed (a line break inside quotes, a second "{" in a
// rule); parsing goes on regardless.
bool ParseCSSTable(const QString& text, kesto::platform::StringList* list,
                   const TWPCSSTableCallback& callback);

} // namespace WPCSS

// A value of the short-code form between quotes. Single quotes unless the
// value holds one; then double quotes, and a value holding both kinds loses
// its double quotes (the form has no escape).
QString WPSSQuotedText(const QString& value);
QByteArray WPSSQuoted(const QString& value);

// Whether attribute and object text forms carry UTF-8 (on unless changed;
// off means the ANSI code page).
bool& WPAttrTextFormsUseUTF8();

// A text cut to at most `count` characters, never inside a surrogate pair.
QString WPSSCutToCharacters(const QString& text, int count);

} // namespace verbora
