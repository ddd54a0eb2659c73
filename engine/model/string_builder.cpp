/*
 * Keeps UTF-16 units in a vector whose size is the capacity, while FCount marks how much of it is
 * content. The append methods make room first, through Reserve or AppendChar's own growth, and
 * then write at FCount. GetFirstWord, GetNext, GetSecondParam and GetRest share the cursor
 * FFromPos, so each of the last three continues where the call before it stopped. The declaration
 * tokenizer has a cursor of its own, FCSSIndex, which InitCSS rewinds; call InitCSS before the
 * first NextCSSType on new content, because Clear leaves that cursor alone.
 */
#include "engine/model/string_builder.h"

#include "engine/model/colors_text.h"

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace verbora {

namespace {

constexpr int kDefaultCapacity = 255;
// Reserve adds this on top of the requested room, so a run of short appends does not resize each
// time.
constexpr int kGrowStep = 255;
// Far beyond any token or document part; keeps the index arithmetic in int.
constexpr int kMaxUnits = INT_MAX / 2;

// Returns 0 to 15 for a digit of either case, such as 12 for "c", and -1 for anything else, which
// AppendHexEncoded takes as a reason to append nothing.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A whole text (blanks around it allowed) as a decimal integer; false when
// it is none or does not fit.
bool ParseInteger(QStringView s, int& value) {
    s = s.trimmed();
    bool ok = false;
    const int v = s.toInt(&ok, 10);
    // `value` is untouched on failure, so the caller supplies its own fallback.
    if (!ok) return false;
    value = v;
    return true;
}

} // namespace

TWPStringBuilder::TWPStringBuilder(int Capacity, int Codepage)
    : FCodePage(Codepage),
      FMaxCount(Capacity > 0 ? std::min(Capacity, kMaxUnits) : kDefaultCapacity) {
    // Resized rather than reserved: the append methods write by index, which needs elements that
    // exist.
    WCharArray.resize(size_t(FMaxCount));
}

TWPStringBuilder::~TWPStringBuilder() = default;

// The old units stay in the vector; FCount alone says that they are no longer content.
void TWPStringBuilder::Clear(int Codepage) {
    FCount = 0;
    FFromPos = 0;
    FModified = false;
    if (Codepage != 0) FCodePage = Codepage;
}

char16_t TWPStringBuilder::At(int index) const {
    return index >= 0 && index < FCount ? WCharArray[size_t(index)] : 0;
}

// Makes room for n more units without changing FCount; the caller writes them and counts them.
// With 250 units in a capacity of 255, Reserve(10) sees 260 >= 255 and grows to 260 + 255 = 515.
void TWPStringBuilder::Reserve(int n) {
    // Written as a subtraction so that the test itself cannot overflow for a huge n.
    if (n < 0 || n > kMaxUnits - FCount - kGrowStep)
        throw std::length_error("TWPStringBuilder: content too large");
    // With ">=" at least one unit stays spare after the n units are written.
    if (FCount + n >= FMaxCount) {
        FMaxCount = FCount + n + kGrowStep;
        WCharArray.resize(size_t(FMaxCount));
    }
    FModified = true;
}

void TWPStringBuilder::AppendChar(char16_t C) {
    if (C == 0) return;
    if (FCount + 1 >= FMaxCount) {
        if (FMaxCount > kMaxUnits - 256)
            throw std::length_error("TWPStringBuilder: content too large");
        FMaxCount += 256;
        WCharArray.resize(size_t(FMaxCount));
    }
    FModified = true;
    WCharArray[size_t(FCount++)] = C;
}

void TWPStringBuilder::AppendByte(uint8_t C) {
    Reserve(1);
    WCharArray[size_t(FCount++)] = C;
}

void TWPStringBuilder::Append(QByteArrayView s) {
    // Checked before the narrowing to int below, which could otherwise turn a huge size into a
    // small or negative one.
    if (s.size() > kMaxUnits) throw std::length_error("TWPStringBuilder: content too large");
    Reserve(int(s.size()));
    // The cast matters where char is signed: byte 0xE4 would otherwise be stored as 0xFFE4 instead
    // of 0x00E4.
    for (char c : s)
        if (c != 0) WCharArray[size_t(FCount++)] = uint8_t(c);
}

void TWPStringBuilder::Append(QStringView s) {
    if (s.size() > kMaxUnits) throw std::length_error("TWPStringBuilder: content too large");
    Reserve(int(s.size()));
    for (QChar c : s)
        if (c.unicode() != 0) WCharArray[size_t(FCount++)] = c.unicode();
}

void TWPStringBuilder::AppendW(QChar w) {
    Append(QStringView(&w, 1));
}

void TWPStringBuilder::Append(int value) {
    Append(QString::number(value));
}

void TWPStringBuilder::AppendHTMLSAVE(QStringView s) {
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            Append(u"&amp;");
            break;
        case u'<':
            Append(u"&lt;");
            break;
        case u'>':
            Append(u"&gt;");
            break;
        default:
            // Goes through AppendChar, which also drops a 0 unit.
            AppendChar(c.unicode());
        }
    }
}

