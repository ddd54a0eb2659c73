#include "engine/accessories/font_table.h"

namespace verbora {

namespace {

// The fields' places in the table (all numbers big-endian).
constexpr qsizetype kVersionAt = 0;
constexpr qsizetype kFsTypeAt = 8;
constexpr qsizetype kCodePageRange1At = 78;
// The smallest tables: version 0 ends after usWinDescent (78 bytes; older
// Apple fonts stop after fsLastCharIndex at 68), version 1 adds the two
// code-page words.
constexpr qsizetype kVersion0Size = 68;
constexpr qsizetype kVersion1Size = 86;

uint16_t ReadU16(const QByteArray& b, qsizetype at) {
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

uint32_t ReadU32(const QByteArray& b, qsizetype at) {
    return (uint32_t(ReadU16(b, at)) << 16) | ReadU16(b, at + 2);
}

} // namespace

TWPFontOS2Facts ReadFontOS2Table(const QByteArray& table) {
    TWPFontOS2Facts facts;
    if (table.size() < kVersion0Size) return facts;
    facts.Version = ReadU16(table, kVersionAt);
    facts.fsType = ReadU16(table, kFsTypeAt);
    if (facts.Version >= 1) {
        // A table that claims the code pages must hold them.
        if (table.size() < kVersion1Size) return facts;
        facts.HasCodePages = true;
        facts.CodePageRange1 = ReadU32(table, kCodePageRange1At);
    }
    facts.Valid = true;
    return facts;
}

bool OS2EmbeddingRestricted(const TWPFontOS2Facts& facts) {
    return (facts.fsType & 0x0002) != 0;
}

bool OS2FarEastCharSet(const TWPFontOS2Facts& facts) {
    if (!facts.HasCodePages) return false;
    const uint32_t cp = facts.CodePageRange1;
    constexpr uint32_t latin1 = 1u << 0, shiftJis = 1u << 17, gb2312 = 1u << 18,
                       big5 = 1u << 20;
    return (cp & latin1) == 0 && (cp & (shiftJis | gb2312 | big5)) != 0;
}

int32_t FontQualificationFlags(bool sameFamily, bool hasOutline, const QByteArray& os2Table) {
    if (!hasOutline) return 0;
    const TWPFontOS2Facts facts = ReadFontOS2Table(os2Table);
    if (!facts.Valid) return 0;
    int32_t flags = sameFamily ? WPFontFlagMapped : 0;
    if (!OS2EmbeddingRestricted(facts)) flags |= WPFontFlagEmbeddable;
    if (OS2FarEastCharSet(facts)) flags &= ~(WPFontFlagMapped | WPFontFlagEmbeddable);
    return flags | WPFontFlagChecked;
}

} // namespace verbora
