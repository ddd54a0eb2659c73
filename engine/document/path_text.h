#pragma once
// Parts of file paths and URLs as the loaders and writers see them: either
// separator counts, so names written on other systems split the same way.
#include <QString>

#include <algorithm>

namespace verbora {

inline bool IsWebAddress(const QString& s) {
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The folder part of a path or URL, with its trailing separator.
inline QString FolderOf(const QString& path) {
    const qsizetype i =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? QString() : path.left(i + 1);
}

inline QString FileNameOf(const QString& path) {
    const qsizetype i =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(i + 1);
}

// The extension with its dot ("" when the name has none).
inline QString ExtensionOf(const QString& path) {
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

inline QString WithoutLeadingDot(const QString& s) {
    return s.startsWith(QLatin1Char('.')) ? s.mid(1) : s;
}

} // namespace verbora
