#pragma once
// The checks that come before the dictionary: kinds of words the user may
// have the checker ignore, and faults it reports that no dictionary sees.
#include "platform/spell/spell_types.h"

#include <QString>
#include <QStringView>

namespace kesto::platform {

// Longer words go neither to the dictionary nor get a mark: no language
// has them, and the dictionary library has a limit of its own.
inline constexpr int kMaxSpellWordLength = 100;

enum class TWordRule {
    Check,  // the dictionary decides
    Accept, // an option says to ignore this kind of word
    Report, // a fault of its own (two capitals at the start)
};

// Every character in capitals, at least two letters ("HSUS", "EU").
bool IsAllCapitals(QStringView word);
bool HasDigit(QStringView word);
// Whether any character is a letter.
bool HasLetter(QStringView word);
// An HTML tag ("<b>", "</p>", "<br/>") or entity ("&nbsp;", "&#228;").
bool IsHtmlCode(QStringView word);
// "http://...", "https://...", "www....", "ftp://...", "name@host.tld".
bool IsInternetAddress(QStringView word);
// Letters with inner or closing dots in short pieces ("z.B.", "d.h", "usw.").
bool IsAbbreviation(QStringView word);
// Two capitals then a small letter ("HAus", "SChule").
bool HasDoubleCapital(QStringView word);
// The line begins (after blanks) with the quote character.
bool LineIsQuoted(QStringView line, QChar quote);

// The options' verdict on a word.
TWordRule ApplyWordRules(QStringView word, TSpellOptions options);

// The same word written twice (case ignored), as "das das".
bool IsRepeatedWord(QStringView previous, QStringView word);

// Two capitals at the start brought to one ("HAus" -> "Haus").
QString FixDoubleCapital(QStringView word);

} // namespace kesto::platform
