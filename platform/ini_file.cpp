/*
 * Keeps an INI file in memory as a list of lines, each holding its raw text beside the section
 * name or the key and value parsed from it. Loading picks the encoding from the first bytes, notes
 * the line break and parses line by line; lookups then scan the list from top to bottom. Edits
 * replace, insert or erase whole lines, and ToBytes joins the raw texts again, so lines nobody
 * touched keep their text. A line index is good only until the next insert or erase, and edits
 * reach the disk only through Save.
 */
#include "platform/ini_file.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace kesto::platform {

namespace {

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsBlank(QStringView s) {
    return s.trimmed().isEmpty();
}

} // namespace

// Blank lines, comments, a "[" without "]" and text without a key all keep the kind Other, so
// lookups pass over them while Raw still carries them into the next save.
IniFile::Line IniFile::ParseLine(const QString& raw) {
    Line line;
    line.Raw = raw;
    const QStringView t = QStringView(raw).trimmed();
    if (t.isEmpty() || t.front() == u';' || t.front() == u'#') return line;
    if (t.front() == u'[') {
        // The first "]" ends the name: "[a]b]" is section "a", and the rest survives only in Raw.
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            line.Kind = LineKind::Section;
            line.Name = t.mid(1, close - 1).trimmed().toString();
        }
        return line;
    }
    // Only the first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return line; // no key: kept as an unknown line
    line.Kind = LineKind::Value;
    line.Name = t.left(eq).trimmed().toString();
    // Trimming comes before the quotes are dropped, so blanks inside quotes stay part of the
    // value. A lone quote character is too short to be a pair and is kept.
    QStringView v = t.mid(eq + 1).trimmed();
    // The Windows profile reader drops one pair of matching quotes around a
    // value; files written there rely on it.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    line.Value = v.toString();
    return line;
}

// Without a byte order mark the bytes are taken as cp1252, even if they happen to be UTF-8. The
// encoding found here is the one ToBytes starts from.
void IniFile::LoadFromBytes(QByteArrayView bytes) {
    FLines.clear();
    QString text;
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB &&
        uchar(bytes[2]) == 0xBF) {
        FEncoding = IniEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.sliced(3));
    } else if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
        FEncoding = IniEncoding::Utf16LeBom;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec.decode(bytes.sliced(2));
    } else {
        FEncoding = IniEncoding::Cp1252;
        text = FromCp1252(bytes);
    }
    // One line break serves the whole file: a single CR LF anywhere, or no LF at all, selects CR
    // LF. A file with mixed breaks is therefore written back with one kind.
    FLineBreak = text.contains(u"\r\n") || !text.contains(u'\n') ? QStringLiteral("\r\n")
                                                                 : QStringLiteral("\n");
    qsizetype start = 0;
    const qsizetype n = text.size();
    // A break at the very end starts no further line: "a\n" gives one line, "a\n\n" gives "a" and
    // an empty one.
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        FLines.push_back(ParseLine(text.mid(start, end - start)));
        // CR LF counts as one break; a CR alone ends a line too.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
}

IniLoadResult IniFile::Load() {
    // Emptied before the checks, so every early return leaves no lines from an earlier load.
    FLines.clear();
    FEncoding = IniEncoding::Cp1252;
    const QFileInfo info(FFileName);
    // A link whose target is gone does not "exist" but is still a link; it falls through to the
    // next check and is reported as Unreadable, not Missing.
    if (FFileName.isEmpty() || (!info.exists() && !info.isSymLink())) return IniLoadResult::Missing;
    if (!info.isFile() || info.size() > kMaxFileSize) return IniLoadResult::Unreadable;
    // What a killed save of this file left beside it goes with the next read.
    RemoveSaveLeftovers(FFileName);
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly)) return IniLoadResult::Unreadable;
    // Read no more than the limit even if the file grew since we looked,
    // in pieces: reading the limit at once allocated 16 MB for every file.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(info.size(), kMaxFileSize)) + 1);
    char piece[65536];
    // The loop may run past the limit by at most one piece. That excess is what tells the check
    // below that the file is too large.
    while (bytes.size() <= kMaxFileSize) {
        const qint64 n = f.read(piece, qint64(sizeof piece));
        // Zero means the end and a negative count an error; f.error() tells them apart after the
        // loop.
        if (n <= 0) break;
        bytes.append(piece, qsizetype(n));
    }
    if (bytes.size() > kMaxFileSize || f.error() != QFileDevice::NoError)
        return IniLoadResult::Unreadable;
    LoadFromBytes(bytes);
    return IniLoadResult::Ok;
}

