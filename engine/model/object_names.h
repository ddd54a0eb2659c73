#pragma once
// The names a document gives the embedded objects that have none of their
// own, and the test for one of them.
#include <QString>

namespace verbora {

// The start of such a name; a number follows.
inline constexpr char WPAutoObjectNamePrefix[] = "_AUTO_";

// Whether `name` is one the document made up, which says nothing of its
// object.
inline bool WPIsAutoObjectName(const QString& name) {
    return name.startsWith(QLatin1String(WPAutoObjectNamePrefix), Qt::CaseInsensitive);
}

} // namespace verbora
