/*
 * Judges a word by its characters alone, before any dictionary is asked. ApplyWordRules tries the
 * tests in a fixed order and returns the verdict of the first that matches; LineIsQuoted and
 * IsRepeatedWord stand apart, since they need the whole line or the word before. FixDoubleCapital
 * changes just what HasDoubleCapital finds, so report and repair agree. Nothing here keeps state
 * between calls.
 */
#include "platform/spell/spell_rules.h"

#include <QList>

namespace kesto::platform {

// Digits and signs pass without being counted: "EU-27" holds with its two letters, "A4" fails with
// one.
bool IsAllCapitals(QStringView word) {
    int letters = 0;
    for (QChar c : word) {
        if (c.isLower()) return false;
        if (c.isLetter()) ++letters;
    }
    return letters >= 2;
}

bool HasDigit(QStringView word) {
    for (QChar c : word)
        if (c.isDigit()) return true;
    return false;
}

bool IsHtmlCode(QStringView word) {
    if (word.size() >= 3 && word.front() == u'<' && word.back() == u'>') {
        QStringView inner = word.mid(1, word.size() - 2);
        // An inner "br/" shrinks to "br" and passes by its first letter; a lone "/" leaves nothing
        // and fails. The name is not compared with a list of tags.
        if (inner.startsWith(u'/')) inner = inner.mid(1);
        if (inner.endsWith(u'/')) inner.chop(1);
        return !inner.isEmpty() && inner.front().isLetter();
    }
    if (word.size() >= 3 && word.front() == u'&' && word.back() == u';') {
        const QStringView inner = word.mid(1, word.size() - 2);
        if (inner.startsWith(u'#')) {
            if (inner.size() < 2) return false;
            for (QChar c : inner.mid(1))
                if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f') && c != u'x')
                    return false;
            return true;
        }
        for (QChar c : inner)
            if (!c.isLetterOrNumber()) return false;
        return true;
    }
    return false;
}

bool IsInternetAddress(QStringView word) {
    // Every word of a text comes here: the case-blind comparisons run only
    // for words that hold the colon of a scheme or the dot after "www" (no
    // other character folds to either).
    if (word.contains(u':'))
        for (const char16_t* scheme : {u"http://", u"https://", u"ftp://", u"mailto:"})
            if (word.startsWith(QStringView(scheme), Qt::CaseInsensitive)) return true;
    // The length is tested first, so that word[3] exists and something follows the dot.
    if (word.size() > 4 && word[3] == u'.' && word.startsWith(u"www.", Qt::CaseInsensitive))
        return true;
    const qsizetype at = word.indexOf(u'@');
    if (at > 0) {
        const qsizetype dot = word.indexOf(u'.', at + 2);
        return dot > at + 1 && dot < word.size() - 1;
    }
    return false;
}

bool IsAbbreviation(QStringView word) {
    if (!word.contains(u'.')) return false;
    QStringView body = word;
    const bool closingDot = body.endsWith(u'.');
    // Without this, split() would yield an empty last piece and refuse "z.B.". Only one dot goes,
    // so "usw.." still fails.
    if (closingDot) body.chop(1);
    int pieces = 0;
    for (QStringView piece : body.split(u'.')) {
        if (piece.isEmpty() || piece.size() > 4) return false;
        for (QChar c : piece)
            if (!c.isLetter()) return false;
        ++pieces;
    }
    // One piece needs its closing dot and is short ("usw.", "Nr."): a long
    // word before a full stop is no abbreviation.
    return pieces >= 2 || (closingDot && body.size() <= 3);
}

bool HasDoubleCapital(QStringView word) {
    return word.size() >= 3 && word[0].isUpper() && word[1].isUpper() && word[2].isLower();
}

bool LineIsQuoted(QStringView line, QChar quote) {
    for (QChar c : line) {
        if (c == u' ' || c == u'\t') continue;
        return c == quote;
    }
    return false;
}

bool HasLetter(QStringView word) {
    for (QChar c : word)
        if (c.isLetter()) return true;
    return false;
}

TWordRule ApplyWordRules(QStringView word, TSpellOptions options) {
    // Symbols ("€", "☐", "✂"), digits and other signs without a letter are
    // no word of any language: no dictionary is asked about them.
    if (!HasLetter(word)) return TWordRule::Accept;
    // The accepting options come before the report: "HAus1" passes under soNumbers even with
    // soDUalCaps set.
    if (options.contains(soInternet) && IsInternetAddress(word)) return TWordRule::Accept;
    if (options.contains(soHTML) && IsHtmlCode(word)) return TWordRule::Accept;
    if (options.contains(soNumbers) && HasDigit(word)) return TWordRule::Accept;
    if (options.contains(soAbbreviations) && IsAbbreviation(word)) return TWordRule::Accept;
    if (options.contains(soUpcase) && IsAllCapitals(word)) return TWordRule::Accept;
    if (options.contains(soDUalCaps) && HasDoubleCapital(word)) return TWordRule::Report;
    return TWordRule::Check;
}

// Testing for an empty word first keeps front() valid; two equal dashes or numbers are no
// repetition.
bool IsRepeatedWord(QStringView previous, QStringView word) {
    return !word.isEmpty() && previous.compare(word, Qt::CaseInsensitive) == 0 &&
           word.front().isLetter();
}

QString FixDoubleCapital(QStringView word) {
    QString s = word.toString();
    if (HasDoubleCapital(word)) s[1] = s[1].toLower();
    return s;
}

} // namespace kesto::platform