// Every line gets a break, the last one too, so a file that ended without one gains it.
QByteArray IniFile::ToBytes() const {
    QString text;
    for (const Line& l : FLines) {
        text += l.Raw;
        text += FLineBreak;
    }
    switch (FEncoding) {
    case IniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case IniEncoding::Utf16LeBom: {
        // The encoder is not asked for a byte order mark, so it is put in front by hand.
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc.encode(text));
    }
    case IniEncoding::Cp1252:
        break;
    }
    bool lossy = false;
    QByteArray bytes = ToCp1252(text, '?', &lossy);
    // A value cp1252 cannot hold (a password with Greek letters, say) must
    // not turn into "?": such a file is written as UTF-8 with BOM instead,
    // which the Windows program reads as well.
    if (lossy) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // FEncoding is left alone in either case, so the next call tests the text afresh and returns
    // to cp1252 once the odd characters are gone.
    return bytes;
}

bool IniFile::Save() const {
    if (FFileName.isEmpty()) return false;
    kesto::platform::SaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = ToBytes();
    // After a short write the save is cancelled, so that a cut-off text does not replace the old
    // file.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// The first of several sections with the same name wins; the later ones stay hidden from key
// lookups.
qsizetype IniFile::FindSection(QStringView section) const {
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].Kind == LineKind::Section && SameName(FLines[i].Name, section))
            return qsizetype(i);
    return -1;
}

qsizetype IniFile::SectionEnd(qsizetype start) const {
    qsizetype i = start + 1;
    while (i < qsizetype(FLines.size()) && FLines[size_t(i)].Kind != LineKind::Section)
        ++i;
    return i;
}

qsizetype IniFile::ReadStart(QStringView section) const {
    // The empty name reads the values before the first section: they
    // follow an imagined header line just before the first line.
    if (section.isEmpty()) return kHead;
    const qsizetype s = FindSection(section);
    // FindSection's -1 would be mistaken for kHead, hence -2 for a missing section. Callers must
    // test for kHead as well as for a negative index.
    return s >= 0 ? s : -2;
}

// With a repeated key the first line wins. The result is an index into the whole list, not one
// relative to the section.
qsizetype IniFile::FindKey(qsizetype start, QStringView key) const {
    const qsizetype end = SectionEnd(start);
    for (qsizetype i = start + 1; i < end; ++i)
        if (FLines[size_t(i)].Kind == LineKind::Value && SameName(FLines[size_t(i)].Name, key))
            return i;
    return -1;
}

bool IniFile::SectionExists(QStringView section) const {
    return FindSection(section) >= 0;
}

bool IniFile::ValueExists(QStringView section, QStringView key) const {
    const qsizetype s = ReadStart(section);
    return (s >= 0 || s == kHead) && FindKey(s, key) >= 0;
}

// Names come as the file spells them, and a section that occurs twice is listed twice.
QStringList IniFile::ReadSections() const {
    QStringList r;
    for (const Line& l : FLines)
        if (l.Kind == LineKind::Section) r.append(l.Name);
    return r;
}

QStringList IniFile::ReadSection(QStringView section) const {
    QStringList r;
    const qsizetype s = ReadStart(section);
    if (s < 0 && s != kHead) return r;
    const qsizetype end = SectionEnd(s);
    for (qsizetype i = s + 1; i < end; ++i)
        if (FLines[size_t(i)].Kind == LineKind::Value) r.append(FLines[size_t(i)].Name);
    return r;
}

