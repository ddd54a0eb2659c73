#pragma once
// Qt strings as standard strings for assertions: GoogleTest prints a
// standard string's difference line by line, a QString only as a whole.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace verbora::testing {

inline std::string S(const QString& s) {
    return s.toStdString();
}
inline std::string S(const QByteArray& b) {
    return b.toStdString();
}
// A list as its items joined by "|".
inline std::string S(const QStringList& l) {
    return l.join(QLatin1Char('|')).toStdString();
}

} // namespace verbora::testing
