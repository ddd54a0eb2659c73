/*
 * Provides the helpers shared by the attribute text forms: quoting and cutting values, taking
 * selector names apart and walking a style table. ParseCSSTable makes one pass over the text,
 * skips grouped at-rules with GroupOfRulesEnd and reports rules and comments to an optional list
 * and an optional callback. It hands selectors over as text and does not call ParseName, so a
 * callback that wants the parts has to do so itself. The hooks and the UTF-8 switch are state
 * shared by the whole process.
 */
#include "engine/model/attr_text_forms.h"

#include "platform/string_list.h"

#include <QStringList>

namespace verbora {

// Null until a CSS unit installs its function, so callers must test the pointer before calling
// through it.
TWPReadCSSDeclarationsHook ReadCSSDeclarationsHook = nullptr;
TWPCSSParserHook CSSParserHook = nullptr;

const char* const WPCSSNotAvailable = "CSS Support not available";

namespace {

// Takes in the space, tabs, line breaks and other control characters below "!", but not the
// no-break space U+00A0.
bool IsBlank(QChar c) {
    return c.unicode() < u'!';
}

bool IsAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// Where a group of rules that starts at `from` with "@" ends (after its
// closing "}"): an at-rule whose block holds blocks of its own, such as
// "@media print { p { ... } }" or "@supports". -1 for any other at-rule
// ("@page { ... }", "@import ...;").
qsizetype GroupOfRulesEnd(const QString& text, qsizetype from) {
    const qsizetype n = text.size();
    int depth = 0;
    bool nested = false;
    char16_t quote = 0;
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (quote) {
            // A line break also ends a quote, so one unpaired apostrophe cannot hide the braces of
            // the lines after it.
            if (c == quote || c == u'\n') quote = 0;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0) break;
            // Stops on the "/" that closes the comment; the loop's own ++i then steps past it.
            i = e + 1;
        } else if (depth == 0 && (c == u';' || c == u'}' || (c == u'@' && i > from))) {
            // The at-rule ends before any block (or a stray "}" or the next
            // at-rule comes first): it is no group. Stopping here keeps one
            // look at the text per at-rule.
            return -1;
        } else if (c == u'{') {
            // Only a "{" inside an open block marks a group. In "@media print{p{}}" the first
            // brace finds depth 0 and the second depth 1, so the final "}" returns the position
            // after it; "@page{}" never nests and gives -1.
            nested = nested || depth > 0;
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0) return nested ? i + 1 : -1;
        }
    }
    // The text ended inside the at-rule: an unclosed group takes all the rest, while anything else
    // is left to be read as a rule.
    return nested ? n : -1;
}

bool IsOpenerChar(QChar c) {
    const char16_t u = c.unicode();
    return u == u'!' || u == u'-' || u == u'/' || u == u'<';
}

// The most a selector after a comma may hold.
constexpr qsizetype kMaxSelectorLength = 255;

} // namespace

bool& WPAttrTextFormsUseUTF8() {
    // One flag for the process; callers change it by assigning to the returned reference.
    static bool on = true;
    return on;
}

QString WPSSQuotedText(const QString& value) {
    if (!value.contains(QLatin1Char('\''))) return QLatin1Char('\'') + value + QLatin1Char('\'');
    // The reader takes either kind of quote; a value holding both kinds
    // keeps its single quotes, the more common of the two in names.
    QString v = value;
    // Reached only when the value holds a single quote: a'b"c becomes "a'bc". A value with double
    // quotes alone was returned above, unchanged between single quotes.
    v.remove(QLatin1Char('"'));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QByteArray WPSSQuoted(const QString& value) {
    return WPSSQuotedText(value).toUtf8();
}

QString WPSSCutToCharacters(const QString& text, int count) {
    qsizetype i = 0;
    int chars = 0;
    while (i < text.size() && chars < count) {
        // A surrogate pair counts as one character, and so does a lone surrogate. For "a", a pair
        // and "b" with count 2, the cut falls after three code units.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            i += 2;
        else
            ++i;
        ++chars;
    }
    return i >= text.size() ? text : text.left(i);
}

namespace WPCSS {

bool ParseName(const QString& selector, QString& nameSpace, QString& id, QString& className,
               QString& elementName) {
    // The outputs are emptied before the selector is read, so the selector must not be the same
    // string as one of them.
    nameSpace.clear();
    id.clear();
    className.clear();
    elementName.clear();
    qsizetype b = 0, e = selector.size();
    while (b < e && IsBlank(selector[b]))
        ++b;
    while (e > b && IsBlank(selector[e - 1]))
        --e;
    QStringView rest = QStringView(selector).mid(b, e - b);
    bool ok = true;
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        nameSpace = rest.left(colon).toString();
        if (nameSpace.contains(QLatin1Char('#')) || nameSpace.contains(QLatin1Char('.')))
            ok = false;
        rest = rest.mid(colon + 1);
    }
    enum class Part { Element, Class, Id } kind = Part::Element;
    QString part;
    // Stores the collected text under the kind that was open when it began. For "ns:p.Class#id"
    // the "." stores "p" as element, the "#" stores "Class", and the last call stores "id". With
    // ".a.b" the later class replaces the earlier.
    auto flush = [&] {
        switch (kind) {
        case Part::Element:
            elementName = part;
            break;
        case Part::Class:
            className = part;
            break;
        case Part::Id:
            id = part;
            break;
        }
        part.clear();
    };
    for (QChar c : rest) {
        if (c == QLatin1Char('.') || c == QLatin1Char('#')) {
            flush();
            kind = c == QLatin1Char('.') ? Part::Class : Part::Id;
            continue;
        }
        if (!IsAsciiAlnum(c)) ok = false;
        part += c;
    }
    flush();
    return ok;
}

bool SplitName(const QString& name, QString& first, QString& rest) {
    // Only the first dash splits: "a-b-c" gives "a" and "b-c".
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        first = name;
        rest.clear();
    } else {
        first = name.left(dash);
        rest = name.mid(dash + 1);
    }
    return true;
}