QString IniFile::ReadString(QStringView section, QStringView key, const QString& def) const {
    const qsizetype s = ReadStart(section);
    if (s < 0 && s != kHead) return def;
    const qsizetype k = FindKey(s, key);
    // A key that is present with nothing after "=" gives the empty text, not the default.
    return k < 0 ? def : FLines[size_t(k)].Value;
}

// On failure `value` is left untouched.
bool IniFile::ParseInteger(QStringView text, int32_t& value) {
    QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() > 40) return false;
    bool negative = false;
    // One sign is taken, and it comes before the hexadecimal prefix: "-$10" is -16, while "+-5"
    // fails at the second sign.
    if (t.front() == u'-' || t.front() == u'+') {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return false;
    int64_t v = 0;
    for (QChar qc : t) {
        const char16_t c = qc.unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0 || d >= base) return false;
        v = v * base + d;
        // Checked after each digit, so v is below 2^32 when it is next multiplied and cannot
        // overflow 64 bits however many digits follow.
        if (v > int64_t(UINT32_MAX)) return false;
    }
    if (negative) v = -v;
    // Hexadecimal values may use all 32 bits ("$FFFFFFFF" is -1), decimal
    // ones must fit the signed range.
    if (base == 16 && !negative && v > INT32_MAX) v -= int64_t(1) << 32;
    // A hexadecimal value with a minus sign is not wrapped: "-$80000000" is just in range,
    // "-$80000001" is refused.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

int32_t IniFile::ReadInteger(QStringView section, QStringView key, int32_t def) const {
    int32_t v = 0;
    // A missing section or key reads as the empty text, which does not parse, so it gives the
    // default too.
    return ParseInteger(ReadString(section, key), v) ? v : def;
}

bool IniFile::ReadBool(QStringView section, QStringView key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// An existing key is replaced where it stands; otherwise the entry joins the end of its section,
// and a missing section is added at the end of the file.
void IniFile::WriteString(QStringView section, QStringView key, const QString& value) {
    // Line breaks would split the entry into two lines on the next read.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    Line line;
    line.Kind = LineKind::Value;
    line.Name = key.trimmed().toString();
    line.Value = v.trimmed();
    line.Raw = line.Name + u'=' + v;
    qsizetype s = FindSection(section);
    if (s < 0) {
        // A blank line sets the new header apart, unless the file is empty or already ends in one.
        if (!FLines.empty() && !IsBlank(FLines.back().Raw)) FLines.push_back(ParseLine(QString()));
        Line head;
        head.Kind = LineKind::Section;
        head.Name = section.trimmed().toString();
        head.Raw = u'[' + head.Name + u']';
        FLines.push_back(head);
        FLines.push_back(line);
        return;
    }
    const qsizetype k = FindKey(s, key);
    if (k >= 0) {
        line.Name = FLines[size_t(k)].Name; // keep the spelling the file uses
        line.Raw = line.Name + u'=' + v;
        FLines[size_t(k)] = line;
        return;
    }
    // After the last non-blank line of the section.
    qsizetype at = SectionEnd(s);
    // Keeps the blank lines before the next header below the new entry. For "[a]", "x=1", "",
    // "[b]" the section ends at 3 and the entry goes in at 2. The bound keeps it below its own
    // header.
    while (at > s + 1 && IsBlank(FLines[size_t(at - 1)].Raw))
        --at;
    FLines.insert(FLines.begin() + at, line);
}

void IniFile::WriteInteger(QStringView section, QStringView key, int32_t value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(QStringView section, QStringView key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Removes the first matching line only; a missing section or key changes nothing.
void IniFile::DeleteKey(QStringView section, QStringView key) {
    const qsizetype s = FindSection(section);
    if (s < 0) return;
    const qsizetype k = FindKey(s, key);
    if (k >= 0) FLines.erase(FLines.begin() + k);
}

void IniFile::EraseSection(QStringView section) {
    // Takes the header and everything up to the next one, comments included. The search starts
    // again each time because indexes have shifted, and it ends when no section of that name is
    // left.
    for (qsizetype s = FindSection(section); s >= 0; s = FindSection(section))
        FLines.erase(FLines.begin() + s, FLines.begin() + SectionEnd(s));
}

} // namespace kesto::platform
