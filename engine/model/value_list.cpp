/*
 * Keeps named values as plain "name=value" text lines and finds them by scanning. No parsed form
 * is stored: a line is split at its first "=" when it is looked at, so later "=" signs belong to
 * the value. The one-line forms leave joining, splitting and quoting to the base list, with ";" as
 * delimiter.
 */
#include "engine/model/value_list.h"

#include "platform/ascii_case.h"

namespace verbora {

using kesto::platform::AsciiSameText;
using kesto::platform::StringList;

namespace {

constexpr QChar kEquals = u'=';
constexpr QChar kColon = u':';
constexpr QChar kSemicolon = u';';

// The first `from` of the line as `to`.
QString ReplaceFirst(const QString& line, QChar from, QChar to) {
    // Only the first hit changes: "time:10:30" with ":" to "=" gives "time=10:30". Without a hit
    // the line comes back unchanged.
    QString s = line;
    const qsizetype p = s.indexOf(from);
    if (p >= 0) s[p] = to;
    return s;
}

} // namespace

QString TWPValueList::LineName(const QString& line) {
    const qsizetype p = line.indexOf(kEquals);
    return p < 0 ? line : line.left(p);
}

int TWPValueList::IndexOfLineName(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (AsciiSameText(LineName(Strings(i)), name)) return i;
    return -1;
}

void TWPValueList::AddValue(const QString& name, const QString& value) {
    const int i = IndexOfLineName(name);
    if (i >= 0) {
        if (value.isEmpty())
            Delete(i);
        else
            SetStrings(i, name + kEquals + value);
    } else if (!value.isEmpty()) {
        Add(name + kEquals + value);
    }
}

QString TWPValueList::GetValue(const QString& name) const {
    // A line without "=" is passed over here even if its whole text is the name: with "a" before
    // "a=1", asking for "a" gives "1".
    for (int i = 0; i < Count(); ++i) {
        const QString& line = Strings(i);
        const qsizetype p = line.indexOf(kEquals);
        if (p >= 0 && AsciiSameText(QStringView(line).left(p), name)) return line.mid(p + 1);
    }
    return QString();
}

void TWPValueList::RemoveValue(const QString& name) {
    // Runs from the end, since a delete moves the later lines down and a forward walk would skip
    // one.
    for (int i = Count() - 1; i >= 0; --i)
        if (AsciiSameText(LineName(Strings(i)), name)) Delete(i);
}

void TWPValueList::Merge(const TWPValueList& other) {
    if (&other == this) return;
    for (int i = 0; i < other.Count(); ++i) {
        const QString& line = other.Strings(i);
        const qsizetype p = line.indexOf(kEquals);
        // A line with no value passes an empty one, so "bold" or "bold=" in the other list deletes
        // this list's first "bold" line.
        AddValue(p < 0 ? line : line.left(p), p < 0 ? QString() : line.mid(p + 1));
    }
}

bool TWPValueList::Empty() const {
    return Count() == 0 || (Count() == 1 && Strings(0).trimmed().isEmpty());
}

QString TWPValueList::GetValueStr(int index) const {
    if (index < 0 || index >= Count()) return QString();
    const QString& line = Strings(index);
    const qsizetype p = line.indexOf(kEquals);
    return p < 0 ? QString() : line.mid(p + 1);
}

void TWPValueList::SetValueStr(int index, const QString& value) {
    if (index < 0 || index >= Count()) return;
    SetStrings(index, LineName(Strings(index)) + kEquals + value);
}

bool TWPValueList::Matching(int index, const QString& name, QString& value) const {
    if (index < 0 || index >= Count()) return false;
    const QString& line = Strings(index);
    if (!AsciiSameText(LineName(line), name)) return false;
    // `value` is written only on a match; a matching line without "=" makes it empty.
    value = GetValueStr(index);
    return true;
}

QString TWPValueList::SemiColonText() const {
    // The delimiter is a setting of the list, so a copy carries the ";" and this const method
    // leaves its own list alone.
    StringList copy;
    copy.SetDelimiter(kSemicolon);
    copy.SetQuoteChar(QuoteChar());
    copy.SetStrictDelimiter(StrictDelimiter());
    for (int i = 0; i < Count(); ++i)
        copy.Add(Strings(i));
    return copy.DelimitedText();
}

void TWPValueList::SetSemiColonText(const QString& text) {
    // The list's own delimiter is put back after the split, which needs ";" only for this call.
    const QChar delimiter = Delimiter();
    SetDelimiter(kSemicolon);
    SetDelimitedText(text);
    SetDelimiter(delimiter);
}

QString TWPValueList::CSSText() const {
    StringList copy;
    copy.SetDelimiter(kSemicolon);
    copy.SetQuoteChar(QuoteChar());
    copy.SetStrictDelimiter(StrictDelimiter());
    for (int i = 0; i < Count(); ++i)
        copy.Add(ReplaceFirst(Strings(i), kEquals, kColon));
    return copy.DelimitedText();
}

void TWPValueList::SetCSSText(const QString& text) {
    StringList entries;
    entries.SetDelimiter(kSemicolon);
    entries.SetQuoteChar(QuoteChar());
    entries.SetStrictDelimiter(StrictDelimiter());
    entries.SetDelimitedText(text);
    BeginUpdate();
    Clear();
    for (int i = 0; i < entries.Count(); ++i)
        Add(ReplaceFirst(entries.Strings(i), kColon, kEquals));
    EndUpdate();
}

} // namespace verbora
