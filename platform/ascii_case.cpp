/*
 * Folds, compares and hashes text while treating only ASCII letters as having case. Comparison and
 * hash both fold to upper case, which keeps them in agreement.
 */
#include "platform/ascii_case.h"

namespace kesto::platform {

QString AsciiUpper(QStringView s) {
    QString r(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        r[i] = QChar(AsciiUpperChar(s[i].unicode()));
    return r;
}

QString AsciiLower(QStringView s) {
    QString r(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        r[i] = QChar(AsciiLowerChar(s[i].unicode()));
    return r;
}

int AsciiCompareText(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = AsciiUpperChar(a[i].unicode());
        const char16_t y = AsciiUpperChar(b[i].unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first: "ab" against "ABC" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool AsciiStartsWithText(QStringView s, QStringView prefix) {
    return s.size() >= prefix.size() && AsciiCompareText(s.left(prefix.size()), prefix) == 0;
}

size_t AsciiCaseHash(QStringView s) {
    size_t h = 1469598103934665603ull;
    for (QChar c : s) {
        // Folding before mixing gives "Font" and "FONT" one hash, as a hashed lookup with
        // AsciiSameText needs.
        h ^= AsciiUpperChar(c.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace kesto::platform