bool ParseCSSTable(const QString& text, kesto::platform::StringList* list,
                   const TWPCSSTableCallback& callback) {
    if (list) list->Clear();
    bool ok = true;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto at = [&](qsizetype i, char16_t c) { return i < n && text[i].unicode() == c; };

    while (p < n && IsBlank(text[p]))
        ++p;
    // A style block inside HTML may start with a comment opener "<!--".
    if (n - p >= 4 && at(p, u'<') && (at(p + 1, u'!') || at(p + 2, u'!'))) {
        // Steps over "<" and then the whole run of opener characters, which would otherwise become
        // part of the first selector.
        ++p;
        while (p < n && IsOpenerChar(text[p]))
            ++p;
    }

    auto comment = [&](qsizetype from, qsizetype end, char16_t tag) {
        const QString c = text.mid(from, end - from);
        if (callback) callback(QString(), c, true);
        if (list) list->Add(QChar(tag) + c);
    };

    while (true) {
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p >= n) break;
        if (at(p, u'/') && at(p + 1, u'*')) {
            const qsizetype e = text.indexOf(QLatin1String("*/"), p + 2);
            const qsizetype end = e < 0 ? n : e + 2;
            comment(p, end, u'*');
            p = end;
            continue;
        }
        if (at(p, u'/') && at(p + 1, u'/')) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), p);
            if (end < 0) end = n;
            qsizetype stop = end;
            // Keeps the "\r" of a Windows line end out of the comment; the blank skipping of the
            // next pass consumes it with the line feed.
            if (stop > p && text[stop - 1] == QLatin1Char('\r')) --stop;
            comment(p, stop, u'/');
            p = end;
            continue;
        }

        // A group of rules for some media or screens only is passed over
        // whole: its rules are not the page's.
        if (at(p, u'@')) {
            const qsizetype end = GroupOfRulesEnd(text, p);
            // For -1 the at-rule falls through and is read as an ordinary rule, so "@page{...}" is
            // reported with the selector "@page".
            if (end > p) {
                p = end;
                continue;
            }
        }

        // A rule: selectors, "{", body, "}".
        QString selector, body;
        // Points at the string being filled: the selector up to the first "{", then the body.
        QString* cur = &selector;
        bool inBody = false;
        char16_t quote = 0;
        while (p < n) {
            const QChar c = text[p];
            // Inside quotes braces and comment marks are plain text. This test must come before
            // the others, or content:"}" would end the rule early.
            if (quote) {
                if (c == QLatin1Char('\n')) {
                    ok = false;
                    quote = 0;
                } else if (c.unicode() == quote) {
                    quote = 0;
                }
                cur->append(c);
                ++p;
                continue;
            }
            if (c == QLatin1Char('}')) {
                // A stray "}" between rules is consumed here too, so the outer loop always moves
                // on.
                ++p;
                break;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c.unicode();
                cur->append(c);
                ++p;
                continue;
            }
            if (c == QLatin1Char('/') && at(p + 1, u'*')) {
                const qsizetype e = text.indexOf(QLatin1String("*/"), p + 2);
                // Comments inside a rule are dropped without a report, and nothing takes their
                // place.
                p = e < 0 ? n : e + 2;
                continue;
            }
            // "//" starts a comment only where a declaration could start, so
            // that "url(http://...)" keeps its address and the rule its "}".
            if (c == QLatin1Char('/') && at(p + 1, u'/') &&
                (p == 0 || IsBlank(text[p - 1]) || text[p - 1] == QLatin1Char(';') ||
                 text[p - 1] == QLatin1Char('{'))) {
                const qsizetype e = text.indexOf(QLatin1Char('\n'), p);
                p = e < 0 ? n : e;
                continue;
            }
            if (c == QLatin1Char('{')) {
                if (inBody) {
                    // The extra brace is left out of the body, and the next "}" ends the whole
                    // rule.
                    ok = false;
                } else {
                    inBody = true;
                    cur = &body;
                }
                ++p;
                continue;
            }
            cur->append(c);
            ++p;
        }
        // Also drops text left at the end without a block, such as a closing "-->".
        if (body.isEmpty()) continue;
        // The list gets one entry with the selectors unsplit, while the callback below runs per
        // selector, with the blanks around it kept.
        if (list) list->Add(QLatin1Char('#') + selector + QLatin1Char('=') + body);
        if (!callback) continue;
        const QStringList parts = selector.split(QLatin1Char(','));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString part = parts[i];
            if (i > 0) part = part.left(kMaxSelectorLength);
            // An empty last part, as after the comma in "h1,h2,", gets no call; an empty part
            // between two commas does.
            if (i == parts.size() - 1 && part.trimmed().isEmpty()) continue;
            callback(part, body, false);
        }
    }
    return ok;
}

} // namespace WPCSS

} // namespace verbora
