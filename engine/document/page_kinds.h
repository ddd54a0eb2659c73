#pragma once
// Kinds and page ranges of text blocks, with the names the native format
// writes and reads for them.
#include <QString>
#include <cstdint>

namespace verbora {

enum TWPPagePropertyKind : uint8_t {
    wpIsBody = 0,
    wpIsHeader = 1,
    wpIsFooter = 2,
    wpIsFootnote = 3,
    wpIsLoadedBody = 4,
    wpIsDeleted = 5,
    wpIsOwnerSelected = 6,
};
inline constexpr int WPPagePropertyKindCount = 7;

enum TWPPagePropertyRange : uint8_t {
    wpraOnAllPages = 0,
    wpraOnOddPages = 1,
    wpraOnEvenPages = 2,
    wpraOnFirstPage = 3,
    wpraOnLastPage = 4,
    wpraNotOnFirstAndLastPages = 5,
    wpraNotOnLastPage = 6,
    wpraNamed = 7,
    wpraIgnored = 8,
    wpraNotOnFirstPage = 9,
    wpraOnGivenPageNr = 10,
    wpraTemporary = 11,
};
inline constexpr int WPPagePropertyRangeCount = 12;

// Names in the native format; empty outside the tables.
QString WPPagePropertyKindName(int kind);
QString WPPagePropertyRangeName(int range);
// The kind a name gives (exact), or -1.
int WPPagePropertyKindFromName(const QString& name);
// The range a name gives, ignoring case; unknown names give wpraIgnored.
TWPPagePropertyRange WPPagePropertyRangeFromName(const QString& name);

} // namespace verbora
