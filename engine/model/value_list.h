#pragma once
// TWPValueList: lines "name=value" whose names compare without regard to
// case, with the small operations the style dialogs and the CSS writer use,
// and two one-line forms: "a=1;b=2" (SemiColonText) and "a:1;b:2" (CSSText).
#include "platform/string_list.h"

#include <QString>

namespace verbora {

class TWPValueList : public kesto::platform::StringList {
public:
    TWPValueList() = default;

    // Replaces the first line of that name by name=value (deletes it for an
    // empty value); appends name=value when there is none and the value is
    // not empty. The name of a line without "=" is the whole line.
    void AddValue(const QString& name, const QString& value);
    // The value of the first line of that name; lines without "=" have none.
    QString GetValue(const QString& name) const;
    // Deletes every line of that name.
    void RemoveValue(const QString& name);
    // AddValue for every line of the other list.
    void Merge(const TWPValueList& other);
    // No lines, or one line that is blank.
    bool Empty() const;
    // The text after the first "="; empty for a line without one or a bad index.
    QString GetValueStr(int index) const;
    // Replaces the text after the first "="; a line without "=" keeps its
    // text as the name. A bad index changes nothing.
    void SetValueStr(int index, const QString& value);
    // Whether the line's name is `name`, and then its value.
    bool Matching(int index, const QString& name, QString& value) const;

    // The lines delimited by ";" (quoted by the list's rules).
    QString SemiColonText() const;
    void SetSemiColonText(const QString& text);
    // As SemiColonText with the first "=" of each line written as ":" and
    // read back; colons inside values (addresses, times) stay.
    QString CSSText() const;
    void SetCSSText(const QString& text);

private:
    static QString LineName(const QString& line);
    int IndexOfLineName(const QString& name) const;
};

} // namespace verbora
