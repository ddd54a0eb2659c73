#pragma once
// TWPWordCommands: the words and switches of a field command text such as
// SYMBOL 183 \f "Symbol" \s 10 - one line per word: plain words as they
// stand, switches as name=value (the name without its backslash) or as the
// bare name when they have no value.
#include "platform/string_list.h"

#include <QString>

#include <cstdint>

namespace verbora {

class TWPStringBuilder;
class TWPTextObj;

class TWPWordCommands : public kesto::platform::StringList {
public:
    explicit TWPWordCommands(const QString& text);
    explicit TWPWordCommands(const TWPStringBuilder& builder);

    // The first line without "=" that is a positive decimal integer; 0 when none.
    int32_t GetNumber() const;
    // The character of GetNumber as UTF-16 (a surrogate pair above $FFFF);
    // empty for 0 or a number that is no code point.
    QString GetSymbol() const;
    // The same; the object is not consulted.
    QString GetSymbolMapped(const TWPTextObj* object) const;
    // The value of the first line "name=value" whose name is `name` (ASCII
    // case ignored; lines starting with "=" are skipped); empty when none.
    QString GetValue(const QString& name) const;
    // As above; false when no such line exists.
    bool GetValue(const QString& name, QString& value) const;
    // That value as a number with "." as decimal separator; 0 when empty or
    // when it is no number (commands come from documents).
    double GetValueF(const QString& name) const;

    // The emoji modifiers that follow a symbol object's base character, from
    // the object's character parameter and its list of extra code points
    // (`extra` null when the object has none): skin tone, gender sign,
    // further components joined by U+200D, closed by U+FE0F.
    static QString GetSymbolModifier(int32_t CParam, const kesto::platform::StringList* extra,
                                     bool mapped, bool inInitialText);

private:
    void Parse(const QString& text);
};

} // namespace verbora
