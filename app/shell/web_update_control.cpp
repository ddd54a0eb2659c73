/*
 * Turns the bytes of a control file into checked fields and does the version and path arithmetic
 * around them. ReadUpdateControl tests the raw bytes first, then reads version, file, size and
 * hash in that order, using ParseUpdateVersion and IsServerFilePath as its gates; the first
 * failing check ends it with a reason. CompareUpdateVersions rests on the same parser, so both
 * agree on what a version is. WebUpdateConvertPrefix stands apart and only edits text. Nothing
 * here keeps state between calls.
 */
#include "app/shell/web_update_control.h"

#include "platform/ini_file.h"

#include <algorithm>

namespace kesto {

namespace {

constexpr qsizetype kMaxVersionParts = 8;
// Nine digits reach at most 999,999,999, which fits a uint32_t; ten could overflow it while the
// part is being summed up.
constexpr qsizetype kMaxVersionDigits = 9;

bool IsBinary(QByteArrayView bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up (umlauts) would be negative and count as
        // control characters without the cast.
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
    });
}

QString WithoutTrailingDelim(const QString& folder) {
    QString f = folder;
    // Stops at one character so that the root "/" survives; "/opt/k//" becomes "/opt/k".
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}

QString WithTrailingDelim(const QString& folder) {
    // An empty folder stays empty: adding "/" would turn a relative path into one from the root.
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

void ReplaceFirst(QString& path, QStringView prefix, const QString& by) {
    const qsizetype at = path.indexOf(prefix, 0, Qt::CaseInsensitive);
    if (at >= 0) path.replace(at, prefix.size(), by);
}

} // namespace

std::optional<std::vector<uint32_t>> ParseUpdateVersion(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    std::vector<uint32_t> parts;
    qsizetype start = 0;
    // "<=" gives a trailing dot its turn: for "1." the second round starts at 2, the text's size,
    // finds an empty part and refuses it. After "1.2" start is 4, past the size of 3, and the loop
    // ends.
    while (start <= t.size()) {
        qsizetype end = t.indexOf(u'.', start);
        if (end < 0) end = t.size();
        const QStringView part = t.mid(start, end - start);
        if (part.isEmpty() || part.size() > kMaxVersionDigits) return std::nullopt;
        uint32_t value = 0;
        for (QChar c : part) {
            // Compares with ASCII digits because QChar::isDigit also accepts other scripts'
            // digits, for which subtracting '0' gives a wrong value.
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + uint32_t(c.unicode() - u'0');
        }
        parts.push_back(value);
        if (qsizetype(parts.size()) > kMaxVersionParts) return std::nullopt;
        start = end + 1;
    }
    return parts;
}

std::optional<int> CompareUpdateVersions(QStringView a, QStringView b) {
    const auto pa = ParseUpdateVersion(a);
    const auto pb = ParseUpdateVersion(b);
    if (!pa || !pb) return std::nullopt;
    const size_t n = std::max(pa->size(), pb->size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = i < pa->size() ? (*pa)[i] : 0;
        const uint32_t y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool IsServerFilePath(QStringView path) {
    if (path.isEmpty() || path.size() > 1024 || path.endsWith(u'/')) return false;
    for (QChar c : path) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-' ||
                        u == u'+' || u == u'~' || u == u'/';
        if (!ok) return false;
    }
    // Drops a single leading "/" only, so "//host/x" still leaves an empty part and is refused.
    // With ":" and "%" outside the allowed set, neither a scheme nor an encoded ".." gets through.
    const QStringView rest = path.startsWith(u'/') ? path.mid(1) : path;
    for (QStringView part : rest.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..") return false;
    return true;
}

TUpdateControlResult ReadUpdateControl(QByteArrayView bytes) {
    TUpdateControlResult r;
    if (bytes.trimmed().isEmpty()) {
        r.Reason = QStringLiteral("empty control file");
        return r;
    }
    if (bytes.size() > kMaxUpdateControlSize) {
        r.Reason = QStringLiteral("control file too large");
        return r;
    }
    // A UTF-8 byte order mark is fine; anything else below a blank is not text.
    QByteArrayView text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    if (IsBinary(text)) {
        r.Reason = QStringLiteral("binary control file");
        return r;
    }
    platform::IniFile ini;
    ini.LoadFromBytes(bytes);
    const QString s = kUpdateControlSection;
    // Filled apart from the result and moved over at the very end, so a refused file leaves
    // r.Control at its defaults.
    TUpdateControl c;
    c.Version = ini.ReadString(s, kUpdateControlVersion).trimmed();
    if (!ParseUpdateVersion(c.Version)) {
        r.Reason = QStringLiteral("no valid version");
        return r;
    }
    c.File = ini.ReadString(s, kUpdateControlFile).trimmed();
    if (!IsServerFilePath(c.File)) {
        r.Reason = QStringLiteral("the file is not one on the update server");
        return r;
    }
    bool sizeOk = false;
    const QString sizeText = ini.ReadString(s, kUpdateControlSize).trimmed();
    // Twelve digits cannot overflow a qint64; the range check below then sets the real limit of 2
    // GiB.
    const bool digitsOnly = !sizeText.isEmpty() && sizeText.size() <= 12 &&
                            std::all_of(sizeText.begin(), sizeText.end(),
                                        [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    if (digitsOnly) c.Size = sizeText.toLongLong(&sizeOk);
    if (!sizeOk || c.Size <= 0 || c.Size > kMaxUpdateFileSize) {
        r.Reason = QStringLiteral("no valid size");
        return r;
    }
    const QString hash = ini.ReadString(s, kUpdateControlHash).trimmed();
    // QByteArray::fromHex skips characters that are not hex, so only this check ensures exactly 32
    // bytes.
    const bool hexOnly = hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](QChar ch) {
                             return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') ||
                                    (ch >= u'A' && ch <= u'F');
                         });
    if (!hexOnly) {
        r.Reason = QStringLiteral("no valid SHA-256");
        return r;
    }
    c.Sha256 = QByteArray::fromHex(hash.toLatin1());
    r.Ok = true;
    r.Control = std::move(c);
    return r;
}

QString WebUpdateConvertPrefix(const QString& path, const TUpdateFolders& folders) {
    const QString app = WithoutTrailingDelim(folders.App);
    const QString parent = WithoutTrailingDelim(folders.Parent);
    const QString templ = WithTrailingDelim(folders.Template);
    QString p = path;
    // The closing brace is part of the search text, so "{APP}" does not match inside "{APPDIR}".
    ReplaceFirst(p, u"{APP}", app);
    ReplaceFirst(p, u"{APPDIR}", app);
    ReplaceFirst(p, u"{PARENTAPPDIR}", parent);
    ReplaceFirst(p, u"{DATADIR}", WithTrailingDelim(folders.Data));
    ReplaceFirst(p, u"{TEMPLATEDIR}", templ);
    ReplaceFirst(p, u"{FORMULARDIR}", templ);
    return p;
}

} // namespace kesto
