/*
 * Translates page kinds and ranges to their format names by array index, and back by a linear
 * search of the same arrays. Writing and reading therefore share one spelling.
 */
#include "engine/document/page_kinds.h"

#include <array>

namespace verbora {

namespace {
// The enum value is the index, so the order must follow the enum. Changing a spelling would stop
// existing documents from being recognised.
constexpr std::array<const char*, WPPagePropertyKindCount> kKindNames = {
    "Body", "Header", "Footer", "Unused", "LoadedBody", "Deleted", "OwnerSelected"};
constexpr std::array<const char*, WPPagePropertyRangeCount> kRangeNames = {
    "OnAllPages",     "OnOddPages",    "OnEvenPages",
    "OnFirstPage",    "OnLastPage",    "NotOnFirstAndLastPages",
    "NotOnLastPage",  "Named",         "Ignored",
    "NotOnFirstPage", "OnGivenPageNr", "Temporary"};
} // namespace

QString WPPagePropertyKindName(int kind) {
    // The check precedes the cast, since a negative number would become a huge index.
    if (kind < 0 || kind >= WPPagePropertyKindCount) return QString();
    return QString::fromLatin1(kKindNames[size_t(kind)]);
}

QString WPPagePropertyRangeName(int range) {
    if (range < 0 || range >= WPPagePropertyRangeCount) return QString();
    return QString::fromLatin1(kRangeNames[size_t(range)]);
}

int WPPagePropertyKindFromName(const QString& name) {
    for (int i = 0; i < WPPagePropertyKindCount; ++i)
        if (name == QLatin1String(kKindNames[size_t(i)])) return i;
    return -1;
}

TWPPagePropertyRange WPPagePropertyRangeFromName(const QString& name) {
    for (int i = 0; i < WPPagePropertyRangeCount; ++i)
        if (name.compare(QLatin1String(kRangeNames[size_t(i)]), Qt::CaseInsensitive) == 0)
            return TWPPagePropertyRange(i);
    return wpraIgnored;
}

} // namespace verbora