void TWPStringBuilder::AppendDelimited(QStringView s, char16_t Quotes, QStringView delimiter) {
    if (FCount > 0 && !delimiter.isEmpty()) Append(delimiter);
    if (Quotes != 0) {
        AppendChar(u'"');
        Append(s);
        AppendChar(u'"');
    } else {
        Append(s);
    }
}

void TWPStringBuilder::AppendNoQuotes(QStringView s) {
    // One growth up front keeps AppendChar from resizing inside the loop. A text longer than
    // kMaxUnits is cut to that number here, which Reserve refuses with length_error.
    Reserve(int(std::min<qsizetype>(s.size(), kMaxUnits)));
    for (QChar c : s)
        if (c.unicode() != u'"') AppendChar(c.unicode());
}

void TWPStringBuilder::AppendNoSingleQuotes(QStringView s) {
    Reserve(int(std::min<qsizetype>(s.size(), kMaxUnits)));
    for (QChar c : s)
        if (c.unicode() != u'\'') AppendChar(c.unicode());
}

// A blank also goes before a leading "[" and after a final "]", so the text cannot form a pair
// with brackets written around it. "[[x]]" becomes " [ [x] ] ".
void TWPStringBuilder::AppendNoBracket(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const char16_t prev = i > 0 ? s[i - 1].unicode() : 0;
        if (c == u'[' && (i == 0 || prev == u'['))
            AppendChar(u' ');
        else if (c == u']' && prev == u']')
            AppendChar(u' ');
        AppendChar(c);
        if (c == u']' && i == s.size() - 1) AppendChar(u' ');
    }
}

void TWPStringBuilder::AppendHexEncoded(QStringView s) {
    s = s.trimmed();
    if (s.isEmpty()) return;
    uint32_t value = 0;
    for (QChar c : s) {
        const int d = HexValue(c.unicode());
        if (d < 0) return;
        // Because the range is tested after each digit, the product stays far below 32 bits
        // however long the text is. Leading zeros do no harm: "000041" gives "A".
        value = value * 16 + uint32_t(d);
        if (value > 0xFFFF) return; // more than one unit: not a character code
    }
    AppendChar(char16_t(value));
}

// Writes the form NextCSSType reads back: "width" and 12 give "width:12;".
void TWPStringBuilder::AppendCSSValue(QStringView ValueName, int value) {
    Append(ValueName);
    AppendChar(u':');
    Append(value);
    AppendChar(u';');
}

QString TWPStringBuilder::GetString() const {
    if (FCount == 0) return QString();
    // QChar and char16_t are both one 16-bit unit, which is what the cast relies on. The length is
    // passed along, so a 0 stored by AppendByte does not end the string.
    return QString(reinterpret_cast<const QChar*>(WCharArray.data()), FCount);
}

QByteArray TWPStringBuilder::GetStringA() const {
    return Copy(0, FCount);
}

// Trims blanks and control units first, then whole runs of double quotes, but the quotes at the
// end go only when the text also starts with one. `""abc""` gives `abc`, while `abc"` keeps its
// quote.
QString TWPStringBuilder::GetStringDequoted() const {
    int first = 0, last = FCount - 1;
    while (first <= last && WCharArray[size_t(first)] < 33)
        ++first;
    while (last >= first && WCharArray[size_t(last)] < 33)
        --last;
    if (first <= last && WCharArray[size_t(first)] == u'"') {
        while (first <= last && WCharArray[size_t(first)] == u'"')
            ++first;
        while (last >= first && WCharArray[size_t(last)] == u'"')
            --last;
    }
    return CopyW(first, last - first + 1);
}

// Reads a leading integer and ignores what follows: " -12px" gives -12 and true. Without a digit,
// as in "-" or "+5", the result is false and the value 0.
bool TWPStringBuilder::GetInteger(int& value) const {
    value = 0;
    int i = 0;
    while (i < FCount && WCharArray[size_t(i)] <= 32)
        ++i;
    bool negative = false;
    if (i < FCount && WCharArray[size_t(i)] == u'-') {
        negative = true;
        ++i;
    }
    int64_t v = 0;
    bool any = false;
    while (i < FCount && WCharArray[size_t(i)] >= u'0' && WCharArray[size_t(i)] <= u'9') {
        // Saturate instead of wrapping on an absurd number of digits.
        v = std::min<int64_t>(v * 10 + (WCharArray[size_t(i)] - u'0'), int64_t(INT_MAX) + 1);
        any = true;
        ++i;
    }
    if (negative) v = -v;
    // The cap of one above INT_MAX lets -2147483648 come out exactly, while 2147483648 is clamped
    // to 2147483647.
    value = int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    return any;
}

bool TWPStringBuilder::HasText(QStringView text) const {
    // Needed because `contains` would report an empty text as found.
    if (text.isEmpty()) return false;
    return GetString().toUpper().contains(text.toString().toUpper());
}

// Cuts the range to the content and keeps the low byte of each unit, so 0x20AC becomes 0xAC. A
// start outside the content or a count of 0 or less gives an empty result, which the tokenizer
// methods count on for empty values.
QByteArray TWPStringBuilder::Copy(int FromIndex, int aCount) const {
    if (FromIndex < 0 || FromIndex >= FCount || aCount <= 0) return QByteArray();
    const int n = std::min(aCount, FCount - FromIndex);
    QByteArray r(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        r[i] = char(WCharArray[size_t(FromIndex + i)] & 0xFF);
    return r;
}

QString TWPStringBuilder::CopyW(int FromIndex, int aCount) const {
    if (FromIndex < 0 || FromIndex >= FCount || aCount <= 0) return QString();
    const int n = std::min(aCount, FCount - FromIndex);
    return QString(reinterpret_cast<const QChar*>(WCharArray.data() + FromIndex), n);
}

int TWPStringBuilder::CopyBuffer(char* Dest, int FromIndex, int aCount) const {
    if (!Dest) return 0;
    const QByteArray part = Copy(FromIndex, aCount);
    std::copy(part.begin(), part.end(), Dest);
    // Written for an empty range too, so Dest is a terminated string whenever it is not null.
    Dest[part.size()] = 0;
    return int(part.size());
}

int TWPStringBuilder::CopyBufferW(char16_t* Dest, int FromIndex, int aCount) const {
    if (!Dest) return 0;
    int n = 0;
    if (FromIndex >= 0 && FromIndex < FCount && aCount > 0) {
        n = std::min(aCount, FCount - FromIndex);
        std::copy_n(WCharArray.data() + FromIndex, n, Dest);
    }
    Dest[n] = 0;
    return n;
}

bool TWPStringBuilder::Write(QIODevice& Dest) const {
    // Nothing to write counts as success, even on a device that is not writable.
    if (FCount == 0) return true;
    if (!Dest.isWritable()) return false;
    const QByteArray bytes = GetStringA();
    return Dest.write(bytes) == bytes.size();
}

// Starts at the beginning whatever the cursor says, and leaves it behind the word. For `open "a b"
// c`, GetFirstWord gives `open`, then GetNext gives `a b` and GetRest gives `c`.
QString TWPStringBuilder::GetFirstWord() {
    int i = 0;
    while (i < FCount && WCharArray[size_t(i)] < 33)
        ++i;
    const int start = i;
    while (i < FCount && WCharArray[size_t(i)] > 32)
        ++i;
    FFromPos = i;
    return CopyW(start, i - start);
}

// A quoted parameter may contain blanks, and one without a closing quote runs to the end. An empty
// result means either the end or a pair of quotes with nothing between them.
QString TWPStringBuilder::GetNext() {
    int i = std::clamp(FFromPos, 0, FCount);
    while (i < FCount && WCharArray[size_t(i)] <= 32)
        ++i;
    if (i >= FCount) {
        FFromPos = FCount;
        return QString();
    }
    if (WCharArray[size_t(i)] == u'"') {
        const int start = ++i;
        while (i < FCount && WCharArray[size_t(i)] != u'"')
            ++i;
        FFromPos = std::min(i + 1, FCount);
        return CopyW(start, i - start);
    }
    const int start = i;
    while (i < FCount && WCharArray[size_t(i)] > 32)
        ++i;
    FFromPos = std::min(i + 1, FCount);
    return CopyW(start, i - start);
}

// Unlike GetNext, this skips blanks and opening quotes in any mix, so `" abc"` gives `abc` without
// the inner leading blank.
QString TWPStringBuilder::GetSecondParam() {
    int i = std::clamp(FFromPos, 0, FCount);
    bool quoted = false;
    while (i < FCount && (WCharArray[size_t(i)] < 33 || WCharArray[size_t(i)] == u'"')) {
        if (WCharArray[size_t(i)] == u'"') quoted = true;
        ++i;
    }
    const int start = i;
    if (quoted) {
        while (i < FCount && WCharArray[size_t(i)] != u'"')
            ++i;
    } else {
        while (i < FCount && WCharArray[size_t(i)] > 32)
            ++i;
    }
    FFromPos = i;
    return CopyW(start, i - start);
}

QString TWPStringBuilder::GetRest() {
    int i = std::clamp(FFromPos, 0, FCount);
    while (i < FCount && WCharArray[size_t(i)] <= 32)
        ++i;
    // The rest is used up: a following GetNext returns an empty string.
    FFromPos = FCount;
    return CopyW(i, FCount - i);
}

bool TWPStringBuilder::InitCSS() {
    FCSSIndex = 0;
    return FCount > 0;
}

// Reads one declaration and leaves its parts in the FCSS fields and FStdString, which the next
// call overwrites. "color:red;width:12" gives wpcssColor with the text "red", then wpcssValue with
// 12, then wpcssNone.
TWPStringBuilderCSSElement TWPStringBuilder::NextCSSType() {
    FCSSName.clear();
    FCSSString.clear();
    FStdString.clear();
    FCSSColor = 0;
    FCSSValue = 0;
    int i = std::clamp(FCSSIndex, 0, FCount);
    // Every pass of this loop moves past at least one colon, so it ends.
    for (;;) {
        while (i < FCount && WCharArray[size_t(i)] < 33)
            ++i;
        // The call before stops on the ";" of a plain value or just behind a quoted or bracketed
        // one, so the separator is still ahead.
        if (IsUnit(i, u';')) ++i;
        while (i < FCount && WCharArray[size_t(i)] < 33)
            ++i;
        const int nameStart = i;
        while (i < FCount && WCharArray[size_t(i)] != u':')
            ++i;
        if (i >= FCount) {
            FCSSIndex = FCount;
            return wpcssNone;
        }
        FCSSName = Copy(nameStart, i - nameStart);
        ++i; // behind the colon
        while (i < FCount && WCharArray[size_t(i)] < 33)
            ++i;
        if (i >= FCount) {
            FCSSIndex = FCount;
            return wpcssNone;
        }
        // i stays on the ";", which the next pass steps over.
        if (WCharArray[size_t(i)] == u';') continue; // an empty value: go to the next declaration
        break;
    }
    const char16_t first = WCharArray[size_t(i)];
    if (first == u'"' || first == u'\'') {
        const int start = i + 1;
        int end = start;
        while (end < FCount && WCharArray[size_t(end)] != first)
            ++end;
        FStdString = CopyW(start, end - start);
        FCSSString = Copy(start, end - start);
        FCSSIndex = std::min(end + 1, FCount);
        return WPCSSString;
    }
    // Needs at least one unit behind "[["; a bare "[[" at the end is handled as a plain word
    // below.
    if (first == u'[' && IsUnit(i + 1, u'[') && i + 1 < FCount - 1) {
        const int start = i + 2;
        int depth = 1;
        int j = start;
        int end = FCount;
        FCSSIndex = FCount; // an unclosed value runs to the end
        while (j < FCount) {
            // Nested pairs are counted, so a value can hold a declaration list itself:
            // "[[a:[[b]];]]" gives "a:[[b]];".
            if (WCharArray[size_t(j)] == u'[' && IsUnit(j + 1, u'[')) {
                ++depth;
                j += 2;
            } else if (WCharArray[size_t(j)] == u']' && IsUnit(j + 1, u']')) {
                // "]]]" not followed by another "]": the first one is text.
                if (IsUnit(j + 2, u']') && !IsUnit(j + 3, u']')) {
                    // In "[[x[1]]]" this keeps the first "]" and closes on the last two, giving
                    // "x[1]".
                    ++j;
                    continue;
                }
                if (--depth == 0) {
                    end = j;
                    FCSSIndex = j + 2;
                    break;
                }
                j += 2;
            } else {
                ++j;
            }
        }
        FStdString = CopyW(start, end - start);
        FCSSString = Copy(start, end - start);
        return WPCSSString;
    }
    int end = i;
    while (end < FCount && WCharArray[size_t(end)] != u';')
        ++end;
    const QString value = CopyW(i, end - i);
    FCSSIndex = end;
    // The first unit decides the kind. Text that starts like a number but is not a whole integer,
    // such as "1.5", still returns wpcssValue, with 0.
    if ((first >= u'0' && first <= u'9') || first == u'-') {
        if (!ParseInteger(value, FCSSValue)) FCSSValue = 0;
        return wpcssValue;
    }
    // The text is kept as well, for callers that take a plain word value.
    FStdString = value.trimmed();
    FCSSString = Copy(i, end - i).trimmed();
    FCSSColor = ColorStringToColor(QStringView(value), clNoColor);
    return wpcssColor;
}

} // namespace verbora
